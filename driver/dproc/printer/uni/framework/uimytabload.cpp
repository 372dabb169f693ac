// UI framework: reading the My Tab arrangement from the description, the user's key and the printer's data.
#include "uimytabload.h"

#include <winspool.h>

#include <drvdefaults.h>
#include <printerkey.h>
#include <xpdfile.h>

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "../startup/startup_internal.h"
#include "../startup/uniglobals.h"
#include "uirights.h"
#include "uisheet.h"
#include "uisheetwork.h"

namespace {

// Arrangements are arrays of INT, so byte sizes are divided by this to get entry counts.
constexpr DWORD kEntry = sizeof(INT);
constexpr DWORD kKeyPathChars = MAX_PATH * 2;
// A stored arrangement larger than this is not an arrangement of this driver (its whole group table holds
// 280 entries); such a value counts as absent rather than being allocated.
constexpr DWORD kMaxStoredBytes = 64 * 1024;

LPCWSTR ValueName(INT nKind) {
    return nKind == MYTAB_VALUE_INFO ? TEXT("MyTabInfo") : TEXT("MyTabData");
}

// A stored value is usable when it is binary and holds a whole number of entries.
bool UsableValue(DWORD dwType, DWORD cb) {
    // A size of 12 passes as three entries, while 10 is refused because its last entry would be
    // cut. The callers test again after the actual read, since the value can change between the
    // size query and the read.
    return dwType == REG_BINARY && cb != 0 && cb % kEntry == 0 && cb <= kMaxStoredBytes;
}

// A zeroed block of cb bytes and one more zero entry.
LPBYTE NewTerminatedBlock(DWORD cb) {
    // The extra zero entry ends the arrangement even when the stored value has no terminator of
    // its own. The caller releases the block with GlobalFree.
    return static_cast<LPBYTE>(GlobalAlloc(GPTR, static_cast<SIZE_T>(cb) + kEntry));
}

// A network printer's name starts with two backslashes, which would put empty components into the
// registry path. Only leading ones are skipped; a later one still separates subkeys.
LPCWSTR SkipBackslashes(LPCWSTR psz) {
    while (*psz == L'\\')
        ++psz;
    return psz;
}

// Number after a key prefix; keys of the same column are ordered by it.
INT KeyNumber(LPCSTR pszSuffix) {
    return atoi(pszSuffix);
}

// Compares without regard to ASCII case. A key shorter than the prefix fails at its terminating
// zero, so nothing past its end is read.
bool HasPrefix(LPCSTR pszKey, LPCSTR pszPrefix) {
    for (; *pszPrefix; ++pszPrefix, ++pszKey) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(*pszKey) != lower(*pszPrefix))
            return false;
    }
    return true;
}

// bFile and bSection let the caller tell a missing description from one without the section.
// cRecords counts every record read from the section, not just the My Tab ones, and serves as an
// upper bound for the ids.
struct DescLayout {
    bool bFile = false;
    bool bSection = false;
    DWORD cRecords = 0;
    std::vector<INT> left, right; // in key-number order
};

// Reads the My Tab keys of the description's FeatureSetting section.
DescLayout ReadDesc() {
    DescLayout d;
    WCHAR szPath[MAX_PATH] = {};
    if (!BuildSiblingPath(GetDlgResInst(), TEXT("WDRX7T_D.XPD"), szPath, MAX_PATH))
        return d;
    PXPDFILE pFile = XpdOpenFile(szPath);
    if (pFile == nullptr)
        return d;
    d.bFile = true;
    DWORD dwSection = XpdFindSection(pFile, "FeatureSetting");
    if (dwSection != 0) {
        d.bSection = true;
        DWORD dwCount = 0, dwRecords = 0;
        if (XpdReadKeyValueBlock(pFile, dwSection, "FeatureSetting", &dwCount, &dwRecords) &&
            dwRecords != 0) {
            dwCount = XpdClampCount(pFile, dwCount, sizeof(XPDKEYVALUE));
            std::vector<std::pair<INT, INT>> left, right;
            for (DWORD i = 0; i < dwCount; i++) {
                XPDKEYVALUE rec = {};
                // A failed read ends the loop but keeps the records gathered so far.
                if (!XpdReadBlock(pFile, dwRecords + i * sizeof(rec), sizeof(rec), &rec))
                    break;
                d.cRecords++;
                // The key and value are terminated by force, because the fields come straight from
                // the file and are handled as C strings below.
                rec.szKey[sizeof(rec.szKey) - 1] = 0;
                rec.szValue[sizeof(rec.szValue) - 1] = 0;
                if (HasPrefix(rec.szKey, "MyTab_Left"))
                    left.emplace_back(KeyNumber(rec.szKey + 10), atoi(rec.szValue));
                else if (HasPrefix(rec.szKey, "MyTab_Right"))
                    right.emplace_back(KeyNumber(rec.szKey + 11), atoi(rec.szValue));
            }
            // Sorting by number puts a key ending in 2 before one ending in 10, which text order
            // would not. The stable sort keeps records with equal numbers in file order.
            auto byNumber = [](const std::pair<INT, INT>& a, const std::pair<INT, INT>& b) {
                return a.first < b.first;
            };
            std::stable_sort(left.begin(), left.end(), byNumber);
            std::stable_sort(right.begin(), right.end(), byNumber);
            for (const auto& e : left)
                d.left.push_back(e.second);
            for (const auto& e : right)
                d.right.push_back(e.second);
        }
    }
    XpdCloseFile(pFile);
    return d;
}

