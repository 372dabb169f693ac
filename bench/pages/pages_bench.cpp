// The document pages: opening the document sheet on a page (creation, the first activation with its full
// constraint pass, the fills of every combo) and closing it again, and one change of a setting through its
// handler (DoConstraints and the page's refresh). Rows of later pages follow the Basics rows.
#include <benchmark/benchmark.h>

#include <testkit/machine.hpp>
#include <testkit/ui.hpp>

#include <memory>
#include <string>
#include <utility>

#include <windows.h>

#include <commctrl.h>
#include <prsht.h>

#include <drvdefaults.h>
#include <drvrecords.h>
#include <udccontext.h>

#include "devmode/sheet_fixture.hpp"
#include "startup/startup_internal.h"
#include "startup/uniglobals.h"

namespace {

// The probe build of the library with its siblings in the machine's driver folder, the start-up tables of
// this process for the defaults, and a UI core record whose settings are the printer's defaults.
class PageBench {
public:
    PageBench() {
        folder_ = machine_.Root() + "/driver";
        CreateDirectoryW(testkit::WinPath(folder_).c_str(), nullptr);
        const std::pair<std::string, const char*> files[] = {
            {testkit::TestLibDir() + "/ustart/WDRX7T_U.DLL", "WDRX7T_U.DLL"},
            {testkit::DriverDir() + "/WDRX7T_R.DLL", "WDRX7T_R.DLL"},
            {testkit::DriverDir() + "/WDRX7T_S.DLL", "WDRX7T_S.DLL"},
            {testkit::DriverDir() + "/WDRX7T_D.XPD", "WDRX7T_D.XPD"},
            {testkit::DriverDir() + "/WDRX7T__.XPD", "WDRX7T__.XPD"},
            {testkit::DriverDir() + "/WDRX7T_M.XPD", "WDRX7T_M.XPD"},
            {testkit::DriverDir() + "/WDRX7T_K.KEY", "WDRX7T_K.KEY"}};
        for (const auto& [from, name] : files)
            testkit::CopyHostFile(from, folder_ + "/" + name);
        InitCommonControls();
        images_ = LoadLibraryW(testkit::WinPath(folder_ + "/WDRX7T_R.DLL").c_str());
        if (images_)
            InitGlobalTables(images_);
        probe_ = LoadLibraryW(testkit::WinPath(folder_ + "/WDRX7T_U.DLL").c_str());
        templates_ = LoadLibraryW(testkit::WinPath(folder_ + "/WDRX7T_S.DLL").c_str());
        sheet_.record.Put<DWORD>(UDCCTX_MAY_CHANGE, 1);
        if (probe_ && GetCmnDcData())
            GetDefaultOEMDev(probe_, GetCmnDcData(), sheet_.Oem(), nullptr);
    }
    ~PageBench() {
        if (templates_)
            FreeLibrary(templates_);
        if (probe_)
            FreeLibrary(probe_);
        ReleaseGlobalTables();
        if (images_)
            FreeLibrary(images_);
    }
    bool Ready() const { return probe_ && templates_ && GetCmnDcData(); }
    // A modeless sheet of the one page; null when it cannot be made.
    HWND Open(INT nTemplate, const char* pszProc) {
        PROPSHEETPAGEW psp{};
        psp.dwSize = sizeof(psp);
        psp.hInstance = templates_;
        psp.pszTemplate = MAKEINTRESOURCEW(nTemplate);
        psp.pfnDlgProc = reinterpret_cast<DLGPROC>(reinterpret_cast<void*>(GetProcAddress(probe_, pszProc)));
        psp.lParam = reinterpret_cast<LPARAM>(sheet_.record.Bytes());
        HPROPSHEETPAGE page = CreatePropertySheetPageW(&psp);
        PROPSHEETHEADERW h{};
        h.dwSize = sizeof(h);
        h.dwFlags = PSH_MODELESS;
        h.pszCaption = u"ORVANTE Q8450N";
        h.nPages = 1;
        h.phpage = &page;
        HWND sheet = reinterpret_cast<HWND>(PropertySheetW(&h));
        ui_.Pump();
        return sheet;
    }
    testkit::Ui& Ui() { return ui_; }
    POEMDEV Dev() { return sheet_.Oem(); }

private:
    testkit::ScopedMachine machine_;
    testkit::Ui ui_;
    std::string folder_;
    HMODULE images_ = nullptr, probe_ = nullptr, templates_ = nullptr;
    sheettest::CoreSheet sheet_;
};

// The Basics page: the sheet made, its first activation (full constraint pass, the five combos filled and
// every control shown), pumped until idle, and destroyed.
void BM_BasicsOpenSheet(benchmark::State& state) {
    PageBench bench;
    if (!bench.Ready()) {
        state.SkipWithError("the probe build of the library cannot be loaded");
        return;
    }
    for (auto _ : state) {
        HWND sheet = bench.Open(100, "Prc_DocPaper1Proc");
        if (!sheet) {
            state.SkipWithError("the sheet cannot be made");
            return;
        }
        DestroyWindow(sheet);
        bench.Ui().Pump();
    }
}
BENCHMARK(BM_BasicsOpenSheet)->Unit(benchmark::kMillisecond);

// One Original Document Size change on the open Basics page (A4 and A5 in turn): the handler's DoConstraints
// for 1000, the hints, the marks and the enable refresh, and the repaint it queues.
void BM_BasicsPaperSizeChange(benchmark::State& state) {
    PageBench bench;
    if (!bench.Ready()) {
        state.SkipWithError("the probe build of the library cannot be loaded");
        return;
    }
    HWND sheet = bench.Open(100, "Prc_DocPaper1Proc");
    HWND page = sheet ? testkit::Ui::CurrentPage(sheet) : nullptr;
    if (!page) {
        state.SkipWithError("the sheet cannot be made");
        return;
    }
    HWND combo = GetDlgItem(page, 1000);
    auto indexOf = [&](LONG id) {
        const INT n = static_cast<INT>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
        for (INT i = 0; i < n; i++) {
            const LRESULT r = SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0);
            LONG v = 0;
            if (r != CB_ERR && r != 0)
                memcpy(&v, reinterpret_cast<const BYTE*>(r) + 36, sizeof(v));
            if (v == id)
                return i;
        }
        return -1;
    };
    const INT a4 = indexOf(9), a5 = indexOf(11);
    if (a4 < 0 || a5 < 0) {
        state.SkipWithError("A4 or A5 is not listed");
        return;
    }
    bool toA5 = true;
    for (auto _ : state) {
        SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(toA5 ? a5 : a4), 0);
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(1000, CBN_SELENDOK), reinterpret_cast<LPARAM>(combo));
        bench.Ui().Pump();
        toA5 = !toA5;
    }
    if (bench.Dev()->nPaperSize != 9 && bench.Dev()->nPaperSize != 11)
        state.SkipWithError("the paper size did not follow the combo");
    DestroyWindow(sheet);
}
BENCHMARK(BM_BasicsPaperSizeChange)->Unit(benchmark::kMillisecond);

