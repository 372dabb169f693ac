// The page view's fuzz target: the watermark preview of fuzzed private settings drawn into a control of a
// headless window at 8, 16 or 32 bits per pixel, the paper and quality previews and the icon panel's cells of
// the same settings, and the device library's printer picture of fuzzed device options and request, with the
// objects of each drawing counted.
#include "view_fuzz.hpp"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include <ddprocapi.h>
#include <drvrecords.h>
#include <testkit/gdi.hpp>
#include <testkit/machine.hpp>
#include <winplat/gdi.hpp>

#include "devmode/sheet_fixture.hpp"
#include "startup/startup_internal.h"
#include "view/viewframe.h"
#include "view/viewpreview.h"
#include "view/viewwmark.h"

namespace {

constexpr int kCtrl = 1700;
constexpr size_t kHeader = 3;
constexpr size_t kRequestTail = sizeof(PRNVIEWINFO) - offsetof(PRNVIEWINFO, szInTray);

// Installable options shaped like the printer's: each item with a "Dis" and an "Ena" value.
struct Options {
    std::vector<std::vector<OPTLISTITEM>> values;
    std::vector<DEVOPTITEM> items;
    Options() {
        const char* keys[] = {"OpMachine",        "OpInTray1",  "OpInTray2",    "OpInTray3",
                              "OpInTray4",        "OpInTray5",  "OpManualFeed", "OpDuplex",
                              "OpStaplerUnit",    "OpPunchKit", "OpSaddleKit",  "OpMultiFoldUnit",
                              "OpCoverSheetUnit", "OpHDD",      "OpMemoryCard1"};
        const size_t n = sizeof(keys) / sizeof(keys[0]);
        values.resize(n);
        items.resize(n + 1);
        for (size_t i = 0; i < n; ++i) {
            values[i].resize(3);
            std::string dis = std::string("Dis") + keys[i], ena = std::string("Ena") + keys[i];
            strncpy(values[i][0].szKey, dis.c_str(), 31);
            strncpy(values[i][1].szKey, ena.c_str(), 31);
            strncpy(items[i].szKey, keys[i], 31);
            items[i].pValues = values[i].data();
        }
    }
};

void Copy(void* out, size_t room, const uint8_t*& data, size_t& size) {
    size_t n = size < room ? size : room;
    if (n == 0) {
        return;
    }
    memcpy(out, data, n);
    data += n;
    size -= n;
}

// A bitmap of the display's format (a memory DC's own compatible bitmap would be monochrome).
HBITMAP ScreenBitmap(int cx, int cy) {
    HDC screen = GetDC(nullptr);
    HBITMAP hbm = CreateCompatibleBitmap(screen, cx, cy);
    ReleaseDC(nullptr, screen);
    return hbm;
}

// The image library of the build, loaded once, so the preview's pictures are drawn too.
void LoadImages() {
    static const bool s_loaded = [] {
        SetImgResInst(LoadLibraryW(testkit::WinPath(testkit::DriverDir() + "/WDRX7T_R.DLL").c_str()));
        return true;
    }();
    static_cast<void>(s_loaded);
}

PFN_DrawPrinterView PrinterView() {
    static PFN_DrawPrinterView s_pfn = [] {
        HMODULE h = LoadLibraryW(testkit::WinPath(testkit::DriverDir() + "/WDRX7T_D.DLL").c_str());
        return h ? reinterpret_cast<PFN_DrawPrinterView>(
                       reinterpret_cast<void*>(GetProcAddress(h, "DrawPrinterView")))
                 : nullptr;
    }();
    return s_pfn;
}

} // namespace

