// The stamp dialogs of the Watermark/Overlay page as the user meets them: the numbering/date/time/page
// dialog from the page's date/time button, the date and time format dialog from its Date Edit button, and
// the numbering and share number dialogs as their openers open them; settings read back from the sheet's
// record. Expected texts come from the description's sources.
#include "page_sheet_fixture.hpp"

#include <drvdefaults.h>
#include <drvrecords.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <testkit/emulated_printer.hpp>
#include <testkit/gdi.hpp>

#include "auth/dlgcombo.h"
#include "probe/probe.h"
#include "framework/uisheetwork.h"
#include "stamps/hfdevlist.h"
#include "stamps/stampdlgutil.h"
#include "stamps/stamptext.h"
#include "view/viewframe.h"
#include "startup/uniglobals.h"

namespace {

// Signature of the probe's Probe_OpenStampDialog export: template id, target byte, owner window
// and the sheet's page context. The tests below get 1 back from a dialog ended with IDOK and 2
// from one ended with IDCANCEL.
typedef INT_PTR(WINAPI* PFN_OPENSTAMP)(INT, BYTE, HWND, LPCPROPSHEETPAGEW);

// The buffer is zeroed first, so a window that gives no text yields an empty string. A text of
// more than 127 characters comes back cut, which matters if a longer control is ever compared
// through this helper.
std::u16string TextOf(HWND h) {
    WCHAR text[128] = {};
    GetWindowTextW(h, text, 128);
    return text;
}

// A field of the packed settings by value.
template <typename T> T V(T v) {
    // EXPECT_EQ takes its arguments by reference, and a reference cannot safely refer to a member
    // of a packed struct that may be misaligned. Passing the field through here hands the macro an
    // ordinary temporary instead.
    return v;
}

// Narrows each UTF-16 unit to one char, so it suits plain ASCII text: failure messages, and the
// comparison with recorded GDI calls further down.
std::string Ascii(const std::u16string& s) {
    return std::string(s.begin(), s.end());
}

// Base of the dialog tests. A test changes the sheet's record through Dev(), queues what the user
// does inside a dialog as a script, opens the dialog from the page or through the probe, and then
// reads the same record back. defaults_ keeps an untouched copy of the default settings to compare
// with.
class StampDialogTest : public ustart::PageSheetTest {
protected:
    // The order matters. The folder and the description have to be ready before LoadProbe, because
    // the build picks them up from there, and the record has to exist before the defaults are
    // written into it. PrepareFolder and DescriptionEdits are virtual calls made here and not in a
    // constructor, so the overrides of derived fixtures take effect.
    void SetUp() override {
        PageSheetTest::SetUp();
        PrepareFolder();
        // With no edits the compile step is skipped and the shipped model stays in the folder. A
        // failed compile ends SetUp at once, before a build with the wrong description could be
        // loaded.
        if (const auto edits = DescriptionEdits(); !edits.empty()) {
            ASSERT_TRUE(ustart::CompileShippedWithAll(folder_, edits));
        }
        LoadProbe();
        MakeCoreRecord();
        ASSERT_NE(GetDefaultOEMDev(probe_, GetCmnDcData(), CoreDev(), admin_), nullptr);
        // Copied before the date stamp is switched on below, so defaults_ holds what
        // GetDefaultOEMDev produced and not the fixture's own change. The Default button test
        // compares bDateTime with this copy.
        memcpy(&defaults_, CoreDev(), sizeof(defaults_));
        // The date stamp on, so the page's date/time button is enabled.
        CoreDev()->DateTimePageNo.bDateTime = 1;
    }
    // What a fixture puts into the driver folder before the build is loaded.
    virtual void PrepareFolder() {}
    // Texts of the description sources replaced for the model the sheet uses; none: the shipped model.
    virtual std::vector<std::pair<std::string, std::string>> DescriptionEdits() { return {}; }
    // Opens the page with template 190. The wide layout, template 104, runs on the same page
    // procedure and is opened directly by the tests that need it.
    void OpenWoPage() { OpenPage(190, "Prc_DocWOProc"); }
    POEMDEV Dev() { return CoreDev(); }
    // A copy and not a view, so it still shows the old state after a dialog has written to the
    // record. The Cancel tests compare it byte for byte over OEMDEV_SIZE, which also catches
    // changes to fields the test does not name.
    std::vector<BYTE> Bytes() {
        const BYTE* p = reinterpret_cast<const BYTE*>(Dev());
        return std::vector<BYTE>(p, p + OEMDEV_SIZE);
    }
    // The date/time/page dialog from the page's button, with the actions in it and the button that ends it.
    void RunDateTimePage(std::vector<testkit::UiAction> actions, int end) {
        // Button 2115 has to be enabled, which SetUp ensures by switching the date stamp on. The
        // script is queued before the click so that it is waiting when template 224 opens; the
        // actions then run inside the dialog and `end` closes it. An ASSERT here leaves just this
        // helper, not the calling test.
        ASSERT_TRUE(Enabled(2115));
        ui_->Script(224, std::move(actions), end);
        ui_->ClickItem(page_, 2115);
        ui_->Pump();
    }
    // Opens a stamp dialog without going through a page button, for dialogs whose openers are not
    // on this page and for choosing the target record. If the export is missing it records a
    // failure and returns -1 without queuing a script, so no script is left over for a later
    // dialog.
    INT_PTR OpenStamp(int templateId, BYTE target, std::vector<testkit::UiAction> actions, int end) {
        auto open = reinterpret_cast<PFN_OPENSTAMP>(GetProcAddress(probe_, "Probe_OpenStampDialog"));
        EXPECT_NE(open, nullptr);
        if (!open)
            return -1;
        ui_->Script(templateId, std::move(actions), end);
        return open(templateId, target, page_, sheetCore_->Ctx());
    }
    // Looks the message up in the description sources, so the expected text follows the sources
    // and is not repeated in the tests.
    std::u16string Message(const std::string& key) { return src_.Text("MessageStr", key); }
    // How many evaluations of the rules the probe build has run so far.
    LONG Passes() {
        // The counter runs on from earlier work, so a single value means little. The tests read it
        // before and after one action and compare the difference, for example 1 for one typed
        // number. A missing export gives -1 and a recorded failure.
        auto passes =
            reinterpret_cast<PFN_PROBE_CONSTRAINTPASSES>(GetProcAddress(probe_, "Probe_ConstraintPasses"));
        EXPECT_NE(passes, nullptr);
        return passes ? passes() : -1;
    }
    // The rule file of the driver folder compiled from the text (before the build is loaded).
    void CompileRules(const std::string& rules) {
        // The stream is a temporary that is destroyed at the end of this statement, so the file is
        // flushed and closed before the compiler started below reads it.
        std::ofstream(folder_ + "/rules.xpds", std::ios::binary) << rules;
        const std::string command =
            std::string(USTART_XPDC) + " '" + folder_ + "/rules.xpds' -o '" + folder_ + "/WDRX7T_C.XPD' 2>&1";
        // The exit status must be 0; otherwise the folder would hold no rule file made from this
        // text and the rule tests would be judging something else.
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    // Message nText's "%d to %d" with the two numbers, as the box shows it after general message 2.
    std::u16string Range(const std::string& key, int a, int b) {
        // Fills the placeholders from left to right. The search starts at the beginning each time,
        // and it finds the next one because the earlier "%d" has already become digits: with 1 and
        // 9999, "%d to %d" turns into "1 to %d" and then "1 to 9999". A text with fewer
        // placeholders ends the loop early.
        std::u16string t = Message(key);
        for (int v : {a, b}) {
            const size_t at = t.find(u"%d");
            if (at == std::u16string::npos)
                break;
            const std::string n = std::to_string(v);
            t.replace(at, 2, std::u16string(n.begin(), n.end()));
        }
        return t;
    }
    // Expects one warning box since the list was last cleared, with the general caption and `tail`
    // somewhere in its text. The assertion on the size comes first because the lines after it
    // index boxes[0].
    void ExpectOneRangeBox(const std::u16string& tail) {
        const auto boxes = winplat::user::MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, Message("MSG_001"));
        std::u16string lead = Message("MSG_002");
        for (size_t at; (at = lead.find(u"\\n")) != std::u16string::npos;)
            lead.replace(at, 2, u"\n");
        EXPECT_NE(boxes[0].text.find(tail), std::u16string::npos) << Ascii(boxes[0].text);
        EXPECT_NE(boxes[0].flags & MB_ICONWARNING, 0u);
        // Cleared so that a later check for no boxes, or for exactly one, counts from here. The
        // empty-number test relies on this between its two dialog runs.
        winplat::user::ClearMessageBoxes();
    }

