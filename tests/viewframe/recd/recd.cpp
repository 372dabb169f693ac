// A device-dependent library whose printer picture records each call: the rectangle, the DC's viewport
// origin during the call and the request's bytes.
#include <windows.h>

#include <string.h>

namespace {
struct Call {
    RECT rc;
    POINT ptOrigin;
    BYTE abRequest[177];
};
Call s_aCalls[16];
INT s_nCalls = 0;
} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}

extern "C" __declspec(dllexport) BOOL WINAPI DrawPrinterView(HDC hdc, const RECT* prc, const BYTE* pRequest) {
    if (s_nCalls >= 16 || !prc || !pRequest)
        return FALSE;
    Call& c = s_aCalls[s_nCalls++];
    c.rc = *prc;
    GetViewportOrgEx(hdc, &c.ptOrigin);
    memcpy(c.abRequest, pRequest, sizeof(c.abRequest));
    return TRUE;
}

// The calls so far (and with bClear set, forgets them afterwards).
extern "C" __declspec(dllexport) INT WINAPI RecD_GetCalls(BYTE* pOut, INT cbOut, BOOL bClear) {
    const INT n = s_nCalls;
    if (pOut && cbOut >= static_cast<INT>(n * sizeof(Call)))
        memcpy(pOut, s_aCalls, n * sizeof(Call));
    if (bClear)
        s_nCalls = 0;
    return n;
}
