// Binding of the device web-service library WDRX7T_O.
#include <windows.h>

#include "vxlk_binding.h"

#include <cstring>

#include "../startup/uniglobals.h"

namespace {
// Keeps one module handle and a table of its entry points, both filled or cleared together under
// one critical section. VXLK_InitLock must come first, since loading and freeing do nothing
// without the lock. VXLK_FreeLibrary must precede VXLK_DeleteLock, or it returns early and the
// module stays loaded.
CRITICAL_SECTION s_csVxlk;
BOOL s_bLockReady = FALSE;
HMODULE s_hVxlk = NULL;
FARPROC s_apfnVxo[VXO_ENTRY_COUNT] = {};

// WDRX7T_O.DLL in the folder of this library; FALSE when the path does not fit.
BOOL ClientPath(WCHAR szPath[MAX_PATH]) {
    DWORD cch = GetModuleFileNameW(GetModuleInstance(), szPath, MAX_PATH);
    if (cch == 0 || cch >= MAX_PATH)
        return FALSE;
    while (cch > 0 && szPath[cch - 1] != TEXT('\\') && szPath[cch - 1] != TEXT('/'))
        --cch;
    static const WCHAR szName[] = TEXT("WDRX7T_O.DLL");
    // The array size counts the terminating null, so the name needs 13 characters and the folder
    // may take at most 247 of the 260.
    if (cch + sizeof(szName) / sizeof(WCHAR) > MAX_PATH)
        return FALSE;
    memcpy(szPath + cch, szName, sizeof(szName));
    return TRUE;
}
} // namespace

void VXLK_InitLock(void) {
    if (s_bLockReady)
        return;
    InitializeCriticalSection(&s_csVxlk);
    s_bLockReady = TRUE;
}

void VXLK_LoadLibrary(void) {
    if (!s_bLockReady)
        return;
    EnterCriticalSection(&s_csVxlk);
    WCHAR szPath[MAX_PATH];
    if (s_hVxlk == NULL && ClientPath(szPath)) {
        HMODULE hModule = LoadLibraryW(szPath);
        BOOL bAll = hModule != NULL;
        for (INT i = 0; bAll && i < VXO_ENTRY_COUNT; ++i) {
            s_apfnVxo[i] = GetProcAddress(hModule, kVxoEntryNames[i]);
            bAll = s_apfnVxo[i] != NULL;
        }
        if (bAll) {
            s_hVxlk = hModule;
        } else {
            // Entries resolved before the missing one would point into unloaded code, so the whole
            // table is cleared before the module goes.
            for (FARPROC& pfn : s_apfnVxo)
                pfn = NULL;
            if (hModule != NULL)
                FreeLibrary(hModule);
        }
    }
    LeaveCriticalSection(&s_csVxlk);
}

void VXLK_FreeLibrary(void) {
    if (!s_bLockReady)
        return;
    EnterCriticalSection(&s_csVxlk);
    if (s_hVxlk != NULL) {
        for (FARPROC& pfn : s_apfnVxo)
            pfn = NULL;
        FreeLibrary(s_hVxlk);
        s_hVxlk = NULL;
    }
    LeaveCriticalSection(&s_csVxlk);
}

void VXLK_DeleteLock(void) {
    if (!s_bLockReady)
        return;
    DeleteCriticalSection(&s_csVxlk);
    s_bLockReady = FALSE;
}

LPCRITICAL_SECTION VXLK_GetLock(void) {
    return s_bLockReady ? &s_csVxlk : NULL;
}
HMODULE VXLK_GetLibrary(void) {
    return s_hVxlk;
}

// Yields null for an index outside the table as well as for an unbound library.
FARPROC VXLK_GetEntry(VXOENTRY nEntry) {
    return nEntry >= 0 && nEntry < VXO_ENTRY_COUNT ? s_apfnVxo[nEntry] : NULL;
}

// Keeps the pointer it entered, so the destructor leaves that same section; before VXLK_InitLock
// it is null and both do nothing.
VxlkLock::VxlkLock() : m_pcs(VXLK_GetLock()) {
    if (m_pcs != NULL)
        EnterCriticalSection(m_pcs);
}

VxlkLock::~VxlkLock() {
    if (m_pcs != NULL)
        LeaveCriticalSection(m_pcs);
}
