// The overlay section of the Watermark/Overlay page on the Q8450N (form files and printer-stored overlays
// behind one switch), as the user meets it: the registered forms listed, a vanished form at page start, the
// two-page summary, leaving without a form, and a picture of the page with forms.
#include "ovl_forms_fixture.hpp"
#include "page_sheet_fixture.hpp"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <drvdefaults.h>
#include <printerkey.h>

#include "framework/uimsgbox.h"
#include "overlay/ovlinfodlg.h"
#include "startup/uniglobals.h"

#include <commctrl.h>
#include <winplat/comdlg.hpp>

namespace {

using ustart::FormHeader;
using ustart::PutFile;

// Shared ground for the page's tests. SetUp leaves a default device record and an empty C:\Forms;
// a test then registers forms and changes CoreDev() before it calls Open(), since the page reads
// both when it starts. Afterwards the results are read from the page's controls and from the same
// record.
class OvlPageTest : public ustart::PageSheetTest {
protected:
    void SetUp() override {
        PageSheetTest::SetUp();
        LoadProbe();
        MakeCoreRecord();
        // The defaults are written into the record that MakeCoreRecord has just made, so that call
        // has to come first. If this fails, the fixture stops here and the test body does not run.
        ASSERT_NE(GetDefaultOEMDev(probe_, GetCmnDcData(), CoreDev(), admin_), nullptr);
        CreateDirectoryW(u"C:\\Forms", nullptr);
        key_ = ustart::FormListKey(admin_);
    }
    void Register(const std::vector<std::pair<std::u16string, const char*>>& forms) {
        ustart::RegisterForms(key_, forms);
    }
    void Open() { OpenPage(190, "Prc_DocWOProc"); }
    // The lines of list box 1326 in display order, leading blanks included. LB_GETTEXT is told no
    // buffer size, so each line has to fit into 300 characters with its terminator.
    std::vector<std::u16string> Lines() {
        std::vector<std::u16string> v;
        HWND list = GetDlgItem(page_, 1326);
        for (LRESULT i = 0, n = SendMessageW(list, LB_GETCOUNT, 0, 0); i < n; i++) {
            WCHAR t[300] = {};
            SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(t));
            v.push_back(t);
        }
        return v;
    }
    std::u16string Summary() {
        WCHAR t[300] = {};
        GetDlgItemTextW(page_, 3106, t, 300);
        return t;
    }
    // Finds the option by the id in its record, not by its place in the combo box, so a test can
    // name the value that nOverlay_Switch_op is to take.
    void ChooseSwitch(BYTE value) {
        HWND combo = GetDlgItem(page_, 3104);
        for (LRESULT i = 0, n = SendMessageW(combo, CB_GETCOUNT, 0, 0); i < n; i++) {
            // Each entry's item data points to its option record. The id is a 32-bit number 36
            // bytes in, and memcpy reads it without relying on alignment.
            const BYTE* rec = reinterpret_cast<const BYTE*>(SendMessageW(combo, CB_GETITEMDATA, i, 0));
            LONG id = 0;
            memcpy(&id, rec + 36, 4);
            if (id == value) {
                SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
                // CB_SETCURSEL sends the parent no notification, so the page would not learn of
                // the choice. The message a user's pick would cause is therefore sent by hand.
                SendMessageW(page_, WM_COMMAND, MAKEWPARAM(3104, CBN_SELENDOK),
                             reinterpret_cast<LPARAM>(combo));
                ui_->Pump();
                return;
            }
        }
        // Reached only when no record carries the id. The failure does not end the test, and the
        // switch is left as it was.
        ADD_FAILURE() << "no switch option " << int(value);
    }
    std::u16string key_;
};

