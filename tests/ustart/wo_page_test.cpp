// The Watermark/Overlay page as the user meets it: a property sheet of the library's own page on a UI core
// record, with the printer's stores filled by the library's export, driven through clicks and list
// selections; settings read back from the record.
#include "ustart_fixture.hpp"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <commctrl.h>
#include <commdlg.h>
#include <drvdefaults.h>
#include <gdifonts.h>
#include <prsht.h>
#include <udccontext.h>
#include <printerkey.h>
#include <wmstore.h>

#include <testkit/gdi.hpp>
#include <testkit/printer_fixture.hpp>
#include <testkit/ui.hpp>
#include <winplat/comdlg.hpp>
#include <winplat/user.hpp>

#include "../devmode/sheet_fixture.hpp"
#include "../uiframework/mytab_store_fixture.hpp"
#include "framework/uisheet.h"
#include "framework/uisheetwork.h"
#include "overlay/wmdialog.h"
#include "overlay/wmeditor.h"
#include "overlay/wopage.h"
#include "presets/wmsheetlists.h"
#include "startup/uniglobals.h"
#include "view/viewwmark.h"

namespace {

using testkit::WinPath;

// Signature of the export that RegisterDefaults looks up by name; it has to match the library's
// calling convention, since the cast from GetProcAddress checks nothing.
typedef BOOL(WINAPI* PFN_REGDEF)(LPCWSTR);

// Takes the title out of a record as a string, so tests can compare it with a literal. The bytes
// are copied first, so no pointer to the record's field is used as a string.
std::u16string Title(const WMINFO& wm) {
    // One element more than the 32 a title is copied with elsewhere here: the zeroed spare ends
    // the string even if the title fills its field.
    WCHAR s[33] = {};
    memcpy(s, wm.szWmkTitle, sizeof(wm.szWmkTitle));
    return s;
}

// Builds a watermark as a user would own it: the title doubles as the printed text, and the key
// stays empty, which is what sets it apart from a built-in for the Default button and the dialog's
// Delete.
WMINFO Own(const char16_t* title) {
    WMINFO wm;
    memset(&wm, 0, sizeof(wm));
    WCHAR t[32] = {};
    // Stops after 31 characters so that t[31] stays zero and the stored title is terminated; a
    // longer title is cut.
    for (size_t i = 0; title[i] && i < 31; i++)
        t[i] = title[i];
    memcpy(wm.szWmkTitle, t, sizeof(t));
    memcpy(wm.szWmkStr, t, sizeof(t));
    // Twelve bytes are the five letters of the face and its terminator at two bytes each.
    memcpy(wm.szFontName, u"Arial", 12);
    wm.nStyle = 1;
    wm.wSize = 60;
    return wm;
}

// Fixture for the page on a real property sheet. SetUp loads the library and its templates and
// makes a settings record; a test then fills the stores and the settings, and only after that
// calls OpenSheet, because the page takes its lists and position when it opens. Clicks go to
// page_, and results are read back through Dev() for the settings and Work() for the sheet's
// working lists.
class WoPageTest : public mytabtest::MyTabSheetTest {
protected:
    void SetUp() override {
        MyTabSheetTest::SetUp();
        Machine().Set("winver", "10.0.19045");
        folder_ = Machine().Root() + "/driver";
        // The libraries are loaded from a folder under this test's machine root, so a derived
        // fixture can put further files beside them, as WmCountTipTest does with its rules.
        ASSERT_TRUE(ustart::CopyProbeBuild(folder_));
        probe_ = LoadLibraryW(WinPath(folder_ + "/WDRX7T_U.DLL").c_str());
        ASSERT_NE(probe_, nullptr);
        templates_ = LoadLibraryW(WinPath(folder_ + "/WDRX7T_S.DLL").c_str());
        ASSERT_NE(templates_, nullptr);
        NewCoreRecord();
        // Replaces whatever answer an earlier test installed. The one in the delete test captures
        // a local counter by reference and must not be called after that test has returned.
        winplat::user::SetMessageBoxAnswer({});
    }
    // A fresh UI core record with the printer's default settings (after closing any open sheet).
    void NewCoreRecord() {
        // The pages hold the address of the current record in their lParam, so the window has to
        // go before the record is replaced below.
        if (sheet_ && IsWindow(sheet_))
            DestroyWindow(sheet_);
        sheet_ = page_ = nullptr;
        // Assigning frees the previous record; pointers obtained earlier from Dev() or Work() are
        // dead from here on.
        sheetCore_ = std::make_unique<sheettest::CoreSheet>();
        sheetCore_->record.Put<HANDLE>(UDCCTX_PRINTER_HANDLE, admin_);
        sheetCore_->record.Put<DWORD>(UDCCTX_MAY_CHANGE, 1);
        // Fills the private settings from the printer's defaults. It comes after the handle and
        // the permission are stored, and a test that wants other values overwrites them afterwards
        // through Dev().
        ASSERT_NE(GetDefaultOEMDev(probe_, GetCmnDcData(), Dev(), admin_), nullptr);
    }
    void TearDown() override {
        // The window goes first: its pages run a dialog procedure inside probe_, which must still
        // be loaded while they are being destroyed.
        if (sheet_ && IsWindow(sheet_))
            DestroyWindow(sheet_);
        if (templates_)
            FreeLibrary(templates_);
        if (probe_)
            FreeLibrary(probe_);
        // The base fixture is torn down last because the library and the sheet were set up on top
        // of it.
        MyTabSheetTest::TearDown();
    }
    // The built-in watermarks of a new printer, through the library's export.
    void RegisterDefaults() {
        // The export is resolved at run time because the test loads the library by path. The
        // result is checked before the call, so a missing export fails the test instead of
        // crashing it.
        auto reg = reinterpret_cast<PFN_REGDEF>(GetProcAddress(probe_, "Prc_RegDefWMarkW"));
        ASSERT_NE(reg, nullptr);
        // The public store is written with administrator rights, which are dropped again right
        // after. A test that needs them later, such as those on WmDialogTest, has to set them
        // again after this call.
        Machine().Set("admin", "1");
        ASSERT_TRUE(reg(testkit::QueueNameOf(Installed()).c_str()));
        Machine().Set("admin", "0");
    }
    // Looked up from the record at each call rather than cached, so it stays right after
    // NewCoreRecord has swapped the record.
    POEMDEV Dev() { return UiGetPrivDevmode(sheetCore_->Ctx()); }
    PSHEETWORK Work() { return UiGetSheetWork(sheetCore_->Ctx()); }
    // Opens a modeless sheet with the given number of copies of the same page, all on one record.
    // Two copies let a test switch pages and watch what the copies share. On return page_ is the
    // page in front; it is not updated when a test changes pages later.
    void OpenSheet(UINT pages = 1) {
        std::vector<HPROPSHEETPAGE> handles;
        for (UINT i = 0; i < pages; i++) {
            PROPSHEETPAGEW psp{};
            psp.dwSize = sizeof(psp);
            psp.hInstance = templates_;
            psp.pszTemplate = MAKEINTRESOURCEW(190);
            psp.pfnDlgProc = reinterpret_cast<DLGPROC>(GetProcAddress(probe_, "Prc_DocWOProc"));
            ASSERT_NE(psp.pfnDlgProc, nullptr);
            // This is how a page finds its settings: the raw record travels in the page's lParam,
            // so sheetCore_ has to outlive the sheet.
            psp.lParam = reinterpret_cast<LPARAM>(sheetCore_->record.Bytes());
            handles.push_back(CreatePropertySheetPageW(&psp));
        }
        PROPSHEETHEADERW h{};
        h.dwSize = sizeof(h);
        // A modeless sheet makes PropertySheetW return the window handle at once, which the cast
        // below relies on. A modal one would block here until the user closed it.
        h.dwFlags = PSH_MODELESS;
        h.pszCaption = u"ORVANTE Q8450N";
        h.nPages = pages;
        h.phpage = handles.data();
        sheet_ = reinterpret_cast<HWND>(PropertySheetW(&h));
        ASSERT_NE(sheet_, nullptr);
        // Lets the queued messages run before the page is looked up and the test inspects its
        // controls.
        ui_->Pump();
        page_ = testkit::Ui::CurrentPage(sheet_);
        ASSERT_NE(page_, nullptr);
    }
    // 0x3021 is the property sheet's Apply button. The frame enables it once a page reports a
    // change, so it serves as the test for whether the sheet counts as changed.
    bool ApplyEnabled() { return IsWindowEnabled(GetDlgItem(sheet_, 0x3021)) != FALSE; }
    // A control that does not exist reads as disabled, since a null window is not enabled; tests
    // therefore also check the enabled state of the same control.
    bool Enabled(INT id) { return IsWindowEnabled(GetDlgItem(page_, id)) != FALSE; }
    bool Checked(INT id) { return IsDlgButtonChecked(page_, id) == BST_CHECKED; }
    // Reads the page's watermark list in display order, so an index into the result is the
    // position that SelectWatermark takes and that the settings keep in wWmkListPos.
    std::vector<std::u16string> ListNames() {
        std::vector<std::u16string> names;
        HWND list = GetDlgItem(page_, 1280);
        const LRESULT n = SendMessageW(list, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; i++) {
            WCHAR text[64] = {};
            SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            names.push_back(text);
        }
        return names;
    }
    void SelectWatermark(INT index) {
        // LB_SETCURSEL moves the selection without notifying the parent. The LBN_SELCHANGE that a
        // mouse click would cause is therefore sent by hand; without it the page would not copy
        // the record into the settings.
        SendDlgItemMessageW(page_, 1280, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
        SendMessageW(page_, WM_COMMAND, MAKEWPARAM(1280, LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(GetDlgItem(page_, 1280)));
    }

    std::string folder_;
    HMODULE probe_ = nullptr, templates_ = nullptr;
    // Owns the settings record and the sheet's working data, to which the open pages point.
    std::unique_ptr<sheettest::CoreSheet> sheetCore_;
    // Both are null while no sheet is open. A closed sheet can leave an old value behind, which is
    // why the clean-up asks IsWindow first.
    HWND sheet_ = nullptr, page_ = nullptr;
};

// With the switch off, the list is filled but locked, and merely opening the page must not mark
// the sheet as changed.
TEST_F(WoPageTest, TheBuiltInWatermarksAreListedAndOnlyTheSwitchIsUsableWhileOff) {
    RegisterDefaults();
    // The switch is set before the sheet opens, as the page derives the enabled state of its
    // controls from it.
    Dev()->bWmk = 0;
    OpenSheet();
    EXPECT_EQ(ListNames(), (std::vector<std::u16string>{u"CONFIDENTIAL", u"TOP SECRET", u"COPY",
                                                        u"DO NOT COPY", u"DRAFT", u"FINAL"}));
    EXPECT_FALSE(Checked(1208));
    EXPECT_TRUE(Enabled(1208));
    EXPECT_FALSE(Enabled(1280));
    EXPECT_FALSE(Enabled(1255));
    EXPECT_FALSE(ApplyEnabled());
}

// Follows one watermark from the list into the settings: the switch unlocks the list, a selection
// copies the complete record, and switching off again locks the list.
TEST_F(WoPageTest, SwitchingOnAndPickingDraftCopiesTheRecordIntoTheSettings) {
    RegisterDefaults();
    Dev()->bWmk = 0;
    OpenSheet();
    ui_->ClickItem(page_, 1208);
    EXPECT_EQ(Dev()->bWmk, 1);
    EXPECT_TRUE(Enabled(1280));
    EXPECT_TRUE(Enabled(1255));
    // Counting from 0, DRAFT is entry 4, after CONFIDENTIAL, TOP SECRET, COPY and DO NOT COPY.
    SelectWatermark(4);
    EXPECT_EQ(Dev()->wWmkListPos, 4);
    WMINFO wm;
    // The copy allows a comparison of the full record, so a page that took over only the title or
    // the text would fail.
    memcpy(&wm, &Dev()->WmkInfo, sizeof(wm));
    EXPECT_EQ(memcmp(&wm, &Wm_GetBuiltInTable()[4], sizeof(wm)), 0) << "DRAFT whole, as stored";
    EXPECT_TRUE(ApplyEnabled());
    ui_->ClickItem(page_, 1208);
    EXPECT_EQ(Dev()->bWmk, 0);
    EXPECT_FALSE(Enabled(1280));
}

// With three entries the positions 0 to 2 are valid. The cases take 3 as the first position beyond
// the end, 5 as one further out and 2 as the last valid one, each of the first two falling back to
// 0.
TEST_F(WoPageTest, APositionBeyondAShorterListBecomesTheFirstAndMarksThePage) {
    const WMINFO three[3] = {Own(u"One"), Own(u"Two"), Own(u"Three")};
    Machine().Set("admin", "1");
    ASSERT_TRUE(Wm_WritePublicList(testkit::QueueNameOf(Installed()).c_str(), three, 3));
    Machine().Set("admin", "0");
    // Stored position → position and title shown, and whether the sheet counts as changed (Apply).
    const struct {
        WORD stored;
        BYTE wmk;
        WORD pos;
        const char16_t* title;
        bool changed;
    } cases[] = {{5, 0, 0, u"One", true},    {3, 0, 0, u"One", true},  {5, 1, 0, u"One", true},
                 {2, 0, 2, u"Three", false}, {1, 1, 1, u"Two", false}, {0, 0, 0, u"One", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "stored " << c.stored << ", watermark " << int(c.wmk));
        // Closes the sheet of the previous case and starts from default settings, so an Apply
        // button enabled by one case cannot leak into the next.
        NewCoreRecord();
        Dev()->bWmk = c.wmk;
        Dev()->wWmkListPos = c.stored;
        // With the watermark on, the settings already hold the record expected in the end. For
        // stored position 5 that is "One", so the change reported there comes from the position
        // alone.
        if (c.wmk) {
            WMINFO wm = three[c.pos];
            memcpy(&Dev()->WmkInfo, &wm, sizeof(wm));
        }
        OpenSheet();
        EXPECT_EQ(ListNames().size(), 3u);
        EXPECT_EQ(Dev()->wWmkListPos, c.pos);
        EXPECT_EQ(Title(Dev()->WmkInfo), c.title);
        EXPECT_EQ(SendDlgItemMessageW(page_, 1280, LB_GETCURSEL, 0, 0), c.pos);
        // Only a corrected position marks the sheet. Stored position 2 is kept, and the sheet
        // stays unchanged although the list and title were filled in.
        EXPECT_EQ(ApplyEnabled(), c.changed);
    }
}

// Guards against a page that reports a change each time it comes to the front, which would enable
// Apply again straight after the user had applied.
TEST_F(WoPageTest, AFittedPositionMarksThePageOnceNotAtEveryActivation) {
    const WMINFO three[3] = {Own(u"One"), Own(u"Two"), Own(u"Three")};
    Machine().Set("admin", "1");
    ASSERT_TRUE(Wm_WritePublicList(testkit::QueueNameOf(Installed()).c_str(), three, 3));
    Machine().Set("admin", "0");
    Dev()->bWmk = 0;
    Dev()->wWmkListPos = 5;
    // Two pages are needed because a page is activated again only after another one has been in
    // front.
    OpenSheet(2);
    ASSERT_TRUE(ApplyEnabled());
    // Applying accepts the correction from 5 to 0, so from here on an enabled Apply button could
    // come only from a new report.
    ui_->ClickItem(sheet_, 0x3021);
    ASSERT_FALSE(ApplyEnabled()) << "applied";
    // Page 1 opens here for the first time and page 0 is then activated again; neither may find a
    // position left to correct.
    for (WPARAM page : {1, 0}) {
        SendMessageW(sheet_, PSM_SETCURSEL, page, 0);
        ui_->Pump();
        EXPECT_FALSE(ApplyEnabled()) << "page " << page;
    }
    EXPECT_EQ(Dev()->wWmkListPos, 0);
}

// Default restores a built-in by its key, not by its title or its place. The renamed entry still
// has its key and gets everything back, while the entry with an empty key is left alone.
TEST_F(WoPageTest, DefaultGivesABuiltInItsTitleBackAndLeavesTheUsersOwn) {
    RegisterDefaults();
    OpenSheet();
    WMINFO* pub = SheetWork_Read<WMINFO*>(Work(), SHEETWORK_WM_PUBLIC);
    ASSERT_NE(pub, nullptr);
    // A renamed built-in (key kept) and a user's own watermark in the public list.
    memcpy(pub[4].szWmkTitle, u"RENAMED", 16);
    pub[5] = Own(u"Own one");
    // The user's own entry took the place of the sixth built-in, so the count stays at 6.
    SheetWork_Write<INT>(Work(), SHEETWORK_WM_PUBLIC_COUNT, 6);
    WMORDER* order = SheetWork_Read<WMORDER*>(Work(), SHEETWORK_WM_ORDER);
    // The order list keeps a key and a title of its own for each row, so it is changed together
    // with the public list; otherwise the two would describe different entries.
    Udc_SetWmOrderKey(&order[4], "WM_005", u"RENAMED", TRUE);
    Udc_SetWmOrderKey(&order[5], "", u"Own one", TRUE);
    // Switched on beforehand so that the last check can tell that Default also reset the settings
    // and not just the list.
    Dev()->bWmk = 1;
    ui_->ClickItem(page_, 1032);
    EXPECT_EQ(Title(pub[4]), u"DRAFT");
    EXPECT_EQ(memcmp(&pub[4], &Wm_GetBuiltInTable()[4], sizeof(WMINFO)), 0);
    EXPECT_EQ(Title(pub[5]), u"Own one");
    EXPECT_EQ(ListNames()[4], u"DRAFT");
    EXPECT_EQ(Dev()->bWmk, 0) << "the printer's default is off";
}

// Each stamp has a check box, a byte in the settings and a button for its details. One click has
// to flip the byte, and the button has to follow it.
TEST_F(WoPageTest, TheStampSwitchesWriteTheirFieldsAndUnlockTheirSettingButtons) {
    RegisterDefaults();
    OpenSheet();
    // The cases below keep addresses inside these settings, which holds as long as the record is
    // not replaced during the test.
    POEMDEV p = Dev();
    const struct {
        INT box, button;
        BYTE* field;
    } cases[] = {{1202, 1162, &p->bHeadFooter}, {2113, 2115, &p->DateTimePageNo.bDateTime}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        // A stamp whose check box is absent or hidden on this page is skipped, as a user could not
        // click it either.
        if (!GetDlgItem(page_, c.box) || !IsWindowVisible(GetDlgItem(page_, c.box)))
            continue;
        const BYTE before = *c.field;
        ui_->ClickItem(page_, c.box);
        // The expected value depends on the default: a field that starts at 0 must become 1, and
        // any other value must become 0.
        EXPECT_EQ(*c.field, before ? 0 : 1);
        EXPECT_EQ(Enabled(c.button), *c.field != 0);
    }
}

// The copies of the page count themselves in the sheet's working data and use one preview object;
// closing one of them must neither free nor replace the object while the other is open.
TEST_F(WoPageTest, TwoPagesShareOnePreviewThatLivesUntilTheLastCloses) {
    RegisterDefaults();
    OpenSheet(2);
    // A property sheet creates a page when it is first shown, so the second page opens, and the
    // count reaches 2, only through this switch.
    SendMessageW(sheet_, PSM_SETCURSEL, 1, 0);
    ui_->Pump();
    EXPECT_EQ(SheetWork_Read<INT>(Work(), SHEETWORK_WO_OPENPAGES), 2);
    LPVOID preview = SheetWork_Read<LPVOID>(Work(), SHEETWORK_WO_PREVIEW);
    EXPECT_NE(preview, nullptr);
    // Removes the first page while the second is in front; its closing has to lower the count by
    // one.
    SendMessageW(sheet_, PSM_REMOVEPAGE, 0, 0);
    ui_->Pump();
    EXPECT_EQ(SheetWork_Read<INT>(Work(), SHEETWORK_WO_OPENPAGES), 1);
    // The same address, not just any preview, shows that the remaining page still uses the first
    // object.
    EXPECT_EQ(SheetWork_Read<LPVOID>(Work(), SHEETWORK_WO_PREVIEW), preview);
}

// Edits the sheet's working list directly in two rounds. Cancel must leave the user's store empty,
// and the same edit followed by OK must reach it.
TEST_F(WoPageTest, OkWritesTheSheetsListsBackAndCancelLeavesTheStores) {
    RegisterDefaults();
    OpenSheet();
    WMINFO* user = SheetWork_Read<WMINFO*>(Work(), SHEETWORK_WM_USER);
    ASSERT_NE(user, nullptr);
    user[0] = Own(u"Made here");
    SheetWork_Write<INT>(Work(), SHEETWORK_WM_USER_COUNT, 1);
    ui_->PressSheetButton(sheet_, PSBTN_CANCEL);
    ui_->Pump();
    // Cancel on a modeless sheet does not by itself destroy the window; that is left to whoever
    // opened it, and the next OpenSheet overwrites the handle.
    if (IsWindow(sheet_))
        DestroyWindow(sheet_);
    WMINFO* read = nullptr;
    EXPECT_EQ(Wm_ReadUserList(admin_, &read), 0u);
    OpenSheet();
    // Fetched again because the second sheet has its own working lists; the pointer from the
    // cancelled one must not be used.
    user = SheetWork_Read<WMINFO*>(Work(), SHEETWORK_WM_USER);
    ASSERT_NE(user, nullptr);
    user[0] = Own(u"Made here");
    SheetWork_Write<INT>(Work(), SHEETWORK_WM_USER_COUNT, 1);
    ui_->PressSheetButton(sheet_, PSBTN_OK);
    ASSERT_EQ(Wm_ReadUserList(admin_, &read), 1u);
    EXPECT_EQ(Title(read[0]), u"Made here");
    // The reading function hands over an allocated list, which the caller releases.
    LocalFree(read);
}

// A store holding more of the user's own watermarks than the sheet has room for: the sheet edits its first
// ones, and OK writes them back followed by the records beyond its room, none lost.
TEST_F(WoPageTest, RecordsBeyondTheSheetsRoomAreKeptAfterItsOwnAtOk) {
    // Two more than the sheet can hold, so that losing the surplus, or keeping only one of it,
    // would show in the count.
    const DWORD stored = WM_USER_MAX + 2;
    std::vector<WMINFO> mine;
    // The titles run "Own A", "Own B" and so on, which makes a lost or swapped record visible
    // below.
    for (DWORD i = 0; i < stored; i++)
        mine.push_back(Own((u"Own " + std::u16string(1, static_cast<char16_t>(u'A' + i))).c_str()));
    ASSERT_TRUE(Wm_WriteUserList(admin_, mine.data(), stored));
    OpenSheet();
    // The sheet reports its own capacity here, not the number in the store; the surplus must
    // survive without ever appearing in the list.
    ASSERT_EQ(SheetWork_Read<INT>(Work(), SHEETWORK_WM_USER_COUNT), static_cast<INT>(WM_USER_MAX));
    WMINFO* user = SheetWork_Read<WMINFO*>(Work(), SHEETWORK_WM_USER);
    ASSERT_NE(user, nullptr);
    user[0] = Own(u"Edited");
    ui_->PressSheetButton(sheet_, PSBTN_OK);
    WMINFO* read = nullptr;
    ASSERT_EQ(Wm_ReadUserList(admin_, &read), stored);
    EXPECT_EQ(Title(read[0]), u"Edited");
    // Starts at 1 because record 0 was edited. The rest must come back with the same titles in the
    // same order, across the border between the sheet's records and the surplus.
    for (DWORD i = 1; i < stored; i++)
        EXPECT_EQ(Title(read[i]), Title(mine[i])) << i;
    LocalFree(read);
}

// Compares the whole sheet with stored pictures, first with the section locked and then with DRAFT
// selected, so the second also covers the preview and the unlocked controls.
TEST_F(WoPageTest, PicturesWithTheWatermarkOffAndOn) {
    RegisterDefaults();
    Dev()->bWmk = 0;
    OpenSheet();
    std::string why;
    EXPECT_TRUE(
        testkit::Ui::MatchesGolden(ui_->WindowPicture(sheet_), USTART_GOLDEN_DIR "/wo_page_off.png", &why))
        << why;
    ui_->ClickItem(page_, 1208);
    SelectWatermark(4);
    EXPECT_TRUE(
        testkit::Ui::MatchesGolden(ui_->WindowPicture(sheet_), USTART_GOLDEN_DIR "/wo_page_on.png", &why))
        << why;
}

// Keeps two sources of the same six watermarks in step. If they drifted apart, a new printer's
// store and its default settings would disagree.
TEST_F(WoPageTest, TheDescriptionsPresetsAreTheSixANewPrinterGets) {
    // The settings model's presets come from the description; the stores register the same six.
    PWMINFO presets = GetPresetWatermarks();
    ASSERT_NE(presets, nullptr);
    const WMINFO* builtIn = Wm_GetBuiltInTable();
    UINT n = 0;
    // The preset table carries no count; an entry with an empty key ends it.
    while (presets[n].szKey[0] != 0)
        n++;
    ASSERT_EQ(n, Wm_BuiltInCount());
    for (UINT i = 0; i < n; i++) {
        SCOPED_TRACE(i);
        WMINFO a = presets[i], b = builtIn[i];
        // The flags the settings model takes from its defaults are compared apart.
        EXPECT_EQ(memcmp(&a, &b, offsetof(WMINFO, bFstPg)), 0);
    }
}

// ---- The Watermark Setting dialog, scripted
// ------------------------------------------------------------------

class WmDialogTest : public WoPageTest {
protected:
    void SetUp() override {
        WoPageTest::SetUp();
        RegisterDefaults();
        // RegisterDefaults has just dropped the rights, so they are set after it and before the
        // sheet opens.
        Machine().Set("admin", "1");
        // The button that opens the dialog is disabled while the watermark is off, so without this
        // RunDialog would click in vain.
        Dev()->bWmk = 1;
        OpenSheet();
        // Forgets messages from opening the sheet, so that Boxes() returns just those of the
        // dialog.
        winplat::user::ClearMessageBoxes();
    }
    // Runs the dialog from the page's Edit / NewAdd button with the actions, ended by endButton.
    void RunDialog(std::vector<testkit::UiAction> actions, int endButton = IDOK) {
        // The script is registered before the click because the dialog is modal: the click returns
        // only once the dialog has ended. The controls exist only while the actions run, so tests
        // copy what they need into locals and check those afterwards.
        ui_->Script(111, std::move(actions), endButton);
        ui_->ClickItem(page_, 1255);
        ui_->Pump();
    }
    // Reads the dialog's own list, which may hold rows the page does not show until OK. It can be
    // called only from within a script, while the window exists.
    static std::vector<std::u16string> Rows(HWND d) {
        std::vector<std::u16string> v;
        const LRESULT n = SendDlgItemMessageW(d, 1681, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; i++) {
            WCHAR t[64] = {};
            SendDlgItemMessageW(d, 1681, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(t));
            v.push_back(t);
        }
        return v;
    }
    // Texts of the messages shown since the last clearing, oldest first; tests use the number of
    // them as the number of refusals.
    std::vector<std::u16string> Boxes() {
        std::vector<std::u16string> v;
        for (const auto& b : winplat::user::MessageBoxes())
            v.push_back(b.text);
        return v;
    }
    // Reads one of the counters in the sheet's working data, which change with the dialog's OK and
    // before anything is written to the stores.
    INT Count(size_t at) { return SheetWork_Read<INT>(Work(), at); }
    static bool Has(const std::u16string& text, const char16_t* part) {
        return text.find(part) != std::u16string::npos;
    }
};

TEST_F(WmDialogTest, TheEnableTableFollowsRightsKindAndKeys) {
    // An administrator on a built-in public entry: editable, neither deletable nor unshared; New allowed.
    struct Seen {
        bool name, sharing, del, add, up;
    } seen{};
    RunDialog({[&](testkit::Ui&, HWND d) {
                  // The dialog opens on the first row, the built-in CONFIDENTIAL. The values
                  // follow the order of the struct: name, sharing, delete, new, up.
                  seen = {
                      IsWindowEnabled(GetDlgItem(d, 1677)) != 0, IsWindowEnabled(GetDlgItem(d, 1581)) != 0,
                      IsWindowEnabled(GetDlgItem(d, 1684)) != 0, IsWindowEnabled(GetDlgItem(d, 1602)) != 0,
                      IsWindowEnabled(GetDlgItem(d, 1679)) != 0};
              }},
              IDCANCEL);
    EXPECT_TRUE(seen.name);
    EXPECT_FALSE(seen.sharing) << "K: a keyed public entry stays public";
    EXPECT_FALSE(seen.del) << "K: a built-in is not deleted";
    EXPECT_TRUE(seen.add);
    EXPECT_FALSE(seen.up) << "the first row has nothing above it";
}

// OK checks the name in two ways, against being empty and against the other rows. Either failure
// shows a message and leaves the dialog open, so the script can correct the name and try again.
TEST_F(WmDialogTest, ANewRowMustBeNamedUniquelyBeforeOk) {
    std::vector<std::u16string> rows;
    RunDialog({[&](testkit::Ui& ui, HWND d) {
                  ui.ClickItem(d, 1602);
                  ui.Pump();
                  rows = Rows(d);
                  ui.ClickItem(d, IDOK); // refused: no name
                  ui.SetText(d, 1677, u"COPY");
                  ui.SetText(d, 1678, u"text");
                  ui.ClickItem(d, IDOK); // refused: taken, as stored
                  // A free name at last; the script's closing OK is then accepted and adds no
                  // third message.
                  ui.SetText(d, 1677, u"abc");
              }},
              IDOK);
    // The six built-ins and the new row, whose title is empty until a name is typed.
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows.back(), u"");
    const std::vector<std::u16string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(Has(boxes[0], u"must not be empty") && Has(boxes[0], u"Watermark name")) << "1 / 3 + 140";
    EXPECT_TRUE(Has(boxes[1], u"\"COPY\" is already in use") && Has(boxes[1], u"another name"))
        << "1 / 4 + 180";
    EXPECT_EQ(Count(SHEETWORK_WM_ORDER_COUNT), 7);
    EXPECT_EQ(Count(SHEETWORK_WM_PUBLIC_COUNT), 7) << "an administrator's new entry is public";
    EXPECT_EQ(ListNames().back(), u"abc");
}

// Names are compared exactly: a second "abc" is refused with its message, "ABC" is a name of its own.
TEST_F(WmDialogTest, ASecondAbcIsRefusedAndAbcInCapitalsIsTaken) {
    // Typing a duplicate is allowed; the comparison happens at OK. That is why the second "abc"
    // can be entered and only one message appears.
    RunDialog({[&](testkit::Ui& ui, HWND d) {
                  for (int i = 0; i < 2; i++) {
                      ui.ClickItem(d, 1602);
                      ui.Pump();
                      ui.SetText(d, 1677, u"abc");
                      ui.SetText(d, 1678, u"text");
                  }
                  ui.ClickItem(d, IDOK); // refused: the first row holds "abc"
                  // The second new row is still the current one after the refusal, so this renames
                  // it and leaves the first "abc" as it is.
                  ui.SetText(d, 1677, u"ABC");
              }},
              IDOK);
    const std::vector<std::u16string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(Has(boxes[0], u"\"abc\" is already in use") && Has(boxes[0], u"another name"))
        << "1 / 4 + 180";
    const std::vector<std::u16string> names = ListNames();
    // Six built-ins and two new rows, the new ones at positions 6 and 7.
    ASSERT_EQ(names.size(), 8u);
    EXPECT_EQ(names[6], u"abc");
    EXPECT_EQ(names[7], u"ABC");
}

// A stored title has room for 31 characters and the terminator, so names must be compared in that
// cut form. Both names here have 32 characters and differ only in the last, which is lost in
// storing.
TEST_F(WmDialogTest, TwoNamesAlikeInTheirFirst31CharactersAreNeverBothStored) {
    const std::u16string a = std::u16string(31, u'N') + u"A", b = std::u16string(31, u'N') + u"B";
    RunDialog({[&](testkit::Ui& ui, HWND d) {
                  ui.ClickItem(d, 1602);
                  ui.Pump();
                  ui.SetText(d, 1677, a);
                  ui.SetText(d, 1678, u"t");
                  ui.ClickItem(d, 1602);
                  ui.Pump();
                  ui.SetText(d, 1677, b);
                  ui.SetText(d, 1678, u"t");
                  ui.ClickItem(d, IDOK); // refused: alike as stored
                  ui.SetText(d, 1677, u"other");
              }},
              IDOK);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_TRUE(Has(Boxes()[0], u"already in use"));
    const std::vector<std::u16string> names = ListNames();
    // The first name lost its final A when it was stored; the second row went in under its
    // replacement name.
    EXPECT_EQ(names[names.size() - 2], std::u16string(31, u'N'));
    EXPECT_EQ(names.back(), u"other");
}

TEST_F(WmDialogTest, DeleteTakesOnlyYesAndDeletingAllThenOkEmptiesTheStores) {
    // Make every row deletable: the user's own rows only.
    WMINFO* pub = SheetWork_Read<WMINFO*>(Work(), SHEETWORK_WM_PUBLIC);
    // The public list and the order list are both stripped of their keys, because a row that kept
    // one would count as a built-in and could not be deleted.
    WMORDER* order = SheetWork_Read<WMORDER*>(Work(), SHEETWORK_WM_ORDER);
    for (int i = 0; i < 6; i++) {
        pub[i].szKey[0] = 0;
        WCHAR title[32];
        memcpy(title, pub[i].szWmkTitle, sizeof(title));
        // The title is handed back unchanged, so the rows still match the public list by name.
        Udc_SetWmOrderKey(&order[i], "", title, TRUE);
    }
    int yes = 0;
    // Answers the first question with No and the later ones with Yes; the counter goes up at each
    // question.
    winplat::user::SetMessageBoxAnswer([&](const winplat::user::MessageBoxRecord&) -> std::optional<int> {
        return yes++ == 0 ? IDNO : IDYES;
    });
    std::vector<std::u16string> afterNo;
    RunDialog({[&](testkit::Ui& ui, HWND d) {
                  // Seven clicks in all: the first is answered No and leaves six rows, and the
                  // next six remove one row each.
                  ui.ClickItem(d, 1684);
                  afterNo = Rows(d);
                  for (int i = 0; i < 6; i++)
                      ui.ClickItem(d, 1684);
              }},
              IDOK);
    EXPECT_EQ(afterNo.size(), 6u) << "No keeps the row";
    EXPECT_EQ(Count(SHEETWORK_WM_ORDER_COUNT), 0);
    EXPECT_EQ(Count(SHEETWORK_WM_PUBLIC_COUNT), 0);
    ui_->PressSheetButton(sheet_, PSBTN_OK);
    WMINFO* read = nullptr;
    // An empty list must be written as empty. Keeping the old store, or filling it with the
    // built-ins again, would bring the deleted watermarks back.
    EXPECT_EQ(Wm_ReadPublicList(admin_, &read), 0u) << "the deleted watermarks stay deleted";
}

// There are two stages: the dialog's OK changes the sheet's working lists, and only the sheet's
// own OK writes the stores. The list thus counts 7 while the store keeps its 6.
TEST_F(WmDialogTest, CancelOfTheSheetAfterTheDialogsOkLeavesTheStores) {
    RunDialog({[&](testkit::Ui& ui, HWND d) {
                  ui.ClickItem(d, 1602);
                  ui.Pump();
                  ui.SetText(d, 1677, u"Fresh");
                  ui.SetText(d, 1678, u"fresh");
              }},
              IDOK);
    EXPECT_EQ(Count(SHEETWORK_WM_PUBLIC_COUNT), 7);
    ui_->PressSheetButton(sheet_, PSBTN_CANCEL);
    WMINFO* read = nullptr;
    EXPECT_EQ(Wm_ReadPublicList(admin_, &read), 6u);
    LocalFree(read);
}

// Edits the first row and moves it down twice, from position 0 to 2. The edit has to travel with
// the record rather than stay with the position.
TEST_F(WmDialogTest, MovesKeepTheEditsAndTheEngineSeesTheSharingMode) {
    INT mode = -1;
    RunDialog({[&](testkit::Ui& ui, HWND d) {
                  ui.SetText(d, 1678, u"Edited");
                  ui.ClickItem(d, 1680);
                  ui.ClickItem(d, 1680);
                  // Read while the dialog is open, since the mode describes its current row and
                  // falls back to 0 once it has closed.
                  mode = Wm_GetSharingMode(sheetCore_->Ctx());
              }},
              IDOK);
    EXPECT_EQ(mode, 1) << "the current entry is public";
    EXPECT_EQ(Wm_GetSharingMode(sheetCore_->Ctx()), 0) << "no dialog";
    const std::vector<std::u16string> names = ListNames();
    EXPECT_EQ(names[2], u"CONFIDENTIAL");
    const WMSHEETLISTS l = Wm_GetSheetLists(sheetCore_->Ctx());
    // Larger than the text field and zeroed, so the copied text is terminated in any case.
    WCHAR text[130] = {};
    memcpy(text, l.pPublic[2].szWmkStr, sizeof(l.pPublic[2].szWmkStr));
    EXPECT_EQ(std::u16string(text), u"Edited") << "the moved row took its edit along";
}

TEST_F(WmDialogTest, PictureOfANewEntry) {
    std::string why;
    bool matched = false;
    RunDialog({[&](testkit::Ui& ui, HWND d) {
                  ui.ClickItem(d, 1602);
                  ui.Pump();
                  // The picture is taken inside the script because the window is gone when
                  // RunDialog returns; the verdict is kept for the check afterwards.
                  matched = testkit::Ui::MatchesGolden(ui.WindowPicture(d),
                                                       USTART_GOLDEN_DIR "/wm_dialog_new.png", &why);
              }},
              IDCANCEL);
    EXPECT_TRUE(matched) << why;
}

// ---- The engine's tips in the Watermark Setting dialog, from the counts of its list
// ------------------------------------------------------------------

// Every tip text the tooltip windows of the process hold.
std::vector<std::u16string> AllTips() {
    std::vector<std::u16string> tips;
    // Tooltips are top-level windows, so the search has no parent. Handing the last window found
    // back as the starting point continues after it, until none of the class is left.
    for (HWND tip = FindWindowExW(nullptr, nullptr, TOOLTIPS_CLASSW, nullptr); tip;
         tip = FindWindowExW(nullptr, tip, TOOLTIPS_CLASSW, nullptr)) {
        const LRESULT n = SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; i++) {
            TTTOOLINFOW ti{};
            ti.cbSize = sizeof(ti);
            // Enumerating fills in which tool is meant, and the text request below needs that
            // identity; a tool that cannot be read is skipped.
            if (!SendMessageW(tip, TTM_ENUMTOOLSW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&ti)))
                continue;
            WCHAR text[1024] = {};
            // TTM_GETTEXTW writes into the buffer this field points to, so it is set after the
            // enumeration, which fills the structure.
            ti.lpszText = text;
            SendMessageW(tip, TTM_GETTEXTW, 1024, reinterpret_cast<LPARAM>(&ti));
            tips.emplace_back(text);
        }
    }
    return tips;
}

