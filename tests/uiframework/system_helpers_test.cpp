// Help from the help file beside the library (on the systems that choose each file), the shell, the
// language tags, the 8.3 check under two code pages, the code-page conversion of the device protocol
// against Python's codecs, and the string helpers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <drvdefaults.h>

#include <testkit/alloc_failure.hpp>
#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>
#include <testkit/printer_fixture.hpp>
#include <testkit/ui.hpp>
#include <winplat/help.hpp>

#include "framework/uihelp.h"
#include "framework/uiident.h"
#include "startup/startup_internal.h"
#include "startup/uniglobals.h"

namespace {

// ---- Help -------------------------------------------------------------------------------------------------

INT_PTR CALLBACK PlainDialogProc(HWND, UINT msg, WPARAM, LPARAM) {
    // Claims only WM_INITDIALOG, which lets the dialog manager set the default focus. Every other
    // message goes back unhandled to the default dialog processing, on whose caption hit test the
    // help test relies.
    return msg == WM_INITDIALOG;
}

// Gives each help test a private folder that holds a copy of the resource library, and makes that
// copy the current module instance. The help path is worked out from the place of that module, so
// a test decides which help files exist by writing into dir_, and the driver's own folder stays as
// it is.
class UiHelpTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        ui_ = std::make_unique<testkit::Ui>([](const std::string& s) { ADD_FAILURE() << s; });
        dir_ = Machine().Root() + "/drv";
        std::filesystem::create_directories(dir_);
        ASSERT_TRUE(testkit::CopyHostFile(testkit::DriverDir() + "/WDRX7T_R.DLL", dir_ + "/WDRX7T_R.DLL"));
        module_ = LoadLibraryW(testkit::WinPath(dir_ + "/WDRX7T_R.DLL").c_str());
        ASSERT_NE(module_, nullptr);
        // The module instance is state shared by the whole process, so the old value is kept here
        // for TearDown to put back.
        saved_ = GetModuleInstance();
        SetModuleInstance(module_);
        // This library only supplies a dialog template, so it can be loaded from where it lies;
        // the help path depends on module_ alone.
        dialogs_ = LoadLibraryW(testkit::WinPath(testkit::DriverDir() + "/WDRX7T_S.DLL").c_str());
        ASSERT_NE(dialogs_, nullptr);
        InitCommonControls(); // the template holds up-down controls
        // The records outlive a single test, and leftovers would upset the exact call counts
        // checked below.
        winplat::ClearRecordedHelpRequests();
    }
    void TearDown() override {
        // The old instance goes back before the libraries are freed, so the global never names an
        // unloaded module.
        SetModuleInstance(saved_);
        FreeLibrary(module_);
        FreeLibrary(dialogs_);
        ui_.reset();
        MachineTest::TearDown();
    }
    // Called with an empty name it yields the folder with its closing backslash, whose length the
    // short-buffer check below counts from.
    std::u16string Beside(const char16_t* name) { return testkit::WinPath(dir_) + u"\\" + name; }
    std::unique_ptr<testkit::Ui> ui_;
    std::string dir_;
    HMODULE module_ = nullptr, dialogs_ = nullptr;
    HINSTANCE saved_ = nullptr;
};

