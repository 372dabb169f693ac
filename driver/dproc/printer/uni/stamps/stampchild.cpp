// Stamps: modeless child dialogs of the dialog-template library.
#include "stampchild.h"

#include "../framework/uidlgbox.h"
#include "../startup/uniglobals.h"

// The first load, without a buffer, asks for the size; the second must return that same size, or
// no dialog is made. The copy is needed only during creation, so it is freed right after.
HWND Cp_CreateChildDlg(HWND hParent, INT nTemplateId, DLGPROC pfnProc, LPARAM lParam) {
    HINSTANCE hInst = GetDlgResInst();
    const DWORD cb = UiLoadDlgTemplate(hInst, nTemplateId, nullptr, 0);
    if (cb == 0)
        return nullptr;
    LPVOID pCopy = LocalAlloc(LPTR, cb);
    if (!pCopy)
        return nullptr;
    HWND hWnd = nullptr;
    if (UiLoadDlgTemplate(hInst, nTemplateId, pCopy, cb) == cb)
        hWnd =
            CreateDialogIndirectParamW(hInst, static_cast<LPCDLGTEMPLATEW>(pCopy), hParent, pfnProc, lParam);
    LocalFree(pCopy);
    return hWnd;
}
