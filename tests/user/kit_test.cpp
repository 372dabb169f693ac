// The test kit itself: a modal dialog that does not end when the kit presses Escape fails the test
// naming its template, and the message log reads as the messages arrived.
#include "ui_fixture.hpp"

namespace {

INT_PTR CALLBACK Stubborn(HWND, UINT msg, WPARAM, LPARAM) {
    return msg == WM_INITDIALOG || msg == WM_COMMAND; // handles IDCANCEL without ending
}

class KitTest : public testkit::MachineTest {};

TEST_F(KitTest, ADialogThatDoesNotEndFailsNamingItsTemplate) {
    std::vector<std::string> failures;
    testkit::Ui ui([&](const std::string& s) { failures.push_back(s); });
    HMODULE module = LoadLibraryW(testkit::WinPath(UI_MODULE).c_str());
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(DialogBoxParamW(module, MAKEINTRESOURCEW(300), nullptr, Stubborn, 0), -1);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], "the modal dialog of template 300 did not end");
    FreeLibrary(module);
}

TEST_F(KitTest, TheLogNamesMessagesAndNotifications) {
    testkit::Ui ui;
    HMODULE module = LoadLibraryW(testkit::WinPath(UI_MODULE).c_str());
    HWND dlg = CreateDialogParamW(module, MAKEINTRESOURCEW(300), nullptr, Stubborn, 0);
    ui.ClearLog();
    SetDlgItemTextW(dlg, 1001, u"9");
    PostMessageW(dlg, WM_TIMER, 3, 0);
    ui.Pump();
    EXPECT_EQ(ui.Log(dlg), (Lines{"WM_COMMAND 1001 EN_UPDATE", "WM_COMMAND 1001 EN_CHANGE", "WM_TIMER 3"}));
    EXPECT_EQ(ui.Log(GetDlgItem(dlg, 1001)), (Lines{"WM_SETTEXT"}));
    DestroyWindow(dlg);
    FreeLibrary(module);
}

} // namespace
