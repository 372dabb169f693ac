// The date/time/page stamp dialog in the forms other models' descriptions select (the full form with its
// colours, covers and page-number sample; the short form with its skipped pages) and the header/footer
// detail dialog's distribution-number form, each opened from the Watermark/Overlay page's button of a
// model compiled from the shipped sources with that one line changed. Settings are read back from the
// sheet's record; expected texts come from the description's sources.
#include "page_sheet_fixture.hpp"

#include <drvdefaults.h>
#include <drvrecords.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "startup/uniglobals.h"

namespace {

using Edits = std::vector<std::pair<std::string, std::string>>;

// Each pair is a line as the shipped description has it and the text that replaces it. kFull,
// kShort2 and kShort3 all start from the same TYPE4 line, so a model takes one of them at most;
// the pairs below change other lines and can be added to it.
const std::pair<std::string, std::string> kFull = {"pair DateTimePage_DlgType \"TYPE4\"",
                                                   "pair DateTimePage_DlgType \"TYPE1\""};
const std::pair<std::string, std::string> kShort2 = {"pair DateTimePage_DlgType \"TYPE4\"",
                                                     "pair DateTimePage_DlgType \"TYPE2\""};
const std::pair<std::string, std::string> kShort3 = {"pair DateTimePage_DlgType \"TYPE4\"",
                                                     "pair DateTimePage_DlgType \"TYPE3\""};
// With TYPE1 the full form shows the start number edit 2241; as shipped it shows the sample and
// its button, 2548 to 2550, in that place.
const std::pair<std::string, std::string> kTypedStart = {"pair PageNumberType \"TYPE2\"",
                                                         "pair PageNumberType \"TYPE1\""};
const std::pair<std::string, std::string> kNoColors = {"pair DateTimePageColor \"TypeColor\"",
                                                       "pair DateTimePageColor \"Disable\""};
// Makes the page's button 1162 open template 223, where the shipped line gives template 185.
const std::pair<std::string, std::string> kDistNumber = {"pair HeaderFooter_DlgType \"TYPE1\"",
                                                         "pair HeaderFooter_DlgType \"TYPE2\""};

// EXPECT_EQ binds its arguments to references. Passing a record field through V hands it a plain
// copy of the same type, not a reference into the record.
template <typename T> T V(T v) {
    return v;
}

// Gives at most 127 characters, and longer text is cut. The buffer starts zeroed, so a call that
// writes nothing yields an empty string.
std::u16string TextOf(HWND h) {
    WCHAR text[128] = {};
    GetWindowTextW(h, text, 128);
    return text;
}

// Narrows each UTF-16 unit to one char, which is enough for failure messages but loses anything
// outside ASCII. Comparisons use the wide strings.
std::string Ascii(const std::u16string& s) {
    return std::string(s.begin(), s.end());
}

class DtpFormsTest : public ustart::PageSheetTest {
protected:
    // Builds the model, loads it, fills the record with the model's defaults and then opens the
    // page; each step needs the one before. An ASSERT that fails here returns from Open only, and
    // the calling test runs on.
    void Open(const Edits& edits) {
        ASSERT_TRUE(ustart::CompileShippedWithAll(folder_, edits));
        LoadProbe();
        MakeCoreRecord();
        ASSERT_NE(GetDefaultOEMDev(probe_, GetCmnDcData(), CoreDev(), admin_), nullptr);
        // Copied before the two switches below are set, so defaults_ holds the values the model
        // itself gives. Tests of the Default button and of refilled edits compare with it.
        memcpy(&defaults_, CoreDev(), sizeof(defaults_));
        // The stamps on, so the page's buttons are enabled.
        Dev()->DateTimePageNo.bDateTime = 1;
        Dev()->bHeadFooter = 1;
        OpenPage(190, "Prc_DocWOProc");
    }
    POEMDEV Dev() { return CoreDev(); }
    // Returns a copy, so it stays as it was while a dialog writes to the live record. Tests
    // compare it with the record afterwards to prove that Cancel restored every byte.
    std::vector<BYTE> Bytes() {
        const BYTE* p = reinterpret_cast<const BYTE*>(Dev());
        return std::vector<BYTE>(p, p + OEMDEV_SIZE);
    }
    // The dialog the page's date/time/page button opens, expected with template `templateId`.
    void RunDtp(int templateId, std::vector<testkit::UiAction> actions, int end) {
        // A disabled button would open nothing, and the script queued below would be left unused.
        ASSERT_TRUE(Enabled(2115));
        // The script has to be queued before the click, because the dialog opens and is worked
        // through during the click and the pump. When this method returns the dialog is closed, so
        // the caller can read the record and whatever the actions captured.
        ui_->Script(templateId, std::move(actions), end);
        ui_->ClickItem(page_, 2115);
        ui_->Pump();
    }
    // Works only on a model compiled with kDistNumber, because it expects template 223. Tests that
    // need the shipped form queue template 185 themselves.
    void RunHf(std::vector<testkit::UiAction> actions, int end) {
        ASSERT_TRUE(Enabled(1162));
        ui_->Script(223, std::move(actions), end);
        ui_->ClickItem(page_, 1162);
        ui_->Pump();
    }
    // The sheet of the model compiled with the edits, the one opened before (if any) closed first.
    void Reopen(const Edits& edits) {
        // A null probe_ means that no sheet is open yet, as on the first turn of a test's loop.
        if (probe_) {
            // The window goes first, while the libraries that supply its code and templates are
            // still loaded. The pointers are then cleared, so that Open starts from an empty
            // state.
            DestroyWindow(sheet_);
            sheet_ = nullptr;
            FreeLibrary(templates_);
            FreeLibrary(probe_);
            templates_ = probe_ = nullptr;
        }
        Open(edits);
    }
    // A stamp dialog as its opener opens it (the probe build's export), with the actions in it.
    void OpenStamp(int templateId, BYTE target, std::vector<testkit::UiAction> actions = {},
                   int end = IDCANCEL) {
        // GetProcAddress gives an untyped address, so this signature must match the export
        // exactly. A change of the export's parameters has to be repeated here, as the compiler
        // cannot notice a mismatch.
        typedef INT_PTR(WINAPI * PFN_OPENSTAMP)(INT, BYTE, HWND, LPCPROPSHEETPAGEW);
        auto open = reinterpret_cast<PFN_OPENSTAMP>(GetProcAddress(probe_, "Probe_OpenStampDialog"));
        ASSERT_NE(open, nullptr);
        ui_->Script(templateId, std::move(actions), end);
        open(templateId, target, page_, sheetCore_->Ctx());
    }
    std::u16string D(const char* key) { return src_.Text("Dlg_DateTimePageEdit", key); }
    // A "%d to %d" text with the two numbers.
    static std::u16string Format(std::u16string t, int a, int b) {
        // Each turn replaces the first "%d" still left, so the numbers go in from left to right:
        // "%d to %d" with 1 and 9999 becomes "1 to 9999". A text with fewer marks ends the loop
        // early and the remaining number is dropped.
        for (int v : {a, b}) {
            const size_t at = t.find(u"%d");
            if (at == std::u16string::npos)
                break;
            const std::string n = std::to_string(v);
            t.replace(at, 2, std::u16string(n.begin(), n.end()));
        }
        return t;
    }
    // Expects exactly one message box since the list was last cleared, so a second warning fails
    // as surely as a missing one. The range text only has to occur somewhere in the message, which
    // leaves room for other words around it.
    void ExpectOneRangeBox(const char* key, int a, int b) {
        const auto boxes = winplat::user::MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, src_.Text("MessageStr", "MSG_001"));
        const std::u16string tail = Format(src_.Text("MessageStr", key), a, b);
        EXPECT_NE(boxes[0].text.find(tail), std::u16string::npos) << Ascii(boxes[0].text);
        EXPECT_NE(boxes[0].flags & MB_ICONWARNING, 0u);
        // Emptied so that a later check in the same test sees only the boxes raised after this
        // point.
        winplat::user::ClearMessageBoxes();
    }
    // IsWindowVisible also needs every parent to be visible, so this is meaningful only from an
    // action, while the dialog is on screen. On below likewise needs a dialog that still exists.
    static bool Shown(HWND d, int id) { return IsWindowVisible(GetDlgItem(d, id)) != FALSE; }
    static bool On(HWND d, int id) { return IsWindowEnabled(GetDlgItem(d, id)) != FALSE; }
    static int Count(HWND d, int id) {
        return static_cast<int>(SendDlgItemMessageW(d, id, CB_GETCOUNT, 0, 0));
    }

