// Fonts and text: metrics, extents and ABC widths, glyph outlines and bitmaps, glyph indices, font
// data, outline metrics, enumeration and DrawText.
#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>

#include <windows.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Tests the GDI font calls through one memory DC, mostly by checking one call against another:
// extents against summed advances, glyph bitmaps against drawn pixels, font data against the font
// file. The fixture owns the DC and the font currently selected in it, and Use swaps that font, so
// a test may change faces freely and leave the cleanup to the fixture. Tests that need an angle or
// a cell height build their own font and must put the old one back. Small helpers walk outline
// data, run fc-match and collect enumerated faces.
const char16_t kText[] = u"Watermark 1234 Quality";

class Text : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        dc_ = CreateCompatibleDC(nullptr);
    }
    void TearDown() override {
        // A test that never called Use has no font here and no saved old_ to put back.
        if (font_) {
            SelectObject(dc_, old_);
            DeleteObject(font_);
        }
        DeleteDC(dc_);
        MachineTest::TearDown();
    }
    // The previous font is deselected before it is deleted, so the DC never holds a dead handle.
    // The size is an em height: 24 points at 96 dpi become -32.
    void Use(const char16_t* face, int points, int weight = FW_NORMAL, int dpi = 96) {
        if (font_) {
            SelectObject(dc_, old_);
            DeleteObject(font_);
        }
        LOGFONTW lf{};
        lf.lfHeight = -MulDiv(points, dpi, 72);
        lf.lfWeight = weight;
        lf.lfCharSet = DEFAULT_CHARSET;
        std::memcpy(lf.lfFaceName, face, std::char_traits<char16_t>::length(face) * 2);
        font_ = CreateFontIndirectW(&lf);
        // Since the previous font was put back first, old_ is again the DC's original font and not
        // an earlier one of ours.
        old_ = SelectObject(dc_, font_);
    }
    HDC dc_ = nullptr;
    HFONT font_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

// The length leaves out the terminator. A failed call returns the zeroed size, which the
// comparisons then catch.
SIZE Extent(HDC dc, const char16_t* s) {
    SIZE sz{};
    GetTextExtentPoint32W(dc, s, static_cast<int>(std::char_traits<char16_t>::length(s)), &sz);
    return sz;
}

// The fork comes before the font is made, so parent and child each create and measure it on their
// own.
TEST_F(Text, ExtentIsTheSumOfAbcAdvancesAndTheSameInTwoProcesses) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Use(u"MS Shell Dlg", 8);
        SIZE s = Extent(dc_, kText);
        ssize_t n = write(fds[1], &s, sizeof s);
        // The child leaves with _exit, so it neither returns into the test runner nor runs the
        // fixture's teardown. Its exit code says whether the whole size was written.
        _exit(n == sizeof s ? 0 : 1);
    }
    // With the parent's write end closed, a child that dies without writing gives the read below
    // an end of file instead of blocking it forever.
    close(fds[1]);
    Use(u"MS Shell Dlg", 8);
    SIZE s = Extent(dc_, kText);
    SIZE other{};
    ASSERT_EQ(read(fds[0], &other, sizeof other), static_cast<ssize_t>(sizeof other));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(s.cx, other.cx);
    EXPECT_EQ(s.cy, other.cy);

    int64_t sum = 0;
    for (const char16_t* p = kText; *p; ++p) {
        ABC abc{};
        ASSERT_TRUE(GetCharABCWidthsW(dc_, *p, *p, &abc));
        // abcB is unsigned while A and C may be negative for overhanging glyphs, so it is widened
        // to a signed type before the sum.
        sum += abc.abcA + static_cast<int64_t>(abc.abcB) + abc.abcC;
        INT width = 0;
        ASSERT_TRUE(GetCharWidth32W(dc_, *p, *p, &width));
        EXPECT_EQ(width, abc.abcA + static_cast<int>(abc.abcB) + abc.abcC);
    }
    EXPECT_EQ(s.cx, sum);
    EXPECT_GT(s.cx, 60);
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(dc_, &tm));
    EXPECT_EQ(s.cy, tm.tmHeight);
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 11); // the em of -MulDiv(8, 96, 72)
    EXPECT_EQ(tm.tmCharSet, SHIFTJIS_CHARSET);         // "MS Shell Dlg" is the Japanese dialog font here
}

