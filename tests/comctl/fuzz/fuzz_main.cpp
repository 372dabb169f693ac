// libFuzzer driver of the clip reader's fuzz target. The build's compiler gives libFuzzer no coverage,
// so the target reports what each read reached into inline 8-bit counters.
#include <cstdint>

#include <testkit/fuzz_counters.hpp>

extern "C" void AviFuzzFeature(uint32_t feature) {
    testkit::FuzzFeature(feature);
}
