// The bitmaps of WDRX7T_R: every row of the library's source loads with its size and depth, the groups
// hold their counts, images are black wherever their masks are white, and the ids the pages load by
// number exist with the sizes the pages draw them at.
#include "libfixture.hpp"

#include <testkit/gdi.hpp>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

// A mask of 0 means that the row names none, so 0 cannot serve as a mask id.
struct SourceRow {
    int id, w, h, depth;
    int mask = 0; // the mask of an image
};

// The bitmap rows of the library's source (data/resources/WDRX7T_R/bitmaps.imgs).
std::vector<SourceRow> SourceRows() {
    // If the file cannot be opened, getline fails at once and the result is empty. The row count
    // asserted in the first test is what turns that into a failure.
    std::ifstream in(testkit::SourceDir() + "/data/resources/WDRX7T_R/bitmaps.imgs");
    std::vector<SourceRow> rows;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string word, size;
        // Blank lines fail the extraction and other kinds of rows fail the comparison; both are
        // passed over.
        if (!(s >> word) || word != "bitmap")
            continue;
        SourceRow r{};
        // A line "bitmap 500 21x22 8 with 501" gives id 500, w 21, h 22, depth 8 and mask 501. The
        // size is read as one word and split at the x; std::stoi throws if either part does not
        // start with a number.
        s >> r.id >> size >> r.depth;
        r.w = std::stoi(size.substr(0, size.find('x')));
        r.h = std::stoi(size.substr(size.find('x') + 1));
        // Words after the depth are skipped until "with", whose next word is the mask's id, so
        // other attributes may stand before or after it.
        while (s >> word)
            if (word == "with")
                s >> r.mask;
        rows.push_back(r);
    }
    return rows;
}

class Bitmaps : public ResourceLibraryTest {
protected:
    Bitmaps() : ResourceLibraryTest("WDRX7T_R.DLL") {}
    // The pixels of a bitmap as 0x00RRGGBB, rows top-down.
    std::vector<uint32_t> Pixels(int id, int& w, int& h) {
        // When the bitmap does not load, the result is empty and w and h keep the caller's values;
        // callers set them to 0 beforehand so that a failed load shows up as a size of 0 x 0.
        HBITMAP b = LoadBitmapW(module_, MAKEINTRESOURCEW(id));
        std::vector<uint32_t> px;
        if (!b)
            return px;
        BITMAP bm{};
        GetObjectW(b, sizeof bm, &bm);
        w = bm.bmWidth, h = bm.bmHeight;
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = w;
        // A negative height asks for top-down rows; a positive one would deliver the bottom row
        // first.
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        // At 32 bits each pixel fills one uint32_t and rows need no padding, so w * h elements
        // hold the whole image whatever depth the bitmap has.
        bi.bmiHeader.biBitCount = 32;
        px.resize(static_cast<size_t>(w) * h);
        HDC dc = GetDC(nullptr);
        EXPECT_EQ(GetDIBits(dc, b, 0, h, px.data(), &bi, DIB_RGB_COLORS), h) << id;
        ReleaseDC(nullptr, dc);
        DeleteObject(b);
        // The top byte of a 32-bit BI_RGB pixel carries no colour, so it is cleared to let callers
        // compare with 0 and 0xFFFFFF exactly.
        for (uint32_t& p : px)
            p &= 0xFFFFFF;
        return px;
    }
};

