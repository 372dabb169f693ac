// The built-in default document settings: the compile-time record against its typed image, the keys of
// the font substitution rows, the checksum over the built record, the locale paper of the built-in block,
// the printer's default record for a sheet and the mono defaults.
#include "settings_support.hpp"

#include <gtest/gtest.h>
#include <testkit/printer_fixture.hpp>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <winspool.h>

namespace {

struct CapCloser {
    void operator()(CMNDCDATA* p) const { Delete_CmnDevCap(p); }
};
using Cap = std::unique_ptr<CMNDCDATA, CapCloser>;

// ---- The compile-time record -----------------------------------------------------------------------------
struct Value {
    DWORD offset;
    DWORD width;
    LONGLONG value;
};

// Every non-zero number of the compile-time record, typed from the Built-in column of its field tables
// (the fields of every tray record, the reserved bytes that carry values, the substitution keys apart).
const Value kBuiltinNumbers[] = {
    {0, 4, 7664},    {8, 4, 1},       {12, 4, 7664},  {72, 1, 1},       {74, 2, 9},     {76, 2, 2100},
    {78, 2, 2970},   {80, 2, 43},     {82, 2, 43},    {84, 2, 43},      {86, 2, 43},    {89, 2, 2100},
    {91, 2, 2970},   {96, 4, 827},    {100, 4, 1169}, {104, 2, 357},    {106, 2, 2100}, {108, 2, 2970},
    {111, 2, 2100},  {113, 2, 2970},  {116, 4, 827},  {120, 4, 1169},   {124, 1, 1},    {126, 2, 100},
    {128, 2, 7},     {130, 2, 257},   {630, 2, 1},    {768, 1, 1},      {1142, 2, 1},   {1404, 1, 1},
    {1407, 1, 1},    {2436, 1, 1},    {2438, 1, 1},   {2440, 1, 1},     {2441, 1, 1},   {2442, 1, 1},
    {2444, 1, 1},    {2446, 1, 1},    {2450, 2, 1},   {2454, 1, 1},     {2493, 1, 1},   {2495, 1, 1},
    {2496, 2, 257},  {2502, 1, 3},    {2508, 2, 1},   {2510, 1, 1},     {2517, 1, 1},   {2518, 1, 1},
    {2522, 2, 100},  {2524, 2, 125},  {2527, 1, 1},   {2528, 2, 32767}, {2531, 1, 1},   {2532, 2, 32767},
    {2535, 1, 1},    {2536, 2, 257},  {2539, 1, 1},   {2540, 2, 32767}, {2974, 2, 1},   {2976, 2, 72},
    {2978, 4, 255},  {3000, 2, 1},    {3002, 1, 1},   {3008, 1, 1},     {3012, 2, 1},   {3016, 1, 1},
    {3020, 2, 1},    {3022, 2, 1},    {3024, 2, 1},   {3026, 1, 1},     {3027, 1, 1},   {3028, 4, 1},
    {3032, 1, 1},    {3034, 2, 1},    {3036, 1, 2},   {3037, 1, 2},     {3039, 1, 1},   {3116, 1, 1},
    {3118, 1, 1},    {3119, 1, 1},    {3124, 1, 1},   {3126, 2, 1},     {3131, 1, 1},   {3134, 1, 1},
    {3136, 2, 1},    {3142, 2, 1},    {3147, 2, 1},   {3149, 2, 1},     {3151, 2, 1},   {3153, 1, 1},
    {3154, 1, 1},    {3156, 4, 1},    {3160, 4, 1},   {3164, 4, 1},     {3169, 1, 1},   {3170, 2, 1},
    {3172, 2, 1},    {3174, 2, 1},    {3176, 1, 1},   {3177, 1, 1},     {3179, 1, 1},   {3185, 1, 1},
    {3187, 1, 1},    {3188, 1, 1},    {3190, 2, 1},   {3192, 2, 1},     {3194, 2, 1},   {3202, 2, 1},
    {3210, 2, 1},    {3212, 4, 1},    {3216, 4, 1},   {3350, 2, -1},    {3440, 1, 2},   {3443, 1, 1},
    {3444, 1, 1},    {3446, 1, 100},  {3448, 1, 1},   {3449, 1, 1},     {3451, 1, 100}, {3453, 1, 1},
    {3456, 2, -1},   {3460, 1, 1},    {3462, 1, 1},   {3470, 1, 1},     {3472, 1, 1},   {3517, 1, 1},
    {3518, 1, 1},    {3535, 1, 1},    {3536, 1, 2},   {3538, 2, 600},   {3540, 2, 600}, {3542, 2, 848},
    {3544, 2, 24},   {3546, 1, 1},    {3547, 1, 4},   {3554, 1, 1},     {3557, 1, 1},   {3565, 1, 1},
    {3566, 1, 1},    {3571, 1, 1},    {3573, 1, 1},   {3574, 1, 2},     {3577, 1, 1},   {3932, 2, 1},
    {3934, 2, 1},    {3936, 2, 1},    {3938, 2, 1},   {4984, 1, 95},    {4985, 1, 2},   {4987, 1, 1},
    {6744, 2, 9},    {6860, 4, 1},    {6864, 1, 1},   {6865, 1, 1},     {6867, 1, 75},  {6869, 1, 5},
    {7534, 2, 2100}, {7536, 2, 2970}, {7539, 1, 128},
};

// Tray records (automatic tray at 135, then ten at 180): media type 256, weight and colour 257.
const DWORD kTrayRecords[] = {135, 180, 225, 270, 315, 360, 405, 450, 495, 540, 585};

struct Text {
    DWORD offset;
    const char* ansi;     // written as it is
    const char16_t* wide; // UTF-16
    UINT codePage;        // non-zero: the wide text in that code page
};

// Texts of the compile-time record: header names, the profile names and the nine substitution rows.
const Text kBuiltinTexts[] = {
    {4, "RAZI", nullptr, 0},
    {16, "Q8450N", nullptr, 0},
    {32, "PCLXL", nullptr, 0},
    {3940, nullptr, u"sRGB", 0},
    {4112, nullptr, u"sRGB", 0},
    {4284, nullptr, u"sRGB", 0},
    {4988 + 0 * 32, "Arial", nullptr, 0},
    {4988 + 1 * 32, "Courier New", nullptr, 0},
    {4988 + 2 * 32, "Times New Roman", nullptr, 0},
    {4988 + 3 * 32, "Symbol", nullptr, 0},
    {4988 + 4 * 32, "Wingdings", nullptr, 0},
    {4988 + 5 * 32, nullptr, u"ＭＳ ゴシック", 932},
    {4988 + 6 * 32, nullptr, u"ＭＳ Ｐゴシック", 932},
    {4988 + 7 * 32, nullptr, u"ＭＳ 明朝", 932},
    {4988 + 8 * 32, nullptr, u"ＭＳ Ｐ明朝", 932},
    {5879 + 0 * 32, "Arial", nullptr, 0},
    {5879 + 1 * 32, "Courier", nullptr, 0},
    {5879 + 2 * 32, "Times New Roman", nullptr, 0},
    {5879 + 3 * 32, "Symbol", nullptr, 0},
    {5879 + 4 * 32, "Wingdings", nullptr, 0},
    {5879 + 5 * 32, "HGGothic-Bold", nullptr, 0},
    {5879 + 6 * 32, "HGPGothic-Bold", nullptr, 0},
    {5879 + 7 * 32, "HGMincho-Light", nullptr, 0},
    {5879 + 8 * 32, "HGPMincho-Light", nullptr, 0},
};

// Device font numbers of the nine rows.
const BYTE kFontIndexes[] = {5, 11, 23, 20, 26, 29, 30, 31, 32};

// Keys of the nine rows: the byte sum of each face name (code page 932 for the Japanese faces). The sums
// follow that rule for every row, "Courier New" (1059) and "Times New Roman" (1385) included.
const LONG kFontKeys[] = {489, 1059, 1385, 630, 938, 1383, 1624, 1169, 1410};

void Put(std::vector<BYTE>& image, DWORD offset, DWORD width, LONGLONG value) {
    for (DWORD i = 0; i < width; ++i)
        image[offset + i] = static_cast<BYTE>((static_cast<ULONGLONG>(value) >> (8 * i)) & 0xFF);
}

std::vector<BYTE> TypedBuiltinImage() {
    std::vector<BYTE> image(OEMDEV_SIZE, 0);
    for (const Value& v : kBuiltinNumbers)
        Put(image, v.offset, v.width, v.value);
    for (DWORD tray : kTrayRecords) {
        Put(image, tray + 36, 2, 256);
        Put(image, tray + 38, 2, 257);
        Put(image, tray + 42, 2, 257);
    }
    for (const Text& t : kBuiltinTexts) {
        if (t.ansi) {
            std::memcpy(&image[t.offset], t.ansi, std::strlen(t.ansi));
        } else if (t.codePage) {
            char bytes[64] = {};
            int n = WideCharToMultiByte(t.codePage, 0, reinterpret_cast<LPCWSTR>(t.wide), -1, bytes,
                                        sizeof(bytes), nullptr, nullptr);
            EXPECT_GT(n, 1);
            std::memcpy(&image[t.offset], bytes, std::strlen(bytes));
        } else {
            for (size_t i = 0; t.wide[i]; ++i)
                Put(image, t.offset + 2 * static_cast<DWORD>(i), 2, t.wide[i]);
        }
    }
    for (DWORD i = 0; i < 9; ++i) {
        image[5852 + i] = kFontIndexes[i];
        Put(image, 6748 + 4 * i, 4, kFontKeys[i]);
    }
    return image;
}

void ExpectSameBytes(const BYTE* actual, const std::vector<BYTE>& expected) {
    int reported = 0;
    for (DWORD i = 0; i < OEMDEV_SIZE && reported < 20; ++i) {
        if (actual[i] != expected[i]) {
            ADD_FAILURE() << "byte " << i << ": " << int(actual[i]) << ", expected " << int(expected[i]);
            ++reported;
        }
    }
}

TEST(BuiltinOemDev, CompileTimeRecordEqualsItsTypedImage) {
    auto oem = std::make_unique<OEMDEV>();
    std::memset(oem.get(), 0xCC, sizeof(OEMDEV));
    ASSERT_TRUE(MakeCompiledDefaultOEMDev(oem.get()));
    ExpectSameBytes(reinterpret_cast<const BYTE*>(oem.get()), TypedBuiltinImage());
    EXPECT_FALSE(MakeCompiledDefaultOEMDev(nullptr));

    // The process block starts as the compile-time record and Reset puts it back.
    ResetBuiltinDefaultOEMDev();
    POEMDEV block = GetBuiltinDefaultOEMDev();
    block->nCopies = 99;
    ResetBuiltinDefaultOEMDev();
    EXPECT_EQ(std::memcmp(block, oem.get(), sizeof(OEMDEV)), 0);
}

TEST(BuiltinOemDev, ChecksumOfTheRecordHoldsAndCatchesEveryCoveredByte) {
    auto oem = std::make_unique<OEMDEV>();
    ASSERT_TRUE(MakeCompiledDefaultOEMDev(oem.get()));
    DWORD initial = oem->dwCheckSum;
    EXPECT_EQ(initial, 0u); // the settings model leaves the checksum to whoever stores a DEVMODE
    SetOemDevChecksum(oem.get());
    ASSERT_TRUE(CheckOemDevChecksum(oem.get()));
    // The sum of the little-endian words of the typed image.
    std::vector<BYTE> image = TypedBuiltinImage();
    DWORD sum = 0;
    for (DWORD i = 0; i < OEMDEV_CHECKSUM_WORDS; ++i)
        sum += image[4 * i] | (image[4 * i + 1] << 8) | (image[4 * i + 2] << 16) |
               (static_cast<DWORD>(image[4 * i + 3]) << 24);
    DWORD stored = oem->dwCheckSum;
    EXPECT_EQ(stored, sum);
    BYTE* bytes = reinterpret_cast<BYTE*>(oem.get());
    for (DWORD i = 0; i < OEMDEV_CHECKSUM_WORDS * 4; ++i) {
        bytes[i] ^= 0x01;
        ASSERT_FALSE(CheckOemDevChecksum(oem.get())) << "byte " << i;
        bytes[i] ^= 0x01;
    }
    EXPECT_TRUE(CheckOemDevChecksum(oem.get()));
}

TEST(BuiltinOemDev, SubstitutionKeysCountAtMost27Rows) {
    auto oem = std::make_unique<OEMDEV>();
    std::memset(oem.get(), 0, sizeof(OEMDEV));
    for (DWORD i = 0; i < OEMDEV_SUBFONT_ROWS; ++i)
        std::memset(oem->SubTTFontName[i], 'A', 31); // 31 x 65
    oem->SubFontEntryNum = 200;
    std::memset(oem->byReserved6856, 0x5A, sizeof(oem->byReserved6856));
    SetSubFontKeys(oem.get());
    for (DWORD i = 0; i < OEMDEV_SUBFONT_ROWS; ++i) {
        LONG key = oem->SubTTFontNameNumber[i];
        EXPECT_EQ(key, 31 * 65) << i;
    }
    EXPECT_EQ(oem->byReserved6856[0], 0x5A); // nothing written past the 27 keys
    oem->SubFontEntryNum = 2;
    SetSubFontKeys(oem.get());
    LONG third = oem->SubTTFontNameNumber[2];
    EXPECT_EQ(third, 0);
    // All 32 bytes count, also those after the terminator.
    oem->SubTTFontName[0][31] = 1;
    SetSubFontKeys(oem.get());
    LONG first = oem->SubTTFontNameNumber[0];
    EXPECT_EQ(first, 31 * 65 + 1);
}

// ---- The printer's default record and the mono defaults ---------------------------------------------------
class DefaultOemDevForSheet : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        ResetBuiltinDefaultOEMDev();
    }
    void TearDown() override {
        ResetBuiltinDefaultOEMDev();
        MachineTest::TearDown();
    }
    // Installs a printer whose driver has the given name; returns a handle opened with all access.
    HANDLE Install(const std::u16string& printer, const std::u16string& driver) {
        testkit::PrinterSetup setup;
        setup.printerName = printer;
        setup.driverName = driver;
        setup.driverDir =
            testkit::MakeStandInDriver(Machine().Root() + "/stand-in-" + std::to_string(++m_n), setup);
        std::string message;
        EXPECT_EQ(testkit::InstallPrinter(setup, &message), 0u) << message;
        Machine().Set("admin", "1");
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
        HANDLE h = nullptr;
        std::u16string name = printer;
        EXPECT_TRUE(OpenPrinterW(reinterpret_cast<LPWSTR>(name.data()), &h, &defaults));
        Machine().Set("admin", "0");
        return h;
    }

