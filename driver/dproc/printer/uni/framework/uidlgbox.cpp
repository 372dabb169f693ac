// UI framework: the modal dialog launcher and the template copies with the GUI font.
#include "uidlgbox.h"

#include <stdlib.h>
#include <string.h>

#include "../startup/uniglobals.h"
#include "uirights.h"
#include "uisheet.h"
#include "uisheetwork.h"

namespace {

#define CLASSIC_HEADER 18u
#define EXTENDED_HEADER 26u
#define EXTENDED_STYLE_OFFSET 12u

BOOL IsExtended(const BYTE* p, DWORD cb) {
    if (cb < 4)
        return FALSE;
    DWORD dw;
    memcpy(&dw, p, 4);
    return HIWORD(dw) == 0xFFFF;
}

DWORD ReadDword(const BYTE* p, DWORD off) {
    DWORD v;
    memcpy(&v, p + off, 4);
    return v;
}

WORD ReadWord(const BYTE* p, DWORD off) {
    WORD v;
    memcpy(&v, p + off, 2);
    return v;
}

// Skips a NUL-terminated UTF-16 text within the size; FALSE when it runs past the end.
BOOL SkipString(const BYTE* p, DWORD cb, DWORD* pOff) {
    for (DWORD off = *pOff; off + 2 <= cb; off += 2) {
        if (ReadWord(p, off) == 0) {
            *pOff = off + 2;
            return TRUE;
        }
    }
    return FALSE;
}

// A menu or class field: 0x0000 (2 bytes), 0xFFFF and an ordinal (4 bytes), or a text.
BOOL SkipSzOrOrd(const BYTE* p, DWORD cb, DWORD* pOff) {
    if (*pOff + 2 > cb)
        return FALSE;
    WORD w = ReadWord(p, *pOff);
    if (w == 0x0000) {
        *pOff += 2;
        return TRUE;
    }
    if (w == 0xFFFF) {
        if (*pOff + 4 > cb)
            return FALSE;
        *pOff += 4;
        return TRUE;
    }
    return SkipString(p, cb, pOff);
}

DWORD Align4(DWORD off) {
    return (off + 3u) & ~3u;
}

// The item templates the header counts, each at a 4-byte boundary: the fixed part, class, title and
// creation data; FALSE when one of them runs past the end.
BOOL WalkItems(const BYTE* p, DWORD cb, BOOL bExtended, DWORD off) {
    const WORD cItems = ReadWord(p, bExtended ? 16 : 8);
    const DWORD cbFixed = bExtended ? 24 : 18;
    for (WORD i = 0; i < cItems; i++) {
        off = Align4(off);
        if (off > cb || cb - off < cbFixed)
            return FALSE;
        off += cbFixed;
        if (!SkipSzOrOrd(p, cb, &off) || !SkipSzOrOrd(p, cb, &off) || off + 2 > cb)
            return FALSE;
        // The creation data: a count of the bytes that follow (extended), or a size that includes its own
        // word (classic).
        const WORD wExtra = ReadWord(p, off);
        off += 2;
        DWORD cbData = wExtra;
        if (!bExtended && wExtra != 0) {
            if (wExtra < 2)
                return FALSE;
            cbData = wExtra - 2u;
        }
        if (cbData > cb - off)
            return FALSE;
        off += cbData;
    }
    return TRUE;
}

// The template's layout: where its font block starts and where its items start (past the font block, at
// the next 4-byte boundary); FALSE when a part lies past the end.
struct Layout {
    BOOL bExtended;
    DWORD dwStyle;
    DWORD cbFontFixed; // the fixed part of the font block: point size (and weight, italic, charset)
    DWORD offFont;     // 0 without DS_SETFONT
    DWORD offItems;
};

BOOL WalkTemplate(const BYTE* p, DWORD cb, Layout* pOut) {
    Layout l = {};
    l.bExtended = IsExtended(p, cb);
    const DWORD cbHeader = l.bExtended ? EXTENDED_HEADER : CLASSIC_HEADER;
    if (p == nullptr || cb < cbHeader)
        return FALSE;
    l.dwStyle = ReadDword(p, l.bExtended ? EXTENDED_STYLE_OFFSET : 0);
    l.cbFontFixed = l.bExtended ? 6 : 2;
    DWORD off = cbHeader;
    if (!SkipSzOrOrd(p, cb, &off) || !SkipSzOrOrd(p, cb, &off) || !SkipString(p, cb, &off))
        return FALSE;
    if (l.dwStyle & DS_SETFONT) {
        l.offFont = off;
        off += l.cbFontFixed;
        if (off > cb || !SkipString(p, cb, &off))
            return FALSE;
    }
    l.offItems = Align4(off);
    if (l.offItems > cb)
        l.offItems = cb; // a template without items may end before the padding
    if (!WalkItems(p, cb, l.bExtended, l.offItems))
        return FALSE;
    *pOut = l;
    return TRUE;
}

BOOL SetFont(LPBYTE pCopy, const BYTE* pSource, DWORD cbSource, DWORD cbBuffer, BOOL bExtended) {
    Layout l;
    if (!WalkTemplate(pSource, cbSource, &l) || l.bExtended != bExtended || cbBuffer < cbSource)
        return FALSE;
    if (!(l.dwStyle & DS_SETFONT))
        return TRUE;
    WORD wPoint = 0;
    WCHAR szFace[DLGBOX_FACE_CHARS] = {};
    LOGFONTW lf = {};
    UiGetGuiFontInfo(&wPoint, szFace, DLGBOX_FACE_CHARS, &lf);
    const DWORD cbFace = static_cast<DWORD>(lstrlenW(szFace) + 1) * sizeof(WCHAR);
    const DWORD offFace = l.offFont + l.cbFontFixed;
    const DWORD offItems = Align4(offFace + cbFace);
    const DWORD cbItems = cbSource - l.offItems;
    if (offItems + cbItems > cbBuffer)
        return FALSE;
    memcpy(pCopy + l.offFont, &wPoint, 2);
    if (bExtended) {
        WORD wWeight = static_cast<WORD>(lf.lfWeight);
        memcpy(pCopy + l.offFont + 2, &wWeight, 2);
        pCopy[l.offFont + 4] = lf.lfItalic;
        pCopy[l.offFont + 5] = lf.lfCharSet;
    }
    memcpy(pCopy + offFace, szFace, cbFace);
    memset(pCopy + offFace + cbFace, 0, offItems - (offFace + cbFace));
    memcpy(pCopy + offItems, pSource + l.offItems, cbItems);
    return TRUE;
}

// A zeroed local block of the template's bytes (twice its size), DS_CONTEXTHELP cleared on a classic one;
// null when the template is missing, malformed or cannot be loaded.
LPBYTE CopyWithoutContextHelp(HINSTANCE hInstance, INT nDialogId) {
    HRSRC hRes = FindResourceW(hInstance, MAKEINTRESOURCEW(nDialogId & 0xFFFF), RT_DIALOG);
    if (hRes == nullptr)
        return nullptr;
    const DWORD cb = SizeofResource(hInstance, hRes);
    LPBYTE pCopy = static_cast<LPBYTE>(LocalAlloc(LPTR, static_cast<SIZE_T>(cb) * 2));
    HGLOBAL hGlobal = LoadResource(hInstance, hRes);
    const BYTE* pSource = hGlobal ? static_cast<const BYTE*>(LockResource(hGlobal)) : nullptr;
    Layout l;
    if (pCopy != nullptr && pSource != nullptr && WalkTemplate(pSource, cb, &l)) {
        memcpy(pCopy, pSource, cb);
        if (!l.bExtended) {
            DWORD dwStyle = l.dwStyle & ~static_cast<DWORD>(DS_CONTEXTHELP);
            memcpy(pCopy, &dwStyle, 4);
        }
    } else if (pCopy != nullptr) {
        LocalFree(pCopy);
        pCopy = nullptr;
    }
    if (hGlobal != nullptr)
        FreeResource(hGlobal);
    return pCopy;
}

} // namespace

