// The marks of the paper preview as the probe draws them on the id-coded image library: overlay brackets,
// binding bands and fold lines, punch holes, staples, page turn and the watermark cells.
#include "view_fixture.hpp"

#include <cmath>
#include <functional>
#include <map>
#include <vector>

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

using Features = std::map<std::string, std::string>;

// The plain pages leave nothing free at the left and top and 4 pixels at the right and bottom. As
// a constexpr it is ready before the two page rectangles below, which are computed at start-up.
constexpr RECT kPlainInset = {0, 0, 4, 4};
// The expected marks are measured from pages computed with the fixture's helpers, not from fixed
// screen coordinates. The strip sizes in the tables fit this page: 93 - 4 is 89 wide and 121 - 4
// is 117 high, and one pixel less on each side leaves 87 by 115.
const RECT kUprightPage = PageOf(SheetRect(93, 121, kPlainInset), kPlainInset);
const RECT kLyingPage = PageOf(SheetRect(121, 93, kPlainInset), kPlainInset);
// Takes one pixel off each side, so width and height both drop by two. Bands, punch strips and
// edge staples are placed from this inner rectangle, page turns from the full page; mixing the two
// shifts an expectation by a pixel.
RECT Shrunk(RECT r) {
    return {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
}
// Turns a corner and a size into a RECT whose right and bottom are exclusive: At(10, 20, 5, 115)
// is {10, 20, 15, 135}.
RECT At(int x, int y, int w, int h) {
    return {x, y, x + w, y + h};
}
RECT Moved(RECT r, int dx, int dy) {
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// ---- Masked marks: one table of settings and the picture expected where ----------------------------------

struct MarkCase {
    // Becomes the last part of the test's name through the generator lambda of each suite, so it
    // must be unique within its suite and hold only letters, digits and underscores.
    const char* name;
    // Model features handed to Load before the sheet exists; an empty map passes no overrides.
    Features features;
    // Changes the settings of a fresh ViewSheet just before it is painted, so a case lists only
    // what differs from the sheet's initial settings.
    std::function<void(OEMDEV&)> set;
    UINT mark;                     // the picture expected (0: none of `absent` shows)
    // Called only when `mark` is not 0, which is why the cases that expect no mark can pass
    // nullptr here. A nonzero mark with an empty function would throw.
    std::function<RECT()> where;   // its rectangle
    // Checked whether or not `mark` is 0, so a case can demand one picture and rule out others at
    // once, as BookletSaddleLying does with the edge staples.
    std::vector<UINT> absent = {}; // pictures that must not show
};

// Joins the preview fixture with a MarkCase parameter, so the one test body below runs once for
// each row of the four tables.
class Marks : public PreviewTest, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(Marks, LieWhereTheirRulesPutThem) {
    const MarkCase& c = GetParam();
    // The model features have to be loaded before painting, since they change which marks the same
    // settings give: the 4Bind cases read nBinding by other codes than the rest.
    Load(Images::IdCoded, c.features);
    ViewSheet sheet;
    c.set(sheet.S());
    testkit::Picture p = Paint(sheet);
    if (c.mark != 0) {
        // The bounds are those of the pixels still showing the picture's id. Where a later picture
        // covers part of a mark, the expected rectangle must be cut back too, as several booklet
        // cases do. The position matters as much as the id, because 437 serves both the left and
        // the right band.
        EXPECT_PRED2(Same, BoundsOf(p, c.mark), c.where())
            << Str(BoundsOf(p, c.mark)) << " expected " << Str(c.where());
    }
    // A picture that was not drawn is recognised by bounds whose right side is 0.
    for (UINT id : c.absent)
        EXPECT_EQ(BoundsOf(p, id).right, 0) << id << " drawn at " << Str(BoundsOf(p, id));
}

// Every masked mark picture, for the cases that must show none.
const std::vector<UINT> kAllMarks = {433,   435,   437,   439,   441,   443,   445,   447,   10008,
                                     10010, 10012, 10014, 10016, 10018, 10020, 10022, 10024, 10026,
                                     10028, 10030, 9988,  9990,  9992,  9994,  9996,  9998,  10000,
                                     10002, 10004, 10006, 11064, 11018, 11020};

// With this feature nBinding takes the small codes used in the FourBind cases, such as 1 for the
// right edge of an upright page and 3 for the bottom of a lying one, instead of 16 for right and
// 17 for top.
const Features k4Bind = {{"BindingEdge", "4Bind"}};
const Features kNoPrinterBooklet = {{"BookletPrint", "Disable"}};

// A band is 5 pixels thick, or 7 with bBinding set, and runs the whole length of its edge. The
// picture depends on the page's orientation and on whether the edge is a side or a top or bottom;
// the margin form has its own id, such as 439 beside 437 and 435 beside 433.
INSTANTIATE_TEST_SUITE_P(
    Binding, Marks,
    ::testing::Values(MarkCase{"LeftBand",
                               {},
                               [](OEMDEV&) {},
                               437,
                               [] {
                                   RECT r = Shrunk(kUprightPage);
                                   return At(r.left, r.top, 5, 115);
                               }},
                      MarkCase{"LeftBandWithMargin",
                               {},
                               [](OEMDEV& o) { o.bBinding = 1; },
                               439,
                               [] {
                                   RECT r = Shrunk(kUprightPage);
                                   return At(r.left, r.top, 7, 115);
                               }},
                      MarkCase{"RightBand",
                               {},
                               [](OEMDEV& o) { o.nBinding = 16; },
                               437,
                               [] {
                                   RECT r = Shrunk(kUprightPage);
                                   // A band at the right is measured back from the right side so
                                   // that its outer edge meets the page; reusing the left band's
                                   // formula would only move the same picture to the wrong side.
                                   return At(r.right - 5, r.top, 5, 115);
                               }},
                      MarkCase{"TopBandUpright",
                               {},
                               [](OEMDEV& o) { o.nBinding = 17; },
                               441,
                               [] {
                                   RECT r = Shrunk(kUprightPage);
                                   return At(r.left, r.top, 87, 5);
                               }},
                      MarkCase{"TopBandLying",
                               {},
                               [](OEMDEV& o) { o.nOrientation = 2, o.nBinding = 17; },
                               433,
                               [] {
                                   RECT r = Shrunk(kLyingPage);
                                   return At(r.left, r.top, 115, 5);
                               }},
                      MarkCase{"LeftBandLying",
                               {},
                               [](OEMDEV& o) { o.nOrientation = 2; },
                               445,
                               [] {
                                   RECT r = Shrunk(kLyingPage);
                                   return At(r.left, r.top, 5, 87);
                               }},
                      MarkCase{"FourBindRight", k4Bind, [](OEMDEV& o) { o.nBinding = 1; }, 437,
                               [] {
                                   RECT r = Shrunk(kUprightPage);
                                   return At(r.right - 5, r.top, 5, 115);
                               }},
                      MarkCase{"FourBindBottomWithMargin", k4Bind,
                               [](OEMDEV& o) { o.nOrientation = 2, o.nBinding = 3, o.bBinding = 1; }, 435,
                               [] {
                                   RECT r = Shrunk(kLyingPage);
                                   // The margin makes the band thicker towards the inside, so the
                                   // offset from the bottom is the full 7 pixels and not the 5 of
                                   // the plain band.
                                   return At(r.left, r.bottom - 7, 115, 7);
                               }},
                      MarkCase{"FourBindShortEdgeBottom", k4Bind, [](OEMDEV& o) { o.nBinding = 7; }, 441,
                               [] {
                                   RECT r = Shrunk(kUprightPage);
                                   return At(r.left, r.bottom - 5, 87, 5);
                               }},
                      MarkCase{"FourBindShortEdgeRight", k4Bind,
                               [](OEMDEV& o) { o.nOrientation = 2, o.nBinding = 5; }, 445,
                               [] {
                                   RECT r = Shrunk(kLyingPage);
                                   return At(r.right - 5, r.top, 5, 87);
                               }},
                      MarkCase{"FourBindOutsideItsCodesDrawsNoBand",
                               k4Bind,
                               [](OEMDEV& o) { o.nBinding = 15; },
                               0,
                               nullptr,
                               {433, 435, 437, 439, 441, 443, 445, 447}}),
    [](const auto& info) { return std::string(info.param.name); });

// Punch strips are 9 pixels thick and run along the bound edge. nPunchNum must suit the edge as
// well as the hole count: 1 goes with the left edge, 6 with the top. The last two cases set bPunch
// but list all twelve punch pictures as absent, because a 4Bind model and a booklet (nDuplex 3)
// show none.
INSTANTIATE_TEST_SUITE_P(
    Punch, Marks,
    ::testing::Values(
        MarkCase{"TwoHolesLeft",
                 {},
                 [](OEMDEV& o) { o.bPunch = 1, o.nPunchNum = 1; },
                 10010,
                 [] {
                     RECT r = Shrunk(kUprightPage);
                     return At(r.left, r.top, 9, 115);
                 }},
        MarkCase{"ThreeHolesRight",
                 {},
                 [](OEMDEV& o) { o.bPunch = 1, o.nPunchNum = 8, o.nBinding = 16; },
                 10014,
                 [] {
                     RECT r = Shrunk(kUprightPage);
                     return At(r.right - 9, r.top, 9, 115);
                 }},
        MarkCase{"FourHolesLeftLying",
                 {},
                 [](OEMDEV& o) { o.nOrientation = 2, o.bPunch = 1, o.nPunchNum = 11; },
                 10030,
                 [] {
                     RECT r = Shrunk(kLyingPage);
                     return At(r.left, r.top, 9, 87);
                 }},
        MarkCase{"TwoHolesTopUpright",
                 {},
                 [](OEMDEV& o) { o.nBinding = 17, o.bPunch = 1, o.nPunchNum = 6; },
                 10020,
                 [] {
                     RECT r = Shrunk(kUprightPage);
                     return At(r.left, r.top, 87, 9);
                 }},
        MarkCase{"ThreeHolesTopLying",
                 {},
                 [](OEMDEV& o) { o.nOrientation = 2, o.nBinding = 17, o.bPunch = 1, o.nPunchNum = 9; },
                 10012,
                 [] {
                     RECT r = Shrunk(kLyingPage);
                     return At(r.left, r.top, 115, 9);
                 }},
        MarkCase{"NeverOnAFourBindModel",
                 k4Bind,
                 [](OEMDEV& o) { o.nBinding = 0, o.bPunch = 1, o.nPunchNum = 1; },
                 0,
                 nullptr,
                 {10008, 10010, 10012, 10014, 10016, 10018, 10020, 10022, 10024, 10026, 10028, 10030}},
        MarkCase{"NeverOnABooklet",
                 {},
                 [](OEMDEV& o) { o.nDuplex = 3, o.bPunch = 1, o.nPunchNum = 1; },
                 0,
                 nullptr,
                 {10008, 10010, 10012, 10014, 10016, 10018, 10020, 10022, 10024, 10026, 10028, 10030}}),
    [](const auto& info) { return std::string(info.param.name); });

// Edge staples use strips 10 pixels thick. In a booklet the page shown is turned against
// nOrientation: the default upright setting is checked on kLyingPage, and nOrientation 2 on
// kUprightPage. The saddle strip then sits a few pixels off the centre, 4 to the left by default,
// 5 to the right for order 2 and 5 down for order 4.
INSTANTIATE_TEST_SUITE_P(
    Staples, Marks,
    ::testing::Values(
        MarkCase{"OneStapleLeftTop",
                 {},
                 [](OEMDEV& o) { o.bStaple = 1, o.nStapleMode = 1; },
                 9990,
                 [] {
                     RECT r = Shrunk(kUprightPage);
                     return At(r.left, r.top, 10, 115);
                 }},
        MarkCase{"TwoStaplesLeft",
                 {},
                 [](OEMDEV& o) { o.bStaple = 1, o.nStapleMode = 2; },
                 9998,
                 [] {
                     RECT r = Shrunk(kUprightPage);
                     return At(r.left, r.top, 10, 115);
                 }},
        MarkCase{"OneStapleRightTop",
                 {},
                 [](OEMDEV& o) { o.nBinding = 16, o.bStaple = 1, o.nStapleMode = 1; },
                 9994,
                 [] {
                     RECT r = Shrunk(kUprightPage);
                     return At(r.right - 10, r.top, 10, 115);
                 }},
        MarkCase{"TwoStaplesRightLying",
                 {},
                 [](OEMDEV& o) { o.nOrientation = 2, o.nBinding = 16, o.bStaple = 1, o.nStapleMode = 6; },
                 10006,
                 [] {
                     RECT r = Shrunk(kLyingPage);
                     return At(r.right - 10, r.top, 10, 87);
                 }},
        MarkCase{"TopRightStapleUpright",
                 {},
                 [](OEMDEV& o) { o.nBinding = 17, o.bStaple = 1, o.nStapleMode = 4; },
                 9994,
                 [] {
                     RECT r = Shrunk(kUprightPage);
                     // The sheet is bound at the top, yet this single corner staple is expected in
                     // the strip of the right side, with the same picture and place as
                     // OneStapleRightTop. The 4Bind case further down gets its corner staple from
                     // a top strip instead.
                     return At(r.right - 10, r.top, 10, 115);
                 }},
        MarkCase{"TwoStaplesTopLying",
                 {},
                 [](OEMDEV& o) { o.nOrientation = 2, o.nBinding = 17, o.bStaple = 1, o.nStapleMode = 7; },
                 9996,
                 [] {
                     RECT r = Shrunk(kLyingPage);
                     return At(r.left, r.top, 115, 10);
                 }},
        MarkCase{"FourBindShortEdgeTopRight", k4Bind,
                 [](OEMDEV& o) { o.nBinding = 6, o.bStaple = 1, o.nStapleMode = 4; }, 9992,
                 [] {
                     RECT r = Shrunk(kUprightPage);
                     // This strip is 115 long although the inner page is only 87 wide. Aligned at
                     // the right, it starts 28 pixels left of the inner page, so the expectation
                     // must not be narrowed to the page.
                     return At(r.right - 115, r.top, 115, 10);
                 }},
        MarkCase{"ModeEightStaplesTheCentreUpright",
                 {},
                 [](OEMDEV& o) { o.bStaple = 1, o.nStapleMode = 8; },
                 10002,
                 [] {
                     RECT r = Shrunk(kUprightPage);
                     // Half the height is rounded down before half the strip's thickness is taken
                     // off: for an inner height of 115 the strip starts at 57 - 5 = 52 below the
                     // top.
                     return At(r.left, r.top + (r.bottom - r.top) / 2 - 5, 87, 10);
                 }},
        MarkCase{"CentreStapleFoldAloneLying",
                 {},
                 [](OEMDEV& o) { o.nOrientation = 2, o.bCenterStapleFold = 1; },
                 10004,
                 [] {
                     RECT r = Shrunk(kLyingPage);
                     // The same centring on the other axis; bCenterStapleFold is enough here, with
                     // neither bStaple nor nStapleMode set.
                     return At(r.left + (r.right - r.left) / 2 - 5, r.top, 10, 87);
                 }},
        MarkCase{"BookletSaddleLying",
                 {},
                 [](OEMDEV& o) { o.nDuplex = 3, o.bStaple = 1, o.nStapleMode = 1; },
                 10004,
                 [] { return Moved(CentredIn(kLyingPage, 10, 87), -4, 0); },
                 {9988, 9990}},
        MarkCase{"BookletSaddleOpeningRight",
                 {},
                 [](OEMDEV& o) { o.nDuplex = 3, o.bStaple = 1, o.nBookletOrder = 2; },
                 10006,
                 [] { return Moved(CentredIn(kLyingPage, 10, 87), 5, 0); }},
        MarkCase{"BookletSaddleOpeningDown",
                 {},
                 [](OEMDEV& o) { o.nOrientation = 2, o.nDuplex = 3, o.bStaple = 1, o.nBookletOrder = 4; },
                 11064,
                 [] { return Moved(CentredIn(kUprightPage, 87, 10), 0, 5); }},
        MarkCase{"BookletSaddleUprightWithoutPrinterBooklet", kNoPrinterBooklet,
                 [](OEMDEV& o) { o.nOrientation = 2, o.nDuplex = 3, o.bStaple = 1, o.nBookletOrder = 4; },
                 10002,
                 [] {
                     // The page-turn picture at the right edge covers the strip's end.
                     RECT r = Moved(CentredIn(kUprightPage, 87, 10), 0, -4);
                     // The settings are those of BookletSaddleOpeningDown, but with BookletPrint
                     // disabled order 4 has no effect: the picture is 10002, the shift is up, and
                     // the page turns at the right. That turn is 29 wide and reaches 6 beyond the
                     // page, so the strip stays visible only up to 23 pixels before the page's
                     // right side.
                     r.right = kUprightPage.right - 29 + 6;
                     return r;
                 }},
        MarkCase{"StaplelessBindingDrawsNoBandPunchOrStaple",
                 {},
                 [](OEMDEV& o) {
                     // Staple and punch settings that draw 9990 and 10010 elsewhere are switched
                     // on together with bMusenToji, so the case proves that it overrides them and
                     // the default band, not merely that nothing was asked for.
                     o.bMusenToji = 1, o.bStaple = 1, o.nStapleMode = 1, o.bPunch = 1, o.nPunchNum = 1;
                 },
                 0,
                 nullptr,
                 kAllMarks}),
    [](const auto& info) { return std::string(info.param.name); });

// The page turn lies opposite the binding: at the right for left binding, at the left for right
// binding, at the bottom for top binding. At the right and bottom it reaches 6 pixels past the
// page, hence the "- 29 + 6" pattern, and its ends start 2 pixels outside. For a booklet,
// nBookletOrder picks the side.
INSTANTIATE_TEST_SUITE_P(
    PageTurnAndOverlay, Marks,
    ::testing::Values(
        MarkCase{"TurnLeftBinding",
                 {},
                 [](OEMDEV& o) { o.nDuplex = 2; },
                 425,
                 [] { return At(kUprightPage.right - 29 + 6, kUprightPage.top - 2, 29, 123); }},
        MarkCase{"TurnRightBinding",
                 {},
                 [](OEMDEV& o) { o.nDuplex = 2, o.nBinding = 16; },
                 423,
                 [] { return At(kUprightPage.left - 2, kUprightPage.top - 2, 25, 123); }},
        MarkCase{"TurnTopBindingUpright",
                 {},
                 [](OEMDEV& o) { o.nDuplex = 2, o.nBinding = 17; },
                 429,
                 [] { return At(kUprightPage.left - 2, kUprightPage.bottom - 28 + 6, 95, 28); }},
        MarkCase{"TurnTopBindingLying",
                 {},
                 [](OEMDEV& o) { o.nOrientation = 2, o.nDuplex = 2, o.nBinding = 17; },
                 421,
                 [] { return At(kLyingPage.left - 2, kLyingPage.bottom - 29 + 6, 123, 29); }},
        MarkCase{"TurnGreyInMonochrome",
                 {},
                 [](OEMDEV& o) { o.nOrientation = 2, o.nDuplex = 2, o.nColorMode = 1; },
                 11002,
                 [] { return At(kLyingPage.right - 28 + 6, kLyingPage.top - 2, 28, 95); }},
        MarkCase{"TurnByBookletOrder",
                 {},
                 [](OEMDEV& o) { o.nOrientation = 2, o.nDuplex = 3, o.nBookletOrder = 4; },
                 427,
                 [] { return At(kUprightPage.left - 2, kUprightPage.top - 4, 95, 24); }},
        MarkCase{"TurnStaysWithStaplelessBinding",
                 {},
                 [](OEMDEV& o) { o.nOrientation = 2, o.nDuplex = 2, o.bMusenToji = 1; },
                 417,
                 [] {
                     // With bMusenToji the page comes from a 146 by 96 sheet with 30 pixels inset
                     // at the right, so kLyingPage would place the turn wrongly. The turn keeps
                     // its 28 by 95 size, and 417 is the colour counterpart of the monochrome
                     // 11002.
                     const RECT page = PageOf(SheetRect(146, 96, {0, 0, 30, 0}), {0, 0, 30, 0});
                     return At(page.right - 28 + 6, page.top - 2, 28, 95);
                 }},
        MarkCase{"NoTurnOneSided", {}, [](OEMDEV&) {}, 0, nullptr, {415, 417, 419, 421, 423, 425, 427, 429}},
        MarkCase{"BookletFormOpeningLeft",
                 {},
                 [](OEMDEV& o) { o.nDuplex = 3, o.nOverlay_Switch_op = 2; },
                 11020,
                 [] {
                     // The booklet leaf over the left half covers the brackets' left end.
                     const int W = kLyingPage.right - kLyingPage.left;
                     // The form is centred on one half of the spread and pulled 4 pixels towards
                     // the fold. For a page 117 wide, the 51 wide brackets start at 33 + 29 - 4 =
                     // 58.
                     RECT r = Moved(CentredIn(kLyingPage, 51, 71), W / 4 - 4, 0);
                     // The leaf hides everything before 60, so with a start at 58 two columns of
                     // the brackets are lost and the right end stays whole.
                     r.left = kLyingPage.left + 60;
                     return r;
                 }},
        MarkCase{"BookletFormOpeningRight",
                 {},
                 [](OEMDEV& o) { o.nDuplex = 3, o.nOverlay_Switch_op = 3, o.nBookletOrder = 2; },
                 11020,
                 [] {
                     // The page turn on the left and the booklet leaf over the right half cover its ends.
                     const int W = kLyingPage.right - kLyingPage.left;
                     // The shift is mirrored for the left half: 33 + 4 - 29 = 8, so the brackets
                     // would span 8 to 59 on a page 117 wide.
                     RECT r = Moved(CentredIn(kLyingPage, 51, 71), 4 - W / 4, 0);
                     // The page turn starts 2 pixels left of the page and is 24 wide, so nothing
                     // before 22 shows.
                     r.left = kLyingPage.left - 2 + 24;
                     // The leaf begins 3 pixels before the rounded-down half of W + 4: (117 + 4) /
                     // 2 - 3 = 57, two pixels short of the brackets' own end at 59.
                     r.right = kLyingPage.left + (W + 4) / 2 - 3;
                     return r;
                 }},
        MarkCase{"BookletFormUprightOpeningDown",
                 {},
                 [](OEMDEV& o) {
                     o.nOrientation = 2, o.nDuplex = 3, o.nOverlay_Switch_op = 2, o.nBookletOrder = 4;
                 },
                 11018,
                 [] {
                     // The page turn at the top and the booklet leaf over the bottom half cover its ends.
                     const int H = kUprightPage.bottom - kUprightPage.top;
                     // The left-half calculation turned on its side: with H = 117 the brackets
                     // would run from 8 to 59 down the page.
                     RECT r = Moved(CentredIn(kUprightPage, 71, 51), 0, 4 - H / 4);
                     // The turn at the top starts 4 pixels above the page, not 2, and is 24 high,
                     // as in TurnByBookletOrder; the brackets therefore show from 20 down to 57.
                     r.top = kUprightPage.top - 4 + 24;
                     r.bottom = kUprightPage.top + (H + 4) / 2 - 3;
                     return r;
                 }},
        MarkCase{"FormSwitchOffDrawsNoForm",
                 {},
                 [](OEMDEV& o) { o.nDuplex = 3, o.bOverlay = 1; },
                 0,
                 nullptr,
                 {11018, 11020}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- AND-only marks: the form brackets and the booklet fold line
// --------------------------------------------

TEST_F(PreviewTest, FormBracketsFollowTheOverlayKind) {
    Load(); // SoftAndPrinter2Overlay: the form switch decides
    ViewSheet sheet;
    sheet.S().bOverlay = 1;
    const RECT r = CentredIn(kUprightPage, 71, 99);
    // These brackets are looked up by an exact rectangle, and 0 means no such picture lies there.
    // bOverlay alone does not bring them up on this model.
    EXPECT_EQ(AndIdAt(Paint(sheet), r.left, r.top, 71, 99), 0u);
    // The same sheet is painted again with bOverlay still set, so the switch is the only
    // difference between the two results.
    sheet.S().nOverlay_Switch_op = 2;
    EXPECT_EQ(AndIdAt(Paint(sheet), r.left, r.top, 71, 99), 332u);
}

TEST_F(PreviewTest, FormBracketsOfASoftOverlayModel) {
    // On this model kind bOverlay is enough and the form switch stays untouched, the reverse of
    // the test above.
    Load(Images::IdCoded, {{"Overlay_DlgType", "SoftOverlay"}});
    ViewSheet sheet;
    sheet.S().nOrientation = 2;
    sheet.S().bOverlay = 1;
    const RECT r = CentredIn(kLyingPage, 99, 71);
    EXPECT_EQ(AndIdAt(Paint(sheet), r.left, r.top, 99, 71), 331u);
}

TEST_F(PreviewTest, BookletFoldLineWithAndWithoutMargin) {
    Load();
    // The margin chooses the picture (11063 or 11062 without, 11023 or 11022 with), the
    // orientation chooses a standing or a lying line, and the order chooses the side of the centre
    // by the sign of the 4 pixel shift. The constant -2 moves the line along its own length.
    struct {
        BYTE orientation, margin, order;
        UINT id;
        int w, h, dx, dy;
    } cases[] = {{1, 0, 1, 11063, 7, 85, -4, -2},
                 {1, 1, 2, 11023, 7, 85, 4, -2},
                 {2, 1, 3, 11022, 85, 7, -2, -4},
                 {2, 0, 4, 11062, 85, 7, -2, 4}};
    for (const auto& c : cases) {
        ViewSheet sheet;
        sheet.S().nOrientation = c.orientation;
        sheet.S().nDuplex = 3;
        sheet.S().bBinding = c.margin;
        sheet.S().nBookletOrder = c.order;
        // A booklet spread is shown turned against the sheet's orientation, so orientation 1 needs
        // the lying page.
        const RECT page = c.orientation == 1 ? kLyingPage : kUprightPage;
        // Centred on the inner page, not the full one. For the first row, in an inner page of 115
        // by 87, the line starts at 54 - 4 = 50 across and 1 - 2 = -1 down, which is the top of
        // the full page.
        const RECT r = Moved(CentredIn(Shrunk(page), c.w, c.h), c.dx, c.dy);
        EXPECT_EQ(AndIdAt(Paint(sheet), r.left, r.top, c.w, c.h), c.id) << c.id;
    }
}

// ---- Watermark cells
// ----------------------------------------------------------------------------------------

void SetWatermark(OEMDEV& o, SHORT angle, COLORREF colour, BYTE transparent) {
    o.bWmk = 1;
    WMINFO w;
    // The stored block is copied out, changed and copied back, so the fields not named here keep
    // the sheet's values. Going through memcpy also avoids reading the block through a pointer of
    // another type.
    std::memcpy(&w, &o.WmkInfo, sizeof(w));
    w.nAngle = angle;
    w.crColor = colour;
    w.bBkGrnd = transparent;
    std::memcpy(&o.WmkInfo, &w, sizeof(w));
}

// The pixels of exactly one colour inside a rectangle.
std::vector<POINT> PixelsOf(const testkit::Picture& p, COLORREF c, RECT r) {
    // Scans row by row with right and bottom exclusive, and returns an empty list when nothing
    // matches.
    std::vector<POINT> out;
    for (int y = r.top; y < r.bottom; y++) {
        for (int x = r.left; x < r.right; x++) {
            // The match is exact, so edge pixels blended into another shade are left out.
            if (p.At(x, y) == c)
                out.push_back({x, y});
        }
    }
    return out;
}

// The direction of a row of text, in degrees counter-clockwise, from the principal axis of its pixels.
double TextDirection(const std::vector<POINT>& pts) {
    // The centroid comes first because the moments below are taken about it. The list must not be
    // empty, since its size is the divisor; callers assert a minimum count before calling.
    double mx = 0, my = 0;
    for (const POINT& p : pts)
        mx += p.x, my += p.y;
    mx /= pts.size(), my /= pts.size();
    double sxx = 0, syy = 0, sxy = 0;
    for (const POINT& p : pts) {
        sxx += (p.x - mx) * (p.x - mx);
        syy += (p.y - my) * (p.y - my);
        sxy += (p.x - mx) * (p.y - my);
    }
    // Half the atan2 gives the axis of greatest spread. For the points (0,0), (1,-1), (2,-2),
    // rising to the right on screen, sxx = syy = 2 and sxy = -2, so a is -45 and the result is 45.
    // An axis has no front or back: text turned by 180 degrees gives the same answer as unturned
    // text.
    double a = 0.5 * std::atan2(2 * sxy, sxx - syy) * 180 / 3.14159265358979;
    return -a; // the picture's y runs down
}

TEST_F(PreviewTest, WatermarkTextTurnsByItsAngleInTheLayoutBox) {
    Load();
    // The watermark is laid out in a centred box of 67 by 95, smaller than the page, so the search
    // leaves out marks along the page's edges.
    const RECT box = CentredIn(kUprightPage, 67, 95);
    // Positive angles turn counter-clockwise, and 370 checks that an angle past a full turn comes
    // out as 10.
    struct {
        SHORT angle;
        double direction;
    } cases[] = {{0, 0}, {45, 45}, {-30, -30}, {370, 10}};
    for (const auto& c : cases) {
        ViewSheet sheet;
        SetWatermark(sheet.S(), c.angle, RGB(255, 0, 0), 0);
        auto pts = PixelsOf(Paint(sheet), RGB(255, 0, 0), box);
        // Has to stop the test rather than just record a failure, because TextDirection divides by
        // the count.
        ASSERT_GT(pts.size(), 20u) << c.angle;
        // The axis follows the shape of the letters as well as the line they stand on, so it is
        // compared with a tolerance of 6 degrees.
        EXPECT_NEAR(TextDirection(pts), c.direction, 6.0) << c.angle;
        for (const POINT& pt : pts)
            ASSERT_TRUE(pt.x >= box.left && pt.x < box.right && pt.y >= box.top && pt.y < box.bottom);
    }
}

TEST_F(PreviewTest, WatermarkColourTransparentAndMonochrome) {
    Load();
    const RECT box = CentredIn(kUprightPage, 67, 95);
    ViewSheet transparent;
    SetWatermark(transparent.S(), 0, RGB(0, 0, 0), 1);
    // With the transparent flag black text is expected as the mid grey 125, and only that exact
    // shade is counted.
    EXPECT_GT(PixelsOf(Paint(transparent), RGB(125, 125, 125), box).size(), 20u);
    ViewSheet mono;
    mono.S().nColorMode = 1;
    SetWatermark(mono.S(), 0, RGB(200, 100, 50), 0);
    // The expected grey weighs red, green and blue by 30, 59 and 11 in whole numbers: (6000 + 5900
    // + 550) / 100 = 124, with the half dropped. An exact colour match depends on this same
    // rounding.
    const BYTE grey = (200 * 30 + 100 * 59 + 50 * 11) / 100;
    EXPECT_GT(PixelsOf(Paint(mono), RGB(grey, grey, grey), box).size(), 20u);
    ViewSheet off;
    SetWatermark(off.S(), 0, RGB(255, 0, 0), 0);
    // Must come after SetWatermark, which switches bWmk on. The text settings stay filled in, so
    // the flag alone keeps the watermark away.
    off.S().bWmk = 0;
    EXPECT_TRUE(PixelsOf(Paint(off), RGB(255, 0, 0), box).empty());
}

TEST_F(PreviewTest, WatermarkFillsEachCellOfTheGrid) {
    Load();
    ViewSheet sheet;
    sheet.S().bNup = 1;
    sheet.S().nNup = 2; // 4-up: 2 × 2 cells
    SetWatermark(sheet.S(), 0, RGB(255, 0, 0), 0);
    testkit::Picture p = Paint(sheet);
    const RECT box = CentredIn(kUprightPage, 67, 95);
    const int W = box.right - box.left, H = box.bottom - box.top;
    for (int row = 0; row < 2; row++) {
        for (int col = 0; col < 2; col++) {
            // MulDiv rounds to the nearest whole number, and each cell ends where the next begins,
            // so there is neither gap nor overlap: a width of 67 splits at 34 and a height of 95
            // at 48.
            RECT cell = {box.left + MulDiv(W, col, 2), box.top + MulDiv(H, row, 2),
                         box.left + MulDiv(W, col + 1, 2), box.top + MulDiv(H, row + 1, 2)};
            // The text is smaller in a quarter of the box, so fewer pixels are demanded than for
            // the full-size watermark.
            EXPECT_GT(PixelsOf(p, RGB(255, 0, 0), cell).size(), 4u) << row << col;
        }
    }
}

TEST_F(PreviewTest, WatermarkOfATurnedHalfMovesTheOtherWay) {
    Load();
    ViewSheet sheet;
    // 2-up combination of kind 3 on a landscape sheet: the second half is turned.
    sheet.S().nOrientation = 2;
    sheet.S().bNup = 1;
    sheet.S().nNup = 1;
    sheet.S().bLayout = 1;
    sheet.S().nLayoutMode = 3;
    SetWatermark(sheet.S(), 0, RGB(255, 0, 0), 0);
    WMINFO w;
    // Read back after SetWatermark has stored its values, so that only the position changes and
    // the angle and colour survive.
    std::memcpy(&w, &sheet.S().WmkInfo, sizeof(w));
    // Pushes the text right of its cell's centre. With 0 both halves could look alike, and the
    // turn would not show.
    w.ptWmkPos.x = 50;
    std::memcpy(&sheet.S().WmkInfo, &w, sizeof(w));
    testkit::Picture p = Paint(sheet);
    // Each half (side by side) is one column of two cells.
    const RECT box = CentredIn(kLyingPage, 97, 67);
    const int W = box.right - box.left, H = box.bottom - box.top;
    for (int half = 0; half < 2; half++) {
        // Only the upper cell of each half is examined. For a box 97 by 67 the cells are 48 wide
        // and 33 high, starting at 0 and 48; the odd last column is left out.
        const RECT cell = {box.left + half * (W / 2), box.top, box.left + half * (W / 2) + W / 2,
                           box.top + H / 2};
        auto pts = PixelsOf(p, RGB(255, 0, 0), cell);
        // Guards the division by the pixel count below.
        ASSERT_GT(pts.size(), 4u) << half;
        double mx = 0;
        for (const POINT& pt : pts)
            mx += pt.x;
        mx /= pts.size();
        const double centre = (cell.left + cell.right) / 2.0;
        // The shift follows the cell's own direction, so in the turned half the text lands left of
        // the centre. The 3 pixel margin keeps uneven letter shapes from passing as a shift: with
        // a cell from 0 to 48, the mean must exceed 27.
        if (half == 0)
            EXPECT_GT(mx, centre + 3);
        else
            EXPECT_LT(mx, centre - 3);
    }
}

} // namespace