// From this Windows version on, the result is 1 with the .CHM name, although no such file was ever
// written to the folder: the name is built without asking whether the file is there.
TEST_F(UiHelpTest, TheCompiledHelpShowsContextTopicsFromNt6On) {
    Machine().Set("winver", "10.0.19045");
    // The old help file is put in place to show that its presence changes nothing on this version.
    std::ofstream(dir_ + "/WDRX7T__.HLP") << "help";
    WCHAR path[MAX_PATH];
    EXPECT_EQ(UiGetHelpFilePath(path, MAX_PATH), 1);
    EXPECT_EQ(std::u16string(path), Beside(u"WDRX7T__.CHM"));
    HWND w = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // Pairs of control id and help topic, closed by a pair of zeros, as the Windows help calls
    // expect them.
    static const DWORD table[] = {1001, 2400, 0, 0};
    UiShowHelp(w, HELP_CONTEXT, 2390);
    UiShowHelp(w, HELP_CONTEXTMENU, reinterpret_cast<ULONG_PTR>(table));
    UiShowHelp(w, HELP_WM_HELP, reinterpret_cast<ULONG_PTR>(table));
    auto calls = winplat::RecordedHelpRequests();
    // Of the three requests only HELP_CONTEXT leaves a record. The two that carry a table are
    // dropped without a call, and the topic number 2390 is passed on unchanged.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].api, "HtmlHelpW");
    EXPECT_EQ(calls[0].window, w);
    EXPECT_EQ(calls[0].file, Beside(u"WDRX7T__.CHM"));
    EXPECT_EQ(calls[0].command, 15u);
    EXPECT_EQ(calls[0].data, 2390u);
    DestroyWindow(w);
}

TEST_F(UiHelpTest, BeforeNt6TheHelpFileIsTakenWhenItIsThereButNotForTheCaption) {
    Machine().Set("winver", "5.1.2600");
    WCHAR path[MAX_PATH];
    // The same result as for the compiled help above; it turns to 0 as soon as the .HLP exists, so
    // the answer depends on the folder at the time of the call and is not remembered.
    EXPECT_EQ(UiGetHelpFilePath(path, MAX_PATH), 1); // no .HLP beside the library
    std::ofstream(dir_ + "/WDRX7T__.HLP") << "help";
    EXPECT_EQ(UiGetHelpFilePath(path, MAX_PATH), 0);
    EXPECT_EQ(std::u16string(path), Beside(u"WDRX7T__.HLP"));
    // The room left is honoured: a buffer that holds only the folder gets a cut name, terminated.
    const INT folderChars = static_cast<INT>(Beside(u"").size());
    WCHAR shortPath[MAX_PATH];
    // Filling with a visible character means that the terminator found below must have been
    // written by the call.
    std::fill(std::begin(shortPath), std::end(shortPath), u'#');
    // The folder length includes the backslash, so the four places left hold W, D, R and the
    // terminator.
    UiGetHelpFilePath(shortPath, folderChars + 4);
    EXPECT_EQ(std::u16string(shortPath), Beside(u"WDR"));

    HWND dlg = CreateDialogParamW(dialogs_, MAKEINTRESOURCEW(151), nullptr, PlainDialogProc, 0);
    ASSERT_NE(dlg, nullptr);
    ShowWindow(dlg, SW_SHOW);
    static const DWORD table[] = {1336, 2400, 0, 0};
    // The pointer starts inside the client area, where a help request must go through; the second
    // request below differs in its place.
    ui_->MoveMouse(dlg, POINT{40, 40});
    UiShowHelp(dlg, HELP_WM_HELP, reinterpret_cast<ULONG_PTR>(table));
    // The last message came from the caption: nothing is shown.
    RECT frame{};
    GetWindowRect(dlg, &frame);
    POINT client{0, 0};
    ClientToScreen(dlg, &client);
    // MoveMouse takes client coordinates, so the screen position four pixels below the frame's top
    // is shifted by the client origin. With a frame top of 100 and a client top of 126 this gives
    // 104 - 126 = -22, a point above the client area.
    ui_->MoveMouse(dlg, POINT{40, (frame.top + 4) - client.y});
    // Checks the precondition: unless the last message position really hits the caption, the
    // silence of the next call would prove nothing.
    ASSERT_EQ(DefDlgProcW(dlg, WM_NCHITTEST, 0, static_cast<LPARAM>(GetMessagePos())), HTCAPTION);
    UiShowHelp(dlg, HELP_CONTEXT, 2390);
    auto calls = winplat::RecordedHelpRequests();
    // The one record belongs to the request made from the client area. Here the table is handed on
    // to WinHelpW, while the compiled help above ignored it.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].api, "WinHelpW");
    EXPECT_EQ(calls[0].file, Beside(u"WDRX7T__.HLP"));
    EXPECT_EQ(calls[0].command, static_cast<UINT>(HELP_WM_HELP));
    EXPECT_EQ(calls[0].data, reinterpret_cast<ULONG_PTR>(table));
    DestroyWindow(dlg);
}

