// The small values of the authentication code: the encryption key types by name, the device-user password
// record, and the values of the user's Middle Server Setting key.
#include <gtest/gtest.h>

#include <authreg.h>

#include <memory>

#include "auth/authexports.h"
#include "mytab_store_fixture.hpp"

namespace {

using mytabtest::Bytes;

TEST(EncKeyType, NamesInAnyCase) {
    // Case is ignored but the whole name must match: UserDefined2 is longer than a known name and
    // User is shorter, and both give 0, like the empty name.
    const struct {
        const char* name;
        int type;
    } kRows[] = {{"FactoryDefault", 1},
                 {"factorydefault", 1},
                 {"USERDEFINED", 2},
                 {"UserDefined", 2},
                 {"Unidentified", 3},
                 {"UserDefined2", 0},
                 {"", 0},
                 {"User", 0}};
    for (const auto& r : kRows)
        EXPECT_EQ(VXLK_GetEncKeyType(r.name), r.type) << r.name;
    // Null gives the same 0 as an unknown name.
    EXPECT_EQ(VXLK_GetEncKeyType(nullptr), 0);
}

class AuthValuesTest : public mytabtest::MyTabSheetTest {
protected:
    // Reads a value straight from the user's key, past the functions under test. The buffer holds
    // 64 bytes, and a longer value comes back empty. If the key cannot be opened, the caller's
    // type is not touched.
    Bytes Value(const std::u16string& sub, const char16_t* name, DWORD* type = nullptr) {
        HKEY key = nullptr;
        std::u16string path = UserKey() + sub;
        Bytes out;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return out;
        BYTE data[64];
        DWORD t = 0, cb = sizeof(data);
        if (RegQueryValueExW(key, name, nullptr, &t, data, &cb) == ERROR_SUCCESS)
            out.assign(data, data + cb);
        if (type)
            *type = t;
        RegCloseKey(key);
        return out;
    }
};

// The record is stored byte for byte under the printer, and a null record or a null printer
// returns 0.
TEST_F(AuthValuesTest, DriverUserPasswordRecordIsSeventySixBytes) {
    Bytes record(76, 0xA7);
    ASSERT_EQ(VXLK_WriteDrvUserPass(admin_, record.data()), 1);
    EXPECT_EQ(PrinterValue(u"VexilinkDrvUserPass"), record);
    EXPECT_EQ(VXLK_WriteDrvUserPass(admin_, nullptr), 0);
    EXPECT_EQ(VXLK_WriteDrvUserPass(nullptr, record.data()), 0);
}

TEST_F(AuthValuesTest, MiddleServerValuesAndTheTypes) {
    const std::u16string ms = u"\\Middle Server Setting";
    EXPECT_TRUE(MsReg_SetUpdateFlag(admin_, u"ORVANTE", 0x1234));
    EXPECT_TRUE(MsReg_SetResetFlag(admin_, 7));
    DWORD type = 0;
    // The number is stored as a little-endian DWORD: 0x1234 becomes 34 12 00 00.
    EXPECT_EQ(Value(ms, u"UpdateFlag", &type), Bytes({0x34, 0x12, 0, 0}));
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(Value(ms, u"ResetFlag"), Bytes({7, 0, 0, 0}));
    // Both records are written first, so that the first deletes have something to remove.
    Bytes record(MSINTERIMUI_SIZE, 0x5A);
    ASSERT_TRUE(Udc_SetInterimUI(admin_, u"ORVANTE", record.data()));
    ASSERT_TRUE(Udc_SetInterimUITmp(admin_, u"ORVANTE", record.data()));
    EXPECT_TRUE(MsReg_DeleteInterimUI(admin_, u"ORVANTE"));
    EXPECT_TRUE(MsReg_DeleteInterimUITmp(admin_, u"ORVANTE"));
    // Deleting a record that is no longer there still counts as success, so callers need not check
    // first.
    EXPECT_TRUE(MsReg_DeleteInterimUI(admin_, u"ORVANTE")); // already gone
    BYTE back[MSINTERIMUI_SIZE];
    EXPECT_FALSE(Udc_GetInterimUI(admin_, u"ORVANTE", back));
    EXPECT_FALSE(Udc_GetInterimUITmp(admin_, u"ORVANTE", back));
    // A stored record of another size or type is not taken, and the read stays inside the record's buffer.
    HKEY key = nullptr;
    // The key is opened, not created: the calls above have already made it. Writing directly
    // allows records of sizes and types that differ from the expected one.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, (UserKey() + ms).c_str(), 0, KEY_WRITE, &key), ERROR_SUCCESS);
    // One byte too many, one too few, a single byte, and the right size with the wrong type: both
    // size and type have to match.
    const struct {
        size_t cb;
        DWORD type;
    } kWrong[] = {{MSINTERIMUI_SIZE + 1, REG_BINARY},
                  {MSINTERIMUI_SIZE - 1, REG_BINARY},
                  {1, REG_BINARY},
                  {MSINTERIMUI_SIZE, REG_SZ}};
    for (const auto& w : kWrong) {
        Bytes stored(w.cb, 0x33);
        ASSERT_EQ(RegSetValueExW(key, u"InterimUI", 0, w.type, stored.data(), static_cast<DWORD>(w.cb)),
                  ERROR_SUCCESS);
        auto exact = std::make_unique<BYTE[]>(MSINTERIMUI_SIZE); // ASan reports a write beyond it
        EXPECT_FALSE(Udc_GetInterimUI(admin_, u"ORVANTE", exact.get())) << w.cb << " " << w.type;
    }
    RegCloseKey(key);
    // This test stored neither value, so these deletes too succeed with nothing to delete.
    EXPECT_TRUE(MsReg_DeleteControlInfo(admin_));
    EXPECT_TRUE(MsReg_DeleteRenewalFlag(admin_));

    // Only the low byte is kept, stored as a DWORD: 0x304 becomes 4 and 0x101 becomes 1.
    EXPECT_TRUE(AuthReg_SetAuthType(admin_, u"ORVANTE", 0x304));
    EXPECT_TRUE(AuthReg_SetUserType(admin_, u"ORVANTE", 0x101));
    EXPECT_EQ(Value(u"\\Authentication", u"AuthType"), Bytes({4, 0, 0, 0}));
    EXPECT_EQ(Value(u"\\Authentication", u"UserType"), Bytes({1, 0, 0, 0}));
}

} // namespace
