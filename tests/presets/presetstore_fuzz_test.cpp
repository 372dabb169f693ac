// Replays the preset store fuzz target's kept corpus on an installed printer, and checks two inputs of it by
// what the loaded list holds.
#include <gtest/gtest.h>

#include <winspool.h>

#include <printerkey.h>

#include <testkit/fuzz_replay.hpp>
#include <testkit/printer_fixture.hpp>

#include "presets/easyset.h"
#include "presets_fuzz.hpp"
#include "startup/startup_internal.h"
#include "startup/uniglobals.h"

namespace {

class PresetStoreFuzzCorpus : public testkit::PrinterTest {
protected:
    void SetUp() override {
        PrinterTest::SetUp();
        module_ = LoadLibraryW(testkit::WinPath(testkit::DriverDir() + "/WDRX7T_R.DLL").c_str());
        ASSERT_NE(module_, nullptr);
        InitGlobalTables(module_);
        Machine().Set("admin", "1");
        printer_ = Open(PRINTER_ALL_ACCESS);
        ASSERT_NE(printer_, nullptr);
    }
    void TearDown() override {
        ClosePrinter(printer_);
        ReleaseGlobalTables();
        FreeLibrary(module_);
        PrinterTest::TearDown();
    }
    HMODULE module_ = nullptr;
    HANDLE printer_ = nullptr;
};

} // namespace

TEST_F(PresetStoreFuzzCorpus, EveryKeptInputRuns) {
    const size_t n = testkit::ReplayCorpus(PRESETS_STORE_CORPUS, [&](const uint8_t* data, size_t size) {
        return PresetStoreFuzzOne(printer_, u"Fuzz", data, size);
    });
    EXPECT_GE(n, 6u);
}

// What two kept inputs leave: a public and a per-user preset in the stored order; sixty per-user values
// under a count of sixty give the sheet's fifty.
TEST_F(PresetStoreFuzzCorpus, KeptInputsLoadAsTheirValuesSay) {
    const auto inputs = testkit::CorpusInputs(PRESETS_STORE_CORPUS);
    auto load = [&](const std::string& name) {
        for (const auto& [n, bytes] : inputs) {
            if (n == name) {
                EXPECT_EQ(PresetStoreFuzzOne(printer_, u"Fuzz", bytes.data(), bytes.size()), 0);
            }
        }
        return EasySet_LoadStored(printer_, u"Fuzz", GetBuiltinDefaultOEMDev());
    };
    PEASYSETLIST pList = load("whole_public_and_user");
    ASSERT_NE(pList, nullptr);
    EXPECT_EQ(EasySet_CountPublic(pList), 2);
    EXPECT_EQ(EasySet_CountPerUser(pList), 1);
    EasySet_FreeList(pList);
    pList = load("sixty_user_values");
    ASSERT_NE(pList, nullptr);
    EXPECT_EQ(EasySet_CountPerUser(pList), static_cast<INT>(EASYSET_ORDER_MAX));
    EasySet_FreeList(pList);
}
