// The items' tree page of a COMPROPSHEETUI: every item by its level as a node "name: value", and below
// the tree the selected item's editor. An edit changes the item's selection, marks it OPTIF_CHANGED, calls
// the items' callback when the item asks for it, and does what the callback answers.
#include "optitems.hpp"

#include <commctrl.h>

#include <winplat/comctl.hpp>
#include <winplat/compstui.hpp>
#include <winplat/user.hpp>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

namespace winplat::compstui {

namespace {

// Controls of the page.
enum : int {
    kTree = 101,
    kName = 102,
    // ShowEditor gives the radio button of option k the id kRadio + k, and OnCommand gets the
    // option back as id - kRadio, so the three ids must stay consecutive and free of other
    // controls.
    kRadio = 110, // 110, 111, 112
    kList = 120,
    kCombo = 121,
    kEdit = 122,
    kUpDown = 123,
    kPostfix = 124,
    kTrackbar = 125,
    kScrollBar = 126,
    kPush = 127,
    kCheck = 128,
    kExtended = 129,
};

// The state of one page dialog, created by Init and found again through StateOf. The page and
// items pointers are borrowed. The image list belongs to the state and is destroyed in WM_DESTROY.
struct TreeState {
    HIMAGELIST images = nullptr; // the item picture and the overlays 1 (warning), 2 (stop), 3 (not available)
    OptPage* page = nullptr;
    OptItems* items = nullptr;
    std::vector<HTREEITEM> nodes;  // per item, null when hidden
    int current = -1;              // the item whose editor shows
    // Hidden options get no entry, so an entry's position can differ from its option index. With
    // options 0, 1, 2 and option 1 hidden this holds {0, 2}, and picking entry 1 selects option 2.
    std::vector<int> shownOptions; // option index per entry of a list or combo
    // Setting the text or position of a new control sends the same notifications as a user's edit.
    // OnCommand and OnScroll return at once while this is set, so filling an editor does not mark
    // the item changed.
    bool filling = false;          // the page sets its editor: no edits
    // The controls ShowEditor made for the current item, destroyed when the next editor is shown.
    // An entry is null when its window could not be created.
    std::vector<HWND> editor;
};

// Guards the map of States(). It is allocated once and not deleted, so it stays usable while
// static objects are destroyed at exit.
std::mutex& StatesMutex() {
    static auto* m = new std::mutex();
    return *m;
}
// Maps a page's dialog to its state, from Init until WM_DESTROY. Hold StatesMutex() while using
// the reference.
std::map<HWND, std::shared_ptr<TreeState>>& States() {
    static auto* m = new std::map<HWND, std::shared_ptr<TreeState>>();
    return *m;
}

// Hands out a shared pointer, so the state outlives its map entry for as long as a message is
// being handled, even if the dialog is destroyed meanwhile. The result is null before Init has run
// and after WM_DESTROY. The lock covers the lookup alone, so handlers run without it.
std::shared_ptr<TreeState> StateOf(HWND dlg) {
    std::lock_guard<std::mutex> lock(StatesMutex());
    auto it = States().find(dlg);
    return it == States().end() ? nullptr : it->second;
}

// A page with a negative dlgPageIdx takes the items of every dialog page; otherwise the item's
// DlgPageIdx has to match.
bool Shows(const TreeState& t, int index) {
    const OptPage& p = *t.page;
    return p.dlgPageIdx < 0 || t.items->ui.pOptItem[index].DlgPageIdx == p.dlgPageIdx;
}

// Items hidden themselves or under a hidden item are left out.
std::vector<bool> Hidden(const TreeState& t) {
    const OptItems& o = *t.items;
    std::vector<bool> hidden(o.ui.cOptItem, false);
    // Works as a stack. With levels 0, 1, 2, 1 and item 1 hidden, item 1 pushes 1, item 2 finds it
    // still there and is hidden too, and item 3 at level 1 pops both entries and is visible again.
    std::vector<int> hiddenAt; // levels of hidden ancestors
    for (WORD i = 0; i < o.ui.cOptItem; ++i) {
        int level = o.levels[i];
        while (!hiddenAt.empty() && hiddenAt.back() >= level)
            hiddenAt.pop_back();
        // An item that belongs to another page counts as hidden here, so the items below it are
        // left out along with it.
        bool h = !hiddenAt.empty() || (o.ui.pOptItem[i].Flags & OPTIF_HIDE) || !Shows(t, i);
        hidden[i] = h;
        if (h)
            hiddenAt.push_back(level);
    }
    return hidden;
}

// A 16 × 16 picture drawn by `draw` on a masked ground.
int AddDrawn(HIMAGELIST images, void (*draw)(HDC)) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // The bitmap is made from the screen DC because a new memory DC holds a monochrome bitmap, and
    // one compatible with that would lose the colours.
    HBITMAP color = CreateCompatibleBitmap(screen, 16, 16);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, color);
    RECT all{0, 0, 16, 16};
    HBRUSH ground = CreateSolidBrush(RGB(255, 0, 255));
    FillRect(dc, &all, ground);
    DeleteObject(ground);
    draw(dc);
    // The bitmap has to be out of the DC before the image list can read it.
    SelectObject(dc, old);
    DeleteDC(dc);
    // Magenta pixels become the transparent part. The image list keeps its own copy, so the bitmap
    // is deleted right after.
    int index = ImageList_AddMasked(images, color, RGB(255, 0, 255));
    DeleteObject(color);
    return index;
}

