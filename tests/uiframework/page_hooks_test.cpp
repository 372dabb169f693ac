// The common page hooks on a property sheet of the dialog library's page templates, titled from the
// description as the UI core titles them: the tab tooltips (one control per sheet), the SPLWOW64 rules as a
// table, the credentials warning once per sheet; and the tooltip loader on small descriptions, the per-page
// list defaults and the two stub exports.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include <commctrl.h>
#include <prsht.h>

#include <testkit/machine.hpp>
#include <testkit/printer.hpp>
#include <testkit/printer_fixture.hpp>
#include <testkit/ui.hpp>

#include "../devmode/sheet_fixture.hpp"
#include "../ustart/ustart_fixture.hpp"
#include "framework/uiframework_startup.h"
#include "library_sheet_fixture.hpp"
#include "framework/uipagehooks.h"
#include "framework/uisheetwork.h"
#include "startup/startup_internal.h"
#include "startup/uniglobals.h"

namespace {

using sheettest::CoreSheet;
using sheettest::PluginDocSheet;

INT_PTR CALLBACK HookedPageProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    // As the UI core's page forwarder does, the context goes into DWLP_USER before the page sees the message.
    if (msg == WM_INITDIALOG)
        SetWindowLongPtrW(h, DWLP_USER, lParam);
    // The hooks run for every message of every page, so what should happen once per sheet has to
    // be remembered outside the page.
    UiPageCommonHook(h, msg, wParam, lParam);
    UiSetupTabToolTips(h, msg, wParam, lParam);
    UiSheetNoticeHook(h, msg, wParam, lParam);
    // TRUE on WM_INITDIALOG lets the dialog manager set the focus; FALSE for the rest leaves them
    // to its default handling.
    return msg == WM_INITDIALOG;
}

// The position of an installable option in the description's table.
LONG OptionPosition(const char* key) {
    // The result indexes nOptionIndex in the option data, which follows the order of this table.
    // An empty key ends the table; a key that is absent gives -1, which callers must rule out
    // before indexing.
    LONG n = 0;
    for (const DEVOPTITEM* p = GetDevOptItemTable(); p != nullptr && p->szKey[0] != 0; p++, n++) {
        if (strcmp(p->szKey, key) == 0)
            return n;
    }
    return -1;
}

class PageHooksTest : public uiftest::LibrarySheetTest {
protected:
    // A modeless sheet of the Basic, Layout and Quality page templates on one sheet record, titled from the
    // description's display strings.
    HWND OpenSheet(LPARAM record) {
        struct Page {
            int id;
            const char* key;
        } pages[] = {{100, "Prop_Basic"}, {101, "Prop_Layout"}, {105, "Prop_Quality"}};
        HPROPSHEETPAGE handles[3];
        for (int i = 0; i < 3; i++) {
            PROPSHEETPAGEW psp{};
            psp.dwSize = sizeof(psp);
            // Without this flag the sheet would ignore pszTitle and show the template's own
            // caption on the tab.
            psp.dwFlags = PSP_USETITLE;
            psp.hInstance = dialogs_;
            psp.pszTemplate = MAKEINTRESOURCEW(pages[i].id);
            psp.pfnDlgProc = HookedPageProc;
            psp.pszTitle = GetDispStrText(GetDispStrTableById(pages[i].id), pages[i].key);
            // All three pages get the same record, which is how the hooks of one page can see what
            // another has already done.
            psp.lParam = record;
            EXPECT_NE(psp.pszTitle, nullptr) << pages[i].key;
            handles[i] = CreatePropertySheetPageW(&psp);
        }
        PROPSHEETHEADERW h{};
        h.dwSize = sizeof(h);
        // PropertySheetW then returns the sheet's window at once instead of running its own
        // message loop, so the test can go on to click tabs.
        h.dwFlags = PSH_MODELESS;
        h.pszCaption = u"ORVANTE Q8450N";
        h.nPages = 3;
        h.phpage = handles;
        sheet_ = reinterpret_cast<HWND>(PropertySheetW(&h));
        ui_->Pump();
        return sheet_;
    }
    // Usable once OpenSheet has set sheet_.
    HWND Tabs() { return reinterpret_cast<HWND>(SendMessageW(sheet_, PSM_GETTABCONTROL, 0, 0)); }
};

// The tooltip texts, typed from the description source.
const char16_t* const kBasicTip = u"Paper size, orientation, paper source and copies.";
const char16_t* const kLayoutTip =
    u"Pages per sheet, 2-sided printing, booklets and posters.\r\nBinding margin and image shift.";
