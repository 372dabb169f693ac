// The printer's lists read through its web service for the pages: the registered copy-protect stamps, the
// resident colour profiles, the stored overlays and the header/footer settings.
// The client's answers come from the device: counts are clamped to the list's room and names are cut and
// terminated inside their fields.
#include <windows.h>

#include <cstring>
#include <optional>
#include <vector>

#include <authcomm.h>
#include <uicrypt.h>

#include "authdlgs.h"
#include "bidi.h"
#include "devlists.h"
#include "vxlk_binding.h"
#include "waitwnd.h"

#include "../framework/uimsgbox.h"
#include "../framework/uisheet.h"
#include "../framework/uisheetwork.h"
#include "../overlay/ovldevlist.h"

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

// Copies a client field into a field of the answer: at most N - 1 bytes, ended inside the field.
template <size_t M, size_t N> void TakeField(CHAR (&dst)[N], const CHAR (&src)[M]) {
    const size_t cb = strnlen(src, M < N - 1 ? M : N - 1);
    memcpy(dst, src, cb);
    dst[cb] = 0;
}

// A file-information list of the device: fill(entry, index) for at most nMax of the client's entries (a
// negative count is none). With bWait the wait window shows over hWnd while the device is asked, when the
// web-service client is there. The client's result; the failure's message shown after the window is gone.
template <typename Fill>
INT FileInfoList(HWND hWnd, HANDLE hPrinter, const DEVOPTION* pDevOption, const OEMDEV* pOemDev,
                 VXOENTRY nEntry, INT nMax, BOOL bEvery, BOOL bWait, INT* pnTaken, Fill fill) {
    *pnTaken = 0;
    INT nResult = VXO_UNREACHABLE;
    {
        std::optional<VxlkWaitWindow> wait;
        if (bWait && VXLK_GetLibrary())
            wait.emplace(hWnd);
        ListSession s(hPrinter, pDevOption, pOemDev);
        nResult = s.Result();
        VXOFILEINFO* pItems = nullptr;
        INT nCount = 0;
        if (nResult == VXO_OK) {
            auto pfn = VXLK_Entry<PFN_Vxo_GetFileInfoList>(nEntry);
            nResult = pfn ? pfn(s.Handle(), &pItems, &nCount) : VXO_REQUEST_FAILED;
        }
        if (nResult == VXO_OK && pItems) {
            const INT n = nCount < 0 ? 0 : nCount > nMax ? nMax : nCount;
            for (INT i = 0; i < n; ++i)
                fill(pItems[i], i);
            *pnTaken = n;
        }
        if (pItems)
            if (auto pfnFree = VXLK_Entry<PFN_Vxo_Free>(VXO_FREE))
                pfnFree(pItems);
    }
    if (nResult != VXO_OK)
        ShowFailure(hWnd, nResult, bEvery);
    return nResult;
}

INT CopyProtectList(HWND hWnd, HANDLE hPrinter, const DEVOPTION* pDevOption, const OEMDEV* pOemDev,
                    PDEVCPLIST pList, BOOL bEvery) {
    if (!pList)
        return 0;
    ZeroMemory(pList, sizeof(*pList));
    INT n = 0;
    const INT nResult =
        FileInfoList(hWnd, hPrinter, pDevOption, pOemDev, VXO_GET_COPYPROTECT_LIST, DEVCPLIST_ENTRIES, bEvery,
                     FALSE, &n, [&](const VXOFILEINFO& item, INT i) {
                         pList->aEntries[i].dwNumber = item.dwNumber;
                         pList->aEntries[i].bOn = item.bOn ? 1 : 0;
                         TakeField(pList->aEntries[i].szName, item.szName);
                     });
    pList->nCount = static_cast<SHORT>(n);
    return nResult == VXO_OK ? 1 : 0;
}

