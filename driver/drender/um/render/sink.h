// The one byte sink of the rendering core. Every PJL and PCL XL byte of a job passes RdWriteOutput:
// it appends to the page store of a captured page or to the spool buffer.
#pragma once

#include <windows.h>

// The render context of one job (one per device context). Its layout belongs to the render core; the
// writers only pass it on.
struct RDPDEV;
typedef RDPDEV* PRDPDEV;

// Appends cbData bytes; non-zero on success. A failed write is recorded and reported by the sink itself.
BOOL RdWriteOutput(RDPDEV* pdev, const VOID* pvData, DWORD cbData);