    // The default settings as loaded, before the fixture or a test changes anything.
    OEMDEV defaults_{};
    ustart::SourceText src_;
};

// ---- The date/time format text -------------------------------------------------------------------------

TEST(StampTextTest, TheFormatTextDropsTheEnclosingCharactersAndIsCutToItsBuffer) {
    // Joins a date and a time text as the dialogs show them. The rule is purely positional: the
    // first and last character of each go, whatever they are, and one blank stands between the
    // two.
    struct Case {
        const char16_t* date;
        const char16_t* time;
        BOOL on;
        const char16_t* text;
    };
    // Brackets and blanks are dropped alike, as the first and third rows show. In the second row
    // the time is off, so just the date remains, without a trailing blank. In the fourth, "ab" and
    // "xy" lose both characters each and only the joining blank is left.
    const Case cases[] = {
        {u"(YYYY/MM/DD)", u"(HH:MM)", TRUE, u"YYYY/MM/DD HH:MM"},
        {u"(YYYY/MM/DD)", u"(HH:MM)", FALSE, u"YYYY/MM/DD"},
        {u" DD Mon YYYY ", u" H:MM AM/PM ", TRUE, u"DD Mon YYYY H:MM AM/PM"},
        {u"ab", u"xy", TRUE, u" "}, // a date of two characters leaves nothing of itself
        {u"", u"", FALSE, u""},
    };
    for (const Case& c : cases) {
        // A fresh zeroed buffer for each case, so no text of the previous case can make a
        // comparison pass.
        WCHAR out[STAMP_DATETIME_TEXT_CHARS] = {};
        ASSERT_TRUE(Stamp_JoinDateTimeText(c.date, c.time, c.on, out, STAMP_DATETIME_TEXT_CHARS));
        EXPECT_EQ(std::u16string(out), c.text) << Ascii(c.date);
    }
    // Two texts of 47 characters: 45 + 1 + 46 characters, cut to the 71 the buffer holds, then the last
    // character dropped as always.
    const std::u16string d = u"[" + std::u16string(45, u'd') + u"]",
                         t = u"[" + std::u16string(45, u't') + u"]";
    WCHAR out[STAMP_DATETIME_TEXT_CHARS] = {};
    ASSERT_TRUE(Stamp_JoinDateTimeText(d.c_str(), t.c_str(), TRUE, out, STAMP_DATETIME_TEXT_CHARS));
    // Of the 71 characters kept, 45 are the d's and one is the blank, which leaves 25 for the t's.
    // Dropping the last character leaves 24, so the cut result ends without its closing bracket
    // but one character short as well.
    EXPECT_EQ(std::u16string(out), std::u16string(45, u'd') + u" " + std::u16string(24, u't'));
    // No row: no text, the buffer as it was.
    WCHAR kept[8] = u"kept";
    // A missing row is reported by FALSE. The buffer is filled with a known word first, since an
    // empty one could not show whether the function had written to it.
    EXPECT_FALSE(Stamp_JoinDateTimeText(nullptr, u"(x)", TRUE, kept, 8));
    EXPECT_EQ(std::u16string(kept), u"kept");
}

// Digit setting 0 means eight digits with leading zeros, so 123 becomes 00000123. The other values
// tried, 1 and 5, both give the number in as many digits as it needs. The result is the character
// count without the terminator.
TEST(StampTextTest, TheShareNumberHasEightDigitsOrTheNeededOnes) {
    struct Case {
        INT digit;
        LONG number;
        const char16_t* text;
    };
    for (const Case& c : {Case{0, 123, u"00000123"}, Case{1, 123, u"123"}, Case{0, 99999999, u"99999999"},
                          Case{5, 1, u"1"}}) {
        WCHAR out[STAMP_SHARENUMBER_CHARS] = {};
        EXPECT_EQ(Cp_FormatShareNumber(c.digit, out, STAMP_SHARENUMBER_CHARS, c.number),
                  static_cast<INT>(std::u16string(c.text).size()));
        EXPECT_EQ(std::u16string(out), c.text);
    }
    // Eight digits and a terminator do not fit in four characters. The function then returns 0 and
    // empties the buffer instead of leaving a cut number, which is why the buffer starts with text
    // in it.
    WCHAR small[4] = u"xyz";
    EXPECT_EQ(Cp_FormatShareNumber(0, small, 4, 123), 0) << "no room: nothing but an empty text";
    EXPECT_EQ(small[0], 0);
}

// ---- The numbering/date/time/page dialog -------------------------------------------------------------

TEST_F(StampDialogTest, NumberingTickedAndAPastedNumberIsCutAtTheLetterAndStoredAtOk) {
    OpenWoPage();
    std::u16string shown;
    // Starting values that a correct selection cannot have, so a message that never filled them
    // would fail the checks below.
    DWORD selStart = 99, selEnd = 99;
    RunDateTimePage({[&](testkit::Ui& ui, HWND d) {
                        // The number edit is disabled until the numbering box 2602 is ticked, so
                        // the tick has to come before the text is set.
                        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 1714)));
                        ui.Check(d, 2602);
                        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 1714)));
                        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 2605)));
                        // The text is cut at its first character that is not a digit: of "12a3"
                        // the "12" stays and the 3 behind the letter goes too. The caret is then
                        // expected behind the cut text, so both ends of the selection are 2.
                        ui.SetText(d, 1714, u"12a3");
                        shown = TextOf(GetDlgItem(d, 1714));
                        SendDlgItemMessageW(d, 1714, EM_GETSEL, reinterpret_cast<WPARAM>(&selStart),
                                            reinterpret_cast<LPARAM>(&selEnd));
                    }},
                    IDOK);
    EXPECT_EQ(shown, u"12");
    EXPECT_EQ(selStart, 2u);
    EXPECT_EQ(selEnd, 2u);
    EXPECT_EQ(V(Dev()->DateTimePageNo.bNumberingPRN), 1);
    EXPECT_EQ(V(Dev()->DateTimePageNo.nNM_StartNumPRN), 12);
    // The page has its own control for the numbering setting, and it has to follow what the dialog
    // stored.
    EXPECT_TRUE(Checked(2338)) << "the page shows the printer's numbering switch again";
    EXPECT_TRUE(ApplyEnabled());
}

TEST_F(StampDialogTest, AnEmptyNumberIsRefusedWhileNumberingIsOnAndReplacedByTheDefaultWhileOff) {
    // The same empty edit ends in two ways. With numbering on, OK is refused with a message and
    // the dialog stays open; with numbering off, OK goes through and the default number is put in.
    OpenWoPage();
    HWND focus = nullptr, edit = nullptr;
    RunDateTimePage({[&](testkit::Ui& ui, HWND d) {
                        ui.Check(d, 2602);
                        ui.SetText(d, 1714, u"");
                        // This click on OK happens inside the script because it is refused. The
                        // dialog is still there afterwards, so the focus can be read, and the
                        // script's own end button then closes it with Cancel.
                        ui.ClickItem(d, IDOK);
                        focus = GetFocus();
                        edit = GetDlgItem(d, 1714);
                    }},
                    IDCANCEL);
    // The range of the description (1 to 99999) fitted to the 16-bit field.
    ExpectOneRangeBox(Range("MSG_099", 1, 32767));
    EXPECT_EQ(focus, edit);
    EXPECT_EQ(V(Dev()->DateTimePageNo.bNumberingPRN), 0) << "Cancel";

    // 77 is stored first so that the last check can tell a replacement by the default from a
    // number that was merely left alone.
    Dev()->DateTimePageNo.nNM_StartNumPRN = 77;
    RunDateTimePage({[&](testkit::Ui& ui, HWND d) { ui.SetText(d, 1714, u""); }}, IDOK);
    EXPECT_TRUE(winplat::user::MessageBoxes().empty());
    EXPECT_EQ(V(Dev()->DateTimePageNo.bNumberingPRN), 0);
    EXPECT_EQ(V(Dev()->DateTimePageNo.nNM_StartNumPRN), V(defaults_.DateTimePageNo.nNM_StartNumPRN));
}

TEST_F(StampDialogTest, AnOutOfRangePageStartNumberGivesMessage98WhilePageNumbersAreOn) {
    // Zero lies just below the range of 1 to 9999. The page-number switch 2239 is ticked first,
    // since the number is refused at OK while page numbers are on.
    OpenWoPage();
    RunDateTimePage({[&](testkit::Ui& ui, HWND d) {
                        ui.Check(d, 2239);
                        ui.SetText(d, 2241, u"0");
                        ui.ClickItem(d, IDOK);
                    }},
                    IDCANCEL);
    ExpectOneRangeBox(Range("MSG_098", 1, 9999));
}

TEST_F(StampDialogTest, CancelLeavesEveryByteAsAtTheOpeningAfterChangesAndTheFormatDialog) {
    // Changes the record in three ways, by typing and ticking, by a nested dialog closed with OK,
    // and by the Default button, and then expects Cancel to undo them together.
    OpenWoPage();
    std::vector<BYTE> opened;
    // The snapshot is taken when template 224 opens, not when the page does, so whatever the page
    // wrote while opening is not counted against Cancel.
    ui_->OnOpen([&](HWND, int templateId) {
        if (templateId == 224)
            opened = Bytes();
    });
    // Queued before the outer dialog runs, because the format dialog opens from inside it through
    // button 2060. It ends with OK, so the outer Cancel has an already accepted change to take
    // back.
    ui_->Script(2083, {[&](testkit::Ui& ui, HWND d) { ui.Select(d, 2085, 3); }}, IDOK);
    RunDateTimePage({[&](testkit::Ui& ui, HWND d) {
                        ui.Check(d, 2602);
                        ui.SetText(d, 1714, u"345");
                        ui.Check(d, 2239);
                        ui.SetText(d, 2241, u"12");
                        ui.ClickItem(d, 2060);
                        ui.ClickItem(d, 1032);
                        ui.Check(d, 2237, false);
                    }},
                    IDCANCEL);
    // Checks that the opening hook really ran; without it memcmp would read from an empty vector.
    ASSERT_EQ(opened.size(), OEMDEV_SIZE);
    EXPECT_EQ(memcmp(opened.data(), Dev(), OEMDEV_SIZE), 0);
}

TEST_F(StampDialogTest, DefaultResetsTheUnshownFieldsAndKeepsTheFormatAndStyle) {
    // A reference into the live record, not a copy. The same name writes the starting values
    // before the dialog and reads the results after it.
    DATETIMEPAGENO& d = Dev()->DateTimePageNo;
    d.bNumberingPRN = 1;
    d.nNM_StartNumPRN = 40;
    d.nNM_TextSizePRN = 2;
    d.nDT_Color = 5;
    d.nPN_StartPage = 9;
    d.bPN_PageNumFormat = 4;
    Dev()->DPE_DateTime.wDateFormat = 3;
    OpenWoPage();
    // Button 1032 is Default. The values set above include fields this dialog does not show, such
    // as the text size and the colour, and those are expected back at their defaults too.
    RunDateTimePage({[&](testkit::Ui& ui, HWND dlg) { ui.ClickItem(dlg, 1032); }}, IDOK);
    const DATETIMEPAGENO& s = defaults_.DateTimePageNo;
    EXPECT_EQ(V(d.bNumberingPRN), V(s.bNumberingPRN));
    EXPECT_EQ(V(d.nNM_StartNumPRN), V(s.nNM_StartNumPRN));
    EXPECT_EQ(V(d.nNM_TextSizePRN), V(s.nNM_TextSizePRN));
    EXPECT_EQ(V(d.nDT_Color), V(s.nDT_Color));
    EXPECT_EQ(V(d.nPN_StartPage), V(s.nPN_StartPage));
    EXPECT_EQ(V(d.bDateTime), V(s.bDateTime));
    EXPECT_EQ(V(d.bPN_PageNumFormat), 4) << "the page-number style stays";
    EXPECT_EQ(V(Dev()->DPE_DateTime.wDateFormat), 3) << "the date/time format stays";
}

TEST_F(StampDialogTest, PositionsAreStoredAsTheirRowsIdsAndTheListsShowEveryRowsText) {
    // Reads the texts of the whole position list, then picks rows in two lists and checks which
    // ids are stored for them.
    OpenWoPage();
    std::vector<std::u16string> texts;
    RunDateTimePage({[&](testkit::Ui& ui, HWND d) {
                        const int n = static_cast<int>(SendDlgItemMessageW(d, 2066, CB_GETCOUNT, 0, 0));
                        for (int i = 0; i < n; i++) {
                            WCHAR t[64] = {};
                            SendDlgItemMessageW(d, 2066, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(t));
                            texts.push_back(t);
                        }
                        // The stored ids count from 1 here: row 8 of the date position list gives
                        // position 9, and row 2 of the page-number position list gives 3.
                        ui.Select(d, 2066, 8);
                        ui.Check(d, 2239);
                        ui.Select(d, 2082, 2);
                    }},
                    IDOK);
    // Every row is listed with a text. An entry goes to the first row its key matches over the shorter
    // length, so the right-hand corners' entries land on "Top" and "Bottom" (whose own entries follow and
    // win) and those two rows keep their built-in texts.
    const std::vector<std::u16string> expected = {src_.Text("DPE_DateTimePosition", "DPE_DateTimeTopLeft"),
                                                  src_.Text("DPE_DateTimePosition", "DPE_DateTimeTop_"),
                                                  u"Top Right",
                                                  src_.Text("DPE_DateTimePosition", "DPE_DateTimeLeft"),
                                                  src_.Text("DPE_DateTimePosition", "DPE_DateTimeCenter"),
                                                  src_.Text("DPE_DateTimePosition", "DPE_DateTimeRight"),
                                                  src_.Text("DPE_DateTimePosition", "DPE_DateTimeBottomLeft"),
                                                  src_.Text("DPE_DateTimePosition", "DPE_DateTimeBottom_"),
                                                  u"Bottom Right"};
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(V(Dev()->DateTimePageNo.nDT_Position), 9);
    EXPECT_EQ(V(Dev()->DateTimePageNo.nPN_PrintNumPos), 3);
    EXPECT_EQ(V(Dev()->DateTimePageNo.bPageNo), 1);
}

// ---- The date and time format dialog -------------------------------------------------------------------

// The text the dialog shows for a date row and a time row of the sources.
std::u16string FormatText(const std::u16string& date, const std::u16string& time, bool on) {
    // The same rule as the dialogs' join, written out for the expected text. "(YYYY/MM/DD)" gives
    // "YYYY/MM/DD "; with the time on, "HH:MM)" follows, and pop_back removes the bracket. With
    // the time off, pop_back removes the blank instead. The date must not be empty, or substr
    // throws.
    std::u16string t = date.substr(1, date.size() - 2) + u" ";
    if (on)
        t += time.substr(1);
    t.pop_back();
    return t;
}

