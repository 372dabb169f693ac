// The printer-stored overlays of the Q8450N as the user meets them on the Watermark/Overlay page: the device
// overlay information dialog (what the printer reported for the front and back numbers, same-as-front, the
// enable rules, OK's checks, Default, Cancel) and the device overlay file order dialog opened from it (the
// stored order, sorting, OK), with the emulated printer answering through the stand-in web service.
#include "ovl_forms_fixture.hpp"
#include "page_sheet_fixture.hpp"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <drvdefaults.h>
#include <printerkey.h>

#include <commctrl.h>

#include <testkit/emulated_printer.hpp>
#include <winplat/hooks.hpp>
#include <winplat/user.hpp>

#include "framework/uisheetwork.h"
#include "startup/uniglobals.h"

namespace {

constexpr int kInfo = 3108, kFile = 3141;

class DevOvlDialogTest : public ustart::PageSheetTest {
protected:
    void SetUp() override {
        PageSheetTest::SetUp();
        ASSERT_TRUE(testkit::CopyHostFile(testkit::DriverDir() + "/WDRX7T_O.DLL", folder_ + "/WDRX7T_O.DLL"));
        device_ = testkit::EmulatedPrinterFolder("q8450n");
        std::filesystem::create_directories(device_);
        LoadProbe();
        MakeCoreRecord();
        ASSERT_NE(GetDefaultOEMDev(probe_, GetCmnDcData(), CoreDev(), admin_), nullptr);
        PDEVOPTION dev = UiGetDevOption(sheetCore_->Ctx());
        ASSERT_NE(dev, nullptr);
        dev->nDestCustomize = 2;
        const std::u16string host = u"127.0.0.1";
        std::copy(host.begin(), host.end(), dev->szHostAddress);
        // The UI core's answer buffer of the printer's overlay list.
        answer_.assign(18404, 0);
        PSHEETWORK work = UiGetSheetWork(sheetCore_->Ctx());
        BYTE* p = answer_.data();
        SheetWork_Write<BYTE*>(work, SHEETWORK_OVERLAYLIST, p);
        SheetWork_Write<DWORD>(work, SHEETWORK_OVERLAYLIST_SIZE, static_cast<DWORD>(answer_.size()));
        key_ = ustart::FormListKey(admin_) + u"\\DevOvlDevFile";
        CoreDev()->nOverlay_Switch_op = 3;
        CoreDev()->DevOvlInfo.DevOvlSurface.nDevOvlNo = 1;
        CoreDev()->DevOvlInfo.DevOvlBack.nDevOvlNo = 3;
        CoreDev()->DevOvlInfo.bDevOvlSameSurface = 0;
    }
    void Printer(const std::string& overlays, const char* api = "APIVERSION=3.2\n") {
        std::ofstream(device_ + "/state", std::ios::binary) << "ADDRESS=127.0.0.1\n" << api << overlays;
    }
    void Open() { OpenPage(190, "Prc_DocWOProc"); }
    // The page opened without printer-stored overlays; choosing them on the switch with automatic
    // acquisition on asks the printer for its list.
    void FetchOnTheSwitch() {
        UiGetDevOption(sheetCore_->Ctx())->nAutoAcquisition = 1;
        CoreDev()->nOverlay_Switch_op = 0;
        Open();
        HWND combo = GetDlgItem(page_, 3104);
        for (LRESULT i = 0, n = SendMessageW(combo, CB_GETCOUNT, 0, 0); i < n; i++) {
            const BYTE* rec = reinterpret_cast<const BYTE*>(SendMessageW(combo, CB_GETITEMDATA, i, 0));
            LONG id = 0;
            std::memcpy(&id, rec + offsetof(OPTLISTITEM, nId), 4);
            if (id == 3) {
                SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
                SendMessageW(page_, WM_COMMAND, MAKEWPARAM(3104, CBN_SELENDOK),
                             reinterpret_cast<LPARAM>(combo));
                ui_->Pump();
            }
        }
        ASSERT_EQ(CoreDev()->nOverlay_Switch_op, 3);
    }
    // Runs the information dialog from the page's button with the steps, ended by the button.
    void Run(std::vector<testkit::UiAction> actions, int end) {
        ui_->Script(kInfo, std::move(actions), end);
        SendMessageW(page_, WM_COMMAND, MAKEWPARAM(1279, BN_CLICKED), 0);
        ui_->Pump();
    }
    static std::u16string Cell(HWND dlg, int id, int row, int col) {
        WCHAR t[200] = {};
        LVITEMW it{};
        it.iSubItem = col;
        it.pszText = t;
        it.cchTextMax = 200;
        SendDlgItemMessageW(dlg, id, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&it));
        return t;
    }
    static std::vector<std::u16string> Column(HWND dlg, int col) {
        std::vector<std::u16string> v;
        for (int r = 0; r < 6; r++)
            v.push_back(Cell(dlg, 3110, r, col));
        return v;
    }
    // The id of the combo's selected row; -1 without a selection.
    static int SelectedId(HWND dlg, int id) {
        const LRESULT i = SendDlgItemMessageW(dlg, id, CB_GETCURSEL, 0, 0);
        if (i < 0)
            return -1;
        const BYTE* row = reinterpret_cast<const BYTE*>(SendDlgItemMessageW(dlg, id, CB_GETITEMDATA, i, 0));
        LONG n = -1;
        std::memcpy(&n, row + offsetof(OPTLISTITEM, nId), sizeof(n));
        return n;
    }
    static std::vector<int> ComboIds(HWND dlg, int id) {
        std::vector<int> v;
        for (LRESULT i = 0, n = SendDlgItemMessageW(dlg, id, CB_GETCOUNT, 0, 0); i < n; i++) {
            const BYTE* row =
                reinterpret_cast<const BYTE*>(SendDlgItemMessageW(dlg, id, CB_GETITEMDATA, i, 0));
            LONG k = -1;
            std::memcpy(&k, row + offsetof(OPTLISTITEM, nId), sizeof(k));
            v.push_back(k);
        }
        return v;
    }
    static std::vector<int> FileNumbers(HWND dlg) {
        std::vector<int> v;
        for (int r = 0, n = static_cast<int>(SendDlgItemMessageW(dlg, 3143, LVM_GETITEMCOUNT, 0, 0)); r < n;
             r++) {
            const std::u16string t = Cell(dlg, 3143, r, 0);
            v.push_back(std::stoi(std::string(t.begin(), t.end())));
        }
        return v;
    }
    static std::vector<int> Identity() {
        std::vector<int> v;
        for (int i = 1; i <= 100; i++)
            v.push_back(i);
        return v;
    }
    void StoreOrder(const std::vector<BYTE>& bytes) {
        HKEY k = nullptr;
        ASSERT_EQ(Udc_OpenUserRegKey(TRUE, key_.c_str(), &k), ERROR_SUCCESS);
        RegSetValueExW(k, u"Order", 0, REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size()));
        RegCloseKey(k);
    }
    static std::vector<BYTE> OrderBytes(const std::vector<int>& numbers) {
        std::vector<BYTE> b(numbers.size() * 4);
        for (size_t i = 0; i < numbers.size(); i++)
            std::memcpy(b.data() + 4 * i, &numbers[i], 4);
        return b;
    }
    std::vector<int> StoredOrder() {
        HKEY k = nullptr;
        if (Udc_OpenUserRegKey(FALSE, key_.c_str(), &k) != ERROR_SUCCESS)
            return {};
        BYTE b[512] = {};
        DWORD type = 0, cb = sizeof(b);
        const LONG rc = RegQueryValueExW(k, u"Order", nullptr, &type, b, &cb);
        RegCloseKey(k);
        if (rc != ERROR_SUCCESS || type != REG_BINARY)
            return {};
        std::vector<int> v(cb / 4);
        std::memcpy(v.data(), b, v.size() * 4);
        return v;
    }
    static bool On(HWND dlg, int id) { return IsWindowEnabled(GetDlgItem(dlg, id)) != FALSE; }
    std::u16string Summary() {
        WCHAR t[300] = {};
        GetDlgItemTextW(page_, 3106, t, 300);
        return t;
    }
    std::string device_;
    std::vector<BYTE> answer_;
    std::u16string key_;
};

