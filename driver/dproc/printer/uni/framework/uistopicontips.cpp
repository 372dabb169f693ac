// UI framework: placing, drawing and tooltips of the stop icons beside the controls a rule has stopped.
#include "uistopicontips.h"

#include <commctrl.h>

#include "../startup/uniglobals.h"
#include "uidlgctl.h"
#include "uimytabpage.h"
#include "uisheet.h"
#include "uiframework_startup.h"
#include "uitext.h"

namespace {

// Paints in two passes. ANDing the mask clears the icon's shape, where the mask is black, and
// keeps the window's own pixels where it is white; XORing the image then fills the cleared shape.
// The image has to be black outside the shape, else it would invert the background there.
void DrawPair(HWND hWnd, WORD wImage, WORD wMask) {
    HDC hdc = GetDC(hWnd);
    if (hdc == NULL)
        return;
    HBITMAP hImage = LoadBitmapW(GetImgResInst(), MAKEINTRESOURCEW(wImage));
    HBITMAP hMask = LoadBitmapW(GetImgResInst(), MAKEINTRESOURCEW(wMask));
    HDC hMem = hImage != NULL && hMask != NULL ? CreateCompatibleDC(hdc) : NULL;
    if (hMem != NULL) {
        RECT rc{};
        GetClientRect(hWnd, &rc);
        HGDIOBJ hOld = SelectObject(hMem, hMask);
        BitBlt(hdc, 0, 0, rc.right, rc.bottom, hMem, 0, 0, SRCAND);
        SelectObject(hMem, hImage);
        BitBlt(hdc, 0, 0, rc.right, rc.bottom, hMem, 0, 0, SRCINVERT);
        // GDI does not delete a bitmap that is selected into a device context, so the original one
        // goes back before the two DeleteObject calls.
        SelectObject(hMem, hOld);
        DeleteDC(hMem);
    }
    if (hImage != NULL)
        DeleteObject(hImage);
    if (hMask != NULL)
        DeleteObject(hMask);
    ReleaseDC(hWnd, hdc);
}

} // namespace

// Call this while the icons still have their layout size. ReqDrawStopInfoIcon shrinks a hidden
// icon to nothing, and a rectangle taken after that would bring it back empty.
void StoreStopIconRect(HWND hDlg, PSTOPICONINFO pIcons) {
    for (INT k = 0; pIcons != NULL && pIcons[k].dwCtrlId != 0; k++)
        DlgGetItemClientRect(hDlg, (INT)pIcons[k].dwCtrlId, &pIcons[k].rcIcon);
}

HWND HintCreateToolWnd(HWND hOwner) {
    InitCommonControls();
    return CreateWindowExW(0, TOOLTIPS_CLASSW, NULL, TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hOwner, NULL, GetImgResInst(), NULL);
}

void HintCreateCtrlToolWnds(HWND hDlg) {
    PSTOPICONINFO pIcons = UiGetStopIconTable();
    for (INT k = 0; pIcons[k].dwCtrlId != 0; k++) {
        HWND hIcon = GetDlgItem(hDlg, (INT)pIcons[k].dwCtrlId);
        // The table serves the whole process, so rows of icons in other dialogs are passed over
        // and keep their tooltips.
        if (!IsWindow(hIcon))
            continue;
        if (pIcons[k].hToolTip != NULL)
            DestroyWindow(pIcons[k].hToolTip);
        pIcons[k].hToolTip = HintCreateToolWnd(hIcon);
    }
}

HWND HintRecreateCtrlToolWnd(HWND hDlg, INT nCtrlId, PSTOPICONINFO pIcons) {
    for (INT k = 0; pIcons != NULL && pIcons[k].dwCtrlId != 0; k++) {
        if (pIcons[k].dwCtrlId != (DWORD)nCtrlId)
            continue;
        HWND hIcon = hDlg != NULL ? GetDlgItem(hDlg, nCtrlId) : NULL;
        if (!IsWindow(hIcon))
            return NULL;
        if (pIcons[k].hToolTip != NULL)
            DestroyWindow(pIcons[k].hToolTip);
        pIcons[k].hToolTip = HintCreateToolWnd(hIcon);
        return pIcons[k].hToolTip;
    }
    return NULL;
}

HWND WINAPI CreateToolWnd(HWND hDlg) {
    HintCreateCtrlToolWnds(hDlg);
    // This tooltip is not entered in the table, so UiDestroyToolWnds does not reach it; as an
    // owned window it goes away with the dialog.
    return HintCreateToolWnd(hDlg);
}

void HintDrawIconBitmaps(HWND hDlg, const DRAWITEMSTRUCT* pDraw, const STOPICONINFO* pRow) {
    UNREFERENCED_PARAMETER(hDlg);
    if (pDraw == NULL || pRow == NULL || !IsWindow(pDraw->hwndItem))
        return;
    DrawPair(pDraw->hwndItem, pRow->wImageId, pRow->wMaskId);
}

