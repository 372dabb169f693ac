// The Open and Save dialogs and the folder browser as the kit answers them: the chosen path and the
// structure's fields, the checks the flags ask for (with their questions), the hook's messages and its
// right to keep the dialog open, the caller's template beside the standard controls, and the errors of
// malformed requests.
#include "ui_fixture.hpp"

#include <commdlg.h>
#include <dlgs.h>
#include <shlobj.h>

#include <winplat/comdlg.hpp>
#include <winplat/user.hpp>

namespace {

// Scripts the user's side of the Open, Save and folder dialogs through Kit(), calls the Windows
// functions, then compares the returned structure, the path buffer and the recorded events.
// Request builds a plain structure around the fixture's one path buffer, and Hooked adds Hook to
// it. Hook and BrowseCallback are plain functions, so they write to logs reached through global
// pointers, which must be set before a dialog opens and stay valid until it returns. Answers are
// queued before the call, because the dialog functions return only when the dialog has been
// accepted, cancelled or refused.
std::u16string Str(const WCHAR* s) {
    return std::u16string(reinterpret_cast<const char16_t*>(s));
}
const WCHAR* W(const char16_t* s) {
    return reinterpret_cast<const WCHAR*>(s);
}

// What the hook saw.
struct HookLog {
    // Messages in order of arrival. The tests compare the order as well as the content, so a new
    // push in Hook changes the expected lists.
    std::vector<std::string> events;
    LPARAM initParam = 0;
    bool standardControlsAtInit = false;
    std::vector<std::u16string> fileOkPaths;   // pszFile of each CDN_FILEOK
    std::vector<std::u16string> fileOkBuffers; // lpstrFile at each CDN_FILEOK
    std::vector<std::u16string> selected;      // CDM_GETFILEPATH at each CDN_SELCHANGE
    // Result of asking for the path with room for only 3 characters, which is a needed size and
    // not a copied length.
    LRESULT smallBufferAnswer = 0;
    std::u16string nameAtOk;     // control 1281 of the template at CDN_FILEOK
    RECT nameRect{}, typeRect{}; // 1281 and the file-type box on the screen at CDN_FILEOK
    // Counts down in Hook, so the dialog stays open for exactly that many tries and the next
    // CDN_FILEOK is accepted.
    int refuseFirst = 0;         // CDN_FILEOK answers 1 this many times
};
// Points at the running test's log between SetUp and TearDown and is null otherwise. Hook
// dereferences it without a check, so no hooked dialog may run outside that span.
HookLog* g_log = nullptr;

// Explorer-style hook. Here dlg is the child dialog made for the hook, so the standard controls
// and the CDM_ messages belong to GetParent(dlg), while the template's own controls are found on
// dlg itself.
UINT_PTR CALLBACK Hook(HWND dlg, UINT msg, WPARAM, LPARAM lParam) {
    HookLog& log = *g_log;
    switch (msg) {
    case WM_INITDIALOG:
        log.events.push_back("init");
        log.initParam = lParam;
        log.standardControlsAtInit =
            GetDlgItem(GetParent(dlg), stc2) != nullptr && GetDlgItem(GetParent(dlg), cmb1) != nullptr;
        return TRUE;
    case WM_SHOWWINDOW:
        log.events.push_back("show");
        return 0;
    case WM_NOTIFY: {
        auto* n = reinterpret_cast<OFNOTIFYW*>(lParam);
        switch (n->hdr.code) {
        case CDN_INITDONE:
            log.events.push_back("initdone");
            break;
        case CDN_FOLDERCHANGE:
            log.events.push_back("folder");
            break;
        case CDN_TYPECHANGE:
            log.events.push_back("type");
            break;
        // Asks for the path twice: once with ample room to log the selection, and once with a
        // buffer too short for any full path to learn how the size is reported.
        case CDN_SELCHANGE: {
            log.events.push_back("sel");
            WCHAR path[260];
            SendMessageW(GetParent(dlg), CDM_GETFILEPATH, 260, reinterpret_cast<LPARAM>(path));
            log.selected.push_back(Str(path));
            WCHAR tiny[3];
            log.smallBufferAnswer =
                SendMessageW(GetParent(dlg), CDM_GETFILEPATH, 3, reinterpret_cast<LPARAM>(tiny));
            break;
        }
        case CDN_FILEOK: {
            log.events.push_back("fileok");
            log.fileOkPaths.push_back(Str(n->pszFile));
            log.fileOkBuffers.push_back(Str(n->lpOFN->lpstrFile));
            // Control 1281 exists only when the test supplies its template. Without it the name
            // and both rectangles keep their initial values.
            if (HWND name = GetDlgItem(dlg, 1281)) {
                WCHAR text[64];
                GetWindowTextW(name, text, 64);
                log.nameAtOk = Str(text);
                // Both rectangles are taken in screen coordinates, so controls with different
                // parents can be compared directly.
                GetWindowRect(name, &log.nameRect);
                GetWindowRect(GetDlgItem(GetParent(dlg), cmb1), &log.typeRect);
            }
            if (log.refuseFirst > 0) {
                --log.refuseFirst;
                // A dialog procedure's return value only says that the message was handled. The
                // answer itself goes into DWLP_MSGRESULT, and both this nonzero value and the TRUE
                // below are needed to keep the dialog open.
                SetWindowLongPtrW(dlg, DWLP_MSGRESULT, 1);
                return TRUE;
            }
            break;
        }
        default:
            break;
        }
        return 0;
    }
    default:
        return 0;
    }
}

class FileDialogTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Set before the assertion below, which leaves SetUp early on failure.
        g_log = &log_;
        ASSERT_TRUE(CreateDirectoryW(W(u"C:\\Forms"), nullptr));
    }
    void TearDown() override {
        g_log = nullptr;
        UiTest::TearDown();
    }
    static void MakeFile(const char16_t* path) {
        // CREATE_NEW fails if the file already exists, so each path can be made once per test. A
        // failed assertion leaves only this helper, not the calling test.
        HANDLE h =
            CreateFileW(W(path), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        CloseHandle(h);
    }
    // Returns a structure whose lpstrFile points into the fixture, so all requests of a test share
    // one buffer and a new Request empties the path of the one before.
    OPENFILENAMEW Request(DWORD flags) {
        OPENFILENAMEW ofn{};
        ofn.lStructSize = sizeof(ofn);
        // Pairs of label and pattern, each ended by NUL. The explicit last \0 and the literal's
        // own terminator together form the double NUL that ends the list.
        ofn.lpstrFilter = W(u"Forms (*.QFO)\0*.QFO\0All files\0*.*\0");
        ofn.nFilterIndex = 1;
        file_[0] = 0;
        ofn.lpstrFile = file_;
        ofn.nMaxFile = 260;
        ofn.lpstrInitialDir = W(u"C:\\Forms");
        ofn.lpstrDefExt = W(u"QFO");
        // OFN_EXPLORER selects the hook style that receives CDN_ notifications through WM_NOTIFY,
        // which Hook relies on.
        ofn.Flags = flags | OFN_EXPLORER;
        ofn.lCustData = 0x5151;
        return ofn;
    }
    OPENFILENAMEW Hooked(DWORD flags) {
        OPENFILENAMEW ofn = Request(flags | OFN_ENABLEHOOK);
        ofn.lpfnHook = Hook;
        return ofn;
    }
    HookLog log_;
    WCHAR file_[260];
};

