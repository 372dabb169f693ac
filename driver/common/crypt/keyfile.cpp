// The key file of the ciphers: where it is, how it reads, and the process's loaded key tables.
//
// WDRX7T_K.KEY lies beside the modules. It is ASCII text in lines (LF or CR LF); blank lines and lines
// that begin with ';' or '#' are ignored, and blanks around names, values and commas do not count:
//
//   [DesKeyTable]
//   Row = <key id>, <model id>, <16 hex digits: the 8 key bytes>
//   ...
//   Row = -1, <model id>, <16 hex digits>         the terminating row
//   ByteOrder = <8 numbers>
//
//   [AesKeyTable]
//   Row = <key id>, <model id>, "<20 characters>"
//   ...
//   Row = -1, <model id>, "<20 characters>"       the terminating row
//   Scramble = <20 numbers>
//
// - Rows keep their file order. Key ids are 0 or more, model ids 0 or more; the rows of one key id stand
//   next to each other and no (key id, model id) pair comes twice. The terminating row (key id -1) comes
//   once, last, after 1 to 256 other rows; its key serves every pair that the table lacks.
// - ByteOrder is a permutation of 0 to 7: DES key byte i (its high nibble first) is the row's byte
//   ByteOrder[i]. Scramble is a permutation of 0 to 19: character k of a row's string becomes byte
//   Scramble[k] of the AES key material.
// - Key strings are 20 printable ASCII characters (space to '~') other than '"'.
// - Both sections come exactly once and hold exactly these names; other sections are left to other
//   readers. Numbers are decimal, names are compared without regard to case. At most 64 KB.
// Anything else makes the file malformed, and ciphering stays off.
//
// The PJL encipherment of the job header reads three more sections:
//
//   [PjlAesControllers]                         at most 114 rows, searched in file order
//   Row = "<controller>", <key id>, <model id>
//   [PjlDesControllers]                         at most 23 rows, searched in file order
//   Row = "<controller>", <key id>, <model id>
//   [CipherDefaults]
//   DefaultKeyId = <key id>                     the PJL default key id, the UI string cipher's likewise
//   FallbackKey = "<20 decimal digits>"         the AES string cipher's key text when none is given
//
// - Controller names are 1 to 31 printable ASCII characters other than '"'; key ids are 1 or more, model
//   ids 0 or more; DefaultKeyId is 1 or more. Each section comes once, each name of [CipherDefaults] once.
// - When one of the three is missing or malformed, PJL encipherment is off (lines that ask for a cipher
//   fail); the tables of the first two sections are not affected.
#include "cryptkeys.h"

#include <atomic>
#include <mutex>
#include <string_view>

