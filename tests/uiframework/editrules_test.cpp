// The input rules of the edit fields: read from the shipped description (checked against the independent
// reader), applied while the user types, checked or clamped when the user confirms, the range of numeric
// fields shown, and the values of imported settings files checked.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <windows.h>

#include <commctrl.h>
#include <drvdefaults.h>

#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>
#include <testkit/ui.hpp>

#include "../devmode/sheet_fixture.hpp"
#include "framework/uieditrules.h"
#include "framework/uiframework_startup.h"
#include "framework/uisheet.h"
#include "startup/startup_internal.h"
#include "startup/uniglobals.h"

using testkit::W;

namespace {

// Exercises the loaded rule rows through real edit windows under a common parent. The fixture
// loads the message tables and rules from one description before each of its tests, and
// UiEditRuleFind hands out the live rows, so a test that alters a row changes what its later calls
// see. Typed or pasted text raises EN_CHANGE, which the parent window passes to a replaceable
// handler that filters the field. Confirming is tested by calling the check directly and reading
// the text, focus and recorded message boxes afterwards. The conversion and parsing tests need
// neither windows nor loaded rules.
std::string DescriptionPath() {
    return std::string(UIF_DRIVER_DIR) + "/WDRX7T_D.XPD";
}

// Runs a shell command and returns what it wrote to standard output. The pipe is drained to its
// end before pclose, so the child cannot block on a full pipe. If popen fails the result is empty
// and no failure is raised here, so the caller's comparison has to catch it.
std::string RunCommand(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr)
        return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), p)) > 0)
        out.append(buffer, n);
    EXPECT_EQ(pclose(p), 0) << command;
    return out;
}

// Writes a list as hex digits: bytes run together, wide characters are joined by dots, and an
// empty list is "-". Bytes 41 42 give "4142"; wide characters 005C 0022 give "005C.0022". The
// result is compared as plain text with another program's output, so separators and digit case
// matter.
std::string Hex(const EDITRULELIST& list, bool wide) {
    if (list.dwCount == 0)
        return "-";
    std::string out;
    // The longest piece is a dot, four digits and the terminator, six characters in all.
    char part[8];
    for (DWORD i = 0; i < list.dwCount; i++) {
        if (wide) {
            std::snprintf(part, sizeof(part), "%s%04X", i ? "." : "",
                          static_cast<const WCHAR*>(list.pData)[i]);
        } else {
            std::snprintf(part, sizeof(part), "%02X", static_cast<const BYTE*>(list.pData)[i]);
        }
        out += part;
    }
    return out;
}

// The loaded rule in the independent reader's listing form.
std::string Listing(const EDITRULE* r) {
    if (r == nullptr)
        return "none";
    char line[512];
    std::snprintf(line, sizeof(line), "length=%u,%u,%u value=%d,%d head=%u,%u,%u,%u,%u,%u", r->dwLengthKind,
                  r->dwMinLength, r->dwMaxLength, r->nMinValue, r->nMaxValue, r->adwHead[0], r->adwHead[1],
                  r->adwHead[2], r->adwHead[3], r->adwHead[4], r->adwHead[5]);
    std::string out = line;
    out += " letters=" + std::to_string(r->Letters.dwKind) + ":" + Hex(r->Letters, false);
    out += " digits=" + std::to_string(r->Digits.dwKind) + ":" + Hex(r->Digits, false);
    out += " symbols=" + std::to_string(r->Symbols.dwKind) + ":" + Hex(r->Symbols, true);
    out += " double=" + std::to_string(r->DoubleBytes.dwKind) + ":" + Hex(r->DoubleBytes, false);
    // The buffer can be reused because its first contents were already copied into the string.
    std::snprintf(line, sizeof(line), " check=%u,%u,%u,%u,%u lengthcheck=%u,%u,%u,%u,%u", r->dwCheckKind,
                  r->dwCheckTitle, r->dwCheckText, r->dwCheckRange, r->dwCheckRangeInch, r->dwLengthCheckKind,
                  r->dwLengthTitle, r->dwLengthText, r->dwLengthRange, r->dwLengthExtra);
    return out + line;
}

// The window procedure is a plain function without access to the fixture, so the handler lives in
// a global. A handler may hold references to a test's locals, so it must not be called once that
// test's body has ended.
std::function<void(HWND, int)> g_onChange;

// An edit field reports a change to its parent with EN_CHANGE in the high word of wParam and its
// control id in the low word. The message still goes on to the default procedure.
LRESULT CALLBACK ParentProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND && HIWORD(wParam) == EN_CHANGE && g_onChange)
        g_onChange(h, LOWORD(wParam));
    return DefWindowProcW(h, msg, wParam, lParam);
}

