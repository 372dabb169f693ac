// The Configure page of the installed driver reading the emulated printer: what the page shows after it
// becomes active and after Refresh, a printer that does not answer, no read after an apply, and the merges
// of a request into the device options (option values and tray media) with tables typed here.
#include <gtest/gtest.h>

#include <testkit/driver_fixture.hpp>
#include <testkit/emulated_printer.hpp>
#include <testkit/printer.hpp>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "printer/cfgpage.h"

namespace {

// The printer of the tests: 4 GB, Tray 3 fitted, A4 recycled paper in Tray 1.
q8450n::State Fitted() {
    q8450n::State st;
    st.memory = 4ull << 30;
    st.options = {"LOWER TRAY 3"};
    st.trays = {{"TRAY1", "A4", "RECYCLED", "", "", "", ""}};
    return st;
}

std::vector<std::u16string> Rows(HWND page) {
    std::vector<std::u16string> rows;
    const LRESULT n = SendDlgItemMessageW(page, 1078, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; i++) {
        WCHAR text[128] = {};
        SendDlgItemMessageW(page, 1078, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        rows.emplace_back(text);
    }
    return rows;
}

std::u16string Row(HWND page, const std::u16string& name) {
    for (const std::u16string& r : Rows(page))
        if (r.substr(0, r.find(u'\t')) == name)
            return r;
    return u"(no row " + name + u")";
}

bool ApplyEnabled(HWND sheet) {
    return IsWindowEnabled(GetDlgItem(sheet, 0x3021)) != FALSE;
}

class ConfigureReadTest : public testkit::InstalledDriverTest {
protected:
    // The printer starts before the fixture's machine does (its port goes into the installation).
    ConfigureReadTest()
        : testkit::InstalledDriverTest(PRINTER_ALL_ACCESS),
          device_(Fitted(), "cfgread_" + std::to_string(GetCurrentProcessId())) {
        setup_.tcp = true;
        setup_.portNumber = device_.Port();
    }
    size_t OptionRequests() const {
        auto r = device_.Requests();
        return static_cast<size_t>(std::count_if(r.begin(), r.end(), [](const std::string& s) {
            return s.find("INFO CONFIG") != std::string::npos || s.find("INFO MEMORY") != std::string::npos;
        }));
    }
    testkit::EmulatedPrinter device_;
};

TEST_F(ConfigureReadTest, ActivationShowsThePrinterAndOkStoresIt) {
    std::vector<std::u16string> shown, shownAfter;
    bool changedAtOpen = true, changed = false;
    ui_->Script(0, {[&](testkit::Ui& ui, HWND sheet) {
                    HWND page = testkit::Ui::CurrentPage(sheet);
                    shown = Rows(page);
                    // The sheet's start-up already brought the printer's answer into the stored options.
                    changedAtOpen = ApplyEnabled(sheet);
                    EXPECT_TRUE(ui.SaveWindowPng(sheet, testkit::BinaryDir() + "/configure_read_102.png"));
                    // The printer changes while the sheet is open: the next activation shows it.
                    q8450n::State less = Fitted();
                    less.memory = 2ull << 30;
                    less.options.clear();
                    device_.SetState(less);
                    ui.ClickTab(sheet, 1);
                    ui.ClickTab(sheet, 0);
                    shownAfter = Rows(testkit::Ui::CurrentPage(sheet));
                    changed = ApplyEnabled(sheet);
                    device_.SetState(Fitted()); // OK stores what the printer answers now
                    ui.ClickTab(sheet, 1);
                    ui.ClickTab(sheet, 0);
                }},
                IDOK);
    PrinterPropertiesW(nullptr, printer_);
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(std::find(shown.begin(), shown.end(), u"Memory\t4 GB"), shown.end());
    EXPECT_NE(std::find(shown.begin(), shown.end(), u"Tray 3\tInstalled"), shown.end());
    EXPECT_FALSE(changedAtOpen);
    EXPECT_NE(std::find(shownAfter.begin(), shownAfter.end(), u"Memory\t2 GB (Standard)"), shownAfter.end());
    EXPECT_NE(std::find(shownAfter.begin(), shownAfter.end(), u"Tray 3\tNot Installed"), shownAfter.end());
    EXPECT_TRUE(changed) << "the printer's answer differs from the stored options";
    EXPECT_TRUE(ui_->MessageBoxes().empty());

    // The printer falls silent: the stored options are shown, nothing is said at activation, Refresh tells
    // why it read nothing and changes nothing.
    q8450n::State silent = Fitted();
    silent.response = q8450n::Response::Silent;
    device_.SetState(silent);
    std::u16string memory, tray3;
    bool changedAfter = true;
    ui_->Script(0, {[&](testkit::Ui& ui, HWND sheet) {
                    HWND page = testkit::Ui::CurrentPage(sheet);
                    EXPECT_TRUE(ui.MessageBoxes().empty());
                    ui.AnswerMessageBoxes({IDYES});
                    ui.ClickItem(page, 1062);
                    memory = Row(page, u"Memory");
                    tray3 = Row(page, u"Tray 3");
                    changedAfter = ApplyEnabled(sheet);
                }},
                IDCANCEL);
    PrinterPropertiesW(nullptr, printer_);
    EXPECT_EQ(memory, u"Memory\t4 GB");
    EXPECT_EQ(tray3, u"Tray 3\tInstalled");
    EXPECT_FALSE(changedAfter);
    auto boxes = ui_->MessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, u"Read the installed options from the printer now?");
    EXPECT_EQ(boxes[1].text, u"The printer did not answer the request.");
}

TEST_F(ConfigureReadTest, RefreshAsksAndOnlyYesTakesThePrinterAnswer) {
    std::u16string before, afterNo, afterYes;
    size_t boxesAfterNo = 0;
    ui_->Script(0, {[&](testkit::Ui& ui, HWND sheet) {
                    HWND page = testkit::Ui::CurrentPage(sheet);
                    before = Row(page, u"Memory");
                    q8450n::State more = Fitted();
                    more.memory = 2ull << 30;
                    more.options.clear();
                    device_.SetState(more);
                    const size_t requests = OptionRequests();
                    ui.AnswerMessageBoxes({IDNO});
                    ui.ClickItem(page, 1062);
                    afterNo = Row(page, u"Memory");
                    boxesAfterNo = ui.MessageBoxes().size();
                    EXPECT_EQ(OptionRequests(), requests) << "No reads nothing";
                    ui.AnswerMessageBoxes({IDYES});
                    ui.ClickItem(page, 1062);
                    afterYes = Row(page, u"Memory");
                    EXPECT_EQ(Row(page, u"Tray 3"), u"Tray 3\tNot Installed");
                    EXPECT_TRUE(ui.SaveWindowPng(sheet, testkit::BinaryDir() + "/configure_refresh_102.png"));
                }},
                IDCANCEL);
    PrinterPropertiesW(nullptr, printer_);
    EXPECT_EQ(before, u"Memory\t4 GB");
    EXPECT_EQ(afterNo, u"Memory\t4 GB");
    EXPECT_EQ(boxesAfterNo, 1u);
    EXPECT_EQ(afterYes, u"Memory\t2 GB (Standard)");
    EXPECT_EQ(ui_->MessageBoxes().size(), 2u);
}

// The activation that follows an apply reads nothing (the sheet may show the page again after Apply); the
// page is read again each time it is later left and made active.
TEST_F(ConfigureReadTest, TheActivationAfterAnApplyReadsNothing) {
    size_t atOpen = 0, afterApply = 0, afterReactivation = 0, afterReturn = 0;
    ui_->Script(0, {[&](testkit::Ui& ui, HWND sheet) {
                    // The printer differs from what the sheet's start-up stored: the page has a change.
                    q8450n::State less = Fitted();
                    less.memory = 2ull << 30;
                    device_.SetState(less);
                    ui.ClickTab(sheet, 1);
                    ui.ClickTab(sheet, 0);
                    HWND page = testkit::Ui::CurrentPage(sheet);
                    EXPECT_TRUE(ApplyEnabled(sheet));
                    atOpen = OptionRequests();
                    ui.ClickItem(sheet, 0x3021); // Apply
                    afterApply = OptionRequests();
                    NMHDR hdr{sheet, 0, static_cast<UINT>(PSN_SETACTIVE)};
                    SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&hdr));
                    afterReactivation = OptionRequests();
                    ui.ClickTab(sheet, 1);
                    ui.ClickTab(sheet, 0);
                    afterReturn = OptionRequests();
                }},
                IDCANCEL);
    PrinterPropertiesW(nullptr, printer_);
    EXPECT_GT(atOpen, 0u);
    EXPECT_EQ(afterApply, atOpen);
    EXPECT_EQ(afterReactivation, atOpen);
    EXPECT_GT(afterReturn, afterReactivation);
}

