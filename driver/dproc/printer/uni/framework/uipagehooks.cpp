// UI framework: the common page hooks, the tab tooltips, the sheet notices and the small page helpers.
#include "uipagehooks.h"

#include <string.h>

#include <commctrl.h>

#include <drvdefaults.h>
#include <printerkey.h>

#include "../auth/msauth_stub.h"
#include "../constraints/cstentry.h"
#include "../startup/startup_internal.h"
#include "../startup/uniglobals.h"
#include "uiframework_startup.h"
#include "uimsgbox.h"
#include "uirights.h"
#include "uisheet.h"
#include "uisheetwork.h"
#include "uitext.h"

namespace {

// Gives property sheet tabs their tooltips and runs the work due when a page comes up. At start-up
// the loader fills this shared table's captions and tips from the description; later a page's
// WM_INITDIALOG matches each tab to a row by its caption, so the loader has to run first. The
// notice hook switches off settings in the sheet's private devmode and work record that the host
// cannot carry out, then checks the credentials once per sheet. The hooks return FALSE for every
// message, so the page's own handlers still see it.
TABTOOLTIP s_TabToolTips[TABTOOLTIP_ROWS + 1] = {
    {"Property_MT1", "Prop_MyTab1", {}, "Tab_Prop_MyTab", {}},
    {"Property_1", "Prop_Basic", {}, "Tab_Prop_Basic", {}},
    {"Property_2", "Prop_Layout", {}, "Tab_Prop_Layout", {}},
    {"Property_12", "Prop_Finisher", {}, "Tab_Prop_FinishingPage", {}},
    {"Property_3", "Prop_CoverPage", {}, "Tab_Prop_CoverPage", {}},
    {"Property_4", "Prop_WatermarksForms", {}, "Tab_Prop_WatermarksForms", {}},
    {"Property_6", "Prop_Quality", {}, "Tab_Prop_Quality", {}},
    {"Property_Other", "Prop_Other", {}, "Tab_Prop_Other", {}},
    {"Property_13", "Prop_Initialize", {}, "Tab_Prop_Initialize", {}},
    {"", "", {}, "", {}},
};

// Caption keys compare without regard to case over at most 31 characters.
#define TABTOOLTIP_KEY_COMPARE 31

// Folds only A to Z, so the result does not depend on the locale: "PROP_BASIC" equals
// "Prop_Basic". Keys that agree in their first n characters count as equal even if they differ
// after that.
BOOL KeysEqualNoCase(LPCSTR a, LPCSTR b, INT n) {
    for (INT i = 0; i < n; i++) {
        CHAR ca = a[i], cb = b[i];
        if (ca >= 'A' && ca <= 'Z')
            ca = static_cast<CHAR>(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z')
            cb = static_cast<CHAR>(cb - 'A' + 'a');
        if (ca != cb)
            return FALSE;
        if (ca == 0)
            return TRUE;
    }
    return TRUE;
}

// TRUE means the entry was not the row's caption; FALSE is returned once the caption has been
// copied. The copy is cut to the row's buffer and always terminated.
BOOL TakeCaption(const STARTUPENTRY* pEntry, UINT nIndex, LPVOID pContext) {
    UNREFERENCED_PARAMETER(nIndex);
    PTABTOOLTIP pRow = static_cast<PTABTOOLTIP>(pContext);
    if (!KeysEqualNoCase(pEntry->szKey, pRow->szCaptionKey, TABTOOLTIP_KEY_COMPARE))
        return TRUE;
    lstrcpynW(pRow->szCaption, pEntry->szText, TABTOOLTIP_CAPTION_CHARS);
    return FALSE;
}

// Gathers a whole section into one tip, a line per entry, and so returns TRUE for each entry. The
// escapes are replaced in a local copy, which leaves the section's own text unchanged.
BOOL TakeTipLine(const STARTUPENTRY* pEntry, UINT nIndex, LPVOID pContext) {
    UNREFERENCED_PARAMETER(nIndex);
    PTABTOOLTIP pRow = static_cast<PTABTOOLTIP>(pContext);
    WCHAR szLine[TABTOOLTIP_LINE_CHARS];
    lstrcpynW(szLine, pEntry->szText, TABTOOLTIP_LINE_CHARS);
    // Each escape becomes CR LF, two characters for two.
    for (INT i = 0; szLine[i] != 0; i++) {
        if (szLine[i] == '\\' && szLine[i + 1] == 'n') {
            szLine[i] = '\r';
            szLine[i + 1] = '\n';
            // Steps over the line feed just written, so the scan resumes behind the pair.
            i++;
        }
    }
    if (szLine[0] != 0)
        UiAppendLine(pRow->szTip, TABTOOLTIP_TEXT_CHARS, szLine);
    return TRUE;
}

// The SPLWOW64 rules' view of the sheet.
struct SplWowState {
    BOOL bConnection;
    BOOL bBeforeVista;
    BOOL bCore;
};

} // namespace

// ---- Tab tooltips ----------------------------------------------------------------------------------------

const TABTOOLTIP* UiGetTabToolTipTable(void) {
    return s_TabToolTips;
}

void UiLoadTabToolTips(PXPDFILE pFile) {
    if (pFile == nullptr)
        return;
    for (PTABTOOLTIP pRow = s_TabToolTips; pRow->szCaptionSection[0] != 0; pRow++) {
        // Emptied first, so a caption the description lacks stays empty and its row matches no
        // tab.
        pRow->szCaption[0] = 0;
        WalkSectionChain(pFile, pRow->szCaptionSection, TakeCaption, pRow);
    }
    for (PTABTOOLTIP pRow = s_TabToolTips; pRow->szCaptionSection[0] != 0; pRow++) {
        // TakeTipLine only adds to the tip, so a second load without this reset would repeat the
        // lines.
        pRow->szTip[0] = 0;
        WalkSectionChain(pFile, pRow->szTipSection, TakeTipLine, pRow);
    }
}

// Compares the tab's displayed caption with the loaded ones, with regard to case. The returned
// text belongs to the static table and must not be freed; it is empty when the row's tip section
// gave no lines.
LPCWSTR UiFindTabToolTip(HWND hTab, INT nTab) {
    if (nTab < 0)
        return nullptr;
    WCHAR szCaption[256] = {};
    TCITEMW item = {};
    item.mask = TCIF_TEXT;
    item.pszText = szCaption;
    item.cchTextMax = 256;
    if (!SendMessageW(hTab, TCM_GETITEMW, static_cast<WPARAM>(nTab), reinterpret_cast<LPARAM>(&item)))
        return nullptr;
    szCaption[255] = 0;
    for (const TABTOOLTIP* pRow = s_TabToolTips; pRow->szCaptionSection[0] != 0; pRow++) {
        // A row whose caption the description does not give matches no tab.
        if (pRow->szCaption[0] != 0 && lstrcmpW(pRow->szCaption, szCaption) == 0)
            return pRow->szTip;
    }
    return nullptr;
}

// Expects the tab control to have its tooltip control already, since it fetches the window from
// there. Each tool is a rectangle in the tab control's client area, with the tab index as its id.
// Tabs without a rectangle or text are skipped but still counted in the result.
INT UiAddTabToolTips(HWND hTab) {
    HWND hTip = reinterpret_cast<HWND>(SendMessageW(hTab, TCM_GETTOOLTIPS, 0, 0));
    const INT nTabs = static_cast<INT>(SendMessageW(hTab, TCM_GETITEMCOUNT, 0, 0));
    for (INT i = 0; i < nTabs; i++) {
        RECT rc = {};
        if (!SendMessageW(hTab, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&rc)))
            continue;
        LPCWSTR pszTip = UiFindTabToolTip(hTab, i);
        if (pszTip == nullptr || pszTip[0] == 0)
            continue;
        TTTOOLINFOW ti = {};
        ti.cbSize = sizeof(ti);
        ti.hwnd = hTab;
        ti.uId = static_cast<UINT_PTR>(i);
        ti.rect = rc;
        ti.lpszText = const_cast<LPWSTR>(pszTip);
        SendMessageW(hTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    }
    return nTabs;
}

INT_PTR UiSetupTabToolTips(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    UNREFERENCED_PARAMETER(wParam);
    UNREFERENCED_PARAMETER(lParam);
    if (uMsg != WM_INITDIALOG)
        return FALSE;
    HWND hSheet = GetParent(hPage);
    HWND hTab = reinterpret_cast<HWND>(SendMessageW(hSheet, PSM_GETTABCONTROL, 0, 0));
    InitCommonControls();
    // An attached tooltip control shows that an earlier page has done this work, so later pages of
    // the sheet stop here.
    if (hTab == nullptr || SendMessageW(hTab, TCM_GETTOOLTIPS, 0, 0) != 0)
        return FALSE;
    // The sheet owns the tooltip window, so Windows destroys it together with the sheet.
    HWND hTip =
        CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hSheet, nullptr, nullptr, nullptr);
    if (hTip == nullptr)
        return FALSE;
    SendMessageW(hTip, TTM_SETDELAYTIME, TTDT_INITIAL, 0);
    // In milliseconds: the tip appears without delay and stays for up to 30 seconds.
    SendMessageW(hTip, TTM_SETDELAYTIME, TTDT_AUTOPOP, 30000);
    // A maximum width is what makes the tooltip control break lines at the CR LF pairs of the
    // tips.
    SendMessageW(hTip, TTM_SETMAXTIPWIDTH, 0, 1024);
    // Must come before UiAddTabToolTips, which asks the tab control for this window.
    SendMessageW(hTab, TCM_SETTOOLTIPS, reinterpret_cast<WPARAM>(hTip), 0);
    UiAddTabToolTips(hTab);
    return FALSE;
}

