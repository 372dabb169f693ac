// Constraint engine: the passes of one evaluation, the collected messages, and the steps that belong to the
// built-in rules and to the dialog's windows.
#pragma once

#include <windows.h>

#include "csteval.h"

// A collected message: the buffer of 1,024 characters, pieces of at most 700, each number once.
#define CST_MESSAGE_CHARS 1024
#define CST_PIECE_CHARS 700
#define CST_COLLECTION_NUMBERS 256

typedef struct _CSTCOLLECTION {
    WCHAR szText[CST_MESSAGE_CHARS];
    INT anNumbers[CST_COLLECTION_NUMBERS];
    INT nNumbers;
    BOOL bLeadDone;
} CSTCOLLECTION;

// The per-call option marks: one slot per rule.
typedef struct _CSTMARKS {
    INT nSlots;
    INT* pnRows;
    DWORD* pdwOptions;
    INT* pnMarks;
} CSTMARKS;

// ---- Passes -----------------------------------------------------------------------------------------------
DWORD Cst_EvaluateRules(HWND hDlg, DWORD dwCtrlId, BOOL bPrinterSheet, BOOL bShowMessages, BOOL bChanged);
INT Cst_CollectForcedValues(DWORD dwDialogId, DWORD dwCtrlId, BOOL bPrinterSheet, INT* pnForced,
                            CSTCOLLECTION* pQuestion, BOOL bShowMessages, BOOL bChanged);
INT Cst_ApplyForcedValue(HWND hDlg, INT nRow, INT* pnForcedFlag);
INT Cst_MarkOption(CSTMARKS* pMarks, INT nRow, DWORD dwOptionIndex, INT nTruth);
void Cst_SetUserPaperMarks(INT nRow, DWORD dwSpecial, INT nMark);
INT Cst_RunActions(HWND hDlg, DWORD dwCtrlId, INT nRule, INT nRow, DWORD dwOptionIndex, INT* pbGate,
                   INT* pnTruth, INT* pnFirstRow);
void Cst_UpdateControlStates(HWND hDlg, DWORD dwCtrlId, BOOL bPrinterSheet);
// Clears the show flag, the header flags and the text of every stop-icon row whose icon is in the dialog.
void Cst_ResetStopIcons(HWND hDlg, struct _STOPICONINFO* pIcons);
BOOL Cst_CollectSelectionMessages(DWORD dwDialogId, DWORD dwCtrlId, BOOL bPrinterSheet,
                                  CSTCOLLECTION* pWarning);
BOOL Cst_WarnDisabledSelections(HWND hDlg, DWORD dwCtrlId, BOOL bPrinterSheet, CSTCOLLECTION* pWarning);
BOOL Cst_IsCurrentUserPaperKind(INT nRow, DWORD dwSpecial, INT nPaper);
BOOL Cst_IsCustomPaperPair(INT nRow, INT a, INT b);
LPVOID Cst_FindOption(LPCWSTR pszKeyword, LPCSTR pszOption);
INT Cst_GetItemControlState(DWORD dwDialogId, DWORD dwCtrlId, HGLOBAL hItemTable);
// A control that a page enables by its own condition and that the rules may lock: enabled when bAllow is set
// and the control's state (Cst_GetItemControlState) is 0; enabled or disabled with DlgEnableVisibleItem (a
// hidden control stays hidden). Returns the state given, 1 enabled or 0 disabled.
INT Cst_EnableBoundControl(HWND hDlg, DWORD dwDialogId, DWORD dwCtrlId, HGLOBAL hItemTable, BOOL bAllow);

// ---- Messages ---------------------------------------------------------------------------------------------
void Cst_CollectionReset(CSTCOLLECTION* pCollection);
// Adds message n of a table: the lead line (entry 1, escapes expanded) before the first piece. FALSE when
// the number names nothing or is already in the collection.
BOOL Cst_AddMessage(CSTCOLLECTION* pCollection, HGLOBAL hTable, INT nMessage);

// ---- Flagged options --------------------------------------------------------------------------------------
void Cst_FlaggedClear(void);
INT Cst_FlaggedCount(void);
BOOL Cst_FlaggedAdd(LPVOID pRecord);
BOOL Cst_FlaggedHas(LPCVOID pRecord);
void Cst_FlaggedFree(void);

// ---- Steps of the built-in rules, at their places in the passes -------------------------------------------
void Cst_ResetBuiltinMarks(HWND hDlg);
BOOL Cst_CheckBuiltinOptionRules(HWND hDlg, DWORD dwCtrlId, BOOL bCollect, CSTCOLLECTION* pWarning);
void Cst_ClearBookletPosterMarks(void);
BOOL Cst_IsSecurePrintControl(DWORD dwCtrlId);
void Cst_RecordTips(HWND hDlg, INT nRule, INT nFirstRow, INT nTruth);

// ---- Steps on the dialog's windows ------------------------------------------------------------------------
BOOL Cst_DialogHasItem(HWND hDlg, DWORD dwCtrlId);
// Selects every entry of a combo or list box whose record has the value, so the last one stays selected.
void Cst_SelectEveryWithValue(HWND hDlg, DWORD dwCtrlId, INT nValue);
void Cst_ShowForcedValue(HWND hDlg, INT nRow, INT nValue);
void Cst_SetItemControls(HWND hDlg, INT nRow, DWORD dwOptionIndex, DWORD dwCtrlId);
BOOL Cst_AskChangeQuestion(HWND hDlg, CSTCOLLECTION* pQuestion);
void Cst_ShowWarning(HWND hDlg, CSTCOLLECTION* pWarning);
void Cst_InvalidateDialog(HWND hDlg);
