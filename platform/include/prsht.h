// Property sheet pages (comctl32): the page record with its x64 layout.
#pragma once

#include <windows.h>

#include <stddef.h>

// Declares the binary contract between a program and the comctl32 property sheet: page and header
// records, flags, notifications, messages and entry points. A caller fills page records, either
// turning them into handles with CreatePropertySheetPageW or leaving them as an array, and points
// a header at them for PropertySheetW. The sheet then reports to pages through PSN_ codes and
// callbacks, while pages drive it with PSM_ messages, mostly through the PropSheet_ macros. The
// assertions at the end pin the x64 offsets, so a field that is moved or resized stops the build.
WINPLAT_BEGIN_C

typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);

// Declared ahead because the callback type takes a pointer to the record that itself stores such a
// callback.
struct _PROPSHEETPAGEW;
typedef UINT(CALLBACK* LPFNPSPCALLBACKW)(HWND hwnd, UINT uMsg, struct _PROPSHEETPAGEW* ppsp);

// The version-3 page record (PROPSHEETPAGEW_V3, 96 bytes); later versions only add fields after hActCtx.
typedef struct _PROPSHEETPAGEW {
    // The caller sets this to the size of the record version it fills (72, 88 or 96), which tells
    // the reader how far the valid fields extend.
    DWORD dwSize;        // 0
    DWORD dwFlags;       // 4
    HINSTANCE hInstance; // 8
    // PSP_DLGINDIRECT in dwFlags selects pResource, a dialog template already in memory; without
    // it pszTemplate names a template resource in hInstance.
    union {
        LPCWSTR pszTemplate;
        LPCVOID pResource;
    }; // 16
    // PSP_USEHICON selects hIcon and PSP_USEICONID selects pszIcon; with neither flag the field is
    // ignored.
    union {
        HICON hIcon;
        LPCWSTR pszIcon;
    };                            // 24
    LPCWSTR pszTitle;             // 32
    DLGPROC pfnDlgProc;           // 40
    // Caller data for the page. The dialog procedure gets at it in WM_INITDIALOG, whose lParam
    // points to the page record, not to this value.
    LPARAM lParam;                // 48
    LPFNPSPCALLBACKW pfnCallback; // 56
    UINT* pcRefParent;            // 64
    LPCWSTR pszHeaderTitle;       // 72
    LPCWSTR pszHeaderSubTitle;    // 80
    HANDLE hActCtx;               // 88
} PROPSHEETPAGEW, *LPPROPSHEETPAGEW, PROPSHEETPAGEW_V3, *LPPROPSHEETPAGEW_V3;
typedef const PROPSHEETPAGEW* LPCPROPSHEETPAGEW;

#define PROPSHEETPAGEW_V3_SIZE sizeof(PROPSHEETPAGEW_V3)

#define PSP_DEFAULT 0x00000000
#define PSP_DLGINDIRECT 0x00000001
#define PSP_USEHICON 0x00000002
#define PSP_USEICONID 0x00000004
#define PSP_USETITLE 0x00000008
#define PSP_RTLREADING 0x00000010
#define PSP_HASHELP 0x00000020
#define PSP_USEREFPARENT 0x00000040
#define PSP_USECALLBACK 0x00000080
#define PSP_PREMATURE 0x00000400
#define PSP_HIDEHEADER 0x00000800
#define PSP_USEHEADERTITLE 0x00001000
#define PSP_USEHEADERSUBTITLE 0x00002000
#define PSP_USEFUSIONCONTEXT 0x00004000

// ---- The sheet ----------------------------------------------------------------------------------------
struct _PSP;
typedef struct _PSP* HPROPSHEETPAGE;

typedef int(CALLBACK* PFNPROPSHEETCALLBACK)(HWND, UINT, LPARAM);