// Turned text is measured along its baseline: the extent and the character widths do not shrink with the
// angle, and text centred on a point is centred along its own direction.
TEST_F(Text, TurnedFontsMeasureAlongTheirBaseline) {
    const char16_t kWord[] = u"SECRET";
    // Makes its own font because Use takes no angle. font_ stays null in this test, so the
    // teardown has nothing to restore.
    auto measure = [&](int escapement, SIZE& extent, INT& widthOfS) {
        LOGFONTW lf{};
        lf.lfHeight = -50;
        lf.lfEscapement = lf.lfOrientation = escapement;
        lf.lfCharSet = DEFAULT_CHARSET;
        // Twelve bytes are the five letters and the terminator, at two bytes each.
        std::memcpy(lf.lfFaceName, u"Arial", 12);
        HFONT f = CreateFontIndirectW(&lf);
        HGDIOBJ old = SelectObject(dc_, f);
        extent = Extent(dc_, kWord);
        widthOfS = 0;
        GetCharWidth32W(dc_, u'S', u'S', &widthOfS);
        SelectObject(dc_, old);
        DeleteObject(f);
    };
    SIZE upright{};
    INT uprightS = 0;
    measure(0, upright, uprightS);
    // Without a lower bound, extents of zero would satisfy the comparisons below.
    ASSERT_GT(upright.cx, 150);
    // Angles are tenths of a degree counted anticlockwise, so -300 leans the text 30 degrees
    // downwards.
    for (int escapement : {450, 900, 1800, 2700, -300}) {
        SIZE turned{};
        INT turnedS = 0;
        measure(escapement, turned, turnedS);
        // Unhinted turned outlines may round each advance the other way: one pixel a character at most.
        EXPECT_NEAR(turned.cx, upright.cx, 6) << escapement;
        EXPECT_EQ(turned.cy, upright.cy) << escapement;
        EXPECT_NEAR(turnedS, uprightS, 1) << escapement;
    }

    // Centred on (100, 100) at 90 degrees, the word runs upwards with its middle at y = 100.
    HBITMAP bm = CreateCompatibleBitmap(dc_, 200, 200);
    HGDIOBJ oldBm = SelectObject(dc_, bm);
    // A new bitmap's contents are not defined, and the scan below counts every pixel that is not
    // white.
    PatBlt(dc_, 0, 0, 200, 200, WHITENESS);
    LOGFONTW lf{};
    lf.lfHeight = -50;
    lf.lfEscapement = lf.lfOrientation = 900;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::memcpy(lf.lfFaceName, u"Arial", 12);
    HFONT f = CreateFontIndirectW(&lf);
    HGDIOBJ oldFont = SelectObject(dc_, f);
    // The given point becomes the middle of the baseline. In upright text centring shifts along x;
    // at 90 degrees it has to shift along y.
    SetTextAlign(dc_, TA_CENTER | TA_BASELINE);
    SetBkMode(dc_, TRANSPARENT);
    ASSERT_TRUE(TextOutW(dc_, 100, 100, kWord, 6));
    // The start values lie outside the bitmap in the wrong order, so if nothing was drawn, bottom
    // stays below top and the assertion after the scan fails.
    int top = 200, bottom = -1;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            if (GetPixel(dc_, x, y) != RGB(255, 255, 255)) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    SelectObject(dc_, oldFont);
    DeleteObject(f);
    SelectObject(dc_, oldBm);
    DeleteObject(bm);
    ASSERT_GE(bottom, top);
    EXPECT_NEAR((top + bottom) / 2.0, 100, 6);
    // The inked span leaves out the side bearings of the first and last letters, so it is only
    // near the measured extent.
    EXPECT_NEAR(bottom - top + 1, upright.cx, 12);
}

TEST_F(Text, PositiveHeightIsTheCellHeight) {
    LOGFONTW lf{};
    // A positive height covers ascent and descent together, so tmHeight must be 20 itself. A
    // height of -20 would set the em and usually give a taller cell.
    lf.lfHeight = 20;
    std::memcpy(lf.lfFaceName, u"Arial", 10);
    HFONT f = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(dc_, f);
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(dc_, &tm));
    EXPECT_EQ(tm.tmHeight, 20);
    WCHAR face[LF_FACESIZE] = {};
    EXPECT_GT(GetTextFaceW(dc_, LF_FACESIZE, face), 0);
    EXPECT_EQ(std::u16string(face), u"Arial");
    EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_TRUETYPE);
    SelectObject(dc_, old);
    DeleteObject(f);
}