const char kOverlays[] = "OVERLAY=Invoice;1024;7;a4;Lef;FullColor;Dpi600x600;2026/12/01\n"
                         "OVERLAY=Letter;2048;2;B5;Sef;Black;Dpi600x600;2026/11/30\n"
                         "OVERLAY=Zeta;512;9;A3;Lef;Black;Dpi600x600;2026/10/02\n"
                         "OVERLAY=Letter;100;4;A4;Lef;Black;Dpi600x600;2026/10/01\n";

// Fetched from the printer: the table shows the chosen numbers' records; a number the printer did not report
// shows its default name and "OFF"; with same-as-front the back follows every front choice.
TEST_F(DevOvlDialogTest, TheTableShowsTheChosenNumbersAndTheBackFollowsTheFrontWhenSame) {
    Printer(kOverlays);
    FetchOnTheSwitch();
    std::vector<std::u16string> front7, back3, backSame, rowTitles;
    int backNoAfterSame = -1, backNoAfterFront = -1;
    Run({[&](testkit::Ui& ui, HWND d) {
             ui.Select(d, 3116, 6); // number 7
             front7 = Column(d, 1);
             back3 = Column(d, 2);
             rowTitles = Column(d, 0);
         },
         [&](testkit::Ui& ui, HWND d) {
             ui.Check(d, 3138, true);
             backSame = Column(d, 2);
             backNoAfterSame = SelectedId(d, 3128);
             ui.Select(d, 3116, 1); // number 2
             backNoAfterFront = SelectedId(d, 3128);
         }},
        IDOK);
    EXPECT_EQ(rowTitles, (std::vector<std::u16string>{u"Overlay Name", u"Paper Size", u"Orientation",
                                                      u"Color", u"Resolution", u"Date"}));
    EXPECT_EQ(front7, (std::vector<std::u16string>{u"*Invoice", u"A4", u"Portrait", u"Full Color", u"600 dpi",
                                                   u"2026/12/01"}));
    EXPECT_EQ(back3,
              (std::vector<std::u16string>{u"Device Overlay 3", u"OFF", u"OFF", u"OFF", u"OFF", u"OFF"}));
    EXPECT_EQ(backSame, front7);
    EXPECT_EQ(backNoAfterSame, 7);
    EXPECT_EQ(backNoAfterFront, 2);
    const DEVOVLINFO& o = CoreDev()->DevOvlInfo;
    EXPECT_EQ(o.DevOvlSurface.nDevOvlNo, 2);
    EXPECT_EQ(o.DevOvlBack.nDevOvlNo, 2);
    EXPECT_EQ(o.bDevOvlSameSurface, 1);
    EXPECT_EQ(Summary(), u"Front\r\n  *Letter\r\nBack\r\n  *Letter");
    EXPECT_TRUE(ApplyEnabled());
}

