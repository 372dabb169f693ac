// The C run-time's wide-character functions over 16-bit WCHAR, with the meanings of the Windows C
// run-time in its default "C" locale (case-insensitive compares and case changes touch only A-Z/a-z).
#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstdint>

#include <winplat/format.hpp>

namespace {

// Implements wide string, number, formatting and path functions for 16-bit units, with small
// shared helpers doing the common work. wcstol and wcstoul both parse through ParseInteger and
// then apply their own sign and range rules; the integer-to-text functions end in FormatNumber,
// and the printf family in BoundedFormat. The path functions split a path into parts and join
// parts back. No state is kept between calls except errno, which the parsing and formatting
// functions set on some errors.
WCHAR AsciiLower(WCHAR c) {
    return (c >= u'A' && c <= u'Z') ? static_cast<WCHAR>(c + 32) : c;
}
WCHAR AsciiUpper(WCHAR c) {
    return (c >= u'a' && c <= u'z') ? static_cast<WCHAR>(c - 32) : c;
}

// Gives exactly -1, 0 or 1. WCHAR arguments widen to int without a sign, so 0xFFFF ranks above
// u'A'.
int Order(int a, int b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

bool IsBlank(WCHAR c) {
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

int DigitValue(WCHAR c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'Z')
        return c - u'A' + 10;
    // 99 exceeds the largest base, 36, so the parsing loop stops at any non-digit, including the
    // terminator.
    return 99;
}

// The common part of wcstol and wcstoul: parses blanks, sign, prefix and digits; returns the magnitude
// saturated at `limit` (flagging overflow), and where parsing stopped.
struct Parsed {
    uint64_t magnitude = 0;
    bool negative = false;
    bool overflow = false;
    // Equals the start of the input when no digits were converted, which is how callers tell "0"
    // from no number.
    const WCHAR* end;
};

Parsed ParseInteger(const WCHAR* s, int base, uint64_t limit) {
    Parsed r;
    r.end = s;
    if (!s || base < 0 || base == 1 || base > 36)
        return r;
    const WCHAR* p = s;
    while (IsBlank(*p))
        ++p;
    if (*p == u'+' || *p == u'-') {
        r.negative = *p == u'-';
        ++p;
    }
    // The prefix counts only when a hex digit follows. For "0xg" just the "0" is parsed and the
    // end points at the 'x'.
    if ((base == 0 || base == 16) && p[0] == u'0' && (p[1] == u'x' || p[1] == u'X') &&
        DigitValue(p[2]) < 16) {
        p += 2;
        base = 16;
    } else if (base == 0) {
        base = p[0] == u'0' ? 8 : 10;
    }
    const WCHAR* digits = p;
    for (; DigitValue(*p) < base; ++p) {
        // After an overflow the remaining digits are still skipped, so the end lands behind the
        // whole number.
        if (r.overflow)
            continue;
        // Cannot wrap in 64 bits with the limits used here: the magnitude is at most 2^32 - 1 and
        // the base at most 36.
        uint64_t next = r.magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(DigitValue(*p));
        if (next > limit) {
            r.overflow = true;
            r.magnitude = limit;
        } else {
            r.magnitude = next;
        }
    }
    // Without digits the end stays at the start, so skipped blanks or a lone sign are not counted
    // as consumed.
    if (p != digits)
        r.end = p;
    return r;
}

// Copies at most max-1 units of [s, s+n) and the NUL into out (when out is given).
void CopyPart(WCHAR* out, const WCHAR* s, size_t n, size_t max) {
    if (!out)
        return;
    // Parts that are too long are cut, not refused. max must be at least 1, or the subtraction
    // wraps.
    if (n > max - 1)
        n = max - 1;
    for (size_t i = 0; i < n; ++i)
        out[i] = s[i];
    out[n] = 0;
}

// No buffer size is passed, so the caller must provide room: a 32-bit value in radix 2 needs up to
// 33 units with the terminator.
WCHAR* FormatNumber(uint64_t magnitude, bool negative, WCHAR* buf, int radix) {
    if (!buf)
        return buf;
    if (radix < 2 || radix > 36) {
        buf[0] = 0;
        return buf;
    }
    WCHAR tmp[72];
    size_t n = 0;
    // Digits come out lowest first and are reversed below: 255 in radix 16 stores 'f', 'f'.
    // Testing at the end makes zero produce "0". 64 binary digits fit in tmp.
    do {
        int d = static_cast<int>(magnitude % static_cast<uint64_t>(radix));
        tmp[n++] = static_cast<WCHAR>(d < 10 ? u'0' + d : u'a' + d - 10);
        magnitude /= static_cast<uint64_t>(radix);
    } while (magnitude);
    size_t k = 0;
    if (negative)
        buf[k++] = u'-';
    while (n)
        buf[k++] = tmp[--n];
    buf[k] = 0;
    return buf;
}

int BoundedFormat(WCHAR* buf, size_t count, const WCHAR* fmt, va_list args) {
    if (!fmt || (!buf && count != 0)) {
        errno = EINVAL;
        return -1;
    }
    if (count == 0)
        return -1;
    winplat::FormatResult r = winplat::FormatWide(buf, count - 1, fmt, args, true);
    // Text that did not fit is reported as -1, not as the needed length. With count 4 the
    // formatter is limited to 3 units, so "abcd" gives -1.
    if (r.length > r.written || r.length > INT_MAX)
        return -1;
    return static_cast<int>(r.length);
}

} // namespace

size_t wcslen(const WCHAR* s) {
    size_t n = 0;
    while (s[n])
        ++n;
    return n;
}

size_t wcsnlen(const WCHAR* s, size_t n) {
    size_t i = 0;
    while (i < n && s[i])
        ++i;
    return i;
}

WCHAR* wcscpy(WCHAR* d, const WCHAR* s) {
    size_t i = 0;
    do {
        d[i] = s[i];
    } while (s[i++]);
    return d;
}

// Fills the rest of n with zeros: "ab" with n = 5 writes two letters and three zeros. When s has n
// or more units, no terminator is written.
WCHAR* wcsncpy(WCHAR* d, const WCHAR* s, size_t n) {
    size_t i = 0;
    for (; i < n && s[i]; ++i)
        d[i] = s[i];
    for (; i < n; ++i)
        d[i] = 0;
    return d;
}

WCHAR* wcscat(WCHAR* d, const WCHAR* s) {
    wcscpy(d + wcslen(d), s);
    return d;
}

WCHAR* wcsncat(WCHAR* d, const WCHAR* s, size_t n) {
    WCHAR* p = d + wcslen(d);
    size_t i = 0;
    for (; i < n && s[i]; ++i)
        p[i] = s[i];
    // Terminates even when n cuts s short, so d needs room for its own text plus n + 1 units.
    p[i] = 0;
    return d;
}

int wcscmp(const WCHAR* a, const WCHAR* b) {
    size_t i = 0;
    while (a[i] && a[i] == b[i])
        ++i;
    return Order(a[i], b[i]);
}

int wcsncmp(const WCHAR* a, const WCHAR* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        // Stopping at a shared terminator keeps the loop from reading past the end of strings
        // shorter than n.
        if (a[i] != b[i] || !a[i])
            return Order(a[i], b[i]);
    }
    return 0;
}

