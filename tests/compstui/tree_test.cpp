// CommonPropertySheetUIW over a tree of handles: the callbacks' reasons, the ComPropSheet functions on
// the tree (before and while the sheet runs), results handed up the tree, and the service's strings.
#include <commctrl.h>
#include <compstui.h>
#include <prsht.h>

#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>
#include <testkit/ui.hpp>
#include <winplat/compstui.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// What both callbacks heard, in one list, so that the order between child and top can be checked.
Lines heard;
// Set by SetUp and read by Page(), so no page may be built before that.
HMODULE sheetModule = nullptr;

// Where a page's PSN_APPLY sends its result: the service, the callback's handle, the page's handle.
struct Target {
    // Null means that the page sends no result.
    PFNCOMPROPSHEET pfn = nullptr;
    HANDLE owner = nullptr;
    HANDLE page = nullptr;
};

INT_PTR CALLBACK QuietPage(HWND page, UINT msg, WPARAM, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        // The page's lParam is at hand only in this message, so it is kept in the window for
        // PSN_APPLY.
        SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<PROPSHEETPAGEW*>(lParam)->lParam);
        return TRUE;
    }
    if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == PSN_APPLY) {
        // The page hands its result to the service as a driver's page does: (service, handle) in DWLP_USER.
        auto* target = reinterpret_cast<Target*>(GetWindowLongPtrW(page, DWLP_USER));
        // Pages made with lParam 0 have no target and stay silent, so in these tests one page
        // alone sends a result.
        if (target && target->pfn)
            target->pfn(target->owner, CPSFUNC_SET_RESULT, reinterpret_cast<LPARAM>(target->page), CPSUI_OK);
        SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_NOERROR);
        return TRUE;
    }
    return FALSE;
}

// lParam may carry a Target. The page keeps the bare pointer until the sheet closes, so the Target
// must live that long.
PROPSHEETPAGEW Page(int id, LPARAM lParam = 0) {
    PROPSHEETPAGEW psp{};
    psp.dwSize = sizeof(psp);
    psp.hInstance = sheetModule;
    psp.pszTemplate = MAKEINTRESOURCEW(id);
    psp.pfnDlgProc = QuietPage;
    psp.lParam = lParam;
    return psp;
}

const char* Reason(WORD r) {
    static const char* const names[] = {"INIT",       "GET_INFO_HEADER", "DESTROY",
                                        "SET_RESULT", "GET_ICON",        "BEFORE_INIT"};
    // The names stand in the order of the reason values 0 to 5; any other value gives "?".
    return r <= 5 ? names[r] : "?";
}

// The child callback: two pages of template 202, the second one titled.
Target childTarget;
HANDLE childSecondPage = nullptr;
LONG CALLBACK Child(PPROPSHEETUI_INFO info, LPARAM lParam) {
    std::string line = std::string("child ") + Reason(info->Reason) + " " + std::to_string(info->lParamInit);
    if (info->Reason == PROPSHEETUI_REASON_SET_RESULT) {
        auto* sr = reinterpret_cast<PSETRESULT_INFO>(lParam);
        line += " " + std::to_string(sr->Result) + (sr->hSetResult == childTarget.page ? " own page" : "");
        // Adding 10 makes the child's own result visible further up: the page sends 1 and the top
        // hears 11.
        info->Result = static_cast<ULONG_PTR>(sr->Result) + 10;
    }
    // Logged before the pages are added, so the order of the list is that in which the callbacks
    // were entered.
    heard.push_back(line);
    if (info->Reason == PROPSHEETUI_REASON_INIT) {
        PROPSHEETPAGEW psp = Page(202, reinterpret_cast<LPARAM>(&childTarget));
        auto first = reinterpret_cast<HANDLE>(info->pfnComPropSheet(
            info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW, reinterpret_cast<LPARAM>(&psp), 0));
        // The page's handle exists only after the call above, so the target is filled in
        // afterwards. The page holds the address of childTarget and thus sees these values.
        childTarget = {info->pfnComPropSheet, info->hComPropSheet, first};
        // The second page gets no target, so an OK brings a single SET_RESULT.
        psp.lParam = 0;
        childSecondPage = reinterpret_cast<HANDLE>(info->pfnComPropSheet(
            info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW, reinterpret_cast<LPARAM>(&psp), 0));
        // Both pages come from one template, and this title sets the second tab apart from the
        // first.
        info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_SET_PSUIPAGE_TITLEW,
                              reinterpret_cast<LPARAM>(childSecondPage), reinterpret_cast<LPARAM>(u"二番目"));
        return first && childSecondPage ? 1 : -1;
    }
    return 1;
}

