// UI framework: the per-option hint list (process-wide, newest first; a node and its text are one block).
#include <windows.h>

#include "uiopthints.h"

namespace {
// Keeps texts in one process-wide linked list, looked up by control id and option value. Adding
// returns an empty buffer for the caller to fill, and finding returns that same buffer. Freeing
// the list ends the life of each pointer handed out.
struct OptHint {
    INT nCtrlId;
    INT nOptionValue;
    LPWSTR pszText;
    OptHint* pNext;
};
OptHint* s_pHead = NULL;
} // namespace

LPWSTR UiOptHintAdd(INT nCtrlId, INT nOptionValue, INT n) {
    if (n < 0)
        return NULL;
    // With n = 5 this reserves six characters; LPTR zeroes them.
    OptHint* p = (OptHint*)LocalAlloc(LPTR, sizeof(OptHint) + ((SIZE_T)n + 1) * sizeof(WCHAR));
    if (p == NULL)
        return NULL;
    p->nCtrlId = nCtrlId;
    p->nOptionValue = nOptionValue;
    p->pszText = (LPWSTR)(p + 1);
    p->pNext = s_pHead;
    s_pHead = p;
    return p->pszText;
}

LPWSTR UiOptHintFind(INT nCtrlId, INT nOptionValue) {
    for (OptHint* p = s_pHead; p != NULL; p = p->pNext)
        if (p->nCtrlId == nCtrlId && p->nOptionValue == nOptionValue)
            return p->pszText;
    return NULL;
}

void UiOptHintFreeAll(void) {
    while (s_pHead != NULL) {
        OptHint* p = s_pHead;
        s_pHead = p->pNext;
        LocalFree(p);
    }
}
