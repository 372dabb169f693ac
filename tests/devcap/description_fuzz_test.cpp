// The damaged-description fuzz target's inputs, replayed through the capability record's builders by every
// build.
#include <gtest/gtest.h>

#include <testkit/fixture.hpp>
#include <testkit/fuzz_replay.hpp>

#include "fuzz/description_fuzz.hpp"

namespace {

using DescriptionFuzzReplay = testkit::MachineTest;

TEST_F(DescriptionFuzzReplay, ADamagedDescriptionGivesWholeTablesOrNone) {
    EXPECT_GE(testkit::ReplayCorpus(DEVCAP_FUZZ_CORPUS, DescriptionFuzzOne), 4u);
    // The shipped description itself fills the tables.
    ASSERT_EQ(DescriptionFuzzOne(nullptr, 0), 0);
    EXPECT_GT(DescriptionFuzzRows(), 50u);
}

} // namespace
