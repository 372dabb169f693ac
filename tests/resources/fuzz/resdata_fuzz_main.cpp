// libFuzzer driver of the resource data target: one emulated machine for the whole run.
#include <cstdint>

#include <testkit/machine.hpp>

#include "resdata_fuzz.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static auto* machine = new testkit::ScopedMachine();
    (void)machine;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return ResDataFuzzOne(data, size);
}
