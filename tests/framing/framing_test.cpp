// Printing through the installed Q8450N and the real rendering core: what a job file holds, what the device
// reports, and the life of a render context and its surface, through the printer DC and through the hooks.
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>
#include <testkit/printer.hpp>
#include <winplat/engine.hpp>
#include <winplat/spooler.hpp>

#include <windows.h>
#include <winddi.h>
#include <winspool.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <drvrecords.h>

#include "framing_fixture.hpp"
#include "render/rdpdev.h"
#include "pjlreader.h"
#include "xldecoder.h"

// The Windows headers define INT32 already; libjpeg's own definition steps aside for it.
#define XMD_H
#include <jpeglib.h>

namespace {

using namespace framingtest;
using ::testing::HasSubstr;

// A gradient picture as a baseline JPEG file.
bool WriteJpeg(const std::string& path, int width, int height) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    // The error manager is set before jpeg_create_compress because that call may itself report an
    // error. libjpeg's standard handler ends the process on a fatal error, so false comes back
    // only when the file cannot be opened.
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so the input description has to be complete before
    // this call. They leave progressive mode off, which keeps the file baseline.
    jpeg_set_defaults(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row(static_cast<size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The factors suit the 64 x 48 picture the test asks for: red runs from 0 to 63 * 4 =
            // 252 and green from 0 to 47 * 5 = 235. A picture wider than 64 or higher than 52
            // would wrap around in the 8-bit sample.
            row[static_cast<size_t>(x) * 3] = static_cast<JSAMPLE>(x * 4);
            row[static_cast<size_t>(x) * 3 + 1] = static_cast<JSAMPLE>(y * 5);
            row[static_cast<size_t>(x) * 3 + 2] = 128;
        }
        // libjpeg takes an array of row pointers. Handing over one row at a time lets the same
        // buffer serve the whole picture.
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    // Finishing writes out what libjpeg still buffers, so it has to come before the file is
    // closed.
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
    return true;
}

DWORD JobIdOf(const RDPDEV* pdev) {
    DWORD dwJobId = pdev->Device.dwJobId;
    DWORD dwKept = pdev->Xl.dwKeptJobId;
    // The id in the device part wins and the kept one is the fallback, so 0 means that both are
    // clear. The document name test relies on this: the id 17 is still found after a second start
    // with id 0.
    return dwJobId != 0 ? dwJobId : dwKept;
}

// ---- The job file ----------------------------------------------------------------------------------------

TEST_F(FramingTest, TwoPagesAreOneSessionWithAFrameEachAndAFlushPerPage) {
    // Has to come before Print, or the recorded totals would all be 0.
    CountWrites();
    std::string job = Print(Devmode(), 2, [](HDC hdc, int) {
        Rectangle(hdc, 100, 100, 2000, 2000);
        TextOutW(hdc, 300, 300, u"page", 4);
    });
    xldec::Result r = DecodeJob(job);
    CheckFrame(r, 2);
    // Each page reached the spooler when it ended.
    ASSERT_EQ(flushesAtPageEnd_.size(), 2u);
    // Totals of 1 and 2 would pass. A driver that held the first page back until the document's
    // end would record 0 here, and one that held back the second would record the same total
    // twice.
    EXPECT_GE(flushesAtPageEnd_[0], 1);
    EXPECT_GT(flushesAtPageEnd_[1], flushesAtPageEnd_[0]);
}

// `wdrx7t print` of the test page, a PNG, a JPEG and a text file with a form feed.
struct HostCase {
    const char* name;
    std::string file; // host path, or empty for the test page
    size_t pages;
};

// The parameter is an index into the list of cases, not a case itself, because the paths in the
// list depend on the machine's root, which is known only once SetUp has run.
class HostPrintTest : public FramingTest, public ::testing::WithParamInterface<int> {};

TEST_P(HostPrintTest, JobFileDecodesWhole) {
    std::string dir = Machine().Root() + "/input";
    ASSERT_TRUE(CreateDirectoryW(testkit::WinPath(dir).c_str(), nullptr));
    // The paths of the JPEG and the text file are named here before the files exist. Both are
    // written for each parameter, also when the case that runs does not read them.
    std::vector<HostCase> cases = {
        {"test page", "", 1},
        {"png", testkit::SourceDir() + "/tests/gdi/golden/test_page.png", 1},
        {"jpeg", dir + "/photo.jpg", 1},
        {"text", dir + "/letter.txt", 2},
    };
    // A small JPEG and a text file of two pages.
    ASSERT_TRUE(WriteJpeg(dir + "/photo.jpg", 64, 48));
    {
        // Binary mode keeps the carriage returns, line feeds and form feed exactly as given.
        FILE* f = std::fopen((dir + "/letter.txt").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // The form feed stands between the two lines and none follows the second, so the expected
        // count is 2 pages and not 3.
        std::fputs("first page\r\n\fsecond page\r\n", f);
        std::fclose(f);
    }
    const HostCase& c = cases[static_cast<size_t>(GetParam())];
    SCOPED_TRACE(c.name);
    // The command goes through a shell, and the single quotes keep the backslashes of the Windows
    // path and blanks in file names intact. The root is this test's own machine, so the job file
    // can be read through Host afterwards.
    std::string command = std::string(WDRX7T_HOST_EXE) + " print --root '" + Machine().Root() +
                          "' --output 'C:\\Output\\host.prn' " +
                          (c.file.empty() ? "--test-page" : "'" + c.file + "'") + " > '" + Machine().Root() +
                          "/print.txt' 2>&1";
    int rc = std::system(command.c_str());
    // The command's own output, with its error stream, is shown when it fails.
    ASSERT_EQ(rc, 0) << testkit::ReadHostFile(Machine().Root() + "/print.txt");
    std::string job = testkit::ReadHostFile(Machine().Host(u"C:\\Output\\host.prn"));
    CheckFrame(DecodeJob(job), c.pages);
    // The whole file reads as a PJL job: header, the PCL XL session, trailer.
    pjldec::Job whole = pjldec::ReadJob(std::vector<uint8_t>(job.begin(), job.end()));
    EXPECT_TRUE(whole.ok) << whole.error << "\n" << whole.Listing();
    // Checks that the job has a name at all; the text is left open.
    EXPECT_EQ(whole.Setting("JOBNAME").empty(), false);
}

// Collated copies through a printer DC without job storage: the driver makes the copies, one pass of the
// document each, and neither the header nor a page asks the printer for copies of its own.
TEST_F(FramingTest, CollatedCopiesWithoutStorageAreMadeByTheDriver) {
    std::string job = Print(Devmode([](DEVMODEW* d, OEMDEV* o) {
                                d->dmFields |= DM_COPIES | DM_COLLATE;
                                d->dmCopies = 3;
                                d->dmCollate = DMCOLLATE_TRUE;
                                o->bCollate = 1;
                                o->nCopies = 3;
                            }),
                            2);
    pjldec::Job whole = pjldec::ReadJob(std::vector<uint8_t>(job.begin(), job.end()));
    ASSERT_TRUE(whole.ok) << whole.error << "\n" << whole.Listing();
    EXPECT_EQ(whole.Setting("QTY"), "1");
    std::vector<xldec::Operation> ends = EndPages(whole.pcl);
    ASSERT_EQ(ends.size(), 6u);
    for (const auto& end : ends) {
        EXPECT_EQ(end.At(0x31).Int(), 1); // PageCopies
    }
}

// The values are the indexes of the four cases in JobFileDecodesWhole. A case added there runs
// only when its index is added here.
INSTANTIATE_TEST_SUITE_P(Inputs, HostPrintTest, ::testing::Values(0, 1, 2, 3));

// Job options reach the page frame.
TEST_F(FramingTest, JobOptionsReachBeginPageAndEndPage) {
    struct Case {
        const char* name;
        // Null leaves the core's default settings as they are.
        std::function<void(DEVMODEW*, OEMDEV*)> edit;
        int orientation; // the Orientation enumeration of BeginPage
        // These describe the sheet itself, so the landscape case expects the same 2100 x 2970 as
        // the portrait one.
        int cx, cy;      // the page's paper, 0.1 mm
        int copies;
    };
    const std::vector<Case> cases = {
        {"A4", nullptr, 0, 2100, 2970, 1},
        {"Letter",
         [](DEVMODEW* d, OEMDEV*) {
             // Letter is 8.5 x 11 inches, that is 215.9 x 279.4 mm, or 2159 x 2794 in tenths of a
             // millimetre.
             d->dmFields |= DM_PAPERSIZE;
             d->dmPaperSize = DMPAPER_LETTER;
         },
         0, 2159, 2794, 1},
        {"user size",
         [](DEVMODEW* d, OEMDEV*) {
             d->dmFields |= DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
             // 256 is DMPAPER_USER. The size then comes from the width and length fields, also in
             // 0.1 mm: 1500 x 2500 is a sheet of 150 x 250 mm.
             d->dmPaperSize = 256;
             d->dmPaperWidth = 1500;
             d->dmPaperLength = 2500;
         },
         0, 1500, 2500, 1},
        {"landscape",
         [](DEVMODEW* d, OEMDEV*) {
             d->dmFields |= DM_ORIENTATION;
             d->dmOrientation = DMORIENT_LANDSCAPE;
         },
         1, 2100, 2970, 1},
        {"rotate 180", [](DEVMODEW*, OEMDEV* o) { o->bRotate180 = 1; }, 2, 2100, 2970, 1},
        {"3 uncollated copies",
         [](DEVMODEW* d, OEMDEV* o) {
             d->dmFields |= DM_COPIES;
             d->dmCopies = 3;
             o->bCollate = 0;
             d->dmCollate = DMCOLLATE_FALSE;
         },
         0, 2100, 2970, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from freshly built settings, so one case's edit cannot reach the next.
        std::string job = Print(Devmode(c.edit), 2);
        xldec::Result r = DecodeJob(job);
        std::vector<xldec::Operation> pages = CheckFrame(r, 2);
        ASSERT_EQ(pages.size(), 2u);
        EXPECT_EQ(pages[0].At(0x28).Int(), c.orientation); // Orientation
        // A named size needs the BeginPage templates; without them the size is given in 0.1 mm.
        if (const xldec::Attribute* custom = pages[0].Find(0x2F)) {
            // The expected size is compared only on this path. The other one checks that a named
            // size was written, without looking at which.
            EXPECT_EQ(custom->value.Int(0), c.cx);
            EXPECT_EQ(custom->value.Int(1), c.cy);
        } else {
            EXPECT_NE(pages[0].Find(0x25), nullptr) << r.Listing();
        }
        // The tray is the same for both pages: MediaSource is written once.
        EXPECT_NE(pages[0].Find(0x26), nullptr);
        // The media source stays in force from page to page, so a second page from the same tray
        // has to leave it out.
        EXPECT_EQ(pages[1].Find(0x26), nullptr);
        for (const auto& end : EndPages(r)) {
            EXPECT_EQ(end.At(0x31).Int(), c.copies); // PageCopies
        }
    }
}

TEST_F(FramingTest, DocumentWithoutAPageOrAbortedWritesNothingMore) {
    // No page: no session, no byte reaches the spooler.
    CountWrites();
    {
        HDC hdc = CreateDCW(nullptr, queue_.c_str(), nullptr, nullptr);
        ASSERT_NE(hdc, nullptr);
        DOCINFOW di{sizeof(DOCINFOW), u"empty", u"C:\\Output\\empty.prn", nullptr, 0};
        ASSERT_GT(StartDocW(hdc, &di), 0);
        EXPECT_GT(EndDoc(hdc), 0); // an empty job is delivered as an empty file, not a write fault
        DeleteDC(hdc);
    }
    EXPECT_EQ(writes_, 0);
    // Existence is tested apart from the content, so that a missing file cannot pass for an empty
    // one.
    EXPECT_TRUE(std::filesystem::exists(Machine().Host(u"C:\\Output\\empty.prn")));
    EXPECT_TRUE(testkit::ReadHostFile(Machine().Host(u"C:\\Output\\empty.prn")).empty());
    // An abort after the first page: the job ends with what the first page sent.
    HDC hdc = CreateDCW(nullptr, queue_.c_str(), nullptr, nullptr);
    ASSERT_NE(hdc, nullptr);
    DOCINFOW di{sizeof(DOCINFOW), u"aborted", u"C:\\Output\\aborted.prn", nullptr, 0};
    ASSERT_GT(StartDocW(hdc, &di), 0);
    ASSERT_GT(StartPage(hdc), 0);
    ASSERT_GT(EndPage(hdc), 0);
    // The second page is open when the abort comes, which puts the abort in the middle of a page.
    ASSERT_GT(StartPage(hdc), 0);
    EXPECT_GT(AbortDoc(hdc), 0);
    DeleteDC(hdc);
    // Whatever reached the port ends with the first page: the second page and the job's end were not sent.
    std::string job = testkit::ReadHostFile(Machine().Host(u"C:\\Output\\aborted.prn"));
    // An aborted job may leave an empty file, and that passes. Whatever is left has to be exactly
    // the first page.
    if (!job.empty()) {
        xldec::Options o;
        // The decoder's session check is turned off because the stream stops before
        // CloseDataSource and EndSession.
        o.sessionStructure = false;
        xldec::Result r = xldec::Decode(XlPart(job), o);
        EXPECT_TRUE(r.ok) << r.error;
        std::vector<std::string> names = r.Names();
        ASSERT_FALSE(names.empty());
        EXPECT_EQ(names.back(), "EndPage");
        EXPECT_EQ(std::count(names.begin(), names.end(), "BeginPage"), 1);
    }
}

// ---- What the device reports -----------------------------------------------------------------------------

TEST_F(FramingTest, DeviceCapsOfAnA4Job) {
    // The vector from Devmode() is a temporary that lives until the end of this statement, which
    // is long enough for CreateDCW to read it.
    HDC hdc =
        CreateDCW(nullptr, queue_.c_str(), nullptr, reinterpret_cast<const DEVMODEW*>(Devmode().data()));
    ASSERT_NE(hdc, nullptr);
    // A4 at 600 dpi from the paper table: 4,961 x 7,016 dots, 99 dots of margin on every side.
    EXPECT_EQ(GetDeviceCaps(hdc, PHYSICALWIDTH), 4961);
    EXPECT_EQ(GetDeviceCaps(hdc, PHYSICALHEIGHT), 7016);
    EXPECT_EQ(GetDeviceCaps(hdc, PHYSICALOFFSETX), 99);
    EXPECT_EQ(GetDeviceCaps(hdc, PHYSICALOFFSETY), 99);
    // Both margins are taken off, leaving 4763 x 6818 dots. The hook tests below expect the same
    // printable area.
    EXPECT_EQ(GetDeviceCaps(hdc, HORZRES), 4961 - 198);
    EXPECT_EQ(GetDeviceCaps(hdc, VERTRES), 7016 - 198);
    EXPECT_EQ(GetDeviceCaps(hdc, LOGPIXELSX), 600);
    EXPECT_EQ(GetDeviceCaps(hdc, LOGPIXELSY), 600);
    // Millimetres of the printable area: (2100 - 2 x 4.2 mm) and (2970 - 2 x 4.2 mm), truncated.
    EXPECT_EQ(GetDeviceCaps(hdc, HORZSIZE), 201);
    EXPECT_EQ(GetDeviceCaps(hdc, VERTSIZE), 288);
    EXPECT_EQ(GetDeviceCaps(hdc, TECHNOLOGY), DT_RASPRINTER);
    DeleteDC(hdc);
}

// ---- Through the hooks -----------------------------------------------------------------------------------

class HookFramingTest : public FramingTest {
protected:
    void SetUp() override {
        // The installation has to come first: it gives the queue name that the printer handle is
        // opened with.
        FramingTest::SetUp();
        module_ = LoadLibraryW(testkit::WinPath(testkit::DriverDir() + "/WDRX7T_X.DLL").c_str());
        ASSERT_NE(module_, nullptr);
        auto query =
            reinterpret_cast<PFN_QueryFunctionTblPtr>(GetProcAddress(module_, "QueryFunctionTblPtr"));
        ASSERT_NE(query, nullptr);
        ASSERT_EQ(query(table_, 32), 32u);
        ASSERT_TRUE(OpenPrinterW(queue_.data(), &printer_, nullptr));
    }
    void TearDown() override {
        // SetUp may have stopped at any of its assertions, so each handle is checked. Both are
        // released before the base class takes the machine down.
        if (printer_ != nullptr) {
            ClosePrinter(printer_);
        }
        if (module_ != nullptr) {
            FreeLibrary(module_);
        }
        FramingTest::TearDown();
    }
    // Finds a hook by its index and casts it to the caller's type. The cast is unchecked, so F
    // must be the DDI type that belongs to iFunc. An absent hook is recorded as a test failure and
    // gives null.
    template <typename F> F Hook(ULONG iFunc) const {
        for (const DRVFN& fn : table_) {
            if (fn.iFunc == iFunc) {
                return reinterpret_cast<F>(fn.pfn);
            }
        }
        ADD_FAILURE() << "no hook " << iFunc;
        return nullptr;
    }
    // Makes a render context in the order the graphics engine uses: a device, DrvEnablePDEV, then
    // DrvCompletePDEV. The new device replaces the one in hdev_, so a test with two contexts has
    // to save the first handle. When no context comes back, the device still exists and the test
    // has to delete it.
    RDPDEV* Enable(const std::vector<BYTE>& dm, ULONG cjCaps = sizeof(GDIINFO), GDIINFO* pGdi = nullptr,
                   ULONG cjDev = sizeof(DEVINFO), DEVINFO* pDev = nullptr) {
        GDIINFO gdi{};
        DEVINFO dev{};
        HSURF patterns[HS_DDI_MAX] = {};
        hdev_ = winplat::engine::CreateDevice();
        WCHAR port[] = u"C:\\Output\\hooks.prn";
        auto enable = Hook<PFN_DrvEnablePDEV>(INDEX_DrvEnablePDEV);
        // The DDI takes a non-const DEVMODE, hence the const_cast. Buffers the caller did not give
        // are replaced by local ones, whose content is dropped on return.
        DHPDEV dh =
            enable(dm.empty() ? nullptr : const_cast<DEVMODEW*>(reinterpret_cast<const DEVMODEW*>(dm.data())),
                   port, HS_DDI_MAX, patterns, cjCaps, reinterpret_cast<ULONG*>(pGdi ? pGdi : &gdi), cjDev,
                   pDev ? pDev : &dev, hdev_, queue_.data(), printer_);
        if (dh != nullptr) {
            // The device has to know its context and default palette before the driver is told the
            // engine's handle. Surfaces made later are associated with that handle.
            winplat::engine::SetDevicePdev(hdev_, dh, (pDev ? pDev : &dev)->hpalDefault);
            Hook<PFN_DrvCompletePDEV>(INDEX_DrvCompletePDEV)(dh, hdev_);
        }
        return reinterpret_cast<RDPDEV*>(dh);
    }
    // Undoes Enable in reverse, the context before its device. It deletes the device in hdev_, so
    // that must be the one pdev was made with.
    void Disable(RDPDEV* pdev) {
        Hook<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)(reinterpret_cast<DHPDEV>(pdev));
        winplat::engine::DeleteDevice(hdev_);
    }

    HMODULE module_ = nullptr;
    // The pointers in here are valid as long as module_ stays loaded.
    DRVFN table_[32] = {};
    HANDLE printer_ = nullptr;
    // The engine device of the latest Enable call.
    HDEV hdev_ = nullptr;
};

TEST_F(HookFramingTest, GdiInfoAndDevInfoOfTheJob) {
    GDIINFO gdi{};
    DEVINFO dev{};
    RDPDEV* pdev = Enable(Devmode(), sizeof(gdi), &gdi, sizeof(dev), &dev);
    ASSERT_NE(pdev, nullptr);
    EXPECT_EQ(gdi.ulVersion, 0x400u);
    EXPECT_EQ(gdi.szlPhysSize.cx, 4961);
    EXPECT_EQ(gdi.szlPhysSize.cy, 7016);
    // The printable width: 4961 - 2 * 99 = 4763.
    EXPECT_EQ(gdi.ulHorzRes, 4763u);
    EXPECT_EQ(gdi.cBitsPixel, 24u);
    EXPECT_EQ(gdi.flTextCaps, 0x419u);
    EXPECT_EQ(gdi.denStyleStep, 12);
    EXPECT_EQ(gdi.flHTFlags, static_cast<ULONG>(HT_FLAG_HAS_BLACK_DYE));
    EXPECT_EQ(gdi.ulHTPatternSize, static_cast<ULONG>(HT_PATSIZE_8x8_M));
    EXPECT_EQ(gdi.ciDevice.Red.x, 6810);
    EXPECT_EQ(gdi.ciDevice.MagentaInYellowDye, 248);
    // Journaling is off unless the device settings spool EMF; the five drawing capabilities always.
    FLONG caps = dev.flGraphicsCaps;
    // The mask 0x11D has five bits set: 0x100, 0x10, 0x8, 0x4 and 0x1. Other bits, the journaling
    // one among them, may have either value here.
    EXPECT_EQ(caps & 0x11D, 0x11Du);
    EXPECT_NE(dev.hpalDefault, nullptr);
    EXPECT_EQ(dev.iDitherFormat, static_cast<ULONG>(BMF_24BPP));
    // A negative height is a character height in dots: 100 dots at 600 dpi are a sixth of an inch,
    // or 12 points.
    EXPECT_EQ(dev.lfDefaultFont.lfHeight, -100);
    EXPECT_EQ(dev.lfAnsiVarFont.lfHeight, -100);
    EXPECT_EQ(std::u16string(dev.lfAnsiFixFont.lfFaceName), u"Courier");
    EXPECT_EQ(dev.lfDefaultFont.lfCharSet, SHIFTJIS_CHARSET);
    Disable(pdev);
}

TEST_F(HookFramingTest, JournalingRulesOfTheCallingProcess) {
    struct Case {
        const char* image;
        bool watermark;
        bool journalOff; // GCAPS_DONTJOURNAL, when the device settings do not spool EMF
    };
    // Journaling is left on just for splwow64 with a watermark. That case is spelled in lower
    // case, so the name has to match whatever its case: a strict comparison would treat it like
    // EXCEL.EXE and turn journaling off.
    const Case cases[] = {
        {"EXCEL.EXE", true, true},
        {"SPLWOW64.EXE", false, true},
        {"splwow64.exe", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        // The image name has to be set before Enable, which is where the capabilities are decided.
        Machine().Set("image", c.image);
        DEVINFO dev{};
        RDPDEV* pdev = Enable(Devmode([&](DEVMODEW*, OEMDEV* o) { o->bWmk = c.watermark ? 1 : 0; }),
                              sizeof(GDIINFO), nullptr, sizeof(dev), &dev);
        ASSERT_NE(pdev, nullptr);
        SHORT nEmfSpool = pdev->JobDevmode.DevDMode.DevOption.nEmfSpool;
        bool off = (dev.flGraphicsCaps & GCAPS_DONTJOURNAL) != 0;
        // Both conditions must hold for the flag to be expected. With a nonzero nEmfSpool the flag
        // has to be absent in all three cases.
        EXPECT_EQ(off, c.journalOff && nEmfSpool == 0);
        // Stricter than the mask test above: apart from the journaling flag, no bit outside 0x11D
        // may be set.
        EXPECT_EQ(dev.flGraphicsCaps & ~static_cast<FLONG>(GCAPS_DONTJOURNAL), 0x11Du);
        Disable(pdev);
    }
    Machine().Unset("image");
}

TEST_F(HookFramingTest, LandscapeMonoAndShortBuffers) {
    struct Case {
        const char* name;
        BYTE byRotation;
        DWORD dwDirection;
    };
    for (const Case& c :
         {Case{"turned 90", 0, RDBAND_LANDSCAPE90}, Case{"turned 270", 1, RDBAND_LANDSCAPE270}}) {
        SCOPED_TRACE(c.name);
        GDIINFO gdi{};
        RDPDEV* pdev = Enable(Devmode([&](DEVMODEW* d, OEMDEV* o) {
                                  d->dmFields |= DM_ORIENTATION;
                                  d->dmOrientation = DMORIENT_LANDSCAPE;
                                  o->byRenderOption = c.byRotation;
                              }),
                              sizeof(gdi), &gdi);
        ASSERT_NE(pdev, nullptr);
        // Width and height are those of the portrait sheet exchanged, and the printable width
        // follows as 7016 - 198 = 6818. The two turns differ in the band direction alone.
        EXPECT_EQ(gdi.szlPhysSize.cx, 7016);
        EXPECT_EQ(gdi.szlPhysSize.cy, 4961);
        EXPECT_EQ(gdi.ulHorzRes, 6818u);
        EXPECT_EQ(gdi.ptlPhysOffset.x, 99);
        DWORD dir = pdev->Device.dwBandDirection;
        EXPECT_EQ(dir, c.dwDirection);
        Disable(pdev);
    }
    // One bit per pixel.
    GDIINFO gdi{};
    RDPDEV* pdev = Enable(Devmode([](DEVMODEW*, OEMDEV* o) { o->nBitsPixel = 1; }), sizeof(gdi), &gdi);
    ASSERT_NE(pdev, nullptr);
    EXPECT_EQ(gdi.cBitsPixel, 1u);
    // The colour count does not follow the depth: 256 is expected although the device has one bit
    // per pixel.
    EXPECT_EQ(gdi.ulNumColors, 256u);
    Disable(pdev);
    // A 100-byte buffer gets 100 bytes, nothing beyond.
    std::vector<BYTE> buf(sizeof(GDIINFO), 0xAB);
    pdev = Enable(Devmode(), 100, reinterpret_cast<GDIINFO*>(buf.data()));
    ASSERT_NE(pdev, nullptr);
    EXPECT_EQ(reinterpret_cast<GDIINFO*>(buf.data())->ulVersion, 0x400u);
    for (size_t i = 100; i < buf.size(); ++i) {
        ASSERT_EQ(buf[i], 0xAB) << i;
    }
    Disable(pdev);
}

TEST_F(HookFramingTest, OneDeviceSurfaceWithOneBandAndTheBandingBitmapLayout) {
    RDPDEV* pdev = Enable(Devmode());
    ASSERT_NE(pdev, nullptr);
    auto enableSurface = Hook<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface);
    auto disableSurface = Hook<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface);
    HSURF hsurf = enableSurface(reinterpret_cast<DHPDEV>(pdev));
    ASSERT_NE(hsurf, nullptr);
    EXPECT_EQ(pdev->Device.cBands, 1u);
    EXPECT_EQ(pdev->Device.bBanding, 0u);
    RDBAND band = pdev->Device.aBands[0];
    // The single band covers the whole printable area, 4763 x 6818 dots, so banding stays off.
    EXPECT_EQ(band.cxVisible, 4763);
    EXPECT_EQ(band.cyVisible, 6818);
    EXPECT_EQ(band.lFlags, RDBANDF_DRAW);
    // One context serves the three surfaces of this test, so each is disabled before the next is
    // enabled.
    disableSurface(reinterpret_cast<DHPDEV>(pdev));

    // A banding bitmap of the printable width: 4,763 dots need 14,289 bytes, rounded to 14,292.
    pdev->Setting.dwSurfaceKind = RDSURFACE_BANDING;
    hsurf = enableSurface(reinterpret_cast<DHPDEV>(pdev));
    ASSERT_NE(hsurf, nullptr);
    EXPECT_EQ(pdev->Device.cbBandLine, 14292u);
    // The padded line decides the width of the band: 14292 bytes at 3 bytes a dot are 4764 dots,
    // one more than the printable 4763.
    EXPECT_EQ(pdev->Device.rcBand.right, 4764);
    disableSurface(reinterpret_cast<DHPDEV>(pdev));

    // More bands than 128 are cut to 128; banding goes on and the last band reports the end.
    pdev->Setting.dwSurfaceKind = RDSURFACE_DEVICE;
    pdev->Device.cMinBands = 500;
    pdev->Device.cMaxBands = 500;
    hsurf = enableSurface(reinterpret_cast<DHPDEV>(pdev));
    ASSERT_NE(hsurf, nullptr);
    DWORD cBands = pdev->Device.cBands;
    EXPECT_LE(cBands, 128u);
    // Worked through: 6818 / 128 is 53.3, so a band is 54 lines high, and 6818 / 54 is 126.3,
    // which makes 127 bands. Rounding the height up is why the limit of 128 is not reached.
    EXPECT_EQ(cBands, 127u); // ceil(6818 / ceil(6818 / 128))
    EXPECT_EQ(pdev->Device.bBanding, 1u);
    // The hooks are called directly, so a bare surface object carrying the context pointer stands
    // in for the engine's.
    SURFOBJ so{};
    so.dhpdev = reinterpret_cast<DHPDEV>(pdev);
    WCHAR doc[] = u"bands";
    WCHAR out[] = u"C:\\Output\\bands.prn";
    DOC_INFO_1W di{doc, out, nullptr};
    // The spooler's document is opened first, because the driver's writes need a job to go to and
    // DrvStartDoc is given its id.
    DWORD job = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&di));
    ASSERT_NE(job, 0u);
    ASSERT_TRUE(Hook<PFN_DrvStartDoc>(INDEX_DrvStartDoc)(&so, doc, job));
    ASSERT_TRUE(Hook<PFN_DrvStartPage>(INDEX_DrvStartPage)(&so));
    POINTL pt{};
    ASSERT_TRUE(Hook<PFN_DrvStartBanding>(INDEX_DrvStartBanding)(&so, &pt));
    EXPECT_EQ(pt.y, 0);
    // DrvStartBanding has already given the first band, so the loop asks for the other 126. The
    // call after the loop is the one that finds no band left.
    for (DWORD i = 1; i < cBands; ++i) {
        ASSERT_TRUE(Hook<PFN_DrvNextBand>(INDEX_DrvNextBand)(&so, &pt));
        ASSERT_GE(pt.y, 0);
    }
    ASSERT_TRUE(Hook<PFN_DrvNextBand>(INDEX_DrvNextBand)(&so, &pt));
    EXPECT_EQ(pt.x, -1);
    EXPECT_EQ(pt.y, -1);
    DWORD state = pdev->Device.dwState;
    // The last DrvNextBand ended the page by itself; no separate call to send the page is made.
    EXPECT_NE(state & RDST_PAGEENDED, 0u);
    EXPECT_EQ(state & RDST_PAGE, 0u);
    EXPECT_EQ(pdev->Device.cbSpoolFill, 0u); // flushed
    ASSERT_TRUE(Hook<PFN_DrvEndDoc>(INDEX_DrvEndDoc)(&so, 0));
    EXPECT_TRUE(EndDocPrinter(printer_));
    // The file is read after EndDocPrinter has closed the job. The 127 bands have to come out as
    // one page.
    CheckFrame(DecodeJob(testkit::ReadHostFile(Machine().Host(out))), 1);
    disableSurface(reinterpret_cast<DHPDEV>(pdev));
    Disable(pdev);
}