// The overlay answer into the sheet's answer buffer (zero-filled first; a 16-bit count and records of 184
// bytes: number, registered flag, name, paper, orientation, colour, date, resolution), the fetched flag set
// when the printer answered. 1 on success.
INT OverlayList(HWND hWnd, HANDLE hPrinter, const DEVOPTION* pDevOption, const OEMDEV* pOemDev,
                LPBYTE pSheetWork, BOOL bEvery) {
    auto* pWork = reinterpret_cast<PSHEETWORK>(pSheetWork);
    if (!pWork)
        return 0;
    BYTE* pAnswer = SheetWork_Read<BYTE*>(pWork, SHEETWORK_OVERLAYLIST);
    const DWORD cb = SheetWork_Read<DWORD>(pWork, SHEETWORK_OVERLAYLIST_SIZE);
    if (!pAnswer || cb < DEVOVL_ANSWER_BYTES)
        return 0;
    ZeroMemory(pAnswer, DEVOVL_ANSWER_BYTES);
    SheetWork_Write<INT>(pWork, SHEETWORK_OVL_DEVFETCHED, 0);
    auto put = [](BYTE* pRecord, size_t at, const CHAR* pszSrc, size_t cbSrc, size_t cbField) {
        const size_t n = strnlen(pszSrc, cbSrc < cbField - 1 ? cbSrc : cbField - 1);
        memcpy(pRecord + at, pszSrc, n);
    };
    INT n = 0;
    const INT nResult = FileInfoList(hWnd, hPrinter, pDevOption, pOemDev, VXO_GET_OVERLAY_LIST,
                                     DEVOVL_NUMBERS, bEvery, FALSE, &n, [&](const VXOFILEINFO& item, INT i) {
                                         BYTE* r = pAnswer + 4 + static_cast<size_t>(i) * DEVOVL_RECORD_BYTES;
                                         memcpy(r, &item.dwNumber, sizeof(item.dwNumber));
                                         r[4] = item.bOn ? 1 : 0;
                                         put(r, 5, item.szName, sizeof(item.szName), 32);
                                         put(r, 37, item.szPaper, sizeof(item.szPaper), 32);
                                         put(r, 69, item.szOrientation, sizeof(item.szOrientation), 32);
                                         put(r, 101, item.szColor, sizeof(item.szColor), 32);
                                         memcpy(r + 134, &item.nYear, sizeof(item.nYear));
                                         put(r, 136, item.szMonth, sizeof(item.szMonth), 8);
                                         put(r, 144, item.szDay, sizeof(item.szDay), 8);
                                         put(r, 152, item.szResolution, sizeof(item.szResolution), 32);
                                     });
    const SHORT nCount = static_cast<SHORT>(n);
    memcpy(pAnswer, &nCount, sizeof(nCount));
    if (nResult != VXO_OK)
        return 0;
    SheetWork_Write<INT>(pWork, SHEETWORK_OVL_DEVFETCHED, 1);
    return 1;
}

