// The rule file: loading, the mends of lying counts and token lists, and the compiler that writes it, each
// checked against the independent writer and reader cstref.py.
#include <gtest/gtest.h>

#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <windows.h>

#include <cmndcdata.h>

#include "constraints/cstengine.h"

namespace {

using testkit::WinPath;

// Stops at the first zero or after max characters, so a field that fills its whole array without a
// terminator is not read past its end. Each character is cut to one byte, which is enough for the
// ASCII keywords used here.
std::string Narrow(const WCHAR* s, size_t max) {
    std::string out;
    for (size_t i = 0; i < max && s[i] != 0; i++)
        out += static_cast<char>(s[i]);
    return out;
}

// The listing of the loaded tables, in the form cstref.py prints.
std::string Listing(const CSTFILEHEADER& h, const CSTRULE* rules) {
    // The tests compare this text as one string with what cstref.py prints, so a changed space or
    // line end here fails them even when the tables are right.
    std::ostringstream o;
    o << "version " << std::string(h.szVerKey, strnlen(h.szVerKey, 64)) << "|"
      << std::string(h.szVersion, strnlen(h.szVersion, 128)) << "\n";
    for (INT i = 0; i < h.nRules; i++) {
        const CSTRULE& r = rules[i];
        o << "rule " << r.nKind << " item=" << Narrow(r.Item.szKeyword, 32) << "/"
          << Narrow(r.Item.szOption, 32) << " target=" << Narrow(r.Target.szKeyword, 32) << "/"
          << Narrow(r.Target.szOption, 32) << "\n";
        // Conditions, tokens and actions are read through the rule's own pointers, so a rule whose
        // start was set wrongly shows up as wrong text even if its counts are right.
        for (int j = 0; j < r.byCondCount; j++)
            o << " cond " << Narrow(r.pConds[j].szKeyword, 32) << "/" << Narrow(r.pConds[j].szOption, 32)
              << " " << r.pConds[j].nCompare << "\n";
        o << " tokens";
        for (int j = 0; j < r.nTokenCount; j++)
            o << " " << r.pTokens[j];
        o << "\n";
        for (int j = 0; j < r.byActionCount; j++)
            o << " action " << r.pActions[j].nCode << " " << r.pActions[j].nArg << "\n";
    }
    return o.str();
}

// Runs a host command and returns its output with the error stream mixed in, so that warnings and
// error messages can be searched. The output is read to its end before pclose waits for the
// process; status is -1 when the pipe could not be opened.
std::string Shell(const std::string& command, int& status) {
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    std::string out;
    char buffer[512];
    while (p != nullptr && fgets(buffer, sizeof(buffer), p) != nullptr)
        out += buffer;
    // This is the wait status of pclose and not the plain exit code, so callers compare it only
    // with zero.
    status = p != nullptr ? pclose(p) : -1;
    return out;
}

// Gives a host path. The loader takes a Windows path, so its callers pass the result through
// WinPath first.
std::string Data(const std::string& name) {
    return std::string(CST_TEST_DATA) + "/" + name;
}

// Holds the header of the loaded file; the tables themselves are reached through the engine's
// Cst_Get functions and are shared by everything in the process. A test that loads more than once
// frees them before the next load.
class RuleFileTest : public testkit::MachineTest {
protected:
    void TearDown() override {
        // Runs before the base class takes its machine down. Tests that free the tables in their
        // own loop come through here a second time, so freeing has to work again on a header whose
        // tables are already gone.
        Cst_FreeRuleTables(&header_);
        MachineTest::TearDown();
    }
    void Load(const std::string& hostPath) {
        // Wiped first, so that counts left by an earlier load cannot pass for the result of this
        // one.
        memset(&header_, 0, sizeof(header_));
        Cst_LoadRuleFileFrom(WinPath(hostPath).c_str(), &header_);
    }
    CSTFILEHEADER header_ = {};
};

TEST_F(RuleFileTest, TheLoaderReadsWhatTheIndependentWriterLaidOut) {
    for (const char* name : {"REF_THREE_C.XPD", "REF_EMPTY_C.XPD", "BAD_TOKENS_C.XPD"}) {
        SCOPED_TRACE(name);
        Load(Data(name));
        ASSERT_NE(Cst_GetRules(), nullptr);
        EXPECT_EQ(Listing(header_, Cst_GetRules()),
                  testkit::ReadHostFile(Data(std::string(name) + ".expect")));
        Cst_FreeRuleTables(&header_);
    }
}

TEST_F(RuleFileTest, EachRuleStartsWhereTheRuleBeforeItEnded) {
    // Three rules with 2, 0 and 3 conditions, junk in the pointer slots of the file records.
    Load(Data("REF_THREE_C.XPD"));
    ASSERT_EQ(header_.nRules, 3);
    const CSTRULE* r = Cst_GetRules();
    // Starts are running sums of the counts before them: rule 0 has 2 conditions, so rule 1 starts
    // at 2; rule 1 has none, so rule 2 starts at 2 as well. The tokens go the same way with 4 and
    // 0, and the first two rules have 3 actions between them.
    EXPECT_EQ(r[0].pConds - Cst_GetConds(), 0);
    EXPECT_EQ(r[1].pConds - Cst_GetConds(), 2);
    EXPECT_EQ(r[2].pConds - Cst_GetConds(), 2);
    EXPECT_EQ(r[1].pTokens - Cst_GetTokens(), 4);
    EXPECT_EQ(r[2].pTokens - Cst_GetTokens(), 4);
    EXPECT_EQ(r[2].pActions - Cst_GetActions(), 3);
    EXPECT_TRUE(r[0].bTokensSound && r[1].bTokensSound && r[2].bTokensSound);
}

TEST_F(RuleFileTest, LyingCountsAndOffsetsGiveTheEmptyRuleSet) {
    for (const char* name : {"BAD_NEGATIVE_C.XPD", "BAD_RUNPAST_C.XPD", "BAD_OFFSET_C.XPD", "BAD_HUGE_C.XPD",
                             "NO_SUCH_FILE_C.XPD"}) {
        SCOPED_TRACE(name);
        Load(Data(name));
        // A missing file ends in the same state as a damaged one, so a caller need not tell them
        // apart.
        EXPECT_EQ(header_.nRules, 0);
        EXPECT_EQ(header_.nConds, 0);
        // The empty set keeps one zeroed rule whose pointers are valid.
        ASSERT_NE(Cst_GetRules(), nullptr);
        EXPECT_EQ(Cst_GetRules()->pConds, Cst_GetConds());
        EXPECT_EQ(Cst_GetRules()->pTokens, Cst_GetTokens());
        Cst_FreeRuleTables(&header_);
        // Null means that no tables are loaded, while an empty rule set still gives a pointer.
        EXPECT_EQ(Cst_GetRules(), nullptr);
    }
}

TEST_F(RuleFileTest, ATokenListOutsideThePostfixFormMakesItsRuleNotEvaluable) {
    Load(Data("BAD_TOKENS_C.XPD"));
    ASSERT_EQ(header_.nRules, 5);
    const CSTRULE* r = Cst_GetRules();
    EXPECT_FALSE(r[0].bTokensSound); // pops more than it pushed
    EXPECT_FALSE(r[1].bTokensSound); // 21 values on the stack
    EXPECT_FALSE(r[2].bTokensSound); // condition 1 of a rule with one condition
    EXPECT_TRUE(r[3].bTokensSound);
    EXPECT_TRUE(r[4].bTokensSound); // 20 values: the deepest the engine takes
}

TEST_F(RuleFileTest, TheVersionKeyIsMatchedWithoutCase) {
    // The version texts are global and outlive a test, so they are reset before the load and again
    // at the end.
    XpdVer_ResetVersions();
    Load(Data("REF_THREE_C.XPD")); // key "VER_cst", text "2.10"
    XpdVer_SetCstVersion(&header_);
    // The header keeps the version as bytes and szCstVersion is wide, so the compare also covers
    // the widening.
    EXPECT_EQ(std::u16string(szCstVersion), u"2.10");
    XpdVer_ResetVersions();
}

TEST(PostfixForm, SoundListsAndTheirEdges) {
    struct Case {
        std::vector<DWORD> tokens;
        INT conds;
        BOOL sound;
    } cases[] = {
        {{0, 1, 1003, 2, 1004, 1017}, 3, TRUE},
        {{0, 1}, 2, TRUE},
        {{}, 0, TRUE},
        {{1017}, 0, FALSE},
        {{1004, 1017}, 0, FALSE},
        {{0, 3, 1003, 1017}, 3, FALSE},
    };
    // An empty list and one without a closing 1017 are both sound, but 1017 or 1004 with nothing
    // pushed is not. In the last case there are 3 conditions, so the valid indexes are 0 to 2 and
    // token 3 is refused.
    for (const Case& c : cases)
        EXPECT_EQ(Cst_IsSoundPostfix(c.tokens.data(), static_cast<INT>(c.tokens.size()), c.conds), c.sound);
}

// ---- The compiler --------------------------------------------------------------------------------------
TEST(ConstraintCompiler, WhatItWritesTheIndependentReaderAndTheLoaderReadAlike) {
    testkit::ScopedMachine machine;
    int status = 0;
    std::string ref =
        Shell(std::string(CST_PYTHON) + " " + CST_REF_SCRIPT + " decode " + Data("ALLKINDS_C.XPD"), status);
    ASSERT_EQ(status, 0) << ref;
    // In the postfix list 0 1 2 1003 1004 1017, 1003 joins conditions 1 and 2 first, and 1004 then
    // joins condition 0 with that result.
    EXPECT_NE(
        ref.find("rule 1022 item=DoubleSides/ target=DoubleSides/OFF\n cond MediaType/Envelope 1005\n cond "
                 "MediaType/Postcard 1005\n cond Orientation/ 1006\n tokens 0 1 2 1003 1004 1017\n action "
                 "1032 0\n action 1029 3\n action 1028 0\n action 1031 12\n"),
        std::string::npos)
        << ref;
    EXPECT_NE(
        ref.find(" cond Copies/2 1009\n cond ZoomValue/200 1010\n cond ZoomValue/25 1011\n cond Copies/-1 "
                 "1013\n tokens 0 1 2 1004 1003 3 1003 1017\n"),
        std::string::npos)
        << ref;
    CSTFILEHEADER h = {};
    Cst_LoadRuleFileFrom(WinPath(Data("ALLKINDS_C.XPD")).c_str(), &h);
    // The text searched above is now the yardstick for the loader. A failed load would give the
    // empty rule set, whose listing has no rules and so cannot match.
    EXPECT_EQ(Listing(h, Cst_GetRules()), ref);
    Cst_FreeRuleTables(&h);
}

TEST(ConstraintCompiler, TheDumpCompilesBackToTheSameBytes) {
    std::string out = std::string(CST_TEST_DATA) + "/roundtrip";
    for (const std::string& file : {Data("ALLKINDS_C.XPD"), std::string(CST_DRIVER_DIR) + "/WDRX7T_C.XPD"}) {
        SCOPED_TRACE(file);
        int status = 0;
        std::string msg =
            Shell(std::string(CST_XPDC) + " --dump '" + file + "' -o '" + out + ".xpds'", status);
        // Both files go through the same output names, so a failed step has to end the test here;
        // otherwise the compare could read what the pass before it left behind.
        ASSERT_EQ(status, 0) << msg;
        EXPECT_EQ(msg, ""); // no warnings for a file xpdc wrote
        msg = Shell(std::string(CST_XPDC) + " '" + out + ".xpds' -o '" + out + "_C.XPD'", status);
        ASSERT_EQ(status, 0) << msg;
        EXPECT_EQ(testkit::ReadHostFile(out + "_C.XPD"), testkit::ReadHostFile(file));
    }
}

TEST(ConstraintCompiler, AForeignFileDumpsWithWarningsToASourceThatLoadsAlike) {
    testkit::ScopedMachine machine;
    std::string out = std::string(CST_TEST_DATA) + "/foreign";
    int status = 0;
    std::string msg = Shell(
        std::string(CST_XPDC) + " --dump '" + Data("REF_THREE_C.XPD") + "' -o '" + out + ".xpds'", status);
    ASSERT_EQ(status, 0) << msg;
    EXPECT_NE(msg.find("warning: the header word at 8 is not zero"), std::string::npos) << msg;
    EXPECT_NE(msg.find("warning: rule 0: the compare words of the item and target blocks are not kept"),
              std::string::npos)
        << msg;
    msg = Shell(std::string(CST_XPDC) + " '" + out + ".xpds' -o '" + out + "_C.XPD'", status);
    ASSERT_EQ(status, 0) << msg;
    CSTFILEHEADER a = {}, b = {};
    Cst_LoadRuleFileFrom(WinPath(Data("REF_THREE_C.XPD")).c_str(), &a);
    // Taken before the tables are freed, because the second load puts its own tables in their
    // place. Only the listings are compared, since the warnings say that some words of the foreign
    // file are not kept.
    std::string first = Listing(a, Cst_GetRules());
    Cst_FreeRuleTables(&a);
    Cst_LoadRuleFileFrom(WinPath(out + "_C.XPD").c_str(), &b);
    EXPECT_EQ(Listing(b, Cst_GetRules()), first);
    Cst_FreeRuleTables(&b);
}

TEST(ConstraintCompiler, RefusedSourcesNameFileAndLineAndWriteNothing) {
    // Each OR has its right side in a new parenthesis, so nothing can be joined until the
    // innermost condition is pushed: 20 conditions from the loop and the last one make 21 values,
    // one more than the engine takes.
    std::string deep = "(";
    for (int i = 0; i < 20; i++)
        deep += "a = b OR (";
    deep += "a = b";
    for (int i = 0; i < 21; i++)
        deep += ")";
    // One condition and 255 more make 256, one over the limit.
    std::string many = "a = b";
    for (int i = 0; i < 255; i++)
        many += " AND a = b";
    struct Case {
        std::string body;
        std::string message;
    } cases[] = {
        {"rule exclude\nend\nrule force\nend", ":4: error: a rule of kind 1022 after kind 1023"},
        {"rule force\n when " + deep + "\nend", ":3: error: the condition nests 21 values deep"},
        {"rule force\n when ZoomValue = 12.5\nend", ":3: error: an option has a decimal digit"},
        {"rule force\n when " + many + "\nend", ":3: error: a rule has at most 255 conditions"},
        {"rule force\n warn 999\nend", ":3: error: 'warn' takes one entry number from 0 to 998"},
        {"rule force\n when a = b AND\nend", ":3: error: the condition ends too early"},
        {"rule force\n when a b\nend", ":3: error: expected a compare operator"},
        {"rule force\n when (a = b\nend", ":3: error: a '(' is not closed"},
        {"rule later\nend", ":2: error: unknown rule kind 'later'"},
        {"rule force item=ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456\nend", ":2: error: a keyword has more than 31"},
        {"rule force\n disable", ":2: error: this rule has no 'end'"},
    };
    std::string dir = std::string(CST_TEST_DATA);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.substr(0, 60));
        std::string source = dir + "/refused.xpds", output = dir + "/refused_C.XPD";
        // Removed before each run, so that the file's absence afterwards shows that this run wrote
        // nothing.
        std::remove(output.c_str());
        // The temporary stream is closed at the end of this statement, so the source is complete
        // on disk before the compiler starts.
        std::ofstream(source, std::ios::binary) << "xpd constraints\n" << c.body << "\n";
        int status = 0;
        std::string msg = Shell(std::string(CST_XPDC) + " '" + source + "' -o '" + output + "'", status);
        EXPECT_NE(status, 0);
        EXPECT_NE(msg.find("refused.xpds" + c.message), std::string::npos) << msg;
        EXPECT_EQ(std::fopen(output.c_str(), "rb"), nullptr);
    }
}

} // namespace
