// The printer's lists read through its web service for the pages: the registered copy-protect stamps.
// The client's answers come from the device: counts are clamped to the list's room and names are cut and
// terminated inside their fields.
#include <windows.h>

#include <cstring>

#include <authcomm.h>
#include <uicrypt.h>

#include "authdlgs.h"
#include "bidi.h"
#include "devlists.h"
#include "vxlk_binding.h"

#include "../framework/uimsgbox.h"

namespace {

constexpr UINT kMsgUnreachable = 152;
constexpr UINT kMsgRequestFailed = 153;
constexpr UINT kMsgLoginRefused = 441;

// A session with the device of the device options, logged in with the document's credentials when the
// device authenticates its users. The result of the first step that failed, or VXO_OK.
class ListSession {
public:
    ListSession(HANDLE hPrinter, const DEVOPTION* pDevOption, const OEMDEV* pOemDev) {
        CHAR szAddress[260];
        Bidi_GetDeviceAddress(hPrinter, pDevOption, szAddress, sizeof(szAddress));
        auto pfnConnect = VXLK_Entry<PFN_Vxo_Connect>(VXO_CONNECT);
        m_nResult = pfnConnect && szAddress[0] ? pfnConnect(szAddress, &m_h) : VXO_UNREACHABLE;
        if (m_nResult != VXO_OK) {
            m_h = nullptr;
            return;
        }
        CHAR szType[VXLKCOM_CAP_AUTHTYPE_CHARS] = {};
        auto pfnType = VXLK_Entry<PFN_Vxo_GetAuthCapability>(VXO_GET_AUTH_CAPABILITY);
        if (pfnType && pfnType(m_h, szType, sizeof(szType)) == VXO_OK && pOemDev &&
            (strcmp(szType, "Device") == 0 || strcmp(szType, "Server") == 0))
            m_nResult = Bidi_LoginUser(hPrinter, m_h, pOemDev, FALSE);
    }
    ~ListSession() {
        if (m_h)
            if (auto pfn = VXLK_Entry<PFN_Vxo_Close>(VXO_CLOSE))
                pfn(m_h);
    }
    ListSession(const ListSession&) = delete;
    ListSession& operator=(const ListSession&) = delete;
    INT Result() const { return m_nResult; }
    HVXO Handle() const { return m_h; }

private:
    VxlkLock m_lock;
    HVXO m_h = nullptr;
    INT m_nResult = VXO_UNREACHABLE;
};

// The message of a failure: a refused login always, the others with bEvery.
void ShowFailure(HWND hWnd, INT nResult, BOOL bEvery) {
    UINT nText = 0;
    if (nResult == VXO_PASSWORD_MISMATCH)
        nText = AUTHMSG_MISMATCH;
    else if (nResult == VXO_LOGIN_REFUSED)
        nText = kMsgLoginRefused;
    else if (bEvery)
        nText = nResult == VXO_UNREACHABLE ? kMsgUnreachable : kMsgRequestFailed;
    if (nText != 0)
        UiMessageBoxMsg(hWnd, AUTHMSG_CAPTION, nText, 0, MB_OK | MB_ICONWARNING, 0, 0);
}

INT CopyProtectList(HWND hWnd, HANDLE hPrinter, const DEVOPTION* pDevOption, const OEMDEV* pOemDev,
                    PDEVCPLIST pList, BOOL bEvery) {
    if (!pList)
        return 0;
    ZeroMemory(pList, sizeof(*pList));
    ListSession s(hPrinter, pDevOption, pOemDev);
    INT nResult = s.Result();
    VXOFILEINFO* pItems = nullptr;
    INT nCount = 0;
    if (nResult == VXO_OK) {
        auto pfn = VXLK_Entry<PFN_Vxo_GetFileInfoList>(VXO_GET_COPYPROTECT_LIST);
        nResult = pfn ? pfn(s.Handle(), &pItems, &nCount) : VXO_REQUEST_FAILED;
    }
    if (nResult == VXO_OK && pItems) {
        INT n = nCount < 0 ? 0 : nCount > DEVCPLIST_ENTRIES ? DEVCPLIST_ENTRIES : nCount;
        for (INT i = 0; i < n; ++i) {
            pList->aEntries[i].dwNumber = pItems[i].dwNumber;
            pList->aEntries[i].bOn = pItems[i].bOn ? 1 : 0;
            // The client's name field may be full: at most 42 bytes of it, ended inside the field.
            SIZE_T cb = 0;
            while (cb < sizeof(pItems[i].szName) && cb < sizeof(pList->aEntries[i].szName) - 1 &&
                   pItems[i].szName[cb] != 0)
                ++cb;
            memcpy(pList->aEntries[i].szName, pItems[i].szName, cb);
        }
        pList->nCount = static_cast<SHORT>(n);
    }
    if (pItems)
        if (auto pfnFree = VXLK_Entry<PFN_Vxo_Free>(VXO_FREE))
            pfnFree(pItems);
    if (nResult != VXO_OK)
        ShowFailure(hWnd, nResult, bEvery);
    return nResult == VXO_OK ? 1 : 0;
}

} // namespace

extern "C" __declspec(dllexport) INT WINAPI
    VXLK_GetCopyProtectList(HWND hWnd, HANDLE hPrinter, LPVOID pCom, const DEVOPTION* pDevOption,
                            const OEMDEV* pOemDev, LPBYTE pSheetWork, PDEVCPLIST pList) {
    UNREFERENCED_PARAMETER(pCom);
    UNREFERENCED_PARAMETER(pSheetWork);
    return CopyProtectList(hWnd, hPrinter, pDevOption, pOemDev, pList, FALSE);
}

extern "C" __declspec(dllexport) INT WINAPI
    VXLK_GetCopyProtectListMsg(HWND hWnd, HANDLE hPrinter, LPVOID pCom, const DEVOPTION* pDevOption,
                               const OEMDEV* pOemDev, LPBYTE pSheetWork, PDEVCPLIST pList) {
    UNREFERENCED_PARAMETER(pCom);
    UNREFERENCED_PARAMETER(pSheetWork);
    return CopyProtectList(hWnd, hPrinter, pDevOption, pOemDev, pList, TRUE);
}
