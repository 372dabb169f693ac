// The copy-protect pattern: its pieces on their own (tile size, picture ids, palette, pattern OR, glyph
// placement, the latent merge, the pictures of WDRX7T_D.DLL), and jobs through printer DCs of the installed
// Q8450N with the real driver, the stream "CP0" and its tiles read back with the strict decoder.
#include <gtest/gtest.h>

#include <windows.h>
#include <winddi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "graphics/copyprotect.h"
#include "printer_job.hpp"

namespace {

using Bytes = std::vector<BYTE>;

BITMAP Record(LONG cx, LONG cy, Bytes& bits) {
    BITMAP bm{};
    bm.bmWidth = cx;
    bm.bmHeight = cy;
    bm.bmWidthBytes = (cx + 7) / 8;
    bm.bmPlanes = 1;
    bm.bmBitsPixel = 1;
    bits.assign(static_cast<size_t>(bm.bmWidthBytes * cy), 0);
    bm.bmBits = bits.data();
    return bm;
}

// ---- The pieces ------------------------------------------------------------------------------------------

TEST(CopyProtectPieces, TheTileIsTheTextWithMarginsRoundedUpToTheBackground) {
    struct Case {
        LONG cx, cy, cxPattern, cyPattern, wantCx, wantCy;
    };
    const Case cases[] = {
        {400, 100, 64, 64, 640, 128}, // 600 rounded up to 640, 100 to 128
        {448, 64, 64, 64, 576, 64},   // already whole
        {10, 3, 8, 4, 16, 4},
    };
    for (const Case& c : cases) {
        SIZEL s = GrCopyProtectTileSize(c.cx, c.cy, c.cxPattern, c.cyPattern);
        EXPECT_EQ(s.cx, c.wantCx) << c.cx;
        EXPECT_EQ(s.cy, c.wantCy) << c.cx;
    }
    EXPECT_EQ((GrCopyProtectTileSize(400, 100, 64, 64).cx + 7) / 8, 80);
}

TEST(CopyProtectPieces, PictureIdsByColourWithTheirRetries) {
    struct Case {
        BOOL bB;
        SHORT nColor;
        WORD want[3];
    };
    const Case cases[] = {
        {FALSE, 6, {1002, 1003, 1001}}, {FALSE, 7, {1003, 1002, 1001}}, {FALSE, 1, {1001, 1001, 1001}},
        {TRUE, 6, {1005, 1006, 1004}},  {TRUE, 7, {1006, 1005, 1004}},  {TRUE, 0, {1004, 1004, 1004}},
    };
    for (const Case& c : cases) {
        WORD ids[3];
        GrPatternIds(c.bB, c.nColor, ids);
        EXPECT_EQ(std::vector<WORD>(ids, ids + 3), std::vector<WORD>(c.want, c.want + 3)) << c.bB << c.nColor;
    }
    const std::map<BYTE, WORD> backgrounds = {{0, 1011}, {1, 1011}, {2, 1012},  {5, 1015},
                                              {8, 1018}, {9, 1011}, {255, 1011}};
    for (auto [choice, id] : backgrounds) {
        EXPECT_EQ(GrBackgroundId(choice), id) << int(choice);
    }
}

TEST(CopyProtectPieces, PaletteByModeAndColour) {
    struct Case {
        BYTE bLatent;
        SHORT nColor;
        ULONG want0, want1;
    };
    const Case cases[] = {
        {1, 6, 0xFF00FF, 0xFFFFFF}, {1, 7, 0xFFFF00, 0xFFFFFF}, {1, 2, 0x000000, 0xFFFFFF},
        {0, 6, 0xFFFFFF, 0xFF00FF}, {0, 7, 0xFFFFFF, 0xFFFF00}, {0, 0, 0xFFFFFF, 0x000000},
    };
    for (const Case& c : cases) {
        OEMDEV o{};
        o.bCompositeMethod = c.bLatent;
        // The colour of the other mode must not count.
        o.nCPE_CP_Color = c.bLatent ? c.nColor : 6;
        o.nCPE_SS_Color = c.bLatent ? 7 : c.nColor;
        ULONG pal[2];
        GrCopyProtectPalette(&o, pal);
        EXPECT_EQ(pal[0], c.want0) << int(c.bLatent) << c.nColor;
        EXPECT_EQ(pal[1], c.want1) << int(c.bLatent) << c.nColor;
    }
}

TEST(CopyProtectPieces, PatternOrTilesPicturesAndTheBuiltInKinds) {
    Bytes bits;
    BITMAP t = Record(32, 20, bits);
    GrOrPattern(&t, nullptr, GR_CP_BUILTIN_A);
    EXPECT_EQ(Bytes(bits.begin(), bits.begin() + 4), (Bytes{0x0F, 0xFF, 0x0F, 0xFF}));
    EXPECT_EQ(Bytes(bits.begin() + 4 * 4, bits.begin() + 5 * 4), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Bytes(bits.begin() + 8 * 4, bits.begin() + 9 * 4), (Bytes{0xFF, 0x0F, 0xFF, 0x0F}));
    EXPECT_EQ(Bytes(bits.begin() + 16 * 4, bits.begin() + 17 * 4),
              (Bytes{0x0F, 0xFF, 0x0F, 0xFF})); // row 16 = 0
    BITMAP u = Record(32, 5, bits);
    GrOrPattern(&u, nullptr, GR_CP_BUILTIN_B);
    const BYTE wantB[] = {0x77, 0xFF, 0xDD, 0xFF, 0x77};
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(Bytes(bits.begin() + r * 4, bits.begin() + r * 4 + 4), Bytes(4, wantB[r])) << r;
    }
    // A picture 16 pixels wide (two bytes) with rows three bytes apart, as a picture's padded rows are.
    Bytes patBits;
    BITMAP pat = Record(16, 2, patBits);
    patBits = {0x01, 0x80, 0xEE, 0x02, 0x40, 0xEE};
    pat.bmWidthBytes = 3;
    pat.bmBits = patBits.data();
    BITMAP v = Record(40, 3, bits);
    bits[0] = 0x10;
    GrOrPattern(&v, &pat, 0);
    EXPECT_EQ(bits, (Bytes{0x11, 0x80, 0x01, 0x80, 0x01, 0x02, 0x40, 0x02, 0x40, 0x02, 0x01, 0x80, 0x01, 0x80,
                           0x01}));
}

