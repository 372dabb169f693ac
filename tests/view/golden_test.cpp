// The paper preview with the real image library: each case of the preview's acceptance list against its
// golden picture (pixel-exact, but for the caption band and the watermark cells, where at most 2 % of the
// pixels may differ by more than 16 in a channel), and one contact sheet of all cases to look at
// (preview-contact-sheet.png in the build folder). WDRX7T_UPDATE_GOLDEN=1 rewrites the goldens.
#include "view_fixture.hpp"

#include <cstdlib>
#include <functional>
#include <vector>

namespace {

using viewtest::CentredIn;
using viewtest::Images;
using viewtest::kInner;
using viewtest::kView;
using viewtest::PageOf;
using viewtest::PreviewTest;
using viewtest::SheetRect;
using viewtest::ViewSheet;

// One picture to check: the name becomes the golden's file name and the caption on the contact
// sheet, set changes the settings of a fresh sheet, and watermark widens the area that Compare
// judges loosely.
struct GoldenCase {
    const char* name;
    std::function<void(OEMDEV&)> set;
    bool watermark = false;
};

// Switches the dividing lines and the page border together. A case that wants them to differ has
// to set the flag again after this call, as the grid cases do.
void Nup(OEMDEV& o, BYTE kind, BYTE order, bool borders = true) {
    o.bNup = 1, o.nNup = kind, o.nPageLayout = order, o.bNupBorder_ui = borders, o.bPageBorder = borders;
}

// Changes three fields through a local copy and writes the whole record back, so the rest of the
// watermark keeps the values the sheet came with.
void Watermark(OEMDEV& o, SHORT angle, COLORREF colour, BYTE transparent) {
    o.bWmk = 1;
    WMINFO w;
    std::memcpy(&w, &o.WmkInfo, sizeof(w));
    w.nAngle = angle, w.crColor = colour, w.bBkGrnd = transparent;
    std::memcpy(&o.WmkInfo, &w, sizeof(w));
}

std::vector<GoldenCase> BaseCases() {
    // The order of this list is also the order of the cells on the contact sheet; names must stay
    // unique within a list, since they name the files.
    std::vector<GoldenCase> c = {
        {"a4-portrait", [](OEMDEV&) {}},
        {"a4-landscape", [](OEMDEV& o) { o.nOrientation = 2; }},
        {"user-paper-mm",
         [](OEMDEV& o) {
             // The two user-defined sizes are stored in different types, SHORTSIZE here and SIZE
             // in the inch case, so the local's type must match its member for sizeof to copy the
             // right number of bytes.
             o.nPaperSize = 256, o.byUnitInUserDefPaper = 0;
             SHORTSIZE s = {1820, 2570};
             std::memcpy(&o.sizInUserDefPaperMM, &s, sizeof(s));
         }},
        {"user-paper-inch",
         [](OEMDEV& o) {
             o.nPaperSize = 256, o.byUnitInUserDefPaper = 1, o.nOrientation = 2;
             SIZE s = {850, 1100};
             std::memcpy(&o.sizInUserDefPaperIN, &s, sizeof(s));
         }},
    };
    static const char* const kTwoUp[8] = {
        "2up-portrait-order0",  "2up-portrait-order1",  "2up-portrait-order2",  "2up-portrait-order3",
        "2up-landscape-order0", "2up-landscape-order1", "2up-landscape-order2", "2up-landscape-order3"};
    // The names describe the sheet, not the pages: two-up turns the sheet, so orientation 2
    // belongs to the portrait names. For i = 5 this gives orientation 1 and order 1,
    // "2up-landscape-order1".
    for (BYTE i = 0; i < 8; i++)
        c.push_back({kTwoUp[i], [i](OEMDEV& o) { o.nOrientation = i < 4 ? 2 : 1, Nup(o, 1, i % 4); }});
    static const char* const kGrids[16] = {"4up-order4",  "4up-order5",  "4up-order6",  "4up-order7",
                                           "6up-order4",  "6up-order5",  "6up-order6",  "6up-order7",
                                           "9up-order4",  "9up-order5",  "9up-order6",  "9up-order7",
                                           "16up-order4", "16up-order5", "16up-order6", "16up-order7"};
    // The index encodes both choices and must match the order of the names: i = 6 gives nNup 2 + 6
    // / 4 = 3 and order 4 + 6 % 4 = 6, "6up-order6".
    for (BYTE i = 0; i < 16; i++) {
        c.push_back({kGrids[i], [i](OEMDEV& o) {
                         Nup(o, static_cast<BYTE>(2 + i / 4), static_cast<BYTE>(4 + i % 4));
                         // Has to follow Nup, which has just set this flag to the same value as
                         // the dividing lines.
                         o.bPageBorder = i % 2; // lines alone, then lines and frame
                     }});
    }
    static const char* const kKinds[4] = {"combination-kind0", "combination-kind1", "combination-kind2",
                                          "combination-kind3"};
    // All four kinds use the four-up grid in order 4, so only the combination mode differs between
    // these pictures.
    for (BYTE m = 0; m < 4; m++)
        c.push_back({kKinds[m], [m](OEMDEV& o) { Nup(o, 2, 4), o.bLayout = 1, o.nLayoutMode = m; }});
    std::vector<GoldenCase> more = {
        {"combination-portrait-kind2",
         [](OEMDEV& o) { o.nOrientation = 2, Nup(o, 2, 5), o.bLayout = 1, o.nLayoutMode = 4; }},
        {"booklet-order2", [](OEMDEV& o) { o.nDuplex = 3, o.nBookletOrder = 2, o.bBookletBorder = 1; }},
        {"booklet-order4",
         [](OEMDEV& o) {
             o.nOrientation = 2, o.nDuplex = 3, o.nBookletOrder = 4, o.bBookletBorder = 1, o.bStaple = 1;
         }},
        {"booklet-9up-folded", [](OEMDEV& o) { o.nDuplex = 4, Nup(o, 4, 4), o.bCenterStapleFold = 1; }},
        {"poster-2x2", [](OEMDEV& o) { o.bNup = 1, o.nNup = 7; }},
        {"poster-3x3-margin", [](OEMDEV& o) { o.bNup = 1, o.nNup = 8, o.nPosterMarginLine = 1; }},
        {"poster-4x4-margin-landscape",
         [](OEMDEV& o) { o.nOrientation = 2, o.bNup = 1, o.nNup = 9, o.nPosterMarginLine = 1; }},
        {"binding-right-margin", [](OEMDEV& o) { o.nBinding = 16, o.bBinding = 1; }},
        {"binding-top-landscape", [](OEMDEV& o) { o.nOrientation = 2, o.nBinding = 17; }},
        {"punch-2-left", [](OEMDEV& o) { o.bPunch = 1, o.nPunchNum = 1; }},
        {"punch-4-top-landscape",
         [](OEMDEV& o) { o.nOrientation = 2, o.nBinding = 17, o.bPunch = 1, o.nPunchNum = 12; }},
        {"staple-left-top", [](OEMDEV& o) { o.bStaple = 1, o.nStapleMode = 1; }},
        {"staple-two-right-landscape",
         [](OEMDEV& o) { o.nOrientation = 2, o.nBinding = 16, o.bStaple = 1, o.nStapleMode = 6; }},
        {"staple-centre", [](OEMDEV& o) { o.bStaple = 1, o.nStapleMode = 8; }},
        {"stapleless-landscape",
         [](OEMDEV& o) { o.nOrientation = 2, o.bMusenToji = 1, o.bStaple = 1, o.nStapleMode = 1; }},
        {"stapleless-portrait-left", [](OEMDEV& o) { o.bMusenToji = 1; }},
        {"stapleless-portrait-right", [](OEMDEV& o) { o.bMusenToji = 1, o.nBinding = 16; }},
        {"page-turn-left", [](OEMDEV& o) { o.nDuplex = 2; }},
        {"page-turn-top-mono",
         [](OEMDEV& o) { o.nOrientation = 2, o.nDuplex = 2, o.nBinding = 17, o.nColorMode = 1; }},
        {"watermark-0", [](OEMDEV& o) { Watermark(o, 0, RGB(255, 0, 0), 0); }, true},
        {"watermark-45", [](OEMDEV& o) { Watermark(o, 45, RGB(0, 0, 255), 0); }, true},
        {"watermark-minus30", [](OEMDEV& o) { Watermark(o, -30, RGB(0, 128, 0), 0); }, true},
        {"watermark-370", [](OEMDEV& o) { Watermark(o, 370, RGB(255, 0, 0), 0); }, true},
        {"watermark-transparent", [](OEMDEV& o) { Watermark(o, 0, RGB(0, 0, 0), 1); }, true},
        {"watermark-mono-4up",
         [](OEMDEV& o) { o.nColorMode = 1, Nup(o, 2, 4), Watermark(o, 0, RGB(255, 0, 0), 0); }, true},
        {"two-colour-badge", [](OEMDEV& o) { o.nColorMode = 2, o.nSelectTwoColors = 1; }},
        {"overlay-form", [](OEMDEV& o) { o.nOverlay_Switch_op = 2; }},
        {"zoom-enlarged", [](OEMDEV& o) { o.bScaleAuto = 0, o.nScale = 150; }},
    };
    // Appended behind the 32 cases built above, which makes 60 in this list.
    c.insert(c.end(), more.begin(), more.end());
    return c;
}

// The picture's differences from its golden: exact outside the caption band and the watermark cells.
std::string Compare(const testkit::Picture& a, const testkit::Picture& golden, bool watermark) {
    // The loops below read both pictures with the coordinates of the first, so pictures of
    // different size must not get that far.
    if (a.width != golden.width || a.height != golden.height)
        return "size differs";
    // The caption band is the top 27 rows of the inner area; text is drawn there in every case, so
    // it is loose even without a watermark.
    const RECT band = {kInner.left, kInner.top, kInner.right, kInner.top + 27};
    // This empty rectangle contains no pixel, so without a watermark inCells stays false
    // everywhere.
    RECT cells = {0, 0, 0, 0};
    if (watermark) // every layout box lies within the page part of the sheet picture
        cells = kInner;
    // exact counts differing pixels where none is allowed; loose counts the clearly different ones
    // among the looseTotal pixels of the tolerant areas.
    size_t exact = 0, loose = 0, looseTotal = 0;
    for (int y = 0; y < a.height; y++) {
        for (int x = 0; x < a.width; x++) {
            const COLORREF p = a.At(x, y), q = golden.At(x, y);
            const bool inBand = x >= band.left && x < band.right && y >= band.top && y < band.bottom;
            const bool inCells = x >= cells.left && x < cells.right && y >= cells.top && y < cells.bottom;
            if (inBand || inCells) {
                looseTotal++;
                // One channel is enough to count the pixel, and the pixel counts once however many
                // channels are off: 100 against 116 still passes, 100 against 117 does not.
                loose += std::abs(int(GetRValue(p)) - int(GetRValue(q))) > 16 ||
                         std::abs(int(GetGValue(p)) - int(GetGValue(q))) > 16 ||
                         std::abs(int(GetBValue(p)) - int(GetBValue(q))) > 16;
            } else {
                exact += p != q;
            }
        }
    }
    std::string why;
    if (exact)
        why += std::to_string(exact) + " pixels differ outside the text; ";
    // The 2 % limit in whole numbers: of 1000 loose pixels 20 may be off (20 * 50 = 1000), while
    // 21 fail.
    if (looseTotal && loose * 50 > looseTotal)
        why += std::to_string(loose) + " of " + std::to_string(looseTotal) + " text pixels differ";
    // An empty text means the pictures match; Run relies on that.
    return why;
}

// Keeps one contact sheet across several calls of Run. It is created with the first painted case,
// and SaveContactSheet writes and releases it, so that call belongs after the last Run.
class Goldens : public PreviewTest {
protected:
    // Paints the cases, compares each with its golden (or writes it) and adds it to the contact sheet.
    void Run(const std::vector<GoldenCase>& cases, const char* prefix) {
        // The variable is tested for null first because a std::string must not be built from a
        // null pointer; a value other than "1" leaves the goldens alone.
        const bool update =
            std::getenv("WDRX7T_UPDATE_GOLDEN") && std::string(std::getenv("WDRX7T_UPDATE_GOLDEN")) == "1";
        for (const GoldenCase& c : cases) {
            // A new sheet for each case, so no setting carries over from the one before.
            ViewSheet sheet;
            c.set(sheet.S());
            // The prefix separates lists that reuse a name: "booklet-order2" occurs both in the
            // base cases and in the list without the printer's booklet, and each needs its own
            // golden.
            const std::string name = std::string(prefix) + c.name;
            const std::string path = std::string(VIEW_GOLDENS) + "/" + name + ".png";
            testkit::Picture p = Paint(sheet, FALSE, kView, [&](HDC dc) {
                if (update)
                    testkit::SavePng(dc, path);
                AddToContactSheet(dc, name);
            });
            // An updating run compares nothing, but it still fills the contact sheet, so the new
            // goldens can be looked at.
            if (update)
                continue;
            testkit::Picture golden;
            // A golden that can't be loaded ends this Run and skips the rest of its list; the test
            // body then carries on with the next Load and Run.
            ASSERT_TRUE(testkit::LoadPng(path, golden)) << "no golden " << path;
            const std::string why = Compare(p, golden, c.watermark);
            if (!why.empty()) {
                // Painted a second time with the same settings just to get a DC to save from, so
                // the picture is written for failed cases only.
                Paint(sheet, FALSE, kView, [&](HDC dc) {
                    testkit::SavePng(dc, std::string(VIEW_PICTURES) + "/" + name + ".actual.png");
                });
            }
            EXPECT_EQ(why, "") << name;
        }
    }
    void AddToContactSheet(HDC dc, const std::string& name) {
        if (!contact_) {
            BITMAPINFO bi = {};
            bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
            bi.bmiHeader.biWidth = kColumns * kCellW;
            // A negative height makes the DIB top-down, with its first row at the top of the
            // sheet.
            bi.bmiHeader.biHeight = -kRows * kCellH;
            bi.bmiHeader.biPlanes = 1;
            bi.bmiHeader.biBitCount = 24;
            void* bits = nullptr;
            contact_ = CreateCompatibleDC(nullptr);
            bitmap_ = CreateDIBSection(contact_, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
            // The bitmap the DC came with is kept, because it has to be selected back before
            // bitmap_ can be deleted.
            old_ = SelectObject(contact_, bitmap_);
            RECT all = {0, 0, kColumns * kCellW, kRows * kCellH};
            FillRect(contact_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        }
        // Cells fill row by row: case 23 lands in column 3 of row 2, at x = 735 and y = 476.
        const int x = (count_ % kColumns) * kCellW, y = (count_ / kColumns) * kCellH;
        count_++;
        BitBlt(contact_, x, y, kView.right, kView.bottom, dc, 0, 0, SRCCOPY);
        // Widens the name character by character, which is right for ASCII names only.
        std::u16string text(name.begin(), name.end());
        TextOutW(contact_, x + 2, y + kView.bottom + 2, reinterpret_cast<LPCWSTR>(text.c_str()),
                 static_cast<int>(text.size()));
    }
    void SaveContactSheet() {
        if (!contact_)
            return;
        EXPECT_TRUE(testkit::SavePng(contact_, std::string(VIEW_PICTURES) + "/preview-contact-sheet.png"));
        // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back
        // first.
        SelectObject(contact_, old_);
        DeleteObject(bitmap_);
        DeleteDC(contact_);
        // Makes a second call do nothing, as when no case was painted.
        contact_ = nullptr;
    }
    // Room for 80 cells; the test's three lists use 60 + 3 + 8 = 71. Raise kRows before adding
    // more than nine cases, or the last ones fall outside the bitmap. A cell is larger than the
    // view, which leaves space for the caption below the picture.
    static constexpr int kColumns = 10, kRows = 8, kCellW = 245, kCellH = 238;
    HDC contact_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    int count_ = 0;
};

TEST_F(Goldens, EveryCaseMatchesItsGoldenWithTheRealImages) {
    Load(Images::Real);
    Run(BaseCases(), "");
    // Each Load changes the printer options for the lists that follow it, so it must stand
    // directly before the Run it belongs to.
    Load(Images::Real, {{"BookletPrint", "Disable"}});
    Run({{"booklet-order2",
          [](OEMDEV& o) { o.nDuplex = 3, o.nBookletOrder = 2, o.nBinding = 16, o.bBookletBorder = 1; }},
         {"booklet-portrait",
          [](OEMDEV& o) { o.nOrientation = 2, o.nDuplex = 3, o.nBinding = 16, o.bStaple = 1; }},
         {"booklet-4up-borders", [](OEMDEV& o) { o.nDuplex = 3, Nup(o, 2, 4), o.bBookletBorder = 1; }}},
        "no-printer-booklet-");
    Load(Images::Real, {{"BindingEdge", "4Bind"}});
    std::vector<GoldenCase> bands;
    static const char* const kBands[8] = {"band-0", "band-1", "band-2-margin", "band-3-margin",
                                          "band-4", "band-5", "band-6-margin", "band-7-margin"};
    for (BYTE b = 0; b < 8; b++) {
        bands.push_back({kBands[b], [b](OEMDEV& o) {
                             o.nOrientation = (b == 2 || b == 3 || b == 4 || b == 5) ? 2 : 1;
                             // The binding margin is on for b = 2, 3, 6 and 7, as the names say: b
                             // = 6 gives 6 / 2 = 3, which is odd, and b = 5 gives 2, which is
                             // even.
                             o.nBinding = b, o.bBinding = (b / 2) % 2;
                             o.bStaple = 1, o.nStapleMode = 1;
                         }});
    }
    Run(bands, "4bind-");
    SaveContactSheet();
}

} // namespace
