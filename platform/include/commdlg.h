// Common dialogs: the colour chooser. Headless, the chooser shows nothing: its answer comes from the
// answer hook (winplat/comdlg.hpp: the test kit's script, the host's answers), else it is cancelled.
#pragma once

#include <windef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef UINT_PTR(CALLBACK* LPCCHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

typedef struct tagCHOOSECOLORW {
    DWORD lStructSize;
    HWND hwndOwner;
    HWND hInstance;
    COLORREF rgbResult;
    COLORREF* lpCustColors;
    DWORD Flags;
    LPARAM lCustData;
    LPCCHOOKPROC lpfnHook;
    LPCWSTR lpTemplateName;
} CHOOSECOLORW, *LPCHOOSECOLORW;
#ifdef __cplusplus
static_assert(sizeof(CHOOSECOLORW) == 72, "CHOOSECOLORW is 72 bytes on x64");
#endif

#define CC_RGBINIT 0x00000001
#define CC_FULLOPEN 0x00000002
#define CC_PREVENTFULLOPEN 0x00000004
#define CC_SHOWHELP 0x00000008
#define CC_ENABLEHOOK 0x00000010
#define CC_ENABLETEMPLATE 0x00000020
#define CC_ENABLETEMPLATEHANDLE 0x00000040
#define CC_SOLIDCOLOR 0x00000080
#define CC_ANYCOLOR 0x00000100

#define CDERR_STRUCTSIZE 0x0001
#define CDERR_INITIALIZATION 0x0002

// TRUE when the user chose a colour (in rgbResult; the custom colours as the user left them); FALSE on
// Cancel (rgbResult unchanged, CommDlgExtendedError 0) or on an error (its code in CommDlgExtendedError).
WINUSERAPI BOOL WINAPI ChooseColorW(LPCHOOSECOLORW lpcc);
// The error of the last common-dialog call of this thread; 0 after success or Cancel.
WINUSERAPI DWORD WINAPI CommDlgExtendedError(void);

#ifdef __cplusplus
}
#endif

#define ChooseColor ChooseColorW
#define CHOOSECOLOR CHOOSECOLORW
