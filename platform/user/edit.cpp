// The "Edit" class: single- and multi-line edits with selection, limit (EN_MAXTEXT), ES_NUMBER,
// ES_PASSWORD, ES_READONLY, upper and lower case; EN_UPDATE then EN_CHANGE for typing, for cuts and
// for WM_SETTEXT of a single-line edit; no clipboard (WM_COPY and WM_PASTE do nothing).
#include <winplat/user.hpp>

#include <algorithm>

namespace winplat::user {

namespace {

// Runs an edit control as a window procedure: EditProc receives the messages, reads or changes the
// window's own text, and keeps everything else in an EditState hung on the window's control
// pointer. Typing, deleting and EM_REPLACESEL go through Replace, which edits the text and moves
// the caret, and then Changed, which repaints and tells the parent; WM_SETTEXT writes the text
// directly. Positions are indices into the UTF-16 text, so code that shortens the text must also
// bring the selection back in range. Lines of a multi-line edit are separated by "\r\n", which
// typing, painting and the line messages rely on.
struct EditState : ControlState {
    size_t selStart = 0, selEnd = 0; // selEnd is the caret
    size_t limit = 0x7FFF;
    bool modified = false;
    bool focused = false;
    // Zero means the text is shown as it is.
    WCHAR passwordChar = 0;
    // Kept in dialog units and converted at each paint; when empty, Paint leaves tabs to
    // DrawTextW.
    std::vector<int> tabStops;
    size_t firstVisible = 0;
};

// Creates the state on first use, so the first message to reach EditProc sets it up. ES_PASSWORD
// is read only at that moment; later changes come through EM_SETPASSWORDCHAR.
std::shared_ptr<EditState> StateOf(HWND h) {
    auto w = WindowOfQuiet(h);
    if (!w)
        return nullptr;
    if (!w->control) {
        auto st = std::make_shared<EditState>();
        st->limit = 0x7FFF;
        if (w->style & ES_PASSWORD)
            st->passwordChar = u'*';
        w->control = st;
    }
    // Gives null when the window already carries the state of another kind of control, and the
    // callers then do nothing.
    return std::dynamic_pointer_cast<EditState>(w->control);
}

bool Multi(const Window& w) {
    return (w.style & ES_MULTILINE) != 0;
}

void Changed(HWND h) {
    InvalidateRect(h, nullptr, TRUE);
    NotifyParent(h, EN_UPDATE);
    NotifyParent(h, EN_CHANGE);
}

// The caret may stand before the anchor after a selection made leftwards, so code that needs an
// ordered range goes through Lo and Hi.
size_t Lo(const EditState& st) {
    return std::min(st.selStart, st.selEnd);
}
size_t Hi(const EditState& st) {
    return std::max(st.selStart, st.selEnd);
}

// Replaces the selection with `text`, within the limit; true when something changed. EN_MAXTEXT when the
// limit cut the text.
bool Replace(HWND h, Window& w, EditState& st, std::u16string text, bool user) {
    size_t lo = Lo(st), hi = Hi(st);
    // Length of what stays once the selection is gone; the limit applies to this plus the new
    // text. With 9 characters, 2 to 4 selected and a limit of 10, keep is 7 and room is 3, so a
    // five-character insert is cut to three and the caret ends at 5.
    size_t keep = w.text.size() - (hi - lo);
    if (keep + text.size() > st.limit) {
        // The comparison guards the unsigned subtraction: the kept text can already be longer than
        // the limit, since WM_SETTEXT does not check it and EM_LIMITTEXT does not shorten existing
        // text.
        size_t room = st.limit > keep ? st.limit - keep : 0;
        text.resize(room);
        NotifyParent(h, EN_MAXTEXT);
        // With a selection the call goes on even if no new text fits, because removing the
        // selection is itself a change.
        if (text.empty() && hi == lo)
            return false;
    }
    w.text.replace(lo, hi - lo, text);
    st.selStart = st.selEnd = lo + text.size();
    if (user)
        st.modified = true;
    return true;
}

// The masked string has the same length as the text, so selection offsets and click positions hold
// for both. Multi-line edits are not masked.
std::u16string Display(const Window& w, const EditState& st) {
    if (st.passwordChar && !Multi(w))
        return std::u16string(w.text.size(), st.passwordChar);
    return w.text;
}

void Paint(HWND h, HDC dc) {
    auto w = WindowOfQuiet(h);
    auto st = StateOf(h);
    if (!w || !st)
        return;
    RECT r;
    GetClientRect(h, &r);
    bool enabled = !(w->style & WS_DISABLED);
    bool readOnly = (w->style & ES_READONLY) != 0;
    HBRUSH brush = ControlColor(h, dc, (!enabled || readOnly) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
    FillRect(dc, &r, brush);
    HGDIOBJ oldFont = w->font ? SelectObject(dc, w->font) : nullptr;
    std::u16string text = Display(*w, *st);
    RECT t = r;
    InflateRect(&t, -1, 0);
    // Set after ControlColor, so the grey wins over a text colour the parent chose while answering
    // the colour message.
    if (!enabled)
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    SetBkMode(dc, TRANSPARENT);
    if (Multi(*w) && !st->tabStops.empty() && text.find(u'\t') != std::u16string::npos) {
        // Tab stops set by EM_SETTABSTOPS, in dialog template units of the dialog the edit is in: each line
        // on its own, a tab moving on to the next stop.
        std::vector<INT> stops;
        for (int unit : st->tabStops) {
            RECT d{0, 0, unit, 0};
            HWND parent = GetParent(h);
            // MapDialogRect fails when the parent is not a dialog; the system base units then
            // serve instead, four horizontal units to one base width. A stop at 32 with a base
            // width of 8 lands at 64 pixels.
            if (!parent || !MapDialogRect(parent, &d))
                d.right = MulDiv(unit, LOWORD(GetDialogBaseUnits()), 4);
            stops.push_back(d.right);
        }
        TEXTMETRICW tm{};
        GetTextMetricsW(dc, &tm);
        int y = t.top;
        // The bound includes text.size() so that text ending in "\r\n" still gets its empty last
        // line. For "a\tb\r\nc" the first pass draws 3 characters and moves start to 5, and the
        // second draws "c" and leaves the loop.
        for (size_t start = 0; start <= text.size() && y < t.bottom; y += tm.tmHeight) {
            size_t end = text.find(u"\r\n", start);
            const size_t stop = end == std::u16string::npos ? text.size() : end;
            TabbedTextOutW(dc, t.left, y, text.c_str() + start, static_cast<int>(stop - start),
                           static_cast<int>(stops.size()), stops.data(), t.left);
            if (end == std::u16string::npos)
                break;
            start = end + 2;
        }
    } else if (Multi(*w)) {
        UINT fmt = DT_EDITCONTROL | DT_EXPANDTABS | DT_NOPREFIX | DT_LEFT;
        // Lines wrap only when the edit has no way to scroll sideways.
        if (!(w->style & ES_AUTOHSCROLL) && !(w->style & WS_HSCROLL))
            fmt |= DT_WORDBREAK;
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &t, fmt);
    } else {
        UINT align = (w->style & ES_CENTER) ? DT_CENTER : (w->style & ES_RIGHT) ? DT_RIGHT : DT_LEFT;
        // Clamped because substr throws when its start lies past the end.
        size_t first = std::min(st->firstVisible, text.size());
        std::u16string visible = text.substr(first);
        DrawTextW(dc, visible.c_str(), static_cast<int>(visible.size()), &t,
                  DT_SINGLELINE | DT_NOPREFIX | align);
        // The selection of a focused edit is drawn highlighted.
        if ((st->focused || (w->style & ES_NOHIDESEL)) && Hi(*st) > Lo(*st) && align == DT_LEFT) {
            // Selection offsets become relative to the visible part. Clamping to first before
            // subtracting keeps the unsigned values from wrapping: with first at 3, a selection of
            // 1 to 5 becomes 0 to 2.
            size_t lo = std::max(Lo(*st), first) - first, hi = std::max(Hi(*st), first) - first;
            SIZE a{0, 0}, b{0, 0};
            GetTextExtentPoint32W(dc, visible.c_str(), static_cast<int>(lo), &a);
            GetTextExtentPoint32W(dc, visible.c_str(), static_cast<int>(hi), &b);
            TEXTMETRICW tm{};
            GetTextMetricsW(dc, &tm);
            // The highlight covers the already drawn text and stops at the right edge of the edit;
            // the selected part is then drawn again on top in the highlight colour.
            RECT s{t.left + a.cx, t.top, std::min<LONG>(t.right, t.left + b.cx), t.top + tm.tmHeight};
            FillRect(dc, &s, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            std::u16string part = visible.substr(lo, hi - lo);
            RECT pr = s;
            DrawTextW(dc, part.c_str(), static_cast<int>(part.size()), &pr,
                      DT_SINGLELINE | DT_NOPREFIX | DT_LEFT);
        }
    }
    if (oldFont)
        SelectObject(dc, oldFont);
}

// One more than the number of "\r\n" pairs, so empty text counts as one line. Writing the bound as
// i + 1 avoids the wrap that size() - 1 would give on empty text.
size_t LineCount(const std::u16string& text) {
    size_t n = 1;
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == u'\r' && text[i + 1] == u'\n')
            ++n;
    return n;
}

void Typed(HWND h, Window& w, EditState& st, WCHAR ch) {
    if (w.style & ES_READONLY) {
        MessageBeep(0);
        return;
    }
    // Backspace: a selection is removed as it is, otherwise the character before the caret is
    // selected first and then removed the same way.
    if (ch == 8) {
        if (Hi(st) == Lo(st)) {
            if (st.selEnd == 0)
                return;
            // A line break goes as a unit, so no lone "\r" is left behind. In "a\r\nb" with the
            // caret at 3, back is 2, the selection becomes 1 to 3 and "ab" remains.
            size_t back =
                (st.selEnd >= 2 && w.text[st.selEnd - 1] == u'\n' && w.text[st.selEnd - 2] == u'\r') ? 2 : 1;
            st.selStart = st.selEnd - back;
        }
        Replace(h, w, st, u"", true);
        Changed(h);
        return;
    }
    std::u16string ins;
    if (ch == u'\r') {
        if (!Multi(w))
            return;
        ins = u"\r\n";
    } else if (ch == u'\t') {
        if (!Multi(w))
            return;
        ins = u"\t";
    } else if (ch < 32) {
        // Drops the remaining control characters, such as those that Ctrl with a letter produces.
        return;
    } else {
        if ((w.style & ES_NUMBER) && (ch < u'0' || ch > u'9')) {
            MessageBeep(0);
            return;
        }
        // Case mapping covers only the ASCII letters, whose two cases lie 32 apart. It applies to
        // typed characters alone, as does the ES_NUMBER check; text from WM_SETTEXT or
        // EM_REPLACESEL is not filtered.
        if ((w.style & ES_UPPERCASE) && ch >= u'a' && ch <= u'z')
            ch = static_cast<WCHAR>(ch - 32);
        if ((w.style & ES_LOWERCASE) && ch >= u'A' && ch <= u'Z')
            ch = static_cast<WCHAR>(ch + 32);
        ins.push_back(ch);
    }
    // Checked here before Replace can cut anything: a typed "\r\n" is never split in half, and a
    // selection survives when the new character does not fit.
    size_t keep = w.text.size() - (Hi(st) - Lo(st));
    if (keep + ins.size() > st.limit) {
        NotifyParent(h, EN_MAXTEXT);
        return;
    }
    if (Replace(h, w, st, ins, true))
        Changed(h);
}

// selStart serves as the anchor. Extending from 5 to 4 leaves selStart at 5 and selEnd at 4;
// without extend both meet at pos and the selection is gone.
void MoveCaret(EditState& st, size_t pos, bool extend) {
    st.selEnd = pos;
    if (!extend)
        st.selStart = pos;
}

} // namespace

LRESULT CALLBACK EditProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto w = WindowOfQuiet(h);
    auto st = StateOf(h);
    if (!w || !st)
        return 0;
    switch (msg) {
    case WM_NCCREATE: {
        auto cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // A resource ordinal, passed either as an integer or as a string beginning with 0xFFFF, is
        // not text and leaves the edit empty.
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName) && cs->lpszName[0] != 0xFFFF)
            w->text = ToU16(cs->lpszName);
        if (!Multi(*w)) {
            auto p = w->text.find_first_of(u"\r\n");
            if (p != std::u16string::npos)
                w->text.resize(p);
        }
        return TRUE;
    }
    case WM_GETDLGCODE: {
        UINT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        auto m = reinterpret_cast<const MSG*>(lParam);
        // Enter is claimed only for a multi-line edit with ES_WANTRETURN; otherwise the dialog
        // keeps it for its default button. The query can come without a message, hence the null
        // check.
        if (Multi(*w) && m && m->message == WM_KEYDOWN && m->wParam == VK_RETURN &&
            (w->style & ES_WANTRETURN))
            code |= DLGC_WANTALLKEYS;
        return code;
    }
    case WM_SETTEXT: {
        std::u16string text = lParam ? ToU16(reinterpret_cast<LPCWSTR>(lParam)) : std::u16string();
        if (!Multi(*w)) {
            auto p = text.find_first_of(u"\r\n");
            if (p != std::u16string::npos)
                text.resize(p);
        }
        w->text = text;
        // The old positions could lie past the end of the new text, and Typed and Replace index
        // with them unchecked.
        st->selStart = st->selEnd = 0;
        st->firstVisible = 0;
        st->modified = false;
        if (Multi(*w))
            InvalidateRect(h, nullptr, TRUE);
        else
            Changed(h);
        return TRUE;
    }
    case WM_CHAR:
        Typed(h, *w, *st, static_cast<WCHAR>(wParam));
        return 0;
    case WM_KEYDOWN: {
        bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
        size_t n = w->text.size();
        switch (wParam) {
        case VK_LEFT:
            MoveCaret(*st, st->selEnd > 0 ? st->selEnd - 1 : 0, shift);
            break;
        case VK_RIGHT:
            MoveCaret(*st, std::min(n, st->selEnd + 1), shift);
            break;
        case VK_HOME:
            MoveCaret(*st, 0, shift);
            break;
        case VK_END:
            MoveCaret(*st, n, shift);
            break;
        case VK_DELETE:
            if (w->style & ES_READONLY)
                break;
            if (Hi(*st) == Lo(*st)) {
                if (st->selEnd >= n)
                    break;
                st->selStart = st->selEnd + 1;
            }
            Replace(h, *w, *st, u"", true);
            Changed(h);
            return 0;
        // Other keys change nothing here; characters arrive separately as WM_CHAR.
        default:
            return 0;
        }
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case EM_GETSEL: {
        DWORD lo = static_cast<DWORD>(Lo(*st)), hi = static_cast<DWORD>(Hi(*st));
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = lo;
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = hi;
        // The packed result has 16 bits for each end, so larger positions are reported as 65535;
        // the pointers receive the full values.
        return MAKELONG(std::min<DWORD>(lo, 0xFFFF), std::min<DWORD>(hi, 0xFFFF));
    }
    case EM_SETSEL: {
        // Narrowing to int first makes -1 recognisable whatever the width of WPARAM and LPARAM.
        long long a = static_cast<int>(wParam), b = static_cast<int>(lParam);
        size_t n = w->text.size();
        // A start of -1 drops the selection at the caret. Otherwise a negative end means the end
        // of the text, so 0 and -1 on five characters select 0 to 5, and both ends are clamped to
        // the length.
        if (a == -1) {
            st->selStart = st->selEnd;
        } else {
            if (b < 0)
                b = static_cast<long long>(n);
            st->selStart = std::min<size_t>(static_cast<size_t>(std::max(0LL, a)), n);
            st->selEnd = std::min<size_t>(static_cast<size_t>(std::max(0LL, b)), n);
        }
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case EM_REPLACESEL:
        // Passing false leaves the modified flag as it was. ES_READONLY does not stop this
        // message, only the user's own edits.
        if (Replace(h, *w, *st, lParam ? ToU16(reinterpret_cast<LPCWSTR>(lParam)) : std::u16string(), false))
            Changed(h);
        return 0;
    case EM_LIMITTEXT:
        // Zero asks for the largest limit, which depends on the kind of edit.
        st->limit = wParam ? wParam : (Multi(*w) ? 0xFFFFFFFFu : 0x7FFFFFFEu);
        return 0;
    case EM_GETLIMITTEXT:
        return static_cast<LRESULT>(st->limit);
    case EM_SETREADONLY:
        if (wParam)
            w->style |= ES_READONLY;
        else
            w->style &= ~static_cast<DWORD>(ES_READONLY);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case EM_GETMODIFY:
        return st->modified;
    case EM_SETMODIFY:
        st->modified = wParam != 0;
        return 0;
    case EM_SETPASSWORDCHAR:
        st->passwordChar = static_cast<WCHAR>(wParam);
        if (wParam)
            w->style |= ES_PASSWORD;
        else
            w->style &= ~static_cast<DWORD>(ES_PASSWORD);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case EM_GETPASSWORDCHAR:
        return st->passwordChar;
    case EM_SETTABSTOPS: {
        st->tabStops.clear();
        auto stops = reinterpret_cast<const INT*>(lParam);
        for (WPARAM i = 0; stops && i < wParam; ++i)
            st->tabStops.push_back(stops[i]);
        return Multi(*w) ? TRUE : FALSE;
    }
    case EM_GETLINECOUNT:
        return static_cast<LRESULT>(Multi(*w) ? LineCount(w->text) : 1);
    case EM_GETLINE: {
        auto out = reinterpret_cast<LPWSTR>(lParam);
        if (!out)
            return 0;
        WORD max;
        // On entry the first WORD of the caller's buffer holds its capacity in characters, so it
        // must be read before the line is copied over it.
        std::memcpy(&max, out, sizeof(WORD));
        size_t line = Multi(*w) ? wParam : 0, start = 0;
        for (size_t i = 0; i < line; ++i) {
            size_t p = w->text.find(u"\r\n", start);
            if (p == std::u16string::npos)
                return 0;
            start = p + 2;
        }
        size_t end = w->text.find(u"\r\n", start);
        std::u16string l =
            w->text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
        size_t n = std::min<size_t>(l.size(), max);
        // No terminating null is written; the caller has to use the returned count.
        std::memcpy(out, l.data(), n * 2);
        return static_cast<LRESULT>(n);
    }
    case EM_SCROLLCARET:
        return TRUE;
    case EM_CANUNDO:
    case EM_UNDO:
        return FALSE;
    case EM_EMPTYUNDOBUFFER:
        return 0;
    case WM_CUT:
    case WM_CLEAR:
        if ((w->style & ES_READONLY) || Hi(*st) == Lo(*st))
            return 0;
        Replace(h, *w, *st, u"", true);
        Changed(h);
        return 0;
    case WM_COPY:
    case WM_PASTE:
        return 0;
    case WM_SETFOCUS:
        // Paint highlights the selection only while this is set, unless ES_NOHIDESEL is given, so
        // both focus messages repaint.
        st->focused = true;
        InvalidateRect(h, nullptr, TRUE);
        NotifyParent(h, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        st->focused = false;
        InvalidateRect(h, nullptr, TRUE);
        NotifyParent(h, EN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN: {
        if (GetFocus() != h)
            SetFocus(h);
        // The caret goes to the character boundary nearest the click.
        int x = static_cast<short>(LOWORD(lParam));
        HDC dc = GetDC(h);
        HGDIOBJ old = w->font ? SelectObject(dc, w->font) : nullptr;
        // Measures what is on screen, so clicks in a password edit go by the width of the mask
        // characters.
        std::u16string text = Display(*w, *st);
        // Stays at the end of the text when the click lies to the right of it.
        size_t best = text.size();
        for (size_t i = 0; i <= text.size(); ++i) {
            SIZE s{0, 0};
            GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(i), &s);
            if (s.cx + 1 >= x) {
                best = i;
                break;
            }
        }
        // The old font goes back before the device context is released.
        if (old)
            SelectObject(dc, old);
        ReleaseDC(h, dc);
        MoveCaret(*st, best, false);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    default:
        // Paint is handed over here, as no case above calls it.
        return ControlDefault(h, msg, wParam, lParam, Paint);
    }
}

} // namespace winplat::user