TEST(UiShellTest, OpenGoesToTheShellWithTheCurrentFolder) {
    testkit::ScopedMachine machine;
    // The shell calls are recorded by the platform layer, so the test inspects the request itself;
    // earlier records must go first for the count of one to hold.
    winplat::ClearRecordedShellRequests();
    EXPECT_EQ(UiShellOpen(nullptr, u"http://printer.example/"), 1);
    auto calls = winplat::RecordedShellRequests();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].verb, u"open");
    EXPECT_EQ(calls[0].file, u"http://printer.example/");
    EXPECT_EQ(calls[0].parameters, u"");
    WCHAR dir[MAX_PATH];
    // Read after the call, which is fine because nothing in between changes the current folder.
    GetCurrentDirectoryW(MAX_PATH, dir);
    EXPECT_EQ(calls[0].directory, std::u16string(dir));
    EXPECT_EQ(calls[0].show, SW_SHOW);
}

// ---- Identity -----------------------------------------------------------------------------------------

TEST(UiIdentityTest, TheFiftyLanguageRowsAndTheHexadecimalFallback) {
    testkit::ScopedMachine machine;
    const std::pair<DWORD, const char*> rows[] = {
        {0x09, "EN"}, {0x409, "EN-US"}, {0x809, "EN-GB"}, {0x0C, "FR"},     {0x07, "DE"},
        {0x10, "IT"}, {0x0A, "ES"},     {0x11, "JA"},     {0x804, "ZH-CN"}, {0x404, "ZH-TW"},
        {0x12, "KO"}, {0x05, "CS"},     {0x0D, "HE"},     {0x0E, "HU"},     {0x15, "PL"},
        {0x16, "PT"}, {0x416, "PT-BR"}, {0x816, "PT-PT"}, {0x19, "RU"},     {0x1B, "SK"},
        {0x01, "AR"}, {0x06, "DA"},     {0x1D, "SV"},     {0x0B, "FI"},     {0x14, "NO"},
        {0x13, "NL"}, {0x18, "RO"},     {0x1F, "TR"},     {0x08, "EL"},     {0x27, "LT"},
        {0x25, "ET"}, {0x26, "LV"},     {0x24, "SL"},     {0x22, "UK"},     {0x1A, "HR"},
        {0x3E, "MS"}, {0x21, "ID"},     {0x1E, "TH"},     {0x2A, "VI"},     {0x20, "UR"},
        {0x39, "HI"}, {0x50, "MN"},     {0x36, "AF"},     {0x03, "CA"},     {0x29, "FA"},
        {0x23, "BE"}, {0x02, "BG"},     {0x3A, "MT"},     {0x0F, "IS"},     {0x42D, "EU-ES"},
    };
    static_assert(std::size(rows) == 50);
    for (const auto& [id, tag] : rows) {
        ASSERT_NE(UiLangIdToTag(id), nullptr) << id;
        EXPECT_STREQ(UiLangIdToTag(id), tag) << id;
    }
    // The match is exact, with no step back to the primary language: 0x1A is in the table as HR,
    // yet 0x41A, which contains it, finds nothing.
    EXPECT_EQ(UiLangIdToTag(0x41A), nullptr);
    EXPECT_EQ(UiLangIdToTag(0x10009), nullptr); // compared as a whole 32-bit value

    // The global keeps the address of this block, not a copy: the loop below changes nCountry
    // without setting the data again. The block is static so that the address stays valid.
    static CMNDCDATA cap;
    std::memset(&cap, 0, sizeof(cap));
    SetCmnDcData(&cap);
    // A code without a row becomes four upper-case hexadecimal digits padded with zeros, so 0xABC
    // gives 0ABC and 0 gives 0000.
    const std::pair<DWORD, const char16_t*> tags[] = {
        {0x41A, u"041A"}, {0xABC, u"0ABC"}, {0x409, u"EN-US"}, {0x11, u"JA"}, {0, u"0000"}};
    for (const auto& [code, tag] : tags) {
        cap.nCountry = code;
        EXPECT_EQ(std::u16string(UiGetDriverLanguageTag()), tag) << code;
    }
    // Without a description the tag is the same as for code 0. This also takes the block out of
    // the global before the next test.
    SetCmnDcData(nullptr);
    EXPECT_EQ(std::u16string(UiGetDriverLanguageTag()), u"0000");
    EXPECT_EQ(std::u16string(UiGetPlatformName(nullptr)), u"Windows NT x64");
    EXPECT_EQ(UiReturnZero(&cap), 0);
}

