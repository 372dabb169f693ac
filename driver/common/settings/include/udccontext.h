// The context of one opening of the document or device property sheets (UDCCONTEXT, 129,664 bytes) and its
// page records (UDCPAGE, 128 bytes).
//
// The UI core makes the context; every page of the UI procedure library reaches it through the lParam of its
// PROPSHEETPAGEW and reads it at the fixed offsets below, so the layout is shared by the two libraries and
// pinned byte for byte. Fields marked (*) are the ones the pages read or write.
#pragma once

#include <stddef.h>

#include <windows.h>

#include <drvrecords.h>

#define UDCCONTEXT_SIZE 129664u
#define UDCCONTEXT_MAX_PAGES 20u
#define UDCPAGE_SIZE 128u
#define UDCPAGE_TITLE_CHARS 48u // at most 47 characters and the terminator
#define UDCCTX_SHEETWORK_SIZE 75320u
#define UDCCTX_TRAY_INFO_SIZE 744u

// UDCPAGE flags.
#define UDCPAGE_HASHELP 0x1u
#define UDCPAGE_ICONID 0x2u
#define UDCPAGE_OWNINSTANCE 0x4u

#pragma pack(push, 1)
typedef struct _UDCPAGE {
    DLGPROC pfnDlgProc;                 // 0
    DWORD dwTemplateId;                 // 8
    BYTE byPadding12[4];                // 12
    HINSTANCE hInstance;                // 16 used when UDCPAGE_OWNINSTANCE is set
    DWORD dwIconId;                     // 24 used as 16 bits
    DWORD dwFlags;                      // 28 UDCPAGE_*
    WCHAR szTitle[UDCPAGE_TITLE_CHARS]; // 32
} UDCPAGE, *PUDCPAGE;

// The per-page record: the compstui handle of the page, then reserved bytes.
typedef struct _UDCPAGEHANDLE {
    ULONG_PTR hPage;      // 0
    BYTE byReserved[168]; // 8 zero
} UDCPAGEHANDLE;

typedef struct _UDCCONTEXT {
    WORD wKind;                                   // 0 (*) low byte 0; high byte 1 for device sheets
    BYTE byPadding2[6];                           // 2
    struct _UDCCONTEXT* pSelf;                    // 8
    DWORD cbSize;                                 // 16 UDCCONTEXT_SIZE
    BYTE byPadding20[4];                          // 20
    DWORD cPages;                                 // 24 at most UDCCONTEXT_MAX_PAGES
    BYTE byPadding28[4];                          // 28
    UDCPAGE aPages[UDCCONTEXT_MAX_PAGES];         // 32
    BYTE byReserved2592[32];                      // 2592 zero
    WCHAR szHelpFile[MAX_PATH];                   // 2624 the help file's name, or empty
    DWORD dwStoreRequest;                         // 3144 bit 0: store the device record on OK
    BYTE byPadding3148[4];                        // 3148
    HANDLE hPrinter;                              // 3152 (*)
    WCHAR szPrinterName[MAX_PATH];                // 3160
    BYTE byReserved3680[1560];                    // 3680 zero
    WCHAR szHelpPath[MAX_PATH];                   // 5240
    DWORD bWritable;                              // 5760 (*) 1 when the caller may store settings
    DWORD fMode;                                  // 5764 the document sheets' fMode; 0 for device sheets
    DWORD dwSheetMode;                            // 5768 UDCCTX_SHEET_MODE_*
    BYTE byPadding5772[4];                        // 5772
    PSELFDMODE pWorking;                          // 5776 (*) &Working
    PSELFDMODE pInitial;                          // 5784 &Initial
    DWORD dwReserved5792;                         // 5792 zero
    BYTE byPadding5796[4];                        // 5796
    HANDLE hHeap;                                 // 5800 the context's own heap
    BYTE byReserved5808[8];                       // 5808 zero
    SELFDMODE Initial;                            // 5816 the settings as they were when the sheets opened
    SELFDMODE Working;                            // 15504 (*) the settings the pages change
    UDCPAGEHANDLE aHandles[UDCCONTEXT_MAX_PAGES]; // 25192
    ULONG_PTR pfnComPropSheet;                    // 28712 the common property sheet service's function
    HANDLE hComPropSheet;                         // 28720
    BYTE byReserved28728[160];                    // 28728 zero
    BYTE byPageArea[7672];                        // 28888 (*) the pages' own (sheet backup, sub-dialog flag)
    WORD wSheetArea;                              // 36560 (*) zeroed
    BYTE byPadding36562[6];                       // 36562
    OEMDEV Scratch1;                              // 36568 (*) zeroed
    OEMDEV Scratch2;                              // 44232 (*) zeroed
    BYTE byZero51896[8];                          // 51896 zeroed
    DWORD dwHostFlag;                             // 51904 (*) zeroed
    DWORD bDefaultsSheet;                         // 51908 1 for user-default and device sheets
    DWORD dwZero51912;                            // 51912 zeroed
    DWORD dwUnused51916;                          // 51916 not written
    DWORD bChanged;                               // 51920 (*) zeroed, set by the pages
    BYTE byZero51924[162];                        // 51924 zeroed
    BYTE bySheetWork[UDCCTX_SHEETWORK_SIZE];      // 52086 (*) SHEETWORK
    BYTE byUnused127406[2];                       // 127406
    BYTE byTrayInfo[UDCCTX_TRAY_INFO_SIZE];       // 127408 (*) the device-communication snapshot
    BYTE byDevOption[DEVOPTION_SIZE];             // 128152 (*) the pages' DEVOPTION area
    struct _UDCCONTEXT* pSelfEnd;                 // 129656
} UDCCONTEXT, *PUDCCONTEXT;
#pragma pack(pop)

