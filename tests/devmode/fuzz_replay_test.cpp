// Replays the kept inputs of the merge fuzz target, and a fixed set of variations of them, under the
// sanitizers of the build.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "devmode_support.hpp"
#include "fuzz/merge_fuzz.hpp"

#include <testkit/fixture.hpp>

namespace {

std::vector<std::vector<uint8_t>> Corpus() {
    std::vector<std::vector<uint8_t>> inputs;
    for (const auto& entry : std::filesystem::directory_iterator(DEVMODE_CORPUS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        inputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return inputs;
}

class MergeFuzzReplay : public testkit::MachineTest {};

TEST_F(MergeFuzzReplay, KeptInputsAndTheirVariationsRunClean) {
    devmodetest::Q8450N q;
    ASSERT_TRUE(q.ok());
    auto inputs = Corpus();
    ASSERT_FALSE(inputs.empty());
    std::mt19937 random(20261227); // fixed: the same variations every run
    for (const auto& input : inputs) {
        MergeFuzzOne(input.data(), input.size());
        for (int round = 0; round < 200; ++round) {
            std::vector<uint8_t> v = input;
            if (v.empty())
                v.resize(1 + random() % 240);
            int flips = 1 + static_cast<int>(random() % 8);
            for (int k = 0; k < flips; ++k)
                v[random() % v.size()] = static_cast<uint8_t>(random());
            if (random() % 4 == 0)
                v.resize(random() % (v.size() + 1));
            MergeFuzzOne(v.data(), v.size());
        }
    }
}

} // namespace
