// What the UI core, the rendering core and the UI procedure library exchange about authentication and device
// communication: the entry points of the UI procedure library that the UI core calls, the request handed to
// the authentication popups, the communication record, and the middle-server input record.
#pragma once

#include <windows.h>

#include <drvrecords.h>

// ---- The communication record (VXLKCOM, 1,192 bytes) -----------------------------------------------------
// Made by VXLKCom_Create: zero-filled, its size in the first u32, the two caches inside the record itself.
#define VXLKCOM_SIZE 1192u
#define VXLKCOM_CONFIG_CACHE 40u       // offset of the configuration cache
#define VXLKCOM_CONFIG_CACHE_SIZE 344u // bytes
#define VXLKCOM_CAP_CACHE 384u         // offset of the capability cache
#define VXLKCOM_CAP_CACHE_SIZE 808u
#define VXLKCOM_CAP_AUTHTYPE 16u // ASCII authentication type name inside the capability cache
#define VXLKCOM_CAP_AUTHTYPE_CHARS 32u

#pragma pack(push, 1)
typedef struct _VXLKCOMCAP {
    BYTE byReserved0[VXLKCOM_CAP_AUTHTYPE];
    CHAR szAuthType[VXLKCOM_CAP_AUTHTYPE_CHARS]; // +16 "None", "Server", "Device" or "MiddleServer"
    BYTE byReserved48[VXLKCOM_CAP_CACHE_SIZE - VXLKCOM_CAP_AUTHTYPE - VXLKCOM_CAP_AUTHTYPE_CHARS];
} VXLKCOMCAP;

typedef struct _VXLKCOMCONFIG {
    BYTE abData[VXLKCOM_CONFIG_CACHE_SIZE]; // owned by the web-service client
} VXLKCOMCONFIG;

typedef struct _VXLKCOM {
    DWORD cbSize;            // +0  VXLKCOM_SIZE
    DWORD dwReserved4;       // +4
    VXLKCOMCONFIG* pConfig;  // +8  points at Config
    ULONG_PTR uReserved16;   // +16
    VXLKCOMCAP* pCapability; // +24 points at Capability
    BYTE byReserved32[8];    // +32
    VXLKCOMCONFIG Config;    // +40
    VXLKCOMCAP Capability;   // +384
} VXLKCOM, *PVXLKCOM;
#pragma pack(pop)
static_assert(sizeof(VXLKCOM) == VXLKCOM_SIZE);
static_assert(offsetof(VXLKCOM, pConfig) == 8 && offsetof(VXLKCOM, pCapability) == 24);
static_assert(offsetof(VXLKCOM, Config) == VXLKCOM_CONFIG_CACHE && sizeof(VXLKCOMCONFIG) == 344);
static_assert(offsetof(VXLKCOM, Capability) == VXLKCOM_CAP_CACHE && sizeof(VXLKCOMCAP) == 808);
static_assert(offsetof(VXLKCOMCAP, szAuthType) == VXLKCOM_CAP_AUTHTYPE);

// Sizes of the device lists of the sheet work area.
#define VXLK_HEADERFOOTER_SIZE 20004u
#define VXLK_OVERLAYLIST_SIZE 18404u

// ---- The request handed to the authentication popups (40 bytes) ------------------------------------------
#pragma pack(push, 1)
typedef struct _AUTHPOPUPREQ {
    POEMDEV pOemDev;       // +0  the job's private settings (in the render context copy)
    PDEVOPTION pDevOption; // +8  and its device options
    HANDLE* phPrinter;     // +16 a variable holding the printer handle
    VOID* pVxlkCom;        // +24 the communication record
    ULONG_PTR uReserved;   // +32 zero
} AUTHPOPUPREQ;
#pragma pack(pop)
static_assert(sizeof(AUTHPOPUPREQ) == 40);

// Results of the popups.
#define AUTHPOPUP_OK 1
#define AUTHPOPUP_CANCEL 2
#define AUTHPOPUP_NOMEMORY 5

// ---- The middle-server input record (MSINTERIMUI, 4,472 bytes) -------------------------------------------
// Kept per user as "InterimUI" and "InterimUITmp", handed to the rendering core with
// PRIVESC_SET_MIDDLE_SERVER_AUTH; only the job header reads inside it. Values are cipher bytes of the UI
// string cipher with their lengths.
#define MSINTERIMUI_SIZE 4472u
#define MSINTERIMUI_ITEMS 10
#define MSITEM_SIZE 440u

// Item types.
#define MSITEM_STRING 1
#define MSITEM_NUMBER 2
#define MSITEM_TOGGLE 3
#define MSITEM_DATETIME 4
#define MSITEM_SELECT 6

