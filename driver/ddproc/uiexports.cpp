// The exports of WDRX7T_D that the pages and the constraint engine call: the dialog hook, the wordmark, the
// capability and feature-name answers, the finishing checks and the printer's address.
#include <windows.h>
#include <winspool.h>

#include <ddprocapi.h>
#include <printerkey.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr COLORREF kWordmark = RGB(0, 60, 130);

// The wordmark "ORVANTE" in a font of the height, with its box's top left corner at (x, y) or centred on it.
void Wordmark(HDC hdc, INT x, INT y, INT nHeight, BOOL bCentred) {
    const INT nSaved = SaveDC(hdc);
    LOGFONTW lf = {};
    lf.lfHeight = -nHeight;
    lf.lfWeight = FW_BOLD;
    lstrcpynW(lf.lfFaceName, TEXT("Arial"), LF_FACESIZE);
    HFONT hFont = CreateFontIndirectW(&lf);
    if (hFont)
        SelectObject(hdc, hFont);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, kWordmark);
    SetTextAlign(hdc, bCentred ? (TA_CENTER | TA_BASELINE) : (TA_LEFT | TA_TOP));
    TextOutW(hdc, x, y, TEXT("ORVANTE"), 7);
    RestoreDC(hdc, nSaved);
    if (hFont)
        DeleteObject(hFont);
}

} // namespace

