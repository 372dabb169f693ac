// Finding files: FindFirstFile, FindNextFile and FindClose over a snapshot of the folder taken when the
// search starts, with Windows' wildcards compared without regard to case.
#include <winplat/casemap.hpp>
#include <winplat/codepage.hpp>
#include <winplat/files.hpp>
#include <winplat/handles.hpp>
#include <winplat/machine.hpp>
#include <winplat/text.hpp>

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <vector>

namespace winplat {
namespace {

// One entry of a search's snapshot. EntryOf builds it from a host path and its stat, and Fill
// later turns it into the caller's structure, so a file that changes or goes away after the search
// starts is still reported as it was then.
struct FoundEntry {
    std::u16string name;
    std::u16string sortKey;
    DWORD attributes = 0;
    FileTimes times;
    uint64_t size = 0;
};

// The state behind a search handle. FindFirstFileW fills entries before the handle exists, and
// after that only next moves, so the mutex is there for threads that call FindNextFileW on the
// same handle at once.
class FindObject : public KernelObject {
public:
    std::mutex mutex;
    std::vector<FoundEntry> entries;
    // Index of the entry that the next call hands out. It equals entries.size() once the search is
    // used up.
    size_t next = 0;
};

// Converts one UTF-16 unit at a time, so the result has as many units as the input. It serves both
// the comparison with a pattern and the sort order.
std::u16string Upper(std::u16string_view s) {
    std::u16string out(s);
    for (auto& c : out)
        c = UpperChar(c);
    return out;
}

// '*' matches any run of characters, '?' any one character; both sides are upper-cased already.
bool Match(std::u16string_view pattern, std::u16string_view name) {
    // starP is the place of the last '*' met and starN the place in the name where its run
    // currently ends; npos means that no '*' has been met.
    size_t p = 0, n = 0, starP = std::u16string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            // The '*' first takes an empty run, and the branch below lengthens it only when the
            // rest fails to match.
            starP = p++;
            starN = n;
        } else if (starP != std::u16string_view::npos) {
            // Retries with the last '*' taking one more character. With A*C against ABCC, the B
            // fails and the run grows to B; the first C then matches but leaves a C over, so the
            // run grows to BC and the last C ends the match. Going back to the last '*' alone is
            // enough, since an earlier one could gain nothing by taking more.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // The name is used up, so what is left of the pattern may only be '*', which also matches
    // nothing.
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

// Windows' reading of a search pattern: "*.*" is every name, "name.*" also matches "name" without an
// extension, and a pattern ending in '.' matches names without one.
bool MatchesPattern(std::u16string_view pattern, std::u16string_view name) {
    if (pattern == u"*" || pattern == u"*.*")
        return true;
    if (Match(pattern, name))
        return true;
    // READ*.* finds README this way: the name has no dot, so the last two characters are dropped
    // and READ* is compared instead.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == u".*" &&
        name.find(u'.') == std::u16string_view::npos)
        return Match(pattern.substr(0, pattern.size() - 2), name);
    if (!pattern.empty() && pattern.back() == u'.' && name.find(u'.') == std::u16string_view::npos) {
        // All the dots at the end are dropped, so "*." becomes "*" and matches each name that has
        // no dot in it.
        size_t end = pattern.size();
        while (end > 0 && pattern[end - 1] == u'.')
            --end;
        return Match(pattern.substr(0, end), name);
    }
    return false;
}

bool HasWildcards(std::u16string_view s) {
    return s.find_first_of(u"*?") != std::u16string_view::npos;
}

FoundEntry EntryOf(std::u16string name, const std::string& host, const struct stat& st) {
    FoundEntry e;
    // The key has to be taken before the next line moves the name away.
    e.sortKey = Upper(name);
    e.name = std::move(name);
    e.attributes = AttributesOf(host, st);
    e.times = TimesOf(host.c_str(), -1, st);
    // Folders report a size of 0, whatever the host gives for them.
    e.size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
    return e;
}

void Fill(const FoundEntry& e, WIN32_FIND_DATAW* data) {
    // Clearing the structure also supplies the NUL after cFileName, because the copy below stops
    // at MAX_PATH - 1 units and adds none itself.
    std::memset(data, 0, sizeof *data);
    data->dwFileAttributes = e.attributes;
    ToFILETIME(e.times.creation, &data->ftCreationTime);
    ToFILETIME(e.times.access, &data->ftLastAccessTime);
    ToFILETIME(e.times.write, &data->ftLastWriteTime);
    // The size is split into two 32-bit halves: 5,368,709,120 bytes (0x140000000) give 1 in the
    // high half and 0x40000000 in the low one.
    data->nFileSizeHigh = static_cast<DWORD>(e.size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(e.size);
    size_t n = std::min(e.name.size(), static_cast<size_t>(MAX_PATH - 1));
    std::memcpy(data->cFileName, e.name.data(), n * sizeof(WCHAR));
}

// Works from a structure already filled by Fill, so the ANSI calls share the whole search with the
// wide ones and differ only in the name. As there, the clearing supplies the NUL.
void FillA(const WIN32_FIND_DATAW& w, WIN32_FIND_DATAA* a) {
    std::memset(a, 0, sizeof *a);
    a->dwFileAttributes = w.dwFileAttributes;
    a->ftCreationTime = w.ftCreationTime;
    a->ftLastAccessTime = w.ftLastAccessTime;
    a->ftLastWriteTime = w.ftLastWriteTime;
    a->nFileSizeHigh = w.nFileSizeHigh;
    a->nFileSizeLow = w.nFileSizeLow;
    std::string name = WideToAnsi(w.cFileName);
    std::memcpy(a->cFileName, name.data(), std::min(name.size(), static_cast<size_t>(MAX_PATH - 1)));
}

// Builds the snapshot; returns 0 or the error of the search.
DWORD Search(LPCWSTR spec, std::vector<FoundEntry>& out) {
    std::u16string_view in(spec);
    size_t sep = in.find_last_of(u"\\/");
    std::u16string dirPart, pattern;
    if (sep == std::u16string_view::npos) {
        // Without a separator the folder is the drive's part or the current folder: C:*.txt splits
        // into C: and *.txt, while *.txt alone is looked for in ".".
        bool drive = in.size() >= 2 && in[1] == u':';
        dirPart = drive ? std::u16string(in.substr(0, 2)) : std::u16string(u".");
        pattern = std::u16string(in.substr(drive ? 2 : 0));
    } else {
        dirPart = std::u16string(in.substr(0, sep + 1));
        pattern = std::u16string(in.substr(sep + 1));
    }
    if (pattern.empty())
        return ERROR_FILE_NOT_FOUND; // a folder name with a separator but no pattern
    ResolvedPath dir;
    if (!ResolvePath(dirPart.c_str(), dir))
        return GetLastError();
    // The pattern was cut off after the last separator, so the '?' of this prefix is not taken for
    // a wildcard. The prefix lifts the length limit below.
    bool literal = in.size() >= 4 && in.substr(0, 4) == u"\\\\?\\";
    // Counts the folder, a separator and the pattern, and needs one more place for the NUL. With
    // MAX_PATH at 260, a folder of 250 units allows a pattern of 8 (259 in all) but not one of 9.
    if (!literal && dir.full.size() + 1 + pattern.size() >= MAX_PATH)
        return ERROR_PATH_NOT_FOUND;
    struct stat dst;
    // A missing folder is a path error, which callers can tell from ERROR_FILE_NOT_FOUND, the
    // answer when the folder exists but nothing in it matches.
    if (::stat(dir.host.c_str(), &dst) != 0)
        return errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno);
    if (!S_ISDIR(dst.st_mode))
        return ERROR_DIRECTORY;
    std::u16string dirFull = dir.full;
    std::string* dirHost = &dir.host;

    if (!HasWildcards(pattern)) {
        // One name: the entry itself (found without regard to case).
        ResolvedPath one;
        // The root of a drive already ends in a backslash, so one is added only where it is
        // missing.
        std::u16string whole = dirFull + (dirFull.back() == u'\\' ? u"" : u"\\") + pattern;
        if (!ResolvePath(whole.c_str(), one))
            return GetLastError();
        struct stat st;
        if (::stat(one.host.c_str(), &st) != 0)
            return ERROR_FILE_NOT_FOUND;
        // The name is taken from the host path and not from the pattern, so the caller sees the
        // case in which it is stored. The two dot names are the exception and are reported as they
        // were asked for.
        size_t slash = one.host.find_last_of('/');
        std::u16string name = Utf8ToUtf16(one.host.substr(slash + 1));
        if (pattern == u"." || pattern == u"..")
            name = pattern;
        out.push_back(EntryOf(std::move(name), one.host, st));
        return 0;
    }

    // Listing the folder needs the read bit, and reaching the entries for their stat needs the
    // execute bit. The check applies to wildcard searches only, as a single name has returned
    // above.
    if (!OwnerAllows(dst, S_IRUSR | S_IXUSR))
        return ERROR_ACCESS_DENIED;
    DIR* d = ::opendir(dirHost->c_str());
    if (!d)
        return errno == EACCES ? ERROR_ACCESS_DENIED : ErrorFromErrno(errno);
    // Converted once before the loop; Match compares exactly and relies on both sides being in
    // upper case.
    std::u16string upperPattern = Upper(pattern);
    bool driveRoot = dirFull.size() == 3 && dirFull[1] == u':';
    std::vector<FoundEntry> entries;
    std::vector<FoundEntry> dots;
    // For the host's root the base is empty, so that joining gives /name and not //name.
    std::string base = *dirHost == "/" ? std::string() : *dirHost;
    while (dirent* e = ::readdir(d)) {
        std::string name8 = e->d_name;
        bool dot = name8 == "." || name8 == "..";
        if (dot && driveRoot)
            continue; // the root of a drive lists no "." and ".."
        std::u16string name = Utf8ToUtf16(name8);
        // Such a name would not fit in cFileName together with its NUL, so it is left out rather
        // than reported cut short.
        if (name.size() >= MAX_PATH)
            continue;
        if (!MatchesPattern(upperPattern, Upper(name)))
            continue;
        // "." is the folder's own path and ".." that path with /.. added; other names are joined
        // to the base.
        std::string host = dot ? *dirHost + (name8 == ".." ? "/.." : "") : base + "/" + name8;
        struct stat st;
        // stat describes the target of a symbolic link. If that fails, as it does when the target
        // is gone, lstat describes the link itself, and the entry is skipped only when both fail.
        if (::stat(host.c_str(), &st) != 0 && ::lstat(host.c_str(), &st) != 0)
            continue;
        (dot ? dots : entries).push_back(EntryOf(std::move(name), host, st));
    }
    ::closedir(d);
    // "." before "..", then the names in the order of their upper-case forms.
    std::sort(dots.begin(), dots.end(),
              [](const FoundEntry& a, const FoundEntry& b) { return a.name < b.name; });
    // The host gives names in no fixed order. Names that differ only in case have equal keys, and
    // their order among themselves is not defined.
    std::sort(entries.begin(), entries.end(),
              [](const FoundEntry& a, const FoundEntry& b) { return a.sortKey < b.sortKey; });
    out = std::move(dots);
    for (auto& e : entries)
        out.push_back(std::move(e));
    // An empty result is an error, so a return of 0 promises at least one entry. FindFirstFileW
    // relies on that.
    return out.empty() ? ERROR_FILE_NOT_FOUND : 0;
}

} // namespace
} // namespace winplat

