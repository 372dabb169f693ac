// The common dialogs' answers and records: the layer shows no chooser, a hook answers (the test kit's
// script, the host's answers); without a hook every chooser is cancelled.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include <windef.h>

namespace winplat::comdlg {

// What a colour chooser was opened with.
struct ColorRequest {
    HWND owner = nullptr;
    COLORREF initial = 0; // rgbResult at the call
    DWORD flags = 0;
    std::array<COLORREF, 16> custom{};
};
// The user's answer: the chosen colour and, when the user edited them, the new custom colours.
struct ColorAnswer {
    COLORREF color = 0;
    std::optional<std::array<COLORREF, 16>> custom;
};
// nullopt: the user cancelled.
using ColorAnswerHook = std::function<std::optional<ColorAnswer>(const ColorRequest&)>;
void SetColorAnswer(ColorAnswerHook hook);
std::vector<ColorRequest> ColorRequests();
void ClearColorRequests();

} // namespace winplat::comdlg
