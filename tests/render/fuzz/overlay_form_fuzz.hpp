// Fuzz target of the overlay form files: arbitrary bytes as a form file, read by the header check and the
// body load. The emulated machine must exist before the first input.
#pragma once

#include <cstddef>
#include <cstdint>

// Reports how far an input got (header kind, body blocks) through pfnFeature when it is given.
typedef void (*PFN_OVERLAYFEATURE)(uint32_t feature);
int OverlayFormFuzzOne(const uint8_t* data, size_t size, PFN_OVERLAYFEATURE pfnFeature = nullptr);
