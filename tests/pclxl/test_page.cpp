// Session framing, BeginPage attributes from the templates, EndPage and the template helpers.
#include "fake_core.h"
#include "pclxl/xlpage.h"
#include "pclxl/xltoken.h"
#include "pclxl/xlcompress.h"
#include "pclxl/xlgstate.h"
#include "pclxl/xlimage.h"
#include "pclxl/xlpath.h"
#include "pclxl/xltext.h"

#include <cstring>

namespace {

// Checks page setup by filling template groups and job settings in ctx_, writing a page and
// looking up attributes of the decoded BeginPage. SetUp provides tray, media and paper entries
// shared by the tests, and Page writes and decodes one page. The writer state in ctx_.xl lasts
// from page to page within a test, so consecutive Page calls show which attributes are repeated
// and which are written only on a change. Further tests cover page ends, copies and text helpers,
// and two write complete sessions and decode them with their header.
class PageTest : public XlTest {
protected:
    void SetUp() override {
        XlTest::SetUp();
        // Set to -1, which matches no tray or media type used here, so the first page counts as a
        // change.
        ctx_.xl.sLastTray = -1;
        ctx_.xl.sLastMediaType = -1;
        // Links an option kind and id to the item name that is then looked up in a template group:
        // tray 7 leads to "InTrayAuto" in BP_InTray.
        ctx_.options[{XLOPT_INTRAY, 7}] = "InTrayAuto";
        ctx_.options[{XLOPT_INTRAY, 257}] = "InTray1";
        ctx_.options[{XLOPT_MEDIATYPE, 3}] = "Thick";
        ctx_.paper = XLPAGEPAPER{"A4", 9, 2100, 2970};
    }

