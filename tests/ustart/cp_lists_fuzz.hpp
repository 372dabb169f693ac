// The copy-protect stamp lists' fuzz body: one input is the printer's stamp list as the device client hands
// it over (any size and content), merged into copies of both start-up stamp tables, which then fill a combo
// and are selected from the settings the input's tail gives. A broken promise aborts. 0 always.
#pragma once

#include <cstddef>
#include <cstdint>

#include <windows.h>

namespace cplists_fuzz {

// hParent: a window holding a drop-down combo 2129; the start-up lists built.
// feature (may be null) counts what the input reached.
int Run(HWND hParent, const uint8_t* data, size_t size, void (*feature)(uint32_t) = nullptr);

} // namespace cplists_fuzz
