// The stored device-user password record as the UI procedure library writes it: the AES cipher bytes of a
// text and their i16 length in a 76-byte block.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include <uicrypt.h>

#include "dmcontainer_fixture.hpp"

namespace dmtest {

inline Bytes AesPasswordRecord(const char* text) {
    Bytes record(76);
    std::memcpy(record.data(), text, std::strlen(text) + 1);
    INT cb = UiCrypt_EncryptAes(reinterpret_cast<CHAR*>(record.data()), 74, nullptr, 1, 0);
    EXPECT_GT(cb, 0);
    WriteU16(record, 74, static_cast<WORD>(cb));
    return record;
}

} // namespace dmtest
