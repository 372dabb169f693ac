// The User Defined Paper dialog as the user meets it: opened from the Basics page's size combos, typed
// into, switched between millimetres and inches, confirmed and cancelled, on a model whose user width runs
// from 139.4 to 431.8 mm. The expected texts and values are worked out here from those limits (1 inch =
// 25.4 mm).
#include "basic_page_fixture.hpp"

#include <drvrecords.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <utility>

#include <string.h>

namespace {

using basictest::BasicPageTest;
using basictest::TextOf;

// The shipped description with text replaced in its sources (model, then user-interface texts).
bool CompileVariant(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& model,
                    const std::vector<std::pair<std::string, std::string>>& texts) {
    // Each edit replaces only the first occurrence, and edits run in order, so a later one sees
    // the text the earlier ones left. A text that is not found fails the test and yields an empty
    // source, which makes CompileVariant return false before anything is written.
    auto edit = [](std::string source, const std::vector<std::pair<std::string, std::string>>& edits) {
        for (const auto& [from, to] : edits) {
            const size_t at = source.find(from);
            if (at == std::string::npos) {
                ADD_FAILURE() << "the source has no " << from;
                return std::string();
            }
            source.replace(at, from.size(), to);
        }
        return source;
    };
    const std::string dir = testkit::SourceDir() + "/data/q8450n/";
    const std::string a = edit(testkit::ReadHostFile(dir + "WDRX7T_D.xpds"), model);
    const std::string b = edit(testkit::ReadHostFile(dir + "WDRX7T_D.ui.xpds"), texts);
    if (a.empty() || b.empty())
        return false;
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the compiler started below reads it.
    std::ofstream(folder + "/model.xpds", std::ios::binary) << a;
    std::ofstream(folder + "/model.ui.xpds", std::ios::binary) << b;
    const std::string command = std::string(USTART_XPDC) + " '" + folder + "/model.xpds' '" + folder +
                                "/model.ui.xpds' -o '" + folder + "/WDRX7T_D.XPD' 2>&1";
    return std::system(command.c_str()) == 0;
}

// Sizes in the description are tenths of a millimetre: 1394 is 139.4 mm and 4318 is 431.8 mm. Both
// limits lie off the whole millimetre, which lets the tests tell a rounded label from the exact
// stored value.
const std::vector<std::pair<std::string, std::string>> kWideUserPaper = {
    {"width=900 length=1480 maxwidth=3200", "width=900 length=1480 maxwidth=4318"},
    {"values lengthkind=102 minlength=1 maxlength=6 min=900 max=3200 default=2100",
     "values lengthkind=102 minlength=1 maxlength=6 min=1394 max=4318 default=2100"}};

// Builds its own description in the test's folder. Derived fixtures change the model by overriding
// Model() or Texts(); an override of Model() starts from a copy of kWideUserPaper, because the
// expected limits depend on those edits.
class UserPaperDialogTest : public BasicPageTest {
protected:
    bool PrepareFolder() override { return CompileVariant(folder_, Model(), Texts()); }
    virtual std::vector<std::pair<std::string, std::string>> Model() { return kWideUserPaper; }
    virtual std::vector<std::pair<std::string, std::string>> Texts() { return {}; }
    // A user size of 210 x 297 mm (8.27 x 11.69 inch) in millimetres before the sheet opens.
    void StartWithA4UserSize() {
        POEMDEV p = Dev();
        // Unit 0 is millimetres. The millimetre fields hold tenths and the inch fields hundredths:
        // 2100 / 254 = 8.27, stored as 827. Input and output sizes start equal, so a write to the
        // wrong pair shows up.
        p->byUnitInUserDefPaper = 0;
        p->sizInUserDefPaperMM = {2100, 2970};
        p->sizInUserDefPaperIN.cx = 827;
        p->sizInUserDefPaperIN.cy = 1169;
        p->byUnitOutUserDefPaper = 0;
        p->sizOutUserDefPaperMM = {2100, 2970};
        p->sizOutUserDefPaperIN.cx = 827;
        p->sizOutUserDefPaperIN.cy = 1169;
    }
    // Opens the dialog from the user-defined item of a size combo and runs the actions in it; the button
    // that ends it (the kit presses Escape when the dialog is still open after it).
    void RunDialog(INT combo, std::vector<testkit::UiAction> actions, int end) {
        // The script has to be in place before the selection, since selecting the item is what
        // opens the dialog and runs the actions.
        ui_->Script(151, std::move(actions), end);
        // The user-defined size is taken to be the last item of the combo, so a model that adds
        // one must list it last.
        const INT n = static_cast<INT>(SendDlgItemMessageW(page_, combo, CB_GETCOUNT, 0, 0));
        ui_->Select(page_, combo, n - 1);
    }
    // Tenths of a millimetre, read from the live settings, so a call inside a scripted action sees
    // what typing has stored so far.
    INT Width() { return Dev()->sizInUserDefPaperMM.cx; }
    INT Length() { return Dev()->sizInUserDefPaperMM.cy; }
};

TEST_F(UserPaperDialogTest, TheRangesAreLabelledAsTypedAndTheLimitsTypedAsShownAreExact) {
    StartWithA4UserSize();
    OpenSheet();
    std::vector<INT> widths;
    RunDialog(1000, {[&](testkit::Ui& ui, HWND d) {
                  // The label rounds to whole millimetres: 139.4 shows as 139 and 431.8 as 432.
                  // One lies below the real minimum and the other above the real maximum, yet both
                  // must be accepted.
                  EXPECT_EQ(TextOf(GetDlgItem(d, 1273)), u"mm [139...432]");
                  EXPECT_EQ(TextOf(GetDlgItem(d, 1336)), u"210");
                  // Three characters are enough for the longest value of the range, 432.
                  EXPECT_EQ(SendDlgItemMessageW(d, 1336, EM_GETLIMITTEXT, 0, 0), 3);
                  INT lo = 0, hi = 0;
                  SendDlgItemMessageW(d, 1338, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lo),
                                      reinterpret_cast<LPARAM>(&hi));
                  EXPECT_EQ(lo, 139);
                  EXPECT_EQ(hi, 432);
                  EXPECT_EQ(TextOf(GetDlgItem(d, 1240)), u"mm");
                  EXPECT_EQ(TextOf(GetDlgItem(d, 1241)), u"inch");
                  // Typing a limit as the label shows it stores the exact limit: 139 becomes 1394,
                  // not 1390, and 432 becomes 4318, not 4320.
                  ui.TypeInto(d, 1336, u"139");
                  widths.push_back(Width());
                  ui.TypeInto(d, 1336, u"432");
                  widths.push_back(Width());
                  ui.TypeInto(d, 1336, u"433");
                  widths.push_back(Width()); // out of range: not stored while typing
                  // Leaves a valid width in the field, so that OK can close the dialog.
                  ui.TypeInto(d, 1336, u"250");
              }},
              IDOK);
    // The third value repeats 4318 because 433 was refused and the width stored before it stayed.
    EXPECT_EQ(widths, (std::vector<INT>{1394, 4318, 4318}));
    EXPECT_EQ(Dev()->nPaperSize, 256);
    EXPECT_EQ(Width(), 2500);
    EXPECT_EQ(Dev()->sizInUserDefPaperIN.cx, 984) << "250 mm is 9.84 inch";
    EXPECT_EQ(Length(), 2970);
    EXPECT_TRUE(ApplyEnabled());
}

