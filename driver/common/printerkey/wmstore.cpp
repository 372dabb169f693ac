// The watermark stores: public list, the user's own list, the user's display order and the built-in records.
#include "wmstore.h"

#include <winreg.h>
#include <winspool.h>

#include <string.h>

#include "printerkey.h"

namespace {

// Records go to the store as raw bytes, so these sizes are the stored format. The readers check
// lengths against them, and a changed layout would make them refuse or misread values already
// stored.
static_assert(sizeof(WMINFO) == 449 && sizeof(WMORDER) == 100);

// A size of 449 is odd, so neighbouring records in an array cannot both start at even addresses;
// the wide texts are built in aligned arrays and copied in as bytes. Zeroing first leaves fields
// not set here at 0 and ends a cut key.
WMINFO BuiltIn(const char* pszKey, const char16_t* pszTitle, const char16_t* pszText, SHORT nStyle,
               WORD wSize, SHORT nAngle, LONG x, LONG y, WORD wFrame) {
    WMINFO wm;
    memset(&wm, 0, sizeof(wm));
    strncpy(wm.szKey, pszKey, sizeof(wm.szKey) - 1);
    WCHAR szTitle[32] = {}, szText[129] = {}, szFont[32] = {};
    lstrcpynW(szTitle, pszTitle, 32);
    lstrcpynW(szText, pszText, 129);
    lstrcpynW(szFont, TEXT("Arial"), 32);
    memcpy(wm.szWmkTitle, szTitle, sizeof(szTitle));
    memcpy(wm.szWmkStr, szText, sizeof(szText));
    memcpy(wm.szFontName, szFont, sizeof(szFont));
    wm.nStyle = nStyle;
    wm.wSize = wSize;
    wm.crColor = RGB(255, 0, 0);
    wm.nAngle = nAngle;
    wm.ptWmkPos.x = x;
    wm.ptWmkPos.y = y;
    wm.wFrame = wFrame;
    wm.bBkGrnd = 1;
    return wm;
}

// Six records and an all-zero seventh that ends the table. Wm_BuiltInCount stops at its empty
// title, so a new record goes before it and the array size grows along.
struct BuiltInTable {
    WMINFO a[7];
    BuiltInTable()
        : a{BuiltIn("WM_001", TEXT("CONFIDENTIAL"), TEXT("Confidential"), 1, 200, 0, 0, 0, 2),
            BuiltIn("WM_002", TEXT("TOP SECRET"), TEXT("Top Secret"), 3, 48, 0, 28, -36, 3),
            BuiltIn("WM_003", TEXT("COPY"), TEXT("Copy"), 3, 48, 0, 28, -36, 3),
            BuiltIn("WM_004", TEXT("DO NOT COPY"), TEXT("Do Not Copy"), 3, 48, -45, 50, -50, 3),
            BuiltIn("WM_005", TEXT("DRAFT"), TEXT("Draft"), 1, 114, 45, 0, 0, 1),
            BuiltIn("WM_006", TEXT("FINAL"), TEXT("Final"), 1, 88, 45, 0, 0, 1),
            WMINFO{}} {}
};

const BuiltInTable& Table() {
    // Built on the first call; C++ runs this initialisation once even when several threads arrive
    // together.
    static const BuiltInTable table;
    return table;
}

// wsprintfW is given no buffer size. Callers pass 24 characters, while "WaterMark", at most 11
// characters for %d and the terminator take 21.
void ValueName(WCHAR* psz, LPCWSTR pszFormat, DWORD n) {
    wsprintfW(psz, pszFormat, n);
}

// Allocates one zeroed record more than dwCount, so the list ends in an empty title as the
// built-in table does. The block is freed with LocalFree.
WMINFO* NewRecords(DWORD dwCount) {
    return static_cast<WMINFO*>(LocalAlloc(LPTR, (static_cast<SIZE_T>(dwCount) + 1) * sizeof(WMINFO)));
}

// The count value of a store (REG_DWORD of 4 bytes), bounded; FALSE when absent or of another kind.
template <typename Query> BOOL ReadCount(Query query, DWORD* pdwCount) {
    DWORD dwType = 0, dwCount = 0, cb = sizeof(dwCount);
    // The count is passed on as stored, without an upper bound; ReadRecords and the delete loops
    // compare it with WM_STORE_RECORDS_MAX themselves.
    if (!query(TEXT("WMInfoCnt"), &dwType, reinterpret_cast<BYTE*>(&dwCount), &cb) || dwType != REG_DWORD ||
        cb != sizeof(dwCount))
        return FALSE;
    *pdwCount = dwCount;
    return TRUE;
}

// A list of records: a count above the bound or any unreadable record gives no list. bShortOk: a record
// shorter than 449 bytes fills the start of its record.
template <typename Query> DWORD ReadRecords(Query query, BOOL bShortOk, WMINFO** ppList) {
    *ppList = nullptr;
    DWORD dwCount = 0;
    // Checking the bound before allocating keeps a damaged count from asking for a huge block.
    if (!ReadCount(query, &dwCount) || dwCount == 0 || dwCount > WM_STORE_RECORDS_MAX)
        return 0;
    WMINFO* pList = NewRecords(dwCount);
    if (!pList)
        return 0;
    for (DWORD i = 0; i < dwCount; i++) {
        WCHAR szName[24];
        ValueName(szName, TEXT("WaterMark%d"), i + 1);
        DWORD dwType = 0, cb = sizeof(WMINFO);
        WMINFO wm;
        // The zeroes matter for short records: with bShortOk a value of 400 bytes fills bytes 0 to
        // 399 and the last 49 stay zero.
        memset(&wm, 0, sizeof(wm));
        const BOOL bRead = query(szName, &dwType, reinterpret_cast<BYTE*>(&wm), &cb);
        if (!bRead || dwType != REG_BINARY || cb > sizeof(WMINFO) || (cb != sizeof(WMINFO) && !bShortOk)) {
            // One bad record discards the whole list. *ppList is still null here, so the caller
            // has nothing to free.
            LocalFree(pList);
            return 0;
        }
        memcpy(&pList[i], &wm, sizeof(wm));
    }
    *ppList = pList;
    return dwCount;
}

// Opens the printer's key in the user's hive, or the subkey named by pszSuffix, which brings its
// own leading backslash. With bCreate FALSE a missing key is a failure and nothing is created. The
// caller closes the key.
BOOL UserKey(HANDLE hPrinter, LPCWSTR pszSuffix, BOOL bCreate, HKEY* phKey) {
    *phKey = nullptr;
    WCHAR szPath[PRINTERKEY_PATH_CHARS + 16] = {};
    if (!hPrinter || !Udc_MakeUserPrinterKeyPath(hPrinter, WM_STORE_COMPANY, szPath))
        return FALSE;
    if (pszSuffix) {
        const int n = lstrlenW(szPath), m = lstrlenW(pszSuffix);
        // Neither length counts the terminator, so a sum equal to the array size is already too
        // long.
        if (n + m >= PRINTERKEY_PATH_CHARS + 16)
            return FALSE;
        memcpy(szPath + n, pszSuffix, (static_cast<size_t>(m) + 1) * sizeof(WCHAR));
    }
    return Udc_OpenUserRegKey(bCreate, szPath, phKey) == ERROR_SUCCESS;
}

// Gives GetPrinterDataW the in-and-out size that RegQueryValueExW has, so that the reading
// templates work on both stores. The handle is captured but not owned, and must stay open while
// the query is in use.
auto PrinterQuery(HANDLE hPrinter) {
    return [hPrinter](LPCWSTR pszName, DWORD* pdwType, BYTE* pb, DWORD* pcb) -> BOOL {
        DWORD cbNeeded = 0;
        const DWORD dwErr =
            GetPrinterDataW(hPrinter, const_cast<LPWSTR>(pszName), pdwType, pb, *pcb, &cbNeeded);
        if (dwErr != ERROR_SUCCESS)
            return FALSE;
        *pcb = cbNeeded;
        return TRUE;
    };
}

auto KeyQuery(HKEY hKey) {
    return [hKey](LPCWSTR pszName, DWORD* pdwType, BYTE* pb, DWORD* pcb) -> BOOL {
        return RegQueryValueExW(hKey, pszName, nullptr, pdwType, pb, pcb) == ERROR_SUCCESS;
    };
}

// Characters after a common terminator are ignored, and a field filled to cch without a terminator
// is compared whole.
bool FieldsEqualW(const WCHAR* a, const WCHAR* b, size_t cch) {
    for (size_t i = 0; i < cch; i++) {
        if (a[i] != b[i])
            return false;
        if (a[i] == 0)
            return true;
    }
    return true;
}

// The number of "WaterMark%d" records a store held before a write: its count when readable, else 0.
template <typename Query> DWORD OldCount(Query query) {
    // With 0 for an unreadable count, the writers find no old records to delete.
    DWORD dwCount = 0;
    return ReadCount(query, &dwCount) ? dwCount : 0;
}

} // namespace

