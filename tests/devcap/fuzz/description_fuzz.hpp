// Fuzz target of the capability record's builders over a damaged description: the shipped WDRX7T_D.XPD with
// the bytes the input names changed (and cut where it says), opened and loaded into a capability record
// whose every table is then read to its end row.
#pragma once

#include <cstddef>
#include <cstdint>

// One damaged description; 0, or aborts when the record's tables break their form.
int DescriptionFuzzOne(const uint8_t* data, size_t size);
// How many table rows the last call read.
size_t DescriptionFuzzRows();
