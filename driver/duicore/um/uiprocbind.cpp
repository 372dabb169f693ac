// The UI core's own module, the paths of its siblings and the binding of the UI procedure library by name.
#include <windows.h>
#include <winspool.h>

#include "udcmodule.h"

namespace {

// Finds the UI procedure library beside the UI core, loads it on demand and hands out its exports,
// either by name or from a table bound once and read by index. The own module handle has to be set
// first, because sibling paths are built from it. The library handle is shared by every lookup, so
// freeing it also ends the life of the bound entries. A document lock, printer opening and a
// system version code complete the set.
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
    // A path cut off at MAX_PATH may come back without a terminator on older systems, and lstrlenW
    // below needs one.
    szPath[MAX_PATH - 1] = 0;
    DWORD cch = static_cast<DWORD>(lstrlenW(szPath));
    // A module path of 40 characters keeps its first 28, takes the 12 of the sibling and needs
    // room for 41 with the terminator.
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
    g_hUiProc = Udc_LoadLibrary(szPath);
    return g_hUiProc;
}

VOID Udc_FreeUiProcDll() {
    // Pointers taken from the library are dead after this call, so Udc_UnbindComEntries belongs
    // before it. The null handle lets a later request load the library again.
    if (g_hUiProc) {
        FreeLibrary(g_hUiProc);
        g_hUiProc = nullptr;
    }
}

FARPROC Udc_GetUiProcExport(LPCSTR pszName) {
    HMODULE hModule = Udc_LoadUiProcDll();
    return hModule ? GetProcAddress(hModule, pszName) : nullptr;
}

namespace {

// Indexed by UDCCOMENTRY, so the names must stay in the order of that enumeration.
constexpr LPCSTR kComEntryNames[UDC_COM_ENTRY_COUNT] = {
    "VXLKCom_Create",
    "VXLKCom_Delete",
    "Bidi_PrnterEvent_Initialize",
    "Bidi_DocumentPropertySheets_Init",
    "Bidi_DevicePropertySheets_Init",
    "Bidi_PrintStart_GetAuthCapability",
    "Bidi_PrintStart_VerifyAndEncryptKey",
    "Bidi_PrintStart_GetEncryptionKey",
    "Bidi_PrintStart_IsCommunicate",
};

FARPROC g_apfnCom[UDC_COM_ENTRY_COUNT] = {};

CRITICAL_SECTION g_DocumentLock;
// Tells whether the critical section exists; without it, entering and leaving do nothing. The flag
// itself is unguarded, so creation must precede the first use by other threads and deletion must
// follow the last.
BOOL g_bDocumentLock = FALSE;

} // namespace

VOID Udc_BindComEntries() {
    HMODULE hModule = Udc_LoadUiProcDll();
    for (int i = 0; i < UDC_COM_ENTRY_COUNT; ++i) {
        g_apfnCom[i] = hModule ? GetProcAddress(hModule, kComEntryNames[i]) : nullptr;
    }
}

VOID Udc_UnbindComEntries() {
    for (FARPROC& pfn : g_apfnCom) {
        pfn = nullptr;
    }
}

FARPROC Udc_GetComEntry(UDCCOMENTRY nEntry) {
    return nEntry >= 0 && nEntry < UDC_COM_ENTRY_COUNT ? g_apfnCom[nEntry] : nullptr;
}

LPCSTR Udc_GetComEntryName(UDCCOMENTRY nEntry) {
    return nEntry >= 0 && nEntry < UDC_COM_ENTRY_COUNT ? kComEntryNames[nEntry] : nullptr;
}

VOID Udc_InitDocumentLock() {
    if (!g_bDocumentLock) {
        InitializeCriticalSection(&g_DocumentLock);
        g_bDocumentLock = TRUE;
    }
}

VOID Udc_DeleteDocumentLock() {
    if (g_bDocumentLock) {
        DeleteCriticalSection(&g_DocumentLock);
        g_bDocumentLock = FALSE;
    }
}

VOID Udc_EnterDocumentLock() {
    if (g_bDocumentLock) {
        EnterCriticalSection(&g_DocumentLock);
    }
}

VOID Udc_LeaveDocumentLock() {
    if (g_bDocumentLock) {
        LeaveCriticalSection(&g_DocumentLock);
    }
}

BOOL Udc_OpenPrinter(LPCWSTR pszPrinterName, INT nKind, HANDLE* phPrinter) {
    if (!phPrinter) {
        return FALSE;
    }
    *phPrinter = nullptr;
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    switch (nKind) {
    case UDC_OPEN_ALL_ACCESS:
    case UDC_OPEN_ALL_ACCESS2:
        return OpenPrinterW(const_cast<LPWSTR>(pszPrinterName), phPrinter, &defaults);
    case UDC_OPEN_DEFAULT:
    case UDC_OPEN_DEFAULT2:
        return OpenPrinterW(const_cast<LPWSTR>(pszPrinterName), phPrinter, nullptr);
    default:
        return FALSE;
    }
}

BOOL Udc_ClosePrinter(HANDLE hPrinter) {
    return ClosePrinter(hPrinter);
}

INT Udc_GetOsCode() {
    OSVERSIONINFOW vi = {};
    vi.dwOSVersionInfoSize = sizeof(vi);
    if (!GetVersionExW(&vi)) {
        return -1;
    }
    if (vi.dwMajorVersion == 4) {
        if (vi.dwPlatformId == VER_PLATFORM_WIN32_NT) {
            return 102;
        }
        if (vi.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
            return vi.dwMinorVersion == 0 ? 2 : 3;
        }
        return -1;
    }
    if (vi.dwMajorVersion == 5) {
        // 5.0 gives 103, 5.2 gives 105 and the other minor versions, such as 5.1, give 104.
        return vi.dwMinorVersion == 0 ? 103 : vi.dwMinorVersion == 2 ? 105 : 104;
    }
    return -1;
}
