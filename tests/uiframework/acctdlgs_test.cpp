// The sheet's device and account dialogs on a UI core sheet of an installed printer (the shipped description:
// AES cipher, no device login): Acquisition Setting keeps the acquisition switch, the address kind and the
// host address in the device options; the user authentication, account track and e-mail dialogs keep their
// names, enciphered passwords and address in the working settings; a refused field keeps the dialog open;
// Cancel changes nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <drvcrypt.h>
#include <uicrypt.h>

#include "auth/acctdlgs.h"
#include "framework/uisheet.h"
#include "framework/uisheetwork.h"
#include "mytab_store_fixture.hpp"

namespace {

using mytabtest::Bytes;

// Fixture for tests that run the real modal dialogs: each test queues a script for a dialog
// template, opens the dialog with page_ as its owner, then compares the settings structures. Dev()
// is used for the acquisition fields, Oem() for the account and e-mail ones.
class AccountDialogTest : public mytabtest::MyTabSheetTest {
protected:
    void SetUp() override {
        MyTabSheetTest::SetUp();
        // Must come before any dialog or Decipher call handles a password; TearDown pairs it with
        // CryptKeysUnload.
        CryptKeysSetModule(module_);
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"AcctTestSheet";
        // The result is ignored because the class stays registered for the life of the process:
        // with several tests in one run, the later calls fail as duplicates and CreateWindowExW
        // still finds the class.
        RegisterClassW(&wc);
        sheet_ = CreateWindowExW(0, u"AcctTestSheet", u"sheet", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                                 nullptr, nullptr);
        page_ =
            CreateWindowExW(0, u"STATIC", u"page", WS_CHILD, 0, 0, 10, 10, sheet_, nullptr, nullptr, nullptr);
        // Covers sheet_ too, since a WS_CHILD window cannot be created without a parent.
        ASSERT_NE(page_, nullptr);
    }
    void TearDown() override {
        // Destroys page_ as well, as its child window.
        DestroyWindow(sheet_);
        CryptKeysUnload();
        MyTabSheetTest::TearDown();
    }
    POEMDEV Oem() { return UiGetPrivDevmode(Ctx()); }
    // Copies the whole object as raw bytes, so comparing two snapshots catches a change in any
    // field, not just those a dialog edits.
    template <typename T> static Bytes Of(const T* p) {
        auto* b = reinterpret_cast<const BYTE*>(p);
        return Bytes(b, b + sizeof(T));
    }
    // Deciphers a copy, because the call writes the plain text over its input and the settings
    // must stay as the dialog left them. cbField may not exceed the 96 bytes of text; the callers
    // pass 81 and 73. A zero or negative result gives an empty string, which then fails the
    // comparison.
    std::string Decipher(const BYTE* field, INT cbField, SHORT len) {
        CHAR text[96] = {};
        std::memcpy(text, field, static_cast<size_t>(cbField));
        INT n = UiCrypt_DecryptPassword(admin_, text, len, cbField);
        return std::string(text, static_cast<size_t>(n > 0 ? n : 0));
    }
    // Call it before opening the dialog. The callback keeps the name pointer itself, not a copy,
    // so the string must outlive the dialog; the callers pass literals.
    void Picture(int id, const char* name) {
        ui_->OnOpen([this, id, name](HWND d, int opened) {
            if (opened == id) {
                EXPECT_TRUE(ui_->SaveWindowPng(d, std::string(UIF_PICTURE_DIR "/") + name));
            }
        });
    }
    HWND sheet_ = nullptr;
    HWND page_ = nullptr;
};

TEST_F(AccountDialogTest, AcquisitionSettingKeepsTheAddressAndTheSwitch) {
    Dev()->nAutoAcquisition = 0;
    Dev()->nDestCustomize = 0;
    std::memset(Dev()->szHostAddress, 0, sizeof(Dev()->szHostAddress));
    // 7 is a marker outside the 0 to 1 range, so the check after the dialog can tell that opening
    // it overwrote the value.
    SheetWork_Write<INT>(UiGetSheetWork(Ctx()), SHEETWORK_ACQ_DRVLOGIN, 7);
    Picture(ACQDLG_TEMPLATE, "acquisition_154.png");
    bool refused = false;
    // Queued first because the dialog call below blocks until the dialog closes. The last argument
    // is the button that ends it once the steps have run.
    ui_->Script(ACQDLG_TEMPLATE, {[&](testkit::Ui& ui, HWND d) {
                    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, ACQ_HOST)));
                    // The description offers no device login: its password is not shown.
                    EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, ACQ_DRVPASSWORD)));
                    ui.ClickItem(d, ACQ_DESTNAME);
                    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, ACQ_HOST)));
                    ui.ClickItem(d, IDOK); // no host address yet
                    // Read while the dialog is still up: a refused OK leaves it visible with the
                    // focus on the offending field. The same script then fills the field, so the
                    // closing OK is accepted.
                    refused = IsWindowVisible(d) && GetFocus() == GetDlgItem(d, ACQ_HOST);
                    ui.TypeInto(d, ACQ_HOST, u"10.0.0.7");
                    ui.Check(d, ACQ_AUTO);
                }},
                IDOK);
    ASSERT_EQ(DlgBox_AcquisitionSetting(page_, Ctx()), IDOK);
    EXPECT_TRUE(refused);
    ASSERT_EQ(ui_->MessageBoxes().size(), 1u);
    // "This item " is ten characters long, so the searched words start at index 10.
    EXPECT_EQ(ui_->MessageBoxes()[0].text.find(u"must not be empty"), 10u) << "This item must not be empty";
    EXPECT_EQ(Dev()->nAutoAcquisition, 1);
    // Started at 0; choosing ACQ_DESTNAME stores 2.
    EXPECT_EQ(Dev()->nDestCustomize, 2);
    EXPECT_EQ(std::u16string(Dev()->szHostAddress), u"10.0.0.7");
    // The engine reads what the dialog found when it opened: 0 or 1, never what was there before.
    EXPECT_EQ(VXLK_GetDrvLoginSupported(Ctx()), Acq_MachineSupportsDrvLogin(Ctx()));
    EXPECT_LE(SheetWork_Read<INT>(UiGetSheetWork(Ctx()), SHEETWORK_ACQ_DRVLOGIN), 1);

    // Taken after the accepted OK, so the cancelled run is measured against the saved values, not
    // the initial ones.
    const Bytes before = Of(Dev());
    ui_->Script(ACQDLG_TEMPLATE, {[](testkit::Ui& ui, HWND d) {
                    EXPECT_EQ(IsDlgButtonChecked(d, ACQ_DESTNAME), BST_CHECKED);
                    ui.ClickItem(d, ACQ_DESTPORT);
                    ui.Check(d, ACQ_AUTO, false);
                }},
                IDCANCEL);
    EXPECT_EQ(DlgBox_AcquisitionSetting(page_, Ctx()), IDCANCEL);
    EXPECT_EQ(Of(Dev()), before);
}

