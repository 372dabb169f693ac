// The printer interface of a driver's user-interface module as GDI calls it around a document:
// DrvDocumentEvent, its event codes, results and the records some events pass.
#pragma once

#include <windows.h>

// Sets down the binary contract between a printer driver's interface module and its callers:
// numeric codes, records passed by pointer, and function-pointer types for the driver's exports.
// In a PFN_DrvDocumentEvent call the event code decides how the untyped buffers are read, for
// example as a DOCEVENT_CREATEDCPRE or a DOCEVENT_ESCAPE. The upgrade call likewise picks its
// record by a level number. The declarations have C linkage, and the assertions at the end stop a
// C++ build when a checked record changes size.
WINPLAT_BEGIN_C

#define DOCUMENTEVENT_FIRST 1
#define DOCUMENTEVENT_CREATEDCPRE 1
#define DOCUMENTEVENT_CREATEDCPOST 2
#define DOCUMENTEVENT_RESETDCPRE 3
#define DOCUMENTEVENT_RESETDCPOST 4
#define DOCUMENTEVENT_STARTDOC 5
#define DOCUMENTEVENT_STARTDOCPRE 5
#define DOCUMENTEVENT_STARTPAGE 6
#define DOCUMENTEVENT_ENDPAGE 7
#define DOCUMENTEVENT_ENDDOC 8
#define DOCUMENTEVENT_ENDDOCPRE 8
#define DOCUMENTEVENT_ABORTDOC 9
#define DOCUMENTEVENT_DELETEDC 10
#define DOCUMENTEVENT_ESCAPE 11
#define DOCUMENTEVENT_ENDDOCPOST 12
#define DOCUMENTEVENT_STARTDOCPOST 13
#define DOCUMENTEVENT_QUERYFILTER 14
#define DOCUMENTEVENT_LAST 15

#define DOCUMENTEVENT_SUCCESS 1
#define DOCUMENTEVENT_UNSUPPORTED 0
#define DOCUMENTEVENT_FAILURE (-1)

// CREATEDCPRE input: the names and DEVMODE given to CreateDC, and whether it was CreateIC.
typedef struct _DOCEVENT_CREATEDCPRE {
    PWSTR pszDriver;
    PWSTR pszDevice;
    PDEVMODEW pdm;
    // Three 8-byte pointers and this 4-byte BOOL make 28 bytes; pointer alignment pads the record
    // to the 32 asserted below.
    BOOL bIC;
} DOCEVENT_CREATEDCPRE, *PDCEVENT_CREATEDCPRE;

// ESCAPE input: the escape code and input buffer given to ExtEscape (the output buffer is pvOut).
typedef struct _DOCEVENT_ESCAPE {
    int iEscape;
    int cjInput;
    PVOID pvInData;
} DOCEVENT_ESCAPE, *PDOCEVENT_ESCAPE;

// cbIn and cbOut count bytes. Test the result against the DOCUMENTEVENT_ results by value:
// DOCUMENTEVENT_FAILURE is -1, so a plain nonzero test would take a failure for success.
typedef int(WINAPI* PFN_DrvDocumentEvent)(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn,
                                          ULONG cbOut, PVOID pvOut);

// DrvConvertDevMode modes.
#define CDM_CONVERT 0x01
#define CDM_CONVERT351 0x02
#define CDM_DRIVER_DEFAULT 0x04

// DrvPrinterEvent events and flags.
#define PRINTER_EVENT_ADD_CONNECTION 1
#define PRINTER_EVENT_DELETE_CONNECTION 2
#define PRINTER_EVENT_INITIALIZE 3
#define PRINTER_EVENT_DELETE 4
#define PRINTER_EVENT_CACHE_REFRESH 5
#define PRINTER_EVENT_CACHE_DELETE 6
// A bit for the Flags argument. The event numbers above go in DriverEvent and cannot be combined:
// 1 | 2 gives 3, which is PRINTER_EVENT_INITIALIZE.
#define PRINTER_EVENT_FLAG_NO_UI 0x00000001

// DrvDriverEvent events.
#define DRIVER_EVENT_INITIALIZE 0x00000001
#define DRIVER_EVENT_DELETE 0x00000002

// Flags of DEVICEPROPERTYHEADER.
#define DPS_NOPERMISSION 0x0001

