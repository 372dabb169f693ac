// The registry functions: predefined roots, key handles, access rights and the value rules of Windows.
//
// Hives: HKEY_LOCAL_MACHINE is "<root>/registry/HKLM.reg"; HKEY_USERS holds one hive per account of
// the machine, "<root>/registry/HKU/<SID>.reg" (and ".DEFAULT"). HKEY_CURRENT_USER is the process
// user's branch of HKEY_USERS (as on Windows it does not follow impersonation; RegOpenCurrentUser does).
// HKEY_CLASSES_ROOT is HKLM\Software\Classes. Everyone reads the machine hive, only administrators
// write it; a user's hive belongs to that user and to administrators.
#include "hive.hpp"
#include "transaction.hpp"

#include <winplat/hooks.hpp>
#include <winplat/registry.hpp>

#include <winplat/machine.hpp>
#include <winplat/pathwatch.hpp>
#include <winplat/security.hpp>
#include <winplat/text.hpp>

#include <windows.h>
#include <winreg.h>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <unordered_map>

namespace winplat::registry {
namespace {

constexpr LONG kErrorNoAccess = 998; // ERROR_NOACCESS
// The rights that change something. Allowed takes them out of KEY_ALL_ACCESS to get a reader's
// mask: 0xF003F without 0xD0026 leaves 0x20019, which is KEY_READ.
constexpr ACCESS_MASK kWriteRights =
    KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | WRITE_DAC | WRITE_OWNER;
constexpr ACCESS_MASK kAllRights = KEY_ALL_ACCESS;

// UsersRoot is the top of HKEY_USERS, a list of hives with no file of its own. Each function
// therefore deals with it before it calls HiveFile, WithHive or OnKey.
enum class HiveKind { Machine, User, UsersRoot };

// A key is named by its hive and its path from the hive's root, not by a pointer into a loaded
// tree. An empty path is the root itself.
struct Location {
    HiveKind kind = HiveKind::Machine;
    std::u16string sid; // User hives
    std::vector<std::u16string> path;
};

struct OpenKey {
    Location where;
    ACCESS_MASK granted = 0;
    std::shared_ptr<Transaction> transaction; // a transacted handle's: what is done through it is part of it
};

// Guards both the handle table and g_nextHandle.
std::mutex g_handleMutex;
std::unordered_map<uintptr_t, std::shared_ptr<OpenKey>>& Handles() {
    // The table is allocated once and never destroyed, so registry calls made from static
    // destructors at process exit still find it.
    static auto* table = new std::unordered_map<uintptr_t, std::shared_ptr<OpenKey>>();
    return *table;
}
uintptr_t g_nextHandle = 0x7E000000;

HKEY InsertKey(std::shared_ptr<OpenKey> key) {
    std::lock_guard lock(g_handleMutex);
    // The counter only moves up, by 4 for each handle. A closed handle's number is not given to
    // the next key, so a stale handle gets ERROR_INVALID_HANDLE instead of reaching another key.
    uintptr_t value = g_nextHandle;
    g_nextHandle += 4;
    Handles().emplace(value, std::move(key));
    return reinterpret_cast<HKEY>(value);
}

// Must not be asked for UsersRoot, which would fall through to the user branch with an empty SID.
std::string HiveFile(const Location& where) {
    if (where.kind == HiveKind::Machine)
        return RootDir() + "/registry/HKLM.reg";
    return RootDir() + "/registry/HKU/" + Utf16ToUtf8(where.sid) + ".reg";
}

// The SIDs of the hive files of HKEY_USERS' folder, read again only when a change in the folder was reported
// (`version`: the folder's, just asked for).
std::vector<std::u16string> HiveFileSids(const std::string& folder, uint64_t version) {
    static std::mutex mutex;
    static auto* kept = new std::pair<std::string, uint64_t>();
    static auto* keptSids = new std::vector<std::u16string>();
    {
        std::lock_guard lock(mutex);
        if (version != pathwatch::kUnwatched && kept->first == folder && kept->second == version)
            return *keptSids;
    }
    std::vector<std::u16string> sids;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(d)) {
            std::string name = e->d_name;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".reg") == 0)
                sids.push_back(Utf8ToUtf16(name.substr(0, name.size() - 4)));
        }
        ::closedir(d);
    }
    std::lock_guard lock(mutex);
    *kept = {folder, version};
    *keptSids = sids;
    return sids;
}

// The SIDs whose hives HKEY_USERS shows: every account of the machine, ".DEFAULT" and any hive file.
std::vector<std::u16string> ListUserHives(const std::string& folder, const uint64_t versions[2]) {
    std::vector<std::u16string> sids{u".DEFAULT"};
    for (auto& a : MachineAccountsAt(versions[0]))
        sids.push_back(a.sid);
    for (auto& sid : HiveFileSids(folder, versions[1]))
        sids.push_back(sid);
    std::sort(sids.begin(), sids.end(), [](auto& a, auto& b) { return Fold(a) < Fold(b); });
    sids.erase(std::unique(sids.begin(), sids.end(), [](auto& a, auto& b) { return EqualsNoCase(a, b); }),
               sids.end());
    return sids;
}

