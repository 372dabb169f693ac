// The run-length and delta-row encoders over byte-comparison masks: the compare of 64 bytes at a time is
// given by Cmp (SSE2 or AVX2, in the source file compiled for it); the packets written are exactly those of
// the plain encoders. Included by one source file per instruction set; everything here is internal to it.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include <windows.h>

namespace xlscan {
namespace {

// Bit k of a window tells about byte k from the window's base: for kEq, a[k] == b[k]; otherwise
// a[k] != b[k]. Only the first n bytes are compared; bits at or after n are clear.
template <class Cmp, bool kEq> class Scanner {
public:
    Scanner(const BYTE* a, const BYTE* b, DWORD n) : a_(a), b_(b), n_(n) {}

    // The first k in [p, lim) with its bit set, or lim (lim <= n).
    DWORD NextSet(DWORD p, DWORD lim) {
        while (p < lim) {
            Load(p);
            uint64_t v = m_ >> (p - base_);
            if (v != 0) {
                DWORD k = p + static_cast<DWORD>(__builtin_ctzll(v));
                return k < lim ? k : lim;
            }
            p = base_ + 64;
        }
        return lim;
    }

    // The first k in [p, lim) with its bit clear, or lim (lim <= n).
    DWORD NextClear(DWORD p, DWORD lim) {
        while (p < lim) {
            Load(p);
            uint64_t v = ~m_ >> (p - base_);
            if (v != 0) {
                DWORD k = p + static_cast<DWORD>(__builtin_ctzll(v));
                return k < lim ? k : lim;
            }
            p = base_ + 64;
        }
        return lim;
    }

private:
    void Load(DWORD p) {
        if (have_ && p - base_ < 64) {
            return;
        }
        have_ = true;
        base_ = p;
        DWORD c = n_ - p;
        if (c >= 64) {
            uint64_t eq = Cmp::Eq64(a_ + p, b_ + p);
            m_ = kEq ? eq : ~eq;
            return;
        }
        // The row's last bytes, one at a time: nothing past them is read.
        uint64_t m = 0;
        for (DWORD k = 0; k < c; k++) {
            bool same = a_[p + k] == b_[p + k];
            m |= static_cast<uint64_t>(same == kEq) << k;
        }
        m_ = m;
    }

    const BYTE* a_;
    const BYTE* b_;
    DWORD n_;
    DWORD base_ = 0;
    uint64_t m_ = 0;
    bool have_ = false;
};

template <class Cmp> inline DWORD RleEncode(BYTE* pOut, const BYTE* pIn, DWORD cbIn) {
    if (pOut == nullptr || pIn == nullptr || cbIn == 0) {
        return 0;
    }
    // Bit k: pIn[k] == pIn[k + 1], for k < cbIn - 1.
    Scanner<Cmp, true> same(pIn, pIn + 1, cbIn - 1);
    DWORD o = 0;
    DWORD i = 0;
    while (i + 1 < cbIn) {
        BYTE b = pIn[i];
        DWORD dwEnd = cbIn < i + 128 ? cbIn : i + 128;
        if (pIn[i + 1] == b) {
            // The repeat lasts while each byte equals the one before it.
            DWORD j = same.NextClear(i + 1, dwEnd - 1) + 1;
            pOut[o++] = static_cast<BYTE>(1 - static_cast<LONG>(j - i));
            pOut[o++] = b;
            i = j;
        } else {
            // The literal ends after the first byte of the next repeated pair.
            DWORD j = same.NextSet(i, dwEnd - 1) + 1;
            DWORD cLit = j - i;
            pOut[o++] = static_cast<BYTE>(cLit - 1);
            std::memcpy(pOut + o, pIn + i, cLit);
            o += cLit;
            i = j;
        }
    }
    if (i + 1 == cbIn) {
        pOut[o++] = 0;
        pOut[o++] = pIn[i];
    }
    return o;
}

// Copies 1 to 8 bytes with fixed-size moves, reading and writing only those bytes.
inline void CopyShort(BYTE* pDst, const BYTE* pSrc, DWORD n) {
    if (n >= 4) {
        uint32_t a;
        uint32_t b;
        std::memcpy(&a, pSrc, 4);
        std::memcpy(&b, pSrc + n - 4, 4);
        std::memcpy(pDst, &a, 4);
        std::memcpy(pDst + n - 4, &b, 4);
    } else {
        pDst[0] = pSrc[0];
        pDst[n / 2] = pSrc[n / 2];
        pDst[n - 1] = pSrc[n - 1];
    }
}

inline DWORD PutDeltaCommand(BYTE* pOut, DWORD o, DWORD cBytes, DWORD dwOffset) {
    BYTE bCmd = static_cast<BYTE>((cBytes - 1) << 5);
    if (dwOffset <= 30) [[likely]] {
        pOut[o] = bCmd | static_cast<BYTE>(dwOffset);
        return o + 1;
    }
    pOut[o++] = bCmd | 31;
    DWORD dwRest = dwOffset - 31;
    while (dwRest >= 255) {
        pOut[o++] = 0xFF;
        dwRest -= 255;
    }
    pOut[o++] = static_cast<BYTE>(dwRest);
    return o;
}

// The changed bytes of the 64 from pRow + p: bit k set when pRow[p + k] != pSeed[p + k]. Only the first n
// bytes are compared (n <= 64); bits at or after n are clear.
template <class Cmp> inline uint64_t ChangedMask(const BYTE* pRow, const BYTE* pSeed, DWORD n) {
    if (n >= 64) [[likely]] {
        return ~Cmp::Eq64(pRow, pSeed);
    }
    // The row's last bytes, one at a time: nothing past them is read.
    uint64_t m = 0;
    for (DWORD k = 0; k < n; k++) {
        m |= static_cast<uint64_t>(pRow[k] != pSeed[k]) << k;
    }
    return m;
}

// The packets of a span of up to kShortSpanMax bytes: where each of its pieces of eight goes and its command
// (without the offset); a piece the span does not have goes where the packets end (written over later).
constexpr DWORD kShortSpanMax = 40;
struct ShortSpanPlan {
    BYTE abAt[kShortSpanMax / 8];
    BYTE abCmd[kShortSpanMax / 8];
    BYTE bSize; // bytes of the packets
};
constexpr auto kShortSpanPlans = [] {
    std::array<ShortSpanPlan, kShortSpanMax + 1> plans{};
    for (DWORD c = 1; c <= kShortSpanMax; c++) {
        DWORD size = c + (c + 7) / 8;
        for (DWORD k = 0; k < kShortSpanMax / 8; k++) {
            DWORD n = c > 8 * k ? (c - 8 * k < 8 ? c - 8 * k : 8) : 0;
            plans[c].abAt[k] = static_cast<BYTE>(n != 0 ? 9 * k : size);
            plans[c].abCmd[k] = static_cast<BYTE>(n != 0 ? (n - 1) << 5 : 0);
        }
        plans[c].bSize = static_cast<BYTE>(size);
    }
    return plans;
}();

// Each longest span of changed bytes goes out in pieces of eight from its start, the last piece shorter;
// the first piece's offset counts from the end of the span before.
//
// The row is compared 64 bytes at a time and the spans are taken from each mask of changed bytes with bit
// arithmetic; a span that reaches the end of a mask goes on into the next one.
//
// Spans whose packets fit are gathered in a small area of the function's own, where each piece is written
// with one eight-byte move whatever its length (a piece of no bytes leaves the position where it was, so
// what it wrote is written over or never copied out); the area goes to pOut when it fills and at the end.
// So only bytes of the row are read and only the packets are written to pOut.
template <class Cmp>
inline DWORD DeltaRowEncode(const BYTE* pRow, const BYTE* pSeed, BYTE* pOut, DWORD cbRow) {
    constexpr DWORD kShortSpan = kShortSpanMax; // a span up to this long: its five pieces always written
    constexpr DWORD kLongSpan = 1024;           // a longer one up to this: a piece at a time
    constexpr DWORD kFill = 2048;               // the area goes out once it holds this much
    constexpr DWORD kRoom = kFill + kLongSpan + kLongSpan / 8 + 16;
    static_assert(kShortSpan / 8 * 9 <= kLongSpan + kLongSpan / 8 + 8);
    BYTE abArea[kRoom];
    DWORD a = 0; // bytes in the area
    DWORD o = 0;
    DWORD dwLast = 0;
    // Writes the packets of the span [s, e).
    auto span = [&](DWORD s, DWORD e) __attribute__((always_inline)) {
        DWORD dwOffset = s - dwLast;
        DWORD cSpan = e - s;
        dwLast = e;
        if (dwOffset <= 30 && cSpan <= kShortSpan && s + kShortSpan <= cbRow) [[likely]] {
            const ShortSpanPlan& plan = kShortSpanPlans[cSpan];
            for (DWORD k = 0; k < kShortSpan / 8; k++) {
                uint64_t w;
                std::memcpy(&w, pRow + s + 8 * k, 8);
                abArea[a + plan.abAt[k]] = static_cast<BYTE>(plan.abCmd[k] | (k == 0 ? dwOffset : 0));
                std::memcpy(abArea + a + plan.abAt[k] + 1, &w, 8);
            }
            a += plan.bSize;
        } else if (dwOffset <= 30 && cSpan <= kLongSpan && e + 7 <= cbRow) {
            DWORD bOffset = dwOffset;
            do {
                DWORD n = cSpan < 8 ? cSpan : 8;
                uint64_t w;
                std::memcpy(&w, pRow + s, 8);
                abArea[a] = static_cast<BYTE>(((n - 1) << 5) | bOffset);
                std::memcpy(abArea + a + 1, &w, 8);
                a += 1 + n;
                s += n;
                cSpan -= n;
                bOffset = 0;
            } while (cSpan != 0);
        } else {
            // A far offset, a very long span or the row's last bytes: straight to the output.
            if (a != 0) {
                std::memcpy(pOut + o, abArea, a);
                o += a;
                a = 0;
            }
            while (e - s >= 8) {
                o = PutDeltaCommand(pOut, o, 8, dwOffset);
                std::memcpy(pOut + o, pRow + s, 8);
                o += 8;
                s += 8;
                dwOffset = 0;
            }
            if (s != e) {
                o = PutDeltaCommand(pOut, o, e - s, dwOffset);
                CopyShort(pOut + o, pRow + s, e - s);
                o += e - s;
            }
            return;
        }
        if (a >= kFill) {
            std::memcpy(pOut + o, abArea, a);
            o += a;
            a = 0;
        }
    };
    // Bit k of starts: byte k changed and the byte before it did not; of ends: byte k did not change and
    // the byte before it did. Starts and ends alternate along the row, a span that reaches the end of a
    // mask being ended in a later one.
    bool bOpen = false; // a span reached the end of the last mask
    DWORD dwOpen = 0;   // where it started
    uint64_t carry = 0; // 1 when the last byte of the last mask changed
    for (DWORD base = 0; base < cbRow; base += 64) {
        uint64_t m = ChangedMask<Cmp>(pRow + base, pSeed + base, cbRow - base);
        uint64_t before = (m << 1) | carry;
        uint64_t starts = m & ~before;
        uint64_t ends = ~m & before;
        carry = m >> 63;
        if (bOpen) {
            if (ends == 0) {
                continue; // every byte of the mask changed
            }
            span(dwOpen, base + static_cast<DWORD>(__builtin_ctzll(ends)));
            ends &= ends - 1;
            bOpen = false;
        }
        while (starts != 0) {
            DWORD dwStart = base + static_cast<DWORD>(__builtin_ctzll(starts));
            starts &= starts - 1;
            if (ends == 0) {
                bOpen = true; // it ends in a later mask, or with the row
                dwOpen = dwStart;
                break;
            }
            span(dwStart, base + static_cast<DWORD>(__builtin_ctzll(ends)));
            ends &= ends - 1;
        }
    }
    if (bOpen) {
        span(dwOpen, cbRow);
    }
    if (a != 0) {
        std::memcpy(pOut + o, abArea, a);
    }
    return o + a;
}

} // namespace
} // namespace xlscan
