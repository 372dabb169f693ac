// Prints a compiled file back as source.
#pragma once

#include "kinds.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace xpdc {

// The source text of a compiled file. Notes about what the source cannot express (a foreign layout) go
// into comments and into warnings.
std::string Dump(const std::vector<uint8_t>& file, Layout layout, std::vector<std::string>& warnings);

} // namespace xpdc
