// The Color Adjust dialog (146) as a user meets it: Quality page, Custom colour matching, Setting, then the
// Color Setting dialog's Color Adjust button. The radio buttons and object list choose the group the child
// pages edit, the tabs switch the pages (a page with a wrong field keeps the tab), OK keeps what was set and
// Cancel puts every byte back; on a plug-in host's sheet the ICM profile page stores the object's profile.
#include "page_sheet_fixture.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <commctrl.h>
#include <drvdefaults.h>
#include <drvrecords.h>

#include <testkit/ui.hpp>

#include "../devmode/sheet_fixture.hpp"
#include "quality/profilelists.h"
#include "quality/qadjicc.h"
#include "startup/uniglobals.h"

namespace {

constexpr int kColorAdjustButton = 1146;

// Checks inside a script run while the dialogs are open and look at windows or at the record as it
// is being edited. Checks after Run look at what the closed dialogs left in the record.
class ColorAdjustDialogTest : public ustart::PageSheetTest {
protected:
    void SetUp() override {
        PageSheetTest::SetUp();
        MakeCoreRecord();
    }
    // The shipped description, with the edits given.
    void Load(const std::vector<std::pair<std::string, std::string>>& edits = {}) {
        // The edits are compiled before the probe is loaded, so that the probe and the defaults
        // taken from it belong to the edited description. A failed ASSERT leaves only this helper,
        // not the test that called it.
        if (!edits.empty()) {
            ASSERT_TRUE(ustart::CompileShippedWithAll(folder_, edits));
        }
        LoadProbe();
        // Fills the core's record with the model's defaults. This overwrites the whole starting
        // state, so a test sets its own values afterwards.
        ASSERT_NE(GetDefaultOEMDev(probe_, GetCmnDcData(), CoreDev(), admin_), nullptr);
    }
    void OpenQuality(bool plugin = false) {
        // A test that needs an edited description calls Load itself first; the probe is then set
        // and the shipped description does not replace it.
        if (!probe_)
            Load();
        POEMDEV p = CoreDev();
        // Custom colour matching has to be in the record before the page opens and before the copy
        // below, so that both kinds of sheet start with it.
        p->nColorMatch = 8;
        if (plugin) {
            plugin_ = std::make_unique<sheettest::PluginDocSheet>();
            // The plug-in sheet edits its own copy. From here on the core's record and this one
            // are separate, which is why tests reach the edited one through Dev().
            memcpy(plugin_->oem.get(), p, sizeof(OEMDEV));
        }
        OpenPage(105, "Prc_DocQualityProc", plugin ? reinterpret_cast<LPARAM>(plugin_->record.Bytes()) : 0);
    }
    // Gives the record the open sheet works on. Take the pointer after OpenQuality, since before
    // it there is no plug-in record and the core's would be returned.
    POEMDEV Dev() { return plugin_ ? plugin_->oem.get() : CoreDev(); }
    void TearDown() override {
        // The sheet gives back the lists it holds as it ends; what it did not hold goes here.
        if (sheet_ && IsWindow(sheet_))
            DestroyWindow(sheet_);
        // Cleared so that the base class's TearDown does not meet the handle of a destroyed
        // window.
        sheet_ = nullptr;
        // The test on plugin_ stands in the loop condition, so on the core's sheet nothing is
        // freed. The saved lists go while plugin_ still exists, because its context is needed to
        // find them.
        for (int k = 0; plugin_ && k < PROFILE_KINDS; k++)
            Quality_FreeSheetProfiles(plugin_->Ctx(), PROFILE_SAVED, k);
        PageSheetTest::TearDown();
    }
    // The profiles of a kind the user keeps for the plug-in sheet (its saved list).
    void Keep(int kind, std::initializer_list<PROFILEITEM> items) {
        // The count starts at 0 and serves as the write index, so two items end with dwCount 2 in
        // the order given. That order decides the codes the dialog stores. Needs plugin_, so it is
        // called after OpenQuality(true) and before Run; TearDown frees the saved lists.
        PROFILELIST l{Quality_AllocProfileBlock(), 0};
        for (const PROFILEITEM& i : items)
            l.pItems[l.dwCount++] = i;
        Quality_SetSheetProfiles(plugin_->Ctx(), PROFILE_SAVED, kind, l);
    }
    static PROFILEITEM Profile(const char16_t* file, const char16_t* name, DWORD src, DWORD kind) {
        PROFILEITEM p;
        // Zeroing the whole item does two jobs: it ends both strings, as the copies below leave
        // out the terminator, and it gives unused bytes a known value, so that a test can compare
        // a stored record with memcmp.
        memset(&p, 0, sizeof(p));
        std::char_traits<char16_t>::copy(reinterpret_cast<char16_t*>(p.szDownloadName), file,
                                         std::char_traits<char16_t>::length(file));
        std::char_traits<char16_t>::copy(reinterpret_cast<char16_t*>(p.szProfileName), name,
                                         std::char_traits<char16_t>::length(name));
        p.dwSrcType = src;
        p.dwKind = kind;
        return p;
    }
    static std::vector<std::u16string> Items(HWND page, int id) {
        std::vector<std::u16string> v;
        // A missing list answers 0 to the count, which gives an empty vector and a failed
        // comparison in the test instead of a crash.
        for (LRESULT i = 0, n = SendDlgItemMessageW(page, id, CB_GETCOUNT, 0, 0); i < n; i++) {
            char16_t t[400] = {};
            SendDlgItemMessageW(page, id, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(t));
            v.emplace_back(t);
        }
        return v;
    }
    // Color Setting (125 on the core's sheet, 124 on a plug-in's) opens the dialog; both end with OK
    // unless told.
    void Run(std::vector<testkit::UiAction> adjust, int adjustEnd = IDOK, int settingEnd = IDOK) {
        // Both scripts are queued before the click, because the click is sent, not posted, and the
        // dialogs run inside it. The script of the outer dialog presses the button that opens 146,
        // so 146 has ended before settingEnd is applied to Color Setting.
        ui_->Script(plugin_ ? 124 : 125,
                    {[](testkit::Ui& ui, HWND d) { ui.ClickItem(d, kColorAdjustButton); }}, settingEnd);
        ui_->Script(146, std::move(adjust), adjustEnd);
        SendMessageW(page_, WM_COMMAND, MAKEWPARAM(1007, BN_CLICKED), 0);
    }
    static std::vector<std::u16string> Tabs(HWND d) {
        std::vector<std::u16string> v;
        HWND tab = GetDlgItem(d, 1877);
        const LRESULT n = SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; i++) {
            char16_t sz[96] = {};
            TCITEMW item{};
            // Only the text is asked for; the control writes it to the buffer given, at most
            // cchTextMax characters with the terminator.
            item.mask = TCIF_TEXT;
            item.pszText = sz;
            item.cchTextMax = 96;
            SendMessageW(tab, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
            v.emplace_back(sz);
        }
        return v;
    }
    // The child page of a template (the pages carry their template ids).
    static HWND Page(HWND d, int id) { return GetDlgItem(d, id); }
    // Visible means that the parents are visible too. A page that does not exist has a null handle
    // and counts as not shown, so a false answer does not prove that the page was created.
    static bool Shown(HWND d, int id) { return IsWindowVisible(Page(d, id)) != FALSE; }
    // A picture that differs is a non-fatal failure, so the script goes on and the dialogs are
    // still ended in the usual way.
    void Golden(testkit::Ui& ui, HWND d, const std::string& name) {
        std::string why;
        EXPECT_TRUE(testkit::Ui::MatchesGolden(ui.WindowPicture(d), USTART_GOLDEN_DIR "/" + name, &why))
            << why;
    }
    std::unique_ptr<sheettest::PluginDocSheet> plugin_;
};

TEST_F(ColorAdjustDialogTest, PerObjectBalanceSetOnThePhotoGroupIsKeptByOk) {
    OpenQuality();
    POEMDEV p = Dev();
    // A copy, not a reference: the dialog edits the record in place, and the untouched groups are
    // compared with this state later.
    const COLORADJUSTMFP opened = p->ColorAdjustMFP;
    Run({[&](testkit::Ui& ui, HWND d) {
        // The order matters below, where tabs are picked by index: 0 shows page 147, 1 shows 148
        // and 2 shows 149.
        EXPECT_EQ(Tabs(d), (std::vector<std::u16string>{u"Color Matching", u"Color Balance", u"Others"}));
        EXPECT_TRUE(Shown(d, 147));
        EXPECT_FALSE(Shown(d, 148));
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, 1528))) << "the model offers per-object profiles";
        Golden(ui, d, "coladjust_146_matching.png");
        // Radio button 1741 chooses settings per object and 1740 one setting for all. The object
        // list 1739 takes effect with 1741; its indexes are 0 text, 1 photo and 2 graphics.
        ui.ClickItem(d, 1741);
        ui.Select(d, 1739, 1); // Photo
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 1739)));
        ui.Select(d, 1877, 1);
        EXPECT_TRUE(Shown(d, 148));
        EXPECT_FALSE(Shown(d, 147));
        // Typing goes to the group of the object selected at that moment, so the photo has to be
        // chosen first. With these two fields EachPhoto gets yellow 3 and black -2.
        ui.SetText(Page(d, 148), 1771, u"3");
        ui.SetText(Page(d, 148), 1487, u"-2");
        EXPECT_EQ(SendDlgItemMessageW(Page(d, 148), 1767, TBM_GETPOS, 0, 0), 3) << "the slider follows";
        Golden(ui, d, "coladjust_146_balance.png");
        ui.Select(d, 1877, 2);
        EXPECT_TRUE(Shown(d, 149));
        Golden(ui, d, "coladjust_146_other.png");
    }});
    EXPECT_EQ(ui_->OpenedTemplates(), (std::vector<int>{125, 146}));
    // Both values come from the frame, not from a page: 1 for the per-object radio button and 1
    // for the list index of the photo.
    EXPECT_EQ(p->ColorAdjustMFP.nMatchSettings, 1);
    EXPECT_EQ(p->ColorAdjustMFP.nMatchType, 1);
    EXPECT_EQ(p->ColorAdjustMFP.EachPhoto.Balance.nYellow, 3);
    EXPECT_EQ(p->ColorAdjustMFP.EachPhoto.Balance.nBlack, -2);
    EXPECT_EQ(memcmp(&p->ColorAdjustMFP.MatchAll, &opened.MatchAll, 11), 0) << "other groups untouched";
    EXPECT_EQ(memcmp(&p->ColorAdjustMFP.EachText, &opened.EachText, 11), 0);
    EXPECT_TRUE(ApplyEnabled());
}