// Keys decide when both sides have one: "WM_001" and "WM_0011" differ by length, 6 against 7. If
// just one side has a key there is no match, and if neither has, the titles are compared. The
// lengths are bounded because a full key field may lack a terminator.
BOOL Udc_IsSameWmKey(const WMORDER* pEntry, const WMINFO* pWm) {
    if (!pEntry || !pWm)
        return FALSE;
    WMORDER e;
    WMINFO w;
    memcpy(&e, pEntry, sizeof(e));
    memcpy(&w, pWm, sizeof(w));
    const size_t nKeyE = strnlen(e.szKey, sizeof(e.szKey)), nKeyW = strnlen(w.szKey, sizeof(w.szKey));
    if (nKeyE != 0 && nKeyW != 0)
        return nKeyE == nKeyW && memcmp(e.szKey, w.szKey, nKeyE) == 0;
    if (nKeyE != 0 || nKeyW != 0)
        return FALSE;
    return FieldsEqualW(e.szName, w.szWmkTitle, 32);
}

// The table has static storage, so callers do not free it.
const WMINFO* Wm_GetBuiltInTable(void) {
    return Table().a;
}

UINT Wm_BuiltInCount(void) {
    UINT n = 0;
    while (Table().a[n].szWmkTitle[0] != 0)
        n++;
    return n;
}