TEST_F(UserPaperDialogTest, AWidthOutOfRangeAtOkShowsTheRangeAndKeepsTheDialogOnTheWidth) {
    StartWithA4UserSize();
    OpenSheet();
    // Taken after the sheet is open, so that only changes made through the dialog count as
    // differences.
    const std::vector<BYTE> before(reinterpret_cast<BYTE*>(Dev()),
                                   reinterpret_cast<BYTE*>(Dev()) + OEMDEV_SIZE);
    HWND focus = nullptr, width = nullptr;
    RunDialog(1000, {[&](testkit::Ui& ui, HWND d) {
                  ui.TypeInto(d, 1336, u"433");
                  // OK is clicked inside the action rather than given as the ending button,
                  // because the focus must be read while the refused dialog is still open. Cancel
                  // then ends it.
                  ui.ClickItem(d, IDOK);
                  focus = GetFocus();
                  width = GetDlgItem(d, 1336);
              }},
              IDCANCEL);
    const auto boxes = winplat::user::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    // The message gives each limit as typed and, in brackets, its exact value.
    EXPECT_NE(boxes[0].text.find(u"139(139.4)"), std::u16string::npos)
        << std::string(boxes[0].text.begin(), boxes[0].text.end());
    EXPECT_NE(boxes[0].text.find(u"432(431.8)"), std::u16string::npos);
    EXPECT_NE(boxes[0].flags & MB_ICONWARNING, 0u);
    EXPECT_EQ(focus, width);
    // Cancel: the settings are those of the opening, byte for byte; the size id is the one before.
    EXPECT_EQ(memcmp(before.data(), Dev(), OEMDEV_SIZE), 0);
}

