// libFuzzer driver of the dialog template parser's fuzz target. The build's compiler gives libFuzzer no
// coverage, so the target reports what each parse reached into inline 8-bit counters.
#include <cstdint>

extern "C" void __sanitizer_cov_8bit_counters_init(uint8_t* start, uint8_t* stop);

namespace {

constexpr uint32_t kCounters = 4096;
uint8_t g_counters[kCounters];

__attribute__((constructor)) void RegisterCounters() {
    __sanitizer_cov_8bit_counters_init(g_counters, g_counters + kCounters);
}

} // namespace

extern "C" void TemplateFuzzFeature(uint32_t feature) {
    ++g_counters[feature % kCounters];
}
