// The Basics page as the user meets it: a property sheet of the library's own Basics page on a UI core
// record, driven through window messages and the kit's clicks and typing, with the settings read back from
// the record and the values compared with the ones typed here from the description and the page's tables.
#include "basic_page_fixture.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <ostream>
#include <vector>

namespace {

using basictest::BasicPageTest;
using basictest::TextOf;

TEST_F(BasicPageTest, TheFirstActivationShowsTheSettingsTheLimitsAndTheRangeText) {
    POEMDEV p = Dev();
    p->nOrientation = 2;
    p->bCollate = 1;
    p->bJobOffset = 0;
    p->nCopies = 3;
    p->bScaleAuto = 0;
    p->nScale = 80;
    OpenSheet();
    EXPECT_TRUE(Checked(1023));
    EXPECT_FALSE(Checked(1020));
    EXPECT_TRUE(Checked(1014));
    EXPECT_FALSE(Checked(1018));
    EXPECT_TRUE(Checked(1228));
    EXPECT_FALSE(Checked(1227));
    EXPECT_EQ(TextOf(GetDlgItem(page_, 1011)), u"3");
    EXPECT_EQ(TextOf(GetDlgItem(page_, 1033)), u"80");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page_, 1033))) << "manual zoom: the edit takes a number";
    // The description's "(%d - %d)" with its copies range 1 to 9999; the "%" label; the zoom caption range.
    EXPECT_EQ(TextOf(GetDlgItem(page_, 1126)), u"(1 - 9999)");
    EXPECT_EQ(TextOf(GetDlgItem(page_, 1067)), u"%");
    EXPECT_EQ(SendDlgItemMessageW(page_, 1011, EM_GETLIMITTEXT, 0, 0), 4);
    EXPECT_EQ(SendDlgItemMessageW(page_, 1033, EM_GETLIMITTEXT, 0, 0), 3);
    EXPECT_EQ(SendDlgItemMessageW(page_, 1206, UDM_GETRANGE, 0, 0), MAKELONG(400, 25));
    EXPECT_EQ(SendDlgItemMessageW(page_, 1012, UDM_GETRANGE, 0, 0), MAKELONG(9999, 1));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(page_, 3051)));
}

TEST_F(BasicPageTest, WithoutPermissionTheListedControlsStayDisabledAfterEveryRefreshAndPrinterInfoIsUsable) {
    sheetCore_->record.Put<DWORD>(UDCCTX_MAY_CHANGE, 0);
    OpenSheet();
    const INT locked[] = {1235, 1123, 1130, 1131, 1132, 1133, 1134, 1001, 1000, 1036, 1040,
                          1063, 1020, 1023, 1005, 1003, 1008, 1006, 1064, 1011, 1012, 1126,
                          1014, 1018, 1178, 1227, 1228, 1033, 1206, 1067, 1136, 1138, 1032};
    for (int pass = 0; pass < 2; pass++) {
        SCOPED_TRACE(pass == 0 ? "after the first activation" : "after an enable refresh");
        for (INT id : locked) {
            if (HWND h = GetDlgItem(page_, id)) {
                EXPECT_FALSE(IsWindowEnabled(h)) << id;
            }
        }
        // The preset row's Edit button is followed by the page's enable refresh.
        SendMessageW(page_, WM_COMMAND, MAKEWPARAM(1134, BN_CLICKED), 0);
    }
    // A printer host, so that the printer information button has a page to open, and the next activation.
    const char host[] = "192.168.0.10";
    for (size_t i = 0; i < sizeof(host); i++)
        sheetCore_->record.Put<char>(52086 + 208 + i, host[i]);
    Notify(PSN_SETACTIVE);
    for (INT id : locked) {
        if (HWND h = GetDlgItem(page_, id)) {
            EXPECT_FALSE(IsWindowEnabled(h)) << "after an activation " << id;
        }
    }
    ASSERT_NE(GetDlgItem(page_, 1201), nullptr);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page_, 1201)))
        << "the printer information button is not in the list";
}