// What the top callback does at INIT, given by each test.
std::function<LONG(PPROPSHEETUI_INFO)> topInit;
// Set by the tests inside topInit, so that Top can tell whether a result came from the child.
HANDLE childHandle = nullptr;

LONG CALLBACK Top(PPROPSHEETUI_INFO info, LPARAM lParam) {
    std::string line = std::string("top ") + Reason(info->Reason);
    if (info->Reason == PROPSHEETUI_REASON_SET_RESULT) {
        auto* sr = reinterpret_cast<PSETRESULT_INFO>(lParam);
        line += " " + std::to_string(sr->Result) + (sr->hSetResult == childHandle ? " from the child" : "");
        // Stored unchanged; this is the value that CommonPropertySheetUIW gives back to its
        // caller.
        info->Result = static_cast<ULONG_PTR>(sr->Result);
    }
    heard.push_back(line);
    switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT:
        return topInit ? topInit(info) : 1;
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
        auto* h = reinterpret_cast<PPROPSHEETUI_INFO_HEADER>(lParam);
        // With this flag the title is taken as a name and the caption is built around it: Q8450N
        // becomes "Q8450Nのプロパティ".
        h->Flags = PSUIHDRF_PROPTITLE;
        h->pTitle = const_cast<LPTSTR>(u"Q8450N");
        return 1;
    }
    default:
        return 1;
    }
}

LONG_PTR Call(PPROPSHEETUI_INFO info, UINT function, LPARAM a = 0, LPARAM b = 0) {
    return info->pfnComPropSheet(info->hComPropSheet, function, a, b);
}

class TreeTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        ui_ = std::make_unique<testkit::Ui>([](const std::string& s) { ADD_FAILURE() << s; });
        sheetModule = LoadLibraryW(u"Z:" SHEET_MODULE_DIR "/WDRX7T_C.DLL");
        // Every page takes its template from this module, so the test stops here if it did not
        // load.
        ASSERT_NE(sheetModule, nullptr);
        InitCommonControls();
        // The globals outlive a test, and topInit may still hold references to the locals of the
        // one before.
        heard.clear();
        topInit = nullptr;
        childHandle = nullptr;
        // The record of calls is shared as well, and a test counts entries in it.
        winplat::compstui::ClearFunctionCalls();
    }
    void TearDown() override {
        ui_.reset();
        FreeLibrary(sheetModule);
        MachineTest::TearDown();
    }
    std::unique_ptr<testkit::Ui> ui_;
};

