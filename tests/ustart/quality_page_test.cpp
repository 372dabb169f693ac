// The Quality page as the user meets it: a property sheet of the library's own Quality page on a UI core
// record, on the shipped model and on models that differ from it in one feature, driven through window
// messages and the kit's clicks; the settings read back from the record, the rectangles computed here from
// the untouched template.
#include "quality_page_fixture.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <iterator>
#include <random>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <commctrl.h>
#include <prsht.h>
#include <drvdefaults.h>
#include <udccontext.h>

#include <testkit/fuzz_replay.hpp>
#include <testkit/gdi.hpp>
#include <testkit/printer_fixture.hpp>
#include <testkit/ui.hpp>
#include <winplat/user.hpp>

#include "../devmode/sheet_fixture.hpp"
#include "../uiframework/mytab_store_fixture.hpp"
#include "framework/uisheet.h"
#include "framework/uisheetwork.h"
#include "quality/fontsetting.h"
#include "quality/otherpage.h"
#include "quality/qualitypage.h"
#include <cmndcdata.h>
#include <printerkey.h>
#include "startup/uniglobals.h"
#include "probe/probe.h"

namespace {

using testkit::WinPath;

using qualitytest::PlainProc;
using qualitytest::QualityFuzzReplay;
using qualitytest::QualityPageTest;

TEST_F(QualityPageTest, TheShippedModelShowsTheComboFormItsRowsAndTheArrangedColumn) {
    Load();
    OpenSheet();
    // The combo-box form with the two-colour row; two resolutions; the adjustment button of TYPE2; no colour
    // separation; the never-offered rows hidden though present.
    for (INT id : {1832, 1833, 2280, 1834, 1835, 1295, 1165, 1013, 1007, 2355, 2356, 1009, 1298, 1301, 1028})
        EXPECT_TRUE(Visible(id)) << id;
    for (INT id : {1292, 1060, 1061, 1310, 1168, 2256, 2257, 2258, 2259, 3156, 3157, 3158, 3159, 3160})
        EXPECT_FALSE(Visible(id)) << id;
    EXPECT_EQ(Items(1013), (std::vector<std::u16string>{u"600 dpi", u"1200 dpi"}));
    EXPECT_EQ(Items(1833), (std::vector<std::u16string>{u"Auto (Color/Black and White)", u"Full Color",
                                                        u"2 Color", u"Black and White"}));
    EXPECT_EQ(SendDlgItemMessageW(page_, 1028, LB_GETCOUNT, 0, 0), 9);
    // The column: print black right under the two-colour list, the adjustment button under print black.
    const INT d = D();
    const RECT two = Page(1835), black = Page(2355), blackList = Page(2356), adjust = Page(1295);
    EXPECT_EQ(black.top, two.bottom + d);
    EXPECT_EQ(black.left, Plain(2355).left);
    const INT dy = black.top - Plain(2355).top;
    EXPECT_EQ(blackList.top, Plain(2356).top + dy);
    EXPECT_EQ(adjust.top, blackList.bottom + d);
    EXPECT_EQ(adjust.bottom - adjust.top, Plain(1295).bottom - Plain(1295).top);
    // Toner save takes the row of the never-offered Point4 Character, with its own size.
    const RECT toner = Page(1009), point4 = Plain(2256);
    EXPECT_EQ(toner.left, point4.left);
    EXPECT_EQ(toner.top, point4.top);
    EXPECT_EQ(toner.right - toner.left, Plain(1009).right - Plain(1009).left);
    // The Setting button is offered: the colour-matching list stays where the template has it.
    EXPECT_EQ(Page(1028).top, Plain(1028).top);
}

TEST_F(QualityPageTest, TheRadioFormWithOneResolutionAndNoDetailedMatchingArrangesFromTheGroup) {
    Load({{"pair SelectColorUI \"ComboBox\"", "pair SelectColorUI \"RadioButton\""},
          {"  entry 1200dpi \"1200 dpi\" x=1200 y=1200 hv=1200 bpp=24 scale=8\n", ""},
          {"  entry Color_ICM \"ICM\"\n  entry Color_Custom \"Custom\"\n", ""}});
    POEMDEV p = Dev();
    p->nColorMode = 2;
    p->byResolution = 0;
    p->nResoH = 1;
    OpenSheet();
    for (INT id : {1292, 1060, 1061})
        EXPECT_TRUE(Visible(id)) << id;
    for (INT id : {1832, 1833, 1834, 1835, 1165, 1297, 1013, 1007, 1119})
        EXPECT_FALSE(Visible(id)) << id;
    // A colour mode of 2 checks neither button.
    EXPECT_EQ(IsDlgButtonChecked(page_, 1060), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(page_, 1061), BST_UNCHECKED);
    const INT d = D();
    EXPECT_EQ(Page(2355).top, Page(1292).bottom + d) << "the group is the anchor";
    // Without the Setting button the matching list ends where the button ended.
    const INT dy = Plain(1007).bottom - Plain(1028).bottom;
    for (INT id : {1019, 1028})
        EXPECT_EQ(Page(id).top, Plain(id).top + dy) << id;
    // The hidden resolution list is still filled, shown and read.
    EXPECT_EQ(Sel(1013), 0);
    Notify(PSN_KILLACTIVE);
    EXPECT_EQ(p->nColorMode, 2) << "neither checked: the two-colour mode stays";
    ui_->ClickItem(page_, 1061);
    EXPECT_EQ(p->nColorMode, 1) << "Grayscale chosen";
    Notify(PSN_KILLACTIVE);
    EXPECT_EQ(p->nColorMode, 1);
    EXPECT_EQ(p->nResoH, 600) << "the resolution's fields from its entry";
}

// A description whose colour list has no two-colour entry: the combo box with three modes and no
// two-colour row.
TEST_F(QualityPageTest, WithoutTheTwoColorEntryTheComboHasThreeModesAndNoTwoColorRow) {
    Load({{"  entry 2Color \"2 Color\" id=2 command=\"2COLOR\"\n", ""}});
    OpenSheet();
    for (INT id : {1832, 1833})
        EXPECT_TRUE(Visible(id)) << id;
    for (INT id : {1834, 1835, 1292, 1060, 1061})
        EXPECT_FALSE(Visible(id)) << id;
    EXPECT_EQ(Items(1833), (std::vector<std::u16string>{u"Auto (Color/Black and White)", u"Full Color",
                                                        u"Black and White"}));
}

TEST_F(QualityPageTest, AChangeIsReadEvaluatedMarkedAndUntitlesThePreset) {
    Load();
    OpenSheet();
    POEMDEV p = Dev();
    struct Case {
        INT id;
        int index; // -1: a check box
        size_t offset;
        BYTE want;
    };
    const Case cases[] = {{1009, -1, offsetof(OEMDEV, bTonerSave), 1},
                          {1028, 2, offsetof(OEMDEV, nColorMatch), 2},
                          {1833, 3, offsetof(OEMDEV, nColorMode), 1},
                          {1013, 1, offsetof(OEMDEV, byResolution), 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const BYTE before = reinterpret_cast<BYTE*>(p)[c.offset];
        ASSERT_NE(before, c.want);
        if (c.index < 0)
            ui_->Check(page_, c.id, true);
        else
            ui_->Select(page_, c.id, c.index);
        ui_->Pump();
        EXPECT_EQ(reinterpret_cast<BYTE*>(p)[c.offset], c.want);
        if (c.index >= 0) {
            EXPECT_EQ(Sel(c.id), c.index);
        }
        EXPECT_TRUE(ApplyEnabled());
    }
    EXPECT_EQ(p->nResoH, 1200);
    EXPECT_EQ(p->nResoV, 1200);
    EXPECT_EQ(p->nBitsPixel, 24);
    // Black and white enables print black and disables image compression on the core's sheet.
    EXPECT_TRUE(Enabled(2355));
    EXPECT_FALSE(Enabled(1300));
    EXPECT_FALSE(Enabled(1835)) << "the two-colour row waits for 2 Color";
    ui_->Select(page_, 1833, 2);
    ui_->Pump();
    EXPECT_EQ(p->nColorMode, 2);
    EXPECT_TRUE(Enabled(1835));
    EXPECT_FALSE(Enabled(2355));
    EXPECT_TRUE(Enabled(1300));
}

// Fixture rules in the probe folder's rule file: Black and White asks to go back to Auto (change message
// 22) and 1200 dpi is refused (warning 24). A declined question and a refusal leave the setting, the
// resolution's four fields and the selection as they were, and the page unchanged.
TEST_F(QualityPageTest, ADeclinedQuestionAndARefusalPutTheChoiceBack) {
    const std::string rules = "xpd constraints\n"
                              "version Ver_Cst \"1.00\"\n"
                              "rule force item=SelectColor:Grayscale target=SelectColor:ColorAuto\n"
                              "  when SelectColor = Grayscale\n"
                              "  change 22\n"
                              "end\n"
                              "rule exclude item=Resolution target=Resolution:1200dpi\n"
                              "  when Copies > 0\n"
                              "  warn 24\n"
                              "end\n";
    std::ofstream(folder_ + "/rules.xpds", std::ios::binary) << rules;
    const std::string command =
        std::string(USTART_XPDC) + " '" + folder_ + "/rules.xpds' -o '" + folder_ + "/WDRX7T_C.XPD' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    Load();
    POEMDEV p = Dev();
    PDEVOPTION options = UiGetDevOption(sheetCore_->Ctx());
    ASSERT_NE(options, nullptr);
    options->nDisplayConstMsg = 1; // the printer asks before a rule changes a setting
    OpenSheet();
    const std::vector<BYTE> opened(reinterpret_cast<BYTE*>(p), reinterpret_cast<BYTE*>(p) + sizeof(OEMDEV));
    const int colour = Sel(1833), resolution = Sel(1013);
    ASSERT_EQ(Items(1833).at(3), u"Black and White");
    ASSERT_EQ(Items(1013).at(1), u"1200 dpi");
    winplat::user::SetMessageBoxAnswer(
        [](const winplat::user::MessageBoxRecord&) -> std::optional<int> { return IDNO; });
    const size_t boxes = ui_->MessageBoxes().size();
    ui_->Select(page_, 1833, 3);
    ui_->Pump();
    ASSERT_EQ(ui_->MessageBoxes().size(), boxes + 1) << "the question";
    EXPECT_EQ(ui_->MessageBoxes().back().flags & MB_TYPEMASK, static_cast<UINT>(MB_YESNO));
    EXPECT_EQ(p->nColorMode, reinterpret_cast<const OEMDEV*>(opened.data())->nColorMode);
    EXPECT_EQ(Sel(1833), colour);
    ui_->Select(page_, 1013, 1);
    ui_->Pump();
    ASSERT_EQ(ui_->MessageBoxes().size(), boxes + 2) << "the refusal's warning";
    EXPECT_EQ(ui_->MessageBoxes().back().flags & MB_TYPEMASK, static_cast<UINT>(MB_OK));
    EXPECT_EQ(Sel(1013), resolution);
    EXPECT_TRUE(std::equal(opened.begin(), opened.end(), reinterpret_cast<BYTE*>(p)))
        << "the colour mode and the resolution's four fields as they were";
    EXPECT_FALSE(ApplyEnabled());
}

// The pattern combo (1307) over the three answers of the rules: Fine (the default is Coarse) with no rule on
// it (199) stays, marks the page and makes the preset "Untitled" (byte 7540 = 3); a question the user
// declines (100) and a refusal (101) put Coarse back in the setting and the combo and leave the page and the
// preset as they were.
TEST_F(QualityPageTest, ThePatternComboKeepsOnlyAnUnrefusedChoiceAndOnlyThenUntitlesThePreset) {
    struct Case {
        const char* name;
        const char* rule; // empty: no rule on the pattern
        int answer;       // the question's answer (100 only)
        BYTE pattern;
        bool changed;
    };
    const Case cases[] = {
        {"199: no rule", "", 0, 0, true},
        {"100: declined",
         "rule force item=Pattern target=Pattern:Pattern_Coarse\n  when Pattern = Pattern_Fine\n  change "
         "22\nend\n",
         IDNO, 1, false},
        {"101: refused",
         "rule exclude item=Pattern target=Pattern:Pattern_Fine\n  when Copies > 0\n  warn 24\nend\n", 0, 1,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string rules = std::string("xpd constraints\nversion Ver_Cst \"1.00\"\n") + c.rule;
        std::ofstream(folder_ + "/rules.xpds", std::ios::binary | std::ios::trunc) << rules;
        const std::string command =
            std::string(USTART_XPDC) + " '" + folder_ + "/rules.xpds' -o '" + folder_ + "/WDRX7T_C.XPD' 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
        Load();
        POEMDEV p = Dev();
        UiGetDevOption(sheetCore_->Ctx())->nDisplayConstMsg = 1; // the printer asks before a rule changes
        OpenSheet();
        ASSERT_EQ(p->nColorPattern, 1);
        ASSERT_EQ(Sel(1307), 1);
        const BYTE preset = p->nPresetKind;
        ASSERT_NE(preset, 3);
        const int answer = c.answer;
        winplat::user::SetMessageBoxAnswer(
            [answer](const winplat::user::MessageBoxRecord&) -> std::optional<int> {
                return answer ? std::optional<int>(answer) : std::nullopt;
            });
        const size_t boxes = ui_->MessageBoxes().size();
        ui_->Select(page_, 1307, 0);
        ui_->Pump();
        EXPECT_EQ(ui_->MessageBoxes().size(), boxes + (c.rule[0] ? 1 : 0)) << "the question or the refusal";
        EXPECT_EQ(p->nColorPattern, c.pattern);
        EXPECT_EQ(Sel(1307), c.pattern);
        EXPECT_EQ(ApplyEnabled(), c.changed);
        EXPECT_EQ(p->nPresetKind, c.changed ? 3 : preset);
        DestroyWindow(plain_);
        DestroyWindow(sheet_);
        plain_ = sheet_ = nullptr;
        FreeLibrary(templates_);
        FreeLibrary(probe_);
        templates_ = probe_ = nullptr;
        MakeCoreRecord();
    }
}

TEST_F(QualityPageTest, FullColorWarnsAfterTheChangeMarkAndEveryTimeItIsChosen) {
    Load();
    OpenSheet();
    ui_->Select(page_, 1833, 1); // Full Color, value 3
    ui_->Pump();
    ASSERT_EQ(Dev()->nColorMode, 3);
    auto boxes = ui_->MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].flags & MB_ICONWARNING);
    SendMessageW(page_, WM_COMMAND, MAKEWPARAM(1833, CBN_SELENDOK),
                 reinterpret_cast<LPARAM>(GetDlgItem(page_, 1833)));
    EXPECT_EQ(ui_->MessageBoxes().size(), 2u) << "reselecting 3 warns again";
}

TEST_F(QualityPageTest, ALeaveReadsTheShownSettingsAndAValueInNoListSurvives) {
    Load();
    POEMDEV p = Dev();
    p->nColorPattern = 77; // in no list
    p->nPrintBlack = 1;
    OpenSheet();
    EXPECT_EQ(Sel(1307), -1);
    // Print black is not read on leaving: a changed control without its handler leaves the setting.
    SendDlgItemMessageW(page_, 2356, CB_SETCURSEL, 0, 0);
    CheckDlgButton(page_, 1298, BST_CHECKED);
    EXPECT_EQ(Notify(PSN_KILLACTIVE), 0);
    EXPECT_EQ(p->nColorPattern, 77);
    EXPECT_EQ(p->nPrintBlack, 1);
    EXPECT_EQ(p->bGlossyMode, 1);
}

TEST_F(QualityPageTest, DefaultResetsThePresentControlsAndTheColourBlockWithoutAChangeOfItsOwn) {
    Load();
    OpenSheet();
    POEMDEV p = Dev();
    auto defaults = std::make_unique<OEMDEV>();
    ASSERT_NE(GetDefaultOEMDev(probe_, GetCmnDcData(), defaults.get(), admin_), nullptr);
    // Only the colour block differs: restored, unmarked, the preset not untitled.
    p->ColorImage.nScreen = 9;
    p->nCommonRGBColor = 5;
    p->ImageDestSc.dwSrcType = 7;
    SendMessageW(page_, WM_COMMAND, MAKEWPARAM(1032, BN_CLICKED), 0);
    EXPECT_EQ(std::memcmp(p, defaults.get(), sizeof(OEMDEV)), 0);
    EXPECT_FALSE(ApplyEnabled());
    // A present control that differs, a hidden one that exists, and JPEG settings that follow compression
    // only when it differed.
    p->bTonerSave = 1;
    p->bAutoTrapping = 1;
    p->nJpegCompressRatio = 42;
    p->byResolution = 1;
    p->nResoH = p->nResoV = 1200;
    p->nResoHV = 1234;
    SendMessageW(page_, WM_COMMAND, MAKEWPARAM(1032, BN_CLICKED), 0);
    EXPECT_EQ(p->bTonerSave, defaults->bTonerSave);
    EXPECT_EQ(p->bAutoTrapping, 0);
    EXPECT_EQ(p->nJpegCompressRatio, 42) << "compression itself did not differ";
    EXPECT_EQ(p->nResoH, 600);
    EXPECT_EQ(p->nResoHV, 1234) << "not one of the resolution's row";
    EXPECT_TRUE(ApplyEnabled());
    EXPECT_EQ(IsDlgButtonChecked(page_, 1009), defaults->bTonerSave ? BST_CHECKED : BST_UNCHECKED);
}

// Default and a colour mode that differs from the printer's: reset and marked, unless the printer pins
// SelectColor in its fixed settings (the key matched in any case), when it stays and, nothing else
// differing, the page is not changed.
TEST_F(QualityPageTest, DefaultLeavesAColourModeThePrinterPinsAndResetsItOtherwise) {
    Load();
    auto defaults = std::make_unique<OEMDEV>();
    ASSERT_NE(GetDefaultOEMDev(probe_, GetCmnDcData(), defaults.get(), admin_), nullptr);
    const SHORT other = defaults->nColorMode == 1 ? 3 : 1;
    for (const char* key : {"", "selectcolor"}) {
        SCOPED_TRACE(key);
        std::vector<BYTE> fix(FIXSETTING_SIZE, 0);
        if (key[0] != 0) {
            auto* f = reinterpret_cast<FIXSETTING*>(fix.data());
            f->dwCount = 1;
            std::strcpy(f->Pairs[0].szKey, key);
            std::strcpy(f->Pairs[0].szValue, "Mono");
        }
        ASSERT_EQ(SetPrinterDataW(admin_, const_cast<LPWSTR>(u"DD-FixSetting"), REG_BINARY, fix.data(),
                                  FIXSETTING_SIZE),
                  0u);
        ASSERT_NE(GetDefaultOEMDev(probe_, GetCmnDcData(), Dev(), admin_), nullptr);
        Dev()->nColorMode = other;
        OpenSheet();
        SendMessageW(page_, WM_COMMAND, MAKEWPARAM(1032, BN_CLICKED), 0);
        const bool pinned = key[0] != 0;
        EXPECT_EQ(Dev()->nColorMode, pinned ? other : defaults->nColorMode);
        EXPECT_EQ(ApplyEnabled(), !pinned);
        DestroyWindow(sheet_);
        sheet_ = nullptr;
    }
}

TEST_F(QualityPageTest, WithoutPermissionTheListedControlsStayDisabled) {
    Load();
    sheetCore_->record.Put<DWORD>(UDCCTX_MAY_CHANGE, 0);
    OpenSheet();
    for (INT id : {1236, 1123, 1833, 1835, 2355, 2356, 1019, 1028, 1165, 1013, 1298, 1009, 1032})
        EXPECT_FALSE(Enabled(id)) << id;
}

// ---- The watermark fit of a resolution change ---------------------------------------------------------

// The fit note the engine's watermark hint reads (dots per inch, points) in the probe build's capability
// record, by value from the packed record.
CMNDCDATA* ProbeCmn(HMODULE probe) {
    USTARTSTATE state{};
    auto get = reinterpret_cast<PFN_PROBE_STATE>(GetProcAddress(probe, "Probe_State"));
    if (!get)
        return nullptr;
    get(&state);
    return static_cast<CMNDCDATA*>(state.pCmnDc);
}

std::pair<INT, INT> FitNote(HMODULE probe) {
    const CMNDCDATA* c = ProbeCmn(probe);
    INT reso = -1, size = -1;
    if (c) {
        std::memcpy(&reso, &c->nCstMsgValue1, sizeof(reso));
        std::memcpy(&size, &c->nCstMsgValue2, sizeof(size));
    }
    return {reso, size};
}

void SetFitNote(HMODULE probe, INT reso, INT size) {
    if (CMNDCDATA* c = ProbeCmn(probe)) {
        c->nCstMsgValue1 = reso;
        c->nCstMsgValue2 = size;
    }
}

// A bold 72-point watermark of an installed face at the given resolution of the shipped list (0: 600 dpi,
// 1: 1200 dpi).
void PutWatermark(OEMDEV* p, const char16_t* face, BYTE resolution, BYTE multi) {
    p->bWmk = 1;
    const std::u16string text = u"CONFIDENTIAL";
    std::memcpy(p->WmkInfo.szWmkStr, text.c_str(), (text.size() + 1) * 2);
    std::memset(p->WmkInfo.szFontName, 0, sizeof(p->WmkInfo.szFontName));
    std::memcpy(p->WmkInfo.szFontName, face, (std::char_traits<char16_t>::length(face) + 1) * 2);
    p->WmkInfo.nStyle = 3;
    p->WmkInfo.wSize = 72;
    p->WmkInfo.nAngle = 45;
    p->WmkInfo.bMultiStamp = multi;
    p->byResolution = resolution;
    p->nResoH = p->nResoV = resolution == 0 ? 600 : 1200;
}

// A resolution chosen on a plug-in sheet's page with a text whose characters can be measured only in fonts
// up to 1000 device units high: 72 points print whole at 600 dpi (600 units), at 1200 dpi 60 points is the
// largest that fits (1000 units; 61 would ask 1017). The note names the chosen resolution and the size that
// prints there, and nothing when the chosen resolution prints the watermark at its own size though another
// would not; a text that never fits ends at 1 point; a face that is not installed clears the note. Single
// and repeated watermarks alike.
TEST_F(QualityPageTest, AResolutionChangeOnAPluginSheetNotesTheSizeTheWatermarkPrintsAt) {
    Load();
    struct Case {
        const char* name;
        const char16_t* face;
        BYTE from, to; // the resolution shown, the one chosen
        bool never;    // no size fits
        std::pair<INT, INT> note;
    };
    const Case cases[] = {
        {"to 1200 dpi: 60 points", u"Arial", 0, 1, false, {1200, 60}},
        {"to 600 dpi: fits at its size", u"Arial", 1, 0, false, {0, 0}},
        {"never fits: 1 point", u"Arial", 0, 1, true, {1200, 1}},
        {"face not installed", u"No Such Face", 0, 1, false, {0, 0}},
    };
    for (const Case& c : cases) {
        for (BYTE multi : {0, 1}) {
            SCOPED_TRACE(std::string(c.name) + (multi ? ", repeated" : ", single"));
            sheettest::PluginDocSheet doc;
            ASSERT_NE(GetDefaultOEMDev(probe_, GetCmnDcData(), doc.oem.get(), admin_), nullptr);
            POEMDEV p = doc.oem.get();
            PutWatermark(p, c.face, c.from, multi);
            OpenPage(105, "Prc_DocQualityProc", reinterpret_cast<LPARAM>(doc.record.Bytes()));
            ASSERT_EQ(Sel(1013), c.from);
            SetFitNote(probe_, 5, 5);
            {
                std::optional<testkit::CharWidthsFailure> limit;
                if (c.never)
                    limit.emplace(u'C');
                else
                    limit.emplace(testkit::CharWidthsFailure::TallerThan{1000});
                ui_->Select(page_, 1013, c.to);
                ui_->Pump();
            }
            EXPECT_EQ(p->nResoV, c.to == 0 ? 600 : 1200);
            EXPECT_EQ(FitNote(probe_), c.note);
            EXPECT_EQ(p->WmkInfo.wSize, 72) << "the settings keep their size";
            DestroyWindow(sheet_); // before the plug-in record goes
            sheet_ = nullptr;
        }
    }
    SetFitNote(probe_, 0, 0);
}

// On the UI core's own sheet a resolution change leaves the note as it was, and so does a plug-in sheet
// without a watermark.
TEST_F(QualityPageTest, TheCoresSheetAndASheetWithoutWatermarkLeaveTheFitNote) {
    Load();
    testkit::CharWidthsFailure never(u'C');
    PutWatermark(Dev(), u"Arial", 0, 0);
    OpenSheet();
    SetFitNote(probe_, 7, 7);
    ui_->Select(page_, 1013, 1);
    ui_->Pump();
    EXPECT_EQ(Dev()->nResoV, 1200);
    EXPECT_EQ(FitNote(probe_), (std::pair<INT, INT>{7, 7})) << "core sheet";
    DestroyWindow(sheet_);
    sheet_ = nullptr;

    sheettest::PluginDocSheet doc;
    ASSERT_NE(GetDefaultOEMDev(probe_, GetCmnDcData(), doc.oem.get(), admin_), nullptr);
    PutWatermark(doc.oem.get(), u"Arial", 0, 0);
    doc.oem->bWmk = 0;
    OpenPage(105, "Prc_DocQualityProc", reinterpret_cast<LPARAM>(doc.record.Bytes()));
    ui_->Select(page_, 1013, 1);
    ui_->Pump();
    EXPECT_EQ(doc.oem->nResoV, 1200);
    EXPECT_EQ(FitNote(probe_), (std::pair<INT, INT>{7, 7})) << "no watermark";
    DestroyWindow(sheet_);
    sheet_ = nullptr;
    SetFitNote(probe_, 0, 0);
}

// ---- Color Adjustment and ICM Setting ------------------------------------------------------------------

RECT ItemRect(HWND dialog, INT id) {
    RECT r{};
    if (HWND h = GetDlgItem(dialog, id)) {
        GetWindowRect(h, &r);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<LPPOINT>(&r), 2);
    }
    return r;
}

