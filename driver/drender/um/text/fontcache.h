// The device-font cache of a render context, built and freed at the render-state events, and the release
// of the TrueType parse cache that a font object carries in its consumer slot.
#pragma once

#include <windows.h>

#include <drvrecords.h>

#include "render/rdpdev.h"

// The font cache's twin of the render-state events (same numbers): event 1 builds the device-font table,
// event 2 frees it, the others change nothing. 1 in every case.
INT FontCacheEvent(RDPDEV* pdev, SELFDMODE* pJob, DWORD dwEvent);

// Sets the three font counters of the device block (device-font count, reserved word, font block size) to 0:
// the device reports no fonts to GDI.
VOID FontInitCacheHeader(RDPDEV* pdev, DWORD* pdwCounters, SELFDMODE* pJob);

// DrvDestroyFont: frees the font object's TrueType parse cache (text/ttfread.h), parsed or not, its cmap
// copy first, and clears the slot.
VOID FontDestroyFont(FONTOBJ* pfo);
