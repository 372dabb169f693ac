// Binding of the device web-service library WDRX7T_O, serialised by one critical section.
#pragma once

#include <windows.h>

#include <vxlkapi.h>

void VXLK_InitLock(void);
// Loads WDRX7T_O.DLL from the folder of this library and resolves its entry points; any missing one
// unloads it. Without the library every device service fails cleanly.
void VXLK_LoadLibrary(void);
void VXLK_FreeLibrary(void);
void VXLK_DeleteLock(void);
// The lock every call into the library holds.
LPCRITICAL_SECTION VXLK_GetLock(void);
// The bound library, null when it is not loaded.
HMODULE VXLK_GetLibrary(void);
// An entry of the bound library, null when it is not loaded. Call it only while holding VxlkLock.
FARPROC VXLK_GetEntry(VXOENTRY nEntry);
template <typename T> T VXLK_Entry(VXOENTRY nEntry) {
    return reinterpret_cast<T>(reinterpret_cast<void*>(VXLK_GetEntry(nEntry)));
}
// The lock around every call into the library, for a scope.
class VxlkLock {
public:
    VxlkLock();
    ~VxlkLock();
    VxlkLock(const VxlkLock&) = delete;
    VxlkLock& operator=(const VxlkLock&) = delete;

private:
    LPCRITICAL_SECTION m_pcs;
};
