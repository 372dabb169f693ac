// Message boxes: a real modal dialog with the icon, text, buttons and default button of the flags,
// answered by the answer hook (the test kit's script, the host's --answer) or else by its default
// button; every box is recorded. Popup menus answered by their hook; the system menu of a window.
#include <winplat/user.hpp>

#include <algorithm>
#include <mutex>

namespace winplat::user {

namespace {

// Guards the list of recorded boxes, since boxes may be shown on several threads. It is held only
// to copy, clear or append, not while a box is open.
std::mutex& BoxLock() {
    static auto* m = new std::mutex();
    return *m;
}
std::vector<MessageBoxRecord>& Boxes() {
    static auto* b = new std::vector<MessageBoxRecord>();
    return *b;
}
MessageBoxAnswer& Answer() {
    static auto* a = new MessageBoxAnswer();
    return *a;
}
PopupMenuAnswer& MenuAnswer() {
    static auto* a = new PopupMenuAnswer();
    return *a;
}
// The innermost open box. MessageBoxW saves the previous value and puts it back, so nested boxes
// unwind correctly.
HWND g_openBox = nullptr;

// A button's command id with its Japanese and English captions; & marks the access key.
struct BoxButton {
    int id;
    const char16_t* ja;
    const char16_t* en;
};

const BoxButton kButtons[] = {
    {IDOK, u"OK", u"OK"},
    {IDCANCEL, u"キャンセル", u"Cancel"},
    {IDABORT, u"中止(&A)", u"&Abort"},
    {IDRETRY, u"再試行(&R)", u"&Retry"},
    {IDIGNORE, u"無視(&I)", u"&Ignore"},
    {IDYES, u"はい(&Y)", u"&Yes"},
    {IDNO, u"いいえ(&N)", u"&No"},
    {IDTRYAGAIN, u"再実行(&T)", u"&Try Again"},
    {IDCONTINUE, u"続行(&C)", u"&Continue"},
    {IDHELP, u"ヘルプ", u"Help"},
};

// The order matters twice: it is the order from left to right, and the index that the default
// button flags choose by. An unknown type falls back to a single OK, so the list is not empty.
// Help comes last: MB_YESNO with MB_HELP gives Yes, No, Help.
std::vector<int> ButtonsOf(UINT flags) {
    std::vector<int> ids;
    switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
        ids = {IDOK, IDCANCEL};
        break;
    case MB_ABORTRETRYIGNORE:
        ids = {IDABORT, IDRETRY, IDIGNORE};
        break;
    case MB_YESNOCANCEL:
        ids = {IDYES, IDNO, IDCANCEL};
        break;
    case MB_YESNO:
        ids = {IDYES, IDNO};
        break;
    case MB_RETRYCANCEL:
        ids = {IDRETRY, IDCANCEL};
        break;
    case MB_CANCELTRYCONTINUE:
        ids = {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
        break;
    default:
        ids = {IDOK};
        break;
    }
    if (flags & MB_HELP)
        ids.push_back(IDHELP);
    return ids;
}

// The resource number of the icon for the flags. 0 means no icon, and MessageBoxW then leaves out
// the icon item and its space.
WORD IconOf(UINT flags) {
    switch (flags & MB_ICONMASK) {
    case MB_ICONHAND:
        return 32513;
    case MB_ICONQUESTION:
        return 32514;
    case MB_ICONEXCLAMATION:
        return 32515;
    case MB_ICONASTERISK:
        return 32516;
    default:
        return 0;
    }
}

bool Japanese() {
    return PRIMARYLANGID(LANGIDFROMLCID(GetUserDefaultLCID())) == LANG_JAPANESE;
}

// Lives on MessageBoxW's stack and is handed to BoxProc by pointer. That works because MessageBoxW
// does not return before the modal loop has ended.
struct BoxParams {
    std::vector<int> ids;
    int defaultId;
};

INT_PTR CALLBACK BoxProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* p = reinterpret_cast<BoxParams*>(GetWindowLongPtrW(dlg, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        // Later messages find the parameters here. Those that come before WM_INITDIALOG read null,
        // which is why WM_COMMAND tests p.
        SetWindowLongPtrW(dlg, DWLP_USER, lParam);
        p = reinterpret_cast<BoxParams*>(lParam);
        Send(dlg, DM_SETDEFID, static_cast<WPARAM>(p->defaultId), 0);
        SetFocus(GetDlgItem(dlg, p->defaultId));
        // FALSE tells the dialog manager that the focus is already set; TRUE would let it choose
        // the control itself.
        return FALSE;
    }
    case WM_COMMAND: {
        int id = LOWORD(wParam);
        if (!p)
            return FALSE;
        bool has = std::find(p->ids.begin(), p->ids.end(), id) != p->ids.end();
        if (id == IDCANCEL && !has) {
            // Escape: IDCANCEL when the box has Cancel, IDOK for a box with only OK, else nothing.
            if (p->ids.size() == 1 && p->ids[0] == IDOK)
                EndDialog(dlg, IDOK);
            return TRUE;
        }
        // Help is a button but not an answer, so the box stays open.
        if (has && id != IDHELP)
            EndDialog(dlg, id);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

} // namespace

void SetMessageBoxAnswer(MessageBoxAnswer answer) {
    Answer() = std::move(answer);
}

std::vector<MessageBoxRecord> MessageBoxes() {
    std::lock_guard lock(BoxLock());
    // Returns a copy, so the caller can read it while other boxes are being recorded.
    return Boxes();
}

void ClearMessageBoxes() {
    std::lock_guard lock(BoxLock());
    Boxes().clear();
}

// A handle whose window has already been destroyed is reported as no box.
HWND OpenMessageBox() {
    return g_openBox && IsWindow(g_openBox) ? g_openBox : nullptr;
}

void SetPopupMenuAnswer(PopupMenuAnswer answer) {
    MenuAnswer() = std::move(answer);
}

} // namespace winplat::user

using namespace winplat::user;

extern "C" {

// Builds a dialog template in memory, creates the box, queues the answer as a click and then runs
// the modal loop that handles it. Returns 0 if the owner is not a window or the box cannot be
// created; such a call leaves no record.
int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT flags) {
    if (owner && !WindowOf(owner))
        return 0;
    MessageBoxRecord rec{
        owner, winplat::ToU16(text),
        caption ? winplat::ToU16(caption) : std::u16string(Japanese() ? u"エラー" : u"Error"), flags, 0};
    BoxParams params;
    params.ids = ButtonsOf(flags);
    // MB_DEFBUTTON2 is 0x100 and gives index 1, so with MB_YESNO the default is No. An index past
    // the end falls on the last button: MB_DEFBUTTON4 with two buttons also gives index 1.
    size_t def = (flags & MB_DEFMASK) >> 8;
    params.defaultId = params.ids[std::min(def, params.ids.size() - 1)];

    // The layout: the icon, the text beside it, the buttons centred below; in pixels first, then in the
    // dialog units of the box's font.
    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER | DS_NOIDLEMSG;
    t.pointSize = 9;
    t.face = u"MS Shell Dlg";
    t.title.text = rec.caption;
    LOGFONTW lf{};
    HDC screen = GetDC(nullptr);
    // Points to pixels, 72 points to the inch: 9 at 96 dpi gives 12. The minus sign asks for
    // character height and not cell height.
    lf.lfHeight = -MulDiv(9, GetDeviceCaps(screen, LOGPIXELSY), 72);
    std::memcpy(lf.lfFaceName, u"MS Shell Dlg", sizeof(u"MS Shell Dlg"));
    HFONT font = CreateFontIndirectW(&lf);
    SIZE units = BaseUnitsOfFont(font);
    HGDIOBJ old = SelectObject(screen, font);
    RECT textRect{0, 0, 0, 0};
    // DT_CALCRECT only measures. The first pass keeps the text's own lines; if the longest is over
    // 400 pixels, the second wraps at that width and finds the new height.
    DrawTextW(screen, rec.text.c_str(), static_cast<int>(rec.text.size()), &textRect,
              DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS);
    if (textRect.right > 400) {
        textRect = RECT{0, 0, 400, 0};
        DrawTextW(screen, rec.text.c_str(), static_cast<int>(rec.text.size()), &textRect,
                  DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    }
    // The font must be out of the device context before it is deleted.
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    DeleteObject(font);
    // A dialog unit is a quarter of the font's average width and an eighth of its height. The
    // extra 1 makes up for rounding, so text is not cut off. With a base width of 6, 32 pixels
    // give 21 + 1 = 22. The max guards against dividing by zero.
    auto toX = [&](int px) { return static_cast<short>(MulDiv(px, 4, std::max<LONG>(1, units.cx)) + 1); };
    auto toY = [&](int px) { return static_cast<short>(MulDiv(px, 8, std::max<LONG>(1, units.cy)) + 1); };
    WORD icon = IconOf(flags);
    short margin = 7, iconW = icon ? toX(32) : 0, iconH = icon ? toY(32) : 0;
    short textX = static_cast<short>(margin + (icon ? iconW + 7 : 0));
    short textW = toX(textRect.right), textH = toY(textRect.bottom);
    short bodyH = std::max(iconH, textH);
    short buttonW = 50, buttonH = 14, gap = 4;
    // Three buttons take 3 * 50 + 2 * 4 = 158 units.
    short buttonsW = static_cast<short>(params.ids.size() * buttonW + (params.ids.size() - 1) * gap);
    // The wider of the text row and the button row decides, with 120 as the least. Two buttons
    // need 104 + 14 = 118 and so get 120.
    short width = std::max<short>(static_cast<short>(textX + textW + margin),
                                  static_cast<short>(buttonsW + 2 * margin));
    width = std::max<short>(width, 120);
    short buttonsY = static_cast<short>(margin + bodyH + 10);
    t.cx = width;
    t.cy = static_cast<short>(buttonsY + buttonH + margin);
    if (icon) {
        DialogItem it;
        it.style = WS_CHILD | WS_VISIBLE | SS_ICON;
        it.x = margin;
        it.y = margin;
        it.cx = iconW;
        it.cy = iconH;
        it.id = 20;
        it.cls = SzOrOrd{true, 0x82, {}};
        it.title = SzOrOrd{true, icon, {}};
        t.items.push_back(it);
    }
    {
        DialogItem it;
        it.style = WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX;
        it.x = textX;
        // Centres the shorter text beside the icon: heights 21 and 9 put it 6 units below the
        // margin.
        it.y = static_cast<short>(margin + (bodyH - textH) / 2);
        it.cx = textW;
        it.cy = textH;
        it.id = 0xFFFF;
        it.cls = SzOrOrd{true, 0x82, {}};
        it.title.text = rec.text;
        t.items.push_back(it);
    }
    // In a box 120 wide, two buttons start at (120 - 104) / 2 = 8 and at 62.
    short x = static_cast<short>((width - buttonsW) / 2);
    bool ja = Japanese();
    for (size_t i = 0; i < params.ids.size(); ++i) {
        DialogItem it;
        // Only the first button starts a group, so the arrow keys move among all the buttons.
        it.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == 0 ? WS_GROUP : 0) |
                   (params.ids[i] == params.defaultId ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        it.x = x;
        it.y = buttonsY;
        it.cx = buttonW;
        it.cy = buttonH;
        it.id = static_cast<DWORD>(params.ids[i]);
        it.cls = SzOrOrd{true, 0x80, {}};
        for (const auto& b : kButtons)
            if (b.id == params.ids[i])
                it.title.text = ja ? b.ja : b.en;
        t.items.push_back(it);
        x = static_cast<short>(x + buttonW + gap);
    }
    // The owner may be a child window, but a dialog is owned by a top-level one.
    HWND ownerTop = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
    HWND box = CreateDialogFromTemplate(nullptr, t, ownerTop, BoxProc, reinterpret_cast<LPARAM>(&params), -1);
    if (!box)
        return 0;
    HWND previous = g_openBox;
    g_openBox = box;
    // The answer: the hook's, else the default button; pressed once the box is up.
    std::optional<int> answer;
    // The hook runs while the box exists, so it can look at it through OpenMessageBox. The result
    // in the record is still 0 then.
    if (auto& a = Answer())
        answer = a(rec);
    int pressed = answer.value_or(params.defaultId);
    bool hasButton = std::find(params.ids.begin(), params.ids.end(), pressed) != params.ids.end();
    // Posted and not sent, so the click is handled inside RunModal like a user's. An answer that
    // is not one of the buttons would not end the box through BoxProc, so the box is ended
    // directly with that number.
    if (hasButton)
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(pressed, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(box, pressed)));
    else
        EndDialog(box, pressed);
    int result = static_cast<int>(RunModal(box, ownerTop));
    g_openBox = previous;
    rec.result = result;
    {
        std::lock_guard lock(BoxLock());
        // Recorded after closing, so of two nested boxes the inner one comes first in the list.
        Boxes().push_back(rec);
    }
    return result;
}

// No menu is shown: the hook picks the command, and 0, also the value without a hook, means
// nothing was chosen. With TPM_RETURNCMD the command is the return value; otherwise it is posted
// to the window as WM_COMMAND unless TPM_NONOTIFY is set.
BOOL WINAPI TrackPopupMenu(HMENU menu, UINT flags, int, int, int, HWND hwnd, const RECT*) {
    if (!IsMenu(menu)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    UINT cmd = 0;
    if (auto& a = MenuAnswer())
        cmd = a(menu);
    if (flags & TPM_RETURNCMD)
        return static_cast<BOOL>(cmd);
    if (cmd && hwnd && !(flags & TPM_NONOTIFY))
        PostMessageW(hwnd, WM_COMMAND, cmd, 0);
    return TRUE;
}

// The menu is built on the first request and kept with the window, so changes a program makes to
// it last. Reverting destroys it and returns null; the next plain call builds a new one.
HMENU WINAPI GetSystemMenu(HWND hwnd, BOOL revert) {
    auto w = WindowOf(hwnd);
    if (!w)
        return nullptr;
    if (revert) {
        if (w->systemMenu)
            DestroyMenu(w->systemMenu);
        w->systemMenu = nullptr;
        return nullptr;
    }
    if (!w->systemMenu) {
        w->systemMenu = CreatePopupMenu();
        AppendMenuW(w->systemMenu, MF_STRING, SC_MOVE, Japanese() ? u"移動(&M)" : u"&Move");
        AppendMenuW(w->systemMenu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(w->systemMenu, MF_STRING, SC_CLOSE, Japanese() ? u"閉じる(&C)" : u"&Close");
    }
    // Repaints the frame but not the children, on each plain call and not only when the menu is
    // new.
    RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
    return w->systemMenu;
}

} // extern "C"
