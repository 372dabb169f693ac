// Fuzz target of the key file reader: arbitrary bytes as the text of a key file. A text the reader takes
// gives tables within their bounds, byte orders that are permutations and a terminating row every lookup
// can fall back to; reading the same text twice gives the same tables.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "cryptkeys.h"

namespace {

bool IsPermutation(const BYTE* pb, int n) {
    bool seen[256] = {};
    for (int i = 0; i < n; i++) {
        if (pb[i] >= n || seen[pb[i]]) {
            return false;
        }
        seen[pb[i]] = true;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto set = std::make_unique<CRYPTKEYSET>();
    std::memset(set.get(), 0, sizeof(*set));
    if (!CryptKeysParse(reinterpret_cast<const CHAR*>(data), size, set.get())) {
        return 0;
    }
    const CRYPTKEYSET& s = *set;
    if (s.nDesRows < 0 || s.nDesRows > CRYPT_MAX_KEYROWS || s.nAesRows < 0 ||
        s.nAesRows > CRYPT_MAX_KEYROWS || !IsPermutation(s.abDesByteOrder, 8) ||
        !IsPermutation(s.abAesScramble, CRYPT_AES_KEYSTRING_LENGTH)) {
        std::abort();
    }
    if (s.fPjlValid && (s.nPjlAesRows < 0 || s.nPjlAesRows > CRYPT_PJL_AES_ROWS || s.nPjlDesRows < 0 ||
                        s.nPjlDesRows > CRYPT_PJL_DES_ROWS)) {
        std::abort();
    }
    // Every key id of the tables, and one no row carries, selects a row or the terminating one.
    for (INT32 i = 0; i <= s.nDesRows; i++) {
        INT32 k = i < s.nDesRows ? s.aDesRows[i].nKeyId : 0x7FFFFFF0;
        for (INT32 model : {0, 1, 5}) {
            INT32 r = CryptKeySelectRow(s.aDesRows, s.nDesRows, k, model);
            if (r < 0 || r > s.nDesRows) {
                std::abort();
            }
        }
    }
    for (INT32 i = 0; i <= s.nAesRows; i++) {
        INT32 k = i < s.nAesRows ? s.aAesRows[i].nKeyId : 0x7FFFFFF0;
        INT32 r = CryptKeySelectRow(s.aAesRows, s.nAesRows, k, 0);
        if (r < 0 || r > s.nAesRows) {
            std::abort();
        }
    }
    auto again = std::make_unique<CRYPTKEYSET>();
    std::memset(again.get(), 0, sizeof(*again));
    if (!CryptKeysParse(reinterpret_cast<const CHAR*>(data), size, again.get()) ||
        std::memcmp(set.get(), again.get(), sizeof(CRYPTKEYSET)) != 0) {
        std::abort();
    }
    return 0;
}