TEST_F(ColorAdjustDialogTest, AWrongBalanceFieldWarnsInColourOrderAndCancelPutsEveryByteBack) {
    OpenQuality();
    POEMDEV p = Dev();
    // The whole record is saved, not just the colour adjustment, so a change left in another field
    // also fails the comparison after Cancel.
    const std::vector<BYTE> opened(reinterpret_cast<BYTE*>(p), reinterpret_cast<BYTE*>(p) + sizeof(OEMDEV));
    Run({[&](testkit::Ui& ui, HWND d) {
            ui.Select(d, 1877, 1);
            // Per object was not chosen, so the fields edit the group for all objects. Cyan 4 lies
            // within -9 to 9 and is stored, while 12 and -10 lie outside; two wrong fields in one
            // OK show which is reported first.
            ui.SetText(Page(d, 148), 1756, u"4");
            ui.SetText(Page(d, 148), 1771, u"12");
            ui.SetText(Page(d, 148), 1487, u"-10");
            ui.ClickItem(d, IDOK);
            ASSERT_TRUE(IsWindow(d)) << "OK refused";
            const auto boxes = ui.MessageBoxes();
            ASSERT_EQ(boxes.size(), 1u) << "yellow before black: message 83 only";
            EXPECT_NE(boxes[0].text.find(u"Yellow: -9 to 9"), std::u16string::npos);
            EXPECT_EQ(GetFocus(), GetDlgItem(Page(d, 148), 1771));
            // The tab stays while a field is wrong.
            ui.Select(d, 1877, 0);
            EXPECT_TRUE(Shown(d, 148));
            // The dialog writes to the live record before OK is pressed. Cancel therefore has to
            // restore saved bytes; merely closing the window would leave cyan at 4.
            EXPECT_EQ(p->ColorAdjustMFP.BalanceAll.nCyan, 4) << "a typed number is stored at once";
        }},
        IDCANCEL, IDCANCEL);
    EXPECT_TRUE(std::equal(opened.begin(), opened.end(), reinterpret_cast<BYTE*>(p)));
    EXPECT_FALSE(ApplyEnabled());
}

