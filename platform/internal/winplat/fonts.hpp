// Fonts of the layer: Windows face names mapped to installed TrueType files (found through fontconfig,
// read with FreeType), realised at a pixel size with Windows' metric rules.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <winplat/gdi.hpp>

namespace winplat::fonts {

// One face the layer offers under a Windows name.
struct FaceInfo {
    std::u16string name; // the Windows face name ("Arial", "ＭＳ ゴシック", "@ＭＳ ゴシック", ...)
    std::string family;  // the installed family that answers to it ("Liberation Sans", "IPAGothic", ...)
    BYTE charset = ANSI_CHARSET;
    BYTE pitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    bool vertical = false;  // an "@" face
    bool enumerated = true; // listed by EnumFontFamiliesEx (substitutes such as "MS Shell Dlg" are not)
    std::string file;       // a font added by AddFontResourceEx: its host file, and the face in it
    int faceIndex = 0;
};

// The faces offered, in enumeration order.
const std::vector<FaceInfo>& Faces();
// Adds the faces of a font file (a collection adds each member) for this process under their Windows family
// names (AddFontResourceEx with FR_PRIVATE); found before the installed faces. The number added.
int AddPrivateFonts(const std::string& hostPath, bool enumerated = true);
// Copies of the faces added for this process that EnumFontFamilies lists (not removed, not added with
// FR_NOT_ENUM), in the order they were added.
std::vector<FaceInfo> EnumerablePrivateFaces();
// Removes the faces a file added; false when it added none.
bool RemovePrivateFonts(const std::string& hostPath);
// The face for a LOGFONT's name (exact face names first, then substitutes, then a default by pitch,
// family and character set). Never null.
const FaceInfo* ResolveFace(const LOGFONTW& lf);

struct GlyphImage {
    int left = 0, top = 0;     // offset of the black box from the pen position (top is above the baseline)
    int width = 0, height = 0; // black box; 0 × 0 for an empty glyph
    std::vector<BYTE> bits;    // 1 byte per pixel (0 or 1), rows top-down
    int advanceX = 0, advanceY = 0; // pen advance in device pixels (y downwards)
    int advance = 0;                // the same advance measured along the baseline (the font unturned)
};

// A contour of an outline in 26.6 pixel units (y upwards), with the TrueType on/off-curve tags.
struct Contour {
    std::vector<std::array<int64_t, 2>> points;
    std::vector<bool> onCurve;
};

class RealizedFont {
public:
    virtual ~RealizedFont() = default;
    virtual const FaceInfo& Face() const = 0;
    virtual const TEXTMETRICW& Metrics() const = 0;
    virtual UINT GlyphIndex(char32_t c) const = 0; // 0 when the face lacks it
    // GlyphIndex of `count` characters at once: out[i] for codes[i].
    virtual void GlyphIndexes(const char32_t* codes, size_t count, UINT* out) const {
        for (size_t i = 0; i < count; ++i)
            out[i] = GlyphIndex(codes[i]);
    }
    // A hinted black-and-white glyph; `matrix` (16.16, xx xy yx yy) transforms it further.
    virtual bool Glyph(UINT index, GlyphImage& out, const int64_t* matrix = nullptr) const = 0;
    // What Glyph answers, without the bitmap (`out.bits` stays empty): the advances always, the black box
    // only when `box` is set. Only advances: nothing is rendered and the result is true when the glyph
    // loaded. With the box: the same result as Glyph.
    virtual bool GlyphMetrics(UINT index, GlyphImage& out, bool box,
                              const int64_t* matrix = nullptr) const = 0;
    // The outline of a glyph after the font's transform and the extra 2 × 2 matrix (16.16 fixed).
    virtual bool Outline(UINT index, const int64_t matrix[4], std::vector<Contour>& out,
                         GlyphImage* metrics) const = 0;
    // Table data: tag 0 is the whole file. Returns GDI_ERROR for a missing table or an offset past it.
    virtual DWORD FontData(DWORD tag, DWORD offset, void* buffer, DWORD size) const = 0;
    virtual bool FillOutlineMetrics(OUTLINETEXTMETRICW& otm, std::u16string& family, std::u16string& face,
                                    std::u16string& style, std::u16string& full) const = 0;
    virtual bool SimulatedBold() const = 0;
    // A face that draws what this one lacks (font linking to the Japanese Gothic face), or null.
    virtual std::shared_ptr<RealizedFont> Linked() const = 0;
    // What the graphics engine's font objects need of a realisation: the em in pixels along x and y,
    // the simulated styles, and the file the face was read from with the face's index in it.
    struct Details {
        double emX = 0, emY = 0;
        bool simBold = false, simItalic = false;
        std::shared_ptr<const std::vector<BYTE>> file;
        int faceIndex = 0;
    };
    virtual Details Realization() const = 0;
};

// Realises a LOGFONT whose height is already in device pixels. Null when no font file is available.
std::shared_ptr<RealizedFont> Realize(const LOGFONTW& lf);
// The realised font of a DC's selected font (heights through the DC's mapping).
std::shared_ptr<RealizedFont> FontOfDc(const gdi::Dc& dc);
// The LOGFONT FontOfDc realises: the DC's font with lfHeight and lfWidth in device pixels. False when
// the DC has no font selected.
bool DeviceLogFont(const gdi::Dc& dc, LOGFONTW& out);

// A character's glyph from the font or, when it lacks it, from its linked font.
struct GlyphRef {
    const RealizedFont* font = nullptr;
    UINT index = 0;
};
GlyphRef ResolveGlyph(const RealizedFont& font, char32_t c);

// The character at s[i] of a text of n units; a surrogate pair is read whole and leaves i on its second
// unit.
template <class Index> char32_t CodeAt(const WCHAR* s, Index n, Index& i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
        ++i;
    }
    return c;
}

// Lets tests make GetCharABCWidthsW fail: the hook sees every call's device context and range and returns
// true to fail it with ERROR_GEN_FAILURE, as for a font whose widths cannot be had. An empty function clears
// it.
using CharWidthsHook = std::function<bool(HDC hdc, UINT first, UINT last)>;
void SetCharABCWidthsHook(CharWidthsHook hook);

// Lets tests see the fonts made: the hook gets the LOGFONTW of every font CreateFontIndirectW (so also
// CreateFontW) makes, as stored. An empty function clears it.
using CreateFontHook = std::function<void(const LOGFONTW& lf)>;
void SetCreateFontHook(CreateFontHook hook);

} // namespace winplat::fonts