TEST_F(QualityPageTest, ColorAdjustmentPacksBrightnessAndContrastUpAndKeepsEditTrackbarAndFieldInStep) {
    Load();
    OpenSheet();
    POEMDEV p = Dev();
    const std::vector<BYTE> opened(reinterpret_cast<BYTE*>(p), reinterpret_cast<BYTE*>(p) + sizeof(OEMDEV));
    HWND plain = CreateDialogParamW(templates_, MAKEINTRESOURCEW(197), sheet_, PlainProc, 0);
    ASSERT_NE(plain, nullptr);
    RECT plainWindow{};
    GetWindowRect(plain, &plainWindow);
    bool sawDialog = false;
    ui_->Script(197, {[&](testkit::Ui& ui, HWND d) {
                    sawDialog = true;
                    // The core's sheet shows brightness and contrast; density (never in 197) is hidden.
                    EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, 2363)));
                    EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, 1734)));
                    // Brightness takes density's place and contrast brightness's, control by control; the
                    // centre labels keep their left.
                    EXPECT_EQ(ItemRect(d, 1733).top, ItemRect(plain, 2363).top);
                    EXPECT_EQ(ItemRect(d, 1453).left, ItemRect(plain, 2360).left);
                    EXPECT_EQ(ItemRect(d, 1734).top, ItemRect(plain, 1733).top);
                    EXPECT_EQ(ItemRect(d, 2365).top, ItemRect(plain, 2364).top);
                    EXPECT_EQ(ItemRect(d, 2365).left, ItemRect(plain, 2365).left);
                    // The buttons rise by one group and the dialog is that much shorter.
                    const INT rise = ItemRect(plain, 2365).bottom - ItemRect(plain, 2364).bottom;
                    EXPECT_GT(rise, 0);
                    EXPECT_EQ(ItemRect(d, 1).top, ItemRect(plain, 1).top - rise);
                    EXPECT_EQ(ItemRect(d, 1069).top, ItemRect(plain, 1069).top - rise);
                    RECT w{};
                    GetWindowRect(d, &w);
                    EXPECT_EQ(w.bottom - w.top, plainWindow.bottom - plainWindow.top - rise);
                    // The ranges: -50..50 in steps of 5, the trackbar in fifths.
                    WCHAR text[16] = {};
                    GetDlgItemTextW(d, 1457, text, 16);
                    EXPECT_EQ(std::u16string(text), u"+50");
                    GetDlgItemTextW(d, 1456, text, 16);
                    EXPECT_EQ(std::u16string(text), u"-50");
                    EXPECT_EQ(SendDlgItemMessageW(d, 1733, TBM_GETRANGEMAX, 0, 0), 10);
                    // Typed values go to the multiple of 5 toward zero; the trackbar follows.
                    ui.TypeInto(d, 1453, u"7");
                    EXPECT_EQ(p->nMonoBrightness, 5);
                    EXPECT_EQ(SendDlgItemMessageW(d, 1733, TBM_GETPOS, 0, 0), 1);
                    ui.TypeInto(d, 1459, u"-7");
                    EXPECT_EQ(p->nMonoContrast, -5);
                    EXPECT_EQ(SendDlgItemMessageW(d, 1734, TBM_GETPOS, 0, 0), -1);
                    // Out of range: nothing stored; OK names the range, keeps the dialog and the focus.
                    ui.TypeInto(d, 1453, u"55");
                    EXPECT_EQ(p->nMonoBrightness, 5);
                    ui.ClickItem(d, IDOK);
                    EXPECT_TRUE(IsWindow(d));
                    EXPECT_EQ(GetFocus(), GetDlgItem(d, 1453));
                }},
                IDCANCEL);
    SendMessageW(page_, WM_COMMAND, MAKEWPARAM(1295, BN_CLICKED), 0);
    DestroyWindow(plain);
    EXPECT_TRUE(sawDialog);
    auto boxes = ui_->MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(u"-50"), std::u16string::npos) << "the range in the warning";
    EXPECT_TRUE(std::equal(opened.begin(), opened.end(), reinterpret_cast<BYTE*>(p)))
        << "Cancel put back all";
    EXPECT_FALSE(ApplyEnabled());
}

