// What the stamp dialogs share.
#include "stampdlgutil.h"

#include <commctrl.h>

#include <drvdefaults.h>
#include <printerkey.h>

#include <memory>

#include <stddef.h>
#include <string.h>

#include "../framework/uidlgcancel.h"
#include "../framework/uidlgctl.h"
#include "../framework/uihelp.h"
#include "../framework/uimsgbox.h"
#include "../framework/uisheet.h"
#include "../framework/uisheetwork.h"
#include "../pages/pagepattern.h"
#include "../framework/uiunits.h"
#include "../startup/uniglobals.h"
#include "stamptext.h"

// The sheet pointer lives in the dialog's DWLP_USER slot. The other helpers reach the settings
// through it, so a dialog using them must not keep anything else there.
LPCPROPSHEETPAGEW Stamp_DlgSheet(HWND hDlg) {
    return reinterpret_cast<LPCPROPSHEETPAGEW>(GetWindowLongPtrW(hDlg, DWLP_USER));
}

POEMDEV Stamp_DlgDev(HWND hDlg) {
    LPCPROPSHEETPAGEW pSheet = Stamp_DlgSheet(hDlg);
    return pSheet ? UiGetPrivDevmode(pSheet) : nullptr;
}

// The output is zeroed before the defaults are built, so a later failure leaves it blank. Callers
// therefore pass a scratch record, not the working settings.
BOOL Stamp_GetDefaults(LPCPROPSHEETPAGEW pSheet, POEMDEV pOut) {
    if (!pSheet || !pOut)
        return FALSE;
    memset(pOut, 0, sizeof(OEMDEV));
    return GetDefaultOEMDev(GetModuleInstance(), GetCmnDcData(), pOut, UiGetPrinterHandle(pSheet)) != nullptr;
}

// The defaults go to a scratch record first, so *p is touched only once they are complete.
BOOL Stamp_RestoreDefaultFields(LPCPROPSHEETPAGEW pSheet, POEMDEV p, const DEVFIELD* pFields,
                                size_t nFields) {
    auto d = std::make_unique<OEMDEV>();
    if (!p || !Stamp_GetDefaults(pSheet, d.get()))
        return FALSE;
    for (size_t i = 0; i < nFields; i++) {
        // An entry that would reach past the end of the record is skipped, and the result is still
        // TRUE.
        if (pFields[i].cbOffset + pFields[i].cb <= sizeof(OEMDEV))
            memcpy(reinterpret_cast<BYTE*>(p) + pFields[i].cbOffset,
                   reinterpret_cast<const BYTE*>(d.get()) + pFields[i].cbOffset, pFields[i].cb);
    }
    return TRUE;
}

// The walk ends at the first row whose key starts with a zero byte; a missing list leaves the
// combo empty.
void Stamp_FillList(HWND hDlg, INT nCtrlId, LPCSTR pszList) {
    if (!DlgHasItem(hDlg, nCtrlId))
        return;
    DlgResetCombo(hDlg, nCtrlId);
    // The list's records may lie at odd addresses: their fields are copied out.
    for (const BYTE* pb = reinterpret_cast<const BYTE*>(GetStartupOptionList144(pszList, 0));
         pb && pb[offsetof(OPTLISTITEM, szKey)] != 0; pb += sizeof(OPTLISTITEM)) {
        WCHAR szText[49] = {};
        memcpy(szText, pb + offsetof(OPTLISTITEM, szText), sizeof(OPTLISTITEM::szText));
        // The returned index is used for the item data because a sorted combo may insert the row
        // elsewhere than at the end. A negative result is an error, and the row then gets no data.
        const LRESULT n = DlgAddComboString(hDlg, nCtrlId, 0, szText);
        if (n >= 0)
            DlgSetComboItemData(hDlg, nCtrlId, static_cast<INT>(n), reinterpret_cast<LPARAM>(pb));
    }
}

// The id is copied bytewise because a row need not be aligned for a LONG.
LONG Stamp_RowId(const void* pRow) {
    LONG n = 0;
    memcpy(&n, static_cast<const BYTE*>(pRow) + offsetof(OPTLISTITEM, nId), sizeof(n));
    return n;
}