// What the listing of HKEY_USERS was made from: the accounts file and HKEY_USERS' folder (both asked about in
// one look at the changes reported) and the account the process runs as.
struct HiveListLook {
    std::string root, folder;
    uint64_t versions[2] = {};
    Account self;
    bool watched = false;
};

HiveListLook LookAtHiveLists() {
    HiveListLook look;
    look.root = RootDir();
    look.folder = look.root + "/registry/HKU";
    const pathwatch::Watched asks[2] = {{AccountsFile(), false}, {look.folder, true}};
    pathwatch::VersionsOf(asks, 2, look.versions);
    look.self = ProcessAccount();
    look.watched = look.versions[0] != pathwatch::kUnwatched && look.versions[1] != pathwatch::kUnwatched;
    return look;
}

// The listing, kept while what it was made from is unchanged.
struct KeptHiveList {
    std::mutex mutex;
    std::string root;
    uint64_t versions[2] = {};
    std::u16string user, userSid;
    std::vector<std::u16string> sids;

    bool Matches(const HiveListLook& look) const {
        return look.watched && root == look.root && versions[0] == look.versions[0] &&
               versions[1] == look.versions[1] && user == look.self.name && userSid == look.self.sid;
    }
};

KeptHiveList& KeptHives() {
    static auto* kept = new KeptHiveList;
    return *kept;
}

std::vector<std::u16string> UserHivesAt(const HiveListLook& look) {
    KeptHiveList& kept = KeptHives();
    {
        std::lock_guard lock(kept.mutex);
        if (kept.Matches(look))
            return kept.sids;
    }
    std::vector<std::u16string> sids = ListUserHives(look.folder, look.versions);
    if (look.watched) {
        std::lock_guard lock(kept.mutex);
        kept.root = look.root;
        kept.versions[0] = look.versions[0];
        kept.versions[1] = look.versions[1];
        kept.user = look.self.name;
        kept.userSid = look.self.sid;
        kept.sids = sids;
    }
    return sids;
}

std::vector<std::u16string> LoadedUserHives() {
    return UserHivesAt(LookAtHiveLists());
}

std::optional<std::u16string> LoadedHive(std::u16string_view sid) {
    // ".DEFAULT" and the hives of the process's own account and of SYSTEM are always shown: no file tells.
    if (EqualsNoCase(sid, u".DEFAULT"))
        return std::u16string(u".DEFAULT");
    for (const Account& always : {ProcessAccount(), SpoolerAccount()})
        if (EqualsNoCase(always.sid, sid))
            return always.sid;
    const HiveListLook look = LookAtHiveLists();
    {
        KeptHiveList& kept = KeptHives();
        std::lock_guard lock(kept.mutex);
        if (kept.Matches(look)) {
            for (auto& s : kept.sids)
                if (EqualsNoCase(s, sid))
                    return s;
            return std::nullopt;
        }
    }
    // An account's hive is shown whatever the folder holds: its SID needs no new listing of the folder.
    for (auto& a : MachineAccountsAt(look.versions[0]))
        if (EqualsNoCase(a.sid, sid))
            return a.sid;
    for (auto& s : UserHivesAt(look))
        if (EqualsNoCase(s, sid))
            return s;
    return std::nullopt;
}

// The rights the calling thread's account has on a hive.
ACCESS_MASK Allowed(const Location& where) {
    // Rights belong to a whole hive; there are no per-key access lists. They are worked out anew
    // for the thread's effective account at each call.
    Account a = EffectiveAccount();
    constexpr ACCESS_MASK read = kAllRights & ~kWriteRights;
    switch (where.kind) {
    case HiveKind::UsersRoot:
        return read;
    case HiveKind::Machine:
        return a.administrator ? kAllRights : read;
    case HiveKind::User:
        if (a.administrator || EqualsNoCase(a.sid, where.sid))
            return kAllRights;
        // Other users may read ".DEFAULT" but have no rights at all on another account's hive.
        return where.sid == u".DEFAULT" ? read : 0;
    }
    return 0;
}

ACCESS_MASK MapGeneric(REGSAM sam) {
    // Both registry views are the same here. The flags must go, since they are not part of
    // KEY_ALL_ACCESS and Grant would refuse them as rights the account lacks.
    sam &= ~static_cast<REGSAM>(KEY_WOW64_32KEY | KEY_WOW64_64KEY);
    if (sam & GENERIC_READ)
        sam |= KEY_READ;
    if (sam & GENERIC_WRITE)
        sam |= KEY_WRITE;
    if (sam & GENERIC_EXECUTE)
        sam |= KEY_EXECUTE;
    if (sam & GENERIC_ALL)
        sam |= KEY_ALL_ACCESS;
    // The generic bits are dropped once expanded, or Grant would find them outside the allowed
    // mask. GENERIC_READ alone comes out as KEY_READ, 0x20019.
    return sam & ~static_cast<REGSAM>(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL);
}

