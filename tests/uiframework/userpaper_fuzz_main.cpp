// libFuzzer driver of the user-paper target (userpaper_fuzz_target.cpp): one emulated machine with the
// Q8450N's start-up tables for the whole run, so the lists hold the model's papers; the target reports its
// own features (the build's compiler gives libFuzzer no coverage).
#include <cstddef>
#include <cstdint>

#include <windows.h>

#include <testkit/fixture.hpp>
#include <testkit/fuzz_counters.hpp>
#include <testkit/machine.hpp>

#include "startup/startup_internal.h"
#include "startup/uniglobals.h"

int UserPaperFuzzOne(const uint8_t* data, size_t size, void (*feature)(uint32_t));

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
    return UserPaperFuzzOne(data, size, &testkit::FuzzFeature);
}
