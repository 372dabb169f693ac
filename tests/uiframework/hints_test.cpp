// The hint area at the foot of a dialog, the preview tooltip and the stop-icon helpers, over the shipped
// description's message tables.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>

#include <commctrl.h>

#include <udccontext.h>

#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>
#include <testkit/printer_fixture.hpp>
#include <testkit/ui.hpp>

#include "../devmode/sheet_fixture.hpp"
#include "framework/uihints.h"
#include "framework/uimytabpage.h"
#include "framework/uisheet.h"
#include "framework/uisheetwork.h"
#include "framework/uistopicons.h"
#include "framework/uistopicontips.h"
#include "startup/startup_internal.h"
#include "startup/uniglobals.h"

namespace {

// A dialog that draws its bulb as the pages do.
LRESULT CALLBACK PlainProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    // An owner-drawn button has its parent paint it: the parent gets WM_DRAWITEM with the
    // control's id in wParam and returns TRUE once it has drawn.
    if (msg == WM_DRAWITEM && wParam == HINT_ICON_ID) {
        HintDrawHintIcon(h, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    }
    return DefWindowProcW(h, msg, wParam, lParam);
}

// The base is a parameter so that the same hint set-up serves both the plain machine tests and
// those that also need a printer to open.
template <class Base> class HintsFixture : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        // Whatever the Ui object reports through this callback becomes a test failure.
        ui_ = std::make_unique<testkit::Ui>([](const std::string& s) { ADD_FAILURE() << s; });
        AllocHintStrTable();
        AllocViewTipsStrTable();
        AllocHintBlocks();
        // The table is shared by the whole process and ends at dialog id 0. Clearing it keeps
        // hints listed by an earlier test out of this one.
        for (PHINTDLGINFO p = GetHintDlgInfoTable(); p->nDialogId != 0; p++)
            p->bHasHints = p->nHintCount = 0;
        images_ = LoadLibraryW(testkit::WinPath(testkit::DriverDir() + "/WDRX7T_R.DLL").c_str());
        SetImgResInst(images_);
        file_ = XpdOpenFile(testkit::WinPath(std::string(UIF_DRIVER_DIR) + "/WDRX7T_D.XPD").c_str());
        ASSERT_NE(file_, nullptr);
        // The string tables must have been allocated by now, since the message texts from the
        // opened description go into them.
        LoadAllMessageTables(file_);
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = PlainProc;
        // These extra bytes make DWLP_USER usable on a window of this class; tests store the
        // sheet's context there.
        wc.cbWndExtra = DLGWINDOWEXTRA;
        wc.lpszClassName = u"HintsTestDialog";
        // The class stays registered between tests, so later calls fail with no harm done; the
        // window creation below is what gets asserted.
        RegisterClassExW(&wc);
        dialog_ = CreateWindowExW(0, u"HintsTestDialog", u"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                                  nullptr, nullptr, nullptr);
        ASSERT_NE(dialog_, nullptr);
        // The tests compare against these two rectangles, so a change here changes their expected
        // places too.
        Child(u"EDIT", HINT_TEXT_ID, RECT{60, 240, 390, 290}, ES_MULTILINE | ES_READONLY);
        Child(u"BUTTON", HINT_ICON_ID, RECT{10, 244, 40, 274}, BS_OWNERDRAW);
    }
    void TearDown() override {
        // The window goes first because painting its bulb needs the image module and the tables
        // freed below.
        DestroyWindow(dialog_);
        // The global pointer is cleared before the data it may point to is deleted. Tests that
        // never loaded cmn_ leave it null.
        SetCmnDcData(nullptr);
        if (cmn_ != nullptr)
            Delete_CmnDevCap(cmn_);
        XpdCloseFile(file_);
        FreeHintBlocks();
        // The image module is withdrawn from the driver code before it is unloaded.
        SetImgResInst(nullptr);
        if (images_ != nullptr)
            FreeLibrary(images_);
        FreeHintStrTable();
        FreeViewTipsStrTable();
        ui_.reset();
        Base::TearDown();
    }
    HWND Child(const char16_t* cls, int id, RECT r, DWORD style) {
        // The rectangle holds edges while the call wants a width and a height. For a child window
        // the menu argument carries the control id.
        return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                               r.bottom - r.top, dialog_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                               nullptr, nullptr);
    }
    std::u16string Text(int id) {
        WCHAR buffer[HINT_AREA_CHARS] = {};
        GetDlgItemTextW(dialog_, id, buffer, HINT_AREA_CHARS);
        return buffer;
    }
    RECT Place(int id) {
        RECT r{};
        GetWindowRect(GetDlgItem(dialog_, id), &r);
        // GetWindowRect answers in screen coordinates; mapping both corners makes the result
        // comparable with the rectangles given to Child.
        MapWindowPoints(nullptr, dialog_, reinterpret_cast<LPPOINT>(&r), 2);
        return r;
    }
    std::u16string Hint(int n) {
        LPCWSTR table = static_cast<LPCWSTR>(GlobalLock(GetHintStrTable()));
        // The text is copied into the string while the table is still locked, because the pointer
        // must not be used after the unlock.
        std::u16string s = GetMsgStrEntry(table, n);
        GlobalUnlock(GetHintStrTable());
        return s;
    }
    // Lists hints for a dialog as the constraint engine does.
    void List(int dialogId, std::initializer_list<int> hints) {
        for (PHINTDLGINFO p = GetHintDlgInfoTable(); p->nDialogId != 0; p++) {
            if (p->nDialogId != dialogId)
                continue;
            // The list's size is not checked here, so callers must pass no more hints than its
            // block holds. A dialog id that the table lacks changes nothing.
            INT* list = static_cast<INT*>(GlobalLock(p->hHintList));
            int i = 0;
            for (int n : hints)
                list[i++] = n;
            GlobalUnlock(p->hHintList);
            // The count includes any zeros in the list, so a test can give a count that runs past
            // the entry that ends it.
            p->nHintCount = i;
            p->bHasHints = 1;
        }
    }
    std::unique_ptr<testkit::Ui> ui_;
    PXPDFILE file_ = nullptr;
    PCMNDCDATA cmn_ = nullptr;
    HMODULE images_ = nullptr;
    HWND dialog_ = nullptr;
};

