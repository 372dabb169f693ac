// The settings model of the UI procedure library: the DEVMODE functions, the device capabilities, the
// sheet decisions and automatic corrections, the paper list and the per-user list store.
//
// Every function works on the records it is given and on the process-wide start-up data (the capability
// record, the installable-option table, the built-in defaults); none keeps state of its own.
#pragma once

#include <windows.h>
#include <winspool.h>

#include <prsht.h>

#include <cmndcdata.h>
#include <drvrecords.h>

#include <sheetmodel.h>

#include "../startup/uniglobals.h"

// The printer's custom paper list (printer data "CustomPaperData", 1,002 bytes).
#define CUSTOMPAPER_COUNT 10
#pragma pack(push, 1)
typedef struct _CUSTOMPAPER {
    WCHAR szName[36];  // +0
    LONG nWidth;       // +72 0.001 mm
    LONG nLength;      // +76
    LONG nImageLeft;   // +80
    LONG nImageTop;    // +84
    LONG nImageRight;  // +88
    LONG nImageBottom; // +92
    SHORT nPaperId;    // +96 512 to 522
    WORD wUnit;        // +98
} CUSTOMPAPER;
typedef struct _CUSTOMPAPERDATA {
    SHORT nCount;
    CUSTOMPAPER Papers[CUSTOMPAPER_COUNT];
} CUSTOMPAPERDATA, *PCUSTOMPAPERDATA;

#pragma pack(pop)
static_assert(sizeof(CUSTOMPAPER) == 100 && sizeof(CUSTOMPAPERDATA) == 1002);

// ---- Paper list (the description's papers, the custom list, the accepted server forms)
// ---------------------- hOverride: an explicit printer handle, else OEMDEV.hPrinter. pDevDMode may be null
// (no server forms).
INT GetPaperListCount(const DEVMODEW* pdm, const OEMDEV* pOemDev, const DEVDMODE* pDevDMode, LPVOID pReserved,
                      HANDLE hOverride);
SHORT GetPaperListId(const DEVMODEW* pdm, const OEMDEV* pOemDev, const DEVDMODE* pDevDMode, LPVOID pReserved,
                     INT nIndex, HANDLE hOverride);
INT FindPaperListIndex(const DEVMODEW* pdm, const OEMDEV* pOemDev, const DEVDMODE* pDevDMode,
                       LPVOID pReserved, SHORT nPaperId);
BOOL GetPaperListName(const DEVMODEW* pdm, const OEMDEV* pOemDev, const DEVDMODE* pDevDMode, LPVOID pReserved,
                      INT nIndex, LPWSTR pszName, INT cchName, HANDLE hOverride);
// pSize: width and length in 0.1 mm.
BOOL GetPaperListSize(const DEVMODEW* pdm, const OEMDEV* pOemDev, const DEVDMODE* pDevDMode, LPVOID pReserved,
                      INT nIndex, LONG* pSize, HANDLE hOverride);
// pMargins: left, top, right, bottom in 0.1 mm.
BOOL GetPaperListMargins(const DEVMODEW* pdm, const OEMDEV* pOemDev, LPVOID pReserved, INT nIndex,
                         LONG* pMargins);
void GetUserPaperMargins(LONG* pMargins);
// The custom paper list of a printer (zeroed first); TRUE when read. What was read is normalised
// (CustPaper_Normalize); a value longer than the record reads as empty with FALSE.
BOOL ReadCustomPaperData(HANDLE hPrinter, PCUSTOMPAPERDATA pData);
// The stored record's reader and writer ("CustomPaperData", REG_BINARY, 1,002 bytes). The writer stores a
// normalised copy; TRUE when the spooler took it.
BOOL CustPaper_ReadPrinterData(HANDLE hPrinter, PCUSTOMPAPERDATA pData);
BOOL CustPaper_WritePrinterData(HANDLE hPrinter, const CUSTOMPAPERDATA* pData);
// A record of which cbStored bytes were stored: the count held within 0 to 10 and within the whole entries
// stored, every name NUL-terminated, the entries from the count on zeroed.
void CustPaper_Normalize(PCUSTOMPAPERDATA pData, DWORD cbStored);

