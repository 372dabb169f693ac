// The dialog manager: dialogs built from templates (fonts, base units, creation order), the modal loop,
// EndDialog, DefDlgProcW, IsDialogMessageW with the dialog keyboard, and the dialog item functions.
#include <winplat/resources.hpp>
#include <winplat/text.hpp>
#include <winplat/user.hpp>

#include <algorithm>
#include <climits>
#include <cstring>

using namespace winplat::user;

namespace winplat::user {

// Turns dialog templates into windows and gives them their focus and keyboard behaviour.
// CreateDialogFromTemplate makes the window and its controls and then sends WM_INITDIALOG, and
// RunModal pumps messages until EndDialog marks the dialog as ended. DefDlgProcW lets the dialog
// procedure answer first and supplies the defaults, while IsDialogMessageW turns keys into focus
// moves and WM_COMMAND. Both work on the tab-ordered list from Flatten and move the focus through
// FocusControl. A DialogState attached to the window carries the font, units, default id, saved
// focus and result between these calls.
bool ActivatingForFocus();

struct DialogState : ControlState {
    DLGPROC proc = nullptr;
    HFONT font = nullptr;
    // Set for a font made from the template, which WM_NCDESTROY then deletes.
    bool ownsFont = false;
    // Pixels per 4 horizontal and per 8 vertical dialog units. A cx of 0 means the dialog was not
    // built from a template, and MapDialogRect then uses the system font.
    SIZE units{0, 0};
    WORD defId = 0;
    bool hasDefId = false;
    // Set by RunModal. EndDialog hides a dialog without it at once, while a modal one is hidden
    // and destroyed by RunModal.
    bool modal = false;
    // Ends the modal loop. The result is stored with the first EndDialog and later calls do not
    // replace it.
    bool ended = false;
    INT_PTR result = 0;
    int templateId = 0;
    // The control to focus when the dialog is next activated, focused or run. It may have been
    // destroyed since, so it is checked with IsWindow before use.
    HWND savedFocus = nullptr;
};

namespace {

// The hook is allocated once and not deleted, so it can still be used while static objects are
// being destroyed at exit.
ModalIdleHook& IdleHook() {
    static auto* h = new ModalIdleHook();
    return *h;
}
ModalOpenHook& OpenHook() {
    static auto* h = new ModalOpenHook();
    return *h;
}

// Null for a window without a DialogState, so callers must test it even when the handle is valid.
std::shared_ptr<DialogState> StateOf(HWND dlg) {
    auto w = WindowOfQuiet(dlg);
    return w ? std::dynamic_pointer_cast<DialogState>(w->control) : nullptr;
}

// The results a dialog procedure returns directly instead of through DWLP_MSGRESULT.
bool ReturnsDirectly(UINT msg) {
    switch (msg) {
    case WM_CHARTOITEM:
    case WM_COMPAREITEM:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORMSGBOX:
    case WM_INITDIALOG:
    case 0x0037: // WM_QUERYDRAGICON
    case WM_VKEYTOITEM:
        return true;
    default:
        return false;
    }
}

LONG_PTR MsgResult(HWND dlg) {
    return GetWindowLongPtrW(dlg, DWLP_MSGRESULT);
}

// Passing the message lets a control answer for that one key; null asks for its general code.
UINT DlgCode(HWND h, const MSG* msg) {
    return static_cast<UINT>(Send(h, WM_GETDLGCODE, msg ? msg->wParam : 0, reinterpret_cast<LPARAM>(msg)));
}

// The controls of a dialog in tab order: children in z-order, the controls of DS_CONTROL children
// (WS_EX_CONTROLPARENT) in place of the child.
void Flatten(HWND parent, std::vector<HWND>& out) {
    for (HWND c : ChildrenOf(parent)) {
        auto w = WindowOfQuiet(c);
        if (!w)
            continue;
        // A hidden or disabled container is added as a single entry instead of being opened up.
        // Usable then rejects it, so its controls cannot be reached by keyboard.
        if ((w->exStyle & WS_EX_CONTROLPARENT) && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED))
            Flatten(c, out);
        else
            out.push_back(c);
    }
}

// What the dialog keyboard may move to: a control that is visible and enabled by its own style (the
// dialog itself may still be hidden, as during WM_INITDIALOG).
bool Usable(HWND h) {
    auto w = WindowOfQuiet(h);
    return w && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED);
}

// A push button's default look follows the focus: the focused push button is the default one; when a
// control that is not a push button has the focus, the dialog's default id has it.
void UpdateDefaultButton(HWND dlg, HWND focus) {
    auto st = StateOf(dlg);
    if (!st)
        return;
    WORD defId = st->hasDefId ? st->defId : 0;
    std::vector<HWND> all;
    Flatten(dlg, all);
    bool focusIsPush = focus && (DlgCode(focus, nullptr) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON));
    for (HWND c : all) {
        UINT code = DlgCode(c, nullptr);
        // Controls that are not push buttons do not report either flag and keep their style.
        if (!(code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)))
            continue;
        auto w = WindowOfQuiet(c);
        // Owner-drawn buttons are left out because BM_SETSTYLE below would replace their type and
        // end the owner drawing.
        if (!w || (w->style & BS_TYPEMASK) == BS_OWNERDRAW)
            continue;
        bool shouldBeDefault = focusIsPush ? c == focus : (defId && GetDlgCtrlID(c) == defId);
        bool isDefault = (code & DLGC_DEFPUSHBUTTON) != 0;
        // Sends the style just to buttons whose look changes, which saves the others a redraw.
        if (shouldBeDefault != isDefault)
            Send(c, BM_SETSTYLE,
                 (w->style & ~BS_TYPEMASK & 0xFFFF) | (shouldBeDefault ? BS_DEFPUSHBUTTON : 0), TRUE);
    }
}

