// Ciphers and digest of the driver: DES (ECB) and AES-256 (CBC) over short secrets such as stored
// passwords and the password fields of the job header, and SHA-256.
//
// The same sources are built into three variants: the UI procedure library and the rendering core carry
// both directions; the UI core carries only the decipher side (WDRX7T_CRYPT_DECIPHER_ONLY).
//
// The key tables (DES keys, AES key strings, the DES key byte order and the AES key scramble) are not part
// of the code: they are read from the key file WDRX7T_K.KEY beside the module (format in keyfile.cpp).
// Without a readable, well-formed key file ciphering is off: every operation that needs a table key fails
// with FALSE and a last error (ERROR_FILE_NOT_FOUND, ERROR_INVALID_DATA, ...), leaves the caller's buffer
// as it was and reports an out length of 0, so nothing clear is kept in place of cipher text.
//
// All operations are re-entrant: every key schedule lives in the caller's frame, except the one that
// CryptDesSetKey builds for CryptDesBlock, which belongs to the calling thread.
#pragma once

#include <windows.h>

WINPLAT_BEGIN_C

// ---- Key file -----------------------------------------------------------------------------------------

// The key file's name; it lies in the folder of the module.
#define CRYPT_KEYFILE_NAME TEXT("WDRX7T_K.KEY")

// Records the module whose folder holds the key file (call at DLL_PROCESS_ATTACH). Without it the key file
// is looked for beside the module of the variant's own name (WDRX7T_U.DLL, WDRX7T_C.DLL or WDRX7T_X.DLL).
void CryptKeysSetModule(HMODULE hModule);
// Reads the key tables from this file now, in place of the module's key file. FALSE with the last error
// set when the file is missing or malformed; ciphering is then off until a later load succeeds.
BOOL CryptKeysLoadFile(LPCWSTR pszPath);
// ERROR_SUCCESS when the key tables are loaded (loading them first when needed), else the reason why
// ciphering is off.
DWORD CryptKeysStatus(void);
// Wipes and frees every key table and forgets the key file (call at DLL_PROCESS_DETACH, when no cipher
// call runs any more); the next use reads the key file again.
void CryptKeysUnload(void);

// ---- PJL encipherment settings of the key file ---------------------------------------------------------

// TRUE when the key file's PJL sections are loaded and well formed; otherwise PJL encipherment is off.
BOOL CryptKeysPjlEnabled(void);
// The default key id of the PJL encipherment (the same value serves the UI string cipher); 0 when off.
INT32 CryptKeysPjlDefaultKeyId(void);
// The 20-digit fallback key text of the AES string cipher; FALSE when off.
BOOL CryptKeysGetFallbackKey(BYTE abKey[20]);
// TRUE when the two names are equal without regard to case over the shorter of their lengths (either may be
// a prefix of the other; an empty name matches every name).
BOOL CryptNamesMatchOverShorter(LPCSTR pszA, LPCSTR pszB);
// The first row of the AES (fDes FALSE) or DES controller table whose name matches pszController without
// regard to case over the shorter of the two lengths (either may be a prefix of the other; an empty name
// matches every row). FALSE, outputs untouched, when no row matches or encipherment is off.
BOOL CryptKeysFindPjlController(BOOL fDes, LPCSTR pszController, INT32* pnKeyId, INT32* pnModelId);

// ---- SHA-256 (FIPS 180-4) -----------------------------------------------------------------------------

typedef void (*PFNSHA256BLOCK)(DWORD adwState[8], const DWORD* pdwWords, INT32 nByteCount);

typedef struct _SHA256CONTEXT {
    DWORD adwState[8];
    DWORD dwBitCountLow;
    DWORD dwBitCountHigh;
    DWORD adwBlock[16]; // the pending bytes, packed big-endian
    INT32 nPending;     // 0 to 63
    PFNSHA256BLOCK pfnBlock;
} SHA256CONTEXT, *PSHA256CONTEXT;

// Digest of nLength bytes into pbOut (32 bytes); with a null pbOut into a buffer of the calling thread.
// Returns the output, or null (ERROR_INVALID_PARAMETER) for a negative length or null data.
BYTE* CryptSha256(const BYTE* pbData, INT32 nLength, BYTE* pbOut);
void CryptSha256Init(SHA256CONTEXT* pCtx);
// FALSE (ERROR_INVALID_PARAMETER) for a negative length or null data with a length; the context is unchanged.
BOOL CryptSha256Update(SHA256CONTEXT* pCtx, const BYTE* pbData, INT32 nLength);
void CryptSha256Final(BYTE* pbOut, SHA256CONTEXT* pCtx);
// Compresses nByteCount / 64 blocks of 16 words.
void CryptSha256Block(DWORD adwState[8], const DWORD* pdwWords, INT32 nByteCount);

// ---- DES (FIPS 46-3), ECB with the key table -----------------------------------------------------------

// The 16 round keys of 48 bits, in the order in which the rounds use them.
typedef struct _DESKEYSCHEDULE {
    ULONGLONG aqwRoundKey[16];
} DESKEYSCHEDULE, *PDESKEYSCHEDULE;

#define CRYPT_DES_DECIPHER 0
#define CRYPT_DES_ENCIPHER 1

