// The "Button" class: push buttons, check boxes (2 and 3 states), radio buttons with auto groups, group
// boxes and owner-drawn buttons, in the classic look. BN_CLICKED comes from a click, the space key or
// BM_CLICK, never from BM_SETCHECK.
#include <winplat/user.hpp>

#include <commctrl.h>
#include <winplat/comctl.hpp>

#include <algorithm>

namespace winplat::user {

namespace {

// Per-window state beside the Window record. check holds a BST_ value from 0 to 2, while pushed is
// only the pressed look. spaceDown is kept apart from pushed because mouse, BM_SETSTATE and space
// can all set pushed, but a key release may click only after a key press.
struct ButtonState : ControlState {
    UINT check = BST_UNCHECKED;
    bool pushed = false;
    bool focused = false;
    bool spaceDown = false;
    HANDLE image = nullptr;
    UINT imageType = IMAGE_BITMAP;
};

// The shared pointer keeps the state alive while a caller holds it, even across messages sent to
// the parent. It can be null, so callers test it.
std::shared_ptr<ButtonState> StateOf(HWND h) {
    return ControlStateOf<ButtonState>(h);
}

// Button types are consecutive numbers, not flags, so compare the masked value with ==.
// BS_AUTOCHECKBOX (3) contains the bit of BS_DEFPUSHBUTTON (1), and a bit test would confuse them.
UINT TypeOf(const Window& w) {
    return w.style & BS_TYPEMASK;
}

bool IsCheck(UINT t) {
    return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE;
}
bool IsRadio(UINT t) {
    return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON;
}
// BS_USERBUTTON and BS_OWNERDRAW are left out on purpose: Paint gives the first the push look
// without custom draw stages and hands the second to the parent.
bool IsPush(UINT t) {
    return t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON || t == BS_PUSHBOX;
}

void Redraw(HWND h) {
    InvalidateRect(h, nullptr, TRUE);
}

// An auto radio button that is clicked unchecks the other auto radio buttons of its group.
void CheckInGroup(HWND h) {
    auto w = WindowOfQuiet(h);
    if (!w || !w->parent)
        return;
    auto siblings = ChildrenOf(w->parent);
    auto it = std::find(siblings.begin(), siblings.end(), h);
    if (it == siblings.end())
        return;
    size_t pos = static_cast<size_t>(it - siblings.begin());
    size_t first = pos;
    // The walk back tests the button itself first, so a button carrying WS_GROUP starts its own
    // group. With WS_GROUP on siblings 0 and 3 and the click on 2, first ends at 0 and last at 3,
    // giving the range 0 to 2.
    while (first > 0) {
        auto s = WindowOfQuiet(siblings[first]);
        if (s && (s->style & WS_GROUP))
            break;
        --first;
    }
    // Starts one past the button, or its own WS_GROUP would end the group at once.
    size_t last = pos + 1;
    while (last < siblings.size()) {
        auto s = WindowOfQuiet(siblings[last]);
        if (s && (s->style & WS_GROUP))
            break;
        ++last;
    }
    for (size_t i = first; i < last; ++i) {
        // Looked up afresh on each turn, since the messages sent below may change the windows.
        // Other controls inside the group are skipped and do not end it.
        auto s = WindowOfQuiet(siblings[i]);
        if (!s || s->cls->name != u"Button" || TypeOf(*s) != BS_AUTORADIOBUTTON)
            continue;
        Send(siblings[i], BM_SETCHECK, siblings[i] == h ? BST_CHECKED : BST_UNCHECKED, 0);
    }
}

// The common end of a mouse release, a space release and BM_CLICK. The check mark changes before
// BN_CLICKED goes out, so a parent that asks for BM_GETCHECK in its handler reads the new state.
void Click(HWND h) {
    auto w = WindowOfQuiet(h);
    auto st = StateOf(h);
    if (!w || !st || (w->style & WS_DISABLED))
        return;
    switch (TypeOf(*w)) {
    case BS_GROUPBOX:
    case BS_USERBUTTON:
        return;
    case BS_AUTOCHECKBOX:
        Send(h, BM_SETCHECK, st->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
        break;
    case BS_AUTO3STATE:
        // Cycles unchecked (0), checked (1), indeterminate (2), then back to 0.
        Send(h, BM_SETCHECK, (st->check + 1) % 3, 0);
        break;
    case BS_AUTORADIOBUTTON:
        CheckInGroup(h);
        break;
    // Plain check boxes and radio buttons keep their mark; the parent must send BM_SETCHECK
    // itself.
    default:
        break;
    }
    NotifyParent(h, BN_CLICKED);
}

// Lets the parent draw the button: Paint asks for the whole item, BM_SETSTATE reports a selection
// change. The item state is built from the current flags, so update them before calling.
void DrawOwner(HWND h, HDC dc, const Window& w, const ButtonState& st, UINT action) {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = static_cast<UINT>(w.id);
    dis.itemID = 0;
    dis.itemAction = action;
    dis.itemState = (st.pushed ? ODS_SELECTED : 0) | (st.focused ? ODS_FOCUS : 0) |
                    ((w.style & WS_DISABLED) ? ODS_DISABLED : 0);
    dis.hwndItem = h;
    dis.hDC = dc;
    GetClientRect(h, &dis.rcItem);
    SendDrawItem(w.parent, w.font, dis);
}

// A push button's face: the default button's black frame, the raised or pushed edge; returns the
// rectangle inside the default frame.
RECT PushFaceInside(RECT r, UINT type) {
    // Must match the inset in PushFace, so that the text and focus land in the same place when the
    // parent has drawn the face. A default button of 75 × 23 gives 1, 1, 74, 22.
    if (type == BS_DEFPUSHBUTTON)
        InflateRect(&r, -1, -1);
    return r;
}

RECT PushFace(HDC dc, const RECT& r, UINT type, const ButtonState& st) {
    RECT b = r;
    if (type == BS_DEFPUSHBUTTON) {
        FrameRect(dc, &b, GetSysColorBrush(COLOR_WINDOWFRAME));
        InflateRect(&b, -1, -1);
    }
    // A pressed default button gets a flat shadow border in place of the sunken edge that other
    // pressed buttons show.
    if (st.pushed && type == BS_DEFPUSHBUTTON) {
        FrameRect(dc, &b, GetSysColorBrush(COLOR_3DSHADOW));
        RECT in = b;
        InflateRect(&in, -1, -1);
        FillRect(dc, &in, GetSysColorBrush(COLOR_3DFACE));
    } else {
        RECT edge = b;
        DrawFrameControl(dc, &edge, DFC_BUTTON, DFCS_BUTTONPUSH | (st.pushed ? DFCS_PUSHED : 0));
    }
    return b;
}

// A push button's text (moved a pixel down and right while pushed) and its focus rectangle.
void PushContent(HDC dc, HWND h, const Window& w, const ButtonState& st, const RECT& b, bool enabled) {
    RECT t = b;
    if (st.pushed)
        OffsetRect(&t, 1, 1);
    DrawControlText(dc, h, w.text, t, DT_CENTER | DT_VCENTER | DT_SINGLELINE, enabled);
    if (st.focused) {
        // Taken from b and not from the shifted t, so the focus rectangle stays still while the
        // text moves.
        RECT f = b;
        InflateRect(&f, -3, -3);
        DrawFocusRect(dc, &f);
    }
}

void Paint(HWND h, HDC dc) {
    auto w = WindowOfQuiet(h);
    auto st = StateOf(h);
    if (!w || !st)
        return;
    RECT r;
    GetClientRect(h, &r);
    bool enabled = !(w->style & WS_DISABLED);
    UINT type = TypeOf(*w);
    // Leaves before any font or colour is set up, as the parent does all the drawing.
    if (type == BS_OWNERDRAW) {
        DrawOwner(h, dc, *w, *st, ODA_DRAWENTIRE);
        return;
    }
    HFONT font = w->font;
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    if (IsPush(type) && w->commonControls6) {
        // Version 6 of the common controls: the parent may draw the button itself, stage by stage. The
        // erase stage is the face, the paint stage the text and the focus.
        HBRUSH brush = ControlColor(h, dc, WM_CTLCOLORBTN);
        (void)brush;
        NMCUSTOMDRAW cd{};
        cd.hdc = dc;
        cd.rc = r;
        cd.uItemState = (st->pushed ? CDIS_SELECTED : 0) | (st->focused ? CDIS_FOCUS : 0) |
                        (enabled ? 0 : CDIS_DISABLED) | (type == BS_DEFPUSHBUTTON ? CDIS_DEFAULT : 0);
        // All stages share one cd through the reference capture; only the stage number changes
        // between them.
        auto stage = [&](DWORD which) {
            cd.dwDrawStage = which;
            return comctl::SendNotify(h, static_cast<UINT>(NM_CUSTOMDRAW), &cd.hdr);
        };
        RECT b = r;
        LRESULT erase = stage(CDDS_PREERASE);
        if (!(erase & CDRF_SKIPDEFAULT))
            b = PushFace(dc, r, type, *st);
        else
            b = PushFaceInside(r, type);
        // Each closing stage is sent only if the answer to its own opening stage asked for it.
        if (erase & CDRF_NOTIFYPOSTERASE)
            stage(CDDS_POSTERASE);
        LRESULT paint = stage(CDDS_PREPAINT);
        if (!(paint & CDRF_SKIPDEFAULT))
            PushContent(dc, h, *w, *st, b, enabled);
        if (paint & CDRF_NOTIFYPOSTPAINT)
            stage(CDDS_POSTPAINT);
    } else if (IsPush(type) || type == BS_USERBUTTON) {
        HBRUSH brush = ControlColor(h, dc, WM_CTLCOLORBTN);
        (void)brush;
        RECT b = PushFace(dc, r, type, *st);
        PushContent(dc, h, *w, *st, b, enabled);
    } else if (type == BS_GROUPBOX) {
        HBRUSH brush = ControlColor(h, dc, WM_CTLCOLORSTATIC);
        TEXTMETRICW tm{};
        GetTextMetricsW(dc, &tm);
        RECT frame = r;
        // Lowers the top line to the middle of the caption: a text height of 16 puts it 8 pixels
        // down.
        frame.top += tm.tmHeight / 2;
        DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
        if (!w->text.empty()) {
            SIZE sz{};
            RECT calc{0, 0, 0, 0};
            DrawTextW(dc, w->text.c_str(), static_cast<int>(w->text.size()), &calc,
                      DT_CALCRECT | DT_SINGLELINE);
            sz.cx = calc.right;
            // The caption's gap starts 8 pixels in and leaves 2 pixels on either side of the text,
            // stopping 8 pixels short of the right edge. In a box 200 wide, a text of 50 clears 8
            // to 62 and is drawn from 10.
            RECT t{r.left + 8, r.top, std::min<LONG>(r.right - 8, r.left + 8 + sz.cx + 4),
                   r.top + tm.tmHeight};
            // Has to follow DrawEdge and precede the text, as it wipes out the piece of frame
            // behind the caption.
            FillRect(dc, &t, brush);
            t.left += 2;
            DrawControlText(dc, h, w->text, t, DT_LEFT | DT_TOP | DT_SINGLELINE, enabled);
        }
    } else {
        // Check boxes and radio buttons: the 13 × 13 box and the text beside it.
        HBRUSH brush = ControlColor(h, dc, WM_CTLCOLORSTATIC);
        FillRect(dc, &r, brush);
        bool left = (w->style & BS_LEFTTEXT) != 0;
        int mid = (r.top + r.bottom) / 2;
        // Six pixels above the middle and seven below make 13: in a height of 20, mid is 10 and
        // the box runs from 4 to 17.
        RECT box = left ? RECT{r.right - 13, mid - 6, r.right, mid + 7}
                        : RECT{r.left, mid - 6, r.left + 13, mid + 7};
        UINT state = IsRadio(type) ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK;
        if (st->check == BST_CHECKED)
            state |= DFCS_CHECKED;
        if (st->check == BST_INDETERMINATE)
            state |= DFCS_CHECKED | DFCS_BUTTON3STATE | DFCS_INACTIVE;
        if (st->pushed)
            state |= DFCS_PUSHED;
        if (!enabled)
            state |= DFCS_INACTIVE;
        DrawFrameControl(dc, &box, DFC_BUTTON, state);
        // 17 is the 13 pixel box plus a gap of 4.
        RECT t =
            left ? RECT{r.left, r.top, r.right - 17, r.bottom} : RECT{r.left + 17, r.top, r.right, r.bottom};
        UINT fmt = DT_VCENTER | DT_SINGLELINE | ((w->style & BS_RIGHT) == BS_RIGHT ? DT_RIGHT : DT_LEFT);
        // DT_VCENTER works only with a single line, so wrapped text replaces the whole format.
        if (w->style & BS_MULTILINE)
            fmt = DT_WORDBREAK | DT_LEFT;
        DrawControlText(dc, h, w->text, t, fmt, enabled);
        if (st->focused && !w->text.empty()) {
            RECT calc = t;
            DrawTextW(dc, w->text.c_str(), static_cast<int>(w->text.size()), &calc, fmt | DT_CALCRECT);
            int hgt = calc.bottom - calc.top;
            // One pixel larger than the text on each side, with the right edge capped by the text
            // area. Adding hgt back after the halving keeps odd heights whole: mid 10 and hgt 15
            // give 2 to 19.
            RECT f{t.left - 1, mid - hgt / 2 - 1, std::min(t.right, calc.right) + 1, mid - hgt / 2 + hgt + 1};
            DrawFocusRect(dc, &f);
        }
    }
    // The DC belongs to the caller, so it gets its former font back.
    if (oldFont)
        SelectObject(dc, oldFont);
}

// Redraws only on a real change, so overlapping calls, such as those from WM_CAPTURECHANGED and
// WM_LBUTTONUP in one release, cost nothing.
void SetPushed(HWND h, bool pushed) {
    auto st = StateOf(h);
    if (st && st->pushed != pushed) {
        st->pushed = pushed;
        Redraw(h);
    }
}

} // namespace

LRESULT CALLBACK ButtonProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto w = WindowOfQuiet(h);
    auto st = StateOf(h);
    if (!w || !st)
        return 0;
    UINT type = TypeOf(*w);
    bool notify = (w->style & BS_NOTIFY) != 0;
    switch (msg) {
    case WM_GETDLGCODE:
        if (type == BS_GROUPBOX)
            return DLGC_STATIC;
        if (IsRadio(type))
            return DLGC_BUTTON | DLGC_RADIOBUTTON;
        if (IsCheck(type))
            return DLGC_BUTTON;
        if (type == BS_DEFPUSHBUTTON)
            return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        // Push boxes, user buttons and owner-drawn buttons end up here too.
        return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BM_GETCHECK:
        return (IsCheck(type) || IsRadio(type)) ? st->check : 0;
    case BM_SETCHECK: {
        UINT v = static_cast<UINT>(wParam);
        if (!IsCheck(type) && !IsRadio(type))
            return 0;
        // Only the 3-state types can hold the indeterminate value; for the others 2 becomes 1.
        // Values above 2 become 1 for every checkable type.
        if (v == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE)
            v = BST_CHECKED;
        if (v > BST_INDETERMINATE)
            v = BST_CHECKED;
        if (st->check != v) {
            st->check = v;
            Redraw(h);
        }
        return 0;
    }
    case BM_GETSTATE:
        // The parts do not overlap: check uses the two low bits, pushed is 4 and focus is 8, so a
        // checked button with the focus returns 9.
        return st->check | (st->pushed ? BST_PUSHED : 0) | (st->focused ? BST_FOCUS : 0);
    case BM_SETSTATE:
        SetPushed(h, wParam != 0);
        // SetPushed only invalidates; an owner-drawn button is also drawn at once, with ODA_SELECT
        // as the reason.
        if (type == BS_OWNERDRAW && IsWindowVisible(h)) {
            HDC dc = GetDC(h);
            DrawOwner(h, dc, *w, *st, ODA_SELECT);
            ReleaseDC(h, dc);
        }
        return 0;
    case BM_SETSTYLE:
        // Replaces only the low word, which holds the button styles. The WS_ flags above it, such
        // as WS_DISABLED and WS_GROUP, survive: 0x50010001 with wParam 0 becomes 0x50010000.
        w->style = (w->style & 0xFFFF0000u) | LOWORD(wParam);
        if (lParam)
            Redraw(h);
        return 0;
    case BM_CLICK:
        if (w->style & WS_DISABLED)
            return 0;
        SetPushed(h, true);
        SetPushed(h, false);
        Click(h);
        return 0;
    case BM_SETIMAGE: {
        // The replaced handle goes back to the sender and is not freed here.
        HANDLE old = st->image;
        st->image = reinterpret_cast<HANDLE>(lParam);
        st->imageType = static_cast<UINT>(wParam);
        Redraw(h);
        return reinterpret_cast<LRESULT>(old);
    }
    case BM_GETIMAGE:
        return reinterpret_cast<LRESULT>(st->image);
    case WM_LBUTTONDBLCLK:
        // These buttons report the double click and skip the press, so the release that follows
        // does not click. For the rest the second press counts as an ordinary one.
        if (IsRadio(type) || type == BS_OWNERDRAW || notify) {
            NotifyParent(h, BN_DOUBLECLICKED);
            return 0;
        }
        [[fallthrough]];
    case WM_LBUTTONDOWN:
        if (type == BS_GROUPBOX)
            return 0;
        // With the capture, the release arrives here even when the mouse has left the button.
        SetCapture(h);
        if (GetFocus() != h)
            SetFocus(h);
        SetPushed(h, true);
        return 0;
    case WM_LBUTTONUP: {
        bool captured = GetCapture() == h;
        // The casts to short keep the sign: left of the button, a low word of 0xFFFB means -5 and
        // not 65531.
        POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        RECT r;
        GetClientRect(h, &r);
        // Read before ReleaseCapture, which sends WM_CAPTURECHANGED and so clears pushed.
        bool was = st->pushed;
        if (captured)
            ReleaseCapture();
        SetPushed(h, false);
        // Releasing outside the button, or after the capture was lost, cancels the click.
        if (captured && was && PtInRect(&r, p))
            Click(h);
        return 0;
    }
    case WM_CAPTURECHANGED:
        SetPushed(h, false);
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_SPACE && type != BS_GROUPBOX) {
            st->spaceDown = true;
            SetPushed(h, true);
        }
        return 0;
    case WM_KEYUP:
        // A space pressed while another window had the focus must not click here on release. The
        // flags are cleared before Click, since the parent's handler may run any code.
        if (wParam == VK_SPACE && st->spaceDown) {
            st->spaceDown = false;
            SetPushed(h, false);
            Click(h);
        }
        return 0;
    case WM_CHAR:
        return 0;
    case WM_SETFOCUS:
        st->focused = true;
        Redraw(h);
        if (notify)
            NotifyParent(h, BN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        st->focused = false;
        st->spaceDown = false;
        // Losing the focus cancels a press by space, but a mouse press that still holds the
        // capture is left for the button release to decide.
        if (st->pushed && GetCapture() != h)
            SetPushed(h, false);
        Redraw(h);
        if (notify)
            NotifyParent(h, BN_KILLFOCUS);
        return 0;
    case WM_SETTEXT: {
        // The default handling runs first, so that the repaint shows the new text.
        LRESULT r = DefWindowProcW(h, msg, wParam, lParam);
        Redraw(h);
        return r;
    }
    case WM_NCHITTEST:
        // Lets the mouse through to the windows beneath, so a group box does not block the
        // controls it surrounds.
        if (type == BS_GROUPBOX)
            return HTTRANSPARENT;
        return DefWindowProcW(h, msg, wParam, lParam);
    default:
        return ControlDefault(h, msg, wParam, lParam, Paint);
    }
}

} // namespace winplat::user
