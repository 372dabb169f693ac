// PCL XL token tables, single-token writers and numeric conversions.
#include "pclxl/xltoken.h"

#include <cstring>

// Holds the byte values of the tokens and writes them to the device's sink, singly or through the
// XLTOKENBUF builder. Most writers fill a builder on the stack and flush it, so that a tag and its
// value leave together; array elements and raw data go straight from the caller's memory. Operator
// numbers are looked up in a table, and numbers without a code are dropped. The conversions at the
// end use integer arithmetic only. This first table is indexed by XLDATATYPE, and its order must
// match that enum.
const BYTE g_abXlDataTypeTags[XLDT_COUNT] = {
    0xC0, 0xC1, 0xC2, 0xC3, 0xC4, // ubyte, uint16, uint32, sint16, sint32
    0xD0, 0xD1, 0xD2, 0xD3, 0xD4, // the _xy forms
    0xE0, 0xE1, 0xE2, 0xE3, 0xE4, // the _box forms
    0xC8, 0xC9, 0xCA, 0xCB, 0xCC, // the arrays
    0xFA, 0xFB,                   // embedded data, 4-byte and 1-byte length
    0xF8, 0xF9,                   // attribute ids
    0xC5, 0xD5,                   // real32, real32_xy
};

namespace {

// The writers compare with 0xFF to find unassigned numbers, so 0xFF cannot serve as an operator
// code in this table.
constexpr BYTE N = 0xFF; // no operator at this number

} // namespace

// Indexed by XLOPNUM: XLOP_TEXT is 142 and gives 0xA8. A dropped entry would shift those after it,
// and the language would fill the end with 0, which the test for 0xFF lets through.
const BYTE g_abXlOperatorCodes[XLOP_COUNT] = {
    // 0-10
    0x41,
    0x42,
    0x43,
    0x44,
    0x46,
    0x47,
    0x48,
    0x49,
    0x4A,
    0x4B,
    0x4C,
    // 11-22
    N,
    N,
    N,
    N,
    N,
    N,
    N,
    N,
    N,
    N,
    N,
    N,
    // 23-31
    0x4F,
    0x50,
    0x51,
    N,
    0x52,
    0x53,
    N,
    0x54,
    0x55,
    // 32-40
    N,
    N,
    N,
    N,
    N,
    N,
    N,
    N,
    N,
    // 41-48
    0x5B,
    0x5C,
    0x5D,
    0x5E,
    0x60,
    0x61,
    0x62,
    0x63,
    // 49-56
    N,
    N,
    N,
    N,
    N,
    N,
    N,
    N,
    // 57-60
    0x64,
    0x65,
    0x56,
    0x66,
    // 61-70
    N,
    N,
    N,
    N,
    N,
    N,
    N,
    N,
    N,
    N,
    // 71-74
    0x67,
    0x68,
    0x69,
    0x6A,
    // 75-80
    N,
    N,
    N,
    N,
    N,
    N,
    // 81-83
    0x6B,
    0x6C,
    N,
    // 84-96
    0x6D,
    0x6E,
    0x6F,
    0x70,
    0x71,
    0x72,
    0x73,
    0x74,
    0x75,
    0x76,
    0x77,
    0x78,
    0x79,
    // 97-104
    N,
    N,
    N,
    N,
    N,
    N,
    N,
    N,
    // 105-111
    0x7A,
    0x7B,
    0x7C,
    0x7D,
    0x7F,
    0x80,
    0x81,
    // 112-117
    0x84,
    N,
    0x85,
    0x86,
    N,
    N,
    // 118-123
    0x91,
    N,
    0x93,
    N,
    0x95,
    N,
    // 124-135
    0x96,
    0x97,
    0x98,
    0x99,
    0x9B,
    0x9D,
    0x9E,
    0x9F,
    0xA0,
    0xA1,
    0xA2,
    0xA3,
    // 136-141
    N,
    N,
    N,
    N,
    N,
    N,
    // 142-147
    0xA8,
    0xA9,
    0xAA,
    0xB0,
    0xB1,
    0xB2,
    // 148-152
    N,
    N,
    N,
    N,
    N,
    // 153-157
    0xB3,
    0xB4,
    N,
    N,
    N,
    // 158-164
    0xB5,
    0xB6,
    N,
    0xB8,
    0xB9,
    0x5F,
    0x46,
};

