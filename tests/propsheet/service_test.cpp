// The printer's sheets as the system opens them: DocumentPropertiesW with DM_PROMPT (the system runs the
// common property sheet service with its own callback, which names the sheet, above the driver's
// DrvDocumentPropertySheets) and PrinterPropertiesW (the
// spooler adds the driver's device pages), with the callback reasons, the pages' notifications and the
// results in order; and a modal dialog opened from a page.
#include <compstui.h>
#include <prsht.h>
#include <winspool.h>

#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>
#include <testkit/printer.hpp>
#include <testkit/ui.hpp>
#include <winplat/compstui.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

class ServiceTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        ui_ = std::make_unique<testkit::Ui>([](const std::string& s) { ADD_FAILURE() << s; });
        setup_.printerName = u"Sheet Printer";
        setup_.driverName = u"Sheet driver";
        setup_.link = true; // the installed module is the file the test loads: one module, one log
        setup_.driverDir = testkit::MakeStandInDriver(Machine().Root() + "/sheet-driver", setup_);
        ASSERT_TRUE(
            testkit::CopyHostFile(SHEET_MODULE_DIR "/WDRX7T_C.DLL", setup_.driverDir + "/WDRX7T_C.DLL"));
        std::string message;
        ASSERT_EQ(testkit::InstallPrinter(setup_, &message), 0u) << message;
        // The module stays loaded for the test, so its log outlives each call.
        std::string path = "Z:" + setup_.driverDir + "/WDRX7T_C.DLL";
        module_ = LoadLibraryW(std::u16string(path.begin(), path.end()).c_str());
        ASSERT_NE(module_, nullptr);
        log_ = reinterpret_cast<const char*(WINAPI*)()>(GetProcAddress(module_, "TestSheetLog"));
        behave_ = reinterpret_cast<void(WINAPI*)(int)>(GetProcAddress(module_, "TestSheetBehave"));
        ASSERT_TRUE(log_ && behave_);
        behave_(0);
    }
    void TearDown() override {
        winplat::compstui::SetAddPageRefusal(nullptr);
        ui_.reset();
        if (module_)
            FreeLibrary(module_);
        MachineTest::TearDown();
    }
    Lines Log() {
        Lines out;
        std::istringstream in(log_());
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        behave_(behaviour_);
        return out;
    }
    void Behave(int bits) {
        behaviour_ = bits;
        behave_(bits);
    }
    LONG Document(DWORD fMode) {
        std::u16string name = setup_.printerName;
        DEVMODEW in{}, out{};
        in.dmSize = sizeof(DEVMODEW);
        in.dmCopies = 3;
        LONG r = DocumentPropertiesW(nullptr, nullptr, name.data(), &out, &in, fMode);
        copies_ = out.dmCopies;
        return r;
    }

    testkit::PrinterSetup setup_;
    HMODULE module_ = nullptr;
    const char*(WINAPI* log_)() = nullptr;
    void(WINAPI* behave_)(int) = nullptr;
    int behaviour_ = 0;
    short copies_ = 0;
    std::unique_ptr<testkit::Ui> ui_;
};

TEST_F(ServiceTest, DocumentSheetThroughDocumentProperties) {
    ui_->Script(0, {}, IDOK);
    EXPECT_EQ(Document(DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT), IDOK);
    // The size of the module's DEVMODE first (the room of the output), then the sheet.
    EXPECT_EQ(Log(), (Lines{"doc without a sheet, mode 0, room 0", "doc INIT", "page201 PSPCB_ADDREF",
                            "page202 PSPCB_ADDREF", "page201 PSPCB_CREATE", "page201 WM_INITDIALOG record",
                            "page201 PSN_SETACTIVE", "page201 PSN_KILLACTIVE", "page201 PSN_APPLY 1",
                            "doc SET_RESULT", "doc result 1 from the first page", "page201 PSPCB_RELEASE",
                            "page202 PSPCB_RELEASE", "doc DESTROY"}));
    EXPECT_EQ(copies_, 3);
}

// Without a prompt the system asks the module's document sheets without a sheet: the size of its DEVMODE,
// then the copy into that much room; the caller hears the size, then IDOK.
TEST_F(ServiceTest, DocumentPropertiesWithoutAPromptAskTheSheetsWithoutASheet) {
    EXPECT_EQ(Document(0), static_cast<LONG>(sizeof(DEVMODEW)));
    EXPECT_EQ(Log(), (Lines{"doc without a sheet, mode 0, room 0"}));
    EXPECT_EQ(Document(DM_IN_BUFFER | DM_OUT_BUFFER), IDOK);
    EXPECT_EQ(Log(),
              (Lines{"doc without a sheet, mode 0, room 0", "doc without a sheet, mode 10, room 220"}));
    EXPECT_EQ(copies_, 3);
}

TEST_F(ServiceTest, CancelAndRefusals) {
    // Cancel: no result, the caller hears IDCANCEL.
    ui_->Script(0, {}, IDCANCEL);
    EXPECT_EQ(Document(DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT), IDCANCEL);
    Lines cancel = Log();
    EXPECT_EQ(std::count(cancel.begin(), cancel.end(), "doc SET_RESULT"), 0);
    EXPECT_EQ(cancel.back(), "doc DESTROY");

    // A page that keeps itself on PSN_KILLACTIVE: OK does not apply and the tab does not switch.
    Behave(1);
    ui_->Script(0,
                {[](testkit::Ui& ui, HWND sheet) { ui.ClickTab(sheet, 1); },
                 [](testkit::Ui& ui, HWND sheet) {
                     ui.PressSheetButton(sheet, PSBTN_OK);
                     EXPECT_EQ(testkit::Ui::Sheet(sheet)->current, 0);
                     EXPECT_NE(testkit::Ui::CurrentPage(sheet), nullptr);
                 }},
                IDCANCEL);
    EXPECT_EQ(Document(DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT), IDCANCEL);
    Lines kept = Log();
    EXPECT_EQ(std::count(kept.begin(), kept.end(), "page201 PSN_KILLACTIVE"), 2);
    EXPECT_EQ(std::count(kept.begin(), kept.end(), "page201 PSN_APPLY 1"), 0);
    EXPECT_EQ(std::count(kept.begin(), kept.end(), "page202 PSPCB_CREATE"), 0);
}

