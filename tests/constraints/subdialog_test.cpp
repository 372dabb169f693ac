// A sub-dialog opened through the exported launcher of the built UI library is known to the engine by its
// template id: the library is loaded from a folder of its own with a rule file of the test beside it, and
// the user-paper (151) and binding-margin (117) dialogs of the dialog library ask DoConstraints while they
// are open.
#include <gtest/gtest.h>

#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>
#include <testkit/ui.hpp>

#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include <commctrl.h>
#include <prsht.h>

#include <drvrecords.h>

#include "constraints/cstentry.h"
#include "framework/uidlgbox.h"

namespace {

using testkit::WinPath;

// What the dialog saw at WM_INITDIALOG.
struct Seen {
    int idAtInit = -1;
};
Seen g_seen;

INT_PTR CALLBACK SubDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        g_seen.idAtInit = GetDlgCtrlID(dlg);
        SetWindowLongPtrW(dlg, DWLP_USER, lParam); // the sheet context, as the pages' dialogs keep it
        return TRUE;
    }
    if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dlg, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

class SubDialogTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        Machine().Set("winver", "10.0.19045"); // the launcher runs a copy of the template
        ui_ = std::make_unique<testkit::Ui>([](const std::string& s) { ADD_FAILURE() << s; });
        InitCommonControls(); // the template holds up-down controls
        // The built library and its siblings, with the test's rule file in place of the shipped one.
        const std::string folder = Machine().Root() + "/driver";
        ASSERT_TRUE(CreateDirectoryW(WinPath(folder).c_str(), nullptr));
        for (const char* name : {"WDRX7T_U.DLL", "WDRX7T_S.DLL", "WDRX7T_R.DLL", "WDRX7T_D.DLL",
                                 "WDRX7T_K.KEY", "WDRX7T__.XPD", "WDRX7T_M.XPD", "WDRX7T_D.XPD"})
            ASSERT_TRUE(testkit::CopyHostFile(std::string(CST_DRIVER_DIR) + "/" + name, folder + "/" + name))
                << name;
        ASSERT_TRUE(
            testkit::CopyHostFile(std::string(CST_TEST_DATA) + "/SUBDIALOG_C.XPD", folder + "/WDRX7T_C.XPD"));
        module_ = LoadLibraryW(WinPath(folder + "/WDRX7T_U.DLL").c_str());
        ASSERT_NE(module_, nullptr);
        dialogs_ = LoadLibraryW(WinPath(folder + "/WDRX7T_S.DLL").c_str());
        ASSERT_NE(dialogs_, nullptr);
        launch_ = reinterpret_cast<PFN_MyDialogBox>(GetProcAddress(module_, "MyDialogBox"));
        do_ = reinterpret_cast<PFN_DoConstraints>(GetProcAddress(module_, "DoConstraints"));
        ASSERT_NE(launch_, nullptr);
        ASSERT_NE(do_, nullptr);
        // A document sheet of the UI core: its record and the working settings it points at.
        record_.assign(129664, 0);
        self_.assign(SELFDMODE_SIZE + 16, 0);
        BYTE* self = Self();
        memcpy(record_.data() + 5776, &self, sizeof(self));
        page_.dwSize = sizeof(page_);
        page_.lParam = reinterpret_cast<LPARAM>(record_.data());
    }
    void TearDown() override {
        ui_.reset();
        if (dialogs_ != nullptr)
            FreeLibrary(dialogs_);
        if (module_ != nullptr)
            FreeLibrary(module_);
        MachineTest::TearDown();
    }
    BYTE* Self() { return self_.data() + (16 - reinterpret_cast<uintptr_t>(self_.data()) % 16) % 16; }
    BYTE* Oem() { return Self() + DRVDEVMODE_OEMDEV_OFFSET; }
    // The user size in 0.1 mm (OEMDEV sizInUserDefPaperMM).
    SHORT Width() { return Read(89); }
    SHORT Length() { return Read(91); }
    SHORT Read(size_t at) {
        SHORT v;
        memcpy(&v, Oem() + at, 2);
        return v;
    }
    void Write(size_t at, SHORT v) { memcpy(Oem() + at, &v, 2); }

    BYTE Byte(size_t at) { return Oem()[at]; }

    std::unique_ptr<testkit::Ui> ui_;
    HMODULE module_ = nullptr, dialogs_ = nullptr;
    PFN_MyDialogBox launch_ = nullptr;
    PFN_DoConstraints do_ = nullptr;
    std::vector<BYTE> record_, self_;
    PROPSHEETPAGEW page_ = {};
};

