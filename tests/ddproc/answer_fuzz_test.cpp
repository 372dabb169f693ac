// Every input of the answer reader's fuzz corpus replayed through the fuzz target in every build.
#include <gtest/gtest.h>

#include <testkit/fuzz_replay.hpp>

#include "answer_fuzz.hpp"

namespace {

TEST(DDProcAnswerFuzz, CorpusReplaysWithoutFault) {
    EXPECT_GE(testkit::ReplayCorpus(DDPROC_CORPUS,
                                    [](const uint8_t* d, size_t n) { return DDProcAnswerFuzzOne(d, n); }),
              6u);
}

} // namespace