// The version-2 header record (96 bytes); PROPSHEETHEADERW_V1_SIZE ends after pfnCallback.
typedef struct _PROPSHEETHEADERW {
    DWORD dwSize;        // 0
    DWORD dwFlags;       // 4
    HWND hwndParent;     // 8
    HINSTANCE hInstance; // 16
    union {
        HICON hIcon;
        LPCWSTR pszIcon;
    };                  // 24
    LPCWSTR pszCaption; // 32
    UINT nPages;        // 40
    // PSH_USEPSTARTPAGE selects the name; otherwise this is a zero-based index. The pointer member
    // forces 8-byte alignment, so four bytes of padding follow nPages (40 + 4, then 48).
    union {
        UINT nStartPage;
        LPCWSTR pStartPage;
    }; // 48
    // PSH_PROPSHEETPAGE selects ppsp, an array of nPages records; without it phpage is read as an
    // array of nPages handles. A flag that doesn't match the member filled makes the sheet misread
    // the memory.
    union {
        LPCPROPSHEETPAGEW ppsp;
        HPROPSHEETPAGE* phpage;
    };                                // 56
    PFNPROPSHEETCALLBACK pfnCallback; // 64
    union {
        HBITMAP hbmWatermark;
        LPCWSTR pszbmWatermark;
    };                     // 72
    HPALETTE hplWatermark; // 80
    union {
        HBITMAP hbmHeader;
        LPCWSTR pszbmHeader;
    }; // 88
} PROPSHEETHEADERW, *LPPROPSHEETHEADERW;
typedef const PROPSHEETHEADERW* LPCPROPSHEETHEADERW;

#define PROPSHEETHEADERW_V1_SIZE 72
#define PROPSHEETHEADERW_V2_SIZE sizeof(PROPSHEETHEADERW)
// The end of the last field each version has: 64 + 8 = 72 here, and 80 + 8 = 88 for version 2. An
// assertion below ties both to the record.
#define PROPSHEETPAGEW_V1_SIZE 72 // through pcRefParent
#define PROPSHEETPAGEW_V2_SIZE 88 // through pszHeaderSubTitle

#define PSH_DEFAULT 0x00000000
#define PSH_PROPTITLE 0x00000001
#define PSH_USEHICON 0x00000002
#define PSH_USEICONID 0x00000004
#define PSH_PROPSHEETPAGE 0x00000008
#define PSH_WIZARDHASFINISH 0x00000010
#define PSH_WIZARD 0x00000020
#define PSH_USEPSTARTPAGE 0x00000040
#define PSH_NOAPPLYNOW 0x00000080
#define PSH_USECALLBACK 0x00000100
#define PSH_HASHELP 0x00000200
#define PSH_MODELESS 0x00000400
#define PSH_RTLREADING 0x00000800
#define PSH_WIZARDCONTEXTHELP 0x00001000
#define PSH_NOCONTEXTHELP 0x02000000

#define PSCB_INITIALIZED 1
#define PSCB_PRECREATE 2
#define PSCB_BUTTONPRESSED 3

#define PSPCB_ADDREF 0
#define PSPCB_RELEASE 1
// The one page callback message whose return value matters: zero prevents the page from being
// created.
#define PSPCB_CREATE 2

// Arrives as the lParam of WM_NOTIFY. The header must stay first, so that a pointer to NMHDR can
// be cast to this type once the code is known.
typedef struct _PSHNOTIFY {
    NMHDR hdr;
    LPARAM lParam; // PSN_APPLY: TRUE when OK (not Apply) was pressed
} PSHNOTIFY, *LPPSHNOTIFY;

// Unsigned arithmetic wraps on purpose: 0U - 200U is 0xFFFFFF38, and PSN_APPLY, two lower, is
// 0xFFFFFF36. This matches the unsigned code field of NMHDR, so comparisons need no cast.
#define PSN_FIRST (0U - 200U)
#define PSN_SETACTIVE (PSN_FIRST - 0)
#define PSN_KILLACTIVE (PSN_FIRST - 1)
#define PSN_APPLY (PSN_FIRST - 2)
#define PSN_RESET (PSN_FIRST - 3)
#define PSN_HELP (PSN_FIRST - 5)
#define PSN_WIZBACK (PSN_FIRST - 6)
#define PSN_WIZNEXT (PSN_FIRST - 7)
#define PSN_WIZFINISH (PSN_FIRST - 8)
#define PSN_QUERYCANCEL (PSN_FIRST - 9)
#define PSN_GETOBJECT (PSN_FIRST - 10)
#define PSN_TRANSLATEACCELERATOR (PSN_FIRST - 12)
#define PSN_QUERYINITIALFOCUS (PSN_FIRST - 13)