TEST_F(BasicPageTest, ACheckBoxChangeIsEvaluatedWrittenAndMarksThePage) {
    OpenSheet();
    POEMDEV p = Dev();
    const struct {
        INT id;
        BYTE* field;
    } cases[] = {{1014, &p->bCollate}, {1018, &p->bJobOffset}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const BYTE before = *c.field;
        ui_->ClickItem(page_, c.id);
        EXPECT_EQ(*c.field, before ? 0 : 1);
        EXPECT_EQ(Checked(c.id), *c.field != 0);
    }
    EXPECT_TRUE(ApplyEnabled());
}

TEST_F(BasicPageTest, LandscapeWritesBothOrientationsAndPortraitComesBack) {
    OpenSheet();
    ui_->ClickItem(page_, 1023);
    EXPECT_EQ(Dev()->nOrientation, 2);
    EXPECT_EQ(UiGetPublicDevmode(sheetCore_->Ctx())->dmOrientation, 2);
    EXPECT_TRUE(ApplyEnabled());
    ui_->ClickItem(page_, 1020);
    EXPECT_EQ(Dev()->nOrientation, 1);
    EXPECT_TRUE(Checked(1020));
    EXPECT_FALSE(Checked(1023));
}

TEST_F(BasicPageTest, LeavingWithANumberOutOfRangeShowsTheRangeKeepsThePageAndFocusesTheEdit) {
    const struct {
        INT edit;
        const char16_t* typed;
        BYTE scaleAuto;
        const char16_t *low, *high;
    } cases[] = {{1033, u"500", 0, u"25", u"400"}, {1011, u"0", 1, u"1", u"9999"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit);
        Dev()->bScaleAuto = c.scaleAuto;
        Dev()->nScale = 100;
        OpenSheet();
        SetDlgItemTextW(page_, c.edit, c.typed);
        // Collate is read after both edits: a change the page was not told of stays unread.
        const BYTE collate = Dev()->bCollate;
        CheckDlgButton(page_, 1014, collate ? BST_UNCHECKED : BST_CHECKED);
        const size_t boxes = winplat::user::MessageBoxes().size();
        EXPECT_EQ(Notify(PSN_KILLACTIVE), TRUE);
        EXPECT_EQ(GetWindowLongPtrW(page_, DWLP_MSGRESULT), TRUE) << "the page stays";
        const auto shown = winplat::user::MessageBoxes();
        ASSERT_EQ(shown.size(), boxes + 1);
        EXPECT_NE(shown.back().text.find(c.low), std::u16string::npos)
            << std::string(shown.back().text.begin(), shown.back().text.end());
        EXPECT_NE(shown.back().text.find(c.high), std::u16string::npos);
        EXPECT_EQ(GetFocus(), GetDlgItem(page_, c.edit));
        EXPECT_EQ(Dev()->bCollate, collate) << "nothing read past the refusal";
        EXPECT_EQ(SheetWork_Read<INT>(UiGetSheetWork(sheetCore_->Ctx()), SHEETWORK_BASIC_VALIDATING), 0);
        DestroyWindow(sheet_);
        sheet_ = nullptr;
    }
}

TEST_F(BasicPageTest, LeavingReadsTheControlsAndLetsThePageGo) {
    OpenSheet();
    SendDlgItemMessageW(page_, 1012, UDM_SETPOS, 0, MAKELPARAM(7, 0));
    CheckDlgButton(page_, 1014, BST_CHECKED);
    EXPECT_EQ(Notify(PSN_KILLACTIVE), FALSE);
    EXPECT_EQ(Dev()->nCopies, 7);
    EXPECT_EQ(UiGetPublicDevmode(sheetCore_->Ctx())->dmCopies, 7);
    EXPECT_EQ(Dev()->bCollate, 1);
}

TEST_F(BasicPageTest, DefaultBringsBackThePrintersDefaultsAndAnEqualPageIsNoChange) {
    OpenSheet();
    POEMDEV p = Dev();
    ui_->ClickItem(page_, 1023);
    ui_->ClickItem(page_, 1014);
    ui_->ClickItem(page_, 1018);
    ASSERT_TRUE(ApplyEnabled());
    ui_->ClickItem(page_, 1032);
    EXPECT_EQ(p->nOrientation, 1);
    EXPECT_EQ(p->bJobOffset, 0);
    EXPECT_TRUE(Checked(1020));
    EXPECT_FALSE(Checked(1018));
    EXPECT_EQ(GetFocus(), GetDlgItem(page_, 1032));
    const BYTE collate = p->bCollate;
    ui_->PressSheetButton(sheet_, PSBTN_APPLYNOW);
    ui_->Pump();
    ASSERT_FALSE(ApplyEnabled());
    ui_->ClickItem(page_, 1032);
    EXPECT_FALSE(ApplyEnabled()) << "nothing differed from the defaults";
    EXPECT_EQ(p->bCollate, collate);
}

