// INI profiles: reading and writing values, deleting keys and sections, lists and their cut rules,
// encodings by byte-order mark, and the exact bytes written.
#include "helpers.hpp"

#include <cstdio>
#include <dirent.h>
#include <string>
#include <vector>

namespace {

using filetest::WriteHostFile;
using testkit::ReadHostFile;
using testkit::U8;
using testkit::W;

// Exercises the private-profile calls on one INI file and checks them from two sides. kFile names
// the file for the Windows calls and HostFile() names the same file on the host, so the two must
// change together. A test fills the file through a write call or puts raw bytes there with
// WriteHostFile, then reads values back with Get or compares the whole file byte by byte. The byte
// comparisons pin down line ends, order, blank lines and encoding, which reading a value back
// would not show.
class Profile : public testkit::MachineTest {
protected:
    // The base set-up runs first, as this override replaces it. CreateDirectoryW fails on a folder
    // that already exists, so the assertion also ensures that a test starts without an INI file.
    void SetUp() override {
        MachineTest::SetUp();
        ASSERT_TRUE(CreateDirectoryW(u"C:\\Ini", nullptr));
    }
    // Builds the string from the returned count, not up to the first NUL, so a wrong count shows
    // up as a wrong value. The visible default tells a missing key from an empty value. Values
    // longer than 255 characters would be cut.
    std::u16string Get(LPCWSTR section, LPCWSTR key, LPCWSTR def = u"<default>", LPCWSTR file = kFile) {
        WCHAR buf[256];
        DWORD n = GetPrivateProfileStringW(section, key, def, buf, 256, file);
        return std::u16string(buf, n);
    }
    std::string HostFile() { return Machine().Root() + "/c/Ini/s.ini"; }
    static constexpr LPCWSTR kFile = u"C:\\Ini\\s.ini";
};

TEST_F(Profile, ValuesRoundTripWithoutRegardToCase) {
    EXPECT_EQ(Get(u"S", u"A"), u"<default>") << "no file yet";
    ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"A", u"one", kFile));
    ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"B", u"two", kFile));
    ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"a", u"uno", kFile)) << "replaces, does not add";
    EXPECT_EQ(Get(u"S", u"A"), u"uno");
    EXPECT_EQ(Get(u"s", u"b"), u"two");
    EXPECT_EQ(Get(u"S", u"C"), u"<default>");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(Get(u"T", u"A", u"trailing   "), u"trailing") << "Windows drops trailing blanks of the default";
    // A null default acts as an empty string.
    EXPECT_EQ(Get(u"T", u"A", nullptr), u"");
}

TEST_F(Profile, TheLayerWritesExactlyTheseBytes) {
    ASSERT_TRUE(WritePrivateProfileStringW(u"S1", u"a", u"1", kFile));
    ASSERT_TRUE(WritePrivateProfileStringW(u"S2", u"c", u"3", kFile));
    // S2 already follows S1 in the file, so the new key has to be inserted at the end of S1 and
    // not at the end of the file.
    ASSERT_TRUE(WritePrivateProfileStringW(u"S1", u"b", u"two words", kFile));
    EXPECT_EQ(ReadHostFile(HostFile()), "[S1]\r\na=1\r\nb=two words\r\n[S2]\r\nc=3\r\n");
    // No temporary file stays behind.
    std::vector<std::string> names;
    // Lists the folder on the host, past the emulated file calls. Names with a leading dot are
    // skipped, "." and ".." among them.
    DIR* d = ::opendir((Machine().Root() + "/c/Ini").c_str());
    while (dirent* e = ::readdir(d))
        if (e->d_name[0] != '.')
            names.push_back(e->d_name);
    ::closedir(d);
    EXPECT_EQ(names, std::vector<std::string>{"s.ini"});
}

TEST_F(Profile, NullKeyDeletesTheSectionAndNullValueTheKey) {
    WriteHostFile(HostFile(), "; kept\r\n[S]\r\nA=1\r\nB=2\r\n\r\n[Other]\r\nX=9\r\n");
    ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"b", nullptr, kFile));
    EXPECT_EQ(Get(u"S", u"B"), u"<default>");
    EXPECT_EQ(Get(u"S", u"A"), u"1");
    // Removes everything from the [S] header up to the next header, including the blank line
    // before [Other]. The comment above the section stays.
    ASSERT_TRUE(WritePrivateProfileStringW(u"s", nullptr, nullptr, kFile));
    EXPECT_EQ(Get(u"S", u"A"), u"<default>");
    EXPECT_EQ(ReadHostFile(HostFile()), "; kept\r\n[Other]\r\nX=9\r\n");
    // The section can be written again after its deletion.
    ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"A", u"new", kFile));
    EXPECT_EQ(Get(u"S", u"A"), u"new");
    // Deleting what is not there changes nothing and succeeds.
    EXPECT_TRUE(WritePrivateProfileStringW(u"None", nullptr, nullptr, kFile));
    EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"None", nullptr, kFile));
}