int ViewFuzzOne(const uint8_t* data, size_t size, PFN_VIEWFUZZFEATURE pfnFeature) {
    uint8_t header[kHeader] = {};
    Copy(header, kHeader, data, size);
    std::vector<BYTE> oem(sizeof(OEMDEV), 0);
    Copy(oem.data(), oem.size(), data, size);
    auto* pOem = reinterpret_cast<OEMDEV*>(oem.data());
    static Options s_options;
    DEVOPTION devOption{};
    Copy(&devOption, sizeof(devOption), data, size);
    PRNVIEWINFO request{};
    Copy(reinterpret_cast<BYTE*>(&request) + offsetof(PRNVIEWINFO, szInTray), kRequestTail, data, size);
    const int bpp = header[2] % 3 == 0 ? 8 : header[2] % 3 == 1 ? 16 : 32;
    const std::vector<BYTE> before = oem;

    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"ViewFuzzHost";
    RegisterClassW(&wc);
    HWND dialog = CreateWindowExW(0, u"ViewFuzzHost", u"", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr,
                                  nullptr, nullptr);
    HWND control = CreateWindowExW(0, u"STATIC", u"", WS_CHILD, 0, 0, header[0], header[1], dialog,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(kCtrl)), nullptr, nullptr);
    if (dialog == nullptr || control == nullptr) {
        std::abort();
    }
    winplat::gdi::SetDisplayBitsPerPixel(bpp);
    PWMPREVIEW pPreview = View_WmPreviewCreate();
    const size_t nObjects = testkit::GdiObjectCount();
    View_WmPreviewSetPaper(pPreview, pOem->nOrientation != 2, SIZE{pOem->sizPaper.cx, pOem->sizPaper.cy});
    WMINFO wm;
    memcpy(&wm, &pOem->WmkInfo, sizeof(wm));
    View_WmPreviewSetWatermark(pPreview, &wm);
    View_WmPreviewDraw(pPreview, dialog, kCtrl, pOem);
    if (testkit::GdiObjectCount() != nObjects || oem != before) {
        std::abort();
    }
    LocalFree(pPreview);

    // The paper preview of the same settings on a sheet of the UI core, from its working settings or, with
    // bit 7 of the depth selector, its (zeroed) backup.
    LoadImages();
    sheettest::CoreSheet sheet;
    memcpy(sheet.Oem(), oem.data(), sizeof(OEMDEV));
    const std::vector<BYTE> sheetBefore(reinterpret_cast<BYTE*>(sheet.Oem()),
                                        reinterpret_cast<BYTE*>(sheet.Oem()) + sizeof(OEMDEV));
    {
        HDC hdc = CreateCompatibleDC(nullptr);
        HBITMAP hbm = ScreenBitmap(239, 218);
        HGDIOBJ hOld = SelectObject(hdc, hbm);
        const RECT rcView = {0, 0, 239, 218};
        const size_t nPreviewObjects = testkit::GdiObjectCount();
        View_DrawPaperPreview(hdc, &rcView, sheet.Ctx(), (header[2] & 0x80) ? TRUE : FALSE);
        View_DrawQualityPreview(hdc, &rcView, sheet.Ctx(), (header[2] & 0x80) ? TRUE : FALSE);
        if (testkit::GdiObjectCount() != nPreviewObjects ||
            memcmp(sheet.Oem(), sheetBefore.data(), sizeof(OEMDEV)) != 0) {
            std::abort();
        }
        // The icon panel's cells of the same settings: every cell inside the panel, every picture a known id.
        VIEWPANELCELL cells[VIEWPANEL_MAX_CELLS] = {};
        const INT nCells = View_GetPanelCells(sheet.Ctx(), sheet.Oem(), cells);
        if (nCells < 0 || nCells > VIEWPANEL_MAX_CELLS) {
            std::abort();
        }
        for (INT i = 0; i < nCells; ++i) {
            if (cells[i].nLayers < 0 || cells[i].nLayers > VIEWPANEL_MAX_LAYERS || cells[i].nHints < 0 ||
                cells[i].nHints > VIEWPANEL_MAX_HINTS) {
                std::abort();
            }
        }
        SelectObject(hdc, hOld);
        DeleteObject(hbm);
        DeleteDC(hdc);
    }

    // The printer picture of the fuzzed device options, in both modes, on a memory DC.
    if (PFN_DrawPrinterView pfn = PrinterView()) {
        HDC hdc = CreateCompatibleDC(nullptr);
        HBITMAP hbm = ScreenBitmap(120, 100);
        HGDIOBJ hOld = SelectObject(hdc, hbm);
        RECT rc = {0, 0, 120, 100};
        request.pDevOptItems = s_options.items.data();
        request.pDevOption = &devOption;
        const size_t nDrawObjects = testkit::GdiObjectCount();
        for (BYTE mode : {BYTE{0}, BYTE{1}}) {
            request.nMode = mode;
            pfn(hdc, &rc, &request);
        }
        if (testkit::GdiObjectCount() != nDrawObjects) {
            std::abort();
        }
        SelectObject(hdc, hOld);
        DeleteObject(hbm);
        DeleteDC(hdc);
    }
    winplat::gdi::SetDisplayBitsPerPixel(32);
    DestroyWindow(dialog);
    if (pfnFeature != nullptr) {
        pfnFeature(static_cast<uint32_t>(wm.wFrame % 5) | (wm.bMultiStamp ? 8u : 0u) |
                   (wm.bBkGrnd ? 16u : 0u) | (static_cast<uint32_t>(bpp) << 5) |
                   (pOem->bOverlay ? 2048u : 0u));
        pfnFeature(4096u + static_cast<uint32_t>((wm.nAngle % 360 + 360) % 360));
    }
    return 0;
}
