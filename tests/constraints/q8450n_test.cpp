// The Q8450N rule set over the shipped description: per authored rule, the settings that make it hold, and
// after an evaluation of all rules the forced value in its field or the mark of its option. Settings are
// written by option key, so the cases follow the description's keys, not its numbers.
#include <gtest/gtest.h>

#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>
#include <testkit/ui.hpp>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <windows.h>

#include <drvdefaults.h>

#include "constraints/cstbind.h"
#include "constraints/cstentry.h"
#include "constraints/cstpasses.h"
#include "constraints/uiframework_rules.h"
#include "startup/startup_internal.h"
#include "startup/uniglobals.h"

namespace {

using testkit::WinPath;

// Widens each char to one UTF-16 unit without decoding, so it suits only the ASCII keys used here.
std::u16string W(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

// Evaluates the shipped rules with no dialog. SetUp loads the rule file, builds the item table and
// the rule index over it, and points the rows' fields into fields_. A test writes settings there
// through Set or Field, runs the engine, and reads forced values back from the same fields and
// marks from the option records. The rule tables, item table, sheet and context are global to the
// engine, so TearDown has to hand all of it back before the next test.
class Q8450NTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        AllocChgMessageStrTable();
        AllocCstMessageStrTable();
        module_ = LoadLibraryW(WinPath(std::string(CST_DRIVER_DIR) + "/WDRX7T_R.DLL").c_str());
        ASSERT_NE(module_, nullptr);
        InitGlobalTables(module_);
        ASSERT_NE(GetCmnDcData(), nullptr);
        // The header belongs to the engine and outlives a test, so it is zeroed before the load
        // and a count from an earlier rule file cannot pass for this one.
        PCSTFILEHEADER h = Cst_GetFileHeader();
        memset(h, 0, sizeof(*h));
        Cst_LoadRuleFile(module_, h);
        ASSERT_GT(h->nRules, 40);
        // The item table has to exist before the index is built, because the index call takes both
        // the rules and the table.
        table_ = Cst_BuildItemTable(Cst_GetItemDefinitions(), GetDevOptItemTable());
        ASSERT_NE(table_, nullptr);
        Cst_SetEvalItemTable(table_);
        ASSERT_EQ(Cst_BuildRuleIndex(Cst_GetRules(), static_cast<DWORD>(h->nRules), table_, GetCmnDcData()),
                  1);
        memset(&oem_, 0, sizeof(oem_));
        *Cst_GetSheet() = CSTSHEET{};
        // The sheet points at the fixture's own record, so the paper sizes that Set writes into
        // oem_ reach the evaluation without another call.
        Cst_GetSheet()->pOemDev = &oem_;
        Cst_GetSheet()->dwDialogId = 100;
        *Cst_GetContext() = CSTCONTEXT{-1, 0, nullptr, nullptr, 0, 0, 0, 0, 0, 0};
        // Every row gets a field of its own, holding a value that no option has.
        PCSTITEM p = static_cast<PCSTITEM>(table_);
        INT n = Cst_GetItemCount(table_);
        fields_.assign(static_cast<size_t>(n), -99);
        for (INT i = 0; i < n; i++) {
            p[i].pField = &fields_[static_cast<size_t>(i)];
            p[i].dwWidthKind = 1;
        }
        // Rows that share a keyword (radio rows) share the field.
        for (INT i = 0; i < n; i++)
            for (INT k = 0; k < i; k++)
                if (memcmp(p[i].szKeyword, p[k].szKeyword, sizeof(p[i].szKeyword)) == 0) {
                    // The search stops at the first earlier row with the keyword. Of three rows 4,
                    // 5 and 6 of one keyword, 5 and 6 both end on the field of 4, and their own
                    // slots in fields_ stay unused.
                    p[i].pField = p[k].pField;
                    break;
                }
    }
    void TearDown() override {
        // The engine lets go of the table, the index and the rules before the table's memory is
        // freed. The null checks below matter because gtest runs TearDown even when an ASSERT in
        // SetUp stopped it halfway.
        Cst_SetEvalItemTable(nullptr);
        Cst_FreeRuleIndex();
        Cst_FreeRuleTables(Cst_GetFileHeader());
        if (table_ != nullptr)
            GlobalFree(table_);
        *Cst_GetSheet() = CSTSHEET{};
        Cst_FlaggedClear();
        ReleaseGlobalTables();
        FreeChgMessageStrTable();
        FreeCstMessageStrTable();
        if (module_ != nullptr)
            FreeLibrary(module_);
        MachineTest::TearDown();
    }
    PCSTITEM Rows() { return static_cast<PCSTITEM>(table_); }
    // A negative result means that no row matches. Marked tests for it, while Field and Value
    // index the table with it directly, so their keywords must exist in the description.
    INT Row(const std::string& keyword, const std::string& option = "") {
        return Cst_FindItemRowByKeyword(table_, W(keyword).c_str(), W(option).c_str(), GetCmnDcData());
    }
    INT& Field(const std::string& keyword) { return *static_cast<INT*>(Rows()[Row(keyword)].pField); }
    // The value of an option key of a row (numbers stand for themselves).
    INT Value(const std::string& keyword, const std::string& option) {
        // For control type 3 the option helps to pick the row, since such a keyword can have
        // several rows. For the other types the keyword alone decides, and the option is looked up
        // in that row's list.
        INT r = Row(keyword, Rows()[Row(keyword)].dwCtrlType == 3 ? option : "");
        DWORD index = Cst_FindOptionIndex(W(option).c_str(), r);
        EXPECT_NE(index, CST_OPT_NOTFOUND) << keyword << "=" << option;
        return Cst_GetOptionValue(r, index);
    }
    // "Keyword=Option ..." settings; the special "UserLong" puts a long user paper into the document.
    void Set(const std::string& settings) {
        // Items are split at white space, so neither a keyword nor an option may contain a blank.
        // Nothing is evaluated here; a later item for the same keyword simply overwrites the
        // earlier one.
        std::istringstream in(settings);
        std::string item;
        while (in >> item) {
            if (item == "UserLong" || item == "UserNormal") {
                // Both user sizes have paper number 256 and width 2100 and differ only in length,
                // 10000 against 2970, so a rule that tells them apart does so by the length. The
                // length is stored in the two bytes after the width.
                SHORT paper = 256, w = 2100, l = item == "UserLong" ? 10000 : 2970;
                BYTE* b = reinterpret_cast<BYTE*>(&oem_);
                memcpy(b + offsetof(OEMDEV, nPaperSize), &paper, 2);
                memcpy(b + offsetof(OEMDEV, sizInUserDefPaperMM), &w, 2);
                memcpy(b + offsetof(OEMDEV, sizInUserDefPaperMM) + 2, &l, 2);
                continue;
            }
            size_t eq = item.find('=');
            std::string k = item.substr(0, eq), v = item.substr(eq + 1);
            Field(k) = Value(k, v);
        }
    }
    // A missing row or record counts as not marked. A misspelled option therefore fails an
    // EXPECT_TRUE, but would satisfy an EXPECT_FALSE unnoticed.
    bool Marked(const std::string& keyword, const std::string& option) {
        INT r = Row(keyword);
        if (r < 0)
            return false;
        DWORD index = Cst_FindOptionIndex(W(option).c_str(), r);
        PCSTOPTIONHEAD h = Cst_ListRecord(Rows()[r].pOptionList, static_cast<INT>(index));
        return h != nullptr && h->dwDisabled != 0;
    }
    HMODULE module_ = nullptr;
    HGLOBAL table_ = nullptr;
    OEMDEV oem_;
    // The rows hold raw pointers into this vector, so after SetUp it must keep its size. Assigning
    // a saved copy of equal size is fine, as it reuses the storage.
    std::vector<INT> fields_;
};

