// The print-time device entries that the UI core calls: the device's authentication capability, whether
// its web service answers, the login with the job's credentials and the printer's encryption setting. Every
// call into the web-service client holds the binding's lock; without the client each entry fails cleanly.
#include <windows.h>
#include <winspool.h>

#include <cstring>

#include <authcomm.h>
#include <printerkey.h>
#include <uicrypt.h>

#include "authexports.h"
#include "bidi.h"
#include "vxlk_binding.h"

namespace {

// Each entry finds the device's address or is given it, opens a scoped session on it, makes its
// requests through function pointers looked up by entry number, and lets the scope close the
// session. Answers go to the caller's buffers, the capability cache of the communication record or
// the device options. Secrets are deciphered only into local buffers, which are wiped after use.
// Login comes before the encryption setting where one call does both. Some entries return the
// client's VXO code, others plain 1 or 0, so their results must not be mixed.
constexpr DWORD kAddressChars = 260;
constexpr DWORD kTextBytes = 4 * 81; // a name or password of the job in UTF-8

} // namespace

// Needs a buffer of at least one byte, since it is cleared and its last byte set without a check.
// An empty result means no address was found, and a session on it then reports VXO_UNREACHABLE
// without calling the client.
void Bidi_GetDeviceAddress(HANDLE hPrinter, const DEVOPTION* pDevOption, LPSTR pszBuf, DWORD cbBuf) {
    ZeroMemory(pszBuf, cbBuf);
    if (!pDevOption)
        return;
    // With the value 2 the host address in the device options is used and the spooler is not
    // asked.
    if (pDevOption->nDestCustomize == 2) {
        // One character longer than the field, so an address that fills the field completely still
        // ends in a null.
        WCHAR szHost[ARRAYSIZE(pDevOption->szHostAddress) + 1] = {};
        memcpy(szHost, pDevOption->szHostAddress, sizeof(pDevOption->szHostAddress));
        WideCharToMultiByte(CP_ACP, 0, szHost, -1, pszBuf, static_cast<INT>(cbBuf) - 1, nullptr, nullptr);
        return;
    }
    DWORD cbNeeded = 0;
    // The first call only asks for the size. The block must hold more than the structure, because
    // the name it points to is stored in the same block; that is why pInfo is freed only after the
    // lookup.
    GetPrinterW(hPrinter, 4, nullptr, 0, &cbNeeded);
    auto* pInfo = cbNeeded ? static_cast<BYTE*>(LocalAlloc(LPTR, cbNeeded)) : nullptr;
    if (pInfo && GetPrinterW(hPrinter, 4, pInfo, cbNeeded, &cbNeeded)) {
        LPCWSTR pszName = reinterpret_cast<PRINTER_INFO_4W*>(pInfo)->pPrinterName;
        DWORD cbOut = 0;
        if (!pszName || !Udc_GetPrinterAddressByName(pszName, pszBuf, cbBuf, &cbOut))
            ZeroMemory(pszBuf, cbBuf);
    }
    if (pInfo)
        LocalFree(pInfo);
    pszBuf[cbBuf - 1] = 0;
}

