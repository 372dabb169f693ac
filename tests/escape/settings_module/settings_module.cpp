// A stand-in for the settings exports of the user interface's procedure library: each export records the
// strings it was given (at most 8,191 bytes each, which the test compares with what it passed) and answers
// the error code the test set.
#include <windows.h>

#include <cstring>

namespace {

CHAR g_szFirst[8192];
CHAR g_szSecond[8192];
LONG g_nCalls;
DWORD g_dwResult;
DWORD g_dwLastCode;
const CHAR kMessage[] = "The settings file could not be read.";

DWORD Record(LPCSTR pszFirst, LPCSTR pszSecond) {
    ++g_nCalls;
    strncpy(g_szFirst, pszFirst, sizeof(g_szFirst) - 1);
    strncpy(g_szSecond, pszSecond, sizeof(g_szSecond) - 1);
    return g_dwResult;
}

} // namespace

extern "C" __declspec(dllexport) VOID WINAPI TestSetResult(DWORD dwResult) {
    g_dwResult = dwResult;
    g_nCalls = 0;
    g_szFirst[0] = 0;
    g_szSecond[0] = 0;
}

extern "C" __declspec(dllexport) LONG WINAPI
    TestGetCalls(LPCSTR* ppszFirst, LPCSTR* ppszSecond, DWORD* pdwCode) {
    *ppszFirst = g_szFirst;
    *ppszSecond = g_szSecond;
    *pdwCode = g_dwLastCode;
    return g_nCalls;
}

extern "C" __declspec(dllexport) DWORD WINAPI SPRINST_SettingExport(LPCSTR pszPrinter, LPCSTR pszPath) {
    return Record(pszPrinter, pszPath);
}
extern "C" __declspec(dllexport) DWORD WINAPI SPRINST_SettingImport(LPCSTR pszPrinter, LPCSTR pszPath) {
    return Record(pszPrinter, pszPath);
}
extern "C" __declspec(dllexport) DWORD WINAPI SPRINST_PersonalInfoImport(LPCSTR pszPrinter, LPCSTR pszPath) {
    return Record(pszPrinter, pszPath);
}
extern "C" __declspec(dllexport) DWORD WINAPI SPRINST_DefaultSetting(LPCSTR pszPrinter, LPCSTR pszPath) {
    return Record(pszPrinter, pszPath);
}
extern "C" __declspec(dllexport) LPCSTR WINAPI SPRINST_GetErrorMsg(DWORD dwCode) {
    ++g_nCalls;
    g_dwLastCode = dwCode;
    return kMessage;
}
