// The printing preferences of the installed driver (its own UI core, page procedures and device library)
// as a user sees them: My Tab's printer picture after the view toggle, and its Edit button's icon.
#include <winspool.h>

#include <testkit/driver_fixture.hpp>
#include <testkit/gdi.hpp>
#include <testkit/ui.hpp>

#include <commctrl.h>
#include <prsht.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kView = 1235;   // the page view of My Tab
constexpr int kToggle = 1130; // the view toggle
constexpr int kEdit = 811;    // My Tab's Edit button

// The colours the printer picture is drawn in: its white ground, outline, body, units, shading and marks.
const COLORREF kPrinterColours[] = {RGB(255, 255, 255), RGB(64, 64, 64),    RGB(232, 232, 228),
                                    RGB(210, 212, 216), RGB(170, 172, 176), RGB(0, 120, 215)};

bool PrinterColour(COLORREF c) {
    return std::find(std::begin(kPrinterColours), std::end(kPrinterColours), c) != std::end(kPrinterColours);
}

// The opaque pixels of a 16 x 16 icon: drawn on black and on white, the pixels that agree.
struct IconPixels {
    std::vector<COLORREF> colour;
    std::vector<bool> opaque;
};

IconPixels ReadIcon(HICON icon) {
    IconPixels out;
    out.colour.assign(256, 0);
    out.opaque.assign(256, false);
    testkit::Picture on[2];
    for (int k = 0; k < 2; ++k) {
        HDC dc = CreateCompatibleDC(nullptr);
        HDC screen = GetDC(nullptr);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, 16, 16);
        ReleaseDC(nullptr, screen);
        HGDIOBJ old = SelectObject(dc, bitmap);
        RECT all{0, 0, 16, 16};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(k ? WHITE_BRUSH : BLACK_BRUSH)));
        DrawIconEx(dc, 0, 0, icon, 16, 16, 0, nullptr, DI_NORMAL);
        SelectObject(dc, old);
        on[k] = testkit::Snapshot(bitmap);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            COLORREF a = on[0].At(x, y), b = on[1].At(x, y);
            out.opaque[y * 16 + x] = a == b;
            out.colour[y * 16 + x] = a;
        }
    return out;
}

class DriverSheetTest : public testkit::InstalledDriverTest {
protected:
    // The printing preferences, the script run on the sheet when it opens, then Cancel.
    void Preferences(std::vector<testkit::UiAction> actions) {
        ui_->Script(0, std::move(actions), IDCANCEL);
        LONG size = DocumentPropertiesW(nullptr, printer_, name_.data(), nullptr, nullptr, 0);
        ASSERT_GT(size, 0);
        std::vector<BYTE> in(static_cast<size_t>(size)), out(in.size());
        auto* dmIn = reinterpret_cast<PDEVMODEW>(in.data());
        ASSERT_GE(DocumentPropertiesW(nullptr, printer_, name_.data(), dmIn, nullptr, DM_OUT_BUFFER), 0);
        EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, name_.data(),
                                      reinterpret_cast<PDEVMODEW>(out.data()), dmIn,
                                      DM_IN_BUFFER | DM_OUT_BUFFER | DM_IN_PROMPT),
                  IDCANCEL);
    }
    static int TemplateOf(HWND page) {
        auto* psp = reinterpret_cast<LPCPROPSHEETPAGEW>(GetWindowLongPtrW(page, DWLP_USER));
        return psp ? static_cast<int>(reinterpret_cast<ULONG_PTR>(psp->pszTemplate)) : 0;
    }
};

