// The device-font cache of a render context, set up and torn down at the render-state events.
#pragma once

#include <windows.h>

#include "render/rdpdev.h"

// The font cache's twin of the render-state events (same numbers); 1 in every case.
INT TxtFontCacheEvent(RDPDEV* pdev, DWORD dwEvent);
