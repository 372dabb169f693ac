// Every hive text kept from fuzzing, read again by every build.

#include <gtest/gtest.h>

#include <testkit/fuzz_replay.hpp>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

TEST(HiveFuzz, CorpusReplays) {
    EXPECT_GE(testkit::ReplayCorpus(HIVE_CORPUS, LLVMFuzzerTestOneInput), 3u);
}
