// The item definitions, the static option lists, the item table with its filters and lookups, the rule index
// with its groups, and the stop-icon table.
#include "cst_fixture.hpp"

#include <testkit/machine.hpp>

#include <map>
#include <sstream>

#include "startup/uniglobals.h"

namespace {

using csttest::CstTest;
using csttest::Narrow;
using csttest::W;

// ---- Static lists, read from the typed table -----------------------------------------------------------
struct Expected {
    DWORD size = 0;
    std::vector<std::pair<std::string, LONG>> records;
};

// Cuts at commas and trims spaces, so " A 0, B 1" gives "A 0" and "B 1"; empty text gives an empty
// vector. An item between commas needs at least one character other than a space, or substr gets
// npos as its start and throws.
std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> out;
    std::string item;
    std::istringstream in(text);
    while (std::getline(in, item, ',')) {
        size_t a = item.find_first_not_of(' '), b = item.find_last_not_of(' ');
        out.push_back(item.substr(a, b - a + 1));
    }
    return out;
}

// The text file in memory: pairs fixes the order of the keywords, onoff names the ones with a
// plain two-record list, and lists holds the records by keyword. ReadTable leaves the onoff
// keywords unexpanded; the test adds their lists.
struct Table {
    std::vector<std::string> pairs;
    std::vector<std::string> onoff;
    std::map<std::string, Expected> lists;
};

Table ReadTable() {
    Table t;
    std::istringstream in(
        testkit::ReadHostFile(testkit::SourceDir() + "/tests/constraints/static_lists.txt"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("pairs ", 0) == 0)
            t.pairs = SplitList(line.substr(6));
        else if (line.rfind("onoff ", 0) == 0)
            t.onoff = SplitList(line.substr(6));
        else if (line.rfind("list ", 0) == 0) {
            std::istringstream w(line.substr(5));
            std::string name;
            Expected e;
            w >> name >> e.size;
            std::string rest;
            std::getline(w, rest);
            for (const std::string& item : SplitList(rest)) {
                std::istringstream iw(item);
                std::string k1, to, k2;
                LONG v1 = 0, v2 = 0;
                // A single record has just a key and a value, so the read of the third word fails
                // and leaves it empty; the word "to" marks a run.
                iw >> k1 >> v1 >> to >> k2 >> v2;
                if (to != "to") {
                    e.records.emplace_back(k1, v1);
                    continue;
                }
                // A numbered run: the digits at the end of the keys count up with the values.
                size_t d1 = k1.find_last_not_of("0123456789") + 1;
                // The number of digits is kept so that leading zeros survive: "Key08 20 to Key10
                // 22" has width 2 and gives Key08 with 20, Key09 with 21 and Key10 with 22.
                size_t width = k1.size() - d1;
                int n1 = std::stoi(k1.substr(d1)),
                    n2 = std::stoi(k2.substr(k2.find_last_not_of("0123456789") + 1));
                for (int n = n1; n <= n2; n++) {
                    std::string num = std::to_string(n);
                    while (num.size() < width)
                        num = "0" + num;
                    e.records.emplace_back(k1.substr(0, d1) + num, v1 + (n - n1));
                }
            }
            t.lists[name] = e;
        }
    }
    return t;
}

