// The control kit on real controls of the layer: the special results of the up-down wrappers, enabling
// without showing, the owner-drawn items' coordinates and raster operations under the GDI recorder, the
// check-box images against the bands of their bitmaps, and the hit tests and repaint guards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include <commctrl.h>

#include <testkit/fixture.hpp>
#include <testkit/gdi.hpp>
#include <testkit/machine.hpp>
#include <testkit/ui.hpp>

#include "../devmode/sheet_fixture.hpp"
#include "framework/uidlgctl.h"
#include "framework/uisheetwork.h"
#include "startup/startup_internal.h"
#include "startup/uniglobals.h"

namespace {

using sheettest::CoreSheet;

LRESULT CALLBACK ParentProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(h, msg, wParam, lParam);
}

class UiDlgCtlTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        ui_ = std::make_unique<testkit::Ui>([](const std::string& s) { ADD_FAILURE() << s; });
        // The up-down, trackbar and list-view classes must be registered before Child can create
        // them by class name.
        INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_UPDOWN_CLASS | ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES};
        InitCommonControlsEx(&icc);
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = u"UiDlgCtlTestParent";
        // TearDown does not unregister the class, so a later test in the same process may find it
        // there already. The result is not checked; the assertion on dlg_ covers both cases.
        RegisterClassExW(&wc);
        // A popup without a frame: client (0, 0) is screen (100, 50), which the hit-test points
        // further down rely on.
        dlg_ = CreateWindowExW(0, u"UiDlgCtlTestParent", u"", WS_POPUP | WS_VISIBLE, 100, 50, 400, 300,
                               nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(dlg_, nullptr);
    }
    void TearDown() override {
        DestroyWindow(dlg_);
        ui_.reset();
        if (imgModule_ != nullptr) {
            // The global handle is cleared before the library is freed, or it would go on naming
            // an unloaded module.
            SetImgResInst(nullptr);
            FreeLibrary(imgModule_);
        }
        MachineTest::TearDown();
    }
    // Coordinates are relative to the client area of dlg_. For a child window the menu argument
    // carries the control id. A style of 0 gives a hidden control, since WS_VISIBLE comes from the
    // default argument alone.
    HWND Child(LPCWSTR cls, INT id, INT x, INT y, INT w, INT h, DWORD style = WS_VISIBLE) {
        return CreateWindowExW(0, cls, u"", WS_CHILD | style, x, y, w, h, dlg_,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }
    void LoadImageLibrary() {
        imgModule_ = LoadLibraryW(testkit::WinPath(testkit::DriverDir() + "/WDRX7T_R.DLL").c_str());
        ASSERT_NE(imgModule_, nullptr);
        SetImgResInst(imgModule_);
    }
    std::unique_ptr<testkit::Ui> ui_;
    HWND dlg_ = nullptr;
    HMODULE imgModule_ = nullptr;
};