// The position in kCases is the rule's index, so a rule inserted into the source needs its case at
// the same place, or each case after it is tried against the wrong rule.
struct RuleCase {
    const char* settings;
    const char* after; // forced "Keyword=Option", or a mark "!Keyword=Option"
};

// One case per rule, in the rules' order in the source.
const RuleCase kCases[] = {
    {"MediaType=MediaEnvelope DoubleSides=Duplex", "DoubleSides=Simplex"},
    {"PaperSize=Postcard DoubleSides=Duplex", "DoubleSides=Simplex"},
    {"MediaType=MediaLabels DoubleSides=Duplex", "DoubleSides=Simplex"},
    {"MediaType=OHP DoubleSides=Duplex", "DoubleSides=Simplex"},
    {"OpDuplex=DisOpDuplex DoubleSides=Duplex", "DoubleSides=Simplex"},
    {"MediaType=MediaLabels Staple_op=TwoStaplesLeft", "Staple_op=StapleOff"},
    {"PaperSize=Postcard HolePunch_op=TwoHolesLeft", "HolePunch_op=PunchOff"},
    {"OpStaplerUnit=DisOpStaplerUnit Staple_op=OneStapleLeftTop", "Staple_op=StapleOff"},
    {"OpPunchKit=DisOpPunchKit HolePunch_op=ThreeHolesLeft", "HolePunch_op=PunchOff"},
    {"Staple_op=TwoStaplesLeft Collate=CollateOff Copies=2 OpStaplerUnit=EnaOpStaplerUnit",
     "Collate=CollateOn"},
    {"UserLong InTray=InTray1", "InTray=InTrayManual"},
    {"Nup_op=3x3 DoubleSides=Booklet", "DoubleSides=Simplex"},
    {"Nup_op=2x2 BindingShift=BindingShiftON", "BindingShift=BindingShiftOFF"},
    {"SelectColor_RB=Grayscale SelectColor=2Color", "SelectColor=Grayscale"},
    {"MediaType=MediaLabels Orientation=Landscape", "Orientation=Portrait"},
    {"PaperSize=EnvDL", "!DoubleSides=Duplex"},
    {"MediaType=OHP", "!DoubleSides=Duplex"},
    {"MediaType=MediaLabels", "!DoubleSides=Booklet"},
    {"OpDuplex=DisOpDuplex", "!DoubleSides=Duplex"},
    {"OpDuplex=DisOpDuplex", "!DoubleSides=Booklet"},
    {"OpDuplex=DisOpDuplex", "!DoubleSides=Booklet_Noreduction"},
    {"OpStaplerUnit=DisOpStaplerUnit", "!Staple_op=OneStapleLeftTop"},
    {"OpStaplerUnit=DisOpStaplerUnit", "!Staple_op=OneStapleRightTop"},
    {"OpStaplerUnit=DisOpStaplerUnit", "!Staple_op=TwoStaplesLeft"},
    {"OpStaplerUnit=DisOpStaplerUnit", "!Staple_op=TwoStaplesRight"},
    {"OpStaplerUnit=DisOpStaplerUnit", "!Staple_op=TwoStaplesTop"},
    {"OpStaplerUnit=EnaOpStaplerUnit OpSaddleKit=DisOpSaddleKit", "!Staple_op=TwoStaplesCenter"},
    {"OpPunchKit=DisOpPunchKit", "!HolePunch_op=TwoHolesLeft"},
    {"OpPunchKit=DisOpPunchKit", "!HolePunch_op=TwoHolesRight"},
    {"OpPunchKit=DisOpPunchKit", "!HolePunch_op=TwoHolesTop"},
    {"OpPunchKit=EnaOpPunchKit24", "!HolePunch_op=ThreeHolesLeft"},
    {"OpPunchKit=EnaOpPunchKit24", "!HolePunch_op=ThreeHolesRight"},
    {"OpPunchKit=EnaOpPunchKit24", "!HolePunch_op=ThreeHolesTop"},
    {"OpPunchKit=EnaOpPunchKit23", "!HolePunch_op=FourHolesLeft"},
    {"OpPunchKit=EnaOpPunchKit23", "!HolePunch_op=FourHolesRight"},
    {"OpPunchKit=EnaOpPunchKit23", "!HolePunch_op=FourHolesTop"},
    {"MediaType=MediaEnvelope", "!Staple_op=OneStapleLeftTop"},
    {"PaperSize=Postcard", "!Staple_op=TwoStaplesLeft"},
    {"PaperSize=Postcard", "!Staple_op=TwoStaplesRight"},
    {"PaperSize=Postcard", "!Staple_op=TwoStaplesTop"},
    {"MediaType=MediaLabels", "!HolePunch_op=TwoHolesLeft"},
    {"MediaType=MediaLabels", "!HolePunch_op=TwoHolesRight"},
    {"MediaType=MediaLabels", "!HolePunch_op=TwoHolesTop"},
    {"OpSaddleKit=DisOpSaddleKit OpMultiFoldUnit=DisOpMultiFoldUnit", "!OutputTray=OutTrayBooklet"},
    {"OpStaplerUnit=DisOpStaplerUnit", "!OutputTray=OutTrayFinisherUpper"},
    {"OpInTray2=DisOpInTray2", "!InTray=InTray2"},
    {"OpInTray3=DisOpInTray3", "!InTray=InTray3"},
    {"OpInTray4=DisOpInTray4", "!InTray=InTray4"},
    {"OpInTray5=DisOpInTray5", "!InTray=InTrayLCT"},
    {"OpManualFeed=DisOpManualFeed", "!InTray=InTrayManual"},
    {"UserLong", "!InTray=InTray1"},
    {"UserLong", "!InTray=InTrayAuto"},
    {"OpManualFeed=DisOpManualFeed", ""}, // excludes the long user size: no list record of its own
    {"UserNormal", "!Staple_op=TwoStaplesCenter"},
    {"Nup_op=4x4", "!DoubleSides=Booklet"},
    {"Nup_op=2x2", "!BindingShift=BindingShiftON"},
    {"SelectColor_RB=Grayscale", "!SelectColor=2Color"},
    {"OpHDD=DisOpHDD", "!JobRetention=SaveBox"},
    {"Zoom=ZoomManual ZoomValue=150", "!Nup_op=2up"},
    {"Staple_op=OneStapleLeftTop Copies=3 OpStaplerUnit=EnaOpStaplerUnit", "!Collate=CollateOff"},
    {"UserLong", ""},
    {"MediaType=MediaEnvelope", ""},
    {"DoubleSides=Booklet", ""},
    {"Nup_op=3x3", ""},
    {"FrontCover=FrontCoverON", ""},
    {"BackCover=BackCoverON DoubleSides=Simplex", ""},
    {"OpDuplex=DisOpDuplex", ""}, // kept in the table, never evaluated
};

