// The copy-guard colour and density dialog as the composite-method page opens it, on a model whose density
// rule runs from -3 to +3 (the shipped description with that rule changed): the value labels from the
// description's formats, numbers outside the rule or a lone minus sign stored nowhere, OK refused with
// message 94 and the rule's range, Cancel after a slider move; pictured.
#include "page_sheet_fixture.hpp"

#include <drvdefaults.h>
#include <drvrecords.h>

#include <commctrl.h>

#include <string>
#include <utility>
#include <vector>

#include <winplat/user.hpp>

namespace {

// Runs dialog 2090 under a UI script and looks at its controls and at the settings record while
// the dialog is still open. SetUp compiles the changed description, loads the probe module, fills
// the core record and opens the page, in that order. Run then queues a test's actions before it
// opens the dialog. The actions copy what they see into locals, which the test compares after Run
// has returned. Dialog and test share the record behind Dev(), so a move shows there at once and
// Cancel has to undo it.
std::u16string TextOf(HWND d, int id) {
    char16_t t[128] = {};
    GetDlgItemTextW(d, id, t, 128);
    return t;
}

// Replaces only the first "%d", so a text with two numbers is filled by nesting: the inner call
// puts -3 in the first place, the outer one 3 in the second. A text without the mark comes back
// unchanged.
std::u16string Format(std::u16string f, int n) {
    const size_t at = f.find(u"%d");
    if (at != std::u16string::npos) {
        const std::string v = std::to_string(n);
        f.replace(at, 2, std::u16string(v.begin(), v.end()));
    }
    return f;
}

class CpAdjustDialogTest : public ustart::PageSheetTest {
protected:
    void SetUp() override {
        PageSheetTest::SetUp();
        // The density rule keeps its length of 1 to 2 characters, which still leaves room for
        // "-3".
        ASSERT_TRUE(ustart::CompileShippedWithAll(
            folder_,
            {{"pair CopyProtect \"Driver\"\n  pair CopyProtect_DlgType \"DriverTYPE3\"",
              "pair CopyProtect \"Enable\"\n  pair CopyProtect_DlgType \"TYPE1\""},
             {"section CPE_CP_Density\n  values lengthkind=102 minlength=1 maxlength=2 min=-1 max=2",
              "section CPE_CP_Density\n  values lengthkind=102 minlength=1 maxlength=2 min=-3 max=3"}}));
        LoadProbe();
        MakeCoreRecord();
        ASSERT_NE(GetDefaultOEMDev(probe_, GetCmnDcData(), CoreDev(), admin_), nullptr);
        // A value that no test enters, so a restored 1 cannot be mistaken for a stored -2, -3 or
        // 3.
        CoreDev()->nCPE_CP_Density = 1;
        OpenPage(190, "Prc_DocWOProc");
    }
    POEMDEV Dev() { return CoreDev(); }
    // Gives back what the probe's export returns, or -1 when the export is not found.
    INT_PTR Run(std::vector<testkit::UiAction> actions, int end) {
        typedef INT_PTR(WINAPI * PFN_OPEN)(INT, BYTE, HWND, LPCPROPSHEETPAGEW);
        auto open = reinterpret_cast<PFN_OPEN>(GetProcAddress(probe_, "Probe_OpenStampDialog"));
        EXPECT_NE(open, nullptr);
        // EXPECT_NE only records the failure, so this return keeps the null pointer from being
        // called.
        if (!open)
            return -1;
        ui_->Script(2090, std::move(actions), end);
        return open(2090, 0, page_, sheetCore_->Ctx());
    }
    ustart::SourceText src_;
};

TEST_F(CpAdjustDialogTest, TheLabelsShowTheRulesRangeThroughTheDescriptionsFormats) {
    std::u16string light, dark, low, high;
    Run({[&](testkit::Ui& ui, HWND d) {
            light = TextOf(d, 2097);
            dark = TextOf(d, 2098);
            low = TextOf(d, 2120);
            high = TextOf(d, 2121);
            EXPECT_TRUE(ui.SaveWindowPng(d, std::string(USTART_PICTURE_DIR) + "/copyprotect_2090.png"));
        }},
        IDCANCEL);
    EXPECT_EQ(light, Format(src_.Text("Dlg_CPE_CP_ColorSetting", "CPE_CP_Density_Light"), -3));
    EXPECT_EQ(dark, Format(src_.Text("Dlg_CPE_CP_ColorSetting", "CPE_CP_Density_Dark"), 3));
    // Contrast still runs from -2 to 2, because SetUp widens the density rule alone.
    EXPECT_EQ(low, Format(src_.Text("Dlg_CPE_CP_ColorSetting", "CPE_CP_Contrast_Min"), -2));
    EXPECT_EQ(high, Format(src_.Text("Dlg_CPE_CP_ColorSetting", "CPE_CP_Contrast_Max"), 2));
}

TEST_F(CpAdjustDialogTest, NumbersOutsideTheRuleAndALoneMinusStoreNothingAndOkShowsMessage94) {
    winplat::user::ClearMessageBoxes();
    struct Seen {
        SHORT stored;
        LRESULT thumb;
    };
    std::vector<Seen> seen;
    bool refused = false;
    Run({[&](testkit::Ui& ui, HWND d) {
            // A valid number comes first, so that the two bad inputs have a stored -2 to leave
            // alone.
            ui.SetText(d, 2095, u"-2");
            seen.push_back({Dev()->nCPE_CP_Density, SendDlgItemMessageW(d, 2094, TBM_GETPOS, 0, 0)});
            ui.SetText(d, 2095, u"5");
            seen.push_back({Dev()->nCPE_CP_Density, SendDlgItemMessageW(d, 2094, TBM_GETPOS, 0, 0)});
            ui.SetText(d, 2095, u"-");
            seen.push_back({Dev()->nCPE_CP_Density, SendDlgItemMessageW(d, 2094, TBM_GETPOS, 0, 0)});
            // The edit still holds the lone minus here, so OK has nothing valid to accept.
            ui.ClickItem(d, IDOK);
            refused = IsWindowVisible(d) != FALSE;
        }},
        IDCANCEL);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].stored, -2);
    EXPECT_EQ(seen[0].thumb, -2);
    EXPECT_EQ(seen[1].stored, -2) << "5 lies outside -3 to 3";
    EXPECT_EQ(seen[1].thumb, -2);
    EXPECT_EQ(seen[2].stored, -2);
    EXPECT_TRUE(refused);
    const auto boxes = winplat::user::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(Format(Format(src_.Text("MessageStr", "MSG_094"), -3), 3)),
              std::u16string::npos);
    EXPECT_EQ(Dev()->nCPE_CP_Density, 1) << "Cancel puts the opening value back";
}