TEST_F(UserPaperDialogTest, CancelAfterEditsAUnitSwitchAndDefaultLeavesTheSettingsAsTheyWere) {
    StartWithA4UserSize();
    // The size is user-defined already, so Cancel has to bring back the dimensions and the unit
    // even though the paper id never differs.
    Dev()->nPaperSize = 256;
    OpenSheet();
    const std::vector<BYTE> before(reinterpret_cast<BYTE*>(Dev()),
                                   reinterpret_cast<BYTE*>(Dev()) + OEMDEV_SIZE);
    // Typing stores values at once, as the range test shows, so Cancel must undo edits made before
    // and after the switch to inches and the Default button.
    RunDialog(1000, {[&](testkit::Ui& ui, HWND d) {
                  ui.TypeInto(d, 1336, u"250");
                  ui.TypeInto(d, 1337, u"350");
                  ui.ClickItem(d, 1241);
                  ui.ClickItem(d, 1032);
                  ui.TypeInto(d, 1337, u"400");
              }},
              IDCANCEL);
    EXPECT_EQ(memcmp(before.data(), Dev(), OEMDEV_SIZE), 0);
    EXPECT_FALSE(ApplyEnabled());
}

TEST_F(UserPaperDialogTest, InInchesAnUntouchedSizeKeepsItsExactMillimetresAndTypingDerivesThem) {
    StartWithA4UserSize();
    // 210.5 mm opens as the whole millimetres shown, 211 mm: 8.31 inch, which is 211.1 mm.
    Dev()->sizInUserDefPaperMM = {2105, 2970};
    OpenSheet();
    std::u16string label, shown;
    RunDialog(1000, {[&](testkit::Ui& ui, HWND d) {
                  // The switch converts the limits too: 139.4 / 25.4 = 5.49 and 431.8 / 25.4 =
                  // 17.00.
                  ui.ClickItem(d, 1241);
                  label = TextOf(GetDlgItem(d, 1273));
                  shown = TextOf(GetDlgItem(d, 1336));
              }},
              IDOK);
    EXPECT_EQ(label, u"inch [5.49...17.00]");
    EXPECT_EQ(shown, u"8.31");
    EXPECT_EQ(Dev()->byUnitInUserDefPaper, 1);
    // Neither the 2105 from before the dialog nor the 2111 that 8.31 inch would give: switching
    // units alone does not recompute the millimetres from the rounded inches.
    EXPECT_EQ(Width(), 2110) << "the shown value is kept exactly";
    EXPECT_EQ(Dev()->sizInUserDefPaperIN.cx, 831);
    // The first run stored inches as the unit, so this dialog opens in inches. Typing the same
    // text counts as an edit, and the millimetres are now derived: 8.31 x 25.4 = 211.07, stored as
    // 2111.
    RunDialog(1000, {[&](testkit::Ui& ui, HWND d) { ui.TypeInto(d, 1336, u"8.31"); }}, IDOK);
    EXPECT_EQ(Width(), 2111) << "8.31 inch typed is 211.1 mm";
    EXPECT_EQ(Dev()->sizInUserDefPaperIN.cx, 831);
}

