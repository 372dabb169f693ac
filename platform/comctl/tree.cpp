// The tree view ("SysTreeView32"): items in a hierarchy with text, images, state and a parameter; the
// TVGN_* walks; expanding with TVN_ITEMEXPANDING (a non-zero answer refuses) and TVN_ITEMEXPANDED;
// selection with TVN_SELCHANGING (a non-zero answer refuses) and TVN_SELCHANGED; hit testing, keys and
// clicks; drawn in the classic look with dotted lines, +/- buttons, state and normal images (with their
// overlays) and the highlighted selection. Handles are checked: a deleted or foreign item gets FALSE.
#include <commctrl.h>

#include <winplat/comctl.hpp>
#include <winplat/user.hpp>

#include <algorithm>
#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace winplat::comctl {

namespace {

// The button size is odd so that the box has a centre pixel with 4 pixels on either side for the
// plus and minus strokes.
constexpr int kDefaultIndent = 19, kButton = 9, kLabelPad = 2, kImageGap = 1;

// The counter is shared by all trees and moves on with each insertion, so a deleted item's handle
// is not handed out again and one tree's handle is not found in another. Starting above 0 leaves 0
// free for "no item" and "the root".
std::atomic<uintptr_t> nextId{0x100};

// Items refer to each other by id, not by pointer. A node's parent and the list that holds its id
// must agree; Insert and Delete keep both in step.
struct Node {
    uintptr_t parent = 0; // 0: the root
    std::vector<uintptr_t> children;
    std::u16string text;
    bool textCallback = false;
    int image = 0, selImage = 0;
    LPARAM param = 0;
    // Besides the TVIS_* flags this holds the overlay index in bits 8 to 11 and the state image
    // index in bits 12 to 15.
    UINT state = 0;
    std::optional<int> cChildren; // TVIF_CHILDREN as set (I_CHILDRENCALLBACK included)
};

// The map owns the items; roots and the children lists hold ids in display order. Every id in
// those lists must be in the map, because the walks use at(), which throws on a missing one.
struct TreeState : user::ControlState {
    std::map<uintptr_t, Node> nodes;
    std::vector<uintptr_t> roots;
    // Ids, with 0 for none. The caret is the selected item; the drop target is set separately and
    // sends no selection notifications.
    uintptr_t caret = 0, drop = 0;
    int top = 0; // index of the first visible row
    // An itemHeight of 0 means that the height is worked out from the font and the images.
    int indent = kDefaultIndent, itemHeight = 0;
    // The tree does not destroy these lists: TVM_SETIMAGELIST hands the previous one back to the
    // caller.
    HIMAGELIST normal = nullptr, stateImages = nullptr;
    // CLR_NONE stands for the system colour, looked up at each paint.
    COLORREF bk = CLR_NONE, text = CLR_NONE;
    HWND tips = nullptr;
    bool pressedOn = false; // the button went down on an item
};

std::shared_ptr<TreeState> StateOf(HWND h) {
    return user::ControlStateOf<TreeState>(h);
}

HTREEITEM Handle(uintptr_t id) {
    return reinterpret_cast<HTREEITEM>(id);
}

// The handle serves only as a key and is never dereferenced, so a stale value yields null. Null
// and TVI_ROOT are not in the map either.
Node* Find(TreeState& st, HTREEITEM item) {
    auto it = st.nodes.find(reinterpret_cast<uintptr_t>(item));
    return it == st.nodes.end() ? nullptr : &it->second;
}

// The parent must be 0 or a known id: operator[] would otherwise add an empty node to the map.
std::vector<uintptr_t>& Siblings(TreeState& st, uintptr_t parent) {
    return parent ? st.nodes[parent].children : st.roots;
}

// A value set by the parent window wins over the real list. The item can thus show a button, and
// be expanded, before it has any children; I_CHILDRENCALLBACK is not zero and counts as yes.
bool HasChildren(const Node& n) {
    if (n.cChildren)
        return *n.cChildren != 0;
    return !n.children.empty();
}

SIZE ImageSize(HIMAGELIST list) {
    return ImageListSize(list);
}

// A height that was set wins. Otherwise a 13-pixel text line gives 16, and a 32-pixel image list
// raises that to 32.
int ItemHeight(HWND h, const TreeState& st) {
    if (st.itemHeight > 0)
        return st.itemHeight;
    int height = LineHeight(FontOf(h)) + 3;
    height = std::max(
        {height, static_cast<int>(ImageSize(st.normal).cy), static_cast<int>(ImageSize(st.stateImages).cy)});
    return height;
}

// One displayed line: an item and its depth, 0 for the top level.
struct Row {
    uintptr_t id;
    int level;
};

// Depth first, each parent before its children. What lies below a collapsed item is left out, even
// if items further down still have TVIS_EXPANDED.
void Walk(const TreeState& st, const std::vector<uintptr_t>& ids, int level, std::vector<Row>& out) {
    for (uintptr_t id : ids) {
        out.push_back(Row{id, level});
        const Node& n = st.nodes.at(id);
        if ((n.state & TVIS_EXPANDED) && !n.children.empty())
            Walk(st, n.children, level + 1, out);
    }
}

// The list is built anew on each call, and `top` is an index into it. Indexes kept from an earlier
// call no longer fit once items are expanded, inserted or deleted.
std::vector<Row> Rows(const TreeState& st) {
    std::vector<Row> out;
    Walk(st, st.roots, 0, out);
    return out;
}

// The result is -1 both for an unknown id and for an item hidden under a collapsed parent.
int RowOf(const std::vector<Row>& rows, uintptr_t id) {
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].id == id)
            return static_cast<int>(i);
    return -1;
}

// Counts whole rows: a client 100 pixels high with rows of 16 gives 6, though a part of a seventh
// is painted.
int VisibleCount(HWND h, const TreeState& st) {
    RECT r;
    GetClientRect(h, &r);
    return std::max(0, static_cast<int>(r.bottom) / std::max(1, ItemHeight(h, st)));
}

// The text of an item, asking the parent for a callback text.
std::u16string TextOf(HWND h, uintptr_t id, const Node& n) {
    if (!n.textCallback)
        return n.text;
    WCHAR buf[260] = {};
    NMTVDISPINFOW di{};
    di.item.mask = TVIF_TEXT;
    di.item.hItem = Handle(id);
    di.item.state = n.state;
    di.item.lParam = n.param;
    di.item.pszText = buf;
    di.item.cchTextMax = 260;
    SendNotify(h, TVN_GETDISPINFOW, &di.hdr);
    // No pointer, or the callback marker itself in the answer, means that there is no text to
    // show.
    if (!di.item.pszText || di.item.pszText == LPSTR_TEXTCALLBACKW)
        return u"";
    // The parent either filled the buffer offered or pointed pszText at its own text. The last
    // element is set to 0 in case all 260 characters were used.
    if (di.item.pszText == buf) {
        buf[259] = 0;
        return buf;
    }
    return std::u16string(di.item.pszText); // the parent's own buffer
}