TEST_F(ColorAdjustDialogTest, CancelOfTheAdjustDialogLeavesColorSettingsOkWithTheOpenedAdjustments) {
    OpenQuality();
    POEMDEV p = Dev();
    const COLORADJUSTMFP opened = p->ColorAdjustMFP;
    // The two dialogs end differently here: Cancel in 146 has to undo the radio button, the object
    // and the brightness before the OK of Color Setting keeps the record as it then stands.
    Run({[&](testkit::Ui& ui, HWND d) {
            ui.ClickItem(d, 1741);
            ui.Select(d, 1739, 0);
            ui.SetText(Page(d, 147), 1453, u"5");
        }},
        IDCANCEL, IDOK);
    EXPECT_EQ(memcmp(&p->ColorAdjustMFP, &opened, sizeof(opened)), 0);
}

TEST_F(ColorAdjustDialogTest, ContrastTwelveRefusesTheTabWithMessage81AndTheMatchingTypeIsStored) {
    OpenQuality();
    POEMDEV p = Dev();
    Run({[&](testkit::Ui& ui, HWND d) {
        HWND m = Page(d, 147);
        // 12 is above the upper limit of 9. Leaving the page by its tab runs the same kind of
        // check as OK, so the message appears and the focus returns to the field without OK being
        // pressed.
        ui.SetText(m, 1459, u"12");
        ui.Select(d, 1877, 2);
        EXPECT_TRUE(Shown(d, 147)) << "the tab stays";
        const auto boxes = ui.MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].text.find(u"Contrast: -9 to 9"), std::u16string::npos);
        EXPECT_EQ(GetFocus(), GetDlgItem(m, 1459));
        // A valid value must replace the 12, or the page would go on refusing. The slider 1734
        // then moves to -3 with the field.
        ui.SetText(m, 1459, u"-3");
        ui.Select(m, 1744, 2); // Photographic
        EXPECT_EQ(SendDlgItemMessageW(m, 1734, TBM_GETPOS, 0, 0), -3);
        // The previews at the ends and the middle: brightness -9, contrast 0, chroma +9.
        ui.SetText(m, 1459, u"0");
        ui.SetText(m, 1453, u"-9");
        ui.SetText(m, 1478, u"9");
        Golden(ui, d, "coladjust_146_previews.png");
        // Contrast was 0 only for the picture. It goes back to -3 so that the value kept by OK can
        // be told from an untouched field.
        ui.SetText(m, 1459, u"-3");
    }});
    EXPECT_EQ(p->ColorAdjustMFP.MatchAll.nBrightness, -9);
    EXPECT_EQ(p->ColorAdjustMFP.MatchAll.nSaturation, 9);
    EXPECT_EQ(p->ColorAdjustMFP.MatchAll.nContrast, -3);
    EXPECT_EQ(p->ColorAdjustMFP.MatchAll.nType, 2);
}