void Stamp_RowText(const void* pRow, LPWSTR pszText) {
    memcpy(pszText, static_cast<const BYTE*>(pRow) + offsetof(OPTLISTITEM, szText),
           sizeof(OPTLISTITEM::szText));
    // The terminator is set even if the row's text fills its whole field.
    pszText[48] = 0;
}

void Stamp_SelectById(HWND hDlg, INT nCtrlId, INT nId) {
    const INT nCount = static_cast<INT>(DlgGetComboCount(hDlg, nCtrlId));
    for (INT i = 0; i < nCount; i++) {
        const LRESULT d = DlgGetComboItemData(hDlg, nCtrlId, i);
        // CB_ERR and 0 are not row addresses and must be ruled out before Stamp_RowId reads
        // through the pointer. With duplicate ids the first item wins.
        if (d != CB_ERR && d != 0 && Stamp_RowId(reinterpret_cast<const void*>(d)) == nId) {
            DlgSetComboSel(hDlg, nCtrlId, i);
            return;
        }
    }
    DlgSetComboSel(hDlg, nCtrlId, -1);
}

// pnId may be null when only the presence of a selection matters; on FALSE it is left unchanged.
BOOL Stamp_GetSelectedId(HWND hDlg, INT nCtrlId, INT* pnId) {
    if (!DlgHasItem(hDlg, nCtrlId))
        return FALSE;
    const LRESULT nSel = DlgGetComboSel(hDlg, nCtrlId);
    if (nSel < 0)
        return FALSE;
    const LRESULT d = DlgGetComboItemData(hDlg, nCtrlId, static_cast<INT>(nSel));
    if (d == CB_ERR || d == 0)
        return FALSE;
    if (pnId)
        *pnId = Stamp_RowId(reinterpret_cast<const void*>(d));
    return TRUE;
}

void Stamp_FilterNumberEdit(HWND hDlg, INT nCtrlId) {
    WCHAR szText[64] = {};
    GetDlgItemTextW(hDlg, nCtrlId, szText, 64);
    DlgFilterNumberText(hDlg, nCtrlId, szText, FALSE, FALSE);
}

// On an empty, non-numeric or overflowing text *pnValue keeps its old value, so a caller can
// preset a fallback.
BOOL Stamp_ReadSigned(HWND hDlg, INT nCtrlId, INT* pnValue) {
    BOOL bOk = FALSE;
    const INT n = static_cast<INT>(GetDlgItemInt(hDlg, nCtrlId, &bOk, TRUE));
    if (bOk && pnValue)
        *pnValue = n;
    return bOk;
}

// A failed conversion and a real 0 give the same result; a caller that must tell them apart needs
// the success flag, as in Stamp_ReadSigned.
UINT Stamp_ReadUnsigned(HWND hDlg, INT nCtrlId) {
    BOOL bOk = FALSE;
    const UINT n = GetDlgItemInt(hDlg, nCtrlId, &bOk, FALSE);
    return bOk ? n : 0u;
}

void Stamp_ShowNumber(HWND hDlg, INT nCtrlId, INT nValue) {
    SetDlgItemInt(hDlg, nCtrlId, static_cast<UINT>(nValue), TRUE);
}

// For 1 to 999, for example, the edit takes three characters. The text limit bounds only the
// length, so a value such as 0 can still be typed and needs its own range check.
void Stamp_SetNumberRange(HWND hDlg, INT nEditId, INT nSpinId, INT nMin, INT nMax) {
    DlgLimitText(hDlg, nEditId, UiMaxDigitCount(nMin, nMax));
    DlgSetUpDownBase(hDlg, nSpinId, 10);
    DlgSetUpDownRange32(hDlg, nSpinId, nMax, nMin);
}

