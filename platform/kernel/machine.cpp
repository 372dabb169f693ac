// The emulated machine: virtual root, identity profile and path mapping.
#include <winplat/machine.hpp>
#include <winplat/printdc.hpp>
#include <winplat/text.hpp>

#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace winplat {
namespace {

// Holds the emulated machine and translates between its Windows paths and host paths. The first
// call to State loads the root folder, the settings and the standard folders; later calls reuse
// that state until ReloadMachine replaces it. Settings come from WINPLAT_ environment variables
// first, then machine.ini, then defaults. FullWindowsPath normalises a path, HostPath maps the
// result below the root, and WindowsPath goes the other way. g_mutex guards the current state and
// the current directory, and it is not recursive, so path functions are called with it released,
// except by Load.
struct MachineState {
    std::string root;
    Identity identity;
};

std::mutex g_mutex;
// Null until the first use. WindowsPath also reads it directly, because it has to work while Load
// is running.
MachineState* g_state = nullptr;
// States stay alive until exit, so references handed out before a reload never dangle.
std::vector<std::unique_ptr<MachineState>> g_states;
// Empty means not yet worked out; CurrentDirectory fills it on demand.
std::u16string g_currentDirectory;

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Reads key=value lines. Keys are lowered, so their case in the file does not matter; of duplicate
// keys the last wins. Lines without '=' are skipped, and a missing file gives an empty map, which
// leaves the defaults in force.
std::map<std::string, std::string> ReadProfile(const std::string& file) {
    std::map<std::string, std::string> values;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == '#' || line[0] == ';')
            continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string key = Trim(line.substr(0, eq));
        for (auto& ch : key)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        values[key] = Trim(line.substr(eq + 1));
    }
    return values;
}

// Takes the fallback unless the whole text is a number. Base 0 lets the prefix choose the base:
// 0x0411 is 1041, but 0411 is octal and gives 265, and 08 falls back because 8 is no octal digit.
long ParseNumber(const std::string& s, long fallback) {
    if (s.empty())
        return fallback;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(s.c_str(), &end, 0);
    if (errno != 0 || end == s.c_str() || *end != 0)
        return fallback;
    return v;
}

// An empty variable counts as unset. The last choice carries the user id, so accounts on one host
// do not share a machine folder.
std::string DefaultRoot() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::string(xdg) + "/wdrx7t/machine";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/wdrx7t/machine";
    return "/tmp/wdrx7t-machine-" + std::to_string(::getuid());
}

// Folds case before hashing, so names that differ only in case get the same id.
uint32_t Fnv1a(const std::u16string& s) {
    uint32_t h = 2166136261u;
    for (char16_t c : s) {
        h ^= FoldCase(c);
        h *= 16777619u;
    }
    return h;
}

