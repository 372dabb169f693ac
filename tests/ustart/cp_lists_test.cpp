// The copy-protect lists: the machine marks start-up gives the stamp and pattern rows, the printer's stamp
// names merged from crafted 388-byte lists, the stamp list a combo shows from them and the selection rules,
// the option list's image rows; the kept inputs of the merge's fuzz body are replayed by every build.
#include "ustart_fixture.hpp"

#include <testkit/fuzz_replay.hpp>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <drvdefaults.h>
#include <drvrecords.h>

#include "auth/devlists.h"
#include "cp_lists_fuzz.hpp"
#include "framework/uidlgctl.h"
#include "owner_draw.hpp"
#include "stamps/cplists.h"
#include "startup/startup_internal.h"
#include "startup/uniglobals.h"

namespace {

constexpr size_t kRow = sizeof(STAMPLISTITEM);

struct Entry {
    uint32_t number;
    bool on;
    std::string name; // UTF-8, up to 43 bytes (no terminator when 43)
};

std::vector<uint8_t> DeviceList(int16_t count, const std::vector<Entry>& entries) {
    std::vector<uint8_t> b(sizeof(DEVCPLIST), 0);
    memcpy(b.data(), &count, 2);
    for (size_t i = 0; i < entries.size() && i < 8; i++) {
        uint8_t* e = b.data() + 4 + 48 * i;
        memcpy(e, &entries[i].number, 4);
        e[4] = entries[i].on ? 1 : 0;
        memcpy(e + 5, entries[i].name.data(), std::min<size_t>(43, entries[i].name.size()));
    }
    return b;
}

std::u16string Text(const uint8_t* row) {
    char16_t t[49] = {};
    memcpy(t, row + offsetof(STAMPLISTITEM, szText), 96);
    return t;
}

class CpListsTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        ResetOptionLists();
        // Description texts for every stamp row: "S<id>" for the fixed ones, "M<id>" for the machine ones.
        for (const char* name : {"CPE_String", "CSE_String"}) {
            uint8_t* p = static_cast<uint8_t*>(GetStartupOptionList(name, 0, nullptr));
            for (size_t r = 0; r < CP_STAMP_ROWS && p[r * kRow + 4] != 0; r++) {
                const std::string s =
                    (p[r * kRow + 144] ? "M" : "S") + std::to_string(Cp_RowId(p + r * kRow));
                std::u16string u(s.begin(), s.end());
                memcpy(p + r * kRow + 48, u.c_str(), (u.size() + 1) * 2);
            }
        }
        parent_ = CreateWindowExW(0, u"STATIC", u"dialog", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr,
                                  nullptr, nullptr);
        ASSERT_NE(parent_, nullptr);
        for (int id : {2129, 2155, 3175})
            ASSERT_NE(CreateWindowExW(0, u"ComboBox", u"", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 200, 100,
                                      parent_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr,
                                      nullptr),
                      nullptr);
    }
    void TearDown() override {
        if (parent_)
            DestroyWindow(parent_);
        MachineTest::TearDown();
    }
    const uint8_t* Startup(const char* name) {
        return static_cast<const uint8_t*>(GetStartupOptionList(name, 0, nullptr));
    }
    // A merged copy of a start-up stamp table.
    std::vector<uint8_t> Merged(const char* name, const std::vector<uint8_t>& list) {
        std::vector<uint8_t> t(Startup(name), Startup(name) + CP_STAMP_ROWS * kRow);
        Cp_MergeDeviceStampNames(t.data(), Startup(name), CP_STAMP_ROWS, list.data(),
                                 static_cast<DWORD>(list.size()));
        return t;
    }
    std::vector<std::u16string> Shown(int id) {
        std::vector<std::u16string> out;
        const int n = static_cast<int>(SendDlgItemMessageW(parent_, id, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; i++) {
            char16_t t[64] = {};
            SendDlgItemMessageW(parent_, id, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(t));
            out.push_back(t);
        }
        return out;
    }
    int Selected(int id) { return static_cast<int>(SendDlgItemMessageW(parent_, id, CB_GETCURSEL, 0, 0)); }
    HWND parent_ = nullptr;
};

