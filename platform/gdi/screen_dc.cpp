// DCs of USER: GetDC(NULL) and GetWindowDC(NULL) give a DC on the screen; ReleaseDC ends it. Window DCs
// come with the window system.
#include <winplat/gdi.hpp>

namespace winplat::gdi {
HDC CreateDisplayDc();
}

using namespace winplat::gdi;

extern "C" {

HDC WINAPI GetDC(HWND hWnd) {
    if (hWnd) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return CreateDisplayDc();
}

HDC WINAPI GetWindowDC(HWND hWnd) {
    return GetDC(hWnd);
}

int WINAPI ReleaseDC(HWND, HDC hDC) {
    auto dc = LookupAs<Dc>(hDC);
    if (!dc || dc->kind != DcKind::Display)
        return 0;
    return DeleteDC(hDC) ? 1 : 0;
}

} // extern "C"
