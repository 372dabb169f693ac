// libFuzzer driver of the header/footer list target (hfdevlist_fuzz_target.cpp).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <testkit/fuzz_counters.hpp>

#include "hfdevlist_fuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (HfDevListFuzzOne(data, size, &testkit::FuzzFeature) != 0)
        std::abort();
    return 0;
}