TEST_F(SubDialogTest, TheUserPaperDialogIsDialog151AndItsRowsRuleForcesTheLength) {
    Write(89, 2100);
    Write(91, 2970);
    struct Inside {
        int idInScript = -1;
        UINT result = 0;
        SHORT length = 0;
        UINT shownLength = 0;
    } inside;
    ui_->Script(151, {[&](testkit::Ui& ui, HWND d) {
                    inside.idInScript = GetDlgCtrlID(d);
                    // The user types a width of 330 mm into 1336; the dialog asks the engine.
                    ui.SetText(d, 1336, u"3300");
                    Write(89, 3300);
                    inside.result = do_(0, d, nullptr, 1336, -1, 0);
                    inside.length = Length();
                    BOOL ok = FALSE;
                    inside.shownLength = GetDlgItemInt(d, 1337, &ok, TRUE);
                }},
                IDCANCEL);
    EXPECT_EQ(launch_(dialogs_, nullptr, 151, SubDialogProc, reinterpret_cast<LPARAM>(&page_)), IDCANCEL);
    EXPECT_EQ(g_seen.idAtInit, 151);
    EXPECT_EQ(inside.idInScript, 151);
    EXPECT_EQ(inside.result, 199u);
    EXPECT_EQ(inside.length, 1480) << "the rule of the 151 row forced the length";
    EXPECT_EQ(inside.shownLength, 1480u) << "and the dialog's length control shows it";
    EXPECT_EQ(Width(), 3300);
}

// Inches (1241) are also a control of the user-paper dialog, whose rows come first: only the dialog's own id
// leads the engine to the binding-margin rows.
TEST_F(SubDialogTest, TheBindingMarginDialogsIdPicksItsRowsOfASharedControl) {
    const size_t unit = 2455, mode = 2464; // OEMDEV byBindingUnit, nBindingMode
    struct Inside {
        BYTE modeWithoutId = 0xFF, modeWithId = 0xFF;
        UINT autoShown = 0;
    } inside;
    ui_->Script(117, {[&](testkit::Ui& ui, HWND d) {
                    ui.Check(d, 1241);
                    Oem()[unit] = 1; // inches
                    SetWindowLongPtrW(d, GWLP_ID, 0);
                    do_(0, d, nullptr, 1241, -1, 0);
                    inside.modeWithoutId = Byte(mode);
                    SetWindowLongPtrW(d, GWLP_ID, 117);
                    EXPECT_EQ(do_(0, d, nullptr, 1241, -1, 0), 199u);
                    inside.modeWithId = Byte(mode);
                    inside.autoShown = IsDlgButtonChecked(d, 1243);
                }},
                IDCANCEL);
    EXPECT_EQ(launch_(dialogs_, nullptr, 117, SubDialogProc, reinterpret_cast<LPARAM>(&page_)), IDCANCEL);
    EXPECT_EQ(g_seen.idAtInit, 117);
    EXPECT_EQ(inside.modeWithoutId, 0) << "without the id the user-paper row was taken";
    EXPECT_EQ(inside.modeWithId, 1) << "the automatic mode was forced";
    EXPECT_EQ(inside.autoShown, static_cast<UINT>(BST_CHECKED));
}

} // namespace
