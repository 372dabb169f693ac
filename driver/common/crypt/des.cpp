// DES of FIPS 46-3 in ECB mode over the caller's buffer, with keys from the key file.
//
// Every encipher and decipher call builds its key schedule in its own frame, so calls on several threads
// do not disturb one another. CryptDesSetKey and CryptDesBlock keep their schedule per thread.
#include "cryptkeys.h"

namespace {

// The tables of FIPS 46-3; bit 1 is the most significant bit of the input.
constexpr BYTE kInitialPermutation[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                                          62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                                          57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                                          61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};

// Undoes kInitialPermutation: that table moves bit 58 to place 1, and entry 58 here is 1.
constexpr BYTE kFinalPermutation[64] = {40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
                                        38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
                                        36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
                                        34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};

// Widens 32 bits to 48: each group of six takes four bits of its own and one from the neighbour on
// either side, wrapping around at the ends.
constexpr BYTE kExpansion[48] = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
                                 12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
                                 22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};

constexpr BYTE kPermutation[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                                   2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};

// Selects 56 of the 64 key bits. Bits 8, 16 and so on to 64, the parity bits, do not occur, so
// they have no effect and are not checked.
constexpr BYTE kPermutedChoice1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                                       10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                                       63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                                       14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

// Selects the 48 bits of a round key from the 56 bits of C and D: the first 24 entries pick from C
// (1 to 28), the rest from D (29 to 56).
constexpr BYTE kPermutedChoice2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                                       26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                                       51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

// Left turns of C and D before each round key is taken. They add up to 28, a full turn of each
// half.
constexpr BYTE kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

// Each box is stored as four rows of 16 one after the other, so an entry is at row * 16 + column.
// The line breaks do not follow the rows.
constexpr BYTE kSBoxes[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8, 3, 10, 6, 12, 5,  9,  0,  7,  0,  15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5, 3, 8,  4, 1,  14, 8,  13, 6,  2,  11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2, 4, 9,  1, 7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4, 9,  7,  2, 13, 12, 0,  5,  10, 3,  13, 4,  7, 15, 2,
     8,  14, 12, 0,  1,  10, 6,  9, 11, 5,  0, 14, 7,  11, 10, 4,  13, 1,  5,  8, 12, 6,
     9,  3,  2,  15, 13, 8,  10, 1, 3,  15, 4, 2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7, 11, 4,  2,  8,  13, 7, 0,  9, 3, 4,
     6,  10, 2,  8,  5, 14, 12, 11, 15, 1,  13, 6, 4,  9,  8,  15, 3,  0, 11, 1, 2, 12,
     5,  10, 14, 7,  1, 10, 13, 0,  6,  9,  8,  7, 4,  15, 14, 3,  11, 5, 2,  12},
    {7, 13, 14, 3, 0, 6,  9, 10, 1,  2, 8,  5, 11, 12, 4,  15, 13, 8,  11, 5, 6, 15,
     0, 3,  4,  7, 2, 12, 1, 10, 14, 9, 10, 6, 9,  0,  12, 11, 7,  13, 15, 1, 3, 14,
     5, 2,  8,  4, 3, 15, 0, 6,  10, 1, 13, 8, 9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4, 1,  7,  10, 11, 6, 8, 5,  3, 15, 13, 0,  14, 9,  14, 11, 2,  12, 4,  7,
     13, 1,  5, 0,  15, 10, 3,  9, 8, 6,  4, 2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,
     6,  3,  0, 14, 11, 8,  12, 7, 1, 14, 2, 13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6, 8,  0, 13, 3,  4,  14, 7,  5, 11, 10, 15, 4, 2, 7, 12,
     9,  5,  6,  1,  13, 14, 0, 11, 3, 8,  9,  14, 15, 5,  2, 8,  12, 3,  7, 0, 4, 10,
     1,  13, 11, 6,  4,  3,  2, 12, 9, 5,  15, 10, 11, 14, 1, 7,  6,  0,  8, 13},
    {4, 11, 2,  14, 15, 0,  8,  13, 3, 12, 9,  7, 5,  10, 6,  1,  13, 0,  11, 7,  4, 9,
     1, 10, 14, 3,  5,  12, 2,  15, 8, 6,  1,  4, 11, 13, 12, 3,  7,  14, 10, 15, 6, 8,
     0, 5,  9,  2,  6,  11, 13, 8,  1, 4,  10, 7, 9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2, 8,  4, 6, 15, 11, 1,  10, 9,  3, 14, 5,  0,  12, 7,  1,  15, 13, 8, 10, 3,
     7,  4, 12, 5, 6, 11, 0,  14, 9,  2,  7, 11, 4,  1,  9,  12, 14, 2,  0,  6, 10, 13,
     15, 3, 5,  8, 2, 1,  14, 7,  4,  10, 8, 13, 15, 12, 9,  0,  3,  5,  6,  11}};

