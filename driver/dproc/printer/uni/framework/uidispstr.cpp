// UI framework: dialogs and pages relabelled from their display-string tables, and single texts by key.
#include "uidispstr.h"

#include <string.h>

#include "uiformat.h"
#include "uisheet.h"

namespace {

#define DISPSTR_TEXT_CHARS 96
#define DISPSTR_KEY_CHARS 32
#define DISPSTR_MAX_IDS 17

// A record's text, terminated within its field whatever the record holds.
void RecordText(const DLGDISPSTR* p, WCHAR (&szText)[DISPSTR_TEXT_CHARS]) {
    // Copies the whole field of 96 characters without looking for an end, so szText in the record
    // must be at least that large.
    memcpy(szText, p->szText, sizeof(szText));
    szText[DISPSTR_TEXT_CHARS - 1] = 0;
}

// Every record from the first to the one whose first control id is 0; bItems sets controls only and skips
// the view button's alternative labels.
void Relabel(HWND hDlg, const DLGDISPSTR* pTable, BOOL bItems) {
    if (hDlg == nullptr || pTable == nullptr)
        return;
    for (UINT nRecord = 0; pTable[nRecord].anCtrlId[0] != 0; nRecord++) {
        const DLGDISPSTR* p = &pTable[nRecord];
        // The records are picked by their position, so inserting or moving rows in a table changes
        // which ones are skipped.
        if (bItems && nRecord >= DISPSTR_VIEW_ALTERNATIVES_FIRST && nRecord <= DISPSTR_VIEW_ALTERNATIVES_LAST)
            continue;
        WCHAR szText[DISPSTR_TEXT_CHARS];
        RecordText(p, szText);
        // An empty text leaves the control with the label it already has.
        if (szText[0] == 0)
            continue;
        // The ids end at the first 0 or after 17, so a completely filled array needs no end mark.
        for (UINT i = 0; i < DISPSTR_MAX_IDS && p->anCtrlId[i] != 0; i++) {
            // -1 fills a place without naming a control. A record that begins with it does not end
            // the table and can still be found by its key.
            if (p->anCtrlId[i] == -1)
                continue;
            // Without bItems the first record is the window's title. With bItems it is treated
            // like the others and goes to the controls it names.
            if (nRecord == 0 && !bItems)
                SetWindowTextW(hDlg, szText);
            else if (HWND hCtrl = GetDlgItem(hDlg, p->anCtrlId[i]))
                SetWindowTextW(hCtrl, szText);
        }
    }
}

} // namespace

// Returns 1 whatever happens, even for a null window or table, so the result does not tell whether
// anything was relabelled.
extern "C" __declspec(dllexport) INT WINAPI ReplaceDlgDispString(HWND hDlg, const DLGDISPSTR* pTable) {
    Relabel(hDlg, pTable, FALSE);
    return 1;
}

extern "C" __declspec(dllexport) INT WINAPI
    ReplaceDlgDispStringCmnItem(HWND hDlg, const DLGDISPSTR* pTable, INT nDialogId, LPVOID pContext) {
    (void)nDialogId;
    (void)pContext;
    UiReplaceDispStringItems(hDlg, pTable);
    return 1;
}

void UiReplaceDispStringItems(HWND hDlg, const DLGDISPSTR* pTable) {
    Relabel(hDlg, pTable, TRUE);
}

// Returns 1 when the key exists, even without a buffer, so a caller can use it just to test for a
// key.
INT UiGetDispStringByKey(const DLGDISPSTR* pTable, LPCSTR pszKey, LPWSTR pszBuffer, INT cchBuffer) {
    if (pTable == nullptr || pszKey == nullptr)
        return 0;
    // Comparing lengths first keeps memcmp within both strings. A key of exactly 32 characters
    // without a terminator can match; a longer search key never does.
    const size_t cchKey = strlen(pszKey);
    for (const DLGDISPSTR* p = pTable; p->anCtrlId[0] != 0; p++) {
        // The record's key, read within its field.
        if (strnlen(p->szKey, DISPSTR_KEY_CHARS) != cchKey || memcmp(p->szKey, pszKey, cchKey) != 0)
            continue;
        if (pszBuffer != nullptr && cchBuffer > 0) {
            WCHAR szText[DISPSTR_TEXT_CHARS];
            RecordText(p, szText);
            // Cuts the text to cchBuffer - 1 characters and terminates it.
            lstrcpynW(pszBuffer, szText, cchBuffer);
        }
        return 1;
    }
    return 0;
}

// ---- Texts built from a table, a control's own text or the settings ---------------------------------------

INT DlgSetValueTextFromTable(HWND hDlg, LPCPROPSHEETPAGEW pSheet, LPCSTR pszPrefix, INT cchPrefix,
                             const DLGDISPSTR* pTable, INT nValue, INT nCtrlId, BOOL bPlain) {
    (void)pSheet;
    // A prefix length above 32 is refused because the comparison could run past the record's key
    // field.
    if (pTable == nullptr || pszPrefix == nullptr || cchPrefix < 0 || cchPrefix > DISPSTR_KEY_CHARS)
        return 0;
    // The first record whose key starts with the prefix decides, so the order of the table matters
    // when several do. A prefix length of 0 matches the first record.
    for (const DLGDISPSTR* p = pTable; p->anCtrlId[0] != 0; p++) {
        // Within the key's field and the prefix's text: a NUL in both ends the comparison.
        if (strncmp(p->szKey, pszPrefix, static_cast<size_t>(cchPrefix)) != 0)
            continue;
        WCHAR szFormat[DISPSTR_TEXT_CHARS];
        RecordText(p, szFormat);
        // An empty text falls back to the bare number: for 5 that is "5" when bPlain is set and
        // "+5" otherwise.
        LPCWSTR pszFormat = szFormat[0] != 0 ? szFormat : bPlain ? u"%d" : u"+%d";
        const UIFMTARG arg = {UIFMT_NUMBER, nValue, nullptr};
        // The format is table data, so it is checked against the one number before use; if it does
        // not fit, the control keeps its text.
        if (!UiFormatFits(pszFormat, &arg, 1))
            return 0;
        WCHAR szText[DISPSTR_BUILT_CHARS];
        UiFormatText(szText, DISPSTR_BUILT_CHARS, pszFormat, &arg, 1);
        SetDlgItemTextW(hDlg, nCtrlId, szText);
        return 1;
    }
    return 0;
}

