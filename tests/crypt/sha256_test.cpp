// SHA-256 against the FIPS 180-4 examples, whole and in pieces.
#include "crypt_test_util.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

using namespace crypttest;

namespace {

// One published example. The name becomes the suffix of the generated test's name, so it must be
// unique and hold only letters, digits or underscores. The digest is lowercase hex, because the
// tests compare it as text with what Hex returns.
struct Sha256Vector {
    const char* name;
    std::string message;
    const char* digest;
};

std::vector<Sha256Vector> Vectors() {
    return {
        {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"448bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"896bits",
         "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmno"
         "pqrst"
         "nopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {"millionA", std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct. Without it a failure could dump the parameter's contents, which for millionA includes a
// million characters.
void PrintTo(const Sha256Vector& v, std::ostream* os) {
    *os << v.name;
}

class Sha256VectorTest : public ::testing::TestWithParam<Sha256Vector> {};

TEST_P(Sha256VectorTest, OneShotMatchesTheStandard) {
    const auto& v = GetParam();
    BYTE out[32];
    Bytes msg = FromText(v.message);
    // On success the call returns the caller's own buffer, so this compares two pointers; the
    // digest itself is checked on the next line.
    ASSERT_EQ(CryptSha256(msg.data(), static_cast<INT32>(msg.size()), out), out);
    EXPECT_EQ(Hex(out, 32), v.digest);
}

TEST_P(Sha256VectorTest, PiecesOfRandomSizesGiveTheSameDigest) {
    const auto& v = GetParam();
    Bytes msg = FromText(v.message);
    // The fixed seed makes a failing cut repeatable. The generator lives outside the loop, so each
    // round goes on in the sequence and cuts the message differently.
    std::mt19937 rng(12345);
    for (int round = 0; round < 4; round++) {
        // Small pieces around the block size, and now and then an empty one.
        std::uniform_int_distribution<size_t> piece(0, round == 3 ? 5000 : 130);
        SHA256CONTEXT ctx;
        CryptSha256Init(&ctx);
        // The empty message never enters the loop, so Final follows Init directly. A piece of 0
        // leaves the offset alone and the loop draws again; the minimum trims the last piece, so
        // "abc" with a draw of 100 gives 3.
        for (size_t off = 0; off < msg.size();) {
            size_t n = std::min(piece(rng), msg.size() - off);
            ASSERT_TRUE(CryptSha256Update(&ctx, msg.data() + off, static_cast<INT32>(n)));
            off += n;
        }
        BYTE out[32];
        CryptSha256Final(out, &ctx);
        EXPECT_EQ(Hex(out, 32), v.digest) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Fips180, Sha256VectorTest, ::testing::ValuesIn(Vectors()),
                         [](const auto& info) { return std::string(info.param.name); });

// Padding adds one marker byte and an 8-byte count: 55 + 9 = 64 just fits. The same border comes
// one block later, where 119 + 9 = 128 fits and 120 spills into a third block.
TEST(Sha256Test, LengthsAroundTheLastBlockMatchTheReference) {
    // 55 bytes end in one block; 56 to 64 need a second for the bit count.
    for (size_t n : {55, 56, 57, 63, 64, 65, 119, 120, 128}) {
        Bytes msg(n);
        // The step 7 is odd, so values repeat only after 256 bytes. Within these lengths every
        // byte differs, and a swapped or lost one changes the digest.
        for (size_t i = 0; i < n; i++)
            msg[i] = static_cast<BYTE>(i * 7 + 3);
        BYTE out[32];
        CryptSha256(msg.data(), static_cast<INT32>(n), out);
        EXPECT_EQ(Hex(out, 32), Hex(RefSha256(msg))) << n;
    }
}

TEST(Sha256Test, NullOutputUsesABufferOfTheCallingThread) {
    const BYTE abc[] = {'a', 'b', 'c'};
    BYTE* mine = CryptSha256(abc, 3, nullptr);
    ASSERT_NE(mine, nullptr);
    BYTE* other = nullptr;
    // The join comes before the pointer is read. That pointer is only compared, never followed,
    // since its buffer may be gone with the thread; the first result must survive the second hash.
    std::thread([&] { other = CryptSha256(nullptr, 0, nullptr); }).join();
    EXPECT_NE(mine, other);
    EXPECT_EQ(Hex(mine, 32), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Sha256Test, BadArgumentsFailAndLeaveTheContext) {
    SHA256CONTEXT ctx;
    CryptSha256Init(&ctx);
    EXPECT_FALSE(CryptSha256Update(&ctx, nullptr, 4));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    const BYTE x = 0;
    EXPECT_FALSE(CryptSha256Update(&ctx, &x, -1));
    // Null is refused only with a length above zero. The final digest is that of the empty
    // message, which shows that the two refused updates added nothing.
    EXPECT_TRUE(CryptSha256Update(&ctx, nullptr, 0));
    BYTE out[32];
    CryptSha256Final(out, &ctx);
    EXPECT_EQ(Hex(out, 32), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(CryptSha256(&x, -5, out), nullptr);
}

} // namespace
