// Document pages: the hook chain, the change handler, the sub-dialog launch and the change marks.
#include "pagepattern.h"

#include <string.h>

#include "../constraints/cstentry.h"
#include "../framework/uicombo.h"
#include "../framework/uidlgbox.h"
#include "../framework/uidispstr.h"
#include "../framework/uidlgctl.h"
#include "../framework/uihelp.h"
#include "../framework/uihints.h"
#include "../framework/uimytabchild.h"
#include "../framework/uimytabpage.h"
#include "../framework/uipagehooks.h"
#include "../framework/uisheet.h"
#include "../framework/uisheetwork.h"
#include "../framework/uitext.h"
#include "../presets/easysethooks.h"
#include "../printer/custpaperhook.h"
#include "../startup/uniglobals.h"
#include "../view/viewframe.h"
#include "../view/viewpreview.h"

// Shared plumbing for property pages and their modal sub-dialogs: message hooks, setting changes,
// sub-dialog launches, logo painting, hints and help. A page or dialog procedure first offers each
// message to a hook runner and stops when that returns TRUE, because the device library has then
// answered it. A changed control goes through one of the two change handlers, which edit the
// working private settings in place, run DoConstraints and put the old bytes back if the change is
// declined. Accepted changes, and sub-dialogs that end with 1, meet in Page_MarkChanged.
// Sub-dialogs copy the settings into a backup when they open, so that Cancel has something to
// restore.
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
    // The hooks above have already seen the message when the device library takes it; the combo
    // and notice hooks below have not. Moving a hook across this call changes which messages it
    // gets.
    if (MyTabDeviceHook(nDeviceDialogId, hPage, uMsg, wParam, lParam, &nTaken)) {
        if (pResult)
            *pResult = nTaken;
        return TRUE;
    }
    UiComboDlgHook(hPage, uMsg, wParam, lParam);
    UiSheetNoticeHook(hPage, uMsg, wParam, lParam);
    return FALSE;
}

BOOL Page_RunDialogHooks(INT nDialogId, HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam,
                         INT_PTR* pResult) {
    INT_PTR nTaken = 0;
    // nTaken is a local, so a caller may pass a null pResult and still learn from TRUE that the
    // message was taken.
    if (MyTabDeviceHook(nDialogId, hDlg, uMsg, wParam, lParam, &nTaken)) {
        if (pResult)
            *pResult = nTaken;
        return TRUE;
    }
    UiComboDlgHook(hDlg, uMsg, wParam, lParam);
    return FALSE;
}

