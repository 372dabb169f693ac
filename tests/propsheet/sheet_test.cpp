// PropertySheetW and its pages: the page records, the two-page sheet as a table of user actions and what
// each page heard, the frame's buttons, its messages, and pictures of the pages.
#include <commctrl.h>
#include <prsht.h>

#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>
#include <testkit/ui.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Shared log of both pages. PageProc and PageCallback are plain functions with no pointer to the
// running test, so they append here and the tests read it through Take(). It outlives a test,
// which is why SetUp clears it.
Lines heard;
// The activation context current when each page was made (its PSPCB_CREATE and its WM_INITDIALOG).
HANDLE contextAtCreate[2] = {}, contextAtInit[2] = {};
// GetCurrentActCtx adds a reference to the handle it returns. It is given back at once, so the
// result is good only for comparing with another handle, not for using the context. Null means
// that no context is active on the thread.
HANDLE CurrentContext() {
    HANDLE h = nullptr;
    GetCurrentActCtx(&h);
    if (h)
        ReleaseActCtx(h);
    return h;
}
// What the pages answer, by page letter ('A' = template 201, 'B' = template 202).
struct Answers {
    // Goes back as the answer to PSN_KILLACTIVE: true becomes 1, which keeps the page active and
    // stops a tab switch, Apply or OK.
    bool keepOnKillActive[2] = {false, false};
    bool refuseCancel = false;
    // One answer per page to PSN_APPLY. PSNRET_NOERROR lets the round go on to the next page; the
    // PSNRET_INVALID values end it.
    LONG_PTR applyResult[2] = {PSNRET_NOERROR, PSNRET_NOERROR};
    // True makes PageCallback return 0 to PSPCB_CREATE, so the sheet must do without that page.
    bool refuseCreate[2] = {false, false};
    // Answer to PSM_QUERYSIBLINGS; 0 passes the question on to the next page, anything else ends
    // it.
    LRESULT siblings[2] = {0, 0};
} answers;

// Maps a page window to its index in the two-element arrays. It relies on the page window carrying
// its template number as its control id; an id other than 201 counts as page B.
int Letter(HWND page) {
    return GetWindowLongPtrW(page, GWLP_ID) == 201 ? 0 : 1;
}

std::string Name(HWND page) {
    return std::string(1, static_cast<char>('A' + Letter(page)));
}

// A page record with the caller's own data behind it. PROPSHEETPAGEW has to stay the first member,
// because the sheet gets a pointer to psp and PageProc casts the pointer it receives back to
// Extra.
struct Extra {
    PROPSHEETPAGEW psp;
    DWORD marks[4];
};

