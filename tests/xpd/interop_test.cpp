// The reader and the independent reader/writer (xpdref.py) agree: files the script wrote read as the
// script says, and files the compiler wrote read as the script reads them.
#include "listing.hpp"
#include "test_support.hpp"

#include <cstdio>

using namespace xpdtest;

namespace {

// Gives the command's standard output. If the command cannot be started the result is empty, and
// the caller's comparison is what fails; a non-zero exit status fails the test here, but the
// output is still returned.
std::string Run(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr)
        return out;
    char buf[4096];
    size_t n;
    // Reads to the end of the output before pclose, so the child is not left waiting on a full
    // pipe.
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
        out.append(buf, n);
    EXPECT_EQ(pclose(p), 0) << command;
    return out;
}

std::string PythonListing(const std::string& path, bool command) {
    // The single quotes keep a path with spaces together as one argument, so the paths themselves
    // must not contain a single quote.
    return Run(std::string("'") + XPD_PYTHON + "' '" + XPD_REF_SCRIPT + "' decode '" + path + "'" +
               (command ? " --command" : ""));
}

struct FileCase {
    const char* name;
    bool command;
};

} // namespace

TEST_P(XpdModeTest, FilesOfTheIndependentWriterReadAsItSays) {
    for (const FileCase& c :
         {FileCase{"REF_D.XPD", false}, FileCase{"REF_STAPLE.XPD", false}, FileCase{"REF_M.XPD", true}}) {
        XpdPtr f = OpenBytes(DataFile(c.name), GetParam());
        ASSERT_TRUE(f) << c.name;
        EXPECT_EQ(XpdListing(f.get(), c.command), HostText(DataPath(std::string(c.name) + ".expect")))
            << c.name;
    }
}

TEST_P(XpdModeTest, FilesOfTheCompilerReadAsTheIndependentReaderReadsThem) {
    struct Case {
        std::string path;
        bool command;
    };
    const std::string driver = XPD_DRIVER_DIR;
    for (const Case& c : {Case{DataPath("kinds.XPD"), false}, Case{DataPath("command_M.XPD"), true},
                          Case{driver + "/WDRX7T_D.XPD", false}, Case{driver + "/WDRX7T__.XPD", false},
                          Case{driver + "/WDRX7T_M.XPD", true}}) {
        XpdPtr f = OpenBytes(HostBytes(c.path), GetParam());
        ASSERT_TRUE(f) << c.path;
        std::string ours = XpdListing(f.get(), c.command);
        EXPECT_EQ(ours, PythonListing(c.path, c.command)) << c.path;
        // XpdListing writes "!!" where the section search and its own walk disagree. The script's
        // listing is compared separately, so this line names that case directly.
        EXPECT_EQ(ours.find("!!"), std::string::npos) << ours;
    }
}
