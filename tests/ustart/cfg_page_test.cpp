// The Configure page as an administrator meets it: a property sheet of the library's own Configure page
// (template 102) on a UI core record, driven through the kit's clicks, with the device options read back
// from the sheet's DEVOPTION and compared with the model description's option table as typed here.
#include "page_sheet_fixture.hpp"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <commctrl.h>
#include <prsht.h>
#include <udccontext.h>

#include <testkit/emulated_printer.hpp>
#include <testkit/printer.hpp>
#include <testkit/printer_fixture.hpp>
#include <testkit/ui.hpp>
#include <shlobj.h>

#include <winplat/comdlg.hpp>
#include <winplat/help.hpp>
#include <winplat/user.hpp>

#include <drvcrypt.h>
#include <authreg.h>
#include <uicrypt.h>

#include "../devmode/sheet_fixture.hpp"
#include "../uiframework/mytab_store_fixture.hpp"
#include "devmode/devmode.h"
#include "framework/uidispstr.h"
#include "framework/uimsgbox.h"
#include "framework/uisheet.h"
#include "framework/uisheetwork.h"
#include "printer/cfgpage.h"
#include "probe/probe.h"
#include "startup/uniglobals.h"

namespace {

using testkit::WinPath;

class CfgPageTest : public ustart::PageSheetTest {
protected:
    void SetUp() override {
        PageSheetTest::SetUp();
        ASSERT_TRUE(PrepareFolder());
        LoadProbe();
        MakeCoreRecord();
        ASSERT_NE(LoadDefaultDevOption(sheetCore_->Ctx()), nullptr);
    }
    // A variant's chance to change the probe folder (its rule file) before the library loads.
    virtual bool PrepareFolder() { return true; }
    PDEVOPTION Opt() { return UiGetDevOption(sheetCore_->Ctx()); }
    LONG& Index(const char* key) {
        const DEVOPTITEM* p = GetDevOptItemTable();
        for (INT i = 0; p && p[i].szKey[0] != 0; i++)
            if (std::string(p[i].szKey) == key)
                return Opt()->nOptionIndex[p[i].nIndex];
        ADD_FAILURE() << key;
        static LONG none = 0;
        return none;
    }
    void OpenSheet(int templateId = 102, const char* proc = "Prc_PrnDeviceOptionProc") {
        OpenPage(templateId, proc);
    }
    std::vector<std::u16string> Rows() {
        std::vector<std::u16string> rows;
        const LRESULT n = SendDlgItemMessageW(page_, 1078, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; i++) {
            WCHAR text[128] = {};
            SendDlgItemMessageW(page_, 1078, LB_GETTEXT, static_cast<WPARAM>(i),
                                reinterpret_cast<LPARAM>(text));
            rows.emplace_back(text);
        }
        return rows;
    }
    int RowOf(const std::u16string& name) {
        std::vector<std::u16string> rows = Rows();
        for (size_t i = 0; i < rows.size(); i++)
            if (rows[i].substr(0, rows[i].find(u'\t')) == name)
                return static_cast<int>(i);
        ADD_FAILURE() << "no row";
        return -1;
    }
    // The option row chosen by a click, then its value by a click in the dropped list.
    void Choose(const std::u16string& name, int value) {
        ui_->Select(page_, 1078, RowOf(name));
        ui_->Select(page_, 1081, value);
        ui_->Pump();
    }
};

TEST_F(CfgPageTest, TheListShowsEveryOptionWithTwoValuesOrMoreAndItsSelectedValue) {
    Index("OpMemory") = 1;
    OpenSheet();
    std::vector<std::u16string> rows = Rows();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], u"Machine Type\tQ8450N (45 ppm)");
    EXPECT_EQ(rows[1], u"Memory\t4 GB");
    EXPECT_EQ(rows[2], u"Tray 2\tNot Installed") << "Tray 1 has one value and is not offered";
    for (const std::u16string& r : rows)
        EXPECT_NE(r.substr(0, r.find(u'\t')), u"Tray 1");
    // Row 0 is selected and its values fill the value list, the selected one chosen.
    EXPECT_EQ(SendDlgItemMessageW(page_, 1078, LB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(SendDlgItemMessageW(page_, 1081, CB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(SendDlgItemMessageW(page_, 1081, CB_GETCURSEL, 0, 0), 0);
    // An index outside the item's values shows the name alone and no value is chosen.
    Index("OpMemory") = 7;
    Notify(PSN_SETACTIVE);
    EXPECT_EQ(Rows()[1], u"Memory");
    ui_->Select(page_, 1078, 1);
    EXPECT_EQ(SendDlgItemMessageW(page_, 1081, CB_GETCURSEL, 0, 0), CB_ERR);
}

// A stored index outside its item's values (a record of another model, a damaged record), below, just past
// and far beyond the run: the row shows the name alone, its value list chooses nothing, the page reads no
// value beyond the item's list, and the index stays as stored through another option's change, leaving and
// apply, until the user chooses one of its values.
TEST_F(CfgPageTest, AStoredIndexOutsideItsValuesShowsNoValueAndIsKeptUntilAValueIsChosen) {
    for (LONG bad :
         {LONG{-1}, LONG{2}, LONG{64}, std::numeric_limits<LONG>::max(), std::numeric_limits<LONG>::min()}) {
        SCOPED_TRACE(bad);
        Index("OpInTray2") = 0;
        Index("OpInTray3") = 0;
        Index("OpMemory") = bad;
        OpenSheet();
        EXPECT_EQ(Rows()[RowOf(u"Memory")], u"Memory");
        ui_->Select(page_, 1078, RowOf(u"Memory"));
        ui_->Pump();
        EXPECT_EQ(SendDlgItemMessageW(page_, 1081, CB_GETCOUNT, 0, 0), 2);
        EXPECT_EQ(SendDlgItemMessageW(page_, 1081, CB_GETCURSEL, 0, 0), CB_ERR);
        Choose(u"Tray 3", 1);
        EXPECT_EQ(Index("OpInTray2"), 1);
        EXPECT_EQ(Index("OpMemory"), bad);
        EXPECT_EQ(Rows()[RowOf(u"Memory")], u"Memory");
        Notify(PSN_KILLACTIVE);
        Notify(PSN_APPLY);
        EXPECT_EQ(Index("OpMemory"), bad);
        Choose(u"Memory", 1);
        EXPECT_EQ(Index("OpMemory"), 1);
        EXPECT_EQ(Rows()[RowOf(u"Memory")], u"Memory\t4 GB");
        DestroyWindow(sheet_);
        sheet_ = nullptr;
    }
}

TEST_F(CfgPageTest, ThePageIsLabelledFromTheDescriptionAndItsPictureShowsEveryCaptionWhole) {
    OpenSheet();
    const struct {
        INT id;
        const char16_t* text;
    } labels[] = {{1329, u"Device Options"},      {1079, u"Setting:"}, {1062, u"Refresh"},
                  {1858, u"Acquire Settings..."}, {1840, u"Utility:"}, {1842, u"Start Up"}};
    for (const auto& l : labels) {
        WCHAR text[64] = {};
        GetDlgItemTextW(page_, l.id, text, 64);
        EXPECT_EQ(std::u16string(text), l.text) << l.id;
    }
    // The key-only rows are there for the device library and name no control.
    WCHAR name[64] = {};
    EXPECT_GT(UiGetDispStringByKey(GetDispStrTableById(102), "OpA3Unit", name, 64), 0);
    EXPECT_EQ(std::u16string(name), u"A3/Ledger Feed Unit");
    EXPECT_TRUE(ui_->SaveWindowPng(sheet_, std::string(USTART_PICTURE_DIR) + "/configure_102.png"));
    std::string why;
    EXPECT_TRUE(
        testkit::Ui::MatchesGolden(ui_->WindowPicture(sheet_), USTART_GOLDEN_DIR "/configure_102.png", &why))
        << why;
}

// The full form (template 207): the device options, the tray information, the key and the utility, each
// caption whole and inside its group, the list and tray rows filled from the description.
TEST_F(CfgPageTest, TheFullFormShowsTheTrayGroupKeyAndUtilityWithEveryCaptionWhole) {
    OpenSheet(207);
    for (INT id : {1078, 1844, 1847, 1062, 1858, 2187, 2188, 1841, 1842})
        EXPECT_TRUE(Visible(id)) << id;
    EXPECT_FALSE(Rows().empty());
    EXPECT_GT(SendDlgItemMessageW(page_, 1844, LVM_GETITEMCOUNT, 0, 0), 0);
    WCHAR text[64] = {};
    GetDlgItemTextW(page_, 1845, text, 64);
    EXPECT_EQ(std::u16string(text), u"Tray Information");
    EXPECT_TRUE(ui_->SaveWindowPng(sheet_, std::string(USTART_PICTURE_DIR) + "/configure_207.png"));
    std::string why;
    EXPECT_TRUE(
        testkit::Ui::MatchesGolden(ui_->WindowPicture(sheet_), USTART_GOLDEN_DIR "/configure_207.png", &why))
        << why;
}

// What is wrong with the laid-out page as shown: a visible control outside the page, two visible controls on
// top of each other (a group box or a frame may hold others), or a caption that does not fit its control
// (measured with the control's own font, word-wrapped where the control wraps).
std::vector<std::string> LayoutFaults(HWND page) {
    std::vector<std::string> faults;
    RECT pageRect{};
    GetClientRect(page, &pageRect);
    struct Shown {
        INT id;
        RECT rc;
        bool group;
    };
    std::vector<Shown> shown;
    for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (!IsWindowVisible(c))
            continue;
        const INT id = GetDlgCtrlID(c);
        RECT rc{};
        GetWindowRect(c, &rc);
        MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&rc), 2);
        if (rc.left < pageRect.left || rc.top < pageRect.top || rc.right > pageRect.right ||
            rc.bottom > pageRect.bottom)
            faults.push_back("control " + std::to_string(id) + " lies outside the page");
        WCHAR cls[32] = {};
        GetClassNameW(c, cls, 32);
        const std::u16string kind = cls;
        const LONG style = GetWindowLongW(c, GWL_STYLE);
        const bool button = kind == u"Button";
        const LONG type = style & (button ? 0x0F : SS_TYPEMASK);
        const bool frame = !button && kind == u"Static" &&
                           ((type >= SS_BLACKFRAME && type <= SS_WHITEFRAME) || type == SS_ETCHEDFRAME);
        const bool group = (button && type == BS_GROUPBOX) || frame;
        shown.push_back({id, rc, group});
        WCHAR text[256] = {};
        GetWindowTextW(c, text, 256);
        const bool staticText = kind == u"Static" && (type <= SS_RIGHT || type == SS_LEFTNOWORDWRAP);
        if (text[0] == 0 || (!button && !staticText))
            continue;
        RECT client{};
        GetClientRect(c, &client);
        LONG room = client.right;
        if (button && type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON)
            room -= 16; // the check mark or the group frame
        HDC dc = GetDC(c);
        HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(c, WM_GETFONT, 0, 0));
        HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
        RECT need{0, 0, room, 0};
        const bool wraps = staticText && type != SS_LEFTNOWORDWRAP;
        DrawTextW(dc, text, -1, &need, DT_CALCRECT | (wraps ? DT_WORDBREAK : DT_SINGLELINE));
        if (old)
            SelectObject(dc, old);
        ReleaseDC(c, dc);
        if (need.right > room || (wraps && !group && need.bottom > client.bottom))
            faults.push_back("the caption of " + std::to_string(id) + " is clipped");
    }
    // The option list's rows: the value column starts 10 dialog units after the widest name; every value
    // ends inside the list.
    if (HWND list = GetDlgItem(page, 1078); list && IsWindowVisible(list)) {
        HDC dc = GetDC(list);
        HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(list, WM_GETFONT, 0, 0));
        HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
        auto width = [dc](const std::u16string& s) {
            SIZE size{};
            GetTextExtentPoint32W(dc, s.c_str(), static_cast<int>(s.size()), &size);
            return size.cx;
        };
        LONG widest = 0, widestValue = 0;
        const LRESULT n = SendMessageW(list, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; i++) {
            WCHAR row[128] = {};
            SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(row));
            const std::u16string text = row;
            const size_t tab = text.find(u'\t');
            widest = std::max(widest, width(text.substr(0, tab)));
            if (tab != std::u16string::npos)
                widestValue = std::max(widestValue, width(text.substr(tab + 1)));
        }
        if (old)
            SelectObject(dc, old);
        ReleaseDC(list, dc);
        RECT gap{0, 0, 10, 0}, client{};
        MapDialogRect(page, &gap);
        GetClientRect(list, &client);
        if (widest + gap.right + widestValue > client.right)
            faults.push_back("the option list's values run past its edge");
    }
    for (size_t a = 0; a < shown.size(); a++)
        for (size_t b = a + 1; b < shown.size(); b++) {
            RECT both{};
            if (!shown[a].group && !shown[b].group && IntersectRect(&both, &shown[a].rc, &shown[b].rc))
                faults.push_back("controls " + std::to_string(shown[a].id) + " and " +
                                 std::to_string(shown[b].id) + " overlap");
        }
    return faults;
}

