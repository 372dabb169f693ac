// AES-256-CBC: the block cipher against SP 800-38A and libcrypto; the derived key, padding and unpadding
// against a reference made with libcrypto; damaged cipher text.
#include "crypt_test_util.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

using namespace crypttest;

namespace {

const char* const kSp80038aKey = "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4";
const char* const kSp80038aIv = "000102030405060708090a0b0c0d0e0f";
// Each literal joins two halves into 128 hex digits, that is 64 bytes or four blocks, the length
// that both calls below pass.
const char* const kSp80038aPlain = "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                                   "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
const char* const kSp80038aCipher = "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
                                    "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b";

// Enciphering works in place and deciphering goes to a second buffer, so both ways of passing
// source and destination are covered.
TEST(AesCbcTest, Sp80038aCbcAes256EncryptAndDecrypt) {
    Bytes key = FromHex(kSp80038aKey);
    AESCONTEXT ctx{};
    ASSERT_EQ(CryptAesSetKey(&ctx, key.data(), 32), 0);
    EXPECT_EQ(ctx.nRounds, 14);
    Bytes data = FromHex(kSp80038aPlain);
    Bytes iv = FromHex(kSp80038aIv);
    ASSERT_TRUE(CryptAesCbcEncrypt(&ctx, data.data(), data.data(), 64, iv.data(), CryptAesEncryptBlock));
    EXPECT_EQ(Hex(data), kSp80038aCipher);
    // The vector receives the last chaining value.
    EXPECT_EQ(Hex(iv), "b2eb05e2c39be9fcda6c19078c6a9d1b");

    // One context serves both directions: it is first used to encipher, and its round keys are
    // then converted for CryptAesDecryptBlock. Converting them any earlier would spoil the
    // enciphering above.
    CryptAesInvertKey(&ctx);
    // Enciphering overwrote iv with the last cipher block, so the starting vector has to be set
    // again. Otherwise the first deciphered block would come out wrong.
    iv = FromHex(kSp80038aIv);
    Bytes plain(64);
    ASSERT_TRUE(CryptAesCbcDecrypt(&ctx, plain.data(), data.data(), 64, iv.data(), CryptAesDecryptBlock));
    EXPECT_EQ(Hex(plain), kSp80038aPlain);
}

TEST(AesCbcTest, EveryKeyLengthMatchesTheReference) {
    // A fixed seed gives the same keys and texts on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    for (INT32 keyBytes : {16, 24, 32}) {
        for (int round = 0; round < 20; round++) {
            Bytes key(keyBytes), iv(16), data(48);
            for (auto* b : {&key, &iv, &data})
                for (auto& x : *b)
                    x = static_cast<BYTE>(rng());
            AESCONTEXT ctx{};
            ASSERT_EQ(CryptAesSetKey(&ctx, key.data(), keyBytes), 0);
            // The round count follows from the key length: 16 bytes give 10 rounds, 24 give 12 and
            // 32 give 14.
            EXPECT_EQ(ctx.nRounds, keyBytes / 4 + 6);
            // The cipher calls change the vector they are given, so they get a copy. The untouched
            // iv is still needed for the reference and for the deciphering below.
            Bytes out = data, chain = iv;
            CryptAesCbcEncrypt(&ctx, out.data(), out.data(), 48, chain.data(), CryptAesEncryptBlock);
            ASSERT_EQ(Hex(out), Hex(RefAesCbc(key, iv, data, true))) << keyBytes;
            CryptAesInvertKey(&ctx);
            chain = iv;
            // Deciphering in place is the harder case: each cipher block is needed to unchain the
            // next one, yet its own plain text overwrites it.
            CryptAesCbcDecrypt(&ctx, out.data(), out.data(), 48, chain.data(), CryptAesDecryptBlock);
            ASSERT_EQ(Hex(out), Hex(data)) << keyBytes;
        }
    }
}

TEST(AesCbcTest, OtherKeyLengthsAreRefusedAndLeaveTheContext) {
    // The buffer has 33 bytes so that even the longest length asked below lies within it.
    Bytes key(33, 1);
    for (INT32 n : {0, 8, 15, 17, 31, 33, -32}) {
        AESCONTEXT ctx{};
        // 99 is a round count that no key length gives, so finding it again shows that the refused
        // call did not set one.
        ctx.nRounds = 99;
        // This function returns 0 for success and 1 for refusal, the reverse of the TRUE and FALSE
        // of the other calls.
        EXPECT_EQ(CryptAesSetKey(&ctx, key.data(), n), 1) << n;
        EXPECT_EQ(ctx.nRounds, 99);
    }
}

class AesDerivedTest : public KeyedTest {};

