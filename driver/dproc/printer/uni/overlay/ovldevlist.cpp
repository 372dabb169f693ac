// Printer-stored overlays: the display table of the printer's answer.
#include "ovldevlist.h"

#include <udccontext.h>

#include <stdio.h>
#include <string.h>

#include "../auth/authexports.h"
#include "../auth/devlists.h"
#include "../framework/uidispstr.h"
#include "../framework/uisheet.h"
#include "../framework/uisheetwork.h"
#include "../startup/uniglobals.h"

namespace {

// Turns the printer's stored-overlay answer into a table of display texts, one entry per overlay
// number, held through the sheet's work area. A page start or a new request first resets the table
// to default names and "unknown" texts. A usable answer is then decoded record by record: its key
// words are looked up in the constant tables below, and the display keys found there are turned
// into text. The reset has to come before the build, because the build sets the present flag but
// does not clear it. The table is allocated on first use and stays until it is freed through the
// same slot.
struct KeyRow {
    const char* pszAnswer;
    const char* pszDisplay;
};

// Row order is free, as no two answer keys are equal. "Unknown" and "Unidentified" share the text
// that a key without a row also gets.
const KeyRow kPaper[] = {
    {"A3", "DevOvlVXLK_A3"},
    {"B4", "DevOvlVXLK_B4"},
    {"A4", "DevOvlVXLK_A4"},
    {"B5", "DevOvlVXLK_B5"},
    {"A5", "DevOvlVXLK_A5"},
    {"B6", "DevOvlVXLK_B6"},
    {"A6", "DevOvlVXLK_A6"},
    {"Fls1", "DevOvlVXLK_8x13"},
    {"Fls2", "DevOvlVXLK_8qtr13"},
    {"Fls3", "DevOvlVXLK_8half13"},
    {"Fls4", "DevOvlVXLK_220330mm"},
    {"Fls5", "DevOvlVXLK_8half13half"},
    {"Fls6", "DevOvlVXLK_8hq13qtr"},
    {"In11x17", "DevOvlVXLK_11x17inch"},
    {"In8_1_2x14", "DevOvlVXLK_8half14"},
    {"In8_1_2x11", "DevOvlVXLK_8half11"},
    {"In7_1_4x10_1_2", "DevOvlVXLK_7qtr10half"},
    {"In5_1_2x8_1_2", "DevOvlVXLK_5half8half"},
    {"JapanesePostCard", "DevOvlVXLK_JpnPostcard"},
    {"PostCard4x6", "DevOvlVXLK_4x6Postcard"},
    {"8K_3", "DevOvlVXLK_8K"},
    {"16K_3", "DevOvlVXLK_16K"},
    {"PhotoE", "DevOvlVXLK_E_Size"},
    {"PhotoL", "DevOvlVXLK_L_Sise"},
    {"9x13", "DevOvlVXLK_9cm13cm"},
    {"10x15", "DevOvlVXLK_10cm15cm"},
    {"13x18", "DevOvlVXLK_13cm18cm"},
    {"In4x6", "DevOvlVXLK_4x6inch"},
    {"In3x5", "DevOvlVXLK_3x5inch"},
    {"In225x325", "DevOvlVXLK__2qtr13qtr1"},
    {"Custom", "DevOvlVXLK_UserPaper"},
    {"Unknown", "DevOvl_Unknown"},
    {"Unidentified", "DevOvl_Unknown"},
};
const KeyRow kOrientation[] = {
    {"Sef", "DevOvlVXLK_Landscape"}, {"Lef", "DevOvlVXLK_Portrait"}, {"Unidentified", "DevOvl_Unknown"}};
const KeyRow kColor[] = {
    {"Black", "DevOvlVXLK_Black"}, {"FullColor", "DevOvlVXLK_FullColor"}, {"Unidentified", "DevOvl_Unknown"}};
const KeyRow kResolution[] = {{"Dpi600x600", "DevOvlVXLK_600dpi"}, {"Unidentified", "DevOvl_Unknown"}};

// A fixed text field as a terminated text (at most cbField bytes).
void FieldText(const BYTE* p, INT cbField, CHAR* pszOut) {
    // The field may fill its whole width without a zero, so the scan also stops at cbField; pszOut
    // needs cbField + 1 bytes, 33 for a 32-byte field.
    INT n = 0;
    while (n < cbField && p[n])
        ++n;
    memcpy(pszOut, p, static_cast<size_t>(n));
    pszOut[n] = 0;
}

// Looks nNumber up in the startup option list and gives its text, cut to 47 characters; the name
// stays empty when the list is null or lacks the number.
void DefaultName(UINT nNumber, LPWSTR pszName) {
    pszName[0] = 0;
    const BYTE* p = reinterpret_cast<const BYTE*>(GetStartupOptionList144("DevOvlSurfaceSelName", 0));
    // The walk uses no count: an item whose byte 4 is zero ends it.
    for (; p && p[4]; p += sizeof(OPTLISTITEM)) {
        LONG nId = 0;
        memcpy(&nId, p + offsetof(OPTLISTITEM, nId), sizeof(nId));
        if (nId != static_cast<LONG>(nNumber))
            continue;
        // One more than the 48 characters copied, so a text that fills its field is still
        // terminated.
        WCHAR sz[49] = {};
        memcpy(sz, p + offsetof(OPTLISTITEM, szText), 48 * sizeof(WCHAR));
        lstrcpynW(pszName, sz, DEVOVL_TEXT_CHARS);
        return;
    }
}

// Puts one text into the five columns beside the name with a single lookup. Each column must stay
// DEVOVL_TEXT_CHARS wide, since the whole buffer is copied.
void FillColumns(DEVOVLDISPENTRY& e, LPCSTR pszKey) {
    WCHAR sz[DEVOVL_TEXT_CHARS];
    Ovl_GetDevOvlDispString(pszKey, sz, DEVOVL_TEXT_CHARS);
    for (LPWSTR p : {e.szPaper, e.szOrientation, e.szColor, e.szDate, e.szResolution})
        memcpy(p, sz, sizeof(sz));
}

// Takes the 32-byte key at nAt through its key table to the display text; a key without a row ends
// as the "unknown" text.
void Mapped(INT nTable, const BYTE* pRecord, INT nAt, LPWSTR pszOut) {
    Ovl_GetDevOvlDispString(Ovl_MapDevOvlKey(nTable, reinterpret_cast<const CHAR*>(pRecord + nAt), 32),
                            pszOut, DEVOVL_TEXT_CHARS);
}

PSHEETWORK Work(LPCPROPSHEETPAGEW pSheet) {
    return pSheet ? UiGetSheetWork(pSheet) : nullptr;
}

} // namespace

