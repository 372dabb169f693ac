// Code pages: MultiByteToWideChar, WideCharToMultiByte and the code-page queries.
//
// Every single- and double-byte code page is turned into two lookup tables the first time it is used
// (bytes -> UTF-16 and UTF-16 -> bytes), filled from the host's iconv. The tables are built once per
// process under std::call_once and only read afterwards, so conversions are thread-safe and need no
// iconv descriptor of their own. UTF-8 and the symbol code page are handled directly.
//
// Rules kept from Windows:
//  * unmappable UTF-16 becomes the default character ('?' or lpDefaultChar) and sets
//    *lpUsedDefaultChar; no "best fit" substitutes are made (as with WC_NO_BEST_FIT_CHARS);
//  * bytes that are not characters of a double-byte page become the page's Unicode default character
//    (U+30FB for 932, U+003F otherwise), or fail with MB_ERR_INVALID_CHARS;
//  * the unassigned bytes of the Windows-125x pages map to the C1 control with the same value;
//  * in code page 932 the single bytes 0x80, 0xA0 and 0xFD-0xFF map to U+0080, U+F8F0 and U+F8F1-U+F8F3.
#include <windows.h>

#include <iconv.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include <winplat/codepage.hpp>
#include <winplat/machine.hpp>

namespace {

constexpr uint16_t kNone = 0xFFFF;

struct PageInfo {
    UINT codePage;
    const char* iconvName;
    // Lead byte ranges, pairs of first and last byte, ending with 0,0 (empty for single-byte pages).
    BYTE leadRanges[MAX_LEADBYTES];
    WCHAR unicodeDefault;
};

// The pages the layer knows. The order is the order of the table slots below.
constexpr PageInfo kPages[] = {
    {437, "CP437", {}, u'?'},
    {850, "CP850", {}, u'?'},
    {932, "CP932", {0x81, 0x9F, 0xE0, 0xFC}, 0x30FB},
    {936, "CP936", {0x81, 0xFE}, u'?'},
    {949, "CP949", {0x81, 0xFE}, u'?'},
    {950, "CP950", {0x81, 0xFE}, u'?'},
    {1250, "CP1250", {}, u'?'},
    {1251, "CP1251", {}, u'?'},
    {1252, "WINDOWS-1252", {}, u'?'},
    {1253, "CP1253", {}, u'?'},
    {1254, "CP1254", {}, u'?'},
    {1256, "CP1256", {}, u'?'},
    {1257, "CP1257", {}, u'?'},
};
constexpr size_t kPageCount = sizeof(kPages) / sizeof(kPages[0]);

struct Tables {
    bool valid = false;
    bool dbcs = false;
    std::array<bool, 256> isLead{};
    std::array<uint16_t, 256> single{}; // kNone: not a character by itself
    std::vector<uint16_t> pair;         // [lead * 256 + trail], kNone when unmapped (dbcs only)
    std::vector<uint16_t> reverse;      // [UTF-16 unit] -> byte or (lead << 8 | trail), kNone when none
    bool asciiSame = false;             // every byte below 0x80 is a character by itself, the same code
};

bool IsTrailByte(UINT codePage, BYTE b) {
    if (codePage == 932)
        return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
    return b >= 0x40 && b <= 0xFE;
}

// Converts one short sequence with iconv; returns the number of output bytes or -1.
int IconvOne(iconv_t cd, const char* in, size_t inLen, char* out, size_t outCap) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* inPtr = const_cast<char*>(in);
    char* outPtr = out;
    size_t inLeft = inLen;
    size_t outLeft = outCap;
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0)
        return -1;
    // Flush any pending shift state.
    if (iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<size_t>(-1))
        return -1;
    return static_cast<int>(outCap - outLeft);
}

// Decodes bytes to exactly one UTF-16 unit, or kNone.
uint16_t DecodeUnit(iconv_t toWide, const char* in, size_t len) {
    char out[8];
    if (IconvOne(toWide, in, len, out, sizeof(out)) != 2)
        return kNone;
    uint16_t c = static_cast<uint16_t>(static_cast<BYTE>(out[0]) | (static_cast<BYTE>(out[1]) << 8));
    if (c >= 0xD800 && c <= 0xDFFF)
        return kNone;
    return c;
}