// Runs the format dialog nested in the numbering/date/time/page dialog three times. The preview,
// the text shown in the parent and the stored ids have to agree for each pair of rows.
TEST_F(StampDialogTest, TheFormatDialogPreviewsTheChosenRowsAndStoresTheDateStampsRecord) {
    OpenWoPage();
    struct Case {
        int dateIndex; // list order is not id order
        WORD dateId;
        const char* dateKey;
        bool time;
        int timeIndex;
        WORD timeId;
        const char* timeKey;
    };
    const Case cases[] = {{3, 4, "DateFormat_DDMMYY", false, 0, 1, "TimeFormat_HMMI"},
                          {1, 3, "DateFormat_DDMYYYY", true, 1, 2, "TimeFormat_HHMM"},
                          {2, 1, "DateFormat_MDDYYYY", true, 0, 1, "TimeFormat_HMMI"}};
    // Kept as a copy to show after the loop that this path, which edits the date stamp, leaves the
    // copy-protect record alone.
    const DATETIMEFORMAT cp = Dev()->CP_DateTime;
    for (const Case& c : cases) {
        std::u16string preview, shownInParent;
        bool timeListEnabled = true;
        // The inner script is queued first and runs when the parent's script clicks 2060. The time
        // row is chosen even while the time is unticked and its list is disabled, because its id
        // is expected to be stored in that case as well.
        ui_->Script(2083, {[&](testkit::Ui& ui, HWND d) {
                        ui.Select(d, 2085, c.dateIndex);
                        ui.Check(d, 2086, c.time);
                        ui.Select(d, 2087, c.timeIndex);
                        preview = TextOf(GetDlgItem(d, 2089));
                        timeListEnabled = IsWindowEnabled(GetDlgItem(d, 2087)) != FALSE;
                    }},
                    IDOK);
        RunDateTimePage({[&](testkit::Ui& ui, HWND d) {
                            ui.ClickItem(d, 2060);
                            // Read in the parent after the inner dialog has closed with OK, so it
                            // shows that the parent refreshed its format text.
                            shownInParent = TextOf(GetDlgItem(d, 2059));
                        }},
                        IDOK);
        const std::u16string expected =
            FormatText(src_.Text("DateFormat", c.dateKey), src_.Text("TimeFormat", c.timeKey), c.time);
        EXPECT_EQ(preview, expected) << c.dateKey;
        EXPECT_EQ(shownInParent, expected);
        EXPECT_EQ(timeListEnabled, c.time);
        EXPECT_EQ(V(Dev()->DPE_DateTime.wDateFormat), c.dateId);
        EXPECT_EQ(V(Dev()->DPE_DateTime.bTimeFormat), c.time ? 1 : 0);
        EXPECT_EQ(V(Dev()->DPE_DateTime.wTimeFormat), c.timeId) << "read also while the time is off";
    }
    EXPECT_EQ(memcmp(&cp, &Dev()->CP_DateTime, sizeof(cp)), 0) << "target 2 leaves the copy-protect record";
}

TEST_F(StampDialogTest, TargetOneEditsOnlyTheCopyProtectRecordAndCancelRestoresIt) {
    // Target 1 edits CP_DateTime and target 2 edits DPE_DateTime. This test takes the first and
    // watches the other for changes.
    OpenWoPage();
    const DATETIMEFORMAT dpe = Dev()->DPE_DateTime;
    EXPECT_EQ(OpenStamp(2083, 1, {[&](testkit::Ui& ui, HWND d) {
                            ui.Select(d, 2085, 4);
                            ui.Check(d, 2086);
                        }},
                        IDOK),
              1);
    // Row 4 of the date list carries id 2, again because the list order is not the id order.
    EXPECT_EQ(V(Dev()->CP_DateTime.wDateFormat), 2);
    EXPECT_EQ(V(Dev()->CP_DateTime.bTimeFormat), 1);
    EXPECT_EQ(memcmp(&dpe, &Dev()->DPE_DateTime, sizeof(dpe)), 0);
    // Taken after the first dialog's change was accepted, so the second dialog's Cancel must
    // return to that state and not to the defaults.
    const std::vector<BYTE> before = Bytes();
    EXPECT_EQ(OpenStamp(2083, 1, {[&](testkit::Ui& ui, HWND d) { ui.Select(d, 2085, 0); }}, IDCANCEL), 2);
    EXPECT_EQ(memcmp(before.data(), Dev(), OEMDEV_SIZE), 0);
}

// A stored id that matches no row selects nothing rather than falling back to the first row. OK is
// then refused with the focus on the date list, and the odd value survives the Cancel.
TEST_F(StampDialogTest, AFormatIdOfNoRowLeavesTheListUnselectedAndOkOnIt) {
    Dev()->DPE_DateTime.wDateFormat = 77;
    OpenWoPage();
    LRESULT sel = 0;
    HWND focus = nullptr, list = nullptr;
    EXPECT_EQ(OpenStamp(2083, 2, {[&](testkit::Ui& ui, HWND d) {
                            sel = SendDlgItemMessageW(d, 2085, CB_GETCURSEL, 0, 0);
                            ui.ClickItem(d, IDOK);
                            focus = GetFocus();
                            list = GetDlgItem(d, 2085);
                        }},
                        IDCANCEL),
              2);
    EXPECT_EQ(sel, CB_ERR);
    EXPECT_EQ(focus, list);
    EXPECT_EQ(V(Dev()->DPE_DateTime.wDateFormat), 77);
}

// ---- The numbering and share number dialogs ----------------------------------------------------------

TEST_F(StampDialogTest, TheNumberingDialogChecksItsFirstNumberAtOkAndStoresTheLists) {
    // One script covers a refused OK and an accepted one. The zero brings the message and keeps
    // the dialog open; after that a usable number is typed and the script's end button closes the
    // dialog with OK.
    OpenWoPage();
    HWND focus = nullptr, edit = nullptr;
    EXPECT_EQ(OpenStamp(193, 0, {[&](testkit::Ui& ui, HWND d) {
                            ui.SetText(d, 1714, u"0");
                            ui.ClickItem(d, IDOK);
                            focus = GetFocus();
                            edit = GetDlgItem(d, 1714);
                            // The letter cuts this text to "12", which lies in the range of 1 to
                            // 9999, so the second OK passes.
                            ui.SetText(d, 1714, u"12x");
                            ui.Select(d, 1039, 2);
                            ui.Select(d, 1708, 1);
                        }},
                        IDOK),
              1);
    ExpectOneRangeBox(Range("MSG_096", 1, 9999));
    EXPECT_EQ(focus, edit);
    EXPECT_EQ(V(Dev()->nNumberingStartNum), 12);
    EXPECT_EQ(V(Dev()->nNumberingColor), 2);
    EXPECT_EQ(V(Dev()->nNumberingMode), 1);
    EXPECT_EQ(V(Dev()->bNumbering), V(defaults_.bNumbering)) << "the switch stays the page's";
}

// Default on the default values checks nothing; Default over a changed value runs one pass.
TEST_F(StampDialogTest, TheNumberingDialogsDefaultChecksOnlyWhenAValueDiffered) {
    OpenWoPage();
    LONG onDefaults = -1, overAChange = -1;
    OpenStamp(193, 0, {[&](testkit::Ui& ui, HWND d) {
                  SetFocus(GetDlgItem(d, 1039));
                  LONG before = Passes();
                  ui.ClickItem(d, 1032);
                  onDefaults = Passes() - before;
                  ui.Select(d, 1039, 2);
                  // The count is read again after the colour was changed, so the evaluation run by
                  // that choice is not charged to the Default button.
                  before = Passes();
                  ui.ClickItem(d, 1032);
                  overAChange = Passes() - before;
              }},
              IDOK);
    EXPECT_EQ(onDefaults, 0);
    EXPECT_EQ(overAChange, 1);
    // Default put the colour back inside the dialog, and OK then stored that value and not the row
    // 2 chosen before it.
    EXPECT_EQ(V(Dev()->nNumberingColor), V(defaults_.nNumberingColor));
}

// Target 2 stores into dwHFE_StartNumber and bHFE_Digit. The pair dwStartNumber and bDigit belongs
// to the other target, so its values are kept beforehand and must come out unchanged.
TEST_F(StampDialogTest, TheShareNumberPreviewFollowsTheDigitsAndOnlyTheTargetsFieldsChange) {
    OpenWoPage();
    std::u16string fixed, needed, afterLetter;
    const LONG cpNumber = Dev()->dwStartNumber;
    const LONG cpDigit = Dev()->bDigit;
    EXPECT_EQ(OpenStamp(183, 2, {[&](testkit::Ui& ui, HWND d) {
                            ui.SetText(d, 2109, u"123");
                            // 2167 chooses the fixed eight digits and 2168 as many as needed. The
                            // preview has to follow at once for the same number 123: 00000123
                            // first, then 123.
                            ui.ClickItem(d, 2167);
                            fixed = TextOf(GetDlgItem(d, 2169));
                            ui.ClickItem(d, 2168);
                            needed = TextOf(GetDlgItem(d, 2169));
                            // Zero is below the allowed range, so the preview is not updated and
                            // still shows 123. A valid number is typed again before the dialog
                            // ends with OK.
                            ui.SetText(d, 2109, u"0");
                            afterLetter = TextOf(GetDlgItem(d, 2169));
                            ui.SetText(d, 2109, u"123");
                            ui.ClickItem(d, 2167);
                        }},
                        IDOK),
              1);
    EXPECT_EQ(fixed, u"00000123");
    EXPECT_EQ(needed, u"123");
    EXPECT_EQ(afterLetter, u"123") << "an invalid number leaves the last valid one";
    EXPECT_EQ(V(Dev()->dwHFE_StartNumber), 123);
    EXPECT_EQ(V(Dev()->bHFE_Digit), 0);
    EXPECT_EQ(V(Dev()->dwStartNumber), cpNumber);
    EXPECT_EQ(V(Dev()->bDigit), cpDigit);
}

// Zero is refused at OK with the range 1 to 99999999 in the message. The test then checks that
// Cancel restored the settings without using the backup record of whoever opened the dialog.
TEST_F(StampDialogTest, AShareNumberOfZeroShowsTheCheckedRangeAndCancelKeepsTheOpenersBackup) {
    OpenWoPage();
    POEMDEV backup = UiGetDlgBackupDevmode(sheetCore_->Ctx());
    ASSERT_NE(backup, nullptr);
    // A pattern that real settings would not produce as a whole. If the dialog saved its own state
    // into this backup, the pattern would be overwritten and the loop at the end would find it.
    memset(backup, 0x5A, OEMDEV_SIZE);
    const std::vector<BYTE> before = Bytes();
    HWND focus = nullptr, edit = nullptr;
    EXPECT_EQ(OpenStamp(183, 1, {[&](testkit::Ui& ui, HWND d) {
                            ui.SetText(d, 2109, u"4567");
                            ui.ClickItem(d, 2168);
                            ui.SetText(d, 2109, u"0");
                            ui.ClickItem(d, IDOK);
                            focus = GetFocus();
                            edit = GetDlgItem(d, 2109);
                        }},
                        IDCANCEL),
              2);
    ExpectOneRangeBox(Range("MSG_544", 1, 99999999));
    EXPECT_EQ(focus, edit);
    EXPECT_EQ(memcmp(before.data(), Dev(), OEMDEV_SIZE), 0);
    // Compared byte by byte and not with one memcmp, so the failure names the first offset that
    // changed and the ASSERT stops there.
    for (size_t i = 0; i < OEMDEV_SIZE; i++)
        ASSERT_EQ(reinterpret_cast<const BYTE*>(backup)[i], 0x5A) << "the opener's backup at " << i;
}