namespace {

constexpr DWORD kMaxKeyFileBytes = 64 * 1024;

std::mutex g_lock;
CRYPTKEYSET* g_pKeys;           // the current key tables, or null
CRYPTKEYSET* g_pRetired;        // sets replaced by a later load, kept for pointers handed out
std::atomic<HMODULE> g_hModule; // the module whose folder holds the key file
WCHAR g_szPath[MAX_PATH];       // a key file named by CryptKeysLoadFile, or empty
DWORD g_dwStatus = ERROR_FILE_NOT_FOUND;

void FreeSet(CRYPTKEYSET* pSet) {
    SecureZeroMemory(pSet, sizeof(*pSet));
    HeapFree(GetProcessHeap(), 0, pSet);
}

void FreeAll() {
    for (CRYPTKEYSET* p : {g_pKeys, g_pRetired})
        while (p) {
            CRYPTKEYSET* pOlder = p->pOlder;
            FreeSet(p);
            p = pOlder;
        }
    g_pKeys = nullptr;
    g_pRetired = nullptr;
}

// Wipes the tables when the module goes away without CryptKeysUnload.
struct KeysCleanup {
    ~KeysCleanup() {
        std::lock_guard lock(g_lock);
        FreeAll();
    }
} g_cleanup;

// ---- Parsing ----

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

// Splits off the next comma-separated field (trimmed).
std::string_view NextField(std::string_view& rest) {
    size_t comma = rest.find(',');
    std::string_view field = Trim(rest.substr(0, comma));
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    return field;
}

bool ParseInt(std::string_view s, INT32* pn) {
    bool fNegative = !s.empty() && s.front() == '-';
    if (fNegative)
        s.remove_prefix(1);
    if (s.empty() || s.size() > 10)
        return false;
    LONGLONG q = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        q = q * 10 + (c - '0');
    }
    if (fNegative)
        q = -q;
    if (q < INT32_MIN || q > INT32_MAX)
        return false;
    *pn = static_cast<INT32>(q);
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A permutation of 0 to n - 1, written as n blank-separated numbers.
bool ParsePermutation(std::string_view s, BYTE* pbOut, int n) {
    bool afSeen[CRYPT_AES_KEYSTRING_LENGTH] = {};
    int count = 0;
    s = Trim(s);
    while (!s.empty()) {
        size_t end = 0;
        while (end < s.size() && !IsBlank(s[end]))
            end++;
        INT32 v;
        if (count == n || !ParseInt(s.substr(0, end), &v) || v < 0 || v >= n || afSeen[v])
            return false;
        afSeen[v] = true;
        pbOut[count++] = static_cast<BYTE>(v);
        s = Trim(s.substr(end));
    }
    return count == n;
}

bool ParseDesKey(std::string_view s, BYTE abKey[8]) {
    if (s.size() != 16)
        return false;
    for (int i = 0; i < 8; i++) {
        int hi = HexDigit(s[2 * i]), lo = HexDigit(s[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        abKey[i] = static_cast<BYTE>(hi << 4 | lo);
    }
    return true;
}

// A quoted text of exactly n characters, each printable ASCII other than '"' (with fDigits: a decimal digit).
bool ParseQuotedKey(std::string_view s, CHAR* pchKey, int n, bool fDigits) {
    if (s.size() != static_cast<size_t>(n) + 2 || s.front() != '"' || s.back() != '"')
        return false;
    for (int i = 0; i < n; i++) {
        char c = s[i + 1];
        if (c < ' ' || c > '~' || c == '"' || (fDigits && (c < '0' || c > '9')))
            return false;
        pchKey[i] = c;
    }
    return true;
}

bool ParseAesKey(std::string_view s, CHAR achKey[CRYPT_AES_KEYSTRING_LENGTH]) {
    return ParseQuotedKey(s, achKey, CRYPT_AES_KEYSTRING_LENGTH, false);
}

// One table as it is being read.
template <typename ROW> struct TableReader {
    ROW* pRows;
    INT32* pnRows;
    bool fEnded = false; // the terminating row was read
    bool fPermutation = false;

    bool AddRow(std::string_view value, bool (*parseKey)(std::string_view, ROW&)) {
        ROW row{};
        std::string_view rest = value;
        std::string_view keyId = NextField(rest);
        std::string_view modelId = NextField(rest);
        std::string_view key = NextField(rest);
        if (!rest.empty() || fEnded || !ParseInt(keyId, &row.nKeyId) || !ParseInt(modelId, &row.nModelId) ||
            row.nModelId < 0 || row.nKeyId < CRYPT_KEYID_DEFAULT || !parseKey(key, row))
            return false;
        INT32 n = *pnRows;
        if (row.nKeyId == CRYPT_KEYID_DEFAULT) {
            if (n == 0)
                return false;
            fEnded = true;
            pRows[n] = row;
            return true;
        }
        if (n == CRYPT_MAX_KEYROWS)
            return false;
        for (INT32 i = 0; i < n; i++) {
            // Rows of one key id stand together, and a pair comes once.
            if (pRows[i].nKeyId == row.nKeyId &&
                (pRows[n - 1].nKeyId != row.nKeyId || pRows[i].nModelId == row.nModelId))
                return false;
        }
        pRows[n] = row;
        *pnRows = n + 1;
        return true;
    }
};

bool ParseDesRowKey(std::string_view s, DESKEYROW& row) {
    return ParseDesKey(s, row.abKey);
}
bool ParseAesRowKey(std::string_view s, AESKEYROW& row) {
    return ParseAesKey(s, row.achKey);
}

// A PJL controller row: "<name>", key id, model id.
bool ParseControllerRow(std::string_view value, CRYPTCONTROLLERROW& row) {
    std::string_view rest = value;
    std::string_view name = NextField(rest);
    std::string_view keyId = NextField(rest);
    std::string_view modelId = NextField(rest);
    if (!rest.empty() || name.size() < 3 || name.size() > CRYPT_CONTROLLER_CHARS + 2 || name.front() != '"' ||
        name.back() != '"' || !ParseInt(keyId, &row.nKeyId) || !ParseInt(modelId, &row.nModelId) ||
        row.nKeyId < 1 || row.nModelId < 0)
        return false;
    name = name.substr(1, name.size() - 2);
    for (char c : name)
        if (c < ' ' || c > '~' || c == '"')
            return false;
    ZeroMemory(row.szController, sizeof(row.szController));
    CopyMemory(row.szController, name.data(), name.size());
    return true;
}

bool ParseFallbackKey(std::string_view s, CHAR achKey[CRYPT_FALLBACK_KEY_LENGTH]) {
    return ParseQuotedKey(s, achKey, CRYPT_FALLBACK_KEY_LENGTH, true);
}

} // namespace

BOOL CryptKeysParse(const CHAR* pchText, SIZE_T cchText, CRYPTKEYSET* pSet) {
    ZeroMemory(pSet, sizeof(*pSet));
    TableReader<DESKEYROW> des{pSet->aDesRows, &pSet->nDesRows};
    TableReader<AESKEYROW> aes{pSet->aAesRows, &pSet->nAesRows};
    enum { kOther, kDes, kAes, kPjlAes, kPjlDes, kDefaults } section = kOther;
    bool fSeenDes = false, fSeenAes = false;
    bool fSeenPjlAes = false, fSeenPjlDes = false, fSeenDefaults = false, fPjlBad = false;
    bool fSeenKeyId = false, fSeenFallback = false;

    std::string_view text(pchText, cchText);
    while (!text.empty()) {
        size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        for (char c : line)
            if ((c < ' ' && c != '\t') || static_cast<unsigned char>(c) > 0x7e)
                return FALSE;
        line = Trim(line);
        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.front() == '[') {
            if (line.back() != ']')
                return FALSE;
            std::string_view name = Trim(line.substr(1, line.size() - 2));
            if (EqualsNoCase(name, "DesKeyTable")) {
                if (fSeenDes)
                    return FALSE;
                fSeenDes = true;
                section = kDes;
            } else if (EqualsNoCase(name, "AesKeyTable")) {
                if (fSeenAes)
                    return FALSE;
                fSeenAes = true;
                section = kAes;
            } else if (EqualsNoCase(name, "PjlAesControllers")) {
                fPjlBad |= fSeenPjlAes;
                fSeenPjlAes = true;
                section = kPjlAes;
            } else if (EqualsNoCase(name, "PjlDesControllers")) {
                fPjlBad |= fSeenPjlDes;
                fSeenPjlDes = true;
                section = kPjlDes;
            } else if (EqualsNoCase(name, "CipherDefaults")) {
                fPjlBad |= fSeenDefaults;
                fSeenDefaults = true;
                section = kDefaults;
            } else {
                section = kOther;
            }
            continue;
        }
        if (section == kOther)
            continue;
        if (section == kPjlAes || section == kPjlDes || section == kDefaults) {
            // Faults here turn only the PJL encipherment off.
            size_t eq = line.find('=');
            std::string_view name = Trim(line.substr(0, eq == std::string_view::npos ? line.size() : eq));
            std::string_view value =
                eq == std::string_view::npos ? std::string_view() : Trim(line.substr(eq + 1));
            bool ok = eq != std::string_view::npos;
            if (ok && section == kDefaults) {
                if (EqualsNoCase(name, "DefaultKeyId") && !fSeenKeyId)
                    ok = fSeenKeyId = ParseInt(value, &pSet->nDefaultKeyId) && pSet->nDefaultKeyId > 0;
                else if (EqualsNoCase(name, "FallbackKey") && !fSeenFallback)
                    ok = fSeenFallback = ParseFallbackKey(value, pSet->achFallbackKey);
                else
                    ok = false;
            } else if (ok) {
                CRYPTCONTROLLERROW* pRows = section == kPjlAes ? pSet->aPjlAesRows : pSet->aPjlDesRows;
                INT32* pn = section == kPjlAes ? &pSet->nPjlAesRows : &pSet->nPjlDesRows;
                INT32 nMax = section == kPjlAes ? CRYPT_PJL_AES_ROWS : CRYPT_PJL_DES_ROWS;
                ok = EqualsNoCase(name, "Row") && *pn < nMax && ParseControllerRow(value, pRows[*pn]);
                if (ok)
                    ++*pn;
            }
            fPjlBad |= !ok;
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            return FALSE;
        std::string_view name = Trim(line.substr(0, eq));
        std::string_view value = Trim(line.substr(eq + 1));
        bool ok = false;
        if (section == kDes) {
            if (EqualsNoCase(name, "Row"))
                ok = des.AddRow(value, ParseDesRowKey);
            else if (EqualsNoCase(name, "ByteOrder") && !des.fPermutation)
                ok = des.fPermutation = ParsePermutation(value, pSet->abDesByteOrder, 8);
        } else {
            if (EqualsNoCase(name, "Row"))
                ok = aes.AddRow(value, ParseAesRowKey);
            else if (EqualsNoCase(name, "Scramble") && !aes.fPermutation)
                ok = aes.fPermutation =
                    ParsePermutation(value, pSet->abAesScramble, CRYPT_AES_KEYSTRING_LENGTH);
        }
        if (!ok)
            return FALSE;
    }
    pSet->fPjlValid = !fPjlBad && fSeenPjlAes && fSeenPjlDes && fSeenKeyId && fSeenFallback;
    if (!pSet->fPjlValid) {
        SecureZeroMemory(pSet->achFallbackKey, sizeof(pSet->achFallbackKey));
        pSet->nDefaultKeyId = 0;
    }
    return fSeenDes && fSeenAes && des.fEnded && aes.fEnded && des.fPermutation && aes.fPermutation;
}

namespace {

// Reads and parses one key file into a new set; null with the reason in *pdwError.
CRYPTKEYSET* ReadKeyFile(LPCWSTR pszPath, DWORD* pdwError) {
    HANDLE hFile = CreateFileW(pszPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) {
        DWORD dw = GetLastError();
        *pdwError = dw == ERROR_SUCCESS ? ERROR_FILE_NOT_FOUND : dw;
        return nullptr;
    }
    DWORD dwHigh = 0;
    DWORD dwSize = GetFileSize(hFile, &dwHigh);
    if (dwSize == INVALID_FILE_SIZE || dwHigh != 0 || dwSize > kMaxKeyFileBytes) {
        CloseHandle(hFile);
        *pdwError = dwSize == INVALID_FILE_SIZE ? ERROR_READ_FAULT : ERROR_INVALID_DATA;
        return nullptr;
    }
    CHAR* pchText = static_cast<CHAR*>(HeapAlloc(GetProcessHeap(), 0, dwSize ? dwSize : 1));
    CRYPTKEYSET* pSet =
        static_cast<CRYPTKEYSET*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(CRYPTKEYSET)));
    DWORD dwRead = 0;
    BOOL fRead = pchText && pSet;
    while (fRead && dwRead < dwSize) {
        DWORD dwChunk = 0;
        fRead = ReadFile(hFile, pchText + dwRead, dwSize - dwRead, &dwChunk, nullptr) && dwChunk > 0;
        dwRead += dwChunk;
    }
    CloseHandle(hFile);
    if (!pchText || !pSet)
        *pdwError = ERROR_NOT_ENOUGH_MEMORY;
    else if (!fRead)
        *pdwError = ERROR_READ_FAULT;
    else if (!CryptKeysParse(pchText, dwSize, pSet))
        *pdwError = ERROR_INVALID_DATA;
    else
        *pdwError = ERROR_SUCCESS;
    if (pchText) {
        SecureZeroMemory(pchText, dwSize);
        HeapFree(GetProcessHeap(), 0, pchText);
    }
    if (*pdwError != ERROR_SUCCESS && pSet) {
        FreeSet(pSet);
        pSet = nullptr;
    }
    return pSet;
}

// The path of the key file beside the module. Called without the lock: the loader's functions take the
// loader lock, under which the module's entry point takes ours.
bool ModuleKeyFilePath(WCHAR szPath[MAX_PATH]) {
    HMODULE hModule = g_hModule.load();
    if (!hModule) {
#if defined(WDRX7T_CRYPT_VARIANT_C)
        hModule = GetModuleHandleW(TEXT("WDRX7T_C.DLL"));
#elif defined(WDRX7T_CRYPT_VARIANT_X)
        hModule = GetModuleHandleW(TEXT("WDRX7T_X.DLL"));
#else
        hModule = GetModuleHandleW(TEXT("WDRX7T_U.DLL"));
#endif
    }
    if (!hModule)
        return false;
    DWORD cch = GetModuleFileNameW(hModule, szPath, MAX_PATH);
    if (cch == 0 || cch >= MAX_PATH)
        return false;
    INT32 iName = static_cast<INT32>(cch);
    while (iName > 0 && szPath[iName - 1] != u'\\' && szPath[iName - 1] != u'/')
        iName--;
    if (iName + lstrlenW(CRYPT_KEYFILE_NAME) >= MAX_PATH)
        return false;
    lstrcpynW(szPath + iName, CRYPT_KEYFILE_NAME, MAX_PATH - iName);
    return true;
}

// Makes a newly read set current (under the lock). The set it replaces stays readable until
// CryptKeysUnload, for the pointers that were handed out.
void PublishLocked(CRYPTKEYSET* pSet, DWORD dwError) {
    if (g_pKeys) {
        CRYPTKEYSET* pLast = g_pKeys;
        while (pLast->pOlder)
            pLast = pLast->pOlder;
        pLast->pOlder = g_pRetired;
        g_pRetired = g_pKeys;
    }
    g_pKeys = pSet;
    g_dwStatus = dwError;
}

} // namespace