TEST_F(CstTest, EveryStaticListHasItsKeysValuesAndRecordSize) {
    Table t = ReadTable();
    ASSERT_EQ(t.pairs.size(), 222u);
    ASSERT_EQ(t.onoff.size(), 83u);
    // A keyword Key gets KeyOFF with 0 and KeyON with 1, in records of 48 bytes.
    for (const std::string& k : t.onoff)
        t.lists[k] = Expected{48, {{k + "OFF", 0}, {k + "ON", 1}}};
    ASSERT_EQ(Cst_GetStaticListCount(), 222u);
    int withList = 0;
    for (UINT i = 0; i < 222; i++) {
        const std::string kw = t.pairs[i];
        SCOPED_TRACE(kw);
        ASSERT_STREQ(Cst_GetStaticListKeyword(i), kw.c_str());
        DWORD cb = 0;
        LPVOID p = Cst_GetStaticListAt(i, &cb);
        auto e = t.lists.find(kw);
        if (e == t.lists.end()) {
            EXPECT_EQ(p, nullptr); // the description supplies it
            continue;
        }
        // Counted before the start-up shortcut below, so those lists are part of the 214; the
        // other 8 of the 222 keywords have no static list.
        withList++;
        ASSERT_NE(p, nullptr);
        DWORD cbStartup = 0;
        // Start-up is asked for these five lists by the keyword without its _op ending; the other
        // keywords are passed on as they are.
        static const std::map<std::string, std::string> sections = {{"Nup_op", "Nup"},
                                                                    {"BorderLine_op", "BorderLine"},
                                                                    {"FrontCover_op", "FrontCover"},
                                                                    {"BackCover_op", "BackCover"},
                                                                    {"SeparatePage_op", "SeparatePage"}};
        auto section = sections.find(kw);
        LPVOID pStartup = GetStartupOptionList(
            section != sections.end() ? section->second.c_str() : kw.c_str(), 0, &cbStartup);
        // The key follows the 4-byte size in a record. A start-up list counts only when its first
        // key equals the typed one, ignoring case; with another first key the list is checked
        // against the typed records below.
        if (pStartup != nullptr &&
            lstrcmpiA(static_cast<LPCSTR>(pStartup) + 4, e->second.records[0].first.c_str()) == 0) {
            // Start-up's own list, never a copy.
            EXPECT_EQ(p, pStartup);
            EXPECT_EQ(cb, cbStartup);
            continue;
        }
        EXPECT_EQ(cb, e->second.size);
        ASSERT_EQ(Cst_ListLength(p), static_cast<INT>(e->second.records.size()));
        for (size_t n = 0; n < e->second.records.size(); n++) {
            PCSTOPTIONHEAD h = Cst_ListRecord(p, static_cast<INT>(n));
            ASSERT_NE(h, nullptr);
            CSTOPTIONHEAD head;
            // Records lie back to back at their own size, which need not be a multiple of four, so
            // the head is copied out instead of read in place.
            memcpy(&head, h, sizeof(head));
            EXPECT_EQ(head.cbSize, e->second.size);
            EXPECT_EQ(std::string(head.szKey), e->second.records[n].first);
            EXPECT_EQ(head.nValue, e->second.records[n].second);
            EXPECT_EQ(head.dwDisabled, 0u);
        }
        // The end record carries the size too, so walks by record size stop on it.
        DWORD cbEnd = 0;
        memcpy(&cbEnd, static_cast<BYTE*>(p) + e->second.records.size() * cb, sizeof(cbEnd));
        EXPECT_EQ(cbEnd, cb);
    }
    EXPECT_EQ(withList, 214);
}

TEST_F(CstTest, DoubleSidesRecordsCarryTheirComboEntryAndAvailability) {
    DWORD cb = 0;
    auto* p = static_cast<CSTOPTION53*>(Cst_FindStaticList("doublesides", &cb));
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(cb, 53u);
    for (int i = 0; i < 4; i++) {
        CSTOPTION53 r;
        // With 53 bytes a record the four start at 0, 53, 106 and 159; copying each into a local
        // avoids reads at odd addresses.
        memcpy(&r, reinterpret_cast<BYTE*>(p) + i * 53, sizeof(r));
        EXPECT_EQ(r.nComboId, i);
        EXPECT_EQ(r.byAvailable, 1);
    }
}

// ---- Item definitions ------------------------------------------------------------------------------------
// The table as item_rows.txt writes it out: dialogs, keyword (and option), control, row by row.
struct ItemRow {
    std::vector<DWORD> dialogs;
    std::string keyword, second;
    DWORD ctrl = 0;
};

