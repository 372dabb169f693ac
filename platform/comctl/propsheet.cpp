// PropertySheetW: the sheet frame (a dialog with the tab control, OK, Cancel, Apply and Help), its pages
// made at their first activation, and the sheet protocol of PSN_* notifications and PSM_* messages.
#include <commctrl.h>
#include <prsht.h>

#include <winplat/comctl.hpp>
#include <winplat/propsheet.hpp>
#include <winplat/user.hpp>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace winplat::comctl {

using user::BaseUnitsOfFont;
using user::CreateDialogFromTemplate;
using user::DialogFontOf;
using user::DialogTemplate;
using user::KnownExtent;
using user::ParseDialogTemplate;
using user::RunModal;

namespace {

constexpr int kMargin = 7;       // dialog units around the tab and below the buttons
constexpr int kButtonWidth = 50; // dialog units
constexpr int kButtonHeight = 14;
// The button sizes are in dialog units as well. PropertySheetW turns them into pixels with the
// frame's font.
constexpr int kButtonGap = 4;

bool Japanese() {
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE;
}

// A page's index shifts when pages are added or removed, so code that calls into a page remembers
// `handle` and looks the index up again. `hwnd` stays null until CreatePageWindow has made the
// dialog.
struct Page {
    HPROPSHEETPAGE handle = nullptr;
    HWND hwnd = nullptr;
    bool changed = false;
    int templateId = 0; // 0 for an indirect template
    std::u16string title;
    DialogTemplate tmpl; // parsed at the sheet's start
    SIZE size{0, 0};     // pixels
};

// State shared by the frame's procedure and the helpers below. `pages` and the tab control's items
// run in the same order, so one index serves both. `apply` and `help` stay null when the sheet has
// no such button, and `current` is -1 while no page is active.
struct Sheet {
    HWND frame = nullptr, tab = nullptr, ok = nullptr, cancel = nullptr, apply = nullptr, help = nullptr;
    std::vector<Page> pages;
    int current = -1;
    DWORD flags = 0;
    bool modeless = false;
    bool ended = false;
    bool applied = false; // an apply round ended without a page refusing
    INT_PTR restart = 0;  // ID_PSRESTARTWINDOWS, ID_PSREBOOTSYSTEM
    INT_PTR result = 0;
    RECT display{}; // where the pages lie, in the frame's client coordinates
    std::u16string caption;
};

// Guards both Sheets() and OldProcs(). It is not recursive, so no function that locks it may be
// called while it is held. The object is allocated and not freed, which keeps it usable while
// static objects are destroyed at exit.
std::mutex& SheetsMutex() {
    static auto* m = new std::mutex();
    return *m;
}
std::map<HWND, std::shared_ptr<Sheet>>& Sheets() {
    static auto* s = new std::map<HWND, std::shared_ptr<Sheet>>();
    return *s;
}

// The caller gets its own shared reference, so the Sheet stays valid through a message handler
// even if the frame is destroyed and its map entry erased meanwhile.
std::shared_ptr<Sheet> SheetOf(HWND frame) {
    std::lock_guard<std::mutex> lock(SheetsMutex());
    auto it = Sheets().find(frame);
    return it == Sheets().end() ? nullptr : it->second;
}

// A text given as a string or as a string resource id of `instance`.
std::u16string TextOf(HINSTANCE instance, LPCWSTR text) {
    if (!text)
        return {};
    if (!IS_INTRESOURCE(text))
        return ToU16(text);
    WCHAR buffer[256] = {};
    // The buffer holds 255 characters and the terminator; a longer resource string is cut. A
    // missing string gives an empty text.
    int n = LoadStringW(instance, static_cast<UINT>(reinterpret_cast<uintptr_t>(text)), buffer, 256);
    return std::u16string(buffer, n > 0 ? static_cast<size_t>(n) : 0);
}

// The page's template, parsed; the sheet makes it a child control dialog.
bool LoadPageTemplate(const PROPSHEETPAGEW* psp, DialogTemplate& t, int& templateId) {
    templateId = 0;
    if (psp->dwFlags & PSP_DLGINDIRECT) {
        if (!psp->pResource) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        if (!ParseDialogTemplate(static_cast<const BYTE*>(psp->pResource), KnownExtent(psp->pResource), t))
            return false;
    } else {
        HRSRC res = FindResourceW(psp->hInstance, psp->pszTemplate, reinterpret_cast<LPCWSTR>(RT_DIALOG));
        HGLOBAL mem = res ? LoadResource(psp->hInstance, res) : nullptr;
        const void* data = mem ? LockResource(mem) : nullptr;
        if (!data)
            return false;
        if (!ParseDialogTemplate(static_cast<const BYTE*>(data), SizeofResource(psp->hInstance, res), t))
            return false;
        // A template named by a string keeps id 0, just as an indirect one does, and IndexOfId
        // skips such pages.
        if (IS_INTRESOURCE(psp->pszTemplate))
            templateId = static_cast<int>(reinterpret_cast<uintptr_t>(psp->pszTemplate));
    }
    // The page has to live as a child inside the frame, so the styles of a window of its own are
    // removed. WS_VISIBLE goes too, which leaves the showing to Activate. DS_CONTROL lets the Tab
    // key move between the page's controls and those of the frame.
    t.style = (t.style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME | WS_VISIBLE |
                           WS_DISABLED | DS_CENTER | DS_SYSMODAL)) |
              WS_CHILD | DS_CONTROL | DS_3DLOOK;
    return true;
}