// Walks GGO_NATIVE data: every polygon header and curve record must be well formed.
int CheckNative(const std::vector<BYTE>& buf, int& curves) {
    // Returns the number of polygons, or -1 when a header gives an impossible size; curves
    // receives the number of curve records, not of points. pos moves from polygon to polygon, and
    // at from record to record inside one.
    size_t pos = 0;
    int polygons = 0;
    curves = 0;
    while (pos < buf.size()) {
        TTPOLYGONHEADER h;
        // Headers are copied out because the byte buffer promises no alignment for them.
        std::memcpy(&h, buf.data() + pos, sizeof h);
        EXPECT_EQ(h.dwType, static_cast<DWORD>(TT_POLYGON_TYPE));
        EXPECT_GE(h.cb, sizeof h);
        EXPECT_LE(pos + h.cb, buf.size());
        // The expectations above record a failure but do not stop. A size of zero would loop
        // forever here, and one too large would read past the buffer.
        if (h.cb < sizeof h || pos + h.cb > buf.size())
            return -1;
        size_t at = pos + sizeof h;
        while (at < pos + h.cb) {
            WORD type, count;
            std::memcpy(&type, buf.data() + at, 2);
            std::memcpy(&count, buf.data() + at + 2, 2);
            EXPECT_TRUE(type == TT_PRIM_LINE || type == TT_PRIM_QSPLINE) << type;
            EXPECT_GT(count, 0);
            // A quadratic spline needs at least one control point and an end point.
            if (type == TT_PRIM_QSPLINE) {
                EXPECT_GE(count, 2);
            }
            // A record is 4 bytes of type and count followed by 8 bytes a point. A line record
            // with 3 points takes 4 + 3 * 8 = 28 bytes, and with the 16-byte header such a polygon
            // has cb = 44.
            at += 4 + size_t(count) * sizeof(POINTFX);
            ++curves;
        }
        // The last record must end exactly where the header says the polygon does, or the next
        // header would be read from the wrong place.
        EXPECT_EQ(at, pos + h.cb);
        pos += h.cb;
        ++polygons;
    }
    return polygons;
}

TEST_F(Text, NativeOutlinesOfLatinAndKanji) {
    MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    struct {
        const char16_t* face;
        UINT ch;
        // A lower bound on the closed contours: 'A' has its outer edge and the hole inside it.
        int minPolygons;
    } cases[] = {{u"Arial", u'A', 2}, {u"\xFF2D\xFF33 \x30B4\x30B7\x30C3\x30AF", 0x6F22 /* 漢 */, 5}};
    for (auto& c : cases) {
        Use(c.face, 36);
        GLYPHMETRICS gm{};
        // The first call, without a buffer, asks for the size; the second must fill exactly that
        // many bytes.
        DWORD size = GetGlyphOutlineW(dc_, c.ch, GGO_NATIVE, &gm, 0, nullptr, &identity);
        ASSERT_NE(size, GDI_ERROR);
        ASSERT_GT(size, 0u);
        std::vector<BYTE> buf(size);
        ASSERT_EQ(GetGlyphOutlineW(dc_, c.ch, GGO_NATIVE, &gm, size, buf.data(), &identity), size);
        int curves = 0;
        int polygons = CheckNative(buf, curves);
        EXPECT_GE(polygons, c.minPolygons);
        // A polygon with a header but no curve record would draw nothing, so there are at least as
        // many records as polygons.
        EXPECT_GE(curves, polygons);
        // The points lie within the black box (a pixel of slack for hinting).
        TTPOLYGONHEADER h;
        // Just the start point of the first polygon is checked. The glyph origin is the upper left
        // corner of the black box with y pointing upwards, so its y is the upper limit.
        std::memcpy(&h, buf.data(), sizeof h);
        EXPECT_GE(h.pfxStart.x.value, gm.gmptGlyphOrigin.x - 1);
        EXPECT_LE(h.pfxStart.x.value, gm.gmptGlyphOrigin.x + static_cast<int>(gm.gmBlackBoxX) + 1);
        EXPECT_LE(h.pfxStart.y.value, gm.gmptGlyphOrigin.y + 1);
    }
    // 'A' has quadratic curves only if the face draws them; 'O' surely does.
    Use(u"Arial", 36);
    GLYPHMETRICS gm{};
    DWORD size = GetGlyphOutlineW(dc_, u'O', GGO_NATIVE, &gm, 0, nullptr, &identity);
    std::vector<BYTE> buf(size);
    GetGlyphOutlineW(dc_, u'O', GGO_NATIVE, &gm, size, buf.data(), &identity);
    bool spline = false;
    for (size_t i = sizeof(TTPOLYGONHEADER); i + 2 <= buf.size(); i += 2) {
        WORD w;
        std::memcpy(&w, buf.data() + i, 2);
        spline |= w == TT_PRIM_QSPLINE;
    }
    EXPECT_TRUE(spline);
    // The transformation matrix is required, even for a size query.
    EXPECT_EQ(GetGlyphOutlineW(dc_, u'A', GGO_NATIVE, &gm, 0, nullptr, nullptr), GDI_ERROR);
}

