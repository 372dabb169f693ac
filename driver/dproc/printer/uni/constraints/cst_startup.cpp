// Constraint engine: rule file, item table and rule index at process attach and detach.
#include <windows.h>

#include <string.h>

#include "cstengine.h"
#include "../startup/startup_internal.h"

// Loads the constraint rule file into four process-wide arrays and hands them out through plain
// getters. A load opens the file, checks the header, reads the conditions, tokens and actions in
// bulk, then expands the packed rule records into CSTRULE entries that point into those arrays. A
// file that cannot be opened, breaks a check or meets a failed allocation leads to the empty rule
// set instead. The caller supplies the header, whose counts describe the arrays, so header and
// arrays are filled and cleared together.
INT g_nCstCounter = 0;
INT g_anCstItemPos[CST_REMEMBERED_ITEMS] = {};

namespace {
CSTFILEHEADER s_CstFileHeader = {};
// The rules hold pointers into the other three blocks, so the four are replaced and freed as one
// unit; freeing one alone would leave dangling pointers in the rules.
PCSTRULE s_pRules = NULL;
PCSTCOND s_pConds = NULL;
LPDWORD s_pTokens = NULL;
PCSTACTION s_pActions = NULL;

const WCHAR kRuleFileName[] = u"WDRX7T_C.XPD";

// GPTR gives fixed, zeroed memory, so the handle is also the pointer. FreeBlock relies on that
// when it casts back.
void* AllocZero(SIZE_T cb) {
    return (void*)GlobalAlloc(GPTR, cb);
}

void FreeBlock(void* p) {
    if (p != NULL)
        GlobalFree((HGLOBAL)p);
}

// Copying the bytes avoids any demand on the alignment of p.
DWORD ReadU32(const BYTE* p) {
    DWORD v;
    memcpy(&v, p, sizeof(v));
    return v;
}

// True when count elements of cbEach bytes at dwOffset lie inside a file of cbFile bytes.
BOOL ArrayFits(INT nCount, DWORD cbEach, DWORD dwOffset, DWORD cbFile) {
    // An empty array fits wherever its offset points. Negative counts pass here too, so the caller
    // has to refuse them itself.
    if (nCount <= 0)
        return TRUE;
    // The sum is formed in 64 bits because a 32-bit one could wrap and look small. Two rules of
    // 292 bytes at offset 240 end at 824, so the file needs at least 824 bytes.
    unsigned long long end = (unsigned long long)dwOffset + (unsigned long long)nCount * cbEach;
    return end <= cbFile;
}
} // namespace

PCSTFILEHEADER Cst_GetFileHeader(void) {
    return &s_CstFileHeader;
}

PCSTRULE Cst_GetRules(void) {
    return s_pRules;
}

PCSTCOND Cst_GetConds(void) {
    return s_pConds;
}

LPDWORD Cst_GetTokens(void) {
    return s_pTokens;
}

PCSTACTION Cst_GetActions(void) {
    return s_pActions;
}

// Simulates the value stack without evaluating anything: a condition number pushes one value, AND
// and OR replace two by one. With two conditions, the tokens 0, 1, AND, END give depths 1, 2, 1
// and are accepted at END; 0, AND fails because the operator finds one value. Tokens after END are
// not looked at.
BOOL Cst_IsSoundPostfix(const DWORD* pTokens, INT nTokens, INT nConds) {
    if (nTokens < 0 || (nTokens > 0 && pTokens == NULL))
        return FALSE;
    INT nDepth = 0;
    for (INT i = 0; i < nTokens; i++) {
        DWORD t = pTokens[i];
        if (t == CST_TOKEN_END)
            return nDepth >= 1;
        if (t == CST_TOKEN_AND || t == CST_TOKEN_OR) {
            if (nDepth < 2)
                return FALSE;
            nDepth--;
        } else {
            if (t >= (DWORD)nConds || nDepth >= CST_POSTFIX_DEPTH)
                return FALSE;
            nDepth++;
        }
    }
    // Without an end token the expression yields 0 and pops nothing: harmless.
    return TRUE;
}