TEST_F(TreeTest, FunctionsOnTheTree) {
    HANDLE firstPage = nullptr, inserted = nullptr;
    topInit = [&](PPROPSHEETUI_INFO info) -> LONG {
        PROPSHEETPAGEW psp = Page(201);
        firstPage =
            reinterpret_cast<HANDLE>(Call(info, CPSFUNC_ADD_PROPSHEETPAGEW, reinterpret_cast<LPARAM>(&psp)));
        // Child runs inside this call. When it returns, the child's two pages are already in the
        // tree and childSecondPage is set, which the checks below rely on.
        childHandle = reinterpret_cast<HANDLE>(
            Call(info, CPSFUNC_ADD_PFNPROPSHEETUIW, reinterpret_cast<LPARAM>(Child), 42));
        EXPECT_NE(childHandle, nullptr);
        // The top's own page and the two of the child; pages further down the tree count too.
        EXPECT_EQ(Call(info, CPSFUNC_GET_PAGECOUNT), 3);
        HANDLE pages[4] = {};
        // The array has room for four, and the answer is the number of handles filled in.
        EXPECT_EQ(Call(info, CPSFUNC_GET_HPSUIPAGES, reinterpret_cast<LPARAM>(pages), 4), 3);
        EXPECT_EQ(pages[0], firstPage);
        EXPECT_EQ(pages[2], childSecondPage);
        // A page inserted before the first one, then taken away again; a group stays empty.
        INSERTPSUIPAGE_INFO ins{sizeof(ins),
                                PSUIPAGEINSERT_PROPSHEETPAGE,
                                INSPSUIPAGE_MODE_BEFORE,
                                reinterpret_cast<ULONG_PTR>(&psp),
                                0,
                                0};
        inserted =
            reinterpret_cast<HANDLE>(Call(info, CPSFUNC_INSERT_PSUIPAGEW, reinterpret_cast<LPARAM>(firstPage),
                                          reinterpret_cast<LPARAM>(&ins)));
        EXPECT_NE(inserted, nullptr);
        // The insertion makes four pages, just what the array can hold.
        Call(info, CPSFUNC_GET_HPSUIPAGES, reinterpret_cast<LPARAM>(pages), 4);
        EXPECT_EQ(pages[0], inserted);
        EXPECT_EQ(Call(info, CPSFUNC_DELETE_HCOMPROPSHEET, reinterpret_cast<LPARAM>(inserted)), 1);
        // The handle is dead after the first deletion, so a second one is answered with 0.
        EXPECT_EQ(Call(info, CPSFUNC_DELETE_HCOMPROPSHEET, reinterpret_cast<LPARAM>(inserted)), 0);
        EXPECT_EQ(Call(info, CPSFUNC_GET_PAGECOUNT), 3);
        // The child's second page shows first.
        EXPECT_EQ(Call(info, CPSFUNC_SET_HSTARTPAGE, reinterpret_cast<LPARAM>(childSecondPage)), 1);
        // The service's strings follow the UI language; a short buffer is cut.
        WCHAR text[16] = {};
        // The low word of the last argument is the size of the buffer in characters and the high
        // word the string's id. The return value leaves out the terminator.
        EXPECT_EQ(Call(info, CPSFUNC_LOAD_CPSUI_STRINGW, reinterpret_cast<LPARAM>(text),
                       MAKELPARAM(16, IDS_CPSUI_PORTRAIT)),
                  1);
        EXPECT_EQ(std::u16string(text), u"縦");
        // A size of 3 leaves room for two characters and the terminator, hence "4 " and the answer
        // 2.
        EXPECT_EQ(Call(info, CPSFUNC_LOAD_CPSUI_STRINGW, reinterpret_cast<LPARAM>(text),
                       MAKELPARAM(3, IDS_CPSUI_NUP_FOURUP)),
                  2);
        EXPECT_EQ(std::u16string(text), u"4 ");
        auto icon = reinterpret_cast<HICON>(
            Call(info, CPSFUNC_LOAD_CPSUI_ICON, IDI_CPSUI_PRINTER, MAKELPARAM(32, 32)));
        EXPECT_NE(icon, nullptr);
        // The icon belongs to the caller, who has to destroy it.
        DestroyIcon(icon);
        // Data blocks by id.
        BYTE data[3] = {1, 2, 3}, back[3] = {};
        struct {
            DWORD cb;
            LPBYTE pb;
        } set{3, data}, query{3, back};
        // 7 is the id of the block. The query below uses the same id and gets the three bytes back
        // in another buffer.
        EXPECT_EQ(Call(info, CPSFUNC_SET_DATABLOCK, reinterpret_cast<LPARAM>(&set), 7), 3);
        EXPECT_EQ(Call(info, CPSFUNC_QUERY_DATABLOCK, reinterpret_cast<LPARAM>(&query), 7), 3);
        EXPECT_EQ(back[2], 3);
        // The ANSI forms and unknown codes are not offered.
        EXPECT_EQ(Call(info, CPSFUNC_ADD_PROPSHEETPAGEA, reinterpret_cast<LPARAM>(&psp)), 0);
        EXPECT_EQ(Call(info, 999), 0);
        // A page handle cannot take functions of its own.
        EXPECT_EQ(info->pfnComPropSheet(firstPage, CPSFUNC_GET_PAGECOUNT, 0, 0), 0);
        return 1;
    };
    // These checks need the open window, so they run when the sheet comes up, after topInit has
    // built the tree.
    ui_->OnOpen([&](HWND sheet, int) {
        auto state = testkit::Ui::Sheet(sheet);
        ASSERT_TRUE(state);
        EXPECT_EQ(state->tabs, (std::vector<std::u16string>{u"基本設定", u"仕上げ", u"二番目"}));
        // Counted from 0, this is the child's second page, as set by CPSFUNC_SET_HSTARTPAGE.
        EXPECT_EQ(state->current, 2);
        WCHAR caption[64] = {};
        GetWindowTextW(sheet, caption, 64);
        EXPECT_EQ(std::u16string(caption), u"Q8450Nのプロパティ");
    });
    ui_->Script(0, {}, IDCANCEL);
    // Starts at 99, so that the 0 expected below must have been written by the service.
    DWORD result = 99;
    EXPECT_EQ(CommonPropertySheetUIW(nullptr, Top, 5, &result), CPSUI_CANCEL);
    EXPECT_EQ(result, 0u);
    // The child is destroyed before the top. Cancel brings no SET_RESULT.
    EXPECT_EQ(heard,
              (Lines{"top INIT", "child INIT 42", "top GET_INFO_HEADER", "child DESTROY 42", "top DESTROY"}));
    // Every call was recorded, the unknown one too.
    auto calls = winplat::compstui::FunctionCalls();
    ASSERT_FALSE(calls.empty());
    // The call with code 999 must be in the record exactly once, with its answer 0.
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const auto& c) { return c.function == 999u && c.result == 0; }),
              1);
}

