// Messages: a queue per thread, sent messages (re-entrant, and across threads on the receiver's thread),
// posted messages, WM_PAINT and WM_TIMER when the queue is otherwise empty, timers on the layer's clock,
// focus, activation, capture, the keyboard state and the cursor position.
#include <winplat/hooks.hpp>
#include <winplat/user.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>

using namespace winplat::user;

namespace winplat::user {
std::recursive_mutex& Lock();
}

namespace {

// Both structs refer to each other: an item keeps its sender's queue alive, and a queue holds the
// items sent to it.
struct ThreadQueue;

// One message sent to another thread's window. The sender's and receiver's sides share it by
// shared_ptr, so a receiver that answers after the sender gave up still writes to live memory.
// result and done are written in Reply under the sender's queue mutex, the same mutex the sender
// holds while it reads them.
struct SentItem {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result = 0;
    bool done = false;
    std::shared_ptr<ThreadQueue> sender;
};

// Everything one thread has waiting. Other threads append to posted or sent under m and notify cv;
// the owning thread takes items out in NextMessage and RunSent. The same cv also announces the
// answer to a message this thread has sent, so a wait on it must test its own condition after
// waking.
struct ThreadQueue {
    std::mutex m;
    std::condition_variable cv;
    std::deque<MSG> posted;
    std::deque<std::shared_ptr<SentItem>> sent;
    // Quitting is a flag and not an entry in posted, which lets NextMessage hold WM_QUIT back
    // until no matching posted message is left.
    bool quit = false;
    int quitCode = 0;
    DWORD id = 0;
    // The nesting depth of messages from other threads being handled now. Only the owning thread
    // touches it, through RunSent.
    int inSendMessage = 0;
    // The message fetched last, read by GetMessagePos and GetMessageTime; all zero until the first
    // fetch.
    MSG last{};
    // When the thread last looked at its queue, and whether it waits for messages now: a thread that has
    // done neither for five seconds counts as not responding (SMTO_ABORTIFHUNG).
    std::chrono::steady_clock::time_point lastPoll = std::chrono::steady_clock::now();
    bool waiting = false;
};

constexpr auto kHungAfter = std::chrono::seconds(5);

// A waiting thread is idle and not stuck, however long ago it polled. Takes q.m, so the caller
// must not hold it.
bool IsHung(ThreadQueue& q) {
    std::lock_guard lock(q.m);
    return !q.waiting && std::chrono::steady_clock::now() - q.lastPoll > kHungAfter;
}

// A timer is a record with a due time, not a queued message: NextMessage makes the WM_TIMER when
// the owning thread asks and due has passed. Thus a killed timer leaves no tick behind in posted.
struct Timer {
    HWND hwnd;
    UINT_PTR id;
    UINT elapse;
    TIMERPROC proc;
    int64_t due;
    std::thread::id thread;
};

// The registry shared by all threads. Its mutex guards the map, the timers and both counters, but
// not what is inside each ThreadQueue, which has its own mutex.
struct Queues {
    std::mutex m;
    std::map<std::thread::id, std::shared_ptr<ThreadQueue>> byThread;
    std::vector<Timer> timers;
    UINT_PTR nextTimerId = 1;
    DWORD nextId = 0x100;
};

// Allocated once and not destroyed at exit, so threads still running during shutdown can use it.
Queues& Q() {
    static auto* q = new Queues();
    return *q;
}

// Creates the queue on first use by whoever asks, so a message can be posted to a thread that has
// not yet looked at its queue. Ids count up from 0x100: the first queue gets 256, the next 257.
std::shared_ptr<ThreadQueue> QueueOf(std::thread::id id) {
    auto& q = Q();
    std::lock_guard lock(q.m);
    auto& p = q.byThread[id];
    if (!p) {
        p = std::make_shared<ThreadQueue>();
        p->id = q.nextId++;
    }
    return p;
}

std::shared_ptr<ThreadQueue> MyQueue() {
    // Looked up once per thread and then kept, so later calls need no registry lock.
    thread_local std::shared_ptr<ThreadQueue> mine = QueueOf(std::this_thread::get_id());
    return mine;
}

int64_t NowMs() {
    // The file time counts 100 ns units, 10000 to the millisecond: 25000 units give 2 ms.
    return winplat::NowUtcFileTime() / 10000;
}

// Focus, activation, capture, keys and cursor are one state for the whole process, not one per
// thread. The handles may outlive their windows; GetFocus, GetActiveWindow and GetCapture clear a
// stale one when asked.
HWND g_focus = nullptr;
HWND g_active = nullptr;
HWND g_capture = nullptr;
// One byte per virtual key: bit 0x80 while the key is down, bit 0x01 the toggle state that flips
// on each new press.
BYTE g_keys[256] = {};
POINT g_cursor{640, 512};
// A counter and not a flag, because a handler run by the activation can call SetFocus again and
// nest.
thread_local int t_activatingForFocus = 0;

winplat::user::MessageObserver& Observer() {
    static auto* o = new winplat::user::MessageObserver();
    return *o;
}

// The one place where a window procedure is called, for messages from this thread and from others
// alike. The observer sees the message first. A window that is gone or marked dead answers 0, and
// one without a procedure gets the default handling.
LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto w = WindowOfQuiet(hwnd);
    if (!w || w->dead)
        return 0;
    if (auto& o = Observer())
        o(hwnd, msg, wParam, lParam);
    WNDPROC proc = w->proc;
    return proc ? proc(hwnd, msg, wParam, lParam) : DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The message from another thread that this thread is handling now (for ReplyMessage).
thread_local SentItem* t_replying = nullptr;

// The first answer wins: after ReplyMessage has answered, the procedure's own return value is
// dropped here. Taking the sender's mutex before setting done keeps the wake-up from falling
// between the sender's test and its wait.
void Reply(SentItem& item, LRESULT r) {
    std::lock_guard lock(item.sender->m);
    if (item.done)
        return;
    item.result = r;
    item.done = true;
    item.sender->cv.notify_all();
}

// Runs the messages other threads sent to this one, oldest first, until none is left. q must be
// the calling thread's own queue.
void RunSent(ThreadQueue& q) {
    for (;;) {
        std::shared_ptr<SentItem> item;
        {
            // The lock covers only the removal. The procedure runs without it, since it may post
            // or send to this same queue and m is not recursive.
            std::lock_guard lock(q.m);
            if (q.sent.empty())
                return;
            item = q.sent.front();
            q.sent.pop_front();
        }
        ++q.inSendMessage;
        // The procedure may itself send to another thread and run further messages here while it
        // waits, so the outer item is put back afterwards for ReplyMessage.
        SentItem* outer = t_replying;
        t_replying = item.get();
        LRESULT r = CallProc(item->hwnd, item->msg, item->wParam, item->lParam);
        t_replying = outer;
        --q.inSendMessage;
        Reply(*item, r);
    }
}

// A null filter takes everything, -1 takes only messages without a window, and a window takes its
// own messages and those of its descendants.
bool Matches(HWND filter, HWND hwnd) {
    if (!filter)
        return true;
    if (filter == reinterpret_cast<HWND>(-1))
        return hwnd == nullptr;
    return hwnd == filter || IsChild(filter, hwnd);
}

// Both bounds 0 means no limit. With 0x100 to 0x108, message 0x102 passes and 0x113 does not.
bool InRange(UINT msg, UINT lo, UINT hi) {
    return (lo == 0 && hi == 0) || (msg >= lo && msg <= hi);
}

// The first window of this thread (parents before children, in z-order) that waits for WM_PAINT.
HWND FindPaint(HWND parent, HWND filter) {
    for (HWND h : ChildrenOf(parent)) {
        auto w = WindowOfQuiet(h);
        // Skipping a window skips its whole subtree, so children of a hidden window get no
        // WM_PAINT.
        if (!w || w->dead || !(w->style & WS_VISIBLE) || w->thread != std::this_thread::get_id())
            continue;
        // A damaged frame is enough even if the client region is empty. A window already being
        // painted is passed over, or a nested message loop would be offered the same window again.
        if ((!w->update.empty() || w->ncDirty) && Matches(filter, h) && !w->painting)
            return h;
        if (HWND c = FindPaint(h, filter))
            return c;
    }
    return nullptr;
}

// Looks once, without waiting, in a fixed order: sent messages are run, then come posted ones,
// quit, paint and timers. Returns false if nothing fits, even when sent messages were run. With
// remove false the queue entry, quit flag or timer stays for the next call.
bool NextMessage(MSG* out, HWND filter, UINT lo, UINT hi, bool remove) {
    auto q = MyQueue();
    {
        std::lock_guard lock(q->m);
        // Noted on each look, so a thread that keeps polling without waiting does not count as
        // hung.
        q->lastPoll = std::chrono::steady_clock::now();
    }
    // Must come before the lock below, because RunSent takes the same mutex and calls procedures.
    RunSent(*q);
    {
        std::lock_guard lock(q->m);
        for (auto it = q->posted.begin(); it != q->posted.end(); ++it) {
            if (Matches(filter, it->hwnd) && InRange(it->message, lo, hi)) {
                *out = *it;
                // Erasing invalidates the iterator, which does no harm because the function
                // returns at once.
                if (remove)
                    q->posted.erase(it);
                return true;
            }
        }
        // Reached only when no posted message fits. WM_QUIT belongs to no window, so a filter for
        // a particular window does not receive it.
        if (q->quit && InRange(WM_QUIT, lo, hi) && (!filter || filter == reinterpret_cast<HWND>(-1))) {
            *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q->quitCode), 0, 0, {}, 0};
            if (remove)
                q->quit = false;
            return true;
        }
    }
    // Made from the window's state and not from a queue entry, so remove has no effect: the window
    // is reported again until its region is cleared by painting or by DispatchMessageW.
    if (InRange(WM_PAINT, lo, hi)) {
        if (HWND h = FindPaint(nullptr, filter)) {
            *out = MSG{h, WM_PAINT, 0, 0, static_cast<DWORD>(NowMs()), g_cursor, 0};
            return true;
        }
    }
    if (InRange(WM_TIMER, lo, hi)) {
        int64_t now = NowMs();
        auto& qs = Q();
        std::lock_guard lock(qs.m);
        for (auto& t : qs.timers) {
            if (t.thread == std::this_thread::get_id() && t.due <= now && Matches(filter, t.hwnd)) {
                *out =
                    MSG{t.hwnd,   WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), static_cast<DWORD>(now),
                        g_cursor, 0};
                // The next tick counts from now and not from the old due time, so missed ticks are
                // not made up. With elapse 100 and due 1000, a look at 1350 gives one message and
                // the next is due at 1450.
                if (remove)
                    t.due = now + t.elapse;
                return true;
            }
        }
    }
    return false;
}

