// libFuzzer driver of the escape target: one emulated machine with the Q8450N installed and one printer DC
// with an open document and page, for the whole run.
#include <cstdint>

#include <testkit/machine.hpp>
#include <testkit/printer.hpp>

#include "escape_fuzz.hpp"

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
    HDC hdc = CreateDCW(nullptr, queue.c_str(), nullptr, nullptr);
    DOCINFOW di{sizeof(DOCINFOW), u"fuzz", u"C:\\Output\\fuzz.prn", nullptr, 0};
    if (hdc == nullptr || StartDocW(hdc, &di) <= 0 || StartPage(hdc) <= 0) {
        return 1;
    }
    EscapeFuzzSetDc(hdc);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return EscapeFuzzOne(data, size, &testkit::FuzzFeature);
}
