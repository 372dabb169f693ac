// The lstr family, CompareString, LCMapStringW and USER's character helpers.
//
// Case mapping and character classes come from the host's C.UTF-8 character tables (simple one-to-one
// Unicode mappings, independent of the emulated locale), copied into lookup tables on first use.
//
// Comparison (CompareStringW, lstrcmpW, lstrcmpiW) follows the shape of Windows' word sort:
//  1. characters are compared without regard to case, symbols before digits before letters, and
//     hyphens and apostrophes are passed over ("coop" and "co-op" sort together);
//  2. then, unless case is ignored, the first difference in case decides: lower case first;
//  3. then the text with fewer hyphens and apostrophes comes first;
//  4. then the full texts in code-unit order.
// Strings are equal only when they are equal at every level, so without flags the result is CSTR_EQUAL
// exactly for identical texts, and with NORM_IGNORECASE exactly for texts equal after case folding.
// The same order serves every locale.
#include <windows.h>

#include <locale.h>
#include <wctype.h>

#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include <winplat/casemap.hpp>
#include <winplat/codepage.hpp>

namespace {

enum : uint8_t { kAlpha = 1, kDigit = 2, kUpper = 4, kLower = 8, kAlnum = 16 };

struct CaseTables {
    std::array<WCHAR, 65536> upper;
    std::array<WCHAR, 65536> lower;
    std::array<uint8_t, 65536> cls;
};

// First code points of the runs of ten decimal digits (Unicode category Nd) in the BMP.
constexpr WCHAR kDigitRuns[] = {
    0x0030, 0x0660, 0x06F0, 0x07C0, 0x0966, 0x09E6, 0x0A66, 0x0AE6, 0x0B66, 0x0BE6, 0x0C66, 0x0CE6, 0x0D66,
    0x0DE6, 0x0E50, 0x0ED0, 0x0F20, 0x1040, 0x1090, 0x17E0, 0x1810, 0x1946, 0x19D0, 0x1A80, 0x1A90, 0x1B50,
    0x1BB0, 0x1C40, 0x1C50, 0xA620, 0xA8D0, 0xA900, 0xA9D0, 0xA9F0, 0xAA50, 0xABF0, 0xFF10};

bool IsDecimalDigit(unsigned c) {
    for (WCHAR start : kDigitRuns)
        if (c >= start && c < start + 10u)
            return true;
    return false;
}

const CaseTables& Tables() {
    static std::unique_ptr<CaseTables> tables;
    static std::once_flag once;
    std::call_once(once, [] {
        auto t = std::make_unique<CaseTables>();
        locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        for (unsigned c = 0; c < 65536; ++c) {
            WCHAR u = static_cast<WCHAR>(c), l = static_cast<WCHAR>(c);
            uint8_t k = 0;
            bool surrogate = c >= 0xD800 && c <= 0xDFFF;
            if (loc && !surrogate) {
                wint_t wu = towupper_l(static_cast<wint_t>(c), loc);
                wint_t wl = towlower_l(static_cast<wint_t>(c), loc);
                if (wu < 0x10000 && !(wu >= 0xD800 && wu <= 0xDFFF))
                    u = static_cast<WCHAR>(wu);
                if (wl < 0x10000 && !(wl >= 0xD800 && wl <= 0xDFFF))
                    l = static_cast<WCHAR>(wl);
                // The host counts the digits of other scripts as letters; Windows does not.
                if (IsDecimalDigit(c))
                    k |= kDigit;
                else if (iswalpha_l(static_cast<wint_t>(c), loc))
                    k |= kAlpha;
                if (iswalnum_l(static_cast<wint_t>(c), loc))
                    k |= kAlnum;
                if (iswupper_l(static_cast<wint_t>(c), loc))
                    k |= kUpper;
                if (iswlower_l(static_cast<wint_t>(c), loc))
                    k |= kLower;
            } else if (!loc && c < 0x80) {
                // Without the host's tables only ASCII is classified.
                if (c >= 'a' && c <= 'z') {
                    u = static_cast<WCHAR>(c - 32);
                    k = kAlpha | kAlnum | kLower;
                } else if (c >= 'A' && c <= 'Z') {
                    l = static_cast<WCHAR>(c + 32);
                    k = kAlpha | kAlnum | kUpper;
                } else if (c >= '0' && c <= '9') {
                    k = kDigit | kAlnum;
                }
            }
            t->upper[c] = u;
            t->lower[c] = l;
            t->cls[c] = k;
        }
        if (loc)
            freelocale(loc);
        tables = std::move(t);
    });
    return *tables;
}

bool IsCombiningMark(WCHAR c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
           (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F) || c == 0x3099 || c == 0x309A;
}

// ---- Width and kana --------------------------------------------------------------------------------------

// U+FF61..U+FF9F, the halfwidth katakana and punctuation, and their fullwidth forms.
constexpr WCHAR kHalfKana[] = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30E3, 0x30E5,
    0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB, 0x30AD, 0x30AF, 0x30B1, 0x30B3,
    0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1, 0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC,
    0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4,
    0x30E6, 0x30E8, 0x30E9, 0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x309B, 0x309C,
};
static_assert(sizeof(kHalfKana) / sizeof(kHalfKana[0]) == 0xFF9F - 0xFF61 + 1);