// A machine with the shipped rules and message tables loaded (without the model's user-paper limits unless
// asked for) and a window holding edit fields.
class EditRulesTest : public testkit::MachineTest {
protected:
    // The string table is allocated before the message tables are loaded into it, and the
    // description must be open for both loads. Passing no capabilities leaves the paper rows with
    // the description's own range, which the clamping and label tests count on (width 900 to 3200
    // tenths of a millimetre).
    void SetUp() override {
        MachineTest::SetUp();
        ui_ = std::make_unique<testkit::Ui>([](const std::string& s) { ADD_FAILURE() << s; });
        AllocMessageStrTable();
        file_ = XpdOpenFile(testkit::WinPath(DescriptionPath()).c_str());
        ASSERT_NE(file_, nullptr);
        LoadAllMessageTables(file_);
        UiEditRulesLoad(file_, nullptr);
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = u"EditRulesTestParent";
        // The result is not checked here; if the class were unavailable, creating the window below
        // would fail and stop the test.
        RegisterClassExW(&wc);
        parent_ = CreateWindowExW(0, u"EditRulesTestParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200,
                                  nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(parent_, nullptr);
    }
    // Undoes SetUp in reverse. The handler goes first, so that no change notification sent while
    // the windows are destroyed can reach a lambda whose captured locals are gone.
    void TearDown() override {
        g_onChange = nullptr;
        DestroyWindow(parent_);
        UiEditRulesFree();
        XpdCloseFile(file_);
        FreeMessageStrTable();
        ui_.reset();
        MachineTest::TearDown();
    }
    // Creates a field with the given control id, which for a child window travels in the menu
    // parameter. Fields are stacked in six rows 24 pixels apart; the seventh lies over the first
    // again, which does not matter to tests that address fields by id.
    HWND Edit(int id) {
        HWND h = CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 4,
                                 4 + 24 * (count_++ % 6), 160, 20, parent_,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        EXPECT_NE(h, nullptr);
        return h;
    }
    // Reads at most 255 characters. The zeroed buffer makes a missing control read as an empty
    // string.
    std::u16string Text(int id) {
        WCHAR buffer[256] = {};
        GetDlgItemTextW(parent_, id, buffer, 256);
        return buffer;
    }
    // Asks for both ends through pointers, because the message's return value has only 16 bits for
    // each.
    std::pair<DWORD, DWORD> Selection(int id) {
        DWORD start = 0, end = 0;
        SendDlgItemMessageW(parent_, id, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                            reinterpret_cast<LPARAM>(&end));
        return {start, end};
    }
    // Installs a handler that filters whichever field reports a change, not just the one named by
    // the id. The length is captured by value, so the handler outlives this call.
    void Filter(int id, int defaultLength) {
        g_onChange = [defaultLength](HWND h, int changed) {
            UiEditFilterChars(h, nullptr, changed, 0, 0, 0, defaultLength);
        };
        (void)id;
    }
    // Types into a field at its caret.
    void TypeAt(int id, const std::u16string& text) {
        // Keystrokes go to the window with the focus, so it has to be set before typing.
        SetFocus(GetDlgItem(parent_, id));
        ui_->Type(text);
    }
    std::vector<testkit::RecordedMessageBox> Boxes() { return ui_->MessageBoxes(); }

    std::unique_ptr<testkit::Ui> ui_;
    PXPDFILE file_ = nullptr;
    HWND parent_ = nullptr;
    int count_ = 0;
};

// ---- Loading -------------------------------------------------------------------------------------------

TEST_F(EditRulesTest, TheShippedRulesReadAsTheIndependentReaderReadsThem) {
    // Both listings are built in table order, one line for each row, so they can be compared as
    // whole strings. A row without a rule must read "none" on both sides.
    std::string command =
        std::string("'") + UIF_PYTHON + "' '" + UIF_XPDREF + "' editrules '" + DescriptionPath() + "'";
    std::string ours;
    int loaded = 0;
    // The table ends at the row whose control id is 0, which is also why looking up id 0 has to
    // find nothing.
    for (const EDITRULEROW* row = UiEditRuleTable(); row->nControlId != 0; row++) {
        command += std::string(" ") + row->szKey;
        ours += std::string("rule ") + row->szKey + " " + Listing(row->pRule) + "\n";
        loaded += row->pRule != nullptr;
        EXPECT_EQ(UiEditRuleFind(row->nControlId), row->pRule) << row->szKey;
    }
    EXPECT_EQ(ours, RunCommand(command));
    EXPECT_EQ(loaded, 37);
    EXPECT_EQ(UiEditRuleFind(2319), nullptr) << "the description has no width rule for the spin field";
    EXPECT_EQ(UiEditRuleFind(0), nullptr);
}

TEST_F(EditRulesTest, FieldsWithAMinimumLengthCheckItWithMessagesThatExist) {
    // The table is a global memory handle, so its text may be read only between this lock and the
    // unlock after the loop.
    LPCWSTR table = static_cast<LPCWSTR>(GlobalLock(GetMessageStrTable()));
    int checked = 0;
    for (const EDITRULEROW* row = UiEditRuleTable(); row->nControlId != 0; row++) {
        const EDITRULE* r = row->pRule;
        // Leaves out rows without a rule, without a minimum length or without a length kind, and
        // rows bounded on both sides as numbers. A row with only one numeric bound is still
        // checked.
        if (r == nullptr || r->dwMinLength == 0 || r->dwLengthKind == EDITRULE_LEN_NONE ||
            (r->nMinValue != EDITRULE_NO_BOUND && r->nMaxValue != EDITRULE_NO_BOUND))
            continue;
        checked++;
        EXPECT_EQ(r->dwLengthCheckKind, EDITRULE_CHECK_LENGTH) << row->szKey;
        // An entry whose first character is the terminator has no text, and the warning would then
        // lack that part.
        for (DWORD entry : {r->dwLengthTitle, r->dwLengthText, r->dwLengthRange})
            EXPECT_NE(GetMsgStrEntry(table, entry)[0], 0) << row->szKey << " entry " << entry;
    }
    GlobalUnlock(GetMessageStrTable());
    EXPECT_EQ(checked, 10);
}

TEST_F(EditRulesTest, TheUserPaperRowsTakeTheModelsLimits) {
    PCMNDCDATA cmn = Load_CmnDevCap(file_);
    ASSERT_NE(cmn, nullptr);
    // Moves the minimum width away from the description's 900, so a load that ignored the
    // capabilities would be noticed.
    cmn->nUserPaper_WidthMin = 1004;
    UiEditRulesLoad(file_, cmn);
    ULONGLONG low = 0, high = 0;
    // Each limit packs a width and a length into one 64-bit value, which the macros take apart.
    // Width belongs to field 1555 and length to field 1559.
    ASSERT_TRUE(GetUserPaperFullLimits(cmn, &low, &high));
    EXPECT_EQ(UiEditRuleFind(1555)->nMinValue, static_cast<INT>(USERPAPER_WIDTH(low)));
    EXPECT_EQ(UiEditRuleFind(1555)->nMaxValue, static_cast<INT>(USERPAPER_WIDTH(high)));
    EXPECT_EQ(UiEditRuleFind(1559)->nMinValue, static_cast<INT>(USERPAPER_LENGTH(low)));
    EXPECT_EQ(UiEditRuleFind(1559)->nMaxValue, static_cast<INT>(USERPAPER_LENGTH(high)));
    EXPECT_EQ(UiEditRuleFind(1011)->nMaxValue, 9999) << "other rows keep the description's range";
    Delete_CmnDevCap(cmn);
}

// A rule record whose lists run past the file, or whose section is cut off, leaves its field unruled; the
// other fields keep their rules.
TEST_F(EditRulesTest, DamagedRuleRecordsLeaveOnlyTheirFieldUnruled) {
    std::string bytes = testkit::ReadHostFile(DescriptionPath());
    // The section's place is a file offset, so it can index the raw bytes directly. Its 64-byte
    // header comes first, and the record's lists start 48 bytes into the record, 8 bytes apart.
    DWORD section = XpdFindSection(file_, "Paper_Name");
    ASSERT_NE(section, 0u);
    const DWORD listAt = section + 64 + 48;
    struct Case {
        DWORD offset; // of a u32 in the record
        DWORD value;
    };
    // Each case overwrites the second word of one list. 0xFFFFFFF0 wraps past zero once 16 or more
    // is added in 32 bits, 0x7FFFFFFF is the largest signed value, and the file's size is the
    // first offset past its end.
    for (const Case& c :
         {Case{listAt + 4, 0xFFFFFFF0u}, Case{listAt + 4, 0x7FFFFFFFu},
          Case{listAt + 8 + 4, static_cast<DWORD>(bytes.size())}, Case{listAt + 16 + 4, 0x40000000u}}) {
        // Starts from the intact bytes each time, so exactly one word is wrong in each case.
        std::string damaged = bytes;
        std::memcpy(&damaged[c.offset], &c.value, 4);
        std::string path = Machine().Host(u"C:\\damaged.xpd");
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(damaged.data(), 1, damaged.size(), f);
        std::fclose(f);
        PXPDFILE file = XpdOpenFile(u"C:\\damaged.xpd");
        ASSERT_NE(file, nullptr);
        UiEditRulesLoad(file, nullptr);
        // The file is closed before the rules are looked up, so the loaded rules may not depend on
        // it staying open.
        XpdCloseFile(file);
        EXPECT_EQ(UiEditRuleFind(1553), nullptr) << c.offset - section << " " << c.value;
        // Field 1011 shows that the reader went on with the other sections and did not give up on
        // the whole file.
        ASSERT_NE(UiEditRuleFind(1011), nullptr);
        EXPECT_EQ(UiEditRuleFind(1011)->nMaxValue, 9999);
    }
    // A description cut inside the record.
    std::string cut = bytes.substr(0, section + 64 + 20);
    PXPDFILE file = nullptr;
    {
        // The folder already exists from the loop above. The record keeps only its first 20 bytes,
        // so it ends before its lists.
        std::string path = Machine().Host(u"C:\\cut.xpd");
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(cut.data(), 1, cut.size(), f);
        std::fclose(f);
        file = XpdOpenFile(u"C:\\cut.xpd");
    }
    UiEditRulesLoad(file, nullptr);
    XpdCloseFile(file);
    EXPECT_EQ(UiEditRuleFind(1553), nullptr);
    // A load replaces whatever was loaded before, even when there is nothing to read.
    UiEditRulesLoad(nullptr, nullptr);
    EXPECT_EQ(UiEditRuleFind(1011), nullptr) << "without a description every field is unruled";
}

// ---- Typing --------------------------------------------------------------------------------------------

TEST_F(EditRulesTest, AForbiddenCharacterTypedIsDroppedWithTheCaretKept) {
    for (const char* acp : {"932", "1252"}) {
        // The code page is switched after the rules were loaded, yet the checks follow it.
        Machine().Set("acp", acp);
        const int id = 1553; // a paper name: no \ " < > |
        HWND edit = Edit(id);
        Filter(id, 64);
        UiEditSetLimit(parent_, nullptr, id, 64);
        // The shorter limit wins: the rule's 31 over the 64 offered for the field.
        EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 31) << acp;
        TypeAt(id, u"Plan");
        // With the caret at 2, the typed bar moves it to 3 and its removal must bring it back to
        // 2. The "e" typed next lands there and gives "Plean", which a caret thrown to the end
        // would not.
        SendMessageW(edit, EM_SETSEL, 2, 2);
        TypeAt(id, u"|");
        EXPECT_EQ(Text(id), u"Plan") << acp;
        EXPECT_EQ(Selection(id), std::make_pair(DWORD{2}, DWORD{2})) << acp;
        TypeAt(id, u"e");
        EXPECT_EQ(Text(id), u"Plean") << acp;
        // A paste holding forbidden characters before and after the caret.
        SendMessageW(edit, EM_SETSEL, 0, -1);
        // The caret stands at 5 after this replacement. Two characters before it are dropped, so
        // it must end at 3.
        SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"a<b>c"));
        EXPECT_EQ(Text(id), u"abc") << acp;
        EXPECT_EQ(Selection(id), std::make_pair(DWORD{3}, DWORD{3})) << acp;
        // The next round creates a field with the same id, and lookups by id must not find this
        // one.
        DestroyWindow(edit);
    }
}

