// Files: CreateFile and the operations on file handles, deleting, copying and moving files, folders and
// attributes, over the host's POSIX files with Windows' semantics (share modes across processes,
// delete-on-close, last-error codes).
#include <winplat/codepage.hpp>
#include <winplat/files.hpp>
#include <winplat/handles.hpp>
#include <winplat/machine.hpp>
#include <winplat/text.hpp>

#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace winplat {
namespace {

// Execute access counts as reading: such an open takes part in share-read checks and gets a
// readable descriptor, although ReadFile itself insists on FILE_READ_DATA.
constexpr DWORD kReadRights = FILE_READ_DATA | FILE_EXECUTE;
// Either right is enough for WriteFile and FlushFileBuffers. SetEndOfFile and TRUNCATE_EXISTING
// ask for FILE_WRITE_DATA alone.
constexpr DWORD kWriteRights = FILE_WRITE_DATA | FILE_APPEND_DATA;
constexpr DWORD kValidAttributes = FILE_ATTRIBUTE_READONLY | kStoredAttributes;

class FileObject;

// Every open file of this process, so that the handles still open at exit are closed as Windows closes
// them when a process ends (delete-on-close files go, pending deletions are carried out).
std::mutex g_openMutex;
// The set is allocated once and never freed, so it still exists when the exit handler runs or when
// a late FileObject is destroyed. It holds plain pointers without owning them, and every use must
// hold g_openMutex.
std::set<FileObject*>& OpenFiles() {
    static auto* files = new std::set<FileObject*>();
    return *files;
}

// The state behind one successful CreateFileW. The handle table and each running operation hold it
// by shared_ptr, so a handle closed during a read or write does not take the descriptor away: the
// destructor waits for the last reference.
class FileObject : public KernelObject {
public:
    // Registration happens on construction, so an object whose CreateFileW later fails is also in
    // the set. Finish copes with that: it finds no hold and possibly no descriptor.
    FileObject() {
        std::lock_guard lock(g_openMutex);
        OpenFiles().insert(this);
    }
    // The object leaves the set before Finish runs, and g_openMutex is let go before the object's
    // own mutex is taken. FinishAtExit locks the two in nested order, so holding them the other
    // way round here could deadlock. Taking g_openMutex also makes the destructor wait while
    // FinishAtExit may still use the pointer.
    ~FileObject() override {
        {
            std::lock_guard lock(g_openMutex);
            OpenFiles().erase(this);
        }
        Finish();
    }

    // Leaves the open-file table: carries out a deletion that waits for the last handle.
    void Finish() {
        std::lock_guard lock(mutex);
        // Both the exit handler and the destructor can get here. The flag makes the second call do
        // nothing, so a descriptor number that has been reused is not closed by mistake.
        if (finished)
            return;
        finished = true;
        // After a fork the child has a copy of this object, but the deletion belongs to the
        // process that opened the file. The child only releases and closes its copy below. An
        // object that failed before taking its hold skips this part too.
        if (owner == ::getpid() && hold.Held()) {
            // The gate covers the look for other holders, the removal and the release of the hold,
            // so that these form one step for CreateFileW and DeleteEntry, which work under the
            // gate as well.
            ShareGate gate;
            Pending pending = PendingState(key);
            // The mark may come from another handle or from DeleteEntry, so a handle opened
            // without delete-on-close can be the one that removes the file.
            if (deleteOnClose || pending != Pending::None) {
                if (!hold.OthersOpen()) {
                    // The name may by now belong to a different file. It is removed only if device
                    // and inode still match the open descriptor.
                    struct stat now, mine;
                    if (::lstat(host.c_str(), &now) == 0 && ::fstat(fd, &mine) == 0 &&
                        now.st_dev == mine.st_dev && now.st_ino == mine.st_ino) {
                        // The result is not looked at: a folder that still has entries makes rmdir
                        // fail and stays.
                        if (directory)
                            ::rmdir(host.c_str());
                        else
                            ::unlink(host.c_str());
                    }
                    // Cleared even if the name no longer led to this file, because this was the
                    // last handle the mark waited for.
                    ClearPending(key);
                } else if (deleteOnClose) {
                    // Other handles remain, so the wish to delete outlives this object as a mark.
                    // From now on CreateFileW refuses new opens with ERROR_ACCESS_DENIED, and the
                    // last holder to finish removes the file.
                    SetPending(key, Pending::DeletePending, host);
                }
            }
            hold.Release();
        }
        // Covers the objects that skipped the block above, such as those in a forked child.
        hold.Release();
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }

