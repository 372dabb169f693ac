// The popup parameter block and its window mark, the work-area fields of the framework, and the
// availability of the pages' optional controls (rows typed from the availability rules of the pages).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include <windows.h>

#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>

#include "../devmode/sheet_fixture.hpp"
#include "framework/uictrlavail.h"
#include "framework/uipopup.h"
#include "framework/uisheetwork.h"
#include "startup/startup_internal.h"
#include "startup/uniglobals.h"

namespace {

using sheettest::CoreSheet;
using sheettest::PluginDocSheet;

// ---- Popup parameter block -----------------------------------------------------------------------------

TEST(UiPopupParamTest, InitValidatesKindAndCountAndLeavesTheBlockOnFailure) {
    POPUPPARAM block;
    // The odd fill and the copy of it reveal any byte that a refused call writes.
    std::memset(&block, 0xAB, sizeof(block));
    const POPUPPARAM before = block;
    // Each refused case breaks one rule: no block, kind 0, no items, or 11 items. Together with
    // the accepted call below, this fixes the item count at 1 to 10.
    struct Case {
        PPOPUPPARAM p;
        INT kind;
        DWORD count;
    } refused[] = {{nullptr, 1, 4}, {&block, 0, 4}, {&block, 1, 0}, {&block, 1, 11}};
    for (const Case& c : refused) {
        EXPECT_EQ(UiPopupParamInit(c.p, c.kind, c.count), 0) << c.kind << "/" << c.count;
        EXPECT_EQ(std::memcmp(&block, &before, sizeof(block)), 0);
    }
    ASSERT_EQ(UiPopupParamInit(&block, 1, 10), 1);
    // The tag is the four bytes "PPOP" read as a little-endian word.
    EXPECT_EQ(std::memcmp(&block, "PPOP", 4), 0);
    EXPECT_EQ(block.nKind, 1);
    EXPECT_EQ(block.nItems, 10u);
    // The block still held the fill pattern, so null here and in the item slots shows that a
    // successful call clears them itself.
    EXPECT_EQ(block.pData, nullptr);
    for (LPVOID item : block.apItems)
        EXPECT_EQ(item, nullptr);
}

TEST(UiPopupParamTest, ItemsOnlyBelowTheCountAndDataByKind) {
    POPUPPARAM block;
    ASSERT_EQ(UiPopupParamInit(&block, POPUPKIND_USERAUTH, 4), 1);
    // One variable more than the count, so index 4 is refused for its position and not for a null
    // pointer.
    int items[5] = {};
    for (DWORD i = 0; i < 4; i++)
        EXPECT_EQ(UiPopupParamSetItem(&block, i, &items[i]), 1) << i;
    EXPECT_EQ(UiPopupParamSetItem(&block, 4, &items[4]), 0);
    // 11 is past even the largest count a block may have.
    EXPECT_EQ(UiPopupParamSetItem(&block, 11, &items[4]), 0);
    // A null item is refused and leaves the slot as it was: the loop below still finds the first
    // item at index 0. A null answer from the getter therefore means "nothing stored" or "no such
    // item".
    EXPECT_EQ(UiPopupParamSetItem(&block, 0, nullptr), 0);
    for (DWORD i = 0; i < 4; i++)
        EXPECT_EQ(UiPopupParamGetItem(&block, i), &items[i]) << i;
    EXPECT_EQ(UiPopupParamGetItem(&block, 4), nullptr);
    EXPECT_EQ(UiPopupParamGetItem(nullptr, 0), nullptr);

    int work = 0;
    // Storing needs a real kind and a real pointer. Both refusals leave the data empty, as the
    // read after them shows.
    EXPECT_EQ(UiPopupParamSetData(&block, 0, &work), 0);
    EXPECT_EQ(UiPopupParamSetData(&block, 1, nullptr), 0);
    EXPECT_EQ(UiPopupParamGetData(&block, 0), nullptr);
    ASSERT_EQ(UiPopupParamSetData(&block, 3, &work), 1);
    // When reading, kind 0 accepts data of any kind. Another number must equal the stored one: 3
    // finds the pointer, 1 gets null.
    EXPECT_EQ(UiPopupParamGetData(&block, 0), &work);
    EXPECT_EQ(UiPopupParamGetData(&block, 3), &work);
    EXPECT_EQ(UiPopupParamGetData(&block, 1), nullptr);
}

// The check hands back the same pointer for a valid block and null otherwise. Kind 0 skips the
// comparison of kinds, while 2 is refused because the user authentication kind is 1.
TEST(UiPopupParamTest, CheckTellsABlockFromASheetContext) {
    POPUPPARAM block;
    ASSERT_EQ(UiPopupParamInit(&block, POPUPKIND_USERAUTH, 4), 1);
    EXPECT_EQ(UiPopupParamCheck(&block, 0), &block);
    EXPECT_EQ(UiPopupParamCheck(&block, 1), &block);
    EXPECT_EQ(UiPopupParamCheck(&block, 2), nullptr);
    EXPECT_EQ(UiPopupParamCheck(nullptr, 0), nullptr);
    // A sheet context starts with its size 96, never the tag; only its first word is read.
    CoreSheet core;
    // The cast is needed only because the check takes a pointer to non-const memory.
    EXPECT_EQ(UiPopupParamCheck(const_cast<PROPSHEETPAGEW*>(core.Ctx()), 0), nullptr);
    // A tagged block without an item count is no block.
    block.nItems = 0;
    EXPECT_EQ(UiPopupParamCheck(&block, 0), nullptr);
}

// The user authentication popup's work block: the block inside it at its fixed offset.
TEST(UiPopupParamTest, TheBlockInsideAWorkBlockIsFoundThroughTheWindowMark) {
    // The vector owns all the memory. The parameter block is a view into it, so the vector mustn't
    // be resized while that pointer is in use.
    std::vector<BYTE> workBlock(SHEETWORK_SIZE, 0);
    auto* block = reinterpret_cast<PPOPUPPARAM>(workBlock.data() + POPUPPARAM_WORKBLOCK_OFFSET);
    ASSERT_EQ(UiPopupParamInit(block, POPUPKIND_USERAUTH, 4), 1);
    // The stored pointer leads from the inner block back to the start of the work block around it.
    ASSERT_EQ(UiPopupParamSetData(block, POPUPDATA_WORKBLOCK, workBlock.data()), 1);
    // The address is worked out again from the start of the work block and the fixed offset, the
    // way code holding only the work block would find it.
    EXPECT_EQ(UiPopupParamCheck(workBlock.data() + POPUPPARAM_WORKBLOCK_OFFSET, POPUPKIND_USERAUTH), block);
    // Guards the layout: if the parameter block grows or its offset moves, it must still end
    // inside the work block.
    EXPECT_LE(POPUPPARAM_WORKBLOCK_OFFSET + sizeof(POPUPPARAM), workBlock.size());
}

class UiPopupWindowTest : public testkit::MachineTest {};

TEST_F(UiPopupWindowTest, OnlyTheTagMarksAPopupWindow) {
    HWND h = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    // A new window's user data is zero, which must not count as the mark.
    EXPECT_EQ(UiIsPopupWindow(h), 0);
    // Near misses show that the whole value is compared: 0x504F5051 is one above the mark, and
    // 0x50504F50 has its four bytes in reverse order.
    for (LONG_PTR other : {LONG_PTR{1}, LONG_PTR{0x504F5051}, LONG_PTR{0x50504F50}}) {
        UiSetWindowUserData(h, other);
        EXPECT_EQ(UiIsPopupWindow(h), 0) << other;
    }
    UiMarkPopupWindow(h);
    // In memory the low byte comes first, so 0x504F5050 is stored as 50 50 4F 50, the letters
    // "PPOP" that also open a parameter block.
    EXPECT_EQ(GetWindowLongPtrW(h, GWLP_USERDATA), LONG_PTR{0x504F5050});
    EXPECT_EQ(UiIsPopupWindow(h), 1);
    DestroyWindow(h);
}

// ---- Work-area fields ------------------------------------------------------------------------------------

TEST(UiSheetWorkTest, TheFieldsLieAtTheirOffsetsOfTheUnalignedWorkArea) {
    CoreSheet core;
    // The work area is part of the sheet's record and not a block of its own, so it is valid only
    // as long as the record is.
    PSHEETWORK work = UiGetSheetWork(core.Ctx());
    ASSERT_NE(work, nullptr);
    // The work area lies at 52086 of the record: even, but not pointer-aligned.
    EXPECT_EQ(reinterpret_cast<BYTE*>(work) - core.record.Bytes(), 52086);
    MYTABSTATE state{};
    EXPECT_EQ(SheetWork_GetMyTabState(work), nullptr);
    SheetWork_SetMyTabState(work, &state);
    // Four different bytes make a shortened, shifted or swapped write visible.
    SheetWork_SetExcelJobCtrl(work, 0x11223344);
    SheetWork_SetCredNotice(work, 1);
    // The first reads go to the record by plain offset and only then through the getters. A setter
    // and getter that shared the same wrong offset would agree with each other, but not with these
    // numbers.
    EXPECT_EQ(core.record.Get<PMYTABSTATE>(52086 + 3984), &state);
    // 52086 + 1425 = 53511 is odd, so this INT isn't aligned. Code that reaches it must copy bytes
    // and not rely on an aligned pointer.
    EXPECT_EQ(core.record.Get<INT>(52086 + 1425), 0x11223344);
    EXPECT_EQ(core.record.Get<INT>(52086 + 3160), 1);
    EXPECT_EQ(SheetWork_GetMyTabState(work), &state);
    EXPECT_EQ(SheetWork_GetExcelJobCtrl(work), 0x11223344);
    EXPECT_EQ(SheetWork_GetCredNotice(work), 1);
    // The getter accepts a missing work area and answers null.
    EXPECT_EQ(SheetWork_GetMyTabState(nullptr), nullptr);
    // The marker is the four characters "OVMT" in this order.
    state.dwMarker = MYTAB_MARKER;
    EXPECT_EQ(std::memcmp(&state.dwMarker, "OVMT", 4), 0);
}

// ---- Availability of optional controls -------------------------------------------------------------------

class UiCtrlAvailableTest : public testkit::MachineTest {
protected:
    // Installs an all-zero model description, so each test starts without features. The address of
    // cap_ is what gets installed: a test changes cap_ in place and the next query sees it.
    void SetUp() override {
        MachineTest::SetUp();
        ResetStartupValues();
        std::memset(&cap_, 0, sizeof(cap_));
        SetCmnDcData(&cap_);
    }
    // A test that loaded the resource module must release the tables before the module they were
    // built from is freed. Otherwise the installed pointer is cleared, because cap_ ends with the
    // fixture.
    void TearDown() override {
        if (module_ != nullptr) {
            ReleaseGlobalTables();
            FreeLibrary(module_);
        } else {
            SetCmnDcData(nullptr);
        }
        MachineTest::TearDown();
    }
    CMNDCDATA cap_;
    // Set only by the test that loads the real description; TearDown picks its way of cleaning up
    // by it.
    HMODULE module_ = nullptr;
};

using Feature = std::function<void(CMNDCFEATURE&)>;

// Each row is asked twice, first with all features zero and then with its own set, so the feature
// must be what makes the difference.
TEST_F(UiCtrlAvailableTest, EachRuleOffersItsControlsOnlyWithItsFeature) {
    // A control listed in several rows has more than one way to be offered: 2170 and 2504 come
    // with user authentication or with account tracking. A new rule is added as a row of control
    // ids and the smallest set of fields that offers them.
    struct Row {
        std::vector<INT> ids;
        Feature on;
    } rows[] = {
        {{1898}, [](CMNDCFEATURE& f) { f.fgMediaTypeDetail = 1; }},
        {{1009, 1167}, [](CMNDCFEATURE& f) { f.fgTonerSave = 1; }},
        {{1014, 1111, 1203}, [](CMNDCFEATURE& f) { f.fgCollate = 1; }},
        {{1018, 1145, 2242}, [](CMNDCFEATURE& f) { f.fgJobOffset = 1; }},
        {{1026, 1047, 2197}, [](CMNDCFEATURE& f) { f.fgStaple = 1; }},
        {{1029, 1050, 2198}, [](CMNDCFEATURE& f) { f.fgHolePunch = 1; }},
        {{1031, 1296, 2210}, [](CMNDCFEATURE& f) { f.fgEngine2in1 = 1; }},
        {{1035, 1147, 1294, 2211}, [](CMNDCFEATURE& f) { f.fgChapter = 1; }},
        {{1052, 1288, 2224}, [](CMNDCFEATURE& f) { f.fgBindingShift = 1; }},
        {{1832, 1833}, [](CMNDCFEATURE& f) { f.nSelectColorUI = 1; }},
        {{1129}, [](CMNDCFEATURE& f) { f.fgQualityOption = 1; }},
        {{1136, 1138, 1140, 1285}, [](CMNDCFEATURE& f) { f.fgJobRetention = 1; }},
        {{1142, 1144, 2205}, [](CMNDCFEATURE& f) { f.fgOutputOrder = 1; }},
        {{1154, 1155, 1214, 1321, 1322}, [](CMNDCFEATURE& f) { f.fgOHP_Interleave = 1; }},
        {{1319, 1320},
         [](CMNDCFEATURE& f) {
             // Both fields are set before these ids are asked again; the refusal before that was
             // with neither set.
             f.fgOHP_Interleave = 1;
             f.fgOHP_Interleave_op = 1;
         }},
        {{1162, 1202, 2194}, [](CMNDCFEATURE& f) { f.fgHeaderFooterNumber_Number = 1; }},
        {{1164, 1166, 2191}, [](CMNDCFEATURE& f) { f.nCopyProtect = 256; }},
        {{2191}, [](CMNDCFEATURE& f) { f.nCopyProtect = 1; }},
        {{1168, 1310}, [](CMNDCFEATURE& f) { f.fgColorSeparation = 1; }},
        {{1177, 1179, 2204}, [](CMNDCFEATURE& f) { f.fgOutputTray = 1; }},
        {{1193, 1195}, [](CMNDCFEATURE& f) { f.fgPaperOption1 = 1; }},
        {{1194, 1196}, [](CMNDCFEATURE& f) { f.fgPaperOption2 = 1; }},
        {{1204}, [](CMNDCFEATURE& f) { f.fgPrintPosition = 1; }},
        {{1326, 1205, 1219, 1279, 1276, 3106},
         [](CMNDCFEATURE& f) {
             // The dialog type selects the set of overlay controls: type 1 offers 1205, 1219, 1279
             // and 1276, type 2 offers 3103, 3104, 3105 and 3107. 1326 and 3106 come with both.
             f.fgOverlay = 1;
             f.nOverlay_DlgType = 1; // SoftOverlay
         }},
        {{1326, 3103, 3104, 3105, 3107, 3106},
         [](CMNDCFEATURE& f) {
             f.fgOverlay = 1;
             f.nOverlay_DlgType = 2; // SoftAndPrinter2Overlay
         }},
        {{1210}, [](CMNDCFEATURE& f) { f.fgPrinterOverlay_FDesk = 1; }},
        {{1212, 1291, 2212}, [](CMNDCFEATURE& f) { f.fgImageShift = 1; }},
        {{1218, 1233, 1880, 2501}, [](CMNDCFEATURE& f) { f.fgEmailNotify = 1; }},
        {{1230, 2209}, [](CMNDCFEATURE& f) { f.fgAdhesiveBind = 1; }},
        {{1287}, [](CMNDCFEATURE& f) { f.fgPaperSourceTraySetting = 1; }},
        {{1290}, [](CMNDCFEATURE& f) { f.fgSaveBlankPaper = 1; }},
        {{1295}, [](CMNDCFEATURE& f) { f.fgDlg_ColorAdjust = 1; }},
        {{1298, 2213}, [](CMNDCFEATURE& f) { f.fgGlossyMode = 1; }},
        {{1299, 1300, 2544}, [](CMNDCFEATURE& f) { f.fgImageCompression = 1; }},
        {{1304, 1307}, [](CMNDCFEATURE& f) { f.fgPattern = 1; }},
        {{1780, 2200}, [](CMNDCFEATURE& f) { f.fgCenterStaple = 1; }},
        {{1781, 2201}, [](CMNDCFEATURE& f) { f.fgCenterErase = 1; }},
        {{1866, 1867, 2170, 2504}, [](CMNDCFEATURE& f) { f.fgUserAuthentication = 1; }},
        {{2170, 2504}, [](CMNDCFEATURE& f) { f.fgAccountTrackSetting = 1; }},
        {{2113, 2114, 2115, 2192, 2193}, [](CMNDCFEATURE& f) { f.fgDateTimePage = 1; }},
        {{2113, 2338, 2340},
         [](CMNDCFEATURE& f) {
             // 2113 comes with the plain feature too, as the row above shows; 2338 and 2340 are
             // tried with dialog type 4.
             f.fgDateTimePage = 1;
             f.nDateTimePage_DlgType = 4;
         }},
        {{2263, 2264}, [](CMNDCFEATURE& f) { f.fgExcelJobCtrl = 1; }},
        {{2289, 2292, 2296}, [](CMNDCFEATURE& f) { f.fgPICover_InsertPage = 1; }},
        {{2306, 2307}, [](CMNDCFEATURE& f) { f.fgTABImageShift = 1; }},
        {{2346, 2347}, [](CMNDCFEATURE& f) { f.fgEdgeType = 1; }},
        {{2348, 2346},
         [](CMNDCFEATURE& f) {
             f.fgEdgeType = 1;
             f.fgEdgeType_op = 1;
         }},
        {{2354, 2355, 2356}, [](CMNDCFEATURE& f) { f.fgPrintWithBlack = 1; }},
        {{2527, 2528}, [](CMNDCFEATURE& f) { f.fgRectOutMode = 1; }},
        {{2591, 2592}, [](CMNDCFEATURE& f) { f.nDlg_EasySet = 1; }},
        {{2596, 2597, 2598}, [](CMNDCFEATURE& f) { f.fgChkBlankRatio = 1; }},
    };
    // The core's own sheet is used because some of the rows, such as 1290, 1299 and 1304, are
    // refused on a plug-in's sheet even with the feature set.
    CoreSheet core;
    for (const Row& r : rows) {
        // Clears what the row before switched on, so that it can't offer this row's controls.
        std::memset(&cap_.Feature, 0, sizeof(cap_.Feature));
        for (INT id : r.ids)
            EXPECT_EQ(UiIsCtrlAvailable(core.Ctx(), id), 0) << id << " without its feature";
        r.on(cap_.Feature);
        for (INT id : r.ids)
            EXPECT_EQ(UiIsCtrlAvailable(core.Ctx(), id), 1) << id << " with its feature";
    }
}

TEST_F(UiCtrlAvailableTest, NegatedRulesSheetRulesAndTheNeverRow) {
    CoreSheet core;
    PluginDocSheet plugin;
    // A reference into the installed description, so each assignment below takes effect at the
    // next query.
    CMNDCFEATURE& f = cap_.Feature;
    // Without any feature: the negated rules offer their controls; ids of no rule are offered.
    for (INT id : {1003, 1005, 1060, 1061, 1292, 2533, 2279, 2220, 1130, 1201, 1, 9999})
        EXPECT_EQ(UiIsCtrlAvailable(core.Ctx(), id), 1) << id;
    // These features replace the plain controls, so the six ids that were offered above are now
    // refused. They are set together: the loop doesn't tell which feature removes which id.
    f.fgMediaTypeDetail = 1;
    f.nSelectColorUI = 1;
    f.fgOverlay = 1;
    f.nOverlay_DlgType = 2;
    for (INT id : {1003, 1005, 1060, 1061, 1292, 2533})
        EXPECT_EQ(UiIsCtrlAvailable(core.Ctx(), id), 0) << id;
    // Printer overlays only: the soft-overlay controls go, 1205 stays.
    f.nOverlay_DlgType = 0;
    // fgOverlay is still set here, so the refusal of 3106 and 1276 comes from the dialog type 0
    // alone.
    EXPECT_EQ(UiIsCtrlAvailable(core.Ctx(), 3106), 0);
    EXPECT_EQ(UiIsCtrlAvailable(core.Ctx(), 1276), 0);
    EXPECT_EQ(UiIsCtrlAvailable(core.Ctx(), 1205), 1);
    // Rules of the UI core's own sheets.
    f.fgSaveBlankPaper = f.fgImageCompression = f.fgPattern = 1;
    // Both sheets are asked with the same features, so only the kind of sheet can explain the
    // different answers. 2279 needs no feature: it was offered above when all were zero.
    for (INT id : {2279, 1290, 1299, 1300, 2544, 1304, 1307}) {
        EXPECT_EQ(UiIsCtrlAvailable(core.Ctx(), id), 1) << id;
        EXPECT_EQ(UiIsCtrlAvailable(plugin.Ctx(), id), 0) << id;
    }
    // Never offered, whatever the model has.
    std::memset(&f, 0xFF, sizeof(f));
    for (INT id : {2256, 2257, 2258, 2259, 3051, 3156, 3157, 3158, 3159, 3160, 3297, 3298})
        EXPECT_EQ(UiIsCtrlAvailable(core.Ctx(), id), 0) << id;
}

TEST_F(UiCtrlAvailableTest, TheTrayMediaAndBookletRulesReadTheSheet) {
    CoreSheet core;
    PluginDocSheet plugin;
    CMNDCFEATURE& f = cap_.Feature;
    EXPECT_EQ(UiIsCtrlAvailable(core.Ctx(), 1108), 0);
    f.fgPaperSourceTraySetting = 1;
    // 1108 has two ways in. The tray feature offers it only while a specific tray is chosen, so
    // source 7 is refused and source 1 accepted.
    core.Oem()->nDefaultSource = 7; // the automatic tray
    EXPECT_EQ(UiIsCtrlAvailable(core.Ctx(), 1108), 0);
    core.Oem()->nDefaultSource = 1;
    EXPECT_EQ(UiIsCtrlAvailable(core.Ctx(), 1108), 1);
    // Going back to source 7 closes the tray rule again, so the next answer can only come from the
    // media type feature, which ignores the tray.
    core.Oem()->nDefaultSource = 7;
    f.fgMediaTypeDetail = 1;
    EXPECT_EQ(UiIsCtrlAvailable(core.Ctx(), 1108), 1);

    f.fgBookletPrint = 1;
    EXPECT_EQ(UiIsCtrlAvailable(core.Ctx(), 1128), 1);
    EXPECT_EQ(UiIsCtrlAvailable(plugin.Ctx(), 1128), 1);
    // The emulated system now reports Windows NT 4.0, where a plug-in's sheet loses the booklet
    // control and the core's own sheet keeps it. The answer changes at once, so the version must
    // not be remembered from an earlier query.
    Machine().Set("winver", "4.0.1381");
    EXPECT_EQ(UiIsCtrlAvailable(core.Ctx(), 1128), 1);
    EXPECT_EQ(UiIsCtrlAvailable(plugin.Ctx(), 1128), 0);
    // The old system doesn't replace the feature: without it the core's own sheet is refused too.
    f.fgBookletPrint = 0;
    EXPECT_EQ(UiIsCtrlAvailable(core.Ctx(), 1128), 0);
}

TEST_F(UiCtrlAvailableTest, ListRulesCountTheModelsLists) {
    CoreSheet core;
    // Three slots for at most two entries: the last stays zeroed, and its empty key ends the list.
    CMNDCRESOLUTION reso[3] = {};
    std::strcpy(reso[0].head.szKey, "600dpi");
    // The description now points at a local array. That holds for this test only, and TearDown
    // clears the installed description.
    cap_.pResolution = reso;
    // One resolution leaves nothing to choose, so the control needs at least two. Filling the
    // second key below is enough to offer all three ids.
    EXPECT_EQ(UiIsCtrlAvailable(core.Ctx(), 1013), 0);
    std::strcpy(reso[1].head.szKey, "1200dpi");
    for (INT id : {1013, 1165, 1297})
        EXPECT_EQ(UiIsCtrlAvailable(core.Ctx(), id), 1) << id;

    // The colour list is counted the same way: one entry is refused, two offer 1834 and 1835.
    CMNDCOPTION colours[3] = {};
    std::strcpy(colours[0].head.szKey, "FullColor");
    cap_.pSelectColor = colours;
    EXPECT_EQ(UiIsCtrlAvailable(core.Ctx(), 1834), 0);
    std::strcpy(colours[1].head.szKey, "2Color_RedBlack");
    EXPECT_EQ(UiIsCtrlAvailable(core.Ctx(), 1834), 1);
    EXPECT_EQ(UiIsCtrlAvailable(core.Ctx(), 1835), 1);

    // The selected-colour control: with a selectable-colour device it needs the feature set, else the
    // combo-box form.
    cap_.Feature.nSelectColorUI = 2;
    // Four cases are tried for 2280. Form 2 is offered with device value 3 and refused with 1,
    // form 1 is offered even with device value 1, and form 0 is refused even with 3.
    cap_.byDevInfo_dmColor = 3;
    EXPECT_EQ(UiIsCtrlAvailable(core.Ctx(), 2280), 1);
    cap_.byDevInfo_dmColor = 1;
    EXPECT_EQ(UiIsCtrlAvailable(core.Ctx(), 2280), 0);
    cap_.Feature.nSelectColorUI = 1;
    EXPECT_EQ(UiIsCtrlAvailable(core.Ctx(), 2280), 1);
    cap_.Feature.nSelectColorUI = 0;
    cap_.byDevInfo_dmColor = 3;
    EXPECT_EQ(UiIsCtrlAvailable(core.Ctx(), 2280), 0);
}

// The shipped description: colour settings with ICM and custom entries, two resolutions, the soft and
// printer overlays of the second kind, the combo-box colour form.
TEST_F(UiCtrlAvailableTest, TheShippedDescriptionOffersItsControls) {
    // Takes out the empty description from SetUp. Otherwise the check for a loaded description
    // below would pass on cap_ even if nothing had been loaded.
    SetCmnDcData(nullptr);
    // The handle goes into the fixture's member so that TearDown frees the module even when a
    // later assertion ends the test early.
    module_ = LoadLibraryW(testkit::WinPath(testkit::DriverDir() + "/WDRX7T_R.DLL").c_str());
    ASSERT_NE(module_, nullptr);
    InitGlobalTables(module_);
    ASSERT_NE(GetCmnDcData(), nullptr);
    CoreSheet core;
    // 3103 and 3107 belong to overlay dialog type 2, and 1205 is refused below for the same
    // reason. 2348 shows that the second edge type field is set as well as the first.
    for (INT id : {1007, 1119, 1013, 1898, 1009, 3103, 3107, 1832, 1833, 2346, 2348, 2263, 1026, 1866})
        EXPECT_EQ(UiIsCtrlAvailable(core.Ctx(), id), 1) << id;
    // 3051 is refused for every model; the other ids depend on what this description contains.
    for (INT id : {1003, 1060, 1205, 2533, 1168, 3051})
        EXPECT_EQ(UiIsCtrlAvailable(core.Ctx(), id), 0) << id;
}

} // namespace
