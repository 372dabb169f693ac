// Replays the kept inputs of the user-paper fuzz target (userpaper_corpus) and a fixed set of variations of
// them under the sanitizers of the build, with the description's tables loaded, so the lists hold the
// model's papers as well as the record's.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "mytab_store_fixture.hpp"

int UserPaperFuzzOne(const uint8_t* data, size_t size, void (*feature)(uint32_t));

namespace {

class UserPaperFuzzReplay : public mytabtest::MyTabSheetTest {};

TEST_F(UserPaperFuzzReplay, KeptInputsAndTheirVariationsReadAndListCleanly) {
    size_t inputs = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(testkit::SourceDir() + "/tests/uiframework/userpaper_corpus")) {
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> input{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
        std::mt19937 rng(45);
        for (int i = 0; i < 16; i++) {
            std::vector<uint8_t> v = input;
            if (i > 0 && !v.empty()) {
                for (int k = 0; k < 4; k++)
                    v[rng() % v.size()] = static_cast<uint8_t>(rng());
                if (i % 3 == 0)
                    v.resize(rng() % (v.size() + 1));
            }
            UserPaperFuzzOne(v.data(), v.size(), nullptr);
        }
        inputs++;
    }
    EXPECT_GE(inputs, 3u);
}

} // namespace
