// Constraint engine: the binding pass that gives each item row the field of its feature before an
// evaluation: the fixed bindings into the private settings, the groups whose field depends on the description
// and on the current settings, the device options and their index rows, the custom paper of the Custom Paper
// Setting dialog, and the rows the device-dependent library binds.
#include <windows.h>

#include <string.h>

#include <drvrecords.h>

#include "../devmode/devmode.h"
#include "../startup/uniglobals.h"
#include "cstbind.h"
#include "cstneighbours.h"

namespace {

// Keywords of the printer property pages that only mark their rows as device-part rows.
const char* const kDeviceFlagOnly[] = {
    "RefreshOption",
    "AcquisitionSetting",
    "StartUp",
    "MediaType_Size",
    "MediaType_Orientation",
    "MediaType_Paper",
    "MediaType_Weight",
    "MediaType_Color",
    "MediaType_Hole",
    "DestPrinterName_op",
    "Settings_UserName",
    "Settings_HostName",
    "Settings_AccessNumber",
    "CustomPaperList",
    "Paper_Add",
    "Paper_Del",
    "Paper_Name",
    "Paper_Unit",
};

// The keywords whose field the current description and settings choose.
enum CondKeyword {
    // The values from here up to CK_CopyProtectFirst index kNames in CondKeywordName directly, so
    // a keyword added here needs its name at the same position there.
    CK_MediaType,
    // The six tray values must stay together and in the order of kTrayKeys in ChooseConditional,
    // which adds the key's index to this value.
    CK_MediaType_Tray1,
    CK_MediaType_Tray2,
    CK_MediaType_Tray3,
    CK_MediaType_Tray4,
    CK_MediaType_LCT,
    CK_MediaType_Manual,
    CK_MediaWeight,
    CK_MediaColor,
    CK_MediaPrePunched,
    CK_TreeDomainName,
    CK_ExpenseCode,
    // The three edge values must stay adjacent, since ChooseConditional walks from this one to
    // CK_BindingEdge_MFP.
    CK_BindingEdge_PRN_Portrait,
    CK_BindingEdge_PRN_Landscape,
    CK_BindingEdge_MFP,
    CK_BindShift_Front,
    CK_BindShift_Back,
    CK_ImgShiftPrn_FrontH,
    CK_ImgShiftPrn_FrontV,
    CK_ImgShiftPrn_BackH,
    CK_ImgShiftPrn_BackV,
    CK_CopyProtectFirst, // 18 keywords: 9 fields, the type-2 name and the other name of each
    // An explicit value is needed because the 18 copy-protect keywords have no enumerators of
    // their own; without it the ranges would overlap.
    CK_SelectColor = CK_CopyProtectFirst + 18,
    CK_SelectColor_RB,
    CK_TwoColors,
    CK_ColAdjFirst, // 11 members of the chosen colour-adjustment group
    // Skips the eleven colour-adjustment members in the same way. The eight profile keywords from
    // here on follow the order of kTail.
    CK_ColAdj_RGBProf = CK_ColAdjFirst + 11,
    CK_ColAdj_DestinationProf,
    CK_Img_RGBProf,
    CK_Img_Destination,
    CK_Text_RGBProf,
    CK_Text_Destination,
    CK_Graph_RGBProf,
    CK_Graph_Destination,
    CK_COUNT
};

// One settings field reachable under two keywords, of which ChooseConditional binds one per pass.
struct CopyProtectField {
    const char* pszType2;
    const char* pszOther;
    // Counted in bytes from the start of OEMDEV.
    DWORD dwOffset;
    DWORD dwKind;
};
// The position gives the enum values: entry i owns CK_CopyProtectFirst + 2 * i for the type-2 name
// and the next value for the other name.
const CopyProtectField kCopyProtect[9] = {
    {"CSE_CP_Effect", "CP_Pattern", 3123u, 4u},
    {"CSE_TextSize", "CP_PatternSize", 3124u, 4u},
    {"CSE_TextAngle", "CP_Angle", 3126u, 4u},
    {"CSE_DistributionNumber", "CPE_DistributionNumber", 3129u, 4u},
    {"CSE_JobNumber", "CPE_JobNumber", 3130u, 4u},
    {"CSE_CP_Placement", "CPE_CP_Placement", 3132u, 4u},
    {"CSE_CP_Pattern", "CPE_CP_Pattern", 3134u, 4u},
    {"CSE_CP_Color", "CPE_CP_Color", 3136u, 4u},
    {"CSE_CP_Density", "CPE_CP_Density", 3138u, 5u},
};

// No offset is stored, as it follows from the position in kColAdj. The same members thus serve
// every colour-adjustment group.
struct ColAdjMember {
    const char* pszKeyword;
    DWORD dwKind;
};
// Offset from the group's first byte is the index.
const ColAdjMember kColAdj[11] = {
    {"ColAdj_ColorMatchType", 4u}, {"ColAdj_Brightness", 9u}, {"ColAdj_Contrast", 9u},
    {"ColAdj_Saturation", 9u},     {"ColAdj_Cyan", 9u},       {"ColAdj_Magenta", 9u},
    {"ColAdj_Yellow", 9u},         {"ColAdj_Black", 9u},      {"ColAdj_PureBlack", 4u},
    {"ColAdj_Screen", 4u},         {"ColAdj_Smoothing", 4u},
};

// Turns an enum value back into its keyword, range by range. k must lie from 0 to CK_COUNT - 1; it
// is not checked.
const char* CondKeywordName(INT k) {
    static const char* const kNames[] = {
        "MediaType",
        "MediaType_Tray1",
        "MediaType_Tray2",
        "MediaType_Tray3",
        "MediaType_Tray4",
        "MediaType_LCT",
        "MediaType_Manual",
        "MediaWeight",
        "MediaColor",
        "MediaPrePunched",
        "TreeDomainName",
        "ExpenseCode",
        "BindingEdge_PRN_Portrait",
        "BindingEdge_PRN_Landscape",
        "BindingEdge_MFP",
        "BindShift_Front",
        "BindShift_Back",
        "ImgShiftPrn_FrontH",
        "ImgShiftPrn_FrontV",
        "ImgShiftPrn_BackH",
        "ImgShiftPrn_BackV",
    };
    static const char* const kTail[] = {
        "SelectColor",       "SelectColor_RB",  "TwoColors",    "ColAdj_RGBProf",   "ColAdj_DestinationProf",
        "Img_RGBProf",       "Img_Destination", "Text_RGBProf", "Text_Destination", "Graph_RGBProf",
        "Graph_Destination",
    };
    if (k < CK_CopyProtectFirst)
        return kNames[k];
    if (k < CK_SelectColor) {
        // Two values share one entry. CK_CopyProtectFirst + 5 gives entry 2 and an odd remainder,
        // so "CP_Angle".
        const CopyProtectField& f = kCopyProtect[(k - CK_CopyProtectFirst) / 2];
        return (k - CK_CopyProtectFirst) % 2 == 0 ? f.pszType2 : f.pszOther;
    }
    if (k < CK_ColAdjFirst)
        return kTail[k - CK_SelectColor];
    if (k < CK_ColAdj_RGBProf)
        return kColAdj[k - CK_ColAdjFirst].pszKeyword;
    // The first three names of kTail belong to the colour selection. CK_Img_RGBProf is two past
    // CK_ColAdj_RGBProf and so reads kTail[5].
    return kTail[3 + (k - CK_ColAdj_RGBProf)];
}

// Folds ASCII letters only, so keyword matching does not depend on the user's locale.
WCHAR Fold(WCHAR c) {
    return c >= u'A' && c <= u'Z' ? (WCHAR)(c + 32) : c;
}

// Case-insensitive compare of a row keyword (at most 32 units) with an ASCII keyword.
BOOL KeywordIs(const WCHAR* pszRow, LPCSTR pszAnsi) {
    // Looking at 33 characters is enough to tell a name of exactly 32 from a longer one, which can
    // never match.
    const size_t n = strnlen(pszAnsi, 33);
    if (n > 32)
        return FALSE;
    for (size_t i = 0; i < n; i++)
        if (Fold(pszRow[i]) != Fold((WCHAR)(BYTE)pszAnsi[i]))
            return FALSE;
    // A keyword of 32 units fills the row's field without a terminator, so the end is tested only
    // for shorter ones. That test also keeps "MediaType" from matching "MediaType_Tray1".
    return n == 32 || pszRow[n] == 0;
}

// Case-insensitive compare of two UTF-16 keywords of at most 32 characters.
BOOL WideNoCase32(const WCHAR* a, const WCHAR* b) {
    for (int i = 0; i < 32; i++) {
        if (Fold(a[i]) != Fold(b[i]))
            return FALSE;
        // Both strings end here, as the units were just found equal. Without this stop the compare
        // would go on into whatever follows the terminator.
        if (a[i] == 0)
            return TRUE;
    }
    return TRUE;
}

// Case-insensitive compare of an ANSI key of at most 32 characters with a name.
BOOL AnsiKeyIs(const CHAR* pszKey, LPCSTR pszName) {
    const size_t n = strnlen(pszName, 33);
    if (n > 32)
        return FALSE;
    for (size_t i = 0; i < n; i++) {
        CHAR a = pszKey[i], b = pszName[i];
        if (a >= 'A' && a <= 'Z')
            a = (CHAR)(a + 32);
        if (b >= 'A' && b <= 'Z')
            b = (CHAR)(b + 32);
        if (a != b)
            return FALSE;
    }
    // As in KeywordIs, a full 32-character key has no terminator to test.
    return n == 32 || pszKey[n] == 0;
}

BYTE ByteAt(const BYTE* p, DWORD dwOffset) {
    return p[dwOffset];
}

// Copies the bytes because the offset need not be aligned for a SHORT.
SHORT ShortAt(const BYTE* p, DWORD dwOffset) {
    SHORT v;
    memcpy(&v, p + dwOffset, sizeof(v));
    return v;
}

// What each row of the last table binds to, found once per table generation.
struct RowBinding {
    // An index into the list of Cst_GetOemDevBindings, not a byte offset.
    INT nOem; // index of the last matching fixed OEMDEV binding, or -1
    INT nDev; // index of the last matching DEVOPTION binding, or -1
    BOOL bFlagOnly;
    // The position also selects the option's index field in DEVOPTION.
    INT nDevOpt; // position of the matching device option (option rows), or -1
    INT nCond;   // the conditional keyword of the row, or -1
    BOOL bPaperWidth, bPaperLength;
};
// The cache belongs to this file: PrepareBindings replaces it and Cst_FreeBindings releases it.
// The statics after it record which table and option list it was built for.
RowBinding* s_pBindings = NULL;
INT s_nBindings = 0;
HGLOBAL s_hBound = NULL;
DWORD s_dwBoundGeneration = 0;
const DEVOPTITEM* s_pBoundDevOpts = NULL;

// Keyword matching costs many string compares per row, so its result is kept until the table
// handle, its generation, the row count or the option list changes. The generation is needed
// because keywords can be rewritten in place, with handle and count unchanged. Returns FALSE only
// when memory runs out.
BOOL PrepareBindings(PCSTITEM p, INT n, HGLOBAL hItemTable, const DEVOPTITEM* pDevOptItems) {
    if (s_pBindings != NULL && s_hBound == hItemTable &&
        s_dwBoundGeneration == Cst_GetItemTableGeneration() && s_nBindings == n &&
        s_pBoundDevOpts == pDevOptItems)
        return TRUE;
    if (s_pBindings != NULL)
        GlobalFree((HGLOBAL)s_pBindings);
    // The zero fill gives the BOOL members their FALSE. The extra element keeps the size above
    // zero for an empty table.
    s_pBindings = (RowBinding*)GlobalAlloc(GPTR, (SIZE_T)(n + 1) * sizeof(RowBinding));
    if (s_pBindings == NULL)
        return FALSE;
    UINT nOem = 0, nDev = 0;
    const CSTFIELDBINDING* pOem = Cst_GetOemDevBindings(&nOem);
    const CSTFIELDBINDING* pDev = Cst_GetDevOptionBindings(&nDev);
    for (INT i = 0; i < n; i++) {
        RowBinding& b = s_pBindings[i];
        // Zero is a valid index, so "none" has to be set explicitly.
        b.nOem = b.nDev = b.nDevOpt = b.nCond = -1;
        // The search does not stop at a match; when a keyword is listed twice the later entry
        // wins.
        for (UINT k = 0; k < nOem; k++)
            if (KeywordIs(p[i].szKeyword, pOem[k].pszKeyword))
                b.nOem = (INT)k;
        for (INT k = 0; k < CK_COUNT; k++)
            if (KeywordIs(p[i].szKeyword, CondKeywordName(k)))
                b.nCond = k;
        for (UINT k = 0; k < nDev; k++)
            if (KeywordIs(p[i].szKeyword, pDev[k].pszKeyword))
                b.nDev = (INT)k;
        for (const char* psz : kDeviceFlagOnly)
            if (KeywordIs(p[i].szKeyword, psz))
                b.bFlagOnly = TRUE;
        b.bPaperWidth = KeywordIs(p[i].szKeyword, "Paper_Width");
        b.bPaperLength = KeywordIs(p[i].szKeyword, "Paper_Length");
        // Only device-option rows are looked up here. The list ends at an empty key, and the first
        // match is taken.
        for (INT k = 0; p[i].bDevOptionRow && pDevOptItems != NULL && pDevOptItems[k].szKey[0] != 0; k++) {
            // The key in the process code page, at most 32 characters.
            CHAR szKey[33] = {};
            memcpy(szKey, pDevOptItems[k].szKey, 32);
            WCHAR szWide[33] = {};
            MultiByteToWideChar(CP_ACP, 0, szKey, -1, szWide, 33);
            if (WideNoCase32(p[i].szKeyword, szWide)) {
                b.nDevOpt = k;
                break;
            }
        }
    }
    // The identity is recorded after all rows are filled, so the test at the top refers to a
    // complete cache.
    s_nBindings = n;
    s_hBound = hItemTable;
    s_dwBoundGeneration = Cst_GetItemTableGeneration();
    s_pBoundDevOpts = pDevOptItems;
    return TRUE;
}

// The field each conditional keyword binds in this pass.
struct CondField {
    // Independent of dwCtrlId: a row may get a new control id although no field is bound to it.
    BOOL bBound;
    DWORD dwOffset;
    DWORD dwKind;
    DWORD dwCtrlId; // 0: the row keeps its control id
};

// Overwrites the whole entry, the control id included. An id assigned separately must therefore be
// set after this call.
void Bind(CondField* f, INT k, DWORD dwOffset, DWORD dwKind, DWORD dwCtrlId = 0) {
    f[k].bBound = TRUE;
    f[k].dwOffset = dwOffset;
    f[k].dwKind = dwKind;
    f[k].dwCtrlId = dwCtrlId;
}

// Tray record k starts at 180 + 45 * k, so record 2 starts at 270 and its paper type lies at 306.
#define PTINFO_AUTO_OFFSET 135u
#define PTINFO_EACH_OFFSET 180u
#define PTINFO_SIZE 45u
// The code below addresses fields by number, so a changed structure layout has to stop the build
// here.
static_assert(offsetof(OEMDEV, PTInfoAuto) == PTINFO_AUTO_OFFSET);
static_assert(offsetof(OEMDEV, PTInfoEach) == PTINFO_EACH_OFFSET && sizeof(PTINFO) == PTINFO_SIZE);
static_assert(offsetof(PTINFO, nPaperType2) == 36 && offsetof(PTINFO, nPaperWeight) == 38);
static_assert(offsetof(OEMDEV, nDefaultSource) == 128 && offsetof(OEMDEV, byBindingUnit) == 2455);
static_assert(offsetof(OEMDEV, ColorAdjustMFP) == 3479);

// Fills f, which must have CK_COUNT entries, from the device features and the current settings.
// pOem must not be null; a null pCmnDc counts as a device with no features. What is not bound here
// stays unbound for the pass.
void ChooseConditional(const CMNDCDATA* pCmnDc, const BYTE* pOem, CondField* f) {
    memset(f, 0, sizeof(CondField) * CK_COUNT);
    static const CMNDCFEATURE kNone = {};
    const CMNDCFEATURE& F = pCmnDc != NULL ? pCmnDc->Feature : kNone;
    // Paper types of the trays.
    if (!F.fgMediaTypeDetail) {
        // Without the detailed media type, the general keyword has its own field and each tray
        // keyword is bound to the record that carries the tray's key.
        Bind(f, CK_MediaType, 130u, 5u);
        static const char* const kTrayKeys[6] = {"InTray1", "InTray2",   "InTray3",
                                                 "InTray4", "InTrayLCT", "InTrayManual"};
        for (DWORD k = 0; k < OEMDEV_TRAY_COUNT; k++) {
            const CHAR* pszKey = (const CHAR*)pOem + PTINFO_EACH_OFFSET + PTINFO_SIZE * k;
            // The record's key decides, not its position. If record 2 holds "InTray3",
            // CK_MediaType_Tray3 is bound to offset 306.
            for (INT t = 0; t < 6; t++)
                if (AnsiKeyIs(pszKey, kTrayKeys[t]))
                    Bind(f, CK_MediaType_Tray1 + t, PTINFO_EACH_OFFSET + PTINFO_SIZE * k + 36u, 5u);
        }
    } else {
        // With the detailed media type, one set of controls shows the paper of the selected tray,
        // so the fields depend on the current source.
        const SHORT nSource = ShortAt(pOem, 128u);
        const DWORD dwAuto = Cst_GetAutoTrayId();
        INT nRecord = -2; // -2 the automatic tray's record, -1 none
        // A dialog state of 1 or the automatic source selects the automatic tray's record. The
        // source is sign-extended from SHORT before it is compared with the tray id.
        if (Cst_GetNeighbours()->pfnPaperSettingDlgState() != 1 && (DWORD)(LONG)nSource != dwAuto) {
            INT p = Cst_GetTrayPosition(pCmnDc, (DWORD)(LONG)nSource);
            // Past the ten records (a long tray list, or a tray the list lacks) the rows stay unbound.
            nRecord = p >= 0 && p < (INT)OEMDEV_TRAY_COUNT ? p : -1;
        }
        // For nRecord 1 the base is 225, so the paper type is at 261 and the weight at 263. With
        // -1 the result is meaningless, and the test below keeps it from being used.
        const DWORD dwBase =
            nRecord == -2 ? PTINFO_AUTO_OFFSET : PTINFO_EACH_OFFSET + PTINFO_SIZE * (DWORD)nRecord;
        if (nRecord != -1) {
            Bind(f, CK_MediaType, dwBase + 36u, 5u);
            if (F.fgMediaWeight)
                Bind(f, CK_MediaWeight, dwBase + 38u, 5u);
            if (F.fgMediaColor)
                Bind(f, CK_MediaColor, dwBase + 42u, 5u);
            if (F.fgMediaPrePunched)
                Bind(f, CK_MediaPrePunched, dwBase + 44u, 4u);
        }
        // The control ids are assigned even when no record was found, and after the Bind calls,
        // which would reset them to 0.
        f[CK_MediaType].dwCtrlId = 1003u;
        if (F.fgMediaWeight)
            f[CK_MediaWeight].dwCtrlId = 1086u;
        if (F.fgMediaPrePunched)
            f[CK_MediaPrePunched].dwCtrlId = 1094u;
    }
    // Authentication server fields.
    if (F.fgTreeDomainName)
        Bind(f, CK_TreeDomainName, 1144u, 9u);
    if (F.fgExpenseCode)
        Bind(f, CK_ExpenseCode, 1306u, 9u);
    // The binding edge: one keyword binds nBinding, the one the relabelling gave the row.
    LPCSTR pszEdge = Cst_ChooseBindingEdgeKeyword(pCmnDc, (const OEMDEV*)pOem);
    // The two edge keywords that were not chosen stay unbound.
    for (INT k = CK_BindingEdge_PRN_Portrait; k <= CK_BindingEdge_MFP; k++)
        if (lstrcmpiA(CondKeywordName(k), pszEdge) == 0)
            Bind(f, k, 2453u, 4u);
    // Units of the binding and image shifts.
    const BOOL bBindInch = ByteAt(pOem, 2455u) != 0, bImgInch = ByteAt(pOem, 2466u) != 0;
    // Each shift is stored twice, once per unit. A nonzero unit byte selects the inch field: the
    // front binding shift is then at 2460 instead of 2456.
    Bind(f, CK_BindShift_Front, bBindInch ? 2460u : 2456u, 5u);
    Bind(f, CK_BindShift_Back, bBindInch ? 2462u : 2458u, 5u);
    Bind(f, CK_ImgShiftPrn_FrontH, bImgInch ? 2476u : 2468u, 5u);
    Bind(f, CK_ImgShiftPrn_FrontV, bImgInch ? 2478u : 2470u, 5u);
    Bind(f, CK_ImgShiftPrn_BackH, bImgInch ? 2480u : 2472u, 5u);
    Bind(f, CK_ImgShiftPrn_BackV, bImgInch ? 2482u : 2474u, 5u);
    // Copy-protect variant.
    const INT nVariant = F.nCopyProtect == 2 ? 0 : 1;
    // Binds one of the two names of each field. With nVariant 1 and i 3, "CPE_DistributionNumber"
    // is bound to 3129 and "CSE_DistributionNumber" stays unbound.
    for (INT i = 0; i < 9; i++)
        Bind(f, CK_CopyProtectFirst + 2 * i + nVariant, kCopyProtect[i].dwOffset, kCopyProtect[i].dwKind);
    // Colour selection.
    Bind(f, F.nSelectColorUI == 1 ? CK_SelectColor : CK_SelectColor_RB, 3473u, 4u);
    if (F.fgSelectColor2Color)
        Bind(f, CK_TwoColors, 3534u, 4u);
    // Colour adjustment: one group of eleven bytes.
    const BYTE bySettings = ByteAt(pOem, 3479u), byType = ByteAt(pOem, 3480u);
    // Zero means no group, which leaves all eleven keywords unbound. This happens for type 2 when
    // nDlg_ColorAdjust is not 2.
    DWORD dwGroup = 0;
    if (bySettings != 1)
        dwGroup = 3481u;
    else if (byType == 1)
        dwGroup = 3505u;
    else if (byType == 2)
        dwGroup = F.nDlg_ColorAdjust == 2 ? 3519u : 0u;
    else
        dwGroup = 3493u;
    // The members lie one byte apart in the order of kColAdj. ColAdj_Cyan has index 4, so in the
    // group at 3481 it is bound to 3485.
    for (INT i = 0; dwGroup != 0 && i < 11; i++)
        Bind(f, CK_ColAdjFirst + i, dwGroup + (DWORD)i, kColAdj[i].dwKind);
    // Colour profiles.
    if (F.fgColorAdjustIccProf) {
        // The start values apply unless bySettings is 1 and byType is 1 or 2. The three offset
        // pairs are the same fields that the other branch binds to the text, image and graphics
        // keywords.
        DWORD dwRgb = 3936u, dwDest = 4456u;
        if (bySettings == 1 && byType == 1)
            dwRgb = 3934u, dwDest = 4458u;
        else if (bySettings == 1 && byType == 2)
            dwRgb = 3938u, dwDest = 4460u;
        Bind(f, CK_ColAdj_RGBProf, dwRgb, 5u);
        Bind(f, CK_ColAdj_DestinationProf, dwDest, 5u);
    } else {
        // Without the ICC feature all three pairs are bound at once, each under its own keywords,
        // whatever the colour-adjustment type is.
        Bind(f, CK_Img_RGBProf, 3934u, 5u);
        Bind(f, CK_Img_Destination, 4458u, 5u);
        Bind(f, CK_Text_RGBProf, 3936u, 5u);
        Bind(f, CK_Text_Destination, 4456u, 5u);
        Bind(f, CK_Graph_RGBProf, 3938u, 5u);
        Bind(f, CK_Graph_Destination, 4460u, 5u);
    }
}


} // namespace

