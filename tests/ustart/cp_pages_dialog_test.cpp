// The copy-protect editor with pages of models whose copy protection is "Enable" (the shipped description
// with its copy-protect lines changed), as its launcher opens it: leaving the print items with none on, OK on
// the composite page, the simple composite page of dialog type 2 and its display record afterwards, Cancel;
// pictured with both pages.
#include "page_sheet_fixture.hpp"

#include <drvdefaults.h>
#include <drvrecords.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <testkit/emulated_printer.hpp>
#include <winplat/user.hpp>

#include <filesystem>
#include <fstream>

namespace {

// The editor's tab control (2125) keeps the window handle of a page in the lParam of that page's
// tab, so page controls are reached through the handle returned here, not through the dialog. The
// item starts zeroed, so an index without a tab gives a null handle.
HWND Page(HWND d, int i) {
    TCITEMW item{};
    item.mask = TCIF_PARAM;
    SendDlgItemMessageW(d, 2125, TCM_GETITEMW, i, reinterpret_cast<LPARAM>(&item));
    return reinterpret_cast<HWND>(item.lParam);
}

// The buffer starts zeroed and its size is passed along, so a title is cut to 63 characters plus
// the terminator, and an index without a tab gives an empty string.
std::u16string TabTitle(HWND d, int i) {
    char16_t text[64] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = 64;
    SendDlgItemMessageW(d, 2125, TCM_GETITEMW, i, reinterpret_cast<LPARAM>(&item));
    return text;
}

// Fixture for the editor, dialog 2124. A test calls Load first, then changes the record through
// Dev(), then runs the editor with a script. Values set before Load would be lost, because Load
// fills the record with the defaults.
class CpPagesDialogTest : public ustart::PageSheetTest {
protected:
    // Returns void because the ASSERT macros cannot be used in a function that returns a value.
    // dlgType goes between the quotes of the description line, for example TYPE1 or TYPE2.
    void Load(const char* dlgType) {
        // The search text spans two lines, including the line break and the two leading spaces of
        // the second. It has to match the shipped description exactly, so a change of layout there
        // has to be followed here.
        ASSERT_TRUE(ustart::CompileShippedWithAll(
            folder_,
            {{"pair CopyProtect \"Driver\"\n  pair CopyProtect_DlgType \"DriverTYPE3\"",
              std::string("pair CopyProtect \"Enable\"\n  pair CopyProtect_DlgType \"") + dlgType + "\""}}));
        LoadProbe();
        MakeCoreRecord();
        ASSERT_NE(GetDefaultOEMDev(probe_, GetCmnDcData(), CoreDev(), admin_), nullptr);
        // Set after GetDefaultOEMDev, which writes the default settings into the record and would
        // otherwise overwrite it.
        CoreDev()->bCopyProtect = 1;
        OpenPage(190, "Prc_DocWOProc");
    }
    POEMDEV Dev() { return CoreDev(); }
    // A copy, not a view, so it can be held across a run of the editor. It covers the whole record
    // of OEMDEV_SIZE bytes, so a change in a field that no test names shows up as well.
    std::vector<BYTE> Bytes() {
        const BYTE* p = reinterpret_cast<const BYTE*>(Dev());
        return std::vector<BYTE>(p, p + OEMDEV_SIZE);
    }
    // Runs the editor once and returns its result: 1 for an end of IDOK and 2 for IDCANCEL, or -1
    // when the probe lacks the export. The actions get the dialog window, and the tests read what
    // their actions captured as soon as this returns. Without a sheet the fixture's own is used;
    // the two-printer test passes its second one.
    INT_PTR RunEditor(std::vector<testkit::UiAction> actions, int end, LPCPROPSHEETPAGEW sheet = nullptr) {
        typedef INT_PTR(WINAPI * PFN_OPEN)(INT, BYTE, HWND, LPCPROPSHEETPAGEW);
        auto open = reinterpret_cast<PFN_OPEN>(GetProcAddress(probe_, "Probe_OpenStampDialog"));
        // EXPECT instead of ASSERT because this function returns a value; the check below it then
        // leaves by hand before the null pointer is called.
        EXPECT_NE(open, nullptr);
        if (!open)
            return -1;
        // The script has to be registered before the dialog opens, as the call below returns only
        // with the dialog's result.
        ui_->Script(2124, std::move(actions), end);
        return open(2124, 0, page_, sheet ? sheet : sheetCore_->Ctx());
    }
    // The key of the copy-protect display record whose controls hold nId; empty when none does.
    std::string RecordKey(int nId) {
        typedef LPCWSTR(WINAPI * PFN_ROW)(LPCSTR, UINT, INT, LPSTR, UINT);
        auto row = reinterpret_cast<PFN_ROW>(GetProcAddress(probe_, "Probe_DispRowById"));
        char key[64] = {};
        // The key buffer is read only when the lookup succeeded. A missing export also gives the
        // empty string, so an expectation of "" means something only beside another lookup that
        // finds a key.
        return row && row("Dlg_CopyProtectEdit", 0, nId, key, sizeof(key)) ? key : "";
    }
    // The stamp texts the editor's first page lists.
    std::vector<std::u16string> StampItems(LPCPROPSHEETPAGEW sheet = nullptr) {
        // Opens the editor, reads the combo box 2129 of the first page and closes with Cancel, so
        // that listing the stamps does not store anything. An error from CB_GETCOUNT is negative
        // and leaves the list empty.
        std::vector<std::u16string> items;
        RunEditor({[&](testkit::Ui&, HWND d) {
                      HWND page = Page(d, 0);
                      const int n = static_cast<int>(SendDlgItemMessageW(page, 2129, CB_GETCOUNT, 0, 0));
                      for (int i = 0; i < n; i++) {
                          // CB_GETLBTEXT is given no buffer size, so a listed text has to fit in
                          // 63 characters and the terminator.
                          char16_t t[64] = {};
                          SendDlgItemMessageW(page, 2129, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(t));
                          items.push_back(t);
                      }
                  }},
                  IDCANCEL, sheet);
        return items;
    }
    // A device folder of the stand-in web service answering at that address with these stamps.
    static void Stamps(const std::string& device, const std::string& address, const std::string& lines) {
        const std::string folder = testkit::EmulatedPrinterFolder(device);
        std::filesystem::create_directories(folder);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before an editor can ask for it. An earlier state file is replaced. The given
        // lines must bring their own line breaks.
        std::ofstream(folder + "/state", std::ios::binary) << "ADDRESS=" << address << "\nAPIVERSION=3.2\n"
                                                           << lines;
    }
    // The sheet's printer asked automatically at that address.
    static void AskAt(PDEVOPTION dev, const std::u16string& host, BYTE automatic = 1) {
        // With 0 the sheet keeps its address but does not ask the printer when the editor opens.
        dev->nAutoAcquisition = automatic;
        dev->nDestCustomize = 2;
        // Clearing the whole field first supplies the terminator and removes the tail of a longer
        // earlier address. The host must therefore be shorter than the field.
        std::fill(std::begin(dev->szHostAddress), std::end(dev->szHostAddress), u'\0');
        std::copy(host.begin(), host.end(), dev->szHostAddress);
    }
    // Clears the five print items but leaves bCopyProtect on. A test then turns on just the items
    // it needs.
    void AllItemsOff() {
        Dev()->bStamp = 0;
        Dev()->bTimeDate = 0;
        Dev()->bSerialNo = 0;
        Dev()->bDistributionNumber = 0;
        Dev()->bJobNumber = 0;
    }
    // Expected texts are looked up here by table and key, so the tests need not repeat the
    // wording.
    ustart::SourceText src_;
};

TEST_F(CpPagesDialogTest, LeavingThePrintItemsWithNoneOnShowsTheMessageReChecksTheLastClearedAndKeepsTheTab) {
    Load("TYPE1");
    AllItemsOff();
    // The serial number is the one item on, so clearing its box 2134 below leaves none. The tab
    // change is then refused and the box is checked again, which is why the later OK finds an item
    // on and adds no second message.
    Dev()->bSerialNo = 1;
    // The boxes are counted after the run, so those recorded earlier must not be included.
    winplat::user::ClearMessageBoxes();
    // Not a valid tab index, so the check for tab 0 fails if the script stops early.
    int tab = -1;
    bool serial = false, stampFirst = false;
    EXPECT_EQ(RunEditor({[&](testkit::Ui& ui, HWND d) {
                            HWND items = Page(d, 0);
                            ASSERT_NE(items, nullptr);
                            // Read before the script touches a control, so it shows the state that
                            // initialisation left.
                            stampFirst = IsDlgButtonChecked(items, 2128) != BST_CHECKED;
                            ui.Check(items, 2134, false);
                            ui.Select(d, 2125, 1);
                            tab = static_cast<int>(SendDlgItemMessageW(d, 2125, TCM_GETCURSEL, 0, 0));
                            serial = IsDlgButtonChecked(items, 2134) == BST_CHECKED;
                        }},
                        IDOK),
              1);
    const auto boxes = winplat::user::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, src_.Text("MessageStr", "MSG_007"));
    EXPECT_EQ(boxes[0].text, src_.Text("MessageStr", "MSG_260"));
    EXPECT_TRUE(stampFirst) << "an item was on: the first stamp is not forced";
    EXPECT_EQ(tab, 0);
    EXPECT_TRUE(serial);
    EXPECT_EQ(Dev()->bSerialNo, 1);
}