// The one way the dialog code gives a control the focus: it also selects the text of an edit and
// updates the default button.
void FocusControl(HWND dlg, HWND ctl) {
    if (!ctl)
        return;
    SetFocus(ctl);
    if (DlgCode(ctl, nullptr) & DLGC_HASSETSEL)
        Send(ctl, EM_SETSEL, 0, -1);
    UpdateDefaultButton(dlg, ctl);
}

// DM_GETDEFID puts DC_HASDEFID in the high word if it found an id. Without it, Enter means IDOK.
WORD DefaultId(HWND dlg) {
    LRESULT r = Send(dlg, DM_GETDEFID, 0, 0);
    return HIWORD(r) == DC_HASDEFID ? LOWORD(r) : static_cast<WORD>(IDOK);
}

// The character after '&' in a control's text (lower case), or 0.
WCHAR Mnemonic(const std::u16string& text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == u'&') {
            // A double ampersand is a literal one, so both are skipped: "Save && &Exit" gives 'e'.
            if (text[i + 1] == u'&') {
                ++i;
                continue;
            }
            WCHAR c = text[i + 1];
            return (c >= u'A' && c <= u'Z') ? static_cast<WCHAR>(c + 32) : c;
        }
    }
    return 0;
}

// Finds the control whose text carries this letter and acts on it: a label passes the focus on, a
// button is clicked, and other controls get the focus. False means that no control matched.
bool HandleMnemonic(HWND dlg, WCHAR ch) {
    if (ch >= u'A' && ch <= u'Z')
        ch = static_cast<WCHAR>(ch + 32);
    std::vector<HWND> all;
    Flatten(dlg, all);
    HWND focus = GetFocus();
    auto start = std::find(all.begin(), all.end(), focus);
    size_t n = all.size();
    // Starts after the focused control, so repeating a letter steps through the controls that
    // share it. With five controls and the focus on index 3, the order is 4, 0, 1, 2, 3.
    size_t from = start == all.end() ? 0 : static_cast<size_t>(start - all.begin()) + 1;
    for (size_t k = 0; k < n; ++k) {
        HWND c = all[(from + k) % n];
        auto w = WindowOfQuiet(c);
        // In a label with SS_NOPREFIX an ampersand is plain text, so it marks no mnemonic.
        if (!w || !Usable(c) || (w->cls->name == u"Static" && (w->style & SS_NOPREFIX)))
            continue;
        if (Mnemonic(w->text) != ch)
            continue;
        UINT code = DlgCode(c, nullptr);
        if (code & DLGC_STATIC) {
            // A label gives the focus to the next control that takes it.
            HWND next = GetNextDlgTabItem(dlg, c, FALSE);
            if (next)
                FocusControl(dlg, next);
            return true;
        }
        if (code & DLGC_BUTTON) {
            if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
                FocusControl(dlg, c);
                Send(c, BM_CLICK, 0, 0);
            } else {
                FocusControl(dlg, c);
                Send(c, BM_CLICK, 0, 0);
            }
            return true;
        }
        FocusControl(dlg, c);
        return true;
    }
    return false;
}

// The predefined class numbers of the dialog template format. Null for others makes the caller
// pass the number on as a class atom.
LPCWSTR ClassOfOrdinal(WORD ordinal) {
    switch (ordinal) {
    case 0x80:
        return reinterpret_cast<LPCWSTR>(u"Button");
    case 0x81:
        return reinterpret_cast<LPCWSTR>(u"Edit");
    case 0x82:
        return reinterpret_cast<LPCWSTR>(u"Static");
    case 0x83:
        return reinterpret_cast<LPCWSTR>(u"ListBox");
    case 0x84:
        return reinterpret_cast<LPCWSTR>(u"ScrollBar");
    case 0x85:
        return reinterpret_cast<LPCWSTR>(u"ComboBox");
    default:
        return nullptr;
    }
}

// Returns null if the template names no font; BaseUnitsOfFont then measures the system font.
// Otherwise the caller owns the result.
HFONT MakeDialogFont(const DialogTemplate& t) {
    if (!(t.style & (DS_SETFONT | DS_SHELLFONT)))
        return nullptr;
    HDC screen = GetDC(nullptr);
    LOGFONTW lf{};
    // A negative height asks for the character height without internal leading. 8 points at 96
    // dots per inch is 8 * 96 / 72, rounded to 11, so lfHeight is -11.
    lf.lfHeight = -MulDiv(t.pointSize, GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDC(nullptr, screen);
    // Classic templates carry no weight, slant or character set, so fixed defaults fill in.
    lf.lfWeight = t.extended ? t.weight : FW_NORMAL;
    lf.lfItalic = t.extended ? t.italic : 0;
    lf.lfCharSet = t.extended ? t.charset : DEFAULT_CHARSET;
    // Leaves the last character of the zeroed face name untouched as its terminator.
    size_t n = std::min<size_t>(t.face.size(), LF_FACESIZE - 1);
    std::memcpy(lf.lfFaceName, t.face.data(), n * 2);
    return CreateFontIndirectW(&lf);
}

// A classic template's 16-bit id 0xFFFF is -1 (IDC_STATIC), as in the extended form.
LONG_PTR ControlId(const DialogTemplate& t, const DialogItem& item) {
    if (t.extended)
        return static_cast<LONG_PTR>(static_cast<int>(item.id));
    return item.id == 0xFFFF ? -1 : static_cast<LONG_PTR>(item.id);
}

// Rounds the right and bottom edges from the sums rather than adding a rounded size, so controls
// that touch in dialog units also touch in pixels. With units of 6 by 13, x 7 and cx 50 give 7 * 6
// / 4 = 11 and 57 * 6 / 4 = 86, each rounded up from a half.
RECT MapUnits(SIZE units, short x, short y, short cx, short cy) {
    return RECT{MulDiv(x, units.cx, 4), MulDiv(y, units.cy, 8), MulDiv(x + cx, units.cx, 4),
                MulDiv(y + cy, units.cy, 8)};
}

} // namespace

