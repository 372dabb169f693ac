// The conversion fuzz target's kept inputs, replayed through the built UI core by every build.
#include <gtest/gtest.h>

#include <testkit/fuzz_replay.hpp>

#include "convert_fuzz.hpp"
#include "dmcontainer_fixture.hpp"

namespace {

using ConvertFuzzReplay = dmtest::DmContainerTest;

TEST_F(ConvertFuzzReplay, KeptInputsConvertCleanly) {
    ConvertFuzzSetTarget(core_, Name());
    EXPECT_GE(testkit::ReplayCorpus(
                  UICORE_CORPUS, [](const uint8_t* data, size_t size) { return ConvertFuzzOne(data, size); }),
              4u);
}

} // namespace
