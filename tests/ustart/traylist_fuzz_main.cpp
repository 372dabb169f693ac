// libFuzzer driver of the tray list fuzz target (paperset_fixture.hpp): one emulated machine with the probe
// build's Basics page open on a UI core record of the shipped model for the whole run; each input lies over
// the device options' trays, the printer's tray status and the settings' tray records before the Paper
// Setting dialog fills and walks its lists. More than ten rows aborts. Every build replays the kept inputs
// with paperset_test.cpp.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <testkit/fuzz_counters.hpp>

#include "paperset_fixture.hpp"

namespace {

class TrayListFuzzHost : public papersettest::TrayListFuzzReplay {
public:
    void TestBody() override {}
    bool Start() {
        SetUp();
        Open();
        defaults_ = *Dev();
        options_ = *DevOpt();
        feature_ = &testkit::FuzzFeature;
        return !::testing::Test::HasFailure();
    }
    void One(const std::vector<uint8_t>& v) {
        *Dev() = defaults_;
        *DevOpt() = options_;
        FillOne(v);
        if (tooMany_)
            std::abort();
    }

private:
    OEMDEV defaults_{};
    DEVOPTION options_{};
};

TrayListFuzzHost* g_host = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_host = new TrayListFuzzHost();
    return g_host->Start() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    g_host->One(std::vector<uint8_t>(data, data + size));
    return 0;
}