TEST_F(EditRulesTest, AnAnsiByteLimitHoldsWholeDoubleByteCharacters) {
    const int id = 1417; // custom job name: 31 ANSI bytes, here limited to 10 by the field
    struct Case {
        const char* acp;
        std::u16string pasted, kept;
    } cases[] = {
        {"932", W("日本語の文字です"), W("日本語の文")}, // two bytes each: five fit
        {"932", W("abc日本語の文字"), W("abc日本語")},   // 3 + 6 bytes, the next would make 11
        {"932", u"0123456789AB", u"0123456789"},
        {"1252", W("日本語の文字です"), W("日本語の文字です")}, // one byte each in this code page
        {"1252", u"0123456789AB", u"0123456789"},
    };
    for (const Case& c : cases) {
        Machine().Set("acp", c.acp);
        HWND edit = Edit(id);
        // The rule allows 31 bytes, so the 10 given here is what decides.
        Filter(id, 10);
        SetFocus(edit);
        // The whole text arrives as one change, so the filter has to cut several characters at
        // once. No limit was set on the control itself, so the cut is the filter's work.
        SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(c.pasted.c_str()));
        EXPECT_EQ(Text(id), c.kept) << c.acp << " " << testkit::U8(c.pasted);
        DestroyWindow(edit);
    }
}

