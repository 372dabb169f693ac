// UI framework: the shared drop-down list behaviour and the option tooltip.
#include "uicombo.h"

#include <windows.h>

#include <commctrl.h>

#include <string.h>

#include <algorithm>
#include <vector>

#include "../startup/uniglobals.h"
#include "uicliptest.h"
#include "uiopthints.h"
#include "uisheetwork.h"
#include "uitext.h"

namespace {

// The list dropped last and its selection when it dropped.
WORD s_idCBCtrl = 0;
// -1 means there is no selection to put back. A drop stores the index here, and accepting,
// cancelling or closing the list by force sets it to -1 again.
INT s_iCBIndex = -1;

// The option tooltip: the dropped list, the tooltip, the timer and the item highlighted at the last tick.
HWND s_hTipCombo = NULL;
// Owned by this code: OptHintTimerProc creates it when first needed, and DestroyTip is what clears
// it again.
HWND s_hTipWnd = NULL;
UINT_PTR s_idTipTimer = 0;
// An item index never equals -1, so the first tick on a selected item counts as a change.
INT s_iTipIndex = -1;

// One mode of the Double Sides list: the key its item carries and the option value the hints are
// stored under. A row with an empty key ends the table.
struct DuplexRow {
    LPCSTR pszKey;
    INT nValue;
};
const DuplexRow s_aDuplexModes[] = {
    {"Simplex", 1}, {"Duplex", 2}, {"Booklet", 3}, {"Booklet_Noreduction", 4}, {"", 0}};

// The handle comes from a WM_COMMAND lParam, which is 0 for menus and accelerators, so it is
// tested before use. The class comparison ignores case, because the system reports the name as
// "ComboBox".
BOOL IsComboWindow(HWND hWnd) {
    if (hWnd == NULL || !IsWindow(hWnd))
        return FALSE;
    // Zeroed, so that a failed GetClassNameW leaves an empty name that matches nothing.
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
    // With a NULL parent the search covers top-level windows, and passing h back in continues
    // behind the last find. That steps over the hidden lists that closed combo boxes keep.
    while ((h = FindWindowExW(NULL, h, u"ComboLBox", NULL)) != NULL) {
        if (IsWindowVisible(h))
            return h;
    }
    return NULL;
}

// Polls the dropped list: each tick reads the highlighted item, looks up its hint and shows, moves
// or destroys the tooltip accordingly. The window the timer was set on arrives as hDlg and becomes
// the tip's owner.
void CALLBACK OptHintTimerProc(HWND hDlg, UINT, UINT_PTR, DWORD) {
    // CBN_CLOSEUP clears s_hTipCombo, so a tick that is delivered after the list has closed ends
    // here and cannot bring the tip back.
    if (s_hTipCombo == NULL || !IsWindow(s_hTipCombo))
        return;
    HWND hCombo = s_hTipCombo;
    INT nIndex = static_cast<INT>(SendMessageW(hCombo, CB_GETCURSEL, 0, 0));
    // Compared before the stored index is overwritten; the text of an existing tip is renewed only
    // when the highlight has moved.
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
    // Without a visible list the offset is counted from item 0.
    INT nTop = hList != NULL ? static_cast<INT>(SendMessageW(hList, LB_GETTOPINDEX, 0, 0)) : 0;
    INT nOffset = 0;
    // Adds the heights of the items between the first visible one and the highlighted one. With
    // top 2, highlight 5 and 16-pixel items, it sums items 2, 3 and 4 to 48.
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
    // The tooltip finds its tool by hwnd and uId together, so this one structure, with the same
    // pair, serves the add, update and activate messages below.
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
        // A tooltip breaks its text at newlines only once a maximum width is set, and the hints
        // can contain newlines.
        SendMessageW(s_hTipWnd, TTM_SETMAXTIPWIDTH, 0, 1024);
        SendMessageW(s_hTipWnd, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
        SendMessageW(s_hTipWnd, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&ti));
        // The tool was just added with the current text, so there is nothing to renew on this
        // tick.
        bRenew = FALSE;
    }
    // Hidden before the text changes, so the new hint is not drawn at the old item's place.
    if (bRenew) {
        SendMessageW(s_hTipWnd, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&ti));
        SendMessageW(s_hTipWnd, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
    }
    // Repeated on each tick, because the item's place on the screen also changes when the list
    // scrolls under an unchanged highlight.
    SendMessageW(s_hTipWnd, TTM_TRACKPOSITION, 0, MAKELPARAM(x, y));
    SendMessageW(s_hTipWnd, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
}

// The low two style bits hold the combo type: 1 simple, 2 drop-down, 3 drop-down list.
// UiComboSelKeeper serves only the lists switched to the extended interface here.
BOOL CALLBACK SetExtendedUi(HWND hChild) {
    WCHAR szClass[256] = {};
    GetClassNameW(hChild, szClass, 256);
    if (lstrcmpiW(szClass, u"COMBOBOX") == 0 && (GetWindowLongW(hChild, GWL_STYLE) & 3) != 0)
        SendMessageW(hChild, CB_SETEXTENDEDUI, TRUE, 0);
    return TRUE;
}

} // namespace

