// libFuzzer driver of the UI core's conversion target: one emulated machine with the Q8450N installed and
// the built UI core loaded for the whole run.
#include <cstdint>

#include <testkit/machine.hpp>
#include <testkit/printer.hpp>

#include "convert_fuzz.hpp"

#include <testkit/fuzz_counters.hpp>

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
    HMODULE core = LoadLibraryW(testkit::WinPath(testkit::DriverDir() + "/WDRX7T_C.DLL").c_str());
    if (core == nullptr) {
        return 1;
    }
    ConvertFuzzSetTarget(core, queue.c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return ConvertFuzzOne(data, size, &testkit::FuzzFeature);
}
