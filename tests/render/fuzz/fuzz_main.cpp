// libFuzzer driver of the render core's merge target: one emulated machine with the Q8450N installed, and the
// render core's description loaded from the built driver directory, for the whole run.
#include <cstdint>

#include <testkit/machine.hpp>
#include <testkit/printer.hpp>

#include <winspool.h>

#include "render/description.h"
#include "render_merge_fuzz.hpp"

extern "C" void __sanitizer_cov_8bit_counters_init(uint8_t* start, uint8_t* stop);

namespace {

// The build's compiler gives libFuzzer no coverage: the target reports its own features.
constexpr uint32_t kCounters = 8192;
uint8_t g_counters[kCounters];

__attribute__((constructor)) void RegisterCounters() {
    __sanitizer_cov_8bit_counters_init(g_counters, g_counters + kCounters);
}

void Feature(uint32_t feature) {
    ++g_counters[feature % kCounters];
}

} // namespace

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
    if (!RdLoadDescription()) {
        return 1;
    }
    RenderMergeFuzzSetPrinter(h, queue.c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return RenderMergeFuzzOne(data, size, &Feature);
}
