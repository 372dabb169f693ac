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

// The longest text the shipped size lists start with, "Same as Paper Size", fits the closed field of the
// Output Size list beside its drop-down button: the text's extent in the list's font and the item's
// indent of a few pixels are no wider than the field inside its frame, less the button.
TEST_F(BasicPageTest, TheOutputSizeListShowsItsWholeDefaultText) {
    OpenSheet();
    HWND list = GetDlgItem(page_, 1040);
    ASSERT_NE(list, nullptr);
    const LRESULT sel = SendMessageW(list, CB_GETCURSEL, 0, 0);
    ASSERT_GE(sel, 0);
    std::u16string text(static_cast<size_t>(SendMessageW(list, CB_GETLBTEXTLEN, sel, 0)) + 1, u'\0');
    text.resize(
        static_cast<size_t>(SendMessageW(list, CB_GETLBTEXT, sel, reinterpret_cast<LPARAM>(text.data()))));
    ASSERT_EQ(text, u"Same as Paper Size");
    HDC dc = GetDC(list);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(list, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(list, dc);
    RECT client{};
    GetClientRect(list, &client);
    const LONG room = client.right - client.left - 2 * 2 - GetSystemMetrics(SM_CXVSCROLL);
    EXPECT_LE(size.cx + 8, room) << "the text needs " << size.cx << " pixels";
}

} // namespace
