// Authentication settings from the per-user registry, against an image typed from the record's layout.
#include <gtest/gtest.h>

#include <drvdefaults.h>
#include <testkit/accounts.hpp>

#include "dmcontainer_fixture.hpp"
#include "udcauth.h"

namespace {

using namespace dmtest;

// Fixture for the per-user settings of one printer. The Set helpers write raw registry values
// under the printer's user key, Read runs the five readers over them into one AUTHSETTING, and
// Image turns that record into bytes to compare with an image typed by offset. Which user's hive
// is touched depends on the impersonation in force at the time of each call.
class AuthSettingTest : public DmContainerTest {
protected:
    void SetUp() override {
        DmContainerTest::SetUp();
        h_ = Open();
        ASSERT_NE(h_, nullptr);
    }
    // Opens a group's key below the printer's user path, creating it if needed, as the TRUE asks.
    // The group name brings its own leading backslash, and the caller closes the key.
    HKEY Group(const char16_t* group) {
        WCHAR path[PRINTERKEY_PATH_CHARS] = {};
        EXPECT_TRUE(Udc_MakeUserPrinterKeyPath(h_, u"ORVANTE", path));
        std::u16string full = std::u16string(path) + group;
        HKEY key = nullptr;
        EXPECT_EQ(Udc_OpenUserRegKey(TRUE, full.c_str(), &key), 0);
        return key;
    }
    // A failed assertion here leaves this helper but not the test that called it.
    void Set(const char16_t* group, const char16_t* name, DWORD type, const void* data, DWORD cb) {
        HKEY key = Group(group);
        ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), cb), 0);
        RegCloseKey(key);
    }
    void SetDword(const char16_t* group, const char16_t* name, DWORD v) {
        Set(group, name, REG_DWORD, &v, 4);
    }
    // The byte count includes the terminating zero: "Sales" is stored as (5 + 1) * 2 = 12 bytes.
    void SetText(const char16_t* group, const char16_t* name, const std::u16string& s) {
        Set(group, name, REG_SZ, s.c_str(), static_cast<DWORD>((s.size() + 1) * 2));
    }
    void SetBytes(const char16_t* group, const char16_t* name, const Bytes& b) {
        Set(group, name, REG_BINARY, b.data(), static_cast<DWORD>(b.size()));
    }
    // Writes no terminator; it relies on the image being zero behind the text.
    static void PutText(Bytes& image, size_t at, const std::u16string& s) {
        for (size_t i = 0; i < s.size(); ++i)
            WriteU16(image, at + 2 * i, s[i]);
    }
    static void PutBytes(Bytes& image, size_t at, const Bytes& b) {
        std::copy(b.begin(), b.end(), image.begin() + at);
    }
    // Each reader fills its own part of the same record, so the record is initialised once, before
    // the first of them.
    AUTHSETTING Read() {
        AUTHSETTING a;
        Udc_InitAuthSetting(&a);
        ok_ = Udc_ReadAuthentication(h_, u"ORVANTE", &a);
        // The call stands left of && so that it runs even when an earlier reader failed. With the
        // operands swapped, one missing group would keep the later groups from being read. ok_
        // ends up true if all five succeeded.
        ok_ = Udc_ReadAccountTrack(h_, u"ORVANTE", &a) && ok_;
        ok_ = Udc_ReadSecurePrint(h_, u"ORVANTE", &a) && ok_;
        ok_ = Udc_ReadOutputMethodForced(h_, u"ORVANTE", &a, 0, GetBuiltinDefaultDevOption(), nullptr) && ok_;
        ok_ = Udc_ReadPassCopy(h_, u"ORVANTE", &a) && ok_;
        return a;
    }
    // Takes the whole record, including unused field tails and alignment bytes, so a stray write
    // between the fields shows up too.
    static Bytes Image(const AUTHSETTING& a) {
        const BYTE* p = reinterpret_cast<const BYTE*>(&a);
        return Bytes(p, p + sizeof(a));
    }
    HANDLE h_ = nullptr;
    bool ok_ = false;
};

