// Memory helpers of the layer's own.
#pragma once

#include <cstddef>

namespace winplat {

// Asks the system to back the whole 2 MB pages of a large block that is not written yet with huge pages,
// so that its first writes fault once per 2 MB instead of once per 4 KB. Advice only: blocks under a few
// megabytes, and systems that do not take it, are left as they are; the contents never change.
void AdviseLargeBlock(void* block, size_t size);

} // namespace winplat
