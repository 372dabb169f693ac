// The printer's default device settings loaded into the device-settings area of each kind of sheet.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <devmode.h>
#include <drvdefaults.h>
#include <uisheet.h>

#include "devmode_support.hpp"
#include "sheet_fixture.hpp"

#include <testkit/printer_fixture.hpp>

namespace {

using sheettest::CoreSheet;
using sheettest::PluginDocSheet;
using sheettest::PluginPrinterSheet;

// Fixture of the load tests. The printer handle is opened with full access while the machine's
// "admin" setting is on, and the setting goes off again at once, so the loads run without it.
// Store still works later through that same handle.
class DevOptionSheetTest : public testkit::PrinterTest {
protected:
    void SetUp() override {
        PrinterTest::SetUp();
        Machine().Set("admin", "1");
        admin_ = Open(PRINTER_ALL_ACCESS);
        Machine().Set("admin", "0");
        ASSERT_NE(admin_, nullptr);
    }
    // The handle is closed before the base class takes down the printer it belongs to.
    void TearDown() override {
        ClosePrinter(admin_);
        PrinterTest::TearDown();
    }
    void Store(const void* p, DWORD cb) {
        ASSERT_EQ(SetPrinterDataW(admin_, const_cast<LPWSTR>(PRINTERDATA_DEFAULTDEVOPTION), REG_BINARY,
                                  static_cast<LPBYTE>(const_cast<void*>(p)), cb),
                  static_cast<DWORD>(ERROR_SUCCESS));
    }
    // A reset record with four fields set on top, so a compare of the whole record tells it from
    // the built-in default.
    static DEVOPTION Marked() {
        DEVOPTION d;
        ResetDevOption(&d);
        d.nEmfSpool = 1;
        d.nOptionCount = 2;
        d.nOptionIndex[1] = 3;
        d.TraySetting[2].nPaperSize = 8;
        return d;
    }
    HANDLE admin_ = nullptr;
};

TEST_F(DevOptionSheetTest, EachKindOfSheetGetsThePrintersDefault) {
    CoreSheet core;
    // Each kind of sheet keeps its printer handle at its own offset: 3152, 16 and 8.
    core.record.Put<HANDLE>(3152, admin_);
    PluginDocSheet doc;
    doc.host.uips.Put<HANDLE>(16, admin_);
    PluginPrinterSheet prn;
    prn.record.Put<HANDLE>(8, admin_);
    struct Kind {
        const char* name;
        LPCPROPSHEETPAGEW ctx;
        BYTE* area; // typed from the record layouts
    } kinds[] = {
        {"UI core", core.Ctx(), reinterpret_cast<BYTE*>(core.self.get()) + 7904 + 132},
        {"plug-in document", doc.Ctx(), doc.record.At(15588)},
        {"plug-in printer", prn.Ctx(), prn.record.At(16)},
    };
    DEVOPTION builtin;
    ResetDevOption(&builtin);
    DEVOPTION marked = Marked();
    // If the short value were copied in anyway, its 0x5A bytes would show in the compare.
    std::vector<BYTE> wrongSize(sizeof(DEVOPTION) - 1, 0x5A);
    struct Stored {
        const char* what;
        const void* value;
        DWORD cb;
        const DEVOPTION* expected;
    } stored[] = {
        {"nothing stored", nullptr, 0, &builtin},
        {"the administrator's default", &marked, sizeof(marked), &marked},
        {"a value one byte short", wrongSize.data(), static_cast<DWORD>(wrongSize.size()), &builtin},
    };
    // The order matters: no step deletes the stored value, so the empty case must run first, and
    // the short value then replaces the administrator's default.
    for (const Stored& s : stored) {
        if (s.value != nullptr)
            Store(s.value, s.cb);
        for (const Kind& k : kinds) {
            // The fill makes a load that leaves the area untouched fail the compare.
            std::memset(k.area, 0x77, sizeof(DEVOPTION));
            PDEVOPTION got = LoadDefaultDevOption(k.ctx);
            // The result must point into the sheet itself, not at a copy.
            ASSERT_EQ(reinterpret_cast<BYTE*>(got), k.area) << k.name << ": " << s.what;
            EXPECT_EQ(std::memcmp(k.area, s.expected, sizeof(DEVOPTION)), 0) << k.name << ": " << s.what;
        }
    }
}

TEST_F(DevOptionSheetTest, ASheetWithoutTheAreaGetsNullAndNothingIsWritten) {
    DEVOPTION marked = Marked();
    // With a valid default stored, a null result can only come from the sheet.
    Store(&marked, sizeof(marked));
    CoreSheet core;
    core.record.Put<HANDLE>(3152, admin_);
    std::vector<BYTE> before(core.record.Bytes(), core.record.Bytes() + 129664);
    core.record.Put<PSELFDMODE>(5776, nullptr);
    EXPECT_EQ(LoadDefaultDevOption(core.Ctx()), nullptr);
    EXPECT_EQ(LoadDefaultDevOption(nullptr), nullptr);
    PROPSHEETPAGEW empty = {};
    empty.dwSize = sizeof(empty);
    EXPECT_EQ(LoadDefaultDevOption(&empty), nullptr) << "no sheet record";
    // The pointer cleared above goes back before the compare, so any remaining difference was
    // written by a load.
    core.record.Put<PSELFDMODE>(5776, core.self.get());
    EXPECT_EQ(std::memcmp(before.data(), core.record.Bytes(), before.size()), 0);
}

} // namespace
