// The watermark fuzz target's kept inputs, replayed by every build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include <testkit/fixture.hpp>
#include <winplat/hooks.hpp>

#include "watermark_fuzz.hpp"

namespace {

class WatermarkFuzzReplay : public testkit::MachineTest {};

TEST_F(WatermarkFuzzReplay, KeptInputsDrawAndPutTheDcBack) {
    winplat::SetFixedClock(0); // the retries of a failing text wait on the fixed clock
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(UICORE_WATERMARK_CORPUS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_EQ(WatermarkFuzzOne(bytes.data(), bytes.size()), 0);
        ++count;
    }
    winplat::SetFixedClock(std::nullopt);
    EXPECT_GE(count, 4u);
}

} // namespace
