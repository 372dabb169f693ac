// libFuzzer driver of the page-list target.
#include <cstdint>

#include "pagelist_fuzz.hpp"

#include <testkit/fuzz_counters.hpp>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PageListFuzzOne(data, size, &testkit::FuzzFeature);
}
