// A device-dependent library for the engine's tests: it binds three outside keywords into the private
// settings and answers null for every other one.
#include <windows.h>

#include <string.h>

namespace {
bool Is(LPCWSTR a, const char* b) {
    for (; *a != 0 && *b != 0; a++, b++)
        if (*a != (WCHAR)*b)
            return false;
    return *a == 0 && *b == 0;
}
} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}

extern "C" __declspec(dllexport) LPVOID WINAPI
    DDProc_FeatureNameValuePtr(LPCWSTR pszKeyword, LPVOID pOemDev, LPVOID pDevOption, DWORD* pdwKind) {
    (void)pDevOption;
    if (pOemDev == NULL)
        return NULL;
    if (Is(pszKeyword, "OutsideWord")) {
        *pdwKind = 6;
        return (BYTE*)pOemDev + 500;
    }
    if (Is(pszKeyword, "OutsideOddKind")) {
        *pdwKind = 77;
        return (BYTE*)pOemDev + 600;
    }
    if (Is(pszKeyword, "OutsideNoField")) {
        *pdwKind = 4;
        return NULL;
    }
    return NULL;
}

// Staple and punch conflict records apply; the change message of a staple position is not shown where the
// library is asked, the one of a punch position is.
extern "C" __declspec(dllexport) INT WINAPI DDProc_Chk_AvailableStaple(LPCVOID, DWORD, INT, INT) {
    return 1;
}
extern "C" __declspec(dllexport) INT WINAPI
    DDProc_Chk_AvailablePunch(LPCVOID, INT, INT, INT, DWORD, LPCVOID) {
    return 1;
}
extern "C" __declspec(dllexport) INT WINAPI DDProc_Chk_ChangeMessage_Staple(LPCVOID, DWORD, INT, INT, INT) {
    return 0;
}
extern "C" __declspec(dllexport) INT WINAPI DDProc_Chk_ChangeMessage_Punch(LPCVOID, DWORD, INT, INT) {
    return 1;
}