TEST_F(AuthSettingTest, AStoredUserGivesTheRecordOfTheLayout) {
    // Lengths and fill bytes differ between the four passwords, so a value landing in another's
    // field or length cannot go unnoticed.
    Bytes userPass(17), deptPass(8, 0xD1), jobPass(16, 0x5E), copyPass(24, 0xC0);
    for (int i = 0; i < 17; ++i)
        userPass[i] = static_cast<BYTE>(0x80 + i);
    // Bits above the record's field are set deliberately: 0x102 must arrive as the byte 2, and
    // 0x10002 below as the 16-bit value 2.
    SetDword(u"\\Authentication", u"UserType", 0x102);
    SetText(u"\\Authentication", u"UserName", u"tanaka");
    SetBytes(u"\\Authentication", u"UserPass", userPass);
    SetDword(u"\\Authentication", u"UserServerSetting", 0x10002);
    SetText(u"\\AccountTrack", u"DepartmentName", u"Sales");
    SetBytes(u"\\AccountTrack", u"DepartmentPass", deptPass);
    SetBytes(u"\\SecurePrint", u"Pass", jobPass);
    SetBytes(u"\\OutputMethod", u"OutputMethodValue", Bytes{2});
    SetBytes(u"\\PassCopy", u"Pass", copyPass);
    AUTHSETTING a = Read();
    EXPECT_TRUE(ok_);
    // Starts as zeros, so whatever is not written below is expected to be 0, up to the end at 904.
    Bytes image(904);
    image[0] = 0x02;
    PutText(image, 2, u"tanaka");
    // The name field starts at 2 and holds 81 characters of 2 bytes, which puts the password at 2
    // + 162 = 164. Its length follows at 246, on an even offset.
    PutBytes(image, 164, userPass);
    WriteU16(image, 246, 17);
    PutText(image, 248, u"Sales");
    // The department name takes 13 characters from 248, so 248 + 26 = 274 is where its password
    // begins.
    PutBytes(image, 274, deptPass);
    WriteU16(image, 348, 8);
    WriteU16(image, 350, 2);
    PutBytes(image, 352, jobPass);
    WriteU16(image, 426, 16);
    PutBytes(image, 428, copyPass);
    WriteU16(image, 502, 24);
    image[504] = 2;
    EXPECT_EQ(Image(a), image);
    // Into the private settings, with the output method.
    Bytes dm = Defaults(h_);
    ASSERT_TRUE(Udc_LoadAuthSetting(h_, u"ORVANTE", Oem(dm), 0, GetBuiltinDefaultDevOption(), nullptr));
    EXPECT_EQ(Oem(dm)->nAuthPasswordLen, 17);
    // The name is read by byte offset and not through the structure's member, which checks its
    // place in the settings block as well.
    EXPECT_EQ(TextAt(dm, 224 + 7134, 81), u"tanaka");
    EXPECT_EQ(Oem(dm)->nOutputMethod, 2);
    EXPECT_EQ(Oem(dm)->nCopyProtectPasswordLen, 24);
}

TEST_F(AuthSettingTest, AnEmptyUserGetsTheDefaultsAndTheKeys) {
    AUTHSETTING a = Read();
    // Missing values make the combined result false, yet the record is still usable: it carries
    // the defaults compared below.
    EXPECT_FALSE(ok_);
    Bytes image(904);
    // With nothing stored, the server setting becomes 1 and the output method the built-in
    // default; the names, passwords and lengths stay zero.
    WriteU16(image, 350, 1);
    image[504] = GetBuiltinDefaultOEMDev()->nOutputMethod;
    EXPECT_EQ(Image(a), image);
    WCHAR path[PRINTERKEY_PATH_CHARS] = {};
    ASSERT_TRUE(Udc_MakeUserPrinterKeyPath(h_, u"ORVANTE", path));
    for (const char16_t* group :
         {u"\\Authentication", u"\\AccountTrack", u"\\SecurePrint", u"\\OutputMethod", u"\\PassCopy"}) {
        HKEY key = nullptr;
        // FALSE opens without creating, so success proves that the readers made the key
        // themselves. Group would hide a failure here, because it creates what it opens.
        EXPECT_EQ(Udc_OpenUserRegKey(FALSE, (std::u16string(path) + group).c_str(), &key), 0) << "created";
        RegCloseKey(key);
    }
}