// Waits until something arrives for this thread: a sent or posted message, a quit, or a timer that falls
// due on the host's clock. With a fixed clock only messages wake it (the clock moves only when told).
void WaitForWork(DWORD timeoutMs) {
    auto q = MyQueue();
    // The earliest timer is found first and the registry lock released, so the two mutexes are not
    // held together.
    int64_t nextDue = INT64_MAX;
    {
        auto& qs = Q();
        std::lock_guard lock(qs.m);
        for (auto& t : qs.timers)
            if (t.thread == std::this_thread::get_id())
                nextDue = std::min(nextDue, t.due);
    }
    std::unique_lock lock(q->m);
    auto ready = [&] { return !q->posted.empty() || !q->sent.empty() || q->quit; };
    // Tested under the lock, so a message that arrived after the caller's last look is not slept
    // through.
    if (ready())
        return;
    int64_t wait = timeoutMs == INFINITE ? INT64_MAX : timeoutMs;
    // An overdue timer gives a wait of 0 and not a negative one. Due at 5000, the wait is 100 ms
    // at 4900 and 0 at 5100.
    if (nextDue != INT64_MAX && !winplat::ClockIsFixed())
        wait = std::min<int64_t>(wait, std::max<int64_t>(0, nextDue - NowMs()));
    q->waiting = true;
    if (wait == INT64_MAX)
        q->cv.wait(lock, ready);
    else
        q->cv.wait_for(lock, std::chrono::milliseconds(wait), ready);
    q->waiting = false;
    // Without this, a thread that had slept for ten seconds would count as hung the moment waiting
    // goes false.
    q->lastPoll = std::chrono::steady_clock::now();
}

