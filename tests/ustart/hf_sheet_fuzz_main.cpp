// libFuzzer driver of the header/footer detail dialog target (hf_sheet_fuzz.hpp): one emulated machine with
// the probe build, the shipped model and a UI core record for the whole run; a broken promise aborts. Every
// build replays the kept inputs with hf_devlist_test.cpp.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <testkit/fuzz_counters.hpp>

#include "hf_sheet_fuzz.hpp"

// The leak checker's switches, present only in a sanitizer build.
extern "C" {
__attribute__((weak)) void __lsan_disable();
__attribute__((weak)) void __lsan_enable();
}

namespace {

class HfSheetFuzzHost : public hfsheettest::HfSheetFuzzReplay {
public:
    void TestBody() override {}
    bool Start() {
        SetUp();
        // The page stays open for the run: what it keeps in its packed work area (where the leak checker
        // cannot find the pointers) is not counted as leaked by an input.
        if (__lsan_disable)
            __lsan_disable();
        Load();
        if (__lsan_enable)
            __lsan_enable();
        feature_ = &testkit::FuzzFeature;
        return !::testing::Test::HasFailure();
    }
    int Run(const std::vector<uint8_t>& v) { return One(v); }
};

HfSheetFuzzHost* g_host = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_host = new HfSheetFuzzHost();
    return g_host->Start() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (g_host->Run(std::vector<uint8_t>(data, data + size)) != 0)
        std::abort();
    return 0;
}
