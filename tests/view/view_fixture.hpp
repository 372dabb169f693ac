// The page view's pictures as the probe build of the UI procedure library (tests/ustart) draws them: a
// folder with the probe, the description (the built one or a variant compiled from the sources with a few
// feature settings changed) and an image library, either the id-coded one of tests/view/idres, whose
// pictures name their ids by their colours, or the real WDRX7T_R.
#pragma once

#include <gtest/gtest.h>

#include <testkit/fixture.hpp>
#include <testkit/gdi.hpp>
#include <testkit/machine.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include <windows.h>

#include "devmode/sheet_fixture.hpp"
#include "ustart/ustart_fixture.hpp"
#include "ustart/probe/probe_view.h"

namespace viewtest {

// ---- The id-coded colours (tests/view/idres/make_idres.py)
// --------------------------------------------------
inline COLORREF ColourOf(UINT id) {
    const UINT r = 64 + (id >> 7), g = 2 * (id & 127) + 1;
    return RGB(r, g, (3 * r + 5 * g + 45) & 255);
}

// The id whose flat colour the pixel has; 0 for any other colour.
inline UINT IdOf(COLORREF c) {
    const UINT r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
    if (r < 64 || r > 191 || (g & 1) == 0 || b != ((3 * r + 5 * g + 45) & 255))
        return 0;
    return ((r - 64) << 7) | ((g - 1) / 2);
}

inline UINT IdAt(const testkit::Picture& p, int x, int y) {
    if (x < 0 || y < 0 || x >= p.width || y >= p.height)
        return 0;
    return IdOf(p.At(x, y));
}

// The bounding rectangle of the pixels of a picture's colour (within a region); empty when none shows.
inline RECT BoundsOf(const testkit::Picture& p, UINT id, RECT within = {0, 0, 1 << 20, 1 << 20}) {
    RECT r = {0, 0, 0, 0};
    bool any = false;
    const COLORREF c = ColourOf(id);
    for (int y = std::max<LONG>(0, within.top); y < std::min<LONG>(p.height, within.bottom); y++) {
        for (int x = std::max<LONG>(0, within.left); x < std::min<LONG>(p.width, within.right); x++) {
            if (p.At(x, y) != c)
                continue;
            if (!any)
                r = {x, y, x + 1, y + 1};
            r.left = std::min<LONG>(r.left, x);
            r.top = std::min<LONG>(r.top, y);
            r.right = std::max<LONG>(r.right, x + 1);
            r.bottom = std::max<LONG>(r.bottom, y + 1);
            any = true;
        }
    }
    return r;
}

// The id of an AND-only picture drawn at (x, y) with size w × h: its whole outline black and its id in
// black dots along the row at a third of its height (down the column at a third of its width
// for a narrow one); 0 when the outline is not there (1 for a picture too
// small to carry its id).
inline UINT AndIdAt(const testkit::Picture& p, int x, int y, int w, int h) {
    auto black = [&](int px, int py) {
        return px >= 0 && py >= 0 && px < p.width && py < p.height && p.At(px, py) == RGB(0, 0, 0);
    };
    for (int i = 0; i < w; i++) {
        if (!black(x + i, y) || !black(x + i, y + h - 1))
            return 0;
    }
    for (int j = 0; j < h; j++) {
        if (!black(x, y + j) || !black(x + w - 1, y + j))
            return 0;
    }
    const bool row = w >= 18 && h >= 5, column = !row && h >= 18 && w >= 5;
    if (!row && !column)
        return 1;
    UINT id = 0;
    for (int bit = 0; bit < 14; bit++) {
        if (row ? black(x + 2 + bit, y + h / 3) : black(x + w / 3, y + 2 + bit))
            id |= 1u << bit;
    }
    return id;
}

inline std::string Str(const RECT& r) {
    char s[80];
    std::snprintf(s, sizeof(s), "(%ld, %ld, %ld, %ld)", static_cast<long>(r.left), static_cast<long>(r.top),
                  static_cast<long>(r.right), static_cast<long>(r.bottom));
    return s;
}

// ---- Settings -------------------------------------------------------------------------------------------
// A CoreSheet whose settings are a plain portrait A4 page with the fitting zoom.
struct ViewSheet : sheettest::CoreSheet {
    ViewSheet() {
        OEMDEV& o = *Oem();
        o.nOrientation = 1;
        o.nPaperSize = 9; // A4
        o.nOutPaperSize = 356;
        o.bScaleAuto = 1;
        o.nScale = 100;
        o.nDuplex = 1;
        o.nBinding = 15;
        o.nColorMode = 0;
    }
    OEMDEV& S() { return *Oem(); }
    // The sheet's backup settings (shown while a sub-dialog is open).
    // Offsets of the UI core record: the sheet backup at 28888, the work area at 52086.
    POEMDEV Backup() { return reinterpret_cast<POEMDEV>(record.At(28888)); }
    BYTE* Work() { return record.At(52086); }
};

// ---- The fixture ------------------------------------------------------------------------------------------
// The view rectangle of the paper preview control of the document pages.
constexpr RECT kView = {0, 0, 239, 218};

// ---- Placement rules ----------------------------------------------------------------------------------
// The inner rectangle of the view and the place of a w × h sheet picture with insets (l, t, r, b): centred
// horizontally, and vertically below the 27-pixel caption band.
constexpr RECT kInner = {kView.left + 2, kView.top + 2, kView.right - 2, kView.bottom - 2};
inline RECT SheetRect(int w, int h, RECT in) {
    const int W = kInner.right - kInner.left, H = kInner.bottom - kInner.top;
    const int x = kInner.left + (W - (w + in.left - in.right)) / 2;
    const int y = kInner.top + 27 + ((H - 27) - (h + in.top - in.bottom)) / 2;
    return {x, y, x + w, y + h};
}
inline RECT PageOf(RECT sheet, RECT in) {
    return {sheet.left + in.left, sheet.top + in.top, sheet.right - in.right, sheet.bottom - in.bottom};
}
inline RECT CentredIn(RECT r, int w, int h) {
    const int x = r.left + (r.right - r.left) / 2 - w / 2, y = r.top + (r.bottom - r.top) / 2 - h / 2;
    return {x, y, x + w, y + h};
}
inline bool Same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

enum class Images { IdCoded, IdCodedWithoutFrames, Real };

class PreviewTest : public testkit::MachineTest {
protected:
    void TearDown() override {
        if (module_ != nullptr)
            FreeLibrary(module_);
        MachineTest::TearDown();
    }
    // Loads the probe with the image library and a description whose FeatureSetting pairs are changed as
    // given ({"BookletPrint", "Disable"}, ...).
    // A second call replaces the first module.
    void Load(Images images = Images::IdCoded, const std::map<std::string, std::string>& features = {}) {
        if (module_ != nullptr)
            FreeLibrary(module_);
        module_ = nullptr;
        folder_ = Machine().Root() + "/driver";
        CreateDirectoryW(testkit::WinPath(folder_).c_str(), nullptr);
        ASSERT_TRUE(Copy(testkit::TestLibDir() + "/ustart/WDRX7T_U.DLL", "WDRX7T_U.DLL"));
        const std::string library = images == Images::IdCoded ? testkit::TestLibDir() + "/view_idres"
                                    : images == Images::IdCodedWithoutFrames
                                        ? testkit::TestLibDir() + "/view_idres_noframe"
                                        : testkit::DriverDir();
        ASSERT_TRUE(Copy(library + "/WDRX7T_R.DLL", "WDRX7T_R.DLL"));
        for (const char* name : {"WDRX7T_K.KEY", "WDRX7T__.XPD", "WDRX7T_M.XPD"})
            Copy(testkit::DriverDir() + "/" + name, name);
        if (features.empty())
            ASSERT_TRUE(Copy(testkit::DriverDir() + "/WDRX7T_D.XPD", "WDRX7T_D.XPD"));
        else
            ASSERT_TRUE(CompileVariant(features));
        module_ = LoadLibraryW(testkit::WinPath(folder_ + "/WDRX7T_U.DLL").c_str());
        ASSERT_NE(module_, nullptr) << GetLastError();
        preview_ =
            reinterpret_cast<PFN_PROBE_PAPERPREVIEW>(GetProcAddress(module_, "Probe_DrawPaperPreview"));
        override_ = reinterpret_cast<PFN_PROBE_PAPEROVERRIDE>(GetProcAddress(module_, "Probe_PaperOverride"));
        ASSERT_NE(preview_, nullptr);
        ASSERT_NE(override_, nullptr);
    }

