// Test kit for drawing: pictures of bitmaps and DCs as PNG files, and a recorder of GDI calls.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

namespace testkit {

// Writes the pixels of a bitmap, or of the bitmap selected into a DC, as a 24-bit PNG file.
bool SavePng(HGDIOBJ bitmapOrDc, const std::string& hostPath);

// An RGB picture read from a PNG file (rows top-down, 3 bytes per pixel).
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<BYTE> rgb;
    COLORREF At(int x, int y) const;
};
bool LoadPng(const std::string& hostPath, Picture& out);
// The picture of a bitmap or DC as it would be saved.
Picture Snapshot(HGDIOBJ bitmapOrDc);

// Records the layer's drawing calls ("Rectangle(1,2,3,4)"; a polyline or polygon with its count and every
// point, "Polyline(3,x0,y0,x1,y1,x2,y2)") while it lives.
class GdiRecording {
public:
    GdiRecording();
    ~GdiRecording();
    GdiRecording(const GdiRecording&) = delete;
    GdiRecording& operator=(const GdiRecording&) = delete;
    std::vector<std::string> Calls() const;
    // Every point of each Polyline call, in logical coordinates, in call order.
    std::vector<std::vector<POINT>> Polylines() const;
    void Clear();
};

// The graphic objects and device contexts that exist now, stock objects left out: a test that compares
// the count before and after a call sees what the call did not delete.
size_t GdiObjectCount();

// While it lives, GetCharABCWidthsW fails for every range that holds `ch` (a font without widths for that
// character), and every call of GetCharABCWidthsW is counted.
class CharWidthsFailure {
public:
    explicit CharWidthsFailure(WCHAR ch);
    // Fails every range while the font selected into the call's device context asks for a height
    // (|lfHeight|) above `height` logical units: a text that only fits from some size down.
    struct TallerThan {
        LONG height;
    };
    explicit CharWidthsFailure(TallerThan limit);
    ~CharWidthsFailure();
    CharWidthsFailure(const CharWidthsFailure&) = delete;
    CharWidthsFailure& operator=(const CharWidthsFailure&) = delete;
    int Calls() const;
};

// While it lives, the LOGFONTW of every font made (CreateFontIndirectW, CreateFontW) is kept, in call order.
class FontCreations {
public:
    FontCreations();
    ~FontCreations();
    FontCreations(const FontCreations&) = delete;
    FontCreations& operator=(const FontCreations&) = delete;
    std::vector<LOGFONTW> Fonts() const;
};

} // namespace testkit