TEST_F(EditRulesTest, AUtf8LimitCountsAJapaneseCharacterAsThreeBytes) {
    // Built by hand and passed straight to the check, so no row of the table is involved. Without
    // numeric bounds only the length is left to decide.
    EDITRULE rule{};
    rule.dwLengthKind = EDITRULE_LEN_UTF8;
    rule.dwMaxLength = 10;
    rule.nMinValue = rule.nMaxValue = EDITRULE_NO_BOUND;
    rule.dwCheckKind = EDITRULE_CHECK_FILTER;
    const int id = 1100;
    Edit(id);
    g_onChange = [&rule](HWND h, int changed) { UiEditCheckText(h, changed, 0, 0, 0, 64, &rule); };
    // The first four characters fill the limit of 10 bytes exactly; the "x" would be the eleventh
    // and is dropped.
    TypeAt(id, W("a日本語x"));
    EXPECT_EQ(Text(id), W("a日本語")) << "1 + 9 bytes";
    // Two characters of three bytes, one of one byte and a surrogate pair of four: 6 + 1 + 4 = 11.
    // The pair counts as one character, not as two of three bytes.
    EXPECT_EQ(UiCountUtf8Bytes(W("日本a\U0001F4CE").c_str()), 11);
    Machine().Set("acp", "932");
    // Code page 932 takes 2 + 2 + 1 bytes. In 1252 the two Japanese characters have no equivalent
    // and count as one byte each, which gives 3.
    EXPECT_EQ(UiCountAnsiBytes(W("日本a").c_str()), 5);
    Machine().Set("acp", "1252");
    EXPECT_EQ(UiCountAnsiBytes(W("日本a").c_str()), 3);
}