TEST_F(Profile, ValuesAreCutAtTheBufferSize) {
    ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"K", u"abcdef", kFile));
    WCHAR buf[4];
    // Room for 4 leaves three characters and the NUL, so the count is size - 1. A default is cut
    // in the same way.
    EXPECT_EQ(GetPrivateProfileStringW(u"S", u"K", u"", buf, 4, kFile), 3u);
    EXPECT_EQ(std::u16string(buf), u"abc");
    EXPECT_EQ(GetPrivateProfileStringW(u"S", u"missing", u"defaultvalue", buf, 4, kFile), 3u);
    EXPECT_EQ(std::u16string(buf), u"def");
}

TEST_F(Profile, ListsEndWithTwoNulsAndAreCutAsWindowsCutsThem) {
    WriteHostFile(HostFile(), "[One]\r\nk1=a\r\nk2=b\r\n[Two]\r\n");
    WCHAR buf[32];
    DWORD n = GetPrivateProfileStringW(nullptr, nullptr, u"", buf, 32, kFile);
    // Each name ends with a NUL and one more ends the list. The count leaves out that last one:
    // "One" and "Two" with their NULs make 8, and n + 1 takes in the ninth. The explicit length is
    // needed because the string would otherwise stop at the first NUL.
    EXPECT_EQ(std::u16string(buf, n + 1), std::u16string(u"One\0Two\0", 9));
    EXPECT_EQ(n, 8u);
    n = GetPrivateProfileSectionNamesW(buf, 32, kFile);
    EXPECT_EQ(n, 8u);
    n = GetPrivateProfileStringW(u"one", nullptr, u"", buf, 32, kFile);
    EXPECT_EQ(std::u16string(buf, n + 1), std::u16string(u"k1\0k2\0", 7));
    n = GetPrivateProfileSectionW(u"ONE", buf, 32, kFile);
    EXPECT_EQ(std::u16string(buf, n + 1), std::u16string(u"k1=a\0k2=b\0", 11));
    // Too small: cut, two NULs, size - 2.
    WCHAR small[6];
    // Of the 8 characters, size 6 keeps the first four, "One" and its NUL, and two closing NULs
    // fill the rest. "Two" is lost entirely.
    n = GetPrivateProfileStringW(nullptr, nullptr, u"", small, 6, kFile);
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(std::u16string(small, 6), std::u16string(u"One\0\0\0", 6));
    // Here the four characters kept are "k1=a", so the closing NULs directly follow the entry.
    n = GetPrivateProfileSectionW(u"One", small, 6, kFile);
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(std::u16string(small, 6), std::u16string(u"k1=a\0\0", 6));
    n = GetPrivateProfileStringW(u"Two", nullptr, u"", buf, 32, kFile);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(buf[0], 0);
}

TEST_F(Profile, IntegersAreTheDecimalPrefix) {
    WriteHostFile(HostFile(),
                  "[N]\r\nplain=42\r\nprefix=12abc\r\nneg=-3\r\nword=abc\r\nempty=\r\nspaced=  7  \r\n");
    struct Case {
        const char16_t* key;
        UINT value;
    };
    // The default 99 stands in for a missing key and for an empty value, but text without leading
    // digits gives 0. A negative number comes back as its unsigned equivalent, so -3 is
    // 4294967293.
    const std::vector<Case> cases = {{u"plain", 42},  {u"prefix", 12}, {u"neg", static_cast<UINT>(-3)},
                                     {u"word", 0},    {u"empty", 99},  {u"spaced", 7},
                                     {u"missing", 99}};
    for (const auto& c : cases)
        EXPECT_EQ(GetPrivateProfileIntW(u"N", c.key, 99, kFile), c.value) << U8(c.key);
}

TEST_F(Profile, QuotesAndBlanksAroundValuesAreDropped) {
    // Blanks go from around both key and value. One matching pair of quotes is removed and
    // protects the blanks inside it, while a quote without a partner, as in d, stays part of the
    // value.
    WriteHostFile(HostFile(), "[Q]\r\n  a  =  spaced value  \r\nb=\"quoted \"\r\nc='single'\r\nd=\"open\r\n");
    EXPECT_EQ(Get(u"Q", u"a"), u"spaced value");
    EXPECT_EQ(Get(u"Q", u"b"), u"quoted ");
    EXPECT_EQ(Get(u"Q", u"c"), u"single");
    EXPECT_EQ(Get(u"Q", u"d"), u"\"open");
}

TEST_F(Profile, AnsiFilesHoldJapaneseInCodePage932) {
    const std::u16string text = W("日本語のテキスト");
    // The file doesn't exist yet, so there is no byte-order mark and the text is written in the
    // ANSI code page.
    ASSERT_TRUE(WritePrivateProfileStringW(u"J", u"Name", text.c_str(), kFile));
    EXPECT_EQ(Get(u"J", u"Name"), text);
    // 日 = 93 FA, 本 = 96 7B in Shift_JIS.
    EXPECT_EQ(ReadHostFile(HostFile()).substr(0, 14), std::string("[J]\r\nName=\x93\xFA\x96\x7B", 14));
}

