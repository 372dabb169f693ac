// The document pages: opening the document sheet on a page (creation, the first activation with its full
// constraint pass, the fills of every combo) and closing it again, and one change of a setting through its
// handler (DoConstraints and the page's refresh). Rows of later pages follow the Basics rows.
#include <benchmark/benchmark.h>

#include <testkit/emulated_printer.hpp>
#include <testkit/machine.hpp>
#include <testkit/printer.hpp>
#include <testkit/ui.hpp>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include <windows.h>

#include <commctrl.h>
#include <prsht.h>
#include <winreg.h>
#include <winspool.h>

#include <drvdefaults.h>
#include <drvrecords.h>
#include <gdifonts.h>
#include <printerkey.h>
#include <udccontext.h>

#include "devmode/devmode.h"
#include "devmode/sheet_fixture.hpp"
#include "framework/uisheetwork.h"
#include "overlay/wopage.h"
#include "printer/custpaperhook.h"
#include "printer/custpaperlists.h"
#include "presets/easyset.h"
#include "printer/custpaperhook.h"
#include "startup/startup_internal.h"
#include "startup/uniglobals.h"
#include "framework/uisheet.h"

namespace {

// The probe build of the library with its siblings in the machine's driver folder, the start-up tables of
// this process for the defaults, and a UI core record whose settings are the printer's defaults.
class PageBench {
public:
    // description: the compiled description the folder takes instead of the shipped one (empty: shipped);
    // withDeviceLibrary: the device-dependent library WDRX7T_D beside the probe (the printer pages read the
    // printer through it).
    explicit PageBench(const std::string& description = std::string(), bool withDeviceLibrary = false) {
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
        if (!description.empty())
            testkit::CopyHostFile(description, folder_ + "/WDRX7T_D.XPD");
        if (withDeviceLibrary)
            testkit::CopyHostFile(testkit::DriverDir() + "/WDRX7T_D.DLL", folder_ + "/WDRX7T_D.DLL");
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
    // Ready, or the benchmark ends with the reason.
    bool ReadyFor(benchmark::State& state) const {
        if (!Ready())
            state.SkipWithError("the probe build of the library cannot be loaded");
        return Ready();
    }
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
    // The sheet of one page opened (*pSheet) and its page; null, the benchmark ended with the reason, when it
    // cannot be made.
    HWND OpenPage(benchmark::State& state, INT nTemplate, const char* pszProc, HWND* pSheet) {
        *pSheet = Open(nTemplate, pszProc);
        HWND page = *pSheet ? testkit::Ui::CurrentPage(*pSheet) : nullptr;
        if (!page)
            state.SkipWithError("the sheet cannot be made");
        return page;
    }
    testkit::Ui& Ui() { return ui_; }
    testkit::ScopedMachine& Machine() { return machine_; }
    HMODULE Probe() const { return probe_; }
    POEMDEV Dev() { return sheet_.Oem(); }
    LPCPROPSHEETPAGEW Ctx() const { return sheet_.Ctx(); }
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
    if (!bench.ReadyFor(state))
        return;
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
    if (!bench.ReadyFor(state))
        return;
    HWND sheet = nullptr;
    HWND page = bench.OpenPage(state, 100, "Prc_DocPaper1Proc", &sheet);
    if (!page)
        return;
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

// The Quality page's Color Setting dialog (Custom colour matching) opened from the Setting button: the
// dialog made, the driver's form built and filled, its constraint pass, and OK; one open per iteration.
void BM_QualityColorSettingOpen(benchmark::State& state) {
    PageBench bench;
    if (!bench.ReadyFor(state))
        return;
    bench.Dev()->nColorMatch = 8;
    HWND sheet = nullptr;
    HWND page = bench.OpenPage(state, 105, "Prc_DocQualityProc", &sheet);
    if (!page)
        return;
    for (auto _ : state) {
        bench.Ui().Script(125, {}, IDOK);
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(1007, BN_CLICKED), 0);
        bench.Ui().Pump();
    }
    DestroyWindow(sheet);
}
BENCHMARK(BM_QualityColorSettingOpen)->Unit(benchmark::kMillisecond);

// One Custom change inside the open Color Setting dialog (image colour matching, Vivid and Photographic in
// turn): the value stored, DoConstraints for 1354, the hints and the form shown again.
void BM_QualityColorSettingCustomChange(benchmark::State& state) {
    PageBench bench;
    if (!bench.ReadyFor(state))
        return;
    bench.Dev()->nColorMatch = 8;
    HWND sheet = nullptr;
    HWND page = bench.OpenPage(state, 105, "Prc_DocQualityProc", &sheet);
    if (!page)
        return;
    bool ran = false;
    bench.Ui().Script(125, {[&](testkit::Ui& ui, HWND d) {
                          HWND combo = GetDlgItem(d, 1354);
                          bool photo = true;
                          for (auto _ : state) {
                              SendMessageW(combo, CB_SETCURSEL, photo ? 1 : 0, 0);
                              SendMessageW(d, WM_COMMAND, MAKEWPARAM(1354, CBN_SELENDOK),
                                           reinterpret_cast<LPARAM>(combo));
                              photo = !photo;
                          }
                          ran = true;
                          (void)ui;
                      }},
                      IDCANCEL);
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(1007, BN_CLICKED), 0);
    if (!ran)
        state.SkipWithError("the dialog did not open");
    DestroyWindow(sheet);
}
BENCHMARK(BM_QualityColorSettingCustomChange)->Unit(benchmark::kMillisecond);

// ---- Finishing and Quality ------------------------------------------------------------------------------

// The index of the list entry whose option record holds `id` (the value at offset 36 of the item data).
INT IndexOfId(HWND combo, LONG id) {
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
}

// A page sheet opened, activated (its constraint pass and fills), pumped until idle and destroyed.
void OpenClose(benchmark::State& state, INT nTemplate, const char* pszProc) {
    PageBench bench;
    if (!bench.ReadyFor(state))
        return;
    for (auto _ : state) {
        HWND sheet = bench.Open(nTemplate, pszProc);
        if (!sheet) {
            state.SkipWithError("the sheet cannot be made");
            return;
        }
        DestroyWindow(sheet);
        bench.Ui().Pump();
    }
}

// One list change on an open page (two entries in turn) through its handler; `check` says whether the
// setting followed.
template <typename Check>
void ListChange(benchmark::State& state, INT nTemplate, const char* pszProc, INT nCtrl, LONG a, LONG b,
                Check check) {
    PageBench bench;
    if (!bench.ReadyFor(state))
        return;
    HWND sheet = nullptr;
    HWND page = bench.OpenPage(state, nTemplate, pszProc, &sheet);
    if (!page)
        return;
    HWND combo = GetDlgItem(page, nCtrl);
    const INT ia = IndexOfId(combo, a), ib = IndexOfId(combo, b);
    if (ia < 0 || ib < 0) {
        state.SkipWithError("an entry is not listed");
        return;
    }
    bool toB = true;
    for (auto _ : state) {
        SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(toB ? ib : ia), 0);
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(nCtrl, CBN_SELENDOK), reinterpret_cast<LPARAM>(combo));
        bench.Ui().Pump();
        toB = !toB;
    }
    if (!check(bench.Dev()))
        state.SkipWithError("the setting did not follow the list");
    DestroyWindow(sheet);
}