// Clearing the pointers lets this run again, or on a half-finished load, without a double free.
// The header is zeroed as well so that its counts cannot outlive the arrays.
void Cst_FreeRuleTables(PCSTFILEHEADER pHeader) {
    FreeBlock(s_pRules);
    FreeBlock(s_pConds);
    FreeBlock(s_pTokens);
    FreeBlock(s_pActions);
    s_pRules = NULL;
    s_pConds = NULL;
    s_pTokens = NULL;
    s_pActions = NULL;
    if (pHeader != NULL)
        memset(pHeader, 0, sizeof(*pHeader));
}

// Leaves one zeroed element in each array and a zeroed header, so the rule count is 0 while the
// getters still return usable pointers. If one allocation fails, the others are released and all
// four pointers end up null.
PCSTRULE Cst_InitEmptyRules(PCSTFILEHEADER pHeader) {
    Cst_FreeRuleTables(pHeader);
    s_pRules = (PCSTRULE)AllocZero(sizeof(CSTRULE));
    s_pConds = (PCSTCOND)AllocZero(sizeof(CSTCOND));
    s_pTokens = (LPDWORD)AllocZero(sizeof(DWORD));
    s_pActions = (PCSTACTION)AllocZero(sizeof(CSTACTION));
    if (s_pRules == NULL || s_pConds == NULL || s_pTokens == NULL || s_pActions == NULL) {
        Cst_FreeRuleTables(pHeader);
        return NULL;
    }
    s_pRules->pConds = s_pConds;
    s_pRules->pTokens = s_pTokens;
    s_pRules->pActions = s_pActions;
    return s_pRules;
}

// The caller owns the returned file and has to close it with XpdCloseFile.
PXPDFILE Cst_OpenRuleFile(HINSTANCE hInstance) {
    WCHAR szPath[MAX_PATH] = {};
    if (!BuildSiblingPath(hInstance, kRuleFileName, szPath, MAX_PATH)) {
        // A path that does not fit would name another file once cut: refuse it.
        OutputDebugStringW(u"WDRX7T_U: the constraint file path does not fit; the rules are not loaded\n");
        return NULL;
    }
    return XpdOpenFile(szPath);
}

