// Constraint engine: the built-in rules that the rule table cannot express.
#pragma once

#include <windows.h>

#include <cmndcdata.h>
#include <drvrecords.h>

#include "../framework/uistopicons.h"
#include "cstpasses.h"

// Sets (flag non-zero) or clears the unavailable mark of an option; a mark a table rule decided is not
// cleared. 1 when it marked the option.
INT Cst_SetOptionDisabled(LPCWSTR pszKeyword, LPCSTR pszOption, INT nFlag);
// The page choices of an overlay while its second page is on; the OR of the marks set.
INT Cst_SetOverlayPageMarks(HWND hDlg, DWORD dwCtrlId);
// Controls that move the staple and punch positions on a printer without the binding-edge feature.
INT Cst_IsBindingDependentControl(const CMNDCDATA* pCmnDc, DWORD dwCtrlId);
void Cst_ApplyFixedSettings(HWND hDlg, DWORD dwCtrlId);
void Cst_LockFixedSettings(HWND hDlg, DWORD dwCtrlId);
// The constraint message of a staple (punch) position on a binding edge (15, 16, 17), 0 for none.
DWORD Cst_GetStapleTip(const CMNDCDATA* pCmnDc, INT nValue, INT nEdge);
DWORD Cst_GetPunchTip(const CMNDCDATA* pCmnDc, INT nValue, INT nEdge);
// The finishing message of a changed staple, punch or overlay-switch control; 1 when one was appended.
INT Cst_CheckFinishingOption(HWND hDlg, const OEMDEV* pOemDev, DWORD dwCtrlId, LPCWSTR pTable,
                             CSTCOLLECTION* pOut, const DEVOPTION* pDevOption);
// A user paper (or a custom-list or server paper) of the large kind.
INT Cst_IsLargeUserPaper(const CMNDCDATA* pCmnDc, const OEMDEV* pOemDev);
// Empties every dialog hint list (the blocks stay).
void Cst_ResetDialogHints(void);
// Records the action arguments of a tip rule that fired as hint numbers of the item's dialogs.
void Cst_AddDialogHints(HWND hDlg, INT nRule, INT nRow, INT nFired);
// The tips of the table rules (forcing rules' stop icons, excluding rules' per-option hints), then those of
// the built-in conditions.
INT Cst_CollectRuleTips(HWND hDlg, DWORD dwCtrlId, BOOL bPrinterSheet, PSTOPICONINFO pIcons);
INT Cst_ApplyBuiltinRules(HWND hDlg, PSTOPICONINFO pIcons);
// 1 while the Cover Page may offer OHP interleaving (the last run of the built-in tips decided it).
DWORD Cst_GetOhpInterleaveAllowed(void);
// All tips collected, then every stop icon of the dialog shown or hidden with its tooltip (hToolTip, the
// dialog's own tooltip, is not used).
void Cst_ShowStopIcons(HWND hDlg, HWND hToolTip, DWORD dwCtrlId, BOOL bPrinterSheet, PSTOPICONINFO pIcons);
