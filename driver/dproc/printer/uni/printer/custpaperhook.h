// Printer pages: the custom-paper hook that every document page calls with its messages, and the building
// of the sheet's paper lists it runs.
#pragma once

#include <windows.h>

#include <prsht.h>

#include "../devmode/devmode.h"
#include "custpaperlists.h"

// At WM_INITDIALOG (lParam the page context) the sheet's lists are built once per sheet; at WM_DESTROY (the
// context from the window) they are freed. My Tab calls it with its page window, also for its hosted area.
void CustPaper_PageMsgHook(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam);

// The PaperSize list: the model's papers in table order, the record's custom papers that fit the maximum
// user-paper length, then (bServerForms, by printer name) the server forms CustPaper_CheckEntry accepts;
// one zeroed block with an all-zero end entry (LocalFree). The number of entries.
INT CustPaper_BuildPaperSizeList(LPCWSTR pszPrinter, const CUSTOMPAPERDATA* pCustom, BOOL bServerForms,
                                 PPAPERLISTITEM* ppList, const DEVOPTION* pDevOption);
// The OutPaperSize list: the model's output sizes, the custom papers, then the PaperSize list's server forms
// that are also output sizes.
INT CustPaper_BuildOutPaperSizeList(const CUSTOMPAPERDATA* pCustom, const PAPERLISTITEM* pPaperList,
                                    INT nPaperList, PPAPERLISTITEM* ppList, const DEVOPTION* pDevOption);
// Once per sheet (until freed): the record from the printer on a UI core sheet (none on a plug-in sheet),
// both lists, the constraint engine's PaperSize and OutPaperSize rows on them, the attached flag.
void CustPaper_BuildSheetLists(LPCPROPSHEETPAGEW pSheet);
void CustPaper_FreeSheetLists(LPCPROPSHEETPAGEW pSheet);
// The custom-paper record read at the last build (zeros before); null without a work area. Unaligned: copy
// it out before reading fields wider than a byte.
const CUSTOMPAPERDATA* CustPaper_GetSheetRecord(LPCPROPSHEETPAGEW pSheet);