// Seeds the printer's public store. A stored count of 6 or more leaves the store as it is; a
// smaller one, such as 3, or none at all, has records 1 to 6 written from the table.
BOOL RegDefWMark(HANDLE hPrinter) {
    if (!hPrinter)
        return FALSE;
    const DWORD dwBuiltIn = Wm_BuiltInCount();
    DWORD dwStored = 0;
    if (ReadCount(PrinterQuery(hPrinter), &dwStored) && dwStored >= dwBuiltIn)
        return TRUE;
    const WMINFO* pTable = Wm_GetBuiltInTable();
    for (DWORD i = 0; i < dwBuiltIn; i++) {
        WCHAR szName[24];
        ValueName(szName, TEXT("WaterMark%d"), i + 1);
        if (SetPrinterDataW(hPrinter, szName, REG_BINARY,
                            reinterpret_cast<LPBYTE>(const_cast<WMINFO*>(&pTable[i])),
                            sizeof(WMINFO)) != ERROR_SUCCESS)
            return FALSE;
    }
    // The count is written last, so a failure among the records does not leave a new count that
    // names missing ones.
    DWORD dwCount = dwBuiltIn;
    return SetPrinterDataW(hPrinter, const_cast<LPWSTR>(TEXT("WMInfoCnt")), REG_DWORD,
                           reinterpret_cast<LPBYTE>(&dwCount), sizeof(dwCount)) == ERROR_SUCCESS;
}

// Accepts records of exactly 449 bytes, unlike the user's list. A nonzero result comes with a list
// the caller frees with LocalFree.
DWORD Wm_ReadPublicList(HANDLE hPrinter, WMINFO** ppList) {
    if (!ppList)
        return 0;
    *ppList = nullptr;
    if (!hPrinter)
        return 0;
    return ReadRecords(PrinterQuery(hPrinter), FALSE, ppList);
}

// Opens the printer by name, because changing printer data needs administer access that a caller's
// handle may lack. A count of 0 with a null list is valid and empties the store.
BOOL Wm_WritePublicList(LPCWSTR pszPrinter, const WMINFO* pList, DWORD dwCount) {
    if (!pszPrinter || (dwCount != 0 && !pList) || dwCount > WM_STORE_RECORDS_MAX)
        return FALSE;
    HANDLE hPrinter = nullptr;
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
    if (!OpenPrinterW(const_cast<LPWSTR>(pszPrinter), &hPrinter, &defaults) || !hPrinter)
        return FALSE;
    // Read before the new count replaces it, since it tells how many old records may be left over.
    const DWORD dwOld = OldCount(PrinterQuery(hPrinter));
    BOOL bOk = TRUE;
    for (DWORD i = 0; bOk && i < dwCount; i++) {
        WCHAR szName[24];
        ValueName(szName, TEXT("WaterMark%d"), i + 1);
        WMINFO wm;
        memcpy(&wm, &pList[i], sizeof(wm));
        bOk = SetPrinterDataW(hPrinter, szName, REG_BINARY, reinterpret_cast<LPBYTE>(&wm), sizeof(wm)) ==
              ERROR_SUCCESS;
    }
    if (bOk) {
        DWORD dwNew = dwCount;
        bOk = SetPrinterDataW(hPrinter, const_cast<LPWSTR>(TEXT("WMInfoCnt")), REG_DWORD,
                              reinterpret_cast<LPBYTE>(&dwNew), sizeof(dwNew)) == ERROR_SUCCESS;
    }
    // Shrinking from 5 records to 3 writes WaterMark1 to WaterMark3, then the count 3, then
    // deletes WaterMark4 and WaterMark5. With the count already lowered, a delete that fails
    // leaves a value that readers pass over, so its result is not checked. The bound limits the
    // loop when the old count is damaged.
    for (DWORD i = dwCount; bOk && i < dwOld && i < WM_STORE_RECORDS_MAX; i++) {
        WCHAR szName[24];
        ValueName(szName, TEXT("WaterMark%d"), i + 1);
        DeletePrinterDataW(hPrinter, szName);
    }
    ClosePrinter(hPrinter);
    return bOk;
}

