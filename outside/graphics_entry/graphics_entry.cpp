// The driver's graphics entry module. The graphics engine loads it and calls DrvEnableDriver; it loads the
// rendering library WDRX7T_X from its own folder, takes the library's hook table with
// QueryFunctionTblPtr and hands that table to the engine. The library stays loaded until this module
// is unloaded.
#include <windows.h>
#include <winddi.h>

#include <vector>

namespace {

// Forwards the engine's start-up call to a second DLL that supplies the hooks. DllMain records the
// module handle that LoadRenderLibrary needs to find the folder; DrvEnableDriver then loads the
// library and builds the table when none exists yet. Library handle and table are kept in globals,
// so later calls answer from them until process detach releases both.
typedef ULONG(APIENTRY* PFN_QueryFunctionTblPtr)(DRVFN* pBuffer, ULONG cEntries);

HINSTANCE g_hInstance = nullptr;
HMODULE g_hRender = nullptr;
std::vector<DRVFN>* g_pTable = nullptr;

// The rendering library beside this module.
HMODULE LoadRenderLibrary() {
    WCHAR szPath[MAX_PATH];
    DWORD cch = GetModuleFileNameW(g_hInstance, szPath, MAX_PATH);
    // A return equal to the buffer size means the path was cut off, so it counts as failure too.
    if (cch == 0 || cch >= MAX_PATH) {
        return nullptr;
    }
    DWORD dwSlash = cch;
    while (dwSlash > 0 && szPath[dwSlash - 1] != TEXT('\\') && szPath[dwSlash - 1] != TEXT('/')) {
        --dwSlash;
    }
    const WCHAR szName[] = TEXT("WDRX7T_X.DLL");
    // The array size includes the terminator: 13 characters here, so the folder part may take up
    // to 247 of the 260.
    if (dwSlash + sizeof(szName) / sizeof(WCHAR) > MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return nullptr;
    }
    for (size_t i = 0; i < sizeof(szName) / sizeof(WCHAR); ++i) {
        szPath[dwSlash + i] = szName[i];
    }
    return LoadLibraryW(szPath);
}

} // namespace

extern "C" __declspec(dllexport) BOOL WINAPI DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID) {
    if (fdwReason == DLL_PROCESS_ATTACH) {
        g_hInstance = hinstDLL;
    } else if (fdwReason == DLL_PROCESS_DETACH) {
        if (g_hRender != nullptr) {
            FreeLibrary(g_hRender);
            g_hRender = nullptr;
        }
        delete g_pTable;
        g_pTable = nullptr;
    }
    return TRUE;
}

extern "C" __declspec(dllexport) BOOL APIENTRY
    DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded) {
    if (pded == nullptr || cj < sizeof(DRVENABLEDATA) || iEngineVersion < DDI_DRIVER_VERSION_NT5) {
        SetLastError(ERROR_BAD_DRIVER_LEVEL);
        return FALSE;
    }
    if (g_pTable == nullptr) {
        HMODULE hRender = g_hRender != nullptr ? g_hRender : LoadRenderLibrary();
        if (hRender == nullptr) {
            return FALSE;
        }
        // Stored before the remaining checks, so a retry after a failure below reuses this handle
        // instead of loading again.
        g_hRender = hRender;
        auto pfnQuery =
            reinterpret_cast<PFN_QueryFunctionTblPtr>(GetProcAddress(hRender, "QueryFunctionTblPtr"));
        if (pfnQuery == nullptr) {
            SetLastError(ERROR_PROC_NOT_FOUND);
            return FALSE;
        }
        // The first call asks for the count, the second fills the buffer.
        ULONG cEntries = pfnQuery(nullptr, 0);
        if (cEntries == 0 || cEntries > 256) {
            SetLastError(ERROR_BAD_DRIVER_LEVEL);
            return FALSE;
        }
        auto* pTable = new std::vector<DRVFN>(cEntries);
        ULONG cGot = pfnQuery(pTable->data(), cEntries);
        if (cGot == 0 || cGot > cEntries) {
            delete pTable;
            return FALSE;
        }
        pTable->resize(cGot);
        g_pTable = pTable;
    }
    pded->iDriverVersion = DDI_DRIVER_VERSION_NT5_01;
    pded->c = static_cast<ULONG>(g_pTable->size());
    // The engine gets a pointer into the vector, which must therefore stay unchanged while the
    // driver is in use.
    pded->pdrvfn = g_pTable->data();
    return TRUE;
}
