// The built-in rules of the engine: the marks they reset and clear (and the ones the table rules decided),
// the option rules that refuse a change with their lead lines, the finishing messages of the binding edges,
// the printer's fixed settings and the controls that move the staple and punch positions.
#include <gtest/gtest.h>

#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <windows.h>

#include "constraints/cstbuiltin.h"
#include "constraints/cstpasses.h"
#include "cst_fixture.hpp"
#include "startup/startup_internal.h"
#include "startup/uniglobals.h"

namespace {

using csttest::List48;
using csttest::W;

// Each test drives the rule functions through a hand-built item table instead of one from
// Cst_BuildItemTable. The rows point at the option lists below, the sheet points at oem_ and dev_,
// and the context and the list of flagged options are shared state of the engine. A test changes
// those settings, calls a rule function, then reads the dwDisabled marks in the lists, the message
// buffer or the row states.
class BuiltinTest : public csttest::CstTest {
protected:
    void SetUp() override {
        CstTest::SetUp();
        ASSERT_TRUE(AllocCstMessageStrTable());
        // Entry 1 and 2 are lead lines "L1" and "L2"; entry n is "Mn".
        LPWSTR t = static_cast<LPWSTR>(GlobalLock(GetCstMessageStrTable()));
        // The copy writes no terminating zero, so it relies on the rest of each entry being zero
        // already. Entry n starts at n * MSGSTR_CHARS; entry 0 is left alone. Entry 72 becomes
        // "M72", which lets an expected text name the message number directly.
        for (UINT n = 1; n < 200; n++) {
            std::u16string s = W((n <= 2 ? "L" : "M") + std::to_string(n));
            std::copy(s.begin(), s.end(), reinterpret_cast<char16_t*>(t + n * MSGSTR_CHARS));
        }
        GlobalUnlock(GetCstMessageStrTable());
        // The order fixes the row numbers that the fixed-settings test uses: DoubleSides is row 0,
        // the two Staple_op rows are 6 and 7. A row inserted before them would shift those
        // indexes.
        AddRow("DoubleSides", &duplex_);
        AddRow("Nup_op", &nup_);
        AddRow("Overlay_Switch", &overlaySwitch_);
        AddRow("CopyProtect_op", &copyProtect_);
        AddRow("Ovl_Pages", &pages_);
        AddRow("OutPaperSize", &outPaper_);
        AddRow("Staple_op", &staple_);
        AddRow("Staple_op", &staple_);
        // The zeroed row with its empty keyword closes the table, so it must stay the last one
        // added.
        rows_.push_back(CSTITEM{});
        // The engine gets the vector's own storage as its table handle. No row may be added after
        // this, since a growing vector would move the rows and leave the engine with a stale
        // pointer. The base TearDown resets the handle, and as table_ stays null it does not try
        // to free this memory.
        Cst_SetEvalItemTable(reinterpret_cast<HGLOBAL>(rows_.data()));
        Cst_ItemTableChanged();
        memset(&oem_, 0, sizeof(oem_));
        memset(&dev_, 0, sizeof(dev_));
        // Automatic scaling is the default of the cases; the word "manualzoom" turns it off.
        oem_.bScaleAuto = 1;
        *Cst_GetSheet() = CSTSHEET{};
        // The sheet holds plain pointers to members of the fixture, so TearDown has to clear them
        // before the fixture is destroyed.
        Cst_GetSheet()->pOemDev = &oem_;
        Cst_GetSheet()->pDevOption = &dev_;
        *Cst_GetContext() = CSTCONTEXT{};
        Cst_GetContext()->nOptionIndex = -1;
        // The flagged options are kept outside the fixture. An entry left by an earlier test would
        // point to an option record that no longer exists and could keep a mark from being reset.
        Cst_FlaggedClear();
    }
    void TearDown() override {
        *Cst_GetSheet() = CSTSHEET{};
        *Cst_GetContext() = CSTCONTEXT{};
        Cst_FlaggedClear();
        FreeCstMessageStrTable();
        CstTest::TearDown();
    }
    // The row starts zeroed, so the copied keyword ends with a zero and the control state starts
    // unlocked. The row borrows the list's storage: the list must outlive the table and must not
    // grow.
    void AddRow(const char* keyword, List48* list) {
        CSTITEM r = {};
        std::u16string s = W(keyword);
        std::copy(s.begin(), s.end(), reinterpret_cast<char16_t*>(r.szKeyword));
        r.pOptionList = list->data();
        // Minus one stands for no forced value, because 0 is a real option value here, as with
        // StapleOff.
        r.nForcedValue = -1;
        rows_.push_back(r);
    }
    // Returns the engine's own record in the list, not a copy, so a test can set dwDisabled
    // through it. Callers use the result without a check and must therefore name a keyword and
    // option that the table holds.
    PCSTOPTIONHEAD Option(const char* keyword, const char* option) {
        return static_cast<PCSTOPTIONHEAD>(Cst_FindOption(W(keyword).c_str(), option));
    }
    bool Marked(const char* keyword, const char* option) { return Option(keyword, option)->dwDisabled != 0; }
    // Leaves out staple_, which no case of the option rules marks or checks.
    void ClearMarks() {
        for (List48* l : {&duplex_, &nup_, &overlaySwitch_, &copyProtect_, &pages_, &outPaper_})
            for (CSTOPTION48& r : l->records)
                r.dwDisabled = 0;
    }
    // Settings words of the cases below.
    void Apply(const std::string& setup) {
        // Words are taken from left to right. For example "raw plugin nup=8 booklet=1" gives
        // bRawOnly 1, bCoreSheet 0, bNup 1 with nNup 8, and fgBookletPrint 1. Nothing is reset
        // here apart from bCoreSheet, so the caller clears the settings first.
        std::istringstream in(setup);
        std::string w;
        CSTCONTEXT& c = *Cst_GetContext();
        CMNDCFEATURE& f = dc_->Feature;
        // A core sheet is the default; it is set before the loop so that the word "plugin" can
        // clear it.
        c.bCoreSheet = 1;
        while (in >> w) {
            size_t eq = w.find('=');
            std::string k = w.substr(0, eq);
            // A word without "=" counts as 1, so "switch=4" yields 4 and "shared" yields 1.
            INT v = eq == std::string::npos ? 1 : std::stoi(w.substr(eq + 1));
            // The shared words are tried first and are used up when known; what remains belongs to
            // this test. A misspelt word ends in the failure at the bottom instead of leaving a
            // case silently without its setting.
            if (csttest::SharedSettingWord(k, v, Machine(), dc_.get(), &oem_, &dev_))
                continue;
            if (k == "raw")
                c.bRawOnly = 1;
            else if (k == "plugin")
                c.bCoreSheet = 0;
            else if (k == "emf")
                c.bEmfSpoolSheet = 1;
            else if (k == "nup")
                oem_.bNup = 1, oem_.nNup = static_cast<BYTE>(v);
            else if (k == "duplex")
                oem_.nDuplex = static_cast<BYTE>(v);
            else if (k == "manualzoom")
                oem_.bScaleAuto = 0;
            else if (k == "booklet")
                f.fgBookletPrint = v;
            else if (k == "poster")
                f.fgPoster = 1;
            else if (k == "soft2")
                f.nSoftOverlay_DlgType = 2;
            else if (k == "2p")
                oem_.bEnable2p = 1;
            else if (k == "ovlpages")
                oem_.nOverlay = static_cast<BYTE>(v);
            else if (k == "cpcolor")
                oem_.nCPE_CP_Color = static_cast<SHORT>(v);
            else if (k == "folder")
                dev_.nSharedFolderAccess = v;
            else if (k == "shared")
                dev_.nOverlayShared = 1;
            else
                ADD_FAILURE() << "unknown word " << w;
        }
    }
    std::vector<CSTITEM> rows_;
    // The numbers are the values stored in the settings: "duplex=3" selects Booklet and "nup=7"
    // selects 2x2. The rules mark options by name, and the option "1" of Nup_op is expected to
    // stay unmarked in every case.
    List48 duplex_{{"Simplex", 1}, {"Duplex", 2}, {"Booklet", 3}};
    List48 nup_{{"1", 1}, {"2x2", 7}, {"3x3", 8}, {"4x4", 9}};
    List48 overlaySwitch_{{"Ovl_Host_Create", 1}, {"Ovl_Host_Print", 2}};
    List48 copyProtect_{{"CP_PasswordCopy", 2}};
    List48 pages_{{"Ovl_FirstPage", 0}, {"Ovl_EvenPage", 1}, {"Ovl_OddPage", 3}, {"Ovl_FirstPageOnly", 4}};
    List48 outPaper_{{"UsePaperSize", 357}, {"PaperSizeTwice", 358}};
    // The value 0 equals the staple field's starting value in the fixed-settings test, which shows
    // that a row is locked even when forcing changes nothing.
    List48 staple_{{"StapleOff", 0}};
    OEMDEV oem_;
    DEVOPTION dev_;
};

struct OptionRuleCase {
    const char* setup;
    // The id of the changed control, handed to the rule check. It selects which messages can
    // appear: the same kind of conflict is tried under 1025 for page layout and under 1286 for
    // duplex.
    DWORD ctrl;
    // With FALSE no text is added and the result is FALSE, yet the marks are still set.
    BOOL collect;
    const char* before; // text already in the buffer
    const char* text;   // lines joined by "|"
    // The list is complete: an option of the checked keywords that is not named here must be
    // unmarked.
    const char* marks;  // "Keyword:Option" words
};

// Many neighbouring rows differ in one word, to show which condition decides. Without "splwow" the
// host overlay case gives no message and no marks. With "folder=17" the shared overlay switch
// passes, while "folder=1" is refused with L2 and M149. In general an empty buffer gets a lead
// line before the message, and a filled one gets the message alone.
const OptionRuleCase kOptionRules[] = {
    // A UI-core sheet on a raw-only printer: rule 2 is for plug-in sheets; rule 3 holds with manual zoom.
    {"raw nup=7 manualzoom poster booklet=1", 1025, TRUE, "", "L1|M72", "Nup_op:2x2 Nup_op:3x3 Nup_op:4x4"},
    {"raw nup=7 booklet=1", 1025, TRUE, "", "", ""},
    {"raw plugin nup=8 booklet=1", 1025, TRUE, "", "L1|M71",
     "DoubleSides:Booklet Nup_op:2x2 Nup_op:3x3 Nup_op:4x4"},
    {"raw plugin nup=8 booklet=1", 1025, FALSE, "", "",
     "DoubleSides:Booklet Nup_op:2x2 Nup_op:3x3 Nup_op:4x4"},
    // Not a poster layout: no message, the poster options marked all the same.
    {"nup=6 manualzoom poster", 1025, TRUE, "", "", "Nup_op:2x2 Nup_op:3x3 Nup_op:4x4"},
    // Rule 2 asks for exactly 1 on a raw-only printer, but marks with any booklet setting.
    {"raw plugin duplex=3 booklet=2", 1286, TRUE, "", "",
     "DoubleSides:Booklet Nup_op:2x2 Nup_op:3x3 Nup_op:4x4"},
    {"plugin duplex=4 booklet=1", 1286, TRUE, "", "L1|M70",
     "DoubleSides:Booklet Nup_op:2x2 Nup_op:3x3 Nup_op:4x4"},
    {"plugin emf manualzoom duplex=3 booklet=2", 1286, TRUE, "", "L1|M72",
     "DoubleSides:Booklet Nup_op:2x2 Nup_op:3x3 Nup_op:4x4"},
    {"plugin emf duplex=3 booklet=2", 1286, TRUE, "", "", ""},
    {"emf duplex=3 booklet=2", 1286, TRUE, "T", "T", ""}, // core sheets: no lead line into a full buffer
    // Host overlays under the 32-bit printing host.
    {"ovl2 conn femf demf splwow switch=1 folder=17", 3104, TRUE, "", "L1|M141",
     "Overlay_Switch:Ovl_Host_Create Overlay_Switch:Ovl_Host_Print"},
    {"ovl2 conn femf demf splwow switch=2 folder=17", 3104, TRUE, "", "L1|M141",
     "Overlay_Switch:Ovl_Host_Create Overlay_Switch:Ovl_Host_Print"},
    {"ovl2 conn femf demf switch=1 folder=17", 3104, TRUE, "", "", ""},
    {"ovl2 vista conn splwow wmk switch=2 folder=17", 3104, TRUE, "", "L1|M142",
     "Overlay_Switch:Ovl_Host_Print"},
    {"ovl2 vista conn splwow sep switch=2 folder=17", 3104, TRUE, "T", "T|M144",
     "Overlay_Switch:Ovl_Host_Print"},
    {"vista conn splwow sep switch=2 folder=17", 3104, TRUE, "", "", ""},
    // Password copy protection.
    {"conn femf demf splwow cp=2 cpon cpop=2", 3175, TRUE, "", "L1|M141", "CopyProtect_op:CP_PasswordCopy"},
    {"conn femf demf splwow cp=2 cpop=2", 3175, TRUE, "", "", ""},
    // Two-page overlay.
    {"soft2 2p ovlpages=1", 1272, TRUE, "", "L1|M145", ""},
    {"soft2 2p ovlpages=2", 1272, TRUE, "", "", ""},
    // Large custom paper: entry 2 whatever the buffer holds.
    {"large out=357", 1040, TRUE, "T", "T|L2|M146", "OutPaperSize:UsePaperSize OutPaperSize:PaperSizeTwice"},
    {"large out=357", 1000, TRUE, "", "", "OutPaperSize:UsePaperSize OutPaperSize:PaperSizeTwice"},
    // Copy-protect colour: entry 1 whatever the buffer holds.
    {"cp=256 color=2 cpcolor=0", 2157, TRUE, "T", "T|L1|M147", ""},
    {"cp=256 color=2 cpcolor=1", 2157, TRUE, "", "", ""},
    // The overlay switch set to the shared forms: entry 2 before message 149.
    {"switch=4 shared folder=17", 3104, TRUE, "", "", ""},
    {"switch=4 shared folder=1", 3104, TRUE, "", "L2|M149", ""},
    {"switch=4", 3104, TRUE, "", "L1|M148", ""},
    {"switch=4 shared folder=1", 3104, FALSE, "", "", ""},
};

TEST_F(BuiltinTest, OptionRulesRefuseChangesAndMarkWhatTheyExclude) {
    for (const OptionRuleCase& c : kOptionRules) {
        SCOPED_TRACE(std::string(c.setup) + " control " + std::to_string(c.ctrl));
        // All rows run within one fixture, so SetUp does not run between them and each row must
        // start from cleared settings.
        memset(&oem_, 0, sizeof(oem_));
        memset(&dev_, 0, sizeof(dev_));
        oem_.bScaleAuto = 1;
        // Clears the feature flags only. The paper limits written by the word "large" lie outside
        // Feature and stay, but its switch fgUseLargeCustomPaper is cleared here.
        dc_->Feature = CMNDCFEATURE{};
        *Cst_GetContext() = CSTCONTEXT{};
        // The word "splwow" sets the process image in the test machine, outside the structures
        // cleared above. Without this line the later row that lacks "splwow" would still see the
        // 32-bit printing host.
        Machine().Unset("image");
        ClearMarks();
        Apply(c.setup);
        CSTCOLLECTION buffer;
        Cst_CollectionReset(&buffer);
        std::u16string before = W(c.before);
        // Copies no terminating zero, so the buffer has to be reset before the text goes in.
        std::copy(before.begin(), before.end(), reinterpret_cast<char16_t*>(buffer.szText));
        BOOL result = Cst_CheckBuiltinOptionRules(nullptr, c.ctrl, c.collect, &buffer);
        std::string expected = c.text;
        // Each "|" becomes a line break: "T|L2|M146" is compared as three lines. The replacement
        // contains no "|", so the loop ends.
        for (size_t at; (at = expected.find('|')) != std::string::npos;)
            expected.replace(at, 1, "\r\n");
        EXPECT_EQ(testkit::U8(buffer.szText), expected);
        // The result must be TRUE exactly when text was added. "T" growing to "T" and M144 gives
        // TRUE; "T" left as it was gives FALSE, although the buffer is not empty.
        EXPECT_EQ(result != FALSE, expected != c.before);
        std::istringstream want(c.marks);
        std::vector<std::string> wanted;
        for (std::string m; want >> m;)
            wanted.push_back(m);
        for (auto [kw, list] :
             std::vector<std::pair<const char*, List48*>>{{"DoubleSides", &duplex_},
                                                          {"Nup_op", &nup_},
                                                          {"Overlay_Switch", &overlaySwitch_},
                                                          {"CopyProtect_op", &copyProtect_},
                                                          {"OutPaperSize", &outPaper_}})
            for (const CSTOPTION48& r : list->records) {
                // The record with the empty key closes the list and is no option.
                if (r.szKey[0] == 0)
                    continue;
                std::string name = std::string(kw) + ":" + r.szKey;
                // Compared in both directions, so a missing mark and a surplus mark both fail.
                bool want = std::find(wanted.begin(), wanted.end(), name) != wanted.end();
                EXPECT_EQ(r.dwDisabled != 0, want) << name;
            }
    }
}

TEST_F(BuiltinTest, BuiltInMarksAreResetUnlessATableRuleDecidedThem) {
    // Other overlay dialog types leave the overlay switch alone.
    Option("Overlay_Switch", "Ovl_Host_Print")->dwDisabled = 1;
    Option("CopyProtect_op", "CP_PasswordCopy")->dwDisabled = 1;
    // The description is still zeroed here, so neither the overlay dialog type nor the copy
    // protection asks for a reset and both marks survive.
    Cst_ResetBuiltinMarks(nullptr);
    EXPECT_TRUE(Marked("Overlay_Switch", "Ovl_Host_Print"));
    EXPECT_TRUE(Marked("CopyProtect_op", "CP_PasswordCopy"));
    dc_->Feature.nOverlay_DlgType = 2;
    dc_->Feature.nCopyProtect = 2;
    Option("Overlay_Switch", "Ovl_Host_Create")->dwDisabled = 1;
    // Being in the flagged list is what protects a mark. Ovl_Host_Print is marked as well but not
    // listed, so the next reset clears that one alone.
    ASSERT_TRUE(Cst_FlaggedAdd(Option("Overlay_Switch", "Ovl_Host_Create")));
    Cst_ResetBuiltinMarks(nullptr);
    EXPECT_TRUE(Marked("Overlay_Switch", "Ovl_Host_Create")); // a table rule decided it
    EXPECT_FALSE(Marked("Overlay_Switch", "Ovl_Host_Print"));
    EXPECT_FALSE(Marked("CopyProtect_op", "CP_PasswordCopy"));
    // A full evaluation empties the list first, then the reset clears it.
    Cst_FlaggedClear();
    // The mark itself has not changed since the last reset; only the list is empty now, and that
    // is enough for it to be cleared.
    Cst_ResetBuiltinMarks(nullptr);
    EXPECT_FALSE(Marked("Overlay_Switch", "Ovl_Host_Create"));
    // Booklet and poster marks are cleared whoever decided them.
    Option("DoubleSides", "Booklet")->dwDisabled = 1;
    Option("Nup_op", "3x3")->dwDisabled = 1;
    // Put into the list on purpose: this clearing ignores it, unlike the reset above. The entry
    // stays and is needed again further down.
    Cst_FlaggedAdd(Option("Nup_op", "3x3"));
    Cst_ClearBookletPosterMarks();
    EXPECT_FALSE(Marked("DoubleSides", "Booklet"));
    EXPECT_FALSE(Marked("Nup_op", "3x3"));
    // Setting and clearing one option.
    EXPECT_EQ(Cst_SetOptionDisabled(u"Nup_op", "2x2", 1), 1);
    EXPECT_TRUE(Marked("Nup_op", "2x2"));
    // Returns 0 although the mark was cleared. The result is 1 only for the mark set above; a
    // cleared mark, a protected mark and an unknown name all give 0, so it cannot tell them apart.
    EXPECT_EQ(Cst_SetOptionDisabled(u"Nup_op", "2x2", 0), 0);
    EXPECT_FALSE(Marked("Nup_op", "2x2"));
    Option("Nup_op", "3x3")->dwDisabled = 1;
    // 3x3 is still in the flagged list from the step before the booklet and poster clearing, so
    // its mark is kept.
    EXPECT_EQ(Cst_SetOptionDisabled(u"Nup_op", "3x3", 0), 0);
    EXPECT_TRUE(Marked("Nup_op", "3x3"));
    // An unknown option, and below it an unknown keyword, give 0 even when a mark is asked for.
    EXPECT_EQ(Cst_SetOptionDisabled(u"Nup_op", "5x5", 1), 0);
    EXPECT_EQ(Cst_SetOptionDisabled(u"Zoom", "2x2", 1), 0);
}

TEST_F(BuiltinTest, OverlayPageChoicesFollowTheSecondPage) {
    EXPECT_EQ(Cst_SetOverlayPageMarks(nullptr, 0), 0);
    dc_->Feature.nSoftOverlay_DlgType = 2;
    oem_.bEnable2p = 1;
    // With the soft overlay dialog type 2 and the second page enabled, all four page choices are
    // marked and the result is 1.
    EXPECT_EQ(Cst_SetOverlayPageMarks(nullptr, 0), 1);
    for (const char* o : {"Ovl_FirstPage", "Ovl_EvenPage", "Ovl_OddPage", "Ovl_FirstPageOnly"})
        EXPECT_TRUE(Marked("Ovl_Pages", o)) << o;
    Cst_FlaggedAdd(Option("Ovl_Pages", "Ovl_OddPage"));
    oem_.bEnable2p = 0;
    // Turning the second page off removes the marks again, except on Ovl_OddPage, which was
    // flagged as decided by a table rule in between.
    EXPECT_EQ(Cst_SetOverlayPageMarks(nullptr, 0), 0);
    EXPECT_FALSE(Marked("Ovl_Pages", "Ovl_FirstPage"));
    EXPECT_TRUE(Marked("Ovl_Pages", "Ovl_OddPage"));
}

TEST_F(BuiltinTest, StapleAndPunchTipsReadTheConflictRecordOfTheEdge) {
    // Three records for two staple positions: the zeroed third one closes the list, which the
    // lookup of the unknown id 9 depends on.
    std::vector<CMNDCFINISHOPTION> staples(3, CMNDCFINISHOPTION{});
    lstrcpyA(staples[0].head.szKey, "OneStapleLeftTop");
    staples[0].head.nId = 4;
    // The record index is the edge minus 15, and the second number is the tip: edge 15 reads
    // aBind[0] and gives 80, edge 17 reads aBind[2] and gives 82. Edge 16 meets an empty record
    // and edge 14 lies below the range, so both give 0.
    staples[0].aBind[0] = {1, 80, 0, 20};
    staples[0].aBind[2] = {1, 82, 0, 22};
    lstrcpyA(staples[1].head.szKey, "TwoStaplesLeft");
    staples[1].head.nId = 7; // its records stay empty: no conflict on any edge
    dc_->pStaple = staples.data();
    // Punch positions use the same record layout, so one list serves both lookups.
    dc_->pHolePunch = staples.data();
    EXPECT_EQ(Cst_GetStapleTip(dc_.get(), 4, 15), 80u);
    EXPECT_EQ(Cst_GetStapleTip(dc_.get(), 4, 17), 82u);
    EXPECT_EQ(Cst_GetStapleTip(dc_.get(), 4, 16), 0u);
    EXPECT_EQ(Cst_GetStapleTip(dc_.get(), 4, 14), 0u);
    EXPECT_EQ(Cst_GetStapleTip(dc_.get(), 7, 15), 0u);
    EXPECT_EQ(Cst_GetStapleTip(dc_.get(), 9, 15), 0u);
    EXPECT_EQ(Cst_GetPunchTip(dc_.get(), 4, 17), 82u);
    EXPECT_EQ(Cst_GetPunchTip(nullptr, 4, 17), 0u);
    // Without a table or a buffer the finishing check says nothing.
    CSTCOLLECTION b = {};
    EXPECT_EQ(Cst_CheckFinishingOption(nullptr, &oem_, 1047, nullptr, &b, &dev_), 0);
    EXPECT_EQ(Cst_CheckFinishingOption(nullptr, &oem_, 1047, u"", nullptr, &dev_), 0);
    // The list is local to this test while the description lives on until TearDown, so the
    // pointers must not remain.
    dc_->pStaple = nullptr;
    dc_->pHolePunch = nullptr;
}

TEST_F(BuiltinTest, ControlsThatMoveStaplesOnlyWithoutTheBindingEdgeFeature) {
    for (DWORD id : {1000u, 1020u, 1023u, 1025u, 1040u, 1046u, 1296u, 1779u}) {
        EXPECT_EQ(Cst_IsBindingDependentControl(dc_.get(), id), 1) << id;
        EXPECT_TRUE(Cst_IsSecurePrintControl(id)) << id;
    }
    // 1286 separates the two checks: it counts for secure print but does not depend on the binding
    // edge.
    EXPECT_EQ(Cst_IsBindingDependentControl(dc_.get(), 1286), 0);
    EXPECT_TRUE(Cst_IsSecurePrintControl(1286));
    EXPECT_FALSE(Cst_IsSecurePrintControl(1047));
    dc_->Feature.fgBindingEdge = 1;
    EXPECT_EQ(Cst_IsBindingDependentControl(dc_.get(), 1025), 0);
    // This check takes no description as argument, yet it follows the flag just set in dc_,
    // because the base SetUp registered dc_ with SetCmnDcData. 1025 drops out with the binding
    // edge feature, while 1000 stays.
    EXPECT_FALSE(Cst_IsSecurePrintControl(1025));
    EXPECT_TRUE(Cst_IsSecurePrintControl(1000));
}

TEST_F(BuiltinTest, FixedSettingsAreForcedInFullEvaluationsAndLockedInEvery) {
    // Two radio rows of one feature and the staple row.
    rows_[0].szSecondKeyword[0] = u'x';
    rows_[0].dwCtrlType = CST_CTRL_RADIO;
    // Copied after row 0 got its second keyword and radio type, so both rows describe the same
    // feature and share one option list. This replaces the second staple row.
    rows_[7] = rows_[0];
    INT duplex = 1, staple = 0;
    rows_[0].pField = rows_[7].pField = &duplex;
    // Width kind 1 goes with the INT fields of this test; a kind that does not match the field
    // would read or write the wrong number of bytes.
    rows_[0].dwWidthKind = rows_[7].dwWidthKind = 1;
    rows_[6].pField = &staple;
    rows_[6].dwWidthKind = 1;
    // The rows were edited in place after SetUp handed over the table, so the engine has to be
    // told again.
    Cst_ItemTableChanged();
    FIXSETTING fix = {};
    fix.dwCount = 0;
    // Written in lower case on purpose: it must still match the row keyword "DoubleSides".
    lstrcpyA(fix.Pairs[0].szKey, "doublesides");
    lstrcpyA(fix.Pairs[0].szValue, "Duplex");
    lstrcpyA(fix.Pairs[1].szKey, "Staple_op");
    lstrcpyA(fix.Pairs[1].szValue, "StapleOff");
    Cst_GetContext()->pFixSettings = &fix;
    Cst_ApplyFixedSettings(nullptr, 0);
    Cst_LockFixedSettings(nullptr, 0);
    EXPECT_EQ(duplex, 1); // count 0: nothing
    EXPECT_EQ(rows_[0].dwCtrlState, 0u);
    // The pairs were filled in from the start; the count alone decides how many apply. Now
    // "Duplex" resolves to its value 2 and replaces the 1 in the field.
    fix.dwCount = 2;
    Cst_ApplyFixedSettings(nullptr, 0);
    EXPECT_EQ(duplex, 2);
    EXPECT_EQ(rows_[0].dwCtrlState, 0u); // forcing does not lock
    // A changed control is given instead of 0: locking also works in a partial evaluation and
    // reaches both radio rows of the feature.
    Cst_LockFixedSettings(nullptr, 1047);
    EXPECT_EQ(rows_[0].dwCtrlState, 1u);
    EXPECT_EQ(rows_[7].dwCtrlState, 1u);
    EXPECT_EQ(rows_[6].dwCtrlState, 1u); // its value was already there: locked all the same
    EXPECT_EQ(staple, 0);
    // A value no option has: no effect.
    lstrcpyA(fix.Pairs[0].szValue, "Triple");
    duplex = 1;
    // Undoes the locks of the previous step, so that a lock found below could come only from the
    // unknown value.
    rows_[0].dwCtrlState = rows_[7].dwCtrlState = 0;
    Cst_ApplyFixedSettings(nullptr, 0);
    Cst_LockFixedSettings(nullptr, 0);
    EXPECT_EQ(duplex, 1);
    EXPECT_EQ(rows_[0].dwCtrlState, 0u);
    Cst_GetContext()->pFixSettings = nullptr;
}

} // namespace
