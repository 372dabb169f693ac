// UI framework: the availability of the document pages' optional controls.
#include "uictrlavail.h"

#include <string.h>

#include <drvdefaults.h>

#include "../startup/uniglobals.h"
#include "uisheet.h"

namespace {

// The default source at which control 1108 is withheld on models that have the tray setting but no
// media type detail.
#define AUTO_TRAY_SOURCE 7
#define SELECTCOLORUI_COMBOBOX 1
#define OVERLAYDLG_PRINTER 0
#define OVERLAYDLG_SOFT 1
#define OVERLAYDLG_SOFTANDPRINTER2 2
#define COPYPROTECT_DRIVER 256

// A start-up option list holds an entry whose key is one of the names.
BOOL OptionListHasKey(LPCSTR pszList, LPCSTR pszKey1, LPCSTR pszKey2) {
    DWORD cbRecord = 0;
    const BYTE* p = static_cast<const BYTE*>(GetStartupOptionList(pszList, 0, &cbRecord));
    // A record needs at least a DWORD and a 32-byte key, 36 bytes together; with less, the copy
    // below would read past it.
    if (p == nullptr || cbRecord < sizeof(DWORD) + 32)
        return FALSE;
    // Steps by the record size the list reports, not by a fixed structure. A record with an empty
    // key ends the walk, so the list must have one.
    for (;; p += cbRecord) {
        // One byte more than the key field and zeroed, so that a key filling all 32 bytes is still
        // terminated.
        CHAR szKey[33] = {};
        memcpy(szKey, p + sizeof(DWORD), 32);
        if (szKey[0] == 0)
            return FALSE;
        if (strcmp(szKey, pszKey1) == 0 || (pszKey2 != nullptr && strcmp(szKey, pszKey2) == 0))
            return TRUE;
    }
}

// Works for any record type with a head.szKey. A null list counts as 0, and an empty key ends the
// count.
template <typename T> INT CountItems(const T* p) {
    INT n = 0;
    for (; p != nullptr && p->head.szKey[0] != 0; p++)
        n++;
    return n;
}

BOOL ColourListHas2Color(const CMNDCOPTION* p) {
    for (; p != nullptr && p->head.szKey[0] != 0; p++) {
        // Only the first six characters count, so a longer key that begins with "2Color" matches
        // too.
        if (strncmp(p->head.szKey, "2Color", 6) == 0)
            return TRUE;
    }
    return FALSE;
}

// Without a usable printer handle the answer is FALSE, so the rules that ask for a non-mono
// printer treat the sheet as colour.
BOOL IsMonoSheet(LPCPROPSHEETPAGEW pSheet) {
    HANDLE hPrinter = UiGetPrinterHandle(pSheet);
    if (hPrinter == INVALID_HANDLE_VALUE || hPrinter == nullptr)
        return FALSE;
    // Only a result of exactly 1 counts as mono; any other leaves the colour controls on offer.
    return IsMonoDriver(hPrinter, nullptr) == 1;
}

BOOL In(INT nId, std::initializer_list<INT> ids) {
    for (INT i : ids) {
        if (i == nId)
            return TRUE;
    }
    return FALSE;
}

} // namespace

