// INI profile files: GetPrivateProfileString and its kin.
//
// A file that begins with the UTF-16LE byte-order mark is read and written as UTF-16LE, one with the
// UTF-8 mark as UTF-8 (the mark kept), anything else as text in the ANSI code page; a new file is ANSI,
// as on Windows. Lines end with CR LF when written. Lines the caller does not change are kept as they
// were. Section and key names compare without regard to case; the first of equal names counts. A write
// replaces the file as a whole (a new file in the same folder, then a rename), under a lock that
// serialises writers of every process of the machine.
#include <winplat/casemap.hpp>
#include <winplat/codepage.hpp>
#include <winplat/files.hpp>
#include <winplat/machine.hpp>
#include <winplat/text.hpp>

#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace winplat {
namespace {

// Answers INI queries and edits by parsing the whole file into a vector of lines on each call, so
// no profile is cached between calls. Readers go from ResolveProfile to Load, then search the
// lines and copy the result to the caller's buffer. Writers pass a change function to Modify,
// which takes the machine-wide lock, loads, applies the change and stores. Sections are found
// afresh as index ranges into the lines, so a range is valid only until lines are inserted or
// erased. The encoding found by Decode travels with the lines, so that Encode can write the same
// form back.
enum class Encoding { Ansi, Utf8, Utf16Le, Utf16Be };

// A parsed file. The default state, ANSI with no lines, also stands for a missing file, which is
// why a newly created one comes out as ANSI.
struct Profile {
    Encoding encoding = Encoding::Ansi;
    // Raw lines without their line ends, untrimmed, so that lines an edit does not touch go back
    // with their blanks and comments intact.
    std::vector<std::u16string> lines;
};

bool IsSpace(char16_t c) {
    return c == u' ' || c == u'\t';
}

// The result is a view into the argument's storage, so it must not outlive the line it was cut
// from. A line of blanks gives an empty view.
std::u16string_view Trim(std::u16string_view s) {
    while (!s.empty() && IsSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

// UpperChar maps one code unit to one code unit, so names of different length can't match. Blanks
// count here; names taken from the file have already been trimmed.
bool SameName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (UpperChar(a[i]) != UpperChar(b[i]))
            return false;
    return true;
}

// A section header: its name, else nullopt.
std::optional<std::u16string_view> SectionName(std::u16string_view line) {
    std::u16string_view t = Trim(line);
    if (t.empty() || t.front() != u'[')
        return std::nullopt;
    t.remove_prefix(1);
    // A missing bracket is tolerated and text after the first one is ignored: "[ a ] x" and "[a"
    // both give "a", and "[]" gives an empty name rather than nullopt.
    size_t close = t.find(u']');
    if (close != std::u16string_view::npos)
        t = t.substr(0, close);
    return Trim(t);
}

bool IsComment(std::u16string_view line) {
    std::u16string_view t = Trim(line);
    return !t.empty() && t.front() == u';';
}

// A key line: its key and value (both trimmed), else false.
bool KeyValue(std::u16string_view line, std::u16string_view& key, std::u16string_view& value) {
    if (IsComment(line))
        return false;
    // The first equals sign splits the line, so "a=b=c" has the key "a" and the value "b=c". Both
    // outputs are views into the line and dangle once that line is changed or erased.
    size_t eq = line.find(u'=');
    if (eq == std::u16string_view::npos)
        return false;
    key = Trim(line.substr(0, eq));
    value = Trim(line.substr(eq + 1));
    return true;
}

// Strips one pair of matching quotes. Since it runs after trimming, quotes protect outer blanks:
// the line k=" x " yields the value " x " with its blanks. A lone quote or a mismatched pair is
// left as it is, which is why the length must be at least two.
std::u16string Unquote(std::u16string_view v) {
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return std::u16string(v);
}

// ---- Files ---------------------------------------------------------------------------------------------

struct ProfilePath {
    std::u16string full;
    std::string host;
};

bool ResolveProfile(LPCWSTR fileName, ProfilePath& out) {
    std::u16string name = fileName ? std::u16string(fileName) : std::u16string(u"win.ini");
    // A bare name such as "app.ini" is looked up in the Windows directory. A separator or a drive
    // colon, as in ".\app.ini" or "C:app.ini", leaves the name to ResolvePath.
    bool bare = name.find_first_of(u"\\/") == std::u16string::npos && !(name.size() >= 2 && name[1] == u':');
    if (bare)
        name = WindowsDirectory() + u"\\" + name;
    ResolvedPath path;
    if (!ResolvePath(name.c_str(), path))
        return false;
    out.full = path.full;
    out.host = path.host;
    struct stat st;
    // Store finishes with a rename, which would replace a symbolic link itself instead of the file
    // it points to. Following the link here makes the target the file that is replaced, with the
    // temporary file beside it. If realpath fails, the path stays as resolved.
    if (::lstat(out.host.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(out.host.c_str(), nullptr)) {
            out.host = real;
            std::free(real);
        }
    }
    return true;
}

// Picks the encoding from the leading bytes and returns the text without the mark. Big-endian
// UTF-16 is recognised too, and Encode writes it back in the same byte order.
std::u16string Decode(const std::string& bytes, Encoding& encoding) {
    auto u16 = [&](size_t from, bool little) {
        std::u16string s;
        s.reserve((bytes.size() - from) / 2);
        // Takes two bytes per unit and drops an odd byte at the end. Little-endian 41 00 and
        // big-endian 00 41 both give 0x0041. The casts to unsigned char keep bytes from 0x80 up
        // from being sign-extended into the other half.
        for (size_t i = from; i + 1 < bytes.size(); i += 2) {
            auto lo = static_cast<unsigned char>(bytes[little ? i : i + 1]);
            auto hi = static_cast<unsigned char>(bytes[little ? i + 1 : i]);
            s += static_cast<char16_t>(lo | (hi << 8));
        }
        return s;
    };
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        encoding = Encoding::Utf16Le;
        return u16(2, true);
    }
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
        static_cast<unsigned char>(bytes[1]) == 0xFF) {
        encoding = Encoding::Utf16Be;
        return u16(2, false);
    }
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        encoding = Encoding::Utf8;
        return Utf8ToUtf16(std::string_view(bytes).substr(3));
    }
    encoding = Encoding::Ansi;
    return AnsiToWide(bytes);
}

