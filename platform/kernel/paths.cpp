// Paths and folders of the machine: temporary files, full paths, the current directory, the Windows
// folders, drives, and the process's emulated Windows environment (not the host's).
#include <winplat/casemap.hpp>
#include <winplat/codepage.hpp>
#include <winplat/files.hpp>
#include <winplat/machine.hpp>
#include <winplat/text.hpp>

#include <windows.h>

#include <cstring>
#include <ctime>
#include <dirent.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace winplat {
namespace {

bool IsSep(char16_t c) {
    return c == u'\\' || c == u'/';
}

// The Windows rule for functions that return a path: the length without the NUL when it fits,
// otherwise the size needed including the NUL.
DWORD PathOut(std::u16string_view text, LPWSTR buffer, DWORD size) {
    // The strict comparison keeps room for the NUL: a 10-character text needs a size of 11. With a
    // size of 10 the buffer is left untouched and 11 is returned, so a result above the text's
    // length tells the caller that nothing was copied.
    if (buffer && size > text.size()) {
        std::memcpy(buffer, text.data(), text.size() * sizeof(WCHAR));
        buffer[text.size()] = 0;
        return static_cast<DWORD>(text.size());
    }
    return static_cast<DWORD>(text.size() + 1);
}

// The same contract as PathOut, but counted in bytes after the conversion to the ANSI code page,
// where one character may take more than one byte.
UINT AnsiPathOut(std::u16string_view text, LPSTR buffer, UINT size) {
    std::string narrow = WideToAnsi(text);
    if (buffer && size > narrow.size()) {
        std::memcpy(buffer, narrow.data(), narrow.size() + 1);
        return static_cast<UINT>(narrow.size());
    }
    return static_cast<UINT>(narrow.size() + 1);
}

// Compares one UTF-16 unit at a time after upper-casing, so names of different lengths never
// match.
bool SameName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (UpperChar(a[i]) != UpperChar(b[i]))
            return false;
    return true;
}

// ---- The emulated environment --------------------------------------------------------------------------

struct Environment {
    // Compared by address only; null at the start, so the first call of Vars() fills the table.
    const Identity* identity = nullptr; // the machine the values were made for
    std::vector<std::pair<std::u16string, std::u16string>> vars;
};

// Guards g_env. It is not recursive, so code that holds it must not call Expand, TempPath or the
// environment functions below, which lock it themselves.
std::mutex g_envMutex;
Environment g_env;

// Stops at three characters so that a drive root such as "C:\" keeps its backslash, while
// "C:\Temp\" becomes "C:\Temp".
std::u16string WithoutTrailingSep(std::u16string s) {
    while (s.size() > 3 && s.back() == u'\\')
        s.pop_back();
    return s;
}

// With g_envMutex held: the variables of the current machine, made afresh when the machine changed.
std::vector<std::pair<std::u16string, std::u16string>>& Vars() {
    const Identity& id = CurrentIdentity();
    // A new identity replaces the whole table, so values stored through SetEnvironmentVariableW
    // are dropped with it, and pointers into the old table become invalid.
    if (g_env.identity != &id) {
        g_env.identity = &id;
        std::u16string profile = UserProfileDirectory();
        std::u16string windows = WindowsDirectory();
        std::u16string system = SystemDirectory();
        std::u16string temp = WithoutTrailingSep(TempDirectory());
        // The standard lets this return 0 when the count is unknown; the table then reports 1.
        unsigned cpus = std::thread::hardware_concurrency();
        // HOMEPATH is the profile without its first two characters, the drive, so that HOMEDRIVE
        // followed by HOMEPATH gives the profile again. This relies on the profile path starting
        // with "C:".
        g_env.vars = {
            {u"ALLUSERSPROFILE", u"C:\\ProgramData"},
            {u"APPDATA", profile + u"\\AppData\\Roaming"},
            {u"CommonProgramFiles", u"C:\\Program Files\\Common Files"},
            {u"CommonProgramFiles(x86)", u"C:\\Program Files (x86)\\Common Files"},
            {u"CommonProgramW6432", u"C:\\Program Files\\Common Files"},
            {u"COMPUTERNAME", id.computerName},
            {u"ComSpec", system + u"\\cmd.exe"},
            {u"HOMEDRIVE", u"C:"},
            {u"HOMEPATH", profile.substr(2)},
            {u"LOCALAPPDATA", profile + u"\\AppData\\Local"},
            {u"NUMBER_OF_PROCESSORS", Utf8ToUtf16(std::to_string(cpus ? cpus : 1))},
            {u"OS", u"Windows_NT"},
            {u"Path", system + u";" + windows + u";" + system + u"\\Wbem"},
            {u"PATHEXT", u".COM;.EXE;.BAT;.CMD;.VBS;.VBE;.JS;.JSE;.WSF;.WSH;.MSC"},
            {u"PROCESSOR_ARCHITECTURE", u"AMD64"},
            {u"ProgramData", u"C:\\ProgramData"},
            {u"ProgramFiles", u"C:\\Program Files"},
            {u"ProgramFiles(x86)", u"C:\\Program Files (x86)"},
            {u"ProgramW6432", u"C:\\Program Files"},
            {u"PUBLIC", u"C:\\Users\\Public"},
            {u"SystemDrive", u"C:"},
            {u"SystemRoot", windows},
            {u"TEMP", temp},
            {u"TMP", temp},
            {u"USERDOMAIN", id.computerName},
            {u"USERNAME", id.userName},
            {u"USERPROFILE", profile},
            {u"windir", windows},
        };
    }
    return g_env.vars;
}

