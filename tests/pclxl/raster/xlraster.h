// A rasteriser of decoded PCL XL pages, written from the public protocol reference for the operators the
// driver writes: the page transform (origin, rotation, scale), the graphics-state stack, grey and RGB colour
// spaces with palettes, brush and pen sources (colours, null, raster patterns), ROP3 with source and paint
// transparency, both fill modes, the page clip, clip rectangles and clip paths, every path form (absolute and
// relative lines and curves, rectangles, sub-path closing), pen width with round caps and joins, dashes, and
// raw, run-length, delta-row and JPEG images scaled to their destination.
//
// The pixel rule (the layer's GDI rule): a pixel (x, y) belongs to a filled shape when its integer point
// (x, y) lies inside the shape, a crossing exactly on the point counting for the edge to its right and below;
// a stroke of width w covers the pixels whose point lies within max(w, 1) / 2 of the path. Images and
// patterns are sampled at the pixel's point: source column floor((x - left) * sourceWidth / destWidth).
// Curves are flattened into 32 segments each. User streams run where they are executed (an execution of a
// stream not defined before is an error). Text is drawn from the downloaded soft fonts: TrueType characters
// (simple and composite glyphs, components reached by glyph index, quadratic outlines flattened into 8
// segments an arc, unhinted, a pixel painted when its centre lies inside the outline) scaled to the font's
// CharSize and CharScale over the em of the font's head table, and bitmap characters at the page's
// resolution; the cursor moves by the spacing data, or by the character's advance width without it. Turned,
// sheared, emboldened or vertical text is an error; text in a font the printer holds itself (one not
// downloaded in the stream) is not drawn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xldecoder.h"

namespace xlraster {

struct Page {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb; // rows top first, 3 bytes per pixel
    uint8_t At(int x, int y, int c) const { return rgb[(static_cast<size_t>(y) * width + x) * 3 + c]; }
};

struct Options {
    // The page size in pixels; 0 takes it from the page's media size and the session's units.
    int width = 0;
    int height = 0;
};

// Renders every page of a decoded stream. Returns false with a message on an operation it cannot draw
// faithfully (an unknown operator is an error).
bool Render(const xldec::Result& stream, std::vector<Page>* pages, std::string* error, const Options& o = {});

bool WritePng(const std::string& path, const Page& page);

// The PCL XL part of a job file: from the stream header to the universal exit after it.
std::vector<uint8_t> XlPartOfJob(const std::string& job);

} // namespace xlraster
