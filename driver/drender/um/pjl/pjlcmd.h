// The PJL side of the rendering core inside: the command tables of WDRX7T_M.XPD, the line writer of the
// template language, the variable providers, the encipherment of password fields, the job environment
// queries and the header and trailer writers.
#pragma once

#include <windows.h>
#include <winspool.h>

#include <cmndcdata.h>
#include <drvrecords.h>
#include <xpdfile.h>

#include "pjl/pjljob.h"
#include "render/description.h"

// ---- Command tables ---------------------------------------------------------------------------------------

#define PJL_COMMAND_FILE TEXT("WDRX7T_M.XPD")
#define PJL_NAME_FIELD 32u
#define PJL_BEGINPAGE_TEXT 512u // text capacity of a BeginPage item
#define PJL_COMMAND_TEXT 1024u  // text capacity of a start- or end-command item
#define PJL_MAX_GROUPS 512u     // groups a section may hold; a section with more is refused

#pragma pack(push, 1)
// One item of the start- and end-command tables (1,056 bytes); an item with an empty name ends its array.
struct PJLCMDLINEITEM {
    CHAR szName[PJL_NAME_FIELD];
    CHAR szText[PJL_COMMAND_TEXT];
};
#pragma pack(pop)
static_assert(sizeof(PJLCMDLINEITEM) == 1056);

// One group of the start- and end-command tables; a group with an empty name ends the table. pItems is null
// when the item array could not be allocated (the group has no items).
struct PJLCMDLINEGROUP {
    CHAR szName[PJL_NAME_FIELD];
    PJLCMDLINEITEM* pItems;
};

// The process-wide key defaults of the PJL encipherment. The key id starts as the key file's default PJL
// key id (0 until one has been read); the model id starts at 0. A command file's "PJL_Encryption" section
// replaces each by its value when that is greater than 0.
VOID PjlGetKeyDefaults(INT* pnKeyId, INT* pnModelId);
// Puts the defaults of a process that has loaded no command file back. For tests.
VOID PjlResetKeyDefaults();

VOID PjlLoadEncryptionSettings(PXPDFILE pFile);
DWORD PjlFindSection(PXPDFILE pFile, LPCSTR pszName);
BOOL PjlReadSectionHeader(PXPDFILE pFile, DWORD dwOffset, XPDCMDSECTIONHEADER* pHeader);
struct PJLSECTIONLIST {
    DWORD dwCount;
    DWORD dwTableOffset;
};
BOOL PjlReadSectionList(PXPDFILE pFile, DWORD dwOffset, PJLSECTIONLIST* pList);

// Builds the three tables from an open command file and reads its "PJL_Encryption" values (the loader's
// body without the file search; the fuzz target and the tests call it).
VOID PjlLoadCommandTablesFrom(RDPDEV* pdev, PXPDFILE pFile);

// Index of the item named pszName (exact compare), else of the terminating item. A null array gives 0.
UINT PjlFindCommandItem(const PJLCMDLINEITEM* pItems, LPCSTR pszName);
// Index of the first row whose group is the group's name (exact compare), else of the terminating row.
UINT PjlFindSettingRow(const COLORCMDITEM* pRows, const PJLCMDLINEGROUP* pGroup);

// ---- Line writer
// -------------------------------------------------------------------------------------------

#define PJL_LINE_BUFFER 2048u
#define PJL_VALUE_BUFFER 1024u

// Expands one template and writes the line: non-zero when it was written, was empty or was dropped by
// "/OMIT"; 0 when nothing was written because of a fault.
INT PjlWriteCommandLine(RDPDEV* pdev, LPCSTR pszTemplate);
// The same; *pfWritten (when given) tells whether bytes of the line reached the output.
INT PjlWriteCommandLineEx(RDPDEV* pdev, LPCSTR pszTemplate, BOOL* pfWritten);
// Unescapes the quoted part of a template into pOut (cbOut bytes, which come zero-filled); the bytes
// produced. *pfOmit (may be null) tells whether "/OMIT" follows the closing quote.
DWORD PjlUnescapeTemplate(LPCSTR pszTemplate, CHAR* pOut, DWORD cbOut, BOOL* pfOmit = nullptr);
// Parses and fills one placeholder at pszAt; the provider's result (1 when none was called, 0 for a fault).
// *pcbValue receives the length of the value to append.
INT PjlExpandPlaceholder(RDPDEV* pdev, LPCSTR pszAt, CHAR* pValue, DWORD cbValue, ULONGLONG* pcbValue);

