// Fuzz target of the constraint engine: the shipped rules and built-in rules of the Q8450N evaluated on
// settings and device options from the input, on both kinds of sheet, for any dialog and changed control.
//
// Input: byte 0 chooses the sheet (bit 0 the printer sheet, bits 1-3 the dialog, bits 4-6 the changed
// control); with bit 7 of byte 0 clear the rest are patches of three bytes (a 16-bit little-endian offset
// into the private settings followed by the device options, and the byte put there) on the built-in
// defaults, with bit 7 set the rest are the records' bytes themselves (the defaults after them). Messages
// stay off (the device options' switch is cleared), so no box is asked.
#pragma once

#include <cstddef>
#include <cstdint>

#include <windows.h>

// Loads the start-up tables from the built driver folder (a Windows path), the shipped rule file, the item
// table and the rule index; false when any is missing. Needs the machine of the run.
bool CstFuzzSetUp(LPCWSTR pszDriverDir);
void CstFuzzTearDown();
typedef void (*PFN_CSTFEATURE)(uint32_t feature);
// 0, or 1 when an evaluation answered outside its results.
int CstFuzzOne(const uint8_t* data, size_t size, PFN_CSTFEATURE pfnFeature = nullptr);
