// Test module V: the sibling that T loads.
#include <windows.h>

namespace {
// Counts the calls of its one export in static state and reports attach and detach through the
// debug output, accepting every load.
int g_counter = 0;
}

extern "C" __declspec(dllexport) int WINAPI TestBump() {
    return ++g_counter;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD fdwReason, LPVOID) {
    if (LOWORD(fdwReason) == DLL_PROCESS_ATTACH)
        OutputDebugStringW(TEXT("V:attach"));
    else if (LOWORD(fdwReason) == DLL_PROCESS_DETACH)
        OutputDebugStringW(TEXT("V:detach"));
    return TRUE;
}
