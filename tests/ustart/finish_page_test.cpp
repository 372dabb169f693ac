// The Finishing page as the user meets it: a property sheet of the library's own Finishing page (template
// 109) on a UI core record, driven through window messages and the kit's clicks, with the settings read back
// from the record and the option marks read from the lists' items; values typed here from the position
// table of the binding edges and the description's option ids.
#include "page_sheet_fixture.hpp"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <commctrl.h>
#include <prsht.h>
#include <cmndcdata.h>
#include <drvdefaults.h>
#include <udccontext.h>

#include <testkit/printer_fixture.hpp>
#include <testkit/ui.hpp>
#include <winplat/user.hpp>

#include "../devmode/sheet_fixture.hpp"
#include "../uiframework/mytab_store_fixture.hpp"
#include "framework/uisheet.h"
#include "framework/uisheetwork.h"
#include "pages/pagerefresh.h"
#include "presets/easyset.h"
#include "startup/uniglobals.h"

namespace {

using testkit::WinPath;

struct Option {
    std::string key;
    int id;
    bool marked;
};

class FinishPageTest : public ustart::PageSheetTest {
protected:
    // Loads the probe build (after a test has put its description in place) and a UI core record with the
    // printer's defaults.
    void Load() {
        LoadProbe();
        MakeCoreRecord();
        ASSERT_NE(GetDefaultOEMDev(probe_, GetCmnDcData(), Dev(), admin_), nullptr);
    }
    POEMDEV Dev() { return CoreDev(); }
    void OpenSheet() {
        if (!probe_)
            Load();
        OpenPage(109, "Prc_DocFinishingProc_T1");
    }
    // The entries of a list: the key and id of each item's record and its not-available mark.
    std::vector<Option> Options(INT id) {
        std::vector<Option> out;
        HWND h = GetDlgItem(page_, id);
        const LRESULT n = SendMessageW(h, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; i++) {
            auto* head = reinterpret_cast<const CMNDCITEMHEAD*>(SendMessageW(h, CB_GETITEMDATA, i, 0));
            out.push_back(
                {std::string(head->szKey, strnlen(head->szKey, 32)), head->nId, head->dwDisabled != 0});
        }
        return out;
    }
    std::vector<std::string> Marked() {
        std::vector<std::string> out;
        for (INT id : {1047, 1050})
            for (const Option& o : Options(id))
                if (o.marked)
                    out.push_back(o.key);
        return out;
    }
    LRESULT Selected(INT id) { return SendDlgItemMessageW(page_, id, CB_GETCURSEL, 0, 0); }
    void Pick(INT id, const std::string& key) {
        const auto options = Options(id);
        for (size_t i = 0; i < options.size(); i++)
            if (options[i].key == key) {
                SendDlgItemMessageW(page_, id, CB_SETCURSEL, i, 0);
                SendMessageW(page_, WM_COMMAND, MAKEWPARAM(id, CBN_SELENDOK),
                             reinterpret_cast<LPARAM>(GetDlgItem(page_, id)));
                return;
            }
        ADD_FAILURE() << "no option " << key;
    }
};

TEST_F(FinishPageTest, ActivationShowsTheSettingsInTheDescriptionsLists) {
    Load();
    POEMDEV p = Dev();
    p->bStaple = 1;
    p->nStapleMode = 3; // OneStapleLeftTop
    p->bPunch = 0;
    p->nPunchNum = 10; // FourHolesLeft
    p->nOutBin = 271;
    p->nOutputMode = 1;
    p->bCenterErase = 1;
    p->nBinding = 15;
    OpenSheet();
    EXPECT_EQ(IsDlgButtonChecked(page_, 1026), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(page_, 1029), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(page_, 1781), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(page_, 1780), BST_UNCHECKED);
    const auto staple = Options(1047);
    ASSERT_EQ(staple.size(), 7u);
    const int stapleIds[] = {0, 3, 4, 5, 6, 7, 8};
    for (size_t i = 0; i < staple.size(); i++)
        EXPECT_EQ(staple[i].id, stapleIds[i]) << staple[i].key;
    EXPECT_EQ(Options(1050).size(), 10u);
    EXPECT_EQ(Options(1050)[Selected(1050)].key, "FourHolesLeft");
    EXPECT_EQ(Options(1047)[Selected(1047)].key, "OneStapleLeftTop");
    EXPECT_EQ(Options(1179)[Selected(1179)].id, 271);
    EXPECT_EQ(Options(1144)[Selected(1144)].id, 1);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page_, 1047)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page_, 1050))) << "punch off: its list is disabled";
    // The page's texts from the description.
    WCHAR text[64] = {};
    GetDlgItemTextW(page_, 1029, text, 64);
    EXPECT_EQ(std::u16string(text), u"Punch");
}