// Folding to lower case also decides the order: '_' (0x5F) sorts before the letters, which compare
// from 0x61.
int _wcsicmp(const WCHAR* a, const WCHAR* b) {
    size_t i = 0;
    while (a[i] && AsciiLower(a[i]) == AsciiLower(b[i]))
        ++i;
    return Order(AsciiLower(a[i]), AsciiLower(b[i]));
}

int _wcsnicmp(const WCHAR* a, const WCHAR* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        WCHAR ca = AsciiLower(a[i]), cb = AsciiLower(b[i]);
        if (ca != cb || !ca)
            return Order(ca, cb);
    }
    return 0;
}

const WCHAR* wcschr(const WCHAR* s, WCHAR c) {
    for (;; ++s) {
        // The match is tested before the end, so searching for 0 returns the terminator.
        if (*s == c)
            return s;
        if (!*s)
            return nullptr;
    }
}

WCHAR* wcschr(WCHAR* s, WCHAR c) {
    return const_cast<WCHAR*>(wcschr(static_cast<const WCHAR*>(s), c));
}

const WCHAR* wcsrchr(const WCHAR* s, WCHAR c) {
    const WCHAR* found = nullptr;
    for (;; ++s) {
        if (*s == c)
            found = s;
        if (!*s)
            return found;
    }
}

