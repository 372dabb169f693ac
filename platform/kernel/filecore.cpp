// Path resolution, attributes, times and the cross-process table of open files (see files.hpp).
#include <winplat/files.hpp>
#include <winplat/machine.hpp>
#include <winplat/text.hpp>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace winplat {
namespace {

// The value stored under this name is hexadecimal text, written by AttributeText and parsed back
// with base 16 in AttributesOf.
constexpr const char* kAttributeName = "user.winplat.attributes";
constexpr int64_t kUnixEpochTicks = 116444736000000000LL; // 1970-01-01 in 100 ns units since 1601

// Byte slots of one file in the table.
enum Slot : unsigned {
    // A slot is one byte position in the shared lock file, and a lock on that byte, not its
    // content, carries the information. CheckShare and ShareHold::Acquire compute kHasRead + i and
    // kDeniesRead + i, so both groups must keep the order read, write, delete.
    kOpen = 0,
    kHasRead = 1,
    kHasWrite = 2,
    kHasDelete = 3,
    kDeniesRead = 4,
    kDeniesWrite = 5,
    kDeniesDelete = 6,
    kSlots = 8
};

bool IsSep(char16_t c) {
    return c == u'\\' || c == u'/';
}

// The layer's state folder and its marker folder are made when a file is to be made in them and they are not
// there (the first time, or again after anyone removed them); a reader finds a missing folder empty.
std::string StateDir() {
    return RootDir() + "/winplat";
}

std::string PendingDir() {
    return StateDir() + "/pending";
}

void MakeStateDirs() {
    ::mkdir(StateDir().c_str(), 0777);
    ::mkdir(PendingDir().c_str(), 0777);
}

// The table file, opened for reading and writing (made with its folder when missing); -1 with errno on
// failure.
int OpenTable() {
    const std::string file = StateDir() + "/shares.lck";
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0 && errno == ENOENT) {
        MakeStateDirs();
        fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    }
    return fd;
}

std::string PendingFile(uint64_t key) {
    char name[32];
    std::snprintf(name, sizeof name, "/%016llx", static_cast<unsigned long long>(key));
    return PendingDir() + name;
}

// The splitmix64 finalizer. It spreads neighbouring device and inode numbers over the whole 64-bit
// range, and distinct inputs give distinct outputs.
uint64_t Mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

// Each key owns eight consecutive bytes: key 3 with slot kDeniesRead (4) is offset 3 * 8 + 4 = 28.
off_t SlotOffset(uint64_t key, unsigned slot) {
    return static_cast<off_t>(key * kSlots + slot);
}

// Whether an open file description other than fd's own holds a lock on the slot.
bool SlotHeld(int fd, uint64_t key, unsigned slot) {
    struct flock fl {};
    // The probe asks for a write lock because holders take read locks, and a read-lock probe would
    // not conflict with them.
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = SlotOffset(key, slot);
    fl.l_len = 1;
    // Open file description locks require l_pid to be zero.
    fl.l_pid = 0;
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0)
        return false;
    // The kernel sets l_type to F_UNLCK when nothing conflicts and otherwise describes the
    // blocking lock.
    return fl.l_type != F_UNLCK;
}

// Guards both hooks below. The Ask functions hold it only while copying a hook, not while running
// it.
std::mutex g_hookMutex;
WriteFileHook g_writeHook;
FileTransferHook g_transferHook;

} // namespace

// ---- Paths ---------------------------------------------------------------------------------------------

