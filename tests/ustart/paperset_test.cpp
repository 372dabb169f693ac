// The Paper Setting dialog (130) and the auto-tray dialog (164) as a page's buttons open them: the probe
// build's Basics page hosts them, the kit's scripts act inside the dialogs, and the settings are read back
// from the UI core record; tray names, ids and column titles are typed here from the description sources.
#include "paperset_fixture.hpp"

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <commctrl.h>
#include <prsht.h>
#include <drvdefaults.h>
#include <udccontext.h>

#include <testkit/printer_fixture.hpp>
#include <testkit/ui.hpp>
#include <winplat/user.hpp>

#include "../devmode/sheet_fixture.hpp"
#include "../uiframework/mytab_store_fixture.hpp"
#include "framework/uisheet.h"
#include "startup/uniglobals.h"

namespace {

using testkit::WinPath;

// Reads one cell with LVM_GETITEMTEXTW: the row goes in wParam and the column in iSubItem, with
// column 0 the item's own label. The buffer starts zeroed, so a row or column that isn't there
// gives an empty string, and text past 127 characters is cut.
std::u16string CellText(HWND list, int item, int sub) {
    WCHAR text[128] = {};
    LVITEMW it{};
    it.iSubItem = sub;
    it.pszText = text;
    it.cchTextMax = 128;
    SendMessageW(list, LVM_GETITEMTEXTW, item, reinterpret_cast<LPARAM>(&it));
    return text;
}

// Collects the header texts from left to right. There is no message for the column count of a list
// view itself, so the loop asks for column after column until LVM_GETCOLUMNW fails; a list without
// columns gives an empty vector.
std::vector<std::u16string> ColumnTitles(HWND list) {
    std::vector<std::u16string> out;
    for (int i = 0;; i++) {
        WCHAR text[64] = {};
        LVCOLUMNW col{};
        col.mask = LVCF_TEXT;
        col.pszText = text;
        col.cchTextMax = 64;
        if (!SendMessageW(list, LVM_GETCOLUMNW, i, reinterpret_cast<LPARAM>(&col)))
            break;
        out.push_back(text);
    }
    return out;
}

// A start index of -1 makes the search include row 0. The result is -1 when no row is selected, so
// a test can tell "nothing picked" from the first row.
int SelectedItem(HWND list) {
    return static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

// Picks the entry of an owner-drawn media list whose record has that id, as the user does.
void PickId(HWND dlg, int id, int value) {
    // Each entry's item data is a pointer to a record that begins with a CMNDCITEMHEAD, so entries
    // are matched by id and not by position or text. The list belongs to an open dialog; call this
    // only from inside a script.
    HWND h = GetDlgItem(dlg, id);
    const LRESULT n = SendMessageW(h, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; i++) {
        auto* head = reinterpret_cast<const CMNDCITEMHEAD*>(SendMessageW(h, CB_GETITEMDATA, i, 0));
        if (head->nId == value) {
            SendMessageW(h, CB_SETCURSEL, i, 0);
            // CB_SETCURSEL changes the selection without notifying the parent. The dialog stores
            // the choice when it handles CBN_SELENDOK, so the notification is sent by hand, after
            // the selection is in place for the handler to read.
            SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(id, CBN_SELENDOK), reinterpret_cast<LPARAM>(h));
            return;
        }
    }
    // A missing id is recorded as a non-fatal failure and the function returns, so the script runs
    // on to its end button and the modal dialog still closes.
    ADD_FAILURE() << "no entry " << value << " in " << id;
}

using papersettest::PaperSetTest;
using papersettest::SelectItem;
using papersettest::TrayListFuzzReplay;

TEST_F(PaperSetTest, TheListsShowTheTraysButTheAutomaticOneWithTheColumnsOfTheDescription) {
    Open();
    // The controls exist only while the dialog is open, so the script copies what it sees into
    // these locals and the checks run after Run has returned. The other tests here work the same
    // way.
    std::vector<std::u16string> trayTitles, mediaTitles, firstColumn;
    int trayRows = 0;
    bool weightShown = true;
    Run(
        130,
        [&](HWND d) {
            HWND trays = GetDlgItem(d, 1844);
            trayTitles = ColumnTitles(trays);
            trayRows = static_cast<int>(SendMessageW(trays, LVM_GETITEMCOUNT, 0, 0));
            mediaTitles = ColumnTitles(GetDlgItem(d, 1848));
            for (int i = 0; i < SendDlgItemMessageW(d, 1848, LVM_GETITEMCOUNT, 0, 0); i++)
                firstColumn.push_back(CellText(GetDlgItem(d, 1848), i, 0));
            weightShown = IsWindowVisible(GetDlgItem(d, 1086)) && IsWindowVisible(GetDlgItem(d, 1084));
        },
        IDOK);
    // The description's weight, colour and pre-punched features are on; Dlg_MediaType TYPE2 hides the
    // weight columns.
    EXPECT_EQ(trayTitles,
              (std::vector<std::u16string>{u"Tray", u"Size", u"Orientation", u"Type", u"Color", u"Hole"}));
    // The six rows are the trays named in firstColumn below; the automatic tray has no row in
    // either list.
    EXPECT_EQ(trayRows, 6);
    EXPECT_EQ(mediaTitles, (std::vector<std::u16string>{u"Tray", u"Type", u"Color", u"Hole"}));
    EXPECT_EQ(firstColumn, (std::vector<std::u16string>{u"Tray 1", u"Tray 2", u"Tray 3", u"Tray 4",
                                                        u"Bypass Tray", u"Large Capacity Tray"}));
    EXPECT_FALSE(weightShown);
}

TEST_F(PaperSetTest, WhileOpenTheSourceFollowsTheRowAndBothFieldsReturnAfterOkAndCancel) {
    Open();
    // Both ways of closing must give the same result, because the source is only borrowed while
    // the dialog is open: it follows the picked row and goes back to the job's own tray
    // afterwards, on OK too. The fields are set again at the start of each pass so that the second
    // doesn't lean on the first.
    for (int end : {IDOK, IDCANCEL}) {
        SCOPED_TRACE(end);
        Dev()->nDefaultSource = 7; // the automatic tray: the dialog opens on the first tray
        Dev()->nMediaType = 260;
        int kind = -1, first = -1;
        SHORT sourceAtOpen = 0, sourceAfterPick = 0;
        Run(
            130,
            [&](HWND d) {
                // The probe reports which media dialog is open: 2 for Paper Setting, 1 for the
                // auto-tray dialog and 0 when neither is. The check after Run shows that closing
                // resets it.
                kind = Kind();
                first = SelectedItem(GetDlgItem(d, 1848));
                sourceAtOpen = Dev()->nDefaultSource;
                SelectItem(GetDlgItem(d, 1848), 4);
                sourceAfterPick = Dev()->nDefaultSource;
            },
            end);
        EXPECT_EQ(kind, 2);
        EXPECT_EQ(first, 0);
        // Row numbers are not tray ids. Row 0 is tray 1 with id 257, the rows after it go on with
        // 258, 259 and 260, but row 4, the bypass tray, has id 4.
        EXPECT_EQ(sourceAtOpen, 257);
        EXPECT_EQ(sourceAfterPick, 4) << "the bypass tray";
        EXPECT_EQ(Kind(), 0);
        EXPECT_EQ(static_cast<int>(Dev()->nDefaultSource), 7);
        EXPECT_EQ(static_cast<int>(Dev()->nMediaType), 260);
    }
}

TEST_F(PaperSetTest, CancelAfterEditsLeavesTheSettingsByteIdenticalAndOkKeepsThem) {
    Open();
    // A copy of the whole structure, so that memcmp below also finds a change in a field the test
    // doesn't know of. It has to be taken after Open, which fills in the printer's defaults.
    const OEMDEV before = *Dev();
    // The first pick relies on the dialog opening on row 0; the second needs row 2 selected first,
    // because the media lists edit the record of the selected row. Row i writes PTInfoEach[i], as
    // the checks after OK show.
    auto edit = [&](HWND d) {
        PickId(d, 1003, 262); // colored paper on tray 1
        SelectItem(GetDlgItem(d, 1848), 2);
        PickId(d, 1003, 262);
    };
    // Run returns the dialog's result, which is the id of the closing button: IDCANCEL is 2 and
    // IDOK is 1. Cancel goes first, so that the OK run starts from untouched settings and its
    // values can only come from its own edits.
    EXPECT_EQ(Run(130, edit, IDCANCEL), 2);
    EXPECT_EQ(memcmp(&before, Dev(), sizeof(OEMDEV)), 0);
    EXPECT_EQ(Run(130, edit, IDOK), 1);
    EXPECT_EQ(static_cast<int>(Dev()->PTInfoEach[0].nPaperType2), 262);
    EXPECT_EQ(static_cast<int>(Dev()->PTInfoEach[2].nPaperType2), 262);
}

TEST_F(PaperSetTest, TheTrayListShowsTheReportedPaperAndAnUnknownDirectionByItsText) {
    Open();
    PDEVOPTION dev = DevOpt();
    // The device's report is set before the dialog opens, since the list is filled from these
    // records at that point. Tray 1 gets a direction the description knows and tray 2 one it
    // doesn't.
    dev->TraySetting[0].nPaperDir = 1;
    dev->TraySetting[1].nPaperDir = 0xFFFF;
    std::u16string known, unknown, name;
    Run(
        164,
        [&](HWND d) {
            // Column 2 is the orientation, after the tray name and the paper size.
            known = CellText(GetDlgItem(d, 1844), 0, 2);
            unknown = CellText(GetDlgItem(d, 1844), 1, 2);
            name = CellText(GetDlgItem(d, 1844), 1, 0);
        },
        IDOK);
    EXPECT_EQ(name, u"Tray 2");
    EXPECT_EQ(known, u"Portrait");
    EXPECT_EQ(unknown, u"Unknown") << "the orientation list's unknown entry";
    // The tray records carry the keys and ids of the trays, the automatic one left out.
    EXPECT_STREQ(dev->TraySetting[0].szTrayKey, "InTray1");
    // Record 5 belongs to the sixth row, the large capacity tray, whose id in the description is
    // 1000.
    EXPECT_EQ(dev->TraySetting[5].nTrayId, 1000);
}

TEST_F(PaperSetTest, ElevenTraysGiveTenRowsAndNothingPastTheTenthRecord) {
    std::string more;
    // Five trays with ids 300 to 304 on top of the six listed ones make eleven, one more than the
    // ten tray records can hold.
    for (int i = 0; i < 5; i++)
        more += "  entry InTrayX" + std::to_string(i) + " \"Extra " + std::to_string(i) +
                "\" id=" + std::to_string(300 + i) + " listed=1 command=\"TRAYX" + std::to_string(i) + "\"\n";
    const std::string lct = "  entry InTrayLCT \"Large Capacity Tray\" id=1000 listed=1 command=\"LCT\"\n";
    // The replacement begins with the original entry, so the large capacity tray stays and the
    // extra ones follow it. The description must be compiled before Open, which loads the library
    // that reads it.
    ASSERT_TRUE(ustart::CompileShippedWith(folder_, lct, lct + more));
    Open();
    int trayRows = 0, mediaRows = 0;
    Run(
        130,
        [&](HWND d) {
            trayRows = static_cast<int>(SendDlgItemMessageW(d, 1844, LVM_GETITEMCOUNT, 0, 0));
            mediaRows = static_cast<int>(SendDlgItemMessageW(d, 1848, LVM_GETITEMCOUNT, 0, 0));
        },
        IDOK);
    EXPECT_EQ(trayRows, 10);
    EXPECT_EQ(mediaRows, 10);
    // Records 0 to 5 hold the shipped trays, so the extra ones begin at record 6: 300, 301, 302
    // and then 303 in record 9. Id 304 would need record 10, which doesn't exist.
    EXPECT_EQ(DevOpt()->TraySetting[9].nTrayId, 303) << "the tenth tray; the eleventh has no record";
}

TEST_F(PaperSetTest, WithoutTheDeviceStatusTheUpperGroupIsHiddenAndTheRestMovesUp) {
    // Switches the device status off in the description; this has to happen before Open loads the
    // library.
    ASSERT_TRUE(ustart::CompileShippedWith(folder_, "pair Dlg_MediaType_DevStatus \"Enable\"",
                                           "pair Dlg_MediaType_DevStatus \"Disable\""));
    Open();
    RECT group{}, upperAtStart{};
    bool hidden = false;
    Run(
        130,
        [&](HWND d) {
            hidden = !IsWindowVisible(GetDlgItem(d, 1844)) && !IsWindowVisible(GetDlgItem(d, 1845)) &&
                     !IsWindowVisible(GetDlgItem(d, 1899));
            // A hidden window keeps its rectangle, so control 1845 still tells where the upper
            // group stood. The lower group, 1846, is expected to have been moved to that same top
            // edge.
            GetWindowRect(GetDlgItem(d, 1846), &group);
            GetWindowRect(GetDlgItem(d, 1845), &upperAtStart);
        },
        IDOK);
    EXPECT_TRUE(hidden);
    EXPECT_EQ(group.top, upperAtStart.top) << "the lower group takes the upper group's place";
}

TEST_F(PaperSetTest, TheAutoTrayDialogEditsItsRecordAndCancelRestoresTheFour) {
    Open();
    const OEMDEV before = *Dev();
    int kind = -1;
    // Used for both runs. Reading Kind inside the script shows that the probe sees this dialog as
    // 1, apart from Paper Setting's 2.
    auto edit = [&](HWND d) {
        kind = Kind();
        PickId(d, 1003, 262);
        // Picks the colour that the record already has, so the handler of the colour list runs too
        // while the stored value stays the same.
        PickId(d, 1091, static_cast<int>(Dev()->PTInfoAuto.nPaperColor)); // unchanged
    };
    EXPECT_EQ(Run(164, edit, IDCANCEL), 2);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(Kind(), 0);
    // Compares the whole structure, so Cancel must have put back the automatic tray's record and
    // left the rest of the settings alone.
    EXPECT_EQ(memcmp(&before, Dev(), sizeof(OEMDEV)), 0);
    EXPECT_EQ(Run(164, edit, IDOK), 1);
    EXPECT_EQ(static_cast<int>(Dev()->PTInfoAuto.nPaperType2), 262);
    EXPECT_EQ(static_cast<int>(Dev()->nMediaType), static_cast<int>(before.nMediaType))
        << "the auto-tray dialog writes only its record";
}

// ---- Rules over the paper of the trays: a rule file of fixture rules in the probe folder
// -------------------

class PaperSetRulesTest : public PaperSetTest {
protected:
    // Compiles these rules into the probe folder's rule file (in place of the shipped rules).
    void UseRules(const std::string& body) {
        // The rule file needs this header before the first rule; the callers pass only the rules
        // themselves. Call this before Open, so that the compiled file is in the folder when the
        // library is loaded.
        const std::string rules = "xpd constraints\nversion Ver_Cst \"1.00\"\n" + body;
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // compiler started below reads the complete file.
        std::ofstream(folder_ + "/rules.xpds", std::ios::binary) << rules;
        const std::string command =
            std::string(USTART_XPDC) + " '" + folder_ + "/rules.xpds' -o '" + folder_ + "/WDRX7T_C.XPD' 2>&1";
        // The command's exit status decides, so a rule with a syntax error stops here and doesn't
        // show up later as a rule that has no effect.
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    // The count covers the boxes shown since the record began, not only those of the current
    // dialog. Tests therefore take it before and after a step and use the difference.
    size_t Boxes() { return ui_->MessageBoxes().size(); }
};

// Paper Setting: a paper type the rules refuse on a tray is put back in that tray's record, the other trays'
// records keep what was chosen for them, and the job's paper type returns when the dialog closes.
TEST_F(PaperSetRulesTest, ARefusedTypeIsPutBackInItsTraysRecordOnly) {
    // The condition holds with the printer's default number of copies, so transparencies are
    // excluded for the whole test. Their id in the media list is 270.
    UseRules("rule exclude item=MediaType target=MediaType:OHP\n  when Copies > 0\n  warn 24\nend\n");
    Open();
    Dev()->nDefaultSource = 257;
    Dev()->nMediaType = 257;
    // Tray 2 starts with a type other than the job's 257. If the refused pick is undone from the
    // tray's own record the result is 259; an undo from the job's paper type would leave 257 and
    // fail the check.
    Dev()->PTInfoEach[1].nPaperType2 = 259;
    size_t warnings = 0;
    Run(
        130,
        [&](HWND d) {
            SelectItem(GetDlgItem(d, 1848), 0);
            PickId(d, 1003, 262); // coloured paper in tray 1: taken
            SelectItem(GetDlgItem(d, 1848), 1);
            // Counted just before the refused pick, so that a box shown by the earlier steps isn't
            // taken for this rule's warning.
            const size_t before = Boxes();
            PickId(d, 1003, 270); // transparencies in tray 2: refused
            warnings = Boxes() - before;
        },
        IDOK);
    EXPECT_EQ(warnings, 1u) << "the rule's warning";
    EXPECT_EQ(static_cast<int>(Dev()->PTInfoEach[0].nPaperType2), 262);
    EXPECT_EQ(static_cast<int>(Dev()->PTInfoEach[1].nPaperType2), 259) << "put back";
    EXPECT_EQ(static_cast<int>(Dev()->nMediaType), 257);
    EXPECT_EQ(static_cast<int>(Dev()->nDefaultSource), 257);
}

// A source tray the rules make unavailable: Paper Setting opens on the next available tray, and its source
// while open is that tray.
TEST_F(PaperSetRulesTest, AnUnavailableSourceOpensOnTheNextAvailableTray) {
    UseRules("rule exclude item=InTray target=InTray:InTray2\n  when Copies > 0\n  warn 24\nend\n");
    Open();
    // The excluded tray is set directly in the settings, without a check by the rules, so the
    // dialog meets it when it opens.
    Dev()->nDefaultSource = 258; // tray 2
    int row = -1, source = 0;
    Run(
        130,
        [&](HWND d) {
            row = SelectedItem(GetDlgItem(d, 1848));
            source = Dev()->nDefaultSource;
        },
        IDCANCEL);
    // Row 2 and not row 0: the search goes on from the refused tray 2 to tray 3 and doesn't start
    // again at the top of the list.
    EXPECT_EQ(row, 2) << "tray 3";
    EXPECT_EQ(source, 259);
    EXPECT_EQ(static_cast<int>(Dev()->nDefaultSource), 258) << "put back when the dialog closes";
}

// The auto-tray dialog: a paper type the rules refuse leaves both the automatic tray's type and the job's
// paper type as they were.
TEST_F(PaperSetRulesTest, TheAutoTrayDialogPutsBackARefusedTypeAndThePaperType) {
    UseRules("rule exclude item=MediaType target=MediaType:OHP\n  when Copies > 0\n  warn 24\nend\n");
    Open();
    Dev()->nDefaultSource = 7;
    Dev()->nMediaType = 259;
    // The automatic tray's type and the job's type both start at 259, so each one shows on its own
    // whether the refused 270 was left behind in it.
    Dev()->PTInfoAuto.nPaperType2 = 259;
    size_t warnings = 0;
    Run(
        164,
        [&](HWND d) {
            const size_t before = Boxes();
            PickId(d, 1003, 270);
            warnings = Boxes() - before;
        },
        IDOK);
    EXPECT_EQ(warnings, 1u);
    EXPECT_EQ(static_cast<int>(Dev()->PTInfoAuto.nPaperType2), 259);
    EXPECT_EQ(static_cast<int>(Dev()->nMediaType), 259);
}

// A tray pick is checked as the page's own tray setting. Declined (the rule's question answered No): the
// previous row is picked again and the source is that row's tray; what the rule would force stays as it was.
TEST_F(PaperSetRulesTest, ADeclinedTrayPickPutsBackThePreviousRowAndTray) {
    // The rule needs both tray 2 and centre erase switched on. The test starts with centre erase
    // on and tray 1 as the source, so the rule stays quiet until the pick of tray 2 makes the
    // condition true.
    UseRules("rule force item=CenterErase target=CenterErase:CenterEraseOFF\n"
             "  when InTray = InTray2 AND CenterErase = CenterEraseON\n  change 22\nend\n");
    Open();
    DevOpt()->nDisplayConstMsg = 1;
    Dev()->nDefaultSource = 257;
    Dev()->bCenterErase = 1;
    // Answers No to every box while it is installed. The handler is held outside the dialog and
    // the fixture, so it stays in force until it is replaced.
    winplat::user::SetMessageBoxAnswer(
        [](const winplat::user::MessageBoxRecord&) -> std::optional<int> { return IDNO; });
    size_t questions = 0;
    int row = -1, source = 0, erase = -1;
    Run(
        130,
        [&](HWND d) {
            const size_t before = Boxes();
            SelectItem(GetDlgItem(d, 1848), 1); // tray 2
            questions = Boxes() - before;
            // Read straight after the pick, while the dialog is open: by then the question has
            // been answered and the row put back, all within the SelectItem call.
            row = SelectedItem(GetDlgItem(d, 1848));
            source = Dev()->nDefaultSource;
            erase = Dev()->bCenterErase;
        },
        IDOK);
    // PaperSetTest's TearDown doesn't remove the handler, so it is cleared here; otherwise it
    // would go on to answer the boxes of later tests in the same process.
    winplat::user::SetMessageBoxAnswer({});
    EXPECT_EQ(questions, 1u) << "the rule's question";
    EXPECT_EQ(row, 0) << "tray 1 again";
    EXPECT_EQ(source, 257);
    // Accepting the rule would have switched centre erase off, so a value of 1 shows that No left
    // the forced setting alone too.
    EXPECT_EQ(erase, 1);
}

// Refused (the rule's warning): the row stays picked but its media lists are disabled, the source stays the
// earlier tray; the next pick the rules allow enables the lists and takes its tray.
TEST_F(PaperSetRulesTest, ARefusedTrayPickDisablesTheMediaListsAndKeepsTheSource) {
    UseRules("rule exclude item=InTray target=InTray:InTray2\n  when Copies > 0\n  warn 24\nend\n");
    Open();
    Dev()->nDefaultSource = 257;
    size_t warnings = 0;
    int row = -1, source = 0, sourceAfter = 0;
    bool enabled = true, enabledAfter = false;
    Run(
        130,
        [&](HWND d) {
            const size_t before = Boxes();
            SelectItem(GetDlgItem(d, 1848), 1); // tray 2: refused
            warnings = Boxes() - before;
            row = SelectedItem(GetDlgItem(d, 1848));
            source = Dev()->nDefaultSource;
            // The two lists are joined with "or", so enabled is false only when both are disabled.
            // The later check joins them with "and", so it is true only when both are back.
            enabled = IsWindowEnabled(GetDlgItem(d, 1003)) || IsWindowEnabled(GetDlgItem(d, 1089));
            SelectItem(GetDlgItem(d, 1848), 2); // tray 3
            sourceAfter = Dev()->nDefaultSource;
            enabledAfter = IsWindowEnabled(GetDlgItem(d, 1003)) && IsWindowEnabled(GetDlgItem(d, 1089));
        },
        IDCANCEL);
    EXPECT_EQ(warnings, 1u) << "the rule's warning";
    EXPECT_EQ(row, 1) << "the row is kept";
    EXPECT_EQ(source, 257) << "the tray is not taken";
    EXPECT_FALSE(enabled) << "the media lists are disabled";
    EXPECT_EQ(sourceAfter, 259);
    EXPECT_TRUE(enabledAfter);
    // The source was 259 after the last pick, so 257 here is the value put back on closing.
    EXPECT_EQ(static_cast<int>(Dev()->nDefaultSource), 257);
}

// A pick declined in one opening leaves nothing behind: the first pick of the next opening is taken.
TEST_F(PaperSetRulesTest, ADeclinedTrayPickNeverRevertsTheFirstPickOfTheNextOpening) {
    UseRules("rule force item=CenterErase target=CenterErase:CenterEraseOFF\n"
             "  when InTray = InTray2 AND CenterErase = CenterEraseON\n  change 22\nend\n");
    Open();
    DevOpt()->nDisplayConstMsg = 1;
    Dev()->nDefaultSource = 257;
    Dev()->bCenterErase = 1;
    winplat::user::SetMessageBoxAnswer(
        [](const winplat::user::MessageBoxRecord&) -> std::optional<int> { return IDNO; });
    int declinedRow = -1;
    Run(
        130,
        [&](HWND d) {
            SelectItem(GetDlgItem(d, 1848), 1);
            declinedRow = SelectedItem(GetDlgItem(d, 1848));
        },
        IDCANCEL);
    winplat::user::SetMessageBoxAnswer({});
    // Stops the test if the pick wasn't declined: without a put-back row in the first opening, the
    // second would prove nothing.
    ASSERT_EQ(declinedRow, 0) << "declined";
    int row = -1, source = 0;
    Run(
        130,
        [&](HWND d) {
            SelectItem(GetDlgItem(d, 1848), 3); // tray 4: no rule
            row = SelectedItem(GetDlgItem(d, 1848));
            source = Dev()->nDefaultSource;
        },
        IDOK);
    // Had the earlier revert still been pending, this pick would have ended on row 0 with source
    // 257. Row 3 with tray 4's id 260 shows that it was taken.
    EXPECT_EQ(row, 3);
    EXPECT_EQ(source, 260);
}

// ---- The Layout page's Print Position and tab image shift dialogs, opened the same way -------------------

TEST_F(PaperSetTest, PrintPositionFollowsTheButtonsAndAValueOutsideTheButtonsIsKept) {
    Open();
    Dev()->nPrintPosition = 0;
    // BM_CLICK makes the button notify the dialog as a mouse click does. The middle button, 1893,
    // stands for position 1.
    EXPECT_EQ(Run(
                  163, [&](HWND d) { SendDlgItemMessageW(d, 1893, BM_CLICK, 0, 0); }, IDOK),
              1);
    EXPECT_EQ(Dev()->nPrintPosition, 1);
    // None of the three buttons stands for 3, so the dialog opens with none checked, and OK must
    // not replace the value by a default.
    Dev()->nPrintPosition = 3;
    bool none = false;
    Run(
        163,
        [&](HWND d) {
            none =
                IsDlgButtonChecked(d, 1892) + IsDlgButtonChecked(d, 1893) + IsDlgButtonChecked(d, 1894) == 0;
        },
        IDOK);
    EXPECT_TRUE(none);
    EXPECT_EQ(Dev()->nPrintPosition, 3);
    // Taken with the odd value 3 still stored, so Cancel has to bring back even a position that no
    // button can show.
    const OEMDEV before = *Dev();
    Run(
        163,
        [&](HWND d) {
            SendDlgItemMessageW(d, 1894, BM_CLICK, 0, 0);
            SendMessageW(d, WM_COMMAND, MAKEWPARAM(1032, BN_CLICKED), 0);
        },
        IDCANCEL);
    EXPECT_EQ(memcmp(&before, Dev(), sizeof(OEMDEV)), 0);
}

TEST_F(PaperSetTest, TheTabWidthIsTypedInMillimetresWithinTheDescriptionsRange) {
    Open();
    Dev()->nTABWidth_mm = 100;
    std::u16string label;
    EXPECT_EQ(Run(
                  2322,
                  [&](HWND d) {
                      // The label is built from the description's limits, which are tenths of a
                      // millimetre: 0 to 200 is shown as 0.0...20.0. The typed 12.5 is stored in
                      // the same unit as 125.
                      WCHAR text[64] = {};
                      GetDlgItemTextW(d, 2327, text, 64);
                      label = text;
                      SetDlgItemTextW(d, 2325, u"12.5");
                  },
                  IDOK),
              1);
    EXPECT_EQ(label, u"mm[0.0...20.0]") << "the Q8450N's 0 to 200";
    EXPECT_EQ(static_cast<int>(Dev()->nTABWidth_mm), 125);
}

TEST_F(PaperSetTest, AWidthOutsideTheRangeIsNotStoredAndOkShowsTheRange) {
    // Narrows the range to 10.0 to 15.0 mm before the library is loaded, so that 16 mm, or 160
    // tenths, is too wide while the stored 125 is inside.
    ASSERT_TRUE(ustart::CompileShippedWith(folder_, "values min=0 max=200 default=130",
                                           "values min=100 max=150 default=130"));
    Open();
    Dev()->nTABWidth_mm = 125;
    const size_t boxes = winplat::user::MessageBoxes().size();
    bool focused = false;
    std::u16string label;
    // OK is pressed inside the step and must be refused; the script then ends the dialog with
    // Cancel. A result of 2 below therefore shows that the first OK didn't close it. The focus has
    // to be read here, before the dialog goes away.
    ui_->Script(2322, {[&](testkit::Ui& ui, HWND d) {
                    WCHAR text[64] = {};
                    GetDlgItemTextW(d, 2327, text, 64);
                    label = text;
                    SetDlgItemTextW(d, 2325, u"16");
                    ui.ClickItem(d, IDOK);
                    focused = GetFocus() == GetDlgItem(d, 2325);
                }},
                IDCANCEL);
    auto open = reinterpret_cast<INT_PTR(WINAPI*)(INT, HWND, LPCPROPSHEETPAGEW)>(
        GetProcAddress(probe_, "Probe_OpenPageDialog"));
    EXPECT_EQ(open(2322, page_, sheetCore_->Ctx()), 2);
    EXPECT_EQ(label, u"mm[10.0...15.0]");
    EXPECT_EQ(static_cast<int>(Dev()->nTABWidth_mm), 125);
    const auto shown = winplat::user::MessageBoxes();
    ASSERT_EQ(shown.size(), boxes + 1);
    // The message gives the range in whole millimetres, unlike the label with its decimals. On
    // failure the text is narrowed one code unit at a time, which is readable for plain ASCII.
    EXPECT_NE(shown.back().text.find(u"10 to 15 mm"), std::u16string::npos)
        << std::string(shown.back().text.begin(), shown.back().text.end());
    EXPECT_TRUE(focused);
}

// The Image Shift dialog with limits of +-100 mm on every shift and two-sided printing.
class ImageShiftTest : public PaperSetTest {
protected:
    // The wider limits are compiled before Open loads the library, and the settings are written
    // after it, since there is no record before. Duplex 2 enables the back side's fields; unit 0
    // is millimetres and 1 is inches.
    void OpenWide() {
        ASSERT_TRUE(ustart::CompileShippedWith(folder_, kShipped, kWide));
        Open();
        Dev()->nDuplex = 2;
        Dev()->byImageShiftUnit = 0;
    }
    static std::u16string Text(HWND d, int id) {
        WCHAR text[128] = {};
        GetDlgItemTextW(d, id, text, 128);
        return text;
    }
    // The passage of the shipped description that is replaced by kWide. The two differ only in min
    // and max and cover the front and back, horizontal and vertical.
    static constexpr const char* kShipped = "section ImgShiftPrn_FrontH\n  values min=-50 max=50 default=0\n"
                                            "section ImgShiftPrn_FrontV\n  values min=-50 max=50 default=0\n"
                                            "section ImgShiftPrn_BackH\n  values min=-50 max=50 default=0\n"
                                            "section ImgShiftPrn_BackV\n  values min=-50 max=50 default=0\n";
    // These limits are whole millimetres, while the settings hold tenths of a millimetre and
    // hundredths of an inch. A limit of 100 thus becomes 1000 and 393: 100 / 25.4 is 3.937 inches,
    // cut and not rounded.
    static constexpr const char* kWide = "section ImgShiftPrn_FrontH\n  values min=-100 max=100 default=0\n"
                                         "section ImgShiftPrn_FrontV\n  values min=-100 max=100 default=0\n"
                                         "section ImgShiftPrn_BackH\n  values min=-100 max=100 default=0\n"
                                         "section ImgShiftPrn_BackV\n  values min=-100 max=100 default=0\n";
};

TEST_F(ImageShiftTest, TypedShiftsStoreBothUnitsAndAUnitSwitchShowsTheStoredTwin) {
    OpenWide();
    std::u16string inch, back, caption;
    EXPECT_EQ(Run(
                  135,
                  [&](HWND d) {
                      ui_->TypeInto(d, 1258, u"12.5");
                      ui_->TypeInto(d, 1269, u"-0.5");
                      // The fields are written as the text is typed, each shift in both units at
                      // once. 12.5 mm is 125 tenths and 0.492 inch, stored as 49; -0.5 mm is
                      // -0.0197 inch, which rounds away from zero to -2.
                      EXPECT_EQ(Dev()->nFrontImgShiftX, 125);
                      EXPECT_EQ(Dev()->nFrontImgShiftX_Inch, 49);
                      EXPECT_EQ(Dev()->nFrontImgShiftY, -5);
                      EXPECT_EQ(Dev()->nFrontImgShiftY_Inch, -2) << "sign-symmetric rounding";
                      ui_->ClickItem(d, 1241);
                      inch = Text(d, 1258);
                      caption = Text(d, 1262);
                      EXPECT_EQ(Text(d, 1260), u"inch");
                      ui_->ClickItem(d, 1240);
                      back = Text(d, 1258);
                  },
                  IDOK),
              1);
    EXPECT_EQ(inch, u"0.49");
    // Converting the shown 0.49 inch back would give 12.446 mm and so 12.4. Getting 12.5 again
    // proves that the switch only changes which of the two stored fields is shown.
    EXPECT_EQ(back, u"12.5") << "the stored millimetres, not a conversion back";
    EXPECT_NE(caption.find(u"[-3.93...+3.93inch]"), std::u16string::npos)
        << std::string(caption.begin(), caption.end());
    EXPECT_EQ(Dev()->nFrontImgShiftX, 125);
    EXPECT_EQ(Dev()->byImageShiftUnit, 0);
}

TEST_F(ImageShiftTest, AShiftPastTheLimitIsNotStoredASwitchPinsItAndOkWarnsWithTheRange) {
    OpenWide();
    // The box record isn't empty at the start of a dialog, so the single warning is counted from
    // here.
    const size_t boxes = winplat::user::MessageBoxes().size();
    bool focused = false;
    std::u16string caption;
    ui_->Script(135, {[&](testkit::Ui& ui, HWND d) {
                    caption = Text(d, 1262);
                    ui.TypeInto(d, 1258, u"150");
                    // The text arrives one character at a time: "1" stores 10, "15" stores 150,
                    // and "150" would be 1500, above the limit of 1000, so it isn't stored.
                    EXPECT_EQ(Dev()->nFrontImgShiftX, 150) << "\"15\" was the last text inside the range";
                    ui.ClickItem(d, IDOK);
                    focused = GetFocus() == GetDlgItem(d, 1258);
                    // Switching to inches with the text still out of range pins both fields to the
                    // limit. The value is then valid, so the script's closing OK succeeds: the
                    // result is 1 and no second box appears.
                    ui.ClickItem(d, 1241);
                    EXPECT_EQ(Dev()->nFrontImgShiftX, 1000);
                    EXPECT_EQ(Dev()->nFrontImgShiftX_Inch, 393);
                    EXPECT_EQ(Text(d, 1258), u"3.93");
                }},
                IDOK);
    auto open = reinterpret_cast<INT_PTR(WINAPI*)(INT, HWND, LPCPROPSHEETPAGEW)>(
        GetProcAddress(probe_, "Probe_OpenPageDialog"));
    EXPECT_EQ(open(135, page_, sheetCore_->Ctx()), 1);
    EXPECT_NE(caption.find(u"[-100.0...+100.0mm]"), std::u16string::npos)
        << std::string(caption.begin(), caption.end());
    const auto shown = winplat::user::MessageBoxes();
    ASSERT_EQ(shown.size(), boxes + 1);
    EXPECT_NE(shown.back().text.find(u"\n\n-100 to 100 mm"), std::u16string::npos)
        << std::string(shown.back().text.begin(), shown.back().text.end());
    EXPECT_TRUE(focused);
    EXPECT_EQ(Dev()->byImageShiftUnit, 1);
}

TEST_F(ImageShiftTest, OneSidedPrintingDisablesTheBackAndOkChecksOnlyTheFront) {
    OpenWide();
    // Overrides the two-sided setting of OpenWide before the dialog opens, so the back fields
    // start disabled.
    Dev()->nDuplex = 1;
    bool backEnabled = true;
    EXPECT_EQ(Run(
                  135,
                  [&](HWND d) {
                      backEnabled =
                          IsWindowEnabled(GetDlgItem(d, 1265)) || IsWindowEnabled(GetDlgItem(d, 1363));
                      // Text can be set in a disabled field by message, though not by typing. 999
                      // is far past the limit, so OK would be refused if it checked the back; the
                      // result 1 shows that it doesn't.
                      SetDlgItemTextW(d, 1265, u"999");
                  },
                  IDOK),
              1);
    EXPECT_FALSE(backEnabled);
}

TEST_F(ImageShiftTest, CancelAfterEditsAndDefaultLeavesTheSettingsByteIdentical) {
    OpenWide();
    // Start values other than the default of 0, with each pair matching in both units: 30.0 mm is
    // 1.18 inch and -20.0 mm is -0.79 inch. A field that Cancel failed to put back would then
    // show.
    Dev()->nFrontImgShiftX = 300;
    Dev()->nFrontImgShiftX_Inch = 118;
    Dev()->nBackImgShiftY = -200;
    Dev()->nBackImgShiftY_Inch = -79;
    const OEMDEV before = *Dev();
    Run(
        135,
        [&](HWND d) {
            ui_->TypeInto(d, 1258, u"12.5");
            ui_->TypeInto(d, 1363, u"-7");
            ui_->ClickItem(d, 1241);
            ui_->ClickItem(d, 1032);
            EXPECT_EQ(Dev()->nFrontImgShiftX, 0) << "the printer's default";
            EXPECT_EQ(Dev()->byImageShiftUnit, 0);
            // One more edit after the Default button, so Cancel has to go back to the state at
            // opening and not to the one that Default made.
            ui_->TypeInto(d, 1265, u"1");
        },
        IDCANCEL);
    EXPECT_EQ(memcmp(&before, Dev(), sizeof(OEMDEV)), 0);
}

// The Booklet dialog: the opening directions of the page's orientation.
std::vector<int> ListIds(HWND d, int id) {
    // Returns the ids of the entries in list order. The item data points to an OPTLISTITEM, which
    // is copied out and not read in place; the list must still be open when this runs.
    std::vector<int> out;
    HWND h = GetDlgItem(d, id);
    const LRESULT n = SendMessageW(h, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; i++) {
        OPTLISTITEM row;
        memcpy(&row, reinterpret_cast<const void*>(SendMessageW(h, CB_GETITEMDATA, i, 0)), sizeof(row));
        out.push_back(row.nId);
    }
    return out;
}

TEST_F(PaperSetTest, BookletOffersTheDirectionsOfTheOrientationAndCorrectsAnOrderBeforeItsBackup) {
    Open();
    Dev()->nOrientation = 1;
    // Orientation 1 offers directions 1 and 2, orientation 2 offers 3 and 4, so 3 can't be shown
    // here and the dialog has to choose another one when it opens.
    Dev()->nBookletOrder = 3; // a landscape direction on a portrait page
    std::vector<int> portrait, landscape;
    int selected = -2;
    Run(
        134,
        [&](HWND d) {
            portrait = ListIds(d, 1590);
            selected = static_cast<int>(SendDlgItemMessageW(d, 1590, CB_GETCURSEL, 0, 0));
        },
        IDCANCEL);
    EXPECT_EQ(portrait, (std::vector<int>{1, 2}));
    EXPECT_GE(selected, 0);
    EXPECT_TRUE(Dev()->nBookletOrder == 1 || Dev()->nBookletOrder == 2)
        << "corrected before the backup, so Cancel keeps it: " << int(Dev()->nBookletOrder);
    Dev()->nOrientation = 2;
    Dev()->nBookletOrder = 4;
    Dev()->bBookletBorder = 0;
    EXPECT_EQ(Run(
                  134,
                  [&](HWND d) {
                      landscape = ListIds(d, 1590);
                      // Picks the first landscape entry, whose id is 3, in place of the stored 4.
                      // The selection message doesn't notify the dialog, so the command is sent
                      // after it.
                      SendDlgItemMessageW(d, 1590, CB_SETCURSEL, 0, 0);
                      SendMessageW(d, WM_COMMAND, MAKEWPARAM(1590, CBN_SELENDOK),
                                   reinterpret_cast<LPARAM>(GetDlgItem(d, 1590)));
                      ui_->ClickItem(d, 1406);
                  },
                  IDOK),
              1);
    EXPECT_EQ(landscape, (std::vector<int>{3, 4}));
    EXPECT_EQ(Dev()->nBookletOrder, 3);
    EXPECT_EQ(Dev()->bBookletBorder, 1);
}

TEST_F(PaperSetTest, BookletCancelAfterEditsAndDefaultLeavesTheSettingsByteIdentical) {
    Open();
    Dev()->nOrientation = 1;
    Dev()->nBookletOrder = 2;
    Dev()->bBookletBorder = 1;
    const OEMDEV before = *Dev();
    Run(
        134,
        [&](HWND d) {
            // Moves from direction 2 to the first entry, then presses Default and toggles the
            // border, so that the backup has to undo edits made both before and after Default.
            SendDlgItemMessageW(d, 1590, CB_SETCURSEL, 0, 0);
            SendMessageW(d, WM_COMMAND, MAKEWPARAM(1590, CBN_SELENDOK),
                         reinterpret_cast<LPARAM>(GetDlgItem(d, 1590)));
            ui_->ClickItem(d, 1032);
            ui_->ClickItem(d, 1406);
        },
        IDCANCEL);
    EXPECT_EQ(memcmp(&before, Dev(), sizeof(OEMDEV)), 0);
}

TEST_F(PaperSetTest, BookletWithAnOrderOutsideTheListKeepsTheDialogOpenOnOk) {
    Open();
    Dev()->nOrientation = 1;
    Dev()->nBookletOrder = 7;
    bool open = false, focused = false;
    ui_->Script(134, {[&](testkit::Ui& ui, HWND d) {
                    // -1 clears the selection, so OK finds no chosen entry, whatever the dialog
                    // did with the 7 when it opened.
                    SendDlgItemMessageW(d, 1590, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
                    ui.ClickItem(d, IDOK);
                    open = IsWindow(d) && IsWindowVisible(d);
                    focused = GetFocus() == GetDlgItem(d, 1590);
                }},
                IDCANCEL);
    auto run = reinterpret_cast<INT_PTR(WINAPI*)(INT, HWND, LPCPROPSHEETPAGEW)>(
        GetProcAddress(probe_, "Probe_OpenPageDialog"));
    // The OK inside the script must leave the dialog open with the focus on the list; the Cancel
    // that ends the script gives the result 2.
    EXPECT_EQ(run(134, page_, sheetCore_->Ctx()), 2);
    EXPECT_TRUE(open);
    EXPECT_TRUE(focused);
}

// Adds nothing to its base. A fixture class of its own gives the picture tests their own suite
// name, by which they can be run or filtered apart.
class ImageShiftPictureTest : public ImageShiftTest {};

TEST_F(ImageShiftPictureTest, PicturesInMillimetresAndInches) {
    OpenWide();
    // Nothing is typed here, so both fields are set by hand to a matching pair: each unit shows
    // its own field, 12.5 mm in the first picture and 0.49 inch in the second.
    Dev()->nFrontImgShiftX = 125;
    Dev()->nFrontImgShiftX_Inch = 49;
    for (int unit : {0, 1}) {
        Dev()->byImageShiftUnit = static_cast<BYTE>(unit);
        std::string why;
        bool matches = false;
        const std::string golden = unit == 0 ? "imageshift_mm.png" : "imageshift_inch.png";
        Run(
            135,
            [&](HWND d) {
                // The picture must be taken while the dialog is open. The reason for a mismatch is
                // kept in why and reported after closing.
                matches = testkit::Ui::MatchesGolden(ui_->WindowPicture(d),
                                                     std::string(USTART_GOLDEN_DIR) + "/" + golden, &why);
            },
            IDCANCEL);
        EXPECT_TRUE(matches) << golden << ": " << why;
    }
}

TEST_F(ImageShiftPictureTest, BookletPictureOnAPortraitPage) {
    Open();
    Dev()->nOrientation = 1;
    // Direction 1 belongs to the portrait list, so the dialog opens without correcting the order
    // and the picture shows that entry.
    Dev()->nBookletOrder = 1;
    std::string why;
    bool matches = false;
    Run(
        134,
        [&](HWND d) {
            matches = testkit::Ui::MatchesGolden(ui_->WindowPicture(d),
                                                 std::string(USTART_GOLDEN_DIR) + "/booklet.png", &why);
        },
        IDCANCEL);
    EXPECT_TRUE(matches) << why;
}

TEST_F(TrayListFuzzReplay, KeptInputsAndTheirVariationsFillTheListsCleanly) {
    Open();
    // FillOne writes over parts of both structures, so clean copies are kept and put back before
    // each round.
    const OEMDEV defaults = *Dev();
    const DEVOPTION options = *DevOpt();
    std::vector<std::vector<uint8_t>> inputs;
    for (const auto& entry : std::filesystem::directory_iterator(USTART_TRAYLIST_CORPUS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        inputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // A missing or emptied set of inputs fails here; without this check the loops below would run
    // over nothing and the test would pass.
    ASSERT_GE(inputs.size(), 5u);
    // The sequence of mt19937 for a given seed is fixed by the C++ standard, so the seed alone
    // settles the numbers drawn.
    std::mt19937 random(47); // the same variations every run
    for (size_t n = 0; n < inputs.size(); n++) {
        SCOPED_TRACE(n);
        for (int round = 0; round < 4; round++) {
            std::vector<uint8_t> v = inputs[n];
            // Round 0 replays the input as it was kept; rounds 1 to 3 each start from a fresh copy
            // and overwrite up to 16 bytes, fewer if a position is drawn twice. The check for an
            // empty input prevents a remainder by zero.
            for (int k = 0; round > 0 && k < 16 && !v.empty(); k++)
                v[random() % v.size()] = static_cast<uint8_t>(random());
            *Dev() = defaults;
            *DevOpt() = options;
            FillOne(v);
        }
    }
}

// The dialog with the printer's paper in its first two trays, against its golden picture.
class PaperSetPictureTest : public PaperSetTest {
protected:
    // Calls Open itself, so a test that wants another description must compile it first. The tray
    // reports are set between Open and Run, because the dialog reads them when it opens.
    void Check(const std::string& golden) {
        Open();
        PDEVOPTION dev = DevOpt();
        dev->TraySetting[0].nPaperSize = 9;
        dev->TraySetting[0].nPaperDir = 1;
        dev->TraySetting[0].nPaperType = 262;
        // Tray 2 reports a direction the description doesn't know, so the picture also covers the
        // text for an unknown orientation.
        dev->TraySetting[1].nPaperDir = 0xFFFF;
        std::string why;
        bool matches = false;
        Run(
            130,
            [&](HWND d) {
                matches = testkit::Ui::MatchesGolden(ui_->WindowPicture(d),
                                                     std::string(USTART_GOLDEN_DIR) + "/" + golden, &why);
            },
            IDOK);
        EXPECT_TRUE(matches) << why;
    }
};

TEST_F(PaperSetPictureTest, PictureWithTheUpperGroup) {
    Check("paperset.png");
}

TEST_F(PaperSetPictureTest, PictureWithoutTheUpperGroup) {
    // The same trays with the device status switched off: the upper group is hidden and the lower
    // one moves up, which needs a golden picture of its own.
    ASSERT_TRUE(ustart::CompileShippedWith(folder_, "pair Dlg_MediaType_DevStatus \"Enable\"",
                                           "pair Dlg_MediaType_DevStatus \"Disable\""));
    Check("paperset_nostatus.png");
}

} // namespace
