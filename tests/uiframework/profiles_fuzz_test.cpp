// The colour-profile fuzz targets' kept corpora, replayed by every build.
#include <gtest/gtest.h>

#include <testkit/fixture.hpp>
#include <testkit/fuzz_replay.hpp>

// The target defines this with C linkage, so the declaration must match or the test won't link.
extern "C" int ProfileListFuzzOne(const uint8_t* data, size_t size);
extern "C" int ProfileSortFuzzOne(const uint8_t* data, size_t size);

namespace {

class ProfilesFuzzTest : public testkit::MachineTest {};

TEST_F(ProfilesFuzzTest, TheListLoadCorpusReplays) {
    // A replay result of 0 fails the test. A broken rule inside the target calls abort, which ends
    // the whole test process.
    EXPECT_GT(testkit::ReplayCorpus(UIF_PROFILELIST_CORPUS, ProfileListFuzzOne), 0u);
}

TEST_F(ProfilesFuzzTest, TheSortCorpusReplays) {
    EXPECT_GT(testkit::ReplayCorpus(UIF_PROFILESORT_CORPUS, ProfileSortFuzzOne), 0u);
}

} // namespace