private:
    int m_n = 0;
};

TEST_F(DefaultOemDevForSheet, MonoDriverNameEndsWithMono) {
    HANDLE colour = Install(u"Colour Printer", u"ORVANTE Q8450N PCL XL");
    HANDLE mono = Install(u"Mono Printer", u"ORVANTE Q8450N PCL XL Mono");
    HANDLE other = Install(u"Other Printer", u"ORVANTE Q8450N Monochrome");
    ASSERT_TRUE(colour && mono && other);
    EXPECT_EQ(IsMonoDriver(colour, nullptr), 0);
    EXPECT_EQ(IsMonoDriver(mono, nullptr), 1);
    EXPECT_EQ(IsMonoDriver(other, nullptr), 0);
    EXPECT_EQ(IsMonoDriver(nullptr, reinterpret_cast<LPCWSTR>(u"Mono Printer")), 1);
    EXPECT_EQ(IsMonoDriver(nullptr, reinterpret_cast<LPCWSTR>(u"Colour Printer")), 0);
    EXPECT_EQ(IsMonoDriver(nullptr, reinterpret_cast<LPCWSTR>(u"No Such Printer")), 0);
    EXPECT_EQ(IsMonoDriver(nullptr, nullptr), 0);

    auto oem = std::make_unique<OEMDEV>();
    MakeCompiledDefaultOEMDev(oem.get());
    oem->nColorMode = 0;
    oem->nCPE_CP_Color = 6;
    oem->nCPE_SS_Color = 7;
    oem->DateTimePageNo.nDT_Color = 2;
    oem->DateTimePageNo.nPN_PrintNumColor = 3;
    oem->nHFE_TextColor = 4;
    auto before = std::make_unique<OEMDEV>(*oem);
    SetMonoDefaults(oem.get(), colour, nullptr);
    EXPECT_EQ(std::memcmp(oem.get(), before.get(), sizeof(OEMDEV)), 0);

    SetMonoDefaults(oem.get(), nullptr, reinterpret_cast<LPCWSTR>(u"Mono Printer"));
    auto expected = std::make_unique<OEMDEV>(*before);
    expected->nColorMode = 1;
    expected->nCPE_CP_Color = 1;
    expected->nCPE_SS_Color = 1;
    expected->DateTimePageNo.nDT_Color = 1;
    expected->DateTimePageNo.nPN_PrintNumColor = 1;
    expected->nHFE_TextColor = 1;
    expected->DevOvlInfo.DevOvlSurface.nDevOvlColor = 2;
    expected->DevOvlInfo.DevOvlBack.nDevOvlColor = 2;
    EXPECT_EQ(std::memcmp(oem.get(), expected.get(), sizeof(OEMDEV)), 0);
    SetMonoDefaults(nullptr, mono, nullptr); // no record: nothing happens
    ClosePrinter(colour);
    ClosePrinter(mono);
    ClosePrinter(other);
}