void Post(std::shared_ptr<ThreadQueue> q, const MSG& msg) {
    std::lock_guard lock(q->m);
    q->posted.push_back(msg);
    q->cv.notify_all();
}

// Moves activation from the old top-level window to h, or to none if h is null. The old window
// hears of it first, while g_active still names it.
void Activate(HWND h) {
    HWND old = g_active;
    if (old == h)
        return;
    if (old && IsWindow(old)) {
        Send(old, WM_NCACTIVATE, FALSE, 0);
        Send(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(h));
    }
    // Set before the new window is told, so a SetFocus from its handlers finds the root already
    // active and does not activate it again.
    g_active = h;
    if (h && IsWindow(h)) {
        // SWP_NOACTIVATE keeps raising the window from starting another activation.
        SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        Send(h, WM_NCACTIVATE, TRUE, 0);
        Send(h, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), reinterpret_cast<LPARAM>(old));
    } else if (g_focus) {
        // With no window active, none may keep the focus.
        SetFocus(nullptr);
    }
}

} // namespace

namespace winplat::user {

// A window of this thread is called directly, like a function. For another thread's window the
// message is queued there and this thread blocks until Reply marks it done. There is no time
// limit; SendWithin has one.
LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto w = WindowOfQuiet(hwnd);
    if (!w || w->dead)
        return 0;
    if (w->thread == std::this_thread::get_id())
        return CallProc(hwnd, msg, wParam, lParam);
    // Another thread's window: the message runs on that thread; while waiting, this thread still takes
    // the messages sent to it.
    auto mine = MyQueue();
    auto item = std::make_shared<SentItem>(SentItem{hwnd, msg, wParam, lParam, 0, false, mine});
    auto target = QueueOf(w->thread);
    {
        std::lock_guard lock(target->m);
        target->sent.push_back(item);
        target->cv.notify_all();
    }
    for (;;) {
        // Without this, two threads sending to each other would both wait forever: the receiver's
        // procedure may send back here before it can answer.
        RunSent(*mine);
        std::unique_lock lock(mine->m);
        if (item->done)
            return item->result;
        // Wakes for the answer or for new incoming work. The lock ends with this pass of the loop,
        // so RunSent can take it again.
        mine->cv.wait(lock, [&] { return item->done || !mine->sent.empty(); });
        if (item->done)
            return item->result;
    }
}

