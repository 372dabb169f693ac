// The Layout page's logo: the device library's picture over a page while it paints.
#pragma once

#include <windows.h>

// Draws the device library's logo (kind 2) over the window's client area into the paint DC; nothing when
// the device library has no logo painter.
void Layout_PaintLogo(HWND hWnd, const PAINTSTRUCT* pPaint);