// For other lists the item data is the option value itself. For the Double Sides list it is a
// pointer to an ANSI key, which is translated through s_aDuplexModes: "Booklet" gives 3, and a key
// not in the table gives -1.
INT UiComboOptionValue(HWND hCombo, INT nIndex) {
    LRESULT lData = SendMessageW(hCombo, CB_GETITEMDATA, static_cast<WPARAM>(nIndex), 0);
    if (GetDlgCtrlID(hCombo) != UICOMBO_DUPLEX_ID)
        return static_cast<INT>(lData);
    // The Double Sides items carry the key of their mode.
    // Small values are no key; they are never read as one.
    if (lData == CB_ERR || static_cast<ULONG_PTR>(lData) < 0x10000)
        return -1;
    // From here on the item data must point to a NUL-terminated string that stays valid while the
    // item exists.
    LPCSTR pszKey = reinterpret_cast<LPCSTR>(lData);
    for (const DuplexRow* p = s_aDuplexModes; p->pszKey[0] != 0; p++) {
        if (lstrcmpA(p->pszKey, pszKey) == 0)
            return p->nValue;
    }
    return -1;
}

// The handle goes stale as soon as the list closes or the highlight reaches an item without a
// hint, so callers should fetch it anew each time.
HWND UiOptHintTooltip(void) {
    return s_hTipWnd;
}

