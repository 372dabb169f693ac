// The UI core's start-up pieces: the numbered texts of the description, the authentication message table,
// the line-break expansion, the printer opening kinds and the operating system code.
#include <gtest/gtest.h>

#include <udcmsgstr.h>
#include <winplat/comctl.hpp>

#include <algorithm>

#include "dmcontainer_fixture.hpp"

namespace {

using namespace dmtest;

std::u16string Str(LPCWSTR p) {
    return p ? std::u16string(p) : std::u16string(u"<null>");
}

TEST(UdcLineBreaks, BackslashNBecomesBlankAndLineFeed) {
    struct Case {
        std::u16string in;
        DWORD cch;
        std::u16string out;
    };
    const Case cases[] = {
        {u"\\n", 3, u" \n"},     {u"a\\nb\\n", 7, u"a \nb \n"},
        {u"end\\", 5, u"end\\"}, // a lone trailing backslash stays
        {u"\\\\n", 4, u"\\ \n"}, // the scan goes on after a pair that is not one
        {u"ab\\n", 3, u"ab\\n"}, // the pair must lie inside the first n characters
    };
    for (const Case& c : cases) {
        std::u16string s = c.in;
        Udc_ExpandLineBreaks(s.data(), c.cch);
        EXPECT_EQ(s, c.out) << std::string(c.in.begin(), c.in.end());
    }
    Udc_ExpandLineBreaks(nullptr, 5);
}

class UdcDescriptionTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::u16string path = testkit::WinPath(testkit::DriverDir() + "/WDRX7T_D.XPD");
        file_ = XpdOpenFile(path.c_str());
        ASSERT_NE(file_, nullptr);
    }
    void TearDown() override {
        Udc_FreeMessageStr();
        if (file_)
            XpdCloseFile(file_);
    }
    PXPDFILE file_ = nullptr;
};

TEST_F(UdcDescriptionTest, SectionTextsByNumberStopAfterTheLastMatch) {
    struct Row {
        SHORT number;
        WCHAR text[40];
    };
    Row rows[3] = {{424, {u'x'}}, {2, {u'x'}}, {9999, {u'x'}}};
    ASSERT_TRUE(Udc_LoadSectionTexts(file_, "MessageStr", 3, rows, sizeof(Row), offsetof(Row, number), 2,
                                     rows, sizeof(Row), offsetof(Row, text), 40));
    EXPECT_EQ(Str(rows[0].text), u"Authentication failed.");
    EXPECT_EQ(Str(rows[1].text).substr(0, 20), u"The value is out of ");
    EXPECT_EQ(Str(rows[2].text), u""); // no entry: cleared
    // A text longer than its row is cut and terminated.
    Row small = {2, {}};
    ASSERT_TRUE(Udc_LoadSectionTexts(file_, "MessageStr", 1, &small, sizeof(Row), 0, 2, &small, sizeof(Row),
                                     offsetof(Row, text), 5));
    EXPECT_EQ(Str(small.text), u"The ");
    EXPECT_FALSE(Udc_LoadSectionTexts(file_, "NoSuchSection", 1, &small, sizeof(Row), 0, 2, &small,
                                      sizeof(Row), offsetof(Row, text), 5));
    EXPECT_FALSE(Udc_LoadSectionTexts(nullptr, "MessageStr", 1, &small, sizeof(Row), 0, 2, &small,
                                      sizeof(Row), offsetof(Row, text), 5));
    EXPECT_FALSE(Udc_LoadSectionTexts(file_, "MessageStr", 1, &small, sizeof(Row), 0, 3, &small, sizeof(Row),
                                      offsetof(Row, text), 5));
}

