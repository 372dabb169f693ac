// Copy protection: what its dialogs share. The option, stamp-text and background-pattern lists with their
// operations, the printer's stamp names merged into the stamp lists of the sheet's printer, the owner drawing
// of the lists and the messages between a host dialog and its child pages.
#pragma once

#include <windows.h>

#include <prsht.h>

#include <drvrecords.h>

// Messages from a host dialog to its child pages.
#define UM_PAGE_SAVE (WM_APP + 1000)     // check and store the page; 1 (DWLP_MSGRESULT) refuses
#define UM_PAGE_REFRESH (WM_APP + 1001)  // show the settings again; lParam 1 keeps the lists' contents
#define UM_PAGE_VALIDATE (WM_APP + 1002) // check the page; 1 refuses
static_assert(UM_PAGE_SAVE == 33768 && UM_PAGE_VALIDATE == 33770);

// A row of the stamp-text and background-pattern lists: an option row followed by the machine mark (one of
// the stamps registered in the printer; every pattern row) and the device-name mark (its text is the name the
// printer reported). Rows may lie at odd addresses: read them through the Cp_Row* accessors.
#pragma pack(push, 1)
typedef struct _STAMPLISTITEM {
    DWORD cbSize;
    CHAR szKey[32];
    LONG nId;
    DWORD dwWarning;
    WORD wIconId;
    WORD wReserved46;
    WCHAR szText[48];
    BYTE bMachine;
    BYTE bDeviceName;
} STAMPLISTITEM, *PSTAMPLISTITEM;
#pragma pack(pop)
static_assert(sizeof(STAMPLISTITEM) == 146 && offsetof(STAMPLISTITEM, bMachine) == 144);

// Rows of a stamp table, its ending row included.
#define CP_STAMP_ROWS 17u

// Fields of a row (of any option-row size for the first three).
LONG Cp_RowId(const void* pRow);
BOOL Cp_RowWarning(const void* pRow);
BOOL Cp_RowMachine(const BYTE* pStampRow);
BOOL Cp_RowDeviceName(const BYTE* pStampRow);

// A settings field by its offset (the editors' tables name their fields so): the byte there, and the value
// of a byte or, with bShort, of a 16-bit field.
BYTE* Cp_DevByte(POEMDEV p, size_t cbOffset);
INT Cp_GetDevField(const OEMDEV* p, size_t cbOffset, bool bShort);
void Cp_SetDevField(POEMDEV p, size_t cbOffset, bool bShort, INT n);
// Whether the sheet's printer runs the monochrome form of the driver.
bool Cp_IsMonoPrinter(LPCPROPSHEETPAGEW pSheet);

// A list of option rows in a control of an editor and the settings field it holds (a byte, or a 16-bit value
// with bShort).
typedef struct _CPROWLIST {
    INT nCtrlId;
    LPCSTR pszList;
    size_t cbOffset;
    bool bShort;
} CPROWLIST;
// Selects the row of the field's value.
void Cp_ShowRowList(HWND hDlg, const CPROWLIST& l, const OEMDEV* p);
// The selected row's id into the field; nothing without a selection.
void Cp_StoreRowList(HWND hDlg, const CPROWLIST& l, POEMDEV p);
// A changed selection of the dialog's settings: stored, then checked by the constraint engine for that
// control (hToolWnd passed on); a change the user or a rule refuses puts the field and the selection back.
void Cp_ChangeRowList(HWND hDlg, const CPROWLIST& l, HWND hToolWnd);
// The same for a stamp list (the stamp fields, Cp_ReadStampIn) and a background-pattern list
// (nBackPattern, Cp_ReadPatternIn) in the control nCtrlId.
void Cp_ChangeStamp(HWND hDlg, INT nCtrlId, HWND hToolWnd);
void Cp_ChangePattern(HWND hDlg, INT nCtrlId, HWND hToolWnd);

// The printer's stamp list (DEVCPLIST of auth/devlists.h, cbList bytes) merged into a stamp table of nRows
// rows: every row first takes its text and device mark from pFrom (the description's table), then the n-th
// machine row takes the name of each entry that is on and numbers it n. The count is read within 0 to 8 (and
// the entries the buffer holds whole); a name is read within its 43 bytes, converted from UTF-8, cut at 47
// characters and terminated.
void Cp_MergeDeviceStampNames(LPBYTE pTable, const BYTE* pFrom, UINT nRows, const BYTE* pList, DWORD cbList);