// An unassigned number adds nothing, but attributes already in the buffer stay there and go out
// with the next flush.
VOID XLTOKENBUF::Op(BYTE nOperator) {
    if (nOperator < XLOP_COUNT && g_abXlOperatorCodes[nOperator] != 0xFF) {
        Byte(g_abXlOperatorCodes[nOperator]);
    }
}

// Puts the length header into the same buffer as the operator before it, so both reach the sink in
// one call. The data itself must follow separately.
VOID XLTOKENBUF::DataLength(DWORD cb, BOOL bShortAllowed) {
    BYTE ab[5];
    DWORD n = XlPutDataLength(ab, cb, bShortAllowed);
    for (DWORD i = 0; i < n; i++) {
        Byte(ab[i]);
    }
}

// Leaves the buffer empty, so the same object can build another group. With nothing collected the
// sink is not called.
VOID XLTOKENBUF::Flush(RDPDEV* pdev) {
    if (m_cb != 0) {
        RdWriteOutput(pdev, m_ab, m_cb);
    }
    m_cb = 0;
}

DWORD XlFloatBits(FLOAT f) {
    DWORD dw;
    // Copying the bytes keeps the exact bit pattern without breaking the aliasing rules; 1.0f
    // gives 0x3F800000.
    memcpy(&dw, &f, sizeof(dw));
    return dw;
}

// pOut needs room for 5 bytes unless the caller knows that the short form applies. A cb of 300
// gives FA 2C 01 00 00.
DWORD XlPutDataLength(BYTE* pOut, DWORD cb, BOOL bShortAllowed) {
    if (bShortAllowed && cb <= 255) {
        pOut[0] = 0xFB;
        pOut[1] = static_cast<BYTE>(cb);
        return 2;
    }
    pOut[0] = 0xFA;
    pOut[1] = static_cast<BYTE>(cb);
    pOut[2] = static_cast<BYTE>(cb >> 8);
    pOut[3] = static_cast<BYTE>(cb >> 16);
    pOut[4] = static_cast<BYTE>(cb >> 24);
    return 5;
}

VOID XlWriteOperator(RDPDEV* pdev, BYTE nOperator) {
    // A number without an operator would put a byte into the stream that no reader knows; it is dropped.
    if (nOperator >= XLOP_COUNT || g_abXlOperatorCodes[nOperator] == 0xFF) {
        return;
    }
    RdWriteOutput(pdev, &g_abXlOperatorCodes[nOperator], 1);
}

VOID XlWriteUByte(RDPDEV* pdev, BYTE bValue, BOOL bAttribute) {
    // The same byte goes out either as an attribute id (0xF8) or as a ubyte value (0xC0).
    BYTE ab[2] = {static_cast<BYTE>(bAttribute ? 0xF8 : 0xC0), bValue};
    RdWriteOutput(pdev, ab, sizeof(ab));
}

VOID XlWriteUInt16(RDPDEV* pdev, WORD wValue, BOOL bAttribute) {
    XLTOKENBUF t;
    // 0xF9 marks a two-byte attribute id, 0xC1 a uint16 value.
    t.Byte(bAttribute ? 0xF9 : 0xC1);
    t.Word(wValue);
    t.Flush(pdev);
}

VOID XlWriteSInt16(RDPDEV* pdev, SHORT sValue) {
    XLTOKENBUF t;
    t.SInt16(sValue);
    t.Flush(pdev);
}

VOID XlWriteUInt32(RDPDEV* pdev, DWORD dwValue) {
    XLTOKENBUF t;
    t.UInt32(dwValue);
    t.Flush(pdev);
}

VOID XlWriteReal32(RDPDEV* pdev, FLOAT fValue) {
    XLTOKENBUF t;
    t.Real32(XlFloatBits(fValue));
    t.Flush(pdev);
}