class UiDriverNameTest : public testkit::PrinterTest {};

TEST_F(UiDriverNameTest, TheDriverNameOfThePrinterOrNothing) {
    HANDLE h = Open();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(std::u16string(UiGetDriverName(h)), Installed().driverName);
    ClosePrinter(h);
    // No handle gives an empty string and not a null pointer, so callers can use the result
    // directly.
    EXPECT_EQ(std::u16string(UiGetDriverName(nullptr)), u"");
}

TEST(UiOvlLocationTest, KeysOfTheLocationTableAndTheDefault) {
    testkit::ScopedMachine machine;
    static CMNDCDATA cap;
    std::memset(&cap, 0, sizeof(cap));
    // No count goes along with the table's pointer, so the third row is left zero behind the two
    // named ones.
    CMNDCLONGOPTION rows[3] = {};
    std::strcpy(rows[0].head.szKey, "OvlForm_PC");
    rows[0].head.nId = 1;
    std::strcpy(rows[1].head.szKey, "OvlForm_Shared");
    rows[1].head.nId = 4;
    cap.pOvlFormLocation = rows;
    SetCmnDcData(&cap);
    LONG id = -1;
    EXPECT_EQ(UiFindOvlLocationId("OvlForm_Shared", &id), 1);
    EXPECT_EQ(id, 4);
    // A miss still writes the output: the 4 of the call before is replaced by the default source
    // type, or by 0 when there is no built-in default.
    EXPECT_EQ(UiFindOvlLocationId("ovlform_shared", &id), 0); // case-sensitive
    POEMDEV def = GetBuiltinDefaultOEMDev();
    EXPECT_EQ(id, def ? def->dwOvlSrcType : 0);
    SetCmnDcData(nullptr);
}

// ---- 8.3 names ------------------------------------------------------------------------------------------

TEST(Ui83NameTest, NamesUnderTheJapaneseAndTheWesternCodePage) {
    testkit::ScopedMachine machine;
    // A name needs a base of one to eight bytes, a dot and an extension of one to three, and
    // spaces are allowed. The length counts in bytes of the active code page, which is why each
    // row has two answers: five Japanese characters make ten bytes under 932 and fail, while the
    // four umlaut letters take one byte each under 1252 and pass.
    struct Case {
        const char16_t* name;
        INT under932, under1252;
    } cases[] = {
        {u"ABCDEFGH.TXT", 1, 1},
        {u"ABCDEFGHI.TXT", 0, 0},
        {u"README", 0, 0},
        {u"A.B.C", 0, 0},
        {u".TXT", 0, 0},
        {u"A+B.TXT", 0, 0},
        {u"A B.TXT", 1, 1},
        {u"A.TXTX", 0, 0},
        {u"A.", 0, 0},
        {u"", 0, 0},
        {u"a[1].txt", 0, 0},
        {u"X.Y", 1, 1},
        // Four double-byte characters fill the base under 932; under 1252 they become "?".
        {u"日本語名.TXT", 1, 0},
        {u"日本語名前.TXT", 0, 0},
        {u"ÄÖÜß.TXT", 0, 1},
    };
    for (const char* acp : {"932", "1252"}) {
        machine.Set("acp", acp);
        for (const Case& c : cases) {
            INT expected = std::string(acp) == "932" ? c.under932 : c.under1252;
            EXPECT_EQ(UiIsValid83Name(c.name), expected) << acp << " " << testkit::U8(c.name);
        }
    }
    EXPECT_EQ(UiIsValid83Name(nullptr), 0);
}