TEST_F(UiDlgCtlTest, UpDownWrappersKeepTheirSpecialResults) {
    ASSERT_NE(Child(UPDOWN_CLASSW, 1100, 0, 0, 16, 20), nullptr);
    // The upper limit comes first, then the lower one. It must reach past 32,767 so that the
    // control accepts 40,000, which has its top bit set in 16 bits.
    DlgSetUpDownRange32(dlg_, 1100, 65535, 0);
    EXPECT_EQ(DlgSetUpDownPos32(dlg_, 1100, 40000), 0);
    // At 40,000 the read gives the low 16 bits unsigned, and the previous position comes back from a set
    // sign-extended from 16 bits.
    EXPECT_EQ(DlgGetUpDownPos(dlg_, 1100), 40000);
    // 40,000 is 0x9C40; taken as a signed 16-bit value it is 40000 - 65536 = -25536. The next set
    // returns a plain 100, as small values read the same both ways.
    EXPECT_EQ(DlgSetUpDownPos(dlg_, 1100, 100), 40000 - 65536);
    EXPECT_EQ(DlgSetUpDownPos(dlg_, 1100, 200), 100);
    // The range packs the upper limit low, the lower one high.
    DlgSetUpDownRange(dlg_, 1100, 50, 10);
    // Read with the raw message, so that the packing is checked apart from the wrappers: low word
    // 50 and high word 10 make 0x000A0032.
    DWORD range = static_cast<DWORD>(SendDlgItemMessageW(dlg_, 1100, UDM_GETRANGE, 0, 0));
    EXPECT_EQ(LOWORD(range), 50);
    EXPECT_EQ(HIWORD(range), 10);

    ui_->ClearLog();
    // Base 10 is the control's default. The wrapper still returns the base in force, but a set to
    // the same value must leave no UDM_SETBASE in the log.
    EXPECT_EQ(DlgSetUpDownBase(dlg_, 1100, 10), 10);
    std::vector<std::string> log = ui_->Log(GetDlgItem(dlg_, 1100));
    for (const std::string& line : log)
        EXPECT_EQ(line.find("UDM_SETBASE"), std::string::npos) << line;
    EXPECT_EQ(DlgSetUpDownBase(dlg_, 1100, 16), 10);
    EXPECT_EQ(DlgSetUpDownBase(dlg_, 1100, 10), 16);
    // A missing control: the message goes nowhere.
    EXPECT_EQ(DlgGetComboSel(dlg_, 4242), 0);
}

TEST_F(UiDlgCtlTest, ComboSelectionIsCbErrWithoutOneAndTrackbarRangesPack) {
    ASSERT_NE(Child(u"COMBOBOX", 1001, 0, 0, 100, 100, WS_VISIBLE | CBS_DROPDOWNLIST), nullptr);
    EXPECT_EQ(DlgGetComboSel(dlg_, 1001), CB_ERR);
    EXPECT_EQ(DlgAddComboString(dlg_, 1001, 77, u"a"), 0);
    // Inserting at 0 moves "a" to index 1, so selecting 1 must read back "a"; without CBS_SORT the
    // list keeps this order.
    EXPECT_EQ(DlgInsertComboString(dlg_, 1001, 0, u"b"), 0);
    DlgSetComboSel(dlg_, 1001, 1);
    WCHAR text[8] = {};
    DlgGetComboText(dlg_, 1001, static_cast<INT>(DlgGetComboSel(dlg_, 1001)), text);
    EXPECT_EQ(std::u16string(text), u"a");

    ASSERT_NE(Child(TRACKBAR_CLASSW, 1002, 0, 120, 200, 30), nullptr);
    DlgSetTrackbarRange(dlg_, 1002, -5, 20);
    // A negative lower limit survives the 16-bit packing: -5 comes back, not 65531.
    EXPECT_EQ(SendDlgItemMessageW(dlg_, 1002, TBM_GETRANGEMIN, 0, 0), -5);
    EXPECT_EQ(SendDlgItemMessageW(dlg_, 1002, TBM_GETRANGEMAX, 0, 0), 20);
}

TEST_F(UiDlgCtlTest, EnablingNeverShowsAHiddenControlAndShowingEnables) {
    HWND hidden = Child(u"BUTTON", 1010, 0, 0, 50, 20, 0);
    HWND shown = Child(u"BUTTON", 1011, 0, 30, 50, 20);
    EnableWindow(shown, FALSE);
    // The hidden button was created without WS_DISABLED and so began enabled, yet after this call
    // with TRUE it must be disabled. The resulting state is the requested one and the visible one
    // combined, not the request alone.
    DlgEnableVisibleItem(dlg_, 1010, TRUE);
    EXPECT_FALSE(IsWindowVisible(hidden));
    EXPECT_FALSE(IsWindowEnabled(hidden));
    DlgEnableVisibleItem(dlg_, 1011, TRUE);
    EXPECT_TRUE(IsWindowEnabled(shown));
    DlgEnableVisibleItem(dlg_, 1011, FALSE);
    EXPECT_FALSE(IsWindowEnabled(shown));
    EXPECT_TRUE(IsWindowVisible(shown));
    DlgShowItem(dlg_, 1010, TRUE);
    EXPECT_TRUE(IsWindowVisible(hidden));
    EXPECT_TRUE(IsWindowEnabled(hidden));
    DlgShowItem(dlg_, 1010, FALSE);
    EXPECT_FALSE(IsWindowVisible(hidden));
    EXPECT_FALSE(IsWindowEnabled(hidden));
    DlgShowItem(dlg_, 4242, TRUE); // missing: ignored
    DlgShowWindow(nullptr, TRUE);
}