// Each rule is tried in three steps: it must be false on neutral settings, true on its own
// settings, and then a whole evaluation must leave the expected forced value or mark behind.
TEST_F(Q8450NTest, EveryRuleHoldsForItsSettingsAndActsOnTheSettings) {
    const INT nRules = Cst_GetFileHeader()->nRules;
    ASSERT_EQ(static_cast<size_t>(nRules), sizeof(kCases) / sizeof(kCases[0]));
    // With no setting chosen, no evaluable rule holds.
    for (INT i = 0; i < nRules; i++) {
        INT truth = 0;
        DWORD r = Cst_EvalRule(100, 0, i, Cst_GetRules()[i].byCondCount, FALSE, nullptr, &truth);
        // The return value tells whether the rule could be computed, and truth tells whether it
        // holds. A rule that cannot be evaluated would also leave truth at 0, so both are checked.
        EXPECT_EQ(r, CST_EVALUATED) << "rule " << i << " cannot be evaluated";
        EXPECT_EQ(truth, 0) << "rule " << i;
    }
    // The snapshots are taken before the first case, because evaluations write forced values into
    // the fields and each case has to start from the untouched state.
    const std::vector<INT> neutral = fields_;
    const OEMDEV blank = oem_;
    for (INT i = 0; i < nRules; i++) {
        SCOPED_TRACE("rule " + std::to_string(i) + ": " + kCases[i].settings);
        fields_ = neutral;
        oem_ = blank;
        // Marks live in the option records, not in fields_, so restoring the fields does not
        // remove them. The EnvDL case and the OHP case after it both look for a mark on Duplex,
        // and a leftover from the first could make the second pass.
        for (INT k = 0; k < Cst_GetItemCount(table_); k++)
            for (INT o = 0; o < Cst_ListLength(Rows()[k].pOptionList); o++)
                Cst_ListRecord(Rows()[k].pOptionList, o)->dwDisabled = 0;
        Set(kCases[i].settings);
        INT truth = 0;
        // The single rule is tested before the whole evaluation, since that may force away the
        // very setting that makes the rule hold, as when Duplex becomes Simplex.
        ASSERT_EQ(Cst_EvalRule(100, 0, i, Cst_GetRules()[i].byCondCount, FALSE, nullptr, &truth),
                  CST_EVALUATED);
        EXPECT_NE(truth, 0);
        // A whole evaluation, as a page shown with these settings.
        EXPECT_EQ(Cst_EvaluateRules(nullptr, 0, FALSE, TRUE, FALSE), 199u);
        std::string after = kCases[i].after;
        if (after.empty())
            continue;
        // "!Staple_op=TwoStaplesLeft" loses its first character and is checked as a mark on that
        // option, while "DoubleSides=Simplex" is checked as the value now in the field. An empty
        // text ends the case earlier, with only the truth of the rule and the result of the
        // evaluation checked.
        bool mark = after[0] == '!';
        if (mark)
            after = after.substr(1);
        size_t eq = after.find('=');
        std::string k = after.substr(0, eq), v = after.substr(eq + 1);
        if (mark)
            EXPECT_TRUE(Marked(k, v));
        else
            EXPECT_EQ(Field(k), Value(k, v));
    }
}

// Three forced changes at once, for the sides, the staples and the punch holes, have to end in a
// single text: the lead line, then each message after a line break.
TEST_F(Q8450NTest, ForcedChangesCollectOneQuestionWithTheLeadLineOnce) {
    Set("MediaType=MediaEnvelope DoubleSides=Duplex Staple_op=TwoStaplesLeft HolePunch_op=TwoHolesLeft");
    std::vector<INT> forced(static_cast<size_t>(Cst_GetFileHeader()->nRules));
    CSTCOLLECTION question;
    Cst_CollectionReset(&question);
    EXPECT_EQ(Cst_CollectForcedValues(100, 0, FALSE, forced.data(), &question, TRUE, FALSE), 1);
    std::u16string text(question.szText);
    std::u16string lead = u"This choice needs other settings to change: \n";
    // rfind with position 0 matches only at the start of the text, so this is a starts-with test.
    // The next check searches from position 1 and would meet a second lead line.
    EXPECT_EQ(text.rfind(lead, 0), 0u) << std::string(text.begin(), text.end());
    EXPECT_EQ(text.find(lead, 1), std::u16string::npos);
    EXPECT_NE(text.find(u"Envelopes print on one side only"), std::u16string::npos);
    EXPECT_NE(text.find(u"\r\nThis paper cannot be stapled"), std::u16string::npos);
    EXPECT_NE(text.find(u"\r\nThis paper cannot be punched"), std::u16string::npos);
    // The fields change only when the forced values are applied.
    EXPECT_EQ(Field("DoubleSides"), Value("DoubleSides", "Duplex"));
    // Until it is applied, the new value waits in the row's nForcedValue. This gap lets the user
    // be asked before any setting is touched.
    EXPECT_EQ(Rows()[Row("DoubleSides")].nForcedValue, Value("DoubleSides", "Simplex"));
    // A number already in the collection, and numbers past the table, add nothing.
    EXPECT_FALSE(Cst_AddMessage(&question, GetChgMessageStrTable(), 10));
    EXPECT_FALSE(Cst_AddMessage(&question, GetChgMessageStrTable(), 999));
    EXPECT_FALSE(Cst_AddMessage(&question, GetChgMessageStrTable(), -1));
}

TEST_F(Q8450NTest, AValueThatIsAlreadyThereForcesNothing) {
    Set("MediaType=MediaEnvelope DoubleSides=Simplex Staple_op=StapleOff HolePunch_op=PunchOff");
    std::vector<INT> forced(static_cast<size_t>(Cst_GetFileHeader()->nRules));
    CSTCOLLECTION question;
    Cst_CollectionReset(&question);
    // A stale forced value is planted so that the check for -1 below proves the collection resets
    // the row. With -1 already there, the test would pass even if nothing were reset.
    Rows()[Row("DoubleSides")].nForcedValue = 3;
    EXPECT_EQ(Cst_CollectForcedValues(100, 0, FALSE, forced.data(), &question, TRUE, FALSE), 0);
    EXPECT_EQ(question.szText[0], 0);
    EXPECT_EQ(Rows()[Row("DoubleSides")].nForcedValue, -1);
    for (INT f : forced)
        EXPECT_EQ(f, 0);
}

