// Document pages: what every page procedure does the same way. The hook chain in front of a page's own
// dispatch, the change of one setting around the constraint engine, the launch of a modal sub-dialog and the
// marks of a changed page. The Basics page, My Tab and the later document pages call these; none of them
// keeps its own copy.
#pragma once

#include <windows.h>

#include <prsht.h>

#include <stddef.h>

// Where a page runs the custom-paper hook: after the page-view hook (My Tab, Basics) or before it (Layout,
// Finishing).
enum PAGECUSTPAPER { PAGE_CUSTPAPER_AFTER_VIEW = 0, PAGE_CUSTPAPER_BEFORE_VIEW = 1 };

// Offers a message to the hooks in their order: UiPageCommonHook, UiSetupTabToolTips, the preset hook, the
// page-view hook (nViewPageId) and the custom-paper hook (in the place given), the device library's dialog
// hook (nDeviceDialogId), UiComboDlgHook and UiSheetNoticeHook. TRUE when the device library took the
// message: the page returns *pResult at once and runs nothing of its own, WM_INITDIALOG included.
BOOL Page_RunHooks(INT nViewPageId, INT nDeviceDialogId, PAGECUSTPAPER eCustPaper, HWND hPage, UINT uMsg,
                   WPARAM wParam, LPARAM lParam, INT_PTR* pResult);

// The page's context: lParam at WM_INITDIALOG, else what the page keeps in DWLP_USER (null before it).
LPCPROPSHEETPAGEW Page_Context(HWND hPage, UINT uMsg, LPARAM lParam);

// A change of the page: the sheet's Apply button (through the My Tab page while hosted), the preset combo's
// "Untitled" entry and the My Tab record's changed flag.
void Page_MarkChanged(HWND hPage, LPCPROPSHEETPAGEW pSheet);

// One setting of a page as the change handler sees it: the bytes of its field in the working private
// settings, the control's read step (FALSE: refused, the handler ends) and show step, and what runs after
// the evaluation (the page's enable refresh; a picture to repaint).
typedef struct _PAGESETTING {
    WORD wCtrlId;    // the control whose change is evaluated
    size_t cbOffset; // of the field in OEMDEV
    size_t cbField;  // 1, 2 or 4 bytes (at most 8)
    BOOL (*pfnRead)(HWND hPage, LPCPROPSHEETPAGEW pSheet);
    void (*pfnShow)(HWND hPage, LPCPROPSHEETPAGEW pSheet);
    INT nPictureId; // a picture control repainted before the page (0: none)
} PAGESETTING;

// The change handler: keep the field, read the control, DoConstraints for the control; on 100 (declined) or
// 101 (refused) the kept value goes back and is shown; the hints; a value that now differs marks the page
// changed; then pfnEnable and the repaint. FALSE when the read step refused, else TRUE.
BOOL Page_ChangeSetting(HWND hPage, LPCPROPSHEETPAGEW pSheet, HWND hToolTip, INT nDialogId,
                        const PAGESETTING& setting, void (*pfnEnable)(HWND, LPCPROPSHEETPAGEW));

// A modal sub-dialog of a page through MyDialogBox, between the sheet's sub-dialog marks (the preview paints
// the snapshot meanwhile). End code 1 (OK) marks the page changed. The launcher's result.
INT_PTR Page_RunSubDialog(HWND hPage, LPCPROPSHEETPAGEW pSheet, INT nTemplateId, DLGPROC pfnProc,
                          LPARAM lParam);

// WM_PAINT of a page: the device library's logo over the client area. TRUE.
INT_PTR Page_PaintLogo(HWND hPage);

// The hook chain of a printer page (Configure, Settings): UiPageCommonHook, the device library's dialog
// hook (nDeviceDialogId), UiComboDlgHook. TRUE when the device library took the message: the page returns
// *pResult at once.
BOOL Page_RunPrinterHooks(INT nDeviceDialogId, HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam,
                          INT_PTR* pResult);
