// Fuzz target of the command-file loader: arbitrary bytes as an in-memory WDRX7T_M.XPD, loaded into a
// render context's tables, every loaded template written through the line writer, then the header and the
// trailer written. pfnFeature (may be null) receives the features of an input for a driver without coverage.
#pragma once

#include <cstddef>
#include <cstdint>

typedef void (*PFN_PJLFEATURE)(uint32_t feature);
int PjlLoaderFuzzOne(const uint8_t* data, size_t size, PFN_PJLFEATURE pfnFeature = nullptr);
