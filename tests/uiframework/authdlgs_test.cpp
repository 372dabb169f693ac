// The credential dialogs on a UI core sheet of an installed printer, with the shipped description's cipher
// (AES) and key file: what the user types reaches the working settings enciphered and the user's keys; a
// password the cipher cannot keep is refused where it is typed; Cancel leaves settings and keys as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include <authcomm.h>
#include <drvcrypt.h>
#include <printerkey.h>
#include <uicrypt.h>

#include "auth/authdlgs.h"
#include "framework/uisheet.h"
#include "startup/uniglobals.h"
#include "mytab_store_fixture.hpp"

namespace {

using mytabtest::Bytes;

// Each test follows one pattern: preset the working record, queue a script for a dialog id, open
// the dialog, then compare the record and the user's registry key with what was typed. The
// script's last argument is the button that closes the dialog, and the dialog call returns that
// same button. Cancel tests take a byte copy of the record beforehand and compare it afterwards.
class AuthDialogTest : public mytabtest::MyTabSheetTest {
protected:
    // The base set-up runs first because the module handle and the sheet context used here come
    // from it.
    void SetUp() override {
        MyTabSheetTest::SetUp();
        CryptKeysSetModule(module_); // the key file of the driver folder
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"AuthTestSheet";
        // The result is not checked: when an earlier test has already registered the class, the
        // window creation below still finds it by name.
        RegisterClassW(&wc);
        sheet_ = CreateWindowExW(0, u"AuthTestSheet", u"sheet", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                                 nullptr, nullptr);
        // The dialogs get a child window as their parent, as they would from a property page
        // inside a sheet, so two levels are built.
        page_ =
            CreateWindowExW(0, u"STATIC", u"page", WS_CHILD, 0, 0, 10, 10, sheet_, nullptr, nullptr, nullptr);
        // This covers the sheet window too, because a WS_CHILD window cannot be created without
        // its parent.
        ASSERT_NE(page_, nullptr);
    }
    // Destroying the sheet destroys its child page with it, so the page needs no call of its own.
    // The base goes last, in reverse order of the set-up.
    void TearDown() override {
        DestroyWindow(sheet_);
        CryptKeysUnload();
        MyTabSheetTest::TearDown();
    }
    // Returns the live working record, not a copy: a write through this pointer is what the next
    // dialog reads, and what a dialog accepted shows up here.
    POEMDEV Oem() { return UiGetPrivDevmode(Ctx()); }
    // Takes the whole record, so a Cancel test also notices a change in a field it never edited.
    Bytes OemBytes() {
        auto* p = reinterpret_cast<const BYTE*>(Oem());
        return Bytes(p, p + OEMDEV_SIZE);
    }
    // A value of a group of the user's printer key, empty when missing.
    Bytes Stored(const char16_t* group, const char16_t* name) {
        HKEY key = nullptr;
        std::u16string path = UserKey() + group;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return {};
        // A value above 512 bytes makes the query fail and also comes back empty, so an empty
        // result does not tell a missing value from one that is too long.
        BYTE data[512];
        DWORD type = 0, cb = sizeof(data);
        Bytes out;
        if (RegQueryValueExW(key, name, nullptr, &type, data, &cb) == ERROR_SUCCESS)
            out.assign(data, data + cb);
        RegCloseKey(key);
        return out;
    }
    // Works on a copy because the decryption writes the plain text into the buffer it is given;
    // the record under test stays enciphered. The field size must not exceed the 96 bytes of the
    // buffer; the callers pass 73 and 81.
    std::string Decipher(const BYTE* field, INT cbField, SHORT len) {
        CHAR text[96] = {};
        std::memcpy(text, field, static_cast<size_t>(cbField));
        // The result is used as the length of the plain text. Zero or a negative result becomes an
        // empty string, which then fails the caller's comparison.
        INT n = UiCrypt_DecryptPassword(admin_, text, len, cbField);
        return std::string(text, static_cast<size_t>(n > 0 ? n : 0));
    }
    void Picture(HWND d, const char* name) {
        EXPECT_TRUE(ui_->SaveWindowPng(d, std::string(UIF_PICTURE_DIR "/") + name));
    }
    HWND sheet_ = nullptr;
    HWND page_ = nullptr;
};

TEST_F(AuthDialogTest, UserSettingKeepsTheJobNameAndTheEncipheredPassword) {
    // Mode 0 is the state in which the job name field is greyed, which the script checks before it
    // clicks the custom choice.
    Oem()->nJobNameMode = 0;
    Oem()->bHidePassword = 1;
    // The callback runs for whatever dialog opens, so it picks its own by id.
    ui_->OnOpen([&](HWND d, int id) {
        if (id == AUTHDLG_USERSETTING)
            Picture(d, "user_setting_131.png");
    });
    // The script must be queued before the dialog call: that call is modal and returns only after
    // the dialog has closed.
    ui_->Script(AUTHDLG_USERSETTING, {[](testkit::Ui& ui, HWND d) {
                    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, USERSET_JOBNAME)));
                    ui.ClickItem(d, USERSET_JOBNAME_CUSTOM);
                    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, USERSET_JOBNAME)));
                    ui.TypeInto(d, USERSET_JOBNAME, u"Quarterly report");
                    // Of s3c12r34 the letters s, c and r drop out, which leaves 3, 1, 2, 3, 4: the
                    // 31234 expected below.
                    ui.TypeInto(d, USERSET_PASSWORD, u"s3c12r34"); // the rule keeps the digits
                    EXPECT_EQ(SendDlgItemMessageW(d, USERSET_PASSWORD, EM_GETPASSWORDCHAR, 0, 0), L'*');
                }},
                IDOK);
    ASSERT_EQ(DlgBox_UserSetting(page_, Ctx()), IDOK);
    EXPECT_EQ(Oem()->nJobNameMode, 1);
    EXPECT_EQ(std::u16string(Oem()->szJobName), u"Quarterly report");
    // The length is that of the cipher text: five digits fill one AES block of 16 bytes. An
    // assertion is used because the comparisons below rely on this length.
    ASSERT_EQ(Oem()->nJobPasswordLen, 16);
    // The field must not begin with the plain digits. Decrypting alone would not show that they
    // were enciphered.
    EXPECT_NE(std::memcmp(Oem()->byJobPassword, "31234", 5), 0);
    EXPECT_EQ(Decipher(Oem()->byJobPassword, 73, Oem()->nJobPasswordLen), "31234");
    // The registry holds just the 16 cipher bytes, not the whole 73-byte field, and they are the
    // same bytes as in the record.
    EXPECT_EQ(Stored(u"\\SecurePrint", u"Pass"), Bytes(Oem()->byJobPassword, Oem()->byJobPassword + 16));

    // The dialog shows the stored password again (hidden); Cancel after edits changes nothing.
    Bytes before = OemBytes();
    // The registry value is compared separately from the record, since OK writes to both and
    // Cancel must leave both alone.
    Bytes keyBefore = Stored(u"\\SecurePrint", u"Pass");
    std::u16string shown;
    // The lambda captures locals by reference. That works because it runs inside the dialog call
    // below, while they still exist.
    ui_->Script(AUTHDLG_USERSETTING, {[&](testkit::Ui& ui, HWND d) {
                    WCHAR t[80] = {};
                    GetDlgItemTextW(d, USERSET_PASSWORD, t, 80);
                    shown = t;
                    ui.ClickItem(d, USERSET_JOBNAME_AUTO);
                    ui.TypeInto(d, USERSET_PASSWORD, u"9999");
                }},
                IDCANCEL);
    EXPECT_EQ(DlgBox_UserSetting(page_, Ctx()), IDCANCEL);
    // This proves the round trip from record to edit field, and also that the script ran, since
    // the string starts out empty.
    EXPECT_EQ(shown, u"31234");
    EXPECT_EQ(OemBytes(), before);
    EXPECT_EQ(Stored(u"\\SecurePrint", u"Pass"), keyBefore);
}