TEST_F(UdcDescriptionTest, MessageTableHasItsTwentyTwoRowsAndFillsFromTheDescription) {
    const UDCMSGSTRROW* rows = Udc_GetMessageStrRows();
    const int numbers[UDC_MSGSTR_ROWS] = {420, 424, 424, 425, 426, 427, 428, 429, 430, 431, 433,
                                          431, 434, 435, 436, 437, 424, 424, 422, 8,   442, 350};
    for (DWORD i = 0; i < UDC_MSGSTR_ROWS; ++i)
        EXPECT_EQ(rows[i].nNumber, numbers[i]) << i;
    EXPECT_STREQ(rows[3].pszName, "AuthIllegalAccount");
    EXPECT_STREQ(rows[17].pszName, "AuthServerErrorTrack");
    EXPECT_EQ(rows[2].dwFlags, UDC_MSGROW_BY_CODE);
    EXPECT_EQ(rows[2].nCode, 6);
    EXPECT_EQ(rows[18].dwFlags, 0u);

    ASSERT_TRUE(Udc_LoadMessageStr(file_));
    EXPECT_EQ(Str(Udc_GetMessageStr(420)), u"Authentication succeeded.");
    // Rows that share a number each hold a copy.
    EXPECT_EQ(Str(rows[1].pszText), u"Authentication failed.");
    EXPECT_EQ(Str(rows[2].pszText), u"Authentication failed.");
    EXPECT_NE(rows[1].pszText, rows[2].pszText);
    EXPECT_EQ(Str(Udc_GetAuthErrorMessage(0, nullptr)), u"Authentication succeeded.");
    // Code 6 answers with 424 whatever the name (its row comes before the named rows).
    EXPECT_EQ(Str(Udc_GetAuthErrorMessage(6, "AuthAccessDenied")), u"Authentication failed.");
    // A name in any letter case matches its row; a longer name falls to the row without a condition.
    EXPECT_EQ(Str(Udc_GetAuthErrorMessage(99, "authaccessdenied")),
              u"This user may not print on this printer.");
    EXPECT_EQ(Str(Udc_GetAuthErrorMessage(99, "AuthAccessDeniedX")),
              u"The printer refused the authentication.");
    EXPECT_EQ(Str(Udc_GetAuthErrorMessage(99, "Unknown")), u"The printer refused the authentication.");
    EXPECT_EQ(Str(Udc_GetMessageStr(350)), u"Do you want to enter the authentication information again?");
    EXPECT_EQ(Udc_GetMessageStr(1), nullptr); // not a row of the table
    Udc_FreeMessageStr();
    EXPECT_EQ(Udc_GetMessageStr(420), nullptr);
    EXPECT_FALSE(Udc_LoadMessageStr(nullptr));
}

TEST_F(DmContainerTest, OpenPrinterByKind) {
    for (INT kind : {1, 2, 3, 4}) {
        HANDLE h = reinterpret_cast<HANDLE>(1);
        if (kind == 1 || kind == 4)
            Machine().Set("admin", "1");
        EXPECT_TRUE(Udc_OpenPrinter(Name(), kind, &h)) << kind;
        ASSERT_NE(h, nullptr);
        EXPECT_TRUE(Udc_ClosePrinter(h));
    }
    for (INT kind : {0, 5, -1}) {
        HANDLE h = reinterpret_cast<HANDLE>(1);
        EXPECT_FALSE(Udc_OpenPrinter(Name(), kind, &h)) << kind;
        EXPECT_EQ(h, nullptr);
    }
    EXPECT_FALSE(Udc_OpenPrinter(Name(), 1, nullptr));
}

TEST_F(DmContainerTest, OsCodeFollowsTheVersion) {
    struct Case {
        const char* winver;
        const char* platform;
        INT code;
    };
    const Case cases[] = {{"4.0.1381", "2", 102}, {"4.0.950", "1", 2},    {"4.10.1998", "1", 3},
                          {"4.0.0", "0", -1},     {"5.0.2195", "2", 103}, {"5.1.2600", "2", 104},
                          {"5.2.3790", "2", 105}, {"6.1.7601", "2", -1},  {"10.0.19045", "2", -1}};
    for (const Case& c : cases) {
        Machine().Set("winver", c.winver);
        Machine().Set("platform", c.platform);
        EXPECT_EQ(Udc_GetOsCode(), c.code) << c.winver;
    }
}

} // namespace

namespace {

using ActivationTest = dmtest::DmContainerTest;

// The UI core makes its activation context from its own manifest (version 6 of the common controls) and runs
// its start-up inside it: the common controls' start-up and the load of the UI procedure library, each
// activation undone.
TEST_F(ActivationTest, TheStartUpRunsInsideTheManifestsContext) {
    std::u16string path = testkit::WinPath(testkit::DriverDir() + "/WDRX7T_C.DLL");
    HRSRC manifest = FindResourceW(core_, MAKEINTRESOURCEW(2), MAKEINTRESOURCEW(24));
    ASSERT_NE(manifest, nullptr);
    std::string text(static_cast<const char*>(LockResource(LoadResource(core_, manifest))),
                     SizeofResource(core_, manifest));
    EXPECT_NE(text.find("Microsoft.Windows.Common-Controls"), std::string::npos);
    EXPECT_NE(text.find("version=\"6.0.0.0\""), std::string::npos);

    FreeLibrary(core_); // the only reference: the next load runs the start-up again
    winplat::comctl::ClearActivationLog();
    core_ = LoadLibraryW(path.c_str());
    ASSERT_NE(core_, nullptr);
    std::vector<std::string> log = winplat::comctl::ActivationLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "CreateActCtxW 2 common-controls-6");
    // The common controls' start-up and the load of the UI procedure library, each inside the context.
    size_t activations = std::count(log.begin(), log.end(), "ActivateActCtx 1");
    EXPECT_GE(activations, 2u);
    EXPECT_EQ(std::count(log.begin(), log.end(), "DeactivateActCtx 0"), static_cast<long>(activations));
    HANDLE current = nullptr;
    ASSERT_TRUE(GetCurrentActCtx(&current));
    EXPECT_EQ(current, nullptr);
}

} // namespace