VOID Ovl_GetDevOvlDispString(LPCSTR pszKey, LPWSTR pszText, INT cchText) {
    if (!pszText || cchText <= 0)
        return;
    pszText[0] = 0;
    if (pszKey)
        UiGetDispStringByKey(GetDispStrTable("Dlg_DevOverlayInfo", 0), pszKey, pszText, cchText);
    pszText[cchText - 1] = 0;
}

// The key is copied and terminated before it is compared, as a full 32-byte field carries no zero.
// The result is a string constant and must not be freed. In table 0 "a4" gives "DevOvlVXLK_A4"; a
// null pKey compares as an empty text and gives "DevOvl_Unknown".
LPCSTR Ovl_MapDevOvlKey(INT nTable, const CHAR* pKey, INT cbKey) {
    CHAR szKey[33] = {};
    if (pKey)
        FieldText(reinterpret_cast<const BYTE*>(pKey), cbKey < 32 ? cbKey : 32, szKey);
    const KeyRow* pRows = nullptr;
    size_t n = 0;
    switch (nTable) {
    case 0:
        pRows = kPaper, n = ARRAYSIZE(kPaper);
        break;
    case 1:
        pRows = kOrientation, n = ARRAYSIZE(kOrientation);
        break;
    case 2:
        pRows = kColor, n = ARRAYSIZE(kColor);
        break;
    // Any nTable other than 0 to 2 is read as resolution.
    default:
        pRows = kResolution, n = ARRAYSIZE(kResolution);
        break;
    }
    for (size_t i = 0; i < n; i++)
        if (lstrcmpiA(pRows[i].pszAnswer, szKey) == 0)
            return pRows[i].pszDisplay;
    return "DevOvl_Unknown";
}

