// Token writers, the operator numbering and the numeric conversions.
#include <cmath>
#include <cstring>

#include "fake_core.h"
#include "pclxl/xltoken.h"

namespace {

using Writer = void (*)(RDPDEV*);

// One writer call and the exact stream it must produce. The lambdas capture nothing, so they
// convert to the plain Writer pointer; an empty hex text means that the call writes nothing.
struct TokenCase {
    const char* name;
    Writer write;
    const char* hex;
};

const BYTE kFive[5] = {'H', 'e', 'l', 'l', 'o'};
// Values with two different bytes expose the byte order: 0x0203 must appear as 03 02, and in the
// signed array 300 (0x012C) as 2C 01.
const WORD kThree[3] = {1, 0x0203, 0xFFFF};
const SHORT kTwo[2] = {-1, 300};

// Scalars, pairs and boxes are a type tag followed by their values, low byte first: 600 is 0x0258,
// hence 58 02. Arrays put a 16-bit count with its own tag (C1) between the array tag and the
// elements. Operator numbers without a code, or beyond the table, produce no byte at all.
const TokenCase kTokenCases[] = {
    {"ubyte", [](RDPDEV* p) { XlWriteUByte(p, 0x28, FALSE); }, "C0 28"},
    {"ubyte attribute", [](RDPDEV* p) { XlWriteUByte(p, 0x28, TRUE); }, "F8 28"},
    {"uint16", [](RDPDEV* p) { XlWriteUInt16(p, 0x1234, FALSE); }, "C1 34 12"},
    {"uint16 attribute", [](RDPDEV* p) { XlWriteUInt16(p, 0x0102, TRUE); }, "F9 02 01"},
    {"sint16", [](RDPDEV* p) { XlWriteSInt16(p, -2); }, "C3 FE FF"},
    {"uint32", [](RDPDEV* p) { XlWriteUInt32(p, 0x01020304); }, "C2 04 03 02 01"},
    {"real32", [](RDPDEV* p) { XlWriteReal32(p, 1.0f); }, "C5 00 00 80 3F"},
    {"uint16_xy", [](RDPDEV* p) { XlWriteUInt16XY(p, 600, 1200); }, "D1 58 02 B0 04"},
    {"sint16_xy", [](RDPDEV* p) { XlWriteSInt16XY(p, -1, 2); }, "D3 FF FF 02 00"},
    {"real32_xy", [](RDPDEV* p) { XlWriteReal32XY(p, 0.5f, -2.0f); }, "D5 00 00 00 3F 00 00 00 C0"},
    {"real32_xy bits", [](RDPDEV* p) { XlWriteReal32XYBits(p, 0x3F800000, 0x40200000); },
     "D5 00 00 80 3F 00 00 20 40"},
    {"uint16_box", [](RDPDEV* p) { XlWriteUInt16Box(p, 1, 2, 3, 0xFFFF); }, "E1 01 00 02 00 03 00 FF FF"},
    {"sint16_box", [](RDPDEV* p) { XlWriteSInt16Box(p, -1, 0, 1, 2); }, "E3 FF FF 00 00 01 00 02 00"},
    {"string", [](RDPDEV* p) { XlWriteUByteArray(p, kFive, 5); }, "C8 C1 05 00 48 65 6C 6C 6F"},
    {"uint16_array", [](RDPDEV* p) { XlWriteUInt16Array(p, kThree, 3); }, "C9 C1 03 00 01 00 03 02 FF FF"},
    {"sint16_array", [](RDPDEV* p) { XlWriteSInt16Array(p, kTwo, 2); }, "CB C1 02 00 FF FF 2C 01"},
    {"raw", [](RDPDEV* p) { XlWriteRaw(p, kFive, 2); }, "48 65"},
    {"operator", [](RDPDEV* p) { XlWriteOperator(p, XLOP_VENDORUNIQUE); }, "46"},
    {"operator without code", [](RDPDEV* p) { XlWriteOperator(p, 11); }, ""},
    {"operator out of range", [](RDPDEV* p) { XlWriteOperator(p, 200); }, ""},
};

// GoogleTest finds this function by argument-dependent lookup and uses it to show the parameter;
// without it a failure would print the raw bytes of the struct.
void PrintTo(const TokenCase& c, std::ostream* os) {
    *os << c.name;
}

// The parameter interface is added separately because XlTest already brings in the test base
// class, which TestWithParam would inherit a second time.
class TokenTest : public XlTest, public ::testing::WithParamInterface<TokenCase> {};

TEST_P(TokenTest, WritesThePublishedBytes) {
    GetParam().write(pdev_);
    EXPECT_EQ(ToHex(Take()), ToHex(HexBytes(GetParam().hex)));
}

// GoogleTest accepts only letters, digits and underscores in these names, so "uint16 attribute"
// becomes "uint16_attribute". Names must remain distinct after the replacement, which matters when
// a case is added.
INSTANTIATE_TEST_SUITE_P(Tokens, TokenTest, ::testing::ValuesIn(kTokenCases), [](const auto& info) {
    std::string s = info.param.name;
    for (char& c : s) {
        // The cast is needed because isalnum is undefined for negative char values other than EOF.
        if (!isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return s;
});

// Every number the writer uses names the published operator: its code decodes to that name.
TEST(OperatorNumbers, MatchThePublishedOperators) {
    // The numbers are indexes into g_abXlOperatorCodes, not stream bytes: LinePath is number 128
    // but goes out as 9B. A shifted table entry would make a writer emit a different operator,
    // which the decoder's name reveals.
    const std::pair<int, const char*> kUsed[] = {
        {0, "BeginSession"},
        {1, "EndSession"},
        {2, "BeginPage"},
        {3, "EndPage"},
        {6, "OpenDataSource"},
        {7, "CloseDataSource"},
        {23, "BeginFontHeader"},
        {24, "ReadFontHeader"},
        {25, "EndFontHeader"},
        {27, "BeginChar"},
        {28, "ReadChar"},
        {30, "EndChar"},
        {31, "RemoveFont"},
        {41, "BeginStream"},
        {42, "ReadStream"},
        {43, "EndStream"},
        {44, "ExecStream"},
        {45, "PopGS"},
        {46, "PushGS"},
        {47, "SetClipReplace"},
        {48, "SetBrushSource"},
        {57, "SetCharAngle"},
        {58, "SetCharScale"},
        {60, "SetCharShear"},
        {71, "SetClipIntersect"},
        {72, "SetClipRectangle"},
        {73, "SetClipToPage"},
        {74, "SetColorSpace"},
        {81, "SetCursor"},
        {82, "SetCursorRel"},
        {85, "SetFillMode"},
        {86, "SetFont"},
        {87, "SetLineDash"},
        {88, "SetLineCap"},
        {89, "SetLineJoin"},
        {91, "SetPageDefaultCTM"},
        {92, "SetPageOrigin"},
        {93, "SetPageRotation"},
        {94, "SetPageScale"},
        {95, "SetPaintTxMode"},
        {96, "SetPenSource"},
        {105, "SetPenWidth"},
        {106, "SetROP"},
        {107, "SetSourceTxMode"},
        {108, "SetCharBoldValue"},
        {109, "SetClipMode"},
        {112, "CloseSubPath"},
        {114, "NewPath"},
        {115, "PaintPath"},
        {120, "BezierPath"},
        {122, "BezierRelPath"},
        {128, "LinePath"},
        {129, "LineRelPath"},
        {132, "Rectangle"},
        {133, "RectanglePath"},
        {142, "Text"},
        {145, "BeginImage"},
        {146, "ReadImage"},
        {147, "EndImage"},
        {153, "BeginRastPattern"},
        {154, "ReadRastPattern"},
        {158, "EndRastPattern"},
        {163, "RemoveStream"},
        {164, "VendorUnique"},
    };
    for (const auto& [number, name] : kUsed) {
        EXPECT_STREQ(xldec::OperatorName(g_abXlOperatorCodes[number]), name) << "number " << number;
    }
}

// An input in millionths and the bit pattern of the expected single-precision result; 2500000
// stands for 2.5, which is 0x40200000.
struct RealCase {
    LONG micro;
    DWORD bits;
};

const RealCase kRealCases[] = {
    {0, 0x00000000},      {1000000, 0x3F800000}, {-500000, 0xBF000000}, {2500000, 0x40200000},
    {100000, 0x3DCCCCCD}, {333333, 0x3EAAAAA0},  {1, 0x358637BE},       {31999999, 0x42000000},
};

TEST(MicroToReal32, ReproducesTheExamples) {
    for (const RealCase& c : kRealCases) {
        EXPECT_EQ(XlMicroToReal32(c.micro), c.bits) << c.micro;
    }
}

// The examples tell the conversion from a cast: nearest rounding misses several of them.
TEST(MicroToReal32, DiffersFromNearestRounding) {
    int differ = 0;
    for (const RealCase& c : kRealCases) {
        float f = static_cast<float>(static_cast<double>(c.micro) / 1000000.0);
        // Copying the bytes reads the pattern without breaking the aliasing rules.
        DWORD bits;
        memcpy(&bits, &f, 4);
        differ += bits != c.bits;
    }
    EXPECT_GE(differ, 3);
}

// Away-from-zero rounding: never below the exact value in magnitude, at most one unit above.
TEST(MicroToReal32, RoundsAwayFromZeroWithinOneUnit) {
    for (LONG m : {7, 123457, 999999, 1000001, 3333333, 65432101, 2147483647, -2147483647, -7654321}) {
        DWORD bits = XlMicroToReal32(m);
        float f;
        memcpy(&f, &bits, 4);
        double exact = m / 1000000.0;
        EXPECT_GE(std::fabs(static_cast<double>(f)), std::fabs(exact)) << m;
        // The neighbour toward zero has the smaller magnitude for either sign. If it is already
        // below the exact value while f is not, f is the smallest float that reaches it.
        float below = std::nextafter(f, 0.0f);
        EXPECT_LT(std::fabs(static_cast<double>(below)), std::fabs(exact)) << m;
    }
}

// Fractions round up, so the length of (1, 1), about 1.41, gives 2, and the sign of either side is
// irrelevant.
TEST(IntHypot, IsTheCeilingOfTheLength) {
    EXPECT_EQ(XlIntHypot(3, 4), 5u);
    EXPECT_EQ(XlIntHypot(1, 1), 2u);
    EXPECT_EQ(XlIntHypot(0, -7), 7u);
    EXPECT_EQ(XlIntHypot(-5, 0), 5u);
    // The result needs the unsigned range: about 3037000498.56 rounds up to a value beyond the
    // signed 32-bit maximum.
    EXPECT_EQ(XlIntHypot(-2147483647, -2147483647), 3037000499u);
    // The exact length is a tiny fraction above 2147483648, so the ceiling is one higher. A double
    // cannot hold 2^62 + 1 and would lose that fraction, and INT32_MIN cannot be negated in 32
    // bits.
    EXPECT_EQ(XlIntHypot(INT32_MIN, 1), 2147483649u);
}

TEST(Swap32, ReversesTheBytes) {
    EXPECT_EQ(XlSwap32(0x11223344), 0x44332211u);
}

} // namespace