const CRYPTKEYSET* CryptKeysAcquire(void) {
    WCHAR szPath[MAX_PATH];
    {
        std::lock_guard lock(g_lock);
        if (g_pKeys)
            return g_pKeys;
        lstrcpynW(szPath, g_szPath, MAX_PATH);
    }
    // Not loaded yet, or the last attempt failed: (re)read the key file, outside the lock.
    DWORD dwError = ERROR_MOD_NOT_FOUND;
    CRYPTKEYSET* pSet = nullptr;
    if (szPath[0] || ModuleKeyFilePath(szPath))
        pSet = ReadKeyFile(szPath, &dwError);
    const CRYPTKEYSET* pResult;
    {
        std::lock_guard lock(g_lock);
        if (g_pKeys) {
            // Another thread was quicker.
            if (pSet)
                FreeSet(pSet);
        } else {
            PublishLocked(pSet, dwError);
        }
        pResult = g_pKeys;
        dwError = g_dwStatus;
    }
    if (!pResult)
        SetLastError(dwError);
    return pResult;
}

extern "C" {

void CryptKeysSetModule(HMODULE hModule) {
    g_hModule.store(hModule);
}

BOOL CryptKeysLoadFile(LPCWSTR pszPath) {
    if (!pszPath || !pszPath[0] || lstrlenW(pszPath) >= MAX_PATH) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD dwError = ERROR_SUCCESS;
    CRYPTKEYSET* pSet = ReadKeyFile(pszPath, &dwError);
    {
        std::lock_guard lock(g_lock);
        lstrcpynW(g_szPath, pszPath, MAX_PATH);
        PublishLocked(pSet, dwError);
    }
    if (!pSet) {
        SetLastError(dwError);
        return FALSE;
    }
    return TRUE;
}

BOOL CryptNamesMatchOverShorter(LPCSTR pszA, LPCSTR pszB) {
    for (; *pszA && *pszB; pszA++, pszB++)
        if (Lower(*pszA) != Lower(*pszB))
            return FALSE;
    return TRUE;
}

BOOL CryptKeysPjlEnabled(void) {
    const CRYPTKEYSET* pSet = CryptKeysAcquire();
    return pSet != nullptr && pSet->fPjlValid;
}

INT32 CryptKeysPjlDefaultKeyId(void) {
    const CRYPTKEYSET* pSet = CryptKeysAcquire();
    return pSet != nullptr && pSet->fPjlValid ? pSet->nDefaultKeyId : 0;
}

BOOL CryptKeysGetFallbackKey(BYTE abKey[20]) {
    const CRYPTKEYSET* pSet = CryptKeysAcquire();
    if (pSet == nullptr || !pSet->fPjlValid)
        return FALSE;
    CopyMemory(abKey, pSet->achFallbackKey, CRYPT_FALLBACK_KEY_LENGTH);
    return TRUE;
}

BOOL CryptKeysFindPjlController(BOOL fDes, LPCSTR pszController, INT32* pnKeyId, INT32* pnModelId) {
    const CRYPTKEYSET* pSet = CryptKeysAcquire();
    if (pSet == nullptr || !pSet->fPjlValid || pszController == nullptr)
        return FALSE;
    const CRYPTCONTROLLERROW* pRows = fDes ? pSet->aPjlDesRows : pSet->aPjlAesRows;
    INT32 n = fDes ? pSet->nPjlDesRows : pSet->nPjlAesRows;
    for (INT32 i = 0; i < n; i++) {
        if (CryptNamesMatchOverShorter(pRows[i].szController, pszController)) {
            *pnKeyId = pRows[i].nKeyId;
            *pnModelId = pRows[i].nModelId;
            return TRUE;
        }
    }
    return FALSE;
}

DWORD CryptKeysStatus(void) {
    if (CryptKeysAcquire())
        return ERROR_SUCCESS;
    std::lock_guard lock(g_lock);
    return g_dwStatus;
}

void CryptKeysUnload(void) {
    std::lock_guard lock(g_lock);
    FreeAll();
    g_hModule.store(nullptr);
    g_szPath[0] = 0;
    g_dwStatus = ERROR_FILE_NOT_FOUND;
}

} // extern "C"