TEST_F(QualityPageTest, TheSimpleColorAdjustmentOfType3ShowsDensityLastAndChecksItOnOk) {
    Load({{"pair Dlg_ColorAdjust \"TYPE2\"", "pair Dlg_ColorAdjust \"TYPE3\""}});
    OpenSheet();
    POEMDEV p = Dev();
    ui_->Script(225, {[&](testkit::Ui& ui, HWND d) {
                    for (INT id : {1733, 1734, 2363})
                        EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, id))) << id;
                    WCHAR text[16] = {};
                    GetDlgItemTextW(d, 2359, text, 16);
                    EXPECT_EQ(std::u16string(text), u"+3") << "the density range -3..3";
                    ui.TypeInto(d, 2360, u"-2");
                    EXPECT_EQ(p->nMonoDensity, -2);
                    EXPECT_EQ(SendDlgItemMessageW(d, 2363, TBM_GETPOS, 0, 0), -2);
                    ui.TypeInto(d, 2360, u"4");
                    ui.ClickItem(d, IDOK);
                    EXPECT_TRUE(IsWindow(d)) << "density out of range keeps the dialog";
                    EXPECT_EQ(GetFocus(), GetDlgItem(d, 2360));
                    ui.TypeInto(d, 2360, u"1");
                }});
    SendMessageW(page_, WM_COMMAND, MAKEWPARAM(1295, BN_CLICKED), 0);
    ASSERT_FALSE(ui_->OpenedTemplates().empty());
    EXPECT_EQ(ui_->OpenedTemplates().front(), 225);
    EXPECT_EQ(ui_->MessageBoxes().size(), 1u) << "the density range warning";
    EXPECT_EQ(p->nMonoDensity, 1);
    EXPECT_TRUE(ApplyEnabled());
}