TEST_F(CpPagesDialogTest, OkOnTheCompositePageChecksNoPrintItemsAgainAndStoresTheRadio) {
    Load("TYPE1");
    // Starts at the other method, so the 0 expected at the end can only come from the radio button
    // clicked below.
    Dev()->bCompositeMethod = 1;
    winplat::user::ClearMessageBoxes();
    std::vector<std::u16string> titles;
    EXPECT_EQ(RunEditor({[&](testkit::Ui& ui, HWND d) {
                            // Read inside the script because the tab control exists only while the
                            // dialog is open.
                            titles = {TabTitle(d, 0), TabTitle(d, 1)};
                            ui.Select(d, 2125, 1);
                            HWND composite = Page(d, 1);
                            // Selecting this radio button switches the dependent controls at once:
                            // 2151 is disabled and 2161 enabled, without waiting for OK.
                            ui.ClickItem(composite, 2148);
                            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(composite, 2151)));
                            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(composite, 2161)));
                        }},
                        IDOK),
              1);
    EXPECT_EQ(winplat::user::MessageBoxes().size(), 0u);
    EXPECT_EQ(titles, (std::vector<std::u16string>{src_.Text("Dlg_CopyProtectEdit", "CPE_PrintItem"),
                                                   src_.Text("Dlg_CopyProtectEdit", "CPE_CompositeMethod")}));
    EXPECT_EQ(Dev()->bCompositeMethod, 0);
}

