// libFuzzer driver of the device services' target: one emulated machine with the Q8450N installed for the
// whole run, the stand-in client answering every call with the input's bytes.
#include <cstdint>

#include <testkit/fuzz_machine.hpp>

#include "webservice_fuzz.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::u16string& queue = testkit::FuzzPrinter();
    if (queue.empty()) {
        return 1;
    }
    WebServiceFuzzSetPrinter(queue.c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return WebServiceFuzzOne(data, size);
}
