// Printer DCs through the recording driver: the order of document events and DDI calls of a job, the
// drawing calls as the hooks receive them, escapes, ResetDC, failures of the driver, and `wdrx7t print`.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <testkit/fixture.hpp>
#include <testkit/printer.hpp>
#include <testkit/recording_printer.hpp>

#include <windows.h>
#include <winplat/printdc.hpp>
#include <winspool.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testing::ElementsAreArray;
using testing::HasSubstr;

// The name of a logged call: "DrvTextOut", or "DrvDocumentEvent(STARTPAGE" for events.
std::string CallName(const std::string& line) {
    size_t paren = line.find('(');
    std::string name = line.substr(0, paren);
    // Every event shares the one hook name, so the first argument is taken instead:
    // "DrvDocumentEvent(STARTPAGE, ..." gives "STARTPAGE". Without this the order tests could not
    // tell one event from another.
    if (name == "DrvDocumentEvent") {
        size_t comma = line.find(',', paren);
        return line.substr(paren + 1, comma - paren - 1);
    }
    return name;
}

std::vector<std::string> CallNames(const std::vector<std::string>& lines) {
    std::vector<std::string> names;
    for (auto& l : lines)
        names.push_back(CallName(l));
    return names;
}

// The second parameter lets calls be chained: passing the hash of A as h while hashing B gives the
// hash of A followed by B. The multiplication wraps modulo 2^64, which unsigned arithmetic
// defines.
unsigned long long Fnv1a(const std::vector<BYTE>& bytes, unsigned long long h = 0xCBF29CE484222325ull) {
    for (BYTE b : bytes)
        h = (h ^ b) * 0x100000001B3ull;
    return h;
}

std::string Hex16(unsigned long long v) {
    // Sixteen digits and the terminator need 17 characters, so 24 is enough. The zero padding
    // keeps the width fixed for comparison with the logged hashes.
    char sz[24];
    std::snprintf(sz, sizeof sz, "%016llx", v);
    return sz;
}

class PrinterDcTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        log_ = std::make_unique<testkit::CallLog>();
        std::string message;
        ASSERT_EQ(testkit::InstallRecordingPrinter(setup_, &message), 0u) << message;
    }
    void TearDown() override {
        SetEnvironmentVariableW(u"WDRX7T_RECORDER_FAIL", nullptr);
        SetEnvironmentVariableW(u"WDRX7T_RECORDER_ENDPAGE_DRAW", nullptr);
        log_.reset();
        MachineTest::TearDown();
    }
    HDC Create(const DEVMODEW* dm = nullptr) {
        return CreateDCW(nullptr, setup_.printerName.c_str(), nullptr, dm);
    }
    // A DC with a document and a page open, and the log cleared.
    HDC OpenPage() {
        HDC hdc = Create();
        EXPECT_NE(hdc, nullptr);
        DOCINFOW di{sizeof(DOCINFOW), u"page", nullptr, nullptr, 0};
        EXPECT_GT(StartDocW(hdc, &di), 0);
        EXPECT_GT(StartPage(hdc), 0);
        log_->Clear();
        return hdc;
    }
    void ClosePage(HDC hdc) {
        EXPECT_GT(EndPage(hdc), 0);
        EXPECT_GT(EndDoc(hdc), 0);
        EXPECT_TRUE(DeleteDC(hdc));
    }
    testkit::CallLog& Log() { return *log_; }
    // The graphics module stays loaded after the last DC, for the next one: the driver is disabled only
    // when the modules kept for the next DC are given up. Gives them up and tells whether that disabled it.
    bool DisabledWhenGivenUp() {
        size_t before = Log().Calls("DrvDisableDriver").size();
        winplat::printdc::DropKeptDrivers();
        return Log().Calls("DrvDisableDriver").size() == before + 1;
    }

    // Names the printer and its driver; Create uses the printer name, and the output checks derive
    // the port name from it.
    testkit::PrinterSetup setup_;
    std::unique_ptr<testkit::CallLog> log_;
};

TEST_F(PrinterDcTest, AJobCallsEventsAndHooksInWindowsOrder) {
    HDC hdc = Create();
    ASSERT_NE(hdc, nullptr) << GetLastError();
    DOCINFOW di{sizeof(DOCINFOW), u"Order test", nullptr, nullptr, 0};
    int job = StartDocW(hdc, &di);
    ASSERT_GT(job, 0);
    ASSERT_GT(StartPage(hdc), 0);
    ASSERT_TRUE(Rectangle(hdc, 10, 10, 100, 100));
    ASSERT_GT(EndPage(hdc), 0);
    ASSERT_GT(EndDoc(hdc), 0);
    ASSERT_TRUE(DeleteDC(hdc));

    auto lines = Log().Lines();
    const char* expected[] = {
        "CREATEDCPRE",          "DrvEnablePDEV", "DrvCompletePDEV",   "DrvEnableSurface", "CREATEDCPOST",
        "STARTDOCPRE",          "DrvStartDoc",   "STARTDOCPOST",      "STARTPAGE",        "DrvStartPage",
        "DrvStrokeAndFillPath", "ENDPAGE",       "DrvSendPage",       "ENDDOCPRE",        "DrvEndDoc",
        "ENDDOCPOST",           "DELETEDC",      "DrvDisableSurface", "DrvDisablePDEV"};
    EXPECT_THAT(CallNames(lines), ElementsAreArray(expected));
    EXPECT_TRUE(DisabledWhenGivenUp());
    // The buffers of the events: the devices name and DEVMODE slot, the DOCINFO, the job id.
    std::string id = std::to_string(job);
    EXPECT_THAT(lines[0], HasSubstr("hdc=null, cbIn=32, cbOut=8, device=ORVANTE Q8450N, devmode=null, ic=0, "
                                    "out=devmode slot"));
    EXPECT_THAT(lines[4], HasSubstr("hdc=set, cbIn=8"));
    EXPECT_THAT(lines[5], HasSubstr("cbIn=8, cbOut=0, doc=Order test"));
    EXPECT_THAT(lines[6], HasSubstr("DrvStartDoc(doc=Order test, job=" + id + ")"));
    EXPECT_THAT(lines[7], HasSubstr("cbIn=4, cbOut=0, job=" + id + ")"));
    EXPECT_THAT(lines[1], HasSubstr("log=C:\\Output\\ORVANTE Q8450N.prn, cPat=6, cjCaps=320, cjDevInfo=312, "
                                    "hdev=set, device=ORVANTE Q8450N, printer=set"));
    EXPECT_THAT(lines[14], HasSubstr("DrvEndDoc(flags=0)"));
    // What the driver wrote through the spooler reached the port.
    EXPECT_EQ(testkit::OutputFileBytes(testkit::PortNameOf(setup_)),
              "RECORDING JOB Order test\nPAGE 1\nEND PAGE\nEND JOB\n");
}