TEST_F(FileDialogTest, SaveAddsTheExtensionAndTheHookMayKeepTheDialogForTheNextTry) {
    log_.refuseFirst = 1;
    // Each answer holds a path, a filter index and an action to run. Index 0 leaves the type
    // alone, so only the second answer causes a "type" event. The plain name b is resolved against
    // C:\Forms, the folder of the request and of the first answer.
    Kit().AnswerFileDialogs({{u"C:\\Forms\\a", 0, {}}, {u"b", 2, {}}});
    OPENFILENAMEW ofn = Hooked(OFN_HIDEREADONLY);
    ASSERT_TRUE(GetSaveFileNameW(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    // The chosen type is *.*, yet b still gets .QFO, because the extension comes from lpstrDefExt.
    EXPECT_EQ(Str(file_), u"C:\\Forms\\b.QFO");
    EXPECT_EQ(ofn.nFileOffset, 9);
    EXPECT_EQ(ofn.nFileExtension, 11);
    EXPECT_EQ(ofn.nFilterIndex, 2u) << "the type the user picked";
    EXPECT_FALSE(ofn.Flags & OFN_EXTENSIONDIFFERENT);
    EXPECT_EQ(log_.initParam, reinterpret_cast<LPARAM>(&ofn))
        << "WM_INITDIALOG carries the caller's structure";
    EXPECT_TRUE(log_.standardControlsAtInit);
    // The refused try leads straight to the next answer. There is no second init or folder event,
    // since the same dialog stays open.
    EXPECT_EQ(log_.events, (Lines{"init", "show", "initdone", "folder", "fileok", "type", "fileok"}));
    EXPECT_EQ(log_.fileOkPaths, (std::vector<std::u16string>{u"C:\\Forms\\a.QFO", u"C:\\Forms\\b.QFO"}));
    EXPECT_EQ(log_.fileOkBuffers[0], u"C:\\Forms\\a.QFO") << "the buffer holds the path before CDN_FILEOK";
    const auto asked = winplat::comdlg::FileRequests();
    // Two tries in one dialog count as one request.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].save);
    EXPECT_EQ(asked[0].title, u"Save As");
    EXPECT_EQ(asked[0].folder, u"C:\\Forms");
    ASSERT_EQ(asked[0].filters.size(), 2u);
    EXPECT_EQ(asked[0].filters[0].first, u"Forms (*.QFO)");
    EXPECT_EQ(asked[0].filters[1].second, u"*.*");
}

// Each case: the dialog, its flags, the answers, the message-box answers → the result, the path and the
// number of questions.
TEST_F(FileDialogTest, TheFlagsChecksAskAgainOrQuestionTheUser) {
    MakeFile(u"C:\\Forms\\have.QFO");
    struct Case {
        const char* name;
        bool save;
        DWORD flags;
        std::vector<std::optional<std::u16string>> answers;
        std::vector<int> boxes;
        bool result;
        std::u16string path;
        size_t questions;
    };
    // The default extension is added before the checks: "have" becomes have.QFO, which exists, so
    // IDNO leads on to "new" and IDYES accepts it. A refused name shows one box and takes the next
    // answer, while a folder's name shows none. With no answer left, or nullopt, the dialog is
    // cancelled.
    const std::vector<Case> cases = {
        {"open: a missing file is refused",
         false,
         OFN_FILEMUSTEXIST,
         {u"C:\\Forms\\missing.QFO", u"have.QFO"},
         {},
         true,
         u"C:\\Forms\\have.QFO",
         1},
        {"open without the check", false, 0, {u"missing"}, {}, true, u"C:\\Forms\\missing.QFO", 0},
        {"save: No to replacing asks again",
         true,
         OFN_OVERWRITEPROMPT,
         {u"have", u"new"},
         {IDNO},
         true,
         u"C:\\Forms\\new.QFO",
         1},
        {"save: Yes replaces",
         true,
         OFN_OVERWRITEPROMPT,
         {u"have"},
         {IDYES},
         true,
         u"C:\\Forms\\have.QFO",
         1},
        {"save: a missing folder, then Cancel",
         true,
         OFN_PATHMUSTEXIST,
         {u"C:\\Nowhere\\x", std::nullopt},
         {},
         false,
         u"",
         1},
        {"an invalid name", true, 0, {u"a|b", u"ok"}, {}, true, u"C:\\Forms\\ok.QFO", 1},
        {"a folder's name opens it", false, 0, {u"C:\\", u"C:\\Forms\\z"}, {}, true, u"C:\\Forms\\z.QFO", 0},
        {"no answer cancels", false, 0, {}, {}, false, u"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<testkit::FileDialogAnswer> answers;
        for (const auto& a : c.answers)
            answers.push_back({a, 0, {}});
        Kit().AnswerFileDialogs(answers);
        Kit().AnswerMessageBoxes(c.boxes);
        // Drops the boxes of earlier cases, so that the count at the end of the loop belongs to
        // this case alone.
        winplat::user::ClearMessageBoxes();
        OPENFILENAMEW ofn = Request(c.flags);
        BOOL ok = c.save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
        EXPECT_EQ(ok != FALSE, c.result);
        EXPECT_EQ(CommDlgExtendedError(), 0u) << "Cancel is no error";
        // The path is compared only on success. The empty path in the cancelled cases is a filler
        // and is not checked.
        if (c.result) {
            EXPECT_EQ(Str(file_), c.path);
        }
        EXPECT_EQ(Kit().MessageBoxes().size(), c.questions);
    }
}

TEST_F(FileDialogTest, ExtensionFieldsFollowTheChosenName) {
    struct Case {
        std::u16string answer;
        WORD extension;
        bool different;
    } cases[] = {
        {u"a.txt", 11, true},  // C:\Forms\a.txt
        {u"a.qfo", 11, false}, // the same extension, other case
        {u"dot.", 0, true},    // a name ending with ".": no extension
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.answer.begin(), c.answer.end()));
        Kit().AnswerFileDialogs({{c.answer, 0, {}}});
        // The flag goes in already set, so the a.qfo case also proves that the dialog clears it
        // when the extensions match.
        OPENFILENAMEW ofn = Request(OFN_EXTENSIONDIFFERENT);
        ASSERT_TRUE(GetSaveFileNameW(&ofn));
        EXPECT_EQ(ofn.nFileExtension, c.extension);
        EXPECT_EQ((ofn.Flags & OFN_EXTENSIONDIFFERENT) != 0, c.different);
    }
    // Without a default extension a plain name stays as typed; the extension offset is its end.
    Kit().AnswerFileDialogs({{u"plain", 0, {}}});
    // Room for "plain" and its NUL, 6 of the 8 characters.
    WCHAR title[8];
    OPENFILENAMEW ofn = Request(0);
    ofn.lpstrDefExt = nullptr;
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = 8;
    ASSERT_TRUE(GetSaveFileNameW(&ofn));
    EXPECT_EQ(Str(file_), u"C:\\Forms\\plain");
    EXPECT_EQ(ofn.nFileExtension, 14);
    EXPECT_EQ(Str(title), u"plain");
}

TEST_F(FileDialogTest, ATooSmallBufferFailsWithTheSizeItNeeds) {
    Kit().AnswerFileDialogs({{u"C:\\Forms\\a", 0, {}}});
    OPENFILENAMEW ofn = Hooked(0);
    // Room for 10 characters, while the path with its added extension needs 14 and a NUL.
    ofn.nMaxFile = 10;
    EXPECT_FALSE(GetSaveFileNameW(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
    // On this error the first WORD of the buffer holds the needed size in characters, so the
    // buffer must not be read as a string.
    EXPECT_EQ(*reinterpret_cast<WORD*>(file_), 15) << "C:\\Forms\\a.QFO and its NUL";
    EXPECT_TRUE(log_.fileOkPaths.empty()) << "the hook is not asked";
}

TEST_F(FileDialogTest, MalformedRequestsFailWithTheirError) {
    OPENFILENAMEW ofn = Request(0);
    // A size that matches no accepted layout of the structure.
    ofn.lStructSize = 100;
    EXPECT_FALSE(GetOpenFileNameW(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
    // The hook flag is set while lpfnHook is still null from the zeroed structure.
    ofn = Request(OFN_ENABLEHOOK);
    EXPECT_FALSE(GetOpenFileNameW(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_NOHOOK));
    // The hook is valid here, so the missing template resource is what fails the call.
    ofn = Hooked(OFN_ENABLETEMPLATE);
    ofn.hInstance = Module();
    ofn.lpTemplateName = MAKEINTRESOURCEW(999);
    EXPECT_FALSE(GetOpenFileNameW(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_FINDRESFAILURE));
    ofn = Request(0);
    ofn.lpstrFile = nullptr;
    EXPECT_FALSE(GetOpenFileNameW(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_INITIALIZATION));
    EXPECT_FALSE(GetOpenFileNameW(nullptr));
    // Covers all five failed calls above: each one was turned down before a dialog was recorded.
    // It must come before the accepted request below.
    EXPECT_TRUE(winplat::comdlg::FileRequests().empty()) << "nothing was shown";
    // The older, shorter structure is accepted.
    Kit().AnswerFileDialogs({{u"old", 0, {}}});
    ofn = Request(0);
    ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400W;
    EXPECT_TRUE(GetSaveFileNameW(&ofn));
}

TEST_F(FileDialogTest, TheTemplateSitsBelowTheStandardAreaAndTheHookReadsTheSelection) {
    MakeFile(u"C:\\Forms\\Invoice.QFO");
    // The action runs with the hook's child dialog and types into the template's edit before the
    // name is accepted, so Hook can read the text at CDN_FILEOK.
    Kit().AnswerFileDialogs({{u"C:\\Forms\\Invoice.QFO", 0,
                              [](testkit::Ui& ui, HWND hook) { ui.TypeInto(hook, 1281, u"Invoice"); }}});
    OPENFILENAMEW ofn = Hooked(OFN_ENABLETEMPLATE | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY);
    ofn.hInstance = Module();
    ofn.lpTemplateName = MAKEINTRESOURCEW(600);
    // With no initial folder, the full path in the answer decides where the dialog looks.
    ofn.lpstrInitialDir = nullptr;
    bool pictured = false;
    // Runs while the dialog is open, since its window is gone once GetOpenFileNameW returns.
    Kit().OnOpen(
        [&](HWND dialog, int) { pictured = Kit().SaveWindowPng(dialog, Picture("open_with_template.png")); });
    ASSERT_TRUE(GetOpenFileNameW(&ofn));
    EXPECT_TRUE(pictured);
    EXPECT_EQ(Str(file_), u"C:\\Forms\\Invoice.QFO");
    EXPECT_EQ(log_.selected, (std::vector<std::u16string>{u"C:\\Forms\\Invoice.QFO"}))
        << "picking an existing file is a selection the hook can read";
    // C:\Forms\Invoice.QFO has 20 characters, and the NUL makes 21.
    EXPECT_EQ(log_.smallBufferAnswer, 21) << "a short buffer gets the size with the NUL";
    EXPECT_EQ(log_.nameAtOk, u"Invoice") << "the user typed into the caller's edit";
    EXPECT_GE(log_.nameRect.top, log_.typeRect.bottom)
        << "controls below the placeholder move below the area";
    EXPECT_EQ(log_.events.front(), "init");
}

// The folder browser's callback: what it hears and what it may change.
struct BrowseLog {
    std::vector<std::pair<UINT, std::u16string>> heard;
    HWND browser = nullptr;
};
// Set only for the duration of the browser test, because it points at a local of that test.
BrowseLog* g_browse = nullptr;

int CALLBACK BrowseCallback(HWND hwnd, UINT msg, LPARAM lParam, LPARAM data) {
    EXPECT_EQ(data, 77);
    g_browse->browser = hwnd;
    // The question mark is a marker: an empty logged path then proves that the call wrote an empty
    // string and did not leave the buffer untouched.
    WCHAR path[MAX_PATH] = {u'?'};
    if (msg == BFFM_SELCHANGED)
        SHGetPathFromIDListW(reinterpret_cast<PCIDLIST_ABSOLUTE>(lParam), path);
    // lParam is an item list only for BFFM_SELCHANGED, so other messages are logged with an empty
    // path.
    g_browse->heard.emplace_back(msg, msg == BFFM_SELCHANGED ? Str(path) : u"");
    if (msg == BFFM_INITIALIZED) {
        SendMessageW(hwnd, BFFM_SETSTATUSTEXTW, 0, reinterpret_cast<LPARAM>(W(u"ready")));
        SetWindowTextW(hwnd, W(u"Pick a folder"));
    }
    return 0;
}

TEST_F(FileDialogTest, TheFolderBrowserTellsItsCallbackAndReturnsThePickedFolder) {
    BrowseLog log;
    g_browse = &log;
    // The first folder does not exist and is passed over. The second loses its trailing backslash
    // in the returned path.
    Kit().AnswerFolderBrowsers({u"C:\\Nowhere", u"C:\\Forms\\"});
    WCHAR display[MAX_PATH];
    BROWSEINFOW bi{};
    bi.pszDisplayName = display;
    bi.lpszTitle = W(u"Shared folder");
    // BIF_STATUSTEXT gives the dialog the status line that the callback fills with "ready".
    bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT;
    bi.lpfn = BrowseCallback;
    bi.lParam = 77;
    std::u16string caption, status;
    Kit().OnOpen([&](HWND dialog, int) {
        WCHAR t[64];
        GetWindowTextW(dialog, t, 64);
        caption = Str(t);
        // Walks the direct children and accepts the text only from a visible one, so a hidden
        // status control would leave status empty.
        for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            GetWindowTextW(c, t, 64);
            if (Str(t) == u"ready" && IsWindowVisible(c))
                status = Str(t);
        }
    });
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&bi);
    ASSERT_NE(chosen, nullptr);
    WCHAR path[MAX_PATH];
    EXPECT_TRUE(SHGetPathFromIDListW(chosen, path));
    EXPECT_EQ(Str(path), u"C:\\Forms");
    EXPECT_EQ(Str(display), u"Forms");
    // The returned item list belongs to the caller and is freed with the COM task allocator.
    CoTaskMemFree(chosen);
    const std::vector<std::pair<UINT, std::u16string>> heard = {
        {BFFM_INITIALIZED, u""}, {BFFM_SELCHANGED, u""}, {BFFM_SELCHANGED, u"C:\\Forms"}};
    EXPECT_EQ(log.heard, heard) << "the desktop first (no path), the missing folder never";
    EXPECT_EQ(caption, u"Pick a folder");
    EXPECT_EQ(status, u"ready");
    const auto asked = winplat::comdlg::FolderRequests();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, u"Shared folder");

    // Reuses bi with its callback, so g_browse must still be set during this second call.
    Kit().AnswerFolderBrowsers({std::nullopt});
    EXPECT_EQ(SHBrowseForFolderW(&bi), nullptr) << "Cancel";
    EXPECT_FALSE(SHGetPathFromIDListW(nullptr, path));
    // The buffer held C:\Forms from the earlier call, so the failed conversion must have emptied
    // it.
    EXPECT_EQ(path[0], 0);
    g_browse = nullptr;
}

} // namespace
