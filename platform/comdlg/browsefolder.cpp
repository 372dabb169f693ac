// SHBrowseForFolderW, SHGetPathFromIDListW and the task allocator. The browser is a real dialog: the
// caller's title, a status line (BIF_STATUSTEXT), the selected folder, OK and Cancel. Its callback hears
// BFFM_INITIALIZED, then BFFM_SELCHANGED for the first selection (the root, the desktop without one, or
// what the callback selected), then for each folder the user picks. The user is the answer hook.
//
// An item list here is one item holding a tag and the folder's full path; the desktop is the empty list.
#include <windows.h>

#include <objbase.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <winplat/comdlg.hpp>
#include <winplat/user.hpp>

#include "scripted.hpp"

namespace winplat::comdlg {

namespace {

using Answers = ScriptedAnswers<FolderRequest, FolderAnswerHook>;

} // namespace

// Runs a modal folder picker whose choices come from a scripted hook, and converts between folder
// paths and item lists. SHBrowseForFolderW records the request, builds the dialog and waits in
// RunModal; BrowserProc announces the starting selection and posts kRunUser, which starts RunUser.
// The dialog, the script and the caller's callback share one Browser on the stack of
// SHBrowseForFolderW, reached through DWLP_USER. Selections go through Select, which informs the
// callback, and closing goes through End, which records whether a folder was chosen. Lists
// returned to the caller come from CoTaskMemAlloc and are the caller's to free.
void SetFolderAnswer(FolderAnswerHook hook) {
    Answers::Get().SetHook(std::move(hook));
}
std::vector<FolderRequest> FolderRequests() {
    return Answers::Get().Requests();
}
void ClearFolderRequests() {
    Answers::Get().Clear();
}

} // namespace winplat::comdlg

// A request for zero bytes still allocates one, so a null result means failure and nothing else.
extern "C" LPVOID WINAPI CoTaskMemAlloc(SIZE_T cb) {
    return std::malloc(cb ? cb : 1);
}

extern "C" void WINAPI CoTaskMemFree(LPVOID pv) {
    std::free(pv);
}

