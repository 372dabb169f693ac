// Critical sections, events, named mutexes across processes and threads.
#include <testkit/fixture.hpp>

#include <windows.h>

#include <atomic>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Checks that critical sections, events and named mutexes hold a waiter back and then let it
// through, between threads and between two processes. Pauses of 20 and 200 milliseconds give the
// other side time to reach its wait. In the mutex test the child reports through a pipe, since
// after fork the two processes share no ordinary variables.
TEST(Sync, CriticalSectionsAreRecursiveForTheirOwner) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EnterCriticalSection(&cs);
    std::atomic<bool> entered{false};
    std::thread other([&] {
        EnterCriticalSection(&cs);
        entered = true;
        LeaveCriticalSection(&cs);
    });
    // Entered twice, so this first leave still keeps the section held.
    LeaveCriticalSection(&cs);
    Sleep(20);
    EXPECT_FALSE(entered) << "the other thread waits until both leaves";
    LeaveCriticalSection(&cs);
    other.join();
    EXPECT_TRUE(entered);
    DeleteCriticalSection(&cs);
}

TEST(Sync, EventsAndThreads) {
    HANDLE e = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    // A timeout of 0 only polls; the event was created auto-reset and not signalled.
    EXPECT_EQ(WaitForSingleObject(e, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    // The thread returns 7 only when SetEvent succeeded, which the exit code check picks up.
    HANDLE t = CreateThread(
        nullptr, 0, [](LPVOID p) -> DWORD { return SetEvent(static_cast<HANDLE>(p)) ? 7 : 0; }, e, 0,
        nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(WaitForSingleObject(e, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(e, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "auto-reset";
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, 7u);
    EXPECT_TRUE(CloseHandle(t));
    EXPECT_TRUE(CloseHandle(e));
    EXPECT_FALSE(CloseHandle(e));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

class NamedMutex : public testkit::MachineTest {};

TEST_F(NamedMutex, IsHeldAgainstASecondProcessUntilReleased) {
    // Created already owned, so the wait below is a second acquisition and two releases are
    // needed.
    HANDLE m = CreateMutexW(nullptr, TRUE, u"Local\\wdrx7t-cache");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0) << "recursive for the owner";
    int pipefd[2];
    ASSERT_EQ(pipe(pipefd), 0);
    pid_t child = fork();
    if (child == 0) {
        HANDLE cm = CreateMutexW(nullptr, FALSE, u"Local\\wdrx7t-cache");
        // The letter 'b' means the poll found the mutex busy; only that followed by a successful
        // wait becomes 'k', anything else 'f'.
        char result = WaitForSingleObject(cm, 0) == WAIT_TIMEOUT ? 'b' : 'x';
        DWORD waited = WaitForSingleObject(cm, 5000);
        result = result == 'b' && waited == WAIT_OBJECT_0 ? 'k' : 'f';
        ssize_t ignored = write(pipefd[1], &result, 1);
        (void)ignored;
        _exit(0);
    }
    // Keeps the mutex held while the child starts and polls.
    usleep(200000);
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_FALSE(ReleaseMutex(m)) << "not the owner any more";
    char result = 0;
    ASSERT_EQ(read(pipefd[0], &result, 1), 1);
    EXPECT_EQ(result, 'k') << "the child waited while the parent held the mutex, then got it";
    int status = 0;
    waitpid(child, &status, 0);
    CloseHandle(m);
    close(pipefd[0]);
    close(pipefd[1]);
}

} // namespace