const char16_t* const kQualityTip = u"Colour mode, resolution and colour adjustment.";

// A sheet creates a page when it is first shown, so each click below sends WM_INITDIALOG to a new
// page and runs the tooltip hook again. Three tools at the end, one per tab, show that the later
// pages added none.
TEST_F(PageHooksTest, OneTooltipControlPerSheetWithEachTabsAuthoredText) {
    CoreSheet core;
    ASSERT_NE(OpenSheet(reinterpret_cast<LPARAM>(core.record.Bytes())), nullptr);
    auto state = testkit::Ui::Sheet(sheet_);
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->tabs, (std::vector<std::u16string>{u"Basic", u"Layout", u"Quality"}));
    HWND tip = reinterpret_cast<HWND>(SendMessageW(Tabs(), TCM_GETTOOLTIPS, 0, 0));
    ASSERT_NE(tip, nullptr);
    // The other pages come up: the tooltip control stays the one of the first page, without new tools.
    ui_->ClickTab(sheet_, 1);
    ui_->ClickTab(sheet_, 2);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(Tabs(), TCM_GETTOOLTIPS, 0, 0)), tip);
    ASSERT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 3);
    const char16_t* const expected[] = {kBasicTip, kLayoutTip, kQualityTip};
    for (int i = 0; i < 3; i++) {
        TTTOOLINFOW ti{};
        ti.cbSize = sizeof(ti);
        // Fills in the owner window, id and rectangle; the owner and id then pick out the same
        // tool for TTM_GETTEXTW.
        ASSERT_TRUE(SendMessageW(tip, TTM_ENUMTOOLSW, i, reinterpret_cast<LPARAM>(&ti)));
        EXPECT_EQ(ti.hwnd, Tabs());
        EXPECT_EQ(ti.uId, static_cast<UINT_PTR>(i));
        // The whole text (the enumeration copies at most 80 characters).
        WCHAR text[512] = {};
        // Set after the enumeration, so the text request writes into the larger buffer.
        ti.lpszText = text;
        SendMessageW(tip, TTM_GETTEXTW, 512, reinterpret_cast<LPARAM>(&ti));
        EXPECT_EQ(std::u16string(text), expected[i]) << i;
        RECT item{};
        // The tool must cover exactly its own tab, or hovering would bring up a neighbour's text.
        SendMessageW(Tabs(), TCM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&item));
        EXPECT_TRUE(EqualRect(&item, &ti.rect)) << i;
    }
    // A tooltip breaks lines at CR LF only when it has a maximum width; the Layout text relies on
    // that.
    EXPECT_EQ(SendMessageW(tip, TTM_GETMAXTIPWIDTH, 0, 0), 1024);
    EXPECT_EQ(SendMessageW(tip, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), 30000);
    // An index of no tab finds no text.
    EXPECT_EQ(UiFindTabToolTip(Tabs(), -1), nullptr);
}

TEST_F(PageHooksTest, TheCredentialsWarningComesOnceForThreePages) {
    CoreSheet core;
    // Offset 3152 is where the sheet's record keeps its printer handle; this sheet has none.
    core.record.Put<HANDLE>(3152, nullptr);
    PDEVOPTION devOption = reinterpret_cast<PDEVOPTION>(reinterpret_cast<BYTE*>(core.self.get()) + 8036);
    LONG position = OptionPosition("DevUserAuthentication");
    ASSERT_GE(position, 0);
    // Together with the user mode and the empty name, this meets every condition for the warning.
    devOption->nOptionIndex[position] = 1; // device authentication
    core.Oem()->nUserAuthMode = 1;         // a user name is asked, and none is set
    // Opening the sheet brings up the first page, and the two clicks bring up the others, so the
    // notice hook gets three chances to warn.
    OpenSheet(reinterpret_cast<LPARAM>(core.record.Bytes()));
    ui_->ClickTab(sheet_, 1);
    ui_->ClickTab(sheet_, 2);
    auto boxes = ui_->MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, u"Warning");
    EXPECT_EQ(
        boxes[0].text,
        u"User authentication is enabled, but no user name is set. \nEnter the user name on the Basic page.");
    EXPECT_EQ(boxes[0].flags, static_cast<UINT>(MB_ICONWARNING));
    // The mark lives in the sheet's shared work data, where the second and third page find it.
    EXPECT_EQ(SheetWork_GetCredNotice(UiGetSheetWork(core.Ctx())), 1);
}

