// libFuzzer driver of the constraint engine's target: one emulated machine and the Q8450N's start-up data,
// rules and tables for the whole run.
#include <cstdint>
#include <cstdlib>

#include <testkit/machine.hpp>
#include <testkit/printer.hpp>

#include "cst_fuzz.hpp"

#include <testkit/fuzz_counters.hpp>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static auto* machine = new testkit::ScopedMachine();
    (void)machine;
    return CstFuzzSetUp(testkit::WinPath(testkit::DriverDir()).c_str()) ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (CstFuzzOne(data, size, &testkit::FuzzFeature) != 0)
        std::abort();
    return 0;
}
