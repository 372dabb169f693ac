// The conversion core with each allocation it makes (its own and the procedure library's) failing in turn:
// without its work container it answers 0 with the last error and leaves the output as it was; any other
// failed allocation still gives a whole, valid DEVMODE; nothing leaks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <windows.h>
#include <winspool.h>

#include <testkit/alloc_failure.hpp>
#include <testkit/fixture.hpp>
#include <testkit/printer.hpp>
#include <uidata.h>

#include "udcdmode.h"
#include "udcmodule.h"

namespace {

using Bytes = std::vector<BYTE>;

class DmContainerAllocTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        setup_.driverDir = testkit::DriverDir();
        setup_.link = true;
        std::string message;
        ASSERT_EQ(testkit::InstallPrinter(setup_, &message), 0u) << message;
        std::u16string core = testkit::WinPath(testkit::DriverDir() + "/WDRX7T_C.DLL");
        core_ = LoadLibraryW(core.c_str());
        ASSERT_NE(core_, nullptr);
        Udc_SetOwnModule(core_);
        ASSERT_TRUE(Udc_LoadDescriptionData());
        ASSERT_TRUE(OpenPrinterW(setup_.printerName.data(), &printer_, nullptr));
    }
    void TearDown() override {
        if (printer_)
            ClosePrinter(printer_);
        Udc_FreeDescriptionData();
        Udc_FreeUiProcDll();
        Udc_SetOwnModule(nullptr);
        if (core_)
            FreeLibrary(core_);
        MachineTest::TearDown();
    }
    DWORD Convert(Bytes& out, const Bytes& in) {
        return Udc_ConvertDMode(out.data(), reinterpret_cast<const DEVMODEW*>(in.data()), printer_,
                                setup_.printerName.c_str(), UDC_CDM_USE_INPUT | UDC_CDM_COPY_DEVMODE);
    }
    testkit::PrinterSetup setup_;
    HMODULE core_ = nullptr;
    HANDLE printer_ = nullptr;
};

TEST_F(DmContainerAllocTest, EachFailedAllocationOfAConversion) {
    Bytes in(DRVDEVMODE_SIZE);
    ASSERT_EQ(
        Udc_ConvertDMode(in.data(), nullptr, printer_, setup_.printerName.c_str(), UDC_CDM_COPY_DEVMODE), 1u);
    reinterpret_cast<PDEVMODEW>(in.data())->dmCopies = 4;
    reinterpret_cast<PDEVMODEW>(in.data())->dmFields |= DM_COPIES;
    Bytes full(DRVDEVMODE_SIZE, 0xCD);
    int total = 0;
    {
        testkit::FailNthAllocation counter(0);
        ASSERT_EQ(Convert(full, in), 1u);
        total = counter.Count();
    }
    ASSERT_GT(total, 0);
    int unmerged = 0;
    bool refused = false;
    for (int n = 1; n <= total; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(total));
        Bytes out(DRVDEVMODE_SIZE, 0xCD);
        const size_t blocksBefore = winplat::LiveMemoryBlockCount();
        DWORD result = 0, error = 0;
        std::string api;
        {
            testkit::FailNthAllocation fail(n);
            SetLastError(0);
            result = Convert(out, in);
            error = GetLastError();
            ASSERT_TRUE(fail.Failed());
            api = fail.FailedApi();
        }
        EXPECT_EQ(winplat::LiveMemoryBlockCount(), blocksBefore) << "every block is given back: " << api;
        if (result == 0) {
            EXPECT_EQ(n, 1) << "only the work container is needed: " << api;
            EXPECT_EQ(error, static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
            EXPECT_EQ(out, Bytes(DRVDEVMODE_SIZE, 0xCD)) << "nothing is written";
            refused = true;
            continue;
        }
        EXPECT_EQ(result, 1u);
        EXPECT_TRUE(Udc_IsValidDMode(reinterpret_cast<PDEVMODEW>(out.data()))) << api;
        if (reinterpret_cast<PDEVMODEW>(out.data())->dmCopies != 4)
            ++unmerged;
    }
    // The merge needs one scratch block of its own: without it the merge is left out, as any step of the
    // procedure library that fails is (unreported), and the output holds the valid defaults.
    EXPECT_EQ(unmerged, 1);
    EXPECT_TRUE(refused) << "the work container is the first allocation";
}

} // namespace
