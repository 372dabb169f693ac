// The printer's installed options, tray paper, authentication type and encryption setting read for the
// Configure page: the address and the rows through the device library (the printer's own dialogue), then,
// for a network printer, its web service. The request is outside data the page merges later; every text
// taken from the client is cut and terminated inside its field.
#include <windows.h>

#include <cstring>

#include <authcomm.h>
#include <drvdefaults.h>
#include <printerkey.h>
#include <uicrypt.h>

#include "authdlgs.h"
#include "devoptions.h"
#include "vxlk_binding.h"
#include "waitwnd.h"

#include "../framework/uimsgbox.h"
#include "../framework/uisheet.h"
#include "../framework/uisheetwork.h"
#include "../startup/uniglobals.h"

namespace {

// How a sheet or the printer event reads the device (docs/printer-dialogue.md).
constexpr DWORD kReadWhat = 887;
constexpr DWORD kReadHow = 0;

constexpr UINT kMsgUnreachable = 152;
constexpr UINT kMsgNoAnswer = 153;
constexpr UINT kMsgNotRead = 154;
constexpr UINT kMsgUsbNoBidi = 290; // 290 to 293: address codes 5 to 8
constexpr UINT kMsgOtherMachine = 438;

constexpr CHAR kAuthItem[] = "DevUserAuthentication";
constexpr CHAR kMachineItem[] = "OpMachine";

// The web service's authentication types and the DevUserAuthentication values they select.
constexpr struct {
    LPCSTR pszType;
    LPCSTR pszValue;
} kAuthValues[] = {{"None", "DevUserAuthentic_Dis"},
                   {"Device", "DevUserAuthentic_Engin"},
                   {"Server", "DevUserAuthentic_GeneralSV"},
                   {"MiddleServer", "DevUserAuthentic_InterSV"}};

enum class Stage { Read, Argument, Address, Request };

struct Outcome {
    Stage stage = Stage::Argument;
    INT nCode = 0; // DEVADDRESSCODE or DEVREQUESTCODE
};

// A field of N bytes as a terminated text of at most N - 1 bytes.
template <size_t N> void TakeText(CHAR (&dst)[N], const CHAR* pszSrc, size_t cbSrc) {
    const size_t cb = strnlen(pszSrc, cbSrc < N - 1 ? cbSrc : N - 1);
    memset(dst, 0, N);
    memcpy(dst, pszSrc, cb);
}

// The value key of the item's current selection, empty when the table has neither.
void SelectedValue(const DEVOPTION* pDevOption, LPCSTR pszItem, CHAR (&szValue)[32]) {
    szValue[0] = 0;
    const DEVOPTITEM* pItems = GetDevOptItemTable();
    for (DWORD i = 0; pItems && i < DEVOPTION_MAX_OPTIONS && pItems[i].szKey[0] != 0; i++) {
        if (lstrcmpiA(pItems[i].szKey, pszItem) != 0)
            continue;
        const LONG n = pDevOption->nOptionIndex[i];
        const OPTLISTITEM* v = pItems[i].pValues;
        for (LONG j = 0; v && n >= 0 && j <= n && v[j].szKey[0] != 0; j++)
            if (j == n)
                TakeText(szValue, v[j].szKey, sizeof(v[j].szKey));
        return;
    }
}

// The request's row of the item, null when it has none.
PDEVOPTREQOPTION Row(PDEVOPTREQ pReq, LPCSTR pszItem) {
    for (DWORD i = 0; pReq->pOptions && i < pReq->nOptions; i++) {
        CHAR szKey[32];
        TakeText(szKey, pReq->pOptions[i].szOption, sizeof(pReq->pOptions[i].szOption));
        if (lstrcmpiA(szKey, pszItem) == 0)
            return &pReq->pOptions[i];
    }
    return nullptr;
}

constexpr DWORD kDrvUserPassBytes = 76; // printer data "VexilinkDrvUserPass": the cipher text, then its i16
constexpr INT kDrvUserPassText = 74;    // length at 74
constexpr INT kDrvUserPassRoom = 73;    // the deciphered text's room
constexpr DWORD kLoginPasswordBytes = 4 * kDrvUserPassRoom; // the password in UTF-8

// The password of the device's web-service user in UTF-8 (emptied first; the caller wipes it): the sheet's
// plain copy when a work area is given, else the printer's stored record deciphered here, its plain bytes
// wiped at once.
void DrvUserPassword(HANDLE hPrinter, const SHEETWORK* pWork, CHAR (&szOut)[kLoginPasswordBytes]) {
    SecureZeroMemory(szOut, sizeof(szOut));
    WCHAR szWide[SHEETWORK_PASSWORD_W_CHARS + 1] = {};
    if (pWork) {
        memcpy(szWide, reinterpret_cast<const BYTE*>(pWork) + SHEETWORK_PASSWORD_W,
               sizeof(WCHAR) * SHEETWORK_PASSWORD_W_CHARS);
    } else {
        BYTE abRecord[kDrvUserPassBytes] = {};
        DWORD dwType = 0, cb = 0;
        if (hPrinter &&
            GetPrinterDataW(hPrinter, const_cast<LPWSTR>(TEXT("VexilinkDrvUserPass")), &dwType, abRecord,
                            sizeof(abRecord), &cb) == ERROR_SUCCESS &&
            cb == sizeof(abRecord)) {
            SHORT nStored = 0;
            memcpy(&nStored, abRecord + kDrvUserPassText, sizeof(nStored));
            CHAR* pText = reinterpret_cast<CHAR*>(abRecord);
            const INT n = nStored > 0 && nStored <= kDrvUserPassText
                              ? UiCrypt_DecryptPassword(hPrinter, pText, nStored, kDrvUserPassRoom)
                              : 0;
            if (n > 0 && n < kDrvUserPassRoom)
                MultiByteToWideChar(1252, 0, pText, n, szWide, SHEETWORK_PASSWORD_W_CHARS);
        }
        SecureZeroMemory(abRecord, sizeof(abRecord));
    }
    szWide[SHEETWORK_PASSWORD_W_CHARS] = 0;
    if (szWide[0])
        WideCharToMultiByte(CP_UTF8, 0, szWide, -1, szOut, sizeof(szOut) - 1, nullptr, nullptr);
    szOut[sizeof(szOut) - 1] = 0;
    SecureZeroMemory(szWide, sizeof(szWide));
}

// The web service of a network printer, logged in as the device's web-service user when a password is
// stored: its authentication type into the item's row and the communication record's capability cache, its
// encryption setting into the reply block. Nothing when it does not answer; after a refused login the
// session is closed and nothing of the web service is taken.
void ReadWebService(HANDLE hPrinter, LPCSTR pszHost, LPVOID pCom, const DEVOPTION* pDevOption,
                    const SHEETWORK* pWork, PDEVOPTREQ pReq) {
    VxlkLock lock;
    auto pfnConnect = VXLK_Entry<PFN_Vxo_Connect>(VXO_CONNECT);
    HVXO h = nullptr;
    if (!pfnConnect || pfnConnect(pszHost, &h) != VXO_OK || !h)
        return;
    auto pfnClose = VXLK_Entry<PFN_Vxo_Close>(VXO_CLOSE);
    BOOL bLoggedIn = FALSE;
    {
        CHAR szPassword[kLoginPasswordBytes];
        DrvUserPassword(hPrinter, pWork, szPassword);
        if (szPassword[0]) {
            auto pfnLogin = VXLK_Entry<PFN_Vxo_LoginDriverUser>(VXO_LOGIN_DRIVER_USER);
            bLoggedIn = pfnLogin && pfnLogin(h, szPassword) == VXO_OK;
            SecureZeroMemory(szPassword, sizeof(szPassword));
            if (!bLoggedIn) {
                if (pfnClose)
                    pfnClose(h);
                return;
            }
        }
    }
    CHAR szType[VXLKCOM_CAP_AUTHTYPE_CHARS] = {};
    auto pfnType = VXLK_Entry<PFN_Vxo_GetAuthCapability>(VXO_GET_AUTH_CAPABILITY);
    if (pfnType && pfnType(h, szType, sizeof(szType)) == VXO_OK) {
        szType[sizeof(szType) - 1] = 0;
        if (auto* pRecord = static_cast<PVXLKCOM>(pCom)) {
            memcpy(pRecord->Capability.szAuthType, szType, sizeof(szType));
            pRecord->pCapability = &pRecord->Capability;
        }
        for (const auto& a : kAuthValues) {
            if (strcmp(szType, a.pszType) != 0)
                continue;
            CHAR szSelected[32];
            SelectedValue(pDevOption, kAuthItem, szSelected);
            if (PDEVOPTREQOPTION pRow = Row(pReq, kAuthItem)) {
                TakeText(pRow->szValue, a.pszValue, strlen(a.pszValue));
                pReq->bUiOptionsChanged = lstrcmpiA(szSelected, a.pszValue) != 0 ? 1 : 0;
            }
            break;
        }
    }
    auto pfnKey = VXLK_Entry<PFN_Vxo_GetEncryptionSetting>(VXO_GET_ENCRYPTION_SETTING);
    CHAR szKeyType[32] = {};
    CHAR szPhrase[80] = {};
    if (pfnKey && pReq->pKeyReply &&
        pfnKey(h, szKeyType, sizeof(szKeyType), szPhrase, sizeof(szPhrase)) == VXO_OK) {
        CHAR* pReply = static_cast<CHAR*>(pReq->pKeyReply);
        memset(pReply, 0, DEVKEYREPLY_SIZE);
        memcpy(pReply, szKeyType, strnlen(szKeyType, 31));
        memcpy(pReply + 32, szPhrase, strnlen(szPhrase, 31));
        pReq->bKeyRead = 1;
    }
    SecureZeroMemory(szPhrase, sizeof(szPhrase));
    if (bLoggedIn)
        if (auto pfnLogout = VXLK_Entry<PFN_Vxo_Logout>(VXO_LOGOUT))
            pfnLogout(h);
    if (pfnClose)
        pfnClose(h);
}

// Releases the sheet's USB status object through the device library.
void ReleaseUsbStatus(PSHEETWORK pWork, HMODULE hDDProc) {
    HANDLE h = pWork ? SheetWork_Read<HANDLE>(pWork, SHEETWORK_DEV_USBSTATUS) : nullptr;
    if (!h)
        return;
    auto pfnDelete = reinterpret_cast<PFN_DDProc_DeletePrinterStatus_USB>(reinterpret_cast<void*>(
        hDDProc ? GetProcAddress(hDDProc, "DDProc_DeletePrinterStatus_USB") : nullptr));
    if (pfnDelete)
        pfnDelete(h);
    SheetWork_Write<HANDLE>(pWork, SHEETWORK_DEV_USBSTATUS, nullptr);
}

// The read behind the wait window over the page (closed before any message of the caller's).
Outcome ReadDevice(HWND hPage, HANDLE hPrinter, LPVOID pCom, PDEVOPTION pDevOption, PSHEETWORK pWork,
                   PDEVOPTREQ pReq) {
    Outcome out;
    if (!hPrinter || !pDevOption || !pReq)
        return out;
    VxlkWaitWindow wait(hPage);
    WCHAR szPrinter[MAX_PATH] = {};
    HMODULE hDDProc = GetDDProcLibHandle();
    CHAR szHost[64] = {};
    DWORD dwUsb = 0;
    out.stage = Stage::Address;
    out.nCode = Cmn_GetPrinterName(hPrinter, szPrinter, MAX_PATH)
                    ? Dev_GetPrinterAddress(1, hDDProc, szPrinter, pDevOption, &dwUsb, szHost, sizeof(szHost))
                    : DEVADDR_NO_PRINTER;
    szHost[sizeof(szHost) - 1] = 0;
    const INT bUsb = out.nCode == DEVADDR_OK && dwUsb ? 1 : 0;
    if (pWork) {
        SheetWork_Write<INT>(pWork, SHEETWORK_DEV_REACHABLE, out.nCode == DEVADDR_OK ? 1 : 0);
        SheetWork_Write<INT>(pWork, SHEETWORK_DEV_USBPRINTER, bUsb);
        SheetWork_Write<INT>(pWork, SHEETWORK_DEV_OPTIONSREAD, 0);
        if (out.nCode == DEVADDR_OK)
            memcpy(pWork->szPrinterHost, szHost, sizeof(szHost));
    }
    if (out.nCode != DEVADDR_OK)
        return out;

    out.stage = Stage::Request;
    DevOptReq_Free(pReq);
    pReq->bUiOptionsChanged = 0;
    pReq->bKeyRead = 0;
    if (!DevOptReq_Build(pReq, pDevOption)) {
        out.nCode = DEVREQ_NO_MEMORY;
        return out;
    }
    ReleaseUsbStatus(pWork, hDDProc);
    HANDLE hStatus = nullptr;
    out.nCode =
        Dev_ReadRequestRows(kReadWhat, kReadHow, bUsb, szHost, hDDProc, hPrinter, pReq->nOptions,
                            pReq->pOptions, pReq->nTrays, pReq->pTrays, bUsb && pWork ? &hStatus : nullptr);
    if (pWork && hStatus)
        SheetWork_Write<HANDLE>(pWork, SHEETWORK_DEV_USBSTATUS, hStatus);
    if (out.nCode != DEVREQ_OK)
        return out;
    if (pWork)
        SheetWork_Write<INT>(pWork, SHEETWORK_DEV_OPTIONSREAD, 1);
    if (!bUsb)
        ReadWebService(hPrinter, szHost, pCom, pDevOption, pWork, pReq);
    out.stage = Stage::Read;
    return out;
}

UINT FailureMessage(const Outcome& o) {
    if (o.stage == Stage::Address)
        return o.nCode >= DEVADDR_USB_NO_BIDI && o.nCode <= DEVADDR_USB_JOBS
                   ? kMsgUsbNoBidi + static_cast<UINT>(o.nCode - DEVADDR_USB_NO_BIDI)
                   : kMsgNotRead;
    if (o.stage == Stage::Request && o.nCode == DEVREQ_NO_ACCESS)
        return kMsgUnreachable;
    if (o.stage == Stage::Request && o.nCode == DEVREQ_NO_ANSWER)
        return kMsgNoAnswer;
    return kMsgNotRead;
}

} // namespace

