// Rule evaluation over the item table: option lookups and their cache, field access by width kind, the
// conditions, the postfix expression, the user-paper cases and the mends (sound tokens only, a failed
// allocation evaluates nothing). Rules are compiled by xpdc from small sources.
#include "cst_fixture.hpp"

#include <testkit/machine.hpp>
#include <testkit/gdi.hpp>
#include <testkit/ui.hpp>

#include <commctrl.h>

#include <cstdio>
#include <fstream>

#include "constraints/cstbuiltin.h"
#include "constraints/uiframework_rules.h"
#include "framework/uiopthints.h"
#include "framework/uiframework_startup.h"
#include "framework/uistopicons.h"
#include "framework/uistopicontips.h"
#include "startup/startup_internal.h"
#include "startup/uniglobals.h"

namespace {

using csttest::W;

class EvalTest : public csttest::CstTest {
protected:
    void SetUp() override {
        CstTest::SetUp();
        memset(&oem_, 0, sizeof(oem_));
        Cst_GetSheet()->pOemDev = &oem_;
        *Cst_GetContext() = CSTCONTEXT{-1, 0, nullptr, nullptr, 0, 0, 0, 0, 0, 0};
        Cst_FailAllocationsAfter(-1);
    }
    void TearDown() override {
        Cst_FreeRuleTables(Cst_GetFileHeader());
        *Cst_GetSheet() = CSTSHEET{};
        *Cst_GetContext() = CSTCONTEXT{-1, 0, nullptr, nullptr, 0, 0, 0, 0, 0, 0};
        Cst_FailAllocationsAfter(-1);
        CstTest::TearDown();
    }
    // Compiles the rules with xpdc, loads them and indexes them over a fresh item table.
    void Rules(const std::string& body) {
        std::string dir = Machine().Root();
        std::string source = dir + "/rules.xpds", file = dir + "/WDRX7T_C.XPD";
        std::ofstream(source, std::ios::binary) << "xpd constraints\n" << body << "\n";
        std::string cmd = std::string(CST_XPDC) + " '" + source + "' -o '" + file + "' 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        char buffer[512];
        std::string out;
        while (fgets(buffer, sizeof(buffer), p) != nullptr)
            out += buffer;
        ASSERT_EQ(pclose(p), 0) << out;
        if (table_ == nullptr)
            Build();
        PCSTFILEHEADER h = Cst_GetFileHeader();
        Cst_FreeRuleTables(h);
        Cst_LoadRuleFileFrom(testkit::WinPath(file).c_str(), h);
        ASSERT_EQ(Cst_BuildRuleIndex(Cst_GetRules(), static_cast<DWORD>(h->nRules), table_, dc_.get()), 1);
    }
    // Binds a row to a field of the test.
    template <typename T> void Bind(const char* keyword, T* field, DWORD kind, const char* option = "") {
        INT r = Row(keyword, option);
        ASSERT_GE(r, 0) << keyword;
        Rows()[r].pField = field;
        Rows()[r].dwWidthKind = kind;
    }
    // Binds Copies and JobOffset to the test's fields and turns the job offset on.
    void BindCopiesWithJobOffsetOn(BYTE* collate, SHORT* copies) {
        Bind("JobOffset", collate, 4);
        Bind("Copies", copies, 5);
        *collate = static_cast<BYTE>(
            Cst_GetOptionValue(Row("JobOffset"), Cst_FindOptionIndex(u"JobOffsetON", Row("JobOffset"))));
    }
    // Evaluates rule n with all its conditions; the truth, or -1 when not evaluated.
    int Truth(int n, DWORD* result = nullptr) {
        INT truth = -7;
        DWORD r = Cst_EvalRule(100, 0, n, Cst_GetRules()[n].byCondCount, FALSE, nullptr, &truth);
        if (result != nullptr)
            *result = r;
        return r == CST_EVALUATED ? (truth != 0 ? 1 : 0) : -1;
    }
    OEMDEV oem_;
};

TEST_F(EvalTest, ConditionsCompareTheFieldWithTheOptionsValue) {
    Rules("rule force item=Copies\n when Orientation = Landscape\nend\n"
          "rule force item=Copies\n when Orientation != Landscape\nend\n");
    INT orientation = 2;
    Bind("Orientation", &orientation, 1, "Portrait");
    Bind("Orientation", &orientation, 1, "Landscape");
    EXPECT_EQ(Truth(0), 1);
    EXPECT_EQ(Truth(1), 0);
    // Compare code 1007 (and every unknown code) is false.
    CSTRULE r = Cst_GetRules()[0];
    CSTCOND c = r.pConds[0];
    c.nCompare = 1007;
    r.pConds = &c;
    EXPECT_EQ(Cst_EvalCondition(0, &r, &orientation, 2, Row("Orientation", "Landscape")), 0);
}

TEST_F(EvalTest, CompareCodesOverEveryNarrowWidthKind) {
    Rules("rule force item=Copies\n when Copies = 1\nend\n");
    INT row = Row("Copies");
    BYTE field[4] = {};
    struct Case {
        DWORD kind;
        BYTE b0, b1;
        INT read;
    } kinds[] = {{4, 0xFE, 0xFF, 254}, {5, 0xFE, 0xFF, -2}, {6, 0xFE, 0xFF, 65534}, {9, 0xFE, 0xFF, -2}};
    struct Cmp {
        DWORD code;
        int v;
    } codes[] = {{1005, 0}, {1006, 0}, {1009, 0}, {1010, 0}, {1011, 0}, {1012, 0}, {1013, 0}, {1014, 0}};
    for (const Case& k : kinds) {
        field[0] = k.b0;
        field[1] = k.b1;
        field[2] = field[3] = 0x5A;
        Rows()[row].pField = field;
        Rows()[row].dwWidthKind = k.kind;
        EXPECT_EQ(Cst_ReadField(field, row), k.read) << "kind " << k.kind;
        for (const Cmp& c : codes) {
            for (int v : {k.read - 1, k.read, k.read + 1}) {
                CSTRULE r = Cst_GetRules()[0];
                CSTCOND cond = r.pConds[0];
                cond.nCompare = c.code;
                r.pConds = &cond;
                bool expect = c.code == 1005   ? k.read == v
                              : c.code == 1006 ? k.read != v
                              : c.code == 1009 ? k.read < v
                              : c.code == 1010 ? k.read > v
                              : c.code <= 1012 ? k.read <= v
                                               : k.read >= v;
                EXPECT_EQ(Cst_EvalCondition(0, &r, field, v, row), expect ? 1 : 0)
                    << "kind " << k.kind << " code " << c.code << " v " << v;
            }
        }
        // Writing keeps to the width: the bytes behind the field stay.
        Cst_WriteField(row, field, 0x1234567);
        EXPECT_EQ(field[2], (k.kind == 5 || k.kind == 6) ? 0x5A : 0x5A);
        EXPECT_EQ(field[1], (k.kind == 4 || k.kind == 9) ? k.b1 : 0x45);
    }
    // Kind 10 is read only.
    INT wide = 5;
    Rows()[row].pField = &wide;
    Rows()[row].dwWidthKind = 10;
    Cst_WriteField(row, &wide, 9);
    EXPECT_EQ(wide, 5);
    EXPECT_EQ(Cst_ReadField(&wide, row), 5);
}

TEST_F(EvalTest, PostfixExpressionsAndTheConditionsLeftOut) {
    Rules("rule force item=Copies\n when Copies = 1 AND Copies = 2 OR Copies = 3\nend\n"
          "rule force item=Copies\n when Copies = 1 AND ( Collate = CollateON OR Copies = 3 )\nend\n");
    const CSTRULE* r = Cst_GetRules();
    INT results[3] = {1, 0, 1};
    EXPECT_EQ(Cst_EvalPostfix(&r[0], results), 1);
    INT noEnd[2] = {1, 1};
    CSTRULE cut = r[0];
    cut.nTokenCount = 2; // tokens 0, 1 without the end token
    EXPECT_EQ(Cst_EvalPostfix(&cut, noEnd), 0);
    // Condition 2 left out (n = 2) counts as true.
    INT copies = 1, collate = 0;
    Bind("Copies", &copies, 1);
    Bind("Collate", &collate, 1);
    INT truth = 0;
    // Rule 1 with n = 1: "Copies = 1 AND (<true> OR <true>)".
    EXPECT_EQ(Cst_EvalRule(100, 0, 1, 1, FALSE, nullptr, &truth), CST_EVALUATED);
    EXPECT_NE(truth, 0);
}

TEST_F(EvalTest, OptionNamesResolveByListCaseAndNumber) {
    Rules("rule force item=Copies\n when Zoom = zoomauto AND ZoomValue = -12\nend\n");
    INT zoomRow = Row("Zoom", "ZoomAuto");
    EXPECT_EQ(Cst_FindOptionIndex(u"ZoomAuto", zoomRow), 0u);
    EXPECT_EQ(Cst_GetOptionValue(zoomRow, 0), 1);
    EXPECT_EQ(Cst_FindOptionIndex(u"zoomauto", zoomRow), 0u);
    EXPECT_EQ(Cst_FindOptionIndex(u"ZoomManual", zoomRow), 1u);
    EXPECT_EQ(Cst_FindOptionIndex(u"NoSuch", zoomRow), CST_OPT_NOTFOUND);
    EXPECT_EQ(Cst_FindOptionIndex(u"", zoomRow), CST_OPT_EMPTY);
    EXPECT_EQ(Cst_FindOptionIndex(u"DefaultPaper", zoomRow), CST_OPT_DEFAULTPAPER);
    EXPECT_EQ(Cst_FindOptionIndex(u"UserLongLengthPaper", zoomRow), CST_OPT_USERLONGPAPER);
    INT zoomValue = Row("ZoomValue");
    EXPECT_EQ(static_cast<INT>(Cst_FindOptionIndex(u"-12", zoomValue)), -12);
    EXPECT_EQ(Cst_GetOptionValue(zoomValue, static_cast<DWORD>(-12)), -12);
    // Whole numbers only: the digits after a point are dropped.
    struct Case {
        const char16_t* text;
        INT value;
    } numbers[] = {{u"12", 12}, {u"-12", -12}, {u"-12.5", -12},
                   {u"3.9", 3}, {u"", 0},      {u"99999999999", 0x7FFFFFFF}};
    for (const Case& c : numbers)
        EXPECT_EQ(UiParseRuleNumber(c.text), c.value);
    // An item without a list: not found, and no value.
    INT noList = Row("MediaWeight");
    EXPECT_EQ(Cst_FindOptionIndex(u"x", noList), CST_OPT_NOTFOUND);
}

TEST_F(EvalTest, CollidingNamesBothResolveAndOnlyTheFirstIsCached) {
    Build();
    std::vector<CSTCACHESLOT> cache(CST_CACHE_SLOTS);
    memset(cache.data(), 0, CST_CACHE_BYTES);
    Cst_GetContext()->pLookupCache = cache.data();
    // "AB" and "BA" have one code-unit sum: one slot.
    csttest::List48 list({{"AB", 5}, {"BA", 6}});
    INT row = Row("Zoom", "ZoomAuto");
    Rows()[row].pOptionList = list.data();
    EXPECT_EQ(Cst_FindOptionIndex(u"AB", row), 0u);
    EXPECT_EQ(Cst_FindOptionIndex(u"BA", row), 1u);
    EXPECT_EQ(Cst_FindOptionIndex(u"AB", row), 0u);
    size_t used = 0;
    for (const CSTCACHESLOT& s : cache)
        if (s.szName[0] != 0) {
            used++;
            EXPECT_EQ(csttest::Narrow(s.szName), "AB");
            EXPECT_EQ(s.nRow, row);
            EXPECT_EQ(s.cchName, 2u);
        }
    EXPECT_EQ(used, 1u);
    EXPECT_EQ(cache[(u'A' + u'B' + row) % CST_CACHE_MODULUS].nOptionIndex, 0);
    Cst_GetContext()->pLookupCache = nullptr;
}

TEST_F(EvalTest, FixedSettingsKeepAForcingRuleFromHolding) {
    Rules("rule force item=DoubleSides target=DoubleSides:Simplex\n when Copies = 2\nend\n"
          "rule exclude item=DoubleSides target=DoubleSides:Duplex\n when Copies = 2\nend\n");
    INT copies = 2;
    Bind("Copies", &copies, 1);
    FIXSETTING fix = {};
    fix.dwCount = 1;
    lstrcpyA(fix.Pairs[0].szKey, "doublesides");
    EXPECT_EQ(Truth(0), 1);
    Cst_GetContext()->pFixSettings = &fix;
    EXPECT_EQ(Truth(0), 0);
    EXPECT_EQ(Truth(1), 1); // only forcing rules
    fix.dwCount = 0;
    EXPECT_EQ(Truth(0), 1);
}

TEST_F(EvalTest, UserPaperKindsAndTheRetryOverTheSheetsCustomPapers) {
    dc_->nUserPaperMinWidth = 500;
    dc_->nUserPaperMaxWidth = 3300;
    dc_->nUserPaperMinLength = 500;
    dc_->nUserPaperMaxLength = 12000;
    dc_->nUserPaper_WidthMin = 500;
    dc_->nUserPaper_WidthMax = 3000;
    dc_->nUserPaper_LengthMin = 500;
    dc_->nUserPaper_LengthMax = 4500;
    dc_->Feature.fgUseLongLengthPaper = 1;
    dc_->nUserLongLengthPaper_WidthMin = 500;
    dc_->nUserLongLengthPaper_WidthMax = 3000;
    dc_->nUserLongLengthPaper_LengthMin = 4501;
    dc_->nUserLongLengthPaper_LengthMax = 12000;
    Rules("rule force item=Copies\n when PaperSize = UserLongLengthPaper\nend\n"
          "rule force item=Copies\n when PaperSize = UserPaper\nend\n"
          "rule force item=Copies\n when UserPaper_Width > 2000\nend\n");
    csttest::List48 papers({{"A4", 9}, {"User", 256}, {"Mine", 513}});
    INT paperRow = Row("PaperSize");
    Rows()[paperRow].pOptionList = papers.data();
    SHORT paper = 256, width = 2100, length = 6000;
    memcpy(reinterpret_cast<BYTE*>(&oem_) + offsetof(OEMDEV, nPaperSize), &paper, 2);
    memcpy(reinterpret_cast<BYTE*>(&oem_) + offsetof(OEMDEV, sizInUserDefPaperMM), &width, 2);
    memcpy(reinterpret_cast<BYTE*>(&oem_) + offsetof(OEMDEV, sizInUserDefPaperMM) + 2, &length, 2);
    EXPECT_EQ(Truth(0), 1);
    EXPECT_EQ(Truth(1), 0);
    // A custom paper: its size comes from the sheet's list, and the width rule needs the second pass.
    paper = 513;
    memcpy(reinterpret_cast<BYTE*>(&oem_) + offsetof(OEMDEV, nPaperSize), &paper, 2);
    INT paperField = 513, userWidth = 0;
    Bind("PaperSize", &paperField, 1);
    Bind("UserPaper_Width", &userWidth, 1);
    CSTCUSTOMPAPER custom[] = {{513, 2500, 3000}};
    Cst_GetSheet()->pPapers = custom;
    Cst_GetSheet()->nPapers = 1;
    EXPECT_EQ(Truth(1), 1); // normal range
    EXPECT_EQ(Truth(2), 0); // without the sheet's lists: the field (0) is compared
    Cst_GetContext()->nPaperListsReady = 1;
    EXPECT_EQ(Truth(2), 1); // second pass: the custom paper's width 2500 > 2000
    custom[0].nWidth = 1500;
    EXPECT_EQ(Truth(2), 0);
}

TEST_F(EvalTest, RulesThatCannotBeEvaluatedReportNoTruth) {
    Rules("rule force item=Copies\n when NoSuchItem = 1\nend\n"
          "rule force item=Copies\n when Zoom = NoSuchOption\nend\n"
          "rule force item=Copies\n when MediaWeight = Heavy\nend\n"
          "rule force item=Copies\n when Copies = 1\nend\n");
    INT copies = 1;
    Bind("Copies", &copies, 1);
    DWORD result = 0;
    EXPECT_EQ(Truth(0, &result), -1);
    EXPECT_EQ(result, 0xFFFFu);
    EXPECT_EQ(Truth(1, &result), -1);
    EXPECT_EQ(result, 0xFFFFu);
    EXPECT_EQ(Truth(2, &result), -1);
    EXPECT_EQ(result, 0xFFFFu); // no list: the name is not found
    // A failed allocation evaluates nothing and leaves the truth alone.
    Cst_FailAllocationsAfter(0);
    INT truth = -7;
    EXPECT_EQ(Cst_EvalRule(100, 0, 3, 1, FALSE, nullptr, &truth), 0xFFFFu);
    EXPECT_EQ(truth, -7);
    Cst_FailAllocationsAfter(-1);
    EXPECT_EQ(Truth(3), 1);
}

TEST_F(EvalTest, TheTriggerCheckLooksForTheChangedControlInTheConditions) {
    Rules("rule force item=DoubleSides\n when Copies = 1\nend\n");
    INT copies = 1;
    Bind("Copies", &copies, 1);
    INT truth = 0, first = -1;
    EXPECT_EQ(Cst_EvalRule(100, 1011, 0, 1, TRUE, &first, &truth), CST_EVALUATED);
    EXPECT_EQ(first, Row("Copies"));
    EXPECT_EQ(Cst_EvalRule(100, 1014, 0, 1, TRUE, nullptr, &truth), CST_NOT_CONCERNED); // Collate
    EXPECT_EQ(Cst_EvalRule(999, 1011, 0, 1, TRUE, nullptr, &truth), 0xFFFFu);           // no such dialog
    EXPECT_EQ(Cst_FindChangedItem(200, 1011), static_cast<DWORD>(Row("Copies")));
}

TEST_F(EvalTest, MalformedTokenListsAreNeverEvaluated) {
    Build();
    PCSTFILEHEADER h = Cst_GetFileHeader();
    Cst_LoadRuleFileFrom(testkit::WinPath(std::string(CST_TEST_DATA) + "/BAD_TOKENS_C.XPD").c_str(), h);
    ASSERT_EQ(Cst_BuildRuleIndex(Cst_GetRules(), static_cast<DWORD>(h->nRules), table_, dc_.get()), 1);
    INT results[4] = {1, 1, 1, 1};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(Cst_EvalRule(100, 0, i, 1, FALSE, nullptr, nullptr), 0xFFFFu) << i;
        EXPECT_EQ(Cst_EvalPostfix(&Cst_GetRules()[i], results), 0) << i;
    }
    EXPECT_EQ(Cst_EvalPostfix(&Cst_GetRules()[3], results), 1);
}

} // namespace