bool ResolvePath(LPCWSTR path, ResolvedPath& out, size_t limit, DWORD tooLong) {
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    std::u16string_view in(path);
    if (in.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    std::u16string full;
    bool literal = in.size() >= 4 && IsSep(in[0]) && IsSep(in[1]) && in[2] == u'?' && IsSep(in[3]);
    if (literal) {
        std::u16string_view rest = in.substr(4);
        // \\?\UNC\server\share becomes \\server\share; for other literal paths just the
        // four-character prefix is removed.
        if (rest.size() >= 4 && EqualsNoCase(rest.substr(0, 3), u"UNC") && IsSep(rest[3]))
            full = u"\\\\" + std::u16string(rest.substr(4));
        else
            full = std::u16string(rest);
        full = FullWindowsPath(full);
    } else {
        if (in.size() >= 4 && IsSep(in[0]) && IsSep(in[1]) && in[2] == u'.' && IsSep(in[3])) {
            // Device namespace paths name no file of the machine.
            SetLastError(ERROR_FILE_NOT_FOUND);
            return false;
        }
        full = FullWindowsPath(in);
        // Windows drops trailing dots and spaces of the last name.
        if (!IsSep(in.back())) {
            // "C:\a\file. ." is cut to "C:\a\file". If full has no separator, npos + 1 wraps to 0
            // and the whole string counts as the last name.
            size_t lastSep = full.find_last_of(u'\\');
            size_t end = full.size();
            while (end > lastSep + 1 && (full[end - 1] == u'.' || full[end - 1] == u' '))
                --end;
            // A last name made up solely of dots and spaces is left as it is, since trimming would
            // leave nothing of it.
            if (end > lastSep + 1)
                full.resize(end);
        }
        // The comparison is >=, so a limit of 260 admits at most 259 characters, which leaves room
        // for a terminator.
        if (full.size() >= limit) {
            SetLastError(tooLong);
            return false;
        }
    }
    size_t start = 0;
    while (start < full.size()) {
        size_t next = full.find(u'\\', start);
        if (next == std::u16string::npos)
            next = full.size();
        // Applies to every component, also in literal paths, which have no limit on the total
        // length here.
        if (next - start > 255) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return false;
        }
        start = next + 1;
    }
    auto host = HostPath(full);
    if (!host) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    // The result is written only after all checks have passed, so a failed call leaves out
    // untouched.
    out.full = std::move(full);
    out.host = std::move(*host);
    return true;
}

// "/a/b" gives "/a"; "/a" and a name without a slash both give "/".
std::string HostParent(const std::string& host) {
    size_t slash = host.find_last_of('/');
    if (slash == std::string::npos || slash == 0)
        return "/";
    return host.substr(0, slash);
}

// Windows distinguishes a missing file in an existing directory from a missing directory, so the
// parent decides which error applies.
DWORD MissingPathError(const std::string& host) {
    struct stat st;
    std::string parent = HostParent(host);
    if (::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return ERROR_FILE_NOT_FOUND;
    return ERROR_PATH_NOT_FOUND;
}

// ---- Permissions ---------------------------------------------------------------------------------------

bool OwnerAllows(const struct stat& st, mode_t bits) {
    // Root bypasses the host's ordinary permission checks, so the mode bits are tested here by
    // hand. For other users the answer is true and the host's own checks decide.
    if (::geteuid() != 0)
        return true;
    return (st.st_mode & bits) == bits;
}

// ---- Attributes and times ------------------------------------------------------------------------------

DWORD AttributesOf(const std::string& host, const struct stat& st) {
    DWORD attributes = 0;
    bool dir = S_ISDIR(st.st_mode);
    if (dir)
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    // READONLY comes from the mode alone: one write bit for owner, group or others is enough to
    // clear it.
    if ((st.st_mode & 0222) == 0)
        attributes |= FILE_ATTRIBUTE_READONLY;
    char buf[32];
    // One byte is held back because extended attribute values carry no terminator and strtoul
    // needs one.
    ssize_t n = ::getxattr(host.c_str(), kAttributeName, buf, sizeof buf - 1);
    if (n > 0) {
        buf[n] = 0;
        // A stored "0" still takes this branch, so a file whose ARCHIVE flag was cleared differs
        // from one that never had attributes stored, which reports ARCHIVE.
        attributes |= static_cast<DWORD>(std::strtoul(buf, nullptr, 16)) & kStoredAttributes;
    } else if (!dir) {
        attributes |= FILE_ATTRIBUTE_ARCHIVE;
    }
    // NORMAL is reported only when no other attribute is set.
    return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

namespace {
std::string AttributeText(DWORD attributes) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%x", static_cast<unsigned>(attributes & kStoredAttributes));
    return buf;
}
} // namespace

void StoreAttributes(const std::string& host, DWORD attributes) {
    std::string text = AttributeText(attributes);
    // Without user extended attributes only READONLY survives; nothing else can be done about it.
    (void)::setxattr(host.c_str(), kAttributeName, text.data(), text.size(), 0);
}

void StoreAttributesFd(int fd, DWORD attributes) {
    std::string text = AttributeText(attributes);
    (void)::fsetxattr(fd, kAttributeName, text.data(), text.size(), 0);
}

bool SetReadOnlyMode(const std::string& host, const struct stat& st, bool readOnly) {
    mode_t mode = st.st_mode & 07777;
    // Setting read-only removes all three write bits, but clearing it restores only the owner's:
    // 0666 becomes 0444 and then 0644.
    mode_t wanted = readOnly ? (mode & ~static_cast<mode_t>(0222)) : (mode | S_IWUSR);
    if (wanted == mode)
        return true;
    return ::chmod(host.c_str(), wanted) == 0;
}

// Counts 100 ns units, so finer digits are dropped: 1 s and 550 ns after the Unix epoch gives
// kUnixEpochTicks + 10000000 + 5.
int64_t FileTimeFromTimespec(const struct timespec& ts) {
    return kUnixEpochTicks + static_cast<int64_t>(ts.tv_sec) * 10000000 + ts.tv_nsec / 100;
}

struct timespec TimespecFromFileTime(int64_t ft) {
    int64_t rel = ft - kUnixEpochTicks;
    int64_t sec = rel / 10000000;
    int64_t rem = rel % 10000000;
    // Division truncates toward zero, but tv_nsec must not be negative. One tick before 1970 gives
    // sec 0 and rem -1, which becomes sec -1 and rem 9999999, or 999999900 ns.
    if (rem < 0) {
        rem += 10000000;
        --sec;
    }
    struct timespec ts {};
    ts.tv_sec = static_cast<time_t>(sec);
    ts.tv_nsec = static_cast<decltype(ts.tv_nsec)>(rem * 100);
    return ts;
}

FileTimes TimesOf(const char* path, int fd, const struct stat& st) {
    FileTimes times;
    times.access = FileTimeFromTimespec(st.st_atim);
    times.write = FileTimeFromTimespec(st.st_mtim);
    // Stands in for the creation time when the file system does not report one.
    times.creation = times.write;
    struct statx sx {};
    // With a descriptor, the empty path and AT_EMPTY_PATH query the open file itself, and path is
    // not used.
    int rc = fd >= 0 ? ::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx)
                     : ::statx(AT_FDCWD, path, 0, STATX_BTIME, &sx);
    // statx can succeed without supplying the birth time, so the mask has to be checked as well.
    if (rc == 0 && (sx.stx_mask & STATX_BTIME)) {
        struct timespec ts {};
        ts.tv_sec = sx.stx_btime.tv_sec;
        ts.tv_nsec = sx.stx_btime.tv_nsec;
        times.creation = FileTimeFromTimespec(ts);
    }
    return times;
}