// The order of the additions matters: image 0 is the item's picture, which the nodes use because
// their zeroed iImage is left as it is, and images 1 to 3 are the overlays that OverlayOf refers
// to.
HIMAGELIST MakeImages() {
    HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 4, 0);
    // The item: a small sheet of paper.
    AddDrawn(images, [](HDC dc) {
        RECT r{4, 2, 13, 14};
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    });
    // The system icons are shared, so they are not destroyed here.
    ImageList_AddIcon(images, LoadIconW(nullptr, IDI_WARNING));
    ImageList_AddIcon(images, LoadIconW(nullptr, IDI_HAND));
    // Not available: a red ring with a bar.
    AddDrawn(images, [](HDC dc) {
        HPEN pen = CreatePen(PS_SOLID, 2, RGB(192, 0, 0));
        HGDIOBJ oldPen = SelectObject(dc, pen);
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        Ellipse(dc, 1, 1, 15, 15);
        MoveToEx(dc, 4, 4, nullptr);
        LineTo(dc, 12, 12);
        // The old brush and pen go back into the DC first, since a pen must not be deleted while
        // it is selected.
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
    });
    // Image n becomes overlay n, which keeps the numbers in OverlayOf equal to the image
    // positions.
    for (int overlay = 1; overlay <= 3; ++overlay)
        ImageList_SetOverlayImage(images, overlay, overlay);
    return images;
}

// The overlay of an item's picture: warning 1, stop 2, not available 3, none 0.
UINT OverlayOf(const OPTITEM& item) {
    // The tests run in order of precedence: with several flags set, stop wins over warning, and
    // warning over not available.
    if (item.Flags & OPTIF_OVERLAY_STOP_ICON)
        return INDEXTOOVERLAYMASK(2);
    if (item.Flags & OPTIF_OVERLAY_WARNING_ICON)
        return INDEXTOOVERLAYMASK(1);
    if (item.Flags & OPTIF_OVERLAY_NO_ICON)
        return INDEXTOOVERLAYMASK(3);
    return 0;
}

// The item's line, followed by the separator and the checked name of its extended check box when
// that box is checked.
std::u16string NodeText(const TreeState& t, int index) {
    const OPTITEM& item = t.items->ui.pOptItem[index];
    std::u16string line = ItemLine(*t.items, item);
    // pExtChkBox and pExtPush share the same storage, and OPTIF_EXT_IS_EXTPUSH tells which one is
    // meant. The flag has to be tested before the structure is read as a check box.
    if (item.pExtChkBox && !(item.Flags & (OPTIF_EXT_IS_EXTPUSH | OPTIF_EXT_HIDE))) {
        const EXTCHKBOX& c = *item.pExtChkBox;
        if (item.Flags & OPTIF_ECB_CHECKED)
            line += u" " + ItemText(*t.items, c.pSeparator) + u" " + ItemText(*t.items, c.pCheckedName);
    }
    return line;
}