// ---- The page-number start number dialog --------------------------------------------------------------

TEST_F(StampDialogTest, ThePageNumberSampleFollowsTheStyleChapterAndStartNumber) {
    // The dialog runs twice with the same input. Under Cancel the sample text is read and the
    // record must stay as it was; under OK the style, chapter and start number are stored.
    OpenWoPage();
    std::u16string chapterStyle, plain;
    const std::vector<BYTE> before = Bytes();
    EXPECT_EQ(OpenStamp(2551, 0, {[&](testkit::Ui& ui, HWND d) {
                            // Row 4 is the style that joins chapter and number, so chapter 3 and
                            // start number 12 give "3-12". Row 0 leaves the chapter out and gives
                            // "P12".
                            ui.Select(d, 2553, 4);
                            ui.SetText(d, 2555, u"3");
                            ui.SetText(d, 2241, u"12");
                            chapterStyle = TextOf(GetDlgItem(d, 2560));
                            ui.Select(d, 2553, 0);
                            plain = TextOf(GetDlgItem(d, 2560));
                        }},
                        IDCANCEL),
              2);
    EXPECT_EQ(chapterStyle, u"3-12");
    EXPECT_EQ(plain, u"P12");
    EXPECT_EQ(memcmp(before.data(), Dev(), OEMDEV_SIZE), 0) << "Cancel";
    EXPECT_EQ(OpenStamp(2551, 0, {[&](testkit::Ui& ui, HWND d) {
                            ui.Select(d, 2553, 4);
                            ui.SetText(d, 2555, u"3");
                            ui.SetText(d, 2241, u"12");
                        }},
                        IDOK),
              1);
    EXPECT_EQ(V(Dev()->DateTimePageNo.bPN_PageNumFormat), 4);
    EXPECT_EQ(V(Dev()->DateTimePageNo.nPN_ChapterNum), 3);
    EXPECT_EQ(V(Dev()->DateTimePageNo.nPN_StartNum), 12);
}

// 101 is one above the range of 1 to 100. It stays in the edit but does not reach the record while
// typing, and OK then refuses it and puts the focus on that edit.
TEST_F(StampDialogTest, AChapterOutOfRangeIsRefusedAtOkOnTheChapterEdit) {
    OpenWoPage();
    HWND focus = nullptr, edit = nullptr;
    LONG stored = 0;
    EXPECT_EQ(OpenStamp(2551, 0, {[&](testkit::Ui& ui, HWND d) {
                            ui.SetText(d, 2555, u"101");
                            // Read inside the script, because after Cancel the record would hold
                            // the old chapter in any case and the check would prove nothing.
                            stored = Dev()->DateTimePageNo.nPN_ChapterNum;
                            ui.ClickItem(d, IDOK);
                            focus = GetFocus();
                            edit = GetDlgItem(d, 2555);
                        }},
                        IDCANCEL),
              2);
    EXPECT_EQ(stored, V(defaults_.DateTimePageNo.nPN_ChapterNum)) << "101 is not stored while typing";
    const auto boxes = winplat::user::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].flags & MB_ICONWARNING, 0u);
    EXPECT_NE(boxes[0].text.find(u"Chapter: 1 to 100"), std::u16string::npos) << Ascii(boxes[0].text);
    EXPECT_EQ(boxes[0].text.find(u"password"), std::u16string::npos) << "not the password mismatch text";
    EXPECT_EQ(focus, edit);
}

// The chapter page the settings hold is previewed while the rules leave the chapter free.
TEST_F(StampDialogTest, AFreeChapterPreviewsTheChapterPage) {
    const std::u16string page = u"Part 3";
    // Copies the six characters without a terminator, so the test counts on the rest of the field
    // still being zero from the defaults.
    std::copy(page.begin(), page.end(), Dev()->szChapterPage);
    OpenWoPage();
    std::u16string shown;
    bool enabled = false, chapterEnabled = false;
    OpenStamp(2551, 0, {[&](testkit::Ui&, HWND d) {
                  shown = TextOf(GetDlgItem(d, 2562));
                  enabled = IsWindowEnabled(GetDlgItem(d, 2562)) != FALSE;
                  chapterEnabled = IsWindowEnabled(GetDlgItem(d, 2555)) != FALSE;
              }},
              IDCANCEL);
    EXPECT_EQ(shown, page);
    EXPECT_TRUE(enabled);
    EXPECT_TRUE(chapterEnabled);
}

// Fixture rules in the probe folder's rule file: the chapter number locked while copies are set.
class StampRulesTest : public StampDialogTest {
protected:
    // Called from the base SetUp before the build is loaded, so the rules are in place from the
    // start. The condition is met by any positive number of copies.
    void PrepareFolder() override {
        CompileRules("xpd constraints\n"
                     "version Ver_Cst \"1.00\"\n"
                     "rule force item=DPE_PN_ChapterNum target=DPE_PN_ChapterNum:1\n"
                     "  when Copies > 0\n  disable\nend\n");
    }
};

TEST_F(StampRulesTest, ALockedChapterEmptiesAndDisablesTheChapterPreview) {
    const std::u16string page = u"Part 3";
    std::copy(page.begin(), page.end(), Dev()->szChapterPage);
    // Two copies fulfil the rule's "Copies > 0", so the chapter is already locked when the dialog
    // opens.
    Dev()->nCopies = 2;
    OpenWoPage();
    // The starting values are the opposite of what is expected below, except for the free start
    // number, so a script that never ran could not pass.
    std::u16string shown = u"unread";
    bool enabled = true, chapterEnabled = true, startEnabled = true;
    OpenStamp(2551, 0, {[&](testkit::Ui&, HWND d) {
                  shown = TextOf(GetDlgItem(d, 2562));
                  enabled = IsWindowEnabled(GetDlgItem(d, 2562)) != FALSE;
                  chapterEnabled = IsWindowEnabled(GetDlgItem(d, 2555)) != FALSE;
                  startEnabled = IsWindowEnabled(GetDlgItem(d, 2241)) != FALSE;
              }},
              IDCANCEL);
    EXPECT_EQ(shown, u"");
    EXPECT_FALSE(enabled);
    // The rule's lock greys the chapter edit itself (the engine's disable action on its item); the start
    // number beside it stays free.
    EXPECT_FALSE(chapterEnabled);
    EXPECT_TRUE(startEnabled);
}

// Fixture rules: the chapter brought back to 1 for the chapter-and-number style.
class StampChapterRulesTest : public StampDialogTest {
protected:
    // The forced value depends on the page-number style. The test fulfils the condition by
    // choosing row 4 of the style list.
    void PrepareFolder() override {
        CompileRules("xpd constraints\n"
                     "version Ver_Cst \"1.00\"\n"
                     "rule force item=DPE_PN_ChapterNum target=DPE_PN_ChapterNum:1\n"
                     "  when DPE_PN_PageNumFormat = DPE_PN_PageNum_n-n\nend\n");
    }
};

// The engine's chapter is shown and checked like a typed one; the next start number the user types is
// still checked.
TEST_F(StampChapterRulesTest, AForcedChapterLeavesTheNextStartNumberChecked) {
    // Starts from 5 so that the forced 1 is visible as a change, both in the edit and in the
    // record.
    Dev()->DateTimePageNo.nPN_ChapterNum = 5;
    OpenWoPage();
    std::u16string chapter, sample;
    LONG passes = -1;
    OpenStamp(2551, 0, {[&](testkit::Ui& ui, HWND d) {
                  ui.Select(d, 2553, 4);
                  chapter = TextOf(GetDlgItem(d, 2555));
                  // Counted from after the style choice, so the passes belong to the typed start
                  // number. One pass is expected: writing the forced chapter into its edit must
                  // not leave the dialog ignoring the user's next input.
                  const LONG before = Passes();
                  ui.SetText(d, 2241, u"7");
                  passes = Passes() - before;
                  sample = TextOf(GetDlgItem(d, 2560));
              }},
              IDOK);
    EXPECT_EQ(chapter, u"1");
    EXPECT_EQ(passes, 1);
    EXPECT_EQ(sample, u"1-7");
    EXPECT_EQ(V(Dev()->DateTimePageNo.nPN_ChapterNum), 1);
    EXPECT_EQ(V(Dev()->DateTimePageNo.nPN_StartNum), 7);
}

// Fixture rules for the numbering/date/time/page dialog: a first page number above 100 is brought back to
// 100, and it switches the date stamp off and sets three copies.
class NumDateTimePageRulesTest : public StampDialogTest {
protected:
    // Three rules share one condition, so a single typed number changes three settings: the number
    // itself, the date stamp of the same dialog, and the copies, which this dialog does not show.
    void PrepareFolder() override {
        CompileRules("xpd constraints\n"
                     "version Ver_Cst \"1.00\"\n"
                     "rule force item=DPE_PageNumStartNum target=DPE_PageNumStartNum:100\n"
                     "  when DPE_PageNumStartNum > 100\nend\n"
                     "rule force item=DPE_DateTime target=DPE_DateTime:DPE_DateTimeOFF\n"
                     "  when DPE_PageNumStartNum > 100\nend\n"
                     "rule force item=Copies target=Copies:3\n"
                     "  when DPE_PageNumStartNum > 100\nend\n");
    }
};

// The engine's number is shown without a pass of its own; Cancel then puts back every byte, the settings
// the rules changed (in the dialog and outside it) included.
TEST_F(NumDateTimePageRulesTest, AForcedNumberRunsNoSecondPassAndCancelRestoresWhatTheRulesChanged) {
    OpenWoPage();
    std::vector<BYTE> opened;
    // Snapshot at the opening of the dialog; the final comparison shows that Cancel also covers
    // what the rules wrote.
    ui_->OnOpen([&](HWND, int templateId) {
        if (templateId == 224)
            opened = Bytes();
    });
    LONG passes = -1;
    std::u16string shown;
    LONG start = 0;
    // 9 is neither on nor off, so the later check for 0 cannot pass on an unread value.
    BYTE date = 9;
    WORD copies = 0;
    bool dateChecked = true;
    RunDateTimePage({[&](testkit::Ui& ui, HWND d) {
                        ui.Check(d, 2602);
                        ui.Check(d, 2239);
                        // Read after the two ticks, so their own evaluations are left out of the
                        // difference.
                        const LONG before = Passes();
                        // 500 is above 100, so all three rules apply. The number comes back as
                        // 100, and putting that into the edit changes the text a second time,
                        // which must not run the rules again; the difference therefore has to be
                        // 1.
                        ui.SetText(d, 2241, u"500");
                        passes = Passes() - before;
                        shown = TextOf(GetDlgItem(d, 2241));
                        // The results are read while the dialog is open, since Cancel puts the old
                        // values back afterwards.
                        start = Dev()->DateTimePageNo.nPN_StartNum;
                        date = Dev()->DateTimePageNo.bDateTime;
                        copies = Dev()->nCopies;
                        dateChecked = IsDlgButtonChecked(d, 2237) == BST_CHECKED;
                    }},
                    IDCANCEL);
    EXPECT_EQ(passes, 1) << "the user's number is checked once, the engine's not again";
    EXPECT_EQ(shown, u"100");
    EXPECT_EQ(start, 100);
    EXPECT_EQ(date, 0);
    EXPECT_FALSE(dateChecked);
    EXPECT_EQ(copies, 3);
    ASSERT_EQ(opened.size(), OEMDEV_SIZE);
    EXPECT_EQ(memcmp(opened.data(), Dev(), OEMDEV_SIZE), 0);
    EXPECT_EQ(V(Dev()->nCopies), V(defaults_.nCopies));
}

