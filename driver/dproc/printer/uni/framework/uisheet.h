// UI framework: the sheet context and its settings accessors, the host's option items, the operating-system
// class, unit helpers, the automatic zoom and the identity exports of the library.
//
// A sheet context is the PROPSHEETPAGEW that created a page; its lParam points to the sheet record, either
// the UI core's UDCCONTEXT (first byte 0) or a plug-in host's PLUGINSHEET (first byte non-zero). Only the
// functions of this header know the two layouts; everybody else asks them for the settings of a sheet.
#pragma once

#include <windows.h>
#include <winspool.h>

#include <stddef.h>

#include <compstui.h>
#include <prsht.h>

#include <drvrecords.h>
#include <udccontext.h>
#include <sheetmodel.h>
#include <xpdfile.h>

// Flags of a plug-in host's OEMUIPSPARAM (the document property sheet's fMode bits).
#define UIPLUGIN_DM_ADVANCED 0x10u
#define UIPLUGIN_DM_NOPERMISSION 0x20u
#define UIPLUGIN_DM_USER_DEFAULT 0x40u
// The printer sheet's no-permission bit of a plug-in host's flags.
#define UIPLUGIN_PRN_NOPERMISSION 0x1u

// UDCCONTEXT (the UI core's per-sheet context) and its UDCCTX_* offsets are in udccontext.h.

// Within the working SELFDMODE.
#define SELFDMODE_DEVUSERNAME_OFFSET 9540u // the last 144 bytes of its DEVDMODE

// ---- PLUGINSHEET: the record of a plug-in host's sheet ----------------------------------------------------
// Byte 0 non-zero; byte 1 the kind.
#define PLUGINSHEET_DOCUMENT 1u
#define PLUGINSHEET_PRINTER 2u

// Document record.
#define PLUGINDOC_HOST_VALUE1 8u         // passed on as the first entry of the callback block
#define PLUGINDOC_HOST_VALUE4 24u        // passed on as the fourth entry
#define PLUGINDOC_CUIPPARAM 32u          // the host's OEMCUIPPARAM
#define PLUGINDOC_DRIVERUI 40u           // the host's IPrintOemDriverUI
#define PLUGINDOC_UIPSPARAM 48u          // the host's OEMUIPSPARAM
#define PLUGINDOC_DLG_BACKUP 7720u       // OEMDEV
#define PLUGINDOC_HOST_FLAG 15568u       // u32
#define PLUGINDOC_CHANGED 15572u         // u32
#define PLUGINDOC_DEVOPTION 15588u       // DEVOPTION
#define PLUGINDOC_SHEETWORK 17092u       // SHEETWORK
#define PLUGINDOC_TRAY_INFO 92412u       // tray status block
#define PLUGINDOC_SHEET_BACKUP 94664u    // OEMDEV
#define PLUGINDOC_SUBDIALOG_OPEN 102328u // u32

// Printer-properties record.
#define PLUGINPRN_PRINTER_HANDLE 8u     // HANDLE
#define PLUGINPRN_DEVOPTION 16u         // DEVOPTION
#define PLUGINPRN_HOST_FLAG 3024u       // u32
#define PLUGINPRN_CHANGED 3028u         // u32
#define PLUGINPRN_USER_NAME 3036u       // 144 bytes, ANSI
#define PLUGINPRN_SHEETWORK 3156u       // SHEETWORK
#define PLUGINPRN_DOC_RECORD 79224u     // the document record of the same host sheet
#define PLUGINPRN_OEMDEV 79232u         // OEMDEV
#define PLUGINPRN_SHEET_BACKUP 86896u   // OEMDEV
#define PLUGINPRN_SUBDIALOG_OPEN 94560u // u32

// Fields of the host's parameter blocks.
#define OEMCUIPPARAM_PUBLICDM 48u     // PDEVMODEW
#define OEMCUIPPARAM_DRVOPTITEMS 72u  // POPTITEM
#define OEMCUIPPARAM_CDRVOPTITEMS 80u // DWORD
#define OEMCUIPPARAM_CALLBACK 112u    // OEMCUIPCALLBACK
#define OEMUIPSPARAM_OEMUIOBJ 8u      // PVOID
#define OEMUIPSPARAM_PRINTER 16u      // HANDLE
#define OEMUIPSPARAM_OEMDM 56u        // POEMDEV
#define OEMUIPSPARAM_FLAGS 72u        // DWORD

// The resource id that names the host's EMF-spooling item.
#define UIPLUGIN_EMFSPOOL_ITEM 419u
// Sizes of the areas handed out.
#define UISHEET_DEVUSERNAME_SIZE 144u
#define UISHEET_TRAYINFO_SIZE 744u