// "00-11-22-33-44-55,66-77-88-99-AA-BB" (also with ':'); entries that are not six hexadecimal pairs are left
// out.
std::vector<std::array<uint8_t, 6>> ParseAdapters(const std::string& text) {
    std::vector<std::array<uint8_t, 6>> out;
    size_t at = 0;
    while (at <= text.size()) {
        size_t comma = text.find(',', at);
        std::string item = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        unsigned b[6];
        char tail = 0;
        // The separators are matched but not stored, so they do not add to the count. Any text
        // after the sixth pair fills tail and makes the count 7, which rejects the entry.
        if (std::sscanf(item.c_str(), " %2x%*1[-:]%2x%*1[-:]%2x%*1[-:]%2x%*1[-:]%2x%*1[-:]%2x %c", &b[0],
                        &b[1], &b[2], &b[3], &b[4], &b[5], &tail) == 6) {
            std::array<uint8_t, 6> a{};
            for (int k = 0; k < 6; ++k)
                a[static_cast<size_t>(k)] = static_cast<uint8_t>(b[k]);
            out.push_back(a);
        }
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    return out;
}

// Builds a complete state and keeps it in g_states. The caller has to hold g_mutex, so nothing
// called from here may go through State, RootDir or CurrentIdentity, which would lock it again.
// The order of the fields matters, since later defaults depend on earlier values.
MachineState* Load() {
    auto state = std::make_unique<MachineState>();
    const char* envRoot = std::getenv("WINPLAT_ROOT");
    std::string root = envRoot && *envRoot ? envRoot : DefaultRoot();
    MakeHostDirs(root);
    char resolved[PATH_MAX];
    // realpath needs an existing path, so the folder is made first. The resolved form matters
    // because getcwd and /proc/self/exe report paths without symbolic links, and WindowsPath
    // compares them with the root as plain text.
    if (::realpath(root.c_str(), resolved))
        root = resolved;
    state->root = root;

    auto profile = ReadProfile(root + "/machine.ini");
    auto get = [&](const char* key) -> std::string {
        std::string env = "WINPLAT_";
        for (const char* p = key; *p; ++p)
            env += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
        // A variable that is set but empty still hides the profile's entry, so the default
        // applies.
        if (const char* v = std::getenv(env.c_str()))
            return v;
        auto it = profile.find(key);
        return it == profile.end() ? std::string() : it->second;
    };

    Identity& id = state->identity;
    std::string user = get("user");
    id.userName = Utf8ToUtf16(user.empty() ? "User" : user);
    std::string sid = get("user_sid");
    if (sid.empty()) {
        // A stable per-name relative id, so two emulated users never share a SID.
        uint32_t rid = EqualsNoCase(id.userName, u"User") ? 1001 : 1002 + Fnv1a(id.userName) % 8000;
        // The id is 1001 for the default name and otherwise between 1002 and 9001, so other names
        // stay clear of the default user's.
        sid = "S-1-5-21-1004336348-1177238915-682003330-" + std::to_string(rid);
    }
    id.userSid = Utf8ToUtf16(sid);
    std::string computer = get("computer");
    id.computerName = Utf8ToUtf16(computer.empty() ? "WDRX7T-PC" : computer);
    // The locale steers the defaults below. 0x0411 leads to code pages 932 and 932, country 81,
    // metric units and a bias of 540; 0x0409 leads to 1252 and 437, country 1, US units and a bias
    // of 0. Overriding one value also changes the defaults derived from it.
    id.lcid = static_cast<LCID>(ParseNumber(get("lcid"), 0x0411));
    id.acp = static_cast<UINT>(ParseNumber(get("acp"), id.lcid == 0x0411 ? 932 : 1252));
    id.oemcp = static_cast<UINT>(ParseNumber(get("oemcp"), id.acp == 932 ? 932 : 437));
    id.country = static_cast<int>(ParseNumber(get("country"), id.lcid == 0x0411 ? 81 : 1));
    id.measure = static_cast<int>(ParseNumber(get("measure"), id.country == 1 ? 1 : 0));
    id.geoId = static_cast<GEOID>(ParseNumber(get("geo_id"), id.country == 81  ? 122
                                                             : id.country == 1 ? 244
                                                                               : 122));
    id.uiLanguage = static_cast<LANGID>(ParseNumber(get("ui_language"), id.lcid & 0xFFFF));
    std::string ver = get("winver");
    if (!ver.empty()) {
        unsigned major = 0, minor = 0, build = 0;
        int n = std::sscanf(ver.c_str(), "%u.%u.%u", &major, &minor, &build);
        // At least major and minor are needed; "10" alone leaves the preset version in place,
        // while "10.0" sets the build to 0.
        if (n >= 2) {
            id.majorVersion = major;
            id.minorVersion = minor;
            id.buildNumber = n >= 3 ? build : 0;
        }
    }
    id.platformId = static_cast<DWORD>(ParseNumber(get("platform"), 2));
    id.csdVersion = Utf8ToUtf16(get("csd_version"));
    std::string image = get("image");
    if (image.empty()) {
        char exe[PATH_MAX];
        // readlink adds no terminator, so the string is built from the returned length.
        ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
        std::string host = n > 0 ? std::string(exe, static_cast<size_t>(n)) : "/unknown.exe";
        state->identity.imagePath.clear();
        // Without this, WindowsPath would call RootDir and lock g_mutex a second time on first
        // load, and on a reload it would compare against the previous root.
        g_state = state.get(); // WindowsPath needs the root
        id.imagePath = WindowsPath(host);
    } else if (image.find('\\') == std::string::npos) {
        // A bare file name is placed in the system folder; a value containing a backslash is taken
        // as a complete path.
        id.imagePath = u"C:\\Windows\\System32\\" + Utf8ToUtf16(image);
    } else {
        id.imagePath = Utf8ToUtf16(image);
    }
    std::string iv = get("image_version");
    if (!iv.empty()) {
        unsigned a = 0, b = 0, c = 0, d = 0;
        std::sscanf(iv.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d);
        // Parts missing from the text stay 0: 6.1.7601 gives 0x00060001 and 0x1DB10000.
        id.imageVersionMS = (a << 16) | (b & 0xFFFF);
        id.imageVersionLS = (c << 16) | (d & 0xFFFF);
    }
    id.administrator = ParseNumber(get("admin"), 0) != 0;
    id.hostOutputs = ParseNumber(get("host_outputs"), 0) != 0;
    id.timeZoneBias = static_cast<int>(ParseNumber(get("tz_bias"), id.lcid == 0x0411 ? 540 : 0));
    id.adapters = ParseAdapters(get("adapters"));

    // The folders every Windows machine has.
    std::string user8 = Utf16ToUtf8(id.userName);
    for (const char* dir : {"/c/Windows/System32/spool/drivers/x64/3", "/c/Windows/SysWOW64",
                            "/c/Windows/Temp", "/c/Windows/Fonts", "/c/ProgramData", "/c/Program Files"})
        MakeHostDirs(root + dir);
    // A user's temporary folder is open to its owner only.
    MakeHostDirs(root + "/c/Users/" + user8 + "/AppData/Local/Temp");
    ::chmod((root + "/c/Users/" + user8 + "/AppData/Local/Temp").c_str(), 0700);
    MakeHostDirs(root + "/c/Users/" + user8 + "/AppData/Roaming");
    MakeHostDirs(root + "/c/Users/" + user8 + "/Documents");

    g_states.push_back(std::move(state));
    return g_states.back().get();
}

// The lock is held for the whole load, so threads arriving at the same time wait and then share
// one state. The reference is used after the lock is released, which works because g_states keeps
// the states alive.
MachineState& State() {
    std::lock_guard lock(g_mutex);
    if (!g_state)
        g_state = Load();
    return *g_state;
}

bool IsSeparator(char16_t c) {
    return c == u'\\' || c == u'/';
}

// Rejects control characters and the characters Windows forbids in names. Separators are not
// tested, because callers have already split at them, and an empty name passes, which HostPath
// relies on when a share is missing.
bool ValidComponent(std::u16string_view c) {
    for (char16_t ch : c) {
        if (ch < 0x20 || ch == u'<' || ch == u'>' || ch == u':' || ch == u'"' || ch == u'|' || ch == u'?' ||
            ch == u'*')
            return false;
    }
    return true;
}

// Splits a full Windows path into its prefix ("C:" or "\\server\share") and its components.
bool SplitFull(std::u16string_view full, std::u16string& prefix, std::vector<std::u16string>& parts) {
    // Expects forward slashes to be converted already, since it splits at backslashes only.
    // \\srv\share\a\b gives the prefix \\srv\share and the parts a and b. On false the prefix is
    // left untouched.
    parts.clear();
    size_t pos;
    if (full.size() >= 2 && IsSeparator(full[0]) && IsSeparator(full[1])) {
        size_t s1 = full.find(u'\\', 2);
        if (s1 == std::u16string_view::npos || s1 == 2)
            return false;
        size_t s2 = full.find(u'\\', s1 + 1);
        if (s2 == s1 + 1)
            return false;
        prefix = std::u16string(full.substr(0, s2 == std::u16string_view::npos ? full.size() : s2));
        pos = s2 == std::u16string_view::npos ? full.size() : s2 + 1;
    } else if (full.size() >= 2 && full[1] == u':') {
        prefix = std::u16string(full.substr(0, 2));
        pos = 2;
    } else {
        return false;
    }
    while (pos < full.size()) {
        size_t next = full.find(u'\\', pos);
        if (next == std::u16string_view::npos)
            next = full.size();
        // Doubled or trailing separators produce no empty parts.
        if (next > pos)
            parts.emplace_back(full.substr(pos, next - pos));
        pos = next + 1;
    }
    return true;
}

} // namespace

