// The My Tab arrangement's stores on an installed printer: the current user's key and the printer's data
// read back with the registry and spooler calls and compared with bytes typed from the expected ids, the
// management switches, the settings-file sections compared with typed text, and the My Tab Setting dialog
// driven as a user would.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "mytab_store_fixture.hpp"

namespace {

using mytabtest::Bytes;
using mytabtest::Le32;

// layout_ is the buffer that MyTabSaveLayout reads through Ctx(), and Dev() holds the four
// switches; the tests change these and the stores directly, then look at what a call left behind.
class MyTabStoreTest : public mytabtest::MyTabSheetTest {};

// The fixture's group table yields 9, so 7 ids are counted; an arrangement holding all 7 also
// needs its -1 and its closing 0. A table with nothing but its 0 still leaves room for those two,
// while no table at all gives 0.
TEST_F(MyTabStoreTest, TheRoomCountsTheAvailableControlIdsAndTwo) {
    EXPECT_EQ(MyTabLayoutRoom(&state_), 9);
    std::vector<INT> none = {0};
    // The state now points into a local vector, so the pointer has to be replaced before the test
    // body ends.
    state_.pGroupTable = none.data();
    EXPECT_EQ(MyTabLayoutRoom(&state_), 2);
    state_.pGroupTable = nullptr;
    EXPECT_EQ(MyTabLayoutRoom(&state_), 0);
}

// The first case meets all three conditions for publishing, and each later one breaks a single
// condition. The user's value is expected in every case, as saving for oneself does not depend on
// the switches.
TEST_F(MyTabStoreTest,
       SavingWritesTheUsersValueAndTheSharedOneOnlyForAnAdministratorWithManagementAndSharing) {
    struct Case {
        const char* name;
        bool admin;
        BYTE open, share;
        bool published;
    } cases[] = {
        {"administrator, management and sharing on", true, 1, 1, true},
        {"normal user, management and sharing on", false, 1, 1, false},
        {"administrator, management 2 counts as off", true, 2, 1, false},
        {"administrator, sharing off", true, 1, 0, false},
    };
    // This differs from the arrangement being saved, so an untouched printer value can be told
    // from a published one.
    const Bytes before = Le32({1296, -1, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Put back for each case, because the first one overwrites it.
        PutPrinterValue(u"MyTabData", REG_BINARY, before);
        UsePrinter(c.admin ? admin_ : user_);
        // The arguments are open, share, edit and guide, in that order.
        Switches(c.open, c.share, 1, 1);
        SetLayout({1036, 1001, -1, 1779, 0});
        MyTabSaveLayout(Ctx());
        EXPECT_EQ(UserValue(u"MyTabData"), Le32({1036, 1001, -1, 1779, 0}));
        EXPECT_EQ(PrinterValue(u"MyTabData"), c.published ? Le32({1036, 1001, -1, 1779, 0}) : before);
        // Saving an arrangement must not bring a guide flag into the printer's data.
        EXPECT_FALSE(PrinterValue(u"MyTabInfo").has_value());
    }
}

// The buffer is filled without any 0. With a room of 9 the first eight entries are kept, and the
// ninth, 2008, gives way to the closing 0, so 36 bytes are stored.
TEST_F(MyTabStoreTest, AnArrangementWithoutItsEndInsideTheRoomIsStoredCutAndEnded) {
    Switches(1, 0, 1, 1);
    for (size_t i = 0; i < layout_.size(); i++)
        layout_[i] = static_cast<INT>(2000 + i);
    // The separator lies inside the room, so the cut leaves it in place.
    layout_[3] = -1;
    MyTabSaveLayout(Ctx());
    EXPECT_EQ(UserValue(u"MyTabData"), Le32({2000, 2001, 2002, -1, 2004, 2005, 2006, 2007, 0}));
}

TEST_F(MyTabStoreTest, AnApplyPublishesTheAdministratorsOwnArrangementButNeverTheDefaultForOneWhoHasNone) {
    const Bytes shared = Le32({1063, -1, 1296, 0});
    PutPrinterValue(u"MyTabData", REG_BINARY, shared);
    Switches(1, 1, 1, 1);
    // The user has no value yet. Publishing anything here would replace the shared arrangement
    // with a default that nobody chose.
    MyTabStoreSharedLayout(Ctx(), 1);
    EXPECT_EQ(PrinterValue(u"MyTabData"), shared);

    // What is published comes from the user's stored value: layout_ is not set in this test, yet
    // these three entries reach the printer.
    PutUserValue(u"MyTabData", REG_BINARY, Le32({1001, -1, 0}));
    MyTabStoreSharedLayout(Ctx(), 1);
    EXPECT_EQ(PrinterValue(u"MyTabData"), Le32({1001, -1, 0}));
}

TEST_F(MyTabStoreTest, AnApplyWithSharingOffWritesTheGuideSwitchAsTheUsersGuideFlag) {
    // Apply: the switch is written as the user's flag (1 = guide switched off).
    Switches(1, 0, 1, 0);
    // The flag is the inverse of the switch: guide 0 is stored as 1, and guide 1 as 0.
    MyTabStoreSharedLayout(Ctx(), 1);
    EXPECT_EQ(UserValue(u"MyTabInfo"), Le32({1}));
    Switches(1, 0, 1, 1);
    MyTabStoreSharedLayout(Ctx(), 1);
    EXPECT_EQ(UserValue(u"MyTabInfo"), Le32({0}));
    // With sharing on, or management 2, the flag is left as it was.
    Switches(1, 1, 1, 0);
    // The guide switch is 0 in both of these calls, so a write would turn the stored 0 into 1 and
    // show up in the last check.
    MyTabStoreSharedLayout(Ctx(), 1);
    Switches(2, 0, 1, 0);
    MyTabStoreSharedLayout(Ctx(), 1);
    EXPECT_EQ(UserValue(u"MyTabInfo"), Le32({0}));
}

// ---- Settings file ----------------------------------------------------------------------------------------

class MyTabIniTest : public mytabtest::MyTabSheetTest {
protected:
    // The host's path of the same file that IniPath names for the code under test.
    std::string IniHostPath() { return Machine().Host(u"C:\\settings.ini"); }
    std::u16string IniPath() const { return u"C:\\settings.ini"; }
    // Read in binary mode, so the comparison sees the CR LF line ends as they were written.
    std::string IniText() {
        std::ifstream in(IniHostPath(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Replaces the whole file. The stream closes on return, so the text is on disk before the next
    // import or export opens it.
    void WriteIni(const std::string& text) {
        std::ofstream out(IniHostPath(), std::ios::binary);
        out << text;
    }
};

// The user's and the printer's arrangements differ, so the ids in the file tell which store was
// read. The separator is not written out: it ends the left column, and the right one starts again
// at 01.
TEST_F(MyTabIniTest, ExportWritesTheSwitchesAndTheSharedArrangementWithBothColumnsNumberedFromOne) {
    PutUserValue(u"MyTabData", REG_BINARY, Le32({1063, -1, 0}));
    PutPrinterValue(u"MyTabData", REG_BINARY, Le32({1001, 1036, -1, 1779, 1296, 0}));
    Switches(1, 1, 0, 1);
    // A leftover key from an earlier export; the full comparison below fails if the section is
    // merged instead of replaced.
    WriteIni("[MyTab_Arrangement]\r\nMyTab_Left09=5\r\n");
    ASSERT_EQ(MyTabExportIni(admin_, admin_, IniPath().c_str(), Dev()), 1);
    EXPECT_EQ(IniText(), "[MyTab_Management]\r\n"
                         "Type=2\r\n"
                         "MT_MngOpen=1\r\n"
                         "MT_MngShare=1\r\n"
                         "MT_MngEdit=0\r\n"
                         "MT_MngGuide=1\r\n"
                         "[MyTab_Arrangement]\r\n"
                         "Is_MyTab_Arrangement=1\r\n"
                         "MyTab_Left01=1001\r\n"
                         "MyTab_Left02=1036\r\n"
                         "MyTab_Right01=1779\r\n"
                         "MyTab_Right02=1296\r\n");
    // Sharing off: the user's own; without any: 0 and nothing more.
    Switches(1, 0, 1, 1);
    ASSERT_EQ(MyTabExportIni(admin_, admin_, IniPath().c_str(), Dev()), 1);
    EXPECT_NE(IniText().find("[MyTab_Arrangement]\r\nIs_MyTab_Arrangement=1\r\nMyTab_Left01=1063\r\n"),
              std::string::npos);
    // The user's arrangement has nothing after its -1. This also shows that the right column of
    // the previous export is gone.
    EXPECT_EQ(IniText().find("MyTab_Right01"), std::string::npos);
    DeleteValues(u"MyTabData");
    ASSERT_EQ(MyTabExportIni(admin_, admin_, IniPath().c_str(), Dev()), 1);
    EXPECT_NE(IniText().find("[MyTab_Arrangement]\r\nIs_MyTab_Arrangement=0\r\n"), std::string::npos);
    EXPECT_EQ(IniText().find("MyTab_Left01"), std::string::npos);
    // A stored value of another type or of a broken size counts as absent.
    for (auto [type, bytes] : {std::pair<DWORD, Bytes>{REG_SZ, Le32({1001, -1, 0})},
                               std::pair<DWORD, Bytes>{REG_BINARY, Bytes{1, 2, 3}}}) {
        PutUserValue(u"MyTabData", type, bytes);
        ASSERT_EQ(MyTabExportIni(admin_, admin_, IniPath().c_str(), Dev()), 1);
        EXPECT_NE(IniText().find("Is_MyTab_Arrangement=0\r\n"), std::string::npos);
    }
    // A stored arrangement without its 0 is read as far as it goes.
    PutUserValue(u"MyTabData", REG_BINARY, Le32({1036, -1, 1779}));
    ASSERT_EQ(MyTabExportIni(admin_, admin_, IniPath().c_str(), Dev()), 1);
    EXPECT_NE(IniText().find("Is_MyTab_Arrangement=1\r\nMyTab_Left01=1036\r\nMyTab_Right01=1779\r\n"),
              std::string::npos);
    EXPECT_EQ(MyTabExportIni(admin_, nullptr, IniPath().c_str(), Dev()), 0);
}

// The left column 5, 0, 7 becomes just 5, since the 7 lies behind the zero. In the right column
// the -1 ends the reading in the same way, so 1296 is kept and 1779 dropped; a -1 taken over as an
// id would be a second separator.
TEST_F(MyTabIniTest, ImportStopsAColumnAtItsFirstZeroAndStoresWhereTheImportedSharingSays) {
    WriteIni("[MyTab_Management]\r\nType=2\r\nMT_MngOpen=1\r\nMT_MngShare=0\r\nMT_MngGuide=0\r\n"
             "[MyTab_Arrangement]\r\nIs_MyTab_Arrangement=1\r\n"
             "MyTab_Left01=5\r\nMyTab_Left02=0\r\nMyTab_Left03=7\r\n"
             "MyTab_Right01=1296\r\nMyTab_Right02=-1\r\nMyTab_Right03=1779\r\n");
    // Open, share and guide start out opposite to the file, so each check below shows that the
    // value was really imported.
    Switches(0, 1, 1, 1);
    const Bytes shared = Le32({1063, -1, 0});
    PutPrinterValue(u"MyTabData", REG_BINARY, shared);
    ASSERT_EQ(MyTabImportIni(admin_, admin_, IniPath().c_str(), Dev()), 1);
    EXPECT_EQ(Dev()->bShowMyTab, 1);
    EXPECT_EQ(Dev()->bShareMyTab, 0);
    EXPECT_EQ(Dev()->bAllowMyTabEdit, 1); // absent from the file: kept
    EXPECT_EQ(Dev()->bShowMyTabGuide, 0);
    EXPECT_EQ(UserValue(u"MyTabInfo"), Le32({1}));
    // Sharing was on before the call and is off in the file. The arrangement goes to the user's
    // key, so the store is picked after the switches are read.
    EXPECT_EQ(UserValue(u"MyTabData"), Le32({5, -1, 1296, 0}));
    EXPECT_EQ(PrinterValue(u"MyTabData"), shared);

    // Sharing imported on: the printer's data; an import value 2 is stored unchanged.
    WriteIni("[MyTab_Management]\r\nMT_MngOpen=2\r\nMT_MngShare=1\r\n"
             "[MyTab_Arrangement]\r\nIs_MyTab_Arrangement=1\r\nMyTab_Right01=1001\r\n");
    ASSERT_EQ(MyTabImportIni(admin_, admin_, IniPath().c_str(), Dev()), 1);
    EXPECT_EQ(Dev()->bShowMyTab, 2);
    // With no left column the separator comes first; it is stored even when a side is empty.
    EXPECT_EQ(PrinterValue(u"MyTabData"), Le32({-1, 1001, 0}));
    EXPECT_EQ(UserValue(u"MyTabData"), Le32({5, -1, 1296, 0}));

    // Without an arrangement the stores stay.
    WriteIni("[MyTab_Arrangement]\r\nIs_MyTab_Arrangement=0\r\nMyTab_Left01=1036\r\n");
    ASSERT_EQ(MyTabImportIni(admin_, admin_, IniPath().c_str(), Dev()), 1);
    EXPECT_EQ(PrinterValue(u"MyTabData"), Le32({-1, 1001, 0}));
    EXPECT_EQ(MyTabImportIni(admin_, admin_, nullptr, Dev()), 0);
}

// ---- The My Tab Setting dialog ----------------------------------------------------------------------------

HWND g_changedPage = nullptr;
// Stands in for the property sheet's frame. PSM_CHANGED carries the page's window in wParam, which
// goes into a global because a window procedure cannot reach the test's locals.
LRESULT CALLBACK SheetFrameProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == PSM_CHANGED)
        g_changedPage = reinterpret_cast<HWND>(wParam);
    return DefWindowProcW(h, msg, wParam, lParam);
}

TEST_F(MyTabStoreTest, TheSettingDialogShowsTheSwitchesEnablesByTheRulesAndWritesThemOnlyOnOk) {
    Machine().Set("winver", "10.0.19045");
    WNDCLASSW wc{};
    wc.lpfnWndProc = SheetFrameProc;
    wc.lpszClassName = u"MyTabTestSheet";
    RegisterClassW(&wc);
    HWND sheet = CreateWindowExW(0, u"MyTabTestSheet", u"sheet", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                                 nullptr, nullptr);
    // The page is a child of the sheet window, so the change notice sent for it arrives at
    // SheetFrameProc.
    HWND page =
        CreateWindowExW(0, u"STATIC", u"page", WS_CHILD, 0, 0, 10, 10, sheet, nullptr, nullptr, nullptr);
    ASSERT_NE(page, nullptr);
    g_changedPage = nullptr;
    // Gathered while the dialog is up and checked afterwards, when its controls no longer exist.
    struct Seen {
        std::u16string caption, open, share, noEdit;
        bool checks[4] = {};
        bool enabledAfterShare[3] = {};
        bool enabledAfterClose[3] = {};
    } seen;
    auto enabled = [](HWND d, int id) { return IsWindowEnabled(GetDlgItem(d, id)) != FALSE; };
    auto text = [](HWND d, int id) {
        WCHAR t[128] = {};
        GetDlgItemTextW(d, id, t, 128);
        return std::u16string(t);
    };
    // Expected boxes: 862 checked, 863 clear, 864 checked because editing is 0, 865 checked.
    Switches(1, 0, 0, 1);
    ui_->Script(MYTAB_SETTING_DIALOG, {[&](testkit::Ui& ui, HWND d) {
                    WCHAR t[128] = {};
                    GetWindowTextW(d, t, 128);
                    seen.caption = t;
                    seen.open = text(d, 862);
                    seen.share = text(d, 863);
                    seen.noEdit = text(d, 864);
                    for (int i = 0; i < 4; i++)
                        seen.checks[i] = IsDlgButtonChecked(d, 862 + i) == BST_CHECKED;
                    ui.ClickItem(d, 864); // users may edit again
                    ui.ClickItem(d, 863); // share: the guide switch goes grey
                    for (int i = 0; i < 3; i++)
                        seen.enabledAfterShare[i] = enabled(d, 863 + i);
                    ui.ClickItem(d, 862); // management off: the other three go grey
                    for (int i = 0; i < 3; i++)
                        seen.enabledAfterClose[i] = enabled(d, 863 + i);
                    // Management goes back on before OK; otherwise the open byte checked below
                    // would not be 1.
                    ui.ClickItem(d, 862);
                }},
                IDOK);
    EXPECT_EQ(DlgBox_MyTabSetting(page, Ctx()), IDOK);
    EXPECT_EQ(seen.caption, u"My Tab Management");
    EXPECT_EQ(seen.open, u"Show My Tab");
    EXPECT_EQ(seen.share, u"Share the arrangement with all users");
    EXPECT_EQ(seen.noEdit, u"Do not let users edit the arrangement");
    // 864 says the opposite of the edit byte.
    EXPECT_TRUE(seen.checks[0]);
    EXPECT_FALSE(seen.checks[1]);
    EXPECT_TRUE(seen.checks[2]);
    EXPECT_TRUE(seen.checks[3]);
    EXPECT_TRUE(seen.enabledAfterShare[0]);
    EXPECT_TRUE(seen.enabledAfterShare[1]);
    EXPECT_FALSE(seen.enabledAfterShare[2]);
    EXPECT_FALSE(seen.enabledAfterClose[0] || seen.enabledAfterClose[1] || seen.enabledAfterClose[2]);
    EXPECT_EQ(Dev()->bShowMyTab, 1);
    EXPECT_EQ(Dev()->bShareMyTab, 1);
    EXPECT_EQ(Dev()->bAllowMyTabEdit, 1);
    // The guide box was grey when OK was pressed, yet its byte keeps the 1 it had.
    EXPECT_EQ(Dev()->bShowMyTabGuide, 1);
    EXPECT_EQ(g_changedPage, page);
    // Cleared so that the notice from OK cannot be taken for one from Cancel.
    g_changedPage = nullptr;

    // Cancel changes nothing.
    ui_->Script(MYTAB_SETTING_DIALOG, {[](testkit::Ui& ui, HWND d) { ui.ClickItem(d, 862); }}, IDCANCEL);
    EXPECT_EQ(DlgBox_MyTabSetting(page, Ctx()), IDCANCEL);
    EXPECT_EQ(Dev()->bShowMyTab, 1);
    EXPECT_EQ(g_changedPage, nullptr);
    // Takes the child page down with it.
    DestroyWindow(sheet);
}

} // namespace