// ---- Code page 1252 to UTF-8 ---------------------------------------------------------------------------

// The UTF-8 bytes of each byte 1..255 as Python's cp1252 codec decodes it (the five bytes the code page
// leaves undefined decode, as Windows converts them, to the C1 controls of the same number).
std::vector<std::string> PythonCp1252() {
    // The script goes to the shell inside double quotes, so it may contain only single quotes. It
    // starts at 1 because a zero byte would end the text on the C side.
    const char* script = "import sys\n"
                         "for b in range(1, 256):\n"
                         "    try:\n"
                         "        s = bytes([b]).decode('cp1252')\n"
                         "    except UnicodeDecodeError:\n"
                         "        s = chr(b)\n"
                         "    print(s.encode('utf-8').hex())\n";
    std::string command = std::string(UIF_PYTHON) + " -c \"" + script + "\"";
    std::vector<std::string> lines;
    FILE* p = popen(command.c_str(), "r");
    // An empty list makes the caller's size check fail, so a missing interpreter cannot pass for a
    // successful comparison.
    if (p == nullptr)
        return lines;
    // The longest line is six digits for three UTF-8 bytes plus the line end, so one fgets call
    // takes a whole line.
    char buffer[64];
    while (fgets(buffer, sizeof(buffer), p) != nullptr) {
        std::string line(buffer);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        lines.push_back(line);
    }
    pclose(p);
    return lines;
}

std::string Hex(const char* s) {
    std::string out;
    char two[3];
    for (; *s != 0; s++) {
        // Without the cast a byte such as 0xE2 could be widened as a negative number and print as
        // ffffffe2, which the three-character buffer would cut to ff.
        std::snprintf(two, sizeof(two), "%02x", static_cast<unsigned char>(*s));
        out += two;
    }
    return out;
}

TEST(UiCp1252Test, EveryByteConvertsAsPythonsCodecDecodesIt) {
    testkit::ScopedMachine machine;
    std::vector<std::string> expected = PythonCp1252();
    ASSERT_EQ(expected.size(), 255u);
    std::string all;
    std::vector<BYTE> bytes;
    for (int b = 1; b < 256; b++) {
        BYTE one = static_cast<BYTE>(b);
        char out[8];
        ASSERT_EQ(UiCp1252ToUtf8(&one, 1, out, sizeof(out)), 1) << b;
        EXPECT_EQ(Hex(out), expected[b - 1]) << b;
        all += expected[b - 1];
        bytes.push_back(one);
    }
    // All of them at once, and a NUL ending the text.
    std::vector<char> out(1024);
    // 255 bytes of at most three UTF-8 bytes each need no more than 766 places with the
    // terminator, so 1024 is ample.
    ASSERT_EQ(UiCp1252ToUtf8(bytes.data(), static_cast<INT>(bytes.size()), out.data(), 1024), 1);
    EXPECT_EQ(Hex(out.data()), all);
    // The count says three, but the conversion ends at the zero byte and never reaches the b.
    const BYTE cut[] = {'a', 0, 'b'};
    ASSERT_EQ(UiCp1252ToUtf8(cut, 3, out.data(), 1024), 1);
    EXPECT_STREQ(out.data(), "a");
}