// ---- Templates --------------------------------------------------------------------------------------------

BOOL UiIsDlgTemplateWhole(const BYTE* pTemplate, DWORD cbTemplate) {
    Layout l;
    return WalkTemplate(pTemplate, cbTemplate, &l);
}

void UiGetGuiFontInfo(WORD* pwPointSize, LPWSTR pszFace, INT cchFace, LOGFONTW* pLogFont) {
    LOGFONTW lf = {};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
    if (pszFace != nullptr && cchFace > 0)
        lstrcpynW(pszFace, lf.lfFaceName, cchFace);
    if (pLogFont != nullptr)
        *pLogFont = lf;
    if (pwPointSize != nullptr) {
        HDC hdc = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
        POINT pt = {0, lf.lfHeight};
        if (hdc != nullptr) {
            SetMapMode(hdc, MM_TWIPS);
            DPtoLP(hdc, &pt, 1);
            DeleteDC(hdc);
        }
        *pwPointSize = static_cast<WORD>(abs(pt.y) / 20);
    }
}

BOOL UiSetDlgTemplateFont(LPBYTE pCopy, const BYTE* pSource, DWORD cbSource, DWORD cbBuffer) {
    return SetFont(pCopy, pSource, cbSource, cbBuffer, FALSE);
}

BOOL UiSetDlgTemplateExFont(LPBYTE pCopy, const BYTE* pSource, DWORD cbSource, DWORD cbBuffer) {
    return SetFont(pCopy, pSource, cbSource, cbBuffer, TRUE);
}

