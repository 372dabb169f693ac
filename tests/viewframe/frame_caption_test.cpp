// The size caption: decimal texts, the shortening with an ellipsis, the lines of document and output paper
// for model, user-defined and custom papers, and the caption drawn over a dark preview.
#include "view_fixture.hpp"

#include <drvdefaults.h>

#include "printer/custpaperlists.h"

namespace {

using sheettest::CoreSheet;
using viewtest::ViewTest;

// The default capacity is the size of the local buffer, so a caller may pass less but not more.
std::u16string Decimal(int value, int divisor, int capacity = 32) {
    WCHAR text[32];
    // Filled with # so that a missing terminator shows up as stray characters in the compared
    // text.
    std::fill(std::begin(text), std::end(text), u'#');
    View_FormatDecimal(value, divisor, text, capacity);
    return text;
}

TEST(FormatDecimal, TheExamplesAndTheCapacity) {
    // Trailing zeros go, and a bare point with them: 2970 / 10 is 297 and not 297.0.
    EXPECT_EQ(Decimal(2970, 10), u"297");
    EXPECT_EQ(Decimal(2159, 10), u"215.9");
    EXPECT_EQ(Decimal(850, 100), u"8.5");
    EXPECT_EQ(Decimal(8268, 1000), u"8.268");
    // The zero after the point has to stay: the remainder 50 of 1000 is 050, which gives 0.05 and
    // not 0.5.
    EXPECT_EQ(Decimal(50, 1000), u"0.05");
    EXPECT_EQ(Decimal(1100, 100), u"11");
    EXPECT_EQ(Decimal(7, 1), u"7");
    // The capacity counts the terminator, so 3 leaves room for two characters.
    EXPECT_EQ(Decimal(2159, 10, 3), u"21");
    // A divisor that is not a power of ten still gives as many digits as the power above it.
    EXPECT_EQ(Decimal(105, 50), u"2.05");
    // No division by zero, and a negative value keeps its sign in front.
    EXPECT_EQ(Decimal(12, 0), u"12");
    EXPECT_EQ(Decimal(-25, 10), u"-2.5");
}

// Gives a test a 200 x 120 bitmap in a memory DC with the caption font selected. Text measured in
// dc_ has the size of the drawn caption, because the drawing test passes the same LOGFONT.
class CaptionTest : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        screen_ = GetDC(nullptr);
        dc_ = CreateCompatibleDC(screen_);
        bitmap_ = CreateCompatibleBitmap(screen_, 200, 120);
        old_ = SelectObject(dc_, bitmap_);
        const LOGFONTW lf = Font();
        font_ = CreateFontIndirectW(&lf);
        oldFont_ = SelectObject(dc_, font_);
        // One model paper in each list, so that the lists exist.
        paper_[0] = Entry(9, u"A4", 2100, 2970, 0, 0, 0);
        // The same array serves as both lists. The count of 1 leaves the other slots out until a
        // test fills them and sets the lists again.
        CustPaper_SetSheetLists(core_.Ctx(), paper_, 1, paper_, 1);
    }
    // Undoes SetUp in reverse: font and bitmap leave the DC before they are deleted, and the base
    // class goes last.
    void TearDown() override {
        SelectObject(dc_, oldFont_);
        DeleteObject(font_);
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
        ReleaseDC(nullptr, screen_);
        ViewTest::TearDown();
    }
    static LOGFONTW Font() {
        LOGFONTW lf{};
        lf.lfHeight = -11;
        std::char_traits<char16_t>::copy(lf.lfFaceName, u"Arial", 6);
        return lf;
    }
    // w and l are tenths of a millimetre whatever the unit; a unit of 1 makes the caption show
    // them in inches.
    static PAPERLISTITEM Entry(DWORD id, const char16_t* name, LONG w, LONG l, LONG pw, LONG pl, BYTE unit) {
        PAPERLISTITEM e{};
        e.cbSize = sizeof(e);
        std::strcpy(e.szKey, "Paper");
        e.nPaperId = e.nPaperId2 = id;
        std::char_traits<char16_t>::copy(e.szName, name, std::char_traits<char16_t>::length(name) + 1);
        e.nWidth = w, e.nLength = l, e.nPreciseWidth = pw, e.nPreciseLength = pl, e.byUnit = unit;
        return e;
    }
    // The pair holds the line of the document paper first and that of the output paper second.
    std::pair<std::u16string, std::u16string> Lines() {
        WCHAR first[200] = {}, output[200] = {};
        View_BuildCaptionLines(core_.Ctx(), core_.Oem(), first, output, 200);
        return {first, output};
    }
    PAPERLISTITEM paper_[4] = {};
    HDC screen_ = nullptr, dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr, oldFont_ = nullptr;
    HFONT font_ = nullptr;
};

