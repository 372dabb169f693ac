// UI framework: the popup parameter block, POPUPPARAM.
//
// Dialogs that run both as sub-dialogs of a property sheet and as popups of a document event receive either
// a sheet context or a POPUPPARAM as their parameter; the block's tag tells them apart, and the popup's
// window carries the same tag in its GWLP_USERDATA slot.
#pragma once

#include <windows.h>

#include <stddef.h>

#define POPUPPARAM_TAG 0x504F5050u // the bytes "PPOP"
#define POPUPPARAM_MAX_ITEMS 10
#define POPUPKIND_USERAUTH 1  // the user authentication popup
#define POPUPDATA_WORKBLOCK 1 // owner data: the popup's work block
// Where the user authentication popup keeps its block inside its 75,320-byte work block.
#define POPUPPARAM_WORKBLOCK_OFFSET 67544u

typedef struct _POPUPPARAM {
    DWORD dwTag;
    INT nKind;
    INT nDataKind;
    LPVOID pData;
    DWORD nItems;
    LPVOID apItems[POPUPPARAM_MAX_ITEMS];
} POPUPPARAM, *PPOPUPPARAM;
static_assert(offsetof(POPUPPARAM, pData) == 16 && offsetof(POPUPPARAM, apItems) == 32 &&
              sizeof(POPUPPARAM) == 112);

// 1 after zeroing the block and writing tag, kind and count; 0 (nothing written) for a null block, kind 0,
// or a count of 0 or above 10.
INT UiPopupParamInit(PPOPUPPARAM pBlock, INT nKind, DWORD nItems);
// 0 when any argument is 0 or null.
INT UiPopupParamSetData(PPOPUPPARAM pBlock, INT nDataKind, LPVOID pData);
// 0 for a null block or item, or an index not below the item count.
INT UiPopupParamSetItem(PPOPUPPARAM pBlock, DWORD nIndex, LPVOID pItem);
LPVOID UiPopupParamGetItem(const POPUPPARAM* pBlock, DWORD nIndex);
// The owner data when the asked kind is 0 or the stored one.
LPVOID UiPopupParamGetData(const POPUPPARAM* pBlock, INT nDataKind);
// The block itself when it carries the tag, a kind and an item count, and the asked kind is 0 or its kind;
// else null. A sheet context (a PROPSHEETPAGEW, whose first word is its size) never passes.
PPOPUPPARAM UiPopupParamCheck(LPVOID pBlock, INT nKind);

void UiSetWindowUserData(HWND hWnd, LONG_PTR nValue);
void UiMarkPopupWindow(HWND hWnd);
INT UiIsPopupWindow(HWND hWnd);