    // The record as the model's defaults fill it, taken in Open before any test changes a field.
    OEMDEV defaults_{};
    ustart::SourceText src_;
};

// ---- Which form, which controls ------------------------------------------------------------------------

// What each description gives: the template, the controls shown and hidden, the cover or skip list and the
// start page's range as its label shows it.
TEST_F(DtpFormsTest, EachModelGetsItsFormWithItsControlsListsAndRanges) {
    struct Case {
        const char* name;
        Edits edits;
        int templateId;
        std::set<int> shown, hidden;
        const char* coverSection; // the rows of 1051
        // The upper end of the range in label 1390. It is 9999 for the type 2 short form and 99999
        // in the other rows.
        int startMax;
    };
    // The sets name only the controls that tell the forms apart; an id in neither set is not
    // checked. Without colours, for example, 2064 and 2080 must go while the position lists 2066
    // and 2082 stay.
    const std::vector<Case> cases = {
        {"full form, start number in the sample dialog",
         {kFull},
         2055,
         {2058, 2059, 2060, 2064, 2066, 2548, 2549, 2550, 2077, 2080, 2082},
         {1606, 2241, 1378, 1392},
         "DPE_PageNumPrintCover",
         99999},
        {"full form, start number typed",
         {kFull, kTypedStart},
         2055,
         {1606, 2241, 1378, 1392, 2064, 2080},
         {2548, 2549, 2550},
         "DPE_PageNumPrintCover",
         99999},
        {"full form without colours",
         {kFull, kNoColors},
         2055,
         {2066, 2082},
         {2063, 2064, 2079, 2080},
         "DPE_PageNumPrintCover",
         99999},
        {"short form, type 2",
         {kShort2},
         191,
         {2238, 2240, 2241, 1051, 2573},
         {},
         "DPE_PageNumSkipPages",
         9999},
        {"short form, type 3",
         {kShort3},
         191,
         {2238, 2240, 2241, 1051, 2573},
         {},
         "DPE_PageNumSkipPages",
         99999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (probe_) {
            DestroyWindow(sheet_);
            sheet_ = nullptr;
            FreeLibrary(templates_);
            FreeLibrary(probe_);
            templates_ = probe_ = nullptr;
        }
        Open(c.edits);
        // Starts at a number no case expects, so a dialog that never opens fails the comparison.
        // The -1 in covers does the same for actions that never run.
        int opened = 0;
        std::set<int> shown, hidden;
        int covers = -1;
        std::u16string range, coverFirst;
        ui_->OnOpen([&](HWND, int templateId) { opened = templateId; });
        RunDtp(c.templateId, {[&](testkit::Ui&, HWND d) {
                   // Only ids that behave as expected are collected. Comparing whole sets
                   // afterwards makes a failure show which ids are missing, where a single flag
                   // would not.
                   for (int id : c.shown)
                       if (Shown(d, id))
                           shown.insert(id);
                   for (int id : c.hidden)
                       if (!Shown(d, id))
                           hidden.insert(id);
                   covers = Count(d, 1051);
                   range = TextOf(GetDlgItem(d, 1390));
                   WCHAR t[64] = {};
                   SendDlgItemMessageW(d, 1051, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(t));
                   coverFirst = t;
               }},
               IDCANCEL);
        // The hook holds a reference to this turn's local variable, so it must be removed before
        // the turn ends and another dialog can open.
        ui_->OnOpen(nullptr);
        EXPECT_EQ(opened, c.templateId);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(hidden, c.hidden);
        const bool cover = std::string(c.coverSection) == "DPE_PageNumPrintCover";
        // Both forms use list id 1051 with different contents: two rows of covers in the full
        // form, three rows of skipped pages in the short one.
        EXPECT_EQ(covers, cover ? 2 : 3);
        EXPECT_EQ(coverFirst, cover ? src_.Text(c.coverSection, "DPE_PageNumPrintFBCover")
                                    : src_.Text(c.coverSection, "DPE_PageNumSkipNoPages"));
        EXPECT_EQ(range, Format(D("DPE_PageNumStartPageRange"), 1, c.startMax)) << Ascii(range);
    }
}

// ---- The full form -------------------------------------------------------------------------------------

TEST_F(DtpFormsTest, TheFullFormStoresColoursAtOnceAndEveryListAtOk) {
    Open({kFull, kTypedStart});
    std::u16string cut;
    DWORD selStart = 99, selEnd = 99;
    SHORT colorAtOnce = 0;
    // Each of these starts as the opposite of what is expected below, so an action that never ran
    // cannot pass.
    bool coverWhileTicked = false, coverWhileUnticked = true, colorBeforePages = true;
    RunDtp(2055, {[&](testkit::Ui& ui, HWND d) {
               // Read before 2239 is ticked, while page numbers are still off as the defaults
               // leave them.
               colorBeforePages = On(d, 2080);
               ui.Check(d, 2239);
               // The edit cuts its text at the first character that is not a digit and puts the
               // caret at the end: "12a3" becomes "12", with the selection from 2 to 2.
               ui.SetText(d, 2240, u"12a3");
               cut = TextOf(GetDlgItem(d, 2240));
               SendDlgItemMessageW(d, 2240, EM_GETSEL, reinterpret_cast<WPARAM>(&selStart),
                                   reinterpret_cast<LPARAM>(&selEnd));
               ui.SetText(d, 2241, u"7");
               // The full form stores the row plus one: row 5 is stored as 6 here, and row 8 of
               // list 2066 as 9 below.
               ui.Select(d, 2080, 5); // magenta
               // Read while the dialog is still open, which shows that the colour reaches the
               // record at the selection and does not wait for OK.
               colorAtOnce = Dev()->DateTimePageNo.nPN_PrintNumColor;
               ui.Select(d, 2064, 1); // red
               ui.Select(d, 2066, 8); // bottom right
               ui.Select(d, 2082, 2); // top right
               ui.Select(d, 2238, 1); // first page only
               ui.Check(d, 2077, true);
               ui.Select(d, 1051, 1); // back cover
               coverWhileTicked = On(d, 1051);
               ui.Check(d, 2077, false);
               coverWhileUnticked = On(d, 1051);
               // Ticked again so that OK stores both the switch as 1 and the chosen row 1 as 2.
               ui.Check(d, 2077, true);
           }},
           IDOK);
    EXPECT_FALSE(colorBeforePages) << "page numbers off: their colour is disabled";
    EXPECT_EQ(cut, u"12");
    EXPECT_EQ(selStart, 2u);
    EXPECT_EQ(selEnd, 2u);
    EXPECT_EQ(colorAtOnce, 6);
    EXPECT_TRUE(coverWhileTicked);
    EXPECT_FALSE(coverWhileUnticked) << "unticking the covers disables their list at once";
    const DATETIMEPAGENO& d = Dev()->DateTimePageNo;
    EXPECT_EQ(V(d.bPageNo), 1);
    EXPECT_EQ(V(d.nPN_StartPage), 12);
    EXPECT_EQ(V(d.nPN_StartNum), 7);
    EXPECT_EQ(V(d.nPN_PrintNumColor), 6);
    EXPECT_EQ(V(d.nDT_Color), 2);
    EXPECT_EQ(V(d.nDT_Position), 9);
    EXPECT_EQ(V(d.nPN_PrintNumPos), 3);
    EXPECT_EQ(V(d.nDT_PagetoPrint), 2);
    EXPECT_EQ(V(d.bPN_PrintCoverCK), 1);
    EXPECT_EQ(V(d.nPN_PrintCover), 2);
    EXPECT_TRUE(ApplyEnabled());
}

// A printer on the monochrome driver offers no stamp colour: the colour lists of the full form and of the
// header/footer dialog are disabled, the other lists stay.
TEST_F(DtpFormsTest, AMonoDriverDisablesTheColourListsOfTheStampDialogs) {
    Open({kFull, kTypedStart});
    // With page numbers off, list 2080 would be disabled on any driver, and the first result could
    // not be all true.
    Dev()->DateTimePageNo.bPageNo = 1;
    // Opens and cancels both dialogs and returns six flags in a fixed order: 2064, 2080, 2066 and
    // 2082 from the stamp form, then 2255 and 2253 from the header/footer form.
    auto states = [&] {
        std::vector<bool> v;
        RunDtp(2055, {[&](testkit::Ui&, HWND d) {
                   for (int id : {2064, 2080, 2066, 2082})
                       v.push_back(On(d, id));
               }},
               IDCANCEL);
        ui_->Script(185, {[&](testkit::Ui&, HWND d) {
                        for (int id : {2255, 2253})
                            v.push_back(On(d, id));
                    }},
                    IDCANCEL);
        ui_->ClickItem(page_, 1162);
        ui_->Pump();
        return v;
    };
    EXPECT_EQ(states(), std::vector<bool>(6, true));
    HANDLE mono = AddPrinter(u"ORVANTE Q8450N Mono", u"ORVANTE Q8450N PCL XL Mono");
    ASSERT_NE(mono, nullptr);
    // Only the handle in the sheet's record is exchanged; the page stays open. The new result
    // therefore shows that the dialogs look at the printer each time they open.
    sheetCore_->record.Put<HANDLE>(UDCCTX_PRINTER_HANDLE, mono);
    // The colour lists 2064, 2080 and 2255 turn false, while 2066, 2082 and 2253 keep their state.
    EXPECT_EQ(states(), (std::vector<bool>{false, false, true, true, false, true}));
    sheetCore_->record.Put<HANDLE>(UDCCTX_PRINTER_HANDLE, admin_);
}

// Covers both branches of OK with edit 2240 empty. With page numbers on, a warning appears and the
// focus returns to the edit; with them off, the edit is refilled silently. The dialog stays open
// in both, so the script still has to cancel it.
TEST_F(DtpFormsTest, AnEmptyStartPageIsRefusedWithPageNumbersOnAndRefilledWithThemOff) {
    Open({kFull, kTypedStart});
    const std::vector<BYTE> before = Bytes();
    HWND focus = nullptr, edit = nullptr;
    RunDtp(2055, {[&](testkit::Ui& ui, HWND d) {
               ui.Check(d, 2239);
               // This colour is written to the record at once, so Cancel has a real change to undo
               // when the bytes are compared.
               ui.Select(d, 2080, 3);
               ui.SetText(d, 2240, u"");
               ui.ClickItem(d, IDOK);
               // The focus has to be read inside the action, because the dialog and its edit are
               // gone once the script ends.
               focus = GetFocus();
               edit = GetDlgItem(d, 2240);
           }},
           IDCANCEL);
    ExpectOneRangeBox("MSG_097", 1, 99999);
    EXPECT_EQ(focus, edit);
    EXPECT_EQ(memcmp(before.data(), Dev(), OEMDEV_SIZE), 0) << "Cancel puts every byte back";

    // Cancel has put page numbers back to off. The record now holds 40, yet the refill is expected
    // from defaults_, so the edit returns to the model's default and not to the number last
    // stored.
    Dev()->DateTimePageNo.nPN_StartPage = 40;
    std::u16string refilled;
    RunDtp(2055, {[&](testkit::Ui& ui, HWND d) {
               ui.SetText(d, 2240, u"");
               ui.ClickItem(d, IDOK);
               refilled = TextOf(GetDlgItem(d, 2240));
           }},
           IDCANCEL);
    EXPECT_TRUE(winplat::user::MessageBoxes().empty());
    const std::string n = std::to_string(V(defaults_.DateTimePageNo.nPN_StartPage));
    EXPECT_EQ(refilled, std::u16string(n.begin(), n.end()));
}

// Without kTypedStart the number belongs to the dialog behind button 2550. The 55 put into the
// hidden edit must be lost, and the 12 entered in the sample dialog must be what the record holds
// after OK.
TEST_F(DtpFormsTest, TheSampleDialogSetsTheStartNumberAndTheHiddenEditIsNeverRead) {
    Open({kFull});
    Dev()->DateTimePageNo.nPN_PrintCover = 1; // a row of the cover list
    std::u16string sample;
    // Queued before the outer dialog runs, because this one opens from inside the outer script, at
    // the click on 2550. The template id decides which script serves which dialog.
    ui_->Script(2551, {[&](testkit::Ui& ui, HWND d) {
                    // The format is stored as the row itself, 4, without the one that the colour
                    // and position lists add. Chapter 3 and start number 12 then give the sample
                    // "3-12".
                    ui.Select(d, 2553, 4);
                    ui.SetText(d, 2555, u"3");
                    ui.SetText(d, 2241, u"12");
                }},
                IDOK);
    RunDtp(2055, {[&](testkit::Ui& ui, HWND d) {
               ui.Check(d, 2239);
               ui.SetText(d, 2241, u"55"); // hidden: the sample dialog owns the number
               ui.ClickItem(d, 2550);
               sample = TextOf(GetDlgItem(d, 2549));
           }},
           IDOK);
    EXPECT_EQ(V(Dev()->DateTimePageNo.nPN_StartNum), 12);
    EXPECT_EQ(V(Dev()->DateTimePageNo.nPN_ChapterNum), 3);
    EXPECT_EQ(V(Dev()->DateTimePageNo.bPN_PageNumFormat), 4);
    EXPECT_EQ(sample, u"3-12") << "the sample shown again after the sample dialog's OK";
}

// Fills the record with values of two kinds and presses Default, then OK. The first three, date
// format, number format and chapter, must survive; the others must return to what defaults_ holds.
TEST_F(DtpFormsTest, DefaultResetsTheStampsAndKeepsTheFormatAndStyle) {
    Open({kFull, kTypedStart});
    Dev()->DPE_DateTime.wDateFormat = 3;
    Dev()->DateTimePageNo.bPN_PageNumFormat = 4;
    Dev()->DateTimePageNo.nPN_ChapterNum = 9;
    Dev()->DateTimePageNo.nPN_PrintNumColor = 5;
    Dev()->DateTimePageNo.nDT_Position = 4;
    Dev()->DateTimePageNo.bPN_PrintCoverCK = 0;
    Dev()->DateTimePageNo.nPN_StartNum = 33;
    RunDtp(2055, {[&](testkit::Ui& ui, HWND d) { ui.ClickItem(d, 1032); }}, IDOK);
    const DATETIMEPAGENO& d = Dev()->DateTimePageNo;
    const DATETIMEPAGENO& s = defaults_.DateTimePageNo;
    EXPECT_EQ(V(Dev()->DPE_DateTime.wDateFormat), 3);
    EXPECT_EQ(V(d.bPN_PageNumFormat), 4);
    EXPECT_EQ(V(d.nPN_ChapterNum), 9);
    EXPECT_EQ(V(d.nPN_PrintNumColor), V(s.nPN_PrintNumColor));
    EXPECT_EQ(V(d.nDT_Position), V(s.nDT_Position));
    EXPECT_EQ(V(d.bPN_PrintCoverCK), V(s.bPN_PrintCoverCK));
    EXPECT_EQ(V(d.nPN_StartNum), V(s.nPN_StartNum)) << "typed here: reset too";
    // Open switched this field on after the copy was taken, so the comparison shows that Default
    // also undoes a switch set from outside the dialog.
    EXPECT_EQ(V(d.bDateTime), V(s.bDateTime));
}

// ---- The short form ------------------------------------------------------------------------------------

TEST_F(DtpFormsTest, TheShortFormStoresTheSkippedPagesAndNoCoverSwitch) {
    Open({kShort2});
    // Set beforehand so that the 0 expected at the end shows OK in this form clearing a switch it
    // has no control for.
    Dev()->DateTimePageNo.bPN_PrintCoverCK = 1;
    HWND focus = nullptr, edit = nullptr;
    bool labelOff = true, labelOn = false;
    RunDtp(191, {[&](testkit::Ui& ui, HWND d) {
               labelOff = On(d, 2573);
               ui.Check(d, 2239);
               labelOn = On(d, 2573) && On(d, 1051);
               // The short form stores the row itself, so row 2 is expected as 2, where the full
               // form would store 3.
               ui.Select(d, 1051, 2); // first and last pages
               ui.SetText(d, 2241, u"");
               ui.ClickItem(d, IDOK);
               focus = GetFocus();
               edit = GetDlgItem(d, 2241);
               // The highest number type 2 allows. The check below finds a single box, the one for
               // the empty edit, so 9999 was accepted without a warning.
               ui.SetText(d, 2241, u"9999");
           }},
           IDOK);
    ExpectOneRangeBox("MSG_098", 1, 9999);
    EXPECT_EQ(focus, edit);
    EXPECT_FALSE(labelOff) << "page numbers off: the skip list's label is disabled with it";
    EXPECT_TRUE(labelOn);
    EXPECT_EQ(V(Dev()->DateTimePageNo.nPN_PrintCover), 2);
    EXPECT_EQ(V(Dev()->DateTimePageNo.bPN_PrintCoverCK), 0);
    EXPECT_EQ(V(Dev()->DateTimePageNo.nPN_StartNum), 9999);
}

} // namespace

