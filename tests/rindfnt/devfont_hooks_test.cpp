// The device-font hooks of the real rendering core: a context enabled for the installed Q8450N reports no
// device fonts to GDI, keeps its font counters, and answers the queries GDI never asks from the table it
// built over WDRX7T_F beside it.
#include <gtest/gtest.h>

#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>
#include <testkit/printer.hpp>

#include <windows.h>
#include <winddi.h>
#include <winspool.h>

#include <string>

#include "render/rdpdev.h"

namespace {

// Drives the rendering core through its own function table, as GDI would, but without GDI in
// between. The fixture loads the core, fetches the table, installs a printer and opens it; the
// test then picks hooks by index, enables a context on that printer, queries fonts from it and
// disables it again. Every query needs the handle that DrvEnablePDEV returned.
typedef ULONG(WINAPI* PFN_QueryFunctionTblPtr)(DRVFN*, ULONG);

class DeviceFontHooks : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        module_ = LoadLibraryW(testkit::WinPath(testkit::DriverDir() + "/WDRX7T_X.DLL").c_str());
        ASSERT_NE(module_, nullptr) << GetLastError();
        auto query = reinterpret_cast<PFN_QueryFunctionTblPtr>(
            reinterpret_cast<void*>(GetProcAddress(module_, "QueryFunctionTblPtr")));
        ASSERT_NE(query, nullptr);
        // The table must come back with exactly the 32 entries that table_ has room for.
        ASSERT_EQ(query(table_, 32), 32u);
        testkit::PrinterSetup setup;
        setup.driverDir = testkit::DriverDir();
        std::string message;
        ASSERT_EQ(testkit::InstallPrinter(setup, &message), 0u) << message;
        std::u16string queue = testkit::QueueNameOf(setup);
        ASSERT_TRUE(OpenPrinterW(queue.data(), &printer_, nullptr));
    }
    void TearDown() override {
        // Either handle may still be null when an assertion stopped SetUp half way.
        if (printer_ != nullptr) {
            ClosePrinter(printer_);
        }
        if (module_ != nullptr) {
            FreeLibrary(module_);
        }
        MachineTest::TearDown();
    }
    // Searches by iFunc, because an entry's place in the table need not equal its index. A missing
    // hook is recorded with ADD_FAILURE, as the ASSERT macros cannot be used in a function that
    // returns a value.
    template <typename F> F Hook(ULONG iFunc) const {
        for (const DRVFN& fn : table_) {
            if (fn.iFunc == iFunc) {
                return reinterpret_cast<F>(fn.pfn);
            }
        }
        ADD_FAILURE() << "no hook " << iFunc;
        return nullptr;
    }
    HMODULE module_ = nullptr;
    HANDLE printer_ = nullptr;
    DRVFN table_[32] = {};
};

TEST_F(DeviceFontHooks, NoFontsReportedAndTheQueriesAnswerFromTheTable) {
    DEVINFO info{};
    // Preset to a wrong value, so the 0 expected below must have been written by the hook.
    info.cFonts = 99;
    DHPDEV dhpdev = Hook<PFN_DrvEnablePDEV>(INDEX_DrvEnablePDEV)(
        nullptr, nullptr, 0, nullptr, 0, nullptr, sizeof(info), &info, nullptr, nullptr, printer_);
    ASSERT_NE(dhpdev, nullptr);
    EXPECT_EQ(info.cFonts, 0u);
    // The handle is the address of the core's own RDPDEV, which lets the test read the counters
    // directly.
    const auto* pdev = reinterpret_cast<const RDPDEV*>(dhpdev);
    const DWORD counters[3] = {pdev->Device.cDeviceFonts, pdev->Device.dwFontCounter2,
                               pdev->Device.dwFontCounter3};
    EXPECT_EQ(counters[0], 0u);
    EXPECT_EQ(counters[1], 0u);
    EXPECT_EQ(counters[2], 1024u);

    auto queryFont = Hook<PFN_DrvQueryFont>(INDEX_DrvQueryFont);
    auto queryTree = Hook<PFN_DrvQueryFontTree>(INDEX_DrvQueryFontTree);
    ULONG_PTR id = 3;
    // Faces count from 1, so 0 has no metrics. The identifier, set to 3 before, must be cleared.
    EXPECT_EQ(queryFont(dhpdev, 0, 0, &id), nullptr);
    EXPECT_EQ(id, 0u);
    const IFIMETRICS* arial = queryFont(dhpdev, 0, 17, &id);
    ASSERT_NE(arial, nullptr);
    // dpwszFamilyName is a byte offset from the start of the structure, hence the step through
    // BYTE*.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(arial) +
                                                               arial->dpwszFamilyName)),
              u"Arial");
    EXPECT_EQ(arial->cjThis % 8, 0u);
    EXPECT_GE(arial->cjThis, 192u);
    // One past the last of the 128 faces.
    EXPECT_EQ(queryFont(dhpdev, 0, 129, &id), nullptr);
    const auto* set = static_cast<const FD_GLYPHSET*>(queryTree(dhpdev, 0, 113, QFT_GLYPHSET, &id));
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->cGlyphsSupported, 7484u);
    EXPECT_EQ(set->cRuns, 4247u);
    EXPECT_EQ(queryTree(dhpdev, 0, 113, QFT_KERNPAIRS, &id), nullptr);
    EXPECT_EQ(Hook<PFN_DrvQueryTrueTypeOutline>(INDEX_DrvQueryTrueTypeOutline)(dhpdev, nullptr, 0, TRUE,
                                                                               nullptr, 0, nullptr),
              0);
    Hook<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)(dhpdev);
}

} // namespace
