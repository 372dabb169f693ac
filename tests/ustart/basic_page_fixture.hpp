// The fixture of the Basics page tests: the probe build of the library beside its siblings and a property
// sheet of the library's own Basics page on a UI core record of its own (My Tab not shown).
#pragma once

#include "ustart_fixture.hpp"

#include <memory>
#include <string>
#include <vector>

#include <commctrl.h>
#include <prsht.h>
#include <drvdefaults.h>
#include <udccontext.h>

#include <testkit/printer_fixture.hpp>
#include <testkit/ui.hpp>
#include <winplat/user.hpp>

#include "../devmode/sheet_fixture.hpp"
#include "../uiframework/mytab_store_fixture.hpp"
#include "framework/uisheet.h"
#include "framework/uisheetwork.h"
#include "pages/pagerefresh.h"
#include "startup/uniglobals.h"

namespace basictest {
using testkit::WinPath;

inline std::u16string TextOf(HWND h) {
    WCHAR text[128] = {};
    GetWindowTextW(h, text, 128);
    return std::u16string(text);
}

// The probe build of the library beside its siblings; a sheet of the Basics page alone (My Tab not shown) on
// a UI core record of its own.
class BasicPageTest : public mytabtest::MyTabSheetTest {
protected:
    void SetUp() override {
        MyTabSheetTest::SetUp();
        Machine().Set("winver", "10.0.19045");
        folder_ = Machine().Root() + "/driver";
        ASSERT_TRUE(ustart::CopyProbeBuild(folder_));
        ASSERT_TRUE(PrepareFolder());
        probe_ = LoadLibraryW(WinPath(folder_ + "/WDRX7T_U.DLL").c_str());
        ASSERT_NE(probe_, nullptr);
        templates_ = LoadLibraryW(WinPath(folder_ + "/WDRX7T_S.DLL").c_str());
        ASSERT_NE(templates_, nullptr);
        sheetCore_ = std::make_unique<sheettest::CoreSheet>();
        sheetCore_->record.Put<HANDLE>(UDCCTX_PRINTER_HANDLE, admin_);
        sheetCore_->record.Put<DWORD>(UDCCTX_MAY_CHANGE, 1);
        // The working settings start as the printer's defaults.
        ASSERT_NE(GetDefaultOEMDev(probe_, GetCmnDcData(), Dev(), admin_), nullptr);
        winplat::user::SetMessageBoxAnswer({});
    }
    void TearDown() override {
        if (sheet_ && IsWindow(sheet_))
            DestroyWindow(sheet_);
        winplat::user::SetMessageBoxAnswer({});
        if (templates_)
            FreeLibrary(templates_);
        if (probe_)
            FreeLibrary(probe_);
        MyTabSheetTest::TearDown();
    }
    // A variant's chance to change the probe folder (its description) before the library loads.
    virtual bool PrepareFolder() { return true; }
    POEMDEV Dev() { return UiGetPrivDevmode(sheetCore_->Ctx()); }
    void OpenSheet() {
        PROPSHEETPAGEW psp{};
        psp.dwSize = sizeof(psp);
        psp.hInstance = templates_;
        psp.pszTemplate = MAKEINTRESOURCEW(100);
        psp.pfnDlgProc = reinterpret_cast<DLGPROC>(GetProcAddress(probe_, "Prc_DocPaper1Proc"));
        ASSERT_NE(psp.pfnDlgProc, nullptr);
        psp.lParam = context_ ? context_ : reinterpret_cast<LPARAM>(sheetCore_->record.Bytes());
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
    bool ApplyEnabled() { return IsWindowEnabled(GetDlgItem(sheet_, 0x3021)) != FALSE; }
    LRESULT Notify(INT code) {
        NMHDR hdr{sheet_, 0, static_cast<UINT>(code)};
        return SendMessageW(page_, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&hdr));
    }
    bool Checked(INT id) { return IsDlgButtonChecked(page_, id) == BST_CHECKED; }

    // The page context when it is not the UI core record (a plug-in record, say).
    LPARAM context_ = 0;
    std::string folder_;
    HMODULE probe_ = nullptr, templates_ = nullptr;
    std::unique_ptr<sheettest::CoreSheet> sheetCore_;
    HWND sheet_ = nullptr, page_ = nullptr;
};

} // namespace basictest