TEST_F(CpAdjustDialogTest, CancelAfterASliderMoveRestoresTheDensityAndOkKeepsIt) {
    SHORT during = 0;
    Run({[&](testkit::Ui&, HWND d) {
            // TBM_SETPOS moves the thumb without telling the parent, so the scroll message is sent
            // by hand.
            SendDlgItemMessageW(d, 2094, TBM_SETPOS, TRUE, -3);
            // MAKEWPARAM keeps the low 16 bits: -3 travels as 0xFFFD and is -3 again when read as
            // a signed short.
            SendMessageW(d, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, -3),
                         reinterpret_cast<LPARAM>(GetDlgItem(d, 2094)));
            during = Dev()->nCPE_CP_Density;
        }},
        IDCANCEL);
    EXPECT_EQ(during, -3);
    EXPECT_EQ(Dev()->nCPE_CP_Density, 1);
    EXPECT_EQ(Run({[&](testkit::Ui&, HWND d) {
                      SendDlgItemMessageW(d, 2094, TBM_SETPOS, TRUE, 3);
                      SendMessageW(d, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, 3),
                                   reinterpret_cast<LPARAM>(GetDlgItem(d, 2094)));
                  }},
                  IDOK),
              1);
    EXPECT_EQ(Dev()->nCPE_CP_Density, 3);
}

// On a printer whose driver is the monochrome form ("… Mono") the colour label and list are disabled; the
// density and contrast stay. The colour printer offers the colour.
TEST_F(CpAdjustDialogTest, AMonoDriverDisablesTheColourAndKeepsTheSliders) {
    // Opens the dialog anew on each call, so it reflects the printer handle the record holds at
    // that moment.
    auto states = [&] {
        std::vector<bool> v;
        Run({[&](testkit::Ui&, HWND d) {
                for (int id : {2091, 2092, 2094, 2095, 2100})
                    v.push_back(IsWindowEnabled(GetDlgItem(d, id)) != FALSE);
            }},
            IDCANCEL);
        return v;
    };
    EXPECT_EQ(states(), std::vector<bool>(5, true));
    HANDLE mono = AddPrinter(u"ORVANTE Q8450N Mono", u"ORVANTE Q8450N PCL XL Mono");
    ASSERT_NE(mono, nullptr);
    sheetCore_->record.Put<HANDLE>(UDCCTX_PRINTER_HANDLE, mono);
    EXPECT_EQ(states(), (std::vector<bool>{false, false, true, true, true}));
    sheetCore_->record.Put<HANDLE>(UDCCTX_PRINTER_HANDLE, admin_);
}

} // namespace