WCHAR* wcsrchr(WCHAR* s, WCHAR c) {
    return const_cast<WCHAR*>(wcsrchr(static_cast<const WCHAR*>(s), c));
}

const WCHAR* wcsstr(const WCHAR* s, const WCHAR* sub) {
    if (!*sub)
        return s;
    for (; *s; ++s) {
        size_t i = 0;
        // If s ends first, its terminator differs from the non-zero sub[i], so the comparison
        // stops inside s.
        while (sub[i] && s[i] == sub[i])
            ++i;
        if (!sub[i])
            return s;
    }
    return nullptr;
}

WCHAR* wcsstr(WCHAR* s, const WCHAR* sub) {
    return const_cast<WCHAR*>(wcsstr(static_cast<const WCHAR*>(s), sub));
}

WCHAR* _wcsupr(WCHAR* s) {
    for (WCHAR* p = s; *p; ++p)
        *p = AsciiUpper(*p);
    return s;
}

WCHAR* _wcslwr(WCHAR* s) {
    for (WCHAR* p = s; *p; ++p)
        *p = AsciiLower(*p);
    return s;
}

LONG wcstol(const WCHAR* s, WCHAR** end, int base) {
    // The magnitude may reach 2^31 for a negative number.
    Parsed r = ParseInteger(s, base, static_cast<uint64_t>(INT32_MAX) + 1);
    if (end)
        *end = const_cast<WCHAR*>(r.end);
    // ParseInteger has already refused such a base, so the result is 0 and the end equals s.
    if (base < 0 || base == 1 || base > 36)
        errno = EINVAL;
    if (r.negative) {
        if (r.overflow) {
            errno = ERANGE;
            return INT32_MIN;
        }
        // Negates in 64 bits because 2^31 does not fit a positive LONG; "-2147483648" is valid and
        // sets no error.
        return static_cast<LONG>(-static_cast<int64_t>(r.magnitude));
    }
    // The limit admits 2^31 for negatives, so a positive "2147483648" has to be caught here.
    if (r.overflow || r.magnitude > static_cast<uint64_t>(INT32_MAX)) {
        errno = ERANGE;
        return INT32_MAX;
    }
    return static_cast<LONG>(r.magnitude);
}

ULONG wcstoul(const WCHAR* s, WCHAR** end, int base) {
    Parsed r = ParseInteger(s, base, UINT32_MAX);
    if (end)
        *end = const_cast<WCHAR*>(r.end);
    if (base < 0 || base == 1 || base > 36)
        errno = EINVAL;
    if (r.overflow) {
        errno = ERANGE;
        return UINT32_MAX;
    }
    uint32_t v = static_cast<uint32_t>(r.magnitude);
    // A minus sign wraps the value modulo 2^32: "-1" gives 4294967295 without ERANGE.
    return r.negative ? static_cast<ULONG>(0u - v) : v;
}

LONG _wtol(const WCHAR* s) {
    if (!s) {
        errno = EINVAL;
        return 0;
    }
    return wcstol(s, nullptr, 10);
}

int _wtoi(const WCHAR* s) {
    return static_cast<int>(_wtol(s));
}

WCHAR* _itow(int value, WCHAR* buf, int radix) {
    // Only radix 10 prints a minus sign; in radix 16, -1 prints as "ffffffff". Complement plus one
    // gives the magnitude without signed overflow, so the smallest int yields 2147483648.
    if (radix == 10 && value < 0)
        return FormatNumber(~static_cast<uint64_t>(static_cast<int64_t>(value)) + 1, true, buf, radix);
    return FormatNumber(static_cast<uint32_t>(value), false, buf, radix);
}

WCHAR* _ltow(LONG value, WCHAR* buf, int radix) {
    return _itow(static_cast<int>(value), buf, radix);
}

