// The Layout page, the Binding Margin dialog and the Cover Page page as the user meets them: property sheets
// of the library's own pages on a UI core record, driven through window messages, the kit's clicks and
// scripted dialogs, with the settings read back from the record. Model variants are compiled from the
// shipped description with one line changed; the expected lists are typed here from the description.
#include "page_sheet_fixture.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <commctrl.h>
#include <prsht.h>
#include <drvdefaults.h>
#include <sheetmodel.h>
#include <udccontext.h>

#include <testkit/printer_fixture.hpp>
#include <testkit/ui.hpp>
#include <winplat/hooks.hpp>
#include <winplat/user.hpp>

#include "../devmode/sheet_fixture.hpp"
#include "../uiframework/mytab_store_fixture.hpp"
#include "framework/uisheet.h"
#include "framework/uisheetwork.h"
#include "pages/bindmargin.h"
#include "pages/coverpage.h"
#include "pages/layoutpage.h"
#include "pages/pagerefresh.h"
#include "startup/uniglobals.h"
#include "view/viewpreview.h"

namespace {

using testkit::WinPath;

// The buffer holds 599 characters and the terminator, and GetWindowTextW cuts a longer text to
// that. The chapter tests expect at most 511 characters back, so a text that was not shortened
// still shows up as too long.
std::u16string TextOf(HWND h) {
    WCHAR text[600] = {};
    GetWindowTextW(h, text, 600);
    return std::u16string(text);
}

// Each UTF-16 unit is cut to one char, which is exact for ASCII. The result goes into test traces
// and is not compared.
std::string Narrow(const std::u16string& s) {
    return std::string(s.begin(), s.end());
}

// The probe build beside its siblings, loaded after the test has chosen the model; one page alone on a UI
// core record of its own.
class PagesTest : public ustart::PageSheetTest {
protected:
    // The shipped model, or one with the text `from` of its source replaced by `to`.
    void Load(const std::string& from = "", const std::string& to = "") {
        // The changed model has to be compiled before the probe build is loaded. An ASSERT in a
        // helper leaves the helper alone, so after a failed compile the calling test goes on and
        // reports further failures.
        if (!from.empty()) {
            ASSERT_TRUE(ustart::CompileShippedWith(folder_, from, to));
        }
        // The order matters: GetDefaultOEMDev needs the loaded probe module, and Dev() reads its
        // settings pointer out of the record that MakeCoreRecord sets up.
        LoadProbe();
        MakeCoreRecord();
        ASSERT_NE(GetDefaultOEMDev(probe_, GetCmnDcData(), Dev(), admin_), nullptr);
    }
    // The sheet of a plug-in host instead of the UI core's own, starting from the same defaults.
    void UsePlugin() {
        plugin_ = std::make_unique<sheettest::PluginDocSheet>();
        std::memcpy(plugin_->oem.get(), Dev(), sizeof(OEMDEV));
    }
    // With plugin_ set, this gives the plug-in sheet's settings, otherwise those in the UI core
    // record. A pointer taken before UsePlugin therefore refers to other settings than one taken
    // after it.
    POEMDEV Dev() { return plugin_ ? plugin_->oem.get() : UiGetPrivDevmode(sheetCore_->Ctx()); }
    LPCPROPSHEETPAGEW Ctx() { return plugin_ ? plugin_->Ctx() : sheetCore_->Ctx(); }
    // Template 101 is the Layout page; the cover tests pass 112 and its own procedure. A plug-in
    // sheet hands its record to the page as the parameter, the core sheet hands over 0.
    void OpenSheet(INT templateId = 101, const char* proc = "Prc_DocPaper2Proc") {
        OpenPage(templateId, proc, plugin_ ? reinterpret_cast<LPARAM>(plugin_->record.Bytes()) : 0);
    }
    // This removes the windows and forgets their handles so that a loop can open the next sheet.
    // The settings record stays, so each case has to set again the fields it depends on.
    void CloseSheet() {
        DestroyWindow(sheet_);
        sheet_ = nullptr;
        page_ = nullptr;
    }
    // The values of a list's items: every item record carries its value at byte 36.
    std::vector<LONG> Values(INT id) {
        std::vector<LONG> v;
        const LRESULT n = SendDlgItemMessageW(page_, id, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; i++) {
            const BYTE* rec =
                reinterpret_cast<const BYTE*>(SendDlgItemMessageW(page_, id, CB_GETITEMDATA, i, 0));
            // An item without a record counts as -1 and keeps its place, so the positions in the
            // vector stay equal to the list's indexes. Choose and SelectedValue depend on that.
            LONG value = -1;
            if (rec)
                std::memcpy(&value, rec + 36, sizeof(value));
            v.push_back(value);
        }
        return v;
    }
    std::vector<std::u16string> Texts(INT id) {
        std::vector<std::u16string> v;
        const LRESULT n = SendDlgItemMessageW(page_, id, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; i++) {
            // CB_GETLBTEXT takes no buffer length, so an item text read here may have at most 127
            // characters.
            WCHAR text[128] = {};
            SendDlgItemMessageW(page_, id, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
            v.emplace_back(text);
        }
        return v;
    }
    // The result is -1 when nothing is selected, and also when the selected item has no record.
    // Otherwise the selection index is looked up in a fresh reading of the list.
    LONG SelectedValue(INT id) {
        const LRESULT sel = SendDlgItemMessageW(page_, id, CB_GETCURSEL, 0, 0);
        if (sel == CB_ERR)
            return -1;
        return Values(id)[static_cast<size_t>(sel)];
    }
    // The user picks the item of that value.
    void Choose(INT id, LONG value) {
        // The list is read at the moment of the choice because earlier choices may have refilled
        // it. If a value occurs twice, its first item is taken.
        const std::vector<LONG> v = Values(id);
        const auto at = std::find(v.begin(), v.end(), value);
        ASSERT_NE(at, v.end()) << "list " << id << " has no item " << value;
        ui_->Select(page_, id, static_cast<int>(at - v.begin()));
    }
    // The expected text comes from the description's source instead of the loaded library, so both
    // sides of a comparison have separate origins. The number is padded to three digits: 3 looks
    // up MSG_003. The key buffer holds even a ten-digit number.
    std::u16string Message(UINT n) {
        ustart::SourceText src;
        char key[16];
        snprintf(key, sizeof(key), "MSG_%03u", n);
        std::u16string t = src.Text("MessageStr", key);
        // The description writes a line break as a backslash and n; the box shows a blank and a line feed.
        for (size_t at; (at = t.find(u"\\n")) != std::u16string::npos;)
            t.replace(at, 2, u" \n");
        return t;
    }

    // Null means that the test works on the UI core record. Dev, Ctx and OpenSheet all choose by
    // this pointer, so it has to be set before the sheet is opened.
    std::unique_ptr<sheettest::PluginDocSheet> plugin_;
};

using LayoutPageTest = PagesTest;
using BindMarginTest = PagesTest;
using CoverPageTest = PagesTest;

// ---- Pages per sheet and posters
// ---------------------------------------------------------------------------

TEST_F(LayoutPageTest, PostersAreOfferedOnlyWithThePosterFeatureAndThreeByThreeStoresItsTiles) {
    Load();
    OpenSheet();
    // The values are item numbers, not pages per sheet, and 6 is not among them. The same list
    // without posters ends at 5, so 7, 8 and 9 are the poster items.
    EXPECT_EQ(Values(1025), (std::vector<LONG>{1, 2, 3, 4, 5, 7, 8, 9}));
    // The check box turns pages per sheet on, which also enables list 1025 for the choice that
    // follows.
    ui_->ClickItem(page_, 1779);
    ASSERT_EQ(Dev()->bNup, 1);
    Choose(1025, 8);
    // One choice writes two fields: item 8 is stored as nNup, and its tile count per side, 3, goes
    // to byPosterPages.
    EXPECT_EQ(Dev()->nNup, 8);
    EXPECT_EQ(Dev()->byPosterPages, 3);
    EXPECT_TRUE(ApplyEnabled());
}

// The model with Poster disabled loses items 7, 8 and 9 and keeps the rest in the same order.
TEST_F(LayoutPageTest, WithoutPostersTheListOffersTwoUpToSixteenUp) {
    Load("pair Poster \"Enable\"", "pair Poster \"Disable\"");
    OpenSheet();
    EXPECT_EQ(Values(1025), (std::vector<LONG>{1, 2, 3, 4, 5}));
}

// ---- Leaving: the derived fields
// ---------------------------------------------------------------------------

TEST_F(LayoutPageTest, LeavingSetsTheDerivedFieldsAndNothingPastTheBordersOnNt4) {
    Load();
    const struct {
        const char* winver;
        BYTE nup, duplex;
        BYTE posterBorder, nupBorder, nupPages, bookletOrder;
    } cases[] = {
        {"10.0.19045", 8, 1, 1, 2, 1, 1}, // 3x3 poster with margin lines
        {"4.0.1381", 8, 1, 0, 0, 1, 1},   // nothing past the N-up border on NT 4
        {"10.0.19045", 2, 3, 0, 1, 0, 2}, // a driver booklet: its order and border
        {"4.0.1381", 2, 3, 0, 1, 1, 1},   // 4-up border only on NT 4
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.winver) + " nup " + std::to_string(c.nup) + " duplex " +
                     std::to_string(c.duplex));
        // The page is built under the same Windows version in each case. The case's own version is
        // set after the sheet is open, so that the leaving code alone meets it.
        Machine().Set("winver", "10.0.19045");
        POEMDEV p = Dev();
        p->bNup = 1;
        // The input fields are the same in all cases except nNup and nDuplex. The differences in
        // the results therefore come from those two and the Windows version.
        p->nNup = c.nup;
        p->nPosterMarginLine = 1;
        p->bNupBorder_ui = 1;
        p->nDuplex = c.duplex;
        // Order 2 reaches byBookletOrder just in the third case, duplex 3 on the newer version.
        // The other three cases expect 1, whatever is stored here.
        p->nBookletOrder = 2;
        p->bBookletBorder = 1;
        // No case expects 7, so a leave that does not write this field cannot pass on an old
        // value.
        p->bPosterBorder = 7;
        OpenSheet();
        Machine().Set("winver", c.winver);
        // Leaving the page is what computes the derived fields. For the 3x3 poster with margin
        // lines, bPosterBorder goes from 7 to 1 and bNupBorder becomes 2; on NT 4 both become 0.
        EXPECT_EQ(Notify(PSN_KILLACTIVE), FALSE);
        EXPECT_EQ(p->bPosterBorder, c.posterBorder);
        EXPECT_EQ(p->bNupBorder, c.nupBorder);
        EXPECT_EQ(p->byNupPages, c.nupPages);
        EXPECT_EQ(p->byBookletOrder, c.bookletOrder);
        CloseSheet();
    }
}

