// Property sheet pages (comctl32): the page record with its x64 layout.
#pragma once

#include <windows.h>

#include <stddef.h>

WINPLAT_BEGIN_C

typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);

struct _PROPSHEETPAGEW;
typedef UINT(CALLBACK* LPFNPSPCALLBACKW)(HWND hwnd, UINT uMsg, struct _PROPSHEETPAGEW* ppsp);

// The version-3 page record (PROPSHEETPAGEW_V3, 96 bytes); later versions only add fields after hActCtx.
typedef struct _PROPSHEETPAGEW {
    DWORD dwSize;        // 0
    DWORD dwFlags;       // 4
    HINSTANCE hInstance; // 8
    union {
        LPCWSTR pszTemplate;
        LPCVOID pResource;
    }; // 16
    union {
        HICON hIcon;
        LPCWSTR pszIcon;
    };                            // 24
    LPCWSTR pszTitle;             // 32
    DLGPROC pfnDlgProc;           // 40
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

typedef PROPSHEETPAGEW PROPSHEETPAGE;
typedef LPPROPSHEETPAGEW LPPROPSHEETPAGE;
typedef LPCPROPSHEETPAGEW LPCPROPSHEETPAGE;

WINPLAT_END_C

static_assert(sizeof(PROPSHEETPAGEW) == 96, "PROPSHEETPAGEW_V3 is 96 bytes in the x64 layout");
static_assert(offsetof(PROPSHEETPAGEW, hInstance) == 8 && offsetof(PROPSHEETPAGEW, pszTitle) == 32 &&
              offsetof(PROPSHEETPAGEW, pfnDlgProc) == 40 && offsetof(PROPSHEETPAGEW, lParam) == 48 &&
              offsetof(PROPSHEETPAGEW, pfnCallback) == 56 && offsetof(PROPSHEETPAGEW, hActCtx) == 88);
