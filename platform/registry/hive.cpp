// Hive files.
//
// A hive is a text file of the virtual root, one line per key and per value:
//
//   WDRX7T registry hive 1
//   []
//   [Software\ORVANTE\Q8450N]
//   "ExcelJobCtrl"=dword:00000001
//   "Name"="text"
//   "WaterMark1"=hex:01,02,03
//   "Raw"=hex(1):41,00,42,00
//   ; end of hive
//
// Key lines hold the path below the hive's root ("[]" is the root itself); "%HHHH" stands for a '%', a
// control character or a surrogate in a key name. Value names and texts are quoted, with \\, \" and
// \uHHHH escapes. "dword:" is a REG_DWORD of exactly four bytes, a quoted text a REG_SZ that ends with
// exactly one NUL, "hex:" a REG_BINARY and "hex(T):" (T in hexadecimal) any other type or size; data is
// kept byte for byte. The end line must close the file: a file cut short or garbled is refused.
//
// A save writes the new hive beside the file, keeps the previous file as "<file>.bak" and renames the new
// one into place, all under an exclusive lock on "<file>.lock" (see Save); readers take a shared lock and
// re-read the file whenever its identity (inode, size, modification time) changed, so every process sees the
// last write. Where the file can be watched (winplat/pathwatch.hpp), its change count takes the identity's
// place: any change to the file by any process moves it on, and the file is then read again.
#include "hive.hpp"

#include <winplat/machine.hpp>
#include <winplat/pathwatch.hpp>
#include <winplat/text.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace winplat::registry {
namespace {

constexpr const char* kHeader = "WDRX7T registry hive 1";
constexpr const char* kEnd = "; end of hive";

bool NeedsEscape(char16_t c) {
    return c < 0x20 || c == 0x7F || (c >= 0xD800 && c <= 0xDFFF);
}

void AppendHex4(std::string& out, char16_t c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(c));
    out += buf;
}

