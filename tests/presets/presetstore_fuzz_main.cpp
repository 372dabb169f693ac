// libFuzzer driver of the preset store's fuzz target: one emulated machine with the Q8450N for the run (its
// user an administrator), the target's reach reported into inline 8-bit counters.
#include <cstdint>

#include <winspool.h>

#include <testkit/fuzz_counters.hpp>
#include <testkit/machine.hpp>
#include <testkit/printer.hpp>

#include "presets_fuzz.hpp"
#include "startup/startup_internal.h"

extern "C" void PresetStoreFuzzFeature(uint32_t feature) {
    testkit::FuzzFeature(feature);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static HANDLE hPrinter = [] {
        HANDLE h = nullptr;
        // The description's tables, as the library's start sets them up.
        if (HMODULE hRes = LoadLibraryW(testkit::WinPath(testkit::DriverDir() + "/WDRX7T_R.DLL").c_str()))
            InitGlobalTables(hRes);
        // The run's machine, its user the printer's administrator (the public presets are printer data).
        static auto* machine = new testkit::ScopedMachine();
        machine->Set("admin", "1");
        testkit::PrinterSetup setup;
        setup.driverDir = testkit::DriverDir();
        setup.link = true;
        std::u16string queue = testkit::InstallPrinter(setup) == 0 ? testkit::QueueNameOf(setup) : u"";
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
        if (queue.empty() || !OpenPrinterW(queue.data(), &h, &defaults))
            return static_cast<HANDLE>(nullptr);
        return h;
    }();
    if (size > 0x40000)
        return 0;
    return PresetStoreFuzzOne(hPrinter, u"Fuzz", data, size);
}
