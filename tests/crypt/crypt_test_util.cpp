// Shared pieces of the cipher tests.
#define OPENSSL_SUPPRESS_DEPRECATED 1
#include "crypt_test_util.h"

#include <openssl/des.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <map>
#include <stdexcept>
#include <utility>

namespace crypttest {

Bytes FromHex(const std::string& hex) {
    Bytes out;
    // Takes two digits at a time in either case. An odd last digit is dropped, and an empty string
    // gives no bytes because the bound is written as i + 1 rather than size() - 1.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<BYTE>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::string Hex(const BYTE* p, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; i++) {
        // The high half comes first and the digits are lower case, so expected values compared
        // with this result must be lower case too.
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

std::string FixtureHostPath() {
    return testkit::SourceDir() + "/tests/crypt/fixtures/test_keys.key";
}
std::u16string FixturePath() {
    return testkit::WinPath(FixtureHostPath());
}

namespace {
using Pair = std::pair<INT32, INT32>;
// The terminating row is stored under the pair (-1, 0).
const std::map<Pair, std::string> kDesRows = {
    {{7, 5}, "9E18ABD6634BF76A"}, {{7, 0}, "439B834A13539FC3"},  {{7, 9}, "D779F19E919B764F"},
    {{8, 0}, "7BA6BAC2C5C831EC"}, {{12, 3}, "594BDA76983722DC"}, {{-1, 0}, "9D404CE94F804142"},
};
// The map sorts by pair and so does not keep the row order of the key file, on which the choice
// for model id 0 depends.
const std::map<Pair, std::string> kAesRows = {
    {{7, 5}, "!/l*P&GF.0F4nTA=XxF?"}, {{7, 0}, "v5%RsroBLE[vc1Hl:nS5"},  {{7, 9}, "gU1&feic&7kOSY~Tf2S "},
    {{8, 0}, "2Bo-iLTMH&fbky/aPq74"}, {{12, 3}, "B!$#1Gj<cZB6R|Y8)ar3"}, {{-1, 0}, "aw(-j^edJ$g3+D8enaUH"},
};
// Finds exact pairs only and does not fall back to the terminating row; a test that expects that
// row asks for (-1, 0). Throwing keeps a mistyped pair from passing as an empty key.
template <typename T> const std::string& Row(const T& rows, INT32 k, INT32 m) {
    auto it = rows.find({k, m});
    if (it == rows.end())
        throw std::runtime_error("no such fixture row");
    return it->second;
}
} // namespace

// Entry i names the stored byte that becomes key byte i. Row (8, 0), 7BA6BAC2C5C831EC, thus gives
// the key 31C2A6C5BAC87BEC.
const std::array<BYTE, 8> kFixtureDesByteOrder = {6, 3, 1, 4, 2, 5, 0, 7};
// This table runs the other way from the DES one: entry i names the place that character i goes
// to. Character 0 lands at 19 and character 5 at 0.
const std::array<BYTE, 20> kFixtureAesScramble = {19, 16, 10, 1,  15, 0, 9,  2,  14, 4,
                                                  5,  18, 7,  12, 13, 3, 17, 11, 6,  8};

Bytes FixtureDesRowKey(INT32 k, INT32 m) {
    return FromHex(Row(kDesRows, k, m));
}
std::string FixtureAesRowString(INT32 k, INT32 m) {
    return Row(kAesRows, k, m);
}

Bytes FixtureDesKey(INT32 k, INT32 m) {
    Bytes stored = FixtureDesRowKey(k, m), key(8);
    for (int i = 0; i < 8; i++)
        key[i] = stored[kFixtureDesByteOrder[i]];
    return key;
}

Bytes FixtureAesMaterial(INT32 k, INT32 m) {
    std::string s = FixtureAesRowString(k, m);
    Bytes material(20);
    for (int i = 0; i < 20; i++)
        material[kFixtureAesScramble[i]] = static_cast<BYTE>(s[i]);
    return material;
}

// Only whole blocks are ciphered. A trailing part block comes back as zeros, not as the input
// bytes, so callers that expect it unchanged must copy it themselves.
Bytes RefDesEcb(const Bytes& key8, const Bytes& data, bool encipher) {
    DES_cblock key;
    std::copy(key8.begin(), key8.end(), key);
    DES_key_schedule schedule;
    // The unchecked variant takes keys without odd parity, which the random and fixture keys need
    // not have.
    DES_set_key_unchecked(&key, &schedule);
    Bytes out(data.size());
    for (size_t off = 0; off + 8 <= data.size(); off += 8) {
        DES_cblock in, res;
        std::copy(data.begin() + off, data.begin() + off + 8, in);
        DES_ecb_encrypt(&in, &res, &schedule, encipher ? DES_ENCRYPT : DES_DECRYPT);
        std::copy(res, res + 8, out.begin() + off);
    }
    return out;
}

// A key size other than 16 or 24 is taken as AES-256, so the caller must pass 32 bytes then.
Bytes RefAesCbc(const Bytes& key, const Bytes& iv, const Bytes& data, bool encipher) {
    const EVP_CIPHER* cipher = key.size() == 16   ? EVP_aes_128_cbc()
                               : key.size() == 24 ? EVP_aes_192_cbc()
                                                  : EVP_aes_256_cbc();
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(ctx, cipher, nullptr, key.data(), iv.data(), encipher ? 1 : 0);
    // Without library padding the output is as long as the input, and the tests decide on the
    // padding. The data must then be whole blocks, since a part block would be missing from the
    // result.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    Bytes out(data.size() + 16);
    int n = 0, m = 0;
    EVP_CipherUpdate(ctx, out.data(), &n, data.data(), static_cast<int>(data.size()));
    EVP_CipherFinal_ex(ctx, out.data() + n, &m);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(n + m);
    return out;
}

Bytes RefSha256(const Bytes& data) {
    Bytes out(32);
    SHA256(data.data(), data.size(), out.data());
    return out;
}

Bytes RefDerivedAesEncrypt(const Bytes& material, const Bytes& text) {
    Bytes key = RefSha256(Bytes(material.begin(), material.begin() + 10));
    Bytes iv = RefSha256(Bytes(material.begin() + 10, material.begin() + 20));
    iv.resize(16);
    Bytes padded = text;
    size_t pad = 16 - text.size() % 16; // 1 to 16
    // Each padding byte holds the count less one, unlike PKCS#7: 5 bytes of text get 11 bytes of
    // value 10, and 16 bytes get 16 of value 15.
    padded.insert(padded.end(), pad, static_cast<BYTE>(pad - 1));
    return RefAesCbc(key, iv, padded, true);
}

void KeyedTest::SetUp() {
    // The machine has to stand before the key file is opened through its Windows path. If loading
    // fails, the fatal assertion keeps the test body from running.
    MachineTest::SetUp();
    ASSERT_TRUE(CryptKeysLoadFile(FixturePath().c_str())) << GetLastError();
}

void KeyedTest::TearDown() {
    // The keys go first, while the machine they were loaded on still exists.
    CryptKeysUnload();
    MachineTest::TearDown();
}

} // namespace crypttest
