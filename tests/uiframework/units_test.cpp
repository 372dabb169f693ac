// The UI framework's unit arithmetic, fixed-point texts and field limits. The conversion table was worked
// out independently from the rounding formulas (C division, 32-bit wrap-around) with a short script, not
// from the code's constants.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include <windows.h>

#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>
#include <testkit/ui.hpp>

#include "../devmode/sheet_fixture.hpp"
#include "framework/uisheet.h"
#include "framework/uiunits.h"
#include "printer/custpaperlists.h"
#include "startup/startup_internal.h"
#include "startup/uniglobals.h"

namespace {

using testkit::WinPath;

// One function with its results in the order of kInputs; the two arrays are matched by index
// alone, so a change to the inputs means working out every row again.
struct Conversion {
    const char* name;
    INT (*fn)(INT);
    INT expected[13];
};

// Small values of both signs show the rounding, the paper-sized ones show everyday use, and the
// large ones drive the products past 32 bits: 10000000 * 254 is already more than INT_MAX, while
// times 100 it still fits and only 300000000 overflows.
const INT kInputs[13] = {0,    1,   -1,       127,       -127,      2100,      -2100,
                         2970, 827, 10000000, -10000000, 300000000, -300000000};

// The plain forms add half the divisor, the Up forms the divisor less one and the Down forms
// nothing; then all truncate toward zero. So 2100 in 0.1 mm is 210000 / 254 = 826.77, giving 827,
// 827 and 826. Below zero the addend pulls toward zero: for -127 the plain form gives (-12700 +
// 127) / 254 = -49, the Down form -50.
const Conversion kConversions[] = {
    {"UiMm10ToIn100",
     UiMm10ToIn100,
     {0, 0, 0, 50, -49, 827, -826, 1169, 326, 3937008, -3937007, -255003, 255004}},
    {"UiMm10ToIn100Up",
     UiMm10ToIn100Up,
     {0, 1, 0, 50, -49, 827, -825, 1170, 326, 3937008, -3937006, -255003, 255005}},
    {"UiMm10ToIn100Down",
     UiMm10ToIn100Down,
     {0, 0, 0, 50, -50, 826, -826, 1169, 325, 3937007, -3937007, -255004, 255004}},
    {"UiMm10ToIn1000",
     UiMm10ToIn1000,
     {0, 4, -3, 500, -499, 8268, -8267, 11693, 3256, 5551439, -5551438, -2550041, 2550042}},
    {"UiMm10ToIn1000Up",
     UiMm10ToIn1000Up,
     {0, 4, -2, 500, -499, 8268, -8266, 11693, 3256, 5551439, -5551437, -2550041, 2550043}},
    {"UiIn100ToMm10",
     UiIn100ToMm10,
     {0, 3, -2, 323, -322, 5334, -5333, 7544, 2101, -17549672, 17549673, -11094112, 11094113}},
    {"UiIn1000ToMm10",
     UiIn1000ToMm10,
     {0, 0, 0, 32, -31, 533, -532, 754, 210, -1754966, 1754967, -1109410, 1109411}},
    {"UiMmToInch", UiMmToInch, {0, 0, 0, 5, -4, 83, -82, 117, 33, 393701, -393700, -5098295, 5098296}},
    {"UiMmToInchUp", UiMmToInchUp, {0, 1, 0, 5, -4, 83, -81, 117, 33, 393701, -393699, -5098295, 5098297}},
    {"UiMmToInchDown",
     UiMmToInchDown,
     {0, 0, 0, 5, -5, 82, -82, 116, 32, 393700, -393700, -5098296, 5098296}},
    {"UiMmToInchSat",
     UiMmToInchSat,
     {0, 0, 0, 5, -4, 83, -82, 117, 33, 393701, -393700, 11811024, -11811023}},
    {"UiInchToMm",
     UiInchToMm,
     {0, 25, -24, 3226, -3225, 53340, -53339, 75438, 21006, -175496729, 175496730, -110941132, 110941133}},
    {"UiInchToMmSat",
     UiInchToMmSat,
     {0, 25, -24, 3226, -3225, 53340, -53339, 75438, 21006, 254000000, -253999999, 2147483647, -2147483648}},
    {"UiRoundDiv10",
     UiRoundDiv10,
     {0, 0, 0, 13, -12, 210, -209, 297, 83, 1000000, -999999, 30000000, -29999999}},
    {"UiRoundDiv100", UiRoundDiv100, {0, 0, 0, 1, 0, 21, -20, 30, 8, 100000, -99999, 3000000, -2999999}},
    {"UiRoundDiv1000", UiRoundDiv1000, {0, 0, 0, 0, 0, 2, -1, 3, 1, 10000, -9999, 300000, -299999}},
    {"UiDiv254", UiDiv254, {0, 0, 0, 1, 0, 8, -7, 12, 3, 39370, -39369, 1181102, -1181101}},
    {"UiDiv254Up", UiDiv254Up, {0, 1, 0, 1, 0, 9, -7, 12, 4, 39371, -39369, 1181103, -1181101}},
    {"UiDiv254Down", UiDiv254Down, {0, 0, 0, 0, 0, 8, -8, 11, 3, 39370, -39370, 1181102, -1181102}},
    {"UiMul254",
     UiMul254,
     {0, 254, -254, 32258, -32258, 533400, -533400, 754380, 210058, -1754967296, 1754967296, -1109411328,
      1109411328}},
    {"UiMul254Sat",
     UiMul254Sat,
     {0, 254, -254, 32258, -32258, 533400, -533400, 754380, 210058, 2147483647, -2147483648, 2147483647,
      -2147483648}},
};

// Forms without Sat keep only the low 32 bits of the product: 10000000 * 254 becomes -1754967296,
// and UiInchToMm returns -175496729. The Sat form divides the full product and limits only the
// result, so it returns 254000000 for the same input and INT_MAX for 300000000.
TEST(UiUnits, ConversionsRoundTruncateAndSaturateAsTheirFormulas) {
    for (const Conversion& c : kConversions)
        for (int i = 0; i < 13; i++)
            EXPECT_EQ(c.fn(kInputs[i]), c.expected[i]) << c.name << "(" << kInputs[i] << ")";
}

TEST(UiUnits, PrimitivesOnNegativeValuesAndTheSaturatedEdges) {
    // Pins the primitives under the conversions. With divisor 10, rounding adds 5, so -24 gives
    // -19 / 10 = -1 and -25 gives -20 / 10 = -2. Up adds 9, so 24 gives 33 / 10 = 3 but -26 gives
    // -17 / 10 = -1. INT_MIN over -1 has no int result: the plain form must return INT_MIN without
    // a division trap, the saturating one INT_MAX. INT_MIN squared is 2^62, which needs a 64-bit
    // product.
    struct Case {
        INT (*fn)(INT, INT, INT);
        INT a, b, c, expected;
    } cases[] = {
        {UiMulDivRound, -24, 1, 10, -1},
        {UiMulDivRound, -25, 1, 10, -2},
        {UiMulDivRound, -26, 1, 10, -2},
        {UiMulDivRound, 25, 1, 10, 3},
        {UiMulDivUp, 24, 1, 10, 3},
        {UiMulDivUp, 25, 1, 10, 3},
        {UiMulDivUp, 26, 1, 10, 3},
        {UiMulDivUp, -24, 1, 10, -1},
        {UiMulDivUp, -26, 1, 10, -1},
        {UiMulDiv, 7, 3, 2, 10},
        {UiMulDiv, -7, 3, 2, -10},
        {UiMulDiv, INT_MIN, 1, -1, INT_MIN},
        {UiMulDivRoundSat, 10000000, 254, 1, INT_MAX},
        {UiMulDivRoundSat, 20000000, 254, 1, INT_MAX},
        {UiMulDivRoundSat, -10000000, 254, 1, INT_MIN},
        {UiMulDivRoundSat, INT_MIN, INT_MIN, 1, INT_MAX},
        {UiMulDivRoundSat, INT_MAX, INT_MAX, INT_MAX, INT_MAX},
        {UiMulDivRoundSat, INT_MIN, 1, -1, INT_MAX},
        {UiMulDivRoundSat, 2100, 100, 254, 827},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.fn(c.a, c.b, c.c), c.expected) << c.a << " " << c.b << " " << c.c;
    // The paper-size pair of the dialogs: the inch range never leaves the millimetre range.
    EXPECT_EQ(UiMm10ToIn100(2100), 827);
    EXPECT_EQ(UiMm10ToIn100Up(2100), 827);
    EXPECT_EQ(UiMm10ToIn100Down(2100), 826);
    // The way back is not exact: 827 * 254 / 100 is 2100.58, so a size of 2100 returns as 2101.
    // Code that must keep a size should not send it through inches and back.
    EXPECT_EQ(UiIn100ToMm10(827), 2101);
    // Half a unit below zero goes toward zero: (-150 + 50) / 100 = -1.
    EXPECT_EQ(UiRoundDiv100(-150), -1);
}

TEST(UiUnits, FixedPointTextsParse) {
    // Leading spaces are skipped but a tab is not, and one sign may follow. Digits past the wanted
    // precision are dropped, not rounded. A stray character after the point counts as a zero in
    // its place, so 1.x5 reads as 1.05. In every row the tenths are the hundredths divided by 10
    // toward zero, which is why -.05 gives 0 and why a wrapped value of 4 also gives 0.
    struct Case {
        const char16_t* text;
        INT hundredths, thousandths, tenths;
    } cases[] = {
        {u"  -12.3", -1230, -12300, -123},
        {u"12.345", 1234, 12345, 123},
        {u"+7", 700, 7000, 70},
        {u"1.x5", 105, 1050, 10},
        {u"1.29", 129, 1290, 12},
        {u"abc", 0, 0, 0},
        {u"", 0, 0, 0},
        {u"3.", 300, 3000, 30},
        {u"3.5", 350, 3500, 35},
        {u"-.05", -5, -50, 0},
        {u"\t5", 0, 0, 0},
        {u"4.5mm", 450, 4500, 45},
        {u"12.3456789", 1234, 12345, 123},
        // Wrap-around in 32 bits: 42949673 * 100 = 2^32 + 4, 21474836480 = 5 * 2^32.
        {u"42949673", 4, 40, 0},
        {u"-21474836.48", INT_MIN, 0, -214748364},
        {u"99999999999", 1316134812, 276446232, 131613481},
    };
    // In the last row the digits wrap first, 99999999999 becoming 1215752191, and the scaling by
    // 100 wraps again to 1316134812. Both pairs of parsers must agree on each text, overflow
    // included.
    for (const Case& c : cases) {
        // The texts are plain ASCII, so narrowing character by character gives a readable label
        // for a failure.
        std::string name(c.text, c.text + std::char_traits<char16_t>::length(c.text));
        EXPECT_EQ(UiParseHundredths(c.text), c.hundredths) << name;
        EXPECT_EQ(UiParseFixed2(c.text), c.hundredths) << name;
        EXPECT_EQ(UiParseThousandths(c.text), c.thousandths) << name;
        EXPECT_EQ(UiParseFixed3(c.text), c.thousandths) << name;
        EXPECT_EQ(UiParseTenths(c.text), c.tenths) << name;
    }
    // Null is tried on this parser alone; the rows above say nothing about the others.
    EXPECT_EQ(UiParseFixed2(nullptr), 0);
}

TEST(UiUnits, FixedPointTextsFormatAndAreCutToTheBuffer) {
    // The sign has to be written apart from the whole part, since -5 / 10 is 0 and would lose it.
    // INT_MIN is listed because its magnitude, 2147483648, does not fit an INT and cannot be had
    // by simple negation.
    struct Case {
        void (*fn)(INT, LPWSTR, INT);
        INT value;
        const char16_t* text;
    } cases[] = {
        {UiFormatTenths, -5, u"-0.5"},
        {UiFormatTenths, 0, u"0.0"},
        {UiFormatTenths, 2970, u"297.0"},
        {UiFormatHundredths, 1234, u"12.34"},
        {UiFormatHundredths, -1, u"-0.01"},
        {UiFormatThousandths, 7, u"0.007"},
        {UiFormatThousandths, -12345, u"-12.345"},
        {UiFormatHundredths, INT_MIN, u"-21474836.48"},
        {UiFormatThousandths, INT_MAX, u"2147483.647"},
    };
    for (const Case& c : cases) {
        WCHAR buffer[40];
        // Non-zero filling makes a missing terminator show up as extra characters in the
        // comparison.
        memset(buffer, 0x55, sizeof(buffer));
        c.fn(c.value, buffer, 40);
        EXPECT_EQ(std::u16string(buffer), c.text) << c.value;
    }
    WCHAR small[6];
    for (WCHAR& ch : small)
        ch = u'x';
    // A size of 4 leaves room for three characters and the terminator; the x behind them proves
    // that nothing was written past the given size, though the array is longer.
    UiFormatThousandths(-12345, small, 4);
    EXPECT_EQ(std::u16string(small), u"-12");
    EXPECT_EQ(small[4], u'x');
    // With a size of 0 not even a terminator is written: the minus sign is still the one from the
    // call before.
    UiFormatTenths(5, small, 0);
    EXPECT_EQ(small[0], u'-');
}

TEST(UiUnits, DigitCountsAndBitmapSizes) {
    // The minus sign counts as a place, so -100 needs four and beats 50; INT_MIN needs eleven. The
    // larger need of the two limits wins, whichever end it comes from.
    EXPECT_EQ(UiMaxDigitCount(-100, 50), 4);
    EXPECT_EQ(UiMaxDigitCount(0, 0), 1);
    EXPECT_EQ(UiMaxDigitCount(9, 99999), 5);
    EXPECT_EQ(UiMaxDigitCount(INT_MIN, 1), 11);
    HBITMAP bitmap = CreateBitmap(37, 12, 1, 1, nullptr);
    ASSERT_NE(bitmap, nullptr);
    // The height is in the upper 32 bits and the width in the lower, here 12 and 37. A null bitmap
    // gives 0 for both.
    EXPECT_EQ(UiGetBitmapSize(bitmap), (12ull << 32) | 37u);
    DeleteObject(bitmap);
    EXPECT_EQ(UiGetBitmapSize(nullptr), 0u);
}

// The parent adds no handling of its own, so whatever happens to the edit comes from the function
// under test.
LRESULT CALLBACK PlainProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(h, msg, wParam, lParam);
}

