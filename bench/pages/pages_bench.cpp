// The document pages: opening the document sheet on a page (creation, the first activation with its full
// constraint pass, the fills of every combo) and closing it again, and one change of a setting through its
// handler (DoConstraints and the page's refresh). Rows of later pages follow the Basics rows.
#include <benchmark/benchmark.h>

#include <testkit/machine.hpp>
#include <testkit/printer.hpp>
#include <testkit/ui.hpp>

#include <memory>
#include <string>
#include <utility>

#include <winreg.h>
#include <winspool.h>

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
    // The sheet's printer handle (none by default: pages that need the printer's stores install one).
    void UsePrinter(HANDLE hPrinter) { sheet_.record.Put<HANDLE>(UDCCTX_PRINTER_HANDLE, hPrinter); }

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

// The Watermark/Overlay page with ten registered host forms on the installed Q8450N and the overlay switch at
// "print with a form": the printer installed, the forms registered, then the sheet made (the stored-form
// check, the form list filled and selected, the full constraint pass) and destroyed.
class OverlayBench {
public:
    explicit OverlayBench(PageBench& bench) {
        testkit::PrinterSetup setup;
        setup.driverDir = testkit::DriverDir();
        std::string message;
        if (testkit::InstallPrinter(setup, &message) != 0) {
            why_ = "the printer cannot be installed: " + message;
            return;
        }
        std::u16string queue = testkit::QueueNameOf(setup);
        if (!OpenPrinterW(queue.data(), &printer_, nullptr)) {
            why_ = "the printer cannot be opened";
            return;
        }
        CreateDirectoryW(u"C:\\Forms", nullptr);
        std::u16string key = u"Software\\ORVANTE\\ORVANTE Q8450N PCL XL\\" + queue;
        HKEY hKey = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey,
                            nullptr) != ERROR_SUCCESS) {
            why_ = "the user's printer key cannot be made";
            return;
        }
        std::string header(224, '\0');
        memcpy(header.data(), "QFO1", 4);
        header[4] = 2;
        header[6] = static_cast<char>(224);
        for (DWORD n = 1; n <= 10; n++) {
            std::string s = "C:\\Forms\\form" + std::to_string(n) + ".qfo";
            std::u16string path(s.begin(), s.end());
            memcpy(header.data() + 16, "Form", 4);
            HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
            DWORD cb = 0;
            WriteFile(h, header.data(), 224, &cb, nullptr);
            CloseHandle(h);
            std::string v = "Form" + std::to_string(n);
            std::u16string name(v.begin(), v.end());
            RegSetValueExW(hKey, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                           static_cast<DWORD>((path.size() + 1) * 2));
        }
        DWORD dwCount = 10;
        RegSetValueExW(hKey, u"FormCount", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwCount), 4);
        RegCloseKey(hKey);
        bench.UsePrinter(printer_);
        bench.Dev()->nOverlay_Switch_op = 2;
        bench.Dev()->bEnable2p = 0;
        bench.Dev()->nFormListPos = 0;
        ready_ = true;
    }
    ~OverlayBench() {
        if (printer_)
            ClosePrinter(printer_);
    }
    bool Ready() const { return ready_; }
    const std::string& Why() const { return why_; }

private:
    HANDLE printer_ = nullptr;
    bool ready_ = false;
    std::string why_;
};

void BM_WoOverlayOpenSheet(benchmark::State& state) {
    PageBench bench;
    if (!bench.Ready()) {
        state.SkipWithError("the probe build of the library cannot be loaded");
        return;
    }
    OverlayBench overlay(bench);
    if (!overlay.Ready()) {
        state.SkipWithError(overlay.Why().c_str());
        return;
    }
    for (auto _ : state) {
        HWND sheet = bench.Open(190, "Prc_DocWOProc");
        HWND page = sheet ? testkit::Ui::CurrentPage(sheet) : nullptr;
        if (!page || SendDlgItemMessageW(page, 1326, LB_GETCOUNT, 0, 0) != 10) {
            state.SkipWithError("the sheet or its ten forms cannot be had");
            return;
        }
        DestroyWindow(sheet);
        bench.Ui().Pump();
    }
}
BENCHMARK(BM_WoOverlayOpenSheet)->Unit(benchmark::kMillisecond);

// One form change in list 1326 of the open page (the first and the last form in turn): the handler's
// DoConstraints for 1326, the hints, the summary and the enable refresh.
void BM_WoOverlayFormChange(benchmark::State& state) {
    PageBench bench;
    if (!bench.Ready()) {
        state.SkipWithError("the probe build of the library cannot be loaded");
        return;
    }
    OverlayBench overlay(bench);
    if (!overlay.Ready()) {
        state.SkipWithError(overlay.Why().c_str());
        return;
    }
    HWND sheet = bench.Open(190, "Prc_DocWOProc");
    HWND page = sheet ? testkit::Ui::CurrentPage(sheet) : nullptr;
    HWND list = page ? GetDlgItem(page, 1326) : nullptr;
    if (!list || SendMessageW(list, LB_GETCOUNT, 0, 0) != 10) {
        state.SkipWithError("the sheet or its ten forms cannot be had");
        return;
    }
    bool toLast = true;
    for (auto _ : state) {
        SendMessageW(list, LB_SETCURSEL, toLast ? 9 : 0, 0);
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(1326, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
        bench.Ui().Pump();
        toLast = !toLast;
    }
    if (bench.Dev()->nFormListPos != 0 && bench.Dev()->nFormListPos != 9)
        state.SkipWithError("the form position did not follow the list");
    DestroyWindow(sheet);
}
BENCHMARK(BM_WoOverlayFormChange)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
