// The kept-credentials fuzz target's inputs, replayed through the built driver by every build.
#include <gtest/gtest.h>

#include <testkit/fuzz_replay.hpp>

#include <testkit/fixture.hpp>
#include <testkit/printer.hpp>

#include "jobauth_fuzz.hpp"

namespace {

using JobAuthFuzzReplay = testkit::MachineTest;

// Installs a linked printer, hands its queue name to the target and replays the corpus through
// JobAuthFuzzOne; the result must be at least 4, so an empty corpus fails here.
TEST_F(JobAuthFuzzReplay, KeptRecordsServeTheirPageOnceWhateverTheyHold) {
    testkit::PrinterSetup setup;
    setup.driverDir = testkit::DriverDir();
    setup.link = true;
    std::string message;
    ASSERT_EQ(testkit::InstallPrinter(setup, &message), 0u) << message;
    std::u16string queue = testkit::QueueNameOf(setup);
    JobAuthFuzzSetPrinter(queue.c_str());
    EXPECT_GE(testkit::ReplayCorpus(UICORE_JOBAUTH_CORPUS, JobAuthFuzzOne), 4u);
    // The pointer handed over above belongs to the local string, so it is withdrawn before that
    // string is destroyed.
    JobAuthFuzzSetPrinter(nullptr);
}

} // namespace