// Color Adjustment (197, the Q8450N's type 2) on a plug-in sheet shows contrast, and OK checks it as it
// checks brightness: a contrast left out of range is named with its range, the dialog stays with the focus
// on it, and nothing out of range is stored.
TEST_F(QualityPageTest, ColorAdjustmentOnAPluginSheetChecksTheContrastAtOk) {
    Load();
    sheettest::PluginDocSheet doc;
    ASSERT_NE(GetDefaultOEMDev(probe_, GetCmnDcData(), doc.oem.get(), admin_), nullptr);
    POEMDEV p = doc.oem.get();
    const SHORT contrast = p->nMonoContrast;
    OpenPage(105, "Prc_DocQualityProc", reinterpret_cast<LPARAM>(doc.record.Bytes()));
    bool stayed = false;
    ui_->Script(197, {[&](testkit::Ui& ui, HWND d) {
                    ASSERT_TRUE(IsWindowVisible(GetDlgItem(d, 1459))) << "contrast shown";
                    ui.TypeInto(d, 1459, u"55");
                    ui.ClickItem(d, IDOK);
                    stayed = IsWindow(d) != FALSE;
                    EXPECT_EQ(GetFocus(), GetDlgItem(d, 1459));
                }},
                IDCANCEL);
    const size_t boxes = ui_->MessageBoxes().size();
    SendMessageW(page_, WM_COMMAND, MAKEWPARAM(1295, BN_CLICKED), 0);
    EXPECT_TRUE(stayed) << "OK refused";
    ASSERT_EQ(ui_->MessageBoxes().size(), boxes + 1);
    EXPECT_NE(ui_->MessageBoxes().back().text.find(u"-50"), std::u16string::npos)
        << "the range in the warning";
    EXPECT_EQ(p->nMonoContrast, contrast);
    DestroyWindow(sheet_); // before the plug-in record goes
    sheet_ = nullptr;
}

TEST_F(QualityPageTest, ColorAdjustmentOkKeepsTheValuesAndMarksThePage) {
    Load();
    OpenSheet();
    ui_->Script(197, {[](testkit::Ui& ui, HWND d) {
                    ui.TypeInto(d, 1453, u"12");
                    SendDlgItemMessageW(d, 1734, TBM_SETPOS, TRUE, -3);
                    SendMessageW(d, WM_HSCROLL, TB_THUMBPOSITION,
                                 reinterpret_cast<LPARAM>(GetDlgItem(d, 1734)));
                }});
    SendMessageW(page_, WM_COMMAND, MAKEWPARAM(1295, BN_CLICKED), 0);
    EXPECT_EQ(Dev()->nMonoBrightness, 10);
    EXPECT_EQ(Dev()->nMonoContrast, -15) << "the trackbar's fifths";
    EXPECT_TRUE(ApplyEnabled());
}

TEST_F(QualityPageTest, IcmSettingShowsNoneAsTheHostAndOkWritesWhatIsChecked) {
    Load();
    OpenSheet();
    POEMDEV p = Dev();
    p->nColorMatch = 7;
    p->ColorICM.nMethod = 1;
    p->ColorICM.nIntent = 3;
    ui_->Script(129, {[](testkit::Ui& ui, HWND d) {
                    EXPECT_EQ(IsDlgButtonChecked(d, 1355), BST_CHECKED) << "none shows as the host system";
                    EXPECT_EQ(IsDlgButtonChecked(d, 1360), BST_CHECKED);
                    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 1356))) << "Windows 10: host matching only";
                    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 1357)));
                    ui.ClickItem(d, 1358);
                }});
    SendMessageW(page_, WM_COMMAND, MAKEWPARAM(1007, BN_CLICKED), 0);
    EXPECT_EQ(p->ColorICM.nMethod, 2);
    EXPECT_EQ(p->ColorICM.nIntent, 2) << "Pictures";
    EXPECT_TRUE(ApplyEnabled());
}

TEST_F(QualityPageTest, IcmSettingOnAnOlderWindowsOffersThePrinterAndCancelPutsBack) {
    Machine().Set("winver", "5.1.2600");
    Load();
    OpenSheet();
    POEMDEV p = Dev();
    p->nColorMatch = 7;
    p->ColorICM.nMethod = 2;
    ui_->Script(129, {[](testkit::Ui& ui, HWND d) {
                    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 1357)));
                    ui.ClickItem(d, 1357);
                }},
                IDCANCEL);
    SendMessageW(page_, WM_COMMAND, MAKEWPARAM(1007, BN_CLICKED), 0);
    EXPECT_EQ(p->ColorICM.nMethod, 2);
    EXPECT_FALSE(ApplyEnabled());
}

// On a plug-in sheet the dialogs hand their choices to the host's items: ICM Setting's method and intent
// into DMPUB 10 and 11 as the value less one; Font Setting (its table hidden) the substitution switch into
// DMPUB 8, the substitution table left as it was.
TEST_F(QualityPageTest, OnAPluginSheetIcmAndFontSettingWriteTheHostsItems) {
    Load();
    sheettest::PluginDocSheet doc;
    ASSERT_NE(GetDefaultOEMDev(probe_, GetCmnDcData(), doc.oem.get(), admin_), nullptr);
    POEMDEV p = doc.oem.get();
    p->nColorMatch = 7;
    p->ColorICM.nMethod = 1;
    p->ColorICM.nIntent = 3;
    p->nTTFont = 1;
    OPTPARAM params[4] = {};
    OPTTYPE type = {};
    type.Count = 4;
    type.pOptParam = params;
    OPTITEM items[3] = {};
    const DWORD ids[3] = {DMPUB_ICMMETHOD, DMPUB_ICMINTENT, DMPUB_TTOPTION};
    for (int i = 0; i < 3; i++) {
        items[i].DMPubID = ids[i];
        items[i].pOptType = &type;
        items[i].Sel = 3;
    }
    doc.Items(items, 3);
    OpenPage(105, "Prc_DocQualityProc", reinterpret_cast<LPARAM>(doc.record.Bytes()));
    ui_->Script(129, {[](testkit::Ui& ui, HWND d) {
                    EXPECT_EQ(IsDlgButtonChecked(d, 1355), BST_CHECKED) << "none shows as the host system";
                    ui.ClickItem(d, 1358);
                }});
    SendMessageW(page_, WM_COMMAND, MAKEWPARAM(1007, BN_CLICKED), 0);
    EXPECT_EQ(p->ColorICM.nMethod, 2);
    EXPECT_EQ(p->ColorICM.nIntent, 2);
    EXPECT_EQ(items[0].Sel, 1) << "method 2 less one";
    EXPECT_EQ(items[1].Sel, 1) << "intent 2 less one";

    // The table: the names, numbers, row count and name sums.
    const BYTE* first = reinterpret_cast<const BYTE*>(p->SubTTFontName);
    const BYTE* end = reinterpret_cast<const BYTE*>(p->SubTTFontNameNumber) + sizeof(p->SubTTFontNameNumber);
    const std::vector<BYTE> table(first, end);
    ui_->Script(121, {[](testkit::Ui& ui, HWND d) {
                    EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, 1496))) << "no table on a plug-in sheet";
                    EXPECT_EQ(IsDlgButtonChecked(d, 1492), BST_UNCHECKED);
                    ui.ClickItem(d, 1492);
                }});
    SendMessageW(page_, WM_COMMAND, MAKEWPARAM(1301, BN_CLICKED), 0);
    EXPECT_EQ(p->nTTFont, 0);
    EXPECT_EQ(items[2].Sel, 0) << "substitution on";
    EXPECT_TRUE(std::equal(table.begin(), table.end(), first));
    DestroyWindow(sheet_); // before the plug-in record goes
    sheet_ = nullptr;
}

// ---- Font Setting
// -------------------------------------------------------------------------------------------

std::u16string ItemText(HWND d, INT id, LRESULT i, bool list) {
    WCHAR text[80] = {};
    SendDlgItemMessageW(d, id, list ? LB_GETTEXT : CB_GETLBTEXT, static_cast<WPARAM>(i),
                        reinterpret_cast<LPARAM>(text));
    return text;
}

