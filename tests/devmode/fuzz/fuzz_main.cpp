// libFuzzer driver of the merge fuzz target. The build's compiler gives libFuzzer no coverage, so the target
// reports its own features (changed settings bytes, public fields) into inline 8-bit counters.
#include <cstdint>
#include <memory>

#include "../devmode_support.hpp"
#include "merge_fuzz.hpp"

#include <testkit/machine.hpp>

extern "C" void __sanitizer_cov_8bit_counters_init(uint8_t* start, uint8_t* stop);

namespace {

constexpr uint32_t kCounters = 8192;
uint8_t g_counters[kCounters];

__attribute__((constructor)) void RegisterCounters() {
    __sanitizer_cov_8bit_counters_init(g_counters, g_counters + kCounters);
}

void Feature(uint32_t feature) {
    ++g_counters[feature % kCounters];
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // One emulated machine and the Q8450N start-up data for the whole run.
    static auto* machine = new testkit::ScopedMachine();
    static auto* q8450n = new devmodetest::Q8450N();
    (void)machine;
    return q8450n->ok() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return MergeFuzzOne(data, size, &Feature);
}