// Reverses Decode: joins the lines, then puts the matching mark in front. Each line gets CR LF, so
// a last line that had no line end gains one, and bare CR or LF ends are normalised whenever the
// file is stored.
std::string Encode(const Profile& profile) {
    std::u16string text;
    for (const auto& line : profile.lines) {
        text += line;
        text += u"\r\n";
    }
    switch (profile.encoding) {
    case Encoding::Utf16Le:
    case Encoding::Utf16Be: {
        bool little = profile.encoding == Encoding::Utf16Le;
        std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
        for (char16_t c : text) {
            char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
            out += little ? lo : hi;
            out += little ? hi : lo;
        }
        return out;
    }
    case Encoding::Utf8:
        return "\xEF\xBB\xBF" + Utf16ToUtf8(text);
    case Encoding::Ansi:
        break;
    }
    return WideToAnsi(text);
}

// Loads a profile; a missing file is an empty profile with `exists` false. False with the last error set
// when the file cannot be read.
bool Load(const ProfilePath& path, Profile& profile, bool& exists) {
    // Starting from an empty profile means that a failed load leaves no lines, which lets callers
    // search or list the profile without a separate case.
    profile = Profile{};
    exists = false;
    struct stat st;
    if (::stat(path.host.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            // The error is set although the call succeeds. Modify later clears it, and
            // GetPrivateProfileStringW overwrites it when it falls back to the default.
            SetLastError(errno == ENOENT ? MissingPathError(path.host) : ERROR_PATH_NOT_FOUND);
            return true;
        }
        SetLastError(ErrorFromErrno(errno));
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    {
        // Asks for read access while tolerating other openers that read, write or delete; a true
        // result from CheckShare is a conflict. The gate's scope ends before the file is read.
        ShareGate gate;
        if (gate.Ok() &&
            CheckShare(gate, ShareKeyOf(st), kShareRead, kShareRead | kShareWrite | kShareDelete)) {
            SetLastError(ERROR_SHARING_VIOLATION);
            return false;
        }
    }
    if (!OwnerAllows(st, S_IRUSR)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    int fd = ::open(path.host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        SetLastError(ErrorFromErrno(errno));
        return false;
    }
    std::string bytes;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // Saved first because close may change errno.
            int err = errno;
            ::close(fd);
            SetLastError(ErrorFromErrno(err));
            return false;
        }
        if (n == 0)
            break;
        bytes.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    exists = true;
    std::u16string text = Decode(bytes, profile.encoding);
    size_t pos = 0;
    // Splits at CR LF, a lone CR or a lone LF. "a\r\n\r\nb" gives "a", "" and "b". A line end at
    // the very end of the text adds no extra empty line, so repeated load and store cycles don't
    // make the file grow.
    while (pos < text.size()) {
        size_t end = text.find_first_of(u"\r\n", pos);
        if (end == std::u16string::npos) {
            profile.lines.emplace_back(text.substr(pos));
            break;
        }
        profile.lines.emplace_back(text.substr(pos, end - pos));
        pos = end + ((text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n') ? 2 : 1);
    }
    return true;
}

// Serialises the writers of profiles across the processes of the machine.
class WriterLock {
public:
    WriterLock() {
        std::string dir = RootDir() + "/winplat";
        ::mkdir(dir.c_str(), 0777);
        // The lock belongs to this open file description, so threads that each build a WriterLock
        // exclude one another as well. O_CLOEXEC keeps an executed program from inheriting the
        // descriptor and so holding the lock past the destructor.
        fd_ = ::open((dir + "/profiles.lck").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd_ >= 0)
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~WriterLock() {
        // Closing the descriptor releases the lock, so no explicit unlock is needed. The value -1
        // means there is nothing to close.
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would close the same descriptor twice and give up the lock while the other object
    // still relied on it.
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;

private:
    int fd_ = -1;
};

// Writes the profile as a new file and puts it in place of the old one.
bool Store(const ProfilePath& path, const Profile& profile) {
    struct stat st;
    bool exists = ::stat(path.host.c_str(), &st) == 0;
    DWORD attributes = 0;
    mode_t mode = 0666;
    if (exists) {
        attributes = AttributesOf(path.host, st);
        // This has to be tested explicitly: a rename needs rights on the folder, not on the file
        // it replaces, so the system would let a read-only file be replaced.
        if (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        ShareGate gate;
        if (gate.Ok() && CheckShare(gate, ShareKeyOf(st), kShareRead | kShareWrite,
                                    kShareRead | kShareWrite | kShareDelete)) {
            SetLastError(ERROR_SHARING_VIOLATION);
            return false;
        }
        mode = st.st_mode & 07777;
    }
    std::string parent = HostParent(path.host);
    struct stat pst;
    if (::stat(parent.c_str(), &pst) != 0 || !S_ISDIR(pst.st_mode)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    // The folder must be writable and searchable to create the temporary file and rename it. An
    // existing file must also be writable by its owner, which the rename would not check.
    if (!OwnerAllows(pst, S_IWUSR | S_IXUSR) || (exists && !OwnerAllows(st, S_IWUSR))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    std::string bytes = Encode(profile);
    std::string tmp;
    int fd = -1;
    // O_EXCL refuses a name that is already taken, and the loop then tries the next number, up to
    // 100 names. Errors other than EEXIST would not be cured by another name, so they end the loop
    // with errno kept for the report below.
    for (int i = 0; i < 100 && fd < 0; ++i) {
        tmp = path.host + ".~wp" + std::to_string(::getpid()) + "-" + std::to_string(i);
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        SetLastError(ErrorFromErrno(errno));
        return false;
    }
    size_t done = 0;
    int err = 0;
    // write may accept only part of the data, so the loop goes on from the count done so far.
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // The data is flushed before the rename so that the final name does not come to refer to
    // contents that have not reached the disk. EINVAL means the file does not support syncing and
    // is not counted as a failure.
    if (!err && ::fsync(fd) != 0 && errno != EINVAL)
        err = errno;
    // The replacement is a new file, so the old one's permission bits and attributes are carried
    // over, before the rename makes it visible under the final name. A profile that did not exist
    // keeps the mode given by the open call and the umask.
    if (!err && exists) {
        ::fchmod(fd, mode);
        StoreAttributesFd(fd, attributes);
    }
    ::close(fd);
    // Until this rename succeeds the old file is untouched; on an earlier error it is skipped and
    // only the temporary file is removed.
    if (!err && ::rename(tmp.c_str(), path.host.c_str()) != 0)
        err = errno;
    if (err) {
        ::unlink(tmp.c_str());
        SetLastError(err == ENOSPC ? ERROR_DISK_FULL : ErrorFromErrno(err));
        return false;
    }
    return true;
}

// ---- Sections and keys ---------------------------------------------------------------------------------

struct Range {
    size_t header; // index of the header line
    size_t end;    // one past the last line of the section
};

// Collects the sections of the given name in file order, or all sections for nullopt. SIZE_MAX
// marks a section still open; the next header of whatever name closes it, or else the end of the
// file. For lines "[a]", "x=1", "[b]", "y=2" and the name "a", the result is the single range 0 to
// 2.
std::vector<Range> Sections(const Profile& p, std::optional<std::u16string_view> name) {
    std::vector<Range> out;
    for (size_t i = 0; i < p.lines.size(); ++i) {
        auto s = SectionName(p.lines[i]);
        if (!s)
            continue;
        if (!out.empty() && out.back().end == SIZE_MAX)
            out.back().end = i;
        if (!name || SameName(*s, *name))
            out.push_back({i, SIZE_MAX});
    }
    if (!out.empty() && out.back().end == SIZE_MAX)
        out.back().end = p.lines.size();
    return out;
}

std::optional<Range> FirstSection(const Profile& p, std::u16string_view name) {
    auto all = Sections(p, name);
    if (all.empty())
        return std::nullopt;
    return all.front();
}

// Searches only the first section of that name; a key found in a later duplicate is not seen. A
// key with nothing after the equals sign returns an empty string, which differs from nullopt for
// an absent key.
std::optional<std::u16string> Lookup(const Profile& p, std::u16string_view section, std::u16string_view key) {
    auto range = FirstSection(p, section);
    if (!range)
        return std::nullopt;
    for (size_t i = range->header + 1; i < range->end; ++i) {
        std::u16string_view k, v;
        if (KeyValue(p.lines[i], k, v) && SameName(k, key))
            return Unquote(v);
    }
    return std::nullopt;
}

void DeleteSection(Profile& p, std::u16string_view section) {
    auto all = Sections(p, section);
    // Removes all sections of the name, headers included. Going from last to first keeps the
    // earlier ranges valid, since an erase shifts only the lines behind it.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        p.lines.erase(p.lines.begin() + static_cast<ptrdiff_t>(it->header),
                      p.lines.begin() + static_cast<ptrdiff_t>(it->end));
}

// The index after the last line of the section that is not blank.
size_t InsertPoint(const Profile& p, const Range& r) {
    // Steps back over the blank lines that separate this section from the next, so new keys land
    // before them. With the header at 0, "a=1" at 1, blanks at 2 and 3 and the end at 4, the
    // result is 2. It never goes above the line after the header.
    size_t at = r.end;
    while (at > r.header + 1 && Trim(p.lines[at - 1]).empty())
        --at;
    return at;
}

// Replaces the first matching key, adds the key to the end of an existing section, or appends a
// new section to the file.
void SetValue(Profile& p, std::u16string_view section, std::u16string_view key, std::u16string_view value) {
    auto range = FirstSection(p, section);
    if (!range) {
        p.lines.push_back(u"[" + std::u16string(section) + u"]");
        p.lines.push_back(std::u16string(key) + u"=" + std::u16string(value));
        return;
    }
    for (size_t i = range->header + 1; i < range->end; ++i) {
        std::u16string_view k, v;
        if (KeyValue(p.lines[i], k, v) && SameName(k, key)) {
            // The key keeps the spelling it has in the file, while blanks around the equals sign
            // are lost. The new string is complete before the assignment, which matters because k
            // points into the line being replaced.
            p.lines[i] = std::u16string(k) + u"=" + std::u16string(value);
            return;
        }
    }
    p.lines.insert(p.lines.begin() + static_cast<ptrdiff_t>(InsertPoint(p, *range)),
                   std::u16string(key) + u"=" + std::u16string(value));
}

void DeleteKey(Profile& p, std::u16string_view section, std::u16string_view key) {
    auto range = FirstSection(p, section);
    if (!range)
        return;
    // Goes backwards so that an erase doesn't shift lines yet to be visited, and removes all keys
    // of that name in the first section. Removing just one would let a duplicate below it take
    // effect.
    for (size_t i = range->end; i > range->header + 1; --i) {
        std::u16string_view k, v;
        if (KeyValue(p.lines[i - 1], k, v) && SameName(k, key))
            p.lines.erase(p.lines.begin() + static_cast<ptrdiff_t>(i - 1));
    }
}

// Copies a list of strings as "a\0b\0\0". When it does not fit, the list is cut, ends with two NULs,
// and the result is size - 2, as Windows does.
DWORD ListOut(const std::vector<std::u16string>& items, LPWSTR buffer, DWORD size) {
    if (!buffer || size == 0)
        return 0;
    std::u16string all;
    for (const auto& item : items) {
        all += item;
        all += u'\0';
    }
    // The extra unit is the final NUL. "a" and "b" make four units, "a\0b\0", so a size of 5 fits
    // and returns 4, while a size of 4 is cut to "a\0" plus two NULs and returns 2.
    if (all.size() + 1 <= size) {
        std::memcpy(buffer, all.data(), all.size() * sizeof(WCHAR));
        buffer[all.size()] = 0;
        if (all.empty()) {
            // An empty list also ends with two NULs where there is room, so a caller that walks
            // the list stops at once.
            if (size > 1)
                buffer[1] = 0;
            return 0;
        }
        return static_cast<DWORD>(all.size());
    }
    // With room for a single unit only an empty string fits; this also keeps size - 2 below from
    // wrapping around.
    if (size < 2) {
        buffer[0] = 0;
        return 0;
    }
    std::memcpy(buffer, all.data(), (size - 2) * sizeof(WCHAR));
    buffer[size - 2] = 0;
    buffer[size - 1] = 0;
    return size - 2;
}

// Names come in file order, and a section that occurs twice is listed twice.
std::vector<std::u16string> SectionNames(const Profile& p) {
    std::vector<std::u16string> names;
    for (const auto& line : p.lines)
        if (auto s = SectionName(line))
            names.emplace_back(*s);
    return names;
}

std::vector<std::u16string> KeyNames(const Profile& p, std::u16string_view section) {
    std::vector<std::u16string> keys;
    if (auto range = FirstSection(p, section)) {
        for (size_t i = range->header + 1; i < range->end; ++i) {
            std::u16string_view k, v;
            if (KeyValue(p.lines[i], k, v))
                keys.emplace_back(k);
        }
    }
    return keys;
}

// Rebuilds key lines as "key=value" without the blanks around the sign, but keeps quotes around
// the value, unlike Lookup. Lines without an equals sign are returned trimmed; blank lines and
// comments are left out.
std::vector<std::u16string> SectionLines(const Profile& p, std::u16string_view section) {
    std::vector<std::u16string> lines;
    if (auto range = FirstSection(p, section)) {
        for (size_t i = range->header + 1; i < range->end; ++i) {
            std::u16string_view k, v;
            if (KeyValue(p.lines[i], k, v))
                lines.push_back(std::u16string(k) + u"=" + std::u16string(v));
            else if (!IsComment(p.lines[i]) && !Trim(p.lines[i]).empty())
                lines.emplace_back(Trim(p.lines[i]));
        }
    }
    return lines;
}

// Reads, changes and writes back one profile under the writers' lock.
template <class Change> BOOL Modify(LPCWSTR fileName, Change change) {
    ProfilePath path;
    if (!ResolveProfile(fileName, path))
        return FALSE;
    // Held from before the load until the function returns. If the lock were taken only for the
    // store, two writers could load the same text and the later one would undo the other's change.
    WriterLock lock;
    Profile profile;
    bool exists = false;
    if (!Load(path, profile, exists))
        return FALSE;
    // The change function returns false when there is nothing to do; the call then succeeds
    // without touching the disk, so deleting from a missing file does not create it.
    if (!change(profile, exists)) {
        SetLastError(ERROR_SUCCESS); // nothing to change
        return TRUE;
    }
    if (!Store(path, profile))
        return FALSE;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

} // namespace
} // namespace winplat

using namespace winplat;

extern "C" {

DWORD WINAPI GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault,
                                      LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName) {
    if (!lpReturnedString || nSize == 0)
        return 0;
    ProfilePath path;
    Profile profile;
    bool exists = false;
    bool loaded = ResolveProfile(lpFileName, path) && Load(path, profile, exists);
    // A null section name asks for the section names and a null key for that section's key names.
    // If loading failed, the profile is empty and the caller gets an empty list.
    if (!lpAppName)
        return ListOut(SectionNames(profile), lpReturnedString, nSize);
    if (!lpKeyName)
        return ListOut(KeyNames(profile, lpAppName), lpReturnedString, nSize);
    std::optional<std::u16string> value = loaded ? Lookup(profile, lpAppName, lpKeyName) : std::nullopt;
    if (value) {
        SetLastError(ERROR_SUCCESS);
        return static_cast<DWORD>(CopyOut(*value, lpReturnedString, nSize));
    }
    // Windows drops trailing blanks of the default.
    std::u16string_view def = View(lpDefault);
    while (!def.empty() && def.back() == u' ')
        def.remove_suffix(1);
    // Set only after a successful load, so that a failed one keeps the error that explains it.
    if (loaded)
        SetLastError(ERROR_FILE_NOT_FOUND);
    return static_cast<DWORD>(CopyOut(def, lpReturnedString, nSize));
}

UINT WINAPI GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName) {
    if (!lpAppName || !lpKeyName)
        return static_cast<UINT>(nDefault);
    ProfilePath path;
    Profile profile;
    bool exists = false;
    if (!ResolveProfile(lpFileName, path) || !Load(path, profile, exists))
        return static_cast<UINT>(nDefault);
    auto value = Lookup(profile, lpAppName, lpKeyName);
    // An absent or empty value gives the default, but text that does not start with a number gives
    // 0, since the digit loop then runs zero times.
    if (!value || value->empty())
        return static_cast<UINT>(nDefault);
    std::u16string_view v = Trim(*value);
    bool negative = false;
    size_t i = 0;
    if (i < v.size() && (v[i] == u'-' || v[i] == u'+'))
        negative = v[i++] == u'-';
    uint32_t n = 0;
    // Stops at the first character that is not a digit, so "12abc" is 12. The arithmetic is
    // unsigned and wraps modulo 2^32; "-5" returns 4294967291, which reads as -5 when cast to INT.
    for (; i < v.size() && v[i] >= u'0' && v[i] <= u'9'; ++i)
        n = n * 10u + static_cast<uint32_t>(v[i] - u'0');
    return negative ? 0u - n : n;
}

BOOL WINAPI WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString,
                                       LPCWSTR lpFileName) {
    if (!lpAppName) {
        // All three NULL only flushes the (absent) cache, which Windows reports as FALSE.
        SetLastError(lpKeyName || lpString ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS);
        return FALSE;
    }
    std::u16string section(lpAppName);
    // A null key deletes the sections of that name, a null value deletes the key, and otherwise
    // the value is set, which also creates a missing file. Both deletions first check that there
    // is something to remove, so the file is not rewritten for nothing.
    return Modify(lpFileName, [&](Profile& p, bool exists) {
        if (!lpKeyName) {
            if (!exists || Sections(p, section).empty())
                return false;
            DeleteSection(p, section);
        } else if (!lpString) {
            if (!exists || !Lookup(p, section, lpKeyName))
                return false;
            DeleteKey(p, section, lpKeyName);
        } else {
            SetValue(p, section, lpKeyName, lpString);
        }
        return true;
    });
}

DWORD WINAPI GetPrivateProfileSectionW(LPCWSTR lpAppName, LPWSTR lpReturnedString, DWORD nSize,
                                       LPCWSTR lpFileName) {
    if (!lpReturnedString || nSize == 0)
        return 0;
    if (!lpAppName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        // Even on this error the buffer is left holding a terminated empty list.
        return ListOut({}, lpReturnedString, nSize);
    }
    ProfilePath path;
    Profile profile;
    bool exists = false;
    if (!ResolveProfile(lpFileName, path) || !Load(path, profile, exists))
        profile = Profile{};
    return ListOut(SectionLines(profile, lpAppName), lpReturnedString, nSize);
}

BOOL WINAPI WritePrivateProfileSectionW(LPCWSTR lpAppName, LPCWSTR lpString, LPCWSTR lpFileName) {
    if (!lpAppName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::u16string section(lpAppName);
    std::vector<std::u16string> entries;
    if (lpString)
        for (LPCWSTR s = lpString; *s; s += std::char_traits<char16_t>::length(s) + 1)
            entries.emplace_back(s);
    return Modify(lpFileName, [&](Profile& p, bool exists) {
        // Null deletes the sections of this name, whereas an empty list keeps the first one's
        // header and just clears its entries.
        if (!lpString) {
            if (!exists || Sections(p, section).empty())
                return false;
            DeleteSection(p, section);
            return true;
        }
        auto range = FirstSection(p, section);
        if (!range) {
            p.lines.push_back(u"[" + section + u"]");
            p.lines.insert(p.lines.end(), entries.begin(), entries.end());
            return true;
        }
        // The section's lines give way to the new entries; later sections of the same name stay.
        size_t end = InsertPoint(p, *range);
        // Erases from after the header up to the trailing blank lines, comments included, and
        // keeps those blanks as the gap before the next section. The header's index is unaffected
        // by the erase, so the insertion below can still use it.
        p.lines.erase(p.lines.begin() + static_cast<ptrdiff_t>(range->header + 1),
                      p.lines.begin() + static_cast<ptrdiff_t>(end));
        p.lines.insert(p.lines.begin() + static_cast<ptrdiff_t>(range->header + 1), entries.begin(),
                       entries.end());
        return true;
    });
}

DWORD WINAPI GetPrivateProfileSectionNamesW(LPWSTR lpszReturnBuffer, DWORD nSize, LPCWSTR lpFileName) {
    if (!lpszReturnBuffer || nSize == 0)
        return 0;
    ProfilePath path;
    Profile profile;
    bool exists = false;
    // A profile that can't be read is treated as empty, so the buffer still receives a terminated
    // list and the result is 0.
    if (!ResolveProfile(lpFileName, path) || !Load(path, profile, exists))
        profile = Profile{};
    return ListOut(SectionNames(profile), lpszReturnBuffer, nSize);
}

} // extern "C"