// Looks for a part of the text in the tips of any control, so the text passed in has to be
// distinctive enough to belong to one tip only.
bool AnyTip(const std::u16string& text) {
    const auto tips = AllTips();
    return std::any_of(tips.begin(), tips.end(),
                       [&](const std::u16string& t) { return t.find(text) != std::u16string::npos; });
}

// A stop icon the engine shows is visible with a size; one it does not show is hidden or drawn away.
bool IconShown(HWND d, INT id) {
    HWND h = GetDlgItem(d, id);
    RECT rc{};
    // For a missing control the call fails and the rectangle stays zero; the result is then false
    // through the test of h.
    GetWindowRect(h, &rc);
    return h && IsWindowVisible(h) && rc.right > rc.left;
}

// Fixture for the limits of 30 shared and 20 own watermarks. Store fills both stores before the
// sheet opens, and Run then takes three looks at the dialog as a row is added and deleted again.
class WmCountTipTest : public WoPageTest {
protected:
    // The shipped rules beside the library, read when it loads: the stop icons are shown by their evaluation.
    void SetUp() override {
        WoPageTest::SetUp();
        ASSERT_TRUE(testkit::CopyHostFile(testkit::DriverDir() + "/WDRX7T_C.XPD", folder_ + "/WDRX7T_C.XPD"));
        // The library reads the rules only while loading, and loading it a second time without
        // releasing it first would just return the copy already in memory.
        FreeLibrary(probe_);
        probe_ = LoadLibraryW(WinPath(folder_ + "/WDRX7T_U.DLL").c_str());
        ASSERT_NE(probe_, nullptr);
    }
    // The stores: `shared` public watermarks and `own` of this user's, all named apart.
    void Store(int shared, int own) {
        // Each as a user makes one: a built-in's fields under a name of its own, without a key.
        auto made = [](const std::u16string& name) {
            WMINFO wm = Wm_GetBuiltInTable()[0];
            memset(wm.szKey, 0, sizeof(wm.szKey));
            // The fields are cleared in full before the shorter name goes in: "Shared A" over
            // "CONFIDENTIAL" would otherwise leave "NTIAL" behind it.
            memset(wm.szWmkTitle, 0, sizeof(wm.szWmkTitle));
            memset(wm.szWmkStr, 0, sizeof(wm.szWmkStr));
            // Copies the characters without a terminator; the cleared field supplies it as long as
            // the name is shorter than the field.
            memcpy(wm.szWmkTitle, name.data(), name.size() * sizeof(WCHAR));
            memcpy(wm.szWmkStr, name.data(), name.size() * sizeof(WCHAR));
            return wm;
        };
        std::vector<WMINFO> pub, mine;
        // The suffix is a running character code, not always a letter: the thirtieth is 65 + 29 =
        // 94, the caret. What counts is that no two names are alike.
        for (int i = 0; i < shared; i++)
            pub.push_back(made(u"Shared " + std::u16string(1, static_cast<char16_t>(u'A' + i))));
        for (int i = 0; i < own; i++)
            mine.push_back(made(u"Mine " + std::u16string(1, static_cast<char16_t>(u'A' + i))));
        // Rights are needed for the public list only. They are dropped again before the user's own
        // list is written, so an administrator test sets them once more after Store.
        Machine().Set("admin", "1");
        ASSERT_TRUE(Wm_WritePublicList(testkit::QueueNameOf(Installed()).c_str(), pub.data(),
                                       static_cast<DWORD>(pub.size())));
        Machine().Set("admin", "0");
        ASSERT_TRUE(Wm_WriteUserList(admin_, mine.data(), static_cast<DWORD>(mine.size())));
    }
    // What the dialog shows before and after its New button, and after Delete of the new row.
    struct Seen {
        bool newIcon = false, shareIcon = false, newTip = false, shareTip = false, newEnabled = false,
             shareEnabled = false, deleteEnabled = false;
    };
    // Returns three looks, in this order: at opening, after New, and after the new row has been
    // deleted. The dialog is then cancelled, so the lists stay as they were stored.
    std::vector<Seen> Run(const std::u16string& newTip, const std::u16string& shareTip) {
        std::vector<Seen> seen;
        auto look = [&](HWND d) {
            // The values have to follow the order of the members in Seen. An empty shareTip counts
            // as not shown, because an empty text would be found in any tip.
            seen.push_back({IconShown(d, 2217), IconShown(d, 2219), AnyTip(newTip),
                            !shareTip.empty() && AnyTip(shareTip), IsWindowEnabled(GetDlgItem(d, 1602)) != 0,
                            IsWindowEnabled(GetDlgItem(d, 1581)) != 0,
                            IsWindowEnabled(GetDlgItem(d, 1684)) != 0});
        };
        // Delete asks first and removes the row only on Yes; without this answer the third look
        // would not show the smaller list.
        winplat::user::SetMessageBoxAnswer(
            [](const winplat::user::MessageBoxRecord&) -> std::optional<int> { return IDYES; });
        ui_->Script(111, {[&](testkit::Ui& ui, HWND d) {
                        look(d);
                        ui.ClickItem(d, 1602);
                        ui.Pump();
                        look(d);
                        ui.ClickItem(d, 1684);
                        ui.Pump();
                        look(d);
                    }},
                    IDCANCEL);
        ui_->ClickItem(page_, 1255);
        ui_->Pump();
        return seen;
    }
};

