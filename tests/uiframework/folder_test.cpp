// The path join and the probes of the shared overlay folder, on folders of the test machine.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include <dirent.h>
#include <sys/stat.h>

#include <windows.h>

#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>

#include "framework/uifolder.h"
#include "startup/startup_internal.h"
#include "startup/uniglobals.h"

namespace {

using testkit::WinPath;

TEST(UiJoinPath, JoinsWithOneBackslashAndRefusesWhatDoesNotFit) {
    // A backslash goes between the parts unless the folder already ends in one, is empty or is a
    // single letter: "C:" and "x" give "C:\x", but "a" and "x" give "ax". An empty name leaves the
    // folder as it is.
    struct Case {
        const char16_t* folder;
        const char16_t* name;
        const char16_t* expected;
    } cases[] = {
        {u"C:\\", u"x", u"C:\\x"},     {u"C:", u"x", u"C:\\x"},
        {u"\\", u"x", u"\\x"},         {u"a", u"x", u"ax"},
        {u"", u"*.*", u"*.*"},         {u"\\\\srv\\ovl", u"f.ovl", u"\\\\srv\\ovl\\f.ovl"},
        {u"C:\\d\\", u"", u"C:\\d\\"},
    };
    for (const Case& c : cases) {
        WCHAR out[32];
        EXPECT_TRUE(UiJoinPath(out, 32, c.folder, c.name));
        EXPECT_EQ(std::u16string(out), c.expected);
    }
    // The array is longer than the size passed below, so a write past that size lands on a marker
    // instead of outside the array.
    WCHAR out[10];
    for (WCHAR& ch : out)
        ch = u'#';
    EXPECT_TRUE(UiJoinPath(out, 8, u"C:\\ab", u"c")); // seven characters and the NUL
    EXPECT_EQ(std::u16string(out), u"C:\\ab\\c");
    EXPECT_EQ(out[8], u'#');
    for (WCHAR& ch : out)
        ch = u'#';
    // One character short, the join empties the output instead of cutting it, since a cut path
    // would name some other file.
    EXPECT_FALSE(UiJoinPath(out, 7, u"C:\\ab", u"c"));
    EXPECT_EQ(out[0], 0);
    for (int i = 1; i < 10; i++)
        EXPECT_EQ(out[i], u'#') << "nothing else written, at " << i;
    // The marker goes back in so that the zero below must come from this call and not from the
    // refusal before it.
    out[0] = u'#';
    EXPECT_FALSE(UiJoinPath(out, 8, nullptr, u"c"));
    EXPECT_EQ(out[0], 0);
    EXPECT_FALSE(UiJoinPath(out, 8, u"C:", nullptr));
    EXPECT_FALSE(UiJoinPath(nullptr, 8, u"C:", u"x"));
    out[0] = u'#';
    // With a size of 0 there is no room even for the terminator, so this refusal leaves the buffer
    // untouched.
    EXPECT_FALSE(UiJoinPath(out, 0, u"C:", u"x"));
    EXPECT_EQ(out[0], u'#');
    // A folder of the full path length with a name: refused, not overrun.
    std::u16string longFolder = u"C:\\" + std::u16string(256, u'f');
    // The folder has 3 + 256 = 259 characters, which with the NUL fill MAX_PATH exactly and leave
    // nothing for the name.
    WCHAR path[MAX_PATH];
    EXPECT_FALSE(UiJoinPath(path, MAX_PATH, longFolder.c_str(), u"~wr@tst~.tmp"));
}

class UiFolderProbeTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        memset(&cmn_, 0, sizeof(cmn_));
        // The shared folder counts as on only with this flag and the option's nOverlayShared both
        // set. Tests change cmn_ after it was installed and expect the change to be seen.
        cmn_.Feature.fgOverlay_Shared = 1;
        SetCmnDcData(&cmn_);
    }
    void TearDown() override {
        // The global pointer is dropped before cmn_ is destroyed, and the locked folders get their
        // mode back before the base class tears down, because a folder of mode 0 cannot be listed.
        SetCmnDcData(nullptr);
        for (const std::string& d : locked_)
            ::chmod(d.c_str(), 0755);
        MachineTest::TearDown();
    }
    std::string Folder(const std::string& name) {
        std::string host = Machine().Root() + "/" + name;
        EXPECT_TRUE(CreateDirectoryW(WinPath(host).c_str(), nullptr));
        return host;
    }
    // A folder that cannot be opened gives the same empty list as an empty folder. The names come
    // in readdir's order, unsorted.
    static std::vector<std::string> Entries(const std::string& host) {
        std::vector<std::string> v;
        DIR* d = opendir(host.c_str());
        if (d == nullptr)
            return v;
        while (dirent* e = readdir(d))
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
                v.push_back(e->d_name);
        closedir(d);
        return v;
    }
    LONG Check(const std::u16string& folder, SHORT on = 1) {
        DEVOPTION opt;
        memset(&opt, 0, sizeof(opt));
        opt.nOverlayShared = on;
        WCHAR buffer[260] = {};
        std::char_traits<char16_t>::copy(buffer, folder.c_str(), std::min<size_t>(folder.size(), 259));
        memcpy(opt.szSharedFolder, buffer, sizeof(buffer));
        // No test expects 5 back, so a stale value would show that the check did not write its
        // result.
        opt.nSharedFolderAccess = 5;
        UiCheckSharedOvlFolder(&opt);
        // Readable follows bit 0 and writable needs exactly 17: 17 gives 1 and 1, 1 gives 1 and 0,
        // and 0 gives 0 and 0.
        EXPECT_EQ(UiIsSharedOvlFolderReadable(&opt), opt.nSharedFolderAccess & 1);
        EXPECT_EQ(UiIsSharedOvlFolderWritable(&opt), opt.nSharedFolderAccess == 17 ? 1 : 0);
        return opt.nSharedFolderAccess;
    }
    CMNDCDATA cmn_;
    std::vector<std::string> locked_;
};