// Template 177: the option list with its value, Refresh, Acquisition Setting, the key and the hint area, but
// no printer picture, tray list or utility. Every control is laid out whole and apart; a choice is stored at
// once and, with no utility list to require a choice, the page may be left.
TEST_F(CfgPageTest, TheKeyFormWithoutUtilityIsLaidOutWholeStoresAChoiceAndMayBeLeft) {
    OpenSheet(177);
    for (INT id : {1078, 1081, 1062, 1858, 2187, 2188})
        EXPECT_TRUE(Visible(id)) << id;
    for (INT id : {1104, 1844, 1841, 1842})
        EXPECT_EQ(GetDlgItem(page_, id), nullptr) << id;
    EXPECT_EQ(Rows()[0], u"Machine Type\tQ8450N (45 ppm)");
    EXPECT_EQ(LayoutFaults(page_), std::vector<std::string>{});
    EXPECT_TRUE(ui_->SaveWindowPng(sheet_, std::string(USTART_PICTURE_DIR) + "/configure_177.png"));
    std::string why;
    EXPECT_TRUE(
        testkit::Ui::MatchesGolden(ui_->WindowPicture(sheet_), USTART_GOLDEN_DIR "/configure_177.png", &why))
        << why;
    // The check sees a caption longer than its button.
    SetDlgItemTextW(page_, 1062, u"Refresh the options from the printer");
    EXPECT_EQ(LayoutFaults(page_), std::vector<std::string>{"the caption of 1062 is clipped"});
    SetDlgItemTextW(page_, 1062, u"Refresh");
    ASSERT_EQ(Index("OpInTray3"), 0);
    Choose(u"Tray 3", 1);
    EXPECT_EQ(Index("OpInTray3"), 1);
    EXPECT_EQ(Index("OpInTray2"), 1) << "the tray chain runs on this form too";
    EXPECT_TRUE(ApplyEnabled());
    Notify(PSN_KILLACTIVE);
    EXPECT_EQ(GetWindowLongPtrW(page_, DWLP_MSGRESULT), FALSE) << "the page may be left";
}

// The same check finds nothing on the other Configure forms and the Settings forms the sheets show.
TEST_F(CfgPageTest, TheOtherConfigureAndSettingsFormsAreLaidOutWholeAndApart) {
    const struct {
        int id;
        const char* proc;
    } forms[] = {{102, "Prc_PrnDeviceOptionProc"},
                 {156, "Prc_PrnDeviceOptionProc"},
                 {207, "Prc_PrnDeviceOptionProc"},
                 {107, "Prc_PrnSettingsProc"},
                 {157, "Prc_PrnSettingsProc"}};
    for (const auto& f : forms) {
        SCOPED_TRACE(f.id);
        OpenSheet(f.id, f.proc);
        EXPECT_EQ(LayoutFaults(page_), std::vector<std::string>{});
        DestroyWindow(sheet_);
        sheet_ = nullptr;
    }
}

TEST_F(CfgPageTest, InstallingATrayInstallsTheOnesAboveAndRemovingOneRemovesTheOnesBelow) {
    OpenSheet();
    Choose(u"Tray 3", 1);
    EXPECT_EQ(Index("OpInTray3"), 1);
    EXPECT_EQ(Index("OpInTray2"), 1) << "installed";
    EXPECT_EQ(Index("OpInTray4"), 0) << "below: untouched";
    EXPECT_EQ(Rows()[RowOf(u"Tray 2")], u"Tray 2\tInstalled");
    EXPECT_TRUE(ApplyEnabled());
    Choose(u"Tray 4", 1);
    Choose(u"Large Capacity Tray", 1);
    EXPECT_EQ(Index("OpInTray4"), 1);
    Choose(u"Tray 2", 0);
    EXPECT_EQ(Index("OpInTray2"), 0);
    EXPECT_EQ(Index("OpInTray3"), 0);
    EXPECT_EQ(Index("OpInTray4"), 0);
    EXPECT_EQ(Index("OpInTray5"), 0);
    EXPECT_EQ(Rows()[RowOf(u"Large Capacity Tray")], u"Large Capacity Tray\tNot Installed");
}