// Acquisition Setting: an OK that changes nothing reads nothing; switching automatic acquisition off finds
// only the printer's address; switching it on again reads the printer.
TEST_F(ConfigureReadTest, AcquisitionSettingReadsThePrinterOnlyAfterAChangedOk) {
    size_t atOpen = 0, afterSame = 0, afterOff = 0, afterOn = 0;
    std::u16string memoryAfterOn;
    ui_->Script(0, {[&](testkit::Ui& ui, HWND sheet) {
                    HWND page = testkit::Ui::CurrentPage(sheet);
                    atOpen = OptionRequests();
                    ui.Script(154, {}, IDOK);
                    ui.ClickItem(page, 1858);
                    afterSame = OptionRequests();
                    ui.Script(154, {[](testkit::Ui& u, HWND d) { u.ClickItem(d, 1851); }}, IDOK);
                    ui.ClickItem(page, 1858);
                    afterOff = OptionRequests();
                    q8450n::State more = Fitted();
                    more.memory = 2ull << 30;
                    device_.SetState(more);
                    ui.Script(154, {[](testkit::Ui& u, HWND d) { u.ClickItem(d, 1851); }}, IDOK);
                    ui.ClickItem(page, 1858);
                    afterOn = OptionRequests();
                    memoryAfterOn = Row(page, u"Memory");
                }},
                IDCANCEL);
    PrinterPropertiesW(nullptr, printer_);
    EXPECT_GT(atOpen, 0u);
    EXPECT_EQ(afterSame, atOpen) << "an unchanged OK does nothing";
    EXPECT_EQ(afterOff, atOpen) << "only the address with automatic acquisition off";
    EXPECT_GT(afterOn, afterOff);
    EXPECT_EQ(memoryAfterOn, u"Memory\t2 GB (Standard)");
    EXPECT_TRUE(ui_->MessageBoxes().empty());
}

