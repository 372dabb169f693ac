// Critical sections, events, mutexes (named ones held across processes), threads and Sleep.
#include <winplat/handles.hpp>
#include <winplat/hooks.hpp>
#include <winplat/machine.hpp>
#include <winplat/text.hpp>

#include <windows.h>

#include <chrono>
#include <cstring>
#include <atomic>
#include <vector>
#include <condition_variable>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// A critical section: a recursive lock owned by a thread. Its record keeps the lock in DebugInfo.
struct CsLock {
    // Recursive, so the owning thread can enter again; it needs one leave per enter before another
    // thread gets in.
    std::recursive_mutex mutex;
};

// Uses the steady clock, so a change to the system time neither shortens nor stretches a wait.
// INFINITE must not be passed in: it would be taken as a finite 4294967295 ms, about 49.7 days,
// which is why callers handle it first.
std::chrono::steady_clock::time_point Deadline(DWORD ms) {
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
}

// The flag outlives the notification: a Set with nobody waiting is remembered until a Wait
// consumes it or Reset clears it. Two Sets before any Wait still leave just one signal.
class Event final : public winplat::KernelObject {
public:
    Event(bool manual, bool initial) : manual_(manual), signalled_(initial) {}
    bool Waitable() const override { return true; }
    DWORD Wait(DWORD ms) override {
        std::unique_lock lock(mutex_);
        auto ready = [this] { return signalled_; };
        if (ms == INFINITE)
            cv_.wait(lock, ready);
        else if (!cv_.wait_until(lock, Deadline(ms), ready))
            return WAIT_TIMEOUT;
        // An auto-reset event is consumed under the same lock that saw it set, so one Set lets a
        // single waiter through. A manual event stays set until Reset.
        if (!manual_)
            signalled_ = false;
        return WAIT_OBJECT_0;
    }
    void Set() {
        std::lock_guard lock(mutex_);
        signalled_ = true;
        // Every waiter may pass a manual event, so all are woken; for an auto-reset one, a second
        // woken thread would only find the flag cleared again.
        if (manual_)
            cv_.notify_all();
        else
            cv_.notify_one();
    }
    void Reset() {
        std::lock_guard lock(mutex_);
        signalled_ = false;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool manual_;
    bool signalled_;
};

// A mutex owned by a thread, recursive for its owner. A named mutex is one object per name in the
// process and also holds an advisory file lock in the machine's root, so other processes wait too.
class Mutex final : public winplat::KernelObject {
public:
    explicit Mutex(std::string lockFile) : lockFile_(std::move(lockFile)), pid_(::getpid()) {}
    // A forked child inherits the parent's objects; they are not its own.
    pid_t Pid() const { return pid_; }
    ~Mutex() override {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool Waitable() const override { return true; }
    DWORD Wait(DWORD ms) override {
        auto id = std::this_thread::get_id();
        std::unique_lock lock(mutex_);
        // The owner only raises the count and leaves the file lock alone. Two successful waits
        // take count_ to 2, so two Release calls are needed before others can enter.
        if (count_ > 0 && owner_ == id) {
            ++count_;
            return WAIT_OBJECT_0;
        }
        auto free = [this] { return count_ == 0; };
        if (ms == INFINITE)
            cv_.wait(lock, free);
        else if (!cv_.wait_until(lock, Deadline(ms), free))
            return WAIT_TIMEOUT;
        owner_ = id;
        count_ = 1;
        // The in-process claim comes first because flock belongs to the open file, not to a
        // thread: a second thread locking the same fd_ would succeed at once. The file lock
        // therefore only separates processes, and count_ separates threads.
        if (!lockFile_.empty() && !LockFile(ms)) {
            // The file could not be locked in time, so the in-process claim is undone and another
            // waiting thread gets its turn.
            count_ = 0;
            cv_.notify_one();
            return WAIT_TIMEOUT;
        }
        return WAIT_OBJECT_0;
    }
    bool Release() {
        std::lock_guard lock(mutex_);
        if (count_ == 0 || owner_ != std::this_thread::get_id())
            return false;
        // Only the outermost release gives up the file lock, and does so before waking a local
        // waiter, which will then try to take it again itself.
        if (--count_ == 0) {
            if (fd_ >= 0)
                ::flock(fd_, LOCK_UN);
            cv_.notify_one();
        }
        return true;
    }

private:
    bool LockFile(DWORD ms) {
        // Opened on first use and kept for later waits. O_CLOEXEC stops a program started by exec
        // from inheriting the descriptor and with it the lock.
        if (fd_ < 0)
            fd_ = ::open(lockFile_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd_ < 0)
            return true; // no root to share: the lock stays within the process
        auto deadline = Deadline(ms == INFINITE ? 0 : ms);
        // flock has no timeout, so a non-blocking try is repeated every millisecond. The try comes
        // before the deadline check, so a wait of 0 ms still makes one attempt.
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if (ms != INFINITE && std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    // Meaningful only while count_ is above 0; a release leaves the old id here.
    std::thread::id owner_;
    int count_ = 0;
    // Empty for an unnamed mutex, which then never touches a file.
    std::string lockFile_;
    int fd_ = -1;
    pid_t pid_;
};

// Guards the name map. It is not recursive, so it must not be held while calling CreateMutexW.
std::mutex g_namedMutex;
// The map holds weak pointers, so a name does not keep its mutex alive; an expired entry is
// replaced at the next create. The map itself is never freed, so it stays usable while static
// objects are being destroyed at exit.
std::map<std::u16string, std::weak_ptr<Mutex>>& NamedMutexes() {
    static auto* map = new std::map<std::u16string, std::weak_ptr<Mutex>>();
    return *map;
}

// Characters that could upset a path become underscores, so Local\Foo gives Local_Foo.lock and
// cannot name a subdirectory.
std::string MutexFile(const std::u16string& name) {
    std::string dir = winplat::RootDir() + "/sync";
    ::mkdir(dir.c_str(), 0777);
    std::string safe;
    for (char c : winplat::Utf16ToUtf8(name))
        safe += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.') ? c : '_';
    return dir + "/" + safe + ".lock";
}

class Thread final : public winplat::KernelObject {
public:
    bool Waitable() const override { return true; }
    DWORD Wait(DWORD ms) override {
        std::unique_lock lock(mutex_);
        auto done = [this] { return done_; };
        if (ms == INFINITE)
            cv_.wait(lock, done);
        else if (!cv_.wait_until(lock, Deadline(ms), done))
            return WAIT_TIMEOUT;
        return WAIT_OBJECT_0;
    }
    // done_ is never cleared, so every present and later wait on the thread succeeds. The code is
    // stored under the same lock, so whoever sees done_ also sees the final code.
    void Finish(DWORD code) {
        std::lock_guard lock(mutex_);
        exitCode_ = code;
        done_ = true;
        cv_.notify_all();
    }
    DWORD ExitCode() {
        std::lock_guard lock(mutex_);
        // STILL_ACTIVE is 259, so a thread that returns 259 itself looks as if it were still
        // running.
        return done_ ? exitCode_ : STILL_ACTIVE;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
    DWORD exitCode_ = 0;
};

// Shared by CreateThread and GetCurrentThreadId, so ids from both come out of one sequence: 1000,
// 1001 and so on.
std::atomic<DWORD> g_nextThreadId{1000};
// Zero means that no id has been given to this thread yet.
thread_local DWORD t_threadId = 0;

} // namespace

extern "C" {

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION cs) {
    // Must come before DebugInfo is set, or it would wipe the pointer to the lock.
    std::memset(cs, 0, sizeof *cs);
    cs->DebugInfo = new CsLock();
    cs->LockCount = -1;
}

BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD spin) {
    InitializeCriticalSection(cs);
    cs->SpinCount = spin;
    return TRUE;
}

void WINAPI EnterCriticalSection(LPCRITICAL_SECTION cs) {
    static_cast<CsLock*>(cs->DebugInfo)->mutex.lock();
    // Changed only while the lock is held, so the plain fields of the record need no atomics.
    ++cs->RecursionCount;
    cs->OwningThread = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(GetCurrentThreadId()));
}

BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
    if (!static_cast<CsLock*>(cs->DebugInfo)->mutex.try_lock())
        return FALSE;
    ++cs->RecursionCount;
    cs->OwningThread = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(GetCurrentThreadId()));
    return TRUE;
}

