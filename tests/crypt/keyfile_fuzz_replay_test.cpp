// Every key file text kept from fuzzing, read again by every build.

#include <gtest/gtest.h>

#include <testkit/fuzz_replay.hpp>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

TEST(KeyFileFuzz, CorpusReplays) {
    EXPECT_GE(testkit::ReplayCorpus(KEYFILE_CORPUS, LLVMFuzzerTestOneInput), 3u);
}
