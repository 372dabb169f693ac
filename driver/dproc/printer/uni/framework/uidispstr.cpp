// UI framework: dialogs and pages relabelled from their display-string tables, and single texts by key.
#include "uidispstr.h"

#include <string.h>

namespace {

#define DISPSTR_TEXT_CHARS 96
#define DISPSTR_KEY_CHARS 32
#define DISPSTR_MAX_IDS 17

// A record's text, terminated within its field whatever the record holds.
void RecordText(const DLGDISPSTR* p, WCHAR (&szText)[DISPSTR_TEXT_CHARS]) {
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
        if (bItems && nRecord >= DISPSTR_VIEW_ALTERNATIVES_FIRST && nRecord <= DISPSTR_VIEW_ALTERNATIVES_LAST)
            continue;
        WCHAR szText[DISPSTR_TEXT_CHARS];
        RecordText(p, szText);
        if (szText[0] == 0)
            continue;
        for (UINT i = 0; i < DISPSTR_MAX_IDS && p->anCtrlId[i] != 0; i++) {
            if (p->anCtrlId[i] == -1)
                continue;
            if (nRecord == 0 && !bItems)
                SetWindowTextW(hDlg, szText);
            else if (HWND hCtrl = GetDlgItem(hDlg, p->anCtrlId[i]))
                SetWindowTextW(hCtrl, szText);
        }
    }
}

} // namespace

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

INT UiGetDispStringByKey(const DLGDISPSTR* pTable, LPCSTR pszKey, LPWSTR pszBuffer, INT cchBuffer) {
    if (pTable == nullptr || pszKey == nullptr)
        return 0;
    const size_t cchKey = strlen(pszKey);
    for (const DLGDISPSTR* p = pTable; p->anCtrlId[0] != 0; p++) {
        // The record's key, read within its field.
        if (strnlen(p->szKey, DISPSTR_KEY_CHARS) != cchKey || memcmp(p->szKey, pszKey, cchKey) != 0)
            continue;
        if (pszBuffer != nullptr && cchBuffer > 0) {
            WCHAR szText[DISPSTR_TEXT_CHARS];
            RecordText(p, szText);
            lstrcpynW(pszBuffer, szText, cchBuffer);
        }
        return 1;
    }
    return 0;
}