// Uses the control's present text as the format and replaces it with the result. The placeholders
// are then gone, so the format must be put back before another call can insert new numbers.
INT DlgFormatItemText(HWND hDlg, INT nCtrlId, INT nFirst, INT nSecond) {
    HWND hCtrl = hDlg != nullptr ? GetDlgItem(hDlg, nCtrlId) : nullptr;
    if (hCtrl == nullptr)
        return 0;
    WCHAR szFormat[DISPSTR_BUILT_CHARS] = {};
    GetWindowTextW(hCtrl, szFormat, DISPSTR_BUILT_CHARS);
    const UIFMTARG args[2] = {{UIFMT_NUMBER, nFirst, nullptr}, {UIFMT_NUMBER, nSecond, nullptr}};
    if (!UiFormatFits(szFormat, args, 2))
        return 0;
    WCHAR szText[DISPSTR_BUILT_CHARS];
    UiFormatText(szText, DISPSTR_BUILT_CHARS, szFormat, args, 2);
    SetWindowTextW(hCtrl, szText);
    return 1;
}

// With start number 5 and chapter 2, format 1 gives "5/" and the sample text, 2 gives "5", 3 gives
// "-5-", 4 gives "2-5" and any other "P5".
INT UiFormatPageNumberSample(const OEMDEV* pOemDev, LPWSTR pszBuffer, INT cchBuffer) {
    if (pOemDev == nullptr || pszBuffer == nullptr || cchBuffer < 1)
        return 0;
    // Built in a zeroed block of the same size and copied at the end, so the caller's buffer is
    // untouched when the allocation fails.
    LPWSTR pszBlock = static_cast<LPWSTR>(LocalAlloc(LPTR, static_cast<SIZE_T>(cchBuffer) * sizeof(WCHAR)));
    if (pszBlock == nullptr)
        return 0;
    const INT nStart = pOemDev->DateTimePageNo.nPN_StartNum;
    const INT nChapter = pOemDev->DateTimePageNo.nPN_ChapterNum;
    switch (pOemDev->DateTimePageNo.bPN_PageNumFormat) {
    case 1: {
        const UIFMTARG args[2] = {{UIFMT_NUMBER, nStart, nullptr},
                                  {UIFMT_TEXT, 0, GetPageNumPreviewSample()}};
        UiFormatText(pszBlock, cchBuffer, u"%d/%s", args, 2);
        break;
    }
    case 2:
        // The format has one placeholder; the 0 only fills the second argument.
        UiFormatTwoNumbers(pszBlock, cchBuffer, u"%d", nStart, 0);
        break;
    case 3:
        UiFormatTwoNumbers(pszBlock, cchBuffer, u"-%d-", nStart, 0);
        break;
    case 4:
        UiFormatTwoNumbers(pszBlock, cchBuffer, u"%d-%d", nChapter, nStart);
        break;
    default:
        UiFormatTwoNumbers(pszBlock, cchBuffer, u"P%d", nStart, 0);
        break;
    }
    lstrcpynW(pszBuffer, pszBlock, cchBuffer);
    LocalFree(pszBlock);
    return 1;
}

void DlgSetPageNumberSample(HWND hDlg, LPCPROPSHEETPAGEW pSheet, INT nCtrlId) {
    WCHAR szSample[DISPSTR_PAGENUM_SAMPLE_CHARS] = {};
    // Without a private device mode or memory the control keeps the text it has.
    if (UiFormatPageNumberSample(UiGetPrivDevmode(pSheet), szSample, DISPSTR_PAGENUM_SAMPLE_CHARS))
        SetDlgItemTextW(hDlg, nCtrlId, szSample);
}

namespace {

INT LoadDuplexKey(UINT nString, LPWSTR pszBuffer, INT cchBuffer) {
    // A length of 0 would make LoadStringW store a pointer into the buffer instead of a text.
    if (pszBuffer == nullptr || cchBuffer < 1)
        return 0;
    // The result is the number of characters copied, 0 when the string does not exist.
    return LoadStringW(GetImgResInst(), nString, pszBuffer, cchBuffer);
}

} // namespace

// The three loaders differ only in the string id and share the buffer check in LoadDuplexKey; the
// sheet is not used.
INT UiLoadDuplexKeyNone(LPCPROPSHEETPAGEW pSheet, LPWSTR pszBuffer, INT cchBuffer) {
    (void)pSheet;
    return LoadDuplexKey(DISPSTR_DUPLEX_NONE, pszBuffer, cchBuffer);
}

INT UiLoadDuplexKeyNoTumble(LPCPROPSHEETPAGEW pSheet, LPWSTR pszBuffer, INT cchBuffer) {
    (void)pSheet;
    return LoadDuplexKey(DISPSTR_DUPLEX_NOTUMBLE, pszBuffer, cchBuffer);
}

INT UiLoadDuplexKeyTumble(LPCPROPSHEETPAGEW pSheet, LPWSTR pszBuffer, INT cchBuffer) {
    (void)pSheet;
    return LoadDuplexKey(DISPSTR_DUPLEX_TUMBLE, pszBuffer, cchBuffer);
}