TEST_F(QualityPageTest, FontSettingOffersOutlineAndBitmapAndOkWritesTheTableFromTheRows) {
    Load();
    OpenSheet();
    POEMDEV p = Dev();
    p->SubFontEntryNum = 0;
    std::u16string face, printerFont;
    ui_->Script(121, {[&](testkit::Ui& ui, HWND d) {
                    // Four options in the description: the core's sheet offers the second and third.
                    ASSERT_EQ(SendDlgItemMessageW(d, 1491, CB_GETCOUNT, 0, 0), 2);
                    EXPECT_EQ(ItemText(d, 1491, 0, false), u"Outline");
                    EXPECT_EQ(ItemText(d, 1491, 1, false), u"Bitmap");
                    // The rows: the installed TrueType families, none mapped; the combo: the label first.
                    const LRESULT rows = SendDlgItemMessageW(d, 1496, LB_GETCOUNT, 0, 0);
                    ASSERT_GT(rows, 2);
                    EXPECT_EQ(SendDlgItemMessageW(d, 1283, CB_GETCURSEL, 0, 0), 0);
                    EXPECT_EQ(ItemText(d, 1283, 0, false), u"<Not used>");
                    ASSERT_GT(SendDlgItemMessageW(d, 1283, CB_GETCOUNT, 0, 0), 1);
                    ui.Select(d, 1496, 1);
                    face = ItemText(d, 1496, 1, true);
                    WCHAR shown[80] = {};
                    GetDlgItemTextW(d, 1499, shown, 80);
                    EXPECT_EQ(std::u16string(shown), face);
                    ui.Select(d, 1283, 1);
                    printerFont = ItemText(d, 1283, 1, false);
                }});
    SendMessageW(page_, WM_COMMAND, MAKEWPARAM(1301, BN_CLICKED), 0);
    ASSERT_EQ(p->SubFontEntryNum, 1);
    // The bytes typed from the rule: the ANSI names zero-filled, the byte sum, the library's own number.
    std::string ansiFace(face.begin(), face.end()), ansiFont(printerFont.begin(), printerFont.end());
    char want[32] = {};
    std::memcpy(want, ansiFace.data(), ansiFace.size());
    EXPECT_EQ(std::memcmp(p->SubTTFontName[0], want, 32), 0);
    LONG sum = 0;
    for (char c : want)
        sum += static_cast<unsigned char>(c);
    EXPECT_EQ(p->SubTTFontNameNumber[0], sum);
    EXPECT_EQ(std::string(p->SubPrnFontName[0]), ansiFont);
    // The number as the device-font library gives it for that name.
    HMODULE fonts = LoadLibraryW(WinPath(folder_ + "/WDRX7T_F.DLL").c_str());
    ASSERT_NE(fonts, nullptr);
    auto init = reinterpret_cast<BOOL(WINAPI*)(BOOL)>(GetProcAddress(fonts, "InitXLFontData"));
    auto count = reinterpret_cast<WORD(WINAPI*)()>(GetProcAddress(fonts, "GetXLFontCount"));
    auto data = reinterpret_cast<BOOL(WINAPI*)(WORD, WORD*, VOID*, WORD, WORD*)>(
        GetProcAddress(fonts, "GetXLFontData"));
    auto term = reinterpret_cast<VOID(WINAPI*)()>(GetProcAddress(fonts, "TermXLFontData"));
    ASSERT_TRUE(init && count && data && term);
    init(FALSE);
    int number = -1;
    for (WORD i = 0; i < count(); i++) {
        WCHAR name[33] = {};
        WORD n = 0;
        data(i, &n, name, 64, nullptr);
        if (std::u16string(name) == printerFont && number < 0)
            number = n & 0xFF;
    }
    term();
    FreeLibrary(fonts);
    EXPECT_EQ(p->bySubPrnFontIndex[0], number);
    EXPECT_TRUE(ApplyEnabled());
}

TEST_F(QualityPageTest, FontSettingDefaultThenCancelLeavesTheBytesOfTheOpening) {
    Load();
    OpenSheet();
    POEMDEV p = Dev();
    p->nTTFont = 1;
    p->nFontDownLoad = 2;
    const std::vector<BYTE> opened(reinterpret_cast<BYTE*>(p), reinterpret_cast<BYTE*>(p) + sizeof(OEMDEV));
    ui_->Script(121, {[&](testkit::Ui& ui, HWND d) {
                    EXPECT_EQ(IsDlgButtonChecked(d, 1492), BST_UNCHECKED);
                    ui.ClickItem(d, 1032);
                    EXPECT_EQ(p->nTTFont, 0);
                    EXPECT_EQ(IsDlgButtonChecked(d, 1492), BST_CHECKED);
                }},
                IDCANCEL);
    SendMessageW(page_, WM_COMMAND, MAKEWPARAM(1301, BN_CLICKED), 0);
    EXPECT_TRUE(std::equal(opened.begin(), opened.end(), reinterpret_cast<BYTE*>(p)));
    EXPECT_FALSE(ApplyEnabled());
}

// Copies of a TrueType file whose family names (name records 1, 4 and 16 in UTF-16) end in two digits of
// their own: as many more installed families for this process, removed when the object goes.
class ExtraFamilies {
public:
    ExtraFamilies(const std::string& folder, int count) {
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        const std::vector<unsigned char> font((std::istreambuf_iterator<char>(in)), {});
        auto u16 = [](const unsigned char* b) { return static_cast<unsigned>(b[0] << 8 | b[1]); };
        auto u32 = [&](const unsigned char* b) { return u16(b) << 16 | u16(b + 2); };
        size_t name = 0;
        for (unsigned t = 0; font.size() > 12 && t < u16(&font[4]); t++) {
            const unsigned char* rec = &font[12 + 16 * t];
            if (std::memcmp(rec, "name", 4) == 0)
                name = u32(rec + 8);
        }
        if (name == 0)
            return;
        for (int k = 0; k < count; k++) {
            std::vector<unsigned char> copy = font;
            const unsigned char* n = &font[name];
            const size_t strings = name + u16(n + 4);
            for (unsigned r = 0; r < u16(n + 2); r++) {
                const unsigned char* rec = n + 6 + 12 * r;
                const unsigned id = u16(rec + 6), len = u16(rec + 8), off = u16(rec + 10);
                if ((id != 1 && id != 4 && id != 16) || u16(rec) != 3 || len < 4)
                    continue;
                unsigned char* tail = &copy[strings + off + len - 4];
                tail[0] = 0, tail[1] = static_cast<unsigned char>('0' + k / 10);
                tail[2] = 0, tail[3] = static_cast<unsigned char>('0' + k % 10);
            }
            const std::string file = folder + "/family" + std::to_string(k) + ".ttf";
            std::ofstream(file, std::ios::binary)
                .write(reinterpret_cast<const char*>(copy.data()), static_cast<std::streamsize>(copy.size()));
            if (AddFontResourceExW(WinPath(file).c_str(), FR_PRIVATE, nullptr) > 0)
                files_.push_back(file);
        }
    }
    ~ExtraFamilies() {
        for (const std::string& f : files_)
            RemoveFontResourceExW(WinPath(f).c_str(), FR_PRIVATE, nullptr);
    }
    ExtraFamilies(const ExtraFamilies&) = delete;
    ExtraFamilies& operator=(const ExtraFamilies&) = delete;

private:
    std::vector<std::string> files_;
};

// The table full: with 27 rows mapped the printer-font combo is usable only on a mapped row (to change or
// clear its font); clearing one makes it usable on every row again, mapping another fills the table again.
TEST_F(QualityPageTest, FontSettingWithTwentySevenMappedRowsOffersThePrinterFontsOnlyOnMappedRows) {
    const ExtraFamilies extra(folder_, 24);
    Load();
    OpenSheet();
    POEMDEV p = Dev();
    p->SubFontEntryNum = 0;
    std::vector<std::u16string> faces;
    std::u16string printerFont;
    ui_->Script(121, {[&](testkit::Ui&, HWND d) {
                    const LRESULT n = SendDlgItemMessageW(d, 1496, LB_GETCOUNT, 0, 0);
                    for (LRESULT i = 0; i < n; i++)
                        faces.push_back(ItemText(d, 1496, i, true));
                    printerFont = ItemText(d, 1283, 1, false);
                }},
                IDCANCEL);
    SendMessageW(page_, WM_COMMAND, MAKEWPARAM(1301, BN_CLICKED), 0);
    ASSERT_FALSE(printerFont.empty());
    // Rows whose names the table holds as they are (ASCII, under 32 bytes): the first 27 mapped, the next
    // one (after them in the list) left unmapped.
    std::vector<INT> rows;
    for (size_t i = 0; i < faces.size() && rows.size() < OEMDEV_SUBFONT_ROWS + 1; i++) {
        const std::u16string& f = faces[i];
        if (f.size() < 32 &&
            std::all_of(f.begin(), f.end(), [](char16_t c) { return c >= 0x20 && c < 0x80; }))
            rows.push_back(static_cast<INT>(i));
    }
    ASSERT_EQ(rows.size(), OEMDEV_SUBFONT_ROWS + 1) << "28 families: 27 to map and one more";
    // Mapped in the table's own order backwards.
    for (size_t i = 0; i < OEMDEV_SUBFONT_ROWS; i++) {
        const std::u16string& f = faces[rows[OEMDEV_SUBFONT_ROWS - 1 - i]];
        std::memset(p->SubTTFontName[i], 0, 32);
        std::memset(p->SubPrnFontName[i], 0, 32);
        for (size_t k = 0; k < f.size(); k++)
            p->SubTTFontName[i][k] = static_cast<char>(f[k]);
        for (size_t k = 0; k < printerFont.size() && k < 31; k++)
            p->SubPrnFontName[i][k] = static_cast<char>(printerFont[k]);
    }
    p->SubFontEntryNum = OEMDEV_SUBFONT_ROWS;
    const INT unmapped = rows[OEMDEV_SUBFONT_ROWS], sixth = rows[5];
    ui_->Script(121, {[&](testkit::Ui& ui, HWND d) {
                    auto usable = [&] { return IsWindowEnabled(GetDlgItem(d, 1283)) != FALSE; };
                    ui.Select(d, 1496, rows[0]);
                    EXPECT_TRUE(usable()) << "a mapped row";
                    ui.Select(d, 1496, unmapped);
                    EXPECT_FALSE(usable()) << "27 mapped: not on an unmapped row";
                    EXPECT_EQ(SendDlgItemMessageW(d, 1283, CB_GETCURSEL, 0, 0), 0);
                    ui.Select(d, 1496, sixth);
                    EXPECT_TRUE(usable()) << "a mapped row keeps it";
                    ui.Select(d, 1283, 0); // cleared
                    ui.Select(d, 1496, unmapped);
                    EXPECT_TRUE(usable()) << "26 mapped";
                    ui.Select(d, 1283, 1);
                    ui.Select(d, 1496, sixth);
                    EXPECT_FALSE(usable()) << "27 mapped again, the sixth no longer";
                    ui.Select(d, 1496, unmapped);
                    EXPECT_TRUE(usable());
                    ui.ClickItem(d, IDOK);
                }});
    SendMessageW(page_, WM_COMMAND, MAKEWPARAM(1301, BN_CLICKED), 0);
    ASSERT_EQ(p->SubFontEntryNum, OEMDEV_SUBFONT_ROWS);
    // OK rewrites the table in row order: the sixth gone, the 28th row last.
    std::string last(p->SubTTFontName[OEMDEV_SUBFONT_ROWS - 1]);
    EXPECT_EQ(last, std::string(faces[unmapped].begin(), faces[unmapped].end()));
    for (size_t i = 0; i < OEMDEV_SUBFONT_ROWS; i++)
        EXPECT_NE(std::string(p->SubTTFontName[i]), std::string(faces[sixth].begin(), faces[sixth].end()))
            << i;
}

