// The Watermark/Overlay page: start, end, activation, leaving, apply, help, owner-drawn items, the commands
// of the watermark and stamp sections and the Default button.
#include "wopage.h"

#include <commctrl.h>

#include <cmndcdata.h>
#include <drvdefaults.h>
#include <drvrecords.h>
#include <gdifonts.h>
#include <printerkey.h>
#include <wmstore.h>

#include <stddef.h>
#include <string.h>

#include <memory>

#include "../auth/dlgcombo.h"
#include "../constraints/cstentry.h"
#include "../constraints/cstneighbours.h"
#include "../devmode/devmode.h"
#include "../framework/uicliptest.h"
#include "../framework/uidispstr.h"
#include "../framework/uidlgbox.h"
#include "../framework/uidlgctl.h"
#include "../framework/uihelp.h"
#include "../framework/uihints.h"
#include "../framework/uimytabhooks.h"
#include "../framework/uimsgbox.h"
#include "../framework/uimytabpage.h"
#include "../framework/uipagehooks.h"
#include "../framework/uirights.h"
#include "../framework/uisheet.h"
#include "../framework/uisheetwork.h"
#include "../framework/uistopicons.h"
#include "../framework/uistopicontips.h"
#include "../pages/pagepattern.h"
#include "../presets/easysethooks.h"
#include "../presets/wmsheetlists.h"
#include "../startup/uniglobals.h"
#include "../framework/uieditrules.h"
#include "../stamps/cpdlgs.h"
#include "../stamps/cplists.h"
#include "../stamps/hfdetaildlg.h"
#include "../stamps/hfdevlist.h"
#include "../stamps/stampdlgs.h"
#include "../stamps/stampdlgutil.h"
#include "../view/viewfit.h"
#include "../view/viewframe.h"
#include "../view/viewwmark.h"
#include "ovldevlist.h"
#include "ovlsection.h"
#include "ovlsheet.h"
#include "wmdialog.h"
#include "wmeditor.h"
#include "wocliptest.h"
#include "worefresh.h"