// 158 and 160: a name and an enciphered password each; Cancel puts the working settings back.
TEST_F(AccountDialogTest, UserAuthenticationAndAccountTrackKeepNameAndPassword) {
    // One row per dialog, so both go through the same steps; a failed ASSERT ends the test and
    // skips the remaining row.
    struct Case {
        int id;
        INT_PTR (*open)(HWND, LPCPROPSHEETPAGEW);
        int nameId, passwordId;
        const char* picture;
    };
    for (Case c :
         {Case{USERAUTHDLG_TEMPLATE, DlgBox_UserAuthenticationSetting, 1874, 2028, "userauth_158.png"},
          Case{ACCTDLG_TEMPLATE, DlgBox_AccountTrackSetting, 1870, 2029, "accounttrack_160.png"}}) {
        SCOPED_TRACE(c.id);
        Picture(c.id, c.picture);
        ui_->Script(c.id, {[&](testkit::Ui& ui, HWND d) {
                        // The edit control must mask what is typed.
                        EXPECT_EQ(SendDlgItemMessageW(d, c.passwordId, EM_GETPASSWORDCHAR, 0, 0), L'*');
                        ui.TypeInto(d, c.nameId, u"1234");
                        ui.TypeInto(d, c.passwordId, u"5678");
                    }},
                    IDOK);
        ASSERT_EQ(c.open(page_, Ctx()), IDOK);
        if (c.id == USERAUTHDLG_TEMPLATE) {
            EXPECT_EQ(std::u16string(Oem()->szAuthUserName), u"1234");
            // The stored length sits in its own field beside the enciphered bytes, and deciphering
            // needs both.
            EXPECT_EQ(Decipher(Oem()->byAuthPassword, 81, Oem()->nAuthPasswordLen), "5678");
        } else {
            EXPECT_EQ(std::u16string(Oem()->szDepartmentName), u"1234");
            EXPECT_EQ(Decipher(Oem()->byDepartmentPassword, 73, Oem()->nDepartmentPasswordLen), "5678");
        }
        const Bytes before = Of(Oem());
        ui_->Script(c.id, {[&](testkit::Ui& ui, HWND d) {
                        WCHAR t[16] = {};
                        // Reading the text from within the same process returns the real
                        // characters despite the mask, which shows that the dialog deciphered the
                        // stored password when it reopened.
                        GetDlgItemTextW(d, c.passwordId, t, 16);
                        EXPECT_EQ(std::u16string(t), u"5678"); // shown again, hidden
                        ui.TypeInto(d, c.nameId, u"99");
                        ui.TypeInto(d, c.passwordId, u"00");
                    }},
                    IDCANCEL);
        EXPECT_EQ(c.open(page_, Ctx()), IDCANCEL);
        EXPECT_EQ(Of(Oem()), before);
    }
}

TEST_F(AccountDialogTest, EmailAddressSettingKeepsTheNotificationAndItsAddress) {
    // Starts with notification off, so the address field must open disabled.
    Oem()->nEmailNotify = 0;
    Picture(EMAILDLG_TEMPLATE, "email_159.png");
    ui_->Script(EMAILDLG_TEMPLATE, {[](testkit::Ui& ui, HWND d) {
                    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, EMAIL_ADDRESS)));
                    // Ticking the box has to enable the address at once, before anything is typed
                    // into it.
                    ui.Check(d, EMAIL_NOTIFY);
                    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, EMAIL_ADDRESS)));
                    ui.TypeInto(d, EMAIL_ADDRESS, u"alice@example.org");
                }},
                IDOK);
    ASSERT_EQ(DlgBox_EmailAddressSetting(page_, Ctx()), IDOK);
    EXPECT_EQ(Oem()->nEmailNotify, 1);
    EXPECT_EQ(std::u16string(Oem()->szEmailAddress), u"alice@example.org");
    const Bytes before = Of(Oem());
    // Clears the box but leaves through Cancel, so nEmailNotify must still be 1 and the address
    // unchanged in the comparison below.
    ui_->Script(EMAILDLG_TEMPLATE, {[](testkit::Ui& ui, HWND d) { ui.Check(d, EMAIL_NOTIFY, false); }},
                IDCANCEL);
    EXPECT_EQ(DlgBox_EmailAddressSetting(page_, Ctx()), IDCANCEL);
    EXPECT_EQ(Of(Oem()), before);
}

} // namespace