// The shipped model has no combination: its list is hidden, never read, and never keeps the user; a list
// that offers nothing (no item for the sheet's orientation) does not either.
TEST_F(LayoutPageTest, AHiddenCombinationListNeverKeepsThePage) {
    Load();
    OpenSheet();
    // The combination list 1031 and control 1296 beside it are both hidden in the shipped model.
    // Leaving must not take the missing choice for an error.
    EXPECT_FALSE(Visible(1031));
    EXPECT_FALSE(Visible(1296));
    EXPECT_EQ(Notify(PSN_KILLACTIVE), FALSE);
}

// Here the list is visible, unlike in the test before, and is emptied by hand. The page then finds
// no selection in a list that the user can see.
TEST_F(LayoutPageTest, ACombinationListThatOffersNothingNeverKeepsThePage) {
    Load("pair Engine2in1 \"Disable\"", "pair Engine2in1 \"Enable\"");
    OpenSheet();
    ASSERT_TRUE(Visible(1031));
    SendDlgItemMessageW(page_, 1031, CB_RESETCONTENT, 0, 0);
    EXPECT_EQ(Notify(PSN_KILLACTIVE), FALSE);
    // The property sheet reads this window value as the answer to PSN_KILLACTIVE: FALSE lets the
    // user leave and TRUE keeps the page.
    EXPECT_EQ(GetWindowLongPtrW(page_, DWLP_MSGRESULT), FALSE);
}

// The list's content depends on the orientation of the printed sheet, which pages per sheet can
// turn although nOrientation itself is not touched by the test.
TEST_F(LayoutPageTest, TheCombinationListFollowsTheSheetOrientationByExactKey) {
    Load("pair Engine2in1 \"Disable\"", "pair Engine2in1 \"Enable\"");
    Dev()->nOrientation = 1;
    OpenSheet();
    // Portrait: TwoInOne, TwoRepeat, TwoRepeatR_U, TwoRepeatR_D in the description's order.
    EXPECT_EQ(Values(1031), (std::vector<LONG>{0, 1, 4, 5}));
    ui_->ClickItem(page_, 1779);
    // Item 1 is two pages per sheet. It replaces the combination values 4 and 5 by 2 and 3, while
    // 0 and 1 are offered in both orientations.
    Choose(1025, 1);
    EXPECT_EQ(Dev()->nNup, 1);
    // Two up turns the sheet: TwoRepeatR_L and TwoRepeatR_R instead.
    EXPECT_EQ(Values(1031), (std::vector<LONG>{0, 1, 2, 3}));
}

// ---- Chapter pages
// -----------------------------------------------------------------------------------------

TEST_F(LayoutPageTest, TheChapterListIsNormalisedOrRefusedWithItsMessage) {
    Load();
    // Chapter mode has to be on before the page opens: it enables the edit field 1147 and makes
    // leaving check its text.
    Dev()->bChapterMode = 1;
    OpenSheet();
    ASSERT_TRUE(Enabled(1147));
    // Accepted lists are rewritten in ascending order with neighbours joined: 10-6,2 becomes
    // 2,6-10, and 3,4,5 becomes 3-5. Refused are a page given twice, 1-51 with its 51 pages, page
    // 0, a range with three ends, 10000 and an empty text, each with its own expected message.
    const struct {
        const char16_t* typed;
        const char16_t* shown; // after a successful leave; null: refused
        std::u16string message;
    } cases[] = {
        {u"10-6,2", u"2,6-10", u""},
        {u"3,4,5", u"3-5", u""},
        {u"1-3,3", nullptr, u"These pages are given more than once: 3"},
        {u"1-51", nullptr, u"Up to 50 chapter pages can be given."},
        {u"0", nullptr, Message(232)},
        {u"5-6-7", nullptr, Message(232)},
        {u"10000", nullptr, Message(231)},
        {u"", nullptr, Message(3) + Message(120)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.typed));
        SetDlgItemTextW(page_, 1147, c.typed);
        // The value is cleared before each leave, because a TRUE left by a refused case would
        // otherwise look like the answer to the next one.
        SetWindowLongPtrW(page_, DWLP_MSGRESULT, 0);
        // Message boxes add up over the whole test, so each case compares with the number before
        // its own leave.
        const size_t boxes = winplat::user::MessageBoxes().size();
        Notify(PSN_KILLACTIVE);
        const auto shown = winplat::user::MessageBoxes();
        if (c.shown) {
            EXPECT_EQ(GetWindowLongPtrW(page_, DWLP_MSGRESULT), FALSE);
            EXPECT_EQ(shown.size(), boxes);
            // The normalised list has to be in the field as well as in the settings, so that the
            // user sees what was stored.
            EXPECT_EQ(TextOf(GetDlgItem(page_, 1147)), c.shown);
            EXPECT_EQ(std::u16string(Dev()->szChapterPage), c.shown);
            continue;
        }
        EXPECT_EQ(GetWindowLongPtrW(page_, DWLP_MSGRESULT), TRUE) << "the page stays";
        // The count is asserted because the next check reads the last box, which without a new one
        // would belong to an earlier case or not exist.
        ASSERT_EQ(shown.size(), boxes + 1);
        EXPECT_EQ(shown.back().text, c.message);
        // The focus goes back to the field, so the user can correct the text at once.
        EXPECT_EQ(GetFocus(), GetDlgItem(page_, 1147));
        EXPECT_EQ(TextOf(GetDlgItem(page_, 1147)), c.typed) << "the text stays as typed";
    }
}