// The parts of a row, in client coordinates.
struct Parts {
    // The left edges never decrease from stateLeft on, and a part that is absent has no width:
    // without a state image imageLeft equals stateLeft. HitTest relies on this. Right and bottom
    // edges are exclusive.
    int indentLeft = 0, buttonCentre = 0, stateLeft = 0, imageLeft = 0, labelLeft = 0, labelRight = 0;
    int top = 0, bottom = 0;
};

// Shared by Paint and HitTest, so that clicks land on what is drawn. For a callback text each call
// sends TVN_GETDISPINFO through TextOf.
Parts PartsOf(HWND h, const TreeState& st, const user::Window& w, const Row& row, int index) {
    Parts p;
    int height = ItemHeight(h, st);
    p.top = (index - st.top) * height;
    p.bottom = p.top + height;
    // TVS_LINESATROOT gives top-level items a column of their own. With it, level 1 and an indent
    // of 19 make 2 columns: the button is centred at 28 and the content starts at 38. Without it a
    // top-level item has no column and buttonCentre is negative, so callers must rule that case
    // out first.
    int columns = row.level + ((w.style & TVS_LINESATROOT) ? 1 : 0);
    p.indentLeft = 0;
    p.buttonCentre = (columns - 1) * st.indent + st.indent / 2;
    int x = columns * st.indent;
    p.stateLeft = x;
    const Node& n = st.nodes.at(row.id);
    SIZE simg = ImageSize(st.stateImages);
    // State image space is taken only by items that have such an image; a normal image list takes
    // its width in every row, which keeps the labels of one level aligned.
    if (st.stateImages && (n.state & TVIS_STATEIMAGEMASK))
        x += simg.cx;
    p.imageLeft = x;
    SIZE img = ImageSize(st.normal);
    if (st.normal)
        x += img.cx + kImageGap;
    p.labelLeft = x;
    std::u16string text = TextOf(h, row.id, n);
    // Measuring needs a device context but no window, so a memory one will do. The old font goes
    // back in before the context is deleted.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, FontOf(h));
    SIZE ext{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &ext);
    SelectObject(dc, old);
    DeleteDC(dc);
    p.labelRight = x + ext.cx + 2 * kLabelPad;
    return p;
}

void UpdateScroll(HWND h, const user::Window& w, TreeState& st) {
    if (w.style & TVS_NOSCROLL)
        return;
    int rows = static_cast<int>(Rows(st).size());
    int visible = VisibleCount(h, st);
    bool need = rows > visible;
    if (!need)
        st.top = 0;
    // The last page stays full: with 20 rows and 6 visible, top is at most 14.
    st.top = std::clamp(st.top, 0, std::max(0, rows - visible));
    // Called only when the bar has to appear or vanish, because a change of client size leads back
    // here through WM_SIZE and Changed.
    if (need != ((w.style & WS_VSCROLL) != 0))
        ShowScrollBar(h, SB_VERT, need);
    if (need) {
        // The range ends at the last row index and the page is the visible count, so the thumb
        // stops at rows minus page, the same limit as the clamp above.
        SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS,         0,
                      rows - 1,   static_cast<UINT>(VisibleCount(h, st)), st.top,
                      0};
        SetScrollInfo(h, SB_VERT, &si, TRUE);
    }
}

// To be called after anything that alters the rows, their height or the client size. It looks the
// window and state up itself, since callers often come here after a notification.
void Changed(HWND h) {
    auto w = user::WindowOfQuiet(h);
    auto st = StateOf(h);
    if (w && st)
        UpdateScroll(h, *w, *st);
    InvalidateRect(h, nullptr, TRUE);
}

// An id of 0 leaves a null handle and the other fields untouched, which is how "no item" is
// reported. Any other id must be in the map.
void FillItem(const TreeState& st, uintptr_t id, TVITEMW& item) {
    item.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
    item.hItem = Handle(id);
    if (id) {
        const Node& n = st.nodes.at(id);
        item.state = n.state;
        item.stateMask = 0xFFFF;
        item.lParam = n.param;
    }
}

void EnsureVisible(HWND h, TreeState& st, uintptr_t id);

// Expands or collapses an item; `user` notifications are always sent, a program's only until the item
// was expanded once.
bool Expand(HWND h, uintptr_t id, UINT code, bool user) {
    auto st = StateOf(h);
    if (!st || !st->nodes.count(id))
        return false;
    Node& n = st->nodes[id];
    // The low two bits hold the verb; flags such as TVE_COLLAPSERESET lie above them and are
    // tested separately.
    UINT action = code & 3;
    if (action == TVE_TOGGLE)
        action = (n.state & TVIS_EXPANDED) ? TVE_COLLAPSE : TVE_EXPAND;
    if (action != TVE_EXPAND && action != TVE_COLLAPSE)
        return false;
    bool expanded = (n.state & TVIS_EXPANDED) != 0;
    // Expanding an expanded item succeeds without a notification; collapsing a collapsed one
    // reports false. TVE_COLLAPSERESET goes on regardless, so that it can clear TVIS_EXPANDEDONCE.
    if ((action == TVE_EXPAND) == expanded && !(code & TVE_COLLAPSERESET))
        return action == TVE_EXPAND ? true : false;
    // This accepts an item whose children are only announced, which lets the parent insert them
    // while it handles TVN_ITEMEXPANDING.
    if (!HasChildren(n))
        return false;
    bool notify = user || !(n.state & TVIS_EXPANDEDONCE);
    if (notify) {
        NMTREEVIEWW nm{};
        nm.action = action;
        FillItem(*st, id, nm.itemNew);
        if (SendNotify(h, TVN_ITEMEXPANDINGW, &nm.hdr))
            return false;
        // The parent may have deleted the item or destroyed the tree while it was asked. State and
        // node are therefore looked up again, and the earlier reference `n` must not be used
        // beyond this point.
        st = StateOf(h);
        if (!st || !st->nodes.count(id))
            return false;
    }
    Node& m = st->nodes[id];
    if (action == TVE_EXPAND) {
        // TVIS_EXPANDEDONCE outlives a plain collapse and silences later program calls; a collapse
        // with TVE_COLLAPSERESET makes them notify again.
        m.state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
    } else {
        m.state &= ~static_cast<UINT>(TVIS_EXPANDED);
        if (code & TVE_COLLAPSERESET)
            m.state &= ~static_cast<UINT>(TVIS_EXPANDEDONCE);
    }
    // Scroll range and repaint come first, so a parent handling TVN_ITEMEXPANDED finds the tree
    // already up to date.
    Changed(h);
    if (notify) {
        NMTREEVIEWW nm{};
        nm.action = action;
        FillItem(*st, id, nm.itemNew);
        SendNotify(h, TVN_ITEMEXPANDEDW, &nm.hdr);
    }
    return true;
}