TEST_F(PrinterDcTest, DrawingInsideTheEndPageEventReachesTheHooksBeforeTheSendPage) {
    // Makes the recorder draw from inside its ENDPAGE handler. TearDown removes the variable.
    SetEnvironmentVariableW(u"WDRX7T_RECORDER_ENDPAGE_DRAW", u"1");
    HDC hdc = OpenPage();
    ASSERT_GT(EndPage(hdc), 0);
    // The extra path call must fall between the event and DrvSendPage: the page is still open for
    // drawing while the module handles ENDPAGE.
    EXPECT_THAT(CallNames(Log().Lines()),
                ElementsAreArray({"ENDPAGE", "DrvStrokeAndFillPath", "DrvSendPage"}));
    ASSERT_GT(EndDoc(hdc), 0);
    DeleteDC(hdc);
}

TEST_F(PrinterDcTest, AbortDocEndsTheDriversDocumentAsAborted) {
    HDC hdc = OpenPage();
    ASSERT_GT(AbortDoc(hdc), 0);
    // There is no ENDPAGE and no DrvSendPage although a page was open: an abort drops the page
    // instead of sending it.
    EXPECT_THAT(CallNames(Log().Lines()), ElementsAreArray({"ABORTDOC", "DrvEndDoc"}));
    // The flag marks the abort; a document that ends normally gets flags=0, as the order test
    // shows.
    EXPECT_THAT(Log().Lines()[1], HasSubstr("flags=1"));
    EXPECT_LE(EndDoc(hdc), 0); // no document is open any more
    DeleteDC(hdc);
}

TEST_F(PrinterDcTest, DeletingADcWithAnOpenDocumentFinishesIt) {
    HDC hdc = OpenPage();
    ASSERT_TRUE(DeleteDC(hdc));
    EXPECT_THAT(CallNames(Log().Lines()),
                ElementsAreArray({"ENDPAGE", "DrvSendPage", "ENDDOCPRE", "DrvEndDoc", "ENDDOCPOST",
                                  "DELETEDC", "DrvDisableSurface", "DrvDisablePDEV"}));
    EXPECT_TRUE(DisabledWhenGivenUp());
    EXPECT_THAT(testkit::OutputFileBytes(testkit::PortNameOf(setup_)), HasSubstr("END JOB\n"));
}

TEST_F(PrinterDcTest, DocumentAndPageCallsOutOfOrderFail) {
    HDC hdc = Create();
    ASSERT_NE(hdc, nullptr);
    // With no document open, all three calls must be refused with SP_ERROR.
    EXPECT_EQ(StartPage(hdc), SP_ERROR);
    EXPECT_EQ(EndPage(hdc), SP_ERROR);
    EXPECT_EQ(EndDoc(hdc), SP_ERROR);
    DOCINFOW di{sizeof(DOCINFOW), u"x", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(hdc, &di), 0);
    // The second StartDocW must fail without harming the first document, which the successful
    // EndDoc below confirms.
    EXPECT_EQ(StartDocW(hdc, &di), SP_ERROR);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_GT(EndDoc(hdc), 0);
    DeleteDC(hdc);
    // A memory DC is no printer.
    HDC mem = CreateCompatibleDC(nullptr);
    EXPECT_EQ(StartDocW(mem, &di), SP_ERROR);
    // Zero is the answer for an escape that is not supported, so a program probing a memory DC
    // learns that it cannot print there.
    EXPECT_EQ(ExtEscape(mem, QUERYESCSUPPORT, 0, nullptr, 0, nullptr), 0);
    DeleteDC(mem);
}