// Passes TRUE for bShortOk, so shorter records are accepted and filled up with zeroes. Reading
// does not create the user's key.
DWORD Wm_ReadUserList(HANDLE hPrinter, WMINFO** ppList) {
    if (!ppList)
        return 0;
    *ppList = nullptr;
    HKEY hKey = nullptr;
    if (!UserKey(hPrinter, nullptr, FALSE, &hKey))
        return 0;
    const DWORD dwCount = ReadRecords(KeyQuery(hKey), TRUE, ppList);
    RegCloseKey(hKey);
    return dwCount;
}

// Keeps the order of Wm_WritePublicList: old count, records, new count, then the surplus values.
// The key is created when missing.
BOOL Wm_WriteUserList(HANDLE hPrinter, const WMINFO* pList, DWORD dwCount) {
    if ((dwCount != 0 && !pList) || dwCount > WM_STORE_RECORDS_MAX)
        return FALSE;
    HKEY hKey = nullptr;
    if (!UserKey(hPrinter, nullptr, TRUE, &hKey))
        return FALSE;
    const DWORD dwOld = OldCount(KeyQuery(hKey));
    BOOL bOk = TRUE;
    for (DWORD i = 0; bOk && i < dwCount; i++) {
        WCHAR szName[24];
        ValueName(szName, TEXT("WaterMark%d"), i + 1);
        WMINFO wm;
        memcpy(&wm, &pList[i], sizeof(wm));
        bOk = RegSetValueExW(hKey, szName, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&wm), sizeof(wm)) ==
              ERROR_SUCCESS;
    }
    if (bOk) {
        DWORD dwNew = dwCount;
        bOk = RegSetValueExW(hKey, TEXT("WMInfoCnt"), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwNew),
                             sizeof(dwNew)) == ERROR_SUCCESS;
    }
    for (DWORD i = dwCount; bOk && i < dwOld && i < WM_STORE_RECORDS_MAX; i++) {
        WCHAR szName[24];
        ValueName(szName, TEXT("WaterMark%d"), i + 1);
        RegDeleteValueW(hKey, szName);
    }
    RegCloseKey(hKey);
    return bOk;
}

