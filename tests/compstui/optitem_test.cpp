// COMPROPSHEETUI records: the check of the caller's items (each fault's code, nothing read past the
// records), and the items' tree page: one item of each type, levels, a hidden and a disabled item, edits
// through the editor, the callback's reasons and answers, and OK as apply-now.
#include <commctrl.h>
#include <compstui.h>
#include <prsht.h>

#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>
#include <testkit/ui.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// The items of the tree page: every type once, under two headings.
struct Items {
    // Each array is the parameter list of one entry in types and must live as long as it. For the
    // up-down, trackbar, scroll bar and edit box the second element is no choice: it holds the
    // limits or the buffer size.
    OPTPARAM twoStates[2], threeStates[3], updown[2], trackbar[2], scroll[2], list[3], combo[3], edit[2],
        push[1], check[1], nstates[2];
    // Items can share a type. Duplex, Toner save and Secret all use types[0], so a test that
    // spoils types[0] touches the three of them.
    OPTTYPE types[11];
    // A flat list whose order matters: an item hangs under the nearest item before it with a lower
    // Level.
    OPTITEM items[15];
    EXTCHKBOX ecb;
    // The edit box works on this buffer. Its 16 characters must match the size given in
    // edit[1].IconID.
    WCHAR text[16] = u"Memo";

    // The records point into the object itself, so an Items must not be copied or moved: the
    // pointers of the copy would still lead to the first object.
    Items() {
        // This also wipes the text that the member initializer put in, which is why the next line
        // copies it again.
        std::memset(static_cast<void*>(this), 0, sizeof(*this));
        // Ten bytes are the four letters and the terminator, two bytes each.
        std::memcpy(text, u"Memo", 10);
        // The last two arguments mean different things by type: for a range, l is the upper limit
        // and icon the lower one; for the edit box, icon is the buffer size.
        auto param = [](OPTPARAM& p, const char16_t* s, LPARAM l = 0, ULONG_PTR icon = 0) {
            p.cbSize = sizeof(OPTPARAM);
            p.pData = const_cast<LPTSTR>(s);
            p.lParam = l;
            p.IconID = icon;
        };
        param(twoStates[0], u"Off"), param(twoStates[1], u"On");
        param(threeStates[0], u"Low"), param(threeStates[1], u"Mid"), param(threeStates[2], u"High");
        // The first parameter is the unit shown after the number, as in "3 copies"; the second
        // sets the range, here 1 to 999.
        param(updown[0], u"copies"), param(updown[1], nullptr, 999, 1);
        param(trackbar[0], u"%"), param(trackbar[1], nullptr, 100, 0);
        param(scroll[0], u"mm"), param(scroll[1], nullptr, 50, 0);
        param(list[0], u"A4"), param(list[1], u"A3"), param(list[2], u"Letter");
        param(combo[0], u"Tray 1"), param(combo[1], u"Tray 2"), param(combo[2], u"Bypass");
        param(edit[0], u""), param(edit[1], nullptr, 0, 16);
        param(push[0], nullptr);
        push[0].Style = PUSHBUTTON_TYPE_CALLBACK;
        param(check[0], u"Collate");
        param(nstates[0], u"Colour"), param(nstates[1], u"Mono");
        // The order of this table fixes the indexes into types that the items below and the
        // spoiling cases use, such as types[2] for the up-down and types[5] for the list box.
        struct T {
            BYTE type;
            WORD count;
            OPTPARAM* params;
        } t[] = {{TVOT_2STATES, 2, twoStates}, {TVOT_3STATES, 3, threeStates}, {TVOT_UDARROW, 2, updown},
                 {TVOT_TRACKBAR, 2, trackbar}, {TVOT_SCROLLBAR, 2, scroll},    {TVOT_LISTBOX, 3, list},
                 {TVOT_COMBOBOX, 3, combo},    {TVOT_EDITBOX, 2, edit},        {TVOT_PUSHBUTTON, 1, push},
                 {TVOT_CHKBOX, 1, check},      {TVOT_NSTATES_EX, 2, nstates}};
        // The bound must stay equal to the number of rows in t and of elements in types.
        for (int i = 0; i < 11; ++i) {
            types[i].cbSize = sizeof(OPTTYPE);
            types[i].Type = t[i].type;
            types[i].Count = t[i].count;
            types[i].pOptParam = t[i].params;
        }
        // By default an item asks for callbacks. The two headings pass 0 and have no type, so
        // there is nothing in them to edit.
        auto item = [&](int i, BYTE level, const char16_t* name, OPTTYPE* type, LONG sel,
                        DWORD flags = OPTIF_CALLBACK) {
            items[i].cbSize = sizeof(OPTITEM);
            items[i].Level = level;
            items[i].pName = const_cast<LPTSTR>(name);
            items[i].pOptType = type;
            items[i].Sel = sel;
            items[i].Flags = flags;
        };
        item(0, 1, u"Paper", nullptr, 0, 0);
        item(1, 2, u"Duplex", &types[0], 1);
        item(2, 2, u"Quality", &types[1], 2);
        item(3, 2, u"Copies", &types[2], 3);
        item(4, 2, u"Scale", &types[3], 80);
        item(5, 2, u"Margin", &types[4], 10);
        item(6, 2, u"Size", &types[5], 0);
        item(7, 2, u"Source", &types[6], 1);
        item(8, 1, u"Graphic", nullptr, 0, 0);
        item(9, 2, u"Comment", &types[7], 0);
        // pSel shares its storage with Sel, so it has to be set after item() has written Sel, or
        // the pointer would be overwritten.
        items[9].pSel = text;
        item(10, 2, u"Halftone", &types[8], 0);
        item(11, 2, u"Sort", &types[9], 1);
        item(12, 2, u"Colour", &types[10], 0);
        // Level 3 puts this one under Colour, the level 2 item just before it.
        item(13, 3, u"Toner save", &types[0], 0, OPTIF_DISABLED | OPTIF_CALLBACK);
        // This item is counted in cOptItem like the others but must not appear in the tree.
        item(14, 2, u"Secret", &types[0], 0, OPTIF_HIDE);
        // The extended check box belongs to Sort, the item it is attached to below.
        ecb.cbSize = sizeof(EXTCHKBOX);
        ecb.pTitle = const_cast<LPTSTR>(u"Lock");
        ecb.pSeparator = const_cast<LPTSTR>(u"-");
        ecb.pCheckedName = const_cast<LPTSTR>(u"locked");
        items[11].pExtChkBox = &ecb;
        // The flags are added with |= so that the OPTIF_CALLBACK set by item() stays. The tree
        // test expects overlays 1, 2 and 3 for these three items.
        items[1].Flags |= OPTIF_OVERLAY_WARNING_ICON;
        items[2].Flags |= OPTIF_OVERLAY_STOP_ICON;
        items[3].Flags |= OPTIF_OVERLAY_NO_ICON;
    }
};

