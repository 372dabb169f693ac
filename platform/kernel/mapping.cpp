// Sections of the paging file: CreateFileMappingW, OpenFileMappingW, MapViewOfFile and UnmapViewOfFile. A
// named section is a file under the machine's root ("sections"), mapped shared, so that every process of the
// machine sees the same bytes; it starts zeroed when first made and stays for the life of the machine root.
#include <winplat/handles.hpp>
#include <winplat/machine.hpp>
#include <winplat/text.hpp>

#include <windows.h>

#include <cctype>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Views may start just at multiples of 64 KiB, the step Windows callers expect; MapViewOfFile
// turns other offsets away.
constexpr DWORD kAllocationGranularity = 65536;

// A section owns its descriptor and closes it when the last shared reference goes. Views made from
// it don't depend on that, since a mapping outlives the descriptor it was made from.
class Section final : public winplat::KernelObject {
public:
    Section(int fd, ULONGLONG size, bool writable) : fd_(fd), size_(size), writable_(writable) {}
    ~Section() override { ::close(fd_); }
    int Fd() const { return fd_; }
    ULONGLONG Size() const { return size_; }
    bool Writable() const { return writable_; }

private:
    int fd_;
    ULONGLONG size_;
    // Decides whether MapViewOfFile may give a writable view. The descriptor itself is opened for
    // reading and writing in either case.
    bool writable_;
};

std::mutex g_viewsLock;
// Maps each view's base address to its length, because munmap needs a length and UnmapViewOfFile
// is given just the address. Hold g_viewsLock around every use.
std::map<const void*, size_t>& Views() {
    static std::map<const void*, size_t> views;
    return views;
}

// Turns a section name into a flat file name: characters outside letters, digits, '-', '_' and '.'
// become '_', so "Local\Shared Data" gives "Local_Shared_Data.sec" and a separator can't lead into
// another directory.
std::string SectionFile(const std::u16string& name) {
    std::string dir = winplat::RootDir() + "/sections";
    ::mkdir(dir.c_str(), 0777);
    std::string safe;
    for (char c : winplat::Utf16ToUtf8(name))
        safe += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.') ? c : '_';
    return dir + "/" + safe + ".sec";
}

// A failed fstat counts as size 0, which both callers read as a section that has not been sized
// yet.
ULONGLONG FileSize(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? static_cast<ULONGLONG>(st.st_size) : 0;
}

} // namespace

extern "C" {

HANDLE WINAPI CreateFileMappingW(HANDLE hFile, LPSECURITY_ATTRIBUTES, DWORD flProtect,
                                 DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow, LPCWSTR lpName) {
    // The page protection sits in the low byte; section flags above it are dropped here.
    DWORD protect = flProtect & 0xFF;
    if (hFile != INVALID_HANDLE_VALUE) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    // The two halves form one 64-bit size: high 1 and low 0 ask for 4 GiB.
    ULONGLONG size = (static_cast<ULONGLONG>(dwMaximumSizeHigh) << 32) | dwMaximumSizeLow;
    if ((protect != PAGE_READWRITE && protect != PAGE_READONLY) || size == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    bool writable = protect == PAGE_READWRITE;
    int fd = -1;
    bool existed = false;
    if (lpName && *lpName) {
        fd = ::open(SectionFile(lpName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        // The first maker sizes the file; later makers take the section as it is.
        ::flock(fd, LOCK_EX);
        // The lock spans the size test and ftruncate, so two processes making the same name can't
        // both see an empty file. A nonzero size is the mark of a finished section, and the bytes
        // ftruncate adds read as zero.
        ULONGLONG have = FileSize(fd);
        existed = have != 0;
        if (!existed && ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
            ::flock(fd, LOCK_UN);
            ::close(fd);
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        ::flock(fd, LOCK_UN);
        if (existed)
            size = have;
    } else {
        // An unnamed section, or one with an empty name, uses a temporary file unlinked at once:
        // its storage lasts as long as a descriptor or view refers to it, and no other process can
        // open it by path.
        char path[] = "/tmp/winplat-section-XXXXXX";
        fd = ::mkstemp(path);
        if (fd < 0 || ::unlink(path) != 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
            if (fd >= 0)
                ::close(fd);
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
    }
    HANDLE h = winplat::InsertHandle(std::make_shared<Section>(fd, size, writable));
    // An existing section still yields a valid handle; the last error alone tells the caller that
    // its requested size was replaced by the existing one.
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

HANDLE WINAPI OpenFileMappingW(DWORD dwDesiredAccess, BOOL, LPCWSTR lpName) {
    if (!lpName || !*lpName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    int fd = ::open(SectionFile(lpName).c_str(), O_RDWR | O_CLOEXEC);
    ULONGLONG size = fd >= 0 ? FileSize(fd) : 0;
    // A file of size 0 was created but not yet sized by its maker, so it is reported as not found.
    if (fd < 0 || size == 0) {
        if (fd >= 0)
            ::close(fd);
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    bool writable = (dwDesiredAccess & FILE_MAP_WRITE) != 0;
    return winplat::InsertHandle(std::make_shared<Section>(fd, size, writable));
}

LPVOID WINAPI MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                            DWORD dwFileOffsetLow, SIZE_T dwNumberOfBytesToMap) {
    auto section = winplat::LookupHandleAs<Section>(hFileMappingObject);
    if (!section) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    bool write = (dwDesiredAccess & FILE_MAP_WRITE) != 0;
    if (write && !section->Writable()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    ULONGLONG offset = (static_cast<ULONGLONG>(dwFileOffsetHigh) << 32) | dwFileOffsetLow;
    if (offset % kAllocationGranularity != 0) {
        SetLastError(ERROR_MAPPED_ALIGNMENT);
        return nullptr;
    }
    // Testing the offset first keeps the subtraction from wrapping below zero. With a size of
    // 100000 and an offset of 65536, 34464 bytes remain: a request for 40000 is refused, and a
    // request for 0 maps all 34464.
    if (offset >= section->Size() || dwNumberOfBytesToMap > section->Size() - offset) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    size_t length =
        dwNumberOfBytesToMap ? dwNumberOfBytesToMap : static_cast<size_t>(section->Size() - offset);
    void* p = ::mmap(nullptr, length, write ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, section->Fd(),
                     static_cast<off_t>(offset));
    if (p == MAP_FAILED) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::lock_guard lock(g_viewsLock);
    Views()[p] = length;
    return p;
}

// Accepts just the exact base address that MapViewOfFile returned. The record is erased before
// munmap, because once the range is free another thread's mmap may receive the same address and
// record its own view there.
BOOL WINAPI UnmapViewOfFile(LPCVOID lpBaseAddress) {
    size_t length = 0;
    {
        std::lock_guard lock(g_viewsLock);
        auto it = Views().find(lpBaseAddress);
        if (it == Views().end()) {
            SetLastError(ERROR_INVALID_ADDRESS);
            return FALSE;
        }
        length = it->second;
        Views().erase(it);
    }
    ::munmap(const_cast<void*>(lpBaseAddress), length);
    return TRUE;
}

} // extern "C"
