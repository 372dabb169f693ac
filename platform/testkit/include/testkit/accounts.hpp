// Test kit: more accounts on the emulated machine and tokens to impersonate them.
#pragma once

#include <string>

#include <windows.h>

#include <testkit/machine.hpp>

namespace testkit {

// Adds the line "account.<name>=<sid>[,admin]" to the machine's profile file.
void AddAccount(const ScopedMachine& machine, const std::string& name, const std::string& sid,
                bool admin = false);
// Makes this process the spooler: it runs as SYSTEM (S-1-5-18), an administrator. Threads then act for
// clients by impersonating them (ScopedImpersonation) and step out with RevertToPrinterSelf.
void PlaySpooler(ScopedMachine& machine);
// A token of a machine account (close it with CloseHandle); NULL for an unknown name.
HANDLE AccountToken(const std::u16string& name);
// The SID string of the calling thread's account (impersonated or the process's).
std::u16string ThreadSid();

// Impersonates an account for the life of the object.
class ScopedImpersonation {
public:
    explicit ScopedImpersonation(const std::u16string& name);
    ~ScopedImpersonation();
    ScopedImpersonation(const ScopedImpersonation&) = delete;
    ScopedImpersonation& operator=(const ScopedImpersonation&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
};

} // namespace testkit
