/*
 * Gives tests accounts to act as: it appends them to the machine's machine.ini, switches the
 * machine's own user to SYSTEM, or puts a named account on the current thread. An account must be
 * findable by name before a token or an impersonation can be made for it.
 */
#include <testkit/accounts.hpp>

#include <winplat/security.hpp>

#include <fstream>

namespace testkit {

void AddAccount(const ScopedMachine& machine, const std::string& name, const std::string& sid, bool admin) {
    std::ofstream out(machine.Root() + "/machine.ini", std::ios::app);
    out << "account." << name << "=" << sid << (admin ? ",admin" : "") << "\n";
}

void PlaySpooler(ScopedMachine& machine) {
    machine.Set("user_sid", "S-1-5-18");
    machine.Set("admin", "1");
    machine.Set("user", "SYSTEM");
}

HANDLE AccountToken(const std::u16string& name) {
    auto account = winplat::FindAccountByName(name);
    return account ? winplat::CreateAccountToken(*account, true) : nullptr;
}

std::u16string ThreadSid() {
    return winplat::EffectiveAccount().sid;
}

ScopedImpersonation::ScopedImpersonation(const std::u16string& name) {
    HANDLE token = AccountToken(name);
    if (token) {
        ok_ = ImpersonateLoggedOnUser(token) != FALSE;
        // The thread keeps its own reference to the impersonated token, so this handle can go at
        // once.
        CloseHandle(token);
    }
}

ScopedImpersonation::~ScopedImpersonation() {
    if (ok_)
        RevertToSelf();
}

} // namespace testkit