TEST_F(PrinterDcTest, ADriverThatFailsToEnableFailsCreateDcWithItsError) {
    // The two steps at which creation can fail. The later the failure, the more has to be undone.
    for (const char16_t* which : {u"EnablePDEV", u"EnableSurface"}) {
        SCOPED_TRACE(testkit::U8(which));
        // Both passes share one log, so the first pass's lines must go before the second is
        // compared.
        Log().Clear();
        SetEnvironmentVariableW(u"WDRX7T_RECORDER_FAIL", which);
        // Cleared so that the error checked below must come from this CreateDCW and not from an
        // earlier call.
        SetLastError(0);
        EXPECT_EQ(Create(), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
        auto names = CallNames(Log().Lines());
        // The module hears that no DC was made; a PDEV that was enabled is disabled again.
        if (std::u16string(which) == u"EnablePDEV")
            EXPECT_THAT(names, ElementsAreArray(
                                   {"CREATEDCPRE", "DrvEnablePDEV", "CREATEDCPOST", "DrvDisableDriver"}));
        else
            EXPECT_THAT(names, ElementsAreArray({"CREATEDCPRE", "DrvEnablePDEV", "DrvCompletePDEV",
                                                 "DrvEnableSurface", "CREATEDCPOST", "DrvDisablePDEV",
                                                 "DrvDisableDriver"}));
        // CREATEDCPOST is sent even on failure; the null hdc is how the module can tell it from
        // success.
        EXPECT_THAT(Log().Calls("DrvDocumentEvent(CREATEDCPOST").at(0), HasSubstr("hdc=null"));
    }
}

// A user-interface module without DrvDocumentEvent: the DC works and no event is sent.
TEST_F(PrinterDcTest, AModuleWithoutDocumentEventsGetsNone) {
    namespace fs = std::filesystem;
    std::string folder = Machine().Root() + "/no-events-driver";
    fs::create_directories(folder);
    for (const char* f : {"WDRX7T_G.DLL", "WDRX7T_X.DLL", "WDRX7T_D.XPD"})
        ASSERT_TRUE(testkit::CopyHostFile(testkit::RecordingDriverDir() + "/" + f, folder + "/" + f));
    ASSERT_TRUE(
        testkit::CopyHostFile(testkit::TestLibDir() + "/spool_ui/WDRX7T_C.DLL", folder + "/WDRX7T_C.DLL"));
    testkit::PrinterSetup other;
    other.printerName = u"No Events";
    other.driverName = u"No Events Driver";
    other.driverDir = folder;
    std::string message;
    ASSERT_EQ(testkit::InstallPrinter(other, &message), 0u) << message;
    HDC hdc = CreateDCW(nullptr, u"No Events", nullptr, nullptr);
    ASSERT_NE(hdc, nullptr) << GetLastError();
    DOCINFOW di{sizeof(DOCINFOW), u"quiet", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(hdc, &di), 0);
    ASSERT_GT(StartPage(hdc), 0);
    ASSERT_GT(EndPage(hdc), 0);
    ASSERT_GT(EndDoc(hdc), 0);
    ASSERT_TRUE(DeleteDC(hdc));
    EXPECT_TRUE(Log().Calls("DrvDocumentEvent").empty());
    EXPECT_THAT(CallNames(Log().Lines()),
                ElementsAreArray({"DrvEnablePDEV", "DrvCompletePDEV", "DrvEnableSurface", "DrvStartDoc",
                                  "DrvStartPage", "DrvSendPage", "DrvEndDoc", "DrvDisableSurface",
                                  "DrvDisablePDEV"}));
    EXPECT_TRUE(DisabledWhenGivenUp());
}

TEST_F(PrinterDcTest, AnUnknownPrinterGivesNoDc) {
    EXPECT_EQ(CreateDCW(nullptr, u"No Such Printer", nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
}

TEST_F(PrinterDcTest, DeviceCapsComeFromTheDriversGdiInfo) {
    DEVMODEW landscape{};
    landscape.dmSize = sizeof(DEVMODEW);
    // dmFields says which members count: without these bits the orientation and paper size set
    // below would be ignored.
    landscape.dmFields = DM_ORIENTATION | DM_PAPERSIZE;
    landscape.dmOrientation = DMORIENT_LANDSCAPE;
    landscape.dmPaperSize = DMPAPER_A4;
    struct Case {
        const DEVMODEW* dm;
        // A4 is 210 x 297 mm, which at 300 dpi is 210 / 25.4 * 300 = 2480 by 3508 pixels.
        // Landscape swaps the two.
        int horz, vert;
    } cases[] = {{nullptr, 2480, 3508}, {&landscape, 3508, 2480}};
    for (const Case& c : cases) {
        HDC hdc = Create(c.dm);
        ASSERT_NE(hdc, nullptr);
        EXPECT_EQ(GetDeviceCaps(hdc, TECHNOLOGY), DT_RASPRINTER);
        EXPECT_EQ(GetDeviceCaps(hdc, HORZRES), c.horz);
        EXPECT_EQ(GetDeviceCaps(hdc, VERTRES), c.vert);
        // The physical width equals HORZRES, so this device reports no unprintable margin across
        // the page.
        EXPECT_EQ(GetDeviceCaps(hdc, PHYSICALWIDTH), c.horz);
        EXPECT_EQ(GetDeviceCaps(hdc, LOGPIXELSX), 300);
        EXPECT_EQ(GetDeviceCaps(hdc, BITSPIXEL), 24);
        // Millimetres are pixels * 25.4 / 300, written as 254 / 3000 to stay in integers. The
        // division truncates: 2480 gives 209 and 3508 gives 297.
        EXPECT_EQ(GetDeviceCaps(hdc, HORZSIZE), c.horz * 254 / 3000);
        DeleteDC(hdc);
    }
}

TEST_F(PrinterDcTest, CreateIcEnablesThePdevButNoSurface) {
    HDC hic = CreateICW(nullptr, setup_.printerName.c_str(), nullptr, nullptr);
    ASSERT_NE(hic, nullptr);
    EXPECT_EQ(GetDeviceCaps(hic, HORZRES), 2480);
    DOCINFOW di{sizeof(DOCINFOW), u"x", nullptr, nullptr, 0};
    EXPECT_EQ(StartDocW(hic, &di), SP_ERROR);
    DeleteDC(hic);
    EXPECT_THAT(CallNames(Log().Lines()), ElementsAreArray({"CREATEDCPRE", "DrvEnablePDEV", "DrvCompletePDEV",
                                                            "CREATEDCPOST", "DELETEDC", "DrvDisablePDEV"}));
    EXPECT_TRUE(DisabledWhenGivenUp());
    EXPECT_THAT(Log().Lines()[0], HasSubstr("ic=1"));
}

TEST_F(PrinterDcTest, ResetDcMakesANewPdevAndKeepsTheDocument) {
    HDC hdc = Create();
    ASSERT_NE(hdc, nullptr);
    DOCINFOW di{sizeof(DOCINFOW), u"reset", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(hdc, &di), 0);
    // Cleared after StartDocW, so any further document call caused by the reset would show up in
    // the comparison.
    log_->Clear();
    DEVMODEW landscape{};
    landscape.dmSize = sizeof(DEVMODEW);
    // Only the orientation is marked as given. The width of 3508 expected below shows that the A4
    // paper size stays as it was.
    landscape.dmFields = DM_ORIENTATION;
    landscape.dmOrientation = DMORIENT_LANDSCAPE;
    // ResetDCW returns the same handle on success; the application goes on with the DC it has.
    EXPECT_EQ(ResetDCW(hdc, &landscape), hdc);
    // Both PDEVs exist when DrvResetPDEV is called, so the driver can carry state from the old one
    // to the new. Only then is the old one disabled, and the new surface comes last. No document
    // hook appears: the job stays open.
    EXPECT_THAT(CallNames(Log().Lines()),
                ElementsAreArray({"RESETDCPRE", "DrvEnablePDEV", "DrvCompletePDEV", "DrvResetPDEV",
                                  "DrvDisableSurface", "DrvDisablePDEV", "DrvEnableSurface", "RESETDCPOST"}));
    EXPECT_THAT(Log().Lines()[0], HasSubstr("cbIn=8, cbOut=8, devmode=set"));
    EXPECT_THAT(Log().Lines()[1], HasSubstr("orientation=2"));
    EXPECT_EQ(GetDeviceCaps(hdc, HORZRES), 3508);
    ASSERT_GT(StartPage(hdc), 0);
    EXPECT_FALSE(ResetDCW(hdc, &landscape)); // not inside a page
    // Closing normally also proves that the refused reset left the page and the document usable.
    ClosePage(hdc);
}

TEST_F(PrinterDcTest, ExtEscapeReachesDrvEscapeWithTheCallersBuffers) {
    HDC hdc = Create();
    ASSERT_NE(hdc, nullptr);
    // The two sizes differ, 5 and 8, so that swapped sizes would show up in both the result and
    // the log.
    char in[5] = {1, 2, 3, 4, 5};
    char out[8] = {};
    log_->Clear();
    // The recorder's result encodes the sizes it was given: 1000 + 5 + 8 = 1013. The same sum
    // gives 1004 and 1002 further down.
    EXPECT_EQ(ExtEscape(hdc, 0x10001, sizeof in, in, sizeof out, out), 1000 + 5 + 8);
    // The driver fills the output with 0xA0 to 0xA7. The cast matters because a plain char may be
    // signed and 0xA0 would then compare as a negative number.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(static_cast<BYTE>(out[i]), 0xA0 + i);
    // The buffer addresses are formatted as text to match the log line. Equal addresses show that
    // the driver works on the caller's own memory, not on copies.
    std::ostringstream pin, pout;
    pin << static_cast<void*>(in);
    pout << static_cast<void*>(out);
    EXPECT_THAT(CallNames(Log().Lines()), ElementsAreArray({"ESCAPE", "DrvEscape"}));
    EXPECT_THAT(Log().Lines()[0], HasSubstr("cbIn=16, cbOut=8, code=65537, cjInput=5"));
    EXPECT_EQ(Log().Lines()[1], "DrvEscape(code=65537, cjIn=5, in=" + pin.str() +
                                    ", bytes=0102030405, cjOut=8, out=" + pout.str() + ")");
    // QUERYESCSUPPORT goes to the driver as well; Escape passes other codes on without an output size.
    DWORD code = PASSTHROUGH;
    // The four bytes of code are the input and there is no output: 1000 + 4 + 0.
    EXPECT_EQ(ExtEscape(hdc, QUERYESCSUPPORT, sizeof code, reinterpret_cast<LPCSTR>(&code), 0, nullptr),
              1004);
    // Escape has no output size parameter, so the sum is 1000 + 2 + 0.
    EXPECT_EQ(Escape(hdc, PASSTHROUGH, 2, "ab", nullptr), 1002);
    DeleteDC(hdc);
}

TEST_F(PrinterDcTest, ShapesBecomeClosedPathsInFixedPoint) {
    HDC hdc = OpenPage();
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    SelectObject(hdc, red);
    ASSERT_TRUE(Rectangle(hdc, 10, 20, 110, 70));
    // The right and bottom edges are excluded: the corners are (10,20) and (109,69), in 28.4.
    auto rect = Log().Calls("DrvStrokeAndFillPath");
    ASSERT_EQ(rect.size(), 1u);
    // 28.4 means device units times 16: 109 * 16 = 1744 and 69 * 16 = 1104. The path flags add up
    // from begin 1, end 2, reset style 4 and close figure 8, giving 0xf; Béziers add 0x10.
    EXPECT_THAT(rect[0], HasSubstr("path=[{flags=0xf: 160,320 1744,320 1744,1104 160,1104}]"));
    EXPECT_THAT(rect[0], HasSubstr("stroke=solid(0x0)"));
    EXPECT_THAT(rect[0], HasSubstr("fill=solid(0xff)")); // PAL_RGB: red in the low byte
    EXPECT_THAT(rect[0], HasSubstr("options=1"));        // ALTERNATE

    // An ellipse is four Béziers; a hollow brush strokes only.
    log_->Clear();
    // With no brush to fill with, the outline goes to DrvStrokePath, and the combined hook must
    // stay unused.
    SelectObject(hdc, GetStockObject(NULL_BRUSH));
    // Less the excluded edges the box runs from 0 to 100 and from 0 to 50, so its rightmost point
    // is (100,25), or 1600,400 in 28.4.
    ASSERT_TRUE(Ellipse(hdc, 0, 0, 101, 51));
    auto ellipse = Log().Calls("DrvStrokePath");
    ASSERT_EQ(ellipse.size(), 1u);
    EXPECT_TRUE(Log().Calls("DrvStrokeAndFillPath").empty());
    // From the rightmost point (100,25), then 12 control and end points, closed.
    EXPECT_TRUE(std::regex_search(
        ellipse[0], std::regex(R"(path=\[\{flags=0x1f: 1600,400( -?\d+,-?\d+){11} 1600,400\}\])")))
        << ellipse[0];

    // Polygon with the winding mode; PolyBezier as one Bézier record of 3 points after the start.
    log_->Clear();
    // The hollow brush is still selected; without a real brush the polygon would not reach the
    // stroke-and-fill hook.
    SelectObject(hdc, red);
    SetPolyFillMode(hdc, WINDING);
    POINT tri[3] = {{0, 0}, {10, 0}, {0, 10}};
    // Three points are enough: the close flag draws the last side, so the first point is not
    // repeated in the path.
    ASSERT_TRUE(Polygon(hdc, tri, 3));
    EXPECT_THAT(Log().Calls("DrvStrokeAndFillPath").at(0),
                HasSubstr("path=[{flags=0xf: 0,0 160,0 0,160}], "));
    EXPECT_THAT(Log().Calls("DrvStrokeAndFillPath").at(0), HasSubstr("options=2"));
    log_->Clear();
    POINT curve[4] = {{0, 0}, {10, 20}, {30, 20}, {40, 0}};
    // The curve stays open, so the close bit 8 is missing: 0x17 rather than the ellipse's 0x1f.
    // The brush plays no part either.
    ASSERT_TRUE(PolyBezier(hdc, curve, 4));
    EXPECT_THAT(Log().Calls("DrvStrokePath").at(0),
                HasSubstr("path=[{flags=0x17: 0,0 160,320 480,320 640,0}]"));
    // A Bézier needs one start point plus three for each curve, so a count of 3 is refused where 4
    // was accepted.
    EXPECT_FALSE(PolyBezier(hdc, curve, 3));
    DeleteObject(red);
    ClosePage(hdc);
}

TEST_F(PrinterDcTest, LinesWithACosmeticPenUseDrvLineToAndWidePensStrokePaths) {
    HDC hdc = OpenPage();
    MoveToEx(hdc, 5, 6, nullptr);
    ASSERT_TRUE(LineTo(hdc, 50, 60));
    // DrvLineTo gets whole device units, not 28.4. The bounds exclude their right and bottom
    // edges, hence 51 and 61 for an end point of (50,60).
    EXPECT_THAT(Log().Calls("DrvLineTo").at(0), HasSubstr("DrvLineTo(5,6 -> 50,60, bounds=(5,6,51,61)"));
    log_->Clear();
    HPEN wide = CreatePen(PS_SOLID, 8, RGB(0, 0, 255));
    HGDIOBJ old = SelectObject(hdc, wide);
    // Starts at (50,60), where the first LineTo left the current position: 50 * 16 = 800, 60 * 16
    // = 960 and 70 * 16 = 1120.
    ASSERT_TRUE(LineTo(hdc, 70, 60));
    auto stroke = Log().Calls("DrvStrokePath");
    ASSERT_EQ(stroke.size(), 1u);
    EXPECT_THAT(stroke[0], HasSubstr("path=[{flags=0x7: 800,960 1120,960}]"));
    // Blue sits in the high byte of the colour, so RGB(0, 0, 255) is logged as 0xff0000.
    EXPECT_THAT(stroke[0], HasSubstr("brush=solid(0xff0000)"));
    EXPECT_THAT(stroke[0], HasSubstr("line={fl=0x1 join=0 cap=0 width=8 miter=10 style=[] state=0}"));
    // The wide pen is taken out of the DC before it is deleted, because an object should not be
    // deleted while selected.
    SelectObject(hdc, old);
    DeleteObject(wide);
    ClosePage(hdc);
}

// A 3 × 2 24-bit bottom-up DIB: rows of 9 bytes padded to 12.
struct Dib {
    BITMAPINFO bmi{};
    std::vector<BYTE> bits;
    // The rows without padding, kept apart so that Hash can read them in drawing order.
    std::vector<BYTE> topRow, bottomRow; // BGR bytes as drawn
    Dib() {
        bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bmi.bmiHeader.biWidth = 3;
        // A positive height means bottom-up: the first row in memory is the lowest on the page.
        bmi.bmiHeader.biHeight = 2;
        bmi.bmiHeader.biPlanes = 1;
        bmi.bmiHeader.biBitCount = 24;
        bmi.bmiHeader.biCompression = BI_RGB;
        bottomRow = {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00};
        topRow = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x90};
        // The bottom row goes first, and each row is followed by three zero bytes to reach a
        // multiple of four: 3 pixels * 3 bytes = 9, padded to 12.
        bits = bottomRow;
        bits.insert(bits.end(), {0, 0, 0});
        bits.insert(bits.end(), topRow.begin(), topRow.end());
        bits.insert(bits.end(), {0, 0, 0});
    }
    // Hashes the 18 pixel bytes from the top row down, with the top row's hash as the seed for the
    // bottom row. Memory order and padding drop out, so the value depends on the picture alone.
    std::string Hash() const { return Hex16(Fnv1a(bottomRow, Fnv1a(topRow))); }
};

TEST_F(PrinterDcTest, StretchDibitsHandsTheImageToDrvStretchBlt) {
    HDC hdc = OpenPage();
    Dib dib;
    // The result is the number of scan lines used, 2, and not the height of 4 on the page.
    ASSERT_EQ(
        StretchDIBits(hdc, 100, 200, 6, 4, 0, 0, 3, 2, dib.bits.data(), &dib.bmi, DIB_RGB_COLORS, SRCCOPY),
        2);
    // The bracket in the search text keeps out any hook whose name merely begins with
    // DrvStretchBlt.
    auto calls = Log().Calls("DrvStretchBlt(");
    ASSERT_EQ(calls.size(), 1u);
    // The destination is logged as edges: 100 + 6 = 106 and 200 + 4 = 204.
    EXPECT_THAT(calls[0], HasSubstr("dest=(100,200,106,204), src={type=0 size=3x2 format=5"));
    EXPECT_THAT(calls[0], HasSubstr(" bits=" + dib.Hash() + "}, from=(0,0,3,2)"));
    EXPECT_THAT(calls[0], HasSubstr("xlate=set"));
    ClosePage(hdc);
}

// The driver reads a DIB's bits where the caller holds them; a banded page, drawn after the call, draws the
// bits as they were at the call even when the caller has changed them since.
TEST_F(PrinterDcTest, ABandedPageDrawsTheDibBitsAsTheyWereAtTheCall) {
    SetEnvironmentVariableW(u"WDRX7T_RECORDER_BANDING", u"1");
    HDC hdc = Create();
    ASSERT_NE(hdc, nullptr);
    DOCINFOW di{sizeof(DOCINFOW), u"bands", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(hdc, &di), 0);
    ASSERT_GT(StartPage(hdc), 0);
    log_->Clear();
    Dib dib;
    ASSERT_EQ(
        StretchDIBits(hdc, 100, 200, 6, 4, 0, 0, 3, 2, dib.bits.data(), &dib.bmi, DIB_RGB_COLORS, SRCCOPY),
        2);
    std::fill(dib.bits.begin(), dib.bits.end(), BYTE{0x5A});
    ASSERT_GT(EndPage(hdc), 0);
    auto calls = Log().Calls("DrvStretchBlt(");
    ASSERT_EQ(calls.size(), 2u); // once per band
    for (const std::string& call : calls) {
        EXPECT_THAT(call, HasSubstr("src={type=0 size=3x2 format=5 delta=-12 bits=" + dib.Hash() + "}"));
    }
    ASSERT_GT(EndDoc(hdc), 0);
    DeleteDC(hdc);
    SetEnvironmentVariableW(u"WDRX7T_RECORDER_BANDING", nullptr);
}

TEST_F(PrinterDcTest, BlitsWithoutStretchingUseCopyBitsOrBitBlt) {
    HDC hdc = OpenPage();
    Dib dib;
    // Same size: a copy; a pattern operation: DrvBitBlt with the brush and no source.
    ASSERT_EQ(SetDIBitsToDevice(hdc, 7, 8, 3, 2, 0, 0, 0, 2, dib.bits.data(), &dib.bmi, DIB_RGB_COLORS), 2);
    // Uses the DC's default white brush, hence 0xffffff in the log; the edges are 1 + 30 = 31 and
    // 2 + 40 = 42.
    ASSERT_TRUE(PatBlt(hdc, 1, 2, 30, 40, PATCOPY));
    RECT r{0, 0, 10, 10};
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    // FillRect takes the brush as an argument and never leaves it selected, so it can be deleted
    // straight away.
    ASSERT_TRUE(FillRect(hdc, &r, blue));
    DeleteObject(blue);
    auto lines = Log().Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_THAT(lines[0], HasSubstr("DrvCopyBits(dest=(7,8,10,10), src={type=0 size=3x2 format=5"));
    EXPECT_THAT(lines[0], HasSubstr(" bits=" + dib.Hash() + "}, from=(0,0)"));
    EXPECT_THAT(lines[1], HasSubstr("DrvBitBlt(dest=(1,2,31,42), src=null"));
    EXPECT_THAT(lines[1], HasSubstr("brush=solid(0xffffff)"));
    // PATCOPY has the raster code 0xF0. The rop4 holds it once for the foreground and once for the
    // background, and both are equal as there is no mask.
    EXPECT_THAT(lines[1], HasSubstr("rop4=0xf0f0"));
    EXPECT_THAT(lines[2], HasSubstr("DrvBitBlt(dest=(0,0,10,10), src=null"));
    EXPECT_THAT(lines[2], HasSubstr("brush=solid(0xff0000)"));
    ClosePage(hdc);
}

TEST_F(PrinterDcTest, HatchBrushesAreRealisedWhenTheDriverAsks) {
    HDC hdc = OpenPage();
    HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(0, 128, 0));
    SelectObject(hdc, hatch);
    // Without a pen there is no outline, so the rectangle arrives at DrvFillPath instead of the
    // stroke-and-fill hook.
    SelectObject(hdc, GetStockObject(NULL_PEN));
    ASSERT_TRUE(Rectangle(hdc, 0, 0, 20, 20));
    auto fill = Log().Calls("DrvFillPath");
    ASSERT_EQ(fill.size(), 1u);
    EXPECT_THAT(fill[0], HasSubstr("brush=pattern(realized)"));
    // The realisation is a call of its own, made once for the one fill. The pattern is the 8 x 8
    // monochrome cell, and hatch=4 is the value of HS_CROSS.
    auto realize = Log().Calls("DrvRealizeBrush");
    ASSERT_EQ(realize.size(), 1u);
    EXPECT_THAT(realize[0], HasSubstr("pattern={type=0 size=8x8 format=1"));
    EXPECT_THAT(realize[0], HasSubstr("hatch=4"));
    // Replaces the hatch brush in the DC so that it can be deleted while the DC is still open.
    SelectObject(hdc, GetStockObject(WHITE_BRUSH));
    DeleteObject(hatch);
    ClosePage(hdc);
}

TEST_F(PrinterDcTest, GradientFillGivesDeviceVertices) {
    HDC hdc = OpenPage();
    // Each vertex is x, y, red, green, blue, alpha with 16-bit channels. The log shows the first
    // three channels, so red at (10,20) reads ff00/0/0.
    TRIVERTEX v[2] = {{10, 20, 0xFF00, 0, 0, 0}, {110, 70, 0, 0, 0xFF00, 0}};
    GRADIENT_RECT g{0, 1};
    ASSERT_TRUE(GradientFill(hdc, v, 2, &g, 1, GRADIENT_FILL_RECT_H));
    EXPECT_THAT(Log().Calls("DrvGradientFill").at(0),
                HasSubstr("vertices=[10,20:ff00/0/0 110,70:0/0/ff00], meshes=1, extents=(10,20,110,70)"));
    // A mesh names its corners by vertex index. With two vertices the valid indices are 0 and 1,
    // so index 2 must make the call fail.
    GRADIENT_RECT bad{0, 2};
    EXPECT_FALSE(GradientFill(hdc, v, 2, &bad, 1, GRADIENT_FILL_RECT_H));
    ClosePage(hdc);
}

TEST_F(PrinterDcTest, TextIsOneDrvTextOutWithTheAdvancesOfTheSelectedFace) {
    HDC hdc = OpenPage();
    // A negative height asks for a character height of 50 units without the internal leading.
    HFONT font =
        CreateFontW(-50, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, u"ＭＳ ゴシック");
    SelectObject(hdc, font);
    // A transparent background means no rectangle behind the text, which is why opaque=null is
    // expected below.
    SetBkMode(hdc, TRANSPARENT);
    const char16_t* text = u"Hello, 世界";
    // Counts UTF-16 units: seven for "Hello, " and two for the ideographs.
    int n = 9;
    ASSERT_TRUE(TextOutW(hdc, 100, 200, text, n));
    auto calls = Log().Calls("DrvTextOut");
    ASSERT_EQ(calls.size(), 1u);
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(hdc, &tm));
    // Each glyph sits where the extent of the text before it ends, on the baseline.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(calls[0], m, std::regex(R"(positions=\[([^\]]*)\])")));
    std::istringstream positions(m[1].str());
    std::vector<std::string> got;
    // Keeps the "x,y" part after the @ of each position and drops what stands before it, as the
    // test does not fix that part.
    for (std::string p; positions >> p;)
        got.push_back(p.substr(p.find('@') + 1));
    std::vector<std::string> expected;
    // The extent of the first i characters gives the x of glyph i. For i = 0 it is zero, so the
    // first glyph sits at x = 100; y is the top of the text, 200, plus the ascent.
    for (int i = 0; i < n; ++i) {
        SIZE extent{};
        ASSERT_TRUE(GetTextExtentPoint32W(hdc, text, i, &extent));
        expected.push_back(std::to_string(100 + extent.cx) + "," + std::to_string(200 + tm.tmAscent));
    }
    EXPECT_EQ(got, expected);
    EXPECT_THAT(calls[0], HasSubstr("text=Hello, 世界, glyphs=9"));
    EXPECT_THAT(calls[0], HasSubstr("opaque=null"));
    // The font object's file is the selected face's file, as GetFontData reads it.
    HDC mem = CreateCompatibleDC(nullptr);
    SelectObject(mem, font);
    // Table 0 at offset 0 means the whole font file, and a null buffer asks for its size; the
    // second call then reads that many bytes.
    DWORD size = GetFontData(mem, 0, 0, nullptr, 0);
    ASSERT_NE(size, GDI_ERROR);
    std::vector<BYTE> file(size);
    ASSERT_EQ(GetFontData(mem, 0, 0, file.data(), size), size);
    DeleteDC(mem);
    EXPECT_THAT(calls[0], HasSubstr("file=" + std::to_string(size) + ":" + Hex16(Fnv1a(file))));
    ClosePage(hdc);
    // The font object is destroyed with the DC, after the driver had its say about the glyph mode.
    EXPECT_EQ(Log().Calls("DrvDestroyFont").size(), 1u);
    DeleteObject(font);
}