#pragma pack(push, 1)
typedef struct _MSCIPHER17 {
    BYTE abCipher[17];
    BYTE byReserved;
    SHORT nLength;
} MSCIPHER17;
typedef struct _MSITEM {
    CHAR szId[32];   // +0  identifier text
    BYTE nType;      // +32 MSITEM_*; 5, 9 and 10 are string-like
    BYTE abPad33[3]; // +33
    union {          // +36
        struct {
            BYTE abCipher[401];
            BYTE byReserved;
            SHORT nLength; // +402 of the value area
        } Text;
        MSCIPHER17 Number; // number and toggle
        struct {
            BYTE abCipher[33];
            BYTE byReserved;
            SHORT nLength;
        } Select;
        struct {
            BYTE nKind;      // 1..4
            BYTE abYear[17]; // year cipher at 1, its length at 18
            SHORT nYearLength;
            MSCIPHER17 aPart[6]; // month, day, hour, minute, time-zone hour, time-zone minute from 20
        } DateTime;
        BYTE abValue[404];
    } Value;
} MSITEM;
typedef struct _MSINTERIMUI {
    BYTE abReserved0[36];
    SHORT nItems; // +36 (the job header reads at most MSINTERIMUI_ITEMS)
    BYTE abPad38[2];
    MSITEM aItems[MSINTERIMUI_ITEMS]; // +40
    CHAR szScreenId[32];              // +4440
} MSINTERIMUI, *PMSINTERIMUI;
#pragma pack(pop)
static_assert(sizeof(MSITEM) == MSITEM_SIZE && offsetof(MSITEM, nType) == 32 &&
              offsetof(MSITEM, Value) == 36);
static_assert(offsetof(MSITEM, Value.Text.nLength) == 36 + 402);
static_assert(offsetof(MSITEM, Value.Number.nLength) == 36 + 18);
static_assert(offsetof(MSITEM, Value.Select.nLength) == 36 + 34);
static_assert(offsetof(MSITEM, Value.DateTime.nYearLength) == 36 + 18);
static_assert(offsetof(MSITEM, Value.DateTime.aPart) == 36 + 20);
static_assert(offsetof(MSITEM, Value.DateTime.aPart[5].nLength) == 36 + 138);
static_assert(sizeof(MSINTERIMUI) == MSINTERIMUI_SIZE && offsetof(MSINTERIMUI, nItems) == 36 &&
              offsetof(MSINTERIMUI, aItems) == 40 && offsetof(MSINTERIMUI, szScreenId) == 4440);

// ---- Entry points of the UI procedure library that the UI core calls -------------------------------------
// The UI core holds the communication record as an opaque pointer (LPVOID); it reads only the type name.
typedef LPVOID(WINAPI* PFN_VXLKCom_Create)();
typedef INT(WINAPI* PFN_VXLKCom_Delete)(LPVOID pCom);
typedef DWORD(WINAPI* PFN_VXLK_Sizeof)();
typedef VOID(WINAPI* PFN_SetUIAesKeyInfo)(HANDLE hPrinter);
typedef INT(WINAPI* PFN_Bidi_PrnterEvent_Initialize)(HANDLE hPrinter, LPCWSTR pszPrinterName, LPVOID pCom,
                                                     POEMDEV pOemDev, PDEVOPTION pDevOption);
typedef INT(WINAPI* PFN_Bidi_DocumentPropertySheets_Init)(HANDLE hPrinter, LPCWSTR pszPrinterName,
                                                          LPVOID pCom, PDEVOPTION pDevOption,
                                                          LPBYTE pSheetWork, POEMDEV pOemDev);
typedef INT(WINAPI* PFN_Bidi_DevicePropertySheets_Init)(HANDLE hPrinter, LPCWSTR pszPrinterName, LPVOID pCom,
                                                        PDEVOPTION pDevOption, LPBYTE pSheetWork,
                                                        POEMDEV pOemDev, DWORD* pdwFlag1, DWORD* pdwFlag2,
                                                        DWORD* pdwFlag3);
typedef INT(WINAPI* PFN_Bidi_PrintStart_GetAuthCapability)(HANDLE hPrinter, LPCWSTR pszPrinterName,
                                                           LPVOID pCom, PDEVOPTION pDevOption, BYTE* pbBuf,
                                                           DWORD cbBuf);
typedef INT(WINAPI* PFN_Bidi_PrintStart_IsCommunicate)(HANDLE hPrinter, PDEVOPTION pDevOption, LPVOID pCom,
                                                       LPCSTR pszAddress, INT* pnAuthType);
typedef INT(WINAPI* PFN_Bidi_PrintStart_VerifyAndEncryptKey)(HANDLE hPrinter, LPCSTR pszAddress, LPVOID pCom,
                                                             POEMDEV pOemDev, PDEVOPTION pDevOption,
                                                             LPSTR pszErrorName, DWORD cbErrorName,
                                                             INT fMiddleServer);
typedef INT(WINAPI* PFN_Bidi_PrintStart_GetEncryptionKey)(HANDLE hPrinter, LPCSTR pszAddress, LPVOID pCom,
                                                          POEMDEV pOemDev, PDEVOPTION pDevOption);
typedef INT(WINAPI* PFN_Popup_AuthenticDlg)(AUTHPOPUPREQ* pReq);