    std::mutex mutex; // the file position of ReadFile, WriteFile and SetFilePointer
    int fd = -1;
    // Host path used for the open. Finish needs it to remove the entry, since a descriptor alone
    // cannot be unlinked.
    std::string host;
    // Full path in Windows form, handed to the transfer hooks.
    std::u16string path;
    // Rights after MapAccess, with the generic bits already replaced by specific ones, so
    // operations can test single FILE_ bits. Includes DELETE for delete-on-close.
    DWORD access = 0;
    // Upper half of dwFlagsAndAttributes only. Reads and writes test FILE_FLAG_OVERLAPPED in it.
    DWORD flags = 0;
    bool directory = false;
    bool deleteOnClose = false;
    bool finished = false;
    pid_t owner = 0;
    // Computed from the file's stat data and not from its name. Share checks and pending marks are
    // looked up by it.
    uint64_t key = 0;
    // This handle's entry in the share bookkeeping, taken as one of the last steps of CreateFileW.
    ShareHold hold;
};

// Calls Finish and leaves the objects alive: destroying one here would lock g_openMutex a second
// time and change the set during the loop.
void FinishAtExit() {
    std::lock_guard lock(g_openMutex);
    for (FileObject* file : OpenFiles())
        file->Finish();
}

// Called once an open has succeeded. The once flag keeps later opens from registering the handler
// again.
void RegisterExitHandler() {
    static std::once_flag once;
    std::call_once(once, [] { std::atexit(FinishAtExit); });
}

// Replaces generic rights by the file rights they stand for and keeps specific bits as given.
// GENERIC_READ | DELETE, for example, becomes FILE_GENERIC_READ | DELETE.
DWORD MapAccess(DWORD access) {
    DWORD mapped = access & ~static_cast<DWORD>(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL |
                                                MAXIMUM_ALLOWED);
    if (access & GENERIC_READ)
        mapped |= FILE_GENERIC_READ;
    if (access & GENERIC_WRITE)
        mapped |= FILE_GENERIC_WRITE;
    if (access & GENERIC_EXECUTE)
        mapped |= READ_CONTROL | FILE_READ_ATTRIBUTES | FILE_EXECUTE | SYNCHRONIZE;
    // MAXIMUM_ALLOWED is taken as full access and not as what the host would permit.
    // FILE_ALL_ACCESS contains DELETE, so such an open also needs the other handles to share
    // deletion.
    if (access & (GENERIC_ALL | MAXIMUM_ALLOWED))
        mapped |= FILE_ALL_ACCESS;
    return mapped;
}

// Translates rights into the sharing that other handles must grant. GENERIC_READ gives kShareRead
// alone, while an open for attributes only gives 0 and so demands nothing of the others.
unsigned ShareBitsOfAccess(DWORD access) {
    unsigned bits = 0;
    if (access & kReadRights)
        bits |= kShareRead;
    if (access & kWriteRights)
        bits |= kShareWrite;
    if (access & DELETE)
        bits |= kShareDelete;
    return bits;
}

// Sets the last error itself, so callers just return their failure value on null. The returned
// reference keeps the object alive for the whole operation.
std::shared_ptr<FileObject> Lookup(HANDLE h) {
    auto file = LookupHandleAs<FileObject>(h);
    if (!file)
        SetLastError(ERROR_INVALID_HANDLE);
    return file;
}

// Reads or writes all `count` bytes unless the file ends or an error occurs.
ssize_t FullRead(int fd, void* buf, size_t count, const off_t* offset) {
    size_t done = 0;
    while (done < count) {
        // With an offset the descriptor's position stays where it is; without one it advances. If
        // 10 bytes are wanted and the first call yields 4, the next asks for 6 at offset + 4.
        ssize_t n = offset ? ::pread(fd, static_cast<char*>(buf) + done, count - done,
                                     *offset + static_cast<off_t>(done))
                           : ::read(fd, static_cast<char*>(buf) + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Bytes already read are reported in preference to the error. The value -1 therefore
            // means that nothing was transferred.
            return done ? static_cast<ssize_t>(done) : -1;
        }
        // End of file: the caller gets a short count, or 0 if it was already at the end.
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

// Same scheme as FullRead. A result below `count` means that an error stopped the writing part
// way, which is why callers compare the two numbers.
ssize_t FullWrite(int fd, const void* buf, size_t count, const off_t* offset) {
    size_t done = 0;
    while (done < count) {
        ssize_t n = offset ? ::pwrite(fd, static_cast<const char*>(buf) + done, count - done,
                                      *offset + static_cast<off_t>(done))
                           : ::write(fd, static_cast<const char*>(buf) + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return done ? static_cast<ssize_t>(done) : -1;
        }
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

// An exhausted quota is reported like a full disk; other errors take the general mapping.
DWORD WriteError(int err) {
    if (err == ENOSPC || err == EDQUOT)
        return ERROR_DISK_FULL;
    return ErrorFromErrno(err);
}

// Removes a file or folder entry after the checks of DeleteFile and RemoveDirectory: a handle that
// does not share deletion refuses it; handles that do make the deletion wait for the last of them.
DWORD DeleteEntry(const ResolvedPath& path, const struct stat& st, bool directory) {
    ShareGate gate;
    if (!gate.Ok())
        return ErrorFromErrno(errno);
    uint64_t key = ShareKeyOf(st);
    // A true result means the entry is treated as gone, so there is nothing left to delete.
    // CreateFileW answers the same result by looking at the name again.
    if (SettleStalePending(gate, key, path.host, st))
        return ERROR_FILE_NOT_FOUND;
    // An earlier deletion already waits for the last handle; a second one is refused.
    if (PendingState(key) == Pending::DeletePending)
        return ERROR_ACCESS_DENIED;
    // The request itself offers every share mode, so only an open handle that withholds delete
    // sharing can cause a conflict.
    if (CheckShare(gate, key, kShareDelete, kShareRead | kShareWrite | kShareDelete) != 0)
        return ERROR_SHARING_VIOLATION;
    // The call succeeds at once, but the name stays until FileObject::Finish of the last handle
    // removes it. Folders do not take this path: they are removed now, even with handles open.
    if (!directory && AnyOpen(gate, key)) {
        SetPending(key, Pending::DeletePending, path.host);
        return 0;
    }
    int rc = directory ? ::rmdir(path.host.c_str()) : ::unlink(path.host.c_str());
    if (rc != 0) {
        // POSIX lets rmdir report a folder with entries by either of these codes.
        if (errno == ENOTEMPTY || errno == EEXIST)
            return ERROR_DIR_NOT_EMPTY;
        return ErrorFromErrno(errno);
    }
    // A DeleteOnClose mark passes the test for DeletePending above, so one may still be set for
    // this key.
    ClearPending(key);
    return 0;
}

// Lets BOOL functions set the error and leave in one statement: the false result converts to
// FALSE.
bool Fail(DWORD error) {
    SetLastError(error);
    return false;
}

HANDLE FailHandle(DWORD error) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

// Shared start of the ANSI entry points. Null is caught here because the conversion needs a
// string; the last error is set on failure.
bool Widen(LPCSTR s, std::u16string& out) {
    if (!s) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    out = AnsiToWide(s);
    return true;
}

} // namespace
} // namespace winplat

using namespace winplat;

extern "C" {

// Works in this order: check the arguments, take the gate, look at the name, then open an existing
// file or create a new one, and finally record the share hold and the handle. The gate stays held
// to the end, so the share check and the hold that follows from it cannot be separated by another
// open. Security attributes and template handle are ignored.
HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, LPSECURITY_ATTRIBUTES,
                          DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE) {
    DWORD disposition = dwCreationDisposition;
    // The dispositions run without gaps from CREATE_NEW (1) to TRUNCATE_EXISTING (5), so a range
    // test is enough.
    if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING)
        return FailHandle(ERROR_INVALID_PARAMETER);
    ResolvedPath path;
    if (!ResolvePath(lpFileName, path))
        return INVALID_HANDLE_VALUE;
    DWORD access = MapAccess(dwDesiredAccess);
    // Delete-on-close implies DELETE access. With that bit the share check fails if an open handle
    // does not share deletion.
    bool deleteOnClose = (dwFlagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) != 0;
    if (deleteOnClose)
        access |= DELETE;
    if (disposition == TRUNCATE_EXISTING && !(access & FILE_WRITE_DATA))
        return FailHandle(ERROR_INVALID_PARAMETER);
    DWORD share = dwShareMode & (FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    DWORD requested = dwFlagsAndAttributes & kValidAttributes;
    bool wantRead = (access & kReadRights) != 0;
    bool wantWrite = (access & kWriteRights) != 0;
    bool backup = (dwFlagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) != 0;

    ShareGate gate;
    if (!gate.Ok())
        return FailHandle(ErrorFromErrno(errno));

    // Created after the gate and therefore destroyed before it on a failing return. Finish then
    // closes any descriptor already stored, and takes no second gate as long as the hold has not
    // been acquired.
    auto file = std::make_shared<FileObject>();
    file->host = path.host;
    file->path = path.full;
    file->access = access;
    // The lower half carries attributes, which go into `requested` instead.
    file->flags = dwFlagsAndAttributes & 0xFFFF0000u;
    file->deleteOnClose = deleteOnClose;
    file->owner = ::getpid();
    DWORD successError = ERROR_SUCCESS;
    unsigned shareAccess = ShareBitsOfAccess(access);

    // Looking at the name and opening it are separate steps, and programs outside the gate can
    // change the file in between. Each `continue` starts again from a fresh stat; after eight
    // rounds the call gives up.
    for (int attempt = 0;; ++attempt) {
        if (attempt == 8)
            return FailHandle(ERROR_SHARING_VIOLATION); // the file keeps changing under us
        struct stat st;
        bool exists = ::stat(path.host.c_str(), &st) == 0;
        // ENOTDIR means that a component in the middle of the path is not a folder.
        if (!exists && errno != ENOENT)
            return FailHandle(errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
        if (exists) {
            uint64_t key = ShareKeyOf(st);
            // The entry may have changed, so look at the name again; if it is gone, the code for a
            // missing file takes over.
            if (SettleStalePending(gate, key, path.host, st))
                continue;
            if (PendingState(key) == Pending::DeletePending)
                return FailHandle(ERROR_ACCESS_DENIED);
            if (disposition == CREATE_NEW)
                return FailHandle(ERROR_FILE_EXISTS);
            bool dir = S_ISDIR(st.st_mode);
            bool truncate = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
            // Folders open only with FILE_FLAG_BACKUP_SEMANTICS and can never be truncated.
            if (dir) {
                if (!backup || truncate)
                    return FailHandle(ERROR_ACCESS_DENIED);
            } else {
                DWORD attributes = AttributesOf(path.host, st);
                // Delete-on-close is refused as well, in line with DeleteFileW, which does not
                // remove read-only files.
                if ((attributes & FILE_ATTRIBUTE_READONLY) && (wantWrite || truncate || deleteOnClose))
                    return FailHandle(ERROR_ACCESS_DENIED);
                // CREATE_ALWAYS must name the hidden and system attributes the file already has.
                // Overwriting a hidden file with FILE_ATTRIBUTE_NORMAL is denied; with
                // FILE_ATTRIBUTE_HIDDEN it passes. TRUNCATE_EXISTING keeps the attributes and is
                // not tested.
                if (disposition == CREATE_ALWAYS &&
                    (((attributes & FILE_ATTRIBUTE_HIDDEN) && !(requested & FILE_ATTRIBUTE_HIDDEN)) ||
                     ((attributes & FILE_ATTRIBUTE_SYSTEM) && !(requested & FILE_ATTRIBUTE_SYSTEM))))
                    return FailHandle(ERROR_ACCESS_DENIED);
                if ((wantRead && !OwnerAllows(st, S_IRUSR)) ||
                    ((wantWrite || truncate) && !OwnerAllows(st, S_IWUSR)))
                    return FailHandle(ERROR_ACCESS_DENIED);
            }
            // Truncating changes the contents, so it counts as writing here even if the caller
            // asked only to read. The hold taken later leaves this bit out, because the truncation
            // is over by then.
            unsigned checkBits = shareAccess | (truncate ? kShareWrite : 0u);
            if (DWORD err = CheckShare(gate, key, checkBits, share))
                return FailHandle(err);
            // ftruncate needs a writable descriptor. CREATE_ALWAYS with GENERIC_READ thus opens
            // with O_RDWR, and so does CREATE_ALWAYS without read or write access; only pure
            // writing gets O_WRONLY.
            int oflags = O_CLOEXEC | O_NOCTTY;
            if (dir)
                oflags |= O_RDONLY | O_DIRECTORY;
            else if (wantWrite || truncate)
                oflags |= wantRead || !wantWrite ? O_RDWR : O_WRONLY;
            else
                oflags |= O_RDONLY;
            // Append right without write right: the host then puts each write at the end.
            // GENERIC_WRITE maps to both rights and so keeps a movable position.
            if (!dir && (access & FILE_APPEND_DATA) && !(access & FILE_WRITE_DATA))
                oflags |= O_APPEND;
            int fd = ::open(path.host.c_str(), oflags);
            // An open for attributes only must work on a file that cannot be read. O_PATH needs no
            // read permission on the file and still serves fstat.
            if (fd < 0 && errno == EACCES && !wantRead && !wantWrite && !truncate)
                fd = ::open(path.host.c_str(), O_PATH | O_CLOEXEC);
            if (fd < 0) {
                // The file vanished between stat and open; the next round treats it as missing.
                if (errno == ENOENT)
                    continue;
                return FailHandle(ErrorFromErrno(errno));
            }
            struct stat opened;
            // All checks so far were made for the inode in `st`. If the name now leads to another
            // one, they say nothing about the opened file, so start over.
            if (::fstat(fd, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
                ::close(fd);
                continue;
            }
            // From here the object owns the descriptor, and failing returns leave the closing to
            // its destructor.
            file->fd = fd;
            file->directory = dir;
            file->key = key;
            // Done only now, and not by O_TRUNC in the open, so that no contents are lost before
            // the file's identity is confirmed.
            if (truncate) {
                if (::ftruncate(fd, 0) != 0)
                    return FailHandle(ErrorFromErrno(errno));
                // CREATE_ALWAYS gives the file the requested attributes plus archive, while
                // TRUNCATE_EXISTING leaves them alone. Read-only takes away the write bits, so
                // 0644 becomes 0444; the descriptor already open can still write.
                if (disposition == CREATE_ALWAYS) {
                    StoreAttributesFd(fd, requested | FILE_ATTRIBUTE_ARCHIVE);
                    if (requested & FILE_ATTRIBUTE_READONLY)
                        ::fchmod(fd, opened.st_mode & 07777 & ~static_cast<mode_t>(0222));
                }
            }
            // The open succeeds all the same; this last error tells the caller that the file was
            // there before.
            if (disposition == OPEN_ALWAYS || disposition == CREATE_ALWAYS)
                successError = ERROR_ALREADY_EXISTS;
            break;
        }
        // The file does not exist.
        if (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING)
            return FailHandle(MissingPathError(path.host));
        std::string parent = HostParent(path.host);
        struct stat pst;
        if (::stat(parent.c_str(), &pst) != 0 || !S_ISDIR(pst.st_mode))
            return FailHandle(ERROR_PATH_NOT_FOUND);
        // A new entry needs write and search permission on the folder that receives it.
        if (!OwnerAllows(pst, S_IWUSR | S_IXUSR))
            return FailHandle(ERROR_ACCESS_DENIED);
        // A trailing backslash names a folder, and this function creates files only.
        if (!path.full.empty() && path.full.back() == u'\\')
            return FailHandle(ERROR_INVALID_NAME);
        // O_EXCL makes the host decide who creates the file. If someone else was first, EEXIST
        // leads to another round, which handles the file as an existing one.
        int oflags = O_CLOEXEC | O_NOCTTY | O_CREAT | O_EXCL;
        oflags |= wantWrite ? (wantRead ? O_RDWR : O_WRONLY) : O_RDWR;
        if ((access & FILE_APPEND_DATA) && !(access & FILE_WRITE_DATA))
            oflags |= O_APPEND;
        int fd = ::open(path.host.c_str(), oflags, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            // ENOENT while creating means that the parent folder disappeared after the check
            // above.
            return FailHandle(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
        }
        struct stat created;
        ::fstat(fd, &created);
        // Stored while the file still has its write bits, which the next step may clear.
        StoreAttributesFd(fd, requested | FILE_ATTRIBUTE_ARCHIVE);
        if (requested & FILE_ATTRIBUTE_READONLY)
            ::fchmod(fd, created.st_mode & 07777 & ~static_cast<mode_t>(0222));
        file->fd = fd;
        file->key = ShareKeyOf(created);
        break;
    }
    // Recorded before the gate is released, so that the next open is checked against this handle.
    if (!file->hold.Acquire(file->key, shareAccess, share))
        return FailHandle(ErrorFromErrno(errno));
    // Finish treats any mark as a reason to delete, so the file goes even if another handle turns
    // out to be the last. An existing mark is kept.
    if (deleteOnClose && PendingState(file->key) == Pending::None)
        SetPending(file->key, Pending::DeleteOnClose, file->host);
    RegisterExitHandler();
    HANDLE h = InsertHandle(file);
    // Set after all other calls, so that none of them can overwrite the value the caller is to
    // see.
    SetLastError(successError);
    return h;
}

HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) {
    std::u16string name;
    if (!Widen(lpFileName, name))
        return INVALID_HANDLE_VALUE;
    return CreateFileW(name.c_str(), dwDesiredAccess, dwShareMode, lpSecurityAttributes,
                       dwCreationDisposition, dwFlagsAndAttributes, hTemplateFile);
}

BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                     LPOVERLAPPED lpOverlapped) {
    // Cleared first, so that a failing call reports no bytes.
    if (lpNumberOfBytesRead)
        *lpNumberOfBytesRead = 0;
    auto file = Lookup(hFile);
    if (!file)
        return FALSE;
    if (file->directory)
        return Fail(ERROR_INVALID_FUNCTION);
    if (!(file->access & FILE_READ_DATA))
        return Fail(ERROR_ACCESS_DENIED);
    if (nNumberOfBytesToRead && !lpBuffer)
        return Fail(ERROR_INVALID_PARAMETER);
    // The hook's answer replaces the count for the rest of the call, including the end-of-file
    // test below.
    nNumberOfBytesToRead = AskFileTransferHook(false, file->path, nNumberOfBytesToRead);
    std::lock_guard lock(file->mutex);
    ssize_t n;
    if (lpOverlapped) {
        // Joins two 32-bit halves: OffsetHigh 1 and Offset 0x10 give 0x100000010.
        off_t offset = static_cast<off_t>((static_cast<uint64_t>(lpOverlapped->OffsetHigh) << 32) |
                                          lpOverlapped->Offset);
        n = FullRead(file->fd, lpBuffer, nNumberOfBytesToRead, &offset);
        if (n < 0)
            return Fail(ErrorFromErrno(errno));
        // The transfer is complete at this point, even on an overlapped handle, so the result
        // fields can be filled in before returning.
        lpOverlapped->Internal = 0;
        lpOverlapped->InternalHigh = static_cast<ULONG_PTR>(n);
        // A synchronous handle moves its position past what was read.
        if (!(file->flags & FILE_FLAG_OVERLAPPED))
            ::lseek(file->fd, offset + n, SEEK_SET);
        if (lpNumberOfBytesRead)
            *lpNumberOfBytesRead = static_cast<DWORD>(n);
        // Signalled before the end-of-file test, so a waiting thread wakes in that case too.
        if (file->flags & FILE_FLAG_OVERLAPPED) {
            if (lpOverlapped->hEvent)
                SetEvent(lpOverlapped->hEvent);
        }
        // With an OVERLAPPED structure, reading at the end fails with ERROR_HANDLE_EOF. Without
        // one, the path below returns TRUE with a count of 0.
        if (n == 0 && nNumberOfBytesToRead > 0) {
            lpOverlapped->Internal = 0xC0000011; // STATUS_END_OF_FILE
            return Fail(ERROR_HANDLE_EOF);
        }
        return TRUE;
    }
    n = FullRead(file->fd, lpBuffer, nNumberOfBytesToRead, nullptr);
    if (n < 0)
        return Fail(ErrorFromErrno(errno));
    if (lpNumberOfBytesRead)
        *lpNumberOfBytesRead = static_cast<DWORD>(n);
    return TRUE;
}

BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                      LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) {
    if (lpNumberOfBytesWritten)
        *lpNumberOfBytesWritten = 0;
    auto file = Lookup(hFile);
    if (!file)
        return FALSE;
    if (file->directory)
        return Fail(ERROR_INVALID_FUNCTION);
    if (!(file->access & kWriteRights))
        return Fail(ERROR_ACCESS_DENIED);
    if (nNumberOfBytesToWrite && !lpBuffer)
        return Fail(ERROR_INVALID_PARAMETER);
    // A nonzero answer is the error with which the write is refused, before anything is written.
    if (DWORD err = AskWriteFileHook(file->path, nNumberOfBytesToWrite))
        return Fail(err);
    // The count returned here is also what the completeness test at the end compares with, so a
    // transfer shortened by the hook still succeeds.
    nNumberOfBytesToWrite = AskFileTransferHook(true, file->path, nNumberOfBytesToWrite);
    std::lock_guard lock(file->mutex);
    ssize_t n;
    if (lpOverlapped) {
        // An offset with all bits set in both halves asks for writing at the end of the file,
        // whose place is then taken from the current size.
        bool append = lpOverlapped->Offset == 0xFFFFFFFFu && lpOverlapped->OffsetHigh == 0xFFFFFFFFu;
        off_t offset;
        if (append) {
            struct stat st;
            if (::fstat(file->fd, &st) != 0)
                return Fail(ErrorFromErrno(errno));
            offset = st.st_size;
        } else {
            offset = static_cast<off_t>((static_cast<uint64_t>(lpOverlapped->OffsetHigh) << 32) |
                                        lpOverlapped->Offset);
        }
        n = FullWrite(file->fd, lpBuffer, nNumberOfBytesToWrite, &offset);
        if (n < 0)
            return Fail(WriteError(errno));
        lpOverlapped->Internal = 0;
        lpOverlapped->InternalHigh = static_cast<ULONG_PTR>(n);
        // As in ReadFile, a synchronous handle ends up just past the bytes transferred; an
        // overlapped one signals its event instead.
        if (!(file->flags & FILE_FLAG_OVERLAPPED))
            ::lseek(file->fd, offset + n, SEEK_SET);
        else if (lpOverlapped->hEvent)
            SetEvent(lpOverlapped->hEvent);
    } else {
        n = FullWrite(file->fd, lpBuffer, nNumberOfBytesToWrite, nullptr);
        if (n < 0)
            return Fail(WriteError(errno));
    }
    // Stored before the test for a short write, so that a caller who gets an error still learns
    // how much was written.
    if (lpNumberOfBytesWritten)
        *lpNumberOfBytesWritten = static_cast<DWORD>(n);
    if (static_cast<DWORD>(n) < nNumberOfBytesToWrite)
        return Fail(WriteError(errno));
    return TRUE;
}

// Works out the absolute target first and moves only when it is valid, so a refused move leaves
// the position unchanged. Targets past the end of the file are allowed.
BOOL WINAPI SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, PLARGE_INTEGER lpNewFilePointer,
                             DWORD dwMoveMethod) {
    auto file = Lookup(hFile);
    if (!file)
        return FALSE;
    if (dwMoveMethod > FILE_END)
        return Fail(ERROR_INVALID_PARAMETER);
    std::lock_guard lock(file->mutex);
    int64_t base = 0;
    if (dwMoveMethod == FILE_CURRENT) {
        off_t cur = ::lseek(file->fd, 0, SEEK_CUR);
        if (cur < 0)
            return Fail(ErrorFromErrno(errno));
        base = cur;
    } else if (dwMoveMethod == FILE_END) {
        struct stat st;
        if (::fstat(file->fd, &st) != 0)
            return Fail(ErrorFromErrno(errno));
        base = st.st_size;
    }
    int64_t target;
    // Catches sums beyond 64 bits before they can wrap round to a valid-looking position.
    if (__builtin_add_overflow(base, static_cast<int64_t>(liDistanceToMove.QuadPart), &target))
        return Fail(ERROR_INVALID_PARAMETER);
    // From position 10 a move by -20 gives -10 and fails with ERROR_NEGATIVE_SEEK.
    if (target < 0)
        return Fail(ERROR_NEGATIVE_SEEK);
    if (::lseek(file->fd, static_cast<off_t>(target), SEEK_SET) < 0)
        return Fail(ErrorFromErrno(errno));
    if (lpNewFilePointer)
        lpNewFilePointer->QuadPart = target;
    return TRUE;
}

DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh,
                            DWORD dwMoveMethod) {
    LARGE_INTEGER distance;
    // With a high part, the low part counts as unsigned: high 0 and low -1 mean +4294967295.
    // Without it, the low part is a signed distance and -1 means one byte back. The casts to DWORD
    // keep a negative low part from filling the upper half with ones.
    if (lpDistanceToMoveHigh)
        distance.QuadPart =
            static_cast<int64_t>((static_cast<uint64_t>(static_cast<DWORD>(*lpDistanceToMoveHigh)) << 32) |
                                 static_cast<DWORD>(lDistanceToMove));
    else
        distance.QuadPart = lDistanceToMove;
    auto file = Lookup(hFile);
    if (!file)
        return INVALID_SET_FILE_POINTER;
    if (!lpDistanceToMoveHigh) {
        // Without the high part the new position must fit in 32 bits; test before moving.
        LARGE_INTEGER cur, zero;
        // A move by zero from the current position yields the position to go back to.
        zero.QuadPart = 0;
        if (!SetFilePointerEx(hFile, zero, &cur, FILE_CURRENT))
            return INVALID_SET_FILE_POINTER;
        LARGE_INTEGER moved;
        if (!SetFilePointerEx(hFile, distance, &moved, dwMoveMethod))
            return INVALID_SET_FILE_POINTER;
        // 0xFFFFFFFF is the failure value, so 0xFFFFFFFE is the highest position that can be
        // returned. The move has been made by now and is undone: from 0xFFFFFFF0, a move by 0x20
        // reaches 0x100000010 and is taken back.
        if (moved.QuadPart > 0xFFFFFFFELL) {
            SetFilePointerEx(hFile, cur, nullptr, FILE_BEGIN);
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_SET_FILE_POINTER;
        }
        return static_cast<DWORD>(moved.QuadPart);
    }
    LARGE_INTEGER moved;
    if (!SetFilePointerEx(hFile, distance, &moved, dwMoveMethod))
        return INVALID_SET_FILE_POINTER;
    *lpDistanceToMoveHigh = static_cast<LONG>(static_cast<uint64_t>(moved.QuadPart) >> 32);
    // Position 0x1FFFFFFFF, for example, has high part 1 and a low part equal to
    // INVALID_SET_FILE_POINTER.
    DWORD low = static_cast<DWORD>(static_cast<uint64_t>(moved.QuadPart));
    if (low == INVALID_SET_FILE_POINTER)
        SetLastError(NO_ERROR); // tells the caller that this is a position, not a failure
    return low;
}

// Cuts the file at the current position, or extends it if the position lies past the end. The
// append right alone does not suffice.
BOOL WINAPI SetEndOfFile(HANDLE hFile) {
    auto file = Lookup(hFile);
    if (!file)
        return FALSE;
    if (file->directory || !(file->access & FILE_WRITE_DATA))
        return Fail(ERROR_ACCESS_DENIED);
    // Keeps another thread from moving this handle's position between reading it and using it as
    // the new size.
    std::lock_guard lock(file->mutex);
    off_t cur = ::lseek(file->fd, 0, SEEK_CUR);
    if (cur < 0 || ::ftruncate(file->fd, cur) != 0)
        return Fail(WriteError(errno));
    return TRUE;
}

BOOL WINAPI GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize) {
    auto file = Lookup(hFile);
    if (!file)
        return FALSE;
    if (!lpFileSize)
        return Fail(ERROR_INVALID_PARAMETER);
    struct stat st;
    if (::fstat(file->fd, &st) != 0)
        return Fail(ErrorFromErrno(errno));
    // Folders have a size on the host, but report 0 here.
    lpFileSize->QuadPart = file->directory ? 0 : static_cast<int64_t>(st.st_size);
    return TRUE;
}

DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(hFile, &size))
        return INVALID_FILE_SIZE;
    if (lpFileSizeHigh)
        *lpFileSizeHigh = static_cast<DWORD>(static_cast<uint64_t>(size.QuadPart) >> 32);
    DWORD low = static_cast<DWORD>(static_cast<uint64_t>(size.QuadPart));
    // A size such as 0x1FFFFFFFF has a low half that looks like failure. Clearing the last error
    // lets the caller tell the two apart.
    if (low == INVALID_FILE_SIZE)
        SetLastError(NO_ERROR);
    return low;
}

BOOL WINAPI FlushFileBuffers(HANDLE hFile) {
    auto file = Lookup(hFile);
    if (!file)
        return FALSE;
    if (!(file->access & kWriteRights))
        return Fail(ERROR_ACCESS_DENIED);
    // EINVAL means that the descriptor does not support syncing, so there is nothing to flush and
    // the call succeeds.
    if (::fsync(file->fd) != 0 && errno != EINVAL)
        return Fail(WriteError(errno));
    return TRUE;
}

BOOL WINAPI GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime,
                        LPFILETIME lpLastWriteTime) {
    auto file = Lookup(hFile);
    if (!file)
        return FALSE;
    struct stat st;
    if (::fstat(file->fd, &st) != 0)
        return Fail(ErrorFromErrno(errno));
    // Asked by descriptor with no path, so the times are those of the open file whatever its name
    // now leads to.
    FileTimes times = TimesOf(nullptr, file->fd, st);
    if (lpCreationTime)
        ToFILETIME(times.creation, lpCreationTime);
    if (lpLastAccessTime)
        ToFILETIME(times.access, lpLastAccessTime);
    if (lpLastWriteTime)
        ToFILETIME(times.write, lpLastWriteTime);
    return TRUE;
}

