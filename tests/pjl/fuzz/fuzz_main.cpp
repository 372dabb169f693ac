// libFuzzer driver of the command-file loader. The build's compiler gives libFuzzer no coverage, so the
// target reports its own features into inline 8-bit counters.
#include <cstdint>

#include <testkit/machine.hpp>

#include "loader_fuzz.hpp"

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
    static auto* machine = new testkit::ScopedMachine();
    (void)machine;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PjlLoaderFuzzOne(data, size, &Feature);
}
