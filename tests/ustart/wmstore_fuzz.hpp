// The watermark stores' fuzz target: one input becomes the printer's public list, the user's list and the
// order values as stored (any type, size and count), which the readers read and the sheet's working
// watermark is fitted to. A broken promise aborts. 0 always.
#pragma once

#include <cstddef>
#include <cstdint>

#include <windows.h>

// hPrinter: the installed printer, opened with administer rights.
int WmStoreFuzzOne(HANDLE hPrinter, const uint8_t* data, size_t size, void (*feature)(uint32_t));