TEST_F(ColorAdjustDialogTest, OnAPluginSheetTheIcmPageStoresThePhotoProfile) {
    OpenQuality(true);
    POEMDEV p = Dev();
    // Written after the page has opened but before the dialog does, so the ICM page starts from
    // this code. The list is expected to show item 1 for it.
    p->nImageRGBColor = 1;
    Run({[&](testkit::Ui& ui, HWND d) {
        EXPECT_EQ(Tabs(d), (std::vector<std::u16string>{u"Color Matching", u"ICM Profile", u"Others"}));
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, 1528)));
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, 1393)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 1393))) << "the download tool is not installed";
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(Page(d, 147), 1453))) << "only Type outside the core";
        ui.Select(d, 1877, 1);
        HWND icc = Page(d, 189);
        EXPECT_TRUE(Shown(d, 189));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(icc, 2268))) << "one setting for all objects";
        ui.ClickItem(d, 1741);
        ui.Select(d, 1739, 1); // Photo
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(icc, 2268)));
        EXPECT_EQ(SendDlgItemMessageW(icc, 2268, CB_GETCURSEL, 0, 0), 1) << "sRGB, code 1";
        Golden(ui, d, "coladjust_146_icc.png");
        // Picking the item stores two things: code 0 in nImageRGBColor and the item's text in the
        // reference ImageRGBSc.
        ui.Select(icc, 2268, 0); // Device RGB
    }});
    EXPECT_EQ(p->nImageRGBColor, 0);
    EXPECT_EQ(std::u16string(p->ImageRGBSc.szProfileName), u"Device RGB");
    EXPECT_EQ(p->ColorAdjustMFP.nMatchType, 1);
}

