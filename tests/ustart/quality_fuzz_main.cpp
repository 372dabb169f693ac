// libFuzzer driver of the Font Setting and e-mail fuzz target (quality_page_fixture.hpp): one emulated
// machine with the probe build, the shipped model and a UI core record (the fixture of the page tests) for
// the whole run; a broken promise aborts. Every build replays the kept inputs with quality_page_test.cpp.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <testkit/fuzz_counters.hpp>

#include "quality_page_fixture.hpp"

namespace {

class QualityFuzzHost : public qualitytest::QualityFuzzReplay {
public:
    void TestBody() override {}
    bool Start() {
        SetUp();
        Load();
        defaults_ = *Dev();
        feature_ = &testkit::FuzzFeature;
        return !::testing::Test::HasFailure();
    }
    int Run(const std::vector<uint8_t>& v) { return One(v); }
};

QualityFuzzHost* g_host = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_host = new QualityFuzzHost();
    return g_host->Start() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (g_host->Run(std::vector<uint8_t>(data, data + size)) != 0)
        std::abort();
    return 0;
}