// ---- The hook ids ---------------------------------------------------------------------------------------

namespace {

// With a device library that takes the initialisation of hook id 191, the form keeps its template's caption
// where the dialog offers 191 (type 2) and is relabelled where it offers 2055 (type 3 shows template 191 all
// the same).
class DtpHookTest : public DtpFormsTest {
protected:
    // The base SetUp runs first because the copy goes into the fixture's folder, and the library
    // must be in place before a test opens a sheet from there.
    void SetUp() override {
        DtpFormsTest::SetUp();
        ASSERT_TRUE(testkit::CopyHostFile(testkit::TestLibDir() + "/ustart_ddtake/WDRX7T_D.DLL",
                                          folder_ + "/WDRX7T_D.DLL"));
    }
    // The dialog ids the device library was offered WM_INITDIALOG with since the last call.
    std::vector<int> Offered() {
        // If the sheet has already loaded this library, the call returns the same module with one
        // more reference, so the ids reported are those the sheet's own dialogs offered.
        // FreeLibrary below gives back just that extra reference.
        HMODULE d = LoadLibraryW(testkit::WinPath(folder_ + "/WDRX7T_D.DLL").c_str());
        EXPECT_NE(d, nullptr);
        typedef INT(WINAPI * PFN_OFFERED)(INT*, INT);
        auto offered =
            d ? reinterpret_cast<PFN_OFFERED>(GetProcAddress(d, "DDTake_OfferedDialogIds")) : nullptr;
        EXPECT_NE(offered, nullptr);
        INT ids[64] = {};
        // A failed load or lookup gives an empty list; the expectations above have already
        // recorded the failure.
        const INT n = offered ? offered(ids, 64) : 0;
        if (d)
            FreeLibrary(d);
        return std::vector<int>(ids, ids + n);
    }
};

// Each dialog offers the device library its own hook id, whatever template it shows.
TEST_F(DtpHookTest, EachStampDialogOffersTheDeviceLibraryItsHookId) {
    struct Case {
        const char* name;
        Edits edits;
        std::function<void()> open;
        int hookId;
    };
    // In these rows the hook id equals the template id, except for the date and time format
    // dialog, which shows template 2083 and offers 151.
    const std::vector<Case> cases = {
        {"numbering/date/time/page (template 224)", {}, [this] { RunDtp(224, {}, IDCANCEL); }, 224},
        {"date and time format (template 2083)", {}, [this] { OpenStamp(2083, 2); }, 151},
        {"page number start", {}, [this] { OpenStamp(2551, 0); }, 2551},
        {"numbering", {}, [this] { OpenStamp(193, 0); }, 193},
        {"share number", {}, [this] { OpenStamp(183, 2); }, 183},
        {"header/footer detail",
         {},
         [this] {
             // Written out here because RunHf expects template 223, while this model keeps the
             // shipped form with template 185.
             ASSERT_TRUE(Enabled(1162));
             ui_->Script(185, {}, IDCANCEL);
             ui_->ClickItem(page_, 1162);
             ui_->Pump();
         },
         185},
        {"header/footer distribution number", {kDistNumber}, [this] { RunHf({}, IDCANCEL); }, 223},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reopen(c.edits);
        Offered(); // what the page was offered
        c.open();
        // Exactly one id is expected, so offering the template's id in addition to the hook id
        // would fail too.
        EXPECT_EQ(Offered(), std::vector<int>{c.hookId});
    }
}

// Both types show template 191, so only the hook id tells them apart. The test library takes 191,
// which leaves type 2 without the form's own initialisation; type 3 offers 2055, is not taken and
// gets its texts from the description.
TEST_F(DtpHookTest, TypeTwoOffersHookId191AndTypeThree2055) {
    for (const auto& [edit, taken] : {std::pair{kShort2, true}, std::pair{kShort3, false}}) {
        SCOPED_TRACE(edit.second);
        Reopen({edit});
        std::u16string caption, label;
        RunDtp(191, {[&](testkit::Ui&, HWND d) {
                   caption = TextOf(d);
                   label = TextOf(GetDlgItem(d, 2239));
               }},
               IDCANCEL);
        // Taken means that nothing relabelled the form: the caption is the template's own and
        // label 2239 is still empty.
        EXPECT_EQ(caption, taken ? u"Date / Time / Page Edit" : D("Dlg_DateTimePageEdit"));
        EXPECT_EQ(label, taken ? u"" : D("DPE_PageNumber"));
    }
}

} // namespace