namespace {

// The hint lists of the dialogs: a tip rule that fired gives every dialog of its item each action's argument
// once, at most 100 numbers; the reset empties the lists and keeps the blocks.
TEST_F(EvalTest, TipRulesFillTheHintListsOfTheItemsDialogs) {
    Rules("rule tip item=Copies\n when Copies = 2\n gate\n tip 5\n tip 7\n tip 5\nend\n");
    AllocHintBlocks();
    INT r = Row("Copies");
    ASSERT_GE(r, 0);
    PCSTITEM p = Rows();
    DWORD ids[CST_MAX_IDS];
    memcpy(ids, p[r].adwDialogIds, sizeof(ids));
    memset(p[r].adwDialogIds, 0, sizeof(ids));
    p[r].adwDialogIds[0] = 100;
    p[r].adwDialogIds[1] = 200;
    p[r].adwDialogIds[3] = 101; // after the end of the list
    auto hints = [](INT dialog) {
        std::vector<INT> out;
        for (PHINTDLGINFO h = GetHintDlgInfoTable(); h->nDialogId != 0; h++)
            if (h->nDialogId == dialog) {
                INT* pn = static_cast<INT*>(GlobalLock(h->hHintList));
                out.assign(pn, pn + h->nHintCount);
                GlobalUnlock(h->hHintList);
                if (h->bHasHints == 0)
                    out.push_back(-1);
            }
        return out;
    };
    Cst_AddDialogHints(nullptr, 0, r, 0); // not fired
    Cst_AddDialogHints(nullptr, 0, -1, 1);
    EXPECT_EQ(hints(100), std::vector<INT>({-1}));
    Cst_AddDialogHints(nullptr, 0, r, 1);
    Cst_AddDialogHints(nullptr, 0, r, 1);
    // The gate's argument counts as well.
    const std::vector<INT> want = {Cst_GetRules()[0].pActions[0].nArg, 5, 7};
    EXPECT_EQ(hints(100), want);
    EXPECT_EQ(hints(200), want);
    EXPECT_EQ(hints(101), std::vector<INT>({-1}));
    // A full list takes no more.
    PHINTDLGINFO h100 = GetHintDlgInfoTable();
    while (h100->nDialogId != 100)
        h100++;
    h100->nHintCount = HINTLIST_MAX;
    Cst_AddDialogHints(nullptr, 0, r, 1);
    EXPECT_EQ(h100->nHintCount, (INT)HINTLIST_MAX);
    Cst_ResetDialogHints();
    EXPECT_EQ(hints(100), std::vector<INT>({-1}));
    EXPECT_NE(h100->hHintList, nullptr);
    memcpy(p[r].adwDialogIds, ids, sizeof(ids));
    FreeHintBlocks();
}

} // namespace