namespace {

// Runs a property page whose controls mirror fields of the private devmode. Prc_DocWOProc offers a
// message to the shared hooks first, then routes it to start, end, activation, commands or
// drawing. A typical command keeps the old field, reads the control into the devmode, runs
// DoConstraints, puts the old value back on result 100 or 101, then marks the page changed and
// refreshes control states. The tool window, the preview and a count of open pages live in the
// sheet work block. List items carry pointers into the sheet's tables, so lists are filled before
// selections are shown or read.
constexpr INT kPage = WO_PAGE_ID;
constexpr INT kTexts = WO_TEXT_ID;
// The stop icons of the page drawn whatever the description says, and those it offers only with a feature.
const INT kStopIcons[] = {2215, 2216, 2523, 2533, 1219, 2193, 3105};

// A null sheet gives a null devmode, so callers test this one result instead of the sheet and the
// devmode separately.
POEMDEV Dev(LPCPROPSHEETPAGEW pSheet) {
    return pSheet ? UiGetPrivDevmode(pSheet) : nullptr;
}

PSHEETWORK Work(LPCPROPSHEETPAGEW pSheet) {
    return pSheet ? UiGetSheetWork(pSheet) : nullptr;
}

const CMNDCFEATURE* Features() {
    const CMNDCDATA* p = GetCmnDcData();
    return p ? &p->Feature : nullptr;
}

// Reads the handle InitDialog stored. When MyTabIsActive answers nonzero, InitDialog writes none,
// and the slot keeps whatever it held before.
HWND ToolWnd(LPCPROPSHEETPAGEW pSheet) {
    PSHEETWORK pWork = Work(pSheet);
    return pWork ? SheetWork_Read<HWND>(pWork, SHEETWORK_WO_TOOLWND) : nullptr;
}

// The preview belongs to the sheet work block and is shared by the open pages counted there.
// Callers borrow it; Destroy frees it with the last page.
PWMPREVIEW Preview(LPCPROPSHEETPAGEW pSheet) {
    PSHEETWORK pWork = Work(pSheet);
    return pWork ? SheetWork_Read<PWMPREVIEW>(pWork, SHEETWORK_WO_PREVIEW) : nullptr;
}

// The watermark of the settings to the preview, the settings panel repainted.
void ShowWatermarkPreview(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return;
    if (PWMPREVIEW pPreview = Preview(pSheet)) {
        // The preview is handed the address of a local copy that ends with this block, so
        // View_WmPreviewSetWatermark must not hold on to the pointer.
        WMINFO wm;
        memcpy(&wm, &p->WmkInfo, sizeof(wm));
        View_WmPreviewSetWatermark(pPreview, &wm);
    }
    DlgInvalidateItem(hPage, 1123);
}

// With no model description the answer is false, and numbering then falls back to bNumbering.
bool NumberingIsPrn() {
    const CMNDCFEATURE* f = Features();
    return f && f->nDateTimePage_DlgType == 4;
}

// Chooses which of two devmode bytes check box 2338 stands for. Showing, reading and the click
// handler all come through here, so they act on the same byte; OnDefault makes the same choice for
// itself. The devmode must not be null, which the callers test first.
BYTE* NumberingField(POEMDEV p) {
    return NumberingIsPrn() ? &p->DateTimePageNo.bNumberingPRN : &p->bNumbering;
}

// Models of copy-protect kind 2 offer the option list 3175 (on the page templates that carry it); only they
// know the password-protected option.
constexpr BYTE kPasswordCopy = 2;
bool OffersCopyProtectOptions() {
    const CMNDCFEATURE* f = Features();
    return f && f->nCopyProtect == 2;
}
// The list is filled and selected only if the model offers it and the template carries it.
// OnCopyProtectCheck asks only about the model, so the password demand also holds on a template
// without the list.
bool HasCopyProtectOptions(HWND hPage) {
    return OffersCopyProtectOptions() && DlgHasItem(hPage, 3175);
}

// ---- Show and read steps ----------------------------------------------------------------------------------

void ShowWmk(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    // The show steps copy a field to its control and also serve as undo steps: a handler restores
    // the field after a refused change and then calls the matching one.
    if (POEMDEV p = Dev(pSheet))
        DlgShowCheck(hPage, 1208, p->bWmk);
}
void ShowHeadFooter(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    if (POEMDEV p = Dev(pSheet))
        DlgShowCheck(hPage, 1202, p->bHeadFooter);
}
void ShowCopyProtect(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    if (POEMDEV p = Dev(pSheet))
        DlgShowCheck(hPage, 1164, p->bCopyProtect);
}
void ShowNumbering(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    if (POEMDEV p = Dev(pSheet))
        DlgShowCheck(hPage, 2338, *NumberingField(p));
}
void ShowDateTime(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    if (POEMDEV p = Dev(pSheet))
        DlgShowCheck(hPage, 2113, p->DateTimePageNo.bDateTime);
}
void ShowPageNo(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    if (POEMDEV p = Dev(pSheet))
        DlgShowCheck(hPage, 2114, p->DateTimePageNo.bPageNo);
}

// A null field or a template without the control changes nothing and still answers TRUE, so the
// document keeps a value the page cannot show. Otherwise the field becomes exactly 1 or 0.
BOOL ReadCheckInto(HWND hPage, INT nId, BYTE* pField) {
    if (pField && DlgHasItem(hPage, nId))
        *pField = DlgIsChecked(hPage, nId) ? 1 : 0;
    return TRUE;
}
BOOL ReadWmk(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return FALSE;
    // Switching on also takes the selected watermark into WmkInfo and wWmkListPos, because the fit
    // below measures that text. If the selection cannot be read, the earlier watermark stays.
    // Switching off leaves both fields alone, so the choice survives.
    if (DlgIsChecked(hPage, 1208)) {
        p->bWmk = 1;
        Wm_ReadListSelection(hPage, pSheet);
    } else {
        p->bWmk = 0;
    }
    // The fit runs before the rules judge the change.
    Wm_FitFontPerResolution(pSheet, p);
    return TRUE;
}
BOOL ReadHeadFooter(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    return ReadCheckInto(hPage, 1202, p ? &p->bHeadFooter : nullptr);
}

// The header/footer settings list 2116 (template 104): the sheet's setting rows in their order, named as the
// printer names its settings, each item carrying its row.
void FillHfDevSettings(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    if (!DlgHasItem(hPage, 2116))
        return;
    DlgResetCombo(hPage, 2116);
    DWORD cb = 0;
    // Rows lie cb bytes apart, and cb may be larger than OPTLISTITEM, so the loop steps by cb and
    // not by the struct size. A cb smaller than the struct lists nothing.
    const BYTE* pb = Hf_GetDevSettingRows(pSheet, &cb);
    for (INT i = 0; pb && cb >= sizeof(OPTLISTITEM) && pb[offsetof(OPTLISTITEM, szKey)] != 0 &&
                    i < static_cast<INT>(HFDEV_ENTRIES);
         i++, pb += cb) {
        WCHAR szText[49] = {};
        Stamp_RowText(pb, szText);
        // A failed add returns a negative index and gets no row pointer. The pointers that are
        // stored lead into the sheet's rows, so those rows must outlive the combo's contents.
        const LRESULT n = DlgAddComboString(hPage, 2116, 0, szText);
        if (n >= 0)
            DlgSetComboItemData(hPage, 2116, static_cast<INT>(n), reinterpret_cast<LPARAM>(pb));
    }
}
// The item whose row carries the document's setting; none: no selection.
void ShowHfDevSetting(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (p && DlgHasItem(hPage, 2116))
        Stamp_SelectById(hPage, 2116, p->nHFE_DevSetting);
}
BOOL ReadHfDevSetting(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    // With no item selected the stored setting stays as it was, and the answer is still TRUE.
    INT nId = 0;
    if (p && Stamp_GetSelectedId(hPage, 2116, &nId))
        p->nHFE_DevSetting = static_cast<SHORT>(nId);
    return TRUE;
}
BOOL ReadCopyProtect(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    return ReadCheckInto(hPage, 1164, p ? &p->bCopyProtect : nullptr);
}
BOOL ReadNumbering(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    return ReadCheckInto(hPage, 2338, p ? NumberingField(p) : nullptr);
}
BOOL ReadDateTime(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    return ReadCheckInto(hPage, 2113, p ? &p->DateTimePageNo.bDateTime : nullptr);
}
BOOL ReadPageNo(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    return ReadCheckInto(hPage, 2114, p ? &p->DateTimePageNo.bPageNo : nullptr);
}

// ---- Page start and end -----------------------------------------------------------------------------------

INT_PTR InitDialog(HWND hPage, LPARAM lParam) {
    // Command refuses messages while DWLP_USER is 0, so notifications sent before this line change
    // no settings.
    SetWindowLongPtrW(hPage, DWLP_USER, lParam);
    LPCPROPSHEETPAGEW pSheet = reinterpret_cast<LPCPROPSHEETPAGEW>(lParam);
    ReplaceDlgDispStringCmnItem(hPage, GetDispStrTable("Property_0", 0), kTexts,
                                const_cast<PROPSHEETPAGEW*>(pSheet));
    ReplaceDlgDispString(hPage, GetDispStrTableById(kTexts));
    MyTabStoreCtrlRects(hPage, pSheet, kTexts);
    PSHEETWORK pWork = Work(pSheet);
    // A hosted page gets no tool window, hint display or stop icon rectangles from here. Destroy
    // makes the same test before it clears the tool window slot, so the two must stay in step.
    const bool bHosted = MyTabIsActive(pSheet) != 0;
    if (!bHosted) {
        HWND hTool = CreateToolWnd(hPage);
        if (pWork)
            SheetWork_Write<HWND>(pWork, SHEETWORK_WO_TOOLWND, hTool);
        DispHintControl(hPage, pSheet, kPage);
    }
    Wo_HideUnavailable(hPage, pSheet);
    Wm_EnsureFontNames(hPage, pSheet);
    if (pWork) {
        // The 16 custom colours go back to white at each page start, whatever an earlier page of
        // the same sheet left in the work block.
        for (UINT i = 0; i < 16; i++)
            SheetWork_Write<COLORREF>(pWork, SHEETWORK_WO_CUSTCOLORS + i * sizeof(COLORREF), 0x00FFFFFFu);
        // The first open page creates the preview, and later ones just raise the count. A negative
        // count is treated as 0: a stored -1 creates a preview and becomes 1.
        const INT nOpen = SheetWork_Read<INT>(pWork, SHEETWORK_WO_OPENPAGES);
        if (nOpen <= 0)
            SheetWork_Write<PWMPREVIEW>(pWork, SHEETWORK_WO_PREVIEW, View_WmPreviewCreate());
        SheetWork_Write<INT>(pWork, SHEETWORK_WO_OPENPAGES, (nOpen > 0 ? nOpen : 0) + 1);
    }
    Ovl_CheckStoredForms(hPage, pSheet);
    if (!bHosted)
        StoreStopIconRect(hPage, UiGetStopIconTable());
    Ovl_PrepareDevOvlTable(pSheet);
    Wo_PlaceCopyProtect(hPage, pSheet);
    Ovl_CheckSharedFolderMode(pSheet);
    const CMNDCFEATURE* f = Features();
    HANDLE hPrinter = UiGetPrinterHandle(pSheet);
    // This disables the check box and does not touch bWmk, so the document's stored switch stays
    // as it is. The same holds for bCopyProtect below.
    if (IsConnectionPrinter(hPrinter) && !UiIsCoreSheet(pSheet) && Cst_IsSplWow64Host())
        DlgEnableVisibleItem(hPage, 1208, FALSE);
    if (f && f->nCopyProtect == 256 && IsConnectionPrinter(hPrinter) && UiIsCoreSheet(pSheet) &&
        !UiIsVistaOrLater() && Cst_IsSplWow64Host())
        DlgEnableVisibleItem(hPage, 1164, FALSE);
    // FALSE tells the dialog manager not to set the default focus; SetActive moves the focus
    // itself.
    return FALSE;
}

void Destroy(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    Wm_FreeFontNames(pSheet);
    if (PSHEETWORK pWork = Work(pSheet)) {
        // Undoes the count of InitDialog. With two pages open the count goes from 2 to 1 and the
        // preview stays; from 1 to 0 it is freed.
        const INT nOpen = SheetWork_Read<INT>(pWork, SHEETWORK_WO_OPENPAGES) - 1;
        SheetWork_Write<INT>(pWork, SHEETWORK_WO_OPENPAGES, nOpen > 0 ? nOpen : 0);
        if (nOpen <= 0) {
            // LocalFree releases the preview, so View_WmPreviewCreate has to hand out memory from
            // the local heap.
            if (PWMPREVIEW pPreview = SheetWork_Read<PWMPREVIEW>(pWork, SHEETWORK_WO_PREVIEW))
                LocalFree(pPreview);
            // Clearing the slot makes Preview answer null from now on, instead of a pointer to
            // freed memory.
            SheetWork_Write<PWMPREVIEW>(pWork, SHEETWORK_WO_PREVIEW, nullptr);
        }
        if (!MyTabIsActive(pSheet))
            SheetWork_Write<HWND>(pWork, SHEETWORK_WO_TOOLWND, nullptr);
    }
    MyTabFreeCtrlRects(hPage, pSheet, kTexts);
}

// ---- Activation, leaving ----------------------------------------------------------------------------------

void ShowSections(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    // Filling comes before selecting: Wm_FillList empties the list box, which also drops its
    // selection, and Wm_SyncListSelection then sets it from the devmode. List 2116 below follows
    // the same order.
    Wm_FillList(hPage, pSheet);
    ShowWmk(hPage, pSheet);
    Wm_SyncListSelection(hPage, pSheet);
    ShowHeadFooter(hPage, pSheet);
    ShowCopyProtect(hPage, pSheet);
    ShowNumbering(hPage, pSheet);
    if (HasCopyProtectOptions(hPage)) {
        Cp_FillCopyProtectCombo(hPage, pSheet, 3175);
        // This stands between filling and selecting on purpose. It searches the combo's items for
        // the password option, so they must be there already, and it may change the option in the
        // devmode, which the next line then shows.
        Cp_FixDefaultOption(hPage, pSheet);
        Cp_SelectCopyProtectOp(hPage, pSheet, 3175);
    }
    Ovl_ShowSection(hPage, pSheet);
    FillHfDevSettings(hPage, pSheet);
    ShowDateTime(hPage, pSheet);
    ShowPageNo(hPage, pSheet);
    ShowHfDevSetting(hPage, pSheet);
}

INT_PTR SetActive(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return FALSE;
    Ovl_RescanSharedFolder(pSheet);
    // Paper, margins or resolution may have changed on another page since the last fit, and all of
    // them enter the measurement. The result must be ready before the rules run below.
    Wm_FitFontPerResolution(pSheet, p);
    HWND hSheet = GetAncestor(hPage, GA_ROOT);
    // Posted and not sent, so the focus moves to the tab control after this notification has been
    // handled. TRUE says that wParam is a window handle and not a direction.
    PostMessageW(hSheet, WM_NEXTDLGCTL, static_cast<WPARAM>(SendMessageW(hSheet, PSM_GETTABCONTROL, 0, 0)),
                 TRUE);
    if (MyTabIsEnabled(hPage)) {
        MyTabRefreshPage(hPage, pSheet, kPage, 1, 1, 3);
    } else {
        DoConstraints(0, hPage, ToolWnd(pSheet), 0, -1, 0);
        DispHintControl(hPage, pSheet, kPage);
        // Both fixes are tried, whatever the first one answers. Since they may alter settings
        // after the first DoConstraints, the rules and the hints run a second time below on the
        // settled values.
        for (INT (*fix)(LPCPROPSHEETPAGEW) : {FixPosterNoEmf, FixBookletNoEmf})
            if (fix(pSheet)) {
                SendMessageW(GetParent(hPage), PSM_CHANGED, reinterpret_cast<WPARAM>(hPage), 0);
                EasySet_MarkUntitled(hPage, p);
            }
        DoConstraints(0, hPage, ToolWnd(pSheet), 0, -1, 0);
        DispHintControl(hPage, pSheet, kPage);
    }
    if (PWMPREVIEW pPreview = Preview(pSheet)) {
        LONG aSize[2] = {}, aMargins[4] = {};
        // When the size cannot be found, the preview keeps the paper it had before.
        if (UiGetPaperSizeMargins(pSheet, p, nullptr, p->nPaperSize, FALSE, aSize, aMargins)) {
            SIZE siz = {aSize[0], aSize[1]};
            View_WmPreviewSetPaper(pPreview, p->nOrientation == 1, siz);
        }
    }
    ShowWatermarkPreview(hPage, pSheet);
    ShowSections(hPage, pSheet);
    Wo_UpdateControlStates(hPage, pSheet);
    // FALSE leaves the notification unhandled, which lets the activation go ahead.
    return FALSE;
}

// ---- Watermark commands -----------------------------------------------------------------------------------

void OnWatermarkCheck(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    // The field is described by offset and size together with its read and show steps, so one
    // shared routine can serve fields of different widths: 1 byte here, a SHORT for list 2116 in
    // Command. All three parts must speak of the same field.
    const PAGESETTING s = {1208, offsetof(OEMDEV, bWmk), 1, ReadWmk, ShowWmk, 0};
    Page_ChangeSetting(hPage, pSheet, ToolWnd(pSheet), kPage, s, Wo_UpdateControlStates);
    ShowWatermarkPreview(hPage, pSheet);
    DlgInvalidate(hPage);
}

void OnWatermarkList(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return;
    const WORD wKept = p->wWmkListPos;
    // FALSE means that there is no usable selection, or that the item's key is no longer in the
    // sheet's lists. The list is then built again and the first item taken, since the pointers in
    // the old items may be out of date.
    if (!Wm_ReadListSelection(hPage, pSheet)) {
        Wm_FillList(hPage, pSheet);
        p->wWmkListPos = 0;
        Wm_SyncListSelection(hPage, pSheet);
        Wm_ReadListSelection(hPage, pSheet);
    }
    Wm_FitFontPerResolution(pSheet, p);
    const INT nResult = DoConstraints(0, hPage, ToolWnd(pSheet), 1280, -1, 0);
    if (nResult == 100 || nResult == 101) {
        // The position goes back first; Wm_SyncListSelection then selects that item and copies its
        // watermark into the devmode again where title or text differ.
        p->wWmkListPos = wKept;
        Wm_SyncListSelection(hPage, pSheet);
    }
    DispHintControl(hPage, pSheet, kPage);
    // Compared by position after any undo, so neither a refused choice nor a second click on the
    // same item marks the page here.
    if (p->wWmkListPos != wKept)
        Page_MarkChanged(hPage, pSheet);
    ShowWatermarkPreview(hPage, pSheet);
    if (p->bWmk)
        DlgInvalidate(hPage);
    Wo_UpdateControlStates(hPage, pSheet);
}

void OnWatermarkEdit(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    if (DlgBox_Watermark(hPage, pSheet) != 1)
        return;
    // The items point into the sheet's order table, which the dialog may have changed, so the list
    // is built again before the selection is looked up through it.
    Wm_FillList(hPage, pSheet);
    Wm_SyncListSelection(hPage, pSheet);
    DoConstraints(0, hPage, ToolWnd(pSheet), 1255, -1, 0);
    Wo_UpdateControlStates(hPage, pSheet);
    ShowWatermarkPreview(hPage, pSheet);
    DlgInvalidate(hPage);
    Page_MarkChanged(hPage, pSheet);
    Wo_UpdateControlStates(hPage, pSheet);
}

// ---- Stamp commands ---------------------------------------------------------------------------------------

void OnCopyProtectCheck(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return;
    // Kept for two purposes: to undo a refused change, and to tell at the end whether anything
    // really changed.
    const BYTE bKept = p->bCopyProtect;
    ReadCopyProtect(hPage, pSheet);
    const INT nResult = DoConstraints(0, hPage, ToolWnd(pSheet), 1164, -1, 0);
    if (nResult == 100 || nResult == 101) {
        p->bCopyProtect = bKept;
        ShowCopyProtect(hPage, pSheet);
    }
    // Switched on with the password-protected option: a password long enough, or the switch goes off.
    if (p->bCopyProtect && !bKept && OffersCopyProtectOptions() && p->nCSE_CopyProtectOp == kPasswordCopy &&
        !Cp_EnsurePassword(hPage, pSheet)) {
        // Reached only when the switch went from off to on. A document that already had copy
        // protection on is not asked for its password again.
        p->bCopyProtect = 0;
        ShowCopyProtect(hPage, pSheet);
    }
    DispHintControl(hPage, pSheet, kPage);
    // The final value is compared, so a switch turned back by the rules or for want of a password
    // marks nothing.
    if (p->bCopyProtect != bKept) {
        Page_MarkChanged(hPage, pSheet);
        ShowWatermarkPreview(hPage, pSheet);
    }
    Wo_UpdateControlStates(hPage, pSheet);
    DlgInvalidate(hPage);
}

void OnCopyProtectOption(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return;
    const BYTE nKept = p->nCSE_CopyProtectOp;
    if (!Cp_ReadCopyProtectOp(hPage, pSheet, 3175))
        return;
    const INT nResult = DoConstraints(0, hPage, ToolWnd(pSheet), 3175, -1, 0);
    if (nResult == 100 || nResult == 101) {
        // The old option is back before the password test below, so an option the rules refused
        // never leads to a password prompt.
        p->nCSE_CopyProtectOp = nKept;
        Cp_SelectCopyProtectOp(hPage, pSheet, 3175);
    }
    // The password-protected option chosen: a password long enough, or the old option back.
    if (p->nCSE_CopyProtectOp == kPasswordCopy && nKept != kPasswordCopy &&
        !Cp_EnsurePassword(hPage, pSheet)) {
        // The test looks at the old option too, so choosing the password option again when it was
        // already set asks nothing. The combo must follow the field, or it would go on showing the
        // refused option.
        p->nCSE_CopyProtectOp = nKept;
        Cp_SelectCopyProtectOp(hPage, pSheet, 3175);
    }
    DispHintControl(hPage, pSheet, kPage);
    if (p->nCSE_CopyProtectOp != nKept)
        Page_MarkChanged(hPage, pSheet);
    Wo_UpdateControlStates(hPage, pSheet);
    DlgInvalidate(hPage);
}

void OnHeadFooterCheck(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return;
    const BYTE bKept = p->bHeadFooter;
    ReadHeadFooter(hPage, pSheet);
    const INT nResult = DoConstraints(0, hPage, ToolWnd(pSheet), 1202, -1, 0);
    if (nResult == 100 || nResult == 101) {
        p->bHeadFooter = bKept;
        ShowHeadFooter(hPage, pSheet);
    }
    DispHintControl(hPage, pSheet, kPage);
    if (p->bHeadFooter != bKept) {
        // Switched on with automatic acquisition and no list fetched yet: the printer's list, fetched
        // silently (only a failed login is reported).
        const DEVOPTION* pDevOpt = UiGetDevOption(pSheet);
        if (p->bHeadFooter && pDevOpt && pDevOpt->nAutoAcquisition != 0 &&
            SheetWork_GetInt(UiGetSheetWork(pSheet), SHEETWORK_HF_DEVICE) == 0) {
            // The fetch runs on this thread and holds up the page until it returns, so the wait
            // cursor is shown for just that time and the former cursor is put back.
            const HCURSOR hOld = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
            Wo_GetDeviceHeaderFooterList(hPage, pSheet, FALSE);
            SetCursor(hOld);
        }
        Page_MarkChanged(hPage, pSheet);
        ShowWatermarkPreview(hPage, pSheet);
    }
    Wo_UpdateControlStates(hPage, pSheet);
}

// A check box without a hint refresh (date/time, page number; numbering unless it is the printer's).
void ChangeWithoutHint(HWND hPage, LPCPROPSHEETPAGEW pSheet, INT nId, BYTE* pField,
                       BOOL (*pfnRead)(HWND, LPCPROPSHEETPAGEW), void (*pfnShow)(HWND, LPCPROPSHEETPAGEW),
                       bool bHint) {
    if (!pField)
        return;
    // The old value is kept and restored through pField, while pfnRead and pfnShow find the field
    // in the devmode themselves. All three must mean the same byte, or an undo would restore one
    // field and show another.
    const BYTE bKept = *pField;
    pfnRead(hPage, pSheet);
    const INT nResult = DoConstraints(0, hPage, ToolWnd(pSheet), static_cast<WORD>(nId), -1, 0);
    if (nResult == 100 || nResult == 101) {
        *pField = bKept;
        pfnShow(hPage, pSheet);
    }
    if (bHint)
        DispHintControl(hPage, pSheet, kPage);
    if (*pField != bKept)
        Page_MarkChanged(hPage, pSheet);
    Wo_UpdateControlStates(hPage, pSheet);
    DlgInvalidate(hPage);
}

// The date/time/page stamp dialog (2115) and the numbering dialog (2339); after OK the page shows the
// switches they may have changed and marks its preset untitled.
void OnStampDialog(HWND hPage, LPCPROPSHEETPAGEW pSheet, bool bDateTimePage) {
    // Both dialogs receive the sheet pointer as their parameter. The result 1 is OK; with any
    // other result the page is only repainted.
    const INT_PTR nResult =
        bDateTimePage ? Page_RunSubDialog(hPage, pSheet, DlgBox_DateTimePageEditTemplate(),
                                          Stamp_DateTimePageEditProc(), reinterpret_cast<LPARAM>(pSheet))
                      : Page_RunSubDialog(hPage, pSheet, STAMP_DLG_NUMBERING, Stamp_NumberingDlgProc,
                                          reinterpret_cast<LPARAM>(pSheet));
    if (nResult == 1) {
        if (bDateTimePage) {
            ShowDateTime(hPage, pSheet);
            ShowPageNo(hPage, pSheet);
            // bNumberingPRN lies in DateTimePageNo beside the other two switches, so in that mode
            // check box 2338 is shown again as well.
            if (NumberingIsPrn()) {
                ShowNumbering(hPage, pSheet);
                DispHintControl(hPage, pSheet, kPage);
            }
        }
        Wo_UpdateControlStates(hPage, pSheet);
        EasySet_MarkUntitled(hPage, Dev(pSheet));
        Wo_UpdateControlStates(hPage, pSheet);
    }
    DlgInvalidate(hPage);
}

// The header/footer detail dialog (1162); after OK the page marks its preset untitled and refreshes.
void OnHeaderFooterEdit(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    if (Page_RunSubDialog(hPage, pSheet, DlgBox_HeaderFooterEditTemplate(), Hf_HeaderFooterEditProc(),
                          reinterpret_cast<LPARAM>(pSheet)) == 1) {
        // The dialog may have fetched the printer's names: the list again, with the chosen setting.
        FillHfDevSettings(hPage, pSheet);
        ShowHfDevSetting(hPage, pSheet);
        EasySet_MarkUntitled(hPage, Dev(pSheet));
        Wo_UpdateControlStates(hPage, pSheet);
    }
    DlgInvalidate(hPage);
}

// The copy-protect editor the model chooses; after OK the page's enable rules again.
void OnCopyProtectEdit(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    // Template and procedure are fetched separately, so both functions have to make the same
    // choice for the model: the procedure expects the controls of its own template.
    if (Page_RunSubDialog(hPage, pSheet, Cp_EditorTemplate(), Cp_EditorProc(),
                          reinterpret_cast<LPARAM>(pSheet)) == 1)
        Wo_UpdateControlStates(hPage, pSheet);
    DlgInvalidate(hPage);
}

// ---- Default ----------------------------------------------------------------------------------------------

INT_PTR OnDefault(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return TRUE;
    DlgEnsureFocus(hPage, 1032);
    auto pDefault = std::make_unique<OEMDEV>();
    memset(pDefault.get(), 0, sizeof(OEMDEV));
    // Nothing has been changed up to here, so missing defaults leave the document as it was. TRUE
    // still reports the command as handled.
    if (!GetDefaultOEMDev(GetModuleInstance(), GetCmnDcData(), pDefault.get(), UiGetPrinterHandle(pSheet)))
        return TRUE;
    const OEMDEV& d = *pDefault;
    bool bChanged = false;
    // Takes a default only when the control is on this template and the value differs. A setting
    // the page cannot show keeps the document's value, and bChanged becomes true only if a field
    // really moved.
    auto take = [&](INT nId, auto& field, const auto& value) {
        if (!DlgHasItem(hPage, nId) || field == value)
            return;
        field = value;
        bChanged = true;
    };
    take(1208, p->bWmk, d.bWmk);
    // Position and watermark move together, so that WmkInfo describes the item that wWmkListPos
    // names.
    if (DlgHasItem(hPage, 1280) && p->wWmkListPos != d.wWmkListPos) {
        p->wWmkListPos = d.wWmkListPos;
        memcpy(&p->WmkInfo, &d.WmkInfo, sizeof(WMINFO));
        bChanged = true;
    }
    take(1202, p->bHeadFooter, d.bHeadFooter);
    if (NumberingIsPrn())
        take(2338, p->DateTimePageNo.bNumberingPRN, d.DateTimePageNo.bNumberingPRN);
    else
        take(2338, p->bNumbering, d.bNumbering);
    take(2116, p->nHFE_DevSetting, d.nHFE_DevSetting);
    take(1164, p->bCopyProtect, d.bCopyProtect);
    take(3175, p->nCSE_CopyProtectOp, d.nCSE_CopyProtectOp);
    // This has to run while the old items are still in the list box, because it reaches the order
    // entries through their item data. Wm_FillList then shows the restored titles, and
    // Wm_SyncListSelection brings a restored text into the devmode.
    if (DlgHasItem(hPage, 1208))
        Wm_RestoreBuiltIns(hPage, pSheet);
    Wm_FillList(hPage, pSheet);
    ShowWmk(hPage, pSheet);
    Wm_SyncListSelection(hPage, pSheet);
    ShowHeadFooter(hPage, pSheet);
    ShowCopyProtect(hPage, pSheet);
    ShowNumbering(hPage, pSheet);
    if (Ovl_TakeDefaults(hPage, pSheet, d))
        bChanged = true;
    take(2113, p->DateTimePageNo.bDateTime, d.DateTimePageNo.bDateTime);
    take(2114, p->DateTimePageNo.bPageNo, d.DateTimePageNo.bPageNo);
    ShowDateTime(hPage, pSheet);
    ShowPageNo(hPage, pSheet);
    // The rules run once, after the fields have been set, with 0 in place of a control id as in
    // SetActive, because several settings may have moved at once. If nothing differed, the page is
    // not marked.
    if (bChanged) {
        DoConstraints(0, hPage, ToolWnd(pSheet), 0, -1, 0);
        DispHintControl(hPage, pSheet, kPage);
        Page_MarkChanged(hPage, pSheet);
    }
    Wo_UpdateControlStates(hPage, pSheet);
    DlgInvalidate(hPage);
    if (!MyTabIsActive(pSheet) || bChanged)
        ShowWatermarkPreview(hPage, pSheet);
    return TRUE;
}

INT_PTR Command(HWND hPage, LPCPROPSHEETPAGEW pSheet, WPARAM wParam) {
    if (!pSheet || GetWindowLongPtrW(hPage, DWLP_USER) == 0)
        return FALSE;
    // Tested before the switch because the cases 2113, 2114 and 2338 pass on addresses of fields
    // inside the devmode.
    POEMDEV p = Dev(pSheet);
    if (!p)
        return FALSE;
    // The whole wParam: check boxes and buttons answer BN_CLICKED (0) only, lists LBN_SELCHANGE.
    switch (wParam) {
    case 1208:
        OnWatermarkCheck(hPage, pSheet);
        return TRUE;
    // The notification code sits in the high word. LBN_SELCHANGE is 1, so this case is 0x10500
    // (1280 is 0x500), while a click, code 0, arrives as the bare control id.
    case MAKEWPARAM(1280, LBN_SELCHANGE):
        OnWatermarkList(hPage, pSheet);
        return TRUE;
    case 1255:
        OnWatermarkEdit(hPage, pSheet);
        return TRUE;
    case 1164:
        OnCopyProtectCheck(hPage, pSheet);
        return TRUE;
    case 1202:
        OnHeadFooterCheck(hPage, pSheet);
        return TRUE;
    case 2113:
        ChangeWithoutHint(hPage, pSheet, 2113, &p->DateTimePageNo.bDateTime, ReadDateTime, ShowDateTime,
                          false);
        return TRUE;
    case 2114:
        ChangeWithoutHint(hPage, pSheet, 2114, &p->DateTimePageNo.bPageNo, ReadPageNo, ShowPageNo, false);
        return TRUE;
    case 2338:
        ChangeWithoutHint(hPage, pSheet, 2338, NumberingField(p), ReadNumbering, ShowNumbering,
                          NumberingIsPrn());
        return TRUE;
    case 2115:
        OnStampDialog(hPage, pSheet, true);
        return TRUE;
    case 2339:
        OnStampDialog(hPage, pSheet, false);
        return TRUE;
    case 1162:
        OnHeaderFooterEdit(hPage, pSheet);
        return TRUE;
    case 1166:
        OnCopyProtectEdit(hPage, pSheet);
        return TRUE;
    case 1205:
    case 1276:
    case MAKEWPARAM(1326, LBN_SELCHANGE):
    case MAKEWPARAM(3104, CBN_SELENDOK):
    case 1279:
    case 3107:
        return Ovl_OnCommand(hPage, pSheet, wParam);
    case MAKEWPARAM(3175, CBN_SELENDOK):
        OnCopyProtectOption(hPage, pSheet);
        return TRUE;
    case MAKEWPARAM(2116, CBN_SELENDOK): {
        const PAGESETTING s = {
            2116, offsetof(OEMDEV, nHFE_DevSetting), sizeof(SHORT), ReadHfDevSetting, ShowHfDevSetting, 0};
        Page_ChangeSetting(hPage, pSheet, ToolWnd(pSheet), kPage, s, Wo_UpdateControlStates);
        return TRUE;
    }
    // These two change no setting here; only the control states are worked out again.
    case 1133:
    case 1134:
        Wo_UpdateControlStates(hPage, pSheet);
        return TRUE;
    case 1032:
        return OnDefault(hPage, pSheet);
    default:
        return FALSE;
    }
}

// ---- Drawing ----------------------------------------------------------------------------------------------

void DrawWatermarkItem(HWND hPage, const DRAWITEMSTRUCT* pItem) {
    // A focus change redraws just the focus mark, without painting background, icon and name
    // again.
    if (pItem->itemAction == ODA_FOCUS) {
        DlgDrawItemFocus(pItem, 0);
        return;
    }
    // An item id of -1 is what an empty list box sends: there is no entry to draw.
    if (pItem->itemID == static_cast<UINT>(-1))
        return;
    const WMORDER* pEntry = reinterpret_cast<const WMORDER*>(pItem->itemData);
    DlgFillItemBackground(pItem, 0);
    // Disabled is tested before selected, so the selected item of a disabled list is grey too.
    const INT nColor = (pItem->itemState & ODS_DISABLED)   ? COLOR_GRAYTEXT
                       : (pItem->itemState & ODS_SELECTED) ? COLOR_HIGHLIGHTTEXT
                                                           : COLOR_WINDOWTEXT;
    const COLORREF crOld = SetTextColor(pItem->hDC, GetSysColor(nColor));
    const INT nOldMode = SetBkMode(pItem->hDC, TRANSPARENT);
    const INT b = LOWORD(GetDialogBaseUnits());
    // The icon is 16 pixels square and centred in height: in a row 20 high it starts 2 below the
    // top. With a base unit of 8 it stands 4 from the left edge, and the name starts at 4 + 16 + 4
    // = 24.
    const INT xIcon = pItem->rcItem.left + b / 2;
    const INT yIcon = pItem->rcItem.top + (pItem->rcItem.bottom - pItem->rcItem.top - 16) / 2;
    if (pEntry)
        Dlg_DrawMaskedIcon(pItem->hDC, 482, 483, pEntry->bPublic == 1 ? 0 : 1, xIcon, yIcon);
    if (pEntry) {
        // The zeroed buffer supplies the end of the string, should the stored name fill its array
        // without one. This holds as long as that array has at most 32 characters.
        WCHAR szName[33] = {};
        memcpy(szName, pEntry->szName, sizeof(pEntry->szName));
        RECT rc = pItem->rcItem;
        rc.left = xIcon + 16 + b / 2;
        DrawTextW(pItem->hDC, szName, -1, &rc, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    // Text colour and background mode go back to what they were, because the list box owns this
    // device context and goes on using it.
    SetBkMode(pItem->hDC, nOldMode);
    SetTextColor(pItem->hDC, crOld);
    (void)hPage;
}

INT_PTR DrawItem(HWND hPage, LPCPROPSHEETPAGEW pSheet, LPARAM lParam) {
    const DRAWITEMSTRUCT* pItem = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    const CMNDCFEATURE* f = Features();
    if (!pItem || !f)
        return FALSE;
    const INT nId = static_cast<INT>(pItem->CtlID);
    for (INT nIcon : kStopIcons)
        if (nIcon == nId) {
            ReqDrawStopInfoIcon(hPage, nId, pItem, UiGetStopIconTable());
            return TRUE;
        }
    // These icons are drawn only when the model has the feature. Without it the id falls through
    // to the switch, matches no case there and the answer is FALSE.
    const bool bOffered = (nId == 2191 && f->nCopyProtect != 0) || (nId == 2192 && f->fgDateTimePage) ||
                          (nId == 2194 && f->fgHeaderFooterNumber_HeaderFooter) ||
                          (nId == 2340 && f->fgHeaderFooterNumber_Number);
    if (bOffered) {
        ReqDrawStopInfoIcon(hPage, nId, pItem, UiGetStopIconTable());
        return TRUE;
    }
    switch (nId) {
    case 1015:
        HintDrawHintIcon(hPage, pItem);
        return TRUE;
    case 1123:
        View_PaintSettingsPanel(pItem->hDC, &pItem->rcItem, hPage, ToolWnd(pSheet));
        return TRUE;
    case 1235:
        View_PaintPreview(kPage, hPage, pItem->hDC, &pItem->rcItem, pSheet, UiGetPreviewPaintFlags(pSheet));
        return TRUE;
    case 1280:
        DrawWatermarkItem(hPage, pItem);
        return TRUE;
    case 2116:
        Dlg_DrawIconComboItem(hPage, pItem);
        return TRUE;
    case 1326:
    case 3104:
        return Ovl_DrawItem(hPage, pSheet, pItem);
    case 3175:
        Cp_DrawOptionComboItem(hPage, pItem);
        return TRUE;
    default:
        return FALSE;
    }
}

// Works from the message alone, without the sheet: Windows sends WM_MEASUREITEM for fixed-height
// combo boxes before WM_INITDIALOG, when DWLP_USER is not set yet.
INT_PTR MeasureItem(LPARAM lParam) {
    MEASUREITEMSTRUCT* pItem = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    if (!pItem)
        return FALSE;
    switch (pItem->CtlID) {
    case 3104:
    case 2116:
        pItem->itemHeight = 16;
        return TRUE;
    case 3175:
        pItem->itemHeight = 32;
        return TRUE;
    default:
        return FALSE;
    }
}

// BeginPaint and EndPaint run even when no drawing function is found. Without them the update
// region would stay and WM_PAINT would keep coming.
INT_PTR PaintLogo(HWND hPage) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hPage, &ps);
    if (auto pfn = reinterpret_cast<PFN_DrawLogoImage>(GetDDProc(DDPROC_DrawLogoImage))) {
        RECT rc;
        GetClientRect(hPage, &rc);
        pfn(hdc, hPage, &rc, 4);
    }
    EndPaint(hPage, &ps);
    return TRUE;
}

} // namespace