// Exactly 20 characters, the length of the key material: the first ten are hashed into the key and
// the last ten into the initial vector.
Bytes CallerKey() {
    return FromText("0123456789abcdefghij");
}

TEST_F(AesDerivedTest, DerivedKeyAndPaddingMatchTheReference) {
    // The lengths lie on both sides of a block boundary, where the amount of padding jumps from 1
    // byte to 16.
    for (INT32 len : {0, 5, 15, 16, 31}) {
        Bytes text(len);
        for (INT32 i = 0; i < len; i++)
            text[i] = static_cast<BYTE>('A' + i);
        // Padding adds at least one byte: 0 and 15 give 16, while 16 and 31 give 32.
        INT32 padded = (len / 16 + 1) * 16;
        for (auto [keyId, modelId] : {std::pair{0, 0}, std::pair{7, 9}, std::pair{8, 0}}) {
            // With key id 0 the caller's bytes are the material. With the other ids the same
            // pointer is passed, but the result has to come from the table row.
            Bytes material = keyId == 0 ? CallerKey() : FixtureAesMaterial(keyId, modelId);
            Bytes buf = text;
            // The room for the padding is filled with 0xEE, which is no padding value (those run
            // from 0 to 15), so a byte left unwritten shows up in the comparison.
            buf.resize(padded, 0xEE);
            INT32 out = -1;
            ASSERT_TRUE(CryptAesEncrypt(buf.data(), len, 0, CallerKey().data(), &out, keyId, modelId));
            EXPECT_EQ(out, padded);
            EXPECT_EQ(Hex(buf), Hex(RefDerivedAesEncrypt(material, text))) << len << " key id " << keyId;

            // Deciphering restores the length and the text and zeroes the padding.
            INT32 plainLen = -1;
            ASSERT_TRUE(CryptAesDecrypt(buf.data(), padded, CallerKey().data(), &plainLen, keyId, modelId));
            EXPECT_EQ(plainLen, len);
            Bytes expect = text;
            expect.resize(padded, 0);
            EXPECT_EQ(Hex(buf), Hex(expect));
        }
    }
}

TEST_F(AesDerivedTest, KeyIdZeroTakesTheCallersBytesUnscrambled) {
    // The row's string through key id 0 differs from the row itself, which is scrambled first.
    std::string row = FixtureAesRowString(8, 0);
    Bytes rowBytes = FromText(row), scrambled = FixtureAesMaterial(8, 0);
    // Enciphers a 6-byte text, padded to one block, and returns it as hex. Only the key source
    // differs between calls, so equal results mean equal key material.
    auto encipher = [](const Bytes& callerKey, INT32 keyId) {
        Bytes buf(16, 0);
        std::copy_n("secret", 6, buf.begin());
        INT32 out = 0;
        EXPECT_TRUE(CryptAesEncrypt(buf.data(), 6, 0, callerKey.data(), &out, keyId, 0));
        return Hex(buf);
    };
    EXPECT_NE(encipher(rowBytes, 0), encipher(rowBytes, 8));
    // Material scrambled beforehand and passed under key id 0 gives what key id 8 gives. The
    // scramble is thus the whole difference, and the caller's bytes play no part under id 8.
    EXPECT_EQ(encipher(scrambled, 0), encipher(rowBytes, 8));
    Bytes dest(20);
    ASSERT_TRUE(CryptAesPermuteKey(dest.data(), rowBytes.data()));
    EXPECT_EQ(Hex(dest), Hex(scrambled));
}

TEST_F(AesDerivedTest, NoPadCiphersTheWholeBlocksOnly) {
    Bytes buf(20);
    for (int i = 0; i < 20; i++)
        buf[i] = static_cast<BYTE>(i);
    Bytes orig = buf;
    INT32 out = 0;
    // 20 bytes are one whole block and 4 bytes over. The reported length stays 20, although only
    // the first 16 bytes are enciphered.
    ASSERT_TRUE(CryptAesEncrypt(buf.data(), 20, 1, CallerKey().data(), &out, 0, 0));
    EXPECT_EQ(out, 20);
    Bytes material = CallerKey();
    // RefDerivedAesEncrypt pads, so it cannot serve here; key and vector are derived by hand in
    // the same way.
    Bytes key = RefSha256(Bytes(material.begin(), material.begin() + 10));
    Bytes iv = RefSha256(Bytes(material.begin() + 10, material.end()));
    // SHA-256 gives 32 bytes, of which the vector takes the first 16.
    iv.resize(16);
    EXPECT_EQ(Hex(buf.data(), 16), Hex(RefAesCbc(key, iv, Bytes(orig.begin(), orig.begin() + 16), true)));
    EXPECT_EQ(Hex(buf.data() + 16, 4), Hex(orig.data() + 16, 4));
}