// A form with a name is listed as "a.QFO (Invoice)", one with an empty name as the bare "b.qfo".
// Positions count from 0, so nFormListPos 1 has to select the second line.
TEST_F(OvlPageTest, TheRegisteredFormsAreListedByFileAndFormName) {
    Register({{u"C:\\Forms\\a.QFO", "Invoice"}, {u"C:\\Forms\\b.qfo", ""}});
    CoreDev()->nOverlay_Switch_op = 2;
    CoreDev()->nFormListPos = 1;
    Open();
    EXPECT_EQ(Lines(), (std::vector<std::u16string>{u"a.QFO (Invoice)", u"b.qfo"}));
    EXPECT_EQ(SendDlgItemMessageW(page_, 1326, LB_GETCURSEL, 0, 0), 1);
    EXPECT_TRUE(Visible(1326));
    EXPECT_TRUE(Enabled(1326));
    // Picking the first form stores its position.
    SendDlgItemMessageW(page_, 1326, LB_SETCURSEL, 0, 0);
    // LB_SETCURSEL is silent too; without this notification the stored position would stay at 1.
    SendMessageW(page_, WM_COMMAND, MAKEWPARAM(1326, LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(GetDlgItem(page_, 1326)));
    EXPECT_EQ(CoreDev()->nFormListPos, 0);
    EXPECT_TRUE(ApplyEnabled());
    // The picture is taken after the selection has moved, so it has to show the first form
    // selected and not the one the page opened with.
    std::string why;
    EXPECT_TRUE(
        testkit::Ui::MatchesGolden(ui_->WindowPicture(sheet_), USTART_GOLDEN_DIR "/ovl_page_forms.png", &why))
        << why;
}

// The page checks the stored position against the files when it starts. With another form left,
// the switch stays at 2 and position 0 is expected; with none left, the position becomes -1 and
// the switch 0; a selected form that exists changes nothing.
TEST_F(OvlPageTest, AVanishedFormMovesTheSelectionOrSwitchesTheOverlayOff) {
    struct Case {
        const char* what;
        bool firstGone, secondThere;
        SHORT pos;
        SHORT posAfter;
        BYTE switchAfter;
    } cases[] = {
        {"the selected first form is gone, another is left", true, true, 0, 0, 2},
        {"the only form is gone", true, false, 0, -1, 0},
        {"the selected form is there", false, true, 1, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder is emptied for each case. Otherwise a first.qfo written for one case could
        // still be found in a later one that needs it gone.
        std::filesystem::remove_all(Machine().Host(u"C:\\Forms"));
        CreateDirectoryW(u"C:\\Forms", nullptr);
        // The first form is registered in every case; a null in place of its name marks the one
        // whose file is to be gone.
        std::vector<std::pair<std::u16string, const char*>> forms = {
            {u"C:\\Forms\\first.qfo", c.firstGone ? nullptr : "First"}};
        if (c.secondThere)
            forms.push_back({u"C:\\Forms\\second.qfo", "Second"});
        Register(forms);
        // Both fields are set again for each case because page start may change them: the second
        // case leaves 0 and -1 behind.
        CoreDev()->nOverlay_Switch_op = 2;
        CoreDev()->nFormListPos = c.pos;
        Open();
        EXPECT_EQ(CoreDev()->nFormListPos, c.posAfter);
        EXPECT_EQ(CoreDev()->nOverlay_Switch_op, c.switchAfter);
        // The check happens at page start, so every case needs a sheet of its own.
        DestroyWindow(sheet_);
        sheet_ = nullptr;
    }
}

// With two pages on, nFormListPos is the first page's form and nFormListPos2p that of the other
// pages. The list then shows only the chosen forms under two headings, indented by one blank,
// while the summary indents them by two.
TEST_F(OvlPageTest, TwoPagesShowTheirFormsInTheSummaryAndAMissingSecondListsNormally) {
    Register({{u"C:\\Forms\\a.QFO", "Invoice"}, {u"C:\\Forms\\b.qfo", ""}});
    CoreDev()->nOverlay_Switch_op = 2;
    CoreDev()->bEnable2p = 1;
    CoreDev()->nFormListPos = 0;
    CoreDev()->nFormListPos2p = 1;
    Open();
    EXPECT_EQ(Summary(), u"First Page\r\n  a.QFO (Invoice)\r\nOther Pages\r\n  b.qfo\r\n");
    EXPECT_EQ(Lines(),
              (std::vector<std::u16string>{u"First Page", u" a.QFO (Invoice)", u"Other Pages", u" b.qfo"}));
    EXPECT_TRUE(Visible(3106));
    DestroyWindow(sheet_);
    // bEnable2p is not touched here, so the 0 expected below is the page's own doing: without a
    // form for the other pages it goes back to one page and lists every registered form.
    CoreDev()->nFormListPos2p = -1;
    Open();
    EXPECT_EQ(CoreDev()->bEnable2p, 0);
    EXPECT_EQ(Lines(), (std::vector<std::u16string>{u"a.QFO (Invoice)", u"b.qfo"}));
}

TEST_F(OvlPageTest, ThePrinterStoredOverlaysSummaryNamesFrontAndBack) {
    // The default name of number 5, as the printer's list has not been fetched.
    WCHAR name5[49] = {};
    const BYTE* rec = reinterpret_cast<const BYTE*>(GetStartupOptionList144("DevOvlSurfaceSelName", 0));
    ASSERT_NE(rec, nullptr);
    // Numbers start at 1, so number 5 is the entry at index 4. The 96 bytes are 48 UTF-16 units;
    // name5 has 49, so its last zero always ends the string.
    memcpy(name5, rec + 4 * sizeof(OPTLISTITEM) + offsetof(OPTLISTITEM, szText), 96);
    CoreDev()->nOverlay_Switch_op = 3;
    CoreDev()->DevOvlInfo.bDevOvlSurfacePrint = 1;
    CoreDev()->DevOvlInfo.DevOvlSurface.nDevOvlNo = 5;
    CoreDev()->DevOvlInfo.bDevOvlBackPrint = 1;
    // The back is switched on, yet with number 101 its line in the summary has to read OFF. That
    // gives the two sides different texts while bDevOvlSameSurface is 0.
    CoreDev()->DevOvlInfo.DevOvlBack.nDevOvlNo = 101;
    CoreDev()->DevOvlInfo.bDevOvlSameSurface = 0;
    Open();
    // Unlike the summary of form files, this one has no line break after its last line.
    EXPECT_EQ(Summary(), u"Front\r\n  " + std::u16string(name5) + u"\r\nBack\r\n  OFF");
    EXPECT_TRUE(Visible(3106));
    EXPECT_FALSE(Visible(1326));
    std::string why;
    EXPECT_TRUE(testkit::Ui::MatchesGolden(ui_->WindowPicture(sheet_),
                                           USTART_GOLDEN_DIR "/ovl_page_device.png", &why))
        << why;
    DestroyWindow(sheet_);
    // DevOvlBack still holds 101. The back now has to show the front's name, so the flag outranks
    // the back's own number.
    CoreDev()->DevOvlInfo.bDevOvlSameSurface = 1;
    Open();
    EXPECT_EQ(Summary(), u"Front\r\n  " + std::u16string(name5) + u"\r\nBack\r\n  " + name5);
}

// At page start, making a form for the shared folder stays chosen only while sharing is on and its folder
// can be written; otherwise the switch falls back to making a form of one's own. Other choices stay.
TEST_F(OvlPageTest, MakingASharedFormNeedsSharingOnAndAWritableFolder) {
    // The emulated machine finds \\srv\ovl under unc/srv/ovl of its root. No folder is made for
    // \\srv\missing, which is how that case gets a path that does not exist.
    std::filesystem::create_directories(Machine().Root() + "/unc/srv/ovl");
    std::filesystem::create_directories(Machine().Root() + "/unc/srv/ro");
    std::filesystem::permissions(Machine().Root() + "/unc/srv/ro",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    // The second row differs from the first only in sharing being off; the third and fourth keep
    // sharing on and change only the folder. The last two start from 1 and 0 and must keep them,
    // although sharing is off there.
    struct Case {
        BYTE sw;
        DWORD shared;
        const char16_t* folder;
        BYTE after;
    } cases[] = {{4, 1, u"\\\\srv\\ovl", 4},
                 {4, 0, u"\\\\srv\\ovl", 1},
                 {4, 1, u"\\\\srv\\ro", 1},
                 {4, 1, u"\\\\srv\\missing", 1},
                 {1, 0, u"", 1},
                 {0, 0, u"\\\\srv\\ro", 0}};
    for (const Case& c : cases) {
        PDEVOPTION opt = UiGetDevOption(sheetCore_->Ctx());
        ASSERT_NE(opt, nullptr);
        // Sharing and its folder live in the option record and not in CoreDev(). Both are written
        // before Open(), because the page judges them when it starts.
        opt->nOverlayShared = c.shared;
        lstrcpyW(opt->szSharedFolder, c.folder);
        CoreDev()->nOverlay_Switch_op = c.sw;
        Open();
        EXPECT_EQ(CoreDev()->nOverlay_Switch_op, c.after)
            << int(c.sw) << " " << c.shared << " " << std::string(c.folder, c.folder + lstrlenW(c.folder));
        DestroyWindow(sheet_);
        sheet_ = nullptr;
    }
    // Gives the owner full rights again, so that the read-only folder does not outlast the test.
    std::filesystem::permissions(Machine().Root() + "/unc/srv/ro", std::filesystem::perms::owner_all);
}

// The information dialog of a model whose form dialogs are of the first type: its own template 119, pictured
// with the chosen form's information.
TEST_F(OvlPageTest, PictureOfTheFirstTypesInformationDialog) {
    // SetUp has already loaded the libraries with the shipped settings. They are released and
    // their handles cleared before the changed set is compiled and loaded.
    FreeLibrary(templates_);
    FreeLibrary(probe_);
    templates_ = probe_ = nullptr;
    ASSERT_TRUE(ustart::CompileShippedWithAll(
        folder_, {{"pair SoftOverlay_DlgType \"TYPE2\"", "pair SoftOverlay_DlgType \"TYPE1\""}}));
    // The same steps as in SetUp, repeated because the record and its defaults came from the
    // libraries just released. key_ is kept from SetUp.
    LoadProbe();
    MakeCoreRecord();
    ASSERT_NE(GetDefaultOEMDev(probe_, GetCmnDcData(), CoreDev(), admin_), nullptr);
    Register({{u"C:\\Forms\\a.QFO", "Invoice"}, {u"C:\\Forms\\b.qfo", "Letter"}});
    CoreDev()->nOverlay_Switch_op = 2;
    CoreDev()->bOverlay = 1;
    CoreDev()->nFormListPos = 0;
    CoreDev()->nOverlay = 2;
    Open();
    // Stays false if the scripted step never runs or the picture cannot be saved, so the check at
    // the end also proves that the button opened dialog 119.
    bool shown = false;
    // The script has to be in place before the button's click below, which brings the dialog up.
    ui_->Script(119, {[&](testkit::Ui&, HWND dlg) {
                    shown = ui_->SaveWindowPng(dlg, USTART_PICTURE_DIR "/ovl_info_119.png");
                    std::string why;
                    EXPECT_TRUE(testkit::Ui::MatchesGolden(ui_->WindowPicture(dlg),
                                                           USTART_GOLDEN_DIR "/ovl_info_119.png", &why))
                        << why;
                }},
                IDCANCEL);
    SendMessageW(page_, WM_COMMAND, MAKEWPARAM(1279, BN_CLICKED), 0);
    ui_->Pump();
    EXPECT_TRUE(shown);
}

TEST_F(OvlPageTest, LeavingToPrintWithAHostFormWithoutFormsIsRefused) {
    Open();
    EXPECT_TRUE(Lines().empty());
    // Set only after Open(): page start may itself switch off an overlay that has no form left, as
    // the case of the only form being gone shows, and there would be nothing to refuse.
    CoreDev()->nOverlay_Switch_op = 2;
    winplat::user::ClearMessageBoxes();
    EXPECT_EQ(Notify(PSN_KILLACTIVE), TRUE);
    const auto boxes = winplat::user::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].flags & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
    WCHAR text[400] = {}, caption[200] = {};
    // The expected texts are fetched by message number, so the test does not depend on their
    // wording. They are checked for being non-empty first, because two failed lookups would
    // compare equal.
    UiGetMessageText(295, text, 400);
    UiGetMessageText(7, caption, 200);
    EXPECT_NE(text[0], 0);
    EXPECT_NE(caption[0], 0);
    EXPECT_EQ(boxes[0].text, std::u16string(text)) << "message 295";
    EXPECT_EQ(boxes[0].caption, std::u16string(caption)) << "message 7";
    // A property page refuses to lose the focus by leaving TRUE in DWLP_MSGRESULT, so the user
    // stays on this page until a form or another switch value is chosen.
    EXPECT_EQ(GetWindowLongPtrW(page_, DWLP_MSGRESULT), TRUE);
    CoreDev()->nOverlay_Switch_op = 0;
    EXPECT_EQ(Notify(PSN_KILLACTIVE), FALSE);
}

// Starts from the default switch value and goes through the combo box both times. Option 2 shows
// the form list; after option 1 the list is only required to be disabled, not hidden.
TEST_F(OvlPageTest, TheSwitchListsItsFiveOptionsAndTakesTheChoice) {
    Register({{u"C:\\Forms\\a.QFO", "Invoice"}});
    Open();
    HWND combo = GetDlgItem(page_, 3104);
    EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 5);
    ChooseSwitch(2);
    EXPECT_EQ(CoreDev()->nOverlay_Switch_op, 2);
    EXPECT_TRUE(Visible(1326));
    ChooseSwitch(1);
    EXPECT_EQ(CoreDev()->nOverlay_Switch_op, 1);
    EXPECT_FALSE(Enabled(1326));
}

// The Overlay Information dialog (the Q8450N's two-form template 212) from the page's button.
class OvlInfoDialogTest : public OvlPageTest {
protected:
    // Forms are registered after the base SetUp, which computes key_, and before Open(). Each test
    // begins with the page open, a.QFO selected and nOverlay at 2, the value the Cancel tests
    // expect back.
    void SetUp() override {
        OvlPageTest::SetUp();
        Register({{u"C:\\Forms\\a.QFO", "Invoice"}, {u"C:\\Forms\\b.qfo", "Letter"}});
        CoreDev()->nOverlay_Switch_op = 2;
        CoreDev()->bOverlay = 1;
        CoreDev()->nFormListPos = 0;
        CoreDev()->nOverlay = 2;
        Open();
    }
    // Queues the answers for coming message boxes, one per box in order: {IDNO, IDYES} refuses the
    // first and accepts the second. They are kept in a member because the handler runs after this
    // function has returned.
    void Answer(std::vector<int> answers) {
        answers_ = std::move(answers);
        winplat::user::SetMessageBoxAnswer(
            [this](const winplat::user::MessageBoxRecord&) -> std::optional<int> {
                // With the queue used up, the handler gives no answer of its own.
                if (answers_.empty())
                    return std::nullopt;
                int a = answers_.front();
                answers_.erase(answers_.begin());
                return a;
            });
    }
    // Runs the dialog with the actions; its result.
    INT_PTR Run(std::vector<testkit::UiAction> actions, int end) {
        INT_PTR result = -2;
        // Notes the id of each dialog that opens. Run returns the last one noted, or 0 if none has
        // opened in this test.
        ui_->OnOpen([&](HWND, int id) { opened_ = id; });
        ui_->Script(212, std::move(actions), end);
        SendMessageW(page_, WM_COMMAND, MAKEWPARAM(1279, BN_CLICKED), 0);
        ui_->Pump();
        result = opened_;
        return result;
    }
    static std::vector<std::u16string> Items(HWND dlg, int id) {
        std::vector<std::u16string> v;
        for (LRESULT i = 0, n = SendDlgItemMessageW(dlg, id, LB_GETCOUNT, 0, 0); i < n; i++) {
            WCHAR t[300] = {};
            SendDlgItemMessageW(dlg, id, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(t));
            v.push_back(t);
        }
        return v;
    }
    // Text of one cell of list view 3170. The row travels in the message and the column in
    // iSubItem; column 0 holds the label and column 1 its value.
    static std::u16string Cell(HWND dlg, int row, int col) {
        WCHAR t[200] = {};
        LVITEMW it{};
        it.iSubItem = col;
        it.pszText = t;
        it.cchTextMax = 200;
        SendDlgItemMessageW(dlg, 3170, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&it));
        return t;
    }
    // Reads a value straight from the registry key of the form list, past the page and the dialog.
    // A missing value gives an empty string; a DWORD gives "#" and one digit, 3 becoming "#3",
    // which works for 0 to 9 only.
    std::u16string Stored(const char16_t* name) {
        HKEY k = nullptr;
        Udc_OpenUserRegKey(FALSE, key_.c_str(), &k);
        BYTE b[1100] = {};
        // Two bytes of the zeroed buffer are held back from the query, so a string stored without
        // a terminator still ends.
        DWORD type = 0, cb = sizeof(b) - 2;
        LONG rc = RegQueryValueExW(k, name, nullptr, &type, b, &cb);
        RegCloseKey(k);
        if (rc != ERROR_SUCCESS)
            return u"";
        if (type == REG_DWORD)
            return u"#" + std::u16string(1, static_cast<char16_t>(u'0' + b[0]));
        return reinterpret_cast<const char16_t*>(b);
    }
    std::vector<int> answers_;
    int opened_ = 0;
};