using namespace winplat;

extern "C" {

HANDLE WINAPI FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData) {
    if (!lpFileName || !lpFindFileData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    if (!*lpFileName) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto find = std::make_shared<FindObject>();
    // A failed search leaves the caller's structure untouched and makes no handle; the half-built
    // object goes away with the shared pointer.
    if (DWORD err = Search(lpFileName, find->entries)) {
        SetLastError(err);
        return INVALID_HANDLE_VALUE;
    }
    // The first entry is handed out here, which is why next starts at 1.
    Fill(find->entries[0], lpFindFileData);
    find->next = 1;
    HANDLE h = InsertHandle(find);
    SetLastError(ERROR_SUCCESS);
    return h;
}

BOOL WINAPI FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData) {
    auto find = LookupHandleAs<FindObject>(hFindFile);
    if (!find) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!lpFindFileData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Held over both the test and the step, so two threads cannot get the same entry or run past
    // the end.
    std::lock_guard lock(find->mutex);
    if (find->next >= find->entries.size()) {
        // The normal end of a search. Further calls give the same answer, since next stays where
        // it is.
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    Fill(find->entries[find->next++], lpFindFileData);
    return TRUE;
}

HANDLE WINAPI FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData) {
    if (!lpFileName || !lpFindFileData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::u16string name = AnsiToWide(lpFileName);
    WIN32_FIND_DATAW data;
    // The wide call sets the last error, and on failure the caller's structure is not written.
    HANDLE h = FindFirstFileW(name.c_str(), &data);
    if (h != INVALID_HANDLE_VALUE)
        FillA(data, lpFindFileData);
    return h;
}

BOOL WINAPI FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData) {
    if (!lpFindFileData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    WIN32_FIND_DATAW data;
    // The handle is checked inside the wide call, so a null structure is reported before a bad
    // handle here, the reverse of FindNextFileW.
    if (!FindNextFileW(hFindFile, &data))
        return FALSE;
    FillA(data, lpFindFileData);
    return TRUE;
}

BOOL WINAPI FindClose(HANDLE hFindFile) {
    // The lookup by type comes first, so a handle to another kind of object is refused and not
    // removed.
    if (!LookupHandleAs<FindObject>(hFindFile) || !RemoveHandle(hFindFile)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

} // extern "C"
