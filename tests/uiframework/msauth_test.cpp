// Authentication through a middle server: the device's screen text read within its bounds, the login
// dialog (188) with a row per input item of the user's stored record, the typed values enciphered into the
// record's parts (deciphered here as the job header deciphers them), the login's password kept only as the
// stored password cipher, Cancel leaving settings and keys as they were, and the communication wait window
// on a thread of its own that is gone afterwards.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include <commctrl.h>

#include <authcomm.h>
#include <authreg.h>
#include <drvcrypt.h>
#include <uicrypt.h>

#include "auth/msauth.h"
#include "auth/waitwnd.h"
#include "framework/uisheet.h"
#include "startup/uniglobals.h"
#include "mytab_store_fixture.hpp"

namespace {

using mytabtest::Bytes;

// The length passed leaves out the terminating NUL, so the parser has to stop by count. The screen
// is handed over uninitialised, so what the tests read from it must have been written by the
// parser.
MSSCREEN Parse(const std::string& text) {
    MSSCREEN screen;
    EXPECT_TRUE(MsAuth_ParseScreen(reinterpret_cast<const BYTE*>(text.data()),
                                   static_cast<DWORD>(text.size()), &screen))
        << text;
    return screen;
}

TEST(MiddleServerScreen, TheDevicesTextIsReadWithinItsBounds) {
    // The first line is the screen id, and each further line is id;type;label with an optional
    // fourth field: the kind for a date, the comma-separated choices for type 6. Both CR LF and a
    // bare LF end a line.
    MSSCREEN s = Parse("LOGIN1\r\nUSER;9;User name\nPASS;10;Password\nCOST;2;Cost centre\nWHEN;4;Date;4\n"
                       "DEPT;6;Department;SALES,LAB,,HQ\nBAD;7;Not an input\nNOTYPE\n;1;No id\nNOTE;1;\n");
    EXPECT_STREQ(s.szScreenId, "LOGIN1");
    // Of the nine item lines three are dropped: BAD for its type 7, NOTYPE for its missing type,
    // and the line with an empty id. Later items move up, so DEPT is index 4 and NOTE index 5.
    ASSERT_EQ(s.nItems, 6);
    EXPECT_STREQ(s.aItems[0].szId, "USER");
    EXPECT_EQ(s.aItems[0].nType, MSITEM_USERNAME);
    EXPECT_EQ(std::u16string(s.aItems[0].szLabel), u"User name");
    EXPECT_EQ(s.aItems[1].nType, MSITEM_PASSWORD);
    EXPECT_EQ(s.aItems[3].nType, MSITEM_DATETIME);
    EXPECT_EQ(s.aItems[3].nKind, 4);
    ASSERT_EQ(s.aItems[4].nChoices, 3); // the empty choice is left out
    EXPECT_STREQ(s.aItems[4].aszChoice[2], "HQ");
    EXPECT_EQ(std::u16string(s.aItems[5].szLabel), u"NOTE"); // no label: the id

    // Outside bytes: long fields cut, more than ten items and sixteen choices dropped, no end needed.
    std::string big = std::string(100, 'S') + "\n" + std::string(100, 'I') + ";1;" + std::string(300, 'L') +
                      "\nC;6;Choice;";
    for (int i = 0; i < 20; ++i)
        big += std::string(40, static_cast<char>('a' + i)) + ",";
    big += "\n";
    for (int i = 0; i < 12; ++i)
        big += "X" + std::to_string(i) + ";2;Number\n";
    s = Parse(big);
    EXPECT_EQ(std::strlen(s.szScreenId), 31u);
    ASSERT_EQ(s.nItems, MSINTERIMUI_ITEMS);
    EXPECT_EQ(std::strlen(s.aItems[0].szId), 31u);
    EXPECT_EQ(std::u16string(s.aItems[0].szLabel).size(), 63u);
    EXPECT_EQ(s.aItems[1].nChoices, MSSCREEN_CHOICES);
    EXPECT_EQ(std::strlen(s.aItems[1].aszChoice[0]), 32u);
    // The long item and C take indexes 0 and 1, so X0 is index 2 and X7 is index 9. X8 to X11 no
    // longer fit.
    EXPECT_STREQ(s.aItems[9].szId, "X7");

    std::string cut = "LOGIN2\nA;4;Date;9";
    s = Parse(cut);
    ASSERT_EQ(s.nItems, 1);
    EXPECT_EQ(s.aItems[0].nKind, 1); // an unknown kind: year to minute
    MSSCREEN none;
    // An empty screen id refuses the whole text, even though a valid item line follows it.
    EXPECT_FALSE(MsAuth_ParseScreen(reinterpret_cast<const BYTE*>("\nA;1;x\n"), 7, &none));
    EXPECT_FALSE(MsAuth_ParseScreen(nullptr, 0, &none));
}

// Adds to the settings fixture a plain popup and a child window that serve as sheet and page for
// the dialog, the cipher keys, and helpers that store a record and read it back by raw offsets.
class MiddleServerDialogTest : public mytabtest::MyTabSheetTest {
protected:
    void SetUp() override {
        MyTabSheetTest::SetUp();
        // Comes after the base SetUp, which provides module_, and before anything is enciphered.
        CryptKeysSetModule(module_);
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"MsAuthTestSheet";
        RegisterClassW(&wc);
        sheet_ = CreateWindowExW(0, u"MsAuthTestSheet", u"sheet", WS_POPUP, 0, 0, 600, 400, nullptr, nullptr,
                                 nullptr, nullptr);
        page_ =
            CreateWindowExW(0, u"STATIC", u"page", WS_CHILD, 0, 0, 10, 10, sheet_, nullptr, nullptr, nullptr);
        ASSERT_NE(page_, nullptr);
    }
    void TearDown() override {
        // Destroying the sheet takes its child page_ with it.
        DestroyWindow(sheet_);
        CryptKeysUnload();
        MyTabSheetTest::TearDown();
    }
    POEMDEV Oem() { return UiGetPrivDevmode(Ctx()); }
    // A raw copy of the whole private devmode, so a before and after comparison also notices
    // fields the test does not name.
    Bytes OemBytes() {
        auto* p = reinterpret_cast<const BYTE*>(Oem());
        return Bytes(p, p + OEMDEV_SIZE);
    }
    // Returns an empty vector when no record is stored, so a size check tells a missing record
    // from a blank one.
    Bytes StoredRecord() {
        Bytes b(MSINTERIMUI_SIZE, 0);
        return Udc_GetInterimUI(admin_, GetVendorName(), b.data()) ? b : Bytes{};
    }
    // The user's record of six items: user, password, a number, a toggle, a full date and a text.
    void StoreScreen() {
        // Zeroed first, so the items carry neither labels nor values. The dialog tests rely on
        // both being absent.
        MSINTERIMUI r{};
        std::strcpy(r.szScreenId, "LOGIN1");
        const struct {
            const char* id;
            BYTE type, kind;
        } items[] = {{"USER", 9, 0}, {"PASS", 10, 0}, {"COST", 2, 0},
                     {"PRIO", 3, 0}, {"WHEN", 4, 4},  {"NOTE", 1, 0}};
        for (const auto& it : items) {
            MSITEM& m = r.aItems[r.nItems++];
            std::strcpy(m.szId, it.id);
            m.nType = it.type;
            // The kind shares its place with the start of the other value forms, so the 0 given to
            // items that are not dates leaves their value blank.
            m.Value.DateTime.nKind = it.kind;
        }
        ASSERT_TRUE(Udc_SetInterimUI(admin_, GetVendorName(), reinterpret_cast<const BYTE*>(&r)));
    }
    // A part of a record's item deciphered as the job header does.
    std::string Part(const Bytes& record, int item, size_t offset, int cb, size_t lenOffset) {
        // Items start at byte 40, are 440 bytes long and hold their value 36 bytes in. Item 2
        // therefore has its value at 40 + 880 + 36 = 956.
        const BYTE* v = record.data() + 40 + 440 * item + 36;
        SHORT len = 0;
        std::memcpy(&len, v + lenOffset, sizeof(len));
        // Room for the longest field, 401 bytes, and a closing zero. Deciphering works in place on
        // this copy, so the caller's record stays enciphered.
        CHAR buf[402] = {};
        std::memcpy(buf, v + offset, static_cast<size_t>(cb));
        INT n = UiCrypt_DecryptPasswordAes(admin_, buf, len, cb);
        // A negative result cast to size_t would become a huge length, so failure is turned into
        // an empty string.
        return std::string(buf, static_cast<size_t>(n > 0 ? n : 0));
    }
    // Counterpart of Part for the login password in the devmode, which uses a different cipher
    // call. cbField must not exceed the 96 bytes of the buffer.
    std::string Decipher(const BYTE* field, INT cbField, SHORT len) {
        CHAR text[96] = {};
        std::memcpy(text, field, static_cast<size_t>(cbField));
        INT n = UiCrypt_DecryptPassword(admin_, text, len, cbField);
        return std::string(text, static_cast<size_t>(n > 0 ? n : 0));
    }
    HWND sheet_ = nullptr;
    HWND page_ = nullptr;
};

TEST_F(MiddleServerDialogTest, EachItemIsARowAndItsValueReachesTheRecordEnciphered) {
    StoreScreen();
    ui_->OnOpen([&](HWND d, int id) {
        if (id != MSAUTH_DIALOG)
            return;
        EXPECT_TRUE(ui_->SaveWindowPng(d, std::string(UIF_PICTURE_DIR "/middle_server_188.png")));
        EXPECT_EQ(SendDlgItemMessageW(d, MSAUTH_ROW_FIELD(1, 0), EM_GETPASSWORDCHAR, 0, 0), L'*');
        WCHAR label[64] = {};
        GetDlgItemTextW(d, MSAUTH_ROW_LABEL(2), label, 64);
        // StoreScreen gives no labels, so the row shows the item's id.
        EXPECT_EQ(std::u16string(label), u"COST");
    });
    // The script is registered before the dialog is shown because the call that opens it returns
    // only once it has been closed. The steps run first, then the final button is pressed.
    ui_->Script(MSAUTH_DIALOG, {[](testkit::Ui& ui, HWND d) {
                    ui.TypeInto(d, MSAUTH_ROW_FIELD(0, 0), u"alice");
                    ui.TypeInto(d, MSAUTH_ROW_FIELD(1, 0), u"s3cret");
                    ui.TypeInto(d, MSAUTH_ROW_FIELD(2, 0), u"-42");
                    ui.Check(d, MSAUTH_ROW_FIELD(3, 0));
                    const char16_t* date[] = {u"2026", u"12", u"28", u"22", u"5", u"-5", u"30"};
                    // Kind 4 gives the date seven fields in its row, and the sixth accepts a
                    // negative number.
                    for (int p = 0; p < 7; ++p)
                        ui.TypeInto(d, MSAUTH_ROW_FIELD(4, p), date[p]);
                    ui.TypeInto(d, MSAUTH_ROW_FIELD(5, 0), u"Room 12");
                }},
                IDOK);
    ASSERT_EQ(MsAuth_ShowAuthDialog(Ctx(), page_, Oem(), Dev(), admin_, nullptr, nullptr), IDOK);
    EXPECT_EQ(Oem()->nUserAuthMode, 1);
    EXPECT_EQ(std::u16string(Oem()->szAuthUserName), u"alice");
    // The user name is kept readable in the devmode, while the password is there only as cipher
    // bytes with a separate length.
    EXPECT_EQ(Decipher(Oem()->byAuthPassword, 81, Oem()->nAuthPasswordLen), "s3cret");

    Bytes r = StoredRecord();
    ASSERT_EQ(r.size(), MSINTERIMUI_SIZE);
    // The screen id follows the ten item slots: 40 + 10 * 440 = 4440.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data()) + 4440), "LOGIN1");
    EXPECT_EQ(r[36], 6);
    // A text value is a 401-byte cipher field with its length at offset 402.
    EXPECT_EQ(Part(r, 0, 0, 401, 402), "alice");
    const BYTE* pass = r.data() + 40 + 440 + 36;
    // Both bytes of the stored length are zero, so the record's password item is empty.
    EXPECT_EQ(pass[402] | pass[403], 0) << "the password is no input value";
    // Numbers and toggles use a short 17-byte field with its length at offset 18. A checked toggle
    // is stored as the text 1.
    EXPECT_EQ(Part(r, 2, 0, 17, 18), "-42");
    EXPECT_EQ(Part(r, 3, 0, 17, 18), "1");
    EXPECT_EQ(r[40 + 440 * 4 + 36], 4); // the kind
    const char* date[] = {"2026", "12", "28", "22", "5", "-5", "30"};
    // The kind byte takes offset 0, so the first part starts at 1. The others start at 20 * p,
    // each with its length 18 bytes further on: part 3 lies at 60 and its length at 78.
    EXPECT_EQ(Part(r, 4, 1, 17, 18), date[0]);
    for (int p = 1; p < 7; ++p)
        EXPECT_EQ(Part(r, 4, 20 * static_cast<size_t>(p), 17, 20 * static_cast<size_t>(p) + 18), date[p])
            << p;
    EXPECT_EQ(Part(r, 5, 0, 401, 402), "Room 12");
    // Searches the entire record, so plain text left outside the known fields would be found too.
    const std::string raw(r.begin(), r.end());
    for (const char* plain : {"s3cret", "alice", "Room 12"})
        EXPECT_EQ(raw.find(plain), std::string::npos) << plain;

    // Shown again from the record: the values deciphered, the login's password hidden.
    ui_->Script(MSAUTH_DIALOG, {[](testkit::Ui&, HWND d) {
                    WCHAR t[64] = {};
                    GetDlgItemTextW(d, MSAUTH_ROW_FIELD(5, 0), t, 64);
                    EXPECT_EQ(std::u16string(t), u"Room 12");
                    GetDlgItemTextW(d, MSAUTH_ROW_FIELD(1, 0), t, 64);
                    // The record holds no password, so this text comes from the cipher kept in the
                    // devmode.
                    EXPECT_EQ(std::u16string(t), u"s3cret");
                    EXPECT_EQ(SendDlgItemMessageW(d, MSAUTH_ROW_FIELD(1, 0), EM_GETPASSWORDCHAR, 0, 0), L'*');
                    EXPECT_EQ(IsDlgButtonChecked(d, MSAUTH_ROW_FIELD(3, 0)), BST_CHECKED);
                }},
                IDCANCEL);
    EXPECT_EQ(MsAuth_ShowAuthDialog(Ctx(), page_, Oem(), Dev(), admin_, nullptr, nullptr), IDCANCEL);
}

TEST_F(MiddleServerDialogTest, AValueOutOfItsRangeIsRefusedAndCancelChangesNothing) {
    StoreScreen();
    // Both snapshots are taken after StoreScreen, which itself writes the record.
    const Bytes before = OemBytes();
    const Bytes recordBefore = StoredRecord();
    bool stillOpen = false;
    ui_->Script(MSAUTH_DIALOG, {[&](testkit::Ui& ui, HWND d) {
                    ui.TypeInto(d, MSAUTH_ROW_FIELD(0, 0), u"bob");
                    // Only the month, 13, is out of range, so the refusal and the focus can be
                    // tied to part 1.
                    const char16_t* date[] = {u"2026", u"13", u"1", u"0", u"0", u"0", u"0"};
                    for (int p = 0; p < 7; ++p)
                        ui.TypeInto(d, MSAUTH_ROW_FIELD(4, p), date[p]);
                    ui.ClickItem(d, IDOK);
                    // Noted inside the script, because the dialog is gone by the time the call
                    // that shows it returns.
                    stillOpen = IsWindow(d) && IsWindowVisible(d);
                    EXPECT_EQ(GetFocus(), GetDlgItem(d, MSAUTH_ROW_FIELD(4, 1)));
                }},
                IDCANCEL);
    EXPECT_EQ(MsAuth_ShowAuthDialog(Ctx(), page_, Oem(), Dev(), admin_, nullptr, nullptr), IDCANCEL);
    EXPECT_TRUE(stillOpen);
    auto boxes = ui_->MessageBoxes();
    // Exactly one box: the refused OK shows it and the Cancel that follows adds none.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(u"1 to 12"), std::u16string::npos);
    // The valid name bob was typed before the refused OK, so this also shows that no row is
    // written while another one fails.
    EXPECT_EQ(OemBytes(), before);
    EXPECT_EQ(StoredRecord(), recordBefore);
}

TEST_F(MiddleServerDialogTest, ThePrintTimePopupAlsoKeepsTheJobsRecord) {
    StoreScreen();
    // The popup works on copies of the settings. The request only points at them and at the
    // handle, so they must live until the call returns.
    OEMDEV job = *Oem();
    DEVOPTION dev = *Dev();
    HANDLE h = admin_;
    AUTHPOPUPREQ req = {&job, &dev, &h, nullptr, 0};
    ui_->Script(MSAUTH_DIALOG,
                {[](testkit::Ui& ui, HWND d) { ui.TypeInto(d, MSAUTH_ROW_FIELD(5, 0), u"desk"); }}, IDOK);
    EXPECT_EQ(Popup_MiddleServerAuthenticDlg(&req), AUTHPOPUP_OK);
    Bytes tmp(MSINTERIMUI_SIZE, 0);
    ASSERT_TRUE(Udc_GetInterimUITmp(admin_, GetVendorName(), tmp.data()));
    // Compared byte for byte, enciphered parts included: the temporary record of the job and the
    // user's stored one must be identical.
    EXPECT_EQ(tmp, StoredRecord());
    EXPECT_EQ(Part(tmp, 5, 0, 401, 402), "desk");
    // A missing request is answered as a cancel.
    EXPECT_EQ(Popup_MiddleServerAuthenticDlg(nullptr), AUTHPOPUP_CANCEL);
}

// Linux lists one directory entry per thread of the process here.
size_t ThreadCount() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

TEST_F(MiddleServerDialogTest, TheWaitWindowShowsOnAThreadOfItsOwnAndIsGoneAfterwards) {
    HMODULE images = LoadLibraryW(testkit::WinPath(testkit::DriverDir() + "/WDRX7T_R.DLL").c_str());
    ASSERT_NE(images, nullptr);
    // Must be set before the wait window is created, since its animation comes from this library.
    SetImgResInst(images);
    // Taken after the library is loaded, so only threads started by the wait window can change the
    // count.
    const size_t before = ThreadCount();
    {
        // The inner braces matter: the destructor at their end closes the window and ends its
        // thread before the count is checked again.
        VxlkWaitWindow wait(sheet_);
        HWND w = wait.Window();
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(IsWindowVisible(w));
        EXPECT_NE(GetWindowThreadProcessId(w, nullptr), GetCurrentThreadId());
        HWND anim = GetWindow(w, GW_CHILD);
        ASSERT_NE(anim, nullptr);
        RECT rc{};
        GetWindowRect(anim, &rc);
        EXPECT_EQ(rc.right - rc.left, 32);
        // The message goes to a window of another thread, so an answer also shows that this thread
        // is handling its messages.
        EXPECT_TRUE(SendMessageW(anim, ACM_ISPLAYING, 0, 0)); // animation 11141 of the image library
        // Paints the window and its children before returning, so the pictures saved next are not
        // blank.
        RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        EXPECT_TRUE(ui_->SaveDesktopPng(std::string(UIF_PICTURE_DIR "/wait_window_desktop.png")));
        EXPECT_TRUE(ui_->SaveWindowPng(w, std::string(UIF_PICTURE_DIR "/wait_window.png")));
    }
    // The thread has ended; the system takes its task away a moment later.
    for (int i = 0; i < 500 && ThreadCount() != before; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The loop above waits at most 500 * 10 ms, about five seconds, so a thread that never ends
    // fails here and does not hang the test.
    EXPECT_EQ(ThreadCount(), before);
    // Cleared before the library is freed, so the global handle never names an unloaded module.
    SetImgResInst(nullptr);
    FreeLibrary(images);
}

} // namespace
