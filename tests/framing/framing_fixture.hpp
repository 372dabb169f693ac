// The installed Q8450N for tests that print through the real modules: job settings as the rendering core
// builds them, printing through a printer DC, and reading the job file back.
#pragma once

#include <gtest/gtest.h>

#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>
#include <testkit/printer.hpp>
#include <winplat/spooler.hpp>

#include <windows.h>
#include <winddi.h>
#include <winspool.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <drvrecords.h>

#include "render/rdpdev.h"
#include "xldecoder.h"

namespace framingtest {

typedef BOOL(WINAPI* PFN_QueryFunctionTblPtr)(DRVFN*, ULONG);

// ---- Reading a job ---------------------------------------------------------------------------------------

// The PCL XL part of a job: from the stream header to the first universal exit after it (the PJL trailer).
inline std::vector<uint8_t> XlPart(const std::string& job) {
    size_t start = job.find(") HP-PCL XL");
    if (start == std::string::npos) {
        return {};
    }
    size_t end = job.find("\x1B%-12345X", start);
    if (end == std::string::npos) {
        end = job.size();
    }
    return std::vector<uint8_t>(job.begin() + static_cast<long>(start), job.begin() + static_cast<long>(end));
}

inline xldec::Result DecodeJob(const std::string& job) {
    return xldec::Decode(XlPart(job));
}

// Checks the session structure and returns the BeginPage operations.
inline std::vector<xldec::Operation> CheckFrame(const xldec::Result& r, size_t pages) {
    std::vector<xldec::Operation> beginPages;
    EXPECT_TRUE(r.ok) << r.error << "\n" << r.Listing();
    EXPECT_EQ(r.header, ") HP-PCL XL;2;1;");
    std::vector<std::string> names = r.Names();
    if (names.size() < 4) {
        ADD_FAILURE() << r.Listing();
        return beginPages;
    }
    EXPECT_EQ(names[0], "BeginSession");
    EXPECT_EQ(r.ops[0].At(0x89).Int(0), 600); // UnitsPerMeasure
    EXPECT_EQ(r.ops[0].At(0x89).Int(1), 600);
    EXPECT_EQ(r.ops[0].At(0x86).Int(), 0); // Measure eInch
    EXPECT_EQ(r.ops[0].At(0x8F).Int(), 2); // ErrorReport eErrorPage
    EXPECT_EQ(names[1], "OpenDataSource");
    EXPECT_EQ(r.ops[1].At(0x88).Int(), 0); // SourceType eDefaultDataSource
    EXPECT_EQ(r.ops[1].At(0x82).Int(), 1); // DataOrg eBinaryLowByteFirst
    EXPECT_EQ(names[names.size() - 2], "CloseDataSource");
    EXPECT_EQ(names.back(), "EndSession");
    bool inPage = false;
    for (size_t i = 2; i + 2 < names.size(); ++i) {
        if (names[i] == "BeginPage") {
            EXPECT_FALSE(inPage) << i;
            inPage = true;
            beginPages.push_back(r.ops[i]);
        } else if (names[i] == "EndPage") {
            EXPECT_TRUE(inPage) << i;
            inPage = false;
        } else if (names[i] == "RemoveFont" && !inPage) {
            // Downloaded fonts are removed at the session level (at the session's end).
        } else {
            // Drawing operators stand inside a page only.
            EXPECT_TRUE(inPage) << names[i] << " at " << i << "\n" << r.Listing();
        }
    }
    EXPECT_FALSE(inPage);
    EXPECT_EQ(beginPages.size(), pages) << r.Listing();
    return beginPages;
}

inline std::vector<xldec::Operation> EndPages(const xldec::Result& r) {
    std::vector<xldec::Operation> out;
    for (const auto& op : r.ops) {
        if (op.name == "EndPage") {
            out.push_back(op);
        }
    }
    return out;
}

// ---- The installed printer -------------------------------------------------------------------------------

class FramingTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        setup_.driverDir = testkit::DriverDir();
        std::string message;
        ASSERT_EQ(testkit::InstallPrinter(setup_, &message), 0u) << message;
        queue_ = testkit::QueueNameOf(setup_);
    }
    void TearDown() override {
        winplat::spool::SetWriteHook(nullptr);
        MachineTest::TearDown();
    }

    // The job settings the rendering core builds for the printer without an application DEVMODE (the stored
    // default, or the reset one), as a DEVMODE of the driver, edited and signed again.
    std::vector<BYTE> Devmode(const std::function<void(DEVMODEW*, OEMDEV*)>& edit = nullptr) {
        std::vector<BYTE> dm(DRVDEVMODE_SIZE);
        HMODULE module = LoadLibraryW(testkit::WinPath(testkit::DriverDir() + "/WDRX7T_X.DLL").c_str());
        EXPECT_NE(module, nullptr);
        auto query = reinterpret_cast<PFN_QueryFunctionTblPtr>(GetProcAddress(module, "QueryFunctionTblPtr"));
        DRVFN table[32] = {};
        EXPECT_TRUE(query != nullptr && query(table, 32) == 32);
        PFN_DrvEnablePDEV enable = nullptr;
        PFN_DrvDisablePDEV disable = nullptr;
        for (const DRVFN& fn : table) {
            if (fn.iFunc == INDEX_DrvEnablePDEV) {
                enable = reinterpret_cast<PFN_DrvEnablePDEV>(fn.pfn);
            } else if (fn.iFunc == INDEX_DrvDisablePDEV) {
                disable = reinterpret_cast<PFN_DrvDisablePDEV>(fn.pfn);
            }
        }
        HANDLE h = nullptr;
        EXPECT_TRUE(OpenPrinterW(queue_.data(), &h, nullptr));
        GDIINFO gdi{};
        DEVINFO dev{};
        DHPDEV dh = enable != nullptr
                        ? enable(nullptr, nullptr, 0, nullptr, sizeof(gdi), reinterpret_cast<ULONG*>(&gdi),
                                 sizeof(dev), &dev, nullptr, queue_.data(), h)
                        : nullptr;
        EXPECT_NE(dh, nullptr);
        if (dh != nullptr) {
            memcpy(dm.data(), &reinterpret_cast<RDPDEV*>(dh)->JobDevmode.DrvDevMode, DRVDEVMODE_SIZE);
            disable(dh);
        }
        ClosePrinter(h);
        FreeLibrary(module);
        auto* drv = reinterpret_cast<DRVDEVMODE*>(dm.data());
        if (edit) {
            edit(&drv->dmPublic, &drv->OemDev);
            SetOemDevChecksum(&drv->OemDev);
        }
        return dm;
    }

    // Prints pages (each drawn by draw, when given) with a DEVMODE and returns the job file's bytes.
    std::string Print(const std::vector<BYTE>& dm, int pages,
                      const std::function<void(HDC, int)>& draw = nullptr, LPCWSTR docName = u"framing") {
        HDC hdc = CreateDCW(nullptr, queue_.c_str(), nullptr,
                            dm.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(dm.data()));
        EXPECT_NE(hdc, nullptr) << GetLastError();
        if (hdc == nullptr) {
            return {};
        }
        const char16_t* out = u"C:\\Output\\framing.prn";
        DOCINFOW di{sizeof(DOCINFOW), docName, out, nullptr, 0};
        EXPECT_GT(StartDocW(hdc, &di), 0) << GetLastError();
        for (int p = 0; p < pages; ++p) {
            EXPECT_GT(StartPage(hdc), 0);
            if (draw) {
                draw(hdc, p);
            }
            EXPECT_GT(EndPage(hdc), 0);
            flushesAtPageEnd_.push_back(writes_);
        }
        int rcEnd = EndDoc(hdc);
        EXPECT_GT(rcEnd, 0) << GetLastError();
        DeleteDC(hdc);
        return testkit::ReadHostFile(Machine().Host(out));
    }

    // Counts the spooler's WritePrinter calls.
    void CountWrites() {
        winplat::spool::SetWriteHook([this](DWORD, DWORD requested, DWORD*) -> std::optional<DWORD> {
            ++writes_;
            return requested;
        });
    }

    testkit::PrinterSetup setup_;
    std::u16string queue_;
    int writes_ = 0;
    std::vector<int> flushesAtPageEnd_;
};

} // namespace framingtest