TEST(CopyProtectPieces, GlyphPixelsAreOredInPlaceAndCutAtTheEdges) {
    // A 16 x 4 bitmap inside a larger block: bytes around it must stay.
    Bytes block(2 + 8 + 2, 0xAA), unused;
    BITMAP bm = Record(16, 4, unused);
    bm.bmBits = block.data() + 2;
    auto rows = [&] { return Bytes(block.begin() + 2, block.begin() + 10); };
    // A glyph of 8 x 2 pixels: rows of 4 bytes (32-bit aligned), one used.
    const Bytes glyph = {0xF0, 0x99, 0x99, 0x99, 0x81, 0x99, 0x99, 0x99};
    struct Case {
        LONG x, y;
        Bytes want;
    };
    const Case cases[] = {
        {4, 1, {0x01, 0, 0x0F, 0x00, 0x08, 0x10, 0, 0}}, // at its bit position, ORed over the set pixel
        {-4, 0, {0x01, 0, 0x10, 0, 0, 0, 0, 0}},         // left part cut
        {12, 3, {0x01, 0, 0, 0, 0, 0, 0x00, 0x0F}},      // right part and the row below cut
        {16, 0, {0x01, 0, 0, 0, 0, 0, 0, 0}},            // right of the bitmap
        {0, -2, {0x01, 0, 0, 0, 0, 0, 0, 0}},            // above it
    };
    for (const Case& c : cases) {
        memset(bm.bmBits, 0, 8);
        static_cast<BYTE*>(bm.bmBits)[0] = 0x01; // ink of an earlier glyph
        GrBlitGlyphBits(&bm, glyph.data(), 8, 2, c.x, c.y);
        EXPECT_EQ(rows(), c.want) << c.x << "," << c.y;
    }
    EXPECT_EQ(Bytes(block.begin(), block.begin() + 2), Bytes(2, 0xAA));
    EXPECT_EQ(Bytes(block.end() - 2, block.end()), Bytes(2, 0xAA));
}