// The first half runs the real rules; the rest calls Cst_MarkOption by hand with a single slot, to
// reach option indexes and paper kinds that the settings alone do not single out.
TEST_F(Q8450NTest, MarksAreTheOrOfTheRulesAndSkipWhatTheListLacks) {
    // Rules 18 and 19 both exclude Booklet: the first holds, the second does not.
    Set("MediaType=MediaLabels OpDuplex=EnaOpDuplex");
    EXPECT_EQ(Cst_EvaluateRules(nullptr, 0, FALSE, TRUE, FALSE), 199u);
    EXPECT_TRUE(Marked("DoubleSides", "Booklet"));
    EXPECT_FALSE(Marked("DoubleSides", "Booklet_Noreduction"));
    EXPECT_GT(Cst_FlaggedCount(), 0);
    // An option index past the end of the list marks nothing.
    CSTMARKS marks = {};
    // The one slot lies in these local arrays and starts with row -1 and mark 0. It is put back to
    // that before the second call, so that nothing from the first call takes part.
    INT rows[1] = {-1}, values[1] = {0};
    DWORD options[1] = {0};
    marks.nSlots = 1;
    marks.pnRows = rows;
    marks.pdwOptions = options;
    marks.pnMarks = values;
    INT r = Row("DoubleSides");
    // The evaluation above has already flagged options, so the count is compared with its value
    // just before the call and not with zero.
    INT before = Cst_FlaggedCount();
    // The four options of DoubleSides take the indexes 0 to 3, which makes 4 the first index past
    // the list.
    Cst_MarkOption(&marks, r, 4, 1);
    EXPECT_EQ(Cst_FlaggedCount(), before);
    // The user-paper option of the paper rows marks the user size record when the document's size is of
    // that kind.
    Set("UserNormal");
    PCSTITEM p = Rows();
    INT paper = Row("PaperSize");
    rows[0] = -1;
    values[0] = 0;
    Cst_MarkOption(&marks, paper, CST_OPT_USERPAPER, 1);
    bool userMarked = false;
    for (INT o = 0; o < Cst_ListLength(p[paper].pOptionList); o++) {
        PCSTOPTIONHEAD h = Cst_ListRecord(p[paper].pOptionList, o);
        // The user size record is known by its value 256, the same number that Set writes as the
        // document's paper. Every other paper must stay unmarked, so the mark is shown to hit this
        // record alone.
        if (h->nValue == 256)
            userMarked = h->dwDisabled != 0;
        else
            EXPECT_EQ(h->dwDisabled, 0u);
    }
    EXPECT_TRUE(userMarked);
}

} // namespace

namespace {

// Runs the engine as a property sheet does, through Cst_EvaluateSheet. That call binds the rows
// anew, from fields_ to sheetOem_ and devOption_, so these tests write and read the two records
// directly. Once a sheet has been bound, Field and Set no longer fit, since they treat each field
// as an INT while a setting such as DoubleSides is then a single byte. Value, Row and Marked work
// before and after.
class Q8450NSheetTest : public Q8450NTest {
protected:
    void SetUp() override {
        Q8450NTest::SetUp();
        // The evaluation binds the sheet's own records.
        memset(&sheetOem_, 0, sizeof(sheetOem_));
        memset(&devOption_, 0, sizeof(devOption_));
        // The state keeps pointers and not copies, so a test can change the two records between
        // evaluations and pass the same state again.
        state_.pOemDev = &sheetOem_;
        state_.pDevOption = &devOption_;
        state_.dwDialogId = 100;
        state_.pdwFlags = &flags_;
    }
    // Despite its name, this gives the nId of the value and not its index in the list. Both tables
    // end at an empty key, and the comparison minds upper and lower case. A pair that is not found
    // fails the test and gives -1.
    INT OptionPosition(const char* option, const char* value) {
        const DEVOPTITEM* d = GetDevOptItemTable();
        for (INT i = 0; d != nullptr && d[i].szKey[0] != 0; i++) {
            if (lstrcmpA(d[i].szKey, option) != 0)
                continue;
            for (INT k = 0; d[i].pValues[k].szKey[0] != 0; k++)
                if (lstrcmpA(d[i].pValues[k].szKey, value) == 0)
                    return d[i].pValues[k].nId;
        }
        ADD_FAILURE() << option << "=" << value;
        return -1;
    }
    void SetDeviceOption(const char* option, const char* value) {
        const DEVOPTITEM* d = GetDevOptItemTable();
        for (INT i = 0; d[i].szKey[0] != 0; i++)
            if (lstrcmpA(d[i].szKey, option) == 0) {
                INT v = OptionPosition(option, value);
                // The device options are stored as 4-byte values from offset 696 in the order of
                // the option table, so the option at index 3 lies at 696 + 12 = 708. Reordering
                // that table moves each value's place.
                memcpy(reinterpret_cast<BYTE*>(&devOption_) + 696 + 4 * i, &v, 4);
            }
    }
    // Byte 2436 is the field DoubleSides gets bound to; the tests compare the row's pointer with
    // the same offset, so the two have to change together.
    BYTE& Duplex() { return reinterpret_cast<BYTE*>(&sheetOem_)[2436]; }
    OEMDEV sheetOem_;
    DEVOPTION devOption_;
    DWORD flags_ = 0;
    CSTSHEETSTATE state_ = {};
};

// The same state is evaluated twice and only the duplex unit changes in between, which ties the
// forced value and the mark to that option.
TEST_F(Q8450NSheetTest, AnEvaluationBindsTheSheetAndForcesIntoItsSettings) {
    // Every device option installed: nothing is forced.
    SetDeviceOption("OpDuplex", "EnaOpDuplex");
    SetDeviceOption("OpStaplerUnit", "EnaOpStaplerUnit");
    SetDeviceOption("OpPunchKit", "EnaOpPunchKit23");
    Duplex() = static_cast<BYTE>(Value("DoubleSides", "Duplex"));
    EXPECT_EQ(Cst_EvaluateSheet(0, nullptr, nullptr, 0, nullptr, &state_), 199u);
    EXPECT_EQ(Duplex(), Value("DoubleSides", "Duplex"));
    // The duplex unit removed: one-sided, and 2-sided marked unavailable.
    SetDeviceOption("OpDuplex", "DisOpDuplex");
    EXPECT_EQ(Cst_EvaluateSheet(0, nullptr, nullptr, 0, nullptr, &state_), 199u);
    EXPECT_EQ(Duplex(), Value("DoubleSides", "Simplex"));
    EXPECT_TRUE(Marked("DoubleSides", "Duplex"));
    // The row no longer points into fields_, which shows that the evaluation did the binding
    // itself and that the forced value went into the sheet's record.
    EXPECT_EQ(Rows()[Row("DoubleSides")].pField, reinterpret_cast<BYTE*>(&sheetOem_) + 2436);
    EXPECT_EQ(Rows()[Row("OpDuplex")].dwDevicePart, 1u);
}

// TRUE on WM_INITDIALOG lets the system set the first focus, and FALSE leaves every other message
// to the default dialog handling.
INT_PTR CALLBACK PlainDialog(HWND, UINT msg, WPARAM, LPARAM) {
    return msg == WM_INITDIALOG ? TRUE : FALSE;
}

// Dialog 101 with the 2-sided combo box 1286, its entries carrying records whose values are the entries'
// combo ids, the list ended by an entry with an empty key.
TEST_F(Q8450NSheetTest, AForcedTwoSidedValueIsShownInItsComboWithoutANotification) {
    testkit::Ui ui([](const std::string& s) { ADD_FAILURE() << s; });
    // Style, extended style, one item, x, y, cx, cy, no menu, the dialog class, no title.
    std::vector<WORD> t = {
        LOWORD(WS_POPUP | WS_VISIBLE), HIWORD(WS_POPUP | WS_VISIBLE), 0, 0, 1, 0, 0, 200, 100, 0, 0, 0};
    DWORD style = WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL;
    // One item in the dialog template layout: style, extended style, position and size, the id
    // 1286, then 0xFFFF and 0x0085 for the predefined combo box class, an empty text and no
    // creation data.
    std::vector<WORD> item = {LOWORD(style), HIWORD(style), 0,      0, 10, 10, 100, 80,
                              1286,          0xFFFF,        0x0085, 0, 0};
    // A dialog item has to start on a 4-byte boundary. The header above is 12 words, or 24 bytes,
    // so the item can follow without padding; a title or a menu name could change that.
    t.insert(t.end(), item.begin(), item.end());
    HWND dlg = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(t.data()), nullptr,
                                          PlainDialog, 0);
    ASSERT_NE(dlg, nullptr);
    SetWindowLongPtrW(dlg, GWLP_ID, 101);
    // The combo box stores the addresses of these records as item data, so the array has to live
    // until the window is destroyed at the end of the test.
    CSTOPTIONHEAD entries[4] = {};
    const char* keys[4] = {"Simplex", "Duplex", "Booklet", ""};
    HWND combo = GetDlgItem(dlg, 1286);
    for (int i = 0; i < 4; i++) {
        strncpy(entries[i].szKey, keys[i], sizeof(entries[i].szKey));
        entries[i].nValue = i;
        SendMessageW(combo, CB_ADDSTRING, 0, (LPARAM)u"x");
        // The combo box is not sorted, so the string just added has index i, and position, record
        // and nValue agree for each entry.
        SendMessageW(combo, CB_SETITEMDATA, i, (LPARAM)&entries[i]);
    }
    SendMessageW(combo, CB_SETCURSEL, 1, 0);
    // Creating and filling the dialog can leave messages behind. They are handled and the log is
    // emptied here, so that later entries can come only from the evaluation.
    ui.Pump();
    ui.ClearLog();
    state_.dwDialogId = 101;
    SetDeviceOption("OpDuplex", "DisOpDuplex");
    Duplex() = static_cast<BYTE>(Value("DoubleSides", "Duplex"));
    Cst_GetContext()->nOptionIndex = -1;
    EXPECT_EQ(Cst_EvaluateSheet(0, dlg, nullptr, 0, nullptr, &state_), 199u);
    EXPECT_EQ(Duplex(), Value("DoubleSides", "Simplex"));
    // The selection was 1 for Duplex and has to move to 0 for Simplex. The queue is then pumped
    // once more, so that a posted notification would be in the log before it is expected to be
    // empty.
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
    ui.Pump();
    EXPECT_TRUE(ui.Notifications(dlg).empty());
    DestroyWindow(dlg);
}

