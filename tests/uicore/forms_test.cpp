// Overlay forms at print time through a printer DC: the form file asked for at STARTDOCPOST, registered in
// the user's form list with the shared forms first, its header, and its hand-over at the first page.
#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include "printjob_fixture.hpp"

namespace {

using namespace printjob;
using ::testing::ElementsAreArray;

// Relative to HKEY_CURRENT_USER. The tests seed the form list here before the job and read the
// job's changes back from the same key.
constexpr const char16_t* kUserKey = u"Software\\ORVANTE\\ORVANTE Q8450N PCL XL\\ORVANTE Q8450N";

// Fixture for jobs that create a form in the shared folder. A test fills the registry list and the
// form variables first, then calls RunJob, because its checks compare what the job left behind
// with that starting state.
class FormsTest : public PrintJobTest {
protected:
    void SetUp() override {
        PrintJobTest::SetUp();
        CreateDirectoryW(u"C:\\Shared", nullptr);
        // A create-form job into the shared folder (the description's overlay dialog is of the second kind).
        Oem(image_)->nOverlay_Switch_op = 4;
        Oem(image_)->nResoH = 600;
        Oem(image_)->sizOutPaper.cx = 2100;
        // The first test finds this paper size again in the form's header at offsets 80 and 84,
        // and the resolution of 600 at offset 92.
        Oem(image_)->sizOutPaper.cy = 2970;
        DevOpt(image_)->nOverlayShared = 1;
        // sizeof of the literal counts the terminating null, so 10 characters of two bytes, 20
        // bytes in all, are copied and the folder name ends properly.
        memcpy(DevOpt(image_)->szSharedFolder, u"C:\\Shared", sizeof(u"C:\\Shared"));
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kUserKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_,
                                  nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override {
        RegCloseKey(key_);
        PrintJobTest::TearDown();
    }
    void SetDword(const char16_t* name, DWORD v) {
        RegSetValueExW(key_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
    }
    // A value that can't be read gives 0xDEAD, so a missing count is not mistaken for a stored 0.
    DWORD Dword(const char16_t* name) {
        DWORD v = 0, cb = 4, type = 0;
        return RegQueryValueExW(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(&v), &cb) == ERROR_SUCCESS
                   ? v
                   : 0xDEAD;
    }
    // The value name takes a single digit: n = 3 gives "Form3", and n must stay within 0 to 9. The
    // stored size includes the terminating null.
    void SetForm(int n, const std::u16string& path) {
        std::u16string name = u"Form" + std::u16string(1, static_cast<char16_t>(u'0' + n));
        RegSetValueExW(key_, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                       static_cast<DWORD>((path.size() + 1) * 2));
    }
    // The zeroed buffer makes a missing entry come back as an empty string, and the two bytes held
    // back from cb keep a terminator after an unterminated value.
    std::u16string Form(int n) {
        std::u16string name = u"Form" + std::u16string(1, static_cast<char16_t>(u'0' + n));
        char16_t buf[300] = {};
        DWORD cb = sizeof(buf) - 2, type = 0;
        RegQueryValueExW(key_, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buf), &cb);
        return buf;
    }
    // Sharing for writing matters because the first test reads the file while the handed-over
    // handle is still open. The result shrinks to the bytes really read, so a short file fails the
    // callers' size check.
    Bytes Header(const char16_t* path) {
        Bytes b(224);
        HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(h, INVALID_HANDLE_VALUE);
        DWORD cb = 0;
        ReadFile(h, b.data(), 224, &cb, nullptr);
        CloseHandle(h);
        b.resize(cb);
        return b;
    }
    HKEY key_ = nullptr;
};

TEST_F(FormsTest, NewSharedFormComesAfterTheSharedOnesAndIsHandedOverOnce) {
    SetDword(u"FormCount", 5);
    SetDword(u"SharedFormCount", 2);
    const char16_t* old[] = {u"C:\\Shared\\a.qfo", u"C:\\Shared\\b.qfo", u"C:\\Users\\User\\c.qfo",
                             u"C:\\Users\\User\\d.qfo", u"C:\\Users\\User\\e.qfo"};
    for (int i = 0; i < 5; ++i) {
        SetForm(i + 1, old[i]);
    }
    SetEnvironmentVariableW(u"WDRX7T_STANDIN_FORMFILE", u"C:\\Shared\\new.qfo");
    SetEnvironmentVariableW(u"WDRX7T_STANDIN_FORMNAME", u"Letterhead");
    RunJob(2);
    EXPECT_EQ(log_->Calls("GetFormFileName").at(0),
              "GetFormFileName(mode=0, shared=1, folder=C:\\Shared) -> C:\\Shared\\new.qfo");
    EXPECT_EQ(Form(3), u"C:\\Shared\\new.qfo");
    // The former entries 3 to 5 each move up one place: at i = 3, Form4 must hold old[2], which is
    // c.qfo.
    for (int i = 3; i < 6; ++i) {
        EXPECT_EQ(Form(i + 1), old[i - 1]) << i;
    }
    EXPECT_EQ(Dword(u"SharedFormCount"), 3u);
    EXPECT_EQ(Dword(u"FormCount"), 6u);
    // The number of the slot the new form took, not a count.
    EXPECT_EQ(Dword(u"FormLastAccessed"), 3u);
    // The header, read field by field.
    Bytes h = Header(u"C:\\Shared\\new.qfo");
    ASSERT_EQ(h.size(), 224u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(h.data()), 4), "QFO1");
    EXPECT_EQ(Get<WORD>(h, 4), 2);
    EXPECT_EQ(Get<WORD>(h, 6), 224);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(h.data() + 16)), "Letterhead");
    EXPECT_EQ(Get<LONG>(h, 80), 2100);
    EXPECT_EQ(Get<LONG>(h, 84), 2970);
    EXPECT_EQ(Get<WORD>(h, 88), 2);
    EXPECT_EQ(Get<WORD>(h, 90), 1);
    EXPECT_EQ(Get<WORD>(h, 92), 600);
    // The wide name starts at 96. It stays empty here because "Letterhead" fits the ANSI name at
    // 16.
    EXPECT_EQ(Get<WORD>(h, 96), 0);
    // Handed to the rendering core once, at the first page, open with its pointer after the header.
    EXPECT_EQ(Count("0x40001 8/0"), 1u);
    std::vector<std::string> handed = Inputs(0x40001);
    ASSERT_EQ(handed.size(), 1u);
    // Two hex digits a byte, so 16 digits are the eight bytes of one handle.
    ASSERT_EQ(handed[0].size(), 16u);
    uint64_t value = 0;
    // The bytes are little endian, so the loop starts at the last pair: "E002000000000000" gives
    // 0x2E0.
    for (int i = 7; i >= 0; --i) {
        value = (value << 8) | std::stoul(handed[0].substr(static_cast<size_t>(i) * 2, 2), nullptr, 16);
    }
    HANDLE hForm = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(value));
    // Moving by 0 from the current place only reports the position, which must be just past the
    // 224 header bytes.
    EXPECT_EQ(SetFilePointer(hForm, 0, nullptr, FILE_CURRENT), 224u);
    CloseHandle(hForm);
}

