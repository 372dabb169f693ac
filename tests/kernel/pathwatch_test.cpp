// Change counts of host files and folders: every way a file can change, by this process or another, moves
// its count on; changes beside it do not.
#include <winplat/pathwatch.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using winplat::pathwatch::FileVersion;
using winplat::pathwatch::FolderVersion;
using winplat::pathwatch::kUnwatched;

void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes the same number of bytes over the file and gives it back its modification time: its inode, size
// and times read as before, only what it holds differs.
void RewriteUnseen(const std::string& path, const std::string& text) {
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    ASSERT_EQ(static_cast<size_t>(before.st_size), text.size());
    int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::futimens(fd, times), 0);
    ::close(fd);
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    ASSERT_EQ(after.st_ino, before.st_ino);
    ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

class PathWatch : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/wdrx7t-pathwatch-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        top = name;
        fs::create_directories(top + "/a/b");
        file = top + "/a/b/hive.reg";
        Write(file, "version 1\n");
    }
    void TearDown() override { fs::remove_all(top); }
    std::string top, file;
};

TEST_F(PathWatch, EveryChangeToAFileMovesItsVersionOn) {
    struct Case {
        const char* change;
        std::function<void(const std::string& top, const std::string& file)> make;
    };
    const Case cases[] = {
        {"same size and times written over", [](auto&, auto& f) { RewriteUnseen(f, "version 2\n"); }},
        {"appended to", [](auto&, auto& f) { std::ofstream(f, std::ios::app) << "more\n"; }},
        {"emptied", [](auto&, auto& f) { ASSERT_EQ(::truncate(f.c_str(), 0), 0); }},
        {"times set", [](auto&, auto& f) { ASSERT_EQ(::utimensat(AT_FDCWD, f.c_str(), nullptr, 0), 0); }},
        {"modes changed", [](auto&, auto& f) { ASSERT_EQ(::chmod(f.c_str(), 0600), 0); }},
        {"another file renamed over it",
         [](auto&, auto& f) {
             Write(f + ".new", "version 3\n");
             ASSERT_EQ(::rename((f + ".new").c_str(), f.c_str()), 0);
         }},
        {"removed", [](auto&, auto& f) { ASSERT_EQ(::unlink(f.c_str()), 0); }},
        {"made again", [](auto&, auto& f) { Write(f, "version 4\n"); }},
        {"its folder replaced",
         [](auto& t, auto&) {
             fs::rename(t + "/a/b", t + "/a/old-b");
             fs::create_directories(t + "/a/b");
             Write(t + "/a/b/hive.reg", "version 5\n");
         }},
        {"a folder above it replaced",
         [](auto& t, auto&) {
             fs::rename(t + "/a", t + "/old-a");
             fs::create_directories(t + "/a/b");
             Write(t + "/a/b/hive.reg", "version 6\n");
         }},
        {"written by another process",
         [](auto&, auto& f) {
             pid_t pid = ::fork();
             if (pid == 0) {
                 // The child's own watch works too and sees its own write.
                 const uint64_t before = FileVersion(f);
                 RewriteUnseen(f, std::string(Read(f).size(), 'c'));
                 _exit(before != kUnwatched && FileVersion(f) != before ? 0 : 1);
             }
             int status = 0;
             ::waitpid(pid, &status, 0);
             ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        const uint64_t before = FileVersion(file);
        ASSERT_NE(before, kUnwatched) << "the file's folder exists, so it is watched";
        EXPECT_EQ(FileVersion(file), before) << "nothing changed yet";
        c.make(top, file);
        const uint64_t after = FileVersion(file);
        EXPECT_NE(after, before);
        if (::access(file.c_str(), F_OK) == 0) {
            EXPECT_EQ(FileVersion(file), after) << "nothing changed since";
        }
    }
}

TEST_F(PathWatch, ChangesBesideAFileLeaveItsVersionAndMoveItsFolders) {
    const std::string folder = top + "/a/b";
    const uint64_t version = FileVersion(file), folderVersion = FolderVersion(folder);
    ASSERT_NE(version, kUnwatched);
    ASSERT_NE(folderVersion, kUnwatched);
    Write(folder + "/hive.reg.spare", "beside");
    Write(top + "/a/other", "above");
    fs::create_directories(top + "/a/c");
    EXPECT_EQ(FileVersion(file), version);
    const uint64_t moved = FolderVersion(folder);
    EXPECT_NE(moved, folderVersion) << "a file was added to the folder";
    EXPECT_EQ(FolderVersion(folder), moved);
    ASSERT_EQ(::unlink((folder + "/hive.reg.spare").c_str()), 0);
    EXPECT_NE(FolderVersion(folder), moved) << "a file was removed from the folder";
    EXPECT_EQ(FileVersion(file), version);
}

TEST_F(PathWatch, APathThatCannotBeWatchedHasNoVersion) {
    EXPECT_EQ(FileVersion(top + "/missing/hive.reg"), kUnwatched) << "its folder does not exist";
    EXPECT_EQ(FileVersion("relative/hive.reg"), kUnwatched);
    EXPECT_EQ(FileVersion(top + "/a/../a/b/hive.reg"), kUnwatched);
    winplat::pathwatch::SetDisabledForTesting(true);
    EXPECT_EQ(FileVersion(file), kUnwatched);
    winplat::pathwatch::SetDisabledForTesting(false);
    EXPECT_NE(FileVersion(file), kUnwatched);
}

// Several paths asked about at once are answered as each would be alone, and a later change moves only the
// versions it concerns.
TEST_F(PathWatch, PathsAskedTogetherAreAnsweredAsEachAlone) {
    using winplat::pathwatch::Watched;
    const std::string folder = top + "/a/b", beside = top + "/a/beside";
    Write(beside, "x");
    const Watched asks[] = {{file, false},
                            {folder, true},
                            {beside, false},
                            {top + "/missing/hive.reg", false},
                            {"relative/hive.reg", false},
                            {top + "/a", true}};
    constexpr size_t n = sizeof asks / sizeof asks[0];
    uint64_t together[n];
    winplat::pathwatch::VersionsOf(asks, n, together);
    for (size_t i = 0; i < n; ++i) {
        const uint64_t alone = asks[i].folder ? FolderVersion(asks[i].path) : FileVersion(asks[i].path);
        EXPECT_EQ(together[i], alone) << asks[i].path;
        EXPECT_EQ(together[i] == kUnwatched, i == 3 || i == 4) << asks[i].path;
    }
    std::ofstream(file, std::ios::app) << "more\n";
    uint64_t after[n];
    winplat::pathwatch::VersionsOf(asks, n, after);
    const bool moves[n] = {true, true, false, false, false, false};
    for (size_t i = 0; i < n; ++i)
        EXPECT_EQ(after[i] != together[i], moves[i]) << asks[i].path;
}

} // namespace
