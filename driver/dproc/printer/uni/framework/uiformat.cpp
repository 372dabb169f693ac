// UI framework: the bounded formatter of data texts.
#include "uiformat.h"

namespace {

// Expands a few conversions into a fixed buffer and can tell beforehand whether a text suits its
// arguments. UiFormatText scans the format once and passes its output through a Writer, which
// drops what does not fit and ends the text. The two-value functions only pack their values into
// an argument array for it. UiFormatFits writes nothing and reads conversions as broadly as printf
// does, so it also catches those that UiFormatText would leave literal. The forms accepted in both
// functions must stay in step.
class Writer {
public:
    // One place is held back for the NUL, so End can still write it when the buffer is full. The
    // buffer must be non-null and cchOut at least 1, which UiFormatText tests first.
    Writer(LPWSTR pszOut, INT cchOut) : p_(pszOut), room_(cchOut - 1) {}
    void Put(WCHAR ch) {
        if (n_ < room_)
            p_[n_++] = ch;
    }
    void Put(LPCWSTR psz) {
        for (; psz != nullptr && *psz != 0; psz++)
            Put(*psz);
    }
    INT End() {
        p_[n_] = 0;
        return n_;
    }

private:
    LPWSTR p_;
    INT room_;
    INT n_ = 0;
};

void PutNumber(Writer& w, INT nValue, INT nWidth, BOOL bZero) {
    // The negation is done on the unsigned value because the smallest INT has no positive
    // counterpart: -2147483648 becomes 2147483648u here.
    UINT u = nValue < 0 ? 0u - static_cast<UINT>(nValue) : static_cast<UINT>(nValue);
    WCHAR digits[12];
    INT d = 0;
    // The digits come out lowest first and are written backwards at the end. The loop body runs
    // once even for 0, which gives "0".
    do {
        digits[d++] = static_cast<WCHAR>(u'0' + u % 10u);
        u /= 10u;
    } while (u != 0);
    // The sign counts toward the width. Blanks go before it and zeros after it, so -5 at width 4
    // gives "  -5" or "-005".
    INT nLength = d + (nValue < 0 ? 1 : 0);
    if (!bZero)
        for (INT i = nLength; i < nWidth; i++)
            w.Put(u' ');
    if (nValue < 0)
        w.Put(u'-');
    if (bZero)
        for (INT i = nLength; i < nWidth; i++)
            w.Put(u'0');
    while (d > 0)
        w.Put(digits[--d]);
}

} // namespace

INT UiFormatText(LPWSTR pszOut, INT cchOut, LPCWSTR pszFormat, const UIFMTARG* pArgs, INT cArgs) {
    if (pszOut == nullptr || cchOut <= 0)
        return 0;
    Writer w(pszOut, cchOut);
    if (pszFormat == nullptr)
        return w.End();
    if (pArgs == nullptr)
        cArgs = 0;
    INT iArg = 0;
    for (LPCWSTR p = pszFormat; *p != 0;) {
        if (*p != u'%') {
            w.Put(*p++);
            continue;
        }
        if (p[1] == u'%') {
            w.Put(u'%');
            p += 2;
            continue;
        }
        // A conversion: "%s", or "%d" with an optional zero flag and a width of at most two digits.
        LPCWSTR q = p + 1;
        BOOL bZero = FALSE;
        INT nWidth = 0;
        if (*q == u'0') {
            bZero = TRUE;
            q++;
        }
        // Stopping after two digits bounds the width at 99. In "%123d" the scan then stands on
        // '3', which is no known type, so the text stays literal.
        for (INT i = 0; i < 2 && *q >= u'0' && *q <= u'9'; i++, q++)
            nWidth = nWidth * 10 + (*q - u'0');
        BOOL bPlain = (q == p + 1);
        const UIFMTARG* pArg = iArg < cArgs ? &pArgs[iArg] : nullptr;
        if (*q == u'd' && pArg != nullptr && pArg->nKind == UIFMT_NUMBER) {
            PutNumber(w, pArg->nValue, nWidth, bZero);
            iArg++;
            p = q + 1;
        } else if (*q == u's' && bPlain && pArg != nullptr && pArg->nKind == UIFMT_TEXT) {
            w.Put(pArg->pszText);
            iArg++;
            p = q + 1;
        } else {
            // Only the '%' is written and iArg stays put. The loop then copies the rest of the
            // unfilled conversion as ordinary characters.
            w.Put(*p++);
        }
    }
    return w.End();
}

INT UiFormatTwoNumbers(LPWSTR pszOut, INT cchOut, LPCWSTR pszFormat, INT nFirst, INT nSecond) {
    const UIFMTARG args[2] = {{UIFMT_NUMBER, nFirst, nullptr}, {UIFMT_NUMBER, nSecond, nullptr}};
    return UiFormatText(pszOut, cchOut, pszFormat, args, 2);
}

INT UiFormatTwoTexts(LPWSTR pszOut, INT cchOut, LPCWSTR pszFormat, LPCWSTR pszFirst, LPCWSTR pszSecond) {
    const UIFMTARG args[2] = {{UIFMT_TEXT, 0, pszFirst}, {UIFMT_TEXT, 0, pszSecond}};
    return UiFormatText(pszOut, cchOut, pszFormat, args, 2);
}

namespace {

BOOL IsLetter(WCHAR ch) {
    return (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z');
}

BOOL IsDigit(WCHAR ch) {
    return ch >= u'0' && ch <= u'9';
}

} // namespace

INT UiFormatFits(LPCWSTR pszFormat, const UIFMTARG* pArgs, INT cArgs) {
    if (pszFormat == nullptr)
        return 0;
    if (pArgs == nullptr)
        cArgs = 0;
    INT iArg = 0;
    for (LPCWSTR p = pszFormat; *p != 0; p++) {
        if (*p != u'%')
            continue;
        if (p[1] == u'%') {
            p++;
            continue;
        }
        // The whole conversion as a printf would read it: flags, width, precision, size, then the type.
        LPCWSTR q = p + 1;
        while (*q == u'-' || *q == u'+' || *q == u'#' || *q == u'0')
            q++;
        while (IsDigit(*q) || *q == u'*')
            q++;
        if (*q == u'.') {
            q++;
            while (IsDigit(*q) || *q == u'*')
                q++;
        }
        // Digits are accepted here too, so that a size such as I64 is passed over as a whole.
        while (*q == u'l' || *q == u'h' || *q == u'L' || *q == u'I' || IsDigit(*q))
            q++;
        if (!IsLetter(*q))
            continue; // a '%' of plain text, written as it stands
        // A conversion: it must be one the formatter fills, from an argument of its kind.
        const UIFMTARG* pArg = iArg < cArgs ? &pArgs[iArg] : nullptr;
        if (pArg == nullptr)
            return 0;
        // r reads again only the narrow form that UiFormatText fills. A number is accepted when r
        // stops on the same letter as the broad scan: both meet on the 'd' of "%5d", while "%-5d"
        // leaves r on '-' and "%123d" leaves it on '3'.
        LPCWSTR r = p + 1;
        if (*r == u'0')
            r++;
        for (INT i = 0; i < 2 && IsDigit(*r); i++)
            r++;
        const BOOL bNumber = *q == u'd' && r == q && pArg->nKind == UIFMT_NUMBER;
        const BOOL bText = *q == u's' && q == p + 1 && pArg->nKind == UIFMT_TEXT;
        if (!bNumber && !bText)
            return 0;
        iArg++;
        // p moves to the type letter, and the loop's own step then passes it.
        p = q;
    }
    return 1;
}
