// The device description of the render core: loaded once for all holders, freed with the last reference,
// never counted when a load fails, and safe to take and drop from many threads at once.
#include <gtest/gtest.h>

#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "render/description.h"
#include "render/rdpdev.h"

namespace {

using testkit::WinPath;

// A folder with a module and the built description beside it; the render core takes the module's folder
// as its own.
class DescriptionTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        folder_ = Machine().Root() + "/driver";
        ASSERT_TRUE(CreateDirectoryW(WinPath(folder_).c_str(), nullptr));
        ASSERT_TRUE(testkit::CopyHostFile(testkit::DriverDir() + "/WDRX7T_J.DLL", folder_ + "/WDRX7T_J.DLL"));
        ASSERT_TRUE(PutDescription());
        module_ = LoadLibraryW(WinPath(folder_ + "/WDRX7T_J.DLL").c_str());
        ASSERT_NE(module_, nullptr);
        RdSetModuleHandle(module_);
    }
    void TearDown() override {
        while (RdGetDescriptionRefCount() != 0) {
            RdUnloadDescription();
        }
        RdSetModuleHandle(nullptr);
        if (module_ != nullptr) {
            FreeLibrary(module_);
        }
        MachineTest::TearDown();
    }
    bool PutDescription() {
        return testkit::CopyHostFile(testkit::DriverDir() + "/WDRX7T_D.XPD", folder_ + "/WDRX7T_D.XPD");
    }
    bool RemoveDescription() { return DeleteFileW(WinPath(folder_ + "/WDRX7T_D.XPD").c_str()) != FALSE; }
    // Compiles a description source (without its first line) into the folder as the module's description.
    bool PutSource(const std::string& body) {
        std::string source = folder_ + "/WDRX7T_D.xpds";
        {
            std::ofstream out(source, std::ios::binary);
            out << "xpd description\n" << body << "\n";
        }
        std::string command =
            std::string(HOOKS_XPDC) + " '" + source + "' -o '" + folder_ + "/WDRX7T_D.XPD' 2>&1";
        FILE* p = popen(command.c_str(), "r");
        if (p == nullptr) {
            return false;
        }
        std::string messages;
        char buffer[512];
        while (fgets(buffer, sizeof(buffer), p) != nullptr) {
            messages += buffer;
        }
        if (pclose(p) != 0) {
            ADD_FAILURE() << messages;
            return false;
        }
        return true;
    }

    std::string folder_;
    HMODULE module_ = nullptr;
};

TEST_F(DescriptionTest, OneLoadServesEveryHolderUntilTheLastRelease) {
    ASSERT_TRUE(RdLoadDescription());
    PCMNDCDATA pFirst = RdGetCmnDevCap();
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(RdGetDescriptionRefCount(), 1u);

    // Later holders share the loaded records: the file is not read again.
    ASSERT_TRUE(RemoveDescription());
    ASSERT_TRUE(RdLoadDescription());
    ASSERT_TRUE(RdLoadDescription());
    EXPECT_EQ(RdGetDescriptionRefCount(), 3u);
    EXPECT_EQ(RdGetCmnDevCap(), pFirst);

    // Two holders gone, one left: still loaded.
    RdUnloadDescription();
    RdUnloadDescription();
    EXPECT_EQ(RdGetDescriptionRefCount(), 1u);
    EXPECT_EQ(RdGetCmnDevCap(), pFirst);

    // The last release frees the records; the next holder has to read the file again.
    RdUnloadDescription();
    EXPECT_EQ(RdGetDescriptionRefCount(), 0u);
    EXPECT_EQ(RdGetCmnDevCap(), nullptr);
    EXPECT_FALSE(RdLoadDescription());
}

TEST_F(DescriptionTest, FailedLoadTakesNoReference) {
    ASSERT_TRUE(RemoveDescription());
    EXPECT_FALSE(RdLoadDescription());
    EXPECT_FALSE(RdLoadDescription());
    EXPECT_EQ(RdGetDescriptionRefCount(), 0u);
    EXPECT_EQ(RdGetCmnDevCap(), nullptr);

    // Nothing of the failed loads is left over: the first good load is the only reference, and its release
    // frees the records.
    ASSERT_TRUE(PutDescription());
    ASSERT_TRUE(RdLoadDescription());
    EXPECT_EQ(RdGetDescriptionRefCount(), 1u);
    EXPECT_NE(RdGetCmnDevCap(), nullptr);
    RdUnloadDescription();
    EXPECT_EQ(RdGetCmnDevCap(), nullptr);
}