BOOL WINAPI SetFileTime(HANDLE hFile, const FILETIME* lpCreationTime, const FILETIME* lpLastAccessTime,
                        const FILETIME* lpLastWriteTime) {
    (void)lpCreationTime; // the host keeps no settable creation time
    auto file = Lookup(hFile);
    if (!file)
        return FALSE;
    if (!(file->access & FILE_WRITE_ATTRIBUTES))
        return Fail(ERROR_ACCESS_DENIED);
    // Turns one argument into the form futimens expects; UTIME_OMIT makes the host skip that time.
    auto pick = [](const FILETIME* ft) {
        struct timespec ts {};
        int64_t v = ft ? FromFILETIME(*ft) : 0;
        // NULL, 0 and -1 leave a time as it is.
        if (!ft || v == 0 || v == -1)
            ts.tv_nsec = UTIME_OMIT;
        else
            ts = TimespecFromFileTime(v);
        return ts;
    };
    // futimens takes the access time first and the modification time second.
    struct timespec times[2] = {pick(lpLastAccessTime), pick(lpLastWriteTime)};
    if (::futimens(file->fd, times) != 0)
        return Fail(ErrorFromErrno(errno));
    return TRUE;
}

DWORD WINAPI GetFileType(HANDLE hFile) {
    auto file = LookupHandleAs<FileObject>(hFile);
    if (!file) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FILE_TYPE_UNKNOWN;
    }
    struct stat st;
    if (::fstat(file->fd, &st) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FILE_TYPE_UNKNOWN;
    }
    // Cleared on success, so that a caller can tell a valid answer from a failed call by the last
    // error.
    SetLastError(NO_ERROR);
    if (S_ISCHR(st.st_mode))
        return FILE_TYPE_CHAR;
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))
        return FILE_TYPE_PIPE;
    return FILE_TYPE_DISK;
}

