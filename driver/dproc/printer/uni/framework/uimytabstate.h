// UI framework: the run-time record of a sheet's My Tab page, MYTABSTATE.
//
// One record per property sheet, allocated zeroed by the My Tab page's child dialog and reached through
// the sheet work area (SheetWork_GetMyTabState). Its marker tells every page whether it is hosted on My Tab
// at this moment; the modal flag tells that a sub-dialog opened through MyDialogBox is running.
#pragma once

#include <windows.h>

#include <stddef.h>

// The marker while pages are hosted on My Tab: the four characters "OVMT" in this order.
#define MYTAB_MARKER ((DWORD)'O' | ((DWORD)'V' << 8) | ((DWORD)'M' << 16) | ((DWORD)'T' << 24))

// Flags.
#define MYTAB_FLAG_REBUILD 0x1u     // arrangement changed: rebuild pending or in progress
#define MYTAB_FLAG_CMDREFRESH 0x2u  // a hosted command's follow-up refresh is running
#define MYTAB_FLAG_KILLACTIVE 0x4u  // the preset part sends a validating PSN_KILLACTIVE
#define MYTAB_FLAG_CONTEXTMENU 0x8u // the child dialog handled the current WM_CONTEXTMENU
#define MYTAB_FLAG_ACTIVATING 0x10u // the activation refresh is running

#define MYTAB_MAX_PAGES 7
#define MYTAB_GROUP_TABLE_ROOM 280

typedef struct _MYTABSTATE {
    DWORD dwMarker;         // MYTAB_MARKER while hosted; 0 otherwise and while a modal sub-dialog runs
    DWORD dwFlags;          // MYTAB_FLAG_*
    HWND hChildDlg;         // the child dialog 802
    INT nCtrlCount;         // hosted controls
    INT nPageCount;         // hosted pages, at most MYTAB_MAX_PAGES
    INT nScrollPos;         // pixels, 0 at the top
    INT nScrollMax;         // pixels
    INT nPageStep;          // pixels (SB_PAGEUP / SB_PAGEDOWN)
    INT nPageSize;          // pixels
    INT nContentHeight;     // dialog units, with the 4-unit bottom gap
    INT bChanged;           // changed accumulator of the hosted pages
    INT bModal;             // 1 while MyDialogBox runs a sub-dialog
    LPVOID pTemplateList;   // i32 count, then one template copy pointer per hosted page
    LPVOID pHostedPages;    // one pointer per hosted page to its row of the My Tab page table
    LPVOID pGroupTable;     // the available group table (MYTAB_GROUP_TABLE_ROOM entries)
    LPVOID pLayout;         // the arrangement (MYTABLAYOUT)
    LPVOID pCtrlList;       // the hosted control list
    HWND* phCtrlWnds;       // one HWND per control list row
    WNDPROC* ppfnPrevProcs; // the controls' window procedures before subclassing
    LPBYTE pAccess;         // 3 bytes: open permission, edit permission, access kind
} MYTABSTATE, *PMYTABSTATE;
static_assert(offsetof(MYTABSTATE, hChildDlg) == 8 && offsetof(MYTABSTATE, bModal) == 48 &&
              offsetof(MYTABSTATE, pTemplateList) == 56 && offsetof(MYTABSTATE, pAccess) == 112);