// The fullwidth symbols U+FFE0..U+FFE6 and their normal forms.
constexpr WCHAR kWideSymbols[] = {0x00A2, 0x00A3, 0x00AC, 0x00AF, 0x00A6, 0x00A5, 0x20A9};

// Katakana with a voiced form one code point further (カ..チ, ツ, テ, ト, ハ..ホ).
bool VoicedIsNext(WCHAR c) {
    return (c >= 0x30AB && c <= 0x30C1 && (c - 0x30AB) % 2 == 0) || c == 0x30C4 || c == 0x30C6 ||
           c == 0x30C8 || (c >= 0x30CF && c <= 0x30DB && (c - 0x30CF) % 3 == 0);
}
// The voiced form of a katakana, or 0.
WCHAR Voiced(WCHAR c) {
    switch (c) {
    case 0x30A6: // ウ
        return 0x30F4;
    case 0x30EF: // ワ
        return 0x30F7;
    case 0x30F2: // ヲ
        return 0x30FA;
    default:
        return VoicedIsNext(c) ? WCHAR(c + 1) : WCHAR(0);
    }
}
// The plain katakana of a voiced one, or 0.
WCHAR UnvoicedOf(WCHAR c) {
    switch (c) {
    case 0x30F4:
        return 0x30A6;
    case 0x30F7:
        return 0x30EF;
    case 0x30FA:
        return 0x30F2;
    default:
        return VoicedIsNext(WCHAR(c - 1)) ? WCHAR(c - 1) : WCHAR(0);
    }
}
// ハ, ヒ, フ, ヘ, ホ have semi-voiced forms two code points further.
bool HasSemiVoiced(WCHAR c) {
    return c >= 0x30CF && c <= 0x30DB && (c - 0x30CF) % 3 == 0;
}

std::u16string ToFullWidth(std::u16string_view s) {
    std::u16string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        WCHAR c = s[i];
        if (c == 0x20) {
            out += WCHAR(0x3000);
        } else if (c >= 0x21 && c <= 0x7E) {
            out += WCHAR(c + 0xFEE0);
        } else if (c >= 0xFF61 && c <= 0xFF9F) {
            WCHAR f = kHalfKana[c - 0xFF61];
            WCHAR next = i + 1 < s.size() ? s[i + 1] : 0;
            if (next == 0xFF9E && Voiced(f)) {
                f = Voiced(f);
                ++i;
            } else if (next == 0xFF9F && HasSemiVoiced(f)) {
                f = WCHAR(f + 2);
                ++i;
            }
            out += f;
        } else {
            WCHAR f = c;
            for (size_t k = 0; k < sizeof(kWideSymbols) / sizeof(kWideSymbols[0]); ++k)
                if (kWideSymbols[k] == c)
                    f = WCHAR(0xFFE0 + k);
            out += f;
        }
    }
    return out;
}

