// The fixture of the page tests: the probe build of the library beside its siblings in the machine's driver
// folder, a UI core record of the test's own, and a modeless property sheet of one of the library's pages on
// it (My Tab not shown). A fixture loads the build once its folder holds the description it wants.
#pragma once

#include "ustart_fixture.hpp"

#include <memory>
#include <string>
#include <vector>

#include <commctrl.h>
#include <prsht.h>
#include <udccontext.h>

#include <testkit/ui.hpp>
#include <winplat/user.hpp>

#include "../devmode/sheet_fixture.hpp"
#include "../uiframework/mytab_store_fixture.hpp"
#include "framework/uisheet.h"

namespace ustart {

class PageSheetTest : public mytabtest::MyTabSheetTest {
protected:
    void SetUp() override {
        MyTabSheetTest::SetUp();
        Machine().Set("winver", "10.0.19045");
        folder_ = Machine().Root() + "/driver";
        ASSERT_TRUE(CopyProbeBuild(folder_));
        winplat::user::SetMessageBoxAnswer({});
    }
    void TearDown() override {
        if (sheet_ && IsWindow(sheet_))
            DestroyWindow(sheet_);
        for (HANDLE h : others_)
            ClosePrinter(h);
        winplat::user::SetMessageBoxAnswer({});
        if (templates_)
            FreeLibrary(templates_);
        if (probe_)
            FreeLibrary(probe_);
        MyTabSheetTest::TearDown();
    }
    // The probe build and its dialog templates from the folder.
    void LoadProbe() {
        probe_ = LoadLibraryW(testkit::WinPath(folder_ + "/WDRX7T_U.DLL").c_str());
        ASSERT_NE(probe_, nullptr);
        templates_ = LoadLibraryW(testkit::WinPath(folder_ + "/WDRX7T_S.DLL").c_str());
        ASSERT_NE(templates_, nullptr);
    }
    // The UI core record of the sheet: the administrator's printer handle, the user may change the settings.
    void MakeCoreRecord() {
        sheetCore_ = std::make_unique<sheettest::CoreSheet>();
        sheetCore_->record.Put<HANDLE>(UDCCTX_PRINTER_HANDLE, admin_);
        sheetCore_->record.Put<DWORD>(UDCCTX_MAY_CHANGE, 1);
    }
    POEMDEV CoreDev() { return UiGetPrivDevmode(sheetCore_->Ctx()); }
    // The sheet of the page of template `templateId` run by the library's export `proc`, on `context` (0: the
    // UI core record).
    void OpenPage(int templateId, const char* proc, LPARAM context = 0) {
        PROPSHEETPAGEW psp{};
        psp.dwSize = sizeof(psp);
        psp.hInstance = templates_;
        psp.pszTemplate = MAKEINTRESOURCEW(templateId);
        psp.pfnDlgProc = reinterpret_cast<DLGPROC>(GetProcAddress(probe_, proc));
        ASSERT_NE(psp.pfnDlgProc, nullptr) << proc;
        psp.lParam = context ? context : reinterpret_cast<LPARAM>(sheetCore_->record.Bytes());
        HPROPSHEETPAGE page = CreatePropertySheetPageW(&psp);
        PROPSHEETHEADERW h{};
        h.dwSize = sizeof(h);
        h.dwFlags = PSH_MODELESS;
        h.pszCaption = u"ORVANTE Q8450N";
        h.nPages = 1;
        h.phpage = &page;
        sheet_ = reinterpret_cast<HWND>(PropertySheetW(&h));
        ASSERT_NE(sheet_, nullptr);
        ui_->Pump();
        page_ = testkit::Ui::CurrentPage(sheet_);
        ASSERT_NE(page_, nullptr);
    }
    // Another printer of this machine on the stand-in driver files (under the driver name given, or the
    // installed one's), opened for administration; closed at the end of the test.
    HANDLE AddPrinter(const std::u16string& name, const std::u16string& driverName = {}) {
        testkit::PrinterSetup setup = Installed();
        setup.printerName = name;
        setup.portName.clear();
        if (!driverName.empty())
            setup.driverName = driverName;
        std::string message;
        EXPECT_EQ(testkit::InstallPrinter(setup, &message), 0u) << message;
        std::u16string queue = testkit::QueueNameOf(setup);
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
        HANDLE h = nullptr;
        Machine().Set("admin", "1");
        const BOOL opened = OpenPrinterW(queue.data(), &h, &defaults);
        Machine().Set("admin", "0");
        if (!opened)
            return nullptr;
        others_.push_back(h);
        return h;
    }
    bool ApplyEnabled() { return IsWindowEnabled(GetDlgItem(sheet_, 0x3021)) != FALSE; }
    LRESULT Notify(INT code) {
        NMHDR hdr{sheet_, 0, static_cast<UINT>(code)};
        return SendMessageW(page_, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&hdr));
    }
    bool Checked(INT id) { return IsDlgButtonChecked(page_, id) == BST_CHECKED; }
    bool Enabled(INT id) { return IsWindowEnabled(GetDlgItem(page_, id)) != FALSE; }
    bool Visible(INT id) { return IsWindowVisible(GetDlgItem(page_, id)) != FALSE; }

    std::string folder_;
    HMODULE probe_ = nullptr, templates_ = nullptr;
    std::unique_ptr<sheettest::CoreSheet> sheetCore_;
    HWND sheet_ = nullptr, page_ = nullptr;
    std::vector<HANDLE> others_;
};

} // namespace ustart
