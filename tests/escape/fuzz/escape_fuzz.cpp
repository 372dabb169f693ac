#include "escape_fuzz.hpp"

#include <cstring>
#include <vector>

namespace {

HDC g_hdc = nullptr;

} // namespace

void EscapeFuzzSetDc(HDC hdc) {
    g_hdc = hdc;
}

int EscapeFuzzOne(const uint8_t* data, size_t size, PFN_ESCAPEFEATURE pfnFeature) {
    if (g_hdc == nullptr || size < 8) {
        return 0;
    }
    uint32_t code;
    uint32_t cbOut;
    memcpy(&code, data, 4);
    memcpy(&cbOut, data + 4, 4);
    cbOut %= 65536;
    // A form-file handle from outside would be closed with the context: the target hands over none.
    if (code == 0x40001) {
        return 0;
    }
    // Exactly the bytes given, and exactly the output size declared, so that the sanitizer sees any overrun.
    std::vector<uint8_t> in(data + 8, data + size);
    std::vector<uint8_t> out(cbOut);
    int result =
        ExtEscape(g_hdc, static_cast<int>(code), static_cast<int>(in.size()),
                  in.empty() ? nullptr : reinterpret_cast<LPCSTR>(in.data()), static_cast<int>(cbOut),
                  cbOut == 0 ? nullptr : reinterpret_cast<LPSTR>(out.data()));
    if (pfnFeature != nullptr) {
        // The code with its answer, and the sizes by their bit length.
        uint32_t inBits = static_cast<uint32_t>(in.empty() ? 0 : 64 - __builtin_clzll(in.size()));
        uint32_t outBits = cbOut == 0 ? 0 : 32 - static_cast<uint32_t>(__builtin_clz(cbOut));
        pfnFeature(code * 31 + static_cast<uint32_t>(result != 0));
        pfnFeature((code * 31 + inBits) * 17 + outBits + 0x10000);
    }
    return 0;
}