// Leading backslashes are ignored, and an empty name means this machine.
bool IsLocalMachineName(std::u16string_view name) {
    while (!name.empty() && name.front() == u'\\')
        name.remove_prefix(1);
    return name.empty() || EqualsNoCase(name, CurrentIdentity().computerName);
}

// Creates the path one level at a time: "/a/b" makes "/a" and then "/a/b". Results are ignored,
// since most levels usually exist already; a caller that needs the folder has to check for it.
// Existing folders keep their mode.
void MakeHostDirs(const std::string& path) {
    std::string cur;
    size_t i = 0;
    while (i <= path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos)
            j = path.size();
        cur = path.substr(0, j);
        if (!cur.empty())
            ::mkdir(cur.c_str(), 0755);
        i = j + 1;
    }
}

const std::string& RootDir() {
    return State().root;
}
const Identity& CurrentIdentity() {
    return State().identity;
}

// References obtained earlier stay valid but go on showing the old machine, so callers have to
// fetch the identity again. The lock is released before the drivers are dropped, so that step may
// use RootDir or CurrentIdentity.
void ReloadMachine() {
    {
        std::lock_guard lock(g_mutex);
        g_state = Load();
        g_currentDirectory.clear();
    }
    // Driver modules kept from the machine before are not used on this one.
    printdc::DropKeptDrivers();
}

