// UI framework: the My Tab context menu and its arrangement moves.
#include <windows.h>

#include <string.h>

#include "../startup/uniglobals.h"
#include "uimytabgroups.h"
#include "uimytabchild.h"
#include "uimytabedit.h"
#include "uihelp.h"
#include "uimytabmenu.h"
#include "uimytabpage.h"
#include "uimytabstore.h"
#include "uirights.h"
#include "uisheet.h"
#include "uisheetwork.h"

namespace {

// Position of the group in the arrangement (nLength entries before its 0), -1 when absent; *pbLeft tells
// its column.
INT FindInLayout(const INT* pLayout, INT nLength, INT nGroupId, bool* pbLeft) {
    // Entries before the first -1 belong to the left column, so the walk starts there and changes
    // to the right at the separator. In {5, 7, -1, 9, 0} with nLength 4, group 9 gives position 3
    // and right, group 7 position 1 and left.
    bool bLeft = true;
    for (INT i = 0; i < nLength; i++) {
        if (pLayout[i] == MYTAB_LAYOUT_SEPARATOR) {
            bLeft = false;
            continue;
        }
        // *pbLeft is written on a hit alone; when the group is absent it keeps the caller's value
        // and must not be read as a column.
        if (pLayout[i] == nGroupId) {
            *pbLeft = bLeft;
            return i;
        }
    }
    return -1;
}

// Here -1 as a result means "no separator", not the separator's value: without one the whole
// arrangement counts as the left column.
INT FindSeparator(const INT* pLayout, INT nLength) {
    for (INT i = 0; i < nLength; i++)
        if (pLayout[i] == MYTAB_LAYOUT_SEPARATOR)
            return i;
    return -1;
}

// The text of an item (by position or by command); uId is the item's command.
void SetMenuText(HMENU hMenu, UINT uItem, UINT uFlags, UINT uId, const DLGDISPSTR* pTable, LPCSTR pszKey) {
    LPCWSTR pszText = pTable ? GetDispStrText(pTable, pszKey) : nullptr;
    // Without a text the item keeps the one it was loaded with from the menu resource.
    if (pszText == nullptr || pszText[0] == 0)
        return;
    if (uFlags & MF_POPUP) {
        // With MF_POPUP, ModifyMenuW takes its id argument for a submenu handle, so the item's
        // present submenu is fetched and passed back instead of uId.
        HMENU hSub = GetSubMenu(hMenu, static_cast<int>(uItem));
        if (hSub != nullptr)
            ModifyMenuW(hMenu, uItem, MF_BYPOSITION | MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(hSub),
                        pszText);
        return;
    }
    // ModifyMenuW replaces the item's id together with its text, so the command is passed again;
    // otherwise the item would no longer return it.
    ModifyMenuW(hMenu, uItem, uFlags | MF_STRING, uId, pszText);
}

} // namespace

// Walks the table as pages: a page id, then groups of control ids that each end with
// MYTAB_GROUP_END, then MYTAB_PAGE_END. A group is known by its first control. For page 3 with the
// groups 31, 32 and 41, 42, control 42 gives 41 and control 31 gives 31 itself.
INT MyTabFindGroupOfCtrl(const INT* pGroupTable, INT nCtrlId) {
    if (pGroupTable == nullptr || nCtrlId <= 0)
        return 0;
    bool bPageId = true;
    INT nGroupId = 0; // first id of the group being walked, 0 before it
    for (INT i = 0; i < static_cast<INT>(MYTAB_GROUP_TABLE_ROOM); i++) {
        const INT v = pGroupTable[i];
        // The page id is consumed here and not compared with nCtrlId, so a control whose id equals
        // a page id is not mistaken for a member.
        if (bPageId) {
            if (v <= 0)
                return 0;
            bPageId = false;
            nGroupId = 0;
        } else if (v == MYTAB_PAGE_END) {
            bPageId = true;
        } else if (v == MYTAB_GROUP_END) {
            nGroupId = 0;
        } else if (v > 0) {
            // The first id is recorded before the comparison, so a control that opens its group
            // finds that group too.
            if (nGroupId == 0)
                nGroupId = v;
            if (v == nCtrlId)
                return nGroupId;
        } else {
            return 0;
        }
    }
    return 0;
}