// A list the parser cannot check (its memory runs out) is not stored unchecked: the page stays.
TEST_F(LayoutPageTest, AChapterListThatCannotBeCheckedKeepsThePage) {
    Load();
    Dev()->bChapterMode = 1;
    OpenSheet();
    SetDlgItemTextW(page_, 1147, u"3,1");
    SetWindowLongPtrW(page_, DWLP_MSGRESULT, 0);
    // The hook makes each GlobalAlloc fail, and is in place just for the leave. Opening the page
    // and the checks below run with working memory.
    winplat::SetAllocationFailureHook(
        [](const char* api, size_t) { return std::string(api) == "GlobalAlloc"; });
    Notify(PSN_KILLACTIVE);
    winplat::SetAllocationFailureHook({});
    EXPECT_EQ(GetWindowLongPtrW(page_, DWLP_MSGRESULT), TRUE);
    // The text would be rewritten as 1,3 if it had been checked. It has to stay as typed, and must
    // not reach the settings either.
    EXPECT_EQ(TextOf(GetDlgItem(page_, 1147)), u"3,1");
    EXPECT_NE(std::u16string(Dev()->szChapterPage), u"3,1");
}

// Text that would be refused in chapter mode is kept as it is when the mode is off: neither a
// message nor a normalised form is expected.
TEST_F(LayoutPageTest, WithChapterPagesOffTheTextIsNotCheckedButStored) {
    Load();
    OpenSheet();
    ASSERT_FALSE(Enabled(1147));
    SetDlgItemTextW(page_, 1147, u"x,,0");
    EXPECT_EQ(Notify(PSN_KILLACTIVE), FALSE);
    EXPECT_EQ(std::u16string(Dev()->szChapterPage), u"x,,0");
}

TEST_F(LayoutPageTest, ATextPastFiveHundredElevenBytesIsCutWhileItIsTyped) {
    Load();
    Dev()->bChapterMode = 1;
    OpenSheet();
    std::u16string ascii;
    // Two characters are added per turn, so the loop ends with exactly 600, well past the limit in
    // either code page.
    while (ascii.size() < 600)
        ascii += u"1,";
    // Under code page 932 the hiragana letter takes two bytes: starting at byte 510 it would be split.
    const std::u16string wide = ascii.substr(0, 510) + u"\u3042" + ascii.substr(0, 40);
    // The limit counts bytes in the system code page, not characters. Under 1252 the first 511
    // characters stay; under 932 the letter would occupy bytes 510 and 511, so the text ends
    // before it with 510.
    const struct {
        const char* acp;
        std::u16string pasted, kept;
    } cases[] = {{"1252", ascii, ascii.substr(0, 511)}, {"932", wide, ascii.substr(0, 510)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.acp);
        Machine().Set("acp", c.acp);
        SetDlgItemTextW(page_, 1147, c.pasted.c_str());
        // The notification is sent by hand, so the cut is tested whether or not setting the text
        // already told the page about it.
        SendMessageW(page_, WM_COMMAND, MAKEWPARAM(1147, EN_UPDATE),
                     reinterpret_cast<LPARAM>(GetDlgItem(page_, 1147)));
        const std::u16string cut = TextOf(GetDlgItem(page_, 1147));
        // The lengths are compared first because a difference between two long texts is hard to
        // read from the second check.
        EXPECT_EQ(cut.size(), c.kept.size());
        EXPECT_EQ(cut, c.kept);
        EXPECT_TRUE(ApplyEnabled());
    }
}

// Under code page 932 a double-byte character that begins at byte 510 would be split at 511: the cut is 510.
TEST(LayoutChapterCut, ALeadByteAtFiveHundredTenCutsAtFiveHundredTen) {
    std::string bytes(600, '1');
    // The second argument is the length of the text in bytes and the result is how many of them to
    // keep. 511 bytes and a terminator fill 512.
    EXPECT_EQ(Layout_ChapterCutBytes(bytes.data(), 512, 932), 511);
    EXPECT_EQ(Layout_ChapterCutBytes(bytes.data(), 300, 932), 300) << "short texts are not cut";
    // The two bytes form one hiragana letter in code page 932. Keeping 511 bytes would leave its
    // first half at the end of the text.
    bytes[510] = static_cast<char>(0x82);
    bytes[511] = static_cast<char>(0xA0);
    EXPECT_EQ(Layout_ChapterCutBytes(bytes.data(), 512, 932), 510);
    // A double-byte character at 509 and 510 ends before the cut: the byte at 510 is its second half.
    bytes.assign(600, '1');
    bytes[509] = static_cast<char>(0x82);
    bytes[510] = static_cast<char>(0xA0);
    EXPECT_EQ(Layout_ChapterCutBytes(bytes.data(), 512, 932), 511);
    // Nothing of the kind in a single-byte code page.
    bytes[510] = static_cast<char>(0x82);
    EXPECT_EQ(Layout_ChapterCutBytes(bytes.data(), 512, 1252), 511);
}

// ---- Two-sided printing and binding
// ------------------------------------------------------------------------

TEST_F(LayoutPageTest, ADriverBookletClearsTheBindingMarginAndCopiesTheFrontCoverTray) {
    Load();
    POEMDEV p = Dev();
    p->nDuplex = 1;
    p->bBinding = 1;
    // The two trays start with different numbers, 1002 and 1001, so that the copy from front to
    // back can be seen below.
    p->bFrontCover = 1;
    p->nFrontCoverTray = 1002;
    p->nBackCoverTray = 1001;
    OpenSheet();
    ASSERT_TRUE(Checked(1288));
    EXPECT_FALSE(Enabled(1128));
    // Value 3 is the driver's booklet. Choosing it changes more than nDuplex: the binding is
    // switched off in the settings and on the page, its controls are disabled and the back cover's
    // tray is overwritten.
    Choose(1286, 3);
    EXPECT_EQ(p->nDuplex, 3);
    EXPECT_EQ(p->bBinding, 0);
    EXPECT_FALSE(Checked(1288));
    for (INT id : {1046, 1052, 1049, 1288})
        EXPECT_FALSE(Enabled(id)) << id;
    // Button 1128 works the other way round from the binding controls: it was disabled on the
    // one-sided page and is enabled by the booklet.
    EXPECT_TRUE(Enabled(1128));
    EXPECT_EQ(p->nBackCoverTray, 1002) << "the back cover comes from the front cover's tray";
    EXPECT_EQ(Notify(PSN_KILLACTIVE), FALSE) << "no binding edge is needed in a booklet";
}

// The shipped model is changed to four-edge binding, where the offered edges depend on the sheet's
// orientation and a stored edge can drop out of the list.
TEST_F(LayoutPageTest, FourEdgeBindingFollowsTheSheetAndAdoptsAnOfferedEdge) {
    Load("pair BindingEdge \"Standard\"", "pair BindingEdge \"4Bind\"");
    POEMDEV p = Dev();
    p->nOrientation = 1;
    p->nDuplex = 2;
    p->nBinding = 0;
    OpenSheet();
    EXPECT_EQ(Values(1046), (std::vector<LONG>{0, 1, 6, 7}));
    ui_->ClickItem(page_, 1779);
    Choose(1025, 1);
    // Two up turns the sheet, so the list changes from 0, 1, 6, 7 to 2, 3, 4, 5 and no edge of the
    // old list remains.
    EXPECT_EQ(Values(1046), (std::vector<LONG>{2, 3, 4, 5}));
    const std::vector<LONG> offered = Values(1046);
    // Any of the offered edges is accepted here. What has to hold is that the stored edge is in
    // the list and is the selected one. The cast makes the value print as a number.
    EXPECT_NE(std::find(offered.begin(), offered.end(), p->nBinding), offered.end()) << int(p->nBinding);
    EXPECT_EQ(SelectedValue(1046), p->nBinding);
    // A stored edge the list does not offer: the list's first item is adopted when it is shown.
    p->nBinding = 6;
    Layout_ShowBindingEdge(page_, sheetCore_->Ctx());
    EXPECT_EQ(p->nBinding, 2);
    EXPECT_EQ(SelectedValue(1046), 2);
}