// A dialog procedure hands these back by storing them in DWLP_MSGRESULT and returning TRUE;
// returning the value directly doesn't deliver it.
#define PSNRET_NOERROR 0
#define PSNRET_INVALID 1
#define PSNRET_INVALID_NOCHANGEPAGE 2
#define PSNRET_MESSAGEHANDLED 3

// Offsets from WM_USER have a meaning only to the window class that receives them, so these must
// go to the sheet's frame, not to a page's window.
#define PSM_SETCURSEL (WM_USER + 101)
#define PSM_REMOVEPAGE (WM_USER + 102)
#define PSM_ADDPAGE (WM_USER + 103)
#define PSM_CHANGED (WM_USER + 104)
#define PSM_RESTARTWINDOWS (WM_USER + 105)
#define PSM_REBOOTSYSTEM (WM_USER + 106)
#define PSM_CANCELTOCLOSE (WM_USER + 107)
#define PSM_QUERYSIBLINGS (WM_USER + 108)
#define PSM_UNCHANGED (WM_USER + 109)
#define PSM_APPLY (WM_USER + 110)
#define PSM_SETWIZBUTTONS (WM_USER + 112)
#define PSM_PRESSBUTTON (WM_USER + 113)
#define PSM_SETCURSELID (WM_USER + 114)
#define PSM_GETTABCONTROL (WM_USER + 116)
#define PSM_ISDIALOGMESSAGE (WM_USER + 117)
#define PSM_GETCURRENTPAGEHWND (WM_USER + 118)
#define PSM_INSERTPAGE (WM_USER + 119)
#define PSM_SETTITLEW (WM_USER + 120)
#define PSM_SETFINISHTEXTW (WM_USER + 121)
#define PSM_HWNDTOINDEX (WM_USER + 129)
#define PSM_INDEXTOHWND (WM_USER + 130)
#define PSM_PAGETOINDEX (WM_USER + 131)
#define PSM_INDEXTOPAGE (WM_USER + 132)
#define PSM_IDTOINDEX (WM_USER + 133)
#define PSM_INDEXTOID (WM_USER + 134)
#define PSM_GETRESULT (WM_USER + 135)
#define PSM_RECALCPAGESIZES (WM_USER + 136)

#define PSBTN_BACK 0
#define PSBTN_NEXT 1
#define PSBTN_FINISH 2
#define PSBTN_OK 3
#define PSBTN_APPLYNOW 4
#define PSBTN_CANCEL 5
#define PSBTN_HELP 6

#define ID_PSRESTARTWINDOWS 0x2
// Includes the restart bit (0x2 | 0x1 = 0x3), so testing a result with & 0x2 matches both
// outcomes; compare for equality to tell them apart.
#define ID_PSREBOOTSYSTEM (ID_PSRESTARTWINDOWS | 0x1)

// The argument order is swapped in the message: the index travels in wParam and the page handle in
// lParam.
#define PropSheet_SetCurSel(d, h, i) (BOOL) SendMessageW((d), PSM_SETCURSEL, (WPARAM)(i), (LPARAM)(h))
#define PropSheet_Changed(d, p) SendMessageW((d), PSM_CHANGED, (WPARAM)(p), 0)
#define PropSheet_UnChanged(d, p) SendMessageW((d), PSM_UNCHANGED, (WPARAM)(p), 0)
// Posted, not sent, as is PropSheet_PressButton: the call returns before the sheet has acted, so
// code after it can't rely on the new state.
#define PropSheet_CancelToClose(d) PostMessageW((d), PSM_CANCELTOCLOSE, 0, 0)
#define PropSheet_QuerySiblings(d, w, l) SendMessageW((d), PSM_QUERYSIBLINGS, (WPARAM)(w), (LPARAM)(l))
#define PropSheet_Apply(d) (BOOL) SendMessageW((d), PSM_APPLY, 0, 0)
#define PropSheet_PressButton(d, i) PostMessageW((d), PSM_PRESSBUTTON, (WPARAM)(i), 0)
#define PropSheet_GetTabControl(d) (HWND) SendMessageW((d), PSM_GETTABCONTROL, 0, 0)
// For a modeless sheet, a null result from its message loop means the user has closed it, and the
// owner must then destroy the frame window.
#define PropSheet_GetCurrentPageHwnd(d) (HWND) SendMessageW((d), PSM_GETCURRENTPAGEHWND, 0, 0)
#define PropSheet_IndexToHwnd(d, i) (HWND) SendMessageW((d), PSM_INDEXTOHWND, (WPARAM)(i), 0)
#define PropSheet_HwndToIndex(d, h) (int)SendMessageW((d), PSM_HWNDTOINDEX, (WPARAM)(h), 0)
#define PropSheet_GetResult(d) SendMessageW((d), PSM_GETRESULT, 0, 0)