// Grants the asked rights on a hive, or fails with ERROR_ACCESS_DENIED.
LONG Grant(const Location& where, REGSAM sam, ACCESS_MASK& granted) {
    ACCESS_MASK allowed = Allowed(where);
    ACCESS_MASK asked = MapGeneric(sam);
    // MAXIMUM_ALLOWED asks for whatever the account has: the result is exactly the allowed mask,
    // and other rights asked along with it are dropped rather than refused. It fails only if the
    // account has no rights.
    if (asked & MAXIMUM_ALLOWED) {
        if (!allowed)
            return ERROR_ACCESS_DENIED;
        granted = allowed | (asked & ~static_cast<ACCESS_MASK>(MAXIMUM_ALLOWED) & allowed);
        return ERROR_SUCCESS;
    }
    // One right too many refuses the whole request. An ordinary user asking KEY_WRITE (0x20006) on
    // the machine hive, where 0x20019 is allowed, has 0x6 left over and is denied. SYNCHRONIZE is
    // left out of the test.
    if (asked & ~allowed & ~static_cast<ACCESS_MASK>(SYNCHRONIZE))
        return ERROR_ACCESS_DENIED;
    granted = asked;
    return ERROR_SUCCESS;
}

// A predefined root or an open key: where it is and which rights the handle carries.
LONG Resolve(HKEY hKey, OpenKey& out) {
    auto value = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(hKey));
    Location where;
    bool predefined = true;
    // The predefined roots are constants, not entries of the handle table, so they are recognised
    // before the lookup.
    if (hKey == HKEY_LOCAL_MACHINE) {
        where.kind = HiveKind::Machine;
    } else if (hKey == HKEY_CLASSES_ROOT) {
        where.kind = HiveKind::Machine;
        where.path = {u"Software", u"Classes"};
    } else if (hKey == HKEY_CURRENT_CONFIG) {
        where.kind = HiveKind::Machine;
        where.path = {u"System", u"CurrentControlSet", u"Hardware Profiles", u"Current"};
    } else if (hKey == HKEY_USERS) {
        where.kind = HiveKind::UsersRoot;
    } else if (hKey == HKEY_CURRENT_USER) {
        where.kind = HiveKind::User;
        where.sid = ProcessAccount().sid;
    } else {
        predefined = false;
    }
    if (predefined) {
        out.where = where;
        // A predefined root carries no stored rights; they are computed at each use. For
        // HKEY_CURRENT_USER the hive is the process user's while the rights are those of the
        // effective account, so an impersonating thread may find itself without access.
        out.granted = Allowed(where);
        return ERROR_SUCCESS;
    }
    std::lock_guard lock(g_handleMutex);
    auto it = Handles().find(value);
    if (it == Handles().end())
        return ERROR_INVALID_HANDLE;
    // The entry is copied under the lock, so the caller can go on with it even if another thread
    // closes the handle meanwhile.
    out = *it->second;
    return ERROR_SUCCESS;
}

// Splits a subkey path; a leading backslash is refused, empty components are skipped.
LONG SplitPath(LPCWSTR subKey, std::vector<std::u16string>& parts) {
    parts.clear();
    std::u16string_view s = View(subKey);
    if (!s.empty() && s[0] == u'\\')
        return ERROR_BAD_PATHNAME;
    size_t pos = 0;
    while (pos <= s.size()) {
        size_t next = s.find(u'\\', pos);
        if (next == std::u16string_view::npos)
            next = s.size();
        if (next > pos) {
            // A component may have at most 255 UTF-16 units.
            if (next - pos > 255)
                return ERROR_INVALID_PARAMETER;
            parts.emplace_back(s.substr(pos, next - pos));
        }
        pos = next + 1;
    }
    return ERROR_SUCCESS;
}

// Joins a base location with a relative path; under HKEY_USERS the first component picks the hive.
LONG Join(const Location& base, const std::vector<std::u16string>& rel, Location& out) {
    out = base;
    if (base.kind != HiveKind::UsersRoot) {
        out.path.insert(out.path.end(), rel.begin(), rel.end());
        return ERROR_SUCCESS;
    }
    // No relative path under HKEY_USERS stays at its top.
    if (rel.empty())
        return ERROR_SUCCESS;
    auto sid = LoadedHive(rel[0]);
    if (!sid)
        return ERROR_FILE_NOT_FOUND;
    // The first component moves from the path to the SID: HKEY_USERS with .DEFAULT\Software
    // becomes the hive ".DEFAULT" with the path {Software}.
    out.kind = HiveKind::User;
    out.sid = *sid;
    out.path.assign(rel.begin() + 1, rel.end());
    return ERROR_SUCCESS;
}

// Where hKey\lpSubKey is: the handle's location joined with the subkey's path.
LONG Locate(HKEY hKey, LPCWSTR lpSubKey, Location& out) {
    OpenKey base;
    if (LONG rc = Resolve(hKey, base))
        return rc;
    std::vector<std::u16string> rel;
    if (LONG rc = SplitPath(lpSubKey, rel))
        return rc;
    return Join(base.where, rel, out);
}

