// A UI core sheet record on an installed printer for the My Tab tests: the UI procedure library's tables from
// the shipped description, the dialog library, an administrator's and a normal user's printer handle, a My
// Tab record with a small group table, and the stores read back with the registry and spooler calls.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <windows.h>

#include <commctrl.h>
#include <prsht.h>
#include <winspool.h>

#include <testkit/machine.hpp>
#include <testkit/printer.hpp>
#include <testkit/printer_fixture.hpp>
#include <testkit/ui.hpp>

#include "../devmode/sheet_fixture.hpp"
#include "framework/uimytabstore.h"
#include "framework/uisheetwork.h"
#include "startup/startup_internal.h"
#include "startup/uniglobals.h"

namespace mytabtest {

using Bytes = std::vector<BYTE>;

// i32 little-endian, written byte by byte.
inline Bytes Le32(std::initializer_list<int32_t> ids) {
    Bytes out;
    for (int32_t id : ids) {
        uint32_t u = static_cast<uint32_t>(id);
        for (int i = 0; i < 4; i++)
            out.push_back(static_cast<BYTE>(u >> (8 * i)));
    }
    return out;
}

// The texts of a list box's entries, in order.
inline std::vector<std::u16string> ListTexts(HWND list) {
    std::vector<std::u16string> out;
    const LRESULT n = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; i++) {
        WCHAR t[300] = {};
        SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(t));
        out.push_back(t);
    }
    return out;
}

// The titles of a tab control's items, in order.
inline std::vector<std::u16string> TabTexts(HWND tabs) {
    std::vector<std::u16string> out;
    const LRESULT n = SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; i++) {
        WCHAR t[100] = {};
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = t;
        item.cchTextMax = 100;
        SendMessageW(tabs, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        out.push_back(t);
    }
    return out;
}

// What a popup menu offers when it opens: one row per item, a submenu's items after its own row (id 0).
struct ShownItem {
    UINT id;
    std::u16string text;
    bool operator==(const ShownItem&) const = default;
};
inline void PrintTo(const ShownItem& i, std::ostream* os) {
    *os << i.id << " \"" << std::string(i.text.begin(), i.text.end()) << "\"";
}
inline void WalkMenu(HMENU menu, std::vector<ShownItem>& out) {
    for (int i = 0; i < GetMenuItemCount(menu); i++) {
        WCHAR text[64] = {};
        GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
        HMENU sub = GetSubMenu(menu, i);
        out.push_back({sub ? 0u : GetMenuItemID(menu, i), text});
        if (sub)
            WalkMenu(sub, out);
    }
}

// The UI procedure library's tables from the shipped description, the dialog library, an installed printer
// and a UI core sheet record on it with a My Tab record whose group table is the one given.
class MyTabSheetTest : public testkit::PrinterTest {
protected:
    void SetUp() override {
        PrinterTest::SetUp();
        ui_ = std::make_unique<testkit::Ui>([](const std::string& s) { ADD_FAILURE() << s; });
        module_ = LoadLibraryW(testkit::WinPath(testkit::DriverDir() + "/WDRX7T_R.DLL").c_str());
        ASSERT_NE(module_, nullptr);
        InitCommonControls();
        AllocMessageStrTable();
        AllocChgMessageStrTable();
        InitGlobalTables(module_);
        ASSERT_NE(GetCmnDcData(), nullptr);
        ASSERT_NE(GetCmnDcData()->Feature.fgMyTab_Management, 0);
        dialogs_ = LoadLibraryW(testkit::WinPath(testkit::DriverDir() + "/WDRX7T_S.DLL").c_str());
        ASSERT_NE(dialogs_, nullptr);
        SetDlgResInst(dialogs_);
        Machine().Set("admin", "1");
        admin_ = Open(PRINTER_ALL_ACCESS);
        Machine().Set("admin", "0");
        user_ = Open(PRINTER_ACCESS_USE);
        ASSERT_NE(admin_, nullptr);
        ASSERT_NE(user_, nullptr);
        UsePrinter(admin_);
        state_ = {};
        state_.pGroupTable = groups_.data();
        state_.pLayout = layout_.data();
        SheetWork_SetMyTabState(UiGetSheetWork(core_.Ctx()), &state_);
    }
    void TearDown() override {
        SetDlgResInst(nullptr);
        ClosePrinter(admin_);
        ClosePrinter(user_);
        ReleaseGlobalTables();
        FreeMessageStrTable();
        FreeChgMessageStrTable();
        FreeLibrary(dialogs_);
        FreeLibrary(module_);
        ui_.reset();
        PrinterTest::TearDown();
    }
    void UsePrinter(HANDLE h) { core_.record.Put<HANDLE>(UDCCTX_PRINTER_HANDLE, h); }
    LPCPROPSHEETPAGEW Ctx() const { return core_.Ctx(); }
    PDEVOPTION Dev() { return UiGetDevOption(core_.Ctx()); }
    void Switches(BYTE open, BYTE share, BYTE edit, BYTE guide) {
        Dev()->bShowMyTab = open;
        Dev()->bShareMyTab = share;
        Dev()->bAllowMyTabEdit = edit;
        Dev()->bShowMyTabGuide = guide;
    }
    void SetLayout(std::initializer_list<int32_t> ids) {
        std::fill(layout_.begin(), layout_.end(), 0x7777);
        size_t i = 0;
        for (int32_t id : ids)
            layout_[i++] = id;
    }

