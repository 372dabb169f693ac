// Replays the kept inputs of the custom-paper fuzz target (custpaper_corpus) and a fixed set of variations of
// them under the sanitizers of the build, on an installed printer with the description's tables loaded.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include <testkit/fuzz_replay.hpp>

#include "mytab_store_fixture.hpp"

int CustPaperFuzzOne(const uint8_t* data, size_t size, HANDLE hPrinter, LPCWSTR pszPrinter,
                     void (*feature)(uint32_t));

namespace {

class CustPaperFuzzReplay : public mytabtest::MyTabSheetTest {};

TEST_F(CustPaperFuzzReplay, KeptInputsAndTheirVariationsReadListAndFormatCleanly) {
    const std::u16string printer = PrinterName();
    const size_t n = testkit::ReplayCorpus(
        testkit::SourceDir() + "/tests/uiframework/custpaper_corpus", [&](const uint8_t* data, size_t size) {
            std::vector<uint8_t> input(data, data + size);
            std::mt19937 rng(55);
            for (int i = 0; i < 12; i++) {
                std::vector<uint8_t> v = input;
                if (i > 0 && !v.empty()) {
                    for (int k = 0; k < 6; k++)
                        v[rng() % v.size()] = static_cast<uint8_t>(rng());
                    if (i % 4 == 0)
                        v.resize(rng() % (v.size() + 1));
                }
                if (!v.empty())
                    CustPaperFuzzOne(v.data(), v.size(), admin_, printer.c_str(), nullptr);
            }
            return 0;
        });
    EXPECT_GE(n, 5u);
}

} // namespace
