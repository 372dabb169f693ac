// libFuzzer driver of the watermark stores' target (wmstore_fuzz_target.cpp): one emulated machine with the
// Q8450N installed for the whole run, the printer opened once with administer rights; the target reports its
// own features (the build's compiler gives libFuzzer no coverage).
#include <cstddef>
#include <cstdint>
#include <string>

#include <windows.h>
#include <winspool.h>

#include <testkit/fuzz_counters.hpp>
#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>
#include <testkit/printer.hpp>

#include "wmstore_fuzz.hpp"

namespace {
HANDLE g_printer = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static auto* machine = new testkit::ScopedMachine();
    machine->Set("admin", "1");
    testkit::PrinterSetup setup;
    setup.driverDir = testkit::DriverDir();
    setup.link = true;
    if (testkit::InstallPrinter(setup) != 0)
        return 1;
    std::u16string queue = testkit::QueueNameOf(setup);
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    return OpenPrinterW(queue.data(), &g_printer, &defaults) ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return WmStoreFuzzOne(g_printer, data, size, &testkit::FuzzFeature);
}