// The header/footer settings into the sheet's list buffer (a 16-bit count and entries of 1,000 bytes, the
// rest zero), the fetched flag set when the printer answered. Each of the client's texts is one setting,
// its fields separated by ';': state, name, date format, time format, header text, its four switches (user
// name, date and time, serial number, job number), footer text, its four switches. The answer is built
// aside and replaces the buffer only on success: a failed request keeps the last list and its flag. 1 on
// success.
INT HeaderFooterList(HWND hWnd, HANDLE hPrinter, const DEVOPTION* pDevOption, const OEMDEV* pOemDev,
                     LPBYTE pSheetWork, BOOL bEvery) {
    constexpr DWORD kListBytes = 20004, kEntryBytes = 1000;
    constexpr INT kEntries = 20;
    static const struct {
        size_t at, width;
    } kFields[] = {{0, 34},   {34, 326}, {360, 32},  {392, 32}, {424, 160}, {584, 32}, {616, 32},
                   {648, 32}, {680, 32}, {712, 160}, {872, 32}, {904, 32},  {936, 32}, {968, 32}};
    auto* pWork = reinterpret_cast<PSHEETWORK>(pSheetWork);
    if (!pWork)
        return 0;
    BYTE* pList = SheetWork_Read<BYTE*>(pWork, SHEETWORK_HEADERFOOTER);
    const DWORD cb = SheetWork_Read<DWORD>(pWork, SHEETWORK_HEADERFOOTER_SIZE);
    if (!pList || cb < kListBytes)
        return 0;
    std::vector<BYTE> answer(kListBytes, 0);
    INT n = 0;
    INT nResult = VXO_UNREACHABLE;
    {
        ListSession s(hPrinter, pDevOption, pOemDev);
        nResult = s.Result();
        LPSTR pTexts = nullptr;
        INT nCount = 0;
        if (nResult == VXO_OK) {
            auto pfn = VXLK_Entry<PFN_Vxo_GetTextList>(VXO_GET_HEADERFOOTER_LIST);
            nResult = pfn ? pfn(s.Handle(), &pTexts, &nCount) : VXO_REQUEST_FAILED;
        }
        if (nResult == VXO_OK && pTexts) {
            const INT nMax = nCount < 0 ? 0 : nCount > kEntries ? kEntries : nCount;
            // The list ends with an empty text; the count stops it earlier.
            for (const CHAR* p = pTexts; n < nMax && *p; p += strlen(p) + 1, ++n) {
                BYTE* pEntry = answer.data() + 4 + static_cast<size_t>(n) * kEntryBytes;
                const CHAR* pField = p;
                for (const auto& f : kFields) {
                    const CHAR* pEnd = strchr(pField, ';');
                    const size_t cbField = pEnd ? static_cast<size_t>(pEnd - pField) : strlen(pField);
                    memcpy(pEntry + f.at, pField, cbField < f.width - 1 ? cbField : f.width - 1);
                    if (!pEnd)
                        break;
                    pField = pEnd + 1;
                }
            }
        }
        if (pTexts)
            if (auto pfnFree = VXLK_Entry<PFN_Vxo_Free>(VXO_FREE))
                pfnFree(pTexts);
    }
    if (nResult != VXO_OK) {
        ShowFailure(hWnd, nResult, bEvery);
        return 0;
    }
    const SHORT nStored = static_cast<SHORT>(n);
    memcpy(answer.data(), &nStored, sizeof(nStored));
    memcpy(pList, answer.data(), kListBytes);
    SheetWork_Write<INT>(pWork, SHEETWORK_WO_HFFETCHED, 1);
    return 1;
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

extern "C" __declspec(dllexport) BOOL WINAPI
    VXLK_GetProfileList(HWND hWnd, HANDLE hPrinter, LPVOID pCom, const DEVOPTION* pDevOption,
                        const OEMDEV* pOemDev, LPBYTE pSheetWork, DEVPROFILELIST* pList) {
    UNREFERENCED_PARAMETER(pCom);
    UNREFERENCED_PARAMETER(pSheetWork);
    if (!pList)
        return FALSE;
    ZeroMemory(pList, sizeof(*pList));
    INT n = 0;
    const INT nResult = FileInfoList(hWnd, hPrinter, pDevOption, pOemDev, VXO_GET_PROFILE_LIST,
                                     DEVPROFILE_MAX, FALSE, TRUE, &n, [&](const VXOFILEINFO& item, INT i) {
                                         DEVPROFILE& p = pList->aProfiles[i];
                                         memcpy(p.szStatus, item.bOn ? "On" : "Off", item.bOn ? 3 : 4);
                                         TakeField(p.szProfileName, item.szName);
                                         TakeField(p.szFileName, item.szFileName);
                                         TakeField(p.szStorage, item.szStorage);
                                         TakeField(p.szClass, item.szClass);
                                         TakeField(p.szColorSpace, item.szSpace);
                                     });
    pList->nCount = static_cast<SHORT>(n);
    return nResult == VXO_OK ? TRUE : FALSE;
}

extern "C" __declspec(dllexport) INT WINAPI
    VXLK_GetOverlayList(HWND hWnd, HANDLE hPrinter, LPVOID pCom, const DEVOPTION* pDevOption,
                        const OEMDEV* pOemDev, LPBYTE pSheetWork) {
    UNREFERENCED_PARAMETER(pCom);
    return OverlayList(hWnd, hPrinter, pDevOption, pOemDev, pSheetWork, FALSE);
}

extern "C" __declspec(dllexport) INT WINAPI
    VXLK_GetOverlayListMsg(HWND hWnd, HANDLE hPrinter, LPVOID pCom, const DEVOPTION* pDevOption,
                           const OEMDEV* pOemDev, LPBYTE pSheetWork) {
    UNREFERENCED_PARAMETER(pCom);
    return OverlayList(hWnd, hPrinter, pDevOption, pOemDev, pSheetWork, TRUE);
}

extern "C" __declspec(dllexport) INT WINAPI
    VXLK_GetHeaderFooterList(HWND hWnd, HANDLE hPrinter, LPVOID pCom, const DEVOPTION* pDevOption,
                             const OEMDEV* pOemDev, LPBYTE pSheetWork) {
    UNREFERENCED_PARAMETER(pCom);
    return HeaderFooterList(hWnd, hPrinter, pDevOption, pOemDev, pSheetWork, FALSE);
}

extern "C" __declspec(dllexport) INT WINAPI
    VXLK_GetHeaderFooterListMsg(HWND hWnd, HANDLE hPrinter, LPVOID pCom, const DEVOPTION* pDevOption,
                                const OEMDEV* pOemDev, LPBYTE pSheetWork) {
    UNREFERENCED_PARAMETER(pCom);
    return HeaderFooterList(hWnd, hPrinter, pDevOption, pOemDev, pSheetWork, TRUE);
}