using HintsTest = HintsFixture<testkit::MachineTest>;
using HintsOnPrinterTest = HintsFixture<testkit::PrinterTest>;

bool Same(RECT a, RECT b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(HintsTest, ConditionalHintsComeFirstAndAListedZeroEndsTheList) {
    // An empty text would make the comparison below say nothing about whether the conditional hint
    // was there.
    ASSERT_FALSE(Hint(304).empty());
    // The count is 4, but the zero in third place ends the list, so hint 40 is not shown. Hint 304
    // is not listed at all: the dialog's own condition adds it in front.
    List(102, {1, 2, 0, 40});
    HintDispDialogHint(dialog_, nullptr, 102, FALSE);
    EXPECT_EQ(Text(HINT_TEXT_ID), Hint(304) + u"\r\n" + Hint(1) + u"\r\n" + Hint(2));
    // The text sits on its measured place, and the bulb around its control's centre at the bitmap's size.
    EXPECT_TRUE(Same(Place(HINT_TEXT_ID), RECT{60, 240, 390, 290}));
    // The control spans 10 to 40 and 244 to 274, so its centre is (25, 259). A bitmap of 32 around
    // it spans 9 to 41 and 243 to 275.
    RECT bulb = Place(HINT_ICON_ID);
    EXPECT_EQ((bulb.left + bulb.right) / 2, 25);
    EXPECT_EQ((bulb.top + bulb.bottom) / 2, 259);
    EXPECT_EQ(bulb.right - bulb.left, 32) << "the bulb bitmap is wider than its control";
    EXPECT_EQ(bulb.bottom - bulb.top, 32);
    // The picture, to look at: the bulb beside the three lines.
    EXPECT_TRUE(ui_->SaveWindowPng(dialog_, testkit::BinaryDir() + "/hint_area.png"));
}

TEST_F(HintsTest, ADialogWithoutHintsHidesItsAreaAndShowsItAgainWhereItWas) {
    // Nothing is listed for dialog 100 and no condition applies, so both controls are shrunk to an
    // empty rectangle at the origin.
    HintDispDialogHint(dialog_, nullptr, 100, FALSE);
    EXPECT_TRUE(Same(Place(HINT_TEXT_ID), RECT{0, 0, 0, 0}));
    EXPECT_TRUE(Same(Place(HINT_ICON_ID), RECT{0, 0, 0, 0}));
    List(100, {44, 45});
    HintDispDialogHint(dialog_, nullptr, 100, FALSE);
    EXPECT_EQ(Text(HINT_TEXT_ID), Hint(44) + u"\r\n" + Hint(45));
    EXPECT_TRUE(Same(Place(HINT_TEXT_ID), RECT{60, 240, 390, 290})) << "measured before it was hidden";
}

// Two templates of one dialog id in one process: each dialog shows its hint area where its own template put
// it, also when the first dialog shows it again after the second.
TEST_F(HintsTest, ASecondTemplateOfTheSameDialogShowsTheHintAreaAtItsOwnPlaces) {
    List(102, {44});
    HintDispDialogHint(dialog_, nullptr, 102, FALSE);
    ASSERT_TRUE(Same(Place(HINT_TEXT_ID), RECT{60, 240, 390, 290}));
    // Child, Place and Text work on dialog_, so the first window is set aside while the second
    // takes its role.
    HWND first = dialog_;
    dialog_ = CreateWindowExW(0, u"HintsTestDialog", u"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                              nullptr, nullptr, nullptr);
    ASSERT_NE(dialog_, nullptr);
    Child(u"EDIT", HINT_TEXT_ID, RECT{20, 10, 220, 40}, ES_MULTILINE | ES_READONLY);
    Child(u"BUTTON", HINT_ICON_ID, RECT{0, 10, 16, 26}, BS_OWNERDRAW);
    HintDispDialogHint(dialog_, nullptr, 102, FALSE);
    EXPECT_TRUE(Same(Place(HINT_TEXT_ID), RECT{20, 10, 220, 40}));
    RECT bulb = Place(HINT_ICON_ID);
    // The second icon control spans 0 to 16 and 10 to 26, which puts its centre at (8, 18), far
    // from the first dialog's.
    EXPECT_EQ((bulb.left + bulb.right) / 2, 8);
    EXPECT_EQ((bulb.top + bulb.bottom) / 2, 18);
    // Hidden and shown again, the second dialog keeps its places.
    HintDispDialogHint(dialog_, nullptr, 100, FALSE);
    HintDispDialogHint(dialog_, nullptr, 102, FALSE);
    EXPECT_TRUE(Same(Place(HINT_TEXT_ID), RECT{20, 10, 220, 40}));
    // After the swap dialog_ is the first window again, which TearDown destroys, and the variable
    // first holds the second one, destroyed at the end of this test.
    std::swap(first, dialog_);
    HintDispDialogHint(dialog_, nullptr, 102, FALSE);
    EXPECT_TRUE(Same(Place(HINT_TEXT_ID), RECT{60, 240, 390, 290}));
    DestroyWindow(first);
}

TEST_F(HintsTest, WhileHostedOnMyTabTheHintAreaIsLeftAloneAndTheStopIconGoesToItsHostedPlace) {
    sheettest::CoreSheet core;
    MYTABSTATE state{};
    SheetWork_SetMyTabState(UiGetSheetWork(core.Ctx()), &state);
    // The context is also stored on the window, so that code given just the dialog can reach the
    // sheet's My Tab state.
    SetWindowLongPtrW(dialog_, DWLP_USER, reinterpret_cast<LONG_PTR>(core.Ctx()));
    List(102, {1});
    SetDlgItemTextW(dialog_, HINT_TEXT_ID, u"kept");
    // Any marker other than zero counts as hosted, not just MYTAB_MARKER. The text set above must
    // survive both.
    for (DWORD marker : {MYTAB_MARKER, 1u}) {
        state.dwMarker = marker;
        HintDispDialogHint(dialog_, core.Ctx(), 102, TRUE);
        EXPECT_EQ(Text(HINT_TEXT_ID), u"kept") << marker;
    }
    // With the marker at 0 the dialog still counts as hosted, because it is itself My Tab's child
    // dialog.
    state.dwMarker = 0;
    state.hChildDlg = dialog_;
    HintDispDialogHint(dialog_, core.Ctx(), 102, TRUE);
    EXPECT_EQ(Text(HINT_TEXT_ID), u"kept") << "the hosted area itself";
    // FALSE as the last argument skips the hosting check, so the hints replace the kept text even
    // though hChildDlg is still set.
    HintDispDialogHint(dialog_, core.Ctx(), 102, FALSE);
    EXPECT_NE(Text(HINT_TEXT_ID).find(Hint(1)), std::u16string::npos) << "without the check";

    // A stop icon that My Tab hosts stands at the pixel place the hosted area gave it, less the scroll.
    Child(u"BUTTON", 1110, RECT{0, 0, 16, 16}, BS_OWNERDRAW);
    STOPICONINFO icons[2] = {};
    // This is the icon's place on its own tab, chosen to differ from the hosted place so that the
    // two cannot be confused.
    icons[0].rcIcon = RECT{5, 6, 21, 22};
    icons[0].dwCtrlId = 1110;
    icons[0].dwShow = 1;
    DLGITEMTEMPLATE item{};
    item.x = 200;
    item.y = 140;
    item.cx = 17;
    item.cy = 16;
    // A local stand-alone struct with the row count followed by one row, which ties control 1110
    // to the item template above.
    struct {
        DWORD cRows;
        MYTABCTRLROW aRows[1];
    } list{1, {{1110, &item}}};
    INT templates = 1;
    state.pCtrlList = &list;
    state.pTemplateList = &templates;
    // The hosted top is 140 - 40 = 100 and the bottom 100 + 16 = 116. The left edge stays at 200
    // and the right edge is 200 + 17 = 217, as scrolling moves the icon vertically.
    state.nScrollPos = 40;
    state.dwMarker = MYTAB_MARKER;
    ReqDrawStopInfoIcon(dialog_, 1110, nullptr, icons);
    EXPECT_TRUE(Same(Place(1110), RECT{200, 100, 217, 116}));
    // Without the marker the template and the scroll position are ignored and the stored rectangle
    // applies again, even though hChildDlg is still set.
    state.dwMarker = 0;
    ReqDrawStopInfoIcon(dialog_, 1110, nullptr, icons);
    EXPECT_TRUE(Same(Place(1110), RECT{5, 6, 21, 22})) << "on its own tab: the stored place";
    // The dialog outlives core and state, which end with this test, so it must not keep a pointer
    // to them.
    SetWindowLongPtrW(dialog_, DWLP_USER, 0);
}

TEST_F(HintsTest, TheOverlayFormListUsesTheManagersDialogOfItsModel) {
    cmn_ = Load_CmnDevCap(file_);
    ASSERT_NE(cmn_, nullptr);
    SetCmnDcData(cmn_);
    // The hint is listed under 127, one of the two ids that 2516 can map to, so it shows which id
    // the lookup used.
    List(127, {41});
    for (int type : {2, 1}) {
        cmn_->Feature.nPrinterOverlay_MgrType = type;
        // Type 2 maps the form dialog to 194 and type 1 maps it to 127. The listed hint 41 follows
        // the conditional line just in the second case.
        EXPECT_EQ(HintMapDialogId(2516), type == 2 ? 194 : 127);
        HintDispDialogHint(dialog_, nullptr, 2516, FALSE);
        // No form list: the first conditional line; the listed hints only for dialog 127.
        EXPECT_EQ(Text(HINT_TEXT_ID), type == 2 ? Hint(200) : Hint(200) + u"\r\n" + Hint(41)) << type;
    }
    // The list view class has to be registered before a control of that class can be created.
    InitCommonControls();
    HWND list = Child(WC_LISTVIEWW, 1563, RECT{10, 10, 200, 100}, LVS_REPORT);
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.pszText = const_cast<LPWSTR>(u"Form");
    // A single row is enough to turn the conditional line from hint 200 into hint 201.
    SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    cmn_->Feature.nPrinterOverlay_MgrType = 2;
    HintDispDialogHint(dialog_, nullptr, 2516, FALSE);
    EXPECT_EQ(Text(HINT_TEXT_ID), Hint(201));
    EXPECT_EQ(HintMapDialogId(2287), 126);
    EXPECT_EQ(HintMapDialogId(2225), 115);
    // An id without a mapping comes back as it is.
    EXPECT_EQ(HintMapDialogId(105), 105);
}

TEST_F(HintsTest, PageSettingsChooseTheConditionalHints) {
    sheettest::CoreSheet core(true);
    POEMDEV oem = UiGetPrivDevmode(core.Ctx());
    // The cases write straight into this record, so a missing one must end the test here.
    ASSERT_NE(oem, nullptr);
    // Dialog 112 needs both settings: back cover with N-up gives hint 130, back cover alone gives
    // nothing. Dialog 151 gives its line with all settings at zero.
    struct Case {
        WORD dialog;
        std::function<void(OEMDEV&)> set;
        int hint; // 0: none
    } cases[] = {
        {101, [](OEMDEV& o) { o.nDuplex = 3; }, 75},
        {101, [](OEMDEV& o) { o.nDuplex = 2; }, 0},
        {104, [](OEMDEV& o) { o.DateTimePageNo.bNumberingPRN = 1; }, 322},
        {112, [](OEMDEV& o) { o.bNup = 1, o.bBackCover = 1; }, 130},
        {112, [](OEMDEV& o) { o.bNup = 0, o.bBackCover = 1; }, 0},
        {151, [](OEMDEV&) {}, 306},
    };
    for (const Case& c : cases) {
        // Each case starts from a zeroed record, otherwise a setting made by an earlier case could
        // bring in its hint.
        std::memset(oem, 0, sizeof(OEMDEV));
        c.set(*oem);
        WCHAR buffer[HINT_AREA_CHARS] = {};
        EXPECT_EQ(HintBuildCondHints(dialog_, core.Ctx(), c.dialog, buffer), c.hint != 0 ? 1 : 0) << c.dialog;
        EXPECT_EQ(std::u16string(buffer), c.hint != 0 ? Hint(c.hint) : u"") << c.dialog;
    }
    // A plug-in sheet's User Defined Paper dialog leads with its own line.
    WCHAR buffer[HINT_AREA_CHARS] = {};
    // Without a context two lines are built, yet the result is still 1: it says whether there is
    // text, not how many lines.
    EXPECT_EQ(HintBuildCondHints(dialog_, nullptr, 151, buffer), 1);
    EXPECT_EQ(std::u16string(buffer), Hint(13) + u"\r\n" + Hint(306));
}

// A dialog window of its own per case, with the controls the case names.
struct CaseDialog {
    // The window uses the class that the fixture's SetUp registers, so a CaseDialog can be made
    // only after that. It is not visible, which the hint conditions do not mind.
    HWND hwnd = CreateWindowExW(0, u"HintsTestDialog", u"", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr,
                                nullptr, nullptr);
    // Destroying the window destroys the added controls with it. A copy of this struct would
    // destroy the same window twice, so it is passed by reference.
    ~CaseDialog() { DestroyWindow(hwnd); }
    HWND Add(const char16_t* cls, int id, const char16_t* text = u"", DWORD style = 0) {
        return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 100, 20, hwnd,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }
    // A report list view of three columns holding {name, location} rows; the row given is selected.
    void Names(int id, std::initializer_list<std::pair<const char16_t*, const char16_t*>> rows,
               int selected) {
        // The name is the row's own text and the location goes into subitem 2; column 1 stays
        // empty.
        HWND list = Add(WC_LISTVIEWW, id, u"", LVS_REPORT);
        for (int c = 0; c < 3; c++) {
            LVCOLUMNW col{};
            col.mask = LVCF_WIDTH;
            col.cx = 30;
            SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&col));
        }
        int i = 0;
        for (const auto& [name, location] : rows) {
            LVITEMW item{};
            item.mask = LVIF_TEXT;
            item.iItem = i;
            item.pszText = const_cast<LPWSTR>(name);
            SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
            // A subitem's text can be set only once its row exists, so the location follows in a
            // second message.
            item.iSubItem = 2;
            item.pszText = const_cast<LPWSTR>(location);
            SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
            // Passing -1 matches no row and leaves the list without a selection.
            if (i == selected) {
                LVITEMW sel{};
                sel.stateMask = sel.state = LVIS_SELECTED;
                SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&sel));
            }
            i++;
        }
    }
};

