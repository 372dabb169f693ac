// A device-dependent library whose dialog procedure takes every message of the Version page (106) and no
// other: the page must leave them all to it.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
extern "C" __declspec(dllexport) INT WINAPI MIB_IsModelOK(LPCSTR) {
    return 1;
}
extern "C" __declspec(dllexport) INT_PTR WINAPI
    DDProc_DlgProc(INT nDialogId, HWND, UINT uMsg, WPARAM, LPARAM, INT* pnHandled) {
    *pnHandled = nDialogId == 106 ? 1 : 0;
    return uMsg == WM_INITDIALOG && nDialogId == 106 ? TRUE : 0;
}
