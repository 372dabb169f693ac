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
    DEVDMODE& Dev() { return pdev_->JobDevmode.DevDMode; }

    RDPDEV* pdev_ = nullptr;
    PAGESTORE* store_ = nullptr;
    std::string folder_;
    HMODULE module_ = nullptr;
    bool descriptionLoaded_ = false;
};

} // namespace pjltest
