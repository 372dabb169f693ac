// The finishing-change, host and secure-print rules: the questions a change raises (with their lead lines),
// the settings each pulls along in forced-state list 1, the host's states of list 2, and how a list is
// applied to the fields and to the dialog's list boxes and check boxes.
#include <gtest/gtest.h>

#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>
#include <testkit/ui.hpp>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <windows.h>

#include <drvdefaults.h>

#include "constraints/cstpasses.h"
#include "constraints/cstsecure.h"
#include "cst_fixture.hpp"
#include "startup/startup_internal.h"
#include "startup/uniglobals.h"

namespace {

using csttest::W;

// The rows of the controls the lists name, each with a field of its own; row 0 is a row no list names.
const struct {
    // The position in this table is also the index into fields_ and rows_, and the row number in
    // hand-made lists. Tests use it as a plain number, for example fields_[1] for Staple_op and
    // fields_[9] for OutPaperSize, so a new row belongs at the end.
    const char* keyword;
    DWORD ctrl;
} kRows[] = {{"PaperSize", 1000},  {"Staple_op", 1047},     {"HolePunch_op", 1050}, {"Overlay", 1205},
             {"TonerSave", 1009},  {"ChkBlankRatio", 2597}, {"Nup", 1779},          {"Nup_op", 1025},
             {"Ovl_Pages", 1272},  {"OutPaperSize", 1040},  {"CPE_CP_Color", 2157}, {"PerPageSetting", 1159},
             {"Ovl_Create", 1276}, {"Overlay_Switch", 3104}};

// Builds the surroundings the rules read: a message table, an item table whose rows point into
// fields_, and a sheet and context that point at the fixture's own OEMDEV and DEVOPTION. Tests set
// these up by words through Apply, run a rule function and then look at the question text, the
// list and the fields.
class SecureTest : public csttest::CstTest {
protected:
    void SetUp() override {
        CstTest::SetUp();
        ASSERT_TRUE(AllocChgMessageStrTable());
        LPWSTR t = static_cast<LPWSTR>(GlobalLock(GetChgMessageStrTable()));
        // Message n reads "C" and its number, so a question's text shows which messages it was
        // built from. Message 1 ends in a backslash and an n as two characters, which lets the
        // tests tell a lead line with its escape kept from one where it was replaced.
        for (UINT n = 1; n < 200; n++) {
            std::u16string s = W(n == 1 ? "Lead\\n" : "C" + std::to_string(n));
            std::copy(s.begin(), s.end(), reinterpret_cast<char16_t*>(t + n * MSGSTR_CHARS));
        }
        GlobalUnlock(GetChgMessageStrTable());
        // The value -7 appears in no expected list, so a field that still holds it was not
        // written.
        fields_.assign(std::size(kRows), -7);
        for (size_t i = 0; i < std::size(kRows); i++) {
            CSTITEM r = {};
            std::u16string s = W(kRows[i].keyword);
            std::copy(s.begin(), s.end(), reinterpret_cast<char16_t*>(r.szKeyword));
            r.dwCtrlId = kRows[i].ctrl;
            // The rows keep addresses into fields_, so the vector gets its full size before this
            // loop and must not grow later. Reset refills it in place for the same reason.
            r.pField = &fields_[i];
            r.dwWidthKind = 1;
            // -1 means that no forced value is pending for the row.
            r.nForcedValue = -1;
            rows_.push_back(r);
        }
        // The table is handed over without a count; a zeroed row closes it.
        rows_.push_back(CSTITEM{});
        // The vector's own storage is passed as the table, so rows_ must not be enlarged after
        // this call. Changing members of a row in place, as some tests do, is fine.
        Cst_SetEvalItemTable(reinterpret_cast<HGLOBAL>(rows_.data()));
        Cst_ItemTableChanged();
        Reset();
    }
    void TearDown() override {
        // Set only in tests that called LoadDeviceLibrary, whose two steps are undone here in
        // reverse order.
        if (dd_ != nullptr) {
            FreeDDProcLib();
            FreeLibrary(dd_);
        }
        // These pointers and those in the sheet lead into members of the fixture, so they are
        // cleared before the members are destroyed.
        dc_->pStaple = dc_->pHolePunch = nullptr;
        *Cst_GetSheet() = CSTSHEET{};
        *Cst_GetContext() = CSTCONTEXT{};
        FreeChgMessageStrTable();
        CstTest::TearDown();
    }
    // Brings settings, features, context, fields and pending forced values back to the start, so
    // that cases in a loop do not affect each other. It leaves the finishing options, the device
    // library and the rows' field pointers alone: a test sets those up once and they last through
    // its later resets.
    void Reset() {
        memset(&oem_, 0, sizeof(oem_));
        memset(&dev_, 0, sizeof(dev_));
        oem_.bScaleAuto = 1;
        dc_->Feature = CMNDCFEATURE{};
        *Cst_GetSheet() = CSTSHEET{};
        Cst_GetSheet()->pOemDev = &oem_;
        Cst_GetSheet()->pDevOption = &dev_;
        *Cst_GetContext() = CSTCONTEXT{};
        Cst_GetContext()->bCoreSheet = 1;
        Machine().Unset("image");
        std::fill(fields_.begin(), fields_.end(), -7);
        for (CSTITEM& r : rows_)
            r.nForcedValue = -1;
    }
    // One staple and punch option, "TwoStaplesLeft" (value 7), whose edge-15 conflict moves it to 4 with
    // change message 40.
    void UseTwoStaplesLeft() {
        // The option is followed by a zeroed record.
        finishing_.assign(2, CMNDCFINISHOPTION{});
        lstrcpyA(finishing_[0].head.szKey, "TwoStaplesLeft");
        finishing_[0].head.nId = 7;
        finishing_[0].aBind[0] = {1, 0, 4, 40};
        // Staple and punch share the one option, so the same conflict moves both from 7 to 4 and
        // gives two list entries, 1047:4 and 1050:4.
        dc_->pStaple = dc_->pHolePunch = finishing_.data();
    }
    void LoadDeviceLibrary() {
        dd_ = LoadLibraryW(testkit::WinPath(std::string(CST_DD_DIR) + "/WDRX7T_D.DLL").c_str());
        ASSERT_NE(dd_, nullptr);
        LoadDDProcLib(dd_);
    }
    // Turns a line of words into settings, working from left to right on top of what Reset left.
    // Words known to the shared helper are taken there first, the rest in the chain below, and an
    // unknown word fails the test, so that a typing mistake cannot quietly test a different setup.
    void Apply(const std::string& setup) {
        std::istringstream in(setup);
        CMNDCFEATURE& f = dc_->Feature;
        for (std::string w; in >> w;) {
            size_t eq = w.find('=');
            std::string k = w.substr(0, eq);
            // A word without "=" counts as 1: "out=357" gives the key "out" and 357, while "femf"
            // gives "femf" and 1.
            INT v = eq == std::string::npos ? 1 : std::stoi(w.substr(eq + 1));
            if (csttest::SharedSettingWord(k, v, Machine(), dc_.get(), &oem_, &dev_))
                continue;
            if (k == "overlay")
                oem_.bOverlay = 1;
            else if (k == "drivertype1")
                f.fgCopyProtect_DlgTypeDriver = 1, f.nCopyProtect_DlgType = 1;
            else if (k == "tonersave")
                oem_.bTonerSave = 1;
            else if (k == "blank")
                f.fgChkBlankRatio = 1;
            else if (k == "blankon")
                oem_.bChkBlankRatio = 1;
            else if (k == "poster")
                f.fgPoster = 1, oem_.bNup = 1, oem_.nNup = 8, oem_.bScaleAuto = 0;
            else if (k == "soft2")
                f.nSoftOverlay_DlgType = 2, oem_.bEnable2p = 1, oem_.nOverlay = 1;
            else if (k == "booklet")
                f.fgBookletPrint = 1, oem_.nDuplex = 3;
            else
                ADD_FAILURE() << "unknown word " << w;
        }
    }
    // Writes a list as "control:value" pairs up to the entry with control 0. A null list and a
    // list with no entries both give an empty string, so tests that care about the difference
    // check the pointer as well.
    std::string Entries(const CSTFORCEDSTATE* l) {
        std::string s;
        for (INT i = 0; l != nullptr && l[i].dwCtrlId != 0; i++)
            s += (s.empty() ? "" : " ") + std::to_string(l[i].dwCtrlId) + ":" + std::to_string(l[i].nValue);
        return s;
    }
    std::vector<INT> fields_;
    std::vector<CSTITEM> rows_;
    std::vector<CMNDCFINISHOPTION> finishing_;
    OEMDEV oem_;
    DEVOPTION dev_;
    HMODULE dd_ = nullptr;
};

struct SecureCase {
    const char* setup;
    DWORD ctrl;
    // Whether constraint messages are shown. With FALSE the forced states are still prepared, but
    // no answer is asked for.
    BOOL display;
    const char* text; // lines joined by "|"
    BOOL ask;
    // A "*" stands for the built-in default paper size, which is only known when the test runs.
    const char* list; // "control:value" entries of list 1
};

// The changed control decides which rule speaks: the same "poster" setup gives C73 and 1779:0 for
// control 1227, but C74 and 1025:1 for control 1779. The last two rows show the opposite, where
// one control asks or stays silent depending on the overlay setting.
const SecureCase kSecure[] = {
    {"conn femf demf splwow cp=2 cpon cpop=2", 2266, TRUE, "Lead|C168|C152|C153", TRUE, ""},
    // Asked although nothing is counted: no list.
    {"conn femf demf splwow", 2266, TRUE, "Lead|C152|C153", TRUE, ""},
    {"conn femf demf splwow ovl2", 2266, TRUE, "Lead|C163|C164", TRUE, ""},
    {"vista conn demf splwow", 2266, TRUE, "Lead|C153", TRUE, ""},
    {"vista conn splwow overlay wmk", 1208, TRUE, "Lead|C160", TRUE, "1205:0"},
    {"vista conn splwow ovl2 switch=2 sep", 1149, TRUE, "Lead|C162", TRUE, ""},
    {"vista conn splwow overlay cp=256 cpon", 1164, TRUE, "Lead|C160", TRUE, "1205:0"},
    {"cp=256 drivertype1 tonersave cpon", 1164, TRUE, "Lead|C174", TRUE, "1009:0"},
    {"femf demf blank", 2266, TRUE, "Lead|C166", TRUE, ""},
    {"vista blank blankon wmk", 1208, TRUE, "Lead|C167", TRUE, "2597:0"},
    {"poster", 1227, TRUE, "Lead|C73", TRUE, "1779:0"},
    {"poster", 1779, TRUE, "Lead|C74", TRUE, "1025:1"},
    {"poster", 1779, FALSE, "Lead|C74", FALSE, "1025:1"}, // no constraint messages: applied without asking
    {"soft2", 3168, TRUE, "Lead|C165", TRUE, "1272:2"},
    {"large out=357", 1000, TRUE, "C170|C172", TRUE, "1040:*"},
    {"large out=358", 1000, TRUE, "C171|C172", TRUE, "1040:*"},
    {"cp=256 color=2", 1833, TRUE, "Lead\\n|C173", TRUE, "2157:1"},
    {"booklet overlay", 1286, TRUE, "Lead\\n|C160", TRUE, "1205:0"},
    {"booklet", 1286, TRUE, "", FALSE, ""},
};

TEST_F(SecureTest, ChangesAskWithTheirLeadLinesAndPrepareListOne) {
    const INT nDefault = GetBuiltinDefaultOEMDev()->nPaperSize;
    for (const SecureCase& c : kSecure) {
        SCOPED_TRACE(std::string(c.setup) + " control " + std::to_string(c.ctrl));
        Reset();
        Apply(c.setup);
        CSTCOLLECTION q;
        Cst_CollectionReset(&q);
        CSTFORCEDSTATE* list = nullptr;
        BOOL apply = FALSE;
        EXPECT_EQ(Cst_CheckSecurePrintRules(nullptr, c.ctrl, &list, &q, c.display, &apply), c.ask);
        std::string text = c.text, entries = c.list;
        // The replacement contains no "|", so the search can start from the front each time and
        // still come to an end.
        for (size_t at; (at = text.find('|')) != std::string::npos;)
            text.replace(at, 1, "\r\n");
        if (size_t at = entries.find('*'); at != std::string::npos)
            entries.replace(at, 1, std::to_string(nDefault));
        EXPECT_EQ(testkit::U8(q.szText), text);
        EXPECT_EQ(Entries(list), entries);
        // The apply flag follows the list and not the question: a case can ask and have nothing to
        // apply, or have something to apply without asking.
        EXPECT_EQ(apply != FALSE, !entries.empty());
        Cst_FreeForcedStates(list);
    }
}

// Every condition of lists 1 and 2 at once, for each control that can change: each list holds all the
// entries its rules add (more than its counted messages where entries do not depend on them) and its end
// entry inside its block.
TEST_F(SecureTest, EveryEntryOfBothListsAtOnceFitsItsList) {
    // Called once before the loop, because Reset leaves both the options and the library in place.
    UseTwoStaplesLeft();
    LoadDeviceLibrary();
    const std::string d = std::to_string(GetBuiltinDefaultOEMDev()->nPaperSize);
    // Entries are not merged when two rules name the same control: changing 1286 gives 1205:0
    // twice, and both need room in the list.
    const struct {
        DWORD ctrl;
        const char* list1;
        const char* list2;
    } cases[] = {
        {1046, "1047:4 1050:4 1205:0", "1205:0 1040:*"}, {1164, "1205:0 1009:0", "1205:0 1040:*"},
        {1208, "1205:0 2597:0", "1205:0 1040:*"},        {1227, "1205:0 1779:0", "1205:0 1040:*"},
        {1779, "1205:0 1025:1", "1205:0 1040:*"},        {3168, "1205:0 1272:2", "1205:0 1040:*"},
        {1000, "1205:0 1040:*", "1205:0 1040:*"},        {1833, "1205:0 2157:1", "1205:0 1040:* 2157:1"},
        {1286, "1205:0 1205:0", "1205:0 1040:*"},        {2266, "1205:0", "1205:0 1040:*"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ctrl);
        Reset();
        Apply("vista conn splwow femf demf overlay wmk sep cp=256 cpon drivertype1 tonersave blank blankon "
              "poster "
              "soft2 large out=357 color=2 booklet");
        // Edge 15 is the one with a conflict record, so the staple and punch entries come up only
        // for control 1046. Mode 7 is the id of the option that the record belongs to.
        oem_.nBinding = c.ctrl == 1046 ? 15 : 0;
        oem_.nStapleMode = oem_.nPunchNum = 7;
        oem_.bStaple = 1;
        auto typed = [&](std::string s) {
            for (size_t at; (at = s.find('*')) != std::string::npos;)
                s.replace(at, 1, d);
            return s;
        };
        CSTCOLLECTION q;
        Cst_CollectionReset(&q);
        CSTFORCEDSTATE* list = nullptr;
        BOOL apply = FALSE;
        Cst_CheckSecurePrintRules(nullptr, c.ctrl, &list, &q, TRUE, &apply);
        // Entries walks until it meets the end entry, so the compare also depends on that entry
        // having been written.
        EXPECT_EQ(Entries(list), typed(c.list1));
        EXPECT_TRUE(apply);
        // Without a dialog the values go into fields_ alone, and the Reset of the next case clears
        // them.
        Cst_ApplyForcedStates(nullptr, c.ctrl, list);
        Cst_FreeForcedStates(list);
        list = Cst_BuildHostForcedStates(nullptr, c.ctrl, &apply);
        EXPECT_EQ(Entries(list), typed(c.list2));
        EXPECT_TRUE(apply);
        Cst_ApplyForcedStates(nullptr, c.ctrl, list);
        Cst_FreeForcedStates(list);
    }
}

TEST_F(SecureTest, ABindingEdgeMovesTheStapleAndThePunchHoles) {
    UseTwoStaplesLeft();
    oem_.nBinding = 15;
    oem_.nStapleMode = 7;
    oem_.nPunchNum = 7;
    oem_.bStaple = 1;
    CSTCOLLECTION q;
    Cst_CollectionReset(&q);
    CSTFORCEDSTATE* list = nullptr;
    BOOL apply = FALSE;
    // Without the device library's answer the conflict records do not apply.
    EXPECT_FALSE(Cst_CheckSecurePrintRules(nullptr, 1046, &list, &q, TRUE, &apply));
    EXPECT_EQ(list, nullptr);
    LoadDeviceLibrary();
    EXPECT_TRUE(Cst_CheckSecurePrintRules(nullptr, 1046, &list, &q, TRUE, &apply));
    // The staple rule keeps the lead line's escape; the punch's is not shown with the punch off.
    EXPECT_EQ(testkit::U8(q.szText), "Lead\\n\r\nC40");
    // The punch entry is in the list although its message was left out of the text, so the holes
    // move together with the staple.
    EXPECT_EQ(Entries(list), "1047:4 1050:4");
    EXPECT_TRUE(apply);
    EXPECT_EQ(Cst_ApplyForcedStates(nullptr, 1046, list), 1);
    EXPECT_EQ(fields_[1], 4);
    EXPECT_EQ(fields_[2], 4);
    Cst_FreeForcedStates(list);
    // The staple off: no question, but the position still moves.
    oem_.bStaple = 0;
    fields_[1] = -7;
    Cst_CollectionReset(&q);
    EXPECT_FALSE(Cst_CheckSecurePrintRules(nullptr, 1046, &list, &q, TRUE, &apply));
    EXPECT_EQ(q.szText[0], 0);
    EXPECT_TRUE(apply);
    Cst_FreeForcedStates(list);
    // A pending forced value of the staple row keeps its rule from running; another edge has no conflict.
    rows_[1].nForcedValue = 2;
    oem_.nBinding = 16;
    Cst_CollectionReset(&q);
    EXPECT_FALSE(Cst_CheckSecurePrintRules(nullptr, 1046, &list, &q, TRUE, &apply));
    // Both changes are needed for this null list: the pending value stops the staple rule only,
    // and edge 16 takes the conflict away from the punch rule.
    EXPECT_EQ(list, nullptr);
}

TEST_F(SecureTest, TheHostsStatesHoldInEveryEvaluation) {
    Apply("conn femf demf splwow ovl2 switch=1 large out=357 cp=256 color=1");
    BOOL apply = FALSE;
    CSTFORCEDSTATE* list = Cst_BuildHostForcedStates(nullptr, 1833, &apply);
    const INT nDefault = GetBuiltinDefaultOEMDev()->nPaperSize;
    // The compare is on the whole string, so the order in which the host's rules add their entries
    // is checked too.
    EXPECT_EQ(Entries(list), "1159:0 1276:0 1205:0 3104:0 1040:" + std::to_string(nDefault) + " 2157:1");
    EXPECT_TRUE(apply);
    Cst_ApplyForcedStates(nullptr, 1833, list);
    EXPECT_EQ(fields_[11], 0);
    EXPECT_EQ(fields_[9], nDefault);
    Cst_FreeForcedStates(list);
    // A row without a field adds nothing.
    rows_[3].pField = nullptr;
    // The field pointer taken away above stays null through this call, since Reset does not
    // restore it.
    Reset();
    Apply("vista conn femf demf");
    list = Cst_BuildHostForcedStates(nullptr, 0, &apply);
    EXPECT_EQ(Entries(list), "");
    // The flag was TRUE after the first build, so FALSE here shows that the function writes it on
    // each call and does not merely set it.
    EXPECT_FALSE(apply);
    Cst_FreeForcedStates(list);
}

// Leaves all messages but the first to the default handling, so the states of the controls come
// from the test and the code it calls.
INT_PTR CALLBACK PlainDialog(HWND, UINT msg, WPARAM, LPARAM) {
    return msg == WM_INITDIALOG ? TRUE : FALSE;
}

TEST_F(SecureTest, ListsSelectTheLastMatchingEntryAndARowZeroEndsTheWalk) {
    testkit::Ui ui([](const std::string& s) { ADD_FAILURE() << s; });
    // A combo box 1047 and a check box 1009.
    std::vector<WORD> t = {LOWORD(WS_POPUP), HIWORD(WS_POPUP), 0, 0, 2, 0, 0, 200, 100, 0, 0, 0};
    DWORD combo = WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL,
          check = WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX;
    // Each item in a dialog template must start on a DWORD boundary. The head is 12 words long;
    // the combo box needs 13, so a zero word is added to bring the check box to an even position.
    // 0x0085 and 0x0080 are the predefined class codes of a combo box and a button.
    std::vector<WORD> items = {
        LOWORD(combo), HIWORD(combo), 0, 0, 10, 10, 100, 80, 1047, 0xFFFF, 0x0085, 0, 0, 0,
        LOWORD(check), HIWORD(check), 0, 0, 10, 40, 100, 12, 1009, 0xFFFF, 0x0080, 0, 0};
    t.insert(t.end(), items.begin(), items.end());
    HWND dlg = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(t.data()), nullptr,
                                          PlainDialog, 0);
    ASSERT_NE(dlg, nullptr);
    CSTOPTIONHEAD records[3] = {};
    // The value 4 stands at positions 0 and 2, so the final selection tells whether the first or
    // the last match wins.
    const LONG values[3] = {4, 7, 4};
    HWND box = GetDlgItem(dlg, 1047);
    for (int i = 0; i < 3; i++) {
        records[i].nValue = values[i];
        SendMessageW(box, CB_ADDSTRING, 0, (LPARAM)u"x");
        // Each entry's item data is the address of its record, which is where its value is found,
        // so the records have to outlive the list box. The combo box is not sorted, so position i
        // is the string just added.
        SendMessageW(box, CB_SETITEMDATA, i, (LPARAM)&records[i]);
    }
    // Starts on the entry with value 7, so that a move to either entry with value 4 can be seen.
    SendMessageW(box, CB_SETCURSEL, 1, 0);
    CSTFORCEDSTATE list[CST_FORCEDSTATE_ROOM] = {};
    list[0] = {1047, &fields_[1], 1, 4, 1};
    list[1] = {1009, &fields_[4], 1, 1, 4};
    list[2] = {1205, &fields_[3], 1, 5, 0}; // row 0: the walk ends here
    // This entry would be valid by itself, with the right row for Nup. Its field staying at -7
    // shows that the walk stops at row 0 and does not just skip that entry.
    list[3] = {1779, &fields_[6], 1, 5, 6};
    EXPECT_EQ(Cst_ApplyForcedStates(dlg, 0, list), 1);
    EXPECT_EQ(SendMessageW(box, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(SendDlgItemMessageW(dlg, 1009, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(fields_[1], 4);
    EXPECT_EQ(fields_[3], -7);
    EXPECT_EQ(fields_[6], -7);
    // A value no entry has: the selection stays, the field takes it.
    list[0].nValue = 9;
    // Control 0 is the other way a list ends, which leaves the combo box entry alone in it.
    list[1].dwCtrlId = 0;
    Cst_ApplyForcedStates(dlg, 0, list);
    EXPECT_EQ(SendMessageW(box, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(fields_[1], 9);
    DestroyWindow(dlg);
}

// A change of the binding edge that would move the staple and the punch holes asks first; answered No,
// the evaluation ends with 100 and no setting or field is written.
TEST_F(SecureTest, ABindingEdgeChangeAnsweredNoWritesNothing) {
    // One rule of no concern, so the evaluation runs its passes.
    std::string dir = Machine().Root(), source = dir + "/rules.xpds", file = dir + "/WDRX7T_C.XPD";
    std::ofstream(source, std::ios::binary) << "xpd constraints\nrule force item=Nup target=Nup:1\n"
                                            << " when Nup_op = 1\nend\n";
    FILE* compiler = popen((std::string(CST_XPDC) + " '" + source + "' -o '" + file + "' 2>&1").c_str(), "r");
    char buffer[256];
    // Reads the compiler's output to the end and drops it, so that the process cannot stall on a
    // full pipe before pclose waits for it.
    while (fgets(buffer, sizeof(buffer), compiler) != nullptr) {
    }
    ASSERT_EQ(pclose(compiler), 0);
    PCSTFILEHEADER h = Cst_GetFileHeader();
    // The header is the engine's own, so the tables it may already have are released before new
    // ones are loaded into it.
    Cst_FreeRuleTables(h);
    Cst_LoadRuleFileFrom(testkit::WinPath(file).c_str(), h);
    ASSERT_GT(h->nRules, 0);
    // The index is built over the loaded rules and the item table, so it comes after the load and
    // is freed before the tables at the end of the test.
    Cst_BuildRuleIndex(Cst_GetRules(), static_cast<DWORD>(h->nRules), reinterpret_cast<HGLOBAL>(rows_.data()),
                       dc_.get());
    UseTwoStaplesLeft();
    LoadDeviceLibrary();
    testkit::Ui ui([](const std::string& m) { ADD_FAILURE() << m; });
    const std::vector<WORD> tmpl = {LOWORD(WS_POPUP), HIWORD(WS_POPUP), 0, 0, 0, 0, 0, 100, 50, 0, 0, 0};
    HWND dlg = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(tmpl.data()), nullptr,
                                          PlainDialog, 0);
    ASSERT_NE(dlg, nullptr);
    for (int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer);
        Reset();
        // Reset has just cleared the option, so the messages are switched on again for each
        // answer.
        dev_.nDisplayConstMsg = 1;
        oem_.nBinding = 15;
        oem_.nStapleMode = 7;
        oem_.nPunchNum = 7;
        oem_.bStaple = 1;
        const OEMDEV before = oem_;
        ui.AnswerMessageBoxes({answer});
        EXPECT_EQ(Cst_EvaluateRules(dlg, 1046, FALSE, TRUE, TRUE), answer == IDNO ? 100u : 199u);
        const auto boxes = ui.MessageBoxes();
        ASSERT_EQ(boxes.size(), answer == IDNO ? 1u : 2u);
        EXPECT_NE(boxes.back().text.find(u"C40"), std::u16string::npos);
        // Holds for both answers: after Yes the new positions reach only the fields the rows point
        // to, which in this fixture lie outside the OEMDEV.
        EXPECT_EQ(memcmp(&oem_, &before, sizeof(OEMDEV)), 0);
        EXPECT_EQ(fields_[1], answer == IDNO ? -7 : 4); // Staple_op
        EXPECT_EQ(fields_[2], answer == IDNO ? -7 : 4); // HolePunch_op
    }
    DestroyWindow(dlg);
    Cst_FreeRuleIndex();
    Cst_FreeRuleTables(h);
}

} // namespace
