// The page layouts of the paper preview: the page-number rows against the worked examples of the numbering
// rules, and frames, dividing lines, numbers, the booklet leaf and icon as the probe draws them on the
// id-coded image library.
#include "view_fixture.hpp"

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "view/pagenumrows.h"

namespace {

using viewtest::AndIdAt;
using viewtest::BoundsOf;
using viewtest::CentredIn;
using viewtest::Images;
using viewtest::PageOf;
using viewtest::PreviewTest;
using viewtest::Same;
using viewtest::SheetRect;
using viewtest::Str;
using viewtest::ViewSheet;

// ---- Page-number rows -----------------------------------------------------------------------------------

// The glyph ids of the image library: upright and turned by 180 degrees.
const std::map<UINT, int> kUpright = {{307, 1},  {309, 2},  {311, 3},  {313, 4},  {315, 5},
                                      {317, 6},  {319, 7},  {491, 8},  {321, 9},  {493, 10},
                                      {495, 11}, {497, 12}, {323, 13}, {325, 16}, {499, 17},
                                      {501, 18}, {503, 20}, {505, 29}, {507, 32}};
// Only ten numbers exist in turned form, and their ids don't overlap the upright ones, so one id
// tells both the number and its direction.
const std::map<UINT, int> kTurned = {{509, 1}, {511, 2}, {513, 3}, {515, 4},  {517, 5},
                                     {519, 6}, {521, 7}, {523, 9}, {525, 13}, {527, 16}};

// A row as text: "1 2 | 3 4", turned glyphs written "~4".
std::string RowText(const PAGENUMROW& row) {
    // Builds the text glyph by glyph and checks the row's structure on the way, so a bad mask id
    // or a stray entry fails even where the numbers read correctly.
    std::string s;
    for (DWORD i = 0; i < row.nCount; i++) {
        const UINT id = row.adwGlyph[i][0];
        EXPECT_EQ(row.adwGlyph[i][1], id + 1) << "mask of " << id;
        // The bar stands before the second half: before index 4 in a row of eight, before index 1
        // in a row of two, which reads "~1 | 1".
        if (i == row.nCount / 2)
            s += "| ";
        // Looked up with count before at, so an unknown id shows as "?" in the failed comparison
        // instead of throwing.
        if (kUpright.count(id))
            s += std::to_string(kUpright.at(id)) + " ";
        else if (kTurned.count(id))
            s += "~" + std::to_string(kTurned.at(id)) + " ";
        else
            s += "? ";
    }
    // Entries behind nCount must be zero in both the picture and the mask id.
    for (DWORD i = row.nCount; i < 8; i++)
        EXPECT_EQ(row.adwGlyph[i][0] | row.adwGlyph[i][1], 0u);
    // Drops the space after the last glyph; the row must therefore hold at least one glyph.
    s.pop_back();
    return s;
}

// In the rows checked here, index 0 continues the numbers into the second half, 1 repeats them, 2
// turns the first half and 3 turns the second. A turned half also lists its numbers backwards,
// since turning the page by 180 degrees swaps the first cell with the last.
TEST(PageNumberRows, FollowTheWorkedExamples) {
    EXPECT_EQ(RowText(g_aPageNum4up4[0]), "1 2 3 4 | 5 6 7 8");
    EXPECT_EQ(RowText(g_aPageNum4up4[2]), "~4 ~3 ~2 ~1 | 1 2 3 4");
    EXPECT_EQ(RowText(g_aPageNum6upLandscape6[0]), "2 1 6 5 | 8 7 12 11");
    EXPECT_EQ(RowText(g_aPageNum6upLandscape5[3]), "1 4 3 6 | ~6 ~3 ~4 ~1");
    EXPECT_EQ(RowText(g_aPageNumSingle[2]), "~1 | 1");
    // Further rows of the rules: the corner numbers of each grid, both halves alike or continued.
    EXPECT_EQ(RowText(g_aPageNum2up1[0]), "2 1 | 4 3");
    EXPECT_EQ(RowText(g_aPageNum6upPortrait7[1]), "5 1 6 2 | 5 1 6 2");
    EXPECT_EQ(RowText(g_aPageNum6upPortrait4[0]), "1 3 4 6 | 7 9 10 12");
    EXPECT_EQ(RowText(g_aPageNum9up5[1]), "1 7 3 9 | 1 7 3 9");
    EXPECT_EQ(RowText(g_aPageNum16up7[0]), "13 1 16 4 | 29 17 32 20");
    EXPECT_EQ(RowText(g_aPageNum16up6[3]), "4 1 16 13 | ~13 ~16 ~1 ~4");
}

// Runs the generator into a temporary file and compares it with the header in the source tree. A
// change to either one alone fails here, so edit the script and regenerate the header.
TEST(PageNumberRows, GeneratorReproducesTheHeader) {
    const std::string out = testing::TempDir() + "/pagenumrows.h";
    // The quotes keep paths with spaces together when the shell splits the command.
    const std::string command = std::string(VIEW_PYTHON) + " '" + testkit::SourceDir() +
                                "/tools/pagenumrows/make_pagenumrows.py' '" + out + "'";
    // Stops here if the script fails, since there would be no fresh output to compare.
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(testkit::ReadHostFile(out),
              testkit::ReadHostFile(testkit::SourceDir() + "/driver/dproc/printer/uni/view/pagenumrows.h"));
}

// ---- Drawn layouts --------------------------------------------------------------------------------------

constexpr RECT kPlainInset = {0, 0, 4, 4};
// The page rectangles of a sheet without finishing, upright and lying; the expected positions of
// frames and numbers below are derived from these two.
const RECT kUprightPage = PageOf(SheetRect(93, 121, kPlainInset), kPlainInset);
const RECT kLyingPage = PageOf(SheetRect(121, 93, kPlainInset), kPlainInset);

// Where a glyph of width w goes in a cell: centred at its bottom (or top), or in one of its corners.
enum Place { Bottom, Top, TopLeft, TopRight, BottomLeft, BottomRight };
RECT GlyphIn(RECT c, int w, Place at) {
    const int h = 13;
    // Starts as Bottom, centred with one free pixel below, and the bottom corners change only x.
    // In a cell {10, 20, 50, 60} a glyph 11 wide gets x = 10 + 29 / 2 = 24 and y = 60 - 14 = 46,
    // so {24, 46, 35, 59}.
    int x = c.left + (c.right - c.left - w) / 2, y = c.bottom - h - 1;
    switch (at) {
    case Top:
        y = c.top + 1;
        break;
    case TopLeft:
        x = c.left + 1, y = c.top + 1;
        break;
    case TopRight:
        x = c.right - w - 1, y = c.top + 1;
        break;
    case BottomLeft:
        x = c.left + 1;
        break;
    case BottomRight:
        x = c.right - w - 1;
        break;
    default:
        break;
    }
    return {x, y, x + w, y + h};
}

struct Glyph {
    UINT id;
    RECT at;
};

// The glyph of a number (upright or turned) placed in a cell.
Glyph Number(int n, RECT cell, Place at = Bottom, bool turned = false) {
    // The tables are keyed by id, so the number is found by walking through them.
    for (const auto& [id, number] : turned ? kTurned : kUpright) {
        // One-digit glyphs are 11 pixels wide, two-digit ones 19.
        if (number == n)
            return {id, GlyphIn(cell, n < 10 ? 11 : 19, at)};
    }
    // Reached when the number has no glyph in the chosen direction, such as a turned 8. The case
    // is marked as failed and goes on with an empty glyph.
    ADD_FAILURE() << "no glyph for " << n;
    return {};
}

// The four corner cells of a C × R grid over r.
std::vector<RECT> Corners(RECT r, int C, int R) {
    // The far cells multiply before dividing and end at the edge of r, so they take up the
    // rounding: for 95 × 67 in 3 × 2 the left column is 31 wide, while the right one starts at 2 *
    // 95 / 3 = 63 and is 32 wide. The result is ordered top left, top right, bottom left, bottom
    // right, and the cases index it that way.
    const int W = r.right - r.left, H = r.bottom - r.top;
    return {{r.left, r.top, r.left + W / C, r.top + H / R},
            {r.left + (C - 1) * W / C, r.top, r.right, r.top + H / R},
            {r.left, r.top + (R - 1) * H / R, r.left + W / C, r.bottom},
            {r.left + (C - 1) * W / C, r.top + (R - 1) * H / R, r.right, r.bottom}};
}

// Every glyph drawn: its pixels exactly cover the expected rectangle (several glyphs of one id each within
// its own cell), and no other glyph shows.
void ExpectGlyphs(const testkit::Picture& p, const std::vector<Glyph>& glyphs, const char* name) {
    std::map<UINT, int> count;
    for (const Glyph& g : glyphs) {
        // Only the presence of the id matters later; the loop over both tables uses it to skip the
        // expected glyphs.
        count[g.id]++;
        // One pixel wider than expected on each side, so a glyph that is shifted or too large
        // gives different bounds instead of being cut to the right ones.
        RECT around = {g.at.left - 1, g.at.top - 1, g.at.right + 1, g.at.bottom + 1};
        EXPECT_PRED2(Same, BoundsOf(p, g.id, around), g.at)
            << name << ": glyph " << g.id << " at " << Str(BoundsOf(p, g.id, around)) << ", expected "
            << Str(g.at);
    }
    // The ids that were not expected are searched in the whole picture; a right edge of 0 stands
    // for not found.
    for (const auto* table : {&kUpright, &kTurned}) {
        for (const auto& [id, number] : *table) {
            if (!count.count(id)) {
                EXPECT_EQ(BoundsOf(p, id).right, 0)
                    << name << ": glyph " << id << " (" << number << ") drawn";
            }
        }
    }
}

// The expected glyphs come from a function so that they are worked out inside the running test,
// where a failure reported by Number counts for that case.
struct LayoutCase {
    const char* name;
    std::function<void(OEMDEV&)> set;
    std::function<std::vector<Glyph>()> glyphs;
};

class LayoutNumbers : public PreviewTest, public ::testing::WithParamInterface<LayoutCase> {};

// The images are loaded first, then the case changes a fresh sheet, and the painted picture is
// searched for the glyphs at their calculated places.
TEST_P(LayoutNumbers, GlyphsLieInTheirCells) {
    Load();
    ViewSheet sheet;
    GetParam().set(sheet.S());
    ExpectGlyphs(Paint(sheet), GetParam().glyphs(), GetParam().name);
}

// The frame pictures' places: 67 × 95 and its turned form for one page, 97 × 67 for a two-page
// spread. They are calculated at start-up from the page rectangles, so they must stay below those
// in the file.
const RECT kUprightBox = CentredIn(kUprightPage, 67, 95);
const RECT kLyingBox = CentredIn(kLyingPage, 95, 67);
const RECT kLyingTwoPage = CentredIn(kLyingPage, 97, 67);

// Leaves the border flags as the sheet has them; tests about lines and frames set those
// themselves.
void Nup(OEMDEV& o, BYTE kind, BYTE order) {
    o.bNup = 1, o.nNup = kind, o.nPageLayout = order;
}

// The names become the test names, so they must be unique and hold only letters, digits and
// underscores. Two-up and six-up turn the sheet, which is why the default orientation expects a
// lying box there and orientation 2 an upright one.
INSTANTIATE_TEST_SUITE_P(
    Table, LayoutNumbers,
    ::testing::Values(
        LayoutCase{"OnePage", [](OEMDEV&) {}, [] { return std::vector<Glyph>{Number(1, kUprightBox)}; }},
        LayoutCase{"PosterNumbersLikeOnePage", [](OEMDEV& o) { o.bNup = 1, o.nNup = 9; },
                   [] { return std::vector<Glyph>{Number(1, kUprightBox)}; }},
        LayoutCase{"TwoUpPortraitSheetOrder1", [](OEMDEV& o) { o.nOrientation = 2, Nup(o, 1, 1); },
                   [] {
                       const RECT& b = kUprightBox;
                       // Half of 95 rows is 47 in whole numbers, so the upper cell has 47 rows and
                       // the lower one 48.
                       const int N = b.top + (b.bottom - b.top) / 2;
                       return std::vector<Glyph>{Number(1, {b.left, b.top, b.right, N}),
                                                 Number(2, {b.left, N, b.right, b.bottom})};
                   }},
        LayoutCase{"TwoUpPortraitSheetOrder3", [](OEMDEV& o) { o.nOrientation = 2, Nup(o, 1, 3); },
                   [] {
                       // Order 3 runs upwards on an upright sheet: the cells are those of order 1
                       // with the numbers exchanged.
                       const RECT& b = kUprightBox;
                       const int N = b.top + (b.bottom - b.top) / 2;
                       return std::vector<Glyph>{Number(2, {b.left, b.top, b.right, N}),
                                                 Number(1, {b.left, N, b.right, b.bottom})};
                   }},
        LayoutCase{"TwoUpLandscapeSheetOrder3", [](OEMDEV& o) { Nup(o, 1, 3); },
                   [] {
                       const RECT& b = kLyingBox;
                       const int M = b.left + (b.right - b.left) / 2;
                       return std::vector<Glyph>{Number(2, {b.left, b.top, M, b.bottom}),
                                                 Number(1, {M, b.top, b.right, b.bottom})};
                   }},
        LayoutCase{"TwoUpLandscapeSheetOrder1", [](OEMDEV& o) { Nup(o, 1, 1); },
                   [] {
                       // On a lying sheet orders 1 and 3 look the same, with page 2 on the left;
                       // they differ only on an upright one.
                       const RECT& b = kLyingBox;
                       const int M = b.left + (b.right - b.left) / 2;
                       return std::vector<Glyph>{Number(2, {b.left, b.top, M, b.bottom}),
                                                 Number(1, {M, b.top, b.right, b.bottom})};
                   }},
        LayoutCase{
            "SixUpLandscapeSheetOrder7", [](OEMDEV& o) { Nup(o, 3, 7); },
            [] {
                // Order 7 runs down the columns from the right: 1 and 2 in the last column, 3 and
                // 4 in the middle, 5 and 6 in the first. Only the corners carry numbers.
                auto c = Corners(kLyingBox, 3, 2);
                return std::vector<Glyph>{Number(5, c[0]), Number(1, c[1]), Number(6, c[2]), Number(2, c[3])};
            }},
        LayoutCase{"SixteenUpOrder5", [](OEMDEV& o) { Nup(o, 5, 5); },
                   [] {
                       // Order 5 runs down the columns from the left, so the first column holds 1
                       // to 4 and the last 13 to 16.
                       auto c = Corners(kUprightBox, 4, 4);
                       return std::vector<Glyph>{Number(1, c[0]), Number(13, c[1]), Number(4, c[2]),
                                                 Number(16, c[3])};
                   }},
        LayoutCase{
            "NineUpOrder5", [](OEMDEV& o) { Nup(o, 4, 5); },
            [] {
                auto c = Corners(kUprightBox, 3, 3);
                return std::vector<Glyph>{Number(1, c[0]), Number(7, c[1]), Number(3, c[2]), Number(9, c[3])};
            }},
        LayoutCase{
            "FourUpOrder6", [](OEMDEV& o) { Nup(o, 2, 6); },
            [] {
                // Order 6 runs along the rows from right to left, which puts 2 and 1 above 4 and
                // 3.
                auto c = Corners(kUprightBox, 2, 2);
                return std::vector<Glyph>{Number(2, c[0]), Number(1, c[1]), Number(4, c[2]), Number(3, c[3])};
            }},
        LayoutCase{"NineUpOrder2HasNoNumbers", [](OEMDEV& o) { Nup(o, 4, 2); },
                   [] { return std::vector<Glyph>{}; }},
        LayoutCase{"CombinationMode2OnAPortraitSheetIsPlain",
                   [](OEMDEV& o) { o.nOrientation = 2, o.bLayout = 1, o.nLayoutMode = 2; },
                   [] { return std::vector<Glyph>{Number(1, kUprightBox)}; }},
        LayoutCase{"CombinationMode2OnALandscapeSheetTurnsTheFirstHalf",
                   [](OEMDEV& o) { o.bLayout = 1, o.nLayoutMode = 2; },
                   [] {
                       // The first half is turned by 180 degrees, so its number, normally at the
                       // bottom of the cell, is expected turned and at the top.
                       const RECT& b = kLyingTwoPage;
                       const int M = b.left + (b.right - b.left) / 2;
                       return std::vector<Glyph>{Number(1, {b.left, b.top, M, b.bottom}, Top, true),
                                                 Number(1, {M, b.top, b.right, b.bottom})};
                   }},
        LayoutCase{"TwoUpCombinationRefusingItsOrderNumbersPlain",
                   [](OEMDEV& o) { o.nOrientation = 2, Nup(o, 1, 0), o.bLayout = 1, o.nLayoutMode = 0; },
                   [] {
                       // With this order the combination turns neither half: both numbers are
                       // upright and simply count on from left to right.
                       const RECT& b = kLyingTwoPage;
                       const int M = b.left + (b.right - b.left) / 2;
                       return std::vector<Glyph>{Number(1, {b.left, b.top, M, b.bottom}),
                                                 Number(2, {M, b.top, b.right, b.bottom})};
                   }},
        LayoutCase{"FourUpCombinationKind2",
                   [](OEMDEV& o) { Nup(o, 2, 4), o.bLayout = 1, o.nLayoutMode = 2; },
                   [] {
                       const RECT& b = kLyingTwoPage;
                       // Whole-number cells of the 97 × 67 spread: cw = 24, ch = 33 and M lies 48
                       // from the left. The first half divides evenly into 24 + 24; the last
                       // column and the lower row take the extra pixel, 25 wide and 34 high.
                       const int W = b.right - b.left, H = b.bottom - b.top, M = b.left + W / 2, cw = W / 4,
                                 ch = H / 2;
                       const RECT first[4] = {{b.left, b.top, b.left + cw, b.top + ch},
                                              {b.left + cw, b.top, M, b.top + ch},
                                              {b.left, b.top + ch, b.left + cw, b.bottom},
                                              {b.left + cw, b.top + ch, M, b.bottom}};
                       const RECT second[4] = {{M, b.top, M + cw, b.top + ch},
                                               {M + cw, b.top, b.right, b.top + ch},
                                               {M, b.top + ch, M + cw, b.bottom},
                                               {M + cw, b.top + ch, b.right, b.bottom}};
                       std::vector<Glyph> g;
                       // The cells are listed row by row from the top left, and in the turned half
                       // page 4 comes first: 4 3 above 2 1. The second half reads 1 2 above 3 4.
                       for (int i = 0; i < 4; i++)
                           g.push_back(Number(4 - i, first[i], Top, true));
                       for (int i = 0; i < 4; i++)
                           g.push_back(Number(i + 1, second[i]));
                       return g;
                   }},
        LayoutCase{"NineUpBookletCornersOfBothHalves", [](OEMDEV& o) { o.nDuplex = 3, Nup(o, 4, 4); },
                   [] {
                       const RECT& b = kLyingTwoPage;
                       // Each half has three columns of 97 / 6 = 16 and three rows of 67 / 3 = 22.
                       // The cells next to the middle keep one pixel away from it on either side,
                       // and the bottom row gets the remaining 23 rows.
                       const int W = b.right - b.left, H = b.bottom - b.top, M = b.left + W / 2, cw = W / 6,
                                 ch = H / 3;
                       const RECT cells[8] = {{b.left, b.top, b.left + cw, b.top + ch},
                                              {M - cw - 1, b.top, M - 1, b.top + ch},
                                              {b.left, b.top + 2 * ch, b.left + cw, b.bottom},
                                              {M - cw - 1, b.top + 2 * ch, M - 1, b.bottom},
                                              {M + 1, b.top, M + cw + 1, b.top + ch},
                                              {b.right - cw, b.top, b.right, b.top + ch},
                                              {M + 1, b.top + 2 * ch, M + cw + 1, b.bottom},
                                              {b.right - cw, b.top + 2 * ch, b.right, b.bottom}};
                       // In these small cells the numbers sit in the outer corners of the grid
                       // instead of at the bottom centre; the order is the same as that of numbers
                       // and of each group of four cells.
                       const Place corner[4] = {TopLeft, TopRight, BottomLeft, BottomRight};
                       const int numbers[4] = {1, 3, 7, 9};
                       // The booklet leaf lies over the first half and hides its numbers.
                       std::vector<Glyph> g;
                       // Only the second half is expected. The index wraps by four, so cell 6
                       // takes numbers[2] = 7 at the bottom left, because both halves carry the
                       // same numbers.
                       for (int i = 4; i < 8; i++)
                           g.push_back(Number(numbers[i % 4], cells[i], corner[i % 4]));
                       return g;
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

// Which frame and dividing-line pictures show, by the border flags.
TEST_F(PreviewTest, FourUpFrameAndLinesFollowTheBorderFlags) {
    Load();
    // The lines' picture is two pixels smaller than the 67 × 95 frame each way, so it lies one
    // pixel inside it and the two can be told apart by their places.
    const RECT grid = CentredIn(kUprightPage, 65, 93);
    struct {
        BYTE lines, frame;
        UINT gridId, frameId;
    } cases[] = {{1, 0, 300, 0}, {1, 1, 300, 296}, {0, 1, 0, 0}};
    // An id of 0 means no picture at that place. The last case shows that the frame flag has no
    // effect while the dividing lines are off.
    for (const auto& c : cases) {
        ViewSheet sheet;
        Nup(sheet.S(), 2, 0);
        sheet.S().bNupBorder_ui = c.lines;
        sheet.S().bPageBorder = c.frame;
        testkit::Picture p = Paint(sheet);
        EXPECT_EQ(AndIdAt(p, grid.left, grid.top, 65, 93), c.gridId) << int(c.lines) << int(c.frame);
        EXPECT_EQ(AndIdAt(p, kUprightBox.left, kUprightBox.top, 67, 95), c.frameId)
            << int(c.lines) << int(c.frame);
    }
}

TEST_F(PreviewTest, TwoPageLinesCoverTheTwoPageFrame) {
    Load();
    ViewSheet sheet;
    Nup(sheet.S(), 3, 0); // 6-up turns the sheet, the combination turns it back: upright
    sheet.S().bLayout = 1;
    sheet.S().bNupBorder_ui = 1;
    testkit::Picture p = Paint(sheet);
    // An upright spread: the two-page frame turned on its side, 67 wide and 97 high.
    const RECT box = CentredIn(kUprightPage, 67, 97);
    EXPECT_EQ(AndIdAt(p, box.left, box.top, 67, 97), 342u);
}

// Without a frame picture there is no box to centre in, so the same number is expected at the
// bottom centre of the whole page rectangle.
TEST_F(PreviewTest, WithoutTheFramePictureTheNumbersGoIntoThePageRectangle) {
    Load(Images::IdCodedWithoutFrames);
    ViewSheet sheet;
    ExpectGlyphs(Paint(sheet), {Number(1, kUprightPage)}, "no frame picture");
}

class BookletFrame : public PreviewTest, public ::testing::WithParamInterface<bool> {};

// The parameter says whether the printer makes booklets itself. The border flag is set both times,
// so the option alone decides whether the frame shows.
TEST_P(BookletFrame, NeedsThePrintersBookletAndItsBorderFlag) {
    const bool printer = GetParam();
    Load(Images::IdCoded, printer ? std::map<std::string, std::string>{}
                                  : std::map<std::string, std::string>{{"BookletPrint", "Disable"}});
    ViewSheet sheet;
    sheet.S().nDuplex = 3;
    sheet.S().bBookletBorder = 1;
    testkit::Picture p = Paint(sheet);
    // The booklet leaf lies over the left half: the frame's right edge shows, from top to bottom.
    int black = 0;
    // The right edge of a RECT is exclusive, so the frame's last column is right - 1. Its 67 rows
    // must all be black with the printer's booklet, and none without it.
    for (int y = kLyingTwoPage.top; y < kLyingTwoPage.bottom; y++)
        black += p.At(kLyingTwoPage.right - 1, y) == RGB(0, 0, 0);
    EXPECT_EQ(black, printer ? 67 : 0);
}

INSTANTIATE_TEST_SUITE_P(PrinterBooklet, BookletFrame, ::testing::Bool());

// The leaf id also selects the expected rectangle in the test, and lying selects the sheet it is
// measured from; it must describe the sheet as drawn, after any turning.
struct LeafCase {
    const char* name;
    bool printer;
    std::function<void(OEMDEV&)> set;
    UINT leaf, icon;
    bool lying;
};

class BookletLeafAndIcon : public PreviewTest, public ::testing::WithParamInterface<LeafCase> {};

TEST_P(BookletLeafAndIcon, ShowTheOpeningSideAndTheFinishing) {
    const LeafCase& c = GetParam();
    Load(Images::IdCoded, c.printer ? std::map<std::string, std::string>{}
                                    : std::map<std::string, std::string>{{"BookletPrint", "Disable"}});
    ViewSheet sheet;
    // Set before the case's own changes, so every row of the table starts from a booklet.
    sheet.S().nDuplex = 3;
    c.set(sheet.S());
    testkit::Picture p = Paint(sheet);
    const RECT s = c.lying ? SheetRect(121, 93, kPlainInset) : SheetRect(93, 121, kPlainInset);
    const int W = s.right - s.left, H = s.bottom - s.top;
    RECT leaf;
    // The leaf opens to the side its picture shows: left, right or top, and bottom in the default
    // branch, which 11052 uses. It is 60 × 91 for the left and right sides and 91 × 60 for the
    // others, and stands 2 pixels over the sheet's edge. A new id with another position needs its
    // own branch.
    switch (c.leaf) {
    case 11012:
        leaf = {s.left, s.top - 2, s.left + 60, s.top - 2 + 91};
        break;
    case 11014:
        // The right leaf starts 3 pixels before the middle of the sheet, so it covers the fold: a
        // W of 121 puts it 60 - 3 = 57 from the left.
        leaf = {s.left + W / 2 - 3, s.top - 2, s.left + W / 2 - 3 + 60, s.top - 2 + 91};
        break;
    case 11016:
        leaf = {s.left - 2, s.top, s.left - 2 + 91, s.top + 60};
        break;
    default:
        // The same 3 pixels of overlap, measured from the middle of the height.
        leaf = {s.left - 2, s.top + H / 2 - 3, s.left - 2 + 91, s.top + H / 2 - 3 + 60};
        break;
    }
    EXPECT_PRED2(Same, BoundsOf(p, c.leaf), leaf) << Str(BoundsOf(p, c.leaf));
    // The icon is 36 × 36 at a fixed distance of 5 from the left of the view; only its top follows
    // the sheet.
    EXPECT_PRED2(Same, BoundsOf(p, c.icon), (RECT{5, s.top, 41, s.top + 36})) << Str(BoundsOf(p, c.icon));
}

// Without the printer's booklet the binding edge decides the opening side, 16 for right and 17 for
// top; with it the booklet order does, 2 for right and 4 for bottom. The icon adds the finishing
// to that side: opening left, folding alone gives 11036, and the centre staple fold gives 11038
// without the staple flag being set.
INSTANTIATE_TEST_SUITE_P(
    Table, BookletLeafAndIcon,
    ::testing::Values(LeafCase{"PortraitWithoutPrinterBookletTop", false,
                               [](OEMDEV& o) { o.nOrientation = 2, o.nBinding = 17; }, 11016, 11024, false},
                      LeafCase{"PortraitOrder4Bottom", true,
                               [](OEMDEV& o) { o.nOrientation = 2, o.nBookletOrder = 4; }, 11052, 11054,
                               false},
                      LeafCase{"LandscapeOrder2RightStapled", true,
                               [](OEMDEV& o) { o.nBookletOrder = 2, o.bStaple = 1; }, 11014, 11042, true},
                      LeafCase{"LandscapeRightBindingWithoutPrinterBooklet", false,
                               [](OEMDEV& o) { o.nBinding = 16; }, 11014, 11040, true},
                      LeafCase{"LeftFolded", true, [](OEMDEV& o) { o.bFolding = 1; }, 11012, 11036, true},
                      LeafCase{"CentreStapleFoldAloneFoldsAndStaples", true,
                               [](OEMDEV& o) { o.bCenterStapleFold = 1; }, 11012, 11038, true},
                      LeafCase{"StapleWithFoldFoldsAndStaples", true,
                               [](OEMDEV& o) { o.nOrientation = 2, o.bStaple = 1, o.bFolding = 1; }, 11016,
                               11030, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