TEST_F(DescriptionTest, ReleaseWithoutReferenceIsIgnored) {
    RdUnloadDescription();
    EXPECT_EQ(RdGetDescriptionRefCount(), 0u);
    ASSERT_TRUE(RdLoadDescription());
    RdUnloadDescription();
    RdUnloadDescription();
    EXPECT_EQ(RdGetDescriptionRefCount(), 0u);
    ASSERT_TRUE(RdLoadDescription());
    EXPECT_EQ(RdGetDescriptionRefCount(), 1u);
    EXPECT_NE(RdGetCmnDevCap(), nullptr);
}

TEST_F(DescriptionTest, ConcurrentHoldersAlwaysSeeLoadedRecords) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 300;
    std::atomic<int> ready{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            ready.fetch_add(1);
            while (ready.load() < kThreads) {
                std::this_thread::yield();
            }
            for (int i = 0; i < kRounds; ++i) {
                if (!RdLoadDescription()) {
                    failures.fetch_add(1);
                    continue;
                }
                // While the reference is held the records exist and may be read.
                PCMNDCDATA p = RdGetCmnDevCap();
                if (p == nullptr) {
                    failures.fetch_add(1);
                } else {
                    BYTE abHead[16];
                    memcpy(abHead, p, sizeof(abHead));
                }
                RdUnloadDescription();
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(RdGetDescriptionRefCount(), 0u);
    EXPECT_EQ(RdGetCmnDevCap(), nullptr);
}

TEST_F(DescriptionTest, ConcurrentHoldersBesideALongHolder) {
    // One holder keeps the records for the whole run: the others never load nor free them.
    ASSERT_TRUE(RdLoadDescription());
    PCMNDCDATA pKept = RdGetCmnDevCap();
    ASSERT_TRUE(RemoveDescription());
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 300; ++i) {
                if (!RdLoadDescription() || RdGetCmnDevCap() != pKept) {
                    failures.fetch_add(1);
                    continue;
                }
                RdUnloadDescription();
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(RdGetDescriptionRefCount(), 1u);
    EXPECT_EQ(RdGetCmnDevCap(), pKept);
}

TEST_F(DescriptionTest, BuiltInDefaultSettings) {
    const OEMDEV* p = RdGetDefaultOemDev();
    ASSERT_NE(p, nullptr);
    const OEMDEV oem = *p;
    EXPECT_EQ(oem.dwSize, 7664u);
    EXPECT_EQ(std::string(oem.dwSignature, 4), "RAZI");
    EXPECT_EQ(oem.dwVersion, 1u);
    EXPECT_EQ(oem.dwPrivSize, 7664u);
    EXPECT_STREQ(oem.szModelName, "Q8450N");
    EXPECT_STREQ(oem.szPdlName, "PCLXL");
    struct Field {
        const char* name;
        LONG value;
        LONG expected;
    };
    const Field fields[] = {
        {"nPaperSize", oem.nPaperSize, 9},
        {"sizPaper.cx", oem.sizPaper.cx, 2100},
        {"sizPaper.cy", oem.sizPaper.cy, 2970},
        {"rcMargin.left", oem.rcMargin.left, 43},
        {"rcMargin.top", oem.rcMargin.top, 43},
        {"rcMargin.right", oem.rcMargin.right, 43},
        {"rcMargin.bottom", oem.rcMargin.bottom, 43},
        {"nOutputMethod", oem.nOutputMethod, 0},
        {"byResolution", oem.byResolution, 0},
        {"nResoH", oem.nResoH, 600},
        {"nResoV", oem.nResoV, 600},
        {"nResoHV", oem.nResoHV, 848},
        {"nBitsPixel", oem.nBitsPixel, 24},
    };
    for (const Field& f : fields) {
        EXPECT_EQ(f.value, f.expected) << f.name;
    }
}

std::string Narrow(const WCHAR* text) {
    return testkit::U8(text);
}

TEST_F(DescriptionTest, StampTextsAndWatermarkFonts) {
    // The built description (copy protection by the driver) lists all nine stamps in the rows' own order:
    // the rows keep keys and ids and take its texts; its watermark fonts replace the built-in list.
    ASSERT_TRUE(RdLoadDescription());
    const RDCPSTRING* pStamps = RdGetCopyProtectStrings();
    const char* const kInitialKeys[] = {
        "CPDE_String1", "CPDE_String2", "CPDE_String3", "CPDE_String4", "CPDE_String5",
        "CPDE_String6", "CPDE_String7", "CPDE_String8", "CPDE_Custom",  ""};
    const LONG kInitialIds[] = {1, 2, 3, 4, 5, 6, 7, 8, 100, 0};
    const char* const kBuiltTexts[] = {"Copy Prohibited", "Copy",         "Invalid",      "Internal Use Only",
                                       "Confidential",    "Draft",        "Top Secret",   "Illegal Copy",
                                       "Custom",          ""};
    for (DWORD i = 0; i < RD_CPSTRING_ROWS; ++i) {
        RDCPSTRING row = pStamps[i];
        EXPECT_STREQ(row.szKey, kInitialKeys[i]) << i;
        EXPECT_EQ(row.nId, kInitialIds[i]) << i;
        EXPECT_EQ(Narrow(row.szText), kBuiltTexts[i]) << i;
        EXPECT_EQ(row.cbSize, i < 9 ? 146u : 0u) << i;
        EXPECT_EQ(row.wMark, i < 9 ? RD_CPSTRING_MARK : 0u) << i;
    }
    const WCHAR(*pFonts)[32] = RdGetWatermarkFonts();
    const char* const kBuiltFonts[] = {"Arial", "Times New Roman", "Courier New", "Verdana", ""};
    for (DWORD i = 0; i < 5; ++i) {
        EXPECT_EQ(Narrow(pFonts[i]), kBuiltFonts[i]) << i;
    }
    EXPECT_EQ(Narrow(RdGetDefaultOemDev()->szCPFontName), "Arial");
    RdUnloadDescription();

    // A description that names two stamps, the custom one first, and 40 watermark fonts.
    std::string body = "section FeatureSetting\n  pair CopyProtect \"Driver\"\n"
                       "section CPDE_String entries\n  entry cpde_custom \"Custom stamp text\"\n"
                       "  entry CPDE_String2 \"CONFIDENTIAL COPY\"\n  default CPDE_String2\n"
                       "section WM_Font\n";
    for (int i = 0; i < 40; ++i) {
        body += "  entry WM_Font_" + std::to_string(i) + " \"Face number " + std::to_string(i) +
                " with a name longer than thirty-one\"\n";
    }
    body += "  default WM_Font_5\n";
    ASSERT_TRUE(PutSource(body));
    ASSERT_TRUE(RdLoadDescription());
    RDCPSTRING first = pStamps[0];
    RDCPSTRING second = pStamps[1];
    RDCPSTRING end = pStamps[2];
    EXPECT_STREQ(first.szKey, "CPDE_Custom");
    EXPECT_EQ(first.nId, 100);
    EXPECT_EQ(Narrow(first.szText), "Custom stamp text");
    EXPECT_STREQ(second.szKey, "CPDE_String2");
    EXPECT_EQ(second.nId, 2);
    EXPECT_EQ(Narrow(second.szText), "CONFIDENTIAL COPY");
    EXPECT_EQ(end.szKey[0], 0);
    EXPECT_EQ(end.cbSize, 0u);

    // Only the first 32 fonts, each cut to 31 characters; the default entry's face is the stamp font.
    for (DWORD i = 0; i < RD_WMFONT_ROWS; ++i) {
        std::string expected =
            ("Face number " + std::to_string(i) + " with a name longer than thirty-one").substr(0, 31);
        EXPECT_EQ(Narrow(pFonts[i]), expected) << i;
    }
    EXPECT_EQ(Narrow(RdGetDefaultOemDev()->szCPFontName),
              std::string("Face number 5 with a name longer than thirty-one").substr(0, 31));
    RdUnloadDescription();
}

TEST_F(DescriptionTest, ColourGroupsOfAContext) {
    RDPDEV* pdev = RdAllocPdev();
    ASSERT_NE(pdev, nullptr);
    RdLoadColorSettingTables(pdev);
    const COLORSETTINGGROUP* pGroups = pdev->pColorSettingGroups;
    ASSERT_NE(pGroups, nullptr);
    EXPECT_STREQ(pGroups[0].szName, "Color_Auto");
    ASSERT_NE(pGroups[0].pItems, nullptr);
    EXPECT_STREQ(pGroups[0].pItems[0].szKey, "HPProfile");
    EXPECT_STREQ(pGroups[0].pItems[0].szValue, "HPProfile_sRGB");
    DWORD cItems = 0;
    while (pGroups[0].pItems[cItems].szKey[0] != 0) {
        ++cItems;
    }
    EXPECT_EQ(cItems, 17u);
    EXPECT_STREQ(pGroups[0].pItems[16].szKey, "Graph_Edge");
    EXPECT_STREQ(pGroups[1].szName, "Color_Photo");
    RdFreeColorSettingTables(pdev);
    EXPECT_EQ(pdev->pColorSettingGroups, nullptr);
    RdFreeColorSettingTables(pdev); // nothing left to free

    // Texts of the longest length the fields hold; a description without the section gives no table.
    ASSERT_TRUE(PutSource("section ColorSettingCommand\n  group Color_Group_Name_Of_31_Chars_AB\n"
                          "    item Item_Key_Of_Exactly_31_Chars_CD \"Value_Of_Exactly_31_Characters_\"\n"));
    RdLoadColorSettingTables(pdev);
    pGroups = pdev->pColorSettingGroups;
    ASSERT_NE(pGroups, nullptr);
    EXPECT_EQ(std::string(pGroups[0].szName), std::string("Color_Group_Name_Of_31_Chars_AB").substr(0, 31));
    ASSERT_NE(pGroups[0].pItems, nullptr);
    EXPECT_EQ(std::string(pGroups[0].pItems[0].szKey),
              std::string("Item_Key_Of_Exactly_31_Chars_CD").substr(0, 31));
    EXPECT_EQ(std::string(pGroups[0].pItems[0].szValue),
              std::string("Value_Of_Exactly_31_Characters_").substr(0, 31));
    EXPECT_EQ(pGroups[0].pItems[1].szKey[0], 0);
    EXPECT_EQ(pGroups[1].szName[0], 0);
    RdFreeColorSettingTables(pdev);

    ASSERT_TRUE(PutSource("section Version\n  entry Ver_Basic \"6\"\n"));
    RdLoadColorSettingTables(pdev);
    EXPECT_EQ(pdev->pColorSettingGroups, nullptr);
    ASSERT_TRUE(RemoveDescription());
    RdLoadColorSettingTables(pdev);
    EXPECT_EQ(pdev->pColorSettingGroups, nullptr);
    RdFreePdev(pdev);
}

TEST_F(DescriptionTest, PathsBesideTheModule) {
    WCHAR szPath[MAX_PATH];
    ASSERT_TRUE(RdGetModuleRelativePath(u"WDRX7T_D.XPD", szPath, MAX_PATH));
    std::u16string expected = WinPath(folder_ + "/WDRX7T_D.XPD");
    EXPECT_EQ(lstrcmpiW(szPath, expected.c_str()), 0) << testkit::U8(szPath);

    // Exactly long enough, and one character short.
    DWORD cchNeeded = static_cast<DWORD>(expected.size()) + 1;
    ASSERT_TRUE(RdGetModuleRelativePath(u"WDRX7T_D.XPD", szPath, cchNeeded));
    SetLastError(0);
    EXPECT_FALSE(RdGetModuleRelativePath(u"WDRX7T_D.XPD", szPath, cchNeeded - 1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

} // namespace
