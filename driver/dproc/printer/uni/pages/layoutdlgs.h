// The Layout page's setting dialogs: the style (template 116), the booklet (template 134), the image shift
// (template 135), the print position (template 163) and the tab image shift width (template 2322). Each edits
// the working private settings while it is open; OK ends it with 1, Cancel puts the settings of its opening
// back and ends it with 2.
#pragma once

#include <windows.h>

#include <prsht.h>

#define BOOKLET_DIALOG_ID 134
#define IMAGESHIFT_DIALOG_ID 135
#define PRINTPOSITION_DIALOG_ID 163
#define TABIMAGESHIFT_DIALOG_ID 2322
#define NUPSTYLE_DIALOG_ID 116

INT_PTR CALLBACK Layout_BookletDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK Layout_ImageShiftDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK Layout_PrintPositionDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK Layout_TabImageShiftDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK Layout_StyleDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
// The launchers: the dialog modally through MyDialogBox with the sheet context; 1 OK, 2 Cancel, -1 failure.
INT_PTR DlgBox_SetBookletStyle(HWND hParent, LPCPROPSHEETPAGEW pSheet);
INT_PTR DlgBox_SetImgShiftPrn(HWND hParent, LPCPROPSHEETPAGEW pSheet);
INT_PTR DlgBox_PrintPosition(HWND hParent, LPCPROPSHEETPAGEW pSheet);
INT_PTR DlgBox_TABImageShift(HWND hParent, LPCPROPSHEETPAGEW pSheet);
INT_PTR DlgBox_SetNupStyle(HWND hParent, LPCPROPSHEETPAGEW pSheet);
// The Style Setting dialog (template 116) for the page's Style button: DlgBox_SetNupStyle.
INT_PTR LayoutDlg_NupStyle(HWND hPage, LPCPROPSHEETPAGEW pSheet);
// What the Layout page's buttons run: the dialog between the sheet's sub-dialog marks; OK marks the page
// changed.
INT_PTR Layout_OpenBooklet(HWND hPage, LPCPROPSHEETPAGEW pSheet);
INT_PTR Layout_OpenImageShift(HWND hPage, LPCPROPSHEETPAGEW pSheet);
INT_PTR Layout_OpenPrintPosition(HWND hPage, LPCPROPSHEETPAGEW pSheet);
INT_PTR Layout_OpenTabImageShift(HWND hPage, LPCPROPSHEETPAGEW pSheet);

// ---- The image shift arithmetic (one shift: its limits in 0.1 mm, its value in both units)
typedef struct _IMGSHIFTRANGE {
    INT nMmMin, nMmMax; // 0.1 mm
    INT nInMin, nInMax; // 0.01 inch
} IMGSHIFTRANGE;
// The ranges of a shift whose limits are nMin and nMax tenths of a millimetre: the inch range of limits of
// one magnitude m is -(m * 100 / 254) to m * 100 / 254, else the limits rounded inwards.
IMGSHIFTRANGE Layout_ImgShiftRange(INT nMin, INT nMax);
// Sign-symmetric rounding conversions; millimetres to inches is clamped into the inch range (plain rounding,
// not clamped, when that range is empty). Saturated to the 32-bit range.
INT Layout_ShiftMmToInch(INT nMm10, const IMGSHIFTRANGE& range);
INT Layout_ShiftInchToMm(INT nIn100);
// A unit switch under way while storing: none, towards millimetres, towards inches.
enum IMGSHIFTSWITCH { IMGSHIFT_NO_SWITCH = 0, IMGSHIFT_TO_MM = 1, IMGSHIFT_TO_INCH = 2 };
// Stores the text typed in unit byUnit (0 mm, else inch) as *pMm and *pInch. FALSE, nothing written, for an
// empty text, a value outside the range without bClamp, and during a switch for a value inside the range or
// a switch not away from the unit; a switch away from the unit pins a value outside the range to the nearer
// end in both units. Values are written saturated to 16 bits.
BOOL Layout_ImgShiftStoreText(LPCWSTR pszText, BYTE byUnit, IMGSHIFTSWITCH eSwitch,
                              const IMGSHIFTRANGE& range, BOOL bClamp, SHORT* pMm, SHORT* pInch);