TEST(CopyProtectPieces, LatentMergeIsBackgroundOrTextAndW) {
    Bytes bgBits, tBits, wBits, dst(4 * 4, 0x55);
    BITMAP bg = Record(8, 2, bgBits);
    bgBits = {0x0F, 0xF0};
    BITMAP t = Record(24, 4, tBits);
    BITMAP w = Record(24, 4, wBits);
    for (size_t i = 0; i < tBits.size(); ++i) {
        tBits[i] = static_cast<BYTE>(i * 37);
        wBits[i] = static_cast<BYTE>(~tBits[i] | 0x81);
    }
    SURFOBJ so{};
    so.sizlBitmap = {24, 4};
    so.lDelta = 4;
    so.pvScan0 = dst.data();
    GrMergeCopyProtect(&so, &bg, &t, &w);
    for (int y = 0; y < 4; ++y) {
        for (int i = 0; i < 3; ++i) {
            BYTE want = static_cast<BYTE>((bgBits[y % 2] | tBits[y * 3 + i]) & wBits[y * 3 + i]);
            EXPECT_EQ(dst[y * 4 + i], want) << y << "," << i;
        }
        EXPECT_EQ(dst[y * 4 + 3], 0x55) << "row padding written"; // only the tile's row bytes
    }
}

TEST(CopyProtectPieces, StampTextIsTheCustomTextOrTheTablesOrCopyProtect) {
    OEMDEV o{};
    WCHAR out[49];
    o.nFixedStamp = 100;
    GrStampText(&o, out, 49);
    EXPECT_EQ(std::u16string(out), u"Copy Protect");
    memcpy(o.szCPText, u"Internal", sizeof(u"Internal"));
    GrStampText(&o, out, 49);
    EXPECT_EQ(std::u16string(out), u"Internal");
    // 32 characters without a terminator stay inside the field.
    for (WCHAR& c : o.szCPText) {
        c = u'x';
    }
    GrStampText(&o, out, 49);
    EXPECT_EQ(std::u16string(out), std::u16string(32, u'x'));
    // No description loaded: the table's texts are empty.
    o.nFixedStamp = 3;
    GrStampText(&o, out, 49);
    EXPECT_EQ(std::u16string(out), u"Copy Protect");
}

// ---- The pictures of WDRX7T_D.DLL
// ----------------------------------------------------------------------------

class CopyProtectLibraryTest : public testkit::MachineTest {};