TEST_F(OvlInfoDialogTest, ImportAddsAFormAndCancelKeepsTheChangedList) {
    PutFile(u"C:\\Forms\\c.QFO", FormHeader("New"));
    PutFile(u"C:\\Forms\\junk.QFO", "no form");
    // One answer for each press of button 1277, in this order: a file that is no form, a
    // registered form in other letters, and a new form.
    ui_->AnswerFileDialogs(
        {{u"C:\\Forms\\junk.QFO", 0, {}}, {u"C:\\Forms\\A.qfo", 0, {}}, {u"C:\\Forms\\c.QFO", 0, {}}});
    std::vector<std::u16string> before, after, viewName;
    LRESULT selAfterSame = -1, selAfterNew = -1;
    bool pictured = false;
    Run({[&](testkit::Ui&, HWND dlg) {
             before = Items(dlg, 1326);
             viewName.push_back(Cell(dlg, 0, 0));
             viewName.push_back(Cell(dlg, 0, 1));
             pictured = ui_->SaveWindowPng(dlg, USTART_PICTURE_DIR "/ovl_info_212.png");
             std::string why;
             EXPECT_TRUE(testkit::Ui::MatchesGolden(ui_->WindowPicture(dlg),
                                                    USTART_GOLDEN_DIR "/ovl_info_212.png", &why))
                 << why;
         },
         [&](testkit::Ui& ui, HWND dlg) { ui.ClickItem(dlg, 1277); }, // junk: not added
         [&](testkit::Ui& ui, HWND dlg) {
             // The selection is moved away from a.QFO first. It was at 0 already, so otherwise the
             // 0 expected after the import would prove nothing.
             SendDlgItemMessageW(dlg, 1326, LB_SETCURSEL, 1, 0);
             ui.ClickItem(dlg, 1277); // the same path in other letters: selected, not added
             selAfterSame = SendDlgItemMessageW(dlg, 1326, LB_GETCURSEL, 0, 0);
         },
         [&](testkit::Ui& ui, HWND dlg) {
             ui.ClickItem(dlg, 1277);
             after = Items(dlg, 1326);
             selAfterNew = SendDlgItemMessageW(dlg, 1326, LB_GETCURSEL, 0, 0);
             ui.Select(dlg, 1272, 1); // the pages changed, then Cancel
         }},
        IDCANCEL);
    EXPECT_EQ(before, (std::vector<std::u16string>{u"a.QFO (Invoice)", u"b.qfo (Letter)"}));
    EXPECT_EQ(viewName, (std::vector<std::u16string>{u"Overlay Name:", u"Invoice"}));
    EXPECT_EQ(selAfterSame, 0);
    EXPECT_EQ(after, (std::vector<std::u16string>{u"a.QFO (Invoice)", u"b.qfo (Letter)", u"c.QFO (New)"}));
    EXPECT_EQ(selAfterNew, 2);
    EXPECT_TRUE(pictured);
    EXPECT_EQ(Stored(u"Form3"), u"C:\\Forms\\c.QFO") << "the list is written at once";
    EXPECT_EQ(Lines().size(), 3u) << "Cancel after an import: the page refills its list";
    // Cancel treats the two changes differently: the imported form stays listed and selected at
    // position 2, while the pages choice returns to 2.
    EXPECT_EQ(CoreDev()->nFormListPos, 2);
    EXPECT_EQ(CoreDev()->nOverlay, 2) << "the pages setting goes back";
    EXPECT_TRUE(ApplyEnabled());
}

