// The replay of a fuzz target's kept corpus by a test of every build (the libFuzzer drivers' machine is in
// fuzz_machine.hpp).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace testkit {

// The inputs kept in a corpus folder with their file names, in name order.
inline std::vector<std::pair<std::string, std::vector<uint8_t>>> CorpusInputs(const std::string& dir) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> inputs;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        inputs.emplace_back(
            entry.path().filename().string(),
            std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

// Runs a target's body over every input kept in the folder, each traced by its name and expected to return 0;
// how many inputs ran.
template <typename One> size_t ReplayCorpus(const std::string& dir, One one) {
    size_t count = 0;
    for (const auto& [name, bytes] : CorpusInputs(dir)) {
        SCOPED_TRACE(name);
        EXPECT_EQ(one(bytes.data(), bytes.size()), 0);
        ++count;
    }
    return count;
}

} // namespace testkit