TEST(BasicPageTables, TheHelpTopicsAreThePagesPairsEndedByTwoZeros) {
    const DWORD* t = Basic_GetHelpTable();
    ASSERT_NE(t, nullptr);
    const struct {
        DWORD id, topic;
    } expected[] = {{1199, (DWORD)-1}, {1016, (DWORD)-1}, {1131, 9570}, {1133, 9580}, {1134, 9590},
                    {1138, 1110},      {1285, 1130},      {1211, 1010}, {1020, 1020}, {1023, 1030},
                    {1000, 1040},      {1040, 1050},      {2500, 1055}, {1206, 1060}, {1126, 1090},
                    {1203, 1100},      {2242, 1140},      {1108, 1080}, {1006, 1070}, {1898, 1160},
                    {1287, 1150},      {1193, 1135},      {1194, 1136}, {2504, 1132}, {1201, 9520},
                    {1032, 9510},      {1130, 11000}};
    size_t n = 0;
    while (t[2 * n] != 0)
        n++;
    EXPECT_EQ(t[2 * n + 1], 0u);
    EXPECT_EQ(n, 60u);
    for (const auto& e : expected) {
        bool found = false;
        for (size_t i = 0; i < n; i++)
            if (t[2 * i] == e.id) {
                EXPECT_EQ(t[2 * i + 1], e.topic) << e.id;
                found = true;
            }
        EXPECT_TRUE(found) << e.id;
    }
}

} // namespace

