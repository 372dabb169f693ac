// Document pages: what every page procedure does the same way. The hook chain in front of a page's own
// dispatch, the change of one setting around the constraint engine, the launch of a modal sub-dialog and the
// marks of a changed page. The Basics page, My Tab and the later document pages call these; none of them
// keeps its own copy.
#pragma once

#include <windows.h>

#include <prsht.h>

#include <stddef.h>

#include "../framework/uidlgcancel.h"

// Where a page runs the custom-paper hook: after the page-view hook (My Tab, Basics) or before it (Layout,
// Finishing).
enum PAGECUSTPAPER { PAGE_CUSTPAPER_AFTER_VIEW = 0, PAGE_CUSTPAPER_BEFORE_VIEW = 1 };

// Offers a message to the hooks in their order: UiPageCommonHook, UiSetupTabToolTips, the preset hook, the
// page-view hook (nViewPageId) and the custom-paper hook (in the place given), the device library's dialog
// hook (nDeviceDialogId), UiComboDlgHook and UiSheetNoticeHook. TRUE when the device library took the
// message: the page returns *pResult at once and runs nothing of its own, WM_INITDIALOG included.
BOOL Page_RunHooks(INT nViewPageId, INT nDeviceDialogId, PAGECUSTPAPER eCustPaper, HWND hPage, UINT uMsg,
                   WPARAM wParam, LPARAM lParam, INT_PTR* pResult);

// The hooks of a page's modal sub-dialog: the device library's dialog hook (nDialogId), then
// UiComboDlgHook. TRUE when the device library took the message: the dialog returns *pResult at once.
BOOL Page_RunDialogHooks(INT nDialogId, HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam, INT_PTR* pResult);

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
    INT nPictureId; // a picture control repainted before the page (0: none; PAGE_NO_REPAINT: neither)
} PAGESETTING;
// A change after which neither a picture nor the page is repainted.
#define PAGE_NO_REPAINT (-1)

// The change handler: keep the field, read the control, DoConstraints for the control; on 100 (declined) or
// 101 (refused) the kept value goes back and is shown; the hints; a value that now differs marks the page
// changed; then pfnEnable and the repaint. FALSE when the read step refused, else TRUE.
// With pExtra: the page-view entry that shows the kept value while the check runs (paper or printer view,
// 0 none), and what runs right after the evaluation, before a declined value goes back.
typedef struct _PAGECHANGEEXTRA {
    UINT nPaperOverride;
    UINT nPrinterOverride;
    void (*pfnAfterCheck)(HWND hPage, LPCPROPSHEETPAGEW pSheet);
} PAGECHANGEEXTRA;
BOOL Page_ChangeSetting(HWND hPage, LPCPROPSHEETPAGEW pSheet, HWND hToolTip, INT nDialogId,
                        const PAGESETTING& setting, void (*pfnEnable)(HWND, LPCPROPSHEETPAGEW),
                        const PAGECHANGEEXTRA* pExtra = nullptr);

// A preview override entry (VIEWPAPEROVR) and the settings field whose old value it carries while a change
// is evaluated.
typedef struct _PAGEOVERRIDE {
    UINT nEntry;
    size_t cbOffset;
    size_t cbField; // 1 or 2 bytes
} PAGEOVERRIDE;

// A change with more steps around the evaluation: preview overrides set from the old values before the read
// and cleared after the evaluation, a second field kept and put back with the first, a step between the read
// and the evaluation, a second evaluation (control id 0), steps when the field changed (before the marks)
// and steps that always run before the enable refresh.
typedef struct _PAGECHANGE {
    PAGESETTING setting;
    const PAGEOVERRIDE* pOverrides;
    UINT nOverrides;
    size_t cbOffset2; // the second field (cbField2 0: none)
    size_t cbField2;
    void (*pfnBeforeCheck)(HWND hPage, LPCPROPSHEETPAGEW pSheet);
    void (*pfnAfterCheck)(HWND hPage, LPCPROPSHEETPAGEW pSheet); // before the result is looked at
    BOOL bSecondPass;
    void (*pfnAfterChange)(HWND hPage, LPCPROPSHEETPAGEW pSheet);
    void (*pfnAlways)(HWND hPage, LPCPROPSHEETPAGEW pSheet);
} PAGECHANGE;

// The change handler with those steps: keep, override, read (FALSE: refused, the overrides cleared), the
// step before the check, DoConstraints for the control, the step after it, on 100 or 101 both kept fields
// back and shown, the second pass, overrides cleared, the hints; when the first field differs the
// after-change steps and the page's change marks; the steps that always run, pfnEnable and the repaint. FALSE
// when the read refused.
BOOL Page_ChangeSettingEx(HWND hPage, LPCPROPSHEETPAGEW pSheet, HWND hToolTip, INT nDialogId,
                          const PAGECHANGE& change, void (*pfnEnable)(HWND, LPCPROPSHEETPAGEW));

