// The process-wide tray-name table and the binding-edge table.
#include "devcap_internal.hpp"

namespace {

// Column order of the special-tray keys.
const LPCSTR kSpecialSections[CMNDC_SPECIAL_TRAYS] = {
    "FCoverTray",   "BCoverTray",  "SeparatePageTray",   "OHPIntTray",
    "PIFrontCover", "PIBackCover", "PerPageListPaperSrc"};

// Cells of apszKey line up by position with kSpecialSections, so cell 0 belongs to "FCoverTray"
// and cell 6 to "PerPageListPaperSrc". Reordering one list without the other makes lookups return
// ids from the wrong section.
struct BuiltInRow {
    LPCSTR pszName;
    WORD nTrayId;
    LPCSTR apszKey[CMNDC_SPECIAL_TRAYS];
};

const BuiltInRow kBuiltIn[] = {
    {"InTrayAuto", 7, {"", "", "", "", "", "", ""}},
    {"SAMEASBODY", 32767, {"FCover_Auto", "BCover_Auto", "SPage_Auto", "", "", "", "PPSTraySameAsBody"}},
    {"InTray1", 257, {"FCover_Tray1", "BCover_Tray1", "SPage_Tray1", "OHPInt_Tray1", "", "", "PPSTray1"}},
    {"InTray2", 258, {"FCover_Tray2", "BCover_Tray2", "SPage_Tray2", "OHPInt_Tray2", "", "", "PPSTray2"}},
    {"InTray3", 259, {"FCover_Tray3", "BCover_Tray3", "SPage_Tray3", "OHPInt_Tray3", "", "", "PPSTray3"}},
    {"InTray4", 260, {"FCover_Tray4", "BCover_Tray4", "SPage_Tray4", "OHPInt_Tray4", "", "", "PPSTray4"}},
    {"InTray5", 261, {"FCover_Tray5", "BCover_Tray5", "SPage_Tray5", "OHPInt_Tray5", "", "", "PPSTray5"}},
    {"InTrayManual",
     4,
     {"FCover_Manual", "BCover_Manual", "SPage_Manual", "OHPInt_Manual", "", "", "PPSMANUAL"}},
    {"PITray1", 1001, {"", "", "", "", "PIFTray1", "PIBTray1", "PPSPITray1"}},
    {"PITray2", 1002, {"", "", "", "", "PIFTray2", "PIBTray2", "PPSPITray2"}},
    {"InTrayLCT", 1000, {"FCover_LCT", "BCover_LCT", "", "OHPInt_LCT", "", "", "PPSLCT"}},
};
constexpr int kRows = sizeof(kBuiltIn) / sizeof(kBuiltIn[0]);
// Adding or removing a built-in row stops the build here until the count is changed too.
static_assert(kRows == 11);

// The extra row stays all zero; its empty name is what stops the walk in
// CmnDevCap_GetSpecialTrayId.
CMNDCTRAYNAME g_TrayName[kRows + 1];
bool g_bTrayNameReady = false;

// Clearing the whole table first also drops every szTrayText and id stored by
// CmnDevCap_SetTrayTableEntry, and it keeps the end row empty.
void FillBuiltIn() {
    memset(g_TrayName, 0, sizeof(g_TrayName));
    for (int r = 0; r < kRows; r++) {
        devcap::CopyField(g_TrayName[r].szName, 32, kBuiltIn[r].pszName, 32);
        g_TrayName[r].nTrayId = kBuiltIn[r].nTrayId;
        for (int c = 0; c < CMNDC_SPECIAL_TRAYS; c++)
            devcap::CopyField(g_TrayName[r].aszSpecialKey[c], 32, kBuiltIn[r].apszKey[c], 32);
    }
    g_bTrayNameReady = true;
}

CMNDCOPTION MakeBinding(LPCSTR pszKey, INT nId) {
    CMNDCOPTION item = {};
    item.head.cbSize = sizeof(CMNDCOPTION);
    devcap::CopyField(item.head.szKey, sizeof(item.head.szKey), pszKey, 32);
    item.head.nId = nId;
    item.head.wMark = CMNDC_ITEM_MARK;
    return item;
}

} // namespace

// The first call fills the table; later calls return the same writable storage, so changes made
// through the pointer are seen by every user of the table.
PCMNDCTRAYNAME CmnDevCap_TrayNameTable(void) {
    if (!g_bTrayNameReady)
        FillBuiltIn();
    return g_TrayName;
}

void CmnDevCap_ResetTrayTable(void) {
    FillBuiltIn();
}

// Updates the first row whose name matches. A key that matches no row changes nothing, since rows
// are never added.
void CmnDevCap_SetTrayTableEntry(LPCSTR pszKey, DWORD dwId, LPCSTR pszText) {
    PCMNDCTRAYNAME pRows = CmnDevCap_TrayNameTable();
    for (int r = 0; r < kRows; r++) {
        if (!XpdKeyEquals(pRows[r].szName, pszKey))
            continue;
        // Only the low 16 bits are kept: 0x00010101 is stored as 0x0101, which is 257.
        pRows[r].nTrayId = (WORD)(dwId & 0xFFFF);
        // A null text leaves the row's earlier text in place.
        if (pszText != NULL)
            devcap::CopyField(pRows[r].szTrayText, sizeof(pRows[r].szTrayText), pszText, 128);
        return;
    }
}

int CmnDevCap_GetSpecialTrayId(LPCSTR pszSection, LPCSTR pszKey, LPVOID pnOut) {
    int nColumn = -1;
    for (int c = 0; c < CMNDC_SPECIAL_TRAYS; c++) {
        if (XpdKeyEquals(pszSection, kSpecialSections[c]))
            nColumn = c;
    }
    // An unknown section or a null output pointer ends the call before anything is written.
    if (nColumn < 0 || pnOut == NULL)
        return 0;
    PCMNDCTRAYNAME pRows = CmnDevCap_TrayNameTable();
    for (int r = 0; pRows[r].szName[0] != 0; r++) {
        if (XpdKeyEquals(pRows[r].aszSpecialKey[nColumn], pszKey)) {
            // The cast to SHORT makes ids above 32767 negative: 0xFFFF becomes -1, while 32767
            // stays as it is.
            LONGLONG nId = (SHORT)pRows[r].nTrayId;
            // All 8 bytes are written, so pnOut must point to at least that much room; memcpy puts
            // no alignment demand on it.
            memcpy(pnOut, &nId, sizeof(nId));
            return 1;
        }
    }
    return 0;
}

const CMNDCOPTION* CmnDevCap_BindingEdgeTable(void) {
    // Built on the first call and then shared, so the returned pointer stays valid while the
    // module is loaded.
    static const CMNDCOPTION kTable[5] = {MakeBinding("AutoBinding", 14), MakeBinding("LeftBinding", 15),
                                          MakeBinding("RightBinding", 16), MakeBinding("TopBinding", 17),
                                          CMNDCOPTION{}};
    return kTable;
}
