// UI framework: message texts and message boxes.
#include "uimsgbox.h"

#include "../startup/uniglobals.h"
#include "uiformat.h"
#include "uitext.h"

namespace {

// Fetches message texts from locked global tables and shows them in message boxes. GetTableText
// copies one entry into the caller's buffer and expands its newline escapes. ShowTableMessage
// builds the caption, the format and the filled text in three heap buffers, and its two public
// callers differ in the fill function they pass and in the room they ask for. UiMessageBoxByOffset
// skips the copies and shows text straight from the table, so it checks that each text ends inside
// it.
#define MSGBOX_RESULT_CHARS 372

void GetTableText(HGLOBAL hTable, UINT nMessage, LPWSTR pszBuffer, INT cchBuffer) {
    if (pszBuffer == nullptr || cchBuffer <= 0)
        return;
    // Only this many characters are cleared and filled, even when the caller's buffer is larger.
    if (cchBuffer > static_cast<INT>(MSGSTR_CHARS))
        cchBuffer = MSGSTR_CHARS;
    // Cleared before the table is looked up, so a missing table leaves the caller with an empty
    // string and not with old contents.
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

namespace {

// The caption and the text (with the second text appended when one is named) from the message table, the text
// filled by `fill(result, cchResult, format)`, shown in a message box; IDCANCEL when memory runs out.
template <typename Fill>
INT ShowTableMessage(HWND hOwner, UINT nCaption, UINT nText, INT nSecondText, UINT uFlags, INT cchResult,
                     Fill fill) {
    LPWSTR pszCaption = AllocChars(MSGSTR_CHARS);
    LPWSTR pszFormat = AllocChars(MSGSTR_CHARS);
    LPWSTR pszResult = AllocChars(cchResult);
    INT nResult = IDCANCEL;
    if (pszCaption != nullptr && pszFormat != nullptr && pszResult != nullptr) {
        UiGetMessageText(nCaption, pszCaption, MSGSTR_CHARS);
        UiGetMessageText(nText, pszFormat, MSGSTR_CHARS);
        if (nSecondText > 0) {
            // The second text overwrites the terminator of the first. With messages of 350
            // characters, a first text of 100 leaves room for 250, terminator included.
            const INT nUsed = lstrlenW(pszFormat);
            UiGetMessageText(static_cast<UINT>(nSecondText), pszFormat + nUsed, MSGSTR_CHARS - nUsed);
        }
        fill(pszResult, cchResult, pszFormat);
        nResult = MessageBoxW(hOwner, pszResult, pszCaption, uFlags);
    }
    FreeChars(pszCaption);
    FreeChars(pszFormat);
    FreeChars(pszResult);
    return nResult;
}

} // namespace

INT UiMessageBoxMsg(HWND hOwner, UINT nCaption, UINT nText, INT nSecondText, UINT uFlags, INT nFirst,
                    INT nSecond) {
    return ShowTableMessage(hOwner, nCaption, nText, nSecondText, uFlags,
                            static_cast<INT>(MSGBOX_RESULT_CHARS),
                            [&](LPWSTR pszResult, INT cch, LPCWSTR pszFormat) {
                                UiFormatTwoNumbers(pszResult, cch, pszFormat, nFirst, nSecond);
                            });
}

INT UiHasMessageText(UINT nMessage) {
    LPWSTR psz = AllocChars(MSGSTR_CHARS);
    if (psz == nullptr)
        return 0;
    UiGetMessageText(nMessage, psz, MSGSTR_CHARS);
    const INT nResult = psz[0] != 0 ? 1 : 0;
    FreeChars(psz);
    return nResult;
}

INT UiMsgHasNumberArg(UINT nMessage) {
    LPWSTR psz = AllocChars(MSGSTR_CHARS);
    if (psz == nullptr)
        return 0;
    UiGetMessageText(nMessage, psz, MSGSTR_CHARS);
    INT nResult = 0;
    // The bound is on i + 1 because each step also looks at the next character.
    for (INT i = 0; i + 1 < static_cast<INT>(MSGSTR_CHARS) && psz[i] != 0; i++) {
        if (psz[i] == u'%' && psz[i + 1] == u'd') {
            nResult = 1;
            break;
        }
    }
    FreeChars(psz);
    return nResult;
}

INT UiMessageBoxMsgStr(HWND hOwner, UINT nCaption, UINT nText, INT nSecondText, UINT uFlags, LPCWSTR pszFirst,
                       LPCWSTR pszSecond) {
    // Sized for one full message plus both arguments. lstrlenW gives 0 for null, so a null text
    // adds no room.
    const INT cchResult = lstrlenW(pszFirst) + lstrlenW(pszSecond) + static_cast<INT>(MSGSTR_CHARS);
    return ShowTableMessage(hOwner, nCaption, nText, nSecondText, uFlags, cchResult,
                            [&](LPWSTR pszResult, INT cch, LPCWSTR pszFormat) {
                                UiFormatTwoTexts(pszResult, cch, pszFormat, pszFirst, pszSecond);
                            });
}

namespace {

#define MSGSTR_TABLE_CHARS (MSGSTR_ENTRIES * MSGSTR_CHARS)

// The text at a character offset of a locked table: null when the offset lies outside it, the text is
// empty or it does not end within the table.
LPCWSTR TextAtOffset(LPCWSTR pTable, INT nOffset) {
    if (nOffset < 0 || static_cast<UINT>(nOffset) >= MSGSTR_TABLE_CHARS)
        return nullptr;
    LPCWSTR psz = pTable + nOffset;
    const size_t cchRoom = MSGSTR_TABLE_CHARS - static_cast<UINT>(nOffset);
    size_t n = 0;
    // Stops at the end of the table as well as at a terminator. At the table's last character the
    // room is 1: a non-zero character there makes n equal to cchRoom, and the result is null.
    while (n < cchRoom && psz[n] != 0)
        n++;
    return n > 0 && n < cchRoom ? psz : nullptr;
}

} // namespace

INT UiMessageBoxByOffset(HWND hOwner, INT nCaptionOffset, INT nTextOffset, UINT uFlags) {
    HGLOBAL hTable = GetMessageStrTable();
    LPCWSTR pTable = hTable ? static_cast<LPCWSTR>(GlobalLock(hTable)) : nullptr;
    if (pTable == nullptr)
        return 0;
    LPCWSTR pszCaption = TextAtOffset(pTable, nCaptionOffset);
    LPCWSTR pszText = TextAtOffset(pTable, nTextOffset);
    INT nResult = 0;
    // Both texts are checked before the box opens, and the unlock below runs whether or not it was
    // shown.
    if (pszCaption != nullptr && pszText != nullptr) {
        // The table stays locked while the box shows its texts.
        MessageBoxW(hOwner, pszText, pszCaption, uFlags);
        nResult = 1;
    }
    GlobalUnlock(hTable);
    return nResult;
}
