// Driver modules kept loaded between printer DCs.
//
// A process that prints loads its printer driver's modules once: when the last DC of a driver is deleted,
// its user-interface module and its graphics entry module (and what each loaded itself, such as the render
// library) stay loaded, one reference to each held here, for the next DC, so that a job does not pay the
// modules' start-up again. The graphics module is disabled (DrvDisableDriver) and unloaded when it is given
// up here, after its last DC. What the modules read at start-up
// lies in the driver's folder (the description and command files, the rule and key files, the modules
// themselves), so the kept module is given up as soon as any file of that folder was added, removed or
// rewritten (a file's identity: inode, size, modification and change times), and the next DC loads them
// afresh. The identities are read again only when a change in the folder, or in a file one of its symbolic
// links leads to, was reported since they were read (winplat/pathwatch.hpp), or always for a folder that
// holds folders. Reloading the machine (another root,
// identity or locale) gives up every kept module. At most kKeptDrivers drivers are kept; the one used longest
// ago goes first.
#include "device.hpp"

#include <winplat/machine.hpp>
#include <winplat/pathwatch.hpp>
#include <winplat/text.hpp>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <utility>
#include <sys/stat.h>

namespace winplat::printdc {
namespace {

constexpr size_t kKeptDrivers = 4;

struct Kept {
    std::string folder; // the driver folder on the host
    std::string stamp;  // its files' identities when the modules were loaded
    HMODULE ui = nullptr;
    std::shared_ptr<DriverModule> graphics; // null when its module lies in another folder
    uint64_t used = 0;
};

std::mutex& KeptMutex() {
    static auto* m = new std::mutex;
    return *m;
}
std::vector<Kept>& KeptTable() {
    static auto* t = new std::vector<Kept>;
    return *t;
}
uint64_t g_clock = 0;

// Set once the process has begun to exit. A module's own static objects are destroyed at exit, before
// whatever puts the machine away last (a machine object of static duration), so the kept modules are
// then left as they are, as the process ends, instead of being unloaded after their objects are gone.
std::atomic<bool> g_exiting{false};
void WatchForExit() {
    // Registered after the modules just kept were loaded, so it runs before their objects are destroyed.
    std::atexit([] { g_exiting.store(true); });
}

// Gives the references up (outside the table's lock: a module's detach may create or delete DCs).
void Release(std::vector<Kept>& gone) {
    for (Kept& k : gone) {
        k.graphics.reset(); // the graphics module first: it may use what the other one loaded
        if (k.ui)
            FreeLibrary(k.ui);
        k.ui = nullptr;
    }
    gone.clear();
}

} // namespace

std::string HostFolderOf(const std::u16string& windowsFolder) {
    auto host = HostPath(windowsFolder);
    return host ? *host : std::string();
}

namespace {

// Stamps of folders of plain files, kept while no change is reported in the folder (at most kKeptStamps).
constexpr size_t kKeptStamps = 16;
struct KeptStamp {
    uint64_t version = pathwatch::kUnwatched;
    std::string stamp;
    // The files the folder's symbolic links lead to, with their versions: a change there is not reported in
    // the folder itself.
    std::vector<std::pair<std::string, uint64_t>> targets;
};
std::map<std::string, KeptStamp>& StampTable() {
    static auto* t = new std::map<std::string, KeptStamp>;
    return *t;
}

// `subfolders` tells whether an entry is itself a folder (a change inside it is not reported in the folder);
// `targets` gets the files the folder's symbolic links lead to.
std::string ReadFolderStamp(const std::string& hostFolder, bool& subfolders,
                            std::vector<std::string>* targets) {
    subfolders = false;
    DIR* dir = ::opendir(hostFolder.c_str());
    if (!dir)
        return {};
    std::vector<std::string> lines;
    while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), e->d_name, &st, 0) != 0)
            continue;
        subfolders = subfolders || S_ISDIR(st.st_mode);
        struct stat own {};
        if (targets && ::fstatat(::dirfd(dir), e->d_name, &own, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(own.st_mode)) {
            if (char* real = ::realpath((hostFolder + "/" + name).c_str(), nullptr)) {
                targets->push_back(real);
                std::free(real);
            }
        }
        char buf[160];
        std::snprintf(buf, sizeof buf, "|%llu:%llu:%lld:%lld.%09ld:%lld.%09ld\n",
                      static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino),
                      static_cast<long long>(st.st_size), static_cast<long long>(st.st_mtim.tv_sec),
                      st.st_mtim.tv_nsec, static_cast<long long>(st.st_ctim.tv_sec), st.st_ctim.tv_nsec);
        lines.push_back(name + buf);
    }
    ::closedir(dir);
    std::sort(lines.begin(), lines.end());
    std::string stamp = "+"; // an empty folder still has a stamp
    for (auto& l : lines)
        stamp += l;
    return stamp;
}

} // namespace

