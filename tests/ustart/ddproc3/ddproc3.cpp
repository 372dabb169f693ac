// A device-dependent library with three of its functions.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
// Answers 1 whatever string is passed, null included.
extern "C" __declspec(dllexport) INT WINAPI MIB_IsModelOK(LPCSTR) {
    return 1;
}
extern "C" __declspec(dllexport) void WINAPI DrawLogoImage(HDC, HWND, LPRECT, INT) {}
// Marks each message as not handled; pnHandled is written unconditionally, so it must point to a
// valid INT.
extern "C" __declspec(dllexport) INT_PTR WINAPI
    DDProc_DlgProc(INT, HWND, UINT, WPARAM, LPARAM, INT* pnHandled) {
    *pnHandled = 0;
    return 0;
}
