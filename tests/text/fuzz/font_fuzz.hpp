// The fuzz target of the TrueType readers: the bytes are a font image (a font file or a collection), read as
// the soft-font download reads it: the collection member, the character map, glyph locations, horizontal
// metrics, composite components and the header's table segment (measured). Each input is copied into a
// block of exactly its size, so that a read beyond the image is caught.
#pragma once

#include <cstddef>
#include <cstdint>

namespace texttest {

// Runs the readers over one image; feature(n) is told what the input reached.
int FuzzFontImage(const uint8_t* data, size_t size, void (*feature)(uint32_t));

} // namespace texttest
