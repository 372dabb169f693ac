// UI framework: help and the shell.
#include "uihelp.h"

#include <shellapi.h>

#include "../startup/uniglobals.h"
#include "uirights.h"

// Locates the driver's help file, shows help from it and opens targets with the shell. UiShowHelp
// relies on the result of UiGetHelpFilePath to choose between HTML Help (1) and WinHelp (0), so
// the two must agree on these values.
INT UiFileExists(LPCWSTR pszPath) {
    HANDLE h = CreateFileW(pszPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    CloseHandle(h);
    return 1;
}

INT UiGetHelpFilePath(LPWSTR pszBuffer, INT cchBuffer) {
    if (pszBuffer == nullptr || cchBuffer <= 0)
        return 1;
    pszBuffer[0] = 0;
    GetModuleFileNameW(GetModuleInstance(), pszBuffer, static_cast<DWORD>(cchBuffer));
    // A path longer than the buffer is cut, and older Windows versions then leave out the NUL.
    pszBuffer[cchBuffer - 1] = 0;
    // nName ends up just behind the last separator, so the library's own name is overwritten:
    // "C:\d\x.dll" gives 5. Without a separator it stays 0.
    INT nName = 0;
    for (INT i = 0; pszBuffer[i] != 0; i++) {
        if (pszBuffer[i] == '\\' || pszBuffer[i] == '/')
            nName = i + 1;
    }
    const INT cchLeft = cchBuffer - nName;
    if (!UiIsVistaOrLater()) {
        lstrcpynW(pszBuffer + nName, UIHELP_HLP_NAME, cchLeft);
        if (UiFileExists(pszBuffer))
            return 0;
    }
    lstrcpynW(pszBuffer + nName, UIHELP_CHM_NAME, cchLeft);
    return 1;
}

void UiShowHelp(HWND hWnd, UINT uCommand, ULONG_PTR nData) {
    WCHAR szPath[MAX_PATH] = {};
    if (UiGetHelpFilePath(szPath, MAX_PATH) == 1) {
        UINT uHtml = uCommand == HELP_CONTEXT       ? HH_HELP_CONTEXT
                     : uCommand == HELP_CONTEXTMENU ? HH_TP_HELP_CONTEXTMENU
                     : uCommand == HELP_WM_HELP     ? HH_TP_HELP_WM_HELP
                                                    : uCommand;
        // Context-menu and control help have no topic in the compiled help file.
        if (uHtml == HH_HELP_CONTEXT)
            HtmlHelpW(hWnd, szPath, HH_HELP_CONTEXT, nData);
        return;
    }
    // GetMessagePos packs screen coordinates the way WM_NCHITTEST expects them, so the default
    // dialog procedure can name the window part under that position.
    LRESULT nHit =
        DefDlgProcW(hWnd, WM_NCHITTEST, reinterpret_cast<WPARAM>(hWnd), static_cast<LPARAM>(GetMessagePos()));
    if (nHit == HTCAPTION)
        return;
    WinHelpW(hWnd, szPath, uCommand, nData);
}

INT UiShellOpen(HWND hOwner, LPCWSTR pszTarget) {
    WCHAR szDir[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, szDir);
    HINSTANCE h = ShellExecuteW(hOwner, TEXT("open"), pszTarget, nullptr, szDir, SW_SHOW);
    // ShellExecuteW reports success with a value above 32; smaller values are error codes, not
    // handles.
    return reinterpret_cast<INT_PTR>(h) > 32 ? 1 : 0;
}