// ---- Confirming ----------------------------------------------------------------------------------------

TEST_F(EditRulesTest, AWarningFieldRefusesBadTextsWhenConfirmed) {
    const int id = 1011; // copies: 1 to 9999, digits only, warned
    HWND edit = Edit(id);
    // A second field to hold the focus, so that finding it on the checked field afterwards proves
    // the check moved it.
    Edit(1200);
    const std::u16string warning =
        u"The value is out of range. \nEnter a value within the range below. \n1 to 9999";
    struct Case {
        const char16_t* text;
        int result;
    } cases[] = {
        {u"12", 1}, {u"9999", 1}, {u"0", 0}, {u"10000", 0}, {u"-5", 0}, {u"1.5", 0}, {u"1a", 0}, {u"", 0},
    };
    for (const Case& c : cases) {
        SetDlgItemTextW(parent_, id, c.text);
        SetFocus(GetDlgItem(parent_, 1200));
        // The recorded boxes pile up over the cases, so each case compares with the count before
        // its own call.
        size_t before = Boxes().size();
        EXPECT_EQ(UiEditValidate(parent_, nullptr, id, 0, 0, 0, 4), c.result) << testkit::U8(c.text);
        auto boxes = Boxes();
        if (c.result == 1) {
            EXPECT_EQ(boxes.size(), before) << testkit::U8(c.text);
            continue;
        }
        ASSERT_EQ(boxes.size(), before + 1) << testkit::U8(c.text);
        EXPECT_EQ(boxes.back().text, warning);
        EXPECT_EQ(boxes.back().caption, u"Q8450N PCL XL");
        EXPECT_EQ(boxes.back().flags & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
        EXPECT_EQ(GetFocus(), edit) << "the focus goes to the field";
        EXPECT_EQ(Text(id), c.text) << "the text stays for the user to mend";
    }
}

TEST_F(EditRulesTest, TheRangeWarningShowsAMillimetreBoundWithItsTenths) {
    // A copy, so the loaded row keeps its own check kind and bounds. The shipped row clamps
    // silently; the copy is switched to warning.
    EDITRULE rule = *UiEditRuleFind(1555); // width: the width range line
    rule.dwCheckKind = EDITRULE_CHECK_WARN;
    rule.nMinValue = 1004;
    rule.nMaxValue = 3200;
    const int id = 1555;
    Edit(id);
    // The lower bound of 1004 is 100.4 mm. Whole millimetres cannot show it, so the exact value
    // follows in parentheses, while 3200 needs none. In inches the lower bound rounds up (3.9528
    // to 3.96) and the upper down (12.598 to 12.59), so both shown bounds lie inside the range.
    struct Case {
        int displayUnit;
        const char16_t* text;
        const char16_t* line;
    } cases[] = {
        {EDITUNIT_MM, u"99", u"Width: 100(100.4) to 320 mm"},
        {EDITUNIT_MM10, u"99.5", u"Width: 100.4 to 320.0 mm"},
        {EDITUNIT_IN100, u"3.90", u"Width: 3.96 to 12.59 inch"},
        {EDITUNIT_IN1000, u"13", u"Width: 3.953 to 12.598 inch"},
    };
    for (const Case& c : cases) {
        SetDlgItemTextW(parent_, id, c.text);
        EXPECT_EQ(UiEditCheckText(parent_, id, 1556, EDITUNIT_MM10, c.displayUnit, 6, &rule), 0)
            << c.displayUnit;
        ASSERT_FALSE(Boxes().empty());
        std::u16string text = Boxes().back().text;
        // The range is the last line of the message, so the text after the last line break is
        // compared.
        EXPECT_EQ(text.substr(text.rfind(u'\n') + 1), c.line) << c.displayUnit;
    }
    // In range (the whole millimetres are rounded to the nearest in the check): no warning.
    size_t before = Boxes().size();
    SetDlgItemTextW(parent_, id, u"100");
    // The text stands for 1000 tenths, below the bound of 1004, but 100.4 counts as 100 here and
    // the value passes.
    EXPECT_EQ(UiEditCheckText(parent_, id, 1556, EDITUNIT_MM10, EDITUNIT_MM, 6, &rule), 1);
    EXPECT_EQ(Boxes().size(), before);
}

TEST_F(EditRulesTest, AFilteredNumberIsClampedSilentlyAndAForbiddenCharacterIsRefused) {
    const int id = 1555; // width 90.0 to 320.0 mm in tenths, filtered
    Edit(id);
    // An out-of-range number becomes the nearer bound, written in the display unit and rounded
    // inwards: 90 mm is 3.5433 inch and gives 3.544. An empty field stays empty. The call returns
    // 1 in all of these cases.
    struct Case {
        int displayUnit;
        const char16_t* text;
        const char16_t* result;
    } cases[] = {
        {EDITUNIT_MM, u"50", u"90"},       {EDITUNIT_MM, u"400", u"320"},
        {EDITUNIT_MM, u"150", u"150"},     {EDITUNIT_MM10, u"89.9", u"90.0"},
        {EDITUNIT_IN100, u"20", u"12.59"}, {EDITUNIT_IN1000, u"1.5", u"3.544"},
        {EDITUNIT_MM, u"", u""},
    };
    for (const Case& c : cases) {
        SetDlgItemTextW(parent_, id, c.text);
        EXPECT_EQ(UiEditValidate(parent_, nullptr, id, 1556, EDITUNIT_MM10, c.displayUnit, 6), 1)
            << testkit::U8(c.text);
        EXPECT_EQ(Text(id), c.result) << c.displayUnit << " " << testkit::U8(c.text);
    }
    EXPECT_TRUE(Boxes().empty()) << "clamping says nothing";
    // Whole millimetres of a bound between two: the clamped text lies inside the range.
    PEDITRULE rule = UiEditRuleFind(id);
    // The pointer leads to the live row, so the next check uses this bound. The clamped text is
    // 101, since 100 would lie below 100.4.
    rule->nMinValue = 1004;
    SetDlgItemTextW(parent_, id, u"50");
    EXPECT_EQ(UiEditValidate(parent_, nullptr, id, 1556, EDITUNIT_MM10, EDITUNIT_MM, 6), 1);
    EXPECT_EQ(Text(id), u"101");
    // A letter set by a program is not confirmed.
    SetDlgItemTextW(parent_, id, u"12a");
    EXPECT_EQ(UiEditValidate(parent_, nullptr, id, 1556, EDITUNIT_MM10, EDITUNIT_MM, 6), 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Text(id), u"12a");
}

TEST_F(EditRulesTest, ALengthRuleWarnsWhenConfirmed) {
    const int id = 2027; // password digits: 4 to 12
    Edit(id);
    // Four and twelve characters are the two ends of the range, and both pass.
    for (const char16_t* text : {u"1234", u"123456789012"}) {
        SetDlgItemTextW(parent_, id, text);
        EXPECT_EQ(UiEditValidate(parent_, nullptr, id, 0, 0, 0, 12), 1) << testkit::U8(text);
    }
    EXPECT_TRUE(Boxes().empty());
    for (const char16_t* text : {u"123", u""}) {
        SetDlgItemTextW(parent_, id, text);
        EXPECT_EQ(UiEditValidate(parent_, nullptr, id, 0, 0, 0, 12), 0) << testkit::U8(text);
        ASSERT_FALSE(Boxes().empty());
        EXPECT_EQ(Boxes().back().text, u"The length of the text is not allowed. \nLength: 4 to 12");
        EXPECT_EQ(Boxes().back().caption, u"Q8450N PCL XL");
    }
    // The field's own limit is the upper end when it is shorter.
    SetDlgItemTextW(parent_, id, u"1234567");
    // Seven characters satisfy the rule's 4 to 12 but not the 6 given by the caller, and the
    // message names the range actually applied.
    EXPECT_EQ(UiEditValidate(parent_, nullptr, id, 0, 0, 0, 6), 0);
    EXPECT_EQ(Boxes().back().text, u"The length of the text is not allowed. \nLength: 4 to 6");
    // A field without a rule passes.
    Edit(1201);
    SetDlgItemTextW(parent_, 1201, u"anything");
    // Eight characters pass although the caller's length is 3: without a rule that length is not
    // checked either.
    EXPECT_EQ(UiEditValidate(parent_, nullptr, 1201, 0, 0, 0, 3), 1);
}

// ---- Range label ---------------------------------------------------------------------------------------

TEST_F(EditRulesTest, TheRangeLabelAndSpinShowTheRangeInTheUsersUnit) {
    // Registers the spin control's window class, without which the spin cannot be created.
    InitCommonControls();
    Edit(1555);
    HWND spin = CreateWindowExW(0, UPDOWN_CLASSW, u"", WS_CHILD | WS_VISIBLE, 170, 4, 16, 20, parent_,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(1556)), nullptr, nullptr);
    ASSERT_NE(spin, nullptr);
    CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, 4, 100, 200, 20, parent_,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(1557)), nullptr, nullptr);
    // The spin holds whole numbers in the smallest step of the display unit, so 3.544 inch is
    // 3544. The text limit is the length of the longest bound: "320" is 3 characters, "12.598" is
    // 6.
    struct Case {
        int displayUnit;
        const char16_t* label;
        int low, high, limit;
    } cases[] = {
        {EDITUNIT_MM, u"mm [90...320]", 90, 320, 3},
        {EDITUNIT_MM10, u"mm [90.0...320.0]", 900, 3200, 5},
        {EDITUNIT_IN100, u"inch [3.55...12.59]", 355, 1259, 5},
        {EDITUNIT_IN1000, u"inch [3.544...12.598]", 3544, 12598, 6},
    };
    for (const Case& c : cases) {
        UiEditShowRange(parent_, nullptr, 1555, 1556, 1557, EDITUNIT_MM10, c.displayUnit);
        EXPECT_EQ(Text(1557), c.label);
        INT low = 0, high = 0;
        SendMessageW(spin, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
        EXPECT_EQ(low, c.low) << c.displayUnit;
        EXPECT_EQ(high, c.high) << c.displayUnit;
        EXPECT_EQ(SendDlgItemMessageW(parent_, 1555, EM_GETLIMITTEXT, 0, 0), c.limit) << c.displayUnit;
    }
    // The label shows 100 for a bound of 100.4 mm, where clamping writes 101.
    UiEditRuleFind(1555)->nMinValue = 1004;
    UiEditShowRange(parent_, nullptr, 1555, 1556, 1557, EDITUNIT_MM10, EDITUNIT_MM);
    EXPECT_EQ(Text(1557), u"mm [100...320]");
}

