// libFuzzer entry of the description reader (built by tests/xpd/run_fuzz.sh with clang).
#include "xpd_fuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return XpdFuzzOne(data, size);
}
