// libFuzzer driver of the command-file loader. The build's compiler gives libFuzzer no coverage, so the
// target reports its own features into inline 8-bit counters.
#include <cstdint>

#include <testkit/machine.hpp>

#include "loader_fuzz.hpp"

#include <testkit/fuzz_counters.hpp>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static auto* machine = new testkit::ScopedMachine();
    (void)machine;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PjlLoaderFuzzOne(data, size, &testkit::FuzzFeature);
}
