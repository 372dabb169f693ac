// The watermark fuzz target's kept inputs, replayed by every build.
#include <gtest/gtest.h>

#include <testkit/fuzz_replay.hpp>

#include <testkit/fixture.hpp>
#include <winplat/hooks.hpp>

#include "watermark_fuzz.hpp"

namespace {

class WatermarkFuzzReplay : public testkit::MachineTest {};

TEST_F(WatermarkFuzzReplay, KeptInputsDrawAndPutTheDcBack) {
    winplat::SetFixedClock(0); // the retries of a failing text wait on the fixed clock
    EXPECT_GE(
        testkit::ReplayCorpus(UICORE_WATERMARK_CORPUS,
                              [](const uint8_t* data, size_t size) { return WatermarkFuzzOne(data, size); }),
        4u);
    winplat::SetFixedClock(std::nullopt);
}

} // namespace
