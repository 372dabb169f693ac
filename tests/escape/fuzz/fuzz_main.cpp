// libFuzzer driver of the escape target: one emulated machine with the Q8450N installed and one printer DC
// with an open document and page, for the whole run.
#include <cstdint>

#include <testkit/machine.hpp>
#include <testkit/printer.hpp>

#include "escape_fuzz.hpp"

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
    HDC hdc = CreateDCW(nullptr, queue.c_str(), nullptr, nullptr);
    DOCINFOW di{sizeof(DOCINFOW), u"fuzz", u"C:\\Output\\fuzz.prn", nullptr, 0};
    if (hdc == nullptr || StartDocW(hdc, &di) <= 0 || StartPage(hdc) <= 0) {
        return 1;
    }
    EscapeFuzzSetDc(hdc);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return EscapeFuzzOne(data, size, &Feature);
}
