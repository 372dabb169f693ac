// The key tables of the ciphers as read from the key file, and the rule that picks a row.
#pragma once

#include "drvcrypt.h"

// Rows before the terminating row that one table may hold.
#define CRYPT_MAX_KEYROWS 256
// The key id of the terminating row, whose key serves every pair that the table lacks.
#define CRYPT_KEYID_DEFAULT (-1)

typedef struct _DESKEYROW {
    INT32 nKeyId;
    INT32 nModelId;
    BYTE abKey[8];
} DESKEYROW;
static_assert(sizeof(DESKEYROW) == 16);

typedef struct _AESKEYROW {
    INT32 nKeyId;
    INT32 nModelId;
    CHAR achKey[CRYPT_AES_KEYSTRING_LENGTH]; // exactly 20 characters, no NUL
} AESKEYROW;
static_assert(sizeof(AESKEYROW) == 28);

// Rows of the PJL key-selection tables and the length of a controller name.
#define CRYPT_PJL_AES_ROWS 114
#define CRYPT_PJL_DES_ROWS 23
#define CRYPT_CONTROLLER_CHARS 31
#define CRYPT_FALLBACK_KEY_LENGTH 20

typedef struct _CRYPTCONTROLLERROW {
    CHAR szController[CRYPT_CONTROLLER_CHARS + 1];
    INT32 nKeyId;
    INT32 nModelId;
} CRYPTCONTROLLERROW;

// One loaded key file. Immutable once published; kept until CryptKeysUnload.
typedef struct _CRYPTKEYSET {
    DESKEYROW aDesRows[CRYPT_MAX_KEYROWS + 1]; // ended by the terminating row
    INT32 nDesRows;                            // rows before the terminating row
    BYTE abDesByteOrder[8];                    // DES key byte i is the row's byte abDesByteOrder[i]
    AESKEYROW aAesRows[CRYPT_MAX_KEYROWS + 1];
    INT32 nAesRows;
    BYTE abAesScramble[CRYPT_AES_KEYSTRING_LENGTH]; // character k goes to position abAesScramble[k]
    // The PJL encipherment: controller tables, the default key id and the fallback key text. fPjlValid is
    // FALSE when their sections are missing or malformed: PJL encipherment is then off.
    CRYPTCONTROLLERROW aPjlAesRows[CRYPT_PJL_AES_ROWS];
    INT32 nPjlAesRows;
    CRYPTCONTROLLERROW aPjlDesRows[CRYPT_PJL_DES_ROWS];
    INT32 nPjlDesRows;
    INT32 nDefaultKeyId;
    CHAR achFallbackKey[CRYPT_FALLBACK_KEY_LENGTH];
    BOOL fPjlValid;
    struct _CRYPTKEYSET* pOlder; // the sets loaded before this one
} CRYPTKEYSET;

// The current key tables (read on first use), or null with the last error set when ciphering is off.
const CRYPTKEYSET* CryptKeysAcquire(void);

// Parses the text of a key file; FALSE when it is malformed (pSet is then undefined).
BOOL CryptKeysParse(const CHAR* pchText, SIZE_T cchText, CRYPTKEYSET* pSet);

// The row for (key id, model id): the first row of the key id; with a model id other than 0 the first
// row of that key id's run with that model id. A key id that no row carries, or a run without the model
// id, gives the terminating row (index nRows).
template <typename ROW> INT32 CryptKeySelectRow(const ROW* pRows, INT32 nRows, INT32 nKeyId, INT32 nModelId) {
    INT32 i = 0;
    while (i < nRows && pRows[i].nKeyId != nKeyId)
        i++;
    if (i == nRows || nModelId == 0)
        return i;
    for (; i < nRows && pRows[i].nKeyId == nKeyId; i++)
        if (pRows[i].nModelId == nModelId)
            return i;
    return nRows;
}