// The Finishing page (template 109): made, activated (its four fixes around two constraint passes, the marks
// of the staple and punch positions, four lists filled), destroyed.
void BM_FinishingOpenSheet(benchmark::State& state) {
    OpenClose(state, 109, "Prc_DocFinishingProc_T1");
}
BENCHMARK(BM_FinishingOpenSheet)->Unit(benchmark::kMillisecond);

// One staple position change (2 Staples Left and 2 Staples Top in turn, staple on): DoConstraints for 1047,
// the marks of the positions the binding edge rules out, the hints and the enable refresh.
void BM_FinishingStapleChange(benchmark::State& state) {
    ListChange(state, 109, "Prc_DocFinishingProc_T1", 1047, 5, 7,
               [](POEMDEV p) { return p->nStapleMode == 5 || p->nStapleMode == 7; });
}
BENCHMARK(BM_FinishingStapleChange)->Unit(benchmark::kMillisecond);

// ---- Finishing on My Tab ---------------------------------------------------------------------------------

// The Q8450N installed on the bench's machine and opened, with the key of the user's stores for it; the
// sheet of the bench works on that printer.
class InstalledPrinter {
public:
    explicit InstalledPrinter(PageBench& bench) {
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
        std::u16string key = u"Software\\ORVANTE\\ORVANTE Q8450N PCL XL\\" + queue;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &userKey_,
                            nullptr) != ERROR_SUCCESS) {
            why_ = "the user's printer key cannot be made";
            return;
        }
        bench.UsePrinter(printer_);
    }
    ~InstalledPrinter() {
        if (userKey_)
            RegCloseKey(userKey_);
        if (printer_)
            ClosePrinter(printer_);
    }
    InstalledPrinter(const InstalledPrinter&) = delete;
    InstalledPrinter& operator=(const InstalledPrinter&) = delete;
    // The user's printer key; null, with the reason in Why, when the printer is not there.
    HKEY UserKey() const { return userKey_; }
    const std::string& Why() const { return why_; }

private:
    HANDLE printer_ = nullptr;
    HKEY userKey_ = nullptr;
    std::string why_;
};

// My Tab (template 800) on the installed printer with the Finishing groups gathered in its left column
// (staple, punch, centre staple, centre erase) and right column (output tray and order), as the user's
// stored arrangement holds them.
class MyTabFinishing {
public:
    explicit MyTabFinishing(PageBench& bench) : printer_(bench) {
        if (!printer_.UserKey())
            return;
        const int32_t layout[] = {1026, 1029, 1780, 1781, -1, 1177, 1142, 0};
        if (RegSetValueExW(printer_.UserKey(), u"MyTabData", 0, REG_BINARY,
                           reinterpret_cast<const BYTE*>(layout), sizeof(layout)) != ERROR_SUCCESS)
            return;
        PDEVOPTION dev = UiGetDevOption(bench.Ctx());
        dev->bShowMyTab = 1;
        dev->bShareMyTab = 0;
        dev->bAllowMyTabEdit = 1;
        dev->bShowMyTabGuide = 0;
        SheetWork_Write<INT>(UiGetSheetWork(bench.Ctx()), SHEETWORK_MYTAB_SHOWN, 1);
        bench.Dev()->bStaple = 1;
        ready_ = true;
    }
    // Ready, or the benchmark ends with the reason.
    bool ReadyFor(benchmark::State& state) const {
        if (!ready_)
            state.SkipWithError(printer_.UserKey() ? "the arrangement cannot be stored"
                                                   : printer_.Why().c_str());
        return ready_;
    }

private:
    InstalledPrinter printer_;
    bool ready_ = false;
};

