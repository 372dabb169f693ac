// The My Tab edit dialog driven as a user would through the modal launcher, on a My Tab record whose
// arrangement is stored in the current user's key on OK only; and the captions of the joined groups.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <testkit/gdi.hpp>

#include "framework/uidlgbox.h"
#include "framework/uimytabedit.h"
#include "mytab_store_fixture.hpp"

namespace {

using mytabtest::Le32;
using mytabtest::ListTexts;
using mytabtest::TabTexts;

// Points the My Tab record at a group table and an eight-entry layout owned by the fixture, so the
// tests can read what the dialog leaves in them. A dialog test sets a layout, registers a script
// of selections and clicks, and calls Run, which comes back once the script has closed the dialog.
// The script only collects what it sees into locals; the checks follow after Run, on those locals,
// the layout and the stored value. The remaining tests call the caption, ampersand and icon-button
// functions directly, without the dialog.
class MyTabEditTest : public mytabtest::MyTabSheetTest {
protected:
    // In the group table a page id opens a page, each group is a run of control ids ended by -1
    // whose first id names the group, -2 ends the page and 0 ends the table. A layout lists the
    // left column, one -1, the right column and a closing 0.
    void SetUp() override {
        MyTabSheetTest::SetUp();
        Machine().Set("winver", "10.0.19045");
        // Page 100's groups with captions in the description, and one of page 101 without.
        groups_ = {100, 1001, 1000, -1, 1036, -1, 1063, -1, 1008, -1, -2, 101, 1779, -1, -2, 0};
        // The record keeps bare pointers into both vectors, so each vector is filled before its
        // data() is taken; growing one later would leave the record pointing at freed memory.
        state_.pGroupTable = groups_.data();
        layout_.assign(8, 0);
        state_.pLayout = layout_.data();
        Switches(1, 0, 1, 1);
    }
    INT_PTR Run() {
        return MyDialogBox(dialogs_, nullptr, MYTAB_EDIT_DIALOG, MyTabEditDlgProc,
                           reinterpret_cast<LPARAM>(Ctx()));
    }
    static HWND List(HWND d, int id) { return MyTabEdit_GetList(d, id); }
    // List 822 is selected through child window 851, while both columns, 824 and 826, share child
    // window 852.
    static HWND Box(HWND d, int id) { return GetDlgItem(d, id == 822 ? 851 : 852); }
    // Whether drawing entry i of 822 draws an icon.
    static bool DrawsIcon(HWND d, int i) {
        HWND list = List(d, 822);
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_LISTBOX;
        dis.CtlID = 822;
        dis.itemID = static_cast<UINT>(i);
        dis.itemAction = ODA_DRAWENTIRE;
        dis.hwndItem = list;
        dis.hDC = GetDC(list);
        dis.rcItem = {0, 13 * i, 200, 13 * i + 13};
        testkit::GdiRecording rec;
        // The message goes to the dialog, as an owner-drawn list would send it to its owner, and
        // the recording must already exist at this point to catch the drawing calls.
        SendMessageW(d, WM_DRAWITEM, 822, reinterpret_cast<LPARAM>(&dis));
        ReleaseDC(list, dis.hDC);
        // The icon is expected half a horizontal base unit from the left and, since (13 - 16) / 2
        // truncates to -1, one pixel below the top of the 13-pixel entry. For entry 2 that is y =
        // 26 - 1 + 2 = 27. The comma closing the prefix keeps 27 from matching a longer number
        // such as 270.
        const int b = LOWORD(GetDialogBaseUnits()) / 2;
        const std::string at =
            "DrawIconEx(" + std::to_string(b) + "," + std::to_string(13 * i + (13 - 16) / 2 + 2) + ",";
        bool found = false;
        for (const std::string& c : rec.Calls())
            found = found || c.rfind(at, 0) == 0;
        return found;
    }
};

TEST_F(MyTabEditTest, TheUserAddsMovesAndReordersGroupsAndOkStoresTheColumns) {
    // Group 1001 starts in the left column and 1036 in the right; 1063 and 1008 are offered by the
    // table but not placed.
    SetLayout({1001, -1, 1036, 0});
    struct Seen {
        std::u16string caption, addLeft;
        std::vector<std::u16string> pageTabs, myTab, available, left, right, leftAfter, rightAfter;
        LRESULT availableSelAfterRefusedAdd = -1;
        std::vector<bool> iconDrawn;
    } seen;
    ui_->Script(MYTAB_EDIT_DIALOG, {[&](testkit::Ui& ui, HWND d) {
                    WCHAR t[100] = {};
                    GetWindowTextW(d, t, 100);
                    seen.caption = t;
                    GetDlgItemTextW(d, 827, t, 100);
                    seen.addLeft = t;
                    seen.pageTabs = TabTexts(GetDlgItem(d, 843));
                    seen.myTab = TabTexts(GetDlgItem(d, 844));
                    seen.available = ListTexts(List(d, 822));
                    seen.left = ListTexts(List(d, 824));
                    seen.right = ListTexts(List(d, 826));
                    // A placed group is offered once: adding it again only moves the selection on.
                    ui.Select(Box(d, 822), 822, 0);
                    // Entry 0 is group 1001, already in the left column, so the column must stay
                    // as it is and the selection in 822 goes from 0 to 1.
                    ui.ClickItem(d, 827);
                    seen.availableSelAfterRefusedAdd = SendMessageW(List(d, 822), LB_GETCURSEL, 0, 0);
                    ui.Select(Box(d, 822), 822, 2); // Orientation to the right column
                    ui.ClickItem(d, 828);
                    ui.Select(Box(d, 826), 826, 1);
                    // The right column is 1036, 1063 with 1063 selected, and this click makes it
                    // 1063, 1036. The selection has to follow the moved entry, because the next
                    // two clicks act on 1063 without selecting it again.
                    ui.ClickItem(d, 830); // up
                    ui.ClickItem(d, 830); // up on the first entry: nothing
                    ui.ClickItem(d, 838); // across: to the end of the left column
                    seen.leftAfter = ListTexts(List(d, 824));
                    seen.rightAfter = ListTexts(List(d, 826));
                    // Entries of 822: Original Size: and Orientation stand left, Output Size: right, Paper
                    // Source: nowhere; the icon only beside a placed group, at x = b from the left edge.
                    for (int i = 0; i < 4; i++)
                        seen.iconDrawn.push_back(DrawsIcon(d, i));
                }},
                IDOK);
    EXPECT_EQ(Run(), IDOK);
    EXPECT_EQ(seen.caption, u"Edit My Tab");
    EXPECT_EQ(seen.addLeft, u"Add &Left");
    EXPECT_EQ(seen.pageTabs, (std::vector<std::u16string>{u"Basic", u"Layout"}));
    EXPECT_EQ(seen.myTab, (std::vector<std::u16string>{u"My Tab"}));
    EXPECT_EQ(seen.available, (std::vector<std::u16string>{u"Original Size:", u"Output Size:", u"Orientation",
                                                           u"Paper Source:"}));
    EXPECT_EQ(seen.left, (std::vector<std::u16string>{u"Original Size:"}));
    EXPECT_EQ(seen.right, (std::vector<std::u16string>{u"Output Size:"}));
    EXPECT_EQ(seen.availableSelAfterRefusedAdd, 1);
    EXPECT_EQ(seen.leftAfter, (std::vector<std::u16string>{u"Original Size:", u"Orientation"}));
    EXPECT_EQ(seen.rightAfter, (std::vector<std::u16string>{u"Output Size:"}));
    EXPECT_EQ(seen.iconDrawn, (std::vector<bool>{true, true, true, false}));
    // Moving 1063 across gives left 1001, 1063 and right 1036. The layout in memory and the stored
    // value must agree on these five entries, closing 0 included; the other three places of the
    // layout are not checked.
    EXPECT_EQ(std::vector<INT>(layout_.begin(), layout_.begin() + 5),
              (std::vector<INT>{1001, 1063, -1, 1036, 0}));
    EXPECT_EQ(UserValue(u"MyTabData"), Le32({1001, 1063, -1, 1036, 0}));
}

TEST_F(MyTabEditTest, DeleteKeepsASelectionAndRestoreDefaultThenCancelStoresNothing) {
    // All three groups stand left, so the -1 is directly followed by the 0: an empty right column
    // still has its separator.
    SetLayout({1001, 1036, 1063, -1, 0});
    std::vector<std::u16string> left, defaultLeft, defaultRight;
    LRESULT sel = -1;
    ui_->Script(MYTAB_EDIT_DIALOG, {[&](testkit::Ui& ui, HWND d) {
                    ui.Select(Box(d, 824), 824, 2);
                    // Deleting index 2 of three leaves indexes 0 and 1, so the selection has to
                    // step back to 1 rather than point past the end.
                    ui.ClickItem(d, 829); // the last entry: the new last one is selected
                    sel = SendMessageW(List(d, 824), LB_GETCURSEL, 0, 0);
                    left = ListTexts(List(d, 824));
                    ui.ClickItem(d, 1032); // the description's default, shown and not stored
                    defaultLeft = ListTexts(List(d, 824));
                    defaultRight = ListTexts(List(d, 826));
                }},
                IDCANCEL);
    EXPECT_EQ(Run(), IDCANCEL);
    EXPECT_EQ(left, (std::vector<std::u16string>{u"Original Size:", u"Output Size:"}));
    EXPECT_EQ(sel, 1);
    // FeatureSetting: left 1063, 1001, 1064, right 1008, 1779.
    EXPECT_EQ(defaultLeft, (std::vector<std::u16string>{u"Orientation", u"Original Size:", u"Copies:"}));
    EXPECT_EQ(defaultRight, (std::vector<std::u16string>{u"Paper Source:", u"Pages per Sheet"}));
    // Both the deletion and the restored default were visible in the lists, yet after Cancel the
    // record's layout is the one set at the start and the user's key has no value.
    EXPECT_EQ(std::vector<INT>(layout_.begin(), layout_.begin() + 5),
              (std::vector<INT>{1001, 1036, 1063, -1, 0}));
    EXPECT_FALSE(UserValue(u"MyTabData").has_value());
}

TEST(MyTabComposeCaption, JoinedGroupsAndTheZoomRange) {
    auto row = [](INT id, const char16_t* text) {
        DLGDISPSTR r{};
        r.anCtrlId[0] = id;
        // The length is raised by one to copy the terminating zero as well.
        std::char_traits<char16_t>::copy(r.szText, text, std::char_traits<char16_t>::length(text) + 1);
        return r;
    };
    WCHAR out[MYTAB_CAPTION_CHARS];
    std::vector<DLGDISPSTR> rows = {row(2338, u"&Stamp"), row(2113, u"&Date"), row(2114, u"Pa&ge"),
                                    row(0, u"")};
    MyTabComposeCaption(&rows[0], out, MYTAB_CAPTION_CHARS);
    EXPECT_EQ(std::u16string(out), u"Stamp, Date, Page");
    // The caption is composed from the given row onwards, so starting at the second row drops
    // "Stamp" but still joins "Page". The function reads past the row it is given, which is why
    // each array here ends with a row of id 0.
    MyTabComposeCaption(&rows[1], out, MYTAB_CAPTION_CHARS);
    EXPECT_EQ(std::u16string(out), u"Date, Page");
    MyTabComposeCaption(&rows[2], out, MYTAB_CAPTION_CHARS);
    EXPECT_EQ(std::u16string(out), u"Page");
    // The row after 2113 is 1001, which does not belong to the joined groups, so the caption stops
    // at "Date".
    std::vector<DLGDISPSTR> alone = {row(2113, u"Date"), row(1001, u"x"), row(0, u"")};
    MyTabComposeCaption(&alone[0], out, MYTAB_CAPTION_CHARS);
    EXPECT_EQ(std::u16string(out), u"Date");
    // Without a range in the description the model's is 25 to 400.
    std::vector<DLGDISPSTR> zoom = {row(1178, u"&Zoom (%d - %d%%)"), row(0, u"")};
    MyTabComposeCaption(&zoom[0], out, MYTAB_CAPTION_CHARS);
    EXPECT_EQ(std::u16string(out), u"Zoom (" + std::u16string(u"25 - 400%)"));
    // A text of nothing but an ampersand leaves an empty caption.
    std::vector<DLGDISPSTR> blank = {row(1001, u"&"), row(0, u"")};
    MyTabComposeCaption(&blank[0], out, MYTAB_CAPTION_CHARS);
    EXPECT_EQ(std::u16string(out), u"");
}

TEST(UiStripAmpersand, CopiesWithoutAmpersandsAndCountsTheEnd) {
    WCHAR out[16];
    // Each ampersand is dropped, a doubled one too, instead of becoming a single one. The result 3
    // is "a", "b" and the terminating zero; an empty or null source, or a null target, gives 0.
    EXPECT_EQ(UiStripAmpersand(u"&a&&b&", out), 3);
    EXPECT_EQ(std::u16string(out), u"ab");
    EXPECT_EQ(UiStripAmpersand(u"", out), 0);
    EXPECT_EQ(UiStripAmpersand(nullptr, out), 0);
    EXPECT_EQ(UiStripAmpersand(u"a", nullptr), 0);
}

TEST_F(MyTabEditTest, IconButtonsDrawTheirIconAndTextAtTheirPlaces) {
    HWND owner =
        CreateWindowExW(0, u"#32770", u"d", WS_POPUP, 0, 0, 300, 100, nullptr, nullptr, nullptr, nullptr);
    HWND button = CreateWindowExW(0, u"BUTTON", u"&Up", WS_CHILD | WS_VISIBLE, 10, 20, 140, 28, owner,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(830)), nullptr, nullptr);
    HDC dc = GetDC(button);
    NMCUSTOMDRAW nm{};
    nm.hdr.hwndFrom = button;
    nm.hdr.idFrom = 830;
    nm.hdr.code = NM_CUSTOMDRAW;
    nm.dwDrawStage = CDDS_PREPAINT;
    nm.hdc = dc;
    nm.rc = {0, 0, 140, 28};
    // The focus state is what calls for the focus rectangle checked below.
    nm.uItemState = CDIS_FOCUS;
    std::vector<std::string> calls;
    {
        testkit::GdiRecording rec;
        EXPECT_EQ(UiDrawIconButtonText(&nm, 5, -1, 921), 1);
        calls = rec.Calls();
    }
    // Returns the first recorded call with the prefix, or an empty string. It captures calls by
    // reference, so it also serves the second recording, and an absent call fails the position
    // checks because an empty string does not begin with the prefix.
    auto first = [&](const std::string& prefix) {
        for (const std::string& c : calls)
            if (c.rfind(prefix, 0) == 0)
                return c;
        return std::string();
    };
    // The icon (16 x 16) at x 5, centred: (28 - 16) / 2; the focus rectangle 3 inside.
    EXPECT_EQ(first("DrawIconEx(").rfind("DrawIconEx(5,6,", 0), 0u) << testing::PrintToString(calls);
    // Three pixels in from a 140 x 28 rectangle gives 3, 3, 140 - 3 = 137 and 28 - 3 = 25.
    EXPECT_EQ(first("DrawFocusRect(").rfind("DrawFocusRect(3,3,137,25", 0), 0u)
        << testing::PrintToString(calls);
    // Without the icon only the text is drawn.
    {
        testkit::GdiRecording rec;
        UiDrawIconButtonText(&nm, 5, -1, 4242);
        calls = rec.Calls();
    }
    EXPECT_EQ(first("DrawIconEx("), "");
    EXPECT_NE(first("DrawTextW("), "") << testing::PrintToString(calls);
    ReleaseDC(button, dc);
    // Destroying the owner destroys its child button too, so the device context is released first.
    DestroyWindow(owner);
}

} // namespace
