// The kept inputs of the TrueType readers' fuzz target, the generated fonts and cut and damaged copies of
// them, replayed by every build: nothing is read beyond an image (the sanitizers watch), every walk ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "font_reference.h"
#include "fuzz/font_fuzz.hpp"

namespace {

TEST(FontFuzzReplay, KeptInputsAndCutFontsRunCleanly) {
    std::vector<std::vector<uint8_t>> inputs;
    for (const auto& entry : std::filesystem::directory_iterator(TEXT_SOURCE_DIR "/fuzz_corpus")) {
        inputs.push_back(fontref::ReadFile(entry.path().string()));
    }
    ASSERT_GE(inputs.size(), 2u);
    for (const char* name : {"sftest_short.ttf", "sftest_long.ttf", "sftest_coll.ttc", "sftest_bars.ttf"}) {
        std::vector<uint8_t> font = fontref::ReadFile(std::string(TEXT_FONT_DIR) + "/" + name);
        inputs.push_back(font);
        // Cuts, and single bytes of every directory and header field turned to 0xFF.
        for (size_t cut = 0; cut < font.size() && cut < 4096; cut += 37) {
            inputs.emplace_back(font.begin(), font.begin() + static_cast<long>(cut));
        }
        for (size_t at = 0; at < font.size() && at < 512; ++at) {
            std::vector<uint8_t> damaged = font;
            damaged[at] ^= 0xFF;
            inputs.push_back(damaged);
        }
    }
    for (const auto& in : inputs) {
        EXPECT_EQ(texttest::FuzzFontImage(in.data(), in.size(), nullptr), 0);
    }
}

} // namespace
