// The common controls of the layer: class registration and the class procedures.
#pragma once

#include <windows.h>

namespace winplat::comctl {

// Registers the classes of the ICC_* bits in `icc` (each once per process).
void Register(DWORD icc);

LRESULT CALLBACK UpDownProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TrackbarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ProgressProc(HWND, UINT, WPARAM, LPARAM);

} // namespace winplat::comctl