TEST_F(ColorAdjustDialogTest, DefaultOnTheBalancePageResetsOnlyTheSelectedObjectsBalance) {
    OpenQuality();
    POEMDEV p = Dev();
    // The text group gets a value that is not its default before the dialog opens. A Default that
    // reset more than the selected object would turn this 5 into 0.
    p->ColorAdjustMFP.EachText.Balance.nCyan = 5;
    Run({[&](testkit::Ui& ui, HWND d) {
        ui.ClickItem(d, 1741);
        ui.Select(d, 1739, 1); // Photo
        ui.Select(d, 1877, 1);
        HWND b = Page(d, 148);
        ui.SetText(b, 1771, u"3");
        ui.SetText(b, 1756, u"-4");
        // The button is pressed on the child page, not on the frame, as each page has its own
        // Default with the same id 1032.
        ui.ClickItem(b, 1032);
        // Read as signed but returned unsigned, hence the comparison with 0u. The yellow field
        // held 3 before Default.
        EXPECT_EQ(GetDlgItemInt(b, 1771, nullptr, TRUE), 0u) << "the field shows the default";
        EXPECT_EQ(SendDlgItemMessageW(b, 1755, TBM_GETPOS, 0, 0), 0);
    }});
    EXPECT_EQ(p->ColorAdjustMFP.EachPhoto.Balance.nYellow, 0);
    EXPECT_EQ(p->ColorAdjustMFP.EachPhoto.Balance.nCyan, 0);
    EXPECT_EQ(p->ColorAdjustMFP.EachText.Balance.nCyan, 5) << "the text group is another object's";
}

TEST_F(ColorAdjustDialogTest, TheSmoothingRowIsShownAndPerObjectDisabledForText) {
    OpenQuality();
    Run({[&](testkit::Ui& ui, HWND d) {
            ui.Select(d, 1877, 2);
            HWND o = Page(d, 149);
            struct Case {
                bool each;
                int object;
                bool enabled;
            };
            // The object counts only when each is set, so the 0 in the first case is not used. The
            // row is visible in all four cases and disabled in one, text per object.
            for (const Case& c :
                 {Case{false, 0, true}, Case{true, 0, false}, Case{true, 1, true}, Case{true, 2, true}}) {
                ui.ClickItem(d, c.each ? 1741 : 1740);
                if (c.each)
                    ui.Select(d, 1739, c.object);
                EXPECT_TRUE(IsWindowVisible(GetDlgItem(o, 1752))) << c.each << c.object;
                EXPECT_EQ(IsWindowEnabled(GetDlgItem(o, 1752)) != FALSE, c.enabled) << c.each << c.object;
                EXPECT_EQ(IsWindowEnabled(GetDlgItem(o, 1750)) != FALSE, c.enabled) << c.each << c.object;
            }
        }},
        IDCANCEL, IDCANCEL);
}

// A model whose figures have no full group of their own (colour adjustment type 1): per object with
// figures chosen the other pages have no group; without per-object profiles the figure page replaces the
// tabs in the frame, with them it is the second tab beside the ICM page.
TEST_F(ColorAdjustDialogTest, FiguresOfATypeOneModelAreSetOnTheFigurePage) {
    // Each pair is the text to find and the text to put in its place. Load is called before
    // OpenQuality, which then keeps this description.
    Load({{"pair Dlg_ColorAdjust \"TYPE2\"", "pair Dlg_ColorAdjust \"TYPE1\""},
          {"pair ColorAdjustIccProf \"Enable\"", "pair ColorAdjustIccProf \"Disable\""}});
    OpenQuality();
    POEMDEV p = Dev();
    // Kept to show that a type one model leaves the group of the type two figures alone, although
    // graphics were selected and edited.
    const COLADJSET type2 = p->ColorAdjustMFP.EachEtcType2;
    Run({[&](testkit::Ui& ui, HWND d) {
        ui.ClickItem(d, 1741);
        ui.Select(d, 1739, 2); // Graphics
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, 1877)));
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, 1890)));
        EXPECT_TRUE(Shown(d, 162));
        EXPECT_FALSE(Shown(d, 147));
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, 1528))) << "no per-object profiles";
        Golden(ui, d, "coladjust_146_figure.png");
        // The figure page stores the list index plus 1 for these picks: index 2 becomes
        // nMatchBalance 3 and index 1 becomes nScreenSmooth 2.
        ui.Select(Page(d, 162), 1887, 2); // Photo
        ui.Select(Page(d, 162), 1889, 1); // Text
        // Changing the object brings the tabs back and must not lose the two picks. It also makes
        // text the last object chosen, so nMatchType ends as 0 and not 2.
        ui.Select(d, 1739, 0);            // back to text: the tabs again
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, 1877)));
        EXPECT_TRUE(Shown(d, 147));
        EXPECT_FALSE(Shown(d, 162));
    }});
    EXPECT_EQ(p->ColorAdjustMFP.EachEtc.nMatchBalance, 3);
    EXPECT_EQ(p->ColorAdjustMFP.EachEtc.nScreenSmooth, 2);
    EXPECT_EQ(p->ColorAdjustMFP.nMatchType, 0);
    EXPECT_EQ(memcmp(&p->ColorAdjustMFP.EachEtcType2, &type2, sizeof(type2)), 0) << "no group for figures";
}

