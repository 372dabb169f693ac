// Replays the preset store fuzz target's kept corpus on an installed printer, and checks two inputs of it by
// what the loaded list holds.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <winspool.h>

#include <printerkey.h>

#include <testkit/fuzz_replay.hpp>
#include <testkit/machine.hpp>
#include <testkit/printer_fixture.hpp>

#include "presets/easyset.h"
#include "presets/easysetfiledlg.h"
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

// The kept preset files through the import dialog's checks, each a file's text in one record: the shipped
// file passes, an older driver's file asks, and header lines longer than their fields name the file's value
// cut at its field in the message.
TEST_F(PresetStoreFuzzCorpus, KeptPresetFilesGetTheImportChecksMessages) {
    WCHAR szDriver[64] = {};
    ASSERT_TRUE(Cmn_GetDriverName(printer_, szDriver, 64));
    const std::u16string driver(reinterpret_cast<const char16_t*>(szDriver));
    const struct {
        const char* input;
        UINT message;
        std::u16string first, second;
    } cases[] = {
        {"import_shipped_file", 0, u"", u""},
        {"import_older_version", 88, u"1.2.5", u"1.2.6"},
        {"import_long_version", 88, u"1.2.6.7.8.9.10.", u"1.2.6"},
        {"import_long_model", 256, std::u16string(36, u'M'), driver},
        {"import_long_system", 87, std::u16string(31, u'S'), u"Windows NT x64"},
    };
    const auto inputs = testkit::CorpusInputs(PRESETS_STORE_CORPUS);
    const std::string file = Machine().Host(u"C:\\import.QSF");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        bool found = false;
        for (const auto& [name, bytes] : inputs) {
            if (name != c.input)
                continue;
            found = true;
            ASSERT_GT(bytes.size(), 3u);
            ASSERT_EQ(bytes[0], 7);
            std::FILE* f = std::fopen(file.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fwrite(bytes.data() + 3, 1, bytes.size() - 3, f);
            std::fclose(f);
        }
        ASSERT_TRUE(found);
        EASYSETIMPORTCHECK check;
        EXPECT_EQ(EasySet_CheckImportFile(u"C:\\import.QSF", u"Imported", nullptr, szDriver, 0, &check),
                  c.message);
        EXPECT_EQ(check.nMessage, c.message);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(check.szFirst)), c.first);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(check.szSecond)), c.second);
    }
    // The checks before the header's: no name, then a file that is not there.
    EASYSETIMPORTCHECK check;
    EXPECT_EQ(EasySet_CheckImportFile(u"C:\\import.QSF", u"", nullptr, szDriver, 0, &check), 30u);
    EXPECT_EQ(EasySet_CheckImportFile(u"C:\\missing.QSF", u"Imported", nullptr, szDriver, 0, &check), 89u);
}
