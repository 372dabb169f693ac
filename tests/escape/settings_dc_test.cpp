// The settings escapes of a printer DC of the installed Q8450N with the real rendering core and the real
// procedure library: export, import (then a job carries the imported settings), the refusals with their
// codes and texts, and the queries.
#include <gtest/gtest.h>

#include <windows.h>
#include <winspool.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>
#include <testkit/printer.hpp>
#include <winplat/printdc.hpp>

#include "framing_fixture.hpp"
#include "pjlreader.h"
#include "sheetsummary.h"

namespace {

class SettingsDcTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        Machine().Set("admin", "1");
        setup_.driverDir = testkit::DriverDir();
        std::string message;
        ASSERT_EQ(testkit::InstallPrinter(setup_, &message), 0u) << message;
        queue_ = testkit::QueueNameOf(setup_);
    }
    // One settings escape on a new DC of the printer: the escape's answer, the export's code in *pCode.
    int Settings(int code, const std::string& path, DWORD* pCode, const std::string& printer = "") {
        std::vector<char> in(8192, 0);
        std::memcpy(in.data(), path.data(), path.size());
        std::memcpy(in.data() + 4096, printer.data(), printer.size());
        HDC hdc = CreateDCW(nullptr, queue_.c_str(), nullptr, nullptr);
        EXPECT_NE(hdc, nullptr);
        *pCode = 99;
        int rc = ExtEscape(hdc, code, 8192, in.data(), 4, reinterpret_cast<LPSTR>(pCode));
        DeleteDC(hdc);
        return rc;
    }
    std::string Text(DWORD code) {
        HDC hdc = CreateDCW(nullptr, queue_.c_str(), nullptr, nullptr);
        char text[256] = {};
        ExtEscape(hdc, 10004, 4, reinterpret_cast<LPCSTR>(&code), sizeof(text), text);
        DeleteDC(hdc);
        return text;
    }
    std::string Win(const std::string& host) { return testkit::U8(testkit::WinPath(host)); }
    static void Replace(std::string& s, const std::string& from, const std::string& to) {
        size_t at = s.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        s.replace(at, from.size(), to);
    }
    std::string PrintOnePage() {
        HDC hdc = CreateDCW(nullptr, queue_.c_str(), nullptr, nullptr);
        EXPECT_NE(hdc, nullptr);
        const char16_t* out = u"C:\\Output\\settings.prn";
        DOCINFOW di{sizeof(DOCINFOW), u"settings", out, nullptr, 0};
        EXPECT_GT(StartDocW(hdc, &di), 0);
        EXPECT_GT(StartPage(hdc), 0);
        EXPECT_GT(EndPage(hdc), 0);
        EXPECT_GT(EndDoc(hdc), 0);
        DeleteDC(hdc);
        return testkit::ReadHostFile(Machine().Host(out));
    }
    testkit::PrinterSetup setup_;
    std::u16string queue_;
};

} // namespace

TEST_F(SettingsDcTest, AnImportedFileReachesTheNextJob) {
    const std::string host = Machine().Root() + "/office.qsf";
    DWORD code = 0;
    ASSERT_EQ(Settings(10000, Win(host), &code), 1);
    ASSERT_EQ(code, 0u) << Text(code);
    std::string file = testkit::ReadHostFile(host);
    ASSERT_EQ(file.substr(0, 3), "\xEF\xBB\xBF");
    const std::string before = PrintOnePage();
    pjldec::Job plain = pjldec::ReadJob(std::vector<uint8_t>(before.begin(), before.end()));
    ASSERT_TRUE(plain.ok) << plain.error;
    EXPECT_EQ(plain.Setting("DUPLEX"), "OFF");

    Replace(file, "\r\nnCopies=1\r\n", "\r\nnCopies=3\r\n");
    Replace(file, "\r\nnDuplex=1\r\n", "\r\nnDuplex=2\r\n");
    std::ofstream(host, std::ios::binary) << file;
    ASSERT_EQ(Settings(10001, Win(host), &code), 1);
    ASSERT_EQ(code, 0u) << Text(code);
    const std::string job = PrintOnePage();
    pjldec::Job read = pjldec::ReadJob(std::vector<uint8_t>(job.begin(), job.end()));
    ASSERT_TRUE(read.ok) << read.error << "\n" << read.Listing();
    EXPECT_EQ(read.Setting("DUPLEX"), "ON");
    // Three copies of the one page, each on a sheet of its own: a sheet's front side names its paper source
    // (MediaSource, attribute 0x26), the back side of a duplex sheet does not.
    int sheets = 0;
    for (const auto& op : read.pcl.ops)
        sheets += op.name == "BeginPage" && op.Find(0x26) != nullptr;
    EXPECT_EQ(sheets, 3) << read.Listing();
    EXPECT_EQ(read.Setting("QTY"), "1");
    // The strict decoder reads the same: three front sides in duplex (long-edge binding, DuplexPageMode 0),
    // the blank back sides between them.
    const xldec::Result xl = framingtest::DecodeJob(job);
    ASSERT_TRUE(xl.ok) << xl.error << "\n" << xl.Listing();
    std::string duplexModes;
    for (const xldec::Side& side : xldec::SummariseSides(xl))
        duplexModes += std::to_string(side.duplex) + " ";
    EXPECT_EQ(duplexModes, "0 -1 0 -1 0 ") << xl.Listing();
}

