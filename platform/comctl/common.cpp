// What the common controls share: notifications to the parent and the font they draw with.
#include <commctrl.h>

#include <winplat/comctl.hpp>
#include <winplat/user.hpp>

namespace winplat::comctl {

LRESULT SendNotify(HWND control, UINT code, NMHDR* nm) {
    auto w = user::WindowOfQuiet(control);
    if (!w || !w->parent)
        return 0;
    nm->hwndFrom = control;
    nm->idFrom = static_cast<UINT_PTR>(w->id);
    nm->code = code;
    return user::Send(w->parent, WM_NOTIFY, static_cast<WPARAM>(w->id), reinterpret_cast<LPARAM>(nm));
}

LRESULT SendNotify(HWND control, UINT code) {
    NMHDR nm{};
    return SendNotify(control, code, &nm);
}

HFONT FontOf(HWND control) {
    auto w = user::WindowOfQuiet(control);
    if (w && w->font)
        return w->font;
    return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

int LineHeight(HFONT font) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    DeleteDC(dc);
    return tm.tmHeight > 0 ? tm.tmHeight : 13;
}

} // namespace winplat::comctl
