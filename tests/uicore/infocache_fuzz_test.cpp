// The printer-information cache fuzz target's inputs, replayed through the built UI core by every build.
#include <gtest/gtest.h>

#include <testkit/fixture.hpp>
#include <testkit/fuzz_replay.hpp>
#include <testkit/printer.hpp>

#include "infocache_fuzz.hpp"

namespace {

using InfoCacheFuzzReplay = testkit::MachineTest;

TEST_F(InfoCacheFuzzReplay, AChangedCacheNeverGivesOtherThanAWholeDevmode) {
    testkit::PrinterSetup setup;
    setup.driverDir = testkit::DriverDir();
    setup.link = true;
    std::string message;
    ASSERT_EQ(testkit::InstallPrinter(setup, &message), 0u) << message;
    std::u16string queue = testkit::QueueNameOf(setup);
    ASSERT_TRUE(InfoCacheFuzzSetPrinter(queue.c_str()));
    EXPECT_GE(testkit::ReplayCorpus(UICORE_INFOCACHE_CORPUS, InfoCacheFuzzOne), 4u);
    InfoCacheFuzzSetPrinter(nullptr);
}

} // namespace