TEST_F(CpPagesDialogTest, DialogTypeTwoShowsTheSimpleCompositePageAndItsRecordIsTheFullPagesAgainAfterwards) {
    Load("TYPE2");
    Dev()->bCompositeMethod = 0;
    bool simple = false, effectDisabled = false;
    std::string during;
    RunEditor({[&](testkit::Ui& ui, HWND d) {
                  ui.Select(d, 2125, 1);
                  HWND composite = Page(d, 1);
                  // Control 2147 is missing on the simple page, while 2151 is there; checking both
                  // rules out a page that failed to open at all.
                  simple = GetDlgItem(composite, 2147) == nullptr && GetDlgItem(composite, 2151) != nullptr;
                  effectDisabled = !IsWindowEnabled(GetDlgItem(composite, 2151));
                  // Taken while the dialog is open, when the display record describes the simple
                  // page. After closing, the same record is found by 2145 and no longer by 192, so
                  // the replacement must be undone when the editor ends.
                  during = RecordKey(192);
              }},
              IDCANCEL);
    EXPECT_TRUE(simple);
    EXPECT_TRUE(effectDisabled) << "the pattern's controls follow the stored composite method";
    EXPECT_EQ(during, "CPE_CompositeMethod");
    EXPECT_EQ(RecordKey(2145), "CPE_CompositeMethod");
    EXPECT_EQ(RecordKey(192), "");
}

TEST_F(CpPagesDialogTest, CancelAfterThePagesInitialisationRestoresEveryByte) {
    Load("TYPE1");
    // Taken after Load but before the editor opens, so whatever the pages write while initialising
    // has to be undone by Cancel too, not just the two clicks in the script.
    const std::vector<BYTE> before = Bytes();
    EXPECT_EQ(RunEditor({[&](testkit::Ui& ui, HWND d) {
                            HWND items = Page(d, 0);
                            ui.Check(items, 2130, true);
                            ui.Select(d, 2125, 1);
                            ui.ClickItem(Page(d, 1), 2148);
                        }},
                        IDCANCEL),
              2);
    EXPECT_EQ(Bytes(), before);
}

