// libFuzzer driver of the stored device settings target: one emulated machine with the Q8450N installed for
// the whole run.
#include <cstdint>

#include <testkit/fuzz_machine.hpp>

#include "devmodedata_fuzz.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::u16string& queue = testkit::FuzzPrinter();
    if (queue.empty()) {
        return 1;
    }
    DevModeDataFuzzSetPrinter(queue.c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return DevModeDataFuzzOne(data, size);
}