// Where a key to be deleted is: never a hive's root, and only where the caller may delete.
LONG LocateForDelete(HKEY hKey, LPCWSTR lpSubKey, Location& out) {
    if (LONG rc = Locate(hKey, lpSubKey, out))
        return rc;
    if (out.kind == HiveKind::UsersRoot || out.path.empty())
        return ERROR_ACCESS_DENIED; // a hive's root is not deleted
    return Allowed(out) & DELETE ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

const Key* Walk(const Key& root, const std::vector<std::u16string>& path) {
    const Key* k = &root;
    for (auto& p : path) {
        k = k->FindSubkey(p);
        if (!k)
            return nullptr;
    }
    return k;
}

Key* Walk(Key& root, const std::vector<std::u16string>& path) {
    // The cast only takes off the const added for the call; the root came in as non-const.
    return const_cast<Key*>(Walk(static_cast<const Key&>(root), path));
}

// Runs work on the key of an open handle; a key deleted since it was opened gives ERROR_KEY_DELETED.
LONG OnKey(const Location& where, bool write, const std::function<LONG(Key&, bool&)>& work) {
    // The path is walked from the root at every call, so a handle holds no pointer that a deletion
    // could leave dangling. It also means that a key deleted and created again under the same path
    // is reached by the old handle.
    return WithHive(HiveFile(where), write, [&](Key& root, bool& changed) -> LONG {
        Key* k = Walk(root, where.path);
        if (!k)
            return ERROR_KEY_DELETED;
        return work(*k, changed);
    });
}

// Runs a read on the key of an open handle: through a transacted handle, on the key as its transaction sees
// it.
LONG ReadKey(const OpenKey& key, const std::function<LONG(Key&, bool&)>& work) {
    if (!key.transaction)
        return OnKey(key.where, false, work);
    return key.transaction->Read(HiveFile(key.where), key.where.path, [&](Key* k) -> LONG {
        if (!k)
            return ERROR_KEY_DELETED;
        bool changed = false;
        return work(*k, changed);
    });
}

// Keeps a change made through a transacted handle in its transaction.
LONG Stage(const OpenKey& key, Change::Kind kind, std::u16string name = {}, DWORD type = REG_NONE,
           std::vector<BYTE> data = {}) {
    Change change;
    change.kind = kind;
    change.path = key.where.path;
    change.name = std::move(name);
    change.type = type;
    change.data = std::move(data);
    return key.transaction->Make(HiveFile(key.where), std::move(change));
}

// Opens or creates a key as a transaction sees it; the handle is part of the transaction.
LONG OpenOrCreateTransacted(HKEY hKey, LPCWSTR lpSubKey, REGSAM sam, bool create, PHKEY phkResult,
                            LPDWORD disposition, HANDLE hTransaction) {
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    auto transaction = TransactionOfHandle(hTransaction);
    if (!transaction)
        return ERROR_INVALID_HANDLE;
    if (!transaction->Active())
        return ERROR_TRANSACTION_NOT_ACTIVE;
    auto key = std::make_shared<OpenKey>();
    // Under HKEY_USERS only a loaded hive is found, and nothing is created beside them.
    if (LONG rc = Locate(hKey, lpSubKey, key->where))
        return rc == ERROR_FILE_NOT_FOUND && create ? ERROR_ACCESS_DENIED : rc;
    if (LONG rc = Grant(key->where, sam, key->granted))
        return rc;
    key->transaction = transaction;
    bool created = false;
    if (key->where.kind != HiveKind::UsersRoot) {
        const std::string file = HiveFile(key->where);
        LONG rc = transaction->Read(file, key->where.path,
                                    [](Key* k) { return k ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND; });
        if (rc == ERROR_FILE_NOT_FOUND && create) {
            if (!(Allowed(key->where) & KEY_CREATE_SUB_KEY))
                return ERROR_ACCESS_DENIED;
            Change change;
            change.path = key->where.path;
            rc = transaction->Make(file, std::move(change), &created);
        }
        if (rc)
            return rc;
    }
    *phkResult = InsertKey(std::move(key));
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

LONG OpenOrCreate(HKEY hKey, LPCWSTR lpSubKey, REGSAM sam, bool create, PHKEY phkResult,
                  LPDWORD disposition) {
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    Location where;
    LONG rc = Locate(hKey, lpSubKey, where);
    if (rc)
        return rc;
    auto key = std::make_shared<OpenKey>();
    key->where = where;
    if (LONG g = Grant(where, sam, key->granted))
        return g;
    if (where.kind == HiveKind::UsersRoot) {
        *phkResult = InsertKey(key);
        if (disposition)
            *disposition = REG_OPENED_EXISTING_KEY;
        return ERROR_SUCCESS;
    }
    bool created = false;
    const bool mayCreate = (Allowed(where) & KEY_CREATE_SUB_KEY) != 0;
    // A key that exists is opened as a reader opens it: the exclusive lock is taken only to create one.
    const bool exists = create && WithHive(HiveFile(where), false, [&](Key& root, bool&) -> LONG {
                                      return Walk(root, where.path) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
                                  }) == ERROR_SUCCESS;
    rc = exists ? ERROR_SUCCESS : WithHive(HiveFile(where), create, [&](Key& root, bool& changed) -> LONG {
        Key* k = &root;
        size_t i = 0;
        for (; i < where.path.size(); ++i) {
            Key* next = k->FindSubkey(where.path[i]);
            if (!next)
                break;
            k = next;
        }
        if (i == where.path.size())
            return ERROR_SUCCESS;
        if (!create)
            return ERROR_FILE_NOT_FOUND;
        if (!mayCreate)
            return ERROR_ACCESS_DENIED;
        for (; i < where.path.size(); ++i)
            k = &k->AddSubkey(where.path[i]);
        created = changed = true;
        return ERROR_SUCCESS;
    });
    if (rc)
        return rc;
    *phkResult = InsertKey(key);
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

std::vector<BYTE> Bytes(const BYTE* data, DWORD size) {
    return data ? std::vector<BYTE>(data, data + size) : std::vector<BYTE>();
}

// Answers a value into a caller's buffer with the registry's size rules.
LONG AnswerData(const Value& v, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    if (lpType)
        *lpType = v.type;
    DWORD size = static_cast<DWORD>(v.data.size());
    // A null buffer is a question for the size and succeeds. With a buffer lpcbData must not be
    // null; the callers check that before they come here.
    if (!lpData) {
        if (lpcbData)
            *lpcbData = size;
        return ERROR_SUCCESS;
    }
    // lpcbData is the capacity on entry and the value's size on return. A 10-byte value asked for
    // with 4 bytes of room sets it to 10 and leaves the buffer untouched; the type has already
    // been answered.
    if (*lpcbData < size) {
        *lpcbData = size;
        return ERROR_MORE_DATA;
    }
    // An empty vector's data() may be null, which memcpy must not be given.
    if (size)
        std::memcpy(lpData, v.data.data(), size);
    *lpcbData = size;
    return ERROR_SUCCESS;
}

LONG CopyName(std::u16string_view name, LPWSTR buffer, LPDWORD chars) {
    // The count includes the terminator on entry but not on return. "Run" needs at least 4 and
    // gives back 3. When the name does not fit, neither the buffer nor the count is changed.
    if (*chars <= name.size())
        return ERROR_MORE_DATA;
    std::memcpy(buffer, name.data(), name.size() * sizeof(WCHAR));
    buffer[name.size()] = 0;
    *chars = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

void PutFileTime(PFILETIME ft, int64_t t) {
    if (ft) {
        ft->dwLowDateTime = static_cast<DWORD>(t);
        // The shift is done on the unsigned value so that no sign bits are drawn in: 0x100000002
        // gives low 2 and high 1.
        ft->dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(t) >> 32);
    }
}

// Guards g_writeHook only; it is not held while the hook runs.
std::mutex g_writeHookLock;
winplat::RegistryWriteHook g_writeHook;

// The test hook's answer for a write of the value (0: go on).
LONG WriteHookAnswer(LPCWSTR lpValueName) {
    winplat::RegistryWriteHook hook;
    {
        std::lock_guard<std::mutex> lock(g_writeHookLock);
        // The hook is copied and then called without the lock, so it may itself set a registry
        // value or replace the hook without deadlocking.
        hook = g_writeHook;
    }
    return hook ? static_cast<LONG>(hook(std::u16string(View(lpValueName)))) : 0;
}

} // namespace
} // namespace winplat::registry

namespace winplat {
void SetRegistryWriteHook(RegistryWriteHook hook) {
    std::lock_guard<std::mutex> lock(registry::g_writeHookLock);
    // An empty hook turns the check off. A write that has already taken its copy still calls the
    // former hook.
    registry::g_writeHook = std::move(hook);
}
} // namespace winplat

using namespace winplat;
using namespace winplat::registry;

extern "C" {

LSTATUS WINAPI RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
    return OpenOrCreate(hKey, lpSubKey, samDesired, false, phkResult, nullptr);
}

LSTATUS WINAPI RegOpenKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult) {
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    // No new handle is made: the caller gets hKey itself, so closing the result closes the key
    // that was passed in.
    if (!lpSubKey || !*lpSubKey) {
        OpenKey base;
        if (LONG rc = Resolve(hKey, base))
            return rc;
        *phkResult = hKey;
        return ERROR_SUCCESS;
    }
    // This call has no access argument. With MAXIMUM_ALLOWED an ordinary user gets a read-only
    // handle on the machine hive instead of an error.
    return OpenOrCreate(hKey, lpSubKey, MAXIMUM_ALLOWED, false, phkResult, nullptr);
}

