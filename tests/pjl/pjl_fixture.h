// Shared pieces of the PJL tests: a driver folder with a module, the description, the command file and the
// test key file; and a render context whose output is captured.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>

#include "pjl/pjlcmd.h"
#include "render/pagestore.h"
#include "render/rdpdev.h"

namespace pjltest {

using Bytes = std::vector<BYTE>;

// The first line of a job of a command file that Framed made.
inline const std::string kJobStart = "\x1B%-12345X@PJL JOB\r\n";

// A command-file source of the groups given for the two command sections, with the framing items every
// command file holds (the job's start first, its end last).
inline std::string Framed(const std::string& startGroups, const std::string& endGroups = "") {
    return "section PJL_StartCommand\n  group NonUI1\n    item StartJob \"\\\"\\\\x1B%-12345X@PJL "
           "JOB\\\\r\\\\n\\\"\"\n" +
           startGroups + "section PJL_EndCommand\n" + endGroups +
           "  group Trailer\n    item EndJob \"\\\"\\\\x1B%-12345X@PJL EOJ\\\\r\\\\n\\\\x1B%-12345X\\\"\"\n";
}

// A machine with a driver folder: a module that plays the rendering core (its folder is the core's), the
// built description and command file, and the test key file.
class PjlTest : public testkit::MachineTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The folder as a host path, and a file in it.
    const std::string& Folder() const { return folder_; }
    // Compiles a command-file source (without its first line) into the folder as WDRX7T_M.XPD.
    bool PutCommandSource(const std::string& body);
    // Loads the description; fails the test when it cannot.
    void LoadDescription();
    // The context's output so far, and forgetting it.
    std::string Output();
    void ClearOutput();
    // Loads the context's command tables from the folder's command file.
    void LoadTables() { PjlLoadCommandTables(pdev_); }
    OEMDEV& Oem() { return pdev_->JobDevmode.DrvDevMode.OemDev; }
    // The job's secure-print PIN, enciphered as the user interface stores it.
    void StoreJobPin(const std::string& pin);
    DEVDMODE& Dev() { return pdev_->JobDevmode.DevDMode; }

    RDPDEV* pdev_ = nullptr;
    PAGESTORE* store_ = nullptr;
    std::string folder_;
    HMODULE module_ = nullptr;
    bool descriptionLoaded_ = false;
};

} // namespace pjltest