TEST_F(CfgPageTest, TheTrayChainFollowsTheNumbersAndTheValuePrefixInAnyCase) {
    const DEVOPTITEM* items = GetDevOptItemTable();
    ASSERT_NE(items, nullptr);
    const struct {
        const char* item;
        const char* value;
        std::vector<LONG> before, after; // Trays 2 to 5
    } cases[] = {
        {"OpInTray4", "EnaOpInTray4", {0, 0, 0, 0}, {1, 1, 0, 0}},
        {"OpInTray4", "enaOpInTray4", {0, 0, 0, 1}, {1, 1, 0, 1}},
        {"OpInTray3", "DisOpInTray3", {1, 1, 1, 1}, {1, 1, 0, 0}},
        {"OpInTray", "DisOpInTray", {1, 1, 1, 1}, {0, 0, 0, 0}}, // no number counts as 0
        {"OpInTray2", "Other", {1, 1, 1, 1}, {1, 0, 0, 0}},      // not "Ena": removes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " " + c.value);
        const char* trays[] = {"OpInTray2", "OpInTray3", "OpInTray4", "OpInTray5"};
        for (int i = 0; i < 4; i++)
            Index(trays[i]) = c.before[i];
        Cfg_ApplyTrayChain(Opt(), items, c.item, c.value);
        std::vector<LONG> after;
        for (const char* t : trays)
            after.push_back(Index(t));
        EXPECT_EQ(after, c.after);
    }
    // Nothing at all for missing arguments.
    Cfg_ApplyTrayChain(nullptr, items, "OpInTray3", "EnaOpInTray3");
    Cfg_ApplyTrayChain(Opt(), nullptr, "OpInTray3", "EnaOpInTray3");
}

// Fixture rules in a rule file of the probe folder: installing Tray 3 and removing Tray 2 are refused
// (warning 24) while the standard memory is fitted.
class CfgRefusingRulesTest : public CfgPageTest {
protected:
    bool PrepareFolder() override {
        const std::string rules = "xpd constraints\n"
                                  "version Ver_Cst \"1.00\"\n"
                                  "rule exclude item=OpInTray3 target=OpInTray3:EnaOpInTray3\n"
                                  "  when OpMemory = OpMemory2GB\n"
                                  "  warn 24\n"
                                  "end\n"
                                  "rule exclude item=OpInTray2 target=OpInTray2:DisOpInTray2\n"
                                  "  when OpMemory = OpMemory2GB\n"
                                  "  warn 24\n"
                                  "end\n";
        std::ofstream(folder_ + "/rules.xpds", std::ios::binary) << rules;
        const std::string command =
            std::string(USTART_XPDC) + " '" + folder_ + "/rules.xpds' -o '" + folder_ + "/WDRX7T_C.XPD' 2>&1";
        return std::system(command.c_str()) == 0;
    }
};

TEST_F(CfgRefusingRulesTest, ARefusedTrayChoiceRestoresEveryTrayTheChainHadChanged) {
    const char* trays[] = {"OpInTray2", "OpInTray3", "OpInTray4", "OpInTray5"};
    const struct {
        const char16_t* row;
        int slot, value;          // the row's place among Trays 2 to 5, the value clicked
        std::vector<LONG> before; // Trays 2 to 5; the chain would change the ones the choice reaches
    } cases[] = {
        {u"Tray 3", 1, 1, {0, 0, 0, 0}}, // installing 3 would install 2
        {u"Tray 2", 0, 0, {1, 1, 1, 1}}, // removing 2 would remove 3, 4 and the large capacity tray
    };
    Index("OpMemory") = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        for (int i = 0; i < 4; i++)
            Index(trays[i]) = c.before[i];
        OpenSheet();
        const std::vector<std::u16string> rowsBefore = Rows();
        const size_t boxes = winplat::user::MessageBoxes().size();
        Choose(c.row, c.value);
        EXPECT_EQ(winplat::user::MessageBoxes().size(), boxes + 1) << "the rule's warning";
        std::vector<LONG> after;
        for (const char* t : trays)
            after.push_back(Index(t));
        EXPECT_EQ(after, c.before);
        EXPECT_EQ(Rows(), rowsBefore) << "the list shows the kept values";
        EXPECT_EQ(SendDlgItemMessageW(page_, 1081, CB_GETCURSEL, 0, 0), c.before[c.slot])
            << "the kept value is chosen again";
        EXPECT_FALSE(ApplyEnabled());
        DestroyWindow(sheet_);
        sheet_ = nullptr;
    }
}

TEST_F(CfgPageTest, TheUtilityIsStoredOnLeavingAndNoChoiceStillLetsThePageBeLeft) {
    Opt()->bLumeridge = 0;
    OpenSheet();
    // The description's one utility, chosen because its id is the stored 0.
    EXPECT_EQ(SendDlgItemMessageW(page_, 1841, CB_GETCOUNT, 0, 0), 1);
    EXPECT_EQ(SendDlgItemMessageW(page_, 1841, CB_GETCURSEL, 0, 0), 0);
    SendDlgItemMessageW(page_, 1841, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    Opt()->bLumeridge = 5;
    EXPECT_FALSE(Notify(PSN_KILLACTIVE) && GetWindowLongPtrW(page_, DWLP_MSGRESULT));
    EXPECT_EQ(Opt()->bLumeridge, 0);
}

TEST_F(CfgPageTest, AfterAnApplyTheNextActivationIsMarkedToReadNothingAndLeavingClearsTheMark) {
    OpenSheet();
    PSHEETWORK work = UiGetSheetWork(sheetCore_->Ctx());
    ASSERT_NE(work, nullptr);
    Notify(PSN_APPLY);
    EXPECT_EQ(SheetWork_Read<INT>(work, SHEETWORK_CFG_APPLIED), 1);
    Notify(PSN_SETACTIVE);
    EXPECT_EQ(SheetWork_Read<INT>(work, SHEETWORK_CFG_APPLIED), 0);
    Notify(PSN_APPLY);
    Notify(PSN_KILLACTIVE);
    EXPECT_EQ(SheetWork_Read<INT>(work, SHEETWORK_CFG_APPLIED), 0);
}

TEST_F(CfgPageTest, WithoutTheRightToChangeThePrinterTheValueAndUtilityControlsAreDisabled) {
    sheetCore_->record.Put<DWORD>(UDCCTX_MAY_CHANGE, 0);
    OpenSheet();
    for (INT id : {1081, 1062, 1858, 1841, 1842}) {
        ASSERT_NE(GetDlgItem(page_, id), nullptr) << id;
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page_, id))) << id;
    }
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page_, 1078))) << "the options can still be looked at";
}

