// Enciphered password fields against libcrypto: DES-ECB of the '+'-padded 64 bytes, AES-256-CBC with the key
// and IV from SHA-256 of the key material; the key selection by controller family; the stored device pass
// phrase; and every way a field that asks for a cipher fails its line instead of going out in clear.
#include <atomic>
#include <cstring>
#include <thread>
#include <fstream>

#include <drvcrypt.h>
#include <uicrypt.h>
#include <uidata.h>

#include "crypt_test_util.h"
#include "pjl_fixture.h"
#include "render/description.h"

using namespace pjltest;
using testkit::WinPath;

namespace {

// The references of the cipher tests (libcrypto), as the line writes them: upper-case hexadecimal digits.
std::string Upper(std::string s) {
    for (char& c : s) {
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    }
    return s;
}

// AES-256-CBC of the driver's padding under 20 bytes of key material.
std::string RefAesField(const std::string& material, const std::string& text) {
    crypttest::Bytes m(material.begin(), material.end());
    m.resize(20, 0);
    return Upper(crypttest::Hex(crypttest::RefDerivedAesEncrypt(m, crypttest::FromText(text))));
}

// DES-ECB of the text padded with '+' to 64 bytes and one block of padding.
std::string RefDesField(const std::string& key16hex, const std::string& text) {
    crypttest::Bytes data = crypttest::FromText(text);
    data.resize(64, '+');
    data.insert(data.end(), 8, 8);
    return Upper(crypttest::Hex(crypttest::RefDesEcb(crypttest::FromHex(key16hex), data, true)));
}

class CryptTest : public PjlTest {
protected:
    void SetUp() override {
        PjlTest::SetUp();
        LoadDescription();
        cmn_ = RdGetCmnDevCap();
        ASSERT_NE(cmn_, nullptr);
        ASSERT_EQ(cmn_->byDevInfo_MachineEncryption, PJL_CRYPT_AES);
    }
    void SetJobName(const std::string& s) {
        memset(Oem().szJobName, 0, sizeof(Oem().szJobName));
        for (size_t i = 0; i < s.size(); ++i) {
            Oem().szJobName[i] = static_cast<WCHAR>(static_cast<unsigned char>(s[i]));
        }
    }
    std::string Field(const std::string& text, const char* length, const char* cipher,
                      INT* pResult = nullptr) {
        SetJobName(text);
        ClearOutput();
        std::string tmpl = std::string("\"%s{(JobNameCustom),") + length + ",," + cipher + "}\"";
        INT r = PjlWriteCommandLine(pdev_, tmpl.c_str());
        if (pResult != nullptr) {
            *pResult = r;
        }
        return Output();
    }
    // The controller value of the first machine group.
    void SetController(const char* name) {
        CMNDCMACHINEINFO& group = cmn_->pMachineInfo[0];
        for (DWORD k = 0; group.pItems[k].szName[0] != 0; ++k) {
            if (strcmp(group.pItems[k].szName, "EncryptionKey") == 0) {
                strcpy(group.pItems[k].szValue, name);
            }
        }
    }
    PCMNDCDATA cmn_ = nullptr;
};

TEST_F(CryptTest, DesFieldsAreTheCipherOfThePaddedText) {
    cmn_->byDevInfo_MachineEncryption = PJL_CRYPT_DES;
    // The machine Q8450N belongs to the controller family QX8400: DES row (3, 7) of the test keys.
    std::string empty = Field("", "160", "DES");
    EXPECT_EQ(empty.size(), 144u);
    EXPECT_EQ(empty, RefDesField("133457799BBCDFF1", ""));
    EXPECT_EQ(Field("pa+ss", "160", "des"), RefDesField("133457799BBCDFF1", "pa+ss"));
    EXPECT_EQ(Field(std::string(64, 'p'), "160", "DES").size(), 144u);
}

TEST_F(CryptTest, AesFieldsAreTheCbcCipherUnderDigestsOfTheKeyMaterial) {
    // QX8400: the first AES row whose name is a prefix of it, "QX84", is (3, 7).
    std::string field = Field("0123456789abcdef", "999", "AES");
    EXPECT_EQ(field.size(), 64u);
    EXPECT_EQ(field, RefAesField("TESTKEY-AES-3-7-efgh", "0123456789abcdef"));
    EXPECT_EQ(Field("", "999", "AES"), RefAesField("TESTKEY-AES-3-7-efgh", ""));
    EXPECT_EQ(Field("", "999", "AES").size(), 32u);
}

TEST_F(CryptTest, KeyPairsFollowTheControllerTables) {
    const DEVOPTION& opt = Dev().DevOption;
    const DEVOPTITEM* table = RdGetDeviceOptionTable();
    struct Case {
        const char* controller;
        BOOL des;
        INT keyId, modelId;
    } cases[] = {
        {"QX8400", FALSE, 3, 7}, // "QX84" comes first and is a prefix of the name
        {"qx8400", TRUE, 3, 7},  // letter case does not count
        {"QX72", TRUE, 5, 0},    // the row "QX7" is a prefix of the name
        {"ZZ", FALSE, 5, 0},     // the name is a prefix of the row "ZZ1000"
        {"", FALSE, 3, 7},       // an empty name matches the first row
        {"NOPE", FALSE, 3, 0},   // no row: the PJL key defaults (the key file's default key id)
    };
    for (const Case& c : cases) {
        SetController(c.controller);
        INT keyId = -1, modelId = -1;
        (c.des ? PjlSelectDesKey : PjlSelectAesKey)(&opt, table, &keyId, &modelId);
        EXPECT_EQ(keyId, c.keyId) << c.controller;
        EXPECT_EQ(modelId, c.modelId) << c.controller;
    }
    // Without an "OpMachine" option, or without options, the defaults stay.
    DEVOPTITEM none[1] = {};
    INT keyId = -1, modelId = -1;
    PjlSelectAesKey(&opt, none, &keyId, &modelId);
    EXPECT_EQ(keyId, 3);
    PjlSelectAesKey(nullptr, table, &keyId, &modelId);
    EXPECT_EQ(keyId, 3);
}

TEST_F(CryptTest, AStoredPassPhraseIsTheKeyMaterialUnderKeyIdZero) {
    UICRYPTSETTINGS ui;
    UiCrypt_GetSettings(&ui);
    ASSERT_EQ(ui.nMode, UICRYPT_MODE_AES);
    std::string phrase = "device-pass-phrase-2026";
    CHAR stored[73] = {};
    memcpy(stored, phrase.data(), phrase.size());
    BYTE fallback[20];
    ASSERT_TRUE(CryptKeysGetFallbackKey(fallback));
    INT cb = UiCrypt_EncryptAes(stored, sizeof(stored), fallback, ui.nKeyId, ui.nModelId);
    ASSERT_EQ(cb, 32);
    DEVOPTION& opt = Dev().DevOption;
    opt.nEncryptionKey = 1;
    memcpy(opt.byDevicePassword, stored, sizeof(stored));
    opt.nDevicePasswordLen = static_cast<SHORT>(cb);
    EXPECT_EQ(Field("secret", "999", "AES"), RefAesField(phrase.substr(0, 20), "secret"));
    // A stored value that does not decipher leaves the table's key.
    opt.nDevicePasswordLen = 5;
    EXPECT_EQ(Field("secret", "999", "AES"), RefAesField("TESTKEY-AES-3-7-efgh", "secret"));
}

TEST_F(CryptTest, AFieldThatCannotBeEncipheredFailsItsLine) {
    INT r = 1;
    EXPECT_EQ(Field("0123456789abcdef", "40", "AES", &r), ""); // hexadecimal form longer than Length
    EXPECT_EQ(r, 0);
    cmn_->byDevInfo_MachineEncryption = PJL_CRYPT_DES;
    EXPECT_EQ(Field("short", "100", "DES", &r), ""); // 144 digits do not fit a Length of 100
    EXPECT_EQ(r, 0);
    EXPECT_EQ(Field("short", "50", "DES", &r), ""); // usable length below 72
    EXPECT_EQ(r, 0);
    EXPECT_EQ(Field(std::string(65, 'p'), "160", "DES", &r), ""); // more than 64 bytes
    EXPECT_EQ(r, 0);
    cmn_->byDevInfo_MachineEncryption = PJL_CRYPT_NONE;
    EXPECT_EQ(Field("secret", "160", "AES", &r), ""); // the device has no cipher: never in clear
    EXPECT_EQ(r, 0);
    EXPECT_EQ(Field("secret", "160", "", &r), "secret"); // a field that asks for no cipher
    EXPECT_NE(r, 0);
}

TEST_F(CryptTest, MalformedPjlKeySectionsTurnTheEnciphermentOff) {
    std::ifstream in(testkit::SourceDir() + "/tests/pjl/fixtures/pjl_test_keys.key");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string broken[] = {
        text.substr(0, text.find("[CipherDefaults]")),     // section missing
        text + "[PjlAesControllers]\nRow = \"X\", 1, 0\n", // section twice
        text.substr(0, text.find("DefaultKeyId")) + "DefaultKeyId = 0\nFallbackKey = \"1\"\n",
        text.substr(0, text.find("[PjlDesControllers]")) + "Row = \"" + std::string(40, 'Q') + "\", 1, 0\n" +
            text.substr(text.find("[PjlDesControllers]")),
    };
    for (const std::string& t : broken) {
        std::string path = Folder() + "/broken.key";
        std::ofstream(path, std::ios::binary) << t;
        ASSERT_TRUE(CryptKeysLoadFile(WinPath(path).c_str())); // the cipher tables themselves still load
        EXPECT_FALSE(CryptKeysPjlEnabled());
        INT r = 1;
        EXPECT_EQ(Field("secret", "999", "AES", &r), "");
        EXPECT_EQ(r, 0);
    }
}

TEST_F(CryptTest, TheStringCipherRoundTripsAndKeepsAPlusInside) {
    CHAR text[80] = "a+b+";
    ASSERT_EQ(UiCrypt_EncryptDes(text, sizeof(text), 3, 0), 72);
    EXPECT_EQ(UiCrypt_DecryptDes(text, 72, sizeof(text), 3, 0), 3); // the trailing '+' is padding
    EXPECT_STREQ(text, "a+b");
    CHAR small[71] = "x";
    EXPECT_EQ(UiCrypt_EncryptDes(small, sizeof(small), 3, 0), 0);
    EXPECT_STREQ(small, "x");
    CHAR aes[48] = "0123456789abcdef";
    ASSERT_EQ(UiCrypt_EncryptAes(aes, sizeof(aes), nullptr, 5, 0), 32);
    EXPECT_EQ(UiCrypt_DecryptAes(aes, 32, sizeof(aes), nullptr, 5, 0), 16);
    EXPECT_STREQ(aes, "0123456789abcdef");
    // A value that the user interface stored with its AES string cipher: the fallback key text under key id 0
    // when the printer has no derived key (the description's UI cipher is AES).
    CHAR stored[64] = "interim-input";
    BYTE fallback[20];
    ASSERT_TRUE(CryptKeysGetFallbackKey(fallback));
    ASSERT_EQ(UiCrypt_EncryptAes(stored, sizeof(stored), fallback, 0, 0), 16);
    EXPECT_EQ(UiCrypt_DecryptPasswordAes(nullptr, stored, 16, sizeof(stored)), 13);
    EXPECT_STREQ(stored, "interim-input");
    // Stored lengths that are no cipher text inside the buffer decipher to nothing.
    for (INT bad : {-8, 0, 7, 200}) {
        CHAR buf[80] = "unchanged";
        EXPECT_EQ(UiCrypt_DecryptDes(buf, bad, sizeof(buf), 3, 0), 0) << bad;
        EXPECT_STREQ(buf, "unchanged");
    }
}

TEST_F(CryptTest, TheShippedKeyFileServesTheShippedController) {
    ASSERT_TRUE(CryptKeysLoadFile(WinPath(testkit::DriverDir() + "/WDRX7T_K.KEY").c_str()));
    EXPECT_TRUE(CryptKeysPjlEnabled());
    EXPECT_EQ(CryptKeysPjlDefaultKeyId(), 1);
    INT32 keyId = 0, modelId = -1;
    ASSERT_TRUE(CryptKeysFindPjlController(FALSE, "QX8400", &keyId, &modelId));
    EXPECT_GT(keyId, 0);
    ASSERT_TRUE(CryptKeysFindPjlController(TRUE, "QX8400", &keyId, &modelId));
    EXPECT_GT(keyId, 0);
    // The machine of the shipped description names that controller, so its fields are enciphered.
    std::string field = Field("secret", "160", "AES");
    EXPECT_EQ(field.size(), 32u);
    EXPECT_EQ(field.find_first_not_of("0123456789ABCDEF"), std::string::npos);
}

TEST_F(CryptTest, KeyDefaultsStaySoundWhileOtherContextsLoad) {
    ASSERT_TRUE(PutCommandSource("section PJL_Encryption\n  pair EncKeyID \"5\"\n  pair ModelID \"7\"\n"));
    std::atomic<bool> bad{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int k = 0; k < 20; ++k) {
                RDPDEV* pdev = RdAllocPdev();
                PjlLoadCommandTables(pdev);
                PjlFreeCommandTables(pdev);
                RdFreePdev(pdev);
                INT keyId = 0, modelId = 0;
                PjlGetKeyDefaults(&keyId, &modelId);
                bad = bad || (keyId != 3 && keyId != 5) || (modelId != 0 && modelId != 7);
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_FALSE(bad);
    INT keyId = 0, modelId = 0;
    PjlGetKeyDefaults(&keyId, &modelId);
    EXPECT_EQ(keyId, 5);
    EXPECT_EQ(modelId, 7);
}

TEST_F(CryptTest, TheUiCipherTakesTheKeyFilesDefaultKeyIdWhenTheDescriptionNamesNone) {
    std::string source = Folder() + "/ui.xpds";
    std::ofstream(source) << "xpd description\nsection UI_Encryption\n  pair Encryption \"DES\"\n";
    std::string output = Folder() + "/ui.xpd";
    ASSERT_EQ(system((std::string(PJL_XPDC) + " '" + source + "' -o '" + output + "'").c_str()), 0);
    PXPDFILE file = XpdOpenFile(WinPath(output).c_str());
    ASSERT_NE(file, nullptr);
    UiCrypt_LoadSettings(file);
    XpdCloseFile(file);
    CHAR text[80] = "pw";
    ASSERT_EQ(UiCrypt_EncryptDes(text, sizeof(text), 3, 0), 72); // the test key file's DefaultKeyId
    EXPECT_EQ(UiCrypt_DecryptPassword(nullptr, text, 72, sizeof(text)), 2);
    EXPECT_STREQ(text, "pw");
    UdcResetDescriptionValues();
}

} // namespace