TEST_F(AesDerivedTest, NullArgumentsDoNothing) {
    Bytes buf(16, 'x'), key = CallerKey();
    // A value that no call would report, so it shows that the refused calls below leave the length
    // alone.
    INT32 out = 1234;
    EXPECT_FALSE(CryptAesEncrypt(buf.data(), 5, 0, nullptr, &out, 7, 0));
    EXPECT_FALSE(CryptAesEncrypt(nullptr, 5, 0, key.data(), &out, 7, 0));
    EXPECT_FALSE(CryptAesDecrypt(buf.data(), 16, nullptr, &out, 7, 0));
    EXPECT_EQ(out, 1234);
    EXPECT_EQ(buf, Bytes(16, 'x'));
    EXPECT_FALSE(CryptAesEncrypt(buf.data(), 5, 0, key.data(), nullptr, 7, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(buf, Bytes(16, 'x'));
}

// Cipher text whose last deciphered byte is v, in a heap block of exactly its size so that any access
// outside it is caught.
std::unique_ptr<BYTE[]> CipherWithLastByte(const Bytes& material, INT32 len, BYTE v) {
    // len must be a multiple of 16 and at least 16, because the reference cipher adds no padding
    // and the last byte is set by index.
    Bytes plain(len, 'p');
    plain[len - 1] = v;
    Bytes key = RefSha256(Bytes(material.begin(), material.begin() + 10));
    Bytes iv = RefSha256(Bytes(material.begin() + 10, material.end()));
    iv.resize(16);
    Bytes cipher = RefAesCbc(key, iv, plain, true);
    auto p = std::make_unique<BYTE[]>(len);
    std::copy(cipher.begin(), cipher.end(), p.get());
    return p;
}

TEST_F(AesDerivedTest, DamagedCipherTextFailsAndZeroesOnlyTheBuffer) {
    struct Case {
        INT32 len;
        BYTE last;
        bool ok;
        INT32 plainLen;
    };
    // A last byte v stands for v + 1 bytes of padding, which may span several blocks but not
    // exceed the buffer. So 20 in 48 bytes leaves 48 - 21 = 27, 31 in 32 leaves 0, and 16 in 16
    // would need 17 bytes and fails.
    for (Case c : {Case{16, 15, true, 0}, Case{16, 16, false, 0}, Case{16, 255, false, 0},
                   Case{32, 31, true, 0}, Case{32, 40, false, 0}, Case{48, 20, true, 27}}) {
        auto buf = CipherWithLastByte(CallerKey(), c.len, c.last);
        INT32 out = -7;
        EXPECT_EQ(CryptAesDecrypt(buf.get(), c.len, CallerKey().data(), &out, 0, 0), c.ok ? TRUE : FALSE)
            << c.len << "/" << int(c.last);
        EXPECT_EQ(out, c.plainLen);
        if (!c.ok) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
            // After a failure the whole buffer is zero, so no wrongly deciphered text is left for
            // the caller.
            EXPECT_EQ(Bytes(buf.get(), buf.get() + c.len), Bytes(c.len, 0));
        }
    }
}

TEST_F(AesDerivedTest, LengthsThatAreNoCipherTextAreRefusedUntouched) {
    for (INT32 len : {0, 1, 15, 17, 31}) {
        // One byte more than the length passed gives length 0 a byte to check, and shows a write
        // just past the end for the others.
        auto buf = std::make_unique<BYTE[]>(len + 1);
        std::fill_n(buf.get(), len + 1, 0x5A);
        INT32 out = -7;
        EXPECT_FALSE(CryptAesDecrypt(buf.get(), len, CallerKey().data(), &out, 7, 0)) << len;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
        EXPECT_EQ(out, 0);
        EXPECT_EQ(Bytes(buf.get(), buf.get() + len + 1), Bytes(len + 1, 0x5A));
    }
    Bytes buf(16);
    INT32 out = 0;
    EXPECT_FALSE(CryptAesDecrypt(buf.data(), -16, CallerKey().data(), &out, 7, 0));
    EXPECT_FALSE(CryptAesEncrypt(buf.data(), -1, 0, CallerKey().data(), &out, 7, 0));
    // INT32_MAX - 15 is 2147483632, a multiple of 16. It would get a full block of padding, and
    // the sum 2147483648 no longer fits an INT32.
    EXPECT_FALSE(CryptAesEncrypt(buf.data(), INT32_MAX - 15, 0, CallerKey().data(), &out, 7, 0));
    EXPECT_EQ(out, 0);
}

} // namespace
