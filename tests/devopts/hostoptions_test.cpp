// The installable-option items of a plug-in host's printer tree (testkit::PluginHost): the host items take
// the device options when the Configure page is left, the free memory follows the memory's value, and
// apply stores it; a UI core sheet is never touched.
#include <gtest/gtest.h>

#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>
#include <testkit/plugin_host.hpp>
#include <testkit/printer.hpp>

#include <windows.h>
#include <winspool.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/uisheet.h"
#include "printer/hostoptions.h"
#include "startup/startup_internal.h"
#include "startup/uniglobals.h"

namespace {

OPTLISTITEM Value(const char* key) {
    OPTLISTITEM v = {};
    v.cbSize = OPTLISTITEM_SIZE;
    std::strcpy(v.szKey, key);
    return v;
}

OPTITEM Named(LPCWSTR name, BYTE level = 2) {
    OPTITEM o = {};
    o.cbSize = sizeof(OPTITEM);
    o.Level = level;
    o.pName = const_cast<LPWSTR>(name);
    o.Flags = OPTIF_HIDE;
    return o;
}

class HostOptionsTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        images_ = LoadLibraryW(testkit::WinPath(testkit::DriverDir() + "/WDRX7T_R.DLL").c_str());
        ASSERT_NE(images_, nullptr);
        SetImgResInst(images_);
        auto item = [&](const char* key, std::vector<OPTLISTITEM>& values) {
            DEVOPTITEM d = {};
            d.cbSize = sizeof(DEVOPTITEM);
            std::strcpy(d.szKey, key);
            d.nIndex = static_cast<LONG>(table_.size());
            d.pValues = values.data();
            table_.push_back(d);
        };
        // The description's OpMemory, OpInTray2 and OpHDD; no OpInTray3.
        item("OpMemory", memory_);
        item("OpInTray2", tray2_);
        item("OpHDD", hdd_);
        table_.push_back(DEVOPTITEM{});
        SetDevOptItemTable(table_.data());
        items_ = {Named(u"InstalledMemory"), Named(u"PaperCassette2"), Named(u"PaperCassette3"),
                  Named(u"HardDisk"),        Named(u"HardDisk", 1),    Named(MAKEINTRESOURCEW(400))};
        items_[2].Sel = 7;
        host_ = std::make_unique<testkit::PluginHost>(items_);
        // A plug-in host's document record: the host's parameter blocks and its driver interface.
        record_.assign(PLUGINDOC_SUBDIALOG_OPEN + 8, 0);
        record_[0] = 1;
        record_[1] = PLUGINSHEET_DOCUMENT;
        auto put = [&](size_t off, const void* p) { std::memcpy(record_.data() + off, &p, sizeof(p)); };
        put(PLUGINDOC_CUIPPARAM, host_->CommonUiParam());
        put(PLUGINDOC_DRIVERUI, host_->DriverUi());
        put(PLUGINDOC_UIPSPARAM, host_->PropertySheetParam());
        page_.dwSize = sizeof(page_);
        page_.lParam = reinterpret_cast<LPARAM>(record_.data());
    }
    void TearDown() override {
        SetDevOptItemTable(nullptr);
        SetImgResInst(nullptr);
        host_.reset();
        if (images_)
            FreeLibrary(images_);
        MachineTest::TearDown();
    }
    std::vector<OPTLISTITEM> memory_ = {Value("OpMemory2GB"), Value("OpMemory4GB"), Value("")};
    std::vector<OPTLISTITEM> tray2_ = {Value("DisOpInTray2"), Value("EnaOpInTray2"), Value("")};
    std::vector<OPTLISTITEM> hdd_ = {Value("DisOpHDD"), Value("EnaOpHDD"), Value("")};
    std::vector<DEVOPTITEM> table_;
    std::vector<OPTITEM> items_;
    std::unique_ptr<testkit::PluginHost> host_;
    std::vector<BYTE> record_;
    PROPSHEETPAGEW page_ = {};
    HMODULE images_ = nullptr;
};

TEST_F(HostOptionsTest, TheHostItemsFollowTheDeviceOptions) {
    DEVOPTION opt = {};
    opt.nOptionIndex[0] = 1; // 4 GB
    opt.nOptionIndex[1] = 1; // Tray 2 installed
    opt.nOptionIndex[2] = 0; // no hard disk
    Dev_SyncInstallableOptItems(&page_, &opt);
    EXPECT_EQ(items_[0].Sel, 1);
    EXPECT_EQ(items_[1].Sel, 1);
    EXPECT_EQ(items_[2].Sel, 7); // the table has no Tray 3: untouched
    EXPECT_EQ(items_[2].Flags, static_cast<DWORD>(OPTIF_HIDE));
    EXPECT_EQ(items_[3].Sel, 0);
    EXPECT_EQ(items_[4].Flags, static_cast<DWORD>(OPTIF_HIDE)); // not of level 2
    EXPECT_EQ(items_[5].Sel, 12582);
    for (int i : {0, 1, 3, 5})
        EXPECT_TRUE(items_[i].Flags & OPTIF_CHANGED) << i;
    // Memory, its free memory, Tray 2 and the disk, each told to the host in printer-properties mode.
    const auto& calls = host_->Calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].item, &items_[0]);
    EXPECT_EQ(calls[1].item, &items_[5]);
    EXPECT_EQ(calls[2].item, &items_[1]);
    EXPECT_EQ(calls[3].item, &items_[3]);
    for (const auto& c : calls)
        EXPECT_EQ(c.mode, 2u);
}

TEST_F(HostOptionsTest, FreeMemoryByTheMemoryIndexAndItsStore) {
    struct {
        LONG index;
        DWORD freeMem;
    } cases[] = {{0, 11534}, {1, 12582}, {5, 12582}, {8, 12582}, {9, 0}, {10, 0}, {63, 0}, {-1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(Dev_FreeMemOfIndex(c.index), c.freeMem) << c.index;
    // Apply stores the item's value as the printer's "FreeMem".
    testkit::PrinterSetup setup;
    setup.driverDir = testkit::MakeStandInDriver(Machine().Root() + "/standin", setup);
    ASSERT_EQ(testkit::InstallPrinter(setup), 0u);
    // The printer sheet's handle: opened by an administrator of the printer.
    Machine().Set("admin", "1");
    HANDLE h = nullptr;
    PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(setup.printerName.data(), &h, &all));
    host_->PropertySheetParam()->hPrinter = h;
    items_[5].Sel = 11534;
    Dev_StoreFreeMem(&page_);
    DWORD value = 0, type = 0, cb = 0;
    EXPECT_EQ(GetPrinterDataW(h, const_cast<LPWSTR>(u"FreeMem"), &type, reinterpret_cast<LPBYTE>(&value),
                              sizeof(value), &cb),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(value, 11534u);
    ClosePrinter(h);
}

TEST_F(HostOptionsTest, AUiCoreSheetIsNeverTouched) {
    std::vector<BYTE> core(4096, 0); // first byte 0: the UI core's context
    PROPSHEETPAGEW page = {};
    page.dwSize = sizeof(page);
    page.lParam = reinterpret_cast<LPARAM>(core.data());
    DEVOPTION opt = {};
    opt.nOptionIndex[0] = 1;
    const std::vector<OPTITEM> before = items_;
    Dev_SyncInstallableOptItems(&page, &opt);
    Dev_StoreFreeMem(&page);
    EXPECT_EQ(std::memcmp(before.data(), items_.data(), sizeof(OPTITEM) * items_.size()), 0);
    EXPECT_TRUE(host_->Calls().empty());
}

} // namespace