// Each case takes away one condition for the warning: the option is off, the mode asks for no
// user, or a name is there.
TEST_F(PageHooksTest, CredentialsThatArePresentOrNotAskedForShowNothing) {
    struct Case {
        const char* name;
        LONG value; // of DevUserAuthentication
        BYTE mode;
        const char16_t* user;
    } cases[] = {
        {"authentication off", 0, 1, u""},
        {"mode 0 asks for no user", 1, 0, u""},
        {"a user name is set", 2, 1, u"alice"},
    };
    LONG position = OptionPosition("DevUserAuthentication");
    ASSERT_GE(position, 0);
    for (const Case& c : cases) {
        // A new sheet for each case, so the mark left by the previous one cannot hide a box.
        CoreSheet core;
        PDEVOPTION devOption = reinterpret_cast<PDEVOPTION>(reinterpret_cast<BYTE*>(core.self.get()) + 8036);
        devOption->nOptionIndex[position] = c.value;
        core.Oem()->nUserAuthMode = c.mode;
        // The count includes the terminator, so an empty name writes just that.
        std::char_traits<char16_t>::copy(core.Oem()->szAuthUserName, c.user,
                                         std::char_traits<char16_t>::length(c.user) + 1);
        UiSheetNotices(nullptr, core.Ctx());
        EXPECT_TRUE(ui_->MessageBoxes().empty()) << c.name;
        // The mark is set even though no box came up: the question counts as settled for this
        // sheet.
        EXPECT_EQ(SheetWork_GetCredNotice(UiGetSheetWork(core.Ctx())), 1) << c.name;
    }
}

// ---- SPLWOW64 rules -------------------------------------------------------------------------------------

INT_PTR CALLBACK KeepContextProc(HWND h, UINT msg, WPARAM, LPARAM lParam) {
    // Keeps the context as the hooks expect it but calls none of them, so the test's own call to
    // UiSplWowNotice is the one that acts.
    if (msg == WM_INITDIALOG)
        SetWindowLongPtrW(h, DWLP_USER, lParam);
    return msg == WM_INITDIALOG;
}