// A USB printer's sheet reads over the USB channel and keeps the device library's status object of its read
// while the page is open; the page gives it back when it closes (an object left over is a leak the debug
// build's leak check reports when the test ends).
TEST_F(ConfigureReadTest, AUsbPrinterSheetReadsOverUsbAndReleasesItsStatusObject) {
    const std::string port = std::to_string(device_.Port());
    ASSERT_EQ(testkit::AddUsbPrinterDevice(u"ORVANTE_Q8450N", u"1&0001", u"USB001",
                                           u"127.0.0.1:" + std::u16string(port.begin(), port.end())),
              0u);
    testkit::PrinterSetup usb;
    usb.printerName = u"USB";
    usb.driverDir = testkit::DriverDir();
    usb.link = true;
    usb.portName = u"USB001";
    usb.attributes = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI;
    std::string message;
    ASSERT_EQ(testkit::InstallPrinter(usb, &message), 0u) << message;
    HANDLE h = nullptr;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"USB"), &h, &defaults));
    std::u16string tray3, memory;
    ui_->Script(0, {[&](testkit::Ui&, HWND sheet) {
                    HWND page = testkit::Ui::CurrentPage(sheet);
                    tray3 = Row(page, u"Tray 3");
                    memory = Row(page, u"Memory");
                }},
                IDCANCEL);
    PrinterPropertiesW(nullptr, h);
    EXPECT_EQ(tray3, u"Tray 3\tInstalled");
    EXPECT_EQ(memory, u"Memory\t4 GB");
    ClosePrinter(h);
}

// ---- The merges, on tables typed here ---------------------------------------------------------------------

OPTLISTITEM Value(const char* key, LONG id) {
    OPTLISTITEM v{};
    v.cbSize = OPTLISTITEM_SIZE;
    strncpy(v.szKey, key, sizeof(v.szKey) - 1);
    v.nId = id;
    return v;
}

