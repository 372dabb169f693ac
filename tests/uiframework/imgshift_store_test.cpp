// The image shift store of the Layout page's Image Shift dialog: the ranges of both units, the rounding of
// the twin and the pinning of a unit switch, from worked values; and the kept corpus of its fuzz target.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <windows.h>

#include "pages/layoutdlgs.h"

extern "C" int ImgShiftFuzzOne(const uint8_t* data, size_t size);

namespace {

TEST(ImgShiftStore, RangesOfBothUnits) {
    const IMGSHIFTRANGE wide = Layout_ImgShiftRange(-1000, 1000);
    EXPECT_EQ(wide.nInMin, -393);
    EXPECT_EQ(wide.nInMax, 393);
    // Limits of different magnitudes: the lower one (x * 100 + 253) / 254 truncated (-250 -> -24747 / 254
    // -> -97), the upper one x * 100 / 254 (1000 -> 393); both lie inside the millimetre limits.
    const IMGSHIFTRANGE lopsided = Layout_ImgShiftRange(-250, 1000);
    EXPECT_EQ(lopsided.nInMin, -97);
    EXPECT_EQ(lopsided.nInMax, 393);
    EXPECT_EQ(lopsided.nMmMin, -250);
}

struct StoreCase {
    const char16_t* text;
    BYTE unit;
    IMGSHIFTSWITCH sw;
    BOOL clamp;
    BOOL stored;
    SHORT mm, inch;
};

TEST(ImgShiftStore, TypedValuesAndTheirTwins) {
    const IMGSHIFTRANGE r = Layout_ImgShiftRange(-1000, 1000);
    const StoreCase cases[] = {
        {u"12.5", 0, IMGSHIFT_NO_SWITCH, FALSE, TRUE, 125, 49},
        {u"-0.5", 0, IMGSHIFT_NO_SWITCH, FALSE, TRUE, -5, -2}, // not -1: rounding is sign-symmetric
        {u"0.49", 1, IMGSHIFT_NO_SWITCH, FALSE, TRUE, 124, 49},
        {u"-0.49", 1, IMGSHIFT_NO_SWITCH, FALSE, TRUE, -124, -49},
        {u"150", 0, IMGSHIFT_NO_SWITCH, FALSE, FALSE, 0, 0},     // past the limit, not clamped
        {u"150", 0, IMGSHIFT_NO_SWITCH, TRUE, TRUE, 1000, 393},  // clamped
        {u"100", 0, IMGSHIFT_NO_SWITCH, FALSE, TRUE, 1000, 393}, // 393.7 clamped into the inch range
        {u"150", 0, IMGSHIFT_TO_INCH, TRUE, TRUE, 1000, 393},    // a switch pins both ends
        {u"-150", 0, IMGSHIFT_TO_INCH, TRUE, TRUE, -1000, -393},
        {u"150", 0, IMGSHIFT_TO_MM, TRUE, FALSE, 0, 0},    // not a switch away from the unit
        {u"12.5", 0, IMGSHIFT_TO_INCH, TRUE, FALSE, 0, 0}, // inside: a switch never converts
        {u"5", 1, IMGSHIFT_TO_MM, TRUE, TRUE, 1000, 393},
        {u"", 0, IMGSHIFT_NO_SWITCH, TRUE, FALSE, 0, 0},
    };
    for (const StoreCase& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)) + " unit " +
                     std::to_string(c.unit) + " switch " + std::to_string(c.sw));
        SHORT mm = 0, inch = 0;
        EXPECT_EQ(Layout_ImgShiftStoreText(c.text, c.unit, c.sw, r, c.clamp, &mm, &inch), c.stored);
        EXPECT_EQ(mm, c.mm);
        EXPECT_EQ(inch, c.inch);
    }
}

TEST(ImgShiftStore, AnEmptyInchRangeConvertsByPlainRoundingWithoutClamping) {
    const IMGSHIFTRANGE r = {-1, 1, 0, 0};
    EXPECT_EQ(Layout_ShiftMmToInch(1, r), 0);
    EXPECT_EQ(Layout_ShiftMmToInch(127, r), 50);
}

TEST(ImgShiftStoreFuzzReplay, KeptInputsAndTheirVariationsStoreCleanly) {
    std::vector<std::vector<uint8_t>> inputs;
    for (const auto& entry : std::filesystem::directory_iterator(UIF_IMGSHIFT_CORPUS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        inputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_GE(inputs.size(), 5u);
    std::mt19937 random(47); // the same variations every run
    for (size_t n = 0; n < inputs.size(); n++) {
        SCOPED_TRACE(n);
        EXPECT_EQ(ImgShiftFuzzOne(inputs[n].data(), inputs[n].size()), 0);
        for (int round = 0; round < 50; round++) {
            std::vector<uint8_t> v = inputs[n];
            for (int k = 0; k < 4; k++)
                v[random() % v.size()] = static_cast<uint8_t>(random());
            EXPECT_EQ(ImgShiftFuzzOne(v.data(), v.size()), 0) << round;
        }
    }
}

} // namespace