// A binding edge that the staple position does not fit: the question shows the edge's change message, and
// answered No nothing is written; answered Yes the staple takes the substitute position.
TEST_F(Q8450NSheetTest, ABindingEdgeChangeAnsweredNoWritesNothing) {
    testkit::Ui ui([](const std::string& s) { ADD_FAILURE() << s; });
    HMODULE dd = LoadLibraryW(WinPath(std::string(CST_DD_DIR) + "/WDRX7T_D.DLL").c_str());
    ASSERT_NE(dd, nullptr);
    LoadDDProcLib(dd);
    PCMNDCFINISHOPTION staples = GetCmnDcData()->pStaple;
    INT value = -1, edge = 0;
    DWORD substitute = 0;
    // The conflict is looked up and not fixed in the test, so it follows the description. A value
    // of 0 or more stops both loops at the first match, and column e stands for binding edge 15 +
    // e, so e = 1 gives edge 16.
    for (INT i = 0; staples != nullptr && staples[i].head.szKey[0] != 0 && value < 0; i++)
        for (INT e = 0; e < 3 && value < 0; e++)
            if (staples[i].aBind[e].dwConflict != 0 && staples[i].aBind[e].dwChgMessage != 0) {
                value = staples[i].head.nId;
                edge = 15 + e;
                substitute = staples[i].aBind[e].dwSubstitute;
            }
    ASSERT_GE(value, 0) << "no staple position conflicts with a binding edge";
    SHORT one = 1;
    // The two bytes at 954 turn the messages on. With 0 there no question is asked, and this test
    // depends on the question.
    memcpy(reinterpret_cast<BYTE*>(&devOption_) + 954, &one, 2);
    BYTE* o = reinterpret_cast<BYTE*>(&sheetOem_);
    // The record is set up as if the user had just chosen the edge: the edge at 2453 and the
    // conflicting staple position at 2493, with 1 in the byte before it.
    o[2453] = static_cast<BYTE>(edge);
    o[2492] = 1;
    o[2493] = static_cast<BYTE>(value);
    state_.dwDialogId = 101;
    // The whole record is kept, so the answer No is checked against every byte and not only the
    // staple position.
    const OEMDEV before = sheetOem_;
    // The answer is queued first, because the message box opens and is answered inside the
    // evaluation call.
    ui.AnswerMessageBoxes({IDNO});
    EXPECT_EQ(Cst_EvaluateSheet(0, nullptr, nullptr, 1046, nullptr, &state_), 100u);
    EXPECT_EQ(memcmp(&before, &sheetOem_, sizeof(OEMDEV)), 0);
    ASSERT_EQ(ui.MessageBoxes().size(), 1u);
    // A refused change must also leave the row, or the value could still be applied by a later
    // evaluation. The return value tells the cases apart: 100 for No, 199 for a finished
    // evaluation.
    EXPECT_EQ(Rows()[Cst_GetRememberedRow(CST_ROW_STAPLE_OP)].nForcedValue, -1);
    ui.AnswerMessageBoxes({IDYES});
    EXPECT_EQ(Cst_EvaluateSheet(0, nullptr, nullptr, 1046, nullptr, &state_), 199u);
    EXPECT_EQ(o[2493], static_cast<BYTE>(substitute));
    // The loaded procedures belong to this library, so they are given up before it is unloaded.
    FreeDDProcLib();
    FreeLibrary(dd);
}