TEST_F(Profile, Utf8FilesWithABomStayUtf8) {
    WriteHostFile(HostFile(), "\xEF\xBB\xBF[S]\r\n; comment\r\nk=\xE5\x80\xA4\r\n");
    // The mark must not count as part of the first line, or section S would not be found.
    EXPECT_EQ(Get(u"S", u"k"), W("値"));
    // The check mark has no code in code page 932, so it survives only if the file is still
    // written as UTF-8.
    const std::u16string text = W("設定 ✓");
    ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"n", text.c_str(), kFile));
    EXPECT_EQ(
        ReadHostFile(HostFile()),
        "\xEF\xBB\xBF[S]\r\n; comment\r\nk=\xE5\x80\xA4\r\nn=\xE8\xA8\xAD\xE5\xAE\x9A \xE2\x9C\x93\r\n");
    EXPECT_EQ(Get(u"S", u"n"), text);
}

TEST_F(Profile, Utf16FilesWithABomStayUtf16) {
    // The length is given because the text is full of NULs: 2 bytes of mark and ten 2-byte units
    // make 22. The bytes 24 50 are U+5024, low byte first.
    WriteHostFile(HostFile(), std::string("\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0\x24\x50\r\0\n\0", 22));
    EXPECT_EQ(Get(u"S", u"k"), W("値"));
    ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"v", kFile));
    EXPECT_EQ(ReadHostFile(HostFile()), std::string("\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0v\0\r\0\n\0", 22));
}

TEST_F(Profile, PythonsConfigParserReadsWhatTheLayerWrote) {
    if (std::system("python3 -c 'import configparser' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is not available";
    // A file holding only the mark makes the layer write UTF-8, which the script reads as
    // utf-8-sig. The script asks for lower-case keys because ConfigParser lowers option names.
    WriteHostFile(HostFile(), "\xEF\xBB\xBF");
    ASSERT_TRUE(WritePrivateProfileStringW(u"MyTab_Management", u"Count", u"3", kFile));
    ASSERT_TRUE(WritePrivateProfileStringW(u"MyTab_Management", u"Title", W("印刷設定").c_str(), kFile));
    ASSERT_TRUE(WritePrivateProfileStringW(u"Other", u"x", u"y", kFile));
    std::string cmd = "python3 -c \"import configparser,sys; c=configparser.ConfigParser(); "
                      "c.read(sys.argv[1], encoding='utf-8-sig'); "
                      "sys.stdout.buffer.write((c['MyTab_Management']['count'] + '|' + "
                      "c['MyTab_Management']['title'] + '|' + c['Other']['x']).encode())\" " +
                      HostFile();
    FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[256];
    // Reads to the end of the output before pclose, which waits for the child and returns its exit
    // status.
    while (size_t n = std::fread(buf, 1, sizeof buf, p))
        out.append(buf, n);
    EXPECT_EQ(::pclose(p), 0);
    EXPECT_EQ(out, "3|\xE5\x8D\xB0\xE5\x88\xB7\xE8\xA8\xAD\xE5\xAE\x9A|y");
}

TEST_F(Profile, ABareFileNameLivesInTheWindowsFolder) {
    ASSERT_TRUE(WritePrivateProfileStringW(u"P", u"k", u"v", u"OVFORM.INI"));
    EXPECT_EQ(ReadHostFile(Machine().Root() + "/c/Windows/OVFORM.INI"), "[P]\r\nk=v\r\n");
    // Another case of the name finds the same file in the Windows folder.
    EXPECT_EQ(Get(u"P", u"k", u"", u"ovform.ini"), u"v");
}

TEST_F(Profile, SectionsAreWrittenWhole) {
    WriteHostFile(HostFile(), "[A]\r\nold=1\r\n\r\n[B]\r\nb=2\r\n");
    // Replaces all entries of A, so old disappears, but the blank line before [B] stays. The
    // literal's own final NUL ends the list.
    ASSERT_TRUE(WritePrivateProfileSectionW(u"A", u"x=1\0y=2\0", kFile));
    EXPECT_EQ(ReadHostFile(HostFile()), "[A]\r\nx=1\r\ny=2\r\n\r\n[B]\r\nb=2\r\n");
    ASSERT_TRUE(WritePrivateProfileSectionW(u"C", u"z=3\0", kFile));
    EXPECT_EQ(Get(u"C", u"z"), u"3");
}

TEST_F(Profile, WritesFailCleanly) {
    EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"k", u"v", u"C:\\NoSuch\\x.ini"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    WriteHostFile(HostFile(), "[S]\r\nk=v\r\n");
    ASSERT_TRUE(SetFileAttributesW(kFile, FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"k", u"w", kFile));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(Get(u"S", u"k"), u"v");
    // Cleared so that the next refusal comes from the open handle and not from the attribute.
    ASSERT_TRUE(SetFileAttributesW(kFile, FILE_ATTRIBUTE_NORMAL));
    // A handle that shares no writing keeps writers out.
    HANDLE h = CreateFileW(kFile, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"k", u"w", kFile));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    CloseHandle(h);
    // Neither refused write may have changed a byte.
    EXPECT_EQ(ReadHostFile(HostFile()), "[S]\r\nk=v\r\n");
}

} // namespace