// A surface that cannot be made leaves nothing behind and says memory was short.
TEST_F(HookFramingTest, SurfaceFailuresAreOutOfMemory) {
    RDPDEV* pdev = Enable(Devmode());
    ASSERT_NE(pdev, nullptr);
    auto enableSurface = Hook<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface);
    for (DWORD kind : {0u, 3u}) {
        pdev->Setting.dwSurfaceKind = kind;
        // Cleared so that an error code left from an earlier call cannot satisfy the check.
        SetLastError(0);
        EXPECT_EQ(enableSurface(reinterpret_cast<DHPDEV>(pdev)), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
        HANDLE hSurface = pdev->Device.hSurface;
        // A failed call must leave neither a surface nor a spool buffer in the context, since this
        // test makes no DrvDisableSurface call to release them.
        EXPECT_EQ(hSurface, nullptr);
        EXPECT_EQ(pdev->Device.pSpoolBuffer, nullptr);
    }
    // An engine device the surface cannot be associated with.
    pdev->Setting.dwSurfaceKind = RDSURFACE_DEVICE;
    // A value that CreateDevice did not return, so the failure comes at the association, later
    // than for the kinds above.
    pdev->Device.hdev = reinterpret_cast<HANDLE>(0x1234);
    SetLastError(0);
    EXPECT_EQ(enableSurface(reinterpret_cast<DHPDEV>(pdev)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    // The real device is put back before the context is torn down.
    pdev->Device.hdev = hdev_;
    Disable(pdev);
}

TEST_F(HookFramingTest, DocumentNameIsKeptCutAndTheJobIdSurvivesUntilTheEnd) {
    RDPDEV* pdev = Enable(Devmode());
    ASSERT_NE(pdev, nullptr);
    SURFOBJ so{};
    so.dhpdev = reinterpret_cast<DHPDEV>(pdev);
    auto startDoc = Hook<PFN_DrvStartDoc>(INDEX_DrvStartDoc);
    std::u16string longName(300, u'x');
    ASSERT_TRUE(startDoc(&so, longName.data(), 17));
    WCHAR kept[260];
    memcpy(kept, pdev->Device.szDocName, sizeof(kept));
    // The field holds 260 characters, the terminator included, so 259 of the 300 remain.
    EXPECT_EQ(std::u16string(kept), std::u16string(259, u'x'));
    std::u16string lined = u"Report\nsecond line";
    // The name is cut at the line break, and the job id 0 must not replace the 17 of the first
    // start.
    ASSERT_TRUE(startDoc(&so, lined.data(), 0));
    memcpy(kept, pdev->Device.szDocName, sizeof(kept));
    EXPECT_EQ(std::u16string(kept), u"Report");
    EXPECT_EQ(JobIdOf(pdev), 17u);
    ASSERT_TRUE(Hook<PFN_DrvEndDoc>(INDEX_DrvEndDoc)(&so, 0));
    // Ending the document clears both places JobIdOf looks in, so a later document does not
    // inherit the id.
    EXPECT_EQ(JobIdOf(pdev), 0u);
    Disable(pdev);
}

TEST_F(HookFramingTest, TwoContextsHoldADescriptionReferenceEachAndFreeEverything) {
    // The second round repeats everything in the same process, so that something left behind by
    // the first can show up.
    for (int cycle = 0; cycle < 2; ++cycle) {
        RDPDEV* a = Enable(Devmode());
        // The next Enable overwrites hdev_, so the first device is kept here and put back before
        // its context is disabled.
        HDEV hdevA = hdev_;
        RDPDEV* b = Enable(Devmode());
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_NE(a, b);
        auto enableSurface = Hook<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface);
        ASSERT_NE(enableSurface(reinterpret_cast<DHPDEV>(b)), nullptr);
        Hook<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)(reinterpret_cast<DHPDEV>(b));
        // At this point hdev_ still holds the second device. The first context has to outlive the
        // second one and its surface.
        Disable(b);
        hdev_ = hdevA;
        Disable(a);
    }
}