// A modal sub-dialog of a page through MyDialogBox, between the sheet's sub-dialog marks (the preview paints
// the snapshot meanwhile). End code 1 (OK) marks the page changed. The launcher's result.
INT_PTR Page_RunSubDialog(HWND hPage, LPCPROPSHEETPAGEW pSheet, INT nTemplateId, DLGPROC pfnProc,
                          LPARAM lParam);

// WM_PAINT of a page: the device library's logo of the kind over the client area (1 Basics and My Tab, 2
// Layout, 3 Cover Page, 6 Quality). TRUE.
INT_PTR Page_PaintLogo(HWND hPage, INT nKind = 1);
// Inside a paint: the window's client rectangle given to the device library's logo painter with the paint's
// device context and the kind; nothing when it has none.
void Page_DrawLogo(HWND hWnd, const PAINTSTRUCT* pPaint, INT nKind);

// A question of the change-message table: entry 1 followed by entry nEntry, each backslash-n turned into a
// line break, entry 0 as caption, MB_ICONQUESTION | MB_YESNO, owned by the active window. IDYES or IDNO; 0
// (nothing shown) when the table or entry nEntry cannot be read.
INT Page_AskChangeMessage(INT nEntry);

// ---- Sub-dialogs of the pages
// ------------------------------------------------------------------------------ What every modal sub-dialog
// of a page does the same way. A dialog procedure starts with Dlg_RunHook (the device library's dialog hook:
// TRUE when it took the message; return *pResult then), handles WM_INITDIALOG with Dlg_InitCommon, Cancel
// with Dlg_CancelRestoreDMode and help with Dlg_ShowHelp.

// The device library's DDProc_DlgProc with the dialog id; TRUE when it took the message.
BOOL Dlg_RunHook(INT nDialogId, HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam, INT_PTR* pResult);
// WM_INITDIALOG: the context into DWLP_USER, the common items and then the dialog's own display strings
// (pszTable; null: by the dialog id), the hint area, the working private settings into the dialog backup,
// bit 0 of the dialog flag word cleared. The context.
LPCPROPSHEETPAGEW Dlg_InitCommon(HWND hDlg, INT nDialogId, LPCSTR pszTable, LPARAM lParam);
// Its first steps only: the context into DWLP_USER, the common items and the dialog's own display strings.
// For a dialog opened from another sub-dialog, which keeps its own backup and leaves the sheet's to the
// dialog beneath. The context.
LPCPROPSHEETPAGEW Dlg_InitTexts(HWND hDlg, INT nDialogId, LPCSTR pszTable, LPARAM lParam);
// Cancel: Dlg_CancelRestoreDMode (framework/uidlgcancel.h).
// WM_DRAWITEM of a sub-dialog (wParam, the draw record): the hint area's stop icon when the item is 1015: 1,
// else 0.
INT Dlg_DrawHintItem(HWND hDlg, WPARAM wCtrlId, const DRAWITEMSTRUCT* pDraw);
// WM_HELP (HELP_WM_HELP on the item's window) and WM_CONTEXTMENU (HELP_CONTEXTMENU on wParam's window) with
// the dialog's help table. FALSE.
INT_PTR Dlg_ShowHelp(UINT uMsg, WPARAM wParam, LPARAM lParam, const DWORD* pHelpTable);
// One 16 x 16 picture of a strip of the image library (row nRow, 16 pixels a row) at (x, y): the mask strip
// with SRCAND, then the image strip with SRCINVERT. Nothing is drawn when a strip cannot be loaded.
void Dlg_DrawMaskedIcon(HDC hdc, UINT nImage, UINT nMask, INT nRow, INT x, INT y);
// The enable refresh of dialogs whose controls are always enabled: nothing to do.
void Basic_DlgEnableStub(HWND hDlg, LPCPROPSHEETPAGEW pSheet);
// A sub-dialog whose own procedure another part of the driver provides: the texts and hint area, then OK (1)
// or Cancel (2, the backup put back). The launch site stays where it belongs.
INT_PTR CALLBACK Page_PendingDialogProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// PSN_APPLY of the pages that store nothing themselves: a plug-in host hears "apply now". 0, the apply is
// never refused.
INT_PTR Page_OnApply(HWND hPage, LPCPROPSHEETPAGEW pSheet);

// The hook chain of a printer page (Configure, Settings): UiPageCommonHook, the device library's dialog
// hook (nDeviceDialogId), UiComboDlgHook. TRUE when the device library took the message: the page returns
// *pResult at once.
BOOL Page_RunPrinterHooks(INT nDeviceDialogId, HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam,
                          INT_PTR* pResult);