// The stamp dialog of the Watermark/Overlay page: the page's date/time button opens it (its initial
// constraint pass, the backup, the lists and the enable states) and Cancel ends it at once.
void BM_StampDialogOpen(benchmark::State& state) {
    PageBench bench;
    if (!bench.Ready()) {
        state.SkipWithError("the probe build of the library cannot be loaded");
        return;
    }
    bench.Dev()->DateTimePageNo.bDateTime = 1;
    HWND sheet = bench.Open(190, "Prc_DocWOProc");
    HWND page = sheet ? testkit::Ui::CurrentPage(sheet) : nullptr;
    if (!page || !IsWindowEnabled(GetDlgItem(page, 2115))) {
        state.SkipWithError("the page or its date/time button is not there");
        return;
    }
    for (auto _ : state) {
        bench.Ui().Script(224, {}, IDCANCEL);
        bench.Ui().ClickItem(page, 2115);
        bench.Ui().Pump();
    }
    DestroyWindow(sheet);
}
BENCHMARK(BM_StampDialogOpen)->Unit(benchmark::kMillisecond);

// One change in the open stamp dialog: the numbering check box ticked and cleared in turn, each through its
// handler (the read, DoConstraints for the box, the enable states).
void BM_StampDialogNumberingChange(benchmark::State& state) {
    PageBench bench;
    if (!bench.Ready()) {
        state.SkipWithError("the probe build of the library cannot be loaded");
        return;
    }
    bench.Dev()->DateTimePageNo.bDateTime = 1;
    HWND sheet = bench.Open(190, "Prc_DocWOProc");
    HWND page = sheet ? testkit::Ui::CurrentPage(sheet) : nullptr;
    if (!page) {
        state.SkipWithError("the sheet cannot be made");
        return;
    }
    bool ran = false;
    bench.Ui().Script(224, {[&](testkit::Ui& ui, HWND dlg) {
                          ran = true;
                          for (auto _ : state)
                              ui.ClickItem(dlg, 2602);
                      }},
                      IDCANCEL);
    bench.Ui().ClickItem(page, 2115);
    bench.Ui().Pump();
    if (!ran)
        state.SkipWithError("the stamp dialog did not open");
    DestroyWindow(sheet);
}
BENCHMARK(BM_StampDialogNumberingChange)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