// Builds a real parent window with one edit control, because the filter reads and writes through
// the dialog's control id and moves a real selection.
class UiNumberEditTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        ui_ = std::make_unique<testkit::Ui>([](const std::string& s) { ADD_FAILURE() << s; });
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = u"UiUnitsTestParent";
        RegisterClassExW(&wc);
        parent_ = CreateWindowExW(0, u"UiUnitsTestParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 80, nullptr,
                                  nullptr, nullptr, nullptr);
        ASSERT_NE(parent_, nullptr);
        // For a child window the menu argument carries the control id; 1101 is the id the test
        // passes to the filter to find this edit.
        edit_ = CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE, 4, 4, 120, 20, parent_,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(1101)), nullptr, nullptr);
        ASSERT_NE(edit_, nullptr);
    }
    void TearDown() override {
        // Destroying the parent takes the edit with it, and this must come before the simulated
        // desktop in ui_ goes.
        DestroyWindow(parent_);
        ui_.reset();
        MachineTest::TearDown();
    }
    std::u16string EditText() {
        WCHAR buffer[64] = {};
        GetWindowTextW(edit_, buffer, 64);
        return buffer;
    }
    std::unique_ptr<testkit::Ui> ui_;
    HWND parent_ = nullptr;
    HWND edit_ = nullptr;
};

