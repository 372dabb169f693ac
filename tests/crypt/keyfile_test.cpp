// The key file: the key selection rule, a missing or malformed file (ciphering off), where the file is
// looked for, and the shipped file.
#include "crypt_test_util.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

using namespace crypttest;

namespace {

// One query and the row it must lead to. The AES and DES tests share these entries, so both
// fixture tables must carry the same pairs in the same order.
struct Selection {
    INT32 keyId, modelId;   // asked
    INT32 rowKey, rowModel; // the fixture row that must be chosen
};

// The rule has three steps: a model id other than 0 needs an exact pair, model id 0 takes the
// first row of the key id, and whatever finds no row gets the terminating one, written (-1, 0).
const Selection kSelections[] = {
    {7, 0, 7, 5}, // model 0 takes the first row of the key id, not the later row with model id 0
    {7, 5, 7, 5},   {7, 9, 7, 9},   {8, 0, 8, 0},  {12, 0, 12, 3}, // model 0 needs no row of model 0
    {12, 3, 12, 3}, {7, 4, -1, 0},  // a known key id with a model id that its rows lack: the terminating row
    {12, 5, -1, 0}, {99, 0, -1, 0}, // an unknown key id: the terminating row
    {99, 5, -1, 0}, {-1, 0, -1, 0}, {8, 9, -1, 0},
};

class KeySelectionTest : public KeyedTest {};

TEST_F(KeySelectionTest, AesKeyStringsFollowTheRule) {
    for (const auto& s : kSelections) {
        const CHAR* key = CryptAesGetKeyString(s.keyId, s.modelId);
        ASSERT_NE(key, nullptr);
        // The string is read by its fixed length of 20, so the test does not depend on a NUL after
        // it.
        EXPECT_EQ(std::string(key, 20), FixtureAesRowString(s.rowKey, s.rowModel))
            << s.keyId << "/" << s.modelId;
    }
}

TEST_F(KeySelectionTest, DesKeysFollowTheRuleInTheFilesByteOrder) {
    const Bytes block = FromHex("0123456789abcdef");
    for (const auto& s : kSelections) {
        Bytes buf = block;
        buf.resize(16);
        INT32 out = 0;
        // Which DES row was chosen is seen only through the cipher text, so a wrong row and a
        // wrong byte order both fail the comparison. Pad flag 0 keeps the output to the one block.
        ASSERT_TRUE(CryptDesEncrypt(buf.data(), 8, 0, &out, s.keyId, s.modelId));
        EXPECT_EQ(Hex(buf.data(), 8), Hex(RefDesEcb(FixtureDesKey(s.rowKey, s.rowModel), block, true)))
            << s.keyId << "/" << s.modelId;
    }
}

// Writes a key file into the machine's temporary folder and returns its path.
std::u16string WriteKeyFile(testkit::ScopedMachine& machine, const std::string& text) {
    // The name is the same on each call, so a later text replaces the earlier file.
    std::string host = machine.Root() + "/keys.key";
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the path is returned. Binary mode keeps line ends as the test wrote them.
    std::ofstream(host, std::ios::binary) << text;
    return testkit::WinPath(host);
}

std::string FixtureText() {
    return testkit::ReadHostFile(FixtureHostPath());
}

// Changes the first occurrence only. It throws when the text is not found, since a changed fixture
// would otherwise leave a malformed case well formed without notice.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    if (at == std::string::npos)
        throw std::runtime_error("fixture text not found: " + from);
    return text.replace(at, from.size(), to);
}

