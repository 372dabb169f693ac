// A printer machine with the Q8450N's start-up tables loaded from the built driver folder, its message
// tables, the dialog library and the test kit's UI, for tests that open the library's templates; a sheet the
// test opens (sheet_) is destroyed at the end.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <windows.h>

#include <commctrl.h>

#include <testkit/machine.hpp>
#include <testkit/printer.hpp>
#include <testkit/printer_fixture.hpp>
#include <testkit/ui.hpp>

#include "startup/startup_internal.h"
#include "startup/uniglobals.h"

namespace uiftest {

class LibrarySheetTest : public testkit::PrinterTest {
protected:
    void SetUp() override {
        PrinterTest::SetUp();
        ui_ = std::make_unique<testkit::Ui>([](const std::string& s) { ADD_FAILURE() << s; });
        module_ = LoadLibraryW(testkit::WinPath(testkit::DriverDir() + "/WDRX7T_R.DLL").c_str());
        ASSERT_NE(module_, nullptr);
        InitCommonControls(); // the page templates hold common controls
        AllocMessageStrTable();
        AllocChgMessageStrTable();
        InitGlobalTables(module_);
        ASSERT_NE(GetCmnDcData(), nullptr);
        dialogs_ = LoadLibraryW(testkit::WinPath(testkit::DriverDir() + "/WDRX7T_S.DLL").c_str());
        ASSERT_NE(dialogs_, nullptr);
    }
    void TearDown() override {
        if (sheet_ != nullptr)
            DestroyWindow(sheet_);
        ReleaseGlobalTables();
        FreeMessageStrTable();
        FreeChgMessageStrTable();
        FreeLibrary(dialogs_);
        FreeLibrary(module_);
        ui_.reset();
        PrinterTest::TearDown();
    }

    std::unique_ptr<testkit::Ui> ui_;
    HMODULE module_ = nullptr;
    HMODULE dialogs_ = nullptr;
    HWND sheet_ = nullptr;
};

} // namespace uiftest