VOID XlWriteUInt16XY(RDPDEV* pdev, WORD x, WORD y) {
    XLTOKENBUF t;
    t.UInt16XY(x, y);
    t.Flush(pdev);
}

VOID XlWriteSInt16XY(RDPDEV* pdev, SHORT x, SHORT y) {
    XLTOKENBUF t;
    t.SInt16XY(x, y);
    t.Flush(pdev);
}

VOID XlWriteReal32XY(RDPDEV* pdev, FLOAT x, FLOAT y) {
    XlWriteReal32XYBits(pdev, XlFloatBits(x), XlFloatBits(y));
}

VOID XlWriteReal32XYBits(RDPDEV* pdev, DWORD x, DWORD y) {
    XLTOKENBUF t;
    t.Real32XY(x, y);
    t.Flush(pdev);
}

VOID XlWriteUInt16Box(RDPDEV* pdev, WORD a, WORD b, WORD c, WORD d) {
    XLTOKENBUF t;
    t.UInt16Box(a, b, c, d);
    t.Flush(pdev);
}

VOID XlWriteSInt16Box(RDPDEV* pdev, SHORT a, SHORT b, SHORT c, SHORT d) {
    XLTOKENBUF t;
    t.SInt16Box(a, b, c, d);
    t.Flush(pdev);
}

namespace {

// Sends the header and then the elements, in two sink calls. The elements go out as they lie in
// memory, which fits the stream because Windows stores them low byte first. The header has already
// announced cElements, so a null pv belongs with a count of 0.
VOID WriteArray(RDPDEV* pdev, BYTE tag, const VOID* pv, WORD cElements, DWORD cbElement) {
    XLTOKENBUF t;
    t.ArrayHeader(tag, cElements);
    t.Flush(pdev);
    if (cElements != 0 && pv != nullptr) {
        RdWriteOutput(pdev, pv, cElements * cbElement);
    }
}

} // namespace

VOID XlWriteUByteArray(RDPDEV* pdev, const BYTE* pb, WORD cElements) {
    WriteArray(pdev, 0xC8, pb, cElements, 1);
}

VOID XlWriteUInt16Array(RDPDEV* pdev, const WORD* pw, WORD cElements) {
    WriteArray(pdev, 0xC9, pw, cElements, 2);
}

VOID XlWriteSInt16Array(RDPDEV* pdev, const SHORT* ps, WORD cElements) {
    WriteArray(pdev, 0xCB, ps, cElements, 2);
}

VOID XlWriteRaw(RDPDEV* pdev, const VOID* pv, DWORD cb) {
    if (pv != nullptr && cb != 0) {
        RdWriteOutput(pdev, pv, cb);
    }
}

