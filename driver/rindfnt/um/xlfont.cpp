// The device-font list of the resident font families, read from the library's own resources (the PCL XL
// font records, type 258, or the device-font metrics, type 259) and thinned out by the description's
// XLUserDeviceFont section. One list per process, built and freed by the callers on one thread.
#include "xlfont.h"

#include <cstring>

#include <winddi.h>
#include <xpdfile.h>

namespace {

// Builds a table of font families from numbered resources in the library, drops the families that
// the description file switches off, and answers indexed queries on the result. InitXLFontData
// loads the filter rows, counts the resources and hands the first resource of each family to one
// of two parsers, which ask the filter before they fill the next list slot. Module handle, filter
// and list are process-wide globals without locking, and the handle must be set before the first
// load. TermXLFontData releases filter and list.
constexpr INT kStyles = 4;
constexpr CHAR kDescriptionFile[] = "WDRX7T_D.XPD";

HINSTANCE g_hModule = nullptr;
XLFONTENTRY* g_pList = nullptr;
WORD g_cList = 0;
XLUSERDEVFONT* g_pFilter = nullptr;
DWORD g_cFilter = 0;

// Copied with memcpy because the offsets read here, such as 39 in a font record, need not be
// aligned for a DWORD.
DWORD ReadU32(const BYTE* p) {
    DWORD v;
    memcpy(&v, p, sizeof(v));
    return v;
}

// The bytes of resource id of type, with its size; null when the library lacks it.
const BYTE* LoadFontResource(INT iType, INT id, DWORD* pcb, BOOL* pbFailed) {
    *pbFailed = FALSE;
    // A resource that is not found leaves *pbFailed FALSE; one that is found but cannot be loaded
    // sets it. InitXLFontData ends its loop on the first and fails as a whole on the second.
    HRSRC hInfo = FindResourceW(g_hModule, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(iType));
    if (hInfo == nullptr) {
        return nullptr;
    }
    HGLOBAL hData = LoadResource(g_hModule, hInfo);
    const BYTE* p = hData != nullptr ? static_cast<const BYTE*>(LockResource(hData)) : nullptr;
    if (p == nullptr) {
        *pbFailed = TRUE;
        return nullptr;
    }
    *pcb = SizeofResource(g_hModule, hInfo);
    return p;
}

// The rows of XLUserDeviceFont in WDRX7T_D.XPD beside this library. FALSE only when the description cannot
// be opened or the rows cannot be kept; a description without the section loads no list.
BOOL LoadFilter() {
    CHAR szPath[MAX_PATH] = {};
    DWORD cch = GetModuleFileNameA(g_hModule, szPath, MAX_PATH);
    if (cch == 0 || cch >= MAX_PATH) {
        return FALSE;
    }
    // cut ends just past the last separator: for C:\drv\font.dll it is 7, the index of the f.
    DWORD cut = 0;
    for (DWORD i = 0; i < cch; ++i) {
        if (szPath[i] == '\\' || szPath[i] == '/' || szPath[i] == ':') {
            cut = i + 1;
        }
    }
    // sizeof counts the terminator, 13 bytes in all, so cut may be at most 247. The copied
    // terminator also cuts off what remains of the module name.
    if (cut + sizeof(kDescriptionFile) > MAX_PATH) {
        return FALSE;
    }
    memcpy(szPath + cut, kDescriptionFile, sizeof(kDescriptionFile));
    PXPDFILE pFile = XpdOpenFileExA(szPath, XPD_OPEN_DEFAULT);
    if (pFile == nullptr) {
        return FALSE;
    }
    BOOL bOk = TRUE;
    XPDSECTIONHEADER section;
    DWORD dwSection = XpdFindSection(pFile, "XLUserDeviceFont");
    if (dwSection != 0 && dwSection <= 0xFFFFFFFFu - XPD_LIST_OFFSET &&
        XpdReadSectionHeader(pFile, dwSection, &section)) {
        XPDLISTHEADER list = {};
        XpdReadListHeader(pFile, dwSection + XPD_LIST_OFFSET, &list);
        // The count is bounded by what the file can hold.
        const DWORD cRows = list.dwOffsetArray != 0 ? XpdClampCount(pFile, list.dwCount, sizeof(DWORD)) : 0;
        // At least one row is allocated, so a section with an empty list still makes g_pFilter
        // non-null and InitXLFontData does not read the file again.
        auto* pRows = static_cast<XLUSERDEVFONT*>(
            HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, (cRows != 0 ? cRows : 1) * sizeof(XLUSERDEVFONT)));
        if (pRows == nullptr) {
            bOk = FALSE;
        } else {
            DWORD n = 0;
            for (DWORD i = 0; i < cRows && list.dwOffsetArray <= 0xFFFFFFFFu - 4 * i; ++i) {
                DWORD dwRow = 0;
                XLUSERDEVFONT row = {};
                // Unreadable rows are skipped and the others packed together, so n can end up
                // below cRows.
                if (XpdReadOffset(pFile, list.dwOffsetArray + 4 * i, &dwRow) && dwRow != 0 &&
                    XpdReadBlock(pFile, dwRow, sizeof(row), &row)) {
                    // The name may fill all 32 bytes in the file, but lstrcmpiA in FilterKeeps
                    // needs a terminator.
                    row.szName[sizeof(row.szName) - 1] = 0;
                    pRows[n++] = row;
                }
            }
            g_pFilter = pRows;
            g_cFilter = n;
        }
    }
    XpdCloseFile(pFile);
    return bOk;
}