BOOL WINAPI DeleteFileW(LPCWSTR lpFileName) {
    ResolvedPath path;
    if (!ResolvePath(lpFileName, path))
        return FALSE;
    struct stat st;
    // lstat looks at the entry itself, so deleting a symbolic link removes the link and not its
    // target.
    if (::lstat(path.host.c_str(), &st) != 0)
        return Fail(errno == ENOENT    ? MissingPathError(path.host)
                    : errno == ENOTDIR ? ERROR_PATH_NOT_FOUND
                                       : ErrorFromErrno(errno));
    if (S_ISDIR(st.st_mode))
        return Fail(ERROR_ACCESS_DENIED);
    if (AttributesOf(path.host, st) & FILE_ATTRIBUTE_READONLY)
        return Fail(ERROR_ACCESS_DENIED);
    struct stat pst;
    // Removing an entry is a matter of the folder's permissions, not the file's. If the folder
    // cannot be examined, the decision is left to DeleteEntry.
    if (::stat(HostParent(path.host).c_str(), &pst) == 0 && !OwnerAllows(pst, S_IWUSR | S_IXUSR))
        return Fail(ERROR_ACCESS_DENIED);
    if (DWORD err = DeleteEntry(path, st, false))
        return Fail(err);
    return TRUE;
}