TEST_F(FinishPageTest, APositionTheLeftEdgeRulesOutIsReplacedAtActivationAndThePageIsChanged) {
    Load();
    POEMDEV p = Dev();
    p->bStaple = 1;
    p->nStapleMode = 6; // TwoStaplesRight
    p->nBinding = 15;
    OpenSheet();
    EXPECT_EQ(p->nStapleMode, 5) << "TwoStaplesLeft takes its place";
    EXPECT_EQ(Options(1047)[Selected(1047)].key, "TwoStaplesLeft");
    EXPECT_TRUE(ApplyEnabled()) << "PSM_CHANGED";
}

TEST_F(FinishPageTest, TheTopEdgeMarksExactlyTheLeftAndRightPositions) {
    Load();
    Dev()->nBinding = 17;
    OpenSheet();
    std::vector<std::string> expected = {"TwoStaplesLeft", "TwoStaplesRight", "TwoHolesLeft",
                                         "TwoHolesRight",  "ThreeHolesLeft",  "ThreeHolesRight",
                                         "FourHolesLeft",  "FourHolesRight"};
    EXPECT_EQ(Marked(), expected);
}

TEST_F(FinishPageTest, MarksAreAddedByChangesAndClearedOnlyAtTheNextActivation) {
    Load();
    Dev()->nBinding = 17;
    OpenSheet();
    ASSERT_EQ(Marked().size(), 8u);
    // The binding edge changes elsewhere; a change on this page adds the left edge's marks to the top's.
    Dev()->nBinding = 15;
    ui_->ClickItem(page_, 1781);
    const auto both = Marked();
    EXPECT_EQ(both.size(), 13u) << "the eight of the top edge, and OneStapleRightTop, TwoStaplesTop and the "
                                   "three top punch positions of the left edge";
    Notify(PSN_SETACTIVE);
    std::vector<std::string> left = {"OneStapleRightTop", "TwoStaplesRight", "TwoStaplesTop",
                                     "TwoHolesRight",     "TwoHolesTop",     "ThreeHolesRight",
                                     "ThreeHolesTop",     "FourHolesRight",  "FourHolesTop"};
    EXPECT_EQ(Marked(), left);
}

TEST_F(FinishPageTest, WithTheFourEdgeBindingNothingIsMarked) {
    ASSERT_TRUE(
        ustart::CompileShippedWith(folder_, "pair BindingEdge \"Standard\"", "pair BindingEdge \"4Bind\""));
    Load();
    Dev()->nBinding = 17;
    OpenSheet();
    EXPECT_TRUE(Marked().empty());
    // Nor is the page repainted for marks at the next activation (the standard edges repaint it).
    UpdateWindow(page_);
    Notify(PSN_SETACTIVE);
    EXPECT_FALSE(GetUpdateRect(page_, nullptr, FALSE));
}

TEST_F(FinishPageTest, WithTheStandardEdgesTheActivationRepaintsThePageForItsMarks) {
    Load();
    Dev()->nBinding = 17;
    OpenSheet();
    UpdateWindow(page_);
    ASSERT_FALSE(GetUpdateRect(page_, nullptr, FALSE));
    Notify(PSN_SETACTIVE);
    EXPECT_TRUE(GetUpdateRect(page_, nullptr, FALSE));
}

// The staple position the binding edge rules out is replaced at activation; the selected preset becomes
// "Untitled" only when it restores the document's paper (its first restore option).
TEST_F(FinishPageTest, AFixedPositionUntitlesThePresetOnlyWithItsFirstRestoreOption) {
    Load();
    OpenSheet();
    PEASYSETLIST list = EasySet_GetSheetList(sheetCore_->Ctx());
    ASSERT_NE(list, nullptr);
    for (BYTE restore : {0, 1}) {
        SCOPED_TRACE(static_cast<int>(restore));
        PEASYSETITEM preset = EasySet_SelectByIndex(list, 0);
        ASSERT_NE(preset, nullptr);
        preset->Header.byRestoreItem[0] = restore;
        POEMDEV p = Dev();
        p->nPresetKind = EASYSET_STATE_DEFAULT;
        p->bStaple = 1;
        p->nStapleMode = 6; // TwoStaplesRight
        p->nBinding = 15;
        Notify(PSN_SETACTIVE);
        EXPECT_EQ(p->nStapleMode, 5);
        EXPECT_EQ(static_cast<unsigned>(p->nPresetKind),
                  restore ? EASYSET_STATE_UNTITLED : EASYSET_STATE_DEFAULT);
        EXPECT_EQ(EasySet_GetSelected(list) == nullptr, restore != 0);
    }
}