// Numbers 10 and 100 each keep their own default name: in the number list and, unreported by the printer, in
// the table.
TEST_F(DevOvlDialogTest, NumbersTenAndAHundredShowTheirOwnDefaultNames) {
    Printer(kOverlays);
    FetchOnTheSwitch();
    std::u16string row10, row100, table100;
    Run({[&](testkit::Ui& ui, HWND d) {
            WCHAR t[64] = {};
            SendDlgItemMessageW(d, 3116, CB_GETLBTEXT, 9, reinterpret_cast<LPARAM>(t));
            row10 = t;
            SendDlgItemMessageW(d, 3116, CB_GETLBTEXT, 99, reinterpret_cast<LPARAM>(t));
            row100 = t;
            ui.Select(d, 3116, 99);
            table100 = Cell(d, 3110, 0, 1);
        }},
        IDCANCEL);
    EXPECT_EQ(row10, u"Device Overlay 10");
    EXPECT_EQ(row100, u"Device Overlay 100");
    EXPECT_EQ(table100, u"Device Overlay 100");
}

// Without the right to change the document's settings every setting control is off and OK and Cancel stay;
// on the monochrome form of the driver only the two colour labels and lists are off.
TEST_F(DevOvlDialogTest, NoPermissionAndTheMonoDriverTurnOffTheirControls) {
    Printer(kOverlays);
    Open();
    const std::vector<int> ids = {3110, 3114, 3116, 3117, 3118, 3119, 3121, 3125, 3126,    3128,
                                  3129, 3130, 3131, 3133, 3138, 3140, 1032, IDOK, IDCANCEL};
    auto states = [&] {
        std::vector<bool> v;
        Run({[&](testkit::Ui&, HWND d) {
                for (int id : ids)
                    v.push_back(On(d, id));
            }},
            IDCANCEL);
        return v;
    };
    std::vector<bool> all(ids.size(), true), none(ids.size(), false), mono(ids.size(), true);
    none[ids.size() - 2] = none[ids.size() - 1] = true;
    for (size_t i : {4u, 5u, 11u, 12u}) // 3118, 3119, 3130, 3131
        mono[i] = false;
    CoreDev()->DevOvlInfo.bDevOvlSurfacePrint = 1;
    CoreDev()->DevOvlInfo.bDevOvlBackPrint = 1;
    EXPECT_EQ(states(), all);
    sheetCore_->record.Put<DWORD>(UDCCTX_MAY_CHANGE, 0);
    EXPECT_EQ(states(), none);
    sheetCore_->record.Put<DWORD>(UDCCTX_MAY_CHANGE, 1);
    HANDLE hMono = AddPrinter(u"ORVANTE Q8450N Mono", u"ORVANTE Q8450N PCL XL Mono");
    ASSERT_NE(hMono, nullptr);
    sheetCore_->record.Put<HANDLE>(UDCCTX_PRINTER_HANDLE, hMono);
    EXPECT_EQ(states(), mono);
    sheetCore_->record.Put<HANDLE>(UDCCTX_PRINTER_HANDLE, admin_);
}