LPCPROPSHEETPAGEW Page_Context(HWND hPage, UINT uMsg, LPARAM lParam) {
    // At WM_INITDIALOG the context has not been stored in the window yet, so it can only come from
    // lParam.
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
                        const PAGESETTING& setting, void (*pfnEnable)(HWND, LPCPROPSHEETPAGEW),
                        const PAGECHANGEEXTRA* pExtra) {
    LPBYTE pDev = reinterpret_cast<LPBYTE>(UiGetPrivDevmode(pSheet));
    // The old value is held as raw bytes, so one handler serves fields of different sizes. A
    // cbField above 8 is cut to 8, and 0 ends the handler before anything is read or changed.
    BYTE abKept[8] = {};
    const size_t cb = setting.cbField <= sizeof(abKept) ? setting.cbField : sizeof(abKept);
    if (!pDev || cb == 0)
        return FALSE;
    memcpy(abKept, pDev + setting.cbOffset, cb);
    // The sheet work is fetched only when pExtra is given, since nothing but the overrides uses
    // it.
    PSHEETWORK pWork = pExtra ? UiGetSheetWork(pSheet) : nullptr;
    // The kept bytes are widened with zeros, not with the sign: a 2-byte field holding 5 gives 5,
    // one holding -1 gives 65535.
    ULONGLONG qKept = 0;
    memcpy(&qKept, abKept, cb);
    // The overrides must be set before pfnRead, which overwrites the field; from then on the old
    // value exists only in abKept and in the override.
    if (pExtra && pExtra->nPaperOverride)
        View_SetPaperOverride(pWork, pExtra->nPaperOverride, qKept);
    if (pExtra && pExtra->nPrinterOverride)
        View_SetPrinterOverride(pWork, pExtra->nPrinterOverride, static_cast<DWORD>(qKept));
    auto clearOverrides = [&]() {
        if (pExtra && pExtra->nPaperOverride)
            View_ClearPaperOverride(pWork, pExtra->nPaperOverride);
        if (pExtra && pExtra->nPrinterOverride)
            View_ClearPrinterOverride(pWork, pExtra->nPrinterOverride);
    };
    // A refused read leaves without check, hints or repaint, so the overrides have to be cleared
    // here as well or the preview would keep showing the old value.
    if (setting.pfnRead && !setting.pfnRead(hPage, pSheet)) {
        clearOverrides();
        return FALSE;
    }
    const INT nResult = DoConstraints(0, hPage, hToolTip, setting.wCtrlId, -1, 0);
    // Runs before the result is looked at, so this step still finds the new value in the settings
    // even when the change is about to be undone.
    if (pExtra && pExtra->pfnAfterCheck)
        pExtra->pfnAfterCheck(hPage, pSheet);
    if (nResult == 100 || nResult == 101) {
        // The bytes go back before pfnShow runs, because the show step sets the control from the
        // settings.
        memcpy(pDev + setting.cbOffset, abKept, cb);
        if (setting.pfnShow)
            setting.pfnShow(hPage, pSheet);
    }
    clearOverrides();
    DispHintControl(hPage, pSheet, nDialogId);
    // Compared after a possible undo, so a declined change does not mark the page. Going from 3 to
    // 4 and being put back to 3 compares equal; an accepted 4 differs and marks it.
    if (memcmp(abKept, pDev + setting.cbOffset, cb) != 0)
        Page_MarkChanged(hPage, pSheet);
    if (pfnEnable)
        pfnEnable(hPage, pSheet);
    // Tested before the picture lookup because PAGE_NO_REPAINT is -1, which would otherwise pass
    // the test against 0 and be used as a control id.
    if (setting.nPictureId == PAGE_NO_REPAINT)
        return TRUE;
    if (setting.nPictureId != 0)
        if (HWND hPicture = GetDlgItem(hPage, setting.nPictureId))
            InvalidateRect(hPicture, nullptr, FALSE);
    DlgInvalidate(hPage);
    return TRUE;
}