VOID Ovl_ResetDevOvlTable(PDEVOVLDISPENTRY pTable) {
    if (!pTable)
        return;
    for (UINT k = 0; k < DEVOVL_NUMBERS; k++) {
        // Clears bPresent too, by which Ovl_BuildDevOvlTable tells reported numbers from the rest.
        memset(&pTable[k], 0, sizeof(pTable[k]));
        DefaultName(k + 1, pTable[k].szName);
        FillColumns(pTable[k], "DevOvl_Unknown");
    }
}

// Works in two passes: records fill the entries they name, then entries still not present get
// their default name and "off". It expects a freshly reset table, as an entry left present from an
// earlier answer would keep its old texts.
VOID Ovl_BuildDevOvlTable(const BYTE* pAnswer, DWORD cbAnswer, PDEVOVLDISPENTRY pTable) {
    if (!pTable)
        return;
    SHORT nCount = 0;
    if (pAnswer && cbAnswer >= sizeof(nCount))
        memcpy(&nCount, pAnswer, sizeof(nCount));
    INT n = nCount < 0 ? 0 : (nCount > static_cast<SHORT>(DEVOVL_NUMBERS) ? DEVOVL_NUMBERS : nCount);
    // Records start at byte 4, though the count takes only two bytes. An answer of 400 bytes holds
    // (400 - 4) / 184 = 2 whole records, so a count of 5 is lowered to 2.
    const DWORD dwFit = cbAnswer >= 4 ? (cbAnswer - 4) / DEVOVL_RECORD_BYTES : 0;
    if (static_cast<DWORD>(n) > dwFit)
        n = static_cast<INT>(dwFit);
    for (INT i = 0; i < n; i++) {
        const BYTE* r = pAnswer + 4 + static_cast<size_t>(i) * DEVOVL_RECORD_BYTES;
        DWORD dwNumber = 0;
        memcpy(&dwNumber, r, sizeof(dwNumber));
        // The range test keeps dwNumber - 1 within 0..99. Records may come in any order, and of
        // two with the same number the later one stays.
        if (dwNumber < 1 || dwNumber > DEVOVL_NUMBERS || r[4] == 0)
            continue;
        DEVOVLDISPENTRY& e = pTable[dwNumber - 1];
        e.bPresent = 1;
        CHAR szUtf8[33];
        // Bytes of a record as read here: number 0-3, registered flag 4, name 5-36, paper 37-68,
        // orientation 69-100, colour 101-132, year 134-135, month 136-143, day 144-151, resolution
        // 152-183.
        FieldText(r + 5, 32, szUtf8);
        WCHAR szName[DEVOVL_TEXT_CHARS] = {};
        MultiByteToWideChar(CP_UTF8, 0, szUtf8, -1, szName, DEVOVL_TEXT_CHARS - 1);
        szName[DEVOVL_TEXT_CHARS - 2] = 0;
        // The star marks a name that came from the printer; it takes one character, so the copy
        // has one less.
        e.szName[0] = u'*';
        lstrcpynW(e.szName + 1, szName, DEVOVL_TEXT_CHARS - 1);
        Mapped(0, r, 37, e.szPaper);
        Mapped(1, r, 69, e.szOrientation);
        Mapped(2, r, 101, e.szColor);
        Mapped(3, r, 152, e.szResolution);
        SHORT nYear = 0;
        memcpy(&nYear, r + 134, sizeof(nYear));
        CHAR szMonth[9], szDay[9];
        FieldText(r + 136, 8, szMonth);
        FieldText(r + 144, 8, szDay);
        // All three parts are needed: 2021, "3" and "15" give "2021/3/15", while a year of 0 or an
        // empty month or day gives the "unknown" text.
        if (nYear != 0 && szMonth[0] && szDay[0]) {
            WCHAR szM[9] = {}, szD[9] = {};
            MultiByteToWideChar(CP_ACP, 0, szMonth, -1, szM, 9);
            MultiByteToWideChar(CP_ACP, 0, szDay, -1, szD, 9);
            _snwprintf(e.szDate, DEVOVL_TEXT_CHARS, TEXT("%d/%s/%s"), static_cast<INT>(nYear), szM, szD);
            // _snwprintf writes no terminator when the text fills the buffer.
            e.szDate[DEVOVL_TEXT_CHARS - 1] = 0;
        } else {
            Ovl_GetDevOvlDispString("DevOvl_Unknown", e.szDate, DEVOVL_TEXT_CHARS);
        }
    }
    for (UINT k = 0; k < DEVOVL_NUMBERS; k++) {
        if (pTable[k].bPresent)
            continue;
        DefaultName(k + 1, pTable[k].szName);
        FillColumns(pTable[k], "DevOvl_OFF");
    }
}