std::u16string WindowsDirectory() {
    return u"C:\\Windows";
}
std::u16string SystemDirectory() {
    return u"C:\\Windows\\System32";
}
std::u16string SystemWow64Directory() {
    return u"C:\\Windows\\SysWOW64";
}
std::u16string UserProfileDirectory() {
    return u"C:\\Users\\" + CurrentIdentity().userName;
}
// Ends with a backslash, unlike the other folder functions, so a file name can be appended
// directly.
std::u16string TempDirectory() {
    return UserProfileDirectory() + u"\\AppData\\Local\\Temp\\";
}

// Works in three steps, with g_mutex released in the middle one because WindowsPath,
// UserProfileDirectory and HostPath may lock it themselves.
std::u16string CurrentDirectory() {
    {
        std::lock_guard lock(g_mutex);
        if (!g_currentDirectory.empty())
            return g_currentDirectory;
    }
    char cwd[PATH_MAX];
    std::u16string dir = ::getcwd(cwd, sizeof cwd) ? WindowsPath(cwd) : std::u16string();
    // A host directory outside the emulated drives maps to Z: and is replaced by the user's
    // profile folder, as is a directory that cannot be read or has no drive letter.
    if (dir.size() < 2 || dir[1] != u':' || FoldCase(dir[0]) == u'Z') {
        dir = UserProfileDirectory();
        if (auto host = HostPath(dir))
            MakeHostDirs(*host);
    }
    std::lock_guard lock(g_mutex);
    // Checked again because another thread may have set a directory while the lock was free; that
    // one wins.
    if (g_currentDirectory.empty())
        g_currentDirectory = dir;
    return g_currentDirectory;
}