// The enable rules and OK's checks: placement 2 on a printed side locks its density; a pasted "9a5" keeps
// the 9 and stores nothing, 45 is stored (and copied to the back while same); neither side ticked gives 296
// and the dialog stays; a printed side's density out of range refuses OK at its edit.
TEST_F(DevOvlDialogTest, EnableRulesDensitiesAndTheChecksOfOk) {
    Printer("", "");
    CoreDev()->DevOvlInfo.bDevOvlSameSurface = 1;
    Open();
    winplat::user::ClearMessageBoxes();
    bool fetchVisible = true, densityOnBefore = false, densityOnAt2 = true, backNoOn = true;
    std::u16string pasted;
    int storedAfterPaste = 0, front45 = 0, back45 = 0;
    bool stayedWithoutSide = false, stayedOnDensity = false;
    HWND focusAfterDensity = nullptr, densityEdit = nullptr;
    Run({[&](testkit::Ui& ui, HWND d) {
             fetchVisible = IsWindowVisible(GetDlgItem(d, 3111)) != FALSE;
             densityOnBefore = On(d, 3121) && On(d, 3120) && On(d, 3123);
             backNoOn = On(d, 3128);
             ui.Select(d, 3125, 2); // the front placement 2
             densityOnAt2 = On(d, 3120) || On(d, 3121) || On(d, 3122) || On(d, 3123);
             ui.Select(d, 3125, 0);
             ui.SetText(d, 3121, u"9a5");
             WCHAR t[16] = {};
             GetDlgItemTextW(d, 3121, t, 16);
             pasted = t;
             storedAfterPaste = CoreDev()->DevOvlInfo.DevOvlSurface.nDevOvlDensity;
             ui.SetText(d, 3121, u"45");
             front45 = CoreDev()->DevOvlInfo.DevOvlSurface.nDevOvlDensity;
             back45 = CoreDev()->DevOvlInfo.DevOvlBack.nDevOvlDensity;
         },
         [&](testkit::Ui& ui, HWND d) {
             ui.Check(d, 3114, false);
             ui.Check(d, 3126, false);
             ui.ClickItem(d, IDOK);
             stayedWithoutSide = IsWindow(d) != FALSE;
             ui.Check(d, 3114, true);
             ui.SetText(d, 3121, u"5");
             ui.ClickItem(d, IDOK);
             stayedOnDensity = IsWindow(d) != FALSE;
             focusAfterDensity = GetFocus();
             densityEdit = GetDlgItem(d, 3121);
             ui.SetText(d, 3121, u"60");
         }},
        IDOK);
    EXPECT_FALSE(fetchVisible) << "without the printer's web service";
    EXPECT_TRUE(densityOnBefore);
    EXPECT_FALSE(backNoOn) << "same as the front";
    EXPECT_FALSE(densityOnAt2);
    EXPECT_EQ(pasted, u"9");
    EXPECT_EQ(storedAfterPaste, 100);
    EXPECT_EQ(front45, 45);
    EXPECT_EQ(back45, 45);
    EXPECT_TRUE(stayedWithoutSide);
    EXPECT_TRUE(stayedOnDensity);
    EXPECT_EQ(focusAfterDensity, densityEdit);
    const auto boxes = winplat::user::MessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, u"Select the front or the back (or both) for the overlay.");
    EXPECT_NE(boxes[1].text.find(u"20 to 100"), std::u16string::npos)
        << std::string(boxes[1].text.begin(), boxes[1].text.end());
    EXPECT_EQ(CoreDev()->DevOvlInfo.DevOvlSurface.nDevOvlDensity, 60);
    EXPECT_EQ(CoreDev()->DevOvlInfo.bDevOvlBackPrint, 0);
}