TEST_F(SettingsDcTest, RefusalsGiveTheirCodesAndTexts) {
    const std::string host = Machine().Root() + "/other.qsf";
    DWORD code = 0;
    ASSERT_EQ(Settings(10000, Win(host), &code), 1);
    ASSERT_EQ(code, 0u);
    std::string file = testkit::ReadHostFile(host);
    Replace(file, "model=\"ORVANTE Q8450N PCL XL\"", "model=\"ORVANTE Q9999\"");
    std::ofstream(host, std::ios::binary) << file;
    ASSERT_EQ(Settings(10001, Win(host), &code), 1);
    EXPECT_EQ(code, 7u);
    EXPECT_EQ(Text(code), "The settings file was made for another printer model.");
    // The administrator default by a normal user: no right, nothing written.
    Machine().Set("admin", "0");
    ASSERT_EQ(Settings(10003, Win(host), &code), 1);
    EXPECT_EQ(code, 3u);
    EXPECT_EQ(Text(code), "You need the right to manage this printer.");
    Machine().Set("admin", "1");
    // The real library offers every settings escape.
    HDC hdc = CreateDCW(nullptr, queue_.c_str(), nullptr, nullptr);
    for (WORD esc = 10000; esc <= 10004; ++esc)
        EXPECT_EQ(ExtEscape(hdc, QUERYESCSUPPORT, 2, reinterpret_cast<LPCSTR>(&esc), 0, nullptr), 1) << esc;
    DeleteDC(hdc);
}

