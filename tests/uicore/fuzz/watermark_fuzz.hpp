// Fuzz target of the watermark drawing: arbitrary bytes as the job's watermark record, resolution, colour
// mode and page size, drawn on a memory DC; the DC's objects and drawing state must come back unchanged.
#pragma once

#include <cstddef>
#include <cstdint>

typedef void (*PFN_WATERMARKFEATURE)(uint32_t feature);
// Input: the 449-byte watermark record, then (each optional, little-endian) the horizontal and vertical
// resolution (u16 each), the colour mode (u8), the page width and height (u16 each) and a face choice (u8).
int WatermarkFuzzOne(const uint8_t* data, size_t size, PFN_WATERMARKFEATURE pfnFeature = nullptr);