TEST_F(DefaultOemDevForSheet, StoredRecordOfExactSizeIsTakenAsItIs) {
    HANDLE mono = Install(u"Mono Printer", u"ORVANTE Q8450N PCL XL Mono");
    ASSERT_NE(mono, nullptr);
    std::vector<BYTE> stored(OEMDEV_SIZE + 1);
    for (size_t i = 0; i < stored.size(); ++i)
        stored[i] = static_cast<BYTE>(i * 13 + 1);
    ASSERT_EQ(SetPrinterDataW(mono, const_cast<LPWSTR>(PRINTERDATA_DEFAULTOEMDEV), REG_BINARY, stored.data(),
                              OEMDEV_SIZE),
              static_cast<DWORD>(ERROR_SUCCESS));
    auto buffer = std::make_unique<OEMDEV>();
    EXPECT_EQ(LoadDefaultOEMDev(nullptr, buffer.get(), mono, nullptr), buffer.get());
    // Taken unchanged: neither the locale paper nor the mono defaults touch it.
    EXPECT_EQ(std::memcmp(buffer.get(), stored.data(), OEMDEV_SIZE), 0);
    EXPECT_EQ(LoadDefaultOEMDev(nullptr, nullptr, mono, nullptr), nullptr);
    ClosePrinter(mono);
}