LSTATUS WINAPI RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR, DWORD, REGSAM samDesired,
                               const LPSECURITY_ATTRIBUTES, PHKEY phkResult, LPDWORD lpdwDisposition) {
    if (!lpSubKey)
        return ERROR_INVALID_PARAMETER;
    OpenKey base;
    if (LONG rc = Resolve(hKey, base))
        return rc;
    if (base.where.kind == HiveKind::UsersRoot) {
        // HKEY_USERS holds only the loaded hives; nothing is created at its top.
        std::vector<std::u16string> rel;
        if (LONG rc = SplitPath(lpSubKey, rel))
            return rc;
        // Join would answer ERROR_FILE_NOT_FOUND for an unknown hive; a create call has to report
        // a refusal instead. An empty path passes and opens the top of HKEY_USERS.
        if (!rel.empty() && !LoadedHive(rel[0]))
            return ERROR_ACCESS_DENIED;
    }
    return OpenOrCreate(hKey, lpSubKey, samDesired, true, phkResult, lpdwDisposition);
}

LSTATUS WINAPI RegCreateKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult) {
    // Handled as an open, because RegCreateKeyExW refuses a null subkey.
    if (!lpSubKey || !*lpSubKey)
        return RegOpenKeyW(hKey, lpSubKey, phkResult);
    return RegCreateKeyExW(hKey, lpSubKey, 0, nullptr, 0, MAXIMUM_ALLOWED, nullptr, phkResult, nullptr);
}