TEST_F(CpListsTest, StartUpMarksTheMachineRowsOfTheStampListsAndEveryPatternRow) {
    const uint8_t* cpe = Startup("CPE_String");
    const uint8_t* cse = Startup("CSE_String");
    for (size_t r = 0; r < 16; r++) {
        SCOPED_TRACE(r);
        EXPECT_EQ(cpe[r * kRow + 144], r >= 8 ? 1 : 0);
        EXPECT_EQ(cse[r * kRow + 144], r >= 8 ? 1 : 0);
        EXPECT_EQ(Cp_RowId(cse + r * kRow),
                  r >= 8 ? static_cast<LONG>(101 + r - 8) : static_cast<LONG>(r + 1));
    }
    for (const char* name : {"CPE_CP_Pattern", "CSE_CP_Pattern"})
        for (size_t r = 0; r < 8; r++)
            EXPECT_EQ(Startup(name)[r * kRow + 144], 1) << name << r;
    // The driver-side rows: no machine stamps, every pattern row marked.
    UseCopyProtectDrvLists();
    for (size_t r = 0; r < 9; r++)
        EXPECT_EQ(Startup("CPE_String")[r * kRow + 144], 0) << r;
    EXPECT_EQ(Startup("CPE_String")[9 * kRow + 4], 0) << "nine rows";
    for (size_t r = 0; r < 8; r++)
        EXPECT_EQ(Startup("CPE_CP_Pattern")[r * kRow + 144], 1) << r;
}

TEST_F(CpListsTest, ATextOfFortyNineCharactersLeavesTheMachineMarkOfItsRow) {
    uint8_t* p = static_cast<uint8_t*>(GetStartupOptionList("CPE_String", 0, nullptr));
    // What a 49-character text load writes over the marks (the last unit lies on them).
    std::u16string longText(48, u'x');
    memcpy(p + 8 * kRow + 48, longText.c_str(), 98);
    MarkStampListRows();
    EXPECT_EQ(p[8 * kRow + 144], 1);
    EXPECT_EQ(p[8 * kRow + 145], 0);
    EXPECT_EQ(Text(p + 8 * kRow), std::u16string(47, u'x'));
}

TEST_F(CpListsTest, APrinterStampThatIsOnShowsItsNameWithAStarInItsMachineRow) {
    const std::vector<uint8_t> list = DeviceList(2, {{3, true, "Zentrale"}, {1, false, "Off stamp"}});
    std::vector<uint8_t> cpe = Merged("CPE_String", list);
    std::vector<uint8_t> cse = Merged("CSE_String", list);
    // The third machine row: row 10 in both tables, id 3 and id 103.
    EXPECT_EQ(Text(cpe.data() + 10 * kRow), u"Zentrale");
    EXPECT_EQ(cpe[10 * kRow + 145], 1);
    EXPECT_EQ(Cp_RowId(cse.data() + 10 * kRow), 103);
    EXPECT_EQ(Text(cse.data() + 10 * kRow), u"Zentrale");
    EXPECT_EQ(Text(cpe.data() + 8 * kRow), u"M1") << "an entry that is off keeps the description's text";
    EXPECT_EQ(cpe[8 * kRow + 145], 0);
    Cp_FillStampRows(parent_, 2129, cpe.data());
    std::vector<std::u16string> shown = Shown(2129);
    ASSERT_EQ(shown.size(), 16u);
    EXPECT_EQ(shown[10], u"*Zentrale");
    EXPECT_EQ(shown[0], u"S1");
    EXPECT_EQ(shown[9], u"M2");
    // A later answer without it gives the row its description text back, without the star.
    std::vector<uint8_t> again(cpe);
    const std::vector<uint8_t> none = DeviceList(0, {});
    Cp_MergeDeviceStampNames(again.data(), Startup("CPE_String"), CP_STAMP_ROWS, none.data(),
                             static_cast<DWORD>(none.size()));
    EXPECT_EQ(memcmp(again.data(), Startup("CPE_String"), again.size()), 0);
    Cp_FillStampRows(parent_, 2129, again.data());
    EXPECT_EQ(Shown(2129)[10], u"M3");
}

