// Helpers of the reader tests; the same tests run over the platform layer and over the in-memory kernel.
#pragma once

#include "fuzz/xpd_fuzz.hpp"

#include <xpdfile.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace xpdtest {

enum class Mode { Whole, Seek };

inline const char* ModeName(Mode m) {
    return m == Mode::Whole ? "Whole" : "Seek";
}

struct Closer {
    void operator()(PXPDFILE f) const { XpdCloseFile(f); }
};
using XpdPtr = std::unique_ptr<XPDFILE, Closer>;

inline XpdPtr OpenBytes(const std::vector<uint8_t>& bytes, Mode mode, const char* name = "test.xpd") {
    std::u16string path;
    // A null result means the bytes could not be stored or the open was refused, so a test checks
    // it before use.
    if (!xpdfuzz::PutFile(name, bytes.data(), bytes.size(), path))
        return nullptr;
    // The switch is on only around the open and is turned off even when that fails, so no later
    // open in the process inherits it.
    xpdfuzz::ForceSeekMode(mode == Mode::Seek);
    XpdPtr f(XpdOpenFile(reinterpret_cast<LPCWSTR>(path.c_str())));
    xpdfuzz::ForceSeekMode(false);
    if (f) {
        EXPECT_EQ(mode == Mode::Whole, f->pData != nullptr)
            << "open did not take the mode " << ModeName(mode);
    }
    return f;
}

inline std::vector<uint8_t> HostBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // An unreadable file fails the test without stopping it, and the caller gets an empty vector.
    EXPECT_TRUE(in.good()) << "cannot read " << path;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string HostText(const std::string& path) {
    std::vector<uint8_t> b = HostBytes(path);
    return std::string(b.begin(), b.end());
}

// Files the build made for the tests: the independent writer's and the compiled fixtures.
inline std::string DataPath(const std::string& name) {
    return std::string(XPD_TEST_DATA) + "/" + name;
}
inline std::vector<uint8_t> DataFile(const std::string& name) {
    return HostBytes(DataPath(name));
}

inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    // Writing past the end grows the buffer with zeros: offset 6 in an 8-byte buffer makes it 10
    // bytes long. The value is stored little-endian.
    if (b.size() < at + 4)
        b.resize(at + 4, 0);
    for (int i = 0; i < 4; i++)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Nothing is checked or grown here, unlike in Put32: at + 4 must not exceed the size.
inline uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; i++)
        v |= static_cast<uint32_t>(b[at + i]) << (8 * i);
    return v;
}

class XpdModeTest : public ::testing::TestWithParam<Mode> {};

} // namespace xpdtest
