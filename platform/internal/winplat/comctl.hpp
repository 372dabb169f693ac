// The common controls of the layer: class registration, the class procedures and what the controls share.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <cstdint>
#include <string>
#include <utility>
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
LRESULT CALLBACK HeaderProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ListViewProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK AnimateProc(HWND, UINT, WPARAM, LPARAM);

// Fills the header of a notification record from the control and sends it to the control's parent as
// WM_NOTIFY; the parent's answer (in a dialog its DWLP_MSGRESULT) is returned, 0 without a parent.
LRESULT SendNotify(HWND control, UINT code, NMHDR* nm);
// The same for a notification that is only a header.
LRESULT SendNotify(HWND control, UINT code);

// The font a control draws with: the one WM_SETFONT gave it, else the system's dialog font.
HFONT FontOf(HWND control);
// The height of a line of text in a font.
int LineHeight(HFONT font);
// The image size of an image list; 0 × 0 without one.
SIZE ImageListSize(HIMAGELIST list);
// Copies a text into a caller's buffer of `room` characters, cut and terminated; returns the characters
// copied (nothing for no buffer, a callback marker or a resource id).
size_t CopyText(const std::u16string& text, LPWSTR buffer, size_t room);
// A scroll bar's code (WM_VSCROLL/WM_HSCROLL wParam) applied to a position in [0, end - page]; false for
// a code that moves nothing.
bool ScrollTo(WPARAM wParam, int& pos, int line, int page, int end);

// The tips shown now (for the test kit): the tooltip, the tool and its text, the tip's screen rectangle.
struct ShownTip {
    HWND tooltip = nullptr;
    HWND toolWindow = nullptr;
    UINT_PTR toolId = 0;
    std::u16string text;
    RECT rect{};
};
std::vector<ShownTip> ShownTips();

// An animation clip: its frames as 0x00RRGGBB pixels, top row first, and the time of a frame.
struct AviClip {
    int width = 0, height = 0;
    DWORD usPerFrame = 0;
    std::vector<std::vector<uint32_t>> frames;
};
// Reads a RIFF AVI clip within `size` bytes; false (with the reason in `why`) for a file that is not one,
// is damaged or exceeds the reader's limits.
bool ReadAvi(const BYTE* data, size_t size, AviClip& out, std::string* why);

// Activation contexts, for the tests: the next `count` activations fail; the calls so far; whether a
// context's manifest asks for version 6 of the common controls (false once it is gone).
void FailActivations(int count);
std::vector<std::string> ActivationLog();
void ClearActivationLog();
bool ActivationUsesCommonControls6(HANDLE context);
// Whether the activation context active on this thread asks for version 6 of the common controls: the
// controls made now are of that version (push buttons send NM_CUSTOMDRAW).
bool ActiveContextUsesCommonControls6();
// The pages "uxtheme.dll"'s EnableThemeDialogTexture was called for, with the flags.
std::vector<std::pair<HWND, DWORD>> ThemeDialogTextures();

} // namespace winplat::comctl