TEST_F(FinishPageTest, UncheckingStapleDisablesItsListAndKeepsThePosition) {
    Load();
    Dev()->bStaple = 1;
    Dev()->nStapleMode = 3;
    OpenSheet();
    ui_->ClickItem(page_, 1026);
    EXPECT_EQ(Dev()->bStaple, 0);
    EXPECT_EQ(Dev()->nStapleMode, 3);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page_, 1047)));
    EXPECT_TRUE(ApplyEnabled());
}

TEST_F(FinishPageTest, AListChangeIsWrittenAndASignedTrayValueIsKept) {
    Load();
    Dev()->bPunch = 1;
    OpenSheet();
    Pick(1050, "ThreeHolesTop");
    EXPECT_EQ(Dev()->nPunchNum, 9);
    Pick(1179, "OutTrayBooklet");
    EXPECT_EQ(Dev()->nOutBin, 273);
    Pick(1144, "OutputOrderReverse");
    EXPECT_EQ(Dev()->nOutputMode, 1);
    EXPECT_TRUE(ApplyEnabled());
}

TEST_F(FinishPageTest, DefaultBringsBackTheDefaultsAndAtTheDefaultsChangesNothing) {
    Load();
    OpenSheet();
    POEMDEV p = Dev();
    const BYTE staple = p->bStaple, erase = p->bCenterErase;
    ui_->ClickItem(page_, 1026);
    ui_->ClickItem(page_, 1781);
    ui_->ClickItem(page_, 1032);
    EXPECT_EQ(p->bStaple, staple);
    EXPECT_EQ(p->bCenterErase, erase);
    EXPECT_EQ(IsDlgButtonChecked(page_, 1781) == BST_CHECKED, erase != 0);
    EXPECT_EQ(GetFocus(), GetDlgItem(page_, 1032));
    ui_->PressSheetButton(sheet_, PSBTN_APPLYNOW);
    ui_->Pump();
    ASSERT_FALSE(ApplyEnabled());
    ui_->ClickItem(page_, 1032);
    EXPECT_FALSE(ApplyEnabled()) << "nothing differed from the defaults";
}

TEST_F(FinishPageTest, LeavingIsRefusedOnlyByAListTheUserCanPickFrom) {
    Load();
    POEMDEV p = Dev();
    p->bStaple = 1;
    p->nStapleMode = 255; // no such option
    p->bPunch = 0;
    p->nPunchNum = 77;
    OpenSheet();
    EXPECT_EQ(Selected(1047), -1);
    EXPECT_EQ(Notify(PSN_KILLACTIVE), TRUE);
    EXPECT_EQ(GetWindowLongPtrW(page_, DWLP_MSGRESULT), TRUE);
    EXPECT_EQ(GetFocus(), GetDlgItem(page_, 1047));
    EXPECT_EQ(p->nStapleMode, 255) << "no selection leaves the value";
    // With Staple off the list is disabled: the punch list (disabled too) and the others do not hold the
    // user.
    ui_->ClickItem(page_, 1026);
    EXPECT_EQ(Notify(PSN_KILLACTIVE), FALSE);
}

TEST_F(FinishPageTest, TheSixPagesThisModelLacksAnswerNothing) {
    Load();
    for (const char* name :
         {"Prc_DocCoverPageProc_T2", "Prc_DocCoverPageProc_T3", "Prc_DocFaxProc", "Prc_DocFinishingProc_T2",
          "Prc_DocQualityMonoProc", "Prc_DocQualityPrnMonoProc"}) {
        auto proc = reinterpret_cast<DLGPROC>(GetProcAddress(probe_, name));
        ASSERT_NE(proc, nullptr) << name;
        for (UINT msg : {WM_INITDIALOG, WM_COMMAND, WM_NOTIFY, WM_PAINT})
            EXPECT_EQ(proc(nullptr, msg, 1, 0), 0) << name << " " << msg;
    }
}

TEST_F(FinishPageTest, ThePictureOfThePageWithTheTopEdgesMarksInTheOpenStapleList) {
    Load();
    POEMDEV p = Dev();
    p->nBinding = 17;
    p->bStaple = 1;
    p->nStapleMode = 3; // OneStapleLeftTop
    p->bPunch = 1;
    p->nPunchNum = 6; // TwoHolesTop
    OpenSheet();
    SendDlgItemMessageW(page_, 1047, CB_SHOWDROPDOWN, TRUE, 0);
    ui_->Pump();
    std::string why;
    EXPECT_TRUE(testkit::Ui::MatchesGolden(ui_->DesktopPicture(), USTART_GOLDEN_DIR "/finish_page.png", &why))
        << why;
}

