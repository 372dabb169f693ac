// Menus: loading menu templates (standard and extended) and the menu functions on their items.
#include <winplat/menus.hpp>
#include <winplat/resources.hpp>
#include <winplat/text.hpp>

#include <cstring>

using namespace winplat;
using namespace winplat::menus;

namespace winplat::menus {
// Builds menus from binary resource templates or item by item, and implements the Win32 menu calls
// that query and change them. Both template parsers fill a Menu held in the gdi handle table, and
// a pop-up item refers to its submenu by handle, so a menu is a tree joined by handles. The
// exported functions turn the handle into a Menu first, with error 1401 if that fails in MenuOf,
// and many then use ItemOf to find the item by position or by id through the submenus. Replacing
// or deleting a pop-up item destroys the tree below it, while RemoveMenu leaves that submenu
// alive.
std::shared_ptr<Menu> MenuOf(HMENU menu) {
    auto m = gdi::LookupAs<Menu>(menu);
    if (!m)
        SetLastError(1401); // ERROR_INVALID_MENU_HANDLE
    return m;
}
} // namespace winplat::menus

namespace {

// Joins two bytes, low byte first, so p needs no alignment: 34 12 gives 0x1234. The caller must
// have checked that two bytes are left.
WORD Word(const BYTE* p) {
    return static_cast<WORD>(p[0] | (p[1] << 8));
}
DWORD Dword(const BYTE* p) {
    return static_cast<DWORD>(p[0] | (p[1] << 8) | (p[2] << 16) | (p[3] << 24));
}

// The handle table holds the Menu after the local pointer goes, so the menu lives until
// DestroyTree removes its handle.
HMENU NewMenu(bool popup) {
    auto m = std::make_shared<Menu>();
    m->popup = popup;
    return static_cast<HMENU>(gdi::Insert(m));
}

// Removes the submenus before the menu itself. A handle that no longer names a menu is passed
// over, so a submenu destroyed earlier does no harm. The local pointer keeps the item list alive
// during the walk.
void DestroyTree(HMENU h) {
    auto m = gdi::LookupAs<Menu>(h);
    if (!m)
        return;
    for (auto& item : m->items)
        if (item.sub)
            DestroyTree(item.sub);
    gdi::Remove(h);
}

// Reads UTF-16 units up to a zero unit and leaves p just after it. False means that the data ended
// before the terminator; p has moved by then, so the caller has to give up the parse.
bool ReadText(const BYTE*& p, const BYTE* end, std::u16string& text) {
    text.clear();
    while (true) {
        if (end - p < 2)
            return false;
        WORD c = Word(p);
        p += 2;
        if (!c)
            return true;
        text.push_back(static_cast<char16_t>(c));
    }
}

// Standard template items: flags, (id unless a pop-up), text; MF_END closes a level.
bool ParseItems(const BYTE*& p, const BYTE* end, Menu& menu, int depth) {
    // The top level is depth 0, so 17 nested levels are accepted. The limit bounds the recursion
    // on templates that nest pop-ups without end.
    if (depth > 16)
        return false;
    while (true) {
        if (end - p < 2)
            return false;
        WORD flags = Word(p);
        p += 2;
        MenuItem item;
        // A pop-up has no id field in this format, so its text follows the flags directly.
        if (!(flags & MF_POPUP)) {
            if (end - p < 2)
                return false;
            item.id = Word(p);
            p += 2;
        }
        if (!ReadText(p, end, item.text))
            return false;
        item.type = flags & (MF_BITMAP | MF_OWNERDRAW | MF_MENUBARBREAK | MF_MENUBREAK | MF_HELP);
        // MF_HILITE is not taken over: it has the same value as MF_END (0x80), which in a template
        // marks the last item of a level.
        item.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
        // The format has no separator flag of its own here: an item with id 0 and empty text
        // becomes one. ItemOf later relies on MF_SEPARATOR to skip it in searches by id.
        if (!(flags & MF_POPUP) && item.id == 0 && item.text.empty())
            item.type |= MF_SEPARATOR;
        if (flags & MF_POPUP) {
            item.sub = NewMenu(true);
            // The temporary pointer from LookupAs lives until the call returns, so the reference
            // stays valid while the submenu is filled. p comes back just past the submenu's last
            // item.
            if (!ParseItems(p, end, *gdi::LookupAs<Menu>(item.sub), depth + 1))
                return false;
        }
        menu.items.push_back(std::move(item));
        // The test comes after the push because the item that carries MF_END is itself part of the
        // menu. For a pop-up, its children have been read by then too.
        if (flags & MF_END)
            return true;
    }
}

// Extended template items: type, state, id (32 bits), resource flags, text, DWORD padding, and for a
// pop-up its help id and items.
bool ParseItemsEx(const BYTE*& p, const BYTE* begin, const BYTE* end, Menu& menu, int depth) {
    if (depth > 16)
        return false;
    while (true) {
        // 14 bytes is the fixed part: three DWORDs and one WORD.
        if (end - p < 14)
            return false;
        MenuItem item;
        item.type = Dword(p);
        item.state = Dword(p + 4);
        item.id = Dword(p + 8);
        WORD res = Word(p + 12);
        p += 14;
        if (!ReadText(p, end, item.text))
            return false;
        // Alignment counts from the start of the template, not from the memory address. An item at
        // offset 8 with the text "Cut" ends at 8 + 14 + 8 = 30, so two bytes are skipped to reach
        // 32. The padding may carry p past end; the signed differences in the length checks then
        // turn negative and fail.
        while ((p - begin) % 4)
            ++p;
        // Bit 0x01 marks a pop-up, whose help id and items follow; bit 0x80 below marks the last
        // item of the level.
        if (res & 0x01) {
            if (end - p < 4)
                return false;
            item.helpId = Dword(p);
            p += 4;
            item.sub = NewMenu(true);
            if (!ParseItemsEx(p, begin, end, *gdi::LookupAs<Menu>(item.sub), depth + 1))
                return false;
        }
        menu.items.push_back(std::move(item));
        if (res & 0x80)
            return true;
    }
}

// Returns a new menu that the caller owns, or null with ERROR_INVALID_DATA. The first WORD selects
// the format: 0 for standard items, 1 for extended ones, and another value leaves ok false.
HMENU FromTemplate(const BYTE* data, size_t size) {
    if (!data || size < 4) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    WORD version = Word(data), offset = Word(data + 2);
    HMENU h = NewMenu(false);
    auto m = gdi::LookupAs<Menu>(h);
    bool ok = false;
    const BYTE* end = data + size;
    if (version == 0) {
        // The offset counts from the end of the 4-byte header: 0 puts the first item at byte 4, 4
        // puts it at byte 8.
        const BYTE* p = data + 4 + offset;
        ok = p <= end && ParseItems(p, end, *m, 0);
    } else if (version == 1) {
        const BYTE* p = data + 4 + offset;
        ok = p <= end && ParseItemsEx(p, data, end, *m, 0);
    }
    if (!ok) {
        DestroyTree(h);
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return h;
}

// Finds an item by position in m alone, or by id depth first through the submenus. Pop-ups and
// separators do not match an id. owner and index receive the menu that really holds the item,
// which may be a submenu. The returned pointer goes into that menu's vector, so an insert or erase
// there invalidates it.
MenuItem* ItemOf(Menu& m, UINT id, UINT flags, Menu** owner = nullptr, size_t* index = nullptr) {
    if (flags & MF_BYPOSITION) {
        if (id >= m.items.size())
            return nullptr;
        if (owner)
            *owner = &m;
        if (index)
            *index = id;
        return &m.items[id];
    }
    for (size_t i = 0; i < m.items.size(); ++i) {
        MenuItem& it = m.items[i];
        if (!it.sub && it.id == id && !(it.type & MF_SEPARATOR)) {
            if (owner)
                *owner = &m;
            if (index)
                *index = i;
            return &it;
        }
        if (it.sub)
            if (auto sub = gdi::LookupAs<Menu>(it.sub))
                if (MenuItem* found = ItemOf(*sub, id, flags, owner, index))
                    return found;
    }
    return nullptr;
}

// Splits the flags into type and state. With MF_POPUP the id argument is a submenu handle and is
// stored unchecked. Text is taken just for plain string items, since for bitmap and owner-drawn
// items the last argument is not a string.
MenuItem MakeItem(UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem) {
    MenuItem item;
    item.type = uFlags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW | MF_MENUBARBREAK | MF_MENUBREAK | MF_HELP);
    item.state = uFlags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT);
    if (uFlags & MF_POPUP)
        item.sub = reinterpret_cast<HMENU>(uIDNewItem);
    else
        item.id = static_cast<UINT>(uIDNewItem);
    if (!(uFlags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) && lpNewItem)
        item.text = View(lpNewItem);
    return item;
}

} // namespace