TEST_F(EditRulesTest, TheLengthRangeFollowsTheSheetsPaperLengthLimit) {
    PCMNDCDATA cmn = Load_CmnDevCap(file_);
    ASSERT_NE(cmn, nullptr);
    // The sheet's limits are taken from this shared pointer, so it must be cleared again before
    // the data is deleted at the end.
    SetCmnDcData(cmn);
    UiEditRulesLoad(file_, cmn);
    sheettest::CoreSheet core(true);
    ULONGLONG low = 0, high = 0;
    ASSERT_TRUE(GetUserPaperLimits(UiGetDevOption(core.Ctx()), cmn, &low, &high));
    // A value that cannot be the real limit. Showing the range has to replace it in the row
    // itself, not only in the label.
    UiEditRuleFind(1559)->nMaxValue = 1;
    Edit(1559);
    CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, 4, 100, 200, 20, parent_,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(1561)), nullptr, nullptr);
    UiEditShowRange(parent_, core.Ctx(), 1559, 0, 1561, EDITUNIT_MM10, EDITUNIT_MM);
    const INT max = static_cast<INT>(USERPAPER_LENGTH(high));
    EXPECT_EQ(UiEditRuleFind(1559)->nMaxValue, max);
    INT min = UiEditRuleFind(1559)->nMinValue, shown = max;
    // The expected label is worked out with the same conversions: direction 1 for the lower bound,
    // 2 for the upper.
    UiEditConvertUnit(EDITUNIT_MM10, EDITUNIT_MM, 1, &min);
    UiEditConvertUnit(EDITUNIT_MM10, EDITUNIT_MM, 2, &shown);
    EXPECT_EQ(Text(1561),
              u"mm [" + testkit::W(std::to_string(min)) + u"..." + testkit::W(std::to_string(shown)) + u"]");
    // TearDown frees the rules once more, so freeing must accept rules that are already gone.
    UiEditRulesFree();
    SetCmnDcData(nullptr);
    Delete_CmnDevCap(cmn);
}

