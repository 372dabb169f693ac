// The resource data fuzz target's inputs (resource sections of real and damaged modules), replayed by every
// build.
#include <gtest/gtest.h>

#include <testkit/fixture.hpp>
#include <testkit/fuzz_replay.hpp>

#include "fuzz/resdata_fuzz.hpp"

namespace {

using ResDataFuzzReplay = testkit::MachineTest;

TEST_F(ResDataFuzzReplay, EveryResourceOfAnyDataLoadsOrIsRefused) {
    EXPECT_GE(testkit::ReplayCorpus(RES_FUZZ_CORPUS, ResDataFuzzOne), 4u);
    // The test module's own resources load: its strings (both languages), menu, bitmaps, icon and cursor.
    auto inputs = testkit::CorpusInputs(RES_FUZZ_CORPUS);
    for (const auto& [name, bytes] : inputs) {
        if (name == "test_module.res") {
            ASSERT_EQ(ResDataFuzzOne(bytes.data(), bytes.size()), 0);
            EXPECT_GE(ResDataFuzzLoaded(), 8u);
        }
    }
}

} // namespace