DEVOPTITEM Item(const char* key, LONG index, OPTLISTITEM* values) {
    DEVOPTITEM it{};
    it.cbSize = DEVOPTITEM_SIZE;
    strncpy(it.szKey, key, sizeof(it.szKey) - 1);
    it.nIndex = index;
    it.pValues = values;
    return it;
}

void Put(CHAR (&field)[32], const char* text) {
    memset(field, 0, sizeof(field));
    memcpy(field, text, std::min<size_t>(strlen(text), 32)); // 32: not terminated
}

TEST(ConfigureMerge, OptionValuesAreTakenByKeyInAnyCaseAndUnknownKeysChangeNothing) {
    OPTLISTITEM memory[] = {Value("OpMemory2GB", 0), Value("OpMemory4GB", 1), Value("", 0)};
    OPTLISTITEM tray[] = {Value("DisOpInTray3", 0), Value("EnaOpInTray3", 1), Value("", 0)};
    DEVOPTITEM items[] = {Item("OpMemory", 0, memory), Item("OpInTray3", 1, tray), Item("", 0, nullptr)};
    DEVOPTREQOPTION rows[2] = {};
    Put(rows[0].szOption, "OpMemory");
    Put(rows[1].szOption, "OpInTray3");
    DEVOPTREQ req{};
    req.nOptions = 2;
    req.pOptions = rows;
    DEVOPTION opt{};
    const struct {
        const char *memory, *tray;
        LONG memoryIndex, trayIndex;
        INT changed;
    } cases[] = {
        {"opmemory4gb", "ENAOPINTRAY3", 1, 1, 1}, // any case
        {"OpMemory4GB", "EnaOpInTray3", 1, 1, 0}, // the same again: no change
        {"OpMemory8GB", "", 1, 1, 0},             // a key the item lacks, an empty row
        {"OpMemory2GB", "DisOpInTray3", 0, 0, 1},
    };
    for (const auto& c : cases) {
        Put(rows[0].szValue, c.memory);
        Put(rows[1].szValue, c.tray);
        EXPECT_EQ(Cfg_MergeOptionRows(&opt, items, &req), c.changed) << c.memory;
        EXPECT_EQ(opt.nOptionIndex[0], c.memoryIndex) << c.memory;
        EXPECT_EQ(opt.nOptionIndex[1], c.trayIndex) << c.memory;
    }
    // A row of another key in item 0's place is not taken.
    Put(rows[0].szOption, "OpHdd");
    Put(rows[0].szValue, "OpMemory4GB");
    EXPECT_EQ(Cfg_MergeOptionRows(&opt, items, &req), 0);
    EXPECT_EQ(opt.nOptionIndex[0], 0);
}

class TrayMerge : public ::testing::Test {
protected:
    // Each list has a first entry and, except the orientation list, its unknown entry last.
    OPTLISTITEM size_[4] = {Value("OutA4", 9), Value("OutLetter", 1), Value("PSUnknown", -1), Value("", 0)};
    OPTLISTITEM dir_[3] = {Value("Portrait", 1), Value("Landscape", 2), Value("", 0)};
    OPTLISTITEM type_[4] = {Value("MediaPlain", 0), Value("MediaRecycled", 3), Value("MediaUnknown", -1),
                            Value("", 0)};
    OPTLISTITEM weight_[4] = {Value("Weight1", 1), Value("Weight2", 2), Value("WeightUnknown", -1),
                              Value("", 0)};
    OPTLISTITEM color_[4] = {Value("ColorWhite", 1), Value("ColorBlue", 4), Value("ColorUnknown", -1),
                             Value("", 0)};
    OPTLISTITEM hole_[4] = {Value("HoleOff", 0), Value("HoleOn", 1), Value("HoleUnknown", 255), Value("", 0)};
    MEDIATYPELIST media_{size_, dir_, type_, weight_, color_, hole_};
    DEVOPTREQTRAY rows_[2] = {};
    DEVOPTREQ req_{};
    DEVOPTION opt_{};
    void SetUp() override {
        req_.nTrays = 2;
        req_.pTrays = rows_;
        for (SRCTRAYSETTING& t : opt_.TraySetting) {
            t.nPaperSize = t.nPaperDir = t.nPaperType = t.nPaperWeight = t.nPaperColor = 77;
            t.nPaperPrePunched = 77;
        }
        DEVOPTREQTRAY& r = rows_[0];
        Put(r.szPaperSize, "outletter");
        Put(r.szPaperDir, "LANDSCAPE");
        Put(r.szPaperType, "MediaRecycled");
        Put(r.szPaperWeight, "Weight2");
        Put(r.szPaperColor, "ColorBlue");
        Put(r.szPrePunched, "HoleOn");
    }
};