// Fixture rules set by the dialog's own date, page-number and start-number items, each forcing its own
// number of copies.
class StampSwitchRulesTest : public StampDialogTest {
protected:
    // Each rule sets its own number of copies, so the value seen after an action tells which rule,
    // if any, applied: 4 for the date item, 5 for the page-number item, 6 for a start number above
    // 100.
    void PrepareFolder() override {
        CompileRules("xpd constraints\n"
                     "version Ver_Cst \"1.00\"\n"
                     "rule force item=Copies target=Copies:4\n"
                     "  when DPE_DateTime = DPE_DateTimeON\nend\n"
                     "rule force item=Copies target=Copies:5\n"
                     "  when DPE_PageNumber = DPE_PageNumberON\nend\n"
                     "rule force item=Copies target=Copies:6\n"
                     "  when DPE_PageNumStartNum > 100\nend\n");
    }
};

// The date and page switches ask the engine under the page's switch ids (2113, 2114), which name no item
// of this dialog: one evaluation runs, and no rule set by the dialog's date or page item fires. The start
// number, asked under its own edit's id, fires its rule.
TEST_F(StampSwitchRulesTest, TheDateAndPageSwitchesAskUnderThePagesIdsAndTheStartNumberUnderItsOwn) {
    OpenWoPage();
    // Cleared after the page was opened with the date stamp on. That way button 2115 is already
    // enabled, and the dialog still starts with both switches off so that ticking them is a real
    // change.
    Dev()->DateTimePageNo.bDateTime = 0;
    Dev()->DateTimePageNo.bPageNo = 0;
    // Two copies is none of the values the rules set, so an unchanged 2 means that no rule
    // applied.
    Dev()->nCopies = 2;
    struct Case {
        const char* name;
        std::function<void(testkit::Ui&, HWND)> act;
        WORD copies;
    };
    // The order is part of the test. The start number comes last because its rule changes the
    // copies to 6, which would hide the unchanged 2 that the two switches have to show.
    const Case cases[] = {
        {"date switch", [](testkit::Ui& ui, HWND d) { ui.Check(d, 2237); }, 2},
        {"page switch", [](testkit::Ui& ui, HWND d) { ui.Check(d, 2239); }, 2},
        {"start number", [](testkit::Ui& ui, HWND d) { ui.SetText(d, 2241, u"500"); }, 6},
    };
    struct Seen {
        LONG passes = -1;
        WORD copies = 0;
        bool on = false;
    };
    Seen seen[3];
    // Passes, copies and switch states are collected inside the dialog, because Cancel resets
    // them, and are judged afterwards under the name of their case.
    RunDateTimePage({[&](testkit::Ui& ui, HWND d) {
                        for (int i = 0; i < 3; i++) {
                            const LONG before = Passes();
                            cases[i].act(ui, d);
                            seen[i].passes = Passes() - before;
                            seen[i].copies = Dev()->nCopies;
                        }
                        seen[0].on = IsDlgButtonChecked(d, 2237) == BST_CHECKED;
                        seen[1].on = IsDlgButtonChecked(d, 2239) == BST_CHECKED;
                        // The third case has no switch of its own; the flag is set so that the
                        // common loop below can check the three cases alike.
                        seen[2].on = true;
                    }},
                    IDCANCEL);
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(seen[i].passes, 1);
        EXPECT_EQ(seen[i].copies, cases[i].copies);
        EXPECT_TRUE(seen[i].on) << "the switch stays on";
    }
}

// ---- Pictures ------------------------------------------------------------------------------------------

TEST_F(StampDialogTest, PicturesOfTheStampDialogs) {
    // Saves a picture of five dialogs as they open. Template 224 is also compared with its stored
    // picture; for the others just saving has to succeed.
    OpenWoPage();
    std::vector<int> pictured;
    ui_->OnOpen([&](HWND d, int templateId) {
        // Lets waiting messages, painting among them, be handled before the window is captured.
        ui_->Pump();
        const std::string path =
            std::string(USTART_PICTURE_DIR) + "/stamp_" + std::to_string(templateId) + ".png";
        EXPECT_TRUE(ui_->SaveWindowPng(d, path));
        if (templateId == 224) {
            std::string why;
            EXPECT_TRUE(
                testkit::Ui::MatchesGolden(ui_->WindowPicture(d), USTART_GOLDEN_DIR "/stamp_224.png", &why))
                << why;
        }
        // Recorded at opening, which is why 224 stands before the format dialog 2083 that is
        // nested in it. The final comparison also shows that no dialog was left out.
        pictured.push_back(templateId);
    });
    ui_->Script(2083, {}, IDCANCEL);
    RunDateTimePage({[&](testkit::Ui& ui, HWND d) { ui.ClickItem(d, 2060); }}, IDCANCEL);
    OpenStamp(193, 0, {}, IDCANCEL);
    OpenStamp(183, 2, {}, IDCANCEL);
    OpenStamp(2551, 0, {}, IDCANCEL);
    EXPECT_EQ(pictured, (std::vector<int>{224, 2083, 193, 183, 2551}));
}

} // namespace

// ---- The header/footer detail dialog ---------------------------------------------------------------------

namespace {

// A device list of 20,004 bytes: the count, then entries of 1,000 bytes.
std::vector<BYTE> DeviceList(int16_t count) {
    // The entries start at offset 4, so 20,004 bytes have room for 20 of them. The count is taken
    // as given and may exceed that room, as one test below does with 25.
    std::vector<BYTE> b(20004, 0);
    memcpy(b.data(), &count, 2);
    return b;
}
// Writes one entry at its fixed offsets; i counts from 0, so entry 2 belongs to device setting 3.
// The buffer is zeroed beforehand, which supplies the terminators. There are no length checks:
// texts have to fit before the next field, i must stay below 20, and hs and fs need four elements
// each.
void PutEntry(std::vector<BYTE>& b, int i, const std::string& state, const std::string& name,
              const std::string& date, const std::string& time, const std::string& header,
              std::vector<std::string> hs, const std::string& footer, std::vector<std::string> fs) {
    BYTE* e = b.data() + 4 + 1000 * i;
    auto put = [&](size_t at, const std::string& s) { memcpy(e + at, s.data(), s.size()); };
    put(0, state);
    put(34, name);
    put(360, date);
    put(392, time);
    put(424, header);
    put(712, footer);
    // The four header switches lie 32 bytes apart from offset 584 and end at 712, where the footer
    // text begins. The four footer switches follow the same spacing from 872.
    for (size_t s = 0; s < 4; s++) {
        put(584 + 32 * s, hs[s]);
        put(872 + 32 * s, fs[s]);
    }
}

// Reads the list view as rows of three texts: the name of the item, its header state and its
// footer state. The control fills a buffer the caller supplies, so a fresh zeroed one is used for
// each cell.
std::vector<std::vector<std::u16string>> Cells(HWND list) {
    std::vector<std::vector<std::u16string>> rows;
    const int n = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int r = 0; r < n; r++) {
        std::vector<std::u16string> row;
        for (int c = 0; c < 3; c++) {
            WCHAR t[128] = {};
            LVITEMW item{};
            item.iSubItem = c;
            item.pszText = t;
            item.cchTextMax = 128;
            SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(r), reinterpret_cast<LPARAM>(&item));
            row.push_back(t);
        }
        rows.push_back(row);
    }
    return rows;
}

} // namespace

// Fixture for the detail dialog, template 185, which the page opens with button 1162. A test
// either leaves the sheet without a device list or hands it one before the page is opened.
class HeaderFooterDialogTest : public StampDialogTest {
protected:
    // The sheet's fetched device list, as the page's view hook converts it when the page opens.
    void GiveDeviceList(std::vector<BYTE> list) {
        // The sheet stores a bare pointer to the bytes, so they are moved into a member that lives
        // as long as the test. A local vector would be gone by the time the page reads the list.
        list_ = std::move(list);
        PSHEETWORK w = UiGetSheetWork(sheetCore_->Ctx());
        SheetWork_Write<const BYTE*>(w, SHEETWORK_HEADERFOOTER, list_.data());
        SheetWork_Write<DWORD>(w, SHEETWORK_HEADERFOOTER_SIZE, static_cast<DWORD>(list_.size()));
        // Marks the list as fetched. With this flag an empty list shows empty cells; without it
        // the cells read "unknown".
        SheetWork_SetInt(w, SHEETWORK_HF_DEVICE, 1);
    }
    // Works like the runner for the date/time dialog: the script is queued first and runs when the
    // click opens template 185.
    void RunDetail(std::vector<testkit::UiAction> actions, int end) {
        ui_->Script(185, std::move(actions), end);
        ui_->ClickItem(page_, 1162);
        ui_->Pump();
    }
    std::u16string D(const char* key) { return src_.Text("Dlg_HeaderFooterEdit", key); }
    std::vector<BYTE> list_;
};

// Without a fetched list the five item names are still there, but neither header nor footer can be
// stated. The page's Apply button is expected to be enabled after OK.
TEST_F(HeaderFooterDialogTest, BeforeAnyFetchEveryCellIsUnknownAndReflectIsHidden) {
    Dev()->bHeadFooter = 1;
    OpenWoPage();
    std::vector<std::vector<std::u16string>> cells;
    bool reflectShown = true;
    RunDetail({[&](testkit::Ui&, HWND d) {
                  cells = Cells(GetDlgItem(d, 2245));
                  reflectShown = IsWindowVisible(GetDlgItem(d, 2582)) != FALSE;
              }},
              IDOK);
    ASSERT_EQ(cells.size(), 5u);
    const char* rows[] = {"HFE_Detail_String", "HFE_Detail_DateTime", "HFE_Detail_SerialNum",
                          "HFE_Detail_JobNum", "HFE_Detail_UserName"};
    for (size_t r = 0; r < 5; r++) {
        EXPECT_EQ(cells[r][0], D(rows[r]));
        EXPECT_EQ(cells[r][1], D("HFE_Detail_Unknown"));
        EXPECT_EQ(cells[r][2], D("HFE_Detail_Unknown"));
    }
    EXPECT_FALSE(reflectShown) << "the printer offers no device web service";
    EXPECT_TRUE(ApplyEnabled());
}

// The shipped Q8450N gives its machine a device web-service version.
class VersionedMachineHeaderFooterTest : public HeaderFooterDialogTest {
protected:
    // The pair is the text to find and its replacement. The line that opens group Q8440N is part
    // of the searched text, so the version line lands at the end of the group before it.
    std::vector<std::pair<std::string, std::string>> DescriptionEdits() override {
        return {{"    item EncryptionKey \"QX8400\"\n  group Q8440N",
                 "    item EncryptionKey \"QX8400\"\n    item VXLKVersion \"4.5\"\n  group Q8440N"}};
    }
};

TEST_F(VersionedMachineHeaderFooterTest, AMachineWithAWebServiceVersionShowsReflect) {
    Dev()->bHeadFooter = 1;
    OpenWoPage();
    bool reflectShown = false;
    RunDetail({[&](testkit::Ui&, HWND d) { reflectShown = IsWindowVisible(GetDlgItem(d, 2582)) != FALSE; }},
              IDOK);
    EXPECT_TRUE(reflectShown) << "the selected machine's description gives version 4.5";
}

