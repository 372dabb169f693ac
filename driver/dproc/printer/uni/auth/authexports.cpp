// The authentication and device-communication entries of the library that the UI core and the pages call:
// the communication record, the sizes of the device lists, the per-printer key data of the stored-secret
// cipher, the stored-password cipher and the per-user credential writers.
#include <windows.h>
#include <winspool.h>

#include <cstring>

#include <authcomm.h>
#include <authreg.h>
#include <bcrypt.h>
#include <uicrypt.h>

#include "authexports.h"
#include "bidi.h"
#include "devlists.h"
#include "../framework/uisheet.h"
#include "../framework/uisheetwork.h"
#include "../startup/uniglobals.h"

namespace {

// Holds three kinds of code: the life cycle of the communication record, fixed-name values in the
// printer's data and the user's keys, and the refresh of the device lists after a preset. The
// cipher and per-user entries only pass their arguments on. The list refresh carries the control
// flow: it puts the device address into the sheet work area first, then hands that area and the
// caller's communication record to the list readers. Nothing is kept between calls; state lives in
// the record, the work area, the printer data and the registry.
constexpr DWORD kInitDataBytes = 48;    // the random per-printer key data "InitDataBackup"
constexpr DWORD kInitDataMinBytes = 42; // what the key derivation needs
constexpr DWORD kDrvUserPassBytes = 76; // printer data "VexilinkDrvUserPass"

} // namespace

