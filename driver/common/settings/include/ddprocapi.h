// The device-dependent procedure library WDRX7T_D as its callers see it: the records it exchanges with the
// UI procedure library and the type of each of its 29 exports.
//
// Every export is declared here once, with C linkage; the function-pointer type of a slot is the type of that
// declaration (PFN_<name>). WDRX7T_D includes this header for its definitions, so a definition that does not
// match the declaration does not compile; the UI library casts each DDPROCTABLE slot to the PFN_ type of its
// name and never calls the declarations directly.
#pragma once

#include <windows.h>

#include <stddef.h>

#include <drvrecords.h>

struct _CMNDCDATA;
struct _PROPSHEETPAGEW;

#pragma pack(push, 8)

// ---- Device options and tray paper ----------------------------------------------------------------------
// One row per installable-option item, in the order of the item table (64 bytes).
typedef struct _DEVOPTREQOPTION {
    CHAR szOption[32]; // +0  the item key, filled by the caller
    CHAR szValue[32];  // +32 the key of the value the printer reports; empty: not reported
} DEVOPTREQOPTION, *PDEVOPTREQOPTION;
static_assert(sizeof(DEVOPTREQOPTION) == 64);

// One row per input tray of the model (the default tray skipped), at most 10 (228 bytes).
typedef struct _DEVOPTREQTRAY {
    CHAR szTray[32];        // +0   the tray key, filled by the caller
    CHAR szPaperSize[32];   // +32  key of the paper-size list
    CHAR szPaperDir[32];    // +64  key of the orientation list
    CHAR szPaperType[32];   // +96  key of the media-type list
    CHAR szPaperWeight[32]; // +128 key of the weight list
    CHAR szPaperColor[32];  // +160 key of the colour list
    CHAR szPrePunched[32];  // +192 key of the pre-punched list
    DWORD dwReserved;       // +224 not read; the library writes 0
} DEVOPTREQTRAY, *PDEVOPTREQTRAY;
static_assert(sizeof(DEVOPTREQTRAY) == 228);

// ---- Consumables ----------------------------------------------------------------------------------------
#define CONSUMITEM_ROWS 12u
// A row of the consumables request (44 bytes; the request is one block of 12).
typedef struct _CONSUMITEM {
    CHAR szItemName[32]; // +0  "Consumable1" .. "Consumable12", filled by the caller
    LONG nKind;          // +32 0 nothing to show, 1 level in percent, 2 status code, 3 row not present
    LONG nConsumValue;   // +36 level 0..100 (kind 1) or status code 1..5 (kind 2)
    COLORREF crBar;      // +40 colour of the bar (kind 1)
} CONSUMITEM, *PCONSUMITEM;
static_assert(sizeof(CONSUMITEM) == 44);

// Status codes of kind 2.
#define CONSUM_STATUS_EMPTY 1
#define CONSUM_STATUS_NEAREMPTY 2
#define CONSUM_STATUS_NEARFULL 3
#define CONSUM_STATUS_FULL 4
#define CONSUM_STATUS_READY 5

// A row of the consumable item list (80 bytes); a type outside 0..3 ends the list.
typedef struct _MRKSUPITEM {
    CHAR szItemName[32]; // +0  the row key ("Consumable3")
    LONG nItemType;      // +32 0..3
    LONG bIndent;        // +36 non-zero: the label is indented
    BYTE byReserved[40]; // +40 not read
} MRKSUPITEM, *PMRKSUPITEM;
static_assert(sizeof(MRKSUPITEM) == 80);

// ---- Overlay forms stored on the printer ------------------------------------------------------------------
// One form (288 bytes), every text NUL-terminated within its field.
typedef struct _MIBOVERLAYITEM {
    CHAR szOverlayName[128]; // +0   descriptive name
    CHAR szFileName[128];    // +128 the file name under which the printer keeps it
    CHAR szLocation[32];     // +256 a key of the description's OvlForm_Location table
} MIBOVERLAYITEM, *PMIBOVERLAYITEM;
static_assert(sizeof(MIBOVERLAYITEM) == 288);

// The answer of MIB_OverlayRequest (one block; free it with MIB_FreeOverlayInfo).
typedef struct _MIBOVERLAYINFO {
    DWORD nCount;           // +0
    PMIBOVERLAYITEM pItems; // +8  nCount entries, sorted by file name (case-insensitive)
} MIBOVERLAYINFO, *PMIBOVERLAYINFO;
static_assert(offsetof(MIBOVERLAYINFO, nCount) == 0 && offsetof(MIBOVERLAYINFO, pItems) == 8);

// ---- Colour profiles stored on the printer ----------------------------------------------------------------
#define PROFILEINFO_KIND_RGB 6u   // offered as RGB source profile
#define PROFILEINFO_KIND_CMYK 10u // offered as simulation or destination profile

