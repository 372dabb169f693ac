// The device services' fuzz target's inputs, replayed through the built driver and the stand-in client by
// every build.
#include <gtest/gtest.h>

#include <testkit/fixture.hpp>
#include <testkit/fuzz_replay.hpp>
#include <testkit/printer.hpp>

#include "webservice_fuzz.hpp"

namespace {

using WebServiceFuzzReplay = testkit::MachineTest;

TEST_F(WebServiceFuzzReplay, DeviceAnswersOfAnyBytesStayWithinTheirBuffers) {
    testkit::PrinterSetup setup;
    setup.driverDir = testkit::DriverDir();
    setup.link = true;
    std::string message;
    ASSERT_EQ(testkit::InstallPrinter(setup, &message), 0u) << message;
    std::u16string queue = testkit::QueueNameOf(setup);
    WebServiceFuzzSetPrinter(queue.c_str());
    EXPECT_GE(testkit::ReplayCorpus(UICORE_WEBSERVICE_CORPUS, WebServiceFuzzOne), 4u);
    WebServiceFuzzSetPrinter(nullptr);
}

} // namespace