TEST_F(TrayMerge, EachFieldIsLookedUpInItsListAndTheMediaKindDecidesWhichAreTaken) {
    const struct {
        INT dlgMediaType;
        WORD weight, color;
        BYTE hole;
    } cases[] = {{1, 2, 4, 1}, {2, 77, 4, 1}, {3, 77, 77, 77}};
    for (const auto& c : cases) {
        SetUp();
        Cfg_MergeTrayRows(&opt_, &req_, &media_, c.dlgMediaType);
        const SRCTRAYSETTING& t = opt_.TraySetting[0];
        EXPECT_EQ(t.nPaperSize, 1) << c.dlgMediaType;
        EXPECT_EQ(t.nPaperDir, 2) << c.dlgMediaType;
        EXPECT_EQ(t.nPaperType, 3) << c.dlgMediaType;
        EXPECT_EQ(t.nPaperWeight, c.weight) << c.dlgMediaType;
        EXPECT_EQ(t.nPaperColor, c.color) << c.dlgMediaType;
        EXPECT_EQ(t.nPaperPrePunched, c.hole) << c.dlgMediaType;
    }
}

TEST_F(TrayMerge, EmptyFieldsTakeTheUnknownEntryAndKeysNotInTheListLeaveTheField) {
    DEVOPTREQTRAY& r = rows_[1]; // all empty
    (void)r;
    Put(rows_[0].szPaperSize, "OutA0"); // not in the list
    Cfg_MergeTrayRows(&opt_, &req_, &media_, 1);
    EXPECT_EQ(opt_.TraySetting[0].nPaperSize, 77);
    const SRCTRAYSETTING& t = opt_.TraySetting[1];
    EXPECT_EQ(t.nPaperSize, 0xFFFF);
    EXPECT_EQ(t.nPaperType, 0xFFFF);
    EXPECT_EQ(t.nPaperWeight, 0xFFFF);
    EXPECT_EQ(t.nPaperColor, 0xFFFF);
    EXPECT_EQ(t.nPaperPrePunched, 255);
    // The orientation list has no unknown entry: the built-in default tray's value, else the first entry.
    CHAR key[32];
    ASSERT_TRUE(Cfg_DefaultTrayValueKey(dir_, CFG_TRAY_DIR, 1, key));
    EXPECT_TRUE(std::string(key) == "Portrait" || std::string(key) == "Landscape") << key;
    EXPECT_EQ(t.nPaperDir, std::string(key) == "Portrait" ? 1 : 2);
    ASSERT_TRUE(Cfg_DefaultTrayValueKey(size_, CFG_TRAY_SIZE, 12, key));
    EXPECT_STREQ(key, "PSUnknown");
    OPTLISTITEM none[1] = {Value("", 0)};
    EXPECT_FALSE(Cfg_DefaultTrayValueKey(none, CFG_TRAY_SIZE, 0, key));
    EXPECT_STREQ(key, "");
}

TEST_F(TrayMerge, OnlyTheFirstTenRowsAreMerged) {
    std::vector<DEVOPTREQTRAY> rows(12);
    for (DEVOPTREQTRAY& r : rows)
        Put(r.szPaperSize, "OutLetter");
    req_.nTrays = 12;
    req_.pTrays = rows.data();
    EXPECT_EQ(Cfg_MergeTrayRows(&opt_, &req_, &media_, 3), 10 * 3); // size, orientation, type
    for (const SRCTRAYSETTING& t : opt_.TraySetting)
        EXPECT_EQ(t.nPaperSize, 1);
}

} // namespace