// Takes lines of dialogs, keyword and control, parted by white space, so a list of dialog ids must
// hold commas without blanks. Empty lines and lines starting with # are skipped, and a dash stands
// for no dialog.
std::vector<ItemRow> ReadItemRows() {
    std::vector<ItemRow> rows;
    std::istringstream in(testkit::ReadHostFile(testkit::SourceDir() + "/tests/constraints/item_rows.txt"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream w(line);
        std::string dialogs, keyword;
        ItemRow r;
        w >> dialogs >> keyword >> r.ctrl;
        if (dialogs != "-")
            for (const std::string& id : SplitList(dialogs))
                r.dialogs.push_back(static_cast<DWORD>(std::stoul(id)));
        // "Orientation/Portrait" gives the keyword Orientation and the option Portrait; without a
        // slash substr(0, npos) takes the whole word and the option stays empty.
        size_t slash = keyword.find('/');
        r.keyword = keyword.substr(0, slash);
        r.second = slash == std::string::npos ? "" : keyword.substr(slash + 1);
        rows.push_back(r);
    }
    return rows;
}

TEST(ItemDefinitions, EveryRowInTableOrderWithItsDialogsKeywordsAndControl) {
    const std::vector<ItemRow> want = ReadItemRows();
    ASSERT_EQ(want.size(), 346u);
    PCSTITEMDEF d = Cst_GetItemDefinitions();
    for (size_t i = 0; i < want.size(); i++) {
        const ItemRow& w = want[i];
        SCOPED_TRACE("row " + std::to_string(i) + " " + w.keyword + "/" + w.second);
        ASSERT_NE(d[i].szKeyword[0], 0) << "the table ends early";
        EXPECT_EQ(std::string(d[i].szKeyword), w.keyword);
        EXPECT_EQ(std::string(d[i].szSecondKeyword), w.second);
        EXPECT_EQ(d[i].dwCtrlId, w.ctrl);
        EXPECT_EQ(d[i].dwOutside, 0u);
        // The dialog ids, then zeros to the end of the field.
        std::vector<DWORD> dialogs(std::begin(d[i].adwDialogIds), std::end(d[i].adwDialogIds));
        std::vector<DWORD> expected = w.dialogs;
        // Padding with zeros to the length of the field lets one comparison check both the ids and
        // the unused rest: {100, 200} becomes 100, 200, 0 and so on.
        expected.resize(dialogs.size(), 0);
        EXPECT_EQ(dialogs, expected);
        // A radio button names its option; no other control does.
        EXPECT_EQ(d[i].dwCtrlType == 3, !w.second.empty());
    }
    EXPECT_EQ(d[want.size()].szKeyword[0], 0) << "an empty keyword ends the table";
}

TEST(ItemDefinitions, TheRowsInOrderAndTheRowsGivenInFull) {
    PCSTITEMDEF d = Cst_GetItemDefinitions();
    int n = 0;
    while (d[n].szKeyword[0] != 0)
        n++;
    ASSERT_EQ(n, 346);
    EXPECT_STREQ(d[0].szKeyword, "JobRetention");
    EXPECT_STREQ(d[345].szKeyword, "TABImageShiftValue");
    // Adds the type, stop icon and companions, which the rows read from the text file do not
    // carry. Companions and dialogs are listed without the zeros of the unused places, and their
    // order counts.
    struct Full {
        const char* keyword;
        const char* second;
        DWORD ctrl, type, stop;
        std::vector<DWORD> companions, dialogs;
    } rows[] = {
        {"JobRetention", "", 1138, 1, 1140, {1136}, {100, 200}},
        {"Orientation", "Portrait", 1020, 3, 0, {1063}, {100, 200}},
        {"Orientation", "Landscape", 1023, 3, 0, {1063}, {100, 200}},
        {"ZoomValue", "", 1033, 4, 1115, {1206, 1067}, {100, 200}},
        {"Copies", "", 1011, 4, 2260, {1012, 1064, 1126}, {100, 200}},
        {"MediaType", "", 1003, 1, 1108, {1005}, {100, 130, 164}},
        {"UserPaper_Width", "", 1336, 4, 0, {1338, 1379, 1273}, {151}},
        {"BindingEdge", "", 1046, 1, 2224, {1049}, {101, 201}},
        {"Staple", "", 1026, 5, 2197, {1047}, {109}},
        {"PrintWithBlack", "", 2355, 5, 2354, {2356}, {196, 105, 205, 2531}},
        {"ColAdj_Brightness", "", 1453, 4, 2231, {1454, 1455, 1452, 1733, 1456, 1457}, {146, 147}},
        {"OptionSetting", "", 1081, 1, 2502, {1079}, {102}},
        {"HF_Numbering", "", 1579, 5, 0, {}, {}},
    };
    for (const Full& f : rows) {
        SCOPED_TRACE(std::string(f.keyword) + "/" + f.second);
        int i = 0;
        // Keyword and option are both needed, since Orientation has one row for Portrait and one
        // for Landscape. With no match i ends at n, which the assertion below catches before d is
        // read.
        while (i < n &&
               !(std::string(d[i].szKeyword) == f.keyword && std::string(d[i].szSecondKeyword) == f.second))
            i++;
        ASSERT_LT(i, n);
        EXPECT_EQ(d[i].dwCtrlId, f.ctrl);
        EXPECT_EQ(d[i].dwCtrlType, f.type);
        EXPECT_EQ(d[i].dwStopIconId, f.stop);
        EXPECT_EQ(d[i].dwOutside, 0u);
        std::vector<DWORD> comp, dlg;
        for (DWORD c : d[i].adwCompanionIds)
            if (c != 0)
                comp.push_back(c);
        for (DWORD c : d[i].adwDialogIds)
            if (c != 0)
                dlg.push_back(c);
        EXPECT_EQ(comp, f.companions);
        EXPECT_EQ(dlg, f.dialogs);
    }
}

// ---- The item table --------------------------------------------------------------------------------------
TEST_F(CstTest, EachDeviceOptionBecomesARowWithTheOptionSettingControls) {
    csttest::List48 values({{"NotInstalled", 0}, {"Installed", 1}});
    DEVOPTITEM opts[4] = {};
    const char* keys[] = {"OpMemory", "OpInTray1", "OpDuplex"};
    for (int i = 0; i < 3; i++) {
        opts[i].cbSize = DEVOPTITEM_SIZE;
        lstrcpyA(opts[i].szKey, keys[i]);
        opts[i].nIndex = i;
        opts[i].pValues = static_cast<OPTLISTITEM*>(values.data());
    }
    // The last entry has a size but an empty key, which ends the option list.
    opts[3].cbSize = DEVOPTITEM_SIZE;
    ASSERT_NE(Build(opts), nullptr);
    // That makes 343 rows: of the 346 definitions OptionSetting drops out, the three options come
    // in, and five more are left out.
    EXPECT_EQ(Cst_GetItemCount(table_), 346 - 1 + 3 - 5); // the five NME_ rows are left out here
    for (int i = 0; i < 3; i++) {
        INT r = Row(keys[i]);
        ASSERT_GE(r, 0) << keys[i];
        EXPECT_EQ(Rows()[r].bDevOptionRow, 1);
        EXPECT_EQ(Rows()[r].dwCtrlId, 1081u);
        EXPECT_EQ(Rows()[r].dwStopIconId, 2502u);
        EXPECT_EQ(Rows()[r].adwCompanionIds[0], 1079u);
        EXPECT_EQ(Rows()[r].pOptionList, values.data());
        EXPECT_EQ(Rows()[r].nForcedValue, -1);
        EXPECT_EQ(Rows()[r].szSecondKeyword[0], 0);
    }
    EXPECT_EQ(Row("OptionSetting"), CST_NO_ROW);
}

// The test builds twice, first with the fixture's features and then with two of them switched on,
// since the table is filled from the features at build time.
TEST_F(CstTest, FeaturesDecideStopIconsAndLeftOutRows) {
    Build();
    struct Case {
        const char* keyword;
        bool hasRow;
        DWORD stop;
    } off[] = {{"TonerSave", true, 0},  {"OHPIntTray", true, 0}, {"Staple", true, 2197},
               {"NME_Color", false, 0}, {"NME_Type", false, 0},  {"NME_Density", false, 0}};
    for (const Case& c : off) {
        SCOPED_TRACE(c.keyword);
        INT r = Row(c.keyword);
        EXPECT_EQ(r >= 0, c.hasRow);
        // A keyword without a row gives a negative index, so Rows() is read only for the rows that
        // exist; the stop value of the others is not compared.
        if (r >= 0) {
            EXPECT_EQ(Rows()[r].dwStopIconId, c.stop);
        }
    }
    dc_->Feature.fgHeaderFooterNumber_Number = 1;
    dc_->Feature.fgTonerSave = 1;
    Build();
    EXPECT_GE(Row("NME_Type"), 0);
    // The number feature brings back NME_Type but not NME_Color, so the NME_ rows do not come and
    // go as one block.
    EXPECT_EQ(Row("NME_Color"), CST_NO_ROW);
    INT r = Row("TonerSave");
    ASSERT_GE(r, 0);
    // The stop icon must be the definition's own again. The definition is looked up by control,
    // where an unknown control would give index 0, the JobRetention row.
    EXPECT_EQ(Rows()[r].dwStopIconId,
              Cst_GetItemDefinitions()[Cst_FindItemDefIndex(Rows()[r].dwCtrlId)].dwStopIconId);
}

TEST_F(CstTest, RadioRowsAreFoundByTheirOption) {
    Build();
    INT portrait = Row("Orientation", "Portrait"), landscape = Row("Orientation", "Landscape");
    ASSERT_GE(portrait, 0);
    EXPECT_EQ(landscape, portrait + 1);
    EXPECT_EQ(Row("Orientation", ""), portrait);
    EXPECT_EQ(Row("orientation", ""), CST_NO_ROW); // keywords compare with their case
}

TEST_F(CstTest, RowsTakeTheDescriptionsTablesAndTheSheetsPaperLists) {
    csttest::List48 staple({{"StapleOff", 0}}), paper({{"A4", 9}}), sheetPaper({{"A4", 9}, {"Custom1", 512}});
    // Rows take over the list pointers of the description at build time, so these are set before
    // Build() and the lists must stay alive while the table is used.
    dc_->pStaple = static_cast<PCMNDCFINISHOPTION>(staple.data());
    dc_->pPaperSize = static_cast<PCMNDCPAPERSIZE>(paper.data());
    Build();
    EXPECT_EQ(Rows()[Row("Staple_op")].pOptionList, staple.data());
    EXPECT_EQ(Cst_GetRememberedRow(CST_ROW_STAPLE_OP), Row("Staple_op"));
    INT r = Row("PaperSize");
    EXPECT_EQ(Cst_GetRememberedRow(CST_ROW_PAPERSIZE), r);
    EXPECT_EQ(Rows()[r].pOptionList, paper.data());
    // The sheet's list replaces the description's while it is attached; passing null brings the
    // description's back.
    Cst_AttachSheetPaperLists(table_, sheetPaper.data(), nullptr);
    EXPECT_EQ(Rows()[r].pOptionList, sheetPaper.data());
    Cst_AttachSheetPaperLists(table_, nullptr, nullptr);
    EXPECT_EQ(Rows()[r].pOptionList, paper.data());
    // A static list for a keyword that the description does not describe.
    EXPECT_EQ(Rows()[Row("Zoom", "ZoomAuto")].pOptionList, Cst_FindStaticList("Zoom", nullptr));
}

// The two lookups answer differently: Cst_FindItemRow compares the low 16 bits and reports a miss
// as CST_NO_ROW, while Cst_FindItemIndex compares the full number and reports a miss as 0, which
// is also the index of a real row. 1046 + 65536 = 66582 thus finds BindingEdge with the first and
// gives 0 with the second.
TEST_F(CstTest, LookupsByControlId) {
    Build();
    INT edge = Cst_FindItemRow(table_, 1046);
    ASSERT_GE(edge, 0);
    EXPECT_EQ(Narrow(Rows()[edge].szKeyword), "BindingEdge");
    EXPECT_EQ(Cst_FindItemRow(table_, 1046 + 65536), edge); // the low 16 bits count
    EXPECT_EQ(Cst_FindItemIndex(table_, 1046 + 65536), 0);
    EXPECT_EQ(Cst_FindItemIndex(table_, 1046), edge);
    EXPECT_EQ(Cst_FindItemRow(table_, 9999), CST_NO_ROW);
    EXPECT_EQ(Cst_FindItemIndex(table_, 9999), 0);
    EXPECT_EQ(Cst_FindItemDefIndex(9999), 0);
}

// ---- The rule index --------------------------------------------------------------------------------------
struct RuleSet {
    std::vector<CSTRULE> rules;
    std::vector<CSTCOND> conds;
    explicit RuleSet(const std::vector<DWORD>& kinds) {
        rules.resize(kinds.size());
        conds.resize(kinds.size() + 1);
        for (size_t i = 0; i < kinds.size(); i++) {
            memset(&rules[i], 0, sizeof(CSTRULE));
            rules[i].nKind = kinds[i];
            rules[i].pConds = conds.data();
            rules[i].bTokensSound = TRUE;
        }
    }
};

TEST_F(CstTest, RuleGroupsFollowTheRunsAsWritten) {
    Build();
    // Each group is kind, first rule and rule count. Rules 1022, 1022, 1023, 1025 give 1022 two
    // rules from 0, 1023 one from 2, 1024 none and 1025 one from 3. When a kind comes back, as in
    // 1022, 1023, 1022, the later run replaces the earlier: first 2, count 1. A kind outside the
    // four, 1030 here, ends the grouping, so the 1023 after it is not counted.
    struct Case {
        std::vector<DWORD> kinds;
        CSTRULEGROUP groups[4];
    } cases[] = {
        {{1022, 1022, 1023, 1025}, {{1022, 0, 2}, {1023, 2, 1}, {1024, 0, 0}, {1025, 3, 1}}},
        {{1022, 1023, 1022}, {{1022, 2, 1}, {1023, 1, 1}, {1024, 0, 0}, {1025, 0, 0}}},
        {{1022, 1030, 1023}, {{1022, 0, 1}, {1023, 0, 0}, {1024, 0, 0}, {1025, 0, 0}}},
        {{1024}, {{1022, 0, 0}, {1023, 0, 0}, {1024, 0, 1}, {1025, 0, 0}}},
    };
    for (const Case& c : cases) {
        RuleSet set(c.kinds);
        ASSERT_EQ(
            Cst_BuildRuleIndex(set.rules.data(), static_cast<DWORD>(set.rules.size()), table_, dc_.get()), 1);
        for (int g = 0; g < 4; g++) {
            CSTRULEGROUP got = Cst_GetRuleGroup(1022 + g);
            EXPECT_EQ(got.nFirst, c.groups[g].nFirst) << "group " << g;
            EXPECT_EQ(got.nCount, c.groups[g].nCount) << "group " << g;
        }
    }
    RuleSet none({});
    // An empty rule set is reported as 0, and the condition lookup then gives no row.
    EXPECT_EQ(Cst_BuildRuleIndex(none.rules.data(), 0, table_, dc_.get()), 0);
    EXPECT_EQ(Cst_GetCondItemRow(0, 0), CST_NO_ROW);
}

TEST_F(CstTest, TheIndexResolvesRowsAndMarksPaperRules) {
    Build();
    RuleSet set({1022, 1023, 1022});
    auto cond = [](const char* k, const char* o) {
        CSTCOND c = {};
        for (int i = 0; k[i]; i++)
            c.szKeyword[i] = k[i];
        for (int i = 0; o[i]; i++)
            c.szOption[i] = o[i];
        return c;
    };
    // The first three belong to rule 0 and the fourth to rule 2; rule 1 has none.
    set.conds = {cond("Orientation", "Landscape"), cond("", ""), cond("NoSuchItem", ""),
                 cond("UserPaper_Width", "10")};
    set.rules[0].byCondCount = 3;
    // The assignment may have moved the block of conditions, so the pointers of the rules that
    // have some are set again.
    set.rules[0].pConds = &set.conds[0];
    set.rules[0].Item = cond("DoubleSides", "");
    set.rules[1].byCondCount = 0;
    set.rules[1].Item = cond("PaperSize", "");
    set.rules[1].Target = cond("PaperSize", "UserPaper");
    set.rules[2].byCondCount = 1;
    set.rules[2].pConds = &set.conds[3];
    set.rules[2].Item = cond("Copies", "");
    ASSERT_EQ(Cst_BuildRuleIndex(set.rules.data(), 3, table_, dc_.get()), 1);
    EXPECT_EQ(Cst_GetCondItemRow(0, 0), Row("Orientation", "Landscape"));
    // An empty keyword and an unknown one both give no row. Condition 3 gives none either: an
    // entry lies there in memory, but rule 0 counts just three.
    EXPECT_EQ(Cst_GetCondItemRow(0, 1), CST_NO_ROW);
    EXPECT_EQ(Cst_GetCondItemRow(0, 2), CST_NO_ROW);
    EXPECT_EQ(Cst_GetCondItemRow(0, 3), CST_NO_ROW);
    EXPECT_EQ(Cst_GetRuleItemRow(table_, FALSE, 0), Row("DoubleSides"));
    EXPECT_EQ(Cst_GetRuleItemRow(table_, TRUE, 0), CST_NO_ROW); // not a device-part row
    EXPECT_EQ(Cst_GetRuleItemRow(table_, FALSE, 3), CST_NO_ROW);
    EXPECT_EQ(Cst_IsPaperRule(0), 0);
    EXPECT_EQ(Cst_IsPaperRule(1), 1); // the excluded option is "UserPaper"
    EXPECT_EQ(Cst_IsPaperRule(2), 1); // a condition on the user paper width
}

// An item two dialogs show in rows of their own (pages per sheet: the Layout page 101 and the Style dialog
// 116): the rule meets the row of the dialog that asks, the first row everywhere else.
TEST_F(CstTest, ARuleMeetsTheRowOfItsItemInTheDialogThatAsks) {
    Build();
    std::vector<INT> rows;
    for (INT i = 0; Rows()[i].szKeyword[0] != 0; i++)
        if (Cst_KeywordEquals32(Rows()[i].szKeyword, u"Nup_op"))
            rows.push_back(i);
    ASSERT_EQ(rows.size(), 2u);
    RuleSet set({1023});
    set.rules[0].byCondCount = 0;
    for (int i = 0; "Nup_op"[i]; i++)
        set.rules[0].Item.szKeyword[i] = "Nup_op"[i];
    ASSERT_EQ(Cst_BuildRuleIndex(set.rules.data(), 1, table_, dc_.get()), 1);
    // The sheet is shared with other tests, so its dialog id is kept and put back at the end.
    const DWORD saved = Cst_GetSheet()->dwDialogId;
    // 116 is asked twice with other dialogs between, so an answer kept from one dialog must not be
    // given to the next. Dialogs 0, 201 and 109 give the first row, as 101 does.
    const struct {
        DWORD dialog;
        INT row;
    } cases[] = {{0, rows[0]},   {101, rows[0]}, {116, rows[1]},
                 {201, rows[0]}, {109, rows[0]}, {116, rows[1]}};
    for (const auto& c : cases) {
        Cst_GetSheet()->dwDialogId = c.dialog;
        EXPECT_EQ(Cst_GetRuleItemRow(table_, FALSE, 0), c.row) << c.dialog;
    }
    // A rebuilt table is met afresh.
    Cst_GetSheet()->dwDialogId = 116;
    Build();
    ASSERT_EQ(Cst_BuildRuleIndex(set.rules.data(), 1, table_, dc_.get()), 1);
    EXPECT_EQ(Cst_GetRuleItemRow(table_, FALSE, 0), rows[1]);
    Cst_GetSheet()->dwDialogId = saved;
}

} // namespace

