// A stand-in of the UI procedure library for the UI core's print-time steps: the popups, the form file
// requests and the device communication answer from a script in the environment and log each request (one
// line in the call log of the recording driver).
//
// Script (environment, each list answered in order, the last answer repeating):
//   WDRX7T_STANDIN_POPUP      results of the two authentication dialogs ("1,1"; default 2, cancelled)
//   WDRX7T_STANDIN_USER       user name a confirmed dialog writes into the private settings
//   WDRX7T_STANDIN_VERIFY     results of the device check, "code" or "code:ErrorName"
//   ("7:AuthIllegalPassword,0") WDRX7T_STANDIN_AUTHTYPE   the authentication type name of the capability
//   cache ("Device", ...) WDRX7T_STANDIN_COMMUNICATE 1 (default) or 0 WDRX7T_STANDIN_BLANK      answer of the
//   blank-page dialog (default 6, print) WDRX7T_STANDIN_FORMFILE   path the form file dialog chooses (empty:
//   cancelled), ASCII; WDRX7T_STANDIN_FORMNAME
//                             the form name it gives
//   WDRX7T_STANDIN_CHECKFORM  answer of the form file check (default 1)
//   WDRX7T_STANDIN_PAGEANSWER answer of every page procedure (default 1; the colour messages get 0)
//   WDRX7T_STANDIN_TITLE      the display string every title key gets (empty: none found)
//   WDRX7T_STANDIN_HFSIZE     size the header/footer and overlay-list buffers are asked with (default 0:
//                             the sizes are not exported in effect)
//   WDRX7T_STANDIN_SHEETINIT  answer of the sheets' first exchange with the printer (default 1, failed);
//                             "0" succeeds and reports two options (values 5 and 6) and ten tray records
//                             (byte i of the first 480 of DEVOPTION set to i % 251 + 1)
//   WDRX7T_STANDIN_AUTOACQ    automatic acquisition of the factory device settings (default 0, off)
//   WDRX7T_STANDIN_PRINTERINIT answer of the printer initialisation's first exchange (default 1, failed);
//                             "0" succeeds and reports one option, the first, at its value 1
#include <windows.h>

#include <commctrl.h>
#include <prsht.h>

#include <cstring>
#include <string>
#include <vector>

#include <drvrecords.h>
#include <udccontext.h>

#include "../../printdc/recorder/call_log.hpp"