// Climbs the parent ids until it reaches 0. An item does not count as its own ancestor, and `id`
// must exist.
bool IsAncestor(const TreeState& st, uintptr_t ancestor, uintptr_t id) {
    for (uintptr_t p = st.nodes.at(id).parent; p; p = st.nodes.at(p).parent)
        if (p == ancestor)
            return true;
    return false;
}

// Moves the caret; the parent may refuse. `id` 0 clears the selection.
bool Select(HWND h, uintptr_t id, UINT action) {
    auto st = StateOf(h);
    if (!st || (id && !st->nodes.count(id)))
        return false;
    // Selecting the current item again succeeds without notifying the parent.
    if (id == st->caret)
        return true;
    NMTREEVIEWW nm{};
    nm.action = action;
    FillItem(*st, st->caret, nm.itemOld);
    FillItem(*st, id, nm.itemNew);
    if (SendNotify(h, TVN_SELCHANGINGW, &nm.hdr))
        return false;
    // The handler may have deleted the new item or destroyed the tree, so both are checked again
    // before anything changes.
    st = StateOf(h);
    if (!st || (id && !st->nodes.count(id)))
        return false;
    // Read after the notification, because the handler may itself have moved the selection. The
    // flag must be taken from the item that has it now.
    uintptr_t old = st->caret;
    if (old && st->nodes.count(old))
        st->nodes[old].state &= ~static_cast<UINT>(TVIS_SELECTED);
    // The caret and TVIS_SELECTED change together here; StoreItem ignores that flag so that
    // callers cannot separate them.
    st->caret = id;
    if (id) {
        st->nodes[id].state |= TVIS_SELECTED;
        // A hidden item is revealed by expanding its parents.
        std::vector<uintptr_t> up;
        // Parents are gathered from the inside out and expanded from the outermost in, so each one
        // is already on display when its turn comes.
        for (uintptr_t p = st->nodes[id].parent; p; p = st->nodes[p].parent)
            up.push_back(p);
        for (auto it = up.rbegin(); it != up.rend(); ++it)
            Expand(h, *it, TVE_EXPAND, false);
        // Each expansion may have notified the parent, so the state is fetched again. If an
        // expansion was refused the item has no row, and EnsureVisible leaves the scroll position
        // alone.
        st = StateOf(h);
        if (!st)
            return false;
        EnsureVisible(h, *st, id);
    }
    InvalidateRect(h, nullptr, TRUE);
    // An item that was deleted in the meantime is reported as no item, since FillItem would throw
    // on its id.
    FillItem(*st, old && st->nodes.count(old) ? old : 0, nm.itemOld);
    FillItem(*st, st->nodes.count(id) ? id : 0, nm.itemNew);
    nm.action = action;
    SendNotify(h, TVN_SELCHANGEDW, &nm.hdr);
    return true;
}

// Scrolls as little as possible. With 6 visible rows and top 0, row 9 makes top 4, which shows
// rows 4 to 9; a row above the window becomes the first one. Items without a row change nothing.
void EnsureVisible(HWND h, TreeState& st, uintptr_t id) {
    auto rows = Rows(st);
    int row = RowOf(rows, id);
    if (row < 0)
        return;
    // A window lower than one row still counts as showing one; with 0 the item would end up just
    // above the top.
    int visible = std::max(1, VisibleCount(h, st));
    if (row < st.top)
        st.top = row;
    else if (row >= st.top + visible)
        st.top = row - visible + 1;
    Changed(h);
}

// Reports children before their parent and only collects the ids in `gone`. Nothing is erased
// here, so the parent can still query an item while handling its TVN_DELETEITEM.
void DeleteTree(HWND h, TreeState& st, uintptr_t id, bool notify, std::vector<uintptr_t>& gone) {
    if (!st.nodes.count(id))
        return;
    // A copy, because a handler may change the child list while the loop runs.
    std::vector<uintptr_t> kids = st.nodes[id].children;
    for (uintptr_t c : kids)
        DeleteTree(h, st, c, notify, gone);
    if (notify) {
        NMTREEVIEWW nm{};
        FillItem(st, id, nm.itemOld);
        SendNotify(h, TVN_DELETEITEMW, &nm.hdr);
    }
    gone.push_back(id);
}

bool Delete(HWND h, HTREEITEM item) {
    auto st = StateOf(h);
    if (!st)
        return false;
    // Null and TVI_ROOT both mean the whole tree.
    bool all = item == nullptr || item == TVI_ROOT;
    uintptr_t id = reinterpret_cast<uintptr_t>(item);
    if (!all && !st->nodes.count(id))
        return false;
    // The copy matters: unlinking below edits the roots list while the targets are being walked.
    std::vector<uintptr_t> targets = all ? st->roots : std::vector<uintptr_t>{id};
    // Where the selection goes when it is deleted: the next sibling, else the previous, else the parent.
    uintptr_t newCaret = 0;
    bool caretGoes = false;
    // Worked out while the siblings are still linked. Of A, B and C, deleting B selects C,
    // deleting C selects B, and deleting an only child selects its parent. It also applies when
    // the selection lies deeper inside the deleted item.
    if (!all && st->caret && (st->caret == id || IsAncestor(*st, id, st->caret))) {
        caretGoes = true;
        auto& sib = Siblings(*st, st->nodes[id].parent);
        auto pos = std::find(sib.begin(), sib.end(), id);
        if (pos + 1 != sib.end())
            newCaret = *(pos + 1);
        else if (pos != sib.begin())
            newCaret = *(pos - 1);
        else
            newCaret = st->nodes[id].parent;
    }
    std::vector<uintptr_t> gone;
    for (uintptr_t t : targets)
        DeleteTree(h, *st, t, true, gone);
    // The notifications may have ended the tree, in which case there is nothing left to unlink.
    st = StateOf(h);
    if (!st)
        return true;
    // Unlinking has to precede the erasing below, as it reads the parent id from the node. Only
    // the targets need it: the lists of deeper items disappear with their own parents.
    for (uintptr_t t : targets) {
        if (!st->nodes.count(t))
            continue;
        auto& sib = Siblings(*st, st->nodes[t].parent);
        sib.erase(std::remove(sib.begin(), sib.end(), t), sib.end());
    }
    for (uintptr_t g : gone)
        st->nodes.erase(g);
    // Cleared before Select runs, so that the change to the new item reports no old item in place
    // of one that is gone.
    if (all || caretGoes || !st->nodes.count(st->caret))
        st->caret = 0;
    if (!st->nodes.count(st->drop))
        st->drop = 0;
    Changed(h);
    // The chosen item is checked once more because a handler may have deleted it. When the whole
    // tree is emptied no replacement is selected.
    if (caretGoes && newCaret && st->nodes.count(newCaret))
        Select(h, newCaret, TVC_UNKNOWN);
    return true;
}

