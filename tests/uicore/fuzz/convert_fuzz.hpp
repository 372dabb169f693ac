// Fuzz target of the UI core's DEVMODE conversion: arbitrary bytes as the DEVMODE an application or the
// spooler hands to the built module's DrvConvertDevMode (CDM_CONVERT) and DrvDocumentProperties (DM_IN_BUFFER
// | DM_OUT_BUFFER), in a heap block of exactly its declared size.
#pragma once

#include <cstddef>
#include <cstdint>

#include <windows.h>

// The built UI core and the printer the target converts for (both stay loaded and installed).
void ConvertFuzzSetTarget(HMODULE hCore, LPCWSTR pszPrinter);
typedef void (*PFN_CONVERTFEATURE)(uint32_t feature);
int ConvertFuzzOne(const uint8_t* data, size_t size, PFN_CONVERTFEATURE pfnFeature = nullptr);
