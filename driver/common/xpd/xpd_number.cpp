// Numbers held in description values ("600", "-3", "6.1", "PCL6").
#include <xpdfile.h>

#include <stdint.h>

namespace {

// Reads decimal integers out of ASCII text without reporting errors: null text or text without a
// number gives 0, or leaves the outputs of the version pair as they were. XpdAtoi does the
// conversion for the other functions, which only choose where it starts.
BOOL IsDigit(CHAR c) {
    return c >= '0' && c <= '9';
}

} // namespace

int XpdAtoi(LPCSTR pszText) {
    if (pszText == NULL)
        return 0;
    while (*pszText == ' ')
        pszText++;
    BOOL bNegative = FALSE;
    if (*pszText == '+' || *pszText == '-') {
        bNegative = *pszText == '-';
        pszText++;
    }
    // Unsigned arithmetic keeps overflow defined: "4294967297" gives 1.
    uint32_t uValue = 0; // wraps in 32 bits
    for (; IsDigit(*pszText); pszText++)
        uValue = uValue * 10u + (uint32_t)(*pszText - '0');
    if (bNegative)
        uValue = 0u - uValue;
    return (int)(int32_t)uValue;
}

int CmnDevCap_Atoi(LPCSTR pszText) {
    return XpdAtoi(pszText);
}

int XpdParseFirstNumber(LPCSTR pszText) {
    if (pszText == NULL)
        return 0;
    for (; *pszText != 0; pszText++) {
        // Starts at the digit, so a sign before it is dropped: "-3" gives 3 and "PCL6" gives 6.
        if (IsDigit(*pszText))
            return XpdAtoi(pszText);
    }
    return 0;
}

void XpdParseVersionPair(LPCSTR pszText, WORD* pwFirst, WORD* pwSecond) {
    if (pszText == NULL)
        return;
    int nDigits = 0;
    for (; *pszText != 0 && nDigits < 2; pszText++) {
        if (!IsDigit(*pszText))
            continue;
        WORD wValue = (WORD)XpdAtoi(pszText);
        // "6.1" stores 6 and 1; "PCL6" stores only the first value.
        if (nDigits == 0 && pwFirst != NULL)
            *pwFirst = wValue;
        if (nDigits == 1 && pwSecond != NULL)
            *pwSecond = wValue;
        nDigits++;
    }
}
