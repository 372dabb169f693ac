// The media-type list and the media column switches.
#include "settings_support.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using settingstest::CompileAndOpen;

struct CapCloser {
    void operator()(CMNDCDATA* p) const { Delete_CmnDevCap(p); }
};
using Cap = std::unique_ptr<CMNDCDATA, CapCloser>;
// Pairs CreateMediaTypeList with DeleteMediaTypeList. The tests declare the file, the capability
// record and the list in that order, so the list is destroyed first, while what it was built from
// still exists.
struct ListCloser {
    void operator()(MEDIATYPELIST* p) const { DeleteMediaTypeList(p); }
};
using List = std::unique_ptr<MEDIATYPELIST, ListCloser>;

// One list row copied into owning strings, so that whole lists can be compared with == and typed
// as literals. The defaulted comparison covers key, id and text together.
struct Item {
    std::string key;
    LONG id;
    std::u16string text;
    bool operator==(const Item&) const = default;
};

// Lets the test framework print mismatching rows in readable form. Each UTF-16 unit is narrowed to
// one char, which is enough for ASCII texts but loses other characters.
std::ostream& operator<<(std::ostream& os, const Item& i) {
    return os << i.key << ":" << i.id << ":" << std::string(i.text.begin(), i.text.end());
}

std::vector<Item> Items(const OPTLISTITEM* p) {
    std::vector<Item> items;
    // A row with an empty szKey ends the array. A null list and a list that starts with the end
    // row both give an empty vector, so a comparison with Items cannot tell them apart.
    for (DWORD i = 0; p && p[i].szKey[0]; ++i) {
        EXPECT_EQ(p[i].cbSize, OPTLISTITEM_SIZE);
        EXPECT_EQ(p[i].wIconId, OPTLISTITEM_ICONID);
        items.push_back({p[i].szKey, p[i].nId, std::u16string(p[i].szText)});
    }
    return items;
}

// Typed from data/q8450n/WDRX7T_D.xpds: the output sizes without UsePaperSize and PaperSizeTwice, the media
// sections, and MediaTypeList_Size_Unknown "Unknown Size"; the description has no other MediaTypeList_*
// texts.
TEST(MediaTypeList, Q8450NDescription) {
    auto file = settingstest::OpenQ8450N();
    ASSERT_TRUE(file);
    Cap cap(Load_CmnDevCap(file.get()));
    ASSERT_TRUE(cap);
    List list(CreateMediaTypeList(file.get(), cap.get()));
    ASSERT_TRUE(list);
    const std::vector<Item> sizes = {{"OutA3", 8, u"A3"},
                                     {"OutA4", 9, u"A4"},
                                     {"OutA5", 11, u"A5"},
                                     {"OutB4", 12, u"B4 (JIS)"},
                                     {"OutB5", 13, u"B5 (JIS)"},
                                     {"OutLedger", 3, u"Ledger"},
                                     {"OutLegal", 5, u"Legal"},
                                     {"OutLetter", 1, u"Letter"},
                                     {"MediaTypeList_Size_Unknown", -1, u"Unknown Size"}};
    EXPECT_EQ(Items(list->pSizeList), sizes);
    const std::vector<Item> orientations = {{"MediaTypeList_Portrait", 1, u"Portrait"},
                                            {"MediaTypeList_Landscape", 2, u"Landscape"},
                                            {"MediaTypeList_Orient_Unknown", -1, u"Unknown"}};
    EXPECT_EQ(Items(list->pOrientList), orientations);
    const std::vector<Item> weights = {{"MediaWeightAuto", 257, u"Printer Default"},
                                       {"MediaWeight1", 258, u"60-63 g/m2"},
                                       {"MediaWeight2", 259, u"64-90 g/m2"},
                                       {"MediaWeight3", 260, u"91-105 g/m2"},
                                       {"MediaWeight4", 261, u"106-163 g/m2"},
                                       {"MediaWeight5", 262, u"164-220 g/m2"},
                                       {"MediaWeight6", 263, u"221-300 g/m2"},
                                       {"MediaTypeList_Weight_Unknown", -1, u"Unknown Weight"}};
    EXPECT_EQ(Items(list->pWeightList), weights);
    // The closing unknown row has id 255 in this list, where the other five lists use -1. Code
    // that looks for the unknown row by its id has to treat the holes separately.
    const std::vector<Item> holes = {{"PrePunchedOff", 0, u"Not Pre-punched"},
                                     {"PrePunchedOn", 1, u"Pre-punched"},
                                     {"MediaTypeList_Hole_Unknown", 255, u"Unknown"}};
    EXPECT_EQ(Items(list->pHoleList), holes);
    auto types = Items(list->pTypeList);
    // A fatal check, because the fixed index 12 below needs the rows to exist: thirteen media
    // types at 0 to 12 and the unknown row at 13.
    ASSERT_EQ(types.size(), 14u);
    EXPECT_EQ(types.front(), (Item{"MediaPlain", 257, u"Plain Paper"}));
    EXPECT_EQ(types[12], (Item{"MediaGlossy", 271, u"Glossy Paper"}));
    EXPECT_EQ(types.back(), (Item{"MediaTypeList_Type_Unknown", -1, u"Unknown Type"}));
    auto colors = Items(list->pColorList);
    ASSERT_EQ(colors.size(), 9u);
    EXPECT_EQ(colors[7], (Item{"MediaColorGray", 264, u"Gray"}));
    EXPECT_EQ(colors[8], (Item{"MediaTypeList_Color_Unknown", -1, u"Unknown Color"}));

    // Dlg_MediaType "TYPE2" turns the weight column off; MediaColor and MediaPrePunched are "Enable".
    EXPECT_EQ(IsMediaWeightEnabled(cap.get()), 0);
    EXPECT_EQ(IsMediaColorEnabled(cap.get()), 1);
    EXPECT_EQ(IsMediaPrePunchedEnabled(cap.get()), 1);
}