// Writes down what a page is told and answers from the global answers, so a test can change a
// page's behaviour while the sheet is open.
INT_PTR CALLBACK PageProc(HWND page, UINT msg, WPARAM, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: {
        // For a property page lParam points to the page's record, not to the caller's lParam
        // value. The cast to Extra holds only for records created with dwSize = sizeof(Extra), as
        // Page() does.
        auto* e = reinterpret_cast<Extra*>(lParam);
        contextAtInit[Letter(page)] = CurrentContext();
        // For template 201 this gives "A WM_INITDIALOG 2010 49374": 201 * 10 from Page(), then
        // 0xC0DE in decimal. The second number comes from the last element of marks, so it is
        // right only if the record was kept to its very end.
        heard.push_back(Name(page) + " WM_INITDIALOG " + std::to_string(e->psp.lParam) + " " +
                        std::to_string(e->marks[3]));
        return TRUE;
    }
    case PSM_QUERYSIBLINGS:
        heard.push_back(Name(page) + " PSM_QUERYSIBLINGS");
        // A dialog procedure's return value only says that the message was handled; the answer
        // itself travels in DWLP_MSGRESULT.
        SetWindowLongPtrW(page, DWLP_MSGRESULT, answers.siblings[Letter(page)]);
        return TRUE;
    case WM_NOTIFY: {
        auto* n = reinterpret_cast<PSHNOTIFY*>(lParam);
        LONG_PTR r = 0;
        int me = Letter(page);
        switch (n->hdr.code) {
        case PSN_SETACTIVE:
            heard.push_back(Name(page) + " PSN_SETACTIVE");
            break;
        case PSN_KILLACTIVE:
            heard.push_back(Name(page) + " PSN_KILLACTIVE");
            r = answers.keepOnKillActive[me];
            break;
        case PSN_APPLY:
            // The lParam tells the buttons apart: 1 when the sheet is closing through OK, 0 for
            // Apply.
            heard.push_back(Name(page) + " PSN_APPLY " + std::to_string(n->lParam));
            r = answers.applyResult[me];
            break;
        case PSN_RESET:
            heard.push_back(Name(page) + " PSN_RESET " + std::to_string(n->lParam));
            break;
        case PSN_QUERYCANCEL:
            heard.push_back(Name(page) + " PSN_QUERYCANCEL");
            r = answers.refuseCancel;
            break;
        case PSN_HELP:
            heard.push_back(Name(page) + " PSN_HELP");
            break;
        // Other notifications are neither logged nor answered, so they cannot disturb the expected
        // lists.
        default:
            return FALSE;
        }
        SetWindowLongPtrW(page, DWLP_MSGRESULT, r);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

// Logs the life of a page record: ADDREF when it is created, CREATE just before its window is
// made, RELEASE when it is freed. The page is told by its template because no page window is
// needed for these calls.
UINT CALLBACK PageCallback(HWND, UINT msg, PROPSHEETPAGEW* psp) {
    // pszTemplate holds a number made by MAKEINTRESOURCEW, not a string, so the pointer value
    // itself is compared.
    int me = reinterpret_cast<uintptr_t>(psp->pszTemplate) == 201 ? 0 : 1;
    // Indexed directly by msg, so the order must follow the values PSPCB_ADDREF 0, PSPCB_RELEASE 1
    // and PSPCB_CREATE 2.
    static const char* const names[] = {"PSPCB_ADDREF", "PSPCB_RELEASE", "PSPCB_CREATE"};
    heard.push_back(std::string(1, static_cast<char>('A' + me)) + " " + names[msg]);
    if (msg == PSPCB_CREATE)
        contextAtCreate[me] = CurrentContext();
    // The return value counts for PSPCB_CREATE, where 0 forbids the page's window.
    return msg == PSPCB_CREATE && answers.refuseCreate[me] ? 0 : 1;
}

// Filled by SheetCallback and kept apart from heard, so the frame's callbacks do not mix with the
// pages' order.
Lines sheetCallbacks;
int CALLBACK SheetCallback(HWND frame, UINT msg, LPARAM lParam) {
    if (msg == PSCB_PRECREATE) {
        // At PSCB_PRECREATE there is no frame window yet; lParam points to the dialog template it
        // will be made from.
        auto* t = reinterpret_cast<DLGTEMPLATE*>(lParam);
        sheetCallbacks.push_back(std::string("PSCB_PRECREATE ") +
                                 ((t->style & WS_CAPTION) ? "caption" : "none"));
    } else if (msg == PSCB_INITIALIZED) {
        sheetCallbacks.push_back(std::string("PSCB_INITIALIZED ") + (IsWindow(frame) ? "frame" : "none"));
    }
    return 0;
}

// Hands over the log and leaves it empty, so each check sees only what was heard since the
// previous Take(). Tests also call it without using the result, to drop the lines of their
// preparation.
Lines Take() {
    Lines out;
    out.swap(heard);
    return out;
}

// Fixture for sheets built directly with PropertySheetW. Page() fills one record and Open() makes
// a modeless sheet of two; the module serves only as the source of the dialog templates, while the
// procedures and callbacks are the ones above.
class SheetTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        ui_ = std::make_unique<testkit::Ui>([](const std::string& s) { ADD_FAILURE() << s; });
        module_ = LoadLibraryW(u"Z:" SHEET_MODULE_DIR "/WDRX7T_C.DLL");
        ASSERT_NE(module_, nullptr);
        InitCommonControls();
        // These globals survive from one test to the next, so whatever a previous test left
        // behind, including its refusals, has to go before any page is made.
        heard.clear();
        sheetCallbacks.clear();
        answers = Answers{};
        refParent_ = 0;
        std::fill(std::begin(contextAtCreate), std::end(contextAtCreate), nullptr);
        std::fill(std::begin(contextAtInit), std::end(contextAtInit), nullptr);
    }
    void TearDown() override {
        ui_.reset();
        // Still null when SetUp stopped at its assertion, since TearDown runs in that case too.
        if (module_)
            FreeLibrary(module_);
        MachineTest::TearDown();
    }

    // Builds a record without creating a page. The flags decide whether the sheet looks at
    // pfnCallback and pcRefParent at all; both are filled in regardless, so a test can leave the
    // flags out and expect silence.
    Extra Page(int templateId, DWORD flags = PSP_USECALLBACK | PSP_USEREFPARENT) {
        Extra e{};
        // Claims the whole Extra, not just the PROPSHEETPAGEW, so that marks is copied along with
        // the page.
        e.psp.dwSize = sizeof(Extra);
        e.psp.dwFlags = flags;
        e.psp.hInstance = module_;
        e.psp.pszTemplate = MAKEINTRESOURCEW(templateId);
        e.psp.pfnDlgProc = PageProc;
        e.psp.lParam = templateId * 10;
        e.psp.pfnCallback = PageCallback;
        e.psp.pcRefParent = &refParent_;
        e.marks[3] = 0xC0DE;
        return e;
    }

    // A modeless two-page sheet (the pages' flags given, or their callback and parent count).
    static constexpr DWORD kCounted = PSP_USECALLBACK | PSP_USEREFPARENT;
    // The caller owns the returned frame and must end it with DestroyWindow, even after OK or
    // Cancel. Only the first page has a window at this point; the second is made when it is first
    // selected.
    HWND Open(DWORD flags = 0, DWORD flagsA = kCounted, DWORD flagsB = kCounted) {
        // These records die when Open returns although the sheet lives on. That works because each
        // page handle keeps its own copy of its record.
        Extra pages[2] = {Page(201, flagsA), Page(202, flagsB)};
        HPROPSHEETPAGE handles[2] = {CreatePropertySheetPageW(&pages[0].psp),
                                     CreatePropertySheetPageW(&pages[1].psp)};
        PROPSHEETHEADERW h{};
        h.dwSize = sizeof(h);
        // PSH_MODELESS makes PropertySheetW return the frame's window at once instead of running a
        // loop and returning a result. Without PSH_PROPSHEETPAGE the page list is read as handles.
        h.dwFlags = PSH_MODELESS | flags;
        h.pszCaption = u"Q8450N";
        h.nPages = 2;
        h.phpage = handles;
        auto frame = reinterpret_cast<HWND>(PropertySheetW(&h));
        ui_->Pump();
        return frame;
    }

    HMODULE module_ = nullptr;
    UINT refParent_ = 0;
    std::unique_ptr<testkit::Ui> ui_;
};