namespace {

INT_PTR CALLBACK TipDialog(HWND, UINT msg, WPARAM, LPARAM) {
    return msg == WM_INITDIALOG ? TRUE : FALSE;
}

// The tips of the table rules on a dialog with the Copies edit (1011, stop icon 2260) and the job offset
// check box (1018): the icon's text starts with the header entry, each tip once per row; a kind-1025 rule
// gives none; an excluding rule's tip goes to the hint of the option it marked.
TEST_F(EvalTest, TableRuleTipsFillTheStopIconsAndTheOptionHints) {
    Rules("rule force item=Copies target=Copies:3\n when JobOffset = JobOffsetON\n tip 5\nend\n"
          "rule force item=Copies target=Copies:3\n when JobOffset = JobOffsetON\n tip 5\n tip 6\nend\n"
          "rule force item=Copies target=Copies:3\n when JobOffset = JobOffsetOFF\n tip 7\nend\n"
          "rule exclude item=JobOffset:JobOffsetOFF target=JobOffset:JobOffsetOFF\n when Copies = 3\n tip "
          "8\nend\n"
          "rule keep item=Copies target=Copies:1\n when JobOffset = JobOffsetON\n tip 9\nend\n");
    ASSERT_TRUE(AllocToolChipStrTable());
    LPWSTR t = static_cast<LPWSTR>(GlobalLock(GetToolChipStrTable()));
    for (UINT n = 1; n < 10; n++) {
        std::u16string s = W(n == 1 ? "Stopped:\\n" : "T" + std::to_string(n));
        std::copy(s.begin(), s.end(), reinterpret_cast<char16_t*>(t + n * MSGSTR_CHARS));
    }
    GlobalUnlock(GetToolChipStrTable());
    testkit::Ui ui([](const std::string& s) { ADD_FAILURE() << s; });
    std::vector<WORD> tmpl = {LOWORD(WS_POPUP), HIWORD(WS_POPUP), 0, 0, 3, 0, 0, 200, 100, 0, 0, 0};
    auto item = [&](WORD id, WORD cls, DWORD style, short y) {
        if (tmpl.size() % 2 != 0)
            tmpl.push_back(0);
        std::vector<WORD> w = {LOWORD(style | WS_CHILD | WS_VISIBLE),
                               HIWORD(style | WS_CHILD | WS_VISIBLE),
                               0,
                               0,
                               10,
                               static_cast<WORD>(y),
                               60,
                               12,
                               id,
                               0xFFFF,
                               cls,
                               0,
                               0};
        tmpl.insert(tmpl.end(), w.begin(), w.end());
    };
    item(1011, 0x0081, WS_BORDER, 10);
    item(1018, 0x0080, BS_AUTOCHECKBOX, 30);
    item(2260, 0x0082, 0, 50);
    HWND dlg = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(tmpl.data()), nullptr,
                                          TipDialog, 0);
    ASSERT_NE(dlg, nullptr);
    SetWindowLongPtrW(dlg, GWLP_ID, 100);
    Cst_GetSheet()->dwDialogId = 100;
    Cst_GetContext()->nOptionIndex = -1;
    PSTOPICONINFO icon = UiGetStopIconTable();
    while (icon->dwCtrlId != 2260)
        icon++;
    lstrcpyW(icon->szText, u"old");
    BYTE collate = 0;
    SHORT copies = 3;
    BindCopiesWithJobOffsetOn(&collate, &copies);
    EXPECT_EQ(Cst_EvaluateRules(dlg, 0, FALSE, FALSE, FALSE), 199u);
    EXPECT_EQ(icon->dwShow, 1u);
    EXPECT_EQ(testkit::U8(icon->szText), "Stopped: \nT5\r\nT6");
    EXPECT_EQ(icon->dwFlags & 1u, 1u);
    // Collate off: the option hint of the excluded option, and the icon shows the third rule's tip alone.
    collate = static_cast<BYTE>(
        Cst_GetOptionValue(Row("JobOffset"), Cst_FindOptionIndex(u"JobOffsetOFF", Row("JobOffset"))));
    EXPECT_EQ(Cst_EvaluateRules(dlg, 0, FALSE, FALSE, FALSE), 199u);
    EXPECT_EQ(testkit::U8(icon->szText), "Stopped: \nT7");
    const INT off = collate;
    LPWSTR hint = UiOptHintFind(1018, off);
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(testkit::U8(hint), "T8");
    // No rule holds: the icon is hidden and its text empty.
    copies = 1;
    collate = 99;
    EXPECT_EQ(Cst_EvaluateRules(dlg, 0, FALSE, FALSE, FALSE), 199u);
    EXPECT_EQ(icon->dwShow, 0u);
    EXPECT_EQ(icon->szText[0], 0);
    EXPECT_EQ(UiOptHintFind(1018, off), nullptr);
    DestroyWindow(dlg);
    UiOptHintFreeAll();
    FreeToolChipStrTable();
}

} // namespace