// ---- Hooks -----------------------------------------------------------------------------------------------

INT_PTR UiPageCommonHook(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    UNREFERENCED_PARAMETER(hPage);
    UNREFERENCED_PARAMETER(wParam);
    if (uMsg == WM_INITDIALOG) {
        // The sheet's printer is read and not kept.
        HANDLE hPrinter = UiGetPrinterHandle(reinterpret_cast<LPCPROPSHEETPAGEW>(lParam));
        UNREFERENCED_PARAMETER(hPrinter);
    }
    return FALSE;
}

INT_PTR UiSheetNoticeHook(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    UNREFERENCED_PARAMETER(wParam);
    if (uMsg == WM_INITDIALOG)
        UiSheetNotices(hPage, reinterpret_cast<LPCPROPSHEETPAGEW>(lParam));
    return FALSE;
}

// Each rule below tests a setting, clears it and adds its own line to the message, so one box
// reports all changes. A cleared setting does not fire again when the next page of the sheet runs
// this.
void UiSplWowNotice(HWND hPage) {
    LPCPROPSHEETPAGEW pSheet = UiGetSheetContext(hPage);
    POEMDEV pOemDev = UiGetPrivDevmode(pSheet);
    PDEVOPTION pDevOption = UiGetDevOption(pSheet);
    if (!Cst_IsSplWow64Host() || pOemDev == nullptr || pDevOption == nullptr ||
        pDevOption->nDisplayConstMsg == 0)
        return;

    WCHAR szText[700] = {};
    HGLOBAL hTable = GetChgMessageStrTable();
    LPCWSTR pTable = hTable ? static_cast<LPCWSTR>(GlobalLock(hTable)) : nullptr;
    // Entry 2 is the heading. If the table or this entry is missing, the rules still apply but no
    // box is shown.
    if (pTable != nullptr)
        lstrcpynW(szText, GetMsgStrEntry(pTable, 2), 700);
    const BOOL bHeaderEmpty = szText[0] == 0;
    BOOL bFired = FALSE;
    auto fire = [&](UINT nEntry) {
        bFired = TRUE;
        if (pTable != nullptr)
            UiAppendLine(szText, 700, GetMsgStrEntry(pTable, nEntry));
    };

    HANDLE hPrinter = UiGetPrinterHandle(pSheet);
    // A null or invalid printer handle counts as no connection, which leaves only the rules that
    // do not ask for one.
    const SplWowState s = {hPrinter != nullptr && hPrinter != INVALID_HANDLE_VALUE &&
                               IsConnectionPrinter(hPrinter) == 1,
                           !UiIsVistaOrLater(), UiIsCoreSheet(pSheet) != 0};
    const PCMNDCDATA pCmnDc = GetCmnDcData();
    PSHEETWORK pWork = UiGetSheetWork(pSheet);

    // Before Vista each connection loses the watermark; from Vista on only sheets that are not
    // core do. A core sheet on Vista keeps it, which matters for the last rule.
    if (s.bConnection && (s.bBeforeVista || !s.bCore) && pOemDev->bWmk) {
        pOemDev->bWmk = 0;
        fire(190);
    }
    if (s.bConnection && s.bBeforeVista && s.bCore && pOemDev->CoverPrinter.bSeparator) {
        pOemDev->CoverPrinter.bSeparator = 0;
        fire(192);
    }
    if (pCmnDc != nullptr && pCmnDc->Feature.nCopyProtect == 256 && s.bConnection && s.bBeforeVista &&
        s.bCore && pOemDev->bCopyProtect) {
        pOemDev->bCopyProtect = 0;
        fire(193);
    }
    if (SheetWork_GetExcelJobCtrl(pWork) != 0) {
        SheetWork_SetExcelJobCtrl(pWork, 0);
        fire(194);
    }
    if (s.bCore && pOemDev->bPPTRmvWhiteBkg != 0) {
        pOemDev->bPPTRmvWhiteBkg = 0;
        fire(195);
    }
    // Tests for switch value 1 and the next rule for value 2, so at most one of the two fires.
    if (s.bConnection && s.bBeforeVista && pDevOption->nEmfSpool != 0 && pOemDev->nOverlay_Switch_op == 1) {
        pOemDev->bCreateForm = 0;
        pOemDev->nOverlay_Switch_op = 0;
        fire(197);
    }
    // Without EMF spooling this needs a core sheet on Vista or later with a watermark still set;
    // the first rule never clears it in that case.
    if (s.bConnection && pOemDev->nOverlay_Switch_op == 2 &&
        (pDevOption->nEmfSpool != 0 || (!s.bBeforeVista && s.bCore && pOemDev->bWmk))) {
        pOemDev->bOverlay = 0;
        pOemDev->nOverlay_Switch_op = 0;
        fire(198);
    }
    // The lines were copied into szText, so the table can be unlocked before the box opens.
    if (pTable != nullptr)
        GlobalUnlock(hTable);
    // The settings stay off even when no message is shown.
    if (bFired && !bHeaderEmpty)
        Cst_ShowInfoMessage(hPage, szText);
}