TEST_F(AuthDialogTest, APasswordTheCipherCannotKeepIsRefusedWhereItIsTyped) {
    Bytes before = OemBytes();
    bool stillOpen = false;
    ui_->Script(AUTHDLG_USERSETTING, {[&](testkit::Ui& ui, HWND d) {
                    ui.TypeInto(d, USERSET_PASSWORD, u"12\u04163456");
                    // OK is clicked inside the script, where it has to be refused. The script's
                    // own closing button is Cancel, so the dialog can still be left afterwards.
                    ui.ClickItem(d, IDOK);
                    // This has to be read right after the click; once the dialog call returns, the
                    // window is gone.
                    stillOpen = IsWindow(d) && IsWindowVisible(d);
                }},
                IDCANCEL);
    EXPECT_EQ(DlgBox_UserSetting(page_, Ctx()), IDCANCEL);
    EXPECT_TRUE(stillOpen);
    auto boxes = ui_->MessageBoxes();
    // Exactly one message is expected for one click of OK. The assertion also guards the access to
    // the first element.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"The password may use only Western European characters.");
    EXPECT_EQ(OemBytes(), before);
}

TEST_F(AuthDialogTest, AuthenticationSettingKeepsTheCredentials) {
    // Mode 0 is the public user, for whom the user name is greyed. The script must pick the
    // recipient user before it can type.
    Oem()->nUserAuthMode = 0;
    Dev()->nVerifyAuthentic = 0;
    ui_->OnOpen([&](HWND d, int id) {
        if (id == AUTHDLG_AUTHENTICATION)
            Picture(d, "authentication_2171.png");
    });
    ui_->Script(AUTHDLG_AUTHENTICATION, {[](testkit::Ui& ui, HWND d) {
                    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, AUTH_USERNAME)));
                    ui.ClickItem(d, AUTH_RECIPIENTUSER);
                    ui.TypeInto(d, AUTH_USERNAME, u"alice");
                    ui.TypeInto(d, AUTH_PASSWORD, u"s3cret");
                    ui.TypeInto(d, AUTH_DEPARTMENT, u"1234");
                    ui.TypeInto(d, AUTH_DEPTPASSWORD, u"5678");
                    ui.ClickItem(d, AUTH_VERIFY);
                }},
                IDOK);
    ASSERT_EQ(DlgBox_AuthenticationSetting(page_, Ctx()), IDOK);
    EXPECT_EQ(Oem()->nUserAuthMode, 1);
    EXPECT_EQ(std::u16string(Oem()->szAuthUserName), u"alice");
    // Letters survive here, unlike in the job password: s3cret comes back whole. The arguments are
    // the field size, 81, and the stored cipher length.
    EXPECT_EQ(Decipher(Oem()->byAuthPassword, 81, Oem()->nAuthPasswordLen), "s3cret");
    EXPECT_EQ(std::u16string(Oem()->szDepartmentName), u"1234");
    EXPECT_EQ(Decipher(Oem()->byDepartmentPassword, 73, Oem()->nDepartmentPasswordLen), "5678");
    EXPECT_EQ(Dev()->nVerifyAuthentic, 1);
    // The name is stored as UTF-16 with its terminator: five characters and a zero, two bytes
    // each, make 12 bytes.
    EXPECT_EQ(Stored(u"\\Authentication", u"UserName"),
              Bytes({'a', 0, 'l', 0, 'i', 0, 'c', 0, 'e', 0, 0, 0}));
    EXPECT_EQ(Stored(u"\\Authentication", u"UserPass"),
              Bytes(Oem()->byAuthPassword, Oem()->byAuthPassword + Oem()->nAuthPasswordLen));

    Bytes before = OemBytes();
    // The department password lives in a different registry group from the user name, and it is
    // the one the cancelled script types over.
    Bytes keyBefore = Stored(u"\\AccountTrack", u"DepartmentPass");
    ui_->Script(AUTHDLG_AUTHENTICATION, {[](testkit::Ui& ui, HWND d) {
                    ui.ClickItem(d, AUTH_PUBLICUSER);
                    ui.TypeInto(d, AUTH_DEPTPASSWORD, u"999");
                }},
                IDCANCEL);
    EXPECT_EQ(DlgBox_AuthenticationSetting(page_, Ctx()), IDCANCEL);
    EXPECT_EQ(OemBytes(), before);
    EXPECT_EQ(Stored(u"\\AccountTrack", u"DepartmentPass"), keyBefore);
}

