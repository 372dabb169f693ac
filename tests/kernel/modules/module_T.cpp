// Test module T: records its entry calls, loads its sibling V during attach by the module-path rule
// (the last 12 characters of its own path replaced by the sibling's file name) and frees it at detach.
#include <windows.h>

namespace {
int g_counter = 0;
HMODULE g_sibling = nullptr;
} // namespace

extern "C" __declspec(dllexport) int WINAPI TestBump() {
    return ++g_counter;
}
extern "C" __declspec(dllexport) HMODULE WINAPI TestSibling() {
    return g_sibling;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID) {
    if (LOWORD(fdwReason) == DLL_PROCESS_ATTACH) {
        OutputDebugStringW(TEXT("T:attach"));
        WCHAR path[MAX_PATH];
        GetModuleFileNameW(hinstDLL, path, MAX_PATH);
        path[MAX_PATH - 1] = 0;
        int len = lstrlenW(path);
        if (len >= 12) {
            lstrcpynW(path + len - 12, TEXT("WDRX7T_V.DLL"), 13);
            g_sibling = LoadLibraryW(path);
        }
    } else if (LOWORD(fdwReason) == DLL_PROCESS_DETACH) {
        OutputDebugStringW(TEXT("T:detach"));
        if (g_sibling)
            FreeLibrary(g_sibling);
        g_sibling = nullptr;
    }
    return TRUE;
}
