// UI framework: identity texts of settings and preset files, small string and memory helpers, the 8.3 name
// check, the code-page conversion of the device protocol and a few lookups of the description.
#pragma once

#include <windows.h>

// "Windows NT x64".
LPCWSTR UiGetPlatformName(LPVOID pIgnored);
// The upper-case tag of a Windows language id, or null.
LPCSTR UiLangIdToTag(DWORD dwLangId);
// The tag of the model's language (the table's, or the code as four hexadecimal digits), upper-cased, in
// a process-wide buffer that the next call overwrites.
LPCWSTR UiGetDriverLanguageTag(void);
// The printer's driver name in a process-wide buffer; empty when it cannot be read.
LPCWSTR UiGetDriverName(HANDLE hPrinter);
// 1 and the id of the overlay location row whose key equals pszKey; 0 and the built-in default's
// dwOvlSrcType when none does.
INT UiFindOvlLocationId(LPCSTR pszKey, LONG* pnId);
// 1 when the name is a valid 8.3 file name in the ANSI code page.
INT UiIsValid83Name(LPCWSTR pszName);
// 1 when the INI file has the key (also when its value is one of the probe defaults).
INT UiIniKeyExists(LPCWSTR pszSection, LPCWSTR pszKey, LPCWSTR pszIniPath);

// Local memory (zero-filled, freed by the caller with LocalFree): a copy with one spare character, null for
// a null text or without memory.
LPWSTR UiDupString(LPCWSTR pszText);
// first + second in a new string, first freed; null when either is null (first then kept) or without memory
// (first then freed).
LPWSTR UiAppendString(LPWSTR pszFirst, LPCWSTR pszSecond);
// The parts before and after the first comma, each cut to its size - 1; both empty without a comma.
void UiSplitAtComma(LPCWSTR pszText, LPWSTR pszFirst, INT cchFirst, LPWSTR pszSecond, INT cchSecond);
LPCWSTR UiNextChar(LPCWSTR p);
void UiLocalFree(LPVOID p);
// Code page 1252 bytes to UTF-8 (NUL-terminated, at most cbOut - 1 bytes); 1 on success, 0 (an empty output)
// when the text does not fit. When the bytes give no text the output is left as it was and the result is 1.
INT UiCp1252ToUtf8(const BYTE* pBytes, INT cbBytes, LPSTR pszOut, INT cbOut);
INT UiReturnZero(LPVOID pIgnored);
// The first node of a font-name list object (the member after its table of virtual functions).
LPVOID FontNameList_GetFirst(LPVOID pList);