// Room of the state's arrangement buffer, in entries.
DWORD LayoutRoom(const MYTABSTATE* pState) {
    // GlobalSize can report more than was requested, and the result is rounded down to whole
    // entries. A missing state or buffer gives 0, which the loaders take as nothing to fill.
    return pState && pState->pLayout ? static_cast<DWORD>(GlobalSize(pState->pLayout) / kEntry) : 0;
}

} // namespace

// Asks for the size first, then reads into a block of that size. Null means that there is no
// usable value; otherwise the caller frees the block, and *pcbData excludes the added zero entry.
LPVOID MyTabReadPrinterData(HANDLE hPrinter, INT nKind, DWORD* pcbData) {
    if (pcbData)
        *pcbData = 0;
    if (!hPrinter)
        return nullptr;
    WCHAR szName[16];
    // GetPrinterDataW takes a non-const name, hence the local copy.
    lstrcpynW(szName, ValueName(nKind), 16);
    DWORD dwType = 0, cbNeeded = 0;
    DWORD rc = GetPrinterDataW(hPrinter, szName, &dwType, nullptr, 0, &cbNeeded);
    if ((rc != ERROR_MORE_DATA && rc != ERROR_SUCCESS) || !UsableValue(dwType, cbNeeded))
        return nullptr;
    LPBYTE pBlock = NewTerminatedBlock(cbNeeded);
    if (!pBlock)
        return nullptr;
    DWORD cbRead = 0;
    if (GetPrinterDataW(hPrinter, szName, &dwType, pBlock, cbNeeded, &cbRead) != ERROR_SUCCESS ||
        !UsableValue(dwType, cbRead)) {
        GlobalFree(pBlock);
        return nullptr;
    }
    if (pcbData)
        *pcbData = cbRead;
    return pBlock;
}

// The buffer must hold kKeyPathChars characters, as the function is not told its size. Every
// failure leaves an empty string in it.
INT MyTabUserKeyPath(HANDLE hPrinter, LPWSTR pszPath) {
    if (!pszPath)
        return 0;
    pszPath[0] = 0;
    WCHAR szCompany[64] = {}, szDriver[PRINTERKEY_NAME_CHARS] = {}, szPrinter[PRINTERKEY_NAME_CHARS] = {};
    GetCompanyName(szCompany, 64);
    if (!hPrinter || !Cmn_GetDriverName(hPrinter, szDriver, PRINTERKEY_NAME_CHARS) ||
        !Cmn_GetPrinterName(hPrinter, szPrinter, PRINTERKEY_NAME_CHARS))
        return 0;
    int n = _snwprintf(pszPath, kKeyPathChars, TEXT("Software\\%s\\%s\\%s"), szCompany, szDriver,
                       SkipBackslashes(szPrinter));
    // _snwprintf returns a negative number when the text does not fit and adds no terminator when
    // it fits exactly, so both cases are refused.
    if (n < 0 || static_cast<DWORD>(n) >= kKeyPathChars) {
        pszPath[0] = 0;
        return 0;
    }
    return 1;
}

LPVOID MyTabReadUserValue(HANDLE hPrinter, DWORD* pcbData, INT nKind) {
    if (pcbData)
        *pcbData = 0;
    WCHAR szPath[kKeyPathChars];
    if (!MyTabUserKeyPath(hPrinter, szPath))
        return nullptr;
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, szPath, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return nullptr;
    LPBYTE pBlock = nullptr;
    DWORD dwType = 0, cb = 0;
    if (RegQueryValueExW(hKey, ValueName(nKind), nullptr, &dwType, nullptr, &cb) == ERROR_SUCCESS &&
        UsableValue(dwType, cb)) {
        pBlock = NewTerminatedBlock(cb);
        // RegQueryValueExW takes the buffer size in and gives the size read back through the same
        // variable, so it starts as the allocated size without the extra entry.
        DWORD cbRead = cb;
        if (pBlock &&
            RegQueryValueExW(hKey, ValueName(nKind), nullptr, &dwType, pBlock, &cbRead) == ERROR_SUCCESS &&
            UsableValue(dwType, cbRead)) {
            if (pcbData)
                *pcbData = cbRead;
        } else if (pBlock) {
            GlobalFree(pBlock);
            pBlock = nullptr;
        }
    }
    RegCloseKey(hKey);
    return pBlock;
}