TEST_F(ColorAdjustDialogTest, WithPerObjectProfilesAFigureOfATypeOneModelHasTheIcmAndFigureTabs) {
    // Only the dialog type is changed. Per-object profiles stay as the shipped description has
    // them, which is what puts the ICM page beside the figure page.
    Load({{"pair Dlg_ColorAdjust \"TYPE2\"", "pair Dlg_ColorAdjust \"TYPE1\""}});
    OpenQuality(true);
    Run({[&](testkit::Ui& ui, HWND d) {
            ui.ClickItem(d, 1741);
            ui.Select(d, 1739, 2);
            // The tabs are rebuilt for the figure, so the same index now means another page: tab 1
            // is 162 here, where it is 189 for a photo or text.
            EXPECT_EQ(Tabs(d), (std::vector<std::u16string>{u"ICM Profile", u"Graphics"}));
            EXPECT_TRUE(Shown(d, 189));
            ui.Select(d, 1877, 1);
            EXPECT_TRUE(Shown(d, 162));
            Golden(ui, d, "coladjust_146_figure_tab.png");
        }},
        IDCANCEL, IDCANCEL);
}

TEST_F(ColorAdjustDialogTest, WithoutPermissionEveryControlOfTheAdjustmentIsLocked) {
    // The right to change is taken away before the page opens, so the page and both dialogs start
    // without it.
    sheetCore_->record.Put<DWORD>(UDCCTX_MAY_CHANGE, 0);
    OpenQuality();
    Run({[&](testkit::Ui& ui, HWND d) {
            for (int id : {1740, 1741, 1739})
                EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, id))) << id;
            for (int id : {1744, 1733, 1453, 1454, 1734, 1459, 1472, 1478, 1032})
                EXPECT_FALSE(IsWindowEnabled(GetDlgItem(Page(d, 147), id))) << id;
            // The tabs themselves still work without the permission; otherwise the controls of the
            // second and third page could not be looked at.
            ui.Select(d, 1877, 1);
            for (int id : {1767, 1771, 1772, 1487, 1032})
                EXPECT_FALSE(IsWindowEnabled(GetDlgItem(Page(d, 148), id))) << id;
            ui.Select(d, 1877, 2);
            for (int id : {1777, 1748, 1032})
                EXPECT_FALSE(IsWindowEnabled(GetDlgItem(Page(d, 149), id))) << id;
        }},
        IDCANCEL, IDCANCEL);
    EXPECT_EQ(ui_->OpenedTemplates(), (std::vector<int>{125, 146})) << "viewing stays possible";
}