namespace {

// The pages route the drawing of their icons to the icon table.
INT_PTR CALLBACK IconDialog(HWND dlg, UINT msg, WPARAM, LPARAM lParam) {
    if (msg == WM_DRAWITEM) {
        auto dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        ReqDrawStopInfoIcon(dlg, static_cast<INT>(dis->CtlID), dis, UiGetStopIconTable());
        return TRUE;
    }
    return msg == WM_INITDIALOG ? TRUE : FALSE;
}

// A dialog of the Copies edit (1011) with its stop icon 2260 and the icon 1115 that no rule stops, at
// WM_INITDIALOG: the icons get their tooltips and places, the run shows the stopped icon with its tip and
// hides the other. The image library draws the balloons.
TEST_F(EvalTest, StoppedIconsShowTheirReasonsInTheirTooltips) {
    Rules("rule force item=Copies target=Copies:3\n when JobOffset = JobOffsetON\n change 2\n tip 5\n tip "
          "6\nend\n");
    ASSERT_TRUE(AllocToolChipStrTable());
    LPWSTR t = static_cast<LPWSTR>(GlobalLock(GetToolChipStrTable()));
    for (UINT n : {1u, 5u, 6u}) {
        std::u16string s = n == 1 ? u"Not available:\\nthe reasons" : W("Reason " + std::to_string(n));
        std::copy(s.begin(), s.end(), reinterpret_cast<char16_t*>(t + n * MSGSTR_CHARS));
    }
    GlobalUnlock(GetToolChipStrTable());
    HMODULE images = LoadLibraryW(testkit::WinPath(std::string(CST_DRIVER_DIR) + "/WDRX7T_R.DLL").c_str());
    ASSERT_NE(images, nullptr);
    SetImgResInst(images);
    testkit::Ui ui([](const std::string& s) { ADD_FAILURE() << s; });
    const DWORD style = WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_SETFONT;
    std::vector<WORD> tmpl = {LOWORD(style), HIWORD(style), 0, 0, 4, 10, 10, 160, 70, 0, 0, 0, 8};
    for (char16_t c : std::u16string(u"MS Shell Dlg"))
        tmpl.push_back(c);
    tmpl.push_back(0);
    auto item = [&](WORD id, WORD cls, DWORD st, short x, short y, short cx, short cy) {
        while (tmpl.size() % 2 != 0)
            tmpl.push_back(0);
        std::vector<WORD> w = {LOWORD(st | WS_CHILD | WS_VISIBLE),
                               HIWORD(st | WS_CHILD | WS_VISIBLE),
                               0,
                               0,
                               static_cast<WORD>(x),
                               static_cast<WORD>(y),
                               static_cast<WORD>(cx),
                               static_cast<WORD>(cy),
                               id,
                               0xFFFF,
                               cls,
                               0,
                               0};
        tmpl.insert(tmpl.end(), w.begin(), w.end());
    };
    item(1011, 0x0081, WS_BORDER, 10, 10, 60, 12);
    item(2260, 0x0080, BS_OWNERDRAW | BS_NOTIFY, 74, 9, 14, 14);
    item(1018, 0x0080, BS_AUTOCHECKBOX, 10, 36, 60, 12);
    item(1115, 0x0080, BS_OWNERDRAW | BS_NOTIFY, 74, 35, 14, 14);
    HWND dlg = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(tmpl.data()), nullptr,
                                          IconDialog, 0);
    ASSERT_NE(dlg, nullptr);
    Cst_GetSheet()->dwDialogId = 100;
    PSTOPICONINFO table = UiGetStopIconTable();
    auto row = [&](DWORD id) {
        INT k = 0;
        while (table[k].dwCtrlId != id)
            k++;
        return &table[k];
    };
    HWND own = CreateToolWnd(dlg);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(GetWindow(own, GW_OWNER), dlg);
    StoreStopIconRect(dlg, table);
    HWND stopped = GetDlgItem(dlg, 2260), other = GetDlgItem(dlg, 1115);
    ASSERT_NE(row(2260)->hToolTip, nullptr);
    EXPECT_EQ(GetWindow(row(2260)->hToolTip, GW_OWNER), dlg); // a child owns through its top-level window
    EXPECT_EQ(row(1110)->hToolTip, nullptr);                  // not in this dialog
    RECT place{74, 9, 88, 23};
    MapDialogRect(dlg, &place);
    EXPECT_EQ(row(2260)->rcIcon.left, place.left);
    EXPECT_EQ(row(2260)->rcIcon.top, place.top);
    EXPECT_EQ(row(2260)->rcIcon.right, place.right);
    EXPECT_EQ(row(2260)->rcIcon.bottom, place.bottom);