TEST_F(UiNumberEditTest, TheTextIsCutAtItsFirstStrayCharacterWithTheCaretThere) {
    // A minus or a point is a stray character unless its flag is set. The minus is accepted
    // anywhere once allowed, so 5-4 passes whole, while -4 without the flag is cut at its first
    // character and leaves an empty edit.
    struct Case {
        const char16_t* typed;
        BOOL minus, point;
        const char16_t* shown; // null: the edit is not written
        DWORD caret;
    } cases[] = {
        {u"12a3", FALSE, FALSE, u"12", 2}, {u"1.5", FALSE, TRUE, nullptr, 0}, {u"1.5", FALSE, FALSE, u"1", 1},
        {u"-4", FALSE, TRUE, u"", 0},      {u"5-4", TRUE, FALSE, nullptr, 0}, {u"x", TRUE, TRUE, u"", 0},
        {u"", FALSE, FALSE, nullptr, 0},
    };
    for (const Case& c : cases) {
        // The edit starts with a text that no row contains, and with a selection of its own, so an
        // unwanted write or caret move is visible even when the typed text was acceptable.
        SetWindowTextW(edit_, u"before");
        SendMessageW(edit_, EM_SETSEL, 1, 3);
        WCHAR text[32];
        // The filter cuts the text in place, so it gets a writable copy; the extra character is
        // the terminator.
        std::char_traits<char16_t>::copy(text, c.typed, std::char_traits<char16_t>::length(c.typed) + 1);
        DlgFilterNumberText(parent_, 1101, text, c.minus, c.point);
        DWORD from = 0, to = 0;
        SendMessageW(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
        std::string name(c.typed, c.typed + std::char_traits<char16_t>::length(c.typed));
        // A text without stray characters must leave the edit, the buffer and the selection all
        // untouched, which spares the user a jumping caret while typing.
        if (c.shown == nullptr) {
            EXPECT_EQ(EditText(), u"before") << name;
            EXPECT_EQ(std::u16string(text), c.typed) << name;
            EXPECT_EQ(std::make_pair(from, to), std::make_pair(DWORD{1}, DWORD{3})) << name;
        } else {
            EXPECT_EQ(EditText(), c.shown) << name;
            EXPECT_EQ(std::u16string(text), c.shown) << name;
            // Equal ends mean a caret without a selection, placed where the text was cut: 12a3
            // leaves it at 2.
            EXPECT_EQ(std::make_pair(from, to), std::make_pair(c.caret, c.caret)) << name;
        }
    }
}

// ---- Limits
// ------------------------------------------------------------------------------------------------

class UiLimitsTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        // The startup values are shared by the process, so each test begins from the reset state
        // and not from what another one loaded.
        ResetStartupValues();
    }
    void TearDown() override {
        // module_ tells which of two set-ups the test used. Tables built from the library are
        // released while it is still loaded; a test that set its own block only has to take the
        // pointer out of the global again.
        if (module_ != nullptr) {
            ReleaseGlobalTables();
            FreeLibrary(module_);
        } else {
            SetCmnDcData(nullptr);
        }
        MachineTest::TearDown();
    }
    HMODULE module_ = nullptr;
};