// A control of the page or of the dialogs it hosts.
HWND FindControl(HWND page, INT nId) {
    struct Seek {
        INT nId;
        HWND hFound;
    } seek = {nId, nullptr};
    EnumChildWindows(
        page,
        [](HWND h, LPARAM l) -> BOOL {
            auto* p = reinterpret_cast<Seek*>(l);
            if (GetDlgCtrlID(h) != p->nId || !IsWindowVisible(h))
                return TRUE;
            p->hFound = h;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&seek));
    return seek.hFound;
}

// The sheet of My Tab made with the Finishing groups hosted (the stored arrangement read, the hosted page's
// activation with its four fixes and the marks, the column layout), pumped until idle and destroyed.
void BM_MyTabFinishingOpenSheet(benchmark::State& state) {
    PageBench bench;
    if (!bench.ReadyFor(state))
        return;
    MyTabFinishing finishing(bench);
    if (!finishing.ReadyFor(state))
        return;
    for (auto _ : state) {
        HWND sheet = bench.Open(800, "Prc_DocMyTabProc");
        HWND page = sheet ? testkit::Ui::CurrentPage(sheet) : nullptr;
        if (!page || !FindControl(page, 1047)) {
            state.SkipWithError("the sheet or its hosted staple list cannot be had");
            return;
        }
        DestroyWindow(sheet);
        bench.Ui().Pump();
    }
}
BENCHMARK(BM_MyTabFinishingOpenSheet)->Unit(benchmark::kMillisecond);

// One staple position change on the hosted staple list (2 Staples Left and 2 Staples Top in turn): the
// hosted page's DoConstraints for 1047, the marks of the positions the binding edge rules out, the hints and
// My Tab's refresh.
void BM_MyTabFinishingStapleChange(benchmark::State& state) {
    PageBench bench;
    if (!bench.ReadyFor(state))
        return;
    MyTabFinishing finishing(bench);
    if (!finishing.ReadyFor(state))
        return;
    HWND sheet = bench.Open(800, "Prc_DocMyTabProc");
    HWND page = sheet ? testkit::Ui::CurrentPage(sheet) : nullptr;
    HWND combo = page ? FindControl(page, 1047) : nullptr;
    const INT ia = combo ? IndexOfId(combo, 5) : -1, ib = combo ? IndexOfId(combo, 7) : -1;
    if (ia < 0 || ib < 0) {
        state.SkipWithError("the hosted staple list or its entries cannot be had");
        return;
    }
    bool toB = true;
    for (auto _ : state) {
        SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(toB ? ib : ia), 0);
        SendMessageW(GetParent(combo), WM_COMMAND, MAKEWPARAM(1047, CBN_SELENDOK),
                     reinterpret_cast<LPARAM>(combo));
        bench.Ui().Pump();
        toB = !toB;
    }
    if (bench.Dev()->nStapleMode != 5 && bench.Dev()->nStapleMode != 7)
        state.SkipWithError("the setting did not follow the list");
    DestroyWindow(sheet);
}
BENCHMARK(BM_MyTabFinishingStapleChange)->Unit(benchmark::kMillisecond);

// The Quality page (template 105): made, arranged, activated (two constraint passes around the poster and
// booklet fixes, every list filled), destroyed.
void BM_QualityOpenSheet(benchmark::State& state) {
    OpenClose(state, 105, "Prc_DocQualityProc");
}
BENCHMARK(BM_QualityOpenSheet)->Unit(benchmark::kMillisecond);

// One colour mode change (Full Color and Black and White in turn): DoConstraints for 1833, the change mark
// and the enable rules.
void BM_QualityColorModeChange(benchmark::State& state) {
    ListChange(state, 105, "Prc_DocQualityProc", 1833, 3, 1,
               [](POEMDEV p) { return p->nColorMode == 3 || p->nColorMode == 1; });
}
BENCHMARK(BM_QualityColorModeChange)->Unit(benchmark::kMillisecond);

// ---- The Watermark/Overlay page

// The Watermark/Overlay page: the sheet made with its first activation (the states of the fifteen rules, the
// watermark list, the fit per resolution, the preview object), pumped until idle, and destroyed.
void BM_WatermarkOpenSheet(benchmark::State& state) {
    OpenClose(state, 190, "Prc_DocWOProc");
}
BENCHMARK(BM_WatermarkOpenSheet)->Unit(benchmark::kMillisecond);