TEST_F(CfgPageTest, StartUpWithoutAUtilityOpensThePrintersWebPageOnlyForASoundHost) {
    const struct {
        const char* host;
        const char16_t* opened; // null: nothing opened
    } cases[] = {{"192.168.0.10", u"http://192.168.0.10/"},
                 {"fe80::1%4", u"http://[fe80::1]/"},
                 {"evil/path?x", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        Opt()->bLumeridge = 0;
        Opt()->nDestCustomize = 2;
        memset(Opt()->szHostAddress, 0, sizeof(Opt()->szHostAddress));
        for (size_t i = 0; c.host[i]; i++)
            Opt()->szHostAddress[i] = static_cast<WCHAR>(c.host[i]);
        OpenSheet();
        winplat::ClearRecordedShellRequests();
        SendMessageW(page_, WM_COMMAND, MAKEWPARAM(1842, BN_CLICKED), 0);
        SendMessageW(page_, WM_COMMAND, MAKEWPARAM(1103, BN_CLICKED), 0);
        std::vector<std::u16string> opened;
        for (const auto& call : winplat::RecordedShellRequests())
            opened.push_back(call.file);
        if (c.opened)
            EXPECT_EQ(opened, (std::vector<std::u16string>{c.opened, c.opened}));
        else
            EXPECT_TRUE(opened.empty());
        DestroyWindow(sheet_);
        sheet_ = nullptr;
    }
}

// ---- Template 156: the tray list, the encryption key and the device login's password ------------------

std::u16string CellText(HWND list, int item, int sub) {
    WCHAR text[128] = {};
    LVITEMW it{};
    it.iSubItem = sub;
    it.pszText = text;
    it.cchTextMax = 128;
    SendMessageW(list, LVM_GETITEMTEXTW, item, reinterpret_cast<LPARAM>(&it));
    return text;
}

// The key and the password are checked against the test process's own decipher of the shipped cipher
// settings and key file, and never found in the clear.
class CfgKeyTest : public CfgPageTest {
protected:
    void SetUp() override {
        CfgPageTest::SetUp();
        CryptKeysSetModule(module_);
        SecureZeroMemory(Opt()->byDevicePassword, sizeof(Opt()->byDevicePassword));
        Opt()->nDevicePasswordLen = 0;
        Opt()->nEncryptionKey = 0;
    }
    void TearDown() override {
        if (sheet_ && IsWindow(sheet_))
            DestroyWindow(sheet_);
        sheet_ = nullptr;
        CryptKeysUnload();
        CfgPageTest::TearDown();
    }
    static std::string Decipher(const BYTE* field, INT cbField, SHORT len) {
        CHAR text[96] = {};
        std::memcpy(text, field, static_cast<size_t>(cbField));
        INT n = UiCrypt_DecryptPassword(nullptr, text, len, cbField);
        return std::string(text, static_cast<size_t>(n > 0 ? n : 0));
    }
    static bool Holds(const BYTE* field, size_t cb, const std::string& text) {
        const std::string bytes(reinterpret_cast<const char*>(field), cb);
        return bytes.find(text) != std::string::npos;
    }
    std::u16string KeyText() {
        WCHAR text[80] = {};
        GetDlgItemTextW(page_, 2188, text, 80);
        return text;
    }
    void Reopen() {
        DestroyWindow(sheet_);
        sheet_ = nullptr;
        OpenSheet(156);
    }
    LONG_PTR Leave() {
        Notify(PSN_KILLACTIVE);
        return GetWindowLongPtrW(page_, DWLP_MSGRESULT);
    }
};

TEST_F(CfgKeyTest, ATypedKeyIsStoredAsCipherTextThatDeciphersBackAndIsShownAgain) {
    OpenSheet(156);
    ASSERT_NE(GetDlgItem(page_, 2188), nullptr);
    EXPECT_FALSE(Enabled(2188)) << "the key edit follows the box";
    ui_->ClickItem(page_, 2187);
    EXPECT_EQ(Opt()->nEncryptionKey, 1);
    EXPECT_TRUE(Enabled(2188));
    ui_->TypeInto(page_, 2188, u"Key123");
    EXPECT_TRUE(ApplyEnabled());
    std::string why;
    EXPECT_TRUE(testkit::Ui::MatchesGolden(ui_->WindowPicture(sheet_),
                                           USTART_GOLDEN_DIR "/configure_156_key.png", &why))
        << why;
    EXPECT_EQ(Leave(), FALSE);
    Notify(PSN_APPLY);
    // AES of the shipped description: one padded block, not the text.
    EXPECT_EQ(Opt()->nDevicePasswordLen, 16);
    EXPECT_FALSE(Holds(Opt()->byDevicePassword, sizeof(Opt()->byDevicePassword), "Key123"));
    EXPECT_EQ(Decipher(Opt()->byDevicePassword, 73, Opt()->nDevicePasswordLen), "Key123");
    // The next opening shows the stored key and is unchanged; another text is a change.
    Reopen();
    EXPECT_TRUE(Checked(2187));
    EXPECT_EQ(KeyText(), u"Key123");
    EXPECT_FALSE(ApplyEnabled());
    ui_->TypeInto(page_, 2188, u"Key124");
    EXPECT_TRUE(ApplyEnabled());
    // An emptied key with the box clear stores no key at all.
    Reopen();
    ui_->ClickItem(page_, 2187);
    ui_->SetText(page_, 2188, u"");
    EXPECT_EQ(Leave(), FALSE);
    EXPECT_EQ(Opt()->nDevicePasswordLen, 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Opt()->byDevicePassword), 73), std::string(73, '\0'));
}

// A checked key that its rule or the cipher refuses keeps the user on the page at the key, with one warning;
// the stored key stays.
TEST_F(CfgKeyTest, ARefusedKeyKeepsThePageAndTheStoredKey) {
    OpenSheet(156);
    ui_->ClickItem(page_, 2187);
    ui_->TypeInto(page_, 2188, u"Old1");
    EXPECT_EQ(Leave(), FALSE);
    const SHORT stored = Opt()->nDevicePasswordLen;
    ASSERT_GT(stored, 0);
    const std::string cipher(reinterpret_cast<const char*>(Opt()->byDevicePassword), 73);
    // Emptied (the rule's least length), and Japanese text (no code page 1252 form).
    for (const char16_t* typed : {u"", u"\u6697\u53f7\u9375"}) {
        SCOPED_TRACE(std::u16string(typed).size());
        winplat::user::ClearMessageBoxes();
        ui_->SetText(page_, 2188, typed);
        EXPECT_EQ(KeyText(), typed);
        EXPECT_EQ(Leave(), TRUE);
        EXPECT_EQ(GetFocus(), GetDlgItem(page_, 2188));
        EXPECT_EQ(winplat::user::MessageBoxes().size(), 1u);
        EXPECT_EQ(Opt()->nDevicePasswordLen, stored);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(Opt()->byDevicePassword), 73), cipher);
    }
    // The box cleared: the page may be left.
    ui_->ClickItem(page_, 2187);
    EXPECT_EQ(Leave(), FALSE);
}

// Without the key controls (template 102) no key is stored; without the right to change the printer they
// are disabled with the tray button.
TEST_F(CfgKeyTest, ATemplateWithoutTheKeyControlsStoresNoKey) {
    OpenSheet(102);
    ASSERT_EQ(GetDlgItem(page_, 2188), nullptr);
    EXPECT_EQ(Leave(), FALSE);
    Notify(PSN_APPLY);
    EXPECT_EQ(Opt()->nDevicePasswordLen, 0);
}

TEST_F(CfgKeyTest, WithoutTheRightToChangeThePrinterTheKeyAndTrayControlsAreDisabled) {
    sheetCore_->record.Put<DWORD>(UDCCTX_MAY_CHANGE, 0);
    OpenSheet(156);
    EXPECT_FALSE(Enabled(2187));
    EXPECT_FALSE(Enabled(2188));
    EXPECT_FALSE(Enabled(1847));
    std::string why;
    EXPECT_TRUE(testkit::Ui::MatchesGolden(ui_->WindowPicture(sheet_),
                                           USTART_GOLDEN_DIR "/configure_156_nopermission.png", &why))
        << why;
}

// The tray list of template 156 shows the device options' tray paper; Media Type Setting shows it again.
TEST_F(CfgKeyTest, TheTrayListShowsTheTrayPaperAndMediaTypeSettingRefillsIt) {
    Opt()->TraySetting[0].nPaperDir = 1;
    OpenSheet(156);
    HWND list = GetDlgItem(page_, 1844);
    ASSERT_NE(list, nullptr);
    EXPECT_GT(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 1);
    EXPECT_EQ(CellText(list, 0, 0), u"Tray 1");
    EXPECT_EQ(CellText(list, 0, 2), u"Portrait");
    Opt()->TraySetting[0].nPaperDir = 0xFFFF;
    EXPECT_EQ(CellText(list, 0, 2), u"Portrait") << "not before the button";
    ui_->ClickItem(page_, 1847);
    EXPECT_EQ(CellText(list, 0, 2), u"Unknown");
    EXPECT_FALSE(ApplyEnabled());
    EXPECT_TRUE(ui_->SaveWindowPng(sheet_, std::string(USTART_PICTURE_DIR) + "/configure_156.png"));
}