// A plain callback function cannot reach the fixture, so what it hears goes into this global,
// which SetUp empties.
Lines reasons;
// Empty means that the callback answers CPSUICB_ACTION_NONE. Tests put in lambdas that refer to
// their own locals.
std::function<LONG(PCPSUICBPARAM)> answer;

// Writes one line per call, then lets the test answer. A change of Size from option 0 becomes
// "reason 0 Size old 0". The line is stored before answer runs, so the log keeps the order of the
// calls whatever the answer does.
LONG APIENTRY ItemsCallback(PCPSUICBPARAM p) {
    std::string name;
    // Characters are narrowed one by one, which keeps ASCII names readable; other characters would
    // be cut to one byte.
    if (p->pCurItem && p->pCurItem->pName)
        for (const char16_t* c = p->pCurItem->pName; *c; ++c)
            name.push_back(static_cast<char>(*c));
    reasons.push_back("reason " + std::to_string(p->Reason) + " " + name + " old " +
                      std::to_string(p->OldSel));
    return answer ? answer(p) : CPSUICB_ACTION_NONE;
}

// Builds a valid request for the whole item list. The result keeps pointers into items, so items
// must outlive it.
COMPROPSHEETUI Sheet(Items& items, HMODULE module) {
    COMPROPSHEETUI ui{};
    ui.cbSize = sizeof(ui);
    ui.hInstCaller = module;
    ui.pCallerName = const_cast<LPTSTR>(u"Q8450N");
    ui.pfnCallBack = ItemsCallback;
    ui.pOptItem = items.items;
    // Must equal the length of Items::items, the hidden item included.
    ui.cOptItem = 15;
    // A predefined value stands here in place of an array of pages, so cDlgPage stays 0. Tests
    // with pages of their own replace both fields.
    ui.pDlgPage = CPSUI_PDLGPAGE_PRINTERPROP;
    ui.pOptItemName = const_cast<LPTSTR>(u"Q8450N Settings");
    return ui;
}