TEST_F(HintsTest, TheDialogsOfStoredListsChooseTheirConditionalHints) {
    cmn_ = Load_CmnDevCap(file_);
    ASSERT_NE(cmn_, nullptr);
    SetCmnDcData(cmn_);
    InitCommonControls();
    sheettest::CoreSheet core;
    PSHEETWORK work = UiGetSheetWork(core.Ctx());
    ASSERT_NE(work, nullptr);
    // Writes the count of registered papers into the sheet's work data, where the hint conditions
    // for dialogs 115 and 2225 look for it.
    auto papers = [&](SHORT n) { SheetWork_Write<SHORT>(work, 363, n); };
    // Writes the entry counts of the three driver profile lists. One nonzero count is enough to
    // change the hint from 261 to 262.
    auto profiles = [&](DWORD a, DWORD b, DWORD c) {
        SheetWork_Write<DWORD>(work, 1509, a), SheetWork_Write<DWORD>(work, 1521, b);
        SheetWork_Write<DWORD>(work, 1533, c);
    };
    // The cases run in order on one sheet and one set of common data, so what one writes is still
    // there for the next. A case therefore has to set each stored value its outcome depends on.
    struct Case {
        const char* name;
        WORD dialog;
        std::function<void(CaseDialog&)> set;
        std::vector<int> hints;
    } cases[] = {
        {"no paper registered, no name", 115, [&](CaseDialog& d) { papers(0), d.Add(u"EDIT", 1553); }, {}},
        {"a paper registered, a blank name",
         115,
         [&](CaseDialog& d) { papers(1), d.Add(u"EDIT", 1553, u"   "); },
         {291}},
        {"a paper registered, a name",
         115,
         [&](CaseDialog& d) { papers(1), d.Add(u"EDIT", 1553, u" Wide"); },
         {}},
        {"nine papers: room for one more", 2225, [&](CaseDialog&) { papers(9); }, {290}},
        {"ten papers: the list is full", 2225, [&](CaseDialog&) { papers(10); }, {}},
        {"a count beyond the list counts as full", 2225, [&](CaseDialog&) { papers(400); }, {}},
        {"User Setting opened by the page",
         131,
         [&](CaseDialog&) { SheetWork_Write<DWORD>(work, 3100, 8 | 16); },
         {51}},
        {"User Setting opened otherwise",
         131,
         [&](CaseDialog&) { SheetWork_Write<DWORD>(work, 3100, 16); },
         {12}},
        {"User Setting opened by the user",
         131,
         [&](CaseDialog&) { SheetWork_Write<DWORD>(work, 3100, 0); },
         {50}},
        {"no driver profiles", 2287, [&](CaseDialog&) { profiles(0, 0, 0); }, {261}},
        {"a driver profile in the second list", 2287, [&](CaseDialog&) { profiles(0, 2, 0); }, {262}},
        {"a profile without a name", 2286, [&](CaseDialog& d) { d.Add(u"EDIT", 1543); }, {202}},
        {"a long profile name where 8.3 names are asked",
         2286,
         [&](CaseDialog& d) {
             // The part before the dot, "photo-print", has 11 characters and so breaks the 8.3
             // limit of eight.
             cmn_->Feature.nColorProfile_FileName = 2, d.Add(u"EDIT", 1543, u"photo-print.icm");
         },
         {203}},
        {"the same name where any name goes",
         2286,
         [&](CaseDialog& d) {
             // The case before left this setting at 2, so it is set to 1 here even though the name
             // is the same.
             cmn_->Feature.nColorProfile_FileName = 1, d.Add(u"EDIT", 1543, u"photo-print.icm");
         },
         {}},
        {"a form name taken in the other list",
         2517,
         [&](CaseDialog& d) {
             // The name is looked up without regard to case, and the folder compared is that of
             // the row selected in list 1568. "LETTERHD" thus clashes with "letterhd", as both are
             // in C:\Forms.
             d.Add(u"EDIT", 1572, u"LETTERHD");
             d.Names(1568, {{u"Draft", u"C:\\Forms"}}, 0);
             d.Names(1563, {{u"letterhd", u"C:\\Forms"}}, -1);
         },
         {204}},
        {"a form name taken in another folder only",
         2517,
         [&](CaseDialog& d) {
             // Same names as before, but the matching row is in D:\Other while the selected form
             // is in C:\Forms, so there is no clash.
             d.Add(u"EDIT", 1572, u"LETTERHD");
             d.Names(1568, {{u"Draft", u"C:\\Forms"}}, 0);
             d.Names(1563, {{u"letterhd", u"D:\\Other"}}, -1);
         },
         {}},
    };
    for (const Case& c : cases) {
        // A new window per case keeps the controls of one case from being found by the next.
        CaseDialog dialog;
        c.set(dialog);
        WCHAR buffer[HINT_AREA_CHARS] = {};
        std::u16string expected;
        // Several hints are joined by CR LF with none at the end, the same layout that the builder
        // gives.
        for (int n : c.hints)
            expected += (expected.empty() ? u"" : u"\r\n") + Hint(n);
        EXPECT_EQ(HintBuildCondHints(dialog.hwnd, core.Ctx(), c.dialog, buffer), c.hints.empty() ? 0 : 1)
            << c.name;
        EXPECT_EQ(std::u16string(buffer), expected) << c.name;
    }
}