// ---- The numbering dialog's lists ----------------------------------------------------------------------

namespace {

// The description's two switches hide the type list and the colour list with their labels; the density
// list is hidden in every form and never filled.
TEST_F(DtpFormsTest, TheNumberingDialogHidesTheListsItsDescriptionSwitchesOff) {
    const std::pair<std::string, std::string> kNoType = {"pair NumberDlg_Type \"Enable\"",
                                                         "pair NumberDlg_Type \"Disable\""};
    const std::pair<std::string, std::string> kNoColor = {"pair NumberDlg_Color \"Enable\"",
                                                          "pair NumberDlg_Color \"Disable\""};
    struct Case {
        const char* name;
        Edits edits;
        std::set<int> shown, hidden;
    };
    // Each row splits the same seven ids between shown and hidden. 1708 is shown in every row, and
    // 2341 and 2342 are hidden in every row.
    const std::vector<Case> cases = {
        {"shipped", {}, {1705, 1706, 1717, 1039, 1708}, {2341, 2342}},
        {"no type list", {kNoType}, {1717, 1039, 1708}, {1705, 1706, 2341, 2342}},
        {"no colour list", {kNoColor}, {1705, 1706, 1708}, {1717, 1039, 2341, 2342}},
        {"neither", {kNoType, kNoColor}, {1708}, {1705, 1706, 1717, 1039, 2341, 2342}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reopen(c.edits);
        std::set<int> shown, hidden;
        // Not 0, because an empty list is the expected result and an action that never ran must
        // not look like one.
        int density = -1;
        OpenStamp(193, 0, {[&](testkit::Ui&, HWND d) {
                      // Ids are sorted by what is really on screen, whichever set they came from,
                      // so one wrong control lands in the other set and shows up in both
                      // comparisons.
                      for (int id : c.shown)
                          (Shown(d, id) ? shown : hidden).insert(id);
                      for (int id : c.hidden)
                          (Shown(d, id) ? shown : hidden).insert(id);
                      density = Count(d, 2342);
                  }});
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(hidden, c.hidden);
        EXPECT_EQ(density, 0);
    }
}

} // namespace

// ---- The preset mark ------------------------------------------------------------------------------------

namespace {

// OK in a stamp dialog makes the sheet's preset "Untitled" (its name cleared); Cancel keeps it.
TEST_F(DtpFormsTest, OkInAStampDialogMarksThePresetUntitledAndCancelKeepsIt) {
    struct Case {
        const char* name;
        Edits edits;
        // Called only after Reopen, so the captured fixture already holds the model compiled for
        // this case.
        std::function<void()> run;
        bool untitled;
    };
    const std::vector<Case> cases = {
        {"numbering/date/time/page OK", {}, [this] { RunDtp(224, {}, IDOK); }, true},
        {"numbering/date/time/page Cancel", {}, [this] { RunDtp(224, {}, IDCANCEL); }, false},
        {"date/time/page (full form) OK",
         {kFull},
         [this] {
             Dev()->DateTimePageNo.nPN_PrintCover = 1; // a row of the form's cover list
             RunDtp(2055, {}, IDOK);
         },
         true},
        {"distribution number OK",
         {kDistNumber},
         [this] { RunHf({[](testkit::Ui& ui, HWND d) { ui.Select(d, 2255, 3); }}, IDOK); },
         true},
        {"distribution number Cancel", {kDistNumber}, [this] { RunHf({}, IDCANCEL); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reopen(c.edits);
        const BYTE kind = Dev()->nPresetKind;
        // The mark OK leaves is kind 3, so starting from 3 would make OK and Cancel look the same.
        ASSERT_NE(kind, 3) << "a preset is selected when the page opens";
        // Gives the name a first character, so that clearing it is visible even if the preset had
        // no name.
        Dev()->szPresetName[0] = u'P';
        c.run();
        EXPECT_EQ(V(Dev()->nPresetKind), c.untitled ? 3 : kind);
        EXPECT_EQ(Dev()->szPresetName[0], c.untitled ? u'\0' : u'P');
    }
}

} // namespace

// ---- The distribution-number form of the header/footer detail dialog -------------------------------------

namespace {

// Starts with a stored colour that matches no row of list 2255. The list opens without a
// selection, the first OK is refused with the focus on the list, and the OK that ends the script
// succeeds once a row is chosen.
TEST_F(DtpFormsTest, TheDistributionNumberFormStoresItsChoicesAndRefusesAColourOfNoRow) {
    Open({kDistNumber});
    Dev()->nHFE_TextColor = 9;
    HWND focus = nullptr, list = nullptr;
    LRESULT sel = 0;
    std::u16string number;
    RunHf({[&](testkit::Ui& ui, HWND d) {
              sel = SendDlgItemMessageW(d, 2255, CB_GETCURSEL, 0, 0);
              number = TextOf(GetDlgItem(d, 2250));
              ui.ClickItem(d, IDOK);
              focus = GetFocus();
              list = GetDlgItem(d, 2255);
              ui.Check(d, 2247, true);
              ui.Check(d, 2248, false);
              ui.Select(d, 2253, 1);
              // Row 3 is stored as 4, the row plus one.
              ui.Select(d, 2255, 3);
          }},
          IDOK);
    EXPECT_EQ(sel, CB_ERR);
    EXPECT_EQ(focus, list);
    WCHAR expect[16] = {};
    // A digit setting of 0 pads the number with zeros to eight places, so 25 would read 00000025.
    // With any other setting it appears without padding.
    wsprintfW(expect, V(defaults_.bHFE_Digit) == 0 ? u"%08d" : u"%d", V(defaults_.dwHFE_StartNumber));
    EXPECT_EQ(number, std::u16string(expect));
    EXPECT_EQ(V(Dev()->bHFE_PrintHeader), 1);
    EXPECT_EQ(V(Dev()->bHFE_PrintFooter), 0);
    EXPECT_EQ(V(Dev()->nHFE_TextColor), 4);
    EXPECT_TRUE(ApplyEnabled());
}

// The three fields set here have no control in this form. Cancel must leave them and all other
// bytes alone, while Default followed by OK must reset them as well.
TEST_F(DtpFormsTest, TheDistributionNumberFormsDefaultAlsoResetsWhatItDoesNotShowAndCancelEveryByte) {
    Open({kDistNumber});
    Dev()->nHFE_DevSetting = 7;
    Dev()->nHFE_HeaderPos = 3;
    Dev()->nHFE_FooterPos = 3;
    const std::vector<BYTE> before = Bytes();
    RunHf({[&](testkit::Ui& ui, HWND d) {
              // Inverts whatever state the box has, so that Cancel has a change to undo whatever
              // the default is.
              ui.Check(d, 2247, !IsDlgButtonChecked(d, 2247));
              ui.Select(d, 2255, 2);
          }},
          IDCANCEL);
    EXPECT_EQ(memcmp(before.data(), Dev(), OEMDEV_SIZE), 0);
    RunHf({[&](testkit::Ui& ui, HWND d) { ui.ClickItem(d, 1032); }}, IDOK);
    EXPECT_EQ(V(Dev()->nHFE_DevSetting), V(defaults_.nHFE_DevSetting));
    EXPECT_EQ(V(Dev()->nHFE_HeaderPos), V(defaults_.nHFE_HeaderPos));
    EXPECT_EQ(V(Dev()->nHFE_FooterPos), V(defaults_.nHFE_FooterPos));
}

// ---- Pictures ------------------------------------------------------------------------------------------

TEST_F(DtpFormsTest, PicturesOfTheFullFormAndTheDistributionNumberForm) {
    // The two edits change different lines, so one model can show both forms.
    Open({kFull, kDistNumber});
    Dev()->DateTimePageNo.nPN_PrintCover = 1;
    ui_->OnOpen([&](HWND d, int templateId) {
        // Lets pending messages, painting among them, finish before the picture is taken.
        ui_->Pump();
        const std::string name = "stamp_" + std::to_string(templateId);
        // Saved before the comparison, so the actual picture is there to look at when the match
        // below fails.
        EXPECT_TRUE(ui_->SaveWindowPng(d, std::string(USTART_PICTURE_DIR) + "/" + name + ".png"));
        std::string why;
        EXPECT_TRUE(
            testkit::Ui::MatchesGolden(ui_->WindowPicture(d), USTART_GOLDEN_DIR "/" + name + ".png", &why))
            << why;
    });
    RunDtp(2055, {}, IDCANCEL);
    RunHf({}, IDCANCEL);
}

TEST_F(DtpFormsTest, PictureOfTheShortForm) {
    Open({kShort3});
    ui_->OnOpen([&](HWND d, int) {
        ui_->Pump();
        // This picture is only saved and not compared with a golden one, so a changed look does
        // not fail the test.
        EXPECT_TRUE(ui_->SaveWindowPng(d, std::string(USTART_PICTURE_DIR) + "/stamp_191.png"));
    });
    RunDtp(191, {}, IDCANCEL);
}

} // namespace