// Measures the average letter width and the height of a font; null stands for the system font.
SIZE BaseUnitsOfFont(HFONT font) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
    SIZE s{0, 0};
    static const char16_t letters[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    GetTextExtentPoint32W(dc, reinterpret_cast<LPCWSTR>(letters), 52, &s);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    // Halves the width of an upper and lower case pair, rounding to nearest. A width of 312 for
    // the 52 letters gives 312 / 26 = 12, then 13 / 2 = 6.
    return SIZE{(s.cx / 26 + 1) / 2, tm.tmHeight};
}

// Climbs from a control to the nearest dialog with a font, or returns null.
HFONT DialogFontOf(HWND hwnd) {
    for (HWND h = hwnd; h; h = GetParent(h)) {
        if (auto st = StateOf(h); st && st->font)
            return st->font;
        auto w = WindowOfQuiet(h);
        // The first window that is not a child is still looked at, but the search stops there.
        // GetParent would go on to its owner, whose font does not apply.
        if (!w || !(w->style & WS_CHILD))
            break;
    }
    return nullptr;
}

int TemplateIdOf(HWND dialog) {
    auto st = StateOf(dialog);
    return st ? st->templateId : 0;
}

void SetModalIdleHook(ModalIdleHook hook) {
    IdleHook() = std::move(hook);
}
void SetModalOpenHook(ModalOpenHook hook) {
    OpenHook() = std::move(hook);
}