// The device login's password of the work area goes to the printer's "VexilinkDrvUserPass" at apply as
// cipher text (76 bytes, its length at 74) that deciphers back; an empty password writes nothing.
TEST_F(CfgKeyTest, ApplyWritesTheDeviceLoginPasswordOnlyEnciphered) {
    auto stored = [&](std::vector<BYTE>* data) {
        data->assign(100, 0);
        DWORD type = 0, cb = 0;
        const DWORD rc = GetPrinterDataW(admin_, const_cast<LPWSTR>(u"VexilinkDrvUserPass"), &type,
                                         data->data(), 100, &cb);
        data->resize(rc == ERROR_SUCCESS ? cb : 0);
        return rc == ERROR_SUCCESS && type == REG_BINARY;
    };
    std::vector<BYTE> data;
    OpenSheet(102);
    Notify(PSN_APPLY);
    EXPECT_FALSE(stored(&data)) << "no password, nothing written";
    const std::u16string pass = u"s3cret";
    PSHEETWORK work = UiGetSheetWork(sheetCore_->Ctx());
    std::memcpy(reinterpret_cast<BYTE*>(work) + SHEETWORK_PASSWORD_W, pass.c_str(),
                sizeof(char16_t) * pass.size());
    Notify(PSN_APPLY);
    ASSERT_TRUE(stored(&data));
    ASSERT_EQ(data.size(), 76u);
    SHORT len = 0;
    std::memcpy(&len, data.data() + 74, sizeof(len));
    EXPECT_EQ(len, 16);
    EXPECT_FALSE(Holds(data.data(), data.size(), "s3cret"));
    EXPECT_EQ(Decipher(data.data(), 73, len), "s3cret");
    // The work area's record is the written image, not the text.
    EXPECT_EQ(std::memcmp(reinterpret_cast<const BYTE*>(work) + SHEETWORK_PASSWORD, data.data(), 76), 0);
}

// A description that names no cipher keeps no key: a checked key is told once (message 448), the page may
// be left, and neither leaving nor apply stores anything for the key.
class CfgNoCipherKeyTest : public CfgKeyTest {
protected:
    bool PrepareFolder() override {
        return ustart::CompileShippedWith(folder_, "pair Encryption \"AES\"", "pair Encryption \"None\"");
    }
};

TEST_F(CfgNoCipherKeyTest, ACheckedKeyIsToldItIsNotKeptAndNothingIsStored) {
    OpenSheet(156);
    ui_->ClickItem(page_, 2187);
    ui_->TypeInto(page_, 2188, u"Key123");
    winplat::user::ClearMessageBoxes();
    EXPECT_EQ(Leave(), FALSE);
    const auto boxes = winplat::user::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    WCHAR want[400] = {};
    UiGetMessageText(448, want, 400);
    EXPECT_EQ(boxes[0].text, std::u16string(want));
    EXPECT_EQ(boxes[0].text, u"This printer keeps no passwords: the password is not saved.");
    Notify(PSN_APPLY);
    EXPECT_EQ(Opt()->nDevicePasswordLen, 0);
    EXPECT_EQ(
        std::string(reinterpret_cast<const char*>(Opt()->byDevicePassword), sizeof(Opt()->byDevicePassword)),
        std::string(sizeof(Opt()->byDevicePassword), '\0'));
}

// A device library beside the library whose dialog procedure takes the Configure page's WM_INITDIALOG: the
// page's own initialisation does not run, so its labels keep the template's texts where the page would put
// the description's ("Setting:", "Acquire Settings...", "Utility:"), and the page still opens, leaves and
// closes.
class CfgTakenInitTest : public CfgPageTest {
protected:
    bool PrepareFolder() override {
        return testkit::CopyHostFile(testkit::TestLibDir() + "/ustart_ddtake/WDRX7T_D.DLL",
                                     folder_ + "/WDRX7T_D.DLL");
    }
};

TEST_F(CfgTakenInitTest, ADeviceLibraryTakingTheInitialisationStopsThePagesOwn) {
    OpenSheet();
    const struct {
        INT id;
        const char16_t* text;
    } labels[] = {{1079, u"Setting"}, {1858, u"Acquisition Setting..."}, {1840, u"Utility"}};
    for (const auto& l : labels) {
        WCHAR text[64] = {};
        GetDlgItemTextW(page_, l.id, text, 64);
        EXPECT_EQ(std::u16string(text), l.text) << l.id;
    }
    Notify(PSN_KILLACTIVE);
    DestroyWindow(sheet_);
    sheet_ = nullptr;
}

// The key the printer reports: the page on a printer installed on an emulated Q8450N's port, the device
// library and the stand-in web service beside the module, automatic acquisition on.
class CfgPrinterKeyTest : public ustart::PageSheetTest {
protected:
    void SetUp() override {
        PageSheetTest::SetUp();
        for (const char* name : {"WDRX7T_D.DLL", "WDRX7T_O.DLL"})
            ASSERT_TRUE(testkit::CopyHostFile(testkit::DriverDir() + "/" + name, folder_ + "/" + name))
                << name;
        LoadProbe();
        MakeCoreRecord();
        CryptKeysSetModule(module_);
    }
    void TearDown() override {
        if (sheet_ && IsWindow(sheet_))
            DestroyWindow(sheet_);
        sheet_ = nullptr;
        if (printer_)
            ClosePrinter(printer_);
        device_.reset();
        CryptKeysUnload();
        PageSheetTest::TearDown();
    }
    // The printer answering with this encryption setting, the sheet on it.
    void Printer(const char* keyType, const char* key, std::vector<q8450n::Tray> trays = {}) {
        q8450n::State st;
        st.trays = std::move(trays);
        st.service = {"ADDRESS=127.0.0.1", std::string("ENCKEYTYPE=") + keyType,
                      std::string("ENCKEY=") + key};
        device_ =
            std::make_unique<testkit::EmulatedPrinter>(st, "cfgkey_" + std::to_string(GetCurrentProcessId()));
        testkit::PrinterSetup setup;
        setup.printerName = u"Q8450N on the emulated port";
        setup.driverDir = testkit::DriverDir();
        setup.tcp = true;
        setup.portNumber = device_->Port();
        std::string message;
        ASSERT_EQ(testkit::InstallPrinter(setup, &message), 0u) << message;
        std::u16string queue = testkit::QueueNameOf(setup);
        Machine().Set("admin", "1");
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(queue.data(), &printer_, &defaults));
        Machine().Set("admin", "0");
        sheetCore_->record.Put<HANDLE>(UDCCTX_PRINTER_HANDLE, printer_);
        ASSERT_NE(LoadDefaultDevOption(sheetCore_->Ctx()), nullptr);
        Opt()->nAutoAcquisition = 1;
        SecureZeroMemory(Opt()->byDevicePassword, sizeof(Opt()->byDevicePassword));
        Opt()->nDevicePasswordLen = 0;
        Opt()->nEncryptionKey = 0;
    }
    PDEVOPTION Opt() { return UiGetDevOption(sheetCore_->Ctx()); }
    std::u16string KeyText() {
        WCHAR text[80] = {};
        GetDlgItemTextW(page_, 2188, text, 80);
        return text;
    }
    std::unique_ptr<testkit::EmulatedPrinter> device_;
    HANDLE printer_ = nullptr;
};