TEST_F(ServiceTest, ARefusedPageRunsTheDriversFailurePath) {
    int asked = 0;
    winplat::compstui::SetAddPageRefusal([&](HPROPSHEETPAGE) { return ++asked == 2; });
    EXPECT_EQ(Document(DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT), -1);
    EXPECT_EQ(Log(), (Lines{"doc without a sheet, mode 0, room 0", "doc INIT", "page201 PSPCB_ADDREF",
                            "page202 PSPCB_ADDREF", "doc DestroyPropertySheetPage 202",
                            "page202 PSPCB_RELEASE", "page201 PSPCB_RELEASE"}));
}

TEST_F(ServiceTest, ApplyAfterAChangeKeepsTheSheetOpen) {
    ui_->Script(0,
                {[](testkit::Ui& ui, HWND sheet) { ui.ClickTab(sheet, 1); },
                 [](testkit::Ui& ui, HWND sheet) {
                     EXPECT_FALSE(testkit::Ui::Sheet(sheet)->applyEnabled);
                     PropSheet_Changed(sheet, testkit::Ui::CurrentPage(sheet));
                     EXPECT_TRUE(testkit::Ui::Sheet(sheet)->applyEnabled);
                     ui.PressSheetButton(sheet, PSBTN_APPLYNOW);
                     EXPECT_NE(testkit::Ui::CurrentPage(sheet), nullptr);
                     EXPECT_FALSE(testkit::Ui::Sheet(sheet)->applyEnabled);
                 }},
                IDCANCEL);
    HANDLE printer = nullptr;
    std::u16string name = setup_.printerName;
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
    // The printer-properties sheet keeps Apply (its header asks for none only in the driver's own use).
    EXPECT_TRUE(PrinterPropertiesW(nullptr, printer));
    ClosePrinter(printer);
    Lines log = Log();
    Lines applied;
    for (const auto& line : log)
        if (line.find("PSN_APPLY") != std::string::npos || line.find("result") != std::string::npos)
            applied.push_back(line);
    // The first page hands the result over inside its PSN_APPLY.
    EXPECT_EQ(applied,
              (Lines{"page201 PSN_APPLY 0", "dev result 1 from the first page", "page202 PSN_APPLY 0"}));
}

TEST_F(ServiceTest, PrinterPropertiesTellTheDriverAboutTheRight) {
    std::u16string name = setup_.printerName;
    for (bool admin : {false, true}) {
        SCOPED_TRACE(admin ? "administrator" : "user");
        HANDLE printer = nullptr;
        PRINTER_DEFAULTSW defaults{nullptr, nullptr,
                                   static_cast<ACCESS_MASK>(admin ? PRINTER_ALL_ACCESS : PRINTER_ACCESS_USE)};
        if (admin)
            Machine().Set("admin", "1");
        ASSERT_TRUE(OpenPrinterW(name.data(), &printer, &defaults));
        ui_->Script(0, {}, IDOK);
        EXPECT_TRUE(PrinterPropertiesW(nullptr, printer));
        ClosePrinter(printer);
        Lines log = Log();
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ(log[0], "dev INIT");
        EXPECT_EQ(log[1], admin ? "dev flags 0" : "dev flags 1");
        EXPECT_EQ(log.back(), "dev DESTROY");
    }
    EXPECT_FALSE(PrinterPropertiesW(nullptr, nullptr));
}

// A modal dialog opened from a property page: its script sets the edit and presses OK, WM_INITDIALOG got
// the creation parameter; Escape in another script gives IDCANCEL.
TEST_F(ServiceTest, ModalDialogFromAPage) {
    ui_->Script(300, {[](testkit::Ui& ui, HWND dlg) { ui.SetText(dlg, 1001, u"25"); }}, IDOK);
    ui_->Script(300, {}, 0);
    ui_->Script(0,
                {[](testkit::Ui& ui, HWND sheet) { ui.ClickItem(testkit::Ui::CurrentPage(sheet), 1002); },
                 [](testkit::Ui&, HWND sheet) {
                     EXPECT_EQ(GetDlgItemInt(testkit::Ui::CurrentPage(sheet), 1001, nullptr, FALSE), 25u);
                 },
                 [](testkit::Ui& ui, HWND sheet) { ui.ClickItem(testkit::Ui::CurrentPage(sheet), 1002); }},
                IDCANCEL);
    EXPECT_EQ(Document(DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT), IDCANCEL);
    Lines log = Log();
    Lines details;
    for (const auto& line : log)
        if (line.rfind("details", 0) == 0)
            details.push_back(line);
    EXPECT_EQ(details,
              (Lines{"details WM_INITDIALOG 77", "details 1", "details WM_INITDIALOG 77", "details 2"}));
    // A template the module lacks: -1 from DialogBoxParamW.
    Behave(8);
    ui_->Script(0, {[](testkit::Ui& ui, HWND sheet) { ui.ClickItem(testkit::Ui::CurrentPage(sheet), 1002); }},
                IDCANCEL);
    EXPECT_EQ(Document(DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT), IDCANCEL);
    log = Log();
    EXPECT_NE(std::find(log.begin(), log.end(), "details -1"), log.end());
}

} // namespace