// Pairs a getter without arguments with its expected limit; getters that take a step are checked
// separately after each loop.
struct Limit {
    const char* name;
    INT (*fn)(void);
    INT expected;
};

TEST_F(UiLimitsTest, TheShippedDescriptionGivesTheFieldsTheirRanges) {
    module_ = LoadLibraryW(WinPath(testkit::DriverDir() + "/WDRX7T_R.DLL").c_str());
    ASSERT_NE(module_, nullptr);
    InitGlobalTables(module_);
    // The getters also answer from fallbacks when there is no description, so the test stops here
    // if the load failed.
    ASSERT_NE(GetCmnDcData(), nullptr);
    // Typed from the description source of the Q8450N (DateTimePage_DlgType TYPE4).
    const Limit limits[] = {
        {"ZoomMin", UiGetZoomMin, 25},
        {"ZoomMax", UiGetZoomMax, 400},
        {"BindShiftFrontMin", UiGetBindShiftFrontMin, 0},
        {"BindShiftFrontMax", UiGetBindShiftFrontMax, 50},
        {"BindShiftBackMax", UiGetBindShiftBackMax, 50},
        {"ImgShiftFrontHMin", UiGetImgShiftFrontHMin, -500},
        {"ImgShiftFrontHMax", UiGetImgShiftFrontHMax, 500},
        {"TabImgShiftMin", UiGetTabImgShiftMin, 0},
        {"TabImgShiftMax", UiGetTabImgShiftMax, 200},
        {"NmeStartNumberMin", UiGetNmeStartNumberMin, 1},
        {"NmeStartNumberMax", UiGetNmeStartNumberMax, 9999},
        {"DnstDensityMin", UiGetDnstDensityMin, -3},
        {"DnstDensityMax", UiGetDnstDensityMax, 3},
        {"PageNumStartPageMax", UiGetPageNumStartPageMax, 99999},
        {"PageNumStartNumMin", UiGetPageNumStartNumMin, 1},
        {"PageNumStartNumMax", UiGetPageNumStartNumMax, 9999},
        {"NumberingStartNumMax", UiGetNumberingStartNumMax, 99999},
        {"CpeStartNumberMin", UiGetCpeStartNumberMin, 1},
        {"CpeStartNumberMax", UiGetCpeStartNumberMax, 9999},
    };
    for (const Limit& l : limits)
        EXPECT_EQ(l.fn(), l.expected) << l.name;
    // The argument is a step, and the limit is drawn toward zero to a multiple of it. A limit of
    // 50 gives 49 for a step of 7, and a step of 0 leaves it at 50.
    EXPECT_EQ(UiGetColAdjBrightnessMin(3), -48);
    EXPECT_EQ(UiGetColAdjBrightnessMax(0), 50);
    EXPECT_EQ(UiGetColAdjContrastMax(7), 49);
    EXPECT_EQ(UiGetDnstDensityMinStep(2), -2);
}

