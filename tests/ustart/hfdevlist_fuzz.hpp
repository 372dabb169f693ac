// Fuzz target of the printer's header/footer list (hfdevlist_fuzz_target.cpp): any bytes as the device's
// answer, converted into the display table and the 20 setting rows. Returns 0 when every text ends inside its
// field, the count is within the table and the states and formats are the known ones; 1 otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The features an input reached go to feature when it is given (the libFuzzer driver's counters).
int HfDevListFuzzOne(const uint8_t* data, size_t size, void (*feature)(uint32_t) = nullptr);

// 20 setting rows keyed as the start-up list keys them, and the empty row; the text of row i.
std::vector<uint8_t> HfSettingRows();
std::u16string HfSettingRowText(const std::vector<uint8_t>& rows, int i);