// One watermark change on the open page, on and off in turn: the switch's handler with DoConstraints for
// 1208, the fit, the control states and the repaint it queues.
void BM_WatermarkSwitchChange(benchmark::State& state) {
    PageBench bench;
    if (!bench.ReadyFor(state))
        return;
    HWND sheet = nullptr;
    HWND page = bench.OpenPage(state, 190, "Prc_DocWOProc", &sheet);
    if (!page)
        return;
    HWND box = GetDlgItem(page, 1208);
    bool on = true;
    for (auto _ : state) {
        SendMessageW(box, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(1208, BN_CLICKED), reinterpret_cast<LPARAM>(box));
        bench.Ui().Pump();
        on = !on;
    }
    if (bench.Dev()->bWmk > 1)
        state.SkipWithError("the switch stored no flag");
    DestroyWindow(sheet);
}
BENCHMARK(BM_WatermarkSwitchChange)->Unit(benchmark::kMillisecond);

// The fit of a 128-character text that never fits whole from 600 points down, at the description's two
// resolutions (600 and 1200 dpi): the halving search over the single placement on A4.
void BM_WatermarkFit128From600(benchmark::State& state) {
    testkit::ScopedMachine machine;
    HDC hdc = GetDC(nullptr);
    LOGFONTW face{};
    if (!hdc || !Udc_FindFontByFace(hdc, u"Arial", FALSE, &face)) {
        state.SkipWithError("no Arial on the screen");
        return;
    }
    const INT dpi = static_cast<INT>(state.range(0));
    OEMDEV oem{};
    oem.sizPaper.cx = 2100;
    oem.sizPaper.cy = 2970;
    oem.nResoH = oem.nResoV = static_cast<SHORT>(dpi);
    WMINFO wm{};
    WCHAR text[129] = {};
    for (int i = 0; i < 128; i++)
        text[i] = static_cast<WCHAR>(u'A' + i % 26);
    memcpy(wm.szWmkStr, text, sizeof(text));
    memcpy(wm.szFontName, u"Arial", sizeof(u"Arial"));
    wm.nStyle = 1;
    wm.wSize = 600;
    wm.nAngle = 45;
    wm.wFrame = 1;
    memcpy(&oem.WmkInfo, &wm, sizeof(wm));
    INT size = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(size = Wm_FitSizeAt(hdc, &oem, face, dpi));
    state.counters["size"] = size;
    ReleaseDC(nullptr, hdc);
}
BENCHMARK(BM_WatermarkFit128From600)->Arg(600)->Arg(1200)->Unit(benchmark::kMillisecond);

// The Watermark/Overlay page with ten registered host forms on the installed Q8450N and the overlay switch at
// "print with a form": the printer installed, the forms registered, then the sheet made (the stored-form
// check, the form list filled and selected, the full constraint pass) and destroyed.
class OverlayBench {
public:
    explicit OverlayBench(PageBench& bench) : printer_(bench) {
        HKEY hKey = printer_.UserKey();
        if (!hKey) {
            why_ = printer_.Why();
            return;
        }
        CreateDirectoryW(u"C:\\Forms", nullptr);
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
        bench.Dev()->nOverlay_Switch_op = 2;
        bench.Dev()->bEnable2p = 0;
        bench.Dev()->nFormListPos = 0;
        ready_ = true;
    }
    bool Ready() const { return ready_; }
    const std::string& Why() const { return why_; }

private:
    InstalledPrinter printer_;
    bool ready_ = false;
    std::string why_;
};

