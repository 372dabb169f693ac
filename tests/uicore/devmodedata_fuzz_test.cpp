// The stored device settings fuzz target's inputs, replayed through the built driver by every build.
#include <gtest/gtest.h>

#include <testkit/fuzz_replay.hpp>

#include <testkit/fixture.hpp>
#include <testkit/printer.hpp>

#include "devmodedata_fuzz.hpp"

namespace {

using DevModeDataFuzzReplay = testkit::MachineTest;

TEST_F(DevModeDataFuzzReplay, StoredDeviceSettingsReadByBothCores) {
    testkit::PrinterSetup setup;
    setup.driverDir = testkit::DriverDir();
    setup.link = true;
    std::string message;
    ASSERT_EQ(testkit::InstallPrinter(setup, &message), 0u) << message;
    std::u16string queue = testkit::QueueNameOf(setup);
    DevModeDataFuzzSetPrinter(queue.c_str());
    EXPECT_GE(testkit::ReplayCorpus(UICORE_DEVMODEDATA_CORPUS, DevModeDataFuzzOne), 4u);
    DevModeDataFuzzSetPrinter(nullptr);
}

} // namespace
