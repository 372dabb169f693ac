// Replays the settings document fuzz target's kept corpus: edge cases of the grammar, damaged preset texts
// and the shipped presets' texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <testkit/fixture.hpp>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

class SetDocFuzzCorpus : public testkit::MachineTest {};

TEST_F(SetDocFuzzCorpus, EveryKeptInputRuns) {
    size_t count = 0;
    for (const auto& e : std::filesystem::directory_iterator(PRESETS_CORPUS)) {
        const std::string bytes = testkit::ReadHostFile(e.path().string());
        SCOPED_TRACE(e.path().filename().string());
        EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
        count++;
    }
    EXPECT_GE(count, 10u);
}