// Each entry number stands for one setting: 190 bWmk, 192 the cover separator, 193 copy
// protection, 194 the Excel job control, 195 bPPTRmvWhiteBkg, 197 bCreateForm and 198 bOverlay. A
// case lists the entries that must fire; all other settings must come through unchanged, and the
// box must show the listed lines in that order.
TEST_F(PageHooksTest, TheSplWowRulesSwitchOffWhatTheHostCannotCarryOut) {
    testkit::PrinterSetup remote = Installed();
    // A server name makes this printer a connection; the fixture's own printer serves as the local
    // one.
    remote.server = u"PRINTSRV";
    remote.printerName = u"Floor 3";
    std::string message;
    ASSERT_EQ(testkit::InstallPrinter(remote, &message), 0u) << message;
    std::u16string remoteName = testkit::QueueNameOf(remote);
    HANDLE hRemote = nullptr, hLocal = Open();
    ASSERT_TRUE(OpenPrinterW(remoteName.data(), &hRemote, nullptr));
    ASSERT_NE(hLocal, nullptr);

    // Every setting the rules look at is on; the case names the host, the printer, the system and the sheet.
    struct Case {
        const char* name;
        // The program the driver believes it is running in. The first case shows that the notice
        // does nothing outside SPLWOW64, even with every setting on.
        const char* image;
        bool connection;
        const char* winver;
        bool core;
        SHORT displayConstMsg;
        SHORT emfSpool;
        BYTE overlayOp;
        std::vector<int> entries; // lines after the header; empty: no box
    } cases[] = {
        {"another host", "C:\\Program Files\\App\\EXCEL.EXE", true, "5.1.2600", true, 1, 1, 1, {}},
        {"messages off", "C:\\Windows\\SysWOW64\\SPLWOW64.EXE", true, "5.1.2600", true, 0, 1, 1, {}},
        {"local printer",
         "C:\\Windows\\SysWOW64\\SPLWOW64.EXE",
         false,
         "5.1.2600",
         true,
         1,
         1,
         1,
         {194, 195}},
        {"connection on 5.1",
         "C:\\Windows\\SysWOW64\\SPLWOW64.EXE",
         true,
         "5.1.2600",
         true,
         1,
         1,
         1,
         {190, 192, 193, 194, 195, 197}},
        {"connection on 5.1, overlay 2",
         "C:\\Windows\\SysWOW64\\SPLWOW64.EXE",
         true,
         "5.1.2600",
         true,
         1,
         1,
         2,
         {190, 192, 193, 194, 195, 198}},
        {"connection on 10.0, no EMF",
         "C:\\Windows\\SysWOW64\\SPLWOW64.EXE",
         true,
         "10.0.19045",
         true,
         1,
         0,
         2,
         {194, 195, 198}},
        {"plug-in sheet on 10.0",
         "C:\\Windows\\SysWOW64\\SPLWOW64.EXE",
         true,
         "10.0.19045",
         false,
         1,
         0,
         2,
         {190, 194}},
    };
    GetCmnDcData()->Feature.nCopyProtect = 256;
    HGLOBAL hChg = GetChgMessageStrTable();
    // The text is copied before the unlock, since the pointer into the table holds only while the
    // memory is locked.
    auto entry = [&](int n) {
        auto* table = static_cast<LPCWSTR>(GlobalLock(hChg));
        std::u16string text = GetMsgStrEntry(table, n);
        GlobalUnlock(hChg);
        return text;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine().Set("image", c.image);
        Machine().Set("winver", c.winver);
        CoreSheet core;
        PluginDocSheet plugin;
        POEMDEV oem = c.core ? core.Oem() : plugin.oem.get();
        // The option data lies at a different offset in each kind of sheet: 8036 in the core
        // sheet's data, 15588 in the plug-in's record.
        PDEVOPTION devOption =
            c.core ? reinterpret_cast<PDEVOPTION>(reinterpret_cast<BYTE*>(core.self.get()) + 8036)
                   : reinterpret_cast<PDEVOPTION>(plugin.record.At(15588));
        LPCPROPSHEETPAGEW ctx = c.core ? core.Ctx() : plugin.Ctx();
        // The printer handle also has its own place in each kind of sheet, and through it the code
        // can tell a connection from a local printer.
        if (c.core)
            core.record.Put<HANDLE>(3152, c.connection ? hRemote : hLocal);
        else
            plugin.host.uips.Put<HANDLE>(16, c.connection ? hRemote : hLocal);
        devOption->nDisplayConstMsg = c.displayConstMsg;
        devOption->nEmfSpool = c.emfSpool;
        // Everything is switched on first, so a 0 afterwards can only come from the notice.
        oem->bWmk = 1;
        oem->CoverPrinter.bSeparator = 1;
        oem->bCopyProtect = 1;
        oem->bPPTRmvWhiteBkg = 1;
        oem->bCreateForm = 1;
        oem->bOverlay = 1;
        oem->nOverlay_Switch_op = c.overlayOp;
        SheetWork_SetExcelJobCtrl(UiGetSheetWork(ctx), 1);

        HWND page = CreateDialogParamW(dialogs_, MAKEINTRESOURCEW(100), nullptr, KeepContextProc,
                                       reinterpret_cast<LPARAM>(ctx));
        ASSERT_NE(page, nullptr);
        // The list of boxes grows over all cases, so each case counts from here.
        size_t before = ui_->MessageBoxes().size();
        UiSplWowNotice(page);
        DestroyWindow(page);

        auto fired = [&](int n) {
            for (int e : c.entries) {
                if (e == n)
                    return true;
            }
            return false;
        };
        // Checked in both directions: a listed entry must clear its setting, and an unlisted one
        // must leave it at 1.
        EXPECT_EQ(oem->bWmk, fired(190) ? 0 : 1);
        EXPECT_EQ(oem->CoverPrinter.bSeparator, fired(192) ? 0 : 1);
        EXPECT_EQ(oem->bCopyProtect, fired(193) ? 0 : 1);
        EXPECT_EQ(SheetWork_GetExcelJobCtrl(UiGetSheetWork(ctx)), fired(194) ? 0 : 1);
        EXPECT_EQ(oem->bPPTRmvWhiteBkg, fired(195) ? 0 : 1);
        EXPECT_EQ(oem->bCreateForm, fired(197) ? 0 : 1);
        EXPECT_EQ(oem->bOverlay, fired(198) ? 0 : 1);
        // Entries 197 and 198 share this field. Operation 1 leads to 197 and operation 2 to 198 on
        // the 5.1 connection, and either one resets it to 0; on the plug-in sheet neither fires,
        // so it stays 2.
        EXPECT_EQ(oem->nOverlay_Switch_op, fired(197) || fired(198) ? 0 : c.overlayOp);
        auto boxes = ui_->MessageBoxes();
        if (c.entries.empty()) {
            EXPECT_EQ(boxes.size(), before);
            continue;
        }
        ASSERT_EQ(boxes.size(), before + 1);
        // For the local printer this is entry 2, then 194 and 195, each on a line of its own with
        // no line break at the end.
        std::u16string text = entry(2);
        for (int e : c.entries)
            text += u"\r\n" + entry(e);
        EXPECT_EQ(boxes.back().text, text);
        EXPECT_EQ(boxes.back().caption, u"Q8450N PCL XL");
        EXPECT_EQ(boxes.back().flags, static_cast<UINT>(MB_ICONINFORMATION));
    }

    // Without its first line the notice is not shown, but the settings are still switched off.
    auto* table = static_cast<LPWSTR>(GlobalLock(hChg));
    // Entries have a fixed width of MSGSTR_CHARS, so entry 2 starts here, and a 0 in its first
    // character empties it. This changes the loaded table itself, so it has to come after the
    // loop, which still needs that line.
    table[2 * MSGSTR_CHARS] = 0;
    GlobalUnlock(hChg);
    Machine().Set("image", "C:\\Windows\\SysWOW64\\SPLWOW64.EXE");
    CoreSheet core;
    reinterpret_cast<PDEVOPTION>(reinterpret_cast<BYTE*>(core.self.get()) + 8036)->nDisplayConstMsg = 1;
    // Entry 195 fires for a core sheet in each SPLWOW64 case above that has messages on, so this
    // setting must be cleared here as well.
    core.Oem()->bPPTRmvWhiteBkg = 1;
    HWND page = CreateDialogParamW(dialogs_, MAKEINTRESOURCEW(100), nullptr, KeepContextProc,
                                   reinterpret_cast<LPARAM>(core.Ctx()));
    size_t before = ui_->MessageBoxes().size();
    UiSplWowNotice(page);
    DestroyWindow(page);
    EXPECT_EQ(core.Oem()->bPPTRmvWhiteBkg, 0);
    EXPECT_EQ(ui_->MessageBoxes().size(), before);
    // Closed last, as the sheets in the loop held these handles.
    ClosePrinter(hRemote);
    ClosePrinter(hLocal);
}

