// libFuzzer driver of the kept-credentials target: one emulated machine with the Q8450N installed for the
// whole run, a job for every input.
#include <cstdint>

#include <testkit/machine.hpp>
#include <testkit/printer.hpp>

#include "jobauth_fuzz.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static auto* machine = new testkit::ScopedMachine();
    (void)machine;
    static testkit::PrinterSetup setup;
    setup.driverDir = testkit::DriverDir();
    setup.link = true;
    if (testkit::InstallPrinter(setup) != 0) {
        return 1;
    }
    static std::u16string queue = testkit::QueueNameOf(setup);
    JobAuthFuzzSetPrinter(queue.c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return JobAuthFuzzOne(data, size);
}