    // The preview of a sheet drawn into a 24-bit bitmap first filled with a colour no picture has; `also`
    // sees the DC of the picture before it is freed.
    testkit::Picture Paint(ViewSheet& sheet, BOOL backup = FALSE, RECT view = kView,
                           const std::function<void(HDC)>& also = {}) {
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
        RECT all = view;
        HBRUSH fill = CreateSolidBrush(kUnpainted);
        FillRect(dc, &all, fill);
        DeleteObject(fill);
        preview_(dc, &view, sheet.Ctx(), backup);
        testkit::Picture p = testkit::Snapshot(dc);
        if (also)
            also(dc);
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
        return p;
    }
    void SetOverride(ViewSheet& sheet, UINT entry, ULONGLONG value) {
        override_(sheet.Ctx(), entry, value, TRUE);
    }
    void ClearOverride(ViewSheet& sheet, UINT entry) { override_(sheet.Ctx(), entry, 0, FALSE); }

    static constexpr COLORREF kUnpainted = RGB(255, 0, 255);

private:
    bool Copy(const std::string& from, const char* name) {
        return testkit::CopyHostFile(from, folder_ + "/" + name);
    }
    bool CompileVariant(const std::map<std::string, std::string>& features) {
        std::string main = testkit::ReadHostFile(testkit::SourceDir() + "/data/q8450n/WDRX7T_D.xpds");
        for (const auto& [key, value] : features) {
            std::string pair = "  pair " + key + " \"";
            size_t at = main.find(pair);
            if (at == std::string::npos) {
                main.insert(main.find("section FeatureSetting\n") + 23, pair + value + "\"\n");
                continue;
            }
            size_t end = main.find('\n', at);
            main.replace(at, end - at, pair + value + "\"");
        }
        // The description and its display-string part as one source.
        std::string ui = testkit::ReadHostFile(testkit::SourceDir() + "/data/q8450n/WDRX7T_D.ui.xpds");
        const std::string header = "xpd description\n";
        main.erase(0, main.find(header) + header.size());
        ui.erase(0, ui.find(header) + header.size());
        return ustart::CompileDescription(folder_, main + "\n" + ui);
    }

    std::string folder_;
    HMODULE module_ = nullptr;
    PFN_PROBE_PAPERPREVIEW preview_ = nullptr;
    PFN_PROBE_PAPEROVERRIDE override_ = nullptr;
};

} // namespace viewtest