LSTATUS WINAPI RegCloseKey(HKEY hKey) {
    // The predefined roots are never in the table; closing one does nothing and succeeds.
    if (hKey == HKEY_LOCAL_MACHINE || hKey == HKEY_CURRENT_USER || hKey == HKEY_USERS ||
        hKey == HKEY_CLASSES_ROOT || hKey == HKEY_CURRENT_CONFIG)
        return ERROR_SUCCESS;
    std::lock_guard lock(g_handleMutex);
    // A second close of the same handle finds no entry and fails. Calls already under way work on
    // their own copy of the entry.
    return Handles().erase(reinterpret_cast<uintptr_t>(hKey)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS WINAPI RegOpenCurrentUser(REGSAM samDesired, PHKEY phkResult) {
    std::u16string sid = EffectiveAccount().sid;
    // Goes through HKEY_USERS by SID because HKEY_CURRENT_USER stays with the process user.
    // Without a subkey it opens the root of that user's hive.
    return OpenOrCreate(HKEY_USERS, sid.c_str(), samDesired, false, phkResult, nullptr);
}

LSTATUS WINAPI RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                                LPBYTE lpData, LPDWORD lpcbData) {
    if (lpReserved || (lpData && !lpcbData))
        return ERROR_INVALID_PARAMETER;
    OpenKey key;
    if (LONG rc = Resolve(hKey, key))
        return rc;
    if (!(key.granted & KEY_QUERY_VALUE))
        return ERROR_ACCESS_DENIED;
    if (key.where.kind == HiveKind::UsersRoot)
        return ERROR_FILE_NOT_FOUND;
    return ReadKey(key, [&](Key& k, bool&) -> LONG {
        const Value* v = k.FindValue(View(lpValueName));
        if (!v)
            return ERROR_FILE_NOT_FOUND;
        return AnswerData(*v, lpType, lpData, lpcbData);
    });
}

LSTATUS WINAPI RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData,
                              DWORD cbData) {
    if (!lpData && cbData)
        return kErrorNoAccess;
    if (LONG rc = WriteHookAnswer(lpValueName))
        return rc;
    if (View(lpValueName).size() > 16383)
        return ERROR_INVALID_PARAMETER;
    OpenKey key;
    if (LONG rc = Resolve(hKey, key))
        return rc;
    if (!(key.granted & KEY_SET_VALUE) || key.where.kind == HiveKind::UsersRoot)
        return ERROR_ACCESS_DENIED;
    std::vector<BYTE> data = Bytes(lpData, cbData);
    if (key.transaction)
        return Stage(key, Change::Kind::SetValue, std::u16string(View(lpValueName)), dwType, std::move(data));
    // A value set to what it holds is found so as a reader finds it, without the exclusive lock.
    if (OnKey(key.where, false, [&](Key& k, bool&) -> LONG {
            const Value* v = k.FindValue(View(lpValueName));
            return v && v->type == dwType && v->data == data ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
        }) == ERROR_SUCCESS)
        return ERROR_SUCCESS;
    return OnKey(key.where, true, [&](Key& k, bool& changed) -> LONG {
        std::u16string name(View(lpValueName));
        Value* v = k.FindValue(name);
        // A value set to what it holds changes nothing: the hive is not written again.
        if (v && v->type == dwType && v->data == data)
            return ERROR_SUCCESS;
        if (!v) {
            k.values.push_back(Value{name, dwType, {}});
            v = &k.values.back();
        }
        v->type = dwType;
        v->data = std::move(data);
        changed = true;
        return ERROR_SUCCESS;
    });
}

