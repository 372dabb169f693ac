// UI framework: text helpers of the stop icons, hints and rule numbers.
#include "uitext.h"

void UiAppendLine(LPWSTR pszBuffer, INT cchBuffer, LPCWSTR pszText) {
    if (pszBuffer == NULL || cchBuffer <= 0)
        return;
    pszBuffer[cchBuffer - 1] = 0;
    if (pszText == NULL)
        return;
    INT n = lstrlenW(pszBuffer);
    auto put = [&](LPCWSTR s) {
        for (; *s != 0 && n < cchBuffer - 1; s++)
            pszBuffer[n++] = *s;
        pszBuffer[n] = 0;
    };
    if (n > 0)
        put(u"\r\n");
    put(pszText);
}

INT UiParseRuleNumber(LPCWSTR pszText) {
    if (pszText == NULL)
        return 0;
    BOOL bNegative = FALSE;
    if (*pszText == u'-') {
        bNegative = TRUE;
        pszText++;
    }
    // Whole numbers only: the digits stop at the point; the value saturates instead of overflowing.
    long long v = 0;
    for (; *pszText >= u'0' && *pszText <= u'9'; pszText++) {
        v = v * 10 + (*pszText - u'0');
        if (v > 0x7FFFFFFFLL)
            v = 0x7FFFFFFFLL;
    }
    return (INT)(bNegative ? -v : v);
}

void UiExpandNewlineEscapes(LPWSTR pszText) {
    if (pszText == NULL)
        return;
    for (; *pszText != 0; pszText++) {
        if (pszText[0] == u'\\' && pszText[1] == u'n') {
            pszText[0] = u' ';
            pszText[1] = u'\n';
            pszText++;
        }
    }
}