// Run sets this before it calls the service, and Top reads it at INIT. It points at the caller's
// record and is good for the length of that run.
COMPROPSHEETUI* request = nullptr;
// The service stores here how many pages it added or, on failure, the ERR_CPSUI code. Run does not
// reset it.
LONG added = 0;
Lines topReasons;

// Runs inside Top's INIT, once the group has been added and before the sheet is shown, with the
// handle of the new group.
std::function<void(PPROPSHEETUI_INFO, LONG_PTR)> afterAdd;

// The root of the handle tree. At INIT it adds the request as a group, and at SET_RESULT it hands
// the group's result up, from where it reaches the DWORD that Run passes to the service.
LONG CALLBACK Top(PPROPSHEETUI_INFO info, LPARAM lParam) {
    topReasons.push_back(std::to_string(info->Reason));
    if (info->Reason == PROPSHEETUI_REASON_INIT) {
        LONG_PTR h =
            info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PCOMPROPSHEETUIW,
                                  reinterpret_cast<LPARAM>(request), reinterpret_cast<LPARAM>(&added));
        if (h && afterAdd)
            afterAdd(info, h);
        // A null handle means that the records were refused. The -1 then makes
        // CommonPropertySheetUIW return ERR_CPSUI_GETLASTERROR, while the precise code is left in
        // added.
        return h ? 1 : -1;
    }
    // Without this copy the result would stop here and the caller of the service would not see it.
    if (info->Reason == PROPSHEETUI_REASON_SET_RESULT)
        info->Result = static_cast<ULONG_PTR>(reinterpret_cast<PSETRESULT_INFO>(lParam)->Result);
    return 1;
}

class OptItemTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        ui_ = std::make_unique<testkit::Ui>([](const std::string& s) { ADD_FAILURE() << s; });
        // Sheet() passes this module as hInstCaller, so it must stay loaded while a sheet is open.
        module_ = LoadLibraryW(u"Z:" SHEET_MODULE_DIR "/WDRX7T_C.DLL");
        InitCommonControls();
        // These globals outlive a test. The two function objects matter most: left set, they would
        // refer to locals of a test that has ended.
        reasons.clear();
        topReasons.clear();
        answer = nullptr;
        afterAdd = nullptr;
        added = 0;
    }
    void TearDown() override {
        // Taken down in the reverse order of SetUp: the user interface goes before the module
        // whose resources it may show.
        ui_.reset();
        FreeLibrary(module_);
        MachineTest::TearDown();
    }
    // Runs the service over `sheet`; `onOpen` acts on the sheet before it ends with `end`.
    LONG Run(COMPROPSHEETUI& sheet, std::vector<testkit::UiAction> actions, int end,
             DWORD* result = nullptr) {
        // The request and the script must both be in place before the service is called, because
        // the call returns only when the sheet has closed or could not be opened.
        request = &sheet;
        ui_->Script(0, std::move(actions), end);
        // The service writes to a local, so that callers who do not need the result can leave the
        // pointer null.
        DWORD r = 0;
        LONG rc = CommonPropertySheetUIW(nullptr, Top, 0, &r);
        if (result)
            *result = r;
        return rc;
    }
    // The tree is looked up on the page now showing, so a test with more pages has to switch to
    // the tree page first.
    static HWND Tree(HWND sheet) { return GetDlgItem(testkit::Ui::CurrentPage(sheet), 101); }
    // Every node of the tree, depth first, with its depth and its text (characters past ASCII as '?').
    static std::vector<std::tuple<HTREEITEM, int, std::string>> Walk(HWND tree) {
        std::vector<std::tuple<HTREEITEM, int, std::string>> out;
        // Returns null when there is no such neighbour, and that ends the loops below.
        auto next = [&](HTREEITEM item, WPARAM how) {
            return reinterpret_cast<HTREEITEM>(
                SendMessageW(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
        };
        // Goes along the siblings and calls itself for the children of each. It is a std::function
        // because a plain lambda could not name itself.
        std::function<void(HTREEITEM, int)> walk = [&](HTREEITEM item, int depth) {
            for (; item; item = next(item, TVGN_NEXT)) {
                // The buffer is cleared for each node, so a failed read gives an empty text
                // instead of that of the node before. Longer texts are cut at 127 characters.
                WCHAR text[128] = {};
                TVITEMW tv{};
                tv.mask = TVIF_TEXT;
                tv.hItem = item;
                tv.pszText = text;
                tv.cchTextMax = 128;
                SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
                std::string line;
                for (const WCHAR* c = text; *c; ++c)
                    line.push_back(*c < 0x80 ? static_cast<char>(*c) : '?');
                // The node is stored before its children, so a heading comes ahead of its items
                // and the positions follow the order on the screen.
                out.emplace_back(item, depth, line);
                walk(next(item, TVGN_CHILD), depth + 1);
            }
        };
        walk(next(nullptr, TVGN_ROOT), 0);
        return out;
    }
    // The tree's node texts, each indented by its depth.
    static Lines Nodes(HWND tree) {
        // Two spaces per level: the root has none, a heading has two, and Duplex at depth 2 has
        // four.
        Lines out;
        for (const auto& [item, depth, text] : Walk(tree))
            out.push_back(std::string(static_cast<size_t>(depth) * 2, ' ') + text);
        return out;
    }
    // Selects the first node whose text starts with `name`, as a program does (TVM_SELECTITEM).
    static void SelectNode(HWND tree, const std::string& name) {
        for (const auto& [item, depth, text] : Walk(tree)) {
            // A match at position 0 only. Node texts carry the value after the name, as in "Size:
            // A4", so an exact comparison with "Size" would not find the node.
            if (text.rfind(name, 0) == 0) {
                SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
                return;
            }
        }
        // Notes a failure but does not stop the script; the actions after it still run.
        ADD_FAILURE() << "no node " << name;
    }

    HMODULE module_ = nullptr;
    std::unique_ptr<testkit::Ui> ui_;
};

// Each case starts from a valid request and spoils it in one respect, so the code that comes back
// can be tied to that fault.
TEST_F(OptItemTest, BadRecordsGetTheirCodes) {
    struct Case {
        const char* name;
        std::function<void(COMPROPSHEETUI&, Items&)> spoil;
        // The code expected in added. The return value of the service is the same for all the
        // cases.
        LONG code;
    };
    // Static, so that lambdas without captures can use the array, and so that the pages are still
    // there when the service reads them after spoil has returned.
    static DLGPAGE pages[2];
    const Case cases[] = {
        {"record size", [](COMPROPSHEETUI& u, Items&) { u.cbSize = 40; }, ERR_CPSUI_INVALID_PDATA},
        {"no instance", [](COMPROPSHEETUI& u, Items&) { u.hInstCaller = nullptr; }, ERR_CPSUI_NULL_HINST},
        {"no caller name", [](COMPROPSHEETUI& u, Items&) { u.pCallerName = nullptr; },
         ERR_CPSUI_NULL_CALLERNAME},
        {"no items", [](COMPROPSHEETUI& u, Items&) { u.pOptItem = nullptr; }, ERR_CPSUI_NULL_POPTITEM},
        {"zero items", [](COMPROPSHEETUI& u, Items&) { u.cOptItem = 0; }, ERR_CPSUI_ZERO_OPTITEM},
        {"item size", [](COMPROPSHEETUI&, Items& i) { i.items[3].cbSize = 80; },
         ERR_CPSUI_INVALID_OPTITEM_CBSIZE},
        {"type size", [](COMPROPSHEETUI&, Items& i) { i.types[2].cbSize = 8; },
         ERR_CPSUI_INVALID_OPTTYPE_CBSIZE},
        {"type", [](COMPROPSHEETUI&, Items& i) { i.types[2].Type = 11; }, ERR_CPSUI_INVALID_TVOT_TYPE},
        {"count", [](COMPROPSHEETUI&, Items& i) { i.types[0].Count = 3; }, ERR_CPSUI_INVALID_OPTTYPE_COUNT},
        {"no params", [](COMPROPSHEETUI&, Items& i) { i.types[5].pOptParam = nullptr; },
         ERR_CPSUI_NULL_POPTPARAM},
        {"param size", [](COMPROPSHEETUI&, Items& i) { i.list[2].cbSize = 40; },
         ERR_CPSUI_INVALID_OPTPARAM_CBSIZE},
        {"edit buffer", [](COMPROPSHEETUI&, Items& i) { i.items[9].pSel = nullptr; },
         ERR_CPSUI_INVALID_EDITBOX_PSEL},
        {"edit size", [](COMPROPSHEETUI&, Items& i) { i.edit[1].IconID = 1; },
         ERR_CPSUI_INVALID_EDITBOX_BUF_SIZE},
        {"push type", [](COMPROPSHEETUI&, Items& i) { i.push[0].Style = 9; },
         ERR_CPSUI_INVALID_PUSHBUTTON_TYPE},
        {"check box size", [](COMPROPSHEETUI&, Items& i) { i.ecb.cbSize = 8; }, ERR_CPSUI_INVALID_ECB_CBSIZE},
        {"check box title", [](COMPROPSHEETUI&, Items& i) { i.ecb.pTitle = nullptr; },
         ERR_CPSUI_NULL_ECB_PTITLE},
        {"public id", [](COMPROPSHEETUI&, Items& i) { i.items[1].DMPubID = 40; }, ERR_CPSUI_INVALID_DMPUBID},
        {"page index",
         [](COMPROPSHEETUI& u, Items& i) {
             // There is one page, so 0 is the only valid index; the item below asks for index 1.
             pages[0] = DLGPAGE{sizeof(DLGPAGE), 0, nullptr, nullptr, 0, {DP_STD_TREEVIEWPAGE}};
             u.pDlgPage = pages;
             u.cDlgPage = 1;
             i.items[4].DlgPageIdx = 1;
         },
         ERR_CPSUI_INVALID_DLGPAGEIDX},
        {"two tree pages",
         [](COMPROPSHEETUI& u, Items&) {
             pages[0] = pages[1] = DLGPAGE{sizeof(DLGPAGE), 0, nullptr, nullptr, 0, {DP_STD_TREEVIEWPAGE}};
             u.pDlgPage = pages;
             u.cDlgPage = 2;
         },
         ERR_CPSUI_MORE_THAN_ONE_TVPAGE},
        {"page size",
         [](COMPROPSHEETUI& u, Items&) {
             pages[0] = DLGPAGE{12, 0, nullptr, nullptr, 0, {DP_STD_TREEVIEWPAGE}};
             u.pDlgPage = pages;
             u.cDlgPage = 1;
         },
         ERR_CPSUI_INVALID_DLGPAGE_CBSIZE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so that a fault does not carry over into the next one.
        Items items;
        COMPROPSHEETUI ui = Sheet(items, module_);
        c.spoil(ui, items);
        // Top adds to this list on each run, and the check below wants the reasons of this case
        // alone.
        topReasons.clear();
        EXPECT_EQ(Run(ui, {}, IDCANCEL), ERR_CPSUI_GETLASTERROR);
        EXPECT_EQ(added, c.code);
        // Reason 0 is INIT. After a failed INIT the callback is not called again, not even for
        // DESTROY.
        EXPECT_EQ(topReasons, (Lines{"0"}));
    }
    // Items in a block too small for the count given are not read past it.
    Items items;
    COMPROPSHEETUI ui = Sheet(items, module_);
    // The block holds two items while ui still says 15, so a read of the third would run past its
    // end. The two copies are valid records whose pointers lead into items; the size of the block
    // is the one fault.
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, sizeof(OPTITEM) * 2);
    std::memcpy(GlobalLock(block), items.items, sizeof(OPTITEM) * 2);
    ui.pOptItem = static_cast<OPTITEM*>(GlobalLock(block));
    EXPECT_EQ(Run(ui, {}, IDCANCEL), ERR_CPSUI_GETLASTERROR);
    EXPECT_EQ(added, ERR_CPSUI_INVALID_PDATA);
    GlobalFree(block);
}

TEST_F(OptItemTest, SelectionsAndLevelsOutOfRangeAreBroughtIn) {
    Items items;
    items.items[1].Sel = 5;    // two states: the first option
    items.items[3].Sel = 5000; // up-down 1..999: the upper limit
    items.items[4].Sel = -3;   // trackbar 0..100: the lower limit
    items.items[2].Level = 7;  // deeper than one below its heading: hangs under the item before
    COMPROPSHEETUI ui = Sheet(items, module_);
    Lines nodes;
    // The nodes are copied while the sheet is open, because the tree is gone once Run returns.
    EXPECT_EQ(Run(ui, {[&](testkit::Ui&, HWND sheet) { nodes = Nodes(Tree(sheet)); }}, IDCANCEL),
              CPSUI_CANCEL);
    // The corrected values are written back into the caller's items, even though the sheet ends
    // with Cancel.
    EXPECT_EQ(items.items[1].Sel, 0);
    EXPECT_EQ(items.items[3].Sel, 999);
    EXPECT_EQ(items.items[4].Sel, 0);
    // Guards the indexes below. nodes[0] is the root with the sheet's name and nodes[1] is Paper.
    ASSERT_GE(nodes.size(), 4u);
    EXPECT_EQ(nodes[2], "    Duplex: Off");
    EXPECT_EQ(nodes[3], "      Quality: High");
}

TEST_F(OptItemTest, TheTreeShowsEveryItemByLevel) {
    Items items;
    COMPROPSHEETUI ui = Sheet(items, module_);
    Lines nodes;
    std::vector<int> overlays;
    std::vector<std::u16string> tabs;
    EXPECT_EQ(Run(ui, {[&](testkit::Ui& kit, HWND sheet) {
                      // Everything about the window has to be gathered inside the action; the
                      // comparisons of nodes, tabs and overlays follow after the sheet has closed.
                      nodes = Nodes(Tree(sheet));
                      tabs = testkit::Ui::Sheet(sheet)->tabs;
                      // The overlays of Duplex, Quality and Copies: warning, stop, not available.
                      for (const auto& [item, depth, text] : Walk(Tree(sheet))) {
                          TVITEMW tv{};
                          tv.mask = TVIF_STATE;
                          tv.hItem = item;
                          tv.stateMask = TVIS_OVERLAYMASK;
                          SendMessageW(Tree(sheet), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
                          // The overlay index sits in bits 8 to 11 of the state, so shifting by 8
                          // gives a plain number: 0x0200 becomes 2.
                          overlays.push_back(static_cast<int>((tv.state & TVIS_OVERLAYMASK) >> 8));
                      }
                      // Saved before the comparison, so that the actual picture is there to look
                      // at when the golden one does not match.
                      kit.SaveWindowPng(sheet, CPSUI_PICTURE_DIR "/tree_page.png");
                      std::string why;
                      EXPECT_TRUE(testkit::Ui::MatchesGolden(kit.WindowPicture(sheet),
                                                             CPSUI_GOLDEN_DIR "/tree_page.png", &why))
                          << why;
                      // The disabled item's node is greyed, an enabled one is not.
                      HWND tree = Tree(sheet);
                      HTREEITEM disabled = nullptr, enabled = nullptr;
                      for (const auto& [item, depth, text] : Walk(tree)) {
                          if (text.rfind("Toner save", 0) == 0)
                              disabled = item;
                          if (text.rfind("Colour:", 0) == 0)
                              enabled = item;
                      }
                      ASSERT_TRUE(disabled && enabled);
                      // Scrolling may move the tree, so this comes after the golden comparison,
                      // and a new picture is taken for the colour counts.
                      SendMessageW(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(disabled));
                      auto pic = kit.WindowPicture(sheet);
                      RECT onPicture = testkit::Ui::PictureRect(tree);
                      // Counts the pixels of one colour within the text of a node.
                      auto count = [&](HTREEITEM item, COLORREF colour) {
                          RECT r{};
                          // TVM_GETITEMRECT expects the item's handle in the first bytes of the
                          // rectangle that it then fills in.
                          std::memcpy(&r, &item, sizeof(item));
                          // TRUE asks for the rectangle of the text alone, so the icon and its
                          // overlay do not count.
                          SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
                          int n = 0;
                          // r is relative to the tree, so the tree's own place on the picture is
                          // added for each pixel.
                          for (int y = r.top; y < r.bottom; ++y)
                              for (int x = r.left; x < r.right; ++x)
                                  n += pic.At(onPicture.left + 2 + x, onPicture.top + 2 + y) == colour;
                          return n;
                      };
                      EXPECT_GT(count(disabled, GetSysColor(COLOR_GRAYTEXT)), 5);
                      EXPECT_EQ(count(disabled, GetSysColor(COLOR_WINDOWTEXT)), 0);
                      EXPECT_GT(count(enabled, GetSysColor(COLOR_WINDOWTEXT)), 5);
                  }},
                  IDCANCEL),
              CPSUI_CANCEL);
    EXPECT_EQ(tabs, (std::vector<std::u16string>{u"デバイスの設定"}));
    // The root and 14 items: Secret is missing because it is hidden. Halftone, a push button, has
    // no value, and the two question marks after Sort stand for characters past ASCII.
    EXPECT_EQ(nodes, (Lines{"Q8450N Settings", "  Paper", "    Duplex: On", "    Quality: High",
                            "    Copies: 3 copies", "    Scale: 80 %", "    Margin: 10 mm", "    Size: A4",
                            "    Source: Tray 2", "  Graphic", "    Comment: Memo", "    Halftone",
                            "    Sort: ??", "    Colour: Colour", "      Toner save: Off"}));
    ASSERT_GE(overlays.size(), 6u);
    // In walking order these are the root, Paper, Duplex, Quality, Copies and Scale, so the three
    // flagged items give 1, 2 and 3.
    EXPECT_EQ((std::vector<int>(overlays.begin(), overlays.begin() + 6)),
              (std::vector<int>{0, 0, 1, 2, 3, 0}));
    // Opening the sheet and cancelling it brings no call at all.
    EXPECT_EQ(reasons, Lines{});
}

TEST_F(OptItemTest, EditsChangeTheItemAndCallBack) {
    Items items;
    COMPROPSHEETUI ui = Sheet(items, module_);
    Lines nodes;
    DWORD result = 0;
    // The callback answers the Size change by setting the Source and asking for the items anew.
    answer = [&](PCPSUICBPARAM p) -> LONG {
        // Comparing addresses works because the callback is handed the caller's own records, not
        // copies.
        if (p->Reason == CPSUICB_REASON_SEL_CHANGED && p->pCurItem == &items.items[6]) {
            items.items[7].Sel = 2;
            return CPSUICB_ACTION_REINIT_ITEMS;
        }
        return CPSUICB_ACTION_NONE;
    };
    auto page = [](HWND sheet) { return testkit::Ui::CurrentPage(sheet); };
    // A node has to be selected before its editor can be used, so each edit is a pair of actions:
    // the selection, then the input.
    EXPECT_EQ(Run(ui,
                  {[&](testkit::Ui&, HWND sheet) { SelectNode(Tree(sheet), "Size"); },
                   [&](testkit::Ui& kit, HWND sheet) { kit.Select(page(sheet), 120, 1); },
                   [&](testkit::Ui&, HWND sheet) { nodes = Nodes(Tree(sheet)); },
                   [&](testkit::Ui&, HWND sheet) { SelectNode(Tree(sheet), "Duplex"); },
                   [&](testkit::Ui& kit, HWND sheet) { kit.ClickItem(page(sheet), 110); },
                   [&](testkit::Ui&, HWND sheet) { SelectNode(Tree(sheet), "Scale"); },
                   [&](testkit::Ui& kit, HWND sheet) {
                       // The key goes to the window with the focus, so the trackbar gets it first.
                       // One step right takes Scale from 80 to 81.
                       SetFocus(GetDlgItem(page(sheet), 125));
                       kit.Key(VK_RIGHT);
                   },
                   [&](testkit::Ui&, HWND sheet) { EXPECT_TRUE(testkit::Ui::Sheet(sheet)->applyEnabled); }},
                  IDOK, &result),
              CPSUI_OK);
    EXPECT_EQ(items.items[6].Sel, 1);
    EXPECT_TRUE(items.items[6].Flags & OPTIF_CHANGED);
    // Duplex began at 1 (On); the click chose the other state.
    EXPECT_EQ(items.items[1].Sel, 0);
    EXPECT_EQ(items.items[4].Sel, 81);
    // An item that was not edited does not get the changed flag.
    EXPECT_FALSE(items.items[3].Flags & OPTIF_CHANGED);
    // REINIT_ITEMS redrew the tree with the callback's change.
    ASSERT_GE(nodes.size(), 9u);
    EXPECT_EQ(nodes[7], "    Size: A3");
    EXPECT_EQ(nodes[8], "    Source: Bypass");
    // Each edit: the selection reason with the old selection; OK: apply-now, and the group's result.
    EXPECT_EQ(reasons, (Lines{"reason 0 Size old 0", "reason 0 Duplex old 1", "reason 0 Scale old 80",
                              "reason 6 Paper old 0"}));
    EXPECT_EQ(result, static_cast<DWORD>(CPSUI_OK));
}

TEST_F(OptItemTest, ApplyNowCanKeepTheSheetOpen) {
    Items items;
    COMPROPSHEETUI ui = Sheet(items, module_);
    // How many times the callback still refuses to let the sheet close.
    int refusals = 1;
    answer = [&](PCPSUICBPARAM p) -> LONG {
        // The reason is tested first, so refusals counts down on an apply alone. The first apply
        // sees 1 and refuses; the second sees 0 and lets the sheet go.
        return p->Reason == CPSUICB_REASON_APPLYNOW && refusals-- > 0 ? CPSUICB_ACTION_NO_APPLY_EXIT
                                                                      : CPSUICB_ACTION_NONE;
    };
    EXPECT_EQ(Run(ui, {[](testkit::Ui& kit, HWND sheet) {
                      // This first OK is refused, so the page must still exist after it. The IDOK
                      // that ends the script is the second attempt.
                      kit.PressSheetButton(sheet, PSBTN_OK);
                      EXPECT_NE(testkit::Ui::CurrentPage(sheet), nullptr);
                  }},
                  IDOK),
              CPSUI_OK);
    EXPECT_EQ(reasons, (Lines{"reason 6 Paper old 0", "reason 6 Paper old 0"}));
}

// The caller's own page beside the tree page: its procedure gets a PSPINFO and applies the items itself
// while the service ignores the tree page's PSN_APPLY.
Lines callerPage;
INT_PTR CALLBACK CallerPage(HWND page, UINT msg, WPARAM, LPARAM lParam) {
    // Kept between messages, since PSN_APPLY does not bring the PSPINFO along. One static copy is
    // enough for a single page at a time.
    static PSPINFO info;
    if (msg == WM_INITDIALOG) {
        // For a caller's page lParam leads to a PSPINFO, which holds the service's function and
        // the handle to call it with.
        info = *reinterpret_cast<PSPINFO*>(lParam);
        callerPage.push_back("WM_INITDIALOG " + std::to_string(info.cbSize) +
                             (info.pfnComPropSheet ? " service" : ""));
        return TRUE;
    }
    if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == PSN_APPLY) {
        // Applies the items of the whole group now. The answer is logged, and the test expects 1.
        LONG_PTR r = info.pfnComPropSheet(info.hComPropSheet, CPSFUNC_DO_APPLY_CPSUI,
                                          reinterpret_cast<LPARAM>(info.hComPropSheet), 0);
        callerPage.push_back("PSN_APPLY " + std::to_string(r));
        // A dialog procedure gives the result of a notification through DWLP_MSGRESULT; the TRUE
        // below merely says that the message was handled.
        SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_NOERROR);
        return TRUE;
    }
    return FALSE;
}

