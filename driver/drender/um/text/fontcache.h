// The device-font cache of a render context, built and freed at the render-state events, and the per-font
// TrueType parse cache that a font object carries in its consumer slot.
#pragma once

#include <windows.h>

#include <drvrecords.h>

#include "render/rdpdev.h"
#include "text/ttfread.h"

// The font cache's twin of the render-state events (same numbers): event 1 builds the device-font table,
// event 2 frees it, the others change nothing. 1 in every case.
INT FontCacheEvent(RDPDEV* pdev, SELFDMODE* pJob, DWORD dwEvent);

// Sets the three font counters of the device block (device-font count, reserved word, font block size) to 0:
// the device reports no fonts to GDI.
VOID FontInitCacheHeader(RDPDEV* pdev, DWORD* pdwCounters, SELFDMODE* pJob);

// Frees a font object's TTPARSECACHE (DrvDestroyFont): the cmap copy, then the record; the slot is cleared.
VOID FontDestroyFont(FONTOBJ* pfo);