TEST_F(HintsOnPrinterTest, ThePresetsHintsFollowTheUsersRightsAndTheKindOfPreset) {
    cmn_ = Load_CmnDevCap(file_);
    ASSERT_NE(cmn_, nullptr);
    SetCmnDcData(cmn_);
    Machine().Set("admin", "1");
    // Each handle is opened while the machine grants the matching right, and with the matching
    // access mask. The loop then picks one per case.
    HANDLE admin = Open(PRINTER_ALL_ACCESS);
    Machine().Set("admin", "0");
    HANDLE user = Open(PRINTER_ACCESS_USE);
    ASSERT_NE(admin, nullptr);
    ASSERT_NE(user, nullptr);
    sheettest::CoreSheet core;
    // A preset record in memory: per-user flag at 4, kind at 786 (1 for the shipped ones); the list entry's
    // data points at a record whose first member points at the preset.
    std::vector<BYTE> preset(1024, 0);
    // The list entries are given the address of this pointer, so it must stay alive for as long as
    // a dialog in the loop is used.
    BYTE* presetPtr = preset.data();
    // Hint 35 asks for a missing name and 36 appears for a named preset where dlgEasySet is 2. A
    // user gets 34 for a preset that is shared or shipped; the shipped kind decides even when the
    // per-user flag is set. Two reasons can meet: a shared preset without a name gives 34 and then
    // 35.
    struct Case {
        const char* name;
        bool admin, shipped, perUser;
        int dlgEasySet;
        const char16_t* title;
        std::vector<int> hints;
    } cases[] = {
        {"administrator, shipped preset", true, true, false, 1, u"Standard", {33}},
        {"administrator, own preset, named, saving asks", true, false, true, 2, u"Mine", {36}},
        {"administrator, own preset, no name", true, false, true, 2, u"", {35}},
        {"administrator, own preset, named", true, false, true, 1, u"Mine", {}},
        {"user, shipped preset", false, true, true, 1, u"Standard", {34}},
        {"user, shared preset, no name", false, false, false, 2, u"", {34, 35}},
        {"user, own preset, named, saving asks", false, false, true, 2, u"Mine", {36}},
        {"user, own preset, named", false, false, true, 1, u"Mine", {}},
    };
    for (const Case& c : cases) {
        // The handle in the context and the machine's setting are switched together, so that both
        // tell the same story about the user's rights.
        core.record.Put<HANDLE>(UDCCTX_PRINTER_HANDLE, c.admin ? admin : user);
        Machine().Set("admin", c.admin ? "1" : "0");
        cmn_->Feature.nDlg_EasySet = c.dlgEasySet;
        const INT perUser = c.perUser ? 1 : 0;
        const WORD kind = c.shipped ? 1 : 0;
        // The record is a plain byte array, so the fields are copied in by offset instead of
        // written through a cast pointer.
        std::memcpy(preset.data() + 4, &perUser, sizeof(perUser));
        std::memcpy(preset.data() + 786, &kind, sizeof(kind));
        CaseDialog dialog;
        dialog.Add(u"EDIT", 1901, c.title);
        HWND list = dialog.Add(u"LISTBOX", 1907, u"", LBS_NOTIFY | LBS_HASSTRINGS);
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Preset"));
        // The entry's data leads to the preset in two steps: first to presetPtr, then to the
        // bytes.
        SendMessageW(list, LB_SETITEMDATA, 0, reinterpret_cast<LPARAM>(&presetPtr));
        SendMessageW(list, LB_SETCURSEL, 0, 0);
        WCHAR buffer[HINT_AREA_CHARS] = {};
        std::u16string expected;
        for (int n : c.hints)
            expected += (expected.empty() ? u"" : u"\r\n") + Hint(n);
        EXPECT_EQ(HintBuildCondHints(dialog.hwnd, core.Ctx(), 168, buffer), c.hints.empty() ? 0 : 1)
            << c.name;
        EXPECT_EQ(std::u16string(buffer), expected) << c.name;
        // Nothing for a list without a selection or whose entry has no record.
        SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        WCHAR none[HINT_AREA_CHARS] = {};
        EXPECT_EQ(HintBuildCondHints(dialog.hwnd, core.Ctx(), 168, none), 0) << c.name;
        SendMessageW(list, LB_SETCURSEL, 0, 0);
        // The selection is back, but its data is -1, the same value as LB_ERR, so it must be taken
        // as no record and not followed as a pointer.
        SendMessageW(list, LB_SETITEMDATA, 0, static_cast<LPARAM>(-1));
        EXPECT_EQ(HintBuildCondHints(dialog.hwnd, core.Ctx(), 168, none), 0) << c.name;
        EXPECT_EQ(std::u16string(none), u"") << c.name;
    }
    // The handles are closed after the loop because the context keeps using them from case to
    // case.
    ClosePrinter(admin);
    ClosePrinter(user);
}