namespace {
void LoadFromFile(PXPDFILE pFile, PCSTFILEHEADER pHeader) {
    CSTFILEHEADER header = {};
    XpdReadAt(pFile, &header, sizeof(header), 0);
    // Counts and offsets are checked against each other and against the file: a file that breaks them is
    // not the format, and the engine runs with the empty rule set.
    const DWORD cbFile = pFile->cbFile;
    // The sign tests come first because ArrayFits accepts a negative count, which would turn into
    // a huge size in the casts below. When cbFile is 0xFFFFFFFF the bounds tests are skipped and
    // the sign tests alone decide.
    if (header.nRules < 0 || header.nConds < 0 || header.nTokens < 0 || header.nActions < 0 ||
        (cbFile != 0xFFFFFFFFu &&
         (!ArrayFits(header.nRules, CSTFILERULE_SIZE, header.dwRulesOffset, cbFile) ||
          !ArrayFits(header.nConds, CSTCOND_SIZE, header.dwCondsOffset, cbFile) ||
          !ArrayFits(header.nTokens, sizeof(DWORD), header.dwTokensOffset, cbFile) ||
          !ArrayFits(header.nActions, CSTACTION_SIZE, header.dwActionsOffset, cbFile)))) {
        Cst_InitEmptyRules(pHeader);
        return;
    }
    *pHeader = header;
    const SIZE_T nRules = (SIZE_T)header.nRules;
    // One element at least, so that the array pointers stay valid for a count of 0.
    BYTE* pFileRules = (BYTE*)AllocZero(nRules * CSTFILERULE_SIZE + 1);
    s_pRules = (PCSTRULE)AllocZero((nRules + 1) * sizeof(CSTRULE));
    s_pConds = (PCSTCOND)AllocZero(((SIZE_T)header.nConds + 1) * sizeof(CSTCOND));
    s_pTokens = (LPDWORD)AllocZero(((SIZE_T)header.nTokens + 1) * sizeof(DWORD));
    s_pActions = (PCSTACTION)AllocZero(((SIZE_T)header.nActions + 1) * sizeof(CSTACTION));
    if (pFileRules == NULL || s_pRules == NULL || s_pConds == NULL || s_pTokens == NULL ||
        s_pActions == NULL) {
        // The raw record buffer is local and must be freed here; the arrays that did get allocated
        // are released by Cst_InitEmptyRules through the static pointers.
        FreeBlock(pFileRules);
        Cst_InitEmptyRules(pHeader);
        return;
    }
    if (nRules > 0)
        XpdReadAt(pFile, pFileRules, (DWORD)(nRules * CSTFILERULE_SIZE), header.dwRulesOffset);
    if (header.nConds > 0)
        XpdReadAt(pFile, s_pConds, (DWORD)header.nConds * CSTCOND_SIZE, header.dwCondsOffset);
    if (header.nTokens > 0)
        XpdReadAt(pFile, s_pTokens, (DWORD)header.nTokens * (DWORD)sizeof(DWORD), header.dwTokensOffset);
    if (header.nActions > 0)
        XpdReadAt(pFile, s_pActions, (DWORD)header.nActions * CSTACTION_SIZE, header.dwActionsOffset);

    // The loop takes no start positions from the records, only counts, so each run begins where
    // the previous rule's ended. If the first two rules have 2 and 3 conditions, the second starts
    // at condition 2 and the next at 5. Skipping or reordering a rule would shift the runs of
    // those after it.
    SIZE_T nCond = 0, nToken = 0, nAction = 0;
    for (SIZE_T i = 0; i < nRules; i++) {
        const BYTE* p = pFileRules + i * CSTFILERULE_SIZE;
        PCSTRULE r = &s_pRules[i];
        // Fields are picked out by byte offset because CSTRULE contains pointers and does not
        // match the 292-byte record. The item block at 20 and the target block at 152 are 132
        // bytes each, which puts the action count at 284.
        r->nKind = ReadU32(p);
        r->byCondCount = p[4];
        r->nTokenCount = (INT)ReadU32(p + 12);
        memcpy(&r->Item, p + 20, sizeof(CSTCOND));
        memcpy(&r->Target, p + 152, sizeof(CSTCOND));
        r->byActionCount = p[284];
        // A rule whose run passes the end of its array is not the format either.
        if (r->nTokenCount < 0 || nCond + r->byCondCount > (SIZE_T)header.nConds ||
            nToken + (SIZE_T)r->nTokenCount > (SIZE_T)header.nTokens ||
            nAction + r->byActionCount > (SIZE_T)header.nActions) {
            // The rules built so far are dropped too: a file is taken whole or not at all.
            FreeBlock(pFileRules);
            Cst_InitEmptyRules(pHeader);
            return;
        }
        r->pConds = s_pConds + nCond;
        r->pTokens = s_pTokens + nToken;
        r->pActions = s_pActions + nAction;
        // Unsound tokens do not reject the file; the flag marks just this rule. The check uses the
        // rule's own condition count, since token numbers are relative to its pConds.
        r->bTokensSound = Cst_IsSoundPostfix(r->pTokens, r->nTokenCount, r->byCondCount);
        nCond += r->byCondCount;
        nToken += (SIZE_T)r->nTokenCount;
        nAction += r->byActionCount;
    }
    FreeBlock(pFileRules);
}
} // namespace

namespace {
void LoadOpened(PXPDFILE pFile, PCSTFILEHEADER pHeader) {
    if (pFile == NULL) {
        Cst_InitEmptyRules(pHeader);
        return;
    }
    // LoadFromFile returns early on bad input but never closes the file, so the single close below
    // serves each of its outcomes.
    LoadFromFile(pFile, pHeader);
    XpdCloseFile(pFile);
}
} // namespace

// A null path is treated like a file that failed to open and gives the empty rule set. A null
// header leaves the current tables untouched.
void Cst_LoadRuleFileFrom(LPCWSTR pszPath, PCSTFILEHEADER pHeader) {
    if (pHeader != NULL)
        LoadOpened(pszPath != NULL ? XpdOpenFile(pszPath) : NULL, pHeader);
}

// The header is tested before the open, so no file is left open when there is nowhere to load it.
void Cst_LoadRuleFile(HINSTANCE hInstance, PCSTFILEHEADER pHeader) {
    if (pHeader != NULL)
        LoadOpened(Cst_OpenRuleFile(hInstance), pHeader);
}
