// The watermark preview of the watermark dialogs: one draw of a tiled, framed, turned watermark on A4 into a
// 200 x 150 control (font search excluded: the object is set up once, as the dialog does).
#include <benchmark/benchmark.h>

#include <testkit/machine.hpp>

#include <cstring>
#include <vector>

#include <windows.h>

#include <drvrecords.h>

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

} // namespace

BENCHMARK_MAIN();