// A device-font library of 60 families (the test's own: family k numbered 0x0700 + k, family 2 with a name
// of exactly 32 characters filling its 64 bytes without a terminator): the dialog offers the first 50 (in
// the list's order after "<Not used>"), the long name whole, with the library already unloaded; OK stores
// that name cut to 31 bytes and the low 8 bits of its number.
TEST_F(QualityPageTest, FontSettingOffersFiftyPrinterFontsOfALargerLibraryAndUnloadsIt) {
    const std::string library = folder_ + "/WDRX7T_F.DLL";
    ASSERT_TRUE(testkit::CopyHostFile(testkit::TestLibDir() + "/ustart_fontlib60/WDRX7T_F.DLL", library));
    Load();
    OpenSheet();
    POEMDEV p = Dev();
    p->SubFontEntryNum = 0;
    const std::u16string longName = u"Resident Font With Exactly 32 Ch";
    std::u16string face;
    ui_->Script(121, {[&](testkit::Ui& ui, HWND d) {
                    EXPECT_EQ(GetModuleHandleW(WinPath(library).c_str()), nullptr)
                        << "unloaded after the fill";
                    ASSERT_EQ(SendDlgItemMessageW(d, 1283, CB_GETCOUNT, 0, 0), 51);
                    EXPECT_EQ(ItemText(d, 1283, 0, false), u"<Not used>");
                    for (const char16_t* name : {u"Resident 01", u"Resident 03", u"Resident 50"})
                        EXPECT_GT(testkit::Ui::ItemIndex(d, 1283, name), 0) << std::string(name, name + 11);
                    EXPECT_LT(testkit::Ui::ItemIndex(d, 1283, u"Resident 51"), 0) << "not past the 50th";
                    const int nLong = testkit::Ui::ItemIndex(d, 1283, longName);
                    ASSERT_GT(nLong, 0) << "the 32-character name whole";
                    ASSERT_GT(SendDlgItemMessageW(d, 1496, LB_GETCOUNT, 0, 0), 0);
                    ui.Select(d, 1496, 0);
                    face = ItemText(d, 1496, 0, true);
                    ui.Select(d, 1283, nLong);
                }});
    SendMessageW(page_, WM_COMMAND, MAKEWPARAM(1301, BN_CLICKED), 0);
    ASSERT_EQ(p->SubFontEntryNum, 1);
    char want[32] = {};
    for (size_t i = 0; i < 31; i++)
        want[i] = static_cast<char>(longName[i]);
    EXPECT_EQ(std::memcmp(p->SubPrnFontName[0], want, 32), 0) << "31 bytes and the terminator";
    EXPECT_EQ(p->bySubPrnFontIndex[0], 2) << "the low 8 bits of 0x0702";
    EXPECT_EQ(std::string(p->SubTTFontName[0]), std::string(face.begin(), face.end()));
    EXPECT_EQ(GetModuleHandleW(WinPath(library).c_str()), nullptr);
}

TEST(FontSetToAnsi, NamesOverThirtyOneBytesAreCutOnAWholeCharacter) {
    CHAR out[32];
    FontSet_ToAnsi32(u"Arial", out);
    EXPECT_EQ(std::string(out), "Arial");
    EXPECT_EQ(out[31], 0);
    const std::u16string longName(40, u'x');
    FontSet_ToAnsi32(longName.c_str(), out);
    EXPECT_EQ(std::string(out), std::string(31, 'x'));
    // Under code page 932 each of these takes two bytes: 15 whole characters, never half of the 16th.
    const std::u16string kana(20, u'\u30A2');
    FontSet_ToAnsi32(kana.c_str(), out);
    EXPECT_EQ(std::strlen(out), 30u);
}

// ---- Other page and Version ------------------------------------------------------------------------------

TEST(OtherEmail, TheAddressCheckWantsOneAtSignInsideAndNoDoubleByteCharacter) {
    const struct {
        const char16_t* address;
        BOOL valid;
    } cases[] = {{u"", TRUE},     {u"a@b", TRUE},       {u"@ab", FALSE},
                 {u"ab@", FALSE}, {u"a@@b", FALSE},     {u"a@b@c", FALSE},
                 {u"ab", FALSE},  {u"\u3042@b", FALSE}, {u"a@\u30A2", FALSE}};
    for (const auto& c : cases)
        EXPECT_EQ(Other_IsValidEmailAddress(c.address), c.valid) << std::string(c.address, c.address + 3);
}

TEST_F(QualityPageTest, OtherPageRefusesToLeaveWithNotificationAndNoAddress) {
    Load();
    POEMDEV p = Dev();
    p->nEmailNotify = 1;
    p->szEmailAddress[0] = 0;
    OpenSheet(187, "Prc_DocOtherProc");
    EXPECT_TRUE(Visible(1218));
    EXPECT_TRUE(Enabled(1880)) << "the address follows the check box";
    Notify(PSN_KILLACTIVE);
    EXPECT_EQ(GetWindowLongPtrW(page_, DWLP_MSGRESULT), TRUE);
    ASSERT_EQ(ui_->MessageBoxes().size(), 1u);
    ui_->TypeInto(page_, 1880, u"@ab");
    SetWindowLongPtrW(page_, DWLP_MSGRESULT, 0);
    Notify(PSN_KILLACTIVE);
    EXPECT_EQ(GetWindowLongPtrW(page_, DWLP_MSGRESULT), TRUE) << "an address without a name";
    ui_->TypeInto(page_, 1880, u"a@b");
    SetWindowLongPtrW(page_, DWLP_MSGRESULT, 0);
    Notify(PSN_KILLACTIVE);
    EXPECT_EQ(GetWindowLongPtrW(page_, DWLP_MSGRESULT), 0);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(p->szEmailAddress)), u"a@b");
    // Unchecking notification disables the address.
    ui_->Check(page_, 1218, false);
    EXPECT_EQ(p->nEmailNotify, 0);
    EXPECT_FALSE(Enabled(1880));
}

TEST_F(QualityPageTest, OtherPageCutsAPastedAddressTo128AnsiBytesOnAWholeCharacter) {
    Load();
    OpenSheet(187, "Prc_DocOtherProc");
    POEMDEV p = Dev();
    // Code page 932: 70 katakana are 140 bytes; 64 of them fill 128.
    SetDlgItemTextW(page_, 1880, std::u16string(70, u'\u30A2').c_str());
    SendMessageW(page_, WM_COMMAND, MAKEWPARAM(1880, EN_UPDATE),
                 reinterpret_cast<LPARAM>(GetDlgItem(page_, 1880)));
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(p->szEmailAddress)),
              std::u16string(64, u'\u30A2'));
    // One byte first: the 64th katakana would straddle byte 128, so it goes too (127 bytes).
    SetDlgItemTextW(page_, 1880, (u"a" + std::u16string(70, u'\u30A2')).c_str());
    SendMessageW(page_, WM_COMMAND, MAKEWPARAM(1880, EN_UPDATE),
                 reinterpret_cast<LPARAM>(GetDlgItem(page_, 1880)));
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(p->szEmailAddress)),
              u"a" + std::u16string(63, u'\u30A2'));
    EXPECT_TRUE(ApplyEnabled());
}

// The Other page's blank-page check. EMF spooling (always on a UI core sheet; on a plug-in sheet unless the
// host's EMF spooling item, resource 419, selects 1) clears it at opening and disables it behind its stop
// icon; from Windows Vista on the watermark disables it too, before Vista it does not.
TEST_F(QualityPageTest, TheBlankPageCheckFollowsEmfSpoolingAndOnVistaTheWatermark) {
    Load();
    const struct {
        bool plugin;
        LONG emfSel; // the host's EMF spooling item (plug-in sheets)
        const char* winver;
        BYTE wmk;
        bool allowed;
    } cases[] = {{false, 0, "10.0.19045", 0, false},
                 {true, 0, "10.0.19045", 0, false},
                 {true, 1, "10.0.19045", 0, true},
                 {true, 1, "10.0.19045", 1, false},
                 {true, 1, "5.1.2600", 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.plugin ? "plug-in" : "core") + " emf item " + std::to_string(c.emfSel) +
                     " " + c.winver + " wmk " + std::to_string(c.wmk));
        Machine().Set("winver", c.winver);
        sheettest::PluginDocSheet doc;
        OPTITEM emf = {};
        emf.pName = MAKEINTRESOURCEW(419);
        emf.Sel = c.emfSel;
        doc.Items(&emf, 1);
        POEMDEV p = c.plugin ? doc.oem.get() : Dev();
        ASSERT_NE(GetDefaultOEMDev(probe_, GetCmnDcData(), p, admin_), nullptr);
        p->bWmk = c.wmk;
        p->bChkBlankRatio = 1;
        OpenPage(187, "Prc_DocOtherProc", c.plugin ? reinterpret_cast<LPARAM>(doc.record.Bytes()) : 0);
        EXPECT_EQ(p->bChkBlankRatio, c.plugin && c.emfSel == 1 ? 1 : 0) << "EMF spooling clears the check";
        EXPECT_EQ(Enabled(2597), c.allowed);
        EXPECT_EQ(Enabled(2598), c.allowed);
        EXPECT_EQ(Visible(2596), !c.allowed) << "the stop icon";
        DestroyWindow(sheet_); // before the plug-in record goes
        sheet_ = nullptr;
    }
}

