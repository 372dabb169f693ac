// The common controls of the layer: class registration, the class procedures and what the controls share.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace winplat::comctl {

// Registers the classes of the ICC_* bits in `icc` (each once per process).
void Register(DWORD icc);

LRESULT CALLBACK UpDownProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TrackbarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ProgressProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TabProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TreeProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TooltipProc(HWND, UINT, WPARAM, LPARAM);

// Fills the header of a notification record from the control and sends it to the control's parent as
// WM_NOTIFY; the parent's answer (in a dialog its DWLP_MSGRESULT) is returned, 0 without a parent.
LRESULT SendNotify(HWND control, UINT code, NMHDR* nm);
// The same for a notification that is only a header.
LRESULT SendNotify(HWND control, UINT code);

// The font a control draws with: the one WM_SETFONT gave it, else the system's dialog font.
HFONT FontOf(HWND control);
// The height of a line of text in a font.
int LineHeight(HFONT font);

// The tips shown now (for the test kit): the tooltip, the tool and its text, the tip's screen rectangle.
struct ShownTip {
    HWND tooltip = nullptr;
    HWND toolWindow = nullptr;
    UINT_PTR toolId = 0;
    std::u16string text;
    RECT rect{};
};
std::vector<ShownTip> ShownTips();

} // namespace winplat::comctl
