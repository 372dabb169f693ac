// The tree view as its parent and a user see it: items and the TVGN_* walks, expanding and selecting
// with the parent's veto, keys, clicks, hit testing, deletion and its picture.
#include "parent_fixture.hpp"

#include <cstring>
#include <map>

namespace comctl_test {
namespace {

// Items carry their name's first letter as lParam so that the log can name them.
std::string Name(const TVITEMW& item) {
    // A null handle means there is no item, as with the old item of a first selection, and lParam
    // is then not read. The change from nothing to epsilon thus reads "->e".
    return item.hItem ? std::string(1, static_cast<char>(item.lParam)) : "-";
}

// Turns a notification into one log line, with items named by Name. Codes of no interest give an
// empty string, which Heard drops, so the tests need not list them.
std::string TreeName(const NMHDR* nm) {
    auto tv = reinterpret_cast<const NMTREEVIEWW*>(nm);
    switch (nm->code) {
    case TVN_SELCHANGINGW:
    case TVN_SELCHANGEDW:
        // The action ends the line: 0 for a selection made by the program, 1 by mouse and 2 by
        // keyboard. For example "SELCHANGING d>b by 1" is a click on beta while delta was
        // selected.
        return std::string(nm->code == TVN_SELCHANGINGW ? "SELCHANGING " : "SELCHANGED ") +
               Name(tv->itemOld) + ">" + Name(tv->itemNew) + " by " + std::to_string(tv->action);
    case TVN_ITEMEXPANDINGW:
    case TVN_ITEMEXPANDEDW:
        return std::string(nm->code == TVN_ITEMEXPANDINGW ? "EXPANDING " : "EXPANDED ") + Name(tv->itemNew) +
               (tv->action == TVE_EXPAND ? " +" : " -");
    case TVN_DELETEITEMW:
        // A deletion carries its item in itemOld; itemNew is not filled for it.
        return "DELETE " + Name(tv->itemOld);
    case TVN_KEYDOWN:
        return "KEYDOWN " + std::to_string(reinterpret_cast<const NMTVKEYDOWN*>(nm)->wVKey);
    default:
        return "";
    }
}

// Builds the same six items for every test and keeps their handles in items_ by a letter. That
// letter is not always the one in the log: gamma is found under 'c' but logged as "g", from its
// text. The log is emptied through Heard, so each check sees only what happened since the last
// one.
class TreeTest : public ParentTest {
protected:
    void SetUp() override {
        ParentTest::SetUp();
        tree_ = Child(WC_TREEVIEWW, WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT,
                      RECT{10, 10, 200, 150}, 5);
        ASSERT_NE(tree_, nullptr);
        // a (b, c (d)), e, f
        items_['a'] = Add(nullptr, u"alpha");
        items_['b'] = Add(items_['a'], u"beta");
        items_['c'] = Add(items_['a'], u"gamma");
        items_['d'] = Add(items_['c'], u"delta");
        items_['e'] = Add(nullptr, u"epsilon");
        // The name is given here because the text would give 'z', while the tests call this item
        // f.
        items_['f'] = Add(nullptr, u"zeta", TVI_LAST, 'f');
        // Only the notifications that matter to these tests go into the log.
        Notes::describe = TreeName;
        // Drops what was logged while the tree was being built, so that each test starts with an
        // empty log.
        Notes::heard.clear();
    }
    // Appends under the parent unless told otherwise, and a null parent means the root. The lParam
    // is the given name or else the first letter of the text; Name depends on it.
    HTREEITEM Add(HTREEITEM parent, const char16_t* text, HTREEITEM after = TVI_LAST, char name = 0) {
        TVINSERTSTRUCTW in{};
        in.hParent = parent ? parent : TVI_ROOT;
        in.hInsertAfter = after;
        in.item.mask = TVIF_TEXT | TVIF_PARAM;
        in.item.pszText = const_cast<LPWSTR>(text);
        in.item.lParam = name ? name : static_cast<char>(text[0]);
        return TreeView_InsertItem(tree_, &in);
    }
    HTREEITEM Next(HTREEITEM item, UINT code) { return TreeView_GetNextItem(tree_, item, code); }
    // Lets a test write (*this)['a'] for a handle. A letter that was never stored gives null and
    // adds an entry to the map.
    HTREEITEM operator[](char c) { return items_[c]; }
    // Takes the log: returns its lines without the empty ones and clears it. A call whose result
    // is ignored is therefore a way to discard what the preparation caused.
    Lines Heard() {
        Lines out;
        for (const auto& l : Notes::heard)
            if (!l.empty())
                out.push_back(l);
        Notes::heard.clear();
        return out;
    }
    // The wide mask asks for all the state bits, and the caller picks out the ones it wants.
    UINT State(char c) {
        return static_cast<UINT>(SendMessageW(tree_, TVM_GETITEMSTATE, (WPARAM)(*this)[c], 0xFFFF));
    }
    // TRUE asks for the rectangle of the text alone, in client coordinates. The message fails for
    // an item that is not visible, so its parents must be expanded first.
    RECT TextRect(HTREEITEM item) {
        RECT r{};
        std::memcpy(&r, &item, sizeof(item)); // the item goes in, the rectangle comes back
        EXPECT_TRUE(SendMessageW(tree_, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r)));
        return r;
    }
    HWND tree_ = nullptr;
    std::map<char, HTREEITEM> items_;
};

TEST_F(TreeTest, ItemsAndWalks) {
    EXPECT_EQ(TreeView_GetCount(tree_), 6u);
    EXPECT_EQ(TreeView_GetRoot(tree_), (*this)['a']);
    EXPECT_EQ(TreeView_GetChild(tree_, (*this)['a']), (*this)['b']);
    EXPECT_EQ(TreeView_GetNextSibling(tree_, (*this)['b']), (*this)['c']);
    EXPECT_EQ(TreeView_GetNextSibling(tree_, (*this)['c']), nullptr);
    // Siblings are on the same level, so the one before epsilon is alpha and not gamma, which
    // comes just before it in the expanded tree.
    EXPECT_EQ(TreeView_GetPrevSibling(tree_, (*this)['e']), (*this)['a']);
    EXPECT_EQ(TreeView_GetParent(tree_, (*this)['d']), (*this)['c']);
    EXPECT_EQ(TreeView_GetParent(tree_, (*this)['a']), nullptr);
    // Collapsed items hide their children from the visible walk.
    EXPECT_EQ(Next((*this)['a'], TVGN_NEXTVISIBLE), (*this)['e']);
    EXPECT_EQ(Next(nullptr, TVGN_FIRSTVISIBLE), (*this)['a']);
    EXPECT_EQ(Next(nullptr, TVGN_LASTVISIBLE), (*this)['f']);
    // An item inside a collapsed parent is not part of the visible walk, so nothing follows it.
    EXPECT_EQ(Next((*this)['b'], TVGN_NEXTVISIBLE), nullptr);
    TreeView_Expand(tree_, (*this)['a'], TVE_EXPAND);
    EXPECT_EQ(Next((*this)['a'], TVGN_NEXTVISIBLE), (*this)['b']);
    // gamma is itself collapsed, so the visible item before epsilon is gamma and not its child
    // delta.
    EXPECT_EQ(Next((*this)['e'], TVGN_PREVIOUSVISIBLE), (*this)['c']);

    // Inserting first, after a sibling and sorted.
    HTREEITEM first = Add(nullptr, u"omega", TVI_FIRST);
    EXPECT_EQ(TreeView_GetRoot(tree_), first);
    // Passing a sibling's handle puts the new item right after it, between epsilon and zeta.
    HTREEITEM after = Add(nullptr, u"iota", (*this)['e']);
    EXPECT_EQ(TreeView_GetNextSibling(tree_, (*this)['e']), after);
    HTREEITEM sorted = Add((*this)['a'], u"Bz", TVI_SORT);
    EXPECT_EQ(TreeView_GetNextSibling(tree_, (*this)['b']), sorted); // "beta" < "Bz" < "gamma", case ignored

    WCHAR buf[4] = {};
    TVITEMW it{};
    it.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN | TVIF_STATE;
    it.hItem = (*this)['c'];
    it.pszText = buf;
    // Three characters and the terminator fit, so "gamma" comes back as "gam".
    it.cchTextMax = 4;
    it.stateMask = TVIS_EXPANDED;
    ASSERT_TRUE(TreeView_GetItem(tree_, &it));
    EXPECT_EQ(std::u16string(buf), u"gam");
    EXPECT_EQ(it.lParam, 'g');
    // There is a child, delta, although gamma is not expanded: the count does not depend on the
    // state, which is read as 0 just below.
    EXPECT_EQ(it.cChildren, 1);
    EXPECT_EQ(it.state, 0u);
    // The same record is now used for writing. Only the bits named in stateMask change, so setting
    // bold leaves the others alone.
    it.mask = TVIF_TEXT | TVIF_STATE;
    it.pszText = const_cast<LPWSTR>(u"gamma two");
    it.state = TVIS_BOLD;
    it.stateMask = TVIS_BOLD;
    ASSERT_TRUE(TreeView_SetItem(tree_, &it));
    EXPECT_EQ(State('c') & TVIS_BOLD, static_cast<UINT>(TVIS_BOLD));

    // A handle of another tree or a deleted item is refused.
    HTREEITEM gone = Add(nullptr, u"gone");
    ASSERT_TRUE(TreeView_DeleteItem(tree_, gone));
    // The handle still has its old value, but it no longer belongs to the tree. Reading, deleting,
    // walking and inserting under it must each fail rather than use it.
    it.hItem = gone;
    EXPECT_FALSE(TreeView_GetItem(tree_, &it));
    EXPECT_FALSE(TreeView_DeleteItem(tree_, gone));
    EXPECT_EQ(TreeView_GetNextSibling(tree_, gone), nullptr);
    TVINSERTSTRUCTW orphan{};
    orphan.hParent = gone;
    orphan.hInsertAfter = TVI_LAST;
    EXPECT_EQ(TreeView_InsertItem(tree_, &orphan), nullptr);
}

// The rows are run in order on one tree, and each starts from the state the one before left. A
// parent is asked only on an item's first expansion through the message; a refused expansion does
// not count as the first, so gamma is asked about again in the next row.
TEST_F(TreeTest, ExpandingTable) {
    struct Case {
        const char* name;
        char item;
        UINT code;
        LRESULT answer; // to TVN_ITEMEXPANDING
        BOOL result;
        Lines heard;
        bool expanded;
    } cases[] = {
        {"first expand", 'a', TVE_EXPAND, 0, TRUE, {"EXPANDING a +", "EXPANDED a +"}, true},
        {"again: nothing to do", 'a', TVE_EXPAND, 0, TRUE, {}, true},
        {"collapse after the first time is silent", 'a', TVE_COLLAPSE, 0, TRUE, {}, false},
        {"toggle", 'a', TVE_TOGGLE, 0, TRUE, {}, true},
        {"refused", 'c', TVE_EXPAND, 1, FALSE, {"EXPANDING g +"}, false},
        {"refused, asked again", 'c', TVE_EXPAND, 0, TRUE, {"EXPANDING g +", "EXPANDED g +"}, true},
        {"no children", 'e', TVE_EXPAND, 0, FALSE, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the question before expanding can be refused; the other notifications get 0.
        Notes::answer = [&c](const NMHDR* nm) { return nm->code == TVN_ITEMEXPANDINGW ? c.answer : 0; };
        EXPECT_EQ(TreeView_Expand(tree_, (*this)[c.item], c.code), c.result);
        EXPECT_EQ(Heard(), c.heard);
        // The state is checked as well as the return value, since the repeated expansion and the
        // collapse both return TRUE and send nothing.
        EXPECT_EQ((State(c.item) & TVIS_EXPANDED) != 0, c.expanded);
    }
    // A click on the button always asks.
    Notes::answer = nullptr;
    TVHITTESTINFO hit{};
    // Only the vertical middle of the row is taken from this rectangle; the button is far left of
    // the text.
    RECT r = TextRect((*this)['a']);
    hit.pt = POINT{9, (r.top + r.bottom) / 2}; // the button of a root item with lines at the root
    EXPECT_EQ(TreeView_HitTest(tree_, &hit), (*this)['a']);
    EXPECT_EQ(hit.flags, static_cast<UINT>(TVHT_ONITEMBUTTON));
    Kit().ClickAt(tree_, hit.pt);
    // The toggle row left alpha expanded, so the click collapses it. Both notifications come
    // although alpha was expanded before, unlike with the message above.
    EXPECT_EQ(Heard(), (Lines{"EXPANDING a -", "EXPANDED a -"}));
}

TEST_F(TreeTest, SelectingTable) {
    // Programmatic, refused, revealing a hidden item, by mouse.
    EXPECT_TRUE(TreeView_SelectItem(tree_, (*this)['e']));
    // Nothing was selected before, which the log shows as "-" in front of the arrow.
    EXPECT_EQ(Heard(), (Lines{"SELCHANGING ->e by 0", "SELCHANGED ->e by 0"}));
    EXPECT_EQ(State('e') & TVIS_SELECTED, static_cast<UINT>(TVIS_SELECTED));
    Notes::answer = [](const NMHDR* nm) { return nm->code == TVN_SELCHANGINGW ? 1 : 0; };
    EXPECT_FALSE(TreeView_SelectItem(tree_, (*this)['f']));
    EXPECT_EQ(TreeView_GetSelection(tree_), (*this)['e']);
    // The refused change stops after the question, so no SELCHANGED follows and epsilon stays
    // selected.
    EXPECT_EQ(Heard(), Lines{"SELCHANGING e>f by 0"});
    Notes::answer = nullptr;
    EXPECT_TRUE(TreeView_SelectItem(tree_, (*this)['d'])); // expands a and c to show it
    // The parents are expanded between the question and the report, so a refused selection would
    // not open anything. The outer item comes first.
    EXPECT_EQ(Heard(), (Lines{"SELCHANGING e>d by 0", "EXPANDING a +", "EXPANDED a +", "EXPANDING g +",
                              "EXPANDED g +", "SELCHANGED e>d by 0"}));
    EXPECT_EQ(State('e') & TVIS_SELECTED, 0u);
    EXPECT_TRUE(TreeView_SelectItem(tree_, (*this)['d'])); // already selected: nothing sent
    EXPECT_TRUE(Heard().empty());
    // beta can be clicked only because selecting delta has expanded alpha.
    RECT r = TextRect((*this)['b']);
    // Three pixels into the label, so that the click lands on the text and not on the lines or the
    // button.
    Kit().ClickAt(tree_, POINT{r.left + 3, (r.top + r.bottom) / 2});
    EXPECT_EQ(Heard(), (Lines{"SELCHANGING d>b by 1", "SELCHANGED d>b by 1"}));
    EXPECT_EQ(GetFocus(), tree_);
}

// The steps form one walk, each starting where the last one ended. Right first expands a collapsed
// item and then goes to its first child; Left goes from a child to its parent and then collapses
// it. End goes to the last visible item and Home to the first.
TEST_F(TreeTest, KeysMoveAndExpand) {
    SetFocus(tree_);
    TreeView_SelectItem(tree_, (*this)['a']);
    // Throws away the notifications of selecting alpha, which are not part of the first step.
    Heard();
    struct Step {
        UINT vk;
        char selected;
        Lines heard;
    } steps[] = {
        {VK_DOWN, 'e', {"KEYDOWN 40", "SELCHANGING a>e by 2", "SELCHANGED a>e by 2"}},
        {VK_UP, 'a', {"KEYDOWN 38", "SELCHANGING e>a by 2", "SELCHANGED e>a by 2"}},
        {VK_RIGHT, 'a', {"KEYDOWN 39", "EXPANDING a +", "EXPANDED a +"}},
        {VK_RIGHT, 'b', {"KEYDOWN 39", "SELCHANGING a>b by 2", "SELCHANGED a>b by 2"}},
        {VK_LEFT, 'a', {"KEYDOWN 37", "SELCHANGING b>a by 2", "SELCHANGED b>a by 2"}},
        {VK_LEFT, 'a', {"KEYDOWN 37", "EXPANDING a -", "EXPANDED a -"}},
        {VK_END, 'f', {"KEYDOWN 35", "SELCHANGING a>f by 2", "SELCHANGED a>f by 2"}},
        {VK_HOME, 'a', {"KEYDOWN 36", "SELCHANGING f>a by 2", "SELCHANGED f>a by 2"}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.vk);
        Kit().Key(s.vk);
        EXPECT_EQ(TreeView_GetSelection(tree_), (*this)[s.selected]);
        // The key notification leads each list, since the parent hears of the key before the tree
        // acts on it.
        EXPECT_EQ(Heard(), s.heard);
    }
}

TEST_F(TreeTest, DeletingTellsTheParentAndMovesTheSelection) {
    // Selecting delta expands alpha and gamma and puts the selection inside the branch that is
    // deleted next.
    TreeView_SelectItem(tree_, (*this)['d']);
    Heard();
    // Removes alpha with beta, gamma and delta, so 2 of the 6 items remain.
    ASSERT_TRUE(TreeView_DeleteItem(tree_, (*this)['a']));
    // Children before their parent; the selection goes to the next sibling of the deleted item.
    EXPECT_EQ(Heard(), (Lines{"DELETE b", "DELETE d", "DELETE g", "DELETE a", "SELCHANGING ->e by 0",
                              "SELCHANGED ->e by 0"}));
    EXPECT_EQ(TreeView_GetSelection(tree_), (*this)['e']);
    EXPECT_EQ(TreeView_GetCount(tree_), 2u);
    ASSERT_TRUE(TreeView_DeleteAllItems(tree_));
    // epsilon was selected, yet deleting everything sends no selection change, only the deletions.
    EXPECT_EQ(Heard(), (Lines{"DELETE e", "DELETE f"}));
    EXPECT_EQ(TreeView_GetSelection(tree_), nullptr);
    EXPECT_EQ(TreeView_GetRoot(tree_), nullptr);
}

TEST_F(TreeTest, HitTestParts) {
    // With an image list set, each row has an icon part between the button and the label, even
    // though the items name no image.
    HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR32, 1, 1);
    HBITMAP bm = CreateBitmap(16, 16, 1, 32, nullptr);
    ImageList_Add(images, bm, nullptr);
    // ImageList_Add has copied the picture, so the bitmap can go. Its content does not matter
    // here, only the size of the images.
    DeleteObject(bm);
    TreeView_SetImageList(tree_, images, TVSIL_NORMAL);
    RECT r = TextRect((*this)['e']);
    int y = (r.top + r.bottom) / 2;
    // The points lie on one row from left to right. The image is 16 pixels wide and just left of
    // the label, so 8 pixels before the label is about its middle.
    struct Case {
        int x;
        UINT flags;
    } cases[] = {
        {2, TVHT_ONITEMINDENT},
        {r.left - 8, TVHT_ONITEMICON},
        {r.left + 2, TVHT_ONITEMLABEL},
        {r.right + 4, TVHT_ONITEMRIGHT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        TVHITTESTINFO hit{{c.x, y}, 0, nullptr};
        // All four points return the item, also those in the indent and right of the text; only
        // the flags tell the parts apart.
        EXPECT_EQ(TreeView_HitTest(tree_, &hit), (*this)['e']);
        EXPECT_EQ(hit.flags, c.flags);
    }
    // Only the three root items are showing, and this point is below the last of them.
    TVHITTESTINFO below{{20, 120}, 0, nullptr};
    EXPECT_EQ(TreeView_HitTest(tree_, &below), nullptr);
    EXPECT_EQ(below.flags, static_cast<UINT>(TVHT_NOWHERE));
    // The list belongs to the test, so it is taken out of the tree before it is destroyed.
    TreeView_SetImageList(tree_, nullptr, TVSIL_NORMAL);
    ImageList_Destroy(images);
}

TEST_F(TreeTest, PictureHighlightsTheFocusedSelection) {
    TreeView_Expand(tree_, (*this)['a'], TVE_EXPAND);
    TreeView_SelectItem(tree_, (*this)['c']);
    // The highlight colour is used for the selection only while the tree has the focus.
    SetFocus(tree_);
    EXPECT_TRUE(Kit().SaveWindowPng(parent_, PictureDir() + "/tree.png"));
    auto pic = Kit().WindowPicture(parent_);
    RECT sel = TextRect((*this)['c']), other = TextRect((*this)['b']);
    RECT onPicture = testkit::Ui::PictureRect(tree_);
    // Turns tree client coordinates into picture coordinates. PictureRect gives the window with
    // its border of one pixel, hence the 1 added both ways.
    auto at = [&](int x, int y) {
        return pic.At(onPicture.left + 1 + x, onPicture.top + 1 + y);
    }; // inside the border
    // The samples are near the right end and top of the text rectangle, where the background shows
    // between the letters and the edge.
    EXPECT_EQ(at(sel.right - 2, sel.top + 2), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(at(other.right - 2, other.top + 2), GetSysColor(COLOR_WINDOW));
}

// Custom draw: the parent is asked for the whole tree and for each item (its handle, parameter and level),
// and an item's new text colour is drawn; an item it draws itself is left to it.
TEST_F(TreeTest, CustomDrawColoursAndSkipsItemsAsTheParentAnswers) {
    // beta and gamma become visible. gamma stays collapsed, so delta is not drawn and must not
    // appear among the stages.
    TreeView_Expand(tree_, (*this)['a'], TVE_EXPAND);
    Lines stages;
    Notes::answer = [&](const NMHDR* nm) -> LRESULT {
        if (nm->code != static_cast<UINT>(NM_CUSTOMDRAW))
            return 0;
        // The colour is returned by writing into the record, so the const of the callback's
        // parameter has to be removed.
        auto* cd = const_cast<NMTVCUSTOMDRAW*>(reinterpret_cast<const NMTVCUSTOMDRAW*>(nm));
        switch (cd->nmcd.dwDrawStage) {
        case CDDS_PREPAINT:
            stages.push_back("pre");
            // Without the first flag the items would not be announced, and without the second the
            // final stage would not come.
            return CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
        case CDDS_ITEMPREPAINT: {
            char name = static_cast<char>(cd->nmcd.lItemlParam);
            // Maps the logged letter of gamma back to the one its handle is stored under, for the
            // comparison with items_ below.
            if (name == 'g')
                name = 'c'; // gamma
            EXPECT_EQ(reinterpret_cast<HTREEITEM>(cd->nmcd.dwItemSpec), items_[name]);
            // Notes the letter and the level together, for example "b1" for beta, one level below
            // the root.
            stages.push_back(std::string(1, name) + std::to_string(cd->iLevel));
            if (name == 'b') {
                cd->clrText = RGB(255, 0, 0);
                return CDRF_NEWFONT;
            }
            // epsilon is declared as drawn by the parent, which draws nothing, so its label must
            // stay free of text.
            return name == 'e' ? CDRF_SKIPDEFAULT : CDRF_DODEFAULT;
        }
        case CDDS_POSTPAINT:
            stages.push_back("post");
            return 0;
        default:
            return 0;
        }
    };
    // The tree paints while the picture is taken, so the answer function must be in place now. It
    // is removed right after, because it refers to the local stages.
    auto pic = Kit().WindowPicture(parent_);
    Notes::answer = nullptr;
    EXPECT_EQ(stages, (Lines{"pre", "a0", "b1", "c1", "e0", "f0", "post"}));
    RECT onPicture = testkit::Ui::PictureRect(tree_);
    // Counts the pixels of exactly one colour in a rectangle of the tree. The checks ask for more
    // than 5 or for none, so they do not depend on the shapes of the letters.
    auto count = [&](RECT r, COLORREF colour) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += pic.At(onPicture.left + 1 + x, onPicture.top + 1 + y) == colour;
        return n;
    };
    EXPECT_GT(count(TextRect((*this)['b']), RGB(255, 0, 0)), 5); // drawn in the new colour
    EXPECT_EQ(count(TextRect((*this)['c']), RGB(255, 0, 0)), 0); // the others as before
    EXPECT_GT(count(TextRect((*this)['c']), GetSysColor(COLOR_WINDOWTEXT)), 5);
    EXPECT_EQ(count(TextRect((*this)['e']), GetSysColor(COLOR_WINDOWTEXT)), 0); // left to the parent
}

// A 16 × 16 image list of solid colours; with a mask, image `masked` is transparent in its left half.
HIMAGELIST SolidImages(std::vector<COLORREF> colours, int masked) {
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 4, 4);
    HDC dc = CreateCompatibleDC(nullptr);
    for (size_t i = 0; i < colours.size(); ++i) {
        // The mask has one bit per pixel: black keeps the image there, white makes it transparent.
        HBITMAP image = CreateBitmap(16, 16, 1, 32, nullptr), mask = CreateBitmap(16, 16, 1, 1, nullptr);
        HGDIOBJ old = SelectObject(dc, image);
        RECT all{0, 0, 16, 16}, left{0, 0, 8, 16};
        HBRUSH b = CreateSolidBrush(colours[i]);
        FillRect(dc, &all, b);
        DeleteObject(b);
        SelectObject(dc, mask);
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        // An index of -1 matches no image, so the whole list is then opaque.
        if (static_cast<int>(i) == masked)
            FillRect(dc, &left, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        // Puts the first bitmap back, which releases the mask; a bitmap still selected into a
        // device context cannot be relied on by ImageList_Add or deleted.
        SelectObject(dc, old);
        ImageList_Add(list, image, mask);
        // The list holds its own copies, so both bitmaps are freed on every pass.
        DeleteObject(image);
        DeleteObject(mask);
    }
    DeleteDC(dc);
    // The caller owns the list and has to destroy it.
    return list;
}

TEST_F(TreeTest, ImagesSelectedImagesOverlaysAndStateImages) {
    const COLORREF red = RGB(200, 0, 0), green = RGB(0, 160, 0), blue = RGB(0, 0, 200),
                   grey = RGB(90, 90, 90);
    // Blue, at index 2, is the half transparent one. In the state list the first colour is only a
    // filler, because state index 0 means no state image; the first usable one is grey at index 1.
    HIMAGELIST normal = SolidImages({red, green, blue}, 2), state = SolidImages({RGB(1, 1, 1), grey}, -1);
    // Makes image 2 the overlay number 1, the number INDEXTOOVERLAYMASK refers to below.
    ImageList_SetOverlayImage(normal, 2, 1);
    TreeView_SetImageList(tree_, normal, TVSIL_NORMAL);
    TreeView_SetImageList(tree_, state, TVSIL_STATE);
    // Both items get red as the normal and green as the selected image. Only zeta also gets the
    // overlay and the state image, so epsilon shows the plain case.
    for (char c : {'e', 'f'}) {
        TVITEMW it{};
        it.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE;
        it.hItem = (*this)[c];
        it.iImage = 0;
        it.iSelectedImage = 1;
        it.state = c == 'f' ? INDEXTOOVERLAYMASK(1) | INDEXTOSTATEIMAGEMASK(1) : 0;
        // Both groups of bits are named in the mask, so for epsilon the 0 clears them.
        it.stateMask = TVIS_OVERLAYMASK | TVIS_STATEIMAGEMASK;
        ASSERT_TRUE(TreeView_SetItem(tree_, &it));
    }
    TreeView_SelectItem(tree_, (*this)['e']);
    auto pic = Kit().WindowPicture(parent_);
    RECT onPicture = testkit::Ui::PictureRect(tree_);
    auto at = [&](int x, int y) { return pic.At(onPicture.left + 1 + x, onPicture.top + 1 + y); };
    RECT e = TextRect((*this)['e']), f = TextRect((*this)['f']);
    int ey = (e.top + e.bottom) / 2, fy = (f.top + f.bottom) / 2;
    // The image lies just left of the label; the state image left of it for the item that has one.
    EXPECT_EQ(at(e.left - 1 - 12, ey), green);    // selected: its selected image
    EXPECT_EQ(at(f.left - 1 - 12, fy), red);      // the left half of the overlay is transparent
    EXPECT_EQ(at(f.left - 1 - 4, fy), blue);      // its right half covers the image
    EXPECT_EQ(at(f.left - 1 - 16 - 8, fy), grey); // state image 1
    EXPECT_TRUE(Kit().SaveWindowPng(parent_, PictureDir() + "/tree_images.png"));
    // Both lists are detached first, so the tree is not left holding handles of destroyed ones.
    TreeView_SetImageList(tree_, nullptr, TVSIL_NORMAL);
    TreeView_SetImageList(tree_, nullptr, TVSIL_STATE);
    ImageList_Destroy(normal);
    ImageList_Destroy(state);
}

} // namespace
} // namespace comctl_test