// ---- The watermark section --------------------------------------------------------------------------------

void Wm_FillList(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    HWND hList = GetDlgItem(hPage, 1280);
    if (!hList)
        return;
    // Each item stores the address of its order entry and no copy. DrawWatermarkItem,
    // Wm_GetListItemInfo and Wm_RestoreBuiltIns read through it, so the list must be filled again
    // whenever the order table is rebuilt.
    const WMSHEETLISTS l = Wm_GetSheetLists(pSheet);
    // Drawing is off while the items are replaced, to avoid flicker. Turning it on again repaints
    // nothing by itself, hence the InvalidateRect at the end.
    SendMessageW(hList, WM_SETREDRAW, FALSE, 0);
    SendMessageW(hList, LB_RESETCONTENT, 0, 0);
    for (INT i = 0; i < l.nOrder; i++) {
        WCHAR szName[33] = {};
        memcpy(szName, l.pOrder[i].szName, sizeof(l.pOrder[i].szName));
        // The item's index is what the document stores as wWmkListPos, so the items have to stand
        // in the order of the table.
        const LRESULT n = SendMessageW(hList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(szName));
        if (n >= 0)
            SendMessageW(hList, LB_SETITEMDATA, static_cast<WPARAM>(n),
                         reinterpret_cast<LPARAM>(&l.pOrder[i]));
    }
    SendMessageW(hList, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(hList, nullptr, TRUE);
}

// Finds a watermark in two steps: the item's data leads to its order entry, and that entry's key
// is searched in the public or the user list, as bPublic says. A bad index, an item without data
// or a key found nowhere gives FALSE, and pOut is then left untouched.
BOOL Wm_GetListItemInfo(HWND hPage, LPCPROPSHEETPAGEW pSheet, INT nIndex, WMINFO* pOut) {
    HWND hList = GetDlgItem(hPage, 1280);
    if (!hList || !pOut || nIndex < 0 || nIndex >= static_cast<INT>(SendMessageW(hList, LB_GETCOUNT, 0, 0)))
        return FALSE;
    const LRESULT data = SendMessageW(hList, LB_GETITEMDATA, static_cast<WPARAM>(nIndex), 0);
    if (data == 0 || data == LB_ERR)
        return FALSE;
    WMORDER e;
    memcpy(&e, reinterpret_cast<const void*>(data), sizeof(e));
    const WMSHEETLISTS l = Wm_GetSheetLists(pSheet);
    const WMINFO* pList = e.bPublic ? l.pPublic : l.pUser;
    const INT n = e.bPublic ? l.nPublic : l.nUser;
    for (INT k = 0; pList && k < n; k++)
        if (Udc_IsSameWmKey(&e, &pList[k])) {
            memcpy(pOut, &pList[k], sizeof(WMINFO));
            return TRUE;
        }
    return FALSE;
}

LRESULT Wm_SyncListSelection(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    HWND hList = GetDlgItem(hPage, 1280);
    POEMDEV p = Dev(pSheet);
    if (!hList || !p)
        return 0;
    const LRESULT nCount = SendMessageW(hList, LB_GETCOUNT, 0, 0);
    // A position beyond the list is the first item and a change, also when loading the sheet's lists already
    // moved it there.
    const BOOL bFitted = Wm_TakePositionFitted(pSheet);
    // Position 7 in a list of 5 becomes 0 and marks the page. Position 0 is left out of the test,
    // so an empty list does not count as a change.
    if (p->wWmkListPos != 0 && p->wWmkListPos >= nCount) {
        p->wWmkListPos = 0;
        Page_MarkChanged(hPage, pSheet);
    } else if (bFitted) {
        Page_MarkChanged(hPage, pSheet);
    }
    WMINFO wm;
    // Only title and text decide whether the document follows the list. If either differs, the
    // whole record is copied; a size or angle that differs alone stays as the document has it.
    if (Wm_GetListItemInfo(hPage, pSheet, p->wWmkListPos, &wm) &&
        (memcmp(wm.szWmkTitle, p->WmkInfo.szWmkTitle, sizeof(wm.szWmkTitle)) != 0 ||
         memcmp(wm.szWmkStr, p->WmkInfo.szWmkStr, sizeof(wm.szWmkStr)) != 0)) {
        memcpy(&p->WmkInfo, &wm, sizeof(wm));
        Page_MarkChanged(hPage, pSheet);
    }
    Wo_UpdateControlStates(hPage, pSheet);
    // LB_SETCURSEL sends no LBN_SELCHANGE to the page, so this does not run OnWatermarkList again.
    return SendMessageW(hList, LB_SETCURSEL, p->wWmkListPos, 0);
}

BOOL Wm_ReadListSelection(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    HWND hList = GetDlgItem(hPage, 1280);
    POEMDEV p = Dev(pSheet);
    // A template without the list has nothing to read, which counts as success. FALSE is left for
    // a missing devmode or an unusable selection.
    if (!hList)
        return TRUE;
    const LRESULT n = SendMessageW(hList, LB_GETCURSEL, 0, 0);
    WMINFO wm;
    // No selection is LB_ERR, which is negative; 0xFFFF is the largest position the WORD field can
    // hold. Nothing is written to the devmode until the item has been found, so a failure leaves
    // watermark and position matching.
    if (!p || n < 0 || n > 0xFFFF || !Wm_GetListItemInfo(hPage, pSheet, static_cast<INT>(n), &wm))
        return FALSE;
    memcpy(&p->WmkInfo, &wm, sizeof(wm));
    p->wWmkListPos = static_cast<WORD>(n);
    return TRUE;
}

void Wm_RestoreBuiltIns(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    HWND hList = GetDlgItem(hPage, 1280);
    const WMSHEETLISTS l = Wm_GetSheetLists(pSheet);
    if (!hList || !l.pPublic)
        return;
    // For each public entry, its record is found in the public list by key and then looked up in
    // the built-in table. On a match the built-in replaces the record in place. User entries, and
    // public ones whose key is not built in, stay as they are.
    const INT nCount = static_cast<INT>(SendMessageW(hList, LB_GETCOUNT, 0, 0));
    const WMINFO* pBuiltIn = Wm_GetBuiltInTable();
    for (INT i = 0; i < nCount; i++) {
        const LRESULT data = SendMessageW(hList, LB_GETITEMDATA, static_cast<WPARAM>(i), 0);
        if (data == 0 || data == LB_ERR)
            continue;
        WMORDER* pEntry = reinterpret_cast<WMORDER*>(data);
        if (!pEntry->bPublic)
            continue;
        for (INT k = 0; k < l.nPublic; k++) {
            if (!Udc_IsSameWmKey(pEntry, &l.pPublic[k]))
                continue;
            CHAR szKey[33] = {};
            memcpy(szKey, l.pPublic[k].szKey, 32);
            // The built-in table ends at an empty title. An empty key skips the search, and keys
            // are compared without regard to case.
            for (UINT b = 0; szKey[0] != 0 && pBuiltIn[b].szWmkTitle[0] != 0; b++) {
                if (lstrcmpiA(pBuiltIn[b].szKey, szKey) != 0)
                    continue;
                memcpy(&l.pPublic[k], &pBuiltIn[b], sizeof(WMINFO));
                WCHAR szTitle[33] = {};
                memcpy(szTitle, pBuiltIn[b].szWmkTitle, sizeof(pBuiltIn[b].szWmkTitle));
                // Record and order entry change together, because Udc_IsSameWmKey is what links
                // them; the list later finds the record through the entry's key.
                Udc_SetWmOrderKey(pEntry, pBuiltIn[b].szKey, szTitle, pEntry->bPublic);
                break;
            }
            break;
        }
    }
}

namespace {

// Whether the text fits at size s: 1 fits, 0 does not, -1 no font could be made.
INT FitsAt(HDC hdc, const OEMDEV* pDev, const WMINFO& wm, LPCWSTR pszText, const LOGFONTW& face, INT nDpi,
           INT s) {
    const bool bBoldStyle = wm.nStyle == 3 || wm.nStyle == 4;
    // The room for the text is the paper less its margins on both sides: a width of 2100 with
    // margins of 50 and 50 leaves 2000.
    const INT W = pDev->sizPaper.cx - (pDev->rcMargin.left + pDev->rcMargin.right);
    const INT H = pDev->sizPaper.cy - (pDev->rcMargin.top + pDev->rcMargin.bottom);
    LOGFONTW lf = face;
    // Turns points into pixels at 72 points to the inch: 36 points at 600 dpi give -300. The
    // negative sign asks for a character height and not a cell height.
    lf.lfHeight = -MulDiv(s, nDpi, 72);
    // Fonts take the angle in tenths of a degree, so 45 becomes 450. Escapement and orientation
    // are set alike, as the default graphics mode needs.
    lf.lfEscapement = lf.lfOrientation = wm.nAngle * 10;
    // Styles 2 and 4 are slanted, 3 and 4 bold, so style 4 is both.
    lf.lfItalic = wm.nStyle == 2 || wm.nStyle == 4;
    BOOL bSimulated = FALSE;
    lf.lfWeight = bBoldStyle ? 700 : 400;
    if (bBoldStyle) {
        // A face without a bold of its own is measured at 400 and made bold by the layout.
        LOGFONTW lfFound = face;
        lfFound.lfHeight = lf.lfHeight;
        OUTLINETEXTMETRICW otmFound = {}, otmBold = {};
        BOOL bFound = FALSE, bBold = FALSE;
        // The first pass measures the face as it was found, the second the same face at weight
        // 700. A font that cannot be made leaves its flag FALSE.
        for (int k = 0; k < 2; k++) {
            HFONT h = CreateFontIndirectW(k == 0 ? &lfFound : &lf);
            if (!h)
                continue;
            HGDIOBJ hOld = SelectObject(hdc, h);
            OUTLINETEXTMETRICW& otm = k == 0 ? otmFound : otmBold;
            otm.otmSize = sizeof(otm);
            (k == 0 ? bFound : bBold) = GetOutlineTextMetricsW(hdc, sizeof(otm), &otm) != 0;
            SelectObject(hdc, hOld);
            DeleteObject(h);
        }
        // Equal font boxes mean that asking for 700 brought no separate bold design. A found face
        // without outline metrics is handled the same way. If only the metrics at 700 are missing,
        // the weight stays 700.
        if (!bFound || (bBold && memcmp(&otmFound.otmrcFontBox, &otmBold.otmrcFontBox, sizeof(RECT)) == 0)) {
            lf.lfWeight = 400;
            bSimulated = TRUE;
        }
    }
    HFONT hFont = CreateFontIndirectW(&lf);
    // Kept apart from 0 because the caller treats them differently: no fit leads to a smaller
    // size, no font ends the search.
    if (!hFont)
        return -1;
    HGDIOBJ hOld = SelectObject(hdc, hFont);
    INT nFits = 0;
    if (hOld) {
        const UINT uAlign = GetTextAlign(hdc);
        // The text is measured from its left end on the baseline. The device context is the
        // caller's, so alignment and font are put back below. If the alignment or the metrics
        // fail, nFits stays 0 and the size counts as not fitting.
        if (SetTextAlign(hdc, (uAlign & ~(TA_CENTER | TA_RIGHT | TA_BOTTOM)) | TA_LEFT | TA_BASELINE) !=
            GDI_ERROR) {
            TEXTMETRICW tm;
            SIZE ext = {};
            if (GetTextMetricsW(hdc, &tm)) {
                GetTextExtentPoint32W(hdc, pszText, lstrlenW(pszText), &ext);
                if (wm.bMultiStamp) {
                    // The spacing argument comes from the wanted size wSize and not from s, so it
                    // stays the same while smaller sizes are tried: nResoH 600 and wSize 60 give
                    // 60.12 + 0.5, cut to 60.
                    nFits = View_WmLayoutRepeated(hdc, static_cast<WORD>(pDev->nResoH),
                                                  static_cast<WORD>(pDev->nResoV), &tm, ext.cx, bSimulated, 0,
                                                  pszText, wm.nStyle, wm.nAngle, wm.wFrame,
                                                  static_cast<INT>(0.00167 * pDev->nResoH * wm.wSize + 0.5),
                                                  wm.ptWmkPos.x, wm.ptWmkPos.y, W, H) != 0;
                } else {
                    // The position is a percentage of half the area, counted from the centre, with
                    // y upwards. With W 2000 and x 50 this gives 500 + 1000 = 1500; with H 3000
                    // and y 50 the next line gives -750 + 1500 = 750.
                    const INT x = (W / 2) * wm.ptWmkPos.x / 100 + W / 2;
                    const INT y = (H / 2) * (-wm.ptWmkPos.y) / 100 + H / 2;
                    nFits = View_WmLayoutSingle(hdc, x, y, &tm, ext.cx, bSimulated, 0, pszText, wm.nStyle,
                                                wm.nAngle, wm.wFrame) != 0;
                }
            }
            SetTextAlign(hdc, uAlign);
        }
        SelectObject(hdc, hOld);
    }
    DeleteObject(hFont);
    return nFits;
}

} // namespace

// Answers the wanted size if it fits, otherwise the largest smaller one that does, or 0 when no
// font could be made. The devmode is only read.
INT Wm_FitSizeAt(HDC hdc, const OEMDEV* pDev, const LOGFONTW& face, INT nDpi) {
    WMINFO wm;
    memcpy(&wm, &pDev->WmkInfo, sizeof(wm));
    WCHAR szText[130] = {};
    memcpy(szText, wm.szWmkStr, sizeof(wm.szWmkStr));
    // A size of 0 is tried as 1, so no font is asked for at height 0.
    const INT nTop = wm.wSize > 0 ? wm.wSize : 1;
    const INT nFirst = FitsAt(hdc, pDev, wm, szText, face, nDpi, nTop);
    if (nFirst != 0)
        return nFirst > 0 ? nTop : 0;
    // The largest size below that fits, found by halving (a smaller size never fits worse); 1 point at the
    // least, where a text that fits nowhere ends.
    INT nLow = 1, nHigh = nTop - 1;
    // Covers a wanted size of 1 that does not fit: the range is then empty, the loop does not run
    // and the answer is 1.
    INT nBest = 1;
    while (nLow <= nHigh) {
        // Example with 100 wanted and 40 the largest that fits: 50 fails, 25 and 37 fit, 43 fails,
        // 40 fits, 41 fails, and 40 is returned.
        const INT nMid = nLow + (nHigh - nLow) / 2;
        const INT n = FitsAt(hdc, pDev, wm, szText, face, nDpi, nMid);
        if (n < 0)
            return 0;
        if (n > 0) {
            nBest = nMid;
            nLow = nMid + 1;
        } else {
            nHigh = nMid - 1;
        }
    }
    return nBest;
}

void Wm_FitFontPerResolution(LPCPROPSHEETPAGEW pSheet, POEMDEV pDev) {
    // The cast is needed because the result goes into the common data, not into the devmode: the
    // size in the document is not changed here.
    CMNDCDATA* pCmn = const_cast<CMNDCDATA*>(GetCmnDcData());
    if (!pDev || !pCmn)
        return;
    if (UiIsCoreSheet(pSheet))
        return;
    // Cleared ahead of the exits below, so a pair left by an earlier fit cannot reach the rules
    // once the watermark is off or fits again. A core sheet has already left and keeps both
    // values.
    pCmn->nCstMsgValue1 = 0;
    pCmn->nCstMsgValue2 = 0;
    if (!pDev->bWmk || !pCmn->pResolution)
        return;
    HDC hdc = GetDC(nullptr);
    if (!hdc)
        return;
    WCHAR szFace[33] = {};
    memcpy(szFace, pDev->WmkInfo.szFontName, sizeof(pDev->WmkInfo.szFontName));
    const SHORT nStyle = pDev->WmkInfo.nStyle;
    LOGFONTW face;
    if (Udc_FindFontByFace(hdc, szFace, nStyle == 2 || nStyle == 4, &face)) {
        const WORD wSize = pDev->WmkInfo.wSize;
        // The table ends at an empty key or after 32 rows.
        for (UINT r = 0; r < 32 && pCmn->pResolution[r].head.szKey[0] != 0; r++) {
            const INT nDpi = pCmn->pResolution[r].nResoV;
            const INT s = Wm_FitSizeAt(hdc, pDev, face, nDpi);
            // A pair is stored only for the document's own resolution and only when the wanted
            // size does not fit: size 100 at 600 dpi where 40 fits leaves 600 and 40. A size of 0
            // means that no font was made and stores nothing.
            if (s > 0 && s != wSize && nDpi == pDev->nResoV) {
                pCmn->nCstMsgValue1 = nDpi;
                pCmn->nCstMsgValue2 = s;
                break;
            }
        }
    }
    ReleaseDC(nullptr, hdc);
}

extern "C" INT_PTR CALLBACK Prc_DocWOProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    INT_PTR nTaken = 0;
    // The shared hooks see each message first. One they take ends here with their answer and never
    // reaches the page's own handling.
    if (Page_RunHooks(kPage, kPage, PAGE_CUSTPAPER_AFTER_VIEW, hDlg, uMsg, wParam, lParam, &nTaken))
        return nTaken;
    LPCPROPSHEETPAGEW pSheet = Page_Context(hDlg, uMsg, lParam);
    switch (uMsg) {
    case WM_INITDIALOG:
        return InitDialog(hDlg, lParam);
    case WM_DESTROY:
        Destroy(hDlg, pSheet);
        return TRUE;
    case WM_PAINT:
        return PaintLogo(hDlg);
    case WM_DRAWITEM:
        return DrawItem(hDlg, pSheet, lParam);
    case WM_MEASUREITEM:
        return MeasureItem(lParam);
    case WM_COMMAND:
        return Command(hDlg, pSheet, wParam);
    case WM_NOTIFY: {
        const NMHDR* pHdr = reinterpret_cast<const NMHDR*>(lParam);
        if (!pHdr || !pSheet)
            return FALSE;
        const UINT code = pHdr->code;
        if (code == static_cast<UINT>(PSN_SETACTIVE))
            return SetActive(hDlg, pSheet);
        if (code == static_cast<UINT>(PSN_KILLACTIVE)) {
            if (Ovl_CheckHostFormsOnLeave(hDlg, pSheet))
                return FALSE;
            UiMessageBoxMsg(hDlg, 7, 295, 0, MB_ICONWARNING, 0, 0);
            // Returning TRUE with a message result of TRUE keeps the user on this page; the FALSE
            // above lets the page be left.
            UiSetPageWindowLong(hDlg, pSheet, DWLP_MSGRESULT, TRUE);
            return TRUE;
        }
        if (code == static_cast<UINT>(PSN_APPLY))
            return Page_OnApply(hDlg, pSheet);
        if (code == static_cast<UINT>(PSN_HELP)) {
            // With the clipping test enabled for this printer, the Help button runs it in place of
            // opening help.
            if (const DWORD dwMode = ClipTest_IsEnabled(hDlg, UiGetPrinterHandle(pSheet)))
                Wo_ClipTest(hDlg, dwMode);
            else
                UiShowHelp(hDlg, HELP_CONTEXT, 4000);
        }
        return FALSE;
    }
    case WM_HELP: {
        const HELPINFO* pInfo = reinterpret_cast<const HELPINFO*>(lParam);
        if (pInfo)
            UiShowHelp(static_cast<HWND>(pInfo->hItemHandle), HELP_WM_HELP, UiPtrToDword(Wo_GetHelpTable()));
        return FALSE;
    }
    case WM_CONTEXTMENU: {
        HWND hWnd = UiViewButtonFromPoint(hDlg, reinterpret_cast<HWND>(wParam), lParam);
        // The page's own context menu has the first say; the help menu follows only when that one
        // did not take the click.
        if (!MyTabPageContextMenu(hDlg, kTexts, hWnd, lParam))
            UiShowHelp(hWnd, HELP_CONTEXTMENU, UiPtrToDword(Wo_GetHelpTable()));
        return FALSE;
    }
    default:
        return FALSE;
    }
}