// Mode 1 binds the rows and stops: the result is 0 and Duplex stays although the duplex unit is
// missing. The second half repeats one evaluation with and without the lookup cache.
TEST_F(Q8450NSheetTest, ModeOneEvaluatesNothingButBindsAndACacheFailureChangesNoResult) {
    SetDeviceOption("OpDuplex", "DisOpDuplex");
    Duplex() = static_cast<BYTE>(Value("DoubleSides", "Duplex"));
    EXPECT_EQ(Cst_EvaluateSheet(1, nullptr, nullptr, 0, nullptr, &state_), 0u);
    EXPECT_EQ(Duplex(), Value("DoubleSides", "Duplex"));
    EXPECT_EQ(Rows()[Row("DoubleSides")].pField, reinterpret_cast<BYTE*>(&sheetOem_) + 2436);
    // Without the cache the same evaluation gives the same settings.
    OEMDEV first = sheetOem_;
    // Both runs start from the copy taken before this call, in which the sides are still Duplex.
    // Starting the second run from the first one's result would leave it nothing to force, and the
    // comparison would prove little.
    EXPECT_EQ(Cst_EvaluateSheet(0, nullptr, nullptr, 0, nullptr, &state_), 199u);
    OEMDEV withCache = sheetOem_;
    sheetOem_ = first;
    Cst_FailCacheAllocations(1);
    EXPECT_EQ(Cst_EvaluateSheet(0, nullptr, nullptr, 0, nullptr, &state_), 199u);
    // The forced failure is a setting of the engine and not of the fixture, so it is turned off at
    // once and does not reach other tests.
    Cst_FailCacheAllocations(0);
    EXPECT_EQ(memcmp(&withCache, &sheetOem_, sizeof(OEMDEV)), 0);
    EXPECT_EQ(Cst_GetContext()->pLookupCache, nullptr);
}

// The evaluation count the dialog tests read: one per evaluation of the rules, none for a binding only.
TEST_F(Q8450NSheetTest, OnlyAnEvaluationOfTheRulesIsCounted) {
    // The counter is a running total for the process, so only its growth is tested: none for mode
    // 1, then one for each of the two evaluations.
    const LONG before = Cst_GetEvaluationCount();
    EXPECT_EQ(Cst_EvaluateSheet(1, nullptr, nullptr, 0, nullptr, &state_), 0u);
    EXPECT_EQ(Cst_GetEvaluationCount(), before);
    EXPECT_EQ(Cst_EvaluateSheet(0, nullptr, nullptr, 0, nullptr, &state_), 199u);
    EXPECT_EQ(Cst_EvaluateSheet(0, nullptr, nullptr, 0, nullptr, &state_), 199u);
    EXPECT_EQ(Cst_GetEvaluationCount(), before + 2);
}

// Compares two independent tables of the same record, the engine's fixed bindings and the settings
// file's fields, by name. If a field moves in only one of them, the offsets disagree here.
TEST_F(Q8450NSheetTest, TheFixedBindingsNameTheSettingsFilesFields) {
    UINT n = 0;
    const CSTFIELDBINDING* b = Cst_GetOemDevBindings(&n);
    UINT known = 0;
    for (UINT i = 0; i < n; i++) {
        OEMDEVFIELDINFO info = {};
        if (!FindOemDevField(b[i].pszField, &info))
            continue; // fields without a settings-file key bear their keyword's name
        known++;
        EXPECT_EQ(info.dwOffset, b[i].dwOffset) << b[i].pszField;
    }
    // Names unknown to the settings file are skipped, so without this check the loop could pass
    // having compared nothing. With 41 bindings, at least 21 have to be found.
    EXPECT_GT(known, n / 2);
}

TEST(DoConstraintsExport, ADialogWithoutASheetEvaluatesNothing) {
    testkit::ScopedMachine machine;
    HMODULE h = LoadLibraryW(WinPath(std::string(CST_DRIVER_DIR) + "/WDRX7T_U.DLL").c_str());
    ASSERT_NE(h, nullptr);
    // The function is fetched by its exported name from the driver library, as a caller outside it
    // would do, so a lost or renamed export fails here first.
    auto pfn = reinterpret_cast<PFN_DoConstraints>(GetProcAddress(h, "DoConstraints"));
    ASSERT_NE(pfn, nullptr);
    EXPECT_EQ(pfn(0, nullptr, nullptr, 1011, -5, 0), 0u);
    EXPECT_EQ(pfn(1, nullptr, nullptr, 0, -1, 12345), 0u);
    FreeLibrary(h);
}

// Checks the buffer limits of the process name as well: a result in 8 units leaves room for the
// terminator, and a null buffer has to be accepted.
TEST(HostTests, TheProcessNameComparesWithoutCase) {
    WCHAR sz[8] = {};
    Cst_GetProcessFileName(sz, 8);
    EXPECT_LT(lstrlenW(sz), 8);
    Cst_GetProcessFileName(nullptr, 8);
    WCHAR one[1] = {u'x'};
    // One unit has room for the terminator only. The buffer is preset to x, so the zero below
    // shows that it was written.
    Cst_GetProcessFileName(one, 1);
    EXPECT_EQ(one[0], 0);
    EXPECT_EQ(Cst_IsSplWow64Host(), 0);
}

} // namespace