// TRUE when the filter keeps the family (ASCII name, or UTF-16 name when bWide).
BOOL FilterKeeps(const VOID* pName, BOOL bWide) {
    if (g_pFilter == nullptr || g_cFilter == 0) {
        return TRUE;
    }
    CHAR szAnsi[32] = {};
    if (bWide) {
        WideCharToMultiByte(CP_ACP, 0, static_cast<LPCWSTR>(pName), -1, szAnsi, sizeof(szAnsi), nullptr,
                            nullptr);
    } else {
        memcpy(szAnsi, pName, strnlen(static_cast<LPCSTR>(pName), 31));
    }
    szAnsi[31] = 0;
    for (DWORD i = 0; i < g_cFilter; ++i) {
        // The first row with this name decides, ignoring case; a family without a row is kept.
        if (lstrcmpiA(g_pFilter[i].szName, szAnsi) == 0) {
            return g_pFilter[i].dwEnabled != 0;
        }
    }
    return TRUE;
}

// Adds family k of a type-258 record; FALSE on a malformed record.
BOOL AddFromRecord(XLFONTENTRY* pEntry, const BYTE* p, DWORD cb, WORD wFamily, BOOL* pbKept) {
    // The name offset is a DWORD at byte 39, so a record needs at least 39 + 4 = 43 bytes.
    if (cb < 43) {
        return FALSE;
    }
    const DWORD off = ReadU32(p + 39);
    if (off >= cb) {
        return FALSE;
    }
    CHAR szName[33] = {};
    for (DWORD i = 0; i < 32 && off + i < cb && p[off + i] != 0; ++i) {
        szName[i] = static_cast<CHAR>(p[off + i]);
    }
    *pbKept = FilterKeeps(szName, FALSE);
    if (*pbKept) {
        pEntry->wFamily = wFamily;
        memcpy(pEntry->abName, szName, strlen(szName));
        pEntry->wCharSet = p[19];
    }
    return TRUE;
}

// Adds family k of a type-259 resource; FALSE on a malformed resource or a failed allocation.
BOOL AddFromMetrics(XLFONTENTRY* pEntry, const BYTE* p, DWORD cb, WORD wFamily, BOOL* pbKept) {
    if (cb < 12) {
        return FALSE;
    }
    const DWORD off = ReadU32(p + 8);
    // The order matters: with off above cb, cb - off would wrap to a huge value and pass the
    // second test.
    if (off > cb || cb - off < sizeof(ULONG)) {
        return FALSE;
    }
    const DWORD cbIfi = ReadU32(p + off);
    if (cbIfi < sizeof(IFIMETRICS) || cbIfi > cb - off) {
        return FALSE;
    }
    // The heap copy is aligned for IFIMETRICS whatever off is.
    auto* pCopy = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, cbIfi + sizeof(WCHAR)));
    if (pCopy == nullptr) {
        return FALSE;
    }
    memcpy(pCopy, p + off, cbIfi);
    const auto* pifi = reinterpret_cast<const IFIMETRICS*>(pCopy);
    WCHAR szName[33] = {};
    if (pifi->dpwszFamilyName > 0 && static_cast<ULONGLONG>(pifi->dpwszFamilyName) < cbIfi) {
        const BYTE* pSrc = pCopy + pifi->dpwszFamilyName;
        // The name offset counts from the start of the metrics, and both bytes of a character must
        // lie within cbIfi before it is read.
        for (DWORD i = 0; i < 32 && pifi->dpwszFamilyName + 2 * (i + 1) <= cbIfi; ++i) {
            WCHAR wc;
            memcpy(&wc, pSrc + 2 * i, sizeof(wc));
            if (wc == 0) {
                break;
            }
            // Symbol characters lose their top four bits: 0xF041 becomes 0x0041.
            szName[i] = pifi->jWinCharSet == SYMBOL_CHARSET ? static_cast<WCHAR>(wc & 0x0FFF) : wc;
        }
    }
    const BYTE jCharSet = pifi->jWinCharSet;
    HeapFree(GetProcessHeap(), 0, pCopy);
    *pbKept = FilterKeeps(szName, TRUE);
    if (*pbKept) {
        pEntry->wFamily = wFamily;
        // A name of 32 characters fills all 64 bytes and leaves no terminator; a shorter one is
        // followed by the zeros of the allocation.
        memcpy(pEntry->abName, szName, static_cast<size_t>(lstrlenW(szName)) * sizeof(WCHAR));
        pEntry->wCharSet = jCharSet;
    }
    return TRUE;
}

} // namespace

