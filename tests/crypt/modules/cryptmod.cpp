// A test module around one variant of the ciphers: it exports the cipher functions by name and, like the
// driver's modules, names itself as the place of the key file at attach and wipes the keys at detach.
#include <drvcrypt.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID) {
    if (LOWORD(fdwReason) == DLL_PROCESS_ATTACH)
        CryptKeysSetModule(hinstDLL);
    else if (LOWORD(fdwReason) == DLL_PROCESS_DETACH)
        CryptKeysUnload();
    return TRUE;
}
