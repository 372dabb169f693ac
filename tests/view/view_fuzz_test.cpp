// Every input of the page view's fuzz corpus replayed through the fuzz target in every build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <testkit/fixture.hpp>

#include "view_fuzz.hpp"

namespace {

class ViewFuzzTest : public testkit::MachineTest {};

TEST_F(ViewFuzzTest, CorpusReplaysWithoutFault) {
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(VIEW_CORPUS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_EQ(ViewFuzzOne(bytes.data(), bytes.size()), 0);
        ++count;
    }
    EXPECT_GE(count, 4u);
}

} // namespace
