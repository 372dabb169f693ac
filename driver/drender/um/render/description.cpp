// The device description of the rendering core: one set of process-wide records with a reference count and
// the one lock that serialises its load and release.
#include "render/description.h"

#include <cstring>

#include <drvdefaults.h>
#include <xpdfile.h>

#include <uidata.h>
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

// The separator page texts until a description's SeparatorPage section replaces them.
struct SeparatorTexts {
    RDSEPTEXT aRecords[RD_SEPTEXT_RECORDS];
    SeparatorTexts() {
        static const struct {
            const CHAR* pszLabel;
            LONG nPointSize;
        } kBuiltIn[] = {
            {"SeparatorPage(Start)", 48}, {"SeparatorPage(End)", 48}, {"User Name", 10}, {"Host Name", 10},
            {"Access Number", 10},        {"Sheet Number", 10}};
        memset(aRecords, 0, sizeof(aRecords));
        for (DWORD i = 0; i < sizeof(kBuiltIn) / sizeof(kBuiltIn[0]); ++i) {
            RDSEPTEXT& r = aRecords[i];
            strncpy(r.szLabelA, kBuiltIn[i].pszLabel, sizeof(r.szLabelA) - 1);
            for (DWORD c = 0; r.szLabelA[c] != 0; ++c) {
                r.szLabel[c] = static_cast<WCHAR>(r.szLabelA[c]);
            }
            strncpy(r.szFace, "Times New Roman", sizeof(r.szFace) - 1);
            r.nPointSize = kBuiltIn[i].nPointSize;
        }
    }
};

// Everything below is read and written only under the lock, except the module handle (set at process
// attach, before any other call) and the default settings (completed by the first load; readers hold a
// reference, which orders them after it).
struct Description {
    DWORD cRefs = 0;
    PCMNDCDATA pCmnDc = nullptr;
    PDEVOPTITEM pDevOptions = nullptr;
    SHORT nDefaultPaperId = -1;
    OEMDEV DefaultOemDev = MakeDefaultOemDev();
    StampTable Stamps;
    FontList Fonts;
    SeparatorTexts Separator;
};

Description& State() {
    static Description state;
    return state;
}

HINSTANCE g_hModule = nullptr;

// A text of the file; FALSE for the offset 0, which means "no text" (it would read the file's header).
BOOL ReadTextA(PXPDFILE pFile, DWORD dwOffset, LPSTR pszText, DWORD cch) {
    return dwOffset != 0 && XpdReadStringExA(pFile, dwOffset, pszText, cch);
}
BOOL ReadTextW(PXPDFILE pFile, DWORD dwOffset, LPWSTR pszText, DWORD cch) {
    return dwOffset != 0 && XpdReadStringExW(pFile, dwOffset, pszText, cch);
}

// The key of a table row (at byte 4, 32 characters, not always terminated).
VOID RowKey(const BYTE* pbRow, CHAR (&szKey)[33]) {
    memcpy(szKey, pbRow + 4, 32);
    szKey[32] = 0;
}