// ---- Open files across processes -----------------------------------------------------------------------

ShareGate::ShareGate() {
    fd_ = OpenTable();
    if (fd_ < 0)
        return;
    while (::flock(fd_, LOCK_EX) != 0) {
        if (errno != EINTR) {
            int err = errno;
            ::close(fd_);
            fd_ = -1;
            errno = err;
            return;
        }
    }
}

ShareGate::~ShareGate() {
    if (fd_ >= 0)
        ::close(fd_); // closing the description drops the flock
}

uint64_t ShareKeyOf(const struct stat& st) {
    // 2^56 keys of 8 slots keep every offset below 2^59.
    return Mix(Mix(static_cast<uint64_t>(st.st_dev)) ^ static_cast<uint64_t>(st.st_ino)) >> 8;
}

bool ShareHold::Acquire(uint64_t key, unsigned access, unsigned share) {
    Release();
    int fd = OpenTable();
    if (fd < 0)
        return false;
    auto take = [&](unsigned slot) {
        struct flock fl {};
        fl.l_type = F_RDLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = SlotOffset(key, slot);
        fl.l_len = 1;
        fl.l_pid = 0;
        return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
    };
    bool ok = take(kOpen);
    // A handle without read, write or delete access takes no part in sharing.
    if (ok && access) {
        const unsigned bits[] = {kShareRead, kShareWrite, kShareDelete};
        for (unsigned i = 0; i < 3 && ok; ++i) {
            if (access & bits[i])
                ok = take(kHasRead + i);
            if (ok && !(share & bits[i]))
                ok = take(kDeniesRead + i);
        }
    }
    if (!ok) {
        int err = errno;
        ::close(fd);
        errno = err;
        return false;
    }
    fd_ = fd;
    key_ = key;
    return true;
}

void ShareHold::Release() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

// A description's own locks do not conflict with its probe, so this hold does not count itself.
bool ShareHold::OthersOpen() const {
    return fd_ >= 0 && SlotHeld(fd_, key_, kOpen);
}

// Sharing must agree both ways: no existing holder may deny an access asked for, and none may
// already have an access the new open refuses to share. Asking for write fails if kDeniesWrite is
// held; not sharing read fails if kHasRead is held.
DWORD CheckShare(const ShareGate& gate, uint64_t key, unsigned access, unsigned share) {
    if (!access)
        return 0;
    const unsigned bits[] = {kShareRead, kShareWrite, kShareDelete};
    for (unsigned i = 0; i < 3; ++i) {
        if ((access & bits[i]) && SlotHeld(gate.Fd(), key, kDeniesRead + i))
            return ERROR_SHARING_VIOLATION;
        if (!(share & bits[i]) && SlotHeld(gate.Fd(), key, kHasRead + i))
            return ERROR_SHARING_VIOLATION;
    }
    return 0;
}

