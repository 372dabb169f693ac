// Presets: the preset combo's drop-down tooltip (the comment of the highlighted preset beside the list).
#include <commctrl.h>

#include <string.h>

#include <new>
#include <vector>

#include "../startup/uniglobals.h"
#include "easysethooks.h"

namespace {

// Shows a preset's comment in a tracking tooltip beside the combo's open list. The preset list
// holds the ComboTip as an opaque pointer: it is created on demand, filled with one text per combo
// position and then fed the combo's notifications. Opening the drop-down starts a timer on the
// page, each tick compares the combo's selection with the entry last shown and moves the tip when
// they differ, and closing stops the timer and hides the tip. The timer callback gets no context
// of its own, so it finds its tip through s_pActive.
#define EASYSET_TIP_TIMER 0x4E53u
#define EASYSET_TIP_PERIOD 100u

struct ComboTip {
    std::vector<LPWSTR> texts; // one per combo position, null where none was registered
    HWND hTip = nullptr;
    HWND hOwner = nullptr;
    HWND hCombo = nullptr;
    // Combo position whose text the tip shows, -1 when it shows none.
    INT nShown = -1;
};

// The tip that a timer of a page serves (one drop-down is open at a time).
ComboTip* s_pActive = nullptr;

// The list of the open drop-down.
HWND DroppedList() {
    HWND h = nullptr;
    // Passing the last handle back in continues the search among the top-level windows. Lists of
    // closed combos exist too but are hidden, so the visible one is taken.
    while ((h = FindWindowExW(nullptr, h, u"ComboLBox", nullptr)) != nullptr) {
        if (IsWindowVisible(h))
            return h;
    }
    return nullptr;
}

void Hide(ComboTip* t) {
    if (t->hTip && IsWindow(t->hTip)) {
        TOOLINFOW ti = {};
        ti.cbSize = sizeof(ti);
        ti.hwnd = t->hOwner;
        SendMessageW(t->hTip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&ti));
    }
    // Without this the next tick on the same entry would take the tip as still shown.
    t->nShown = -1;
}

void StopTimer(ComboTip* t) {
    if (t->hOwner && IsWindow(t->hOwner))
        KillTimer(t->hOwner, EASYSET_TIP_TIMER);
    // Another tip may have become the active one meanwhile; it must stay registered.
    if (s_pActive == t)
        s_pActive = nullptr;
}

void CALLBACK TipTimerProc(HWND, UINT, UINT_PTR, DWORD) {
    ComboTip* t = s_pActive;
    if (!t || !t->hCombo || !IsWindow(t->hCombo))
        return;
    const INT nIndex = static_cast<INT>(SendMessageW(t->hCombo, CB_GETCURSEL, 0, 0));
    LPWSTR pszText =
        nIndex >= 0 && static_cast<size_t>(nIndex) < t->texts.size() ? t->texts[nIndex] : nullptr;
    if (!pszText || !pszText[0]) {
        Hide(t);
        return;
    }
    // An unchanged entry leaves the tip alone instead of redrawing it at every tick.
    if (nIndex == t->nShown)
        return;
    RECT rc = {};
    INT nOffset = 0;
    if (HWND hList = DroppedList()) {
        GetWindowRect(hList, &rc);
        const INT nTop = static_cast<INT>(SendMessageW(hList, LB_GETTOPINDEX, 0, 0));
        // Adds the heights of the rows between the first visible one and the highlighted one: with
        // top 2, index 4 and rows of 16 pixels the tip sits 32 pixels below the list's top.
        for (INT i = nTop < 0 ? 0 : nTop; i < nIndex; i++)
            nOffset += static_cast<INT>(SendMessageW(t->hCombo, CB_GETITEMHEIGHT, static_cast<WPARAM>(i), 0));
    } else {
        GetWindowRect(t->hCombo, &rc);
        rc.top = rc.bottom;
    }
    TOOLINFOW ti = {};
    ti.cbSize = sizeof(ti);
    ti.uFlags = TTF_TRACK | TTF_ABSOLUTE;
    ti.hwnd = t->hOwner;
    ti.lpszText = pszText;
    if (!t->hTip || !IsWindow(t->hTip)) {
        t->hTip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, t->hOwner, nullptr,
                                  GetModuleInstance(), nullptr);
        if (!t->hTip)
            return;
        // A maximum width also lets the tooltip break its text over several lines.
        SendMessageW(t->hTip, TTM_SETMAXTIPWIDTH, 0, 400);
        SendMessageW(t->hTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    } else {
        SendMessageW(t->hTip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&ti));
        SendMessageW(t->hTip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
    }
    // Positioned before it is activated, so the tip doesn't flash up at its former place.
    SendMessageW(t->hTip, TTM_TRACKPOSITION, 0, MAKELPARAM(rc.right, rc.top + nOffset));
    SendMessageW(t->hTip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
    t->nShown = nIndex;
}

} // namespace

LPVOID EasySet_EnsureComboTooltip(PEASYSETLIST pList) {
    if (!pList)
        return nullptr;
    if (!pList->pTooltip)
        pList->pTooltip = new (std::nothrow) ComboTip();
    return pList->pTooltip;
}

void EasySet_ResetComboTooltip(LPVOID pTooltip) {
    auto* t = static_cast<ComboTip*>(pTooltip);
    if (!t)
        return;
    // Goes first, so that no tick can find this tip once its texts are freed.
    StopTimer(t);
    for (LPWSTR p : t->texts)
        delete[] p;
    t->texts.clear();
    if (t->hTip && IsWindow(t->hTip))
        DestroyWindow(t->hTip);
    t->hTip = nullptr;
    t->nShown = -1;
}

void EasySet_DestroyComboTooltip(LPVOID pTooltip) {
    EasySet_ResetComboTooltip(pTooltip);
    delete static_cast<ComboTip*>(pTooltip);
}

// Returns a zeroed buffer of cchMax characters plus terminator for the caller to fill. The tip
// keeps ownership: the pointer holds until the same index is added again or the tip is reset.
LPWSTR EasySet_AddComboTooltipText(LPVOID pTooltip, INT nIndex, INT cchMax) {
    auto* t = static_cast<ComboTip*>(pTooltip);
    if (!t || nIndex < 0 || nIndex > EASYSET_MAX_ALL * 4 || cchMax < 0)
        return nullptr;
    if (t->texts.size() <= static_cast<size_t>(nIndex))
        t->texts.resize(static_cast<size_t>(nIndex) + 1, nullptr);
    delete[] t->texts[nIndex];
    t->texts[nIndex] = new (std::nothrow) WCHAR[static_cast<size_t>(cchMax) + 1]();
    return t->texts[nIndex];
}

void EasySet_ComboTooltipNotify(LPVOID pTooltip, HWND hPage, WPARAM wParam, LPARAM lParam) {
    auto* t = static_cast<ComboTip*>(pTooltip);
    if (!t)
        return;
    switch (HIWORD(wParam)) {
    case CBN_DROPDOWN:
        t->hOwner = hPage;
        t->hCombo = reinterpret_cast<HWND>(lParam);
        t->nShown = -1;
        s_pActive = t;
        SetTimer(hPage, EASYSET_TIP_TIMER, EASYSET_TIP_PERIOD, TipTimerProc);
        break;
    case CBN_CLOSEUP:
        StopTimer(t);
        Hide(t);
        break;
    default:
        break;
    }
}
