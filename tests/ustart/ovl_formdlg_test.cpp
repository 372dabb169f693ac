// The form file dialog of the installed library, answered through the kit: create mode takes the typed form
// name and remembers the folder, import mode shows the selected file's form name, a new shared form outside
// the shared folder is questioned, and the 9x platform passes the field's template as a handle.
#include "page_sheet_fixture.hpp"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <commdlg.h>
#include <formfile.h>
#include <printerkey.h>

#include <winplat/comdlg.hpp>

namespace {

// The export is looked up by name at run time, so the compiler cannot check this signature against
// the library. A change to the export's parameters or return type has to be made here by hand as
// well.
typedef INT(WINAPI* PFN_GetFormFileName)(FORMFILEREQ*);

// Builds the bytes of a form file: the mark at offset 0, the version at 4, the length at 6 and the
// name from 16 on. The zero fill terminates the name, so it must stay shorter than the 208 bytes
// that remain.
std::string Header(const char* name) {
    std::string h(224, '\0');
    memcpy(h.data(), "QFO1", 4);
    h[4] = 2;
    // 224 does not fit a signed char, so the cast keeps the byte E0. Byte 7 stays zero, which
    // makes the two bytes read as 224 in little-endian order.
    h[6] = static_cast<char>(224);
    memcpy(h.data() + 16, name, strlen(name));
    return h;
}

// Replaces a file that is already there. The function must return void because ASSERT_NE leaves by
// a plain return, and that return ends this helper, not the test that called it.
void PutFile(const char16_t* path, const std::string& bytes) {
    HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
    CloseHandle(h);
}

// Each test scripts the dialog's answers first, then calls the export with a request from
// Request(), and at the end compares the filled request, the recorded file requests and the
// remembered folder in the registry.
class FormFileDialogTest : public ustart::PageSheetTest {
protected:
    void SetUp() override {
        PageSheetTest::SetUp();
        LoadProbe();
        get_ = reinterpret_cast<PFN_GetFormFileName>(GetProcAddress(probe_, "GetFormFileName"));
        ASSERT_NE(get_, nullptr);
        CreateDirectoryW(u"C:\\Forms", nullptr);
        // Gives the share \\srv\forms a folder on the test machine, which the shared-folder cases
        // pick files from.
        std::filesystem::create_directories(Machine().Root() + "/unc/srv/forms");
        ASSERT_TRUE(Cmn_GetPrinterName(admin_, printer_, PRINTERKEY_NAME_CHARS));
        ASSERT_TRUE(Cmn_GetDriverName(admin_, driver_, PRINTERKEY_NAME_CHARS));
        // The driver comes before the printer in the path. InitialDir() reads the remembered
        // folder under this same key, so a different order would make it look empty.
        key_ = std::u16string(u"Software\\ORVANTE\\") + driver_ + u"\\" + printer_;
    }
    // Zeroing leaves the path empty and sharing off, so a test sets just what it is about. The
    // request points into the fixture's name buffers and must not outlive the fixture.
    FORMFILEREQ Request(DWORD mode) {
        FORMFILEREQ r;
        memset(&r, 0, sizeof(r));
        r.dwMode = mode;
        r.pszVendor = u"ORVANTE";
        r.pszPrinter = printer_;
        r.pszDriver = driver_;
        return r;
    }
    // Returns the remembered folder, or an empty string when the key or value is missing or the
    // value is not a string. The tests therefore use empty to mean that nothing was remembered.
    std::u16string InitialDir() {
        HKEY k = nullptr;
        if (Udc_OpenUserRegKey(FALSE, key_.c_str(), &k) != ERROR_SUCCESS)
            return u"";
        WCHAR b[300] = {};
        // The size offered is one character short of the buffer: 598 of 600 bytes. The last
        // character stays zero, so the text is terminated even if the stored value is not.
        DWORD type = 0, cb = sizeof(b) - 2;
        LONG rc = RegQueryValueExW(k, u"FormInitialDir", nullptr, &type, reinterpret_cast<BYTE*>(b), &cb);
        RegCloseKey(k);
        return rc == ERROR_SUCCESS && type == REG_SZ ? std::u16string(b) : u"";
    }
    // Answers one dialog with a path and, through the hook window, types the form name into field
    // 1281. The lambda keeps the bare pointer, so the name must live until the dialog has run; the
    // literals used here do.
    static testkit::FileDialogAnswer Typing(const char16_t* path, const char16_t* name) {
        return {path, 0, [name](testkit::Ui& ui, HWND hook) { ui.TypeInto(hook, 1281, name); }};
    }

