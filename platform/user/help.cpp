// HTML Help, WinHelp and ShellExecute as recorders: each request is kept for the test kit and answered as
// the viewer or shell would answer one it took.
#include <htmlhelp.h>
#include <shellapi.h>

#include <winplat/help.hpp>

#include <mutex>

namespace winplat {

namespace {

// One mutex guards both request lists, so a reader gets a whole record even while another thread
// is adding one. It is allocated and left undeleted, so calls made during static destruction still
// find it alive.
std::mutex& Lock() {
    static auto* m = new std::mutex();
    return *m;
}
std::vector<HelpRequest>& Helps() {
    static auto* v = new std::vector<HelpRequest>();
    return *v;
}
std::vector<ShellRequest>& Shells() {
    static auto* v = new std::vector<ShellRequest>();
    return *v;
}
// A null pointer is stored as an empty string, so a record does not tell the two apart.
std::u16string Text(LPCWSTR p) {
    return p ? std::u16string(p) : std::u16string();
}

} // namespace

// Returns a copy taken under the lock, so the caller can walk it while new requests arrive.
std::vector<HelpRequest> RecordedHelpRequests() {
    std::lock_guard lock(Lock());
    return Helps();
}

void ClearRecordedHelpRequests() {
    std::lock_guard lock(Lock());
    Helps().clear();
}

std::vector<ShellRequest> RecordedShellRequests() {
    std::lock_guard lock(Lock());
    return Shells();
}

void ClearRecordedShellRequests() {
    std::lock_guard lock(Lock());
    Shells().clear();
}

} // namespace winplat

extern "C" {

HWND WINAPI HtmlHelpW(HWND hwndCaller, LPCWSTR pszFile, UINT uCommand, DWORD_PTR dwData) {
    std::lock_guard lock(winplat::Lock());
    // dwData is kept as the raw number. If it carries a pointer, what it points to is not copied.
    winplat::Helps().push_back({"HtmlHelpW", hwndCaller, winplat::Text(pszFile), uCommand, dwData});
    return nullptr;
}

BOOL WINAPI WinHelpW(HWND hWndMain, LPCWSTR lpszHelp, UINT uCommand, ULONG_PTR dwData) {
    std::lock_guard lock(winplat::Lock());
    winplat::Helps().push_back({"WinHelpW", hWndMain, winplat::Text(lpszHelp), uCommand, dwData});
    return TRUE;
}

HINSTANCE WINAPI ShellExecuteW(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters,
                               LPCWSTR lpDirectory, INT nShowCmd) {
    std::lock_guard lock(winplat::Lock());
    winplat::Shells().push_back({hwnd, winplat::Text(lpOperation), winplat::Text(lpFile),
                                 winplat::Text(lpParameters), winplat::Text(lpDirectory), nShowCmd});
    // ShellExecute reports success with a value above 32, so 42 reads as success.
    return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
}

} // extern "C"
