// The device description of the rendering core: one set of process-wide records with a reference count and
// the one lock that serialises its load and release.
#include "render/description.h"

#include <cstring>

#include <xpdfile.h>

#include "render/rdpdev.h"

namespace {

// The lock of the records. Made on first use (thread-safe), so it exists before any entry point runs.
class DescriptionLock {
public:
    DescriptionLock() { InitializeCriticalSection(&cs_); }
    ~DescriptionLock() { DeleteCriticalSection(&cs_); }
    DescriptionLock(const DescriptionLock&) = delete;
    DescriptionLock& operator=(const DescriptionLock&) = delete;
    VOID Enter() { EnterCriticalSection(&cs_); }
    VOID Leave() { LeaveCriticalSection(&cs_); }

private:
    CRITICAL_SECTION cs_;
};

DescriptionLock& Lock() {
    static DescriptionLock lock;
    return lock;
}

class LockHolder {
public:
    LockHolder() { Lock().Enter(); }
    ~LockHolder() { Lock().Leave(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;
};

OEMDEV MakeDefaultOemDev() {
    OEMDEV oem;
    memset(&oem, 0, sizeof(oem));
    oem.dwSize = sizeof(OEMDEV);
    memcpy(oem.dwSignature, "RAZI", sizeof(oem.dwSignature));
    oem.dwVersion = 1;
    oem.dwPrivSize = sizeof(OEMDEV);
    strncpy(oem.szModelName, "Q8450N", sizeof(oem.szModelName) - 1);
    strncpy(oem.szPdlName, "PCLXL", sizeof(oem.szPdlName) - 1);
    oem.nPaperSize = DMPAPER_A4;
    oem.sizPaper.cx = 2100;
    oem.sizPaper.cy = 2970;
    oem.rcMargin.left = 43;
    oem.rcMargin.top = 43;
    oem.rcMargin.right = 43;
    oem.rcMargin.bottom = 43;
    oem.nOutputMethod = 0;
    oem.byResolution = 0;
    oem.nResoH = 600;
    oem.nResoV = 600;
    oem.nResoHV = 848;
    oem.nBitsPixel = 24;
    return oem;
}

RDCPSTRING MakeStampRow(const CHAR* pszKey, LONG nId) {
    RDCPSTRING row;
    memset(&row, 0, sizeof(row));
    row.cbSize = sizeof(RDCPSTRING);
    strncpy(row.szKey, pszKey, sizeof(row.szKey) - 1);
    row.nId = nId;
    row.wMark = RD_CPSTRING_MARK;
    return row;
}

struct StampTable {
    RDCPSTRING aRows[RD_CPSTRING_ROWS];
    StampTable() {
        static const CHAR* const kKeys[] = {"CPDE_String1", "CPDE_String2", "CPDE_String3", "CPDE_String4",
                                            "CPDE_String5", "CPDE_String6", "CPDE_String7", "CPDE_String8"};
        for (DWORD i = 0; i < 8; ++i) {
            aRows[i] = MakeStampRow(kKeys[i], static_cast<LONG>(i + 1));
        }
        aRows[8] = MakeStampRow("CPDE_Custom", 100);
        memset(&aRows[9], 0, sizeof(aRows[9]));
    }
};

struct FontList {
    WCHAR aszNames[RD_WMFONT_ROWS][32];
    FontList() {
        memset(aszNames, 0, sizeof(aszNames));
        memcpy(aszNames[0], u"Arial", sizeof(u"Arial"));
    }
};

// Everything below is read and written only under the lock, except the module handle (set at process
// attach, before any other call) and the default settings (completed by the first load; readers hold a
// reference, which orders them after it).
struct Description {
    DWORD cRefs = 0;
    PCMNDCDATA pCmnDc = nullptr;
    SHORT nDefaultPaperId = -1;
    OEMDEV DefaultOemDev = MakeDefaultOemDev();
    StampTable Stamps;
    FontList Fonts;
};

Description& State() {
    static Description state;
    return state;
}

HINSTANCE g_hModule = nullptr;

// The key of a table row (at byte 4, 32 characters, not always terminated).
VOID RowKey(const BYTE* pbRow, CHAR (&szKey)[33]) {
    memcpy(szKey, pbRow + 4, 32);
    szKey[32] = 0;
}

// The ASCII key of an entry; empty when it cannot be read.
VOID EntryKey(PXPDFILE pFile, const XPDENTRY& entry, CHAR (&szKey)[33]) {
    if (!XpdReadStringExA(pFile, entry.dwKey, szKey, sizeof(szKey))) {
        szKey[0] = 0;
    }
}

// Entry k of the section whose list header is given; FALSE when it cannot be read.
BOOL ReadListEntry(PXPDFILE pFile, const XPDLISTHEADER& list, DWORD k, XPDENTRY* pEntry) {
    DWORD dwEntry = 0;
    return XpdReadOffset(pFile, list.dwOffsetArray + k * sizeof(DWORD), &dwEntry) &&
           XpdReadEntry(pFile, dwEntry, pEntry);
}

// The section's list header; FALSE when the file has no such section or it cannot be read.
BOOL ReadSectionList(PXPDFILE pFile, LPCSTR pszSection, XPDLISTHEADER* pList) {
    DWORD dwSection = XpdFindSection(pFile, pszSection);
    XPDSECTIONHEADER header;
    return dwSection != 0 && XpdReadSectionHeader(pFile, dwSection, &header) &&
           XpdReadListHeader(pFile, dwSection + XPD_LIST_OFFSET, pList);
}

VOID OrderRows(PXPDFILE pFile, const XPDLISTHEADER& list, BYTE* pbTable, DWORD cbRow, LONG nKind) {
    DWORD cRows = 0;
    for (;; ++cRows) {
        CHAR szKey[33];
        RowKey(pbTable + static_cast<SIZE_T>(cRows) * cbRow, szKey);
        if (szKey[0] == 0) {
            break;
        }
    }
    DWORD cEntries = XpdClampCount(pFile, list.dwCount, sizeof(DWORD));
    DWORD m = cRows < cEntries ? cRows : cEntries;
    SIZE_T cbNew = static_cast<SIZE_T>(m + 1) * cbRow;
    auto* pbNew = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, cbNew));
    if (pbNew == nullptr) {
        return;
    }
    DWORD cNew = 0;
    for (DWORD k = 0; k < m; ++k) {
        XPDENTRY entry;
        if (!ReadListEntry(pFile, list, k, &entry)) {
            continue;
        }
        CHAR szEntryKey[33];
        EntryKey(pFile, entry, szEntryKey);
        if (szEntryKey[0] == 0) {
            continue;
        }
        for (DWORD r = 0; r < cRows; ++r) {
            BYTE* pbRow = pbTable + static_cast<SIZE_T>(r) * cbRow;
            CHAR szKey[33];
            RowKey(pbRow, szKey);
            if (XpdKeyEquals(szKey, szEntryKey)) {
                RdReadEntryText(pFile, &entry, pbRow, nKind);
                memcpy(pbNew + static_cast<SIZE_T>(cNew) * cbRow, pbRow, cbRow);
                ++cNew;
                break;
            }
        }
    }
    memcpy(pbTable, pbNew, cbNew);
    HeapFree(GetProcessHeap(), 0, pbNew);
}

VOID LoadWatermarkFonts(PXPDFILE pFile, Description& d) {
    XPDLISTHEADER list;
    if (!ReadSectionList(pFile, "WM_Font", &list)) {
        return;
    }
    XPDENTRY defaultEntry;
    CHAR szDefaultKey[33] = {};
    if (XpdReadEntry(pFile, list.dwDefault, &defaultEntry)) {
        EntryKey(pFile, defaultEntry, szDefaultKey);
    }
    memset(d.Fonts.aszNames, 0, sizeof(d.Fonts.aszNames));
    DWORD cEntries = XpdClampCount(pFile, list.dwCount, sizeof(DWORD));
    if (cEntries > RD_WMFONT_ROWS) {
        cEntries = RD_WMFONT_ROWS;
    }
    for (DWORD k = 0; k < cEntries; ++k) {
        XPDENTRY entry;
        if (!ReadListEntry(pFile, list, k, &entry)) {
            continue;
        }
        WCHAR szName[32] = {};
        if (!XpdReadStringExW(pFile, entry.dwText, szName, 32)) {
            szName[0] = 0;
        }
        memcpy(d.Fonts.aszNames[k], szName, sizeof(szName));
        CHAR szKey[33];
        EntryKey(pFile, entry, szKey);
        if (szDefaultKey[0] != 0 && XpdKeyEquals(szKey, szDefaultKey)) {
            memcpy(d.DefaultOemDev.szCPFontName, szName, sizeof(szName));
        }
    }
}

// Opens the description file and builds the records; FALSE leaves nothing loaded.
BOOL LoadRecords(Description& d) {
    WCHAR szPath[MAX_PATH];
    if (!RdGetModuleRelativePath(RD_DESCRIPTION_FILE, szPath, MAX_PATH)) {
        return FALSE;
    }
    PXPDFILE pFile = XpdOpenFile(szPath);
    if (pFile == nullptr) {
        return FALSE;
    }
    PCMNDCDATA pCmnDc = Load_CmnDevCap(pFile);
    if (pCmnDc == nullptr) {
        XpdCloseFile(pFile);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    RdLoadCopyProtectStrings(pFile, pCmnDc);
    XpdCloseFile(pFile);
    d.pCmnDc = pCmnDc;
    return TRUE;
}

} // namespace

VOID RdSetModuleHandle(HINSTANCE hModule) {
    g_hModule = hModule;
}

HINSTANCE RdGetModuleHandle() {
    return g_hModule;
}

BOOL RdGetModuleRelativePath(LPCWSTR pszFile, LPWSTR pszPath, DWORD cchPath) {
    if (pszFile == nullptr || pszPath == nullptr || cchPath == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    WCHAR szModule[MAX_PATH];
    DWORD cch = GetModuleFileNameW(g_hModule, szModule, MAX_PATH);
    if (cch == 0) {
        return FALSE;
    }
    if (cch >= MAX_PATH) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    DWORD cchFolder = 0;
    for (DWORD i = 0; i < cch; ++i) {
        if (szModule[i] == u'\\') {
            cchFolder = i + 1;
        }
    }
    DWORD cchFile = static_cast<DWORD>(lstrlenW(pszFile));
    if (static_cast<ULONGLONG>(cchFolder) + cchFile + 1 > cchPath) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    memcpy(pszPath, szModule, cchFolder * sizeof(WCHAR));
    memcpy(pszPath + cchFolder, pszFile, (cchFile + 1) * sizeof(WCHAR));
    return TRUE;
}

BOOL RdLoadDescription() {
    LockHolder hold;
    Description& d = State();
    if (d.cRefs != 0) {
        ++d.cRefs;
        return TRUE;
    }
    // The count is raised only once the records exist, so a count above zero always means loaded.
    if (!LoadRecords(d)) {
        return FALSE;
    }
    d.cRefs = 1;
    return TRUE;
}

VOID RdUnloadDescription() {
    LockHolder hold;
    Description& d = State();
    if (d.cRefs == 0) {
        return;
    }
    if (--d.cRefs == 0) {
        Delete_CmnDevCap(d.pCmnDc);
        d.pCmnDc = nullptr;
    }
}

DWORD RdGetDescriptionRefCount() {
    LockHolder hold;
    return State().cRefs;
}

PCMNDCDATA RdGetCmnDevCap() {
    LockHolder hold;
    return State().pCmnDc;
}

const OEMDEV* RdGetDefaultOemDev() {
    return &State().DefaultOemDev;
}

const RDCPSTRING* RdGetCopyProtectStrings() {
    return State().Stamps.aRows;
}

const WCHAR (*RdGetWatermarkFonts())[32] {
    return State().Fonts.aszNames;
}

BOOL RdReadEntryText(PXPDFILE pFile, const XPDENTRY* pEntry, BYTE* pbRow, LONG nKind) {
    if (nKind != RD_ENTRYTEXT_CPSTRING || pEntry == nullptr || pbRow == nullptr) {
        return FALSE;
    }
    WCHAR szText[RD_CPSTRING_TEXT + 1] = {};
    if (!XpdReadStringExW(pFile, pEntry->dwText, szText, RD_CPSTRING_TEXT + 1)) {
        szText[0] = 0;
    }
    memcpy(pbRow + offsetof(RDCPSTRING, szText), szText, sizeof(szText));
    return TRUE;
}

BOOL RdOrderTableBySection(PXPDFILE pFile, LPCSTR pszSection, BYTE* pbTable, DWORD cbRow, LONG nKind) {
    XPDLISTHEADER list;
    if (pbTable != nullptr && cbRow >= 36 && ReadSectionList(pFile, pszSection, &list)) {
        OrderRows(pFile, list, pbTable, cbRow, nKind);
    }
    LoadWatermarkFonts(pFile, State());
    return TRUE;
}

VOID RdLoadCopyProtectStrings(PXPDFILE pFile, PCMNDCDATA pCmnDc) {
    if (pCmnDc == nullptr) {
        return;
    }
    INT nCopyProtect = pCmnDc->Feature.nCopyProtect;
    if (nCopyProtect == 256) {
        RdOrderTableBySection(pFile, "CPDE_String", reinterpret_cast<BYTE*>(State().Stamps.aRows),
                              sizeof(RDCPSTRING), RD_ENTRYTEXT_CPSTRING);
    }
}

SHORT RdGetDefaultPaperId() {
    LockHolder hold;
    return State().nDefaultPaperId;
}

namespace {

// A record of section ColorSettingCommand as the file holds it.
#pragma pack(push, 1)
struct COLORCMDRECORD {
    CHAR szName[32];
    DWORD cItems;
    DWORD dwFirstItem;
};
#pragma pack(pop)
static_assert(sizeof(COLORCMDRECORD) == 40);
static_assert(sizeof(COLORCMDITEM) == 64);

VOID CopyNarrow(CHAR (&szDst)[32], const CHAR (&szSrc)[32]) {
    memcpy(szDst, szSrc, sizeof(szDst) - 1);
    szDst[sizeof(szDst) - 1] = 0;
}

// The items of one record, or null when they cannot be kept.
COLORCMDITEM* ReadColorItems(PXPDFILE pFile, const COLORCMDRECORD& record) {
    DWORD cItems = XpdClampCount(pFile, record.cItems, sizeof(COLORCMDITEM));
    SIZE_T cb = (static_cast<SIZE_T>(cItems) + 1) * sizeof(COLORCMDITEM);
    auto* pItems = static_cast<COLORCMDITEM*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, cb));
    if (pItems == nullptr) {
        return nullptr;
    }
    DWORD cKept = 0;
    for (DWORD i = 0; i < cItems; ++i) {
        COLORCMDITEM raw;
        if (!XpdReadBlock(pFile, record.dwFirstItem + i * sizeof(COLORCMDITEM), sizeof(raw), &raw)) {
            break;
        }
        CopyNarrow(pItems[cKept].szKey, raw.szKey);
        CopyNarrow(pItems[cKept].szValue, raw.szValue);
        if (pItems[cKept].szKey[0] != 0) {
            ++cKept;
        }
    }
    memset(&pItems[cKept], 0, sizeof(COLORCMDITEM));
    return pItems;
}

} // namespace

