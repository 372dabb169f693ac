// Windows and classes: registration per module, the creation and destruction sequences, window data,
// stale handles, text, enumeration, subclassing and messages sent across threads.
#include "ui_fixture.hpp"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// One message as a window procedure received it. The parameters are not kept, so sequences are
// compared by window and message number alone.
struct Seen {
    HWND hwnd;
    UINT msg;
};
// Shared by every Recorder window and appended to without a lock, so such windows have to stay on
// the test's own thread. Tests clear it just before the step they measure, which drops the
// messages of their own setup.
std::vector<Seen> g_seen;
LPVOID g_createParam = nullptr;

// Notes the message before passing it on, so messages that the default handling sends in turn land
// after the one that caused them. The call to DefWindowProcW is also what lets creation succeed: a
// zero answer to WM_NCCREATE would make CreateWindowExW return null.
LRESULT CALLBACK Recorder(HWND h, UINT m, WPARAM w, LPARAM l) {
    g_seen.push_back({h, m});
    if (m == WM_CREATE)
        g_createParam = reinterpret_cast<const CREATESTRUCTW*>(l)->lpCreateParams;
    return DefWindowProcW(h, m, w, l);
}

// Returns 0 when registration is refused and leaves the last error for the caller to read. The
// extra argument is the number of bytes reserved in each window for SetWindowLongPtrW at offsets
// from 0.
ATOM RegisterRecorder(HINSTANCE instance, const char16_t* name, UINT style = 0, int extra = 0) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = style;
    wc.lpfnWndProc = Recorder;
    wc.cbWndExtra = extra;
    wc.hInstance = instance;
    // A class may name a system colour instead of a brush, given as the colour index plus one; the
    // plus one keeps index 0 apart from a null brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = name;
    return RegisterClassExW(&wc);
}

// Filters the record down to one window and the listed messages. Order and repeats are kept, so a
// message delivered twice shows up twice and fails an exact comparison.
std::vector<UINT> MessagesOf(HWND h, std::initializer_list<UINT> keep) {
    std::vector<UINT> out;
    for (auto& s : g_seen)
        if (s.hwnd == h && std::find(keep.begin(), keep.end(), s.msg) != keep.end())
            out.push_back(s.msg);
    return out;
}

class WindowTest : public UiTest {
protected:
    // The base runs first because registration needs the loaded module. Each test then starts with
    // an empty record and the Recorder class registered for that module.
    void SetUp() override {
        UiTest::SetUp();
        g_seen.clear();
        ASSERT_NE(RegisterRecorder(Module(), u"Recorder"), 0);
    }
};

// Creation as Microsoft Learn describes it: WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE (with the creation
// parameter), then the size and position; the parent hears WM_PARENTNOTIFY before CreateWindowEx returns.
TEST_F(WindowTest, CreationSendsTheDocumentedSequence) {
    HWND parent = CreateWindowExW(0, u"Recorder", u"P", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                                  Module(), nullptr);
    // Only the address matters: it must come back unchanged through CREATESTRUCTW. The value is
    // not read.
    int param = 7;
    g_seen.clear();
    // With WS_CHILD the menu argument carries the control id, which is why GetDlgCtrlID gives 55
    // below.
    HWND child = CreateWindowExW(0, u"Recorder", u"C", WS_CHILD, 1, 2, 30, 20, parent,
                                 reinterpret_cast<HMENU>(55), Module(), &param);
    ASSERT_NE(child, nullptr);
    std::vector<Seen> expected = {{child, WM_NCCREATE}, {child, WM_NCCALCSIZE}, {child, WM_CREATE},
                                  {child, WM_SIZE},     {child, WM_MOVE},       {parent, WM_PARENTNOTIFY}};
    // The whole record is compared, not a filtered part, so an additional message to either window
    // fails too. The assertion also keeps the loop from indexing past a shorter record.
    ASSERT_EQ(g_seen.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(g_seen[i].hwnd, expected[i].hwnd) << i;
        EXPECT_EQ(g_seen[i].msg, expected[i].msg) << i;
    }
    EXPECT_EQ(g_createParam, &param);
    EXPECT_EQ(GetDlgCtrlID(child), 55);
    EXPECT_EQ(GetParent(child), parent);
    WCHAR text[8];
    EXPECT_EQ(GetWindowTextW(child, text, 8), 1);
}