// With automatic acquisition the editor asks the printer (the web-service client beside the library,
// answering for the emulated printer) when it opens: its third machine stamp, on, shows the printer's name
// after a star.
TEST_F(CpPagesDialogTest, WithAutomaticAcquisitionThePrintersStampNamesShowWhenItOpens) {
    // Copied before the probe is loaded and the editor opened, since the client is expected beside
    // the library.
    ASSERT_TRUE(testkit::CopyHostFile(testkit::DriverDir() + "/WDRX7T_O.DLL", folder_ + "/WDRX7T_O.DLL"));
    const std::string device = testkit::EmulatedPrinterFolder("q8450n");
    std::filesystem::create_directories(device);
    std::ofstream(device + "/state", std::ios::binary)
        << "ADDRESS=127.0.0.1\nAPIVERSION=3.2\nCOPYPROTECT=3;ON;Zentrale\nCOPYPROTECT=1;OFF;Aus\n";
    Load("TYPE1");
    PDEVOPTION dev = UiGetDevOption(sheetCore_->Ctx());
    ASSERT_NE(dev, nullptr);
    dev->nAutoAcquisition = 1;
    dev->nDestCustomize = 2;
    const std::u16string host = u"127.0.0.1";
    std::copy(host.begin(), host.end(), dev->szHostAddress);
    std::vector<std::u16string> items;
    RunEditor({[&](testkit::Ui&, HWND d) {
                  HWND page = Page(d, 0);
                  const int n = static_cast<int>(SendDlgItemMessageW(page, 2129, CB_GETCOUNT, 0, 0));
                  for (int i = 0; i < n; i++) {
                      char16_t t[64] = {};
                      SendDlgItemMessageW(page, 2129, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(t));
                      items.push_back(t);
                  }
              }},
              IDCANCEL);
    // ASSERT, because the lines below index into the list. Machine stamp n stands at index 7 + n:
    // stamp 3 at 10 and stamp 1 at 8.
    ASSERT_EQ(items.size(), 16u);
    EXPECT_EQ(items[10], u"*Zentrale");
    EXPECT_EQ(items[8], src_.Text("CPE_String", "CPE_MachineSetting1"))
        << "a stamp that is off keeps its text";
}

// Default on the composite-method page takes the default settings' method, pattern, placements, colours and
// densities; OK keeps them.
TEST_F(CpPagesDialogTest, DefaultOnTheCompositePageResetsTheDensitiesAndContrast) {
    Load("TYPE1");
    OEMDEV defaults{};
    ASSERT_NE(GetDefaultOEMDev(probe_, GetCmnDcData(), &defaults, admin_), nullptr);
    Dev()->bCompositeMethod = 1;
    // Picks a value that differs from the default whatever the default is: a default of 2 gives
    // -1, any other gives 2. Without this the test could pass although the button did nothing.
    Dev()->nCPE_CP_Density = static_cast<SHORT>(defaults.nCPE_CP_Density == 2 ? -1 : 2);
    Dev()->nCPE_CP_Contrast = static_cast<SHORT>(defaults.nCPE_CP_Contrast == 2 ? -1 : 2);
    Dev()->nCPE_SS_Density = static_cast<SHORT>(defaults.nCPE_SS_Density == 2 ? -1 : 2);
    EXPECT_EQ(RunEditor({[&](testkit::Ui& ui, HWND d) {
                            ui.Select(d, 2125, 1);
                            ui.ClickItem(Page(d, 1), 1032);
                        }},
                        IDOK),
              1);
    EXPECT_EQ(Dev()->nCPE_CP_Density, defaults.nCPE_CP_Density);
    EXPECT_EQ(Dev()->nCPE_CP_Contrast, defaults.nCPE_CP_Contrast);
    EXPECT_EQ(Dev()->nCPE_SS_Density, defaults.nCPE_SS_Density);
    EXPECT_EQ(Dev()->bCompositeMethod, defaults.bCompositeMethod);
}