namespace {

// SendMessageTimeoutW's send: as Send, but the wait for another thread's answer ends after timeoutMs
// (on the real clock: the wait is for a real thread) or at once when that thread is not responding and
// SMTO_ABORTIFHUNG is given. SMTO_BLOCK keeps this thread from taking the messages sent to it meanwhile.
// An answer that comes after the wait ended is dropped.
bool SendWithin(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeoutMs, LRESULT* out) {
    auto w = WindowOfQuiet(hwnd);
    if (!w || w->dead) {
        *out = 0;
        return true;
    }
    if (w->thread == std::this_thread::get_id()) {
        *out = CallProc(hwnd, msg, wParam, lParam);
        return true;
    }
    auto target = QueueOf(w->thread);
    // Tested before queueing, so nothing has to be withdrawn when the thread is already stuck.
    if ((flags & SMTO_ABORTIFHUNG) && IsHung(*target))
        return false;
    auto mine = MyQueue();
    auto item = std::make_shared<SentItem>(SentItem{hwnd, msg, wParam, lParam, 0, false, mine});
    {
        std::lock_guard lock(target->m);
        target->sent.push_back(item);
        target->cv.notify_all();
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (!(flags & SMTO_BLOCK))
            RunSent(*mine);
        std::unique_lock lock(mine->m);
        // With SMTO_BLOCK, incoming messages must not end the wait: they are not run here, and the
        // loop would spin on them.
        auto answered = [&] { return item->done || (!(flags & SMTO_BLOCK) && !mine->sent.empty()); };
        bool woke = mine->cv.wait_until(lock, deadline, answered);
        if (item->done) {
            *out = item->result;
            return true;
        }
        // Woken by an incoming message and not by the answer; the next pass runs it. The deadline
        // is a fixed point in time, so this does not extend the wait.
        if (woke)
            continue;
        // IsHung and the withdrawal below take the other queue's mutex. Holding both could
        // deadlock two threads timing out on each other.
        lock.unlock();
        if ((flags & SMTO_NOTIMEOUTIFNOTHUNG) && !IsHung(*target)) {
            std::unique_lock again(mine->m);
            // Past the deadline but the thread still responds, so the wait goes on in slices of 50
            // ms, with a new check for a hang after each.
            mine->cv.wait_for(again, std::chrono::milliseconds(50), answered);
            if (item->done) {
                *out = item->result;
                return true;
            }
            continue;
        }
        // Withdraw the message if the other thread has not taken it yet.
        std::lock_guard tl(target->m);
        auto it = std::find(target->sent.begin(), target->sent.end(), item);
        if (it != target->sent.end())
            target->sent.erase(it);
        return false;
    }
}

} // namespace