// An administrator with 30 shared watermarks and 19 of their own: the New row is their own, the lists are
// then full, and the engine shows New's stop icon with the tip of both full lists and, for the current own
// row, Sharing's icon with the tip of the full shared list; New and Sharing are disabled with them. Deleting
// the new row takes the New icon away.
TEST_F(WmCountTipTest, AnAdministratorsFullListsShowTheNewAndSharingTipsUntilARowIsDeleted) {
    // One short of full on the user's side: 30 shared leave no room there, so the new row becomes
    // an own one and makes 19 + 1 = 20.
    Store(30, 19);
    Machine().Set("admin", "1");
    Dev()->bWmk = 1;
    OpenSheet();
    const std::vector<Seen> seen = Run(u"The lists already hold 30 shared and 20 per-user watermarks.",
                                       u"The list already holds 30 shared presets.");
    // Asserted before the looks are indexed; a dialog that never opened would return fewer of
    // them.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_FALSE(seen[0].newIcon);
    EXPECT_FALSE(seen[0].newTip);
    EXPECT_TRUE(seen[0].newEnabled);
    EXPECT_TRUE(seen[0].shareEnabled) << "a shared row without a key may become own: 19 own";
    EXPECT_TRUE(seen[0].deleteEnabled);
    EXPECT_TRUE(seen[1].newIcon) << "30 shared and 20 own in the list";
    EXPECT_TRUE(seen[1].newTip);
    EXPECT_FALSE(seen[1].newEnabled);
    EXPECT_TRUE(seen[1].shareIcon) << "an own row cannot be shared into a full list";
    EXPECT_TRUE(seen[1].shareTip);
    EXPECT_FALSE(seen[1].shareEnabled);
    EXPECT_TRUE(seen[1].deleteEnabled);
    // Deleting brings the own list back to 19, so icon, tip and button must all be worked out
    // again from the count, not just once at opening.
    EXPECT_FALSE(seen[2].newIcon) << "19 own again";
    EXPECT_FALSE(seen[2].newTip);
    EXPECT_TRUE(seen[2].newEnabled);
}

