// Fuzz target of the resource data of a module: arbitrary bytes as the resource section of a module file,
// loaded as a data file; every string table, menu, bitmap, icon and cursor it names is loaded through the
// layer's resource functions, and each string comes back terminated inside its buffer.
#pragma once

#include <cstddef>
#include <cstdint>

// One module of the bytes; 0, or aborts when a loaded string breaks its buffer.
int ResDataFuzzOne(const uint8_t* data, size_t size);
// How many strings, menus, bitmaps, icons and cursors the last call loaded.
size_t ResDataFuzzLoaded();
