// Accounts of the machine and the account lookups of advapi32.
//
// Besides the process's own user and SYSTEM, accounts are lines of the profile file <root>/machine.ini:
//   account.<name>=<sid>[,admin]
#include <winplat/machine.hpp>
#include <winplat/pathwatch.hpp>
#include <winplat/security.hpp>
#include <winplat/text.hpp>

#include <windows.h>

#include <cstring>
#include <fstream>
#include <mutex>
#include <sys/stat.h>

namespace winplat {
namespace {

struct AccountCache {
    std::string file;
    uint64_t version = pathwatch::kUnwatched; // the file's change count when it was read
    int64_t stamp = -1;                       // its time and size then, for when no watch could be set
    std::vector<Account> accounts;
};

// Guards the static cache in ProfileAccounts.
std::mutex g_mutex;

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Read again whenever a change to the file was reported since; without a watch, when its time or size differ.
std::vector<Account> ProfileAccounts(const std::string& file, uint64_t version) {
    static AccountCache cache;
    if (version != pathwatch::kUnwatched) {
        std::lock_guard lock(g_mutex);
        if (cache.file == file && cache.version == version)
            return cache.accounts;
    }
    struct stat st;
    int64_t stamp = ::stat(file.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 +
                                                         st.st_mtim.tv_nsec + st.st_size
                                                   : 0;
    std::lock_guard lock(g_mutex);
    if (version == pathwatch::kUnwatched && cache.file == file && cache.version == version &&
        cache.stamp == stamp)
        return cache.accounts;
    std::vector<Account> accounts;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.compare(0, 8, "account.") != 0)
            continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        Account a;
        a.name = Utf8ToUtf16(Trim(line.substr(8, eq - 8)));
        std::string value = Trim(line.substr(eq + 1));
        size_t comma = value.find(',');
        std::string sid = Trim(value.substr(0, comma));
        if (comma != std::string::npos)
            a.administrator = Trim(value.substr(comma + 1)) == "admin";
        std::vector<BYTE> bytes;
        if (a.name.empty() || !SidFromString(Utf8ToUtf16(sid), bytes))
            continue; // a line that names no valid account is not an account
        a.sid = SidToString(bytes.data());
        accounts.push_back(std::move(a));
    }
    cache = {file, version, stamp, accounts};
    return accounts;
}

// Groups that can be looked up by name or SID but are not in the list of MachineAccounts.
struct WellKnown {
    const char16_t* name;
    const char16_t* domain;
    const char16_t* sid;
    SID_NAME_USE use;
};
const WellKnown kWellKnown[] = {
    {u"Everyone", u"", u"S-1-1-0", SidTypeWellKnownGroup},
    {u"Administrators", u"BUILTIN", u"S-1-5-32-544", SidTypeAlias},
    {u"Users", u"BUILTIN", u"S-1-5-32-545", SidTypeAlias},
};

struct Resolved {
    std::u16string name, domain, sid;
    SID_NAME_USE use;
};

// S-1-5-18 is the SID of the local system account, whose domain is NT AUTHORITY. Other accounts
// belong to the computer's own name.
std::u16string DomainOf(const Account& a) {
    return a.sid == u"S-1-5-18" ? std::u16string(u"NT AUTHORITY") : CurrentIdentity().computerName;
}

std::optional<Resolved> ResolveName(std::u16string_view full) {
    std::u16string_view domain, name = full;
    // Splits at the first backslash: "BUILTIN\Users" gives the domain BUILTIN and the name Users.
    // Without a backslash the domain stays empty and matches whatever domain the account has.
    if (size_t sep = full.find(u'\\'); sep != std::u16string_view::npos) {
        domain = full.substr(0, sep);
        name = full.substr(sep + 1);
    }
    if (auto a = FindAccountByName(name)) {
        std::u16string d = DomainOf(*a);
        // An account found under a different domain does not end the search; the well-known groups
        // are still tried.
        if (domain.empty() || EqualsNoCase(domain, d))
            return Resolved{a->name, d, a->sid, a->sid == u"S-1-5-18" ? SidTypeWellKnownGroup : SidTypeUser};
    }
    for (const auto& w : kWellKnown)
        if (EqualsNoCase(name, w.name) && (domain.empty() || EqualsNoCase(domain, w.domain)))
            return Resolved{w.name, w.domain, w.sid, w.use};
    return std::nullopt;
}

std::optional<Resolved> ResolveSid(std::u16string_view sid) {
    if (auto a = FindAccountBySid(sid))
        return Resolved{a->name, DomainOf(*a), a->sid,
                        a->sid == u"S-1-5-18" ? SidTypeWellKnownGroup : SidTypeUser};
    for (const auto& w : kWellKnown)
        if (sid == w.sid)
            return Resolved{w.name, w.domain, w.sid, w.use};
    return std::nullopt;
}

} // namespace