namespace {

// A session with the device at the address under the binding's lock, closed at the end of the scope.
class DeviceSession {
public:
    explicit DeviceSession(LPCSTR pszAddress) {
        auto pfn = VXLK_Entry<PFN_Vxo_Connect>(VXO_CONNECT);
        m_nResult = pfn && pszAddress && pszAddress[0] ? pfn(pszAddress, &m_h) : VXO_UNREACHABLE;
        // A failed connect may have left something in the handle; clearing it keeps Open false and
        // stops the destructor from closing it.
        if (m_nResult != VXO_OK)
            m_h = nullptr;
    }
    ~DeviceSession() {
        if (m_h)
            if (auto pfn = VXLK_Entry<PFN_Vxo_Close>(VXO_CLOSE))
                pfn(m_h);
    }
    DeviceSession(const DeviceSession&) = delete;
    DeviceSession& operator=(const DeviceSession&) = delete;
    BOOL Open() const { return m_h != nullptr; }
    INT Result() const { return m_nResult; }
    HVXO Handle() const { return m_h; }

private:
    // Must stay the first member. Members are built in declaration order and destroyed in reverse
    // after the destructor body, so the lock is held before the connect and until after the close.
    VxlkLock m_lock;
    HVXO m_h = nullptr;
    INT m_nResult = VXO_UNREACHABLE;
};

// The device's authentication type into the record's capability cache: its mode 1 to 4, 0 unknown.
INT ReadCapability(const DeviceSession& s, LPVOID pCom) {
    CHAR szType[VXLKCOM_CAP_AUTHTYPE_CHARS] = {};
    auto pfn = VXLK_Entry<PFN_Vxo_GetAuthCapability>(VXO_GET_AUTH_CAPABILITY);
    // On failure the record's earlier cached type is left as it was.
    if (!pfn || pfn(s.Handle(), szType, sizeof(szType)) != VXO_OK)
        return 0;
    szType[sizeof(szType) - 1] = 0;
    if (auto* pRecord = static_cast<PVXLKCOM>(pCom)) {
        // The text is cached before it is matched, so a type outside the table is still kept in
        // the record while the mode comes back as 0.
        memcpy(pRecord->Capability.szAuthType, szType, sizeof(szType));
        pRecord->pCapability = &pRecord->Capability;
    }
    static const struct {
        LPCSTR pszName;
        INT nMode;
    } s_modes[] = {{"None", 1}, {"Server", 2}, {"Device", 3}, {"MiddleServer", 4}};
    // Exact letter case is required here, unlike in the key type lookup: "Server" gives 2,
    // "server" gives 0.
    for (const auto& m : s_modes)
        if (strcmp(szType, m.pszName) == 0)
            return m.nMode;
    return 0;
}

// Whether the job needs the printer's encryption setting: a secure print, asked for or forced.
BOOL NeedsEncryptionKey(const OEMDEV* pOem, const DEVOPTION* pDevOption) {
    return (pOem && pOem->nOutputMethod == 3) || (pDevOption && pDevOption->nSecurePrintForced != 0);
}

// The printer's encryption setting into the device options; TRUE when stored.
BOOL FetchEncryptionKey(HANDLE hPrinter, const DeviceSession& s, PDEVOPTION pDevOption) {
    auto pfn = VXLK_Entry<PFN_Vxo_GetEncryptionSetting>(VXO_GET_ENCRYPTION_SETTING);
    CHAR szType[32] = {};
    CHAR szPhrase[80] = {};
    BOOL bStored = FALSE;
    if (pfn && pDevOption && pfn(s.Handle(), szType, sizeof(szType), szPhrase, sizeof(szPhrase)) == VXO_OK) {
        // The client fills both texts, so their ends are set here before they are read as strings.
        szType[sizeof(szType) - 1] = 0;
        szPhrase[sizeof(szPhrase) - 1] = 0;
        // Only a user-defined key has a phrase; the printer's own keys leave the key table's key in use.
        INT nType = VXLK_GetEncKeyType(szType);
        BOOL bPhrase = UiCrypt_StoreEncryptionKey(hPrinter, pDevOption, nType == 2 ? szPhrase : "", nType);
        // "UserDefined" succeeds only if its phrase was stored. "FactoryDefault" and
        // "Unidentified" succeed whatever the store call returned, and an unrecognised type gives
        // FALSE.
        bStored = nType == 2 ? bPhrase : nType != 0;
    }
    // Runs on the failure path too, so the phrase never stays on the stack.
    SecureZeroMemory(szPhrase, sizeof(szPhrase));
    return bStored;
}

// A stored secret of the job deciphered into UTF-8 (wiped by the caller).
void PlainSecret(HANDLE hPrinter, const BYTE* pField, INT cbField, SHORT nLen, LPSTR pszOut, DWORD cbOut) {
    ZeroMemory(pszOut, cbOut);
    CHAR szWork[96] = {};
    // All three bounds must hold before the copy. With a 64-byte field, a stored length of 80 is
    // refused and the output stays empty.
    if (nLen > 0 && nLen <= cbField && cbField <= static_cast<INT>(sizeof(szWork))) {
        memcpy(szWork, pField, static_cast<SIZE_T>(cbField));
        // Deciphers in place, so it works on a copy and the job's own field stays enciphered.
        INT n = UiCrypt_DecryptPassword(hPrinter, szWork, nLen, cbField);
        WCHAR szWide[96] = {};
        // With an explicit length no null is written; the zeroed buffer and the limit of 95 out of
        // 96 supply it. At most 95 characters of three UTF-8 bytes make 285, within the 323 the
        // callers' buffer offers.
        if (n > 0 && MultiByteToWideChar(1252, 0, szWork, n, szWide, 95) > 0)
            WideCharToMultiByte(CP_UTF8, 0, szWide, -1, pszOut, static_cast<INT>(cbOut) - 1, nullptr,
                                nullptr);
        SecureZeroMemory(szWide, sizeof(szWide));
    }
    SecureZeroMemory(szWork, sizeof(szWork));
}

} // namespace

