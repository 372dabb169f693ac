// The list of the resident font families that the device-font library offers the user interface.
#pragma once

#include <windows.h>

#pragma pack(push, 1)
// One family of the device-font list.
struct XLFONTENTRY {
    WORD wFamily;    // 1 to 32: the family's place in the resource numbering
    BYTE abName[64]; // ASCII (type 258) or UTF-16 (type 259) name, zero-filled, unterminated when full
    WORD wCharSet;   // 0 ANSI, 2 symbol, 128 Shift-JIS
};
// One row of the description's XLUserDeviceFont section.
struct XLUSERDEVFONT {
    CHAR szName[32];
    DWORD dwEnabled; // 0 hides the family
};
#pragma pack(pop)
static_assert(sizeof(XLFONTENTRY) == 68);
static_assert(sizeof(XLUSERDEVFONT) == 36);

#define XLFONT_RES_RECORD 258  // PCL XL font record
#define XLFONT_RES_METRICS 259 // device-font metrics

VOID XlFontSetModule(HINSTANCE hModule);

extern "C" {
__declspec(dllexport) BOOL WINAPI InitXLFontData(BOOL bFromRecords);
__declspec(dllexport) WORD WINAPI GetXLFontCount(void);
__declspec(dllexport) BOOL WINAPI
    GetXLFontData(WORD wIndex, WORD* pwFamily, VOID* pName, WORD cbName, WORD* pwCharSet);
__declspec(dllexport) VOID WINAPI TermXLFontData(void);
}