WCHAR* _ultow(ULONG value, WCHAR* buf, int radix) {
    return FormatNumber(value, false, buf, radix);
}

// Output pointers may be null, since CopyPart skips those. Separators stay with the directory and
// the dot with the extension, so the parts join back to the path unless one was cut.
void _wsplitpath(const WCHAR* path, WCHAR* drive, WCHAR* dir, WCHAR* fname, WCHAR* ext) {
    if (!path) {
        CopyPart(drive, u"", 0, _MAX_DRIVE);
        CopyPart(dir, u"", 0, _MAX_DIR);
        CopyPart(fname, u"", 0, _MAX_FNAME);
        CopyPart(ext, u"", 0, _MAX_EXT);
        return;
    }
    const WCHAR* p = path;
    if (p[0] && p[1] == u':') {
        CopyPart(drive, p, 2, _MAX_DRIVE);
        p += 2;
    } else {
        CopyPart(drive, p, 0, _MAX_DRIVE);
    }
    const WCHAR* lastSep = nullptr;
    const WCHAR* lastDot = nullptr;
    const WCHAR* q = p;
    for (; *q; ++q) {
        if (*q == u'\\' || *q == u'/') {
            lastSep = q;
            // Forgets dots in directory names: "C:\a.b\file" gives "C:", "\a.b\", "file" and an
            // empty extension.
            lastDot = nullptr;
        } else if (*q == u'.') {
            lastDot = q;
        }
    }
    const WCHAR* nameStart = lastSep ? lastSep + 1 : p;
    CopyPart(dir, p, static_cast<size_t>(nameStart - p), _MAX_DIR);
    // The last dot starts the extension, so "x.tar.gz" splits into "x.tar" and ".gz".
    const WCHAR* nameEnd = lastDot ? lastDot : q;
    CopyPart(fname, nameStart, static_cast<size_t>(nameEnd - nameStart), _MAX_FNAME);
    CopyPart(ext, nameEnd, static_cast<size_t>(q - nameEnd), _MAX_EXT);
}

void _wmakepath(WCHAR* path, const WCHAR* drive, const WCHAR* dir, const WCHAR* fname, const WCHAR* ext) {
    if (!path)
        return;
    size_t n = 0;
    auto put = [&](WCHAR c) {
        // Units beyond _MAX_PATH - 1 are silently dropped, which leaves room for the terminator;
        // path must hold _MAX_PATH units.
        if (n < _MAX_PATH - 1)
            path[n++] = c;
    };
    if (drive && *drive) {
        // Only the first unit is used, so "C" and "C:" both give "C:".
        put(drive[0]);
        put(u':');
    }
    if (dir && *dir) {
        size_t k = 0;
        for (; dir[k]; ++k)
            put(dir[k]);
        // dir is not empty here, so k is at least 1. A separator is added only if missing: "\a"
        // and "\a\" both give "\a\".
        if (dir[k - 1] != u'\\' && dir[k - 1] != u'/')
            put(u'\\');
    }
    if (fname)
        for (size_t k = 0; fname[k]; ++k)
            put(fname[k]);
    if (ext && *ext) {
        if (*ext != u'.')
            put(u'.');
        for (size_t k = 0; ext[k]; ++k)
            put(ext[k]);
    }
    path[n] = 0;
}

int _vsnwprintf(WCHAR* buf, size_t count, const WCHAR* fmt, va_list args) {
    return BoundedFormat(buf, count, fmt, args);
}

int _snwprintf(WCHAR* buf, size_t count, const WCHAR* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int r = BoundedFormat(buf, count, fmt, ap);
    va_end(ap);
    return r;
}

int vswprintf(WCHAR* buf, size_t count, const WCHAR* fmt, va_list args) {
    return BoundedFormat(buf, count, fmt, args);
}

// Like the other formatting functions here, takes the buffer size in WCHAR units, terminator
// included, and returns -1 if the text does not fit.
int swprintf(WCHAR* buf, size_t count, const WCHAR* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int r = BoundedFormat(buf, count, fmt, ap);
    va_end(ap);
    return r;
}