// A user without the right to administer the printer: their 20th own watermark shows New's stop icon with
// the tip of the full per-user list, whatever the shared list holds; Delete takes it away. Sharing shows its
// rights tip and only the user's own rows may be deleted.
TEST_F(WmCountTipTest, AUsersTwentiethOwnWatermarkShowsTheNewTipUntilItIsDeleted) {
    // The shared list is nearly empty here on purpose: without administrator rights a new row can
    // only be the user's own, so that list alone sets the limit.
    Store(2, 19);
    Dev()->bWmk = 1;
    OpenSheet();
    const std::vector<Seen> seen = Run(u"The list already holds 20 per-user watermarks.",
                                       u"Changing shared presets needs administrator rights.");
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_FALSE(seen[0].newIcon);
    EXPECT_FALSE(seen[0].newTip);
    EXPECT_TRUE(seen[0].shareIcon) << "sharing needs the right to administer";
    EXPECT_TRUE(seen[0].shareTip);
    EXPECT_FALSE(seen[0].shareEnabled);
    EXPECT_FALSE(seen[0].deleteEnabled) << "a shared row is not the user's to delete";
    EXPECT_TRUE(seen[1].deleteEnabled) << "their own new row is";
    EXPECT_TRUE(seen[1].newIcon);
    EXPECT_TRUE(seen[1].newTip);
    EXPECT_FALSE(seen[1].newEnabled);
    EXPECT_FALSE(seen[2].newIcon);
    EXPECT_FALSE(seen[2].newTip);
}

