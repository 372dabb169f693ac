// The lists of the constraint engine are found by keyword as lstrcmpiA compares keywords: any case of the
// letters finds a list, any other difference finds none, and the first list of a keyword is the one found.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "constraints/cstitems.h"

namespace {

// The list lstrcmpiA would find, walking the keywords in order.
LPVOID WalkedList(const std::string& keyword) {
    for (UINT i = 0; i < Cst_GetStaticListCount(); i++)
        if (lstrcmpiA(Cst_GetStaticListKeyword(i), keyword.c_str()) == 0)
            return Cst_GetStaticListAt(i, nullptr);
    return nullptr;
}

TEST(KeywordLookup, EveryListIsFoundAsACaseBlindWalkFindsIt) {
    ASSERT_GT(Cst_GetStaticListCount(), 100u);
    int found = 0, withList = 0;
    for (UINT i = 0; i < Cst_GetStaticListCount(); i++) {
        withList += Cst_GetStaticListAt(i, nullptr) != nullptr;
        std::string keyword = Cst_GetStaticListKeyword(i);
        std::string upper = keyword, lower = keyword;
        for (char& c : upper)
            c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        for (char& c : lower)
            c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        const std::vector<std::string> asked = {keyword,
                                                upper,
                                                lower,
                                                keyword + "x",
                                                keyword + "\xE9",
                                                keyword.substr(0, keyword.size() - 1),
                                                " " + keyword};
        for (const std::string& k : asked) {
            DWORD cb = 0;
            LPVOID list = Cst_FindStaticList(k.c_str(), &cb);
            EXPECT_EQ(list, WalkedList(k)) << "\"" << k << "\"";
            found += list != nullptr;
        }
    }
    EXPECT_GE(found, 3 * withList); // as given, upper and lower case
    EXPECT_EQ(Cst_FindStaticList("", nullptr), nullptr);
    EXPECT_EQ(Cst_FindStaticList(nullptr, nullptr), nullptr);
}

} // namespace
