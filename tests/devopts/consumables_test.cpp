// The Consumables dialog on the Configure page of the installed driver, reading the emulated printer: the
// rows by kind, a refresh, the shop button, and the button that opens the dialog.
#include <gtest/gtest.h>

#include <testkit/driver_fixture.hpp>
#include <testkit/emulated_printer.hpp>

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include <winplat/help.hpp>

#include "printer/consumables.h"

namespace {

q8450n::State Supplies() {
    q8450n::State st;
    st.supplies = {{"BLACK TONER", 80, "OK"},
                   {"MAGENTA TONER", 100, "OK"},
                   {"BLACK DRUM", 40, "OK"},
                   {"WASTE TONER BOX", -1, "NEARFULL"}};
    return st;
}

class ConsumablesTest : public testkit::InstalledDriverTest {
protected:
    // The printer starts before the fixture's machine does (its port goes into the installation), so its
    // folder is named for this process.
    ConsumablesTest()
        : testkit::InstalledDriverTest(PRINTER_ALL_ACCESS),
          device_(Supplies(), "consumables_" + std::to_string(GetCurrentProcessId())) {
        setup_.tcp = true;
        setup_.portNumber = device_.Port();
    }
    static std::u16string Text(HWND d, int id) {
        WCHAR sz[128] = {};
        GetDlgItemTextW(d, id, sz, 128);
        return sz;
    }
    static bool Shown(HWND d, int id) { return IsWindowVisible(GetDlgItem(d, id)) != FALSE; }
    testkit::EmulatedPrinter device_;
};

TEST_F(ConsumablesTest, RowsShowLevelsAndStatesAndRefreshFollowsThePrinter) {
    bool opened = false;
    ui_->Script(0, {[&](testkit::Ui& ui, HWND sheet) {
                    HWND page = testkit::Ui::CurrentPage(sheet);
                    ASSERT_NE(GetDlgItem(page, 1101), nullptr);
                    EXPECT_TRUE(ui.SaveWindowPng(sheet, testkit::BinaryDir() + "/consumables_102.png"));
                    ui.ClickItem(page, 1101);
                }},
                IDCANCEL);
    ui_->Script(152, {[&](testkit::Ui& ui, HWND d) {
                    opened = true;
                    EXPECT_TRUE(ui.SaveWindowPng(d, testkit::BinaryDir() + "/consumables_152.png"));
                    // Row 1: a level; its bar and percent, no status.
                    EXPECT_EQ(Text(d, 1784), u"Black Toner");
                    EXPECT_FALSE(Shown(d, 1785));
                    EXPECT_TRUE(Shown(d, 1786));
                    EXPECT_EQ(SendDlgItemMessageW(d, 1786, PBM_GETPOS, 0, 0), 80);
                    EXPECT_EQ(Text(d, 1787), u"80%");
                    EXPECT_EQ(Text(d, 1795), u"100%");
                    // Row 6 is indented by the item list; row 10 is a state.
                    EXPECT_EQ(Text(d, 1804), u"    Black Drum");
                    EXPECT_EQ(Text(d, 1821), u"Nearly Full");
                    EXPECT_TRUE(Shown(d, 1821));
                    EXPECT_FALSE(Shown(d, 1822));
                    // Row 2 (cyan) is not reported: the whole row is gone, label included.
                    for (int id = 1788; id <= 1791; ++id)
                        EXPECT_FALSE(Shown(d, id)) << id;
                    // The printer now reports cyan: bar and percent come back, the label does not.
                    q8450n::State st = Supplies();
                    st.supplies.push_back({"CYAN TONER", 5, "LOW"});
                    device_.SetState(st);
                    ui.ClickItem(d, 1782);
                    EXPECT_FALSE(Shown(d, 1788));
                    EXPECT_TRUE(Shown(d, 1790));
                    EXPECT_EQ(Text(d, 1791), u"5%");
                    // The description's https shop opens.
                    winplat::ClearRecordedShellRequests();
                    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 1783)));
                    ui.ClickItem(d, 1783);
                    auto shell = winplat::RecordedShellRequests();
                    ASSERT_EQ(shell.size(), 1u);
                    EXPECT_EQ(shell[0].file, u"https://supplies.orvante.example/q8450n");
                }},
                2);
    PrinterPropertiesW(nullptr, printer_);
    EXPECT_TRUE(opened);
}

TEST_F(ConsumablesTest, AnotherModelIsToldAndTheRowsKeepTheirTemplate) {
    q8450n::State other = Supplies();
    other.id = "OTHER MAKER 5";
    device_.SetState(other);
    std::u16string label;
    bool bar = true;
    ui_->Script(0,
                {[&](testkit::Ui& ui, HWND sheet) { ui.ClickItem(testkit::Ui::CurrentPage(sheet), 1101); }},
                IDCANCEL);
    ui_->Script(152, {[&](testkit::Ui&, HWND d) {
                    label = Text(d, 1785);
                    bar = Shown(d, 1786);
                }},
                2);
    PrinterPropertiesW(nullptr, printer_);
    auto boxes = ui_->MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"Printer is not support.");
    EXPECT_EQ(boxes[0].caption, u"ORVANTE Q8450N");
    EXPECT_EQ(boxes[0].flags & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
    EXPECT_EQ(label, u"Ready"); // the template's text, not changed
    EXPECT_TRUE(bar);
}

TEST(ConsumablesShop, OnlyHttpAddressesWithAValidHostOpen) {
    struct {
        const char16_t* url;
        BOOL ok;
    } cases[] = {{u"https://supplies.orvante.example/q8450n", TRUE},
                 {u"HTTP://shop.example:8080/x?y=1", TRUE},
                 {u"file:///C:/Windows/System32/calc.exe", FALSE},
                 {u"C:\\Windows\\System32\\calc.exe", FALSE},
                 {u"https://", FALSE},
                 {u"https://bad host/", FALSE},
                 {u"https://.example/", FALSE},
                 {u"http://shop.example/a b", FALSE},
                 {u"mailto:shop@example", FALSE}};
    for (const auto& c : cases)
        EXPECT_EQ(Consum_IsShopAddress(c.url), c.ok)
            << std::string(c.url, c.url + std::char_traits<char16_t>::length(c.url));
}

} // namespace
