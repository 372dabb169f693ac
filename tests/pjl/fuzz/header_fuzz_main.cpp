// libFuzzer driver of the header's fuzz target: one emulated machine, the Q8450N description and the command
// file of every setting group (the fixture of the setting-group tests), for the whole run.
#include <cstdint>
#include <string>
#include <vector>

#include <testkit/fuzz_counters.hpp>

#include "../groups_fixture.h"
#include "header_fuzz.hpp"

namespace {

// The setting-group fixture, set up once outside a test.
class HeaderFuzzHost : public pjltest::GroupsTest {
public:
    void TestBody() override {}
    void Start() { SetUp(); }
    RDPDEV* Context() { return pdev_; }
    std::string Take() {
        std::string out = Output();
        ClearOutput();
        return out;
    }
};

HeaderFuzzHost* g_host = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_host = new HeaderFuzzHost();
    g_host->Start();
    return g_host->Context() != nullptr && g_host->Context()->pStartCommandGroups != nullptr ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pjltest::FuzzHeader(g_host->Context(), std::vector<BYTE>(data, data + size));
    // Features: which setting lines the input reached.
    std::string out = g_host->Take();
    uint32_t line = 0;
    for (size_t pos = 0; (pos = out.find("@PJL COMMENT ", pos)) != std::string::npos; ++line) {
        size_t end = out.find("\r\n", pos);
        std::hash<std::string> h;
        testkit::FuzzFeature(static_cast<uint32_t>(h(out.substr(pos, end - pos))));
        pos = end == std::string::npos ? out.size() : end;
    }
    testkit::FuzzFeature(0x10000u + line);
    return 0;
}
