// UI framework: the shared drop-down list behaviour and the option tooltip.
#include "uicombo.h"

#include <windows.h>

#include <commctrl.h>

#include "../startup/uniglobals.h"
#include "uiopthints.h"
#include "uitext.h"

namespace {

// The list dropped last and its selection when it dropped.
WORD s_idCBCtrl = 0;
INT s_iCBIndex = -1;

// The option tooltip: the dropped list, the tooltip, the timer and the item highlighted at the last tick.
HWND s_hTipCombo = NULL;
HWND s_hTipWnd = NULL;
UINT_PTR s_idTipTimer = 0;
INT s_iTipIndex = -1;

struct DuplexRow {
    LPCSTR pszKey;
    INT nValue;
};
const DuplexRow s_aDuplexModes[] = {
    {"Simplex", 1}, {"Duplex", 2}, {"Booklet", 3}, {"Booklet_Noreduction", 4}, {"", 0}};

BOOL IsComboWindow(HWND hWnd) {
    if (hWnd == NULL || !IsWindow(hWnd))
        return FALSE;
    WCHAR szClass[256] = {};
    GetClassNameW(hWnd, szClass, 256);
    return lstrcmpiW(szClass, u"COMBOBOX") == 0;
}

void DestroyTip(void) {
    if (s_hTipWnd != NULL)
        DestroyWindow(s_hTipWnd);
    s_hTipWnd = NULL;
}

// The dropped list: the visible top-level "ComboLBox" (one list is dropped at a time).
HWND DroppedList(void) {
    HWND h = NULL;
    while ((h = FindWindowExW(NULL, h, u"ComboLBox", NULL)) != NULL) {
        if (IsWindowVisible(h))
            return h;
    }
    return NULL;
}

void CALLBACK OptHintTimerProc(HWND hDlg, UINT, UINT_PTR, DWORD) {
    if (s_hTipCombo == NULL || !IsWindow(s_hTipCombo))
        return;
    HWND hCombo = s_hTipCombo;
    INT nIndex = static_cast<INT>(SendMessageW(hCombo, CB_GETCURSEL, 0, 0));
    BOOL bRenew = nIndex != s_iTipIndex;
    s_iTipIndex = nIndex;
    if (nIndex < 0) {
        DestroyTip();
        return;
    }
    LPWSTR pszText = UiOptHintFind(GetDlgCtrlID(hCombo), UiComboOptionValue(hCombo, nIndex));
    UiExpandNewlineEscapes(pszText);
    if (pszText == NULL || pszText[0] == 0) {
        DestroyTip();
        return;
    }
    HWND hList = DroppedList();
    INT nTop = hList != NULL ? static_cast<INT>(SendMessageW(hList, LB_GETTOPINDEX, 0, 0)) : 0;
    INT nOffset = 0;
    for (INT i = nTop < 0 ? 0 : nTop; i < nIndex; i++)
        nOffset += static_cast<INT>(SendMessageW(hCombo, CB_GETITEMHEIGHT, static_cast<WPARAM>(i), 0));
    RECT rc = {};
    INT x = 0, y = 0;
    if (hList != NULL) {
        GetWindowRect(hList, &rc);
        x = rc.right;
        y = rc.top + nOffset;
    } else {
        GetWindowRect(hCombo, &rc);
        x = rc.right;
        y = rc.bottom + nOffset;
    }
    TOOLINFOW ti = {};
    ti.cbSize = sizeof(ti);
    ti.uFlags = TTF_TRACK | TTF_ABSOLUTE;
    ti.hwnd = hDlg;
    ti.uId = 0;
    ti.lpszText = pszText;
    if (s_hTipWnd == NULL) {
        InitCommonControls();
        s_hTipWnd = CreateWindowExW(0, TOOLTIPS_CLASSW, NULL, TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                                    CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hDlg, NULL,
                                    GetModuleInstance(), NULL);
        if (s_hTipWnd == NULL)
            return;
        SendMessageW(s_hTipWnd, TTM_SETMAXTIPWIDTH, 0, 1024);
        SendMessageW(s_hTipWnd, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
        SendMessageW(s_hTipWnd, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&ti));
        bRenew = FALSE;
    }
    if (bRenew) {
        SendMessageW(s_hTipWnd, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&ti));
        SendMessageW(s_hTipWnd, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
    }
    SendMessageW(s_hTipWnd, TTM_TRACKPOSITION, 0, MAKELPARAM(x, y));
    SendMessageW(s_hTipWnd, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
}

BOOL CALLBACK SetExtendedUi(HWND hChild) {
    WCHAR szClass[256] = {};
    GetClassNameW(hChild, szClass, 256);
    if (lstrcmpiW(szClass, u"COMBOBOX") == 0 && (GetWindowLongW(hChild, GWL_STYLE) & 3) != 0)
        SendMessageW(hChild, CB_SETEXTENDEDUI, TRUE, 0);
    return TRUE;
}

} // namespace

INT UiComboOptionValue(HWND hCombo, INT nIndex) {
    LRESULT lData = SendMessageW(hCombo, CB_GETITEMDATA, static_cast<WPARAM>(nIndex), 0);
    if (GetDlgCtrlID(hCombo) != UICOMBO_DUPLEX_ID)
        return static_cast<INT>(lData);
    // The Double Sides items carry the key of their mode.
    // Small values are no key; they are never read as one.
    if (lData == CB_ERR || static_cast<ULONG_PTR>(lData) < 0x10000)
        return -1;
    LPCSTR pszKey = reinterpret_cast<LPCSTR>(lData);
    for (const DuplexRow* p = s_aDuplexModes; p->pszKey[0] != 0; p++) {
        if (lstrcmpA(p->pszKey, pszKey) == 0)
            return p->nValue;
    }
    return -1;
}

HWND UiOptHintTooltip(void) {
    return s_hTipWnd;
}

void UiOptHintDlgHook(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg != WM_COMMAND || !IsComboWindow(reinterpret_cast<HWND>(lParam)))
        return;
    HWND hCombo = reinterpret_cast<HWND>(lParam);
    switch (HIWORD(wParam)) {
    case CBN_DROPDOWN:
        s_hTipCombo = hCombo;
        s_iTipIndex = -1;
        s_idTipTimer =
            SetTimer(hDlg, static_cast<UINT_PTR>(LOWORD(wParam)), UICOMBO_TIP_PERIOD, OptHintTimerProc);
        break;
    case CBN_CLOSEUP:
        s_hTipCombo = NULL;
        DestroyTip();
        if (s_idTipTimer != 0)
            KillTimer(hDlg, s_idTipTimer);
        s_idTipTimer = 0;
        s_iTipIndex = -1;
        break;
    default:
        break;
    }
}

