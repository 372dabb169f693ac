// libFuzzer driver of the printer-information cache target: one emulated machine with the Q8450N installed
// for the whole run.
#include <cstdint>

#include <testkit/fuzz_machine.hpp>

#include "infocache_fuzz.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::u16string& queue = testkit::FuzzPrinter();
    return !queue.empty() && InfoCacheFuzzSetPrinter(queue.c_str()) ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return InfoCacheFuzzOne(data, size);
}