// ---- The tooltip loader on small descriptions -----------------------------------------------------------

class TabToolTipLoadTest : public testkit::MachineTest {
protected:
    // Builds a description from the given source text in the test machine's folder and opens it.
    // Null means that it did not compile; otherwise the caller closes the file.
    PXPDFILE Compile(const std::string& body) {
        std::string folder = Machine().Root();
        if (!ustart::CompileDescription(folder, body))
            return nullptr;
        return XpdOpenFile(testkit::WinPath(folder + "/WDRX7T_D.XPD").c_str());
    }
};

// PROP_BASIC is found although its case differs and another entry precedes it. The empty entry B
// adds no line, and the line break written inside entry C becomes CR LF like the joins.
TEST_F(TabToolTipLoadTest, LinesJoinWithCrLfAndLongTextsAreCut) {
    const std::string long60(60, 'C'), long300(300, 'L');
    PXPDFILE file = Compile("section Property_1 entries\n  entry Other \"x\"\n  entry PROP_BASIC \"Basic\"\n"
                            "section Tab_Prop_Basic entries\n  entry A \"a\"\n  entry B \"\"\n"
                            "  entry C \"b\\\\nc\"\n"
                            "section Property_2 entries\n  entry Prop_Layout \"" +
                            long60 +
                            "\"\n"
                            "section Tab_Prop_Layout entries\n  entry A \"" +
                            long300 + "\"\n  entry B \"" + long300 + "\"\n  entry C \"" + long300 + "\"\n");
    ASSERT_NE(file, nullptr);
    UiLoadTabToolTips(file);
    // Closed before the rows are read, so the table has to hold copies of the texts.
    XpdCloseFile(file);
    const TABTOOLTIP* rows = UiGetTabToolTipTable();
    EXPECT_EQ(std::u16string(rows[1].szCaption), u"Basic");
    EXPECT_EQ(std::u16string(rows[1].szTip), u"a\r\nb\r\nc");
    // A caption is cut to 47 characters, a line to 255, the whole text to 511.
    EXPECT_EQ(std::u16string(rows[2].szCaption), std::u16string(47, u'C'));
    std::u16string line(255, u'L');
    // One cut line and its CR LF take 257 characters, which leaves 254 of the 511 for the second
    // line; the third does not appear at all.
    EXPECT_EQ(std::u16string(rows[2].szTip), (line + u"\r\n" + line + u"\r\n").substr(0, 511));
    // Rows whose sections are missing stay empty.
    EXPECT_EQ(rows[0].szCaption[0], 0);
    EXPECT_EQ(rows[0].szTip[0], 0);
    // The row after the last one has an empty section name, which marks the end of the table.
    EXPECT_EQ(rows[TABTOOLTIP_ROWS].szCaptionSection[0], 0);
}