TEST_F(CopyProtectLibraryTest, EveryPictureIsMonochromeAndWholeBytesWide) {
    std::string path = "Z:" + testkit::DriverDir() + "/WDRX7T_D.DLL";
    std::u16string wpath;
    for (char ch : path) {
        wpath.push_back(ch == '/' ? u'\\' : static_cast<char16_t>(ch));
    }
    HMODULE h = LoadLibraryExW(wpath.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(h, nullptr) << GetLastError();
    std::vector<WORD> ids = {1001, 1002, 1003, 1004, 1005, 1006};
    for (WORD id = 1011; id <= 1018; ++id) {
        ids.push_back(id);
    }
    for (WORD id : ids) {
        BITMAP bm;
        DWORD cb = GrLoadPatternBitmap(h, id, &bm);
        ASSERT_NE(cb, 0u) << id;
        EXPECT_EQ(bm.bmBitsPixel, 1) << id;
        EXPECT_EQ(bm.bmWidth % 8, 0) << id;
        EXPECT_EQ(bm.bmWidthBytes % 2, 0) << id;
        EXPECT_EQ(cb, static_cast<DWORD>(bm.bmWidthBytes * bm.bmHeight)) << id;
        if (id >= 1011) {
            EXPECT_EQ(bm.bmWidth, 64) << id;
            EXPECT_EQ(bm.bmHeight, 64) << id;
        }
        if (id == 1004) {
            // Pattern B for black stamps: single clear dots, every fourth pixel on even rows.
            const BYTE* p = static_cast<const BYTE*>(bm.bmBits);
            const BYTE want[] = {0x77, 0xFF, 0xEE, 0xFF};
            for (int r = 0; r < 4; ++r) {
                EXPECT_EQ(p[r * bm.bmWidthBytes], want[r]) << r;
            }
        }
        GrFreePatternBitmap(&bm);
        EXPECT_EQ(bm.bmBits, nullptr);
    }
    BITMAP none;
    EXPECT_EQ(GrLoadPatternBitmap(h, 1007, &none), 0u);
    EXPECT_EQ(none.bmBits, nullptr);
    FreeLibrary(h);
}

// ---- Jobs through a printer DC
// -------------------------------------------------------------------------------

// One tile position: the page origin written before an ExecStream of "CP0".
using Position = std::pair<int64_t, int64_t>;

struct PageTiles {
    std::vector<Position> positions;
    bool beforeDrawing = false; // all tiles between BeginPage and the page's first drawing operator
    bool afterDrawing = false;  // all tiles after the page's last drawing operator, before EndPage
};

class CopyProtectJobTest : public PrinterJobTest {
protected:
    // Copy protect in one mode at a placement; the other mode's placement is the other one, so that tiles
    // at the wrong end show which setting was read.
    Bytes Settings(
        BYTE bLatent, BYTE nPlacement, BYTE nPattern = 0,
        const std::function<void(OEMDEV&)>& more = [](OEMDEV&) {}) {
        const BYTE nOther = nPlacement ? 0 : 1;
        return Devmode([&](OEMDEV& o) {
            o.bCopyProtect = 1;
            o.bCompositeMethod = bLatent;
            o.nCPE_CP_Placement = bLatent ? nPlacement : nOther;
            o.nCPE_SS_Placement = bLatent ? nOther : nPlacement;
            o.nCPE_CP_Color = 1;
            o.nCPE_SS_Color = 1;
            o.nPattern = nPattern;
            o.nBackPattern = 1;
            o.nPatternSize = 0;
            o.nAngle = 1; // level text
            o.nFixedStamp = 100;
            memcpy(o.szCPText, u"Copy", sizeof(u"Copy"));
            more(o);
        });
    }

    // Prints nPages pages with one black square each, through one DC, as nDocs documents.
    std::vector<xldec::Result> Print(const Bytes& dm, int nPages, int nDocs = 1) {
        std::vector<xldec::Result> out;
        HDC hdc = CreateDc(dm);
        if (hdc == nullptr) {
            return out;
        }
        printable_ = {GetDeviceCaps(hdc, HORZRES), GetDeviceCaps(hdc, VERTRES)};
        offset_ = {GetDeviceCaps(hdc, PHYSICALOFFSETX), GetDeviceCaps(hdc, PHYSICALOFFSETY)};
        for (int d = 0; d < nDocs; ++d) {
            std::u16string file =
                u"C:\\Output\\cp" + std::u16string(1, static_cast<char16_t>(u'0' + d)) + u".prn";
            DOCINFOW di{sizeof(DOCINFOW), u"copy protect", file.c_str(), nullptr, 0};
            EXPECT_GT(StartDocW(hdc, &di), 0);
            for (int p = 0; p < nPages; ++p) {
                EXPECT_GT(StartPage(hdc), 0);
                PatBlt(hdc, 300, 300, 200, 200, BLACKNESS);
                EXPECT_GT(EndPage(hdc), 0);
            }
            EXPECT_GT(EndDoc(hdc), 0);
            out.push_back(Decoded(file.c_str()));
        }
        DeleteDC(hdc);
        return out;
    }

    // The tile positions of each page, and where they lie among the page's operators.
    static std::vector<PageTiles> Tiles(const xldec::Result& r) {
        std::vector<PageTiles> pages;
        Position origin{0, 0};
        size_t firstDraw = 0, lastDraw = 0, firstTile = 0, lastTile = 0;
        for (size_t i = 0; i < r.ops.size(); ++i) {
            const xldec::Operation& op = r.ops[i];
            if (op.name == "BeginPage") {
                pages.emplace_back();
                firstDraw = lastDraw = firstTile = lastTile = 0;
            } else if (op.name == "SetPageOrigin") {
                const xldec::Value& v = op.attrs.at(0).value;
                origin = {v.Int(0), v.Int(1)};
            } else if (op.name == "ExecStream" && !pages.empty()) {
                EXPECT_EQ(op.attrs.at(0).value.Text(), "CP0");
                pages.back().positions.push_back(origin);
                firstTile = firstTile == 0 ? i : firstTile;
                lastTile = i;
            } else if ((op.name == "Rectangle" || op.name == "PaintPath") && !pages.empty()) {
                firstDraw = firstDraw == 0 ? i : firstDraw;
                lastDraw = i;
            } else if (op.name == "EndPage" && !pages.empty()) {
                pages.back().beforeDrawing = firstTile != 0 && firstDraw != 0 && lastTile < firstDraw;
                pages.back().afterDrawing = firstTile != 0 && lastDraw != 0 && firstTile > lastDraw;
            }
        }
        return pages;
    }

    // The grid of the tile loop: from the printable area's offset while inside the printable size.
    std::vector<Position> Grid(LONG cxTile, LONG cyTile) const {
        std::vector<Position> v;
        for (LONG y = offset_.y; y < printable_.y; y += cyTile) {
            for (LONG x = offset_.x; x < printable_.x; x += cxTile) {
                v.emplace_back(x, y);
            }
        }
        return v;
    }

    // The one definition of "CP0": its tile image's size, row bytes, palette and rows.
    struct Tile {
        LONG cx = 0, cy = 0;
        size_t rowBytes = 0;
        std::vector<uint8_t> palette;
        std::vector<uint8_t> rows;
    };
    static Tile TileOf(const xldec::Result& r) {
        Tile t;
        size_t definitions = 0;
        for (const xldec::Operation& op : r.ops) {
            definitions += op.name == "BeginStream";
        }
        EXPECT_EQ(definitions, 1u);
        EXPECT_EQ(r.streams.size(), 1u);
        if (r.streams.empty()) {
            return t;
        }
        EXPECT_EQ(r.streams[0].name, "CP0");
        for (const xldec::Operation& op : r.streams[0].ops) {
            if (op.name == "SetColorSpace") {
                for (const xldec::Attribute& a : op.attrs) {
                    if (a.name == "PaletteData") {
                        t.palette.assign(a.value.ints.begin(), a.value.ints.end());
                    }
                }
            } else if (op.name == "BeginImage") {
                for (const xldec::Attribute& a : op.attrs) {
                    if (a.name == "SourceWidth") {
                        t.cx = static_cast<LONG>(a.value.Int());
                    } else if (a.name == "SourceHeight") {
                        t.cy = static_cast<LONG>(a.value.Int());
                    }
                }
            } else if (op.name == "ReadImage") {
                t.rows.insert(t.rows.end(), op.raster.begin(), op.raster.end());
                t.rowBytes = op.rasterRowBytes;
            }
        }
        return t;
    }

    // The top left of the first page (2,400 x 1,200 pixels) as the printer would print it; kept as a PNG
    // when COPYPROTECT_PNG names a file.
    static xlraster::Page Rendered(const xldec::Result& r) {
        std::vector<xlraster::Page> pages;
        std::string error;
        xlraster::Options area;
        area.width = 2400;
        area.height = 1200;
        EXPECT_TRUE(xlraster::Render(r, &pages, &error, area)) << error;
        if (pages.empty()) {
            return {};
        }
        if (const char* png = std::getenv("COPYPROTECT_PNG")) {
            xlraster::WritePng(png, pages[0]);
        }
        return pages[0];
    }
    static size_t Inked(const xlraster::Page& p, LONG left, LONG top, LONG right, LONG bottom) {
        size_t n = 0;
        for (LONG y = std::max<LONG>(top, 0); y < std::min<LONG>(bottom, p.height); ++y) {
            for (LONG x = std::max<LONG>(left, 0); x < std::min<LONG>(right, p.width); ++x) {
                n += p.At(x, y, 0) != 255 || p.At(x, y, 1) != 255 || p.At(x, y, 2) != 255;
            }
        }
        return n;
    }

    POINT printable_{};
    POINT offset_{};
};

TEST_F(CopyProtectJobTest, PlainStampIsDefinedOnceAndExecutedOnEveryTileOfEveryPageAtItsStart) {
    std::vector<xldec::Result> docs = Print(Settings(0, 1), 2);
    ASSERT_EQ(docs.size(), 1u);
    Tile tile = TileOf(docs[0]);
    ASSERT_GT(tile.cx, 0);
    EXPECT_EQ(tile.cx % 64, 0); // whole backgrounds
    EXPECT_EQ(tile.cy % 64, 0);
    ASSERT_EQ(tile.rowBytes, static_cast<size_t>(tile.cx / 8));
    ASSERT_EQ(tile.rows.size(), tile.rowBytes * static_cast<size_t>(tile.cy));
    // Plain mode: 0 paper, 1 black; the text starts one text height from the left, so the first byte of
    // every row is paper, and the text leaves ink.
    EXPECT_EQ(tile.palette, (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00}));
    size_t ink = 0;
    for (size_t y = 0; y < static_cast<size_t>(tile.cy); ++y) {
        EXPECT_EQ(tile.rows[y * tile.rowBytes], 0) << y;
        for (size_t i = 0; i < tile.rowBytes; ++i) {
            ink += static_cast<size_t>(__builtin_popcount(tile.rows[y * tile.rowBytes + i]));
        }
    }
    EXPECT_GT(ink, 100u);
    std::vector<PageTiles> pages = Tiles(docs[0]);
    ASSERT_EQ(pages.size(), 2u);
    std::vector<Position> grid = Grid(tile.cx, tile.cy);
    ASSERT_GT(grid.size(), 1u);
    for (const PageTiles& p : pages) {
        EXPECT_EQ(p.positions, grid);
        EXPECT_TRUE(p.beforeDrawing);
    }
    // As printed: the square drawn over the stamp is black, and the stamp leaves ink in every tile of the
    // first row and nothing left of its text.
    xlraster::Page page = Rendered(docs[0]);
    ASSERT_GT(page.width, 0);
    EXPECT_EQ(page.At(400, 400, 0), 0);
    for (const Position& at : grid) {
        if (at.second != grid[0].second || at.first + tile.cx > page.width) {
            continue;
        }
        LONG x = static_cast<LONG>(at.first), y = static_cast<LONG>(at.second);
        EXPECT_GT(Inked(page, x, y, x + tile.cx, y + tile.cy), 1000u) << x;
        EXPECT_EQ(Inked(page, x, y, x + 8, y + tile.cy), 0u) << x;
    }
}