TEST_F(Bitmaps, EveryRowLoadsWithItsSizeAndDepth) {
    auto rows = SourceRows();
    // Without this count an empty or shortened list would let the loop below pass while checking
    // too little.
    ASSERT_EQ(rows.size(), 1058u);
    for (const SourceRow& r : rows) {
        SCOPED_TRACE("bitmap " + std::to_string(r.id));
        HBITMAP b = LoadBitmapW(module_, MAKEINTRESOURCEW(r.id));
        ASSERT_NE(b, nullptr);
        BITMAP bm{};
        ASSERT_TRUE(GetObjectW(b, sizeof bm, &bm));
        EXPECT_EQ(bm.bmWidth, r.w);
        EXPECT_EQ(bm.bmHeight, r.h);
        DeleteObject(b);
        // The second load is for the depth: LoadBitmapW gives a bitmap in the display's format,
        // while LR_CREATEDIBSECTION keeps the resource's own bits per pixel. The zero sizes,
        // without LR_DEFAULTSIZE, ask for the actual size.
        HBITMAP d = static_cast<HBITMAP>(
            LoadImageW(module_, MAKEINTRESOURCEW(r.id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
        ASSERT_NE(d, nullptr);
        DIBSECTION ds{};
        // GetObjectW fills a whole DIBSECTION only for a DIB section; for another bitmap it
        // returns the smaller size of BITMAP, so this also proves the kind of bitmap.
        ASSERT_EQ(GetObjectW(d, sizeof ds, &ds), static_cast<int>(sizeof ds));
        EXPECT_EQ(ds.dsBm.bmWidth, r.w);
        EXPECT_EQ(ds.dsBm.bmHeight, r.h);
        EXPECT_EQ(ds.dsBm.bmBitsPixel, r.depth);
        DeleteObject(d);
    }
}

// The bitmap groups of the library, as its description tables them: id ranges and counts.
struct Group {
    // Both ends are inclusive. The count is of ids that exist, not of the numbers spanned: 178 to
    // 186 spans nine numbers but holds 8 bitmaps.
    std::vector<std::pair<int, int>> ranges;
    int count;
};
// The ranges must not overlap and the counts must add up to the library's 1058 bitmaps, because
// the test below sums them. A bitmap added to the library needs a range that covers it and a
// higher count here.
const Group kGroups[] = {
    {{{178, 186}}, 8},
    {{{187, 204}}, 18},
    {{{205, 212}}, 8},
    {{{213, 216}, {529, 540}, {9976, 9987}}, 28},
    {{{217, 306}}, 84},
    {{{307, 326}, {491, 528}}, 58},
    {{{331, 350}}, 20},
    {{{369, 402}, {1082, 1085}}, 38},
    {{{403, 406}, {1088, 1089}}, 6},
    {{{408, 411}}, 4},
    {{{415, 430}, {11000, 11011}, {11048, 11051}}, 32},
    {{{431, 432}}, 2},
    {{{433, 448}, {11022, 11023}, {11062, 11063}}, 20},
    {{{449, 452},
      {1007, 1008},
      {1064, 1065},
      {5190, 5191},
      {6050, 6051},
      {6069, 6072},
      {11100, 11107},
      {11142, 11145}},
     26},
    {{{455, 461}}, 4},
    {{{462, 462}, {6077, 6077}}, 2},
    {{{463, 468}, {11140, 11140}}, 7},
    {{{469, 472}}, 4},
    {{{480, 481}}, 2},
    {{{482, 483}}, 2},
    {{{485, 490}}, 6},
    {{{551, 766}}, 216},
    {{{767, 782}, {11146, 11149}}, 20},
    {{{801, 957}, {1086, 1087}, {1093, 1102}, {11108, 11139}}, 201},
    {{{10036, 10053}}, 18},
    {{{963, 1006}}, 44},
    {{{1012, 1012}, {1015, 1016}, {1019, 1019}}, 4},
    {{{1020, 1047}, {1074, 1081}, {9968, 9975}, {11012, 11021}, {11052, 11053}}, 56},
    {{{1048, 1053}}, 6},
    {{{1063, 1063}, {1067, 1073}}, 8},
    {{{6073, 6076}}, 4},
    {{{9956, 9967}, {11150, 11151}}, 14},
    {{{9988, 10007}, {11064, 11065}}, 22},
    {{{10008, 10031}, {10054, 10061}}, 32},
    {{{10034, 10035}}, 2},
    {{{11024, 11047}, {11054, 11061}}, 32},
};

TEST_F(Bitmaps, TheGroupsHoldTheirCountsAndNothingLiesOutside) {
    std::set<int> ids = ResourceNames(module_, RT_BITMAP);
    EXPECT_EQ(ids.size(), 1058u);
    size_t grouped = 0;
    for (const Group& g : kGroups) {
        int n = 0;
        // Each id adds 1 for every range it falls in, so an id in two ranges would be counted
        // twice.
        for (auto [lo, hi] : g.ranges)
            for (int id : ids)
                n += id >= lo && id <= hi;
        EXPECT_EQ(n, g.count) << "group from " << g.ranges[0].first;
        grouped += n;
    }
    // This finds strays: an id such as 1090, which no range covers, would raise ids.size() but not
    // grouped.
    EXPECT_EQ(grouped, ids.size());
    // Every bitmap is in language 1041.
    for (int id : ids)
        EXPECT_NE(FindResourceExW(module_, RT_BITMAP, MAKEINTRESOURCEW(id), 1041), nullptr) << id;
}

// In the usual masked drawing the mask is ANDed onto the target and the image ORed over it. White
// in the mask keeps the background, and only black in the image then leaves it unchanged; another
// colour there would show as a fringe.
TEST_F(Bitmaps, EveryImageIsBlackWhereverItsMaskIsWhite) {
    int pairs = 0;
    for (const SourceRow& r : SourceRows()) {
        if (!r.mask)
            continue;
        ++pairs;
        int w = 0, h = 0, mw = 0, mh = 0;
        auto image = Pixels(r.id, w, h);
        auto mask = Pixels(r.mask, mw, mh);
        // The loop indexes the mask with the image's positions, so the sizes must agree first. It
        // also stops the test when just one of the two failed to load, since that one still has
        // size 0 x 0.
        ASSERT_EQ(std::make_pair(w, h), std::make_pair(mw, mh)) << r.id;
        size_t bad = 0, white = 0, black = 0;
        for (size_t i = 0; i < image.size(); ++i) {
            if (mask[i] == 0xFFFFFF) {
                ++white;
                // Offending pixels are counted rather than reported singly, which gives one
                // message per image.
                bad += image[i] != 0;
            } else {
                EXPECT_EQ(mask[i], 0u) << "mask " << r.mask << " is neither black nor white";
                ++black;
            }
        }
        EXPECT_EQ(bad, 0u) << "image " << r.id << " with mask " << r.mask;
        // If both bitmaps failed to load, their sizes agree at 0 x 0 and the pixel loop never
        // runs; black is then 0 and this check fails.
        EXPECT_GT(black, 0u) << "mask " << r.mask << " hides nothing";
    }
    // Guards against a silent pass if the source rows stopped yielding masks.
    EXPECT_GT(pairs, 250);
}

// Ids the pages, previews and dialogs load by number, with the size they draw them at.
struct Named {
    int id, w, h;
};
// These sizes are written out by hand, independent of the source rows, so changing a bitmap and
// its row together still fails here. For strips the height covers all cells: 32 x 896 is 28 cells
// of 32 x 32, one below another.
const Named kNamed[] = {
    // balloons, hint area and the Basics page pictures
    {198, 21, 22},
    {199, 21, 22},
    {202, 21, 22},
    {203, 21, 22},
    {403, 21, 22},
    {404, 21, 22},
    {405, 21, 22},
    {406, 21, 22},
    {410, 32, 32},
    {411, 32, 32},
    {192, 32, 32},
    {193, 32, 32},
    {408, 32, 32},
    {409, 32, 32},
    {194, 41, 31},
    {195, 41, 31},
    {196, 41, 31},
    {197, 41, 31},
    {6073, 41, 31},
    {6074, 41, 31},
    {6075, 41, 31},
    {6076, 41, 31},
    {188, 16, 16},
    {189, 16, 16},
    // output-method items and the unavailable mark
    {767, 32, 32},
    {768, 32, 32},
    {769, 32, 32},
    {770, 32, 32},
    {771, 32, 32},
    {772, 32, 32},
    {773, 32, 32},
    {774, 32, 32},
    {777, 32, 32},
    {778, 32, 32},
    {779, 32, 32},
    {780, 32, 32},
    {781, 32, 32},
    {782, 32, 32},
    // check states, user marks, preset strip, swatches
    {10034, 15, 45},
    {10035, 15, 45},
    {482, 16, 32},
    {483, 16, 32},
    {480, 16, 1280},
    {481, 16, 1280},
    {1063, 16, 16},
    {1067, 16, 16},
    {1068, 16, 16},
    {1069, 16, 16},
    {1070, 16, 16},
    {1071, 16, 16},
    {1072, 16, 16},
    {1073, 16, 16},
    // strips of 32 x 32 cells
    {6050, 32, 896},
    {6051, 32, 896},
    {449, 32, 128},
    {450, 32, 128},
    {451, 32, 128},
    {452, 32, 128},
    {6069, 32, 256},
    {6070, 32, 256},
    {6071, 32, 256},
    {6072, 32, 256},
    {178, 32, 160},
    {180, 32, 160},
    {181, 32, 160},
    {182, 32, 160},
    {11142, 32, 256},
    {11143, 32, 256},
    {11100, 32, 96},
    {11101, 32, 96},
    {11104, 32, 64},
    {11105, 32, 64},
    {963, 32, 32},
    {964, 32, 32},
    {965, 32, 32},
    {977, 32, 32},
    {978, 32, 32},
    // the paper preview
    {204, 204, 200},
    {213, 93, 121},
    {214, 93, 121},
    {215, 121, 93},
    {216, 121, 93},
    {9968, 146, 96},
    {9969, 146, 96},
    {9972, 96, 146},
    {9973, 96, 146},
    {9974, 96, 146},
    {9975, 96, 146},
    {9977, 121, 93},
    {9976, 121, 93},
    {9981, 121, 93},
    {9983, 93, 121},
    {9987, 93, 121},
    {530, 121, 93},
    {529, 121, 93},
    {534, 121, 93},
    {536, 93, 121},
    {540, 93, 121},
    {539, 93, 121},
    {9956, 21, 27},
    {9957, 21, 27},
    {11150, 21, 27},
    {11151, 21, 27},
    {219, 93, 65},
    {217, 65, 93},
    {269, 93, 65},
    {294, 65, 93},
    {551, 95, 65},
    {554, 65, 95},
    {560, 95, 65},
    {563, 65, 95},
    {566, 65, 95},
    {766, 65, 95},
    // marks of the preview
    {331, 99, 71},
    {332, 71, 99},
    {11020, 51, 71},
    {11018, 71, 51},
    {433, 115, 5},
    {435, 115, 7},
    {437, 5, 115},
    {439, 7, 115},
    {441, 87, 5},
    {443, 87, 7},
    {445, 5, 87},
    {447, 7, 87},
    {11022, 85, 7},
    {11062, 85, 7},
    {11023, 7, 85},
    {11063, 7, 85},
    {10008, 115, 9},
    {10010, 9, 115},
    {10020, 87, 9},
    {10030, 9, 87},
    {9988, 115, 10},
    {9990, 10, 115},
    {9996, 115, 10},
    {10002, 87, 10},
    {11064, 87, 10},
    {10006, 10, 87},
    {425, 29, 123},
    {11008, 29, 123},
    {423, 25, 123},
    {421, 123, 29},
    {11048, 123, 25},
    {417, 28, 95},
    {415, 24, 95},
    {11000, 24, 95},
    {429, 95, 28},
    {427, 95, 24},
    {11050, 95, 24},
    // page layouts and number glyphs
    {295, 95, 67},
    {296, 67, 95},
    {348, 97, 67},
    {350, 67, 97},
    {297, 1, 65},
    {298, 65, 1},
    {299, 93, 65},
    {300, 65, 93},
    {305, 93, 65},
    {306, 65, 93},
    {334, 97, 1},
    {337, 1, 97},
    {339, 97, 67},
    {346, 67, 97},
    {307, 11, 13},
    {308, 11, 13},
    {321, 11, 13},
    {491, 11, 13},
    {493, 19, 13},
    {494, 19, 13},
    {507, 19, 13},
    {509, 11, 13},
    {527, 19, 13},
    {528, 19, 13},
    {11012, 60, 91},
    {11014, 60, 91},
    {11016, 91, 60},
    {11052, 91, 60},
    // quality pictures and the settings panel
    {369, 144, 135},
    {370, 144, 135},
    {401, 144, 135},
    {1082, 144, 135},
    {1085, 144, 135},
    {801, 39, 34},
    {803, 39, 34},
    {811, 39, 34},
    {1086, 39, 34},
    {867, 39, 34},
    {873, 39, 34},
    {879, 39, 34},
    {897, 39, 34},
    {898, 39, 34},
    {899, 39, 34},
    {900, 39, 34},
    {906, 39, 34},
    {907, 39, 34},
    {909, 39, 34},
    {910, 39, 34},
    {946, 39, 34},
    {956, 39, 34},
    {11108, 39, 34},
    {11110, 39, 34},
    {11122, 39, 34},
    {1088, 32, 32},
};

TEST_F(Bitmaps, EveryIdLoadedByNumberHasTheSizeItIsDrawnAt) {
    for (const Named& n : kNamed) {
        HBITMAP b = LoadBitmapW(module_, MAKEINTRESOURCEW(n.id));
        ASSERT_NE(b, nullptr) << n.id;
        BITMAP bm{};
        GetObjectW(b, sizeof bm, &bm);
        // Comparing pairs reports width and height together; the casts turn the LONG fields into
        // int so that both pairs have the same type.
        EXPECT_EQ(std::make_pair(static_cast<int>(bm.bmWidth), static_cast<int>(bm.bmHeight)),
                  std::make_pair(n.w, n.h))
            << n.id;
        DeleteObject(b);
    }
}

// Works in two passes: the first only assigns positions, since the sheet's height must be known
// before its canvas can be created, and the second draws. The picture is not compared with
// anything; the test fails only if a bitmap does not load, or the canvas cannot be made or saved.
TEST_F(Bitmaps, ContactSheetOfEveryBitmap) {
    // Every bitmap in id order, rows of cells at most 210 pixels wide, on a grey sheet.
    auto rows = SourceRows();
    const int sheetW = 1800;
    int x = 4, y = 4, rowH = 0;
    std::vector<std::tuple<int, int, int>> at;
    for (const SourceRow& r : rows) {
        // Larger bitmaps are cropped, not scaled: a 16 x 1280 strip takes a cell of 16 x 300.
        int w = std::min(r.w, 210), h = std::min(r.h, 300);
        // Cells 210 wide start at 4, 218 and so on in steps of 214; the eighth starts at 1502 and
        // fits, while a ninth at 1716 would need 1930, so it opens a new row below the tallest
        // cell of this one.
        if (x + w + 4 > sheetW)
            x = 4, y += rowH + 4, rowH = 0;
        at.emplace_back(r.id, x, y);
        x += w + 4;
        rowH = std::max(rowH, h);
    }
    // The last row never wrapped, so its height is still missing from y and is added here.
    const int sheetH = y + rowH + 4;
    HDC screen = GetDC(nullptr);
    HDC sheet = CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    // The negative height makes the canvas top-down.
    bi.bmiHeader = {sizeof bi.bmiHeader, sheetW, -sheetH, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP canvas = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(canvas, nullptr);
    HGDIOBJ old = SelectObject(sheet, canvas);
    RECT all{0, 0, sheetW, sheetH};
    HBRUSH grey = CreateSolidBrush(RGB(96, 128, 160));
    FillRect(sheet, &all, grey);
    DeleteObject(grey);
    HDC src = CreateCompatibleDC(screen);
    for (auto [id, cx, cy] : at) {
        HBITMAP b = LoadBitmapW(module_, MAKEINTRESOURCEW(id));
        ASSERT_NE(b, nullptr) << id;
        BITMAP bm{};
        GetObjectW(b, sizeof bm, &bm);
        HGDIOBJ o = SelectObject(src, b);
        // The limits must equal those of the layout pass, or a large bitmap would run over its
        // neighbours.
        BitBlt(sheet, cx, cy, std::min(static_cast<int>(bm.bmWidth), 210),
               std::min(static_cast<int>(bm.bmHeight), 300), src, 0, 0, SRCCOPY);
        // A bitmap cannot be deleted while it is selected into a device context, so the previous
        // one goes back first.
        SelectObject(src, o);
        DeleteObject(b);
    }
    DeleteDC(src);
    std::string path = testkit::BinaryDir() + "/tests/resourcelibs_bitmaps.png";
    // The canvas leaves the sheet's context before it is saved and deleted, as a bitmap can be
    // selected into only one context at a time.
    SelectObject(sheet, old);
    EXPECT_TRUE(testkit::SavePng(canvas, path)) << path;
    DeleteObject(canvas);
    DeleteDC(sheet);
    ReleaseDC(nullptr, screen);
}

} // namespace
