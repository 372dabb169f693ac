// libFuzzer driver of the image shift store target (imgshift_fuzz_target.cpp): the target reports its own
// features (the build's compiler gives libFuzzer no coverage); every build replays its kept corpus with
// imgshift_store_test.cpp.
#include <cstddef>
#include <cstdint>

#include <testkit/fuzz_counters.hpp>

extern "C" int ImgShiftFuzzOneFeatures(const uint8_t* data, size_t size, void (*feature)(uint32_t));

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return ImgShiftFuzzOneFeatures(data, size, &testkit::FuzzFeature);
}
