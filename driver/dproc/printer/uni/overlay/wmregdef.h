// The exports that register the built-in watermarks as a printer's public list: open the printer with full
// access, write the defaults unless the list already holds as many, close it. FALSE when the printer cannot
// be opened, a write failed or the close failed.
#pragma once

#include <windows.h>

extern "C" __declspec(dllexport) BOOL WINAPI Prc_RegDefWMarkW(LPCWSTR pszPrinter);
extern "C" __declspec(dllexport) BOOL WINAPI Prc_RegDefWMarkA(LPCSTR pszPrinter);