TEST_F(UiLimitsTest, WithoutTheSectionsTheFallbacksHold) {
    // Static because the global keeps its address; the second half of the test edits the fields in
    // place and the getters see the new values at once.
    static CMNDCDATA empty;
    memset(&empty, 0, sizeof(empty));
    SetCmnDcData(&empty);
    // With an all-zero description most limits come from fixed fallbacks, but a few getters return
    // the stored zero, such as the NME and CPE start number maxima and the density maximum. A
    // caller cannot assume that each range is usable without a description.
    const Limit limits[] = {
        {"ZoomMin", UiGetZoomMin, 25},
        {"ZoomMax", UiGetZoomMax, 400},
        {"BindShiftFrontMin", UiGetBindShiftFrontMin, 0},
        {"BindShiftFrontMax", UiGetBindShiftFrontMax, 50},
        {"BindShiftBackMin", UiGetBindShiftBackMin, 0},
        {"BindShiftBackMax", UiGetBindShiftBackMax, 50},
        {"ImgShiftFrontHMin", UiGetImgShiftFrontHMin, -1000},
        {"ImgShiftFrontVMax", UiGetImgShiftFrontVMax, 1000},
        {"ImgShiftBackHMin", UiGetImgShiftBackHMin, -1000},
        {"ImgShiftBackVMax", UiGetImgShiftBackVMax, 1000},
        {"TabImgShiftMin", UiGetTabImgShiftMin, 100},
        {"TabImgShiftMax", UiGetTabImgShiftMax, 150},
        {"QAdjBrightnessMin", UiGetQAdjBrightnessMin, -9},
        {"QAdjChromaMax", UiGetQAdjChromaMax, 9},
        {"NmeStartNumberMax", UiGetNmeStartNumberMax, 0},
        {"DnstDensityMax", UiGetDnstDensityMax, 0},
        {"PageNumStartPageMin", UiGetPageNumStartPageMin, 1},
        {"PageNumStartPageMax", UiGetPageNumStartPageMax, 99999},
        {"PageNumStartNumMin", UiGetPageNumStartNumMin, 1},
        {"PageNumStartNumMax", UiGetPageNumStartNumMax, 99999},
        {"NumberingStartNumMin", UiGetNumberingStartNumMin, 1},
        {"NumberingStartNumMax", UiGetNumberingStartNumMax, 9999},
        {"ChapterNumMin", UiGetChapterNumMin, 1},
        {"ChapterNumMax", UiGetChapterNumMax, 100},
        {"DevOvlSurfaceDensityMin", UiGetDevOvlSurfaceDensityMin, 20},
        {"DevOvlBackDensityMax", UiGetDevOvlBackDensityMax, 100},
        {"CpeStartNumberMax", UiGetCpeStartNumberMax, 0},
    };
    for (const Limit& l : limits)
        EXPECT_EQ(l.fn(), l.expected) << l.name;
    EXPECT_EQ(UiGetColAdjBrightnessMin(3), 0);

    // The short page-number dialog, steps toward zero and the unsigned 16-bit numbering limits.
    empty.Feature.nDateTimePage_DlgType = 2;
    // These two limits are not multiples of 3, so the step has something to cut: -10 / 3 is -3,
    // and -3 * 3 gives -9.
    empty.nColAdj_BrightnessMin = -10;
    empty.nColAdj_BrightnessMax = 10;
    // Read as a signed 16-bit number this would be -1; the expected 65535 shows the unsigned
    // reading.
    empty.nNME_StartNumberMax = 0xFFFF;
    // A minimum that is not positive is passed over for the fallback of 25, while the positive
    // maximum of 300 is taken as it stands. The two ends are decided separately.
    empty.nZoomMin = -5;
    empty.nZoomMax = 300;
    // Dialog type 2 lowers both page-number maxima from 99999 to 9999.
    EXPECT_EQ(UiGetPageNumStartPageMax(), 9999);
    EXPECT_EQ(UiGetPageNumStartNumMax(), 9999);
    EXPECT_EQ(UiGetColAdjBrightnessMin(3), -9);
    EXPECT_EQ(UiGetColAdjBrightnessMax(3), 9);
    // The sign of the step does not matter: -10 cut to a multiple of 4 is -8.
    EXPECT_EQ(UiGetColAdjBrightnessMin(-4), -8);
    EXPECT_EQ(UiGetNmeStartNumberMax(), 65535);
    EXPECT_EQ(UiGetZoomMin(), 25);
    EXPECT_EQ(UiGetZoomMax(), 300);
}

