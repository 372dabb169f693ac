// Fuzz target of the render core's job settings: arbitrary bytes as the application's DEVMODE handed to
// RdMergeDevmode. The render core's description must be loaded and the printer installed before the first
// input.
#pragma once

#include <cstddef>
#include <cstdint>

#include <windows.h>

// Sets the printer the target merges for (a handle that stays open).
void RenderMergeFuzzSetPrinter(HANDLE hPrinter, LPCWSTR pszName);
// Reports what an input reached (fields merged, settings changed) through pfnFeature when it is given.
typedef void (*PFN_RENDERFEATURE)(uint32_t feature);
int RenderMergeFuzzOne(const uint8_t* data, size_t size, PFN_RENDERFEATURE pfnFeature = nullptr);