TEST_F(SettingsDcTest, EachCodeReachesItsExportWithTheDcsPrinter) {
    // A normal user: each export answers a code of its own for the same exported file (the default needs the
    // right to manage the printer; for the personal import a file without a personal section is not one of
    // its files).
    const std::string host = Machine().Root() + "/mine.qsf";
    DWORD code = 0;
    ASSERT_EQ(Settings(10000, Win(host), &code), 1);
    ASSERT_EQ(code, 0u) << Text(code);
    const std::string exported = testkit::ReadHostFile(host);
    Machine().Set("admin", "0");
    std::string lower = testkit::U8(queue_);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    struct Row {
        int esc;
        DWORD answer;
    } rows[] = {{10000, 0}, {10001, 0}, {10002, 6}, {10003, 3}};
    const std::string fresh = Machine().Root() + "/fresh.qsf";
    for (const Row& r : rows) {
        SCOPED_TRACE(r.esc);
        // The export writes the path it was given, the others read the exported file.
        const std::string path = r.esc == 10000 ? fresh : host;
        std::filesystem::remove(fresh);
        const std::string winPath = Win(path);
        std::vector<char> in(8192, 0);
        std::memcpy(in.data(), winPath.data(), winPath.size());
        HDC hdc = CreateDCW(nullptr, queue_.c_str(), nullptr, nullptr);
        ASSERT_NE(hdc, nullptr);
        DWORD out = 99;
        // Short input or output, or another printer named: no call.
        EXPECT_EQ(ExtEscape(hdc, r.esc, 8191, in.data(), 4, reinterpret_cast<LPSTR>(&out)), 0);
        EXPECT_EQ(ExtEscape(hdc, r.esc, 8192, in.data(), 2, reinterpret_cast<LPSTR>(&out)), 0);
        std::memcpy(in.data() + 4096, "ANOTHER", 8);
        EXPECT_EQ(ExtEscape(hdc, r.esc, 8192, in.data(), 4, reinterpret_cast<LPSTR>(&out)), 0);
        EXPECT_EQ(out, 99u);
        EXPECT_FALSE(std::filesystem::exists(fresh));
        // The DC's printer in any case, or no name: the export's code.
        std::memset(in.data() + 4096, 0, 4096);
        std::memcpy(in.data() + 4096, lower.data(), lower.size());
        EXPECT_EQ(ExtEscape(hdc, r.esc, 8192, in.data(), 4, reinterpret_cast<LPSTR>(&out)), 1);
        EXPECT_EQ(out, r.answer) << Text(out);
        std::memset(in.data() + 4096, 0, 4096);
        out = 99;
        EXPECT_EQ(ExtEscape(hdc, r.esc, 8192, in.data(), 4, reinterpret_cast<LPSTR>(&out)), 1);
        EXPECT_EQ(out, r.answer) << Text(out);
        DeleteDC(hdc);
        if (r.esc == 10000) {
            EXPECT_EQ(testkit::ReadHostFile(fresh).substr(0, 3), "\xEF\xBB\xBF");
        }
        // The library is loaded for the call only: once the layer lets go of the driver's modules it kept
        // for the next DC, nothing holds it.
        winplat::printdc::DropKeptDrivers();
        EXPECT_EQ(GetModuleHandleW(u"WDRX7T_U.DLL"), nullptr);
    }
    EXPECT_EQ(testkit::ReadHostFile(host), exported);
}

TEST_F(SettingsDcTest, UnterminatedStringsStayInsideTheirFields) {
    // A path of 4,096 "A"s reaches the import cut inside its field: a file that cannot be read.
    std::vector<char> in(8192, 'A');
    std::memset(in.data() + 4096, 0, 4096);
    HDC hdc = CreateDCW(nullptr, queue_.c_str(), nullptr, nullptr);
    ASSERT_NE(hdc, nullptr);
    DWORD out = 99;
    EXPECT_EQ(ExtEscape(hdc, 10001, 8192, in.data(), 4, reinterpret_cast<LPSTR>(&out)), 1);
    EXPECT_EQ(out, 4u) << Text(out);
    // An unterminated printer name is another printer.
    std::memset(in.data() + 4096, 'A', 4096);
    out = 99;
    EXPECT_EQ(ExtEscape(hdc, 10001, 8192, in.data(), 4, reinterpret_cast<LPSTR>(&out)), 0);
    EXPECT_EQ(out, 99u);
    DeleteDC(hdc);
}

TEST_F(SettingsDcTest, TheErrorTextIsCutToTheOutput) {
    const std::string whole = Text(3);
    ASSERT_GT(whole.size(), 11u);
    HDC hdc = CreateDCW(nullptr, queue_.c_str(), nullptr, nullptr);
    ASSERT_NE(hdc, nullptr);
    DWORD code = 3;
    char text[12];
    std::memset(text, 'x', sizeof(text));
    EXPECT_EQ(ExtEscape(hdc, 10004, 4, reinterpret_cast<LPCSTR>(&code), 1, text), 1);
    EXPECT_EQ(text[0], 0);
    EXPECT_EQ(text[1], 'x');
    EXPECT_EQ(ExtEscape(hdc, 10004, 4, reinterpret_cast<LPCSTR>(&code), sizeof(text), text), 1);
    EXPECT_EQ(std::string(text), whole.substr(0, 11));
    // Too short an input, or no room for the text: no call.
    EXPECT_EQ(ExtEscape(hdc, 10004, 3, reinterpret_cast<LPCSTR>(&code), sizeof(text), text), 0);
    EXPECT_EQ(ExtEscape(hdc, 10004, 4, reinterpret_cast<LPCSTR>(&code), 0, text), 0);
    DeleteDC(hdc);
}
