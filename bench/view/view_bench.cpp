// The page view: one draw of the watermark dialogs' preview with a tiled, framed, turned watermark on A4 into
// a 200 x 150 control (font search excluded: the object is set up once, as the dialog does), and one repaint
// of the Basics page's paper preview.
#include <benchmark/benchmark.h>

#include <testkit/machine.hpp>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>

#include <drvrecords.h>

#include "devmode/sheet_fixture.hpp"
#include "ustart/probe/probe_view.h"
#include "view/viewwmark.h"

namespace {

constexpr int kCtrl = 1700;

void BM_WatermarkPreviewTiled(benchmark::State& state) {
    testkit::ScopedMachine machine;
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"WmBenchHost";
    RegisterClassW(&wc);
    HWND dialog = CreateWindowExW(0, u"WmBenchHost", u"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                                  nullptr, nullptr, nullptr);
    CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, 10, 10, 200, 150, dialog,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(kCtrl)), nullptr, nullptr);
    std::vector<BYTE> oem(sizeof(OEMDEV), 0);
    WMINFO wm{};
    memcpy(wm.szWmkStr, u"CONFIDENTIAL", sizeof(u"CONFIDENTIAL"));
    memcpy(wm.szFontName, u"Arial", sizeof(u"Arial"));
    wm.nStyle = 3;
    wm.wSize = 36;
    wm.crColor = RGB(255, 0, 0);
    wm.nAngle = 45;
    wm.wFrame = 2;
    wm.bBkGrnd = 1;
    wm.bMultiStamp = 1;
    memcpy(&reinterpret_cast<OEMDEV*>(oem.data())->WmkInfo, &wm, sizeof(wm));
    PWMPREVIEW preview = View_WmPreviewCreate();
    View_WmPreviewSetPaper(preview, TRUE, SIZE{2100, 2970});
    View_WmPreviewSetWatermark(preview, &wm);
    for (auto _ : state) {
        View_WmPreviewDraw(preview, dialog, kCtrl, reinterpret_cast<OEMDEV*>(oem.data()));
    }
    LocalFree(preview);
    DestroyWindow(dialog);
}
BENCHMARK(BM_WatermarkPreviewTiled)->Unit(benchmark::kMillisecond);

// One repaint of the Basics page's paper preview by the probe build of the library with the real image
// library and description: A4 portrait, 9-up booklet with saddle stitch, and a watermark on every cell.
void BM_BasicsViewRepaint(benchmark::State& state) {
    testkit::ScopedMachine machine;
    const std::string folder = machine.Root() + "/driver";
    CreateDirectoryW(testkit::WinPath(folder).c_str(), nullptr);
    const std::pair<std::string, const char*> files[] = {
        {testkit::TestLibDir() + "/ustart/WDRX7T_U.DLL", "WDRX7T_U.DLL"},
        {testkit::DriverDir() + "/WDRX7T_R.DLL", "WDRX7T_R.DLL"},
        {testkit::DriverDir() + "/WDRX7T_D.XPD", "WDRX7T_D.XPD"},
        {testkit::DriverDir() + "/WDRX7T__.XPD", "WDRX7T__.XPD"},
        {testkit::DriverDir() + "/WDRX7T_M.XPD", "WDRX7T_M.XPD"},
        {testkit::DriverDir() + "/WDRX7T_K.KEY", "WDRX7T_K.KEY"}};
    for (const auto& [from, name] : files) {
        testkit::CopyHostFile(from, folder + "/" + name);
    }
    HMODULE module = LoadLibraryW(testkit::WinPath(folder + "/WDRX7T_U.DLL").c_str());
    auto draw = module ? reinterpret_cast<PFN_PROBE_PAPERPREVIEW>(
                             reinterpret_cast<void*>(GetProcAddress(module, "Probe_DrawPaperPreview")))
                       : nullptr;
    if (draw == nullptr) {
        state.SkipWithError("the probe build of the library cannot be loaded");
        return;
    }
    sheettest::CoreSheet sheet;
    OEMDEV& o = *sheet.Oem();
    o.nOrientation = 1;
    o.nPaperSize = 9; // A4
    o.nOutPaperSize = 356;
    o.bScaleAuto = 1;
    o.nScale = 100;
    o.bNup = 1;
    o.nNup = 4;    // 9-up
    o.nDuplex = 3; // booklet
    o.nBookletOrder = 1;
    o.nBinding = 15;
    o.bStaple = 1;
    o.nStapleMode = 4; // saddle stitch
    o.bWmk = 1;
    WMINFO wm{};
    memcpy(wm.szWmkStr, u"CONFIDENTIAL", sizeof(u"CONFIDENTIAL"));
    memcpy(wm.szFontName, u"Arial", sizeof(u"Arial"));
    wm.nStyle = 1;
    wm.wSize = 72;
    wm.crColor = RGB(255, 0, 0);
    wm.nAngle = 45;
    memcpy(&o.WmkInfo, &wm, sizeof(wm));
    const RECT view = {0, 0, 239, 218};
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = view.right;
    bi.bmiHeader.biHeight = -view.bottom;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bmp);
    for (auto _ : state) {
        draw(dc, &view, sheet.Ctx(), FALSE);
    }
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
    FreeLibrary(module);
}
BENCHMARK(BM_BasicsViewRepaint)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
