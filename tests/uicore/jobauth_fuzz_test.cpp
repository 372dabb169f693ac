// The kept-credentials fuzz target's inputs, replayed through the built driver by every build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include <testkit/fixture.hpp>
#include <testkit/printer.hpp>

#include "jobauth_fuzz.hpp"

namespace {

using JobAuthFuzzReplay = testkit::MachineTest;

TEST_F(JobAuthFuzzReplay, KeptRecordsServeTheirPageOnceWhateverTheyHold) {
    testkit::PrinterSetup setup;
    setup.driverDir = testkit::DriverDir();
    setup.link = true;
    std::string message;
    ASSERT_EQ(testkit::InstallPrinter(setup, &message), 0u) << message;
    std::u16string queue = testkit::QueueNameOf(setup);
    JobAuthFuzzSetPrinter(queue.c_str());
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(UICORE_JOBAUTH_CORPUS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_EQ(JobAuthFuzzOne(bytes.data(), bytes.size()), 0);
        ++count;
    }
    JobAuthFuzzSetPrinter(nullptr);
    EXPECT_GE(count, 4u);
}

} // namespace
