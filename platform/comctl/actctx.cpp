// Activation contexts: made from a manifest (a module's RT_MANIFEST resource or a manifest file),
// counted references, and a stack of activations per thread. Every call is recorded for the tests, and
// the tests can make the next activations fail (the path where a caller's activation does not work).
// "uxtheme.dll"'s EnableThemeDialogTexture records its page and flags and draws nothing differently:
// the layer draws the classic look only.
#include <windows.h>

#include <uxtheme.h>

#include <winplat/comctl.hpp>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace winplat::comctl {

namespace {

// Keeps a table from handle to counted Context and, for each thread, a stack of Frames whose top
// is the current activation. CreateActCtxW loads the manifest text and stores a Context with one
// reference; ActivateActCtx pushes a Frame that holds a further reference, and DeactivateActCtx
// finds it by cookie and pops it. A context leaves the table when its count reaches zero, through
// ReleaseActCtx or through a popped frame. One mutex guards the table, the counters, the log and
// the recorded textures.
struct Context {
    int refs = 1;
    std::string manifest;
    bool commonControls6 = false;
};

// A null context stands for an activation that named no context. It still has a cookie and must be
// deactivated like the others.
struct Frame {
    HANDLE context;
    ULONG_PTR cookie;
};

std::mutex mutex;
std::map<HANDLE, Context> contexts;
// Grows by 4 for each context (0x5A000, then 0x5A004), so the handle of an erased context is not
// given out again.
uintptr_t nextHandle = 0x5A000;
ULONG_PTR nextCookie = 0x100;
int failures = 0; // activations still to fail
std::vector<std::string> log;
std::vector<std::pair<HWND, DWORD>> textures;
thread_local std::vector<Frame> stack;

// The caller must already hold the mutex. It is not recursive, so this function must not lock it
// again.
void Record(std::string line) {
    log.push_back(std::move(line));
}

// The manifest's dependency on version 6 of the common controls.
bool DependsOnCommonControls6(const std::string& xml) {
    size_t at = xml.find("Microsoft.Windows.Common-Controls");
    if (at == std::string::npos)
        return false;
    // Cuts out the element around the name, from the last '<' before it to the next '>', so that a
    // version attribute of another element does not count.
    size_t start = xml.rfind('<', at), end = xml.find('>', at);
    std::string element = xml.substr(start == std::string::npos ? 0 : start,
                                     end == std::string::npos ? std::string::npos : end - start);
    return element.find("version=\"6.") != std::string::npos ||
           element.find("version='6.") != std::string::npos;
}

bool ReadManifestFile(LPCWSTR path, std::string& out) {
    HANDLE f = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return false;
    char buf[4096];
    DWORD got = 0;
    out.clear();
    // Stops once 1 MiB is held, which bounds the memory used: 256 full blocks of 4096 bytes reach
    // it.
    while (ReadFile(f, buf, sizeof buf, &got, nullptr) && got > 0 && out.size() < (1u << 20))
        out.append(buf, got);
    CloseHandle(f);
    return true;
}

} // namespace

// Replaces the number still to fail and does not add to it; a negative count means none. All
// threads draw on the same number.
void FailActivations(int count) {
    std::lock_guard<std::mutex> lock(mutex);
    failures = std::max(0, count);
}

std::vector<std::string> ActivationLog() {
    std::lock_guard<std::mutex> lock(mutex);
    return log;
}

void ClearActivationLog() {
    std::lock_guard<std::mutex> lock(mutex);
    log.clear();
}

bool ActivationUsesCommonControls6(HANDLE context) {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = contexts.find(context);
    return it != contexts.end() && it->second.commonControls6;
}

// Looks only at the calling thread's top frame: a null context on top gives false even if a
// version 6 context lies beneath it.
bool ActiveContextUsesCommonControls6() {
    std::lock_guard<std::mutex> lock(mutex);
    if (stack.empty() || !stack.back().context)
        return false;
    auto it = contexts.find(stack.back().context);
    return it != contexts.end() && it->second.commonControls6;
}

std::vector<std::pair<HWND, DWORD>> ThemeDialogTextures() {
    std::lock_guard<std::mutex> lock(mutex);
    return textures;
}

} // namespace winplat::comctl

using namespace winplat::comctl;