TEST_F(AuthSettingTest, ValuesTooLongOrOfAnotherTypeAreNotTaken) {
    SetBytes(u"\\Authentication", u"UserPass", Bytes(82, 0x41));
    // With its terminator this name needs 82 characters, one more than the field of 81 holds. It
    // is dropped whole, not shortened.
    SetText(u"\\Authentication", u"UserName", std::u16string(81, u'n'));
    // The counterpart at the limit: 12 characters and the zero fill the 13 places exactly.
    SetText(u"\\AccountTrack", u"DepartmentName", u"abcdefghijkl"); // 12 characters fit
    SetDword(u"\\AccountTrack", u"DepartmentPass", 7);              // not binary
    // One byte more than the 73 that the field takes.
    SetBytes(u"\\SecurePrint", u"Pass", Bytes(74, 1));
    SetBytes(u"\\OutputMethod", u"OutputMethodValue", Bytes{1, 2});
    AUTHSETTING a = Read();
    // A refused value leaves both the length and the contents at zero, so no part of it remains in
    // the record.
    EXPECT_EQ(a.nUserPasswordLen, 0);
    EXPECT_EQ(a.byUserPassword[0], 0);
    EXPECT_EQ(a.szUserName[0], 0);
    EXPECT_EQ(std::u16string(a.szDepartmentName), u"abcdefghijkl");
    EXPECT_EQ(a.nDepartmentPasswordLen, 0);
    EXPECT_EQ(a.nSecurePrintPasswordLen, 0);
    // The stored value has two bytes where one is expected, so the built-in default is used
    // instead of its first byte.
    EXPECT_EQ(a.nOutputMethod, GetBuiltinDefaultOEMDev()->nOutputMethod);
}

TEST_F(AuthSettingTest, UnderImpersonationTheClientsHiveIsRead) {
    testkit::PlaySpooler(Machine());
    testkit::AddAccount(Machine(), "Client", "S-1-5-21-7-7-7-1107");
    {
        // The inner block limits the impersonation to the write; the first Read after it runs as
        // the spooler again.
        testkit::ScopedImpersonation as(u"Client");
        ASSERT_TRUE(as.ok());
        SetText(u"\\Authentication", u"UserName", u"client");
    }
    EXPECT_EQ(Read().szUserName[0], 0); // the spooler's own hive holds nothing
    // The same printer handle serves both reads, so the difference in result comes from the
    // calling thread's identity alone.
    testkit::ScopedImpersonation as(u"Client");
    EXPECT_EQ(std::u16string(Read().szUserName), u"client");
}

// The values the writer leaves, as the per-user layout names them: type and bytes of each.
struct StoredValue {
    const char16_t* group;
    const char16_t* name;
    DWORD type;
    Bytes data;
};