// ---- Offsets as the pages read them ----------------------------------------------------------------------
#define UDCCTX_KIND 0u                 // u16: 0 document sheets, 256 device sheets
#define UDCCTX_PRINTER_HANDLE 3152u    // HANDLE
#define UDCCTX_MAY_CHANGE 5760u        // u32
#define UDCCTX_SHEET_MODE 5768u        // u32: 0 document, 1 advanced document, 2 user defaults, 3 device
#define UDCCTX_WORKING_SELFDMODE 5776u // PSELFDMODE
#define UDCCTX_SHEET_BACKUP 28888u     // OEMDEV (within the pages' own area)
#define UDCCTX_SUBDIALOG_OPEN 36552u   // u32 (within the pages' own area)
#define UDCCTX_DLG_BACKUP 44232u       // OEMDEV
#define UDCCTX_HOST_FLAG 51904u        // u32, only ever zeroed by the UI core
#define UDCCTX_CHANGED 51920u          // u32
#define UDCCTX_SHEETWORK 52086u        // SHEETWORK
#define UDCCTX_TRAY_INFO 127408u       // tray status block
#define UDCCTX_DEVOPTION 128152u       // DEVOPTION

#define UDCCTX_KIND_DOCUMENT 0u
#define UDCCTX_KIND_DEVICE 256u

#define UDCCTX_SHEET_MODE_DOCUMENT 0u
#define UDCCTX_SHEET_MODE_ADVANCED 1u
#define UDCCTX_SHEET_MODE_USER_DEFAULT 2u
#define UDCCTX_SHEET_MODE_PRINTER 3u

// ---- Fields of SHEETWORK the UI core fills (offsets within it) ------------------------------------------
#define SHEETWORK_PRINTER_HOST 208u       // 64 bytes ASCII
#define SHEETWORK_EXCEL_JOBCTRL 1425u     // u32
#define SHEETWORK_MYTAB_SHOWN 3992u       // u32
#define SHEETWORK_MYTAB_ONLY 3996u        // u32: the document pages other than My Tab are hidden
#define SHEETWORK_HEADERFOOTER_SIZE 8480u // u32
#define SHEETWORK_HEADERFOOTER 8484u      // pointer
#define SHEETWORK_OVERLAYLIST_SIZE 8500u  // u32
#define SHEETWORK_OVERLAYLIST 8504u       // pointer
#define SHEETWORK_COMM_RECORD 66992u      // pointer made by the communication library
#define SHEETWORK_PASSWORD 67172u         // 74 bytes ANSI, then an i16 length at 74
#define SHEETWORK_PASSWORD_TEXT 74u
#define SHEETWORK_PASSWORD_LENGTH 74u
#define SHEETWORK_PASSWORD_W 67252u // 146 bytes: UTF-16, at most 73 characters
#define SHEETWORK_PASSWORD_W_CHARS 73u

