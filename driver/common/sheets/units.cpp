// Length units and the integer scalings of the settings model.
#include <windows.h>

#include <climits>

#include <sheetmodel.h>

INT UiMulDiv(INT a, INT b, INT c) {
    if (c == 0) {
        return -1;
    }
    // The product wraps in 32 bits; the quotient is truncated toward zero.
    INT n = static_cast<INT>(static_cast<UINT>(a) * static_cast<UINT>(b));
    if (n == INT_MIN && c == -1) {
        return n;
    }
    return n / c;
}

INT UiMulDivRound(INT a, INT b, INT c) {
    if (c == 0) {
        return -1;
    }
    // The product and the half divisor wrap in 32 bits.
    INT n = static_cast<INT>(static_cast<UINT>(a) * static_cast<UINT>(b) + static_cast<UINT>(c / 2));
    if (n == INT_MIN && c == -1) {
        return n;
    }
    return n / c;
}

INT UiMm10ToIn100(INT x) {
    return UiMulDivRound(x, 100, 254);
}

INT UiMm10ToIn1000(INT x) {
    return UiMulDivRound(x, 1000, 254);
}