LPVOID MyTabReadUserValueCtx(LPCPROPSHEETPAGEW pSheet, DWORD* pcbData, INT nKind) {
    if (pcbData)
        *pcbData = 0;
    return pSheet ? MyTabReadUserValue(UiGetPrinterHandle(pSheet), pcbData, nKind) : nullptr;
}

LPVOID MyTabReadUserData(HANDLE hPrinter, INT nKind) {
    DWORD cb = 0;
    return MyTabReadUserValue(hPrinter, &cb, nKind);
}

// When there is no usable value the destination is left untouched, so the caller must set its
// default beforehand. A shorter value fills only the first bytes.
void MyTabReadGuideFlag(LPCPROPSHEETPAGEW pSheet, LPVOID pDst, DWORD cbDst) {
    if (!pDst)
        return;
    DWORD cb = 0;
    LPVOID pBlock = MyTabReadUserValueCtx(pSheet, &cb, MYTAB_VALUE_INFO);
    if (!pBlock)
        return;
    memcpy(pDst, pBlock, std::min(cb, cbDst));
    GlobalFree(pBlock);
}

// Null means that the description could not be opened or memory ran out. A file without the
// section gives a lone separator, and a section without My Tab keys gives an all-zero block. The
// caller frees the block.
LPVOID MyTabLoadDefaultLayout(DWORD* pcbBlock) {
    if (pcbBlock)
        *pcbBlock = 0;
    DescLayout d = ReadDesc();
    if (!d.bFile)
        return nullptr;
    // The two extra entries are for the separator and the terminator. Three records with two left
    // ids and one right id need 2 + 1 + 1 + 1 = 5 entries, exactly 3 + 2. Records of other keys
    // only leave zeros at the end.
    const DWORD cb = d.cRecords * kEntry + 2 * kEntry;
    INT* p = static_cast<INT*>(GlobalAlloc(GPTR, cb));
    if (!p)
        return nullptr;
    if (!d.bSection) {
        p[0] = MYTAB_LAYOUT_SEPARATOR;
    } else if (!d.left.empty() || !d.right.empty()) {
        // Every id came from one record of the section, so left + right + 2 entries fit.
        DWORD n = 0;
        for (INT id : d.left)
            p[n++] = id;
        p[n++] = MYTAB_LAYOUT_SEPARATOR;
        for (INT id : d.right)
            p[n++] = id;
    }
    // This is the size of the whole block, which can exceed the part in use; the first 0 marks the
    // end of the arrangement.
    if (pcbBlock)
        *pcbBlock = cb;
    return p;
}

// A description without My Tab keys leaves the state's arrangement as it was.
void MyTabReadDescLayout(LPCPROPSHEETPAGEW pSheet, PMYTABSTATE pState) {
    UNREFERENCED_PARAMETER(pSheet);
    DWORD cRoom = LayoutRoom(pState);
    if (cRoom == 0)
        return;
    DescLayout d = ReadDesc();
    if (d.left.empty() && d.right.empty())
        return;
    std::vector<INT> all(d.left);
    all.push_back(MYTAB_LAYOUT_SEPARATOR);
    all.insert(all.end(), d.right.begin(), d.right.end());
    all.push_back(0);
    MyTabCopyLayout(static_cast<INT*>(pState->pLayout), cRoom, all.data(), static_cast<DWORD>(all.size()));
}

// Works in two modes. With bRefresh it only updates the option's permission and guide fields and
// returns null in every case; without it, it returns the printer's arrangement if sharing is on,
// as a block that the caller frees.
LPVOID MyTabGetSharedLayout(LPCPROPSHEETPAGEW pSheet, INT bRefresh, DWORD* pcbData) {
    if (pcbData)
        *pcbData = 0;
    PDEVOPTION pOption = pSheet ? UiGetDevOption(pSheet) : nullptr;
    if (!pOption || pOption->bShowMyTab != 1)
        return nullptr;
    if (bRefresh) {
        // This comes before the test of bShareMyTab, so that the test sees the option after the
        // permission has been applied.
        Udc_ApplyMyTabPermission(GetCmnDcData(), pOption);
        if (pOption->bShareMyTab == 0) {
            // Zeroed first because MyTabReadGuideFlag may write nothing. A missing value then
            // counts as 0 and turns the guide on, while a stored nonzero value turns it off.
            BYTE abFlag[4] = {};
            MyTabReadGuideFlag(pSheet, abFlag, sizeof(abFlag));
            DWORD dwFlag = 0;
            memcpy(&dwFlag, abFlag, sizeof(dwFlag));
            pOption->bShowMyTabGuide = dwFlag == 0 ? 1 : 0;
        }
        return nullptr;
    }
    if (pOption->bShareMyTab == 0)
        return nullptr;
    return MyTabReadPrinterData(UiGetPrinterHandle(pSheet), MYTAB_VALUE_DATA, pcbData);
}