// The sheet's slot holds the table, so callers must not free the pointer. A failed allocation
// stores null, and the next call tries again.
PDEVOVLDISPENTRY Ovl_GetSheetDevOvlTable(LPCPROPSHEETPAGEW pSheet) {
    PSHEETWORK pWork = Work(pSheet);
    if (!pWork)
        return nullptr;
    auto p = SheetWork_Read<PDEVOVLDISPENTRY>(pWork, SHEETWORK_OVL_DEVDISP);
    if (!p) {
        p = static_cast<PDEVOVLDISPENTRY>(LocalAlloc(LPTR, DEVOVL_NUMBERS * sizeof(DEVOVLDISPENTRY)));
        if (p)
            Ovl_ResetDevOvlTable(p);
        SheetWork_Write<PDEVOVLDISPENTRY>(pWork, SHEETWORK_OVL_DEVDISP, p);
    }
    return p;
}

VOID Ovl_PrepareDevOvlTable(LPCPROPSHEETPAGEW pSheet) {
    PSHEETWORK pWork = Work(pSheet);
    // Also null when pWork is null, so the one test below covers both.
    PDEVOVLDISPENTRY pTable = Ovl_GetSheetDevOvlTable(pSheet);
    if (!pTable)
        return;
    Ovl_ResetDevOvlTable(pTable);
    if (!SheetWork_Read<INT>(pWork, SHEETWORK_OVL_DEVFETCHED))
        return;
    const BYTE* pAnswer = SheetWork_Read<const BYTE*>(pWork, SHEETWORK_OVERLAYLIST);
    const DWORD cb = SheetWork_Read<DWORD>(pWork, SHEETWORK_OVERLAYLIST_SIZE);
    if (pAnswer && cb >= VXLK_Sizeof_OverlayList())
        Ovl_BuildDevOvlTable(pAnswer, cb, pTable);
}

// Once the table exists, each failure returns 0 with its entries at "unknown", not with texts of
// an earlier answer.
INT Ovl_GetDeviceOverlayList(HWND hPage, LPCPROPSHEETPAGEW pSheet, BOOL bMessages) {
    PSHEETWORK pWork = Work(pSheet);
    PDEVOVLDISPENTRY pTable = Ovl_GetSheetDevOvlTable(pSheet);
    if (!pTable)
        return 0;
    Ovl_ResetDevOvlTable(pTable);
    // Taken before the request and decoded after it, so the request must fill this same buffer in
    // place.
    BYTE* pAnswer = SheetWork_Read<BYTE*>(pWork, SHEETWORK_OVERLAYLIST);
    const DWORD cb = SheetWork_Read<DWORD>(pWork, SHEETWORK_OVERLAYLIST_SIZE);
    if (!pAnswer || cb < VXLK_Sizeof_OverlayList())
        return 0;
    const auto pfn = bMessages ? VXLK_GetOverlayListMsg : VXLK_GetOverlayList;
    if (!pfn(hPage, UiGetPrinterHandle(pSheet), nullptr, UiGetDevOption(pSheet), UiGetPrivDevmode(pSheet),
             reinterpret_cast<LPBYTE>(pWork)))
        return 0;
    Ovl_BuildDevOvlTable(pAnswer, cb, pTable);
    return 1;
}

VOID Ovl_FreeSheetDevOvlTable(LPCPROPSHEETPAGEW pSheet) {
    PSHEETWORK pWork = Work(pSheet);
    if (!pWork)
        return;
    if (LPVOID p = SheetWork_Read<LPVOID>(pWork, SHEETWORK_OVL_DEVDISP))
        LocalFree(p);
    // Cleared so that a second call frees nothing and Ovl_GetSheetDevOvlTable can allocate afresh.
    SheetWork_Write<LPVOID>(pWork, SHEETWORK_OVL_DEVDISP, nullptr);
}