namespace {

using recorder::LogLine;
using recorder::Setting;
using recorder::Utf8;

std::vector<std::string> List(const WCHAR* pszName) {
    std::vector<std::string> items;
    std::string text = Setting(pszName);
    size_t at = 0;
    while (!text.empty() && at <= text.size()) {
        size_t comma = text.find(',', at);
        items.push_back(text.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        if (comma == std::string::npos) {
            break;
        }
        at = comma + 1;
    }
    return items;
}

// The n-th answer of a list (the last one repeating); fallback without a list.
std::string Nth(const WCHAR* pszName, int& n, const std::string& fallback) {
    std::vector<std::string> items = List(pszName);
    if (items.empty()) {
        return fallback;
    }
    size_t i = static_cast<size_t>(n) < items.size() ? static_cast<size_t>(n) : items.size() - 1;
    ++n;
    return items[i];
}

std::u16string Wide(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

int g_popups = 0;
int g_verifies = 0;

struct VxlkCom {
    DWORD cbSize = 1192;
    BYTE abPad[4] = {};
    BYTE* pConfig = nullptr;
    BYTE abPad2[8] = {};
    BYTE* pCapability = nullptr;
};

} // namespace

extern "C" {

__declspec(dllexport) void WINAPI GetCompanyName(LPWSTR pszBuffer, INT cchBuffer) {
    if (pszBuffer && cchBuffer > 0) {
        lstrcpynW(pszBuffer, TEXT("ORVANTE"), cchBuffer);
    }
}

__declspec(dllexport) DWORD WINAPI Prc_GetDriverVersion(void) {
    return 0x100;
}

// Factory settings: the records as the UI core made them, automatic acquisition as WDRX7T_STANDIN_AUTOACQ
// says (default off).
__declspec(dllexport) INT WINAPI Prc_ResetDocDMode(PDEVMODEW, POEMDEV, LPVOID, LPCWSTR) {
    return 1;
}

__declspec(dllexport) INT WINAPI Prc_ResetDevDMode(PDEVDMODE pDevice, LPVOID, LPCWSTR) {
    if (pDevice) {
        pDevice->DevOption.nAutoAcquisition =
            static_cast<SHORT>(std::atoi(Setting(TEXT("WDRX7T_STANDIN_AUTOACQ")).c_str()));
    }
    return 1;
}

// The printer initialisation's steps of this library, logged.
__declspec(dllexport) BOOL WINAPI Prc_RegDefWMarkW(LPCWSTR pszPrinterName) {
    LogLine("Prc_RegDefWMarkW(" + Utf8(pszPrinterName) + ")");
    return TRUE;
}

__declspec(dllexport) BOOL WINAPI SetEasySetPreset(LPCWSTR pszPrinterName) {
    LogLine("SetEasySetPreset(" + Utf8(pszPrinterName) + ")");
    return TRUE;
}

__declspec(dllexport) BOOL WINAPI SetUIAesKeyInfo(HANDLE hPrinter) {
    LogLine(std::string("SetUIAesKeyInfo(") + (hPrinter ? "printer" : "null") + ")");
    return TRUE;
}

__declspec(dllexport) INT WINAPI
    Bidi_PrnterEvent_Initialize(HANDLE hPrinter, LPCWSTR pszPrinterName, LPVOID pCom, POEMDEV pOemDev,
                                PDEVOPTION pDevOption) {
    std::string answer = Setting(TEXT("WDRX7T_STANDIN_PRINTERINIT"));
    INT result = answer.empty() ? 1 : std::atoi(answer.c_str());
    LogLine("Bidi_PrnterEvent_Initialize(" + Utf8(pszPrinterName) + (hPrinter ? ", printer" : ", null") +
            (pCom ? ", record" : ", none") + (pOemDev ? ", settings" : ", none") +
            ") = " + std::to_string(result));
    if (result == 0 && pDevOption) {
        pDevOption->nOptionCount = 1;
        pDevOption->nOptionIndex[0] = 1;
    }
    return result;
}

__declspec(dllexport) LPVOID WINAPI VXLKCom_Create() {
    auto* p = static_cast<BYTE*>(GlobalAlloc(GPTR, 1192));
    if (!p) {
        return nullptr;
    }
    DWORD cb = 1192;
    memcpy(p, &cb, 4);
    BYTE* pConfig = p + 40;
    BYTE* pCapability = p + 384;
    memcpy(p + 8, &pConfig, sizeof(pConfig));
    memcpy(p + 24, &pCapability, sizeof(pCapability));
    std::string type = Setting(TEXT("WDRX7T_STANDIN_AUTHTYPE"));
    strncpy(reinterpret_cast<char*>(pCapability + 16), type.c_str(), 31);
    LogLine("VXLKCom_Create(authtype=" + type + ")");
    return p;
}

__declspec(dllexport) INT WINAPI VXLKCom_Delete(LPVOID p) {
    LogLine("VXLKCom_Delete()");
    if (!p) {
        return 0;
    }
    GlobalFree(p);
    return 1;
}

__declspec(dllexport) INT WINAPI
    Bidi_PrintStart_GetAuthCapability(HANDLE, LPCWSTR pszPrinter, LPVOID, PDEVOPTION, BYTE* pBuf, DWORD cb) {
    if (pBuf) {
        ZeroMemory(pBuf, cb);
    }
    LogLine("Bidi_PrintStart_GetAuthCapability(printer=" + Utf8(pszPrinter) + ", size=" + std::to_string(cb) +
            ")");
    return 1;
}

__declspec(dllexport) INT WINAPI
    Bidi_PrintStart_IsCommunicate(HANDLE, PDEVOPTION, LPVOID, LPCSTR pszAddress, INT* pnType) {
    std::string answer = Setting(TEXT("WDRX7T_STANDIN_COMMUNICATE"));
    if (pnType) {
        *pnType = 3;
    }
    LogLine(std::string("Bidi_PrintStart_IsCommunicate(address=") + (pszAddress ? pszAddress : "") + ")");
    return answer == "0" ? 0 : 1;
}

__declspec(dllexport) INT WINAPI
    Bidi_PrintStart_VerifyAndEncryptKey(HANDLE, LPCSTR pszAddress, LPVOID, POEMDEV pOem, PDEVOPTION,
                                        LPSTR pszError, DWORD cbError, INT bMiddle) {
    std::string item = Nth(TEXT("WDRX7T_STANDIN_VERIFY"), g_verifies, "0");
    size_t colon = item.find(':');
    int code = std::atoi(item.substr(0, colon).c_str());
    std::string name = colon == std::string::npos ? "" : item.substr(colon + 1);
    if (pszError && cbError > 0) {
        strncpy(pszError, name.c_str(), cbError - 1);
        pszError[cbError - 1] = 0;
    }
    LogLine(std::string("Bidi_PrintStart_VerifyAndEncryptKey(address=") + (pszAddress ? pszAddress : "") +
            ", user=" + (pOem ? Utf8(pOem->szAuthUserName, 81) : "") + ", middle=" + std::to_string(bMiddle) +
            ") -> " + std::to_string(code));
    return code;
}

__declspec(dllexport) INT WINAPI
    Bidi_PrintStart_GetEncryptionKey(HANDLE, LPCSTR, LPVOID, POEMDEV, PDEVOPTION) {
    LogLine("Bidi_PrintStart_GetEncryptionKey()");
    return 1;
}

static INT Popup(const char* pszName, BYTE* pReq) {
    POEMDEV pOem = nullptr;
    if (pReq) {
        memcpy(&pOem, pReq, sizeof(pOem));
    }
    int result = std::atoi(Nth(TEXT("WDRX7T_STANDIN_POPUP"), g_popups, "2").c_str());
    std::string user = Setting(TEXT("WDRX7T_STANDIN_USER"));
    if (result == 1 && pOem && !user.empty()) {
        std::u16string w = Wide(user);
        ZeroMemory(pOem->szAuthUserName, sizeof(pOem->szAuthUserName));
        memcpy(pOem->szAuthUserName, w.data(), std::min<size_t>(w.size(), 80) * 2);
        pOem->nUserAuthMode = 1;
    }
    LogLine(std::string(pszName) + "(user=" + (pOem ? Utf8(pOem->szAuthUserName, 81) : "") + ") -> " +
            std::to_string(result));
    return result;
}

__declspec(dllexport) INT WINAPI Popup_UserAuthenticDlg(BYTE* pReq) {
    return Popup("Popup_UserAuthenticDlg", pReq);
}

__declspec(dllexport) INT WINAPI Popup_MiddleServerAuthenticDlg(BYTE* pReq) {
    return Popup("Popup_MiddleServerAuthenticDlg", pReq);
}

__declspec(dllexport) INT WINAPI Popup_ChkBlankRatioDlg(BYTE* pReq) {
    LPCWSTR pszPages = nullptr;
    POEMDEV pOem = nullptr;
    if (pReq) {
        memcpy(&pOem, pReq, sizeof(pOem));
        memcpy(&pszPages, pReq + 16, sizeof(pszPages));
    }
    std::string answer = Setting(TEXT("WDRX7T_STANDIN_BLANK"));
    int result = answer.empty() ? IDYES : std::atoi(answer.c_str());
    LogLine("Popup_ChkBlankRatioDlg(pages=" + Utf8(pszPages) +
            ", ratio=" + std::to_string(pOem ? pOem->nChkBlankRatio : -1) + ") -> " + std::to_string(result));
    return result;
}

__declspec(dllexport) INT WINAPI GetFormFileName(BYTE* pReq) {
    DWORD dwMode = 0;
    DWORD dwShared = 0;
    memcpy(&dwMode, pReq, 4);
    memcpy(&dwShared, pReq + 684, 4);
    std::string path = Setting(TEXT("WDRX7T_STANDIN_FORMFILE"));
    LogLine("GetFormFileName(mode=" + std::to_string(dwMode) + ", shared=" + std::to_string(dwShared) +
            ", folder=" + Utf8(reinterpret_cast<const WCHAR*>(pReq + 688), 260) + ") -> " + path);
    if (path.empty()) {
        return 0;
    }
    std::u16string wp = Wide(path);
    ZeroMemory(pReq + 36, 520);
    memcpy(pReq + 36, wp.data(), std::min<size_t>(wp.size(), 259) * 2);
    WCHAR szName[64] = {};
    GetEnvironmentVariableW(TEXT("WDRX7T_STANDIN_FORMNAME"), szName, 63);
    memcpy(pReq + 556, szName, sizeof(szName));
    return 1;
}

__declspec(dllexport) INT WINAPI CheckFormFile(HANDLE, POEMDEV, PDEVOPTION) {
    std::string answer = Setting(TEXT("WDRX7T_STANDIN_CHECKFORM"));
    int result = answer.empty() ? 1 : std::atoi(answer.c_str());
    LogLine("CheckFormFile() -> " + std::to_string(result));
    return result;
}

// ---- Sheets ---------------------------------------------------------------------------------------------

__declspec(dllexport) INT WINAPI
    SetDispStringSingle(HINSTANCE, LPCSTR pszSection, LPCSTR pszKey, LPWSTR pszText) {
    std::string title = Setting(TEXT("WDRX7T_STANDIN_TITLE"));
    LogLine(std::string("SetDispStringSingle(") + (pszSection ? pszSection : "") + ", " +
            (pszKey ? pszKey : "") + ")");
    if (!pszText || title.empty()) {
        return 0;
    }
    std::u16string w = Wide(title.substr(0, 350));
    memcpy(pszText, w.c_str(), (w.size() + 1) * sizeof(WCHAR));
    return 1;
}

__declspec(dllexport) DWORD WINAPI VXLK_Sizeof_HeaderFooter() {
    return static_cast<DWORD>(std::atoi(Setting(TEXT("WDRX7T_STANDIN_HFSIZE")).c_str()));
}

__declspec(dllexport) DWORD WINAPI VXLK_Sizeof_OverlayList() {
    return static_cast<DWORD>(std::atoi(Setting(TEXT("WDRX7T_STANDIN_HFSIZE")).c_str()));
}

static INT SheetsInit(const char* pszName, PDEVOPTION pDevOption, DWORD* pdwFlags) {
    std::string answer = Setting(TEXT("WDRX7T_STANDIN_SHEETINIT"));
    int result = answer.empty() ? 1 : std::atoi(answer.c_str());
    if (result == 0 && pDevOption) {
        pDevOption->nOptionCount = 2;
        pDevOption->nOptionIndex[0] = 5;
        pDevOption->nOptionIndex[1] = 6;
        BYTE* pTrays = reinterpret_cast<BYTE*>(pDevOption);
        for (int i = 0; i < 480; i++) {
            pTrays[i] = static_cast<BYTE>(i % 251 + 1);
        }
        if (pdwFlags) {
            *pdwFlags = 1;
        }
    }
    LogLine(std::string(pszName) + "() -> " + std::to_string(result));
    return result;
}

__declspec(dllexport) INT WINAPI
    Bidi_DocumentPropertySheets_Init(HANDLE, LPCWSTR, LPVOID, PDEVOPTION pDevOption, LPBYTE, POEMDEV) {
    return SheetsInit("Bidi_DocumentPropertySheets_Init", pDevOption, nullptr);
}

__declspec(dllexport) INT WINAPI
    Bidi_DevicePropertySheets_Init(HANDLE, LPCWSTR, LPVOID, PDEVOPTION pDevOption, LPBYTE, POEMDEV,
                                   DWORD* pdwFlag1, DWORD*, DWORD*) {
    return SheetsInit("Bidi_DevicePropertySheets_Init", pDevOption, pdwFlag1);
}

// The clearing of a per-user settings cache that the document sheets look for when they store a result.
__declspec(dllexport) VOID WINAPI ClearLevel9Cache() {
    LogLine("ClearLevel9Cache()");
}

// Every message of a page, with its arguments; at WM_INITDIALOG also whether the window's DWLP_USER already
// holds the page record and whether that record's lParam is a sheet context of the UI core.
static INT_PTR PageProc(const char* pszName, HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    std::string line = std::string(pszName) + "(msg=" + std::to_string(uMsg) +
                       ", wParam=" + std::to_string(static_cast<unsigned long long>(wParam)) +
                       ", lParam=" + std::to_string(static_cast<long long>(lParam));
    if (uMsg == WM_INITDIALOG && lParam) {
        auto* psp = reinterpret_cast<LPCPROPSHEETPAGEW>(lParam);
        LONG_PTR user = GetWindowLongPtrW(hWnd, DWLP_USER);
        const auto* ctx = reinterpret_cast<const UDCCONTEXT*>(psp->lParam);
        line += std::string(", user=") + (user == lParam ? "page" : "other");
        line += std::string(", context=") + (ctx && ctx->pSelf == ctx && ctx->cbSize == UDCCONTEXT_SIZE
                                                 ? std::to_string(ctx->wKind)
                                                 : "none");
    }
    if (uMsg == WM_NOTIFY && lParam) {
        line += ", code=" + std::to_string(static_cast<int>(reinterpret_cast<const NMHDR*>(lParam)->code));
    }
    std::string answer = Setting(TEXT("WDRX7T_STANDIN_PAGEANSWER"));
    INT_PTR result = answer.empty() ? 1 : std::atoi(answer.c_str());
    // The colour messages answer with a brush: none, so the page draws as a dialog does.
    if (uMsg >= WM_CTLCOLORMSGBOX && uMsg <= WM_CTLCOLORSTATIC) {
        result = 0;
    }
    LogLine(line + ") -> " + std::to_string(static_cast<long long>(result)));
    return result;
}

#define STANDIN_PAGE(name)                                                                                   \
    __declspec(dllexport) INT_PTR CALLBACK name(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {        \
        return PageProc(#name, hWnd, uMsg, wParam, lParam);                                                  \
    }
STANDIN_PAGE(Prc_DocMyTabProc)
STANDIN_PAGE(Prc_DocPaper1Proc)
STANDIN_PAGE(Prc_DocPaper2Proc)
STANDIN_PAGE(Prc_DocCoverPageProc)
STANDIN_PAGE(Prc_DocWOProc)
STANDIN_PAGE(Prc_DocQualityProc)
STANDIN_PAGE(Prc_DocOtherProc)
STANDIN_PAGE(Prc_PrnDeviceOptionProc)
STANDIN_PAGE(Prc_PrnSettingsProc)
#undef STANDIN_PAGE

} // extern "C"