// Starts the polling when a list drops and ends it when the list closes. Other messages and
// notifications pass through without effect.
void UiOptHintDlgHook(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg != WM_COMMAND || !IsComboWindow(reinterpret_cast<HWND>(lParam)))
        return;
    HWND hCombo = reinterpret_cast<HWND>(lParam);
    switch (HIWORD(wParam)) {
    case CBN_DROPDOWN:
        s_hTipCombo = hCombo;
        // Reset for each drop, because the index left by another list could equal the new one and
        // hide the change.
        s_iTipIndex = -1;
        s_idTipTimer =
            SetTimer(hDlg, static_cast<UINT_PTR>(LOWORD(wParam)), UICOMBO_TIP_PERIOD, OptHintTimerProc);
        break;
    case CBN_CLOSEUP:
        // Cleared before anything else, which turns any tick still to come into a no-op.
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

// Handles two kinds of WM_COMMAND. Notifications of a combo box record or drop its selection; a
// command from any other control, arriving while a list is still recorded as open, closes that
// list and puts its selection back.
void UiComboSelKeeper(HWND hDlg, WPARAM wParam, LPARAM lParam) {
    HWND hSender = reinterpret_cast<HWND>(lParam);
    WORD wId = LOWORD(wParam);
    if (IsComboWindow(hSender)) {
        // Only combo boxes with the extended interface take part; UiComboDlgHook switches it on at
        // WM_INITDIALOG.
        if (SendMessageW(hSender, CB_GETEXTENDEDUI, 0, 0) == 0)
            return;
        switch (HIWORD(wParam)) {
        case CBN_DROPDOWN:
            // Read at the drop, before moving the highlight changes what CB_GETCURSEL reports.
            s_iCBIndex = static_cast<INT>(SendMessageW(hSender, CB_GETCURSEL, 0, 0));
            s_idCBCtrl = wId;
            break;
        case CBN_SELENDCANCEL:
            // Posted: the list's own cancel handling comes first.
            if (s_iCBIndex >= 0)
                PostMessageW(hSender, CB_SETCURSEL, static_cast<WPARAM>(s_iCBIndex), 0);
            // The posted message already carries the index, so it can be forgotten here.
            s_iCBIndex = -1;
            break;
        case CBN_SELENDOK:
            // The new choice stands, so the old index must not be restored by a later command.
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
    // Example: list 1286 opened with item 2 selected, and a command now comes from control 1. The
    // list is closed and item 2 is selected again.
    if (s_idCBCtrl != 0 && s_idCBCtrl != wId && s_iCBIndex != -1) {
        WORD idCombo = s_idCBCtrl;
        INT nIndex = s_iCBIndex;
        // Both variables are cleared before the messages below. Closing the list sends its
        // notifications through the dialog procedure at once, and the nested call must find
        // nothing left to restore.
        s_idCBCtrl = 0;
        s_iCBIndex = -1;
        HWND hCombo = GetDlgItem(hDlg, idCombo);
        if (hCombo != NULL) {
            SendMessageW(hCombo, CB_SHOWDROPDOWN, FALSE, 0);
            SendMessageW(hCombo, CB_SETCURSEL, static_cast<WPARAM>(nIndex), 0);
        }
    }
}

// Returns nothing, so the dialog procedure goes on to handle the message itself. The hint part
// runs first and does not depend on the extended interface.
void UiComboDlgHook(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    UiOptHintDlgHook(hDlg, uMsg, wParam, lParam);
    if (uMsg == WM_INITDIALOG) {
        HWND hFirst = GetWindow(hDlg, GW_CHILD);
        // Visits the direct children in sibling order. Combo boxes created after WM_INITDIALOG do
        // not get the extended interface from here.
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

// ---- Item-text tooltips -----------------------------------------------------------------------------------

namespace {

// Zero marks a free row, so a list allocated with zeroed memory starts with every row free.
constexpr INT kFreeRow = 0;
constexpr INT kEndMark = -1;
// Counts the terminator, which leaves 255 characters of text.
constexpr INT kItemTextChars = 256;

// The rows are packed (the procedure right behind the id): read and written byte-wise.
INT RowId(const BYTE* pList, size_t i) {
    INT n;
    memcpy(&n, pList + i * UICOMBO_SUBCLASS_ROW, sizeof(n));
    return n;
}
WNDPROC RowProc(const BYTE* pList, size_t i) {
    WNDPROC pfn;
    memcpy(&pfn, pList + i * UICOMBO_SUBCLASS_ROW + sizeof(INT), sizeof(pfn));
    return pfn;
}
void SetRow(BYTE* pList, size_t i, INT nId, WNDPROC pfn) {
    memcpy(pList + i * UICOMBO_SUBCLASS_ROW, &nId, sizeof(nId));
    memcpy(pList + i * UICOMBO_SUBCLASS_ROW + sizeof(INT), &pfn, sizeof(pfn));
}
// Holds with 8-byte pointers: 4 bytes of id and 8 of procedure make 12. The procedure thus lies at
// offset 4, out of alignment, hence the memcpy access.
static_assert(sizeof(INT) + sizeof(WNDPROC) == UICOMBO_SUBCLASS_ROW);

BYTE* ListOf(const SHEETWORK* pRecord) {
    return pRecord ? SheetWork_Read<BYTE*>(pRecord, SHEETWORK_COMBOTIP_LIST) : nullptr;
}

// The previous procedure of the row whose control is this combo box.
WNDPROC PreviousProc(const SHEETWORK* pRecord, HWND hCombo) {
    const BYTE* pList = ListOf(pRecord);
    HWND hDlg = GetParent(hCombo);
    if (!pList || !hDlg)
        return nullptr;
    // The end mark, not the stored count, bounds the walk. Rows hold control ids, so each one is
    // resolved to a window and compared with the handle; the combo box must be a direct child of
    // the dialog.
    for (size_t i = 0; RowId(pList, i) != kEndMark; i++) {
        const INT nId = RowId(pList, i);
        if (nId != kFreeRow && GetDlgItem(hDlg, nId) == hCombo)
            return RowProc(pList, i);
    }
    return nullptr;
}

// The dropped list sends WM_CTLCOLORLISTBOX to its combo box before it draws, with its own handle
// in lParam. That makes the message a signal that the highlight may have moved. The message is
// still passed on to the previous procedure afterwards.
LRESULT ItemTipMessage(PSHEETWORK pRecord, HWND hCombo, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_CTLCOLORLISTBOX && pRecord) {
        HWND hTip = SheetWork_Read<HWND>(pRecord, SHEETWORK_COMBOTIP_WND);
        if (!hTip) {
            InitCommonControls();
            hTip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hCombo,
                                   nullptr, GetDlgResInst(), nullptr);
            // Stored only on success, so after a failure the next list message tries again.
            if (hTip) {
                TOOLINFOW ti = {};
                ti.cbSize = sizeof(ti);
                ti.uFlags = TTF_IDISHWND | TTF_TRACK | TTF_ABSOLUTE | TTF_TRANSPARENT;
                ti.hwnd = hCombo;
                ti.uId = 0;
                ti.lpszText = const_cast<LPWSTR>(u"");
                SendMessageW(hTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
                SheetWork_Write<HWND>(pRecord, SHEETWORK_COMBOTIP_WND, hTip);
            }
        }
        if (hTip)
            UiComboTipTrack(hCombo, reinterpret_cast<HWND>(lParam), hTip);
    }
    // Looked up for every message, so the list must stay in the record for as long as any combo
    // box is subclassed.
    WNDPROC pfnPrev = PreviousProc(pRecord, hCombo);
    return pfnPrev ? CallWindowProcW(pfnPrev, hCombo, uMsg, wParam, lParam) : 0;
}

} // namespace

// Meant for a record without a live list. On a live one it would drop the only copy of the
// previous procedures and leave the combo boxes subclassed.
void UiComboSubclassResetList(PSHEETWORK pRecord) {
    if (!pRecord)
        return;
    SheetWork_Write<INT>(pRecord, SHEETWORK_COMBOTIP_COUNT, 0);
    SheetWork_Write<BYTE*>(pRecord, SHEETWORK_COMBOTIP_LIST, nullptr);
}

void UiComboSubclassReset(LPCPROPSHEETPAGEW pSheet) {
    UiComboSubclassResetList(pSheet ? UiGetSheetWork(pSheet) : nullptr);
}

INT UiComboSubclassAllocList(PSHEETWORK pRecord, HWND hDlg, INT n) {
    UNREFERENCED_PARAMETER(hDlg);
    if (!pRecord)
        return 0;
    SheetWork_Write<INT>(pRecord, SHEETWORK_COMBOTIP_COUNT, 0);
    if (n < 0)
        return 0;
    // One row more than asked for, for the end mark: n = 3 gives 4 rows, 48 bytes.
    const SIZE_T cb = (static_cast<SIZE_T>(n) + 1) * UICOMBO_SUBCLASS_ROW;
    // GMEM_FIXED makes the returned handle the pointer itself, so the restore can hand it straight
    // to GlobalFree.
    BYTE* pList = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, cb));
    SheetWork_Write<BYTE*>(pRecord, SHEETWORK_COMBOTIP_LIST, pList);
    if (!pList)
        return 0;
    // Every walk over the list stops at this row, so it must be in place before the list is
    // searched.
    SetRow(pList, static_cast<size_t>(n), kEndMark, nullptr);
    return 1;
}

INT UiComboSubclassBegin(LPCPROPSHEETPAGEW pSheet, HWND hDlg, INT n) {
    PSHEETWORK pRecord = pSheet ? UiGetSheetWork(pSheet) : nullptr;
    if (!pRecord)
        return 0;
    // A positive count means combo boxes still run our procedure. They are put back before the
    // allocation overwrites the pointer to their old procedures.
    if (SheetWork_Read<INT>(pRecord, SHEETWORK_COMBOTIP_COUNT) > 0)
        UiComboSubclassRestore(pRecord, hDlg);
    return UiComboSubclassAllocList(pRecord, hDlg, n);
}

// Takes the first free row, swaps the window procedure and keeps the old one in that row. Add each
// control once: a second row would hold our own procedure as the previous one, and the restore
// would put that back last.
INT UiComboSubclassAddEx(PSHEETWORK pRecord, HWND hDlg, INT nCtrlId, INT nKind) {
    BYTE* pList = ListOf(pRecord);
    // 0 and -1 mark free rows and the end, so they cannot serve as control ids.
    if (!pList || nCtrlId == kFreeRow || nCtrlId == kEndMark)
        return 0;
    size_t i = 0;
    while (RowId(pList, i) != kEndMark && RowId(pList, i) != kFreeRow)
        i++;
    HWND hCombo = hDlg ? GetDlgItem(hDlg, nCtrlId) : nullptr;
    // Reaching the end mark means that no row is free; overwriting it would leave the walks
    // without a bound.
    if (RowId(pList, i) == kEndMark || !hCombo)
        return 0;
    WNDPROC pfnOwn = nKind == UICOMBO_KIND_DIRECT ? UiComboItemTipProcDirect : UiComboItemTipProc;
    SetRow(pList, i, nCtrlId,
           reinterpret_cast<WNDPROC>(
               SetWindowLongPtrW(hCombo, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(pfnOwn))));
    SheetWork_Write<INT>(pRecord, SHEETWORK_COMBOTIP_COUNT,
                         SheetWork_Read<INT>(pRecord, SHEETWORK_COMBOTIP_COUNT) + 1);
    return 1;
}

INT UiComboSubclassAdd(LPCPROPSHEETPAGEW pSheet, HWND hDlg, INT nCtrlId) {
    return UiComboSubclassAddEx(pSheet ? UiGetSheetWork(pSheet) : nullptr, hDlg, nCtrlId, 0);
}

void UiComboTipDestroyWnd(PSHEETWORK pRecord) {
    if (!pRecord)
        return;
    if (HWND hTip = SheetWork_Read<HWND>(pRecord, SHEETWORK_COMBOTIP_WND))
        DestroyWindow(hTip);
    // Cleared so that the next list message creates a new tooltip instead of using a dead handle.
    SheetWork_Write<HWND>(pRecord, SHEETWORK_COMBOTIP_WND, nullptr);
}

void UiComboTipDestroy(LPCPROPSHEETPAGEW pSheet) {
    UiComboTipDestroyWnd(pSheet ? UiGetSheetWork(pSheet) : nullptr);
}

void UiComboSubclassRestore(PSHEETWORK pRecord, HWND hDlg) {
    if (!pRecord)
        return;
    SheetWork_Write<INT>(pRecord, SHEETWORK_COMBOTIP_COUNT, 0);
    UiComboTipDestroyWnd(pRecord);
    BYTE* pList = ListOf(pRecord);
    if (!pList)
        return;
    // Rows that are free, or whose control no longer exists, are passed over. Call this while the
    // dialog's combo boxes still exist, or their procedures cannot be put back.
    for (size_t i = 0; RowId(pList, i) != kEndMark; i++) {
        const INT nId = RowId(pList, i);
        WNDPROC pfnPrev = RowProc(pList, i);
        HWND hCombo = nId != kFreeRow && hDlg ? GetDlgItem(hDlg, nId) : nullptr;
        if (hCombo && pfnPrev)
            SetWindowLongPtrW(hCombo, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(pfnPrev));
    }
    // Freed only after the last procedure is back, since the subclass procedures read these rows.
    // Clearing the pointer makes a second restore harmless.
    GlobalFree(pList);
    SheetWork_Write<BYTE*>(pRecord, SHEETWORK_COMBOTIP_LIST, nullptr);
}

void UiComboSubclassEnd(LPCPROPSHEETPAGEW pSheet, HWND hDlg) {
    UiComboSubclassRestore(pSheet ? UiGetSheetWork(pSheet) : nullptr, hDlg);
}

LRESULT CALLBACK UiComboItemTipProc(HWND hCombo, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    HWND hDlg = GetParent(hCombo);
    PSHEETWORK pRecord = hDlg ? UiGetSheetWork(UiGetSheetContext(hDlg)) : nullptr;
    return ItemTipMessage(pRecord, hCombo, uMsg, wParam, lParam);
}

LRESULT CALLBACK UiComboItemTipProcDirect(HWND hCombo, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    HWND hDlg = GetParent(hCombo);
    // The dialog must have put a record of the work area layout into DWLP_USER before it
    // subclasses; with null there, no previous procedure is found.
    auto pRecord = hDlg ? reinterpret_cast<PSHEETWORK>(GetWindowLongPtrW(hDlg, DWLP_USER)) : nullptr;
    return ItemTipMessage(pRecord, hCombo, uMsg, wParam, lParam);
}

void UiComboTipTrack(HWND hCombo, HWND hList, HWND hTip) {
    if (!hCombo || !hTip)
        return;
    // The height of item 0 stands for all items, so the position is right only for lists with
    // equal item heights.
    const INT cyItem = static_cast<INT>(SendMessageW(hCombo, CB_GETITEMHEIGHT, 0, 0));
    const INT nTop = static_cast<INT>(SendMessageW(hCombo, CB_GETTOPINDEX, 0, 0));
    const INT nSel = static_cast<INT>(SendMessageW(hCombo, CB_GETCURSEL, 0, 0));
    RECT rcList = {}, rcCombo = {};
    GetWindowRect(hList, &rcList);
    GetWindowRect(hCombo, &rcCombo);
    const INT x = GetDlgCtrlID(hCombo) == UICOMBO_SERVER_ID ? rcCombo.left + 18 : rcCombo.right;
    // The list must reach beyond the combo box, below or above it; otherwise y becomes -1 and the
    // tip stays hidden.
    const bool bDropped = rcList.bottom > rcCombo.bottom || rcList.top < rcCombo.top;
    // With item 7 selected, item 5 on top, 16-pixel items and the list's top at 300, y is 2 * 16 +
    // 300 = 332.
    const INT y = bDropped ? (nSel - nTop) * cyItem + rcList.top : -1;
    TOOLINFOW ti = {};
    ti.cbSize = sizeof(ti);
    ti.uFlags = TTF_TRACK | TTF_ABSOLUTE;
    ti.hwnd = hCombo;
    ti.uId = 0;
    // Hidden first, so each of the early returns below leaves no tip on the screen.
    SendMessageW(hTip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&ti));
    // The item must lie wholly within the list: with a bottom of 400 and 16-pixel items, y may be
    // 384 at most.
    if (y < 0 || y < rcList.top || y > rcList.bottom - cyItem)
        return;
    // The item's whole text, whatever its length; the tip shows at most 255 characters of it.
    const LRESULT cch = SendMessageW(hCombo, CB_GETLBTEXTLEN, static_cast<WPARAM>(nSel), 0);
    if (cch == CB_ERR || cch < 0)
        return;
    // CB_GETLBTEXTLEN does not count the terminator, hence the extra element.
    std::vector<WCHAR> text(static_cast<size_t>(cch) + 1, 0);
    SendMessageW(hCombo, CB_GETLBTEXT, static_cast<WPARAM>(nSel), reinterpret_cast<LPARAM>(text.data()));
    // A text of 300 characters is cut at index 255; one of 10 gets a second terminator at index
    // 10.
    text[std::min<size_t>(static_cast<size_t>(cch), kItemTextChars - 1)] = 0;
    if (UiComboItemTextFits(hCombo, hList, text.data()))
        return;
    ti.lpszText = text.data();
    SendMessageW(hTip, TTM_TRACKPOSITION, 0, MAKELPARAM(x, y));
    SendMessageW(hTip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
    SendMessageW(hTip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
    // Raises the tip above the dropped list without moving it, resizing it or taking the focus,
    // which would close the list.
    SetWindowPos(hTip, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
}