TEST_F(OptItemTest, CallerPagesAndTheirOwnApply) {
    Items items;
    // The tree page is the second of the two pages, so the items have to name index 1.
    for (auto& item : items.items)
        item.DlgPageIdx = 1;
    DLGPAGE pages[2] = {{sizeof(DLGPAGE), 0, CallerPage, const_cast<LPTSTR>(u"Mine"), 0, {201}},
                        {sizeof(DLGPAGE), 0, nullptr, const_cast<LPTSTR>(u"Tree"), 0, {DP_STD_TREEVIEWPAGE}}};
    COMPROPSHEETUI ui = Sheet(items, module_);
    ui.pDlgPage = pages;
    ui.cDlgPage = 2;
    // SetUp does not clear this list, so the test does.
    callerPage.clear();
    LONG_PTR group = 0;
    // The group's handle is known only after it has been added, and the service must be told to
    // ignore the tree page's apply before OK is pressed. This hook runs between the two.
    afterAdd = [&](PPROPSHEETUI_INFO info, LONG_PTR h) {
        group = h;
        EXPECT_EQ(info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_IGNORE_CPSUI_PSN_APPLY, h,
                                        IGNORE_CPSUI_PSN_APPLY_ONCE),
                  1);
    };
    std::vector<std::u16string> tabs;
    DWORD result = 0;
    EXPECT_EQ(Run(ui, {[&](testkit::Ui& kit, HWND sheet) {
                      tabs = testkit::Ui::Sheet(sheet)->tabs;
                      // Tree() looks at the current page, and the sheet opens on the caller's
                      // page.
                      kit.ClickTab(sheet, 1);
                      EXPECT_GE(Nodes(Tree(sheet)).size(), 14u);
                  }},
                  IDOK, &result),
              CPSUI_OK);
    // On success this is the number of pages added.
    EXPECT_EQ(added, 2);
    EXPECT_NE(group, 0);
    EXPECT_EQ(tabs, (std::vector<std::u16string>{u"Mine", u"Tree"}));
    // In a 64-bit build PSPINFO takes 32 bytes: two WORDs padded to 8, then two handles and a
    // function pointer.
    EXPECT_EQ(callerPage, (Lines{"WM_INITDIALOG 32 service", "PSN_APPLY 1"}));
    // Only the caller's apply reached the items; the group's result went up.
    EXPECT_EQ(reasons, (Lines{"reason 6 Paper old 0"}));
    EXPECT_EQ(result, static_cast<DWORD>(CPSUI_OK));
}

} // namespace