extern "C" {

HANDLE WINAPI CreateActCtxW(PCACTCTXW actctx) {
    // Each field a flag names must lie within the record's size.
    auto within = [actctx](size_t end) { return actctx->cbSize >= end; };
    // The null test comes first because the others, the lambda included, read through the pointer.
    // The smallest size accepted reaches just past lpSource.
    if (!actctx || actctx->cbSize < offsetof(ACTCTXW, wProcessorArchitecture) ||
        ((actctx->dwFlags & ACTCTX_FLAG_RESOURCE_NAME_VALID) &&
         !within(offsetof(ACTCTXW, lpApplicationName))) ||
        ((actctx->dwFlags & ACTCTX_FLAG_HMODULE_VALID) && !within(sizeof(ACTCTXW)))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string manifest;
    // Without the flag, resource id 1 is looked up. The name matters only when a module is given,
    // but it goes into the log in both cases.
    LPCWSTR name =
        (actctx->dwFlags & ACTCTX_FLAG_RESOURCE_NAME_VALID) ? actctx->lpResourceName : MAKEINTRESOURCEW(1);
    if (actctx->dwFlags & ACTCTX_FLAG_HMODULE_VALID) {
        HMODULE module = actctx->hModule;
        HRSRC res = FindResourceW(module, name, RT_MANIFEST);
        if (!res)
            return INVALID_HANDLE_VALUE; // FindResourceW's error stays
        auto bytes = static_cast<const char*>(LockResource(LoadResource(module, res)));
        DWORD size = SizeofResource(module, res);
        if (!bytes) {
            SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        manifest.assign(bytes, size);
    } else {
        if (!actctx->lpSource) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
        }
        if (!ReadManifestFile(actctx->lpSource, manifest))
            return INVALID_HANDLE_VALUE;
    }
    if (manifest.find("<assembly") == std::string::npos) {
        SetLastError(ERROR_SXS_CANT_GEN_ACTCTX);
        return INVALID_HANDLE_VALUE;
    }
    std::lock_guard<std::mutex> lock(mutex);
    HANDLE h = reinterpret_cast<HANDLE>(nextHandle);
    nextHandle += 4;
    Context c;
    c.manifest = manifest;
    c.commonControls6 = DependsOnCommonControls6(manifest);
    contexts.emplace(h, c);
    Record("CreateActCtxW " +
           std::string(IS_INTRESOURCE(name) ? std::to_string(reinterpret_cast<ULONG_PTR>(name)) : "named") +
           (c.commonControls6 ? " common-controls-6" : ""));
    return h;
}

void WINAPI AddRefActCtx(HANDLE h) {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = contexts.find(h);
    if (it != contexts.end())
        ++it->second.refs;
}

// Drops one reference. A context that is still active outlives its creator's release, since each
// frame holds its own. An unknown handle is ignored and leaves no log entry.
void WINAPI ReleaseActCtx(HANDLE h) {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = contexts.find(h);
    if (it == contexts.end())
        return;
    Record("ReleaseActCtx");
    if (--it->second.refs == 0)
        contexts.erase(it);
}

// The cookie pointer is checked before a planned failure is used up, and a planned failure comes
// before the handle test. When the call fails, the cookie and the stack stay as they were, so the
// caller has nothing to deactivate.
BOOL WINAPI ActivateActCtx(HANDLE h, ULONG_PTR* cookie) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!cookie) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (failures > 0) {
        --failures;
        Record("ActivateActCtx failed");
        SetLastError(ERROR_SXS_INVALID_ACTCTXDATA_FORMAT);
        return FALSE;
    }
    // Null and INVALID_HANDLE_VALUE both pass here and push a frame with a null context.
    if (h && h != INVALID_HANDLE_VALUE && !contexts.count(h)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (h && h != INVALID_HANDLE_VALUE)
        ++contexts[h].refs; // an active context is kept alive
    *cookie = nextCookie++;
    stack.push_back(Frame{h == INVALID_HANDLE_VALUE ? nullptr : h, *cookie});
    Record("ActivateActCtx " + std::to_string(stack.size()));
    return TRUE;
}

// Searches only the calling thread's stack, so an activation has to be undone on the thread that
// made it.
BOOL WINAPI DeactivateActCtx(DWORD flags, ULONG_PTR cookie) {
    std::lock_guard<std::mutex> lock(mutex);
    auto it =
        std::find_if(stack.begin(), stack.end(), [cookie](const Frame& f) { return f.cookie == cookie; });
    if (it == stack.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Without the flag only the top frame may go. With frames A, B and C, B's cookie fails here;
    // with the flag C and B both go and A is current again.
    if (it + 1 != stack.end() && !(flags & DEACTIVATE_ACTCTX_FLAG_FORCE_EARLY_DEACTIVATION)) {
        SetLastError(ERROR_SXS_EARLY_DEACTIVATION);
        return FALSE;
    }
    // Deactivating releases this frame and every frame above it.
    while (stack.size() > static_cast<size_t>(it - stack.begin())) {
        HANDLE h = stack.back().context;
        stack.pop_back();
        auto c = contexts.find(h);
        // A null context matches no entry and releases nothing. If the creator has already
        // released its reference, the last frame's drop erases the context.
        if (c != contexts.end() && --c->second.refs == 0)
            contexts.erase(c);
    }
    Record("DeactivateActCtx " + std::to_string(stack.size()));
    return TRUE;
}

// The handle comes with a new reference, which the caller must give back through ReleaseActCtx.
// With nothing active the handle is null and the call still succeeds.
BOOL WINAPI GetCurrentActCtx(HANDLE* h) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!h) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *h = stack.empty() ? nullptr : stack.back().context;
    if (*h)
        ++contexts[*h].refs;
    return TRUE;
}

HRESULT WINAPI EnableThemeDialogTexture(HWND hwnd, DWORD flags) {
    if (!IsWindow(hwnd))
        return E_HANDLE;
    std::lock_guard<std::mutex> lock(mutex);
    textures.emplace_back(hwnd, flags);
    Record("EnableThemeDialogTexture " + std::to_string(flags));
    return S_OK;
}

} // extern "C"