// One of the four N-up option tables (with or without the poster rows; full UI, or the NT 4.0 plug-in UI for
// a plug-in sheet on NT 4.0); null for a null sheet or when start-up has no such table.
PNUPITEM GetNupItemTable(LPCPROPSHEETPAGEW pSheet, BOOL bWithoutPosters);
// IsLandscapeSheet of the sheet's working private settings.
INT IsLandscapeSheetCtx(LPCPROPSHEETPAGEW pSheet);

// ---- Device capabilities
// ------------------------------------------------------------------------------------
extern "C" __declspec(dllexport) LONG WINAPI
    Prc_DeviceCapabilities(PDEVMODEW pdm, POEMDEV pOemDev, PDEVDMODE pDevDMode, LPVOID pReserved,
                           WORD wCapability, LPVOID pOutput, HANDLE hPrinter);
INT GetMaxCopies(const DEVMODEW* pdm, const OEMDEV* pOemDev, LPVOID pReserved);
INT GetResolutionCount(const DEVMODEW* pdm, const OEMDEV* pOemDev, LPVOID pReserved);
INT GetResolutionX(const DEVMODEW* pdm, const OEMDEV* pOemDev, LPVOID pReserved, INT nIndex);
INT GetResolutionY(const DEVMODEW* pdm, const OEMDEV* pOemDev, LPVOID pReserved, INT nIndex);
INT GetResolutionHV(const DEVMODEW* pdm, const OEMDEV* pOemDev, LPVOID pReserved, INT nIndex);
INT GetMediaTypeCount(const DEVMODEW* pdm, const OEMDEV* pOemDev, LPVOID pReserved);
INT GetMediaTypeId(const DEVMODEW* pdm, const OEMDEV* pOemDev, LPVOID pReserved, INT nIndex);
BOOL GetMediaTypeName(const DEVMODEW* pdm, const OEMDEV* pOemDev, LPVOID pReserved, INT nIndex,
                      LPWSTR pszName, INT cchName);
INT FindMediaTypeIndex(const DEVMODEW* pdm, const OEMDEV* pOemDev, LPVOID pReserved, INT nId);
INT FindInTrayIndex(const DEVMODEW* pdm, const OEMDEV* pOemDev, LPVOID pReserved, INT nTrayId);
INT GetPrintRateInfo(const DEVMODEW* pdm, const OEMDEV* pOemDev, const DEVDMODE* pDevDMode, LPVOID pReserved,
                     LONG* pnRate, LONG* pnUnit);
INT GetPrintRatePpm(const DEVMODEW* pdm, const OEMDEV* pOemDev, const DEVDMODE* pDevDMode, LPVOID pReserved,
                    LONG* pnRate);

// ---- Trays
// nTrayId 0x7FFF: the current nDefaultSource.
INT GetTrayMediaType(const CMNDCDATA* pCmnDc, INT nTrayId, const OEMDEV* pOemDev);
INT GetTrayInfoIndex(const CMNDCDATA* pCmnDc, INT nTrayId, const OEMDEV* pOemDev);

// ---- Corrections (1 when a field changed)
// ---------------------------------------------------------------------
INT FixBindingEdge(POEMDEV pOemDev);
INT FixPageLayout(POEMDEV pOemDev);
INT FixStapleMode(POEMDEV pOemDev);
INT FixPunchMode(POEMDEV pOemDev);
INT FixBookletOrder(POEMDEV pOemDev);
INT FixLayoutMode(POEMDEV pOemDev);

// The same on a sheet's working private settings (0 without them). FixBindingEdgeCtx acts only with the
// four-edge binding.
INT FixBindingEdgeCtx(LPCPROPSHEETPAGEW pSheet);
INT FixPageLayoutCtx(LPCPROPSHEETPAGEW pSheet);
INT FixStapleModeCtx(LPCPROPSHEETPAGEW pSheet);
INT FixBookletOrderCtx(LPCPROPSHEETPAGEW pSheet);
INT FixLayoutModeCtx(LPCPROPSHEETPAGEW pSheet);
// On plug-in sheets only: a poster layout, or with BookletPrint a booklet, that the host cannot spool (EMF
// spooling off, or a raw-only queue) goes back to the built-in default.
INT FixPosterNoEmf(LPCPROPSHEETPAGEW pSheet);
INT FixBookletNoEmf(LPCPROPSHEETPAGEW pSheet);
// All sheet corrections applied to pOemDev (through the sheet's working settings, which are restored); the
// OR of their results.
INT FixAllSettings(LPCPROPSHEETPAGEW pSheet, POEMDEV pOemDev);
// 0 when the first of the host's driver items named by resource 419 has selection 1, else 1.
INT IsEmfSpoolOn(LPCVOID pPluginDocRecord);

