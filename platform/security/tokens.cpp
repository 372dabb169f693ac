// Access tokens (kernel handles), per-thread impersonation and the spooler's client impersonation.
#include <winplat/handles.hpp>
#include <winplat/security.hpp>
#include <winplat/text.hpp>

#include <windows.h>
#include <winsplp.h>

#include <cstring>

namespace winplat {
namespace {

// Represents access tokens as kernel objects that hold an account and a flag telling impersonation
// tokens from primary ones. The identity a thread acts under lives in the thread-local
// t_impersonation; when that is empty, the process account applies. Opening or duplicating a token
// copies an account into a new handle, and impersonating copies the account from a handle back
// into the thread, so later changes to the thread do not alter tokens already made. Token queries
// build a complete record in a vector first and then hand it to Answer, which gives size queries
// and real copies the same layout.
class Token : public KernelObject {
public:
    Token(Account a, bool imp) : account(std::move(a)), impersonation(imp) {}
    Account account;
    bool impersonation;
};

// Empty means that the thread is not impersonating. Each thread has its own value, so a new thread
// starts without the identity of the thread that created it.
thread_local std::optional<Account> t_impersonation;

const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));
const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));

// The parse result is not passed on, so the text must be a well-formed SID.
std::vector<BYTE> SidBytes(std::u16string_view text) {
    std::vector<BYTE> bytes;
    SidFromString(text, bytes);
    return bytes;
}

// Every account belongs to the first two groups; administrators also get the third.
// GetTokenInformation and CheckTokenMembership both use this list, which keeps their answers in
// agreement.
std::vector<std::u16string> Groups(const Account& a) {
    std::vector<std::u16string> groups{u"S-1-1-0", u"S-1-5-32-545"};
    if (a.administrator)
        groups.push_back(u"S-1-5-32-544");
    return groups;
}

// Writes a record with pointers to SIDs placed after it; returns false with the needed size when short.
BOOL Answer(const std::vector<BYTE>& record, LPVOID out, DWORD length, PDWORD returnLength) {
    *returnLength = static_cast<DWORD>(record.size());
    if (!out || length < record.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(out, record.data(), record.size());
    return TRUE;
}

// The address offset bytes into the caller's buffer; a size query has none (base null), and the record it
// measures is never copied out.
void PutPointer(std::vector<BYTE>& rec, size_t at, LPVOID base, size_t offset) {
    // The sum is made on integers, so a null base simply yields the offset.
    uintptr_t p = reinterpret_cast<uintptr_t>(base) + offset;
    std::memcpy(rec.data() + at, &p, sizeof p);
}

} // namespace

Account EffectiveAccount() {
    return t_impersonation ? *t_impersonation : ProcessAccount();
}
bool ThreadImpersonates() {
    return t_impersonation.has_value();
}

HANDLE CreateAccountToken(const Account& account, bool impersonation) {
    return InsertHandle(std::make_shared<Token>(account, impersonation));
}

// Returns a copy, so the account stays usable after the handle is closed. Empty means that the
// handle does not name a token.
std::optional<Account> TokenAccount(HANDLE token) {
    auto t = LookupHandleAs<Token>(token);
    if (!t)
        return std::nullopt;
    return t->account;
}

// Saves the whole optional, including the empty state, so nested scopes restore correctly when
// they end in reverse order. The object must be destroyed on the thread that made it, since both
// ends touch that thread's own value.
ScopedThreadAccount::ScopedThreadAccount(const Account& account) : previous_(t_impersonation) {
    t_impersonation = account;
}
ScopedThreadAccount::~ScopedThreadAccount() {
    t_impersonation = previous_;
}

} // namespace winplat

using namespace winplat;