// Searches the tray name table up to its empty name. Without a table or an "InTrayAuto" entry it
// falls back to 7, the value of Windows' DMBIN_AUTO.
DWORD Cst_GetAutoTrayId(void) {
    PCMNDCTRAYNAME t = CmnDevCap_TrayNameTable();
    for (INT i = 0; t != NULL && t[i].szName[0] != 0; i++)
        if (lstrcmpiA(t[i].szName, "InTrayAuto") == 0)
            return t[i].nTrayId;
    return 7u;
}

// Gives the tray's position among the trays other than the automatic one, which itself yields -1.
// In a list of automatic, first and second tray, the second has position 1. ChooseConditional uses
// the position as the index of the tray's record.
INT Cst_GetTrayPosition(const CMNDCDATA* pCmnDc, DWORD dwTrayId) {
    const DWORD dwAuto = Cst_GetAutoTrayId();
    if (dwTrayId == dwAuto)
        return -1;
    INT n = 0;
    const CMNDCINTRAY* p = pCmnDc != NULL ? pCmnDc->pInTray : NULL;
    for (INT i = 0; p != NULL && p[i].head.szKey[0] != 0; i++) {
        DWORD dwId = (DWORD)p[i].head.nId;
        if (dwId == dwTrayId)
            break;
        // The automatic tray has a record of its own in the settings, so it takes up no position
        // here.
        if (dwId != dwAuto)
            n++;
    }
    return n;
}

