// The three builds of the ciphers work together, and calls on many threads at once do not disturb one
// another.
#include "crypt_test_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <random>
#include <thread>

using namespace crypttest;

namespace {

using LoadFileFn = BOOL (*)(LPCWSTR);
using DesEncryptFn = BOOL (*)(BYTE*, INT32, INT32, INT32*, INT32, INT32);
using DesDecryptFn = BOOL (*)(BYTE*, INT32, INT32, INT32, INT32);
using AesEncryptFn = BOOL (*)(BYTE*, INT32, BYTE, const BYTE*, INT32*, INT32, INT32);
using AesDecryptFn = BOOL (*)(BYTE*, INT32, const BYTE*, INT32*, INT32, INT32);

// Entry points of one loaded cipher module, looked up by name so that several builds can be used
// side by side. The pointers stay null where a lookup fails and are valid only until the fixture
// frees the module.
struct Variant {
    HMODULE module = nullptr;
    DesEncryptFn desEncrypt = nullptr;
    DesDecryptFn desDecrypt = nullptr;
    AesEncryptFn aesEncrypt = nullptr;
    AesDecryptFn aesDecrypt = nullptr;
};

class VariantsTest : public testkit::MachineTest {
protected:
    // Loads a module from the test library directory and gives it the fixture keys through its own
    // export. The checks here do not stop the test, so a caller must assert the pointers it needs
    // before using them.
    Variant Load(const char* name) {
        Variant v;
        v.module = LoadLibraryW(testkit::WinPath(testkit::TestLibDir() + "/" + name).c_str());
        EXPECT_NE(v.module, nullptr) << name << " " << GetLastError();
        if (!v.module)
            return v;
        // Recorded before the keys and exports are checked, so TearDown frees the module even when
        // one of those steps fails.
        modules_.push_back(v.module);
        auto load = reinterpret_cast<LoadFileFn>(GetProcAddress(v.module, "CryptKeysLoadFile"));
        EXPECT_TRUE(load && load(FixturePath().c_str())) << name;
        v.desEncrypt = reinterpret_cast<DesEncryptFn>(GetProcAddress(v.module, "CryptDesEncrypt"));
        v.desDecrypt = reinterpret_cast<DesDecryptFn>(GetProcAddress(v.module, "CryptDesDecrypt"));
        v.aesEncrypt = reinterpret_cast<AesEncryptFn>(GetProcAddress(v.module, "CryptAesEncrypt"));
        v.aesDecrypt = reinterpret_cast<AesDecryptFn>(GetProcAddress(v.module, "CryptAesDecrypt"));
        return v;
    }
    void TearDown() override {
        for (HMODULE h : modules_)
            FreeLibrary(h);
        MachineTest::TearDown();
    }

private:
    std::vector<HMODULE> modules_;
};

// One build writes and the other two read, with the same key id and model id on both sides. A
// difference in key choice, padding or byte order between the builds would show up as wrong text.
TEST_F(VariantsTest, WhatTheUiLibraryEnciphersTheUiCoreAndTheRendererDecipher) {
    Variant u = Load("CRYPT_U.DLL"), c = Load("CRYPT_C.DLL"), x = Load("CRYPT_X.DLL");
    ASSERT_TRUE(u.desEncrypt && u.aesEncrypt && c.desDecrypt && c.aesDecrypt && x.desDecrypt && x.aesDecrypt);
    const Bytes callerKey(20, 0);
    for (auto [keyId, modelId] : {std::pair{7, 9}, std::pair{8, 0}, std::pair{99, 1}}) {
        // The stored-password form: 64 bytes padded with '+', enciphered with DES into 72.
        Bytes des(80, '+');
        std::copy_n("user-pass", 9, des.begin());
        INT32 desLen = 0;
        // The 64 bytes are already a multiple of the 8-byte block, so a whole pad block is added
        // and the length becomes 72. The buffer of 80 has room for it.
        ASSERT_TRUE(u.desEncrypt(des.data(), 64, 1, &desLen, keyId, modelId));
        ASSERT_EQ(desLen, 72);
        Bytes aes(32, 0);
        std::copy_n("user-pass", 9, aes.begin());
        INT32 aesLen = 0;
        ASSERT_TRUE(u.aesEncrypt(aes.data(), 9, 0, callerKey.data(), &aesLen, keyId, modelId));
        ASSERT_EQ(aesLen, 16);
        for (const Variant* reader : {&c, &x}) {
            // Deciphering works in place, so each reader gets its own copy; otherwise the second
            // would be handed plain text.
            Bytes d = des;
            ASSERT_TRUE(reader->desDecrypt(d.data(), 72, 1, keyId, modelId));
            // The comparison stops at a zero byte. The buffer was filled with '+', so deciphering
            // must itself leave a zero at offset 64 for the lengths to agree.
            EXPECT_EQ(std::string(reinterpret_cast<char*>(d.data())),
                      std::string(64, '+').replace(0, 9, "user-pass"));
            Bytes a = aes;
            INT32 plainLen = 0;
            ASSERT_TRUE(reader->aesDecrypt(a.data(), 16, callerKey.data(), &plainLen, keyId, modelId));
            EXPECT_EQ(plainLen, 9);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(a.data())), "user-pass");
        }
    }
    // The renderer's own cipher text reads back in the UI core as well.
    Bytes buf(16, 0);
    INT32 len = 0;
    // An empty text still goes through the cipher. The length written here is the input length of
    // the next call, which then overwrites the same variable with the plain length, 0.
    ASSERT_TRUE(x.aesEncrypt(buf.data(), 0, 0, callerKey.data(), &len, 7, 5));
    ASSERT_TRUE(c.aesDecrypt(buf.data(), len, callerKey.data(), &len, 7, 5));
    EXPECT_EQ(len, 0);
}

