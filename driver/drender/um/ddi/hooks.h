// The DDI hooks of the rendering core and their table.
#pragma once

#include <windows.h>
#include <winddi.h>

#include "render/rdpdev.h"

// The number of hooks the core offers.
#define RD_HOOK_COUNT 32u

// The table handed out by QueryFunctionTblPtr, in its fixed order.
const DRVFN* RdGetHookTable();

// The render context of a surface: its device handle (null for a null surface).
RDPDEV* RdPdevFromSurface(SURFOBJ* pso);
