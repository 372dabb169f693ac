// Replays the kept inputs of the command-file loader's fuzz target, and a fixed set of variations of them,
// under the sanitizers of the build.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "fuzz/loader_fuzz.hpp"
#include "pjl_fixture.h"

namespace {

class LoaderFuzzReplay : public testkit::MachineTest {};

TEST_F(LoaderFuzzReplay, KeptInputsAndTheirVariationsRunClean) {
    std::vector<std::vector<uint8_t>> inputs;
    for (const auto& entry : std::filesystem::directory_iterator(PJL_SOURCE_DIR "/fuzz_corpus")) {
        std::ifstream in(entry.path(), std::ios::binary);
        inputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_GE(inputs.size(), 3u);
    std::mt19937 random(20261227); // fixed: the same variations every run
    for (const auto& input : inputs) {
        PjlLoaderFuzzOne(input.data(), input.size());
        for (int round = 0; round < 60; ++round) {
            std::vector<uint8_t> v = input;
            if (v.empty()) {
                v.resize(1 + random() % 240);
            }
            int flips = 1 + static_cast<int>(random() % 16);
            for (int k = 0; k < flips; ++k) {
                v[random() % v.size()] = static_cast<uint8_t>(random());
            }
            if (random() % 4 == 0) {
                v.resize(random() % (v.size() + 1));
            }
            PjlLoaderFuzzOne(v.data(), v.size());
        }
    }
}

} // namespace