// Handles everything that is ready and returns without waiting, for callers that are not the main
// loop.
void PumpPending() {
    MSG msg;
    while (NextMessage(&msg, nullptr, 0, 0, true)) {
        if (msg.message == WM_QUIT) {
            // Fetching WM_QUIT cleared the flag. It is set again so that the outer loop also ends,
            // and the return keeps this loop from fetching it over and over.
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// CallProc tests the observer before each call, so an empty one turns observing off.
void SetMessageObserver(MessageObserver observer) {
    Observer() = std::move(observer);
}

} // namespace winplat::user

extern "C" {

LRESULT WINAPI SendMessageW(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (hWnd == HWND_BROADCAST) {
        // One window after the other, with the answers discarded. A window destroyed by an earlier
        // one's handler is skipped inside Send.
        for (HWND h : TopLevelWindows())
            Send(h, msg, wParam, lParam);
        return 0;
    }
    if (!WindowOf(hWnd))
        return 0;
    return Send(hWnd, msg, wParam, lParam);
}

LRESULT WINAPI SendMessageTimeoutW(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT fuFlags,
                                   UINT uTimeout, PDWORD_PTR result) {
    LRESULT r = 0;
    if (hWnd == HWND_BROADCAST) {
        // Each top-level window gets its own wait; a window that does not answer is passed over.
        for (HWND h : TopLevelWindows())
            SendWithin(h, msg, wParam, lParam, fuFlags, uTimeout, &r);
        return 1;
    }
    if (!WindowOf(hWnd))
        return 0;
    // On a timeout *result is left untouched and the last error tells why; on success the last
    // error is not changed.
    if (!SendWithin(hWnd, msg, wParam, lParam, fuFlags, uTimeout, &r)) {
        SetLastError(ERROR_TIMEOUT);
        return 0;
    }
    if (result)
        *result = static_cast<DWORD_PTR>(r);
    return 1;
}

BOOL WINAPI PostMessageW(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (hWnd == HWND_BROADCAST) {
        for (HWND h : TopLevelWindows())
            PostMessageW(h, msg, wParam, lParam);
        return TRUE;
    }
    // Without a window the message goes to the calling thread's own queue; otherwise to the thread
    // that owns the window.
    std::thread::id target = std::this_thread::get_id();
    if (hWnd) {
        auto w = WindowOf(hWnd);
        if (!w)
            return FALSE;
        target = w->thread;
    }
    // Time and cursor position are those of posting, not of fetching. The time keeps only the low
    // 32 bits of the milliseconds and so wraps.
    Post(QueueOf(target), MSG{hWnd, msg, wParam, lParam, static_cast<DWORD>(NowMs()), g_cursor, 0});
    return TRUE;
}

// Finds the queue by the id QueueOf gave it; a thread that has no queue yet is not found. The
// shared_ptr lets the registry lock go before Post takes the queue's own.
BOOL WINAPI PostThreadMessageW(DWORD idThread, UINT msg, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<ThreadQueue> q;
    {
        auto& qs = Q();
        std::lock_guard lock(qs.m);
        for (auto& [id, p] : qs.byThread)
            if (p->id == idThread)
                q = p;
    }
    if (!q) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    Post(q, MSG{nullptr, msg, wParam, lParam, static_cast<DWORD>(NowMs()), g_cursor, 0});
    return TRUE;
}

// A second call before WM_QUIT is fetched only replaces the exit code; one WM_QUIT is delivered.
VOID WINAPI PostQuitMessage(int code) {
    auto q = MyQueue();
    std::lock_guard lock(q->m);
    q->quit = true;
    q->quitCode = code;
    q->cv.notify_all();
}

BOOL WINAPI PeekMessageW(LPMSG msg, HWND hWnd, UINT lo, UINT hi, UINT remove) {
    MSG m{};
    if (!NextMessage(&m, hWnd, lo, hi, (remove & PM_REMOVE) != 0))
        return FALSE;
    if (msg)
        *msg = m;
    MyQueue()->last = m;
    return TRUE;
}

// Returns 0 for WM_QUIT, -1 for a window that does not exist and 1 otherwise, so callers must test
// for more than nonzero.
BOOL WINAPI GetMessageW(LPMSG msg, HWND hWnd, UINT lo, UINT hi) {
    if (hWnd && hWnd != reinterpret_cast<HWND>(-1) && !WindowOf(hWnd))
        return -1;
    for (;;) {
        MSG m{};
        if (NextMessage(&m, hWnd, lo, hi, true)) {
            if (msg)
                *msg = m;
            MyQueue()->last = m;
            return m.message != WM_QUIT;
        }
        // Waking does not promise a message: a sent one is run inside NextMessage and leaves
        // nothing to return, hence the loop.
        WaitForWork(INFINITE);
    }
}

BOOL WINAPI WaitMessage(void) {
    MSG m;
    // Only looks, so the message that ends the wait is still there for the caller to fetch.
    if (!NextMessage(&m, nullptr, 0, 0, false))
        WaitForWork(INFINITE);
    return TRUE;
}

BOOL WINAPI TranslateMessage(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return FALSE;
    // Keys that type a character post it, as the keyboard layout of a US keyboard gives it.
    UINT vk = static_cast<UINT>(msg->wParam);
    WCHAR ch = 0;
    bool shift = (g_keys[VK_SHIFT] & 0x80) != 0;
    // Virtual key codes of letters equal the capitals; adding 32 gives the small letter: 0x41 'A'
    // becomes 0x61 'a'.
    if (vk >= 'A' && vk <= 'Z')
        ch = static_cast<WCHAR>(shift ? vk : vk + 32);
    else if (vk >= '0' && vk <= '9' && !shift)
        ch = static_cast<WCHAR>(vk);
    else if (vk == VK_SPACE)
        ch = u' ';
    else if (vk == VK_RETURN)
        ch = u'\r';
    else if (vk == VK_BACK)
        ch = 8;
    else if (vk == VK_ESCAPE)
        ch = 27;
    else if (vk == VK_TAB)
        ch = u'\t';
    if (!ch)
        return FALSE;
    // Goes to the end of the queue, so it is fetched after messages posted earlier. lParam is
    // passed on from the key message.
    PostMessageW(msg->hwnd, msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, ch, msg->lParam);
    return TRUE;
}

LRESULT WINAPI DispatchMessageW(const MSG* msg) {
    if (!msg)
        return 0;
    // A timer with a callback carries it in lParam. It is called directly, past the window
    // procedure and the observer, and works without a window.
    if (msg->message == WM_TIMER && msg->lParam) {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        proc(msg->hwnd, WM_TIMER, msg->wParam, static_cast<DWORD>(NowMs()));
        return 0;
    }
    if (!msg->hwnd)
        return 0;
    // The window may have been destroyed between fetching and dispatching.
    if (!WindowOf(msg->hwnd))
        return 0;
    LRESULT r = Send(msg->hwnd, msg->message, msg->wParam, msg->lParam);
    if (msg->message == WM_PAINT) {
        // A procedure that does not validate its window is still painted once: the region goes.
        if (auto w = WindowOfQuiet(msg->hwnd)) {
            w->update.clear();
            w->ncDirty = false;
        }
    }
    return r;
}

// Polls the handles and the queue in turn. Returns the index of a signalled handle, count if a
// wanted kind of message is there, or WAIT_TIMEOUT. Handles are tested first and so win over
// messages.
DWORD WINAPI MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD ms, DWORD wake,
                                         DWORD flags) {
    (void)flags;
    int64_t end = ms == INFINITE ? INT64_MAX : NowMs() + ms;
    for (;;) {
        for (DWORD i = 0; i < count; ++i)
            if (WaitForSingleObject(handles[i], 0) == WAIT_OBJECT_0)
                return WAIT_OBJECT_0 + i;
        MSG m;
        auto q = MyQueue();
        bool sent;
        {
            std::lock_guard lock(q->m);
            // Must be read before NextMessage, which runs the sent messages and empties the list.
            sent = !q->sent.empty();
        }
        if ((wake & QS_SENDMESSAGE) && sent)
            return WAIT_OBJECT_0 + count;
        if (wake && NextMessage(&m, nullptr, 0, 0, false)) {
            bool fits = (m.message == WM_PAINT && (wake & QS_PAINT)) ||
                        (m.message == WM_TIMER && (wake & QS_TIMER)) ||
                        (m.message != WM_PAINT && m.message != WM_TIMER &&
                         (wake & (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE | QS_INPUT)));
            if (fits)
                return WAIT_OBJECT_0 + count;
        }
        if (NowMs() >= end)
            return WAIT_TIMEOUT;
        if (winplat::ClockIsFixed() && count == 0 && ms != INFINITE) {
            // On a fixed clock real waiting would not bring the end nearer, so the clock is moved
            // there. The next pass still looks for timers that fell due on the way before it
            // reports the timeout.
            winplat::AdvanceFixedClock(static_cast<DWORD>(end - NowMs()));
            continue;
        }
        std::unique_lock lock(q->m);
        // Handles do not notify this cv, so the sleep is 1 ms when there are some, else at most 10
        // ms. Waking early is harmless, as the loop tests everything again.
        q->cv.wait_for(lock, std::chrono::milliseconds(count ? 1 : std::min<int64_t>(10, end - NowMs())));
    }
}

DWORD WINAPI MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms,
                                       DWORD wake) {
    return MsgWaitForMultipleObjectsEx(count, handles, ms, wake, waitAll ? MWMO_WAITALL : 0);
}

BOOL WINAPI InSendMessage(void) {
    // Messages sent within one thread skip RunSent and so do not count here.
    return MyQueue()->inSendMessage > 0;
}

// Releases the sender while the procedure is still running; what the procedure returns later is
// dropped by Reply.
BOOL WINAPI ReplyMessage(LRESULT result) {
    // Only a message sent from another thread has a sender to release early.
    if (!t_replying || t_replying->done)
        return FALSE;
    Reply(*t_replying, result);
    return TRUE;
}

DWORD WINAPI GetMessagePos(void) {
    POINT p = MyQueue()->last.pt;
    // x is in the low word and y in the high word: 640, 512 gives 0x02000280.
    return MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
}

LONG WINAPI GetMessageTime(void) {
    return static_cast<LONG>(MyQueue()->last.time);
}

DWORD WINAPI GetQueueStatus(UINT flags) {
    auto q = MyQueue();
    DWORD s = 0;
    {
        std::lock_guard lock(q->m);
        if (!q->posted.empty())
            s |= QS_POSTMESSAGE;
        if (!q->sent.empty())
            s |= QS_SENDMESSAGE;
    }
    if (FindPaint(nullptr, nullptr))
        s |= QS_PAINT;
    // The same bits go into both words, since what is new since the last call is not tracked. One
    // posted message gives 0x00080008.
    return (s & flags) | ((s & flags) << 16);
}

// The same window and id re-arms the existing timer in place and does not add a second. Without a
// window, the id counts only if it names an existing timer; otherwise a new one is made, starting
// at 0x7F01.
UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    if (hWnd && !WindowOf(hWnd))
        return 0;
    // An interval of 1 ms becomes USER_TIMER_MINIMUM, 10 ms.
    elapse = std::clamp<UINT>(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    auto& qs = Q();
    std::lock_guard lock(qs.m);
    std::thread::id thread = std::this_thread::get_id();
    // Ticks go to the thread that owns the window, even if another thread sets the timer.
    if (hWnd)
        thread = WindowOfQuiet(hWnd)->thread;
    int64_t due = NowMs() + elapse;
    if (hWnd) {
        for (auto& t : qs.timers)
            if (t.hwnd == hWnd && t.id == id) {
                t.elapse = elapse;
                t.proc = proc;
                t.due = due;
                return id;
            }
    } else {
        if (id)
            for (auto& t : qs.timers)
                if (!t.hwnd && t.id == id) {
                    t.elapse = elapse, t.proc = proc, t.due = due;
                    return id;
                }
        id = 0x7F00 + qs.nextTimerId++;
    }
    qs.timers.push_back(Timer{hWnd, id, elapse, proc, due, thread});
    return hWnd ? (id ? id : 1) : id;
}

// Both window and id must match, as two windows may use the same id.
BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR id) {
    auto& qs = Q();
    std::lock_guard lock(qs.m);
    auto it = std::find_if(qs.timers.begin(), qs.timers.end(),
                           [&](const Timer& t) { return t.hwnd == hWnd && t.id == id; });
    if (it == qs.timers.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    qs.timers.erase(it);
    return TRUE;
}

HWND WINAPI GetFocus(void) {
    if (g_focus && !IsWindow(g_focus))
        g_focus = nullptr;
    return g_focus;
}

// Activates the window's root if needed, then tells the old window, switches, and tells the new
// one. Returns the previous focus, or null if the window is missing or disabled.
HWND WINAPI SetFocus(HWND hWnd) {
    HWND old = GetFocus();
    if (hWnd) {
        if (!WindowOf(hWnd))
            return nullptr;
        // A disabled ancestor blocks the focus as well as a disabled window does, so the whole
        // parent chain is walked.
        for (auto w = WindowOfQuiet(hWnd); w; w = WindowOfQuiet(w->parent))
            if (w->style & WS_DISABLED)
                return nullptr;
        HWND root = RootOf(hWnd);
        if (root != g_active) {
            ++t_activatingForFocus;
            Activate(root);
            --t_activatingForFocus;
            // Handlers run by the activation may have moved the focus, so the value read at the
            // start can be out of date. If they already put it on hWnd, the test below ends
            // without further messages.
            old = GetFocus();
        }
    }
    if (old == hWnd)
        return old;
    if (old)
        Send(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
    // The WM_KILLFOCUS handler may have destroyed the new window.
    if (hWnd && !IsWindow(hWnd))
        return old;
    // Set before WM_SETFOCUS, so the handler already sees itself in GetFocus.
    g_focus = hWnd;
    if (hWnd)
        Send(hWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND WINAPI GetActiveWindow(void) {
    if (g_active && !IsWindow(g_active))
        g_active = nullptr;
    return g_active;
}

HWND WINAPI SetActiveWindow(HWND hWnd) {
    HWND old = GetActiveWindow();
    if (hWnd && !WindowOf(hWnd))
        return nullptr;
    // Only top-level windows become active, so a child stands for its root.
    if (hWnd)
        hWnd = RootOf(hWnd);
    Activate(hWnd);
    return old;
}

HWND WINAPI GetCapture(void) {
    if (g_capture && !IsWindow(g_capture))
        g_capture = nullptr;
    return g_capture;
}

HWND WINAPI SetCapture(HWND hWnd) {
    HWND old = GetCapture();
    if (old == hWnd)
        return old;
    // Changed before the old window is told, so its handler sees the new owner in GetCapture.
    g_capture = hWnd;
    if (old)
        Send(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hWnd));
    return old;
}

BOOL WINAPI ReleaseCapture(void) {
    HWND old = GetCapture();
    // Cleared first, so a handler that releases the capture again finds none and the messages do
    // not recurse.
    g_capture = nullptr;
    if (old)
        Send(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

SHORT WINAPI GetKeyState(int vk) {
    if (vk < 0 || vk > 255)
        return 0;
    // A key that is down gives a negative value: state 0x81 returns 0x8001, down and toggled on.
    return static_cast<SHORT>(((g_keys[vk] & 0x80) ? 0x8000 : 0) | (g_keys[vk] & 1));
}

SHORT WINAPI GetAsyncKeyState(int vk) {
    if (vk < 0 || vk > 255)
        return 0;
    // Unlike GetKeyState, the low bit stays 0 here, so the toggle state is not reported.
    return static_cast<SHORT>((g_keys[vk] & 0x80) ? 0x8000 : 0);
}

BOOL WINAPI GetKeyboardState(PBYTE state) {
    if (!state)
        return FALSE;
    // The caller's buffer must hold 256 bytes, one per virtual key.
    std::memcpy(state, g_keys, 256);
    return TRUE;
}

BOOL WINAPI GetCursorPos(LPPOINT p) {
    if (!p)
        return FALSE;
    *p = g_cursor;
    return TRUE;
}

BOOL WINAPI SetCursorPos(int x, int y) {
    // Only the position changes; no mouse message is posted.
    g_cursor = POINT{x, y};
    return TRUE;
}

UINT WINAPI GetDoubleClickTime(void) {
    return 500;
}

BOOL WINAPI MessageBeep(UINT) {
    return TRUE;
}

} // extern "C"

namespace winplat::user {
HCURSOR CurrentCursor() {
    return GetCursor();
}
// The keyboard state the test kit's keys set.
void SetKeyDown(UINT vk, bool down) {
    if (vk > 255)
        return;
    if (down) {
        // Flips the toggle only on a new press, so a repeated down does not. Press, release,
        // press, release from 0x00 runs 0x81, 0x01, 0x80, 0x00.
        if (!(g_keys[vk] & 0x80))
            g_keys[vk] ^= 1;
        g_keys[vk] |= 0x80;
    } else {
        g_keys[vk] &= static_cast<BYTE>(~0x80);
    }
    // The left and right keys also drive the common code, which TranslateMessage reads for Shift.
    // The recursion ends after one step, as the common codes match none of these tests.
    if (vk == VK_LSHIFT || vk == VK_RSHIFT)
        SetKeyDown(VK_SHIFT, down);
    if (vk == VK_LCONTROL || vk == VK_RCONTROL)
        SetKeyDown(VK_CONTROL, down);
    if (vk == VK_LMENU || vk == VK_RMENU)
        SetKeyDown(VK_MENU, down);
}
// Creates the queue if there is none, so the id returned can be used with PostThreadMessageW at
// once.
DWORD QueueThreadId(std::thread::id id) {
    return QueueOf(id)->id;
}
// Counted per thread, so it is true only for code running inside SetFocus's own activation on this
// thread.
bool ActivatingForFocus() {
    return t_activatingForFocus > 0;
}
} // namespace winplat::user
