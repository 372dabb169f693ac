// A stand-in for the user interface's procedure library that lacks the personal-information import: the
// render core's queries answer for the exports it finds.
#include <windows.h>

extern "C" __declspec(dllexport) DWORD WINAPI SPRINST_SettingExport(LPCSTR, LPCSTR) {
    return 0;
}
extern "C" __declspec(dllexport) DWORD WINAPI SPRINST_SettingImport(LPCSTR, LPCSTR) {
    return 0;
}
extern "C" __declspec(dllexport) DWORD WINAPI SPRINST_DefaultSetting(LPCSTR, LPCSTR) {
    return 0;
}
extern "C" __declspec(dllexport) LPCSTR WINAPI SPRINST_GetErrorMsg(DWORD) {
    return "";
}
