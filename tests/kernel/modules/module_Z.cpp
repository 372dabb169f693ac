// Test module Z: refuses to attach.
#include <windows.h>

// Returns FALSE from its attach call, so that loading it fails, and notes attach and detach as
// debug output.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD fdwReason, LPVOID) {
    if (LOWORD(fdwReason) == DLL_PROCESS_ATTACH) {
        OutputDebugStringW(TEXT("Z:attach"));
        return FALSE;
    }
    if (LOWORD(fdwReason) == DLL_PROCESS_DETACH)
        OutputDebugStringW(TEXT("Z:detach"));
    return TRUE;
}
