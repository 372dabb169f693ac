// UI framework: the wait cursor and the pointer list.
#include "uilists.h"

namespace {

// Runs two small objects as plain structs: a nested wait cursor and a singly linked list of
// borrowed pointers. Init must come first for both, as it sets the function table and the starting
// values. Begin and End both go through WaitCursor_Step, which keeps the depth and the cursor to
// put back, so calls have to pair up. The list allocates its nodes on the process heap and frees
// just those, while the items stay with the caller. The static object below initialises and
// empties CstRuleFlaggedList.
const WAITCURSOR_VTBL kWaitCursorVtbl = {WaitCursor_DeletingDtor};
const PTRLIST_VTBL kPtrListVtbl = {PtrList_DeletingDtor};

// Runs the load-time construction and the unload-time release of the process-wide list.
struct StaticList {
    // CstRuleFlaggedList is defined further down, but it is a plain struct without a constructor,
    // so nothing runs later that would overwrite what is set here.
    StaticList() { PtrList_StaticInit(); }
    ~StaticList() { PtrList_StaticTerm(); }
} s_StaticList;

} // namespace

PTRLIST CstRuleFlaggedList;

// ---- Wait cursor ------------------------------------------------------------------------------------------

void WaitCursor_Init(PWAITCURSOR pObject) {
    pObject->pVtbl = &kWaitCursorVtbl;
    pObject->nCount = 0;
    pObject->hSaved = nullptr;
    pObject->hWait = LoadCursorW(nullptr, IDC_WAIT);
}

void WaitCursor_Step(PWAITCURSOR pObject, INT nStep) {
    // An End with no level open would show the remembered cursor, which is null before any Begin and hides
    // the mouse pointer: it does nothing.
    if (nStep < 0 && pObject->nCount <= 0) {
        pObject->nCount = 0;
        return;
    }
    pObject->nCount += nStep;
    if (pObject->nCount <= 0) {
        pObject->nCount = 0;
        SetCursor(pObject->hSaved);
        return;
    }
    HCURSOR hPrevious = SetCursor(pObject->hWait);
    // Saved only when the depth rises to 1. At a deeper Begin, SetCursor returns the wait cursor
    // itself, and saving that would lose the original. Begin, Begin, End, End gives depths 1, 2,
    // 1, 0 and restores at 0.
    if (nStep > 0 && pObject->nCount == 1)
        pObject->hSaved = hPrevious;
}

void WaitCursor_Begin(PWAITCURSOR pObject) {
    WaitCursor_Step(pObject, 1);
}

void WaitCursor_End(PWAITCURSOR pObject) {
    WaitCursor_Step(pObject, -1);
}

void WaitCursor_Term(PWAITCURSOR pObject) {
    if (pObject->nCount > 0)
        SetCursor(pObject->hSaved);
}

void WaitCursor_DeletingDtor(PWAITCURSOR pObject, UINT uFlags) {
    WaitCursor_Term(pObject);
    if (uFlags & 1u)
        HeapFree(GetProcessHeap(), 0, pObject);
}

// ---- Pointer list -----------------------------------------------------------------------------------------

void PtrNode_Init(PPTRNODE pNode) {
    pNode->pItem = nullptr;
    pNode->pNext = nullptr;
}

void PtrList_Init(PPTRLIST pList) {
    pList->pVtbl = &kPtrListVtbl;
    pList->pFirst = nullptr;
    pList->pLast = nullptr;
}

void PtrList_Term(PPTRLIST pList) {
    PtrList_Clear(pList);
}

void PtrList_DeletingDtor(PPTRLIST pList, UINT uFlags) {
    PtrList_Term(pList);
    if (uFlags & 1u)
        HeapFree(GetProcessHeap(), 0, pList);
}

void PtrList_Clear(PPTRLIST pList) {
    PPTRNODE p = pList->pFirst;
    while (p != nullptr) {
        // Read before the node is freed, since the link lives inside it.
        PPTRNODE pNext = p->pNext;
        HeapFree(GetProcessHeap(), 0, p);
        p = pNext;
    }
    pList->pFirst = nullptr;
    pList->pLast = nullptr;
}

PPTRNODE PtrList_Find(const PTRLIST* pList, LPCVOID pItem) {
    for (PPTRNODE p = pList->pFirst; p != nullptr; p = p->pNext)
        if (p->pItem == pItem)
            return p;
    return nullptr;
}

PPTRNODE PtrList_AddUnique(PPTRLIST pList, LPVOID pItem) {
    PPTRNODE pNode = PtrList_Find(pList, pItem);
    if (pNode != nullptr)
        return pNode;
    pNode = static_cast<PPTRNODE>(HeapAlloc(GetProcessHeap(), 0, sizeof(PTRNODE)));
    if (pNode == nullptr)
        return nullptr;
    PtrNode_Init(pNode);
    pNode->pItem = pItem;
    if (pList->pLast == nullptr)
        pList->pFirst = pNode;
    else
        pList->pLast->pNext = pNode;
    pList->pLast = pNode;
    return pNode;
}

void PtrList_StaticInit(void) {
    PtrList_Init(&CstRuleFlaggedList);
}

void PtrList_StaticTerm(void) {
    PtrList_Term(&CstRuleFlaggedList);
}