TEST_F(CopyProtectJobTest, ASecondDocumentOnTheSameDcDefinesThePatternAgain) {
    std::vector<xldec::Result> docs = Print(Settings(0, 1), 1, 2);
    ASSERT_EQ(docs.size(), 2u);
    for (const xldec::Result& r : docs) {
        Tile tile = TileOf(r);
        std::vector<PageTiles> pages = Tiles(r);
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(pages[0].positions, Grid(tile.cx, tile.cy));
    }
}

// A job that changes its DEVMODE between pages stays one session: the pattern is defined once and tiled on
// both pages.
TEST_F(CopyProtectJobTest, AResetBetweenPagesKeepsThePatternDefinedOnce) {
    Bytes dm = Settings(0, 1);
    HDC hdc = CreateDc(dm);
    ASSERT_NE(hdc, nullptr);
    printable_ = {GetDeviceCaps(hdc, HORZRES), GetDeviceCaps(hdc, VERTRES)};
    offset_ = {GetDeviceCaps(hdc, PHYSICALOFFSETX), GetDeviceCaps(hdc, PHYSICALOFFSETY)};
    const char16_t* file = u"C:\\Output\\cpreset.prn";
    DOCINFOW di{sizeof(DOCINFOW), u"copy protect", file, nullptr, 0};
    ASSERT_GT(StartDocW(hdc, &di), 0);
    for (int p = 0; p < 2; ++p) {
        if (p == 1) {
            ASSERT_NE(ResetDCW(hdc, reinterpret_cast<DEVMODEW*>(dm.data())), nullptr);
        }
        ASSERT_GT(StartPage(hdc), 0);
        PatBlt(hdc, 300, 300, 200, 200, BLACKNESS);
        ASSERT_GT(EndPage(hdc), 0);
    }
    ASSERT_GT(EndDoc(hdc), 0);
    DeleteDC(hdc);
    xldec::Result r = Decoded(file);
    size_t definitions = 0, sessions = 0;
    for (const xldec::Operation& op : r.ops) {
        definitions += op.name == "BeginStream";
        sessions += op.name == "BeginSession";
    }
    EXPECT_EQ(sessions, 1u);
    EXPECT_EQ(definitions, 1u);
    Tile tile = TileOf(r);
    std::vector<PageTiles> pages = Tiles(r);
    ASSERT_EQ(pages.size(), 2u);
    for (const PageTiles& page : pages)
        EXPECT_EQ(page.positions, Grid(tile.cx, tile.cy));
}

