// The preset store's fuzz target as the test program and the libFuzzer driver call it.
#pragma once

#include <cstddef>
#include <cstdint>

#include <windows.h>

// Stores the input's values in the installed printer's stores (its user's key under the company name), loads
// and uses the list; 0.
int PresetStoreFuzzOne(HANDLE hPrinter, LPCWSTR pszCompany, const uint8_t* data, size_t size);
// The libFuzzer driver's coverage of what an input reached (absent in the test program's replay).
extern "C" __attribute__((weak)) void PresetStoreFuzzFeature(uint32_t feature);
