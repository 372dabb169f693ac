// libFuzzer driver of the overlay form target: one emulated machine with the Q8450N installed and one render
// context of it, whose writer captures into a memory store, for the whole run.
#include <cstdint>

#include <testkit/machine.hpp>
#include <testkit/printer.hpp>

#include <winspool.h>

#include "overlay_form_fuzz.hpp"
#include "render/description.h"
#include "render/jobsettings.h"
#include "render/pagestore.h"
#include "render/rdpdev.h"

#include <testkit/fuzz_counters.hpp>

// Builds once what the later inputs share: the printer is installed and opened, its driver module
// and description are loaded, and a context with a memory store for output is handed to the
// overlay target. LLVMFuzzerTestOneInput then only passes each input on, so state left in the
// context carries over from one input to the next.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Held through a pointer that is not deleted, so no static destructor takes the machine down
    // while the process exits.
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
    RDPDEV* pdev = RdAllocPdev();
    if (pdev == nullptr || !RdLoadDefaultDevmode(&pdev->JobDevmode, h, queue.c_str())) {
        return 1;
    }
    pdev->Device.hPrinter = h;
    // The limit of 260 includes the terminator, so at most 259 characters are kept.
    lstrcpynW(pdev->Device.szPrinterName, queue.c_str(), 260);
    PAGESTORE* out = RdCreatePageStore(1, PAGESTORE_MEMORY);
    pdev->Xl.bCapture = 1;
    pdev->Xl.pPageStore = out;
    // Static because the context receives a raw pointer into this string.
    static std::u16string key = u"Software\\ORVANTE\\ORVANTE Q8450N PCL XL\\" + queue;
    OverlayFormFuzzSetContext(pdev, out, key.c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return OverlayFormFuzzOne(data, size, &testkit::FuzzFeature);
}
