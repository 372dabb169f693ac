// GetOpenFileNameW and GetSaveFileNameW: the Explorer-style dialog as a real window. The frame holds the
// standard controls (folder, file list, file name, file type, OK, Cancel); the caller's template (or an
// empty one) becomes a child dialog run by the caller's hook, laid out around the placeholder stc32 as
// Windows does. The user is the answer hook: each try puts a file into the dialog (opening its folder and
// selecting it when it exists), lets the script act on the dialog, then presses OK, which checks the file
// as the flags ask, fills the caller's structure and asks the hook with CDN_FILEOK.
#include <windows.h>

#include <commdlg.h>
#include <dlgs.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <winplat/comdlg.hpp>
#include <winplat/modules.hpp>
#include <winplat/resources.hpp>
#include <winplat/user.hpp>

#include "scripted.hpp"

namespace winplat::comdlg {

namespace {

using Answers = ScriptedAnswers<FileRequest, FileAnswerHook>;

} // namespace

// Runs the open and save dialogs as real windows and lets a scripted hook play the user. Run
// checks the caller's structure, settles the folder, filter and child template, records the
// request and enters the modal loop; FrameProc fills the controls, creates and arranges the child
// dialog, then posts kRunUser. From there RunUser types each answer and calls PressOk, the same
// path a click on OK takes. One Dialog on the stack of Run is shared by all of these, and the
// caller's OPENFILENAMEW is written while the dialog is still open, so its hook can read the
// results. Failures are kept in Dialog::error until Run publishes them.
void SetFileAnswer(FileAnswerHook hook) {
    Answers::Get().SetHook(std::move(hook));
}
std::vector<FileRequest> FileRequests() {
    return Answers::Get().Requests();
}
void ClearFileRequests() {
    Answers::Get().Clear();
}

} // namespace winplat::comdlg