// Default takes the defaults back; Cancel puts back the settings as they were when the dialog (or, after it,
// the file list) opened.
TEST_F(DevOvlDialogTest, DefaultRestoresTheDefaultsAndCancelTheStateAtTheLastOpening) {
    Printer(kOverlays);
    Open();
    int afterDefaultNo = -1, afterDefaultBack = -1;
    Run({[&](testkit::Ui& ui, HWND d) {
            ui.Select(d, 3116, 8);
            ui.ClickItem(d, 1032);
            afterDefaultNo = SelectedId(d, 3116);
            afterDefaultBack = SelectedId(d, 3128);
            ui.Select(d, 3119, 2); // the front colour: Black
        }},
        IDCANCEL);
    EXPECT_EQ(afterDefaultNo, 1);
    EXPECT_EQ(afterDefaultBack, 1);
    EXPECT_EQ(CoreDev()->DevOvlInfo.DevOvlSurface.nDevOvlNo, 1);
    EXPECT_EQ(CoreDev()->DevOvlInfo.DevOvlBack.nDevOvlNo, 3) << "Cancel";
    EXPECT_EQ(CoreDev()->DevOvlInfo.DevOvlSurface.nDevOvlColor, 0);

    // The file list refreshes the backup: a colour change made before it survives Cancel here.
    ui_->Script(kFile, {}, IDOK);
    Run({[&](testkit::Ui& ui, HWND d) {
            ui.Select(d, 3119, 2);
            ui.ClickItem(d, 3117);
        }},
        IDCANCEL);
    EXPECT_EQ(CoreDev()->DevOvlInfo.DevOvlSurface.nDevOvlColor, 2);
}

