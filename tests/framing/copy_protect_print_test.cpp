// Copy protection from the printing preferences to the job: the Watermark/Overlay page of the installed
// Q8450N's sheet (DocumentPropertiesW with a prompt) with copy protection switched on and its editor driven
// as a user drives it, then a page printed with the DEVMODE the sheet returned: the PJL header read back by
// the independent reader and the pattern stream by the strict PCL XL decoder.
#include <gtest/gtest.h>
#include <testkit/ui.hpp>

#include <commctrl.h>
#include <windows.h>
#include <winspool.h>

#include <string>
#include <vector>

#include "framing_fixture.hpp"
#include "pjlreader.h"

namespace {

using namespace framingtest;

class CopyProtectPrintTest : public FramingTest {
protected:
    // The sheet over `in` with copy protection switched on and the editor's stamp and pattern picked; the
    // DEVMODE it hands back.
    std::vector<BYTE> Prompt(const std::vector<BYTE>& in, int stampItem, int patternItem) {
        testkit::Ui ui([](const std::string& s) { ADD_FAILURE() << s; });
        InitCommonControls();
        std::vector<BYTE> out(in.size());
        HANDLE printer = nullptr;
        EXPECT_TRUE(OpenPrinterW(queue_.data(), &printer, nullptr));
        ui.Script(198, {[&](testkit::Ui& u, HWND d) {
                      sawEditor_ = true;
                      u.Select(d, 2129, stampItem);
                      u.Select(d, 2155, patternItem);
                  }},
                  IDOK);
        ui.Script(0, {[&](testkit::Ui& u, HWND sheet) {
                      u.ClickTab(sheet, 4);
                      HWND page = testkit::Ui::CurrentPage(sheet);
                      ASSERT_NE(page, nullptr);
                      u.Check(page, 1164);
                      u.ClickItem(page, 1166);
                  }},
                  IDOK);
        EXPECT_EQ(DocumentPropertiesW(nullptr, printer, queue_.data(),
                                      reinterpret_cast<PDEVMODEW>(out.data()),
                                      const_cast<PDEVMODEW>(reinterpret_cast<const DEVMODEW*>(in.data())),
                                      DM_IN_BUFFER | DM_OUT_BUFFER | DM_IN_PROMPT),
                  IDOK);
        ClosePrinter(printer);
        return out;
    }
    static const OEMDEV& Oem(const std::vector<BYTE>& v) {
        return reinterpret_cast<const DRVDEVMODE*>(v.data())->OemDev;
    }
    // A monochrome picture of the device library, read through GDI: its rows' first bytes.
    struct Picture {
        std::vector<uint8_t> rows;
        LONG widthBytes = 0, height = 0;
        uint8_t First(size_t y) const { return rows[(y % static_cast<size_t>(height)) * widthBytes]; }
    };
    static Picture LibraryPicture(WORD id) {
        Picture p;
        std::u16string path = u"Z:";
        for (char ch : testkit::DriverDir() + "/WDRX7T_D.DLL")
            path.push_back(ch == '/' ? u'\\' : static_cast<char16_t>(ch));
        HMODULE h = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        EXPECT_NE(h, nullptr);
        if (!h)
            return p;
        HANDLE bitmap = LoadImageW(h, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_MONOCHROME);
        BITMAP bm{};
        if (bitmap && GetObjectW(bitmap, sizeof(bm), &bm) == sizeof(bm) && bm.bmBitsPixel == 1) {
            p.widthBytes = bm.bmWidthBytes;
            p.height = bm.bmHeight;
            p.rows.resize(static_cast<size_t>(bm.bmWidthBytes * bm.bmHeight));
            GetBitmapBits(static_cast<HBITMAP>(bitmap), static_cast<LONG>(p.rows.size()), p.rows.data());
        }
        if (bitmap)
            DeleteObject(bitmap);
        FreeLibrary(h);
        return p;
    }
    bool sawEditor_ = false;
};

TEST_F(CopyProtectPrintTest, TheEditorsStampAndPatternReachTheJob) {
    const std::vector<BYTE> out = Prompt(Devmode(), 2, 4);
    ASSERT_TRUE(sawEditor_);
    EXPECT_EQ(Oem(out).bCopyProtect, 1);
    EXPECT_EQ(Oem(out).nStampType, 0);
    EXPECT_EQ(Oem(out).nFixedStamp, 3);
    EXPECT_EQ(Oem(out).nBackPattern, 5);
    const std::string job = Print(out, 1);
    const pjldec::Job read = pjldec::ReadJob(std::vector<uint8_t>(job.begin(), job.end()));
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.Setting("ORVCOPYPROTECT"), "ON") << read.Listing();
    // The stamp lines of the settings: the stamp text on with fixed stamp 3, no date, the copy guard.
    ASSERT_EQ(Oem(out).bStamp, 1);
    ASSERT_EQ(Oem(out).bTimeDate, 0);
    ASSERT_EQ(Oem(out).nCSE_CopyProtectOp, 1);
    EXPECT_EQ(read.Setting("ORVCPSTAMP"), "ON");
    EXPECT_EQ(read.Setting("ORVCPPATTERNINDEX"), "3,0,0,0,0,0,0,0");
    EXPECT_EQ(read.Setting("ORVCPDATE"), "OFF");
    EXPECT_EQ(read.Setting("ORVCPOPERATION"), "GUARD");
    const xldec::Result decoded = DecodeJob(job);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    size_t definitions = 0;
    for (const xldec::Operation& op : decoded.ops)
        definitions += op.name == "BeginStream";
    EXPECT_EQ(definitions, 1u);
    ASSERT_EQ(decoded.streams.size(), 1u);
    EXPECT_EQ(decoded.streams[0].name, "CP0");
    // The composite method is the pattern's: left of the text, the tile's first byte of every row is the
    // background picture the editor chose (1015 of the device library) with pattern B over it.
    ASSERT_EQ(Oem(out).bCompositeMethod, 1);
    std::vector<uint8_t> rows;
    size_t rowBytes = 0;
    for (const xldec::Operation& op : decoded.streams[0].ops) {
        if (op.name == "ReadImage") {
            rows.insert(rows.end(), op.raster.begin(), op.raster.end());
            rowBytes = op.rasterRowBytes;
        }
    }
    ASSERT_GT(rowBytes, 0u);
    ASSERT_GE(rows.size(), 16 * rowBytes);
    const Picture background = LibraryPicture(1015), other = LibraryPicture(1011),
                  dots = LibraryPicture(1004);
    ASSERT_FALSE(background.rows.empty());
    ASSERT_FALSE(dots.rows.empty());
    std::vector<uint8_t> first, want, wantOther;
    for (size_t y = 0; y < 16; ++y) {
        first.push_back(rows[y * rowBytes]);
        want.push_back(static_cast<uint8_t>(background.First(y) | dots.First(y)));
        wantOther.push_back(static_cast<uint8_t>(other.First(y) | dots.First(y)));
    }
    EXPECT_EQ(first, want);
    EXPECT_NE(want, wantOther) << "the chosen background shows";
}

} // namespace