// A printer handle the spooler does not know makes no context, and takes no reference.
TEST_F(HookFramingTest, EnableFailsWithoutAPrinterName) {
    HANDLE saved = printer_;
    // Only Enable uses this handle; Devmode opens one of its own and still gets valid settings.
    printer_ = reinterpret_cast<HANDLE>(0x77);
    EXPECT_EQ(Enable(Devmode()), nullptr);
    // Enable made the engine device before the context failed, and without a context Disable
    // cannot be used to remove it.
    winplat::engine::DeleteDevice(hdev_);
    // The real handle is put back so that TearDown closes it.
    printer_ = saved;
}

// ---- The module holds the writer -------------------------------------------------------------------------

TEST(FramingModule, TheRenderingCoreDefinesTheWriterAndItsRenderCoreQuestions) {
    std::string command = "nm --defined-only '" + testkit::DriverDir() + "/WDRX7T_X.DLL' 2>/dev/null";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string symbols;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0) {
        symbols.append(buf, n);
    }
    pclose(p);
    ASSERT_FALSE(symbols.empty()) << "no symbol table";
    // Hidden in the module, but defined there (t or T), never left to a test library.
    for (const char* name : {"XlWriteBeginSession",
                             "XlWriteOpenDataSource",
                             "XlWriteBeginPage",
                             "XlWriteEndPage",
                             "XlSetPageClip",
                             "XlInitWriterState",
                             "RdGetXlJobInfo",
                             "RdGetXlColorMode",
                             "RdGetXlStopBlankPaper",
                             "RdGetXlPageGeometry",
                             "RdXlFindOptionKey",
                             "RdXlGetPaperTableSize",
                             "RdXlGetPagePaperInfo",
                             "RdGetBeginPageGroups",
                             "RdIsLargePaper",
                             "RdIsPaperFeedAllowed",
                             "RdAddOutputSides",
                             "RdAddPageSides",
                             "RdIsOddSide",
                             "RdGetPageSetup",
                             "RdSetPageSetup",
                             "GrTileCopyProtect",
                             "RdResetXlGraphicsState",
                             "PjlStartJob",
                             "PjlEndJob"}) {
        std::string mangled = "_Z" + std::to_string(strlen(name)) + name;
        bool defined = false;
        size_t at = 0;
        while ((at = symbols.find(mangled, at)) != std::string::npos) {
            size_t line = symbols.rfind('\n', at);
            line = line == std::string::npos ? 0 : line + 1;
            std::string head = symbols.substr(line, at - line);
            if (head.size() >= 3 && (head[head.size() - 2] == 't' || head[head.size() - 2] == 'T')) {
                defined = true;
            }
            at += mangled.size();
        }
        EXPECT_TRUE(defined) << name;
    }
}

} // namespace