// Builds the schedule of the 64-bit key given as 16 nibbles, most significant first (nibble 2i is the high
// half of key byte i), for enciphering (1) or deciphering (0). FALSE (ERROR_INVALID_PARAMETER) for a nibble
// outside 0 to 15 or another direction; the schedule is then unchanged.
BOOL CryptDesSetKeyEx(DESKEYSCHEDULE* pSchedule, const INT32 anNibbles[16], INT32 nDirection);
void CryptDesBlockEx(const DESKEYSCHEDULE* pSchedule, BYTE abBlock[8]);

// The same on the calling thread's schedule: CryptDesBlock ciphers with what CryptDesSetKey set last on
// this thread; FALSE (ERROR_INVALID_FUNCTION, block unchanged) when none was set.
BOOL CryptDesSetKey(const INT32 anNibbles[16], INT32 nDirection);
BOOL CryptDesBlock(BYTE abBlock[8]);

#ifndef WDRX7T_CRYPT_DECIPHER_ONLY
// Enciphers nLength bytes in place; with nPad 1 pads first (the buffer must hold nLength + 8 bytes).
// *pnOutLength receives the number of cipher bytes (0 on failure).
BOOL CryptDesEncrypt(BYTE* pbBuffer, INT32 nLength, INT32 nPad, INT32* pnOutLength, INT32 nKeyId,
                     INT32 nModelId);
#endif
// Deciphers nLength bytes (at least 8) in place; with nPad 1 a NUL ends the text at its first pad byte.
BOOL CryptDesDecrypt(BYTE* pbBuffer, INT32 nLength, INT32 nPad, INT32 nKeyId, INT32 nModelId);

// ---- AES-256 (FIPS 197), CBC with digest-derived key ---------------------------------------------------

#define CRYPT_AES_KEYSTRING_LENGTH 20

typedef struct _AESCONTEXT {
    INT32 nRounds;    // 10, 12 or 14
    INT32 nKeyWords;  // 4, 6 or 8
    DWORD adwKey[60]; // four words per round, plus four
} AESCONTEXT, *PAESCONTEXT;

typedef void (*PFNAESBLOCK)(const AESCONTEXT* pCtx, DWORD adwBlock[4]);

// 0 for a key of 16, 24 or 32 bytes; 1 (context untouched) for any other length.
INT32 CryptAesSetKey(AESCONTEXT* pCtx, const BYTE* pbKey, INT32 nKeyBytes);
void CryptAesInvertKey(AESCONTEXT* pCtx);
void CryptAesDecryptBlock(const AESCONTEXT* pCtx, DWORD adwBlock[4]);
// CBC over the whole 16-byte blocks of the input (pbOut may be pbIn); the initial vector receives the last
// chaining value. A trailing part block is copied unchanged. FALSE (ERROR_INVALID_PARAMETER) on bad
// arguments.
BOOL CryptAesCbcDecrypt(const AESCONTEXT* pCtx, BYTE* pbOut, const BYTE* pbIn, INT32 nLength, BYTE abIv[16],
                        PFNAESBLOCK pfnBlock);

// The 20 characters of the key string table's row for the pair; null (ciphering off) without key file.
// The pointer stays valid until CryptKeysUnload.
const CHAR* CryptAesGetKeyString(INT32 nKeyId, INT32 nModelId);
// Writes the scrambled key string; FALSE without key file.
BOOL CryptAesPermuteKey(BYTE abDest[20], const BYTE abSource[20]);

// Deciphers in place with key material of 20 bytes (key from bytes 0-9, initial vector from bytes 10-19)
// and removes the padding. The length must be a positive multiple of 16. A last byte that claims more
// padding than there is data zeroes the buffer and fails (ERROR_INVALID_DATA) with out length 0.
BOOL CryptAesCbcDecryptWithKey(BYTE* pbBuffer, INT32 nLength, const BYTE abKeyMaterial[20],
                               INT32* pnOutLength);
// Key material from the key string table (key id not 0) or the caller's 20 bytes (key id 0).
BOOL CryptAesDecrypt(BYTE* pbBuffer, INT32 nLength, const BYTE* pbCallerKey, INT32* pnOutLength, INT32 nKeyId,
                     INT32 nModelId);

#ifndef WDRX7T_CRYPT_DECIPHER_ONLY
void CryptAesEncryptBlock(const AESCONTEXT* pCtx, DWORD adwBlock[4]);
BOOL CryptAesCbcEncrypt(const AESCONTEXT* pCtx, BYTE* pbOut, const BYTE* pbIn, INT32 nLength, BYTE abIv[16],
                        PFNAESBLOCK pfnBlock);
// Unless bNoPad, pads to (nLength / 16 + 1) * 16 bytes with bytes of the value pad length - 1 (the buffer
// must hold that many bytes); enciphers in place; *pnOutLength receives the cipher length (0 on failure).
BOOL CryptAesCbcEncryptWithKey(BYTE* pbBuffer, INT32 nLength, BYTE bNoPad, const BYTE abKeyMaterial[20],
                               INT32* pnOutLength);
BOOL CryptAesEncrypt(BYTE* pbBuffer, INT32 nLength, BYTE bNoPad, const BYTE* pbCallerKey, INT32* pnOutLength,
                     INT32 nKeyId, INT32 nModelId);
#endif

WINPLAT_END_C
