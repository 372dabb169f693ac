// libFuzzer driver of the render core's merge target: one emulated machine with the Q8450N installed, and the
// render core's description loaded from the built driver directory, for the whole run.
#include <cstdint>

#include <testkit/machine.hpp>
#include <testkit/printer.hpp>

#include <winspool.h>

#include "render/description.h"
#include "render_merge_fuzz.hpp"

#include <testkit/fuzz_counters.hpp>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static auto* machine = new testkit::ScopedMachine();
    (void)machine;
    static testkit::PrinterSetup setup;
    setup.driverDir = testkit::DriverDir();
    if (testkit::InstallPrinter(setup) != 0) {
        return 1;
    }
    static std::u16string queue = testkit::QueueNameOf(setup);
    HANDLE h = nullptr;
    if (!OpenPrinterW(queue.data(), &h, nullptr)) {
        return 1;
    }
    HMODULE module = LoadLibraryW(testkit::WinPath(testkit::DriverDir() + "/WDRX7T_J.DLL").c_str());
    RdSetModuleHandle(module);
    // The merge loads the user-interface core (and with it the procedure library) for every DEVMODE it
    // resets and frees it again; held here, each of those loads only counts a reference, as in a process
    // whose user interface is open, instead of loading both libraries and building their tables anew.
    static HMODULE uiCore = LoadLibraryW(testkit::WinPath(testkit::DriverDir() + "/WDRX7T_C.DLL").c_str());
    if (uiCore == nullptr) {
        return 1;
    }
    if (!RdLoadDescription()) {
        return 1;
    }
    RenderMergeFuzzSetPrinter(h, queue.c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return RenderMergeFuzzOne(data, size, &testkit::FuzzFeature);
}
