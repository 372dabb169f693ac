// The simple copy-protect editor as the Q8450N's description opens it from the Watermark/Overlay page's Edit
// button: its stamp and pattern lists in the description's order, what OK stores, Cancel, Default and a sheet
// that may not change the settings; pictured. Expected texts come from the description's sources.
#include "page_sheet_fixture.hpp"

#include <drvdefaults.h>
#include <drvrecords.h>

#include <cstring>
#include <string>
#include <vector>

#include <udccontext.h>

namespace {

// Rows come back in the order the list shows them, so a comparison with expected texts checks
// order as well as content. CB_GETLBTEXT is not told the buffer's size: a row must fit in 63
// characters and its terminator. A count of 0 or CB_ERR (-1) gives an empty vector.
std::vector<std::u16string> Items(HWND d, int id) {
    std::vector<std::u16string> out;
    const int n = static_cast<int>(SendDlgItemMessageW(d, id, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; i++) {
        char16_t t[64] = {};
        SendDlgItemMessageW(d, id, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(t));
        out.push_back(t);
    }
    return out;
}

std::u16string TextOf(HWND d, int id) {
    char16_t t[128] = {};
    GetDlgItemTextW(d, id, t, 128);
    return t;
}

// CB_GETCURSEL gives the zero-based row, or CB_ERR (-1) with nothing selected. Callers start their
// variables at -2, so an action that was not run cannot pass for an empty selection.
int Selected(HWND d, int id) {
    return static_cast<int>(SendDlgItemMessageW(d, id, CB_GETCURSEL, 0, 0));
}

class CpSimpleDialogTest : public ustart::PageSheetTest {
protected:
    // The probe library and the core record must exist before GetDefaultOEMDev can fill CoreDev().
    // The page is not opened here, so a test can still change the settings or the sheet's rights
    // before it calls Open.
    void SetUp() override {
        PageSheetTest::SetUp();
        LoadProbe();
        MakeCoreRecord();
        ASSERT_NE(GetDefaultOEMDev(probe_, GetCmnDcData(), CoreDev(), admin_), nullptr);
        CoreDev()->bCopyProtect = 1;
    }
    void Open() { OpenPage(190, "Prc_DocWOProc"); }
    // Returns a copy, so a snapshot taken before the editor runs is not touched by what the editor
    // writes.
    std::vector<BYTE> Bytes() {
        const BYTE* p = reinterpret_cast<const BYTE*>(CoreDev());
        return std::vector<BYTE>(p, p + OEMDEV_SIZE);
    }
    // The editor from the page's Edit button, with the actions in it and the button that ends it.
    void RunEditor(std::vector<testkit::UiAction> actions, int end) {
        // A failed ASSERT leaves only this helper, not the calling test. The script is set before
        // the click because the actions have to be waiting when the editor opens.
        ASSERT_TRUE(Enabled(1166));
        ui_->Script(198, std::move(actions), end);
        ui_->ClickItem(page_, 1166);
        ui_->Pump();
        EXPECT_EQ(ui_->OpenedTemplates().back(), 198);
    }
    std::vector<std::u16string> Texts(const std::string& section, const std::vector<std::string>& keys) {
        std::vector<std::u16string> out;
        for (const std::string& k : keys)
            out.push_back(src_.Text(section, k));
        return out;
    }
    ustart::SourceText src_;
};

TEST_F(CpSimpleDialogTest, ListsInTheDescriptionsOrderAndOkStoresStampThreeAndPatternFive) {
    Open();
    std::vector<std::u16string> stamps, patterns, labels;
    std::u16string caption;
    // The actions run while the editor is open and copy what they read into the test's locals,
    // since the controls cannot be asked once the button has ended the dialog.
    RunEditor({[&](testkit::Ui& ui, HWND d) {
                  stamps = Items(d, 2129);
                  patterns = Items(d, 2155);
                  labels = {TextOf(d, 2367), TextOf(d, 2154)};
                  char16_t t[128] = {};
                  GetWindowTextW(d, t, 128);
                  caption = t;
                  // Rows count from 0 and stored values from 1: row 2 is stamp 3 and row 4 is
                  // pattern 5.
                  ui.Select(d, 2129, 2);
                  ui.Select(d, 2155, 4);
              }},
              IDOK);
    EXPECT_EQ(stamps, Texts("CPDE_String",
                            {"CPDE_String1", "CPDE_String2", "CPDE_String3", "CPDE_String4", "CPDE_String5",
                             "CPDE_String6", "CPDE_String7", "CPDE_String8", "CPDE_Custom"}));
    std::vector<std::string> patternKeys;
    for (int i = 1; i <= 8; i++)
        patternKeys.push_back("CPDE_Pattern" + std::to_string(i));
    EXPECT_EQ(patterns, Texts("CPDE_Pattern", patternKeys));
    EXPECT_EQ(caption, src_.Text("Dlg_CopyProtectEdit", "Dlg_CopyProtectEdit"));
    EXPECT_EQ(labels, (std::vector<std::u16string>{src_.Text("Dlg_CopyProtectEdit", "CPE_String"),
                                                   src_.Text("Dlg_CopyProtectEdit", "CPE_CP_Pattern")}));
    EXPECT_EQ(CoreDev()->nStampType, 0);
    EXPECT_EQ(CoreDev()->nFixedStamp, 3);
    EXPECT_EQ(CoreDev()->nBackPattern, 5);
    EXPECT_TRUE(ApplyEnabled());
}

TEST_F(CpSimpleDialogTest, TheStoredStampAndPatternAreSelectedAndOneTheListsLackSelectsNothing) {
    // The custom text is stored as 100, not as its row number plus one: 100 selects row 8, while
    // pattern 7 follows the plain rule and selects row 6.
    CoreDev()->nStampType = 0;
    CoreDev()->nFixedStamp = 100;
    CoreDev()->nBackPattern = 7;
    Open();
    int stamp = -2, pattern = -2, unknownStamp = -2, unknownPattern = -2;
    RunEditor({[&](testkit::Ui&, HWND d) {
                  stamp = Selected(d, 2129);
                  pattern = Selected(d, 2155);
              }},
              IDCANCEL);
    EXPECT_EQ(stamp, 8) << "the custom text, the ninth row";
    EXPECT_EQ(pattern, 6);
    // A machine stamp (there is none on this model) and a pattern out of range: nothing selected, and OK
    // keeps the fields as they were.
    CoreDev()->nStampType = 1;
    CoreDev()->nRecordStamp = 3;
    CoreDev()->nBackPattern = 9;
    // Taken after the fields are changed, so the later comparison sees only what the editor's OK
    // does.
    const std::vector<BYTE> before = Bytes();
    RunEditor({[&](testkit::Ui&, HWND d) {
                  unknownStamp = Selected(d, 2129);
                  unknownPattern = Selected(d, 2155);
              }},
              IDOK);
    EXPECT_EQ(unknownStamp, -1);
    EXPECT_EQ(unknownPattern, -1);
    // OK marks the preset "Untitled"; every other byte stays.
    std::vector<BYTE> after = Bytes();
    // The one byte expected to change is checked first, then given its old value so that the
    // whole-block comparison covers everything else.
    EXPECT_EQ(after[offsetof(OEMDEV, nPresetKind)], 3);
    after[offsetof(OEMDEV, nPresetKind)] = before[offsetof(OEMDEV, nPresetKind)];
    EXPECT_EQ(after, before);
}

TEST_F(CpSimpleDialogTest, CancelLeavesEveryByteOfTheSettings) {
    Open();
    const std::vector<BYTE> before = Bytes();
    // Selecting, pressing Default (1032) and selecting again gives Cancel several kinds of change
    // to discard.
    RunEditor({[&](testkit::Ui& ui, HWND d) {
                  ui.Select(d, 2129, 5);
                  ui.Select(d, 2155, 2);
                  ui.ClickItem(d, 1032);
                  ui.Select(d, 2129, 7);
              }},
              IDCANCEL);
    // The size is checked first because memcmp reads that many bytes from both blocks.
    ASSERT_EQ(before.size(), 7664u);
    EXPECT_EQ(memcmp(Bytes().data(), before.data(), before.size()), 0);
    EXPECT_FALSE(ApplyEnabled());
}

TEST_F(CpSimpleDialogTest, DefaultTakesTheStampAndPatternOfTheDefaultSettings) {
    OEMDEV defaults{};
    ASSERT_NE(GetDefaultOEMDev(probe_, GetCmnDcData(), &defaults, admin_), nullptr);
    CoreDev()->nFixedStamp = 6;
    CoreDev()->nBackPattern = 8;
    Open();
    int stamp = -2, pattern = -2;
    RunEditor({[&](testkit::Ui& ui, HWND d) {
                  ui.ClickItem(d, 1032);
                  stamp = Selected(d, 2129);
                  pattern = Selected(d, 2155);
              }},
              IDOK);
    EXPECT_EQ(CoreDev()->nFixedStamp, defaults.nFixedStamp);
    EXPECT_EQ(CoreDev()->nBackPattern, defaults.nBackPattern);
    EXPECT_EQ(CoreDev()->nStampType, defaults.nStampType);
    // Row = stored value - 1 holds for the eight ordinary stamps; a default of 100, the custom
    // text, would be row 8 instead.
    EXPECT_EQ(stamp, defaults.nFixedStamp - 1);
    EXPECT_EQ(pattern, defaults.nBackPattern - 1);
}

TEST_F(CpSimpleDialogTest, ASheetThatMayNotChangeTheSettingsDisablesTheLists) {
    // Set before Open so that the page and the editor are both created with the right already
    // withdrawn.
    sheetCore_->record.Put<DWORD>(UDCCTX_MAY_CHANGE, 0);
    Open();
    std::vector<bool> enabled;
    RunEditor({[&](testkit::Ui&, HWND d) {
                  // The labels, both lists and Default (1032) must be disabled; OK (1) and Cancel
                  // (2) must stay usable so that the editor can still be closed.
                  for (int id : {2367, 2129, 2154, 2155, 1032, 1, 2})
                      enabled.push_back(IsWindowEnabled(GetDlgItem(d, id)) != FALSE);
              }},
              IDCANCEL);
    EXPECT_EQ(enabled, (std::vector<bool>{false, false, false, false, false, true, true}));
}

TEST_F(CpSimpleDialogTest, Picture) {
    // Fixed selections keep the picture independent of the model's defaults.
    CoreDev()->nFixedStamp = 5;
    CoreDev()->nBackPattern = 3;
    Open();
    RunEditor({[&](testkit::Ui& ui, HWND d) {
                  EXPECT_TRUE(ui.SaveWindowPng(d, std::string(USTART_PICTURE_DIR) + "/copyprotect_198.png"));
                  std::string why;
                  EXPECT_TRUE(testkit::Ui::MatchesGolden(
                      ui.WindowPicture(d), std::string(USTART_GOLDEN_DIR) + "/copyprotect_198.png", &why))
                      << why;
              }},
              IDCANCEL);
}

} // namespace