// The same cut under code page 1252, where every character takes one byte: 130 accented letters keep 128.
TEST_F(QualityPageTest, OtherPageCutsAPastedAddressTo128BytesUnderCodePage1252) {
    Machine().Set("acp", "1252");
    Load();
    OpenSheet(187, "Prc_DocOtherProc");
    POEMDEV p = Dev();
    SetDlgItemTextW(page_, 1880, std::u16string(130, u'\u00E9').c_str());
    SendMessageW(page_, WM_COMMAND, MAKEWPARAM(1880, EN_UPDATE),
                 reinterpret_cast<LPARAM>(GetDlgItem(page_, 1880)));
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(p->szEmailAddress)),
              std::u16string(128, u'\u00E9'));
    // Katakana have no byte of 1252 (each becomes one "?"): 71 characters are 71 bytes and stay whole, where
    // code page 932 keeps 64.
    const std::u16string mixed = u"a" + std::u16string(70, u'\u30A2');
    SetDlgItemTextW(page_, 1880, mixed.c_str());
    SendMessageW(page_, WM_COMMAND, MAKEWPARAM(1880, EN_UPDATE),
                 reinterpret_cast<LPARAM>(GetDlgItem(page_, 1880)));
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(p->szEmailAddress)), mixed);
}

TEST_F(QualityPageTest, TheExcelSwitchChangesOnlyInTheShellAndApplyStoresItForTheUser) {
    Machine().Set("image", "C:\\Windows\\explorer.exe");
    Load();
    OpenSheet(187, "Prc_DocOtherProc");
    PSHEETWORK work = UiGetSheetWork(sheetCore_->Ctx());
    ASSERT_TRUE(Enabled(2263));
    const INT before = SheetWork_GetExcelJobCtrl(work);
    ui_->Check(page_, 2263, before == 0);
    EXPECT_EQ(SheetWork_GetExcelJobCtrl(work), before == 0 ? 1 : 0);
    // The user's printer key exists once the user has used the printer (SetExcelJobCtrl writes into it).
    WCHAR path[PRINTERKEY_PATH_CHARS] = {};
    ASSERT_TRUE(Udc_MakeUserPrinterKeyPath(admin_, u"ORVANTE", path));
    const std::u16string key(path);
    EXPECT_EQ(key.rfind(u"Software\\ORVANTE\\", 0), 0u) << std::string(key.begin(), key.end());
    HKEY created = nullptr;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &created, nullptr),
        ERROR_SUCCESS);
    RegCloseKey(created);
    Notify(PSN_APPLY);
    DWORD value = 7, cb = sizeof(value), type = 0;
    HKEY hKey = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &hKey), ERROR_SUCCESS);
    ASSERT_EQ(RegQueryValueExW(hKey, u"ExcelJobCtrl", nullptr, &type, reinterpret_cast<BYTE*>(&value), &cb),
              ERROR_SUCCESS);
    RegCloseKey(hKey);
    EXPECT_EQ(cb, 4u);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(value, static_cast<DWORD>(before == 0 ? 1 : 0));
}

// Every tip text the tooltip windows of the process hold.
std::vector<std::u16string> AllTips() {
    std::vector<std::u16string> tips;
    for (HWND tip = FindWindowExW(nullptr, nullptr, TOOLTIPS_CLASSW, nullptr); tip;
         tip = FindWindowExW(nullptr, tip, TOOLTIPS_CLASSW, nullptr)) {
        const LRESULT n = SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; i++) {
            TTTOOLINFOW ti{};
            ti.cbSize = sizeof(ti);
            if (!SendMessageW(tip, TTM_ENUMTOOLSW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&ti)))
                continue;
            WCHAR text[1024] = {};
            ti.lpszText = text;
            SendMessageW(tip, TTM_GETTEXTW, 1024, reinterpret_cast<LPARAM>(&ti));
            tips.emplace_back(text);
        }
    }
    return tips;
}

// The switch the user sets on the Other page in the shell is what the rules read in the spreadsheet program:
// with it on, the Basics page of the same sheet shows the copies stop icon (2260) with the tip that the
// program's job control sets the copies; with it off, no icon and no such tip.
TEST_F(QualityPageTest, TheExcelSwitchSetOnTheOtherPageGivesTheSpreadsheetsCopiesTheirTip) {
    const std::u16string tip = u"The number of copies is set by the spreadsheet program's job control.";
    // The shipped rules beside the library: the stop icons are shown by their evaluation.
    ASSERT_TRUE(testkit::CopyHostFile(testkit::DriverDir() + "/WDRX7T_C.XPD", folder_ + "/WDRX7T_C.XPD"));
    Load();
    for (bool on : {false, true}) {
        SCOPED_TRACE(on ? "switch on" : "switch off");
        Machine().Set("image", "C:\\Windows\\explorer.exe");
        OpenSheet(187, "Prc_DocOtherProc");
        ASSERT_TRUE(Enabled(2263));
        if (Checked(2263) != on)
            ui_->Check(page_, 2263, on);
        ASSERT_EQ(SheetWork_GetExcelJobCtrl(UiGetSheetWork(sheetCore_->Ctx())), on ? 1 : 0);
        DestroyWindow(plain_);
        DestroyWindow(sheet_);
        plain_ = sheet_ = nullptr;
        Machine().Set("image", "C:\\Program Files\\Office\\EXCEL.EXE");
        OpenPage(100, "Prc_DocPaper1Proc");
        RedrawWindow(sheet_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        // A stop icon that no rule shows is drawn away to no size.
        RECT icon{};
        GetWindowRect(GetDlgItem(page_, 2260), &icon);
        EXPECT_EQ(Visible(2260) && icon.right > icon.left, on);
        const auto tips = AllTips();
        const bool found = std::any_of(tips.begin(), tips.end(), [&](const std::u16string& t) {
            return t.find(tip) != std::u16string::npos;
        });
        EXPECT_EQ(found, on);
        DestroyWindow(sheet_);
        sheet_ = nullptr;
    }
}

TEST_F(QualityPageTest, TheExcelSwitchIsFixedInsideAnApplication) {
    Machine().Set("image", "C:\\Program Files\\Office\\EXCEL.EXE");
    Load();
    OpenSheet(187, "Prc_DocOtherProc");
    EXPECT_FALSE(Enabled(2263));
}

// On its own page a check box keeps its whole caption however long (it is cut only on My Tab).
TEST_F(QualityPageTest, OnItsOwnPageALongCaptionStaysWhole) {
    const std::string caption = "Rectangle Output Mode Control For Thin Lines And Boxes(&R)";
    ASSERT_TRUE(ustart::CompileShippedWithAll(
        folder_, {{"entry RectOutMode \"Rect Out Mode Control\"", "entry RectOutMode \"" + caption + "\""}}));
    Load();
    OpenSheet(187, "Prc_DocOtherProc");
    WCHAR text[96] = {};
    GetDlgItemTextW(page_, 2527, text, 96);
    EXPECT_EQ(std::u16string(text), std::u16string(caption.begin(), caption.end()));
}

// Notification (1218) and the spreadsheet switch (2263) mark only the page; the other check boxes also
// untitle the selected preset.
TEST_F(QualityPageTest, NotificationAndTheExcelSwitchMarkOnlyThePageTheOtherBoxesAlsoUntitleThePreset) {
    Machine().Set("image", "C:\\Windows\\explorer.exe");
    Load();
    const struct {
        INT id;
        bool untitles;
    } cases[] = {{1218, false}, {2263, false}, {2527, true}, {2261, true}};
    const BYTE preset = Dev()->nPresetKind;
    ASSERT_NE(preset, 3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        POEMDEV p = Dev();
        p->nPresetKind = preset; // as the preset's own settings after an untitling case
        OpenSheet(187, "Prc_DocOtherProc");
        ASSERT_FALSE(ApplyEnabled());
        ASSERT_TRUE(Enabled(c.id));
        const bool was = Checked(c.id);
        ui_->Check(page_, c.id, !was);
        ui_->Pump();
        EXPECT_NE(Checked(c.id), was);
        EXPECT_TRUE(ApplyEnabled());
        EXPECT_EQ(p->nPresetKind, c.untitles ? 3 : preset);
        DestroyWindow(plain_);
        DestroyWindow(sheet_);
        plain_ = sheet_ = nullptr;
    }
}

// Default puts the spreadsheet switch back to the printer's default only in the shell, and that alone marks
// the page without untitling the preset; inside an application the switch stays.
TEST_F(QualityPageTest, DefaultPutsTheExcelSwitchBackOnlyInTheShell) {
    Load();
    const INT def = GetDefaultExcelJobCtrl(admin_, GetCmnDcData());
    for (bool shell : {true, false}) {
        SCOPED_TRACE(shell ? "explorer" : "application");
        Machine().Set("image", shell ? "C:\\Windows\\explorer.exe" : "C:\\Program Files\\Office\\EXCEL.EXE");
        OpenSheet(187, "Prc_DocOtherProc");
        POEMDEV p = Dev();
        const BYTE preset = p->nPresetKind;
        PSHEETWORK work = UiGetSheetWork(sheetCore_->Ctx());
        const INT other = def == 0 ? 1 : 0;
        SheetWork_SetExcelJobCtrl(work, other);
        ASSERT_FALSE(ApplyEnabled());
        SendMessageW(page_, WM_COMMAND, MAKEWPARAM(1032, BN_CLICKED), 0);
        EXPECT_EQ(SheetWork_GetExcelJobCtrl(work), shell ? def : other);
        if (shell) {
            EXPECT_EQ(Checked(2263), def != 0);
        }
        EXPECT_EQ(ApplyEnabled(), shell);
        EXPECT_EQ(p->nPresetKind, preset);
        DestroyWindow(plain_);
        DestroyWindow(sheet_);
        plain_ = sheet_ = nullptr;
    }
}

TEST_F(QualityPageTest, TheVersionDialogListsThePartsWithAlignedValues) {
    Load();
    OpenSheet(187, "Prc_DocOtherProc");
    std::string why;
    ui_->Script(186, {[&](testkit::Ui& ui, HWND d) {
                    WCHAR text[400] = {};
                    GetDlgItemTextW(d, 2227, text, 400);
                    EXPECT_EQ(std::u16string(text),
                              u"Core Module\t: 2.05.167-0.12a\r\nSub Module\t: 1.0.0.0\r\n"
                              u"Description File\t: 6.6.6.6." +
                                  std::u16string(szCstVersion));
                    GetDlgItemTextW(d, 1170, text, 400);
                    EXPECT_EQ(std::u16string(text).rfind(u"Driver Version ", 0), 0u);
                    GetDlgItemTextW(d, 2265, text, 400);
                    EXPECT_EQ(std::u16string(text), u"Close");
                    EXPECT_TRUE(testkit::Ui::MatchesGolden(ui.WindowPicture(d),
                                                           USTART_GOLDEN_DIR "/version_186.png", &why))
                        << why;
                }},
                2265);
    SendMessageW(page_, WM_COMMAND, MAKEWPARAM(1865, BN_CLICKED), 0);
    EXPECT_EQ(ui_->OpenedTemplates(), (std::vector<int>{186}));
}

// The Version page (106) on the UI core record: its texts from the page's table; with a device-dependent
// library beside it whose dialog procedure takes the page's messages, the page leaves them to it and its
// controls keep the template's texts.
// Labels of 4, 3 and 11 characters give the list a tab stop of 4 x 11 + 4 = 48 dialog units: each value
// (its ": ") starts at that stop from the edit's text origin, whatever the width of its label.
TEST_F(QualityPageTest, TheVersionListsValuesStartAtTheTabStopOfItsLongestLabel) {
    std::vector<std::pair<std::string, std::string>> edits;
    for (const auto& [key, from, to] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"Version_Core", "Core Module", "Core"},
             {"Version_Sub", "Sub Module", "Sub"},
             {"Version_XPD", "Description File", "Description"}})
        for (int source = 0; source < 2; source++) // the model's entry, then the UI text's
            edits.push_back({"entry " + key + " \"" + from + "\"", "entry " + key + " \"" + to + "\""});
    Load(edits);
    OpenSheet(187, "Prc_DocOtherProc");
    ui_->Script(186, {[&](testkit::Ui& ui, HWND d) {
                    HWND edit = GetDlgItem(d, 2227);
                    ASSERT_NE(edit, nullptr);
                    WCHAR text[400] = {};
                    GetWindowTextW(edit, text, 400);
                    ASSERT_EQ(std::u16string(text).rfind(
                                  u"Core\t: 2.05.167-0.12a\r\nSub\t: 1.0.0.0\r\nDescription\t: ", 0),
                              0u);
                    RECT stop{0, 0, 48, 0};
                    MapDialogRect(d, &stop);
                    // The edit's text origin in the picture of the dialog's window: its client area, less
                    // one.
                    RECT window{};
                    GetWindowRect(d, &window);
                    POINT origin{0, 0};
                    ClientToScreen(edit, &origin);
                    const int x0 = origin.x - window.left + 1, y0 = origin.y - window.top;
                    const testkit::Picture picture = ui.WindowPicture(d);
                    HDC dc = GetDC(edit);
                    HGDIOBJ old =
                        SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(edit, WM_GETFONT, 0, 0)));
                    TEXTMETRICW tm{};
                    GetTextMetricsW(dc, &tm);
                    const char16_t* labels[] = {u"Core", u"Sub", u"Description"};
                    for (int line = 0; line < 3; line++) {
                        SIZE label{};
                        GetTextExtentPoint32W(dc, labels[line], lstrlenW(labels[line]), &label);
                        ASSERT_LT(label.cx + 2, stop.right);
                        // The first dark column after the label is the value's colon, at the stop.
                        int first = -1;
                        for (int x = x0 + label.cx + 2; x < x0 + stop.right + 8 && first < 0; x++)
                            for (int y = y0 + line * tm.tmHeight; y < y0 + (line + 1) * tm.tmHeight; y++) {
                                const COLORREF c = picture.At(x, y);
                                if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 200) {
                                    first = x;
                                    break;
                                }
                            }
                        EXPECT_GE(first, x0 + stop.right) << "line " << line;
                        EXPECT_LE(first, x0 + stop.right + 2) << "line " << line;
                    }
                    SelectObject(dc, old);
                    ReleaseDC(edit, dc);
                }},
                2265);
    SendMessageW(page_, WM_COMMAND, MAKEWPARAM(1865, BN_CLICKED), 0);
    EXPECT_EQ(ui_->OpenedTemplates(), (std::vector<int>{186}));
}