// Default on the print-items page takes the default settings' items, start number and angle, and leaves what
// only the composite-method page shows (its densities) as they were.
TEST_F(CpPagesDialogTest, DefaultOnTheItemsPageResetsOnlyTheItemsFields) {
    Load("TYPE1");
    OEMDEV defaults{};
    ASSERT_NE(GetDefaultOEMDev(probe_, GetCmnDcData(), &defaults, admin_), nullptr);
    // The flags are inverted, and the start number and angle moved off their defaults, so each of
    // the four must be changed back by the button.
    Dev()->bTimeDate = static_cast<decltype(Dev()->bTimeDate)>(!defaults.bTimeDate);
    Dev()->bJobNumber = static_cast<decltype(Dev()->bJobNumber)>(!defaults.bJobNumber);
    Dev()->dwStartNumber = defaults.dwStartNumber + 7;
    Dev()->nAngle = static_cast<decltype(Dev()->nAngle)>(defaults.nAngle == 45 ? 0 : 45);
    // Kept in a local, as this value, unlike the others, must survive the Default button and is
    // compared again after OK.
    const SHORT density = static_cast<SHORT>(defaults.nCPE_CP_Density == 2 ? -1 : 2);
    Dev()->nCPE_CP_Density = density;
    // The items page is the first tab, so its Default button is reached without changing tabs.
    EXPECT_EQ(RunEditor({[&](testkit::Ui& ui, HWND d) { ui.ClickItem(Page(d, 0), 1032); }}, IDOK), 1);
    EXPECT_EQ(Dev()->bTimeDate, defaults.bTimeDate);
    EXPECT_EQ(Dev()->bJobNumber, defaults.bJobNumber);
    EXPECT_EQ(Dev()->dwStartNumber, defaults.dwStartNumber);
    EXPECT_EQ(Dev()->nAngle, defaults.nAngle);
    EXPECT_EQ(Dev()->nCPE_CP_Density, density) << "the composite page's field is not the items page's";
}

// A rule file of the probe folder refusing the cyan copy-guard colour with warning 24 (in place of the
// shipped rules): choosing it on the composite-method page warns once and puts the previous colour back, in
// the list and in the settings; a colour the rules allow is taken and OK stores it.
TEST_F(CpPagesDialogTest, ARefusedColourReselectsThePreviousOneAndAnAllowedOneIsStored) {
    // The rule refuses cyan while Copies is above 0; the 2 copies set below make it apply.
    const std::string rules = "xpd constraints\n"
                              "version Ver_Cst \"1.00\"\n"
                              "rule exclude item=CPE_CP_Color target=CPE_CP_Color:CPE_CP_Cyan\n"
                              "  when Copies > 0\n"
                              "  warn 24\n"
                              "end\n";
    std::ofstream(folder_ + "/rules.xpds", std::ios::binary) << rules;
    // The rules are compiled into the probe folder before Load, so they are in place when the
    // library is loaded. The quotes keep a path with spaces as one shell argument.
    const std::string command =
        std::string(USTART_XPDC) + " '" + folder_ + "/rules.xpds' -o '" + folder_ + "/WDRX7T_C.XPD' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    Load("TYPE1");
    Dev()->nCopies = 2;
    Dev()->bCompositeMethod = 1;
    // The stored number is not the list index: 1 is black at index 0, and 6 is magenta at index 1.
    Dev()->nCPE_CP_Color = 1;
    winplat::user::ClearMessageBoxes();
    // CB_GETCURSEL gives -1 when nothing is selected, so -2 tells a script that did not get that
    // far from an empty selection.
    int afterRefusal = -2;
    SHORT storedMeanwhile = 0;
    EXPECT_EQ(RunEditor({[&](testkit::Ui& ui, HWND d) {
                            ui.Select(d, 2125, 1);
                            HWND composite = Page(d, 1);
                            // Index 2 is the refused cyan. By the time the selection call returns,
                            // the warning has been shown and index 0 is selected again.
                            ui.Select(composite, 2157, 2);
                            afterRefusal =
                                static_cast<int>(SendDlgItemMessageW(composite, 2157, CB_GETCURSEL, 0, 0));
                            // Read from the record while the dialog is still open, to show that
                            // the refused colour is not left in the settings even before OK.
                            storedMeanwhile = Dev()->nCPE_CP_Color;
                            ui.Select(composite, 2157, 1);
                        }},
                        IDOK),
              1);
    EXPECT_EQ(winplat::user::MessageBoxes().size(), 1u) << "the rule's warning";
    EXPECT_EQ(afterRefusal, 0) << "black again";
    EXPECT_EQ(storedMeanwhile, 1);
    EXPECT_EQ(Dev()->nCPE_CP_Color, 6) << "magenta";
}