WCHAR HalfKanaOf(WCHAR c) {
    for (size_t k = 0; k < sizeof(kHalfKana) / sizeof(kHalfKana[0]); ++k)
        if (kHalfKana[k] == c)
            return WCHAR(0xFF61 + k);
    return 0;
}

std::u16string ToHalfWidth(std::u16string_view s) {
    std::u16string out;
    out.reserve(s.size());
    for (WCHAR c : s) {
        if (c == 0x3000) {
            out += u' ';
        } else if (c >= 0xFF01 && c <= 0xFF5E) {
            out += WCHAR(c - 0xFEE0);
        } else if (c >= 0xFFE0 && c <= 0xFFE6) {
            out += kWideSymbols[c - 0xFFE0];
        } else if (WCHAR h = HalfKanaOf(c)) {
            out += h;
        } else if (UnvoicedOf(c) && HalfKanaOf(UnvoicedOf(c))) {
            out += HalfKanaOf(UnvoicedOf(c));
            out += WCHAR(0xFF9E);
        } else if (HasSemiVoiced(WCHAR(c - 2)) && HalfKanaOf(WCHAR(c - 2))) {
            out += HalfKanaOf(WCHAR(c - 2));
            out += WCHAR(0xFF9F);
        } else {
            out += c;
        }
    }
    return out;
}

// Hiragana U+3041..U+3096 and katakana U+30A1..U+30F6 differ by 0x60.
WCHAR ToHiragana(WCHAR c) {
    return (c >= 0x30A1 && c <= 0x30F6) ? WCHAR(c - 0x60) : c;
}
WCHAR ToKatakana(WCHAR c) {
    return (c >= 0x3041 && c <= 0x3096) ? WCHAR(c + 0x60) : c;
}

// ---- Comparison ------------------------------------------------------------------------------------------

std::u16string_view Counted(LPCWSTR s, int cch) {
    if (cch < 0)
        return std::u16string_view(s);
    return std::u16string_view(s, static_cast<size_t>(cch));
}

