// Fuzz target of the overlay form files: arbitrary bytes as a form file, read by the header check and the
// body load; with a render context, the file is registered as the printer's first form, loaded through the
// registration, defined as the overlay stream "O0" and the written stream decoded, its body as the printer
// reads a user stream. The emulated machine must exist before the first input.
#pragma once

#include <cstddef>
#include <cstdint>

// Reports how far an input got (header kind, body blocks) through pfnFeature when it is given.
typedef void (*PFN_OVERLAYFEATURE)(uint32_t feature);

struct RDPDEV;
struct PAGESTORE;
// The context whose writer captures into pOut, and the user key that holds the printer's form registrations
// (null: header and body loads only).
void OverlayFormFuzzSetContext(RDPDEV* pdev, PAGESTORE* pOut, const char16_t* pszFormKey);
int OverlayFormFuzzOne(const uint8_t* data, size_t size, PFN_OVERLAYFEATURE pfnFeature = nullptr);