TEST_F(HintsTest, ThePreviewTipFillsTheWatermarkTitleIntoItsLine) {
    sheettest::CoreSheet core(true);
    POEMDEV oem = UiGetPrivDevmode(core.Ctx());
    // The title has 31 characters, which with the NUL fill all 32. Its percent signs must reach
    // the tip as they are: a title used as a format would have "%s" and "%d" read as conversions.
    lstrcpynW(oem->WmkInfo.szWmkTitle, u"%s%d CONFIDENTIAL 100% ________", 32);
    SetWindowLongPtrW(dialog_, DWLP_USER, reinterpret_cast<LONG_PTR>(core.Ctx()));
    Child(u"STATIC", HINT_PREVIEW_ID, RECT{100, 20, 300, 200}, 0);
    HWND tooltip = HintCreateToolWnd(dialog_);
    ASSERT_NE(tooltip, nullptr);
    // The offsets count from the preview control's corner at (100, 20), so the tool's rectangle
    // becomes 110, 40, 210, 90 in the dialog.
    RECT offsets{10, 20, 110, 70};
    const INT indexes[] = {1, 151, 152};
    HintAddPreviewTip(dialog_, tooltip, &offsets, indexes, 3);
    TTTOOLINFOW ti{};
    WCHAR text[1024] = {};
    ti.cbSize = sizeof(ti);
    ti.hwnd = dialog_;
    // The tooltip finds a tool by window and id. The id is derived from the offsets record, so the
    // same record has to be passed for adding and for looking up.
    ti.uId = HintPreviewToolId(&offsets);
    // The tooltip may copy the tool's text on this query, so it gets a real buffer.
    ti.lpszText = text;
    ASSERT_TRUE(SendMessageW(tooltip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&ti)));
    EXPECT_TRUE(Same(ti.rect, RECT{110, 40, 210, 90}));
    // For this message wParam is the buffer's size in characters.
    SendMessageW(tooltip, TTM_GETTEXTW, 1024, reinterpret_cast<LPARAM>(&ti));
    const std::u16string title = u"%s%d CONFIDENTIAL 100% ________";
    EXPECT_EQ(std::u16string(text),
              u"Output: print.\r\nWatermark: " + title + u"\r\nWatermark on the first page only: " + title);
    // Added again, the tool is replaced, not refused.
    const INT one[] = {1};
    // The same offsets give the same id, so the second call meets the existing tool. The old three
    // lines must be gone afterwards, not kept or added to.
    HintAddPreviewTip(dialog_, tooltip, &offsets, one, 1);
    SendMessageW(tooltip, TTM_GETTEXTW, 1024, reinterpret_cast<LPARAM>(&ti));
    EXPECT_EQ(std::u16string(text), u"Output: print.");
    DestroyWindow(tooltip);
}

