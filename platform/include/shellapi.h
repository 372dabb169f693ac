// The shell's ShellExecute. No program or browser runs here: every request is recorded for the test kit
// (winplat/help.hpp) and answered as a shell that started it.
#pragma once

#include <windef.h>

#ifdef __cplusplus
extern "C" {
#endif

// A value above 32 on success; here 42.
WINUSERAPI HINSTANCE WINAPI ShellExecuteW(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile,
                                          LPCWSTR lpParameters, LPCWSTR lpDirectory, INT nShowCmd);

#ifdef __cplusplus
}
#endif

#define ShellExecute ShellExecuteW