extern "C" {

// GPTR zero-fills the block. The two cache pointers aim into that same block, so one GlobalFree
// releases everything, and a byte copy of the record would still point at the original's caches.
__declspec(dllexport) LPVOID WINAPI VXLKCom_Create() {
    auto* p = static_cast<VXLKCOM*>(GlobalAlloc(GPTR, sizeof(VXLKCOM)));
    if (p == nullptr) {
        return nullptr;
    }
    p->cbSize = VXLKCOM_SIZE;
    p->pConfig = &p->Config;
    p->pCapability = &p->Capability;
    return p;
}

__declspec(dllexport) INT WINAPI VXLKCom_Delete(LPVOID pCom) {
    if (pCom == nullptr) {
        return 0;
    }
    // SecureZeroMemory is used because an ordinary clear just before a free may be optimised away.
    // It must come before GlobalFree, while the block is still owned.
    SecureZeroMemory(pCom, sizeof(VXLKCOM));
    GlobalFree(pCom);
    return 1;
}

__declspec(dllexport) DWORD WINAPI VXLK_Sizeof_HeaderFooter() {
    return VXLK_HEADERFOOTER_SIZE;
}

__declspec(dllexport) DWORD WINAPI VXLK_Sizeof_OverlayList() {
    return VXLK_OVERLAYLIST_SIZE;
}

// Only the stored length matters, so the bytes read are wiped at once. A value of 20 bytes is
// replaced by 48 new ones; one of 48 is kept.
__declspec(dllexport) VOID WINAPI SetUIAesKeyInfo(HANDLE hPrinter) {
    if (hPrinter == nullptr) {
        return;
    }
    BYTE abData[256] = {};
    DWORD dwType = 0;
    DWORD cb = 0;
    DWORD dwResult = GetPrinterDataW(hPrinter, const_cast<LPWSTR>(TEXT("InitDataBackup")), &dwType, abData,
                                     sizeof(abData), &cb);
    SecureZeroMemory(abData, sizeof(abData));
    // ERROR_MORE_DATA also counts as present: a value of 300 bytes does not fit the 256-byte
    // buffer, but cb then reports 300, which is enough.
    if ((dwResult == ERROR_SUCCESS || dwResult == ERROR_MORE_DATA) && cb >= kInitDataMinBytes) {
        return; // written once: the stored secrets stay readable
    }
    BYTE abNew[kInitDataBytes];
    // A result of 0 is success. If the random generator fails, nothing is written, so predictable
    // bytes never become key data.
    if (BCryptGenRandom(nullptr, abNew, sizeof(abNew), BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0) {
        SetPrinterDataW(hPrinter, const_cast<LPWSTR>(TEXT("InitDataBackup")), REG_BINARY, abNew,
                        sizeof(abNew));
    }
    SecureZeroMemory(abNew, sizeof(abNew));
}

__declspec(dllexport) INT WINAPI UiCrypt_EncryptPassword(HANDLE hPrinter, BYTE* pText, INT cbBuffer) {
    return UiCrypt_EncryptStored(hPrinter, pText, cbBuffer);
}

__declspec(dllexport) BOOL WINAPI
    AuthReg_SaveFromDMode(HANDLE hPrinter, LPCWSTR pszCompany, const OEMDEV* pOemDev) {
    return AuthReg_WriteRecord(hPrinter, pszCompany, pOemDev);
}

} // extern "C"

// ---- Single values of the per-user keys ------------------------------------------------------------------

BOOL MsReg_DeleteControlInfo(HANDLE hPrinter) {
    // The entries without a company parameter work under the vendor name; the others use the
    // caller's company, so a value must be set and deleted under the same one.
    return Udc_MsDeleteValue(hPrinter, GetVendorName(), TEXT("ControlInfo"));
}
BOOL MsReg_DeleteRenewalFlag(HANDLE hPrinter) {
    return Udc_MsDeleteValue(hPrinter, GetVendorName(), TEXT("RenewalFlag"));
}
BOOL MsReg_DeleteInterimUI(HANDLE hPrinter, LPCWSTR pszCompany) {
    return Udc_MsDeleteValue(hPrinter, pszCompany, TEXT("InterimUI"));
}
BOOL MsReg_DeleteInterimUITmp(HANDLE hPrinter, LPCWSTR pszCompany) {
    return Udc_MsDeleteValue(hPrinter, pszCompany, TEXT("InterimUITmp"));
}
BOOL MsReg_SetUpdateFlag(HANDLE hPrinter, LPCWSTR pszCompany, DWORD dwValue) {
    return Udc_MsSetDword(hPrinter, pszCompany, TEXT("UpdateFlag"), dwValue);
}
BOOL MsReg_SetResetFlag(HANDLE hPrinter, DWORD dwValue) {
    return Udc_MsSetDword(hPrinter, GetVendorName(), TEXT("ResetFlag"), dwValue);
}

// The comparison ignores case, so "userdefined" gives 2. Callers in the encryption path depend on
// 2 meaning a key with its own phrase and on 0 meaning not recognised.
INT VXLK_GetEncKeyType(LPCSTR pszName) {
    if (pszName == nullptr) {
        return 0;
    }
    static const struct {
        LPCSTR pszName;
        INT nType;
    } s_types[] = {{"FactoryDefault", 1}, {"UserDefined", 2}, {"Unidentified", 3}};
    for (const auto& t : s_types) {
        if (lstrcmpiA(pszName, t.pszName) == 0) {
            return t.nType;
        }
    }
    return 0;
}

// No length is passed: pRecord must point to at least 76 readable bytes.
INT VXLK_WriteDrvUserPass(HANDLE hPrinter, const BYTE* pRecord) {
    if (hPrinter == nullptr || pRecord == nullptr) {
        return 0;
    }
    return SetPrinterDataW(hPrinter, const_cast<LPWSTR>(TEXT("VexilinkDrvUserPass")), REG_BINARY,
                           const_cast<BYTE*>(pRecord), kDrvUserPassBytes) == ERROR_SUCCESS
               ? 1
               : 0;
}

extern "C" __declspec(dllexport) INT WINAPI
    VXLK_GetPresetLists(HWND hPage, HANDLE hPrinter, LPCWSTR pszPrinterName, LPVOID pCom,
                        PDEVOPTION pDevOption, POEMDEV pOemDev, LPVOID pSheetWork) {
    UNREFERENCED_PARAMETER(pszPrinterName);
    auto* pWork = static_cast<PSHEETWORK>(pSheetWork);
    if (!hPrinter || !pDevOption || !pWork)
        return 0;
    Bidi_GetDeviceAddress(hPrinter, pDevOption, pWork->szPrinterHost, sizeof(pWork->szPrinterHost));
    // Starts at 1, so a preset that asks for neither list counts as read.
    INT bRead = 1;
    if (pOemDev && (pOemDev->DevOvlInfo.bDevOvlSurfacePrint || pOemDev->DevOvlInfo.bDevOvlBackPrint))
        bRead =
            VXLK_GetOverlayList(hPage, hPrinter, pCom, pDevOption, pOemDev, static_cast<LPBYTE>(pSheetWork));
    // Runs even after a failed overlay read, and can only lower the result: overlay 0 with
    // header/footer 1 still returns 0. Without private settings the overlay step is skipped, but
    // this one is not.
    if (SheetWork_Read<INT>(pWork, SHEETWORK_HF_DEVICE) != 0 &&
        !VXLK_GetHeaderFooterList(hPage, hPrinter, pCom, pDevOption, pOemDev,
                                  static_cast<LPBYTE>(pSheetWork)))
        bRead = 0;
    return bRead;
}