VOID RdLoadColorSettingTables(RDPDEV* pdev) {
    if (pdev == nullptr) {
        return;
    }
    RdFreeColorSettingTables(pdev);
    WCHAR szPath[MAX_PATH];
    if (!RdGetModuleRelativePath(RD_DESCRIPTION_FILE, szPath, MAX_PATH)) {
        return;
    }
    PXPDFILE pFile = XpdOpenFile(szPath);
    if (pFile == nullptr) {
        return;
    }
    XPDLISTHEADER list;
    if (ReadSectionList(pFile, "ColorSettingCommand", &list)) {
        DWORD cGroups = XpdClampCount(pFile, list.dwCount, sizeof(DWORD));
        SIZE_T cb = (static_cast<SIZE_T>(cGroups) + 1) * sizeof(COLORSETTINGGROUP);
        auto* pGroups = static_cast<COLORSETTINGGROUP*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, cb));
        if (pGroups != nullptr) {
            DWORD cKept = 0;
            for (DWORD k = 0; k < cGroups; ++k) {
                DWORD dwRecord = 0;
                COLORCMDRECORD record;
                if (!XpdReadOffset(pFile, list.dwOffsetArray + k * sizeof(DWORD), &dwRecord) ||
                    !XpdReadBlock(pFile, dwRecord, sizeof(record), &record)) {
                    continue;
                }
                COLORSETTINGGROUP& group = pGroups[cKept];
                CopyNarrow(group.szName, record.szName);
                if (group.szName[0] == 0) {
                    continue; // an empty name would end the table early
                }
                group.pItems = ReadColorItems(pFile, record);
                ++cKept;
            }
            pdev->pColorSettingGroups = pGroups;
        }
    }
    XpdCloseFile(pFile);
}

VOID RdFreeColorSettingTables(RDPDEV* pdev) {
    if (pdev == nullptr || pdev->pColorSettingGroups == nullptr) {
        return;
    }
    COLORSETTINGGROUP* pGroups = pdev->pColorSettingGroups;
    for (COLORSETTINGGROUP* p = pGroups; p->szName[0] != 0; ++p) {
        if (p->pItems != nullptr) {
            HeapFree(GetProcessHeap(), 0, p->pItems);
        }
    }
    HeapFree(GetProcessHeap(), 0, pGroups);
    pdev->pColorSettingGroups = nullptr;
}