INT MyTabLayoutCommand(INT* pLayout, INT nRoom, INT nGroupId, UINT nCommand) {
    if (pLayout == nullptr || nRoom <= 0 || nGroupId <= 0)
        return 0;
    INT nLength = MyTabLayoutLength(pLayout, nRoom);
    if (nLength == nRoom)
        return 0; // no 0 inside the room: not an arrangement to change
    bool bLeft = true;
    const INT nPos = FindInLayout(pLayout, nLength, nGroupId, &bLeft);
    switch (nCommand) {
    case MYTAB_CMD_ADDLEFT:
    case MYTAB_CMD_ADDRIGHT:
        // Adding a group to the column that already holds it changes nothing; when it stands in
        // the other column the code below takes it out there and inserts it here, so an id does
        // not appear twice.
        if (nPos >= 0 && bLeft == (nCommand == MYTAB_CMD_ADDLEFT))
            return 0;
        break;
    case MYTAB_CMD_UP:
        // The first entry and the one right behind the separator are each the top of a column; a
        // swap there would carry the group into the other column.
        if (nPos <= 0 || pLayout[nPos - 1] == MYTAB_LAYOUT_SEPARATOR)
            return 0;
        pLayout[nPos] = pLayout[nPos - 1];
        pLayout[nPos - 1] = nGroupId;
        return 1;
    case MYTAB_CMD_DOWN:
        // nPos + 1 is at most nLength, where the 0 stands, so the entry behind the group can be
        // read.
        if (nPos < 0 || pLayout[nPos + 1] == MYTAB_LAYOUT_SEPARATOR || pLayout[nPos + 1] == MYTAB_LAYOUT_END)
            return 0;
        pLayout[nPos] = pLayout[nPos + 1];
        pLayout[nPos + 1] = nGroupId;
        return 1;
    case MYTAB_CMD_DELETE:
        if (nPos < 0)
            return 0;
        break;
    default:
        return 0;
    }
    // An addition needs room for one more entry (and a -1 when the arrangement has none), with its 0.
    const bool bHasSeparator = FindSeparator(pLayout, nLength) >= 0;
    if (nCommand != MYTAB_CMD_DELETE && nPos < 0 && nLength + 1 + (bHasSeparator ? 0 : 1) + 1 > nRoom)
        return 0;
    if (nPos >= 0) {
        // The nLength - nPos entries moved include the 0. Taking 7 out of {5, 7, -1, 9, 0} moves
        // three entries and leaves {5, -1, 9, 0}.
        memmove(pLayout + nPos, pLayout + nPos + 1, static_cast<size_t>(nLength - nPos) * sizeof(INT));
        nLength--;
    }
    if (nCommand == MYTAB_CMD_DELETE)
        return 1;
    if (!bHasSeparator) {
        pLayout[nLength++] = MYTAB_LAYOUT_SEPARATOR;
        pLayout[nLength] = MYTAB_LAYOUT_END;
    }
    // A new entry goes to the bottom of its column: in front of the separator for the left, in
    // front of the 0 for the right. Adding 7 on the left of {5, -1, 9, 0} gives nAt 1, shifts
    // three entries with the 0 and results in {5, 7, -1, 9, 0}.
    const INT nAt = nCommand == MYTAB_CMD_ADDLEFT ? FindSeparator(pLayout, nLength) : nLength;
    memmove(pLayout + nAt + 1, pLayout + nAt, static_cast<size_t>(nLength + 1 - nAt) * sizeof(INT));
    pLayout[nAt] = nGroupId;
    return 1;
}