BOOL WINAPI DeleteFileA(LPCSTR lpFileName) {
    std::u16string name;
    if (!Widen(lpFileName, name))
        return FALSE;
    return DeleteFileW(name.c_str());
}

BOOL WINAPI CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists) {
    // Write sharing is withheld: the copy fails if someone has the source open for writing, and
    // nobody can start writing to it through CreateFileW meanwhile.
    HANDLE src = CreateFileW(lpExistingFileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    if (src == INVALID_HANDLE_VALUE)
        return FALSE;
    auto source = LookupHandleAs<FileObject>(src);
    struct stat sst;
    ::fstat(source->fd, &sst);
    DWORD attributes = AttributesOf(source->host, sst) & kValidAttributes;
    // The target shares nothing while it is incomplete. Read-only is held back here and applied
    // after the data has been written.
    HANDLE dst =
        CreateFileW(lpNewFileName, GENERIC_WRITE, 0, nullptr, bFailIfExists ? CREATE_NEW : CREATE_ALWAYS,
                    attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY), nullptr);
    if (dst == INVALID_HANDLE_VALUE) {
        // Saved because CloseHandle may change the last error.
        DWORD err = GetLastError();
        CloseHandle(src);
        SetLastError(err);
        return FALSE;
    }
    auto target = LookupHandleAs<FileObject>(dst);
    std::vector<char> buf(1 << 16);
    DWORD err = 0;
    for (;;) {
        // Copies in blocks of 64 KiB straight between the descriptors, so the hooks of ReadFile
        // and WriteFile are not consulted.
        ssize_t n = FullRead(source->fd, buf.data(), buf.size(), nullptr);
        if (n < 0) {
            err = ErrorFromErrno(errno);
            break;
        }
        if (n == 0)
            break;
        if (FullWrite(target->fd, buf.data(), static_cast<size_t>(n), nullptr) != n) {
            err = WriteError(errno);
            break;
        }
    }
    if (!err) {
        // The copy keeps the last-write time and the attributes of its source.
        struct timespec times[2] = {sst.st_atim, sst.st_mtim};
        ::futimens(target->fd, times);
        struct stat tst;
        if ((attributes & FILE_ATTRIBUTE_READONLY) && ::fstat(target->fd, &tst) == 0)
            ::fchmod(target->fd, tst.st_mode & 07777 & ~static_cast<mode_t>(0222));
    }
    // The name is copied because the object is about to go. Both references must be dropped before
    // CloseHandle; otherwise the descriptors and share holds would outlive the closing of the
    // handles.
    std::string targetHost = target->host;
    target.reset();
    source.reset();
    CloseHandle(dst);
    CloseHandle(src);
    // An incomplete copy is removed, and the error that stopped it is reported.
    if (err) {
        ::unlink(targetHost.c_str());
        return Fail(err);
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL WINAPI MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags) {
    ResolvedPath from, to;
    if (!ResolvePath(lpExistingFileName, from))
        return FALSE;
    if (!lpNewFileName)
        return Fail(ERROR_INVALID_PARAMETER); // deletion at restart is not offered
    if (!ResolvePath(lpNewFileName, to))
        return FALSE;
    struct stat sst;
    if (::lstat(from.host.c_str(), &sst) != 0)
        return Fail(errno == ENOENT ? MissingPathError(from.host) : ErrorFromErrno(errno));
    std::string parent = HostParent(to.host);
    struct stat pst;
    if (::stat(parent.c_str(), &pst) != 0 || !S_ISDIR(pst.st_mode))
        return Fail(ERROR_PATH_NOT_FOUND);
    struct stat fpst;
    // A rename changes both the folder the entry leaves and the one it enters, so both need write
    // and search permission.
    if ((::stat(HostParent(from.host).c_str(), &fpst) == 0 && !OwnerAllows(fpst, S_IWUSR | S_IXUSR)) ||
        !OwnerAllows(pst, S_IWUSR | S_IXUSR))
        return Fail(ERROR_ACCESS_DENIED);
    std::string targetHost = to.host;
    struct stat dst;
    bool crossDevice = false;
    {
        // The block ends the gate before a copy to another file system starts, since CreateFileW
        // and DeleteEntry take the gate themselves.
        ShareGate gate;
        if (!gate.Ok())
            return Fail(ErrorFromErrno(errno));
        uint64_t key = ShareKeyOf(sst);
        // Moving counts as deleting the old name, so every open handle on the source must share
        // deletion.
        if (CheckShare(gate, key, kShareDelete, kShareRead | kShareWrite | kShareDelete) != 0)
            return Fail(ERROR_SHARING_VIOLATION);
        if (::lstat(to.host.c_str(), &dst) == 0) {
            if (dst.st_dev == sst.st_dev && dst.st_ino == sst.st_ino) {
                // Only the case of the name changes: rename to the name as given.
                size_t sep = to.full.find_last_of(u'\\');
                // The last part of the path as the caller wrote it replaces the existing spelling:
                // for C:\Dir\NAME.txt that is NAME.txt.
                targetHost = parent + "/" + Utf16ToUtf8(to.full.substr(sep + 1));
            } else {
                uint64_t dkey = ShareKeyOf(dst);
                // Settling may remove the old target, so the name is examined again and the
                // replace rules apply only if something is still there.
                SettleStalePending(gate, dkey, to.host, dst);
                if (::lstat(to.host.c_str(), &dst) == 0) {
                    if (!(dwFlags & MOVEFILE_REPLACE_EXISTING))
                        return Fail(ERROR_ALREADY_EXISTS);
                    // Replacing works from file to file only; a folder on either side is refused.
                    if (S_ISDIR(dst.st_mode) || S_ISDIR(sst.st_mode))
                        return Fail(ERROR_ACCESS_DENIED);
                    if (AttributesOf(to.host, dst) & FILE_ATTRIBUTE_READONLY)
                        return Fail(ERROR_ACCESS_DENIED);
                    // A target that is open in any way is not replaced, whatever its handles
                    // share.
                    if (AnyOpen(gate, dkey))
                        return Fail(ERROR_ACCESS_DENIED);
                }
            }
        }
        if (::rename(from.host.c_str(), targetHost.c_str()) != 0) {
            // EXDEV says that the two names lie on different file systems. Only files can then be
            // moved, by copying, and only if the caller allowed it.
            if (errno != EXDEV)
                return Fail(errno == ENOTEMPTY || errno == EEXIST ? ERROR_ALREADY_EXISTS
                                                                  : ErrorFromErrno(errno));
            if (!(dwFlags & MOVEFILE_COPY_ALLOWED) || S_ISDIR(sst.st_mode))
                return Fail(ERROR_NOT_SAME_DEVICE);
            crossDevice = true;
        }
    }
    if (crossDevice) {
        // Another file system: copy, then delete the source.
        if (!CopyFileW(from.full.c_str(), to.full.c_str(), !(dwFlags & MOVEFILE_REPLACE_EXISTING)))
            return FALSE;
        if (!DeleteFileW(from.full.c_str())) {
            // The source could not be removed, so the copy is taken back to avoid leaving two
            // files. The first error is saved because the second deletion can overwrite it.
            DWORD err = GetLastError();
            DeleteFileW(to.full.c_str());
            return Fail(err);
        }
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL WINAPI MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName) {
    // Moves across file systems are allowed, but an existing target is not replaced.
    return MoveFileExW(lpExistingFileName, lpNewFileName, MOVEFILE_COPY_ALLOWED);
}

BOOL WINAPI CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES) {
    ResolvedPath path;
    // Folders leave room for a file name of 8.3 characters within MAX_PATH.
    if (!ResolvePath(lpPathName, path, MAX_PATH - 12, ERROR_FILENAME_EXCED_RANGE))
        return FALSE;
    struct stat st;
    // lstat also finds a symbolic link without a target, so such a name counts as taken.
    if (::lstat(path.host.c_str(), &st) == 0)
        return Fail(ERROR_ALREADY_EXISTS);
    std::string parent = HostParent(path.host);
    struct stat pst;
    if (::stat(parent.c_str(), &pst) != 0 || !S_ISDIR(pst.st_mode))
        return Fail(ERROR_PATH_NOT_FOUND);
    if (!OwnerAllows(pst, S_IWUSR | S_IXUSR))
        return Fail(ERROR_ACCESS_DENIED);
    // The host's umask still reduces this mode. EEXIST can occur despite the check above if
    // someone else creates the name in between.
    if (::mkdir(path.host.c_str(), 0777) != 0)
        return Fail(errno == EEXIST   ? ERROR_ALREADY_EXISTS
                    : errno == ENOENT ? ERROR_PATH_NOT_FOUND
                                      : ErrorFromErrno(errno));
    return TRUE;
}

BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes) {
    std::u16string name;
    if (!Widen(lpPathName, name))
        return FALSE;
    return CreateDirectoryW(name.c_str(), lpSecurityAttributes);
}

