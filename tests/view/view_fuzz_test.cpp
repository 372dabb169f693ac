// Every input of the page view's fuzz corpus replayed through the fuzz target in every build.
#include <gtest/gtest.h>

#include <testkit/fuzz_replay.hpp>

#include <testkit/fixture.hpp>

#include "view_fuzz.hpp"

namespace {

class ViewFuzzTest : public testkit::MachineTest {};

TEST_F(ViewFuzzTest, CorpusReplaysWithoutFault) {
    EXPECT_GE(testkit::ReplayCorpus(VIEW_CORPUS,
                                    [](const uint8_t* data, size_t size) { return ViewFuzzOne(data, size); }),
              4u);
}

} // namespace
