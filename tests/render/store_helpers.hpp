// Helpers of the render-core tests: packed fields by value, patterned bytes and a store's contents.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "render/pagestore.h"

namespace rendertest {

// Packed fields are compared by value.
template <typename T> T Val(T v) {
    return v;
}

// n bytes counting up from first, repeating every 23.
inline std::string Bytes(size_t n, char first) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; i++) {
        s[i] = static_cast<char>(first + i % 23);
    }
    return s;
}

// The bytes of a store's range as far as they exist.
inline std::string Contents(PAGESTORE* store, DWORD offset, DWORD length) {
    std::string s(length, '\0');
    DWORD read = 0;
    if (length != 0) {
        EXPECT_TRUE(RdStoreReadAt(store, offset, s.data(), length, &read));
    }
    s.resize(read);
    return s;
}

} // namespace rendertest