    BYTE collate = 0;
    SHORT copies = 3;
    BindCopiesWithJobOffsetOn(&collate, &copies);
    EXPECT_EQ(Cst_EvaluateRules(dlg, 0, FALSE, FALSE, FALSE), 199u);
    // The stopped icon stands on its place, enabled; the other is shrunk to nothing and disabled, still
    // visible.
    RECT rc{};
    GetWindowRect(stopped, &rc);
    MapWindowPoints(HWND_DESKTOP, dlg, reinterpret_cast<POINT*>(&rc), 2);
    EXPECT_EQ(rc.left, place.left);
    EXPECT_EQ(rc.bottom, place.bottom);
    EXPECT_TRUE(IsWindowEnabled(stopped));
    GetWindowRect(other, &rc);
    EXPECT_EQ(rc.right - rc.left, 0);
    EXPECT_FALSE(IsWindowEnabled(other));
    EXPECT_TRUE(IsWindowVisible(other));
    // The stopped icon's tip: the heading's escape as a blank and a line feed, the reasons joined by CR LF.
    EXPECT_EQ(SendMessageW(row(2260)->hToolTip, TTM_GETMAXTIPWIDTH, 0, 0), 1024);
    EXPECT_EQ(SendMessageW(row(2260)->hToolTip, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), 30000);
    ui.MoveMouse(stopped, POINT{4, 4});
    ui.Advance(20);
    auto shown = testkit::Ui::ShownTooltips();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].tooltip, row(2260)->hToolTip);
    EXPECT_EQ(shown[0].toolWindow, stopped);
    EXPECT_EQ(shown[0].text, u"Not available: \nthe reasonsReason 5\r\nReason 6");
    EXPECT_TRUE(ui.SaveDesktopPng(std::string(CST_TEST_DATA) + "/stop_icons.png"));
    // The balloon is drawn from the icon's top-left corner: where the mask is black the picture covers the
    // face of the dialog, where it is white the face shows through.
    HBITMAP mask = LoadBitmapW(images, MAKEINTRESOURCEW(199));
    HDC memMask = CreateCompatibleDC(nullptr);
    HGDIOBJ oldMask = SelectObject(memMask, mask);
    testkit::Picture got = ui.WindowPicture(dlg);
    const RECT at = testkit::Ui::PictureRect(stopped);
    const COLORREF face = got.At(at.left - 3, at.top + 3);
    int opaque = 0, clear = 0;
    for (int y = 0; y < at.bottom - at.top && y < 22; y++)
        for (int x = 0; x < at.right - at.left && x < 21; x++) {
            const bool covered = GetPixel(memMask, x, y) == RGB(0, 0, 0);
            (covered ? opaque : clear)++;
            if (!covered)
                EXPECT_EQ(got.At(at.left + x, at.top + y), face) << x << "," << y;
            else
                opaque -= got.At(at.left + x, at.top + y) == face ? 1 : 0;
        }
    EXPECT_GT(opaque, 100);
    EXPECT_GT(clear, 20);
    SelectObject(memMask, oldMask);
    DeleteDC(memMask);
    DeleteObject(mask);
    // The hidden icon has its tool with an empty text, and no tip shows once the mouse has left.
    EXPECT_EQ(SendMessageW(row(1115)->hToolTip, TTM_GETTOOLCOUNT, 0, 0), 1);
    EXPECT_EQ(row(1115)->szText[0], 0);
    ui.MoveMouse(dlg, POINT{place.left + 4, place.top + 40});
    ui.Advance(200);
    EXPECT_TRUE(testkit::Ui::ShownTooltips().empty());
    // The next run's reasons replace the tip: the icon keeps one tool.
    t = static_cast<LPWSTR>(GlobalLock(GetToolChipStrTable()));
    std::u16string five = u"Reason five";
    std::copy(five.begin(), five.end() + 1, reinterpret_cast<char16_t*>(t + 5 * MSGSTR_CHARS));
    GlobalUnlock(GetToolChipStrTable());
    EXPECT_EQ(Cst_EvaluateRules(dlg, 0, FALSE, FALSE, FALSE), 199u);
    EXPECT_EQ(SendMessageW(row(2260)->hToolTip, TTM_GETTOOLCOUNT, 0, 0), 1);
    ui.MoveMouse(stopped, POINT{4, 4});
    ui.Advance(20);
    shown = testkit::Ui::ShownTooltips();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, u"Not available: \nthe reasonsReason five\r\nReason 6");

    // A change of the job offset that the user declines (its question answered No) ends the evaluation with
    // 100 before the icons: they and their tips stay as the last evaluation left them, although the
    // reasons' texts changed since.
    ASSERT_TRUE(AllocChgMessageStrTable());
    LPWSTR c = static_cast<LPWSTR>(GlobalLock(GetChgMessageStrTable()));
    for (UINT n : {1u, 2u}) {
        std::u16string q = n == 1 ? u"Change?" : u"Copies become 3";
        std::copy(q.begin(), q.end(), reinterpret_cast<char16_t*>(c + n * MSGSTR_CHARS));
    }
    GlobalUnlock(GetChgMessageStrTable());
    t = static_cast<LPWSTR>(GlobalLock(GetToolChipStrTable()));
    std::u16string later = u"Later reason";
    std::copy(later.begin(), later.end() + 1, reinterpret_cast<char16_t*>(t + 5 * MSGSTR_CHARS));
    GlobalUnlock(GetToolChipStrTable());
    const STOPICONINFO stoppedBefore = *row(2260), otherBefore = *row(1115);
    copies = 5;
    ui.AnswerMessageBoxes({IDNO});
    EXPECT_EQ(Cst_EvaluateRules(dlg, 1018, FALSE, TRUE, TRUE), 100u);
    ASSERT_EQ(ui.MessageBoxes().size(), 1u);
    EXPECT_EQ(copies, 5);
    EXPECT_EQ(memcmp(row(2260), &stoppedBefore, sizeof(STOPICONINFO)), 0);
    EXPECT_EQ(memcmp(row(1115), &otherBefore, sizeof(STOPICONINFO)), 0);
    EXPECT_TRUE(IsWindowEnabled(stopped));
    EXPECT_FALSE(IsWindowEnabled(other));
    ui.MoveMouse(stopped, POINT{4, 4});
    ui.Advance(20);
    shown = testkit::Ui::ShownTooltips();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, u"Not available: \nthe reasonsReason five\r\nReason 6");
    // Answered Yes, the evaluation goes on to the icons with the new reasons.
    ui.AnswerMessageBoxes({IDYES});
    EXPECT_EQ(Cst_EvaluateRules(dlg, 1018, FALSE, TRUE, TRUE), 199u);
    EXPECT_EQ(copies, 3);
    ui.MoveMouse(dlg, POINT{place.left + 4, place.top + 40});
    ui.Advance(200);
    ui.MoveMouse(stopped, POINT{4, 4});
    ui.Advance(20);
    shown = testkit::Ui::ShownTooltips();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, u"Not available: \nthe reasonsLater reason\r\nReason 6");
    FreeChgMessageStrTable();

    // At detach every icon's tooltip window goes.
    HWND tip = row(2260)->hToolTip;
    UiDestroyToolWnds();
    EXPECT_EQ(row(2260)->hToolTip, nullptr);
    EXPECT_FALSE(IsWindow(tip));
    DestroyWindow(own);
    DestroyWindow(dlg);
    SetImgResInst(nullptr);
    FreeLibrary(images);
    UiOptHintFreeAll();
    FreeToolChipStrTable();
}

} // namespace