// Destruction: owned windows first, WM_DESTROY from the window down to its children, WM_NCDESTROY from
// the children up; the parent hears WM_PARENTNOTIFY first.
TEST_F(WindowTest, DestructionSendsTheDocumentedSequence) {
    HWND top = CreateWindowExW(0, u"Recorder", u"T", WS_OVERLAPPED, 0, 0, 300, 200, nullptr, nullptr,
                               Module(), nullptr);
    // WS_POPUP with a window in the parent argument makes that window the owner, not the parent.
    HWND owned =
        CreateWindowExW(0, u"Recorder", u"O", WS_POPUP, 0, 0, 50, 50, top, nullptr, Module(), nullptr);
    HWND a = CreateWindowExW(0, u"Recorder", u"A", WS_CHILD, 0, 0, 50, 50, top, nullptr, Module(), nullptr);
    // A child inside the child, so that the downward order of WM_DESTROY and the upward order of
    // WM_NCDESTROY can be told apart.
    HWND b = CreateWindowExW(0, u"Recorder", u"B", WS_CHILD, 0, 0, 20, 20, a, nullptr, Module(), nullptr);
    EXPECT_EQ(GetWindow(owned, GW_OWNER), top);
    g_seen.clear();
    ASSERT_TRUE(DestroyWindow(a));
    std::vector<Seen> expectedChild = {
        {top, WM_PARENTNOTIFY}, {a, WM_DESTROY}, {b, WM_DESTROY}, {b, WM_NCDESTROY}, {a, WM_NCDESTROY}};
    std::vector<Seen> got;
    // Destruction may send other messages as well; only the three whose order is under test are
    // kept.
    for (auto& s : g_seen)
        if (s.msg == WM_DESTROY || s.msg == WM_NCDESTROY || s.msg == WM_PARENTNOTIFY)
            got.push_back(s);
    ASSERT_EQ(got.size(), expectedChild.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].hwnd, expectedChild[i].hwnd) << i;
        EXPECT_EQ(got[i].msg, expectedChild[i].msg) << i;
    }
    // The windows a and b are already gone, so the second half sees only top and the popup it
    // owns.
    g_seen.clear();
    DestroyWindow(top);
    EXPECT_EQ(MessagesOf(owned, {WM_DESTROY, WM_NCDESTROY}), (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
    ASSERT_GE(g_seen.size(), 2u);
    EXPECT_EQ(g_seen.front().hwnd, owned); // the owned window goes before its owner
    EXPECT_FALSE(IsWindow(owned));
    EXPECT_FALSE(IsWindow(top));
}

TEST_F(WindowTest, StaleHandlesFailWithInvalidWindowHandle) {
    HWND w = CreateWindowExW(0, u"Recorder", u"x", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, Module(),
                             nullptr);
    DestroyWindow(w);
    // Zero is also a valid answer for unset user data, so only the last error tells failure from
    // success. It is reset before each call so that an older error can't satisfy the check.
    SetLastError(0);
    EXPECT_EQ(GetWindowLongPtrW(w, GWLP_USERDATA), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    SetLastError(0);
    EXPECT_FALSE(SetWindowTextW(w, u"y"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_EQ(SendMessageW(w, WM_USER, 0, 0), 0);
    EXPECT_FALSE(DestroyWindow(w));
}

TEST_F(WindowTest, ClassesArePerModuleUnlessGlobal) {
    // The made-up handles only serve as distinct owners of a class name; no module is loaded at
    // these addresses.
    HINSTANCE other = reinterpret_cast<HINSTANCE>(0x5000);
    // Another module may register the same name; the same module may not.
    EXPECT_NE(RegisterRecorder(other, u"Recorder"), 0);
    SetLastError(0);
    // The key is the module together with the name, and SetUp has already registered this pair.
    EXPECT_EQ(RegisterRecorder(Module(), u"Recorder"), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
    // A local class is not seen from a third module; a global one is.
    HINSTANCE third = reinterpret_cast<HINSTANCE>(0x6000);
    SetLastError(0);
    EXPECT_EQ(
        CreateWindowExW(0, u"Recorder", nullptr, WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, third, nullptr),
        nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
    // Sixteen extra bytes hold two pointer-sized values, at offsets 0 and 8.
    ASSERT_NE(RegisterRecorder(Module(), u"Shared", CS_GLOBALCLASS, 16), 0);
    HWND w = CreateWindowExW(0, u"Shared", nullptr, WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, third, nullptr);
    ASSERT_NE(w, nullptr);
    // Extra bytes: zero at first, written and read back, refused past their end.
    EXPECT_EQ(GetWindowLongPtrW(w, 8), 0);
    // An eight-byte value at offset 8 ends exactly at byte 16 and fits. At offset 12 it would end
    // at 20, so the read below is refused with ERROR_INVALID_INDEX.
    SetWindowLongPtrW(w, 8, 0x1122334455667788);
    EXPECT_EQ(GetWindowLongPtrW(w, 8), 0x1122334455667788);
    SetLastError(0);
    EXPECT_EQ(GetWindowLongPtrW(w, 12), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
    EXPECT_EQ(GetClassLongPtrW(w, GCLP_HBRBACKGROUND), static_cast<ULONG_PTR>(COLOR_WINDOW + 1));
}

TEST_F(WindowTest, FindAndEnumerate) {
    HWND top = CreateWindowExW(0, u"Recorder", u"Finder", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr,
                               Module(), nullptr);
    HWND c1 = CreateWindowExW(0, u"Button", u"one", WS_CHILD, 0, 0, 10, 10, top, reinterpret_cast<HMENU>(1),
                              Module(), nullptr);
    HWND c2 = CreateWindowExW(0, u"Static", u"two", WS_CHILD, 0, 0, 10, 10, top, reinterpret_cast<HMENU>(2),
                              Module(), nullptr);
    // A grandchild of the same class as c2, placed under c1, so that searches of direct children
    // and walks of the whole tree give different results.
    HWND g = CreateWindowExW(0, u"Static", u"grand", WS_CHILD, 0, 0, 5, 5, c1, nullptr, Module(), nullptr);
    // Class names match without regard to case.
    EXPECT_EQ(FindWindowW(u"recorder", u"Finder"), top);
    EXPECT_EQ(FindWindowW(nullptr, u"Nothing"), nullptr);
    // Only direct children are searched. The grandchild is a Static too, but must not be found
    // here.
    EXPECT_EQ(FindWindowExW(top, nullptr, u"Static", nullptr), c2);
    // The search starts with the sibling after c1, and a null class matches on the text alone.
    EXPECT_EQ(FindWindowExW(top, c1, nullptr, u"two"), c2);
    std::vector<HWND> all;
    EnumChildWindows(
        top,
        [](HWND h, LPARAM l) {
            // The callback can't capture, since it has to convert to a plain function pointer; the
            // vector travels through the LPARAM.
            reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&all));
    // The walk goes depth first: c1, then its child g, and only then c2.
    EXPECT_EQ(all, (std::vector<HWND>{c1, g, c2}));
    int tops = 0;
    EnumWindows(
        [](HWND, LPARAM l) {
            ++*reinterpret_cast<int*>(l);
            return FALSE; // stops at the first
        },
        reinterpret_cast<LPARAM>(&tops));
    EXPECT_EQ(tops, 1);
}

TEST_F(WindowTest, GetTextIntoAShortBufferIsCutAndTerminated) {
    HWND w = CreateWindowExW(0, u"Recorder", u"Hello", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                             Module(), nullptr);
    // Filled with a visible character so that the terminator can only come from the call. Three
    // units leave room for two letters and the terminator, hence "He" and a count of 2.
    WCHAR buf[3] = {u'x', u'x', u'x'};
    EXPECT_EQ(GetWindowTextW(w, buf, 3), 2);
    EXPECT_EQ(std::u16string(buf), u"He");
    // A size of 1 has room for the terminator alone, so no letters are copied and the count is 0.
    EXPECT_EQ(SendMessageW(w, WM_GETTEXT, 1, reinterpret_cast<LPARAM>(buf)), 0);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(GetWindowTextLengthW(w), 5);
}

HWND g_toDestroy = nullptr;
LRESULT CALLBACK SelfDestroyer(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_USER && g_toDestroy) {
        HWND victim = g_toDestroy;
        // Cleared before the call because DestroyWindow sends messages to this same procedure
        // while it runs; the request is thus used up once.
        g_toDestroy = nullptr;
        DestroyWindow(victim);
        // The window is gone; its handle answers nothing more.
        SetWindowTextW(h, u"after");
        // The answer must still reach the sender although the window it was sent to no longer
        // exists.
        return 1;
    }
    return DefWindowProcW(h, m, w, l);
}

TEST_F(WindowTest, DestroyingTheWindowOrItsParentInsideItsHandlerIsSafe) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = SelfDestroyer;
    wc.hInstance = Module();
    wc.lpszClassName = u"Destroyer";
    ASSERT_NE(RegisterClassExW(&wc), 0);
    // The first pass destroys the child alone and its parent survives. The second destroys the
    // parent, which takes the child with it while the child's handler is still on the stack.
    for (int parentToo = 0; parentToo < 2; ++parentToo) {
        HWND top = CreateWindowExW(0, u"Recorder", u"T", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr,
                                   Module(), nullptr);
        HWND child =
            CreateWindowExW(0, u"Destroyer", u"C", WS_CHILD, 0, 0, 10, 10, top, nullptr, Module(), nullptr);
        g_toDestroy = parentToo ? top : child;
        EXPECT_EQ(SendMessageW(child, WM_USER, 0, 0), 1);
        EXPECT_FALSE(IsWindow(child));
        EXPECT_EQ(IsWindow(top), parentToo == 0);
        if (IsWindow(top))
            DestroyWindow(top);
    }
}

std::vector<std::string> g_chain;
// Each procedure needs its own predecessor. With a single shared variable the second installation
// would overwrite the first, and Sub1 would end up calling itself.
WNDPROC g_prev1 = nullptr, g_prev2 = nullptr;
// Notes only messages from WM_USER up, as their offset, so WM_USER + 1 becomes "sub1 1".
// Everything is passed on, through CallWindowProcW because the stored value need not be a directly
// callable address.
LRESULT CALLBACK Sub1(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m >= WM_USER)
        g_chain.push_back("sub1 " + std::to_string(m - WM_USER));
    return CallWindowProcW(g_prev1, h, m, w, l);
}
LRESULT CALLBACK Sub2(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m >= WM_USER)
        g_chain.push_back("sub2 " + std::to_string(m - WM_USER));
    return CallWindowProcW(g_prev2, h, m, w, l);
}

TEST_F(WindowTest, ChainedSubclassProceduresSeeEveryMessageInOrder) {
    HWND w = CreateWindowExW(0, u"Recorder", u"S", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, Module(),
                             nullptr);
    g_prev1 = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Sub1)));
    EXPECT_EQ(g_prev1, Recorder);
    // The procedure installed last is called first, so each message runs through Sub2, Sub1 and
    // then Recorder.
    g_prev2 = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Sub2)));
    EXPECT_EQ(g_prev2, Sub1);
    g_seen.clear();
    SendMessageW(w, WM_USER + 1, 0, 0);
    // A sent message has run by the time the call returns, while a posted one waits for the pump.
    // Both have to take the same chain.
    PostMessageW(w, WM_USER + 2, 0, 0);
    Kit().Pump();
    EXPECT_EQ(g_chain, (std::vector<std::string>{"sub2 1", "sub1 1", "sub2 2", "sub1 2"}));
    EXPECT_EQ(MessagesOf(w, {WM_USER + 1, WM_USER + 2}), (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
}

TEST_F(WindowTest, WindowDcsKnowTheirWindow) {
    HWND w = CreateWindowExW(0, u"Recorder", u"x", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr, Module(),
                             nullptr);
    HDC dc = GetDC(w);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(WindowFromDC(dc), w);
    EXPECT_EQ(ReleaseDC(w, dc), 1);
    // After the release the context no longer belongs to a window, so the lookup gives null.
    EXPECT_EQ(WindowFromDC(dc), nullptr);
}

TEST_F(WindowTest, MsgWaitForMultipleObjectsWakesForMessagesAndHandles) {
    HWND w = CreateWindowExW(0, u"Recorder", u"x", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, Module(),
                             nullptr);
    // A timeout of 0 only polls. Creating the window must leave nothing in the queue that would
    // count as input.
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    PostMessageW(w, WM_USER, 0, 0);
    // With no handles in the list, a message is reported at index 0, which is WAIT_OBJECT_0
    // itself.
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_POSTMESSAGE, 0),
              static_cast<DWORD>(WAIT_OBJECT_0));
    HANDLE e = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    // With one handle a message would be reported as WAIT_OBJECT_0 + 1, so this value can only
    // mean the event, which was created signalled.
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(1, &e, 0, QS_ALLINPUT, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    CloseHandle(e);
}