TEST_F(SheetTest, APageKeepsTheCallersWholeRecordAndCountsItsParent) {
    Extra e = Page(201);
    HPROPSHEETPAGE page = CreatePropertySheetPageW(&e.psp);
    ASSERT_NE(page, nullptr);
    // The count goes up when the page is created, before any sheet exists, and comes down again
    // when the page is destroyed.
    EXPECT_EQ(refParent_, 1u);
    EXPECT_EQ(Take(), (Lines{"A PSPCB_ADDREF"}));
    EXPECT_TRUE(DestroyPropertySheetPage(page));
    EXPECT_EQ(refParent_, 0u);
    EXPECT_EQ(Take(), (Lines{"A PSPCB_RELEASE"}));
    // The handle is dead after the first call, so a second one must fail with an error and without
    // another PSPCB_RELEASE.
    EXPECT_FALSE(DestroyPropertySheetPage(page));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    // A first-version record gets no PSPCB_ADDREF; its page is still made from its template.
    e.psp.dwSize = PROPSHEETPAGEW_V1_SIZE;
    page = CreatePropertySheetPageW(&e.psp);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Take(), Lines{});
    EXPECT_TRUE(DestroyPropertySheetPage(page));
}

// A page that names its own activation context is made inside it; the sheet's other pages and the caller
// after the page was made are not.
TEST_F(SheetTest, APageWithItsOwnActivationContextIsMadeInsideIt) {
    const char manifest[] = "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\"/>";
    HANDLE f = CreateFileW(u"C:\\page.manifest", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    // The size leaves out the string's closing null, which does not belong in the XML file.
    WriteFile(f, manifest, sizeof manifest - 1, &written, nullptr);
    CloseHandle(f);
    ACTCTXW a{};
    a.cbSize = sizeof a;
    a.lpSource = u"C:\\page.manifest";
    HANDLE context = CreateActCtxW(&a);
    ASSERT_NE(context, INVALID_HANDLE_VALUE);

    Extra pages[2] = {Page(201, kCounted | PSP_USEFUSIONCONTEXT), Page(202, kCounted)};
    pages[0].psp.hActCtx = context;
    pages[1].psp.hActCtx = context; // without the flag the handle means nothing
    HPROPSHEETPAGE handles[2] = {CreatePropertySheetPageW(&pages[0].psp),
                                 CreatePropertySheetPageW(&pages[1].psp)};
    PROPSHEETHEADERW h{};
    h.dwSize = sizeof(h);
    h.dwFlags = PSH_MODELESS;
    h.nPages = 2;
    h.phpage = handles;
    auto frame = reinterpret_cast<HWND>(PropertySheetW(&h));
    ASSERT_NE(frame, nullptr);
    ui_->Pump();
    EXPECT_EQ(contextAtCreate[0], context);
    EXPECT_EQ(contextAtInit[0], context);
    // The context must be active only while page A is being made; if it stayed on the thread, the
    // caller would see it here.
    EXPECT_EQ(CurrentContext(), nullptr);
    // Page B gets its window only on this first selection, so its recorded contexts can be checked
    // only afterwards.
    SendMessageW(frame, PSM_SETCURSEL, 1, 0);
    ui_->Pump();
    EXPECT_EQ(contextAtCreate[1], nullptr);
    EXPECT_EQ(contextAtInit[1], nullptr);
    EXPECT_EQ(CurrentContext(), nullptr);
    DestroyWindow(frame);
    ReleaseActCtx(context);
}

TEST_F(SheetTest, BadRecordsGetTheDocumentedAnswers) {
    Extra e = Page(201);
    // One byte below the smallest record the function accepts.
    e.psp.dwSize = PROPSHEETPAGEW_V1_SIZE - 1;
    // Clears the error first, so the check below cannot pass on a code left over from an earlier
    // call.
    SetLastError(0);
    EXPECT_EQ(CreatePropertySheetPageW(&e.psp), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(CreatePropertySheetPageW(nullptr), nullptr);
    // A record in a block smaller than the size it claims is not read past the block.
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, PROPSHEETPAGEW_V1_SIZE);
    auto* small = static_cast<PROPSHEETPAGEW*>(GlobalLock(block));
    std::memcpy(small, &e.psp, PROPSHEETPAGEW_V1_SIZE);
    // The block holds just a first-version record, while dwSize now claims a whole Extra.
    small->dwSize = sizeof(Extra);
    EXPECT_EQ(CreatePropertySheetPageW(small), nullptr);
    GlobalFree(block);
    // The flags of these records ask for the callback, so an empty log shows that no page was even
    // started.
    EXPECT_EQ(Take(), Lines{});

    PROPSHEETHEADERW h{};
    // Too small for a first-version header, so the call fails before its pages matter.
    h.dwSize = PROPSHEETHEADERW_V1_SIZE - 4;
    EXPECT_EQ(PropertySheetW(&h), -1);
    EXPECT_EQ(PropertySheetW(nullptr), -1);
    // Too many pages: the handles given still belong to the sheet, which frees them.
    e = Page(201);
    // One page more than the limit, but the vector repeats a single handle. The page was counted
    // once, so refParent_ must go from 1 to 0, and freeing it again for each repetition would wrap
    // the unsigned count.
    std::vector<HPROPSHEETPAGE> many(MAXPROPPAGES + 1, CreatePropertySheetPageW(&e.psp));
    h.dwSize = sizeof(h);
    h.nPages = static_cast<UINT>(many.size());
    h.phpage = many.data();
    EXPECT_EQ(PropertySheetW(&h), -1);
    EXPECT_EQ(refParent_, 0u);
    // A page list whose records are too small.
    Extra pages[1] = {Page(201)};
    // Smaller than a first-version record, and the sheet needs this size to step from one record
    // to the next.
    pages[0].psp.dwSize = 20;
    h.dwFlags = PSH_PROPSHEETPAGE;
    h.nPages = 1;
    h.ppsp = &pages[0].psp;
    EXPECT_EQ(PropertySheetW(&h), -1);
}

// The two-page sheet: each user action, what the pages heard in order, and the frame after it.
TEST_F(SheetTest, TwoPagesActionByAction) {
    struct Row {
        const char* action;
        std::function<void(testkit::Ui&, HWND)> act;
        Lines heard;
        int current; // -1: the sheet has ended
        bool apply;  // Apply enabled
    };
    HWND frame = Open();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(Take(), (Lines{"A PSPCB_ADDREF", "B PSPCB_ADDREF", "A PSPCB_CREATE",
                             "A WM_INITDIALOG 2010 49374", "A PSN_SETACTIVE"}));
    // The rows share one frame and one set of answers, so their order matters: each starts from
    // the page, the Apply state and the refusals the row before it left.
    const std::vector<Row> rows = {
        {"switch to B",
         [](testkit::Ui& ui, HWND f) { ui.ClickTab(f, 1); },
         {"A PSN_KILLACTIVE", "B PSPCB_CREATE", "B WM_INITDIALOG 2020 49374", "B PSN_SETACTIVE"},
         1,
         false},
        {"refused switch",
         [](testkit::Ui& ui, HWND f) {
             // Stays set after this row; the next row takes it back, or the Apply after that would
             // be refused as well.
             answers.keepOnKillActive[1] = true;
             ui.ClickTab(f, 0);
         },
         {"B PSN_KILLACTIVE"},
         1,
         false},
        {"PSM_CHANGED from A",
         [](testkit::Ui&, HWND f) {
             answers.keepOnKillActive[1] = false;
             // Page A keeps its window while B is showing, so a hidden page can report a change
             // and enable Apply.
             PropSheet_Changed(f, PropSheet_IndexToHwnd(f, 0));
         },
         {},
         1,
         true},
        {"Apply",
         [](testkit::Ui& ui, HWND f) { ui.PressSheetButton(f, PSBTN_APPLYNOW); },
         {"B PSN_KILLACTIVE", "A PSN_APPLY 0", "B PSN_APPLY 0"},
         1,
         false},
        {"switch back to A",
         [](testkit::Ui& ui, HWND f) { ui.ClickTab(f, 0); },
         {"B PSN_KILLACTIVE", "A PSN_SETACTIVE"},
         0,
         false},
        {"Cancel refused",
         [](testkit::Ui& ui, HWND f) {
             answers.refuseCancel = true;
             ui.PressSheetButton(f, PSBTN_CANCEL);
         },
         {"A PSN_QUERYCANCEL"},
         0,
         false},
        {"Cancel",
         [](testkit::Ui& ui, HWND f) {
             answers.refuseCancel = false;
             ui.PressSheetButton(f, PSBTN_CANCEL);
         },
         {"A PSN_QUERYCANCEL", "A PSN_RESET 0", "B PSN_RESET 0"},
         -1,
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.action);
        row.act(*ui_, frame);
        ui_->Pump();
        EXPECT_EQ(Take(), row.heard);
        auto state = testkit::Ui::Sheet(frame);
        ASSERT_TRUE(state);
        // The sheet has ended but its frame has not: a modeless frame stays until its owner
        // destroys it, and a missing current page is the sign to do so.
        if (row.current < 0) {
            EXPECT_EQ(testkit::Ui::CurrentPage(frame), nullptr);
        } else {
            EXPECT_EQ(state->current, row.current);
            EXPECT_EQ(testkit::Ui::CurrentPage(frame), PropSheet_IndexToHwnd(frame, row.current));
        }
        EXPECT_EQ(state->applyEnabled, row.apply);
    }
    // Applied once: the result says changes were saved. The pages go with the frame.
    EXPECT_EQ(PropSheet_GetResult(frame), 1);
    DestroyWindow(frame);
    // The records were held through Cancel and are released only now, including the page that was
    // not showing.
    EXPECT_EQ(Take(), (Lines{"A PSPCB_RELEASE", "B PSPCB_RELEASE"}));
    EXPECT_EQ(refParent_, 0u);
}

TEST_F(SheetTest, OkAppliesTheCreatedPagesOnlyAndEndsTheSheet) {
    HWND frame = Open();
    Take();
    ui_->PressSheetButton(frame, PSBTN_OK);
    ui_->Pump();
    // Page B was never selected, so it has no window and hears no PSN_APPLY. The 1 marks OK.
    EXPECT_EQ(Take(), (Lines{"A PSN_KILLACTIVE", "A PSN_APPLY 1"}));
    EXPECT_EQ(testkit::Ui::CurrentPage(frame), nullptr);
    EXPECT_EQ(PropSheet_GetResult(frame), 1);
    DestroyWindow(frame);
    // The page never shown is freed without ever being made.
    EXPECT_EQ(Take(), (Lines{"A PSPCB_RELEASE", "B PSPCB_RELEASE"}));
}

// Each case opens its own sheet, makes both pages, then presses OK while B is showing. A refusal
// may come from the active page through PSN_KILLACTIVE, before any page applies, or from A's
// answer to PSN_APPLY, after which B is not asked.
TEST_F(SheetTest, ApplyRefusalsKeepTheSheetOpen) {
    struct Case {
        const char* name;
        LONG_PTR result;
        bool keepActive;
        Lines heard;
        int current;
    };
    const Case cases[] = {
        {"PSN_KILLACTIVE keeps the page", PSNRET_NOERROR, true, {"B PSN_KILLACTIVE"}, 1},
        {"PSNRET_INVALID shows the page",
         PSNRET_INVALID,
         false,
         {"B PSN_KILLACTIVE", "A PSN_APPLY 1", "A PSN_SETACTIVE"},
         0},
        {"PSNRET_INVALID_NOCHANGEPAGE stays",
         PSNRET_INVALID_NOCHANGEPAGE,
         false,
         {"B PSN_KILLACTIVE", "A PSN_APPLY 1"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to come before Open(), so that the refusal of the previous case does not touch the
        // opening of this sheet.
        answers = Answers{};
        HWND frame = Open();
        ui_->ClickTab(frame, 1);
        ui_->Pump();
        Take();
        // The refusals are set only after the switch to B, so opening and switching run
        // undisturbed and their lines are already dropped.
        answers.applyResult[0] = c.result;
        answers.keepOnKillActive[1] = c.keepActive;
        ui_->PressSheetButton(frame, PSBTN_OK);
        ui_->Pump();
        EXPECT_EQ(Take(), c.heard);
        ASSERT_NE(testkit::Ui::CurrentPage(frame), nullptr);
        EXPECT_EQ(testkit::Ui::Sheet(frame)->current, c.current);
        DestroyWindow(frame);
        // Drops the PSPCB_RELEASE lines of this sheet, which would otherwise head the next case's
        // log.
        Take();
    }
}

TEST_F(SheetTest, ModalSheetReturnsWhetherChangesWereSaved) {
    Extra pages[2] = {Page(201), Page(202)};
    PROPSHEETHEADERW h{};
    h.dwSize = sizeof(h);
    // PSH_PROPSHEETPAGE makes the sheet read records from ppsp instead of handles, PSH_PROPTITLE
    // adds the "properties" wording to the caption, and PSH_NOAPPLYNOW removes the Apply button.
    h.dwFlags = PSH_PROPSHEETPAGE | PSH_USECALLBACK | PSH_PROPTITLE | PSH_NOAPPLYNOW;
    h.pszCaption = u"Q8450N";
    h.nPages = 2;
    h.nStartPage = 1;
    h.ppsp = &pages[0].psp;
    h.pfnCallback = SheetCallback;
    // Walk the page list by each record's own size.
    ASSERT_EQ(pages[0].psp.dwSize, sizeof(Extra));
    std::vector<std::string> seen;
    // PropertySheetW does not return until a modal sheet closes, so the open frame has to be
    // inspected from this callback.
    ui_->OnOpen([&](HWND frame, int) {
        auto state = testkit::Ui::Sheet(frame);
        ASSERT_TRUE(state);
        EXPECT_FALSE(state->hasApply);
        EXPECT_EQ(state->current, 1);
        WCHAR caption[64] = {};
        GetWindowTextW(frame, caption, 64);
        EXPECT_EQ(std::u16string(caption), u"Q8450Nのプロパティ");
    });
    // Ctrl+Tab in the modal loop goes round the pages (from the start page 1 to 0 and back).
    ui_->Script(0,
                {[](testkit::Ui& kit, HWND) { kit.KeyWith(VK_CONTROL, VK_TAB); },
                 [](testkit::Ui& kit, HWND frame) {
                     EXPECT_EQ(testkit::Ui::Sheet(frame)->current, 0);
                     kit.KeyWith(VK_CONTROL, VK_TAB);
                     EXPECT_EQ(testkit::Ui::Sheet(frame)->current, 1);
                 }},
                IDOK);
    // 1 means that changes were saved; the cancelled run below returns 0.
    EXPECT_EQ(PropertySheetW(&h), 1);
    EXPECT_EQ(sheetCallbacks, (Lines{"PSCB_PRECREATE caption", "PSCB_INITIALIZED frame"}));
    Take();
    ui_->Script(0, {}, IDCANCEL);
    // The same header serves again, because the sheet makes its pages from the records anew on
    // each call.
    EXPECT_EQ(PropertySheetW(&h), 0);
    Lines cancel = Take();
    // B is the start page, so it is sure to have a window, and a cancelled sheet sends PSN_RESET
    // to the pages that were made.
    EXPECT_NE(std::find(cancel.begin(), cancel.end(), "B PSN_RESET 0"), cancel.end());
}

TEST_F(SheetTest, FrameMessages) {
    HWND frame = Open();
    HWND a = PropSheet_IndexToHwnd(frame, 0);
    EXPECT_EQ(PropSheet_GetCurrentPageHwnd(frame), a);
    EXPECT_EQ(PropSheet_HwndToIndex(frame, a), 0);
    EXPECT_EQ(PropSheet_IndexToHwnd(frame, 1), nullptr); // not made yet
    // A page's id is its template number, so it is known even before the page has a window.
    EXPECT_EQ(PropSheet_IndexToId(frame, 1), 202);
    EXPECT_EQ(PropSheet_IdToIndex(frame, 202), 1);
    HWND tab = PropSheet_GetTabControl(frame);
    EXPECT_EQ(GetDlgCtrlID(tab), IDC_TABCONTROL);
    EXPECT_EQ(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0), 2);
    Take();
    // PSM_SETCURSELID switches as the user would; PSM_SETCURSEL too.
    EXPECT_TRUE(PropSheet_SetCurSelByID(frame, 202));
    EXPECT_EQ(Take(),
              (Lines{"A PSN_KILLACTIVE", "B PSPCB_CREATE", "B WM_INITDIALOG 2020 49374", "B PSN_SETACTIVE"}));
    EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 1);
    // A modeless sheet's loop hands its messages to PSM_ISDIALOGMESSAGE: Ctrl+Tab goes round the pages.
    SetFocus(GetDlgItem(PropSheet_GetCurrentPageHwnd(frame), 2001));
    // A WM_KEYDOWN for Tab does not say whether Ctrl is down, so the key has to be held in the
    // keyboard state while the message is handled.
    testkit::Ui::Hold(VK_CONTROL, true);
    MSG m{GetFocus(), WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
    EXPECT_EQ(SendMessageW(frame, PSM_ISDIALOGMESSAGE, 0, reinterpret_cast<LPARAM>(&m)), TRUE);
    testkit::Ui::Hold(VK_CONTROL, false);
    // Forward from page 1, the last of two, comes round to 0.
    EXPECT_EQ(testkit::Ui::Sheet(frame)->current, 0);
    Take();
    // PSM_QUERYSIBLINGS stops at the first page that answers.
    answers.siblings[0] = 7;
    // A answers 7, so B is not asked and leaves no line in the log. 1 and 2 are merely the two
    // parameters passed along.
    EXPECT_EQ(PropSheet_QuerySiblings(frame, 1, 2), 7);
    EXPECT_EQ(Take(), (Lines{"A PSM_QUERYSIBLINGS"}));
    // PSM_CHANGED then PSM_UNCHANGED: Apply goes back to disabled.
    PropSheet_Changed(frame, a);
    EXPECT_TRUE(testkit::Ui::Sheet(frame)->applyEnabled);
    PropSheet_UnChanged(frame, a);
    EXPECT_FALSE(testkit::Ui::Sheet(frame)->applyEnabled);
    // PSM_APPLY runs the round without a button.
    EXPECT_TRUE(PropSheet_Apply(frame));
    EXPECT_EQ(Take(), (Lines{"A PSN_KILLACTIVE", "A PSN_APPLY 0", "B PSN_APPLY 0"}));
    // PSM_CANCELTOCLOSE: Cancel is disabled and OK reads "閉じる".
    PropSheet_CancelToClose(frame);
    ui_->Pump();
    EXPECT_FALSE(testkit::Ui::Sheet(frame)->cancelEnabled);
    WCHAR text[32] = {};
    GetWindowTextW(GetDlgItem(frame, IDOK), text, 32);
    EXPECT_EQ(std::u16string(text), u"閉じる");
    // PSM_PRESSBUTTON is posted and presses OK.
    PropSheet_PressButton(frame, PSBTN_OK);
    // The press is still in the queue until the messages are pumped, so the pages have heard
    // nothing before this.
    ui_->Pump();
    EXPECT_EQ(Take(), (Lines{"A PSN_KILLACTIVE", "A PSN_APPLY 1", "B PSN_APPLY 1"}));
    EXPECT_EQ(PropSheet_GetCurrentPageHwnd(frame), nullptr);
    DestroyWindow(frame);
}

// The refusal comes in the middle of a switch: A has already given up the activation when B
// declines. The sheet must release B at once, remove its tab and make A active again, or it would
// be left with no page showing.
TEST_F(SheetTest, APageThatRefusesToBeMadeLeavesTheSheet) {
    answers.refuseCreate[1] = true;
    HWND frame = Open();
    Take();
    ui_->ClickTab(frame, 1);
    ui_->Pump();
    EXPECT_EQ(Take(), (Lines{"A PSN_KILLACTIVE", "B PSPCB_CREATE", "B PSPCB_RELEASE", "A PSN_SETACTIVE"}));
    auto state = testkit::Ui::Sheet(frame);
    EXPECT_EQ(state->tabs.size(), 1u);
    EXPECT_EQ(state->current, 0);
    DestroyWindow(frame);
}

// Pictures of both pages on the Japanese machine (tab titles from the templates' captions).
TEST_F(SheetTest, PicturesOfBothPages) {
    // The machine's language is left as the fixture sets it, which is what the Japanese tab titles
    // and reference pictures depend on.
    HWND frame = Open();
    auto state = testkit::Ui::Sheet(frame);
    EXPECT_EQ(state->tabs, (std::vector<std::u16string>{u"基本設定", u"仕上げ"}));
    for (int page = 0; page < 2; ++page) {
        ui_->ClickTab(frame, page);
        ui_->Pump();
        std::string name = "two_pages_" + std::to_string(page + 1) + ".png";
        testkit::Picture picture = ui_->WindowPicture(frame);
        // Saved before the comparison, so the picture is there to look at when the match fails.
        ui_->SaveWindowPng(frame, SHEET_PICTURE_DIR "/" + name);
        std::string why;
        EXPECT_TRUE(testkit::Ui::MatchesGolden(picture, SHEET_GOLDEN_DIR "/" + name, &why)) << why;
    }
    DestroyWindow(frame);
}

} // namespace

namespace {

// Help on pages that have it, and the frame's texts under an English UI language.
TEST_F(SheetTest, HelpAndEnglishFrame) {
    // Both settings must be in place before Open(), since the templates and the button texts are
    // chosen while the frame is built.
    Machine().Set("ui_language", "0x0409");
    Machine().Set("lcid", "0x0409");
    // Page A has only the help flag and page B none. Neither asks for the callback or the parent
    // count, so no PSPCB lines appear in this test.
    HWND frame = Open(PSH_PROPTITLE, PSP_HASHELP, 0);
    ASSERT_NE(frame, nullptr);
    auto text = [](HWND w) {
        WCHAR t[64] = {};
        GetWindowTextW(w, t, 64);
        return std::u16string(t);
    };
    EXPECT_EQ(text(frame), u"Q8450N Properties");
    EXPECT_EQ(text(GetDlgItem(frame, IDCANCEL)), u"Cancel");
    EXPECT_EQ(text(GetDlgItem(frame, IDD_APPLYNOW)), u"&Apply");
    // The English templates give the tabs their titles.
    EXPECT_EQ(testkit::Ui::Sheet(frame)->tabs, (std::vector<std::u16string>{u"General", u"Finishing"}));
    ASSERT_TRUE(testkit::Ui::Sheet(frame)->hasHelp);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(frame, IDHELP)));
    Take();
    ui_->PressSheetButton(frame, PSBTN_HELP);
    EXPECT_EQ(Take(), (Lines{"A PSN_HELP"}));
    ui_->ClickTab(frame, 1);
    // The Help button belongs to the frame but follows the current page: B lacks PSP_HASHELP, so
    // the button stays visible to GetDlgItem and is merely disabled.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(frame, IDHELP)));
    DestroyWindow(frame);
}

} // namespace