// Relabelling and binding both ask this function. If they chose differently, the row's keyword
// would be one that has no bound field. A missing description is treated like a device without the
// binding-edge feature.
LPCSTR Cst_ChooseBindingEdgeKeyword(const CMNDCDATA* pCmnDc, const OEMDEV* pOemDev) {
    if (pCmnDc == NULL || pCmnDc->Feature.fgBindingEdge == 0)
        return "BindingEdge_MFP";
    // Neither portrait nor landscape reads as portrait, for the relabelling and the binding alike.
    return pOemDev != NULL && IsLandscapeSheet(pOemDev) == 1 ? "BindingEdge_PRN_Landscape"
                                                             : "BindingEdge_PRN_Portrait";
}

// Clears every row's field and then binds row by row in four steps: document, device, custom
// paper, outside library. A later step overrides an earlier one. The source pointers may be null,
// which skips their step; if the binding cache cannot be built, all rows stay unbound.
void Cst_BindItemFields(HWND hDlg, DWORD dwCtrlId, HGLOBAL hItemTable, POEMDEV pOemDev, PDEVOPTION pDevOption,
                        LPVOID pSheetWork, const DEVOPTITEM* pDevOptItems) {
    PCSTITEM p = (PCSTITEM)hItemTable;
    if (p == NULL || p[0].szKeyword[0] == 0)
        return;
    PCMNDCDATA pCmnDc = GetCmnDcData();
    // Must come before PrepareBindings, which matches rows by their keyword text.
    if (pCmnDc != NULL && pCmnDc->Feature.fgBindingEdge != 0 && pOemDev != NULL)
        Cst_RelabelBindingEdgeItem(hItemTable, Cst_ChooseBindingEdgeKeyword(pCmnDc, pOemDev));
    const INT n = Cst_GetItemCount(hItemTable);
    // Pointers from the previous pass may refer to other settings buffers, so they are dropped
    // before anything can return early.
    for (INT i = 0; i < n; i++)
        p[i].pField = NULL;
    if (!PrepareBindings(p, n, hItemTable, pDevOptItems))
        return;
    UINT nOem = 0, nDev = 0;
    const CSTFIELDBINDING* pOem = Cst_GetOemDevBindings(&nOem);
    const CSTFIELDBINDING* pDev = Cst_GetDevOptionBindings(&nDev);
    CondField aCond[CK_COUNT];
    // Without document settings aCond stays uninitialised; the loop reads it only when pOemDev is
    // set.
    if (pOemDev != NULL)
        ChooseConditional(pCmnDc, (const BYTE*)pOemDev, aCond);
    // The Custom Paper Setting dialog is recognised by its control 1547.
    const BOOL bCustomPaper = pSheetWork != NULL && hDlg != NULL && GetDlgItem(hDlg, 1547) != NULL;
    const CUSTOMPAPER* pPaper = NULL;
    BOOL bPaperAsked = FALSE;
    // May be null, in which case the outside rows keep the null field set above.
    auto pfnOutside = (PFN_DDProc_FeatureNameValuePtr)GetDDProc(DDPROC_FeatureNameValuePtr);
    for (INT i = 0; i < n; i++) {
        CSTITEM& r = p[i];
        const RowBinding& b = s_pBindings[i];
        // Document step.
        if (pOemDev != NULL && r.dwOutside == 0) {
            if (b.nOem >= 0) {
                r.pField = (BYTE*)pOemDev + pOem[b.nOem].dwOffset;
                r.dwWidthKind = pOem[b.nOem].dwWidthKind;
            }
            // Runs after the fixed binding, so a bound conditional field replaces it.
            if (b.nCond >= 0) {
                const CondField& c = aCond[b.nCond];
                if (c.bBound) {
                    r.pField = (BYTE*)pOemDev + c.dwOffset;
                    r.dwWidthKind = c.dwKind;
                }
                // Applied even if no field was bound, as for a tray without a record.
                if (c.dwCtrlId != 0)
                    r.dwCtrlId = c.dwCtrlId;
            }
        }
        // Device step.
        if (pDevOption != NULL) {
            if (r.bDevOptionRow) {
                // Only the first 64 options have an index field; a later one stays unbound.
                if (b.nDevOpt >= 0 && (UINT)b.nDevOpt < CST_DEVOPTION_INDEXES) {
                    // Each option has a four-byte index; the option at position 3 lies 12 bytes
                    // after the first.
                    r.pField = (BYTE*)pDevOption + CST_DEVOPTION_INDEX_OFFSET + 4u * (UINT)b.nDevOpt;
                    r.dwWidthKind = CST_WIDTH_I32E;
                    r.dwDevicePart = 1;
                }
            } else if (r.dwOutside == 0) {
                // A keyword known to both lists ends up with the device field, since this step
                // follows the document step.
                if (b.nDev >= 0) {
                    r.pField = (BYTE*)pDevOption + pDev[b.nDev].dwOffset;
                    r.dwWidthKind = pDev[b.nDev].dwWidthKind;
                    r.dwDevicePart = 1;
                }
                // These rows are marked as device part but receive no field here.
                if (b.bFlagOnly)
                    r.dwDevicePart = 1;
            }
        }
        // Custom-paper step: only for a change, with an entry selected.
        if (bCustomPaper && r.dwOutside == 0 && (b.bPaperWidth || b.bPaperLength) && dwCtrlId != 0) {
            // Width and length rows share one query. The flag is needed because null is a valid
            // answer, meaning no entry is selected, and should not be asked for again.
            if (!bPaperAsked) {
                pPaper = Cst_GetNeighbours()->pfnCustPaperSelectedEntry(hDlg, pSheetWork);
                bPaperAsked = TRUE;
            }
            if (pPaper != NULL) {
                // Points into the selected entry itself, not at a copy, so a value written through
                // the row changes that entry.
                r.pField = (LPVOID)(b.bPaperWidth ? &pPaper->nWidth : &pPaper->nLength);
                r.dwWidthKind = CST_WIDTH_I32E;
                r.dwDevicePart = 1;
            }
        }
        // Outside step: the device-dependent library's answer, null unbinding the row.
        if (r.dwOutside != 0 && pfnOutside != NULL) {
            DWORD dwKind = 0;
            LPVOID pField = pfnOutside(r.szKeyword, pOemDev, pDevOption, &dwKind);
            // The answer is stored even when null; the width kind is taken over only along with a
            // real field.
            r.pField = pField;
            if (pField != NULL)
                r.dwWidthKind = dwKind;
        }
    }
}