// The photo's RGB source stored as 257 while the user keeps one profile (code 256): no item has the code,
// so the page shows the first fixed item and stores its code 0 with its text and a cleared reference; the
// kept profile is listed after the fixed items under its label.
TEST_F(ColorAdjustDialogTest, AnRgbSourceCodePastTheKeptProfilesBecomesTheFirstFixedItem) {
    OpenQuality(true);
    POEMDEV p = Dev();
    Keep(PROFILE_RGBSOURCE, {Profile(u"one.icc", u"One", 1, 6)});
    p->nImageRGBColor = 257;
    // A non-zero pattern in every byte, so that a field the dialog forgot to clear would show:
    // dwSrcType, for one, would still be 0x55555555.
    memset(&p->ImageRGBSc, 0x55, sizeof(p->ImageRGBSc));
    std::vector<std::u16string> items;
    // -1 is not a list index, so the test also fails if the script never runs.
    LRESULT selected = -1;
    Run({[&](testkit::Ui& ui, HWND d) {
        // The script picks no profile at all. Showing the photo's group and closing with OK is
        // enough to replace the code that matches no item.
        ui.Select(d, 1877, 1);
        ui.ClickItem(d, 1741);
        ui.Select(d, 1739, 1); // Photo
        HWND icc = Page(d, 189);
        items = Items(icc, 2268);
        selected = SendDlgItemMessageW(icc, 2268, CB_GETCURSEL, 0, 0);
    }});
    // The 1 is the source type given to Profile above; its location name ends the label, after the
    // file name and the profile name in brackets.
    WCHAR location[64] = {};
    ASSERT_TRUE(QAdj_GetProfileLocationName(1, location, 64));
    // The fixed entries, then the kept profile; the rows that stand for downloaded profiles are not listed.
    EXPECT_EQ(items, (std::vector<std::u16string>{u"Device RGB", u"sRGB", u"Apple RGB", u"Adobe RGB (1998)",
                                                  u"ColorMatch RGB", u"Blue Adjustment",
                                                  u"one.icc (One) " + std::u16string(location)}));
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(p->nImageRGBColor, 0);
    EXPECT_EQ(std::u16string(p->ImageRGBSc.szProfileName), u"Device RGB");
    EXPECT_EQ(p->ImageRGBSc.szDownloadName[0], 0);
    EXPECT_EQ(p->ImageRGBSc.dwSrcType, 0);
    EXPECT_TRUE(std::all_of(p->ImageRGBSc.byReserved168, p->ImageRGBSc.byReserved168 + 4,
                            [](BYTE b) { return b == 0; }));
}

// The second of two kept destination profiles picked for the text: code 128 + 1 and the profile's whole
// record (the printer's kind included) in the text's reference; the other objects keep theirs.
TEST_F(ColorAdjustDialogTest, TheSecondKeptDestinationProfileIsStoredAs129WithItsRecord) {
    OpenQuality(true);
    POEMDEV p = Dev();
    const PROFILEITEM second = Profile(u"two.icc", u"Two", 2, 10);
    Keep(PROFILE_DESTINATION, {Profile(u"one.icc", u"One", 1, 10), second});
    // Read before the dialog opens, to be compared with the same fields after OK.
    const SHORT photo = p->nImageDestColor, figure = p->nGraphDestColor;
    std::vector<std::u16string> items;
    Run({[&](testkit::Ui& ui, HWND d) {
        ui.Select(d, 1877, 1);
        ui.ClickItem(d, 1741);
        ui.Select(d, 1739, 0); // Text
        HWND icc = Page(d, 189);
        items = Items(icc, 2270);
        // The list holds Auto and the two kept profiles, so size 3 gives index 2. This is the list
        // index, not the stored code, which counts the kept profiles from 128.
        ui.Select(icc, 2270, static_cast<int>(items.size()) - 1); // the last: the second profile
    }});
    WCHAR one[64] = {}, two[64] = {};
    ASSERT_TRUE(QAdj_GetProfileLocationName(1, one, 64));
    ASSERT_TRUE(QAdj_GetProfileLocationName(2, two, 64));
    EXPECT_EQ(items, (std::vector<std::u16string>{u"Auto", u"one.icc (One) " + std::u16string(one),
                                                  u"two.icc (Two) " + std::u16string(two)}));
    EXPECT_EQ(p->nCharDestColor, 129);
    // Compares the start of the item, as long as a reference, with the stored reference. This
    // relies on PROFILEREF having the same layout as the beginning of PROFILEITEM.
    EXPECT_EQ(memcmp(&p->CharDestSc, &second, sizeof(PROFILEREF)), 0);
    EXPECT_EQ(p->nImageDestColor, photo);
    EXPECT_EQ(p->nGraphDestColor, figure);
    EXPECT_EQ(p->ColorAdjustMFP.nMatchType, 0);
    EXPECT_TRUE(ApplyEnabled());
}

} // namespace