TEST_F(Text, BitmapRowsArePaddedAndMatchTextOut) {
    Use(u"Arial", 24);
    MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    GLYPHMETRICS gm{};
    DWORD size = GetGlyphOutlineW(dc_, u'A', GGO_BITMAP, &gm, 0, nullptr, &identity);
    // Rows are padded to 4 bytes: a black box 17 pixels wide takes (17 + 31) / 32 * 4 = 4 bytes a
    // row, one of 33 pixels takes 8.
    DWORD stride = (gm.gmBlackBoxX + 31) / 32 * 4;
    ASSERT_EQ(size, stride * gm.gmBlackBoxY);
    std::vector<BYTE> bits(size);
    ASSERT_EQ(GetGlyphOutlineW(dc_, u'A', GGO_BITMAP, &gm, size, bits.data(), &identity), size);
    GLYPHMETRICS metrics{};
    // A metrics query writes no bitmap, so it returns 0, which is success here and not GDI_ERROR.
    EXPECT_EQ(GetGlyphOutlineW(dc_, u'A', GGO_METRICS, &metrics, 0, nullptr, &identity), 0u);
    EXPECT_EQ(metrics.gmBlackBoxX, gm.gmBlackBoxX);
    EXPECT_EQ(metrics.gmCellIncX, gm.gmCellIncX);

    // TextOut at (10, 40) on the baseline draws exactly these bits at the glyph origin.
    BITMAPINFO bi{};
    bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 64, -64, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* pv = nullptr;
    HBITMAP target = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &pv, nullptr, 0);
    HGDIOBJ oldBmp = SelectObject(dc_, target);
    PatBlt(dc_, 0, 0, 64, 64, WHITENESS);
    // Baseline alignment makes y = 40 the line from which the glyph origin is measured. With top
    // alignment the ascent would have to be added.
    SetTextAlign(dc_, TA_BASELINE | TA_LEFT);
    SetBkMode(dc_, TRANSPARENT);
    ASSERT_TRUE(TextOutW(dc_, 10, 40, u"A", 1));
    for (int y = 0; y < static_cast<int>(gm.gmBlackBoxY); ++y)
        for (int x = 0; x < static_cast<int>(gm.gmBlackBoxX); ++x) {
            // The highest bit is the leftmost pixel: x = 10 is in byte 1 under the mask 0x80 >> 2
            // = 0x20.
            bool on = bits[y * stride + x / 8] & (0x80 >> (x % 8));
            // The origin's y counts upwards from the baseline and the bitmap's rows count
            // downwards, hence the subtraction. An origin of (1, 23) would put the first row at x
            // = 11, y = 17.
            COLORREF c = GetPixel(dc_, 10 + gm.gmptGlyphOrigin.x + x, 40 - gm.gmptGlyphOrigin.y + y);
            // The colours must be pure black or white, so this also fails if the text is drawn
            // with smoothed edges.
            EXPECT_EQ(c, on ? RGB(0, 0, 0) : RGB(255, 255, 255)) << x << "," << y;
        }
    SelectObject(dc_, oldBmp);
    DeleteObject(target);
}

TEST_F(Text, MissingGlyphsAreMarked) {
    Use(u"Arial", 12);
    WORD idx[3] = {};
    // Arial lacks the kanji in the middle. With the flag it is marked 0xFFFF, without it the index
    // is 0, the font's missing-glyph entry. The Gothic face has the character, which shows that
    // the mark depends on the font and not on the text.
    ASSERT_EQ(GetGlyphIndicesW(dc_, u"A\x6F22z", 3, idx, GGI_MARK_NONEXISTING_GLYPHS), 3u);
    EXPECT_NE(idx[0], 0);
    EXPECT_NE(idx[0], 0xFFFF);
    EXPECT_EQ(idx[1], 0xFFFF);
    EXPECT_NE(idx[2], 0xFFFF);
    ASSERT_EQ(GetGlyphIndicesW(dc_, u"A\x6F22z", 3, idx, 0), 3u);
    EXPECT_EQ(idx[1], 0);
    Use(u"\xFF2D\xFF33 \x30B4\x30B7\x30C3\x30AF", 12);
    ASSERT_EQ(GetGlyphIndicesW(dc_, u"A\x6F22z", 3, idx, GGI_MARK_NONEXISTING_GLYPHS), 3u);
    EXPECT_NE(idx[1], 0xFFFF);
}

// The format string prints the path without a line break, so the result can be opened as it is. If
// the command cannot be started, the result is empty.
std::string FontFile(const char* family) {
    std::string cmd = std::string("fc-match -f '%{file}' '") + family + "'";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[512];
    while (p && fgets(buf, sizeof buf, p))
        out += buf;
    if (p)
        pclose(p);
    return out;
}

