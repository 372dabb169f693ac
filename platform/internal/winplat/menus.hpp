// Menu objects: items with their type, state, command id, text and pop-up sub-menu.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <winplat/gdi.hpp>

namespace winplat::menus {

struct MenuItem {
    UINT type = MFT_STRING; // MFT_* bits (MF_SEPARATOR, MF_POPUP kept apart in `sub`)
    UINT state = 0;         // MFS_* bits
    UINT id = 0;
    std::u16string text;
    HMENU sub = nullptr;
    DWORD helpId = 0;
};

struct Menu : gdi::Object {
    Menu() : gdi::Object(gdi::kObjMenu) {}
    bool popup = false;
    std::vector<MenuItem> items;
};

std::shared_ptr<Menu> MenuOf(HMENU menu); // sets ERROR_INVALID_MENU_HANDLE when unknown

} // namespace winplat::menus
