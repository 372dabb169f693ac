// Jobs through printer DCs of the installed Q8450N with the real driver: the printer installed per test,
// the job's settings with an edited private part, and the PCL XL part of a printed file decoded.
#pragma once

#include <gtest/gtest.h>

#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>
#include <testkit/printer.hpp>

#include <windows.h>
#include <winspool.h>

#include <functional>
#include <string>
#include <vector>

#include <drvrecords.h>

#include "xldecoder.h"
#include "xlraster.h"

class PrinterJobTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        setup_.driverDir = DriverFolder();
        ASSERT_FALSE(setup_.driverDir.empty());
        std::string message;
        ASSERT_EQ(testkit::InstallPrinter(setup_, &message), 0u) << message;
        queue_ = testkit::QueueNameOf(setup_);
    }

    // The host folder whose files are installed as the driver.
    virtual std::string DriverFolder() { return testkit::DriverDir(); }

    // The printer's default settings with the private part changed by edit (the checksum made again).
    std::vector<BYTE> Devmode(const std::function<void(OEMDEV&)>& edit) {
        HANDLE h = nullptr;
        EXPECT_TRUE(OpenPrinterW(queue_.data(), &h, nullptr));
        LONG cb = DocumentPropertiesW(nullptr, h, queue_.data(), nullptr, nullptr, 0);
        EXPECT_EQ(cb, static_cast<LONG>(sizeof(DRVDEVMODE)));
        std::vector<BYTE> dm(sizeof(DRVDEVMODE));
        EXPECT_EQ(DocumentPropertiesW(nullptr, h, queue_.data(), reinterpret_cast<DEVMODEW*>(dm.data()),
                                      nullptr, DM_OUT_BUFFER),
                  IDOK);
        ClosePrinter(h);
        auto* d = reinterpret_cast<DRVDEVMODE*>(dm.data());
        edit(d->OemDev);
        SetOemDevChecksum(&d->OemDev);
        return dm;
    }

    HDC CreateDc(const std::vector<BYTE>& devmode) {
        HDC hdc =
            CreateDCW(nullptr, queue_.c_str(), nullptr, reinterpret_cast<const DEVMODEW*>(devmode.data()));
        EXPECT_NE(hdc, nullptr);
        return hdc;
    }

    // The decoded PCL XL part of a file the job printed to.
    xldec::Result Decoded(const char16_t* path) {
        xldec::Result r = xldec::Decode(xlraster::XlPartOfJob(testkit::ReadHostFile(Machine().Host(path))));
        EXPECT_TRUE(r.ok) << r.error;
        return r;
    }

    testkit::PrinterSetup setup_;
    std::u16string queue_;
};