Account ProcessAccount() {
    const Identity& id = CurrentIdentity();
    return Account{id.userName, id.userSid, id.administrator};
}

Account SpoolerAccount() {
    return Account{u"SYSTEM", u"S-1-5-18", true};
}

std::string AccountsFile() {
    return RootDir() + "/machine.ini";
}

std::vector<Account> MachineAccounts() {
    const std::string file = AccountsFile();
    return MachineAccountsAt(pathwatch::FileVersion(file));
}

std::vector<Account> MachineAccountsAt(uint64_t accountsFileVersion) {
    std::vector<Account> all{ProcessAccount()};
    auto known = [&](const Account& a) {
        for (const auto& b : all)
            if (EqualsNoCase(a.name, b.name) || a.sid == b.sid)
                return true;
        return false;
    };
    Account system = SpoolerAccount();
    if (!known(system))
        all.push_back(system);
    for (auto& a : ProfileAccounts(AccountsFile(), accountsFileVersion))
        if (!known(a))
            all.push_back(a);
    return all;
}

std::optional<Account> FindAccountByName(std::u16string_view name) {
    for (auto& a : MachineAccounts())
        if (EqualsNoCase(a.name, name))
            return a;
    return std::nullopt;
}

std::optional<Account> FindAccountBySid(std::u16string_view sid) {
    for (auto& a : MachineAccounts())
        if (EqualsNoCase(a.sid, sid))
            return a;
    return std::nullopt;
}

} // namespace winplat

using namespace winplat;

extern "C" {

BOOL WINAPI LookupAccountNameW(LPCWSTR lpSystemName, LPCWSTR lpAccountName, PSID Sid, LPDWORD cbSid,
                               LPWSTR ReferencedDomainName, LPDWORD cchReferencedDomainName,
                               PSID_NAME_USE peUse) {
    if (!lpAccountName || !cbSid || !cchReferencedDomainName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Accounts of other machines are not looked up; such a system name ends in ERROR_NONE_MAPPED,
    // like an unknown account.
    auto r = IsLocalMachineName(View(lpSystemName)) ? ResolveName(lpAccountName) : std::nullopt;
    if (!r) {
        SetLastError(ERROR_NONE_MAPPED);
        return FALSE;
    }
    std::vector<BYTE> bytes;
    SidFromString(r->sid, bytes);
    DWORD sidSize = static_cast<DWORD>(bytes.size());
    DWORD domainChars = static_cast<DWORD>(r->domain.size()) + 1;
    // If either buffer is missing or too small, nothing is copied and both required sizes are
    // reported. For "BUILTIN\Users" these are 16 bytes and 8 characters with the NUL; on success
    // the domain count comes back as 7, without it.
    if (!Sid || *cbSid < sidSize || !ReferencedDomainName || *cchReferencedDomainName < domainChars) {
        *cbSid = sidSize;
        *cchReferencedDomainName = domainChars;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(Sid, bytes.data(), sidSize);
    std::memcpy(ReferencedDomainName, r->domain.c_str(), domainChars * sizeof(WCHAR));
    *cbSid = sidSize;
    *cchReferencedDomainName = domainChars - 1;
    if (peUse)
        *peUse = r->use;
    return TRUE;
}

BOOL WINAPI LookupAccountSidW(LPCWSTR lpSystemName, PSID Sid, LPWSTR Name, LPDWORD cchName,
                              LPWSTR ReferencedDomainName, LPDWORD cchReferencedDomainName,
                              PSID_NAME_USE peUse) {
    if (!cchName || !cchReferencedDomainName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Checked before SidToString, which reads the SID's bytes.
    if (!SidIsValid(Sid)) {
        SetLastError(ERROR_INVALID_SID);
        return FALSE;
    }
    auto r = IsLocalMachineName(View(lpSystemName)) ? ResolveSid(SidToString(static_cast<const BYTE*>(Sid)))
                                                    : std::nullopt;
    if (!r) {
        SetLastError(ERROR_NONE_MAPPED);
        return FALSE;
    }
    DWORD nameChars = static_cast<DWORD>(r->name.size()) + 1;
    DWORD domainChars = static_cast<DWORD>(r->domain.size()) + 1;
    // The two buffers are judged together, so one short buffer fails the call but both sizes are
    // returned for a second try. "Everyone" has an empty domain, which still needs 1 character for
    // the NUL and is reported as 0 on success.
    if (!Name || *cchName < nameChars || !ReferencedDomainName || *cchReferencedDomainName < domainChars) {
        *cchName = nameChars;
        *cchReferencedDomainName = domainChars;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(Name, r->name.c_str(), nameChars * sizeof(WCHAR));
    std::memcpy(ReferencedDomainName, r->domain.c_str(), domainChars * sizeof(WCHAR));
    *cchName = nameChars - 1;
    *cchReferencedDomainName = domainChars - 1;
    if (peUse)
        *peUse = r->use;
    return TRUE;
}

} // extern "C"