TEST_F(Text, FontDataIsTheFilesTables) {
    Use(u"Arial", 12);
    // The test expects Arial to be answered with the Liberation Sans file, and compares what GDI
    // returns with that file's own bytes.
    std::string file = testkit::ReadHostFile(FontFile("Liberation Sans"));
    ASSERT_GT(file.size(), 12u);
    // Font files store their numbers with the high byte first: the bytes 01 02 are 258. The BYTE
    // cast keeps a byte of 0x80 or more from being extended as a negative char.
    auto be16 = [&](size_t o) { return (BYTE(file[o]) << 8) | BYTE(file[o + 1]); };
    auto be32 = [&](size_t o) { return (DWORD(be16(o)) << 16) | DWORD(be16(o + 2)); };
    // Find 'head' in the table directory read straight from the file.
    int tables = be16(4);
    DWORD offset = 0, length = 0;
    for (int i = 0; i < tables; ++i) {
        // The directory follows a 12-byte header in records of 16 bytes: the tag, a checksum, then
        // the offset at 8 and the length at 12.
        size_t rec = 12 + 16 * size_t(i);
        if (file.compare(rec, 4, "head") == 0) {
            offset = be32(rec + 8);
            length = be32(rec + 12);
        }
    }
    ASSERT_GT(length, 0u);
    // The tag is the file's four bytes read with the low byte first, so 'h' (0x68) ends up lowest.
    DWORD head = 0x64616568; // 'head' as GDI spells a table tag
    EXPECT_EQ(GetFontData(dc_, head, 0, nullptr, 0), length);
    std::vector<char> buf(length);
    ASSERT_EQ(GetFontData(dc_, head, 0, buf.data(), length), length);
    EXPECT_EQ(std::string(buf.data(), length), file.substr(offset, length));
    char part[4];
    ASSERT_EQ(GetFontData(dc_, head, 12, part, 4), 4u);
    EXPECT_EQ(std::string(part, 4), file.substr(offset + 12, 4)); // the magic number 0x5F0F3CF5
    // A table tag of 0 stands for the whole file.
    EXPECT_EQ(GetFontData(dc_, 0, 0, nullptr, 0), file.size());
    EXPECT_EQ(GetFontData(dc_, 0x5A5A5A5A, 0, nullptr, 0), GDI_ERROR);
    // An offset beyond the end of the table is an error and not an empty read.
    EXPECT_EQ(GetFontData(dc_, head, length + 1, buf.data(), 4), GDI_ERROR);
}

TEST_F(Text, OutlineMetricsAndSimulatedBold) {
    Use(u"\xFF2D\xFF33 \xFF30\x30B4\x30B7\x30C3\x30AF", 12);
    UINT size = GetOutlineTextMetricsW(dc_, 0, nullptr);
    // The name strings follow the structure in the same buffer, so the size must be larger than
    // the structure alone.
    ASSERT_GT(size, sizeof(OUTLINETEXTMETRICW));
    std::vector<BYTE> buf(size);
    auto* otm = reinterpret_cast<OUTLINETEXTMETRICW*>(buf.data());
    ASSERT_EQ(GetOutlineTextMetricsW(dc_, size, otm), size);
    EXPECT_EQ(otm->otmSize, size);
    // After the call the name members hold offsets from the start of the buffer, although their
    // type is a pointer. They must be added to the buffer's address before use.
    auto family =
        reinterpret_cast<const char16_t*>(buf.data() + reinterpret_cast<uintptr_t>(otm->otmpFamilyName));
    EXPECT_EQ(std::u16string(family), u"\xFF2D\xFF33 \xFF30\x30B4\x30B7\x30C3\x30AF");
    // Copied by value, because the bold metrics are read into the same buffer below.
    RECT regular = otm->otmrcFontBox;
    EXPECT_LT(regular.left, regular.right);
    EXPECT_GT(regular.top, regular.bottom); // y upwards
    // The Gothic face has no real bold: the simulated bold keeps the font box.
    Use(u"\xFF2D\xFF33 \xFF30\x30B4\x30B7\x30C3\x30AF", 12, FW_BOLD);
    ASSERT_EQ(GetOutlineTextMetricsW(dc_, size, otm), size);
    EXPECT_TRUE(EqualRect(&regular, &otm->otmrcFontBox));
    TEXTMETRICW tm{};
    GetTextMetricsW(dc_, &tm);
    EXPECT_EQ(tm.tmWeight, FW_BOLD);
    // A simulated bold glyph advances one pixel more.
    INT bold = 0, normal = 0;
    // The bold width is taken while the bold font is still selected; the next Use replaces it.
    GetCharWidth32W(dc_, u'A', u'A', &bold);
    Use(u"\xFF2D\xFF33 \xFF30\x30B4\x30B7\x30C3\x30AF", 12);
    GetCharWidth32W(dc_, u'A', u'A', &normal);
    EXPECT_EQ(bold, normal + 1);
}