// Server authentication: 2171's Server Setting button opens 2178 for a recipient user; OK keeps the server
// the user picks (the description's list, "Server 1" to "Server 20"), Cancel of 2178 changes nothing, and the
// fields the description leaves out stay greyed; Cancel of 2171 afterwards puts everything back.
TEST_F(AuthDialogTest, AuthenticationServerSettingKeepsTheServer) {
    // Starts as a recipient user with server 1, so that the server button can be used and the list
    // opens on its first entry.
    Oem()->nUserAuthMode = 1;
    Oem()->nServerSetting = 1;
    // The option's index is looked up by name, because its position depends on the installed
    // description. An empty key ends the option table and also each list of values.
    const DEVOPTITEM* table = GetDevOptItemTable();
    for (DWORD i = 0; table && table[i].szKey[0] != 0; ++i)
        if (std::strcmp(table[i].szKey, "DevUserAuthentication") == 0)
            for (LONG v = 0; table[i].pValues[v].szKey[0] != 0; ++v)
                if (std::strcmp(table[i].pValues[v].szKey, "DevUserAuthentic_GeneralSV") == 0) {
                    // The value is stored as its index in the option's own list, at the option's
                    // index in the table.
                    Dev()->nOptionIndex[i] = v;
                    // The count is raised so that it covers this entry and is never lowered: an
                    // option at index 5 needs a count of at least 6.
                    Dev()->nOptionCount = std::max<DWORD>(Dev()->nOptionCount, i + 1);
                }
    int opened = 0;
    ui_->OnOpen([&](HWND d, int id) {
        if (id == AUTHDLG_AUTHSERVER) {
            ++opened;
            Picture(d, "authserver_2178.png");
            EXPECT_EQ(SendDlgItemMessageW(d, AUTHSV_SERVER, CB_GETCOUNT, 0, 0), 20);
            // Server 1 at first, Server 7 once the first OK kept it.
            EXPECT_EQ(SendDlgItemMessageW(d, AUTHSV_SERVER, CB_GETCURSEL, 0, 0), opened == 1 ? 0 : 6);
            for (int field : {AUTHSV_DOMAIN, AUTHSV_EXPENSE, AUTHSV_EXPENSEPASSWORD})
                EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, field))) << field; // off in the description
        }
    });
    // Two scripts are queued for the same dialog id and used in order: the first opening picks
    // index 6 and OK, the second index 2 and Cancel.
    ui_->Script(AUTHDLG_AUTHSERVER, {[](testkit::Ui& ui, HWND d) { ui.Select(d, AUTHSV_SERVER, 6); }}, IDOK);
    ui_->Script(AUTHDLG_AUTHSERVER, {[](testkit::Ui& ui, HWND d) { ui.Select(d, AUTHSV_SERVER, 2); }},
                IDCANCEL);
    // This outer script drives the inner ones: each click on the server button opens the second
    // dialog, which uses up the next script queued for it.
    ui_->Script(AUTHDLG_AUTHENTICATION, {[&](testkit::Ui& ui, HWND d) {
                    ASSERT_TRUE(IsWindowVisible(GetDlgItem(d, AUTH_SERVERBUTTON)));
                    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, AUTH_SERVERBUTTON)));
                    ui.ClickItem(d, AUTH_SERVERBUTTON); // OK with Server 7
                    ui.ClickItem(d, AUTH_SERVERBUTTON); // Cancel with Server 3
                    // Going to the public user and back must grey the button in between without
                    // losing the server chosen before.
                    ui.ClickItem(d, AUTH_PUBLICUSER);
                    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, AUTH_SERVERBUTTON)));
                    ui.ClickItem(d, AUTH_RECIPIENTUSER);
                }},
                IDOK);
    ASSERT_EQ(DlgBox_AuthenticationSetting(page_, Ctx()), IDOK);
    EXPECT_EQ(opened, 2);
    // The setting counts from 1 and the list from 0, so index 6 is stored as 7. The cancelled pick
    // of index 2 would have given 3.
    EXPECT_EQ(Oem()->nServerSetting, 7);

    Bytes before = OemBytes();
    // The inner dialog is accepted with Server 20 and the outer one cancelled, so a change already
    // accepted has to be undone as well.
    ui_->Script(AUTHDLG_AUTHSERVER, {[](testkit::Ui& ui, HWND d) { ui.Select(d, AUTHSV_SERVER, 19); }}, IDOK);
    ui_->Script(AUTHDLG_AUTHENTICATION, {[](testkit::Ui& ui, HWND d) { ui.ClickItem(d, AUTH_SERVERBUTTON); }},
                IDCANCEL);
    EXPECT_EQ(DlgBox_AuthenticationSetting(page_, Ctx()), IDCANCEL);
    EXPECT_EQ(OemBytes(), before);
}