    PFN_GetFormFileName get_ = nullptr;
    WCHAR printer_[PRINTERKEY_NAME_CHARS] = {}, driver_[PRINTERKEY_NAME_CHARS] = {};
    std::u16string key_;
};

TEST_F(FormFileDialogTest, CreatingTakesTheTypedNameAndRemembersTheFolder) {
    bool pictured = false;
    // The handler sees other windows too, so it filters on the id. It stops after the first
    // picture that was saved and would try again if saving failed.
    ui_->OnOpen([&](HWND dialog, int id) {
        if (id == -1 && !pictured)
            pictured = ui_->SaveWindowPng(dialog, USTART_PICTURE_DIR "/form_file_create.png");
    });
    // The path has no extension, so the .QFO expected below has to come from the dialog's default
    // extension. The name is 44 characters long, enough to show the cut to 31.
    ui_->AnswerFileDialogs({Typing(u"C:\\Forms\\Invoice", u"Invoice and a name far longer than the field")});
    FORMFILEREQ r = Request(0);
    ASSERT_EQ(get_(&r), 1);
    EXPECT_EQ(std::u16string(r.szPath), u"C:\\Forms\\Invoice.QFO");
    EXPECT_EQ(std::u16string(r.szFormName), u"Invoice and a name far longer t") << "31 characters";
    EXPECT_EQ(InitialDir(), u"C:\\Forms\\");
    auto asked = winplat::comdlg::FileRequests();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].save);
    EXPECT_EQ(asked[0].title, u"Create New Overlay Form File");
    EXPECT_EQ(asked[0].folder, u"C:\\") << "nothing remembered: the Windows drive's root";
    EXPECT_EQ(asked[0].defExt, u"QFO");
    ASSERT_EQ(asked[0].filters.size(), 1u);
    EXPECT_EQ(asked[0].filters[0],
              (std::pair<std::u16string, std::u16string>(u"Form file(*.QFO)", u"*.QFO")));
    // Compared as a whole, not bit by bit, so an additional flag fails the test just as a missing
    // one does.
    const DWORD want =
        OFN_EXPLORER | OFN_ENABLEHOOK | OFN_HIDEREADONLY | OFN_ENABLETEMPLATE | OFN_OVERWRITEPROMPT;
    EXPECT_EQ(asked[0].flags, want);
    EXPECT_TRUE(pictured);

    // The next one starts in the remembered folder; Cancel gives 0.
    winplat::comdlg::ClearFileRequests();
    // With no answer left to give, the dialog is cancelled.
    ui_->AnswerFileDialogs({});
    FORMFILEREQ again = Request(0);
    EXPECT_EQ(get_(&again), 0);
    asked = winplat::comdlg::FileRequests();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].folder, u"C:\\Forms");
    // A null request gives the same 0 as Cancel, so a caller cannot tell the two apart by the
    // result.
    EXPECT_EQ(get_(nullptr), 0);
}

TEST_F(FormFileDialogTest, ImportingShowsTheSelectedFormsNameInTheDisabledField) {
    PutFile(u"C:\\Forms\\a.QFO", Header("Invoice"));
    PutFile(u"C:\\Forms\\b.QFO", "not a form file");
    struct Case {
        const char16_t* pick;
        std::u16string shown;
    } cases[] = {{u"a.QFO", u"Invoice"}, {u"b.QFO", u""}};
    for (const auto& c : cases) {
        // Neither start value is an expected result, so a callback that never ran cannot pass for
        // an empty, disabled field.
        std::u16string shown = u"?";
        bool enabled = true;
        ui_->AnswerFileDialogs({{c.pick, 0, [&](testkit::Ui&, HWND hook) {
                                     WCHAR t[80] = {};
                                     // The field has to be read inside the callback, while the
                                     // dialog is still open; after the call its window is gone.
                                     GetDlgItemTextW(hook, 1281, t, 80);
                                     shown = t;
                                     enabled = IsWindowEnabled(GetDlgItem(hook, 1281)) != FALSE;
                                 }}});
        FORMFILEREQ r = Request(FORMFILEREQ_IMPORT);
        lstrcpyW(r.szPath, u"C:\\Forms\\a.QFO"); // the selected form: the dialog starts in its folder
        winplat::comdlg::ClearFileRequests();
        ASSERT_EQ(get_(&r), 1);
        EXPECT_EQ(shown, c.shown) << "a file that is no form file leaves the field as it was";
        EXPECT_FALSE(enabled);
        // The pick is a bare file name, so the full path shows that it was joined to the folder
        // the dialog started in.
        EXPECT_EQ(std::u16string(r.szPath), std::u16string(u"C:\\Forms\\") + c.pick);
        auto asked = winplat::comdlg::FileRequests();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_FALSE(asked[0].save);
        EXPECT_EQ(asked[0].title, u"Import Overlay Form File");
        EXPECT_EQ(asked[0].folder, u"C:\\Forms");
        EXPECT_TRUE(asked[0].flags & OFN_PATHMUSTEXIST);
    }
}