// ---- Per-page lists and the stub exports ----------------------------------------------------------------

class PerPageListTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        module_ = LoadLibraryW(testkit::WinPath(testkit::DriverDir() + "/WDRX7T_R.DLL").c_str());
        ASSERT_NE(module_, nullptr);
        InitGlobalTables(module_);
    }
    void TearDown() override {
        // The reverse of SetUp: the tables are released while the module they were set up from is
        // still loaded.
        ReleaseGlobalTables();
        FreeLibrary(module_);
        MachineTest::TearDown();
    }
    HMODULE module_ = nullptr;
};

TEST_F(PerPageListTest, AnUnnamedListGetsItsNameAndTheTabPaperDefaults) {
    INTERSHEETLIST list;
    // An all-zero list has an empty name, which is what makes it count as unnamed.
    memset(&list, 0, sizeof(list));
    ASSERT_EQ(UiInitPerPageList(&list, 3), 1);
    const BYTE* rows = reinterpret_cast<const BYTE*>(GetStartupOptionList144("PerPageSetting", 0));
    ASSERT_NE(rows, nullptr);
    std::u16string third;
    for (;; rows += sizeof(OPTLISTITEM)) {
        OPTLISTITEM row; // the lists may lie at odd addresses
        memcpy(&row, rows, sizeof(row));
        if (row.szKey[0] == 0)
            break;
        // The list number is part of the key, so 3 leads to PerPageList3. The text is cut to 16
        // characters, the most that the 17-character name field holds with its terminator.
        if (strcmp(row.szKey, "PerPageList3") == 0)
            third = std::u16string(row.szText).substr(0, 16);
    }
    EXPECT_FALSE(third.empty());
    WCHAR name[17];
    memcpy(name, list.InterSheetListName, sizeof(name));
    EXPECT_EQ(std::u16string(name), third);
    ISTABSETTING tab;
    memcpy(&tab, &list.TabSettingData, sizeof(tab));
    const DWORD* defaults = UiGetTabPaperDefaults();
    // The defaults are a plain DWORD array that must match the tab settings byte for byte.
    EXPECT_EQ(memcmp(&tab, defaults, sizeof(tab)), 0);
    EXPECT_EQ(tab.nSpaceAbove, 34);

    // A named list is left alone; a number without a row still gets the defaults.
    memset(&list.TabSettingData, 0, sizeof(list.TabSettingData));
    EXPECT_EQ(UiInitPerPageList(&list, 3), 0);
    memcpy(&tab, &list.TabSettingData, sizeof(tab));
    EXPECT_EQ(tab.nSpaceAbove, 0);
    INTERSHEETLIST other;
    memset(&other, 0, sizeof(other));
    // No row has the number 42, so the name stays empty, yet the call still returns 1 because the
    // defaults were written.
    EXPECT_EQ(UiInitPerPageList(&other, 42), 1);
    EXPECT_EQ(other.InterSheetListName[0], 0);
    memcpy(&tab, &other.TabSettingData, sizeof(tab));
    EXPECT_EQ(tab.nSpaceAbove, 34);
}

TEST(UiStubExportsTest, TheFaxStubsAnswerAsTheyAlwaysHave) {
    int dummy = 0;
    EXPECT_EQ(Popup_FaxSendToDlg(&dummy), IDCANCEL);
    EXPECT_EQ(FPB_Request_Abbr(&dummy, nullptr, nullptr, nullptr), 0);
    // Compared at pointer width, so the result must keep every bit of the address, whatever the
    // name suggests.
    EXPECT_EQ(UiPtrToDword(&dummy), reinterpret_cast<ULONG_PTR>(&dummy));
}

} // namespace