TEST_F(PrinterDcTest, OpaqueTextCarriesItsBackgroundRectangle) {
    HDC hdc = OpenPage();
    HFONT font =
        CreateFontW(-40, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, u"ＭＳ ゴシック");
    SelectObject(hdc, font);
    // The background mode is left at its default, OPAQUE, so this colour is painted behind the
    // text.
    SetBkColor(hdc, RGB(0, 0, 255));
    ASSERT_TRUE(TextOutW(hdc, 10, 10, u"ab", 2));
    auto call = Log().Calls("DrvTextOut").at(0);
    std::smatch m;
    // The rectangle depends on the font's metrics, so it is taken from the call's own background
    // field and compared with opaque instead of being written out here.
    ASSERT_TRUE(std::regex_search(call, m, std::regex(R"(background=(\([^)]*\)))")));
    EXPECT_THAT(call, HasSubstr("opaque=" + m[1].str()));
    EXPECT_THAT(call, HasSubstr("back=solid(0xff0000)"));
    ClosePage(hdc);
    DeleteObject(font);
}

TEST_F(PrinterDcTest, ABandingSurfaceGetsThePageOncePerBand) {
    SetEnvironmentVariableW(u"WDRX7T_RECORDER_BANDING", u"1");
    HDC hdc = Create();
    ASSERT_NE(hdc, nullptr);
    DOCINFOW di{sizeof(DOCINFOW), u"bands", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(hdc, &di), 0);
    ASSERT_GT(StartPage(hdc), 0);
    log_->Clear();
    // Drawing is kept until the page ends; each band sees it moved by the band's origin (0,0), (0,1754).
    ASSERT_TRUE(Rectangle(hdc, 10, 1750, 20, 1760));
    EXPECT_TRUE(Log().Lines().empty());
    ASSERT_GT(EndPage(hdc), 0);
    // One rectangle gives two path calls, one for each band. DrvSendPage is absent: on a banding
    // surface DrvNextBand takes its place.
    EXPECT_THAT(CallNames(Log().Lines()),
                ElementsAreArray({"ENDPAGE", "DrvStartBanding", "DrvStrokeAndFillPath", "DrvNextBand",
                                  "DrvStrokeAndFillPath", "DrvNextBand"}));
    auto paths = Log().Calls("DrvStrokeAndFillPath");
    // The first band starts at the page origin, so nothing moves: 1750 * 16 = 28000, and the last
    // row, 1759, gives 28144.
    EXPECT_THAT(paths[0], HasSubstr("path=[{flags=0xf: 160,28000 304,28000 304,28144 160,28144}]"));
    EXPECT_THAT(paths[0], HasSubstr("clip={complexity=1 bounds=(0,0,2480,3508)}"));
    // The second band's origin is 1754, so the top edge is (1750 - 1754) * 16 = -64 and the bottom
    // edge (1759 - 1754) * 16 = 80. The negative part lies above the band.
    EXPECT_THAT(paths[1], HasSubstr("path=[{flags=0xf: 160,-64 304,-64 304,80 160,80}]"));
    // The position (-1,-1) tells the caller that no band is left, which ends the replay.
    EXPECT_THAT(Log().Lines()[5], HasSubstr("DrvNextBand((-1,-1))"));
    ASSERT_GT(EndDoc(hdc), 0);
    DeleteDC(hdc);
    // Removed by the test itself, since TearDown does not clear this variable and later tests
    // expect a surface without bands.
    SetEnvironmentVariableW(u"WDRX7T_RECORDER_BANDING", nullptr);
}

