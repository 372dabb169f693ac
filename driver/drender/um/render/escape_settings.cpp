// Settings import and export through a printer DC: the user-interface procedure library does the work; the
// render core loads it for each call, hands it the DC's own printer and unloads it again.
#include <cstring>

#include "render/escape.h"

namespace {

typedef DWORD(WINAPI* PFN_SPRINST_SETTING)(LPCSTR pszPrinterName, LPCSTR pszPath);
typedef LPCSTR(WINAPI* PFN_SPRINST_GETERRORMSG)(DWORD dwError);

constexpr DWORD kStringField = 4096; // each string of the input, NUL included
constexpr DWORD kSettingInput = 2 * kStringField;

const char* const kExports[] = {"SPRINST_SettingExport", "SPRINST_SettingImport",
                                "SPRINST_PersonalInfoImport", "SPRINST_DefaultSetting",
                                "SPRINST_GetErrorMsg"};

// Loads the library beside hModule by its full path; nullptr when it cannot be found or loaded.
HMODULE LoadBeside(HINSTANCE hModule, LPCWSTR pszLibrary) {
    WCHAR szPath[MAX_PATH] = {};
    DWORD cch = GetModuleFileNameW(hModule, szPath, MAX_PATH);
    if (cch == 0 || cch >= MAX_PATH) {
        return nullptr;
    }
    DWORD cut = 0;
    for (DWORD i = 0; i < cch; ++i) {
        if (szPath[i] == u'\\' || szPath[i] == u'/') {
            cut = i + 1;
        }
    }
    size_t cchLib = 0;
    while (pszLibrary[cchLib] != 0) {
        ++cchLib;
    }
    if (cut + cchLib >= MAX_PATH) {
        return nullptr; // a cut path would name another file
    }
    memcpy(szPath + cut, pszLibrary, (cchLib + 1) * sizeof(WCHAR));
    return LoadLibraryExW(szPath, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

// The DC's printer name in the ANSI code page; FALSE when it does not convert.
BOOL DcPrinterName(RDPDEV* pdev, CHAR* psz, int cb) {
    WCHAR szWide[260];
    memcpy(szWide, pdev->Device.szPrinterName, sizeof(szWide));
    szWide[259] = 0;
    return WideCharToMultiByte(CP_ACP, 0, szWide, -1, psz, cb, nullptr, nullptr) > 0;
}

ULONG CallSetting(FARPROC pfn, RDPDEV* pdev, ULONG cjIn, const VOID* pvIn, ULONG cjOut, VOID* pvOut) {
    if (pvIn == nullptr || cjIn < kSettingInput || pvOut == nullptr || cjOut < sizeof(DWORD) ||
        pfn == nullptr) {
        return 0;
    }
    // Both strings are copied and terminated inside their fields: the library never reads past the input.
    CHAR szPath[kStringField];
    CHAR szName[kStringField];
    memcpy(szPath, pvIn, kStringField);
    memcpy(szName, static_cast<const BYTE*>(pvIn) + kStringField, kStringField);
    szPath[kStringField - 1] = 0;
    szName[kStringField - 1] = 0;
    // The settings are those of the DC's printer: an empty name means it, another printer is refused.
    CHAR szDcName[kStringField] = {};
    if (!DcPrinterName(pdev, szDcName, sizeof(szDcName))) {
        return 0;
    }
    if (szName[0] != 0 && lstrcmpiA(szName, szDcName) != 0) {
        return 0;
    }
    DWORD dwError = reinterpret_cast<PFN_SPRINST_SETTING>(pfn)(szDcName, szPath);
    memcpy(pvOut, &dwError, sizeof(dwError));
    return 1;
}

ULONG CallErrorMsg(FARPROC pfn, ULONG cjIn, const VOID* pvIn, ULONG cjOut, VOID* pvOut) {
    if (pvIn == nullptr || cjIn < sizeof(DWORD) || pvOut == nullptr || cjOut == 0 || pfn == nullptr) {
        return 0;
    }
    DWORD dwError;
    memcpy(&dwError, pvIn, sizeof(dwError));
    LPCSTR psz = reinterpret_cast<PFN_SPRINST_GETERRORMSG>(pfn)(dwError);
    memset(pvOut, 0, cjOut);
    if (psz != nullptr) {
        size_t n = strnlen(psz, cjOut - 1);
        memcpy(pvOut, psz, n);
    }
    return 1;
}

} // namespace

ULONG RdForwardSettingEscape(HINSTANCE hModule, LPCWSTR pszLibrary, RDPDEV* pdev, ULONG iEsc, ULONG cjIn,
                             const VOID* pvIn, ULONG cjOut, VOID* pvOut) {
    if (pdev == nullptr || pszLibrary == nullptr) {
        return 0;
    }
    HMODULE hLib = LoadBeside(hModule, pszLibrary);
    if (hLib == nullptr) {
        return 0;
    }
    FARPROC pfn[5];
    for (int i = 0; i < 5; ++i) {
        pfn[i] = GetProcAddress(hLib, kExports[i]);
    }
    ULONG result = 0;
    if (iEsc == QUERYESCSUPPORT) {
        if (pvIn != nullptr && cjIn >= sizeof(WORD)) {
            WORD code;
            memcpy(&code, pvIn, sizeof(code));
            result = code >= RDESC_SETTING_EXPORT && code <= RDESC_GET_ERROR_MSG &&
                             pfn[code - RDESC_SETTING_EXPORT] != nullptr
                         ? 1
                         : 0;
        }
    } else if (iEsc >= RDESC_SETTING_EXPORT && iEsc <= RDESC_DEFAULT_SETTING) {
        result = CallSetting(pfn[iEsc - RDESC_SETTING_EXPORT], pdev, cjIn, pvIn, cjOut, pvOut);
    } else if (iEsc == RDESC_GET_ERROR_MSG) {
        result = CallErrorMsg(pfn[4], cjIn, pvIn, cjOut, pvOut);
    }
    FreeLibrary(hLib);
    return result;
}