TEST_F(CaptionTest, TheEllipsisEndsWhatFitsAndStandsAloneWhenNothingDoes) {
    SIZE dots{}, full{}, abc{};
    GetTextExtentPoint32W(dc_, u"...", 3, &dots);
    WCHAR text[32] = u"ABCDEFGHIJKLMNOP";
    GetTextExtentPoint32W(dc_, text, 16, &full);
    GetTextExtentPoint32W(dc_, text, 3, &abc);
    // Room for three letters beside the dots, so the text must be cut but should keep at least one
    // letter.
    const int available = abc.cx + dots.cx + 1;
    View_FitTextEllipsis(dc_, text, 16, full.cx, available);
    std::u16string s = text;
    ASSERT_GE(s.size(), 4u);
    EXPECT_EQ(s.substr(s.size() - 3), u"...");
    const std::u16string kept = s.substr(0, s.size() - 3);
    EXPECT_EQ(std::u16string(u"ABCDEFGHIJKLMNOP").substr(0, kept.size()), kept);
    SIZE keptSize{};
    GetTextExtentPoint32W(dc_, kept.data(), static_cast<int>(kept.size()), &keptSize);
    // The kept letters and the dots have to fit together; how many letters stay is otherwise left
    // open.
    EXPECT_LE(keptSize.cx, available - dots.cx);
    EXPECT_GE(kept.size(), 1u);

    WCHAR narrow[32] = u"ABCDEFGH";
    // Eight letters instead of sixteen, so about half the full width is passed. With room for just
    // the dots, no letter may stay.
    View_FitTextEllipsis(dc_, narrow, 8, full.cx / 2, dots.cx);
    EXPECT_EQ(std::u16string(narrow), u"...");
    // Nothing to measure: no division by zero.
    WCHAR empty[8] = u"";
    View_FitTextEllipsis(dc_, empty, 0, 0, 5);
    EXPECT_EQ(std::u16string(empty), u"...");
    WCHAR zero[8] = u"AB";
    View_FitTextEllipsis(dc_, zero, 2, 0, 0);
    EXPECT_EQ(std::u16string(zero), u"...");
}

TEST_F(CaptionTest, ModelAndUserPapersNameTheirLines) {
    OEMDEV* d = core_.Oem();
    struct Case {
        const char* name;
        void (*set)(OEMDEV*);
        std::u16string first, output;
    } cases[] = {
        {"A4 on itself (356)", [](OEMDEV* d) { d->nPaperSize = 9, d->nOutPaperSize = 356; }, u"210 x 297 mm",
         u"210 x 297 mm"},
        {"A4 on itself (357)", [](OEMDEV* d) { d->nPaperSize = 9, d->nOutPaperSize = 357; }, u"210 x 297 mm",
         u"210 x 297 mm"},
        {"A4 on twice its size", [](OEMDEV* d) { d->nPaperSize = 9, d->nOutPaperSize = 358; },
         u"210 x 297 mm", u"297 x 420 mm"},
        {"A4 on A3", [](OEMDEV* d) { d->nPaperSize = 9, d->nOutPaperSize = 8; }, u"210 x 297 mm",
         u"297 x 420 mm"},
        {"user paper in mm",
         [](OEMDEV* d) {
             d->nPaperSize = 256, d->nOutPaperSize = 357, d->sizInUserDefPaperMM = {2159, 2794};
         },
         u"Custom (215.9x279.4mm)", u"Custom (215.9x279.4mm)"},
        {"user paper in inch",
         [](OEMDEV* d) {
             // These sizes are hundredths of an inch: 850 becomes 8.5 and 1100 becomes 11.
             d->nPaperSize = 256, d->nOutPaperSize = 357, d->byUnitInUserDefPaper = 1,
             d->sizInUserDefPaperIN = {850, 1100};
         },
         u"Custom (8.5x11\")", u"Custom (8.5x11\")"},
        {"A4 on user paper, named from the paper table",
         [](OEMDEV* d) {
             // The output paper has its own size field; the document's is 0 here, so mixing them
             // up would show.
             d->nPaperSize = 9, d->nOutPaperSize = 256, d->sizOutUserDefPaperMM = {1000, 1480};
         },
         u"210 x 297 mm", u"Custom (100x148mm)"},
    };
    // The lists hold A4 alone, so the 297 x 420 for output ids 8 and 358 does not come from them.
    for (const Case& c : cases) {
        // Clears the last case's settings; a setter writes just the fields it needs and relies on
        // the others being 0, such as the unit for millimetres.
        std::memset(d, 0, sizeof(OEMDEV));
        c.set(d);
        auto lines = Lines();
        EXPECT_EQ(lines.first, c.first) << c.name;
        EXPECT_EQ(lines.second, c.output) << c.name;
    }
}

TEST_F(CaptionTest, InchModelsOfThousandthsShowThreeDecimals) {
    GetCmnDcData()->nPaperSizeFigure = 1;
    OEMDEV* d = core_.Oem();
    d->nPaperSize = 256;
    d->nOutPaperSize = 357;
    d->byUnitInUserDefPaper = 1;
    // These are thousandths; read as hundredths, 8268 would come out as 82.68.
    d->sizInUserDefPaperIN = {8268, 11693};
    EXPECT_EQ(Lines().first, u"Custom (8.268x11.693\")");
}

