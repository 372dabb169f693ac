// The user's stored settings fuzz target's inputs, replayed through the built driver by every build.
#include <gtest/gtest.h>

#include <testkit/fixture.hpp>
#include <testkit/fuzz_replay.hpp>
#include <testkit/printer.hpp>

#include "usersettings_fuzz.hpp"

namespace {

using UserSettingsFuzzReplay = testkit::MachineTest;

TEST_F(UserSettingsFuzzReplay, StoredSettingsOfAnyShapeNeverSendAHeldJobWithoutItsPin) {
    testkit::PrinterSetup setup;
    setup.driverDir = testkit::DriverDir();
    setup.link = true;
    std::string message;
    ASSERT_EQ(testkit::InstallPrinter(setup, &message), 0u) << message;
    std::u16string queue = testkit::QueueNameOf(setup);
    UserSettingsFuzzSetPrinter(queue.c_str());
    EXPECT_GE(testkit::ReplayCorpus(UICORE_USERSETTINGS_CORPUS, UserSettingsFuzzOne), 4u);
    UserSettingsFuzzSetPrinter(nullptr);
}

} // namespace
