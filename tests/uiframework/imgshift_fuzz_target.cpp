// Fuzz target of the image shift store: bytes 0-7 the two limits (little-endian 32-bit, 0.1 mm), byte 8 the
// unit, byte 9 the unit switch under way (modulo 3), byte 10 the clamp flag, the rest the typed text
// (UTF-16, cut at 64 characters). A store that reports success with a value outside the range of the typed
// unit, or that writes anything while reporting failure, aborts; the arithmetic runs under the sanitizers.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <windows.h>

#include "pages/layoutdlgs.h"

namespace {

INT Read32(const uint8_t* p) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; i--)
        v = (v << 8) | p[i];
    INT n;
    std::memcpy(&n, &v, sizeof(n));
    return n;
}

} // namespace

extern "C" int ImgShiftFuzzOneFeatures(const uint8_t* data, size_t size, void (*feature)(uint32_t)) {
    if (size < 11)
        return 0;
    const INT nMin = Read32(data), nMax = Read32(data + 4);
    const BYTE byUnit = data[8];
    const IMGSHIFTSWITCH eSwitch = static_cast<IMGSHIFTSWITCH>(data[9] % 3);
    const BOOL bClamp = data[10] & 1;
    WCHAR szText[65] = {};
    const size_t cch = (size - 11) / 2 < 64 ? (size - 11) / 2 : 64;
    std::memcpy(szText, data + 11, cch * sizeof(WCHAR));

    const IMGSHIFTRANGE r = Layout_ImgShiftRange(nMin, nMax);
    SHORT nMm = 0x5A5A, nInch = 0x5A5A;
    const BOOL bStored = Layout_ImgShiftStoreText(szText, byUnit, eSwitch, r, bClamp, &nMm, &nInch);
    if (!bStored && (nMm != 0x5A5A || nInch != 0x5A5A))
        std::abort();
    // What the input reached, for a driver whose compiler gives libFuzzer no coverage: the outcome by unit,
    // switch and clamp, the text's length and the stored value's sign.
    if (feature) {
        const uint32_t kind = (bStored ? 1u : 0u) | (byUnit != 0 ? 2u : 0u) |
                              (static_cast<uint32_t>(eSwitch) << 2) | (bClamp ? 16u : 0u);
        feature(kind);
        feature(64 + kind * 80 + static_cast<uint32_t>(cch));
        if (bStored)
            feature(8000 + (nMm < 0 ? 1u : nMm == 0 ? 2u : 3u) + (nInch < 0 ? 4u : 0u));
    }
    // Limits that the 16-bit fields hold, in order: what is stored lies in the range of the typed unit.
    const bool bPlain = nMin <= nMax && nMin >= -32768 && nMax <= 32767;
    if (bStored && bPlain) {
        if (byUnit == 0 && (nMm < r.nMmMin || nMm > r.nMmMax))
            std::abort();
        if (byUnit != 0 && r.nInMin <= r.nInMax && (nInch < r.nInMin || nInch > r.nInMax))
            std::abort();
    }
    // The conversions are sign-symmetric.
    const INT y = static_cast<SHORT>(nMin);
    if (Layout_ShiftInchToMm(-y) != -Layout_ShiftInchToMm(y))
        std::abort();
    (void)Layout_ShiftMmToInch(nMax, r);
    return 0;
}

extern "C" int ImgShiftFuzzOne(const uint8_t* data, size_t size) {
    return ImgShiftFuzzOneFeatures(data, size, nullptr);
}