int Sign(int v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// The groups of the first comparison level: symbols, then digits, then letters.
int GroupOf(const CaseTables& t, WCHAR c) {
    uint8_t k = t.cls[c];
    if (k & kDigit)
        return 1;
    if (k & (kAlpha | kAlnum))
        return 2;
    return 0;
}

// Returns <0, 0, >0.
int CompareTexts(std::u16string_view a0, std::u16string_view b0, DWORD flags) {
    const CaseTables& t = Tables();
    auto prepare = [&](std::u16string_view s) {
        std::u16string out;
        if (flags & NORM_IGNOREWIDTH)
            out = ToHalfWidth(s);
        else
            out.assign(s);
        // Halfwidth katakana compare as their fullwidth forms once width is ignored.
        if (flags & NORM_IGNOREWIDTH) {
            std::u16string kana;
            kana.reserve(out.size());
            for (size_t i = 0; i < out.size(); ++i) {
                if (out[i] >= 0xFF61 && out[i] <= 0xFF9F) {
                    size_t j = i;
                    while (j < out.size() && out[j] >= 0xFF61 && out[j] <= 0xFF9F)
                        ++j;
                    kana += ToFullWidth(std::u16string_view(out).substr(i, j - i));
                    i = j - 1;
                } else {
                    kana += out[i];
                }
            }
            out = std::move(kana);
        }
        std::u16string filtered;
        filtered.reserve(out.size());
        for (WCHAR c : out) {
            if ((flags & NORM_IGNORENONSPACE) && IsCombiningMark(c))
                continue;
            if ((flags & NORM_IGNORESYMBOLS) && !(t.cls[c] & (kAlnum | kAlpha | kDigit)) &&
                !IsCombiningMark(c))
                continue;
            if (flags & NORM_IGNOREKANATYPE)
                c = ToHiragana(c);
            filtered += c;
        }
        return filtered;
    };
    // Only the normalising flags need copies of the texts.
    const DWORD normalising =
        NORM_IGNOREWIDTH | NORM_IGNORENONSPACE | NORM_IGNORESYMBOLS | NORM_IGNOREKANATYPE;
    std::u16string storeA, storeB;
    std::u16string_view a = a0, b = b0;
    if (flags & normalising) {
        storeA = prepare(a0);
        storeB = prepare(b0);
        a = storeA;
        b = storeB;
    }
    const bool wordSort = !(flags & SORT_STRINGSORT);
    const bool ignoreCase = flags & (NORM_IGNORECASE | LINGUISTIC_IGNORECASE);
    auto group = [&](WCHAR c) { return GroupOf(t, c); };
    auto skip = [&](WCHAR c) { return wordSort && (c == u'-' || c == u'\''); };

    // Level 1: characters without case.
    size_t i = 0, j = 0;
    for (;;) {
        while (i < a.size() && skip(a[i]))
            ++i;
        while (j < b.size() && skip(b[j]))
            ++j;
        if (i == a.size() || j == b.size())
            break;
        WCHAR ca = t.lower[a[i]], cb = t.lower[b[j]];
        if (ca != cb) {
            int ga = group(ca), gb = group(cb);
            if (ga != gb)
                return ga - gb;
            return static_cast<int>(ca) - static_cast<int>(cb);
        }
        ++i;
        ++j;
    }
    bool aLeft = i < a.size(), bLeft = j < b.size();
    if (aLeft != bLeft)
        return aLeft ? 1 : -1;

    // Level 2: the first difference in case; lower case sorts first.
    if (!ignoreCase) {
        i = j = 0;
        for (;;) {
            while (i < a.size() && skip(a[i]))
                ++i;
            while (j < b.size() && skip(b[j]))
                ++j;
            if (i == a.size() || j == b.size())
                break;
            if (a[i] != b[j]) {
                bool la = t.lower[a[i]] == a[i], lb = t.lower[b[j]] == b[j];
                if (la != lb)
                    return la ? -1 : 1;
                return static_cast<int>(a[i]) - static_cast<int>(b[j]);
            }
            ++i;
            ++j;
        }
    }

    // Level 3: the characters passed over in the first rounds; a text with fewer of them sorts first.
    if (wordSort) {
        auto skipped = [&](std::u16string_view s) {
            size_t n = 0;
            for (WCHAR c : s)
                n += skip(c) ? 1 : 0;
            return n;
        };
        size_t sa = skipped(a), sb = skipped(b);
        if (sa != sb)
            return sa < sb ? -1 : 1;
    }

    // Level 4: the full texts in code-unit order.
    size_t n = std::min(a.size(), b.size());
    for (size_t k = 0; k < n; ++k) {
        WCHAR ca = ignoreCase ? t.lower[a[k]] : a[k];
        WCHAR cb = ignoreCase ? t.lower[b[k]] : b[k];
        if (ca != cb)
            return static_cast<int>(ca) - static_cast<int>(cb);
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

constexpr DWORD kCompareFlags = NORM_IGNORECASE | NORM_IGNORENONSPACE | NORM_IGNORESYMBOLS |
                                NORM_IGNOREKANATYPE | NORM_IGNOREWIDTH | SORT_STRINGSORT |
                                LINGUISTIC_IGNORECASE;

// Two texts of ASCII without a hyphen or an apostrophe (the characters word sort passes over), compared as
// CompareTexts compares them widened with NORM_IGNORECASE: its first level decides at the first difference
// or where one text ends, and the later ones find nothing more to tell apart. kUndecided as soon as a byte
// of another kind is met before the answer is known.
constexpr int kUndecided = 2;
int CompareAsciiNoCase(const char* a, const char* b) {
    const CaseTables& t = Tables();
    for (size_t i = 0;; ++i) {
        const unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 0x80 || y >= 0x80 || x == '-' || x == '\'' || y == '-' || y == '\'')
            return kUndecided;
        if (x == 0 || y == 0)
            return x == y ? 0 : (x != 0 ? 1 : -1);
        const WCHAR ca = t.lower[x], cb = t.lower[y];
        if (ca != cb) {
            const int ga = GroupOf(t, ca), gb = GroupOf(t, cb);
            return Sign(ga != gb ? ga - gb : static_cast<int>(ca) - static_cast<int>(cb));
        }
    }
}

int LstrCompare(LPCWSTR a, LPCWSTR b, DWORD flags) {
    if (!a && !b)
        return 0;
    if (!a)
        return -1;
    if (!b)
        return 1;
    return Sign(CompareTexts(std::u16string_view(a), std::u16string_view(b), flags));
}

bool IsSingleChar(const void* p) {
    return (reinterpret_cast<ULONG_PTR>(p) >> 16) == 0;
}

// Case mapping of one ANSI character in the current code page; `c` is a single-byte character.
BYTE MapAnsiByte(BYTE c, bool upper) {
    CHAR in = static_cast<CHAR>(c);
    WCHAR w;
    if (MultiByteToWideChar(CP_ACP, 0, &in, 1, &w, 1) != 1)
        return c;
    WCHAR m = upper ? winplat::UpperChar(w) : winplat::LowerChar(w);
    if (m == w)
        return c;
    CHAR out[2];
    BOOL usedDefault = FALSE;
    if (WideCharToMultiByte(CP_ACP, 0, &m, 1, out, 2, nullptr, &usedDefault) != 1 || usedDefault)
        return c;
    return static_cast<BYTE>(out[0]);
}

LPSTR MapAnsi(LPSTR s, bool upper) {
    if (IsSingleChar(s)) {
        BYTE c = static_cast<BYTE>(reinterpret_cast<ULONG_PTR>(s) & 0xFF);
        if (IsDBCSLeadByte(c))
            return s;
        return reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(MapAnsiByte(c, upper)));
    }
    for (BYTE* p = reinterpret_cast<BYTE*>(s); *p; ++p) {
        if (IsDBCSLeadByte(*p)) {
            if (!p[1])
                break;
            ++p;
            continue;
        }
        *p = MapAnsiByte(*p, upper);
    }
    return s;
}

} // namespace

