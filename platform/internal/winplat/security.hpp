// Accounts, tokens and per-thread impersonation of the emulated machine.
//
// The machine knows these accounts: the process's own user (from the identity profile), the spooler's
// account "SYSTEM" (S-1-5-18, an administrator), and every line "account.<name>=<sid>[,admin]" of the
// profile file <root>/machine.ini. A thread acts as its impersonation token's account when it has one,
// else as the process's account.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <windef.h>
#include <winnt.h>

namespace winplat {

struct Account {
    std::u16string name;
    std::u16string sid; // "S-1-5-21-..."
    bool administrator = false;
};

Account ProcessAccount();
Account SpoolerAccount();
// The account the calling thread acts as now.
Account EffectiveAccount();
// True while the calling thread carries an impersonation token.
bool ThreadImpersonates();
std::vector<Account> MachineAccounts();
// The accounts file of the machine (<root>/machine.ini), and MachineAccounts() for a caller that has just
// asked for that file's change count (pathwatch::FileVersion or VersionsOf) and hands it on.
std::string AccountsFile();
std::vector<Account> MachineAccountsAt(uint64_t accountsFileVersion);
std::optional<Account> FindAccountByName(std::u16string_view name);
std::optional<Account> FindAccountBySid(std::u16string_view sid);

// A new token handle (a kernel handle, closed with CloseHandle) for an account.
HANDLE CreateAccountToken(const Account& account, bool impersonation);
// The account of a token handle, or nullopt for a handle that is not a token.
std::optional<Account> TokenAccount(HANDLE token);

// Makes the calling thread act as an account for the life of the object (as a spooler thread does when it
// works for itself), restoring the thread's previous impersonation afterwards.
class ScopedThreadAccount {
public:
    explicit ScopedThreadAccount(const Account& account);
    ~ScopedThreadAccount();
    ScopedThreadAccount(const ScopedThreadAccount&) = delete;
    ScopedThreadAccount& operator=(const ScopedThreadAccount&) = delete;

private:
    std::optional<Account> previous_;
};

// Binary and text forms of security identifiers.
bool SidFromString(std::u16string_view text, std::vector<BYTE>& sid);
std::u16string SidToString(const BYTE* sid);
bool SidIsValid(const void* sid);
DWORD SidLength(const void* sid);

} // namespace winplat
