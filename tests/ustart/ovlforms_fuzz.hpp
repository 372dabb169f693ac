// Fuzz target of the overlay form inputs that come from outside (ovlforms_fuzz_target.cpp): the first byte
// chooses the part.
//   0: the rest is a form file (from a shared folder): its header read, its form name shown, and the file
//      taken into a form list, all within the header's fields;
//   1: the rest is UTF-16 text of a stored driver form ("file,overlay,location" with any commas);
//   2: the rest is the printer's overlay answer: a 32-bit count and 288-byte entries of any bytes, merged
//      into a driver form list and purged again;
//   3: the rest is the printer's stored-overlay answer (a 16-bit count and 184-byte records) of any length,
//      turned into the display table;
//   4: the rest is a stored order of the device overlay file list (400 bytes when sound) of any length.
// Aborts on a result outside the parts' promises. Needs an emulated machine (part 0 writes a file).
#pragma once

#include <cstddef>
#include <cstdint>

int OvlFormsFuzzOne(const uint8_t* data, size_t size, void (*feature)(uint32_t) = nullptr);