// Faces and styles are filled together, so the same index describes one callback. The default
// stopAfter is meant to be large enough not to end a listing early.
struct Seen {
    std::vector<std::u16string> faces;
    std::vector<std::pair<LONG, BYTE>> styles;
    int stopAfter = 1000;
};

// Returning 0 ends the enumeration. With stopAfter = 2 the first call compares 1 < 2 and goes on,
// the second compares 2 < 2 and stops.
int CALLBACK Collect(const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM lp) {
    auto* seen = reinterpret_cast<Seen*>(lp);
    EXPECT_EQ(type, static_cast<DWORD>(TRUETYPE_FONTTYPE));
    seen->faces.push_back(lf->lfFaceName);
    seen->styles.push_back({lf->lfWeight, lf->lfItalic});
    // The LOGFONTW is the first member of the larger structure, so the same pointer reaches the
    // full name.
    auto* elf = reinterpret_cast<const ENUMLOGFONTEXW*>(lf);
    EXPECT_NE(elf->elfFullName[0], 0);
    return static_cast<int>(seen->faces.size()) < seen->stopAfter;
}

TEST_F(Text, EnumerationListsFacesAndStyles) {
    LOGFONTW lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    std::memcpy(lf.lfFaceName, u"Arial", 10);
    Seen arial;
    // The enumeration returns the last value of its callback: 1 when it ran to its end, 0 when
    // Collect stopped it.
    EXPECT_EQ(EnumFontFamiliesExW(dc_, &lf, Collect, reinterpret_cast<LPARAM>(&arial), 0), 1);
    ASSERT_EQ(arial.faces.size(), 4u);
    EXPECT_EQ(arial.styles[0], (std::pair<LONG, BYTE>{FW_NORMAL, 0}));
    EXPECT_EQ(arial.styles[3], (std::pair<LONG, BYTE>{FW_BOLD, 1}));
    Seen all;
    // An empty face name asks for all families instead of the styles of one.
    lf.lfFaceName[0] = 0;
    EnumFontFamiliesExW(dc_, &lf, Collect, reinterpret_cast<LPARAM>(&all), 0);
    auto has = [&](const std::u16string& f) {
        return std::find(all.faces.begin(), all.faces.end(), f) != all.faces.end();
    };
    EXPECT_TRUE(has(u"Times New Roman"));
    EXPECT_TRUE(has(u"\xFF2D\xFF33 \x30B4\x30B7\x30C3\x30AF"));
    // The @ prefix names the variant of an East Asian font for vertical text, which is listed as a
    // face of its own.
    EXPECT_TRUE(has(u"@\xFF2D\xFF33 \x30B4\x30B7\x30C3\x30AF"));
    // This name is an alias that the font mapper resolves, so it can be used to create a font but
    // is not listed as one.
    EXPECT_FALSE(has(u"MS Shell Dlg"));
    Seen stop;
    stop.stopAfter = 2;
    EXPECT_EQ(EnumFontFamiliesExW(dc_, &lf, Collect, reinterpret_cast<LPARAM>(&stop), 0), 0);
    EXPECT_EQ(stop.faces.size(), 2u);
}