void UiComboSelKeeper(HWND hDlg, WPARAM wParam, LPARAM lParam) {
    HWND hSender = reinterpret_cast<HWND>(lParam);
    WORD wId = LOWORD(wParam);
    if (IsComboWindow(hSender)) {
        if (SendMessageW(hSender, CB_GETEXTENDEDUI, 0, 0) == 0)
            return;
        switch (HIWORD(wParam)) {
        case CBN_DROPDOWN:
            s_iCBIndex = static_cast<INT>(SendMessageW(hSender, CB_GETCURSEL, 0, 0));
            s_idCBCtrl = wId;
            break;
        case CBN_SELENDCANCEL:
            // Posted: the list's own cancel handling comes first.
            if (s_iCBIndex >= 0)
                PostMessageW(hSender, CB_SETCURSEL, static_cast<WPARAM>(s_iCBIndex), 0);
            s_iCBIndex = -1;
            break;
        case CBN_SELENDOK:
            s_iCBIndex = -1;
            break;
        case CBN_CLOSEUP:
            s_idCBCtrl = 0;
            break;
        default:
            break;
        }
        return;
    }
    if (s_idCBCtrl != 0 && s_idCBCtrl != wId && s_iCBIndex != -1) {
        WORD idCombo = s_idCBCtrl;
        INT nIndex = s_iCBIndex;
        s_idCBCtrl = 0;
        s_iCBIndex = -1;
        HWND hCombo = GetDlgItem(hDlg, idCombo);
        if (hCombo != NULL) {
            SendMessageW(hCombo, CB_SHOWDROPDOWN, FALSE, 0);
            SendMessageW(hCombo, CB_SETCURSEL, static_cast<WPARAM>(nIndex), 0);
        }
    }
}

void UiComboDlgHook(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    UiOptHintDlgHook(hDlg, uMsg, wParam, lParam);
    if (uMsg == WM_INITDIALOG) {
        HWND hFirst = GetWindow(hDlg, GW_CHILD);
        for (HWND h = hFirst; h != NULL;) {
            SetExtendedUi(h);
            h = GetWindow(h, GW_HWNDNEXT);
            if (h == hFirst)
                break;
        }
    } else if (uMsg == WM_COMMAND) {
        UiComboSelKeeper(hDlg, wParam, lParam);
    }
}
