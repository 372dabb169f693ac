// The header's fuzz target: bytes become the job's private settings, its device options, the middle-server
// record and a chapter list, and the whole header is written through the command file of every setting
// group. The kept inputs of tests/pjl/header_fuzz_corpus and generated ones are replayed by every build
// (ASan).
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "fuzz/header_fuzz.hpp"
#include "groups_fixture.h"

using namespace pjltest;

namespace {

TEST_F(GroupsTest, FuzzInputsWriteTheHeaderInsideTheirRecords) {
    std::vector<std::vector<BYTE>> inputs;
    std::error_code ec;
    for (const auto& e :
         std::filesystem::directory_iterator(testkit::SourceDir() + "/tests/pjl/header_fuzz_corpus", ec)) {
        std::ifstream f(e.path(), std::ios::binary);
        inputs.emplace_back(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    ASSERT_GE(inputs.size(), 3u) << "the corpus is missing";
    // Generated inputs: random bytes, and all 0xFF (wild counts, lengths and texts without NUL).
    std::mt19937 rng(20);
    size_t full = sizeof(OEMDEV) + sizeof(DEVOPTION) + RDJOBSTATE_SIZE + 82 + 3 * PJL_ISPERPAGE_SIZE;
    for (int i = 0; i < 40; ++i) {
        std::vector<BYTE> b(i % 4 == 0 ? rng() % full : full);
        for (BYTE& x : b) {
            x = static_cast<BYTE>(rng());
        }
        inputs.push_back(std::move(b));
    }
    inputs.emplace_back(full, 0xFF);
    for (const std::vector<BYTE>& in : inputs) {
        ClearOutput();
        FuzzHeader(pdev_, in);
        std::string out = Output();
        EXPECT_EQ(out.find('\0'), std::string::npos);
    }
}

} // namespace