// An item of 40 pixels at (10, 100) on a memory DC.
struct Item {
    HDC dc = CreateCompatibleDC(nullptr);
    // A new memory DC holds a monochrome bitmap of one pixel, so drawing needs a larger one that
    // covers the item's coordinates and has the screen's colours.
    HBITMAP bitmap = CreateCompatibleBitmap(GetDC(nullptr), 300, 200);
    DRAWITEMSTRUCT dis{};
    Item(UINT type, UINT state) {
        SelectObject(dc, bitmap);
        dis.CtlType = type;
        dis.itemState = state;
        dis.hDC = dc;
        dis.rcItem = {10, 100, 250, 140};
    }
    ~Item() {
        // The DC goes first: a bitmap cannot be deleted while it is selected into a DC.
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
};

TEST_F(UiDlgCtlTest, OwnerDrawnItemsDrawAtTheirCoordinatesInTheirRasterOrder) {
    LoadImageLibrary();
    // The low word is the horizontal base unit of the system font; the expected x positions are
    // built from halves of it.
    const INT b = LOWORD(GetDialogBaseUnits());
    // Runs draw under a fresh recorder and keeps, in call order, the calls that begin with prefix,
    // DrawIconEx or ExtTextOutW. A result of 0 from rfind(x, 0) means that the string starts with
    // x.
    auto calls = [](const std::function<void()>& draw, const char* prefix) {
        testkit::GdiRecording rec;
        draw();
        std::vector<std::string> out;
        for (const std::string& c : rec.Calls()) {
            if (c.rfind(prefix, 0) == 0 || c.rfind("DrawIconEx", 0) == 0 || c.rfind("ExtTextOutW", 0) == 0)
                out.push_back(c);
        }
        return out;
    };
    auto has = [](const std::vector<std::string>& v, const std::string& prefix) {
        for (const std::string& c : v) {
            if (c.rfind(prefix, 0) == 0)
                return true;
        }
        return false;
    };
    Item item(ODT_COMBOBOX, 0);
    // Icon id 0xFFFF: no icon and no icon column; mask first (SRCAND 0x8800c6), then the picture
    // (SRCINVERT 0x660046).
    auto plain = calls([&] { DlgDrawItemBitmapText(&item.dis, 10034, 10035, 1, u"x"); }, "StretchBlt");
    ASSERT_GE(plain.size(), 3u);
    EXPECT_FALSE(has(plain, "DrawIconEx"));
    char expect[96];
    // The picture is centred vertically, 100 + (40 - 32) / 2 = 104, and starts half a base unit in
    // from the item's left edge at 10.
    snprintf(expect, sizeof(expect), "StretchBlt(%d,%d,32,32,", 10 + b / 2, 104);
    EXPECT_EQ(plain[0].rfind(expect, 0), 0u) << plain[0];
    EXPECT_NE(plain[0].find("0x8800c6"), std::string::npos) << plain[0];
    EXPECT_NE(plain[1].find("0x660046"), std::string::npos) << plain[1];
    // Icon id 0: no icon, but the icon column shifts picture and text.
    auto zero =
        calls([&] { DlgDrawItemIconBitmapText(&item.dis, 0, 10034, 10035, 0, u"x", 32, 32); }, "StretchBlt");
    EXPECT_FALSE(has(zero, "DrawIconEx"));
    // The icon column adds another half base unit and 16 pixels to the picture's x, although no
    // icon is drawn.
    snprintf(expect, sizeof(expect), "StretchBlt(%d,%d,32,32,", 10 + b / 2 + b / 2 + 16, 104);
    EXPECT_TRUE(has(zero, expect)) << (zero.empty() ? "" : zero[0]);
    // IDI_WARNING: the system icon at half a base unit, as large as the picture.
    auto warn = calls([&] { DlgDrawItemIconBitmapText(&item.dis, 32515, 10034, 10035, 0, u"x", 24, 32); },
                      "StretchBlt");
    // The icon is 24 pixels high here, so centring gives 100 + (40 - 24) / 2 = 108.
    snprintf(expect, sizeof(expect), "DrawIconEx(%d,%d,24,24", 10 + b / 2, 108);
    EXPECT_TRUE(has(warn, expect)) << (warn.empty() ? "" : warn[0]);
    // Without a mask the picture is drawn with SRCAND alone; the masked form then draws nothing but text.
    auto nomask = calls([&] { DlgDrawItemBitmapText(&item.dis, 10034, 4242, 0, u"x"); }, "StretchBlt");
    ASSERT_FALSE(nomask.empty());
    EXPECT_NE(nomask[0].find("0x8800c6"), std::string::npos);
    auto blits = [](const std::vector<std::string>& v) {
        return std::count_if(v.begin(), v.end(),
                             [](const std::string& c) { return c.rfind("StretchBlt", 0) == 0; });
    };
    EXPECT_EQ(blits(nomask), 1);
    auto masked =
        calls([&] { DlgDrawItemMaskedBitmapText(&item.dis, 10034, 4242, 0, u"x", 0, 0); }, "StretchBlt");
    EXPECT_FALSE(has(masked, "StretchBlt"));
    EXPECT_TRUE(has(masked, "ExtTextOutW"));
    auto layered = calls([&] { DlgDrawItemMaskedBitmapText(&item.dis, 10034, 10035, 0, u"x", 10034, 10035); },
                         "StretchBlt");
    EXPECT_EQ(blits(layered), 4);

    // The icon-and-text form: 20 pixels in, or 4 on a combo box's edit part without an icon.
    Item edit(ODT_COMBOBOX, ODS_COMBOBOXEDIT);
    auto e0 = calls([&] { DlgDrawItemIconText(&edit.dis, 0, u"t"); }, "ExtTextOutW");
    ASSERT_FALSE(e0.empty());
    // 14 is the left edge 10 plus the 4 of the edit part; 101 is one pixel below the top. With an
    // icon the text starts at 10 + 20 = 30 instead.
    EXPECT_EQ(e0.back().rfind("ExtTextOutW(14,101", 0), 0u) << e0.back();
    auto e1 = calls([&] { DlgDrawItemIconText(&edit.dis, 32515, u"t"); }, "ExtTextOutW");
    EXPECT_TRUE(has(e1, "DrawIconEx(10,100,40,40"));
    EXPECT_TRUE(has(e1, "ExtTextOutW(30,101"));
    EXPECT_EQ(DlgDrawItemIconTextEx(&edit.dis, 0, nullptr), TRUE);
}

TEST_F(UiDlgCtlTest, ItemBackgroundsTakeTheColourOfTheirState) {
    // The disabled state changes the colour for a combo box alone: selected and disabled gives
    // COLOR_INACTIVECAPTION there, but COLOR_HIGHLIGHT in a list box.
    struct Case {
        UINT type, state;
        INT colour;
    } cases[] = {
        {ODT_COMBOBOX, ODS_SELECTED, COLOR_HIGHLIGHT},
        {ODT_COMBOBOX, ODS_SELECTED | ODS_DISABLED, COLOR_INACTIVECAPTION},
        {ODT_COMBOBOX, 0, COLOR_WINDOW},
        {ODT_COMBOBOX, ODS_DISABLED, COLOR_BTNFACE},
        {ODT_LISTBOX, ODS_DISABLED, COLOR_WINDOW},
        {ODT_LISTBOX, ODS_SELECTED | ODS_DISABLED, COLOR_HIGHLIGHT},
    };
    for (const Case& c : cases) {
        Item item(c.type, c.state);
        // -2 shrinks the item rectangle (10, 100, 250, 140) to (12, 102, 248, 138), so pixel (12,
        // 102) is the first one filled and (11, 101) lies outside.
        DlgFillItemBackground(&item.dis, -2);
        EXPECT_EQ(GetPixel(item.dc, 12, 102), GetSysColor(c.colour)) << c.type << "/" << c.state;
        EXPECT_NE(GetPixel(item.dc, 11, 101), GetSysColor(c.colour)) << "inflated by -2";
    }
}

TEST_F(UiDlgCtlTest, CheckImagesAreTheBandsOfTheirBitmaps) {
    LoadImageLibrary();
    HIMAGELIST list = UiCreateCheckImageList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(ImageList_GetImageCount(list), 3);
    HBITMAP pictures = LoadBitmapW(imgModule_, MAKEINTRESOURCEW(10034));
    HBITMAP masks = LoadBitmapW(imgModule_, MAKEINTRESOURCEW(10035));
    ASSERT_NE(pictures, nullptr);
    HDC pic = CreateCompatibleDC(nullptr), mask = CreateCompatibleDC(nullptr),
        out = CreateCompatibleDC(nullptr);
    SelectObject(pic, pictures);
    SelectObject(mask, masks);
    HBITMAP canvas = CreateCompatibleBitmap(GetDC(nullptr), 15, 15);
    SelectObject(out, canvas);
    // Painted under each image before it is drawn; it must show through wherever the mask is
    // transparent.
    const COLORREF background = RGB(200, 0, 0);
    for (int i = 0; i < 3; i++) {
        HBRUSH brush = CreateSolidBrush(background);
        RECT all{0, 0, 15, 15};
        FillRect(out, &all, brush);
        DeleteObject(brush);
        ASSERT_TRUE(ImageList_Draw(list, i, out, 0, 0, ILD_NORMAL));
        int differences = 0;
        for (int y = 0; y < 15; y++) {
            for (int x = 0; x < 15; x++) {
                // White in the mask means transparent. The three images lie one below the other in
                // bands of 15 rows: row 4 of image 2 is row 15 * 2 + 4 = 34 of the bitmaps.
                COLORREF want = GetPixel(mask, x, 15 * i + y) == RGB(255, 255, 255)
                                    ? background
                                    : GetPixel(pic, x, 15 * i + y);
                differences += GetPixel(out, x, y) != want;
            }
        }
        EXPECT_EQ(differences, 0) << "image " << i;
    }
    DeleteDC(pic);
    DeleteDC(mask);
    DeleteDC(out);
    DeleteObject(canvas);
    DeleteObject(pictures);
    DeleteObject(masks);
    ImageList_Destroy(list);
    // Without the image library the list is there, empty.
    SetImgResInst(nullptr);
    HIMAGELIST empty = UiCreateCheckImageList();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(empty), 0);
    ImageList_Destroy(empty);
}