// A user-defined key checks the box and is shown, fixed while the settings are acquired automatically, and
// leaving the page keeps it as cipher text; a factory-default key clears the box and shows its text; an
// unidentified one leaves the edit as it was.
TEST_F(CfgPrinterKeyTest, TheReportedKeySetsTheBoxAndTheKeyAndIsTheStoredOneAfterLeaving) {
    const struct {
        const char* type;
        const char* key;
        bool box;
        const char16_t* shown;
    } cases[] = {{"UserDefined", "Phrase9", true, u"Phrase9"},
                 {"factorydefault", "Factory1", false, u"Factory1"},
                 {"Unidentified", "Other2", false, u""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Printer(c.type, c.key);
        OpenPage(156, "Prc_PrnDeviceOptionProc");
        const PSHEETWORK work = UiGetSheetWork(sheetCore_->Ctx());
        EXPECT_EQ(SheetWork_Read<INT>(work, SHEETWORK_CFG_KEYREAD), 1);
        EXPECT_EQ(Checked(2187), c.box);
        EXPECT_EQ(Opt()->nEncryptionKey, c.box ? 1 : 0);
        EXPECT_EQ(KeyText(), c.shown);
        EXPECT_FALSE(Enabled(2187)) << "the printer's key";
        EXPECT_FALSE(Enabled(2188));
        Notify(PSN_KILLACTIVE);
        EXPECT_EQ(GetWindowLongPtrW(page_, DWLP_MSGRESULT), FALSE);
        CHAR text[80] = {};
        std::memcpy(text, Opt()->byDevicePassword, 73);
        const INT n = UiCrypt_DecryptPassword(nullptr, text, Opt()->nDevicePasswordLen, 73);
        const std::u16string shown(c.shown);
        EXPECT_EQ(std::string(text, static_cast<size_t>(n > 0 ? n : 0)),
                  std::string(shown.begin(), shown.end()));
        DestroyWindow(sheet_);
        sheet_ = nullptr;
        ClosePrinter(printer_);
        printer_ = nullptr;
        device_.reset();
    }
}

// The Configure page shows the printer's tray paper as reported: a tray reported without a media type
// shows the media type as unknown (the list's entry for an unreported value), its paper size and the other
// trays as the printer says (paper ids A3 8, A4 9; media recycled 261).
TEST_F(CfgPrinterKeyTest, ATrayReportedWithoutAMediaTypeShowsItAsUnknown) {
    Printer("Unidentified", "",
            {{"TRAY1", "A3", "", "", "", "", ""}, {"TRAY2", "A4", "RECYCLED", "", "", "", ""}});
    OpenPage(156, "Prc_PrnDeviceOptionProc");
    const SRCTRAYSETTING* t = Opt()->TraySetting;
    EXPECT_EQ(std::make_pair(t[0].nPaperSize, t[0].nPaperType), std::make_pair(WORD(8), WORD(0xFFFF)));
    EXPECT_EQ(std::make_pair(t[1].nPaperSize, t[1].nPaperType), std::make_pair(WORD(9), WORD(261)));
    HWND list = GetDlgItem(page_, 1844);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(CellText(list, 0, 0), u"Tray 1");
    bool unknown = false;
    for (int column = 1; column < 8; ++column)
        unknown = unknown || CellText(list, 0, column) == u"Unknown";
    EXPECT_TRUE(unknown) << "Tray 1's media type";
}

// A description that offers the middle server (InterimAuthenticSetting on): apply writes the authentication
// mode into the user's keys, and a change to or from the middle server since the activation resets its
// stored screen.
class CfgAuthTest : public ustart::PageSheetTest {
protected:
    void SetUp() override {
        PageSheetTest::SetUp();
        ASSERT_TRUE(ustart::CompileShippedWith(folder_, "pair InterimAuthenticSetting \"Disable\"",
                                               "pair InterimAuthenticSetting \"Enable\""));
        LoadProbe();
        MakeCoreRecord();
        ASSERT_NE(LoadDefaultDevOption(sheetCore_->Ctx()), nullptr);
    }
    LONG& AuthIndex() {
        const DEVOPTITEM* p = GetDevOptItemTable();
        for (INT i = 0; p && p[i].szKey[0] != 0; i++)
            if (std::string(p[i].szKey) == "DevUserAuthentication")
                return UiGetDevOption(sheetCore_->Ctx())->nOptionIndex[p[i].nIndex];
        ADD_FAILURE() << "no authentication option";
        static LONG none = 0;
        return none;
    }
    BYTE StoredAuthType() {
        BYTE type = 0xEE;
        EXPECT_TRUE(Udc_GetAuthType(admin_, GetVendorName(), &type));
        return type;
    }
    bool HasInterimUI() {
        std::vector<BYTE> record(UDC_MSINTERIMUI_SIZE, 0);
        return Udc_GetInterimUI(admin_, GetVendorName(), record.data()) != FALSE;
    }
};

TEST_F(CfgAuthTest, ApplyWritesTheAuthenticationModeAndLeavingTheMiddleServerResetsItsScreen) {
    const std::vector<BYTE> record(UDC_MSINTERIMUI_SIZE, 7);
    AuthIndex() = 3; // the middle server at activation
    OpenPage(102, "Prc_PrnDeviceOptionProc");
    ASSERT_TRUE(Udc_SetInterimUI(admin_, GetVendorName(), record.data()));
    // Off, device, server, middle server: 1, 3, 2, 4; the middle server kept: its screen stays.
    const struct {
        LONG index;
        BYTE mode;
        bool screenKept;
    } cases[] = {{3, 4, true}, {1, 3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        ASSERT_TRUE(Udc_SetInterimUI(admin_, GetVendorName(), record.data()));
        AuthIndex() = c.index;
        Notify(PSN_APPLY);
        EXPECT_EQ(StoredAuthType(), c.mode);
        EXPECT_EQ(HasInterimUI(), c.screenKept);
    }
    AuthIndex() = 2;
    Notify(PSN_APPLY);
    EXPECT_EQ(StoredAuthType(), 2);
    AuthIndex() = 0;
    Notify(PSN_APPLY);
    EXPECT_EQ(StoredAuthType(), 1);
}

// ---- The Settings page ----------------------------------------------------------------------------------

class SettingsPageTest : public CfgPageTest {
protected:
    void Open(int templateId = 107) { OpenSheet(templateId, "Prc_PrnSettingsProc"); }
    bool Visible(INT id) { return GetDlgItem(page_, id) && IsWindowVisible(GetDlgItem(page_, id)); }
};

TEST_F(SettingsPageTest, EveryBoxShowsItsFieldAClickChangesItAndLeavingReadsThemBack) {
    const struct {
        INT id;
        SHORT DEVOPTION::*field;
    } boxes[] = {{2266, &DEVOPTION::nEmfSpool},        {1106, &DEVOPTION::nDisplayConstMsg},
                 {1238, &DEVOPTION::nUseServerForm},   {1864, &DEVOPTION::nFirstSheetAll},
                 {2189, &DEVOPTION::nVerifyAuthentic}, {2190, &DEVOPTION::nPopupAuthenticDlg}};
    for (const auto& b : boxes)
        Opt()->*b.field = 0;
    Opt()->nDisplayConstMsg = 1;
    Opt()->nVerifyAuthentic = 1;
    Open();
    for (const auto& b : boxes)
        EXPECT_EQ(Checked(b.id), Opt()->*b.field != 0) << b.id;
    EXPECT_FALSE(Visible(1863)) << "no description turns the hardened security mode on";
    EXPECT_FALSE(ApplyEnabled());
    ui_->ClickItem(page_, 1238);
    EXPECT_EQ(Opt()->nUseServerForm, 1);
    EXPECT_TRUE(ApplyEnabled());
    // Leaving writes every shown box's state.
    CheckDlgButton(page_, 1106, BST_UNCHECKED);
    CheckDlgButton(page_, 1864, BST_CHECKED);
    Notify(PSN_KILLACTIVE);
    EXPECT_EQ(Opt()->nDisplayConstMsg, 0);
    EXPECT_EQ(Opt()->nFirstSheetAll, 1);
    EXPECT_EQ(Opt()->nUseServerForm, 1);
}

TEST_F(SettingsPageTest, SwitchingTheSharedFolderOnWithoutTheFolderChosenLeavesItOffAndThePageUnchanged) {
    Opt()->nOverlayShared = 0;
    Open();
    ASSERT_TRUE(Visible(3287));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page_, 3288))) << "no folder button while the folder is off";
    ui_->ClickItem(page_, 3287);
    EXPECT_EQ(Opt()->nOverlayShared, 0);
    EXPECT_FALSE(Checked(3287));
    EXPECT_FALSE(ApplyEnabled());
}