// The SPLWOW64 part runs on every call; the flag in the sheet's work record limits only the
// credentials check. Without a work record that check is skipped.
void UiSheetNotices(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    UiSplWowNotice(hPage);

    PSHEETWORK pWork = UiGetSheetWork(pSheet);
    if (pWork == nullptr || SheetWork_GetCredNotice(pWork) != 0)
        return;
    const PCMNDCDATA pCmnDc = GetCmnDcData();
    const PDEVOPTION pDevOption = UiGetDevOption(pSheet);
    const POEMDEV pOemDev = UiGetPrivDevmode(pSheet);
    const PDEVOPTITEM pTable = GetDevOptItemTable();
    // Any choice other than the disabled one counts as authentication on, including the
    // intermediate server.
    BOOL bAuthOn =
        pDevOption != nullptr &&
        !IsDeviceOptionSelected(pDevOption, pTable, "DevUserAuthentication", "DevUserAuthentic_Dis");
    BOOL bInterServer =
        pDevOption != nullptr &&
        IsDeviceOptionSelected(pDevOption, pTable, "DevUserAuthentication", "DevUserAuthentic_InterSV");
    // Through an intermediate server the model does not offer, neither counts.
    if (bInterServer && (pCmnDc == nullptr || !pCmnDc->Feature.fgInterimAuthenticSetting))
        bAuthOn = bInterServer = FALSE;
    BOOL bPresent;
    if (bInterServer)
        bPresent = MsAuth_ValidateStub(UiGetPrinterHandle(pSheet), pOemDev, pDevOption) == 1;
    else
        bPresent = pOemDev == nullptr || pOemDev->nUserAuthMode == 0 ||
                   (pOemDev->nUserAuthMode == 1 && pOemDev->szAuthUserName[0] != 0);
    if (bAuthOn && !bPresent)
        UiMessageBoxMsg(hPage, 7, 281, 0, MB_ICONWARNING, 0, 0);
    // Set even when no warning was needed, so later pages do not repeat the check.
    SheetWork_SetCredNotice(pWork, 1);
}