// Only the fields named in the mask change, so the same routine serves a new item and a partial
// update.
void StoreItem(Node& n, const TVITEMW& in) {
    if (in.mask & TVIF_TEXT) {
        // A callback text is kept as a flag with an empty string, and TextOf asks for the text
        // when it is needed. A null pointer stores an empty text.
        n.textCallback = in.pszText == LPSTR_TEXTCALLBACKW;
        n.text = in.pszText && !n.textCallback ? std::u16string(in.pszText) : u"";
    }
    if (in.mask & TVIF_IMAGE)
        n.image = in.iImage;
    if (in.mask & TVIF_SELECTEDIMAGE)
        n.selImage = in.iSelectedImage;
    if (in.mask & TVIF_PARAM)
        n.param = in.lParam;
    if (in.mask & TVIF_CHILDREN)
        n.cChildren = in.cChildren;
    if (in.mask & TVIF_STATE) {
        // The selection and expansion follow the tree's own state; the rest is the caller's.
        UINT keep = TVIS_SELECTED;
        // Bits outside the mask keep their old values. Only TVIS_SELECTED is held back;
        // TVIS_EXPANDED can be set here directly, without the notifications that Expand sends.
        UINT mask = in.stateMask & ~keep;
        n.state = (n.state & ~mask) | (in.state & mask);
    }
}

// Returns null, with nothing inserted, when the parent handle is unknown.
HTREEITEM Insert(HWND h, TreeState& st, const TVINSERTSTRUCTW& in) {
    uintptr_t parent = 0;
    if (in.hParent && in.hParent != TVI_ROOT) {
        if (!Find(st, in.hParent))
            return nullptr;
        parent = reinterpret_cast<uintptr_t>(in.hParent);
    }
    Node n;
    n.parent = parent;
    StoreItem(n, in.item);
    n.state &= ~static_cast<UINT>(TVIS_SELECTED);
    auto& sib = Siblings(st, parent);
    size_t at = sib.size();
    HTREEITEM after = in.hInsertAfter;
    if (after == TVI_FIRST) {
        at = 0;
    } else if (after == TVI_SORT) {
        at = 0;
        // Stops at the first sibling with a greater text, ignoring case: "b" goes between "A" and
        // "C", and equal texts keep their order of insertion. The siblings must already be sorted
        // for this to hold. Callback texts take part as empty strings.
        while (at < sib.size() && lstrcmpiW(st.nodes[sib[at]].text.c_str(), n.text.c_str()) <= 0)
            ++at;
    } else if (after && after != TVI_LAST && after != TVI_ROOT) {
        // A predecessor that is not among these siblings is ignored, and the item goes to the end
        // as with TVI_LAST.
        auto pos = std::find(sib.begin(), sib.end(), reinterpret_cast<uintptr_t>(after));
        if (pos != sib.end())
            at = static_cast<size_t>(pos - sib.begin()) + 1;
    }
    uintptr_t id = nextId.fetch_add(1);
    st.nodes.emplace(id, std::move(n));
    auto& sib2 = Siblings(st, parent); // the map may have moved nothing, but keep the reference fresh
    sib2.insert(sib2.begin() + static_cast<std::ptrdiff_t>(std::min(at, sib2.size())), id);
    Changed(h);
    return Handle(id);
}

// A result of 0 means that there is no such item and becomes a null handle. The root, caret, drop
// and first or last visible queries do not look at `item`.
uintptr_t NextItem(HWND h, TreeState& st, UINT code, HTREEITEM item) {
    uintptr_t id = reinterpret_cast<uintptr_t>(item);
    // Tested before each use of nodes[id] below, which would otherwise create an entry for a bad
    // handle.
    bool known = st.nodes.count(id) != 0;
    switch (code) {
    case TVGN_ROOT:
        return st.roots.empty() ? 0 : st.roots.front();
    case TVGN_CARET:
        return st.caret;
    case TVGN_DROPHILITE:
        return st.drop;
    case TVGN_FIRSTVISIBLE: {
        auto rows = Rows(st);
        // In an empty tree top is 0 and there is no row to return.
        return st.top < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(st.top)].id : 0;
    }
    case TVGN_LASTVISIBLE: {
        auto rows = Rows(st);
        // This is the last row of the expanded tree, which may lie well below the window.
        return rows.empty() ? 0 : rows.back().id;
    }
    case TVGN_CHILD:
        if (!item || item == TVI_ROOT)
            return st.roots.empty() ? 0 : st.roots.front();
        return known && !st.nodes[id].children.empty() ? st.nodes[id].children.front() : 0;
    case TVGN_PARENT:
        return known ? st.nodes[id].parent : 0;
    case TVGN_NEXT:
    case TVGN_PREVIOUS: {
        if (!known)
            return 0;
        auto& sib = Siblings(st, st.nodes[id].parent);
        auto pos = std::find(sib.begin(), sib.end(), id);
        if (code == TVGN_NEXT)
            return pos + 1 != sib.end() ? *(pos + 1) : 0;
        return pos != sib.begin() ? *(pos - 1) : 0;
    }
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE: {
        if (!known)
            return 0;
        auto rows = Rows(st);
        int r = RowOf(rows, id);
        // Items under a collapsed parent have no row and therefore no visible neighbours.
        if (r < 0)
            return 0;
        int next = code == TVGN_NEXTVISIBLE ? r + 1 : r - 1;
        return next >= 0 && next < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(next)].id : 0;
    }
    default:
        (void)h;
        return 0;
    }
}

