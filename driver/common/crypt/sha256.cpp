// SHA-256 of FIPS 180-4.
#include "drvcrypt.h"

namespace {

constexpr DWORD kInitialHash[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                   0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

constexpr DWORD kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// Needs n from 1 to 31: with 0 the left shift would be by 32, which is undefined for a 32-bit
// value. The calls below use fixed counts from 2 to 25.
inline DWORD Rotr(DWORD x, int n) {
    return (x >> n) | (x << (32 - n));
}

// One thread's output buffer of the one-shot digest when the caller gives none.
thread_local BYTE t_abDigest[32];

} // namespace

extern "C" {

// Takes words whose top byte is the earliest message byte, as CryptSha256Update packs them. Only
// whole 64-byte blocks are consumed: 130 bytes give two rounds of the loop and the last 2 bytes
// are ignored. The state is updated in place, so consecutive calls continue one message.
void CryptSha256Block(DWORD adwState[8], const DWORD* pdwWords, INT32 nByteCount) {
    for (INT32 nDone = 0; nDone + 64 <= nByteCount; nDone += 64, pdwWords += 16) {
        DWORD w[64];
        for (int i = 0; i < 16; i++)
            w[i] = pdwWords[i];
        // Has to run upwards, because each new word draws on earlier ones: w[16] comes from w[0],
        // w[1], w[9] and w[14].
        for (int i = 16; i < 64; i++) {
            DWORD s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            DWORD s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        DWORD a = adwState[0], b = adwState[1], c = adwState[2], d = adwState[3];
        DWORD e = adwState[4], f = adwState[5], g = adwState[6], h = adwState[7];
        for (int i = 0; i < 64; i++) {
            DWORD t1 = h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) +
                       kRoundConstants[i] + w[i];
            DWORD t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            // The variables move from the last to the first, so each takes its neighbour's old
            // value. Setting d before e, for instance, would feed the wrong value into d + t1.
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        // Adding the working variables to the old state, modulo 2^32, is what chains this block to
        // those before it.
        adwState[0] += a;
        adwState[1] += b;
        adwState[2] += c;
        adwState[3] += d;
        adwState[4] += e;
        adwState[5] += f;
        adwState[6] += g;
        adwState[7] += h;
        // The first 16 schedule words are the message itself, so they are wiped with a call that
        // the compiler may not drop as a dead store.
        SecureZeroMemory(w, sizeof(w));
    }
}

// Must run before the first update and again before each new message. It also sets pfnBlock,
// through which CryptSha256Update and CryptSha256Final reach the compression step.
void CryptSha256Init(SHA256CONTEXT* pCtx) {
    for (int i = 0; i < 8; i++)
        pCtx->adwState[i] = kInitialHash[i];
    pCtx->dwBitCountLow = 0;
    pCtx->dwBitCountHigh = 0;
    ZeroMemory(pCtx->adwBlock, sizeof(pCtx->adwBlock));
    pCtx->nPending = 0;
    pCtx->pfnBlock = CryptSha256Block;
}

BOOL CryptSha256Update(SHA256CONTEXT* pCtx, const BYTE* pbData, INT32 nLength) {
    // A null pbData is accepted only together with a length of 0, which then changes nothing.
    if (!pCtx || nLength < 0 || (nLength > 0 && !pbData)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The two halves are joined so that a carry reaches the high one: a low half of 0xFFFFFFF8
    // plus one byte becomes 0 with the high half raised by 1.
    ULONGLONG qwBits = (static_cast<ULONGLONG>(pCtx->dwBitCountHigh) << 32) | pCtx->dwBitCountLow;
    qwBits += static_cast<ULONGLONG>(nLength) * 8;
    pCtx->dwBitCountLow = static_cast<DWORD>(qwBits);
    pCtx->dwBitCountHigh = static_cast<DWORD>(qwBits >> 32);
    for (INT32 i = 0; i < nLength; i++) {
        INT32 n = pCtx->nPending;
        // Packs bytes big-endian whatever the host order: pending byte 5 goes into word 1 with a
        // shift of 16.
        DWORD dwShift = 24 - 8 * (n % 4);
        // The first byte of a word clears it, since the block still holds the previous block's
        // words and the OR below would mix them in.
        if (n % 4 == 0)
            pCtx->adwBlock[n / 4] = 0;
        pCtx->adwBlock[n / 4] |= static_cast<DWORD>(pbData[i]) << dwShift;
        // A full block is compressed at once, so nPending stays between 0 and 63 from call to
        // call. CryptSha256Final relies on that for its marker.
        if (++pCtx->nPending == 64) {
            pCtx->pfnBlock(pCtx->adwState, pCtx->adwBlock, 64);
            pCtx->nPending = 0;
        }
    }
    return TRUE;
}

// Writes 32 bytes to pbOut. The bit count was kept by CryptSha256Update, so the padding added here
// is not counted. The state is not reset, so the context needs CryptSha256Init before another
// message.
void CryptSha256Final(BYTE* pbOut, SHA256CONTEXT* pCtx) {
    INT32 n = pCtx->nPending;
    // The 0x80 marker, then zeros up to the end of the block.
    if (n % 4 == 0)
        pCtx->adwBlock[n / 4] = 0;
    pCtx->adwBlock[n / 4] |= 0x80u << (24 - 8 * (n % 4));
    for (INT32 i = n / 4 + 1; i < 16; i++)
        pCtx->adwBlock[i] = 0;
    // With 55 pending bytes the marker takes byte 55 and words 14 and 15 stay free. With 56 it
    // falls into word 14, so the count needs a second block.
    if (n >= 56) {
        // No room left for the bit count in this block.
        pCtx->pfnBlock(pCtx->adwState, pCtx->adwBlock, 64);
        ZeroMemory(pCtx->adwBlock, sizeof(pCtx->adwBlock));
    }
    pCtx->adwBlock[14] = pCtx->dwBitCountHigh;
    pCtx->adwBlock[15] = pCtx->dwBitCountLow;
    pCtx->pfnBlock(pCtx->adwState, pCtx->adwBlock, 64);
    for (int i = 0; i < 8; i++) {
        pbOut[4 * i] = static_cast<BYTE>(pCtx->adwState[i] >> 24);
        pbOut[4 * i + 1] = static_cast<BYTE>(pCtx->adwState[i] >> 16);
        pbOut[4 * i + 2] = static_cast<BYTE>(pCtx->adwState[i] >> 8);
        pbOut[4 * i + 3] = static_cast<BYTE>(pCtx->adwState[i]);
    }
    pCtx->nPending = 0;
    SecureZeroMemory(pCtx->adwBlock, sizeof(pCtx->adwBlock));
}

// Returns null when the update rejects its arguments. With a null pbOut the result lies in the
// calling thread's buffer, and the next such call on that thread overwrites it.
BYTE* CryptSha256(const BYTE* pbData, INT32 nLength, BYTE* pbOut) {
    SHA256CONTEXT ctx;
    CryptSha256Init(&ctx);
    if (!CryptSha256Update(&ctx, pbData, nLength))
        return nullptr;
    if (!pbOut)
        pbOut = t_abDigest;
    CryptSha256Final(pbOut, &ctx);
    SecureZeroMemory(&ctx, sizeof(ctx));
    return pbOut;
}

} // extern "C"