// ---- Small helpers ---------------------------------------------------------------------------------------

ULONG_PTR UiPtrToDword(const void* pTable) {
    return reinterpret_cast<ULONG_PTR>(pTable);
}

// The name doubles as the mark of an initialised record. If no row has the asked id, the name
// stays empty while the defaults are still copied and 1 is returned, so a later call does the work
// again.
INT UiInitPerPageList(PINTERSHEETLIST pList, INT nList) {
    if (pList == nullptr || pList->InterSheetListName[0] != 0)
        return 0;
    // The start-up lists may lie at odd addresses: each record is copied out by value.
    const BYTE* pRows = reinterpret_cast<const BYTE*>(GetStartupOptionList144("PerPageSetting", 0));
    for (; pRows != nullptr; pRows += sizeof(OPTLISTITEM)) {
        OPTLISTITEM row;
        memcpy(&row, pRows, sizeof(row));
        if (row.szKey[0] == 0)
            break;
        if (row.nId == nList) {
            // Room for 16 characters and the NUL: a text of 20 characters keeps its first 16.
            WCHAR szName[17];
            lstrcpynW(szName, row.szText, 17);
            memcpy(pList->InterSheetListName, szName, sizeof(szName));
            break;
        }
    }
    memcpy(&pList->TabSettingData, UiGetTabPaperDefaults(), sizeof(pList->TabSettingData));
    return 1;
}

// ---- Exports kept for the export table ------------------------------------------------------------------

extern "C" __declspec(dllexport) INT WINAPI Popup_FaxSendToDlg(LPVOID pArg) {
    UNREFERENCED_PARAMETER(pArg);
    return IDCANCEL;
}

extern "C" __declspec(dllexport) INT WINAPI
    FPB_Request_Abbr(LPVOID pArg1, LPVOID pArg2, LPVOID pArg3, LPVOID pArg4) {
    UNREFERENCED_PARAMETER(pArg1);
    UNREFERENCED_PARAMETER(pArg2);
    UNREFERENCED_PARAMETER(pArg3);
    UNREFERENCED_PARAMETER(pArg4);
    return 0;
}