namespace {

using namespace winplat::comdlg;
using winplat::user::DialogItem;
using winplat::user::DialogTemplate;
using winplat::user::SzOrOrd;

// Posted rather than sent, so the script starts after WM_INITDIALOG has returned and the modal
// loop is taking messages.
constexpr UINT kRunUser = WM_APP + 0x52;
constexpr int kTitleId = 100, kStatusId = 101, kFolderId = 102;
// Marks item lists built by MakeList; PathOf refuses a first item that does not carry it.
constexpr BYTE kTag[4] = {'W', 'P', 'F', 'S'};

LPCWSTR W(const std::u16string& s) {
    return reinterpret_cast<LPCWSTR>(s.c_str());
}
std::u16string U(LPCWSTR s) {
    return s ? std::u16string(reinterpret_cast<const char16_t*>(s)) : std::u16string();
}

// The path an item list names; false for the desktop, a foreign list or one that is not well formed.
bool PathOf(PCIDLIST_ABSOLUTE pidl, std::u16string& out) {
    out.clear();
    if (!pidl)
        return false;
    const BYTE* p = reinterpret_cast<const BYTE*>(pidl);
    // The size word is copied out with memcpy because a list need not be aligned for a USHORT. The
    // word counts itself, the tag and the path with its NUL: C:\A gives 2 + 4 + 10 = 16, and the
    // end marker follows at offset 16.
    USHORT cb;
    std::memcpy(&cb, p, 2);
    // One item: its size word, the tag, the path with its NUL; then the list's end. The 16-bit size word
    // bounds the path by itself.
    if (cb < 2 + sizeof(kTag) + 2 || (cb - 2 - sizeof(kTag)) % 2 != 0)
        return false;
    // The tag is compared before the size is used to find the end marker, so a foreign item's size
    // is not followed.
    if (std::memcmp(p + 2, kTag, sizeof(kTag)) != 0)
        return false;
    USHORT end;
    std::memcpy(&end, p + cb, 2);
    if (end != 0)
        return false;
    const size_t chars = (cb - 2 - sizeof(kTag)) / 2;
    std::u16string s(chars, u'\0');
    std::memcpy(s.data(), p + 2 + sizeof(kTag), chars * 2);
    // The smallest accepted size is 8, which leaves one character, so back() has something to
    // read. The last character must be the NUL, and a NUL further forward is refused because the
    // path would then read shorter as a C string.
    if (s.back() != u'\0')
        return false;
    s.pop_back();
    if (s.find(u'\0') != std::u16string::npos)
        return false;
    out = s;
    return true;
}

// The two extra bytes hold the end marker and are not counted in the item's size word. Returns
// null when the allocation fails; otherwise the receiver frees the block with CoTaskMemFree.
PIDLIST_ABSOLUTE MakeList(const std::u16string& path) {
    const size_t bytes = 2 + sizeof(kTag) + (path.size() + 1) * 2;
    auto* p = static_cast<BYTE*>(CoTaskMemAlloc(bytes + 2));
    if (!p)
        return nullptr;
    const USHORT cb = static_cast<USHORT>(bytes), zero = 0;
    std::memcpy(p, &cb, 2);
    std::memcpy(p + 2, kTag, sizeof(kTag));
    std::memcpy(p + 2 + sizeof(kTag), path.c_str(), (path.size() + 1) * 2);
    std::memcpy(p + bytes, &zero, 2);
    return reinterpret_cast<PIDLIST_ABSOLUTE>(p);
}

// An empty list is the end marker alone, two zero bytes. PathOf reads its size as 0 and returns
// false.
PIDLIST_ABSOLUTE MakeDesktop() {
    auto* p = static_cast<BYTE*>(CoTaskMemAlloc(2));
    if (p)
        p[0] = p[1] = 0;
    return reinterpret_cast<PIDLIST_ABSOLUTE>(p);
}

bool IsFolder(const std::u16string& path) {
    DWORD a = GetFileAttributesW(W(path));
    // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would
    // look like a directory.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::u16string FullPath(const std::u16string& p) {
    WCHAR buf[1024];
    DWORD n = GetFullPathNameW(W(p), 1024, buf, nullptr);
    // A result of 1024 or more is the size needed, not a length written, so the buffer is not used
    // and the path is returned as it came.
    if (n == 0 || n >= 1024)
        return p;
    std::u16string s(reinterpret_cast<const char16_t*>(buf), n);
    // "C:\Forms\" and "C:\Forms" are one folder; a root keeps its backslash.
    while (s.size() > 3 && (s.back() == u'\\' || s.back() == u'/'))
        s.pop_back();
    return s;
}

bool Within(const std::u16string& path, const std::u16string& root) {
    if (root.empty())
        return true;
    if (path.size() < root.size() || lstrcmpiW(W(path.substr(0, root.size())), W(root)) != 0)
        return false;
    return path.size() == root.size() || root.back() == u'\\' || path[root.size()] == u'\\';
}

struct Browser {
    LPBROWSEINFOW info = nullptr;
    FolderRequest request;
    FolderAnswerHook answers;
    HWND dlg = nullptr;
    std::u16string selected; // empty: the desktop
    bool okEnabled = true;
    // Counts the calls to the hook, so a script can give a different answer on a later try.
    int attempt = 0;
    bool ended = false;
    // Set by End and read after RunModal, whose own result is not used.
    bool chosen = false;
};

// Null until WM_INITDIALOG has stored the pointer; BrowserProc then leaves the message unhandled.
Browser* BrowserOf(HWND dlg) {
    return reinterpret_cast<Browser*>(GetWindowLongPtrW(dlg, DWLP_USER));
}

void Tell(Browser& b, UINT msg, LPARAM lParam) {
    if (b.info->lpfn)
        b.info->lpfn(b.dlg, msg, lParam, b.info->lParam);
}

// The selection is stored before the callback runs, so a callback that answers with
// BFFM_SETSELECTIONW enters Select again and its folder stands. The list is freed as soon as the
// callback returns, so a callback that wants to keep it must copy it.
void Select(Browser& b, const std::u16string& folder) {
    b.selected = folder;
    SetDlgItemTextW(b.dlg, kFolderId, W(folder.empty() ? std::u16string(u"Desktop") : folder));
    PIDLIST_ABSOLUTE list = folder.empty() ? MakeDesktop() : MakeList(folder);
    Tell(b, BFFM_SELCHANGED, reinterpret_cast<LPARAM>(list));
    CoTaskMemFree(list);
}

// Only the first call counts, so a late cancel cannot overturn an accepted folder.
void End(Browser& b, bool ok) {
    if (b.ended)
        return;
    b.ended = true;
    b.chosen = ok;
    EndDialog(b.dlg, ok ? IDOK : IDCANCEL);
}

void RunUser(Browser& b) {
    while (!b.ended && IsWindow(b.dlg)) {
        std::optional<std::u16string> a = b.answers ? b.answers(b.request, b.attempt++) : std::nullopt;
        // A missing hook and a hook that returns nothing both cancel the dialog.
        if (!a) {
            End(b, false);
            return;
        }
        std::u16string folder = FullPath(*a);
        // An unusable answer asks the hook again with the next attempt number, so a script must at
        // some point give a valid folder or nothing for the loop to end.
        if (!IsFolder(folder) || !Within(folder, b.request.root))
            continue; // nothing there to pick
        if (lstrcmpiW(W(folder), W(b.selected)) != 0)
            Select(b, folder);
        // Select ran the caller's callback, which may have closed the dialog or disabled OK. A
        // disabled OK leads to another try.
        if (b.ended || !IsWindow(b.dlg))
            return;
        if (b.okEnabled)
            End(b, true);
    }
}

INT_PTR CALLBACK BrowserProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    // DWLP_USER is still empty at WM_INITDIALOG, so the first pointer comes from the creation
    // parameter.
    Browser* b = msg == WM_INITDIALOG ? reinterpret_cast<Browser*>(lParam) : BrowserOf(dlg);
    if (!b)
        return FALSE;
    switch (msg) {
    case WM_INITDIALOG: {
        SetWindowLongPtrW(dlg, DWLP_USER, lParam);
        b->dlg = dlg;
        const bool status = (b->info->ulFlags & BIF_STATUSTEXT) != 0;
        ShowWindow(GetDlgItem(dlg, kStatusId), status ? SW_SHOW : SW_HIDE);
        b->selected = b->request.root;
        SetDlgItemTextW(dlg, kFolderId, W(b->selected.empty() ? std::u16string(u"Desktop") : b->selected));
        const std::u16string before = b->selected;
        // The callback may select a folder while it handles BFFM_INITIALIZED. The marker shows
        // whether it did: if it is still there, the root is announced now, otherwise Select has
        // already reported the callback's choice and a second call would replace it.
        b->selected = u"\x01"; // no selection told yet
        Tell(*b, BFFM_INITIALIZED, 0);
        if (b->selected == u"\x01")
            Select(*b, before);
        PostMessageW(dlg, kRunUser, 0, 0);
        return TRUE;
    }
    case kRunUser:
        RunUser(*b);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK && b->okEnabled) {
            End(*b, true);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            End(*b, false);
            return TRUE;
        }
        return FALSE;
    case WM_CLOSE:
        End(*b, false);
        return TRUE;
    case BFFM_SETSTATUSTEXTW:
        if (b->info->ulFlags & BIF_STATUSTEXT)
            SetDlgItemTextW(dlg, kStatusId, reinterpret_cast<LPCWSTR>(lParam));
        return TRUE;
    case BFFM_ENABLEOK:
        b->okEnabled = lParam != 0;
        EnableWindow(GetDlgItem(dlg, IDOK), b->okEnabled);
        return TRUE;
    case BFFM_SETOKTEXT:
        SetDlgItemTextW(dlg, IDOK, reinterpret_cast<LPCWSTR>(lParam));
        return TRUE;
    case BFFM_SETSELECTIONW: {
        std::u16string path;
        // A non-zero wParam means lParam is a path string, zero means it is an item list. Either
        // way the folder must exist and lie within the root, or the selection stays as it was.
        bool known = wParam ? (lParam != 0) : PathOf(reinterpret_cast<PCIDLIST_ABSOLUTE>(lParam), path);
        if (wParam && lParam)
            path = FullPath(U(reinterpret_cast<LPCWSTR>(lParam)));
        if (known && IsFolder(path) && Within(path, b->request.root))
            Select(*b, path);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

DialogItem Item(WORD cls, DWORD id, const std::u16string& text, short x, short y, short cx, short cy,
                DWORD style) {
    DialogItem it;
    it.style = WS_CHILD | WS_VISIBLE | style;
    it.x = x;
    it.y = y;
    it.cx = cx;
    it.cy = cy;
    it.id = id;
    it.cls = SzOrOrd{true, cls, {}};
    it.title.text = text;
    return it;
}

} // namespace

extern "C" PIDLIST_ABSOLUTE WINAPI SHBrowseForFolderW(LPBROWSEINFOW lpbi) {
    if (!lpbi || (lpbi->hwndOwner && !IsWindow(lpbi->hwndOwner))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Browser b;
    b.info = lpbi;
    b.request.owner = lpbi->hwndOwner;
    b.request.title = U(lpbi->lpszTitle);
    b.request.flags = lpbi->ulFlags;
    // A root list that PathOf cannot read leaves the root empty, so the browser is then not
    // limited to a folder.
    if (lpbi->pidlRoot && !PathOf(lpbi->pidlRoot, b.request.root))
        b.request.root.clear();
    b.answers = winplat::comdlg::Answers::Get().Record(b.request);
    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER | DS_3DLOOK;
    t.pointSize = 8;
    t.face = u"MS Shell Dlg";
    t.title.text = u"Browse For Folder";
    t.cx = 212;
    t.cy = 110;
    t.items.push_back(Item(0x82, kTitleId, b.request.title, 7, 6, 198, 20, SS_LEFT | SS_NOPREFIX));
    t.items.push_back(Item(0x82, kStatusId, u"", 7, 28, 198, 10, SS_LEFT | SS_NOPREFIX));
    t.items.push_back(Item(0x82, kFolderId, u"", 7, 42, 198, 40, SS_LEFT | SS_NOPREFIX | SS_SUNKEN));
    t.items.push_back(Item(0x80, IDOK, u"OK", 101, 89, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP));
    t.items.push_back(Item(0x80, IDCANCEL, u"Cancel", 155, 89, 50, 14, BS_PUSHBUTTON | WS_TABSTOP));
    // The top-level ancestor is used as the owner, so passing a child control as hwndOwner still
    // ties the dialog to its whole window.
    HWND owner = lpbi->hwndOwner ? GetAncestor(lpbi->hwndOwner, GA_ROOT) : nullptr;
    HWND dlg = winplat::user::CreateDialogFromTemplate(nullptr, t, owner, BrowserProc,
                                                       reinterpret_cast<LPARAM>(&b), -1);
    if (!dlg)
        return nullptr;
    winplat::user::RunModal(dlg, owner);
    if (!b.chosen)
        return nullptr;
    // The display name is the last component, Tax for C:\Forms\Tax, while a drive root of three
    // characters is kept whole. The caller's buffer must hold MAX_PATH characters, as up to 259
    // and a NUL are written.
    if (lpbi->pszDisplayName) {
        std::u16string name = b.selected;
        if (name.empty())
            name = u"Desktop";
        else if (name.size() > 3) {
            size_t slash = name.find_last_of(u'\\');
            if (slash != std::u16string::npos)
                name = name.substr(slash + 1);
        }
        name.resize(std::min<size_t>(name.size(), MAX_PATH - 1));
        std::copy(name.begin(), name.end(), reinterpret_cast<char16_t*>(lpbi->pszDisplayName));
        lpbi->pszDisplayName[name.size()] = 0;
    }
    lpbi->iImage = 0;
    // The caller owns this list and frees it with CoTaskMemFree.
    return b.selected.empty() ? MakeDesktop() : MakeList(b.selected);
}

extern "C" BOOL WINAPI SHGetPathFromIDListW(PCIDLIST_ABSOLUTE pidl, LPWSTR pszPath) {
    if (!pszPath)
        return FALSE;
    // Emptied first, so the buffer holds a valid string on the failures below. A path needs room
    // for its NUL within MAX_PATH, so 259 characters is the longest accepted.
    pszPath[0] = 0;
    std::u16string path;
    if (!PathOf(pidl, path) || path.size() >= MAX_PATH)
        return FALSE;
    std::copy(path.begin(), path.end(), reinterpret_cast<char16_t*>(pszPath));
    pszPath[path.size()] = 0;
    return TRUE;
}