void BM_WoOverlayOpenSheet(benchmark::State& state) {
    PageBench bench;
    if (!bench.ReadyFor(state))
        return;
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
    if (!bench.ReadyFor(state))
        return;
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

// The stamp dialog of the Watermark/Overlay page: the page's date/time button opens it (its initial
// constraint pass, the backup, the lists and the enable states) and Cancel ends it at once.
void BM_StampDialogOpen(benchmark::State& state) {
    PageBench bench;
    if (!bench.ReadyFor(state))
        return;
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
    if (!bench.ReadyFor(state))
        return;
    bench.Dev()->DateTimePageNo.bDateTime = 1;
    HWND sheet = nullptr;
    HWND page = bench.OpenPage(state, 190, "Prc_DocWOProc", &sheet);
    if (!page)
        return;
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

// The Layout page: opened and closed as the Basics page is.
void BM_LayoutOpenSheet(benchmark::State& state) {
    OpenClose(state, 101, "Prc_DocPaper2Proc");
}
BENCHMARK(BM_LayoutOpenSheet)->Unit(benchmark::kMillisecond);

// One pages-per-sheet change on the open Layout page (the first two items, 2 and 4 pages, in turn, with
// Pages per Sheet ticked first): the handler's DoConstraints for 1025, the combination refill, the marks
// and the enable refresh, and the repaint it queues.
void BM_LayoutNupChange(benchmark::State& state) {
    PageBench bench;
    if (!bench.ReadyFor(state))
        return;
    HWND sheet = nullptr;
    HWND page = bench.OpenPage(state, 101, "Prc_DocPaper2Proc", &sheet);
    if (!page)
        return;
    bench.Ui().Check(page, 1779, true);
    bench.Ui().Pump();
    HWND combo = GetDlgItem(page, 1025);
    if (!combo || SendMessageW(combo, CB_GETCOUNT, 0, 0) < 2 || !IsWindowEnabled(combo)) {
        state.SkipWithError("the pages-per-sheet list offers no two items");
        return;
    }
    bool toSecond = true;
    int seen = 0, last = -1;
    for (auto _ : state) {
        SendMessageW(combo, CB_SETCURSEL, toSecond ? 1 : 0, 0);
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(1025, CBN_SELENDOK), reinterpret_cast<LPARAM>(combo));
        bench.Ui().Pump();
        if (bench.Dev()->nNup != last)
            ++seen, last = bench.Dev()->nNup;
        toSecond = !toSecond;
    }
    if (state.iterations() > 1 && seen < 2)
        state.SkipWithError("the pages per sheet did not follow the list");
    DestroyWindow(sheet);
}
BENCHMARK(BM_LayoutNupChange)->Unit(benchmark::kMillisecond);

// The preset row with the fifty presets a printer holds at most (30 public, 20 of the user) on the installed
// Q8450N: the printer installed, the presets stored (each in the other orientation than the one before).
class PresetBench {
public:
    explicit PresetBench(PageBench& bench) {
        // The printer's administrator, who may store its public presets.
        bench.Machine().Set("admin", "1");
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
        WCHAR company[MAX_PATH] = {}, driver[MAX_PATH] = {};
        GetCompanyName(company, MAX_PATH);
        Cmn_GetDriverName(printer_, driver, MAX_PATH);
        PEASYSETLIST list = EasySet_NewList();
        const BYTE restore[8] = {1, 1, 1, 1, 1, 1, 0, 0};
        for (int n = 0; list && n < 50; n++) {
            OEMDEV dev = *bench.Dev();
            dev.nOrientation = static_cast<BYTE>(n % 2 ? 2 : 1);
            dev.nCopies = static_cast<WORD>(n + 1);
            const std::string s = "Preset " + std::to_string(n + 1);
            const std::u16string name(s.begin(), s.end());
            PEASYSETITEM item = EasySet_CreateFromSettings(name.c_str(), u"", restore, 0, 0, 0, driver, &dev);
            if (!item || !EasySet_Append(list, item, n >= 30 ? 1 : 0)) {
                EasySet_FreeItem(item);
                break;
            }
        }
        if (EasySet_CountAll(list) != 50)
            why_ = "the presets cannot be made";
        else if (!EasySet_StorePublic(list, queue.c_str()))
            why_ = "the public presets cannot be stored";
        else if (!EasySet_StorePerUser(list, company, queue.c_str(), driver) ||
                 !EasySet_StoreOrder(list, company, queue.c_str(), driver))
            why_ = "the user's presets cannot be stored";
        else
            ready_ = true;
        EasySet_FreeList(list);
        bench.UsePrinter(printer_);
    }
    ~PresetBench() {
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

// The Basics page with fifty stored presets: the sheet made (the row's list loaded from the printer data and
// the user's key in the stored order, each preset checked against the settings, the combo filled), its
// first activation and its destruction.
void BM_PresetRowOpenSheet50(benchmark::State& state) {
    PageBench bench;
    if (!bench.ReadyFor(state))
        return;
    PresetBench presets(bench);
    if (!presets.Ready()) {
        state.SkipWithError(presets.Why().c_str());
        return;
    }
    for (auto _ : state) {
        HWND sheet = nullptr;
        HWND page = bench.OpenPage(state, 100, "Prc_DocPaper1Proc", &sheet);
        if (!page)
            return;
        if (SendDlgItemMessageW(page, 1132, CB_GETCOUNT, 0, 0) < 51) {
            state.SkipWithError("the row does not list the fifty presets");
            DestroyWindow(sheet);
            return;
        }
        DestroyWindow(sheet);
        bench.Ui().Pump();
    }
}
BENCHMARK(BM_PresetRowOpenSheet50)->Unit(benchmark::kMillisecond);

// One preset picked in the row of the open Basics page (two presets of the other orientations in turn): the
// preset's text over the working settings, DoConstraints, the page shown again.
void BM_PresetRowApply(benchmark::State& state) {
    PageBench bench;
    if (!bench.ReadyFor(state))
        return;
    PresetBench presets(bench);
    if (!presets.Ready()) {
        state.SkipWithError(presets.Why().c_str());
        return;
    }
    HWND sheet = nullptr;
    HWND page = bench.OpenPage(state, 100, "Prc_DocPaper1Proc", &sheet);
    if (!page)
        return;
    HWND combo = GetDlgItem(page, 1132);
    bool toSecond = true;
    int seen = 0, last = -1;
    for (auto _ : state) {
        SendMessageW(combo, CB_SETCURSEL, toSecond ? 2 : 1, 0);
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(1132, CBN_SELENDOK), reinterpret_cast<LPARAM>(combo));
        bench.Ui().Pump();
        if (bench.Dev()->nOrientation != last)
            ++seen, last = bench.Dev()->nOrientation;
        toSecond = !toSecond;
    }
    if (state.iterations() > 1 && seen < 2)
        state.SkipWithError("the orientation did not follow the presets");
    DestroyWindow(sheet);
}
BENCHMARK(BM_PresetRowApply)->Unit(benchmark::kMillisecond);

// ---- Copy protection: the editor with pages
// -----------------------------------------------------------------

namespace {

// The shipped description with the copy protection of models whose editor has pages ("Enable", dialog type
// 1), compiled into a scratch folder; empty when it cannot be made. The caller removes the folder.
std::string CompilePagesEditorDescription(const std::filesystem::path& dir) {
    std::string model = testkit::ReadHostFile(testkit::SourceDir() + "/data/q8450n/WDRX7T_D.xpds");
    const std::string from = "pair CopyProtect \"Driver\"\n  pair CopyProtect_DlgType \"DriverTYPE3\"";
    const size_t at = model.find(from);
    if (at == std::string::npos)
        return std::string();
    model.replace(at, from.size(), "pair CopyProtect \"Enable\"\n  pair CopyProtect_DlgType \"TYPE1\"");
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    {
        std::ofstream out(dir / "model.xpds", std::ios::binary);
        out << model;
    }
    const std::string xpd = (dir / "WDRX7T_D.XPD").string();
    const std::string command = std::string(BENCH_XPDC) + " '" + (dir / "model.xpds").string() + "' '" +
                                testkit::SourceDir() + "/data/q8450n/WDRX7T_D.ui.xpds' -o '" + xpd +
                                "' > /dev/null 2>&1";
    return std::system(command.c_str()) == 0 ? xpd : std::string();
}

// A page bench on that description, the Watermark/Overlay page open as the editor's owner.
class CopyProtectBench {
public:
    CopyProtectBench()
        : dir_(std::filesystem::temp_directory_path() / ("wdrx7t-bench-cp-" + std::to_string(getpid()))),
          bench_(CompilePagesEditorDescription(dir_)) {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
        if (!bench_.Ready())
            return;
        bench_.Dev()->bCopyProtect = 1;
        bench_.Dev()->bStamp = 1;
        open_ = reinterpret_cast<PFN_OPEN>(GetProcAddress(bench_.Probe(), "Probe_OpenStampDialog"));
        sheet_ = bench_.Open(190, "Prc_DocWOProc");
        page_ = sheet_ ? testkit::Ui::CurrentPage(sheet_) : nullptr;
    }
    ~CopyProtectBench() {
        if (sheet_)
            DestroyWindow(sheet_);
    }
    bool ReadyFor(benchmark::State& state) const {
        const bool ready = bench_.Ready() && open_ && page_ && GetCmnDcFeatures().nCopyProtect == 1;
        if (!ready)
            state.SkipWithError("the description, the probe build or the page cannot be had");
        return ready;
    }
    // The editor with its pages, the actions run in it, then Cancel; the launcher's answer.
    INT_PTR Run(std::vector<testkit::UiAction> actions) {
        bench_.Ui().Script(2124, std::move(actions), IDCANCEL);
        return open_(2124, 0, page_, bench_.Ctx());
    }
    PageBench& Bench() { return bench_; }

private:
    typedef INT_PTR(WINAPI* PFN_OPEN)(INT, BYTE, HWND, LPCPROPSHEETPAGEW);
    std::filesystem::path dir_;
    PageBench bench_;
    PFN_OPEN open_ = nullptr;
    HWND sheet_ = nullptr, page_ = nullptr;
};

HWND TabPage(HWND hDlg, int i) {
    TCITEMW item{};
    item.mask = TCIF_PARAM;
    SendDlgItemMessageW(hDlg, 2125, TCM_GETITEMW, i, reinterpret_cast<LPARAM>(&item));
    return reinterpret_cast<HWND>(item.lParam);
}

} // namespace

// The copy-protect editor with pages opened from the Watermark/Overlay page and cancelled: the host, both
// pages made (the print items' constraint pass and fills, the composite page's six lists), the backup, and
// Cancel restoring the settings.
void BM_CopyProtectPagesOpen(benchmark::State& state) {
    CopyProtectBench cp;
    if (!cp.ReadyFor(state))
        return;
    for (auto _ : state) {
        bool pages = false;
        const INT_PTR n = cp.Run({[&](testkit::Ui&, HWND d) { pages = TabPage(d, 0) && TabPage(d, 1); }});
        if (n != 2 || !pages) {
            state.SkipWithError("the editor did not open with both pages");
            return;
        }
    }
}
BENCHMARK(BM_CopyProtectPagesOpen)->Unit(benchmark::kMillisecond);

// One change of the composite page's effect list (emboss the text, then the background) inside the open
// editor: the page's handler with DoConstraints for 2151 and the enable rules.
void BM_CopyProtectPagesEffectChange(benchmark::State& state) {
    CopyProtectBench cp;
    if (!cp.ReadyFor(state))
        return;
    bool followed = true;
    cp.Run({[&](testkit::Ui& ui, HWND d) {
        ui.Select(d, 2125, 1);
        HWND page = TabPage(d, 1);
        HWND combo = page ? GetDlgItem(page, 2151) : nullptr;
        if (!combo || SendMessageW(combo, CB_GETCOUNT, 0, 0) < 2) {
            state.SkipWithError("the composite page has no effect list");
            return;
        }
        bool toSecond = true;
        for (auto _ : state) {
            SendMessageW(combo, CB_SETCURSEL, toSecond ? 1 : 0, 0);
            SendMessageW(page, WM_COMMAND, MAKEWPARAM(2151, CBN_SELENDOK), reinterpret_cast<LPARAM>(combo));
            ui.Pump();
            followed = followed && cp.Bench().Dev()->nPattern == (toSecond ? 1 : 0);
            toSecond = !toSecond;
        }
    }});
    if (!followed)
        state.SkipWithError("the effect did not follow the list");
}
BENCHMARK(BM_CopyProtectPagesEffectChange)->Unit(benchmark::kMillisecond);

// ---- The Configure page of the device sheet --------------------------------------------------------------

// The Configure page (template 102) on a printer installed on an emulated Q8450N's port: its device options
// are the description's defaults with automatic acquisition on, so every activation reads the printer.
class ConfigureBench {
public:
    explicit ConfigureBench(PageBench& bench) : bench_(bench) {
        q8450n::State st;
        st.memory = 4ull << 30;
        st.options = {"LOWER TRAY 3"};
        st.trays = {{"TRAY1", "A4", "RECYCLED", "", "", "", ""}};
        device_ = std::make_unique<testkit::EmulatedPrinter>(st, "cfgbench_" + std::to_string(getpid()));
        testkit::PrinterSetup setup;
        setup.driverDir = testkit::DriverDir();
        setup.tcp = true;
        setup.portNumber = device_->Port();
        std::string message;
        if (!device_->Running() || testkit::InstallPrinter(setup, &message) != 0) {
            why_ = "the printer on the emulated port cannot be installed: " + message;
            return;
        }
        std::u16string queue = testkit::QueueNameOf(setup);
        // An administrator configures the printer.
        bench.Machine().Set("admin", "1");
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
        if (!OpenPrinterW(queue.data(), &printer_, &defaults)) {
            why_ = "the printer cannot be opened";
            return;
        }
        bench.UsePrinter(printer_);
        PDEVOPTION pOpt = LoadDefaultDevOption(bench.Ctx());
        if (!pOpt) {
            why_ = "the sheet has no device options";
            return;
        }
        pOpt->nAutoAcquisition = 1;
    }
    ~ConfigureBench() {
        bench_.UsePrinter(nullptr);
        if (printer_)
            ClosePrinter(printer_);
    }
    bool ReadyFor(benchmark::State& state) const {
        if (!why_.empty())
            state.SkipWithError(why_.c_str());
        return why_.empty();
    }
    // Whether the last activation read the printer.
    bool Read() const {
        PSHEETWORK pWork = UiGetSheetWork(bench_.Ctx());
        return pWork && SheetWork_Read<INT>(pWork, SHEETWORK_DEV_OPTIONSREAD) != 0;
    }
    PDEVOPTION Opt() const { return UiGetDevOption(bench_.Ctx()); }

private:
    PageBench& bench_;
    std::unique_ptr<testkit::EmulatedPrinter> device_;
    HANDLE printer_ = nullptr;
    std::string why_;
};

// The device sheet opened on Configure: creation, the activation's read of the emulated printer (its
// options, tray paper and web service), the merges, the constraint pass and the fills; then destroyed.
void BM_ConfigureOpenSheet(benchmark::State& state) {
    PageBench bench(std::string(), true);
    if (!bench.ReadyFor(state))
        return;
    ConfigureBench cfg(bench);
    if (!cfg.ReadyFor(state))
        return;
    for (auto _ : state) {
        HWND sheet = bench.Open(102, "Prc_PrnDeviceOptionProc");
        const bool read = sheet && cfg.Read();
        if (!read) {
            if (sheet)
                DestroyWindow(sheet);
            state.SkipWithError("the sheet cannot be made or did not read the printer");
            return;
        }
        DestroyWindow(sheet);
        bench.Ui().Pump();
    }
}
BENCHMARK(BM_ConfigureOpenSheet)->Unit(benchmark::kMillisecond);

// One option value change on the open page (the memory row's two values in turn): the value's store, the
// handler's DoConstraints for 1081, the hints and the option list's refill.
void BM_ConfigureOptionChange(benchmark::State& state) {
    PageBench bench(std::string(), true);
    if (!bench.ReadyFor(state))
        return;
    ConfigureBench cfg(bench);
    if (!cfg.ReadyFor(state))
        return;
    HWND sheet = nullptr;
    HWND page = bench.OpenPage(state, 102, "Prc_PrnDeviceOptionProc", &sheet);
    if (!page)
        return;
    HWND list = GetDlgItem(page, 1078), combo = GetDlgItem(page, 1081);
    INT row = -1;
    for (LRESULT i = 0, n = SendMessageW(list, LB_GETCOUNT, 0, 0); i < n && row < 0; i++) {
        WCHAR text[128] = {};
        if (SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0) < 128)
            SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        if (std::u16string(text).rfind(u"Memory\t", 0) == 0)
            row = static_cast<INT>(i);
    }
    if (row < 0) {
        DestroyWindow(sheet);
        state.SkipWithError("the page lists no memory option");
        return;
    }
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(1078, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    const LONG slot = static_cast<LONG>(SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(row), 0));
    if (SendMessageW(combo, CB_GETCOUNT, 0, 0) < 2 || slot < 0 ||
        slot >= static_cast<LONG>(DEVOPTION_MAX_OPTIONS)) {
        DestroyWindow(sheet);
        state.SkipWithError("the memory option has fewer than two values");
        return;
    }
    bool followed = true, toSecond = true;
    for (auto _ : state) {
        SendMessageW(combo, CB_SETCURSEL, toSecond ? 1 : 0, 0);
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(1081, CBN_SELENDOK), reinterpret_cast<LPARAM>(combo));
        bench.Ui().Pump();
        followed = followed && cfg.Opt()->nOptionIndex[slot] == (toSecond ? 1 : 0);
        toSecond = !toSecond;
    }
    if (!followed)
        state.SkipWithError("the option did not follow the value list");
    DestroyWindow(sheet);
}
BENCHMARK(BM_ConfigureOptionChange)->Unit(benchmark::kMillisecond);