// The replacement leaves two of the four binding entries and gives them new texts. The list must
// take both its length and its wording from the description.
TEST_F(LayoutPageTest, ThePrinterStyleEdgesAreTheDescriptionsOwnWithItsTexts) {
    Load("  entry AutoBinding \"Auto\"\n  entry LeftBinding \"Left\"\n  entry RightBinding \"Right\"\n"
         "  entry TopBinding \"Top\"\n  default AutoBinding",
         "  entry LeftBinding \"Left side\"\n  entry RightBinding \"Right side\"\n  default LeftBinding");
    Dev()->nDuplex = 2;
    Dev()->nBinding = 15;
    OpenSheet();
    // The values follow the order of the entries in the model, starting at 15, so the second entry
    // is 16.
    EXPECT_EQ(Values(1046), (std::vector<LONG>{15, 16}));
    EXPECT_EQ(Texts(1046), (std::vector<std::u16string>{u"Left side", u"Right side"}));
    Choose(1046, 16);
    EXPECT_EQ(Dev()->nBinding, 16);
}

// The same change is made twice, first in another program and then in Excel with job control. The
// driver's own field changes both times, the public dmDuplex just the first time.
TEST_F(LayoutPageTest, InExcelWithJobControlTheDuplexChangeLeavesThePublicSettingsAlone) {
    Load();
    for (bool excel : {false, true}) {
        SCOPED_TRACE(excel ? "EXCEL.EXE with job control" : "another host");
        Machine().Set("image", excel ? "C:\\Program Files\\Office\\EXCEL.EXE" : "C:\\Windows\\notepad.exe");
        POEMDEV p = Dev();
        p->nDuplex = 1;
        PDEVMODEW pub = UiGetPublicDevmode(sheetCore_->Ctx());
        // The public value is reset in each round, since the first round leaves a two-sided value
        // there that would hide a missing or an unwanted write.
        pub->dmDuplex = 1;
        // The program name and the job control flag are switched together. The test does not show
        // what one of them does without the other.
        SheetWork_SetExcelJobCtrl(UiGetSheetWork(sheetCore_->Ctx()), excel ? 1 : 0);
        OpenSheet();
        Choose(1286, 2);
        EXPECT_EQ(p->nDuplex, 2);
        // Long-edge binding turns the page over vertically, short-edge binding horizontally.
        const INT turn = IsDuplexVertical(GetCmnDcData(), p->nOrientation, p)     ? 2
                         : IsDuplexHorizontal(GetCmnDcData(), p->nOrientation, p) ? 3
                                                                                  : 0;
        // A result of 0 would mean that neither test function recognised the binding, and the
        // comparison after it would say nothing.
        ASSERT_NE(turn, 0);
        // Value 2 is DMDUP_VERTICAL, 3 is DMDUP_HORIZONTAL and 1 is one-sided, which has to
        // survive in the Excel round.
        EXPECT_EQ(pub->dmDuplex, excel ? 1 : turn);
        CloseSheet();
    }
}

// ---- Enable rules, Default, help
// ---------------------------------------------------------------------------

TEST_F(LayoutPageTest, TheButtonsFollowTheirCheckBoxes) {
    Load();
    OpenSheet();
    const struct {
        INT box, button;
    } pairs[] = {{1779, 1124}, {1779, 1025}, {1288, 1052}, {1291, 1212}, {1294, 1147}, {2306, 2307}};
    // The check does not assume which boxes start checked: the control has to agree with its box
    // before the click and after it. Box 1779 appears twice and its state carries over, so its
    // second pair clicks it in the opposite direction.
    for (const auto& c : pairs) {
        SCOPED_TRACE(c.box);
        const bool before = Checked(c.box);
        EXPECT_EQ(Enabled(c.button), before);
        ui_->ClickItem(page_, c.box);
        EXPECT_EQ(Enabled(c.button), !before);
    }
}

TEST_F(LayoutPageTest, DefaultBringsBackTheDefaultsAndAnEqualPageIsNoChange) {
    Load();
    OpenSheet();
    POEMDEV p = Dev();
    // Three settings of different kinds are changed, a check box with its list, a rotation and the
    // duplex mode, so that Default has something to undo in each.
    ui_->ClickItem(page_, 1779);
    ui_->ClickItem(page_, 1289);
    Choose(1286, 2);
    ASSERT_TRUE(ApplyEnabled());
    ui_->ClickItem(page_, 1032);
    EXPECT_EQ(p->bNup, 0);
    EXPECT_EQ(p->bRotate180, 0);
    EXPECT_EQ(p->nDuplex, 1);
    EXPECT_FALSE(Checked(1779));
    EXPECT_EQ(SelectedValue(1286), 1);
    // The focus has to be on the Default button afterwards, although the press changed the other
    // controls.
    EXPECT_EQ(GetFocus(), GetDlgItem(page_, 1032));
    // Applying clears the mark of a changed page. Without this step the second press of Default
    // could not show that it leaves the mark alone.
    ui_->PressSheetButton(sheet_, PSBTN_APPLYNOW);
    ui_->Pump();
    ASSERT_FALSE(ApplyEnabled());
    ui_->ClickItem(page_, 1032);
    EXPECT_FALSE(ApplyEnabled()) << "nothing differed from the defaults";
}

TEST_F(LayoutPageTest, WithoutPermissionTheListedControlsStayDisabledAfterEveryNotification) {
    Load();
    // The right to change settings is taken away before the sheet is opened, so the page is
    // already built without it.
    sheetCore_->record.Put<DWORD>(UDCCTX_MAY_CHANGE, 0);
    OpenSheet();
    const INT locked[] = {1235, 1123, 1130, 1131, 1132, 1133, 1134, 1779, 1025, 1065, 1286, 1230,
                          1049, 1046, 1288, 1289, 1290, 1291, 1204, 1294, 1035, 1147, 2306, 1032};
    // The first pass checks the state after opening, the second the state after a notification,
    // whose handling could enable controls again. Numbers without a control on this page are
    // passed over.
    for (int pass = 0; pass < 2; pass++) {
        for (INT id : locked)
            if (HWND h = GetDlgItem(page_, id)) {
                EXPECT_FALSE(IsWindowEnabled(h)) << id << " pass " << pass;
            }
        Notify(PSN_QUERYCANCEL);
    }
}

TEST(LayoutPageTables, HelpTopicsOfBothPagesReachMyTab) {
    const struct {
        const DWORD* table;
        DWORD id, topic;
    } expected[] = {{Layout_GetHelpTable(), 1779, 2025}, {Layout_GetHelpTable(), 2307, 12360},
                    {Layout_GetHelpTable(), 1052, 2532}, {Cover_GetHelpTable(), 1311, 3020},
                    {Cover_GetHelpTable(), 1327, 3060},  {Cover_GetHelpTable(), 1235, (DWORD)-1}};
    for (const auto& e : expected) {
        // A missing entry has to fail as well, and the loop alone would say nothing about it.
        bool found = false;
        // The table is a row of pairs, control number then topic, and ends at a control number of
        // 0. Every pair with the wanted number is compared, so a second entry with another topic
        // would also fail.
        for (const DWORD* t = e.table; t[0] != 0; t += 2)
            if (t[0] == e.id) {
                EXPECT_EQ(t[1], e.topic) << e.id;
                found = true;
            }
        EXPECT_TRUE(found) << e.id;
    }
}

// ---- Binding Margin dialog
// ---------------------------------------------------------------------------------

std::u16string DlgText(HWND d, INT id) {
    return TextOf(GetDlgItem(d, id));
}

