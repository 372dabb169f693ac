// libFuzzer driver of the custom-paper target (custpaper_fuzz_target.cpp): one emulated machine with the
// Q8450N installed (its user an administrator) and its start-up tables loaded for the whole run, so the lists
// hold the model's papers and the printer's forms; the target reports its own features (the build's compiler
// gives libFuzzer no coverage).
#include <cstddef>
#include <cstdint>

#include <windows.h>
#include <winspool.h>

#include <testkit/fixture.hpp>
#include <testkit/fuzz_counters.hpp>
#include <testkit/machine.hpp>
#include <testkit/printer.hpp>

#include "startup/startup_internal.h"
#include "startup/uniglobals.h"

int CustPaperFuzzOne(const uint8_t* data, size_t size, HANDLE hPrinter, LPCWSTR pszPrinter,
                     void (*feature)(uint32_t));

namespace {
HANDLE s_printer = nullptr;
std::u16string s_queue;
} // namespace

// The machine's user administers the printer: the record and the forms are written.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static auto* machine = new testkit::ScopedMachine();
    machine->Set("admin", "1");
    testkit::PrinterSetup setup;
    setup.driverDir = testkit::DriverDir();
    setup.link = true;
    if (testkit::InstallPrinter(setup) != 0)
        return 1;
    s_queue = testkit::QueueNameOf(setup);
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(const_cast<LPWSTR>(s_queue.c_str()), &s_printer, &defaults))
        return 1;
    HMODULE images = LoadLibraryW(testkit::WinPath(testkit::DriverDir() + "/WDRX7T_R.DLL").c_str());
    if (!images)
        return 1;
    InitGlobalTables(images);
    return GetCmnDcData() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return CustPaperFuzzOne(data, size, s_printer, s_queue.c_str(), &testkit::FuzzFeature);
}