uintptr_t HitTest(HWND h, TreeState& st, const user::Window& w, POINT pt, UINT* flags) {
    RECT client;
    GetClientRect(h, &client);
    // Outside the client area the flags combine: a point above and to the left sets both
    // TVHT_ABOVE and TVHT_TOLEFT, and no item is returned.
    UINT f = 0;
    if (pt.y < 0)
        f |= TVHT_ABOVE;
    if (pt.y >= client.bottom)
        f |= TVHT_BELOW;
    if (pt.x < 0)
        f |= TVHT_TOLEFT;
    if (pt.x >= client.right)
        f |= TVHT_TORIGHT;
    if (f) {
        *flags = f;
        return 0;
    }
    auto rows = Rows(st);
    int height = std::max(1, ItemHeight(h, st));
    // The point is inside the client by now, so y is not negative and the division rounds towards
    // the row's top.
    int index = st.top + static_cast<int>(pt.y) / height;
    if (index >= static_cast<int>(rows.size())) {
        *flags = TVHT_NOWHERE;
        return 0;
    }
    const Row& row = rows[static_cast<size_t>(index)];
    Parts p = PartsOf(h, st, w, row, index);
    const Node& n = st.nodes.at(row.id);
    bool button =
        (w.style & TVS_HASBUTTONS) && HasChildren(n) && (row.level > 0 || (w.style & TVS_LINESATROOT));
    // The target is one pixel wider than the box on either side, 23 to 33 for a centre of 28, and
    // covers the full row height. The tests after it go from left to right, so a part without
    // width never matches.
    if (button && pt.x >= p.buttonCentre - kButton / 2 - 1 && pt.x <= p.buttonCentre + kButton / 2 + 1)
        *flags = TVHT_ONITEMBUTTON;
    else if (pt.x < p.stateLeft)
        *flags = TVHT_ONITEMINDENT;
    else if (pt.x < p.imageLeft)
        *flags = TVHT_ONITEMSTATEICON;
    else if (pt.x < p.labelLeft)
        *flags = TVHT_ONITEMICON;
    else if (pt.x < p.labelRight)
        *flags = TVHT_ONITEMLABEL;
    else
        *flags = TVHT_ONITEMRIGHT;
    // The item is returned even for a point in its indent or beyond its label; callers have to
    // look at the flags.
    return row.id;
}

// A dotted line of every other pixel.
void Dots(HDC dc, int x0, int y0, int x1, int y1, COLORREF colour) {
    // Dots fall where x + y is even, not at steps from the line's start, so pieces drawn row by
    // row join into one even pattern. Both ends are included.
    if (x0 == x1) {
        for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y)
            if ((x0 + y) % 2 == 0)
                SetPixelV(dc, x0, y, colour);
    } else {
        for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x)
            if ((x + y0) % 2 == 0)
                SetPixelV(dc, x, y0, colour);
    }
}