BOOL UiCopyDlgTemplate(HGLOBAL hResource, DWORD cbResource, LPVOID pBuffer, DWORD cbBuffer) {
    const BYTE* pSource = hResource ? static_cast<const BYTE*>(LockResource(hResource)) : nullptr;
    if (pSource == nullptr || pBuffer == nullptr || cbBuffer < cbResource)
        return FALSE;
    LPBYTE pCopy = static_cast<LPBYTE>(pBuffer);
    memcpy(pCopy, pSource, cbResource);
    return IsExtended(pSource, cbResource) ? UiSetDlgTemplateExFont(pCopy, pSource, cbResource, cbBuffer)
                                           : UiSetDlgTemplateFont(pCopy, pSource, cbResource, cbBuffer);
}

DWORD UiLoadDlgTemplate(HINSTANCE hInstance, INT nDialogId, LPVOID pBuffer, DWORD cbBuffer) {
    HRSRC hRes = FindResourceW(hInstance, MAKEINTRESOURCEW(nDialogId & 0xFFFF), RT_DIALOG);
    if (hRes == nullptr)
        return 0;
    const DWORD cbResource = SizeofResource(hInstance, hRes);
    DWORD cbNeeded = cbResource * 2;
    if (cbNeeded < cbResource + DLGBOX_MAX_GROWTH)
        cbNeeded = cbResource + DLGBOX_MAX_GROWTH;
    if (pBuffer == nullptr || cbBuffer < cbNeeded)
        return cbNeeded;
    HGLOBAL hGlobal = LoadResource(hInstance, hRes);
    if (hGlobal == nullptr)
        return 0;
    BOOL bOk = UiCopyDlgTemplate(hGlobal, cbResource, pBuffer, cbBuffer);
    FreeResource(hGlobal);
    return bOk ? cbNeeded : 0;
}

// ---- The launcher -----------------------------------------------------------------------------------------

