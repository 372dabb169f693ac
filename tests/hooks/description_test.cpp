// The device description of the render core: loaded once for all holders, freed with the last reference,
// never counted when a load fails, and safe to take and drop from many threads at once.
#include <gtest/gtest.h>

#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "render/description.h"
#include <drvdefaults.h>
#include <uidata.h>
#include "render/rdpdev.h"

namespace {

using testkit::WinPath;

// The smallest table of installable options a description can load with.
constexpr const char* kMinimalOptions = "section DeviceOption\n  entry OpLCT \"Large Capacity Tray\"\n"
                                        "section OpLCT entries\n  entry OpLCT_None \"Not Installed\"\n";

// A folder with a module and the built description beside it; the render core takes the module's folder
// as its own.
class DescriptionTest : public testkit::MachineTest {
protected:
    // The steps build on each other: the folder must exist before the copies, the module file
    // before LoadLibraryW, and the handle must be known to the render core before a test loads,
    // because the description is looked up beside that module. Both files come from the built
    // driver's folder. The reset at the end gives the test the built-in defaults whatever ran
    // earlier in the process.
    void SetUp() override {
        MachineTest::SetUp();
        folder_ = Machine().Root() + "/driver";
        ASSERT_TRUE(CreateDirectoryW(WinPath(folder_).c_str(), nullptr));
        ASSERT_TRUE(testkit::CopyHostFile(testkit::DriverDir() + "/WDRX7T_J.DLL", folder_ + "/WDRX7T_J.DLL"));
        ASSERT_TRUE(PutDescription());
        module_ = LoadLibraryW(WinPath(folder_ + "/WDRX7T_J.DLL").c_str());
        ASSERT_NE(module_, nullptr);
        RdSetModuleHandle(module_);
        RdResetDescriptionDefaults();
    }
    // GoogleTest runs this even when SetUp or the test body stopped at an ASSERT, so it has to
    // cope with any state in between.
    void TearDown() override {
        // The count belongs to the process, not to the fixture. Several tests end with a reference
        // still held, and a failed ASSERT can leave more, so the loop releases until the count is
        // 0. Without it the next test's first load would join the old records instead of reading
        // its own file.
        while (RdGetDescriptionRefCount() != 0) {
            RdUnloadDescription();
        }
        // The defaults outlive the last release, so dropping the references is not enough to undo
        // a load. The handle is then cleared before the library is freed, which keeps the render
        // core from holding a handle to an unloaded module.
        RdResetDescriptionDefaults();
        RdSetModuleHandle(nullptr);
        // Still null when SetUp stopped before or at the LoadLibraryW call.
        if (module_ != nullptr) {
            FreeLibrary(module_);
        }
        MachineTest::TearDown();
    }
    // Besides serving SetUp, this puts the built description back after a test has deleted or
    // replaced it.
    bool PutDescription() {
        return testkit::CopyHostFile(testkit::DriverDir() + "/WDRX7T_D.XPD", folder_ + "/WDRX7T_D.XPD");
    }
    // Records that are already loaded do not need the file, so tests delete it to prove that a
    // later call did or did not read it again: a load that still succeeds must have shared the
    // records.
    bool RemoveDescription() { return DeleteFileW(WinPath(folder_ + "/WDRX7T_D.XPD").c_str()) != FALSE; }
    // Compiles a description source (without its first line) into the folder as the module's description.
    bool PutSource(const std::string& body) {
        // The source lies beside its output under another extension, so the render core does not
        // take it for the description. The compiled file replaces the one copied by SetUp, and a
        // later RdLoadDescription sees it only if no reference is held at that moment.
        std::string source = folder_ + "/WDRX7T_D.xpds";
        {
            // The inner scope closes the stream, and so flushes it, before the compiler opens the
            // file. The header line is written here, which is why the bodies in the tests start
            // with a section.
            std::ofstream out(source, std::ios::binary);
            out << "xpd description\n" << body << "\n";
        }
        // The quotes keep a path with spaces in one argument, and the redirection brings the error
        // output into the pipe so that it can be shown in the test's failure.
        std::string command =
            std::string(HOOKS_XPDC) + " '" + source + "' -o '" + folder_ + "/WDRX7T_D.XPD' 2>&1";
        FILE* p = popen(command.c_str(), "r");
        if (p == nullptr) {
            return false;
        }
        std::string messages;
        char buffer[512];
        // The output is read to its end before pclose waits for the process; a compiler with much
        // to say could otherwise block on a full pipe.
        while (fgets(buffer, sizeof(buffer), p) != nullptr) {
            messages += buffer;
        }
        // A nonzero status covers a compiler that reported an error as well as a shell that could
        // not start it. The messages are added as a failure of their own, since the caller's
        // ASSERT_TRUE would only show that the result was false.
        if (pclose(p) != 0) {
            ADD_FAILURE() << messages;
            return false;
        }
        return true;
    }

    // A host path. The copy helper, the stream and the compiler take it as it is, while calls of
    // the Windows API need it through WinPath.
    std::string folder_;
    // Loaded by SetUp and freed by TearDown; the render core is only lent the handle.
    HMODULE module_ = nullptr;
};

TEST_F(DescriptionTest, OneLoadServesEveryHolderUntilTheLastRelease) {
    ASSERT_TRUE(RdLoadDescription());
    // The address serves as the identity of the loaded records: the same pointer after further
    // loads means that nothing was read or allocated anew.
    PCMNDCDATA pFirst = RdGetCmnDevCap();
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(RdGetDescriptionRefCount(), 1u);

    // Later holders share the loaded records: the file is not read again.
    ASSERT_TRUE(RemoveDescription());
    ASSERT_TRUE(RdLoadDescription());
    ASSERT_TRUE(RdLoadDescription());
    // One load from above and two more make 3. Two releases then leave 1, so the records must
    // still stand at the same address.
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
    // The file has been gone since the first load, so this load can fail only because the records
    // were really dropped. Had the release kept them, it would have succeeded.
    EXPECT_FALSE(RdLoadDescription());
}

// The load is tried twice because one failure could hide a leaked reference: if the first attempt
// had counted itself, the second would take the description for loaded and return success without
// a file.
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
    // A single release has to be enough here. If either failed attempt had left a count behind,
    // the records would survive it and the pointer would not be null.
    RdUnloadDescription();
    EXPECT_EQ(RdGetCmnDevCap(), nullptr);
}

// The extra release is tried before the first load and again after a balanced pair. The count goes
// 0, 0, 1, 0, 0, 1: it must stop at zero, because a count that went below it would spoil the next
// load. The last reference is left to TearDown.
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

