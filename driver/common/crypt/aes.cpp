// AES of FIPS 197 in CBC mode over the caller's buffer. The 256-bit key and the initial vector are the
// SHA-256 digests of the two halves of 20 bytes of key material: a key string of the key file, scrambled,
// or the caller's own 20 bytes.
#include "cryptkeys.h"

namespace {

// ---- Tables, computed from the field arithmetic of FIPS 197 ----

constexpr BYTE XTime(BYTE x) {
    // Doubling in GF(2^8): the cast drops the bit shifted out at the top, and 0x1b stands in for
    // it, which keeps the result in the field. 0x57 gives 0xae, while 0x80 gives 0x1b.
    return static_cast<BYTE>((x << 1) ^ ((x & 0x80) ? 0x1b : 0));
}

// Shift-and-add product in the field: a is doubled once per bit of b and added by XOR where the
// bit is set, so Multiply(a, 3) is a ^ XTime(a). The order of the operands does not change the
// product, but the loop runs for the bits of b.
constexpr BYTE Multiply(BYTE a, BYTE b) {
    BYTE r = 0;
    while (b) {
        if (b & 1)
            r ^= a;
        a = XTime(a);
        b >>= 1;
    }
    return r;
}

constexpr BYTE Rotl8(BYTE x, int n) {
    // n must be 1 to 7 here. The operand is widened to int, so the bits above the byte go away in
    // the cast.
    return static_cast<BYTE>((x << n) | (x >> (8 - n)));
}
constexpr DWORD Rotr32(DWORD x, int n) {
    // MakeTables asks for a turn of 0 for row 0. Without the special case that would shift by 32,
    // which is undefined and would stop the constant evaluation of kTables.
    return n == 0 ? x : (x >> n) | (x << (32 - n));
}

struct AesTables {
    BYTE sbox[256];
    BYTE inverse[256];
    DWORD enc[4][256]; // SubBytes, ShiftRows and MixColumns of one byte, for each of the four rows
    // The same for decryption: inverse S-box, InvShiftRows and InvMixColumns of one byte.
    DWORD dec[4][256];
};

constexpr AesTables MakeTables() {
    AesTables t{};
    // Walk the multiplicative group by powers of 3; q runs through the inverses of p.
    BYTE p = 1, q = 1;
    do {
        // p times 3 is p ^ 2p, so p runs 1, 3, 5 and so on through all 255 nonzero values before
        // it is 1 again.
        p = static_cast<BYTE>(p ^ XTime(p));
        // These steps divide q by 3, which keeps p * q == 1. In the first pass q goes 1, 3, 0x0f,
        // 0xff, and the correction by 0x09 makes it 0xf6, the inverse of 3.
        q ^= static_cast<BYTE>(q << 1);
        q ^= static_cast<BYTE>(q << 2);
        q ^= static_cast<BYTE>(q << 4);
        if (q & 0x80)
            q ^= 0x09;
        // The affine step of SubBytes on the inverse. For p = 3 and q = 0xf6 it gives 0x7b.
        BYTE s = static_cast<BYTE>(q ^ Rotl8(q, 1) ^ Rotl8(q, 2) ^ Rotl8(q, 3) ^ Rotl8(q, 4) ^ 0x63);
        t.sbox[p] = s;
    } while (p != 1);
    // Zero has no inverse and the walk never reaches it, so its entry is the affine constant
    // alone.
    t.sbox[0] = 0x63;
    // The S-box is a permutation, so this fills each entry of the inverse exactly once.
    for (int i = 0; i < 256; i++)
        t.inverse[t.sbox[i]] = static_cast<BYTE>(i);
    for (int i = 0; i < 256; i++) {
        BYTE s = t.sbox[i];
        // The MixColumns column 2, 1, 1, 3 with row 0 in the top byte. For i = 0, s is 0x63 and e
        // is 0xc66363a5.
        DWORD e = static_cast<DWORD>(Multiply(s, 2)) << 24 | static_cast<DWORD>(s) << 16 |
                  static_cast<DWORD>(s) << 8 | Multiply(s, 3);
        BYTE v = t.inverse[i];
        // The InvMixColumns column 14, 9, 13, 11, applied to the inverse S-box value.
        DWORD d = static_cast<DWORD>(Multiply(v, 14)) << 24 | static_cast<DWORD>(Multiply(v, 9)) << 16 |
                  static_cast<DWORD>(Multiply(v, 13)) << 8 | Multiply(v, 11);
        for (int r = 0; r < 4; r++) {
            // A byte from row r contributes the same column turned down by r rows: 0xc66363a5
            // becomes 0xa5c66363 for row 1.
            t.enc[r][i] = Rotr32(e, 8 * r);
            t.dec[r][i] = Rotr32(d, 8 * r);
        }
    }
    return t;
}

constexpr AesTables kTables = MakeTables();
// Stops the build if the generated S-box disagrees with the standard at these three points.
static_assert(kTables.sbox[0x00] == 0x63 && kTables.sbox[0x53] == 0xed && kTables.sbox[0xff] == 0x16);

// Byte i of a state column counted from the most significant, so i is the row: B(0x11223344, 1) is
// 0x22.
constexpr BYTE B(DWORD w, int i) {
    return static_cast<BYTE>(w >> (24 - 8 * i));
}

DWORD SubWord(DWORD w) {
    return static_cast<DWORD>(kTables.sbox[B(w, 0)]) << 24 | static_cast<DWORD>(kTables.sbox[B(w, 1)]) << 16 |
           static_cast<DWORD>(kTables.sbox[B(w, 2)]) << 8 | kTables.sbox[B(w, 3)];
}

// Big-endian whatever the processor's byte order. Reading single bytes also means that pb needs no
// alignment.
DWORD LoadWord(const BYTE* pb) {
    return static_cast<DWORD>(pb[0]) << 24 | static_cast<DWORD>(pb[1]) << 16 |
           static_cast<DWORD>(pb[2]) << 8 | pb[3];
}

void StoreWord(BYTE* pb, DWORD w) {
    pb[0] = static_cast<BYTE>(w >> 24);
    pb[1] = static_cast<BYTE>(w >> 16);
    pb[2] = static_cast<BYTE>(w >> 8);
    pb[3] = static_cast<BYTE>(w);
}

// Shared checks of both CBC directions. A length of 0 is valid even with null buffers, but the
// context, the vector and the block function are needed in any case.
bool CbcArgumentsValid(const AESCONTEXT* pCtx, BYTE* pbOut, const BYTE* pbIn, INT32 nLength, BYTE* pbIv,
                       PFNAESBLOCK pfnBlock) {
    if (!pCtx || !pbIv || !pfnBlock || nLength < 0 || (nLength > 0 && (!pbOut || !pbIn))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

// The AES key and initial vector of 20 bytes of key material.
struct DerivedKey {
    BYTE abKey[32];
    BYTE abIv[16];
    AESCONTEXT ctx;
    // Wipes the key, the vector and the round keys on each way out of the functions that hold one
    // on the stack.
    ~DerivedKey() { SecureZeroMemory(this, sizeof(*this)); }
};

// Bytes 0 to 9 of the material give the 32-byte key; bytes 10 to 19 give the vector, which is the
// first 16 bytes of their digest. The context is left with the encryption schedule, so a caller
// that deciphers must run CryptAesInvertKey next.
void Derive(DerivedKey* pKey, const BYTE abKeyMaterial[20]) {
    BYTE abDigest[32];
    CryptSha256(abKeyMaterial, 10, pKey->abKey);
    CryptSha256(abKeyMaterial + 10, 10, abDigest);
    CopyMemory(pKey->abIv, abDigest, 16);
    SecureZeroMemory(abDigest, sizeof(abDigest));
    ZeroMemory(&pKey->ctx, sizeof(pKey->ctx));
    CryptAesSetKey(&pKey->ctx, pKey->abKey, 32);
}

// The key material of an entry operation: the scrambled table string, or the caller's bytes for key id 0.
bool KeyMaterial(BYTE abMaterial[20], const BYTE* pbCallerKey, INT32 nKeyId, INT32 nModelId) {
    // pbCallerKey is read for key id 0 alone and must then hold 20 bytes, which are used as they
    // are, without the scramble.
    if (nKeyId == 0) {
        CopyMemory(abMaterial, pbCallerKey, CRYPT_AES_KEYSTRING_LENGTH);
        return true;
    }
    const CHAR* pchKey = CryptAesGetKeyString(nKeyId, nModelId);
    return pchKey && CryptAesPermuteKey(abMaterial, reinterpret_cast<const BYTE*>(pchKey));
}

} // namespace

extern "C" {

// Expands the key into the round keys for encryption. Unlike the BOOL functions here it returns 0
// on success and 1 on bad arguments, and it sets no last error.
INT32 CryptAesSetKey(AESCONTEXT* pCtx, const BYTE* pbKey, INT32 nKeyBytes) {
    if (!pCtx || !pbKey || (nKeyBytes != 16 && nKeyBytes != 24 && nKeyBytes != 32))
        return 1;
    INT32 nk = nKeyBytes / 4;
    // Keys of 16, 24 and 32 bytes give 10, 12 and 14 rounds and so 44, 52 and 60 words: four per
    // round and four for the initial XOR.
    INT32 nRounds = nk + 6;
    INT32 nWords = 4 * (nRounds + 1);
    DWORD* w = pCtx->adwKey;
    for (INT32 i = 0; i < nk; i++)
        w[i] = LoadWord(pbKey + 4 * i);
    BYTE bRcon = 1;
    for (INT32 i = nk; i < nWords; i++) {
        DWORD t = w[i - 1];
        if (i % nk == 0) {
            // The first word of each key-length group is turned left by one byte, substituted and
            // mixed with the round constant. A 16-byte key uses ten constants, the last two being
            // 0x1b and 0x36, where XTime wraps after 0x80.
            t = SubWord((t << 8) | (t >> 24)) ^ (static_cast<DWORD>(bRcon) << 24);
            bRcon = XTime(bRcon);
        } else if (nk > 6 && i % nk == 4) {
            // 32-byte keys need an extra substitution halfway through each group of eight words.
            t = SubWord(t);
        }
        w[i] = w[i - nk] ^ t;
    }
    pCtx->nRounds = nRounds;
    pCtx->nKeyWords = nk;
    return 0;
}

// Turns the schedule of CryptAesSetKey into the one that CryptAesDecryptBlock expects, in place.
// Call it exactly once per CryptAesSetKey: a second call would transform the words again, and the
// context no longer suits CryptAesEncryptBlock.
void CryptAesInvertKey(AESCONTEXT* pCtx) {
    // The equivalent inverse cipher: InvMixColumns on every round key but the first and the last.
    for (INT32 i = 4; i < 4 * pCtx->nRounds; i++) {
        DWORD w = pCtx->adwKey[i];
        // The dec tables begin with the inverse S-box. Passing each byte through sbox first
        // cancels that, which leaves InvMixColumns alone. With 14 rounds this covers words 4 to
        // 55.
        pCtx->adwKey[i] = kTables.dec[0][kTables.sbox[B(w, 0)]] ^ kTables.dec[1][kTables.sbox[B(w, 1)]] ^
                          kTables.dec[2][kTables.sbox[B(w, 2)]] ^ kTables.dec[3][kTables.sbox[B(w, 3)]];
    }
}

#ifndef WDRX7T_CRYPT_DECIPHER_ONLY
// Enciphers one block in place. Each word is a column of the state with row 0 in its top byte, as
// LoadWord builds it, and the context must hold the schedule that has not been inverted.
void CryptAesEncryptBlock(const AESCONTEXT* pCtx, DWORD adwBlock[4]) {
    const DWORD* rk = pCtx->adwKey;
    DWORD s0 = adwBlock[0] ^ rk[0], s1 = adwBlock[1] ^ rk[1], s2 = adwBlock[2] ^ rk[2],
          s3 = adwBlock[3] ^ rk[3];
    const auto& e = kTables.enc;
    for (INT32 r = 1; r < pCtx->nRounds; r++) {
        rk += 4;
        // ShiftRows is done by the choice of words: row r of the new column comes from the column
        // r places to the right, so t0 reads s0, s1, s2 and s3.
        DWORD t0 = e[0][B(s0, 0)] ^ e[1][B(s1, 1)] ^ e[2][B(s2, 2)] ^ e[3][B(s3, 3)] ^ rk[0];
        DWORD t1 = e[0][B(s1, 0)] ^ e[1][B(s2, 1)] ^ e[2][B(s3, 2)] ^ e[3][B(s0, 3)] ^ rk[1];
        DWORD t2 = e[0][B(s2, 0)] ^ e[1][B(s3, 1)] ^ e[2][B(s0, 2)] ^ e[3][B(s1, 3)] ^ rk[2];
        DWORD t3 = e[0][B(s3, 0)] ^ e[1][B(s0, 1)] ^ e[2][B(s1, 2)] ^ e[3][B(s2, 3)] ^ rk[3];
        // The old state is replaced after all four new columns are computed, because each of them
        // reads all four old ones.
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    rk += 4;
    const BYTE* s = kTables.sbox;
    // The last round has no MixColumns, so it takes plain S-box bytes instead of the combined
    // tables.
    auto last = [s](DWORD a, DWORD b, DWORD c, DWORD d) {
        return static_cast<DWORD>(s[B(a, 0)]) << 24 | static_cast<DWORD>(s[B(b, 1)]) << 16 |
               static_cast<DWORD>(s[B(c, 2)]) << 8 | s[B(d, 3)];
    };
    adwBlock[0] = last(s0, s1, s2, s3) ^ rk[0];
    adwBlock[1] = last(s1, s2, s3, s0) ^ rk[1];
    adwBlock[2] = last(s2, s3, s0, s1) ^ rk[2];
    adwBlock[3] = last(s3, s0, s1, s2) ^ rk[3];
}
#endif

// Deciphers one block in place. The context must have gone through CryptAesInvertKey, or the
// middle rounds use the wrong keys.
void CryptAesDecryptBlock(const AESCONTEXT* pCtx, DWORD adwBlock[4]) {
    // The rounds walk the (inverted) round keys from the last.
    const DWORD* rk = pCtx->adwKey + 4 * pCtx->nRounds;
    DWORD s0 = adwBlock[0] ^ rk[0], s1 = adwBlock[1] ^ rk[1], s2 = adwBlock[2] ^ rk[2],
          s3 = adwBlock[3] ^ rk[3];
    const auto& d = kTables.dec;
    for (INT32 r = 1; r < pCtx->nRounds; r++) {
        rk -= 4;
        // InvShiftRows moves the rows the other way, so the words are picked in the order s0, s3,
        // s2, s1.
        DWORD t0 = d[0][B(s0, 0)] ^ d[1][B(s3, 1)] ^ d[2][B(s2, 2)] ^ d[3][B(s1, 3)] ^ rk[0];
        DWORD t1 = d[0][B(s1, 0)] ^ d[1][B(s0, 1)] ^ d[2][B(s3, 2)] ^ d[3][B(s2, 3)] ^ rk[1];
        DWORD t2 = d[0][B(s2, 0)] ^ d[1][B(s1, 1)] ^ d[2][B(s0, 2)] ^ d[3][B(s3, 3)] ^ rk[2];
        DWORD t3 = d[0][B(s3, 0)] ^ d[1][B(s2, 1)] ^ d[2][B(s1, 2)] ^ d[3][B(s0, 3)] ^ rk[3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    // After nRounds - 1 steps back this lands on words 0 to 3, which CryptAesInvertKey leaves as
    // they were.
    rk -= 4;
    const BYTE* v = kTables.inverse;
    auto last = [v](DWORD a, DWORD b, DWORD c, DWORD e) {
        return static_cast<DWORD>(v[B(a, 0)]) << 24 | static_cast<DWORD>(v[B(b, 1)]) << 16 |
               static_cast<DWORD>(v[B(c, 2)]) << 8 | v[B(e, 3)];
    };
    adwBlock[0] = last(s0, s3, s2, s1) ^ rk[0];
    adwBlock[1] = last(s1, s0, s3, s2) ^ rk[1];
    adwBlock[2] = last(s2, s1, s0, s3) ^ rk[2];
    adwBlock[3] = last(s3, s2, s1, s0) ^ rk[3];
}

#ifndef WDRX7T_CRYPT_DECIPHER_ONLY
// CBC over the whole blocks of the input; pbOut may equal pbIn. abIv is both input and output: it
// ends as the last cipher block, so a following call with the same abIv continues the chain.
BOOL CryptAesCbcEncrypt(const AESCONTEXT* pCtx, BYTE* pbOut, const BYTE* pbIn, INT32 nLength, BYTE abIv[16],
                        PFNAESBLOCK pfnBlock) {
    if (!CbcArgumentsValid(pCtx, pbOut, pbIn, nLength, abIv, pfnBlock))
        return FALSE;
    DWORD chain[4], block[4];
    for (int i = 0; i < 4; i++)
        chain[i] = LoadWord(abIv + 4 * i);
    // A length of 37 gives 32 here. The 5 bytes left over are not enciphered but passed on as they
    // are.
    INT32 nWhole = nLength / 16 * 16;
    for (INT32 off = 0; off < nWhole; off += 16) {
        for (int i = 0; i < 4; i++)
            block[i] = LoadWord(pbIn + off + 4 * i) ^ chain[i];
        pfnBlock(pCtx, block);
        for (int i = 0; i < 4; i++) {
            StoreWord(pbOut + off + 4 * i, block[i]);
            // The cipher block just written is mixed into the next plain block.
            chain[i] = block[i];
        }
    }
    // In place the tail is already where it belongs.
    if (nLength > nWhole && pbOut != pbIn)
        MoveMemory(pbOut + nWhole, pbIn + nWhole, nLength - nWhole);
    for (int i = 0; i < 4; i++)
        StoreWord(abIv + 4 * i, chain[i]);
    SecureZeroMemory(block, sizeof(block));
    return TRUE;
}
#endif

// The reverse of CryptAesCbcEncrypt, with the same handling of abIv and of a tail shorter than a
// block. pfnBlock must be a deciphering function that matches the schedule in pCtx.
BOOL CryptAesCbcDecrypt(const AESCONTEXT* pCtx, BYTE* pbOut, const BYTE* pbIn, INT32 nLength, BYTE abIv[16],
                        PFNAESBLOCK pfnBlock) {
    if (!CbcArgumentsValid(pCtx, pbOut, pbIn, nLength, abIv, pfnBlock))
        return FALSE;
    DWORD chain[4], block[4], kept[4];
    for (int i = 0; i < 4; i++)
        chain[i] = LoadWord(abIv + 4 * i);
    INT32 nWhole = nLength / 16 * 16;
    for (INT32 off = 0; off < nWhole; off += 16) {
        // kept saves the cipher block for the next round of the chain, because in place the store
        // below overwrites it in the buffer.
        for (int i = 0; i < 4; i++)
            kept[i] = block[i] = LoadWord(pbIn + off + 4 * i);
        pfnBlock(pCtx, block);
        for (int i = 0; i < 4; i++) {
            StoreWord(pbOut + off + 4 * i, block[i] ^ chain[i]);
            chain[i] = kept[i];
        }
    }
    if (nLength > nWhole && pbOut != pbIn)
        MoveMemory(pbOut + nWhole, pbIn + nWhole, nLength - nWhole);
    for (int i = 0; i < 4; i++)
        StoreWord(abIv + 4 * i, chain[i]);
    SecureZeroMemory(block, sizeof(block));
    return TRUE;
}

// Returns a pointer into the key set, not a copy: 20 characters without a NUL, so never treat it
// as a string. A pair that the table lacks yields the key of the terminating row; null means that
// there are no key tables.
const CHAR* CryptAesGetKeyString(INT32 nKeyId, INT32 nModelId) {
    const CRYPTKEYSET* pKeys = CryptKeysAcquire();
    if (!pKeys)
        return nullptr;
    return pKeys->aAesRows[CryptKeySelectRow(pKeys->aAesRows, pKeys->nAesRows, nKeyId, nModelId)].achKey;
}

BOOL CryptAesPermuteKey(BYTE abDest[20], const BYTE abSource[20]) {
    if (!abDest || !abSource) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const CRYPTKEYSET* pKeys = CryptKeysAcquire();
    if (!pKeys)
        return FALSE;
    // The result is gathered here first, so abDest and abSource may be the same buffer.
    BYTE abOut[CRYPT_AES_KEYSTRING_LENGTH];
    // If abAesScramble[0] is 7, the first source character lands at index 7. The table has to name
    // each position once for abOut to be filled completely.
    for (int k = 0; k < CRYPT_AES_KEYSTRING_LENGTH; k++)
        abOut[pKeys->abAesScramble[k]] = abSource[k];
    CopyMemory(abDest, abOut, sizeof(abOut));
    SecureZeroMemory(abOut, sizeof(abOut));
    return TRUE;
}

// Deciphers in place and strips the padding that CryptAesCbcEncryptWithKey adds when bNoPad is 0.
// *pnOutLength is 0 on each failure.
BOOL CryptAesCbcDecryptWithKey(BYTE* pbBuffer, INT32 nLength, const BYTE abKeyMaterial[20],
                               INT32* pnOutLength) {
    if (pnOutLength)
        *pnOutLength = 0;
    if (!pbBuffer || !abKeyMaterial || !pnOutLength || nLength < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (nLength == 0 || nLength % 16 != 0) {
        // Not cipher text of ours: every cipher text is made of whole blocks.
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    DerivedKey key;
    Derive(&key, abKeyMaterial);
    CryptAesInvertKey(&key.ctx);
    CryptAesCbcDecrypt(&key.ctx, pbBuffer, pbBuffer, nLength, key.abIv, CryptAesDecryptBlock);
    // The last byte holds the pad length less one. In 32 bytes that end in 4, the pad is 5 bytes
    // and the text 27.
    INT32 nPad = pbBuffer[nLength - 1] + 1;
    if (nPad > nLength) {
        // Damaged: the padding claims more than the whole text.
        SecureZeroMemory(pbBuffer, nLength);
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    // The pad is at least one byte, so the text is followed by a zero byte inside the buffer.
    SecureZeroMemory(pbBuffer + nLength - nPad, nPad);
    *pnOutLength = nLength - nPad;
    return TRUE;
}

// pbCallerKey must not be null even when nKeyId selects a table key and its bytes are not read.
BOOL CryptAesDecrypt(BYTE* pbBuffer, INT32 nLength, const BYTE* pbCallerKey, INT32* pnOutLength, INT32 nKeyId,
                     INT32 nModelId) {
    if (!pbBuffer || !pbCallerKey || !pnOutLength) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    BYTE abMaterial[CRYPT_AES_KEYSTRING_LENGTH];
    if (!KeyMaterial(abMaterial, pbCallerKey, nKeyId, nModelId)) {
        *pnOutLength = 0;
        return FALSE;
    }
    BOOL fOk = CryptAesCbcDecryptWithKey(pbBuffer, nLength, abMaterial, pnOutLength);
    SecureZeroMemory(abMaterial, sizeof(abMaterial));
    return fOk;
}

#ifndef WDRX7T_CRYPT_DECIPHER_ONLY
// Enciphers in place. With padding the buffer must have room for up to 16 bytes more than nLength;
// the length limit keeps the rounded size within INT32.
BOOL CryptAesCbcEncryptWithKey(BYTE* pbBuffer, INT32 nLength, BYTE bNoPad, const BYTE abKeyMaterial[20],
                               INT32* pnOutLength) {
    if (pnOutLength)
        *pnOutLength = 0;
    if (!pbBuffer || !abKeyMaterial || !pnOutLength || nLength < 0 || (!bNoPad && nLength > INT32_MAX - 16)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DerivedKey key;
    Derive(&key, abKeyMaterial);
    INT32 n = nLength;
    if (!bNoPad) {
        // 1 to 16 pad bytes, each of the value pad - 1; a whole block when the text ends a block.
        n = (nLength / 16 + 1) * 16;
        // 27 bytes of text give n = 32 and five bytes of 4; 32 bytes give n = 48 and sixteen bytes
        // of 15.
        INT32 nPad = n - nLength;
        FillMemory(pbBuffer + nLength, nPad, nPad - 1);
    }
    // With bNoPad set, n may end inside a block, and those last bytes stay plain text.
    CryptAesCbcEncrypt(&key.ctx, pbBuffer, pbBuffer, n, key.abIv, CryptAesEncryptBlock);
    *pnOutLength = n;
    return TRUE;
}

// The counterpart of CryptAesDecrypt, with the same rules for the key arguments and the buffer
// room that CryptAesCbcEncryptWithKey needs.
BOOL CryptAesEncrypt(BYTE* pbBuffer, INT32 nLength, BYTE bNoPad, const BYTE* pbCallerKey, INT32* pnOutLength,
                     INT32 nKeyId, INT32 nModelId) {
    if (!pbBuffer || !pbCallerKey || !pnOutLength) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    BYTE abMaterial[CRYPT_AES_KEYSTRING_LENGTH];
    if (!KeyMaterial(abMaterial, pbCallerKey, nKeyId, nModelId)) {
        *pnOutLength = 0;
        return FALSE;
    }
    BOOL fOk = CryptAesCbcEncryptWithKey(pbBuffer, nLength, bNoPad, abMaterial, pnOutLength);
    SecureZeroMemory(abMaterial, sizeof(abMaterial));
    return fOk;
}
#endif

} // extern "C"