// Turns a number of millionths into the bits of a 32-bit float without floating-point arithmetic.
// 1,500,000 gives q = 1 and r = 500,000, one fraction bit of 1, exponent 127 and the result
// 0x3FC00000, which is 1.5.
DWORD XlMicroToReal32(LONG lMicro) {
    constexpr DWORD kMillion = 1000000;
    if (lMicro == 0) {
        return 0;
    }
    DWORD dwSign = lMicro < 0 ? 0x80000000u : 0;
    // |m| without overflow; the most negative value lies outside the domain and is taken as -(2^31 - 1).
    DWORD v = lMicro < 0 ? (lMicro == INT32_MIN ? 0x7FFFFFFFu : static_cast<DWORD>(-lMicro))
                         : static_cast<DWORD>(lMicro);
    DWORD q = v / kMillion;
    DWORD r = v % kMillion;

    // Binary expansion of the fraction r / 1,000,000.
    BYTE abFrac[64];
    DWORD cFrac = 0;
    LONG iFirstOne = -1;
    LONG iLastOne = -1;
    // Each step doubles the remainder and takes the carry as the next bit. The expansion ends by
    // itself only when r is a multiple of 15,625, so the two limits stop the others. Below 1 the
    // limit counts from the first one bit, which comes at index 19 at the latest, so at most 51 of
    // the 64 entries are used.
    while (r != 0) {
        if (q != 0 && cFrac >= 32) {
            break;
        }
        if (q == 0 && iFirstOne >= 0 && cFrac - static_cast<DWORD>(iFirstOne) >= 32) {
            break;
        }
        r *= 2;
        BYTE bit = 0;
        if (r >= kMillion) {
            bit = 1;
            r -= kMillion;
        }
        if (bit) {
            if (iFirstOne < 0) {
                iFirstOne = static_cast<LONG>(cFrac);
            }
            iLastOne = static_cast<LONG>(cFrac);
        }
        abFrac[cFrac++] = bit;
    }

    DWORD dwExp;
    DWORD dwMant = 0;
    DWORD cMant = 0;
    DWORD cSignificant;
    // Keeps the first 23 bits after the leading one and ignores the rest.
    auto push = [&](DWORD bit) {
        if (cMant < 23) {
            dwMant = (dwMant << 1) | bit;
            cMant++;
        }
    };
    if (q != 0) {
        DWORD L = 0;
        for (DWORD t = q; t != 0; t >>= 1) {
            L++;
        }
        // L is the bit length of q, so the leading one is worth 2^(L-1) and the biased exponent is
        // L - 1 + 127. That leading one is implied by the format, which is why the loop starts at
        // L - 2.
        dwExp = L + 126;
        for (LONG i = static_cast<LONG>(L) - 2; i >= 0; i--) {
            push((q >> i) & 1);
        }
        for (DWORD i = 0; i < cFrac; i++) {
            push(abFrac[i]);
        }
        cSignificant = L + static_cast<DWORD>(iLastOne + 1);
    } else {
        // The input is not 0, so with q = 0 a one bit was found. At index i it is worth 2^-(i+1):
        // 250,000 has it at index 1, giving exponent 125 and 0x3E800000.
        dwExp = 126 - static_cast<DWORD>(iFirstOne);
        for (DWORD i = static_cast<DWORD>(iFirstOne) + 1; i < cFrac; i++) {
            push(abFrac[i]);
        }
        cSignificant = static_cast<DWORD>(iLastOne - iFirstOne + 1);
    }
    while (cMant < 23) {
        push(0);
    }
    DWORD dwWord = (dwExp << 23) | dwMant;
    // More than 24 significant bits means that ones were cut off, and the magnitude is then raised
    // by one unit. 100,000 is cut to 0x3DCCCCCC and becomes 0x3DCCCCCD. A carry out of a full
    // mantissa runs into the exponent, which is the correct next float.
    if (cSignificant > 24) {
        dwWord += 1;
    }
    return dwSign | dwWord;
}

// Reverses the byte order: 0x11223344 becomes 0x44332211.
DWORD XlSwap32(DWORD dw) {
    return ((dw & 0xFF) << 24) | ((dw & 0xFF00) << 8) | ((dw >> 8) & 0xFF00) | (dw >> 24);
}

DWORD XlIntHypot(LONG a, LONG b) {
    // Widening before the negation keeps the most negative LONG from overflowing.
    UINT64 ua = a < 0 ? static_cast<UINT64>(-static_cast<INT64>(a)) : static_cast<UINT64>(a);
    UINT64 ub = b < 0 ? static_cast<UINT64>(-static_cast<INT64>(b)) : static_cast<UINT64>(b);
    if (ua == 0) {
        return static_cast<DWORD>(ub);
    }
    if (ub == 0) {
        return static_cast<DWORD>(ua);
    }
    // The smallest r with r * r >= a * a + b * b (the ceiling of the length).
    UINT64 s = ua * ua + ub * ub;
    // Binary search with the answer kept between r and hi. For 3 and 4, s is 25 and the range is 4
    // to 7; mid 5 lowers hi to 5, mid 4 raises r to 5, and 5 is returned. For 1 and 1 the result
    // is 2, as the length is rounded up.
    UINT64 r = ua > ub ? ua : ub;
    UINT64 hi = ua + ub; // hi * hi >= s always
    while (r < hi) {
        UINT64 mid = r + (hi - r) / 2;
        if (mid * mid >= s) {
            hi = mid;
        } else {
            r = mid + 1;
        }
    }
    return static_cast<DWORD>(r);
}
