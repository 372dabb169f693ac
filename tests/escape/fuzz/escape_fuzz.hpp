// The escape fuzz target: one input is an escape code, an output size and the input bytes, given to
// ExtEscape on a printer DC of the installed printer.
#pragma once

#include <cstddef>
#include <cstdint>

#include <windows.h>

// The DC every input is sent to.
void EscapeFuzzSetDc(HDC hdc);

// Reports a feature of an input to the fuzzer (the driver's code is not instrumented).
typedef void (*PFN_ESCAPEFEATURE)(uint32_t feature);

// Input layout: u32 code, u32 output size (kept below 64 KB), then the escape's input bytes. Returns 0.
int EscapeFuzzOne(const uint8_t* data, size_t size, PFN_ESCAPEFEATURE pfnFeature = nullptr);
