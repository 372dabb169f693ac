// Every operator writer, with representative attributes, decodes to the same operator and values.
#include <functional>
#include <map>

#include "fake_core.h"
#include "pclxl/xlgstate.h"
#include "pclxl/xlimage.h"
#include "pclxl/xlpage.h"
#include "pclxl/xlpath.h"
#include "pclxl/xltext.h"
#include "pclxl/xltoken.h"

namespace {

// Checks the operator writers one at a time through a table: a case holds a function that calls a
// writer, plus the operator name and attributes the decoder should report. Cases builds the table,
// and the parameterised OperatorTest picks a case by index, runs it on its own fixture, decodes
// the output and compares the last operator as text. Two further tests cover sequences that a
// single-operator case cannot, namely a user stream with a nested body, and image and pattern data
// enclosed by their begin and end operators.
struct OpCase {
    // Also becomes the test name, so names must stay distinct after spaces are turned into
    // underscores.
    const char* name;
    // Receives the device rather than fixed arguments, so a case can set job or writer state
    // before it calls the writer.
    std::function<void(RDPDEV*)> write;
    // The last decoded operator and its attributes as "Name=value" in the order written.
    const char* op;
    // Order matters, because the attributes are joined into one string before the comparison.
    std::vector<std::string> attrs;
};

// Ends each attribute with a semicolon, for example "TxMode=1;", and gives an empty string for an
// operator without attributes. The expected text must be built the same way.
std::string Attrs(const xldec::Operation& op) {
    std::string s;
    for (const auto& a : op.attrs) {
        s += a.name + "=" + a.value.ToString() + ";";
    }
    return s;
}

// Negative coordinates need a signed type; the path cases expect these points as 16-bit signed
// pairs, PointType 3.
const POINTS kPts[3] = {{10, 20}, {-30, 40}, {50, -60}};
// Small enough for one signed byte per coordinate, which the byte case expects to see as PointType
// 1.
const XLPOINT8 kRel[2] = {{1, -2}, {-3, 4}};
// 300 and 400 do not fit in a byte, so the box needs 16-bit coordinates.
const XLBOX16 kBox = {1, 2, 300, 400};

// Builds a new table on every call. The test body and the name generator both index into it, so
// its order has to be the same each time.
std::vector<OpCase> Cases() {
    // Expected values are in the decoder's form, not the caller's. Page scales are passed in
    // millionths, so 500000 reads back as 0.5 and 2500000 as 2.5. Stream and font names read back
    // as character codes, so "CP0" becomes 67, 80, 48.
    return {
        {"BeginSession",
         [](RDPDEV* p) { XlWriteBeginSession(p); },
         "BeginSession",
         {"UnitsPerMeasure=(600, 600)", "Measure=0", "ErrorReport=2"}},
        {"EndSession", [](RDPDEV* p) { XlWriteEndSession(p); }, "EndSession", {}},
        {"OpenDataSource",
         [](RDPDEV* p) { XlWriteOpenDataSource(p); },
         "OpenDataSource",
         {"SourceType=0", "DataOrg=1"}},
        {"CloseDataSource", [](RDPDEV* p) { XlWriteCloseDataSource(p); }, "CloseDataSource", {}},
        {"EndPage", [](RDPDEV* p) { XlWriteEndPage(p, 3); }, "EndPage", {"PageCopies=3"}},
        {"SetPageOrigin",
         [](RDPDEV* p) {
             // The origin writer takes no coordinates and reads them from the writer state, so
             // they must be set before the call. One is negative to check that the sign survives.
             RdGetXlState(p)->sPageOriginX = -100;
             RdGetXlState(p)->sPageOriginY = 250;
             XlWriteSetPageOrigin(p);
         },
         "SetPageOrigin",
         {"PageOrigin=(-100, 250)"}},
        {"SetPageRotation",
         [](RDPDEV* p) { XlWriteSetPageRotation(p, -90); },
         "SetPageRotation",
         {"PageAngle=-90"}},
        {"SetPageScale",
         [](RDPDEV* p) { XlWriteSetPageScale(p, 500000, 2500000); },
         "SetPageScale",
         {"PageScale=(0.5, 2.5)"}},
        {"SetPageDefaultCTM", [](RDPDEV* p) { XlWriteSetPageDefaultCTM(p); }, "SetPageDefaultCTM", {}},
        {"PushGS", [](RDPDEV* p) { XlWritePushGS(p); }, "PushGS", {}},
        {"PopGS", [](RDPDEV* p) { XlWritePopGS(p); }, "PopGS", {}},
        {"ExecStream",
         [](RDPDEV* p) { XlWriteExecStream(p, "CP0"); },
         "ExecStream",
         {"StreamName=[67, 80, 48]"}},
        {"RemoveStream",
         [](RDPDEV* p) { XlWriteRemoveStream(p, "P2"); },
         "RemoveStream",
         {"StreamName=[80, 50]"}},
        {"SetPaintTxMode", [](RDPDEV* p) { XlWriteSetPaintTxMode(p, 1); }, "SetPaintTxMode", {"TxMode=1"}},
        {"SetSourceTxMode", [](RDPDEV* p) { XlWriteSetSourceTxMode(p, 0); }, "SetSourceTxMode", {"TxMode=0"}},
        {"SetROP", [](RDPDEV* p) { XlWriteSetROP(p, 0xCC); }, "SetROP", {"ROP3=204"}},
        {"SetPenWidth", [](RDPDEV* p) { XlWriteSetPenWidth(p, 300); }, "SetPenWidth", {"PenWidth=300"}},
        {"SetLineJoin", [](RDPDEV* p) { XlWriteSetLineJoin(p, 1); }, "SetLineJoin", {"LineJoinStyle=1"}},
        {"SetLineCap", [](RDPDEV* p) { XlWriteSetLineCap(p, 1); }, "SetLineCap", {"LineCapStyle=1"}},
        {"SetFillMode", [](RDPDEV* p) { XlWriteSetFillMode(p, 1); }, "SetFillMode", {"FillMode=1"}},
        {"SetBrushSource null",
         [](RDPDEV* p) { XlWriteSetBrushSource(p, nullptr, 0, 0, 0, 1, TRUE); },
         "SetBrushSource",
         {"NullBrush=0"}},
        {"SetBrushSource RGB",
         [](RDPDEV* p) {
             // With the job's colour mode left as the fixture set it, the three bytes are written
             // as an RGB colour.
             static const BYTE rgb[3] = {10, 20, 30};
             XlWriteSetBrushSource(p, rgb, 0, 0, 0, 1, FALSE);
         },
         "SetBrushSource",
         {"RGBColor=[10, 20, 30]"}},
        {"SetBrushSource grey",
         [](RDPDEV* p) {
             // Must be set before the call: in colour mode 1 the same writer takes a single byte
             // and writes GrayLevel instead of RGBColor.
             p->job.nColorMode = 1;
             static const BYTE g[1] = {77};
             XlWriteSetBrushSource(p, g, 0, 0, 0, 1, FALSE);
         },
         "SetBrushSource",
         {"GrayLevel=77"}},
        {"SetPenSource RGB",
         [](RDPDEV* p) {
             // Black is a real colour here. NullPen comes from the last argument, as the next case
             // shows, and not from zero colour bytes.
             static const BYTE rgb[3] = {0, 0, 0};
             XlWriteSetPenSource(p, rgb, FALSE);
         },
         "SetPenSource",
         {"RGBColor=[0, 0, 0]"}},
        {"SetPenSource null",
         [](RDPDEV* p) { XlWriteSetPenSource(p, nullptr, TRUE); },
         "SetPenSource",
         {"NullPen=0"}},
        {"SetColorSpace",
         [](RDPDEV* p) { XlWriteSetColorSpace(p, 2, nullptr, 0); },
         "SetColorSpace",
         {"ColorSpace=2"}},
        {"SetColorSpace palette",
         [](RDPDEV* p) {
             // Six bytes are two RGB entries. PaletteDepth 2 is the protocol's code for 8 bits per
             // component, not the number of entries.
             static const BYTE pal[6] = {1, 2, 3, 255, 255, 255};
             XlWriteSetColorSpace(p, 2, pal, 6);
         },
         "SetColorSpace",
         {"ColorSpace=2", "PaletteDepth=2", "PaletteData=[1, 2, 3, 255, 255, 255]"}},
        {"SetLineDash solid",
         [](RDPDEV* p) { XlWriteSetLineDash(p, nullptr, XL_SOLID_LINE); },
         "SetLineDash",
         {"SolidLine=0"}},
        {"SetLineDash array",
         [](RDPDEV* p) {
             // The count is in dash elements, not bytes. DashOffset 0 is added by the writer, and
             // the solid case passes XL_SOLID_LINE in place of a count, with no array.
             static const WORD d[2] = {60, 30};
             XlWriteSetLineDash(p, d, 2);
         },
         "SetLineDash",
         {"LineDashStyle=[60, 30]", "DashOffset=0"}},
        {"NewPath", [](RDPDEV* p) { XlWriteNewPath(p); }, "NewPath", {}},
        {"CloseSubPath", [](RDPDEV* p) { XlWriteCloseSubPath(p); }, "CloseSubPath", {}},
        {"PaintPath", [](RDPDEV* p) { XlWritePaintPath(p); }, "PaintPath", {}},
        {"SetCursor", [](RDPDEV* p) { XlWriteSetCursor(p, 123, -456); }, "SetCursor", {"Point=(123, -456)"}},
        {"LinePath one point",
         [](RDPDEV* p) { XlWriteLinePath(p, 1, kPts); },
         "LinePath",
         {"EndPoint=(10, 20)"}},
        {"LinePath points",
         [](RDPDEV* p) { XlWriteLinePath(p, 3, kPts); },
         "LinePath",
         {"NumberOfPoints=3", "PointType=3"}},
        {"BezierPath",
         [](RDPDEV* p) { XlWriteBezierPath(p, 3, kPts); },
         "BezierPath",
         {"NumberOfPoints=3", "PointType=3"}},
        {"LineRelPath bytes",
         [](RDPDEV* p) { XlWriteLineRelPath(p, 2, kRel, XLPT_SBYTE); },
         "LineRelPath",
         {"NumberOfPoints=2", "PointType=1"}},
        {"BezierRelPath words",
         [](RDPDEV* p) { XlWriteBezierRelPath(p, 3, kPts, XLPT_SINT16); },
         "BezierRelPath",
         {"NumberOfPoints=3", "PointType=3"}},
        {"RectanglePath",
         [](RDPDEV* p) { XlWriteRectanglePath(p, 2, &kBox); },
         "RectanglePath",
         {"BoundingBox=(1, 2, 300, 400)"}},
        {"RectanglePath unsigned",
         [](RDPDEV* p) { XlWriteRectanglePathU(p, 2, &kBox, FALSE); },
         "RectanglePath",
         {"BoundingBox=(1, 2, 300, 400)"}},
        {"Rectangle",
         [](RDPDEV* p) { XlWriteRectangle(p, 2, &kBox); },
         "Rectangle",
         {"BoundingBox=(1, 2, 300, 400)"}},
        {"SetClipReplace",
         [](RDPDEV* p) { XlWriteSetClipReplace(p, 1); },
         "SetClipReplace",
         {"ClipRegion=1"}},
        {"SetClipIntersect",
         [](RDPDEV* p) { XlWriteSetClipIntersect(p, 0); },
         "SetClipIntersect",
         {"ClipRegion=0"}},
        {"SetClipRectangle",
         [](RDPDEV* p) { XlWriteSetClipRectangle(p, 0, -5, 0, 100, 200); },
         "SetClipRectangle",
         {"BoundingBox=(-5, 0, 100, 200)", "ClipRegion=0"}},
        {"SetClipRectangleU",
         [](RDPDEV* p) { XlWriteSetClipRectangleU(p, 1, 0, 0, 40000, 200); },
         "SetClipRectangle",
         {"BoundingBox=(0, 0, 40000, 200)", "ClipRegion=1"}},
        {"SetClipToPage", [](RDPDEV* p) { XlWriteSetClipToPage(p); }, "SetClipToPage", {}},
        {"SetClipMode", [](RDPDEV* p) { XlWriteSetClipMode(p, 1); }, "SetClipMode", {"ClipMode=1"}},
        {"BeginFontHeader",
         [](RDPDEV* p) { XlWriteBeginFontHeader(p, "F1"); },
         "BeginFontHeader",
         {"FontName=[70, 49]", "FontFormat=0"}},
        {"ReadFontHeader",
         [](RDPDEV* p) {
             // Only the length shows up as an attribute; the four header bytes travel as data
             // after the operator, so the expected list does not mention them.
             static const BYTE h[4] = {0, 1, 2, 3};
             XlWriteReadFontHeader(p, h, 4);
         },
         "ReadFontHeader",
         {"FontHeaderLength=4"}},
        {"EndFontHeader", [](RDPDEV* p) { XlWriteEndFontHeader(p); }, "EndFontHeader", {}},
        {"BeginChar", [](RDPDEV* p) { XlWriteBeginChar(p, "F1"); }, "BeginChar", {"FontName=[70, 49]"}},
        {"EndChar",
         [](RDPDEV* p) {
             // Marks a character download as open, because this case writes EndChar without having
             // started a character.
             RdGetXlState(p)->dwCharDownloadOpen = 1;
             XlWriteEndChar(p);
         },
         "EndChar",
         {}},
        {"RemoveFont", [](RDPDEV* p) { XlWriteRemoveFont(p, "F1"); }, "RemoveFont", {"FontName=[70, 49]"}},
        {"SetFont",
         [](RDPDEV* p) {
             // Zeroing the structure first clears the rest of the name and the fields not set
             // below.
             XLFONTSELECT f{};
             // Copies four characters without a terminator. The expected FontName has exactly
             // these four codes, so the unused tail of the field must not reach the stream.
             memcpy(f.abName, "Font", 4);
             f.wCharSize = 40;
             f.wSymbolSet = 590;
             XlWriteSetFont(p, &f, FALSE);
         },
         "SetFont",
         {"FontName=[70, 111, 110, 116]", "CharSize=40", "SymbolSet=590"}},
        {"SetCharAngle", [](RDPDEV* p) { XlWriteSetCharAngle(p, 90); }, "SetCharAngle", {"CharAngle=90"}},
        {"SetCharScale",
         [](RDPDEV* p) { XlWriteSetCharScale(p, 1.5f, 2.0f); },
         "SetCharScale",
         {"CharScale=(1.5, 2)"}},
        {"SetCharShear",
         [](RDPDEV* p) { XlWriteSetCharShear(p, 0.25f, 0.0f); },
         "SetCharShear",
         {"CharShear=(0.25, 0)"}},
        {"SetCharBoldValue",
         [](RDPDEV* p) { XlWriteSetCharBoldValue(p, 0.125f); },
         "SetCharBoldValue",
         {"CharBoldValue=0.125"}},
        {"Text",
         [](RDPDEV* p) {
             // One advance per character. The null pointer after it stands for no vertical
             // spacing, so no such attribute is expected.
             static const SHORT dx[2] = {30, 31};
             XlWriteText(p, 0, FALSE, FALSE, FALSE, "AB", dx, nullptr, 2);
         },
         "Text",
         {"TextData=[65, 66]", "XSpacingData=[30, 31]"}},
        {"BeginImage",
         [](RDPDEV* p) {
             // The destination size is the extent of the rectangle, not its corners: 110 - 10 =
             // 100 wide and 70 - 20 = 50 high.
             RECTL r = {10, 20, 110, 70};
             // Depth code 3 of the writer becomes ColorDepth 2, the protocol's value for 8 bits,
             // and the 0 after it becomes ColorMapping.
             XlWriteBeginImage(p, 50, 25, 3, 0, &r);
         },
         "BeginImage",
         {"ColorMapping=0", "ColorDepth=2", "SourceWidth=50", "SourceHeight=25",
          "DestinationSize=(100, 50)"}},
        {"BeginRastPattern",
         [](RDPDEV* p) { XlWriteBeginRastPattern(p, 7, 8, 8, 32, 32, 1, 1); },
         "BeginRastPattern",
         {"ColorMapping=1", "ColorDepth=0", "SourceWidth=8", "SourceHeight=8", "DestinationSize=(32, 32)",
          "PatternDefineID=7", "PatternPersistence=1"}},
        {"SelectPattern",
         [](RDPDEV* p) { XlWriteSelectPattern(p, 9); },
         "SetBrushSource",
         {"PatternSelectID=9"}},
        {"VendorUnique",
         [](RDPDEV* p) { XlWriteVduItems(p, "VDU/194_7/248_129/"); },
         "VendorUnique",
         {"CommentData=7"}},
    };
}

// The parameter is an index into the table returned by Cases, so it must stay below the size of
// that table.
class OperatorTest : public XlTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(OperatorTest, DecodesToTheSameOperatorAndValues) {
    // Has to be a copy. Cases returns a temporary vector that is gone after this statement, and a
    // reference to its element would dangle.
    const OpCase c = Cases()[GetParam()];
    c.write(pdev_);
    xldec::Result r = TakeDecoded();
    ASSERT_TRUE(r.ok) << c.name << "\n" << r.Listing();
    // Stops the test here when nothing was written, since calling back on an empty vector is
    // undefined.
    ASSERT_FALSE(r.ops.empty()) << c.name;
    // Takes the last operator, so a writer may put others in front of it without failing the case.
    const xldec::Operation& op = r.ops.back();
    EXPECT_EQ(op.name, c.op) << c.name;
    std::string want;
    // Repeats the format of Attrs, so a missing, extra or reordered attribute makes the strings
    // differ.
    for (const auto& a : c.attrs) {
        want += a + ";";
    }
    EXPECT_EQ(Attrs(op), want) << c.name << "\n" << r.Listing();
}

// Range leaves out its end value, so the last index is the table size minus one and added cases
// are picked up without a change here.
INSTANTIATE_TEST_SUITE_P(Writers, OperatorTest, ::testing::Range<size_t>(0, Cases().size()),
                         [](const auto& info) {
                             std::string s = Cases()[info.param].name;
                             for (char& ch : s) {
                                 // Test names may hold only letters, digits and underscores, so
                                 // "SetBrushSource null" becomes "SetBrushSource_null". The cast
                                 // is needed because isalnum is undefined for negative char
                                 // values.
                                 if (!isalnum(static_cast<unsigned char>(ch))) {
                                     ch = '_';
                                 }
                             }
                             return s;
                         });

// A user stream: its body is a stream of its own, with its header, split over ReadStream blocks.
TEST_F(XlTest, UserStreamDecodesWithItsBody) {
    // The stream body carries its own header, which is 16 characters long without the terminator;
    // hence the sizeof minus one below.
    const char kHeader[] = ") HP-PCL XL;2;1\n";
    const BYTE kBody[] = {0x85, 0x86}; // NewPath, PaintPath
    XlWriteBeginStream(pdev_, "P1");
    // Writes only the operator and the length. Exactly that many raw bytes must follow, or the
    // decoder would take body bytes for operators.
    XlWriteReadStream(pdev_, sizeof(kHeader) - 1);
    XlWriteRaw(pdev_, kHeader, sizeof(kHeader) - 1);
    XlWriteReadStream(pdev_, sizeof(kBody));
    XlWriteRaw(pdev_, kBody, sizeof(kBody));
    XlWriteEndStream(pdev_);
    XlWriteExecStream(pdev_, "P1");
    std::vector<BYTE> bytes = Take();
    xldec::Options o;
    o.expectHeader = false;
    xldec::Result r = xldec::Decode(bytes, o);
    ASSERT_TRUE(r.ok) << r.Listing();
    EXPECT_EQ(r.Names(), (std::vector<std::string>{"BeginStream", "ReadStream", "ReadStream", "EndStream",
                                                   "ExecStream"}));
    EXPECT_EQ(r.ops[0].At(0x8B).Text(), "P1");
    EXPECT_EQ(r.ops[4].At(0x8B).Text(), "P1");
    EXPECT_EQ(r.ops[1].At(0x8C).Int(), 16);
    EXPECT_FALSE(r.ops[1].shortLength); // ReadStream always takes the four-byte length
    // The body is collected under the stream's name, separately from the outer operators. The
    // header is consumed, so the two bytes of the second block are its only operators.
    ASSERT_EQ(r.streams.size(), 1u);
    EXPECT_EQ(r.streams[0].name, "P1");
    ASSERT_EQ(r.streams[0].ops.size(), 2u);
    EXPECT_EQ(r.streams[0].ops[1].name, "PaintPath");
}

// Image and pattern blocks decode with their data inside their Begin and End operators.
TEST_F(XlTest, ImageBlocksDecodeInsideTheirImage) {
    RECTL r = {0, 0, 4, 2};
    XlWriteBeginImage(pdev_, 4, 2, 3, 1, &r); // 8-bit indexed: rows of 4 bytes
    static const BYTE data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Two rows of four 8-bit pixels make 8 bytes, already a multiple of four per row, so no
    // padding is needed.
    XlWriteReadImage(pdev_, data, 0, 2, 8, 0);
    XlWriteEndImage(pdev_);
    XlWriteBeginRastPattern(pdev_, 3, 8, 2, 8, 2, 1, 1);
    // Eight 1-bit pixels fill one byte, and three zero bytes pad each row to four.
    static const BYTE rows[8] = {0xAA, 0, 0, 0, 0x55, 0, 0, 0};
    XlWriteReadRastPattern(pdev_, rows, 0, 2, 8, 0);
    // Writes two operators, the end of the pattern and the brush selection for id 3, which is why
    // seven names are expected from six calls.
    XlEndRastPatternAndSelect(pdev_, 3);
    xldec::Result res = TakeDecoded();
    ASSERT_TRUE(res.ok) << res.Listing();
    EXPECT_EQ(res.Names(),
              (std::vector<std::string>{"BeginImage", "ReadImage", "EndImage", "BeginRastPattern",
                                        "ReadRastPattern", "EndRastPattern", "SetBrushSource"}));
    EXPECT_EQ(res.ops[1].raster, std::vector<uint8_t>(data, data + 8));
    // The row padding is part of the decoded raster for this uncompressed pattern, so all 8 bytes
    // are compared.
    EXPECT_EQ(res.ops[4].raster, std::vector<uint8_t>(rows, rows + 8));
    EXPECT_EQ(res.ops[6].At(0x08).Int(), 3);
}

} // namespace
