// The control groups My Tab can host: the table entry by entry, its form, and every control of a page's
// groups present in that page's template of the dialog-template library.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <windows.h>

#include <commctrl.h>

#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>

#include "framework/uimytabgroups.h"

namespace {

// page id -> its groups, read from the flat table; false when the table is not well formed.
bool ReadTable(std::map<int, std::vector<std::vector<int>>>* pages, size_t* entries) {
    // The table 100, 5, 6, -1, 7, -1, -2, 0 would give page 100 the groups {5, 6} and {7}, and 8
    // entries, the closing 0 included. The index is checked before each read, so a table without
    // its 0 fails instead of being read past its end.
    const INT* t = UiMyTabGroupTable();
    size_t i = 0;
    while (i < MYTAB_GROUP_TABLE_ENTRIES && t[i] != 0) {
        int page = t[i++];
        auto& groups = (*pages)[page];
        std::vector<int> group;
        while (i < MYTAB_GROUP_TABLE_ENTRIES && t[i] != MYTAB_PAGE_END) {
            if (t[i] == MYTAB_GROUP_END) {
                // An end mark with no ids before it would be an empty group.
                if (group.empty())
                    return false;
                groups.push_back(group);
                // The page end stops the loop and the group end is handled above, so this catches
                // a 0 inside a page and any other negative number.
                group.clear();
            } else if (t[i] <= 0) {
                return false;
            } else {
                group.push_back(t[i]);
            }
            i++;
        }
        // Either the last group lacks its end mark, or the table ran out before the page's end.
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
    // The first 0 found in a page id's place has to be the very last entry.
    EXPECT_EQ(entries, MYTAB_GROUP_TABLE_ENTRIES) << "the 0 closes the table";
    std::map<int, size_t> counts;
    for (const auto& [page, groups] : pages)
        counts[page] = groups.size();
    // These are 67 groups on 7 pages. With one end mark per group, two entries per page and the
    // final 0, the 280 entries leave 198 control ids.
    EXPECT_EQ(counts, (std::map<int, size_t>{
                          {100, 14}, {101, 13}, {105, 16}, {109, 6}, {112, 4}, {187, 7}, {190, 7}}));
    EXPECT_EQ(pages[100][3], (std::vector<int>{1178, 1115, 1227, 1228, 1033, 1206, 1067}))
        << "zoom with its range";
    EXPECT_EQ(pages[190][6], (std::vector<int>{2338, 2340, 2113, 2192, 2114, 2193, 2115}));
}

// The flat table built from the groups that mytab_groups.txt writes out page by page: page id, each
// group's ids followed by -1, -2 after the page, 0 after the last page.
std::vector<INT> WrittenTable() {
    // A line "100: 5 6 | 7" becomes 100, 5, 6, -1, 7, -1, -2.
    std::vector<INT> flat;
    std::istringstream in(
        testkit::ReadHostFile(testkit::SourceDir() + "/tests/uiframework/mytab_groups.txt"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream w(line);
        INT page = 0;
        char colon = 0;
        w >> page >> colon;
        flat.push_back(page);
        std::string word;
        while (w >> word) {
            if (word == "|")
                flat.push_back(-1);
            else
                flat.push_back(std::stoi(word));
        }
        // The bar stands between groups, so the last group of a line gets its end mark here.
        flat.push_back(-1);
        flat.push_back(-2);
    }
    flat.push_back(0);
    return flat;
}

TEST(MyTabGroups, EveryEntryOfTheTableInOrder) {
    const std::vector<INT> want = WrittenTable();
    // Fails early when the text file is missing or has lost a line. Both sizes must agree before
    // the loop, which indexes the table by the length of the written list.
    ASSERT_EQ(want.size(), 280u);
    ASSERT_EQ(MYTAB_GROUP_TABLE_ENTRIES, want.size());
    const INT* t = UiMyTabGroupTable();
    for (size_t i = 0; i < want.size(); i++)
        EXPECT_EQ(t[i], want[i]) << "entry " << i;
}

// Leaves every message to the dialog manager, so the controls are just those the template creates.
INT_PTR CALLBACK QuietProc(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;
}

TEST(MyTabGroups, ThePageTemplatesHoldEveryControlOfTheirGroups) {
    testkit::ScopedMachine machine;
    // A template that uses a common control cannot be created until that control's window class is
    // registered.
    InitCommonControls();
    HMODULE templates = LoadLibraryW(testkit::WinPath(testkit::DriverDir() + "/WDRX7T_S.DLL").c_str());
    ASSERT_NE(templates, nullptr);
    // Templates with the child style need a parent window to be created.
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
    // Unloaded after the last window made from its templates is gone.
    FreeLibrary(templates);
}

} // namespace
