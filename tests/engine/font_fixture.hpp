// A memory DC and an engine font object made from the same device LOGFONT, so that what the GDI text
// functions report on the DC is the reference for the engine's font and string objects.
#pragma once

#include <cstring>
#include <string>

#include <testkit/fixture.hpp>
#include <windows.h>
#include <winddi.h>
#include <winplat/engine.hpp>

namespace fonttest {

// Japanese face names as the system knows them.
inline const char16_t kGothic[] = u"\xFF2D\xFF33 \x30B4\x30B7\x30C3\x30AF";        // ＭＳ ゴシック
inline const char16_t kPGothic[] = u"\xFF2D\xFF33 \xFF30\x30B4\x30B7\x30C3\x30AF"; // ＭＳ Ｐゴシック

inline LOGFONTW MakeLogFont(const char16_t* face, LONG height, LONG weight = FW_NORMAL, LONG escapement = 0,
                            BYTE italic = 0) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfEscapement = escapement;
    lf.lfOrientation = escapement;
    lf.lfItalic = italic;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::memcpy(lf.lfFaceName, face, std::char_traits<char16_t>::length(face) * sizeof(char16_t));
    return lf;
}

class FontTest : public testkit::MachineTest {
protected:
    static constexpr int kDpi = 300;
    void SetUp() override {
        MachineTest::SetUp();
        dc_ = CreateCompatibleDC(nullptr);
    }
    void TearDown() override {
        Release();
        DeleteDC(dc_);
        MachineTest::TearDown();
    }
    // Selects the font into the DC (MM_TEXT: logical units are device pixels) and makes its font object.
    FONTOBJ* Use(const LOGFONTW& lf) {
        Release();
        font_ = CreateFontIndirectW(&lf);
        old_ = SelectObject(dc_, font_);
        fo_ = winplat::engine::CreateFontObj(lf, kDpi, kDpi);
        return fo_;
    }
    void Release() {
        if (fo_)
            winplat::engine::DeleteFontObj(fo_);
        fo_ = nullptr;
        if (font_) {
            SelectObject(dc_, old_);
            DeleteObject(font_);
        }
        font_ = nullptr;
    }
    WORD GlyphIndex(char16_t c) {
        WORD index = 0;
        GetGlyphIndicesW(dc_, &c, 1, &index, 0);
        return index;
    }
    LONG Extent(const char16_t* s, int n) {
        SIZE size{};
        GetTextExtentPoint32W(dc_, s, n, &size);
        return size.cx;
    }
    HDC dc_ = nullptr;
    HFONT font_ = nullptr;
    HGDIOBJ old_ = nullptr;
    FONTOBJ* fo_ = nullptr;
};

} // namespace fonttest