TEST_F(PrinterDcTest, DeviceFontsAreQueriedWhenTheDriverOffersThem) {
    SetEnvironmentVariableW(u"WDRX7T_RECORDER_FONTS", u"2");
    HDC hdc = Create();
    // Removed as soon as the DC is made and before the first ASSERT, so an early return cannot
    // leave it set for other tests.
    SetEnvironmentVariableW(u"WDRX7T_RECORDER_FONTS", nullptr);
    ASSERT_NE(hdc, nullptr);
    EXPECT_EQ(GetDeviceCaps(hdc, NUMFONTS), 2);
    auto lines = Log().Lines();
    std::vector<std::string> fonts;
    // Matching at the start of the line takes in DrvQueryFontTree as well, so the list shows the
    // three queries for each face in their true order. Faces count from 1.
    for (auto& l : lines)
        if (l.rfind("DrvQueryFont", 0) == 0)
            fonts.push_back(l);
    EXPECT_THAT(
        fonts, ElementsAreArray({"DrvQueryFont(file=0, face=1)", "DrvQueryFontTree(file=0, face=1, mode=102)",
                                 "DrvQueryFontTree(file=0, face=1, mode=101)", "DrvQueryFont(file=0, face=2)",
                                 "DrvQueryFontTree(file=0, face=2, mode=102)",
                                 "DrvQueryFontTree(file=0, face=2, mode=101)"}));
    // Asked between the PDEV and the surface.
    EXPECT_EQ(CallName(lines[3]), "DrvQueryFont");
    EXPECT_EQ(CallName(lines[9]), "DrvEnableSurface");
    DeleteDC(hdc);
}