TEST_F(BindMarginTest, TenMillimetresAreThirtyNineHundredthsAndTheUnitsShowEachOther) {
    Load();
    POEMDEV p = Dev();
    // Two-sided printing with binding on enables the margin button, which the ASSERT below makes
    // sure of before the click.
    p->nDuplex = 2;
    p->bBinding = 1;
    p->byBindingUnit = 0;
    OpenSheet();
    ASSERT_TRUE(Enabled(1052));
    std::u16string inch, label, back, spun;
    LRESULT limit = 0;
    // The script is set up before the click because the dialog is modal: the click comes back
    // after the script has run and the dialog was closed with OK. What the dialog showed is copied
    // into the outer variables, since its controls are gone by then.
    ui_->Script(117, {[&](testkit::Ui& ui, HWND d) {
                    ui.SetText(d, 1362, u"10");
                    // Control 1241 changes to inches. 10 mm is 0.3937 inch, shown as 0.39 and
                    // stored as 39 hundredths.
                    ui.ClickItem(d, 1241);
                    inch = DlgText(d, 1362);
                    label = DlgText(d, 1347);
                    limit = SendDlgItemMessageW(d, 1362, EM_GETLIMITTEXT, 0, 0);
                    // The spin step is built by hand: position 39 and a step of 1 make 40
                    // hundredths, so the field must read 0.40.
                    NMUPDOWN step{};
                    step.hdr = {GetDlgItem(d, 1364), 1364, static_cast<UINT>(UDN_DELTAPOS)};
                    step.iPos = 39;
                    step.iDelta = 1;
                    SendMessageW(d, WM_NOTIFY, 1364, reinterpret_cast<LPARAM>(&step));
                    spun = DlgText(d, 1362);
                    SendMessageW(d, WM_NOTIFY, 1364, reinterpret_cast<LPARAM>(&step));
                    ui.SetText(d, 1362, u"0.39");
                    // Back to millimetres through control 1240: 0.39 inch is 9.9 mm and is shown
                    // as 10, so the value returns to where it started.
                    ui.ClickItem(d, 1240);
                    back = DlgText(d, 1362);
                }},
                IDOK);
    ui_->ClickItem(page_, 1052);
    EXPECT_EQ(inch, u"0.39");
    EXPECT_EQ(label, u"inch [0.00...1.96]");
    // Four characters are just enough for the longest inch value, such as 1.96.
    EXPECT_EQ(limit, 4);
    EXPECT_EQ(spun, u"0.40") << "a spin step writes hundredths";
    EXPECT_EQ(back, u"10");
    EXPECT_EQ(p->nBindingUp, 10);
    EXPECT_EQ(p->nBindingUp_Inch, 39);
    EXPECT_EQ(p->byBindingUnit, 0);
    EXPECT_EQ(p->nBindingMode, 0) << "the unit radios are a group of their own: the mode stays parallel";
    EXPECT_TRUE(ApplyEnabled()) << "OK marks the page";
}

TEST_F(BindMarginTest, AnInchValueOutOfRangeIsNotStoredOkNamesTheRangeAndMillimetresClampIt) {
    Load();
    POEMDEV p = Dev();
    p->nDuplex = 2;
    p->bBinding = 1;
    // Unit 1 is inches, so the dialog opens with the inch value of 39 hundredths.
    p->byBindingUnit = 1;
    p->nBindingUp = 10;
    p->nBindingUp_Inch = 39;
    OpenSheet();
    BOOL stayed = FALSE;
    std::u16string mm;
    SHORT storedAfterTyping = 0;
    size_t boxes = 0;
    ui_->Script(117, {[&](testkit::Ui& ui, HWND d) {
                    // One hundredth past the limit is the smallest wrong value. The stored number
                    // is read at once, before OK or a change of unit can touch it.
                    ui.SetText(d, 1362, u"1.97");
                    storedAfterTyping = p->nBindingUp_Inch;
                    // The number of boxes before OK is the index of the first box that OK brings
                    // up.
                    boxes = winplat::user::MessageBoxes().size();
                    ui.ClickItem(d, IDOK);
                    stayed = IsWindow(d);
                    // Changing the unit brings the value into range first: 1.97 becomes 1.96, and
                    // 1.96 inch is 49.8 mm, shown as 50.
                    ui.ClickItem(d, 1240);
                    mm = DlgText(d, 1362);
                }},
                IDOK);
    ui_->ClickItem(page_, 1052);
    EXPECT_EQ(storedAfterTyping, 39) << "1.97 inch is past the limit";
    EXPECT_TRUE(stayed);
    const auto shown = winplat::user::MessageBoxes();
    ASSERT_GT(shown.size(), boxes);
    EXPECT_EQ(shown[boxes].text, Message(2) + u"\n0.00 to 1.96 inch");
    EXPECT_EQ(shown[boxes].caption, Message(1));
    EXPECT_EQ(mm, u"50");
    EXPECT_EQ(p->nBindingUp, 50) << "1.97 inch moved to the limit, 1.96, before the unit changed";
}

TEST_F(BindMarginTest, OneSidedCopiesTheFrontToTheBackAndCancelRestoresIt) {
    Load();
    POEMDEV p = Dev();
    p->nDuplex = 1;
    p->bBinding = 1;
    p->byBindingUnit = 0;
    // The back margin differs from the front and the two are not linked. The one-sided dialog has
    // to show them as linked while it is open, and this is what Cancel must bring back.
    p->bBindingSame = 0;
    p->nBindingUp = 10;
    p->nBindingUp_Inch = 39;
    p->nBindingDown = 3;
    p->nBindingDown_Inch = 12;
    OpenSheet();
    // The flags start with the opposite of what is expected, so a script that did not run cannot
    // pass. Several dialog tests below do the same.
    bool same = false, sameEnabled = true, backEnabled = true;
    std::u16string back;
    ui_->Script(117, {[&](testkit::Ui&, HWND d) {
                    same = IsDlgButtonChecked(d, 1423) == BST_CHECKED;
                    sameEnabled = IsWindowEnabled(GetDlgItem(d, 1423)) != FALSE;
                    backEnabled = IsWindowEnabled(GetDlgItem(d, 1365)) != FALSE;
                    back = DlgText(d, 1365);
                }},
                IDCANCEL);
    ui_->ClickItem(page_, 1052);
    EXPECT_TRUE(same);
    EXPECT_FALSE(sameEnabled);
    EXPECT_FALSE(backEnabled);
    EXPECT_EQ(back, u"10");
    EXPECT_EQ(p->bBindingSame, 0) << "Cancel undoes the one-sided copy";
    EXPECT_EQ(p->nBindingDown, 3);
    EXPECT_EQ(p->nBindingDown_Inch, 12);
    EXPECT_FALSE(ApplyEnabled());
}

// The model's default is raised from 0 to 5 because 0 is the same in both units and would not show
// a conversion.
TEST_F(BindMarginTest, DefaultComputesTheInchValuesFromTheDefaultMillimetres) {
    Load("section BindShift_Front\n  values min=0 max=50 default=0",
         "section BindShift_Front\n  values min=0 max=50 default=5");
    POEMDEV p = Dev();
    p->nDuplex = 2;
    p->bBinding = 1;
    p->nBindingUp = 30;
    // The inch value does not match 30 mm on purpose. If Default reset the millimetres alone, the
    // 3 would stay.
    p->nBindingUp_Inch = 3;
    OpenSheet();
    std::u16string front;
    ui_->Script(117, {[&](testkit::Ui& ui, HWND d) {
                    ui.ClickItem(d, 1032);
                    front = DlgText(d, 1362);
                }},
                IDOK);
    ui_->ClickItem(page_, 1052);
    EXPECT_EQ(front, u"5");
    EXPECT_EQ(p->nBindingUp, 5);
    // 5 mm is 0.1969 inch, so the result is rounded to 20 hundredths; cutting it off would give
    // 19.
    EXPECT_EQ(p->nBindingUp_Inch, 20);
}

// Message texts that fill their entries: the joined text and the result are cut to their buffers.
TEST_F(BindMarginTest, TheRangeMessageOfLongTextsIsCutToItsBuffer) {
    // This test opens no sheet. It writes into the library's message table directly and then calls
    // the formatting function.
    HGLOBAL h = GetMessageStrTable();
    ASSERT_NE(h, nullptr);
    LPWSTR table = static_cast<LPWSTR>(GlobalLock(h));
    ASSERT_NE(table, nullptr);
    // Every entry 349 characters with a '%' in every tenth place; 40 and 41 start with their conversions.
    for (UINT n : {2u, 40u, 41u}) {
        // Entries have a fixed width of MSGSTR_CHARS, so message n starts at n times that width.
        LPWSTR entry = table + n * MSGSTR_CHARS;
        for (UINT i = 0; i < MSGSTR_CHARS - 1; i++)
            entry[i] = i % 10 == 9 ? u'%' : u'a';
        entry[MSGSTR_CHARS - 1] = 0;
        const std::u16string format = n == 40 ? u"%d-%d" : n == 41 ? u"%d.%02d-%d.%02d" : u"";
        // The conversions are copied without a terminator, so the filling text goes on behind them
        // and the entry keeps its full length.
        std::copy(format.begin(), format.end(), entry);
    }
    GlobalUnlock(h);
    for (BOOL inch : {FALSE, TRUE}) {
        // The array is two characters longer than the size given to the function, and the marks in
        // them show a write past the end.
        WCHAR out[262];
        out[260] = out[261] = u'#';
        const INT n = BindMargin_FormatRangeMessage(out, 260, inch, 0, 196);
        // 259 characters and a terminator fill the 260. Message 2 alone is longer than that, and
        // its text comes first, so the cut falls inside it.
        EXPECT_EQ(n, 259);
        EXPECT_EQ(out[259], 0);
        EXPECT_EQ(out[260], u'#') << "nothing written past the buffer";
        EXPECT_EQ(std::u16string(out, 3), u"aaa");
    }
}