// A model that offers a user-defined output size too.
class UserPaperOutputTest : public UserPaperDialogTest {
protected:
    std::vector<std::pair<std::string, std::string>> Model() override {
        auto m = kWideUserPaper;
        // The search text spans the whole line with its newline, so the new entry lands directly
        // after Letter. Id 256 is the one the tests expect for a user-defined size.
        m.push_back({"  entry OutLetter \"Letter\" id=1 text2=\"8.5 x 11 in\" value1=2159 value2=2794\n",
                     "  entry OutLetter \"Letter\" id=1 text2=\"8.5 x 11 in\" value1=2159 value2=2794\n"
                     "  entry OutUserPaper \"User Defined Size\" id=256 text2=\"User Defined Size\"\n"});
        return m;
    }
};

TEST_F(UserPaperOutputTest, TheOutputSizeDialogTouchesOnlyTheOutputFields) {
    StartWithA4UserSize();
    OpenSheet();
    // Copies, not pointers: Dev() is the live record, which the dialog changes.
    const SHORTSIZE docMm = Dev()->sizInUserDefPaperMM;
    const SIZE docIn = Dev()->sizInUserDefPaperIN;
    DWORD kind = 0;
    RunDialog(1040, {[&](testkit::Ui& ui, HWND d) {
                  // Read while the dialog is open. Only the two bits under mask 6 are compared,
                  // and the output combo must give 2.
                  kind = SheetWork_Read<DWORD>(UiGetSheetWork(sheetCore_->Ctx()), 3100) & 0x6u;
                  ui.TypeInto(d, 1336, u"250");
                  ui.TypeInto(d, 1337, u"320");
              }},
              IDOK);
    EXPECT_EQ(kind, 2u);
    const SHORTSIZE outMm = Dev()->sizOutUserDefPaperMM, nowMm = Dev()->sizInUserDefPaperMM;
    const SIZE outIn = Dev()->sizOutUserDefPaperIN, nowIn = Dev()->sizInUserDefPaperIN;
    EXPECT_EQ(outMm.cx, 2500);
    EXPECT_EQ(outMm.cy, 3200);
    EXPECT_EQ(outIn.cx, 984);
    // The document's size must survive in both units, since the same dialog edits either pair of
    // fields.
    EXPECT_EQ(memcmp(&nowMm, &docMm, sizeof(docMm)), 0);
    EXPECT_EQ(memcmp(&nowIn, &docIn, sizeof(docIn)), 0);
    EXPECT_EQ(Dev()->nOutPaperSize, 256);
}

TEST_F(UserPaperDialogTest, ALongLengthWidthBelowItsRangeIsAskedYesCorrectsNoStays) {
    StartWithA4UserSize();
    OpenSheet();
    // 150 x 600 mm: a long-length paper (600 mm lies in 457.1 to 1200 mm) narrower than its 210 mm minimum.
    const struct {
        int answer;
        INT width;
        bool closed;
    } cases[] = {{IDNO, 1500, false}, {IDYES, 2100, true}};
    // The No case runs first and ends cancelled, so the Yes case starts from unchanged settings on
    // the same sheet.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        const int answer = c.answer;
        // The answer has to be set before the dialog runs, because the box appears while OK is
        // being handled.
        winplat::user::SetMessageBoxAnswer(
            [answer](const winplat::user::MessageBoxRecord&) -> std::optional<int> { return answer; });
        const SHORT before = Dev()->nPaperSize;
        RunDialog(1000, {[&](testkit::Ui& ui, HWND d) {
                      // 150 mm is inside the ordinary range of 139.4 to 431.8 mm, so only the
                      // long-length rule can object to it.
                      ui.TypeInto(d, 1336, u"150");
                      ui.TypeInto(d, 1337, u"600");
                      // No ending button is given below: after Yes this click has closed the
                      // dialog, and after No the kit's Escape cancels it.
                      ui.ClickItem(d, IDOK);
                  }},
                  0);
        if (!c.closed) {
            EXPECT_EQ(Dev()->nPaperSize, before);
        }
        EXPECT_EQ(Dev()->nPaperSize == 256, c.closed) << "No keeps the dialog open (then cancelled)";
        // The last box is the one looked at, as the list may still hold the box of the case
        // before.
        const auto boxes = winplat::user::MessageBoxes();
        ASSERT_FALSE(boxes.empty());
        EXPECT_NE(boxes.back().text.find(u"smallest width"), std::u16string::npos);
        EXPECT_NE(boxes.back().flags & MB_YESNO, 0u);
        EXPECT_EQ(boxes.back().result, c.answer);
        if (c.closed) {
            // Yes raises the width from 1500 to the long-length minimum of 2100 and keeps the
            // typed length of 600 mm.
            EXPECT_EQ(Width(), c.width);
            EXPECT_EQ(Dev()->sizInUserDefPaperIN.cx, 827) << "Up(210 mm)";
            EXPECT_EQ(Length(), 6000);
        }
    }
}

