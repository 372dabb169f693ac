// UI framework: message texts and message boxes.
#include "uimsgbox.h"

#include "../startup/uniglobals.h"
#include "uiformat.h"
#include "uitext.h"

namespace {

#define MSGBOX_RESULT_CHARS 372

void GetTableText(HGLOBAL hTable, UINT nMessage, LPWSTR pszBuffer, INT cchBuffer) {
    if (pszBuffer == nullptr || cchBuffer <= 0)
        return;
    if (cchBuffer > static_cast<INT>(MSGSTR_CHARS))
        cchBuffer = MSGSTR_CHARS;
    ZeroMemory(pszBuffer, static_cast<SIZE_T>(cchBuffer) * sizeof(WCHAR));
    LPCWSTR pTable = hTable ? static_cast<LPCWSTR>(GlobalLock(hTable)) : nullptr;
    if (pTable == nullptr)
        return;
    lstrcpynW(pszBuffer, GetMsgStrEntry(pTable, nMessage), cchBuffer);
    GlobalUnlock(hTable);
    UiExpandNewlineEscapes(pszBuffer);
}

LPWSTR AllocChars(INT cch) {
    return static_cast<LPWSTR>(LocalAlloc(LPTR, static_cast<SIZE_T>(cch) * sizeof(WCHAR)));
}

void FreeChars(LPWSTR p) {
    if (p != nullptr)
        LocalFree(p);
}

} // namespace

void UiGetMessageText(UINT nMessage, LPWSTR pszBuffer, INT cchBuffer) {
    GetTableText(GetMessageStrTable(), nMessage, pszBuffer, cchBuffer);
}

void UiGetHintText(UINT nMessage, LPWSTR pszBuffer, INT cchBuffer) {
    GetTableText(GetHintStrTable(), nMessage, pszBuffer, cchBuffer);
}

INT UiMessageBoxMsg(HWND hOwner, UINT nCaption, UINT nText, INT nSecondText, UINT uFlags, INT nFirst,
                    INT nSecond) {
    LPWSTR pszCaption = AllocChars(MSGSTR_CHARS);
    LPWSTR pszFormat = AllocChars(MSGSTR_CHARS);
    LPWSTR pszResult = AllocChars(MSGBOX_RESULT_CHARS);
    INT nResult = IDCANCEL;
    if (pszCaption != nullptr && pszFormat != nullptr && pszResult != nullptr) {
        UiGetMessageText(nCaption, pszCaption, MSGSTR_CHARS);
        UiGetMessageText(nText, pszFormat, MSGSTR_CHARS);
        if (nSecondText > 0) {
            const INT nUsed = lstrlenW(pszFormat);
            UiGetMessageText(static_cast<UINT>(nSecondText), pszFormat + nUsed, MSGSTR_CHARS - nUsed);
        }
        UiFormatTwoNumbers(pszResult, MSGBOX_RESULT_CHARS, pszFormat, nFirst, nSecond);
        nResult = MessageBoxW(hOwner, pszResult, pszCaption, uFlags);
    }
    FreeChars(pszCaption);
    FreeChars(pszFormat);
    FreeChars(pszResult);
    return nResult;
}
