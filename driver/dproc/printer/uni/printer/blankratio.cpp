// The blank-page question of the UI core: when a finished job has pages at least as blank as the threshold,
// the user is asked whether to print it anyway (template 3229). Yes (6) prints it, No (7) cancels it; the
// dialog cannot be closed any other way.
#include <windows.h>

#include <string.h>

#include <ddprocapi.h>
#include <printerkey.h>

#include "../framework/uidispstr.h"
#include "../framework/uidlgbox.h"
#include "../framework/uidlgctl.h"
#include "../framework/uimsgbox.h"
#include "../startup/uniglobals.h"

namespace {

constexpr INT kTextChars = 350;

// The text of the threshold choice whose id, in its low 8 bits, is the threshold; empty when none is.
void ThresholdText(BYTE nRatio, LPWSTR pszText, INT cchText) {
    pszText[0] = 0;
    DWORD cb = 0;
    const BYTE* pRow = static_cast<const BYTE*>(GetStartupOptionList("ChkBlankRatio_op", 0, &cb));
    if (!pRow || cb < sizeof(CMNDCITEMHEAD) + 2)
        return;
    for (UINT n = 0; n < 64 && pRow[offsetof(CMNDCITEMHEAD, szKey)] != 0; pRow += cb, n++) {
        LONG nId = 0;
        memcpy(&nId, pRow + offsetof(CMNDCITEMHEAD, nId), sizeof(nId));
        if (static_cast<BYTE>(nId & 0xFF) != nRatio)
            continue;
        const size_t cbText = cb - sizeof(CMNDCITEMHEAD) < 96 ? cb - sizeof(CMNDCITEMHEAD) : 96;
        WCHAR szRow[49] = {};
        memcpy(szRow, pRow + sizeof(CMNDCITEMHEAD), cbText);
        szRow[48] = 0;
        lstrcpynW(pszText, szRow, cchText);
        return;
    }
}

BOOL BlankRatio_OnInitDialog(HWND hDlg, const BLANKCHKREQ* pReq) {
    SetWindowLongPtrW(hDlg, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pReq));
    if (const DLGDISPSTR* pTable = GetDispStrTableById(3229))
        ReplaceDlgDispString(hDlg, pTable);
    if (HMENU hMenu = GetSystemMenu(hDlg, FALSE))
        EnableMenuItem(hMenu, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    if (pReq && pReq->pOemDev && pReq->phPrinter && *pReq->phPrinter) {
        WCHAR szPrinter[260] = {}, szLabel[kTextChars] = {}, szCaption[kTextChars] = {};
        Cmn_GetPrinterName(*pReq->phPrinter, szPrinter, 260);
        if (const DLGDISPSTR* pOther = GetDispStrTable("Property_Other", 0))
            UiGetDispStringByKey(pOther, "CheckBlankRatio", szLabel, kTextChars);
        // "%s [%s]" within the caption's buffer, whatever the two texts' lengths.
        lstrcpynW(szCaption, szPrinter, kTextChars);
        const INT nUsed = lstrlenW(szCaption);
        if (nUsed + 4 < kTextChars) {
            lstrcatW(szCaption, TEXT(" ["));
            lstrcpynW(szCaption + nUsed + 2, szLabel, kTextChars - nUsed - 3);
            lstrcatW(szCaption, TEXT("]"));
        }
        SetWindowTextW(hDlg, szCaption);
        WCHAR szFormat[kTextChars] = {}, szChoice[kTextChars] = {}, szFirst[kTextChars] = {};
        ThresholdText(pReq->pOemDev->nChkBlankRatio, szChoice, kTextChars);
        if (szChoice[0]) {
            UiGetMessageText(600, szFormat, kTextChars);
            // The format takes one text; anything else in it is shown as it stands.
            LPCWSTR pszAt = wcsstr(szFormat, TEXT("%s"));
            if (pszAt) {
                const INT nHead = static_cast<INT>(pszAt - szFormat);
                lstrcpynW(szFirst, szFormat, nHead + 1);
                lstrcpynW(szFirst + nHead, szChoice, kTextChars - nHead);
                const INT nLen = lstrlenW(szFirst);
                lstrcpynW(szFirst + nLen, pszAt + 2, kTextChars - nLen);
            } else {
                lstrcpynW(szFirst, szFormat, kTextChars);
            }
        }
        SetDlgItemTextW(hDlg, 3230, szFirst);
        WCHAR szQuestion[kTextChars] = {};
        UiGetMessageText(601, szQuestion, kTextChars);
        SetDlgItemTextW(hDlg, 3232, szQuestion);
        SetDlgItemTextW(hDlg, 3231, pReq->pszPages ? pReq->pszPages : TEXT(""));
    }
    UiCenterWindowOnDesktop(hDlg);
    DlgEnsureFocus(hDlg, IDYES);
    return FALSE;
}

BOOL BlankRatio_DrawIcon(const DRAWITEMSTRUCT* pItem) {
    if (!pItem || pItem->CtlID != 1201)
        return FALSE;
    HICON hIcon = LoadIconW(nullptr, IDI_INFORMATION);
    if (hIcon) {
        DrawIconEx(pItem->hDC, pItem->rcItem.left, pItem->rcItem.top, hIcon, 32, 32, 0, nullptr, DI_NORMAL);
        DestroyIcon(hIcon);
    }
    return TRUE;
}

INT_PTR CALLBACK Dlg_ChkBlankRatioProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_INITDIALOG:
        return BlankRatio_OnInitDialog(hDlg, reinterpret_cast<const BLANKCHKREQ*>(lParam));
    case WM_DRAWITEM:
        return BlankRatio_DrawIcon(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    case WM_COMMAND:
        // Only Yes and No end the question (also when it was opened without a request, which would otherwise
        // leave a dialog that nothing can close); Escape and the close box end nothing.
        if (LOWORD(wParam) == IDYES || LOWORD(wParam) == IDNO)
            EndDialog(hDlg, LOWORD(wParam));
        return 0;
    default:
        return 0;
    }
}

} // namespace

// The question at the end of a job; 6 (Yes), 7 (No), or what the launcher answers when the dialog cannot be
// made.
extern "C" __declspec(dllexport) INT WINAPI Popup_ChkBlankRatioDlg(PBLANKCHKREQ pReq) {
    return static_cast<INT>(MyDialogBox(GetDlgResInst(), GetActiveWindow(), DLGBOX_ID_CHKBLANKRATIO,
                                        Dlg_ChkBlankRatioProc, reinterpret_cast<LPARAM>(pReq)));
}
