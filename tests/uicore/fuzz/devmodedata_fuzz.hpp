// Fuzz target of the printer's stored device settings ("Private DevMode01" and "02"): arbitrary bytes as the
// two values, read by the UI core as the printer's default settings and by the rendering core when a DC is
// made with those settings.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

// The printer whose values the inputs replace (its queue name); nullptr closes it.
void DevModeDataFuzzSetPrinter(const char16_t* pszQueue);
// One pair of values the bytes describe, read by both cores; 0, or aborts when a core fails on them.
int DevModeDataFuzzOne(const uint8_t* data, size_t size);
