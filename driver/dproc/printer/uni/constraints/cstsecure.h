// Constraint engine: the finishing-change, host and secure-print rules and their forced-state lists.
#pragma once

#include <windows.h>

#include <prsht.h>

#include <cmndcdata.h>
#include <drvrecords.h>

#include "cstpasses.h"

// One entry of a forced-state list; a list ends with an entry whose control id is 0.
typedef struct _CSTFORCEDSTATE {
    DWORD dwCtrlId;
    LPVOID pField;
    DWORD dwWidthKind;
    INT nValue;
    INT nRow;
} CSTFORCEDSTATE;
static_assert(sizeof(CSTFORCEDSTATE) == 32);
// Every entry the rules of either list can add, and the end entry.
#define CST_FORCEDSTATE_ROOM 12

// The change message of a staple (punch) position the binding edge no longer allows, with its substitute;
// 0 when the device library does not let the conflict records apply.
DWORD Cst_CheckStapleChange(const CMNDCDATA* pCmnDc, INT nValue, INT nEdge, INT* pnSubstitute,
                            LPCPROPSHEETPAGEW pSheet, DWORD dwCtrlId);
DWORD Cst_CheckPunchChange(const CMNDCDATA* pCmnDc, INT nValue, INT nEdge, INT* pnSubstitute,
                           LPCPROPSHEETPAGEW pSheet, DWORD dwCtrlId);
INT Cst_IsPunchOn(const OEMDEV* pOemDev);
// Writes the questions of a change into buffer B and builds list 1 (free it with Cst_FreeForcedStates);
// TRUE when the user must be asked.
BOOL Cst_CheckSecurePrintRules(HWND hDlg, DWORD dwCtrlId, CSTFORCEDSTATE** ppList, CSTCOLLECTION* pQuestion,
                               BOOL bDisplayConstMsg, BOOL* pbApply);
// List 2: the states the hosting process and the connection need.
CSTFORCEDSTATE* Cst_BuildHostForcedStates(HWND hDlg, DWORD dwCtrlId, BOOL* pbApply);
// 1 when a list control was set.
INT Cst_ApplyForcedStates(HWND hDlg, DWORD dwCtrlId, const CSTFORCEDSTATE* pList);
void Cst_FreeForcedStates(CSTFORCEDSTATE* pList);
