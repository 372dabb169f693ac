// The captions of a page's buttons measured against the room the buttons draw them in: the caption's extent
// in the button's font (GetTextExtentPoint32W) beside the button's client width less what the button draws
// besides.
#pragma once

#include <windows.h>

#include <sstream>
#include <string>
#include <vector>

#include <winplat/text.hpp>

namespace captions {

// The caption as drawn: a single '&' marks the mnemonic and takes no room, "&&" draws one '&'.
inline std::u16string Drawn(const std::u16string& text) {
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

inline std::u16string TextOf(HWND h) {
    std::u16string s(static_cast<size_t>(GetWindowTextLengthW(h)) + 1, u'\0');
    s.resize(static_cast<size_t>(GetWindowTextW(h, s.data(), static_cast<int>(s.size()))));
    return s;
}

struct Clipped {
    int page, id;
    std::u16string text;
    LONG needed, room;
};

// The width a button gives its caption: a push button inside its raised edge (two pixels each side, and one
// more for the pushed offset), a check box or radio button beside its 13-pixel box and gap, a group box
// between the frame's ends and the caption's indent of 8 + 2 pixels.
inline LONG RoomOf(HWND button) {
    RECT r;
    GetClientRect(button, &r);
    const LONG w = r.right - r.left;
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(button, GWL_STYLE));
    switch (style & BS_TYPEMASK) {
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON:
        return w - 2 * 3;
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        return w - 17;
    case BS_GROUPBOX:
        return w - 8 - 2 - 8;
    default:
        return -1; // owner-drawn and the rest: their page draws them
    }
}

// Every button of a page whose caption is wider, in the page's font, than the room the button gives it.
inline void MeasurePage(HWND page, int index, std::vector<Clipped>& clipped, int& measured) {
    HDC dc = GetDC(page);
    for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        char16_t cls[32] = {};
        GetClassNameW(c, cls, 32);
        if (std::u16string(cls) != u"Button")
            continue;
        const LONG room = RoomOf(c);
        const std::u16string text = Drawn(TextOf(c));
        if (room < 0 || text.empty())
            continue;
        auto font = reinterpret_cast<HFONT>(SendMessageW(c, WM_GETFONT, 0, 0));
        HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
        SIZE size{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        SelectObject(dc, old);
        ++measured;
        if (size.cx > room)
            clipped.push_back({index, GetDlgCtrlID(c), text, size.cx, room});
    }
    ReleaseDC(page, dc);
}

// One line per clipped caption, for the failure message.
inline std::string Report(const std::vector<Clipped>& clipped) {
    std::ostringstream s;
    for (const Clipped& c : clipped)
        s << "page " << c.page << " control " << c.id << " \"" << winplat::Utf16ToUtf8(c.text) << "\" needs "
          << c.needed << " pixels, has " << c.room << "\n";
    return s.str();
}

} // namespace captions