// ---- SHEETWORK: the per-sheet work area of the pages (75,320 bytes) --------------------------------------
#define SHEETWORK_SIZE 75320u
#define SHEETWORK_HOST_CHARS 64u
#pragma pack(push, 1)
typedef struct _SHEETWORK {
    BYTE byReserved0[208];                    // 0
    CHAR szPrinterHost[SHEETWORK_HOST_CHARS]; // 208 ANSI host name or address of the printer
    BYTE byReserved272[SHEETWORK_SIZE - 272]; // 272
} SHEETWORK, *PSHEETWORK;
#pragma pack(pop)
static_assert(sizeof(SHEETWORK) == SHEETWORK_SIZE && SHEETWORK_SIZE == UDCCTX_SHEETWORK_SIZE &&
              offsetof(SHEETWORK, szPrinterHost) == SHEETWORK_PRINTER_HOST);

// ---- Fields of SHEETWORK the page view owns (offsets within it; read and written by value) ---------------
// One subclassed view window of a page; records are appended and never removed.
#define VIEWWND_RECORDS 32u // slots; at most VIEWWND_RECORDS - 1 are used
#pragma pack(push, 1)
typedef struct _VIEWWNDREC {
    HWND hPage;          // the page window
    HWND hView;          // its view control
    WNDPROC pfnPrevious; // the view control's procedure before subclassing
} VIEWWNDREC, *PVIEWWNDREC;
// A pending value the printer picture shows instead of a setting: 1 in bSet, the old value in dwValue.
typedef struct _VIEWOVERRIDEPRN {
    BYTE bSet;
    DWORD dwValue;
} VIEWOVERRIDEPRN;
// A pending value the paper preview shows: the low 1, 2, 4 or 8 bytes of abValue are read.
typedef struct _VIEWOVERRIDEPAPER {
    BYTE bSet;
    BYTE abValue[8];
} VIEWOVERRIDEPAPER;
#define VIEWOVERRIDE_PRINTER_ENTRIES 10u
#define VIEWOVERRIDE_PAPER_ENTRIES 18u
typedef struct _VIEWOVERRIDE {
    VIEWOVERRIDEPRN aPrinter[VIEWOVERRIDE_PRINTER_ENTRIES]; // entry n at index n - 1
    VIEWOVERRIDEPAPER aPaper[VIEWOVERRIDE_PAPER_ENTRIES];   // entry n at index n - 1
} VIEWOVERRIDE, *PVIEWOVERRIDE;
#pragma pack(pop)
static_assert(sizeof(VIEWWNDREC) == 3 * sizeof(void*) && sizeof(VIEWOVERRIDEPRN) == 5 &&
              sizeof(VIEWOVERRIDEPAPER) == 9 && sizeof(VIEWOVERRIDE) == 212 &&
              offsetof(VIEWOVERRIDE, aPaper) == 50);
// The printer-view entries (index into aPrinter).
#define VIEWOVR_PRN_INTRAY 0u       // nDefaultSource, i16
#define VIEWOVR_PRN_OUTBIN 1u       // nOutBin, i16
#define VIEWOVR_PRN_CENTERSTAPLE 2u // bCenterStapleFold, u8
#define VIEWOVR_PRN_FOLDING 7u      // bFolding, u8
#define VIEWOVR_PRN_FOLDINGMODE 8u  // nFoldingMode, u8

#define SHEETWORK_VIEW_HOSTLOOKED 72000u // i32: 1 once the printer host was looked up for the sheet
#define SHEETWORK_VIEW_TOGGLE 72004u     // i32: 0 paper (or quality) preview, 1 printer picture
#define SHEETWORK_VIEW_WNDCOUNT 72008u   // i32: VIEWWNDREC records in use
#define SHEETWORK_HF_DEVICE 72012u       // i32: the device's header/footer list is used
#define SHEETWORK_HF_LISTEMPTY 72016u    // i32: that list holds no entry
#define SHEETWORK_VIEW_WNDRECS 72024u    // VIEWWNDREC[VIEWWND_RECORDS]
#define SHEETWORK_VIEW_OVERRIDES                                                                             \
    (SHEETWORK_VIEW_WNDRECS + VIEWWND_RECORDS * sizeof(VIEWWNDREC)) // VIEWOVERRIDE