namespace {

using namespace winplat::comdlg;
using winplat::user::DialogItem;
using winplat::user::DialogTemplate;
using winplat::user::SzOrOrd;

constexpr UINT kRunUser = WM_APP + 0x51;  // the frame's first message: the user's tries begin
constexpr short kStdW = 282, kStdH = 164; // the standard area in dialog units

LPCWSTR W(const std::u16string& s) {
    return reinterpret_cast<LPCWSTR>(s.c_str());
}
std::u16string U(LPCWSTR s) {
    return s ? std::u16string(reinterpret_cast<const char16_t*>(s)) : std::u16string();
}

bool IsFolder(const std::u16string& path) {
    DWORD a = GetFileAttributesW(W(path));
    // INVALID_FILE_ATTRIBUTES has every bit set, so it must be ruled out before the directory bit
    // means anything.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}
bool IsFile(const std::u16string& path) {
    DWORD a = GetFileAttributesW(W(path));
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}
// A drive needs its separator, so C:\a and \\host\share count as absolute, while C:a and \a do not
// and are resolved against the dialog's folder.
bool IsAbsolute(const std::u16string& p) {
    return (p.size() >= 3 && p[1] == u':' && (p[2] == u'\\' || p[2] == u'/')) ||
           (p.size() >= 2 && p[0] == u'\\' && p[1] == u'\\');
}
// C:\Forms\a.txt gives C:\Forms. For C:\a.txt the separator is at 2, and cutting there would leave
// C:, which means the drive's current folder, so three characters are kept. A bare name gives an
// empty string.
std::u16string Folder(const std::u16string& path) {
    size_t slash = path.find_last_of(u"\\/");
    if (slash == std::u16string::npos)
        return {};
    // "C:\" keeps its backslash.
    return path.substr(0, slash == 2 && path.size() > 1 && path[1] == u':' ? 3 : slash);
}
// The index just after the last separator, 9 for C:\Forms\a.txt, or 0 for a bare name.
size_t NameOffset(const std::u16string& path) {
    size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string::npos ? 0 : slash + 1;
}
std::u16string Join(const std::u16string& folder, const std::u16string& name) {
    if (folder.empty())
        return name;
    if (folder.back() == u'\\' || folder.back() == u'/')
        return folder + name;
    return folder + u"\\" + name;
}
std::u16string FullPath(const std::u16string& p) {
    WCHAR buf[1024];
    DWORD n = GetFullPathNameW(W(p), 1024, buf, nullptr);
    // A result of 1024 or more is the size needed, not a length written, so the path is returned
    // as it came.
    if (n == 0 || n >= 1024)
        return p;
    std::u16string s(reinterpret_cast<const char16_t*>(buf), n);
    // "C:\Forms\" and "C:\Forms" are one folder; a root keeps its backslash.
    while (s.size() > 3 && (s.back() == u'\\' || s.back() == u'/'))
        s.pop_back();
    return s;
}
bool SameText(const std::u16string& a, const std::u16string& b) {
    return lstrcmpiW(W(a), W(b)) == 0;
}
std::u16string CurrentFolder() {
    WCHAR buf[MAX_PATH + 1];
    DWORD n = GetCurrentDirectoryW(MAX_PATH + 1, buf);
    // A result above MAX_PATH means the buffer was too small and holds no usable path, so the
    // drive root stands in, as it does when the call fails.
    return n && n <= MAX_PATH ? std::u16string(reinterpret_cast<const char16_t*>(buf), n) : u"C:\\";
}

// Whether a name matches a pattern of the filter ("*.QFO;*.TXT"): '*' and '?' as on Windows, no case.
bool Matches(const char16_t* n, const char16_t* p) {
    for (; *p; ++p, ++n) {
        if (*p == u'*') {
            // A star tries the rest of the pattern at each remaining position, including the end
            // of the name, so it can also match nothing. For A.QFO against *.QFO the first try at
            // A fails and the second, at the dot, succeeds. This loop always returns, so the code
            // below never sees a star.
            for (const char16_t* k = n;; ++k) {
                if (Matches(k, p + 1))
                    return true;
                if (!*k)
                    return false;
            }
        }
        // The name ran out while the pattern still wants a character; a question mark needs one
        // too.
        if (!*n)
            return false;
        char16_t a = *n, b = *p;
        if (a >= u'a' && a <= u'z')
            a = static_cast<char16_t>(a - 32);
        if (b >= u'a' && b <= u'z')
            b = static_cast<char16_t>(b - 32);
        if (b != u'?' && a != b)
            return false;
    }
    return *n == 0;
}
bool MatchesAny(const std::u16string& name, const std::u16string& patterns) {
    size_t start = 0;
    while (start <= patterns.size()) {
        size_t end = patterns.find(u';', start);
        std::u16string one = patterns.substr(start, end == std::u16string::npos ? end : end - start);
        while (!one.empty() && one.front() == u' ')
            one.erase(0, 1);
        // The pattern *.* is accepted without matching, because Matches would demand a dot and
        // refuse a name such as README. Empty pieces between semicolons are skipped and match
        // nothing.
        if (!one.empty() && (one == u"*.*" || Matches(name.c_str(), one.c_str())))
            return true;
        if (end == std::u16string::npos)
            break;
        start = end + 1;
    }
    return false;
}

// Lives on the stack of Run for as long as the modal loop runs; the frame window finds it through
// DWLP_USER.
struct Dialog {
    LPOPENFILENAMEW ofn = nullptr;
    FileRequest request;
    FileAnswerHook answers;
    // Points at a local of Run, or is null when there is neither a hook nor a template and so no
    // child dialog.
    const DialogTemplate* childTemplate = nullptr;
    HINSTANCE childInstance = nullptr;
    HWND frame = nullptr;
    HWND hook = nullptr;
    std::u16string folder;
    std::u16string defExt;
    DWORD filterIndex = 1; // 1-based
    int attempt = 0;
    bool ended = false;
    // A CDERR or FNERR code that Run passes to SetDialogError; zero means the user simply
    // cancelled or accepted.
    DWORD error = 0;
};

// The hook runs the child dialog through a procedure of the dialog procedure's type; the hook of each
// child dialog is known by its window (the one being made takes the pending hook).
std::mutex& ProcLock() {
    // Allocated once and not deleted, so the lock and the map below remain usable while static
    // objects are being destroyed.
    static auto* m = new std::mutex();
    return *m;
}
std::map<HWND, LPOFNHOOKPROC>& HookProcs() {
    static auto* procs = new std::map<HWND, LPOFNHOOKPROC>();
    return *procs;
}
// The hook waiting for its window: FrameProc sets it just before creating the child and clears it
// just after. ProcLock guards it.
LPOFNHOOKPROC g_creatingHook = nullptr;
INT_PTR CALLBACK ChildProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    LPOFNHOOKPROC hook = nullptr;
    {
        std::lock_guard<std::mutex> g(ProcLock());
        auto& procs = HookProcs();
        auto it = procs.find(dlg);
        // The window handle is not known until the child's first message arrives, and that comes
        // while it is still being created. The first message from an unknown window therefore
        // takes the pending hook, and later messages find it in the map.
        if (it == procs.end()) {
            if (!g_creatingHook)
                return FALSE;
            it = procs.emplace(dlg, g_creatingHook).first;
        }
        hook = it->second;
        // The entry goes with the window's last message, since a handle may be used again for
        // another window. The local copy still delivers this message to the hook.
        if (msg == WM_NCDESTROY)
            procs.erase(it);
    }
    // Called outside the lock: the hook may send messages to its own window and so come back here,
    // and a std::mutex cannot be locked twice by one thread.
    return static_cast<INT_PTR>(hook(dlg, msg, wParam, lParam));
}

Dialog* DialogOf(HWND frame) {
    return reinterpret_cast<Dialog*>(GetWindowLongPtrW(frame, DWLP_USER));
}

// A dialog procedure's return value says only whether it handled the message; the sender gets the
// value stored here, provided the procedure returns TRUE.
void SetResult(HWND dlg, LONG_PTR value) {
    SetWindowLongPtrW(dlg, DWLP_MSGRESULT, value);
}

// A notification to the hook dialog; its DWLP_MSGRESULT (or a non-zero return) is its answer.
LONG_PTR Notify(Dialog& d, UINT code, const std::u16string* file = nullptr) {
    if (!d.hook || !IsWindow(d.hook))
        return 0;
    OFNOTIFYW n{};
    n.hdr.hwndFrom = d.frame;
    n.hdr.idFrom = 0;
    n.hdr.code = code;
    n.lpOFN = d.ofn;
    // The hook gets its own writable copy, so changes it makes to pszFile do not alter the path
    // PressOk works with.
    std::u16string copy = file ? *file : std::u16string();
    n.pszFile = file ? reinterpret_cast<LPWSTR>(copy.data()) : nullptr;
    // Cleared so that an answer left from an earlier message is not taken for an answer to this
    // one.
    SetWindowLongPtrW(d.hook, DWLP_MSGRESULT, 0);
    LRESULT r = SendMessageW(d.hook, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
    // The hook may have destroyed its dialog while handling the notification.
    if (!IsWindow(d.hook))
        return 0;
    LONG_PTR stored = GetWindowLongPtrW(d.hook, DWLP_MSGRESULT);
    return stored ? stored : r;
}

std::u16string Text(HWND dlg, int id) {
    HWND c = GetDlgItem(dlg, id);
    if (!c)
        return {};
    int n = GetWindowTextLengthW(c);
    // One extra character gives GetWindowTextW room for the NUL, and the resize then drops it.
    std::u16string s(static_cast<size_t>(n) + 1, u'\0');
    GetWindowTextW(c, reinterpret_cast<LPWSTR>(s.data()), n + 1);
    s.resize(static_cast<size_t>(std::max(0, n)));
    return s;
}

// The file list and the folder box show the current folder's files of the current type.
void ShowFolder(Dialog& d) {
    HWND look = GetDlgItem(d.frame, cmb2);
    SendMessageW(look, CB_RESETCONTENT, 0, 0);
    SendMessageW(look, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(W(d.folder)));
    SendMessageW(look, CB_SETCURSEL, 0, 0);
    HWND list = GetDlgItem(d.frame, lst1);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    std::u16string pattern;
    // The filter index is 1-based, so index 1 reads element 0. Without filters the pattern stays
    // empty and files of every kind are listed.
    if (d.filterIndex >= 1 && d.filterIndex <= d.request.filters.size())
        pattern = d.request.filters[d.filterIndex - 1].second;
    WIN32_FIND_DATAW fd;
    std::u16string all = Join(d.folder, u"*");
    HANDLE h = FindFirstFileW(W(all), &fd);
    // The list has already been emptied, so a folder that cannot be read shows no entries.
    if (h == INVALID_HANDLE_VALUE)
        return;
    std::vector<std::u16string> folders, files;
    do {
        std::u16string name = U(fd.cFileName);
        if (name == u"." || name == u"..")
            continue;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            folders.push_back(name);
        else if (pattern.empty() || MatchesAny(name, pattern))
            files.push_back(name);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    // Folders and files are sorted separately, which puts the folders first. The list box has no
    // sort style and keeps the order in which items are added.
    auto byName = [](const std::u16string& a, const std::u16string& b) { return lstrcmpiW(W(a), W(b)) < 0; };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    for (const auto& f : folders)
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(W(u"[" + f + u"]")));
    for (const auto& f : files)
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(W(f)));
}

void OpenFolder(Dialog& d, const std::u16string& folder) {
    std::u16string full = FullPath(folder);
    // Opening the folder already shown does nothing, so the hook hears CDN_FOLDERCHANGE from here
    // only for a real change. The comparison ignores case.
    if (SameText(full, d.folder))
        return;
    d.folder = full;
    ShowFolder(d);
    Notify(d, CDN_FOLDERCHANGE);
}

// The path the file-name box names now, in the current folder; the default extension is not added.
std::u16string TypedPath(Dialog& d, bool* endsWithDot = nullptr) {
    std::u16string typed = Text(d.frame, edt1);
    // Outer spaces go before the quotes are looked at, so a quoted name with spaces around it is
    // still unwrapped.
    while (!typed.empty() && typed.back() == u' ')
        typed.pop_back();
    while (!typed.empty() && typed.front() == u' ')
        typed.erase(0, 1);
    if (typed.size() >= 2 && typed.front() == u'"' && typed.back() == u'"')
        typed = typed.substr(1, typed.size() - 2);
    if (typed.empty())
        return {};
    // Noted before FullPath, because Windows drops a trailing dot when it normalises a path.
    if (endsWithDot)
        *endsWithDot = typed.back() == u'.';
    if (IsAbsolute(typed))
        return FullPath(typed);
    // A leading single backslash means the root of the current drive: \Tax\a.txt typed while in
    // C:\Forms becomes C:\Tax\a.txt.
    if (typed[0] == u'\\' && d.folder.size() >= 2 && d.folder[1] == u':')
        return FullPath(d.folder.substr(0, 2) + typed);
    return FullPath(Join(d.folder, typed));
}

int Box(Dialog& d, const std::u16string& text, UINT flags) {
    return MessageBoxW(d.frame, W(text), W(d.request.title), flags);
}

// Checks the last component only, before the default extension is added. Control characters and
// those Windows reserves in names are refused, which also keeps wildcards from being taken for a
// file.
bool NameIsValid(const std::u16string& name) {
    if (name.empty() || name.size() > 255)
        return false;
    for (char16_t c : name)
        if (c < 32 || c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'|' || c == u'?' ||
            c == u'*' || c == u'/')
            return false;
    return true;
}

// The first result stands; later calls from the hook, the script or a close message change
// nothing.
void End(Dialog& d, INT_PTR result) {
    if (d.ended)
        return;
    d.ended = true;
    EndDialog(d.frame, result);
}

// OK: the checks the flags ask for, the caller's structure filled, then the hook's CDN_FILEOK. True when
// the dialog ended.
bool PressOk(Dialog& d) {
    if (d.ended)
        return true;
    bool endsWithDot = false; // "name." asks for no extension; the file system drops the dot
    std::u16string path = TypedPath(d, &endsWithDot);
    if (path.empty())
        return false;
    if (IsFolder(path)) { // a folder's name opens it
        // The box is emptied after the folder opens, otherwise the next OK would read the folder's
        // name again, relative to the new folder.
        OpenFolder(d, path);
        SetDlgItemTextW(d.frame, edt1, W(std::u16string()));
        return false;
    }
    const DWORD flags = d.ofn->Flags;
    size_t nameAt = NameOffset(path);
    std::u16string name = path.substr(nameAt);
    if (!(flags & OFN_NOVALIDATE) && !NameIsValid(name)) {
        Box(d, name + u"\nThe file name is not valid.", MB_OK | MB_ICONWARNING);
        return false;
    }
    // The default extension is added to a name without one.
    const bool hasDot = name.find(u'.') != std::u16string::npos;
    // Added before the existence checks, so they test the file that will be returned: report with
    // the extension qfo is looked up as report.qfo. A name that already has a dot keeps it, and
    // one typed with a trailing dot stays without an extension.
    if (!hasDot && !endsWithDot && !d.defExt.empty())
        path += u"." + d.defExt;
    const std::u16string folder = Folder(path);
    // OFN_FILEMUSTEXIST also asks for the folder, so a wrong folder gets the path message rather
    // than the file message.
    if ((flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !IsFolder(folder)) {
        Box(d, path + u"\nPath does not exist.\nCheck the path and try again.", MB_OK | MB_ICONWARNING);
        return false;
    }
    const bool exists = IsFile(path);
    if (!d.request.save && (flags & OFN_FILEMUSTEXIST) && !exists) {
        Box(d, path + u"\nFile not found.\nCheck the file name and try again.", MB_OK | MB_ICONWARNING);
        return false;
    }
    // Reached for a missing file only when OFN_FILEMUSTEXIST is not set, since that flag has
    // already turned the file away above.
    if (!d.request.save && (flags & OFN_CREATEPROMPT) && !exists &&
        Box(d, path + u"\nThis file does not exist.\nDo you want to create it?",
            MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    if (d.request.save && (flags & OFN_OVERWRITEPROMPT) && exists &&
        Box(d, path + u" already exists.\nDo you want to replace it?", MB_YESNO | MB_ICONWARNING) != IDYES)
        return false;
    // The message boxes run their own message loop, in which the dialog may have been closed, so
    // the caller's structure is left alone in that case.
    if (d.ended || !IsWindow(d.frame))
        return true;

    // The caller's structure.
    if (path.size() + 1 > d.ofn->nMaxFile) {
        // nMaxFile must cover the path and its NUL. When it does not, the first word of the buffer
        // receives the size needed, capped at 65535, and the dialog ends as a failure, not as
        // another try.
        if (d.ofn->nMaxFile >= 1)
            *reinterpret_cast<WORD*>(d.ofn->lpstrFile) =
                static_cast<WORD>(std::min<size_t>(path.size() + 1, 0xFFFF));
        d.error = FNERR_BUFFERTOOSMALL;
        End(d, IDCANCEL);
        return true;
    }
    std::copy(path.begin(), path.end(), reinterpret_cast<char16_t*>(d.ofn->lpstrFile));
    d.ofn->lpstrFile[path.size()] = 0;
    nameAt = NameOffset(path);
    // For C:\Forms\a.txt the name starts at 9 and the extension at 11, just after the dot at 10.
    d.ofn->nFileOffset = static_cast<WORD>(nameAt);
    const size_t dot = path.find_last_of(u'.');
    if (endsWithDot)
        d.ofn->nFileExtension = 0;
    else if (dot == std::u16string::npos || dot < nameAt)
        d.ofn->nFileExtension = static_cast<WORD>(path.size()); // at the terminating NUL
    else
        d.ofn->nFileExtension = static_cast<WORD>(dot + 1);
    // A dot before the name belongs to a folder: C:\v1.2\readme has no extension.
    std::u16string ext =
        dot == std::u16string::npos || dot < nameAt ? std::u16string() : path.substr(dot + 1);
    // The flag is cleared as well as set, because PressOk may run several times on the same
    // structure and an earlier try may have set it.
    if (!d.defExt.empty() && !SameText(ext, d.defExt))
        d.ofn->Flags |= OFN_EXTENSIONDIFFERENT;
    else
        d.ofn->Flags &= ~static_cast<DWORD>(OFN_EXTENSIONDIFFERENT);
    if (d.ofn->lpstrFileTitle && d.ofn->nMaxFileTitle > 0) {
        std::u16string title = path.substr(nameAt);
        // A title too long for its buffer is cut to leave room for the NUL; unlike the full path,
        // this is not an error.
        size_t n = std::min<size_t>(title.size(), d.ofn->nMaxFileTitle - 1);
        std::copy(title.begin(), title.begin() + static_cast<std::ptrdiff_t>(n),
                  reinterpret_cast<char16_t*>(d.ofn->lpstrFileTitle));
        d.ofn->lpstrFileTitle[n] = 0;
    }
    d.ofn->nFilterIndex = d.request.filters.empty() ? d.ofn->nFilterIndex : d.filterIndex;
    // The structure is filled before this question, so the hook can read the chosen file through
    // lpOFN. A non-zero answer refuses the file and leaves the dialog open, unless the hook ended
    // it itself, which d.ended reports.
    if (Notify(d, CDN_FILEOK, &path) != 0)
        return d.ended; // the hook keeps the dialog open
    End(d, IDOK);
    return true;
}

// Zero, an index past the filters and the current index change nothing, so an answer without a
// file type keeps the one in use.
void SelectType(Dialog& d, DWORD index) {
    if (index < 1 || index > d.request.filters.size() || index == d.filterIndex)
        return;
    d.filterIndex = index;
    // CB_SETCURSEL does not raise CBN_SELCHANGE, so the list, the caller's index and the
    // notification are handled here rather than by FrameProc.
    SendMessageW(GetDlgItem(d.frame, cmb1), CB_SETCURSEL, index - 1, 0);
    ShowFolder(d);
    d.ofn->nFilterIndex = index;
    Notify(d, CDN_TYPECHANGE);
}

// The user's tries, until the dialog ends.
void RunUser(Dialog& d) {
    while (!d.ended && IsWindow(d.frame)) {
        std::optional<FileAnswer> a = d.answers ? d.answers(d.request, d.attempt++) : std::nullopt;
        // A missing hook and a hook that returns nothing both cancel. Other answers that do not
        // end the dialog lead to another call with the next attempt number.
        if (!a) {
            End(d, IDCANCEL);
            return;
        }
        SelectType(d, a->filterIndex);
        std::u16string typed = a->path;
        if (IsAbsolute(typed) || typed.find_first_of(u"\\/") != std::u16string::npos) {
            // A relative path with a folder part starts from the folder shown: sub\a.txt in
            // C:\Forms becomes C:\Forms\sub\a.txt.
            std::u16string full = IsAbsolute(typed) ? FullPath(typed) : FullPath(Join(d.folder, typed));
            std::u16string folder = Folder(full);
            if (IsFolder(full)) {
                OpenFolder(d, full);
                // The answer named a folder, so the box is left empty and PressOk will do nothing
                // unless the script's act types a name.
                typed.clear();
            } else if (!folder.empty() && IsFolder(folder)) {
                // The folder is opened and only the name is typed, as a user would browse. When
                // the folder does not exist the text stays whole, and PressOk judges it against
                // the caller's flags.
                OpenFolder(d, folder);
                typed = full.substr(NameOffset(full));
            }
        }
        SetDlgItemTextW(d.frame, edt1, W(typed));
        if (!typed.empty() && IsFile(Join(d.folder, typed))) {
            // Picked in the list: the selection changes.
            HWND list = GetDlgItem(d.frame, lst1);
            // Starting at -1 searches the whole list. A file hidden by the current filter is not
            // found and nothing is selected, yet the hook still hears CDN_SELCHANGE.
            LRESULT at = SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                      reinterpret_cast<LPARAM>(W(typed)));
            if (at != LB_ERR)
                SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
            Notify(d, CDN_SELCHANGE);
        }
        // The notifications above ran the caller's code, which may have closed the dialog; the
        // same holds after act below.
        if (d.ended || !IsWindow(d.frame))
            return;
        if (a->act) {
            a->act(d.frame, d.hook);
            if (d.ended || !IsWindow(d.frame))
                return;
        }
        // The result is not needed, as the loop tests d.ended. PressOk reads the box afresh, so
        // text that act put there is what counts.
        PressOk(d);
    }
}

// A CDM_GET* answer: the text into the caller's buffer when it fits; the size with its NUL either way.
LONG_PTR Give(const std::u16string& s, WPARAM size, LPARAM buffer) {
    // Text that does not fit is not cut: the buffer is left as it was and the returned size tells
    // the caller what to allocate. For abc the size is 4.
    if (buffer && size >= s.size() + 1) {
        auto* out = reinterpret_cast<char16_t*>(buffer);
        std::copy(s.begin(), s.end(), out);
        out[s.size()] = 0;
    }
    return static_cast<LONG_PTR>(s.size() + 1);
}

// The child dialog beside the standard controls: the standard area takes the place of stc32 (controls
// right of it and below it move by what the area grew), else it lies above the child's controls.
void Arrange(Dialog& d) {
    RECT std{0, 0, kStdW, kStdH};
    // Dialog units depend on the frame's font, so the standard area has to be converted through
    // the frame before it is compared with pixel sizes.
    MapDialogRect(d.frame, &std);
    const int stdW = std.right, stdH = std.bottom;
    int childW = 0, childH = 0;
    int offX = 0, offY = 0;
    if (d.hook) {
        RECT cr;
        GetClientRect(d.hook, &cr);
        childW = cr.right;
        childH = cr.bottom;
        HWND placeholder = GetDlgItem(d.hook, stc32);
        RECT p{0, 0, 0, 0};
        if (placeholder) {
            GetWindowRect(placeholder, &p);
            MapWindowPoints(nullptr, d.hook, reinterpret_cast<POINT*>(&p), 2);
        } else {
            // An empty strip along the top: its height of 0 makes dy the full standard height, and
            // every control of the child moves down by that much.
            p = RECT{0, 0, childW, 0}; // the area goes above everything
        }
        // How much the placeholder must grow. With a standard area 500 wide and a placeholder 300
        // wide, controls starting at or beyond its right edge move by 200. A placeholder that is
        // already large enough moves nothing.
        const int dx = placeholder ? std::max(0, stdW - (p.right - p.left)) : 0;
        const int dy = std::max(0, stdH - (p.bottom - p.top));
        for (HWND c = GetWindow(d.hook, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            if (c == placeholder)
                continue;
            RECT r;
            GetWindowRect(c, &r);
            MapWindowPoints(nullptr, d.hook, reinterpret_cast<POINT*>(&r), 2);
            // Compared with the placeholder's old edges, so the placeholder is resized only after
            // this loop.
            int x = r.left + (placeholder && r.left >= p.right ? dx : 0);
            int y = r.top + (r.top >= p.bottom || !placeholder ? dy : 0);
            SetWindowPos(c, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        if (placeholder)
            SetWindowPos(placeholder, nullptr, p.left, p.top, stdW, stdH, SWP_NOZORDER | SWP_NOACTIVATE);
        offX = p.left;
        offY = p.top;
        // The child grows with its moved controls but is never smaller than the standard area at
        // its offset.
        childW = std::max(childW + dx, offX + stdW);
        childH = std::max(childH + dy, offY + stdH);
        // Placed at the bottom of the sibling order, so the frame's standard controls lie in front
        // of the child and remain visible over the placeholder's area.
        SetWindowPos(d.hook, HWND_BOTTOM, 0, 0, childW, childH, SWP_NOACTIVATE);
    }
    // The frame's own controls were laid out from the corner 0,0 and are shifted to where the
    // placeholder starts. The child is skipped because it fills the frame from that corner.
    if (offX || offY)
        for (HWND c = GetWindow(d.frame, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            if (c == d.hook)
                continue;
            RECT r;
            GetWindowRect(c, &r);
            MapWindowPoints(nullptr, d.frame, reinterpret_cast<POINT*>(&r), 2);
            SetWindowPos(c, nullptr, r.left + offX, r.top + offY, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    RECT client{0, 0, std::max(stdW, childW), std::max(stdH, childH)};
    // Turns the wanted client area into an outer size with caption and borders, which is what
    // SetWindowPos expects. The frame is then centred in the work area.
    AdjustWindowRectEx(&client, static_cast<DWORD>(GetWindowLongW(d.frame, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongW(d.frame, GWL_EXSTYLE)));
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int w = client.right - client.left, h = client.bottom - client.top;
    SetWindowPos(d.frame, nullptr, work.left + (work.right - work.left - w) / 2,
                 work.top + (work.bottom - work.top - h) / 2, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK FrameProc(HWND frame, UINT msg, WPARAM wParam, LPARAM lParam) {
    // DWLP_USER is still empty at WM_INITDIALOG, so the first pointer comes from the creation
    // parameter. Earlier messages find no Dialog and are left to the default handling.
    Dialog* d = msg == WM_INITDIALOG ? reinterpret_cast<Dialog*>(lParam) : DialogOf(frame);
    if (!d)
        return FALSE;
    switch (msg) {
    case WM_INITDIALOG: {
        SetWindowLongPtrW(frame, DWLP_USER, lParam);
        // Set before the controls are filled, because ShowFolder, Arrange and Notify reach the
        // window through it.
        d->frame = frame;
        HWND types = GetDlgItem(frame, cmb1);
        for (const auto& f : d->request.filters)
            SendMessageW(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(W(f.first)));
        SendMessageW(types, CB_SETCURSEL, d->filterIndex - 1, 0);
        ShowWindow(GetDlgItem(frame, chx1),
                   (d->ofn->Flags & OFN_HIDEREADONLY) || d->request.save ? SW_HIDE : SW_SHOW);
        ShowWindow(GetDlgItem(frame, pshHelp), (d->ofn->Flags & OFN_SHOWHELP) ? SW_SHOW : SW_HIDE);
        ShowFolder(*d);
        // Only the name goes into the box; Run has already used the folder part to choose the
        // starting folder.
        SetDlgItemTextW(frame, edt1, W(d->request.file.substr(NameOffset(d->request.file))));
        if (d->childTemplate) {
            // A copy, since the caller's template is read-only here. It is turned into a child
            // without caption or frame, and without WS_VISIBLE so that it does not appear before
            // Arrange has placed it.
            DialogTemplate t = *d->childTemplate;
            t.style = (t.style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME)) |
                      WS_CHILD | DS_CONTROL | WS_CLIPSIBLINGS;
            t.x = 0;
            t.y = 0;
            const bool hooked = (d->ofn->Flags & OFN_ENABLEHOOK) != 0;
            {
                // The lock covers only the assignment. Creating the child sends messages to
                // ChildProc, which takes the same lock and would block if it were still held.
                std::lock_guard<std::mutex> g(ProcLock());
                g_creatingHook = hooked ? d->ofn->lpfnHook : nullptr;
            }
            d->hook = winplat::user::CreateDialogFromTemplate(d->childInstance, t, frame,
                                                              hooked ? ChildProc : nullptr,
                                                              reinterpret_cast<LPARAM>(d->ofn), 0);
            {
                std::lock_guard<std::mutex> g(ProcLock());
                // Cleared at once, so a window that is not the new child cannot pick up this hook.
                g_creatingHook = nullptr;
            }
            if (!d->hook) {
                // Without its child the dialog cannot serve the caller's hook, so it ends here and
                // Run reports the error.
                d->error = CDERR_DIALOGFAILURE;
                End(*d, IDCANCEL);
                return TRUE;
            }
        }
        Arrange(*d);
        if (d->hook) {
            ShowWindow(d->hook, SW_SHOW);
            // Sent once the layout is final, so a hook that measures or moves controls sees their
            // real places. The starting folder is then announced like a later change.
            Notify(*d, CDN_INITDONE);
            Notify(*d, CDN_FOLDERCHANGE);
        }
        // Posted so that the script begins only after initialisation has returned and the dialog
        // is fully set up.
        PostMessageW(frame, kRunUser, 0, 0);
        return TRUE;
    }
    case kRunUser:
        RunUser(*d);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            PressOk(*d);
            return TRUE;
        case IDCANCEL:
            End(*d, IDCANCEL);
            return TRUE;
        case cmb1:
            if (HIWORD(wParam) == CBN_SELCHANGE) {
                LRESULT sel = SendMessageW(GetDlgItem(frame, cmb1), CB_GETCURSEL, 0, 0);
                // CB_GETCURSEL gives -1 when nothing is selected. The combo box has already
                // changed its selection, so only the rest of what SelectType does is repeated
                // here.
                if (sel >= 0 && static_cast<DWORD>(sel) + 1 != d->filterIndex) {
                    d->filterIndex = static_cast<DWORD>(sel) + 1;
                    d->ofn->nFilterIndex = d->filterIndex;
                    ShowFolder(*d);
                    Notify(*d, CDN_TYPECHANGE);
                }
            }
            return TRUE;
        }
        return FALSE;
    case WM_CLOSE:
        End(*d, IDCANCEL);
        return TRUE;
    case CDM_GETSPEC:
        SetResult(frame, Give(Text(frame, edt1), wParam, lParam));
        return TRUE;
    case CDM_GETFILEPATH: {
        std::u16string p = TypedPath(*d);
        // With an empty file name box the answer is the current folder.
        SetResult(frame, Give(p.empty() ? d->folder : p, wParam, lParam));
        return TRUE;
    }
    case CDM_GETFOLDERPATH:
        SetResult(frame, Give(d->folder, wParam, lParam));
        return TRUE;
    case CDM_GETFOLDERIDLIST:
        SetResult(frame, 0);
        return TRUE;
    case CDM_SETCONTROLTEXT:
        SetDlgItemTextW(frame, static_cast<int>(wParam), reinterpret_cast<LPCWSTR>(lParam));
        SetResult(frame, 0);
        return TRUE;
    case CDM_HIDECONTROL:
        ShowWindow(GetDlgItem(frame, static_cast<int>(wParam)), SW_HIDE);
        SetResult(frame, 0);
        return TRUE;
    case CDM_SETDEFEXT:
        // Used from the next PressOk on, both for names without an extension and for the
        // OFN_EXTENSIONDIFFERENT comparison.
        d->defExt = U(reinterpret_cast<LPCWSTR>(lParam));
        SetResult(frame, 0);
        return TRUE;
    default:
        return FALSE;
    }
}

// Builds one control of the in-memory template. The class is given as an ordinal rather than a
// name, and position and size are in dialog units.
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

// The controls carry the ids from dlgs.h because the caller's hook and CDM_SETCONTROLTEXT address
// them by those ids. Coordinates stay within kStdW by kStdH, the area that Arrange later reserves
// beside the child's controls.
DialogTemplate FrameTemplate(const Dialog& d) {
    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_3DLOOK | WS_CLIPCHILDREN;
    t.pointSize = 8;
    t.face = u"MS Shell Dlg";
    t.title.text = d.request.title;
    t.cx = kStdW;
    t.cy = kStdH;
    t.items.push_back(Item(0x82, stc4, u"Look &in:", 7, 8, 40, 8, SS_LEFT));
    // A combo box's height includes its dropped list, so the 100 here does not describe the closed
    // box.
    t.items.push_back(Item(0x85, cmb2, u"", 50, 6, 170, 100, CBS_DROPDOWNLIST | WS_TABSTOP | WS_VSCROLL));
    t.items.push_back(
        Item(0x83, lst1, u"", 7, 24, 268, 82, LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP));
    t.items.push_back(Item(0x82, stc3, u"File &name:", 7, 116, 50, 8, SS_LEFT));
    t.items.push_back(Item(0x81, edt1, u"", 62, 114, 156, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP));
    t.items.push_back(Item(0x82, stc2, u"Files of &type:", 7, 134, 52, 8, SS_LEFT));
    t.items.push_back(Item(0x85, cmb1, u"", 62, 132, 156, 100, CBS_DROPDOWNLIST | WS_TABSTOP | WS_VSCROLL));
    t.items.push_back(
        Item(0x80, chx1, u"Open as &read-only", 62, 148, 100, 10, BS_AUTOCHECKBOX | WS_TABSTOP));
    t.items.push_back(Item(0x80, IDOK, d.request.save ? u"&Save" : u"&Open", 225, 113, 50, 14,
                           BS_DEFPUSHBUTTON | WS_TABSTOP));
    t.items.push_back(Item(0x80, IDCANCEL, u"Cancel", 225, 131, 50, 14, BS_PUSHBUTTON | WS_TABSTOP));
    t.items.push_back(Item(0x80, pshHelp, u"&Help", 225, 147, 50, 14, BS_PUSHBUTTON | WS_TABSTOP));
    return t;
}

BOOL Run(LPOPENFILENAMEW ofn, bool save) {
    // The error is cleared first, so CommDlgExtendedError returns zero after a plain cancel and
    // the caller can tell it from a failure. The value is kept per thread and shared with
    // ChooseColorW.
    SetDialogError(0);
    if (!ofn) {
        SetDialogError(CDERR_INITIALIZATION);
        return FALSE;
    }
    // Callers built for the older, shorter structure are accepted as well.
    if (ofn->lStructSize != sizeof(OPENFILENAMEW) && ofn->lStructSize != OPENFILENAME_SIZE_VERSION_400W) {
        SetDialogError(CDERR_STRUCTSIZE);
        return FALSE;
    }
    if (!ofn->lpstrFile || ofn->nMaxFile == 0 || (ofn->hwndOwner && !IsWindow(ofn->hwndOwner))) {
        SetDialogError(CDERR_INITIALIZATION);
        return FALSE;
    }
    const bool hooked = (ofn->Flags & OFN_ENABLEHOOK) != 0;
    if (hooked && !ofn->lpfnHook) {
        SetDialogError(CDERR_NOHOOK);
        return FALSE;
    }
    // The child dialog's template: the caller's resource or memory block, else an empty one for the hook.
    DialogTemplate child;
    bool hasChild = false;
    HINSTANCE childInstance = nullptr;
    if (ofn->Flags & OFN_ENABLETEMPLATEHANDLE) {
        // With this flag hInstance carries the template itself: first tried as a global memory
        // handle, then taken as a direct pointer.
        const void* p = ofn->hInstance ? GlobalLock(reinterpret_cast<HGLOBAL>(ofn->hInstance)) : nullptr;
        const bool locked = p != nullptr;
        if (!p)
            p = ofn->hInstance; // a template the caller holds as a pointer
        if (!p) {
            SetDialogError(CDERR_NOHINSTANCE);
            return FALSE;
        }
        const bool parsed = winplat::user::ParseDialogTemplate(static_cast<const BYTE*>(p),
                                                               winplat::user::KnownExtent(p), child);
        // The lock is released before the result is tested, so the failure path does not leave the
        // memory locked; from here on only the parsed child is used.
        if (locked)
            GlobalUnlock(reinterpret_cast<HGLOBAL>(ofn->hInstance));
        if (!parsed) {
            SetDialogError(CDERR_LOCKRESFAILURE);
            return FALSE;
        }
        hasChild = true;
    } else if (ofn->Flags & OFN_ENABLETEMPLATE) {
        if (!ofn->hInstance) {
            SetDialogError(CDERR_NOHINSTANCE);
            return FALSE;
        }
        if (!ofn->lpTemplateName) {
            SetDialogError(CDERR_NOTEMPLATE);
            return FALSE;
        }
        const winplat::ResourceEntry* e =
            winplat::FindModuleResource(ofn->hInstance, RT_DIALOG, ofn->lpTemplateName, 0);
        if (!e) {
            SetDialogError(CDERR_FINDRESFAILURE);
            return FALSE;
        }
        if (!winplat::user::ParseDialogTemplate(e->data.data(), e->data.size(), child)) {
            SetDialogError(CDERR_LOADRESFAILURE);
            return FALSE;
        }
        childInstance = ofn->hInstance;
        hasChild = true;
    }
    // A hook needs a window to receive its messages even when the caller supplies no template.
    if (hooked && !hasChild) {
        child.style = WS_CHILD | DS_CONTROL | DS_3DLOOK | WS_CLIPSIBLINGS;
        hasChild = true;
    }

    Dialog d;
    d.ofn = ofn;
    d.request.save = save;
    d.request.owner = ofn->hwndOwner;
    d.request.flags = ofn->Flags;
    d.request.file = U(ofn->lpstrFile).substr(0, ofn->nMaxFile);
    d.request.initialDir = U(ofn->lpstrInitialDir);
    d.request.title =
        ofn->lpstrTitle && *ofn->lpstrTitle ? U(ofn->lpstrTitle) : (save ? u"Save As" : u"Open");
    d.request.defExt = U(ofn->lpstrDefExt);
    d.request.hooked = hooked;
    d.defExt = d.request.defExt;
    if (d.defExt.size() > 3 && ofn->lStructSize == OPENFILENAME_SIZE_VERSION_400W)
        d.defExt.resize(3); // older systems take three characters
    // The filter: pairs of strings, the list ending with an empty string.
    if (const WCHAR* f = ofn->lpstrFilter) {
        while (*f) {
            std::u16string desc = U(f);
            // Each step skips a string and its NUL. For Forms, *.QFO and the closing empty string,
            // f moves by 6 and again by 6 and then stands on the empty string, which ends the
            // loop.
            f += desc.size() + 1;
            std::u16string pattern = U(f);
            f += pattern.size() + 1;
            d.request.filters.emplace_back(desc, pattern);
            // A description without a pattern means the end of the list was reached inside a pair,
            // and reading on would run past it. The pair is kept, and its empty pattern shows
            // every file.
            if (pattern.empty())
                break;
        }
    }
    // An index of zero or past the last filter falls back to the first.
    d.filterIndex =
        ofn->nFilterIndex >= 1 && ofn->nFilterIndex <= d.request.filters.size() ? ofn->nFilterIndex : 1;
    // The recorded request shows 0 when there are no filters, while the dialog's own index stays
    // at 1.
    d.request.filterIndex = d.request.filters.empty() ? 0 : d.filterIndex;
    // The starting folder: the file's own folder, else the initial folder, else the current one.
    std::u16string fileFolder = Folder(d.request.file);
    if (!fileFolder.empty() && IsFolder(fileFolder))
        d.folder = FullPath(fileFolder);
    else if (!d.request.initialDir.empty() && IsFolder(d.request.initialDir))
        d.folder = FullPath(d.request.initialDir);
    else
        d.folder = CurrentFolder();
    d.request.folder = d.folder;
    d.childTemplate = hasChild ? &child : nullptr;
    d.childInstance = childInstance;
    // Recorded after the folder, filter and title are settled, so the log and the hook see the
    // values the dialog really starts with.
    d.answers = winplat::comdlg::Answers::Get().Record(d.request);

    // The owner is raised to its top-level window, so a child control passed as hwndOwner still
    // ties the dialog to its whole window.
    HWND owner = ofn->hwndOwner ? GetAncestor(ofn->hwndOwner, GA_ROOT) : nullptr;
    DialogTemplate frame = FrameTemplate(d);
    HWND dlg = winplat::user::CreateDialogFromTemplate(nullptr, frame, owner, FrameProc,
                                                       reinterpret_cast<LPARAM>(&d), -1);
    if (!dlg) {
        // A specific error noted while the frame was being created takes precedence over the
        // general one.
        SetDialogError(d.error ? d.error : CDERR_DIALOGFAILURE);
        return FALSE;
    }
    INT_PTR result = winplat::user::RunModal(dlg, owner);
    SetDialogError(d.error);
    // A buffer that was too small ends the dialog with an error set, so success needs both IDOK
    // and a zero error.
    return result == IDOK && d.error == 0;
}

} // namespace

extern "C" BOOL WINAPI GetOpenFileNameW(LPOPENFILENAMEW lpofn) {
    return Run(lpofn, false);
}

extern "C" BOOL WINAPI GetSaveFileNameW(LPOPENFILENAMEW lpofn) {
    return Run(lpofn, true);
}
