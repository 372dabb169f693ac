// The settings escapes of a printer DC of the installed Q8450N with the real rendering core and the real
// procedure library: export, import (then a job carries the imported settings), the refusals with their
// codes and texts, and the queries.
#include <gtest/gtest.h>

#include <windows.h>
#include <winspool.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>
#include <testkit/printer.hpp>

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