extern "C" {

HMENU WINAPI LoadMenuIndirectW(const void* lpMenuTemplate) {
    // The template's length is not given: items are read until the last one ends, within 1 MB.
    return FromTemplate(static_cast<const BYTE*>(lpMenuTemplate), size_t(1) << 20);
}

HMENU WINAPI LoadMenuW(HINSTANCE hInstance, LPCWSTR lpMenuName) {
    // A neutral language leaves the choice to the fallback order in FindResourceEntry. When
    // nothing is found, FindModuleResource has already set the last error.
    const ResourceEntry* e = FindModuleResource(hInstance, MAKEINTRESOURCEW(4), lpMenuName,
                                                MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
    if (!e)
        return nullptr;
    return FromTemplate(e->data.data(), e->data.size());
}

HMENU WINAPI CreateMenu(void) {
    return NewMenu(false);
}
HMENU WINAPI CreatePopupMenu(void) {
    return NewMenu(true);
}

BOOL WINAPI DestroyMenu(HMENU hMenu) {
    // DestroyTree ignores a bad handle silently, so the check that reports it has to be here.
    if (!MenuOf(hMenu))
        return FALSE;
    DestroyTree(hMenu);
    return TRUE;
}

BOOL WINAPI IsMenu(HMENU hMenu) {
    // Asks the handle table directly instead of MenuOf, so a negative answer does not set error
    // 1401.
    return gdi::LookupAs<Menu>(hMenu) ? TRUE : FALSE;
}

HMENU WINAPI GetSubMenu(HMENU hMenu, int nPos) {
    auto m = MenuOf(hMenu);
    if (!m || nPos < 0 || static_cast<size_t>(nPos) >= m->items.size())
        return nullptr;
    // Null for an item that is not a pop-up, the same result as for a position out of range.
    return m->items[static_cast<size_t>(nPos)].sub;
}

int WINAPI GetMenuItemCount(HMENU hMenu) {
    auto m = MenuOf(hMenu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

UINT WINAPI GetMenuItemID(HMENU hMenu, int nPos) {
    auto m = MenuOf(hMenu);
    if (!m || nPos < 0 || static_cast<size_t>(nPos) >= m->items.size())
        return static_cast<UINT>(-1);
    const MenuItem& it = m->items[static_cast<size_t>(nPos)];
    // A pop-up has no command id, so it gives -1 like a bad position. A separator gives its stored
    // id, usually 0.
    return it.sub ? static_cast<UINT>(-1) : it.id;
}

int WINAPI GetMenuStringW(HMENU hMenu, UINT uIDItem, LPWSTR lpString, int cchMax, UINT flags) {
    auto m = MenuOf(hMenu);
    if (!m)
        return 0;
    MenuItem* it = ItemOf(*m, uIDItem, flags);
    if (!it)
        return 0;
    // Without a buffer the result is the text length, not counting a terminator, so a caller can
    // size its buffer first.
    if (!lpString || cchMax <= 0)
        return static_cast<int>(it->text.size());
    return static_cast<int>(CopyOut(it->text, lpString, static_cast<size_t>(cchMax)));
}

UINT WINAPI GetMenuState(HMENU hMenu, UINT uId, UINT uFlags) {
    auto m = MenuOf(hMenu);
    if (!m)
        return static_cast<UINT>(-1);
    MenuItem* it = ItemOf(*m, uId, uFlags);
    if (!it)
        return static_cast<UINT>(-1);
    UINT state = it->type | it->state;
    if (it->sub) {
        auto sub = gdi::LookupAs<Menu>(it->sub);
        // For a pop-up the low byte keeps the flags and the item count goes above it: a plain
        // pop-up with 3 items gives 0x310, which is 3 << 8 plus MF_POPUP (0x10). Type bits above
        // 0xFF are dropped to make room for the count.
        state = (state & 0xFF) | MF_POPUP | (sub ? static_cast<UINT>(sub->items.size()) << 8 : 0);
    }
    return state;
}

BOOL WINAPI InsertMenuW(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem) {
    auto m = MenuOf(hMenu);
    if (!m)
        return FALSE;
    MenuItem item = MakeItem(uFlags, uIDNewItem, lpNewItem);
    if (uFlags & MF_BYPOSITION) {
        // A position past the end, including -1 as an unsigned value, appends.
        size_t pos = uPosition >= m->items.size() ? m->items.size() : uPosition;
        m->items.insert(m->items.begin() + static_cast<ptrdiff_t>(pos), std::move(item));
        return TRUE;
    }
    Menu* owner = nullptr;
    size_t index = 0;
    // Flags 0 means a search by id. The new item goes in front of the match, in the submenu that
    // holds it; without a match it is appended to hMenu itself.
    if (!ItemOf(*m, uPosition, 0, &owner, &index)) {
        m->items.push_back(std::move(item));
        return TRUE;
    }
    owner->items.insert(owner->items.begin() + static_cast<ptrdiff_t>(index), std::move(item));
    return TRUE;
}

BOOL WINAPI AppendMenuW(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem) {
    auto m = MenuOf(hMenu);
    if (!m)
        return FALSE;
    m->items.push_back(MakeItem(uFlags, uIDNewItem, lpNewItem));
    return TRUE;
}

BOOL WINAPI ModifyMenuW(HMENU hMnu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem) {
    auto m = MenuOf(hMnu);
    if (!m)
        return FALSE;
    MenuItem* it = ItemOf(*m, uPosition, uFlags);
    if (!it)
        return FALSE;
    // Saved before the item is overwritten, because the old submenu is destroyed afterwards. It is
    // kept when the new item carries the same handle.
    HMENU oldSub = it->sub;
    *it = MakeItem(uFlags, uIDNewItem, lpNewItem);
    if (oldSub && oldSub != it->sub)
        DestroyTree(oldSub);
    return TRUE;
}

// Shared by RemoveMenu and DeleteMenu. Without destroy, a detached submenu stays in the handle
// table and becomes the caller's to destroy.
static BOOL Take(HMENU hMenu, UINT uPosition, UINT uFlags, bool destroy) {
    auto m = MenuOf(hMenu);
    if (!m)
        return FALSE;
    Menu* owner = nullptr;
    size_t index = 0;
    MenuItem* it = ItemOf(*m, uPosition, uFlags, &owner, &index);
    if (!it)
        return FALSE;
    // Must come before the erase, which invalidates the item pointer.
    if (destroy && it->sub)
        DestroyTree(it->sub);
    owner->items.erase(owner->items.begin() + static_cast<ptrdiff_t>(index));
    return TRUE;
}

BOOL WINAPI RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags) {
    return Take(hMenu, uPosition, uFlags, false);
}
BOOL WINAPI DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags) {
    return Take(hMenu, uPosition, uFlags, true);
}

BOOL WINAPI EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable) {
    auto m = MenuOf(hMenu);
    if (!m)
        return -1;
    // uEnable carries both the search mode (MF_BYPOSITION) and the new state. Clearing both bits
    // first means that a value with neither of them enables the item. The return value is the
    // former state, or -1 if there is no such item.
    MenuItem* it = ItemOf(*m, uIDEnableItem, uEnable);
    if (!it)
        return -1;
    UINT old = it->state & (MF_GRAYED | MF_DISABLED);
    it->state = (it->state & ~(MF_GRAYED | MF_DISABLED)) | (uEnable & (MF_GRAYED | MF_DISABLED));
    return static_cast<BOOL>(old);
}

DWORD WINAPI CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck) {
    auto m = MenuOf(hMenu);
    if (!m)
        return static_cast<DWORD>(-1);
    MenuItem* it = ItemOf(*m, uIDCheckItem, uCheck);
    if (!it)
        return static_cast<DWORD>(-1);
    DWORD old = it->state & MF_CHECKED;
    // MF_CHECKED absent from uCheck clears the mark. The other state bits stay as they are.
    it->state = (it->state & ~MF_CHECKED) | (uCheck & MF_CHECKED);
    return old;
}

} // extern "C"
