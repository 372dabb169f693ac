// Presets: the summary of a preset in the Edit dialog: its settings parsed with every restore item over a
// copy of the sheet's settings, and the tabbed list of rows (setting, its option, its detail, a check for a
// setting that is switched on) that shows them.
#pragma once

#include <windows.h>

#include <prsht.h>

#include <drvrecords.h>

#include "easyset.h"

// The parsed settings of a preset: its private settings (local memory, owned).
typedef struct _SETTINGDATA {
    POEMDEV pOemDev;
} SETTINGDATA, *PSETTINGDATA;

// The preset's text with every restore item over a copy of pOemDev (the printer's pinned settings when the
// handle reads them); null when the text cannot be parsed or memory runs out.
PSETTINGDATA EasySet_BuildSummary(HANDLE hPrinter, const EASYSETITEM* pItem, const OEMDEV* pOemDev);
void SettingData_Free(PSETTINGDATA pData);

// Tab parameters of the summary pages.
#define EASYSET_SUMMARY_BASIC 1
#define EASYSET_SUMMARY_LAYOUT 2
#define EASYSET_SUMMARY_FINISH 3
#define EASYSET_SUMMARY_COVER 4
#define EASYSET_SUMMARY_WMFORMS 5
#define EASYSET_SUMMARY_QUALITY 6
#define EASYSET_SUMMARY_OTHER 7

// Six tabs titled by the pages' own names (Basic, Layout, Cover Page, Watermark/Overlay, Quality, Other),
// each carrying its parameter (1, 2, 4, 5, 6, 7) as item data.
void EasySet_InitSummaryTabs(HWND hTab);
// Three columns of 150, 100 and the remaining width ("EditEasy_Control", "EditEasy_Value1",
// "EditEasy_Value2" of the Edit dialog's texts), check-box state images, full-row selection.
void EasySet_InitSummaryList(HWND hList);
// The row captions of the description section "Easy_ShowSetting" (read with the other preset dialog texts at
// start-up; taken for the open Edit dialog and let go when it ends).
void EasySet_LoadSummaryCaptions(void);
void EasySet_FreeSummaryCaptions(void);
// Fills the list with the rows of a tab parameter from the summary's settings (emptied first; nothing more
// without a summary or for a parameter without rows). Returns the number of rows.
INT EasySet_ShowSummaryRows(LPCPROPSHEETPAGEW pSheet, HWND hList, INT nTab, const SETTINGDATA* pData);
