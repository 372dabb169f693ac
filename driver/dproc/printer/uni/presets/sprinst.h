// Settings import and export for management tools: the five exports that the rendering core's escapes
// 10000 to 10004 call (printer name and file path in ANSI; an empty printer name is refused here, the escape
// side puts the DC's printer in its place).
#pragma once

#include <windows.h>

// Error codes of the exports.
#define SPRINST_OK 0u
#define SPRINST_ERR_ARGUMENT 1u    // a missing or over-long printer name or path
#define SPRINST_ERR_PRINTER 2u     // the printer cannot be opened
#define SPRINST_ERR_RIGHT 3u       // the call needs the right to administer the printer
#define SPRINST_ERR_READ 4u        // the file cannot be read
#define SPRINST_ERR_WRITE 5u       // the file cannot be written
#define SPRINST_ERR_NOTSETTINGS 6u // not a settings file
#define SPRINST_ERR_MODEL 7u       // a file of another model
#define SPRINST_ERR_SYSTEM 8u      // a file of another platform
#define SPRINST_ERR_VERSION 9u     // a file of another driver version
#define SPRINST_ERR_LANGUAGE 10u   // a file of another language
#define SPRINST_ERR_VALUE 11u      // a value of the file is refused by its input rule
#define SPRINST_ERR_NOTHING 12u    // the file holds none of the settings looked for
#define SPRINST_ERR_MEMORY 13u     // not enough memory
#define SPRINST_ERR_STORE 14u      // the printer's or the user's settings cannot be stored
#define SPRINST_ERR_OTHER 15u      // any other failure
#define SPRINST_ERR_COUNT 16u

// The header name of a full settings file.
#define SPRINST_FILE_NAME TEXT("DD-SETTING")

extern "C" {
__declspec(dllexport) DWORD WINAPI SPRINST_SettingExport(LPCSTR pszPrinter, LPCSTR pszPath);
__declspec(dllexport) DWORD WINAPI SPRINST_SettingImport(LPCSTR pszPrinter, LPCSTR pszPath);
__declspec(dllexport) DWORD WINAPI SPRINST_DefaultSetting(LPCSTR pszPrinter, LPCSTR pszPath);
__declspec(dllexport) DWORD WINAPI SPRINST_PersonalInfoImport(LPCSTR pszPrinter, LPCSTR pszPath);
// The ANSI text of a code (ERMSG_00 to ERMSG_15 of the description); a fixed text when the description gave
// none. Never null.
__declspec(dllexport) LPCSTR WINAPI SPRINST_GetErrorMsg(DWORD dwCode);
}