// Ciphering is off: nothing is enciphered, the buffers stay as they were and the out lengths are 0.
void ExpectCipheringOff(DWORD reason) {
    // Asking for the status comes first, so the reason is checked before any cipher call can have
    // an effect on it.
    EXPECT_EQ(CryptKeysStatus(), reason);
    Bytes buf(32, 'k');
    INT32 out = 77;
    EXPECT_FALSE(CryptDesEncrypt(buf.data(), 8, 1, &out, 8, 0));
    EXPECT_EQ(GetLastError(), reason);
    EXPECT_EQ(out, 0);
    out = 77;
    // The buffer doubles as the key argument. Its content does not matter, because key id 8 needs
    // the table and the call fails without one.
    EXPECT_FALSE(CryptAesEncrypt(buf.data(), 8, 0, buf.data(), &out, 8, 0));
    EXPECT_EQ(out, 0);
    EXPECT_FALSE(CryptDesDecrypt(buf.data(), 16, 1, 8, 0));
    EXPECT_FALSE(CryptAesDecrypt(buf.data(), 16, buf.data(), &out, 8, 0));
    // This check must stay ahead of the key id 0 call at the end, which does change the buffer.
    EXPECT_EQ(buf, Bytes(32, 'k'));
    EXPECT_EQ(CryptAesGetKeyString(8, 0), nullptr);
    BYTE dest[20] = {};
    // Scrambling needs the table from the key file too, so it fails even though both pointers are
    // valid.
    EXPECT_FALSE(CryptAesPermuteKey(dest, buf.data()));
    // Key id 0 with the caller's key needs no table.
    Bytes callerKey(20, 1);
    EXPECT_TRUE(CryptAesEncrypt(buf.data(), 8, 0, callerKey.data(), &out, 0, 0));
    // 8 bytes are padded to one block of 16, which shows that the call really enciphered.
    EXPECT_EQ(out, 16);
}

// Loads no keys itself, unlike KeyedTest, because each test here brings about its own load or
// failure.
class KeyFileTest : public testkit::MachineTest {
protected:
    void TearDown() override {
        // The loaded tables or the failure reason would otherwise carry over into the next test of
        // the same process.
        CryptKeysUnload();
        MachineTest::TearDown();
    }
};

TEST_F(KeyFileTest, AMissingFileTurnsCipheringOff) {
    std::u16string missing = testkit::WinPath(Machine().Root() + "/no-such.key");
    EXPECT_FALSE(CryptKeysLoadFile(missing.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    ExpectCipheringOff(ERROR_FILE_NOT_FOUND);
}

TEST_F(KeyFileTest, MalformedFilesTurnCipheringOff) {
    const std::string good = FixtureText();
    std::string many = "[DesKeyTable]\n";
    // The 257 rows have distinct key ids, and the terminating row and byte order added below are
    // in place, so the number of rows is the only thing wrong.
    for (int i = 0; i < 257; i++)
        many += "Row = " + std::to_string(i) + ", 0, 0011223344556677\n";
    many += "Row = -1, 0, 0011223344556677\nByteOrder = 0 1 2 3 4 5 6 7\n";
    // Runs from the heading to the end of the text, so it relies on the AES section coming after
    // the DES one in the fixture.
    const std::string aesPart = good.substr(good.find("[AesKeyTable]"));
    // Nearly all cases alter one detail of the good text, so the refusal can be traced to it.
    // "number too large" is 2^32 + 8: cut to 32 bits it would read as the valid key id 8. "key id
    // apart" puts a row of key id 7 after one of 8, as the rows of a key id must stand together.
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"no AES table", good.substr(0, good.find("[AesKeyTable]"))},
        {"no DES table", aesPart},
        {"two DES tables", good + good.substr(0, good.find("#"))},
        {"no terminating row", Replace(good, "Row = -1, 0, 9D404CE94F804142\n", "")},
        {"terminating row not last",
         Replace(good, "Row = -1, 0, 9D404CE94F804142\n",
                 "Row = -1, 0, 9D404CE94F804142\nRow = 20, 0, 9D404CE94F804142\n")},
        {"only the terminating row",
         "[DesKeyTable]\nRow = -1, 0, 0011223344556677\nByteOrder = 0 1 2 3 4 5 6 7\n" + aesPart},
        {"too many rows", many + aesPart},
        {"short key", Replace(good, "7BA6BAC2C5C831EC", "7BA6BAC2C5C831E")},
        {"no hex key", Replace(good, "7BA6BAC2C5C831EC", "7BT2MJM3A0H906HV")},
        {"short string", Replace(good, "\"2Bo-iLTMH&fbky/aPq74\"", "\"2Bo-iLTMH&fbky/aPq7\"")},
        {"unquoted string", Replace(good, "\"2Bo-iLTMH&fbky/aPq74\"", "2Bo-iLTMH&fbky/aPq74")},
        {"quote in string", Replace(good, "\"2Bo-iLTMH&fbky/aPq74\"", "\"2Bo-iLTMH\"fbky/aPq74\"")},
        {"extra field", Replace(good, "7BA6BAC2C5C831EC", "7BA6BAC2C5C831EC, 1")},
        {"repeated byte order entry",
         Replace(good, "ByteOrder = 6 3 1 4 2 5 0 7", "ByteOrder = 6 3 1 4 2 5 0 6")},
        {"short byte order", Replace(good, "ByteOrder = 6 3 1 4 2 5 0 7", "ByteOrder = 6 3 1 4 2 5 0")},
        {"no byte order", Replace(good, "ByteOrder = 6 3 1 4 2 5 0 7", "")},
        {"scramble out of range", Replace(good, "Scramble = 19 ", "Scramble = 20 ")},
        {"no scramble", Replace(good, "Scramble = ", "; ")},
        {"unknown name", Replace(good, "ByteOrder =", "Order =")},
        {"line without value", Replace(good, "ByteOrder = 6 3 1 4 2 5 0 7", "ByteOrder 6 3 1 4 2 5 0 7")},
        {"key id apart", Replace(good, "Row = 8, 0, 7BA6BAC2C5C831EC",
                                 "Row = 8, 0, 7BA6BAC2C5C831EC\nRow = 7, 1, 7BA6BAC2C5C831EC")},
        {"pair twice", Replace(good, "Row = 7, 9, D779F19E919B764F",
                               "Row = 7, 9, D779F19E919B764F\nRow = 7, 9, D779F19E919B764F")},
        {"key id below -1", Replace(good, "Row = 8, 0, 7BA6", "Row = -2, 0, 7BA6")},
        {"negative model id", Replace(good, "Row = 8, 0, 7BA6", "Row = 8, -1, 7BA6")},
        {"number too large", Replace(good, "Row = 8, 0, 7BA6", "Row = 4294967304, 0, 7BA6")},
        {"not a number", Replace(good, "Row = 8, 0, 7BA6", "Row = 8x, 0, 7BA6")},
        {"control character", Replace(good, "Row = 8, 0, 7BA6", "Row = 8,\x01 0, 7BA6")},
        {"unclosed section", Replace(good, "[AesKeyTable]", "[AesKeyTable")},
    };
    for (const auto& [name, text] : cases) {
        // Adds the case name to each failure message, including those raised inside
        // ExpectCipheringOff.
        SCOPED_TRACE(name);
        std::u16string path = WriteKeyFile(Machine(), text);
        EXPECT_FALSE(CryptKeysLoadFile(path.c_str()));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
        ExpectCipheringOff(ERROR_INVALID_DATA);
    }
}

