// libFuzzer driver of the overlay form target (ovlforms_fuzz_target.cpp): one emulated machine with the
// Q8450N's start-up tables for the whole run, so locations map through the model's table.
#include <cstddef>
#include <cstdint>

#include <windows.h>

#include <testkit/fixture.hpp>
#include <testkit/fuzz_counters.hpp>
#include <testkit/machine.hpp>

#include "ovlforms_fuzz.hpp"
#include "startup/startup_internal.h"
#include "startup/uniglobals.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static auto* machine = new testkit::ScopedMachine();
    (void)machine;
    HMODULE images = LoadLibraryW(testkit::WinPath(testkit::DriverDir() + "/WDRX7T_R.DLL").c_str());
    if (!images)
        return 1;
    InitGlobalTables(images);
    return GetCmnDcData() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return OvlFormsFuzzOne(data, size, &testkit::FuzzFeature);
}