// Works out the pixel size of the template's dialog base units before any window exists, because
// the sheet's layout needs the sizes of pages that are made much later. A template without a font
// uses the system's base units.
SIZE UnitsOfTemplate(const DialogTemplate& t) {
    if (!(t.style & (DS_SETFONT | DS_SHELLFONT))) {
        LONG u = GetDialogBaseUnits();
        return SIZE{LOWORD(u), HIWORD(u)};
    }
    HDC screen = GetDC(nullptr);
    LOGFONTW lf{};
    // The negative height asks for the character height and not the cell height: 9 points at 96
    // dpi give -12.
    lf.lfHeight = -MulDiv(t.pointSize, GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDC(nullptr, screen);
    lf.lfWeight = t.extended ? t.weight : FW_NORMAL;
    lf.lfCharSet = t.extended ? t.charset : DEFAULT_CHARSET;
    // The name is cut to leave room for the terminator, which the zeroed LOGFONTW already
    // provides.
    size_t n = std::min<size_t>(t.face.size(), LF_FACESIZE - 1);
    std::memcpy(lf.lfFaceName, t.face.data(), n * 2);
    HFONT font = CreateFontIndirectW(&lf);
    SIZE units = BaseUnitsOfFont(font);
    DeleteObject(font);
    return units;
}

// The sheet's entry for a page: its template, tab title and size in pixels.
bool MakePage(HPROPSHEETPAGE handle, Page& pg) {
    // A null record means that the handle is not a page; the caller then leaves it out of the
    // sheet.
    PROPSHEETPAGEW* psp = PageRecord(handle);
    if (!psp)
        return false;
    pg.handle = handle;
    if (!LoadPageTemplate(psp, pg.tmpl, pg.templateId))
        return false;
    pg.title = (psp->dwFlags & PSP_USETITLE) ? TextOf(psp->hInstance, psp->pszTitle) : pg.tmpl.title.text;
    SIZE units = UnitsOfTemplate(pg.tmpl);
    // A horizontal dialog unit is a quarter of the base width and a vertical one an eighth of the
    // base height: 200 units with a base width of 6 give 300 pixels.
    pg.size = SIZE{MulDiv(pg.tmpl.cx, units.cx, 4), MulDiv(pg.tmpl.cy, units.cy, 8)};
    return true;
}

// `index` must be the page's position in Sheet::pages, or tabs and pages no longer match. The page
// is taken by non-const reference because pszText wants a writable pointer.
void InsertTab(HWND tab, int index, Page& p) {
    TCITEMW item{};
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = p.title.data();
    item.lParam = reinterpret_cast<LPARAM>(p.handle);
    SendMessageW(tab, TCM_INSERTITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

PSHNOTIFY MakeNotify(HWND frame, UINT code, LPARAM lParam) {
    PSHNOTIFY n{};
    n.hdr.hwndFrom = frame;
    n.hdr.idFrom = 0;
    n.hdr.code = code;
    n.lParam = lParam;
    return n;
}

// Sends the notification synchronously and returns the page's answer. A page without a window
// answers 0, which callers read as consent. The page may add or remove pages while it handles the
// message, so references into `pages` must not be kept across this call.
LRESULT NotifyPage(Sheet& s, int index, UINT code, LPARAM lParam = 0) {
    if (index < 0 || index >= static_cast<int>(s.pages.size()) || !s.pages[index].hwnd)
        return 0;
    PSHNOTIFY n = MakeNotify(s.frame, code, lParam);
    return SendMessageW(s.pages[index].hwnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
}

// Pages not yet made have a null hwnd and are passed over, so a null argument gives -1 and not the
// first such page.
int IndexOfHwnd(const Sheet& s, HWND page) {
    for (size_t i = 0; i < s.pages.size(); ++i)
        if (s.pages[i].hwnd && s.pages[i].hwnd == page)
            return static_cast<int>(i);
    return -1;
}

// Apply is enabled while at least one page is marked changed, so clearing the mark of one page
// does not disable it for the others.
void UpdateApply(Sheet& s) {
    if (!s.apply)
        return;
    bool any = std::any_of(s.pages.begin(), s.pages.end(), [](const Page& p) { return p.changed; });
    EnableWindow(s.apply, any);
}

// The Help button follows the current page: it is enabled when that page's record has PSP_HASHELP.
void UpdateHelp(Sheet& s) {
    if (!s.help || s.current < 0)
        return;
    PROPSHEETPAGEW* psp = PageRecord(s.pages[s.current].handle);
    EnableWindow(s.help, psp && (psp->dwFlags & PSP_HASHELP));
}

// `index` must be valid. The window goes before the record, because the dialog was given a pointer
// to that record when it was made. `p` is dead after the erase.
void RemovePage(Sheet& s, int index) {
    Page& p = s.pages[index];
    if (p.hwnd && IsWindow(p.hwnd))
        DestroyWindow(p.hwnd);
    DestroyPropertySheetPage(p.handle);
    s.pages.erase(s.pages.begin() + index);
    if (s.tab)
        SendMessageW(s.tab, TCM_DELETEITEM, static_cast<WPARAM>(index), 0);
    // Keeps `current` on the same page: with current 3, removing page 1 makes it 2. Removing the
    // current page itself leaves -1, and the caller has to activate another.
    if (s.current > index)
        --s.current;
    else if (s.current == index)
        s.current = -1;
}

int IndexOfHandle(const Sheet& s, HPROPSHEETPAGE h) {
    for (size_t i = 0; i < s.pages.size(); ++i)
        if (s.pages[i].handle == h)
            return static_cast<int>(i);
    return -1;
}

// Makes the page's window at its first activation: PSPCB_CREATE may refuse, WM_INITDIALOG gets the
// sheet's copy of the record. Returns the page's new index (pages may change while it is made), or -1.
int CreatePageWindow(Sheet& s, int index) {
    // The handle is taken first because the index may be out of date once the callback and the
    // dialog have run.
    HPROPSHEETPAGE h = s.pages[index].handle;
    if (s.pages[index].hwnd)
        return index;
    PROPSHEETPAGEW* psp = PageRecord(h);
    // A page with an activation context (its own, or the one active when it was made) is made inside it:
    // its callback, its dialog and the WM_INITDIALOG of its procedure. A context that cannot be activated
    // leaves the page to the caller's.
    ULONG_PTR cookie = 0;
    HANDLE context = PageActivationContext(h);
    bool activated = psp && context && ActivateActCtx(context, &cookie);
    HWND page = nullptr;
    if (RunPageCreateCallback(h)) {
        // Copies, not references: WM_INITDIALOG runs inside the creation call and may add pages,
        // which can reallocate the vector.
        DialogTemplate t = s.pages[index].tmpl;
        int templateId = s.pages[index].templateId;
        page = CreateDialogFromTemplate(psp->hInstance, t, s.frame, psp->pfnDlgProc,
                                        reinterpret_cast<LPARAM>(psp), templateId);
    }
    // Every successful activation has to be undone before the function returns, so this stands
    // ahead of the failure exit.
    if (activated)
        DeactivateActCtx(0, cookie);
    index = IndexOfHandle(s, h);
    if (!page || index < 0) {
        // The dialog was made but its page left the sheet meanwhile. No entry owns the window any
        // more, so it is destroyed here.
        if (page && IsWindow(page))
            DestroyWindow(page);
        return -1;
    }
    s.pages[index].hwnd = page;
    // Page and tab control are both children of the frame, so the page is placed above the tab
    // control to be seen. It takes the size of the display area, not its own template size.
    SetWindowPos(page, HWND_TOP, s.display.left, s.display.top, s.display.right - s.display.left,
                 s.display.bottom - s.display.top, SWP_NOACTIVATE);
    return index;
}

// Shows page `index` (made at its first activation) and sends it PSN_SETACTIVE. A page that refuses to be
// made leaves the sheet; the next page (or the previous one at the end) is tried instead.
bool Activate(Sheet& s, int index) {
    while (index >= 0 && index < static_cast<int>(s.pages.size())) {
        int made = CreatePageWindow(s, index);
        if (made < 0) {
            RemovePage(s, index);
            // After a removal the same index already names the following page. If the last of
            // three pages went, index 2 becomes 1; if no page is left it becomes -1 and the loop
            // ends.
            if (index >= static_cast<int>(s.pages.size()))
                index = static_cast<int>(s.pages.size()) - 1;
            continue;
        }
        index = made;
        // Read after CreatePageWindow and RemovePage, since both can change which index is
        // current.
        int old = s.current;
        s.current = index;
        // TCM_SETCURSEL sends no TCN_SELCHANGING or TCN_SELCHANGE, so this does not lead back into
        // Activate.
        if (s.tab)
            SendMessageW(s.tab, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
        HWND page = s.pages[index].hwnd;
        if (old >= 0 && old != index && old < static_cast<int>(s.pages.size()) && s.pages[old].hwnd) {
            // The focus leaves the page before it hides: to the tab control.
            HWND focus = GetFocus();
            if (focus && IsChild(s.pages[old].hwnd, focus) && s.tab)
                SetFocus(s.tab);
            ShowWindow(s.pages[old].hwnd, SW_HIDE);
        }
        ShowWindow(page, SW_SHOW);
        UpdateHelp(s);
        // Sent last, when `current`, the tab and the visible window already agree, so a page that
        // queries the sheet from its handler finds itself as the current one.
        NotifyPage(s, index, PSN_SETACTIVE);
        return true;
    }
    return false;
}

// Leaves the current page for another: PSN_KILLACTIVE with a TRUE answer keeps it.
bool SwitchTo(Sheet& s, int index) {
    if (index < 0 || index >= static_cast<int>(s.pages.size()))
        return false;
    // Choosing the current page again counts as success and sends no notifications.
    if (index == s.current)
        return true;
    // The tab selection is set back as well, so that it goes on showing the page that stays.
    if (s.current >= 0 && NotifyPage(s, s.current, PSN_KILLACTIVE)) {
        if (s.tab)
            SendMessageW(s.tab, TCM_SETCURSEL, static_cast<WPARAM>(s.current), 0);
        return false;
    }
    int keep = s.current;
    if (!Activate(s, index)) {
        if (keep >= 0 && keep < static_cast<int>(s.pages.size()))
            Activate(s, keep);
        return false;
    }
    return true;
}

// A modal sheet ends its loop through EndDialog. A modeless one is just marked:
// PSM_GETCURRENTPAGEHWND then answers null, PSM_GETRESULT gives the result, and the window stays
// until its owner destroys it.
void EndSheet(Sheet& s, INT_PTR result) {
    s.ended = true;
    s.result = result;
    if (!s.modeless)
        EndDialog(s.frame, result);
}

// A restart or reboot request outranks everything else. Otherwise the result is 1 once an apply
// round has succeeded, so Cancel after a successful Apply also returns 1.
INT_PTR FinalResult(const Sheet& s) {
    if (s.restart)
        return s.restart;
    return s.applied ? 1 : 0;
}

// PSN_KILLACTIVE to the current page, then PSN_APPLY to every page made so far in page order. `ok` is the
// PSHNOTIFY's lParam (TRUE for OK). A refusal stops the round: PSNRET_INVALID shows the page that refused.
bool ApplyRound(Sheet& s, bool ok) {
    if (s.current >= 0 && NotifyPage(s, s.current, PSN_KILLACTIVE))
        return false;
    for (size_t i = 0; i < s.pages.size(); ++i) {
        // A page that was not made has no controls the user could have changed, so it is not
        // asked.
        if (!s.pages[i].hwnd)
            continue;
        HPROPSHEETPAGE h = s.pages[i].handle;
        LRESULT r = NotifyPage(s, static_cast<int>(i), PSN_APPLY, ok ? TRUE : FALSE);
        // The handler may have moved its own page. If page 2 removed page 0 it is now at 1, and
        // the loop continues from there with the page that used to be 3.
        int index = IndexOfHandle(s, h);
        if (r == PSNRET_INVALID) {
            if (index >= 0 && index != s.current)
                Activate(s, index);
            return false;
        }
        if (r == PSNRET_INVALID_NOCHANGEPAGE)
            return false;
        if (index >= 0)
            i = static_cast<size_t>(index);
    }
    // Reached when no page refused. After a refusal the marks stay, and with them the enabled
    // Apply button.
    for (auto& p : s.pages)
        p.changed = false;
    s.applied = true;
    UpdateApply(s);
    return true;
}

// The current page can veto with a nonzero answer to PSN_QUERYCANCEL. Otherwise the pages made so
// far get PSN_RESET, with TRUE when the close box was used, and the sheet ends.
void Cancel(Sheet& s, bool closeBox) {
    if (s.current >= 0 && NotifyPage(s, s.current, PSN_QUERYCANCEL))
        return;
    for (size_t i = 0; i < s.pages.size(); ++i)
        NotifyPage(s, static_cast<int>(i), PSN_RESET, closeBox ? TRUE : FALSE);
    EndSheet(s, FinalResult(s));
}

// Serves both clicks and PSM_PRESSBUTTON. The return value tells whether the button is known, not
// whether its action went through: an OK that a page refuses still gives true and the sheet stays
// open.
bool PressButton(Sheet& s, int button) {
    switch (button) {
    case PSBTN_OK:
        if (ApplyRound(s, true))
            EndSheet(s, FinalResult(s));
        return true;
    case PSBTN_APPLYNOW:
        // PSM_PRESSBUTTON can arrive for a button that is absent or disabled, hence the tests here
        // and in the cases below.
        if (s.apply && IsWindowEnabled(s.apply))
            ApplyRound(s, false);
        return true;
    case PSBTN_CANCEL:
        if (IsWindowEnabled(s.cancel))
            Cancel(s, false);
        return true;
    case PSBTN_HELP:
        if (s.help && IsWindowEnabled(s.help))
            NotifyPage(s, s.current, PSN_HELP);
        return true;
    default:
        return false;
    }
}

// A dialog procedure's own return value just says that the message was handled; the answer for the
// sender goes through DWLP_MSGRESULT. Returning TRUE makes the dialog manager pass that value on.
LRESULT Reply(HWND frame, LRESULT value) {
    SetWindowLongPtrW(frame, DWLP_MSGRESULT, value);
    return TRUE;
}

int IdOfPage(const Sheet& s, int index) {
    return index >= 0 && index < static_cast<int>(s.pages.size()) ? s.pages[index].templateId : 0;
}

// An id of 0 means that a page has none, so looking for 0 gives -1.
int IndexOfId(const Sheet& s, LPARAM id) {
    for (size_t i = 0; i < s.pages.size(); ++i)
        if (s.pages[i].templateId && s.pages[i].templateId == static_cast<int>(id))
            return static_cast<int>(i);
    return -1;
}

std::u16string PropertiesTitle(const std::u16string& name) {
    return Japanese() ? name + u"のプロパティ" : name + u" Properties";
}

INT_PTR CALLBACK SheetProc(HWND frame, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The frame is registered after its creation, so WM_INITDIALOG and other early messages find
    // no sheet and get default handling.
    auto s = SheetOf(frame);
    if (!s)
        return FALSE;
    switch (msg) {
    case WM_COMMAND:
        // BN_CLICKED is 0, the code that Enter and Esc also carry when the dialog manager turns
        // them into IDOK and IDCANCEL, so the keys pass this test like clicks.
        if (HIWORD(wParam) != BN_CLICKED)
            return FALSE;
        switch (LOWORD(wParam)) {
        case IDOK:
            PressButton(*s, PSBTN_OK);
            return TRUE;
        case IDCANCEL:
            PressButton(*s, PSBTN_CANCEL);
            return TRUE;
        case IDD_APPLYNOW:
            PressButton(*s, PSBTN_APPLYNOW);
            return TRUE;
        case IDHELP:
            PressButton(*s, PSBTN_HELP);
            return TRUE;
        default:
            return FALSE;
        }
    case WM_CLOSE:
        if (IsWindowEnabled(s->cancel))
            Cancel(*s, true);
        // TRUE even when nothing was done, because the default dialog handling of WM_CLOSE would
        // start a cancel of its own.
        return TRUE;
    case WM_NOTIFY: {
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        if (!hdr || hdr->hwndFrom != s->tab)
            return FALSE;
        if (hdr->code == TCN_SELCHANGING) {
            // The current page may keep itself; the tab then stays where it is.
            bool keep = s->current >= 0 && NotifyPage(*s, s->current, PSN_KILLACTIVE);
            return Reply(frame, keep ? TRUE : FALSE);
        }
        if (hdr->code == TCN_SELCHANGE) {
            int index = static_cast<int>(SendMessageW(s->tab, TCM_GETCURSEL, 0, 0));
            // The page agreed to leave during TCN_SELCHANGING, so Activate is called directly;
            // SwitchTo would send PSN_KILLACTIVE a second time. If no page can be shown, the tab
            // selection goes back.
            if (index != s->current && !Activate(*s, index) && s->current >= 0)
                SendMessageW(s->tab, TCM_SETCURSEL, static_cast<WPARAM>(s->current), 0);
            return TRUE;
        }
        return FALSE;
    }
    case PSM_SETCURSEL: {
        int index =
            lParam ? IndexOfHandle(*s, reinterpret_cast<HPROPSHEETPAGE>(lParam)) : static_cast<int>(wParam);
        return Reply(frame, SwitchTo(*s, index));
    }
    case PSM_SETCURSELID:
        return Reply(frame, SwitchTo(*s, IndexOfId(*s, lParam)));
    case PSM_ADDPAGE: {
        Page pg;
        auto handle = reinterpret_cast<HPROPSHEETPAGE>(lParam);
        // A full sheet, a page already in it and a page without a usable template are refused. On
        // FALSE the handle is not stored, so the sheet does not take it over.
        if (s->pages.size() >= MAXPROPPAGES || IndexOfHandle(*s, handle) >= 0 || !MakePage(handle, pg))
            return Reply(frame, FALSE);
        s->pages.push_back(std::move(pg));
        // The tab goes to the end, where the page was just put. The window is made at its first
        // activation, and the sheet keeps its size even if the new page is larger than the others.
        InsertTab(s->tab, static_cast<int>(s->pages.size()) - 1, s->pages.back());
        return Reply(frame, TRUE);
    }
    case PSM_REMOVEPAGE: {
        int index =
            lParam ? IndexOfHandle(*s, reinterpret_cast<HPROPSHEETPAGE>(lParam)) : static_cast<int>(wParam);
        if (index < 0 || index >= static_cast<int>(s->pages.size()))
            return Reply(frame, 0);
        // Noted before the removal, since RemovePage resets `current`. The page that moves into
        // the gap is shown next, or the new last page if there is none.
        bool wasCurrent = index == s->current;
        RemovePage(*s, index);
        if (wasCurrent && !s->pages.empty())
            Activate(*s, std::min(index, static_cast<int>(s->pages.size()) - 1));
        // The removed page may have been the only one with changes.
        UpdateApply(*s);
        return Reply(frame, 0);
    }
    case PSM_CHANGED:
    case PSM_UNCHANGED: {
        int index = IndexOfHwnd(*s, reinterpret_cast<HWND>(wParam));
        if (index >= 0) {
            s->pages[index].changed = msg == PSM_CHANGED;
            UpdateApply(*s);
        }
        return Reply(frame, 0);
    }
    case PSM_APPLY:
        return Reply(frame, ApplyRound(*s, false));
    case PSM_PRESSBUTTON:
        return Reply(frame, PressButton(*s, static_cast<int>(wParam)));
    case PSM_CANCELTOCLOSE:
        // Disabling the button also switches off the close box and PSBTN_CANCEL, since both test
        // whether it is enabled. OK, now labelled as closing, is the way out.
        EnableWindow(s->cancel, FALSE);
        SetWindowTextW(s->ok, Japanese() ? u"閉じる" : u"Close");
        return Reply(frame, 0);
    case PSM_RESTARTWINDOWS:
        // A reboot request already made is not lowered to a mere restart of Windows, whatever
        // order the pages send these in.
        if (s->restart != ID_PSREBOOTSYSTEM)
            s->restart = ID_PSRESTARTWINDOWS;
        return Reply(frame, 0);
    case PSM_REBOOTSYSTEM:
        s->restart = ID_PSREBOOTSYSTEM;
        return Reply(frame, 0);
    case PSM_QUERYSIBLINGS:
        // Asks the pages made so far in order and stops at the first nonzero answer. The size is
        // read anew in each round because a page may change the list.
        for (size_t i = 0; i < s->pages.size(); ++i) {
            if (!s->pages[i].hwnd)
                continue;
            if (LRESULT r = SendMessageW(s->pages[i].hwnd, PSM_QUERYSIBLINGS, wParam, lParam))
                return Reply(frame, r);
        }
        return Reply(frame, 0);
    case PSM_GETTABCONTROL:
        return Reply(frame, reinterpret_cast<LRESULT>(s->tab));
    // Null once the sheet has ended, which is how the loop of a modeless sheet learns that it is
    // time to destroy the frame.
    case PSM_GETCURRENTPAGEHWND:
        return Reply(frame,
                     s->ended || s->current < 0 ? 0 : reinterpret_cast<LRESULT>(s->pages[s->current].hwnd));
    case PSM_HWNDTOINDEX:
        return Reply(frame, IndexOfHwnd(*s, reinterpret_cast<HWND>(wParam)));
    case PSM_INDEXTOHWND:
        return Reply(frame, static_cast<int>(wParam) < static_cast<int>(s->pages.size())
                                ? reinterpret_cast<LRESULT>(s->pages[wParam].hwnd)
                                : 0);
    case PSM_PAGETOINDEX:
        return Reply(frame, IndexOfHandle(*s, reinterpret_cast<HPROPSHEETPAGE>(lParam)));
    case PSM_INDEXTOPAGE:
        return Reply(frame, static_cast<int>(wParam) < static_cast<int>(s->pages.size())
                                ? reinterpret_cast<LRESULT>(s->pages[wParam].handle)
                                : 0);
    case PSM_IDTOINDEX:
        return Reply(frame, IndexOfId(*s, lParam));
    case PSM_INDEXTOID:
        return Reply(frame, IdOfPage(*s, static_cast<int>(wParam)));
    case PSM_GETRESULT:
        // While the sheet is still running the answer is -1.
        return Reply(frame, s->ended ? s->result : -1);
    case PSM_SETTITLEW: {
        std::u16string title = TextOf(nullptr, reinterpret_cast<LPCWSTR>(lParam));
        // The temporary string from PropertiesTitle lives until the call has finished, so the
        // pointer stays valid.
        SetWindowTextW(frame, (wParam & PSH_PROPTITLE) ? PropertiesTitle(title).c_str() : title.c_str());
        return Reply(frame, 0);
    }
    case PSM_ISDIALOGMESSAGE: {
        auto* m = reinterpret_cast<MSG*>(lParam);
        if (!m)
            return Reply(frame, FALSE);
        if (m->message == WM_KEYDOWN && m->wParam == VK_TAB && (GetKeyState(VK_CONTROL) & 0x8000)) {
            int n = static_cast<int>(s->pages.size());
            if (n > 0 && s->current >= 0) {
                bool back = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
                // Adding n - 1 steps back without a negative remainder: with three pages, page 0
                // goes to (0 + 2) % 3 = 2, and forward page 2 goes to 0.
                SwitchTo(*s, (s->current + (back ? n - 1 : 1)) % n);
            }
            // The key counts as used even if the page refuses to leave; otherwise it would also be
            // handled as a plain Tab.
            return Reply(frame, TRUE);
        }
        return Reply(frame, IsDialogMessageW(frame, m));
    }
    default:
        return FALSE;
    }
}

// `r` is in the frame's client coordinates. WM_SETFONT does not pass ownership, so the font has to
// outlive the button.
HWND MakeButton(HWND frame, int id, const char16_t* text, RECT r, HFONT font, DWORD extraStyle) {
    HWND b = CreateWindowExW(0, u"Button", text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | extraStyle, r.left,
                             r.top, r.right - r.left, r.bottom - r.top, frame,
                             reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
    if (b && font)
        SendMessageW(b, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return b;
}

// The frame's template: a caption, a system menu and the font of the first page.
std::vector<BYTE> FrameTemplate(const DialogTemplate& first, const std::u16string& caption) {
    std::vector<BYTE> out;
    // Values are written byte by byte, low byte first, so the buffer needs no alignment or
    // padding.
    auto word = [&](WORD v) {
        out.push_back(static_cast<BYTE>(v)), out.push_back(static_cast<BYTE>(v >> 8));
    };
    auto dword = [&](DWORD v) { word(static_cast<WORD>(v)), word(static_cast<WORD>(v >> 16)); };
    auto text = [&](const std::u16string& t) {
        for (char16_t c : t)
            word(c);
        word(0);
    };
    // The same flag decides on DS_SETFONT in the style and on the font fields at the end. The two
    // must agree, or the template would be read wrongly.
    bool font = (first.style & (DS_SETFONT | DS_SHELLFONT)) != 0;
    dword(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_3DLOOK | DS_CENTER | DS_CONTEXTHELP |
          (font ? DS_SETFONT : 0));
    dword(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT);
    word(0); // no items: the frame makes its controls itself
    // Position and size stay zero, because PropertySheetW sizes the frame after it has measured
    // the pages and tabs.
    word(0), word(0), word(0), word(0);
    word(0); // menu
    word(0); // class
    text(caption);
    if (font) {
        word(first.pointSize);
        text(first.face);
    }
    return out;
}

} // namespace

// Searches the open sheets and gives null for a page that is in none of them. It takes
// SheetsMutex, so it must not be called with that lock held.
HWND FrameOfPage(HPROPSHEETPAGE page) {
    std::lock_guard<std::mutex> lock(SheetsMutex());
    for (const auto& [frame, sheet] : Sheets())
        for (const auto& p : sheet->pages)
            if (p.handle == page)
                return frame;
    return nullptr;
}

void SetTabTitle(HWND tab, int index, const std::u16string& title) {
    if (!tab || index < 0)
        return;
    // TCITEMW wants a writable pointer, hence the copy.
    std::u16string text = title;
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text.data();
    SendMessageW(tab, TCM_SETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    HWND frame = GetParent(tab);
    // The stored title is changed along with the tab's text, because DescribeSheet reports the
    // stored one.
    if (auto s = SheetOf(frame); s && index < static_cast<int>(s->pages.size()))
        s->pages[index].title = title;
}

bool IsSheetFrame(HWND hwnd) {
    return SheetOf(hwnd) != nullptr;
}

// Fills a snapshot of the sheet's visible state. For a window that is not a sheet frame it returns
// false and leaves `view` untouched.
bool DescribeSheet(HWND frame, SheetView& view) {
    auto s = SheetOf(frame);
    if (!s)
        return false;
    view = SheetView{};
    for (const auto& p : s->pages)
        view.titles.push_back(p.title);
    view.current = s->current;
    view.hasApply = s->apply != nullptr;
    view.applyEnabled = s->apply && IsWindowEnabled(s->apply);
    view.cancelEnabled = s->cancel && IsWindowEnabled(s->cancel);
    view.hasHelp = s->help != nullptr;
    return true;
}

namespace {

void ForgetSheet(HWND frame) {
    std::lock_guard<std::mutex> lock(SheetsMutex());
    Sheets().erase(frame);
}

// Destroys the pages the sheet still holds (those never shown too).
void ReleasePages(std::vector<HPROPSHEETPAGE>& handles) {
    // A handle may have been destroyed already or may not be a page at all, so each one is tested
    // right before it is destroyed.
    for (HPROPSHEETPAGE h : handles)
        if (IsLivePage(h))
            DestroyPropertySheetPage(h);
    handles.clear();
}

// The window procedures that FrameWindowProc replaced, by frame; guarded by SheetsMutex.
std::map<HWND, WNDPROC>& OldProcs() {
    static auto* m = new std::map<HWND, WNDPROC>();
    return *m;
}

// The frame's window procedure sees its destruction: the pages the sheet holds are released then.
LRESULT CALLBACK FrameWindowProc(HWND frame, UINT msg, WPARAM wParam, LPARAM lParam) {
    WNDPROC old = nullptr;
    {
        // The lock covers the lookup alone. The old procedure ends up in SheetProc, which takes
        // the same mutex through SheetOf and would block if it were still held.
        std::lock_guard<std::mutex> lock(SheetsMutex());
        auto it = OldProcs().find(frame);
        if (it != OldProcs().end())
            old = it->second;
    }
    if (msg == WM_NCDESTROY) {
        // This reference keeps the Sheet and its page list alive after the map entry is erased in
        // the next step.
        auto s = SheetOf(frame);
        ForgetSheet(frame);
        {
            std::lock_guard<std::mutex> lock(SheetsMutex());
            OldProcs().erase(frame);
        }
        // The old procedure finishes first. Child windows are gone by WM_NCDESTROY, so no page
        // dialog still uses its record when the records are released below.
        LRESULT r = old ? CallWindowProcW(old, frame, msg, wParam, lParam) : 0;
        if (s) {
            std::vector<HPROPSHEETPAGE> handles;
            for (auto& p : s->pages)
                handles.push_back(p.handle);
            // The list is emptied before the handles are destroyed, so the sheet does not name a
            // page that is on its way out.
            s->pages.clear();
            ReleasePages(handles);
        }
        return r;
    }
    return old ? CallWindowProcW(old, frame, msg, wParam, lParam)
               : DefWindowProcW(frame, msg, wParam, lParam);
}

} // namespace

} // namespace winplat::comctl

extern "C" {

// Collects the pages, builds and registers a hidden frame, lays it out around the largest page and
// activates the start page. Returns -1 on failure, the frame's handle for a modeless sheet, and
// otherwise the result of the modal loop.
INT_PTR WINAPI PropertySheetW(LPCPROPSHEETHEADERW header) {
    using namespace winplat::comctl;
    using namespace winplat::user;
    // A known extent smaller than the claimed size means that the copy below would read past the
    // caller's memory. An extent of 0 does not count as a limit.
    if (!header || header->dwSize < PROPSHEETHEADERW_V1_SIZE ||
        (KnownExtent(header) && KnownExtent(header) < header->dwSize)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    PROPSHEETHEADERW h{};
    // The zeroed local copy lets shorter headers through: fields the caller's structure lacks read
    // as 0, and anything beyond the known structure is cut off.
    std::memcpy(&h, header, std::min<size_t>(header->dwSize, sizeof(h)));
    // Pages handed over as handles belong to the sheet from here on, whatever happens.
    std::vector<HPROPSHEETPAGE> handles;
    // ppsp and phpage share a union, so testing ppsp covers both forms of the page list.
    if (h.nPages > MAXPROPPAGES || (h.nPages && !h.ppsp)) {
        if (!(h.dwFlags & PSH_PROPSHEETPAGE) && h.phpage)
            for (UINT i = 0; i < std::min<UINT>(h.nPages, MAXPROPPAGES); ++i)
                handles.push_back(h.phpage[i]);
        ReleasePages(handles);
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    if (h.dwFlags & PSH_PROPSHEETPAGE) {
        const BYTE* p = reinterpret_cast<const BYTE*>(h.ppsp);
        for (UINT i = 0; i < h.nPages; ++i) {
            auto* psp = reinterpret_cast<LPCPROPSHEETPAGEW>(p);
            // The records lie one after another, each as long as its own dwSize says, so the size
            // is checked before it is used to step to the next one.
            if (psp->dwSize < PROPSHEETPAGEW_V1_SIZE) {
                ReleasePages(handles);
                SetLastError(ERROR_INVALID_PARAMETER);
                return -1;
            }
            HPROPSHEETPAGE page = CreatePropertySheetPageW(psp);
            if (!page) {
                ReleasePages(handles);
                return -1;
            }
            handles.push_back(page);
            p += psp->dwSize;
        }
    } else {
        for (UINT i = 0; i < h.nPages; ++i)
            handles.push_back(h.phpage[i]);
    }
    auto s = std::make_shared<Sheet>();
    s->flags = h.dwFlags;
    s->modeless = (h.dwFlags & PSH_MODELESS) != 0;
    for (HPROPSHEETPAGE page : handles) {
        Page pg;
        if (MakePage(page, pg)) // a handle that is not a page, or a page without a template, is not shown
            s->pages.push_back(std::move(pg));
    }
    // Records that could not be shown leave with the sheet's failure or are released now.
    std::vector<HPROPSHEETPAGE> unused;
    for (HPROPSHEETPAGE page : handles)
        if (IndexOfHandle(*s, page) < 0)
            unused.push_back(page);
    ReleasePages(unused);
    // For failures before the frame is registered. Later exits destroy the frame instead, and
    // FrameWindowProc then releases the pages, so each page is released by one of the two ways and
    // not by both.
    auto fail = [&]() -> INT_PTR {
        std::vector<HPROPSHEETPAGE> rest;
        for (auto& p : s->pages)
            rest.push_back(p.handle);
        s->pages.clear();
        ReleasePages(rest);
        return -1;
    };
    if (s->pages.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return fail();
    }
    std::u16string caption = TextOf(h.hInstance, h.pszCaption);
    if (h.dwFlags & PSH_PROPTITLE)
        caption = PropertiesTitle(caption);
    s->caption = caption;

    std::vector<BYTE> frameBytes = FrameTemplate(s->pages[0].tmpl, caption);
    // The callback edits the raw template in place, so it has to run before the bytes are parsed.
    if ((h.dwFlags & PSH_USECALLBACK) && h.pfnCallback)
        h.pfnCallback(nullptr, PSCB_PRECREATE, reinterpret_cast<LPARAM>(frameBytes.data()));
    DialogTemplate frameTemplate;
    if (!ParseDialogTemplate(frameBytes.data(), frameBytes.size(), frameTemplate))
        return fail();
    // Applied after the callback, so its changes cannot make the frame a child window or show it
    // before the layout is finished.
    frameTemplate.style &= ~(WS_CHILD | WS_VISIBLE);
    // The given parent may be a control or a child window; the top-level window above it becomes
    // the owner.
    HWND owner = h.hwndParent ? GetAncestor(h.hwndParent, GA_ROOT) : nullptr;
    if (!owner)
        owner = h.hwndParent;
    HWND frame = CreateDialogFromTemplate(h.hInstance, frameTemplate, owner, SheetProc, 0, 0);
    if (!frame)
        return fail();
    s->frame = frame;
    {
        // The map entry and the new window procedure are set under one lock, so FrameWindowProc
        // cannot look for the old procedure before it is stored.
        std::lock_guard<std::mutex> lock(SheetsMutex());
        Sheets()[frame] = s;
        OldProcs()[frame] = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FrameWindowProc)));
    }

    // Layout: the largest page in the tab's display area, the buttons below, right-aligned.
    HFONT font = DialogFontOf(frame);
    SIZE units = BaseUnitsOfFont(font);
    // With base units of 6 by 13, the margin of 7 becomes 11 pixels both ways, and a button is 75
    // by 23.
    auto dx = [&](int du) { return MulDiv(du, units.cx, 4); };
    auto dy = [&](int du) { return MulDiv(du, units.cy, 8); };
    SIZE page{0, 0};
    // Width and height are taken separately, so the result may match no single page.
    for (const auto& p : s->pages)
        page = SIZE{std::max(page.cx, p.size.cx), std::max(page.cy, p.size.cy)};
    // The sheet's own tab control exists whether or not the caller registered the common controls.
    Register(ICC_TAB_CLASSES);
    s->tab = CreateWindowExW(
        0, WC_TABCONTROLW, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS, 0, 0, 100, 100, frame,
        reinterpret_cast<HMENU>(static_cast<intptr_t>(IDC_TABCONTROL)), nullptr, nullptr);
    if (!s->tab) {
        DestroyWindow(frame);
        return -1;
    }
    SendMessageW(s->tab, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    for (size_t i = 0; i < s->pages.size(); ++i)
        InsertTab(s->tab, static_cast<int>(i), s->pages[i]);
    RECT tabRect{dx(kMargin), dy(kMargin), dx(kMargin) + page.cx, dy(kMargin) + page.cy};
    // TRUE turns the wanted display area into the window rectangle of a tab control around it,
    // adding the tabs and the border.
    SendMessageW(s->tab, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&tabRect));
    // The adjusted rectangle may reach past the margin: move it back inside.
    OffsetRect(&tabRect, dx(kMargin) - tabRect.left, dy(kMargin) - tabRect.top);
    MoveWindow(s->tab, tabRect.left, tabRect.top, tabRect.right - tabRect.left, tabRect.bottom - tabRect.top,
               FALSE);
    // The reverse step, from the tab control's rectangle to the area left for pages. It is worked
    // out from the control's own origin and then moved into the frame's coordinates, which
    // CreatePageWindow uses.
    RECT display = tabRect;
    OffsetRect(&display, -tabRect.left, -tabRect.top);
    SendMessageW(s->tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
    OffsetRect(&display, tabRect.left, tabRect.top);
    s->display = display;

    bool help = (h.dwFlags & PSH_HASHELP) != 0;
    // One page with help is enough for the button to exist; UpdateHelp can enable or disable it
    // but does not make it.
    for (const auto& p : s->pages)
        if (PROPSHEETPAGEW* psp = PageRecord(p.handle); psp && (psp->dwFlags & PSP_HASHELP))
            help = true;
    bool ja = Japanese();
    struct Def {
        int id;
        const char16_t* text;
    };
    std::vector<Def> buttons{{IDOK, u"OK"}, {IDCANCEL, ja ? u"キャンセル" : u"Cancel"}};
    if (!(h.dwFlags & PSH_NOAPPLYNOW))
        buttons.push_back({IDD_APPLYNOW, ja ? u"適用(&A)" : u"&Apply"});
    if (help)
        buttons.push_back({IDHELP, ja ? u"ヘルプ" : u"Help"});
    int width = tabRect.right + dx(kMargin);
    int top = tabRect.bottom + dy(kMargin);
    int bw = dx(kButtonWidth), bh = dy(kButtonHeight), gap = dx(kButtonGap);
    // Starts far enough left for the last button to end at the tab control's right edge: three
    // buttons of 75 with gaps of 6 start 237 pixels before it.
    int x =
        tabRect.right - static_cast<int>(buttons.size()) * bw - (static_cast<int>(buttons.size()) - 1) * gap;
    for (const auto& b : buttons) {
        HWND w = MakeButton(frame, b.id, b.text, RECT{x, top, x + bw, top + bh}, font,
                            b.id == IDOK ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        if (b.id == IDOK)
            s->ok = w;
        else if (b.id == IDCANCEL)
            s->cancel = w;
        else if (b.id == IDD_APPLYNOW)
            s->apply = w;
        else
            s->help = w;
        x += bw + gap;
    }
    // No page has reported a change yet; PSM_CHANGED enables the button through UpdateApply.
    if (s->apply)
        EnableWindow(s->apply, FALSE);
    RECT client{0, 0, width, top + bh + dy(kMargin)};
    RECT outer = client;
    AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongW(frame, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongW(frame, GWL_EXSTYLE)));
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // AdjustWindowRectEx moves the left and top edges below zero, so the outer size is the
    // difference of the edges.
    int ow = outer.right - outer.left, oh = outer.bottom - outer.top;
    MoveWindow(frame, work.left + (work.right - work.left - ow) / 2,
               work.top + (work.bottom - work.top - oh) / 2, ow, oh, FALSE);

    // The start page.
    int start = 0;
    if (h.dwFlags & PSH_USEPSTARTPAGE) {
        std::u16string name = TextOf(h.hInstance, h.pStartPage);
        // Titles are compared without regard to case. With equal titles the last one wins, and
        // without a match the sheet starts at page 0.
        for (size_t i = 0; i < s->pages.size(); ++i)
            if (lstrcmpiW(s->pages[i].title.c_str(), name.c_str()) == 0)
                start = static_cast<int>(i);
    } else if (h.nStartPage < s->pages.size()) {
        start = static_cast<int>(h.nStartPage);
    }
    if (!Activate(*s, start) && !Activate(*s, 0)) {
        DestroyWindow(frame);
        return -1;
    }
    if ((h.dwFlags & PSH_USECALLBACK) && h.pfnCallback)
        h.pfnCallback(frame, PSCB_INITIALIZED, 0);
    // The modeless call returns at once. The map in Sheets() keeps the sheet alive until
    // WM_NCDESTROY, and the caller's own loop passes its messages on with PSM_ISDIALOGMESSAGE.
    if (s->modeless) {
        ShowWindow(frame, SW_SHOW);
        return reinterpret_cast<INT_PTR>(frame);
    }
    // The modal loop: Ctrl+Tab and Ctrl+Shift+Tab go to the sheet before the dialog keys.
    return RunModal(frame, owner, [frame](MSG& m) {
        // Just keys meant for this frame or its children are taken. The page change itself is left
        // to the PSM_ISDIALOGMESSAGE case, so modal and modeless sheets share one rule.
        if (m.message == WM_KEYDOWN && m.wParam == VK_TAB && (GetKeyState(VK_CONTROL) & 0x8000) &&
            (m.hwnd == frame || IsChild(frame, m.hwnd))) {
            SendMessageW(frame, PSM_ISDIALOGMESSAGE, 0, reinterpret_cast<LPARAM>(&m));
            return true;
        }
        return false;
    });
}

} // extern "C"