// Builds a dialog from a parsed template: the dialog, WM_SETFONT, the controls in template order (each
// with WM_SETFONT), then WM_INITDIALOG.
HWND CreateDialogFromTemplate(HINSTANCE instance, const DialogTemplate& t, HWND parent, DLGPROC proc,
                              LPARAM param, int templateId) {
    DWORD style = t.style;
    DWORD exStyle = t.exStyle;
    // A dialog used as a control has no title bar, and the extended style makes Flatten put its
    // controls into the outer tab order.
    if (style & DS_CONTROL) {
        style &= ~(WS_CAPTION | WS_SYSMENU);
        exStyle |= WS_EX_CONTROLPARENT;
    }
    if (style & DS_MODALFRAME)
        exStyle |= WS_EX_DLGMODALFRAME;
    if (style & DS_CONTEXTHELP)
        exStyle |= WS_EX_CONTEXTHELP;
    HFONT font = MakeDialogFont(t);
    SIZE units = BaseUnitsOfFont(font);
    RECT client = MapUnits(units, 0, 0, t.cx, t.cy);
    RECT win = client;
    // The template gives the size of the client area, so borders, title and a possible menu are
    // added around it.
    AdjustWindowRectEx(&win, style, !t.menu.empty(), exStyle);
    int w = win.right - win.left, h = win.bottom - win.top;
    int x = MulDiv(t.x, units.cx, 4), y = MulDiv(t.y, units.cy, 8);
    // A child dialog's position is already relative to its parent. Others need screen coordinates.
    if (!(style & WS_CHILD)) {
        if (style & DS_CENTER) {
            RECT work;
            SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
            // Centres in the work area: a width of 400 in a work area from 0 to 1920 gives x =
            // 760.
            x = work.left + (work.right - work.left - w) / 2;
            y = work.top + (work.bottom - work.top - h) / 2;
        } else if (!(style & DS_ABSALIGN) && parent) {
            POINT o{0, 0};
            ClientToScreen(parent, &o);
            x += o.x;
            y += o.y;
        }
    }
    LPCWSTR cls = reinterpret_cast<LPCWSTR>(u"#32770");
    std::u16string clsName;
    if (!t.cls.empty()) {
        if (t.cls.isOrdinal) {
            cls = MAKEINTRESOURCEW(t.cls.ordinal);
        } else {
            clsName = t.cls.text;
            cls = reinterpret_cast<LPCWSTR>(clsName.c_str());
        }
    }
    auto state = std::make_shared<DialogState>();
    state->font = font;
    state->ownsFont = font != nullptr;
    state->units = units;
    state->templateId = templateId;
    // The dialog is made hidden; it shows after WM_INITDIALOG when the template says WS_VISIBLE.
    HWND dlg =
        CreateWindowExW(exStyle, cls, reinterpret_cast<LPCWSTR>(t.title.text.c_str()), style & ~WS_VISIBLE, x,
                        y, w, h, parent, nullptr, instance, reinterpret_cast<LPVOID>(param));
    if (!dlg) {
        // No window has taken over the font at this point, so it is deleted here. Later failures
        // leave it to WM_NCDESTROY.
        if (font)
            DeleteObject(font);
        return nullptr;
    }
    auto dw = WindowOfQuiet(dlg);
    dw->isDialog = true;
    // Messages during creation may have reached DefDlgProcW, which attaches a state of its own.
    // The values are then copied into that one, so that state and the window share a single
    // object.
    if (!dw->control)
        dw->control = state;
    else if (auto existing = std::dynamic_pointer_cast<DialogState>(dw->control))
        *existing = *state, state = existing;
    // DWLP_DLGPROC lies in the extra bytes, so they must be there before it is stored.
    if (dw->extra.size() < DLGWINDOWEXTRA)
        dw->extra.resize(DLGWINDOWEXTRA, 0);
    state->proc = proc;
    // Set after creation, so the dialog procedure does not see WM_NCCREATE or WM_CREATE.
    SetWindowLongPtrW(dlg, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    if (templateId && t.menu.empty())
        dw->id = templateId;
    if (font)
        Send(dlg, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    for (const auto& item : t.items) {
        // Creating a control or setting its font can run the program's code, which may destroy the
        // dialog. The state survives this because a shared pointer is held here.
        if (!IsWindow(dlg))
            return nullptr;
        LPCWSTR itemClass = nullptr;
        std::u16string itemClassName;
        if (item.cls.isOrdinal) {
            itemClass = ClassOfOrdinal(item.cls.ordinal);
            if (!itemClass)
                itemClass = MAKEINTRESOURCEW(item.cls.ordinal);
        } else {
            itemClassName = item.cls.text;
            itemClass = reinterpret_cast<LPCWSTR>(itemClassName.c_str());
        }
        std::u16string title;
        // A numbered title is passed as the character 0xFFFF followed by the number, the
        // template's own form for a resource id.
        if (item.title.isOrdinal)
            title = std::u16string{u'\xFFFF', static_cast<char16_t>(item.title.ordinal)};
        else
            title = item.title.text;
        RECT r = MapUnits(units, item.x, item.y, item.cx, item.cy);
        std::vector<BYTE> data;
        if (!item.creationData.empty()) {
            // WM_CREATE's creation parameter points at the size word and the data.
            WORD size = static_cast<WORD>(item.creationData.size() + 2);
            data.resize(size);
            std::memcpy(data.data(), &size, 2);
            std::memcpy(data.data() + 2, item.creationData.data(), item.creationData.size());
        }
        HWND c = CreateWindowExW(item.exStyle | WS_EX_NOPARENTNOTIFY, itemClass,
                                 reinterpret_cast<LPCWSTR>(title.c_str()), item.style | WS_CHILD, r.left,
                                 r.top, r.right - r.left, r.bottom - r.top, dlg,
                                 reinterpret_cast<HMENU>(static_cast<intptr_t>(ControlId(t, item))), instance,
                                 data.empty() ? nullptr : data.data());
        if (!c) {
            // With DS_NOFAILCREATE the dialog goes on without the control. Otherwise one failed
            // control ends the whole dialog.
            if (t.style & DS_NOFAILCREATE)
                continue;
            // The error is read before DestroyWindow, which can change it.
            DWORD err = GetLastError();
            DestroyWindow(dlg);
            SetLastError(err ? err : ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        if (font)
            Send(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    if (!IsWindow(dlg))
        return nullptr;
    std::vector<HWND> all;
    Flatten(dlg, all);
    HWND first = GetNextDlgTabItem(dlg, nullptr, FALSE);
    // A nonzero answer asks for the default focus; zero means the procedure has set the focus
    // itself and it is left alone.
    if (Send(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param) && IsWindow(dlg)) {
        // Looked up again, because WM_INITDIALOG may have hidden, disabled or added controls.
        HWND target = GetNextDlgTabItem(dlg, nullptr, FALSE);
        if (target && (IsWindowVisible(dlg) || (t.style & WS_VISIBLE) || !(t.style & WS_CHILD))) {
            // Remembered even while the dialog is still hidden, so that RunModal can focus it
            // after showing the window.
            state->savedFocus = target;
            if (t.style & WS_VISIBLE || IsWindowVisible(dlg))
                FocusControl(dlg, target);
        }
    }
    if (!IsWindow(dlg))
        return nullptr;
    UpdateDefaultButton(dlg, GetFocus() && IsChild(dlg, GetFocus()) ? GetFocus() : nullptr);
    if (t.style & WS_VISIBLE)
        ShowWindow(dlg, SW_SHOWNORMAL);
    return dlg;
}

// Parses the bytes first, so a malformed template returns null before a window is made.
HWND CreateDialogFromMemory(HINSTANCE instance, const void* data, size_t size, HWND parent, DLGPROC proc,
                            LPARAM param, int templateId) {
    DialogTemplate t;
    if (!ParseDialogTemplate(static_cast<const BYTE*>(data), size, t))
        return nullptr;
    return CreateDialogFromTemplate(instance, t, parent, proc, param, templateId);
}

// Shows the dialog, disables the owner, pumps messages until the dialog ends, then destroys it and
// returns the result. It returns -1 if the window has no dialog state.
INT_PTR RunModal(HWND dlg, HWND owner, const ModalFilter& filter) {
    auto st = StateOf(dlg);
    if (!st)
        return -1;
    st->modal = true;
    int templateId = st->templateId;
    bool ownerDisabled = false;
    // EndDialog may already have been called during WM_INITDIALOG. The showing and the loop are
    // then skipped, and the stored result is returned.
    if (!st->ended) {
        ShowWindow(dlg, SW_SHOWNORMAL);
        // An owner that was already disabled, say by another dialog, is not noted and so stays
        // disabled at the end.
        if (owner && IsWindowEnabled(owner)) {
            EnableWindow(owner, FALSE);
            ownerDisabled = true;
        }
        // Moves the focus unless it is already in the dialog, which keeps a choice made in
        // WM_INITDIALOG.
        if (HWND f = GetFocus(); !f || !(f == dlg || IsChild(dlg, f))) {
            HWND target = st->savedFocus && IsWindow(st->savedFocus) ? st->savedFocus
                                                                     : GetNextDlgTabItem(dlg, nullptr, FALSE);
            if (target)
                FocusControl(dlg, target);
        }
        if (auto& hook = OpenHook())
            hook(dlg, templateId);
    }
    DWORD style = static_cast<DWORD>(GetWindowLongW(dlg, GWL_STYLE));
    while (!st->ended && IsWindow(dlg)) {
        MSG m;
        if (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) {
                // Posted again so that the outer message loop sees the quit as well. The dialog
                // then closes with the result it has, 0 if EndDialog was not called.
                PostQuitMessage(static_cast<int>(m.wParam));
                break;
            }
            // The filter sees each message before the dialog keyboard does, and true means it has
            // used it up.
            if (filter && filter(m))
                continue;
            if (!IsDialogMessageW(dlg, &m)) {
                TranslateMessage(&m);
                DispatchMessageW(&m);
            }
            continue;
        }
        if (owner && !(style & DS_NOIDLEMSG))
            Send(owner, WM_ENTERIDLE, 0 /* MSGF_DIALOGBOX */, reinterpret_cast<LPARAM>(dlg));
        // The owner's handler for WM_ENTERIDLE may have ended the dialog. Waiting now could block
        // with nothing left to do.
        if (st->ended || !IsWindow(dlg))
            break;
        // True from the hook means it did some work, so the queue is looked at again before
        // waiting.
        if (auto& hook = IdleHook(); hook && hook(dlg, templateId))
            continue;
        WaitMessage();
    }
    INT_PTR result = st->result;
    // The owner is enabled before the dialog is hidden, since a disabled window cannot take over
    // the activation and another program's window might come forward.
    if (ownerDisabled && IsWindow(owner))
        EnableWindow(owner, TRUE);
    if (IsWindow(dlg)) {
        ShowWindow(dlg, SW_HIDE);
        DestroyWindow(dlg);
    }
    if (owner && IsWindow(owner) && !GetActiveWindow())
        SetActiveWindow(owner);
    return result;
}

} // namespace winplat::user

namespace {

const winplat::ResourceEntry* FindDialogResource(HINSTANCE instance, LPCWSTR name) {
    return winplat::FindModuleResource(instance, RT_DIALOG, name, 0);
}

int IdOfName(LPCWSTR name) {
    // A name given as a string has no number and yields 0, which the rest of the code treats as no
    // template id.
    return IS_INTRESOURCE(name) ? static_cast<int>(reinterpret_cast<uintptr_t>(name)) : 0;
}

// The owner of a modal dialog: the top-level window of the one given.
HWND ModalOwner(HWND parent) {
    if (!parent)
        return nullptr;
    // A child window cannot own a dialog, and disabling it alone would leave the rest of its
    // top-level window open to input.
    HWND root = GetAncestor(parent, GA_ROOT);
    return root ? root : parent;
}

} // namespace

extern "C" {

HWND WINAPI CreateDialogParamW(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param) {
    auto e = FindDialogResource(instance, name);
    if (!e)
        return nullptr;
    return CreateDialogFromMemory(instance, e->data.data(), e->data.size(), parent, proc, param,
                                  IdOfName(name));
}

HWND WINAPI CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW tmpl, HWND parent, DLGPROC proc,
                                       LPARAM param) {
    if (!tmpl) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The caller gives a bare pointer, so the limit for the parser comes from KnownExtent.
    return CreateDialogFromMemory(instance, tmpl, KnownExtent(tmpl), parent, proc, param, 0);
}

INT_PTR WINAPI DialogBoxParamW(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param) {
    auto e = FindDialogResource(instance, name);
    if (!e)
        return -1;
    HWND owner = ModalOwner(parent);
    DialogTemplate t;
    if (!ParseDialogTemplate(e->data.data(), e->data.size(), t))
        return -1;
    // A modal dialog must be a top-level window; with WS_CHILD it would sit inside the owner that
    // RunModal disables.
    t.style &= ~WS_CHILD;
    HWND dlg = CreateDialogFromTemplate(instance, t, owner, proc, param, IdOfName(name));
    if (!dlg)
        return -1;
    return RunModal(dlg, owner);
}

INT_PTR WINAPI DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW tmpl, HWND parent, DLGPROC proc,
                                       LPARAM param) {
    if (!tmpl) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    HWND owner = ModalOwner(parent);
    DialogTemplate t;
    if (!ParseDialogTemplate(reinterpret_cast<const BYTE*>(tmpl), KnownExtent(tmpl), t))
        return -1;
    t.style &= ~WS_CHILD;
    HWND dlg = CreateDialogFromTemplate(instance, t, owner, proc, param, 0);
    if (!dlg)
        return -1;
    return RunModal(dlg, owner);
}

// Records the result and wakes the loop, but does not destroy the window; RunModal does that once
// control returns to it.
BOOL WINAPI EndDialog(HWND dlg, INT_PTR result) {
    auto w = WindowOf(dlg);
    if (!w)
        return FALSE;
    auto st = StateOf(dlg);
    if (!st) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!st->ended) {
        st->ended = true;
        st->result = result;
    }
    if (!st->modal)
        ShowWindow(dlg, SW_HIDE);
    // Wakes a loop that waits.
    PostMessageW(dlg, WM_NULL, 0, 0);
    return TRUE;
}

// The window procedure behind dialogs. The dialog procedure answers first, and zero from it leads
// to the defaults below.
LRESULT WINAPI DefDlgProcW(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto w = WindowOfQuiet(dlg);
    if (!w)
        return 0;
    // Gives a state to windows of a program's own class that reach this procedure without one, and
    // during creation before the builder attaches its own.
    if (!w->control)
        w->control = std::make_shared<DialogState>();
    if (w->extra.size() < DLGWINDOWEXTRA)
        w->extra.resize(DLGWINDOWEXTRA, 0);
    auto st = StateOf(dlg);
    auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(dlg, DWLP_DLGPROC));
    if (proc) {
        INT_PTR r = proc(dlg, msg, wParam, lParam);
        if (r) {
            // For these messages the return value is the answer itself. For others it just means
            // handled, and the answer is read from DWLP_MSGRESULT.
            if (ReturnsDirectly(msg))
                return r;
            // The dialog procedure may have destroyed the window, whose extra bytes can then no
            // longer be read.
            if (!IsWindow(dlg))
                return 0;
            return MsgResult(dlg);
        }
        if (!IsWindow(dlg))
            return 0;
        // A FALSE answer to WM_CTLCOLOR* means: the default colours.
    }
    switch (msg) {
    case WM_ERASEBKGND: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        // Sent to the dialog itself, so its procedure can choose the background by answering
        // WM_CTLCOLORDLG.
        auto brush =
            reinterpret_cast<HBRUSH>(Send(dlg, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(dlg)));
        if (!brush)
            brush = GetSysColorBrush(COLOR_3DFACE);
        RECT r;
        GetClientRect(dlg, &r);
        FillRect(dc, &r, brush);
        return 1;
    }
    case WM_SETFONT:
        if (st)
            st->font = reinterpret_cast<HFONT>(wParam);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(st ? st->font : nullptr);
    case WM_CLOSE: {
        // Closing acts as a press of Cancel. A disabled Cancel button blocks it, while a missing
        // one still gives the command with a null handle.
        HWND cancel = GetDlgItem(dlg, IDCANCEL);
        if (cancel && !IsWindowEnabled(cancel))
            return 0;
        PostMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
        return 0;
    }
    case WM_NCDESTROY:
        if (st && st->ownsFont && st->font) {
            DeleteObject(st->font);
            st->font = nullptr;
            st->ownsFont = false;
        }
        return DefWindowProcW(dlg, msg, wParam, lParam);
    case DM_GETDEFID: {
        if (st && st->hasDefId)
            return MAKELONG(st->defId, DC_HASDEFID);
        std::vector<HWND> all;
        Flatten(dlg, all);
        for (HWND c : all)
            if (DlgCode(c, nullptr) & DLGC_DEFPUSHBUTTON)
                return MAKELONG(GetDlgCtrlID(c), DC_HASDEFID);
        return 0;
    }
    case DM_SETDEFID:
        if (st) {
            st->defId = static_cast<WORD>(wParam);
            st->hasDefId = true;
            HWND f = GetFocus();
            UpdateDefaultButton(dlg, f && IsChild(dlg, f) ? f : nullptr);
        }
        return TRUE;
    case WM_NEXTDLGCTL: {
        HWND target;
        // A nonzero low word means wParam is the control itself; otherwise wParam gives the
        // direction, nonzero for backwards.
        if (LOWORD(lParam))
            target = reinterpret_cast<HWND>(wParam);
        else
            target = GetNextDlgTabItem(dlg, GetFocus(), wParam != 0);
        if (target && IsWindow(target))
            FocusControl(dlg, target);
        return 0;
    }
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND f = GetFocus();
            if (st && f && IsChild(dlg, f))
                st->savedFocus = f;
        } else if (!ActivatingForFocus()) {
            // IsWindow alone would accept a control that has since moved to another parent, so
            // IsChild is tested too.
            HWND target = st && st->savedFocus && IsWindow(st->savedFocus) && IsChild(dlg, st->savedFocus)
                              ? st->savedFocus
                              : GetNextDlgTabItem(dlg, nullptr, FALSE);
            if (target)
                FocusControl(dlg, target);
            else
                SetFocus(dlg);
        }
        return 0;
    case WM_SETFOCUS: {
        HWND target = st && st->savedFocus && IsWindow(st->savedFocus) && IsChild(dlg, st->savedFocus)
                          ? st->savedFocus
                          : GetNextDlgTabItem(dlg, nullptr, FALSE);
        if (target)
            FocusControl(dlg, target);
        return 0;
    }
    case WM_SHOWWINDOW:
        if (!wParam) {
            // Hiding a window can take the focus from its controls, so it is noted first for the
            // next showing.
            HWND f = GetFocus();
            if (st && f && IsChild(dlg, f))
                st->savedFocus = f;
        }
        return DefWindowProcW(dlg, msg, wParam, lParam);
    case WM_INITDIALOG:
    case WM_COMMAND:
    case WM_NOTIFY:
        return 0;
    default:
        return DefWindowProcW(dlg, msg, wParam, lParam);
    }
}

