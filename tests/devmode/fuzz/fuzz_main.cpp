// libFuzzer driver of the merge fuzz target. The build's compiler gives libFuzzer no coverage, so the target
// reports its own features (changed settings bytes, public fields) into inline 8-bit counters.
#include <cstdint>
#include <memory>

#include "../devmode_support.hpp"
#include "merge_fuzz.hpp"

#include <testkit/machine.hpp>

#include <testkit/fuzz_counters.hpp>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // One emulated machine and the Q8450N start-up data for the whole run.
    static auto* machine = new testkit::ScopedMachine();
    static auto* q8450n = new devmodetest::Q8450N();
    (void)machine;
    return q8450n->ok() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return MergeFuzzOne(data, size, &testkit::FuzzFeature);
}
