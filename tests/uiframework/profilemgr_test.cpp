// Color Profile Management on the shipped model: the frame and its page over the user's stored lists and
// the printer's resident profiles (the web service's answer given by the test), driven as a user would.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <windows.h>
#include <commctrl.h>

#include <drvrecords.h>
#include <testkit/ui.hpp>
#include <winplat/hooks.hpp>
#include <udccontext.h>

#include "framework/uisheetwork.h"
#include "mytab_store_fixture.hpp"
#include "presets/profilesheetlists.h"
#include "quality/profilelists.h"
#include "quality/profilemgr.h"
#include "quality/profileresident.h"
#include "startup/uniglobals.h"

namespace {

// Builds a stored-list record from a file name. The record is zeroed first because both copies
// leave out the terminator; the zeros behind the text end the strings. The name is copied without
// a length check, so it must be shorter than the szDownloadName field.
PROFILEITEM Entry(const std::u16string& file, DWORD src) {
    PROFILEITEM p;
    memset(&p, 0, sizeof(p));
    std::char_traits<char16_t>::copy(reinterpret_cast<char16_t*>(p.szDownloadName), file.c_str(),
                                     file.size());
    std::char_traits<char16_t>::copy(reinterpret_cast<char16_t*>(p.szProfileName), u"Kept", 4);
    p.dwSrcType = src;
    return p;
}

// The printer's answer: `rgb` usable RGB profiles r0.icc, r1.icc, ... on the hard disk.
int g_rgb = 0;
// Stands in for the printer query once SetUp installs it. It reads g_rgb at the time of the call,
// so a test sets the count before opening the dialog. The window and page arguments are ignored.
// With g_rgb at 2 it reports r0.icc and r1.icc, and a kept entry named r0.icc then counts as
// already held.
BOOL Answer(HWND, LPCPROPSHEETPAGEW, DEVPROFILELIST* p) {
    p->nCount = static_cast<SHORT>(g_rgb);
    for (int i = 0; i < g_rgb; i++) {
        DEVPROFILE& d = p->aProfiles[i];
        strcpy(d.szStatus, "On");
        snprintf(d.szFileName, sizeof(d.szFileName), "r%d.icc", i);
        snprintf(d.szProfileName, sizeof(d.szProfileName), "Resident %d", i);
        strcpy(d.szStorage, "DownloadHdd");
        strcpy(d.szClass, "Scnr");
        strcpy(d.szColorSpace, "RGB");
    }
    return TRUE;
}

// Fixture that drives the modal dialog through scripts. A test stores a list with Keep, sets
// g_rgb, queues its steps with ui_->Script, and then calls DlgBox_ManageProfile, during which the
// steps run. The static helpers talk to the page's controls by id, while Stored reads the saved
// list back, so a test can tell what is shown from what was written.
class ProfileMgrTest : public mytabtest::MyTabSheetTest {
protected:
    void SetUp() override {
        MyTabSheetTest::SetUp();
        // The base SetUp has to come first: core_, module_ and the sheet context used from here on
        // belong to the base fixture.
        Quality_SetProfileListSource(Answer);
        g_rgb = 0;
        core_.record.Put<DWORD>(UDCCTX_MAY_CHANGE, 1);
        SetImgResInst(module_); // the resident icon's bitmaps
    }
    void TearDown() override {
        // The source and the resource instance are global, so they are cleared here and do not
        // reach the next test. The sheet's profiles are freed while Ctx() is still usable, before
        // the base TearDown.
        SetImgResInst(nullptr);
        Quality_SetProfileListSource(nullptr);
        EasySet_FreeSheetProfiles(Ctx());
        MyTabSheetTest::TearDown();
    }
    // The user's stored RGB list, loaded into the sheet as its pages start.
    void Keep(const std::vector<PROFILEITEM>& rgb) {
        // A failed assertion here leaves Keep but not the calling test, which then goes on with
        // whatever the sheet holds.
        ASSERT_EQ(Quality_SaveRgbSourceProfiles(admin_, rgb.data(), static_cast<DWORD>(rgb.size())),
                  ERROR_SUCCESS);
        // Saving alone does not change the sheet's lists; the dialog shows the saved entries
        // because they are loaded again here.
        EasySet_LoadSheetProfiles(Ctx());
    }
    // The page handle is published in the sheet's work data, so it is read inside a script step,
    // while the dialog is open. The tests check it for null before using it.
    HWND PageOf() { return SheetWork_Read<HWND>(UiGetSheetWork(Ctx()), SHEETWORK_PROFILE_PAGE); }
    static int Count(HWND page, int id) {
        return static_cast<int>(SendDlgItemMessageW(page, id, LVM_GETITEMCOUNT, 0, 0));
    }
    // A control that does not exist also reads as disabled, because GetDlgItem then gives null and
    // IsWindowEnabled answers FALSE for it.
    static bool On(HWND w, int id) { return IsWindowEnabled(GetDlgItem(w, id)) != FALSE; }
    static void Pick(HWND page, int id, int i) {
        LVITEMW item{};
        // The mask limits the change to the selection and focus bits; other state bits of the row
        // stay as they are.
        item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        item.state = LVIS_SELECTED | LVIS_FOCUSED;
        SendDlgItemMessageW(page, id, LVM_SETITEMSTATE, static_cast<WPARAM>(i),
                            reinterpret_cast<LPARAM>(&item));
    }
    static int Sel(HWND page, int id) {
        // The search starts before the first row (-1) and gives the first selected one, or -1 when
        // nothing is selected.
        return static_cast<int>(
            SendDlgItemMessageW(page, id, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    }
    static std::u16string Cell(HWND page, int id, int i, int col) {
        // Zeroed so that a row or column the list cannot supply reads as an empty string.
        WCHAR sz[260] = {};
        LVITEMW item{};
        item.iSubItem = col;
        item.pszText = sz;
        item.cchTextMax = 260;
        SendDlgItemMessageW(page, id, LVM_GETITEMTEXTW, static_cast<WPARAM>(i),
                            reinterpret_cast<LPARAM>(&item));
        return sz;
    }
    // Reads the list anew from the user's store, not from the sheet's copy, so it shows what was
    // really saved. The outputs start as null and 0, which makes an empty vector if the load sets
    // neither. The loaded block belongs to the caller and is freed once copied.
    std::vector<PROFILEITEM> Stored() {
        PPROFILEITEM list = nullptr;
        DWORD n = 0;
        Quality_LoadRgbSourceProfiles(admin_, &list, &n);
        std::vector<PROFILEITEM> v(list, list + n);
        LocalFree(list);
        return v;
    }
};

// The limit is 10 entries. Three available and eight kept would make 11, so adding all is off, yet
// single entries still fit: 8 to 9 to 10, after which both adding and New are off although one
// profile is still available.
TEST_F(ProfileMgrTest, ThreeAvailableBesideEightKeptAllowAddSelButNotAddAllAndCancelStoresNothing) {
    std::vector<PROFILEITEM> kept;
    for (int i = 0; i < 8; i++)
        kept.push_back(Entry(u"k" + std::u16string(1, char16_t(u'0' + i)) + u".icc", 1));
    Keep(kept);
    g_rgb = 3;
    POEMDEV p = UiGetPrivDevmode(Ctx());
    // An arbitrary marker value, set before the dialog opens, so the check after Cancel can see
    // that the field was restored.
    p->dwProfSrcType = 77;
    std::string why;
    bool saw = false;
    // The script is queued before the dialog opens, since the call that opens it does not return
    // until it closes. IDCANCEL is the command that ends it after the steps. A failed ASSERT
    // leaves just the lambda, and the saw flag proves that the step ran at all.
    ui_->Script(218, {[&](testkit::Ui& ui, HWND d) {
                    saw = true;
                    HWND page = PageOf();
                    ASSERT_NE(page, nullptr);
                    EXPECT_EQ(GetParent(page), d);
                    EXPECT_EQ(SendDlgItemMessageW(d, 1531, TCM_GETITEMCOUNT, 0, 0), 3)
                        << "type 1: three tabs";
                    EXPECT_EQ(Count(page, 1533), 3);
                    EXPECT_EQ(Count(page, 1538), 8);
                    EXPECT_FALSE(On(page, 1535)) << "3 + 8 is more than 10";
                    Pick(page, 1533, 0);
                    ui.Pump();
                    EXPECT_TRUE(On(page, 1534));
                    EXPECT_TRUE(testkit::Ui::MatchesGolden(ui.WindowPicture(d),
                                                           UIF_GOLDEN_DIR "/profilemgr_218.png", &why))
                        << why;
                    ui.ClickItem(page, 1534);
                    EXPECT_EQ(Count(page, 1538), 9);
                    EXPECT_EQ(Count(page, 1533), 2);
                    EXPECT_EQ(Sel(page, 1533), 0) << "the item now at the removed place is selected";
                    EXPECT_EQ(Cell(page, 1538, 8, 0), u"r0.icc");
                    EXPECT_TRUE(On(page, 1534)) << "one more fits";
                    // No new Pick is needed: the first click left row 0 selected, which is now
                    // r1.icc.
                    ui.ClickItem(page, 1534);
                    EXPECT_EQ(Count(page, 1538), 10);
                    EXPECT_FALSE(On(page, 1534));
                    EXPECT_FALSE(On(page, 1540));
                }},
                IDCANCEL);
    EXPECT_EQ(DlgBox_ManageProfile(nullptr, Ctx()), IDCANCEL);
    EXPECT_TRUE(saw);
    EXPECT_EQ(Stored().size(), 8u) << "Cancel writes nothing";
    EXPECT_EQ(Quality_GetSheetProfiles(Ctx(), PROFILE_SAVED, 0).dwCount, 8u);
    EXPECT_EQ(p->dwProfSrcType, 77) << "Cancel puts the working location back";
    EXPECT_EQ(Quality_GetSheetProfiles(Ctx(), PROFILE_RESIDENT, 0).pItems, nullptr) << "freed with the page";
    EXPECT_EQ(Quality_GetSheetProfiles(Ctx(), PROFILE_WORKING, 0).pItems, nullptr);
}

// Nine kept entries leave room for exactly one more, so a single New reaches the limit of 10. The
// new entry starts without a name, and OK and the tab control stay disabled until the name is both
// present and unique at its location.
TEST_F(ProfileMgrTest, NewOnNineMakesTenAndAnEmptyNameHoldsOkAndTheTabsUntilItIsTyped) {
    std::vector<PROFILEITEM> kept;
    for (int i = 0; i < 9; i++)
        kept.push_back(Entry(u"k" + std::u16string(1, char16_t(u'0' + i)) + u".icc", 1));
    Keep(kept);
    g_rgb = 1;
    ui_->Script(218, {[&](testkit::Ui& ui, HWND d) {
                    HWND page = PageOf();
                    ASSERT_NE(page, nullptr);
                    ui.ClickItem(page, 1540);
                    EXPECT_EQ(Count(page, 1538), 10);
                    EXPECT_FALSE(On(page, 1540));
                    EXPECT_FALSE(On(page, 1535));
                    EXPECT_FALSE(On(d, IDOK)) << "an empty file name";
                    EXPECT_FALSE(On(d, 1531));
                    // k0.icc is already row 0. The next check shows that both rows have the same
                    // location in column 2, which is what makes the name a duplicate.
                    ui.TypeInto(page, 1543, u"k0.icc");
                    EXPECT_EQ(Cell(page, 1538, 9, 2), Cell(page, 1538, 0, 2))
                        << "new entries go to the description's default location";
                    EXPECT_FALSE(On(d, IDOK)) << "the same name at the same place: 204";
                    ui.TypeInto(page, 1543, u"new.icc");
                    EXPECT_TRUE(On(d, IDOK));
                    EXPECT_TRUE(On(d, 1531));
                    EXPECT_EQ(Cell(page, 1538, 9, 0), u"new.icc");
                }});
    // No closing command is given to this script, and the result 1 is IDOK, so the list is saved,
    // unlike in the tests that end with IDCANCEL.
    EXPECT_EQ(DlgBox_ManageProfile(nullptr, Ctx()), 1);
    const std::vector<PROFILEITEM> stored = Stored();
    // Stops the test if the size is wrong, because the next check indexes entry 9.
    ASSERT_EQ(stored.size(), 10u);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(stored[9].szDownloadName)), u"new.icc");
}

TEST_F(ProfileMgrTest, RemovingAHeldProfileOnYesPutsItBackAtTheEndOfAvailable) {
    Keep({Entry(u"r0.icc", 1), Entry(u"mine.icc", 1)});
    g_rgb = 2; // r0 held, r1 available
    // The answers are used in order, one for each click on remove: the first is refused, the
    // second removes r0.icc, the third removes mine.icc.
    ui_->AnswerMessageBoxes({IDNO, IDYES, IDYES});
    ui_->Script(218, {[&](testkit::Ui& ui, HWND d) {
                    HWND page = PageOf();
                    ASSERT_NE(page, nullptr);
                    // The printer reports two profiles, but r0.icc is already in the kept list, so
                    // just r1.icc is left as available.
                    EXPECT_EQ(Count(page, 1533), 1);
                    Pick(page, 1538, 0);
                    ui.Pump();
                    EXPECT_FALSE(On(page, 1543)) << "a held entry's file name is the printer's";
                    EXPECT_TRUE(On(page, 1545));
                    ui.ClickItem(page, 1536); // No
                    EXPECT_EQ(Count(page, 1538), 2);
                    ui.ClickItem(page, 1536); // Yes
                    EXPECT_EQ(Count(page, 1538), 1);
                    EXPECT_EQ(Sel(page, 1538), 0) << "the entry now at the removed place";
                    ASSERT_EQ(Count(page, 1533), 2);
                    EXPECT_EQ(Cell(page, 1533, 1, 0), u"r0.icc") << "back at the end of the printer's list";
                    // The removal before this one left row 0 selected, now mine.icc, so the click
                    // needs no new Pick.
                    ui.ClickItem(page, 1536); // Yes: the hand-made entry goes, not to Available
                    EXPECT_EQ(Count(page, 1538), 0);
                    EXPECT_EQ(Count(page, 1533), 2);
                    EXPECT_EQ(GetFocus(), GetDlgItem(d, IDOK)) << "an empty list gives the focus to OK";
                }},
                IDCANCEL);
    DlgBox_ManageProfile(nullptr, Ctx());
    EXPECT_EQ(ui_->MessageBoxes().size(), 3u);
}

// Leaves the RGB tab with an unsaved second entry and comes back. The entry gets a name first,
// because an empty one would disable the tab control.
TEST_F(ProfileMgrTest, ATabSwitchKeepsTheEditsOfTheTabLeft) {
    Keep({Entry(u"a.icc", 1)});
    ui_->Script(218, {[&](testkit::Ui& ui, HWND d) {
                    HWND page = PageOf();
                    ASSERT_NE(page, nullptr);
                    ui.ClickItem(page, 1540);
                    ui.TypeInto(page, 1543, u"b.icc");
                    HWND tab = GetDlgItem(d, 1531);
                    for (int t : {1, 0}) {
                        // TCM_SETCURSEL sends no notifications, so the test sends both itself in
                        // the order of a real click: SELCHANGING, the selection, then SELCHANGE. A
                        // message result of 0 to the first means the page lets the tab go.
                        NMHDR h{tab, 1531, static_cast<UINT>(TCN_SELCHANGING)};
                        SendMessageW(d, WM_NOTIFY, 1531, reinterpret_cast<LPARAM>(&h));
                        EXPECT_EQ(GetWindowLongPtrW(d, DWLP_MSGRESULT), 0);
                        SendMessageW(tab, TCM_SETCURSEL, t, 0);
                        h.code = static_cast<UINT>(TCN_SELCHANGE);
                        SendMessageW(d, WM_NOTIFY, 1531, reinterpret_cast<LPARAM>(&h));
                        // The second tab has no entries, so the same list control shows 0 there,
                        // and 2 again after the return.
                        EXPECT_EQ(Count(page, 1538), t == 1 ? 0 : 2);
                    }
                    EXPECT_EQ(Cell(page, 1538, 1, 0), u"b.icc");
                }},
                IDCANCEL);
    DlgBox_ManageProfile(nullptr, Ctx());
    EXPECT_EQ(Stored().size(), 1u);
}

} // namespace

