// The Paper Setting dialog's fixture: the probe build's Basics page on a UI core record hosting the paper
// dialogs, and the fuzz target of the tray lists that paperset_test.cpp replays and traylist_fuzz_main.cpp
// runs under libFuzzer's driver.
#pragma once

#include "ustart_fixture.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <commctrl.h>
#include <prsht.h>
#include <drvdefaults.h>
#include <udccontext.h>

#include <testkit/printer_fixture.hpp>
#include <testkit/ui.hpp>

#include "../devmode/sheet_fixture.hpp"
#include "../uiframework/mytab_store_fixture.hpp"
#include "framework/uisheet.h"
#include "startup/uniglobals.h"

namespace papersettest {

using testkit::WinPath;

inline void SelectItem(HWND list, int i) {
    LVITEMW it{};
    it.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    it.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list, LVM_SETITEMSTATE, i, reinterpret_cast<LPARAM>(&it));
}

class PaperSetTest : public mytabtest::MyTabSheetTest {
protected:
    void SetUp() override {
        MyTabSheetTest::SetUp();
        Machine().Set("winver", "10.0.19045");
        folder_ = Machine().Root() + "/driver";
        ASSERT_TRUE(ustart::CopyProbeBuild(folder_));
    }
    void TearDown() override {
        if (sheet_ && IsWindow(sheet_))
            DestroyWindow(sheet_);
        if (templates_)
            FreeLibrary(templates_);
        if (probe_)
            FreeLibrary(probe_);
        MyTabSheetTest::TearDown();
    }
    // The probe build with the description in place, a UI core record with the printer's defaults and a
    // sheet of its Basics page.
    void Open() {
        probe_ = LoadLibraryW(WinPath(folder_ + "/WDRX7T_U.DLL").c_str());
        ASSERT_NE(probe_, nullptr);
        templates_ = LoadLibraryW(WinPath(folder_ + "/WDRX7T_S.DLL").c_str());
        ASSERT_NE(templates_, nullptr);
        sheetCore_ = std::make_unique<sheettest::CoreSheet>();
        sheetCore_->record.Put<HANDLE>(UDCCTX_PRINTER_HANDLE, admin_);
        sheetCore_->record.Put<DWORD>(UDCCTX_MAY_CHANGE, 1);
        ASSERT_NE(GetDefaultOEMDev(probe_, GetCmnDcData(), Dev(), admin_), nullptr);
        PROPSHEETPAGEW psp{};
        psp.dwSize = sizeof(psp);
        psp.hInstance = templates_;
        psp.pszTemplate = MAKEINTRESOURCEW(100);
        psp.pfnDlgProc = reinterpret_cast<DLGPROC>(GetProcAddress(probe_, "Prc_DocPaper1Proc"));
        psp.lParam = reinterpret_cast<LPARAM>(sheetCore_->record.Bytes());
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
    }
    POEMDEV Dev() { return UiGetPrivDevmode(sheetCore_->Ctx()); }
    PDEVOPTION DevOpt() { return UiGetDevOption(sheetCore_->Ctx()); }
    int Kind() { return reinterpret_cast<INT(WINAPI*)()>(GetProcAddress(probe_, "Probe_MediaDialogKind"))(); }
    // Opens the dialog through the page's launcher; inside runs while it is open, then endButton.
    INT_PTR Run(int templateId, std::function<void(HWND)> inside, int endButton) {
        ui_->Script(templateId, {[&](testkit::Ui&, HWND d) { inside(d); }}, endButton);
        auto open = reinterpret_cast<INT_PTR(WINAPI*)(INT, HWND, LPCPROPSHEETPAGEW)>(
            GetProcAddress(probe_, "Probe_OpenPageDialog"));
        return open(templateId, page_, sheetCore_->Ctx());
    }

    std::string folder_;
    HMODULE probe_ = nullptr, templates_ = nullptr;
    std::unique_ptr<sheettest::CoreSheet> sheetCore_;
    HWND sheet_ = nullptr, page_ = nullptr;
};

// Bad input of the tray lists: bytes over the device options' tray records, the printer's tray status
// block and the tray records of the settings (in that order; a short input leaves the rest). The Paper
// Setting dialog fills both lists from them, copies the status and walks every row; AddressSanitizer
// catches a read or write past a record, and neither list ever holds more than ten rows.
class TrayListFuzzReplay : public PaperSetTest {
protected:
    void FillOne(const std::vector<uint8_t>& input) {
        size_t at = 0;
        auto take = [&](void* dst, size_t cb) {
            const size_t n = input.size() - at < cb ? input.size() - at : cb;
            if (n != 0)
                memcpy(dst, input.data() + at, n);
            at += n;
        };
        take(DevOpt()->TraySetting, sizeof(DevOpt()->TraySetting));
        take(UiGetDevTrayInfo(sheetCore_->Ctx()), UISHEET_TRAYINFO_SIZE);
        take(reinterpret_cast<BYTE*>(Dev()) + offsetof(OEMDEV, PTInfoEach), sizeof(Dev()->PTInfoEach));
        Run(
            130,
            [&](HWND d) {
                ui_->ClickItem(d, 1899);
                for (int list : {1844, 1848}) {
                    HWND h = GetDlgItem(d, list);
                    const int rows = static_cast<int>(SendMessageW(h, LVM_GETITEMCOUNT, 0, 0));
                    EXPECT_LE(rows, 10) << list;
                    tooMany_ = tooMany_ || rows > 10;
                    if (feature_)
                        feature_(static_cast<uint32_t>(list * 16 + rows));
                    for (int i = 0; i < rows; i++) {
                        SelectItem(h, i);
                        UpdateWindow(d);
                        if (feature_)
                            feature_(static_cast<uint32_t>(list * 64 + i * 4 +
                                                           (DevOpt()->TraySetting[i % 10].nPaperDir & 3)));
                    }
                }
            },
            IDCANCEL);
    }
    bool tooMany_ = false;
    // Reports what an input reached, for a libFuzzer driver without the compiler's coverage.
    void (*feature_)(uint32_t) = nullptr;
};

} // namespace papersettest
