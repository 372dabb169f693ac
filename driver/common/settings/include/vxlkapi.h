// The device web-service client WDRX7T_O: its 19 entry points as the UI procedure library binds them.
//
// A session is opened per device address and closed by the caller; every text is ASCII or UTF-8 with its
// NUL, cut to the caller's buffer. Lists the client allocates are freed with Vxo_Free. Results: VXO_OK or
// the web-service result code; after a failure Vxo_GetLastErrorName names the device's error.
#pragma once

#include <windows.h>

#define VXO_OK 0
#define VXO_UNREACHABLE 1       // no device answers at the address
#define VXO_REQUEST_FAILED 2    // the device answered the request with an error
#define VXO_LOGIN_REFUSED 3     // no such user, or the login is not allowed
#define VXO_PASSWORD_MISMATCH 4 // the user is known, the password is not its own
#define VXO_BAD_ARGUMENT 5

#define VXO_FILEINFO_COPYPROTECT 6
#define VXO_FILEINFO_PROFILE 8
#define VXO_FILEINFO_OVERLAY 9

typedef struct _VXOSESSION* HVXO;

#pragma pack(push, 1)
// One entry of a file-information list.
typedef struct _VXOFILEINFO {
    DWORD dwNumber; // the stamp number (kind 6), else the entry's index
    BYTE bOn;       // kind 6: the stamp is switched on
    BYTE abPad[3];
    ULONGLONG qwSize; // bytes (kinds 8 and 9)
    CHAR szName[64];  // UTF-8; kind 8: the profile's name
    // Kind 8: the profile's file name, its storage ("DownloadHdd", "DownloadFlashRom", "DownloadRam"), device
    // class ("Scnr", "Mntr", "Prtr") and colour space ("RGB", "CMYK"); bOn marks a usable profile.
    CHAR szFileName[64];
    CHAR szStorage[32];
    CHAR szClass[32];
    CHAR szSpace[32];
    // Kind 9 (dwNumber the overlay number, bOn registered): the keys of its paper size, orientation, colour
    // and resolution ("Unidentified" when the device does not know) and the date it was stored (year 0: none).
    CHAR szPaper[32];
    CHAR szOrientation[32];
    CHAR szColor[32];
    CHAR szResolution[32];
    SHORT nYear;
    CHAR szMonth[8];
    CHAR szDay[8];
    BYTE abPad2[6];
} VXOFILEINFO;
#pragma pack(pop)
static_assert(sizeof(VXOFILEINFO) == 392);

typedef INT(WINAPI* PFN_Vxo_Connect)(LPCSTR pszAddress, HVXO* phSession);
typedef INT(WINAPI* PFN_Vxo_Close)(HVXO hSession);
typedef INT(WINAPI* PFN_Vxo_LoginUser)(HVXO hSession, LPCSTR pszUser, LPCSTR pszPassword);
typedef INT(WINAPI* PFN_Vxo_LoginDriverUser)(HVXO hSession, LPCSTR pszPassword);
typedef INT(WINAPI* PFN_Vxo_LoginMiddleServer)(HVXO hSession, LPCSTR pszUser, LPCSTR pszPassword);
typedef INT(WINAPI* PFN_Vxo_Logout)(HVXO hSession);
typedef INT(WINAPI* PFN_Vxo_GetApiVersion)(HVXO hSession, double* pdVersion);
typedef INT(WINAPI* PFN_Vxo_GetAuthCapability)(HVXO hSession, LPSTR pszType, DWORD cbType);
typedef INT(WINAPI* PFN_Vxo_GetConfiguration)(HVXO hSession, LPSTR pszMachine, DWORD cbMachine);
// A list of texts "a\0b\0\0" in *ppList (Vxo_Free), its count in *pnCount.
typedef INT(WINAPI* PFN_Vxo_GetTextList)(HVXO hSession, LPSTR* ppList, INT* pnCount);
typedef INT(WINAPI* PFN_Vxo_GetEncryptionSetting)(HVXO hSession, LPSTR pszKeyType, DWORD cbKeyType,
                                                  LPSTR pszPhrase, DWORD cbPhrase);
// The entries in *ppList (Vxo_Free), their count in *pnCount.
typedef INT(WINAPI* PFN_Vxo_GetFileInfoList)(HVXO hSession, VXOFILEINFO** ppList, INT* pnCount);
typedef INT(WINAPI* PFN_Vxo_GetMiddleServerScreen)(HVXO hSession, LPBYTE pBuffer, DWORD cbBuffer,
                                                   DWORD* pcbScreen);
typedef INT(WINAPI* PFN_Vxo_GetLastErrorName)(HVXO hSession, LPSTR pszName, DWORD cbName);
typedef VOID(WINAPI* PFN_Vxo_Free)(LPVOID p);

// The entries in binding order.
enum VXOENTRY {
    VXO_CONNECT,
    VXO_CLOSE,
    VXO_LOGIN_USER,
    VXO_LOGIN_DRIVER_USER,
    VXO_LOGIN_MIDDLE_SERVER,
    VXO_LOGOUT,
    VXO_GET_API_VERSION,
    VXO_GET_AUTH_CAPABILITY,
    VXO_GET_CONFIGURATION,
    VXO_GET_OPTIONS,
    VXO_GET_TRAYS,
    VXO_GET_ENCRYPTION_SETTING,
    VXO_GET_COPYPROTECT_LIST,
    VXO_GET_PROFILE_LIST,
    VXO_GET_OVERLAY_LIST,
    VXO_GET_HEADERFOOTER_LIST,
    VXO_GET_MIDDLESERVER_SCREEN,
    VXO_GET_LAST_ERROR_NAME,
    VXO_FREE,
    VXO_ENTRY_COUNT
};
static_assert(VXO_ENTRY_COUNT == 19);

inline constexpr LPCSTR kVxoEntryNames[VXO_ENTRY_COUNT] = {
    "Vxo_Connect",
    "Vxo_Close",
    "Vxo_LoginUser",
    "Vxo_LoginDriverUser",
    "Vxo_LoginMiddleServer",
    "Vxo_Logout",
    "Vxo_GetApiVersion",
    "Vxo_GetAuthCapability",
    "Vxo_GetConfiguration",
    "Vxo_GetOptions",
    "Vxo_GetTrays",
    "Vxo_GetEncryptionSetting",
    "Vxo_GetCopyProtectList",
    "Vxo_GetProfileList",
    "Vxo_GetOverlayList",
    "Vxo_GetHeaderFooterList",
    "Vxo_GetMiddleServerScreen",
    "Vxo_GetLastErrorName",
    "Vxo_Free",
};
