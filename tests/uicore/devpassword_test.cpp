// The stored device password record: deciphered by the description's settings, bad lengths refused inside an
// exact 76-byte block.
#include <gtest/gtest.h>

#include <drvcrypt.h>
#include <uicrypt.h>

#include "dmcontainer_fixture.hpp"
#include "password_record.hpp"
#include "udcprinter.h"

namespace {

using namespace dmtest;

class DevicePasswordTest : public DmContainerTest {
protected:
    // The admin setting comes before the open because Store writes printer data, which needs the
    // administrative access asked for here.
    void SetUp() override {
        DmContainerTest::SetUp();
        Machine().Set("admin", "1");
        CryptKeysSetModule(core_);
        h_ = Open(PRINTER_ALL_ACCESS);
        ASSERT_NE(h_, nullptr);
    }
    // Undoes SetUp in reverse: the key module goes first, then the base fixture.
    void TearDown() override {
        CryptKeysUnload();
        DmContainerTest::TearDown();
    }
    // Each call replaces the value under the same name, so a test sees only its latest record. A
    // failed assertion leaves this helper, not the calling test.
    void Store(const Bytes& record) {
        ASSERT_EQ(SetPrinterDataW(h_, const_cast<LPWSTR>(u"VexilinkDrvUserPass"), REG_BINARY,
                                  const_cast<BYTE*>(record.data()), static_cast<DWORD>(record.size())),
                  0u);
    }
    HANDLE h_ = nullptr;
};

TEST_F(DevicePasswordTest, AnAesRecordGivesItsText) {
    UICRYPTSETTINGS settings{};
    UiCrypt_GetSettings(&settings);
    ASSERT_EQ(settings.nMode, UICRYPT_MODE_AES); // the shipped description's cipher
    Store(AesPasswordRecord("s3cr+t"));
    // An exact 76-byte block: ASan reports any access beyond it.
    auto* record = new BYTE[76];
    WCHAR password[73];
    // The result counts characters without the terminator, six for "s3cr+t".
    EXPECT_EQ(Udc_ReadDevicePassword(h_, record, password, 73), 6);
    EXPECT_EQ(std::u16string(password), u"s3cr+t");
    delete[] record;
}

TEST_F(DevicePasswordTest, LengthsOutsideTheRecordAndBadValuesGiveNoPassword) {
    // 75 and 300 run past the 74 bytes before the length field and -1 is negative; 5 and 74 would
    // fit, but neither is a multiple of the 16-byte AES block.
    for (int length : {75, 300, -1, 5, 74}) {
        Bytes stored = AesPasswordRecord("secret");
        // The length is a signed 16-bit value in the record's last two bytes, so -1 is stored as
        // 0xFFFF.
        WriteU16(stored, 74, static_cast<WORD>(static_cast<SHORT>(length)));
        Store(stored);
        auto* record = new BYTE[76];
        // Starts non-empty, so the zero found later must come from the call.
        WCHAR password[73] = {u'x'};
        EXPECT_EQ(Udc_ReadDevicePassword(h_, record, password, 73), 0) << length;
        EXPECT_EQ(password[0], 0) << length;
        // The block was allocated uninitialised, so a refusal must have cleared all 76 bytes.
        EXPECT_EQ(Bytes(record, record + 76), Bytes(76)) << length;
        delete[] record;
    }
    Store(Bytes(77, 0x41)); // larger than the record
    BYTE record[76];
    EXPECT_EQ(Udc_ReadDevicePassword(h_, record, nullptr, 0), 0);
    // With the value gone the read has nothing to decipher; the last call also passes no record
    // block.
    DeletePrinterDataW(h_, const_cast<LPWSTR>(u"VexilinkDrvUserPass"));
    EXPECT_EQ(Udc_ReadDevicePassword(h_, record, nullptr, 0), 0);
    EXPECT_EQ(Udc_ReadDevicePassword(h_, nullptr, nullptr, 0), 0);
}

} // namespace