namespace winplat {

WCHAR UpperChar(WCHAR c) {
    return Tables().upper[c];
}
WCHAR LowerChar(WCHAR c) {
    return Tables().lower[c];
}
bool IsAlphaChar(WCHAR c) {
    return Tables().cls[c] & kAlpha;
}
bool IsAlnumChar(WCHAR c) {
    return Tables().cls[c] & (kAlnum | kAlpha | kDigit);
}
bool IsUpperChar(WCHAR c) {
    return Tables().cls[c] & kUpper;
}
bool IsLowerChar(WCHAR c) {
    return Tables().cls[c] & kLower;
}

} // namespace winplat

extern "C" {

// ---- lstr ------------------------------------------------------------------------------------------------

int WINAPI lstrlenW(LPCWSTR lpString) {
    if (!lpString)
        return 0;
    size_t n = 0;
    while (lpString[n])
        ++n;
    return static_cast<int>(n);
}

int WINAPI lstrlenA(LPCSTR lpString) {
    return lpString ? static_cast<int>(std::strlen(lpString)) : 0;
}

LPWSTR WINAPI lstrcpyW(LPWSTR lpString1, LPCWSTR lpString2) {
    if (!lpString1 || !lpString2)
        return nullptr;
    size_t i = 0;
    do {
        lpString1[i] = lpString2[i];
    } while (lpString2[i++]);
    return lpString1;
}

LPSTR WINAPI lstrcpyA(LPSTR lpString1, LPCSTR lpString2) {
    if (!lpString1 || !lpString2)
        return nullptr;
    std::memmove(lpString1, lpString2, std::strlen(lpString2) + 1);
    return lpString1;
}

LPWSTR WINAPI lstrcpynW(LPWSTR lpString1, LPCWSTR lpString2, int iMaxLength) {
    if (!lpString1 || iMaxLength <= 0)
        return lpString1;
    int i = 0;
    if (lpString2)
        for (; i < iMaxLength - 1 && lpString2[i]; ++i)
            lpString1[i] = lpString2[i];
    lpString1[i] = 0;
    return lpString1;
}

LPSTR WINAPI lstrcpynA(LPSTR lpString1, LPCSTR lpString2, int iMaxLength) {
    if (!lpString1 || iMaxLength <= 0)
        return lpString1;
    int i = 0;
    if (lpString2)
        for (; i < iMaxLength - 1 && lpString2[i]; ++i)
            lpString1[i] = lpString2[i];
    lpString1[i] = 0;
    return lpString1;
}

LPWSTR WINAPI lstrcatW(LPWSTR lpString1, LPCWSTR lpString2) {
    if (!lpString1 || !lpString2)
        return nullptr;
    lstrcpyW(lpString1 + lstrlenW(lpString1), lpString2);
    return lpString1;
}

LPSTR WINAPI lstrcatA(LPSTR lpString1, LPCSTR lpString2) {
    if (!lpString1 || !lpString2)
        return nullptr;
    std::strcat(lpString1, lpString2);
    return lpString1;
}

int WINAPI lstrcmpW(LPCWSTR lpString1, LPCWSTR lpString2) {
    return LstrCompare(lpString1, lpString2, 0);
}

int WINAPI lstrcmpiW(LPCWSTR lpString1, LPCWSTR lpString2) {
    return LstrCompare(lpString1, lpString2, NORM_IGNORECASE);
}

int WINAPI lstrcmpA(LPCSTR lpString1, LPCSTR lpString2) {
    if (!lpString1 || !lpString2)
        return LstrCompare(lpString1 ? u"" : nullptr, lpString2 ? u"" : nullptr, 0);
    std::u16string a = winplat::AnsiToWide(lpString1), b = winplat::AnsiToWide(lpString2);
    return LstrCompare(a.c_str(), b.c_str(), 0);
}

int WINAPI lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2) {
    if (!lpString1 || !lpString2)
        return LstrCompare(lpString1 ? u"" : nullptr, lpString2 ? u"" : nullptr, 0);
    // Texts of ASCII on a page that maps it to itself: compared where they lie.
    if (const int r = CompareAsciiNoCase(lpString1, lpString2);
        r != kUndecided && winplat::AsciiIsIdentity(CP_ACP))
        return r;
    {
        // Short texts of ASCII on a page that maps it to itself: widened on the stack, compared the same way.
        char16_t a[64], b[64];
        auto widen = [](LPCSTR from, char16_t(&to)[64]) {
            size_t i = 0;
            for (; from[i]; ++i) {
                if (i + 1 >= 64 || static_cast<unsigned char>(from[i]) >= 0x80)
                    return false;
                to[i] = static_cast<char16_t>(from[i]);
            }
            to[i] = 0;
            return true;
        };
        if (widen(lpString1, a) && widen(lpString2, b) && winplat::AsciiIsIdentity(CP_ACP))
            return LstrCompare(a, b, NORM_IGNORECASE);
    }
    std::u16string a = winplat::AnsiToWide(lpString1), b = winplat::AnsiToWide(lpString2);
    return LstrCompare(a.c_str(), b.c_str(), NORM_IGNORECASE);
}

