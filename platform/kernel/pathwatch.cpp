// Change counts of host files and folders.
//
// One inotify instance per process watches the folder of every file asked about and every folder above it up
// to "/". Each question first reads what the kernel queued (one non-blocking read when nothing happened):
// the kernel queues an event before the call that made the change returns, so a change another process made
// before this question is always seen. An event naming a watched file (or any entry, for a watched folder)
// moves that target's version on; an event making, removing or renaming a folder on a watched path, a watched
// folder itself removed or moved, or a lost event (the queue overflowed) closes the instance and forgets
// every target, so that every version moves on and the watches are set again from the new folders. A child
// made by fork() does not share its parent's queue: it starts its own.
#include <winplat/pathwatch.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <map>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <set>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

namespace winplat::pathwatch {
namespace {

constexpr uint32_t kEntryMoves = IN_MOVED_FROM | IN_MOVED_TO | IN_CREATE | IN_DELETE;
// A folder above a watched one is asked only for its entries made, removed or renamed; the folder of a target
// also for its files' writes and changes of times or modes.
constexpr uint32_t kAboveMask = kEntryMoves | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr uint32_t kFullMask = kAboveMask | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE;
constexpr size_t kMaxTargets = 256; // past this the instance starts afresh (its watches are given back)

struct Target {
    uint64_t version = 0;
};

// What one watched folder matters for.
struct Folder {
    uint32_t mask = 0;
    std::map<std::string, Target*> files; // file targets in it, by name
    std::vector<Target*> folders;         // folder targets that are this folder
    std::set<std::string> onPath;         // names of folders below it on a watched path
};

struct State {
    int fd = -1;
    bool broken = false; // no instance could be made: every answer is kUnwatched
    uint64_t next = 0;
    std::map<std::string, Target> targets; // by path; folders end with '/'
    std::map<int, Folder> folders;         // by watch descriptor
    std::map<std::string, int> watched;    // folder path -> watch descriptor
};

std::mutex g_mutex;
std::atomic<bool> g_disabled{false};
bool g_forked = false;

State& TheState() {
    static auto* s = new State;
    return *s;
}

void Forget(State& s) {
    if (s.fd >= 0)
        ::close(s.fd);
    s.fd = -1;
    s.targets.clear();
    s.folders.clear();
    s.watched.clear();
}

void Prepare() {
    g_mutex.lock();
}
void Parent() {
    g_mutex.unlock();
}
void Child() {
    g_forked = true; // the inherited instance is the parent's queue: never read it here
    g_mutex.unlock();
}

bool Open(State& s) {
    static std::once_flag once;
    std::call_once(once, [] { ::pthread_atfork(Prepare, Parent, Child); });
    if (g_forked) {
        g_forked = false;
        Forget(s);
        s.broken = false;
    }
    if (s.fd >= 0)
        return true;
    if (s.broken)
        return false;
    s.fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (s.fd < 0) {
        s.broken = true;
        return false;
    }
    return true;
}

// Reads every queued event; false when the instance had to start afresh.
bool Drain(State& s) {
    alignas(inotify_event) char buf[4096]; // read until empty: a small buffer keeps the stack small
    // The largest event: its header and a name of NAME_MAX bytes, NUL-ended and padded to a header's size.
    constexpr size_t kLargestEvent = sizeof(inotify_event) + (NAME_MAX + 1 + sizeof(inotify_event) - 1) /
                                                                 sizeof(inotify_event) *
                                                                 sizeof(inotify_event);
    while (true) {
        ssize_t n = ::read(s.fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return true;
        if (n <= 0) {
            Forget(s);
            return false;
        }
        for (char* p = buf; p < buf + n;) {
            auto* e = reinterpret_cast<inotify_event*>(p);
            p += sizeof(inotify_event) + e->len;
            if (e->mask & (IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
                Forget(s);
                return false;
            }
            auto f = s.folders.find(e->wd);
            if (f == s.folders.end() || e->len == 0)
                continue;
            const std::string name(e->name);
            if ((e->mask & kEntryMoves) && f->second.onPath.count(name)) {
                Forget(s); // a folder on a watched path was made, removed or replaced
                return false;
            }
            for (Target* t : f->second.folders)
                t->version = ++s.next;
            auto file = f->second.files.find(name);
            if (file != f->second.files.end())
                file->second->version = ++s.next;
        }
        // A read stops early only at an event that does not fit: with room for any event left, the queue
        // was empty, and no second read is needed to learn it.
        if (sizeof buf - static_cast<size_t>(n) >= kLargestEvent)
            return true;
    }
}

// Watches `folder` and every folder above it, from "/" down; the descriptor of `folder`, or -1.
int WatchChain(State& s, const std::string& folder) {
    std::vector<std::string> chain{"/"}; // "/", "/a", "/a/b", ...
    for (size_t at = 1; at <= folder.size(); ++at)
        if (at == folder.size() || folder[at] == '/')
            chain.push_back(folder.substr(0, at));
    chain.erase(std::unique(chain.begin(), chain.end()), chain.end());
    int wd = -1;
    for (size_t i = 0; i < chain.size(); ++i) {
        const std::string& dir = chain[i];
        const uint32_t need = i + 1 == chain.size() ? kFullMask : kAboveMask;
        auto known = s.watched.find(dir);
        if (known == s.watched.end()) {
            wd = ::inotify_add_watch(s.fd, dir.c_str(), need | IN_MASK_ADD);
            if (wd < 0 || s.folders.count(wd))
                return -1; // no watch left, or the same folder under another name: the caller looks itself
            s.watched[dir] = wd;
            s.folders[wd].mask = need;
        } else {
            wd = known->second;
            Folder& f = s.folders[wd];
            if ((f.mask & need) != need) {
                // Widened in place; a descriptor that differs means the name stands for another folder now.
                if (::inotify_add_watch(s.fd, dir.c_str(), need | IN_MASK_ADD) != wd)
                    return -1;
                f.mask |= need;
            }
        }
        if (i + 1 < chain.size())
            s.folders[wd].onPath.insert(chain[i + 1].substr(chain[i + 1].rfind('/') + 1));
    }
    return wd;
}

// The plain form of an absolute host path (no trailing '/'), or nothing when it cannot be watched as named.
std::optional<std::string> Plain(const std::string& path) {
    if (path.size() < 2 || path[0] != '/' || path.size() > PATH_MAX)
        return std::nullopt;
    std::string clean = path;
    while (clean.size() > 1 && clean.back() == '/')
        clean.pop_back();
    if (clean.find("/./") != std::string::npos || clean.find("/../") != std::string::npos ||
        clean.find("//") != std::string::npos)
        return std::nullopt; // only plain paths: a folder's name on the path must be the one watched
    return clean;
}

// The version of one target, the queue having just been read (the lock is held).
uint64_t Lookup(State& s, const std::string& clean, bool folder) {
    if (s.fd < 0 && !Open(s))
        return kUnwatched;
    const std::string key = folder ? clean + "/" : clean;
    if (auto t = s.targets.find(key); t != s.targets.end())
        return t->second.version;
    if (s.targets.size() >= kMaxTargets)
        Forget(s), Open(s);
    if (s.fd < 0)
        return kUnwatched;
    const size_t slash = clean.rfind('/');
    const std::string dir = folder ? clean : (slash == 0 ? std::string("/") : clean.substr(0, slash));
    const int wd = WatchChain(s, dir);
    if (wd < 0)
        return kUnwatched; // a folder is missing (or no watch is left): the caller looks itself
    Target& t = s.targets[key];
    t.version = ++s.next;
    if (folder)
        s.folders[wd].folders.push_back(&t);
    else
        s.folders[wd].files[clean.substr(slash + 1)] = &t;
    return t.version;
}

// The versions of several targets after one read of the queue.
void Versions(const Watched* asks, size_t count, uint64_t* out) {
    std::fill(out, out + count, kUnwatched);
    if (g_disabled.load(std::memory_order_relaxed))
        return;
    std::lock_guard lock(g_mutex);
    State& s = TheState();
    if (!Open(s))
        return;
    Drain(s);
    // A version given before the instance starts afresh (too many targets) is never given again: the caller
    // that holds it reads its file again next time, as after any change.
    for (size_t i = 0; i < count; ++i)
        if (std::optional<std::string> clean = Plain(asks[i].path))
            out[i] = Lookup(s, *clean, asks[i].folder);
}

} // namespace

uint64_t FileVersion(const std::string& path) {
    const Watched ask{path, false};
    uint64_t version;
    Versions(&ask, 1, &version);
    return version;
}

uint64_t FolderVersion(const std::string& folder) {
    const Watched ask{folder, true};
    uint64_t version;
    Versions(&ask, 1, &version);
    return version;
}

void VersionsOf(const Watched* asks, size_t count, uint64_t* versions) {
    Versions(asks, count, versions);
}

void SetDisabledForTesting(bool off) {
    g_disabled.store(off);
}

} // namespace winplat::pathwatch
