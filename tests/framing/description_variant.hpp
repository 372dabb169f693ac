// A driver folder whose device description is the Q8450N's with some texts of its source replaced: the built
// driver's files copied beside a description compiled again by xpdc. Copies, not links: a module loaded
// from another file keeps a description of its own.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <testkit/machine.hpp>
#include <testkit/printer.hpp>

namespace framingtest {

// Makes folder/driver from the description sources in xpdsDir (WDRX7T_D.xpds and WDRX7T_D.ui.xpds) with each
// edit's first text replaced by its second (each must occur), compiled by xpdc, beside the other files of
// sourceDir (the built driver unless given). Returns the driver folder, or an empty string after a test
// failure.
inline std::string MakeDescriptionVariant(const std::filesystem::path& folder, const std::string& xpdc,
                                          const std::string& xpdsDir,
                                          const std::vector<std::pair<std::string, std::string>>& edits,
                                          const std::string& sourceDir = testkit::DriverDir()) {
    namespace fs = std::filesystem;
    fs::remove_all(folder);
    fs::create_directories(folder / "driver");
    std::ifstream in(xpdsDir + "/WDRX7T_D.xpds", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string source = text.str();
    for (const auto& [from, to] : edits) {
        size_t at = source.find(from);
        if (at == std::string::npos) {
            ADD_FAILURE() << "not in the description: " << from;
            return {};
        }
        source.replace(at, from.size(), to);
    }
    std::ofstream(folder / "WDRX7T_D.xpds", std::ios::binary) << source;
    for (const auto& e : fs::directory_iterator(sourceDir)) {
        if (e.is_regular_file() && e.path().filename() != "WDRX7T_D.XPD") {
            fs::copy_file(e.path(), folder / "driver" / e.path().filename());
        }
    }
    std::string cmd = xpdc + " " + (folder / "WDRX7T_D.xpds").string() + " " + xpdsDir +
                      "/WDRX7T_D.ui.xpds -o " + (folder / "driver" / "WDRX7T_D.XPD").string();
    if (std::system(cmd.c_str()) != 0) {
        ADD_FAILURE() << "failed: " << cmd;
        return {};
    }
    return (folder / "driver").string();
}

// Installs the printer of setup with the driver of such a folder (linked from the machine); the queue name
// to print to, or an empty one after a test failure.
inline std::u16string
InstallDescriptionVariant(testkit::PrinterSetup* setup, const std::filesystem::path& folder,
                          const std::string& xpdc, const std::string& xpdsDir,
                          const std::vector<std::pair<std::string, std::string>>& edits) {
    setup->driverDir = MakeDescriptionVariant(folder, xpdc, xpdsDir, edits);
    if (setup->driverDir.empty()) {
        return {};
    }
    setup->link = true;
    std::string message;
    DWORD rc = testkit::InstallPrinter(*setup, &message);
    if (rc != 0) {
        ADD_FAILURE() << rc << " " << message;
        return {};
    }
    return testkit::QueueNameOf(*setup);
}

} // namespace framingtest