LSTATUS WINAPI RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
    OpenKey key;
    if (LONG rc = Resolve(hKey, key))
        return rc;
    if (!(key.granted & KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    if (key.where.kind == HiveKind::UsersRoot)
        return ERROR_FILE_NOT_FOUND;
    if (key.transaction)
        return Stage(key, Change::Kind::DeleteValue, std::u16string(View(lpValueName)));
    return OnKey(key.where, true, [&](Key& k, bool& changed) -> LONG {
        auto it = std::find_if(k.values.begin(), k.values.end(),
                               [&](const Value& v) { return EqualsNoCase(v.name, View(lpValueName)); });
        if (it == k.values.end())
            return ERROR_FILE_NOT_FOUND;
        k.values.erase(it);
        changed = true;
        return ERROR_SUCCESS;
    });
}

// Deletes the key at hKey\lpSubKey: only a key without subkeys unless `tree`.
static LONG DeleteKey(HKEY hKey, LPCWSTR lpSubKey, bool tree) {
    Location where;
    if (LONG rc = LocateForDelete(hKey, lpSubKey, where))
        return rc;
    return WithHive(HiveFile(where), true, [&](Key& root, bool& changed) -> LONG {
        std::vector<std::u16string> parentPath(where.path.begin(), where.path.end() - 1);
        Key* parent = Walk(root, parentPath);
        Key* target = parent ? parent->FindSubkey(where.path.back()) : nullptr;
        if (!target)
            return ERROR_FILE_NOT_FOUND;
        if (!tree && !target->subkeys.empty())
            return ERROR_ACCESS_DENIED;
        parent->RemoveSubkey(where.path.back());
        changed = true;
        return ERROR_SUCCESS;
    });
}

LSTATUS WINAPI RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
    if (!lpSubKey)
        return ERROR_INVALID_PARAMETER;
    return DeleteKey(hKey, lpSubKey, false);
}

LSTATUS WINAPI RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey) {
    if (lpSubKey && *lpSubKey)
        return DeleteKey(hKey, lpSubKey, true);
    // Without a subkey: every value and subkey of the key itself.
    OpenKey key;
    if (LONG rc = Resolve(hKey, key))
        return rc;
    if (key.where.kind == HiveKind::UsersRoot || !(Allowed(key.where) & DELETE))
        return ERROR_ACCESS_DENIED;
    if (key.transaction)
        return Stage(key, Change::Kind::ClearKey);
    return OnKey(key.where, true, [&](Key& k, bool& changed) -> LONG {
        k.values.clear();
        k.subkeys.clear();
        changed = true;
        return ERROR_SUCCESS;
    });
}

LSTATUS WINAPI RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                             LPWSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
    if (!lpName || !lpcchName || lpReserved)
        return ERROR_INVALID_PARAMETER;
    OpenKey key;
    if (LONG rc = Resolve(hKey, key))
        return rc;
    if (!(key.granted & KEY_ENUMERATE_SUB_KEYS))
        return ERROR_ACCESS_DENIED;
    auto answer = [&](std::u16string_view name, int64_t time) -> LONG {
        if (LONG rc = CopyName(name, lpName, lpcchName))
            return rc;
        if (lpClass && lpcchClass && *lpcchClass) {
            lpClass[0] = 0;
            *lpcchClass = 0;
        }
        PutFileTime(lpftLastWriteTime, time);
        return ERROR_SUCCESS;
    };
    if (key.where.kind == HiveKind::UsersRoot) {
        auto sids = LoadedUserHives();
        if (dwIndex >= sids.size())
            return ERROR_NO_MORE_ITEMS;
        Location hive{HiveKind::User, sids[dwIndex], {}};
        return answer(sids[dwIndex], HiveFileTime(HiveFile(hive)));
    }
    int64_t time = HiveFileTime(HiveFile(key.where));
    return ReadKey(key, [&](Key& k, bool&) -> LONG {
        if (dwIndex >= k.subkeys.size())
            return ERROR_NO_MORE_ITEMS;
        auto it = k.subkeys.begin();
        std::advance(it, dwIndex);
        return answer(it->second->name, time);
    });
}

LSTATUS WINAPI RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName,
                             LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    if (!lpValueName || !lpcchValueName || lpReserved || (lpData && !lpcbData))
        return ERROR_INVALID_PARAMETER;
    OpenKey key;
    if (LONG rc = Resolve(hKey, key))
        return rc;
    if (!(key.granted & KEY_QUERY_VALUE))
        return ERROR_ACCESS_DENIED;
    if (key.where.kind == HiveKind::UsersRoot)
        return ERROR_NO_MORE_ITEMS;
    return ReadKey(key, [&](Key& k, bool&) -> LONG {
        if (dwIndex >= k.values.size())
            return ERROR_NO_MORE_ITEMS;
        const Value& v = k.values[dwIndex];
        if (LONG rc = CopyName(v.name, lpValueName, lpcchValueName)) {
            if (lpcbData)
                *lpcbData = static_cast<DWORD>(v.data.size());
            return rc;
        }
        return AnswerData(v, lpType, lpData, lpcbData);
    });
}

