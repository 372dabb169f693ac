// Document pages: the hook chain, the change handler, the sub-dialog launch and the change marks.
#include "pagepattern.h"

#include <string.h>

#include "../constraints/cstentry.h"
#include "../framework/uicombo.h"
#include "../framework/uidlgbox.h"
#include "../framework/uidlgctl.h"
#include "../framework/uihints.h"
#include "../framework/uimytabchild.h"
#include "../framework/uimytabpage.h"
#include "../framework/uipagehooks.h"
#include "../framework/uisheet.h"
#include "../presets/easysethooks.h"
#include "../printer/custpaperhook.h"
#include "../startup/uniglobals.h"
#include "../view/viewframe.h"

BOOL Page_RunHooks(INT nViewPageId, INT nDeviceDialogId, PAGECUSTPAPER eCustPaper, HWND hPage, UINT uMsg,
                   WPARAM wParam, LPARAM lParam, INT_PTR* pResult) {
    UiPageCommonHook(hPage, uMsg, wParam, lParam);
    UiSetupTabToolTips(hPage, uMsg, wParam, lParam);
    EasySet_HandlePageMessage(hPage, uMsg, wParam, lParam);
    if (eCustPaper == PAGE_CUSTPAPER_BEFORE_VIEW)
        CustPaper_PageMsgHook(hPage, uMsg, wParam, lParam);
    View_PageHook(nViewPageId, hPage, uMsg, wParam, lParam);
    if (eCustPaper == PAGE_CUSTPAPER_AFTER_VIEW)
        CustPaper_PageMsgHook(hPage, uMsg, wParam, lParam);
    INT_PTR nTaken = 0;
    if (MyTabDeviceHook(nDeviceDialogId, hPage, uMsg, wParam, lParam, &nTaken)) {
        if (pResult)
            *pResult = nTaken;
        return TRUE;
    }
    UiComboDlgHook(hPage, uMsg, wParam, lParam);
    UiSheetNoticeHook(hPage, uMsg, wParam, lParam);
    return FALSE;
}

LPCPROPSHEETPAGEW Page_Context(HWND hPage, UINT uMsg, LPARAM lParam) {
    if (uMsg == WM_INITDIALOG)
        return reinterpret_cast<LPCPROPSHEETPAGEW>(lParam);
    return hPage ? UiGetSheetContext(hPage) : nullptr;
}

void Page_MarkChanged(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    UiMarkPageChanged(hPage, pSheet);
    EasySet_MarkUntitled(hPage, UiGetPrivDevmode(pSheet));
    MyTabSetChanged(hPage, pSheet, 1);
}

BOOL Page_ChangeSetting(HWND hPage, LPCPROPSHEETPAGEW pSheet, HWND hToolTip, INT nDialogId,
                        const PAGESETTING& setting, void (*pfnEnable)(HWND, LPCPROPSHEETPAGEW)) {
    LPBYTE pDev = reinterpret_cast<LPBYTE>(UiGetPrivDevmode(pSheet));
    BYTE abKept[8] = {};
    const size_t cb = setting.cbField <= sizeof(abKept) ? setting.cbField : sizeof(abKept);
    if (!pDev || cb == 0)
        return FALSE;
    memcpy(abKept, pDev + setting.cbOffset, cb);
    if (setting.pfnRead && !setting.pfnRead(hPage, pSheet))
        return FALSE;
    const INT nResult = DoConstraints(0, hPage, hToolTip, setting.wCtrlId, -1, 0);
    if (nResult == 100 || nResult == 101) {
        memcpy(pDev + setting.cbOffset, abKept, cb);
        if (setting.pfnShow)
            setting.pfnShow(hPage, pSheet);
    }
    DispHintControl(hPage, pSheet, nDialogId);
    if (memcmp(abKept, pDev + setting.cbOffset, cb) != 0)
        Page_MarkChanged(hPage, pSheet);
    if (pfnEnable)
        pfnEnable(hPage, pSheet);
    if (setting.nPictureId != 0)
        if (HWND hPicture = GetDlgItem(hPage, setting.nPictureId))
            InvalidateRect(hPicture, nullptr, FALSE);
    DlgInvalidate(hPage);
    return TRUE;
}

INT_PTR Page_RunSubDialog(HWND hPage, LPCPROPSHEETPAGEW pSheet, INT nTemplateId, DLGPROC pfnProc,
                          LPARAM lParam) {
    UiSetSubDlgOpen(pSheet, 1);
    const INT_PTR nResult = MyDialogBox(GetDlgResInst(), hPage, nTemplateId, pfnProc, lParam);
    UiSetSubDlgOpen(pSheet, 0);
    if (nResult == 1)
        Page_MarkChanged(hPage, pSheet);
    return nResult;
}

typedef void(WINAPI* PFN_DrawLogoImage)(HDC hdc, HWND hWnd, LPRECT pRect, INT nKind);

INT_PTR Page_PaintLogo(HWND hPage) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hPage, &ps);
    if (auto pfn = reinterpret_cast<PFN_DrawLogoImage>(GetDDProc(DDPROC_DrawLogoImage))) {
        RECT rc;
        GetClientRect(hPage, &rc);
        pfn(hdc, hPage, &rc, 1);
    }
    EndPaint(hPage, &ps);
    return TRUE;
}

BOOL Page_RunPrinterHooks(INT nDeviceDialogId, HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam,
                          INT_PTR* pResult) {
    UiPageCommonHook(hPage, uMsg, wParam, lParam);
    INT_PTR nTaken = 0;
    if (MyTabDeviceHook(nDeviceDialogId, hPage, uMsg, wParam, lParam, &nTaken)) {
        if (pResult)
            *pResult = nTaken;
        return TRUE;
    }
    UiComboDlgHook(hPage, uMsg, wParam, lParam);
    return FALSE;
}
