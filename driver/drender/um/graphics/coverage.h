// The marked-area estimate of a page.
#pragma once

#include <windows.h>

#include "render/rdpdev.h"

// Measures the marked area of the page just sent.
VOID GrMeasurePageCoverage(RDPDEV* pdev);
