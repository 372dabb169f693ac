// The authentication entries of the UI procedure library called through the built WDRX7T_U.DLL: the
// communication record's layout, the sizes of the device lists, the per-printer key data written once, the
// stored-password cipher and the credential writer of the UI core's readers.
#include <gtest/gtest.h>

#include <cstring>

#include <authcomm.h>
#include <drvcrypt.h>
#include <drvdefaults.h>
#include <uicrypt.h>

#include "dmcontainer_fixture.hpp"
#include "udcauth.h"

namespace {

using namespace dmtest;

typedef INT(WINAPI* PFN_EncryptPassword)(HANDLE, BYTE*, INT);
typedef BOOL(WINAPI* PFN_SaveFromDMode)(HANDLE, LPCWSTR, const OEMDEV*);

class AuthExportsTest : public DmContainerTest {
protected:
    void SetUp() override {
        DmContainerTest::SetUp();
        Machine().Set("admin", "1");
        ui_ = LoadLibraryW(testkit::WinPath(testkit::DriverDir() + "/WDRX7T_U.DLL").c_str());
        ASSERT_NE(ui_, nullptr);
        h_ = Open(PRINTER_ALL_ACCESS);
        ASSERT_NE(h_, nullptr);
    }
    void TearDown() override {
        if (ui_)
            FreeLibrary(ui_);
        DmContainerTest::TearDown();
    }
    template <typename T> T Proc(const char* name) {
        FARPROC p = GetProcAddress(ui_, name);
        EXPECT_NE(p, nullptr) << name;
        return reinterpret_cast<T>(reinterpret_cast<void*>(p));
    }
    Bytes InitData() {
        BYTE data[256];
        DWORD type = 0, cb = 0;
        if (GetPrinterDataW(h_, const_cast<LPWSTR>(u"InitDataBackup"), &type, data, sizeof(data), &cb) != 0)
            return {};
        EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
        return Bytes(data, data + cb);
    }
    HMODULE ui_ = nullptr;
    HANDLE h_ = nullptr;
};

TEST_F(AuthExportsTest, CommunicationRecordAndListSizes) {
    auto* p = static_cast<BYTE*>(Proc<PFN_VXLKCom_Create>("VXLKCom_Create")());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(ReadU32(Bytes(p, p + 4), 0), 1192u);
    BYTE* config = nullptr;
    BYTE* capability = nullptr;
    std::memcpy(&config, p + 8, sizeof(config));
    std::memcpy(&capability, p + 24, sizeof(capability));
    EXPECT_EQ(config, p + 40);
    EXPECT_EQ(capability, p + 384);
    EXPECT_EQ(Bytes(p + 40, p + 1192), Bytes(1152, 0));
    EXPECT_EQ(Proc<PFN_VXLKCom_Delete>("VXLKCom_Delete")(p), 1);
    EXPECT_EQ(Proc<PFN_VXLKCom_Delete>("VXLKCom_Delete")(nullptr), 0);
    EXPECT_EQ(Proc<PFN_VXLK_Sizeof>("VXLK_Sizeof_HeaderFooter")(), 20004u);
    EXPECT_EQ(Proc<PFN_VXLK_Sizeof>("VXLK_Sizeof_OverlayList")(), 18404u);
}

TEST_F(AuthExportsTest, KeyDataIsRandomAndWrittenOnce) {
    auto set = Proc<PFN_SetUIAesKeyInfo>("SetUIAesKeyInfo");
    // The UI core's printer initialisation at install has written it already.
    EXPECT_GE(InitData().size(), 42u);
    ASSERT_EQ(DeletePrinterDataW(h_, const_cast<LPWSTR>(u"InitDataBackup")), 0u);
    ASSERT_TRUE(InitData().empty());
    set(h_);
    Bytes first = InitData();
    ASSERT_GE(first.size(), 42u);
    EXPECT_NE(first, Bytes(first.size(), 0));
    set(h_);
    EXPECT_EQ(InitData(), first); // stored secrets stay readable
    // Too short to derive a key from: replaced.
    BYTE shortData[10] = {1};
    ASSERT_EQ(SetPrinterDataW(h_, const_cast<LPWSTR>(u"InitDataBackup"), REG_BINARY, shortData, 10), 0u);
    set(h_);
    EXPECT_GE(InitData().size(), 42u);
    EXPECT_NE(InitData(), first);
}

TEST_F(AuthExportsTest, TypedPasswordStoredEncipheredAndReadByTheUiCore) {
    // The shipped description names AES; the UI library's cipher reads the key file beside it.
    auto encrypt = Proc<PFN_EncryptPassword>("UiCrypt_EncryptPassword");
    BYTE field[73] = {};
    std::memcpy(field, "s3cret", 7);
    INT cb = encrypt(h_, field, sizeof(field));
    ASSERT_EQ(cb, 16);
    EXPECT_EQ(std::memcmp(field, "s3cret", 6) == 0, false);

    OEMDEV oem = *GetBuiltinDefaultOEMDev();
    const std::u16string user = u"alice";
    std::copy(user.begin(), user.end(), oem.szAuthUserName);
    std::memcpy(oem.byAuthPassword, field, 16);
    oem.nAuthPasswordLen = 16;
    ASSERT_TRUE(Proc<PFN_SaveFromDMode>("AuthReg_SaveFromDMode")(h_, u"ORVANTE", &oem));

    // The UI core's reader, and its decipher of what the record carries.
    Bytes dm = Defaults(h_);
    ASSERT_TRUE(Udc_LoadAuthSetting(h_, u"ORVANTE", Oem(dm), 0, GetBuiltinDefaultDevOption(), nullptr));
    EXPECT_EQ(std::u16string(Oem(dm)->szAuthUserName), user);
    ASSERT_EQ(Oem(dm)->nAuthPasswordLen, 16);
    CryptKeysSetModule(core_);
    CHAR text[81] = {};
    std::memcpy(text, Oem(dm)->byAuthPassword, 16);
    EXPECT_EQ(UiCrypt_DecryptPassword(h_, text, 16, sizeof(text)), 6);
    EXPECT_STREQ(text, "s3cret");
    CryptKeysUnload();
}

} // namespace