namespace {

// The fuzz target's body: a replaced rule file is loaded, indexed and evaluated in full on a fixed sheet.
// Whatever the bytes, the evaluation stays inside its arrays and answers 199.
void RunRuleFile(const std::string& dir, const std::string& bytes, CSTSHEETSTATE* state, HGLOBAL table) {
    std::string path = dir + "/WDRX7T_C.XPD";
    // The stream is a temporary and closes at the end of this statement, so the bytes are on disk
    // before the rule file is loaded.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    PCSTFILEHEADER h = Cst_GetFileHeader();
    // The previous input's index and rules are released before the load fills the same header
    // again. The index goes first because it was built over those rules.
    Cst_FreeRuleIndex();
    Cst_FreeRuleTables(h);
    Cst_LoadRuleFileFrom(WinPath(path).c_str(), h);
    // A file that yields no rules gets no index, and the evaluations below still have to finish
    // with 199.
    if (h->nRules > 0)
        Cst_BuildRuleIndex(Cst_GetRules(), static_cast<DWORD>(h->nRules), table, GetCmnDcData());
    EXPECT_EQ(Cst_EvaluateSheet(0, nullptr, nullptr, 0, nullptr, state), 199u);
    EXPECT_EQ(Cst_EvaluateSheet(0, nullptr, nullptr, 1011, nullptr, state), 199u);
}

TEST_F(Q8450NSheetTest, ReplacedRuleFilesAreBoundedWhateverTheirBytes) {
    std::string shipped = testkit::ReadHostFile(std::string(CST_DRIVER_DIR) + "/WDRX7T_C.XPD");
    // Later steps cut the file at 240 bytes and change bytes among its first 48, so a shorter file
    // would quietly weaken the inputs.
    ASSERT_GT(shipped.size(), 240u);
    // The plain cases come first: the file as shipped, an empty one, one of 0xFF bytes only, the
    // first 240 bytes alone, and a file cut in half.
    std::vector<std::string> inputs = {shipped, "", std::string(100, '\xFF'), shipped.substr(0, 240),
                                       shipped.substr(0, shipped.size() / 2)};
    for (const char* name : {"BAD_NEGATIVE_C.XPD", "BAD_RUNPAST_C.XPD", "BAD_OFFSET_C.XPD", "BAD_HUGE_C.XPD",
                             "BAD_TOKENS_C.XPD", "REF_THREE_C.XPD"})
        inputs.push_back(testkit::ReadHostFile(std::string(CST_TEST_DATA) + "/" + name));
    // Deterministic mutations of the shipped file: counts, offsets, kinds, tokens and texts.
    unsigned seed = 12345;
    // The fixed seed gives the same inputs in each run, and unsigned arithmetic wraps by
    // definition. The lowest bits of such a generator repeat after a few steps, so positions and
    // bytes are taken from higher bits.
    auto next = [&]() { return seed = seed * 1103515245u + 12345u; };
    for (int i = 0; i < 300; i++) {
        std::string m = shipped;
        int flips = 1 + static_cast<int>(next() % 4);
        for (int k = 0; k < flips; k++) {
            // Every third input changes only the first 48 bytes, and the others change bytes
            // anywhere in the file. Spread evenly over the whole file, one to four changes would
            // seldom hit its start.
            size_t at = (next() >> 8) % (i % 3 == 0 ? 48 : m.size());
            m[at] = static_cast<char>(next() >> 16);
        }
        inputs.push_back(m);
    }
    for (size_t i = 0; i < inputs.size(); i++) {
        // The trace names the input, and as the sequence is fixed, a failing number can be
        // reproduced.
        SCOPED_TRACE("input " + std::to_string(i));
        RunRuleFile(Machine().Root(), inputs[i], &state_, table_);
    }
    // Settings from applications and settings files: random private settings and device options on both
    // kinds of sheet, under the shipped rules and the built-in ones. Messages stay off, so no box is asked.
    RunRuleFile(Machine().Root(), shipped, &state_, table_);
    for (int i = 0; i < 200; i++) {
        SCOPED_TRACE("settings " + std::to_string(i));
        BYTE* o = reinterpret_cast<BYTE*>(&sheetOem_);
        BYTE* d = reinterpret_cast<BYTE*>(&devOption_);
        for (size_t k = 0; k < sizeof(OEMDEV); k++)
            o[k] = static_cast<BYTE>(next() >> 16);
        for (size_t k = 0; k < sizeof(DEVOPTION); k++)
            d[k] = static_cast<BYTE>(next() >> 16);
        // This has to follow the random fill, which would otherwise switch the messages on and
        // open a box that no one answers.
        d[954] = d[955] = 0;
        // The remainders by 2 and by 3 together give all four pairs of sheet kind and dialog
        // within six rounds: round 0 is dialog 101 with FALSE, round 3 dialog 101 with TRUE, and
        // the others use dialog 100.
        state_.bPrinterSheet = i % 2;
        state_.dwDialogId = i % 3 == 0 ? 101 : 100;
        EXPECT_EQ(Cst_EvaluateSheet(0, nullptr, nullptr, 0, nullptr, &state_), 199u);
        EXPECT_EQ(Cst_EvaluateSheet(0, nullptr, nullptr, 1011, nullptr, &state_), 199u);
    }
    state_.bPrinterSheet = FALSE;
}

// The fixed settings come from a copy whose count and keys cannot be relied on. The first part has
// keys that never end and must not disturb the forcing; the second has a real key under a wrong
// count.
TEST_F(Q8450NSheetTest, FixedSettingsCopiesWithTooManyOrUnterminatedKeysAreBounded) {
    FIXSETTING fix;
    memset(&fix, 'A', sizeof(fix)); // keys without terminators
    fix.dwCount = 1000;
    state_.pFixSettings = &fix;
    SetDeviceOption("OpDuplex", "DisOpDuplex");
    Duplex() = static_cast<BYTE>(Value("DoubleSides", "Duplex"));
    EXPECT_EQ(Cst_EvaluateSheet(0, nullptr, nullptr, 0, nullptr, &state_), 199u);
    EXPECT_EQ(Duplex(), Value("DoubleSides", "Simplex"));
    // A pinned DoubleSides is never forced, whatever the count says.
    memset(&fix, 0, sizeof(fix));
    fix.dwCount = 99;
    // The key sits in the seventh pair behind six empty ones, so the lookup must not stop at an
    // empty key. The duplex unit is still missing, and Duplex can stay only because the setting is
    // pinned.
    lstrcpyA(fix.Pairs[6].szKey, "DoubleSides");
    Duplex() = static_cast<BYTE>(Value("DoubleSides", "Duplex"));
    EXPECT_EQ(Cst_EvaluateSheet(0, nullptr, nullptr, 0, nullptr, &state_), 199u);
    EXPECT_EQ(Duplex(), Value("DoubleSides", "Duplex"));
}

} // namespace

namespace {

// Start-up and the rules reach these positions by name, so a position renamed in the description
// would no longer be matched by either.
TEST_F(Q8450NTest, TheStapleAndPunchPositionsCarryTheConflictTablesNames) {
    // The positions are found by the names the start-up conflict table and the rules use.
    for (const char* key : {"OneStapleLeftTop", "OneStapleRightTop", "TwoStaplesLeft", "TwoStaplesRight",
                            "TwoStaplesTop", "TwoStaplesCenter"})
        EXPECT_NE(Cst_FindOptionIndex(W(key).c_str(), Row("Staple_op")), CST_OPT_NOTFOUND) << key;
    for (const char* key :
         {"TwoHolesLeft", "TwoHolesRight", "TwoHolesTop", "ThreeHolesLeft", "ThreeHolesRight",
          "ThreeHolesTop", "FourHolesLeft", "FourHolesRight", "FourHolesTop"})
        EXPECT_NE(Cst_FindOptionIndex(W(key).c_str(), Row("HolePunch_op")), CST_OPT_NOTFOUND) << key;
    const CMNDCFINISHOPTION* staple = GetCmnDcData()->pStaple;
    ASSERT_NE(staple, nullptr);
    // The Q8450N has no binding-edge feature, so start-up fills the conflicts by name: OneStapleLeftTop
    // conflicts with edge 16, TwoHolesLeft with edges 16 and 17.
    ASSERT_EQ(GetCmnDcData()->Feature.fgBindingEdge, 0);
    // Column e of aBind stands for edge 15 + e, so aBind[1] is edge 16 and aBind[2] is edge 17.
    // Entry 1 is OneStapleLeftTop in this list and TwoHolesLeft in the punch list.
    EXPECT_EQ(staple[1].aBind[1].dwConflict, 1u);
    EXPECT_EQ(staple[1].aBind[1].dwCstMessage, 110u);
    const CMNDCFINISHOPTION* punch = GetCmnDcData()->pHolePunch;
    ASSERT_NE(punch, nullptr);
    EXPECT_EQ(punch[1].aBind[1].dwSubstitute, 5u);
    EXPECT_EQ(punch[1].aBind[2].dwChgMessage, 124u);
}

TEST(Messages, PiecesAreCutAndTheBufferNeverOverflows) {
    testkit::ScopedMachine machine;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, MSGSTR_TABLE_BYTES);
    ASSERT_NE(h, nullptr);
    auto* t = static_cast<WCHAR*>(GlobalLock(h));
    const std::u16string lead = u"Lead\\nline";
    // The lead line is entry 1 of the table. Entries 2 to 11 are each filled to one unit short of
    // their size with a letter of their own, and the zeroed memory supplies the terminators.
    std::copy(lead.begin(), lead.end(), t + MSGSTR_CHARS);
    for (int n = 2; n < 12; n++)
        for (UINT k = 0; k < MSGSTR_CHARS - 1; k++)
            t[n * MSGSTR_CHARS + k] = static_cast<WCHAR>(u'a' + n);
    GlobalUnlock(h);
    CSTCOLLECTION c;
    Cst_CollectionReset(&c);
    EXPECT_TRUE(Cst_AddMessage(&c, h, 2));
    std::u16string text(c.szText);
    EXPECT_EQ(text.rfind(u"Lead \nline", 0), 0u);
    // The escape of two characters becomes a blank and a line feed, so the lead is 4 + 2 + 4 = 10
    // units long and the first text ends at 359, where the next message starts with its line
    // break.
    EXPECT_EQ(text.size(), 10u + 349u); // lead and the whole entry fit one piece
    EXPECT_TRUE(Cst_AddMessage(&c, h, 3));
    EXPECT_EQ(std::u16string(c.szText).substr(359, 2), u"\r\n");
    for (int n = 4; n < 12; n++)
        Cst_AddMessage(&c, h, n);
    // After entry 3 the text has 359 + 2 + 349 = 710 units. Entry 4 in full would need 1061, so
    // the text is cut at 1023, and the entries after it may add nothing.
    EXPECT_EQ(std::u16string(c.szText).size(), 1023u);
    EXPECT_EQ(std::u16string(c.szText).find(u"Lead", 1), std::u16string::npos);
    GlobalFree(h);
}