void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION cs) {
    // The record is updated before unlocking; afterwards another thread may already be writing to
    // it.
    if (--cs->RecursionCount == 0)
        cs->OwningThread = nullptr;
    static_cast<CsLock*>(cs->DebugInfo)->mutex.unlock();
}

void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION cs) {
    // Nobody may hold or wait for the section at this point, and it must be initialized again
    // before its next use.
    delete static_cast<CsLock*>(cs->DebugInfo);
    cs->DebugInfo = nullptr;
}

HANDLE WINAPI CreateEventW(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCWSTR) {
    return winplat::InsertHandle(std::make_shared<Event>(bManualReset, bInitialState));
}

BOOL WINAPI SetEvent(HANDLE hEvent) {
    auto e = winplat::LookupHandleAs<Event>(hEvent);
    if (!e) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    e->Set();
    return TRUE;
}

BOOL WINAPI ResetEvent(HANDLE hEvent) {
    auto e = winplat::LookupHandleAs<Event>(hEvent);
    if (!e) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    e->Reset();
    return TRUE;
}

HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL bInitialOwner, LPCWSTR lpName) {
    std::shared_ptr<Mutex> m;
    bool existed = false;
    if (lpName && *lpName) {
        // Held from lookup to insertion, so two threads creating the same name at once end up with
        // one object.
        std::lock_guard lock(g_namedMutex);
        // A new name gets an empty weak pointer here, so unknown and expired names both yield null
        // from lock() and take the same path.
        auto& slot = NamedMutexes()[lpName];
        m = slot.lock();
        // After a fork the child shares the parent's open file, and flock would not keep the two
        // apart. A fresh object opens the file anew and so competes properly.
        if (m && m->Pid() != ::getpid())
            m = nullptr;
        existed = m != nullptr;
        if (!m) {
            m = std::make_shared<Mutex>(MutexFile(lpName));
            slot = m;
        }
    } else {
        m = std::make_shared<Mutex>(std::string());
    }
    HANDLE h = winplat::InsertHandle(m);
    // Initial ownership applies only to a mutex this call made; for an existing one the caller has
    // to wait as usual.
    if (bInitialOwner && !existed)
        m->Wait(INFINITE);
    // Set last so that nothing done above can overwrite it. Success sets it too, since callers
    // tell a new mutex from an existing one by this value.
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

HANDLE WINAPI OpenMutexW(DWORD, BOOL, LPCWSTR lpName) {
    if (!lpName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::shared_ptr<Mutex> m;
    {
        // The inner block releases this lock before CreateMutexW below takes it again; holding on
        // to it would deadlock.
        std::lock_guard lock(g_namedMutex);
        auto it = NamedMutexes().find(lpName);
        if (it != NamedMutexes().end())
            m = it->second.lock();
        if (m && m->Pid() != ::getpid())
            m = nullptr;
    }
    if (!m) {
        // Another process may hold it: its lock file tells.
        struct stat st;
        if (::stat(MutexFile(lpName).c_str(), &st) != 0) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return nullptr;
        }
        return CreateMutexW(nullptr, FALSE, lpName);
    }
    return winplat::InsertHandle(m);
}

BOOL WINAPI ReleaseMutex(HANDLE hMutex) {
    auto m = winplat::LookupHandleAs<Mutex>(hMutex);
    if (!m) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!m->Release()) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    return TRUE;
}

DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
    auto object = winplat::LookupHandle(hHandle);
    if (!object || !object->Waitable()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    return object->Wait(dwMilliseconds);
}

DWORD WINAPI WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll,
                                    DWORD dwMilliseconds) {
    if (nCount == 0 || nCount > 64 || !lpHandles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    auto deadline = Deadline(dwMilliseconds == INFINITE ? 0 : dwMilliseconds);
    // Marks objects already acquired for a wait-all. Wait(0) consumes an auto-reset signal or
    // takes a mutex, so a finished object must not be asked again.
    std::vector<bool> done(nCount, false);
    for (;;) {
        DWORD finished = 0;
        for (DWORD i = 0; i < nCount; ++i) {
            if (done[i]) {
                ++finished;
                continue;
            }
            auto object = winplat::LookupHandle(lpHandles[i]);
            if (!object || !object->Waitable()) {
                SetLastError(ERROR_INVALID_HANDLE);
                return WAIT_FAILED;
            }
            // Objects are tried in index order. If handles 1 and 2 of three are signalled, a
            // wait-any returns WAIT_OBJECT_0 + 1 and leaves handle 2 untouched.
            if (object->Wait(0) == WAIT_OBJECT_0) {
                if (!bWaitAll)
                    return WAIT_OBJECT_0 + i;
                done[i] = true;
                ++finished;
            }
        }
        // Reached only by a wait-all, because a wait-any returns at its first success and finished
        // stays 0.
        if (finished == nCount)
            return WAIT_OBJECT_0;
        // Checked after a full pass, so a timeout of 0 still polls each handle once.
        if (dwMilliseconds != INFINITE && std::chrono::steady_clock::now() >= deadline)
            return WAIT_TIMEOUT;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void WINAPI Sleep(DWORD dwMilliseconds) {
    // With a fixed clock no real time passes: the clock is moved on by the requested amount, and
    // the yield gives other threads a chance to run.
    if (winplat::ClockIsFixed()) {
        winplat::AdvanceFixedClock(dwMilliseconds);
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(dwMilliseconds));
}

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE lpStartAddress,
                           LPVOID lpParameter, DWORD, LPDWORD lpThreadId) {
    if (!lpStartAddress) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto thread = std::make_shared<Thread>();
    // Drawn here rather than in the new thread, so that it can be handed to the caller without
    // waiting for the thread to start.
    DWORD id = g_nextThreadId++;
    // The lambda holds its own reference to the Thread object, so Finish stays valid even when the
    // caller has long closed the handle. Nothing joins the detached thread; waiters rely on
    // Finish.
    std::thread([thread, lpStartAddress, lpParameter, id] {
        // Set before the routine runs, so GetCurrentThreadId inside it returns the id the creator
        // received.
        t_threadId = id;
        DWORD code = lpStartAddress(lpParameter);
        thread->Finish(code);
    }).detach();
    if (lpThreadId)
        *lpThreadId = id;
    return winplat::InsertHandle(thread);
}

BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode) {
    auto t = winplat::LookupHandleAs<Thread>(hThread);
    if (!t || !lpExitCode) {
        // A bad handle is reported first, even when lpExitCode is null as well.
        SetLastError(t ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *lpExitCode = t->ExitCode();
    return TRUE;
}

DWORD WINAPI GetCurrentThreadId(void) {
    // Threads not started by CreateThread, such as the main one, get their id at the first call
    // and keep it.
    if (t_threadId == 0)
        t_threadId = g_nextThreadId++;
    return t_threadId;
}

DWORD WINAPI GetCurrentProcessId(void) {
    return static_cast<DWORD>(::getpid());
}
// A constant pseudo-handle, -1 as on Windows, that is never entered in the handle table;
// GetCurrentThread does the same with -2.
HANDLE WINAPI GetCurrentProcess(void) {
    return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));
}
HANDLE WINAPI GetCurrentThread(void) {
    return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));
}

} // extern "C"