// ---- The copy-protect password and option --------------------------------------------------------------

INT Cp_EnsurePassword(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return 0;
    // Without a rule for edit field 3174 the minimum is 0, and the stored password is then
    // accepted at any length.
    const EDITRULE* pRule = UiEditRuleFind(3174);
    const UINT nMin = pRule ? static_cast<UINT>(pRule->dwMinLength) : 0;
    constexpr INT kField = static_cast<INT>(sizeof(p->byCopyProtectPassword));
    UINT nLen = 0;
    {
        WCHAR szText[kField] = {};
        Cp_DecryptPassword(UiGetPrinterHandle(pSheet), p->byCopyProtectPassword, p->nCopyProtectPasswordLen,
                           kField, szText);
        // The count stops at the buffer's size, because a password that fills it completely leaves
        // no terminator to stop at.
        while (nLen < static_cast<UINT>(kField) && szText[nLen] != 0)
            nLen++;
        // Just the length is needed from here on. SecureZeroMemory is used because a plain memset
        // on a buffer about to go out of scope may be optimised away.
        SecureZeroMemory(szText, sizeof(szText));
    }
    if (nLen >= nMin)
        return 1;
    // Too short: the tabbed editor, told that it is asked for the password.
    PSHEETWORK pWork = Work(pSheet);
    // The flag is raised only while the dialog is open and cleared whatever its result, so a later
    // ordinary opening of the editor is not taken for a password request.
    if (pWork)
        SheetWork_Write<INT>(pWork, SHEETWORK_WO_CPPWREQUEST, 1);
    const INT_PTR nResult = DlgBox_CopyProtect2Edit(hPage, pSheet);
    if (pWork)
        SheetWork_Write<INT>(pWork, SHEETWORK_WO_CPPWREQUEST, 0);
    if (nResult != 1)
        return 0;
    // The editor may have changed the option as well, so the page's combo is set from the devmode
    // again.
    if (DlgHasItem(hPage, 3175))
        Cp_SelectCopyProtectOp(hPage, pSheet, 3175);
    return 1;
}