namespace {

TEST_F(ProfileMgrTest, TypeFourOpensTheTallFrameWithTheCompactPageAndNoPrinterQuery) {
    // Has to be set before the dialog opens, as the type decides which frame template is used: 219
    // here, 218 in the other tests.
    GetCmnDcData()->Feature.nColorProfile_MgrType = 4;
    Keep({Entry(u"a.icc", 1)});
    g_rgb = 3; // not asked on the compact page
    bool saw = false;
    ui_->Script(219, {[&](testkit::Ui&, HWND d) {
                    saw = true;
                    HWND page = PageOf();
                    ASSERT_NE(page, nullptr);
                    EXPECT_EQ(SendDlgItemMessageW(d, 1531, TCM_GETITEMCOUNT, 0, 0), 2)
                        << "RGB Color, Simulation";
                    EXPECT_EQ(GetDlgItem(page, 1533), nullptr) << "no Available Profiles";
                    EXPECT_EQ(Count(page, 1538), 1);
                    // Although g_rgb would supply three profiles, no resident list exists, which
                    // shows that the printer's answer was not loaded.
                    EXPECT_EQ(Quality_GetSheetProfiles(Ctx(), PROFILE_RESIDENT, 0).pItems, nullptr);
                }},
                IDCANCEL);
    EXPECT_EQ(DlgBox_ManageProfile(nullptr, Ctx()), IDCANCEL);
    // The feature data is reached through a global, so the type is put back to 1 for whatever runs
    // next.
    GetCmnDcData()->Feature.nColorProfile_MgrType = 1;
    EXPECT_TRUE(saw);
    EXPECT_EQ(ui_->OpenedTemplates(), (std::vector<int>{219}));
}

} // namespace

namespace {

TEST_F(ProfileMgrTest, AFailedSaveIsToldAndKeepsTheDialogOpen) {
    Keep({Entry(u"a.icc", 1)});
    // Installed after Keep, whose own save has to succeed. A nonzero result makes the write of
    // that one value fail; 0 lets the others through.
    winplat::SetRegistryWriteHook(
        [](const std::u16string& name) -> long { return name == u"RGBSc0" ? 5 : 0; });
    bool stayed = false;
    ui_->Script(218, {[&](testkit::Ui& ui, HWND d) {
                    ui.ClickItem(d, IDOK);
                    // Taken right after the click on OK and checked once the dialog is gone, since
                    // the window no longer exists by then.
                    stayed = IsWindow(d) != FALSE;
                    // Removed inside the step, so registry writes work again before IDCANCEL
                    // closes the dialog.
                    winplat::SetRegistryWriteHook({});
                }},
                IDCANCEL);
    EXPECT_EQ(DlgBox_ManageProfile(nullptr, Ctx()), IDCANCEL);
    EXPECT_TRUE(stayed) << "the page answered 0";
    EXPECT_EQ(ui_->MessageBoxes().size(), 1u) << "the failure is shown";
}

} // namespace
