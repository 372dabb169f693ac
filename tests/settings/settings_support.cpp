/*
 * Writes a description body to a source file, compiles it with an external command and opens the
 * result, or opens a ready-built one. Both paths end in one helper that converts the host path and
 * opens it. A failure is recorded without ending the test and comes back as a null File, so a
 * caller must check it before use.
 */
#include "settings_support.hpp"

#include <gtest/gtest.h>
#include <testkit/machine.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace settingstest {

namespace {

File OpenHost(const std::string& hostPath) {
    std::u16string path = testkit::WinPath(hostPath);
    File file(XpdOpenFile(reinterpret_cast<LPCWSTR>(path.c_str())));
    if (!file)
        ADD_FAILURE() << "cannot open " << hostPath << " (error " << GetLastError() << ")";
    return file;
}

} // namespace

File CompileAndOpen(const std::string& body, const std::string& name) {
    std::filesystem::create_directories(SETTINGS_WORK);
    std::string base = std::string(SETTINGS_WORK) + "/" + std::to_string(getpid()) + "-" + name;
    std::string source = base + ".xpds", output = base + ".XPD";
    {
        // The inner scope closes the stream, so the whole source is on disk before the compiler
        // reads it.
        std::ofstream out(source, std::ios::binary);
        out << "xpd description\n" << body << "\n";
    }
    // A binary left under the same process id and name must not pass for this run's output.
    std::filesystem::remove(output);
    std::string command = std::string(SETTINGS_XPDC) + " '" + source + "' -o '" + output + "' 2>&1";
    std::string messages;
    FILE* p = popen(command.c_str(), "r");
    if (!p) {
        ADD_FAILURE() << "cannot run xpdc";
        return nullptr;
    }
    char buffer[512];
    while (fgets(buffer, sizeof(buffer), p))
        messages += buffer;
    // The output was read to its end first, so the compiler cannot block on a full pipe and its
    // messages are complete here.
    if (pclose(p) != 0) {
        ADD_FAILURE() << "xpdc failed on " << name << ":\n" << messages;
        return nullptr;
    }
    return OpenHost(output);
}

File OpenQ8450N() {
    return OpenHost(testkit::DriverDir() + "/WDRX7T_D.XPD");
}

} // namespace settingstest