// The file order dialog: its first opening lists 1 to 100 with the current number selected; the Name column
// sorts ascending, descending (equal names by number, ascending both ways), then back to the stored order
// without an arrow; OK stores the order shown and the selected number, and the number combos follow it.
TEST_F(DevOvlDialogTest, TheFileListSortsByAColumnAndOkStoresTheOrderTheCombosThenFollow) {
    Printer(kOverlays);
    Open();
    std::vector<int> first, asc, desc, back, comboAfter;
    int selectedFirst = -1, frontAfter = -1;
    std::vector<std::u16string> titles;
    ui_->Script(kFile,
                {[&](testkit::Ui&, HWND f) {
                     first = FileNumbers(f);
                     selectedFirst = static_cast<int>(SendDlgItemMessageW(
                         f, 3143, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
                     HWND header = reinterpret_cast<HWND>(SendDlgItemMessageW(f, 3143, LVM_GETHEADER, 0, 0));
                     for (int c = 0; c < 7; c++) {
                         WCHAR t[64] = {};
                         HDITEMW hd{};
                         hd.mask = HDI_TEXT;
                         hd.pszText = t;
                         hd.cchTextMax = 64;
                         SendMessageW(header, HDM_GETITEMW, c, reinterpret_cast<LPARAM>(&hd));
                         titles.push_back(t);
                     }
                     std::string why;
                     EXPECT_TRUE(testkit::Ui::MatchesGolden(ui_->WindowPicture(f),
                                                            USTART_GOLDEN_DIR "/ovl_devfile_3141.png", &why))
                         << why;
                 },
                 [&](testkit::Ui&, HWND f) {
                     NMLISTVIEW nm{};
                     nm.hdr.hwndFrom = GetDlgItem(f, 3143);
                     nm.hdr.idFrom = 3143;
                     nm.hdr.code = LVN_COLUMNCLICK;
                     nm.iItem = -1;
                     nm.iSubItem = 1;
                     SendMessageW(f, WM_NOTIFY, 3143, reinterpret_cast<LPARAM>(&nm));
                     asc = FileNumbers(f);
                     SendMessageW(f, WM_NOTIFY, 3143, reinterpret_cast<LPARAM>(&nm));
                     desc = FileNumbers(f);
                     SendMessageW(f, WM_NOTIFY, 3143, reinterpret_cast<LPARAM>(&nm));
                     back = FileNumbers(f);
                     SendMessageW(f, WM_NOTIFY, 3143, reinterpret_cast<LPARAM>(&nm)); // ascending again
                     LVITEMW it{};
                     it.stateMask = LVIS_SELECTED;
                     SendDlgItemMessageW(f, 3143, LVM_SETITEMSTATE, static_cast<WPARAM>(-1),
                                         reinterpret_cast<LPARAM>(&it));
                     it.state = LVIS_SELECTED;
                     SendDlgItemMessageW(f, 3143, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&it));
                 }},
                IDOK);
    Run({[&](testkit::Ui& ui, HWND d) {
            ui.ClickItem(d, 3117);
            frontAfter = SelectedId(d, 3116);
            comboAfter = ComboIds(d, 3128);
        }},
        IDOK);
    EXPECT_EQ(first, Identity());
    EXPECT_EQ(selectedFirst, 0) << "number 1 is the front's";
    EXPECT_EQ(titles, (std::vector<std::u16string>{u"No.", u"Overlay Name", u"Paper Size", u"Orientation",
                                                   u"Color", u"Resolution", u"Date"}));
    ASSERT_EQ(asc.size(), 100u);
    // "*Invoice" 7, "*Letter" 2 and 4, "*Zeta" 9 before the "Device Overlay n" names, of which
    // "Device Overlay 1" comes first.
    EXPECT_EQ(std::vector<int>(asc.begin(), asc.begin() + 5), (std::vector<int>{7, 2, 4, 9, 1}));
    EXPECT_EQ(std::vector<int>(desc.end() - 5, desc.end()), (std::vector<int>{1, 9, 2, 4, 7}));
    EXPECT_EQ(back, Identity());
    const std::vector<int> stored = StoredOrder();
    EXPECT_EQ(stored, asc);
    EXPECT_EQ(frontAfter, 2) << "the second row was selected";
    EXPECT_EQ(comboAfter, asc) << "both number combos list the stored order";
    EXPECT_EQ(CoreDev()->DevOvlInfo.DevOvlSurface.nDevOvlNo, 2);
}

// The stored order is used only as 400 bytes forming a permutation of 1 to 100: short, repeated or
// out-of-range values list 1 to 100; a sound one lists its order in the dialogs.
TEST_F(DevOvlDialogTest, OnlyAWholePermutationIsUsedAsTheStoredOrder) {
    Printer(kOverlays);
    std::vector<int> swapped = Identity();
    std::swap(swapped[0], swapped[2]); // 3, 2, 1, 4 ...
    std::vector<int> repeated = Identity();
    repeated[5] = 7;
    std::vector<int> wild = Identity();
    wild[99] = 1000;
    std::vector<BYTE> shortValue = OrderBytes(Identity());
    shortValue.resize(396);
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
        std::vector<int> listed;
    };
    const std::vector<Case> cases = {{"3, 1, 2", OrderBytes(swapped), swapped},
                                     {"396 bytes", shortValue, Identity()},
                                     {"a repeated number", OrderBytes(repeated), Identity()},
                                     {"a number above 100", OrderBytes(wild), Identity()},
                                     {"404 bytes", OrderBytes([&] {
                                          auto v = swapped;
                                          v.push_back(5);
                                          return v;
                                      }()),
                                      Identity()}};
    Open();
    for (const Case& c : cases) {
        StoreOrder(c.bytes);
        std::vector<int> combo, file;
        ui_->Script(kFile, {[&](testkit::Ui&, HWND f) { file = FileNumbers(f); }}, IDCANCEL);
        Run({[&](testkit::Ui& ui, HWND d) {
                combo = ComboIds(d, 3116);
                ui.ClickItem(d, 3129);
            }},
            IDCANCEL);
        EXPECT_EQ(combo, c.listed) << c.what;
        EXPECT_EQ(file, c.listed) << c.what;
    }
}