// Takes no lock itself: hSession must come from a session that is still open and so still holds
// it. The flag only chooses the client entry; both take the same user name and password.
INT Bidi_LoginUser(HANDLE hPrinter, HVXO hSession, const OEMDEV* pOem, BOOL fMiddleServer) {
    if (!pOem)
        return VXO_BAD_ARGUMENT;
    CHAR szUser[kTextBytes] = {};
    WCHAR szWide[ARRAYSIZE(pOem->szAuthUserName) + 1] = {};
    memcpy(szWide, pOem->szAuthUserName, sizeof(pOem->szAuthUserName));
    WideCharToMultiByte(CP_UTF8, 0, szWide, -1, szUser, sizeof(szUser) - 1, nullptr, nullptr);
    CHAR szPassword[kTextBytes];
    // A password that is missing or cannot be deciphered becomes an empty text, and the login is
    // still attempted with it.
    PlainSecret(hPrinter, pOem->byAuthPassword, sizeof(pOem->byAuthPassword), pOem->nAuthPasswordLen,
                szPassword, sizeof(szPassword));
    auto pfnLogin = VXLK_Entry<PFN_Vxo_LoginUser>(fMiddleServer ? VXO_LOGIN_MIDDLE_SERVER : VXO_LOGIN_USER);
    INT nResult = pfnLogin ? pfnLogin(hSession, szUser, szPassword) : VXO_REQUEST_FAILED;
    SecureZeroMemory(szPassword, sizeof(szPassword));
    return nResult;
}

INT Bidi_ReadMiddleServerScreen(HANDLE hPrinter, const DEVOPTION* pDevOption, BYTE* pBuffer, DWORD cbBuffer,
                                DWORD* pcbScreen) {
    // Outputs are cleared before the arguments are checked, so every failure leaves a count of 0
    // wherever a count pointer was given.
    if (pBuffer && cbBuffer)
        ZeroMemory(pBuffer, cbBuffer);
    if (pcbScreen)
        *pcbScreen = 0;
    if (!pBuffer || !cbBuffer || !pcbScreen)
        return VXO_BAD_ARGUMENT;
    CHAR szAddress[kAddressChars];
    Bidi_GetDeviceAddress(hPrinter, pDevOption, szAddress, sizeof(szAddress));
    DeviceSession s(szAddress);
    if (!s.Open())
        return s.Result();
    auto pfn = VXLK_Entry<PFN_Vxo_GetMiddleServerScreen>(VXO_GET_MIDDLESERVER_SCREEN);
    DWORD cb = 0;
    INT nResult = pfn ? pfn(s.Handle(), pBuffer, cbBuffer, &cb) : VXO_REQUEST_FAILED;
    // The device's count is outside input: never beyond the buffer.
    *pcbScreen = nResult == VXO_OK ? (cb < cbBuffer ? cb : cbBuffer) : 0;
    return nResult;
}

INT Bidi_RefreshCapability(LPCSTR pszAddress, LPVOID pCom) {
    DeviceSession s(pszAddress);
    if (!s.Open())
        return 0;
    // The mode is ignored: 1 means the device answered, not that its type could be read.
    ReadCapability(s, pCom);
    return 1;
}