// ---- Units ---------------------------------------------------------------------------------------------

TEST(EditRuleUnits, ConversionsRoundTowardTheInsideOfTheRange) {
    // Direction 1 rounds up, 2 rounds down and 0 to the nearest: 900 tenths of a millimetre are
    // 3543.3 thousandths of an inch and give 3544 or 3543. Negative values follow the same sense,
    // so -1.97 becomes -1 or -2. From tenths to whole millimetres all directions round to the
    // nearest. An unknown unit leaves the value alone, and a result too large for an INT stops at
    // 0x7FFFFFFF.
    struct Case {
        int from, to, direction, value, result;
    } cases[] = {
        {2, 1, 1, 1004, 100},  {2, 1, 2, 1006, 101},
        {2, 1, 0, 1005, 101},  {1, 2, 1, 5, 50},
        {2, 4, 1, 900, 3544},  {2, 4, 2, 3200, 12598},
        {2, 4, 0, 900, 3543},  {2, 3, 1, 900, 355},
        {2, 3, 2, 3200, 1259}, {2, 3, 1, -5, -1},
        {2, 3, 2, -5, -2},     {3, 2, 1, 12, 31},
        {3, 2, 2, 12, 30},     {4, 3, 1, 15, 2},
        {4, 3, 2, 15, 1},      {4, 3, 0, 15, 2},
        {3, 4, 0, 12, 120},    {4, 1, 0, 10000, 254},
        {1, 3, 2, 100, 393},   {5, 2, 0, 7, 7},
        {2, 2, 1, 7, 7},       {2, 4, 2, 0x7FFFFFFF, 0x7FFFFFFF},
    };
    for (const Case& c : cases) {
        INT v = c.value;
        UiEditConvertUnit(c.from, c.to, c.direction, &v);
        EXPECT_EQ(v, c.result) << c.from << "->" << c.to << " dir " << c.direction << " of " << c.value;
    }
}

