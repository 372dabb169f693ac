// Common property sheet UI (compstui): the option item records with their x64 layouts.
#pragma once

#include <windows.h>

#include <stddef.h>

WINPLAT_BEGIN_C

typedef struct _OPTPARAM {
    WORD cbSize;             // 0
    BYTE Flags;              // 2
    BYTE Style;              // 3
    LPTSTR pData;            // 8
    ULONG_PTR IconID;        // 16
    LPARAM lParam;           // 24
    ULONG_PTR dwReserved[2]; // 32
} OPTPARAM, *POPTPARAM;

typedef struct _OPTTYPE {
    WORD cbSize;             // 0
    BYTE Type;               // 2
    BYTE Flags;              // 3
    WORD Count;              // 4
    WORD BegCtrlID;          // 6
    POPTPARAM pOptParam;     // 8
    WORD Style;              // 16
    WORD wReserved[3];       // 18
    ULONG_PTR dwReserved[3]; // 24
} OPTTYPE, *POPTTYPE;

struct _EXTCHKBOX;
struct _EXTPUSH;
struct _OIEXT;
typedef struct _EXTCHKBOX* PEXTCHKBOX;
typedef struct _EXTPUSH* PEXTPUSH;
typedef struct _OIEXT* POIEXT;

typedef struct _OPTITEM {
    WORD cbSize;        // 0
    BYTE Level;         // 2
    BYTE DlgPageIdx;    // 3
    DWORD Flags;        // 4
    ULONG_PTR UserData; // 8
    LPTSTR pName;       // 16
    union {
        LONG Sel;
        LPTSTR pSel;
    }; // 24
    union {
        PEXTCHKBOX pExtChkBox;
        PEXTPUSH pExtPush;
    };                       // 32
    POPTTYPE pOptType;       // 40
    DWORD HelpIndex;         // 48
    BYTE DMPubID;            // 52
    BYTE UserItemID;         // 53
    WORD wReserved;          // 54
    POIEXT pOIExt;           // 56
    ULONG_PTR dwReserved[3]; // 64
} OPTITEM, *POPTITEM;

typedef struct _CPSUICBPARAM {
    WORD cbSize;       // 0
    WORD Reason;       // 2
    HWND hDlg;         // 8
    POPTITEM pOptItem; // 16
    WORD cOptItem;     // 24
    WORD Flags;        // 26
    POPTITEM pCurItem; // 32
    union {
        LONG OldSel;
        LPTSTR pOldSel;
    };                  // 40
    ULONG_PTR UserData; // 48
    ULONG_PTR Result;   // 56
} CPSUICBPARAM, *PCPSUICBPARAM;

// OPTITEM.Flags
#define OPTIF_COLLAPSE 0x00000001
#define OPTIF_HIDE 0x00000002
#define OPTIF_CALLBACK 0x00000004
#define OPTIF_CHANGED 0x00000008
#define OPTIF_CHANGEONCE 0x00000010
#define OPTIF_DISABLED 0x00000020
#define OPTIF_ECB_CHECKED 0x00000040
#define OPTIF_EXT_HIDE 0x00000080
#define OPTIF_EXT_DISABLED 0x00000100
#define OPTIF_SEL_AS_HICON 0x00000200
#define OPTIF_EXT_IS_EXTPUSH 0x00000400
#define OPTIF_NO_GROUPBOX_NAME 0x00000800
#define OPTIF_OVERLAY_WARNING_ICON 0x00001000
#define OPTIF_OVERLAY_STOP_ICON 0x00002000
#define OPTIF_OVERLAY_NO_ICON 0x00004000
#define OPTIF_INITIAL_TVITEM 0x00008000
#define OPTIF_HAS_POIEXT 0x00010000

// CPSUICBPARAM.Reason
#define CPSUICB_REASON_SEL_CHANGED 0
#define CPSUICB_REASON_PUSHBUTTON 1
#define CPSUICB_REASON_ECB_CHANGED 2
#define CPSUICB_REASON_DLGPROC 3
#define CPSUICB_REASON_UNDO_CHANGES 4
#define CPSUICB_REASON_EXTPUSH 5
#define CPSUICB_REASON_APPLYNOW 6
#define CPSUICB_REASON_OPTITEM_SETFOCUS 7
#define CPSUICB_REASON_ITEMS_REVERTED 8
#define CPSUICB_REASON_ABOUT 9
#define CPSUICB_REASON_SETACTIVE 10
#define CPSUICB_REASON_KILLACTIVE 11

WINPLAT_END_C

static_assert(sizeof(OPTPARAM) == 48 && offsetof(OPTPARAM, pData) == 8 && offsetof(OPTPARAM, IconID) == 16 &&
              offsetof(OPTPARAM, lParam) == 24);
static_assert(sizeof(OPTTYPE) == 48 && offsetof(OPTTYPE, Count) == 4 && offsetof(OPTTYPE, pOptParam) == 8 &&
              offsetof(OPTTYPE, Style) == 16);
static_assert(sizeof(OPTITEM) == 88 && offsetof(OPTITEM, Flags) == 4 && offsetof(OPTITEM, pName) == 16 &&
              offsetof(OPTITEM, Sel) == 24 && offsetof(OPTITEM, pOptType) == 40 &&
              offsetof(OPTITEM, HelpIndex) == 48 && offsetof(OPTITEM, DMPubID) == 52 &&
              offsetof(OPTITEM, pOIExt) == 56);
static_assert(sizeof(CPSUICBPARAM) == 64 && offsetof(CPSUICBPARAM, Reason) == 2 &&
              offsetof(CPSUICBPARAM, pOptItem) == 16 && offsetof(CPSUICBPARAM, cOptItem) == 24 &&
              offsetof(CPSUICBPARAM, pCurItem) == 32 && offsetof(CPSUICBPARAM, UserData) == 48 &&
              offsetof(CPSUICBPARAM, Result) == 56);
