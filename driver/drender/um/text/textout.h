// Text output: one string of DrvTextOut turned into PCL XL in a resident font or a downloaded soft font.
#pragma once

#include <windows.h>

#include <winddi.h>

#include "render/rdpdev.h"

// Glyphs of one Text operator at most; longer strings go out as several, each placed with SetCursor.
#define TXT_MAX_TEXT_GLYPHS 32767u

// The work of DrvTextOut once the render context has passed its check and output is on. FALSE when the clip
// cannot be set, or when the string cannot be drawn (a font the driver cannot draw, missing metrics or
// transform, no memory): text is never dropped silently.
BOOL TxtTextOut(RDPDEV* pdev, SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);
