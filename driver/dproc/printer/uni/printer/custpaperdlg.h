// Printer pages: the Custom Paper Setting dialog, where an administrator defines up to ten named paper sizes
// of the printer. OK stores them as the printer's custom-paper record and registers each as a spooler form;
// Cancel leaves record and forms as they were.
#pragma once

#include <windows.h>

#include <prsht.h>

#include "../devmode/devmode.h"

#define CUSTPAPER_DIALOG_ID 115

// Runs the dialog over the page's sheet; its result (1 OK, 2 Cancel, -1 not shown).
INT_PTR DlgBox_CustomPaper(HWND hPage, LPCPROPSHEETPAGEW pSheet);
INT_PTR CALLBACK Dlg_CustomPaperSettingProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
// The line of list 1547 whose paper the fields show; -1 when none (or no dialog is open).
INT CustPaper_GetEditedIndex(void);
const DWORD* CustPaper_HelpTable(void);

// ---- The size texts (sizes in 0.001 mm, limits in 0.1 mm) ----------------------------------------------
// The edit-rule display unit of a paper unit (0 millimetres, 1 inches): 1 whole mm, 2 tenths of a mm,
// 3 hundredths and 4 thousandths of an inch (fine figures).
INT CustPaper_DisplayUnit(INT nUnit, BOOL bFine);
// The field text of a size and the up-down position it stands for. Millimetres are shown as stored; inches
// are held within the limits (the minimum rounded up, the maximum truncated).
void CustPaper_FormatField(INT nSize, INT nUnit, BOOL bFine, INT nMin, INT nMax, LPWSTR pszText, INT cchText,
                           INT* pnPos);
// A typed field in 0.001 mm (an empty text reads as 0); overflowing values saturate. Whole millimetres
// typed as the rounded limit stand for the exact limit; inches are held below the maximum.
INT CustPaper_ParseField(LPCWSTR pszText, INT nUnit, BOOL bFine, INT nMin, INT nMax);
// While the unit changes: the size a typed field moves the paper to when it lies outside the limits; FALSE
// (nothing to change) when it lies inside or both limits are 0.
BOOL CustPaper_ClampField(LPCWSTR pszText, INT nUnit, BOOL bFine, INT nMin, INT nMax, INT* pnSize);
// The list line of a paper: name, tab and "(W x Lmm)" or "(W x Linch)" in the paper's unit, held within the
// limits; cut to cchText.
void CustPaper_FormatLine(const CUSTOMPAPER* pPaper, BOOL bFine, const INT (&widthLimits)[2],
                          const INT (&lengthLimits)[2], LPWSTR pszText, INT cchText);
// The smallest paper id from 512 to 522 none of the ids uses; 0 when all are used.
SHORT CustPaper_FreeId(const SHORT* pIds, INT nIds);