namespace {

// The copies range label from the description's CopiesRange text: an empty text gives the built-in
// "[%d...%d]", a text with conversions the page does not fill stands as written.
struct CopiesRangeCase {
    const char* name;
    const char* text;
    const char16_t* shown;
};
void PrintTo(const CopiesRangeCase& c, std::ostream* os) {
    *os << c.name;
}

class BasicCopiesRangeTest : public basictest::BasicPageTest,
                             public ::testing::WithParamInterface<CopiesRangeCase> {
protected:
    bool PrepareFolder() override {
        return ustart::CompileShippedWithAll(
            folder_, {{"entry CopiesRange \"(%d - %d)\"",
                       std::string("entry CopiesRange \"") + GetParam().text + "\""}});
    }
};

TEST_P(BasicCopiesRangeTest, TheRangeLabelFollowsTheDescriptionsText) {
    OpenSheet();
    EXPECT_EQ(basictest::TextOf(GetDlgItem(page_, 1126)), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Texts, BasicCopiesRangeTest,
                         ::testing::Values(CopiesRangeCase{"Empty", "", u"[1...9999]"},
                                           CopiesRangeCase{"OtherConversions", "%s%n", u"%s%n"},
                                           CopiesRangeCase{"Own", "%d to %d copies", u"1 to 9999 copies"}),
                         [](const ::testing::TestParamInfo<CopiesRangeCase>& info) {
                             return info.param.name;
                         });

} // namespace

namespace {

// A device-dependent library beside the library whose dialog procedure takes the Basics page's
// WM_INITDIALOG: the page's own initialisation does not run, so its controls keep the template's texts
// where the page would put the description's.
class BasicTakenInitTest : public basictest::BasicPageTest {
protected:
    bool PrepareFolder() override {
        return testkit::CopyHostFile(testkit::TestLibDir() + "/ustart_ddtake/WDRX7T_D.DLL",
                                     folder_ + "/WDRX7T_D.DLL");
    }
};

TEST_F(BasicTakenInitTest, ADeviceLibraryTakingTheInitialisationLeavesTheTemplatesTexts) {
    OpenSheet();
    EXPECT_EQ(basictest::TextOf(GetDlgItem(page_, 1001)), u"Original Document Size");
    EXPECT_EQ(basictest::TextOf(GetDlgItem(page_, 1036)), u"Output Paper Size");
}

} // namespace

namespace {

// The id (u32 at 36) of the record a combo item carries.
LONG PaperIdOf(HWND page, INT index) {
    const LRESULT r = SendDlgItemMessageW(page, 1000, CB_GETITEMDATA, static_cast<WPARAM>(index), 0);
    if (r == CB_ERR || r == 0)
        return -1;
    LONG v = 0;
    std::memcpy(&v, reinterpret_cast<const BYTE*>(r) + 36, sizeof(v));
    return v;
}

// Settings an application handed in that no list holds or that lie outside their range: the page opens with
// nothing selected or with a value inside the range that is also the setting, keeps what it can (a tray or an
// orientation of no list stays as it was), and changes no other byte than the case's own fields, the
// derived booklet order and the preset's "Untitled" mark.
TEST_F(BasicPageTest, BadSettingsOfAnApplicationOpenWithSaneValuesAndKeepTheRest) {
    struct Case {
        const char* name;
        std::function<void(OEMDEV*)> edit;
        std::vector<size_t> mayChange;
    };
    const size_t preset = offsetof(OEMDEV, nPresetKind);
    const Case cases[] = {
        {"unknown paper", [](OEMDEV* p) { p->nPaperSize = 9999; }, {offsetof(OEMDEV, nPaperSize), preset}},
        {"no copies", [](OEMDEV* p) { p->nCopies = 0; }, {offsetof(OEMDEV, nCopies), preset}},
        {"too many copies", [](OEMDEV* p) { p->nCopies = 30000; }, {offsetof(OEMDEV, nCopies), preset}},
        {"orientation 3", [](OEMDEV* p) { p->nOrientation = 3; }, {offsetof(OEMDEV, nBookletOrder), preset}},
        {"zoom 1000 %",
         [](OEMDEV* p) {
             p->bScaleAuto = 0;
             p->nScale = 1000;
         },
         {offsetof(OEMDEV, nScale), preset}},
        {"unknown tray", [](OEMDEV* p) { p->nDefaultSource = 77; }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(GetDefaultOEMDev(probe_, GetCmnDcData(), Dev(), admin_), nullptr);
        c.edit(Dev());
        const POEMDEV p = Dev();
        const std::vector<BYTE> before(reinterpret_cast<BYTE*>(p),
                                       reinterpret_cast<BYTE*>(p) + sizeof(OEMDEV));
        OpenSheet();
        // The paper: a listed size, the one shown.
        const LRESULT paper = SendDlgItemMessageW(page_, 1000, CB_GETCURSEL, 0, 0);
        ASSERT_GE(paper, 0);
        EXPECT_EQ(PaperIdOf(page_, static_cast<INT>(paper)), p->nPaperSize);
        // The copies: inside 1 to 9999, as shown.
        BOOL number = FALSE;
        const UINT copies = GetDlgItemInt(page_, 1011, &number, FALSE);
        EXPECT_TRUE(number);
        EXPECT_EQ(copies, p->nCopies);
        EXPECT_GE(p->nCopies, 1);
        EXPECT_LE(p->nCopies, 9999);
        // The zoom: inside 25 to 400, as shown.
        EXPECT_EQ(static_cast<INT>(GetDlgItemInt(page_, 1033, &number, FALSE)), p->nScale);
        EXPECT_GE(p->nScale, 25);
        EXPECT_LE(p->nScale, 400);
        if (p->nOrientation == 3) {
            EXPECT_FALSE(Checked(1020) || Checked(1023)) << "an orientation of no list checks neither";
        }
        if (p->nDefaultSource == 77) {
            EXPECT_EQ(SendDlgItemMessageW(page_, 1006, CB_GETCURSEL, 0, 0), CB_ERR) << "a tray of no list";
        }
        const BYTE* now = reinterpret_cast<const BYTE*>(p);
        for (size_t i = 0; i < before.size(); i++) {
            if (before[i] == now[i])
                continue;
            const bool allowed = std::any_of(c.mayChange.begin(), c.mayChange.end(), [&](size_t at) {
                return i == at || (i == at + 1 && at != preset);
            });
            EXPECT_TRUE(allowed) << "byte " << i << " changed";
        }
        EXPECT_EQ(p->nOrientation, before[offsetof(OEMDEV, nOrientation)]);
        EXPECT_EQ(p->nDefaultSource, reinterpret_cast<const OEMDEV*>(before.data())->nDefaultSource);
        DestroyWindow(sheet_);
        sheet_ = nullptr;
    }
}

} // namespace