// One profile (292 bytes), every text NUL-terminated within its field.
typedef struct _PROFILEINFOITEM {
    CHAR szProfileName[128]; // +0
    CHAR szFileName[128];    // +128
    CHAR szLocation[32];     // +256 "Prof_HDD", "Prof_Flash", "Prof_Memory" or empty
    DWORD dwKind;            // +288 PROFILEINFO_KIND_RGB or PROFILEINFO_KIND_CMYK
} PROFILEINFOITEM, *PPROFILEINFOITEM;
static_assert(sizeof(PROFILEINFOITEM) == 292);

// The sorted profiles in one block: the header, then the RGB source, simulation and destination entries,
// each group sorted by file name (case-insensitive). Every CMYK printer profile is in both the simulation
// and the destination group. Free it with MIB_FreeProfileInfo.
typedef struct _PROFILEINFO {
    DWORD nRgbCount;        // +0
    PPROFILEINFOITEM pRgb;  // +8
    DWORD nSimCount;        // +16
    PPROFILEINFOITEM pSim;  // +24
    DWORD nDestCount;       // +32
    PPROFILEINFOITEM pDest; // +40
} PROFILEINFO, *PPROFILEINFO;
static_assert(sizeof(PROFILEINFO) == 48);
static_assert(offsetof(PROFILEINFO, pRgb) == 8 && offsetof(PROFILEINFO, nSimCount) == 16);
static_assert(offsetof(PROFILEINFO, pSim) == 24 && offsetof(PROFILEINFO, nDestCount) == 32);
static_assert(offsetof(PROFILEINFO, pDest) == 40);

// ---- The blank-page question of the UI core ---------------------------------------------------------------
// The parameter of Popup_ChkBlankRatioDlg (exported by the UI library, 24 bytes).
typedef struct _BLANKCHKREQ {
    POEMDEV pOemDev;   // the job's settings
    HANDLE* phPrinter; // the job's printer handle
    LPWSTR pszPages;   // the blank pages, 1-based, separated by ","
} BLANKCHKREQ, *PBLANKCHKREQ;
static_assert(sizeof(BLANKCHKREQ) == 24);
typedef INT(WINAPI* PFN_Popup_ChkBlankRatioDlg)(PBLANKCHKREQ pReq);

#pragma pack(pop)

