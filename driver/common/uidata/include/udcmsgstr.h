// The UI core's numbered texts of the device description: the section reader shared by the job and
// authentication messages, the line-break expansion, and the authentication message table of section
// "MessageStr". The table is filled once at process attach and only read afterwards.
#pragma once

#include <windows.h>

#include <xpdfile.h>

// Characters of a message text, with its NUL.
#define UDC_MSGSTR_CHARS 350u
#define UDC_MSGSTR_ROWS 22u

// Rows of the authentication message table.
#define UDC_MSGROW_BY_CODE 0x1u
#define UDC_MSGROW_BY_NAME 0x2u

struct UDCMSGSTRROW {
    DWORD dwFlags;  // UDC_MSGROW_*
    INT nCode;      // error code (UDC_MSGROW_BY_CODE)
    LPCSTR pszName; // error name (UDC_MSGROW_BY_NAME), or null
    INT nNumber;    // message number in section "MessageStr"
    LPWSTR pszText; // the loaded text, or null
};

// Fills up to n texts of a section whose entry keys carry a number (from the key's first digit): row i of
// the number table (a signed number of cbNumber 1, 2 or 4 bytes at cbNumberOffset in rows of cbNumberStride)
// takes the text of the first entry with its number into row i of the text table (cchText characters at
// cbTextOffset in rows of cbTextStride, cut and terminated). Every text row is cleared first; the walk stops
// once n texts were matched. FALSE for a null description, a missing section or bad table arguments.
BOOL Udc_LoadSectionTexts(PXPDFILE pFile, LPCSTR pszSection, DWORD n, const VOID* pNumbers,
                          DWORD cbNumberStride, DWORD cbNumberOffset, DWORD cbNumber, VOID* pTexts,
                          DWORD cbTextStride, DWORD cbTextOffset, DWORD cchText);
// Every backslash followed by 'n' within the first cch characters (and before the NUL) becomes a blank and a
// line feed.
VOID Udc_ExpandLineBreaks(LPWSTR pszText, DWORD cch);

// The authentication message texts; TRUE when section "MessageStr" was found and walked. A missing section
// or a failed allocation frees every text and gives FALSE.
BOOL Udc_LoadMessageStr(PXPDFILE pFile);
VOID Udc_FreeMessageStr();
// The text of the first row with nNumber (null when that row has no text or no row has the number).
LPCWSTR Udc_GetMessageStr(INT nNumber);
// The text of the first row that matches the code and the error name (names compared without regard to case),
// else the text of message 424.
LPCWSTR Udc_GetAuthErrorMessage(INT nCode, LPCSTR pszName);
// The table itself (UDC_MSGSTR_ROWS rows), read-only.
const UDCMSGSTRROW* Udc_GetMessageStrRows();