TEST(HintHelpers, BlankTextsAndHiddenIcons) {
    // The count says how many characters must be blanks: three in "   " pass, while in "  " the
    // third is the NUL and fails. A null text or a count of 0 is not blank.
    EXPECT_EQ(UiIsBlankText(u"   ", 3), 1);
    EXPECT_EQ(UiIsBlankText(u"  ", 3), 0) << "the NUL is no blank";
    EXPECT_EQ(UiIsBlankText(u" a ", 3), 0);
    EXPECT_EQ(UiIsBlankText(nullptr, 3), 0);
    EXPECT_EQ(UiIsBlankText(u"  ", 0), 0);
    EXPECT_EQ(HintStopIconHidden(nullptr, 4242), 1) << "no row";
    // The table belongs to the whole process, so the flag of its first row is set before each
    // question instead of relying on what an earlier test left there.
    PSTOPICONINFO icons = UiGetStopIconTable();
    icons[0].dwShow = 1;
    EXPECT_EQ(HintStopIconHidden(nullptr, static_cast<INT>(icons[0].dwCtrlId)), 0);
    icons[0].dwShow = 0;
    EXPECT_EQ(HintStopIconHidden(nullptr, static_cast<INT>(icons[0].dwCtrlId)), 1);
}

TEST(HintExports, TheModuleOffersTheHintAndStopIconEntries) {
    // Declared first, so the simulated machine is in place before the module loads and is still
    // there when it is freed.
    testkit::ScopedMachine machine;
    HMODULE module = LoadLibraryW(testkit::WinPath(testkit::DriverDir() + "/WDRX7T_U.DLL").c_str());
    ASSERT_NE(module, nullptr);
    // The entries are looked up by their exact names, as a caller outside the module would do, so
    // renaming an export fails here.
    for (const char* name :
         {"DispHintControl", "StoreStopIconRectExp", "CreateToolWnd", "ReqDrawStopInfoIconExp"})
        EXPECT_NE(GetProcAddress(module, name), nullptr) << name;
    FreeLibrary(module);
}

} // namespace
