// The UI core's activation context: made once from its manifest (resource 2, version 6 of the common
// controls) and activated around its library loads, its page creation and the common-control start-up.
#include <windows.h>

#include <commctrl.h>

#include "udcmodule.h"

namespace {

// INVALID_HANDLE_VALUE stands both for a context not yet made and for one whose creation failed.
// g_bActCtxTried tells the two apart, so a failed creation is not repeated on later entries until
// Udc_ReleaseActCtx clears the flag.
HANDLE g_hActCtx = INVALID_HANDLE_VALUE;
BOOL g_bActCtxTried = FALSE;

} // namespace

VOID Udc_EnterActCtx(ULONG_PTR* pCookie) {
    *pCookie = 0;
    if (!g_bActCtxTried) {
        g_bActCtxTried = TRUE;
        DWORD dwError = GetLastError();
        ACTCTXW actx = {};
        actx.cbSize = sizeof(actx);
        actx.dwFlags = ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID;
        actx.hModule = Udc_GetOwnModule();
        actx.lpResourceName = MAKEINTRESOURCEW(2);
        g_hActCtx = CreateActCtxW(&actx);
        // Making the context must not change the last error that the caller of the first entry
        // sees.
        SetLastError(dwError);
    }
    if (g_hActCtx != INVALID_HANDLE_VALUE && !ActivateActCtx(g_hActCtx, pCookie)) {
        *pCookie = 0;
    }
}

VOID Udc_LeaveActCtx(ULONG_PTR ulCookie) {
    // A zero cookie means Udc_EnterActCtx activated nothing, so there is nothing to pop and the
    // pair can be called without a check between.
    if (ulCookie) {
        // Keeps the error of the work done inside the context, such as a failed LoadLibraryW in
        // Udc_LoadLibrary, readable after the deactivation.
        DWORD dwError = GetLastError();
        DeactivateActCtx(0, ulCookie);
        SetLastError(dwError);
    }
}

VOID Udc_ReleaseActCtx() {
    if (g_hActCtx != INVALID_HANDLE_VALUE) {
        ReleaseActCtx(g_hActCtx);
    }
    g_hActCtx = INVALID_HANDLE_VALUE;
    g_bActCtxTried = FALSE;
}

HMODULE Udc_LoadLibrary(LPCWSTR pszPath) {
    ULONG_PTR cookie = 0;
    Udc_EnterActCtx(&cookie);
    HMODULE h = LoadLibraryW(pszPath);
    Udc_LeaveActCtx(cookie);
    return h;
}

VOID Udc_InitCommonControls() {
    ULONG_PTR cookie = 0;
    Udc_EnterActCtx(&cookie);
    InitCommonControls();
    INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
    Udc_LeaveActCtx(cookie);
}