// ---- CompareString, LCMapString --------------------------------------------------------------------------

int WINAPI CompareStringW(LCID Locale, DWORD dwCmpFlags, PCWSTR lpString1, int cchCount1, PCWSTR lpString2,
                          int cchCount2) {
    (void)Locale;
    if (!lpString1 || !lpString2) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (dwCmpFlags & ~kCompareFlags) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    int r = CompareTexts(Counted(lpString1, cchCount1), Counted(lpString2, cchCount2), dwCmpFlags);
    return r < 0 ? CSTR_LESS_THAN : (r > 0 ? CSTR_GREATER_THAN : CSTR_EQUAL);
}

int WINAPI CompareStringA(LCID Locale, DWORD dwCmpFlags, PCSTR lpString1, int cchCount1, PCSTR lpString2,
                          int cchCount2) {
    if (!lpString1 || !lpString2) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto widen = [](PCSTR s, int cch) {
        size_t n = cch < 0 ? std::strlen(s) : static_cast<size_t>(cch);
        return winplat::AnsiToWide(std::string_view(s, n));
    };
    std::u16string a = widen(lpString1, cchCount1), b = widen(lpString2, cchCount2);
    return CompareStringW(Locale, dwCmpFlags, a.data(), static_cast<int>(a.size()), b.data(),
                          static_cast<int>(b.size()));
}