void ReqDrawStopInfoIcon(HWND hDlg, INT nCtrlId, const DRAWITEMSTRUCT* pDraw, PSTOPICONINFO pIcons) {
    HWND hIcon = GetDlgItem(hDlg, nCtrlId);
    if (!IsWindow(hIcon))
        return;
    DRAWITEMSTRUCT dis{};
    // A caller outside WM_DRAWITEM has no draw record. The one built here leaves hDC null, which
    // is enough because DrawPair gets its own device context from the window.
    if (pDraw == NULL) {
        dis.CtlType = ODT_BUTTON;
        dis.CtlID = (UINT)nCtrlId;
        dis.hwndItem = hIcon;
        GetClientRect(hIcon, &dis.rcItem);
        pDraw = &dis;
    }
    for (INT k = 0; pIcons != NULL && pIcons[k].dwCtrlId != 0; k++) {
        if (pIcons[k].dwCtrlId != (DWORD)nCtrlId)
            continue;
        if (pIcons[k].dwShow != 0) {
            // Hosted on the My Tab page, the icon goes where the My Tab layout put its control.
            RECT hosted{};
            if (MyTabIsActive(UiGetSheetContext(hDlg)) && MyTabGetCtrlPos(hDlg, nCtrlId, &hosted)) {
                MoveWindow(hIcon, hosted.left, hosted.top, hosted.right, hosted.bottom, TRUE);
            } else {
                // rcIcon holds edges while MoveWindow wants a size: {10, 20, 26, 36} becomes
                // position 10, 20 and size 16 by 16.
                const RECT& rc = pIcons[k].rcIcon;
                MoveWindow(hIcon, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, TRUE);
            }
            DlgEnableVisibleWindow(hIcon, TRUE);
            // Drawing comes last: a hidden window clips all output, and DrawPair reads the client
            // rectangle, which is empty until the move has undone an earlier hide.
            HintDrawIconBitmaps(hDlg, pDraw, &pIcons[k]);
        } else {
            MoveWindow(hIcon, 0, 0, 0, 0, TRUE);
            DlgEnableVisibleWindow(hIcon, FALSE);
        }
    }
}

void HintAddStopIconTip(HWND hDlg, HWND hToolTip, LPWSTR pszText, PSTOPICONINFO pIcons, INT nRow) {
    if (hToolTip == NULL || pIcons == NULL || nRow < 0)
        return;
    HWND hIcon = GetDlgItem(hDlg, (INT)pIcons[nRow].dwCtrlId);
    if (!IsWindow(hIcon))
        return;
    UiExpandNewlineEscapes(pszText);
    TTTOOLINFOW ti{};
    ti.cbSize = sizeof(ti);
    ti.uFlags = TTF_SUBCLASS;
    ti.hwnd = hIcon;
    ti.uId = 0;
    // The tool covers the icon's present client area, so the icon must already be shown at full
    // size; an icon still shrunk to nothing gets a tool the mouse cannot hit.
    GetClientRect(hIcon, &ti.rect);
    ti.lpszText = pszText;
    // Every run adds the icon's tool again; the tool of the last run goes first, else the tooltip would keep
    // refusing the new tool and go on showing the old reasons.
    SendMessageW(hToolTip, TTM_DELTOOLW, 0, (LPARAM)&ti);
    // Setting a maximum width is what makes the tooltip break lines at all, including at the line
    // feeds expanded above.
    SendMessageW(hToolTip, TTM_SETMAXTIPWIDTH, 0, UI_TIP_MAX_WIDTH);
    SendMessageW(hToolTip, TTM_ADDTOOLW, 0, (LPARAM)&ti);
    SendMessageW(hToolTip, TTM_SETDELAYTIME, TTDT_INITIAL, MAKELPARAM(UI_TIP_INITIAL_MS, 0));
    SendMessageW(hToolTip, TTM_SETDELAYTIME, TTDT_AUTOPOP, MAKELPARAM(UI_TIP_AUTOPOP_MS, 0));
}

// At process detach.
void UiDestroyToolWnds(void) {
    PSTOPICONINFO pIcons = UiGetStopIconTable();
    for (INT k = 0; pIcons[k].dwCtrlId != 0; k++) {
        if (pIcons[k].hToolTip == NULL)
            continue;
        DestroyWindow(pIcons[k].hToolTip);
        // Cleared so that neither a second call nor a later recreation destroys the same handle
        // twice.
        pIcons[k].hToolTip = NULL;
    }
}

INT HintNeedsToolWnd(HWND hDlg, INT nCtrlId) {
    (void)hDlg;
    for (const STOPICONINFO* p = UiGetStopIconTable(); p && p->dwCtrlId; p++)
        if (p->dwCtrlId == static_cast<DWORD>(nCtrlId) && p->dwShow)
            return 0;
    return 1;
}