// ---- Cover Page
// --------------------------------------------------------------------------------------------

TEST_F(CoverPageTest, InADriverBookletTheFrontCoverTrayFeedsTheBackCover) {
    Load();
    POEMDEV p = Dev();
    p->nDuplex = 3;
    p->bFrontCover = 0;
    p->bBackCover = 0;
    OpenSheet(112, "Prc_DocCoverPageProc");
    // The tray numbers are taken from the page's own list. Three entries are needed because the
    // test uses the second and the third.
    const std::vector<LONG> trays = Values(1311);
    ASSERT_GE(trays.size(), 3u);
    // The trays are set after the page has opened, different from each other, so that the copy at
    // the next click comes from the front cover's current tray.
    p->nFrontCoverTray = static_cast<SHORT>(trays[2]);
    p->nBackCoverTray = static_cast<SHORT>(trays[1]);
    ui_->ClickItem(page_, 1148);
    EXPECT_EQ(p->bFrontCover, 1);
    EXPECT_EQ(p->nBackCoverTray, trays[2]);
    ui_->ClickItem(page_, 1150);
    EXPECT_EQ(p->bBackCover, 1);
    // In a booklet with both covers the back tray cannot be chosen by itself. Its list is disabled
    // and follows the front tray, as the next choice shows.
    EXPECT_FALSE(Enabled(1316)) << "both covers: the back tray is the front tray";
    Choose(1311, trays[1]);
    EXPECT_EQ(p->nBackCoverTray, trays[1]) << "another front tray moves the back tray";
    EXPECT_TRUE(ApplyEnabled());
}

// Switching off the driver's front cover leaves values 4 and 5 in the front list. The back list
// keeps its own three values, so the feature must not be applied to both.
TEST_F(CoverPageTest, WithoutDriverCoversTheFrontListOffersTheTwoPrinterModes) {
    Load("pair FCoverPrint \"Driver\"", "pair FCoverPrint \"Disable\"");
    OpenSheet(112, "Prc_DocCoverPageProc");
    EXPECT_EQ(Values(1305), (std::vector<LONG>{4, 5}));
    EXPECT_EQ(Values(1314), (std::vector<LONG>{1, 2, 3})) << "the back cover keeps the driver's modes";
}

TEST_F(CoverPageTest, APluginSheetOffersBlankCoversOnlyAndUncollatedCopiesClearInterleave) {
    Load();
    UsePlugin();
    // The pointer is taken after UsePlugin so that it refers to the plug-in's settings, which are
    // the ones the page will work on.
    POEMDEV p = Dev();
    p->nCopies = 3;
    p->bCollate = 0;
    // Interleaving starts switched on together with three uncollated copies. Opening the page is
    // enough to clear it and to disable its mode list; no click is needed.
    p->bOHP = 1;
    OpenSheet(112, "Prc_DocCoverPageProc");
    EXPECT_EQ(Values(1305), (std::vector<LONG>{1}));
    EXPECT_EQ(Values(1317), (std::vector<LONG>{2, 3})) << "no header before each job";
    EXPECT_EQ(p->bOHP, 0);
    EXPECT_FALSE(Enabled(1320));
}

TEST_F(CoverPageTest, WithoutAnInterleaveModeListTheTrayRowTakesItsPlace) {
    Load("pair OHP_Interleave_op \"Enable\"", "pair OHP_Interleave_op \"Disable\"");
    OpenSheet(112, "Prc_DocCoverPageProc");
    EXPECT_FALSE(Visible(1320));
    RECT mode{}, label{}, tray{};
    // The hidden mode list still has its rectangle, which marks the place where the tray row has
    // to start.
    HWND templateMode = GetDlgItem(page_, 1320);
    GetWindowRect(templateMode, &mode);
    GetWindowRect(GetDlgItem(page_, 1321), &label);
    GetWindowRect(GetDlgItem(page_, 1322), &tray);
    // The row's caption stands on its own line above the tray list.
    EXPECT_EQ(label.top, mode.top) << "the tray row starts where the mode list was";
    EXPECT_GE(tray.top, label.bottom);
    EXPECT_LE(tray.top, label.bottom + 12) << "the tray list moved up with its caption";
}

TEST_F(CoverPageTest, DefaultLeavesTheSeparatorSourceAlone) {
    Load();
    POEMDEV p = Dev();
    p->bFrontCover = 1;
    // The 9 is set before the page opens. Default must reset the cover but leave this neighbouring
    // field as it was.
    p->CoverPrinter.nSeparatorPageSource = 9;
    OpenSheet(112, "Prc_DocCoverPageProc");
    ui_->ClickItem(page_, 1032);
    EXPECT_EQ(p->bFrontCover, 0);
    EXPECT_EQ(p->CoverPrinter.nSeparatorPageSource, 9);
    EXPECT_TRUE(ApplyEnabled());
}

// ---- Pictures
// ----------------------------------------------------------------------------------------------

// The pages and the dialog in the states a user meets, compared with their goldens (text drawn by the
// layer's fonts; WDRX7T_UPDATE_GOLDEN=1 rewrites them).
void ExpectGolden(testkit::Ui& ui, HWND window, const char* name) {
    std::string why;
    // A picture that differs does not stop the test, so the states after it are still compared.
    // The reason goes into the message.
    EXPECT_TRUE(
        testkit::Ui::MatchesGolden(ui.WindowPicture(window), std::string(USTART_GOLDEN_DIR "/") + name, &why))
        << name << ": " << why;
}

TEST_F(LayoutPageTest, PicturesOfTheDefaultBookletAndPosterStates) {
    Load();
    OpenSheet();
    ExpectGolden(*ui_, sheet_, "layout_default.png");
    Choose(1286, 3);
    ExpectGolden(*ui_, sheet_, "layout_booklet.png");
    // The booklet is taken back to one-sided first, so that the poster picture does not carry its
    // state over.
    Choose(1286, 1);
    ui_->ClickItem(page_, 1779);
    Choose(1025, 8);
    ui_->ClickItem(page_, 1288);
    // The poster picture is taken with the list dropped down. It is closed again afterwards,
    // before the sheet goes away.
    SendDlgItemMessageW(page_, 1025, CB_SHOWDROPDOWN, TRUE, 0);
    ui_->Pump();
    ExpectGolden(*ui_, sheet_, "layout_poster.png");
    SendDlgItemMessageW(page_, 1025, CB_SHOWDROPDOWN, FALSE, 0);
}

TEST_F(CoverPageTest, PictureWithTheTrayRowMovedUp) {
    Load("pair OHP_Interleave_op \"Enable\"", "pair OHP_Interleave_op \"Disable\"");
    Dev()->bFrontCover = 1;
    OpenSheet(112, "Prc_DocCoverPageProc");
    ExpectGolden(*ui_, sheet_, "cover_ohp_row.png");
}

TEST_F(BindMarginTest, PicturesInMillimetresAndInches) {
    Load();
    POEMDEV p = Dev();
    p->nDuplex = 2;
    p->bBinding = 1;
    p->byBindingUnit = 0;
    p->nBindingUp = 10;
    p->nBindingUp_Inch = 39;
    OpenSheet();
    ui_->Script(117, {[&](testkit::Ui& ui, HWND d) {
                    ExpectGolden(ui, d, "bindmargin_mm.png");
                    // Both pictures come from one opening of the dialog, with the unit changed
                    // between them. Cancel then drops the change.
                    ui.ClickItem(d, 1241);
                    ExpectGolden(ui, d, "bindmargin_inch.png");
                }},
                IDCANCEL);
    ui_->ClickItem(page_, 1052);
}

// ---- The Style Setting dialog
// ---------------------------------------------------------------------------