// ---- The dialog's fields, scripted
// ---------------------------------------------------------------------------------------------------------

class WmFieldsTest : public WmDialogTest {
protected:
    WMINFO Wm() { return Current(); }
    // Copies the live settings. The dialog writes each accepted change there while it is open, so
    // a script can read the effect of one step before the next.
    WMINFO Current() {
        WMINFO wm;
        memcpy(&wm, &Dev()->WmkInfo, sizeof(wm));
        return wm;
    }
    static std::u16string Text(HWND d, int id) {
        WCHAR t[140] = {};
        GetDlgItemTextW(d, id, t, 140);
        return t;
    }
    static LRESULT Pos(HWND d, int id, UINT msg) { return SendDlgItemMessageW(d, id, msg, 0, 0); }
    // The dialog draws through the preview object of the page that opened it, so its font and
    // frame can be checked there without comparing pictures.
    PWMPREVIEW PreviewObject() { return SheetWork_Read<PWMPREVIEW>(Work(), SHEETWORK_WO_PREVIEW); }
    // Returns an empty string if no log was written; the searches on it then find nothing and the
    // assertions fail.
    std::string DebugLog() {
        std::ifstream in(Machine().Root() + "/debug.log", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    void HoldClipTestKeys(bool down) {
        // The left Shift, Ctrl and Alt keys together, set and released as one, so that no key
        // stays down by mistake.
        for (UINT vk : {VK_LSHIFT, VK_LCONTROL, VK_LMENU})
            winplat::user::SetKeyDown(vk, down);
    }
    void EnableClipTest() {
        // A writable array, because SetPrinterDataW takes the value's name as a non-const pointer.
        WCHAR name[] = u"ClipTest";
        DWORD mode = 1;
        ASSERT_EQ(SetPrinterDataW(admin_, name, REG_DWORD, reinterpret_cast<LPBYTE>(&mode), 4), 0u);
    }
};

// What the edit shows and what the record stores are checked apart. "12a" is cut to 12 and stored,
// while 181 stays visible as typed but leaves the stored 12 alone. A lone minus stores 0, whereas
// a size of 6 or 601 keeps the 72 from before.
TEST_F(WmFieldsTest, NumberEditsStoreOnlyNumbersInTheirRanges) {
    struct Case {
        int id;
        const char16_t* typed;
        const char16_t* shown; // the edit after its filter
        int stored;            // the field afterwards
    };
    // Each case starts from the field the one before left.
    const Case cases[] = {
        {1344, u"-", u"-", 0},       {1344, u"-45", u"-45", -45},  {1344, u"12a", u"12", 12},
        {1344, u"181", u"181", 12},  {1443, u"-", u"-", 0},        {1443, u"-45", u"-45", -45},
        {1443, u"12a", u"12", 12},   {1443, u"-101", u"-101", 12}, {1447, u"100", u"100", 100},
        {1447, u"x", u"", 100},      {1689, u"6", u"6", 72},       {1689, u"601", u"601", 72},
        {1689, u"100", u"100", 100},
    };
    std::vector<std::pair<std::u16string, int>> seen;
    RunDialog({[&](testkit::Ui& ui, HWND d) {
                  ui.ClickItem(d, 1602); // a fresh entry: angle 0, position 0, size 72
                  ui.Pump();
                  for (const Case& c : cases) {
                      ui.SetText(d, c.id, c.typed);
                      const WMINFO wm = Wm();
                      // Picks the one field the edit belongs to: angle, horizontal position,
                      // vertical position or, for the remaining number, the size.
                      const int v = c.id == 1344   ? wm.nAngle
                                    : c.id == 1443 ? wm.ptWmkPos.x
                                    : c.id == 1447 ? wm.ptWmkPos.y
                                                   : wm.wSize;
                      seen.emplace_back(Text(d, c.id), v);
                  }
              }},
              IDCANCEL);
    // The loop below indexes both lists in step, so their lengths must agree first.
    ASSERT_EQ(seen.size(), std::size(cases));
    for (size_t i = 0; i < seen.size(); i++) {
        SCOPED_TRACE(testing::Message()
                     << cases[i].id << " \""
                     << std::string(cases[i].typed,
                                    cases[i].typed + std::char_traits<char16_t>::length(cases[i].typed))
                     << "\"");
        EXPECT_EQ(seen[i].first, cases[i].shown);
        EXPECT_EQ(seen[i].second, cases[i].stored);
    }
}

// An out-of-range size may stay in the edit while typing, as the previous test shows, so OK is
// where it has to be caught.
TEST_F(WmFieldsTest, ASizeOutOfRangeStopsOkWithItsRangeAndTheFocusOnTheSize) {
    HWND focus = nullptr, size = nullptr;
    RunDialog({[&](testkit::Ui& ui, HWND d) {
                  ui.SetText(d, 1689, u"601");
                  ui.ClickItem(d, IDOK);
                  ui.Pump();
                  // Focus and control are read while the dialog is still open; only the two
                  // handles are compared later.
                  focus = GetFocus();
                  size = GetDlgItem(d, 1689);
              }},
              IDCANCEL);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_TRUE(Has(Boxes()[0], u"out of range") && Has(Boxes()[0], u"7 to 600 points")) << "1 / 2 + 70";
    EXPECT_EQ(focus, size);
}

// One position is shown by an edit, an up-down and a track bar, and each of them can change it.
// The test moves one at a time and checks that the record and the others follow.
TEST_F(WmFieldsTest, TrackbarsUpDownsAndCenterMoveThePositionTogether) {
    struct Seen {
        LONG y = 0, x = 0;
        LRESULT spinY = 0, trackX = 0, afterArrow = 0, trackYAfterArrow = 0;
        std::u16string editY;
        // These start at 1 so that the zeros expected after centring must really have been read.
        LONG cx = 1, cy = 1;
        LRESULT tx = 1, ty = 1;
    } s;
    RunDialog(
        {[&](testkit::Ui& ui, HWND d) {
            HWND vbar = GetDlgItem(d, 1696), hbar = GetDlgItem(d, 1697);
            // The vertical bar's top is +100: the thumb at the top end, as the bar reports a drag.
            SendMessageW(vbar, TBM_SETPOS, TRUE, -100);
            // TBM_SETPOS does not notify the parent, so the scroll message of a drag is sent by
            // hand. The position travels in 16 bits, -100 as 0xFF9C, and has to be read back as
            // signed.
            SendMessageW(d, WM_VSCROLL, MAKEWPARAM(TB_THUMBPOSITION, -100), reinterpret_cast<LPARAM>(vbar));
            SendMessageW(d, WM_VSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(vbar));
            s.y = Wm().ptWmkPos.y;
            s.spinY = Pos(d, 1448, UDM_GETPOS32);
            s.editY = Text(d, 1447);
            SendMessageW(hbar, TBM_SETPOS, TRUE, 30);
            SendMessageW(d, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, 30), reinterpret_cast<LPARAM>(hbar));
            s.x = Wm().ptWmkPos.x;
            s.trackX = Pos(d, 1697, TBM_GETPOS);
            // The down arrow of the vertical up-down: one less, the bar follows.
            HWND spin = GetDlgItem(d, 1448);
            RECT rc{};
            GetClientRect(spin, &rc);
            // A point two pixels above the lower edge lies in the down arrow, whatever the height
            // of the control.
            ui.ClickAt(spin, POINT{rc.right / 2, rc.bottom - 2});
            ui.Pump();
            s.afterArrow = Wm().ptWmkPos.y;
            s.trackYAfterArrow = Pos(d, 1696, TBM_GETPOS);
            // The button that centres the watermark; both coordinates and both bars must return to
            // 0.
            ui.ClickItem(d, 1342);
            ui.Pump();
            s.cx = Wm().ptWmkPos.x;
            s.cy = Wm().ptWmkPos.y;
            s.tx = Pos(d, 1697, TBM_GETPOS);
            s.ty = Pos(d, 1696, TBM_GETPOS);
        }},
        IDCANCEL);
    EXPECT_EQ(s.y, 100);
    EXPECT_EQ(s.spinY, 100);
    EXPECT_EQ(s.editY, u"100");
    EXPECT_EQ(s.x, 30);
    EXPECT_EQ(s.trackX, 30);
    EXPECT_EQ(s.afterArrow, 99);
    EXPECT_EQ(s.trackYAfterArrow, -99) << "the vertical bar shows the negated value";
    EXPECT_EQ(s.cx, 0);
    EXPECT_EQ(s.cy, 0);
    EXPECT_EQ(s.tx, 0);
    EXPECT_EQ(s.ty, 0);
}

// The last item of the colour list opens the system's colour dialog. Cancelling it must restore
// both the stored colour and the item shown, and a choice must survive OK and reopening.
TEST_F(WmFieldsTest, TheColourChooserStoresItsColourAndItsCancelKeepsTheOldOne) {
    const DWORD before = SheetWork_Read<WMINFO*>(Work(), SHEETWORK_WM_PUBLIC)[0].crColor;
    DWORD afterCancel = 1, afterChoice = 0;
    LRESULT shownAfterCancel = -2;
    COLORREF custom0 = 0;
    RunDialog({[&](testkit::Ui& ui, HWND d) {
                  custom0 = SheetWork_Read<COLORREF>(Work(), SHEETWORK_WO_CUSTCOLORS);
                  // The chooser is found as the last item, so the number of fixed colours in front
                  // of it does not matter.
                  const int chooser = static_cast<int>(SendDlgItemMessageW(d, 1351, CB_GETCOUNT, 0, 0)) - 1;
                  // Answers are used in order: the first dialog is cancelled, the second returns a
                  // colour.
                  ui_->AnswerColorChoosers({std::nullopt, RGB(0x12, 0x34, 0x56)});
                  ui.Select(d, 1351, chooser);
                  ui.Pump();
                  afterCancel = Wm().crColor;
                  shownAfterCancel = SendDlgItemMessageW(d, 1351, CB_GETCURSEL, 0, 0);
                  ui.Select(d, 1351, chooser);
                  ui.Pump();
                  afterChoice = Wm().crColor;
              }},
              IDOK);
    EXPECT_EQ(custom0, before & 0x00FFFFFFu) << "the current colour became custom colour 0";
    EXPECT_EQ(afterCancel, before);
    EXPECT_EQ(shownAfterCancel, 0) << "red, the first item, shown again";
    // RGB puts red in the lowest byte, so the choice is 0x563412; with the top byte set the record
    // holds 0xFF563412.
    EXPECT_EQ(afterChoice, 0xFF000000u | RGB(0x12, 0x34, 0x56));
    const auto asked = winplat::comdlg::ColorRequests();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].initial, before & 0x00FFFFFFu);
    EXPECT_EQ(asked[0].flags, static_cast<DWORD>(CC_RGBINIT));
    // The dialog's OK has to carry the colour from the settings into the sheet's public list.
    const DWORD stored = SheetWork_Read<WMINFO*>(Work(), SHEETWORK_WM_PUBLIC)[0].crColor;
    EXPECT_EQ(stored, afterChoice);
    // Opened again: the chooser item shows the chosen colour.
    LRESULT sel = -1, data = 0, count = 0;
    // The chosen colour matches none of the fixed items, so it has to come back as the data of the
    // chooser item.
    RunDialog({[&](testkit::Ui&, HWND d) {
                  sel = SendDlgItemMessageW(d, 1351, CB_GETCURSEL, 0, 0);
                  count = SendDlgItemMessageW(d, 1351, CB_GETCOUNT, 0, 0);
                  data = SendDlgItemMessageW(d, 1351, CB_GETITEMDATA, static_cast<WPARAM>(sel), 0);
              }},
              IDCANCEL);
    EXPECT_EQ(sel, count - 1);
    EXPECT_EQ(static_cast<DWORD>(data), afterChoice);
}