TEST_F(OvlInfoDialogTest, DeleteRemovesAFormOnlyOnYesAndLeavesItsFile) {
    Answer({IDNO, IDYES});
    std::vector<std::u16string> afterNo, afterYes;
    winplat::user::ClearMessageBoxes();
    Run({[&](testkit::Ui& ui, HWND dlg) {
             ui.ClickItem(dlg, 1278);
             afterNo = Items(dlg, 1326);
         },
         [&](testkit::Ui& ui, HWND dlg) {
             ui.ClickItem(dlg, 1278);
             afterYes = Items(dlg, 1326);
         }},
        IDOK);
    EXPECT_EQ(afterNo.size(), 2u);
    EXPECT_EQ(afterYes, (std::vector<std::u16string>{u"b.qfo (Letter)"}));
    const auto boxes = winplat::user::MessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    // The question has to name both the file and the form, so the user can tell which entry is
    // meant.
    EXPECT_NE(boxes[0].text.find(u"a.QFO"), std::u16string::npos);
    EXPECT_NE(boxes[0].text.find(u"Invoice"), std::u16string::npos);
    // The stored list closes up: b.qfo moves from Form2 to Form1 and Form2 reads as empty.
    // Position 0 therefore now means b.qfo.
    EXPECT_EQ(Stored(u"Form1"), u"C:\\Forms\\b.qfo");
    EXPECT_EQ(Stored(u"Form2"), u"");
    EXPECT_NE(GetFileAttributesW(u"C:\\Forms\\a.QFO"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(CoreDev()->nFormListPos, 0);
}

// The counterpart of Cancel after an import: here the form list was not touched, so nOverlay
// returns to 2 and the page still lists its two forms.
TEST_F(OvlInfoDialogTest, CancelWithoutAChangedListPutsEverythingBack) {
    Run({[&](testkit::Ui& ui, HWND dlg) {
            ui.Select(dlg, 1272, 1); // another pages choice
        }},
        IDCANCEL);
    EXPECT_EQ(CoreDev()->nOverlay, 2);
    EXPECT_EQ(Lines().size(), 2u);
}

// The information text of the single-form template: each label, a tab and the value; a size that matches an
// entry of the paper table names it, one unit longer the user-defined size.
TEST_F(OvlPageTest, TheInformationTextOfAVersion2FormIsExact) {
    const CMNDCDATA* cmn = GetCmnDcData();
    ASSERT_NE(cmn, nullptr);
    const CMNDCPAPERSIZE *exact = nullptr, *user = nullptr;
    // The paper table ends at an entry with an empty key. Id 256 is the user-defined size; of the
    // others the first is taken, so a lookup that stops at its first match meets the same entry.
    for (const CMNDCPAPERSIZE* p = cmn->pPaperSize; p && p->head.szKey[0]; p++) {
        if (p->head.nId == 256)
            user = p;
        else if (!exact)
            exact = p;
    }
    ASSERT_NE(exact, nullptr);
    std::string h = FormHeader("Invoice");
    const int32_t cx = static_cast<int32_t>(exact->nPaperWidth),
                  cy = static_cast<int32_t>(exact->nPaperLength);
    // Width and length go into the header as 32-bit numbers at bytes 80 and 84, and the resolution
    // as a 16-bit number at 92. The fixture's header must thus be at least 94 bytes long.
    memcpy(h.data() + 80, &cx, 4);
    memcpy(h.data() + 84, &cy, 4);
    h[88] = 2;
    h[90] = 2;
    const uint16_t dpi = 600;
    memcpy(h.data() + 92, &dpi, 2);
    PutFile(u"C:\\Forms\\a.QFO", h);
    WCHAR text[1024] = {};
    Ovl_BuildFormInfoText(u"C:\\Forms\\a.QFO", text, 1024);
    const std::u16string paper(exact->szDispName);
    EXPECT_EQ(std::u16string(text),
              u"Overlay Name:\tInvoice\r\nFile Name:\ta.QFO\r\nFolder:\tC:\\Forms\r\n\r\n"
              u"Paper Size:\t" +
                  paper +
                  u"\r\nOrientation:\tLandscape\r\nColor:\tColor\r\n"
                  u"Resolution:\t600 dpi\r\n");
    WCHAR name[64] = {};
    Ovl_GetFormPaperName(cx, cy + 1, name, 64);
    // One unit more in length is already no match, so sizes are compared without tolerance. If the
    // table has no user-defined entry, an empty name is expected.
    EXPECT_EQ(std::u16string(name), user ? std::u16string(user->szDispName) : u"");
    // A file that is gone: its names from the path, no words, 0 dpi.
    Ovl_BuildFormInfoText(u"C:\\Forms\\gone.QFO", text, 1024);
    // The searches include the tab and the line break, so they match whole values:
    // "Orientation:\t\r\n" requires an empty one, and "\t0 dpi" cannot be met by the tail of "600
    // dpi".
    EXPECT_NE(std::u16string(text).find(u"File Name:\tgone.QFO\r\n"), std::u16string::npos);
    EXPECT_NE(std::u16string(text).find(u"Orientation:\t\r\n"), std::u16string::npos);
    EXPECT_NE(std::u16string(text).find(u"Resolution:\t0 dpi\r\n"), std::u16string::npos);
}

} // namespace