TEST_F(KeyFileTest, LineEndsCaseAndBlanksDoNotMatter) {
    std::string text = FixtureText();
    // Stepping by 2 passes over the inserted pair. A step of 1 would find the same line feed again
    // and the loop would not end.
    for (size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2)
        text.replace(at, 1, "\r\n");
    text = Replace(text, "[DesKeyTable]", "  [ deskeytable ]  ");
    // Mixes a leading tab, a lower-case name, uneven blanks and lower-case hex digits in one row,
    // whose values remain those of row (8, 0).
    text = Replace(text, "Row = 8, 0, 7BA6BAC2C5C831EC", "\trow=8 ,0,   7ba6bac2c5c831ec  ");
    std::u16string path = WriteKeyFile(Machine(), text);
    ASSERT_TRUE(CryptKeysLoadFile(path.c_str())) << GetLastError();
    Bytes block = FromHex("0123456789abcdef");
    INT32 out = 0;
    // Enciphering with the altered row shows that its values were read correctly, not merely that
    // the file was accepted.
    ASSERT_TRUE(CryptDesEncrypt(block.data(), 8, 0, &out, 8, 0));
    EXPECT_EQ(Hex(block), Hex(RefDesEcb(FixtureDesKey(8, 0), FromHex("0123456789abcdef"), true)));
}

TEST_F(KeyFileTest, AGoodFileAfterABadOneTurnsCipheringOn) {
    // A section heading alone is no complete key file, so this load fails and the one after it has
    // to recover.
    std::u16string bad = WriteKeyFile(Machine(), "[DesKeyTable]\n");
    EXPECT_FALSE(CryptKeysLoadFile(bad.c_str()));
    // Pointers handed out before a reload stay readable.
    ASSERT_TRUE(CryptKeysLoadFile(FixturePath().c_str()));
    const CHAR* before = CryptAesGetKeyString(8, 0);
    ASSERT_TRUE(CryptKeysLoadFile(FixturePath().c_str()));
    // before is read only after the second load, so it fails if a reload frees or overwrites the
    // table that the pointer leads into.
    EXPECT_EQ(std::string(before, 20), FixtureAesRowString(8, 0));
    EXPECT_EQ(CryptKeysStatus(), static_cast<DWORD>(ERROR_SUCCESS));
}