// TRUE means the message was used or has been dispatched here, so the caller must not dispatch it
// again. FALSE means it is not for this dialog.
BOOL WINAPI IsDialogMessageW(HWND dlg, LPMSG msg) {
    if (!msg || !IsWindow(dlg))
        return FALSE;
    if (msg->hwnd != dlg && !IsChild(dlg, msg->hwnd))
        return FALSE;
    HWND target = msg->hwnd;
    switch (msg->message) {
    case WM_KEYDOWN: {
        UINT code = DlgCode(target, msg);
        // Leaves the switch for the dispatch at the end, so the control gets the key unchanged.
        if (code & DLGC_WANTMESSAGE)
            break;
        switch (msg->wParam) {
        case VK_TAB:
            if (code & DLGC_WANTTAB)
                break;
            Send(dlg, WM_NEXTDLGCTL, (GetKeyState(VK_SHIFT) & 0x8000) ? 1 : 0, 0);
            return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
            if (code & DLGC_WANTARROWS)
                break;
            bool prev = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
            HWND next = GetNextDlgGroupItem(dlg, target, prev);
            // In a group of one the key is still used up, but nothing moves.
            if (next && next != target) {
                FocusControl(dlg, next);
                UINT ncode = DlgCode(next, nullptr);
                auto nw = WindowOfQuiet(next);
                // Automatic radio buttons are clicked as the arrows reach them, so the check
                // follows the focus. Other buttons just get the focus.
                if ((ncode & DLGC_RADIOBUTTON) && nw && (nw->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
                    Send(next, BM_CLICK, 0, 0);
            }
            return TRUE;
        }
        case VK_RETURN: {
            HWND focus = GetFocus();
            // Enter presses the focused push button, ahead of the dialog's default id.
            if (focus && IsChild(dlg, focus) &&
                (DlgCode(focus, nullptr) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) &&
                IsWindowEnabled(focus)) {
                Send(dlg, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(focus), BN_CLICKED),
                     reinterpret_cast<LPARAM>(focus));
                return TRUE;
            }
            WORD id = DefaultId(dlg);
            HWND button = GetDlgItem(dlg, id);
            // A disabled default button uses up the key with a beep instead of sending a command
            // the dialog has ruled out.
            if (button && !IsWindowEnabled(button)) {
                MessageBeep(0);
                return TRUE;
            }
            Send(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
            return TRUE;
        }
        case VK_ESCAPE: {
            HWND cancel = GetDlgItem(dlg, IDCANCEL);
            if (cancel && !IsWindowEnabled(cancel)) {
                MessageBeep(0);
                return TRUE;
            }
            Send(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
            return TRUE;
        }
        default:
            break;
        }
        break;
    }
    case WM_CHAR: {
        UINT code = DlgCode(target, msg);
        // A control that wants characters gets them as typing, so plain letters work as mnemonics
        // just outside it. WM_SYSCHAR below skips this test, so Alt with a letter works
        // everywhere.
        if (code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE))
            break;
        WCHAR ch = static_cast<WCHAR>(msg->wParam);
        // Tab, Enter and Escape act as WM_KEYDOWN, so their characters are dropped.
        if (ch == u'\t' || ch == u'\r' || ch == 27)
            return TRUE;
        if (HandleMnemonic(dlg, ch))
            return TRUE;
        break;
    }
    case WM_SYSCHAR:
        if (HandleMnemonic(dlg, static_cast<WCHAR>(msg->wParam)))
            return TRUE;
        break;
    default:
        break;
    }
    TranslateMessage(msg);
    DispatchMessageW(msg);
    return TRUE;
}

BOOL WINAPI MapDialogRect(HWND dlg, LPRECT r) {
    auto w = WindowOf(dlg);
    if (!w || !r)
        return FALSE;
    auto st = StateOf(dlg);
    // With units of 6 by 13, a point at 4, 8 becomes 6, 13.
    SIZE u = st && st->units.cx ? st->units : BaseUnitsOfFont(nullptr);
    r->left = MulDiv(r->left, u.cx, 4);
    r->right = MulDiv(r->right, u.cx, 4);
    r->top = MulDiv(r->top, u.cy, 8);
    r->bottom = MulDiv(r->bottom, u.cy, 8);
    return TRUE;
}

LONG WINAPI GetDialogBaseUnits(void) {
    static SIZE u = BaseUnitsOfFont(nullptr);
    return MAKELONG(u.cx, u.cy);
}

// Looks at direct children only, and the first match wins if an id occurs twice. Controls inside a
// nested dialog are not found.
HWND WINAPI GetDlgItem(HWND dlg, int id) {
    if (!WindowOf(dlg))
        return nullptr;
    for (HWND c : ChildrenOf(dlg))
        if (auto w = WindowOfQuiet(c); w && static_cast<int>(w->id) == id)
            return c;
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

int WINAPI GetDlgCtrlID(HWND hWnd) {
    auto w = WindowOf(hWnd);
    if (!w)
        return 0;
    return static_cast<int>(w->id);
}

LRESULT WINAPI SendDlgItemMessageW(HWND dlg, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND c = GetDlgItem(dlg, id);
    return c ? Send(c, msg, wParam, lParam) : 0;
}

BOOL WINAPI SetDlgItemTextW(HWND dlg, int id, LPCWSTR text) {
    HWND c = GetDlgItem(dlg, id);
    return c ? SetWindowTextW(c, text) : FALSE;
}

UINT WINAPI GetDlgItemTextW(HWND dlg, int id, LPWSTR out, int max) {
    // Makes the buffer an empty string first, so a missing control does not leave old text in it.
    if (out && max > 0)
        out[0] = 0;
    HWND c = GetDlgItem(dlg, id);
    return c ? static_cast<UINT>(GetWindowTextW(c, out, max)) : 0;
}

BOOL WINAPI SetDlgItemInt(HWND dlg, int id, UINT value, BOOL isSigned) {
    // The longest result, "-2147483648", takes 11 characters and a terminator.
    WCHAR buf[16];
    wsprintfW(buf, isSigned ? reinterpret_cast<LPCWSTR>(u"%d") : reinterpret_cast<LPCWSTR>(u"%u"), value);
    return SetDlgItemTextW(dlg, id, buf);
}

// Returns 0 both for a zero and for a failure, so a caller that cares must look at translated. It
// is set to FALSE first and to TRUE just when the whole text has been read.
UINT WINAPI GetDlgItemInt(HWND dlg, int id, BOOL* translated, BOOL isSigned) {
    if (translated)
        *translated = FALSE;
    HWND c = GetDlgItem(dlg, id);
    if (!c)
        return 0;
    int n = GetWindowTextLengthW(c);
    // One character more than the length leaves room for the terminator, which the resize below
    // removes again.
    std::u16string text(static_cast<size_t>(n) + 1, u'\0');
    GetWindowTextW(c, reinterpret_cast<LPWSTR>(text.data()), n + 1);
    text.resize(static_cast<size_t>(std::max(0, n)));
    // Leading blanks are skipped; then an optional '-' (signed only) and decimal digits up to the end.
    size_t i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    bool negative = false;
    if (isSigned && i < text.size() && text[i] == u'-') {
        negative = true;
        ++i;
    }
    // Catches empty or blank text and a lone minus sign.
    if (i >= text.size())
        return 0;
    unsigned long long v = 0;
    for (; i < text.size(); ++i) {
        char16_t ch = text[i];
        if (ch < u'0' || ch > u'9')
            return 0;
        v = v * 10 + static_cast<unsigned>(ch - u'0');
        // Checked after each digit, so v stays small enough that the next multiplication by 10
        // cannot overflow 64 bits. "4294967296" fails on its last digit.
        if (v > 0xFFFFFFFFull)
            return 0;
    }
    if (isSigned) {
        if ((!negative && v > static_cast<unsigned long long>(INT_MAX)) ||
            (negative && v > static_cast<unsigned long long>(INT_MAX) + 1))
            return 0;
        if (translated)
            *translated = TRUE;
        long long s = negative ? -static_cast<long long>(v) : static_cast<long long>(v);
        return static_cast<UINT>(static_cast<int>(s));
    }
    if (translated)
        *translated = TRUE;
    return static_cast<UINT>(v);
}

BOOL WINAPI CheckDlgButton(HWND dlg, int id, UINT check) {
    HWND c = GetDlgItem(dlg, id);
    if (!c)
        return FALSE;
    Send(c, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND dlg, int id) {
    HWND c = GetDlgItem(dlg, id);
    return c ? static_cast<UINT>(Send(c, BM_GETCHECK, 0, 0)) : 0;
}

BOOL WINAPI CheckRadioButton(HWND dlg, int first, int last, int check) {
    if (!WindowOf(dlg))
        return FALSE;
    // The ids must form an unbroken range, both ends included; ids without a control are skipped.
    // A check outside the range clears them all.
    for (int id = first; id <= last; ++id)
        if (HWND c = GetDlgItem(dlg, id))
            Send(c, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
    return TRUE;
}

HWND WINAPI GetNextDlgTabItem(HWND dlg, HWND ctl, BOOL previous) {
    if (!WindowOf(dlg))
        return nullptr;
    std::vector<HWND> all;
    Flatten(dlg, all);
    if (all.empty())
        return nullptr;
    size_t n = all.size();
    auto it = ctl ? std::find(all.begin(), all.end(), ctl) : all.end();
    size_t start;
    if (it == all.end())
        start = previous ? 0 : n - 1; // so that the first step lands on the first (or last) control
    else
        start = static_cast<size_t>(it - all.begin());
    // Walks once round the list and tries ctl itself last. With four controls and ctl at index 1,
    // forwards visits 2, 3, 0, 1 and backwards 0, 3, 2, 1.
    for (size_t k = 1; k <= n; ++k) {
        size_t idx = previous ? (start + n - k) % n : (start + k) % n;
        HWND c = all[idx];
        auto w = WindowOfQuiet(c);
        if (w && (w->style & WS_TABSTOP) && Usable(c))
            return c;
    }
    // With no usable tab stop a known ctl is returned as it is, so a caller may get back the
    // control it passed in.
    return ctl && it != all.end() ? ctl : nullptr;
}

HWND WINAPI GetNextDlgGroupItem(HWND dlg, HWND ctl, BOOL previous) {
    if (!WindowOf(dlg))
        return nullptr;
    std::vector<HWND> all;
    Flatten(dlg, all);
    auto it = std::find(all.begin(), all.end(), ctl);
    // A control that is not in the list, or null, gives the dialog's first control, whether usable
    // or not.
    if (it == all.end())
        return all.empty() ? nullptr : all.front();
    size_t pos = static_cast<size_t>(it - all.begin());
    // The group: from the last WS_GROUP control at or before ctl to the control before the next WS_GROUP.
    size_t first = pos;
    while (first > 0) {
        auto w = WindowOfQuiet(all[first]);
        if (w && (w->style & WS_GROUP))
            break;
        --first;
    }
    size_t last = pos + 1;
    while (last < all.size()) {
        auto w = WindowOfQuiet(all[last]);
        if (w && (w->style & WS_GROUP))
            break;
        ++last;
    }
    // Wraps within the group. With WS_GROUP on indexes 0, 2 and 5 and ctl at 3, the group is 2 to
    // 4: forwards tries 4, 2, 3 and backwards 2, 4, 3.
    size_t n = last - first;
    for (size_t k = 1; k <= n; ++k) {
        size_t rel = pos - first;
        size_t idx = first + (previous ? (rel + n - k) % n : (rel + k) % n);
        if (Usable(all[idx]))
            return all[idx];
    }
    return ctl;
}

} // extern "C"

namespace winplat::user {
LRESULT CALLBACK DialogClassProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    return DefDlgProcW(h, m, w, l);
}
} // namespace winplat::user
