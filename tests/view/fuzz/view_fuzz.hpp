// The page view's fuzz target: arbitrary private settings and device options drawn by the watermark preview
// and by the device library's printer picture.
#pragma once

#include <cstddef>
#include <cstdint>

using PFN_VIEWFUZZFEATURE = void (*)(uint32_t feature);

// The input: control width and height, display depth selector, then OEMDEV, DEVOPTION and the printer
// picture request after its two pointers, each zero-filled where the input ends. Aborts when a drawing
// leaves an object behind or writes into the settings; 0 otherwise.
int ViewFuzzOne(const uint8_t* data, size_t size, PFN_VIEWFUZZFEATURE pfnFeature = nullptr);