// Follows style, frame and font into the settings, the preview and, after OK, the list, with a
// font name that has no counterpart on the machine.
TEST_F(WmFieldsTest, StyleFrameAndFontReachTheRecordAndThePreview) {
    // A face the machine lacks: the font list shows none, the check keeps the stored name.
    WMINFO* pub = SheetWork_Read<WMINFO*>(Work(), SHEETWORK_WM_PUBLIC);
    WCHAR face[32] = u"NoSuchFace";
    // The complete 64 bytes are replaced, so nothing of the former name remains behind the new
    // one.
    memcpy(pub[0].szFontName, face, sizeof(face));
    LRESULT fontSel = 0;
    std::vector<std::u16string> styles;
    SHORT style = 0, frame = 0;
    LONG italic = 0, weight = 0;
    INT previewFrame = 0;
    RunDialog({[&](testkit::Ui& ui, HWND d) {
                  fontSel = SendDlgItemMessageW(d, 1350, CB_GETCURSEL, 0, 0);
                  for (int i = 0; i < 4; i++) {
                      WCHAR t[64] = {};
                      SendDlgItemMessageW(d, 1352, CB_GETLBTEXT, static_cast<WPARAM>(i),
                                          reinterpret_cast<LPARAM>(t));
                      styles.push_back(t);
                  }
                  // The record counts styles and frames from 1 while the lists count from 0: item
                  // 3 is stored as style 4, and item 2 below as frame 3.
                  ui.Select(d, 1352, 3); // Bold Italic
                  ui.Select(d, 1692, 2); // Square
                  ui.Pump();
                  style = Wm().nStyle;
                  frame = Wm().wFrame;
                  italic = PreviewObject()->lfFont.lfItalic;
                  weight = PreviewObject()->lfFont.lfWeight;
                  previewFrame = PreviewObject()->nFrame;
              }},
              IDOK);
    EXPECT_EQ(styles, (std::vector<std::u16string>{u"Regular", u"Italic", u"Bold", u"Bold Italic"}));
    EXPECT_EQ(fontSel, CB_ERR);
    EXPECT_EQ(style, 4);
    EXPECT_EQ(frame, 3);
    EXPECT_NE(italic, 0);
    EXPECT_EQ(weight, 700);
    EXPECT_EQ(previewFrame, 3);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(Title(pub[0]), u"CONFIDENTIAL");
    WCHAR kept[32] = {};
    memcpy(kept, pub[0].szFontName, sizeof(kept));
    // With no font selected, OK must keep the name it was given rather than store an empty or a
    // substitute one.
    EXPECT_EQ(std::u16string(kept), u"NoSuchFace");
    const SHORT storedStyle = pub[0].nStyle;
    EXPECT_EQ(storedStyle, 4);
}