// Uses the keyed fixture rather than VariantsTest, because its threads call the cipher functions
// directly and not through a Variant.
class ThreadsTest : public KeyedTest {};

// Even threads use the key pair (8, 0) and odd ones (7, 9), so key state leaking between threads
// gives cipher text that differs from the reference. Workers only count mismatches; the one check
// follows the joins.
TEST_F(ThreadsTest, EightThreadsCipherAtOnceAndAllGetCorrectResults) {
    constexpr int kThreads = 8, kRounds = 150;
    std::atomic<int> failures{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++) {
        threads.emplace_back([&, t] {
            // Each thread has its own key pair, text and block key, checked against the reference.
            const INT32 keyId = t % 2 ? 7 : 8, modelId = t % 2 ? 9 : 0;
            const Bytes desKey = FixtureDesKey(keyId, modelId);
            const Bytes material = FixtureAesMaterial(keyId, modelId);
            std::mt19937 rng(t);
            Bytes blockKey(8);
            for (auto& b : blockKey)
                b = static_cast<BYTE>(rng());
            // The key setter takes 16 integers, one per half byte, high half first: a key byte
            // 0xA7 becomes 10 and then 7.
            std::array<INT32, 16> nibbles{};
            for (int i = 0; i < 8; i++) {
                nibbles[2 * i] = blockKey[i] >> 4;
                nibbles[2 * i + 1] = blockKey[i] & 15;
            }
            const Bytes block = FromHex("0011223344556677");
            const Bytes blockExpect = RefDesEcb(blockKey, block, true);
            const Bytes callerKey(20, 0);
            // Holds every worker until all are created. Without the gate the first threads could
            // finish their rounds before the last ones start, and little would overlap.
            while (!go)
                std::this_thread::yield();
            for (int r = 0; r < kRounds; r++) {
                // Lengths run from 1 to 40 and shift with thread and round. Thread 1 in round 0
                // gets 8 bytes, an exact DES block, so full pad blocks are covered too.
                Bytes text(1 + (t * 7 + r) % 40);
                for (auto& b : text)
                    b = static_cast<BYTE>('a' + rng() % 26);

                Bytes des = text;
                des.resize(text.size() + 8);
                INT32 n = 0;
                CryptDesEncrypt(des.data(), static_cast<INT32>(text.size()), 1, &n, keyId, modelId);
                Bytes padded = text;
                // The reference takes padded input, so the pad is built here: 5 bytes get three
                // bytes of value 3, and 8 bytes get eight of value 8.
                padded.insert(padded.end(), 8 - text.size() % 8, static_cast<BYTE>(8 - text.size() % 8));
                if (Hex(des.data(), n) != Hex(RefDesEcb(desKey, padded, true)))
                    failures++;
                CryptDesDecrypt(des.data(), n, 1, keyId, modelId);
                // DES deciphering reports no length, so the text is read up to its zero byte. This
                // works because the random text holds only letters.
                if (std::string(reinterpret_cast<char*>(des.data())) != std::string(text.begin(), text.end()))
                    failures++;

                Bytes aes = text;
                aes.resize(text.size() + 16);
                CryptAesEncrypt(aes.data(), static_cast<INT32>(text.size()), 0, callerKey.data(), &n, keyId,
                                modelId);
                if (Hex(aes.data(), n) != Hex(RefDerivedAesEncrypt(material, text)))
                    failures++;
                INT32 plain = 0;
                CryptAesDecrypt(aes.data(), n, callerKey.data(), &plain, keyId, modelId);
                if (plain != static_cast<INT32>(text.size()) ||
                    !std::equal(text.begin(), text.end(), aes.begin()))
                    failures++;

                Bytes b = block;
                // The key set here is used by the separate block call below. Yielding in between
                // invites other threads to set theirs, so the result is right only if each thread
                // keeps its own key.
                CryptDesSetKey(nibbles.data(), CRYPT_DES_ENCIPHER);
                std::this_thread::yield();
                CryptDesBlock(b.data());
                if (b != blockExpect)
                    failures++;
            }
        });
    }
    go = true;
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
}

// Load is not used, since it would read the keys in advance and remove the race under test.
TEST_F(VariantsTest, ThreadsThatUseTheKeysFirstAtOnceAllFindThem) {
    // Nothing is loaded yet: every thread's first call reads the key file beside the module.
    std::string dir = Machine().Root() + "/race";
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(testkit::CopyHostFile(testkit::TestLibDir() + "/CRYPT_U.DLL", dir + "/CRYPT_U.DLL"));
    ASSERT_TRUE(testkit::CopyHostFile(FixtureHostPath(), dir + "/WDRX7T_K.KEY"));
    HMODULE h = LoadLibraryW(testkit::WinPath(dir + "/CRYPT_U.DLL").c_str());
    ASSERT_NE(h, nullptr) << GetLastError();
    // Must come before the threads start: the module's location tells the first key lookup where
    // to find the file copied above.
    CryptKeysSetModule(h);
    std::atomic<int> failures{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; t++)
        threads.emplace_back([&] {
            while (!go)
                std::this_thread::yield();
            const CHAR* key = CryptAesGetKeyString(7, 9);
            // Exactly 20 characters are taken, so the comparison does not depend on a terminator.
            // Null counts as a failure and is tested first.
            if (!key || std::string(key, 20) != FixtureAesRowString(7, 9))
                failures++;
        });
    go = true;
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
    // Drops the keys read from this directory before the module goes. The handle was not added to
    // the fixture's list, so it is freed here.
    CryptKeysUnload();
    FreeLibrary(h);
}

} // namespace
