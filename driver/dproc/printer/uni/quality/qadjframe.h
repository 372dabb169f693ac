// Colour adjustment per object: which group of eleven settings the adjustment pages edit, which page the
// dialog shows for its tab, whether it shows the tabs or the figure frame, and the smoothing row's rule.
#pragma once

#include <windows.h>

#include <drvrecords.h>

#define QADJ_GROUP_BYTES 11
// Templates of the pages.
#define QADJ_PAGE_MATCHING 147
#define QADJ_PAGE_BALANCE 148
#define QADJ_PAGE_OTHER 149
#define QADJ_PAGE_FIGURE 162
#define QADJ_PAGE_ICC 189

// The offset in OEMDEV of the current group's first byte (nType of the matching block): all objects 3481,
// text 3493, photo 3505, figure 3519 (only with colour adjustment type 2); 0 when there is none.
size_t QAdj_CurrentGroupOffset(const OEMDEV* p, INT nDlgColorAdjustType);
// TRUE when the dialog shows its tab control rather than the figure frame.
BOOL QAdj_IsTabLayout(BOOL bIccProf, BYTE nMatchSettings, BYTE nMatchType, INT nDlgColorAdjustType);
// The page shown for tab nTab.
INT QAdj_CurrentPageId(BOOL bCoreSheet, BOOL bIccProf, INT nDlgColorAdjustType, BYTE nMatchSettings,
                       BYTE nMatchType, INT nTab);
// Whether the other-settings page shows its smoothing row.
BOOL QAdj_SmoothingRowShown(BOOL bSmoothingFeature, BYTE nMatchSettings, BYTE nMatchType,
                            INT nDlgColorAdjustType);
// The colour balance page's store check over the four typed texts in the order cyan, magenta, yellow,
// black: 0 when all are numbers from -9 to +9, else the warning message of the first that is not (85 cyan,
// 84 magenta, 83 yellow, 86 black) and its index in *pnField.
UINT QAdj_CheckBalanceTexts(LPCWSTR const apszTexts[4], INT* pnField);
