// Pictures of the Basics page and the User Defined Paper dialog in the states a user meets (the goldens in
// golden/ were looked at when they were made): the defaults, landscape with manual zoom, a sheet without
// permission, and the dialog in millimetres and in inches.
#include "basic_page_fixture.hpp"

namespace {

using basictest::BasicPageTest;

void ExpectGolden(const testkit::Picture& picture, const char* name) {
    std::string why;
    EXPECT_TRUE(testkit::Ui::MatchesGolden(picture, std::string(USTART_GOLDEN_DIR) + "/" + name, &why))
        << name << ": " << why;
}

TEST_F(BasicPageTest, PicturesOfThePageInItsStates) {
    OpenSheet();
    ExpectGolden(ui_->WindowPicture(sheet_), "basic_default.png");
    ui_->ClickItem(page_, 1023);
    ui_->ClickItem(page_, 1228);
    ui_->TypeInto(page_, 1033, u"75");
    ExpectGolden(ui_->WindowPicture(sheet_), "basic_landscape_manual.png");
    DestroyWindow(sheet_);
    sheet_ = nullptr;
    sheetCore_->record.Put<DWORD>(UDCCTX_MAY_CHANGE, 0);
    OpenSheet();
    ExpectGolden(ui_->WindowPicture(sheet_), "basic_nopermission.png");
}

TEST_F(BasicPageTest, PicturesOfTheUserDefinedPaperDialogInMillimetresAndInches) {
    OpenSheet();
    ui_->Script(151, {[&](testkit::Ui& ui, HWND d) {
                    ExpectGolden(ui.WindowPicture(d), "userpaper_mm.png");
                    ui.ClickItem(d, 1241);
                    ExpectGolden(ui.WindowPicture(d), "userpaper_inch.png");
                }},
                IDCANCEL);
    const INT n = static_cast<INT>(SendDlgItemMessageW(page_, 1000, CB_GETCOUNT, 0, 0));
    ui_->Select(page_, 1000, n - 1);
    EXPECT_EQ(ui_->OpenedTemplates(), std::vector<int>{151});
}

} // namespace
