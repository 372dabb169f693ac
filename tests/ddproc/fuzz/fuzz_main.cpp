// libFuzzer driver of the answer reader's target.
#include <cstdint>

#include "answer_fuzz.hpp"

#include <testkit/fuzz_counters.hpp>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return DDProcAnswerFuzzOne(data, size, &testkit::FuzzFeature);
}
