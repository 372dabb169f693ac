// libFuzzer driver of the dialog template parser's fuzz target. The build's compiler gives libFuzzer no
// coverage, so the target reports what each parse reached into inline 8-bit counters.
#include <cstdint>

#include <testkit/fuzz_counters.hpp>

extern "C" void TemplateFuzzFeature(uint32_t feature) {
    testkit::FuzzFeature(feature);
}