// The caller must hold g_envMutex and copy the value before releasing it, since the pointer leads
// into the table. Null means that the variable does not exist; an existing variable may still have
// an empty value.
const std::u16string* FindVar(std::u16string_view name) {
    for (auto& [key, value] : Vars())
        if (SameName(key, name))
            return &value;
    return nullptr;
}

// Works in a single pass: an inserted value is not searched for further names. The lock is held
// throughout, so all names in one string are looked up in the same state of the table.
std::u16string Expand(std::u16string_view src) {
    std::u16string out;
    std::lock_guard lock(g_envMutex);
    size_t i = 0;
    while (i < src.size()) {
        if (src[i] != u'%') {
            out += src[i++];
            continue;
        }
        size_t close = src.find(u'%', i + 1);
        // A '%' without a partner is plain text, so "50% off" comes out unchanged.
        if (close == std::u16string_view::npos) {
            out.append(src.substr(i));
            break;
        }
        std::u16string_view name = src.substr(i + 1, close - i - 1);
        // "%%" encloses an empty name and counts as unknown: "%%OS%" emits one '%', goes on from
        // the second and ends as "%Windows_NT".
        const std::u16string* value = name.empty() ? nullptr : FindVar(name);
        if (value) {
            out += *value;
            i = close + 1;
        } else {
            // An unknown name stays as written; its closing '%' may open the next name.
            out += u'%';
            out.append(name);
            // Going on at the closing '%' and not after it lets "%NOPE%OS%" become
            // "%NOPEWindows_NT".
            i = close;
        }
    }
    return out;
}

std::u16string TempPath() {
    std::u16string dir;
    {
        std::lock_guard lock(g_envMutex);
        // The first variable that exists and is not empty wins; if none qualifies, the Windows
        // folder is used.
        for (const char16_t* name : {u"TMP", u"TEMP", u"USERPROFILE"}) {
            if (const std::u16string* v = FindVar(name); v && !v->empty()) {
                dir = *v;
                break;
            }
        }
    }
    if (dir.empty())
        dir = WindowsDirectory();
    // The variable may hold a relative path. The closing backslash is added afterwards, because
    // callers append a file name directly.
    dir = FullWindowsPath(dir);
    if (dir.back() != u'\\')
        dir += u'\\';
    return dir;
}

// The normalised full form of a path, as GetFullPathNameW gives it.
std::u16string FullPathOf(std::u16string_view in) {
    // Paths starting with "\\?\" or "\\.\" are returned exactly as given, without any normalising.
    if (in.size() >= 4 && IsSep(in[0]) && IsSep(in[1]) && (in[2] == u'?' || in[2] == u'.') && IsSep(in[3]))
        return std::u16string(in);
    std::u16string full = FullWindowsPath(in);
    // The input must not be empty, or back() is undefined; both callers make sure of that. A
    // separator at the end of the input is kept in the result.
    if (IsSep(in.back())) {
        if (full.back() != u'\\')
            full += u'\\';
    } else {
        size_t lastSep = full.find_last_of(u'\\');
        size_t end = full.size();
        // Trailing dots and spaces are cut from the last component only: "C:\dir\name. ." becomes
        // "C:\dir\name". If there is no backslash, npos + 1 wraps to 0 and the whole string is
        // treated as that component.
        while (end > lastSep + 1 && (full[end - 1] == u'.' || full[end - 1] == u' '))
            --end;
        // A last component made up of nothing but dots and spaces is left alone, as cutting it
        // would leave no name.
        if (end > lastSep + 1)
            full.resize(end);
    }
    return full;
}

} // namespace
} // namespace winplat

using namespace winplat;