TEST_F(QualityPageTest, TheVersionPageFillsItsTextsUnlessTheDeviceLibraryTakesItsMessages) {
    for (bool taken : {false, true}) {
        SCOPED_TRACE(taken ? "taken" : "own");
        if (taken) {
            DestroyWindow(sheet_);
            sheet_ = nullptr;
            FreeLibrary(templates_);
            FreeLibrary(probe_);
            templates_ = probe_ = nullptr;
            ASSERT_TRUE(testkit::CopyHostFile(testkit::TestLibDir() + "/ustart_ddtake/WDRX7T_D.DLL",
                                              folder_ + "/WDRX7T_D.DLL"));
        }
        Load();
        OpenPage(106, "Prc_DocVersionProc");
        WCHAR text[400] = {};
        GetDlgItemTextW(page_, 1170, text, 400);
        EXPECT_EQ(std::u16string(text).rfind(u"Driver Version ", 0) == 0, !taken)
            << std::string(text, text + 20);
        GetDlgItemTextW(page_, 2227, text, 400);
        EXPECT_EQ(std::u16string(text).find(u"Core Module\t: ") == 0, !taken);
    }
}

// ---- Pictures -------------------------------------------------------------------------------------------

TEST_F(QualityPageTest, PicturesOfThePageAndItsDialogs) {
    Load();
    OpenSheet();
    std::string why;
    EXPECT_TRUE(testkit::Ui::MatchesGolden(ui_->WindowPicture(sheet_),
                                           USTART_GOLDEN_DIR "/quality_default.png", &why))
        << why;
    ui_->Select(page_, 1833, 3); // Black and White
    ui_->Pump();
    EXPECT_TRUE(
        testkit::Ui::MatchesGolden(ui_->WindowPicture(sheet_), USTART_GOLDEN_DIR "/quality_mono.png", &why))
        << why;
    ui_->Script(197, {[&](testkit::Ui& ui, HWND d) {
                    EXPECT_TRUE(testkit::Ui::MatchesGolden(ui.WindowPicture(d),
                                                           USTART_GOLDEN_DIR "/coloradjust_197.png", &why))
                        << why;
                }},
                IDCANCEL);
    SendMessageW(page_, WM_COMMAND, MAKEWPARAM(1295, BN_CLICKED), 0);
    Dev()->nColorMatch = 7;
    ui_->Script(129, {[&](testkit::Ui& ui, HWND d) {
                    EXPECT_TRUE(testkit::Ui::MatchesGolden(ui.WindowPicture(d),
                                                           USTART_GOLDEN_DIR "/icm_129.png", &why))
                        << why;
                }},
                IDCANCEL);
    SendMessageW(page_, WM_COMMAND, MAKEWPARAM(1007, BN_CLICKED), 0);
    ui_->Script(121, {[&](testkit::Ui& ui, HWND d) {
                    EXPECT_TRUE(testkit::Ui::MatchesGolden(ui.WindowPicture(d),
                                                           USTART_GOLDEN_DIR "/fontsetting_121.png", &why))
                        << why;
                }},
                IDCANCEL);
    SendMessageW(page_, WM_COMMAND, MAKEWPARAM(1301, BN_CLICKED), 0);
}

TEST_F(QualityPageTest, PicturesOfTheOtherPage) {
    Load();
    Dev()->nEmailNotify = 1;
    OpenSheet(187, "Prc_DocOtherProc");
    std::string why;
    EXPECT_TRUE(
        testkit::Ui::MatchesGolden(ui_->WindowPicture(sheet_), USTART_GOLDEN_DIR "/other_email.png", &why))
        << why;
}

// A monochrome model of the printer (its driver's name ends with "Mono"): the colour-mode controls are shown
// disabled whatever the description offers, and the two-colour stop icon is hidden.
TEST_F(QualityPageTest, PictureOfTheMonoDriversPage) {
    testkit::PrinterSetup mono;
    mono.printerName = u"ORVANTE Q8450N Mono";
    mono.driverName = u"ORVANTE Q8450N Mono";
    mono.driverDir = testkit::MakeStandInDriver(Machine().Root() + "/mono-driver", mono);
    std::string message;
    ASSERT_EQ(testkit::InstallPrinter(mono, &message), 0u) << message;
    const std::u16string queue = testkit::QueueNameOf(mono);
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(queue.c_str()), &printer, nullptr));
    sheetCore_->record.Put<HANDLE>(UDCCTX_PRINTER_HANDLE, printer);
    Load();
    OpenSheet();
    for (INT id : {1832, 1833, 1834, 1835})
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page_, id))) << id;
    EXPECT_FALSE(Visible(2220));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page_, 1013))) << "the resolution stays the user's";
    std::string why;
    EXPECT_TRUE(testkit::Ui::MatchesGolden(ui_->WindowPicture(sheet_),
                                           USTART_GOLDEN_DIR "/quality_monodriver.png", &why))
        << why;
    DestroyWindow(sheet_);
    sheet_ = nullptr;
    ClosePrinter(printer);
}

// A model without e-mail notification: its check box, address and stop icon are hidden and the controls below
// them move up into their place.
TEST_F(QualityPageTest, PictureOfTheOtherPageWithoutEmail) {
    Load({{"pair EmailNotify \"Enable\"", "pair EmailNotify \"Disable\""}});
    OpenSheet(187, "Prc_DocOtherProc");
    for (INT id : {1218, 1880, 2501})
        EXPECT_FALSE(Visible(id)) << id;
    EXPECT_TRUE(Visible(2527));
    EXPECT_LT(Page(2527).top, Plain(2527).top) << "rectangle output moves up";
    std::string why;
    EXPECT_TRUE(
        testkit::Ui::MatchesGolden(ui_->WindowPicture(sheet_), USTART_GOLDEN_DIR "/other_noemail.png", &why))
        << why;
}

// ---- Bad input ------------------------------------------------------------------------------------------

TEST_F(QualityFuzzReplay, KeptInputsAndTheirVariationsFillAndStoreCleanly) {
    Load();
    defaults_ = *Dev();
    std::mt19937 random(48); // the same variations every run
    const size_t count = testkit::ReplayCorpus(USTART_QUALITY_CORPUS, [&](const uint8_t* data, size_t size) {
        std::vector<uint8_t> v(data, data + size);
        int failed = One(v);
        for (int round = 0; failed == 0 && round < 1 && !v.empty(); round++) {
            for (int k = 0; k < 24; k++)
                v[random() % v.size()] = static_cast<uint8_t>(random());
            failed = One(v);
        }
        return failed;
    });
    EXPECT_GE(count, 4u);
    EXPECT_EQ(opened_, runs_) << "Font Setting opened for every input";
}

} // namespace