static_assert(sizeof(UDCPAGE) == UDCPAGE_SIZE && offsetof(UDCPAGE, dwTemplateId) == 8 &&
              offsetof(UDCPAGE, hInstance) == 16 && offsetof(UDCPAGE, dwIconId) == 24 &&
              offsetof(UDCPAGE, dwFlags) == 28 && offsetof(UDCPAGE, szTitle) == 32);
static_assert(sizeof(UDCPAGEHANDLE) == 176);
static_assert(sizeof(UDCCONTEXT) == UDCCONTEXT_SIZE);
static_assert(offsetof(UDCCONTEXT, pSelf) == 8 && offsetof(UDCCONTEXT, cbSize) == 16 &&
              offsetof(UDCCONTEXT, cPages) == 24 && offsetof(UDCCONTEXT, aPages) == 32 &&
              offsetof(UDCCONTEXT, byReserved2592) == 2592 && offsetof(UDCCONTEXT, szHelpFile) == 2624 &&
              offsetof(UDCCONTEXT, dwStoreRequest) == 3144 &&
              offsetof(UDCCONTEXT, hPrinter) == UDCCTX_PRINTER_HANDLE &&
              offsetof(UDCCONTEXT, szPrinterName) == 3160 && offsetof(UDCCONTEXT, byReserved3680) == 3680 &&
              offsetof(UDCCONTEXT, szHelpPath) == 5240);
static_assert(offsetof(UDCCONTEXT, bWritable) == UDCCTX_MAY_CHANGE && offsetof(UDCCONTEXT, fMode) == 5764 &&
              offsetof(UDCCONTEXT, dwSheetMode) == UDCCTX_SHEET_MODE &&
              offsetof(UDCCONTEXT, pWorking) == UDCCTX_WORKING_SELFDMODE &&
              offsetof(UDCCONTEXT, pInitial) == 5784 && offsetof(UDCCONTEXT, dwReserved5792) == 5792 &&
              offsetof(UDCCONTEXT, hHeap) == 5800 && offsetof(UDCCONTEXT, Initial) == 5816 &&
              offsetof(UDCCONTEXT, Working) == 15504 && offsetof(UDCCONTEXT, aHandles) == 25192);
static_assert(offsetof(UDCCONTEXT, pfnComPropSheet) == 28712 &&
              offsetof(UDCCONTEXT, hComPropSheet) == 28720 &&
              offsetof(UDCCONTEXT, byReserved28728) == 28728 &&
              offsetof(UDCCONTEXT, byPageArea) == UDCCTX_SHEET_BACKUP &&
              UDCCTX_SHEET_BACKUP + OEMDEV_SIZE == UDCCTX_SUBDIALOG_OPEN &&
              UDCCTX_SUBDIALOG_OPEN + 4 <= offsetof(UDCCONTEXT, wSheetArea) &&
              offsetof(UDCCONTEXT, wSheetArea) == 36560 && offsetof(UDCCONTEXT, Scratch1) == 36568 &&
              offsetof(UDCCONTEXT, Scratch2) == UDCCTX_DLG_BACKUP);
static_assert(offsetof(UDCCONTEXT, byZero51896) == 51896 &&
              offsetof(UDCCONTEXT, dwHostFlag) == UDCCTX_HOST_FLAG &&
              offsetof(UDCCONTEXT, bDefaultsSheet) == 51908 && offsetof(UDCCONTEXT, dwZero51912) == 51912 &&
              offsetof(UDCCONTEXT, bChanged) == UDCCTX_CHANGED &&
              offsetof(UDCCONTEXT, byZero51924) == 51924 &&
              offsetof(UDCCONTEXT, bySheetWork) == UDCCTX_SHEETWORK &&
              offsetof(UDCCONTEXT, byTrayInfo) == UDCCTX_TRAY_INFO &&
              offsetof(UDCCONTEXT, byDevOption) == UDCCTX_DEVOPTION &&
              offsetof(UDCCONTEXT, pSelfEnd) == UDCCONTEXT_SIZE - 8);
static_assert(SHEETWORK_PASSWORD + SHEETWORK_PASSWORD_LENGTH + 2 <= SHEETWORK_PASSWORD_W &&
              SHEETWORK_PASSWORD_W + 2 * SHEETWORK_PASSWORD_W_CHARS <= UDCCTX_SHEETWORK_SIZE);