BOOL Page_ChangeSettingEx(HWND hPage, LPCPROPSHEETPAGEW pSheet, HWND hToolTip, INT nDialogId,
                          const PAGECHANGE& change, void (*pfnEnable)(HWND, LPCPROPSHEETPAGEW)) {
    LPBYTE pDev = reinterpret_cast<LPBYTE>(UiGetPrivDevmode(pSheet));
    PSHEETWORK pWork = pSheet ? UiGetSheetWork(pSheet) : nullptr;
    const PAGESETTING& s = change.setting;
    BYTE abKept[8] = {}, abKept2[8] = {};
    const size_t cb = s.cbField <= sizeof(abKept) ? s.cbField : sizeof(abKept);
    const size_t cb2 = change.cbField2 <= sizeof(abKept2) ? change.cbField2 : sizeof(abKept2);
    if (!pDev || cb == 0)
        return FALSE;
    memcpy(abKept, pDev + s.cbOffset, cb);
    if (cb2)
        memcpy(abKept2, pDev + change.cbOffset2, cb2);
    // Each override takes its value from its own field, which need not be the one being changed.
    // The loop has to finish before pfnRead so that the old values are captured.
    for (UINT i = 0; i < change.nOverrides; i++) {
        const PAGEOVERRIDE& o = change.pOverrides[i];
        ULONGLONG q = 0;
        memcpy(&q, pDev + o.cbOffset, o.cbField <= sizeof(q) ? o.cbField : sizeof(q));
        View_SetPaperOverride(pWork, o.nEntry, q);
    }
    auto clearOverrides = [&] {
        for (UINT i = 0; i < change.nOverrides; i++)
            View_ClearPaperOverride(pWork, change.pOverrides[i].nEntry);
    };
    if (s.pfnRead && !s.pfnRead(hPage, pSheet)) {
        clearOverrides();
        return FALSE;
    }
    // Runs with the new value in the settings but not yet checked, so adjustments made here are
    // part of what DoConstraints evaluates.
    if (change.pfnBeforeCheck)
        change.pfnBeforeCheck(hPage, pSheet);
    const INT nResult = DoConstraints(0, hPage, hToolTip, s.wCtrlId, -1, 0);
    if (change.pfnAfterCheck)
        change.pfnAfterCheck(hPage, pSheet);
    if (nResult == 100 || nResult == 101) {
        memcpy(pDev + s.cbOffset, abKept, cb);
        // The second field goes back together with the first, before pfnShow, so the show step
        // never sees one old and one new value.
        if (cb2)
            memcpy(pDev + change.cbOffset2, abKept2, cb2);
        if (s.pfnShow)
            s.pfnShow(hPage, pSheet);
    }
    // Comes after the undo, so the second evaluation works on the values that will stay. Its
    // result is not used.
    if (change.bSecondPass)
        DoConstraints(0, hPage, hToolTip, 0, -1, 0);
    clearOverrides();
    DispHintControl(hPage, pSheet, nDialogId);
    // The first field alone decides: pfnAfterChange and the marks are skipped when it ends up
    // equal to its old value. pfnAfterChange runs first, so its edits are in the settings when the
    // page is marked.
    if (memcmp(abKept, pDev + s.cbOffset, cb) != 0) {
        if (change.pfnAfterChange)
            change.pfnAfterChange(hPage, pSheet);
        Page_MarkChanged(hPage, pSheet);
    }
    if (change.pfnAlways)
        change.pfnAlways(hPage, pSheet);
    if (pfnEnable)
        pfnEnable(hPage, pSheet);
    if (s.nPictureId != 0)
        if (HWND hPicture = GetDlgItem(hPage, s.nPictureId))
            InvalidateRect(hPicture, nullptr, FALSE);
    DlgInvalidate(hPage);
    return TRUE;
}

INT_PTR Page_RunSubDialog(HWND hPage, LPCPROPSHEETPAGEW pSheet, INT nTemplateId, DLGPROC pfnProc,
                          LPARAM lParam) {
    // The mark has to surround the whole modal call; it is taken off before the page is marked
    // changed, and whatever the end code is.
    UiSetSubDlgOpen(pSheet, 1);
    const INT_PTR nResult = MyDialogBox(GetDlgResInst(), hPage, nTemplateId, pfnProc, lParam);
    UiSetSubDlgOpen(pSheet, 0);
    if (nResult == 1)
        Page_MarkChanged(hPage, pSheet);
    return nResult;
}

INT_PTR Page_OnApply(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    (void)hPage;
    UiCallOemCallback(pSheet, 6);
    return 0;
}

void Page_DrawLogo(HWND hWnd, const PAINTSTRUCT* pPaint, INT nKind) {
    if (!pPaint)
        return;
    // The painter is looked up at each call and may be absent; the background then simply stays as
    // it is.
    if (auto pfn = reinterpret_cast<PFN_DrawLogoImage>(GetDDProc(DDPROC_DrawLogoImage))) {
        RECT rc;
        GetClientRect(hWnd, &rc);
        pfn(pPaint->hdc, hWnd, &rc, nKind);
    }
}

INT_PTR Page_PaintLogo(HWND hPage, INT nKind) {
    PAINTSTRUCT ps;
    // BeginPaint and EndPaint run even when no logo can be drawn. They validate the window;
    // without them Windows would keep sending WM_PAINT.
    BeginPaint(hPage, &ps);
    Page_DrawLogo(hPage, &ps, nKind);
    EndPaint(hPage, &ps);
    return TRUE;
}

