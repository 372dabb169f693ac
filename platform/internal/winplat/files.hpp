// Shared pieces of the file services: path resolution with Windows' error codes, file attributes and
// times, the owner-permission rule, and the cross-process table of open files (share modes and
// delete-on-close).
//
// Attributes: FILE_ATTRIBUTE_READONLY is the absence of every write bit of the host file's mode; the
// other stored attributes (HIDDEN, SYSTEM, ARCHIVE, TEMPORARY, ...) live in the extended attribute
// "user.winplat.attributes" as hexadecimal text. A file without that attribute reads as ARCHIVE (as
// files made by other programs do on Windows); a stored 0 reads as NORMAL. On a file system without
// user extended attributes only READONLY is kept.
//
// Open files: every handle of a file holds OFD read locks in "<root>/winplat/shares.lck" on a small
// range of bytes derived from the file's device and inode: one byte for "open", one per access it has
// (read, write, delete) and one per access it denies. A new open tests the bytes under an exclusive
// flock of the same file, so the test and the taking of the locks are one step for every process of
// the root. The kernel drops the locks of a process that dies, so the table never holds stale
// entries. A file whose deletion waits for its last handle has a marker in "<root>/winplat/pending";
// a marker whose file no handle holds any more is acted upon (the file deleted) by whoever meets it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <sys/stat.h>

#include <windows.h>

namespace winplat {

// ---- Paths ---------------------------------------------------------------------------------------------

struct ResolvedPath {
    std::u16string full; // full Windows form
    std::string host;    // host path
};

// Resolves a caller's path. "\\?\" paths may be long; others must be shorter than `limit` characters
// in their full form. False with the last error set (ERROR_INVALID_PARAMETER for NULL,
// ERROR_PATH_NOT_FOUND for an empty path, `tooLong` for a path of `limit` characters or more,
// ERROR_FILENAME_EXCED_RANGE for a name of more than 255, ERROR_INVALID_NAME for a name Windows rejects).
bool ResolvePath(LPCWSTR path, ResolvedPath& out, size_t limit = MAX_PATH,
                 DWORD tooLong = ERROR_PATH_NOT_FOUND);
// The error of a path that does not exist: ERROR_FILE_NOT_FOUND when its folder exists, otherwise
// ERROR_PATH_NOT_FOUND.
DWORD MissingPathError(const std::string& host);
// The host folder of a host path ("/" for a top-level name).
std::string HostParent(const std::string& host);

// ---- Permissions ---------------------------------------------------------------------------------------

// Whether the owner permission bits allow `bits` (S_IRUSR, S_IWUSR, S_IXUSR). For a process that is
// not root the host's own checks apply and this answers true; root passes every host check, so the
// layer honours the owner bits itself and a folder made unreadable is unreadable for every process.
bool OwnerAllows(const struct stat& st, mode_t bits);

// ---- Attributes and times ------------------------------------------------------------------------------

// Attributes kept in the extended attribute (everything but READONLY and DIRECTORY).
constexpr DWORD kStoredAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                                    FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

DWORD AttributesOf(const std::string& host, const struct stat& st);
// Stores the attributes other than READONLY (which the caller keeps in the mode).
void StoreAttributes(const std::string& host, DWORD attributes);
void StoreAttributesFd(int fd, DWORD attributes);
// READONLY on or off in the mode of a host file. False with errno set on failure.
bool SetReadOnlyMode(const std::string& host, const struct stat& st, bool readOnly);

struct FileTimes {
    int64_t creation = 0; // 100 ns units since 1601-01-01 UTC
    int64_t access = 0;
    int64_t write = 0;
};
// Times of a file, by its open descriptor when fd >= 0, else by its host path.
FileTimes TimesOf(const char* path, int fd, const struct stat& st);
int64_t FileTimeFromTimespec(const struct timespec& ts);
struct timespec TimespecFromFileTime(int64_t ft);
inline void ToFILETIME(int64_t v, FILETIME* ft) {
    ft->dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(v));
    ft->dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(v) >> 32);
}
inline int64_t FromFILETIME(const FILETIME& ft) {
    return static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

// ---- Open files across processes -----------------------------------------------------------------------

enum ShareBit : unsigned { kShareRead = 1, kShareWrite = 2, kShareDelete = 4 };

// Holds the process-crossing gate of the open-file table while it lives.
class ShareGate {
public:
    ShareGate();
    ~ShareGate();
    ShareGate(const ShareGate&) = delete;
    ShareGate& operator=(const ShareGate&) = delete;
    bool Ok() const { return fd_ >= 0; }
    int Fd() const { return fd_; }

private:
    int fd_ = -1;
};

// The entry of one handle in the open-file table. Its locks go when it is released or destroyed.
class ShareHold {
public:
    ShareHold() = default;
    ~ShareHold() { Release(); }
    ShareHold(const ShareHold&) = delete;
    ShareHold& operator=(const ShareHold&) = delete;
    // Takes the entry for access bits `access` allowing `share` (both ShareBit sets). With the gate
    // held. False with errno set when the table cannot be written.
    bool Acquire(uint64_t key, unsigned access, unsigned share);
    void Release();
    bool Held() const { return fd_ >= 0; }
    // Whether a handle other than this one holds the file open.
    bool OthersOpen() const;

private:
    int fd_ = -1;
    uint64_t key_ = 0;
};

uint64_t ShareKeyOf(const struct stat& st);
// With the gate held: whether a new handle with these access and share bits may open the file.
// Returns 0, or ERROR_SHARING_VIOLATION.
DWORD CheckShare(const ShareGate& gate, uint64_t key, unsigned access, unsigned share);
// With the gate held: whether any handle holds the file open.
bool AnyOpen(const ShareGate& gate, uint64_t key);

// Deletion waiting for the last handle. With the gate held.
enum class Pending { None, DeleteOnClose, DeletePending };
Pending PendingState(uint64_t key);
void SetPending(uint64_t key, Pending state, const std::string& host);
void ClearPending(uint64_t key);
// A marker whose file no handle holds open any more is due: deletes the file at `host` when it is
// certainly the marker's file (same path, inode and creation time), and the marker in any case.
// Returns true when the file was deleted.
bool SettleStalePending(const ShareGate& gate, uint64_t key, const std::string& host, const struct stat& st);

// ---- Test hook -----------------------------------------------------------------------------------------

// Asked before every WriteFile; returning an error code (such as ERROR_DISK_FULL) makes that write fail
// with it, writing nothing. An empty function clears it.
using WriteFileHook = std::function<DWORD(const std::u16string& path, DWORD bytes)>;
void SetWriteFileHook(WriteFileHook hook);
// The hook's answer for one write (0 when no hook is set).
DWORD AskWriteFileHook(const std::u16string& path, DWORD bytes);

// Asked before every ReadFile and WriteFile of a file with the bytes the call asks to move: an answer
// below that makes the call move only that many and succeed (a read that moves 0 bytes, as at the end of
// a file; a write that takes fewer bytes than it was given); std::nullopt leaves the call as it is. An
// empty function clears it.
using FileTransferHook =
    std::function<std::optional<DWORD>(bool write, const std::u16string& path, DWORD bytes)>;
void SetFileTransferHook(FileTransferHook hook);
// The bytes one call moves: `bytes`, or the hook's smaller answer.
DWORD AskFileTransferHook(bool write, const std::u16string& path, DWORD bytes);

} // namespace winplat
