// libFuzzer driver of the settings document's fuzz target. The build's compiler gives libFuzzer no coverage,
// so the target reports the shape of each parsed document into inline 8-bit counters.
#include <cstdint>

#include <testkit/fuzz_counters.hpp>

extern "C" void SetDocFuzzFeature(uint32_t feature) {
    testkit::FuzzFeature(feature);
}