// ---- DEVMODE functions
// -------------------------------------------------------------------------------------
#define PRC_DRIVER_VERSION 0x100

extern "C" __declspec(dllexport) DWORD WINAPI Prc_GetDriverVersion(void);
extern "C" __declspec(dllexport) INT WINAPI
    Prc_ResetDocDMode(PDEVMODEW pdm, POEMDEV pOemDev, LPVOID pReserved, LPCWSTR pszPrinterName);
extern "C" __declspec(dllexport) INT WINAPI
    Prc_ResetDevDMode(PDEVDMODE pDevDMode, LPVOID pReserved, LPCWSTR pszPrinterName);
extern "C" __declspec(dllexport) void WINAPI Prc_ResetDevOption(PDEVOPTION pDevOption);
extern "C" __declspec(dllexport) INT WINAPI
    Prc_UpdateCmnDModeArea(PDEVMODEW pdm, POEMDEV pOemDev, PDEVDMODE pDevDMode, LPVOID pReserved,
                           LPCWSTR pszPrinterName);
extern "C" __declspec(dllexport) INT WINAPI
    Prc_MergeDMode(PDEVMODEW pdmOut, POEMDEV pOemDev, LPVOID pReserved, const DEVMODEW* pdmIn,
                   LPCWSTR pszPrinterName, const DEVOPTION* pDevOption);
extern "C" __declspec(dllexport) INT WINAPI
    Prc_NormalizeDMode(PDEVMODEW pdm, POEMDEV pOemDev, LPVOID pReserved, LPCWSTR pszPrinterName,
                       PDEVDMODE pDevDMode);

// SetPublicDuplexOf with the process's capability record.
INT SetPublicDuplex(PDEVMODEW pdm, const OEMDEV* pOemDev, INT nExcelSimplex, LPCVOID pExcelGate);
INT MergeDuplexAutoBinding(POEMDEV pOemDev, const DEVMODEW* pdmIn);
// TRUE when the process's executable is EXCEL.EXE (without regard to case).
BOOL DmIsExcelProcess(void);

// ---- Per-user keys and the inter-sheet list store -------------------------------------------------------
#define ISPERPAGE_SIZE 578
#define INTERSHEETLIST_SIZE 82
#pragma pack(push, 1)
typedef struct _ISTABTEXT {
    WCHAR szText[193];    // +86 of the entry
    LONG nTabPos;         // +472
    LONG nOrient;         // +476
    LONG nPositionV;      // +480
    LONG nPositionH;      // +484
    WCHAR szFontName[32]; // +488
    LONG nStyle;          // +552
    LONG dwSize;          // +556
    LONG nRealTabPos;     // +560
} ISTABTEXT;
typedef struct _ISPERPAGE {
    WCHAR szPageNumber[33]; // +0
    LONG nPrintType;        // +66
    LONG nPaperSource;      // +70
    SHORT nStaple;          // +74
    SHORT nHolePunch;       // +76
    LONG fgStapleEnd;       // +78
    LONG fgUseTabPaper;     // +82
    ISTABTEXT TabText;      // +86
    BYTE byReserved564[4];  // +564
    LONG nIndex;            // +568
    BYTE byReserved572[2];  // +572
    WORD wSkipMark;         // +574
    BYTE byReserved576[2];  // +576
} ISPERPAGE, *PISPERPAGE;
typedef struct _ISTABSETTING {
    LONG nPaperSize;
    LONG cx;
    LONG cy;
    LONG ofsHorzTab;
    LONG nNumberOfTab;
    LONG nSpaceAbove;
    LONG nSpaceBelow;
    LONG nGap;
    LONG nTextPosition;
} ISTABSETTING;
typedef struct _INTERSHEETLIST {
    WCHAR InterSheetListName[17]; // +0
    DWORD ISPageListNum;          // +34
    PISPERPAGE pPages;            // +38
    ISTABSETTING TabSettingData;  // +46
} INTERSHEETLIST, *PINTERSHEETLIST;
#pragma pack(pop)
static_assert(sizeof(ISPERPAGE) == ISPERPAGE_SIZE && offsetof(ISPERPAGE, TabText) == 86 &&
              offsetof(ISPERPAGE, nIndex) == 568 && offsetof(ISPERPAGE, wSkipMark) == 574);