INT MyTabContextMenu(HWND hWnd, HWND hCtrl, LPARAM lPoint) {
    LPCPROPSHEETPAGEW pSheet = UiGetSheetContext(hWnd);
    PMYTABSTATE pState = SheetWork_GetMyTabState(UiGetSheetWork(pSheet));
    if (pState == nullptr || pState->pGroupTable == nullptr)
        return 0;
    if (pState->pAccess != nullptr && !MyTabEditAllowed(pSheet))
        return 0;
    const INT nGroupId =
        MyTabFindGroupOfCtrl(static_cast<const INT*>(pState->pGroupTable), hCtrl ? GetDlgCtrlID(hCtrl) : 0);
    if (nGroupId == 0)
        return 0;
    HMENU hMenu = LoadMenuW(GetDlgResInst(), MAKEINTRESOURCEW(MYTAB_MENU_ID));
    if (hMenu == nullptr)
        return 0;
    HMENU hPopup = GetSubMenu(hMenu, 0);
    if (hPopup == nullptr) {
        DestroyMenu(hMenu);
        return 0;
    }
    const DLGDISPSTR* pTable = GetDispStrTable("MyTab_Right_Menu", 0);
    // The texts are set before anything is deleted, because positions 0 and 2 hold for the menu as
    // loaded.
    SetMenuText(hPopup, 0, MF_BYPOSITION, MYTAB_CMD_HELP, pTable, "MRM_Help");
    SetMenuText(hPopup, 2, MF_BYPOSITION | MF_POPUP, 0, pTable, "MRM_MyTab");
    static const struct {
        UINT nCmd;
        LPCSTR pszKey;
    } kItems[] = {{MYTAB_CMD_ADDLEFT, "MRM_AddLeft"},
                  {MYTAB_CMD_ADDRIGHT, "MRM_AddRight"},
                  {MYTAB_CMD_UP, "MRM_Up"},
                  {MYTAB_CMD_DOWN, "MRM_Down"},
                  {MYTAB_CMD_DELETE, "MRM_Delete"}};
    for (const auto& item : kItems)
        SetMenuText(hPopup, item.nCmd, MF_BYCOMMAND, item.nCmd, pTable, item.pszKey);
    if (UiIsVistaOrLater()) {
        DeleteMenu(hPopup, MYTAB_CMD_HELP, MF_BYCOMMAND);
        DeleteMenu(hPopup, 0, MF_BYPOSITION); // the separator, now first
    }
    // The marker is 0 while the My Tab page is not the active one; there a group can be added to
    // the arrangement but not moved or deleted.
    if (pState->dwMarker == 0) {
        DeleteMenu(hPopup, MYTAB_CMD_UP, MF_BYCOMMAND);
        DeleteMenu(hPopup, MYTAB_CMD_DOWN, MF_BYCOMMAND);
        DeleteMenu(hPopup, MYTAB_CMD_DELETE, MF_BYCOMMAND);
    }
    // The coordinates are signed: on a monitor left of the primary one the word 0xFF38 means -200,
    // not 65336.
    INT x = static_cast<SHORT>(LOWORD(lPoint));
    INT y = static_cast<SHORT>(HIWORD(lPoint));
    if (x == -1 && y == -1) {
        RECT rc = {};
        GetWindowRect(hCtrl, &rc);
        // The keyboard gives no point, so the menu opens inside the control: for left 100, top 200
        // and bottom 220 at (110, 210).
        x = rc.left + (rc.bottom - rc.top) / 2;
        y = (rc.top + rc.bottom) / 2;
    }
    // TPM_RETURNCMD hands the choice back here instead of sending WM_COMMAND; 0 means that nothing
    // was chosen.
    const UINT nCmd = static_cast<UINT>(TrackPopupMenu(hPopup, TPM_RETURNCMD, x, y, 0, hCtrl, nullptr));
    DestroyMenu(hMenu);
    if (nCmd == 0)
        return 1;
    if (nCmd == MYTAB_CMD_HELP) {
        HELPINFO hi = {};
        hi.cbSize = sizeof(hi);
        hi.iContextType = HELPINFO_WINDOW;
        hi.iCtrlId = GetDlgCtrlID(hCtrl);
        hi.hItemHandle = hCtrl;
        // Help takes the same way as F1, as a WM_HELP to the window; hi lives on the stack, which
        // the synchronous send allows.
        SendMessageW(hWnd, WM_HELP, 0, reinterpret_cast<LPARAM>(&hi));
        return 1;
    }
    if (nCmd < MYTAB_CMD_ADDLEFT || nCmd > MYTAB_CMD_DELETE)
        return 0;
    if (pState->pLayout == nullptr)
        return 1;
    if (MyTabLayoutCommand(static_cast<INT*>(pState->pLayout), MyTabLayoutRoom(pState), nGroupId, nCmd)) {
        MyTabSaveLayout(pSheet);
        // The rebuild is left to others: MyTabChildContextMenu does it at once, otherwise
        // Prc_DocMyTabProc does it when the page is next activated.
        pState->dwFlags |= MYTAB_FLAG_REBUILD;
    }
    return 1;
}