TEST(MediaTypeList, FixedItemsFollowTheirTexts) {
    auto file = CompileAndOpen(R"(section OutPaperSize
  entry OutA4 "A4" id=9 text2="210" value1=2100 value2=2970
  entry UsePaperSize "Same" id=357 text2="Same"
  entry OutPaperAuto "Auto" id=359 text2="Auto"
  entry OutA3 "A3" id=8 text2="297" value1=2970 value2=4200
section MediaTypeList_Orient entries
  entry MediaTypeList_Landscape "Landscape"
  entry MediaTypeList_Orient_Unknown "?"
section MediaTypeList_Type entries
  entry mediatypelist_type_unknown "Unknown Type"
section MediaTypeList_Hole entries
  entry MediaTypeList_Hole_Unknown "Unknown Punch"
section MediaTypeList_Color entries
  entry MediaTypeList_Color_Unknown -
)",
                               "fixed");
    ASSERT_TRUE(file);
    Cap cap(Load_CmnDevCap(file.get()));
    ASSERT_TRUE(cap);
    List list(CreateMediaTypeList(file.get(), cap.get()));
    ASSERT_TRUE(list);
    // Rows keep the description's order, so id 9 comes before id 8. UsePaperSize and OutPaperAuto
    // are left out, and without a MediaTypeList_Size_Unknown text there is no closing row.
    EXPECT_EQ(Items(list->pSizeList), (std::vector<Item>{{"OutA4", 9, u"A4"}, {"OutA3", 8, u"A3"}}));
    // A fixed row appears when the description gives its text. Portrait has none and is dropped,
    // while Landscape keeps its id 2 instead of moving up to 1.
    EXPECT_EQ(Items(list->pOrientList), (std::vector<Item>{{"MediaTypeList_Landscape", 2, u"Landscape"},
                                                           {"MediaTypeList_Orient_Unknown", -1, u"?"}}));
    // The description spells this key in lower case; the match ignores case, and the row carries
    // the built-in spelling.
    EXPECT_EQ(Items(list->pTypeList),
              (std::vector<Item>{{"MediaTypeList_Type_Unknown", -1, u"Unknown Type"}}));
    EXPECT_EQ(Items(list->pHoleList),
              (std::vector<Item>{{"MediaTypeList_Hole_Unknown", 255, u"Unknown Punch"}}));
    EXPECT_EQ(Items(list->pColorList), std::vector<Item>{}); // an entry without text gives no item
    EXPECT_EQ(Items(list->pWeightList), std::vector<Item>{});

    EXPECT_EQ(CreateMediaTypeList(nullptr, cap.get()), nullptr);
    EXPECT_EQ(CreateMediaTypeList(file.get(), nullptr), nullptr);
    DeleteMediaTypeList(nullptr);
}

TEST(MediaTypeList, EntryTextIsCutAndCleared) {
    auto file =
        CompileAndOpen("section Texts entries\n  entry Long \"abcdefgh\"\n  entry NoText -\n", "texts");
    ASSERT_TRUE(file);
    WCHAR buf[5];
    // Fills the buffer with nonzero units, so a terminator or a cleared first unit seen by the
    // checks below must have been written by the call.
    std::memset(buf, 0x41, sizeof(buf));
    // Room for five units means four characters and the terminator, so abcdefgh becomes abcd and
    // the call still succeeds. The key long finds the entry Long.
    ASSERT_TRUE(GetListEntryText(file.get(), "Texts", "long", buf, 5));
    EXPECT_EQ(std::u16string(buf), u"abcd");
    std::memset(buf, 0x41, sizeof(buf));
    EXPECT_FALSE(GetListEntryText(file.get(), "Texts", "NoText", buf, 5));
    EXPECT_EQ(buf[0], 0);
    EXPECT_FALSE(GetListEntryText(file.get(), "Texts", "Missing", buf, 5));
    EXPECT_FALSE(GetListEntryText(file.get(), "NoSection", "Long", buf, 5));
    EXPECT_FALSE(GetListEntryText(file.get(), "Texts", "Long", buf, 0));
}

TEST(MediaTypeList, ColumnSwitchesByDialogType) {
    struct Case {
        INT dlg;
        INT weight, color, hole;
    };
    // With all three features on, a 0 below comes from the dialog type: type 2 drops the weight
    // column, type 3 drops all three, and 0, 1 and 4 drop none.
    const Case cases[] = {{0, 1, 1, 1}, {1, 1, 1, 1}, {2, 0, 1, 1}, {3, 0, 0, 0}, {4, 1, 1, 1}};
    auto cap = std::make_unique<CMNDCDATA>();
    std::memset(cap.get(), 0, sizeof(CMNDCDATA));
    cap->Feature.fgMediaWeight = 1;
    cap->Feature.fgMediaColor = 1;
    cap->Feature.fgMediaPrePunched = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dlg);
        cap->Feature.nDlg_MediaType = c.dlg;
        EXPECT_EQ(IsMediaWeightEnabled(cap.get()), c.weight);
        EXPECT_EQ(IsMediaColorEnabled(cap.get()), c.color);
        EXPECT_EQ(IsMediaPrePunchedEnabled(cap.get()), c.hole);
    }
    cap->Feature.nDlg_MediaType = 0;
    // Dialog type 0 hides nothing, so the 0 for colour now comes from its feature flag: a column
    // needs both the feature and a type that permits it.
    cap->Feature.fgMediaColor = 0;
    EXPECT_EQ(IsMediaColorEnabled(cap.get()), 0);
    EXPECT_EQ(IsMediaWeightEnabled(nullptr), 0);
}

} // namespace