// Rebuilds the whole tree from the items and selects a node. Selecting sends TVN_SELCHANGEDW to
// the page, whose handler calls ShowEditor, so t.current and the editor can change during this
// call.
void FillTree(HWND dlg, TreeState& t) {
    HWND tree = GetDlgItem(dlg, kTree);
    SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    const OptItems& o = *t.items;
    // All handles are reset first, so items skipped below keep a null node, which UpdateTexts and
    // the selection at the end rely on.
    t.nodes.assign(o.ui.cOptItem, nullptr);
    std::vector<bool> hidden = Hidden(t);
    // The root is the items' name; each item hangs under the nearest item before it with a lower level.
    std::u16string rootText = ItemText(o, o.ui.pOptItemName);
    TVINSERTSTRUCTW ins{};
    ins.hParent = TVI_ROOT;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_STATE | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    ins.item.pszText = rootText.data();
    // The root stands for no item. Its -1 makes ShowEditor show the name alone and keeps the
    // custom drawing from looking up an item.
    ins.item.lParam = -1;
    ins.item.state = ins.item.stateMask = TVIS_EXPANDED;
    auto root =
        reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
    // The chain of open ancestors with their levels; the root stays at the bottom. For levels 0,
    // 1, 1, 0 the first item hangs under the root, the next two under the first, and the last pops
    // both levels and hangs under the root again.
    std::vector<std::pair<int, HTREEITEM>> parents{{-1, root}};
    HTREEITEM initial = nullptr;
    for (WORD i = 0; i < o.ui.cOptItem; ++i) {
        if (hidden[i])
            continue;
        int level = o.levels[i];
        while (parents.size() > 1 && parents.back().first >= level)
            parents.pop_back();
        const OPTITEM& item = o.ui.pOptItem[i];
        std::u16string text = NodeText(t, i);
        TVINSERTSTRUCTW node{};
        node.hParent = parents.back().second;
        node.hInsertAfter = TVI_LAST;
        node.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_STATE | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        node.item.pszText = text.data();
        node.item.lParam = i;
        node.item.stateMask = TVIS_EXPANDED | TVIS_OVERLAYMASK;
        node.item.state = ((item.Flags & OPTIF_COLLAPSE) ? 0 : TVIS_EXPANDED) | OverlayOf(item);
        auto h = reinterpret_cast<HTREEITEM>(
            SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&node)));
        t.nodes[i] = h;
        parents.push_back({level, h});
        // If several items ask to be the initial one, the first visible one gets it.
        if ((item.Flags & OPTIF_INITIAL_TVITEM) && !initial)
            initial = h;
    }
    // The item shown before the rebuild is preferred while it still has a node, then the initial
    // item, then the root. On the first fill current is -1, so the choice is between the last two.
    HTREEITEM select = t.current >= 0 && t.current < static_cast<int>(t.nodes.size()) && t.nodes[t.current]
                           ? t.nodes[t.current]
                           : (initial ? initial : root);
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(select));
}