// Looks up the model's features and runs through one chain of rules; the first rule that names the
// id decides. Some rules also ask about the sheet itself: its kind, its printer or its private
// device mode.
INT UiIsCtrlAvailable(LPCPROPSHEETPAGEW pSheet, INT nId) {
    static const CMNDCDATA s_Empty = {};
    const CMNDCDATA* pDc = GetCmnDcData();
    if (pDc == nullptr)
        pDc = &s_Empty;
    const CMNDCFEATURE& f = pDc->Feature;
    // Some controls need both a feature and a core sheet, such as 1290 and 1304. Control 1128 is
    // also offered on other sheets when the OS version class is not 0.
    const BOOL bCore = UiIsCoreSheet(pSheet) != 0;
    // Controls 3103, 3104, 3105 and 3107 appear in this case and 2533 in all others, so they never
    // show together.
    const BOOL bOverlaySoftPrn2 = f.fgOverlay && f.nOverlay_DlgType == OVERLAYDLG_SOFTANDPRINTER2;
    // Stays TRUE for an id that no rule names, so a control that must be withheld needs a rule of
    // its own.
    BOOL b = TRUE;

    // These two and 1898 exclude each other through the same flag. Controls 1060, 1061 and 1292
    // form the same kind of pair with 1832 and 1833; change both sides together.
    if (In(nId, {1003, 1005}))
        b = !f.fgMediaTypeDetail;
    else if (nId == 1898)
        b = f.fgMediaTypeDetail;
    else if (In(nId, {1007, 1119}))
        b = OptionListHasKey("ColorSetting", "Color_ICM", "Color_Custom");
    else if (In(nId, {1009, 1167}))
        b = f.fgTonerSave;
    else if (In(nId, {1013, 1165, 1297}))
        b = CountItems(pDc->pResolution) >= 2;
    else if (In(nId, {1014, 1111, 1203}))
        b = f.fgCollate;
    else if (In(nId, {1018, 1145, 2242}))
        b = f.fgJobOffset;
    else if (In(nId, {1026, 1047, 2197}))
        b = f.fgStaple;
    else if (In(nId, {1029, 1050, 2198}))
        b = f.fgHolePunch;
    else if (In(nId, {1031, 1296, 2210}))
        b = f.fgEngine2in1;
    else if (In(nId, {1035, 1147, 1294, 2211}))
        b = f.fgChapter;
    else if (In(nId, {1052, 1288, 2224}))
        b = f.fgBindingShift;
    else if (In(nId, {1060, 1061, 1292}))
        b = f.nSelectColorUI != SELECTCOLORUI_COMBOBOX;
    else if (In(nId, {1832, 1833}))
        b = f.nSelectColorUI == SELECTCOLORUI_COMBOBOX;
    else if (nId == 1108) {
        // Three cases in order: media type detail always offers the control, the tray setting
        // alone offers it depending on the chosen source, and with neither it is withheld.
        if (f.fgMediaTypeDetail) {
            b = TRUE;
        } else if (f.fgPaperSourceTraySetting) {
            POEMDEV pOemDev = UiGetPrivDevmode(pSheet);
            // Without a private device mode the source is unknown, and the control is offered.
            b = pOemDev == nullptr || pOemDev->nDefaultSource != AUTO_TRAY_SOURCE;
        } else {
            b = FALSE;
        }
    } else if (nId == 1128)
        b = f.fgBookletPrint && (bCore || UiGetOsVersionClass() != 0);
    else if (nId == 1129)
        b = f.fgQualityOption;
    else if (In(nId, {1136, 1138, 1140, 1285}))
        b = f.fgJobRetention;
    else if (In(nId, {1142, 1144, 2205}))
        b = f.fgOutputOrder;
    else if (In(nId, {1154, 1155, 1214, 1321, 1322}))
        b = f.fgOHP_Interleave;
    else if (In(nId, {1319, 1320}))
        b = f.fgOHP_Interleave && f.fgOHP_Interleave_op;
    else if (In(nId, {1162, 1202, 2194}))
        b = f.fgHeaderFooterNumber_HeaderFooter || f.fgHeaderFooterNumber_Number;
    else if (In(nId, {1164, 1166}))
        b = f.nCopyProtect == COPYPROTECT_DRIVER;
    else if (nId == 2191)
        b = f.nCopyProtect != 0;
    else if (In(nId, {1168, 1310}))
        b = f.fgColorSeparation;
    else if (In(nId, {1177, 1179, 2204}))
        b = f.fgOutputTray;
    else if (In(nId, {1193, 1195}))
        b = f.fgPaperOption1;
    else if (In(nId, {1194, 1196}))
        b = f.fgPaperOption2;
    else if (nId == 1204)
        b = f.fgPrintPosition;
    else if (nId == 1326)
        b = f.fgOverlay;
    else if (In(nId, {1205, 1219, 1279}))
        b = f.fgOverlay && f.nOverlay_DlgType != OVERLAYDLG_SOFTANDPRINTER2;
    else if (nId == 1276)
        b = f.fgOverlay && f.nOverlay_DlgType == OVERLAYDLG_SOFT;
    else if (In(nId, {3103, 3104, 3105, 3107}))
        b = bOverlaySoftPrn2;
    else if (nId == 3106)
        b = f.fgOverlay && f.nOverlay_DlgType != OVERLAYDLG_PRINTER;
    else if (nId == 2533)
        b = !bOverlaySoftPrn2;
    else if (nId == 1210)
        b = f.fgPrinterOverlay_FDesk;
    else if (In(nId, {1212, 1291, 2212}))
        b = f.fgImageShift;
    else if (In(nId, {1218, 1233, 1880, 2501}))
        b = f.fgEmailNotify;
    else if (In(nId, {1230, 2209}))
        b = f.fgAdhesiveBind;
    else if (nId == 1287)
        b = f.fgPaperSourceTraySetting;
    else if (nId == 1290)
        b = bCore && f.fgSaveBlankPaper;
    else if (nId == 1295)
        b = f.fgDlg_ColorAdjust;
    else if (In(nId, {1298, 2213}))
        b = f.fgGlossyMode;
    else if (In(nId, {1299, 1300, 2544}))
        b = bCore && f.fgImageCompression;
    else if (In(nId, {1304, 1307}))
        b = bCore && f.fgPattern;
    else if (In(nId, {1780, 2200}))
        b = f.fgCenterStaple;
    else if (In(nId, {1781, 2201}))
        b = f.fgCenterErase;
    else if (In(nId, {1834, 1835}))
        b = ColourListHas2Color(pDc->pSelectColor);
    else if (In(nId, {1866, 1867}))
        b = f.fgUserAuthentication;
    else if (In(nId, {2170, 2504}))
        b = f.fgUserAuthentication || f.fgAccountTrackSetting;
    else if (In(nId, {2113, 2114, 2115, 2192, 2193}))
        b = f.fgDateTimePage;
    else if (In(nId, {2338, 2340}))
        b = f.fgDateTimePage && f.nDateTimePage_DlgType == 4;
    else if (nId == 2220)
        b = !IsMonoSheet(pSheet);
    else if (In(nId, {2263, 2264}))
        b = f.fgExcelJobCtrl;
    else if (nId == 2279)
        b = bCore;
    else if (nId == 2280) {
        // The model's dmColor setting chooses the test. With nSelectColorUI at 2 on a colour
        // printer, the first branch offers the control, while the second, which asks for exactly
        // 1, does not.
        if (pDc->byDevInfo_dmColor == DEVINFO_DMCOLOR_SELECTCOLOR)
            b = !IsMonoSheet(pSheet) && f.nSelectColorUI != 0;
        else
            b = f.nSelectColorUI == SELECTCOLORUI_COMBOBOX;
    } else if (nId >= 2289 && nId <= 2296)
        b = f.fgPICover_InsertPage;
    else if (In(nId, {2306, 2307}))
        b = f.fgTABImageShift;
    else if (In(nId, {2346, 2347}))
        b = f.fgEdgeType;
    else if (nId == 2348)
        b = f.fgEdgeType && f.fgEdgeType_op;
    else if (In(nId, {2354, 2355, 2356}))
        b = f.fgPrintWithBlack;
    else if (In(nId, {2527, 2528}))
        b = f.fgRectOutMode;
    else if (In(nId, {2591, 2592}))
        b = f.nDlg_EasySet != 0;
    else if (In(nId, {2596, 2597, 2598}))
        b = f.fgChkBlankRatio;
    else if ((nId >= 2256 && nId <= 2259) || nId == 3051 || (nId >= 3156 && nId <= 3160) || nId == 3297 ||
             nId == 3298)
        b = FALSE;
    // Many rules copy a feature field into b as it stands, so any non-zero value is brought to 1
    // here for callers that compare with 1.
    return b ? 1 : 0;
}
