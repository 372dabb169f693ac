// Replays the kept inputs of the reader's fuzz target (tests/xpd/fuzz_corpus) and the test files through
// it: every read of the reader on malformed files, in both modes, with the modes compared.
#include "test_support.hpp"

#include <algorithm>
#include <filesystem>

using namespace xpdtest;

namespace {

std::vector<std::string> Inputs() {
    std::vector<std::string> files;
    for (const char* dir : {XPD_CORPUS, XPD_TEST_DATA}) {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
            std::string name = e.path().filename().string();
            if (e.is_regular_file() && name.find(".expect") == std::string::npos && name[0] != '.')
                files.push_back(e.path().string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

TEST(XpdFuzzReplay, KeptInputsRunClean) {
    std::vector<std::string> files = Inputs();
    ASSERT_GT(files.size(), 10u) << "the corpus is missing";
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        std::vector<uint8_t> bytes = HostBytes(path);
        EXPECT_EQ(XpdFuzzOne(bytes.data(), bytes.size()), 0);
    }
}