INT_PTR MyTabChildContextMenu(HWND hChild, WPARAM wParam, LPARAM lParam) {
    LPCPROPSHEETPAGEW pSheet = UiGetSheetContext(hChild);
    PSHEETWORK pWork = UiGetSheetWork(pSheet);
    PMYTABSTATE pState = SheetWork_GetMyTabState(pWork);
    HWND hClicked = reinterpret_cast<HWND>(wParam);
    if (pState != nullptr) {
        // Makes MyTabHelpMessage swallow the next WM_CONTEXTMENU it gets, so that one click does
        // not bring up the help as well.
        pState->dwFlags |= MYTAB_FLAG_CONTEXTMENU;
        // A click on the hosted area itself: the first hosted control under the point.
        const PMYTABCTRLLIST pList = static_cast<PMYTABCTRLLIST>(pState->pCtrlList);
        if (hClicked == hChild && pList != nullptr && pState->phCtrlWnds != nullptr) {
            const INT x = static_cast<SHORT>(LOWORD(lParam));
            const INT y = static_cast<SHORT>(HIWORD(lParam));
            for (DWORD i = 0; i < pList->cRows; i++) {
                HWND hCtrl = pState->phCtrlWnds[i];
                if (hCtrl != nullptr && UiPtInWindow(hCtrl, x, y)) {
                    hClicked = hCtrl;
                    break;
                }
            }
        }
    }
    const INT nClickedId = hClicked ? GetDlgCtrlID(hClicked) : 0;
    if (pState != nullptr && MyTabEditAllowed(pSheet)) {
        if (MyTabContextMenu(hChild, hClicked, lParam)) {
            if (pState->dwFlags & MYTAB_FLAG_REBUILD) {
                HWND hWait = CreateDialogParamW(GetDlgResInst(), MAKEINTRESOURCEW(840), hChild,
                                                Prc_DocMyTabWaitingProc, reinterpret_cast<LPARAM>(pSheet));
                // The wait dialog's handle is in the work area just for the time of the rebuild
                // and is cleared after the window is destroyed, so no stale handle remains.
                SheetWork_Write(pWork, SHEETWORK_MYTAB_WAITDLG, hWait);
                MyTabManageChild(GetParent(hChild), pSheet, 1, 0);
                if (hWait != nullptr)
                    DestroyWindow(hWait);
                SheetWork_Write<HWND>(pWork, SHEETWORK_MYTAB_WAITDLG, nullptr);
            }
            return 0;
        }
        // These two controls get no context help while editing is permitted, even if the menu did
        // not take the request.
        if (nClickedId == 813 || nClickedId == 814)
            return 0;
    }
    UiShowHelp(hClicked, HELP_CONTEXTMENU,
               reinterpret_cast<ULONG_PTR>(pWork ? SheetWork_Read<DWORD*>(pWork, SHEETWORK_MYTAB_HELPTABLE)
                                                 : nullptr));
    return 0;
}