INT Page_AskChangeMessage(INT nEntry) {
    constexpr size_t kEntryChars = 350;
    HGLOBAL hTable = GetChgMessageStrTable();
    // Entries 0 and 1 are the caption and the lead text, so the first entry that can be asked for
    // is 2.
    if (!hTable || nEntry < 2)
        return 0;
    const size_t cchTable = GlobalSize(hTable) / sizeof(WCHAR);
    // The table is a row of fixed blocks of 350 characters, so entry 2 needs at least 3 * 350 =
    // 1050 characters. A shorter table is refused before it is locked.
    if (cchTable < (static_cast<size_t>(nEntry) + 1) * kEntryChars)
        return 0;
    const WCHAR* pTable = static_cast<const WCHAR*>(GlobalLock(hTable));
    if (!pTable)
        return 0;
    auto entry = [&](size_t n, WCHAR* pOut) {
        memcpy(pOut, pTable + n * kEntryChars, kEntryChars * sizeof(WCHAR));
        // The last character of the copy is overwritten with a terminator, so an entry that fills
        // its block loses that character instead of running on.
        pOut[kEntryChars - 1] = 0;
    };
    WCHAR szCaption[kEntryChars], szLead[kEntryChars], szEntry[kEntryChars];
    entry(0, szCaption);
    entry(1, szLead);
    entry(static_cast<size_t>(nEntry), szEntry);
    // The three texts are local copies by now, so the table can be unlocked before the message box
    // waits for the user.
    GlobalUnlock(hTable);
    if (szEntry[0] == 0)
        return 0;
    // Lead and entry have at most 349 characters each, so together with the terminator they need
    // 699 of the 700 places.
    WCHAR szText[2 * kEntryChars] = {};
    const size_t nLead = lstrlenW(szLead);
    memcpy(szText, szLead, nLead * sizeof(WCHAR));
    memcpy(szText + nLead, szEntry, (lstrlenW(szEntry) + 1) * sizeof(WCHAR));
    UiExpandNewlineEscapes(szText);
    return MessageBoxW(GetActiveWindow(), szText, szCaption, MB_ICONQUESTION | MB_YESNO);
}

BOOL Dlg_RunHook(INT nDialogId, HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam, INT_PTR* pResult) {
    INT_PTR nTaken = 0;
    if (!MyTabDeviceHook(nDialogId, hDlg, uMsg, wParam, lParam, &nTaken))
        return FALSE;
    if (pResult)
        *pResult = nTaken;
    return TRUE;
}

LPCPROPSHEETPAGEW Dlg_InitTexts(HWND hDlg, INT nDialogId, LPCSTR pszTable, LPARAM lParam) {
    // Stored first because UiGetSheetContext on the next line reads the context back from the
    // window.
    SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
    LPCPROPSHEETPAGEW pSheet = UiGetSheetContext(hDlg);
    ReplaceDlgDispStringCmnItem(hDlg, GetDispStrTable("Property_0", 0), nDialogId,
                                const_cast<PROPSHEETPAGEW*>(pSheet));
    // The dialog's own strings come after the common ones, so they win for a control that both
    // tables name.
    ReplaceDlgDispString(hDlg, pszTable ? GetDispStrTable(pszTable, 0) : GetDispStrTableById(nDialogId));
    return pSheet;
}

LPCPROPSHEETPAGEW Dlg_InitCommon(HWND hDlg, INT nDialogId, LPCSTR pszTable, LPARAM lParam) {
    LPCPROPSHEETPAGEW pSheet = Dlg_InitTexts(hDlg, nDialogId, pszTable, lParam);
    DispHintControl(hDlg, pSheet, nDialogId);
    POEMDEV pDev = UiGetPrivDevmode(pSheet);
    POEMDEV pBackup = UiGetDlgBackupDevmode(pSheet);
    // The copy is what Cancel later restores. It is skipped when both pointers name the same
    // block, since memcpy must not be given overlapping memory.
    if (pDev && pBackup && pDev != pBackup)
        memcpy(pBackup, pDev, OEMDEV_SIZE);
    if (PSHEETWORK pWork = UiGetSheetWork(pSheet))
        SheetWork_Write<DWORD>(pWork, SHEETWORK_DLGFLAGS,
                               SheetWork_Read<DWORD>(pWork, SHEETWORK_DLGFLAGS) & ~static_cast<DWORD>(1));
    return pSheet;
}