#define SHEETWORK_PAPERLISTS_ATTACHED 73008u // i32: the sheet's PaperSize and OutPaperSize lists exist
#define SHEETWORK_PAPERLIST 73016u           // pointer to the PaperSize list (PAPERLISTITEM run)
#define SHEETWORK_PAPERLIST_COUNT 73024u     // i32
#define SHEETWORK_OUTPAPERLIST 73032u        // pointer to the OutPaperSize list
#define SHEETWORK_OUTPAPERLIST_COUNT 73040u  // i32
static_assert(SHEETWORK_VIEW_HOSTLOOKED >= SHEETWORK_PASSWORD_W + 2 * (SHEETWORK_PASSWORD_W_CHARS + 1) &&
              SHEETWORK_VIEW_OVERRIDES + sizeof(VIEWOVERRIDE) <= SHEETWORK_PAPERLISTS_ATTACHED &&
              SHEETWORK_OUTPAPERLIST_COUNT + 4 <= SHEETWORK_SIZE);

// ---- Sheet identity ------------------------------------------------------------------------------------
// The context a window's DWLP_USER value stands for: the value itself, or, when it is 0, the process-wide
// fallback context (zeroed anew on each such call) whose record has the UI core layout and keeps what is
// written through the accessors.
LPCPROPSHEETPAGEW UiSheetContextFromUserData(LONG_PTR lUserData);
// The context of a page: its DWLP_USER value through UiSheetContextFromUserData; never null.
LPCPROPSHEETPAGEW UiGetSheetContext(HWND hWnd);
INT UiIsCoreSheet(LPCPROPSHEETPAGEW pSheet);
INT UiGetSheetType(LPCPROPSHEETPAGEW pSheet);
INT UiIsCorePrinterSheet(LPCPROPSHEETPAGEW pSheet);
INT UiIsApplicationSheet(LPCPROPSHEETPAGEW pSheet);
DWORD UiGetPluginFlags(LPCPROPSHEETPAGEW pSheet);
// 0 for a null context.
INT UiCanModifyDocSettings(LPCPROPSHEETPAGEW pSheet);
INT UiCanModifyPrnSettings(LPCPROPSHEETPAGEW pSheet);
INT UiIsEmfSpoolOn(LPCPROPSHEETPAGEW pSheet);
DWORD UiGetSheetHostFlag(LPCPROPSHEETPAGEW pSheet);
// The plug-in document record behind a plug-in sheet (its own record, or the one a printer record names);
// null for UI core sheets, a null context and other kinds.
LPBYTE UiGetPluginDocRecord(LPCPROPSHEETPAGEW pSheet);

// ---- Settings access (null for a null context)
// --------------------------------------------------------------
POEMDEV UiGetPrivDevmode(LPCPROPSHEETPAGEW pSheet);
// pOEMDM of a plug-in document record's OEMUIPSPARAM; null for a null record.
POEMDEV UiGetPluginPrivDevmode(LPCVOID pDocRecord);
PDEVMODEW UiGetPublicDevmode(LPCPROPSHEETPAGEW pSheet);
// INVALID_HANDLE_VALUE for a null context.
HANDLE UiGetPrinterHandle(LPCPROPSHEETPAGEW pSheet);
PSHEETWORK UiGetSheetWork(LPCPROPSHEETPAGEW pSheet);
PDEVOPTION UiGetDevOption(LPCPROPSHEETPAGEW pSheet);
// The UISHEET_DEVUSERNAME_SIZE-byte user-name area.
LPSTR UiGetDevUserName(LPCPROPSHEETPAGEW pSheet);
// The UISHEET_TRAYINFO_SIZE-byte tray status block.
LPBYTE UiGetDevTrayInfo(LPCPROPSHEETPAGEW pSheet);
POEMDEV UiGetDlgBackupDevmode(LPCPROPSHEETPAGEW pSheet);
POEMDEV UiGetSheetBackupDevmode(LPCPROPSHEETPAGEW pSheet);
void UiMarkSheetChanged(LPCPROPSHEETPAGEW pSheet);

// ---- Modal sub-dialogs of the pages ---------------------------------------------------------------------
// A page marks the sheet around every modal sub-dialog it opens: 1 just before (which also snapshots the
// working settings into the sheet backup copy), 0 when the dialog has ended. While the mark is set the
// page's preview paints from the snapshot, so it does not follow the dialog's live edits.
// Writes the sheet's sub-dialog-open word; a non-zero value then takes the snapshot. A value of 0 leaves the
// backup copy as it is. Nothing for a null context or a record without the word.
void UiSetSubDlgOpen(LPCPROPSHEETPAGEW pSheet, DWORD dwValue);
// The sub-dialog-open word; 0 for a null context.
DWORD UiIsSubDlgOpen(LPCPROPSHEETPAGEW pSheet);
// Copies the working private settings (OEMDEV_SIZE bytes) into the sheet backup copy when both exist.
void UiSaveSheetBackupDevmode(LPCPROPSHEETPAGEW pSheet);
// The paint flags a page passes to the preview of its view control: the backup flag (0x10000) while a
// sub-dialog of the sheet is open, else 0.
#define UI_PAINT_SUBDLG_BACKUP 0x10000u
DWORD UiGetPreviewPaintFlags(LPCPROPSHEETPAGEW pSheet);