// Picks the bits that the table names out of an input of nInputBits bits.
template <size_t N> ULONGLONG Permute(ULONGLONG qwIn, const BYTE (&table)[N], int nInputBits) {
    // The first table entry becomes the top bit of an N-bit result. For a 32-bit input, entry 1 is
    // read with a shift of 31 and entry 32 with a shift of 0, so no entry may exceed nInputBits.
    ULONGLONG qwOut = 0;
    for (size_t i = 0; i < N; i++)
        qwOut = (qwOut << 1) | ((qwIn >> (nInputBits - table[i])) & 1);
    return qwOut;
}

// The round function: expand the half block, mix in the 48-bit round key, replace each six bits by
// four through the S-boxes, and permute the 32 bits that result.
DWORD Feistel(DWORD dwRight, ULONGLONG qwRoundKey) {
    ULONGLONG qwExpanded = Permute(dwRight, kExpansion, 32) ^ qwRoundKey;
    DWORD dwSubst = 0;
    for (int box = 0; box < 8; box++) {
        // Box 0 takes the top six of the 48 bits, box 7 the lowest six.
        unsigned six = static_cast<unsigned>(qwExpanded >> (42 - 6 * box)) & 0x3f;
        // The outer two bits select the row and the inner four the column. Six bits of 011011 give
        // row 1 and column 13, which is 5 in the first box.
        unsigned row = ((six >> 4) & 2) | (six & 1);
        unsigned col = (six >> 1) & 0xf;
        dwSubst = (dwSubst << 4) | kSBoxes[box][row * 16 + col];
    }
    return static_cast<DWORD>(Permute(dwSubst, kPermutation, 32));
}

// The schedule that CryptDesSetKey builds for CryptDesBlock on this thread.
thread_local DESKEYSCHEDULE t_schedule;
// Starts as false on each thread, so a key set on one thread does not serve CryptDesBlock on
// another.
thread_local bool t_fScheduleSet;

// Builds the schedule of the key table's row for the pair, its bytes in the key file's order.
bool ScheduleFromTable(DESKEYSCHEDULE* pSchedule, INT32 nKeyId, INT32 nModelId, INT32 nDirection) {
    // Without key tables this fails and leaves the last error as CryptKeysAcquire set it.
    const CRYPTKEYSET* pKeys = CryptKeysAcquire();
    if (!pKeys)
        return false;
    // The index may equal nDesRows: that is the terminating row, which the array has room for, and
    // it serves pairs without a row of their own.
    const DESKEYROW& row =
        pKeys->aDesRows[CryptKeySelectRow(pKeys->aDesRows, pKeys->nDesRows, nKeyId, nModelId)];
    // CryptDesSetKeyEx takes the key as 16 nibbles, high nibble first: a byte of 0x3b becomes 3
    // and 11.
    INT32 anNibbles[16];
    for (int i = 0; i < 8; i++) {
        BYTE b = row.abKey[pKeys->abDesByteOrder[i]];
        anNibbles[2 * i] = b >> 4;
        anNibbles[2 * i + 1] = b & 0xf;
    }
    // The result needs no check: the nibbles are within 0 to 15 and both callers pass a valid
    // direction.
    CryptDesSetKeyEx(pSchedule, anNibbles, nDirection);
    SecureZeroMemory(anNibbles, sizeof(anNibbles));
    return true;
}

} // namespace

