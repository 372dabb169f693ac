// The conversion fuzz target's kept inputs, replayed through the built UI core by every build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "convert_fuzz.hpp"
#include "dmcontainer_fixture.hpp"

namespace {

using ConvertFuzzReplay = dmtest::DmContainerTest;

TEST_F(ConvertFuzzReplay, KeptInputsConvertCleanly) {
    ConvertFuzzSetTarget(core_, Name());
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(UICORE_CORPUS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_EQ(ConvertFuzzOne(bytes.data(), bytes.size()), 0);
        ++count;
    }
    EXPECT_GE(count, 4u);
}

} // namespace