// Drives a self-check that writes to the debug log whether captions and list entries fit their
// controls. It is switched on by a printer setting and started through Help with three keys held
// down.
TEST_F(WmFieldsTest, ClipTestFindsNothingClippedOnTheDialogOrInThePagesWatermarkSection) {
    EnableClipTest();
    HoldClipTestKeys(true);
    // 9 is the standard identifier of a Help button. The keys are already down at this point, as
    // they tell the check from ordinary help.
    RunDialog({[&](testkit::Ui& ui, HWND d) { ui.ClickItem(d, 9); }}, IDCANCEL);
    // The frame's PSN_HELP, as its Help button sends it (this sheet shows none).
    PSHNOTIFY help{};
    help.hdr.hwndFrom = sheet_;
    help.hdr.code = static_cast<UINT>(PSN_HELP);
    SendMessageW(page_, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&help));
    ui_->Pump();
    // Released before the first assertion, which may leave the test early and would otherwise
    // leave the keys held.
    HoldClipTestKeys(false);
    const std::string log = DebugLog();
    const size_t dlg = log.find("Edit Watermark Tab Start"), page = log.find("Stamp/Composition Tab Start");
    ASSERT_NE(dlg, std::string::npos) << log;
    ASSERT_NE(page, std::string::npos) << log;
    // Cuts out the dialog's part of the log, so a finding on the page is not blamed on the dialog.
    const std::string dialogLines = log.substr(dlg, log.find("Edit Watermark Tab Finish") - dlg);
    EXPECT_NE(dialogLines.find("WM_Color Combo -- \"Custom...\""), std::string::npos);
    EXPECT_NE(dialogLines.find("Watermark List -- \"CONFIDENTIAL\""), std::string::npos);
    // The check marks a text that does not fit with this word, so none may appear among the
    // dialog's lines.
    EXPECT_EQ(dialogLines.find("Check!!"), std::string::npos) << dialogLines;
    const std::string pageLines = log.substr(page);
    EXPECT_NE(pageLines.find("Ok        Watermark List -- \"DRAFT\""), std::string::npos) << pageLines;
    // The captions of the watermark and stamp sections and of the Default button fit.
    for (const char* line : {"Ok      \"Watermark\"", "Ok      \"Edit / NewAdd\"",
                             "Ok      \"Copy Protect Setting", "Ok      \"Header / Footer Setting\"",
                             "Ok      \"Date/Time Setting\"", "Ok      \"Restore Defaults\""})
        EXPECT_NE(pageLines.find(line), std::string::npos) << line << "\n" << pageLines;
    EXPECT_NE(pageLines.find("Stamp/Composition Tab Finish"), std::string::npos);
}