// Message 220 of the description left empty: the shorter length is still refused, with the built-in text.
class UserPaperNoTextTest : public UserPaperDialogTest {
protected:
    // Only the user-interface source is edited; the model keeps the wide user paper of the base
    // fixture.
    std::vector<std::pair<std::string, std::string>> Texts() override {
        return {{"entry MSG_220 \"The paper length must not be shorter than the paper width.\"",
                 "entry MSG_220 \"\""}};
    }
};

TEST_F(UserPaperNoTextTest, ALengthShorterThanTheWidthIsRefusedAndTheDialogStaysOpen) {
    StartWithA4UserSize();
    OpenSheet();
    const SHORT before = Dev()->nPaperSize;
    RunDialog(1000, {[&](testkit::Ui& ui, HWND d) {
                  // 300 mm is a valid width by itself, so the refusal comes from comparing it with
                  // the length.
                  ui.TypeInto(d, 1336, u"300");
                  ui.TypeInto(d, 1337, u"200");
                  ui.ClickItem(d, IDOK);
              }},
              IDCANCEL);
    EXPECT_EQ(Dev()->nPaperSize, before) << "OK did not end the dialog; Cancel did";
    const auto boxes = winplat::user::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(u"shorter"), std::u16string::npos);
    EXPECT_EQ(Width(), 2100) << "cancelled";
}

// A model of the "MFP" figure type: millimetres with one decimal, inches with three.
class UserPaperFineTest : public UserPaperDialogTest {
protected:
    // Only the figure type differs from the base model, so the limits stay 139.4 and 431.8 mm and
    // just their display and the inch unit get finer.
    std::vector<std::pair<std::string, std::string>> Model() override {
        auto m = kWideUserPaper;
        m.push_back({"pair FigureType \"PRN\"", "pair FigureType \"MFP\""});
        return m;
    }
};

TEST_F(UserPaperFineTest, MillimetresTakeOneDecimalAndInchesThree) {
    StartWithA4UserSize();
    // Replaces the hundredths set by StartWithA4UserSize, since this model counts thousandths: 210
    // / 25.4 = 8.268 and 297 / 25.4 = 11.693.
    Dev()->sizInUserDefPaperIN.cx = 8268; // 1/1000 inch
    Dev()->sizInUserDefPaperIN.cy = 11693;
    OpenSheet();
    std::u16string mm, inch, shown;
    RunDialog(1000, {[&](testkit::Ui& ui, HWND d) {
                  mm = TextOf(GetDlgItem(d, 1273));
                  ui.TypeInto(d, 1336, u"139.4");
                  ui.ClickItem(d, 1241);
                  inch = TextOf(GetDlgItem(d, 1273));
                  shown = TextOf(GetDlgItem(d, 1336));
              }},
              IDOK);
    EXPECT_EQ(mm, u"mm [139.4...431.8]");
    EXPECT_EQ(inch, u"inch [5.489...17.000]");
    // 139.4 / 25.4 = 5.4882 would round to 5.488, which is only 139.395 mm and so below the
    // minimum. The lowest inch value is therefore 5.489.
    EXPECT_EQ(shown, u"5.489") << "139.4 mm in 1/1000 inch, raised to the minimum";
    // The width was typed in millimetres and not touched after the switch, so it stays exact
    // although the inches were raised.
    EXPECT_EQ(Width(), 1394);
}

} // namespace