// Paper sizes in micrometres from the sheet's paper lists, the user-defined size and the model's paper table.
TEST_F(UiLimitsTest, PaperSizesInMicrometresFromTheListsTheUserSizeAndThePaperTable) {
    // The paper table comes from the model's description, so the library has to be loaded even
    // though the lists are made by hand.
    module_ = LoadLibraryW(WinPath(testkit::DriverDir() + "/WDRX7T_R.DLL").c_str());
    ASSERT_NE(module_, nullptr);
    InitGlobalTables(module_);
    ASSERT_NE(GetCmnDcData(), nullptr);
    sheettest::CoreSheet core;
    POEMDEV d = core.Oem();
    // The document side's user size: the inch form in 1/1000 inch agrees with the 0.1 mm form; the output
    // side's inch form is in 1/100 inch, so it disagrees and the 0.1 mm form is taken.
    d->sizInUserDefPaperMM = SHORTSIZE{2100, 2970};
    d->sizInUserDefPaperIN = SIZE{8268, 11693};
    d->sizOutUserDefPaperMM = SHORTSIZE{2100, 2970};
    d->sizOutUserDefPaperIN = SIZE{827, 1169};
    // Both id fields get the same number. A precise size of 0 means that none is given, and the
    // size in 0.1 mm is then multiplied by 100 to reach micrometres.
    auto entry = [](DWORD id, LONG w, LONG l, LONG pw, LONG pl) {
        PAPERLISTITEM e{};
        e.cbSize = sizeof(e);
        e.nPaperId = e.nPaperId2 = id;
        e.nWidth = w, e.nLength = l, e.nPreciseWidth = pw, e.nPreciseLength = pl;
        return e;
    };
    // Paper 512 has a precise width but no precise length, to show that each dimension chooses its
    // source by itself.
    PAPERLISTITEM in[3] = {entry(9, 2100, 2970, 0, 0), entry(512, 1000, 2000, 100012, 0),
                           entry(0x1001, 2159, 2794, 0, 0)};
    // The same id 512 has another size here, so a lookup in the wrong side's list is noticed;
    // 0x1001 is left out for the same reason.
    PAPERLISTITEM out[2] = {entry(9, 2100, 2970, 0, 0), entry(512, 3000, 4000, 0, 0)};

    // A value no paper can have, so that a failed lookup can be shown to leave the output alone.
    const LONG untouched = -77;
    LONG size[2] = {untouched, untouched};
    // Before the sheet has its lists nothing is found, not even a paper of the table.
    EXPECT_EQ(UiGetPaperSizeUm(core.Ctx(), nullptr, d, 9, FALSE, size), 0);
    // The user-defined size is in d already, yet it is not found either: the missing lists stop
    // the search before any source is tried.
    EXPECT_EQ(UiGetPaperSizeUm(core.Ctx(), nullptr, d, 256, FALSE, size), 0);
    EXPECT_EQ(size[0], untouched);
    CustPaper_SetSheetLists(core.Ctx(), in, 3, out, 2);

    // The output flag picks both the list and the user-defined size to read. Ids 512, 513 and
    // 0x1001 must be in the list of that side, while the model's own papers do not need an entry
    // there.
    struct Case {
        SHORT id;
        BOOL output;
        INT found;
        LONG width, length;
    } cases[] = {
        {512, FALSE, 1, 100012, 200000},       // the precise width; the length from 0.1 mm
        {512, TRUE, 1, 300000, 400000},        // the output side's own list
        {0x1001, FALSE, 1, 215900, 279400},    // a form of the print server
        {256, FALSE, 1, 210007, 297002},       // 8268 / 1000 inch = 210.0072 mm, which is 2100 in 0.1 mm
        {256, TRUE, 1, 210000, 297000},        // 827 would be 21.006 mm: the 0.1 mm form
        {9, FALSE, 1, 210000, 297000},         // A4 of the paper table
        {8, TRUE, 1, 297000, 420000},          // A3, not in the list: the table all the same
        {513, FALSE, 0, untouched, untouched}, // a custom paper the list does not hold
        {0x1001, TRUE, 0, untouched, untouched},
        {999, FALSE, 0, untouched, untouched}, // not a paper of the model
    };
    for (const Case& c : cases) {
        // Set again for each row, because the rows that find nothing expect both numbers to be
        // untouched and not left from the row before.
        size[0] = size[1] = untouched;
        EXPECT_EQ(UiGetPaperSizeUm(core.Ctx(), nullptr, d, c.id, c.output, size), c.found)
            << c.id << "/" << c.output;
        EXPECT_EQ(size[0], c.width) << c.id << "/" << c.output;
        EXPECT_EQ(size[1], c.length) << c.id << "/" << c.output;
    }
    // An inch form one step off agrees no more: 8270 / 1000 inch is 210.058 mm.
    d->sizInUserDefPaperIN = SIZE{8270, 11693};
    EXPECT_EQ(UiGetPaperSizeUm(core.Ctx(), nullptr, d, 256, FALSE, size), 1);
    // 210.058 mm rounds to 2101 and not 2100, so the width falls back to 2100 * 100. The length
    // still agrees, 11693 / 1000 inch being 297.002 mm, and keeps its finer value: the two are
    // judged apart.
    EXPECT_EQ(size[0], 210000);
    EXPECT_EQ(size[1], 297002);
    // Without settings there is no user-defined size to read, and without an output array even a
    // known paper counts as not found.
    EXPECT_EQ(UiGetPaperSizeUm(core.Ctx(), nullptr, nullptr, 256, FALSE, size), 0);
    EXPECT_EQ(UiGetPaperSizeUm(core.Ctx(), nullptr, d, 9, FALSE, nullptr), 0);
    // The lists are taken from the sheet while the arrays they were set from and the sheet itself
    // still exist.
    CustPaper_SetSheetLists(core.Ctx(), nullptr, 0, nullptr, 0);
}

} // namespace
