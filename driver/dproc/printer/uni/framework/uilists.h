// UI framework: the wait cursor shown around a device query, and the list of borrowed pointers that the
// constraint engine keeps of the options whose disabled mark its rules decided.
#pragma once

#include <windows.h>

// ---- Wait cursor ------------------------------------------------------------------------------------------
typedef struct _WAITCURSOR WAITCURSOR, *PWAITCURSOR;
typedef struct _WAITCURSOR_VTBL {
    void (*pfnDeletingDtor)(PWAITCURSOR pObject, UINT uFlags);
} WAITCURSOR_VTBL;
struct _WAITCURSOR {
    const WAITCURSOR_VTBL* pVtbl;
    INT nCount;     // nesting depth
    HCURSOR hSaved; // the cursor shown before the outermost level
    HCURSOR hWait;  // the system's IDC_WAIT cursor
};

void WaitCursor_Init(PWAITCURSOR pObject);
// Begin shows the wait cursor (the first level remembers the cursor it replaces); End shows the wait cursor
// again while levels remain and the remembered cursor after the last one. An End with no level open does
// nothing.
void WaitCursor_Begin(PWAITCURSOR pObject);
void WaitCursor_End(PWAITCURSOR pObject);
void WaitCursor_Step(PWAITCURSOR pObject, INT nStep);
// Shows the remembered cursor again when a level is still open.
void WaitCursor_Term(PWAITCURSOR pObject);
// Term, then frees a heap object (HeapAlloc of the process heap) when bit 0 of uFlags is set.
void WaitCursor_DeletingDtor(PWAITCURSOR pObject, UINT uFlags);

// ---- Pointer list -----------------------------------------------------------------------------------------
typedef struct _PTRNODE {
    LPVOID pItem;
    struct _PTRNODE* pNext;
} PTRNODE, *PPTRNODE;

typedef struct _PTRLIST PTRLIST, *PPTRLIST;
typedef struct _PTRLIST_VTBL {
    void (*pfnDeletingDtor)(PPTRLIST pList, UINT uFlags);
} PTRLIST_VTBL;
struct _PTRLIST {
    const PTRLIST_VTBL* pVtbl;
    PPTRNODE pFirst; // null when empty
    PPTRNODE pLast;  // null when empty
};

void PtrNode_Init(PPTRNODE pNode);
void PtrList_Init(PPTRLIST pList);
void PtrList_Term(PPTRLIST pList);
void PtrList_DeletingDtor(PPTRLIST pList, UINT uFlags);
// Frees every node (never the items); the list is empty afterwards.
void PtrList_Clear(PPTRLIST pList);
// The node of the item: the existing one, or a new node appended at the end. Null, with the list unchanged,
// when no node can be allocated (the caller goes on as though the item had not been remembered).
PPTRNODE PtrList_AddUnique(PPTRLIST pList, LPVOID pItem);
// The first node that holds the item; null when none.
PPTRNODE PtrList_Find(const PTRLIST* pList, LPCVOID pItem);

// The process-wide list of the constraint engine: constructed when the library is loaded (PtrList_StaticInit)
// and emptied at unload (PtrList_StaticTerm).
extern PTRLIST CstRuleFlaggedList;
void PtrList_StaticInit(void);
void PtrList_StaticTerm(void);