extern "C" {

BOOL WINAPI OpenProcessToken(HANDLE ProcessHandle, DWORD, PHANDLE TokenHandle) {
    if (!TokenHandle) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Only the pseudo-handle for the current process is accepted.
    if (ProcessHandle != kCurrentProcess) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *TokenHandle = CreateAccountToken(ProcessAccount(), false);
    return TRUE;
}

BOOL WINAPI OpenThreadToken(HANDLE ThreadHandle, DWORD, BOOL, PHANDLE TokenHandle) {
    if (!TokenHandle) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (ThreadHandle != kCurrentThread) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // A thread without impersonation has no token of its own; callers see ERROR_NO_TOKEN and can
    // turn to OpenProcessToken.
    if (!t_impersonation) {
        SetLastError(ERROR_NO_TOKEN);
        return FALSE;
    }
    *TokenHandle = CreateAccountToken(*t_impersonation, true);
    return TRUE;
}

BOOL WINAPI GetTokenInformation(HANDLE TokenHandle, TOKEN_INFORMATION_CLASS TokenInformationClass,
                                LPVOID TokenInformation, DWORD TokenInformationLength, PDWORD ReturnLength) {
    auto token = LookupHandleAs<Token>(TokenHandle);
    if (!token) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!ReturnLength) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const Account& a = token->account;
    std::vector<BYTE> rec;
    switch (TokenInformationClass) {
    case TokenUser:
    case TokenOwner: {
        // TOKEN_USER is {PSID, DWORD attributes, padding}; TOKEN_OWNER is {PSID}. The SID follows.
        size_t head = TokenInformationClass == TokenUser ? sizeof(TOKEN_USER) : sizeof(TOKEN_OWNER);
        auto sid = SidBytes(a.sid);
        rec.assign(head, 0);
        rec.insert(rec.end(), sid.begin(), sid.end());
        // The SID starts right after the fixed part, so the pointer is the caller's buffer plus
        // head. For TokenUser with S-1-5-18 that is offset 16, and the record is 16 + 12 = 28
        // bytes.
        PutPointer(rec, 0, TokenInformation, head);
        break;
    }
    case TokenGroups: {
        auto groups = Groups(a);
        // The count takes 4 bytes and 4 of padding, then come 16-byte entries. For an ordinary
        // account, head is 8 + 2 * 16 = 40, the SIDs lie at 40 and 52, and the record ends at 68.
        size_t head = 8 + groups.size() * sizeof(SID_AND_ATTRIBUTES);
        rec.assign(head, 0);
        DWORD count = static_cast<DWORD>(groups.size());
        std::memcpy(rec.data(), &count, 4);
        for (size_t i = 0; i < groups.size(); ++i) {
            auto sid = SidBytes(groups[i]);
            // rec.size() is where the next SID will land, so the pointer has to be stored before
            // the SID is appended.
            PutPointer(rec, 8 + i * 16, TokenInformation, rec.size());
            DWORD attributes = SE_GROUP_MANDATORY | SE_GROUP_ENABLED_BY_DEFAULT | SE_GROUP_ENABLED;
            std::memcpy(rec.data() + 8 + i * 16 + 8, &attributes, 4);
            rec.insert(rec.end(), sid.begin(), sid.end());
        }
        break;
    }
    case TokenType: {
        DWORD type = token->impersonation ? TokenImpersonation : TokenPrimary;
        rec.resize(4);
        std::memcpy(rec.data(), &type, 4);
        break;
    }
    case TokenImpersonationLevel: {
        // A primary token has no impersonation level, so the query fails instead of returning a
        // value.
        if (!token->impersonation) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        DWORD level = SecurityImpersonation;
        rec.resize(4);
        std::memcpy(rec.data(), &level, 4);
        break;
    }
    case TokenElevation: {
        DWORD elevated = a.administrator ? 1 : 0;
        rec.resize(4);
        std::memcpy(rec.data(), &elevated, 4);
        break;
    }
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return Answer(rec, TokenInformation, TokenInformationLength, ReturnLength);
}

BOOL WINAPI ImpersonateLoggedOnUser(HANDLE hToken) {
    auto account = TokenAccount(hToken);
    if (!account) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    t_impersonation = *account;
    return TRUE;
}

BOOL WINAPI RevertToSelf(void) {
    t_impersonation.reset();
    return TRUE;
}

// A null Thread means the calling thread, and a null Token ends impersonation.
BOOL WINAPI SetThreadToken(PHANDLE Thread, HANDLE Token) {
    if (Thread && *Thread != kCurrentThread) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!Token) {
        t_impersonation.reset();
        return TRUE;
    }
    return ImpersonateLoggedOnUser(Token);
}

// The requested level is not used, and the result is an impersonation token even when the source
// is a primary one.
BOOL WINAPI DuplicateToken(HANDLE ExistingTokenHandle, SECURITY_IMPERSONATION_LEVEL,
                           PHANDLE DuplicateTokenHandle) {
    auto account = TokenAccount(ExistingTokenHandle);
    if (!account) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!DuplicateTokenHandle) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *DuplicateTokenHandle = CreateAccountToken(*account, true);
    return TRUE;
}

BOOL WINAPI CheckTokenMembership(HANDLE TokenHandle, PSID SidToCheck, PBOOL IsMember) {
    if (!IsMember || !SidIsValid(SidToCheck)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A null handle asks about the identity the thread is using now, which may be the impersonated
    // one.
    std::optional<Account> account =
        TokenHandle ? TokenAccount(TokenHandle) : std::optional(EffectiveAccount());
    if (!account) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Membership is decided on text, so the SIDs in accounts and groups must be spelled exactly as
    // SidToString prints them: capital S and decimal numbers.
    std::u16string sid = SidToString(static_cast<const BYTE*>(SidToCheck));
    *IsMember = FALSE;
    if (sid == account->sid)
        *IsMember = TRUE;
    for (const auto& g : Groups(*account))
        if (sid == g)
            *IsMember = TRUE;
    return TRUE;
}

// The spooler's pair: a thread working for a client steps out of the client's identity and back in.
HANDLE WINAPI RevertToPrinterSelf(void) {
    if (!t_impersonation) {
        SetLastError(ERROR_NO_TOKEN);
        return nullptr;
    }
    // The client's account must be saved in the token before the thread's copy is cleared. The
    // handle then carries it until ImpersonatePrinterClient puts it back.
    HANDLE token = CreateAccountToken(*t_impersonation, true);
    t_impersonation.reset();
    return token;
}

BOOL WINAPI ImpersonatePrinterClient(HANDLE hToken) {
    // The account is copied out before the handle is removed, and a bad handle leaves the thread's
    // identity unchanged.
    auto account = TokenAccount(hToken);
    if (!account) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    t_impersonation = *account;
    // The token handed out by RevertToPrinterSelf is used up here.
    RemoveHandle(hToken);
    return TRUE;
}

} // extern "C"