// Appends one character that needs no escape (never a surrogate) as UTF-8.
void AppendUtf8(std::string& out, char16_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Appends the quoted form of the `n` characters that `at(i)` gives.
template <typename At> void AppendQuotedChars(std::string& out, size_t n, const At& at) {
    out += '"';
    for (size_t i = 0; i < n; ++i) {
        const char16_t c = at(i);
        if (c == u'\\' || c == u'"') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (NeedsEscape(c)) {
            out += "\\u";
            AppendHex4(out, c);
        } else {
            AppendUtf8(out, c);
        }
    }
    out += '"';
}

// Appends the quoted form of a text.
void AppendQuoted(std::string& out, std::u16string_view s) {
    AppendQuotedChars(out, s.size(), [&](size_t i) { return s[i]; });
}

// Appends a key name's component of a key line.
void AppendKeyComponent(std::string& out, std::u16string_view s) {
    for (char16_t c : s) {
        if (c == u'%' || NeedsEscape(c)) {
            out += '%';
            AppendHex4(out, c);
        } else {
            AppendUtf8(out, c);
        }
    }
}

// A REG_SZ that reads back as the same bytes from its quoted form.
bool IsPlainText(const Value& v) {
    if (v.type != REG_SZ || v.data.size() < 2 || v.data.size() % 2)
        return false;
    size_t n = v.data.size() / 2;
    for (size_t i = 0; i < n; ++i) {
        char16_t c = static_cast<char16_t>(v.data[2 * i] | (v.data[2 * i + 1] << 8));
        if ((c == 0) != (i == n - 1))
            return false;
    }
    return true;
}

// Appends the quoted form of a plain REG_SZ's text (without its NUL).
void AppendQuotedData(std::string& out, const Value& v) {
    AppendQuotedChars(out, v.data.size() / 2 - 1, [&](size_t i) {
        return static_cast<char16_t>(v.data[2 * i] | (v.data[2 * i + 1] << 8));
    });
}

// Appends the key's lines and its subkeys'; `path` is the key's path and is given back as it came.
void WriteKey(const Key& key, std::string& path, std::string& out) {
    out += '[';
    out += path;
    out += "]\n";
    static constexpr char kDigits[] = "0123456789abcdef";
    for (const auto& v : key.values) {
        AppendQuoted(out, v.name);
        out += '=';
        char buf[32];
        if (v.type == REG_DWORD && v.data.size() == 4) {
            DWORD d;
            std::memcpy(&d, v.data.data(), 4);
            std::snprintf(buf, sizeof buf, "dword:%08x", d);
            out += buf;
        } else if (IsPlainText(v)) {
            AppendQuotedData(out, v);
        } else {
            if (v.type == REG_BINARY) {
                out += "hex:";
            } else {
                std::snprintf(buf, sizeof buf, "hex(%x):", v.type);
                out += buf;
            }
            if (!v.data.empty()) {
                const size_t at = out.size();
                out.resize(at + v.data.size() * 3 - 1);
                char* p = out.data() + at;
                for (size_t i = 0; i < v.data.size(); ++i) {
                    if (i)
                        *p++ = ',';
                    *p++ = kDigits[v.data[i] >> 4];
                    *p++ = kDigits[v.data[i] & 15];
                }
            }
        }
        out += '\n';
    }
    for (const auto& [folded, sub] : key.subkeys) {
        const size_t length = path.size();
        if (!path.empty())
            path += '\\';
        AppendKeyComponent(path, sub->name);
        WriteKey(*sub, path, out);
        path.resize(length);
    }
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool Hex4(std::string_view s, size_t at, char16_t& out) {
    if (at + 4 > s.size())
        return false;
    unsigned v = 0;
    for (size_t i = 0; i < 4; ++i) {
        int d = HexDigit(s[at + i]);
        if (d < 0)
            return false;
        v = v * 16 + static_cast<unsigned>(d);
    }
    out = static_cast<char16_t>(v);
    return true;
}

// Reads a quoted text starting at `pos` (on the opening quote); leaves pos after the closing quote.
bool ReadQuoted(std::string_view line, size_t& pos, std::u16string& out) {
    if (pos >= line.size() || line[pos] != '"')
        return false;
    ++pos;
    std::string plain;
    out.clear();
    auto flush = [&] {
        out += Utf8ToUtf16(plain);
        plain.clear();
    };
    while (pos < line.size()) {
        char c = line[pos];
        if (c == '"') {
            ++pos;
            flush();
            return true;
        }
        if (c == '\\') {
            if (pos + 1 >= line.size())
                return false;
            char e = line[pos + 1];
            if (e == '\\' || e == '"') {
                plain += e;
                pos += 2;
            } else if (e == 'u') {
                char16_t u;
                if (!Hex4(line, pos + 2, u))
                    return false;
                flush();
                out += u;
                pos += 6;
            } else {
                return false;
            }
            continue;
        }
        plain += c;
        ++pos;
    }
    return false;
}

bool ParseKeyPath(std::string_view path, std::vector<std::u16string>& parts) {
    parts.clear();
    if (path.empty())
        return true;
    size_t pos = 0;
    while (true) {
        size_t next = path.find('\\', pos);
        std::string_view comp =
            path.substr(pos, next == std::string_view::npos ? std::string_view::npos : next - pos);
        if (comp.empty())
            return false;
        std::u16string name;
        std::string plain;
        for (size_t i = 0; i < comp.size(); ++i) {
            if (comp[i] == '%') {
                char16_t u;
                if (!Hex4(comp, i + 1, u))
                    return false;
                name += Utf8ToUtf16(plain);
                plain.clear();
                name += u;
                i += 4;
            } else {
                plain += comp[i];
            }
        }
        name += Utf8ToUtf16(plain);
        parts.push_back(std::move(name));
        if (next == std::string_view::npos)
            return true;
        pos = next + 1;
    }
}

bool ParseData(std::string_view s, Value& v) {
    v.data.clear();
    if (s.substr(0, 6) == "dword:") {
        s.remove_prefix(6);
        if (s.size() != 8)
            return false;
        DWORD d = 0;
        for (char c : s) {
            int h = HexDigit(c);
            if (h < 0)
                return false;
            d = d * 16 + static_cast<DWORD>(h);
        }
        v.type = REG_DWORD;
        v.data.resize(4);
        std::memcpy(v.data.data(), &d, 4);
        return true;
    }
    if (!s.empty() && s[0] == '"') {
        size_t pos = 0;
        std::u16string text;
        if (!ReadQuoted(s, pos, text) || pos != s.size())
            return false;
        v.type = REG_SZ;
        for (char16_t c : text) {
            v.data.push_back(static_cast<BYTE>(c));
            v.data.push_back(static_cast<BYTE>(c >> 8));
        }
        v.data.push_back(0);
        v.data.push_back(0);
        return true;
    }
    if (s.substr(0, 4) == "hex:") {
        v.type = REG_BINARY;
        s.remove_prefix(4);
    } else if (s.substr(0, 4) == "hex(") {
        size_t close = s.find("):");
        if (close == std::string_view::npos || close == 4 || close > 12)
            return false;
        DWORD t = 0;
        for (size_t i = 4; i < close; ++i) {
            int h = HexDigit(s[i]);
            if (h < 0)
                return false;
            t = t * 16 + static_cast<DWORD>(h);
        }
        v.type = t;
        s.remove_prefix(close + 2);
    } else {
        return false;
    }
    if (s.empty())
        return true;
    if ((s.size() + 1) % 3)
        return false;
    for (size_t i = 0; i < s.size(); i += 3) {
        int a = HexDigit(s[i]), b = HexDigit(s[i + 1]);
        if (a < 0 || b < 0 || (i + 2 < s.size() && s[i + 2] != ','))
            return false;
        v.data.push_back(static_cast<BYTE>(a * 16 + b));
    }
    return true;
}

struct CachedHive {
    bool loaded = false;
    struct stat identity {};
    bool exists = false;
    uint64_t version = pathwatch::kUnwatched; // the file's change count when `identity` was taken
    uint64_t content = 0;                     // moves on whenever `root` is read again or saved changed
    std::unique_ptr<Key> root;
    std::string error; // non-empty: the file on disk is damaged
};

std::mutex g_mutex;
uint64_t g_contents = 0; // the last content number given (under g_mutex)
std::map<std::string, CachedHive>& Cache() {
    static auto* cache = new std::map<std::string, CachedHive>();
    return *cache;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_ino == b.st_ino && a.st_dev == b.st_dev && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

bool ReadWhole(const std::string& file, std::string& out) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    out.clear();
    char buf[65536];
    while (true) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

// Writes a file whole, its modification time set to `mtime`. The file is written over from its start and cut
// to the new length after, rather than emptied first: the file system then keeps the blocks it holds, and
// neither the close nor the rename that puts the file in place has to write them out (as it does for a file
// emptied and written again). Only the spare file is written so: no reader opens it.
bool WriteWhole(const std::string& file, const std::string& text, const struct timespec& mtime,
                struct stat& written) {
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    struct stat before {};
    if (::fstat(fd, &before) == 0 && before.st_nlink > 1) {
        // The file has another name too (a backup left linked): that one must keep what it holds.
        ::close(fd);
        ::unlink(file.c_str());
        fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 || ::fstat(fd, &before) != 0) {
            if (fd >= 0)
                ::close(fd);
            return false;
        }
    }
    if (!S_ISREG(before.st_mode)) {
        ::close(fd);
        return false;
    }
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    if (before.st_size > static_cast<off_t>(text.size()) &&
        ::ftruncate(fd, static_cast<off_t>(text.size())) != 0) {
        ::close(fd);
        return false;
    }
    const struct timespec times[2] = {{0, UTIME_OMIT}, mtime};
    const bool timed = ::futimens(fd, times) == 0 && ::fstat(fd, &written) == 0;
    // Not forced to the disk here: the file is renamed over the hive whole, so every reader sees the old or
    // the new hive, and RegFlushKey forces it to the disk, as the system's registry writes lazily.
    return ::close(fd) == 0 && timed;
}

// The modification time of a hive's next version: now, and always later than the version it replaces, so
// that no two versions of a hive file have the same identity (the file's inode is used again, see Save).
struct timespec NextVersionTime(const struct stat* replaced) {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    if (replaced && (now.tv_sec < replaced->st_mtim.tv_sec ||
                     (now.tv_sec == replaced->st_mtim.tv_sec && now.tv_nsec <= replaced->st_mtim.tv_nsec))) {
        now = replaced->st_mtim;
        if (++now.tv_nsec >= 1000000000) {
            now.tv_nsec = 0;
            ++now.tv_sec;
        }
    }
    return now;
}

void Report(const std::string& file, const std::string& error) {
    std::string text = "winplat: registry hive \"" + file + "\" refused: " + error +
                       "; the file is left as it is (the previous good copy, if any, is \"" + file +
                       ".bak\")\n";
    std::fputs(text.c_str(), stderr);
    std::u16string wide = Utf8ToUtf16(text);
    OutputDebugStringW(wide.c_str());
}

// Brings the cached copy up to date with the file; false when the file is damaged or unreadable.
LONG Refresh(const std::string& file, CachedHive& hive) {
    const uint64_t version = pathwatch::FileVersion(file);
    if (hive.loaded && version != pathwatch::kUnwatched && version == hive.version)
        return hive.error.empty() ? ERROR_SUCCESS : ERROR_REGISTRY_CORRUPT;
    struct stat st {};
    bool exists = ::stat(file.c_str(), &st) == 0;
    // With a watch, a change was reported: the file is read again even when its identity reads the same (it
    // was written over in place). Without one, the identity tells.
    if (hive.loaded && version == pathwatch::kUnwatched && exists == hive.exists &&
        (!exists || SameFile(st, hive.identity)))
        return hive.error.empty() ? ERROR_SUCCESS : ERROR_REGISTRY_CORRUPT;
    hive.loaded = true;
    hive.exists = exists;
    hive.identity = st;
    hive.version = version;
    hive.error.clear();
    auto root = std::make_unique<Key>();
    if (exists) {
        std::string text;
        if (!ReadWhole(file, text)) {
            hive.loaded = false;
            return ERROR_REGISTRY_IO_FAILED;
        }
        std::string error;
        if (!Parse(text, *root, error)) {
            hive.error = error;
            Report(file, error);
            return ERROR_REGISTRY_CORRUPT;
        }
    }
    hive.root = std::move(root);
    hive.content = ++g_contents;
    return ERROR_SUCCESS;
}

// A save writes the new hive into "<file>.spare", keeps the file it replaces as "<file>.bak" and puts the
// spare in its place. The hive's three files are used again from save to save rather than a new file made
// for each (which makes the file system look for a free inode every time): the spare and the hive file
// trade names in one step, then the spare (now the version replaced) and the backup, so the old backup is
// the next spare. Every step runs under the hive's exclusive lock, and the hive file and its backup are
// never missing. Where names cannot be traded, the backup is made by links and renames instead.
LONG SaveByLinks(const std::string& file, const std::string& spare, bool replacing) {
    const std::string held = file + ".held", bak = file + ".bak", bakTmp = bak + ".tmp";
    bool heldBackup = false;
    if (replacing) {
        ::unlink(held.c_str());
        ::unlink(bakTmp.c_str());
        heldBackup = ::link(bak.c_str(), held.c_str()) == 0; // the old backup's file, for the next spare
        if (::link(file.c_str(), bakTmp.c_str()) == 0)
            ::rename(bakTmp.c_str(), bak.c_str());
    }
    if (::rename(spare.c_str(), file.c_str()) != 0) {
        ::unlink(spare.c_str());
        if (heldBackup)
            ::unlink(held.c_str());
        return ERROR_REGISTRY_IO_FAILED;
    }
    if (heldBackup)
        ::rename(held.c_str(), spare.c_str());
    return ERROR_SUCCESS;
}

LONG Save(const std::string& file, CachedHive& hive) {
    const std::string spare = file + ".spare", bak = file + ".bak";
    // The file as this process last found it (Refresh has just made sure of it under the lock).
    const bool replacing = hive.exists;
    struct stat written {};
    if (!WriteWhole(spare, Serialize(*hive.root), NextVersionTime(replacing ? &hive.identity : nullptr),
                    written)) {
        ::unlink(spare.c_str());
        return ERROR_REGISTRY_IO_FAILED;
    }
    LONG rc = ERROR_SUCCESS;
    if (replacing && ::renameat2(AT_FDCWD, spare.c_str(), AT_FDCWD, file.c_str(), RENAME_EXCHANGE) == 0) {
        if (::renameat2(AT_FDCWD, spare.c_str(), AT_FDCWD, bak.c_str(), RENAME_EXCHANGE) != 0 &&
            ::rename(spare.c_str(), bak.c_str()) != 0)
            ::unlink(spare.c_str()); // no backup could be kept; the hive itself is saved
    } else {
        rc = SaveByLinks(file, spare, replacing && errno != ENOENT);
    }
    if (rc != ERROR_SUCCESS)
        return rc;
    // Past this save's own renames (every writer of the hive waits for the lock this save holds).
    hive.version = pathwatch::FileVersion(file);
    hive.exists = true;
    hive.identity = written;
    return ERROR_SUCCESS;
}

} // namespace

std::u16string Fold(std::u16string_view name) {
    std::u16string out(name);
    for (auto& c : out)
        c = FoldCase(c);
    return out;
}

Value* Key::FindValue(std::u16string_view n) {
    for (auto& v : values)
        if (EqualsNoCase(v.name, n))
            return &v;
    return nullptr;
}

Key* Key::FindSubkey(std::u16string_view n) {
    auto it = subkeys.find(Fold(n));
    return it == subkeys.end() ? nullptr : it->second.get();
}

const Key* Key::FindSubkey(std::u16string_view n) const {
    auto it = subkeys.find(Fold(n));
    return it == subkeys.end() ? nullptr : it->second.get();
}

Key& Key::AddSubkey(std::u16string_view n) {
    auto& slot = subkeys[Fold(n)];
    if (!slot) {
        slot = std::make_unique<Key>();
        slot->name = std::u16string(n);
    }
    return *slot;
}

bool Key::RemoveSubkey(std::u16string_view n) {
    return subkeys.erase(Fold(n)) > 0;
}

std::string Serialize(const Key& root) {
    std::string out;
    out.reserve(65536);
    out += kHeader;
    out += '\n';
    std::string path;
    WriteKey(root, path, out);
    out += kEnd;
    out += '\n';
    return out;
}

bool Parse(const std::string& text, Key& root, std::string& error) {
    std::vector<std::string_view> lines;
    std::string_view all(text);
    while (!all.empty()) {
        size_t nl = all.find('\n');
        if (nl == std::string_view::npos) {
            lines.push_back(all); // no final line end: the file was cut short
            all = {};
        } else {
            std::string_view l = all.substr(0, nl);
            if (!l.empty() && l.back() == '\r')
                l.remove_suffix(1);
            lines.push_back(l);
            all.remove_prefix(nl + 1);
        }
    }
    auto fail = [&](size_t line, const std::string& why) {
        error = "line " + std::to_string(line + 1) + ": " + why;
        return false;
    };
    if (lines.empty() || lines[0] != kHeader)
        return fail(0, "not a hive file (the first line is not \"" + std::string(kHeader) + "\")");
    if (text.empty() || text.back() != '\n')
        return fail(lines.size() - 1, "the file is cut short (no line end)");
    size_t last = lines.size();
    while (last > 1 && lines[last - 1].empty())
        --last;
    if (last <= 1 || lines[last - 1] != kEnd)
        return fail(last - 1, "the file is cut short (no end line \"" + std::string(kEnd) + "\")");
    Key* current = nullptr;
    std::vector<std::u16string> parts;
    for (size_t i = 1; i + 1 < last; ++i) {
        std::string_view l = lines[i];
        if (l.empty() || l[0] == ';')
            continue;
        if (l[0] == '[') {
            if (l.back() != ']' || !ParseKeyPath(l.substr(1, l.size() - 2), parts))
                return fail(i, "bad key line");
            current = &root;
            for (auto& p : parts) {
                if (p.size() > 255)
                    return fail(i, "key name longer than 255 characters");
                current = &current->AddSubkey(p);
            }
            continue;
        }
        if (l[0] != '"')
            return fail(i, "neither a key nor a value");
        if (!current)
            return fail(i, "a value before the first key");
        Value v;
        size_t pos = 0;
        if (!ReadQuoted(l, pos, v.name) || pos >= l.size() || l[pos] != '=')
            return fail(i, "bad value name");
        if (!ParseData(l.substr(pos + 1), v))
            return fail(i, "bad value data");
        if (current->FindValue(v.name))
            return fail(i, "value \"" + Utf16ToUtf8(v.name) + "\" appears twice");
        current->values.push_back(std::move(v));
    }
    return true;
}

LONG WithHive(const std::string& file, bool write, const Work& work) {
    std::lock_guard guard(g_mutex);
    if (!write) {
        // A hive is replaced whole (a new file renamed over it), never changed in place: when the file is the
        // one this process read, its copy is what the file holds, and a reader needs no lock to use it.
        auto cached = Cache().find(file);
        if (cached != Cache().end() && cached->second.loaded && cached->second.error.empty() &&
            cached->second.root) {
            // Unchanged since it was read when no change was reported for the file (no path walked), or,
            // where no watch could be set, when the file's identity is the same.
            CachedHive& hive = cached->second;
            const uint64_t version = pathwatch::FileVersion(file);
            bool same = version != pathwatch::kUnwatched && version == hive.version;
            if (version == pathwatch::kUnwatched) {
                struct stat st {};
                const bool exists = ::stat(file.c_str(), &st) == 0;
                same = exists == hive.exists && (!exists || SameFile(st, hive.identity));
            }
            if (same) {
                bool changed = false;
                return work(*hive.root, changed);
            }
        }
    }
    // Opened for reading only: the lock needs no write access, and closing a file opened for writing is a
    // change that every process watching the hive's folder is told of and reads.
    std::string lockFile = file + ".lock";
    int lock = ::open(lockFile.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    if (lock < 0 && errno == ENOENT) {
        // The hive's folder is made with its first use.
        MakeHostDirs(file.substr(0, file.rfind('/')));
        lock = ::open(lockFile.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    }
    if (lock < 0)
        return ERROR_REGISTRY_IO_FAILED;
    while (::flock(lock, write ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
    }
    CachedHive& hive = Cache()[file];
    LONG rc = Refresh(file, hive);
    if (rc == ERROR_SUCCESS) {
        bool changed = false;
        rc = work(*hive.root, changed);
        if (changed && write) {
            hive.content = ++g_contents;
            LONG saved = Save(file, hive);
            if (saved != ERROR_SUCCESS) {
                hive.loaded = false; // drop the unsaved change: re-read the file next time
                rc = saved;
            }
        }
    }
    ::flock(lock, LOCK_UN);
    ::close(lock);
    return rc;
}

uint64_t HiveContentVersion(const std::string& file) {
    uint64_t content = 0;
    // The work runs under the cache's lock on the copy just checked against the file.
    WithHive(file, false, [&](Key&, bool&) {
        content = Cache()[file].content;
        return ERROR_SUCCESS;
    });
    return content;
}

uint64_t ContentInWork(const std::string& file) {
    // The work runs under the cache's lock, on the copy kept for the file.
    auto it = Cache().find(file);
    return it == Cache().end() ? 0 : it->second.content;
}

bool FlushHive(const std::string& file) {
    std::lock_guard guard(g_mutex);
    bool ok = true;
    for (const std::string& path : {file, file.substr(0, file.rfind('/'))}) {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            ok = ok && errno == ENOENT; // a hive never written has nothing to flush
            continue;
        }
        ok = ::fsync(fd) == 0 && ok;
        ::close(fd);
    }
    return ok;
}

int64_t HiveFileTime(const std::string& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        return 0;
    return (static_cast<int64_t>(st.st_mtim.tv_sec) + 11644473600LL) * 10000000 + st.st_mtim.tv_nsec / 100;
}

} // namespace winplat::registry