// Changes only the emulated directory, not the host process's own. The path is resolved and tested
// before locking, since both path functions may take g_mutex.
bool SetCurrentDirectoryPath(std::u16string_view windowsPath) {
    auto full = FullWindowsPath(windowsPath);
    auto host = HostPath(full);
    struct stat st;
    if (!host || ::stat(host->c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    std::lock_guard lock(g_mutex);
    g_currentDirectory = full;
    return true;
}

std::u16string FullWindowsPath(std::u16string_view path) {
    std::u16string p(path);
    for (auto& c : p)
        if (c == u'/')
            c = u'\\';
    std::u16string full;
    if (p.size() >= 2 && p[0] == u'\\' && p[1] == u'\\') {
        full = p;
    } else if (p.size() >= 2 && p[1] == u':') {
        // No current directory is kept per drive, so c:temp is read from the drive's root and
        // becomes C:\temp.
        full = p.substr(0, 2) + u"\\" + p.substr(2);
        full[0] = static_cast<char16_t>(FoldCase(full[0]));
    } else if (!p.empty() && p[0] == u'\\') {
        std::u16string cur = CurrentDirectory();
        std::u16string prefix;
        std::vector<std::u16string> parts;
        // Only the prefix of the current directory is used here, so a rooted path stays on the
        // same drive or share.
        SplitFull(cur, prefix, parts);
        full = prefix + p;
    } else {
        full = CurrentDirectory() + u"\\" + p;
    }
    std::u16string prefix;
    std::vector<std::u16string> parts;
    if (!SplitFull(full, prefix, parts))
        return full;
    std::vector<std::u16string> out;
    for (auto& part : parts) {
        if (part == u".")
            continue;
        if (part == u"..") {
            // A ".." at the top has nothing to remove and is ignored, so the path stays below its
            // prefix.
            if (!out.empty())
                out.pop_back();
            continue;
        }
        out.push_back(part);
    }
    std::u16string result = prefix;
    // A bare root keeps its trailing backslash, as in C:\; other results end without one.
    if (out.empty())
        return result + u"\\";
    for (auto& part : out)
        result += u"\\" + part;
    return result;
}

std::optional<std::string> HostPath(std::u16string_view windowsPath) {
    if (windowsPath.empty() || windowsPath.find(u'\0') != std::u16string_view::npos)
        return std::nullopt;
    std::u16string full = FullWindowsPath(windowsPath);
    std::u16string prefix;
    std::vector<std::u16string> parts;
    if (!SplitFull(full, prefix, parts))
        return std::nullopt;
    std::string base;
    if (prefix.size() == 2 && prefix[1] == u':') {
        char16_t letter = FoldCase(prefix[0]);
        if (letter < u'A' || letter > u'Z')
            return std::nullopt;
        if (letter == u'Z')
            base = "";
        else
            base = RootDir() + "/" + static_cast<char>(letter - u'A' + 'a');
    } else {
        // \\server\share
        std::u16string rest = prefix.substr(2);
        size_t sep = rest.find(u'\\');
        std::u16string server = rest.substr(0, sep);
        std::u16string share = sep == std::u16string::npos ? u"" : rest.substr(sep + 1);
        if (!ValidComponent(server) || !ValidComponent(share))
            return std::nullopt;
        std::string s8 = Utf16ToUtf8(server), h8 = Utf16ToUtf8(share);
        for (auto& ch : s8)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        base = RootDir() + "/unc/" + s8 + (h8.empty() ? "" : "/" + h8);
    }
    std::vector<std::string> names;
    names.reserve(parts.size());
    for (auto& part : parts) {
        if (!ValidComponent(part))
            return std::nullopt;
        names.push_back(Utf16ToUtf8(part));
    }
    // Each name is taken as it is written where the folder holds it so, otherwise as the folder spells it
    // (names differing only in case are one name). A path that exists as written needs no look at its
    // folders: the longest leading part that exists as written is found first, from the whole path back.
    std::string exact = base;
    std::vector<size_t> ends; // where each leading part of `exact` ends
    for (auto& name : names) {
        exact += "/" + name;
        ends.push_back(exact.size());
    }
    size_t known = names.size(); // the leading names that exist as written
    while (known > 0) {
        struct stat st;
        if (::lstat(exact.substr(0, ends[known - 1]).c_str(), &st) == 0)
            break;
        --known;
    }
    if (known > 0)
        base = exact.substr(0, ends[known - 1]);
    bool resolving = true;
    for (size_t i = known; i < names.size(); ++i) {
        const std::string& name = names[i];
        std::string candidate = base + "/" + name;
        if (resolving) {
            struct stat st;
            // The first name after the known part was looked at as written already.
            if (i == known || ::lstat(candidate.c_str(), &st) != 0) {
                std::string found;
                if (DIR* d = ::opendir(base.empty() ? "/" : base.c_str())) {
                    while (dirent* e = ::readdir(d)) {
                        if (EqualsNoCaseUtf8(e->d_name, name)) {
                            found = e->d_name;
                            break;
                        }
                    }
                    ::closedir(d);
                }
                if (!found.empty())
                    candidate = base + "/" + found;
                else
                    resolving = false;
            }
        }
        base = candidate;
    }
    return base.empty() ? std::string("/") : base;
}

std::u16string WindowsPath(std::string_view hostPath) {
    std::string host(hostPath);
    if (host.empty() || host[0] != '/') {
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof cwd))
            host = std::string(cwd) + "/" + host;
    }
    // Reads g_state directly so that Load, which holds g_mutex, can call this function without
    // locking it again.
    const std::string& root = g_state ? g_state->root : RootDir();
    auto toBackslashes = [](std::string s) {
        for (auto& c : s)
            if (c == '/')
                c = '\\';
        return Utf8ToUtf16(s);
    };
    // The character after the root has to be a slash, or a sibling folder whose name merely begins
    // like the root would match.
    if (host.size() > root.size() + 2 && host.compare(0, root.size(), root) == 0 &&
        host[root.size()] == '/') {
        std::string rest = host.substr(root.size() + 1);
        // Only a to y are drive folders, because Z: stands for the host's root. With the root at
        // /r, /r/c/Temp/x becomes C:\Temp\x.
        if (rest.size() >= 1 && rest[0] >= 'a' && rest[0] <= 'y' && (rest.size() == 1 || rest[1] == '/')) {
            std::u16string out;
            out += static_cast<char16_t>(rest[0] - 'a' + 'A');
            out += u":";
            out += rest.size() > 2 ? toBackslashes(rest.substr(1)) : u"\\";
            return out;
        }
        if (rest.compare(0, 4, "unc/") == 0)
            return u"\\\\" + toBackslashes(rest.substr(4));
    }
    // Everything else is reached through Z:, so /etc/hosts becomes Z:\etc\hosts, which HostPath
    // maps back.
    return u"Z:" + toBackslashes(host);
}

// Several host errors share one Windows code, so the mapping cannot be reversed. A missing folder
// on the way gives ERROR_FILE_NOT_FOUND just like a missing file, since both arrive as ENOENT;
// codes not listed become ERROR_GEN_FAILURE.
DWORD ErrorFromErrno(int err) {
    switch (err) {
    case 0:
        return ERROR_SUCCESS;
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
        return ERROR_ACCESS_DENIED;
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case ENOSPC:
        return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case EBUSY:
        return ERROR_BUSY;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case EPIPE:
        return ERROR_BROKEN_PIPE;
    case ECONNREFUSED:
        return ERROR_CONNECTION_REFUSED;
    default:
        return ERROR_GEN_FAILURE;
    }
}

} // namespace winplat