std::atomic<bool> g_released{false};
std::atomic<bool> g_replied{false};
// Kept apart from g_replied so that the test's waiting loop also ends when ReplyMessage fails.
std::atomic<bool> g_replyDone{false};

std::atomic<std::thread::id> g_ranOn;
HWND g_mainWindow = nullptr;
// Not atomic, unlike g_ranOn, because the handler that writes it is expected on the test's own
// thread.
std::thread::id g_callbackOn;
LRESULT CALLBACK ThreadProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_USER + 5) {
        g_ranOn = std::this_thread::get_id();
        // While the sender waits it still takes what is sent to it.
        SendMessageW(g_mainWindow, WM_USER + 6, 0, 0);
        return 42;
    }
    if (m == WM_USER + 6) {
        g_callbackOn = std::this_thread::get_id();
        return 0;
    }
    if (m == WM_USER + 7) {
        // The sender goes on at once while this handler still runs (for two seconds at most, so that a
        // broken ReplyMessage fails instead of hanging).
        g_replied = ReplyMessage(7) != 0;
        g_replyDone = true;
        for (int i = 0; i < 2000 && !g_released; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The reply has already been given, so this value is discarded and the sender sees 7.
        return 99;
    }
    return DefWindowProcW(h, m, w, l);
}

TEST_F(WindowTest, SendMessageAcrossThreadsRunsOnTheWindowsThread) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = ThreadProc;
    wc.hInstance = Module();
    wc.lpszClassName = u"Threaded";
    ASSERT_NE(RegisterClassExW(&wc), 0);
    g_mainWindow = CreateWindowExW(0, u"Threaded", u"main", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                   Module(), nullptr);
    std::atomic<HWND> other{nullptr};
    std::thread::id otherId;
    std::thread t([&] {
        otherId = std::this_thread::get_id();
        HWND h = CreateWindowExW(0, u"Threaded", u"other", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                 Module(), nullptr);
        // Published only after otherId is written, so once the test sees a handle here the id can
        // be read too.
        other = h;
        MSG m;
        // Messages sent from the test thread are handled inside GetMessageW. It returns 0 for
        // WM_QUIT and -1 on an error, and the comparison ends the loop for both.
        while (GetMessageW(&m, nullptr, 0, 0) > 0)
            DispatchMessageW(&m);
        // A window can only be destroyed by the thread that created it, so this can't be left to
        // the test.
        DestroyWindow(h);
    });
    while (!other)
        std::this_thread::yield();
    // The round trip: the other thread handles WM_USER + 5 and sends WM_USER + 6 back, the test
    // thread answers that while still waiting in this call, and only then does 42 return.
    EXPECT_EQ(SendMessageW(other, WM_USER + 5, 0, 0), 42);
    EXPECT_EQ(g_ranOn.load(), otherId);
    EXPECT_EQ(g_callbackOn, std::this_thread::get_id());
    EXPECT_EQ(SendMessageW(other, WM_USER + 7, 0, 0), 7);
    // The sender may resume before the other thread has stored the result of ReplyMessage, so
    // reading g_replied straight away would be a race.
    while (!g_replyDone)
        std::this_thread::yield();
    EXPECT_TRUE(g_replied);
    g_released = true;
    EXPECT_FALSE(ReplyMessage(1)); // nothing sent from another thread is being handled here
    EXPECT_TRUE(PostThreadMessageW(GetWindowThreadProcessId(other, nullptr), WM_QUIT, 0, 0));
    // The thread uses locals of this test by reference, so it must end before they do.
    t.join();
}

