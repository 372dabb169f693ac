// The constraint engine's fuzz target: its kept inputs and a fixed set of variations of them, evaluated by
// every build under its sanitizers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>

#include "fuzz/cst_fuzz.hpp"

namespace {

class CstFuzzReplay : public testkit::MachineTest {
protected:
    void TearDown() override {
        CstFuzzTearDown();
        MachineTest::TearDown();
    }
};

TEST_F(CstFuzzReplay, KeptInputsAndTheirVariationsEvaluateCleanly) {
    ASSERT_TRUE(CstFuzzSetUp(testkit::WinPath(CST_DRIVER_DIR).c_str()));
    std::vector<std::vector<uint8_t>> inputs;
    for (const auto& entry : std::filesystem::directory_iterator(CST_CORPUS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        inputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_GE(inputs.size(), 5u);
    std::mt19937 random(33); // the same variations every run
    for (size_t n = 0; n < inputs.size(); n++) {
        SCOPED_TRACE(n);
        EXPECT_EQ(CstFuzzOne(inputs[n].data(), inputs[n].size()), 0);
        for (int round = 0; round < 10; round++) {
            std::vector<uint8_t> v = inputs[n];
            for (int k = 0; k < 8 && v.size() > 1; k++)
                v[1 + random() % (v.size() - 1)] = static_cast<uint8_t>(random());
            v[0] = static_cast<uint8_t>(random());
            EXPECT_EQ(CstFuzzOne(v.data(), v.size()), 0) << round;
        }
    }
}

} // namespace
