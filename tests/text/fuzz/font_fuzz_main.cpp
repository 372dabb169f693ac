// libFuzzer driver of the TrueType readers' fuzz target. The build's compiler gives libFuzzer no coverage,
// so the target reports its own features into inline 8-bit counters.
#include <cstdint>

#include "font_fuzz.hpp"

#include <testkit/fuzz_counters.hpp>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return texttest::FuzzFontImage(data, size, &testkit::FuzzFeature);
}