// What DrvDocumentPropertySheets receives when GDI or the spooler asks without a sheet.
typedef struct _DOCUMENTPROPERTYHEADER {
    WORD cbSize;
    WORD Reserved;
    HANDLE hPrinter;
    LPWSTR pszPrinterName;
    PDEVMODEW pdmIn;
    PDEVMODEW pdmOut;
    // Capacity of pdmOut in bytes. A DEVMODE may carry private driver data after its public part,
    // so sizeof(DEVMODEW) can be too small.
    DWORD cbOut;
    DWORD fMode;
} DOCUMENTPROPERTYHEADER, *PDOCUMENTPROPERTYHEADER;

typedef struct _DEVICEPROPERTYHEADER {
    WORD cbSize;
    WORD Flags;
    HANDLE hPrinter;
    LPWSTR pszPrinterName;
} DEVICEPROPERTYHEADER, *PDEVICEPROPERTYHEADER;

// DevQueryPrintEx's question.
typedef struct _DEVQUERYPRINT_INFO {
    WORD cbSize;
    WORD Level;
    HANDLE hPrinter;
    DEVMODEW* pDevMode;
    LPWSTR pszErrorStr;
    // Capacity of pszErrorStr in characters, not bytes; cchNeeded uses the same unit.
    DWORD cchErrorStr;
    DWORD cchNeeded;
} DEVQUERYPRINT_INFO, *PDEVQUERYPRINT_INFO;

// DrvUpgradePrinter's information.
typedef struct _DRIVER_UPGRADE_INFO_1 {
    LPWSTR pPrinterName;
    LPWSTR pOldDriverDirectory;
} DRIVER_UPGRADE_INFO_1, *PDRIVER_UPGRADE_INFO_1;

typedef struct _DRIVER_UPGRADE_INFO_2 {
    LPWSTR pPrinterName;
    LPWSTR pOldDriverDirectory;
    DWORD cVersion;
    LPWSTR pName;
    LPWSTR pEnvironment;
    LPWSTR pDriverPath;
    LPWSTR pDataFile;
    LPWSTR pConfigFile;
    LPWSTR pHelpFile;
    LPWSTR pDependentFiles;
    LPWSTR pMonitorName;
    LPWSTR pDefaultDataType;
    LPWSTR pszzPreviousNames;
} DRIVER_UPGRADE_INFO_2, *PDRIVER_UPGRADE_INFO_2;

typedef BOOL(WINAPI* PFN_DrvConvertDevMode)(LPWSTR pPrinterName, PDEVMODEW pdmIn, PDEVMODEW pdmOut,
                                            PLONG pcbNeeded, DWORD fMode);
typedef DWORD(WINAPI* PFN_DrvDeviceCapabilities)(HANDLE hPrinter, PWSTR pDeviceName, WORD iDevCap,
                                                 VOID* pvOutput, PDEVMODEW pDevMode);
// The output DEVMODE comes before the input here, the reverse of PFN_DrvConvertDevMode. Both have
// the same type, so swapped arguments compile without complaint.
typedef LONG(WINAPI* PFN_DrvDocumentProperties)(HWND hWnd, HANDLE hPrinter, LPWSTR pszPrinterName,
                                                PDEVMODEW pdmOut, PDEVMODEW pdmIn, DWORD fMode);
typedef LONG(WINAPI* PFN_DrvDocumentPropertySheets)(VOID* pPSUIInfo, LPARAM lParam);
typedef BOOL(WINAPI* PFN_DevQueryPrintEx)(PDEVQUERYPRINT_INFO pDQPInfo);
typedef BOOL(WINAPI* PFN_DrvPrinterEvent)(LPWSTR pPrinterName, INT DriverEvent, DWORD Flags, LPARAM lParam);
typedef BOOL(WINAPI* PFN_DrvDriverEvent)(DWORD dwDriverEvent, DWORD dwLevel, LPBYTE pDriverInfo,
                                         LPARAM lParam);
// dwLevel tells which record pDriverUpgradeInfo points to: 1 for DRIVER_UPGRADE_INFO_1, 2 for
// DRIVER_UPGRADE_INFO_2. Check it before casting.
typedef BOOL(WINAPI* PFN_DrvUpgradePrinter)(DWORD dwLevel, LPBYTE pDriverUpgradeInfo);

WINPLAT_END_C

#ifdef __cplusplus
static_assert(sizeof(DOCEVENT_CREATEDCPRE) == 32);
static_assert(sizeof(DOCEVENT_ESCAPE) == 16);
static_assert(sizeof(DOCUMENTPROPERTYHEADER) == 48);
static_assert(sizeof(DEVICEPROPERTYHEADER) == 24);
static_assert(sizeof(DEVQUERYPRINT_INFO) == 40);
#endif
