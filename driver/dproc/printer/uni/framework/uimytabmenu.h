// UI framework: the My Tab context menu (menu 900 of the dialog library) and the arrangement moves it makes:
// add a control's group to the left or right column, move it up or down in its column, delete it.
#pragma once

#include <windows.h>

#include "uimytabstate.h"

#define MYTAB_MENU_ID 900
#define MYTAB_CMD_HELP 901
#define MYTAB_CMD_ADDLEFT 902
#define MYTAB_CMD_ADDRIGHT 903
#define MYTAB_CMD_UP 904
#define MYTAB_CMD_DOWN 905
#define MYTAB_CMD_DELETE 906

// The group id of the first group of the available group table (at most MYTAB_GROUP_TABLE_ROOM entries)
// that lists the control; 0 when none does or the id is not positive.
INT MyTabFindGroupOfCtrl(const INT* pGroupTable, INT nCtrlId);
// Applies one of the commands 902 to 906 for nGroupId to an arrangement with room for nRoom entries.
// 1 when the arrangement changed. An insertion that would not fit the room (with its 0) changes nothing.
INT MyTabLayoutCommand(INT* pLayout, INT nRoom, INT nGroupId, UINT nCommand);
// The menu for a control (lParam as WM_CONTEXTMENU gives it: -1 for the keyboard). 1 when the request was
// handled (also a dismissed menu or a command that changed nothing), 0 when there is no record or group
// table, editing is not permitted, the control is in no available group, or the menu cannot be loaded.
// A change is stored (MyTabSaveLayout) and sets the record's rebuild flag.
INT MyTabContextMenu(HWND hWnd, HWND hCtrl, LPARAM lPoint);
// WM_CONTEXTMENU of the My Tab page's child dialog: the menu for the hosted control clicked (on the hosted
// area itself, the first hosted control under the point) while editing is permitted, the hosted area rebuilt
// under the wait dialog after a change; else the context help of the hosted area. 0.
INT_PTR MyTabChildContextMenu(HWND hChild, WPARAM wParam, LPARAM lParam);