TEST_F(CopyProtectJobTest, ABlankCoverTheCompositionAddsCarriesNoPattern) {
    std::vector<xldec::Result> docs = Print(Settings(0, 1, 0,
                                                     [](OEMDEV& o) {
                                                         o.bStopBlankPaper = 1;
                                                         o.bFrontCover = 1;
                                                         o.nFrontCoverMode = 1; // blank
                                                         o.nFrontCoverTray = 0x7FFF;
                                                     }),
                                            1);
    ASSERT_EQ(docs.size(), 1u);
    Tile tile = TileOf(docs[0]);
    std::vector<PageTiles> pages = Tiles(docs[0]);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_TRUE(pages[0].positions.empty());
    EXPECT_EQ(pages[1].positions, Grid(tile.cx, tile.cy));
}

TEST_F(CopyProtectJobTest, ATurnedStampKeepsAllItsInkInsideTheTile) {
    // The ink of the level stamp; turned by 45 degrees either way the glyphs keep their area (within the
    // turned bitmaps' rounding) and none is cut off at the tile's edges.
    auto inkOf = [&](SHORT nAngle, Tile* pTile) {
        std::vector<xldec::Result> docs = Print(Settings(0, 1, 0, [&](OEMDEV& o) { o.nAngle = nAngle; }), 1);
        EXPECT_EQ(docs.size(), 1u);
        *pTile = docs.empty() ? Tile{} : TileOf(docs[0]);
        size_t n = 0;
        for (uint8_t b : pTile->rows) {
            n += static_cast<size_t>(__builtin_popcount(b));
        }
        return n;
    };
    Tile level, up, down;
    const size_t inkLevel = inkOf(1, &level);
    ASSERT_GT(inkLevel, 1000u);
    for (auto [nAngle, pTile] : {std::pair<SHORT, Tile*>{0, &up}, std::pair<SHORT, Tile*>{2, &down}}) {
        const size_t ink = inkOf(nAngle, pTile);
        EXPECT_GT(ink, inkLevel * 9 / 10) << nAngle;
        EXPECT_LT(ink, inkLevel * 11 / 10) << nAngle;
        EXPECT_GT(pTile->cy, level.cy) << nAngle; // the turned run needs more height
    }
}