extern "C" {

// Builds the 16 round keys for one direction. The caller's schedule is written at the very end, so
// a failed call leaves it as it was.
BOOL CryptDesSetKeyEx(DESKEYSCHEDULE* pSchedule, const INT32 anNibbles[16], INT32 nDirection) {
    if (!pSchedule || !anNibbles || (nDirection != CRYPT_DES_ENCIPHER && nDirection != CRYPT_DES_DECIPHER)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ULONGLONG qwKey = 0;
    for (int i = 0; i < 16; i++) {
        // A value outside 0 to 15 would spill into the neighbouring nibbles of qwKey.
        if (anNibbles[i] < 0 || anNibbles[i] > 15) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        qwKey = (qwKey << 4) | static_cast<ULONGLONG>(anNibbles[i]);
    }
    // 56 bits come back: C in the upper 28 and D in the lower 28.
    ULONGLONG qwCD = Permute(qwKey, kPermutedChoice1, 64);
    DWORD c = static_cast<DWORD>(qwCD >> 28) & 0x0fffffff;
    DWORD d = static_cast<DWORD>(qwCD) & 0x0fffffff;
    DESKEYSCHEDULE schedule;
    for (int round = 0; round < 16; round++) {
        for (int s = 0; s < kShifts[round]; s++) {
            // A turn within 28 bits: the bit that leaves at the top returns at the bottom, and the
            // mask removes its copy in bit 28.
            c = ((c << 1) | (c >> 27)) & 0x0fffffff;
            d = ((d << 1) | (d >> 27)) & 0x0fffffff;
        }
        ULONGLONG qwRoundKey = Permute((static_cast<ULONGLONG>(c) << 28) | d, kPermutedChoice2, 56);
        // Deciphering is the same walk with the round keys in reverse order: the key of round 0
        // goes to slot 15. This is why CryptDesBlockEx needs no direction.
        schedule.aqwRoundKey[nDirection == CRYPT_DES_ENCIPHER ? round : 15 - round] = qwRoundKey;
    }
    *pSchedule = schedule;
    // The local copies hold key material, so they are wiped before the frame is given up.
    SecureZeroMemory(&schedule, sizeof(schedule));
    SecureZeroMemory(&qwKey, sizeof(qwKey));
    return TRUE;
}

// Enciphers or deciphers one block in place, depending on the direction the schedule was built
// for. It checks neither pointer, so callers must pass valid ones.
void CryptDesBlockEx(const DESKEYSCHEDULE* pSchedule, BYTE abBlock[8]) {
    ULONGLONG qwIn = 0;
    for (int i = 0; i < 8; i++)
        qwIn = (qwIn << 8) | abBlock[i];
    ULONGLONG qwIp = Permute(qwIn, kInitialPermutation, 64);
    DWORD dwLeft = static_cast<DWORD>(qwIp >> 32);
    DWORD dwRight = static_cast<DWORD>(qwIp);
    for (int round = 0; round < 16; round++) {
        // Just one half changes per round, and the halves then trade places. Feistel therefore
        // never has to be inverted for deciphering.
        DWORD dwNext = dwLeft ^ Feistel(dwRight, pSchedule->aqwRoundKey[round]);
        dwLeft = dwRight;
        dwRight = dwNext;
    }
    // The halves go in swapped, the right one on top, which takes back the exchange of the last
    // round. Without it the reversed key order would not decipher.
    ULONGLONG qwOut = Permute((static_cast<ULONGLONG>(dwRight) << 32) | dwLeft, kFinalPermutation, 64);
    // Stores from the last byte to the first, taking the low byte each time, to match the
    // big-endian load above.
    for (int i = 7; i >= 0; i--, qwOut >>= 8)
        abBlock[i] = static_cast<BYTE>(qwOut);
}

// Sets the key for later CryptDesBlock calls on the same thread. If it fails, a schedule set
// earlier on the thread stays in force.
BOOL CryptDesSetKey(const INT32 anNibbles[16], INT32 nDirection) {
    if (!CryptDesSetKeyEx(&t_schedule, anNibbles, nDirection))
        return FALSE;
    t_fScheduleSet = true;
    return TRUE;
}

BOOL CryptDesBlock(BYTE abBlock[8]) {
    if (!abBlock || !t_fScheduleSet) {
        // A null block is a bad parameter; a valid block before any successful CryptDesSetKey on
        // this thread gives ERROR_INVALID_FUNCTION.
        SetLastError(abBlock ? ERROR_INVALID_FUNCTION : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    CryptDesBlockEx(&t_schedule, abBlock);
    return TRUE;
}

#ifndef WDRX7T_CRYPT_DECIPHER_ONLY
// Enciphers in place with the key table's row for the pair. With nPad == 1 the buffer must have
// room for up to 8 bytes beyond nLength; any other value adds no padding.
BOOL CryptDesEncrypt(BYTE* pbBuffer, INT32 nLength, INT32 nPad, INT32* pnOutLength, INT32 nKeyId,
                     INT32 nModelId) {
    if (pnOutLength)
        *pnOutLength = 0;
    // The limit with padding keeps nLength plus up to 8 pad bytes within INT32.
    if (!pbBuffer || !pnOutLength || nLength < 0 || (nPad == 1 && nLength > INT32_MAX - 8)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DESKEYSCHEDULE schedule;
    if (!ScheduleFromTable(&schedule, nKeyId, nModelId, CRYPT_DES_ENCIPHER))
        return FALSE;
    INT32 nBlocks = nLength / 8;
    for (INT32 i = 0; i < nBlocks; i++)
        CryptDesBlockEx(&schedule, pbBuffer + 8 * i);
    INT32 nRest = nLength % 8;
    // Without padding the last nLength % 8 bytes stay plain text, and the length does not change.
    if (nPad != 1) {
        *pnOutLength = nLength;
    } else {
        // Pad bytes of the value pad (1 to 8); a whole block of 8s when the data ends a block.
        INT32 nPadBytes = 8 - nRest;
        // 13 bytes get three bytes of 3 and become 16; 16 bytes get eight bytes of 8 and become
        // 24.
        FillMemory(pbBuffer + nLength, nPadBytes, nPadBytes);
        // The block after the whole ones, now made up of the remaining data and the pad.
        CryptDesBlockEx(&schedule, pbBuffer + 8 * nBlocks);
        *pnOutLength = nLength + nPadBytes;
    }
    SecureZeroMemory(&schedule, sizeof(schedule));
    return TRUE;
}
#endif

// Deciphers in place. No length is returned: with nPad == 1 the end of the text is marked by a
// zero byte instead.
BOOL CryptDesDecrypt(BYTE* pbBuffer, INT32 nLength, INT32 nPad, INT32 nKeyId, INT32 nModelId) {
    // Cipher text is at least one whole block; a shorter length would make us decipher bytes that are
    // not the caller's.
    if (!pbBuffer || nLength < 8) {
        // Lengths of 0 to 7 count as bad data; a null buffer or a negative length counts as a bad
        // parameter.
        SetLastError(pbBuffer && nLength >= 0 ? ERROR_INVALID_DATA : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DESKEYSCHEDULE schedule;
    if (!ScheduleFromTable(&schedule, nKeyId, nModelId, CRYPT_DES_DECIPHER))
        return FALSE;
    // Bytes after the last whole block are left untouched.
    INT32 nBlocks = nLength / 8;
    for (INT32 i = 0; i < nBlocks; i++)
        CryptDesBlockEx(&schedule, pbBuffer + 8 * i);
    SecureZeroMemory(&schedule, sizeof(schedule));
    if (nPad == 1) {
        INT32 nEnd = 8 * nBlocks;
        // The last deciphered byte is the pad length. For 16 bytes that end in 3 the zero goes to
        // index 13, the first pad byte, and the other pad bytes stay. A value outside 1 to 8
        // changes nothing, and the call still returns TRUE.
        BYTE v = pbBuffer[nEnd - 1];
        if (v >= 1 && v <= 8)
            pbBuffer[nEnd - v] = 0;
    }
    return TRUE;
}

} // extern "C"