// The bit works once: the call that finds it set clears it, and the next call returns FALSE. The
// other flags in the word are written back unchanged.
BOOL Stamp_TakeForcedNumberBit(LPCPROPSHEETPAGEW pSheet) {
    PSHEETWORK pWork = pSheet ? UiGetSheetWork(pSheet) : nullptr;
    if (!pWork)
        return FALSE;
    const DWORD dw = SheetWork_Read<DWORD>(pWork, SHEETWORK_DLGFLAGS);
    if ((dw & SHEETWORK_DLGFLAGS_FORCEDNUMBER) == 0)
        return FALSE;
    SheetWork_Write<DWORD>(pWork, SHEETWORK_DLGFLAGS, dw & ~SHEETWORK_DLGFLAGS_FORCEDNUMBER);
    return TRUE;
}

void Stamp_EnableItems(HWND hDlg, const INT* pIds, BOOL bEnable) {
    // A null list is accepted and does nothing; a list without an end mark would be read past its
    // end.
    for (const INT* p = pIds; p && *p > 0; p++)
        DlgEnableVisibleItem(hDlg, *p, bEnable);
}

// This only disables and never enables again, so it has to run after any code that enables the
// same controls.
void Stamp_ApplyNoPermission(HWND hDlg, LPCPROPSHEETPAGEW pSheet, const INT* pIds) {
    if (pSheet && UiCanModifyDocSettings(pSheet) == 0)
        Stamp_EnableItems(hDlg, pIds, FALSE);
}

void Stamp_ShowDateTimeText(HWND hDlg, INT nCtrlId, const DATETIMEFORMAT* pFormat) {
    WCHAR szText[STAMP_DATETIME_TEXT_CHARS] = {};
    if (Stamp_BuildDateTimeText(pFormat, szText, STAMP_DATETIME_TEXT_CHARS))
        SetDlgItemTextW(hDlg, nCtrlId, szText);
}

void Stamp_RangeMessage(HWND hDlg, UINT nMessage, INT nMin, INT nMax, INT nFocusId) {
    UiMessageBoxMsg(hDlg, 1, 2, static_cast<INT>(nMessage), MB_ICONWARNING, nMin, nMax);
    DlgSetFocusItem(hDlg, nFocusId);
}

