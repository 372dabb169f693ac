// DrawText and DrawTextEx: prefixes, tabs, line and word breaks, ellipses, alignment, clipping and the
// size calculation, measured with the DC's font.
#include <winplat/gdi.hpp>
#include <winplat/text.hpp>

#include <algorithm>
#include <string>

using namespace winplat::gdi;

namespace {

// A line as it will be drawn, after prefix removal and wrapping. The index counts within this
// line, not within the caller's string.
struct Line {
    std::u16string text;
    int prefixAt = -1; // index in `text` of the character to underline
};

int Measure(HDC hdc, const std::u16string& s, int tabWidth, bool expandTabs) {
    if (s.empty())
        return 0;
    if (expandTabs && s.find(u'\t') != std::u16string::npos) {
        INT tab = tabWidth;
        // The width is in the low word and the height in the high word. A single tab stop repeats
        // at every multiple of its distance.
        return LOWORD(GetTabbedTextExtentW(hdc, s.data(), static_cast<int>(s.size()), 1, &tab));
    }
    SIZE sz{};
    GetTextExtentPoint32W(hdc, s.data(), static_cast<int>(s.size()), &sz);
    return sz.cx;
}

// Wrapping tests the characters on both sides of a position with this, so a line may end before or
// after a wide character.
bool BreakBefore(char16_t c) {
    return c >= 0x3000;
}

// Removes '&' prefixes: "&&" is one '&', "&x" marks x.
std::u16string StripPrefix(const std::u16string& s, int& prefixAt) {
    std::u16string out;
    prefixAt = -1;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == u'&' && i + 1 < s.size()) {
            // Skips the '&' and lets the next character be copied below. "&File && E&xit" becomes
            // "File & Exit" with prefixAt 8, because a later mark replaces an earlier one. A lone
            // '&' at the end is dropped.
            ++i;
            if (s[i] != u'&')
                prefixAt = static_cast<int>(out.size());
        } else if (s[i] == u'&') {
            continue;
        }
        out.push_back(s[i]);
    }
    return out;
}

// Text that fits comes back unchanged, and the caller compares the strings to see whether it was
// cut.
std::u16string Ellipsize(HDC hdc, const std::u16string& s, int width, UINT format, int tabWidth, bool tabs) {
    if (Measure(hdc, s, tabWidth, tabs) <= width)
        return s;
    const std::u16string dots = u"...";
    if (format & DT_PATH_ELLIPSIS) {
        size_t slash = s.find_last_of(u"\\/");
        if (slash != std::u16string::npos) {
            std::u16string tail = s.substr(slash);
            // Keeps everything from the last separator on and shortens the part before it, one
            // character at a time from its end, as in "C:\do...\a.txt". If nothing fits, the dots
            // and the tail are returned although they are too wide.
            for (size_t keep = slash; keep > 0; --keep) {
                std::u16string t = s.substr(0, keep) + dots + tail;
                if (Measure(hdc, t, tabWidth, tabs) <= width)
                    return t;
            }
            return dots + tail;
        }
    }
    // Also serves a path without a separator. At least one character goes before the dots are
    // added, and the dots alone are the last resort even when wider than the limit.
    for (size_t keep = s.size(); keep > 0; --keep) {
        std::u16string t = s.substr(0, keep - 1) + dots;
        if (Measure(hdc, t, tabWidth, tabs) <= width)
            return t;
    }
    return dots;
}