// The latent image at the page end, with the pictures of the library or, without patterns A and B, the
// built-in kinds: left of the text (the first text height of every row) the tile shows the pattern that
// the background received: pattern B, or pattern A for nPattern 1.
struct LatentCase {
    const char* name;
    bool withPictures;
    BYTE nPattern;
    std::vector<uint8_t> firstBytes; // byte 0 of rows 0 to 11
};

class CopyProtectLatentTest : public CopyProtectJobTest, public ::testing::WithParamInterface<LatentCase> {};

TEST_P(CopyProtectLatentTest, TilesComeAfterThePageAndShowTheBackgroundsPattern) {
    const LatentCase& c = GetParam();
    if (!c.withPictures) {
        ASSERT_TRUE(testkit::CopyHostFile(
            testkit::TestLibDir() + "/copyprotect_backgrounds/WDRX7T_D.DLL",
            Machine().Host(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\WDRX7T_D.DLL")));
    }
    std::vector<xldec::Result> docs = Print(Settings(1, 0, c.nPattern), 1);
    ASSERT_EQ(docs.size(), 1u);
    Tile tile = TileOf(docs[0]);
    ASSERT_GE(tile.cy, 12);
    // Latent mode: 0 takes the stamp colour, 1 stays paper.
    EXPECT_EQ(tile.palette, (std::vector<uint8_t>{0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF}));
    std::vector<uint8_t> first;
    for (size_t y = 0; y < 12; ++y) {
        first.push_back(tile.rows.at(y * tile.rowBytes));
    }
    EXPECT_EQ(first, c.firstBytes);
    std::vector<PageTiles> pages = Tiles(docs[0]);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].positions, Grid(tile.cx, tile.cy));
    EXPECT_TRUE(pages[0].afterDrawing);
    // As printed, the tile ANDed over the page: the square stays black, the dots of the pattern left of the
    // text are ink (0 bits) on paper.
    xlraster::Page page = Rendered(docs[0]);
    ASSERT_GT(page.width, 0);
    EXPECT_EQ(page.At(400, 400, 0), 0);
    const LONG x0 = static_cast<LONG>(pages[0].positions[0].first),
               y0 = static_cast<LONG>(pages[0].positions[0].second);
    for (LONG y = 0; y < 12; ++y) {
        for (LONG x = 0; x < 8; ++x) {
            bool paper = (c.firstBytes[static_cast<size_t>(y)] >> (7 - x)) & 1;
            EXPECT_EQ(page.At(x0 + x, y0 + y, 0), paper ? 255 : 0) << x << "," << y;
        }
    }
}

const std::vector<uint8_t> kBuiltInA = {0x0F, 0x0F, 0x0F, 0x0F, 0xFF, 0xFF,
                                        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
const std::vector<uint8_t> kBuiltInB = {0x77, 0xFF, 0xDD, 0xFF, 0x77, 0xFF,
                                        0xDD, 0xFF, 0x77, 0xFF, 0xDD, 0xFF};
const std::vector<uint8_t> kPictureB = {0x77, 0xFF, 0xEE, 0xFF, 0x77, 0xFF,
                                        0xEE, 0xFF, 0x77, 0xFF, 0xEE, 0xFF};

INSTANTIATE_TEST_SUITE_P(Patterns, CopyProtectLatentTest,
                         ::testing::Values(LatentCase{"PictureB", true, 0, kPictureB},
                                           LatentCase{"BuiltInB", false, 0, kBuiltInB},
                                           LatentCase{"BuiltInA", false, 1, kBuiltInA}),
                         [](const ::testing::TestParamInfo<LatentCase>& i) {
                             return std::string(i.param.name);
                         });

} // namespace