void Stamp_DrawPositionComboItem(HWND hDlg, const DRAWITEMSTRUCT* pItem) {
    (void)hDlg;
    if (!pItem)
        return;
    // Only a full redraw or a selection change repaints the content; a pure focus change goes
    // straight to the focus rectangle below.
    if (pItem->itemID != static_cast<UINT>(-1) && (pItem->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
        DlgFillItemBackground(pItem, 0);
        if (const void* pRow = reinterpret_cast<const void*>(pItem->itemData)) {
            WCHAR szText[49] = {};
            Stamp_RowText(pRow, szText);
            // Row ids count from 1: id 1 takes cell 0, id 3 takes cell 4.
            DlgDrawItemBitmapText(pItem, 1064, 1065, (Stamp_RowId(pRow) - 1) * 2, szText);
        }
    }
    const bool bFocusChange = (pItem->itemAction & ODA_FOCUS) != 0;
    // A repaint has just covered the old focus rectangle, so it is drawn again if the combo really
    // holds the keyboard focus.
    const bool bFocused = (pItem->itemState & ODS_FOCUS) && GetFocus() == pItem->hwndItem;
    if (pItem->itemID == static_cast<UINT>(-1) || bFocusChange || bFocused)
        DlgDrawItemFocus(pItem, 0);
}

// The dialog procedure calls this before its own switch and returns *pnResult on TRUE. On FALSE
// *pnResult is not set and the message is still open.
BOOL Stamp_RunDlgFrame(const STAMPDLGFRAME& frame, HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam,
                       INT_PTR* pnResult) {
    switch (uMsg) {
    case WM_INITDIALOG:
        // The FALSE result keeps the dialog manager from setting the default focus, so pfnInit's
        // choice stands.
        frame.pfnInit(hDlg, lParam);
        *pnResult = FALSE;
        return TRUE;
    case WM_HELP:
    case WM_CONTEXTMENU:
        *pnResult = Dlg_ShowHelp(uMsg, wParam, lParam, frame.pdwHelp);
        return TRUE;
    case WM_COMMAND:
        // Only a wParam with a zero high word matches these ids, as a button click sends it; other
        // notifications from the same controls fall to the default case.
        switch (wParam) {
        case IDOK:
            *pnResult = frame.pfnOk(hDlg);
            return TRUE;
        case IDCANCEL:
            if (!frame.pBackup) {
                *pnResult = Dlg_CancelRestoreDMode(hDlg, Stamp_DlgSheet(hDlg));
                return TRUE;
            }
            // The whole record is overwritten, so pBackup must hold OEMDEV_SIZE bytes, filled in
            // pfnInit before any setting can change.
            if (POEMDEV p = Stamp_DlgDev(hDlg))
                memcpy(p, frame.pBackup, OEMDEV_SIZE);
            EndDialog(hDlg, 2);
            *pnResult = TRUE;
            return TRUE;
        case 9:
            UiShowHelp(hDlg, HELP_CONTEXT, frame.nHelpTopic);
            *pnResult = TRUE;
            return TRUE;
        case 1032:
            // Without a handler the command is reported as not taken, so the dialog's own switch
            // still sees it.
            if (!frame.pfnDefault)
                return FALSE;
            frame.pfnDefault(hDlg);
            *pnResult = TRUE;
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

// The bitmap numbers do not follow the order of the ids, hence the table: id 1 gives
// STAMP_SWATCH_BLACK, id 4 gives 1067, while 0 and 8 lie outside it and give uOther.
UINT Stamp_ColorSwatchBitmap(LONG nId, UINT uOther) {
    static const UINT kSwatch[] = {STAMP_SWATCH_BLACK, 1072, 1070, 1067, 1073, 1071, 1069};
    return nId >= 1 && nId <= 7 ? kSwatch[nId - 1] : uOther;
}

void Stamp_DrawColorListItem(const DRAWITEMSTRUCT* pItem, UINT uOtherSwatch) {
    if (!pItem)
        return;
    if (pItem->itemID != static_cast<UINT>(-1) && (pItem->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
        DlgFillItemBackground(pItem, 0);
        if (const BYTE* pRow = reinterpret_cast<const BYTE*>(pItem->itemData)) {
            WCHAR szText[49] = {};
            Stamp_RowText(pRow, szText);
            DWORD dwIconFlag = 0;
            WORD wIcon = 0;
            // Both fields are copied out like the id, as the row may be unaligned. The flag
            // decides between the row's icon and the colour swatch.
            memcpy(&dwIconFlag, pRow + offsetof(OPTLISTITEM, dwReserved40), sizeof(dwIconFlag));
            memcpy(&wIcon, pRow + offsetof(OPTLISTITEM, wIconId), sizeof(wIcon));
            if (dwIconFlag)
                DlgDrawItemIconText(pItem, wIcon, szText);
            else
                DlgDrawItemIconBitmapText(pItem, 0xFFFF,
                                          Stamp_ColorSwatchBitmap(Stamp_RowId(pRow), uOtherSwatch), 1063, 0,
                                          szText, 16, 16);
        }
    }
    // The rectangle is drawn for the empty item, for a focus change, and after a repaint while the
    // control has the focus.
    if (pItem->itemID == static_cast<UINT>(-1) || (pItem->itemAction & ODA_FOCUS) ||
        ((pItem->itemState & ODS_FOCUS) && GetFocus() == pItem->hwndItem))
        DlgDrawItemFocus(pItem, 0);
}

// The checks run in order and stop at the first failure, so a null sheet, a missing printer handle
// or an unreadable name gives FALSE before the driver is asked.
BOOL Stamp_IsMonoPrinter(LPCPROPSHEETPAGEW pSheet) {
    WCHAR szName[260] = {};
    HANDLE hPrinter = pSheet ? UiGetPrinterHandle(pSheet) : nullptr;
    return hPrinter && Cmn_GetPrinterName(hPrinter, szName, 260) && IsMonoDriver(hPrinter, szName) == 1;
}