void BuildTables(const PageInfo& page, Tables& t) {
    iconv_t toWide = iconv_open("UTF-16LE", page.iconvName);
    if (toWide == reinterpret_cast<iconv_t>(-1))
        return;
    iconv_t fromWide = iconv_open(page.iconvName, "UTF-16LE");
    if (fromWide == reinterpret_cast<iconv_t>(-1)) {
        iconv_close(toWide);
        return;
    }
    for (size_t i = 0; i + 1 < MAX_LEADBYTES && page.leadRanges[i + 1] != 0; i += 2)
        for (unsigned b = page.leadRanges[i]; b <= page.leadRanges[i + 1]; ++b)
            t.isLead[b] = true;
    t.dbcs = page.leadRanges[0] != 0;

    t.single.fill(kNone);
    for (unsigned b = 0; b < 256; ++b) {
        if (t.isLead[b])
            continue;
        char in = static_cast<char>(b);
        t.single[b] = DecodeUnit(toWide, &in, 1);
    }
    if (t.dbcs) {
        t.pair.assign(256 * 256, kNone);
        for (unsigned lead = 0; lead < 256; ++lead) {
            if (!t.isLead[lead])
                continue;
            for (unsigned trail = 0; trail < 256; ++trail) {
                if (!IsTrailByte(page.codePage, static_cast<BYTE>(trail)))
                    continue;
                char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                t.pair[lead * 256 + trail] = DecodeUnit(toWide, in, 2);
            }
        }
    }

    // The reverse table: for every character of the page ask iconv which bytes it prefers (a page may
    // hold the same character twice) and keep that choice when it decodes back to the character.
    t.reverse.assign(65536, kNone);
    auto preferred = [&](uint16_t wc, uint16_t fallback) {
        if (t.reverse[wc] != kNone)
            return;
        char in[2] = {static_cast<char>(wc & 0xFF), static_cast<char>(wc >> 8)};
        char out[8];
        int n = IconvOne(fromWide, in, 2, out, sizeof(out));
        uint16_t code = kNone;
        if (n == 1 && t.single[static_cast<BYTE>(out[0])] == wc)
            code = static_cast<BYTE>(out[0]);
        else if (n == 2 && t.dbcs && t.isLead[static_cast<BYTE>(out[0])] &&
                 t.pair[static_cast<BYTE>(out[0]) * 256 + static_cast<BYTE>(out[1])] == wc)
            code = static_cast<uint16_t>((static_cast<BYTE>(out[0]) << 8) | static_cast<BYTE>(out[1]));
        t.reverse[wc] = code != kNone ? code : fallback;
    };
    for (unsigned b = 0; b < 256; ++b)
        if (t.single[b] != kNone)
            preferred(t.single[b], static_cast<uint16_t>(b));
    if (t.dbcs)
        for (unsigned code = 0; code < 65536; ++code)
            if (t.pair[code] != kNone)
                preferred(t.pair[code], static_cast<uint16_t>(code));
    iconv_close(fromWide);
    iconv_close(toWide);

    // Bytes the host's tables leave out but Windows maps.
    auto addSingle = [&](unsigned b, uint16_t wc) {
        if (t.single[b] != kNone || t.isLead[b])
            return;
        t.single[b] = wc;
        if (t.reverse[wc] == kNone)
            t.reverse[wc] = static_cast<uint16_t>(b);
    };
    if (page.codePage >= 1250 && page.codePage <= 1258)
        for (unsigned b = 0x80; b < 0xA0; ++b)
            addSingle(b, static_cast<uint16_t>(b));
    if (page.codePage == 932) {
        addSingle(0x80, 0x0080);
        addSingle(0xA0, 0xF8F0);
        addSingle(0xFD, 0xF8F1);
        addSingle(0xFE, 0xF8F2);
        addSingle(0xFF, 0xF8F3);
    }
    t.valid = t.single[static_cast<BYTE>('A')] == u'A';
    t.asciiSame = true;
    for (unsigned b = 0; b < 0x80; ++b)
        if (t.isLead[b] || t.single[b] != b)
            t.asciiSame = false;
}

