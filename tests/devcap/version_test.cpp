// Version texts: the description's three, the driver version of WDRX7T__.XPD and the command-template
// version of WDRX7T_M.XPD beside the module, and the constraint tables' version.
#include "devcap_support.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include <unistd.h>

using namespace devcaptest;

namespace {

// Checks where the global version texts come from: built-in values at first, then files found
// beside the module, an opened description or the header of a constraint table. The fixture resets
// the texts and tells the process that its module lies in a fresh folder, so the driver and
// command readers find only what a test has put there. A test compiles a small source into that
// folder, calls one reader and compares the global text that the reader fills.
class Versions : public DevCapTest {
protected:
    void SetUp() override {
        DevCapTest::SetUp();
        // The texts are globals that outlive a test; without the reset, BuiltInTextsWithoutFiles
        // could see what an earlier test had read.
        XpdVer_ResetVersions();
        // The process id keeps test processes that run at the same time from deleting each other's
        // folder.
        folder = std::string(DEVCAP_WORK) + "/module-" + std::to_string(getpid());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // The process's module is taken to lie in that folder.
        Machine().Set("image", testkit::U8(testkit::WinPath(folder + "/WDRX7T_U.DLL")));
    }
    void TearDown() override {
        std::filesystem::remove_all(folder);
        DevCapTest::TearDown();
    }
    // A failed assertion in here ends only this helper, not the calling test, which then goes on
    // without the file.
    void Place(const std::string& source, const std::string& fileName, bool command = false) {
        std::string body = source;
        std::string compiled;
        if (command) {
            // Compile() writes a description header; the command layout needs its own.
            std::string src = folder + "/cmd.xpds";
            // The unnamed stream is closed at the end of this statement, so the source is on disk
            // before the compiler starts.
            std::ofstream(src) << "xpd command\n" << source << "\n";
            std::string cmd =
                std::string(DEVCAP_XPDC) + " '" + src + "' -o '" + folder + "/" + fileName + "'";
            ASSERT_EQ(std::system(cmd.c_str()), 0);
            return;
        }
        compiled = Compile(body, fileName);
        ASSERT_FALSE(compiled.empty());
        // copy_file throws when the target exists, so a test can place a given name only once.
        std::filesystem::copy_file(compiled, folder + "/" + fileName);
    }
    std::string folder;
};

TEST_F(Versions, BuiltInTextsWithoutFiles) {
    XpdVer_ReadDriverVersion(NULL);
    XpdVer_ReadCommandVersion(NULL);
    EXPECT_EQ(U8(szDriverVersion), "1.2.6");
    EXPECT_EQ(U8(szCommandVersion), "6");
    EXPECT_EQ(U8(szBasicVersion), "6");
    EXPECT_EQ(U8(szCstVersion), "5");
}

TEST_F(Versions, DriverVersionKeyInCapitals) {
    Place("section Version\n  entry VER_DRIVER \"2.0.1\"\n", "WDRX7T__.XPD");
    XpdVer_ReadDriverVersion(NULL);
    EXPECT_EQ(U8(szDriverVersion), "2.0.1");
}

TEST_F(Versions, CommandVersionInTheThirdSectionAndCutTo31) {
    // The wanted entry is the second one of the third section, so a reader that stops at the first
    // section or entry misses it.
    Place("section First entries\n  entry A \"a\"\nsection Second entries\n  entry B \"b\"\n"
          "section Version\n  entry Other \"x\"\n  entry Ver_Command \"" +
              std::string(40, '7') + "\"\n",
          "WDRX7T_M.XPD", true);
    XpdVer_ReadCommandVersion(NULL);
    EXPECT_EQ(U8(szCommandVersion), std::string(31, '7'));
}

TEST_F(Versions, DescriptionVersionsFromTheBuiltDescription) {
    // The expected texts are parsed from the source, so a new version number there needs no change
    // here.
    std::vector<Section> source =
        ParseSource(testkit::ReadHostFile(testkit::SourceDir() + "/data/q8450n/WDRX7T_D.xpds"));
    const Section* version = FindSection(source, "Version");
    ASSERT_NE(version, nullptr);
    File file = OpenHost(BuiltDescription());
    ASSERT_TRUE(file);
    XpdVer_ReadDescVersion(file.get());
    const std::pair<const char*, const WCHAR*> texts[] = {{"Ver_Basic", szBasicVersion},
                                                          {"Ver_UISetup", szUISetupVersion},
                                                          {"Ver_Localize", szLocalizeVersion}};
    for (const auto& [key, text] : texts) {
        for (const Statement* e : version->Entries()) {
            if (e->words[0] == key) {
                EXPECT_EQ(U8(text), e->words[1]) << key;
            }
        }
    }
}

TEST_F(Versions, ConstraintVersionFromTheHeader) {
    BYTE header[240] = {};
    // The name field starts at byte 48 and the value at byte 112; both lengths count the closing
    // zero.
    memcpy(header + 48, "VER_CST", 8);
    memcpy(header + 112, "5.3", 4);
    XpdVer_SetCstVersion(header);
    EXPECT_EQ(U8(szCstVersion), "5.3");
    // The nines fill bytes 112 to 211 and overwrite the old closing zero; the zeros from byte 212
    // on end the text.
    memset(header + 112, '9', 100); // longer than the text: cut to 31 characters
    XpdVer_SetCstVersion(header);
    EXPECT_EQ(U8(szCstVersion), std::string(31, '9'));
    // Under another name the value "1.0" is ignored and the text of the previous call stays.
    memcpy(header + 48, "Ver_Other", 10);
    memcpy(header + 112, "1.0", 4);
    XpdVer_SetCstVersion(header);
    EXPECT_EQ(U8(szCstVersion), std::string(31, '9'));
}

TEST_F(Versions, TextReadsStopAtTheBuffer) {
    Place("section Version\n  entry Ver_Basic \"abcdefghij\"\n", "short.XPD");
    File file = OpenHost(folder + "/short.XPD");
    ASSERT_TRUE(file);
    DWORD section = XpdFindSection(file.get(), "Version");
    XPDSECTIONHEADER header = {};
    ASSERT_TRUE(XpdReadSectionHeader(file.get(), section, &header));
    XPDENTRY entry = {};
    ASSERT_TRUE(XpdReadEntry(file.get(), header.dwFirstEntry, &entry));
    char key[4];
    // The size includes the closing zero: four bytes hold "Ver" of "Ver_Basic".
    XpdVer_ReadTextA(file.get(), entry.dwKey, key, sizeof(key));
    EXPECT_STREQ(key, "Ver");
    WCHAR text[5];
    // Here the size counts characters, not bytes: five take "abcd" and the zero.
    XpdVer_ReadTextW(file.get(), entry.dwText, text, 5);
    EXPECT_EQ(U8(text), "abcd");
    XpdVer_ReadTextW(file.get(), 0xFFFFFFF0u, text, 5); // past the end: empty
    EXPECT_EQ(text[0], 0);
}

} // namespace