class StyleDialogTest : public PagesTest {
protected:
    // The values of a dialog list (N-up and option records carry their value at byte 36).
    static std::vector<LONG> DlgValues(HWND d, INT id) {
        std::vector<LONG> v;
        const LRESULT n = SendDlgItemMessageW(d, id, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; i++) {
            const BYTE* rec = reinterpret_cast<const BYTE*>(SendDlgItemMessageW(d, id, CB_GETITEMDATA, i, 0));
            LONG value = -1;
            if (rec)
                std::memcpy(&value, rec + 36, sizeof(value));
            v.push_back(value);
        }
        return v;
    }
    // Nothing selected gives -1. The tests start their variables at -2, so they can tell this from
    // a script that did not run.
    static LONG DlgSelected(HWND d, INT id) {
        const LRESULT sel = SendDlgItemMessageW(d, id, CB_GETCURSEL, 0, 0);
        return sel == CB_ERR ? -1 : DlgValues(d, id)[static_cast<size_t>(sel)];
    }
    void DlgChoose(HWND d, INT id, LONG value) {
        const std::vector<LONG> v = DlgValues(d, id);
        const auto at = std::find(v.begin(), v.end(), value);
        ASSERT_NE(at, v.end()) << "list " << id << " has no item " << value;
        ui_->Select(d, id, static_cast<int>(at - v.begin()));
    }
    // A window counts as visible only while its parents are too, so this has to be asked while the
    // dialog is open. A control that does not exist reads as hidden.
    static bool Shown(HWND d, INT id) { return IsWindowVisible(GetDlgItem(d, id)) != FALSE; }
    // The dialog through the page's launcher; inside runs while it is open, then endButton. The end code.
    INT_PTR RunStyle(std::function<void(HWND)> inside, int endButton) {
        ui_->Script(116, {[&](testkit::Ui&, HWND d) { inside(d); }}, endButton);
        // The launcher is an export of the probe build and gives back the dialog's end code: the
        // tests expect 1 after OK and 2 after Cancel. The page is the owner, and Ctx() selects the
        // core or the plug-in settings.
        auto open = reinterpret_cast<INT_PTR(WINAPI*)(INT, HWND, LPCPROPSHEETPAGEW)>(
            GetProcAddress(probe_, "Probe_OpenPageDialog"));
        return open(116, page_, Ctx());
    }
    // The values are stored before the sheet opens and without any check, so a layout that does
    // not fit the N-up kind can be set up on purpose.
    void OpenWithNup(BYTE orientation, BYTE nup, BYTE layout) {
        Dev()->nOrientation = orientation;
        Dev()->bNup = 1;
        Dev()->nNup = nup;
        Dev()->nPageLayout = layout;
        OpenSheet();
    }
};

TEST_F(StyleDialogTest, TheControlsAndPageLayoutsFollowTheNupKindAndOrientation) {
    Load();
    // Two up offers layouts 0 and 1 in portrait and 2 and 3 in landscape; items 2 and 5 offer 4 to
    // 7 in either. A poster has no layout, so its controls are hidden and the paste border appears
    // instead.
    const struct {
        BYTE orientation, nup, layout;
        std::vector<LONG> layouts;
        bool pages; // page layout and border shown, paste border hidden
        LONG selectedLayout;
    } cases[] = {
        {1, 1, 1, {0, 1}, true, 1},
        {2, 1, 3, {2, 3}, true, 3},
        {1, 2, 6, {4, 5, 6, 7}, true, 6},
        {2, 5, 5, {4, 5, 6, 7}, true, 5},
        {1, 1, 6, {0, 1}, true, 0}, // corrected into the 2-up layouts at
                                    // the opening
        {1, 8, 0, {0, 1}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "orientation " << int(c.orientation) << " nNup " << int(c.nup));
        OpenWithNup(c.orientation, c.nup, c.layout);
        std::vector<LONG> layouts, nups;
        bool layoutShown = false, borderShown = false, pasteShown = false;
        LONG nupSel = -2, layoutSel = -2;
        RunStyle(
            [&](HWND d) {
                nups = DlgValues(d, 1025);
                nupSel = DlgSelected(d, 1025);
                layouts = DlgValues(d, 1405);
                layoutSel = DlgSelected(d, 1405);
                layoutShown = Shown(d, 1405) && Shown(d, 1404);
                borderShown = Shown(d, 1837) && Shown(d, 1578);
                pasteShown = Shown(d, 1580);
            },
            IDCANCEL);
        EXPECT_EQ(nups, (std::vector<LONG>{1, 2, 3, 4, 5, 7, 8, 9}));
        EXPECT_EQ(nupSel, c.nup);
        EXPECT_EQ(layouts, c.layouts);
        EXPECT_EQ(layoutShown, c.pages);
        EXPECT_EQ(borderShown, c.pages);
        EXPECT_EQ(pasteShown, !c.pages);
        // A hidden layout list has no meaningful selection, so the poster case skips this check.
        if (c.pages) {
            EXPECT_EQ(layoutSel, c.selectedLayout);
        }
        CloseSheet();
    }
}

TEST_F(StyleDialogTest, SwitchingFromFourUpToTwoUpMovesThePageLayoutIntoTheTwoUpLayouts) {
    Load();
    OpenWithNup(1, 2, 7);
    std::vector<LONG> before, after;
    EXPECT_EQ(RunStyle(
                  [&](HWND d) {
                      before = DlgValues(d, 1405);
                      DlgChoose(d, 1025, 1);
                      after = DlgValues(d, 1405);
                  },
                  IDOK),
              1);
    EXPECT_EQ(before, (std::vector<LONG>{4, 5, 6, 7}));
    EXPECT_EQ(after, (std::vector<LONG>{0, 1}));
    EXPECT_EQ(Dev()->nNup, 1);
    // Layout 7 does not exist for two up. Either of the two portrait layouts is accepted in its
    // place.
    EXPECT_LE(Dev()->nPageLayout, 1);
}

TEST_F(StyleDialogTest, WithoutPostersAPosterSettingLeavesNoSelectionAndOkKeepsTheListFocused) {
    Load("pair Poster \"Enable\"", "pair Poster \"Disable\"");
    // Item 8 is stored although this model's list ends at 5, as settings saved under another model
    // might be.
    OpenWithNup(1, 8, 0);
    std::vector<LONG> nups;
    LONG sel = -2;
    bool open = false, focused = false;
    EXPECT_EQ(RunStyle(
                  [&](HWND d) {
                      nups = DlgValues(d, 1025);
                      sel = DlgSelected(d, 1025);
                      // OK is pressed inside the script and must be refused, so the dialog is
                      // still there for the checks. The script's end button then closes it with
                      // Cancel, hence the end code 2.
                      ui_->ClickItem(d, IDOK);
                      open = IsWindow(d) && IsWindowVisible(d);
                      focused = GetFocus() == GetDlgItem(d, 1025);
                  },
                  IDCANCEL),
              2);
    EXPECT_EQ(nups, (std::vector<LONG>{1, 2, 3, 4, 5}));
    EXPECT_EQ(sel, -1);
    EXPECT_TRUE(open);
    EXPECT_TRUE(focused);
    EXPECT_EQ(Dev()->nNup, 8);
}

TEST_F(StyleDialogTest, APosterShowsOnlyThePasteBorderAndOkReadsOnlyIt) {
    Load();
    OpenWithNup(1, 2, 4);
    // These fields are set after the page has opened but before the dialog does, in time for the
    // dialog to read them.
    Dev()->bNupBorder_ui = 1;
    Dev()->bPageBorder = 2;
    Dev()->nPosterMarginLine = 0;
    bool layoutShown = true, pasteShown = false;
    EXPECT_EQ(RunStyle(
                  [&](HWND d) {
                      DlgChoose(d, 1025, 8);
                      layoutShown = Shown(d, 1405) || Shown(d, 1837) || Shown(d, 1578);
                      pasteShown = Shown(d, 1580);
                      ui_->ClickItem(d, 1580);
                      // CheckDlgButton changes the box without notifying the dialog. If the border
                      // setting changed, it could only be because OK had read the hidden box.
                      CheckDlgButton(d, 1837, BST_UNCHECKED); // hidden: OK must not read it
                  },
                  IDOK),
              1);
    EXPECT_FALSE(layoutShown);
    EXPECT_TRUE(pasteShown);
    EXPECT_EQ(Dev()->nNup, 8);
    EXPECT_EQ(Dev()->byPosterPages, 3);
    EXPECT_EQ(Dev()->nPosterMarginLine, 1);
    EXPECT_EQ(Dev()->bNupBorder_ui, 1);
}