// Eight threads make 300 load and release pairs each, 2400 in all, with no holder beside them. The
// count can therefore drop to 0 and rise again many times, which exercises the moment when one
// thread frees the records while another asks for them.
TEST_F(DescriptionTest, ConcurrentHoldersAlwaysSeeLoadedRecords) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 300;
    std::atomic<int> ready{0};
    // The threads count their failures instead of using the test macros, and the main thread
    // checks the sum once after the joins.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Capturing by reference is sound because all threads are joined before the atomics leave
        // scope.
        threads.emplace_back([&] {
            ready.fetch_add(1);
            // A simple barrier: each thread announces itself and yields until all eight have done
            // so. Without it the first threads could finish their rounds before the last one
            // starts, and the loads would hardly overlap.
            while (ready.load() < kThreads) {
                std::this_thread::yield();
            }
            for (int i = 0; i < kRounds; ++i) {
                if (!RdLoadDescription()) {
                    failures.fetch_add(1);
                    // A failed load takes no reference, so the release must be skipped; releasing
                    // here would take away the reference of another thread.
                    continue;
                }
                // While the reference is held the records exist and may be read.
                PCMNDCDATA p = RdGetCmnDevCap();
                if (p == nullptr) {
                    failures.fetch_add(1);
                } else {
                    BYTE abHead[16];
                    // The bytes are not compared. Copying them makes the thread touch the memory,
                    // so records freed too early have a chance to show as a crash or under a
                    // memory checker, which a test of the pointer alone would miss.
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
    // Each successful load was paired with a release, so the count must be back at 0. A larger
    // number would mean an update was lost between threads.
    EXPECT_EQ(RdGetDescriptionRefCount(), 0u);
    EXPECT_EQ(RdGetCmnDevCap(), nullptr);
}

TEST_F(DescriptionTest, ConcurrentHoldersBesideALongHolder) {
    // One holder keeps the records for the whole run: the others never load nor free them.
    ASSERT_TRUE(RdLoadDescription());
    PCMNDCDATA pKept = RdGetCmnDevCap();
    // With the file gone, a thread that found the description unloaded could not load it again.
    // Any moment in which the count wrongly touched 0 therefore turns into a failure of the
    // threads below.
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
    // The six threads give back what they took, which leaves the one reference of this test;
    // TearDown releases it.
    EXPECT_EQ(RdGetDescriptionRefCount(), 1u);
    EXPECT_EQ(RdGetCmnDevCap(), pKept);
}

// No description is loaded here, so these are the values that RdResetDescriptionDefaults sets in
// SetUp. They differ from the values after a load: the margins are 43 here, while loading the
// built description makes them 42.
TEST_F(DescriptionTest, BuiltInDefaultSettings) {
    const OEMDEV* p = RdGetDefaultOemDev();
    ASSERT_NE(p, nullptr);
    const OEMDEV oem = *p;
    EXPECT_EQ(oem.dwSize, 7664u);
    // The signature is compared by its four characters with an explicit length, so the check does
    // not depend on a terminator behind them.
    EXPECT_EQ(std::string(oem.dwSignature, 4), "RAZI");
    EXPECT_EQ(oem.dwVersion, 1u);
    EXPECT_EQ(oem.dwPrivSize, 7664u);
    EXPECT_STREQ(oem.szModelName, "Q8450N");
    EXPECT_STREQ(oem.szPdlName, "PCLXL");
    // The table lets a failure name the field it concerns, since the loop uses the same EXPECT_EQ
    // for every row.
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
    // The pointer is fetched once and used again after the second load further down. That relies
    // on the rows staying at one address and being rewritten in place.
    const RDCPSTRING* pStamps = RdGetCopyProtectStrings();
    const char* const kInitialKeys[] = {
        "CPDE_String1", "CPDE_String2", "CPDE_String3", "CPDE_String4", "CPDE_String5",
        "CPDE_String6", "CPDE_String7", "CPDE_String8", "CPDE_Custom",  ""};
    const LONG kInitialIds[] = {1, 2, 3, 4, 5, 6, 7, 8, 100, 0};
    const char* const kBuiltTexts[] = {"Copy Prohibited", "Copy",  "Invalid",    "Internal Use Only",
                                       "Confidential",    "Draft", "Top Secret", "Illegal Copy",
                                       "Custom",          ""};
    for (DWORD i = 0; i < RD_CPSTRING_ROWS; ++i) {
        RDCPSTRING row = pStamps[i];
        EXPECT_STREQ(row.szKey, kInitialKeys[i]) << i;
        EXPECT_EQ(row.nId, kInitialIds[i]) << i;
        EXPECT_EQ(Narrow(row.szText), kBuiltTexts[i]) << i;
        // Nine rows are filled and the tenth ends the list: an empty key, with id, size and mark
        // 0.
        EXPECT_EQ(row.cbSize, i < 9 ? 146u : 0u) << i;
        EXPECT_EQ(row.wMark, i < 9 ? RD_CPSTRING_MARK : 0u) << i;
    }
    const WCHAR(*pFonts)[32] = RdGetWatermarkFonts();
    const char* const kBuiltFonts[] = {"Arial", "Times New Roman", "Courier New", "Verdana", ""};
    // Four faces and the empty string that ends the list.
    for (DWORD i = 0; i < 5; ++i) {
        EXPECT_EQ(Narrow(pFonts[i]), kBuiltFonts[i]) << i;
    }
    EXPECT_EQ(Narrow(RdGetDefaultOemDev()->szCPFontName), "Arial");
    // This release has to come before the new source is loaded. With a reference still held, the
    // next RdLoadDescription would only raise the count and keep the old texts.
    RdUnloadDescription();

    // A description that names two stamps, the custom one first, and 40 watermark fonts.
    std::string body = std::string(kMinimalOptions) +
                       "section FeatureSetting\n  pair CopyProtect \"Driver\"\n"
                       "section CPDE_String entries\n  entry cpde_custom \"Custom stamp text\"\n"
                       "  entry CPDE_String2 \"CONFIDENTIAL COPY\"\n  default CPDE_String2\n"
                       "section WM_Font\n";
    // Forty entries are more than the 32 rows of the font table, and each name is longer than its
    // field, so both limits are reached by one description.
    for (int i = 0; i < 40; ++i) {
        body += "  entry WM_Font_" + std::to_string(i) + " \"Face number " + std::to_string(i) +
                " with a name longer than thirty-one\"\n";
    }
    body += "  default WM_Font_5\n";
    ASSERT_TRUE(PutSource(body));
    ASSERT_TRUE(RdLoadDescription());
    // The rows follow the order of the description, so the custom stamp with id 100 comes first.
    // Its entry is written cpde_custom, yet the row shows CPDE_Custom: the key is matched without
    // regard to case and the row keeps its own spelling and id.
    RDCPSTRING first = pStamps[0];
    RDCPSTRING second = pStamps[1];
    RDCPSTRING end = pStamps[2];
    EXPECT_STREQ(first.szKey, "CPDE_Custom");
    EXPECT_EQ(first.nId, 100);
    EXPECT_EQ(Narrow(first.szText), "Custom stamp text");
    EXPECT_STREQ(second.szKey, "CPDE_String2");
    EXPECT_EQ(second.nId, 2);
    EXPECT_EQ(Narrow(second.szText), "CONFIDENTIAL COPY");
    // The third row held a stamp after the first load. It must now be the end of the list, so a
    // load with fewer stamps also has to clear what lies behind them.
    EXPECT_EQ(end.szKey[0], 0);
    EXPECT_EQ(end.cbSize, 0u);

    // Only the first 32 fonts, each cut to 31 characters; the default entry's face is the stamp font.
    for (DWORD i = 0; i < RD_WMFONT_ROWS; ++i) {
        // A field of 32 characters keeps 31 and the terminator. "Face number 5 with a name
        // longer..." becomes "Face number 5 with a name longe", and with the two digits of 10 it
        // becomes "Face number 10 with a name long".
        std::string expected =
            ("Face number " + std::to_string(i) + " with a name longer than thirty-one").substr(0, 31);
        EXPECT_EQ(Narrow(pFonts[i]), expected) << i;
    }
    EXPECT_EQ(Narrow(RdGetDefaultOemDev()->szCPFontName),
              std::string("Face number 5 with a name longer than thirty-one").substr(0, 31));
    RdUnloadDescription();
}

TEST_F(DescriptionTest, StampTextsOnlyForDriverCopyProtection) {
    // Copy protection by the printer ("Enable"): the section is not read, the rows stay as built.
    ASSERT_TRUE(PutSource(std::string(kMinimalOptions) +
                          "section FeatureSetting\n  pair CopyProtect \"Enable\"\n"
                          "section CPDE_String entries\n  entry CPDE_Custom \"Custom stamp text\"\n"));
    ASSERT_TRUE(RdLoadDescription());
    const RDCPSTRING* pStamps = RdGetCopyProtectStrings();
    for (DWORD i = 0; i < RD_CPSTRING_ROWS; ++i) {
        RDCPSTRING row = pStamps[i];
        // Rows 0 to 7 are CPDE_String1 to CPDE_String8, row 8 is CPDE_Custom and row 9 ends the
        // list. The source gives CPDE_Custom a text on purpose: if the section were read, row 8
        // would not be empty, and the list would have shrunk to that one stamp.
        std::string expected = i < 8 ? "CPDE_String" + std::to_string(i + 1) : i == 8 ? "CPDE_Custom" : "";
        EXPECT_EQ(std::string(row.szKey), expected) << i;
        EXPECT_EQ(row.szText[0], 0) << i;
    }
}

// The colour tables belong to one context and are read from the file by RdLoadColorSettingTables
// itself. The test never calls RdLoadDescription, so each new source takes effect at the next call
// without any release of shared records.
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
    // The item list carries no count and ends at the first empty key. With 17 items the last real
    // one is index 16.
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
    // The group name, key and value are each exactly 31 characters, so the substr calls in the
    // checks below cut nothing: a field of 32 must hold them whole. The item list must then end
    // with an empty key and the group list with an empty name.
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
    // A readable description without the section and, further down, a missing file give the same
    // result: a null table. The earlier tables were freed first, so no old pointer is lost.
    RdLoadColorSettingTables(pdev);
    EXPECT_EQ(pdev->pColorSettingGroups, nullptr);
    ASSERT_TRUE(RemoveDescription());
    RdLoadColorSettingTables(pdev);
    EXPECT_EQ(pdev->pColorSettingGroups, nullptr);
    // The tables go before the context that points to them.
    RdFreePdev(pdev);
}

TEST_F(DescriptionTest, PathsBesideTheModule) {
    WCHAR szPath[MAX_PATH];
    ASSERT_TRUE(RdGetModuleRelativePath(u"WDRX7T_D.XPD", szPath, MAX_PATH));
    std::u16string expected = WinPath(folder_ + "/WDRX7T_D.XPD");
    // Windows paths do not distinguish case, so the comparison ignores it; the module's folder may
    // be reported in another spelling than the one used to load it.
    EXPECT_EQ(lstrcmpiW(szPath, expected.c_str()), 0) << testkit::U8(szPath);

    // Exactly long enough, and one character short.
    DWORD cchNeeded = static_cast<DWORD>(expected.size()) + 1;
    ASSERT_TRUE(RdGetModuleRelativePath(u"WDRX7T_D.XPD", szPath, cchNeeded));
    // Clearing the error first makes sure that the code read afterwards was set by the failing
    // call and is not left from an earlier one.
    SetLastError(0);
    EXPECT_FALSE(RdGetModuleRelativePath(u"WDRX7T_D.XPD", szPath, cchNeeded - 1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

// ---- Values of the loaded description -----------------------------------------------------------------

// The paper fields of the default settings, by value.
struct PaperFields {
    // The order of the members matters: DefaultPaper and the expected values in the tests fill
    // them by position.
    LONG nPaperSize, cx, cy, left, top, right, bottom;
    bool operator==(const PaperFields&) const = default;
};
// GoogleTest prints both sides of a failed comparison with this operator; without it a PaperFields
// would appear as raw bytes.
std::ostream& operator<<(std::ostream& os, const PaperFields& p) {
    return os << p.nPaperSize << " " << p.cx << "x" << p.cy << " margins " << p.left << "," << p.top << ","
              << p.right << "," << p.bottom;
}
// Takes a copy of the current defaults, so a result stays as it was when a later load or reset
// changes them.
PaperFields DefaultPaper() {
    const OEMDEV oem = *RdGetDefaultOemDev();
    return {oem.nPaperSize,   oem.sizPaper.cx,    oem.sizPaper.cy,    oem.rcMargin.left,
            oem.rcMargin.top, oem.rcMargin.right, oem.rcMargin.bottom};
}

std::vector<std::string> OptionKeys(const DEVOPTITEM* pTable) {
    std::vector<std::string> keys;
    // The table ends at an empty key and must not be null, which the callers assert first. The
    // strnlen bound keeps a key that fills its whole field from being read past its end.
    for (DWORD i = 0; pTable[i].szKey[0] != 0; ++i) {
        keys.emplace_back(pTable[i].szKey, strnlen(pTable[i].szKey, sizeof(pTable[i].szKey)));
    }
    return keys;
}

TEST_F(DescriptionTest, LoadCompletesDefaultsAndOptionTable) {
    // No procedure library beside the module: the PaperSize default (A4, 2100 x 2970, margins 42).
    ASSERT_TRUE(RdLoadDescription());
    EXPECT_EQ(RdGetDefaultPaperId(), 9);
    // The built-in margins of 43 have become 42, which shows that the load took the paper from the
    // description's PaperSize section; the id and the size alone would not show it, being the same
    // before and after.
    EXPECT_EQ(DefaultPaper(), (PaperFields{9, 2100, 2970, 42, 42, 42, 42}));
    // JobRetention is on, but its default entry is "Off" (id 0): the output method stays 0.
    EXPECT_EQ(RdGetDefaultOemDev()->nOutputMethod, 0);

    const DEVOPTITEM* pTable = RdGetDeviceOptionTable();
    ASSERT_NE(pTable, nullptr);
    EXPECT_EQ(OptionKeys(pTable), (std::vector<std::string>{"OpMachine",
                                                            "OpMemory",
                                                            "OpInTray1",
                                                            "OpInTray2",
                                                            "OpInTray3",
                                                            "OpInTray4",
                                                            "OpInTray5",
                                                            "OpManualFeed",
                                                            "OpDuplex",
                                                            "OpA3Unit",
                                                            "OpStaplerUnit",
                                                            "OpPunchKit",
                                                            "OpSaddleKit",
                                                            "OpMultiFoldUnit",
                                                            "OpCoverSheetUnit",
                                                            "OpHDD",
                                                            "OpMemoryCard1",
                                                            "OpFixSecurePrint",
                                                            "DevUserAuthentication",
                                                            "DevAccountTrack"}));
    // Index 11 is OpPunchKit in the key list checked above. Its value list has three entries and,
    // like the table itself, ends with an empty key.
    const OPTLISTITEM* pPunch = pTable[11].pValues;
    ASSERT_NE(pPunch, nullptr);
    EXPECT_STREQ(pPunch[0].szKey, "DisOpPunchKit");
    EXPECT_EQ(Narrow(pPunch[1].szText), "2/3 Holes");
    EXPECT_STREQ(pPunch[2].szKey, "EnaOpPunchKit24");
    EXPECT_EQ(pPunch[3].szKey[0], 0);

    // The description's defaults: no hard disk, no memory card; installing either is seen by the queries.
    DEVOPTION installed = {};
    // The defaults fill one selected value index per option, in the order of the table, and return
    // how many there are. The count has to be stored as well, because the queries treat options
    // beyond it as not installed.
    installed.nOptionCount = GetDeviceOptionDefaults(installed.nOptionIndex);
    ASSERT_EQ(installed.nOptionCount, 20u);
    EXPECT_FALSE(RdIsHddEnabled(pTable, &installed));
    EXPECT_FALSE(RdIsMemoryCardEnabled(pTable, &installed));
    // Selecting by keys finds the option's position and stores the position of the value in its
    // list: OpHDD is entry 15 and EnaOpHDD is value 1. The memory card at entry 16 must stay off
    // until it is selected itself.
    EXPECT_TRUE(RdSelectDeviceOption(&installed, pTable, "OpHDD", "EnaOpHDD"));
    EXPECT_EQ(installed.nOptionIndex[15], 1);
    EXPECT_TRUE(RdIsHddEnabled(pTable, &installed));
    EXPECT_FALSE(RdIsMemoryCardEnabled(pTable, &installed));
    EXPECT_TRUE(RdSelectDeviceOption(&installed, pTable, "OpMemoryCard1", "EnaOpMemoryCard1COK"));
    EXPECT_EQ(installed.nOptionIndex[16], 1);
    EXPECT_TRUE(RdIsMemoryCardEnabled(pTable, &installed));
    EXPECT_TRUE(RdSelectDeviceOption(&installed, pTable, "OpHDD", "DisOpHDD"));
    EXPECT_FALSE(RdIsHddEnabled(pTable, &installed));

    EXPECT_EQ(Narrow(Udc_GetVendorName()), "ORVANTE");
    UICRYPTSETTINGS crypt;
    UiCrypt_GetSettings(&crypt);
    // A description without the cipher section gives mode 0, so AES here shows that
    // RdLoadDescription also reads these settings from the file.
    EXPECT_EQ(crypt.nMode, UICRYPT_MODE_AES);
    EXPECT_EQ(crypt.nKeyId, 1);
    EXPECT_EQ(crypt.nModelId, 0);

    // User paper 900-3200 by 1480-4570, long paper up to 12000 long, the UserPaper record 900-3200 by
    // 1480-12000.
    DEVOPTION options = {};
    // The starting value of -1 is not a possible size, so a member that the call left unwritten
    // would be noticed.
    SIZEL sMin = {-1, -1};
    SIZEL sMax = {-1, -1};
    ASSERT_TRUE(RdGetCustomPaperRange(&options, RdGetCmnDevCap(), &sMin, &sMax));
    EXPECT_EQ(sMin.cx, 900);
    EXPECT_EQ(sMin.cy, 1480);
    EXPECT_EQ(sMax.cx, 3200);
    EXPECT_EQ(sMax.cy, 12000);

    RdUnloadDescription();
    // Option records go with the last reference, so a pointer such as pTable above must not be
    // used from here on.
    EXPECT_EQ(RdGetDeviceOptionTable(), nullptr);
    // The completed defaults outlive the records.
    EXPECT_EQ(RdGetDefaultPaperId(), 9);
    EXPECT_EQ(DefaultPaper(), (PaperFields{9, 2100, 2970, 42, 42, 42, 42}));
}

TEST_F(DescriptionTest, DefaultPaperFromTheProcedureLibrary) {
    std::string library = folder_ + "/WDRX7T_U.DLL";
    ASSERT_TRUE(testkit::CopyHostFile(testkit::TestLibDir() + "/hooks_uiproc/WDRX7T_U.DLL", library));
    // Held by the test as well, so the key it sets stays while the render core loads and frees the library.
    HMODULE hLib = LoadLibraryW(WinPath(library).c_str());
    ASSERT_NE(hLib, nullptr);
    // The two exports exist in the test library only. One sets the key that the library hands to
    // the render core, the other reports how it was asked: the number of calls, the buffer size
    // and whether an open description was passed.
    auto setKey = reinterpret_cast<VOID(WINAPI*)(LPCSTR)>(GetProcAddress(hLib, "TestSetDefaultPaperKey"));
    auto calls = reinterpret_cast<LONG(WINAPI*)(INT*, BOOL*)>(GetProcAddress(hLib, "TestGetPaperKeyCalls"));
    ASSERT_NE(setKey, nullptr);
    ASSERT_NE(calls, nullptr);

    struct Case {
        const char* key;
        PaperFields expected;
    };
    // Values of the PaperSize entries; a key matches without regard to case, an unknown key or none gives
    // the section's default.
    const Case cases[] = {
        {"Letter", {1, 2159, 2794, 42, 42, 42, 42}},    {"a3", {8, 2970, 4200, 42, 42, 42, 42}},
        {"Postcard", {43, 1000, 1480, 42, 42, 42, 42}}, {"NoSuchPaper", {9, 2100, 2970, 42, 42, 42, 42}},
        {"", {9, 2100, 2970, 42, 42, 42, 42}},
    };
    for (const Case& c : cases) {
        // Each round needs both the reset and the release at its end. The defaults survive a
        // release, so without the reset a case that changed nothing would pass on the paper of the
        // case before it; without the release the load would not ask the library again.
        RdResetDescriptionDefaults();
        setKey(c.key);
        ASSERT_TRUE(RdLoadDescription()) << c.key;
        EXPECT_EQ(RdGetDefaultPaperId(), static_cast<SHORT>(c.expected.nPaperSize)) << c.key;
        EXPECT_EQ(DefaultPaper(), c.expected) << c.key;
        INT cbBuffer = 0;
        BOOL bHadFile = FALSE;
        // One load asks exactly once. The same 1 is expected in each round, so the library's count
        // must start afresh for each case.
        EXPECT_EQ(calls(&cbBuffer, &bHadFile), 1) << c.key;
        EXPECT_EQ(cbBuffer, 32) << c.key;
        EXPECT_TRUE(bHadFile) << c.key;
        RdUnloadDescription();
    }
    // The test's own handle has to go before the file can be deleted, since Windows does not
    // delete the file of a library that is still loaded.
    FreeLibrary(hLib);

    // A library of that name without the export: the PaperSize default.
    ASSERT_TRUE(DeleteFileW(WinPath(library).c_str()));
    // Another valid library takes the name, so loading succeeds and only the lookup of the export
    // fails. This is a different path from the test without any library, yet it must give the same
    // paper.
    ASSERT_TRUE(testkit::CopyHostFile(testkit::DriverDir() + "/WDRX7T_J.DLL", library));
    RdResetDescriptionDefaults();
    ASSERT_TRUE(RdLoadDescription());
    EXPECT_EQ(DefaultPaper(), (PaperFields{9, 2100, 2970, 42, 42, 42, 42}));
}

TEST_F(DescriptionTest, DefaultOutputMethodFromJobRetention) {
    struct Case {
        const char* feature;
        const char* defaultEntry;
        int expected;
    };
    // The result is the id of the default entry, but only while the feature is on: Hold with id 2
    // gives 2, Off with id 0 gives 0, and Hold under "Disable" gives 0 although the section is the
    // same.
    const Case cases[] = {
        {"Enable", "JobRetentionHold", 2},
        {"Enable", "JobRetentionOff", 0},
        {"Disable", "JobRetentionHold", 0},
    };
    for (const Case& c : cases) {
        // The first case leaves an output method of 2 that would survive the release; the reset
        // keeps it from deciding the next cases.
        RdResetDescriptionDefaults();
        ASSERT_TRUE(PutSource(
            std::string(kMinimalOptions) + "section FeatureSetting\n  pair JobRetention \"" + c.feature +
            "\"\nsection JobRetention\n  entry JobRetentionOff \"Off\" id=0 command=\"OFF\"\n"
            "  entry JobRetentionHold \"Hold\" id=2 command=\"HOLD\"\n  default " +
            c.defaultEntry + "\n"));
        ASSERT_TRUE(RdLoadDescription()) << c.feature << " " << c.defaultEntry;
        EXPECT_EQ(RdGetDefaultOemDev()->nOutputMethod, c.expected) << c.feature << " " << c.defaultEntry;
        RdUnloadDescription();
    }
}

TEST_F(DescriptionTest, LoadFailsCleanlyWithoutUsableOptions) {
    const char* const bodies[] = {
        // No DeviceOption section.
        "section FeatureSetting\n  pair Collate \"Enable\"\n",
        // An option whose value section is missing.
        "section DeviceOption\n  entry OpLCT \"Large Capacity Tray\"\n",
    };
    for (const char* body : bodies) {
        ASSERT_TRUE(PutSource(body));
        // The load has to set an error of its own, so the old one is cleared first; otherwise a
        // code left by an earlier call could satisfy the check.
        SetLastError(0);
        EXPECT_FALSE(RdLoadDescription()) << body;
        EXPECT_NE(GetLastError(), 0u) << body;
        // The second body gets as far as an option before the missing value section stops it. A
        // failed load must therefore take back what it had built, leaving neither a count nor a
        // table.
        EXPECT_EQ(RdGetDescriptionRefCount(), 0u) << body;
        EXPECT_EQ(RdGetCmnDevCap(), nullptr) << body;
        EXPECT_EQ(RdGetDeviceOptionTable(), nullptr) << body;
    }
    // The next good description loads as if nothing had happened.
    ASSERT_TRUE(PutDescription());
    ASSERT_TRUE(RdLoadDescription());
    EXPECT_NE(RdGetDeviceOptionTable(), nullptr);
    EXPECT_EQ(RdGetDescriptionRefCount(), 1u);
}

// ---- Vendor name and cipher settings -------------------------------------------------------------------

class DescriptionFileTest : public DescriptionTest {
protected:
    // Opens the compiled file directly instead of going through RdLoadDescription. The bodies can
    // then hold a single section without installable options, which a full load would refuse. The
    // result is null when the source does not compile, and the caller has to close the file.
    PXPDFILE Open(const std::string& body) {
        if (!PutSource(body)) {
            return nullptr;
        }
        return XpdOpenFile(WinPath(folder_ + "/WDRX7T_D.XPD").c_str());
    }
};

TEST_F(DescriptionFileTest, VendorNameFromRegistryKeySetting) {
    struct Case {
        const char* section; // the section's body, or null for no section
        const char* expected;
    };
    // RegistryKeyVendorName wins over VendorName in either order, but an empty value counts as
    // absent and lets VendorName through. Keys ignore case and must match in full, so VendorNameX
    // is passed over, and the last of two equal keys holds. With no usable name the built-in one
    // returns, even right after a case that had set another.
    const Case cases[] = {
        {"  pair VendorName \"Acme Print\"\n  pair RegistryKeyVendorName \"Acme Registry\"\n",
         "Acme Registry"},
        {"  pair RegistryKeyVendorName \"Acme Registry\"\n  pair VendorName \"Acme Print\"\n",
         "Acme Registry"},
        {"  pair RegistryKeyVendorName \"\"\n  pair VendorName \"Acme Print\"\n", "Acme Print"},
        {"  pair vendorname \"Lower Case Key\"\n", "Lower Case Key"},
        {"  pair VendorNameX \"Longer Key\"\n", "ORVANTE"},
        {"  pair VendorName \"First\"\n  pair VENDORNAME \"Last\"\n", "Last"},
        {"  pair VendorName \"\"\n", "ORVANTE"},
        {nullptr, "ORVANTE"},
    };
    for (const Case& c : cases) {
        std::string body = c.section != nullptr
                               ? std::string("section RegistryKeySetting duplicates=allow\n") + c.section
                               : std::string("section Version\n  entry Ver_Basic \"6\"\n");
        PXPDFILE pFile = Open(body);
        ASSERT_NE(pFile, nullptr) << body;
        Udc_LoadVendorName(pFile);
        // The file is closed before the name is read, so the name has to live in storage of its
        // own and not in the records of the file.
        XpdCloseFile(pFile);
        EXPECT_EQ(Narrow(Udc_GetVendorName()), c.expected) << body;
    }

    // A name longer than the field keeps its first 127 characters.
    std::string longName(200, 'v');
    PXPDFILE pFile = Open("section RegistryKeySetting\n  pair VendorName \"" + longName + "\"\n");
    ASSERT_NE(pFile, nullptr);
    Udc_LoadVendorName(pFile);
    XpdCloseFile(pFile);
    EXPECT_EQ(Narrow(Udc_GetVendorName()), longName.substr(0, 127));
}

TEST_F(DescriptionFileTest, CipherSettingsFromUiEncryption) {
    struct Case {
        const char* section;
        int mode, keyId, modelId;
    };
    // The cipher name ignores case but must match in full, so "AESX" gives 0 and not 2. The last
    // of two equal keys holds. A key id of 0 or below falls back to 1 and a negative model id to
    // 0. Numbers are read past leading blanks up to the first character that is no digit: "
    // 12abc" gives 12.
    const Case cases[] = {
        {"  pair Encryption \"AES\"\n  pair EncKeyID \"7\"\n  pair ModelID \"3\"\n", 2, 7, 3},
        {"  pair encryption \"aes\"\n", 2, 1, 0},
        {"  pair Encryption \"DES\"\n", 1, 1, 0},
        {"  pair Encryption \"AESX\"\n", 0, 1, 0},
        {"  pair Encryption \"None\"\n", 0, 1, 0},
        {"  pair Encryption \"AES\"\n  pair Encryption \"DES\"\n", 1, 1, 0},
        {"  pair EncKeyID \"0\"\n  pair ModelID \"0\"\n", 0, 1, 0},
        {"  pair EncKeyID \"-4\"\n  pair ModelID \"-2\"\n", 0, 1, 0},
        {"  pair EncKeyID \"  12abc\"\n", 0, 12, 0},
        {nullptr, 0, 1, 0},
    };
    for (const Case& c : cases) {
        std::string body = c.section != nullptr
                               ? std::string("section UI_Encryption duplicates=allow\n") + c.section
                               : std::string("section Version\n  entry Ver_Basic \"6\"\n");
        // Start from other values, so that a case without the section shows the defaults coming back.
        PXPDFILE pDes = Open("section UI_Encryption\n  pair Encryption \"DES\"\n  pair EncKeyID \"9\"\n"
                             "  pair ModelID \"9\"\n");
        ASSERT_NE(pDes, nullptr);
        // After this call the settings are DES, 9 and 9. The tested file must replace all three,
        // including the values it does not mention.
        UiCrypt_LoadSettings(pDes);
        XpdCloseFile(pDes);
        PXPDFILE pFile = Open(body);
        ASSERT_NE(pFile, nullptr) << body;
        UiCrypt_LoadSettings(pFile);
        XpdCloseFile(pFile);
        UICRYPTSETTINGS settings = {-1, -1, -1};
        UiCrypt_GetSettings(&settings);
        EXPECT_EQ(settings.nMode, c.mode) << body;
        EXPECT_EQ(settings.nKeyId, c.keyId) << body;
        EXPECT_EQ(settings.nModelId, c.modelId) << body;
    }
}

// ---- Installable options and the custom paper range ------------------------------------------------------

constexpr const char* kOptionSource = "section DeviceOption\n"
                                      "  entry ophdd \"Hard Disk\"\n"
                                      "  entry OpMemoryCard1 \"Memory Card\"\n"
                                      "  entry OpA3Unit \"A3 Unit\"\n"
                                      "section ophdd entries\n"
                                      "  entry disophdd \"Not Installed\"\n"
                                      "  entry enaophdd \"Installed\"\n"
                                      "section OpMemoryCard1 entries\n"
                                      "  entry DisOpMemoryCard1 \"Not Installed\"\n"
                                      "  entry EnaOpMemoryCard1 \"Installed, not formatted\"\n"
                                      "  entry EnaOpMemoryCard1COK \"Installed\"\n"
                                      "section OpA3Unit entries\n"
                                      "  entry EnaOpA3Unit \"Installed\"\n"
                                      "  entry DisOpA3Unit \"Not Installed\"\n";

TEST_F(DescriptionTest, InstalledOptionQueries) {
    ASSERT_TRUE(PutSource(kOptionSource));
    ASSERT_TRUE(RdLoadDescription());
    const DEVOPTITEM* pTable = RdGetDeviceOptionTable();
    ASSERT_NE(pTable, nullptr);
    // The cases below address the options by position: 0 is the hard disk, 1 the memory card and 2
    // the A3 unit.
    ASSERT_EQ(OptionKeys(pTable), (std::vector<std::string>{"ophdd", "OpMemoryCard1", "OpA3Unit"}));

    struct Case {
        DWORD count;
        LONG hdd, card;
        bool hddOn, cardOn;
    };
    // Item and value keys compare without regard to case; a selection outside the value list, or an item
    // that the options do not cover, is not installed.
    const Case cases[] = {
        {3, 1, 2, true, true},     {3, 0, 1, false, false},     {3, 2, 3, false, false},
        {3, -1, -1, false, false}, {1, 1, 2, true, false},      {0, 1, 2, false, false},
        {1000, 1, 2, true, true},  {3, 100, 100, false, false},
    };
    for (const Case& c : cases) {
        DEVOPTION options = {};
        options.nOptionCount = c.count;
        options.nOptionIndex[0] = c.hdd;
        options.nOptionIndex[1] = c.card;
        EXPECT_EQ(RdIsHddEnabled(pTable, &options) != FALSE, c.hddOn) << c.count << " " << c.hdd;
        EXPECT_EQ(RdIsMemoryCardEnabled(pTable, &options) != FALSE, c.cardOn) << c.count << " " << c.card;
    }
    DEVOPTION options = {};
    options.nOptionCount = 3;
    // A missing table or missing options mean that nothing is installed; neither may be
    // dereferenced.
    EXPECT_FALSE(RdIsHddEnabled(nullptr, &options));
    EXPECT_FALSE(RdIsMemoryCardEnabled(pTable, nullptr));

    // Selecting by keys compares exactly.
    EXPECT_TRUE(RdSelectDeviceOption(&options, pTable, "OpA3Unit", "DisOpA3Unit"));
    EXPECT_EQ(options.nOptionIndex[2], 1);
    EXPECT_TRUE(RdSelectDeviceOption(&options, pTable, "OpMemoryCard1", "EnaOpMemoryCard1COK"));
    EXPECT_EQ(options.nOptionIndex[1], 2);
    // The queries above accept the table's lower-case ophdd, but selecting does not: "OpHDD" finds
    // no option, and "disopa3unit" finds no value. A failed selection returns FALSE and leaves the
    // stored index alone, as the two checks behind these calls show.
    EXPECT_FALSE(RdSelectDeviceOption(&options, pTable, "OpHDD", "enaophdd"));
    EXPECT_FALSE(RdSelectDeviceOption(&options, pTable, "OpA3Unit", "disopa3unit"));
    EXPECT_FALSE(RdSelectDeviceOption(&options, pTable, "OpA3Unit", "NoSuchValue"));
    EXPECT_EQ(options.nOptionIndex[0], 0);
    EXPECT_EQ(options.nOptionIndex[2], 1);

    // This call stores the index as given, without comparing it with the three values of the
    // option. The option key must match exactly, so the lower-case key below changes nothing and
    // the 7 stays.
    RdSetDeviceOptionIndex(7, &options, pTable, "OpMemoryCard1");
    EXPECT_EQ(options.nOptionIndex[1], 7);
    RdSetDeviceOptionIndex(5, &options, pTable, "opmemorycard1");
    EXPECT_EQ(options.nOptionIndex[1], 7);
    EXPECT_EQ(options.nOptionIndex[0], 0);
    EXPECT_EQ(options.nOptionIndex[2], 1);
    // The slots behind the three options have to remain 0, which would reveal a write at a wrong
    // position.
    for (DWORD i = 3; i < DEVOPTION_MAX_OPTIONS; ++i) {
        EXPECT_EQ(options.nOptionIndex[i], 0) << i;
    }
}

TEST_F(DescriptionTest, CustomPaperRange) {
    // The option OpA3Unit of the loaded table limits the user paper length when it is not installed.
    ASSERT_TRUE(PutSource(kOptionSource));
    ASSERT_TRUE(RdLoadDescription());
    const DEVOPTITEM* pTable = RdGetDeviceOptionTable();
    ASSERT_NE(pTable, nullptr);

    // The record is filled by hand so that each bound is known and differs from the others; only
    // the option table comes from the loaded description. Cleared memory keeps the features not
    // set here switched off.
    auto cap = std::make_unique<CMNDCDATA>();
    memset(cap.get(), 0, sizeof(CMNDCDATA));
    cap->nUserPaper_WidthMin = 900;
    cap->nUserPaper_WidthMax = 3200;
    cap->nUserPaper_LengthMin = 1480;
    cap->nUserPaper_LengthMax = 4570;
    cap->nUserLongLengthPaper_WidthMin = 2100;
    cap->nUserLongLengthPaper_WidthMax = 3300;
    cap->nUserLongLengthPaper_LengthMin = 4571;
    cap->nUserLongLengthPaper_LengthMax = 12000;
    cap->nUserLargePaper_WidthMin = 500;
    cap->nUserLargePaper_WidthMax = 5000;
    cap->nUserLargePaper_LengthMin = 500;
    cap->nUserLargePaper_LengthMax = 20000;
    // These four bound the result of the ranges above. The minimum width is the larger of 900 and
    // 1000, so 1000, and the minimum length the larger of 1480 and 1000, so 1480. With long paper
    // the maximum width rises from 3200 to 3300 and is then cut to 3250, and the length rises to
    // 12000 and is cut to 11000.
    cap->nUserPaperMinWidth = 1000;
    cap->nUserPaperMaxWidth = 3250;
    cap->nUserPaperMinLength = 1000;
    cap->nUserPaperMaxLength = 11000;

    struct Case {
        const char* name;
        int longPaper, largePaper;
        LONG a3Index; // 0 installed, 1 "DisOpA3Unit"
        SIZEL min, max;
    };
    // The last two cases differ in long paper alone: without the A3 unit the length stops at 3556,
    // but long paper lifts that limit and gives 11000 again. The wide large-paper values, up to
    // 5000 by 20000, must not show up in any result.
    const Case cases[] = {
        {"user range, bounded by the record", 0, 0, 0, {1000, 1480}, {3200, 4570}},
        {"large paper changes nothing", 0, 1, 0, {1000, 1480}, {3200, 4570}},
        {"long paper widens, the record bounds", 1, 0, 0, {1000, 1480}, {3250, 11000}},
        {"without the A3 unit", 0, 0, 1, {1000, 1480}, {3200, 3556}},
        {"without the A3 unit, long paper", 1, 0, 1, {1000, 1480}, {3250, 11000}},
    };
    for (const Case& c : cases) {
        cap->Feature.fgUseLongLengthPaper = c.longPaper;
        cap->Feature.fgUseLargeCustomPaper = c.largePaper;
        DEVOPTION options = {};
        // The count has to cover index 2, or the selection of the A3 unit would not be seen.
        options.nOptionCount = 3;
        options.nOptionIndex[2] = c.a3Index;
        SIZEL sMin = {-1, -1};
        SIZEL sMax = {-1, -1};
        ASSERT_TRUE(RdGetCustomPaperRange(&options, cap.get(), &sMin, &sMax)) << c.name;
        EXPECT_EQ(sMin.cx, c.min.cx) << c.name;
        EXPECT_EQ(sMin.cy, c.min.cy) << c.name;
        EXPECT_EQ(sMax.cx, c.max.cx) << c.name;
        EXPECT_EQ(sMax.cy, c.max.cy) << c.name;
    }

    // Only the pairs asked for are written; without a capability record nothing is.
    SIZEL sMax = {-1, -1};
    // The last case left long paper switched on, so it is turned off to get the plain range. Null
    // options do not count as a missing A3 unit: the length is 4570, not 3556.
    cap->Feature.fgUseLongLengthPaper = 0;
    ASSERT_TRUE(RdGetCustomPaperRange(nullptr, cap.get(), nullptr, &sMax));
    EXPECT_EQ(sMax.cx, 3200);
    EXPECT_EQ(sMax.cy, 4570);
    SIZEL sMin = {-1, -1};
    EXPECT_FALSE(RdGetCustomPaperRange(nullptr, nullptr, &sMin, &sMax));
    EXPECT_EQ(sMin.cx, -1);
    EXPECT_EQ(sMin.cy, -1);
}

// ---- Separator texts -----------------------------------------------------------------------------------

struct SepText {
    // The text fields are held as strings so that a whole table can be compared and printed at
    // once; label comes from the wide text of a record and labelA from the narrow one.
    std::string label, labelA, face;
    LONG size;
    bool operator==(const SepText&) const = default;
};
std::ostream& operator<<(std::ostream& os, const SepText& t) {
    return os << "\"" << t.label << "\" \"" << t.labelA << "\" \"" << t.face << "\" " << t.size;
}
std::vector<SepText> SeparatorTexts() {
    RDSEPTEXT records[RD_SEPTEXT_RECORDS];
    // The fill pattern makes a record that the call does not write stand out. Zeroed memory would
    // look the same as the empty texts that some tests expect.
    memset(records, 0xCC, sizeof(records));
    RdGetSeparatorTexts(records);
    std::vector<SepText> texts;
    for (const RDSEPTEXT& r : records) {
        RDSEPTEXT copy = r;
        // The narrow texts are read with a bound of 32, so a field without a terminator gives a
        // wrong string in the comparison rather than a read past its end.
        texts.push_back({Narrow(copy.szLabel), std::string(copy.szLabelA, strnlen(copy.szLabelA, 32)),
                         std::string(copy.szFace, strnlen(copy.szFace, 32)), copy.nPointSize});
    }
    return texts;
}

TEST_F(DescriptionTest, SeparatorTextsOfTheDescription) {
    const std::vector<SepText> builtIn = {
        {"SeparatorPage(Start)", "SeparatorPage(Start)", "Times New Roman", 48},
        {"SeparatorPage(End)", "SeparatorPage(End)", "Times New Roman", 48},
        {"User Name", "User Name", "Times New Roman", 10},
        {"Host Name", "Host Name", "Times New Roman", 10},
        {"Access Number", "Access Number", "Times New Roman", 10},
        {"Sheet Number", "Sheet Number", "Times New Roman", 10},
        {"", "", "", 0},
    };
    // Nothing has been loaded yet, so these texts come from the reset in SetUp. The seventh record
    // is empty.
    EXPECT_EQ(SeparatorTexts(), builtIn);

    // Enabling a context reads the section's texts.
    RDPDEV* pdev = RdAllocPdev();
    ASSERT_NE(pdev, nullptr);
    // Despite its name the call also fills the separator texts. The colour tables belong to the
    // context, but this table is shared: SeparatorTexts reads it without a context.
    RdLoadColorSettingTables(pdev);
    const std::vector<SepText> described = {
        {"Start of Job", "Start of Job", "Arial", 48},
        {"End of Job", "End of Job", "Arial", 48},
        {"User Name", "User Name", "Arial", 12},
        {"Host Name", "Host Name", "Arial", 12},
        {"Access Number", "Access Number", "Arial", 12},
        {"Sheet Count", "Sheet Count", "Arial", 12},
        {"", "", "", 0},
    };
    EXPECT_EQ(SeparatorTexts(), described);
    RdFreeColorSettingTables(pdev);

    // A description without the section leaves the table as it is.
    ASSERT_TRUE(PutSource("section Version\n  entry Ver_Basic \"6\"\n"));
    RdLoadColorSettingTables(pdev);
    // The texts have also outlived the release of the colour tables just before, so freeing a
    // context's tables does not bring the built-in texts back.
    EXPECT_EQ(SeparatorTexts(), described);
    RdFreeColorSettingTables(pdev);

    // Texts are cut to their fields; a text the entry lacks stays empty, and the whole table is replaced.
    std::string longLabel = "A header title longer than thirty-one characters";
    ASSERT_TRUE(
        PutSource("section SeparatorPage\n  entry SeparatorPage_Text label0=\"" + longLabel +
                  "\" wlabel0=\"" + longLabel +
                  "\" face0=\"A face name longer than thirty-one characters\" size0=-5 wlabel1=\"End\" "
                  "size1=30\n"));
    RdLoadColorSettingTables(pdev);
    // The wlabel values fill the wide text and the label values the narrow one, so entry 1 with
    // only wlabel1 has "End" and an empty narrow label. The long label ends after 31 characters as
    // "A header title longer than thir". The size -5 is kept with its sign, and records 2 to 5
    // lose the texts of the earlier description.
    std::vector<SepText> cut = {
        {longLabel.substr(0, 31), longLabel.substr(0, 31),
         std::string("A face name longer than thirty-one").substr(0, 31), -5},
        {"End", "", "", 30},
        {"", "", "", 0},
        {"", "", "", 0},
        {"", "", "", 0},
        {"", "", "", 0},
        {"", "", "", 0},
    };
    EXPECT_EQ(SeparatorTexts(), cut);
    RdFreeColorSettingTables(pdev);
    RdFreePdev(pdev);

    // Only this reset restores the built-in texts, which is why the fixture calls it before and
    // after each test.
    RdResetDescriptionDefaults();
    EXPECT_EQ(SeparatorTexts(), builtIn);
}

} // namespace