// Merges the stored order with the two lists, so that the result has stored entries first and then
// the watermarks they do not name, public before user. With public A and B, user C and a stored
// order of C, B, the result is C, B, A. The caller frees the list with LocalFree.
DWORD Wm_ReadOrderList(HANDLE hPrinter, DWORD cPublic, const WMINFO* pPublic, DWORD cUser,
                       const WMINFO* pUser, WMORDER** ppList) {
    if (!ppList)
        return 0;
    *ppList = nullptr;
    if (!pPublic)
        cPublic = 0;
    if (!pUser)
        cUser = 0;
    // Bounding both counts before adding them keeps the sum from wrapping and the allocation
    // small.
    if (cPublic > WM_STORE_RECORDS_MAX || cUser > WM_STORE_RECORDS_MAX)
        return 0;
    const DWORD dwTotal = cPublic + cUser;
    if (dwTotal == 0)
        return 0;
    WMORDER* pList = static_cast<WMORDER*>(LocalAlloc(LPTR, static_cast<SIZE_T>(dwTotal) * sizeof(WMORDER)));
    if (!pList)
        return 0;
    DWORD n = 0;
    auto names = [&](const WMINFO& wm, BOOL bPublic, DWORD nAccepted) {
        // Public and user entries are kept apart, so the same key may occur once on either side.
        for (DWORD e = 0; e < nAccepted; e++)
            if ((pList[e].bPublic != 0) == (bPublic != 0) && Udc_IsSameWmKey(&pList[e], &wm))
                return true;
        return false;
    };
    HKEY hKey = nullptr;
    if (UserKey(hPrinter, TEXT("\\WMOrder"), FALSE, &hKey)) {
        // Numbering starts at WMOrder00 and no count is stored: the first missing or malformed
        // value ends the order. The limit is twice the record bound because two lists are merged,
        // and n < dwTotal protects the array.
        for (DWORD j = 0; n < dwTotal && j < WM_STORE_RECORDS_MAX * 2; j++) {
            WCHAR szName[24];
            ValueName(szName, TEXT("WMOrder%02d"), j);
            WMORDER entry;
            memset(&entry, 0, sizeof(entry));
            DWORD dwType = 0, cb = sizeof(entry);
            if (RegQueryValueExW(hKey, szName, nullptr, &dwType, reinterpret_cast<BYTE*>(&entry), &cb) !=
                    ERROR_SUCCESS ||
                dwType != REG_BINARY || cb != sizeof(entry))
                break;
            const WMINFO* pFrom = entry.bPublic ? pPublic : pUser;
            const DWORD c = entry.bPublic ? cPublic : cUser;
            // An entry whose watermark is no longer in its list finds no match here and is
            // dropped.
            for (DWORD k = 0; k < c; k++) {
                if (Udc_IsSameWmKey(&entry, &pFrom[k])) {
                    // A watermark is named once; a second entry naming it is dropped.
                    if (!names(pFrom[k], entry.bPublic, n))
                        pList[n++] = entry;
                    break;
                }
            }
        }
        RegCloseKey(hKey);
    }
    // The passes below compare with the stored entries alone, so two records that share a key no
    // stored entry names are both appended.
    const DWORD nStored = n;
    for (int pass = 0; pass < 2 && n < dwTotal; pass++) {
        const WMINFO* pFrom = pass == 0 ? pPublic : pUser;
        const DWORD c = pass == 0 ? cPublic : cUser;
        const BOOL bPublic = pass == 0;
        for (DWORD k = 0; k < c && n < dwTotal; k++) {
            if (names(pFrom[k], bPublic, nStored))
                continue;
            // One element more than the source field gives a terminator even when the key or title
            // fills its field.
            CHAR szKey[33] = {};
            memcpy(szKey, pFrom[k].szKey, 32);
            WCHAR szTitle[33] = {};
            memcpy(szTitle, pFrom[k].szWmkTitle, sizeof(pFrom[k].szWmkTitle));
            Udc_SetWmOrderKey(&pList[n++], szKey, szTitle, bPublic);
        }
    }
    if (n == 0) {
        LocalFree(pList);
        return 0;
    }
    *ppList = pList;
    return n;
}

// Writes the entries from WMOrder00 upwards without a gap, which Wm_ReadOrderList relies on, since
// it stops at the first missing value.
BOOL Wm_WriteOrderList(HANDLE hPrinter, const WMORDER* pList, DWORD dwCount) {
    if ((dwCount != 0 && !pList) || dwCount > WM_STORE_RECORDS_MAX)
        return FALSE;
    HKEY hKey = nullptr;
    if (!UserKey(hPrinter, TEXT("\\WMOrder"), TRUE, &hKey))
        return FALSE;
    BOOL bOk = TRUE;
    for (DWORD i = 0; bOk && i < dwCount; i++) {
        WCHAR szName[24];
        ValueName(szName, TEXT("WMOrder%02d"), i);
        WMORDER e;
        memcpy(&e, &pList[i], sizeof(e));
        bOk = RegSetValueExW(hKey, szName, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&e), sizeof(e)) ==
              ERROR_SUCCESS;
    }
    // Old entries must go, or the reader would run on into them. Writing 2 entries over 5 deletes
    // WMOrder02 to WMOrder04, and the failed delete of WMOrder05 ends the loop; that failure is
    // the normal end and does not change bOk.
    for (DWORD i = dwCount; bOk && i < WM_STORE_RECORDS_MAX * 2; i++) {
        WCHAR szName[24];
        ValueName(szName, TEXT("WMOrder%02d"), i);
        if (RegDeleteValueW(hKey, szName) != ERROR_SUCCESS)
            break;
    }
    RegCloseKey(hKey);
    return bOk;
}