TEST_F(DefaultOemDevForSheet, OtherSizesGiveTheBuiltinRecordWithLocalePaperAndMonoDefaults) {
    HANDLE mono = Install(u"Mono Printer", u"ORVANTE Q8450N PCL XL Mono");
    HANDLE colour = Install(u"Colour Printer", u"ORVANTE Q8450N PCL XL");
    ASSERT_TRUE(mono && colour);
    auto file = settingstest::OpenQ8450N();
    ASSERT_TRUE(file);
    Cap cap(Load_CmnDevCap(file.get()));
    ASSERT_TRUE(cap);
    // Country 1 gives Letter (id 1, 2159 x 2794, margins 42) in the Q8450N description; U.S. units.
    Machine().Set("country", "1");
    Machine().Set("measure", "1");
    std::vector<BYTE> junk(OEMDEV_SIZE + 1, 0x5A);
    for (DWORD size : {0u, OEMDEV_SIZE - 1, OEMDEV_SIZE + 1}) {
        SCOPED_TRACE(size);
        ASSERT_EQ(SetPrinterDataW(mono, const_cast<LPWSTR>(PRINTERDATA_DEFAULTOEMDEV), REG_BINARY,
                                  junk.data(), size),
                  static_cast<DWORD>(ERROR_SUCCESS));
        auto buffer = std::make_unique<OEMDEV>();
        ASSERT_EQ(LoadDefaultOEMDev(cap.get(), buffer.get(), mono, file.get()), buffer.get());
        SHORT paper = buffer->nPaperSize, cx = buffer->sizPaper.cx, cy = buffer->sizPaper.cy;
        SHORT left = buffer->rcMargin.left, inCx = buffer->sizInUserDefPaperMM.cx;
        EXPECT_EQ(paper, 1);
        EXPECT_EQ(cx, 2159);
        EXPECT_EQ(cy, 2794);
        EXPECT_EQ(left, 42);
        EXPECT_EQ(inCx, 2159);
        EXPECT_EQ(buffer->byUnitInUserDefPaper, 1);
        EXPECT_EQ(buffer->byImageShiftUnit, 1);
        EXPECT_EQ(buffer->nColorMode, 1); // mono driver
        EXPECT_EQ(buffer->DevOvlInfo.DevOvlBack.nDevOvlColor, 2);
        // The built-in block took the locale paper too, and recorded its id for the tab-paper defaults.
        SHORT blockPaper = GetBuiltinDefaultOEMDev()->nPaperSize;
        EXPECT_EQ(blockPaper, 1);
        EXPECT_EQ(GetLocaleDefaultPaperId(), 1);
        EXPECT_EQ(GetBuiltinDefaultOEMDev()->nColorMode, 0); // the mono defaults go to the copy only
    }
    // A colour driver keeps the colour mode; country 81 gives A4 (id 9) and millimetres.
    Machine().Set("country", "81");
    Machine().Set("measure", "0");
    auto buffer = std::make_unique<OEMDEV>();
    ASSERT_EQ(LoadDefaultOEMDev(cap.get(), buffer.get(), colour, file.get()), buffer.get());
    SHORT paper = buffer->nPaperSize;
    EXPECT_EQ(paper, 9);
    EXPECT_EQ(buffer->byUnitOutUserDefPaper, 0);
    EXPECT_EQ(buffer->nColorMode, 0);
    EXPECT_EQ(GetLocaleDefaultPaperId(), 9);
    ClosePrinter(mono);
    ClosePrinter(colour);
}