// ---- The 29 exports, in DDPROCTABLE slot order -----------------------------------------------------------
extern "C" {
// The printer picture of the page view; its answer is not used.
BOOL WINAPI DrawPrinterView(HDC hdc, const RECT* prcDraw, const PRNVIEWINFO* pInfo);
// Non-zero when the printer at the host answers the dialogue.
BOOL WINAPI MIB_IsAccessOK(LPCSTR pszHost);
// Non-zero when the printer at the host is a machine of the description's MachineInfo.
BOOL WINAPI MIB_IsModelOK(LPCSTR pszHost);
// The option rows only (bound, not called: the same dialogue as DDProc_GetPrinterInfo_MIB2).
BOOL WINAPI MIB_OptionRequest(LPCSTR pszHost, DWORD nRows, PDEVOPTREQOPTION pRows);
// Fills the consumables rows (nRows at most CONSUMITEM_ROWS are used).
BOOL WINAPI MIB_MrkSupRequest(LPCSTR pszHost, DWORD nRows, PCONSUMITEM pRows);
// The printer's overlay forms, or null. dwWhich 1: the forms of every storage location.
PMIBOVERLAYINFO WINAPI MIB_OverlayRequest(LPCSTR pszHost, DWORD dwWhich);
void WINAPI MIB_FreeOverlayInfo(PMIBOVERLAYINFO pInfo);
// The printer's colour profiles, sorted, or null.
PPROFILEINFO WINAPI MIB_ProfileRequest(LPCSTR pszHost);
void WINAPI MIB_FreeProfileInfo(PPROFILEINFO pInfo);
// The consumable rows the printer model has, ended by a row of type -1 (static, never freed).
const MRKSUPITEM* WINAPI GET_MrkSupItemList(void);
// The wordmark in the room a page leaves: kinds 1 to 4 and 6; the DC is restored.
void WINAPI DrawLogoImage(HDC hdc, HWND hWnd, LPRECT pRect, INT nKind);
void WINAPI DrawLogoVersionTab(HDC hdc, HWND hWnd, INT x, INT y);
// Non-zero: the library answered and *pnAnswer is the result.
BOOL WINAPI DDProc_DeviceCapabilities(struct _CMNDCDATA* pCmnDc, PDEVOPTITEM pDevOptItems, POEMDEV pOemDev,
                                      PDEVOPTION pDevOption, WORD wCapability, LPVOID pOutput,
                                      LONG* pnAnswer);
// Offered every message of the hooked dialogs first; *pnHandled non-zero: the result is taken.
INT_PTR WINAPI DDProc_DlgProc(INT nDialogId, HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam,
                              INT* pnHandled);
LPVOID WINAPI DDProc_FeatureNameItemTable(LPCWSTR pszKeyword, DWORD dwOutside);
LPVOID WINAPI DDProc_FeatureNameValuePtr(LPCWSTR pszKeyword, POEMDEV pOemDev, PDEVOPTION pDevOption,
                                         DWORD* pdwKind);
// Non-zero when the printer's address was written into pszBuf (cbBuf bytes, zeroed by the caller).
BOOL WINAPI DDProc_GetPrinterIPAddress(LPCWSTR pszPrinter, const DEVOPTION* pDevOption, LPSTR pszBuf,
                                       DWORD cbBuf, DWORD* pdwOut);
BOOL WINAPI DDProc_IsEnableBdcLib(void);
// The plain request (bound, not called): as DDProc_GetPrinterInfo_MIB2 with the first pair.
BOOL WINAPI DDProc_GetPrinterInfo_MIB(LPCSTR pszHost, INT* pbAnswered, DWORD nOptions,
                                      PDEVOPTREQOPTION pOptions, DWORD nTrays, PDEVOPTREQTRAY pTrays);
// 0 when the request failed; *pbAnswered left 0: no answer; otherwise the rows are filled.
BOOL WINAPI DDProc_GetPrinterInfo_MIB2(DWORD dwWhat, DWORD dwHow, LPCSTR pszHost, INT* pbAnswered,
                                       DWORD nOptions, PDEVOPTREQOPTION pOptions, DWORD nTrays,
                                       PDEVOPTREQTRAY pTrays);
// The status object of a USB printer, or null; released with DDProc_DeletePrinterStatus_USB.
HANDLE WINAPI DDProc_GetPrinterStatus_USB(HANDLE hPrinter);
void WINAPI DDProc_DeletePrinterStatus_USB(HANDLE hStatus);
BOOL WINAPI DDProc_IsSupportModel_USB(HANDLE hPrinter, HANDLE hStatus);
BOOL WINAPI DDProc_OptionRequest_USB(HANDLE hPrinter, HANDLE hStatus, DWORD nRows, PDEVOPTREQOPTION pRows);
BOOL WINAPI DDProc_InputTrayStatus_USB(HANDLE hPrinter, HANDLE hStatus, DWORD nRows, PDEVOPTREQTRAY pRows);
INT WINAPI DDProc_Chk_ChangeMessage_Staple(const struct _PROPSHEETPAGEW* pSheet, DWORD dwCtrlId, INT nPaper,
                                           INT nOutPaper, INT nTrayRow);
INT WINAPI DDProc_Chk_ChangeMessage_Punch(const struct _PROPSHEETPAGEW* pSheet, DWORD dwCtrlId, INT nPaper,
                                          INT nOutPaper);
INT WINAPI DDProc_Chk_AvailablePunch(const struct _PROPSHEETPAGEW* pSheet, INT nEdge, INT nPaper,
                                     INT nOutPaper, DWORD dwCtrlId, const DEVOPTITEM* pDevOptItems);
INT WINAPI DDProc_Chk_AvailableStaple(const struct _PROPSHEETPAGEW* pSheet, DWORD dwCtrlId, INT nPaper,
                                      INT nOutPaper);
}

#define DDPROC_PFN(name) typedef decltype(&::name) PFN_##name
DDPROC_PFN(DrawPrinterView);
DDPROC_PFN(MIB_IsAccessOK);
DDPROC_PFN(MIB_IsModelOK);
DDPROC_PFN(MIB_OptionRequest);
DDPROC_PFN(MIB_MrkSupRequest);
DDPROC_PFN(MIB_OverlayRequest);
DDPROC_PFN(MIB_FreeOverlayInfo);
DDPROC_PFN(MIB_ProfileRequest);
DDPROC_PFN(MIB_FreeProfileInfo);
DDPROC_PFN(GET_MrkSupItemList);
DDPROC_PFN(DrawLogoImage);
DDPROC_PFN(DrawLogoVersionTab);
DDPROC_PFN(DDProc_DeviceCapabilities);
DDPROC_PFN(DDProc_DlgProc);
DDPROC_PFN(DDProc_FeatureNameItemTable);
DDPROC_PFN(DDProc_FeatureNameValuePtr);
DDPROC_PFN(DDProc_GetPrinterIPAddress);
DDPROC_PFN(DDProc_IsEnableBdcLib);
DDPROC_PFN(DDProc_GetPrinterInfo_MIB);
DDPROC_PFN(DDProc_GetPrinterInfo_MIB2);
DDPROC_PFN(DDProc_GetPrinterStatus_USB);
DDPROC_PFN(DDProc_DeletePrinterStatus_USB);
DDPROC_PFN(DDProc_IsSupportModel_USB);
DDPROC_PFN(DDProc_OptionRequest_USB);
DDPROC_PFN(DDProc_InputTrayStatus_USB);
DDPROC_PFN(DDProc_Chk_ChangeMessage_Staple);
DDPROC_PFN(DDProc_Chk_ChangeMessage_Punch);
DDPROC_PFN(DDProc_Chk_AvailablePunch);
DDPROC_PFN(DDProc_Chk_AvailableStaple);
#undef DDPROC_PFN
