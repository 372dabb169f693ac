// A render context of the installed Q8450N for tests of the render core's own functions: the description
// loaded, the job settings the core builds for the printer, and the writer's output captured into a memory
// store that the tests decode.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>
#include <testkit/printer.hpp>

#include <windows.h>
#include <winspool.h>

#include "render/description.h"
#include "render/framing.h"
#include "render/jobsettings.h"
#include "render/pagestore.h"
#include "render/rdpdev.h"
#include "store_helpers.hpp"
#include "xldecoder.h"

namespace rendertest {

// SetUp goes from the installed printer to the loaded description, the context and its capture
// store; TearDown undoes this in reverse. A test drives the core through pdev_ and then calls
// Written() to see what came out.
class ContextTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        setup_.driverDir = testkit::DriverDir();
        std::string message;
        ASSERT_EQ(testkit::InstallPrinter(setup_, &message), 0u) << message;
        queue_ = testkit::QueueNameOf(setup_);
        ASSERT_TRUE(OpenPrinterW(queue_.data(), &printer_, nullptr));
        module_ = LoadLibraryW(testkit::WinPath(testkit::DriverDir() + "/WDRX7T_J.DLL").c_str());
        ASSERT_NE(module_, nullptr);
        RdSetModuleHandle(module_);
        ASSERT_TRUE(RdLoadDescription());
        pdev_ = RdAllocPdev();
        ASSERT_NE(pdev_, nullptr);
        ASSERT_TRUE(RdLoadDefaultDevmode(&pdev_->JobDevmode, printer_, queue_.c_str()));
        pdev_->Device.hPrinter = printer_;
        lstrcpynW(pdev_->Device.szPrinterName, queue_.c_str(), 260);
        // The field is a byte array, so the handle goes in by memcpy; the bytes set are the first
        // sizeof(HANDLE), holding INVALID_HANDLE_VALUE, which differs from the null of a zeroed
        // field.
        HANDLE none = INVALID_HANDLE_VALUE;
        memcpy(pdev_->Xl.abOverlayHandle, &none, sizeof(none));
        // Oem() points into JobDevmode, so the resolution must be set before RdCalcPaperGeometry
        // is given that devmode.
        Oem()->nResoH = 600;
        Oem()->nResoV = 600;
        RdCalcPaperGeometry(&pdev_->Device.GeomB, nullptr, &pdev_->JobDevmode, Oem()->nOrientation);
        out_ = RdCreatePageStore(1, PAGESTORE_MEMORY);
        ASSERT_NE(out_, nullptr);
        pdev_->Xl.bCapture = 1;
        pdev_->Xl.pPageStore = out_;
    }
    void TearDown() override {
        RdDestroyPageStore(out_);
        RdFreePdev(pdev_);
        // A test may have loaded the description again, so unloading repeats until no reference is
        // left.
        while (RdGetDescriptionRefCount() != 0) {
            RdUnloadDescription();
        }
        RdResetDescriptionDefaults();
        RdSetModuleHandle(nullptr);
        // Null when an ASSERT in SetUp returned early; googletest runs TearDown even then.
        if (module_ != nullptr) {
            FreeLibrary(module_);
        }
        if (printer_ != nullptr) {
            ClosePrinter(printer_);
        }
        MachineTest::TearDown();
    }
    OEMDEV* Oem() { return &pdev_->JobDevmode.DrvDevMode.OemDev; }

    // The operators written since the last call; an executed or removed stream with its name.
    std::vector<std::string> Written(xldec::Result* pResult = nullptr) {
        std::string bytes = Contents(out_, 0, RdStoreSize(out_));
        // Emptied after reading, so the next call sees only what is written from here on.
        RdResetPageStore(out_, TRUE);
        xldec::Result r = xldec::Decode(std::vector<uint8_t>(bytes.begin(), bytes.end()), {false, false});
        // Not fatal: the operators in r are still returned if decoding fails.
        EXPECT_TRUE(r.ok) << r.error;
        std::vector<std::string> names;
        for (const auto& op : r.ops) {
            // These stream operators get their name attribute appended after a space, giving for
            // example "ExecStream O0"; others appear as the bare operator name.
            bool named = op.name == "ExecStream" || op.name == "RemoveStream" || op.name == "BeginStream";
            names.push_back(named ? op.name + " " + op.At(0x8B).Text() : op.name);
        }
        if (pResult != nullptr) {
            *pResult = r;
        }
        return names;
    }

    testkit::PrinterSetup setup_;
    std::u16string queue_;
    HANDLE printer_ = nullptr;
    HMODULE module_ = nullptr;
    RDPDEV* pdev_ = nullptr;
    PAGESTORE* out_ = nullptr;
};

} // namespace rendertest