    // Decodes one BeginPage and returns it.
    xldec::Operation Page() {
        XlWriteBeginPage(pdev_, &ctx_.setup);
        xldec::Result r = TakeDecoded();
        // These checks do not stop the function, so the return below has to cope with an empty
        // result and hands back a blank operation.
        EXPECT_TRUE(r.ok) << r.Listing();
        EXPECT_FALSE(r.ops.empty());
        return r.ops.empty() ? xldec::Operation{} : r.ops.back();
    }
};

// The stream of a two-page job decodes with its header and the session structure.
TEST_F(PageTest, TwoPageJobIsAValidStream) {
    const char kHeader[] = ") HP-PCL XL;3;0;\n";
    // The size leaves out the terminating zero, so 17 bytes are written; the byte comparison at
    // the end of this test starts at that offset.
    RdWriteOutput(pdev_, kHeader, sizeof(kHeader) - 1);
    XlWriteBeginSession(pdev_);
    XlWriteOpenDataSource(pdev_);
    for (int page = 0; page < 2; page++) {
        XlBeginPage(pdev_);
        XlEndPageJobCopies(pdev_);
    }
    XlWriteCloseDataSource(pdev_);
    XlWriteEndSession(pdev_);
    std::vector<BYTE> bytes = Take();
    xldec::Result r = xldec::Decode(bytes);
    ASSERT_TRUE(r.ok) << r.Listing();
    EXPECT_EQ(r.Names(), (std::vector<std::string>{"BeginSession", "OpenDataSource", "BeginPage", "EndPage",
                                                   "BeginPage", "EndPage", "CloseDataSource", "EndSession"}));
    // Without templates: MediaSource 1 on the first page only, the custom size, no duplex attribute.
    EXPECT_EQ(r.ops[2].At(0x26).Int(), 1);
    EXPECT_EQ(r.ops[4].Find(0x26), nullptr);
    // Unit code 2 means tenths of a millimetre, so 2100 by 2970 is A4.
    EXPECT_EQ(r.ops[2].At(0x30).Int(), 2);
    EXPECT_EQ(r.ops[2].At(0x2F).ToString(), "(2100, 2970)");
    EXPECT_EQ(r.ops[2].Find(0x27), nullptr);
    EXPECT_EQ(r.ops[2].Find(0x34), nullptr);
    EXPECT_EQ(r.ops[2].Find(0x35), nullptr);
    // A page adds the pair 1, 0, so two pages give four calls.
    EXPECT_EQ(ctx_.tileCalls, (std::vector<LONG>{1, 0, 1, 0}));
    // The session operators' exact bytes.
    EXPECT_EQ(ToHex(std::vector<BYTE>(bytes.begin() + 17, bytes.begin() + 17 + 16 + 9)),
              "D1 58 02 58 02 F8 89 C0 00 F8 86 C0 02 F8 8F 41 C0 00 F8 88 C0 01 F8 82 48");
}

struct TrayCase {
    const char* value;
    LONG source;
};

TEST_F(PageTest, TrayItemGivesMediaSource) {
    // Digits are taken as the number itself, a known name is translated, and an unknown name falls
    // back to 1.
    const TrayCase kCases[] = {{"3", 3}, {"eManualFeed", 2}, {"eNoSuchTray", 1}, {"eTray5", 255}};
    for (const TrayCase& c : kCases) {
        SetGroups({{"BP_InTray", {{"InTrayAuto", c.value}}}});
        // Forgets the tray of the previous case; otherwise an unchanged tray could leave out the
        // attribute being tested.
        ctx_.xl.sLastTray = -1;
        xldec::Operation op = Page();
        EXPECT_EQ(op.At(0x26).Int(), c.source) << c.value;
    }
}

struct PaperCase {
    const char* value;
    LONG paperId;
    LONG mediaSize; // -1: custom size
};

TEST_F(PageTest, PaperItemGivesMediaSizeOrCustomSize) {
    // Names and plain numbers both give a media size. An unknown name falls back to the custom
    // size, and so does paper id 256, even with a valid item.
    const PaperCase kCases[] = {{"eA4Paper", 9, 2},
                                {"JISExec", 9, 21},
                                {"11", 9, 11},
                                {"eNoSuchPaper", 9, -1},
                                {"eA4Paper", 256, -1}};
    for (const PaperCase& c : kCases) {
        SetGroups({{"BP_OutPaperSize", {{"A4", c.value}}}});
        ctx_.paper.nPaperId = c.paperId;
        xldec::Operation op = Page();
        // The two ways of giving the size exclude each other, so the absent one is checked as
        // well.
        if (c.mediaSize >= 0) {
            EXPECT_EQ(op.At(0x25).Int(), c.mediaSize) << c.value;
            EXPECT_EQ(op.Find(0x2F), nullptr);
        } else {
            EXPECT_EQ(op.Find(0x25), nullptr) << c.value;
            EXPECT_EQ(op.At(0x2F).ToString(), "(2100, 2970)") << c.value;
        }
    }
}

TEST_F(PageTest, VendorPaperItemReplacesThePaperSize) {
    SetGroups({{"BP_OutPaperSize", {{"A4", "VDU/194_7/248_129/"}}}});
    XlWriteBeginPage(pdev_, &ctx_.setup);
    // Works on raw bytes because Page expects the whole output to decode.
    std::vector<BYTE> bytes = Take();
    ASSERT_GE(bytes.size(), 8u);
    // 194 is 0xC2, the tag of a 32-bit value, here 7; 248 is 0xF8, which introduces attribute 129,
    // or 0x81. The operator byte 46 closes the item.
    EXPECT_EQ(ToHex(std::vector<BYTE>(bytes.begin(), bytes.begin() + 8)), "C2 07 00 00 00 F8 81 46");
    xldec::Options o;
    o.expectHeader = false;
    // The printer reads the page without MediaSize: the decoder of the published protocol refuses it.
    xldec::Result r = xldec::Decode(std::vector<BYTE>(bytes.begin(), bytes.begin() + 8), o);
    ASSERT_TRUE(r.ok) << r.Listing();
    EXPECT_EQ(r.Names(), std::vector<std::string>{"VendorUnique"});
    std::string rest = ToHex(std::vector<BYTE>(bytes.begin() + 8, bytes.end()));
    EXPECT_EQ(rest.find("F8 25"), std::string::npos);
    EXPECT_EQ(rest.find("F8 2F"), std::string::npos);
}

TEST_F(PageTest, MediaTypeNameWrittenOnChange) {
    SetGroups({{"BP_MediaType", {{"Thick", "Heavy1"}}}});
    // Media type 3 leads to the option "Thick", and the template turns that into the name
    // "Heavy1".
    ctx_.setup.nMediaType = 3;
    xldec::Operation op = Page();
    EXPECT_EQ(op.At(0x27).Text(), "Heavy1");
    op = Page();
    EXPECT_EQ(op.Find(0x27), nullptr);
}

TEST_F(PageTest, OrientationCodes) {
    struct {
        BYTE orientation;
        BYTE rotate;
        LONG code;
    } kCases[] = {{1, 0, 0}, {1, 1, 2}, {2, 0, 1}, {2, 1, 3}};
    for (const auto& c : kCases) {
        ctx_.setup.nOrientation = c.orientation;
        ctx_.setup.bRotate180 = c.rotate;
        EXPECT_EQ(Page().At(0x28).Int(), c.code);
    }
}

TEST_F(PageTest, NupPagesKeepTheFirstOrientation) {
    ctx_.job.bNup = TRUE;
    ctx_.job.nNup = 2;
    ctx_.setup.nOrientation = 2;
    EXPECT_EQ(Page().At(0x28).Int(), 1);
    // Alone this orientation would give 0, but the layout in progress keeps the 1 of its first
    // page.
    ctx_.setup.nOrientation = 1;
    EXPECT_EQ(Page().At(0x28).Int(), 1);
    ctx_.xl.wLayoutMarker = 0; // composition clears the marker
    EXPECT_EQ(Page().At(0x28).Int(), 0);
}

TEST_F(PageTest, DuplexAttributes) {
    SetGroups({{"BP_DoubleSides", {}}});
    ctx_.setup.nDuplex = 2;
    // This is a global, not part of ctx_, and must be set before the page is written.
    g_feedAllowed = TRUE;
    xldec::Operation op = Page();
    EXPECT_EQ(op.At(0x35).Int(), 1); // portrait, feed allowed
    op = Page();
    EXPECT_EQ(op.Find(0x35), nullptr); // unchanged
    ctx_.setup.nDuplex = 1;
    // Going back to one side is written as the simplex attribute with value 0, not by leaving out
    // the duplex one.
    EXPECT_EQ(Page().At(0x34).Int(), 0);
    ctx_.largePaper = FALSE;
    ctx_.setup.nDuplex = 2;
    EXPECT_EQ(Page().At(0x34).Int(), 0); // cannot be printed on both sides: simplex on every page
    EXPECT_EQ(Page().At(0x34).Int(), 0);
}

TEST_F(PageTest, EndPageCopiesAndOverride) {
    ctx_.xl.bPageDuplex = 1;
    ctx_.xl.wCopyOverride = 1;
    XlWriteEndPage(pdev_, 3);
    xldec::Result r = TakeDecoded();
    ASSERT_TRUE(r.ok);
    // The override decides the number written, while the counters below still use the 3 copies
    // requested.
    EXPECT_EQ(r.ops[0].At(0x31).Int(), 1);
    EXPECT_EQ(ctx_.xl.lOutputSides, 2 * 3); // side code 2 (even counter), three copies counted
    EXPECT_EQ(ctx_.xl.lPageSides, 2);
    EXPECT_EQ(ctx_.xl.wLastCopies, 3);
}

TEST_F(PageTest, CollatedJobsWriteOneCopyPerPage) {
    ctx_.job.bCollate = TRUE;
    ctx_.job.nCopies = 4;
    XlEndPageJobCopies(pdev_);
    // A collated job repeats whole sets, so a page asks for one copy although nCopies is 4.
    EXPECT_EQ(TakeDecoded().ops[0].At(0x31).Int(), 1);
    ctx_.job.bCollate = FALSE;
    XlEndPageJobCopies(pdev_);
    EXPECT_EQ(TakeDecoded().ops[0].At(0x31).Int(), 4);
}

TEST(ParseDecimal, LowFourBitsByPosition) {
    EXPECT_EQ(XlParseDecimal("0042"), 42u);
    // The space counts as a digit by its low four bits: 0x20 gives 0, so the sum is 1 x 100 + 0 x
    // 10 + 2 = 102.
    EXPECT_EQ(XlParseDecimal("1 2"), 102u);
    EXPECT_EQ(XlParseDecimal(nullptr), 0u);
    EXPECT_EQ(XlParseDecimal("4294967295"), 4294967295u);
    EXPECT_EQ(XlHasNonDigit("123"), 0);
    EXPECT_EQ(XlHasNonDigit("12a"), 1);
    EXPECT_EQ(XlHasNonDigit(""), 0);
    EXPECT_TRUE(XlIsVduText("VDU/1"));
    EXPECT_FALSE(XlIsVduText("VDU"));
}

TEST_F(XlTest, VendorItemsOfEachType) {
    // The string item becomes tag C8, a 16-bit length of 3 (C1 03 00) and its characters. The
    // empty value after 194 is written as zero, and one operator byte, 46, ends the whole list.
    XlWriteVduItems(pdev_, "VDU/200_abc/248_7/999_1/1234_5/194_/248_9/12_");
    // 200: a string; 248: an attribute id; 999 (taken as one byte: 231) and a 4-digit type write nothing;
    // the item without "/" ends the scan.
    ExpectStream("C8 C1 03 00 61 62 63 F8 07 C2 00 00 00 00 F8 09 46");
}

TEST_F(PageTest, DefaultInputPaperReplacesAnUnknownDocumentPaper) {
    ctx_.job.nOutPaperSize = 357;
    ctx_.job.nPaperSize = 77;
    ctx_.job.nDefaultInPaper = 9;
    // The expected size comes from this table entry. The document's 1000 by 1000 must not be used.
    ctx_.paperTable[9] = {2100, 2970};
    ctx_.setup.cxPaper = 1000;
    ctx_.setup.cyPaper = 1000;
    // Clears the A4 size from SetUp, which would otherwise give the same result and hide a failed
    // lookup.
    ctx_.paper = XLPAGEPAPER{};
    ctx_.paper.nPaperId = 256;
    EXPECT_EQ(Page().At(0x2F).ToString(), "(2100, 2970)");
}

} // namespace