TEST_F(Text, DrawTextMeasuresAndAligns) {
    Use(u"Arial", 10);
    SIZE file = Extent(dc_, u"File");
    RECT calc{0, 0, 0, 0};
    // DT_CALCRECT draws nothing: it sizes the rectangle to the text and returns the height.
    int h = DrawTextW(dc_, u"&File", -1, &calc, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(calc.right, file.cx); // the prefix mark takes no room
    EXPECT_EQ(h, file.cy);
    RECT two{0, 0, 0, 0};
    // A carriage return and a line feed together count as one break, so there are two lines and
    // not three.
    EXPECT_EQ(DrawTextW(dc_, u"one\r\ntwo", -1, &two, DT_CALCRECT), 2 * file.cy);
    // Word breaks keep each line inside the width.
    SIZE word = Extent(dc_, u"alpha beta");
    // One pixel less than "alpha beta" needs, so no two words share a line and the three words
    // take three lines.
    RECT wrap{0, 0, word.cx - 1, 0};
    EXPECT_EQ(DrawTextW(dc_, u"alpha beta gamma", -1, &wrap, DT_CALCRECT | DT_WORDBREAK), 3 * file.cy);
    // An end ellipsis shortens the text to fit.
    WCHAR buf[32] = u"A rather long caption";
    RECT narrow{0, 0, Extent(dc_, u"A rather").cx, 20};
    // DT_MODIFYSTRING writes the shortened text back into the buffer, which must therefore be
    // writable and have room for the added dots.
    DrawTextW(dc_, buf, -1, &narrow, DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING | DT_CALCRECT);
    std::u16string shortened(buf);
    EXPECT_EQ(shortened.substr(shortened.size() - 3), u"...");
    EXPECT_LE(Extent(dc_, buf).cx, narrow.right);
}

// A long string measured for a narrow width: the fit is the prefix up to the width, the partial extents are
// written for the fitting characters only, and the size is the whole string's, the sum of its advances.
TEST_F(Text, ExtentExPointOfAMegabyteStringFitsOnlyItsPrefix) {
    Use(u"MS Shell Dlg", 8);
    const std::u16string unit = u"Wave 0123 AVAy, quality! ";
    std::u16string text;
    while (text.size() < (1u << 20))
        text += unit;
    // The advance of each character, from its ABC widths.
    auto advance = [&](char16_t c) {
        ABC abc{};
        EXPECT_TRUE(GetCharABCWidthsW(dc_, c, c, &abc));
        return abc.abcA + static_cast<int>(abc.abcB) + abc.abcC;
    };
    long long whole = 0;
    for (char16_t c : unit)
        whole += advance(c);
    // The length is an exact multiple of the unit, so one unit's sum can be multiplied instead of
    // measuring a million characters. This holds only if a character's advance does not depend on
    // its neighbours.
    whole *= static_cast<long long>(text.size() / unit.size());
    const int width = 300;
    std::vector<int> expected;
    // The loop condition itself adds the next advance, and a character is kept if it ends at or
    // before the limit. With advances of 6, the fiftieth would end at exactly 300 and still fit.
    for (int x = 0, i = 0; (x += advance(text[static_cast<size_t>(i)])) <= width; ++i)
        expected.push_back(x);
    ASSERT_GT(expected.size(), 10u);

    // No extent can be -7, so entries that still hold it afterwards were not written.
    std::vector<INT> dx(text.size(), -7);
    INT fit = -1;
    SIZE size{};
    ASSERT_TRUE(GetTextExtentExPointW(dc_, text.c_str(), static_cast<int>(text.size()), width, &fit,
                                      dx.data(), &size));
    EXPECT_EQ(fit, static_cast<int>(expected.size()));
    EXPECT_EQ(size.cx, whole);
    EXPECT_EQ(std::vector<int>(dx.begin(), dx.begin() + fit), expected);
    // The entries beyond the fit must all be untouched, which shows that the call stopped writing
    // at the limit.
    EXPECT_EQ(std::count(dx.begin() + fit, dx.end(), -7), static_cast<long>(dx.size()) - fit);
    // Without the fit asked for, the width is ignored and every extent is written.
    ASSERT_TRUE(GetTextExtentExPointW(dc_, text.c_str(), static_cast<int>(text.size()), width, nullptr,
                                      dx.data(), &size));
    // The last entry now holds the full width, while the leading ones stay as they were with the
    // limit.
    EXPECT_EQ(dx.back(), size.cx);
    EXPECT_EQ(std::vector<int>(dx.begin(), dx.begin() + fit), expected);
    // The fit alone; a surrogate pair at the edge fits or not as one.
    std::u16string pair = u"ab\U0001F600cd";
    std::vector<INT> pdx(pair.size(), -7);
    SIZE ps{};
    ASSERT_TRUE(GetTextExtentExPointW(dc_, pair.c_str(), static_cast<int>(pair.size()), 100000, &fit,
                                      pdx.data(), &ps));
    // The emoji takes two UTF-16 units, so the string has six: a, b, the pair at 2 and 3, c and d.
    // Both halves carry the extent at the end of the whole character.
    EXPECT_EQ(fit, static_cast<int>(pair.size()));
    EXPECT_EQ(pdx[2], pdx[3]);
    EXPECT_EQ(pdx.back(), ps.cx);
    // The limit is one pixel short of the end of the pair, so neither half may count and the fit
    // is 2, not 3.
    ASSERT_TRUE(GetTextExtentExPointW(dc_, pair.c_str(), static_cast<int>(pair.size()), pdx[3] - 1, &fit,
                                      nullptr, &ps));
    EXPECT_EQ(fit, 2);
}

// Realised fonts and the bytes of their files are kept between jobs; a font added, removed, or its file
// replaced in between is what the next measure sees.
TEST_F(Text, FontsAddedRemovedOrReplacedBetweenJobsAreSeen) {
    const std::string dir = Machine().Root() + "/c/Fonts";
    std::filesystem::create_directories(dir);
    const std::string file = dir + "/added.ttf";
    const std::u16string win = u"C:\\Fonts\\added.ttf";
    auto place = [&](const char* from) {
        // Overwriting is needed because the second font goes to the path of the first; a changed
        // file under an unchanged name is the case being tested.
        std::filesystem::copy_file(from, file, std::filesystem::copy_options::overwrite_existing);
    };
    auto width = [&]() {
        // Use creates and selects the font anew on every call, so each measure has to look the
        // name up again. The large size makes the widths of different faces easy to tell apart.
        Use(u"DejaVu Sans", 72);
        INT w = 0;
        EXPECT_TRUE(GetCharWidth32W(dc_, u'm', u'm', &w));
        return w;
    };
    const int before = width(); // not added yet: the default face answers
    place("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    ASSERT_GT(AddFontResourceExW(win.c_str(), FR_PRIVATE, nullptr), 0);
    const int regular = width();
    EXPECT_NE(regular, before);
    EXPECT_EQ(width(), regular) << "the same font measures the same from its cache";
    // The removal passes the same path and flag as the addition.
    ASSERT_TRUE(RemoveFontResourceExW(win.c_str(), FR_PRIVATE, nullptr));
    EXPECT_EQ(width(), before) << "a removed font no longer answers";
    // Another font under the same family name in the same file: its own widths, not the first file's.
    place("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
    ASSERT_GT(AddFontResourceExW(win.c_str(), FR_PRIVATE, nullptr), 0);
    const int bold = width();
    // The bold width must exceed the regular one, which could not happen if the bytes of the first
    // file were still in use.
    EXPECT_GT(bold, regular);
    ASSERT_TRUE(RemoveFontResourceExW(win.c_str(), FR_PRIVATE, nullptr));
}

// Fonts added for the process are listed by EnumFontFamilies, each family once, unless added with
// FR_NOT_ENUM; a removed font is no longer listed.
TEST_F(Text, FontsAddedForTheProcessAreEnumeratedUnlessHidden) {
    const std::string dir = Machine().Root() + "/c/Fonts";
    std::filesystem::create_directories(dir);
    const char* files[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                           "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"};
    std::vector<std::u16string> wins;
    for (int i = 0; i < 2; i++) {
        std::filesystem::copy_file(files[i], dir + "/listed" + std::to_string(i) + ".ttf",
                                   std::filesystem::copy_options::overwrite_existing);
        // The digit is built by hand to match the name that std::to_string gave the copied file:
        // listed0.ttf and listed1.ttf.
        wins.push_back(u"C:\\Fonts\\listed" + std::u16string(1, static_cast<char16_t>(u'0' + i)) + u".ttf");
    }
    auto count = [&]() {
        int n = 0;
        // With no family name the callback runs once for each family. The lambda captures nothing,
        // as a plain callback must, so the counter travels through the LPARAM, and the constant 1
        // keeps the listing going to its end.
        EnumFontFamiliesW(
            dc_, nullptr,
            [](const LOGFONTW* lf, const TEXTMETRICW*, DWORD, LPARAM p) -> int {
                if (std::u16string(lf->lfFaceName) == u"DejaVu Sans")
                    ++*reinterpret_cast<int*>(p);
                return 1;
            },
            reinterpret_cast<LPARAM>(&n));
        return n;
    };
    // The counts below mean something only if the system does not already have this family.
    ASSERT_EQ(count(), 0) << "not installed";
    ASSERT_GT(AddFontResourceExW(wins[0].c_str(), FR_PRIVATE | FR_NOT_ENUM, nullptr), 0);
    EXPECT_EQ(count(), 0) << "hidden";
    ASSERT_TRUE(RemoveFontResourceExW(wins[0].c_str(), FR_PRIVATE, nullptr));
    // The same file is added again, this time without FR_NOT_ENUM, so the earlier hiding must not
    // stick to the path.
    ASSERT_GT(AddFontResourceExW(wins[0].c_str(), FR_PRIVATE, nullptr), 0);
    ASSERT_GT(AddFontResourceExW(wins[1].c_str(), FR_PRIVATE, nullptr), 0);
    EXPECT_EQ(count(), 1) << "the regular and the bold file: one family";
    ASSERT_TRUE(RemoveFontResourceExW(wins[0].c_str(), FR_PRIVATE, nullptr));
    ASSERT_TRUE(RemoveFontResourceExW(wins[1].c_str(), FR_PRIVATE, nullptr));
    EXPECT_EQ(count(), 0) << "removed";
}

} // namespace
