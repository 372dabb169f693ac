// The stored device settings fuzz target's inputs, replayed through the built driver by every build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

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
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(UICORE_DEVMODEDATA_CORPUS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_EQ(DevModeDataFuzzOne(bytes.data(), bytes.size()), 0);
        ++count;
    }
    DevModeDataFuzzSetPrinter(nullptr);
    EXPECT_GE(count, 4u);
}

} // namespace