std::string FolderStamp(const std::string& hostFolder) {
    if (hostFolder.empty())
        return {};
    // The folder's change count is taken before its files are looked at: a change after it moves it on.
    const uint64_t version = pathwatch::FolderVersion(hostFolder);
    if (version != pathwatch::kUnwatched) {
        std::vector<std::pair<std::string, uint64_t>> targets;
        std::string stamp;
        {
            std::lock_guard lock(KeptMutex());
            auto kept = StampTable().find(hostFolder);
            if (kept != StampTable().end() && kept->second.version == version) {
                targets = kept->second.targets;
                stamp = kept->second.stamp;
            }
        }
        bool same = !stamp.empty();
        for (size_t i = 0; same && i < targets.size(); ++i)
            same = pathwatch::FileVersion(targets[i].first) == targets[i].second;
        if (same)
            return stamp;
    }
    bool subfolders = false;
    std::vector<std::string> targets;
    std::string stamp = ReadFolderStamp(hostFolder, subfolders, &targets);
    // The linked files' versions are taken before their identities are read again: the stamp is kept only
    // when that second reading is the first one.
    std::vector<std::pair<std::string, uint64_t>> versions;
    bool watched = version != pathwatch::kUnwatched && !subfolders && !stamp.empty();
    for (size_t i = 0; watched && i < targets.size(); ++i) {
        versions.emplace_back(targets[i], pathwatch::FileVersion(targets[i]));
        watched = versions.back().second != pathwatch::kUnwatched;
    }
    if (watched && !targets.empty()) {
        bool again = false;
        watched = ReadFolderStamp(hostFolder, again, nullptr) == stamp;
    }
    std::lock_guard lock(KeptMutex());
    auto& table = StampTable();
    if (!watched) {
        table.erase(hostFolder);
    } else {
        if (table.size() >= kKeptStamps && !table.count(hostFolder))
            table.clear();
        table[hostFolder] = {version, stamp, std::move(versions)};
    }
    return stamp;
}

void DropChangedDriver(const std::string& hostFolder, const std::string& stamp) {
    std::vector<Kept> gone;
    {
        std::lock_guard lock(KeptMutex());
        auto& table = KeptTable();
        for (auto it = table.begin(); it != table.end();) {
            if (it->folder == hostFolder && it->stamp != stamp) {
                gone.push_back(std::move(*it));
                it = table.erase(it);
            } else {
                ++it;
            }
        }
    }
    Release(gone);
}

void KeepDriver(const std::string& hostFolder, const std::string& stamp, const std::u16string& uiPath,
                const std::shared_ptr<DriverModule>& graphics) {
    if (hostFolder.empty() || stamp.empty() || uiPath.empty())
        return;
    std::shared_ptr<DriverModule> kept = graphics && graphics->stamp == stamp ? graphics : nullptr;
    {
        std::shared_ptr<DriverModule> replaced;
        std::lock_guard lock(KeptMutex());
        for (Kept& k : KeptTable())
            if (k.folder == hostFolder && k.stamp == stamp) {
                k.used = ++g_clock;
                if (kept && k.graphics != kept)
                    replaced = std::exchange(k.graphics, kept);
                return; // (a replaced module is given up after the lock, by `replaced`'s destructor)
            }
    }
    Kept fresh;
    fresh.folder = hostFolder;
    fresh.stamp = stamp;
    fresh.graphics = kept;
    fresh.ui = LoadLibraryW(uiPath.c_str());
    if (!fresh.ui)
        return;
    std::vector<Kept> gone;
    {
        std::lock_guard lock(KeptMutex());
        auto& table = KeptTable();
        for (auto it = table.begin(); it != table.end();) {
            if (it->folder == hostFolder) {
                gone.push_back(std::move(*it));
                it = table.erase(it);
            } else {
                ++it;
            }
        }
        fresh.used = ++g_clock;
        table.push_back(std::move(fresh));
        WatchForExit();
        while (table.size() > kKeptDrivers) {
            auto oldest = std::min_element(table.begin(), table.end(),
                                           [](const Kept& a, const Kept& b) { return a.used < b.used; });
            gone.push_back(std::move(*oldest));
            table.erase(oldest);
        }
    }
    Release(gone);
}

void DropKeptDrivers() {
    if (g_exiting.load())
        return;
    std::vector<Kept> gone;
    {
        std::lock_guard lock(KeptMutex());
        gone.swap(KeptTable());
    }
    Release(gone);
}

size_t KeptDriverCount() {
    std::lock_guard lock(KeptMutex());
    return KeptTable().size();
}

} // namespace winplat::printdc