TEST_F(UiDlgCtlTest, HitTestsFindListedControlsAndTheViewButtons) {
    HWND a = Child(u"BUTTON", 1130, 10, 10, 40, 20);
    HWND c = Child(u"BUTTON", 1201, 60, 10, 40, 20);
    ASSERT_TRUE(a && c);
    CoreSheet core;
    SetWindowLongPtrW(dlg_, DWLP_USER, reinterpret_cast<LONG_PTR>(core.Ctx()));
    // Client (70, 15) is screen (170, 65) in the window at (100, 50).
    const LPARAM onSecond = MAKELPARAM(170, 65), onNothing = MAKELPARAM(300, 250);
    EXPECT_EQ(UiViewButtonFromPoint(dlg_, dlg_, onSecond), c);
    // Without a button under the point the window passed second comes back unchanged, here the
    // dialog and on the next line a.
    EXPECT_EQ(UiViewButtonFromPoint(dlg_, dlg_, onNothing), dlg_);
    EXPECT_EQ(UiViewButtonFromPoint(dlg_, a, onNothing), a);
    // The 0 ends the list, so 1130 behind it must not be found.
    const INT ids[] = {1201, 0, 1130};
    EXPECT_TRUE(DlgHitTestItems(dlg_, c, onNothing, ids));
    EXPECT_FALSE(DlgHitTestItems(dlg_, a, onNothing, ids)); // listed after the end
    EXPECT_TRUE(DlgHitTestItems(dlg_, dlg_, onSecond, ids));
    // Screen (120, 65) is client (20, 15), which lies on button 1130, behind the end of the list.
    EXPECT_FALSE(DlgHitTestItems(dlg_, dlg_, MAKELPARAM(120, 65), ids));
}