#define MAXPROPPAGES 100

// The frame's own controls.
#define IDD_APPLYNOW 0x3021
#define IDC_TABCONTROL 0x3020

#define PropSheet_SetCurSelByID(d, id) (BOOL) SendMessageW((d), PSM_SETCURSELID, 0, (LPARAM)(id))
#define PropSheet_RestartWindows(d) SendMessageW((d), PSM_RESTARTWINDOWS, 0, 0)
#define PropSheet_RebootSystem(d) SendMessageW((d), PSM_REBOOTSYSTEM, 0, 0)
#define PropSheet_IndexToId(d, i) SendMessageW((d), PSM_INDEXTOID, (WPARAM)(i), 0)
#define PropSheet_IdToIndex(d, id) (int)SendMessageW((d), PSM_IDTOINDEX, 0, (LPARAM)(id))

// A page handed to a sheet is destroyed with that sheet. DestroyPropertySheetPage is for handles
// that never reached one.
HPROPSHEETPAGE WINAPI CreatePropertySheetPageW(LPCPROPSHEETPAGEW constPropSheetPagePointer);
BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE hPage);
// INT_PTR because the result may be a window handle: with PSH_MODELESS it is the frame's HWND,
// otherwise a status, with -1 for failure.
INT_PTR WINAPI PropertySheetW(LPCPROPSHEETHEADERW lppsph);
#define CreatePropertySheetPage CreatePropertySheetPageW
#define PropertySheet PropertySheetW

typedef PROPSHEETHEADERW PROPSHEETHEADER;
typedef LPCPROPSHEETHEADERW LPCPROPSHEETHEADER;

typedef PROPSHEETPAGEW PROPSHEETPAGE;
typedef LPPROPSHEETPAGEW LPPROPSHEETPAGE;
typedef LPCPROPSHEETPAGEW LPCPROPSHEETPAGE;

WINPLAT_END_C

static_assert(sizeof(PROPSHEETPAGEW) == 96, "PROPSHEETPAGEW_V3 is 96 bytes in the x64 layout");
static_assert(offsetof(PROPSHEETPAGEW, hInstance) == 8 && offsetof(PROPSHEETPAGEW, pszTitle) == 32 &&
              offsetof(PROPSHEETPAGEW, pfnDlgProc) == 40 && offsetof(PROPSHEETPAGEW, lParam) == 48 &&
              offsetof(PROPSHEETPAGEW, pfnCallback) == 56 && offsetof(PROPSHEETPAGEW, hActCtx) == 88);
static_assert(sizeof(PROPSHEETHEADERW) == 96, "PROPSHEETHEADERW_V2 is 96 bytes in the x64 layout");
static_assert(offsetof(PROPSHEETHEADERW, nPages) == 40 && offsetof(PROPSHEETHEADERW, nStartPage) == 48 &&
              offsetof(PROPSHEETHEADERW, ppsp) == 56 && offsetof(PROPSHEETHEADERW, pfnCallback) == 64 &&
              offsetof(PROPSHEETHEADERW, hplWatermark) == 80);
static_assert(offsetof(PROPSHEETPAGEW, pcRefParent) + sizeof(UINT*) == PROPSHEETPAGEW_V1_SIZE &&
              offsetof(PROPSHEETPAGEW, pszHeaderSubTitle) + sizeof(LPCWSTR) == PROPSHEETPAGEW_V2_SIZE);
// NMHDR takes 24 bytes on x64 (two 8-byte fields, a 4-byte code and padding), which puts lParam at
// 24 and the end at 32.
static_assert(sizeof(PSHNOTIFY) == 32 && offsetof(PSHNOTIFY, lParam) == 24);