// ---- The host's option items (plug-in sheets only; nothing on UI core sheets)
// -------------------------------- A name or data value is a resource id when all its bits above the low 16
// are zero, else a UTF-16 text.
POPTITEM UiFindOptItemByDMPubID(POPTITEM pItems, DWORD cItems, DWORD dwDMPubID);
POPTITEM UiFindOptItemByName(POPTITEM pItems, DWORD cItems, LPCWSTR pszName);
void UiSelectOptParamByData(POPTITEM pItem, LPCWSTR pData);
// Each returns the item's new flags, 0 when the item is not there.
DWORD UiSetOptItemSel(LPCPROPSHEETPAGEW pSheet, DWORD dwDMPubID, LONG nSel);
DWORD UiSetOptItemSelByData(LPCPROPSHEETPAGEW pSheet, DWORD dwDMPubID, LPCWSTR pData);
DWORD UiSetOptItemSelByName(LPCPROPSHEETPAGEW pSheet, LPCWSTR pszName, LONG nSel);
DWORD UiSetOptItemSelLast(LPCPROPSHEETPAGEW pSheet, DWORD dwDMPubID);
DWORD UiSetOptItemChecked(LPCPROPSHEETPAGEW pSheet, DWORD dwDMPubID, BOOL bOn);
// Calls the host's items callback (every caller passes CPSUICB_REASON_APPLYNOW).
void UiCallOemCallback(LPCPROPSHEETPAGEW pSheet, WORD wReason);

// The host's items callback and the slot of IPrintOemDriverUI that the pages call.
typedef LONG(APIENTRY* PFN_OEMCUIPCALLBACK)(PCPSUICBPARAM pCallbackParam, LPVOID pOemCUIPParam);
typedef HRESULT(STDMETHODCALLTYPE* PFN_DrvUpdateUISetting)(LPVOID pThis, LPVOID pci, LPVOID pOptItem,
                                                           DWORD dwPreviousSelection, DWORD dwMode);
#define UIPLUGIN_DRVUPDATEUISETTING_SLOT 5u
#define UIPLUGIN_OEMCUIP_DOCPROP 1u

// ---- System
// ---------------------------------------------------------------------------------------------------- 0
// NT 4.0, 1 Windows 2000, 2 XP, 3 version 5.2, 4 version 5.3 and above or any major version from 6, -1
// otherwise (major below 4, or major 4 not on the NT platform).
INT UiGetOsVersionClass(void);
// 1 when the printer's PRINTER_INFO_5 has PRINTER_ATTRIBUTE_RAW_ONLY; 0 otherwise or when it cannot be read.
INT UiIsPrinterRawOnly(HANDLE hPrinter);

// ---- Units (the scalings and conversions themselves are in sheetmodel.h) --------------------------------
// Width in the low and length in the high 32 bits.
#define UI_MAKESIZE64(w, l) ((ULONGLONG)(DWORD)(w) | ((ULONGLONG)(DWORD)(l) << 32))
// min(MulDiv(target width, 100, source width), MulDiv(target length, 100, source length)).
INT UiFitPercent(ULONGLONG qSource, ULONGLONG qTarget);
// Size (width, length) and margins (left, top, right, bottom) of a paper in 0.1 mm; 1 when found.
INT UiGetPaperSizeMargins(LPCPROPSHEETPAGEW pSheet, const OEMDEV* pOemDev, LPVOID pReserved, SHORT nPaperId,
                          BOOL bOutput, LONG* pSize, LONG* pMargins);
// The zoom percentage that fits the printable area of the document paper onto that of the output paper.
INT UiCalcFitZoom(LPCPROPSHEETPAGEW pSheet, const OEMDEV* pOemDev, LPVOID pReserved);

// ---- Identity exports
// ----------------------------------------------------------------------------------------
extern "C" __declspec(dllexport) void WINAPI GetCompanyName(LPWSTR pszBuffer, INT cchBuffer);
extern "C" __declspec(dllexport) INT WINAPI
    Prc_GetDefaultInPaperKey(LPSTR pszBuffer, INT cbBuffer, PXPDFILE pFile);
extern "C" __declspec(dllexport) INT WINAPI SetChildInfo(void);
typedef void(WINAPI* PFN_GetCompanyName)(LPWSTR, INT);
typedef INT(WINAPI* PFN_Prc_GetDefaultInPaperKey)(LPSTR, INT, PXPDFILE);