// ---- The sheets' paper lists -----------------------------------------------------------------------------

// Both paper lists as a document sheet's first page builds them and its last page frees them: the printer's
// custom-paper record read, the spooler's forms enumerated and checked, the PaperSize list (the model's
// papers, the custom papers, the accepted forms) and the OutPaperSize list, attached to the constraint
// engine. The installed printer holds 10 custom papers and 50 forms of the user's.
void BM_SheetPaperLists10Custom50Forms(benchmark::State& state) {
    PageBench bench;
    if (!bench.ReadyFor(state))
        return;
    testkit::PrinterSetup setup;
    setup.driverDir = testkit::DriverDir();
    std::string message;
    bench.Machine().Set("admin", "1");
    if (testkit::InstallPrinter(setup, &message) != 0) {
        state.SkipWithError(("the printer cannot be installed: " + message).c_str());
        return;
    }
    std::u16string queue = testkit::QueueNameOf(setup);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    if (!OpenPrinterW(queue.data(), &printer, &defaults)) {
        state.SkipWithError("the printer cannot be opened");
        return;
    }
    bench.UsePrinter(printer);
    PDEVOPTION pOpt = LoadDefaultDevOption(bench.Ctx());
    bool ready = pOpt != nullptr;
    if (pOpt)
        pOpt->nUseServerForm = 1;
    // Ten custom papers from 100 x 150 mm up, and fifty forms of sizes inside the user-paper ranges.
    CUSTOMPAPERDATA custom;
    std::memset(&custom, 0, sizeof(custom));
    custom.nCount = CUSTOMPAPER_COUNT;
    for (INT i = 0; i < CUSTOMPAPER_COUNT; i++) {
        CUSTOMPAPER& c = custom.Papers[i];
        const std::u16string name = u"Custom " + testkit::W(std::to_string(i + 1));
        std::memcpy(c.szName, name.data(), name.size() * sizeof(char16_t));
        c.nWidth = 100000 + i * 10000;
        c.nLength = 150000 + i * 10000;
        c.nImageLeft = c.nImageTop = 4200;
        c.nImageRight = c.nWidth - 4200;
        c.nImageBottom = c.nLength - 4200;
        c.nPaperId = static_cast<SHORT>(512 + i);
    }
    ready = ready && SetPrinterDataW(printer, const_cast<LPWSTR>(u"CustomPaperData"), REG_BINARY,
                                     reinterpret_cast<LPBYTE>(&custom), sizeof(custom)) == ERROR_SUCCESS;
    for (INT i = 0; ready && i < 50; i++) {
        std::u16string name = u"Form " + testkit::W(std::to_string(i + 1));
        FORM_INFO_1W form{};
        form.pName = name.data();
        form.Size = {static_cast<LONG>(95000 + i * 2000), static_cast<LONG>(160000 + i * 2000)};
        form.ImageableArea = {0, 0, form.Size.cx, form.Size.cy};
        ready = AddFormW(printer, 1, reinterpret_cast<LPBYTE>(&form)) != FALSE;
    }
    if (!ready) {
        bench.UsePrinter(nullptr);
        ClosePrinter(printer);
        state.SkipWithError("the custom papers or the forms cannot be stored");
        return;
    }
    INT nPaper = 0, nOut = 0;
    for (auto _ : state) {
        CustPaper_BuildSheetLists(bench.Ctx());
        nPaper = CustPaper_GetPaperSizeCount(bench.Ctx());
        nOut = CustPaper_GetOutPaperSizeCount(bench.Ctx());
        CustPaper_FreeSheetLists(bench.Ctx());
    }
    bench.UsePrinter(nullptr);
    ClosePrinter(printer);
    // Every custom paper and form is in the PaperSize list.
    INT nModel = 0;
    while (GetCmnDcData()->pPaperSize[nModel].head.szKey[0] != 0)
        nModel++;
    if (nPaper < nModel + CUSTOMPAPER_COUNT + 50)
        state.SkipWithError("the PaperSize list lacks custom papers or forms");
    state.counters["papers"] = nPaper;
    state.counters["output sizes"] = nOut;
}
BENCHMARK(BM_SheetPaperLists10Custom50Forms)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