namespace {

// The activation context the dialogs run in, as the isolation-aware calls keep it: made once from the
// module's manifest (resource 2); a module without one runs them in the process's default context (null).
HANDLE MakeLauncherActCtx() {
    HANDLE hActCtx = INVALID_HANDLE_VALUE;
    if (HINSTANCE hModule = GetModuleInstance()) {
        const DWORD dwError = GetLastError();
        ACTCTXW actx = {};
        actx.cbSize = sizeof(actx);
        actx.dwFlags = ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID;
        actx.hModule = hModule;
        actx.lpResourceName = MAKEINTRESOURCEW(2);
        hActCtx = CreateActCtxW(&actx);
        SetLastError(dwError);
    }
    return hActCtx == INVALID_HANDLE_VALUE ? nullptr : hActCtx;
}

HANDLE LauncherActCtx() {
    static const HANDLE s_hActCtx = MakeLauncherActCtx();
    return s_hActCtx;
}

// The dialog the launcher is about to create: the caller's procedure and the template id the dialog
// carries as its window identifier.
struct LAUNCH {
    DLGPROC pfnDlgProc;
    INT nDialogId;
};
thread_local LAUNCH* t_pLaunch = nullptr;

// The procedure the launcher creates its dialogs with. A dialog made from a copy of its template has no
// identifier of its own, yet the constraint engine knows a dialog by its GWLP_ID; so at the dialog's first
// message (WM_SETFONT, or WM_INITDIALOG without a font) the template id becomes its identifier and the
// caller's procedure becomes the dialog's procedure, and that procedure answers the message.
INT_PTR CALLBACK LaunchDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    LAUNCH* pLaunch = t_pLaunch;
    if (pLaunch == nullptr)
        return FALSE;
    t_pLaunch = nullptr;
    SetWindowLongPtrW(hDlg, GWLP_ID, pLaunch->nDialogId & 0xFFFF);
    SetWindowLongPtrW(hDlg, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(pLaunch->pfnDlgProc));
    return pLaunch->pfnDlgProc != nullptr ? pLaunch->pfnDlgProc(hDlg, uMsg, wParam, lParam) : FALSE;
}

// DialogBoxIndirectParamW with the copy, or DialogBoxParamW by id, through the launcher's procedure.
INT_PTR RunDialog(HINSTANCE hInstance, LPBYTE pCopy, HWND hParent, INT nDialogId, DLGPROC pfnDlgProc,
                  LPARAM lParam) {
    LAUNCH launch = {pfnDlgProc, nDialogId};
    LAUNCH* pOuter = t_pLaunch;
    t_pLaunch = &launch;
    const INT_PTR nResult = pCopy != nullptr
                                ? DialogBoxIndirectParamW(hInstance, reinterpret_cast<LPCDLGTEMPLATEW>(pCopy),
                                                          hParent, LaunchDlgProc, lParam)
                                : DialogBoxParamW(hInstance, MAKEINTRESOURCEW(nDialogId & 0xFFFF), hParent,
                                                  LaunchDlgProc, lParam);
    const DWORD dwError = GetLastError();
    t_pLaunch = pOuter; // a dialog that was never made took nothing
    SetLastError(dwError);
    return nResult;
}

} // namespace