int WINAPI LCMapStringW(LCID Locale, DWORD dwMapFlags, LPCWSTR lpSrcStr, int cchSrc, LPWSTR lpDestStr,
                        int cchDest) {
    (void)Locale;
    if (!lpSrcStr || cchSrc == 0 || cchDest < 0 || (cchDest > 0 && !lpDestStr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const DWORD known = LCMAP_LOWERCASE | LCMAP_UPPERCASE | LCMAP_HALFWIDTH | LCMAP_FULLWIDTH |
                        LCMAP_HIRAGANA | LCMAP_KATAKANA | NORM_IGNORECASE;
    if ((dwMapFlags & ~known) || (dwMapFlags & (known & ~NORM_IGNORECASE)) == 0 ||
        (dwMapFlags & LCMAP_LOWERCASE && dwMapFlags & LCMAP_UPPERCASE) ||
        (dwMapFlags & LCMAP_HALFWIDTH && dwMapFlags & LCMAP_FULLWIDTH) ||
        (dwMapFlags & LCMAP_HIRAGANA && dwMapFlags & LCMAP_KATAKANA)) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    std::u16string_view src = cchSrc < 0
                                  ? std::u16string_view(lpSrcStr, std::u16string_view(lpSrcStr).size() + 1)
                                  : Counted(lpSrcStr, cchSrc);
    auto kana = [dwMapFlags](std::u16string& text) {
        for (auto& c : text) {
            if (dwMapFlags & LCMAP_HIRAGANA)
                c = ToHiragana(c);
            else if (dwMapFlags & LCMAP_KATAKANA)
                c = ToKatakana(c);
        }
    };
    // Kana before and after the width, so that both orders of the two give the asked-for forms.
    std::u16string out(src);
    kana(out);
    if (dwMapFlags & LCMAP_FULLWIDTH)
        out = ToFullWidth(out);
    else if (dwMapFlags & LCMAP_HALFWIDTH)
        out = ToHalfWidth(out);
    kana(out);
    for (auto& c : out) {
        if (dwMapFlags & LCMAP_UPPERCASE)
            c = winplat::UpperChar(c);
        else if (dwMapFlags & LCMAP_LOWERCASE)
            c = winplat::LowerChar(c);
    }
    if (out.size() > 0x7FFFFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (cchDest == 0)
        return static_cast<int>(out.size());
    if (out.size() > static_cast<size_t>(cchDest)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memmove(lpDestStr, out.data(), out.size() * sizeof(WCHAR));
    return static_cast<int>(out.size());
}

// ---- USER character helpers ------------------------------------------------------------------------------

LPWSTR WINAPI CharUpperW(LPWSTR lpsz) {
    if (IsSingleChar(lpsz))
        return reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(
            winplat::UpperChar(static_cast<WCHAR>(reinterpret_cast<ULONG_PTR>(lpsz)))));
    for (LPWSTR p = lpsz; *p; ++p)
        *p = winplat::UpperChar(*p);
    return lpsz;
}

LPWSTR WINAPI CharLowerW(LPWSTR lpsz) {
    if (IsSingleChar(lpsz))
        return reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(
            winplat::LowerChar(static_cast<WCHAR>(reinterpret_cast<ULONG_PTR>(lpsz)))));
    for (LPWSTR p = lpsz; *p; ++p)
        *p = winplat::LowerChar(*p);
    return lpsz;
}

DWORD WINAPI CharUpperBuffW(LPWSTR lpsz, DWORD cchLength) {
    if (!lpsz)
        return 0;
    for (DWORD i = 0; i < cchLength; ++i)
        lpsz[i] = winplat::UpperChar(lpsz[i]);
    return cchLength;
}

DWORD WINAPI CharLowerBuffW(LPWSTR lpsz, DWORD cchLength) {
    if (!lpsz)
        return 0;
    for (DWORD i = 0; i < cchLength; ++i)
        lpsz[i] = winplat::LowerChar(lpsz[i]);
    return cchLength;
}

LPSTR WINAPI CharUpperA(LPSTR lpsz) {
    return MapAnsi(lpsz, true);
}

LPSTR WINAPI CharLowerA(LPSTR lpsz) {
    return MapAnsi(lpsz, false);
}

LPWSTR WINAPI CharNextW(LPCWSTR lpsz) {
    if (!lpsz)
        return nullptr;
    if (!*lpsz)
        return const_cast<LPWSTR>(lpsz);
    ++lpsz;
    while (*lpsz && IsCombiningMark(*lpsz))
        ++lpsz;
    return const_cast<LPWSTR>(lpsz);
}

LPWSTR WINAPI CharPrevW(LPCWSTR lpszStart, LPCWSTR lpszCurrent) {
    if (!lpszStart || !lpszCurrent || lpszCurrent <= lpszStart)
        return const_cast<LPWSTR>(lpszStart);
    --lpszCurrent;
    while (lpszCurrent > lpszStart && IsCombiningMark(*lpszCurrent))
        --lpszCurrent;
    return const_cast<LPWSTR>(lpszCurrent);
}

LPSTR WINAPI CharNextA(LPCSTR lpsz) {
    if (!lpsz)
        return nullptr;
    if (!*lpsz)
        return const_cast<LPSTR>(lpsz);
    if (IsDBCSLeadByte(static_cast<BYTE>(*lpsz)) && lpsz[1])
        return const_cast<LPSTR>(lpsz + 2);
    return const_cast<LPSTR>(lpsz + 1);
}

LPSTR WINAPI CharPrevA(LPCSTR lpszStart, LPCSTR lpszCurrent) {
    if (!lpszStart || !lpszCurrent || lpszCurrent <= lpszStart)
        return const_cast<LPSTR>(lpszStart);
    // Walk from the start, since a trail byte cannot be told from a lead byte by looking backwards.
    LPCSTR p = lpszStart;
    for (;;) {
        LPCSTR next = (IsDBCSLeadByte(static_cast<BYTE>(*p)) && p[1]) ? p + 2 : p + 1;
        if (!*p || next >= lpszCurrent)
            return const_cast<LPSTR>(p);
        p = next;
    }
}

BOOL WINAPI IsCharAlphaW(WCHAR ch) {
    return winplat::IsAlphaChar(ch) ? TRUE : FALSE;
}
BOOL WINAPI IsCharAlphaNumericW(WCHAR ch) {
    return winplat::IsAlnumChar(ch) ? TRUE : FALSE;
}
BOOL WINAPI IsCharUpperW(WCHAR ch) {
    return winplat::IsUpperChar(ch) ? TRUE : FALSE;
}
BOOL WINAPI IsCharLowerW(WCHAR ch) {
    return winplat::IsLowerChar(ch) ? TRUE : FALSE;
}

} // extern "C"