TEST_F(TreeTest, AResultGoesUpTheTree) {
    topInit = [&](PPROPSHEETUI_INFO info) -> LONG {
        childHandle = reinterpret_cast<HANDLE>(
            Call(info, CPSFUNC_ADD_PFNPROPSHEETUIW, reinterpret_cast<LPARAM>(Child), 7));
        return childHandle ? 1 : -1;
    };
    ui_->Script(0, {}, IDOK);
    DWORD result = 0;
    EXPECT_EQ(CommonPropertySheetUIW(nullptr, Top, 0, &result), CPSUI_OK);
    // The child's page set CPSUI_OK: the child hears it from its page and hands on 11; the top keeps 11.
    EXPECT_EQ(heard,
              (Lines{"top INIT", "child INIT 7", "top GET_INFO_HEADER", "child SET_RESULT 7 1 own page",
                     "top SET_RESULT 11 from the child", "child DESTROY 7", "top DESTROY"}));
    EXPECT_EQ(result, 11u);
}

TEST_F(TreeTest, FailuresOfTheCallers) {
    EXPECT_EQ(CommonPropertySheetUIW(nullptr, nullptr, 0, nullptr), ERR_CPSUI_INVALID_PDATA);
    // No page: nothing to show; the callback hears DESTROY.
    EXPECT_EQ(CommonPropertySheetUIW(nullptr, Top, 0, nullptr), ERR_CPSUI_NO_PROPSHEETPAGE);
    EXPECT_EQ(heard, (Lines{"top INIT", "top DESTROY"}));
    // A failed INIT: not called again; the pages it added go with it.
    heard.clear();
    topInit = [](PPROPSHEETUI_INFO info) -> LONG {
        PROPSHEETPAGEW psp = Page(201);
        Call(info, CPSFUNC_ADD_PROPSHEETPAGEW, reinterpret_cast<LPARAM>(&psp));
        // A page has been added by now, so the failure comes from this return value and not from
        // an empty tree.
        return -1;
    };
    EXPECT_EQ(CommonPropertySheetUIW(nullptr, Top, 0, nullptr), ERR_CPSUI_GETLASTERROR);
    EXPECT_EQ(heard, (Lines{"top INIT"}));
}

} // namespace
