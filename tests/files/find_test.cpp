// FindFirstFile and FindNextFile: wildcards without regard to case, "." and "..", the data of each entry
// and the errors callers tell apart.
#include "helpers.hpp"

#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using filetest::MakeFile;
using testkit::U8;

// The names mix upper and lower case, with and without an extension, and x.qfox is there to catch
// a pattern that matches only the start of an extension. A.QFO alone is given content, so its size
// can be checked.
class Find : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        ASSERT_TRUE(CreateDirectoryW(u"C:\\F", nullptr));
        ASSERT_TRUE(CreateDirectoryW(u"C:\\F\\Sub", nullptr));
        MakeFile(u"C:\\F\\A.QFO", "12345");
        MakeFile(u"C:\\F\\b.qfo");
        MakeFile(u"C:\\F\\c.txt");
        MakeFile(u"C:\\F\\README");
        MakeFile(u"C:\\F\\x.qfox");
    }

    // The names a search returns in order, or the error of FindFirstFileW.
    std::vector<std::string> Names(const std::u16string& spec, DWORD* error = nullptr) {
        std::vector<std::string> names;
        WIN32_FIND_DATAW data;
        HANDLE h = FindFirstFileW(spec.c_str(), &data);
        // The error is taken right after the search starts, before another call can replace it; 0
        // stands for a search that found something.
        if (error)
            *error = h == INVALID_HANDLE_VALUE ? GetLastError() : 0;
        if (h == INVALID_HANDLE_VALUE)
            return names;
        // FindFirstFileW has already filled in the first entry, so it is stored before the next
        // one is asked for.
        do
            names.push_back(U8(data.cFileName));
        while (FindNextFileW(h, &data));
        // The loop ends on any failure, so this makes sure that it was the end of the list.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
        EXPECT_TRUE(FindClose(h));
        return names;
    }
};

using NameList = std::vector<std::string>;

TEST_F(Find, PatternsMatchWithoutRegardToCase) {
    struct Case {
        std::u16string spec;
        NameList names;
    };
    // The expected order ignores case, which puts README between c.txt and Sub. "*.*" also matches
    // names without a dot, such as README, while "*." matches only those. "*.qfo" must not take in
    // x.qfox.
    const std::vector<Case> cases = {
        {u"C:\\F\\*.*", {".", "..", "A.QFO", "b.qfo", "c.txt", "README", "Sub", "x.qfox"}},
        {u"C:\\F\\*", {".", "..", "A.QFO", "b.qfo", "c.txt", "README", "Sub", "x.qfox"}},
        {u"C:\\F\\*.qfo", {"A.QFO", "b.qfo"}},
        {u"c:\\f\\*.QFO", {"A.QFO", "b.qfo"}},
        {u"C:\\F\\?.txt", {"c.txt"}},
        {u"C:\\F\\readme.*", {"README"}},
        {u"C:\\F\\*.", {".", "..", "README", "Sub"}},
        {u"C:\\F\\a.qfo", {"A.QFO"}},
        {u"C:\\F\\SUB", {"Sub"}},
        {u"C:\\F\\Sub\\*.*", {".", ".."}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Names(c.spec), c.names) << U8(c.spec);
}

TEST_F(Find, EntriesCarryAttributesSizesAndTimes) {
    // This replaces the whole set, so the second entry is expected without the archive attribute
    // that A.QFO still has.
    ASSERT_TRUE(SetFileAttributesW(u"C:\\F\\b.qfo", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(u"C:\\F\\*.qfo", &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(std::u16string(data.cFileName), u"A.QFO");
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_EQ(data.nFileSizeHigh, 0u);
    EXPECT_EQ(data.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
    HANDLE f =
        CreateFileW(u"C:\\F\\A.QFO", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    FILETIME write{};
    GetFileTime(f, nullptr, nullptr, &write);
    CloseHandle(f);
    EXPECT_EQ(CompareFileTime(&write, &data.ftLastWriteTime), 0);
    ASSERT_TRUE(FindNextFileW(h, &data));
    EXPECT_EQ(data.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(FindNextFileW(h, &data));
    FindClose(h);

    // A name without wildcards finds the folder itself, not what it contains.
    h = FindFirstFileW(u"C:\\F\\Sub", &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    FindClose(h);

    WIN32_FIND_DATAA a;
    h = FindFirstFileA("C:\\F\\*.txt", &a);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(a.cFileName, "c.txt");
    EXPECT_FALSE(FindNextFileA(h, &a));
    FindClose(h);
}

TEST_F(Find, FailuresTellMissingFromUnreadable) {
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Locked", nullptr));
    MakeFile(u"C:\\Locked\\inside.txt");
    // Mode 0 leaves the folder in place but unreadable, which must not be mistaken for an empty or
    // a missing one.
    ASSERT_EQ(::chmod((Machine().Root() + "/c/Locked").c_str(), 0), 0);
    struct Case {
        std::u16string spec;
        DWORD error;
    };
    // A path that ends in a backslash has no name to look for and finds nothing, even though the
    // folder exists. A file used as a folder gives ERROR_DIRECTORY.
    const std::vector<Case> cases = {
        {u"C:\\Locked\\*.*", ERROR_ACCESS_DENIED}, {u"C:\\Missing\\*.*", ERROR_PATH_NOT_FOUND},
        {u"C:\\F\\*.none", ERROR_FILE_NOT_FOUND},  {u"C:\\F\\nothing", ERROR_FILE_NOT_FOUND},
        {u"C:\\F\\c.txt\\*", ERROR_DIRECTORY},     {u"C:\\F\\", ERROR_FILE_NOT_FOUND},
    };
    for (const auto& c : cases) {
        DWORD error = 0;
        EXPECT_TRUE(Names(c.spec, &error).empty()) << U8(c.spec);
        EXPECT_EQ(error, c.error) << U8(c.spec);
    }
    EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(Find, TheDriveRootListsNoDotEntries) {
    for (const auto& name : Names(u"C:\\*"))
        EXPECT_TRUE(name != "." && name != "..") << name;
    // The loop above would also pass on an empty list, so this makes sure that the root was really
    // listed; it holds at least the folder F.
    EXPECT_FALSE(Names(u"C:\\*").empty());
}

} // namespace
