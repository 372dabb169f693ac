// DES: the block cipher against the published known-answer vectors and libcrypto; the table-keyed ECB
// operations with their padding and unpadding rules.
#include "crypt_test_util.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <thread>

using namespace crypttest;

namespace {

// Splits 8 key bytes into the form CryptDesSetKey takes: one INT32 for each hex digit, high half
// first. The byte 0x6E becomes 6 and 14.
std::array<INT32, 16> Nibbles(const Bytes& key) {
    std::array<INT32, 16> n{};
    for (int i = 0; i < 8; i++) {
        n[2 * i] = key[i] >> 4;
        n[2 * i + 1] = key[i] & 15;
    }
    return n;
}

// Hex strings; plain and cipher must be lower case because they are compared with the output of
// Hex.
struct KnownAnswer {
    const char* key;
    const char* plain;
    const char* cipher;
};

// SP 800-17 (variable plaintext, variable key and S-box tests) and the ECB example of FIPS 81.
const KnownAnswer kKnownAnswers[] = {
    {"0101010101010101", "8000000000000000", "95f8a5e5dd31d900"},
    {"0101010101010101", "4000000000000000", "dd7f121ca5015619"},
    {"0101010101010101", "2000000000000000", "2e8653104f3834ea"},
    {"0101010101010101", "0000000000000001", "166b40b44aba4bd6"},
    {"8001010101010101", "0000000000000000", "95a8d72813daa94d"},
    {"4001010101010101", "0000000000000000", "0eec1487dd8c26d5"},
    {"0101010101010180", "0000000000000000", "9cc62df43b6eed74"},
    {"7ca110454a1a6e57", "01a1d6d039776742", "690f5b0d9a26939b"},
    {"0131d9619dc1376e", "5cd54ca83def57da", "7a389d10354bd271"},
    {"07a1133e4a0b2686", "0248d43806f67172", "868ebb51cab4599a"},
    {"0123456789abcdef", "4e6f772069732074", "3fa40e8a984d4815"},
    {"0123456789abcdef", "68652074696d6520", "6a271787ab8883f9"},
    {"0123456789abcdef", "666f7220616c6c20", "893d51ec4b563b53"},
};

TEST(DesBlockTest, KnownAnswersInBothDirections) {
    for (const auto& v : kKnownAnswers) {
        auto nibbles = Nibbles(FromHex(v.key));
        Bytes block = FromHex(v.plain);
        // The schedule is kept for the calling thread, and CryptDesBlock uses the one set last.
        // The key must therefore be set again before the direction changes.
        ASSERT_TRUE(CryptDesSetKey(nibbles.data(), CRYPT_DES_ENCIPHER));
        ASSERT_TRUE(CryptDesBlock(block.data()));
        EXPECT_EQ(Hex(block), v.cipher) << v.key << " " << v.plain;
        ASSERT_TRUE(CryptDesSetKey(nibbles.data(), CRYPT_DES_DECIPHER));
        // The block still holds the cipher text from the step above, so this turns it back into
        // the plain text.
        ASSERT_TRUE(CryptDesBlock(block.data()));
        EXPECT_EQ(Hex(block), v.plain);
    }
}

TEST(DesBlockTest, RandomKeysAndBlocksMatchTheReference) {
    std::mt19937 rng(99);
    for (int round = 0; round < 300; round++) {
        Bytes key(8), block(8);
        for (auto& b : key)
            b = static_cast<BYTE>(rng());
        for (auto& b : block)
            b = static_cast<BYTE>(rng());
        auto nibbles = Nibbles(key);
        // Left uninitialised on purpose of the test: CryptDesSetKeyEx has to fill all that
        // CryptDesBlockEx reads, and the schedule kept for the thread plays no part.
        DESKEYSCHEDULE schedule;
        ASSERT_TRUE(CryptDesSetKeyEx(&schedule, nibbles.data(), CRYPT_DES_ENCIPHER));
        Bytes out = block;
        CryptDesBlockEx(&schedule, out.data());
        ASSERT_EQ(Hex(out), Hex(RefDesEcb(key, block, true))) << Hex(key) << " " << Hex(block);
    }
}

TEST(DesBlockTest, BadKeysAndAMissingScheduleAreRefused) {
    std::array<INT32, 16> nibbles{};
    // A key digit must lie between 0 and 15; 16 and -1 are the nearest values outside.
    nibbles[3] = 16;
    EXPECT_FALSE(CryptDesSetKey(nibbles.data(), CRYPT_DES_ENCIPHER));
    nibbles[3] = -1;
    EXPECT_FALSE(CryptDesSetKey(nibbles.data(), CRYPT_DES_ENCIPHER));
    // The key is valid again, so the refusal below can only come from the direction value 2.
    nibbles[3] = 1;
    EXPECT_FALSE(CryptDesSetKey(nibbles.data(), 2));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // A thread that never set a key has no schedule.
    std::thread([] {
        BYTE block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        EXPECT_FALSE(CryptDesBlock(block));
        EXPECT_EQ(block[0], 1);
    }).join();
}

class DesTableTest : public KeyedTest {};

// A buffer of exactly n bytes, so that any access outside it is caught.
std::unique_ptr<BYTE[]> Exact(const Bytes& b, size_t n) {
    // make_unique zeroes the array, so bytes past the end of b are 0. b must not be longer than n,
    // or the copy would run over.
    auto p = std::make_unique<BYTE[]>(n);
    std::copy(b.begin(), b.end(), p.get());
    return p;
}

TEST_F(DesTableTest, PaddingAndLengthsFollowTheRule) {
    struct Case {
        INT32 len;
        INT32 pad;
        INT32 outLen;
    };
    const Bytes key = FixtureDesKey(7, 9);
    for (Case c : {Case{0, 1, 8}, Case{5, 1, 8}, Case{8, 1, 16}, Case{13, 1, 16}, Case{16, 1, 24},
                   Case{13, 0, 13}, Case{16, 0, 16}, Case{3, 0, 3}}) {
        Bytes text(c.len);
        for (INT32 i = 0; i < c.len; i++)
            text[i] = static_cast<BYTE>(0x30 + i);
        // Padding adds 1 to 8 bytes, so len + 8 is enough in each case. For whole blocks it is
        // used to the last byte: 16 grows to 24.
        INT32 room = c.pad == 1 ? c.len + 8 : c.len;
        auto buf = Exact(text, room);
        INT32 out = -1;
        ASSERT_TRUE(CryptDesEncrypt(buf.get(), c.len, c.pad, &out, 7, 9));
        EXPECT_EQ(out, c.outLen) << c.len;
        // What the reference enciphers: the text, padded with bytes of the pad value when asked.
        Bytes expectPlain = text;
        // Here a pad byte holds the count itself, not the count less one as in the AES calls: 13
        // bytes get three bytes of 3, and 16 get eight of 8.
        if (c.pad == 1)
            expectPlain.insert(expectPlain.end(), 8 - c.len % 8, static_cast<BYTE>(8 - c.len % 8));
        Bytes expect = RefDesEcb(key, expectPlain, true);
        // Without padding a trailing part block stays as it was.
        std::copy(expectPlain.begin() + expectPlain.size() / 8 * 8, expectPlain.end(),
                  expect.begin() + expectPlain.size() / 8 * 8);
        // The reported length sets how much is turned into hex, so a wrong length fails here as
        // well as in the check above.
        EXPECT_EQ(Hex(buf.get(), out), Hex(expect)) << c.len << "/" << c.pad;
    }
}

// CryptDesDecrypt has no out length; the text's end is marked inside the buffer. A caller that
// needs a length must look for the NUL.
TEST_F(DesTableTest, DecipherEndsTheTextAtTheFirstPadByte) {
    const Bytes key = FixtureDesKey(8, 0);
    // The 8-byte cipher text of a 5-byte text (pad value 3) gets a NUL at byte 5.
    Bytes cipher = RefDesEcb(key, FromHex("4142434445030303"), true);
    auto buf = Exact(cipher, 8);
    ASSERT_TRUE(CryptDesDecrypt(buf.get(), 8, 1, 8, 0));
    // Only the first pad byte is replaced. The other two keep the value 3, so the bytes after the
    // NUL are not cleared.
    EXPECT_EQ(Hex(buf.get(), 8), "4142434445000303");

    // The password cipher's round trip: 64 bytes padded with '+' become 72; deciphering puts a NUL at 64.
    Bytes text(64, '+');
    std::copy_n("secret", 6, text.begin());
    auto round = Exact(text, 72);
    INT32 out = 0;
    ASSERT_TRUE(CryptDesEncrypt(round.get(), 64, 1, &out, 8, 0));
    ASSERT_EQ(out, 72);
    ASSERT_TRUE(CryptDesDecrypt(round.get(), 72, 1, 8, 0));
    EXPECT_EQ(Bytes(round.get(), round.get() + 64), text);
    // The text was already whole blocks, so a full block of eight 8s was added, and only its first
    // byte becomes NUL.
    EXPECT_EQ(Hex(round.get() + 64, 8), "0008080808080808");
}

TEST_F(DesTableTest, LastBytesOutsideOneToEightCutNothing) {
    const Bytes key = FixtureDesKey(8, 0);
    // The last bytes 0, 9 and 255 are no pad counts. The call still succeeds and leaves the
    // deciphered block whole, whereas the AES call fails on padding that does not fit.
    for (const char* plain : {"4142434445464700", "4142434445464709", "41424344454647ff"}) {
        auto buf = Exact(RefDesEcb(key, FromHex(plain), true), 8);
        ASSERT_TRUE(CryptDesDecrypt(buf.get(), 8, 1, 8, 0));
        EXPECT_EQ(Hex(buf.get(), 8), plain);
    }
    // Pad flag 0 never cuts; a trailing part block stays.
    Bytes two = RefDesEcb(key, FromHex("41424344454601020304"), true);
    // The reference leaves bytes 8 and 9 as zeros, and they are set to marks of their own to show
    // that they survive. The block's last plain byte is 2, so with pad flag 1 a NUL would have
    // gone to byte 6.
    two.resize(10);
    two[8] = 0xAA;
    two[9] = 0xBB;
    auto buf = Exact(two, 10);
    ASSERT_TRUE(CryptDesDecrypt(buf.get(), 10, 0, 8, 0));
    EXPECT_EQ(Hex(buf.get(), 10), "4142434445460102aabb");
}

TEST_F(DesTableTest, ShortOrBadLengthsAreRefusedUntouched) {
    // Less than one block is refused, and the buffer of 8 bytes shows that nothing was written
    // even for the length 7.
    for (INT32 len : {0, 1, 7}) {
        Bytes buf(8, 0x77);
        EXPECT_FALSE(CryptDesDecrypt(buf.data(), len, 1, 8, 0)) << len;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
        EXPECT_EQ(buf, Bytes(8, 0x77));
    }
    Bytes buf(16, 0x77);
    INT32 out = 5;
    EXPECT_FALSE(CryptDesEncrypt(buf.data(), -1, 1, &out, 8, 0));
    // The refused call sets the length to 0 instead of leaving the old 5, so a caller that ignores
    // the result has no stale length.
    EXPECT_EQ(out, 0);
    // INT32_MAX - 7 is 2147483640, a multiple of 8. A full block of padding would bring it to
    // 2147483648, one more than an INT32 holds.
    EXPECT_FALSE(CryptDesEncrypt(buf.data(), INT32_MAX - 7, 1, &out, 8, 0));
    EXPECT_FALSE(CryptDesDecrypt(buf.data(), -8, 1, 8, 0));
    EXPECT_EQ(buf, Bytes(16, 0x77));
}

} // namespace