// Reflect resolves the printer's host address into the sheet before it asks the printer (here no web-service
// client is installed, so the fetch fails and nothing else changes).
TEST_F(VersionedMachineHeaderFooterTest, ReflectResolvesThePrintersHostIntoTheSheetFirst) {
    PDEVOPTION opt = UiGetDevOption(sheetCore_->Ctx());
    ASSERT_NE(opt, nullptr);
    opt->nDestCustomize = 2;
    // sizeof of the literal includes its terminator, so the address ends correctly whatever the
    // field held before.
    memcpy(opt->szHostAddress, u"10.0.0.9", sizeof(u"10.0.0.9"));
    Dev()->bHeadFooter = 1;
    OpenWoPage();
    PSHEETWORK w = UiGetSheetWork(sheetCore_->Ctx());
    // The address was already resolved once when the page opened. Changing the option afterwards
    // is what makes a second resolution by Reflect visible.
    ASSERT_STREQ(w->szPrinterHost, "10.0.0.9");
    memcpy(opt->szHostAddress, u"10.0.0.77", sizeof(u"10.0.0.77")); // the address changed since
    RunDetail({[&](testkit::Ui& ui, HWND d) { ui.ClickItem(d, 2582); }}, IDOK);
    EXPECT_STREQ(w->szPrinterHost, "10.0.0.77");
}

TEST_F(HeaderFooterDialogTest, TheChosenDeviceSettingsTableAndAnEntryThatIsOff) {
    // The count of 25 is more than the 20 entries the buffer can hold. The dialog still has to
    // show entries 2 and 3 as they were written.
    std::vector<BYTE> list = DeviceList(25);
    PutEntry(list, 2, "On", "Office", "Date4", "Time2", "Quarterly", {"On", "", "On", ""}, "Footnote",
             {"", "On", "", "On"});
    // This entry is off although its header switches say "On". The state of the entry wins: its
    // cells read off, and its list row keeps the built-in text instead of the name "Spare".
    PutEntry(list, 3, "Off", "Spare", "", "", "", {"On", "On", "On", "On"}, "", {"", "", "", ""});
    GiveDeviceList(list);
    Dev()->bHeadFooter = 1;
    Dev()->nHFE_DevSetting = 3;
    OpenWoPage();
    std::vector<std::vector<std::u16string>> on, off;
    std::u16string row3, row4;
    RunDetail({[&](testkit::Ui& ui, HWND d) {
                  // The header switches are on at positions 0 and 2 and show as serial number and
                  // user name; the footer switches at 1 and 3 show as date and job number.
                  on = Cells(GetDlgItem(d, 2245));
                  WCHAR t[64] = {};
                  SendDlgItemMessageW(d, 2244, CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(t));
                  row3 = t;
                  SendDlgItemMessageW(d, 2244, CB_GETLBTEXT, 3, reinterpret_cast<LPARAM>(t));
                  row4 = t;
                  // Choosing row 3 stores setting 4 and refills the table from entry 3, so the
                  // cells are read again after it.
                  ui.Select(d, 2244, 3);
                  off = Cells(GetDlgItem(d, 2245));
              }},
              IDOK);
    ASSERT_EQ(on.size(), 5u);
    EXPECT_EQ(on[0][1], u"Quarterly");
    EXPECT_EQ(on[0][2], u"Footnote");
    // Date key 4 is date format id 3, time key 2 time format id 2, as the format dialog builds the text.
    const std::u16string d3 = src_.Text("DateFormat", "DateFormat_DDMYYYY"),
                         t2 = src_.Text("TimeFormat", "TimeFormat_HHMM");
    EXPECT_EQ(on[1][1], D("HFE_Detail_OFF")) << "the header prints no date";
    EXPECT_EQ(on[1][2], d3.substr(1, d3.size() - 2) + u" " + t2.substr(1, t2.size() - 2));
    EXPECT_EQ(on[2][1], D("HFE_Detail_ON"));
    EXPECT_EQ(on[2][2], D("HFE_Detail_OFF"));
    EXPECT_EQ(on[3][2], D("HFE_Detail_ON"));
    EXPECT_EQ(on[4][1], D("HFE_Detail_ON"));
    EXPECT_EQ(row3, u"Office");
    EXPECT_EQ(row4, src_.Text("HFE_SelectDevSetting", "HFE_DevSetting04"));
    for (size_t r = 0; r < off.size(); r++)
        for (size_t c = 1; c < 3; c++)
            EXPECT_EQ(off[r][c], D("HFE_Detail_OFF")) << r << " " << c;
    EXPECT_EQ(V(Dev()->nHFE_DevSetting), 4);
}

// The page's wide layout lists the settings beside the header/footer switch: the printer's names, the
// document's setting chosen, a choice stored, the list governed by the switch and refreshed by the dialog.
TEST_F(HeaderFooterDialogTest, TheWideLayoutsSettingsListShowsThePrintersNamesAndStoresTheChoice) {
    // Only entry 2 is filled, so row 2 must show the printer's name while row 1 falls back to the
    // text of the sources.
    std::vector<BYTE> list = DeviceList(3);
    PutEntry(list, 2, "On", "Office", "Date1", "", "", {"", "", "", ""}, "", {"", "", "", ""});
    GiveDeviceList(list);
    Dev()->bHeadFooter = 1;
    Dev()->nHFE_DevSetting = 3;
    OpenPage(104, "Prc_DocWOProc");
    auto text = [&](int i) {
        WCHAR t[64] = {};
        SendDlgItemMessageW(page_, 2116, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(t));
        return std::u16string(t);
    };
    auto selected = [&] { return SendDlgItemMessageW(page_, 2116, CB_GETCURSEL, 0, 0); };
    EXPECT_EQ(SendDlgItemMessageW(page_, 2116, CB_GETCOUNT, 0, 0), 20);
    EXPECT_EQ(text(2), u"Office");
    EXPECT_EQ(text(1), src_.Text("HFE_SelectDevSetting", "HFE_DevSetting02"));
    EXPECT_EQ(selected(), 2);
    EXPECT_TRUE(Enabled(2116));
    // Filling the list and selecting the current setting must not count as a change made by the
    // user; Apply becomes available after the choice below.
    EXPECT_FALSE(ApplyEnabled());
    ui_->Pump();
    EXPECT_TRUE(ui_->SaveWindowPng(page_, std::string(USTART_PICTURE_DIR) + "/wo_104_hfsettings.png"));
    // Rows count from 0 and settings from 1, so row 5 is stored as setting 6.
    ui_->Select(page_, 2116, 5);
    EXPECT_EQ(V(Dev()->nHFE_DevSetting), 6);
    EXPECT_TRUE(ApplyEnabled());
    ui_->Check(page_, 1202, false);
    EXPECT_FALSE(Enabled(2116)) << "header/footer off";
    ui_->Check(page_, 1202, true);
    EXPECT_TRUE(Enabled(2116));
    RunDetail({[&](testkit::Ui& ui, HWND d) { ui.Select(d, 2244, 3); }}, IDOK);
    EXPECT_EQ(V(Dev()->nHFE_DevSetting), 4);
    EXPECT_EQ(selected(), 3) << "the dialog's choice is shown in the list";
}