// Sources are tried in order: the printer's shared arrangement, the user's key, then the
// description. The first usable block wins as a whole; sources are not merged.
void MyTabLoadLayout(LPCPROPSHEETPAGEW pSheet) {
    PMYTABSTATE pState = SheetWork_GetMyTabState(pSheet ? UiGetSheetWork(pSheet) : nullptr);
    DWORD cRoom = LayoutRoom(pState);
    if (cRoom == 0)
        return;
    DWORD cb = 0;
    LPVOID pBlock = MyTabGetSharedLayout(pSheet, 0, &cb);
    if (!pBlock)
        pBlock = MyTabReadUserValueCtx(pSheet, &cb, MYTAB_VALUE_DATA);
    if (!pBlock) {
        MyTabReadDescLayout(pSheet, pState);
        return;
    }
    // cb is the size actually read, so the copy stays within the stored entries even if no 0 is
    // among them.
    MyTabCopyLayout(static_cast<INT*>(pState->pLayout), cRoom, static_cast<const INT*>(pBlock), cb / kEntry);
    GlobalFree(pBlock);
}

// Cleans an arrangement while copying: it stops at the first 0, keeps one separator, drops other
// negative values and keeps just the first occurrence of an id, even across columns. The result is
// terminated within cDst; the return value counts the terminator. The duplicate search reads what
// was already written, so source and destination must not overlap.
DWORD MyTabCopyLayout(INT* pDst, DWORD cDst, const INT* pSrc, DWORD cSrc) {
    if (!pDst || cDst == 0)
        return 0;
    DWORD cEnd = 0;
    while (pSrc && cEnd < cSrc && pSrc[cEnd] != 0)
        cEnd++;
    // A source without a separator counts as done from the start, so no room is held back for one.
    bool bSeparatorDone = std::find(pSrc, pSrc + cEnd, MYTAB_LAYOUT_SEPARATOR) == pSrc + cEnd;
    bool bWritten = false;
    DWORD n = 0;
    for (DWORD i = 0; i < cEnd; i++) {
        const INT v = pSrc[i];
        if (v == MYTAB_LAYOUT_SEPARATOR) {
            if (!bWritten && n + 1 < cDst) {
                pDst[n++] = v;
                bWritten = bSeparatorDone = true;
            }
            continue;
        }
        if (v < 0 || std::find(pDst, pDst + n, v) != pDst + n)
            continue;
        // Keep the room of the separator (while one is still to come) and of the terminator.
        const DWORD cReserve = bSeparatorDone ? 1 : 2;
        // With room for 5 and source 10, 20, 30, -1, 40, the ids up to 30 fit (2 + 2 < 5), the
        // separator takes index 3, 40 is dropped (4 + 1 is not below 5), and the 0 goes to index
        // 4.
        if (n + cReserve < cDst)
            pDst[n++] = v;
    }
    pDst[n++] = 0;
    return n;
}

// Every condition must hold: the management feature, sharing and editing enabled in the options,
// administer rights on the printer, and a connection printer. A null sheet or an unreadable
// printer name gives 0.
INT MyTabCanAdminEdit(LPCPROPSHEETPAGEW pSheet) {
    PCMNDCDATA pCmn = GetCmnDcData();
    PDEVOPTION pOption = pSheet ? UiGetDevOption(pSheet) : nullptr;
    if (!pCmn || pCmn->Feature.fgMyTab_Management == 0 || !pOption || pOption->bShareMyTab == 0 ||
        pOption->bAllowMyTabEdit == 0)
        return 0;
    HANDLE hPrinter = UiGetPrinterHandle(pSheet);
    WCHAR szName[PRINTERKEY_NAME_CHARS] = {};
    if (!Cmn_GetPrinterName(hPrinter, szName, PRINTERKEY_NAME_CHARS))
        return 0;
    return UiCanAdministerPrinter(szName) && IsConnectionPrinter(hPrinter) == 1 ? 1 : 0;
}
