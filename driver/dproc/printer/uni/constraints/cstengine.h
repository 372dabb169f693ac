// Constraint engine: the start-up and shut-down steps that the library's process attach and detach call.
#pragma once

#include <windows.h>

#include <cmndcdata.h>
#include <drvrecords.h>
#include <xpdfile.h>

#define CSTFILEHEADER_SIZE 240u
#define CST_REMEMBERED_ITEMS 12u

#define CSTFILERULE_SIZE 292u
#define CSTCOND_SIZE 132u
#define CSTACTION_SIZE 8u
#define CST_KEYWORD_CHARS 32u
// The deepest value stack of a rule's postfix tokens.
#define CST_POSTFIX_DEPTH 20

// Rule kinds, in the order their runs stand in the file.
#define CST_KIND_FORCE 1022u
#define CST_KIND_EXCLUDE 1023u
#define CST_KIND_TIP 1024u
#define CST_KIND_KEEP 1025u
// Postfix tokens; any other value is a condition number of the rule.
#define CST_TOKEN_AND 1003u
#define CST_TOKEN_OR 1004u
#define CST_TOKEN_END 1017u
// Compare codes of a condition.
#define CST_CMP_EQ 1005u
#define CST_CMP_NE 1006u
#define CST_CMP_LT 1009u
#define CST_CMP_GT 1010u
#define CST_CMP_LE 1011u
#define CST_CMP_LE2 1012u
#define CST_CMP_GE 1013u
#define CST_CMP_GE2 1014u
// Action codes.
#define CST_ACT_DISABLE 1028u
#define CST_ACT_CHANGE 1029u
#define CST_ACT_WARN 1030u
#define CST_ACT_TIP 1031u
#define CST_ACT_GATE 1032u

// The header of the constraint file WDRX7T_C.XPD, kept for the life of the process.
typedef struct _CSTFILEHEADER {
    INT nRules;            // +0   number of rule records
    DWORD dwRulesOffset;   // +4
    DWORD dwReserved8;     // +8
    INT nConds;            // +12  condition records of all rules
    DWORD dwCondsOffset;   // +16
    DWORD dwReserved20;    // +20
    INT nTokens;           // +24  postfix tokens of all rules
    DWORD dwTokensOffset;  // +28
    DWORD dwReserved32;    // +32
    INT nActions;          // +36  action records of all rules
    DWORD dwActionsOffset; // +40
    DWORD dwReserved44;    // +44
    CHAR szVerKey[64];     // +48  "Ver_Cst" marks the version entry
    CHAR szVersion[128];   // +112 version of the constraint tables, ANSI
} CSTFILEHEADER, *PCSTFILEHEADER;
static_assert(sizeof(CSTFILEHEADER) == CSTFILEHEADER_SIZE);
static_assert(offsetof(CSTFILEHEADER, nConds) == 12 && offsetof(CSTFILEHEADER, nTokens) == 24 &&
              offsetof(CSTFILEHEADER, nActions) == 36 && offsetof(CSTFILEHEADER, dwActionsOffset) == 40);
static_assert(offsetof(CSTFILEHEADER, szVerKey) == 48 && offsetof(CSTFILEHEADER, szVersion) == 112);

// A condition, and the shape of a rule's item and target blocks (132 bytes, as in the file).
typedef struct _CSTCOND {
    WCHAR szKeyword[CST_KEYWORD_CHARS]; // +0  NUL-terminated unless all 32 are used
    WCHAR szOption[CST_KEYWORD_CHARS];  // +64
    DWORD nCompare;                     // +128
} CSTCOND, *PCSTCOND;
static_assert(sizeof(CSTCOND) == CSTCOND_SIZE && offsetof(CSTCOND, nCompare) == 128);

typedef struct _CSTACTION {
    DWORD nCode; // +0
    INT nArg;    // +4 message or tip entry
} CSTACTION, *PCSTACTION;
static_assert(sizeof(CSTACTION) == CSTACTION_SIZE);

// A rule in memory. The three pointers point into the process-wide arrays.
typedef struct _CSTRULE {
    DWORD nKind;
    BYTE byCondCount;
    PCSTCOND pConds;
    INT nTokenCount;
    LPDWORD pTokens;
    CSTCOND Item;
    CSTCOND Target;
    BYTE byActionCount;
    PCSTACTION pActions;
    // Set at load when the tokens are one sound postfix expression over the rule's conditions (no
    // underflow, at most CST_POSTFIX_DEPTH values, every condition number below byCondCount); a rule
    // without it is never evaluated.
    BOOL bTokensSound;
} CSTRULE, *PCSTRULE;

typedef struct _CSTITEMDEF CSTITEMDEF, *PCSTITEMDEF;

// The engine's process-wide evaluation counter and the twelve item positions that Cst_BuildItemTable
// remembers; ResetConstraintState zeroes them before start-up.
extern INT g_nCstCounter;
extern INT g_anCstItemPos[CST_REMEMBERED_ITEMS];

// The process-wide constraint file header.
PCSTFILEHEADER Cst_GetFileHeader(void);
// The rule array that Cst_LoadRuleFile loaded (null before).
PCSTRULE Cst_GetRules(void);
// The static item definitions (CSTITEMDEF rows).
PCSTITEMDEF Cst_GetItemDefinitions(void);

void Cst_LoadRuleFile(HINSTANCE hInstance, PCSTFILEHEADER pHeader);
// The loader's body over a path; the module's loader calls it with the path beside the module.
void Cst_LoadRuleFileFrom(LPCWSTR pszPath, PCSTFILEHEADER pHeader);
// The rule file beside the module, or null (the path that does not fit is refused, never cut).
PXPDFILE Cst_OpenRuleFile(HINSTANCE hInstance);
// Replaces the tables by the empty rule set; the rule array or null.
PCSTRULE Cst_InitEmptyRules(PCSTFILEHEADER pHeader);
// The rule arrays as loaded (null before the load and after the free).
PCSTCOND Cst_GetConds(void);
LPDWORD Cst_GetTokens(void);
PCSTACTION Cst_GetActions(void);
// True when the tokens are a sound postfix expression over nConds conditions.
BOOL Cst_IsSoundPostfix(const DWORD* pTokens, INT nTokens, INT nConds);
HGLOBAL Cst_BuildItemTable(PCSTITEMDEF pDefinitions, const DEVOPTITEM* pDevOptItems);
BOOL Cst_SetBindingEdgeKeyword(PCMNDCDATA pCmnDc, POEMDEV pOemDev);
INT Cst_BuildRuleIndex(PCSTRULE pRules, DWORD dwRuleCount, HGLOBAL hItemTable, PCMNDCDATA pCmnDc);
void Cst_FreeRuleIndex(void);
void Cst_FreeRuleTables(PCSTFILEHEADER pHeader);
