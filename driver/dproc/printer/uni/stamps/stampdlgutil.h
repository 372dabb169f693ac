// What the stamp dialogs share: their lists of option rows, the number edits, the defaults of the sheet,
// the no-permission lists and the position list's drawing.
#pragma once

#include <windows.h>

#include <prsht.h>

#include <drvrecords.h>

#include <stddef.h>

// The sheet context the dialog keeps (null before WM_INITDIALOG) and its working private settings.
LPCPROPSHEETPAGEW Stamp_DlgSheet(HWND hDlg);
POEMDEV Stamp_DlgDev(HWND hDlg);
// The sheet's default private settings into *pOut; FALSE when they cannot be built.
BOOL Stamp_GetDefaults(LPCPROPSHEETPAGEW pSheet, POEMDEV pOut);
// A field of the private settings: where it lies and how many bytes it takes.
struct DEVFIELD {
    size_t cbOffset;
    size_t cb;
};
#define STAMP_DEVFIELD(name)                                                                                 \
    DEVFIELD {                                                                                               \
        offsetof(OEMDEV, name), sizeof(OEMDEV::name)                                                         \
    }
// The listed fields of *p set from the sheet's defaults; FALSE, and nothing changed, without them.
BOOL Stamp_RestoreDefaultFields(LPCPROPSHEETPAGEW pSheet, POEMDEV p, const DEVFIELD* pFields, size_t nFields);

// What every stamp dialog answers alike: WM_INITDIALOG (pfnInit, the focus left to it), context help from
// the help table, and OK, Cancel, Help (the topic) and Default (1032). Cancel puts the private settings back
// from pBackup (the copy the dialog took at its start) and ends the dialog with 2, or, without pBackup,
// restores the sheet's backup (Dlg_CancelRestoreDMode). A dialog without Default gives no pfnDefault.
struct STAMPDLGFRAME {
    const DWORD* pdwHelp;
    UINT nHelpTopic;
    void (*pfnInit)(HWND, LPARAM);
    INT_PTR (*pfnOk)(HWND);
    const BYTE* pBackup;
    void (*pfnDefault)(HWND);
};
// TRUE when the message is one of those (its result in *pnResult); the others are the dialog's own.
BOOL Stamp_RunDlgFrame(const STAMPDLGFRAME& frame, HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam,
                       INT_PTR* pnResult);

// A combo filled with the rows of the start-up list in their order, each item carrying its row.
void Stamp_FillList(HWND hDlg, INT nCtrlId, LPCSTR pszList);
// A row's id and display text (49 characters with the NUL), copied out of its record.
LONG Stamp_RowId(const void* pRow);
void Stamp_RowText(const void* pRow, LPWSTR pszText);
// The first item whose row has the id selected; none: no selection.
void Stamp_SelectById(HWND hDlg, INT nCtrlId, INT nId);
// The selected item's row id; FALSE without a selection (or without the control).
BOOL Stamp_GetSelectedId(HWND hDlg, INT nCtrlId, INT* pnId);

// The edit's text (at most 63 characters) cut at its first non-digit (written back, caret at the cut).
void Stamp_FilterNumberEdit(HWND hDlg, INT nCtrlId);
// The edit as a signed number: FALSE when it holds none.
BOOL Stamp_ReadSigned(HWND hDlg, INT nCtrlId, INT* pnValue);
// The edit as an unsigned number; an empty or non-numeric text reads 0.
UINT Stamp_ReadUnsigned(HWND hDlg, INT nCtrlId);
// The number shown as a signed number.
void Stamp_ShowNumber(HWND hDlg, INT nCtrlId, INT nValue);
// The limits of a number edit and its up-down control: the characters of the longer of the two decimal
// texts, the range as a 32-bit range.
void Stamp_SetNumberRange(HWND hDlg, INT nEditId, INT nSpinId, INT nMin, INT nMax);

// The forced-number bit of the sheet's dialog flag word: TRUE when it was set (it is cleared).
BOOL Stamp_TakeForcedNumberBit(LPCPROPSHEETPAGEW pSheet);
// The controls of the list (ended by an id <= 0) disabled when the sheet may not change document settings.
void Stamp_ApplyNoPermission(HWND hDlg, LPCPROPSHEETPAGEW pSheet, const INT* pIds);
// Every listed control (ended by an id <= 0) enabled or disabled; a hidden control stays hidden.
void Stamp_EnableItems(HWND hDlg, const INT* pIds, BOOL bEnable);

// The date/time format text of the record in the control; the control keeps its text when the record names
// no row.
void Stamp_ShowDateTimeText(HWND hDlg, INT nCtrlId, const DATETIMEFORMAT* pFormat);

// A range message: general message 1 as the caption, 2 and nMessage as the text with the minimum and maximum,
// then the focus on the control.
void Stamp_RangeMessage(HWND hDlg, UINT nMessage, INT nMin, INT nMax, INT nFocusId);

// WM_DRAWITEM of a position list (item data: its row): cell (id - 1) * 2 of the bitmap strip 1064 through the
// mask strip 1065, then the row's text.
void Stamp_DrawPositionComboItem(HWND hDlg, const DRAWITEMSTRUCT* pItem);
// WM_DRAWITEM of a colour list (item data: its row): a row with its icon flag set shows its icon and text,
// any other the 16 x 16 swatch of its id (through the mask bitmap 1063) and its text; an id of no colour
// shows uOtherSwatch (0: no swatch).
void Stamp_DrawColorListItem(const DRAWITEMSTRUCT* pItem, UINT uOtherSwatch);
// The swatch bitmap of a colour row's id (1 to 7: black, red, green, blue, yellow, magenta, cyan), else
// uOther.
UINT Stamp_ColorSwatchBitmap(LONG nId, UINT uOther);
#define STAMP_SWATCH_BLACK 1068u
// TRUE when the sheet's printer uses the mono driver.
BOOL Stamp_IsMonoPrinter(LPCPROPSHEETPAGEW pSheet);
