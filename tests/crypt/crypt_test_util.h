// Shared pieces of the cipher tests: hex text, the test key file, and the reference ciphers of libcrypto.
#pragma once

#include <testkit/fixture.hpp>

#include <drvcrypt.h>

#include <array>
#include <string>
#include <vector>

namespace crypttest {

using Bytes = std::vector<BYTE>;

Bytes FromHex(const std::string& hex);
std::string Hex(const BYTE* p, size_t n);
inline std::string Hex(const Bytes& b) {
    return Hex(b.data(), b.size());
}
inline Bytes FromText(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// The test key file (tests/crypt/fixtures/test_keys.key) and what it holds, written out here by hand.
std::string FixtureHostPath();
std::u16string FixturePath();
Bytes FixtureDesRowKey(INT32 nKeyId, INT32 nModelId); // the stored bytes of the row
extern const std::array<BYTE, 8> kFixtureDesByteOrder;
std::string FixtureAesRowString(INT32 nKeyId, INT32 nModelId);
extern const std::array<BYTE, 20> kFixtureAesScramble;

// The DES key of a row as the key file's byte order puts it together.
Bytes FixtureDesKey(INT32 nKeyId, INT32 nModelId);
// The AES key material of a row: its string, scrambled.
Bytes FixtureAesMaterial(INT32 nKeyId, INT32 nModelId);

// Reference ciphers (libcrypto).
Bytes RefDesEcb(const Bytes& key8, const Bytes& data, bool encipher);
Bytes RefAesCbc(const Bytes& key, const Bytes& iv, const Bytes& data, bool encipher);
Bytes RefSha256(const Bytes& data);
// AES-256-CBC as the driver derives key and initial vector from 20 bytes of key material and pads.
Bytes RefDerivedAesEncrypt(const Bytes& material, const Bytes& text);

// A fresh machine with the test key file loaded; everything unloaded afterwards.
class KeyedTest : public testkit::MachineTest {
protected:
    void SetUp() override;
    void TearDown() override;
};

} // namespace crypttest
