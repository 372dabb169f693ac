// Constraint engine: the evaluation of the table rules over the item table and the sheet's settings.
#pragma once

#include <windows.h>

#include <prsht.h>

#include <drvrecords.h>

#include "cstitems.h"

// Option indexes with a meaning of their own.
#define CST_OPT_NOTFOUND 0xFFFFu
#define CST_OPT_NOLIST_VALUE 0xFFFEu
#define CST_OPT_EMPTY 0xFFFDu
#define CST_OPT_NOVALUE 0xFFFCu
#define CST_OPT_DEFAULTPAPER 0xFFEFu
#define CST_OPT_USERPAPER 0xFFEEu
#define CST_OPT_USERLONGPAPER 0xFFEDu
#define CST_OPT_USERLARGEPAPER 0xFFECu

// Results of Cst_EvalRule.
#define CST_EVALUATED 110u
#define CST_NOT_CONCERNED 111u

#define CST_CACHE_SLOTS 32174u
#define CST_CACHE_MODULUS 32173u
#define CST_CACHE_BYTES (CST_CACHE_SLOTS * 80u)

// One slot of the per-call option lookup cache (80 bytes).
typedef struct _CSTCACHESLOT {
    WCHAR szName[32];
    INT nRow;
    INT nOptionIndex;
    ULONGLONG cchName;
} CSTCACHESLOT;
static_assert(sizeof(CSTCACHESLOT) == 80);
static_assert(CST_CACHE_BYTES == 2573920u);

// The process-wide evaluation context.
typedef struct _CSTCONTEXT {
    INT nOptionIndex;
    INT nPaperListsReady;
    const FIXSETTING* pFixSettings;
    CSTCACHESLOT* pLookupCache;
    INT bCanAdminister;
    INT bRawOnly;
    INT bVistaOrLater;
    INT bConnection;
    INT bCoreSheet;
    INT bMonoDriver;
    INT bEmfSpoolSheet;       // the sheet spools EMF (a UI-core sheet always does)
    LPCPROPSHEETPAGEW pSheet; // the calling sheet's context, or null
} CSTCONTEXT;

// What one evaluation reads of the sheet (filled from the sheet context by DoConstraints).
typedef struct _CSTSHEET {
    POEMDEV pOemDev;
    PDEVOPTION pDevOption;
    DWORD dwDialogId; // the dialog's window identifier
    LPDWORD pdwFlags; // the sheet work area's flags word (bit 0x80: a number was forced into an edit)
    // The sheet's custom paper lists (number, width, length in 0.1 mm), when the sheet holds them.
    const struct _CSTCUSTOMPAPER* pPapers;
    INT nPapers;
    const struct _CSTCUSTOMPAPER* pOutPapers;
    INT nOutPapers;
} CSTSHEET;

typedef struct _CSTCUSTOMPAPER {
    INT nPaper;
    INT nWidth;
    INT nLength;
} CSTCUSTOMPAPER;

// "UserPaper", "UserLongLengthPaper" or "UserLargePaper" as an option index.
BOOL Cst_IsUserPaperSpecial(DWORD dwOptionIndex);

CSTCONTEXT* Cst_GetContext(void);
CSTSHEET* Cst_GetSheet(void);
// The item table that evaluations use (the process's own; tests may set another).
HGLOBAL Cst_GetEvalItemTable(void);
void Cst_SetEvalItemTable(HGLOBAL hItemTable);
// The default paper number that "DefaultPaper" stands for.
void Cst_SetDefaultPaper(INT nPaper);

INT Cst_ReadField(LPCVOID pField, INT nRow);
void Cst_WriteField(INT nRow, LPVOID pField, INT nValue);
DWORD Cst_FindOptionIndex(LPCWSTR pszName, INT nRow);
INT Cst_GetOptionValue(INT nRow, DWORD dwOptionIndex);
INT Cst_EvalCondition(INT nCond, const CSTRULE* pRule, LPCVOID pField, INT nOptionValue, INT nRow);
INT Cst_EvalPostfix(const CSTRULE* pRule, const INT* pnResults);
DWORD Cst_FindChangedItem(DWORD dwDialogId, DWORD dwCtrlId);
DWORD Cst_EvalRule(DWORD dwDialogId, DWORD dwCtrlId, INT nRule, INT nConds, BOOL bTrigger, INT* pnFirstRow,
                   INT* pnTruth);
INT Cst_MatchUserPaperKind(const CSTCOND* pCond, DWORD dwSpecial, BOOL* pbOnCustom);
BOOL Cst_IsCustomPaper(INT nPaper);
// For tests: a failed allocation in the next n evaluations (-1: never).
void Cst_FailAllocationsAfter(INT n);