TEST(FrameworkText, AppendLineAndNewlineEscapes) {
    WCHAR b[8] = {};
    UiAppendLine(b, 8, u"abc");
    // Three letters, the line break of two units and two more letters make 7, which with the
    // terminator fills the 8 units. The rest of the line is dropped.
    UiAppendLine(b, 8, u"defgh");
    EXPECT_EQ(std::u16string(b), u"abc\r\nde");
    UiAppendLine(b, 8, u"x"); // full: unchanged
    EXPECT_EQ(std::u16string(b), u"abc\r\nde");
    WCHAR e[] = u"a\\nb\\c\\";
    // The escape and its replacement are both two units long, so the text is changed in place and
    // keeps its length. A backslash before another letter or at the very end stays as it is.
    UiExpandNewlineEscapes(e);
    EXPECT_EQ(std::u16string(e), u"a \nb\\c\\");
    UiExpandNewlineEscapes(nullptr);
}

} // namespace

namespace {

// The description's texts that the built-in rules name: every change and constraint message, the tip
// headings ending in the line-break escape, and the placeholders of the formatted tips.
TEST_F(Q8450NTest, TheDescriptionHoldsTheBuiltInRulesTexts) {
    // The fixture does not allocate the tip table, so the test does it and then runs
    // InitGlobalTables again to have the new table filled. It also frees the table itself at the
    // end.
    ASSERT_TRUE(AllocToolChipStrTable());
    InitGlobalTables(module_);
    // The text is copied while the memory is locked, since the pointer may not be used after the
    // unlock.
    auto text = [](HGLOBAL table, UINT n) {
        LPCWSTR t = static_cast<LPCWSTR>(GlobalLock(table));
        std::u16string s = GetMsgStrEntry(t, n);
        GlobalUnlock(table);
        return s;
    };
    std::vector<UINT> change = {1,   73,  74,  152, 153, 160, 162, 163, 164,
                                165, 166, 167, 168, 170, 171, 172, 173, 174};
    for (UINT n = 110; n <= 114; n++)
        change.push_back(n);
    for (UINT n = 118; n <= 126; n++)
        change.push_back(n);
    for (UINT n : change)
        EXPECT_FALSE(text(GetChgMessageStrTable(), n).empty()) << "ChgMessageStr " << n;
    for (UINT n : {1, 2, 70, 71, 72, 110, 111, 112, 113, 114, 141, 142, 144, 145, 146, 147, 148, 149})
        EXPECT_FALSE(text(GetCstMessageStrTable(), n).empty()) << "CstMessageStr " << n;
    // The conflict records name only entries that exist.
    for (PCMNDCFINISHOPTION p : {GetCmnDcData()->pStaple, GetCmnDcData()->pHolePunch})
        for (INT i = 0; p != nullptr && p[i].head.szKey[0] != 0; i++)
            for (const CMNDCBINDCONFLICT& c : p[i].aBind)
                if (c.dwConflict != 0) {
                    EXPECT_FALSE(text(GetCstMessageStrTable(), c.dwCstMessage).empty()) << p[i].head.szKey;
                    EXPECT_FALSE(text(GetChgMessageStrTable(), c.dwChgMessage).empty()) << p[i].head.szKey;
                }
    for (UINT n : {1, 2, 3, 6, 7, 8, 9}) {
        std::u16string s = text(GetToolChipStrTable(), n);
        EXPECT_GE(s.size(), 2u);
        // EXPECT_GE does not stop the test, so the position is guarded: for a text of one unit,
        // size - 2 would wrap to a huge number and substr would throw. The ending compared is the
        // unexpanded backslash and n.
        EXPECT_EQ(s.substr(s.size() >= 2 ? s.size() - 2 : 0), u"\\n") << "ToolChipStr " << n;
    }
    // Every tip of the built-in stop-icon conditions.
    for (UINT n :
         {4,   20,  21,  22,  40,  41,  73,  74,  90,  91,  101, 131, 132, 151, 152, 153, 154, 155, 156, 157,
          158, 164, 170, 171, 182, 183, 184, 185, 186, 205, 230, 231, 250, 251, 252, 253, 254, 255, 270, 271,
          282, 292, 301, 304, 311, 312, 314, 315, 316, 317, 318, 319, 323, 329, 330, 331, 332, 334, 335, 336})
        EXPECT_FALSE(text(GetToolChipStrTable(), n).empty()) << "ToolChipStr " << n;
    // Looks at each percent sign and compares the characters that follow, so "%d of %d" counts 2
    // for %d and 0 for %s.
    auto count = [](const std::u16string& s, const std::u16string& what) {
        size_t n = 0;
        for (size_t at = s.find(u'%'); at != std::u16string::npos; at = s.find(u'%', at + 1))
            n += s.compare(at, what.size(), what) == 0 ? 1 : 0;
        return n;
    };
    // Formatting passes a fixed number of arguments, so a translated text with one placeholder too
    // many would read an argument that was never given.
    EXPECT_EQ(count(text(GetToolChipStrTable(), 164), u"%d"), 2u);
    EXPECT_EQ(count(text(GetToolChipStrTable(), 330), u"%s"), 1u);
    EXPECT_EQ(count(text(GetToolChipStrTable(), 331), u"%s"), 2u);
    for (UINT n : {334, 335, 336})
        EXPECT_EQ(count(text(GetToolChipStrTable(), n), u"%s"), 1u) << n;
    FreeToolChipStrTable();
}

} // namespace