#include "framework/uistopicons.h"

namespace {

// The table as stop_icon_rows.txt writes it out: control, image and mask, row by row.
struct IconRow {
    DWORD ctrl;
    WORD image, mask;
};

// A line holds image and mask, a colon and the controls that share them; it gives one row per
// control, so the order of the lines and of the controls in them is the order of the table.
std::vector<IconRow> ReadIconRows() {
    std::vector<IconRow> rows;
    std::istringstream in(
        testkit::ReadHostFile(testkit::SourceDir() + "/tests/constraints/stop_icon_rows.txt"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream w(line);
        WORD image = 0, mask = 0;
        char colon = 0;
        w >> image >> mask >> colon;
        DWORD ctrl = 0;
        while (w >> ctrl)
            rows.push_back({ctrl, image, mask});
    }
    return rows;
}

TEST(StopIconTable, EveryRowInOrderWithItsBitmaps) {
    const std::vector<IconRow> want = ReadIconRows();
    ASSERT_EQ(want.size(), 179u);
    PSTOPICONINFO t = UiGetStopIconTable();
    for (size_t i = 0; i < want.size(); i++) {
        SCOPED_TRACE("row " + std::to_string(i) + " control " + std::to_string(want[i].ctrl));
        ASSERT_NE(t[i].dwCtrlId, 0u) << "the table ends early";
        EXPECT_EQ(t[i].dwCtrlId, want[i].ctrl);
        EXPECT_EQ(t[i].wImageId, want[i].image);
        EXPECT_EQ(t[i].wMaskId, want[i].mask);
        // Nothing shown, measured or created before the first dialog.
        EXPECT_EQ(t[i].dwShow, 0u);
        EXPECT_EQ(t[i].dwFlags, 0u);
        EXPECT_EQ(t[i].hToolTip, nullptr);
        EXPECT_EQ(t[i].rcIcon.left | t[i].rcIcon.top | t[i].rcIcon.right | t[i].rcIcon.bottom, 0);
        EXPECT_EQ(t[i].szText[0], 0);
    }
    EXPECT_EQ(t[want.size()].dwCtrlId, 0u) << "a row with control 0 ends the table";
}

TEST(StopIconTable, RowsBitmapsAndTheTwiceListedControl) {
    PSTOPICONINFO t = UiGetStopIconTable();
    int n = 0;
    // Counts rows per image and mask. The four counts checked below, 122 + 51 + 2 + 4, add up to
    // the 179 rows, so there is no room for a fifth pair.
    std::map<std::pair<WORD, WORD>, int> pairs;
    int rows1120 = 0;
    while (t[n].dwCtrlId != 0) {
        pairs[{t[n].wImageId, t[n].wMaskId}]++;
        if (t[n].dwCtrlId == 1120)
            rows1120++;
        EXPECT_EQ(t[n].dwShow, 0u);
        EXPECT_EQ(t[n].hToolTip, nullptr);
        n++;
    }
    EXPECT_EQ(n, 179);
    EXPECT_EQ(rows1120, 2);
    EXPECT_EQ((pairs[{198, 199}]), 122);
    EXPECT_EQ((pairs[{202, 203}]), 51);
    EXPECT_EQ((pairs[{403, 404}]), 2);
    EXPECT_EQ((pairs[{405, 406}]), 4);
    EXPECT_EQ(t[0].dwCtrlId, 1115u);
    EXPECT_EQ(t[178].dwCtrlId, 2233u);
    // The stop icons of the item rows given in full are rows of the table.
    for (DWORD id : {1140u, 1115u, 2260u, 1108u, 2224u, 2197u, 2354u, 2231u, 2502u}) {
        bool found = false;
        for (int i = 0; i < n; i++)
            found = found || t[i].dwCtrlId == id;
        EXPECT_TRUE(found) << id;
    }
}

} // namespace