namespace {

// One page that uses every group of writers, decoded with the header and the session structure.
TEST_F(PageTest, PageWithEveryKindOfContentIsAValidStream) {
    const char kHeader[] = ") HP-PCL XL;3;0;\n";
    RdWriteOutput(pdev_, kHeader, sizeof(kHeader) - 1);
    XlWriteBeginSession(pdev_);
    XlWriteOpenDataSource(pdev_);
    XlBeginPage(pdev_);
    XlUpdateRop(pdev_, 0, 0xCC);
    static const BYTE kBlack[3] = {0, 0, 0};
    XlWriteSetBrushSource(pdev_, kBlack, 0, 0, 0, 1, FALSE);
    XlWriteSetPenSource(pdev_, nullptr, TRUE);
    XlWriteNewPath(pdev_);
    static const POINTS kPts[3] = {{100, 100}, {200, 100}, {200, 200}};
    XlMoveTo(pdev_, 3, kPts);
    XlWriteLinePath(pdev_, 3, kPts);
    XlWriteCloseSubPath(pdev_);
    XlWritePaintPath(pdev_);
    XLBOX16 clip = {0, 0, 1000, 1000};
    XlSetClipRectangle(pdev_, 0, &clip);
    XLFONTSELECT font{};
    // The name must match the font downloaded below, since the text is drawn with it.
    memcpy(font.abName, "F1", 2);
    font.wCharSize = 40;
    XlWriteBeginFontHeader(pdev_, "F1");
    static const BYTE kFontHeader[8] = {};
    XlWriteReadFontHeader(pdev_, kFontHeader, sizeof(kFontHeader));
    XlWriteEndFontHeader(pdev_);
    BMCHARREC bm = {0, 8, 8, 8, 8};
    static const BYTE kGlyph[8] = {0xFF, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0xFF};
    XlWriteReadChar(pdev_, "F1", kGlyph, sizeof(kGlyph), 'A', nullptr, &bm, TRUE);
    XlWriteEndChar(pdev_);
    XlWriteSetFont(pdev_, &font, FALSE);
    XlWriteSetCharScale(pdev_, 1.0f, 1.0f);
    XlWriteSetCursor(pdev_, 300, 300);
    XlWriteText(pdev_, 0, FALSE, FALSE, FALSE, "AA", nullptr, nullptr, 2);
    // Switches to grey, so the image below has one byte per pixel: 16 x 2 = 32 bytes before
    // compression.
    XlWriteSetColorSpace(pdev_, 1, nullptr, 0);
    RECTL dest = {0, 0, 16, 2};
    XlWriteBeginImage(pdev_, 16, 2, 3, 0, &dest);
    BYTE rows[32];
    memset(rows, 0x40, sizeof(rows));
    BYTE packed[64];
    DWORD n = XlRleEncode(packed, rows, sizeof(rows));
    // Passes the packed length returned by the encoder, not the 32 raw bytes, with compression
    // mode 1 to match.
    XlWriteReadImage(pdev_, packed, 0, 2, n, 1);
    XlWriteEndImage(pdev_);
    static const BYTE kHatch[8] = {0x80, 0x40, 0x20, 0x10, 8, 4, 2, 1};
    XlSetBrush(pdev_, kHatch, 8, 8, 8, FALSE);
    XLBOX16 box = {10, 10, 90, 90};
    XlWriteRectangle(pdev_, 2, &box);
    // Saves the graphics state so that the half scale ends at the matching pop.
    XlWritePushGS(pdev_);
    XlWriteSetPageScale(pdev_, 500000, 500000);
    XlWritePopGS(pdev_);
    XlEndPageJobCopies(pdev_);
    XlWriteCloseDataSource(pdev_);
    XlWriteEndSession(pdev_);
    xldec::Result r = xldec::Decode(Take());
    ASSERT_TRUE(r.ok) << r.Listing();
    // The exact count also catches a writer that silently drops or adds an operator while the
    // stream still decodes.
    EXPECT_EQ(r.ops.size(), 39u) << r.Listing();
}

} // namespace
