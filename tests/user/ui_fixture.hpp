// The fixture of the window-system tests: a fresh machine, the test kit, and the test module with the
// dialog templates (module/ui_test.rc).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>
#include <testkit/ui.hpp>

class UiTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        ui_ = std::make_unique<testkit::Ui>([](const std::string& s) { ADD_FAILURE() << s; });
        std::u16string path = testkit::WinPath(UI_MODULE);
        module_ = LoadLibraryW(path.c_str());
        ASSERT_NE(module_, nullptr);
    }
    void TearDown() override {
        ui_.reset();
        if (module_)
            FreeLibrary(module_);
        MachineTest::TearDown();
    }
    testkit::Ui& Kit() { return *ui_; }
    HINSTANCE Module() const { return module_; }
    // A modeless dialog of the test module with a plain procedure.
    HWND Dialog(int id, DLGPROC proc = nullptr, LPARAM param = 0) {
        HWND d = CreateDialogParamW(module_, MAKEINTRESOURCEW(id), nullptr, proc ? proc : Plain, param);
        Kit().Pump();
        return d;
    }
    static INT_PTR CALLBACK Plain(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }
    static std::string Picture(const std::string& name) { return std::string(UI_PICTURE_DIR) + "/" + name; }

private:
    std::unique_ptr<testkit::Ui> ui_;
    HMODULE module_ = nullptr;
};

using Lines = std::vector<std::string>;