// The length of the run of bytes below 0x80 at the start of s.
size_t AsciiRun(const BYTE* s, size_t len) {
    size_t i = 0;
    while (i < len && s[i] < 0x80)
        ++i;
    return i;
}

const PageInfo* FindPage(UINT codePage) {
    for (const auto& p : kPages)
        if (p.codePage == codePage)
            return &p;
    return nullptr;
}

// Tables for a table-driven page, or nullptr when the page is unknown or the host lacks it.
const Tables* PageTables(UINT codePage) {
    static std::array<std::once_flag, kPageCount> once;
    static std::array<Tables, kPageCount> tables;
    const PageInfo* page = FindPage(codePage);
    if (!page)
        return nullptr;
    size_t slot = static_cast<size_t>(page - kPages);
    std::call_once(once[slot], [&] { BuildTables(*page, tables[slot]); });
    return tables[slot].valid ? &tables[slot] : nullptr;
}

// Output buffers that count, and stop when full.
template <typename T> struct Sink {
    T* out;
    size_t cap; // 0: count only
    size_t n = 0;
    bool overflow = false;
    // Puts `count` units as one indivisible character.
    bool Put(const T* units, size_t count) {
        if (cap != 0) {
            if (n + count > cap) {
                overflow = true;
                return false;
            }
            for (size_t i = 0; i < count; ++i)
                out[n + i] = units[i];
        }
        n += count;
        return true;
    }
    bool Put(T unit) { return Put(&unit, 1); }
};

// ---- UTF-8 ---------------------------------------------------------------------------------------------

// Decodes one code point from s[i..len); advances i. Returns -1 for an ill-formed subsequence (i is moved
// past its maximal well-formed prefix, as Unicode recommends for replacement).
int32_t DecodeUtf8(const BYTE* s, size_t len, size_t& i) {
    BYTE b0 = s[i++];
    if (b0 < 0x80)
        return b0;
    int need;
    uint32_t cp;
    BYTE lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        cp = b0 & 0x0F;
        if (b0 == 0xE0)
            lo = 0xA0;
        else if (b0 == 0xED)
            hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07;
        if (b0 == 0xF0)
            lo = 0x90;
        else if (b0 == 0xF4)
            hi = 0x8F;
    } else {
        return -1;
    }
    for (int k = 0; k < need; ++k) {
        if (i >= len)
            return -1;
        BYTE b = s[i];
        if (b < lo || b > hi)
            return -1;
        lo = 0x80;
        hi = 0xBF;
        cp = (cp << 6) | (b & 0x3F);
        ++i;
    }
    return static_cast<int32_t>(cp);
}

int Utf8ToWide(DWORD flags, const BYTE* s, size_t len, LPWSTR out, int cap) {
    Sink<WCHAR> sink{out, static_cast<size_t>(cap)};
    size_t i = 0;
    while (i < len) {
        int32_t cp = DecodeUtf8(s, len, i);
        if (cp < 0) {
            if (flags & MB_ERR_INVALID_CHARS) {
                SetLastError(ERROR_NO_UNICODE_TRANSLATION);
                return 0;
            }
            cp = 0xFFFD;
        }
        bool ok;
        if (cp >= 0x10000) {
            WCHAR pair[2] = {static_cast<WCHAR>(0xD800 + ((cp - 0x10000) >> 10)),
                             static_cast<WCHAR>(0xDC00 + ((cp - 0x10000) & 0x3FF))};
            ok = sink.Put(pair, 2);
        } else {
            ok = sink.Put(static_cast<WCHAR>(cp));
        }
        if (!ok)
            break;
    }
    if (sink.overflow) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    return static_cast<int>(sink.n);
}