extern "C" {

__declspec(dllexport) INT WINAPI
    VXLK_GetDeviceOptions(HWND hPage, HANDLE hPrinter, LPVOID pCom, PDEVOPTION pDevOption, POEMDEV pOemDev,
                          LPBYTE pSheetWork, PDEVOPTREQ pReq) {
    UNREFERENCED_PARAMETER(pOemDev);
    return ReadDevice(hPage, hPrinter, pCom, pDevOption, reinterpret_cast<PSHEETWORK>(pSheetWork), pReq)
                       .stage == Stage::Read
               ? 1
               : 0;
}

__declspec(dllexport) INT WINAPI
    VXLK_GetDeviceOptionsEx(HWND hPage, HANDLE hPrinter, LPVOID pCom, PDEVOPTION pDevOption, POEMDEV pOemDev,
                            LPBYTE pSheetWork, PDEVOPTREQ pReq, INT* pbCancelled, INT* pbReset,
                            INT* pbAuthChanged) {
    UNREFERENCED_PARAMETER(pOemDev);
    for (INT* p : {pbCancelled, pbReset, pbAuthChanged})
        if (p)
            *p = 0;
    const Outcome o =
        ReadDevice(hPage, hPrinter, pCom, pDevOption, reinterpret_cast<PSHEETWORK>(pSheetWork), pReq);
    if (o.stage != Stage::Read) {
        UiMessageBoxMsg(hPage, AUTHMSG_CAPTION, FailureMessage(o), 0, MB_OK | MB_ICONWARNING, 0, 0);
        return 0;
    }
    if (pbAuthChanged)
        *pbAuthChanged = pReq->bUiOptionsChanged;
    if (pDevOption->nAutoAcquisition == 0) {
        CHAR szConfigured[32], szReported[32] = {};
        SelectedValue(pDevOption, kMachineItem, szConfigured);
        if (PDEVOPTREQOPTION pRow = Row(pReq, kMachineItem))
            TakeText(szReported, pRow->szValue, sizeof(pRow->szValue));
        if (szConfigured[0] && szReported[0] && lstrcmpiA(szConfigured, szReported) != 0) {
            if (UiMessageBoxMsg(hPage, AUTHMSG_CAPTION, kMsgOtherMachine, 0, MB_YESNO | MB_ICONQUESTION, 0,
                                0) != IDYES) {
                if (pbCancelled)
                    *pbCancelled = 1;
                return 0;
            }
            if (const DEVOPTION* pDefaults = GetBuiltinDefaultDevOption()) {
                memcpy(pDevOption, pDefaults, sizeof(*pDevOption));
                if (pbReset)
                    *pbReset = 1;
            }
        }
    }
    return 1;
}

__declspec(dllexport) INT WINAPI
    VXLK_GetDeviceOptionsFwd(HWND hPage, HANDLE hPrinter, LPVOID pCom, PDEVOPTION pDevOption, POEMDEV pOemDev,
                             LPBYTE pSheetWork, PDEVOPTREQ pReq) {
    return VXLK_GetDeviceOptions(hPage, hPrinter, pCom, pDevOption, pOemDev, pSheetWork, pReq);
}

} // extern "C"