// An order that cannot be stored is told and the file list stays open; Cancel then leaves the number.
TEST_F(DevOvlDialogTest, AnOrderThatCannotBeStoredIsToldAndTheListStays) {
    Printer(kOverlays);
    Open();
    winplat::user::ClearMessageBoxes();
    bool stayed = false;
    ui_->Script(kFile, {[&](testkit::Ui& ui, HWND f) {
                    winplat::SetRegistryWriteHook(
                        [](const std::u16string& name) -> long { return name == u"Order" ? 5 : 0; });
                    ui.ClickItem(f, IDOK);
                    stayed = IsWindow(f) != FALSE;
                    winplat::SetRegistryWriteHook({});
                }},
                IDCANCEL);
    Run({[&](testkit::Ui& ui, HWND d) { ui.ClickItem(d, 3117); }}, IDOK);
    EXPECT_TRUE(stayed);
    const auto boxes = winplat::user::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"The order of the printer's overlays cannot be saved.");
    EXPECT_TRUE(StoredOrder().empty());
    EXPECT_EQ(CoreDev()->DevOvlInfo.DevOvlSurface.nDevOvlNo, 1);
}

// Pictures of the information dialog with the printer's records, looked at.
TEST_F(DevOvlDialogTest, PictureOfTheInformationDialog) {
    Printer(kOverlays);
    CoreDev()->DevOvlInfo.DevOvlSurface.nDevOvlNo = 7;
    CoreDev()->DevOvlInfo.DevOvlBack.nDevOvlNo = 2;
    FetchOnTheSwitch();
    Run({[&](testkit::Ui&, HWND d) {
            ui_->SaveWindowPng(d, USTART_PICTURE_DIR "/ovl_devinfo_3108.png");
            std::string why;
            EXPECT_TRUE(testkit::Ui::MatchesGolden(ui_->WindowPicture(d),
                                                   USTART_GOLDEN_DIR "/ovl_devinfo_3108.png", &why))
                << why;
        }},
        IDCANCEL);
}

} // namespace