extern "C" {

DWORD WINAPI GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer) {
    return PathOut(TempPath(), lpBuffer, nBufferLength);
}

// With a non-zero uUnique this only composes a name, without checking or creating a file. With
// zero it searches for a free number and leaves an empty file behind that reserves the name.
UINT WINAPI GetTempFileNameW(LPCWSTR lpPathName, LPCWSTR lpPrefixString, UINT uUnique,
                             LPWSTR lpTempFileName) {
    if (!lpPathName || !lpTempFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string dir =
        FullPathOf(*lpPathName ? std::u16string_view(lpPathName) : std::u16string_view(u"."));
    if (dir.back() != u'\\')
        dir += u'\\';
    std::u16string prefix =
        lpPrefixString ? std::u16string(View(lpPrefixString).substr(0, 3)) : std::u16string();
    auto nameOf = [&](UINT unique) {
        char hex[8];
        // The mask limits the number to four hex digits, which fit the buffer with the NUL. There
        // is no padding: 0x2A gives "2A".
        std::snprintf(hex, sizeof hex, "%X", unique & 0xFFFFu);
        return dir + prefix + Utf8ToUtf16(hex) + u".tmp";
    };
    // The longest name must fit into the caller's MAX_PATH buffer.
    if (dir.size() + prefix.size() + 4 + 4 >= MAX_PATH) {
        // Four digits and ".tmp" add 8 characters, so folder and prefix may have up to 251
        // together: 251 + 8 + the NUL = 260.
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return 0;
    }
    if (uUnique != 0) {
        std::u16string name = nameOf(uUnique);
        std::memcpy(lpTempFileName, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
        return uUnique;
    }
    struct timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    // Time and process id spread the starting points, so that callers seldom try the same numbers
    // first.
    UINT start = static_cast<UINT>((ts.tv_nsec / 1000 + ts.tv_sec * 7 + ::getpid() * 131) & 0xFFFF);
    for (UINT i = 0; i < 0xFFFF; ++i) {
        // The modulus comes before the + 1, so 0, which signals failure, is never produced: a
        // start of 0xFFFE gives 0xFFFF, then 1. The loop tries each of the 65535 numbers once.
        UINT unique = (start + i) % 0xFFFF + 1; // 1 .. 0xFFFF
        std::u16string name = nameOf(unique);
        // CREATE_NEW fails if the file exists, so testing and claiming the name are one step and
        // two processes cannot both get it.
        HANDLE h =
            CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            std::memcpy(lpTempFileName, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
            SetLastError(ERROR_SUCCESS);
            return unique;
        }
        DWORD err = GetLastError();
        // These codes can mean that this one name is taken, so the next number is tried; any other
        // code ends the search.
        if (err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS || err == ERROR_ACCESS_DENIED ||
            err == ERROR_SHARING_VIOLATION)
            continue;
        SetLastError(err == ERROR_PATH_NOT_FOUND || err == ERROR_FILE_NOT_FOUND ? ERROR_DIRECTORY : err);
        return 0;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

DWORD WINAPI GetFullPathNameW(LPCWSTR lpFileName, DWORD nBufferLength, LPWSTR lpBuffer, LPWSTR* lpFilePart) {
    if (!lpFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!*lpFileName) {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    std::u16string full = FullPathOf(lpFileName);
    DWORD n = PathOut(full, lpBuffer, nBufferLength);
    // The length without the NUL comes back only if the path was copied. Otherwise lpFilePart is
    // not written, as it would point into a buffer that was not filled.
    if (n == full.size() && lpFilePart) {
        // For "C:\dir\a.txt" the separator is at 6 and the file part starts at 7; a path ending in
        // a backslash has no file part and gives null.
        size_t sep = full.find_last_of(u'\\');
        *lpFilePart = sep + 1 < full.size() ? lpBuffer + sep + 1 : nullptr;
    }
    return n;
}

DWORD WINAPI GetCurrentDirectoryW(DWORD nBufferLength, LPWSTR lpBuffer) {
    return PathOut(CurrentDirectory(), lpBuffer, nBufferLength);
}

BOOL WINAPI SetCurrentDirectoryW(LPCWSTR lpPathName) {
    ResolvedPath path;
    if (!ResolvePath(lpPathName, path))
        return FALSE;
    struct stat st;
    // The folder is checked under its host path, but its Windows form is what gets stored.
    if (::stat(path.host.c_str(), &st) != 0) {
        SetLastError(MissingPathError(path.host));
        return FALSE;
    }
    if (!S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return FALSE;
    }
    if (!SetCurrentDirectoryPath(path.full)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}

UINT WINAPI GetWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize) {
    return PathOut(WindowsDirectory(), lpBuffer, uSize);
}
UINT WINAPI GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize) {
    return AnsiPathOut(WindowsDirectory(), lpBuffer, uSize);
}
UINT WINAPI GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize) {
    return PathOut(SystemDirectory(), lpBuffer, uSize);
}
UINT WINAPI GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize) {
    return AnsiPathOut(SystemDirectory(), lpBuffer, uSize);
}
UINT WINAPI GetSystemWow64DirectoryW(LPWSTR lpBuffer, UINT uSize) {
    return PathOut(SystemWow64Directory(), lpBuffer, uSize);
}

DWORD WINAPI GetLogicalDrives(void) {
    // Bit 0 is A:. These two are reported whether or not a folder exists, so the loop below can
    // stop at 'y'; other letters need a folder named by the lower-case letter under the root.
    DWORD drives = (1u << 2) | (1u << 25); // C: and Z:
    const std::string& root = RootDir();
    for (char letter = 'a'; letter <= 'y'; ++letter) {
        struct stat st;
        std::string dir = root + "/" + letter;
        if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            drives |= 1u << (letter - 'a');
    }
    return drives;
}

UINT WINAPI GetDriveTypeW(LPCWSTR lpRootPathName) {
    std::u16string root = lpRootPathName ? std::u16string(lpRootPathName) : CurrentDirectory().substr(0, 3);
    // Two leading separators mean a network path; with nothing after them there is no root to
    // name.
    if (root.size() >= 2 && IsSep(root[0]) && IsSep(root[1]))
        return root.size() > 2 ? DRIVE_REMOTE : DRIVE_NO_ROOT_DIR;
    // Only "C:" and "C:\" forms pass; a longer path such as "C:\dir" is not a root.
    if (root.size() < 2 || root[1] != u':' || (root.size() > 2 && !(root.size() == 3 && IsSep(root[2]))))
        return DRIVE_NO_ROOT_DIR;
    char16_t letter = UpperChar(root[0]);
    if (letter < u'A' || letter > u'Z')
        return DRIVE_NO_ROOT_DIR;
    return (GetLogicalDrives() & (1u << (letter - u'A'))) ? DRIVE_FIXED : DRIVE_NO_ROOT_DIR;
}

DWORD WINAPI ExpandEnvironmentStringsW(LPCWSTR lpSrc, LPWSTR lpDst, DWORD nSize) {
    if (!lpSrc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string out = Expand(lpSrc);
    // Unlike PathOut, the result includes the NUL on success too: "%OS%" returns 11 for the 10
    // characters of "Windows_NT".
    DWORD needed = static_cast<DWORD>(out.size() + 1);
    if (lpDst && nSize >= needed)
        std::memcpy(lpDst, out.c_str(), needed * sizeof(WCHAR));
    return needed;
}

DWORD WINAPI GetEnvironmentVariableW(LPCWSTR lpName, LPWSTR lpBuffer, DWORD nSize) {
    if (!lpName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string value;
    {
        std::lock_guard lock(g_envMutex);
        const std::u16string* v = FindVar(lpName);
        if (!v) {
            SetLastError(ERROR_ENVVAR_NOT_FOUND);
            return 0;
        }
        value = *v;
    }
    // An empty value copied successfully has length 0, which is also the failure result, so the
    // last error is cleared to tell the two apart. Without a usable buffer the answer is 1, the
    // room for the NUL.
    if (value.empty()) {
        if (lpBuffer && nSize)
            lpBuffer[0] = 0;
        SetLastError(ERROR_SUCCESS);
        return lpBuffer && nSize ? 0 : 1;
    }
    return PathOut(value, lpBuffer, nSize);
}

BOOL WINAPI SetEnvironmentVariableW(LPCWSTR lpName, LPCWSTR lpValue) {
    // The search for '=' starts at the second character, so a name may begin with one, as in
    // "=C:".
    if (!lpName || !*lpName || std::u16string_view(lpName).find(u'=', 1) != std::u16string_view::npos) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard lock(g_envMutex);
    auto& vars = Vars();
    for (auto it = vars.begin(); it != vars.end(); ++it) {
        // An existing entry keeps its spelling: setting "PATH" changes the value of "Path". A null
        // value removes the entry, while an empty string is stored as a value.
        if (SameName(it->first, lpName)) {
            if (lpValue)
                it->second = lpValue;
            else
                vars.erase(it);
            // Returning at once matters after erase, which invalidates the iterator.
            return TRUE;
        }
    }
    // Removing a variable that does not exist changes nothing and still succeeds.
    if (lpValue)
        vars.emplace_back(lpName, lpValue);
    return TRUE;
}

} // extern "C"
