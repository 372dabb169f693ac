// The paper preview's driver, background, sheet and document picture, drawn by the probe build on the
// id-coded image library: every position below is computed from the preview's placement rules.
#include "view_fixture.hpp"

#include <cstring>
#include <functional>
#include <vector>

namespace {

using viewtest::BoundsOf;
using viewtest::CentredIn;
using viewtest::ColourOf;
using viewtest::IdAt;
using viewtest::kInner;
using viewtest::kView;
using viewtest::PageOf;
using viewtest::PreviewTest;
using viewtest::Same;
using viewtest::SheetRect;
using viewtest::Str;
using viewtest::ViewSheet;

// One row of the placement table: a change to the default sheet, the sheet picture expected for
// it, and the document picture expected on its page. The positions are not stored; the test
// derives them from the sizes and the inset, so a change to the placement rules touches SheetRect,
// PageOf and CentredIn rather than the rows.
struct SheetCase {
    const char* name;
    std::function<void(OEMDEV&)> set;
    UINT sheet; // 0: no sheet picture
    // Size of the whole sheet picture, including the strips that the inset cuts off.
    int w, h;
    // Strips of the picture that are not page, as left, top, right and bottom widths. They count
    // neither for centring the sheet nor for the page part: a 93 wide sheet with 4 on the right is
    // centred as if it were 89 wide.
    RECT inset;
    UINT document; // the document picture centred on the page part
    int dw, dh;
    // The edge named here is taken from the painted picture instead of the rules, so it goes
    // unchecked; the other three must still match.
    int hidden = 0; // the booklet leaf hides the document picture's 1 left or 2 top edge
};

class SheetChoice : public PreviewTest, public ::testing::WithParamInterface<SheetCase> {};

TEST_P(SheetChoice, SheetAndDocumentPictureLieWhereTheRulesPutThem) {
    const SheetCase& c = GetParam();
    Load();
    ViewSheet sheet;
    c.set(sheet.S());
    testkit::Picture p = Paint(sheet);
    // BoundsOf returns a zero rectangle when no pixel has the colour, and a pixel that is found
    // makes right at least 1, so right == 0 means the picture is absent. With c.sheet 0 no id is
    // skipped and all six must be missing.
    for (UINT id : {213u, 215u, 9968u, 9972u, 9974u, 532u}) {
        if (id != c.sheet) {
            EXPECT_EQ(BoundsOf(p, id).right, 0) << id << " drawn";
        }
    }
    if (c.sheet == 0)
        return;
    // For A4Portrait the inner rectangle is 235 x 214 at (2, 2): x = 2 + (235 - 89) / 2 = 75 and y
    // = 29 + (187 - 117) / 2 = 64, which gives (75, 64, 168, 185).
    const RECT rcSheet = SheetRect(c.w, c.h, c.inset);
    EXPECT_PRED2(Same, BoundsOf(p, c.sheet), rcSheet) << Str(BoundsOf(p, c.sheet));
    // CentredIn halves the page and the picture separately, which matters when only one of them is
    // odd. On the 116 wide page of StackBesideALyingSheet, the 93 wide picture starts 58 - 46 = 12
    // pixels in, where halving the difference would give 11.
    RECT rcDoc = CentredIn(PageOf(rcSheet, c.inset), c.dw, c.dh);
    RECT shown = BoundsOf(p, c.document);
    if (c.hidden == 1)
        rcDoc.left = shown.left;
    if (c.hidden == 2)
        rcDoc.top = shown.top;
    EXPECT_PRED2(Same, shown, rcDoc) << Str(shown);
}

// Each function edits a fresh ViewSheet, so a row lists only what differs from portrait A4 with
// binding 15 and no N-up. The row names become test names, so they must be unique and hold only
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Table, SheetChoice,
    ::testing::Values(
        SheetCase{"A4Portrait", [](OEMDEV&) {}, 213, 93, 121, {0, 0, 4, 4}, 217, 65, 93},
        SheetCase{
            "A4Landscape", [](OEMDEV& o) { o.nOrientation = 2; }, 215, 121, 93, {0, 0, 4, 4}, 219, 93, 65},
        SheetCase{"TwoUpTurnsTheSheet",
                  [](OEMDEV& o) { o.bNup = 1, o.nNup = 1; },
                  215,
                  121,
                  93,
                  {0, 0, 4, 4},
                  221,
                  93,
                  65},
        SheetCase{"TwoUpWithCombinationTurnsItBack",
                  [](OEMDEV& o) { o.bNup = 1, o.nNup = 1, o.bLayout = 1, o.nLayoutMode = 0; },
                  213,
                  93,
                  121,
                  {0, 0, 4, 4},
                  572,
                  65,
                  95},
        SheetCase{"FourUpKeepsTheSheet",
                  [](OEMDEV& o) { o.bNup = 1, o.nNup = 2; },
                  213,
                  93,
                  121,
                  {0, 0, 4, 4},
                  222,
                  65,
                  93},
        SheetCase{
            "BookletLies", [](OEMDEV& o) { o.nDuplex = 3; }, 215, 121, 93, {0, 0, 4, 4}, 551, 95, 65, 1},
        SheetCase{"BookletTwoUpStands",
                  [](OEMDEV& o) { o.nDuplex = 4, o.bNup = 1, o.nNup = 1; },
                  213,
                  93,
                  121,
                  {0, 0, 4, 4},
                  572,
                  65,
                  95,
                  2},
        SheetCase{"BookletShowsNoStack",
                  [](OEMDEV& o) { o.nDuplex = 3, o.bMusenToji = 1; },
                  215,
                  121,
                  93,
                  {0, 0, 4, 4},
                  551,
                  95,
                  65,
                  1},
        SheetCase{"StackBesideALyingSheet",
                  [](OEMDEV& o) { o.nOrientation = 2, o.bMusenToji = 1; },
                  9968,
                  146,
                  96,
                  {0, 0, 30, 0},
                  219,
                  93,
                  65},
        SheetCase{"StackBelowRightBinding",
                  [](OEMDEV& o) { o.bMusenToji = 1, o.nBinding = 16; },
                  9974,
                  96,
                  146,
                  {0, 0, 10, 30},
                  217,
                  65,
                  93},
        SheetCase{"StackBelowLeftBinding",
                  [](OEMDEV& o) { o.bMusenToji = 1; },
                  9972,
                  96,
                  146,
                  {0, 0, 0, 30},
                  217,
                  65,
                  93},
        SheetCase{"StackWithAnUnknownEdgeShowsNoSheet",
                  [](OEMDEV& o) { o.bMusenToji = 1, o.nBinding = 12; },
                  0,
                  0,
                  0,
                  {},
                  0,
                  0,
                  0},
        SheetCase{
            "UnknownOrientationShowsNoSheet", [](OEMDEV& o) { o.nOrientation = 0; }, 0, 0, 0, {}, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PreviewTest, PosterSheetWithMarginLinesShowsItsTilesThroughTheDocument) {
    Load();
    ViewSheet sheet;
    sheet.S().nOrientation = 2;
    sheet.S().bNup = 1;
    sheet.S().nNup = 8;
    sheet.S().nPosterMarginLine = 1;
    testkit::Picture p = Paint(sheet);
    // The sheet comes out as (61, 78, 182, 171) and the document as (73, 90, 166, 155). The
    // document stays 12 pixels or more inside the sheet, so the outline of 532 survives and its
    // bounds still give the full rectangle.
    const RECT rcSheet = SheetRect(121, 93, {0, 0, 4, 4});
    EXPECT_PRED2(Same, BoundsOf(p, 532), rcSheet) << Str(BoundsOf(p, 532));
    // The document picture 219 is ANDed onto the poster sheet.
    const RECT rcDoc = CentredIn(PageOf(rcSheet, {0, 0, 4, 4}), 93, 65);
    // Where the two pictures overlap, the pixel has neither id's colour: 532 and 219 combine to
    // RGB(64, 33, 130). BoundsOf(p, 219) could not find the document here, so two opposite corners
    // and the pixel just left of it are compared instead.
    EXPECT_EQ(p.At(rcDoc.left, rcDoc.top), ColourOf(532) & ColourOf(219));
    EXPECT_EQ(p.At(rcDoc.right - 1, rcDoc.bottom - 1), ColourOf(532) & ColourOf(219));
    EXPECT_EQ(p.At(rcDoc.left - 1, rcDoc.top), ColourOf(532));
}

TEST_F(PreviewTest, BackgroundCoversExactlyTheInnerRectangle) {
    Load();
    ViewSheet sheet;
    testkit::Picture p = Paint(sheet);
    EXPECT_PRED2(Same, BoundsOf(p, 204), kInner) << Str(BoundsOf(p, 204));
    // The tile is 204 × 200: the second column and the second row are cut at the inner edges.
    EXPECT_EQ(IdAt(p, kInner.right - 1, kInner.bottom - 1), 204u);
    // First pixel of the second tile column, at x = 206; that column is only 235 - 204 = 31 pixels
    // wide.
    EXPECT_EQ(IdAt(p, kInner.left + 204, kInner.top), 204u);
}

TEST_F(PreviewTest, TwoColourBadgeOnlyInTwoColourMode) {
    Load();
    // The index in this list is the nSelectTwoColors value that shows the badge, so the order
    // matters.
    const UINT badges[] = {9956, 9964, 9960, 9962, 9966, 9958, 11150};
    const int H = kInner.bottom - kInner.top;
    // With H = 214 the top is 2 + 27 + 191 / 2 = 124, so the 21 x 27 badge lies at (15, 124, 36,
    // 151).
    const RECT at = {15, kInner.top + 27 + (H - 27 + 4) / 2, 15 + 21,
                     kInner.top + 27 + (H - 27 + 4) / 2 + 27};
    // The value 7 is one past the list: no index equals it, so all seven badges must be absent
    // while the document picture is still drawn.
    for (BYTE colours = 0; colours <= 7; colours++) {
        ViewSheet sheet;
        sheet.S().nColorMode = 2;
        sheet.S().nSelectTwoColors = colours;
        testkit::Picture p = Paint(sheet);
        for (UINT i = 0; i < 7; i++) {
            const RECT shown = BoundsOf(p, badges[i]);
            const RECT expected = i == colours ? at : RECT{0, 0, 0, 0};
            EXPECT_PRED2(Same, shown, expected) << int(colours) << " " << badges[i];
        }
        // Two-colour mode shows the coloured document picture.
        EXPECT_NE(BoundsOf(p, 217).right, 0);
    }
    ViewSheet mono;
    mono.S().nColorMode = 1;
    testkit::Picture p = Paint(mono);
    EXPECT_EQ(BoundsOf(p, 9956).right, 0);
    EXPECT_NE(BoundsOf(p, 260).right, 0) << "the grey document picture";
}

TEST_F(PreviewTest, ZoomChoosesTheFittingEnlargedOrReducedPicture) {
    Load();
    // A4 onto A4: the fitting zoom is 100.
    struct {
        BYTE automatic;
        SHORT scale;
        UINT picture;
    } cases[] = {{1, 50, 217}, {0, 100, 217}, {0, 101, 246}, {0, 99, 230}};
    // The first row shows that the automatic zoom ignores nScale, since 50 still gives the fitting
    // picture. The others step one percent to either side of 100, so the change of picture has no
    // tolerance.
    for (const auto& c : cases) {
        ViewSheet sheet;
        sheet.S().bScaleAuto = c.automatic;
        sheet.S().nScale = c.scale;
        testkit::Picture p = Paint(sheet);
        EXPECT_NE(BoundsOf(p, c.picture).right, 0) << c.scale;
    }
}

TEST_F(PreviewTest, PendingOverrideShowsTheOldValueAndTheSettingsStayByteIdentical) {
    Load();
    ViewSheet sheet;
    // A handler changing the orientation to landscape keeps the old one pending while the change is checked.
    SetOverride(sheet, 1, 1);
    sheet.S().nOrientation = 2;
    SetOverride(sheet, 15, 0x0000044C00000352ull); // sizInUserDefPaperIN, 8 bytes
    // The copy is taken after the orientation and both overrides are set, so the later comparison
    // covers only what Paint does. It would catch a preview that writes pending values into the
    // settings and leaves them there.
    std::vector<BYTE> before(reinterpret_cast<BYTE*>(&sheet.S()),
                             reinterpret_cast<BYTE*>(&sheet.S()) + sizeof(OEMDEV));
    testkit::Picture p = Paint(sheet);
    EXPECT_NE(BoundsOf(p, 213).right, 0) << "the old orientation";
    EXPECT_EQ(BoundsOf(p, 215).right, 0);
    EXPECT_EQ(std::memcmp(before.data(), &sheet.S(), sizeof(OEMDEV)), 0);
    ClearOverride(sheet, 1);
    ClearOverride(sheet, 15);
    // Only the overrides have changed since the first painting, and Paint starts on a new bitmap,
    // so the landscape sheet must come from the settings themselves.
    p = Paint(sheet);
    EXPECT_NE(BoundsOf(p, 215).right, 0) << "the new orientation";
}

TEST_F(PreviewTest, BackupFlagDrawsTheSheetBackupSettings) {
    Load();
    ViewSheet sheet;
    // The whole record is copied first so that the backup differs from the live settings in
    // orientation alone; the sheet picture then tells which of the two was drawn.
    std::memcpy(sheet.Backup(), &sheet.S(), sizeof(OEMDEV));
    sheet.Backup()->nOrientation = 2;
    EXPECT_NE(BoundsOf(Paint(sheet, TRUE), 215).right, 0);
    EXPECT_NE(BoundsOf(Paint(sheet, FALSE), 213).right, 0);
}

} // namespace
