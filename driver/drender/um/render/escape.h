// The escapes of a printer DC: the standard codes, the private codes through which the user-interface core
// steers its job, the settings import and export forwarded to the user-interface procedure library, the
// administrator's fixed settings and the job messages that switch settings off.
#pragma once

#include <windows.h>

#include <drvrecords.h>

#include "render/rdpdev.h"

#include <privesc.h>

// Settings import and export (answered by the user-interface procedure library).
#define RDESC_SETTING_EXPORT 10000u
#define RDESC_SETTING_IMPORT 10001u
#define RDESC_PERSONAL_INFO_IMPORT 10002u
#define RDESC_DEFAULT_SETTING 10003u
#define RDESC_GET_ERROR_MSG 10004u
#define RD_SETTINGS_LIBRARY TEXT("WDRX7T_U.DLL")

// Sizes of the exchanged records.
#define RD_USERAUTHDATA_SIZE PRIVESC_USERAUTHDATA_SIZE
#define RD_AUTHSETTING_SIZE PRIVESC_AUTHSETTING_SIZE
#define RD_WMESCDATA_SIZE PRIVESC_WMESCDATA_SIZE
#define RD_JOBMSGBUF_SIZE PRIVESC_JOBMSGBUF_SIZE
#define RD_JOBMSG_ITEMS PRIVESC_JOBMSG_ITEMS
#define RD_JOBMSG_ITEM_SIZE PRIVESC_JOBMSG_ITEM_SIZE
#define RD_CHAPTER_HEAD_SIZE 82u
#define RD_CHAPTER_ENTRY_SIZE 578u
#define RD_CHAPTER_MAX_ENTRIES 100u // the description's largest chapter number

// Fixed-setting kinds.
#define RDFIX_OUTPUTMETHOD 1u
#define RDFIX_SELECTCOLOR 2u

// ---- Escape fields of the writer state (record offsets in the comments) ----------------------------------

DWORD* RdEscKeptValue(RDPDEV* pdev);    // 28,420 u32
BYTE** RdEscChapterBlock(RDPDEV* pdev); // 28,432 pointer to the kept chapter list block
DWORD* RdEscTabFlags(RDPDEV* pdev);     // 28,440 four u32
CHAR* RdEscJobIdText(RDPDEV* pdev);     // 28,478 char[27]
HANDLE* RdEscFormFile(RDPDEV* pdev);    // 28,520 handle, INVALID_HANDLE_VALUE none
CHAR* RdEscJobDateText(RDPDEV* pdev);   // 29,596 char[9]
WCHAR* RdEscShortText(RDPDEV* pdev);    // 29,960 wide char[8]
BYTE** RdEscJobMessages(RDPDEV* pdev);  // 29,976 pointer to the kept JOBMSGBUF copy

// Frees what the escapes keep (chapter list block, job-message copy) and closes the form file a context still
// holds, cut off below its header (its body was never written). Called when the context is disabled.
VOID RdFreeEscapeState(RDPDEV* pdev);

// ---- The escape ------------------------------------------------------------------------------------------

// The whole answer to an escape on a printer DC: 0 for failure or a code that is not served.
ULONG RdDriverEscape(RDPDEV* pdev, ULONG iEsc, ULONG cjIn, const VOID* pvIn, ULONG cjOut, VOID* pvOut);

// Settings import and export: loads the library beside hModule, calls its export and unloads it again.
ULONG RdForwardSettingEscape(HINSTANCE hModule, LPCWSTR pszLibrary, RDPDEV* pdev, ULONG iEsc, ULONG cjIn,
                             const VOID* pvIn, ULONG cjOut, VOID* pvOut);

// ---- Fixed settings and job messages ---------------------------------------------------------------------

DWORD RdGetFixedKinds(HANDLE hPrinter);
BOOL RdCopyUnlessFixed(BYTE* pDest, const BYTE* pSource, DWORD dwKind, DWORD dwFixedKinds);
BOOL RdSetUnlessFixed(BYTE* pDest, const BYTE* pSource, DWORD dwKind, HANDLE hPrinter);
DWORD RdIsJobMessageMarked(const BYTE* pBuffer, DWORD iItem);
BOOL RdApplyJobMessages(const BYTE* pBuffer, OEMDEV* pOem);
