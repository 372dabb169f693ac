// What the common controls share: notifications to the parent and the font they draw with.
#include <commctrl.h>

#include <winplat/comctl.hpp>
#include <winplat/user.hpp>

#include <algorithm>

namespace winplat::comctl {

// Gives the controls one way to notify a parent, choose a font, copy text out and work out a
// scroll position. SendNotify fills in the NMHDR at the head of the caller's record and returns
// the parent's answer, or 0 when there is no parent.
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

SIZE ImageListSize(HIMAGELIST list) {
    int cx = 0, cy = 0;
    if (list && ImageList_GetIconSize(list, &cx, &cy))
        return SIZE{cx, cy};
    return SIZE{0, 0};
}

// room counts the terminator: "Name" with a room of 3 writes "Na" and returns 2. Null, callback
// and resource-id pointers are no buffers and get nothing.
size_t CopyText(const std::u16string& text, LPWSTR buffer, size_t room) {
    if (!buffer || buffer == LPSTR_TEXTCALLBACKW || IS_INTRESOURCE(buffer) || room == 0)
        return 0;
    size_t n = std::min(text.size(), room - 1);
    std::copy_n(text.data(), n, buffer);
    buffer[n] = 0;
    return n;
}

bool ScrollTo(WPARAM wParam, int& pos, int line, int page, int end) {
    int to = pos;
    switch (LOWORD(wParam)) {
    case SB_LINEUP:
        to -= line;
        break;
    case SB_LINEDOWN:
        to += line;
        break;
    case SB_PAGEUP:
        to -= page;
        break;
    case SB_PAGEDOWN:
        to += page;
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        to = static_cast<short>(HIWORD(wParam));
        break;
    case SB_TOP:
        to = 0;
        break;
    case SB_BOTTOM:
        to = end;
        break;
    default:
        return false;
    }
    // The last position leaves a full page in view: with end 100 and page 30, SB_BOTTOM gives 70.
    // Content shorter than a page stays at 0.
    pos = std::clamp(to, 0, std::max(0, end - page));
    return true;
}

int LineHeight(HFONT font) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    // The old font goes back first, since a font should not be deleted while a DC still has it
    // selected.
    SelectObject(dc, old);
    DeleteDC(dc);
    return tm.tmHeight > 0 ? tm.tmHeight : 13;
}

} // namespace winplat::comctl