static_assert(sizeof(INTERSHEETLIST) == INTERSHEETLIST_SIZE &&
              offsetof(INTERSHEETLIST, TabSettingData) == 46);

DWORD OpenAccountRegKey(LPCWSTR pszAccount, LPCWSTR pszServer, BOOL bCreate, LPCWSTR pszSubKey, PHKEY phKey);
HKEY OpenInterSheetListKey(LPCWSTR pszAccount, LPCWSTR pszComputer, LPCWSTR pszVendor, LPCWSTR pszPrinter,
                           LPCWSTR pszDriver, INT nList);
PINTERSHEETLIST LoadInterSheetListEx(LPCWSTR pszAccount, LPCWSTR pszComputer, LPCWSTR pszVendor,
                                     LPCWSTR pszPrinter, LPCWSTR pszDriver, INT nList, BOOL bFilter);
PINTERSHEETLIST LoadInterSheetList(LPCWSTR pszVendor, LPCWSTR pszPrinter, LPCWSTR pszDriver, INT nList,
                                   BOOL bFilter);
INT SaveInterSheetListEx(LPCWSTR pszAccount, LPCWSTR pszComputer, LPCWSTR pszVendor, LPCWSTR pszPrinter,
                         LPCWSTR pszDriver, INT nList, const INTERSHEETLIST* pList);
INT SaveInterSheetList(LPCWSTR pszVendor, LPCWSTR pszPrinter, LPCWSTR pszDriver, INT nList,
                       const INTERSHEETLIST* pList);
PINTERSHEETLIST DupInterSheetList(const INTERSHEETLIST* pList);
void FreeInterSheetList(PINTERSHEETLIST pList);
INT SetExcelJobCtrl(HANDLE hPrinter, DWORD dwValue, LPCWSTR pszVendor);
INT SaveUserDevOption(LPVOID pReserved, const BYTE* pData, HKEY hKey, DWORD cbData);
// The printer's host address into the sheet work area's host field, as DEVOPTION.nDestCustomize says.
void GetPrinterHostCtx(LPVOID pReserved, LPCPROPSHEETPAGEW pSheet);
// The sheet's DEVOPTION (UiGetDevOption) filled with the printer's default: the printer data
// "DefaultDevOption" of the sheet's printer when it is stored with exactly DEVOPTION_SIZE bytes, else the
// built-in default. Null when the sheet has no such area (nothing is written then).
PDEVOPTION LoadDefaultDevOption(LPCPROPSHEETPAGEW pSheet);

// ---- The types under which the UI core and the rendering core bind the exports ---------------------------
typedef DWORD(WINAPI* PFN_Prc_GetDriverVersion)(void);
typedef INT(WINAPI* PFN_Prc_ResetDocDMode)(PDEVMODEW, POEMDEV, LPVOID, LPCWSTR);
typedef INT(WINAPI* PFN_Prc_ResetDevDMode)(PDEVDMODE, LPVOID, LPCWSTR);
typedef void(WINAPI* PFN_Prc_ResetDevOption)(PDEVOPTION);
typedef INT(WINAPI* PFN_Prc_UpdateCmnDModeArea)(PDEVMODEW, POEMDEV, PDEVDMODE, LPVOID, LPCWSTR);
typedef INT(WINAPI* PFN_Prc_MergeDMode)(PDEVMODEW, POEMDEV, LPVOID, const DEVMODEW*, LPCWSTR,
                                        const DEVOPTION*);
typedef INT(WINAPI* PFN_Prc_NormalizeDMode)(PDEVMODEW, POEMDEV, LPVOID, LPCWSTR, PDEVDMODE);
typedef LONG(WINAPI* PFN_Prc_DeviceCapabilities)(PDEVMODEW, POEMDEV, PDEVDMODE, LPVOID, WORD, LPVOID, HANDLE);