extern "C" {

__declspec(dllexport) INT WINAPI
    Bidi_PrintStart_GetAuthCapability(HANDLE hPrinter, LPCWSTR pszPrinterName, LPVOID pCom,
                                      PDEVOPTION pDevOption, BYTE* pbBuf, DWORD cbBuf) {
    UNREFERENCED_PARAMETER(pszPrinterName);
    if (pbBuf && cbBuf)
        ZeroMemory(pbBuf, cbBuf);
    CHAR szAddress[kAddressChars];
    Bidi_GetDeviceAddress(hPrinter, pDevOption, szAddress, sizeof(szAddress));
    if (pbBuf && cbBuf) {
        // Cuts a long address to fit: 20 characters into a 16-byte buffer copies 15, and the last
        // byte stays null from the clearing above.
        DWORD n = static_cast<DWORD>(strlen(szAddress));
        memcpy(pbBuf, szAddress, n < cbBuf - 1 ? n : cbBuf - 1);
    }
    // The device is contacted only when this setting is 0. The entry returns 1 either way, so the
    // result does not tell whether the capability was refreshed.
    if (pDevOption && pDevOption->nAutoAcquisition == 0) {
        DeviceSession s(szAddress);
        if (s.Open())
            ReadCapability(s, pCom);
    }
    return 1;
}

__declspec(dllexport) INT WINAPI
    Bidi_PrintStart_IsCommunicate(HANDLE hPrinter, PDEVOPTION pDevOption, LPVOID pCom, LPCSTR pszAddress,
                                  INT* pnAuthType) {
    UNREFERENCED_PARAMETER(hPrinter);
    UNREFERENCED_PARAMETER(pDevOption);
    DeviceSession s(pszAddress);
    if (!s.Open())
        return 0;
    // A device that answers with an unknown type still gives 1, with *pnAuthType set to 0. When no
    // session opens, *pnAuthType is not touched.
    INT nMode = ReadCapability(s, pCom);
    if (pnAuthType)
        *pnAuthType = nMode;
    return 1;
}

__declspec(dllexport) INT WINAPI
    Bidi_PrintStart_VerifyAndEncryptKey(HANDLE hPrinter, LPCSTR pszAddress, LPVOID pCom, POEMDEV pOem,
                                        PDEVOPTION pDevOption, LPSTR pszErrorName, DWORD cbErrorName,
                                        INT fMiddleServer) {
    UNREFERENCED_PARAMETER(pCom);
    if (pszErrorName && cbErrorName)
        ZeroMemory(pszErrorName, cbErrorName);
    if (!pOem)
        return VXO_BAD_ARGUMENT;
    DeviceSession s(pszAddress);
    if (!s.Open())
        return s.Result();
    INT nResult = Bidi_LoginUser(hPrinter, s.Handle(), pOem, fMiddleServer);
    if (nResult != VXO_OK) {
        // The name belongs to the failed login, so it is fetched while the same session is still
        // open. After a failed connect the name stays empty and only the code tells the reason.
        if (auto pfnName = VXLK_Entry<PFN_Vxo_GetLastErrorName>(VXO_GET_LAST_ERROR_NAME))
            if (pszErrorName && cbErrorName)
                pfnName(s.Handle(), pszErrorName, cbErrorName);
        if (pszErrorName && cbErrorName)
            pszErrorName[cbErrorName - 1] = 0;
        return nResult;
    }
    // The outcome of this step is dropped: once the login succeeded the entry returns VXO_OK even
    // if the encryption setting could not be fetched.
    if (NeedsEncryptionKey(pOem, pDevOption))
        FetchEncryptionKey(hPrinter, s, pDevOption);
    return VXO_OK;
}

__declspec(dllexport) INT WINAPI
    Bidi_PrintStart_GetEncryptionKey(HANDLE hPrinter, LPCSTR pszAddress, LPVOID pCom, POEMDEV pOem,
                                     PDEVOPTION pDevOption) {
    UNREFERENCED_PARAMETER(pCom);
    // Checked before the session is built, so a job without secure print causes no network
    // traffic. The result 0 therefore means either not needed or not obtained.
    if (!NeedsEncryptionKey(pOem, pDevOption))
        return 0;
    DeviceSession s(pszAddress);
    // Open is tested first, so the fetch never sees a null handle. No login is made on this path.
    return s.Open() && FetchEncryptionKey(hPrinter, s, pDevOption) ? 1 : 0;
}

} // extern "C"
