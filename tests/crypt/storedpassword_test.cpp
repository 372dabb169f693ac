// The stored form of typed secrets: DES of the '+'-padded 64 bytes and AES with its padding against
// libcrypto under the test keys, the deciphered text back, and the secrets that are refused (no cipher, too
// long, a DES text ending in '+', characters outside code page 1252) leaving nothing clear behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include <uicrypt.h>
#include <uidata.h>

#include "crypt_test_util.h"

namespace {

using crypttest::Bytes;

class StoredPasswordTest : public crypttest::KeyedTest {
protected:
    void TearDown() override {
        UdcResetDescriptionValues();
        KeyedTest::TearDown();
    }
    static void Mode(INT nMode) {
        UICRYPTSETTINGS settings = {nMode, 7, 0, TRUE}; // model 0: the first row of key id 7, (7, 5)
        UiCrypt_SetSettings(&settings);
    }
    // The text enciphered in a field of cbField bytes: the result and the field.
    static INT Encipher(const std::string& text, INT cbField, Bytes* pField) {
        pField->assign(static_cast<size_t>(cbField), 0);
        std::memcpy(pField->data(), text.data(), text.size());
        return UiCrypt_EncryptStored(nullptr, pField->data(), cbField);
    }
    static std::string Decipher(Bytes field, INT cb) {
        INT n = UiCrypt_DecryptPassword(nullptr, reinterpret_cast<CHAR*>(field.data()), cb,
                                        static_cast<INT>(field.size()));
        return std::string(reinterpret_cast<const char*>(field.data()), static_cast<size_t>(n));
    }
};

Bytes RefDes(const std::string& text) {
    Bytes data = crypttest::FromText(text);
    data.resize(64, '+');
    data.insert(data.end(), 8, 8); // the pad block
    return crypttest::RefDesEcb(crypttest::FixtureDesKey(7, 5), data, true);
}

Bytes RefAes(const std::string& text) {
    return crypttest::RefDerivedAesEncrypt(crypttest::FixtureAesMaterial(7, 5), crypttest::FromText(text));
}

struct Row {
    INT nMode;
    size_t cchText;
    INT cbField;
    INT nExpected; // the cipher length, 0 refused
};

// Lengths 0, 1, 63, 64 and 65 in the 73-byte fields and the 81-byte user password field.
const Row kRows[] = {
    {UICRYPT_MODE_DES, 0, 73, 0},   {UICRYPT_MODE_DES, 1, 73, 72},  {UICRYPT_MODE_DES, 63, 73, 72},
    {UICRYPT_MODE_DES, 64, 73, 72}, {UICRYPT_MODE_DES, 65, 81, 0},  {UICRYPT_MODE_DES, 1, 71, 0},
    {UICRYPT_MODE_AES, 0, 73, 0},   {UICRYPT_MODE_AES, 1, 73, 16},  {UICRYPT_MODE_AES, 63, 73, 64},
    {UICRYPT_MODE_AES, 64, 73, 0},  {UICRYPT_MODE_AES, 64, 81, 80}, {UICRYPT_MODE_AES, 65, 81, 0},
    {UICRYPT_MODE_NONE, 1, 73, 0},  {UICRYPT_MODE_NONE, 63, 73, 0},
};

TEST_F(StoredPasswordTest, LengthsByModeAgainstLibcrypto) {
    for (const Row& row : kRows) {
        Mode(row.nMode);
        std::string text;
        for (size_t i = 0; i < row.cchText; ++i) {
            text += static_cast<char>('a' + i % 26);
        }
        SCOPED_TRACE(testing::Message()
                     << "mode " << row.nMode << ", " << row.cchText << " bytes in " << row.cbField);
        Bytes field;
        INT cb = Encipher(text, row.cbField, &field);
        ASSERT_EQ(cb, row.nExpected);
        if (cb == 0) {
            EXPECT_EQ(field, Bytes(static_cast<size_t>(row.cbField), 0)); // nothing clear left
            continue;
        }
        Bytes expected = row.nMode == UICRYPT_MODE_DES ? RefDes(text) : RefAes(text);
        EXPECT_EQ(crypttest::Hex(Bytes(field.begin(), field.begin() + cb)), crypttest::Hex(expected));
        EXPECT_EQ(Bytes(field.begin() + cb, field.end()), Bytes(field.size() - static_cast<size_t>(cb), 0));
        EXPECT_EQ(Decipher(field, cb), text);
    }
}

TEST_F(StoredPasswordTest, PlusSignsAndCodePage) {
    Mode(UICRYPT_MODE_DES);
    Bytes field;
    EXPECT_EQ(Encipher("s3+cret", 73, &field), 72);
    EXPECT_EQ(Decipher(field, 72), "s3+cret");     // an inner '+' is kept
    EXPECT_EQ(Encipher("secret+", 73, &field), 0); // a trailing one cannot be told from the padding
    EXPECT_EQ(field, Bytes(73, 0));
    EXPECT_EQ(UiCrypt_CheckPassword(u"secret+", 73), UICRYPT_REFUSED_PLUS);
    Mode(UICRYPT_MODE_AES);
    EXPECT_EQ(Encipher("secret+", 73, &field), 16);
    EXPECT_EQ(Decipher(field, 16), "secret+");

    // Typed text: code page 1252 or refused.
    Bytes wide(73, 0xEE);
    INT cb = UiCrypt_EncryptPasswordW(nullptr, u"gr\u00FC\u00DFe\u20AC", wide.data(), 73);
    ASSERT_EQ(cb, 16);
    EXPECT_EQ(Decipher(wide, cb), "gr\xFC\xDF"
                                  "e\x80");
    EXPECT_EQ(UiCrypt_CheckPassword(u"\u0416\u0443\u043A", 73), UICRYPT_REFUSED_CHARSET);
    EXPECT_EQ(UiCrypt_EncryptPasswordW(nullptr, u"pa\u0416ss", wide.data(), 73), 0);
    EXPECT_EQ(wide, Bytes(73, 0));
    std::u16string longText(65, u'x');
    EXPECT_EQ(UiCrypt_CheckPassword(longText.c_str(), 81), UICRYPT_REFUSED_LENGTH);
    EXPECT_EQ(UiCrypt_CheckPassword(longText.substr(1).c_str(), 81), 0);
    EXPECT_EQ(UiCrypt_CheckPassword(longText.substr(1).c_str(), 73), UICRYPT_REFUSED_LENGTH);
    Mode(UICRYPT_MODE_NONE);
    EXPECT_EQ(UiCrypt_CheckPassword(u"secret", 73), UICRYPT_REFUSED_NOCIPHER);
    EXPECT_EQ(UiCrypt_CheckPassword(u"", 73), 0); // nothing to keep
}

TEST_F(StoredPasswordTest, EncryptionKeyOfTheDeviceOptions) {
    Mode(UICRYPT_MODE_AES);
    DEVOPTION dev{};
    EXPECT_TRUE(UiCrypt_StoreEncryptionKey(nullptr, &dev, "phrase", 2));
    EXPECT_EQ(dev.nEncryptionKey, 1);
    ASSERT_EQ(dev.nDevicePasswordLen, 16);
    EXPECT_EQ(crypttest::Hex(dev.byDevicePassword, 16), crypttest::Hex(RefAes("phrase")));
    EXPECT_TRUE(UiCrypt_StoreEncryptionKey(nullptr, &dev, "phrase", 1));
    EXPECT_EQ(dev.nEncryptionKey, 0); // only a user-defined key is used
    std::string tooLong(80, 'p');
    EXPECT_FALSE(UiCrypt_StoreEncryptionKey(nullptr, &dev, tooLong.c_str(), 2));
    EXPECT_EQ(dev.nDevicePasswordLen, 0);
    EXPECT_EQ(dev.nEncryptionKey, 0);
    EXPECT_EQ(Bytes(dev.byDevicePassword, dev.byDevicePassword + 73), Bytes(73, 0));
    Mode(UICRYPT_MODE_NONE);
    EXPECT_FALSE(UiCrypt_StoreEncryptionKey(nullptr, &dev, "phrase", 2));
    EXPECT_EQ(dev.nDevicePasswordLen, 0);
}

// Middle-server input values: the AES form the job header deciphers (UiCrypt_DecryptPasswordAes), in the
// record's part sizes (17, 33 and 401 bytes). With the DES passwords of mode 1 the values take the key
// table's AES key of the default id; in mode 2 the printer's derived key or the key file's fallback text,
// which this key file and a printerless call lack, so nothing is kept; nor without a cipher (mode 0).
TEST_F(StoredPasswordTest, MiddleServerValuesTakeTheFormTheJobHeaderDeciphers) {
    struct Case {
        INT nMode;
        size_t cchText;
        INT cbField;
        INT nExpected;
    };
    for (Case c : {Case{UICRYPT_MODE_DES, 1, 17, 16}, Case{UICRYPT_MODE_DES, 15, 17, 16},
                   Case{UICRYPT_MODE_DES, 16, 17, 0}, Case{UICRYPT_MODE_DES, 31, 33, 32},
                   Case{UICRYPT_MODE_DES, 32, 33, 0}, Case{UICRYPT_MODE_DES, 399, 401, 400},
                   Case{UICRYPT_MODE_DES, 0, 17, 0}, Case{UICRYPT_MODE_AES, 5, 17, 0},
                   Case{UICRYPT_MODE_NONE, 5, 17, 0}}) {
        SCOPED_TRACE(testing::Message() << "mode " << c.nMode << ", " << c.cchText << " in " << c.cbField);
        Mode(c.nMode);
        std::string text;
        for (size_t i = 0; i < c.cchText; ++i)
            text += static_cast<char>('0' + i % 10);
        Bytes field(static_cast<size_t>(c.cbField), 0);
        std::memcpy(field.data(), text.data(), std::min(text.size(), field.size()));
        INT cb = UiCrypt_EncryptValueAes(nullptr, field.data(), c.cbField);
        ASSERT_EQ(cb, c.nExpected);
        if (cb == 0) {
            EXPECT_EQ(field, Bytes(static_cast<size_t>(c.cbField), 0)); // nothing clear left
            continue;
        }
        Bytes expected =
            crypttest::RefDerivedAesEncrypt(crypttest::FixtureAesMaterial(7, 5), crypttest::FromText(text));
        EXPECT_EQ(crypttest::Hex(Bytes(field.begin(), field.begin() + cb)), crypttest::Hex(expected));
        INT n = UiCrypt_DecryptPasswordAes(nullptr, reinterpret_cast<CHAR*>(field.data()), cb, c.cbField);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(field.data()), static_cast<size_t>(n)), text);
    }
}

} // namespace