INT Cp_FixDefaultOption(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    const CMNDCFEATURE* f = Features();
    const DEVOPTION* pDevOpt = pSheet ? UiGetDevOption(pSheet) : nullptr;
    if (!p || !f || !pDevOpt)
        return 0;
    // Acts only while copy protection is off and the password option is stored, so an option in
    // use is never replaced. Any other case answers 0 and changes nothing.
    if (!UiIsCoreSheet(pSheet) || UiIsVistaOrLater() || !IsConnectionPrinter(UiGetPrinterHandle(pSheet)) ||
        !f->fgEMFSpool || f->nCopyProtect != 2 || !DlgHasItem(hPage, 3175) || pDevOpt->nEmfSpool == 0 ||
        p->bCopyProtect || p->nCSE_CopyProtectOp != kPasswordCopy)
        return 0;
    HWND hList = GetDlgItem(hPage, 3175);
    // The items are searched for the password option, and an item without row data is passed over.
    // If the combo does not carry the option, the stored value stays.
    const LRESULT nItems = SendMessageW(hList, CB_GETCOUNT, 0, 0);
    bool bOffered = false;
    for (LRESULT i = 0; i < nItems && !bOffered; i++) {
        const LRESULT data = SendMessageW(hList, CB_GETITEMDATA, static_cast<WPARAM>(i), 0);
        bOffered =
            data != 0 && data != CB_ERR && Cp_RowId(reinterpret_cast<const void*>(data)) == kPasswordCopy;
    }
    if (!bOffered)
        return 0;
    auto pDefault = std::make_unique<OEMDEV>();
    memset(pDefault.get(), 0, sizeof(OEMDEV));
    if (!GetDefaultOEMDev(GetModuleInstance(), GetCmnDcData(), pDefault.get(), UiGetPrinterHandle(pSheet)))
        return 0;
    // Only the option is taken from the defaults. The combo is not touched here; ShowSections
    // selects the new value straight afterwards.
    p->nCSE_CopyProtectOp = pDefault->nCSE_CopyProtectOp;
    return 1;
}