TEST_F(CaptionTest, CustomPapersAtTheLimitsStayInsideThem) {
    ULONGLONG qMin = 0, qMax = 0;
    ASSERT_TRUE(GetUserPaperLimits(UiGetDevOption(core_.Ctx()), GetCmnDcData(), &qMin, &qMax));
    // A limit packs two sizes into 64 bits, the width in the low half and the length in the high
    // half.
    const LONG minW = static_cast<LONG>(qMin & 0xFFFFFFFF), maxL = static_cast<LONG>(qMax >> 32);
    ASSERT_GT(minW, 0);
    // Inch hundredths: at the minimum rounded up, at the maximum truncated, so the caption stays inside them.
    const LONG wUp = (minW * 100 + 253) / 254, lDown = maxL * 100 / 254;
    paper_[1] = Entry(512, u"Narrow", minW, maxL, 0, 0, 1);
    // The same sizes under a server form's id are never at a limit: plain rounding.
    paper_[2] = Entry(0x1001, u"Form", minW, maxL, 0, 0, 1);
    CustPaper_SetSheetLists(core_.Ctx(), paper_, 3, paper_, 3);
    auto text = [](LONG v) {
        WCHAR s[16];
        View_FormatDecimal(v, 100, s, 16);
        return std::u16string(s);
    };
    OEMDEV* d = core_.Oem();
    d->nPaperSize = 512;
    d->nOutPaperSize = 357;
    // A size of 900 is 354.33 hundredths of an inch: rounding up gives (90000 + 253) / 254 = 355,
    // plain rounding 354. A size of 1000 is 393.7: cutting gives 393, plain rounding 394.
    EXPECT_EQ(Lines().first, u"Narrow (" + text(wUp) + u"x" + text(lDown) + u"\")");
    d->nPaperSize = 0x1001;
    EXPECT_EQ(Lines().first,
              u"Form (" + text((minW * 100 + 127) / 254) + u"x" + text((maxL * 100 + 127) / 254) + u"\")");
    // Without the sheet's lists the name stays and the size is 0.
    CustPaper_SetSheetLists(core_.Ctx(), nullptr, 0, nullptr, 0);
    d->nPaperSize = 256;
    // The settings do hold a size, so the 0x0 below comes from the missing lists.
    d->sizInUserDefPaperMM = {2159, 2794};
    EXPECT_EQ(Lines().first, u"Custom (0x0mm)");
}

TEST_F(CaptionTest, TheCaptionDrawsTwoLinesAnArrowAndTheCopies) {
    OEMDEV* d = core_.Oem();
    d->nPaperSize = 9;
    d->nOutPaperSize = 357;
    d->nCopies = 3;
    RECT all{0, 0, 200, 120};
    HBRUSH dark = CreateSolidBrush(RGB(0, 0, 64));
    // The ground is dark, so the pure white pixels counted below come from the caption.
    FillRect(dc_, &all, dark);
    const RECT rc{0, 0, 200, 120};
    LOGFONTW lf = Font();
    View_DrawSizeCaption(dc_, &rc, core_.Ctx(), &lf, FALSE);
    testkit::Picture p = testkit::Snapshot(dc_);
    SIZE x{}, copies{};
    GetTextExtentPoint32W(dc_, u"X", 1, &x);
    GetTextExtentPoint32W(dc_, u"x3", 2, &copies);
    auto whiteIn = [&](int left, int top, int right, int bottom) {
        int n = 0;
        for (int yy = top; yy < bottom; yy++)
            for (int xx = left; xx < right; xx++)
                n += p.At(xx, yy) == RGB(255, 255, 255);
        return n;
    };
    const int line = x.cy;
    EXPECT_GT(whiteIn(2, 2, 200, 2 + line), 0); // first line
    // The arrow: a filled triangle in the square under the first line, shrunk by a quarter of its side.
    const int ax = 2 + x.cx / 4 + line / 4, ay = 2 + line + line / 4, side = line - 2 * (line / 4);
    // With a line height of 16 the quarter is 4, so the arrow's square has a side of 8 and begins
    // 4 pixels below the first line.
    EXPECT_EQ(p.At(ax + side / 2, ay + 1), RGB(255, 255, 255));
    EXPECT_EQ(p.At(ax - 2, ay + side / 2), RGB(0, 0, 64));
    EXPECT_GT(whiteIn(2, 2 + 2 * line, 200, 2 + 3 * line), 0); // third line
    EXPECT_GT(whiteIn(200 - 2 - copies.cx, 120 - 2 - copies.cy, 198, 118), 0);
    // Below the third line just the copies text may appear, so the area to its left has to stay
    // dark.
    EXPECT_EQ(whiteIn(0, 2 + 3 * line + 2, 200 - 2 - copies.cx - 1, 120), 0);
    // The DC keeps its font and mode.
    EXPECT_EQ(GetCurrentObject(dc_, OBJ_FONT), font_);
    EXPECT_EQ(GetBkMode(dc_), OPAQUE);
    DeleteObject(dark);
}

} // namespace
