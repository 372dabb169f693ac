/*
 * Stands in for a handful of Win32 file, memory and error calls with versions that work on files
 * held in memory, and can make them fail on demand. PutFile stores the bytes, CreateFileW hands
 * out a handle with a path and a position, and SetFilePointer and ReadFile move that position.
 * Files, handles, fault switches and the last error share one global state without locking, so it
 * suits one thread. A fault stays in force until it is switched off or Reset is called. The
 * xpdfuzz functions at the end build on the same state.
 */
#include "fake_kernel.hpp"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>

namespace fakekernel {
namespace {

// Holds the path and not the bytes: each read looks the file up again, so replacing a file also
// changes what an open handle reads.
struct Handle {
    std::u16string path;
    uint64_t pos = 0;
};

// For the two "After" fields -1 means no fault, and for readChunk 0 means no limit. delivered
// counts the bytes read since FailReadsAfter or Reset.
struct State {
    std::map<std::u16string, std::vector<uint8_t>> files;
    std::set<Handle*> handles;
    int failAllocationsAfter = -1;
    int64_t failReadsAfter = -1;
    int64_t delivered = 0;
    uint32_t readChunk = 0;
    bool failSize = false;
    DWORD lastError = 0;
};

State& S() {
    static State s;
    return s;
}

} // namespace

void PutFile(const std::u16string& path, std::vector<uint8_t> bytes) {
    S().files[path] = std::move(bytes);
}
// Open handles and the last error are left as they are, so a handle still open shows in
// OpenHandles after a reset.
void Reset() {
    State& s = S();
    s.files.clear();
    s.failAllocationsAfter = -1;
    s.failReadsAfter = -1;
    s.delivered = 0;
    s.readChunk = 0;
    s.failSize = false;
}
void FailAllocationsAfter(int count) {
    S().failAllocationsAfter = count;
}
void FailReadsAfter(int64_t bytes) {
    S().failReadsAfter = bytes;
    // The allowance counts from this call, whatever was read before it.
    S().delivered = 0;
}
void LimitReadChunk(uint32_t bytes) {
    S().readChunk = bytes;
}
void FailGetFileSize(bool on) {
    S().failSize = on;
}
size_t OpenHandles() {
    return S().handles.size();
}

} // namespace fakekernel

using fakekernel::Handle;
using fakekernel::S;

extern "C" {

DWORD WINAPI GetLastError(void) {
    return S().lastError;
}
void WINAPI SetLastError(DWORD dwErrCode) {
    S().lastError = dwErrCode;
}

HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
    // The counter stops at 0 and stays there: with 1, the first allocation passes and every later
    // one fails.
    if (S().failAllocationsAfter == 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return NULL;
    }
    if (S().failAllocationsAfter > 0)
        S().failAllocationsAfter--;
    void* p = (uFlags & GMEM_ZEROINIT) ? calloc(1, dwBytes ? dwBytes : 1) : malloc(dwBytes ? dwBytes : 1);
    return p;
}

HGLOBAL WINAPI GlobalFree(HGLOBAL hMem) {
    free(hMem);
    return NULL;
}

HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD, DWORD, LPSECURITY_ATTRIBUTES,
                          DWORD dwCreationDisposition, DWORD, HANDLE) {
    std::u16string path(lpFileName);
    if (dwCreationDisposition != OPEN_EXISTING || S().files.count(path) == 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    Handle* h = new Handle{path, 0};
    S().handles.insert(h);
    return h;
}

BOOL WINAPI CloseHandle(HANDLE hObject) {
    Handle* h = static_cast<Handle*>(hObject);
    // The erase is also the validity check, so an unknown or already closed handle is refused
    // before anything is deleted.
    if (S().handles.erase(h) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    delete h;
    return TRUE;
}

DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
    Handle* h = static_cast<Handle*>(hFile);
    if (S().failSize || S().handles.count(h) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_FILE_SIZE;
    }
    uint64_t size = S().files[h->path].size();
    if (lpFileSizeHigh)
        *lpFileSizeHigh = static_cast<DWORD>(size >> 32);
    // A low half equal to INVALID_FILE_SIZE can be a real size; NO_ERROR lets the caller tell the
    // two apart.
    SetLastError(NO_ERROR);
    return static_cast<DWORD>(size);
}

DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh,
                            DWORD dwMoveMethod) {
    Handle* h = static_cast<Handle*>(hFile);
    if (S().handles.count(h) == 0 || dwMoveMethod != FILE_BEGIN) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    // With a high part the two halves form one 64-bit value, the low one unsigned: high 1 and low
    // 0x10 give 0x100000010. Without it the distance is signed, and a negative one is refused
    // below.
    int64_t pos = lpDistanceToMoveHigh
                      ? static_cast<int64_t>(
                            (static_cast<uint64_t>(static_cast<uint32_t>(*lpDistanceToMoveHigh)) << 32) |
                            static_cast<uint32_t>(lDistanceToMove))
                      : static_cast<int64_t>(lDistanceToMove);
    if (pos < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    h->pos = static_cast<uint64_t>(pos);
    if (lpDistanceToMoveHigh)
        *lpDistanceToMoveHigh = static_cast<LONG>(h->pos >> 32);
    SetLastError(NO_ERROR);
    return static_cast<DWORD>(h->pos);
}

BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                     LPOVERLAPPED) {
    Handle* h = static_cast<Handle*>(hFile);
    if (lpNumberOfBytesRead)
        *lpNumberOfBytesRead = 0;
    if (S().handles.count(h) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Fails only once the allowance is used up. With 5, a read of 8 succeeds with 5 bytes and the
    // next one fails.
    if (S().failReadsAfter >= 0 && S().delivered >= S().failReadsAfter) {
        SetLastError(ERROR_READ_FAULT);
        return FALSE;
    }
    const std::vector<uint8_t>& data = S().files[h->path];
    // A position at or past the end leaves 0 bytes, and the read then succeeds with a count of 0,
    // the usual sign of the end of the file.
    uint64_t avail = h->pos < data.size() ? data.size() - h->pos : 0;
    uint64_t n = nNumberOfBytesToRead < avail ? nNumberOfBytesToRead : avail;
    if (S().readChunk != 0 && n > S().readChunk)
        n = S().readChunk;
    if (S().failReadsAfter >= 0 && S().delivered + static_cast<int64_t>(n) > S().failReadsAfter)
        n = static_cast<uint64_t>(S().failReadsAfter - S().delivered);
    if (n)
        memcpy(lpBuffer, data.data() + h->pos, n);
    h->pos += n;
    S().delivered += static_cast<int64_t>(n);
    if (lpNumberOfBytesRead)
        *lpNumberOfBytesRead = static_cast<DWORD>(n);
    return TRUE;
}

int WINAPI MultiByteToWideChar(UINT, DWORD, LPCCH lpMultiByteStr, int cbMultiByte, LPWSTR lpWideCharStr,
                               int cchWideChar) {
    // ASCII only: enough for the paths of the tests.
    int n = cbMultiByte < 0 ? static_cast<int>(strlen(lpMultiByteStr)) + 1 : cbMultiByte;
    // With a negative length n includes the terminator, so "a.xpd" needs room for 6 characters.
    if (n > cchWideChar) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    for (int i = 0; i < n; i++)
        lpWideCharStr[i] = static_cast<unsigned char>(lpMultiByteStr[i]);
    return n;
}

} // extern "C"

// The fuzz target's environment over this kernel.
namespace xpdfuzz {

bool PutFile(const char* name, const uint8_t* data, size_t size, std::u16string& path) {
    path = TEXT("C:\\fuzz\\");
    for (const char* p = name; *p; p++)
        path += static_cast<char16_t>(*p);
    fakekernel::PutFile(path, std::vector<uint8_t>(data, data + size));
    return true;
}

// The open allocates its handle first and the whole-file copy second.
void ForceSeekMode(bool on) {
    // 1 lets the handle through and refuses the copy. Later allocations fail too until this is
    // called with false.
    fakekernel::FailAllocationsAfter(on ? 1 : -1);
}

} // namespace xpdfuzz