TEST_F(KeyFileTest, WithoutModuleOrFileCipheringIsOff) {
    // This program is not one of the driver's modules and named no key file.
    ExpectCipheringOff(ERROR_MOD_NOT_FOUND);
}

TEST_F(KeyFileTest, TheKeyFileBesideTheLoadedModuleIsRead) {
    // The module that this variant belongs to lies in the driver directory, with the shipped key file.
    std::u16string module = testkit::WinPath(testkit::DriverDir() + "/WDRX7T_U.DLL");
    HMODULE h = LoadLibraryW(module.c_str());
    ASSERT_NE(h, nullptr) << GetLastError();
    // CryptKeysLoadFile was not called: the status query itself looks for the file and loads it.
    EXPECT_EQ(CryptKeysStatus(), static_cast<DWORD>(ERROR_SUCCESS));
    // Dropping the tables makes the next query search anew; otherwise the shipped keys would still
    // answer for the second module below.
    CryptKeysUnload();
    FreeLibrary(h);
    // A module named explicitly, in a folder without key file.
    std::string dir = Machine().Root() + "/nokeys";
    std::filesystem::create_directories(dir);
    // Only the DLL is copied, so the folder has a module but no key file yet.
    ASSERT_TRUE(testkit::CopyHostFile(testkit::TestLibDir() + "/CRYPT_U.DLL", dir + "/CRYPT_U.DLL"));
    h = LoadLibraryW(testkit::WinPath(dir + "/CRYPT_U.DLL").c_str());
    ASSERT_NE(h, nullptr) << GetLastError();
    // From here on the search goes by the folder of this module.
    CryptKeysSetModule(h);
    EXPECT_EQ(CryptKeysStatus(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    ASSERT_TRUE(testkit::CopyHostFile(FixtureHostPath(), dir + "/WDRX7T_K.KEY"));
    // No call asks for a reload between the two queries, so a file found missing is looked for
    // again and not remembered as missing.
    EXPECT_EQ(CryptKeysStatus(), static_cast<DWORD>(ERROR_SUCCESS));
    // The row is the fixture's, which shows that the copy beside the named module was the file
    // read.
    EXPECT_EQ(std::string(CryptAesGetKeyString(8, 0), 20), FixtureAesRowString(8, 0));
    CryptKeysUnload();
    FreeLibrary(h);
}

TEST_F(KeyFileTest, TheShippedFileIsWellFormedAndRoundTrips) {
    std::u16string shipped = testkit::WinPath(testkit::DriverDir() + "/WDRX7T_K.KEY");
    ASSERT_TRUE(CryptKeysLoadFile(shipped.c_str())) << GetLastError();
    // The key ids that the description's encryption settings default to.
    for (INT32 keyId : {1, 2, 3}) {
        // 64 bytes of text and a full block of padding take 72 bytes, so 80 leaves room.
        Bytes buf(80, 0);
        std::copy_n("password", 8, buf.begin());
        INT32 out = 0;
        ASSERT_TRUE(CryptDesEncrypt(buf.data(), 64, 1, &out, keyId, 0));
        EXPECT_NE(std::string(buf.begin(), buf.begin() + 8), "password");
        // out is 72 here, the padded length, which is what deciphering has to be given.
        ASSERT_TRUE(CryptDesDecrypt(buf.data(), out, 1, keyId, 0));
        // The text was filled with zeros after the 8 letters, so the string ends there.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buf.data())), "password");
        Bytes key(20, 0);
        ASSERT_TRUE(CryptAesEncrypt(buf.data(), 8, 0, key.data(), &out, keyId, 0));
        // out is both the length passed in and the place for the result. The length goes by value,
        // so the call gets 16 and then stores 8.
        ASSERT_TRUE(CryptAesDecrypt(buf.data(), out, key.data(), &out, keyId, 0));
        EXPECT_EQ(out, 8);
        // Deciphering zeroes the AES padding, which again ends the string after 8 letters.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buf.data())), "password");
    }
}

} // namespace