TEST_F(UiDlgCtlTest, HintRefreshWaitsOnlyForEnterInAModalDialogOfMyTab) {
    CoreSheet core;
    PSHEETWORK work = UiGetSheetWork(core.Ctx());
    // The refresh is refused when three conditions meet: a My Tab record, bModal set and Enter
    // held. The key is down from the start, so each step below adds or takes away one condition.
    testkit::Ui::Hold(VK_RETURN, true);
    EXPECT_EQ(UiHintRefreshAllowed(dlg_, core.Ctx()), 1); // no record
    MYTABSTATE state{};
    SheetWork_SetMyTabState(work, &state);
    EXPECT_EQ(UiHintRefreshAllowed(dlg_, core.Ctx()), 1);
    state.bModal = 1;
    EXPECT_EQ(UiHintRefreshAllowed(dlg_, core.Ctx()), 0);
    testkit::Ui::Hold(VK_RETURN, false);
    EXPECT_EQ(UiHintRefreshAllowed(dlg_, core.Ctx()), 1);
}

TEST_F(UiDlgCtlTest, AnOverlayFormNameIsTakenOnlyWithTheSameLocation) {
    // 1568 is the list whose selection counts, 1563 is a second list searched as well, and 1572
    // holds the name to be tested.
    HWND list = Child(WC_LISTVIEWW, 1568, 0, 0, 300, 100, WS_VISIBLE | LVS_REPORT);
    HWND other = Child(WC_LISTVIEWW, 1563, 0, 110, 300, 100, WS_VISIBLE | LVS_REPORT);
    Child(u"EDIT", 1572, 0, 220, 200, 20);
    for (HWND lv : {list, other}) {
        for (int col = 0; col < 3; col++) {
            LVCOLUMNW column{};
            column.mask = LVCF_WIDTH;
            column.cx = 80;
            SendMessageW(lv, LVM_INSERTCOLUMNW, col, reinterpret_cast<LPARAM>(&column));
        }
    }
    // Inserts the row with its name, then sets the location as the text of subitem 2 through the
    // same LVITEMW; column 1 stays empty.
    auto add = [](HWND lv, int row, const char16_t* name, const char16_t* location) {
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = row;
        item.pszText = const_cast<LPWSTR>(name);
        SendMessageW(lv, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        item.iSubItem = 2;
        item.pszText = const_cast<LPWSTR>(location);
        SendMessageW(lv, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
    };
    add(list, 0, u"Form A", u"PC");
    add(list, 1, u"Form B", u"Printer");
    add(other, 0, u"Shared", u"PC");
    SetDlgItemTextW(dlg_, 1572, u"form b");
    EXPECT_EQ(DlgOvlFormNameIsNew(dlg_), 1); // nothing selected
    LVITEMW select{};
    select.stateMask = select.state = LVIS_SELECTED;
    SendMessageW(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&select));
    EXPECT_EQ(DlgOvlFormNameIsNew(dlg_), 1); // "Form B" lies in another location
    SetDlgItemTextW(dlg_, 1572, u"SHARED");
    // "Shared" is in the other list with location PC, the location of the selected "Form A", and
    // the comparison ignores case, so the name is taken.
    EXPECT_EQ(DlgOvlFormNameIsNew(dlg_), 0);
    SetDlgItemTextW(dlg_, 1572, u"Form A");
    EXPECT_EQ(DlgOvlFormNameIsNew(dlg_), 1); // the selected item itself
}

TEST_F(UiDlgCtlTest, PlacementHelpersAndTheRepaintExclusion) {
    // Centred on the desktop's client area by integer halves.
    RECT desk{}, rc{};
    GetClientRect(GetDesktopWindow(), &desk);
    UiCenterWindowOnDesktop(dlg_);
    GetWindowRect(dlg_, &rc);
    EXPECT_EQ(rc.left, (desk.left + desk.right) / 2 - 400 / 2);
    EXPECT_EQ(rc.top, (desk.top + desk.bottom) / 2 - 300 / 2);
    EXPECT_EQ(rc.right - rc.left, 400);

    // The label's centre under the thumb at position 0; its top and size stay.
    HWND track = Child(TRACKBAR_CLASSW, 1002, 20, 120, 200, 30);
    HWND label = Child(u"STATIC", 1003, 5, 160, 41, 12);
    DlgSetTrackbarRange(dlg_, 1002, 0, 10);
    // Starts from 7, so that the position 0 checked below has to come from
    // DlgAlignToTrackbarThumb.
    DlgSetTrackbarPos(dlg_, 1002, 7);
    DlgAlignToTrackbarThumb(dlg_, 0, 1002, 1003);
    EXPECT_EQ(SendMessageW(track, TBM_GETPOS, 0, 0), 0);
    RECT thumb{};
    SendMessageW(track, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    RECT lr{};
    GetWindowRect(label, &lr);
    POINT topLeft{lr.left, lr.top};
    ScreenToClient(dlg_, &topLeft);
    // The thumb rectangle is in trackbar coordinates, hence the 20 of the trackbar's own x. Both
    // halves round up: the odd label width 41 gives (41 + 1) / 2 = 21.
    EXPECT_EQ(topLeft.x, 20 + thumb.left + (thumb.right - thumb.left + 1) / 2 - (41 + 1) / 2);
    EXPECT_EQ(topLeft.y, 160);
    EXPECT_EQ(lr.right - lr.left, 41);

    // The control's rectangle leaves the update region of the dialog, or of the root window while pages are
    // hosted on My Tab.
    HWND child = CreateWindowExW(0, u"UiDlgCtlTestParent", u"", WS_CHILD | WS_VISIBLE, 30, 40, 200, 100, dlg_,
                                 nullptr, nullptr, nullptr);
    HWND button = CreateWindowExW(0, u"BUTTON", u"", WS_CHILD | WS_VISIBLE, 10, 10, 50, 20, child,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(1201)), nullptr, nullptr);
    ASSERT_TRUE(child && button);
    // Lets the first paints run, so that the update regions begin empty and hold just what the
    // test invalidates.
    ui_->Pump();
    CoreSheet core;
    PSHEETWORK work = UiGetSheetWork(core.Ctx());
    // The same button in two coordinate systems: (10, 10) to (60, 30) in child and, moved by the
    // child's origin (30, 40), (40, 50) to (90, 70) in dlg_.
    RECT inChild{10, 10, 60, 30}, inRoot{40, 50, 90, 70}, update{};
    InvalidateRect(child, &inChild, FALSE);
    UiValidateCtrlRect(work, child, 1201);
    EXPECT_FALSE(GetUpdateRect(child, &update, FALSE));
    MYTABSTATE state{};
    state.dwMarker = MYTAB_MARKER;
    SheetWork_SetMyTabState(work, &state);
    InvalidateRect(dlg_, &inRoot, FALSE);
    InvalidateRect(child, &inChild, FALSE);
    UiValidateCtrlRect(work, child, 1201);
    EXPECT_FALSE(GetUpdateRect(dlg_, &update, FALSE));
    // With the marker set the exclusion goes to the root window; the child's own region must stay
    // invalid, which tells the two targets apart.
    EXPECT_TRUE(GetUpdateRect(child, &update, FALSE));
    UiValidateCtrlRect(work, child, 4242); // a missing control: nothing
}

} // namespace