// A click on the view toggle of My Tab, the page shown first: the printer picture takes the whole view at
// once (no paper preview pixel stays, no tab is changed), scaled to the view with its proportions kept and
// centred, and the frame lies on the view's edge.
TEST_F(DriverSheetTest, MyTabsViewToggleShowsThePrinterPictureOverTheWholeView) {
    testkit::Picture before, after;
    RECT view{};
    int page = 0;
    Preferences({[&](testkit::Ui& ui, HWND sheet) {
        HWND myTab = testkit::Ui::CurrentPage(sheet);
        page = TemplateOf(myTab);
        view = testkit::Ui::PictureRect(GetDlgItem(myTab, kView));
        before = ui.WindowPicture(sheet);
        ui.ClickItem(myTab, kToggle);
        after = ui.WindowPicture(sheet);
        ui.SaveWindowPng(sheet, SHEET_PICTURE_DIR "/mytab_printer_view.png");
    }});
    ASSERT_EQ(page, 800);
    ASSERT_GT(view.right - view.left, 100);
    ASSERT_GT(view.bottom - view.top, 100);
    // Inside the frame (2 pixels on each side) only the printer picture's colours, where the paper
    // preview's were before.
    RECT inner{view.left + 2, view.top + 2, view.right - 2, view.bottom - 2};
    int preview = 0, foreign = 0;
    for (int y = inner.top; y < inner.bottom; ++y)
        for (int x = inner.left; x < inner.right; ++x) {
            preview += !PrinterColour(before.At(x, y));
            foreign += !PrinterColour(after.At(x, y));
        }
    EXPECT_GT(preview, (inner.right - inner.left) * (inner.bottom - inner.top) / 2) << "the paper preview";
    EXPECT_EQ(foreign, 0) << "pixels of the paper preview left in the printer picture";
    // The frame: shadow above and left, light below and right, on the control's edge.
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), light = GetSysColor(COLOR_3DLIGHT);
    const int midX = (view.left + view.right) / 2, midY = (view.top + view.bottom) / 2;
    EXPECT_EQ(after.At(midX, view.top), shadow);
    EXPECT_EQ(after.At(midX, view.top + 1), shadow);
    EXPECT_EQ(after.At(view.left, midY), shadow);
    EXPECT_EQ(after.At(midX, view.bottom - 1), light);
    EXPECT_EQ(after.At(view.right - 1, midY), light);
    EXPECT_EQ(after.At(midX, view.top + 2), RGB(255, 255, 255)) << "the picture's ground starts inside";
    // The picture: its 120 x 100 grid scaled into the inner rectangle with its proportions and centred;
    // the printer's body spans columns 24 to 72 and rows 22 to 58 of it.
    const int cw = inner.right - inner.left, ch = inner.bottom - inner.top;
    int gw = cw, gh = ch, gx = inner.left, gy = inner.top;
    if (cw * 100 > ch * 120) {
        gw = ch * 120 / 100;
        gx += (cw - gw) / 2;
    } else {
        gh = cw * 100 / 120;
        gy += (ch - gh) / 2;
    }
    // The body is the outline around the grid's middle column; the options the printer has installed
    // by default (the bypass tray at its left) are drawn beside it.
    const int bodyRow = gy + gh * 40 / 100, middle = gx + gw * 48 / 120;
    int bodyLeft = -1, bodyRight = -1;
    for (int x = middle; x >= inner.left && bodyLeft < 0; --x)
        if (after.At(x, bodyRow) == RGB(64, 64, 64))
            bodyLeft = x;
    for (int x = middle; x < inner.right && bodyRight < 0; ++x)
        if (after.At(x, bodyRow) == RGB(64, 64, 64))
            bodyRight = x;
    EXPECT_NEAR(bodyLeft, gx + gw * 24 / 120, 1);
    EXPECT_NEAR(bodyRight, gx + gw * 72 / 120, 1);
    int bodyTop = -1;
    for (int y = inner.top; y < inner.bottom && bodyTop < 0; ++y)
        if (after.At(gx + gw * 26 / 120, y) == RGB(64, 64, 64))
            bodyTop = y;
    EXPECT_NEAR(bodyTop, gy + gh * 22 / 100, 1);
}