std::atomic<bool> g_slowRelease{false};
std::atomic<int> g_slowHandled{0};
LRESULT CALLBACK SlowProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_USER + 1) {
        // Busy until released (two seconds at most, so that a broken timeout fails instead of hanging).
        for (int i = 0; i < 2000 && !g_slowRelease; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Counted after the busy loop, so the number stands for handlers that ran to their end,
        // whether or not a sender still waited.
        ++g_slowHandled;
        return 5;
    }
    if (m == WM_USER + 2)
        return 6;
    return DefWindowProcW(h, m, w, l);
}

TEST_F(WindowTest, SendMessageTimeoutGivesUpOnABusyThreadAndDropsTheLateAnswer) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = SlowProc;
    wc.hInstance = Module();
    wc.lpszClassName = u"Slow";
    ASSERT_NE(RegisterClassExW(&wc), 0);
    std::atomic<HWND> other{nullptr};
    std::thread t([&] {
        HWND h = CreateWindowExW(0, u"Slow", u"slow", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, Module(),
                                 nullptr);
        other = h;
        MSG m;
        while (GetMessageW(&m, nullptr, 0, 0) > 0)
            DispatchMessageW(&m);
        DestroyWindow(h);
    });
    while (!other)
        std::this_thread::yield();
    // A marker that neither handler returns, so an untouched result can be told from a written
    // one.
    DWORD_PTR result = 77;
    // An answer in time comes back as the result.
    EXPECT_EQ(SendMessageTimeoutW(other, WM_USER + 2, 0, 0, SMTO_NORMAL, 2000, &result), 1);
    EXPECT_EQ(result, 6u);
    // The handler runs on, so the wait ends with ERROR_TIMEOUT and the result untouched.
    result = 77;
    SetLastError(0);
    // The handler stays busy because nothing has released it yet, so 20 milliseconds run out long
    // before its own limit of two seconds.
    EXPECT_EQ(SendMessageTimeoutW(other, WM_USER + 1, 0, 0, SMTO_ABORTIFHUNG, 20, &result), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
    EXPECT_EQ(result, 77u);
    // The thread is busy, not hung: SMTO_NOTIMEOUTIFNOTHUNG waits past the timeout for the answer.
    std::thread releaser([] {
        // Longer than the 10 millisecond timeout of the next send, so its answer can only arrive
        // after that timeout has passed.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        g_slowRelease = true;
    });
    // This message queues behind the first one, which is still running. Once released, the first
    // handler ends with nobody waiting; the second finds the flag set and returns 5 at once.
    EXPECT_EQ(SendMessageTimeoutW(other, WM_USER + 1, 0, 0, SMTO_NOTIMEOUTIFNOTHUNG, 10, &result), 1);
    EXPECT_EQ(result, 5u);
    releaser.join();
    EXPECT_EQ(g_slowHandled.load(), 2); // the late one ran, its answer dropped
    // A stale window fails without waiting.
    EXPECT_EQ(SendMessageTimeoutW(reinterpret_cast<HWND>(0x1234), WM_USER + 2, 0, 0, 0, 10, &result), 0);
    // WM_QUIT goes to the thread's queue rather than to the window; it ends the message loop,
    // after which the thread destroys its window and can be joined.
    EXPECT_TRUE(PostThreadMessageW(GetWindowThreadProcessId(other, nullptr), WM_QUIT, 0, 0));
    t.join();
}

} // namespace