// The page has to keep a setting it cannot show: nothing is selected, and opening the page does
// not write a valid number over the 99.
TEST_F(HeaderFooterDialogTest, TheWideLayoutsSettingsListSelectsNothingForASettingOfNoRow) {
    Dev()->bHeadFooter = 1;
    Dev()->nHFE_DevSetting = 99;
    OpenPage(104, "Prc_DocWOProc");
    EXPECT_EQ(SendDlgItemMessageW(page_, 2116, CB_GETCOUNT, 0, 0), 20);
    EXPECT_EQ(SendDlgItemMessageW(page_, 2116, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(V(Dev()->nHFE_DevSetting), 99);
}

// A fetched list with a count of 0 is different from no fetch at all: the header and footer cells
// are empty, where the unfetched case shows the "unknown" text.
TEST_F(HeaderFooterDialogTest, AFetchedEmptyListLeavesEveryCellEmpty) {
    GiveDeviceList(DeviceList(0));
    Dev()->bHeadFooter = 1;
    OpenWoPage();
    std::vector<std::vector<std::u16string>> cells;
    RunDetail({[&](testkit::Ui&, HWND d) { cells = Cells(GetDlgItem(d, 2245)); }}, IDOK);
    ASSERT_EQ(cells.size(), 5u);
    for (const auto& row : cells) {
        EXPECT_FALSE(row[0].empty());
        EXPECT_EQ(row[1], u"");
        EXPECT_EQ(row[2], u"");
    }
}

TEST_F(HeaderFooterDialogTest, ASettingOfNoRowRefusesOkOnTheListAndCancelRestoresEveryByte) {
    Dev()->bHeadFooter = 1;
    Dev()->nHFE_DevSetting = 99;
    OpenWoPage();
    const std::vector<BYTE> before = Bytes();
    HWND focus = nullptr, list = nullptr;
    LRESULT sel = 0;
    RunDetail({[&](testkit::Ui& ui, HWND d) {
                  sel = SendDlgItemMessageW(d, 2244, CB_GETCURSEL, 0, 0);
                  ui.ClickItem(d, IDOK);
                  focus = GetFocus();
                  list = GetDlgItem(d, 2244);
                  // Two more changes after the refused OK, so that Cancel has something to take
                  // back and the byte comparison is not trivially true.
                  ui.Check(d, 2247, false);
                  ui.Select(d, 2255, 3);
              }},
              IDCANCEL);
    EXPECT_EQ(sel, CB_ERR);
    EXPECT_EQ(focus, list);
    EXPECT_EQ(memcmp(before.data(), Dev(), OEMDEV_SIZE), 0);
}

TEST_F(HeaderFooterDialogTest, PicturesBeforeAndAfterAFetch) {
    Dev()->bHeadFooter = 1;
    OpenWoPage();
    ui_->OnOpen([&](HWND d, int templateId) {
        // The hook is called for whichever dialog opens, so other templates are passed over before
        // a picture is taken.
        if (templateId != 185)
            return;
        ui_->Pump();
        std::string why;
        EXPECT_TRUE(ui_->SaveWindowPng(d, std::string(USTART_PICTURE_DIR) + "/hf_185_unknown.png"));
        EXPECT_TRUE(testkit::Ui::MatchesGolden(ui_->WindowPicture(d), USTART_GOLDEN_DIR "/hf_185.png", &why))
            << why;
    });
    RunDetail({}, IDCANCEL);
}

TEST_F(HeaderFooterDialogTest, PictureWithAFetchedList) {
    std::vector<BYTE> list = DeviceList(2);
    // An entry with both texts and some switches on, so the saved picture shows a table with mixed
    // states.
    PutEntry(list, 0, "On", "Office", "Date1", "Time1", "Quarterly", {"On", "On", "", ""}, "Footnote",
             {"", "On", "On", ""});
    GiveDeviceList(list);
    Dev()->bHeadFooter = 1;
    OpenWoPage();
    ui_->OnOpen([&](HWND d, int templateId) {
        if (templateId == 185) {
            ui_->Pump();
            EXPECT_TRUE(ui_->SaveWindowPng(d, std::string(USTART_PICTURE_DIR) + "/hf_185_fetched.png"));
        }
    });
    RunDetail({}, IDCANCEL);
}

namespace {

// The first row of the setting list as the detail dialog of the current sheet shows it.
std::u16string FirstSettingRow(testkit::Ui* ui, HWND page) {
    // Looks at the list through a real opening of the dialog and leaves with Cancel, so asking for
    // the name does not change the record.
    std::u16string row;
    ui->Script(185, {[&](testkit::Ui&, HWND d) {
                   WCHAR t[64] = {};
                   SendDlgItemMessageW(d, 2244, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(t));
                   row = t;
               }},
               IDCANCEL);
    ui->ClickItem(page, 1162);
    ui->Pump();
    return row;
}

} // namespace

// Two queues with different device lists are opened one after the other in the same process. The
// setting names are expected to belong to the printer, while the panel icon depends on a list
// given to the current sheet.
TEST_F(HeaderFooterDialogTest, EachPrinterKeepsTheSettingNamesAndPanelIconsOfItsOwnList) {
    testkit::PrinterSetup second = Installed();
    // The second queue is a copy of the installed one with its own name and no port name, so the
    // two differ as printers but not in their model.
    second.printerName = u"ORVANTE Q8450N Lab";
    second.portName.clear();
    std::string message;
    ASSERT_EQ(testkit::InstallPrinter(second, &message), 0u) << message;
    HANDLE lab = nullptr;
    std::u16string labName = testkit::QueueNameOf(second);
    ASSERT_TRUE(OpenPrinterW(labName.data(), &lab, nullptr));
    // Replaces the sheet with a new one on the given printer. The old window goes first, then the
    // new record gets its handle and defaults, and the list is handed over before the page opens
    // and reads it. A null list stands for a sheet that has fetched nothing.
    auto reopen = [&](HANDLE printer, std::vector<BYTE>* list) {
        if (sheet_) {
            DestroyWindow(sheet_);
            sheet_ = nullptr;
        }
        sheetCore_ = std::make_unique<sheettest::CoreSheet>();
        sheetCore_->record.Put<HANDLE>(UDCCTX_PRINTER_HANDLE, printer);
        sheetCore_->record.Put<DWORD>(UDCCTX_MAY_CHANGE, 1);
        ASSERT_NE(GetDefaultOEMDev(probe_, GetCmnDcData(), CoreDev(), admin_), nullptr);
        Dev()->bHeadFooter = 1;
        if (list)
            GiveDeviceList(*list);
        OpenWoPage();
    };
    std::vector<BYTE> office = DeviceList(1);
    PutEntry(office, 0, "On", "Office", "Date1", "", "", {"On", "", "", ""}, "", {"", "", "", ""});
    std::vector<BYTE> labList = DeviceList(1);
    PutEntry(labList, 0, "On", "Lab", "Date1", "", "", {"", "", "", ""}, "", {"", "", "", "On"});

    // The header/footer cell of the settings panel: header only (11136) for Office, footer only (11134)
    // for Lab, as each printer's own entry says.
    auto panelIcon = [&]() -> int {
        typedef INT(WINAPI * PFN_PANELCELLS)(LPCPROPSHEETPAGEW, const OEMDEV*, VIEWPANELCELL*);
        auto cellsOf = reinterpret_cast<PFN_PANELCELLS>(GetProcAddress(probe_, "Probe_PanelCells"));
        EXPECT_NE(cellsOf, nullptr);
        VIEWPANELCELL cells[VIEWPANEL_MAX_CELLS] = {};
        // The export fills at most the array given here and returns how many cells it used. The
        // wanted cell is the one at row 2, column 4; -1 means it was not among them.
        const INT n = cellsOf ? cellsOf(sheetCore_->Ctx(), Dev(), cells) : 0;
        for (INT i = 0; i < n; i++)
            if (cells[i].nRow == 2 && cells[i].nColumn == 4)
                return cells[i].awImage[0];
        return -1;
    };
    // Chooses the first entry and turns the document's own header and footer printing off, so the
    // icon follows the entry of the printer.
    auto oneSetting = [&] {
        Dev()->nHFE_DevSetting = 1;
        Dev()->bHFE_PrintHeader = 0;
        Dev()->bHFE_PrintFooter = 0;
    };
    reopen(admin_, &office);
    EXPECT_EQ(FirstSettingRow(ui_.get(), page_), u"Office");
    oneSetting();
    EXPECT_EQ(panelIcon(), 11136);
    reopen(lab, &labList);
    EXPECT_EQ(FirstSettingRow(ui_.get(), page_), u"Lab");
    oneSetting();
    EXPECT_EQ(panelIcon(), 11134);
    // The first printer's sheet, opened again without a fetch, still names its own setting; its panel,
    // with no fetch of this sheet, shows the plain "on" icon (11138) and not the other printer's.
    reopen(admin_, nullptr);
    EXPECT_EQ(FirstSettingRow(ui_.get(), page_), u"Office");
    oneSetting();
    EXPECT_EQ(panelIcon(), 11138);
    // The window goes before the printer handle is closed, and the member is cleared so that it is
    // not destroyed a second time.
    DestroyWindow(sheet_);
    sheet_ = nullptr;
    ClosePrinter(lab);
}

// ---- What the owner-drawn items draw -----------------------------------------------------------------

namespace {

// An owner-drawn combo item of 200 x h pixels on a memory bitmap, drawn as an unselected whole item.
struct ItemCanvas {
    // A new memory DC holds a one-pixel monochrome bitmap. A bitmap compatible with the screen is
    // therefore selected into it, so the drawn colours can be read back pixel by pixel.
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap;
    HGDIOBJ old;
    DRAWITEMSTRUCT dis{};
    explicit ItemCanvas(int h) {
        HDC screen = GetDC(nullptr);
        bitmap = CreateCompatibleBitmap(screen, 200, h);
        ReleaseDC(nullptr, screen);
        old = SelectObject(dc, bitmap);
        dis.CtlType = ODT_COMBOBOX;
        dis.itemID = 0;
        dis.itemAction = ODA_DRAWENTIRE;
        dis.hDC = dc;
        dis.rcItem = {0, 0, 200, h};
    }
    ~ItemCanvas() {
        // A bitmap cannot be deleted while it is selected into a DC, so the old one is put back
        // first. The struct owns both handles and must not be copied.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
};

// Builds a list row as raw bytes at the offsets of OPTLISTITEM, the form in which an owner-drawn
// item gets it through itemData. The text is two bytes a character, and the zeros behind it end
// it, so it must be shorter than its field.
std::vector<BYTE> Row(LONG id, const std::u16string& text) {
    std::vector<BYTE> row(146, 0);
    memcpy(row.data() + offsetof(OPTLISTITEM, szKey), "Row", 3);
    memcpy(row.data() + offsetof(OPTLISTITEM, nId), &id, sizeof(id));
    memcpy(row.data() + offsetof(OPTLISTITEM, szText), text.data(), text.size() * 2);
    return row;
}

// The destination of the masked picture: the first StretchBlt with SRCAND (the mask), then the picture's
// SRCINVERT at the same place. {-1, -1} when the calls are not there.
POINT MaskedBlt(const std::vector<std::string>& calls, int size) {
    // The last call cannot be a mask with a picture after it, so it is not tried. Writing the
    // bound as i + 1 also keeps an empty list from wrapping below zero. `size` picks out the
    // wanted picture, 16 for a swatch and 32 for a position cell.
    for (size_t i = 0; i + 1 < calls.size(); i++) {
        int x = 0, y = 0, w = 0, h = 0;
        if (sscanf(calls[i].c_str(), "StretchBlt(%d,%d,%d,%d,", &x, &y, &w, &h) != 4 || w != size ||
            h != size || calls[i].find("0x8800c6") == std::string::npos)
            continue;
        for (size_t j = i + 1; j < calls.size(); j++) {
            char expect[64];
            // Rebuilds the start of the call from the numbers just read, so the second blit has to
            // match the position and size of the mask exactly. rfind with position 0 tests for a
            // prefix.
            snprintf(expect, sizeof(expect), "StretchBlt(%d,%d,%d,%d,", x, y, w, h);
            if (calls[j].rfind(expect, 0) == 0 && calls[j].find("0x660046") != std::string::npos)
                return {x, y};
        }
    }
    return {-1, -1};
}

// Every pixel of the drawn cell as the mask and picture give it over the background: (background AND mask)
// XOR picture, the picture's cell starting at row `top` of its bitmap.
void ExpectMaskedCell(const testkit::Picture& drawn, POINT at, int size, UINT picture, UINT mask, int top,
                      COLORREF background) {
    HBITMAP hp = LoadBitmapW(GetImgResInst(), MAKEINTRESOURCEW(picture));
    HBITMAP hm = LoadBitmapW(GetImgResInst(), MAKEINTRESOURCEW(mask));
    ASSERT_NE(hp, nullptr) << picture;
    ASSERT_NE(hm, nullptr) << mask;
    // The pixels are copied out first, so the bitmaps can be deleted straight away.
    const testkit::Picture p = testkit::Snapshot(hp), m = testkit::Snapshot(hm);
    DeleteObject(hp);
    DeleteObject(hm);
    int wrong = 0;
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            // Where the mask is white the AND keeps the background, and a black picture pixel
            // leaves it so under XOR. Where the mask is black the AND gives 0 and the picture's
            // own colour comes through.
            const COLORREF expect = (background & m.At(x, top + y)) ^ p.At(x, top + y);
            // Wrong pixels are counted and reported as one number, so a misplaced cell gives a
            // single failure and not one for each of its pixels.
            wrong += drawn.At(at.x + x, at.y + y) != expect;
        }
    EXPECT_EQ(wrong, 0) << "bitmap " << picture << " row " << top;
}

// Recording lasts as long as rec exists, so the result covers the calls made by `draw` alone.
std::vector<std::string> Record(const std::function<void()>& draw) {
    testkit::GdiRecording rec;
    draw();
    return rec.Calls();
}

} // namespace

TEST_F(StampDialogTest, ColourItemsDrawTheSwatchOfTheirIdThroughTheSwatchMask) {
    // The drawing code and ExpectMaskedCell both load their bitmaps through this instance, so it
    // is set before anything is drawn and reset at the end.
    SetImgResInst(module_); // the image library the fixture loaded
    struct Case {
        LONG id;
        UINT other;
        UINT swatch; // 0: none
    };
    // Magenta, black, and an id of no colour: black in the stamp dialogs, nothing in the header/footer's.
    for (const Case& c : {Case{6, STAMP_SWATCH_BLACK, 1071}, Case{1, STAMP_SWATCH_BLACK, 1068},
                          Case{9, STAMP_SWATCH_BLACK, 1068}, Case{9, 0, 0}, Case{4, 0, 1067}}) {
        SCOPED_TRACE(testing::Message() << "id " << c.id << ", other " << c.other);
        ItemCanvas item(20);
        const std::vector<BYTE> row = Row(c.id, u"Colour");
        item.dis.itemData = reinterpret_cast<ULONG_PTR>(row.data());
        // The second argument decides what an id without a colour gets: id 9 is drawn with swatch
        // 1068 when it is STAMP_SWATCH_BLACK and without a swatch when it is 0.
        const auto calls = Record([&] { Stamp_DrawColorListItem(&item.dis, c.other); });
        const POINT at = MaskedBlt(calls, 16);
        if (c.swatch == 0) {
            EXPECT_EQ(at.x, -1) << "no swatch";
            continue;
        }
        ASSERT_GE(at.x, 0);
        ExpectMaskedCell(testkit::Snapshot(item.dc), at, 16, c.swatch, 1063, 0, GetSysColor(COLOR_WINDOW));
    }
    SetImgResInst(nullptr);
}

TEST_F(StampDialogTest, APositionItemDrawsTheCellOfItsIdAndItsText) {
    SetImgResInst(module_);
    ItemCanvas item(32);
    const std::vector<BYTE> row = Row(4, u"Left");
    item.dis.itemData = reinterpret_cast<ULONG_PTR>(row.data());
    const auto calls = Record([&] { Stamp_DrawPositionComboItem(nullptr, &item.dis); });
    const POINT at = MaskedBlt(calls, 32);
    ASSERT_GE(at.x, 0);
    // Position 4: cell (4 - 1) * 2 = 6 of the strip, 32 pixels a cell.
    ExpectMaskedCell(testkit::Snapshot(item.dc), at, 32, 1064, 1065, 6 * 32, GetSysColor(COLOR_WINDOW));
    bool text = false;
    for (const std::string& c : calls)
        text = text || (c.rfind("ExtTextOutW", 0) == 0 && c.find(",Left") != std::string::npos);
    EXPECT_TRUE(text);
    SetImgResInst(nullptr);
}

TEST_F(HeaderFooterDialogTest, ASettingOfThePrintersListIsDrawnWithAStar) {
    std::vector<BYTE> list = DeviceList(3);
    PutEntry(list, 2, "On", "Office", "Date1", "", "", {"", "", "", ""}, "", {"", "", "", ""});
    GiveDeviceList(list);
    // Loads the list directly, without opening a page, so the rows exist when they are fetched
    // below.
    Hf_LoadDeviceList(nullptr, sheetCore_->Ctx());
    DWORD cb = 0;
    const BYTE* rows = Hf_GetDevSettingRows(sheetCore_->Ctx(), &cb);
    ASSERT_NE(rows, nullptr);
    for (int r : {2, 1}) {
        ItemCanvas item(16);
        // cb is the size of one row as the library reports it, so row r starts r * cb bytes in.
        // Row 2 comes from the printer's entry and gets the star; row 1 is a built-in setting and
        // gets none.
        item.dis.itemData = reinterpret_cast<ULONG_PTR>(rows + r * cb);
        const auto calls = Record([&] { Dlg_DrawIconComboItem(nullptr, &item.dis); });
        std::string text;
        for (const std::string& c : calls)
            if (c.rfind("ExtTextOutW", 0) == 0)
                text = c.substr(c.find(',', c.find(',', c.find(',') + 1) + 1) + 1);
        text.pop_back(); // the closing parenthesis
        EXPECT_EQ(text, r == 2 ? "*Office" : Ascii(src_.Text("HFE_SelectDevSetting", "HFE_DevSetting02")));
    }
}

namespace {

// Fixture for real fetches: an emulated printer answers from a state file in its folder, and the
// sheet has a zeroed buffer for the answer. The fetched flag is left alone, so the list counts as
// not fetched until a printer has answered.
class HeaderFooterFetchTest : public HeaderFooterDialogTest {
protected:
    void SetUp() override {
        HeaderFooterDialogTest::SetUp();
        device_ = testkit::EmulatedPrinterFolder("q8450n");
        std::filesystem::create_directories(device_);
        // Sized once here, since the sheet keeps a pointer to these bytes. Resizing the vector
        // later could move them and leave the sheet with a stale address.
        buffer_.assign(HFDEV_LIST_SIZE, 0);
        PSHEETWORK w = UiGetSheetWork(sheetCore_->Ctx());
        SheetWork_Write<const BYTE*>(w, SHEETWORK_HEADERFOOTER, buffer_.data());
        SheetWork_Write<DWORD>(w, SHEETWORK_HEADERFOOTER_SIZE, static_cast<DWORD>(buffer_.size()));
        // The printer reached at its address, and asked on its own.
        PDEVOPTION dev = UiGetDevOption(sheetCore_->Ctx());
        ASSERT_NE(dev, nullptr);
        dev->nDestCustomize = 2;
        dev->nAutoAcquisition = 1;
        const std::u16string host = u"127.0.0.1";
        std::copy(host.begin(), host.end(), dev->szHostAddress);
    }
    // The printer's web-service client beside the build.
    void PrepareFolder() override {
        // The base SetUp calls this before it loads the build, so the client library is already
        // beside it when the first fetch needs it.
        ASSERT_TRUE(testkit::CopyHostFile(testkit::DriverDir() + "/WDRX7T_O.DLL", folder_ + "/WDRX7T_O.DLL"));
    }
    // Replaces the whole state file. The temporary stream closes at the end of the statement, so
    // the next fetch reads the complete text. Until a test calls this, the printer does not
    // answer.
    void Device(const std::string& text) { std::ofstream(device_ + "/state", std::ios::binary) << text; }
    std::string device_;
    std::vector<BYTE> buffer_;
};

// The fields follow the order of PutEntry: state, name, date, time, header text, four header
// switches, footer text, four footer switches. Here the first header switch alone is on.
const char kOfficeDevice[] =
    "ADDRESS=127.0.0.1\n"
    "HEADERFOOTER=On;Office;Date1;Time1;Quarterly;On;Off;Off;Off;Footnote;Off;Off;Off;Off\n";

} // namespace

TEST_F(HeaderFooterFetchTest, SwitchingTheStampOnFetchesThePrintersListOnce) {
    Device(kOfficeDevice);
    Dev()->bHeadFooter = 0;
    OpenWoPage();
    ui_->Check(page_, 1202);
    EXPECT_TRUE(winplat::user::MessageBoxes().empty()) << "silent";
    EXPECT_NE(SheetWork_GetInt(UiGetSheetWork(sheetCore_->Ctx()), SHEETWORK_HF_DEVICE), 0);
    // Off and on again: the list is not asked for a second time.
    Device("ADDRESS=127.0.0.1\nHEADERFOOTER=On;Other\n");
    // The state file names a different setting by now, so a second fetch would show up as a
    // changed first row. "Office" in the list proves that the first answer is still in use.
    ui_->Check(page_, 1202, false);
    ui_->Check(page_, 1202, true);
    std::vector<std::vector<std::u16string>> cells;
    std::u16string row;
    RunDetail({[&](testkit::Ui&, HWND d) {
                  cells = Cells(GetDlgItem(d, 2245));
                  WCHAR t[64] = {};
                  SendDlgItemMessageW(d, 2244, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(t));
                  row = t;
              }},
              IDCANCEL);
    EXPECT_EQ(row, u"Office");
    ASSERT_EQ(cells.size(), 5u);
    EXPECT_EQ(cells[0][1], u"Quarterly");
    EXPECT_EQ(cells[4][1], D("HFE_Detail_ON"));
}

// A silent fetch that no printer answers leaves the list unfetched: the next switching on asks again, and
// that answer is the list the stamp's dialog shows.
TEST_F(HeaderFooterFetchTest, ASilentFetchThatFailedIsAskedAgainAtTheNextSwitchingOn) {
    Dev()->bHeadFooter = 0;
    OpenWoPage();
    ui_->Check(page_, 1202);
    // The failed fetch does not hold the switch back: the stamp is on, no message appears, and
    // just the fetched flag stays 0.
    EXPECT_EQ(Dev()->bHeadFooter, 1);
    EXPECT_TRUE(winplat::user::MessageBoxes().empty()) << "silent";
    EXPECT_EQ(SheetWork_GetInt(UiGetSheetWork(sheetCore_->Ctx()), SHEETWORK_HF_DEVICE), 0);
    // The printer can answer from here on. The stamp has to go off and on once more, because it is
    // the switching on that asks.
    Device(kOfficeDevice);
    ui_->Check(page_, 1202, false);
    ui_->Check(page_, 1202, true);
    EXPECT_TRUE(winplat::user::MessageBoxes().empty());
    EXPECT_NE(SheetWork_GetInt(UiGetSheetWork(sheetCore_->Ctx()), SHEETWORK_HF_DEVICE), 0);
    std::u16string row;
    RunDetail({[&](testkit::Ui&, HWND d) {
                  WCHAR t[64] = {};
                  SendDlgItemMessageW(d, 2244, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(t));
                  row = t;
              }},
              IDCANCEL);
    EXPECT_EQ(row, u"Office");
}

TEST_F(HeaderFooterFetchTest, ReflectThatFailsChangesNothingAndOneThatSucceedsKeepsTheSetting) {
    Dev()->bHeadFooter = 1;
    // The printer's answer describes a single setting, so the third one is outside it. The choice
    // must survive the fetch even though the printer has nothing to show for it.
    Dev()->nHFE_DevSetting = 3;
    OpenWoPage();
    std::vector<std::vector<std::u16string>> failed, fetched;
    std::u16string rowAfterFailure, rowAfterFetch;
    LRESULT selected = -1;
    RunDetail({[&](testkit::Ui&, HWND d) {
                  // No printer answers: a message, and the dialog as it was.
                  SendMessageW(d, WM_COMMAND, 2582, 0);
                  failed = Cells(GetDlgItem(d, 2245));
                  WCHAR t[64] = {};
                  SendDlgItemMessageW(d, 2244, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(t));
                  rowAfterFailure = t;
                  Device(kOfficeDevice);
                  // The same command as before the state file was written, now with an answer
                  // waiting. It is sent straight to the dialog as WM_COMMAND, because the Reflect
                  // button is hidden for the shipped model.
                  SendMessageW(d, WM_COMMAND, 2582, 0);
                  fetched = Cells(GetDlgItem(d, 2245));
                  SendDlgItemMessageW(d, 2244, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(t));
                  rowAfterFetch = t;
                  selected = SendDlgItemMessageW(d, 2244, CB_GETCURSEL, 0, 0);
              }},
              IDOK);
    EXPECT_FALSE(winplat::user::MessageBoxes().empty()) << "the failed fetch is reported";
    EXPECT_EQ(rowAfterFailure, src_.Text("HFE_SelectDevSetting", "HFE_DevSetting01"));
    ASSERT_EQ(failed.size(), 5u);
    EXPECT_EQ(failed[0][1], D("HFE_Detail_Unknown"));
    EXPECT_EQ(rowAfterFetch, u"Office");
    EXPECT_EQ(selected, 2) << "the third setting stays chosen";
    ASSERT_EQ(fetched.size(), 5u);
    // After a fetch the cells state that the setting is off; before it, the same cells read
    // "unknown".
    EXPECT_EQ(fetched[0][1], D("HFE_Detail_OFF")) << "setting 3 is not in the printer's list";
    EXPECT_EQ(V(Dev()->nHFE_DevSetting), 3);
}

// A Reflect the printer does not answer keeps the list fetched before: the page's next opening loads it
// again.
TEST_F(HeaderFooterFetchTest, AFailedReflectKeepsTheListFetchedBeforeForTheNextOpening) {
    Device(kOfficeDevice);
    Dev()->bHeadFooter = 0;
    OpenWoPage();
    ui_->Check(page_, 1202);
    ASSERT_NE(SheetWork_GetInt(UiGetSheetWork(sheetCore_->Ctx()), SHEETWORK_HF_DEVICE), 0);
    // A copy of the answer, since buffer_ is the memory the sheet points to and a failing fetch
    // could write into it.
    const std::vector<BYTE> fetched = buffer_;
    // Without its state file the printer no longer answers, so the Reflect below fails.
    std::filesystem::remove(device_ + "/state");
    RunDetail({[&](testkit::Ui&, HWND d) { SendMessageW(d, WM_COMMAND, 2582, 0); }}, IDCANCEL);
    EXPECT_FALSE(winplat::user::MessageBoxes().empty()) << "the failed fetch is reported";
    winplat::user::ClearMessageBoxes();
    EXPECT_TRUE(buffer_ == fetched) << "the sheet's list buffer is as the last answer left it";
    // The library's own load, as the page's view hook runs it at the next opening.
    auto load = reinterpret_cast<PFN_PROBE_LOADDEVICELIST>(GetProcAddress(probe_, "Probe_LoadDeviceList"));
    ASSERT_NE(load, nullptr);
    // Runs after the failed Reflect, so the names can come back only if the sheet's buffer and its
    // fetched state were left as they were.
    load(page_, sheetCore_->Ctx());
    std::u16string row;
    RunDetail({[&](testkit::Ui&, HWND d) {
                  WCHAR t[64] = {};
                  SendDlgItemMessageW(d, 2244, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(t));
                  row = t;
              }},
              IDCANCEL);
    EXPECT_EQ(row, u"Office");
    EXPECT_EQ(Hf_IsDeviceListEmpty(sheetCore_->Ctx()), 0);
}
