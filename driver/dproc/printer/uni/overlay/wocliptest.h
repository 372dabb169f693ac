// The label clipping self-test of the Watermark/Overlay page.
#pragma once

#include <windows.h>

// Checks the page's captions and lists in the report mode, between two "Stamp/Composition Tab" banners.
void Wo_ClipTest(HWND hPage, DWORD dwMode);
