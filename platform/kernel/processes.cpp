// Other processes of the machine by their identifiers, and the system's random number generator.
#include <winplat/handles.hpp>

#include <bcrypt.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <signal.h>
#include <sys/random.h>

namespace {

// Whether a process of this identifier runs (an ended process that nobody has waited for has ended).
bool Running(DWORD pid) {
    if (pid == 0 || static_cast<pid_t>(pid) <= 0)
        return false;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM)
        return false;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%u/stat", static_cast<unsigned>(pid));
    FILE* f = std::fopen(path, "r");
    if (!f)
        return true; // no process file system: the signal test alone
    char line[512] = {};
    size_t n = std::fread(line, 1, sizeof line - 1, f);
    std::fclose(f);
    line[n] = 0;
    // "pid (name) state ...": the state follows the last parenthesis.
    const char* close = std::strrchr(line, ')');
    return !(close && close[1] == ' ' && (close[2] == 'Z' || close[2] == 'X'));
}

class Process final : public winplat::KernelObject {
public:
    explicit Process(DWORD pid) : pid_(pid) {}
    DWORD Pid() const { return pid_; }

private:
    DWORD pid_;
};

} // namespace

extern "C" {

HANDLE WINAPI OpenProcess(DWORD, BOOL, DWORD dwProcessId) {
    if (!Running(dwProcessId)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return winplat::InsertHandle(std::make_shared<Process>(dwProcessId));
}

BOOL WINAPI GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode) {
    if (!lpExitCode) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (hProcess == GetCurrentProcess()) {
        *lpExitCode = STILL_ACTIVE;
        return TRUE;
    }
    auto p = winplat::LookupHandleAs<Process>(hProcess);
    if (!p) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The code of another program's process is not known here; an ended one answers 0.
    *lpExitCode = Running(p->Pid()) ? STILL_ACTIVE : 0;
    return TRUE;
}

NTSTATUS WINAPI BCryptGenRandom(BCRYPT_ALG_HANDLE hAlgorithm, PUCHAR pbBuffer, ULONG cbBuffer,
                                ULONG dwFlags) {
    if (hAlgorithm || !(dwFlags & BCRYPT_USE_SYSTEM_PREFERRED_RNG))
        return STATUS_INVALID_HANDLE;
    if (!pbBuffer && cbBuffer)
        return STATUS_INVALID_PARAMETER;
    ULONG done = 0;
    while (done < cbBuffer) {
        ssize_t n = ::getrandom(pbBuffer + done, cbBuffer - done, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return STATUS_INVALID_PARAMETER;
        }
        done += static_cast<ULONG>(n);
    }
    return STATUS_SUCCESS;
}

} // extern "C"