BOOL WINAPI RemoveDirectoryW(LPCWSTR lpPathName) {
    ResolvedPath path;
    if (!ResolvePath(lpPathName, path))
        return FALSE;
    struct stat st;
    if (::lstat(path.host.c_str(), &st) != 0)
        return Fail(errno == ENOENT ? MissingPathError(path.host) : ErrorFromErrno(errno));
    // The entry itself is examined, so a symbolic link to a folder is refused as well.
    if (!S_ISDIR(st.st_mode))
        return Fail(ERROR_DIRECTORY);
    if (AttributesOf(path.host, st) & FILE_ATTRIBUTE_READONLY)
        return Fail(ERROR_ACCESS_DENIED);
    struct stat pst;
    if (::stat(HostParent(path.host).c_str(), &pst) == 0 && !OwnerAllows(pst, S_IWUSR | S_IXUSR))
        return Fail(ERROR_ACCESS_DENIED);
    // A folder with entries comes back as ERROR_DIR_NOT_EMPTY.
    if (DWORD err = DeleteEntry(path, st, true))
        return Fail(err);
    return TRUE;
}

DWORD WINAPI GetFileAttributesW(LPCWSTR lpFileName) {
    ResolvedPath path;
    if (!ResolvePath(lpFileName, path))
        return INVALID_FILE_ATTRIBUTES;
    struct stat st;
    // Follows symbolic links, so the answer describes the target of a link.
    if (::stat(path.host.c_str(), &st) != 0) {
        SetLastError(errno == ENOENT    ? MissingPathError(path.host)
                     : errno == ENOTDIR ? ERROR_PATH_NOT_FOUND
                                        : ErrorFromErrno(errno));
        return INVALID_FILE_ATTRIBUTES;
    }
    return AttributesOf(path.host, st);
}

DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName) {
    std::u16string name;
    if (!Widen(lpFileName, name))
        return INVALID_FILE_ATTRIBUTES;
    return GetFileAttributesW(name.c_str());
}

BOOL WINAPI SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes) {
    ResolvedPath path;
    if (!ResolvePath(lpFileName, path))
        return FALSE;
    struct stat st;
    if (::stat(path.host.c_str(), &st) != 0)
        return Fail(errno == ENOENT ? MissingPathError(path.host) : ErrorFromErrno(errno));
    // Read-only is expressed through the file's permission bits, and the two branches run the same
    // steps in opposite order. Only a failed change of those bits makes the call fail.
    bool readOnly = (dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    // The extended attribute needs write permission on the file: store it while the file is writable.
    if (readOnly) {
        StoreAttributes(path.host, dwFileAttributes);
        if (!SetReadOnlyMode(path.host, st, true))
            return Fail(ErrorFromErrno(errno));
    } else {
        if (!SetReadOnlyMode(path.host, st, false))
            return Fail(ErrorFromErrno(errno));
        StoreAttributes(path.host, dwFileAttributes);
    }
    return TRUE;
}

} // extern "C"