TEST_F(StyleDialogTest, UncheckingTheBorderLineDisablesItsKindAndKeepsIt) {
    Load();
    OpenWithNup(1, 2, 4);
    Dev()->bNupBorder_ui = 1;
    Dev()->bPageBorder = 2;
    bool enabledBefore = false, enabledAfter = true;
    EXPECT_EQ(RunStyle(
                  [&](HWND d) {
                      enabledBefore = IsWindowEnabled(GetDlgItem(d, 1578)) != FALSE;
                      ui_->ClickItem(d, 1837);
                      enabledAfter = IsWindowEnabled(GetDlgItem(d, 1578)) != FALSE;
                  },
                  IDOK),
              1);
    EXPECT_TRUE(enabledBefore);
    EXPECT_FALSE(enabledAfter);
    EXPECT_EQ(Dev()->bNupBorder_ui, 0);
    // The kind of line is kept while the border is off, so switching it on again brings back the
    // earlier choice.
    EXPECT_EQ(Dev()->bPageBorder, 2);
}

TEST_F(StyleDialogTest, CancelAfterEditsAndDefaultLeavesTheSettingsByteIdentical) {
    Load();
    OpenWithNup(1, 2, 6);
    Dev()->bNupBorder_ui = 1;
    Dev()->bPageBorder = 2;
    Dev()->nPosterMarginLine = 1;
    // The whole record is copied before the dialog opens, so the comparison at the end covers
    // fields that this test does not name.
    const OEMDEV before = *Dev();
    EXPECT_EQ(RunStyle(
                  [&](HWND d) {
                      DlgChoose(d, 1405, 5);
                      DlgChoose(d, 1578, 1);
                      ui_->ClickItem(d, 1837);
                      DlgChoose(d, 1025, 9);
                      // The choice is already in the settings while the dialog is open: item 9
                      // stores 4 tiles. Cancel therefore has to write the old values back, not
                      // merely skip storing.
                      EXPECT_EQ(Dev()->byPosterPages, 4);
                      ui_->ClickItem(d, 1580);
                      ui_->ClickItem(d, 1032);
                      DlgChoose(d, 1025, 1);
                  },
                  IDCANCEL),
              2);
    EXPECT_EQ(std::memcmp(&before, Dev(), sizeof(OEMDEV)), 0);
}

TEST_F(StyleDialogTest, OkFromThePageButtonStoresTheStyleAndThePageShowsIt) {
    Load();
    OpenWithNup(1, 1, 0);
    Dev()->bNupBorder_ui = 0;
    Dev()->bPageBorder = 1;
    ui_->Script(116, {[&](testkit::Ui&, HWND d) {
                    // The order of the choices matters: layout 7 is in the list only after item 2
                    // has replaced the two-up layouts.
                    DlgChoose(d, 1025, 2);
                    DlgChoose(d, 1405, 7);
                    ui_->ClickItem(d, 1837);
                    DlgChoose(d, 1578, 2);
                }},
                IDOK);
    // This goes through the page's button, not the launcher, so the page's own list has to be
    // updated when the dialog closes.
    ui_->ClickItem(page_, 1124);
    EXPECT_EQ(Dev()->nNup, 2);
    EXPECT_EQ(Dev()->nPageLayout, 7);
    EXPECT_EQ(Dev()->bNupBorder_ui, 1);
    EXPECT_EQ(Dev()->bPageBorder, 2);
    EXPECT_EQ(SelectedValue(1025), 2);
    EXPECT_TRUE(ApplyEnabled());
}

// A rule file of the probe folder refusing 2-up (warning 24) in place of the shipped rules. The rule names
// the item Nup_op, which the Layout page shows first; the dialog's own row of it (dialog 116, control 1025)
// must meet the rule.
TEST_F(StyleDialogTest, ARefusedNupRestoresItAndItsLayoutAndThePreviewKeepsTheOldValuesMeanwhile) {
    // The rule forbids two up whenever there is at least one copy, so it holds with any ordinary
    // settings.
    const std::string rules = "xpd constraints\n"
                              "version Ver_Cst \"1.00\"\n"
                              "rule exclude item=Nup_op target=Nup_op:2up\n"
                              "  when Copies > 0\n"
                              "  warn 24\n"
                              "end\n";
    // The unnamed stream is closed at the end of this statement, so the rules are fully written
    // before the compiler reads them.
    std::ofstream(folder_ + "/rules.xpds", std::ios::binary) << rules;
    // The compiled rules replace the file in the probe's folder, which has to happen before Load
    // brings the library in.
    const std::string command =
        std::string(USTART_XPDC) + " '" + folder_ + "/rules.xpds' -o '" + folder_ + "/WDRX7T_C.XPD' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    Load();
    OpenWithNup(1, 2, 6);
    const size_t boxes = winplat::user::MessageBoxes().size();
    VIEWOVERRIDE seen{};
    winplat::user::SetMessageBoxAnswer([&](const winplat::user::MessageBoxRecord&) -> std::optional<int> {
        // The answer function runs while the warning is on the screen, the one moment at which the
        // preview's overrides can be observed. It then confirms the box.
        seen = SheetWork_GetViewOverrides(UiGetSheetWork(Ctx()));
        return IDOK;
    });
    LONG sel = -2;
    std::vector<LONG> layouts;
    EXPECT_EQ(RunStyle(
                  [&](HWND d) {
                      // The dialog opens without an evaluation; its first change marks what the rules
                      // exclude.
                      DlgChoose(d, 1025, 3);
                      // Item 3 is accepted and stored. Item 1 is refused, so N-up goes back to 3
                      // and the layout to 6, with the list offering 4 to 7 again.
                      DlgChoose(d, 1025, 1);
                      sel = DlgSelected(d, 1025);
                      layouts = DlgValues(d, 1405);
                  },
                  IDOK),
              1);
    // The answer function refers to local variables of this test, so it is removed before they go
    // out of scope.
    winplat::user::SetMessageBoxAnswer({});
    EXPECT_EQ(winplat::user::MessageBoxes().size(), boxes + 1) << "the rule's warning";
    EXPECT_EQ(Dev()->nNup, 3);
    EXPECT_EQ(Dev()->nPageLayout, 6);
    EXPECT_EQ(sel, 3);
    EXPECT_EQ(layouts, (std::vector<LONG>{4, 5, 6, 7}));
    // The override constants count from 1 and the array from 0. The value held for the preview is
    // the old one, 3, not the refused 1.
    EXPECT_EQ(seen.aPaper[VIEWOVR_NUP - 1].bSet, 1);
    EXPECT_EQ(seen.aPaper[VIEWOVR_NUP - 1].abValue[0], 3);
    EXPECT_EQ(seen.aPaper[VIEWOVR_PAGELAYOUT - 1].bSet, 1);
    EXPECT_EQ(seen.aPaper[VIEWOVR_PAGELAYOUT - 1].abValue[0], 6);
    const VIEWOVERRIDE after = SheetWork_GetViewOverrides(UiGetSheetWork(Ctx()));
    // Once the warning is answered, the overrides must be gone, or the preview would go on showing
    // held values instead of the settings.
    EXPECT_EQ(after.aPaper[VIEWOVR_NUP - 1].bSet, 0);
    EXPECT_EQ(after.aPaper[VIEWOVR_PAGELAYOUT - 1].bSet, 0);
}

TEST_F(StyleDialogTest, PictureOfAThreeByThreePoster) {
    Load();
    OpenWithNup(1, 8, 0);
    // The item is set directly and not chosen from the list, so nothing has filled in the tile
    // count; it is given here to match item 8.
    Dev()->byPosterPages = 3;
    Dev()->nPosterMarginLine = 1;
    RunStyle([&](HWND d) { ExpectGolden(*ui_, d, "style_poster.png"); }, IDCANCEL);
}

TEST_F(StyleDialogTest, PictureOfFourUpOnAPortraitPage) {
    Load();
    OpenWithNup(1, 2, 4);
    Dev()->bNupBorder_ui = 1;
    Dev()->bPageBorder = 1;
    // The border and its kind are set above, so this picture shows the layout and border controls
    // that the poster picture does not have.
    RunStyle([&](HWND d) { ExpectGolden(*ui_, d, "style_4up.png"); }, IDCANCEL);
}

} // namespace