// The null pointer alone makes PrepareBindings rebuild on its next call. May be called when
// nothing is cached.
void Cst_FreeBindings(void) {
    if (s_pBindings != NULL)
        GlobalFree((HGLOBAL)s_pBindings);
    s_pBindings = NULL;
    s_nBindings = 0;
    s_hBound = NULL;
}

namespace {
INT s_nEdgeRow = 0; // the row of control 1046, looked up again while 0
} // namespace

// Gives the item of control 1046 the chosen edge keyword, in the item definitions and, if a table
// is passed, in its row. Returns FALSE only for a null or unknown keyword; TRUE does not mean that
// a row was found.
BOOL Cst_RelabelBindingEdgeItem(HGLOBAL hItemTable, LPCSTR pszKeyword) {
    static const char* const kEdges[3] = {"BindingEdge_PRN_Portrait", "BindingEdge_PRN_Landscape",
                                          "BindingEdge_MFP"};
    if (pszKeyword == NULL)
        return FALSE;
    INT nEdge = -1;
    for (INT i = 0; i < 3 && nEdge < 0; i++)
        if (lstrcmpiA(pszKeyword, kEdges[i]) == 0) // whole strings
            nEdge = i;
    if (nEdge < 0)
        return FALSE;
    PCSTITEMDEF pDefs = Cst_GetItemDefinitions();
    if (pDefs != NULL) {
        CSTITEMDEF& d = pDefs[Cst_FindItemDefIndex(1046)];
        // The index is trusted only after its control id has been compared, so a failed lookup
        // cannot rename another item.
        if (d.dwCtrlId == 1046) {
            // Clears the whole field first, so nothing of a longer keyword remains behind the new
            // one.
            memset(d.szKeyword, 0, sizeof(d.szKeyword));
            lstrcpynA(d.szKeyword, kEdges[nEdge], (INT)sizeof(d.szKeyword));
        }
    }
    PCSTITEM p = (PCSTITEM)hItemTable;
    if (p != NULL) {
        // The remembered row may come from another table, so it is checked against the row count
        // and the control id before use.
        if (s_nEdgeRow == 0 || s_nEdgeRow >= Cst_GetItemCount(hItemTable) || p[s_nEdgeRow].dwCtrlId != 1046)
            s_nEdgeRow = Cst_FindItemIndex(hItemTable, 1046);
        CSTITEM& r = p[s_nEdgeRow];
        if (r.dwCtrlId == 1046) {
            // The option list has to change along with the keyword: the MFP edge takes its list
            // from the device description, the other two from the startup lists.
            if (nEdge == 2) {
                PCMNDCDATA pCmnDc = GetCmnDcData();
                r.pOptionList = pCmnDc != NULL ? (LPVOID)pCmnDc->pBindingEdgeMFP : NULL;
            } else {
                r.pOptionList = GetStartupOptionList(kEdges[nEdge], 0, NULL);
            }
            // The longest keyword has 25 characters, so the zeroed buffer stays terminated and can
            // be compared and copied as a whole.
            WCHAR szWide[32] = {};
            for (INT i = 0; kEdges[nEdge][i] != 0; i++)
                szWide[i] = (WCHAR)kEdges[nEdge][i];
            // The change is reported only if the text differs. Every binding pass may come through
            // here, and one that keeps the same edge should not count as a changed table.
            if (memcmp(r.szKeyword, szWide, sizeof(szWide)) != 0) {
                memcpy(r.szKeyword, szWide, sizeof(szWide));
                Cst_ItemTableChanged();
            }
        }
    }
    return TRUE;
}

// Relabels the engine's own item table from the current settings, outside a binding pass. The
// result says only whether settings were given, not whether a row was relabelled.
BOOL Cst_SetBindingEdgeKeyword(PCMNDCDATA pCmnDc, POEMDEV pOemDev) {
    if (pOemDev == NULL)
        return FALSE;
    Cst_RelabelBindingEdgeItem(GetCstItemTable(), Cst_ChooseBindingEdgeKeyword(pCmnDc, pOemDev));
    return TRUE;
}
