// ChooseColorW: checks the request as Windows does (structure size, the custom colours), records it and
// takes the answer of the hook; without a hook the user cancelled.
#include <windows.h>

#include <commdlg.h>

#include <mutex>

#include <winplat/comdlg.hpp>

namespace winplat::comdlg {

namespace {

std::mutex& Lock() {
    static auto* m = new std::mutex();
    return *m;
}
ColorAnswerHook& Hook() {
    static auto* h = new ColorAnswerHook();
    return *h;
}
std::vector<ColorRequest>& Requests() {
    static auto* r = new std::vector<ColorRequest>();
    return *r;
}
thread_local DWORD t_lastError = 0;

} // namespace

void SetColorAnswer(ColorAnswerHook hook) {
    std::lock_guard<std::mutex> g(Lock());
    Hook() = std::move(hook);
}
std::vector<ColorRequest> ColorRequests() {
    std::lock_guard<std::mutex> g(Lock());
    return Requests();
}
void ClearColorRequests() {
    std::lock_guard<std::mutex> g(Lock());
    Requests().clear();
}
void SetDialogError(DWORD error) {
    t_lastError = error;
}

} // namespace winplat::comdlg

using namespace winplat::comdlg;

extern "C" BOOL WINAPI ChooseColorW(LPCHOOSECOLORW lpcc) {
    t_lastError = 0;
    if (!lpcc) {
        t_lastError = CDERR_INITIALIZATION;
        return FALSE;
    }
    if (lpcc->lStructSize != sizeof(CHOOSECOLORW)) {
        t_lastError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    if (!lpcc->lpCustColors || (lpcc->hwndOwner && !IsWindow(lpcc->hwndOwner))) {
        t_lastError = CDERR_INITIALIZATION;
        return FALSE;
    }
    ColorRequest req;
    req.owner = lpcc->hwndOwner;
    // Without CC_RGBINIT the chooser starts at black.
    req.initial = (lpcc->Flags & CC_RGBINIT) ? (lpcc->rgbResult & 0x00FFFFFFu) : 0;
    req.flags = lpcc->Flags;
    for (size_t i = 0; i < 16; i++)
        req.custom[i] = lpcc->lpCustColors[i];
    ColorAnswerHook hook;
    {
        std::lock_guard<std::mutex> g(Lock());
        Requests().push_back(req);
        hook = Hook();
    }
    const std::optional<ColorAnswer> answer = hook ? hook(req) : std::nullopt;
    if (!answer)
        return FALSE;
    lpcc->rgbResult = answer->color & 0x00FFFFFFu;
    if (answer->custom)
        for (size_t i = 0; i < 16; i++)
            lpcc->lpCustColors[i] = (*answer->custom)[i] & 0x00FFFFFFu;
    return TRUE;
}

extern "C" DWORD WINAPI CommDlgExtendedError(void) {
    return t_lastError;
}