extern "C" __declspec(dllexport) INT_PTR WINAPI
    MyDialogBox(HINSTANCE hInstance, HWND hParent, INT nDialogId, DLGPROC pfnDlgProc, LPARAM lParam) {
    LPCPROPSHEETPAGEW pSheet = nullptr;
    switch (nDialogId) {
    case DLGBOX_ID_EASYSETOPT:
        if (lParam != 0)
            memcpy(&pSheet, reinterpret_cast<const void*>(lParam), sizeof(pSheet));
        break;
    case DLGBOX_ID_USERSETTING_OWN:
    case DLGBOX_ID_AUTHENTICATION:
    case DLGBOX_ID_AUTHSERVER:
    case DLGBOX_ID_CHKBLANKRATIO:
    case DLGBOX_ID_MIDDLESERVER:
        break;
    default:
        pSheet = reinterpret_cast<LPCPROPSHEETPAGEW>(lParam);
        break;
    }
    BOOL bHidden = FALSE;
    DWORD dwMarker = 0;
    if (pSheet != nullptr) {
        if (PMYTABSTATE pState = SheetWork_GetMyTabState(UiGetSheetWork(pSheet))) {
            dwMarker = pState->dwMarker;
            pState->dwMarker = 0;
            pState->bModal = 1;
            bHidden = TRUE;
        }
    }

    LPBYTE pCopy = nullptr;
    OSVERSIONINFOW osvi = {};
    osvi.dwOSVersionInfoSize = sizeof(osvi);
    if (GetVersionExW(&osvi) && osvi.dwPlatformId != VER_PLATFORM_WIN32_NT) {
        DWORD cb = UiLoadDlgTemplate(hInstance, nDialogId, nullptr, 0);
        pCopy = cb ? static_cast<LPBYTE>(LocalAlloc(LPTR, cb)) : nullptr;
        if (pCopy != nullptr && UiLoadDlgTemplate(hInstance, nDialogId, pCopy, cb) == 0) {
            LocalFree(pCopy);
            pCopy = nullptr;
        }
    } else if (UiIsVistaOrLater()) {
        pCopy = CopyWithoutContextHelp(hInstance, nDialogId);
    }

    // Inside the activation context; a failed activation shows no dialog.
    INT_PTR nResult = -1;
    DWORD dwError = 0;
    ULONG_PTR ulCookie = 0;
    if (ActivateActCtx(LauncherActCtx(), &ulCookie)) {
        nResult = RunDialog(hInstance, pCopy, hParent, nDialogId, pfnDlgProc, lParam);
        dwError = GetLastError();
        DeactivateActCtx(0, ulCookie);
    } else {
        dwError = GetLastError();
    }
    if (pCopy != nullptr)
        LocalFree(pCopy);

    if (bHidden) {
        if (PMYTABSTATE pState = SheetWork_GetMyTabState(UiGetSheetWork(pSheet))) {
            pState->dwMarker = dwMarker;
            pState->bModal = 0;
        }
    }
    SetLastError(dwError);
    return nResult;
}

extern "C" __declspec(dllexport) INT_PTR WINAPI FaxCoverSheet_PopupDialog(void) {
    return -1;
}

// ---- Template variants ------------------------------------------------------------------------------------

INT DlgBox_SaveEasySetTemplate(void) {
    return GetCmnDcFeatures().nDlg_EasySet == 2 ? 220 : 167;
}

INT DlgBox_OverlayInfoTemplate(void) {
    const CMNDCFEATURE* f = &GetCmnDcFeatures();
    if (f->nOverlay_DlgType == 1 || f->nOverlay_DlgType == 2)
        return f->nSoftOverlay_DlgType == 2 ? 212 : 119;
    return 195;
}

INT DlgBox_ManageOvlFormTemplate(void) {
    return GetCmnDcFeatures().nPrinterOverlay_MgrType == 2 ? 194 : 127;
}

INT DlgBox_DateTimePageEditTemplate(void) {
    switch (GetCmnDcFeatures().nDateTimePage_DlgType) {
    case 4:
        return 224;
    case 1:
        return 2055;
    default:
        return 191;
    }
}

INT DlgBox_ManageProfileTemplate(void) {
    return GetCmnDcFeatures().nColorProfile_MgrType == 4 ? 219 : 218;
}

INT DlgBox_HeaderFooterEditTemplate(void) {
    return GetCmnDcFeatures().nHeaderFooter_DlgType == 2 ? 223 : 185;
}

INT DlgBox_CopyProtectEditTemplate(void) {
    return GetCmnDcFeatures().nCopyProtect == 256 ? 3270 : 2124;
}

INT DlgBox_ColorSettingTemplate(LPCPROPSHEETPAGEW pSheet) {
    static const INT kTemplates[9][2] = {
        // {UI core sheet, other sheet record}, for types 1 to 8, then any other type
        {123, 122},   {125, 124},   {123, 128},   {2506, 2505}, {2508, 2507},
        {2530, 2529}, {2590, 2589}, {3296, 3295}, {125, 124},
    };
    INT nType = GetCmnDcFeatures().nDlg_ColorSetting;
    const INT* row = kTemplates[nType >= 1 && nType <= 8 ? nType - 1 : 8];
    return UiIsCoreSheet(pSheet) ? row[0] : row[1];
}