void Paint(HWND h, HDC dc) {
    auto w = user::WindowOfQuiet(h);
    auto st = StateOf(h);
    if (!w || !st)
        return;
    RECT client;
    GetClientRect(h, &client);
    COLORREF bk = st->bk == CLR_NONE ? GetSysColor(COLOR_WINDOW) : st->bk;
    HBRUSH bkBrush = CreateSolidBrush(bk);
    FillRect(dc, &client, bkBrush);
    DeleteObject(bkBrush);
    bool enabled = !(w->style & WS_DISABLED), focused = GetFocus() == h;
    auto rows = Rows(*st);
    HFONT font = FontOf(h);
    LOGFONTW lf{};
    GetObjectW(font, sizeof(lf), &lf);
    // A bold copy of the control's font is made for each paint, so every way out after this must
    // delete it and restore the old font and background mode.
    lf.lfWeight = FW_BOLD;
    HFONT bold = CreateFontIndirectW(&lf);
    HGDIOBJ oldFont = SelectObject(dc, font);
    int mode = SetBkMode(dc, TRANSPARENT);
    COLORREF lines = GetSysColor(COLOR_GRAYTEXT);
    int height = ItemHeight(h, *st);
    // Custom draw: the parent may ask for each item, change its colours and font, or draw it itself.
    NMTVCUSTOMDRAW cd{};
    cd.nmcd.hdc = dc;
    cd.nmcd.rc = client;
    auto customDraw = [&](DWORD stage) {
        cd.nmcd.dwDrawStage = stage;
        return SendNotify(h, NM_CUSTOMDRAW, &cd.nmcd.hdr);
    };
    LRESULT whole = customDraw(CDDS_PREPAINT);
    // The parent has drawn everything itself.
    if (whole & CDRF_SKIPDEFAULT) {
        SetBkMode(dc, mode);
        SelectObject(dc, oldFont);
        DeleteObject(bold);
        return;
    }
    for (int i = st->top; i < static_cast<int>(rows.size()); ++i) {
        const Row& row = rows[static_cast<size_t>(i)];
        Parts p = PartsOf(h, *st, *w, row, i);
        // The test is on the row's top, so a last row that only partly fits is still drawn.
        if (p.top >= client.bottom)
            break;
        const Node& n = st->nodes.at(row.id);
        // The drop target is drawn like a selection, though it lacks TVIS_SELECTED.
        bool selected = (n.state & TVIS_SELECTED) != 0 || st->drop == row.id;
        LRESULT itemResult = CDRF_DODEFAULT;
        int saved = 0;
        if (whole & CDRF_NOTIFYITEMDRAW) {
            cd.nmcd.rc = RECT{client.left, p.top, client.right, p.bottom};
            cd.nmcd.dwItemSpec = reinterpret_cast<DWORD_PTR>(Handle(row.id));
            cd.nmcd.uItemState =
                (selected ? CDIS_SELECTED : 0) | (focused && st->caret == row.id ? CDIS_FOCUS : 0);
            cd.nmcd.lItemlParam = n.param;
            // The colours start with the defaults, so a parent that changes just one of them
            // leaves the other valid.
            cd.clrText = st->text == CLR_NONE ? GetSysColor(COLOR_WINDOWTEXT) : st->text;
            cd.clrTextBk = bk;
            cd.iLevel = row.level;
            // Whatever the parent changes in the device context for this item is undone by
            // RestoreDC; the skip path below needs it as much as the normal end of the row.
            saved = SaveDC(dc);
            SelectObject(dc, (n.state & TVIS_BOLD) ? bold : font);
            itemResult = customDraw(CDDS_ITEMPREPAINT);
            if (itemResult & CDRF_SKIPDEFAULT) {
                RestoreDC(dc, saved);
                continue;
            }
        }
        // The item's font and text colour as custom draw left them.
        HFONT itemFont = (itemResult & CDRF_NEWFONT) ? static_cast<HFONT>(GetCurrentObject(dc, OBJ_FONT))
                                                     : ((n.state & TVIS_BOLD) ? bold : font);
        // Colours from the parent are used only if it answered with CDRF_NEWFONT.
        bool customText = (whole & CDRF_NOTIFYITEMDRAW) && (itemResult & CDRF_NEWFONT);
        int mid = (p.top + p.bottom) / 2;
        bool rooted = row.level > 0 || (w->style & TVS_LINESATROOT);
        if ((w->style & TVS_HASLINES) && rooted) {
            // This item's line from its parent's column, and the lines of the ancestors that go on below.
            auto& sib = Siblings(*st, n.parent);
            bool last = sib.back() == row.id;
            bool first = sib.front() == row.id && n.parent == 0;
            // The upright line begins at mid-row for the first top-level item, which has nothing
            // above it, and ends there for a last sibling. In all other cases it reaches the row's
            // edge and meets the next row's line.
            Dots(dc, p.buttonCentre, first ? mid : p.top, p.buttonCentre, last ? mid : p.bottom - 1, lines);
            Dots(dc, p.buttonCentre, mid, p.stateLeft - 1, mid, lines);
            int column = p.buttonCentre;
            // Goes up one ancestor and one column to the left at a time. An ancestor's line passes
            // through this row only if that ancestor has a later sibling to connect to.
            for (uintptr_t a = n.parent; a; a = st->nodes.at(a).parent) {
                column -= st->indent;
                const Node& an = st->nodes.at(a);
                auto& asib = Siblings(*st, an.parent);
                bool aRooted = an.parent != 0 || (w->style & TVS_LINESATROOT);
                if (aRooted && asib.back() != a)
                    Dots(dc, column, p.top, column, p.bottom - 1, lines);
            }
        }
        if ((w->style & TVS_HASBUTTONS) && HasChildren(n) && rooted) {
            // With the centre at 28 and the middle at 8 the box covers 24 to 32 and 4 to 12; the
            // extra 1 is there because right and bottom are exclusive. It is filled first to hide
            // the dotted lines beneath.
            RECT b{p.buttonCentre - kButton / 2, mid - kButton / 2, p.buttonCentre + kButton / 2 + 1,
                   mid + kButton / 2 + 1};
            HBRUSH white = CreateSolidBrush(bk);
            FillRect(dc, &b, white);
            DeleteObject(white);
            FrameRect(dc, &b, GetSysColorBrush(COLOR_GRAYTEXT));
            RECT minus{b.left + 2, mid, b.right - 2, mid + 1};
            FillRect(dc, &minus, GetSysColorBrush(COLOR_WINDOWTEXT));
            // A collapsed item gets the upright stroke too, turning the minus into a plus.
            if (!(n.state & TVIS_EXPANDED)) {
                RECT plus{p.buttonCentre, b.top + 2, p.buttonCentre + 1, b.bottom - 2};
                FillRect(dc, &plus, GetSysColorBrush(COLOR_WINDOWTEXT));
            }
        }
        if (st->stateImages && (n.state & TVIS_STATEIMAGEMASK)) {
            SIZE s = ImageSize(st->stateImages);
            // Bits 12 to 15 are the image index: 0x2000 draws image 2. Index 0 means no state
            // image and was excluded above.
            ImageList_Draw(st->stateImages, static_cast<int>((n.state & TVIS_STATEIMAGEMASK) >> 12), dc,
                           p.stateLeft, p.top + (height - s.cy) / 2, ILD_TRANSPARENT);
        }
        if (st->normal) {
            SIZE s = ImageSize(st->normal);
            // This tests the flag itself and not `selected`, so a drop target keeps its normal
            // image.
            int image = (n.state & TVIS_SELECTED) ? n.selImage : n.image;
            // The overlay bits of the state sit where ImageList_Draw expects them in its style, so
            // no shift is needed.
            UINT style = ILD_TRANSPARENT | (n.state & TVIS_OVERLAYMASK);
            if (st->drop == row.id || (n.state & TVIS_CUT))
                style |= ILD_SELECTED;
            ImageList_Draw(st->normal, image, dc, p.imageLeft, p.top + (height - s.cy) / 2, style);
        }
        RECT label{p.labelLeft, p.top, p.labelRight, p.bottom};
        if (w->style & TVS_FULLROWSELECT)
            label.right = client.right;
        COLORREF textColour = customText             ? cd.clrText
                              : st->text == CLR_NONE ? GetSysColor(COLOR_WINDOWTEXT)
                                                     : st->text;
        // The selection colour needs the focus or a drop target. Without the focus a selected item
        // turns grey with TVS_SHOWSELALWAYS, and otherwise looks like any other.
        bool highlight = selected && (focused || st->drop == row.id);
        if (highlight) {
            FillRect(dc, &label, GetSysColorBrush(COLOR_HIGHLIGHT));
            textColour = GetSysColor(COLOR_HIGHLIGHTTEXT);
        } else if (selected && (w->style & TVS_SHOWSELALWAYS)) {
            FillRect(dc, &label, GetSysColorBrush(COLOR_3DFACE));
        } else if (customText && cd.clrTextBk != bk && cd.clrTextBk != CLR_NONE) {
            HBRUSH b = CreateSolidBrush(cd.clrTextBk);
            FillRect(dc, &label, b);
            DeleteObject(b);
        }
        // Selected again here so that the text is drawn in the item's own font whether or not
        // custom draw took part.
        SelectObject(dc, itemFont);
        std::u16string text = TextOf(h, row.id, n);
        RECT tr{label.left + kLabelPad, label.top, label.right, label.bottom};
        SetTextColor(dc, enabled ? textColour : GetSysColor(COLOR_GRAYTEXT));
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &tr,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        if (focused && st->caret == row.id)
            DrawFocusRect(dc, &label);
        if (whole & CDRF_NOTIFYITEMDRAW) {
            // Sent before RestoreDC, so the parent still finds the item's font in the device
            // context.
            if (itemResult & CDRF_NOTIFYPOSTPAINT)
                customDraw(CDDS_ITEMPOSTPAINT);
            RestoreDC(dc, saved);
            SetBkMode(dc, TRANSPARENT);
        }
    }
    if (whole & CDRF_NOTIFYPOSTPAINT) {
        cd.nmcd.rc = client;
        cd.nmcd.dwItemSpec = 0;
        customDraw(CDDS_POSTPAINT);
    }
    SetBkMode(dc, mode);
    SelectObject(dc, oldFont);
    DeleteObject(bold);
}