// Rewrites the texts of the existing nodes only, so selection, expansion and the open editor stay
// as they are. This suffices when levels, visibility and overlays have not changed.
void UpdateTexts(HWND dlg, TreeState& t) {
    HWND tree = GetDlgItem(dlg, kTree);
    for (size_t i = 0; i < t.nodes.size(); ++i) {
        if (!t.nodes[i])
            continue;
        std::u16string text = NodeText(t, static_cast<int>(i));
        TVITEMW item{};
        item.mask = TVIF_TEXT;
        item.hItem = t.nodes[i];
        item.pszText = text.data();
        SendMessageW(tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
}

// Creates one editor control. Position and size are in dialog units and are converted to pixels
// here, so the layout follows the dialog's font. The window is recorded in t.editor, which is how
// ShowEditor later disables and destroys it.
HWND Make(HWND dlg, TreeState& t, LPCWSTR cls, const std::u16string& text, DWORD style, int id, int x, int y,
          int cx, int cy) {
    RECT r{x, y, x + cx, y + cy};
    MapDialogRect(dlg, &r);
    HWND w = CreateWindowExW(0, cls, text.c_str(), WS_CHILD | WS_VISIBLE | style, r.left, r.top,
                             r.right - r.left, r.bottom - r.top, dlg,
                             reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
    // A new control starts with the system font, so it is given the dialog's font.
    if (w)
        SendMessageW(w, WM_SETFONT, static_cast<WPARAM>(SendMessageW(dlg, WM_GETFONT, 0, 0)), FALSE);
    t.editor.push_back(w);
    return w;
}

// The longest value, -2147483648, takes 11 characters and the terminating zero, which fits in the
// buffer. The characters are plain ASCII, so widening them one by one is enough.
std::u16string Number(LONG v) {
    char buffer[16];
    snprintf(buffer, sizeof(buffer), "%d", static_cast<int>(v));
    return std::u16string(buffer, buffer + std::char_traits<char>::length(buffer));
}

// Replaces the editor by one that fits the type of item `index`; a negative index stands for the
// root and leaves only the name. It reads the items' current values, so calling it again for the
// same item refreshes the editor.
void ShowEditor(HWND dlg, TreeState& t, int index) {
    for (HWND w : t.editor)
        if (IsWindow(w))
            DestroyWindow(w);
    t.editor.clear();
    t.shownOptions.clear();
    t.current = index;
    const OptItems& o = *t.items;
    if (index < 0) {
        SetDlgItemTextW(dlg, kName, ItemText(o, o.ui.pOptItemName).c_str());
        return;
    }
    OPTITEM& item = o.ui.pOptItem[index];
    SetDlgItemTextW(dlg, kName, ItemText(o, item.pName).c_str());
    // An item may have no type. It then gets no value control, but can still have its extended
    // check box or button.
    const OPTTYPE* type = item.pOptType;
    bool disabled = (item.Flags & OPTIF_DISABLED) || (type && (type->Flags & OPTTF_TYPE_DISABLED));
    t.filling = true;
    const int x = 7, y = 174, w = 238;
    if (type) {
        // The first parameter's text serves as the unit behind a number and as the label of a
        // check box. The types with several options read their texts per option instead.
        std::u16string postfix = ItemText(o, type->pOptParam[0].pData);
        switch (type->Type) {
        case TVOT_2STATES:
        case TVOT_3STATES:
            for (WORD k = 0; k < type->Count; ++k) {
                const OPTPARAM& p = type->pOptParam[k];
                if (p.Flags & OPTPF_HIDE)
                    continue;
                // The column depends on k and not on how many buttons were made, so a hidden
                // option leaves a gap: the buttons start at 7, 85 and 163.
                HWND b = Make(dlg, t, u"Button", ItemText(o, p.pData),
                              BS_AUTORADIOBUTTON | WS_TABSTOP | (k == 0 ? WS_GROUP : 0), kRadio + k,
                              x + 78 * k, y, 74, 10);
                SendMessageW(b, BM_SETCHECK, item.Sel == k ? BST_CHECKED : BST_UNCHECKED, 0);
                if (p.Flags & OPTPF_DISABLED)
                    EnableWindow(b, FALSE);
            }
            break;
        case TVOT_LISTBOX:
        case TVOT_COMBOBOX:
        case TVOT_NSTATES_EX: {
            bool list = type->Type == TVOT_LISTBOX;
            HWND c = list ? Make(dlg, t, u"ListBox", u"", LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP,
                                 kList, x, y, w, 36)
                          : Make(dlg, t, u"ComboBox", u"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, kCombo,
                                 x, y, w, 80);
            for (WORD k = 0; k < type->Count; ++k) {
                const OPTPARAM& p = type->pOptParam[k];
                if (p.Flags & OPTPF_HIDE)
                    continue;
                std::u16string text = ItemText(o, p.pData);
                SendMessageW(c, list ? LB_ADDSTRING : CB_ADDSTRING, 0,
                             reinterpret_cast<LPARAM>(text.c_str()));
                // The size of shownOptions, taken before the push below, is the position of the
                // entry just added. With option 0 hidden and Sel 2, the list holds {1} at this
                // point, so entry 1 is selected. This needs the control to be unsorted, as its
                // styles leave it.
                if (item.Sel == k)
                    SendMessageW(c, list ? LB_SETCURSEL : CB_SETCURSEL, t.shownOptions.size(), 0);
                t.shownOptions.push_back(k);
            }
            break;
        }
        case TVOT_UDARROW:
        case TVOT_EDITBOX: {
            bool text = type->Type == TVOT_EDITBOX;
            HWND e = Make(dlg, t, u"Edit", text ? ItemText(o, item.pSel) : Number(item.Sel),
                          WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, kEdit, x, y, 80, 12);
            if (text) {
                // The limit leaves one character of the caller's buffer for the terminating zero.
                SendMessageW(e, EM_LIMITTEXT, static_cast<WPARAM>(type->pOptParam[1].IconID - 1), 0);
            } else {
                comctl::Register(ICC_UPDOWN_CLASS);
                // The zero position does not matter: with UDS_ALIGNRIGHT the control places itself
                // at the right edge of the edit once it becomes its buddy.
                HWND ud = Make(dlg, t, UPDOWN_CLASSW, u"",
                               UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, kUpDown, 0,
                               0, 10, 12);
                SendMessageW(ud, UDM_SETBUDDY, reinterpret_cast<WPARAM>(e), 0);
                // The limits are the low 16 bits of each field read as signed numbers, so 0xFFF6
                // means -10. OnCommand has to read them in the same way.
                SendMessageW(ud, UDM_SETRANGE32,
                             static_cast<WPARAM>(static_cast<SHORT>(type->pOptParam[1].IconID)),
                             static_cast<LPARAM>(static_cast<SHORT>(type->pOptParam[1].lParam)));
                // This also writes the number into the edit, which raises EN_CHANGE; `filling`
                // keeps that from counting as an edit.
                SendMessageW(ud, UDM_SETPOS32, 0, item.Sel);
            }
            Make(dlg, t, u"Static", postfix, SS_LEFT, kPostfix, x + 84, y + 2, w - 84, 9);
            break;
        }
        case TVOT_TRACKBAR: {
            comctl::Register(ICC_BAR_CLASSES);
            HWND tb = Make(dlg, t, TRACKBAR_CLASSW, u"", TBS_HORZ | WS_TABSTOP, kTrackbar, x, y, 180, 16);
            SendMessageW(tb, TBM_SETRANGEMIN, FALSE, static_cast<SHORT>(type->pOptParam[1].IconID));
            SendMessageW(tb, TBM_SETRANGEMAX, FALSE, static_cast<SHORT>(type->pOptParam[1].lParam));
            SendMessageW(tb, TBM_SETPOS, TRUE, item.Sel);
            // The unit is appended only if there is one: 40 with "%" reads "40 %". OnScroll
            // rebuilds this text in the same form through kPostfix.
            Make(dlg, t, u"Static", Number(item.Sel) + (postfix.empty() ? u"" : u" " + postfix), SS_LEFT,
                 kPostfix, x + 184, y + 4, w - 184, 9);
            break;
        }
        case TVOT_SCROLLBAR: {
            HWND sb = Make(dlg, t, u"ScrollBar", u"", SBS_HORZ | WS_TABSTOP, kScrollBar, x, y, 180, 10);
            SCROLLINFO si{sizeof(si),
                          SIF_RANGE | SIF_POS,
                          static_cast<SHORT>(type->pOptParam[1].IconID),
                          static_cast<SHORT>(type->pOptParam[1].lParam),
                          0,
                          static_cast<int>(item.Sel),
                          0};
            SetScrollInfo(sb, SB_CTL, &si, TRUE);
            Make(dlg, t, u"Static", Number(item.Sel) + (postfix.empty() ? u"" : u" " + postfix), SS_LEFT,
                 kPostfix, x + 184, y + 1, w - 184, 9);
            break;
        }
        case TVOT_PUSHBUTTON:
            Make(dlg, t, u"Button",
                 ItemText(o, item.pName) + ((type->Style & OTS_PUSH_NO_DOT_DOT_DOT) ? u"" : u"..."),
                 BS_PUSHBUTTON | WS_TABSTOP, kPush, x, y, 100, 14);
            // Such a button stays usable although the item or its type is disabled.
            if (type->Style & OTS_PUSH_ENABLE_ALWAYS)
                disabled = false;
            break;
        case TVOT_CHKBOX: {
            HWND b = Make(dlg, t, u"Button", postfix, BS_AUTOCHECKBOX | WS_TABSTOP, kCheck, x, y, w, 10);
            SendMessageW(b, BM_SETCHECK, item.Sel ? BST_CHECKED : BST_UNCHECKED, 0);
            break;
        }
        default:
            break;
        }
    }
    // This comes before the extended control is made, so that one is not greyed along with the
    // item; only OPTIF_EXT_DISABLED decides about it.
    if (disabled)
        for (HWND w2 : t.editor)
            EnableWindow(w2, FALSE);
    if (item.pExtChkBox && !(item.Flags & OPTIF_EXT_HIDE)) {
        bool push = (item.Flags & OPTIF_EXT_IS_EXTPUSH) != 0;
        std::u16string title = ItemText(o, push ? item.pExtPush->pTitle : item.pExtChkBox->pTitle);
        HWND b = Make(dlg, t, u"Button", push ? title + u"..." : title,
                      (push ? BS_PUSHBUTTON : BS_AUTOCHECKBOX) | WS_TABSTOP, kExtended, x, y + 24,
                      push ? 100 : w, push ? 14 : 10);
        if (!push)
            SendMessageW(b, BM_SETCHECK, (item.Flags & OPTIF_ECB_CHECKED) ? BST_CHECKED : BST_UNCHECKED, 0);
        if (item.Flags & OPTIF_EXT_DISABLED)
            EnableWindow(b, FALSE);
    }
    t.filling = false;
}

// After an edit: the item is marked changed, its callback runs when the item asks for one, and the page
// does what it answers; the sheet learns that the page changed.
void Changed(HWND dlg, TreeState& t, WORD reason, LONG oldSel) {
    OPTITEM& item = t.items->ui.pOptItem[t.current];
    // The flag is set before the callback, which therefore already sees the item as changed.
    item.Flags |= OPTIF_CHANGED;
    LONG action = CPSUICB_ACTION_NONE;
    // The two push button reasons reach the callback even if the item does not carry
    // OPTIF_CALLBACK.
    if ((item.Flags & OPTIF_CALLBACK) || reason == CPSUICB_REASON_PUSHBUTTON ||
        reason == CPSUICB_REASON_EXTPUSH)
        action = CallItems(*t.items, dlg, reason, &item, oldSel);
    // The callback may have closed the sheet. The state itself is still valid, because
    // TreePageProc holds a reference to it.
    if (!IsWindow(dlg))
        return;
    // FillTree can change t.current through the selection notification, so the index is kept
    // before the rebuild.
    int keep = t.current;
    if (action == CPSUICB_ACTION_REINIT_ITEMS) {
        FillTree(dlg, t);
        ShowEditor(dlg, t, keep);
    } else if (action == CPSUICB_ACTION_OPTIF_CHANGED) {
        // Items the callback marked changed may have new flags (hidden, disabled): the tree is made anew.
        FillTree(dlg, t);
        ShowEditor(dlg, t, keep);
    } else {
        UpdateTexts(dlg, t);
    }
    // Tells the sheet that this page has unsaved changes, which enables its Apply button.
    PropSheet_Changed(GetParent(dlg), dlg);
}

// Stores a new selection and reports it with the old one. An unchanged value ends here, so
// repeated notifications, such as the several a single drag can send, do not run the callback
// again.
void SetSel(HWND dlg, TreeState& t, LONG sel) {
    OPTITEM& item = t.items->ui.pOptItem[t.current];
    if (item.Sel == sel)
        return;
    LONG old = item.Sel;
    item.Sel = sel;
    Changed(dlg, t, CPSUICB_REASON_SEL_CHANGED, old);
}

void OnCommand(HWND dlg, TreeState& t, int id, int code, HWND control) {
    if (t.filling || t.current < 0)
        return;
    OPTITEM& item = t.items->ui.pOptItem[t.current];
    const OPTTYPE* type = item.pOptType;
    if (id >= kRadio && id < kRadio + 3 && code == BN_CLICKED) {
        SetSel(dlg, t, id - kRadio);
    } else if ((id == kList && code == LBN_SELCHANGE) || (id == kCombo && code == CBN_SELCHANGE)) {
        auto pick = static_cast<int>(SendMessageW(control, id == kList ? LB_GETCURSEL : CB_GETCURSEL, 0, 0));
        // Without a selected entry the control answers -1, which is dropped here.
        if (pick >= 0 && pick < static_cast<int>(t.shownOptions.size()))
            SetSel(dlg, t, t.shownOptions[pick]);
    } else if (id == kEdit && code == EN_CHANGE && type) {
        if (type->Type == TVOT_EDITBOX) {
            // The caller's buffer holds IconID characters with the terminating zero.
            auto room = static_cast<int>(std::min<ULONG_PTR>(type->pOptParam[1].IconID, 0x7fff));
            std::vector<WCHAR> text(static_cast<size_t>(room), 0);
            GetWindowTextW(control, text.data(), room);
            // The whole buffer is copied, so what follows the text in the caller's buffer is
            // filled with zeros. GetWindowTextW writes at most room - 1 characters and the zero.
            std::copy(text.begin(), text.end(), item.pSel);
            Changed(dlg, t, CPSUICB_REASON_SEL_CHANGED, 0);
        } else {
            BOOL ok = FALSE;
            auto v = static_cast<LONG>(static_cast<int>(GetDlgItemInt(dlg, kEdit, &ok, TRUE)));
            auto low = static_cast<LONG>(static_cast<SHORT>(type->pOptParam[1].IconID));
            auto high = static_cast<LONG>(static_cast<SHORT>(type->pOptParam[1].lParam));
            // The limits may come in either order. Text that is no number or lies outside them
            // leaves Sel alone: with 1 to 100, typing 250 sets 2, then 25, and the last digit
            // changes nothing.
            if (ok && v >= std::min(low, high) && v <= std::max(low, high))
                SetSel(dlg, t, v);
        }
    } else if (id == kCheck && code == BN_CLICKED) {
        // The box has already toggled itself when BN_CLICKED arrives, so this reads the new state.
        SetSel(dlg, t, SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0);
    } else if (id == kPush && code == BN_CLICKED && type) {
        const OPTPARAM& p = type->pOptParam[0];
        if (p.Style == PUSHBUTTON_TYPE_DLGPROC && p.pData) {
            // The caller's own dialog runs modally and gets the item as its WM_INITDIALOG
            // parameter. The callback follows once it has closed.
            DialogBoxParamW(t.items->ui.hInstCaller, MAKEINTRESOURCEW(p.lParam), dlg,
                            reinterpret_cast<DLGPROC>(p.pData), reinterpret_cast<LPARAM>(&item));
        }
        Changed(dlg, t, CPSUICB_REASON_PUSHBUTTON, item.Sel);
    } else if (id == kExtended && code == BN_CLICKED) {
        if (item.Flags & OPTIF_EXT_IS_EXTPUSH) {
            const EXTPUSH& p = *item.pExtPush;
            if ((p.Flags & EPF_PUSH_TYPE_DLGPROC) && p.DlgProc)
                DialogBoxParamW(t.items->ui.hInstCaller, MAKEINTRESOURCEW(p.DlgTemplateID), dlg, p.DlgProc,
                                reinterpret_cast<LPARAM>(&item));
            Changed(dlg, t, CPSUICB_REASON_EXTPUSH, item.Sel);
        } else {
            // The automatic check box has just toggled itself, and ShowEditor set it from this
            // flag, so flipping the flag keeps both in step.
            item.Flags ^= OPTIF_ECB_CHECKED;
            Changed(dlg, t, CPSUICB_REASON_ECB_CHANGED, item.Sel);
        }
    }
}

void OnScroll(HWND dlg, TreeState& t, HWND control, int code) {
    if (t.filling || t.current < 0)
        return;
    const OPTTYPE* type = t.items->ui.pOptItem[t.current].pOptType;
    if (!type)
        return;
    LONG sel = t.items->ui.pOptItem[t.current].Sel;
    if (GetDlgCtrlID(control) == kTrackbar) {
        // A trackbar moves its own thumb, so its position is only read. A scroll bar control
        // leaves that to its owner, hence the computing and setting below.
        sel = static_cast<LONG>(SendMessageW(control, TBM_GETPOS, 0, 0));
    } else if (GetDlgCtrlID(control) == kScrollBar) {
        SCROLLINFO si{sizeof(si), SIF_ALL, 0, 0, 0, 0, 0};
        GetScrollInfo(control, SB_CTL, &si);
        int pos = si.nPos;
        switch (code) {
        case SB_LINELEFT:
            --pos;
            break;
        case SB_LINERIGHT:
            ++pos;
            break;
        case SB_PAGELEFT:
            // A page is a tenth of the range but at least 1: 10 for 0 to 100, and 1 for 0 to 5,
            // where the division gives 0.
            pos -= std::max(1, (si.nMax - si.nMin) / 10);
            break;
        case SB_PAGERIGHT:
            pos += std::max(1, (si.nMax - si.nMin) / 10);
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            pos = si.nTrackPos;
            break;
        default:
            // Other codes, such as the end of a scroll, change nothing.
            return;
        }
        // A step past an end stays at the end; SetSel then finds the value unchanged.
        pos = std::clamp(pos, si.nMin, si.nMax);
        si.fMask = SIF_POS;
        si.nPos = pos;
        SetScrollInfo(control, SB_CTL, &si, TRUE);
        sel = pos;
    } else {
        return;
    }
    std::u16string postfix = ItemText(*t.items, type->pOptParam[0].pData);
    // The label is set before SetSel, because the callback run from there may replace the editor
    // or close the dialog.
    SetDlgItemTextW(dlg, kPostfix, (Number(sel) + (postfix.empty() ? u"" : u" " + postfix)).c_str());
    SetSel(dlg, t, sel);
}

void Init(HWND dlg, OptPage* page) {
    auto t = std::make_shared<TreeState>();
    t->page = page;
    t->items = page->items;
    {
        std::lock_guard<std::mutex> lock(StatesMutex());
        // The state has to be in the map before FillTree runs, since the selection made there
        // comes back as a notification that TreePageProc answers through StateOf.
        States()[dlg] = t;
    }
    comctl::Register(ICC_TREEVIEW_CLASSES);
    RECT r{7, 7, 245, 157};
    MapDialogRect(dlg, &r);
    HWND tree = CreateWindowExW(WS_EX_CLIENTEDGE, WC_TREEVIEWW, u"",
                                WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASLINES | TVS_HASBUTTONS |
                                    TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                                r.left, r.top, r.right - r.left, r.bottom - r.top, dlg,
                                reinterpret_cast<HMENU>(static_cast<intptr_t>(kTree)), nullptr, nullptr);
    SendMessageW(tree, WM_SETFONT, static_cast<WPARAM>(SendMessageW(dlg, WM_GETFONT, 0, 0)), FALSE);
    t->images = MakeImages();
    SendMessageW(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(t->images));
    RECT n{7, 162, 245, 171};
    MapDialogRect(dlg, &n);
    HWND name = CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE | SS_LEFT, n.left, n.top,
                                n.right - n.left, n.bottom - n.top, dlg,
                                reinterpret_cast<HMENU>(static_cast<intptr_t>(kName)), nullptr, nullptr);
    SendMessageW(name, WM_SETFONT, static_cast<WPARAM>(SendMessageW(dlg, WM_GETFONT, 0, 0)), FALSE);
    FillTree(dlg, *t);
}

} // namespace

// Builds the dialog template in memory once, on first use; the returned reference stays valid
// afterwards. The page is 252 by 218 dialog units, which the fixed positions in Init and
// ShowEditor have to fit.
const std::vector<BYTE>& TreePageTemplate() {
    static const std::vector<BYTE> bytes = [] {
        std::vector<BYTE> out;
        // Template fields are little-endian: 252 becomes the bytes FC 00.
        auto word = [&](WORD v) {
            out.push_back(static_cast<BYTE>(v)), out.push_back(static_cast<BYTE>(v >> 8));
        };
        auto dword = [&](DWORD v) { word(static_cast<WORD>(v)), word(static_cast<WORD>(v >> 16)); };
        dword(DS_SETFONT | DS_CONTROL | WS_CHILD);
        dword(0);
        word(0); // the page makes its controls itself
        word(0), word(0), word(252), word(218);
        word(0), word(0), word(0); // no menu, the dialog class, no caption
        // The point size and the zero-terminated face name are part of the template because
        // DS_SETFONT is set; the two must be changed together.
        word(8);
        for (char16_t c : std::u16string(u"MS Shell Dlg"))
            word(c);
        word(0);
        return out;
    }();
    return bytes;
}

INT_PTR CALLBACK TreePageProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        // The sheet passes the page's PROPSHEETPAGEW here, and its lParam carries the OptPage.
        // Without one no state is made, and later messages are left unhandled.
        auto* psp = reinterpret_cast<PROPSHEETPAGEW*>(lParam);
        if (psp && psp->lParam)
            Init(dlg, reinterpret_cast<OptPage*>(psp->lParam));
        return TRUE;
    }
    auto t = StateOf(dlg);
    if (!t)
        return FALSE;
    switch (msg) {
    case WM_NOTIFY: {
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        if (hdr->idFrom == kTree && hdr->code == NM_CUSTOMDRAW) {
            // A disabled item's node is greyed.
            auto* cd = reinterpret_cast<NMTVCUSTOMDRAW*>(lParam);
            LRESULT r = CDRF_DODEFAULT;
            if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) {
                // Drawing of the single items is reported only if it is asked for at this first
                // stage.
                r = CDRF_NOTIFYITEMDRAW;
            } else if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
                LPARAM index = cd->nmcd.lItemlParam;
                const OptItems& o = *t->items;
                if (index >= 0 && index < o.ui.cOptItem) {
                    const OPTITEM& item = o.ui.pOptItem[index];
                    const OPTTYPE* type = item.pOptType;
                    if ((item.Flags & OPTIF_DISABLED) || (type && (type->Flags & OPTTF_TYPE_DISABLED))) {
                        cd->clrText = GetSysColor(COLOR_GRAYTEXT);
                        r = CDRF_NEWFONT;
                    }
                }
            }
            // A dialog procedure returns a notification's result through DWLP_MSGRESULT; the TRUE
            // below only says that the message was handled.
            SetWindowLongPtrW(dlg, DWLP_MSGRESULT, r);
            return TRUE;
        }
        if (hdr->idFrom == kTree && hdr->code == TVN_SELCHANGEDW) {
            auto* tv = reinterpret_cast<NMTREEVIEWW*>(lParam);
            ShowEditor(dlg, *t, static_cast<int>(tv->itemNew.lParam));
            return TRUE;
        }
        if (hdr->code == PSN_APPLY) {
            bool refused = false;
            Node* group = t->items->group;
            // The group's first tree page answers the sheet's apply for its items.
            bool first = !t->items->pages.empty() && t->items->pages.front().get() == t->page;
            // The sheet sends the apply to its pages one by one, so the other tree pages of the
            // group just agree and the group is applied once. The PSHNOTIFY's lParam is nonzero
            // for OK and zero for Apply.
            if (first && !IgnoresApply(group))
                refused = !ApplyGroup(group, dlg, reinterpret_cast<PSHNOTIFY*>(lParam)->lParam != 0);
            SetWindowLongPtrW(dlg, DWLP_MSGRESULT, refused ? PSNRET_INVALID_NOCHANGEPAGE : PSNRET_NOERROR);
            return TRUE;
        }
        return FALSE;
    }
    case WM_COMMAND:
        OnCommand(dlg, *t, LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
        return TRUE;
    case WM_HSCROLL:
        OnScroll(dlg, *t, reinterpret_cast<HWND>(lParam), LOWORD(wParam));
        return TRUE;
    case WM_DESTROY: {
        // A tree view does not destroy its normal image list, so the page does. The tree still
        // exists at this point, so the list is detached from it first.
        SendDlgItemMessageW(dlg, kTree, TVM_SETIMAGELIST, TVSIL_NORMAL, 0);
        ImageList_Destroy(t->images);
        std::lock_guard<std::mutex> lock(StatesMutex());
        // Drops the map's reference; the local one keeps the state alive until this call returns.
        States().erase(dlg);
        return FALSE;
    }
    default:
        return FALSE;
    }
}

} // namespace winplat::compstui