// The shared folder dialog from the switch: each typed folder, pressed OK on, is told (the message named) and
// the dialog stays, until a UNC folder that can be read and written is accepted and the switch goes on.
TEST_F(SettingsPageTest, SwitchingTheSharedFolderOnTakesOnlyAWritableNetworkFolder) {
    std::filesystem::create_directories(Machine().Root() + "/unc/srv/ovl");
    std::filesystem::create_directories(Machine().Root() + "/unc/srv/ro");
    std::filesystem::permissions(Machine().Root() + "/unc/srv/ro",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    Opt()->nOverlayShared = 0;
    lstrcpyW(Opt()->szSharedFolder, u"\\\\srv\\old");
    Open();
    struct Case {
        const char16_t* typed;
        UINT message; // 0: accepted
    } cases[] = {{u"\\\\", 297},        {u"C:\\Forms", 297}, {u"", 297}, {u"\\\\srv\\missing", 271},
                 {u"\\\\srv\\ro", 298}, {u"\\\\srv\\ovl", 0}};
    std::vector<testkit::UiAction> actions;
    std::u16string shownAtStart;
    actions.push_back([&](testkit::Ui&, HWND dlg) {
        WCHAR t[300] = {};
        GetDlgItemTextW(dlg, 3291, t, 300);
        shownAtStart = t;
        ui_->SaveWindowPng(dlg, USTART_PICTURE_DIR "/shared_folder_221.png");
        std::string why;
        EXPECT_TRUE(testkit::Ui::MatchesGolden(ui_->WindowPicture(dlg),
                                               USTART_GOLDEN_DIR "/shared_folder_221.png", &why))
            << why;
    });
    for (const auto& c : cases)
        actions.push_back([&](testkit::Ui& ui, HWND dlg) {
            ui.TypeInto(dlg, 3291, c.typed);
            ui.ClickItem(dlg, IDOK);
        });
    ui_->Script(221, actions, 0);
    winplat::user::ClearMessageBoxes();
    ui_->ClickItem(page_, 3287);
    EXPECT_EQ(shownAtStart, u"\\\\srv\\old");
    const auto boxes = winplat::user::MessageBoxes();
    ASSERT_EQ(boxes.size(), 5u);
    for (size_t i = 0; i < boxes.size(); i++) {
        WCHAR want[400] = {};
        UiGetMessageText(cases[i].message, want, 400);
        EXPECT_EQ(boxes[i].text, std::u16string(want)) << i;
        EXPECT_EQ(boxes[i].flags, static_cast<UINT>(MB_OK | MB_ICONWARNING));
    }
    EXPECT_EQ(Opt()->nOverlayShared, 1);
    EXPECT_EQ(std::u16string(Opt()->szSharedFolder), u"\\\\srv\\ovl");
    EXPECT_EQ(Opt()->nSharedFolderAccess, 17);
    EXPECT_TRUE(Checked(3287));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page_, 3288)));
}

// The folder button: the browser (its caption from the description) puts the picked folder into the edit;
// Cancel after a refused OK puts the old folder back while the access state keeps the refused probe's value.
TEST_F(SettingsPageTest, TheBrowsedFolderFillsTheEditAndCancelPutsTheOldFolderBack) {
    std::filesystem::create_directories(Machine().Root() + "/unc/srv/ovl");
    Opt()->nOverlayShared = 1;
    Opt()->nSharedFolderAccess = 17;
    lstrcpyW(Opt()->szSharedFolder, u"\\\\srv\\ovl");
    Open();
    ui_->AnswerFolderBrowsers({u"C:\\"});
    std::u16string caption, edit;
    ui_->OnOpen([&](HWND dlg, int id) {
        if (id != -1 || !caption.empty())
            return;
        WCHAR t[200] = {};
        GetWindowTextW(dlg, t, 200);
        caption = t;
    });
    ui_->Script(221,
                {[&](testkit::Ui& ui, HWND dlg) { ui.ClickItem(dlg, 3292); },
                 [&](testkit::Ui& ui, HWND dlg) {
                     WCHAR t[300] = {};
                     GetDlgItemTextW(dlg, 3291, t, 300);
                     edit = t;
                     ui.ClickItem(dlg, IDOK); // C:\ is no network path: told, the dialog stays
                 }},
                IDCANCEL);
    ui_->ClickItem(page_, 3288);
    EXPECT_EQ(caption, u"Edit Shared Overlay Folder");
    EXPECT_EQ(edit, u"C:\\");
    EXPECT_EQ(std::u16string(Opt()->szSharedFolder), u"\\\\srv\\ovl");
    EXPECT_EQ(Opt()->nSharedFolderAccess, 17) << "no probe ran for a path that is not a network path";
    const auto asked = winplat::comdlg::FolderRequests();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].flags, static_cast<UINT>(BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT));
    EXPECT_EQ(asked[0].title, u"Select the network folder that holds the shared overlay forms.");
    EXPECT_FALSE(ApplyEnabled());
}

TEST_F(SettingsPageTest, ABoxTheSheetDoesNotShowKeepsItsFieldWhenThePageIsLeft) {
    // A host sheet: the server forms box is hidden and never set, so its field is not read back.
    sheetCore_->record.Put<DWORD>(UDCCTX_HOST_FLAG, 1);
    Opt()->nUseServerForm = 1;
    Opt()->nHardSecurityMode = 1;
    Open();
    EXPECT_FALSE(Visible(1238));
    Notify(PSN_KILLACTIVE);
    EXPECT_EQ(Opt()->nUseServerForm, 1);
    EXPECT_EQ(Opt()->nHardSecurityMode, 1) << "the hidden hardened security box";
    DestroyWindow(sheet_);
    sheet_ = nullptr;
    // Template 184 has no shared folder box: its field stays.
    sheetCore_->record.Put<DWORD>(UDCCTX_HOST_FLAG, 0);
    Opt()->nOverlayShared = 1;
    Open(184);
    EXPECT_EQ(GetDlgItem(page_, 3287), nullptr);
    Notify(PSN_KILLACTIVE);
    EXPECT_EQ(Opt()->nOverlayShared, 1);
}

TEST_F(SettingsPageTest, TheSecurityBoxesOfTheLargerTemplatesAreAlwaysHiddenAndLabelsComeFromTheDescription) {
    Open(157);
    for (INT id : {2583, 2584, 2585, 2586})
        EXPECT_FALSE(Visible(id)) << id;
    DestroyWindow(sheet_);
    sheet_ = nullptr;
    Open();
    WCHAR text[96] = {};
    GetDlgItemTextW(page_, 1106, text, 96);
    EXPECT_EQ(std::u16string(text), u"Display Constraint Message");
    EXPECT_TRUE(ui_->SaveWindowPng(sheet_, std::string(USTART_PICTURE_DIR) + "/settings_107.png"));
    std::string why;
    EXPECT_TRUE(
        testkit::Ui::MatchesGolden(ui_->WindowPicture(sheet_), USTART_GOLDEN_DIR "/settings_107.png", &why))
        << why;
}