// The Edit button of My Tab is a push button of version 6 of the common controls on this system: the
// page draws it through NM_CUSTOMDRAW with icon 927 at its left, over the button's face.
TEST_F(DriverSheetTest, MyTabsEditButtonShowsItsIcon) {
    testkit::Picture picture;
    RECT edit{};
    HICON icon = nullptr;
    LONG_PTR style = 0;
    Preferences({[&](testkit::Ui& ui, HWND sheet) {
        HWND myTab = testkit::Ui::CurrentPage(sheet);
        HWND button = GetDlgItem(myTab, kEdit);
        ASSERT_NE(button, nullptr);
        style = GetWindowLongPtrW(button, GWL_STYLE);
        edit = testkit::Ui::PictureRect(button);
        icon = static_cast<HICON>(
            LoadImageW(GetModuleHandleW(u"WDRX7T_S.DLL"), MAKEINTRESOURCEW(927), IMAGE_ICON, 16, 16, 0));
        picture = ui.WindowPicture(sheet);
        ui.SaveWindowPng(sheet, SHEET_PICTURE_DIR "/mytab_edit_button.png");
    }});
    EXPECT_EQ(style & BS_TYPEMASK, BS_PUSHBUTTON);
    ASSERT_NE(icon, nullptr);
    IconPixels pixels = ReadIcon(icon);
    DestroyIcon(icon);
    const int x0 = edit.left + 5, y0 = edit.top + (edit.bottom - edit.top - 16) / 2;
    int opaque = 0, matched = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (pixels.opaque[y * 16 + x]) {
                ++opaque;
                matched += picture.At(x0 + x, y0 + y) == pixels.colour[y * 16 + x];
            }
    ASSERT_GT(opaque, 40);
    EXPECT_EQ(matched, opaque);
    // The face around the icon is the button's.
    EXPECT_EQ(picture.At(edit.left + 2, edit.top + 2), GetSysColor(COLOR_3DFACE));
    EXPECT_EQ(picture.At(edit.left + 1, edit.top + 1), GetSysColor(COLOR_3DHILIGHT)); // the raised edge
}

} // namespace

namespace {

std::u16string ListRow(HWND page, int id, int row) {
    WCHAR text[96] = {};
    if (SendDlgItemMessageW(page, id, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0) < 96)
        SendDlgItemMessageW(page, id, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text));
    return text;
}

// The printer's own sheet opened by its administrator.
class AdminDriverSheetTest : public testkit::InstalledDriverTest {
protected:
    AdminDriverSheetTest() : testkit::InstalledDriverTest(PRINTER_ALL_ACCESS) {}
};

} // namespace

// The printer's own sheet: Tray 3 installed on Configure (rows Machine Type, Memory, Tray 2, Tray 3; Tray 1
// has one value) installs Tray 2 with it, and after OK a second opening shows both as stored.
TEST_F(AdminDriverSheetTest, ConfiguresTrayChoiceIsStoredOnOkAndShownByTheNextSheet) {
    std::u16string tray2, tray3;
    int pageTemplate = 0;
    ui_->Script(0, {[&](testkit::Ui& ui, HWND sheet) {
                    HWND page = testkit::Ui::CurrentPage(sheet);
                    ASSERT_NE(page, nullptr);
                    auto* psp = reinterpret_cast<LPCPROPSHEETPAGEW>(GetWindowLongPtrW(page, DWLP_USER));
                    pageTemplate = psp ? static_cast<int>(reinterpret_cast<ULONG_PTR>(psp->pszTemplate)) : 0;
                    ASSERT_EQ(ListRow(page, 1078, 3), u"Tray 3\tNot Installed");
                    ui.Select(page, 1078, 3);
                    ui.Select(page, 1081, 1);
                    tray2 = ListRow(page, 1078, 2);
                }},
                IDOK);
    EXPECT_TRUE(PrinterPropertiesW(nullptr, printer_));
    EXPECT_EQ(pageTemplate, 102);
    EXPECT_EQ(tray2, u"Tray 2\tInstalled");
    ui_->Script(0, {[&](testkit::Ui&, HWND sheet) {
                    HWND page = testkit::Ui::CurrentPage(sheet);
                    ASSERT_NE(page, nullptr);
                    tray2 = ListRow(page, 1078, 2);
                    tray3 = ListRow(page, 1078, 3);
                }},
                IDCANCEL);
    PrinterPropertiesW(nullptr, printer_);
    EXPECT_EQ(tray2, u"Tray 2\tInstalled");
    EXPECT_EQ(tray3, u"Tray 3\tInstalled");
}

// A user without the right to administer the printer sees Configure's values and utility disabled.
TEST_F(DriverSheetTest, ConfigureIsDisabledForAUserWhoMayNotAdministerThePrinter) {
    std::vector<int> enabled;
    bool looked = false;
    ui_->Script(0, {[&](testkit::Ui&, HWND sheet) {
                    HWND page = testkit::Ui::CurrentPage(sheet);
                    ASSERT_NE(page, nullptr);
                    looked = GetDlgItem(page, 1078) != nullptr;
                    for (int id : {1081, 1062, 1858, 1841, 1842})
                        if (IsWindowEnabled(GetDlgItem(page, id)))
                            enabled.push_back(id);
                }},
                IDCANCEL);
    PrinterPropertiesW(nullptr, printer_);
    EXPECT_TRUE(looked);
    EXPECT_TRUE(enabled.empty());
}