// The font list offers each TrueType family of the screen once, and none of the vertical ("@") or other
// prefixed families.
TEST_F(WmFieldsTest, TheFontListOffersEachTrueTypeFamilyOnceWithoutPrefixedOnes) {
    // Builds the expected names straight from the system's own enumeration, so the test does not
    // depend on which fonts are installed.
    std::vector<std::u16string> expected;
    bool sawVertical = false;
    // The enumeration callback cannot capture locals, so it reaches them through this struct,
    // passed as its LPARAM.
    struct Enum {
        std::vector<std::u16string>* names;
        bool* vertical;
    } e{&expected, &sawVertical};
    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    EnumFontFamiliesW(
        screen, nullptr,
        [](const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM l) -> int {
            auto* en = reinterpret_cast<Enum*>(l);
            const char16_t c = lf->lfFaceName[0];
            if (c == u'@')
                *en->vertical = true;
            // Keeps TrueType families of the screen and drops printer fonts, empty names and names
            // with one of the three prefixes.
            if ((type & TRUETYPE_FONTTYPE) && !(type & DEVICE_FONTTYPE) && c != u'@' && c != u'&' &&
                c != u'$' && c != 0)
                en->names->push_back(lf->lfFaceName);
            // A non-zero result asks for the next family; zero would end the enumeration.
            return 1;
        },
        reinterpret_cast<LPARAM>(&e));
    ReleaseDC(nullptr, screen);
    std::sort(expected.begin(), expected.end());
    // unique removes only neighbours that are equal, so the list has to be sorted first.
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    // Without such a family on the machine the test would pass even if the dialog failed to filter
    // them.
    ASSERT_TRUE(sawVertical) << "the machine has no vertical family to leave out";
    std::vector<std::u16string> offered;
    RunDialog({[&](testkit::Ui&, HWND d) {
                  const LRESULT n = SendDlgItemMessageW(d, 1350, CB_GETCOUNT, 0, 0);
                  for (LRESULT i = 0; i < n; i++) {
                      WCHAR t[LF_FACESIZE + 1] = {};
                      // The length is asked first so that an entry longer than the buffer is not
                      // copied; it is added as an empty name and fails the comparison.
                      if (SendDlgItemMessageW(d, 1350, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0) <=
                          LF_FACESIZE)
                          SendDlgItemMessageW(d, 1350, CB_GETLBTEXT, static_cast<WPARAM>(i),
                                              reinterpret_cast<LPARAM>(t));
                      offered.push_back(t);
                  }
              }},
              IDCANCEL);
    // The combo box orders them by its own comparison; what matters here is which names it holds.
    std::sort(offered.begin(), offered.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(offered, expected);
}

TEST_F(WmFieldsTest, PicturesWithEachFieldChanged) {
    // One picture after each change, each kept for a look; the last state is the golden.
    struct Step {
        const char* name;
        std::function<void(testkit::Ui&, HWND)> act;
    };
    // The steps build on one another in the same dialog, so the final picture shows them all at
    // once and a change lost on the way would be missing from it.
    const std::vector<Step> steps = {
        {"text", [](testkit::Ui& ui, HWND d) { ui.SetText(d, 1678, u"SAMPLE TEXT"); }},
        {"font",
         [](testkit::Ui& ui, HWND d) {
             // Starting from -1 searches the list from its beginning, and the exact match keeps
             // longer names with the same start out.
             const LRESULT n = SendDlgItemMessageW(d, 1350, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                   reinterpret_cast<LPARAM>(u"Times New Roman"));
             ui.Select(d, 1350, static_cast<int>(n));
         }},
        {"style", [](testkit::Ui& ui, HWND d) { ui.Select(d, 1352, 2); }},
        {"colour", [](testkit::Ui& ui, HWND d) { ui.Select(d, 1351, 2); }},
        {"size", [](testkit::Ui& ui, HWND d) { ui.SetText(d, 1689, u"40"); }},
        {"angle", [](testkit::Ui& ui, HWND d) { ui.SetText(d, 1344, u"-30"); }},
        {"frame", [](testkit::Ui& ui, HWND d) { ui.Select(d, 1692, 2); }},
        {"position",
         [](testkit::Ui& ui, HWND d) {
             ui.SetText(d, 1443, u"40");
             ui.SetText(d, 1447, u"-50");
         }},
        {"checks",
         [](testkit::Ui& ui, HWND d) {
             ui.Check(d, 1056, false);
             ui.Check(d, 1234, true);
         }},
    };
    std::string why;
    bool matched = false;
    RunDialog({[&](testkit::Ui& ui, HWND d) {
                  for (const Step& step : steps) {
                      step.act(ui, d);
                      ui.Pump();
                      // These pictures are only saved, not compared, so that a difference in the
                      // last one can be traced to the step that caused it.
                      EXPECT_TRUE(ui.SaveWindowPng(d, std::string(USTART_PICTURE_DIR "/wm_dialog_") +
                                                          step.name + ".png"));
                  }
                  matched = testkit::Ui::MatchesGolden(ui.WindowPicture(d),
                                                       USTART_GOLDEN_DIR "/wm_dialog_edited.png", &why);
              }},
              IDCANCEL);
    EXPECT_TRUE(matched) << why;
    EXPECT_TRUE(Boxes().empty());
}

// ---- The fit of the watermark size per resolution
// ----------------------------------------------------------

class WoFitTest : public mytabtest::MyTabSheetTest {
protected:
    // Prepares plug-in settings with the hardest case for the fit, a text of 128 characters at 600
    // points. Tests that need a text that fits replace the record.
    void SetUp() override {
        MyTabSheetTest::SetUp();
        ASSERT_NE(GetDefaultOEMDev(module_, GetCmnDcData(), plugin_.oem.get(), admin_), nullptr);
        POEMDEV p = plugin_.oem.get();
        p->bWmk = 1;
        WMINFO wm = Own(u"Long");
        // 129 elements leave a zero behind the 128 characters, which repeat A to Z.
        WCHAR text[129] = {};
        for (int i = 0; i < 128; i++)
            text[i] = static_cast<WCHAR>(u'A' + i % 26);
        memcpy(wm.szWmkStr, text, sizeof(text));
        wm.wSize = 600;
        memcpy(&p->WmkInfo, &wm, sizeof(wm));
        // The description is shared and handed out as const. The tests write to its two note
        // fields to see whether the fit changes them, so they have to leave them clean.
        cmn_ = const_cast<CMNDCDATA*>(GetCmnDcData());
    }
    // The description's watermark-fit note (resolution 1, size 2), read by value.
    INT Note(int which) const {
        // Copies four bytes into a signed number, so both fields are read alike whatever type they
        // are declared with.
        INT v = 0;
        memcpy(&v, which == 1 ? static_cast<const void*>(&cmn_->nCstMsgValue1) : &cmn_->nCstMsgValue2, 4);
        return v;
    }
    sheettest::PluginDocSheet plugin_;
    CMNDCDATA* cmn_ = nullptr;
};

// The fit lowers the size until the text fits, and has to stop at 1 even if it never does. The
// result goes into the note, while the user's 600 points stay in the settings.
TEST_F(WoFitTest, ATextThatNeverFitsEndsAtOnePointAtTheJobsResolution) {
    // The alphabet in the text includes Q, at 'A' + 16, so this failure affects each measurement
    // of the text for as long as the object lives.
    testkit::CharWidthsFailure noWidths(u'Q');
    Wm_FitFontPerResolution(plugin_.Ctx(), plugin_.oem.get());
    const INT reso = plugin_.oem->nResoV;
    const INT size = plugin_.oem->WmkInfo.wSize;
    EXPECT_EQ(Note(1), reso);
    EXPECT_EQ(Note(2), 1) << "the size goes down to 1 point and stops there";
    EXPECT_EQ(size, 600) << "the settings keep their size";
}

// The note must be cleared when the text fits, and must not be touched at all for a sheet of the
// UI core.
TEST_F(WoFitTest, AFittingTextLeavesNoNoteAndTheCoresOwnSheetChangesNothing) {
    WMINFO wm = Own(u"Draft");
    memcpy(&plugin_.oem->WmkInfo, &wm, sizeof(wm));
    // A value no result here would produce: 0 afterwards proves that the note was written, and 7
    // that it was left alone.
    cmn_->nCstMsgValue1 = 7;
    cmn_->nCstMsgValue2 = 7;
    Wm_FitFontPerResolution(plugin_.Ctx(), plugin_.oem.get());
    EXPECT_EQ(Note(1), 0);
    EXPECT_EQ(Note(2), 0);
    sheettest::CoreSheet core;
    // The core sheet gets the same settings, so the different outcome comes from the kind of sheet
    // and not from the watermark.
    memcpy(UiGetPrivDevmode(core.Ctx()), plugin_.oem.get(), sizeof(OEMDEV));
    cmn_->nCstMsgValue1 = 7;
    cmn_->nCstMsgValue2 = 7;
    testkit::CharWidthsFailure noWidths(u'Q');
    Wm_FitFontPerResolution(core.Ctx(), UiGetPrivDevmode(core.Ctx()));
    EXPECT_EQ(Note(1), 7);
    EXPECT_EQ(Note(2), 7);
    // Resets the shared note so that the 7s do not reach a later test.
    cmn_->nCstMsgValue1 = 0;
    cmn_->nCstMsgValue2 = 0;
}

// Opens the dialog directly on a plug-in sheet, without a page, and checks that OK warns with the
// resolution and the size that would really be printed.
TEST_F(WoFitTest, OkOfThePluginSheetsDialogNamesTheResolutionAndTheSizeThatPrints) {
    // The dialog on a plug-in sheet whose text never fits: OK stays open with message 251.
    testkit::CharWidthsFailure noWidths(u'Q');
    const INT reso = plugin_.oem->nResoV;
    winplat::user::ClearMessageBoxes();
    ui_->Script(111, {[&](testkit::Ui& ui, HWND d) {
                    // The sheet has no lists: the dialog starts from the empty watermark.
                    std::u16string text;
                    // One character less than in SetUp, 127 of them; Q is again among them, so the
                    // text cannot be measured.
                    for (int i = 0; i < 127; i++)
                        text += static_cast<char16_t>(u'A' + i % 26);
                    ui.SetText(d, 1678, text);
                    ui.SetText(d, 1689, u"600");
                    ui.ClickItem(d, IDOK);
                    ui.Pump();
                }},
                IDCANCEL);
    // 2 is IDCANCEL, the button the script ends with. Had OK closed the dialog, its own result
    // would have come back here.
    EXPECT_EQ(DlgBox_Watermark(nullptr, plugin_.Ctx()), 2) << "OK kept the dialog open";
    Wm_FreeFontNames(plugin_.Ctx()); // the sheet's, freed by its page's end
    const auto boxes = winplat::user::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    // Digits are plain ASCII, so widening them one by one gives the same number in UTF-16.
    const std::string digits = std::to_string(reso);
    const std::u16string expected = u"At " + std::u16string(digits.begin(), digits.end()) +
                                    u" dpi the watermark text is printed at size 1.";
    EXPECT_EQ(boxes[0].text, expected);
    EXPECT_EQ(boxes[0].caption, u"Warning") << "caption message 7";
}

// A bold style on a face without a bold of its own is measured at weight 400 (its bold is drawn by the
// layout), whatever the size; a face with a bold of its own is measured bold. Both probes of the face come
// first, at the size measured.
TEST_F(WoFitTest, ABoldStyleOnAFaceWithoutItsOwnBoldIsMeasuredAtWeight400) {
    // Pairs a face with the weight at which its bold styles must be measured, one face without a
    // bold of its own and one with it.
    struct Case {
        const char16_t* face;
        LONG measured;
    } cases[] = {{u"\xFF2D\xFF33 \x30B4\x30B7\x30C3\x30AF", 400}, // a Gothic face of one style
                 {u"Arial", 700}};
    HDC hdc = GetDC(nullptr);
    ASSERT_NE(hdc, nullptr);
    POEMDEV p = plugin_.oem.get();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.face, c.face + std::char_traits<char16_t>::length(c.face)));
        LOGFONTW face;
        ASSERT_TRUE(Udc_FindFontByFace(hdc, c.face, FALSE, &face));
        // Styles 3 and 4 are Bold and Bold Italic, counted from 1; the probes must be the same for
        // both, and only the italic flag may differ.
        for (SHORT style : {SHORT(3), SHORT(4)}) {
            WMINFO wm = Own(u"Draft");
            wm.nStyle = style;
            wm.wSize = 72;
            memcpy(&p->WmkInfo, &wm, sizeof(wm));
            // Created anew for each style, so that it lists just the fonts made by the call that
            // follows.
            testkit::FontCreations made;
            EXPECT_EQ(Wm_FitSizeAt(hdc, p, face, 600), 72) << "a short text fits at once";
            const std::vector<LOGFONTW> fonts = made.Fonts();
            ASSERT_EQ(fonts.size(), 3u) << "the face, its bold, then the font measured";
            EXPECT_EQ(fonts[0].lfWeight, 0);
            EXPECT_EQ(fonts[1].lfWeight, 700);
            EXPECT_EQ(fonts[2].lfWeight, c.measured);
            EXPECT_EQ(fonts[2].lfItalic != 0, style == 4);
            // Height is size times resolution over 72, here 72 * 600 / 72 = 600; the minus sign
            // asks for the character height without internal leading.
            for (const LOGFONTW& lf : fonts)
                EXPECT_EQ(lf.lfHeight, -600) << "72 points at 600 dpi";
        }
    }
    // Not bold: one font, at 400, without probes.
    WMINFO wm = Own(u"Draft");
    // Own() sets style 1, the regular one, so no bold face has to be looked for and a single font
    // is enough.
    wm.wSize = 72;
    memcpy(&p->WmkInfo, &wm, sizeof(wm));
    testkit::FontCreations made;
    LOGFONTW face;
    ASSERT_TRUE(Udc_FindFontByFace(hdc, u"Arial", FALSE, &face));
    EXPECT_EQ(Wm_FitSizeAt(hdc, p, face, 600), 72);
    ASSERT_EQ(made.Fonts().size(), 1u);
    EXPECT_EQ(made.Fonts()[0].lfWeight, 400);
    ReleaseDC(nullptr, hdc);
}

} // namespace