// A new form for the shared folder: each case's picks and answers to the question → the chosen file, whether
// sharing stays asked for, the questions, and the remembered folder.
TEST_F(FormFileDialogTest, ANewSharedFormOutsideTheSharedFolderIsQuestioned) {
    struct Case {
        const char* name;
        std::vector<testkit::FileDialogAnswer> picks;
        std::vector<int> answers;
        std::u16string path;
        DWORD shared;
        size_t questions;
        std::u16string remembered;
    };
    // The order matters, because the registry is not reset between cases: the last one stores a
    // folder, while the first two expect none. In the second case No brings the dialog up again,
    // which uses the second pick, and sharing stays 1. In the third, Yes keeps the local file and
    // turns sharing to 0.
    const std::vector<Case> cases = {
        {"in the shared folder",
         {Typing(u"\\\\srv\\forms\\new", u"N")},
         {},
         u"\\\\srv\\forms\\new.QFO",
         1,
         0,
         u""},
        {"outside, No, then inside",
         {Typing(u"C:\\Forms\\x", u"X"), Typing(u"\\\\srv\\forms\\y", u"Y")},
         {IDNO},
         u"\\\\srv\\forms\\y.QFO",
         1,
         1,
         u""},
        {"outside, Yes", {Typing(u"C:\\Forms\\x", u"X")}, {IDYES}, u"C:\\Forms\\x.QFO", 0, 1, u"C:\\Forms\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui_->AnswerFileDialogs(c.picks);
        // A copy, because the handler removes each answer as it gives it and the case itself is
        // const.
        std::vector<int> answers = c.answers;
        // The handler refers to this pass's answers, so it is set again in every pass before the
        // dialog opens. A question beyond the list gets no scripted answer, but the count below
        // still catches it.
        winplat::user::SetMessageBoxAnswer([&](const winplat::user::MessageBoxRecord&) -> std::optional<int> {
            if (answers.empty())
                return std::nullopt;
            int a = answers.front();
            answers.erase(answers.begin());
            return a;
        });
        // Boxes add up over the cases; without this the third case would count the second one's
        // question too.
        winplat::user::ClearMessageBoxes();
        FORMFILEREQ r = Request(0);
        r.bShared = 1;
        lstrcpyW(r.szSharedFolder, u"\\\\srv\\forms");
        ASSERT_EQ(get_(&r), 1);
        EXPECT_EQ(std::u16string(r.szPath), c.path);
        EXPECT_EQ(r.bShared, c.shared);
        const auto boxes = ui_->MessageBoxes();
        ASSERT_EQ(boxes.size(), c.questions);
        if (!boxes.empty()) {
            EXPECT_EQ(boxes[0].flags, static_cast<UINT>(MB_YESNO | MB_ICONINFORMATION));
        }
        EXPECT_EQ(InitialDir(), c.remembered) << "with sharing the remembered folder stays";
    }
}

TEST_F(FormFileDialogTest, OnThe9xPlatformTheFieldComesAsATemplateHandle) {
    // SetUp has already loaded the library, so the test relies on the platform being asked for no
    // earlier than the call below.
    Machine().Set("platform", "1");
    Machine().Set("winver", "4.10.2222");
    ui_->AnswerFileDialogs({Typing(u"C:\\Forms\\old", u"Old")});
    FORMFILEREQ r = Request(0);
    ASSERT_EQ(get_(&r), 1);
    EXPECT_EQ(std::u16string(r.szFormName), u"Old") << "the field works from the copy in memory";
    auto asked = winplat::comdlg::FileRequests();
    ASSERT_EQ(asked.size(), 1u);
    // The two flags name different sources for the template, a handle in memory or a resource of
    // the module, so exactly one of them may be set.
    EXPECT_TRUE(asked[0].flags & OFN_ENABLETEMPLATEHANDLE);
    EXPECT_FALSE(asked[0].flags & OFN_ENABLETEMPLATE);
}

} // namespace