TEST_F(FormsTest, SamePathInOtherCaseIsNotAddedTwiceAndANameOutsideTheCodePageIsWide) {
    // Code page 1252 has no katakana, so the form name set below can't be written as an ANSI name.
    SetIdentity("acp", "1252");
    SetDword(u"FormCount", 1);
    SetForm(1, u"C:\\Shared\\Same.QFO");
    SetEnvironmentVariableW(u"WDRX7T_STANDIN_FORMFILE", u"C:\\shared\\same.qfo");
    SetEnvironmentVariableW(u"WDRX7T_STANDIN_FORMNAME", u"\x30D5\x30A9\x30FC\x30E0");
    RunJob();
    // The count stays at 1 and entry 1 becomes the last accessed, so the path matched the stored
    // one despite its different case.
    EXPECT_EQ(Dword(u"FormCount"), 1u);
    EXPECT_EQ(Dword(u"FormLastAccessed"), 1u);
    Bytes h = Header(u"C:\\Shared\\Same.QFO");
    ASSERT_EQ(h.size(), 224u);
    EXPECT_EQ(h[16], 0); // no ANSI name
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(h.data() + 96)), u"\x30D5\x30A9\x30FC\x30E0");
}

// No form file is set here, which is the case of a user who chooses none.
TEST_F(FormsTest, NoFileChosenStopsAndCancelsTheJob) {
    SetDword(u"FormCount", 0);
    RunJob();
    EXPECT_EQ(Count("0x40030 0/0"), 1u);
    EXPECT_EQ(Count("0x40001 8/0"), 0u); // stopped: nothing is handed over
}

// Registration and hand-over are decided separately: the path enters the list, yet the rendering
// core never receives a handle for it.
TEST_F(FormsTest, AFormPathOutsideTheFormFoldersIsNotHandedOver) {
    SetDword(u"FormCount", 0);
    CreateDirectoryW(u"C:\\Windows\\Temp", nullptr);
    SetEnvironmentVariableW(u"WDRX7T_STANDIN_FORMFILE", u"C:\\Windows\\Temp\\x.qfo");
    RunJob();
    EXPECT_EQ(Dword(u"FormCount"), 1u); // registered as the user chose it
    EXPECT_EQ(Count("0x40001 8/0"), 0u);
}

} // namespace