TEST_F(DefaultOemDevForSheet, LocalePaperWithoutAMatchingEntryOrDescription) {
    auto file = settingstest::OpenQ8450N();
    ASSERT_TRUE(file);
    Cap cap(Load_CmnDevCap(file.get()));
    ASSERT_TRUE(cap);
    EXPECT_EQ(GetLocaleDefaultPaperId(), -1);
    // Country 999 is in no country list: the PaperSize default (A4) of the description.
    Machine().Set("country", "999");
    BYTE unit = 7;
    EXPECT_EQ(SetDefaultPaperByLocale(cap.get(), &unit, file.get()), 9);
    EXPECT_EQ(unit, 0);
    // No description and no capability record: the block keeps its paper (here the compile-time A4).
    ResetBuiltinDefaultOEMDev();
    Machine().Set("measure", "1");
    EXPECT_EQ(SetDefaultPaperByLocale(nullptr, &unit, nullptr), 9);
    EXPECT_EQ(unit, 1);
    SHORT cx = GetBuiltinDefaultOEMDev()->sizPaper.cx;
    EXPECT_EQ(cx, 2100);
    // A null sheet buffer gives null.
    EXPECT_EQ(GetDefaultOEMDev(nullptr, cap.get(), nullptr, nullptr), nullptr);
}

} // namespace
