// libFuzzer driver of the page view's target: one emulated machine for the whole run.
#include <cstdint>

#include <testkit/machine.hpp>

#include "view_fuzz.hpp"

#include <testkit/fuzz_counters.hpp>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static auto* machine = new testkit::ScopedMachine();
    (void)machine;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return ViewFuzzOne(data, size, &testkit::FuzzFeature);
}
