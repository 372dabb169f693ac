// A device-dependent library whose dialog procedure takes every message of the Version page (106) and the
// WM_INITDIALOG of the Basics page (100), of the Configure page (102) and of the date/time/page dialog's hook
// id 191, and nothing else: the pages and dialogs must leave those to it.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
extern "C" __declspec(dllexport) INT WINAPI MIB_IsModelOK(LPCSTR) {
    return 1;
}
extern "C" __declspec(dllexport) INT_PTR WINAPI
    DDProc_DlgProc(INT nDialogId, HWND, UINT uMsg, WPARAM, LPARAM, INT* pnHandled) {
    const bool bTaken = nDialogId == 106 ||
                        ((nDialogId == 100 || nDialogId == 102 || nDialogId == 191) && uMsg == WM_INITDIALOG);
    *pnHandled = bTaken ? 1 : 0;
    return bTaken && uMsg == WM_INITDIALOG ? TRUE : 0;
}
