// A device-dependent library whose dialog procedure takes every message of the Version page (106) and the
// WM_INITDIALOG of the Basics page (100), of the Configure page (102) and of the date/time/page dialog's hook
// id 191, and nothing else: the pages and dialogs must leave those to it. It keeps the dialog ids it was
// offered WM_INITDIALOG with, for the tests to read.
#include <windows.h>

namespace {
INT s_offered[64];
INT s_offeredCount = 0;
} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
extern "C" __declspec(dllexport) INT WINAPI MIB_IsModelOK(LPCSTR) {
    return 1;
}
extern "C" __declspec(dllexport) INT_PTR WINAPI
    DDProc_DlgProc(INT nDialogId, HWND, UINT uMsg, WPARAM, LPARAM, INT* pnHandled) {
    if (uMsg == WM_INITDIALOG && s_offeredCount < 64)
        s_offered[s_offeredCount++] = nDialogId;
    const bool bTaken = nDialogId == 106 ||
                        ((nDialogId == 100 || nDialogId == 102 || nDialogId == 191) && uMsg == WM_INITDIALOG);
    *pnHandled = bTaken ? 1 : 0;
    return bTaken && uMsg == WM_INITDIALOG ? TRUE : 0;
}
// The ids offered since the last call, oldest first (at most `max`); the record is emptied.
extern "C" __declspec(dllexport) INT WINAPI DDTake_OfferedDialogIds(INT* pIds, INT max) {
    INT n = 0;
    for (; n < s_offeredCount && n < max; n++)
        pIds[n] = s_offered[n];
    s_offeredCount = 0;
    return n;
}