LSTATUS WINAPI RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                                LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                                LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                                LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime) {
    if (lpReserved)
        return ERROR_INVALID_PARAMETER;
    OpenKey key;
    if (LONG rc = Resolve(hKey, key))
        return rc;
    if (!(key.granted & KEY_QUERY_VALUE))
        return ERROR_ACCESS_DENIED;
    auto put = [](LPDWORD p, size_t v) {
        if (p)
            *p = static_cast<DWORD>(v);
    };
    if (lpClass && lpcchClass && *lpcchClass)
        lpClass[0] = 0;
    put(lpcchClass, 0);
    put(lpcbMaxClassLen, 0);
    put(lpcbSecurityDescriptor, 0);
    if (key.where.kind == HiveKind::UsersRoot) {
        auto sids = LoadedUserHives();
        size_t longest = 0;
        for (auto& s : sids)
            longest = std::max(longest, s.size());
        put(lpcSubKeys, sids.size());
        put(lpcbMaxSubKeyLen, longest);
        put(lpcValues, 0);
        put(lpcbMaxValueNameLen, 0);
        put(lpcbMaxValueLen, 0);
        PutFileTime(lpftLastWriteTime, 0);
        return ERROR_SUCCESS;
    }
    int64_t time = HiveFileTime(HiveFile(key.where));
    return ReadKey(key, [&](Key& k, bool&) -> LONG {
        size_t longestKey = 0, longestName = 0, longestData = 0;
        for (auto& [folded, sub] : k.subkeys)
            longestKey = std::max(longestKey, sub->name.size());
        for (auto& v : k.values) {
            longestName = std::max(longestName, v.name.size());
            longestData = std::max(longestData, v.data.size());
        }
        put(lpcSubKeys, k.subkeys.size());
        put(lpcbMaxSubKeyLen, longestKey);
        put(lpcValues, k.values.size());
        put(lpcbMaxValueNameLen, longestName);
        put(lpcbMaxValueLen, longestData);
        PutFileTime(lpftLastWriteTime, time);
        return ERROR_SUCCESS;
    });
}

// Keys of a transaction. Keys opened, created or deleted relative to a transacted handle by the other
// functions are not part of the transaction; what is done through the transacted handle itself is.
LSTATUS WINAPI RegCreateKeyTransactedW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR, DWORD, REGSAM samDesired,
                                       const LPSECURITY_ATTRIBUTES, PHKEY phkResult, LPDWORD lpdwDisposition,
                                       HANDLE hTransaction, PVOID) {
    if (!lpSubKey)
        return ERROR_INVALID_PARAMETER;
    return OpenOrCreateTransacted(hKey, lpSubKey, samDesired, true, phkResult, lpdwDisposition, hTransaction);
}

LSTATUS WINAPI RegOpenKeyTransactedW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult,
                                     HANDLE hTransaction, PVOID) {
    const bool predefined = hKey == HKEY_LOCAL_MACHINE || hKey == HKEY_CURRENT_USER || hKey == HKEY_USERS ||
                            hKey == HKEY_CLASSES_ROOT || hKey == HKEY_CURRENT_CONFIG;
    if (predefined && (!lpSubKey || !*lpSubKey) && phkResult) {
        // A predefined key itself is answered as it is, as RegOpenKeyW answers it.
        if (!TransactionOfHandle(hTransaction))
            return ERROR_INVALID_HANDLE;
        *phkResult = hKey;
        return ERROR_SUCCESS;
    }
    return OpenOrCreateTransacted(hKey, lpSubKey, samDesired, false, phkResult, nullptr, hTransaction);
}

LSTATUS WINAPI RegDeleteKeyTransactedW(HKEY hKey, LPCWSTR lpSubKey, REGSAM, DWORD, HANDLE hTransaction,
                                       PVOID) {
    if (!lpSubKey)
        return ERROR_INVALID_PARAMETER;
    auto transaction = TransactionOfHandle(hTransaction);
    if (!transaction)
        return ERROR_INVALID_HANDLE;
    OpenKey key;
    if (LONG rc = LocateForDelete(hKey, lpSubKey, key.where))
        return rc;
    key.transaction = transaction;
    return Stage(key, Change::Kind::DeleteKey);
}

LSTATUS WINAPI RegFlushKey(HKEY hKey) {
    OpenKey key;
    if (LONG rc = Resolve(hKey, key))
        return rc;
    // The top of HKEY_USERS has no file to flush.
    if (key.where.kind == HiveKind::UsersRoot)
        return ERROR_SUCCESS;
    return FlushHive(HiveFile(key.where)) ? ERROR_SUCCESS : ERROR_REGISTRY_IO_FAILED;
}

} // extern "C"

namespace winplat::registry {

LONG CopyValues(HKEY hKey, std::vector<ValueCopy>& out) {
    out.clear();
    OpenKey key;
    if (LONG rc = Resolve(hKey, key))
        return rc;
    if (!(key.granted & KEY_QUERY_VALUE))
        return ERROR_ACCESS_DENIED;
    if (key.where.kind == HiveKind::UsersRoot)
        return ERROR_SUCCESS;
    return ReadKey(key, [&](Key& k, bool&) -> LONG {
        out.reserve(k.values.size());
        for (const Value& v : k.values)
            out.push_back(ValueCopy{Fold(v.name), v.type, v.data});
        return ERROR_SUCCESS;
    });
}

// Uses the same folding as CopyValues, so a name passed through here can be compared with its
// entries by plain equality.
std::u16string FoldValueName(std::u16string_view name) {
    return Fold(name);
}

uint64_t MachineHiveVersion() {
    return HiveContentVersion(HiveFile(Location{}));
}

} // namespace winplat::registry
