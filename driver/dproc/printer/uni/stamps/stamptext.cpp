// The one-line texts the stamp dialogs show.
#include "stamptext.h"

#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "../startup/uniglobals.h"

namespace {

// The row's text copied out (the records may lie at odd addresses); null when no row has the id.
LPCWSTR RowText(LPCSTR pszList, INT nId, WCHAR (&szText)[49]) {
    for (const BYTE* pb = reinterpret_cast<const BYTE*>(GetStartupOptionList144(pszList, 0));
         pb && pb[offsetof(OPTLISTITEM, szKey)] != 0; pb += sizeof(OPTLISTITEM)) {
        LONG n = 0;
        memcpy(&n, pb + offsetof(OPTLISTITEM, nId), sizeof(n));
        if (n == nId) {
            memcpy(szText, pb + offsetof(OPTLISTITEM, szText), sizeof(OPTLISTITEM::szText));
            szText[48] = 0;
            return szText;
        }
    }
    return nullptr;
}

thread_local WCHAR t_szDate[49], t_szTime[49];

size_t Length(LPCWSTR psz, size_t cchMax) {
    size_t n = 0;
    while (n < cchMax && psz[n] != 0)
        n++;
    return n;
}

} // namespace

LPCWSTR Stamp_DateFormatText(INT nId) {
    return RowText("DateFormat", nId, t_szDate);
}

LPCWSTR Stamp_TimeFormatText(INT nId) {
    return RowText("TimeFormat", nId, t_szTime);
}

BOOL Stamp_JoinDateTimeText(LPCWSTR pszDate, LPCWSTR pszTime, BOOL bTime, LPWSTR pszText, INT cchText) {
    if (!pszDate || !pszTime || !pszText || cchText <= 0)
        return FALSE;
    WCHAR szWork[STAMP_DATETIME_TEXT_CHARS] = {};
    constexpr size_t kRoom = STAMP_DATETIME_TEXT_CHARS - 1;
    size_t n = 0;
    auto append = [&](LPCWSTR psz, size_t cch) {
        for (size_t i = 0; i < cch && n < kRoom; i++)
            szWork[n++] = psz[i];
    };
    // The date text without its first and its last character, then one space.
    const size_t cchDate = Length(pszDate, 48);
    if (cchDate > 2)
        append(pszDate + 1, cchDate - 2);
    append(u" ", 1);
    // The time text without its first character.
    if (bTime) {
        const size_t cchTime = Length(pszTime, 48);
        if (cchTime > 1)
            append(pszTime + 1, cchTime - 1);
    }
    // The last character of the whole: the space when no time follows, else the time text's last one.
    if (n > 0)
        n--;
    szWork[n] = 0;
    const size_t cchOut = n < static_cast<size_t>(cchText) ? n : static_cast<size_t>(cchText) - 1;
    memcpy(pszText, szWork, cchOut * sizeof(WCHAR));
    pszText[cchOut] = 0;
    return TRUE;
}

BOOL Stamp_BuildDateTimeText(const DATETIMEFORMAT* pFormat, LPWSTR pszText, INT cchText) {
    if (!pFormat)
        return FALSE;
    DATETIMEFORMAT f;
    memcpy(&f, pFormat, sizeof(f));
    return Stamp_JoinDateTimeText(Stamp_DateFormatText(f.wDateFormat), Stamp_TimeFormatText(f.wTimeFormat),
                                  f.bTimeFormat != 0, pszText, cchText);
}

INT Cp_FormatShareNumber(INT nDigit, LPWSTR pszText, INT cchText, LONG nNumber) {
    if (!pszText || cchText <= 0)
        return 0;
    char sz[STAMP_SHARENUMBER_CHARS] = {};
    const int n = snprintf(sz, sizeof(sz), nDigit == 0 ? "%08ld" : "%ld", static_cast<long>(nNumber));
    if (n < 0 || n >= cchText) {
        pszText[0] = 0;
        return 0;
    }
    for (int i = 0; i <= n; i++)
        pszText[i] = static_cast<WCHAR>(sz[i]);
    return n;
}