// `wdrx7t print` of the built-in test page through the recording printer.
TEST_F(PrinterDcTest, HostPrintsTheTestPageThroughTheRecordingDriver) {
    std::string out = Machine().Host(u"C:\\Output\\test-page.prn");
    // The single quotes keep the shell from touching the backslashes and the space in the printer
    // name. Both output streams go to print.txt, which becomes the failure message.
    std::string command = std::string(WDRX7T_HOST_EXE) + " print --root '" + Machine().Root() +
                          "' --printer 'ORVANTE Q8450N' --test-page --output 'C:\\Output\\test-page.prn'"
                          " --call-log 'C:\\Output\\host-calls.log' > '" +
                          Machine().Root() + "/print.txt' 2>&1";
    int rc = std::system(command.c_str());
    std::string printed = testkit::ReadHostFile(Machine().Root() + "/print.txt");
    ASSERT_EQ(rc, 0) << printed;
    EXPECT_THAT(printed, HasSubstr("page 1"));
    // The job runs in another process, so its calls are read from the file given to --call-log and
    // not from the fixture's log.
    std::string job = testkit::ReadHostFile(out);
    // Only the beginning is compared; the document name the command chooses is left open.
    EXPECT_EQ(job.rfind("RECORDING JOB ", 0), 0u) << job;
    EXPECT_THAT(job, HasSubstr("END JOB\n"));
    std::string all = testkit::ReadHostFile(Machine().Host(u"C:\\Output\\host-calls.log"));
    for (const char* call : {"DrvStartDoc(", "DrvTextOut(", "DrvStrokeAndFillPath(", "DrvStretchBlt(",
                             "DrvGradientFill(", "DrvSendPage()", "DrvEndDoc(flags=0)"})
        EXPECT_THAT(all, HasSubstr(call));
    EXPECT_THAT(all, HasSubstr("世界"));
}