TEST_F(CpPagesDialogTest, PicturesOfBothPages) {
    Load("TYPE1");
    // Both fields are fixed here because they affect what the pages show, and the pictures have to
    // be the same in each run.
    Dev()->bStamp = 1;
    Dev()->bCompositeMethod = 1;
    RunEditor(
        {[&](testkit::Ui& ui, HWND d) {
            // The picture is saved before the comparison, so it is there to look at when the
            // comparison fails.
            EXPECT_TRUE(ui.SaveWindowPng(d, std::string(USTART_PICTURE_DIR) + "/copyprotect_2124_2126.png"));
            std::string why;
            EXPECT_TRUE(testkit::Ui::MatchesGolden(
                ui.WindowPicture(d), std::string(USTART_GOLDEN_DIR) + "/copyprotect_2124_2126.png", &why))
                << why;
            ui.Select(d, 2125, 1);
            EXPECT_TRUE(ui.SaveWindowPng(d, std::string(USTART_PICTURE_DIR) + "/copyprotect_2124_2145.png"));
            EXPECT_TRUE(testkit::Ui::MatchesGolden(
                ui.WindowPicture(d), std::string(USTART_GOLDEN_DIR) + "/copyprotect_2124_2145.png", &why))
                << why;
        }},
        IDCANCEL);
}

// Two printers' sheets open at once: each editor shows the names its own printer reported, and a sheet that
// does not ask again keeps its printer's names, not the ones the other printer reported since.
TEST_F(CpPagesDialogTest, TwoPrintersSheetsKeepTheirOwnPrintersStampNames) {
    ASSERT_TRUE(testkit::CopyHostFile(testkit::DriverDir() + "/WDRX7T_O.DLL", folder_ + "/WDRX7T_O.DLL"));
    // Stamp 3 has a different name on each printer, and stamp 1 is reported by the branch printer
    // alone, so a mix-up would show at both list positions checked below.
    Stamps("q8450n", "127.0.0.1", "COPYPROTECT=3;ON;Zentrale\n");
    Stamps("branch", "127.0.0.2", "COPYPROTECT=1;ON;Filiale\nCOPYPROTECT=3;ON;Lager\n");
    Load("TYPE1");
    HANDLE other = AddPrinter(u"ORVANTE Q8450N Branch");
    ASSERT_NE(other, nullptr);
    // The second sheet has its own record and printer handle, and needs the same preparation that
    // Load gives the first: defaults, then copy protection on.
    sheettest::CoreSheet second;
    second.record.Put<HANDLE>(UDCCTX_PRINTER_HANDLE, other);
    second.record.Put<DWORD>(UDCCTX_MAY_CHANGE, 1);
    ASSERT_NE(GetDefaultOEMDev(probe_, GetCmnDcData(), UiGetPrivDevmode(second.Ctx()), other), nullptr);
    UiGetPrivDevmode(second.Ctx())->bCopyProtect = 1;
    AskAt(UiGetDevOption(sheetCore_->Ctx()), u"127.0.0.1");
    AskAt(UiGetDevOption(second.Ctx()), u"127.0.0.2");

    const std::u16string m1 = src_.Text("CPE_String", "CPE_MachineSetting1");
    std::vector<std::u16string> first = StampItems();
    ASSERT_EQ(first.size(), 16u);
    EXPECT_EQ(first[8], m1);
    EXPECT_EQ(first[10], u"*Zentrale");
    std::vector<std::u16string> branch = StampItems(second.Ctx());
    ASSERT_EQ(branch.size(), 16u);
    EXPECT_EQ(branch[8], u"*Filiale");
    EXPECT_EQ(branch[10], u"*Lager");
    // Neither asks again: each keeps its own printer's answer.
    AskAt(UiGetDevOption(sheetCore_->Ctx()), u"127.0.0.1", 0);
    AskAt(UiGetDevOption(second.Ctx()), u"127.0.0.2", 0);
    // The branch printer was the last to answer, so one shared list of names would show *Filiale
    // at index 8 and *Lager at index 10 here. The first sheet must still show the plain text and
    // *Zentrale.
    first = StampItems();
    ASSERT_EQ(first.size(), 16u);
    EXPECT_EQ(first[8], m1);
    EXPECT_EQ(first[10], u"*Zentrale");
    branch = StampItems(second.Ctx());
    ASSERT_EQ(branch.size(), 16u);
    EXPECT_EQ(branch[8], u"*Filiale");
}

} // namespace
