// My Tab used as a user uses it: a property sheet of the My Tab page and the Basic page of the probe build on
// a UI core record, driven through window messages only (right-clicks on hosted controls and the menu item
// picked, the Edit button, the edit dialog's own controls, the sheet's buttons), with the stores read back
// through the registry and the spooler and compared with bytes and text typed here.
#include "ustart_fixture.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <commctrl.h>
#include <prsht.h>
#include <udccontext.h>
#include <winspool.h>

#include <testkit/printer_fixture.hpp>
#include <testkit/ui.hpp>
#include <winplat/user.hpp>

#include "../devmode/sheet_fixture.hpp"
#include "../uiframework/mytab_store_fixture.hpp"
#include "framework/uimytabedit.h"
#include "framework/uisheet.h"
#include "framework/uisheetwork.h"
#include "probe/probe.h"

namespace {

using mytabtest::Bytes;
using mytabtest::Le32;
using mytabtest::ListTexts;
using mytabtest::ShownItem;
using testkit::WinPath;

int IndexOf(HWND list, const std::u16string& text) {
    const auto texts = ListTexts(list);
    for (size_t i = 0; i < texts.size(); i++)
        if (texts[i] == text)
            return static_cast<int>(i);
    return -1;
}

// The stores, printer handles and kit of the My Tab fixture, with the probe build of the library loaded from
// a folder that holds its siblings; the sheets are the library's own pages on UI core records of their own.
class MyTabAcceptTest : public mytabtest::MyTabSheetTest {
protected:
    void SetUp() override {
        MyTabSheetTest::SetUp();
        Machine().Set("winver", "10.0.19045");
        Machine().Set("admin", "1");
        folder_ = Machine().Root() + "/driver";
        ASSERT_TRUE(ustart::CopyProbeBuild(folder_));
        LoadProbe();
        templates_ = LoadLibraryW(WinPath(folder_ + "/WDRX7T_S.DLL").c_str());
        ASSERT_NE(templates_, nullptr);
        winplat::user::SetPopupMenuAnswer([this](HMENU menu) -> UINT {
            shown_.clear();
            tracked_++;
            mytabtest::WalkMenu(menu, shown_);
            return answer_;
        });
    }
    void TearDown() override {
        if (sheet_ && IsWindow(sheet_))
            DestroyWindow(sheet_);
        winplat::user::SetPopupMenuAnswer({});
        if (templates_)
            FreeLibrary(templates_);
        if (probe_)
            FreeLibrary(probe_);
        MyTabSheetTest::TearDown();
    }
    void LoadProbe() {
        if (probe_)
            FreeLibrary(probe_);
        probe_ = LoadLibraryW(WinPath(folder_ + "/WDRX7T_U.DLL").c_str());
        ASSERT_NE(probe_, nullptr);
    }
    template <typename T> T Proc(const char* name) {
        auto p = reinterpret_cast<T>(GetProcAddress(probe_, name));
        EXPECT_NE(p, nullptr) << name;
        return p;
    }
    std::optional<Bytes> SharedValue() { return PrinterValue(u"MyTabData"); }

