// The header's fuzz target: bytes become the job's private settings, its device options, the middle-server
// record and a chapter list, and the whole header is written through the command file of every setting
// group. The kept inputs of tests/pjl/header_fuzz_corpus and generated ones are replayed by every build
// (ASan).
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "groups_fixture.h"

using namespace pjltest;

namespace {

// Writes one header from the input: OEMDEV, DEVOPTION and the middle-server record in that order (each as far
// as the input reaches), then the chapter list's head (82 bytes) and its entries (578 bytes each, as many as
// the rest holds whole; the count of the head is the number of entries given). The per-page index is the
// first byte of the rest.
void FuzzHeader(RDPDEV* pdev, const std::vector<BYTE>& in) {
    size_t at = 0;
    auto take = [&](void* dest, size_t size) {
        size_t n = std::min(size, in.size() - std::min(at, in.size()));
        memset(dest, 0, size);
        if (n > 0) {
            memcpy(dest, in.data() + at, n);
        }
        at += size;
    };
    take(&pdev->JobDevmode.DrvDevMode.OemDev, sizeof(OEMDEV));
    take(&pdev->JobDevmode.DevDMode.DevOption, sizeof(DEVOPTION));
    pdev->JobDevmode.DevDMode.DevOption.nAutoAcquisition = 0; // no registry backup in the target
    take(pdev->JobState.abData, sizeof(pdev->JobState.abData));
    std::vector<BYTE> head(82);
    take(head.data(), head.size());
    size_t rest = in.size() > at ? in.size() - at : 0;
    DWORD count = static_cast<DWORD>(std::min<size_t>(rest / PJL_ISPERPAGE_SIZE, 8));
    std::vector<BYTE> entries(std::max<size_t>(count, 1) * PJL_ISPERPAGE_SIZE);
    take(entries.data(), count * PJL_ISPERPAGE_SIZE);
    const BYTE* pEntries = entries.data();
    memcpy(head.data() + 34, &count, 4);
    memcpy(head.data() + 38, &pEntries, sizeof(pEntries));
    INTERSHEETLIST* pList = reinterpret_cast<INTERSHEETLIST*>(head.data());
    memcpy(reinterpret_cast<BYTE*>(&pdev->Xl) + 1280, &pList, sizeof(pList));
    std::vector<LONG> kinds(std::max<DWORD>(count, 1));
    std::vector<std::string> nameText(kinds.size());
    std::vector<CHAR*> names(kinds.size());
    for (size_t i = 0; i < kinds.size(); ++i) {
        kinds[i] = static_cast<LONG>(i % 5);
        nameText[i] = "Set " + std::to_string(i);
        names[i] = nameText[i].data();
    }
    pdev->pPageSetKinds = kinds.data();
    pdev->ppPageSetNames = names.data();
    pdev->nPageSetIndex = static_cast<SHORT>(count == 0 ? 0 : in[std::min(at, in.size() - 1)] % (count + 1));
    pdev->pChapterList = nullptr;
    PjlStartJob(pdev);
    pdev->pChapterList = nullptr;
    pdev->pPageSetKinds = nullptr;
    pdev->ppPageSetNames = nullptr;
    memset(reinterpret_cast<BYTE*>(&pdev->Xl) + 1280, 0, sizeof(pList));
}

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
