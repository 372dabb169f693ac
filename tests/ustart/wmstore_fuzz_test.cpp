// The watermark stores' fuzz target (wmstore_fuzz_target.cpp) in every build: its kept inputs
// (wmstore_corpus) and a run of generated ones, under the sanitizers.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include <windows.h>
#include <winspool.h>

#include <testkit/fuzz_replay.hpp>
#include <testkit/printer_fixture.hpp>

#include "wmstore_fuzz.hpp"

namespace {

class WmStoreFuzz : public testkit::PrinterTest {
protected:
    void SetUp() override {
        PrinterTest::SetUp();
        Machine().Set("admin", "1");
        printer_ = Open(PRINTER_ALL_ACCESS);
        ASSERT_NE(printer_, nullptr);
    }
    void TearDown() override {
        ClosePrinter(printer_);
        PrinterTest::TearDown();
    }
    HANDLE printer_ = nullptr;
};

TEST_F(WmStoreFuzz, KeptAndGeneratedStoreValuesAreReadWithinBounds) {
    const size_t kept = testkit::ReplayCorpus(USTART_WMSTORE_CORPUS, [&](const uint8_t* data, size_t size) {
        return WmStoreFuzzOne(printer_, data, size, nullptr);
    });
    // Without this floor a corpus folder that yields no inputs would let the replay pass having
    // tested nothing.
    EXPECT_GE(kept, 4u);
    // The fixed start makes each run produce the same forty inputs, so a failing round can be
    // repeated.
    uint32_t seed = 0x5EEDu;
    for (int round = 0; round < 40; round++) {
        // Lengths run from 1 to 2400 bytes; the first seed is 24301, and 24301 % 2400 = 301 gives
        // 302.
        std::vector<uint8_t> bytes(1 + seed % 2400);
        for (uint8_t& b : bytes) {
            seed = seed * 1664525u + 1013904223u;
            // The top byte is used because the low bits of such a generator repeat after short
            // periods.
            b = static_cast<uint8_t>(seed >> 24);
        }
        SCOPED_TRACE(round);
        EXPECT_EQ(WmStoreFuzzOne(printer_, bytes.data(), bytes.size(), nullptr), 0);
    }
}

} // namespace
