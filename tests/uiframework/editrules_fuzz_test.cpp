// Replays the kept rule records through the rule reader, and a fixed set of variations of them, under the
// sanitizers of the build: each record is the one rule of a small description of its own, loaded, looked up
// and applied to an imported text.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <windows.h>

#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>

#include "framework/uieditrules.h"
#include "framework/uiframework_startup.h"

namespace {

std::vector<std::vector<uint8_t>> Corpus() {
    std::vector<std::vector<uint8_t>> inputs;
    for (const auto& entry : std::filesystem::directory_iterator(UIF_EDITRULES_CORPUS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        inputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return inputs;
}

// A description of one section "Paper_Name" whose rule record holds the given bytes.
std::string Description(const std::vector<uint8_t>& record) {
    std::string file(8 + 64, '\0');
    const uint32_t end = static_cast<uint32_t>(file.size() + record.size());
    std::memcpy(&file[4], &end, 4);
    std::memcpy(&file[8], "Paper_Name", 10);
    std::memcpy(&file[8 + 48], &end, 4); // the next section: none
    file.append(record.begin(), record.end());
    return file;
}

void LoadOne(testkit::ScopedMachine& machine, const std::vector<uint8_t>& record) {
    const std::string path = machine.Host(u"C:\\rule.xpd");
    std::string bytes = Description(record);
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    PXPDFILE file = XpdOpenFile(u"C:\\rule.xpd");
    UiEditRulesLoad(file, nullptr);
    XpdCloseFile(file);
    const EDITRULE* rule = UiEditRuleFind(1553);
    if (rule != nullptr) {
        // Every list the reader kept holds its count of elements.
        for (const EDITRULELIST* list : {&rule->Letters, &rule->Digits, &rule->Symbols, &rule->DoubleBytes})
            ASSERT_TRUE(list->dwCount == 0 || list->pData != nullptr);
    }
    UiEditCheckImportText("Paper_Name", u"Ab1 -.\x65E5\x672C|", 64);
    UiEditRulesFree();
}

TEST(EditRulesFuzzReplay, KeptRecordsAndTheirVariationsReadClean) {
    testkit::ScopedMachine machine;
    std::filesystem::create_directories(std::filesystem::path(machine.Host(u"C:\\rule.xpd")).parent_path());
    auto inputs = Corpus();
    ASSERT_FALSE(inputs.empty());
    std::mt19937 random(20261228); // fixed: the same variations every run
    for (const auto& input : inputs) {
        LoadOne(machine, input);
        for (int round = 0; round < 100; ++round) {
            std::vector<uint8_t> v = input;
            if (v.empty())
                v.resize(1 + random() % 160);
            int flips = 1 + static_cast<int>(random() % 6);
            for (int k = 0; k < flips; ++k)
                v[random() % v.size()] = static_cast<uint8_t>(random());
            if (random() % 4 == 0)
                v.resize(random() % (v.size() + 1));
            LoadOne(machine, v);
        }
    }
}

} // namespace