TEST(UiCp1252Test, ATextThatDoesNotFitAndBadArgumentsGiveZero) {
    testkit::ScopedMachine machine;
    const BYTE euro[] = {0x80, 0x80}; // six bytes of UTF-8
    char out[8];
    std::memset(out, 'x', sizeof(out));
    // The six bytes need a seventh place for the terminator, so a size of 6 fails and 7 works. A
    // failure for lack of room leaves an empty string, not a part of the text.
    EXPECT_EQ(UiCp1252ToUtf8(euro, 2, out, 6), 0);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(UiCp1252ToUtf8(euro, 2, out, 7), 1);
    EXPECT_EQ(Hex(out), "e282ace282ac");
    EXPECT_EQ(UiCp1252ToUtf8(nullptr, 2, out, 7), 0);
    EXPECT_EQ(UiCp1252ToUtf8(euro, 2, nullptr, 7), 0);
    EXPECT_EQ(UiCp1252ToUtf8(euro, 2, out, 0), 0);
    std::memcpy(out, "keep", 5);
    EXPECT_EQ(UiCp1252ToUtf8(euro, 0, out, 7), 1); // nothing to convert: the output stays
    EXPECT_STREQ(out, "keep");
    // With valid arguments and enough room the only cause left for a zero is the failed
    // allocation. The object comes last so that it affects no earlier call.
    testkit::FailNthAllocation fail(1);
    EXPECT_EQ(UiCp1252ToUtf8(euro, 2, out, 7), 0);
}

// ---- Strings ------------------------------------------------------------------------------------------

TEST(UiStringsTest, SplitDupAppendAndTheIniProbe) {
    testkit::ScopedMachine machine;
    WCHAR a[8], b[8];
    // The sizes count the terminator: eight places keep seven characters of the nine in My Preset.
    UiSplitAtComma(u"1,My Preset", a, 8, b, 8);
    EXPECT_EQ(std::u16string(a), u"1");
    EXPECT_EQ(std::u16string(b), u"My Pres");
    // Without a comma both parts come back empty; the text does not end up in the first part.
    UiSplitAtComma(u"no comma", a, 8, b, 8);
    EXPECT_EQ(a[0], 0);
    EXPECT_EQ(b[0], 0);
    UiSplitAtComma(u"123456789,x", a, 4, b, 8);
    EXPECT_EQ(std::u16string(a), u"123");

    LPWSTR d = UiDupString(u"abc");
    ASSERT_NE(d, nullptr);
    d = UiAppendString(d, u"def");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(std::u16string(d), u"abcdef");
    EXPECT_EQ(UiNextChar(d), d + 1);
    // A null result leaves the old string with its owner. Assigning it straight to d would lose
    // the only pointer to the block, so it is compared here and d is freed below.
    EXPECT_EQ(UiAppendString(d, nullptr), nullptr); // d is kept
    UiLocalFree(d);
    UiLocalFree(nullptr);
    EXPECT_EQ(UiDupString(nullptr), nullptr);
    {
        // The inner block ends the forced failure before the file and list checks that follow.
        testkit::FailNthAllocation fail(1);
        EXPECT_EQ(UiDupString(u"abc"), nullptr);
    }

    std::string ini = machine.Root() + "/probe.ini";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // probe reads it.
    std::ofstream(ini) << "[Preset]\nOrder=Default01\nOther=1\n";
    std::u16string path = testkit::WinPath(ini);
    EXPECT_EQ(UiIniKeyExists(u"Preset", u"Order", path.c_str()), 1);
    EXPECT_EQ(UiIniKeyExists(u"Preset", u"Other", path.c_str()), 1);
    EXPECT_EQ(UiIniKeyExists(u"Preset", u"Missing", path.c_str()), 0);

    // Stands for a list object as the accessor sees it: a table pointer followed by the first
    // element. Pointing first at the object itself gives a result that cannot be mistaken for the
    // null of an empty call.
    struct FakeList {
        void* vtable;
        void* first;
    } list{nullptr, &list};
    EXPECT_EQ(FontNameList_GetFirst(&list), &list);
    EXPECT_EQ(FontNameList_GetFirst(nullptr), nullptr);
}

} // namespace
