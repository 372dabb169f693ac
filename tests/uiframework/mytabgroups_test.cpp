// The control groups My Tab can host: the table's form, and every control of a page's groups present in
// that page's template of the dialog-template library.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include <windows.h>

#include <commctrl.h>

#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>

#include "framework/uimytabgroups.h"

namespace {

// page id -> its groups, read from the flat table; false when the table is not well formed.
bool ReadTable(std::map<int, std::vector<std::vector<int>>>* pages, size_t* entries) {
    const INT* t = UiMyTabGroupTable();
    size_t i = 0;
    while (i < MYTAB_GROUP_TABLE_ENTRIES && t[i] != 0) {
        int page = t[i++];
        auto& groups = (*pages)[page];
        std::vector<int> group;
        while (i < MYTAB_GROUP_TABLE_ENTRIES && t[i] != MYTAB_PAGE_END) {
            if (t[i] == MYTAB_GROUP_END) {
                if (group.empty())
                    return false;
                groups.push_back(group);
                group.clear();
            } else if (t[i] <= 0) {
                return false;
            } else {
                group.push_back(t[i]);
            }
            i++;
        }
        if (!group.empty() || i == MYTAB_GROUP_TABLE_ENTRIES)
            return false;
        i++;
    }
    *entries = i + 1;
    return i < MYTAB_GROUP_TABLE_ENTRIES && t[i] == 0;
}

TEST(MyTabGroups, EveryPageListsItsGroupsInTheTablesForm) {
    std::map<int, std::vector<std::vector<int>>> pages;
    size_t entries = 0;
    ASSERT_TRUE(ReadTable(&pages, &entries));
    EXPECT_EQ(entries, MYTAB_GROUP_TABLE_ENTRIES) << "the 0 closes the table";
    std::map<int, size_t> counts;
    for (const auto& [page, groups] : pages)
        counts[page] = groups.size();
    EXPECT_EQ(counts, (std::map<int, size_t>{{100, 14}, {101, 13}, {105, 16}, {112, 4}, {187, 7}, {190, 7}}));
    EXPECT_EQ(pages[100][3], (std::vector<int>{1178, 1115, 1227, 1228, 1033, 1206, 1067}))
        << "zoom with its range";
    EXPECT_EQ(pages[190][6], (std::vector<int>{2338, 2340, 2113, 2192, 2114, 2193, 2115}));
}

INT_PTR CALLBACK QuietProc(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;
}

TEST(MyTabGroups, ThePageTemplatesHoldEveryControlOfTheirGroups) {
    testkit::ScopedMachine machine;
    InitCommonControls();
    HMODULE templates = LoadLibraryW(testkit::WinPath(testkit::DriverDir() + "/WDRX7T_S.DLL").c_str());
    ASSERT_NE(templates, nullptr);
    HWND parent =
        CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
    std::map<int, std::vector<std::vector<int>>> pages;
    size_t entries = 0;
    ASSERT_TRUE(ReadTable(&pages, &entries));
    for (const auto& [page, groups] : pages) {
        HWND dialog = CreateDialogParamW(templates, MAKEINTRESOURCEW(page), parent, QuietProc, 0);
        ASSERT_NE(dialog, nullptr) << page << " error " << GetLastError();
        for (const auto& group : groups) {
            for (int id : group)
                EXPECT_NE(GetDlgItem(dialog, id), nullptr) << "page " << page << " control " << id;
        }
        DestroyWindow(dialog);
    }
    DestroyWindow(parent);
    FreeLibrary(templates);
}

} // namespace