// Works in stages: split into lines, strip prefixes and wrap, shorten, then either report the size
// or draw. Both outcomes share the earlier stages, so a calculated rectangle matches what is drawn
// with the same flags. Bad arguments or missing font metrics return 0.
int DrawTextCore(HDC hdc, LPCWSTR text, int count, LPRECT rc, UINT format, LPDRAWTEXTPARAMS params) {
    if (!DcOf(hdc) || !rc || (!text && count != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A negative count means the text ends at its terminator. Null text is accepted only with a
    // count of 0.
    if (count < 0)
        count = text ? lstrlenW(text) : 0;
    std::u16string all(text ? text : u"", static_cast<size_t>(count));
    if (Recording())
        Record(
            "DrawTextW", std::to_string(rc->left) + "," + std::to_string(rc->top) + "," +
                             std::to_string(rc->right) + "," + std::to_string(rc->bottom) + ",0x" +
                             [&] {
                                 char b[16];
                                 snprintf(b, sizeof b, "%x", format);
                                 return std::string(b);
                             }() +
                             "," + winplat::Utf16ToUtf8(all));
    TEXTMETRICW tm{};
    if (!GetTextMetricsW(hdc, &tm))
        return 0;
    int tabChars = 8;
    if (format & DT_TABSTOP) {
        // Bits 8 to 15 hold the tab size; they are not flags then.
        tabChars = (format >> 8) & 0xFF;
        // Must happen before the flags below are tested. A tab size of 4 is stored as 0x0400,
        // which would otherwise be read as DT_CALCRECT.
        format &= ~0xFF00u;
    }
    if (params && params->iTabLength > 0)
        tabChars = params->iTabLength;
    // At least 1, so a tab size of 0 still gives a positive distance between stops.
    int tabWidth = std::max<LONG>(1, tabChars * tm.tmAveCharWidth);
    bool tabs = format & DT_EXPANDTABS;
    // r is the area inside the margins, used for wrapping and placing. rc keeps the caller's full
    // rectangle for clipping and for the size result.
    RECT r = *rc;
    if (params) {
        r.left += params->iLeftMargin;
        r.right -= params->iRightMargin;
    }
    int width = r.right - r.left;
    int lineHeight = tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);

    // Split into lines.
    std::vector<std::u16string> raw;
    // Line ends are removed without putting a space in their place: "a\r\nb" becomes "ab".
    if (format & DT_SINGLELINE) {
        std::u16string s;
        for (char16_t c : all)
            if (c != u'\r' && c != u'\n')
                s.push_back(c);
        raw.push_back(s);
    } else {
        std::u16string cur;
        for (size_t i = 0; i < all.size(); ++i) {
            char16_t c = all[i];
            if (c == u'\r' || c == u'\n') {
                raw.push_back(cur);
                cur.clear();
                // A CR LF pair is one break, while a lone CR or LF is a break too.
                if (c == u'\r' && i + 1 < all.size() && all[i + 1] == u'\n')
                    ++i;
            } else {
                cur.push_back(c);
            }
        }
        // Added even when empty, so empty text still has one line of height and text ending in a
        // break gets a blank last line.
        raw.push_back(cur);
    }
    std::vector<Line> lines;
    for (const std::u16string& rl : raw) {
        int prefixAt = -1;
        // Stripped before measuring, so the '&' takes no width when breaks are chosen.
        std::u16string s = (format & DT_NOPREFIX) ? rl : StripPrefix(rl, prefixAt);
        if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE)) {
            lines.push_back(Line{s, prefixAt});
            continue;
        }
        // Word wrap: break after spaces and before wide (CJK) characters.
        size_t start = 0;
        // The second condition lets an empty paragraph in once, so that it still yields a blank
        // line.
        while (start < s.size() || (start == 0 && s.empty())) {
            if (s.empty()) {
                lines.push_back(Line{s, -1});
                break;
            }
            size_t best = std::u16string::npos;
            for (size_t end = start + 1; end <= s.size(); ++end) {
                bool canBreak =
                    end == s.size() || s[end - 1] == u' ' || BreakBefore(s[end]) || BreakBefore(s[end - 1]);
                if (!canBreak)
                    continue;
                std::u16string piece = s.substr(start, end - start);
                while (!piece.empty() && piece.back() == u' ')
                    piece.pop_back();
                // Keeps the furthest break that fits. The first candidate is taken even if too
                // wide, so a long word overflows instead of being split and start always advances.
                // With 10 units per character and a width of 50, "aa bb cc" accepts ends 3 and 6,
                // then stops at 80; the next line begins at "cc".
                if (Measure(hdc, piece, tabWidth, tabs) <= width || best == std::u16string::npos) {
                    best = end;
                    if (Measure(hdc, piece, tabWidth, tabs) > width)
                        break;
                } else {
                    break;
                }
            }
            std::u16string piece = s.substr(start, best - start);
            // Moves the mark from the paragraph's numbering to the line's: a mark at 7 in a piece
            // covering 6 to 8 becomes 1. Other pieces get -1.
            int at = (prefixAt >= static_cast<int>(start) && prefixAt < static_cast<int>(best))
                         ? prefixAt - static_cast<int>(start)
                         : -1;
            while (!piece.empty() && piece.back() == u' ')
                piece.pop_back();
            lines.push_back(Line{piece, at});
            start = best;
            // Spaces at a break belong to neither line, so a continuation line does not start
            // indented.
            while (start < s.size() && s[start] == u' ')
                ++start;
        }
    }
    if (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) {
        for (Line& l : lines) {
            std::u16string e = Ellipsize(hdc, l.text, width, format, tabWidth, tabs);
            if (e != l.text) {
                l.text = e;
                // For text cut at its end, the last three characters are the dots. "Save As" cut
                // to "Sav..." has size 6, so a mark at 3 or beyond no longer has its character.
                if (l.prefixAt >= static_cast<int>(e.size()) - 3)
                    l.prefixAt = -1;
            }
        }
        // Writes into the caller's text despite the const parameter, so the buffer must be
        // writable when this flag is given. No more than count characters are touched, and the
        // terminator is added only if the result is shorter than that.
        if ((format & DT_MODIFYSTRING) && text && lines.size() == 1 && !(format & DT_PATH_ELLIPSIS)) {
            std::u16string& t = lines.front().text;
            WCHAR* out = const_cast<WCHAR*>(text);
            size_t n = std::min(t.size(), static_cast<size_t>(count));
            std::copy(t.begin(), t.begin() + static_cast<ptrdiff_t>(n), out);
            if (n < static_cast<size_t>(count))
                out[n] = 0;
        }
    }
    int total = lineHeight * static_cast<int>(lines.size());
    int maxWidth = 0;
    for (const Line& l : lines)
        maxWidth = std::max(maxWidth, Measure(hdc, l.text, tabWidth, tabs));
    if (format & DT_CALCRECT) {
        if (!(format & DT_WORDBREAK) || maxWidth > width)
            rc->right = rc->left + maxWidth + (params ? params->iLeftMargin + params->iRightMargin : 0);
        rc->bottom = rc->top + total;
        if (params)
            params->uiLengthDrawn = static_cast<UINT>(count);
        return total;
    }
    int y = r.top;
    if (format & DT_SINGLELINE) {
        // Vertical placement applies to single-line text only. An area 40 high with a line of 16
        // starts 12 below the top.
        if (format & DT_VCENTER)
            y = r.top + (r.bottom - r.top - lineHeight) / 2;
        else if (format & DT_BOTTOM)
            y = r.bottom - lineHeight;
    }
    int clipLevel = 0;
    if (!(format & DT_NOCLIP)) {
        // Saving the DC lets RestoreDC take the clip off again. The clip is the full rectangle,
        // margins included.
        clipLevel = SaveDC(hdc);
        IntersectClipRect(hdc, rc->left, rc->top, rc->right, rc->bottom);
    }
    // The positions below are top left corners, so the caller's alignment must not apply. The old
    // value is kept to be put back after drawing.
    UINT align = SetTextAlign(hdc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
    COLORREF textColor = GetTextColor(hdc);
    for (const Line& l : lines) {
        int w = Measure(hdc, l.text, tabWidth, tabs);
        int x = r.left;
        if (format & DT_CENTER)
            x = r.left + (width - w) / 2;
        else if (format & DT_RIGHT)
            x = r.right - w;
        if (!(format & DT_PREFIXONLY)) {
            if (tabs) {
                INT tab = tabWidth;
                // The last argument starts the tab stops at the line's own left edge, as Measure
                // assumes, so centred or right-aligned lines keep their measured width.
                TabbedTextOutW(hdc, x, y, l.text.data(), static_cast<int>(l.text.size()), 1, &tab, x);
            } else {
                TextOutW(hdc, x, y, l.text.data(), static_cast<int>(l.text.size()));
            }
        }
        if (l.prefixAt >= 0 && !(format & DT_HIDEPREFIX)) {
            // The character's width is the difference between two measured beginnings of the line,
            // which also suits tabs: 24 before it and 32 with it give an underline 8 wide at
            // offset 24.
            int before = Measure(hdc, l.text.substr(0, static_cast<size_t>(l.prefixAt)), tabWidth, tabs);
            int cw =
                Measure(hdc, l.text.substr(0, static_cast<size_t>(l.prefixAt) + 1), tabWidth, tabs) - before;
            RECT u{x + before, y + tm.tmAscent + 1, x + before + cw, y + tm.tmAscent + 2};
            HBRUSH b = CreateSolidBrush(textColor);
            FillRect(hdc, &u, b);
            DeleteObject(b);
        }
        y += lineHeight;
    }
    // Needed for DT_NOCLIP, where no DC state was saved that could bring the alignment back.
    SetTextAlign(hdc, align);
    if (clipLevel)
        RestoreDC(hdc, clipLevel);
    if (params)
        params->uiLengthDrawn = static_cast<UINT>(count);
    // The loop has moved y past the line, so this is the distance from the rectangle's top to the
    // line's bottom: 12 + 16 = 28 for a line of 16 centred in a height of 40.
    if ((format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM)))
        return y - rc->top;
    return total;
}

} // namespace

extern "C" {

int WINAPI DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format) {
    return DrawTextCore(hdc, lpchText, cchText, lprc, format, nullptr);
}

int WINAPI DrawTextExW(HDC hdc, LPWSTR lpchText, int cchText, LPRECT lprc, UINT format,
                       LPDRAWTEXTPARAMS lpdtp) {
    // The size is checked before any other field is read. A null structure is allowed and means no
    // margins and the default tab length.
    if (lpdtp && lpdtp->cbSize != sizeof(DRAWTEXTPARAMS)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return DrawTextCore(hdc, lpchText, cchText, lprc, format, lpdtp);
}

} // extern "C"