    std::u16string UserKey() const {
        return u"Software\\ORVANTE\\" + Installed().driverName + u"\\" + PrinterName();
    }
    // The value under the current user's printer key; nullopt when absent. *type receives its type.
    std::optional<Bytes> UserValue(const std::u16string& name, DWORD* type = nullptr) const {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, UserKey().c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return std::nullopt;
        DWORD t = 0, cb = 0;
        std::optional<Bytes> out;
        if (RegQueryValueExW(key, name.c_str(), nullptr, &t, nullptr, &cb) == ERROR_SUCCESS) {
            Bytes b(cb);
            RegQueryValueExW(key, name.c_str(), nullptr, &t, b.data(), &cb);
            out = b;
            if (type)
                *type = t;
        }
        RegCloseKey(key);
        return out;
    }
    void PutUserValue(const std::u16string& name, DWORD type, const Bytes& b) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, UserKey().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(key, name.c_str(), 0, type, b.data(), static_cast<DWORD>(b.size()));
        RegCloseKey(key);
    }
    void DeleteValues(const std::u16string& name) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, UserKey().c_str(), 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
            RegDeleteValueW(key, name.c_str());
            RegCloseKey(key);
        }
        std::u16string n = name;
        DeletePrinterDataW(admin_, n.data());
    }
    std::optional<Bytes> PrinterValue(const std::u16string& name) {
        DWORD type = 0, cb = 0;
        std::u16string n = name;
        if (GetPrinterDataW(admin_, n.data(), &type, nullptr, 0, &cb) != ERROR_MORE_DATA && cb == 0)
            return std::nullopt;
        Bytes b(cb);
        if (GetPrinterDataW(admin_, n.data(), &type, b.data(), cb, &cb) != ERROR_SUCCESS)
            return std::nullopt;
        return b;
    }
    void PutPrinterValue(const std::u16string& name, DWORD type, const Bytes& b) {
        std::u16string n = name;
        ASSERT_EQ(SetPrinterDataW(admin_, n.data(), type, const_cast<BYTE*>(b.data()),
                                  static_cast<DWORD>(b.size())),
                  ERROR_SUCCESS);
    }

    std::unique_ptr<testkit::Ui> ui_;
    HMODULE module_ = nullptr, dialogs_ = nullptr;
    HANDLE admin_ = nullptr, user_ = nullptr;
    sheettest::CoreSheet core_;
    MYTABSTATE state_{};
    // Two pages: 100 with groups 1001 (two ids), 1036, 1063; 101 with 1779 and 1296: room 7 + 2.
    std::vector<INT> groups_ = {100, 1001, 1000, -1,   1036, -1, 1063, -1, -2,
                                101, 1779, -1,   1296, 1031, -1, -2,   0};
    std::vector<INT> layout_ = std::vector<INT>(9, 0);
};

} // namespace mytabtest