TEST_F(AuthDialogTest, ThePrintTimePopupEditsTheJobsSettings) {
    // The popup gets copies of the record and the settings, so what it changes is seen through the
    // request's pointers and not in the sheet.
    OEMDEV job = *Oem();
    job.nUserAuthMode = 1;
    DEVOPTION dev = *Dev();
    // The request carries the address of a handle, so a local variable is needed to point at.
    HANDLE h = admin_;
    AUTHPOPUPREQ req = {&job, &dev, &h, nullptr, 0};
    ui_->Script(AUTHDLG_AUTHENTICATION, {[](testkit::Ui& ui, HWND d) {
                    ui.TypeInto(d, AUTH_USERNAME, u"alice");
                    ui.TypeInto(d, AUTH_PASSWORD, u"s3cret");
                }},
                IDOK);
    EXPECT_EQ(Popup_UserAuthenticDlg(&req), AUTHPOPUP_OK);
    EXPECT_EQ(std::u16string(job.szAuthUserName), u"alice");
    EXPECT_EQ(Decipher(job.byAuthPassword, 81, job.nAuthPasswordLen), "s3cret");
    // Taken after the accepted run, so the cancelled run is compared with alice in place; a name
    // of bob left behind would show.
    OEMDEV kept = job;
    ui_->Script(AUTHDLG_AUTHENTICATION,
                {[](testkit::Ui& ui, HWND d) { ui.TypeInto(d, AUTH_USERNAME, u"bob"); }}, IDCANCEL);
    EXPECT_EQ(Popup_UserAuthenticDlg(&req), AUTHPOPUP_CANCEL);
    EXPECT_EQ(std::memcmp(&job, &kept, sizeof(job)), 0);
    // A null request answers Cancel. No script is queued, since no dialog is expected.
    EXPECT_EQ(Popup_UserAuthenticDlg(nullptr), AUTHPOPUP_CANCEL);
}

} // namespace