VOID XlFontSetModule(HINSTANCE hModule) {
    g_hModule = hModule;
}

extern "C" {

// On failure an earlier list stays in place, since g_pList is replaced only after the new list is
// complete. Loaded filter rows are reused by later calls until TermXLFontData.
BOOL WINAPI InitXLFontData(BOOL bFromRecords) {
    if (g_pFilter == nullptr && !LoadFilter()) {
        return FALSE;
    }
    const INT iType = bFromRecords ? XLFONT_RES_RECORD : XLFONT_RES_METRICS;
    INT cIds = 0;
    for (;; ++cIds) {
        DWORD cb = 0;
        BOOL bFailed = FALSE;
        if (LoadFontResource(iType, cIds + 1, &cb, &bFailed) == nullptr) {
            break;
        }
    }
    // The probe above stops at the first gap in the ids, and four consecutive ids make a family.
    // Ten ids give 10 / 4 = 2 families; the last two are ignored.
    const INT cFamilies = cIds / kStyles;
    auto* pList = static_cast<XLFONTENTRY*>(HeapAlloc(
        GetProcessHeap(), HEAP_ZERO_MEMORY, (cFamilies != 0 ? cFamilies : 1) * sizeof(XLFONTENTRY)));
    if (pList == nullptr) {
        return FALSE;
    }
    WORD cAdded = 0;
    for (INT k = 1; k <= cFamilies; ++k) {
        DWORD cb = 0;
        BOOL bFailed = FALSE;
        // Only the first of the four styles is read: family 3 uses id 4 * 2 + 1 = 9.
        const BYTE* p = LoadFontResource(iType, kStyles * (k - 1) + 1, &cb, &bFailed);
        if (p == nullptr && !bFailed) {
            break;
        }
        BOOL bKept = FALSE;
        if (p == nullptr ||
            !(bFromRecords ? AddFromRecord(&pList[cAdded], p, cb, static_cast<WORD>(k), &bKept)
                           : AddFromMetrics(&pList[cAdded], p, cb, static_cast<WORD>(k), &bKept))) {
            HeapFree(GetProcessHeap(), 0, pList);
            return FALSE;
        }
        // A dropped family leaves its slot to the next one, while wFamily keeps k: with family 2
        // hidden, index 1 holds family 3.
        if (bKept) {
            ++cAdded;
        }
    }
    if (g_pList != nullptr) {
        HeapFree(GetProcessHeap(), 0, g_pList);
    }
    g_pList = pList;
    g_cList = cAdded;
    return TRUE;
}

WORD WINAPI GetXLFontCount(void) {
    return g_pList != nullptr ? g_cList : 0;
}

BOOL WINAPI GetXLFontData(WORD wIndex, WORD* pwFamily, VOID* pName, WORD cbName, WORD* pwCharSet) {
    if (g_pList == nullptr || wIndex >= g_cList) {
        return FALSE;
    }
    const XLFONTENTRY& e = g_pList[wIndex];
    if (pwFamily != nullptr) {
        *pwFamily = e.wFamily;
    }
    if (pName != nullptr && cbName != 0) {
        // Copies at most 64 bytes and adds no terminator. A smaller cbName cuts the name, and a
        // larger one leaves the rest of the caller's buffer untouched.
        memcpy(pName, e.abName, cbName < sizeof(e.abName) ? cbName : sizeof(e.abName));
    }
    if (pwCharSet != nullptr) {
        *pwCharSet = e.wCharSet;
    }
    return TRUE;
}

// Can be called with nothing loaded or twice in a row, because the pointers are cleared after
// freeing. A cleared g_pFilter also makes the next InitXLFontData read the description again.
VOID WINAPI TermXLFontData(void) {
    if (g_pFilter != nullptr) {
        HeapFree(GetProcessHeap(), 0, g_pFilter);
        g_pFilter = nullptr;
    }
    if (g_pList != nullptr) {
        HeapFree(GetProcessHeap(), 0, g_pList);
        g_pList = nullptr;
    }
    g_cFilter = 0;
    g_cList = 0;
}

} // extern "C"
