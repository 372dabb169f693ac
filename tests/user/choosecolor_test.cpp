// The colour chooser as the kit answers it: the scripted colour comes back in rgbResult, Cancel leaves
// rgbResult and the custom colours alone, and malformed requests fail with their common-dialog error.
#include "ui_fixture.hpp"

#include <commdlg.h>

#include <winplat/comdlg.hpp>

namespace {

// Googletest builds a new fixture object for each test, so custom_ starts as sixteen white entries
// every time and an edit in one test cannot reach the next.
class ChooseColorTest : public testkit::MachineTest {
protected:
    // The request points at custom_ itself, so what the chooser writes there shows up in the
    // fixture's array without copying back.
    CHOOSECOLORW Request(COLORREF initial) {
        CHOOSECOLORW cc{};
        cc.lStructSize = sizeof(cc);
        cc.rgbResult = initial;
        cc.lpCustColors = custom_;
        cc.Flags = CC_RGBINIT;
        return cc;
    }
    COLORREF custom_[16] = {0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF,
                            0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF,
                            0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF};
};

TEST_F(ChooseColorTest, AScriptedColourIsReturnedAndCancelChangesNothing) {
    testkit::Ui ui;
    // Answers are used in call order: the first call gets the colour, the second gets nullopt,
    // which means Cancel.
    ui.AnswerColorChoosers({RGB(10, 20, 30), std::nullopt});
    CHOOSECOLORW cc = Request(RGB(255, 0, 0));
    EXPECT_TRUE(ChooseColorW(&cc));
    EXPECT_EQ(cc.rgbResult, RGB(10, 20, 30));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    // The start colour differs from the first answer, so a leftover RGB(10, 20, 30) would be
    // noticed.
    CHOOSECOLORW cancelled = Request(RGB(1, 2, 3));
    EXPECT_FALSE(ChooseColorW(&cancelled));
    EXPECT_EQ(cancelled.rgbResult, RGB(1, 2, 3));
    EXPECT_EQ(CommDlgExtendedError(), 0u) << "Cancel is no error";
    EXPECT_EQ(custom_[0], 0x00FFFFFFu);
    const auto asked = winplat::comdlg::ColorRequests();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].initial, RGB(255, 0, 0)) << "CC_RGBINIT starts at rgbResult";
    EXPECT_EQ(asked[0].flags, static_cast<DWORD>(CC_RGBINIT));
    EXPECT_EQ(asked[1].custom[15], 0x00FFFFFFu);
}

TEST_F(ChooseColorTest, EditedCustomColoursStayInTheCallersArray) {
    winplat::comdlg::SetColorAnswer([](const winplat::comdlg::ColorRequest& r) {
        winplat::comdlg::ColorAnswer a;
        a.color = RGB(0, 128, 0);
        // Starting from the request's own colours means only entry 3 differs, becoming 0x00008000.
        a.custom = r.custom;
        (*a.custom)[3] = RGB(0, 128, 0);
        return std::optional<winplat::comdlg::ColorAnswer>(a);
    });
    CHOOSECOLORW cc = Request(0);
    EXPECT_TRUE(ChooseColorW(&cc));
    EXPECT_EQ(custom_[3], RGB(0, 128, 0));
    // The callback was installed without a Ui object, so the test removes it itself.
    winplat::comdlg::SetColorAnswer({});
}

TEST_F(ChooseColorTest, MalformedRequestsFailWithTheirError) {
    testkit::Ui ui;
    // With answers waiting, a FALSE below comes from the malformed request and not from a missing
    // answer.
    ui.AnswerColorChoosers({RGB(1, 1, 1), RGB(1, 1, 1)});
    CHOOSECOLORW cc = Request(0);
    // The structure takes 72 bytes in a 64-bit build and 36 in a 32-bit one, so 40 matches
    // neither.
    cc.lStructSize = 40;
    EXPECT_FALSE(ChooseColorW(&cc));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
    // Rebuilding restores the right size, leaving the null array as the sole defect.
    cc = Request(0);
    cc.lpCustColors = nullptr;
    EXPECT_FALSE(ChooseColorW(&cc));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_INITIALIZATION));
    EXPECT_FALSE(ChooseColorW(nullptr));
    EXPECT_TRUE(winplat::comdlg::ColorRequests().empty()) << "nothing was shown";
}

TEST_F(ChooseColorTest, WithoutAnAnswerTheChooserIsCancelled) {
    winplat::comdlg::SetColorAnswer({});
    CHOOSECOLORW cc = Request(RGB(9, 9, 9));
    EXPECT_FALSE(ChooseColorW(&cc));
    EXPECT_EQ(cc.rgbResult, RGB(9, 9, 9));
}

} // namespace
