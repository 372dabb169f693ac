// ChooseColorW: checks the request as Windows does (structure size, the custom colours), records it and
// takes the answer of the hook; without a hook the user cancelled.
#include <windows.h>

#include <commdlg.h>

#include <winplat/comdlg.hpp>

#include "scripted.hpp"

namespace winplat::comdlg {

namespace {

using Answers = ScriptedAnswers<ColorRequest, ColorAnswerHook>;
thread_local DWORD t_lastError = 0;

} // namespace

void SetColorAnswer(ColorAnswerHook hook) {
    Answers::Get().SetHook(std::move(hook));
}
std::vector<ColorRequest> ColorRequests() {
    return Answers::Get().Requests();
}
void ClearColorRequests() {
    Answers::Get().Clear();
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
    const ColorAnswerHook hook = Answers::Get().Record(req);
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
