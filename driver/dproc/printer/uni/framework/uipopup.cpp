// UI framework: the popup parameter block and the popup window mark.
#include "uipopup.h"

#include <string.h>

// Builds and checks the tagged block handed to popup dialogs, and marks their windows with the
// same tag. Initialising comes first, because it zeroes the block and sets the item count that
// bounds every later index. Stored pointers are not copied, so what they point to must outlive the
// block's use.
INT UiPopupParamInit(PPOPUPPARAM pBlock, INT nKind, DWORD nItems) {
    if (pBlock == nullptr || nKind == 0 || nItems == 0 || nItems > POPUPPARAM_MAX_ITEMS)
        return 0;
    memset(pBlock, 0, sizeof(*pBlock));
    pBlock->dwTag = POPUPPARAM_TAG;
    pBlock->nKind = nKind;
    pBlock->nItems = nItems;
    return 1;
}

INT UiPopupParamSetData(PPOPUPPARAM pBlock, INT nDataKind, LPVOID pData) {
    if (pBlock == nullptr || nDataKind == 0 || pData == nullptr)
        return 0;
    pBlock->nDataKind = nDataKind;
    pBlock->pData = pData;
    return 1;
}

// The item count bounds every index; a count above the array (a block that was not initialised here) is
// held to the array.
static BOOL IndexInRange(const POPUPPARAM* pBlock, DWORD nIndex) {
    // A count of 3 admits indexes 0 to 2; a count of 12 still admits only 0 to 9.
    return nIndex < POPUPPARAM_MAX_ITEMS && nIndex < pBlock->nItems;
}

INT UiPopupParamSetItem(PPOPUPPARAM pBlock, DWORD nIndex, LPVOID pItem) {
    if (pBlock == nullptr || pItem == nullptr || !IndexInRange(pBlock, nIndex))
        return 0;
    pBlock->apItems[nIndex] = pItem;
    return 1;
}

LPVOID UiPopupParamGetItem(const POPUPPARAM* pBlock, DWORD nIndex) {
    if (pBlock == nullptr || !IndexInRange(pBlock, nIndex))
        return nullptr;
    return pBlock->apItems[nIndex];
}

LPVOID UiPopupParamGetData(const POPUPPARAM* pBlock, INT nDataKind) {
    // Kind 0 skips the comparison, so an initialised block without data yields null here too.
    if (pBlock == nullptr || (nDataKind != 0 && nDataKind != pBlock->nDataKind))
        return nullptr;
    return pBlock->pData;
}

PPOPUPPARAM UiPopupParamCheck(LPVOID pBlock, INT nKind) {
    PPOPUPPARAM p = static_cast<PPOPUPPARAM>(pBlock);
    // The tag is tested before the other fields, so a foreign structure is rejected by its first
    // four bytes.
    if (p == nullptr || p->dwTag != POPUPPARAM_TAG || p->nKind == 0 || p->nItems == 0)
        return nullptr;
    if (nKind != 0 && nKind != p->nKind)
        return nullptr;
    return p;
}

void UiSetWindowUserData(HWND hWnd, LONG_PTR nValue) {
    SetWindowLongPtrW(hWnd, GWLP_USERDATA, nValue);
}

// Takes the whole user-data slot: storing another value there later removes the mark.
void UiMarkPopupWindow(HWND hWnd) {
    UiSetWindowUserData(hWnd, static_cast<LONG_PTR>(POPUPPARAM_TAG));
}

INT UiIsPopupWindow(HWND hWnd) {
    return GetWindowLongPtrW(hWnd, GWLP_USERDATA) == static_cast<LONG_PTR>(POPUPPARAM_TAG) ? 1 : 0;
}