// The mask selects what is filled in, and the id must exist. For the text, pszText is the caller's
// buffer of cchTextMax characters; without a usable buffer it is skipped.
void CopyOut(HWND h, const TreeState& st, uintptr_t id, TVITEMW& out) {
    const Node& n = st.nodes.at(id);
    if (out.mask & TVIF_TEXT) {
        if (out.pszText && out.pszText != LPSTR_TEXTCALLBACKW && out.cchTextMax > 0)
            CopyText(n.textCallback ? TextOf(h, id, n) : n.text, out.pszText,
                     static_cast<size_t>(out.cchTextMax));
    }
    if (out.mask & TVIF_IMAGE)
        out.iImage = n.image;
    if (out.mask & TVIF_SELECTEDIMAGE)
        out.iSelectedImage = n.selImage;
    if (out.mask & TVIF_PARAM)
        out.lParam = n.param;
    if (out.mask & TVIF_STATE)
        out.state = n.state & out.stateMask;
    // The value set by the parent is returned unchanged, I_CHILDRENCALLBACK included; without one
    // the real list decides between 0 and 1.
    if (out.mask & TVIF_CHILDREN)
        out.cChildren = n.cChildren ? *n.cChildren : (n.children.empty() ? 0 : 1);
}

void Key(HWND h, const user::Window& w, TreeState& st, UINT vk) {
    auto rows = Rows(st);
    // With no selection, or a hidden one, r is -1: Down then goes to the first row, and Left,
    // Right, plus and minus do nothing.
    int r = RowOf(rows, st.caret);
    // Clamping the index here lets the cases below add and subtract freely; an empty tree selects
    // nothing.
    auto selectRow = [&](int index) {
        if (!rows.empty())
            Select(h, rows[static_cast<size_t>(std::clamp(index, 0, static_cast<int>(rows.size()) - 1))].id,
                   TVC_BYKEYBOARD);
    };
    // One row less than a full page, so a row of the old view stays in sight: 6 visible rows move
    // by 5.
    int page = std::max(1, VisibleCount(h, st) - 1);
    switch (vk) {
    case VK_UP:
        selectRow(r < 0 ? 0 : r - 1);
        break;
    case VK_DOWN:
        selectRow(r + 1);
        break;
    case VK_PRIOR:
        selectRow(r - page);
        break;
    case VK_NEXT:
        selectRow(r + page);
        break;
    case VK_HOME:
        selectRow(0);
        break;
    case VK_END:
        selectRow(static_cast<int>(rows.size()) - 1);
        break;
    case VK_LEFT:
        if (r >= 0) {
            const Node& n = st.nodes.at(st.caret);
            // Left works in two stages: an expanded item collapses first, and the next press goes
            // to the parent.
            if ((n.state & TVIS_EXPANDED) && HasChildren(n))
                Expand(h, st.caret, TVE_COLLAPSE, true);
            else if (n.parent)
                Select(h, n.parent, TVC_BYKEYBOARD);
        }
        break;
    case VK_RIGHT:
        if (r >= 0) {
            const Node& n = st.nodes.at(st.caret);
            // The mirror of Left: expand first, then step to the first child.
            if (!(n.state & TVIS_EXPANDED) && HasChildren(n))
                Expand(h, st.caret, TVE_EXPAND, true);
            else if (!n.children.empty())
                Select(h, n.children.front(), TVC_BYKEYBOARD);
        }
        break;
    case VK_ADD:
    case VK_SUBTRACT:
        if (r >= 0)
            Expand(h, st.caret, vk == VK_ADD ? TVE_EXPAND : TVE_COLLAPSE, true);
        break;
    default:
        break;
    }
    (void)w;
}

} // namespace

