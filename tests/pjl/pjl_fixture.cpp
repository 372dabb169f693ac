// The test fixture of the PJL tests. DES of libcrypto is a deprecated interface, still the reference here.
#define OPENSSL_SUPPRESS_DEPRECATED 1
#include "pjl_fixture.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include <drvcrypt.h>
#include <openssl/des.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include "render/description.h"

namespace pjltest {

using testkit::WinPath;

std::string Hex(const BYTE* p, size_t n) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string s;
    for (size_t i = 0; i < n; i++) {
        s += kHex[p[i] >> 4];
        s += kHex[p[i] & 15];
    }
    return s;
}

namespace {
Bytes Cipher(const EVP_CIPHER* cipher, const Bytes& key, const Bytes* iv, const Bytes& data) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    Bytes out(data.size() + 32);
    int n1 = 0, n2 = 0;
    EVP_EncryptInit_ex(ctx, cipher, nullptr, key.data(), iv != nullptr ? iv->data() : nullptr);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_EncryptUpdate(ctx, out.data(), &n1, data.data(), static_cast<int>(data.size()));
    EVP_EncryptFinal_ex(ctx, out.data() + n1, &n2);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(n1 + n2);
    return out;
}
} // namespace

Bytes RefDesEcb(const Bytes& key8, const Bytes& data) {
    DES_cblock key;
    std::copy(key8.begin(), key8.end(), key);
    DES_key_schedule schedule;
    DES_set_key_unchecked(&key, &schedule);
    Bytes out(data.size());
    for (size_t off = 0; off + 8 <= data.size(); off += 8) {
        DES_cblock in, res;
        std::copy(data.begin() + off, data.begin() + off + 8, in);
        DES_ecb_encrypt(&in, &res, &schedule, DES_ENCRYPT);
        std::copy(res, res + 8, out.begin() + off);
    }
    return out;
}
Bytes RefAesCbc(const Bytes& key32, const Bytes& iv16, const Bytes& data) {
    return Cipher(EVP_aes_256_cbc(), key32, &iv16, data);
}
Bytes RefSha256(const Bytes& data) {
    Bytes out(32);
    SHA256(data.data(), data.size(), out.data());
    return out;
}

void PjlTest::SetUp() {
    MachineTest::SetUp();
    folder_ = Machine().Root() + "/driver";
    ASSERT_TRUE(CreateDirectoryW(WinPath(folder_).c_str(), nullptr));
    for (const char* file : {"WDRX7T_J.DLL", "WDRX7T_D.XPD", "WDRX7T_M.XPD"}) {
        ASSERT_TRUE(testkit::CopyHostFile(testkit::DriverDir() + "/" + file, folder_ + "/" + file)) << file;
    }
    module_ = LoadLibraryW(WinPath(folder_ + "/WDRX7T_J.DLL").c_str());
    ASSERT_NE(module_, nullptr);
    RdSetModuleHandle(module_);
    RdResetDescriptionDefaults();
    PjlResetKeyDefaults();
    std::string keys = testkit::SourceDir() + "/tests/pjl/fixtures/pjl_test_keys.key";
    ASSERT_TRUE(CryptKeysLoadFile(WinPath(keys).c_str()));
    pdev_ = RdAllocPdev();
    ASSERT_NE(pdev_, nullptr);
    store_ = RdCreatePageStore(1, PAGESTORE_MEMORY);
    ASSERT_NE(store_, nullptr);
    pdev_->Xl.bCapture = 1;
    pdev_->Xl.pPageStore = store_;
}

void PjlTest::TearDown() {
    if (pdev_ != nullptr) {
        PjlFreeCommandTables(pdev_);
        RdFreePdev(pdev_);
    }
    if (store_ != nullptr) {
        RdDestroyPageStore(store_);
    }
    while (RdGetDescriptionRefCount() != 0) {
        RdUnloadDescription();
    }
    RdResetDescriptionDefaults();
    PjlResetKeyDefaults();
    CryptKeysUnload();
    RdSetModuleHandle(nullptr);
    if (module_ != nullptr) {
        FreeLibrary(module_);
    }
    MachineTest::TearDown();
}

bool PjlTest::PutCommandSource(const std::string& body) {
    std::string source = folder_ + "/WDRX7T_M.xpds";
    {
        std::ofstream out(source, std::ios::binary);
        out << "xpd command\n" << body << "\n";
    }
    std::string command = std::string(PJL_XPDC) + " '" + source + "' -o '" + folder_ + "/WDRX7T_M.XPD' 2>&1";
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) {
        return false;
    }
    std::string messages;
    char buffer[512];
    while (fgets(buffer, sizeof(buffer), p) != nullptr) {
        messages += buffer;
    }
    if (pclose(p) != 0) {
        ADD_FAILURE() << messages;
        return false;
    }
    return true;
}

void PjlTest::LoadDescription() {
    ASSERT_TRUE(RdLoadDescription());
    descriptionLoaded_ = true;
}

std::string PjlTest::Output() {
    DWORD size = RdStoreSize(store_);
    std::string s(size, '\0');
    DWORD read = 0;
    if (size != 0) {
        EXPECT_TRUE(RdStoreReadAt(store_, 0, s.data(), size, &read));
    }
    s.resize(read);
    return s;
}

void PjlTest::ClearOutput() {
    RdResetPageStore(store_, TRUE);
}

} // namespace pjltest