// The user-interface module and the graphics module with the render library it loads stay loaded from one
// DC to the next while the driver's files are as they were: a file of the driver's folder rewritten, added
// or removed, or the machine reloaded, and the next DC loads the modules afresh (what they read at their
// start-up is read again) after the kept graphics module is disabled.
TEST_F(PrinterDcTest, TheUiModuleStaysLoadedUntilAFileOfTheDriverChanges) {
    namespace fs = std::filesystem;
    SetEnvironmentVariableW(u"WDRX7T_RECORDER_UI_LOADS", nullptr);
    SetEnvironmentVariableW(u"WDRX7T_RECORDER_RENDER_LOADS", nullptr);
    auto count = [](const char16_t* name) {
        WCHAR value[16] = {};
        GetEnvironmentVariableW(name, value, 16);
        return std::atoi(testkit::U8(value).c_str());
    };
    auto loads = [&] { return count(u"WDRX7T_RECORDER_UI_LOADS"); };
    auto renderLoads = [&] { return count(u"WDRX7T_RECORDER_RENDER_LOADS"); };
    auto disables = [&] { return Log().Calls("DrvDisableDriver").size(); };
    auto job = [&] {
        HDC hdc = Create();
        ASSERT_NE(hdc, nullptr) << GetLastError();
        DOCINFOW di{sizeof(DOCINFOW), u"kept", nullptr, nullptr, 0};
        ASSERT_GT(StartDocW(hdc, &di), 0);
        ASSERT_GT(EndDoc(hdc), 0);
        ASSERT_TRUE(DeleteDC(hdc));
    };
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(setup_.printerName.data(), &printer, nullptr));
    DWORD needed = 0;
    GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    ASSERT_TRUE(GetPrinterDriverW(printer, nullptr, 2, info.data(), needed, &needed));
    ClosePrinter(printer);
    std::u16string driverPath = reinterpret_cast<DRIVER_INFO_2W*>(info.data())->pDriverPath;
    const fs::path folder = Machine().Host(driverPath.substr(0, driverPath.find_last_of(u'\\')));
    ASSERT_TRUE(fs::exists(folder / "WDRX7T_D.XPD")) << folder;

    job();
    job();
    EXPECT_EQ(loads(), 1) << "the second DC uses the module the first one loaded";
    EXPECT_EQ(renderLoads(), 1) << "and the render library the first one loaded";
    EXPECT_EQ(Log().Calls("DrvEnablePDEV").size(), 2u);
    EXPECT_EQ(disables(), 0u) << "the graphics module is kept enabled for the next DC";
    struct Change {
        const char* what;
        std::function<void()> apply;
        // Reloading the machine gives the process a fresh environment: the driver no longer knows the call
        // log's name, and its disabling is seen through the loads alone.
        bool logged = true;
    } changes[] = {
        {"the description rewritten",
         [&] { std::ofstream(folder / "WDRX7T_D.XPD", std::ios::binary) << "x"; }},
        {"the description rewritten, same size",
         [&] { std::ofstream(folder / "WDRX7T_D.XPD", std::ios::binary) << "y"; }},
        {"a file added", [&] { std::ofstream(folder / "ADDED.DAT", std::ios::binary) << "added"; }},
        {"a file removed", [&] { fs::remove(folder / "ADDED.DAT"); }},
        {"the machine reloaded", [&] { Machine().Set("lcid", "1033"); }, false},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        const size_t disabled = disables();
        c.apply();
        SetEnvironmentVariableW(u"WDRX7T_RECORDER_UI_LOADS", u"0");
        SetEnvironmentVariableW(u"WDRX7T_RECORDER_RENDER_LOADS", u"0");
        job();
        EXPECT_EQ(loads(), 1) << "the module is loaded afresh";
        EXPECT_EQ(renderLoads(), 1) << "the render library too";
        if (c.logged) {
            EXPECT_EQ(disables(), disabled + 1) << "once the graphics module kept before was disabled";
        }
        job();
        EXPECT_EQ(loads(), 1) << "and kept again";
        EXPECT_EQ(renderLoads(), 1);
        if (c.logged) {
            EXPECT_EQ(disables(), disabled + 1);
        }
    }
    SetEnvironmentVariableW(u"WDRX7T_RECORDER_UI_LOADS", nullptr);
    SetEnvironmentVariableW(u"WDRX7T_RECORDER_RENDER_LOADS", nullptr);
}

} // namespace
