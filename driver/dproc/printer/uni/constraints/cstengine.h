// Constraint engine: the start-up and shut-down steps that the library's process attach and detach call.
#pragma once

#include <windows.h>

#include <cmndcdata.h>
#include <drvrecords.h>

#define CSTFILEHEADER_SIZE 240u
#define CST_REMEMBERED_ITEMS 12u

// The header of the constraint file WDRX7T_C.XPD, kept for the life of the process.
typedef struct _CSTFILEHEADER {
    DWORD dwRuleCount;    // +0
    BYTE abReserved4[44]; // +4
    CHAR szVerKey[64];    // +48  "Ver_Cst" marks the version entry
    CHAR szVersion[128];  // +112 version of the constraint tables, ANSI
} CSTFILEHEADER, *PCSTFILEHEADER;
static_assert(sizeof(CSTFILEHEADER) == CSTFILEHEADER_SIZE);
static_assert(offsetof(CSTFILEHEADER, szVerKey) == 48 && offsetof(CSTFILEHEADER, szVersion) == 112);

typedef struct _CSTRULE CSTRULE, *PCSTRULE;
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
HGLOBAL Cst_BuildItemTable(PCSTITEMDEF pDefinitions, const DEVOPTITEM* pDevOptItems);
BOOL Cst_SetBindingEdgeKeyword(PCMNDCDATA pCmnDc, POEMDEV pOemDev);
INT Cst_BuildRuleIndex(PCSTRULE pRules, DWORD dwRuleCount, HGLOBAL hItemTable, PCMNDCDATA pCmnDc);
void Cst_FreeRuleIndex(void);
void Cst_FreeRuleTables(PCSTFILEHEADER pHeader);