LRESULT CALLBACK TreeProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto w = user::WindowOfQuiet(h);
    auto st = StateOf(h);
    if (!w || !st)
        return 0;
    switch (msg) {
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case TVM_INSERTITEMW: {
        auto in = reinterpret_cast<const TVINSERTSTRUCTW*>(lParam);
        return in ? reinterpret_cast<LRESULT>(Insert(h, *st, *in)) : 0;
    }
    case TVM_DELETEITEM:
        return Delete(h, reinterpret_cast<HTREEITEM>(lParam));
    case TVM_GETITEMW: {
        auto out = reinterpret_cast<TVITEMW*>(lParam);
        // CopyOut needs an existing item, so the handle is checked here.
        if (!out || !Find(*st, out->hItem))
            return FALSE;
        CopyOut(h, *st, reinterpret_cast<uintptr_t>(out->hItem), *out);
        return TRUE;
    }
    case TVM_SETITEMW: {
        auto in = reinterpret_cast<const TVITEMW*>(lParam);
        Node* n = in ? Find(*st, in->hItem) : nullptr;
        if (!n)
            return FALSE;
        StoreItem(*n, *in);
        // A new text, child count or state can change what is shown and, through TVIS_EXPANDED,
        // the number of rows.
        Changed(h);
        return TRUE;
    }
    case TVM_GETITEMSTATE: {
        Node* n = Find(*st, reinterpret_cast<HTREEITEM>(wParam));
        return n ? static_cast<LRESULT>(n->state & static_cast<UINT>(lParam)) : 0;
    }
    case TVM_GETCOUNT:
        return static_cast<LRESULT>(st->nodes.size());
    case TVM_GETNEXTITEM:
        return reinterpret_cast<LRESULT>(
            Handle(NextItem(h, *st, static_cast<UINT>(wParam), reinterpret_cast<HTREEITEM>(lParam))));
    case TVM_EXPAND: {
        Node* n = Find(*st, reinterpret_cast<HTREEITEM>(lParam));
        return n ? Expand(h, static_cast<uintptr_t>(lParam), static_cast<UINT>(wParam), false) : FALSE;
    }
    case TVM_SELECTITEM: {
        auto item = reinterpret_cast<HTREEITEM>(lParam);
        uintptr_t id = reinterpret_cast<uintptr_t>(item);
        // A null item passes this check on purpose: it clears the selection or the drop target.
        if (item && !Find(*st, item))
            return FALSE;
        switch (wParam & 0xFF) {
        case TVGN_CARET:
            return Select(h, id, TVC_UNKNOWN);
        case TVGN_DROPHILITE:
            st->drop = id;
            InvalidateRect(h, nullptr, TRUE);
            return TRUE;
        case TVGN_FIRSTVISIBLE: {
            int row = RowOf(Rows(*st), id);
            if (row < 0)
                return FALSE;
            // Changed clamps this afterwards, so near the end of the tree the item may stand below
            // the first row.
            st->top = row;
            Changed(h);
            return TRUE;
        }
        default:
            return FALSE;
        }
    }
    case TVM_ENSUREVISIBLE: {
        Node* n = Find(*st, reinterpret_cast<HTREEITEM>(lParam));
        if (!n)
            return FALSE;
        // From here on the id is used and not `n`, because a handler called during the expansions
        // could delete the node.
        uintptr_t id = static_cast<uintptr_t>(lParam);
        std::vector<uintptr_t> up;
        for (uintptr_t p = n->parent; p; p = st->nodes[p].parent)
            up.push_back(p);
        for (auto it = up.rbegin(); it != up.rend(); ++it)
            Expand(h, *it, TVE_EXPAND, false);
        if ((st = StateOf(h)))
            EnsureVisible(h, *st, id);
        return TRUE;
    }
    case TVM_GETITEMRECT: {
        auto r = reinterpret_cast<RECT*>(lParam);
        if (!r)
            return FALSE;
        // On entry the start of the rectangle holds the item handle, so it has to be read before
        // the result is written over it.
        uintptr_t id = *reinterpret_cast<const uintptr_t*>(r);
        auto rows = Rows(*st);
        int row = RowOf(rows, id);
        if (row < 0)
            return FALSE;
        // An item above or below the window still gets a rectangle, with coordinates outside the
        // client. A non-zero wParam asks for the label alone, zero for the whole row.
        Parts p = PartsOf(h, *st, *w, rows[static_cast<size_t>(row)], row);
        RECT client;
        GetClientRect(h, &client);
        *r = wParam ? RECT{p.labelLeft, p.top, p.labelRight, p.bottom}
                    : RECT{0, p.top, client.right, p.bottom};
        return TRUE;
    }
    case TVM_HITTEST: {
        auto info = reinterpret_cast<TVHITTESTINFO*>(lParam);
        if (!info)
            return 0;
        info->hItem = Handle(HitTest(h, *st, *w, info->pt, &info->flags));
        return reinterpret_cast<LRESULT>(info->hItem);
    }
    case TVM_GETVISIBLECOUNT:
        return VisibleCount(h, *st);
    case TVM_GETINDENT:
        return st->indent;
    case TVM_SETINDENT:
        // The minimum of 13 leaves room for the 9-pixel button within its column.
        st->indent = std::max(static_cast<int>(wParam), kButton + 4);
        Changed(h);
        return 0;
    case TVM_GETITEMHEIGHT:
        return ItemHeight(h, *st);
    case TVM_SETITEMHEIGHT: {
        int old = ItemHeight(h, *st);
        // The height is a signed word: -1 returns to the automatic height, and 0 or less otherwise
        // becomes 1.
        int v = static_cast<short>(LOWORD(wParam));
        st->itemHeight = v == -1 ? 0 : std::max(1, v);
        Changed(h);
        return old;
    }
    case TVM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(wParam == TVSIL_STATE    ? st->stateImages
                                         : wParam == TVSIL_NORMAL ? st->normal
                                                                  : nullptr);
    case TVM_SETIMAGELIST: {
        HIMAGELIST* slot = wParam == TVSIL_STATE    ? &st->stateImages
                           : wParam == TVSIL_NORMAL ? &st->normal
                                                    : nullptr;
        if (!slot)
            return 0;
        HIMAGELIST old = *slot;
        *slot = reinterpret_cast<HIMAGELIST>(lParam);
        // The images count towards the automatic item height, so the scroll range may change with
        // them.
        Changed(h);
        return reinterpret_cast<LRESULT>(old);
    }
    case TVM_SETBKCOLOR:
    case TVM_SETTEXTCOLOR: {
        COLORREF& c = msg == TVM_SETBKCOLOR ? st->bk : st->text;
        COLORREF old = c;
        c = static_cast<COLORREF>(lParam);
        InvalidateRect(h, nullptr, TRUE);
        // -1 tells the caller that the system colour was in use.
        return old == CLR_NONE ? -1 : static_cast<LRESULT>(old);
    }
    case TVM_GETBKCOLOR:
        return st->bk == CLR_NONE ? -1 : static_cast<LRESULT>(st->bk);
    case TVM_GETTEXTCOLOR:
        return st->text == CLR_NONE ? -1 : static_cast<LRESULT>(st->text);
    case TVM_GETTOOLTIPS:
        return reinterpret_cast<LRESULT>(st->tips);
    case TVM_SETTOOLTIPS: {
        HWND old = st->tips;
        st->tips = reinterpret_cast<HWND>(wParam);
        return reinterpret_cast<LRESULT>(old);
    }
    case WM_SIZE:
        Changed(h);
        return 0;
    case WM_VSCROLL: {
        int rows = static_cast<int>(Rows(*st).size()), page = std::max(1, VisibleCount(h, *st));
        if (ScrollTo(wParam, st->top, 1, page, rows))
            Changed(h);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (w->style & WS_DISABLED)
            return 0;
        SetFocus(h);
        POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        UINT flags = 0;
        uintptr_t id = HitTest(h, *st, *w, pt, &flags);
        // Remembered for the release, which sends NM_CLICK only if the press hit an item.
        st->pressedOn = id != 0;
        if (!id)
            return 0;
        // The button opens or closes the item without selecting it.
        if (flags & TVHT_ONITEMBUTTON) {
            Expand(h, id, TVE_TOGGLE, true);
            return 0;
        }
        if (msg == WM_LBUTTONDBLCLK) {
            // A non-zero answer from the parent means that it dealt with the double click, and the
            // item is not toggled.
            if (!SendNotify(h, NM_DBLCLK))
                Expand(h, id, TVE_TOGGLE, true);
            return 0;
        }
        // The blank part to the right of the label selects too; the indent does not.
        if (flags & (TVHT_ONITEM | TVHT_ONITEMRIGHT))
            Select(h, id, TVC_BYMOUSE);
        return 0;
    }
    case WM_LBUTTONUP:
        if (st->pressedOn) {
            st->pressedOn = false;
            SendNotify(h, NM_CLICK);
        }
        return 0;
    case WM_KEYDOWN: {
        NMTVKEYDOWN nm{};
        nm.wVKey = static_cast<WORD>(wParam);
        nm.flags = 0;
        SendNotify(h, TVN_KEYDOWN, reinterpret_cast<NMHDR*>(&nm));
        // The parent may destroy the tree in answer to the key, so the state is looked up again
        // before the key is handled.
        if ((st = StateOf(h)))
            Key(h, *w, *st, static_cast<UINT>(wParam));
        return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // The highlight and the focus rectangle depend on the focus, so both gaining and losing it
        // need a repaint.
        InvalidateRect(h, nullptr, TRUE);
        SendNotify(h, msg == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS);
        return 0;
    case WM_DESTROY:
        // Empties the tree through the normal path, so the parent gets TVN_DELETEITEM for the
        // items and can release what their parameters refer to.
        Delete(h, TVI_ROOT);
        return 0;
    default:
        return user::ControlDefault(h, msg, wParam, lParam, Paint);
    }
}

} // namespace winplat::comctl
