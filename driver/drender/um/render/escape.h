// The escapes of a printer DC: the standard codes, the private codes through which the user-interface core
// steers its job, the settings import and export forwarded to the user-interface procedure library, the
// administrator's fixed settings and the job messages that switch settings off.
#pragma once

#include <windows.h>

#include <drvrecords.h>

#include "render/rdpdev.h"

// Private escape codes (the table of the user-interface core and this core share these values).
#define PRIVESC_GET_CONTEXT 0x10001u
#define PRIVESC_GET_SHEET_ORIENTATION 0x10004u
#define PRIVESC_GET_CONTEXT_FIRST_PAGE 0x10005u
#define PRIVESC_SET_WM_GDI 0x20001u
#define PRIVESC_SET_NO_CLIP 0x20002u
#define PRIVESC_SET_KEPT_VALUE 0x20004u
#define PRIVESC_SET_PAGE_ORIGIN 0x20009u
#define PRIVESC_SET_CHAPTER_LIST 0x2000Au
#define PRIVESC_SET_TAB_MARK 0x2000Du
#define PRIVESC_SET_AUTH_SETTING 0x2000Fu
#define PRIVESC_QUERY_CHAPTER_LIST 0x20010u
#define PRIVESC_SET_TAB_FLAG1 0x20011u
#define PRIVESC_SET_TAB_FLAG4 0x20014u
#define PRIVESC_SET_USER_AUTH 0x20015u
#define PRIVESC_SET_AUTH_TYPE 0x20016u
#define PRIVESC_SET_PAGE_DEFAULT_CTM 0x30002u
#define PRIVESC_SET_CLIP_TO_PAGE 0x30003u
#define PRIVESC_SET_JOB_ID 0x30007u
#define PRIVESC_RESET_PAGE_FLAGS 0x3000Bu
#define PRIVESC_RESET_GRAPHICS_STATE 0x3000Cu
#define PRIVESC_FREE_DOWNLOAD_FONTS 0x3000Du
#define PRIVESC_EXTEND_PAGE_RECORD 0x3000Eu
#define PRIVESC_SET_JOB_DATE 0x30011u
#define PRIVESC_CLEAR_DEVICE_AUTH 0x30014u
#define PRIVESC_SET_COPY_PROTECT 0x30015u
#define PRIVESC_SET_WATERMARK 0x30018u
#define PRIVESC_FORCE_OUTPUT_METHOD 0x30019u
#define PRIVESC_SET_MESSAGES 0x3001Au
#define PRIVESC_FREE_MESSAGES 0x3001Bu
#define PRIVESC_APPLY_MESSAGES 0x3001Cu
#define PRIVESC_SET_FORM_FILE 0x40001u
#define PRIVESC_STOP_JOB 0x40002u
#define PRIVESC_QUERY_STOP 0x40003u
#define PRIVESC_SET_OEMDEV 0x40004u
#define PRIVESC_SET_MIDDLE_SERVER_AUTH 0x40005u
#define PRIVESC_SET_OEMDEV2 0x40010u
#define PRIVESC_SET_DEVICE_OPTION 0x40020u
#define PRIVESC_GET_PAGE_COVERAGE 0x60001u
#define PRIVESC_CANCEL_OUTPUT 0x60002u
#define PRIVESC_BEGIN_WM_DRAW 0x60003u
#define PRIVESC_END_WM_DRAW 0x60004u
#define PRIVESC_SET_SHORT_TEXT 0x70001u

// Settings import and export (answered by the user-interface procedure library).
#define RDESC_SETTING_EXPORT 10000u
#define RDESC_SETTING_IMPORT 10001u
#define RDESC_PERSONAL_INFO_IMPORT 10002u
#define RDESC_DEFAULT_SETTING 10003u
#define RDESC_GET_ERROR_MSG 10004u
#define RD_SETTINGS_LIBRARY TEXT("WDRX7T_U.DLL")

// Sizes of the exchanged records.
#define RD_USERAUTHDATA_SIZE 903u
#define RD_AUTHSETTING_SIZE 904u
#define RD_WMESCDATA_SIZE 451u
#define RD_JOBMSGBUF_SIZE 9204u
#define RD_JOBMSG_ITEMS 13u
#define RD_JOBMSG_ITEM_SIZE 708u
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
// holds. Called when the context is disabled.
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