// The stamp table of the sheet's printer ("CPE_String" or "CSE_String"): the merged copy after the printer
// was asked for its names, the description's table before. Null for other names.
const BYTE* Cp_GetStampTable(LPCPROPSHEETPAGEW pSheet, LPCSTR pszList);
// Asks the printer for its registered stamps (bReportAll: every failure shows its message, else only a
// refused login) and merges the answer into both stamp tables of the sheet's printer; a failed query leaves
// the description's texts. Non-zero when the printer answered.
INT Cp_RefreshDeviceStampNames(HWND hDlg, LPCPROPSHEETPAGEW pSheet, BOOL bReportAll);

// A stamp or pattern table into a combo: a machine row with a device name as "*" and its text (left out when
// the text is empty), any other row with its first 47 characters; each item carries its row.
void Cp_FillStampRows(HWND hDlg, INT nCtrlId, const BYTE* pTable);
// The stamp text (combo 2129, list CPE_String of the sheet's printer).
void Cp_FillStampCombo(HWND hDlg, LPCPROPSHEETPAGEW pSheet);
// Selects the item of the stamp fields: a machine row numbered nRecordStamp when nStampType is set, else a
// row without the machine mark whose id is nFixedStamp; none when no row matches.
void Cp_SelectStamp(HWND hDlg, LPCPROPSHEETPAGEW pSheet);
// The selected row into the stamp fields; 0 without a selection.
INT Cp_ReadStamp(HWND hDlg, LPCPROPSHEETPAGEW pSheet);
// The background pattern (combo 2155, list CPE_CP_Pattern); only machine-marked rows are selected or read.
void Cp_FillPatternCombo(HWND hDlg, LPCPROPSHEETPAGEW pSheet);
void Cp_SelectPattern(HWND hDlg, LPCPROPSHEETPAGEW pSheet);
INT Cp_ReadPattern(HWND hDlg, LPCPROPSHEETPAGEW pSheet);
// The same rules for another control and settings record (the tabbed editor's lists).
void Cp_SelectStampIn(HWND hDlg, INT nCtrlId, const OEMDEV* p);
INT Cp_ReadStampIn(HWND hDlg, INT nCtrlId, POEMDEV p);
void Cp_SelectPatternIn(HWND hDlg, INT nCtrlId, const OEMDEV* p);
INT Cp_ReadPatternIn(HWND hDlg, INT nCtrlId, POEMDEV p);

// The option list (CopyProtect_op) in the control: one item per row, the row as item data.
INT Cp_FillCopyProtectCombo(HWND hDlg, LPCPROPSHEETPAGEW pSheet, INT nCtrlId);
void Cp_SelectCopyProtectOp(HWND hDlg, LPCPROPSHEETPAGEW pSheet, INT nCtrlId);
// 1 and nothing done without the control; 0 without a selection; else the option stored and 1.
INT Cp_ReadCopyProtectOp(HWND hDlg, LPCPROPSHEETPAGEW pSheet, INT nCtrlId);

// Image rows of the owner-drawn lists: the option strip (0 to 3 for options 1 to 4, 0 for others, plus 4
// with the warning flag) and the angle strip (2 for id 0, 1 for id 1, 0 for any other id).
INT Cp_OptionImageRow(LONG nId, BOOL bWarning);
INT Cp_AngleImageRow(LONG nId);
// An angle row (of any option-row size) with its text: its picture from the angle strip (Cp_AngleImageRow).
void Cp_DrawAngleItem(const DRAWITEMSTRUCT* pItem, const BYTE* pRow, LPCWSTR pszText);
// WM_DRAWITEM of the option list (item data: its row).
void Cp_DrawOptionComboItem(HWND hDlg, const DRAWITEMSTRUCT* pItem);
// WM_DRAWITEM of the single-page editor's background-pattern list (item data: its row): the device library's
// picture of the pattern (Cp_PatternPictureIds), its largest square of at most 84 pixels stretched into 28 by
// 28 pixels, grey on white, then the row's text.
void Cp_DrawPatternPictureItem(const DRAWITEMSTRUCT* pItem);
// The picture of pattern nId in the device library: *pnFirst (1020 + id for 2 to 8, else 1021) and, when the
// library lacks it, *pnFallback (1010 + id for 2 to 8, else 1011).
void Cp_PatternPictureIds(LONG nId, UINT* pnFirst, UINT* pnFallback);
// The warning mark a pattern-colour row is drawn with: on models whose rendering core draws the copy
// protection it follows the document's colour mode (1 or 2: magenta and cyan marked, black not; any other
// mode: no row marked); elsewhere the row's own flag.
BOOL Cp_PatternColourWarning(const OEMDEV* pDev, const void* pRow);
