// libFuzzer driver of the watermark drawing target: one emulated machine for the whole run, its clock fixed
// so that the retries of a failing text do not wait.
#include <cstdint>

#include <testkit/machine.hpp>
#include <winplat/hooks.hpp>

#include "watermark_fuzz.hpp"

#include <testkit/fuzz_counters.hpp>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static auto* machine = new testkit::ScopedMachine();
    (void)machine;
    winplat::SetFixedClock(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return WatermarkFuzzOne(data, size, &testkit::FuzzFeature);
}