// The hook takes no message: the dialogs keep their own handling. When the Configure page (102) starts, it
// adds the Consumables button (command 1101) beside Start Up (1842), in its size and font.
extern "C" __declspec(dllexport) INT_PTR WINAPI
    DDProc_DlgProc(INT nDialogId, HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam, INT* pnHandled) {
    UNREFERENCED_PARAMETER(wParam);
    UNREFERENCED_PARAMETER(lParam);
    if (pnHandled)
        *pnHandled = 0;
    if (nDialogId == 102 && uMsg == WM_INITDIALOG && hDlg && !GetDlgItem(hDlg, 1101)) {
        HWND hStart = GetDlgItem(hDlg, 1842);
        RECT rc;
        if (hStart && GetWindowRect(hStart, &rc)) {
            MapWindowPoints(nullptr, hDlg, reinterpret_cast<LPPOINT>(&rc), 2);
            const INT w = rc.right - rc.left;
            HWND hButton = CreateWindowExW(
                0, TEXT("BUTTON"), TEXT("Consumables..."), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                rc.right + 6, rc.top, w + w / 3, rc.bottom - rc.top, hDlg,
                reinterpret_cast<HMENU>(static_cast<INT_PTR>(1101)), nullptr, nullptr);
            if (hButton) {
                SendMessageW(hButton, WM_SETFONT, SendMessageW(hDlg, WM_GETFONT, 0, 0), FALSE);
                SetWindowPos(hButton, hStart, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            }
        }
    }
    return 0;
}

// Kinds 1 to 4 and 6: the wordmark in the bottom right corner of the rectangle, where the pages leave room.
extern "C" __declspec(dllexport) void WINAPI DrawLogoImage(HDC hdc, HWND hWnd, LPRECT pRect, INT nKind) {
    if (!hdc || !pRect || (!(nKind >= 1 && nKind <= 4) && nKind != 6))
        return;
    const INT nHeight = 11;
    SIZE size = {};
    {
        const INT nSaved = SaveDC(hdc);
        LOGFONTW lf = {};
        lf.lfHeight = -nHeight;
        lf.lfWeight = FW_BOLD;
        lstrcpynW(lf.lfFaceName, TEXT("Arial"), LF_FACESIZE);
        HFONT hFont = CreateFontIndirectW(&lf);
        if (hFont)
            SelectObject(hdc, hFont);
        GetTextExtentPoint32W(hdc, TEXT("ORVANTE"), 7, &size);
        RestoreDC(hdc, nSaved);
        if (hFont)
            DeleteObject(hFont);
    }
    // The bottom right corner, or the nearest place to its left that no control of the page covers.
    const INT y = pRect->bottom - size.cy - 4;
    INT x = pRect->right - size.cx - 8;
    for (;; x -= 4) {
        if (x < pRect->left + (pRect->right - pRect->left) / 3 || y < pRect->top)
            return;
        const RECT rcLogo = {x - 2, y - 1, x + size.cx + 2, y + size.cy + 1};
        bool bFree = true;
        for (HWND hChild = hWnd ? GetWindow(hWnd, GW_CHILD) : nullptr; hChild && bFree;
             hChild = GetWindow(hChild, GW_HWNDNEXT)) {
            RECT rc, rcHit;
            if (!IsWindowVisible(hChild) || !GetWindowRect(hChild, &rc))
                continue;
            MapWindowPoints(nullptr, hWnd, reinterpret_cast<LPPOINT>(&rc), 2);
            bFree = !IntersectRect(&rcHit, &rc, &rcLogo);
        }
        if (bFree)
            break;
    }
    Wordmark(hdc, x, y, nHeight, FALSE);
}

extern "C" __declspec(dllexport) void WINAPI DrawLogoVersionTab(HDC hdc, HWND hWnd, INT x, INT y) {
    UNREFERENCED_PARAMETER(hWnd);
    if (hdc)
        Wordmark(hdc, x, y, 20, TRUE);
}

// The library adds no capability answers: the description's answer stands.
extern "C" __declspec(dllexport) BOOL WINAPI
    DDProc_DeviceCapabilities(struct _CMNDCDATA* pCmnDc, PDEVOPTITEM pDevOptItems, POEMDEV pOemDev,
                              PDEVOPTION pDevOption, WORD wCapability, LPVOID pOutput, LONG* pnAnswer) {
    UNREFERENCED_PARAMETER(pCmnDc);
    UNREFERENCED_PARAMETER(pDevOptItems);
    UNREFERENCED_PARAMETER(pOemDev);
    UNREFERENCED_PARAMETER(pDevOption);
    UNREFERENCED_PARAMETER(wCapability);
    UNREFERENCED_PARAMETER(pOutput);
    UNREFERENCED_PARAMETER(pnAnswer);
    return FALSE;
}

// No features of the constraint engine come from outside the description.
extern "C" __declspec(dllexport) LPVOID WINAPI
    DDProc_FeatureNameItemTable(LPCWSTR pszKeyword, DWORD dwOutside) {
    UNREFERENCED_PARAMETER(pszKeyword);
    UNREFERENCED_PARAMETER(dwOutside);
    return nullptr;
}

extern "C" __declspec(dllexport) LPVOID WINAPI
    DDProc_FeatureNameValuePtr(LPCWSTR pszKeyword, POEMDEV pOemDev, PDEVOPTION pDevOption, DWORD* pdwKind) {
    UNREFERENCED_PARAMETER(pszKeyword);
    UNREFERENCED_PARAMETER(pOemDev);
    UNREFERENCED_PARAMETER(pDevOption);
    UNREFERENCED_PARAMETER(pdwKind);
    return nullptr;
}

// The finishing rule of the Q8450N: the description's staple and punch positions apply on every paper and
// output size, and a changed position is always told to the user.
extern "C" __declspec(dllexport) INT WINAPI
    DDProc_Chk_ChangeMessage_Staple(const struct _PROPSHEETPAGEW* pSheet, DWORD dwCtrlId, INT nPaper,
                                    INT nOutPaper, INT nTrayRow) {
    UNREFERENCED_PARAMETER(pSheet);
    UNREFERENCED_PARAMETER(dwCtrlId);
    UNREFERENCED_PARAMETER(nPaper);
    UNREFERENCED_PARAMETER(nOutPaper);
    UNREFERENCED_PARAMETER(nTrayRow);
    return 1;
}

extern "C" __declspec(dllexport) INT WINAPI
    DDProc_Chk_ChangeMessage_Punch(const struct _PROPSHEETPAGEW* pSheet, DWORD dwCtrlId, INT nPaper,
                                   INT nOutPaper) {
    UNREFERENCED_PARAMETER(pSheet);
    UNREFERENCED_PARAMETER(dwCtrlId);
    UNREFERENCED_PARAMETER(nPaper);
    UNREFERENCED_PARAMETER(nOutPaper);
    return 1;
}

extern "C" __declspec(dllexport) INT WINAPI
    DDProc_Chk_AvailablePunch(const struct _PROPSHEETPAGEW* pSheet, INT nEdge, INT nPaper, INT nOutPaper,
                              DWORD dwCtrlId, const DEVOPTITEM* pDevOptItems) {
    UNREFERENCED_PARAMETER(pSheet);
    UNREFERENCED_PARAMETER(nEdge);
    UNREFERENCED_PARAMETER(nPaper);
    UNREFERENCED_PARAMETER(nOutPaper);
    UNREFERENCED_PARAMETER(dwCtrlId);
    UNREFERENCED_PARAMETER(pDevOptItems);
    return 1;
}

extern "C" __declspec(dllexport) INT WINAPI
    DDProc_Chk_AvailableStaple(const struct _PROPSHEETPAGEW* pSheet, DWORD dwCtrlId, INT nPaper,
                               INT nOutPaper) {
    UNREFERENCED_PARAMETER(pSheet);
    UNREFERENCED_PARAMETER(dwCtrlId);
    UNREFERENCED_PARAMETER(nPaper);
    UNREFERENCED_PARAMETER(nOutPaper);
    return 1;
}

// nDestCustomize 2: the stored address (read within its 64 characters); otherwise the host of the printer's
// port. A port without a network address (a file, a USB port) gives none.
extern "C" __declspec(dllexport) BOOL WINAPI
    DDProc_GetPrinterIPAddress(LPCWSTR pszPrinter, const DEVOPTION* pDevOption, LPSTR pszBuf, DWORD cbBuf,
                               DWORD* pdwOut) {
    if (pdwOut)
        *pdwOut = 0;
    if (!pszPrinter || !pDevOption || !pszBuf || cbBuf < 2)
        return FALSE;
    std::memset(pszBuf, 0, cbBuf);
    if (pDevOption->nDestCustomize == 2) {
        WCHAR szHost[65] = {};
        std::memcpy(szHost, pDevOption->szHostAddress, sizeof(pDevOption->szHostAddress));
        szHost[64] = 0;
        if (szHost[0] == 0)
            return FALSE;
        // Converted whole, then cut to the caller's buffer.
        CHAR szAnsi[64 * 2 + 1] = {};
        if (WideCharToMultiByte(CP_ACP, 0, szHost, -1, szAnsi, sizeof(szAnsi) - 1, nullptr, nullptr) <= 0)
            return FALSE;
        lstrcpynA(pszBuf, szAnsi, static_cast<int>(cbBuf));
        if (pdwOut)
            *pdwOut = static_cast<DWORD>(lstrlenA(pszBuf) + 1);
        return TRUE;
    }
    HANDLE hPrinter = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(pszPrinter), &hPrinter, nullptr))
        return FALSE;
    DWORD cbOut = 0;
    BOOL bOk = Udc_GetPrinterAddress(hPrinter, FALSE, pszPrinter, pszBuf, cbBuf, &cbOut);
    ClosePrinter(hPrinter);
    if (!bOk || pszBuf[0] == 0) {
        std::memset(pszBuf, 0, cbBuf);
        return FALSE;
    }
    if (pdwOut)
        *pdwOut = cbOut;
    return TRUE;
}