// The ASCII key of an entry; empty when it cannot be read.
VOID EntryKey(PXPDFILE pFile, const XPDENTRY& entry, CHAR (&szKey)[33]) {
    if (!ReadTextA(pFile, entry.dwKey, szKey, sizeof(szKey))) {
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
        if (!ReadTextW(pFile, entry.dwText, szName, 32)) {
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

// The capability record does not say yet whether the printer or an option forces secure print; until it
// does, the option table is made as for a printer that forces nothing.
constexpr INT kSecurePrintMode = 0;

// The key of the locale's default paper from the user interface's procedure library beside this module;
// FALSE when the library, its export or a key is missing.
BOOL GetDefaultPaperKey(PXPDFILE pFile, CHAR (&szKey)[32]) {
    memset(szKey, 0, sizeof(szKey));
    WCHAR szPath[MAX_PATH];
    if (!RdGetModuleRelativePath(RD_UIPROC_LIBRARY, szPath, MAX_PATH)) {
        return FALSE;
    }
    HMODULE hLib = LoadLibraryW(szPath);
    if (hLib == nullptr) {
        return FALSE;
    }
    auto pfn =
        reinterpret_cast<PFN_PRC_GETDEFAULTINPAPERKEY>(GetProcAddress(hLib, RD_UIPROC_DEFAULTPAPERKEY));
    INT nNeeded = pfn != nullptr ? pfn(szKey, static_cast<INT>(sizeof(szKey)), pFile) : 0;
    FreeLibrary(hLib);
    szKey[sizeof(szKey) - 1] = 0;
    return nNeeded != 0 && szKey[0] != 0;
}

// The paper-table entry of a paper id (user sizes and spooler forms count as the custom entry 256).
const CMNDCPAPERSIZE* FindPaper(const CMNDCDATA* pCmnDc, LONG nPaperId) {
    if ((nPaperId >= 512 && nPaperId <= 522) || (nPaperId & 0x1000) != 0) {
        nPaperId = 256;
    }
    for (const CMNDCPAPERSIZE* p = pCmnDc->pPaperSize; p != nullptr && p->head.szKey[0] != 0; ++p) {
        if (p->head.nId == nPaperId) {
            return p;
        }
    }
    return nullptr;
}

// The default paper: the PaperSize entry named by the procedure library, else the section's default.
VOID LoadDefaultPaper(PXPDFILE pFile, const CMNDCDATA* pCmnDc, Description& d) {
    CHAR szKey[32];
    BOOL bKey = GetDefaultPaperKey(pFile, szKey);
    SHORT nPaperId = 0;
    if (!GetPaperSizeByName(pFile, bKey ? szKey : nullptr, &nPaperId, nullptr)) {
        return;
    }
    d.nDefaultPaperId = nPaperId;
    OEMDEV& oem = d.DefaultOemDev;
    oem.nPaperSize = nPaperId;
    const CMNDCPAPERSIZE* pPaper = FindPaper(pCmnDc, nPaperId);
    if (pPaper != nullptr) {
        CMNDCPAPERSIZE paper = *pPaper;
        oem.sizPaper.cx = static_cast<SHORT>(paper.nPaperWidth);
        oem.sizPaper.cy = static_cast<SHORT>(paper.nPaperLength);
        oem.rcMargin.left = static_cast<SHORT>(paper.rcPaperMargin.left);
        oem.rcMargin.top = static_cast<SHORT>(paper.rcPaperMargin.top);
        oem.rcMargin.right = static_cast<SHORT>(paper.rcPaperMargin.right);
        oem.rcMargin.bottom = static_cast<SHORT>(paper.rcPaperMargin.bottom);
    }
}

// The default output method: with job retention, the default of section JobRetention when it is above 0.
VOID LoadDefaultOutputMethod(PXPDFILE pFile, const CMNDCDATA* pCmnDc, Description& d) {
    DWORD dwMethod = 0;
    if (pCmnDc->Feature.fgJobRetention == 1 && pCmnDc->pJobRetention != nullptr &&
        GetSectionDefaultValue(pFile, "JobRetention", &dwMethod) && static_cast<LONG>(dwMethod) > 0) {
        d.DefaultOemDev.nOutputMethod = static_cast<BYTE>(dwMethod);
    }
}

// Opens the description file and builds the records; FALSE leaves nothing loaded.
// A description that cannot be used, named in the process's debug output; the last error is kept.
VOID ReportDescription(LPCWSTR pszPath, LPCWSTR pszWhy) {
    DWORD dwError = GetLastError();
    WCHAR szLine[MAX_PATH + 96] = {};
    wsprintfW(szLine, TEXT("WDRX7T_X: the description %s %s (error %u)\n"), pszPath, pszWhy, dwError);
    OutputDebugStringW(szLine);
    SetLastError(dwError);
}

BOOL LoadRecords(Description& d) {
    WCHAR szPath[MAX_PATH];
    if (!RdGetModuleRelativePath(RD_DESCRIPTION_FILE, szPath, MAX_PATH)) {
        return FALSE;
    }
    PXPDFILE pFile = XpdOpenFile(szPath);
    if (pFile == nullptr) {
        ReportDescription(szPath, TEXT("cannot be opened"));
        return FALSE;
    }
    PCMNDCDATA pCmnDc = Load_CmnDevCap(pFile);
    if (pCmnDc == nullptr) {
        XpdCloseFile(pFile);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        ReportDescription(szPath, TEXT("gives no capability record"));
        return FALSE;
    }
    LoadDefaultPaper(pFile, pCmnDc, d);
    LoadDefaultOutputMethod(pFile, pCmnDc, d);
    PDEVOPTITEM pDevOptions = CreateDeviceOptionTable(pFile, pCmnDc, kSecurePrintMode);
    if (pDevOptions == nullptr) {
        Delete_CmnDevCap(pCmnDc);
        XpdCloseFile(pFile);
        SetLastError(ERROR_INVALID_DATA);
        ReportDescription(szPath, TEXT("is damaged: its device options cannot be read"));
        return FALSE;
    }
    Udc_LoadVendorName(pFile);
    UiCrypt_LoadSettings(pFile);
    RdLoadCopyProtectStrings(pFile, pCmnDc);
    XpdCloseFile(pFile);
    d.pCmnDc = pCmnDc;
    d.pDevOptions = pDevOptions;
    SetUserPaperOptionTable(pDevOptions);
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
        SetUserPaperOptionTable(nullptr);
        DeleteDeviceOptionTable(d.pDevOptions);
        d.pDevOptions = nullptr;
        Delete_CmnDevCap(d.pCmnDc);
        d.pCmnDc = nullptr;
    }
}

const DEVOPTITEM* RdGetDeviceOptionTable() {
    LockHolder hold;
    return State().pDevOptions;
}

VOID RdResetDescriptionDefaults() {
    LockHolder hold;
    Description& d = State();
    d.nDefaultPaperId = -1;
    d.DefaultOemDev = MakeDefaultOemDev();
    d.Stamps = StampTable();
    d.Fonts = FontList();
    d.Separator = SeparatorTexts();
    UdcResetDescriptionValues();
}

VOID RdGetSeparatorTexts(RDSEPTEXT* pTexts) {
    if (pTexts == nullptr) {
        return;
    }
    LockHolder hold;
    memcpy(pTexts, State().Separator.aRecords, sizeof(State().Separator.aRecords));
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
    if (!ReadTextW(pFile, pEntry->dwText, szText, RD_CPSTRING_TEXT + 1)) {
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

// The default entry of section SeparatorPage as the file holds it.
#pragma pack(push, 1)
struct SEPARATORITEM {
    DWORD dwReserved;
    DWORD dwLabelA;
    DWORD dwLabelW;
    DWORD dwFace;
    LONG nPointSize;
};
struct SEPARATORRECORD {
    BYTE abReserved[8];
    SEPARATORITEM aItems[6];
};
#pragma pack(pop)
static_assert(sizeof(SEPARATORRECORD) == 128);

// The texts of section SeparatorPage; FALSE without the section or its default entry (the table is then
// left as it is).
BOOL ReadSeparatorTexts(PXPDFILE pFile, RDSEPTEXT (&aRecords)[RD_SEPTEXT_RECORDS]) {
    XPDLISTHEADER list;
    SEPARATORRECORD record;
    if (!ReadSectionList(pFile, "SeparatorPage", &list) || list.dwDefault == 0 ||
        !XpdReadBlock(pFile, list.dwDefault, sizeof(record), &record)) {
        return FALSE;
    }
    memset(aRecords, 0, sizeof(aRecords));
    for (DWORD i = 0; i < 6; ++i) {
        SEPARATORITEM item = record.aItems[i];
        RDSEPTEXT& r = aRecords[i];
        if (!ReadTextW(pFile, item.dwLabelW, r.szLabel, 32)) {
            memset(r.szLabel, 0, sizeof(r.szLabel));
        }
        if (!ReadTextA(pFile, item.dwLabelA, r.szLabelA, sizeof(r.szLabelA))) {
            memset(r.szLabelA, 0, sizeof(r.szLabelA));
        }
        if (!ReadTextA(pFile, item.dwFace, r.szFace, sizeof(r.szFace))) {
            memset(r.szFace, 0, sizeof(r.szFace));
        }
        r.nPointSize = item.nPointSize;
    }
    return TRUE;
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
    // The separator texts are shared by every context: read first, then put in place under the lock, so a
    // separator page of another job never sees them half written.
    RDSEPTEXT aTexts[RD_SEPTEXT_RECORDS];
    if (ReadSeparatorTexts(pFile, aTexts)) {
        LockHolder hold;
        memcpy(State().Separator.aRecords, aTexts, sizeof(aTexts));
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
