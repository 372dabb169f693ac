// Pictures of dialogs drawn by the layer: both template forms against golden pictures, and probes for
// what a user sees (a check mark, grey text on a disabled button, the dropped list, a message box).
#include "ui_fixture.hpp"

namespace {

// Dialog procedure behind every dialog made by Open. Owner-drawn items get a flat RGB(200, 30, 30)
// fill, a colour the probes can count to tell the owner's drawing from the layer's own. Buttons
// also get a raised edge, sunken while pressed. Answering TRUE to WM_INITDIALOG leaves the initial
// focus to the dialog manager.
INT_PTR CALLBACK DrawingProc(HWND, UINT msg, WPARAM, LPARAM lParam) {
    if (msg == WM_INITDIALOG)
        return TRUE;
    if (msg == WM_DRAWITEM) {
        auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        HBRUSH red = CreateSolidBrush(RGB(200, 30, 30));
        FillRect(d->hDC, &d->rcItem, red);
        DeleteObject(red);
        if (d->CtlType == ODT_BUTTON) {
            RECT r = d->rcItem;
            DrawEdge(d->hDC, &r, (d->itemState & ODS_SELECTED) ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        }
        return TRUE;
    }
    return FALSE;
}

// Counts exact matches only, over a rectangle whose right and bottom are exclusive. The rectangle
// is cut to the picture first, so one that is empty or wholly outside counts 0 instead of reading
// beyond the pixels.
int CountColor(const testkit::Picture& p, RECT r, COLORREF c) {
    int n = 0;
    for (int y = std::max<LONG>(0, r.top); y < std::min<LONG>(p.height, r.bottom); ++y)
        for (int x = std::max<LONG>(0, r.left); x < std::min<LONG>(p.width, r.right); ++x)
            n += p.At(x, y) == c;
    return n;
}

class PictureTest : public UiTest {
protected:
    HWND Open(int id) {
        HWND d = Dialog(id, DrawingProc);
        EXPECT_NE(d, nullptr);
        // A fixed place, set before the dialog is shown; SWP_NOSIZE makes the two zero sizes
        // ignored, so the template's own size stays.
        SetWindowPos(d, nullptr, 40, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        ShowWindow(d, SW_SHOW);
        return d;
    }
    void Fill100(HWND d) {
        for (const char16_t* s : {u"A4 (210 x 297 mm)", u"A3", u"はがき"})
            SendDlgItemMessageW(d, 1005, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        for (const char16_t* s : {u"トレイ 1", u"トレイ 2", u"手差し"})
            SendDlgItemMessageW(d, 1006, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        // Selections are zero-based and need the strings added above: the combo shows its first
        // entry, the list box marks its second.
        SendDlgItemMessageW(d, 1005, CB_SETCURSEL, 0, 0);
        SendDlgItemMessageW(d, 1006, LB_SETCURSEL, 1, 0);
        CheckDlgButton(d, 1001, BST_CHECKED);
        CheckRadioButton(d, 1002, 1003, 1002);
        SetDlgItemTextW(d, 1004, u"12");
    }
    void ExpectGolden(HWND d, const std::string& name) {
        // Saved before the comparison, so the actual picture is on disk to look at when the match
        // fails.
        Kit().SaveWindowPng(d, Picture(name));
        ExpectGoldenPicture(Kit().WindowPicture(d), name);
    }
    // Takes a finished picture instead of a window, because a message box is already gone when its
    // picture is compared.
    static void ExpectGoldenPicture(const testkit::Picture& pic, const std::string& name) {
        std::string why;
        EXPECT_TRUE(testkit::Ui::MatchesGolden(pic, std::string(UI_GOLDEN_DIR) + "/" + name, &why)) << why;
    }
};

TEST_F(PictureTest, ClassicTemplateMatchesItsGoldenPicture) {
    HWND d = Open(100);
    Fill100(d);
    ExpectGolden(d, "dialog100.png");
}

TEST_F(PictureTest, ExtendedTemplateMatchesItsGoldenPicture) {
    HWND d = Open(200);
    SetDlgItemTextW(d, 2001, u"42");
    SetDlgItemTextW(d, 2002, u"secret");
    SetDlgItemTextW(d, 2003, u"固定");
    SetDlgItemTextW(d, 2004, u"複数行の\r\nテキスト");
    SendDlgItemMessageW(d, 2005, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"自動"));
    SendDlgItemMessageW(d, 2005, CB_SETCURSEL, 0, 0);
    // Range 0 to 100, page 20, position 30. With a page of 20 the highest reachable position is
    // 100 - 20 + 1 = 81, so 30 is kept as given.
    SCROLLINFO si{sizeof(si), SIF_ALL, 0, 100, 20, 30, 0};
    SetScrollInfo(GetDlgItem(d, 2007), SB_CTL, &si, TRUE);
    ExpectGolden(d, "dialog200.png");
}

TEST_F(PictureTest, ProbesFindWhatAUserSees) {
    HWND d = Open(100);
    Fill100(d);
    auto pic = Kit().WindowPicture(d);
    // The check mark inside the checked box, none in an unchecked one.
    RECT check = testkit::Ui::PictureRect(GetDlgItem(d, 1001));
    // Nine pixel columns, left + 2 up to left + 10, at the check box's left end. They must stay
    // clear of the black caption, or the count of 0 after unchecking could not hold.
    RECT box{check.left + 2, check.top, check.left + 11, check.bottom};
    EXPECT_GT(CountColor(pic, box, RGB(0, 0, 0)), 10);
    CheckDlgButton(d, 1001, BST_UNCHECKED);
    auto after = Kit().WindowPicture(d);
    EXPECT_EQ(CountColor(after, box, RGB(0, 0, 0)), 0);
    // Grey text on the disabled button, and none on an enabled one.
    // (inside the 3-D edges, whose shadow has the same grey)
    auto face = [](HWND c) {
        RECT r = testkit::Ui::PictureRect(c);
        InflateRect(&r, -3, -3);
        return r;
    };
    EXPECT_GT(CountColor(pic, face(GetDlgItem(d, 1010)), GetSysColor(COLOR_GRAYTEXT)), 5);
    EXPECT_EQ(CountColor(pic, face(GetDlgItem(d, IDCANCEL)), GetSysColor(COLOR_GRAYTEXT)), 0);
    // The owner-drawn button is what its owner drew.
    EXPECT_GT(CountColor(pic, testkit::Ui::PictureRect(GetDlgItem(d, 1009)), RGB(200, 30, 30)), 100);
    // The icon and the bitmap statics show their images.
    RECT icon = testkit::Ui::PictureRect(GetDlgItem(d, 1007));
    EXPECT_EQ(icon.right - icon.left, 32);
    // A 32 x 32 icon has 1024 pixels; fewer in the face colour means that something was drawn over
    // the background.
    EXPECT_LT(CountColor(pic, icon, GetSysColor(COLOR_3DFACE)), 32 * 32);
    // The dropped list lies below its combo on the desktop.
    HWND combo = GetDlgItem(d, 1005);
    RECT r;
    GetClientRect(combo, &r);
    // Five pixels in from the right edge of the client area, to hit the drop-down arrow.
    Kit().ClickAt(combo, POINT{r.right - 5, 5});
    // The dropped list is a window of its own outside the dialog, so it takes the desktop's
    // picture to see it. Screen coordinates from GetWindowRect index that picture directly.
    auto desk = Kit().DesktopPicture();
    Kit().SaveDesktopPng(Picture("desktop_dropped.png"));
    RECT cr;
    GetWindowRect(combo, &cr);
    RECT below{cr.left + 2, cr.bottom + 2, cr.right - 20, cr.bottom + 40};
    EXPECT_GT(CountColor(desk, below, GetSysColor(COLOR_WINDOW)), 200);
    EXPECT_GT(CountColor(desk, below, GetSysColor(COLOR_HIGHLIGHT)), 50); // the selected first item
    Kit().Key(VK_ESCAPE);
}

TEST_F(PictureTest, MessageBoxesShowTextIconAndButtons) {
    testkit::Picture shown;
    HWND box = nullptr;
    // MessageBoxW returns only after the box has closed, so the picture has to be taken from this
    // callback while the box is up. The test for a null box keeps the first one; the two later
    // boxes do not replace its picture.
    Kit().OnOpen([&](HWND d, int id) {
        if (id == -1 && !box) {
            box = d;
            shown = Kit().WindowPicture(d);
            Kit().SaveWindowPng(d, Picture("messagebox.png"));
        }
    });
    HWND owner = CreateWindowExW(0, u"Static", u"o", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 100, 100, nullptr,
                                 nullptr, Module(), nullptr);
    // No answer is queued yet, and IDNO is the button that MB_DEFBUTTON2 makes the default.
    EXPECT_EQ(MessageBoxW(owner, u"用紙サイズが一致しません。続けますか?", u"確認",
                          MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2),
              IDNO);
    ASSERT_GT(shown.width, 0);
    ExpectGoldenPicture(shown, "messagebox.png");
    EXPECT_GT(CountColor(shown, RECT{0, 0, shown.width, shown.height}, RGB(0, 0, 0)), 100);
    EXPECT_FALSE(IsWindow(box));
    // One answer for one box: the "Again?" box takes IDYES, and the last box ends with its only
    // button, OK.
    Kit().AnswerMessageBoxes({IDYES});
    EXPECT_EQ(MessageBoxW(owner, u"Again?", u"Q", MB_YESNO), IDYES);
    EXPECT_EQ(MessageBoxW(owner, u"Done", nullptr, MB_OK | MB_ICONINFORMATION), IDOK);
    auto boxes = Kit().MessageBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].caption, u"確認");
    EXPECT_EQ(boxes[0].result, IDNO);
    EXPECT_EQ(boxes[1].text, u"Again?");
    EXPECT_EQ(boxes[2].flags, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
    // A modal box disables its owner while it is open; the owner must be usable again afterwards.
    EXPECT_TRUE(IsWindowEnabled(owner));
}

// Written by MenuProc and read by the test after the click, to show which control was named and
// which command came back.
HWND g_menuFor = nullptr;
UINT g_chosen = 0;
INT_PTR CALLBACK MenuProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_INITDIALOG)
        return TRUE;
    if (msg == WM_CONTEXTMENU) {
        g_menuFor = reinterpret_cast<HWND>(wParam);
        HMENU menu = CreatePopupMenu();
        AppendMenuW(menu, MF_STRING, 903, u"to right");
        // TPM_RETURNCMD makes the call return the chosen item's identifier instead of sending
        // WM_COMMAND, so the result is known before the menu is destroyed.
        g_chosen = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, dlg, nullptr));
        DestroyMenu(menu);
        return TRUE;
    }
    return FALSE;
}

// A right click on a control reaches the dialog as WM_CONTEXTMENU naming the control.
TEST_F(PictureTest, RightClicksAskForTheContextMenu) {
    HWND d = Dialog(100, MenuProc);
    ShowWindow(d, SW_SHOW);
    // Queued before the click, because the menu is tracked inside MenuProc while the click is
    // being handled.
    Kit().AnswerPopupMenus({903});
    Kit().RightClick(GetDlgItem(d, 1006));
    EXPECT_EQ(g_menuFor, GetDlgItem(d, 1006));
    EXPECT_EQ(g_chosen, 903u);
    DestroyWindow(d);
}

TEST_F(PictureTest, PopupMenusAndTheCursorAreObservable) {
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 902, u"to left");
    Kit().AnswerPopupMenus({902});
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, nullptr, nullptr), 902);
    // The single queued answer was used up by the call before, so this menu closes without a
    // choice, which TPM_RETURNCMD reports as 0.
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, nullptr, nullptr), 0);
    DestroyMenu(menu);
    HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
    SetCursor(wait);
    EXPECT_EQ(GetCursor(), wait);
}

} // namespace