TEST(FinishPageTables, TheHelpTopicsAreThePagesPairsEndedByTwoZeros) {
    const DWORD* t = Finish_GetHelpTable();
    ASSERT_NE(t, nullptr);
    const DWORD expected[][2] = {
        {1199, (DWORD)-1}, {1235, (DWORD)-1}, {1123, (DWORD)-1}, {1131, 9570},  {1132, 9570},
        {1133, 9580},      {1134, 9590},      {1069, (DWORD)-1}, {1026, 12190}, {1047, 12190},
        {1029, 12200},     {1050, 12200},     {1780, 12210},     {1781, 12210}, {1135, (DWORD)-1},
        {1177, 12280},     {1179, 12280},     {1142, 12290},     {1144, 12290}, {1074, (DWORD)-1},
        {1015, (DWORD)-1}, {1016, (DWORD)-1}, {1201, 9520},      {1130, 11000}, {1032, 9510}};
    size_t n = 0;
    while (t[2 * n] != 0)
        n++;
    EXPECT_EQ(t[2 * n + 1], 0u);
    ASSERT_EQ(n, sizeof(expected) / sizeof(expected[0]));
    for (size_t i = 0; i < n; i++) {
        EXPECT_EQ(t[2 * i], expected[i][0]);
        EXPECT_EQ(t[2 * i + 1], expected[i][1]) << t[2 * i];
    }
}

} // namespace

namespace {

// Fixture rules in the probe folder's rule file: the booklet tray is refused with a warning (101), and
// stapling asks before it turns centre erase off (the question: 110 when answered Yes, 100 when No).
class FinishRulesTest : public FinishPageTest {
protected:
    void SetUp() override {
        FinishPageTest::SetUp();
        const std::string rules =
            "xpd constraints\n"
            "version Ver_Cst \"1.00\"\n"
            "rule force item=CenterErase target=CenterErase:CenterEraseOFF\n"
            "  when Staple = StapleON AND CenterErase = CenterEraseON\n  change 22\nend\n"
            "rule exclude item=OutputTray target=OutputTray:OutTrayBooklet\n"
            "  when Copies > 0\n  warn 24\nend\n";
        std::ofstream(folder_ + "/rules.xpds", std::ios::binary) << rules;
        const std::string command =
            std::string(USTART_XPDC) + " '" + folder_ + "/rules.xpds' -o '" + folder_ + "/WDRX7T_C.XPD' 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
};

// A change refused (101) or declined (100) is put back on the page and in the settings; one the user agrees
// to (110) is kept with what the rule forced.
TEST_F(FinishRulesTest, ARefusedOrDeclinedChangeIsPutBackAndAnAcceptedOneKept) {
    Load();
    POEMDEV p = Dev();
    p->bStaple = 0;
    p->nStapleMode = 7;
    p->bCenterErase = 1;
    p->nOutBin = 257;
    UiGetDevOption(sheetCore_->Ctx())->nDisplayConstMsg = 1;
    OpenSheet();
    size_t boxes = ui_->MessageBoxes().size();
    Pick(1179, "OutTrayBooklet");
    EXPECT_EQ(ui_->MessageBoxes().size(), boxes + 1) << "the rule's warning";
    EXPECT_EQ(p->nOutBin, 257);
    EXPECT_EQ(Options(1179)[Selected(1179)].id, 257);
    auto answer = [](int id) {
        winplat::user::SetMessageBoxAnswer(
            [id](const winplat::user::MessageBoxRecord&) -> std::optional<int> { return id; });
    };
    answer(IDNO);
    boxes = ui_->MessageBoxes().size();
    ui_->ClickItem(page_, 1026);
    EXPECT_EQ(ui_->MessageBoxes().size(), boxes + 1) << "the rule's question";
    EXPECT_EQ(p->bStaple, 0) << "declined";
    EXPECT_EQ(p->bCenterErase, 1);
    EXPECT_FALSE(Checked(1026));
    answer(IDYES);
    ui_->ClickItem(page_, 1026);
    EXPECT_EQ(p->bStaple, 1) << "agreed";
    EXPECT_EQ(p->bCenterErase, 0) << "forced by the rule";
    EXPECT_TRUE(Checked(1026));
    EXPECT_FALSE(Checked(1781));
    winplat::user::SetMessageBoxAnswer({});
}

} // namespace
