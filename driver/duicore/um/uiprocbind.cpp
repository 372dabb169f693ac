// The UI core's own module, the paths of its siblings and the binding of the UI procedure library by name.
#include <windows.h>

#include "udcmodule.h"

namespace {

HMODULE g_hOwnModule = nullptr;
HMODULE g_hUiProc = nullptr;

constexpr DWORD kSiblingNameChars = 12;

} // namespace

VOID Udc_SetOwnModule(HMODULE hModule) {
    g_hOwnModule = hModule;
}

HMODULE Udc_GetOwnModule() {
    return g_hOwnModule;
}

BOOL Udc_MakeSiblingPath(LPCWSTR pszSibling, LPWSTR pszPath, DWORD cchPath) {
    if (!pszSibling || !pszPath || cchPath == 0 ||
        lstrlenW(pszSibling) != static_cast<int>(kSiblingNameChars)) {
        return FALSE;
    }
    WCHAR szPath[MAX_PATH] = {};
    GetModuleFileNameW(g_hOwnModule, szPath, MAX_PATH);
    szPath[MAX_PATH - 1] = 0;
    DWORD cch = static_cast<DWORD>(lstrlenW(szPath));
    if (cch < kSiblingNameChars || cch + 1 > cchPath) {
        return FALSE;
    }
    CopyMemory(szPath + (cch - kSiblingNameChars), pszSibling, kSiblingNameChars * sizeof(WCHAR));
    CopyMemory(pszPath, szPath, (cch + 1) * sizeof(WCHAR));
    return TRUE;
}

HMODULE Udc_LoadUiProcDll() {
    if (g_hUiProc) {
        return g_hUiProc;
    }
    WCHAR szPath[MAX_PATH];
    if (!Udc_MakeSiblingPath(TEXT("WDRX7T_U.DLL"), szPath, MAX_PATH)) {
        return nullptr;
    }
    g_hUiProc = LoadLibraryW(szPath);
    return g_hUiProc;
}

VOID Udc_FreeUiProcDll() {
    if (g_hUiProc) {
        FreeLibrary(g_hUiProc);
        g_hUiProc = nullptr;
    }
}

FARPROC Udc_GetUiProcExport(LPCSTR pszName) {
    HMODULE hModule = Udc_LoadUiProcDll();
    return hModule ? GetProcAddress(hModule, pszName) : nullptr;
}