// The gate's descriptor holds no slot locks, so unlike OthersOpen this also counts a hold of the
// caller's own.
bool AnyOpen(const ShareGate& gate, uint64_t key) {
    return SlotHeld(gate.Fd(), key, kOpen);
}

Pending PendingState(uint64_t key) {
    FILE* f = std::fopen(PendingFile(key).c_str(), "rb");
    if (!f)
        return Pending::None;
    int c = std::fgetc(f);
    std::fclose(f);
    // Any first byte other than 'P', or an empty marker, reads as DeleteOnClose.
    return c == 'P' ? Pending::DeletePending : Pending::DeleteOnClose;
}

namespace {
// The creation time identifies the file of a marker beyond its inode, which the host reuses.
long long BirthOf(const std::string& host) {
    struct statx sx {};
    if (::statx(AT_FDCWD, host.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &sx) == 0 &&
        (sx.stx_mask & STATX_BTIME))
        return static_cast<long long>(sx.stx_btime.tv_sec) * 1000000000LL + sx.stx_btime.tv_nsec;
    // Zero means the birth time is unknown; SettleStalePending then relies on path, device and
    // inode.
    return 0;
}
} // namespace

void SetPending(uint64_t key, Pending state, const std::string& host) {
    if (state == Pending::None) {
        ClearPending(key);
        return;
    }
    std::string file = PendingFile(key);
    std::string tmp = file + ".new";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f && errno == ENOENT) {
        MakeStateDirs();
        f = std::fopen(tmp.c_str(), "wb");
    }
    if (f) {
        std::fprintf(f, "%c\n%lld\n%s\n", state == Pending::DeletePending ? 'P' : 'D', BirthOf(host),
                     host.c_str());
        std::fclose(f);
        ::rename(tmp.c_str(), file.c_str());
    }
}

void ClearPending(uint64_t key) {
    ::unlink(PendingFile(key).c_str());
}

// Returns true only if the file was deleted here; false covers no marker, a file still open, a
// marker for another file and a failed deletion.
bool SettleStalePending(const ShareGate& gate, uint64_t key, const std::string& host, const struct stat& st) {
    std::string markerFile = PendingFile(key);
    FILE* f = std::fopen(markerFile.c_str(), "rb");
    if (!f)
        return false;
    char kind = 0;
    long long birth = 0;
    std::string path;
    // The trailing space in the format consumes the newline after the birth time, so the loop
    // starts at the path.
    if (std::fscanf(f, "%c %lld ", &kind, &birth) == 2) {
        int c;
        while ((c = std::fgetc(f)) != EOF && c != '\n')
            path += static_cast<char>(c);
    }
    std::fclose(f);
    if (AnyOpen(gate, key))
        return false;
    // Nobody holds the file any more: the deletion is due. Only a file that is certainly the marker's
    // own goes; for any other the marker is merely stale.
    bool same = path == host && (birth == 0 || birth == BirthOf(host));
    struct stat now;
    bool deleted = false;
    // Device and inode must still match the caller's st, so a file newly created under the same
    // path is kept.
    if (same && ::lstat(host.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino)
        deleted = (S_ISDIR(now.st_mode) ? ::rmdir(host.c_str()) : ::unlink(host.c_str())) == 0;
    // The marker goes whether or not the deletion took place.
    ClearPending(key);
    return deleted;
}

// ---- Test hook -----------------------------------------------------------------------------------------

void SetWriteFileHook(WriteFileHook hook) {
    std::lock_guard lock(g_hookMutex);
    g_writeHook = std::move(hook);
}

DWORD AskWriteFileHook(const std::u16string& path, DWORD bytes) {
    WriteFileHook hook;
    {
        std::lock_guard lock(g_hookMutex);
        // The hook is copied so that it runs without the lock; a hook that installs another would
        // otherwise deadlock on the mutex.
        hook = g_writeHook;
    }
    return hook ? hook(path, bytes) : 0;
}

void SetFileTransferHook(FileTransferHook hook) {
    std::lock_guard lock(g_hookMutex);
    g_transferHook = std::move(hook);
}

DWORD AskFileTransferHook(bool write, const std::u16string& path, DWORD bytes) {
    FileTransferHook hook;
    {
        std::lock_guard lock(g_hookMutex);
        hook = g_transferHook;
    }
    if (!hook)
        return bytes;
    std::optional<DWORD> answer = hook(write, path, bytes);
    // The hook can only shorten a transfer: of 100 bytes, an answer of 40 gives 40, while 200 or
    // no answer gives 100.
    return answer && *answer < bytes ? *answer : bytes;
}

} // namespace winplat
