// Library entry point of the image and string library: it holds only resources.
#include <windows.h>

namespace {
HINSTANCE g_module = nullptr; // the library's own module handle, kept at process attach
} // namespace

extern "C" BOOL WINAPI DllInitialize(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved) {
    UNREFERENCED_PARAMETER(lpvReserved);
    if (fdwReason == DLL_PROCESS_ATTACH)
        g_module = hinstDLL;
    return TRUE;
}
