// The Watermark/Overlay page as the user meets it: a property sheet of the library's own page on a UI core
// record, with the printer's stores filled by the library's export, driven through clicks and list
// selections; settings read back from the record.
#include "ustart_fixture.hpp"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <commctrl.h>
#include <drvdefaults.h>
#include <prsht.h>
#include <udccontext.h>
#include <printerkey.h>
#include <wmstore.h>

#include <testkit/gdi.hpp>
#include <testkit/printer_fixture.hpp>
#include <testkit/ui.hpp>
#include <winplat/user.hpp>

#include "../devmode/sheet_fixture.hpp"
#include "../uiframework/mytab_store_fixture.hpp"
#include "framework/uisheet.h"
#include "framework/uisheetwork.h"
#include "overlay/wopage.h"
#include "startup/uniglobals.h"

namespace {

using testkit::WinPath;

typedef BOOL(WINAPI* PFN_REGDEF)(LPCWSTR);

std::u16string Title(const WMINFO& wm) {
    WCHAR s[33] = {};
    memcpy(s, wm.szWmkTitle, sizeof(wm.szWmkTitle));
    return s;
}

WMINFO Own(const char16_t* title) {
    WMINFO wm;
    memset(&wm, 0, sizeof(wm));
    WCHAR t[32] = {};
    for (size_t i = 0; title[i] && i < 31; i++)
        t[i] = title[i];
    memcpy(wm.szWmkTitle, t, sizeof(t));
    memcpy(wm.szWmkStr, t, sizeof(t));
    memcpy(wm.szFontName, u"Arial", 12);
    wm.nStyle = 1;
    wm.wSize = 60;
    return wm;
}

class WoPageTest : public mytabtest::MyTabSheetTest {
protected:
    void SetUp() override {
        MyTabSheetTest::SetUp();
        Machine().Set("winver", "10.0.19045");
        folder_ = Machine().Root() + "/driver";
        ASSERT_TRUE(ustart::CopyProbeBuild(folder_));
        probe_ = LoadLibraryW(WinPath(folder_ + "/WDRX7T_U.DLL").c_str());
        ASSERT_NE(probe_, nullptr);
        templates_ = LoadLibraryW(WinPath(folder_ + "/WDRX7T_S.DLL").c_str());
        ASSERT_NE(templates_, nullptr);
        sheetCore_ = std::make_unique<sheettest::CoreSheet>();
        sheetCore_->record.Put<HANDLE>(UDCCTX_PRINTER_HANDLE, admin_);
        sheetCore_->record.Put<DWORD>(UDCCTX_MAY_CHANGE, 1);
        ASSERT_NE(GetDefaultOEMDev(probe_, GetCmnDcData(), Dev(), admin_), nullptr);
        winplat::user::SetMessageBoxAnswer({});
    }
    void TearDown() override {
        if (sheet_ && IsWindow(sheet_))
            DestroyWindow(sheet_);
        if (templates_)
            FreeLibrary(templates_);
        if (probe_)
            FreeLibrary(probe_);
        MyTabSheetTest::TearDown();
    }
    // The built-in watermarks of a new printer, through the library's export.
    void RegisterDefaults() {
        auto reg = reinterpret_cast<PFN_REGDEF>(GetProcAddress(probe_, "Prc_RegDefWMarkW"));
        ASSERT_NE(reg, nullptr);
        Machine().Set("admin", "1");
        ASSERT_TRUE(reg(testkit::QueueNameOf(Installed()).c_str()));
        Machine().Set("admin", "0");
    }
    POEMDEV Dev() { return UiGetPrivDevmode(sheetCore_->Ctx()); }
    PSHEETWORK Work() { return UiGetSheetWork(sheetCore_->Ctx()); }
    void OpenSheet(UINT pages = 1) {
        std::vector<HPROPSHEETPAGE> handles;
        for (UINT i = 0; i < pages; i++) {
            PROPSHEETPAGEW psp{};
            psp.dwSize = sizeof(psp);
            psp.hInstance = templates_;
            psp.pszTemplate = MAKEINTRESOURCEW(190);
            psp.pfnDlgProc = reinterpret_cast<DLGPROC>(GetProcAddress(probe_, "Prc_DocWOProc"));
            ASSERT_NE(psp.pfnDlgProc, nullptr);
            psp.lParam = reinterpret_cast<LPARAM>(sheetCore_->record.Bytes());
            handles.push_back(CreatePropertySheetPageW(&psp));
        }
        PROPSHEETHEADERW h{};
        h.dwSize = sizeof(h);
        h.dwFlags = PSH_MODELESS;
        h.pszCaption = u"ORVANTE Q8450N";
        h.nPages = pages;
        h.phpage = handles.data();
        sheet_ = reinterpret_cast<HWND>(PropertySheetW(&h));
        ASSERT_NE(sheet_, nullptr);
        ui_->Pump();
        page_ = testkit::Ui::CurrentPage(sheet_);
        ASSERT_NE(page_, nullptr);
    }
    bool ApplyEnabled() { return IsWindowEnabled(GetDlgItem(sheet_, 0x3021)) != FALSE; }
    bool Enabled(INT id) { return IsWindowEnabled(GetDlgItem(page_, id)) != FALSE; }
    bool Checked(INT id) { return IsDlgButtonChecked(page_, id) == BST_CHECKED; }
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
        SendDlgItemMessageW(page_, 1280, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
        SendMessageW(page_, WM_COMMAND, MAKEWPARAM(1280, LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(GetDlgItem(page_, 1280)));
    }

    std::string folder_;
    HMODULE probe_ = nullptr, templates_ = nullptr;
    std::unique_ptr<sheettest::CoreSheet> sheetCore_;
    HWND sheet_ = nullptr, page_ = nullptr;
};

TEST_F(WoPageTest, TheBuiltInWatermarksAreListedAndOnlyTheSwitchIsUsableWhileOff) {
    RegisterDefaults();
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

TEST_F(WoPageTest, SwitchingOnAndPickingDraftCopiesTheRecordIntoTheSettings) {
    RegisterDefaults();
    Dev()->bWmk = 0;
    OpenSheet();
    ui_->ClickItem(page_, 1208);
    EXPECT_EQ(Dev()->bWmk, 1);
    EXPECT_TRUE(Enabled(1280));
    EXPECT_TRUE(Enabled(1255));
    SelectWatermark(4);
    EXPECT_EQ(Dev()->wWmkListPos, 4);
    WMINFO wm;
    memcpy(&wm, &Dev()->WmkInfo, sizeof(wm));
    EXPECT_EQ(memcmp(&wm, &Wm_GetBuiltInTable()[4], sizeof(wm)), 0) << "DRAFT whole, as stored";
    EXPECT_TRUE(ApplyEnabled());
    ui_->ClickItem(page_, 1208);
    EXPECT_EQ(Dev()->bWmk, 0);
    EXPECT_FALSE(Enabled(1280));
}

TEST_F(WoPageTest, APositionBeyondAShorterListBecomesTheFirstAndMarksThePage) {
    const WMINFO three[3] = {Own(u"One"), Own(u"Two"), Own(u"Three")};
    Machine().Set("admin", "1");
    ASSERT_TRUE(Wm_WritePublicList(testkit::QueueNameOf(Installed()).c_str(), three, 3));
    Machine().Set("admin", "0");
    Dev()->bWmk = 0;
    Dev()->wWmkListPos = 5;
    OpenSheet();
    EXPECT_EQ(ListNames().size(), 3u);
    EXPECT_EQ(Dev()->wWmkListPos, 0);
    EXPECT_EQ(Title(Dev()->WmkInfo), u"One");
    EXPECT_EQ(SendDlgItemMessageW(page_, 1280, LB_GETCURSEL, 0, 0), 0);
}

TEST_F(WoPageTest, DefaultGivesABuiltInItsTitleBackAndLeavesTheUsersOwn) {
    RegisterDefaults();
    OpenSheet();
    WMINFO* pub = SheetWork_Read<WMINFO*>(Work(), SHEETWORK_WM_PUBLIC);
    ASSERT_NE(pub, nullptr);
    // A renamed built-in (key kept) and a user's own watermark in the public list.
    memcpy(pub[4].szWmkTitle, u"RENAMED", 16);
    pub[5] = Own(u"Own one");
    SheetWork_Write<INT>(Work(), SHEETWORK_WM_PUBLIC_COUNT, 6);
    WMORDER* order = SheetWork_Read<WMORDER*>(Work(), SHEETWORK_WM_ORDER);
    Udc_SetWmOrderKey(&order[4], "WM_005", u"RENAMED", TRUE);
    Udc_SetWmOrderKey(&order[5], "", u"Own one", TRUE);
    Dev()->bWmk = 1;
    ui_->ClickItem(page_, 1032);
    EXPECT_EQ(Title(pub[4]), u"DRAFT");
    EXPECT_EQ(memcmp(&pub[4], &Wm_GetBuiltInTable()[4], sizeof(WMINFO)), 0);
    EXPECT_EQ(Title(pub[5]), u"Own one");
    EXPECT_EQ(ListNames()[4], u"DRAFT");
    EXPECT_EQ(Dev()->bWmk, 0) << "the printer's default is off";
}

TEST_F(WoPageTest, TheStampSwitchesWriteTheirFieldsAndUnlockTheirSettingButtons) {
    RegisterDefaults();
    OpenSheet();
    POEMDEV p = Dev();
    const struct {
        INT box, button;
        BYTE* field;
    } cases[] = {{1202, 1162, &p->bHeadFooter}, {2113, 2115, &p->DateTimePageNo.bDateTime}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        if (!GetDlgItem(page_, c.box) || !IsWindowVisible(GetDlgItem(page_, c.box)))
            continue;
        const BYTE before = *c.field;
        ui_->ClickItem(page_, c.box);
        EXPECT_EQ(*c.field, before ? 0 : 1);
        EXPECT_EQ(Enabled(c.button), *c.field != 0);
    }
}

TEST_F(WoPageTest, TwoPagesShareOnePreviewThatLivesUntilTheLastCloses) {
    RegisterDefaults();
    OpenSheet(2);
    SendMessageW(sheet_, PSM_SETCURSEL, 1, 0);
    ui_->Pump();
    EXPECT_EQ(SheetWork_Read<INT>(Work(), SHEETWORK_WO_OPENPAGES), 2);
    LPVOID preview = SheetWork_Read<LPVOID>(Work(), SHEETWORK_WO_PREVIEW);
    EXPECT_NE(preview, nullptr);
    SendMessageW(sheet_, PSM_REMOVEPAGE, 0, 0);
    ui_->Pump();
    EXPECT_EQ(SheetWork_Read<INT>(Work(), SHEETWORK_WO_OPENPAGES), 1);
    EXPECT_EQ(SheetWork_Read<LPVOID>(Work(), SHEETWORK_WO_PREVIEW), preview);
}

TEST_F(WoPageTest, OkWritesTheSheetsListsBackAndCancelLeavesTheStores) {
    RegisterDefaults();
    OpenSheet();
    WMINFO* user = SheetWork_Read<WMINFO*>(Work(), SHEETWORK_WM_USER);
    ASSERT_NE(user, nullptr);
    user[0] = Own(u"Made here");
    SheetWork_Write<INT>(Work(), SHEETWORK_WM_USER_COUNT, 1);
    ui_->PressSheetButton(sheet_, PSBTN_CANCEL);
    ui_->Pump();
    if (IsWindow(sheet_))
        DestroyWindow(sheet_);
    WMINFO* read = nullptr;
    EXPECT_EQ(Wm_ReadUserList(admin_, &read), 0u);
    OpenSheet();
    user = SheetWork_Read<WMINFO*>(Work(), SHEETWORK_WM_USER);
    ASSERT_NE(user, nullptr);
    user[0] = Own(u"Made here");
    SheetWork_Write<INT>(Work(), SHEETWORK_WM_USER_COUNT, 1);
    ui_->PressSheetButton(sheet_, PSBTN_OK);
    ASSERT_EQ(Wm_ReadUserList(admin_, &read), 1u);
    EXPECT_EQ(Title(read[0]), u"Made here");
    LocalFree(read);
}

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

// ---- The fit of the watermark size per resolution
// ----------------------------------------------------------

class WoFitTest : public mytabtest::MyTabSheetTest {
protected:
    void SetUp() override {
        MyTabSheetTest::SetUp();
        ASSERT_NE(GetDefaultOEMDev(module_, GetCmnDcData(), plugin_.oem.get(), admin_), nullptr);
        POEMDEV p = plugin_.oem.get();
        p->bWmk = 1;
        WMINFO wm = Own(u"Long");
        WCHAR text[129] = {};
        for (int i = 0; i < 128; i++)
            text[i] = static_cast<WCHAR>(u'A' + i % 26);
        memcpy(wm.szWmkStr, text, sizeof(text));
        wm.wSize = 600;
        memcpy(&p->WmkInfo, &wm, sizeof(wm));
        cmn_ = const_cast<CMNDCDATA*>(GetCmnDcData());
    }
    // The description's watermark-fit note (resolution 1, size 2), read by value.
    INT Note(int which) const {
        INT v = 0;
        memcpy(&v, which == 1 ? static_cast<const void*>(&cmn_->nCstMsgValue1) : &cmn_->nCstMsgValue2, 4);
        return v;
    }
    sheettest::PluginDocSheet plugin_;
    CMNDCDATA* cmn_ = nullptr;
};

TEST_F(WoFitTest, ATextThatNeverFitsEndsAtOnePointAtTheJobsResolution) {
    testkit::CharWidthsFailure noWidths(u'Q');
    Wm_FitFontPerResolution(plugin_.Ctx(), plugin_.oem.get());
    const INT reso = plugin_.oem->nResoV;
    const INT size = plugin_.oem->WmkInfo.wSize;
    EXPECT_EQ(Note(1), reso);
    EXPECT_EQ(Note(2), 1) << "the size goes down to 1 point and stops there";
    EXPECT_EQ(size, 600) << "the settings keep their size";
}

TEST_F(WoFitTest, AFittingTextLeavesNoNoteAndTheCoresOwnSheetChangesNothing) {
    WMINFO wm = Own(u"Draft");
    memcpy(&plugin_.oem->WmkInfo, &wm, sizeof(wm));
    cmn_->nCstMsgValue1 = 7;
    cmn_->nCstMsgValue2 = 7;
    Wm_FitFontPerResolution(plugin_.Ctx(), plugin_.oem.get());
    EXPECT_EQ(Note(1), 0);
    EXPECT_EQ(Note(2), 0);
    sheettest::CoreSheet core;
    memcpy(UiGetPrivDevmode(core.Ctx()), plugin_.oem.get(), sizeof(OEMDEV));
    cmn_->nCstMsgValue1 = 7;
    cmn_->nCstMsgValue2 = 7;
    testkit::CharWidthsFailure noWidths(u'Q');
    Wm_FitFontPerResolution(core.Ctx(), UiGetPrivDevmode(core.Ctx()));
    EXPECT_EQ(Note(1), 7);
    EXPECT_EQ(Note(2), 7);
    cmn_->nCstMsgValue1 = 0;
    cmn_->nCstMsgValue2 = 0;
}

} // namespace