int WideToUtf8(DWORD flags, LPCWCH s, size_t len, LPSTR out, int cap) {
    Sink<CHAR> sink{out, static_cast<size_t>(cap)};
    for (size_t i = 0; i < len; ++i) {
        uint32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < len && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00u);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            if (flags & WC_ERR_INVALID_CHARS) {
                SetLastError(ERROR_NO_UNICODE_TRANSLATION);
                return 0;
            }
            c = 0xFFFD;
        }
        CHAR buf[4];
        size_t n;
        if (c < 0x80) {
            buf[0] = static_cast<CHAR>(c);
            n = 1;
        } else if (c < 0x800) {
            buf[0] = static_cast<CHAR>(0xC0 | (c >> 6));
            buf[1] = static_cast<CHAR>(0x80 | (c & 0x3F));
            n = 2;
        } else if (c < 0x10000) {
            buf[0] = static_cast<CHAR>(0xE0 | (c >> 12));
            buf[1] = static_cast<CHAR>(0x80 | ((c >> 6) & 0x3F));
            buf[2] = static_cast<CHAR>(0x80 | (c & 0x3F));
            n = 3;
        } else {
            buf[0] = static_cast<CHAR>(0xF0 | (c >> 18));
            buf[1] = static_cast<CHAR>(0x80 | ((c >> 12) & 0x3F));
            buf[2] = static_cast<CHAR>(0x80 | ((c >> 6) & 0x3F));
            buf[3] = static_cast<CHAR>(0x80 | (c & 0x3F));
            n = 4;
        }
        if (!sink.Put(buf, n))
            break;
    }
    if (sink.overflow) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    return static_cast<int>(sink.n);
}

// ---- Symbol (42) ---------------------------------------------------------------------------------------
// Bytes below 0x20 stand for themselves; every other byte b is the private-use character U+F000 + b.
// Back: U+0000-U+00FF and U+F020-U+F0FF give their low byte, anything else the default character.

// ---- Common entry checks -------------------------------------------------------------------------------

bool IsTablePage(UINT cp) {
    return FindPage(cp) != nullptr;
}

} // namespace