TEST(EditRuleUnits, BoundTextsAndParsedNumbers) {
    // Unlike the plain conversion, the text of a bound in whole millimetres follows the direction:
    // 1004 gives 101 as a lower bound and 100 as an upper. A bound of 354 hundredths of an inch is
    // 89.916 mm and reads 89.9 even with direction 1. A value with a unit has no text in a display
    // without one.
    struct Bound {
        int value, ruleUnit, displayUnit, direction;
        const char16_t* text; // null: no text
    } bounds[] = {
        {900, 2, 1, 1, u"90"},     {1004, 2, 1, 1, u"101"}, {1004, 2, 1, 2, u"100"},
        {900, 2, 2, 1, u"90.0"},   {900, 2, 3, 1, u"3.55"}, {900, 2, 4, 1, u"3.544"},
        {3200, 2, 3, 2, u"12.59"}, {900, 2, 3, 0, u"3.54"}, {900, 2, 4, 0, u"3.543"},
        {100, 1, 1, 1, u"100"},    {354, 3, 2, 1, u"89.9"}, {5, 0, 0, 1, u"5"},
        {5, 2, 0, 1, nullptr},
    };
    for (const Bound& b : bounds) {
        WCHAR text[32] = {};
        EXPECT_EQ(UiEditFormatBound(b.value, b.ruleUnit, b.displayUnit, b.direction, text, 32),
                  b.text != nullptr);
        if (b.text != nullptr) {
            EXPECT_EQ(std::u16string(text), b.text) << b.value << " " << b.displayUnit;
        }
    }
    // The result is scaled to the unit's smallest step, so "1.5" in thousandths gives 1500. Blanks
    // around the number are ignored; a fraction without a unit, a trailing letter, a lone sign and
    // an empty text are refused.
    struct Parse {
        const char16_t* text;
        int unit;
        bool ok;
        int value;
    } parses[] = {
        {u"12.5", 2, true, 125}, {u"-3.5", 2, true, -35}, {u"12", 1, true, 12},  {u" 7 ", 0, true, 7},
        {u"-7", 0, true, -7},    {u"1.5", 0, false, 0},   {u"12a", 2, false, 0}, {u"", 0, false, 0},
        {u"1.25", 3, true, 125}, {u"1.5", 4, true, 1500}, {u"-", 0, false, 0},
    };
    for (const Parse& p : parses) {
        INT v = 0;
        EXPECT_EQ(UiEditParseInUnit(p.text, p.unit, &v), p.ok) << testkit::U8(p.text);
        // The value is compared only on success; nothing is expected of it after a refusal.
        if (p.ok) {
            EXPECT_EQ(v, p.value) << testkit::U8(p.text);
        }
    }
}

// ---- Imported values -----------------------------------------------------------------------------------

TEST_F(EditRulesTest, ImportedValuesAreCheckedByTheRuleOfTheirExactKey) {
    Machine().Set("acp", "932");
    // Keys match without regard to case but only as a whole, so "paper_name" is checked while
    // "Paper" and "Paper_NameX" are not. Without a rule even the caller's maximum is not applied,
    // and 2000 characters pass against 64.
    struct Case {
        const char* key;
        std::u16string text;
        unsigned max;
        int result;
    } cases[] = {
        {"Paper_Name", u"Plain", 64, 1},
        {"paper_name", u"a|b", 64, 0},                   // a forbidden character
        {"Paper_NameX", u"a|b", 64, 1},                  // no rule of this key
        {"Paper", u"a|b", 64, 1},                        // nor of a part of one
        {"Paper_Name", std::u16string(32, u'x'), 64, 0}, // 31 characters at most
        {"Paper_Name", std::u16string(10, u'x'), 8, 0},  // the caller's maximum is smaller
        {"Paper_Name", u"", 64, 0},                      // a name is required
        {"SecurePrintId", u"1234", 64, 1},
        {"SecurePrintId", W("日本語日本"), 64, 0}, // ten bytes of eight
        {"Unknown", std::u16string(2000, u'x'), 64, 1},
        {"JobNameCustom", std::u16string(2000, u'x'), 5000, 0}, // longer than any field
    };
    for (const Case& c : cases)
        EXPECT_EQ(UiEditCheckImportText(c.key, c.text.c_str(), c.max), c.result)
            << c.key << " " << testkit::U8(c.text);
    PEDITRULE rule = UiEditRuleFind(1417);
    rule->dwLengthKind = EDITRULE_LEN_UTF8;
    // Three Japanese characters fill 9 bytes exactly, and one more letter makes 10. In code page
    // 932 the two texts take only 6 and 7 bytes, so the refusal of the second shows that UTF-8
    // bytes are counted.
    rule->dwMaxLength = 9;
    EXPECT_EQ(UiEditCheckImportText("JobNameCustom", W("日本語").c_str(), 64), 1);
    EXPECT_EQ(UiEditCheckImportText("JobNameCustom", W("日本語a").c_str(), 64), 0) << "UTF-8 lengths count";
}

} // namespace