// The My Tab Setting button: shown only with the description's My Tab management on and the permission
// value of the user's access "on" (1): "MyTab_Open" for a user who may administer the printer, else
// "MyTab_Open_User"; on a connection printer (installed with a server name) "MyTab_Open_Client", whatever the
// user may do. "only" (2) and anything else hide it. Shown, it opens the My Tab Setting dialog.
TEST_F(SettingsPageTest, TheMyTabButtonFollowsTheManagementSwitchAndThePermissionOfTheUsersAccess) {
    testkit::PrinterSetup remote = Installed();
    remote.server = u"PRINTSRV";
    remote.printerName = u"Floor 3";
    std::string message;
    ASSERT_EQ(testkit::InstallPrinter(remote, &message), 0u) << message;
    std::u16string remoteName = testkit::QueueNameOf(remote);
    HANDLE hRemote = nullptr;
    ASSERT_TRUE(OpenPrinterW(remoteName.data(), &hRemote, nullptr));
    USTARTSTATE s = {};
    reinterpret_cast<PFN_PROBE_STATE>(reinterpret_cast<void*>(GetProcAddress(probe_, "Probe_State")))(&s);
    auto* dc = static_cast<CMNDCDATA*>(s.pCmnDc);
    ASSERT_NE(dc, nullptr);
    const CMNDCFEATURE kept = dc->Feature;
    const struct {
        INT management;
        BYTE open, openUser, openClient;
        bool administrator, connection, shown;
    } cases[] = {
        {1, 1, 0, 0, true, false, true},   {1, 2, 1, 1, true, false, false},
        {1, 0, 1, 1, true, false, false},  {1, 0, 1, 0, false, false, true},
        {1, 1, 2, 1, false, false, false}, {1, 1, 0, 1, false, false, false},
        {0, 1, 1, 1, true, false, false},  {0, 1, 1, 1, false, false, false},
        {1, 0, 0, 1, true, true, true},    {1, 0, 0, 1, false, true, true},
        {1, 1, 1, 0, true, true, false},   {1, 1, 1, 2, false, true, false},
        {1, 1, 1, 3, true, true, false},   {0, 1, 1, 1, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        dc->Feature.fgMyTab_Management = c.management;
        dc->Feature.byMyTab_Open = c.open;
        dc->Feature.byMyTab_Open_User = c.openUser;
        dc->Feature.byMyTab_Open_Client = c.openClient;
        Machine().Set("admin", c.administrator ? "1" : "0");
        sheetCore_->record.Put<HANDLE>(UDCCTX_PRINTER_HANDLE, c.connection ? hRemote : admin_);
        Open();
        EXPECT_EQ(Visible(860), c.shown);
        if (c.shown) {
            ui_->Script(861, {}, IDCANCEL);
            ui_->ClickItem(page_, 860);
            EXPECT_EQ(ui_->OpenedTemplates().back(), 861);
        }
        DestroyWindow(sheet_);
        sheet_ = nullptr;
    }
    Machine().Set("admin", "0");
    dc->Feature = kept;
    sheetCore_->record.Put<HANDLE>(UDCCTX_PRINTER_HANDLE, admin_);
    ClosePrinter(hRemote);
}

// A rule file in the probe folder (the engine evaluates a change only with one), with a rule of the document
// settings that the Settings page never meets.
class SettingsRulesTest : public SettingsPageTest {
protected:
    bool PrepareFolder() override {
        const std::string rules = "xpd constraints\n"
                                  "version Ver_Cst \"1.00\"\n"
                                  "rule force item=Collate target=Collate:CollateOn\n"
                                  "  when Collate = CollateOff AND Copies > 5\n"
                                  "  change 14\n"
                                  "end\n";
        std::ofstream(folder_ + "/rules.xpds", std::ios::binary) << rules;
        const std::string command =
            std::string(USTART_XPDC) + " '" + folder_ + "/rules.xpds' -o '" + folder_ + "/WDRX7T_C.XPD' 2>&1";
        return std::system(command.c_str()) == 0;
    }
};

// EMF spooling switched on asks whether the blank-page check may go (the engine's question 166, declined:
// 100). Declined, the whole device option record is put back as it was before the click; answered Yes, the
// switch stays and the page is changed.
TEST_F(SettingsRulesTest, TheEmfSwitchDeclinedAtTheEnginesQuestionPutsTheWholeRecordBack) {
    WCHAR question[400] = {};
    ASSERT_TRUE(reinterpret_cast<PFN_PROBE_MESSAGE>(
        reinterpret_cast<void*>(GetProcAddress(probe_, "Probe_Message")))(1, 166, question));
    ASSERT_EQ(std::u16string(question), u"Without EMF spooling blank pages cannot be skipped. Continue?");
    for (int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDNO ? "declined" : "accepted");
        Opt()->nEmfSpool = 0;
        Opt()->nOverlayShared = 1;
        Opt()->nSharedFolderAccess = 17;
        lstrcpyW(Opt()->szSharedFolder, u"\\\\srv\\ovl");
        Opt()->nDisplayConstMsg = 1;
        Open();
        ASSERT_TRUE(Visible(2266));
        DEVOPTION before;
        memcpy(&before, Opt(), sizeof(before));
        winplat::user::SetMessageBoxAnswer(
            [answer](const winplat::user::MessageBoxRecord&) -> std::optional<int> { return answer; });
        const size_t boxes = winplat::user::MessageBoxes().size();
        ui_->ClickItem(page_, 2266);
        const auto shown = winplat::user::MessageBoxes();
        ASSERT_EQ(shown.size(), boxes + 1) << "the engine's question";
        EXPECT_NE(shown.back().text.find(question), std::u16string::npos);
        if (answer == IDNO) {
            EXPECT_EQ(memcmp(Opt(), &before, sizeof(before)), 0) << "the whole record back";
            EXPECT_FALSE(Checked(2266));
            EXPECT_FALSE(ApplyEnabled());
        } else {
            EXPECT_EQ(Opt()->nEmfSpool, 1);
            EXPECT_EQ(Opt()->nOverlayShared, 1);
            EXPECT_TRUE(Checked(2266));
            EXPECT_TRUE(ApplyEnabled());
        }
        winplat::user::SetMessageBoxAnswer({});
        DestroyWindow(sheet_);
        sheet_ = nullptr;
    }
}

// The Settings page on a plug-in host's printer sheet: the record with the administrator's printer handle
// and a copy of the device options, the host's callback recording what it was called with and the shared
// My Tab arrangement the printer held at that moment.
struct HostCall {
    int calls = 0;
    LONG reason = 0;
    ULONG_PTR devOption = 0;
    std::optional<mytabtest::Bytes> sharedThen;
};
HostCall g_hostCall;
std::function<std::optional<mytabtest::Bytes>()> g_readShared;

LONG APIENTRY RecordHostCall(PCPSUICBPARAM p, LPVOID) {
    g_hostCall.calls++;
    g_hostCall.reason = p->Reason;
    g_hostCall.devOption = reinterpret_cast<const ULONG_PTR*>(p->UserData)[4];
    g_hostCall.sharedThen = g_readShared();
    return CPSUICB_ACTION_NONE;
}

class SettingsHostTest : public SettingsPageTest {
protected:
    void SetUp() override {
        SettingsPageTest::SetUp();
        host_.record.Put<HANDLE>(PLUGINPRN_PRINTER_HANDLE, admin_);
        std::memcpy(host_.record.At(PLUGINPRN_DEVOPTION), Opt(), sizeof(DEVOPTION));
        host_.doc.host.cuip.Put<void*>(112, reinterpret_cast<void*>(&RecordHostCall));
        g_hostCall = HostCall{};
        g_readShared = [this] { return PrinterValue(u"MyTabData"); };
    }
    void TearDown() override {
        g_readShared = nullptr;
        SettingsPageTest::TearDown();
    }
    PDEVOPTION HostOpt() { return reinterpret_cast<PDEVOPTION>(host_.record.At(PLUGINPRN_DEVOPTION)); }
    void OpenOnHost() {
        OpenPage(107, "Prc_PrnSettingsProc", reinterpret_cast<LPARAM>(host_.record.Bytes()));
    }
    sheettest::PluginPrinterSheet host_;
};

// Apply stores the administrator's own My Tab arrangement as the printer's shared one first, then tells the
// host (the apply reason, the sheet's device options): the host finds the shared arrangement already there.
TEST_F(SettingsHostTest, ApplyStoresTheSharedMyTabArrangementBeforeItTellsTheHost) {
    const mytabtest::Bytes before = mytabtest::Le32({1296, -1, 0}),
                           own = mytabtest::Le32({1036, 1001, -1, 0});
    PutPrinterValue(u"MyTabData", REG_BINARY, before);
    PutUserValue(u"MyTabData", REG_BINARY, own);
    HostOpt()->bShowMyTab = 1;
    HostOpt()->bShareMyTab = 1;
    OpenOnHost();
    EXPECT_EQ(g_hostCall.calls, 0);
    Notify(PSN_APPLY);
    EXPECT_EQ(GetWindowLongPtrW(page_, DWLP_MSGRESULT), PSNRET_NOERROR);
    ASSERT_EQ(g_hostCall.calls, 1);
    EXPECT_EQ(g_hostCall.reason, 6);
    EXPECT_EQ(g_hostCall.devOption, reinterpret_cast<ULONG_PTR>(HostOpt()));
    EXPECT_EQ(g_hostCall.sharedThen, own) << "stored before the host was told";
    EXPECT_EQ(PrinterValue(u"MyTabData"), own);
    // Sharing off: nothing is published, the host is still told.
    PutPrinterValue(u"MyTabData", REG_BINARY, before);
    HostOpt()->bShareMyTab = 0;
    Notify(PSN_APPLY);
    EXPECT_EQ(g_hostCall.calls, 2);
    EXPECT_EQ(g_hostCall.sharedThen, before);
}

// Custom Paper Setting (1232) is offered on the UI core's sheets only; on a plug-in host's printer sheet it
// is hidden and disabled. The other buttons stay as they are on both.
TEST_F(SettingsHostTest, CustomPaperSettingIsShownOnlyOnTheUiCoresSheets) {
    const struct {
        const char* sheet;
        bool host;
        bool shown;
    } cases[] = {{"UI core", false, true}, {"plug-in host", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sheet);
        if (c.host)
            OpenOnHost();
        else
            Open();
        EXPECT_EQ(Visible(1232), c.shown);
        EXPECT_EQ(Enabled(1232), c.shown);
        EXPECT_TRUE(Visible(1106));
        DestroyWindow(sheet_);
        sheet_ = nullptr;
    }
}

TEST_F(SettingsPageTest, WithoutTheRightToChangeThePrinterTheSwitchesAreDisabled) {
    sheetCore_->record.Put<DWORD>(UDCCTX_MAY_CHANGE, 0);
    Open();
    for (INT id : {2266, 1106, 1238, 2189, 2190, 3287}) {
        if (Visible(id)) {
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page_, id))) << id;
        }
    }
    EXPECT_TRUE(Visible(1106));
}

} // namespace