TEST_F(CpListsTest, AnEmptyNameRemovesItsRowAndTheLaterRowsStaySelectable) {
    std::vector<uint8_t> cpe = Merged("CPE_String", DeviceList(1, {{2, true, ""}}));
    Cp_FillStampRows(parent_, 2129, cpe.data());
    std::vector<std::u16string> shown = Shown(2129);
    ASSERT_EQ(shown.size(), 15u);
    EXPECT_EQ(shown[8], u"M1");
    EXPECT_EQ(shown[9], u"M3");
    // Selection and reading go by the rows, not the positions.
    OEMDEV* p = reinterpret_cast<OEMDEV*>(new BYTE[sizeof(OEMDEV)]());
    std::unique_ptr<BYTE[]> keep(reinterpret_cast<BYTE*>(p));
    struct Case {
        BYTE type, fixed, record;
        int item;
    };
    for (const Case& c : {Case{1, 0, 3, 9}, Case{1, 0, 8, 14}, Case{1, 0, 2, -1}, Case{1, 0, 9, -1},
                          Case{0, 3, 0, 2}, Case{0, 9, 0, -1}, Case{0, 0, 0, -1}}) {
        SCOPED_TRACE(testing::Message() << int(c.type) << " " << int(c.fixed) << " " << int(c.record));
        SendDlgItemMessageW(parent_, 2129, CB_SETCURSEL, 0, 0);
        p->nStampType = c.type;
        p->nFixedStamp = c.fixed;
        p->nRecordStamp = c.record;
        Cp_SelectStampIn(parent_, 2129, p);
        EXPECT_EQ(Selected(2129), c.item);
    }
    // Reading item 9 (machine stamp 3) takes the record stamp; item 2 the fixed one; no selection keeps both.
    SendDlgItemMessageW(parent_, 2129, CB_SETCURSEL, 9, 0);
    p->nFixedStamp = 6;
    EXPECT_EQ(Cp_ReadStampIn(parent_, 2129, p), 1);
    EXPECT_EQ(p->nStampType, 1);
    EXPECT_EQ(p->nRecordStamp, 3);
    EXPECT_EQ(p->nFixedStamp, 6);
    SendDlgItemMessageW(parent_, 2129, CB_SETCURSEL, 2, 0);
    EXPECT_EQ(Cp_ReadStampIn(parent_, 2129, p), 1);
    EXPECT_EQ(p->nStampType, 0);
    EXPECT_EQ(p->nFixedStamp, 3);
    EXPECT_EQ(p->nRecordStamp, 3);
    SendDlgItemMessageW(parent_, 2129, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    EXPECT_EQ(Cp_ReadStampIn(parent_, 2129, p), 0);
    EXPECT_EQ(p->nFixedStamp, 3);
}

TEST_F(CpListsTest, CountsAreReadWithinTheListAndNamesWithinTheirFields) {
    std::vector<Entry> eight;
    for (uint32_t i = 1; i <= 8; i++)
        eight.push_back({i, true, "N" + std::to_string(i)});
    // Count 9: the eight entries the list holds; count -1: none.
    std::vector<uint8_t> nine = Merged("CPE_String", DeviceList(9, eight));
    for (size_t r = 8; r < 16; r++)
        EXPECT_EQ(Text(nine.data() + r * kRow), u"N" + std::u16string(1, char16_t(u'1' + r - 8)));
    std::vector<uint8_t> negative = Merged("CPE_String", DeviceList(-1, eight));
    EXPECT_EQ(memcmp(negative.data(), Startup("CPE_String"), negative.size()), 0);
    // A short buffer holds two whole entries.
    std::vector<uint8_t> shortList = DeviceList(8, eight);
    shortList.resize(4 + 2 * 48 + 20);
    std::vector<uint8_t> t(Startup("CPE_String"), Startup("CPE_String") + CP_STAMP_ROWS * kRow);
    Cp_MergeDeviceStampNames(t.data(), Startup("CPE_String"), CP_STAMP_ROWS, shortList.data(),
                             static_cast<DWORD>(shortList.size()));
    EXPECT_EQ(Text(t.data() + 9 * kRow), u"N2");
    EXPECT_EQ(Text(t.data() + 10 * kRow), u"M3");
    // A full 43-byte name without its end, a number past the machine rows and number 0 find no row or
    // stay within the field.
    std::vector<uint8_t> odd = Merged(
        "CPE_String", DeviceList(3, {{1, true, std::string(43, 'A')}, {9, true, "X"}, {0, true, "Y"}}));
    EXPECT_EQ(Text(odd.data() + 8 * kRow), std::u16string(43, u'A'));
    EXPECT_EQ(Text(odd.data() + 7 * kRow), u"S8");
    // UTF-8 names arrive as UTF-16.
    std::vector<uint8_t> utf8 = Merged("CPE_String", DeviceList(1, {{4, true,
                                                                     "Gepr\xc3\xbc"
                                                                     "ft \xe7\xa4\xbe"}}));
    EXPECT_EQ(Text(utf8.data() + 11 * kRow), u"Gepr\u00fcft \u793e");
}

TEST_F(CpListsTest, PatternReadsTakeOnlyMachineRows) {
    OEMDEV* p = reinterpret_cast<OEMDEV*>(new BYTE[sizeof(OEMDEV)]());
    std::unique_ptr<BYTE[]> keep(reinterpret_cast<BYTE*>(p));
    Cp_FillStampRows(parent_, 2155, Startup("CPE_CP_Pattern"));
    EXPECT_EQ(Shown(2155).size(), 8u);
    p->nBackPattern = 5;
    Cp_SelectPatternIn(parent_, 2155, p);
    EXPECT_EQ(Selected(2155), 4);
    p->nBackPattern = 9;
    Cp_SelectPatternIn(parent_, 2155, p);
    EXPECT_EQ(Selected(2155), -1);
    EXPECT_EQ(Cp_ReadPatternIn(parent_, 2155, p), 0) << "no selection";
    EXPECT_EQ(p->nBackPattern, 9);
    SendDlgItemMessageW(parent_, 2155, CB_SETCURSEL, 6, 0);
    EXPECT_EQ(Cp_ReadPatternIn(parent_, 2155, p), 1);
    EXPECT_EQ(p->nBackPattern, 7);
    // A stamp-text row (no machine mark) in the pattern combo is not taken, yet the read answers 1.
    Cp_FillStampRows(parent_, 2155, Startup("CPE_String"));
    SendDlgItemMessageW(parent_, 2155, CB_SETCURSEL, 1, 0);
    EXPECT_EQ(Cp_ReadPatternIn(parent_, 2155, p), 1);
    EXPECT_EQ(p->nBackPattern, 7);
}

TEST_F(CpListsTest, TheOptionReadAnswersOneWithoutItsControlAndTheImageRowsFollowTheIds) {
    EXPECT_EQ(Cp_ReadCopyProtectOp(parent_, nullptr, 3999), 1);
    EXPECT_EQ(Cp_ReadCopyProtectOp(parent_, nullptr, 3175), 0);
    struct Row {
        LONG id;
        BOOL warning;
        INT row;
    };
    for (const Row& r : {Row{1, FALSE, 0}, Row{2, FALSE, 1}, Row{3, TRUE, 6}, Row{4, TRUE, 7},
                         Row{9, FALSE, 0}, Row{0, TRUE, 4}})
        EXPECT_EQ(Cp_OptionImageRow(r.id, r.warning), r.row) << r.id;
    EXPECT_EQ(Cp_AngleImageRow(0), 2);
    EXPECT_EQ(Cp_AngleImageRow(1), 1);
    EXPECT_EQ(Cp_AngleImageRow(2), 0);
    EXPECT_EQ(Cp_AngleImageRow(7), 0);
}

// The owner-drawn option and angle lists on an image library whose strips show their row numbers: the
// rows drawn directly, the item drawn from a row of the list, compared over the picture's square.
class CpListsDrawTest : public CpListsTest {
protected:
    void SetUp() override {
        CpListsTest::SetUp();
        images_ =
            LoadLibraryW(testkit::WinPath(testkit::TestLibDir() + "/ustart_cpstrips/CPSTRIPS.DLL").c_str());
        ASSERT_NE(images_, nullptr);
        SetImgResInst(images_);
    }
    void TearDown() override {
        SetImgResInst(nullptr);
        if (images_)
            FreeLibrary(images_);
        CpListsTest::TearDown();
    }
    static std::vector<testkit::Picture> Strip(UINT picture, UINT mask, int rows) {
        std::vector<testkit::Picture> out;
        for (int r = 0; r < rows; r++)
            out.push_back(ustart::DrawOwnerItem([&](DRAWITEMSTRUCT* d) {
                              DlgFillItemBackground(d, 0);
                              DlgDrawItemBitmapText(d, picture, mask, r, u"x");
                          }).picture);
        return out;
    }
    // The rows of the strip whose picture the item shows.
    static std::vector<int> RowsShown(const ustart::DrawnItem& item,
                                      const std::vector<testkit::Picture>& strip) {
        const POINT at = ustart::StripPictureAt(32);
        std::vector<int> rows;
        for (size_t r = 0; r < strip.size(); r++)
            if (ustart::SameSquare(item.picture, at.x, at.y, strip[r], at.x, at.y, 32))
                rows.push_back(static_cast<int>(r));
        return rows;
    }
    static OPTLISTITEM Row(LONG id, DWORD warning) {
        OPTLISTITEM row{};
        row.cbSize = sizeof(row);
        strcpy(row.szKey, "CP_Row");
        row.nId = id;
        row.dwReserved40 = warning;
        return row;
    }
    HMODULE images_ = nullptr;
};

// Options 1 to 4 from rows 0 to 3 of the option strip, four rows further down with the warning flag; mask
// first, then the picture, half a base unit in.
TEST_F(CpListsDrawTest, AnOptionWithItsWarningDrawsItsWarningRowOfTheStrip) {
    const std::vector<testkit::Picture> strip = Strip(11142, 11143, 8);
    ASSERT_EQ(RowsShown(ustart::DrawOwnerItem([&](DRAWITEMSTRUCT*) {}), strip), std::vector<int>{})
        << "an empty item shows no row";
    struct Case {
        LONG id;
        DWORD warning;
        int row;
    };
    for (const Case& c :
         {Case{3, 1, 6}, Case{3, 0, 2}, Case{1, 1, 4}, Case{4, 0, 3}, Case{7, 1, 4}, Case{0, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.id << " " << c.warning);
        OPTLISTITEM row = Row(c.id, c.warning);
        const ustart::DrawnItem drawn = ustart::DrawOwnerItem([&](DRAWITEMSTRUCT* d) {
            d->itemData = reinterpret_cast<ULONG_PTR>(&row);
            Cp_DrawOptionComboItem(parent_, d);
        });
        EXPECT_EQ(drawn.blits, (std::vector<std::string>{ustart::StripBlit(32, "0x8800c6"),
                                                         ustart::StripBlit(32, "0x660046")}));
        EXPECT_EQ(RowsShown(drawn, strip), std::vector<int>{c.row});
    }
}

// Angle id 0 from row 2 of the angle strip, id 1 from row 1, any other from row 0.
TEST_F(CpListsDrawTest, AnAngleRowDrawsItsRowOfTheAngleStrip) {
    const std::vector<testkit::Picture> strip = Strip(11100, 11101, 3);
    for (const auto& [id, expected] :
         {std::pair{0L, 2}, std::pair{1L, 1}, std::pair{2L, 0}, std::pair{5L, 0}}) {
        SCOPED_TRACE(id);
        OPTLISTITEM row = Row(id, 0);
        const ustart::DrawnItem drawn = ustart::DrawOwnerItem(
            [&](DRAWITEMSTRUCT* d) { Cp_DrawAngleItem(d, reinterpret_cast<const BYTE*>(&row), u"x"); });
        EXPECT_EQ(RowsShown(drawn, strip), std::vector<int>{expected});
    }
}

TEST_F(CpListsTest, PatternPicturesComeFromTheListPicturesAndFallBackToTheBackgrounds) {
    struct Case {
        LONG id;
        UINT first, fallback;
    };
    const Case cases[] = {{1, 1021, 1011}, {2, 1022, 1012}, {5, 1025, 1015},
                          {8, 1028, 1018}, {0, 1021, 1011}, {9, 1021, 1011}};
    for (const Case& c : cases) {
        UINT first = 0, fallback = 0;
        Cp_PatternPictureIds(c.id, &first, &fallback);
        EXPECT_EQ(first, c.first) << c.id;
        EXPECT_EQ(fallback, c.fallback) << c.id;
    }
}

TEST_F(CpListsTest, KeptInputsOfTheMergeAndFillReplay) {
    EXPECT_GE(testkit::ReplayCorpus(
                  USTART_CPLISTS_CORPUS,
                  [&](const uint8_t* data, size_t size) { return cplists_fuzz::Run(parent_, data, size); }),
              6u);
}

} // namespace
