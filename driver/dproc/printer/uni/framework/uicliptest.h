// UI framework: the label clipping self-test. On a live screen it measures every caption and list item
// against its control and writes one line per control to the debugger output. A tester switches it on with
// the printer data value "ClipTest" (a 4-byte REG_DWORD report mode) and by holding the left Shift, left
// Ctrl and left Alt keys while the screen comes up.
#pragma once

#include <windows.h>

// Control kinds of the fit test.
#define CLIPTEST_BUTTON 1
#define CLIPTEST_STATIC 2
#define CLIPTEST_CHECKBOX 3
#define CLIPTEST_RADIO 4
#define CLIPTEST_GROUPBOX 5
#define CLIPTEST_COMBOITEMS 6
#define CLIPTEST_LISTITEMS 7

// The report mode (1-4 and other non-zero values) when the three left-hand keys are down and "ClipTest"
// reads as a 4-byte REG_DWORD; 0 otherwise.
DWORD ClipTest_IsEnabled(HWND hWnd, HANDLE hPrinter);
void ClipTest_Banner(LPCWSTR pszScreen, BOOL bStart);
void ClipTest_CheckCtrl(HWND hDlg, INT nId, INT nKind, INT nExtraMargin, DWORD dwMode);
void ClipTest_CheckCombo(HWND hDlg, INT nId, LPCWSTR pszLabel, INT nExtraMargin, DWORD dwMode);
void ClipTest_CheckListBox(HWND hDlg, INT nId, LPCWSTR pszLabel, INT nExtraMargin, DWORD dwMode);
INT ClipTest_IsHidden(HWND hDlg, INT nId);
// The 95 % rule and the output line; 1 when the text fits.
INT ClipTest_Report(INT nKind, LPCWSTR pszLabel, INT nCtrlWidth, INT nTextWidth, INT nMargin,
                    INT nExtraMargin, LPCWSTR pszText, DWORD dwMode);

// Extra-margin forms of a screen's check row (added to its pixel margin).
#define CLIPTEST_UNITS 1     // the horizontal dialog base unit
#define CLIPTEST_EVENUNITS 2 // the horizontal dialog base unit rounded down to even

// One control of a screen's fit check. Kinds 6 and 7 test every item of a combo box or list box under
// the row's label; the other kinds test the control's caption.
typedef struct _CLIPTESTROW {
    INT nId;
    INT nKind;
    LPCWSTR pszLabel;
    INT nExtraMargin; // pixels
    INT nUnits;       // 0, CLIPTEST_UNITS or CLIPTEST_EVENUNITS
    INT nColumnId;    // kinds 6 and 7: the items end at this control's left edge (0: at the list's right)
} CLIPTESTROW;

// The screen's banner, one check per row (hidden controls write nothing), the closing banner.
void ClipTest_CheckRows(HWND hDlg, LPCWSTR pszScreen, const CLIPTESTROW* pRows, INT nRows, DWORD dwMode);
// A Help button's switch: when the test is on for the printer, runs the screen's rows and answers TRUE
// (the caller then shows no help); FALSE otherwise.
BOOL ClipTest_RunOnHelp(HWND hDlg, HANDLE hPrinter, LPCWSTR pszScreen, const CLIPTESTROW* pRows, INT nRows);
template <INT N>
BOOL ClipTest_RunOnHelp(HWND hDlg, HANDLE hPrinter, LPCWSTR pszScreen, const CLIPTESTROW (&rows)[N]) {
    return ClipTest_RunOnHelp(hDlg, hPrinter, pszScreen, rows, N);
}

// The same for a frame with a child page shown in it (a page with no Help of its own): the frame's rows,
// then the page's rows on the page when it is shown, under the one banner.
BOOL ClipTest_RunOnHelpWithPage(HWND hDlg, HANDLE hPrinter, LPCWSTR pszScreen, const CLIPTESTROW* pRows,
                                INT nRows, HWND hPage, const CLIPTESTROW* pPageRows, INT nPageRows);

// The variant rule of drop-down items: only the 4-pixel floor is kept back.
INT UiTextFitsWidth(INT nKind, INT nWidth, INT nTextWidth, INT nMargin, INT nExtraMargin);
// 1 when the item text fits the drop-down list, or the combo box is not one of the tested ones.
INT UiComboItemTextFits(HWND hCombo, HWND hList, LPCWSTR pszText);