TEST_F(UiFolderProbeTest, AWritableFolderIsReadWriteAndKeepsNoProbeFile) {
    std::string host = Folder("ovl");
    EXPECT_EQ(UiIsFolderWritable(WinPath(host).c_str()), 1);
    EXPECT_EQ(UiIsFolderReadable(WinPath(host).c_str()), 1);
    EXPECT_EQ(Check(WinPath(host)), 17);
    EXPECT_TRUE(Entries(host).empty());
}

TEST_F(UiFolderProbeTest, AnExistingFileOfTheOldProbeNameIsLeftAlone) {
    std::string host = Folder("kept");
    { std::ofstream(host + "/~wr@tst~.tmp", std::ios::binary) << "overlay data"; }
    EXPECT_EQ(Check(WinPath(host)), 17);
    std::ifstream in(host + "/~wr@tst~.tmp", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // The unchanged text shows that the probe did not overwrite the file; the listing below shows
    // that it neither deleted it nor left a second one.
    EXPECT_EQ(text.str(), "overlay data");
    EXPECT_EQ(Entries(host), std::vector<std::string>{"~wr@tst~.tmp"});
}

TEST_F(UiFolderProbeTest, ALockedFolderIsReadableOnlyAndAMissingOneIsNothing) {
    std::string host = Folder("locked");
    // Mode bits do not stop root, so the expected refusals need an ordinary user.
    ASSERT_EQ(::chmod(host.c_str(), 0), 0);
    locked_.push_back(host);
    EXPECT_EQ(UiIsFolderWritable(WinPath(host).c_str()), 0);
    EXPECT_EQ(UiIsFolderReadable(WinPath(host).c_str()), 1) << "access denied on listing counts as readable";
    EXPECT_EQ(Check(WinPath(host)), 1);
    std::u16string missing = WinPath(Machine().Root() + "/absent");
    EXPECT_EQ(UiIsFolderReadable(missing.c_str()), 0);
    EXPECT_EQ(UiIsFolderWritable(missing.c_str()), 0);
    EXPECT_EQ(Check(missing), 0);
    EXPECT_EQ(Check(u""), 0);
    EXPECT_EQ(UiIsFolderReadable(u""), 0);
    EXPECT_EQ(UiIsFolderWritable(nullptr), 0);
}

TEST_F(UiFolderProbeTest, ASwitchedOffFolderIsResetWithoutAProbe) {
    std::string host = Folder("off");
    // The folder exists and can be written, so 0 in place of 17 comes from the option being off;
    // the next call turns the option on and the feature off.
    EXPECT_EQ(Check(WinPath(host), 0), 0);
    cmn_.Feature.fgOverlay_Shared = 0;
    EXPECT_EQ(Check(WinPath(host), 1), 0);
    DEVOPTION opt;
    memset(&opt, 0, sizeof(opt));
    opt.nOverlayShared = 1;
    EXPECT_EQ(UiIsSharedOvlFolderOn(&opt), 0);
    cmn_.Feature.fgOverlay_Shared = 1;
    EXPECT_EQ(UiIsSharedOvlFolderOn(&opt), 1);
    SetCmnDcData(nullptr);
    EXPECT_EQ(UiIsSharedOvlFolderOn(&opt), 0);
    // Both access helpers read just the stored value, so they still answer with no common data
    // installed.
    opt.nSharedFolderAccess = 1;
    EXPECT_EQ(UiIsSharedOvlFolderReadable(&opt), 1);
    EXPECT_EQ(UiIsSharedOvlFolderWritable(&opt), 0);
}

} // namespace