TEST_F(AuthSettingTest, SavedCredentialsAreTheLayoutsValuesAndReadBack) {
    testkit::PlaySpooler(Machine());
    testkit::AddAccount(Machine(), "Other", "S-1-5-21-7-7-7-1108");
    testkit::AddAccount(Machine(), "Client", "S-1-5-21-7-7-7-1107");
    {
        // Gives a second user a value before the client saves, so that the last check can show it
        // was left alone.
        testkit::ScopedImpersonation as(u"Other");
        SetText(u"\\Authentication", u"UserName", u"other");
    }
    OEMDEV oem = *GetBuiltinDefaultOEMDev();
    oem.nUserAuthMode = 2;
    const std::u16string user = u"alice", dept = u"Sales";
    // Copies the characters without a terminator; the zero behind them has to come from the
    // default record.
    std::copy(user.begin(), user.end(), oem.szAuthUserName);
    std::copy(dept.begin(), dept.end(), oem.szDepartmentName);
    Bytes userPass(32, 0xA5), deptPass(16, 0xD1), jobPass(48, 0x5E), copyPass(64, 0xC0);
    std::copy(userPass.begin(), userPass.end(), oem.byAuthPassword);
    oem.nAuthPasswordLen = 32;
    std::copy(deptPass.begin(), deptPass.end(), oem.byDepartmentPassword);
    oem.nDepartmentPasswordLen = 16;
    std::copy(jobPass.begin(), jobPass.end(), oem.byJobPassword);
    oem.nJobPasswordLen = 48;
    std::copy(copyPass.begin(), copyPass.end(), oem.byCopyProtectPassword);
    oem.nCopyProtectPasswordLen = 300; // beyond its field: the field's 73 bytes
    oem.nServerSetting = 3;
    oem.nOutputMethod = 3;
    // Stays in force to the end of the test, so the save, the raw registry reads and the first
    // Read all act on the client's hive.
    testkit::ScopedImpersonation as(u"Client");
    ASSERT_TRUE(AuthReg_WriteRecord(h_, u"ORVANTE", &oem));

    // Builds the bytes expected of a REG_SZ value: little-endian 16-bit units with the terminating
    // zero included.
    auto text = [](const std::u16string& s) {
        Bytes b((s.size() + 1) * 2, 0);
        for (size_t i = 0; i < s.size(); ++i)
            WriteU16(b, 2 * i, s[i]);
        return b;
    };
    // Taken from the record itself because the field is only partly filled here: 64 bytes of 0xC0
    // and then the 9 bytes the default record had there.
    Bytes copyField(oem.byCopyProtectPassword, oem.byCopyProtectPassword + 73);
    const StoredValue kValues[] = {
        {u"\\Authentication", u"UserType", REG_DWORD, Bytes{2, 0, 0, 0}},
        {u"\\Authentication", u"UserName", REG_SZ, text(user)},
        {u"\\Authentication", u"UserPass", REG_BINARY, userPass},
        {u"\\Authentication", u"UserServerSetting", REG_DWORD, Bytes{3, 0, 0, 0}},
        {u"\\AccountTrack", u"DepartmentName", REG_SZ, text(dept)},
        {u"\\AccountTrack", u"DepartmentPass", REG_BINARY, deptPass},
        {u"\\SecurePrint", u"Pass", REG_BINARY, jobPass},
        {u"\\PassCopy", u"Pass", REG_BINARY, copyField},
        {u"\\OutputMethod", u"OutputMethodValue", REG_BINARY, Bytes{3}},
    };
    for (const StoredValue& v : kValues) {
        HKEY key = Group(v.group);
        BYTE data[512];
        // cb goes in as the buffer size and comes back as the stored size, so it has to be set
        // afresh for each value.
        DWORD type = 0, cb = sizeof(data);
        ASSERT_EQ(RegQueryValueExW(key, v.name, nullptr, &type, data, &cb), 0);
        RegCloseKey(key);
        EXPECT_EQ(type, v.type);
        // The values are queried straight from the registry, so a mistake shared by the writer and
        // the readers cannot cancel itself out.
        EXPECT_EQ(Bytes(data, data + cb), v.data);
    }

    // Read back as the document start reads it.
    AUTHSETTING a = Read();
    EXPECT_TRUE(ok_);
    EXPECT_EQ(std::u16string(a.szUserName), user);
    EXPECT_EQ(a.nUserPasswordLen, 32);
    EXPECT_EQ(Bytes(a.byUserPassword, a.byUserPassword + 32), userPass);
    // The length of 300 was stored as 73 bytes, and the length read back is the stored size.
    EXPECT_EQ(a.nCopyProtectPasswordLen, 73);
    EXPECT_EQ(a.nServerSetting, 3);
    EXPECT_EQ(a.nOutputMethod, 3);
    // Another user's hive keeps its own value.
    testkit::ScopedImpersonation other(u"Other");
    // Still "other", although the client saved "alice" for the same printer under the same names.
    EXPECT_EQ(std::u16string(Read().szUserName), u"other");
}

} // namespace