INT Dlg_DrawHintItem(HWND hDlg, WPARAM wCtrlId, const DRAWITEMSTRUCT* pDraw) {
    if (wCtrlId != HINT_ICON_ID || !pDraw)
        return 0;
    HintDrawHintIcon(hDlg, pDraw);
    return 1;
}

INT_PTR Dlg_ShowHelp(UINT uMsg, WPARAM wParam, LPARAM lParam, const DWORD* pHelpTable) {
    // The two messages carry the window differently: WM_HELP in the HELPINFO behind lParam,
    // WM_CONTEXTMENU directly in wParam.
    if (uMsg == WM_HELP) {
        if (const HELPINFO* pInfo = reinterpret_cast<const HELPINFO*>(lParam))
            UiShowHelp(static_cast<HWND>(pInfo->hItemHandle), HELP_WM_HELP, UiPtrToDword(pHelpTable));
    } else if (uMsg == WM_CONTEXTMENU) {
        UiShowHelp(reinterpret_cast<HWND>(wParam), HELP_CONTEXTMENU, UiPtrToDword(pHelpTable));
    }
    return FALSE;
}

void Basic_DlgEnableStub(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    (void)hDlg;
    (void)pSheet;
}

INT_PTR CALLBACK Page_PendingDialogProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    const INT nId = static_cast<INT>(GetWindowLongPtrW(hDlg, GWLP_ID) & 0xFFFF);
    INT_PTR nTaken = 0;
    if (Dlg_RunHook(nId, hDlg, uMsg, wParam, lParam, &nTaken))
        return nTaken;
    switch (uMsg) {
    case WM_INITDIALOG:
        Dlg_InitCommon(hDlg, nId, nullptr, lParam);
        return TRUE;
    case WM_DRAWITEM:
        return Dlg_DrawHintItem(hDlg, wParam, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    case WM_COMMAND:
        // The whole wParam is compared, so the notification code in its high word must be 0, as it
        // is for a button click.
        if (wParam == IDOK) {
            EndDialog(hDlg, 1);
            return TRUE;
        }
        if (wParam == IDCANCEL)
            return Dlg_CancelRestoreDMode(hDlg, UiGetSheetContext(hDlg));
        return FALSE;
    default:
        return FALSE;
    }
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

void Dlg_DrawMaskedIcon(HDC hdc, UINT nImage, UINT nMask, INT nRow, INT x, INT y) {
    HINSTANCE hRes = GetImgResInst();
    if (!hRes)
        return;
    HBITMAP hImage = LoadBitmapW(hRes, MAKEINTRESOURCEW(nImage));
    HBITMAP hMask = LoadBitmapW(hRes, MAKEINTRESOURCEW(nMask));
    // The memory DC is made only when both strips are loaded, so a mask is never drawn without its
    // image.
    HDC hMem = (hImage && hMask) ? CreateCompatibleDC(hdc) : nullptr;
    if (hMem) {
        HGDIOBJ hOld = SelectObject(hMem, hMask);
        // SRCAND with the mask blackens the picture's shape and keeps the background where the
        // mask is white; SRCINVERT then puts the image into the black part. Row 2 starts at y = 32
        // in both strips.
        BitBlt(hdc, x, y, 16, 16, hMem, 0, nRow * 16, SRCAND);
        SelectObject(hMem, hImage);
        BitBlt(hdc, x, y, 16, 16, hMem, 0, nRow * 16, SRCINVERT);
        // The old bitmap is selected back before the deletes below, because GDI does not delete a
        // bitmap that is still selected into a DC.
        SelectObject(hMem, hOld);
        DeleteDC(hMem);
    }
    if (hImage)
        DeleteObject(hImage);
    if (hMask)
        DeleteObject(hMask);
}
