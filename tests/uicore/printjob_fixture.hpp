// The fixture of the UI core's print-time tests: a printer whose driver is the real UI core with the
// recording rendering library (answering the private escapes from a context image the test writes) and the
// scripted stand-in of the UI procedure library; jobs run through a printer DC, and the escapes the UI core
// sent are read back from the call log.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>
#include <winspool.h>

#include <drvrecords.h>
#include <testkit/fixture.hpp>
#include <testkit/printer.hpp>
#include <testkit/recording_printer.hpp>
#include <winplat/hooks.hpp>
#include <winplat/machine.hpp>

namespace printjob {

using Bytes = std::vector<BYTE>;

constexpr size_t kContextSize = 36464;
constexpr size_t kOem = 232;
constexpr size_t kDevOpt = 8044;
constexpr size_t kPageRecordSize = 544;

template <typename T> void Put(Bytes& b, size_t at, T v) {
    std::memcpy(b.data() + at, &v, sizeof(v));
}
template <typename T> T Get(const Bytes& b, size_t at) {
    T v{};
    std::memcpy(&v, b.data() + at, sizeof(v));
    return v;
}
inline OEMDEV* Oem(Bytes& image) {
    return reinterpret_cast<OEMDEV*>(image.data() + kOem);
}
inline DEVOPTION* DevOpt(Bytes& image) {
    return reinterpret_cast<DEVOPTION*>(image.data() + kDevOpt);
}

// The machine's clock fixed at the day of March 2026 and the time 07:08:09.010 UTC.
inline void FixClock(WORD wDay) {
    SYSTEMTIME st{2026, 3, 0, wDay, 7, 8, 9, 10};
    FILETIME ft{};
    SystemTimeToFileTime(&st, &ft);
    winplat::SetFixedClock((static_cast<int64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

class PrintJobTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        if (setup_.driverDir.empty()) {
            setup_.driverDir = WDRX7T_UIPRINT_DIR; // unless a test's fixture names a folder of its own
        }
        setup_.link = true;
        std::string message;
        ASSERT_EQ(testkit::InstallPrinter(setup_, &message), 0u) << message;
        log_ = std::make_unique<testkit::CallLog>();
        SetEnvironmentVariableW(u"WDRX7T_RECORDER_CONTEXT", kImagePath);
        image_ = Bytes(kContextSize);
        Put<DWORD>(image_, 14944, 1); // the job the spooler makes first
    }
    void TearDown() override {
        for (const char16_t* name :
             {u"WDRX7T_RECORDER_CONTEXT", u"WDRX7T_STANDIN_POPUP", u"WDRX7T_STANDIN_USER",
              u"WDRX7T_STANDIN_VERIFY", u"WDRX7T_STANDIN_AUTHTYPE", u"WDRX7T_STANDIN_COMMUNICATE",
              u"WDRX7T_STANDIN_BLANK", u"WDRX7T_STANDIN_FORMFILE", u"WDRX7T_STANDIN_FORMNAME",
              u"WDRX7T_STANDIN_CHECKFORM"}) {
            SetEnvironmentVariableW(name, nullptr);
        }
        winplat::SetFixedClock(std::nullopt);
        log_.reset();
        MachineTest::TearDown();
    }

    // An identity value set (which reloads the machine), with the call log and the image named again.
    void SetIdentity(const std::string& key, const std::string& value) {
        log_.reset();
        Machine().Set(key, value);
        log_ = std::make_unique<testkit::CallLog>();
        SetEnvironmentVariableW(u"WDRX7T_RECORDER_CONTEXT", kImagePath);
    }
    // The escapes alone, without the rendering library's calls.
    std::vector<std::string> EscapesOnly() const {
        std::vector<std::string> out;
        for (const std::string& e : Escapes()) {
            if (e.rfind("0x", 0) == 0) {
                out.push_back(e);
            }
        }
        return out;
    }
    // The context image the recording library answers from (written at once, read at every escape).
    void WriteImage() {
        HANDLE h = CreateFileW(kImagePath, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD cb = 0;
        WriteFile(h, image_.data(), static_cast<DWORD>(image_.size()), &cb, nullptr);
        CloseHandle(h);
    }
    HDC CreateDc() {
        std::u16string name = testkit::QueueNameOf(setup_);
        return CreateDCW(nullptr, name.c_str(), nullptr, nullptr);
    }
    // StartDoc, the pages and EndDoc; the result of StartDocW.
    int RunJob(int pages = 1) {
        WriteImage();
        HDC hdc = CreateDc();
        EXPECT_NE(hdc, nullptr);
        if (!hdc) {
            return 0;
        }
        DOCINFOW di{sizeof(DOCINFOW), u"job", nullptr, nullptr, 0};
        int id = StartDocW(hdc, &di);
        for (int i = 0; i < pages; ++i) {
            StartPage(hdc);
            EndPage(hdc);
        }
        EndDoc(hdc);
        DeleteDC(hdc);
        return id;
    }
    // The escapes as "0x10001 0/36464", with the rendering library's document and page calls between them.
    std::vector<std::string> Escapes() const {
        std::vector<std::string> out;
        for (const std::string& line : log_->Lines()) {
            unsigned code = 0, cjIn = 0, cjOut = 0;
            if (std::sscanf(line.c_str(), "DrvEscape(code=%u, cjIn=%u", &code, &cjIn) == 2) {
                size_t at = line.find("cjOut=");
                cjOut = at == std::string::npos ? 0 : static_cast<unsigned>(std::stoul(line.substr(at + 6)));
                char sz[48];
                std::snprintf(sz, sizeof sz, "0x%X %u/%u", code, cjIn, cjOut);
                out.push_back(sz);
            } else {
                for (const char* mark : {"DrvStartDoc", "DrvStartPage", "DrvSendPage", "DrvEndDoc"}) {
                    if (line.compare(0, std::strlen(mark), mark) == 0) {
                        out.push_back(mark);
                    }
                }
            }
        }
        return out;
    }
    // The escapes of one code (with sizes) in the log.
    size_t Count(const std::string& codeAndSizes) const {
        size_t n = 0;
        for (const std::string& e : Escapes()) {
            n += e == codeAndSizes;
        }
        return n;
    }
    // The input bytes (the first 16, hexadecimal) of the escapes of one code.
    std::vector<std::string> Inputs(unsigned code) const {
        std::vector<std::string> out;
        char prefix[48];
        std::snprintf(prefix, sizeof prefix, "DrvEscape(code=%u,", code);
        for (const std::string& line : log_->Calls(prefix)) {
            size_t at = line.find("bytes=");
            size_t end = line.find(',', at);
            out.push_back(line.substr(at + 6, end - at - 6));
        }
        return out;
    }

    static constexpr const char16_t* kImagePath = u"C:\\Output\\context.bin";
    testkit::PrinterSetup setup_;
    std::unique_ptr<testkit::CallLog> log_;
    Bytes image_;
};

} // namespace printjob