    // Opens a modeless sheet of pages 800 and 100 on a new UI core record for this printer handle with these
    // My Tab switches (open, share as given, edit; the guide off), My Tab shown first.
    void OpenSheet(HANDLE printer, BYTE share) {
        if (sheet_ && IsWindow(sheet_))
            DestroyWindow(sheet_);
        sheet_ = reinterpret_cast<HWND>(RunSheet(printer, share, PSH_MODELESS));
        ASSERT_NE(sheet_, nullptr);
        ui_->Pump();
        myTab_ = testkit::Ui::CurrentPage(sheet_);
        ASSERT_NE(State(), nullptr);
    }
    // PropertySheetW on the pages: the sheet's window when modeless, else its result once it has ended.
    INT_PTR RunSheet(HANDLE printer, BYTE share, DWORD flags) {
        sheetCore_ = std::make_unique<sheettest::CoreSheet>();
        sheetCore_->record.Put<HANDLE>(UDCCTX_PRINTER_HANDLE, printer);
        sheetCore_->record.Put<DWORD>(UDCCTX_MAY_CHANGE, 1); // the user may change the document's settings
        PDEVOPTION dev = UiGetDevOption(sheetCore_->Ctx());
        dev->bShowMyTab = 1;
        dev->bShareMyTab = share;
        dev->bAllowMyTabEdit = 1;
        dev->bShowMyTabGuide = 0;
        SheetWork_Write<INT>(UiGetSheetWork(sheetCore_->Ctx()), SHEETWORK_MYTAB_SHOWN, 1);
        HPROPSHEETPAGE pages[2];
        const struct {
            INT id;
            const char* proc;
        } rows[2] = {{800, "Prc_DocMyTabProc"}, {100, "Prc_DocPaper1Proc"}};
        for (int i = 0; i < 2; i++) {
            PROPSHEETPAGEW psp{};
            psp.dwSize = sizeof(psp);
            psp.hInstance = templates_;
            psp.pszTemplate = MAKEINTRESOURCEW(rows[i].id);
            psp.pfnDlgProc = Proc<DLGPROC>(rows[i].proc);
            psp.lParam = reinterpret_cast<LPARAM>(sheetCore_->record.Bytes());
            pages[i] = CreatePropertySheetPageW(&psp);
        }
        PROPSHEETHEADERW h{};
        h.dwSize = sizeof(h);
        h.dwFlags = flags;
        h.pszCaption = u"ORVANTE Q8450N";
        h.nPages = 2;
        h.phpage = pages;
        return PropertySheetW(&h);
    }
    PMYTABSTATE State() { return SheetWork_GetMyTabState(UiGetSheetWork(sheetCore_->Ctx())); }
    HWND Hosted(INT id) { return GetDlgItem(State()->hChildDlg, id); }
    // A right-click on a window, the menu answered with cmd (0: dismissed).
    void RightClick(HWND control, UINT cmd) {
        ASSERT_NE(control, nullptr);
        answer_ = cmd;
        tracked_ = 0;
        ui_->RightClick(control);
    }
    std::vector<INT> Layout() {
        std::vector<INT> out;
        const INT* p = static_cast<const INT*>(State()->pLayout);
        for (int i = 0; p[i] != 0; i++)
            out.push_back(p[i]);
        return out;
    }
    std::string IniText(const std::string& host) {
        std::ifstream in(host, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::string folder_;
    HMODULE probe_ = nullptr, templates_ = nullptr;
    std::unique_ptr<sheettest::CoreSheet> sheetCore_;
    HWND sheet_ = nullptr, myTab_ = nullptr;
    UINT answer_ = 0;
    int tracked_ = 0;
    std::vector<ShownItem> shown_;
};

// The edit dialog's lists live in two containers.
HWND EditList(HWND d, int id) {
    return GetDlgItem(GetDlgItem(d, id == 822 ? 851 : 852), id);
}
HWND EditBox(HWND d, int id) {
    return GetDlgItem(d, id == 822 ? 851 : 852);
}

// A click on the edit dialog's page tab that reads `title`.
void ClickPageTab(testkit::Ui& ui, HWND d, const std::u16string& title) {
    HWND tabs = GetDlgItem(d, 843);
    const auto titles = mytabtest::TabTexts(tabs);
    const auto at = std::find(titles.begin(), titles.end(), title);
    ASSERT_NE(at, titles.end()) << std::string(title.begin(), title.end());
    RECT r{};
    SendMessageW(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(at - titles.begin()),
                 reinterpret_cast<LPARAM>(&r));
    ui.ClickAt(tabs, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

TEST_F(MyTabAcceptTest, TheUserArrangesMyTabByMenuAndEditDialogAndTheStoresAndSettingsFileFollow) {
    // An administrator with management and sharing on; the shared arrangement is the one loaded.
    const Bytes start = Le32({1063, 1001, -1, 1008, 0});
    PutUserValue(u"MyTabData", REG_BINARY, start);
    PutPrinterValue(u"MyTabData", REG_BINARY, start);
    OpenSheet(admin_, 1);
    ASSERT_EQ(Layout(), (std::vector<INT>{1063, 1001, -1, 1008}));

    // Portrait (of the Orientation group) to the right column, then up; then Original Size removed.
    RightClick(Hosted(1020), 903);
    EXPECT_EQ(tracked_, 1);
    EXPECT_EQ(shown_, (std::vector<ShownItem>{{0, u"My Tab"},
                                              {902, u"Add to Left Column"},
                                              {903, u"Add to Right Column"},
                                              {904, u"Move Up"},
                                              {905, u"Move Down"},
                                              {906, u"Remove from My Tab"}}));
    EXPECT_EQ(Layout(), (std::vector<INT>{1001, -1, 1008, 1063}));
    RightClick(Hosted(1020), 904);
    EXPECT_EQ(Layout(), (std::vector<INT>{1001, -1, 1063, 1008}));
    RightClick(Hosted(1001), 906);
    EXPECT_EQ(Layout(), (std::vector<INT>{-1, 1063, 1008}));
    EXPECT_EQ(UserValue(u"MyTabData"), Le32({-1, 1063, 1008, 0}));
    EXPECT_EQ(SharedValue(), Le32({-1, 1063, 1008, 0}));
    EXPECT_EQ(Hosted(1000), nullptr) << "the area was rebuilt without Original Size";
    ASSERT_NE(Hosted(1020), nullptr);

    // Edit: Pages per Sheet from the Layout tab to the left column, Paper Source across to the left, OK.
    std::vector<std::u16string> layoutTab;
    ui_->Script(MYTAB_EDIT_DIALOG, {[&](testkit::Ui& ui, HWND d) {
                    ClickPageTab(ui, d, u"Layout");
                    layoutTab = ListTexts(EditList(d, 822));
                    ui.Select(EditBox(d, 822), 822, IndexOf(EditList(d, 822), u"Pages per Sheet"));
                    ui.ClickItem(d, 827);
                    ui.Select(EditBox(d, 826), 826, IndexOf(EditList(d, 826), u"Paper Source:"));
                    ui.ClickItem(d, 838);
                }},
                IDOK);
    SendMessageW(GetDlgItem(myTab_, 811), BM_CLICK, 0, 0);
    ui_->Pump();
    EXPECT_NE(std::find(layoutTab.begin(), layoutTab.end(), u"Pages per Sheet"), layoutTab.end());
    EXPECT_EQ(Layout(), (std::vector<INT>{1779, 1008, -1, 1063}));
    EXPECT_NE(Hosted(1779), nullptr) << "the rebuilt area hosts the Layout page's group";

    std::string why;
    EXPECT_TRUE(
        testkit::Ui::MatchesGolden(ui_->WindowPicture(sheet_), USTART_GOLDEN_DIR "/mytab_rebuilt.png", &why))
        << why;

    ui_->PressSheetButton(sheet_, PSBTN_OK);
    const Bytes final = Le32({1779, 1008, -1, 1063, 0});
    EXPECT_EQ(UserValue(u"MyTabData"), final);
    EXPECT_EQ(SharedValue(), final) << "an administrator's arrangement is the shared one";

    // The settings file: the switches and the shared arrangement; an imported left column ends at its 0.
    const std::string ini = Machine().Host(u"C:\\settings.ini");
    PDEVOPTION dev = UiGetDevOption(sheetCore_->Ctx());
    ASSERT_EQ(Proc<PFN_PROBE_MYTABEXPORT>("Probe_MyTabExportIni")(admin_, u"C:\\settings.ini", dev), 1);
    EXPECT_EQ(IniText(ini), "[MyTab_Management]\r\n"
                            "Type=2\r\n"
                            "MT_MngOpen=1\r\n"
                            "MT_MngShare=1\r\n"
                            "MT_MngEdit=1\r\n"
                            "MT_MngGuide=0\r\n"
                            "[MyTab_Arrangement]\r\n"
                            "Is_MyTab_Arrangement=1\r\n"
                            "MyTab_Left01=1779\r\n"
                            "MyTab_Left02=1008\r\n"
                            "MyTab_Right01=1063\r\n");
    {
        std::ofstream out(ini, std::ios::binary | std::ios::trunc);
        out << "[MyTab_Arrangement]\r\nIs_MyTab_Arrangement=1\r\n"
               "MyTab_Left01=5\r\nMyTab_Left02=0\r\nMyTab_Left03=7\r\n";
    }
    ASSERT_EQ(Proc<PFN_PROBE_MYTABIMPORT>("Probe_MyTabImportIni")(admin_, u"C:\\settings.ini", dev), 1);
    EXPECT_EQ(SharedValue(), Le32({5, -1, 0}));
    EXPECT_EQ(UserValue(u"MyTabData"), final) << "sharing on: the import goes to the shared store";

    // A normal user under the same sharing cannot change the shared arrangement: no Edit, no menu.
    PutPrinterValue(u"MyTabData", REG_BINARY, final);
    Machine().Set("admin", "0");
    OpenSheet(user_, 1);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(myTab_, 811)));
    RightClick(Hosted(1020), 903);
    EXPECT_EQ(tracked_, 0);
    EXPECT_EQ(SharedValue(), final);
    EXPECT_EQ(UserValue(u"MyTabData"), final);
}

// The kit's steps on a modal sheet, as a user goes: Edit on My Tab opens dialog 820, the steps after it act
// inside the dialog until its OK, then the sheet is in front again and OK ends it.
TEST_F(MyTabAcceptTest, StepsThroughTheEditDialogAndBackToTheSheet) {
    PutUserValue(u"MyTabData", REG_BINARY, Le32({1063, -1, 1008, 0}));
    std::vector<int> inFront;
    std::vector<INT> afterEdit;
    auto front = [&](HWND d) { inFront.push_back(GetDlgCtrlID(d)); };
    ui_->Steps({[&](testkit::Ui& ui, HWND sheet) {
                    front(sheet);
                    ui.ClickItem(testkit::Ui::CurrentPage(sheet), 811);
                },
                [&](testkit::Ui& ui, HWND d) {
                    front(d);
                    ClickPageTab(ui, d, u"Layout");
                    ui.Select(EditBox(d, 822), 822, IndexOf(EditList(d, 822), u"Pages per Sheet"));
                    ui.ClickItem(d, 827);
                },
                [&](testkit::Ui& ui, HWND d) {
                    front(d);
                    ui.ClickItem(d, IDOK);
                },
                [&](testkit::Ui& ui, HWND sheet) {
                    front(sheet);
                    afterEdit = Layout();
                    ui.PressSheetButton(sheet, PSBTN_OK);
                }});
    EXPECT_GT(RunSheet(admin_, 0, 0), 0);
    EXPECT_EQ(inFront, (std::vector<int>{0, MYTAB_EDIT_DIALOG, MYTAB_EDIT_DIALOG, 0}));
    EXPECT_EQ(afterEdit, (std::vector<INT>{1063, 1779, -1, 1008}));
    EXPECT_EQ(UserValue(u"MyTabData"), Le32({1063, 1779, -1, 1008, 0}));
    EXPECT_EQ(ui_->StepsLeft(), 0u);
}

TEST_F(MyTabAcceptTest, RestoreDefaultThenCancelStoresNothingAndAPlacedGroupIsOfferedOnce) {
    const Bytes start = Le32({1063, -1, 1008, 0});
    PutUserValue(u"MyTabData", REG_BINARY, start);
    OpenSheet(admin_, 0);
    HWND portrait = Hosted(1020);
    std::vector<std::u16string> offered, leftAfterAdd, defaultLeft, defaultRight;
    ui_->Script(MYTAB_EDIT_DIALOG, {[&](testkit::Ui& ui, HWND d) {
                    offered = ListTexts(EditList(d, 822));
                    ui.Select(EditBox(d, 822), 822, IndexOf(EditList(d, 822), u"Orientation"));
                    ui.ClickItem(d, 827);
                    leftAfterAdd = ListTexts(EditList(d, 824));
                    ui.ClickItem(d, 1032);
                    defaultLeft = ListTexts(EditList(d, 824));
                    defaultRight = ListTexts(EditList(d, 826));
                }},
                IDCANCEL);
    SendMessageW(GetDlgItem(myTab_, 811), BM_CLICK, 0, 0);
    ui_->Pump();
    EXPECT_EQ(std::count(offered.begin(), offered.end(), u"Orientation"), 1);
    EXPECT_EQ(leftAfterAdd, (std::vector<std::u16string>{u"Orientation"})) << "placed once";
    // The description's default: left 1063, 1001, 1064; right 1008, 1779.
    EXPECT_EQ(defaultLeft, (std::vector<std::u16string>{u"Orientation", u"Original Size:", u"Copies:"}));
    EXPECT_EQ(defaultRight, (std::vector<std::u16string>{u"Paper Source:", u"Pages per Sheet"}));
    EXPECT_EQ(UserValue(u"MyTabData"), start);
    EXPECT_FALSE(SharedValue().has_value());
    EXPECT_EQ(Layout(), (std::vector<INT>{1063, -1, 1008}));
    EXPECT_EQ(Hosted(1020), portrait) << "nothing was rebuilt";
}

TEST_F(MyTabAcceptTest, AnOrdinaryPagesMenuOffersOnlyTheAddItemsAndMyTabRebuildsWhenShownAgain) {
    PutUserValue(u"MyTabData", REG_BINARY, Le32({1063, -1, 0}));
    OpenSheet(admin_, 0);
    ui_->ClickTab(sheet_, 1);
    HWND basic = testkit::Ui::CurrentPage(sheet_);
    ASSERT_NE(basic, myTab_);
    const struct {
        const char* winver;
        std::vector<ShownItem> items;
    } cases[] = {
        {"10.0.19045", {{0, u"My Tab"}, {902, u"Add to Left Column"}, {903, u"Add to Right Column"}}},
        {"5.1.2600",
         {{901, u"Help"},
          {0, u""},
          {0, u"My Tab"},
          {902, u"Add to Left Column"},
          {903, u"Add to Right Column"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.winver);
        Machine().Set("winver", c.winver);
        RightClick(GetDlgItem(basic, 1020), 0);
        EXPECT_EQ(tracked_, 1);
        EXPECT_EQ(shown_, c.items);
    }
    // Picked there, the change is stored at once and My Tab is rebuilt when the user goes back to it.
    HWND hostedBefore = Hosted(1020);
    RightClick(GetDlgItem(basic, 1020), 903);
    EXPECT_EQ(UserValue(u"MyTabData"), Le32({-1, 1063, 0}));
    EXPECT_EQ(testkit::Ui::CurrentPage(sheet_), basic);
    EXPECT_EQ(Hosted(1020), hostedBefore) << "no rebuild while My Tab is not shown";
    ui_->ClickTab(sheet_, 0);
    EXPECT_EQ(State()->dwFlags & 1, 0u);
    EXPECT_EQ(Layout(), (std::vector<INT>{-1, 1063}));
    EXPECT_NE(Hosted(1020), hostedBefore) << "rebuilt on the way back";
}

TEST_F(MyTabAcceptTest, OpenTwoEditOneHidesEditAndRefusesTheMenu) {
    // A model whose administrators get My Tab only (2) with editing on (1).
    ASSERT_TRUE(ustart::CompileShippedWith(folder_, "pair MyTab_Open \"on\"", "pair MyTab_Open \"only\""));
    LoadProbe();
    const Bytes start = Le32({1063, -1, 1008, 0});
    PutUserValue(u"MyTabData", REG_BINARY, start);
    OpenSheet(admin_, 0);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(myTab_, 811)));
    ASSERT_NE(Hosted(1020), nullptr);
    RightClick(Hosted(1020), 903);
    EXPECT_EQ(tracked_, 0);
    EXPECT_EQ(Layout(), (std::vector<INT>{1063, -1, 1008}));
    EXPECT_EQ(UserValue(u"MyTabData"), start);
}

} // namespace

namespace {

// The Finishing page hosted on My Tab: the user gathers its staple, punch and output tray groups through the
// Edit dialog's Finishing tab; the hosted controls then change the sheet's settings as the page's own do.
TEST_F(MyTabAcceptTest, TheFinishingGroupsArrangedThroughEditChangeTheSettingsOnMyTab) {
    PutUserValue(u"MyTabData", REG_BINARY, Le32({1063, -1, 1008, 0}));
    OpenSheet(admin_, 0);
    std::vector<std::u16string> finishingTab;
    ui_->Script(MYTAB_EDIT_DIALOG, {[&](testkit::Ui& ui, HWND d) {
                    ClickPageTab(ui, d, u"Finishing");
                    finishingTab = ListTexts(EditList(d, 822));
                    for (const char16_t* group : {u"Staple", u"Punch", u"Output Tray:"}) {
                        ui.Select(EditBox(d, 822), 822, IndexOf(EditList(d, 822), group));
                        ui.ClickItem(d, 827);
                    }
                }},
                IDOK);
    SendMessageW(GetDlgItem(myTab_, 811), BM_CLICK, 0, 0);
    ui_->Pump();
    EXPECT_EQ(finishingTab,
              (std::vector<std::u16string>{u"Staple", u"Punch", u"Center Staple", u"Center Erase",
                                           u"Output Tray:", u"Output Order:"}));
    EXPECT_EQ(Layout(), (std::vector<INT>{1063, 1026, 1029, 1177, -1, 1008}));
    ASSERT_NE(Hosted(1047), nullptr);
    POEMDEV dev = UiGetPrivDevmode(sheetCore_->Ctx());
    ui_->ClickItem(State()->hChildDlg, 1026);
    ui_->Select(State()->hChildDlg, 1047, 3); // 2 Staples (Left)
    ui_->ClickItem(State()->hChildDlg, 1029);
    ui_->Select(State()->hChildDlg, 1050, 1); // 2 Holes (Left)
    ui_->Select(State()->hChildDlg, 1179, 2); // the finisher's upper tray
    ui_->Pump();
    EXPECT_EQ(dev->bStaple, 1);
    EXPECT_EQ(dev->nStapleMode, 5);
    EXPECT_EQ(dev->bPunch, 1);
    EXPECT_EQ(dev->nPunchNum, 4);
    EXPECT_EQ(dev->nOutBin, 271);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(sheet_, 0x3021))) << "the sheet is marked changed";
    std::string why;
    EXPECT_TRUE(testkit::Ui::MatchesGolden(ui_->WindowPicture(sheet_),
                                           USTART_GOLDEN_DIR "/mytab_finishing.png", &why))
        << why;
    ui_->PressSheetButton(sheet_, PSBTN_OK);
}

} // namespace