namespace winplat {

UINT ResolveCodePage(UINT codePage) {
    switch (codePage) {
    case CP_ACP:
    case CP_THREAD_ACP:
        return CurrentIdentity().acp;
    case CP_OEMCP:
        return CurrentIdentity().oemcp;
    default:
        return codePage;
    }
}

bool AsciiIsIdentity(UINT codePage) {
    const UINT cp = ResolveCodePage(codePage);
    if (cp == CP_UTF8)
        return true;
    // The answer for the last page asked, kept: (page << 1 | answer) + 1, 0 for none.
    static std::atomic<uint64_t> last{0};
    uint64_t known = last.load(std::memory_order_relaxed);
    if (known && ((known - 1) >> 1) == cp)
        return ((known - 1) & 1) != 0;
    const Tables* t = IsTablePage(cp) ? PageTables(cp) : nullptr;
    const bool same = t && t->asciiSame;
    last.store((static_cast<uint64_t>(cp) << 1 | (same ? 1 : 0)) + 1, std::memory_order_relaxed);
    return same;
}

std::u16string AnsiToWide(std::string_view s, UINT codePage) {
    if (s.empty())
        return {};
    if (s.size() > 0x7FFFFFFF)
        return {};
    // A text of ASCII bytes on a page that maps them to themselves is the same text widened.
    if (AsciiRun(reinterpret_cast<const BYTE*>(s.data()), s.size()) == s.size() && AsciiIsIdentity(codePage))
        return std::u16string(s.begin(), s.end());
    int n = MultiByteToWideChar(codePage, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    if (n <= 0)
        return {};
    std::u16string out(static_cast<size_t>(n), u'\0');
    n = MultiByteToWideChar(codePage, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

std::string WideToAnsi(std::u16string_view s, UINT codePage) {
    if (s.empty())
        return {};
    if (s.size() > 0x7FFFFFFF)
        return {};
    int n =
        WideCharToMultiByte(codePage, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return {};
    std::string out(static_cast<size_t>(n), '\0');
    n = WideCharToMultiByte(codePage, 0, s.data(), static_cast<int>(s.size()), out.data(), n, nullptr,
                            nullptr);
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

} // namespace winplat

extern "C" {

int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCCH lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar) {
    if (!lpMultiByteStr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
        (cchWideChar > 0 && !lpWideCharStr) ||
        (cchWideChar > 0 &&
         static_cast<const void*>(lpMultiByteStr) == static_cast<const void*>(lpWideCharStr))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    UINT cp = winplat::ResolveCodePage(CodePage);
    size_t len = cbMultiByte == -1 ? std::strlen(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
    const BYTE* s = reinterpret_cast<const BYTE*>(lpMultiByteStr);
    LPWSTR out = cchWideChar > 0 ? lpWideCharStr : nullptr;

    if (cp == CP_UTF8) {
        if (dwFlags & ~static_cast<DWORD>(MB_ERR_INVALID_CHARS)) {
            SetLastError(ERROR_INVALID_FLAGS);
            return 0;
        }
        return Utf8ToWide(dwFlags, s, len, out, cchWideChar);
    }
    if (cp == CP_SYMBOL) {
        if (dwFlags != 0) {
            SetLastError(ERROR_INVALID_FLAGS);
            return 0;
        }
        Sink<WCHAR> sink{out, static_cast<size_t>(cchWideChar)};
        for (size_t i = 0; i < len; ++i)
            if (!sink.Put(static_cast<WCHAR>(s[i] < 0x20 ? s[i] : 0xF000 + s[i])))
                break;
        if (sink.overflow) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        return static_cast<int>(sink.n);
    }
    const Tables* t = IsTablePage(cp) ? PageTables(cp) : nullptr;
    if (!t) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Composition is not supported: the pages' characters are produced precomposed.
    const DWORD allowed = MB_PRECOMPOSED | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS;
    if (dwFlags & ~allowed) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    if (t->asciiSame && AsciiRun(s, len) == len) {
        // Every byte is the character of its own code.
        const size_t cap = static_cast<size_t>(cchWideChar);
        if (out)
            for (size_t i = 0; i < std::min(len, cap); ++i)
                out[i] = s[i];
        if (out && len > cap) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        return static_cast<int>(len);
    }
    const WCHAR unicodeDefault = FindPage(cp)->unicodeDefault;
    Sink<WCHAR> sink{out, static_cast<size_t>(cchWideChar)};
    for (size_t i = 0; i < len;) {
        BYTE b = s[i];
        uint16_t wc;
        if (t->isLead[b]) {
            if (i + 1 < len && IsTrailByte(cp, s[i + 1])) {
                wc = t->pair[b * 256 + s[i + 1]];
                i += 2;
            } else {
                wc = kNone;
                i += 1;
            }
        } else {
            wc = t->single[b];
            i += 1;
        }
        if (wc == kNone) {
            if (dwFlags & MB_ERR_INVALID_CHARS) {
                SetLastError(ERROR_NO_UNICODE_TRANSLATION);
                return 0;
            }
            wc = unicodeDefault;
        }
        if (!sink.Put(static_cast<WCHAR>(wc)))
            break;
    }
    if (sink.overflow) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    return static_cast<int>(sink.n);
}

int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCCH lpDefaultChar,
                               LPBOOL lpUsedDefaultChar) {
    if (!lpWideCharStr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
        (cbMultiByte > 0 && !lpMultiByteStr) ||
        (cbMultiByte > 0 &&
         static_cast<const void*>(lpMultiByteStr) == static_cast<const void*>(lpWideCharStr))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    UINT cp = winplat::ResolveCodePage(CodePage);
    size_t len;
    if (cchWideChar == -1) {
        len = 0;
        while (lpWideCharStr[len])
            ++len;
        ++len;
    } else {
        len = static_cast<size_t>(cchWideChar);
    }
    LPSTR out = cbMultiByte > 0 ? lpMultiByteStr : nullptr;

    if (cp == CP_UTF8) {
        if (lpDefaultChar || lpUsedDefaultChar) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        if (dwFlags & ~static_cast<DWORD>(WC_ERR_INVALID_CHARS)) {
            SetLastError(ERROR_INVALID_FLAGS);
            return 0;
        }
        return WideToUtf8(dwFlags, lpWideCharStr, len, out, cbMultiByte);
    }

    const Tables* t = nullptr;
    if (cp != CP_SYMBOL) {
        t = IsTablePage(cp) ? PageTables(cp) : nullptr;
        if (!t) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        // Composite checks are accepted; precomposed input is converted character by character.
        const DWORD allowed =
            WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR | WC_NO_BEST_FIT_CHARS;
        if (dwFlags & ~allowed) {
            SetLastError(ERROR_INVALID_FLAGS);
            return 0;
        }
    } else if (dwFlags != 0) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }

    CHAR defaultChar[2] = {'?', 0};
    size_t defaultLen = 1;
    if (lpDefaultChar) {
        defaultChar[0] = lpDefaultChar[0];
        if (t && t->dbcs && t->isLead[static_cast<BYTE>(lpDefaultChar[0])] && lpDefaultChar[1] != 0) {
            defaultChar[1] = lpDefaultChar[1];
            defaultLen = 2;
        }
    }

    bool usedDefault = false;
    Sink<CHAR> sink{out, static_cast<size_t>(cbMultiByte)};
    for (size_t i = 0; i < len; ++i) {
        WCHAR wc = lpWideCharStr[i];
        bool ok;
        uint16_t code;
        if (!t)
            code = (wc <= 0xFF || (wc >= 0xF020 && wc <= 0xF0FF)) ? static_cast<uint16_t>(wc & 0xFF) : kNone;
        else
            code = t->reverse[wc];
        if (code == kNone) {
            usedDefault = true;
            ok = sink.Put(defaultChar, defaultLen);
        } else if (code > 0xFF) {
            CHAR two[2] = {static_cast<CHAR>(code >> 8), static_cast<CHAR>(code & 0xFF)};
            ok = sink.Put(two, 2);
        } else {
            ok = sink.Put(static_cast<CHAR>(code));
        }
        if (!ok)
            break;
    }
    if (sink.overflow) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (lpUsedDefaultChar)
        *lpUsedDefaultChar = usedDefault ? TRUE : FALSE;
    return static_cast<int>(sink.n);
}

UINT WINAPI GetACP(void) {
    return winplat::CurrentIdentity().acp;
}

UINT WINAPI GetOEMCP(void) {
    return winplat::CurrentIdentity().oemcp;
}

BOOL WINAPI IsValidCodePage(UINT CodePage) {
    if (CodePage == CP_UTF8 || CodePage == CP_SYMBOL)
        return TRUE;
    return PageTables(CodePage) != nullptr ? TRUE : FALSE;
}

BOOL WINAPI GetCPInfo(UINT CodePage, LPCPINFO lpCPInfo) {
    if (!lpCPInfo) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    UINT cp = winplat::ResolveCodePage(CodePage);
    CPINFO info{};
    info.DefaultChar[0] = '?';
    if (cp == CP_UTF8) {
        info.MaxCharSize = 4;
    } else if (cp == CP_SYMBOL) {
        info.MaxCharSize = 1;
    } else {
        const Tables* t = PageTables(cp);
        if (!t) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        info.MaxCharSize = t->dbcs ? 2 : 1;
        std::memcpy(info.LeadByte, FindPage(cp)->leadRanges, sizeof(info.LeadByte));
    }
    *lpCPInfo = info;
    return TRUE;
}

BOOL WINAPI IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar) {
    UINT cp = winplat::ResolveCodePage(CodePage);
    if (cp == CP_UTF8 || cp == CP_SYMBOL)
        return FALSE;
    const Tables* t = PageTables(cp);
    if (!t) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return t->isLead[TestChar] ? TRUE : FALSE;
}

BOOL WINAPI IsDBCSLeadByte(BYTE TestChar) {
    return IsDBCSLeadByteEx(CP_ACP, TestChar);
}

} // extern "C"