// Puts an ANSI text into a value buffer in the line's encoding; with bFromFile the backslash pairs of the
// text become CR LF (texts of the command and description files). 1.
INT PjlPutValueText(LPCSTR pszSource, INT fUtf8, CHAR* pDest, INT cbDest, BOOL bFromFile = TRUE);
// Job text (UTF-16 from the job's settings, document or spooler) into a value: converted, then every control
// byte and every double quote replaced by a blank, so that the value stays one quoted PJL string.
INT PjlPutJobText(LPCWSTR pszSource, INT cchSource, INT fUtf8, CHAR* pDest, INT cbDest);
// Replaces every byte below 0x20, 0x7F and '"' of a NUL-terminated value by a blank.
VOID PjlSanitizeValue(CHAR* pValue, SIZE_T cbValue);
INT PjlWideToUtf8(LPCWSTR pszText, INT cchText, CHAR* pDest, INT cbDest);
INT PjlWideToCodePage(LPCWSTR pszText, INT cchText, CHAR* pDest, INT cbDest, UINT uCodePage);
INT PjlWideToNarrow(LPCWSTR pszText, INT fUtf8, CHAR* pDest, INT cbDest);
UINT PjlGetAnsiCodePage();

// ---- Variable providers ----------------------------------------------------------------------------------

// Every provider takes the extra value that the parser works out for a few variables (0 for the others).
typedef INT (*PFNPJLPROVIDER)(RDPDEV* pdev, INT fApi, INT fUtf8, BYTE bCipher, CHAR* pValue, INT cbValue,
                              LONG nExtra);
struct PJLVARENTRY {
    PFNPJLPROVIDER pfn;
    CHAR szName[PJL_NAME_FIELD];
};
// The extension table (only its ending row in this system).
extern const PJLVARENTRY PjlVarExtensions[];

// Calls the provider of the variable pszName; 1 with an empty value for a name that has no provider.
INT PjlCallProvider(RDPDEV* pdev, LPCSTR pszName, INT fApi, INT fUtf8, BYTE bCipher, CHAR* pValue,
                    INT cbValue);
// TRUE when the name is one of the variables of the command template language.
BOOL PjlIsKnownVariable(LPCSTR pszName);

// ---- Encipherment ----------------------------------------------------------------------------------------

// Device PJL encryption modes.
#define PJL_CRYPT_NONE 0
#define PJL_CRYPT_AES 1
#define PJL_CRYPT_DES 2

// Enciphers the NUL-terminated value in place; the cipher length, 0 when the cipher cannot run (no device
// mode, no usable key, a value too long, a buffer too small).
INT PjlEncryptFieldValue(HANDLE hPrinter, const DEVOPTION* pDevOption, const DEVOPTITEM* pOptions,
                         CHAR* pValue, INT cbValue);
VOID PjlSelectAesKey(const DEVOPTION* pDevOption, const DEVOPTITEM* pOptions, INT* pnKeyId, INT* pnModelId);
VOID PjlSelectDesKey(const DEVOPTION* pDevOption, const DEVOPTITEM* pOptions, INT* pnKeyId, INT* pnModelId);

// ---- Job environment -------------------------------------------------------------------------------------

#define PJL_ENCODING_UTF8 1
#define PJL_ENCODING_ANSI 2
#define PJL_USER_BACKUP_VALUE TEXT("AN283571_YHSX")
#define PJL_MAX_PAGE_NUMBER 99999u

INT PjlGetLoginUserName(HANDLE hPrinter, CHAR* pDest, INT cbDest, INT nEncoding, DWORD dwJobId);
INT PjlGetHostName(RDPDEV* pdev, INT cbDest, CHAR* pDest, INT nEncoding);
INT PjlDateStampValue(RDPDEV* pdev, INT nIgnored, INT fApi, INT fUtf8, BYTE bCipher, CHAR* pValue,
                      INT cbValue);
// pEntries: cEntries per-page entries of 578 bytes (page list UTF-16 at 0, print type i32 at 66, tab paper
// flag i32 at 82, tab text UTF-16 at 86).
#define PJL_ISPERPAGE_SIZE 578u
VOID PjlRenumberPageList(const BYTE* pEntries, DWORD cEntries, LPCWSTR pszChapterPages, CHAR* pDest,
                         INT cbDest, INT nTabPaperSetting);
INT PjlReadUserDevOption(HANDLE hPrinter, VOID* pDest, HKEY hKey, DWORD cbSize);
INT PjlPortIsUsb(LPCWSTR pszPortName);
INT PjlIsPrinterOnUsbPort(HANDLE hPrinter);
VOID PjlEmbeddedHookNoop(RDPDEV* pdev, UINT iGroup);

// ---- Header and trailer
// ------------------------------------------------------------------------------------

HKEY PjlOpenUserPrinterKey(HKEY* phRoot, DWORD dwReserved, LPCWSTR pszServer, LPCWSTR pszMaker,
                           LPCWSTR pszPrinter, LPCWSTR pszDriver);
VOID PjlWriteJobHeader(RDPDEV* pdev);
VOID PjlWriteJobTrailer(RDPDEV* pdev);
// The language item of "NonUI2" for a Country value, null when none is written.
LPCSTR PjlLanguageItem(DWORD dwCountry);
