// wsprintf and the formatter behind it (also used by the C run-time's wide formatting functions).
#include <windows.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

#include <winplat/codepage.hpp>
#include <winplat/format.hpp>

namespace {

// wsprintf writes at most 1,024 characters including the NUL.
constexpr size_t kWsprintfMax = 1023;

// Collects output in a buffer of cap characters. len counts what the whole text needs and goes on
// growing past cap, while storing stops there: 10 characters into a cap of 4 store 4 and leave len
// at 10. Format uses the difference to see that the text was cut. No NUL is written here.
template <typename C> struct Writer {
    C* buf;
    size_t cap;
    size_t len = 0;
    void Put(C c) {
        if (len < cap)
            buf[len] = c;
        ++len;
    }
    void Put(const C* s, size_t n) {
        // Once len has passed cap, cap - len would wrap around to a huge number, so this test must
        // come before the subtraction.
        if (len < cap) {
            size_t k = n < cap - len ? n : cap - len;
            std::memcpy(buf + len, s, k * sizeof(C));
        }
        len += n;
    }
    void Pad(C c, size_t n) {
        // Stores no more than the room left, so a very large width costs time only for the part
        // that fits.
        if (len < cap) {
            size_t k = n < cap - len ? n : cap - len;
            for (size_t i = 0; i < k; ++i)
                buf[len + i] = c;
        }
        len += n;
    }
};

// One parsed conversion, made afresh with these defaults for each '%'.
struct Spec {
    bool left = false, zero = false, alt = false, plus = false, space = false;
    size_t width = 0;
    // Kept apart from the value because a precision of 0 differs from none: the number 0 prints as
    // nothing with %.0d but as 0 with %d.
    bool hasPrecision = false;
    size_t precision = 0;
    enum Size { kDefault, kShort, kChar, kLong, kLongLong, kWide, kSizeT } size = kDefault;
};

template <typename C> size_t StrLen(const C* s, bool bounded, size_t max) {
    size_t n = 0;
    // The bound is tested before the character is read, so with a precision the text needs no NUL
    // within that length.
    while ((!bounded || n < max) && s[n])
        ++n;
    return n;
}

template <typename C> void PutPadded(Writer<C>& w, const Spec& spec, const C* s, size_t n) {
    // A width smaller than the text adds nothing and never cuts it; cutting is the work of the
    // precision, done by the callers.
    size_t pad = spec.width > n ? spec.width - n : 0;
    if (!spec.left)
        w.Pad(C(' '), pad);
    w.Put(s, n);
    if (spec.left)
        w.Pad(C(' '), pad);
}

template <typename C>
void PutInteger(Writer<C>& w, const Spec& spec, uint64_t magnitude, bool negative, bool isSigned, int base,
                bool upper) {
    // Filled from the lowest digit up and written out backwards at the end. The longest case, 64
    // bits in octal, takes 22 digits.
    char digits[72];
    size_t nd = 0;
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    // Zero yields no digits here. The least digit count of 1 below then supplies its single 0,
    // unless a precision of 0 asks for none.
    for (uint64_t v = magnitude; v != 0; v /= static_cast<uint64_t>(base))
        digits[nd++] = set[v % static_cast<uint64_t>(base)];
    size_t minDigits = spec.hasPrecision ? spec.precision : 1;
    char prefix[3];
    size_t np = 0;
    if (isSigned) {
        if (negative)
            prefix[np++] = '-';
        else if (spec.plus)
            prefix[np++] = '+';
        else if (spec.space)
            prefix[np++] = ' ';
    }
    // Zero gets no 0x, even with '#'.
    if (spec.alt && base == 16 && magnitude != 0) {
        prefix[np++] = '0';
        prefix[np++] = upper ? 'X' : 'x';
    }
    // The precision is a least number of digits: 42 with a precision of 5 gets 3 zeros and becomes
    // 00042.
    size_t zeros = minDigits > nd ? minDigits - nd : 0;
    // With '#', octal must start with a 0, and one is added only if none is there yet: 8 has the
    // digits 10 and becomes 010, while with a precision of 3 it is 010 already.
    if (spec.alt && base == 8 && zeros == 0 && (nd == 0 || digits[nd - 1] != '0'))
        zeros = 1;
    size_t body = np + zeros + nd;
    size_t pad = spec.width > body ? spec.width - body : 0;
    // The width is filled with zeros after the sign instead of blanks before it: -42 with %06d has
    // a body of 3, so the pad of 3 turns into zeros and gives -00042. '-' or a precision switches
    // this off.
    if (spec.zero && !spec.left && !spec.hasPrecision) {
        zeros += pad;
        pad = 0;
    }
    if (!spec.left)
        w.Pad(C(' '), pad);
    for (size_t i = 0; i < np; ++i)
        w.Put(C(prefix[i]));
    w.Pad(C('0'), zeros);
    while (nd > 0)
        w.Put(C(digits[--nd]));
    if (spec.left)
        w.Pad(C(' '), pad);
}

// A narrow string of at most `maxChars` characters of the ANSI code page, measured in bytes.
size_t NarrowPrefix(const CHAR* s, bool bounded, size_t maxChars) {
    size_t i = 0, chars = 0;
    while (s[i] && (!bounded || chars < maxChars)) {
        // A lead byte right before the NUL counts as one byte, so the scan cannot step over the
        // end of the text.
        if (IsDBCSLeadByte(static_cast<BYTE>(s[i])) && s[i + 1])
            i += 2;
        else
            i += 1;
        ++chars;
    }
    return i;
}

// Cuts an ANSI text to at most `max` bytes without splitting a double-byte character.
size_t NarrowCut(const std::string& s, size_t max) {
    size_t i = 0;
    while (i < s.size()) {
        // With max 2, a single byte followed by a double-byte character is cut to 1 byte, because
        // the second character would end at 3.
        size_t step = (IsDBCSLeadByte(static_cast<BYTE>(s[i])) && i + 1 < s.size()) ? 2 : 1;
        if (i + step > max)
            break;
        i += step;
    }
    return i;
}

// Parses the text once and sends all output through the Writer. capacity leaves out the NUL, so
// buf must have room for capacity + 1 characters. Arguments are taken through ap in the order of
// the text, which makes the type read for each conversion matter to all that follow. crt turns on
// the floating-point conversions.
template <typename C>
winplat::FormatResult Format(C* buf, size_t capacity, const C* fmt, va_list* ap, bool crt) {
    constexpr bool kWideOut = std::is_same_v<C, WCHAR>;
    Writer<C> w{buf, capacity};
    static const C kNull[] = {C('('), C('n'), C('u'), C('l'), C('l'), C(')'), C(0)};

    for (const C* p = fmt; *p;) {
        if (*p != C('%')) {
            // Copies a whole run of plain text up to the next '%' in one go.
            const C* q = p;
            while (*q && *q != C('%'))
                ++q;
            w.Put(p, static_cast<size_t>(q - p));
            p = q;
            continue;
        }
        ++p;
        Spec spec;
        // Flags may come in any order and more than once. A 0 is a flag only here; after the first
        // other digit it belongs to the width.
        for (;; ++p) {
            if (*p == C('-'))
                spec.left = true;
            else if (*p == C('0'))
                spec.zero = true;
            else if (*p == C('#'))
                spec.alt = true;
            else if (*p == C('+'))
                spec.plus = true;
            else if (*p == C(' '))
                spec.space = true;
            else
                break;
        }
        auto number = [&](size_t& out) {
            out = 0;
            while (*p >= C('0') && *p <= C('9')) {
                // Digits past this limit are read but ignored, which keeps the value at
                // 999,999,999 or less, so it cannot overflow and fits the int used for snprintf.
                if (out < 100000000)
                    out = out * 10 + static_cast<size_t>(*p - C('0'));
                ++p;
            }
        };
        if (*p == C('*')) {
            int v = va_arg(*ap, int);
            // A negative width from an argument means left alignment with its absolute value.
            // INT_MIN has no positive counterpart in an int, so it becomes INT_MAX.
            if (v < 0) {
                spec.left = true;
                v = v == INT_MIN ? INT_MAX : -v;
            }
            spec.width = static_cast<size_t>(v);
            ++p;
        } else {
            number(spec.width);
        }
        if (*p == C('.')) {
            ++p;
            // A '.' without digits leaves a precision of 0, as number sets its result to 0 first.
            spec.hasPrecision = true;
            if (*p == C('*')) {
                int v = va_arg(*ap, int);
                // A negative precision from an argument counts as none given.
                spec.hasPrecision = v >= 0;
                spec.precision = v >= 0 ? static_cast<size_t>(v) : 0;
                ++p;
            } else {
                number(spec.precision);
            }
        }
        // Size prefixes.
        if (*p == C('h')) {
            ++p;
            spec.size = Spec::kShort;
            if (*p == C('h')) {
                ++p;
                spec.size = Spec::kChar;
            }
        } else if (*p == C('l')) {
            ++p;
            // Windows' long has 32 bits, so for integers this reads the same size as no prefix; it
            // matters for characters and strings, where it selects wide.
            spec.size = Spec::kLong;
            if (*p == C('l')) {
                ++p;
                spec.size = Spec::kLongLong;
            }
        } else if (*p == C('w')) {
            ++p;
            spec.size = Spec::kWide;
        } else if (*p == C('I')) {
            // I64 and I32 are tried before the bare I, which stands for the size of a pointer.
            // Reading p[2] only after p[1] has matched keeps the look-ahead within the text.
            if (p[1] == C('6') && p[2] == C('4')) {
                p += 3;
                spec.size = Spec::kLongLong;
            } else if (p[1] == C('3') && p[2] == C('2')) {
                p += 3;
                spec.size = Spec::kLong;
            } else {
                ++p;
                spec.size = Spec::kSizeT;
            }
        } else if (*p == C('z') || *p == C('j') || *p == C('t')) {
            ++p;
            spec.size = Spec::kSizeT;
        }
        C type = *p;
        // The text ended inside a conversion; nothing is written for it.
        if (!type)
            break;
        ++p;

        switch (type) {
        case C('d'):
        case C('i'): {
            int64_t v;
            if (spec.size == Spec::kLongLong || spec.size == Spec::kSizeT)
                v = va_arg(*ap, int64_t);
            else if (spec.size == Spec::kShort)
                v = static_cast<short>(va_arg(*ap, int));
            else if (spec.size == Spec::kChar)
                v = static_cast<signed char>(va_arg(*ap, int));
            else
                v = static_cast<int32_t>(va_arg(*ap, int));
            // Negated as an unsigned number, because the lowest int64_t has no positive
            // counterpart; this way it gives 9223372036854775808.
            uint64_t mag = v < 0 ? ~static_cast<uint64_t>(v) + 1 : static_cast<uint64_t>(v);
            PutInteger(w, spec, mag, v < 0, true, 10, false);
            break;
        }
        case C('u'):
        case C('x'):
        case C('X'):
        case C('o'): {
            uint64_t v;
            if (spec.size == Spec::kLongLong || spec.size == Spec::kSizeT)
                v = va_arg(*ap, uint64_t);
            else if (spec.size == Spec::kShort)
                v = static_cast<unsigned short>(va_arg(*ap, unsigned));
            else if (spec.size == Spec::kChar)
                v = static_cast<unsigned char>(va_arg(*ap, unsigned));
            else
                v = static_cast<uint32_t>(va_arg(*ap, unsigned));
            // Only X uses upper-case digits; the case makes no difference to u and o.
            int base = type == C('o') ? 8 : (type == C('u') ? 10 : 16);
            PutInteger(w, spec, v, false, false, base, type == C('X'));
            break;
        }
        case C('p'): {
            // Pointers get 16 upper-case digits without 0x, so 0x1234 prints as 0000000000001234.
            // Setting a precision also switches the 0 flag off.
            Spec ps = spec;
            ps.hasPrecision = true;
            ps.precision = 16;
            ps.alt = false;
            PutInteger(w, ps, reinterpret_cast<uintptr_t>(va_arg(*ap, void*)), false, false, 16, true);
            break;
        }
        case C('c'):
        case C('C'): {
            // Same width as the output unless C, h or l/w says otherwise.
            bool wideArg = kWideOut ? (type == C('c')) : (type == C('C'));
            if (spec.size == Spec::kShort)
                wideArg = false;
            else if (spec.size == Spec::kLong || spec.size == Spec::kWide)
                wideArg = true;
            int v = va_arg(*ap, int);
            if constexpr (kWideOut) {
                WCHAR ch;
                if (wideArg) {
                    ch = static_cast<WCHAR>(v);
                } else {
                    CHAR b = static_cast<CHAR>(v);
                    // A NUL, or a byte that does not convert to one character by itself, is passed
                    // on with its byte value.
                    if (b == 0 || MultiByteToWideChar(CP_ACP, 0, &b, 1, &ch, 1) != 1)
                        ch = static_cast<WCHAR>(static_cast<BYTE>(b));
                }
                PutPadded(w, spec, &ch, 1);
            } else {
                if (wideArg) {
                    WCHAR wc = static_cast<WCHAR>(v);
                    std::string s =
                        wc ? winplat::WideToAnsi(std::u16string_view(&wc, 1)) : std::string(1, '\0');
                    PutPadded(w, spec, s.data(), s.size());
                } else {
                    CHAR ch = static_cast<CHAR>(v);
                    PutPadded(w, spec, &ch, 1);
                }
            }
            break;
        }
        case C('s'):
        case C('S'): {
            bool wideArg = kWideOut ? (type == C('s')) : (type == C('S'));
            if (spec.size == Spec::kShort)
                wideArg = false;
            else if (spec.size == Spec::kLong || spec.size == Spec::kWide)
                wideArg = true;
            const void* arg = va_arg(*ap, const void*);
            // Text of the output's own width is used where it lies; the two branches after this
            // one convert it first. A null pointer prints as (null) in all three.
            if (wideArg == kWideOut) {
                const C* s = arg ? static_cast<const C*>(arg) : kNull;
                size_t n;
                if constexpr (kWideOut)
                    n = StrLen(s, spec.hasPrecision, spec.precision);
                else
                    n = spec.hasPrecision
                            ? NarrowCut(std::string(s, StrLen(s, true, spec.precision)), spec.precision)
                            : StrLen(s, false, 0);
                PutPadded(w, spec, s, n);
            } else if constexpr (kWideOut) {
                const CHAR* s = arg ? static_cast<const CHAR*>(arg) : "(null)";
                // The precision counts characters and not bytes here: 3 may cover up to 6 bytes of
                // double-byte text.
                size_t bytes = NarrowPrefix(s, spec.hasPrecision, spec.precision);
                std::u16string t = winplat::AnsiToWide(std::string_view(s, bytes));
                // The conversion may give more units than characters counted, so the limit is
                // applied again to the result.
                if (spec.hasPrecision && t.size() > spec.precision)
                    t.resize(spec.precision);
                PutPadded(w, spec, t.data(), t.size());
            } else {
                const WCHAR* s = arg ? static_cast<const WCHAR*>(arg) : u"(null)";
                // The precision limits first the units read and then, after the conversion, the
                // bytes. With a precision of 3, two characters of 2 bytes each give 4 bytes, which
                // are cut to 2 so that no character is split.
                size_t units = StrLen(s, spec.hasPrecision, spec.precision);
                std::string t = winplat::WideToAnsi(std::u16string_view(s, units));
                if (spec.hasPrecision)
                    t.resize(NarrowCut(t, spec.precision));
                PutPadded(w, spec, t.data(), t.size());
            }
            break;
        }
        case C('n'):
            // Never writes through the argument: format texts may come from outside.
            (void)va_arg(*ap, void*);
            break;
        case C('e'):
        case C('E'):
        case C('f'):
        case C('F'):
        case C('g'):
        case C('G'):
        case C('a'):
        case C('A'):
            // Without crt these letters are written as they are, and no argument is taken for
            // them.
            if (crt) {
                double d = va_arg(*ap, double);
                // Rebuilds the conversion for snprintf, passing width and precision as arguments.
                // The longest form, '%' with five flags, *.*, the letter and the NUL, takes 11
                // characters.
                char spec8[32];
                int k = 0;
                spec8[k++] = '%';
                if (spec.left)
                    spec8[k++] = '-';
                if (spec.zero)
                    spec8[k++] = '0';
                if (spec.alt)
                    spec8[k++] = '#';
                if (spec.plus)
                    spec8[k++] = '+';
                if (spec.space)
                    spec8[k++] = ' ';
                spec8[k++] = '*';
                spec8[k++] = '.';
                spec8[k++] = '*';
                spec8[k++] = static_cast<char>(type);
                spec8[k] = 0;
                int width = static_cast<int>(spec.width);
                int prec = spec.hasPrecision ? static_cast<int>(spec.precision) : 6;
                // The first call only measures, since a double can need hundreds of digits; the
                // second writes into a string of that length plus the NUL.
                int n = std::snprintf(nullptr, 0, spec8, width, prec, d);
                if (n > 0) {
                    std::string tmp(static_cast<size_t>(n) + 1, '\0');
                    std::snprintf(tmp.data(), tmp.size(), spec8, width, prec, d);
                    // Copied one by one because C may be wider than char. The NUL at tmp[n] is
                    // left out.
                    for (int i = 0; i < n; ++i)
                        w.Put(C(static_cast<BYTE>(tmp[static_cast<size_t>(i)])));
                }
                break;
            }
            w.Put(type);
            break;
        default:
            // '%' and unknown conversions give the character itself.
            w.Put(type);
            break;
        }
    }

    // From here on, len is the length wanted and written the part that is in the buffer; they
    // differ only if the text was cut.
    size_t written = w.len < capacity ? w.len : capacity;
    if (written < w.len && written > 0) {
        // Do not leave half a character at the cut.
        if constexpr (kWideOut) {
            // These values are the first half of a surrogate pair, whose second half fell past the
            // cut.
            if (buf[written - 1] >= 0xD800 && buf[written - 1] <= 0xDBFF)
                --written;
        } else {
            // A trail byte can have the same value as a lead byte, so the last byte alone does not
            // tell; the characters are walked from the start. With 3 bytes kept and a lead byte at
            // index 2, i goes 0, 1, 2, 4, which is past 3, and written drops to 2.
            size_t i = 0, last = 0;
            while (i < written) {
                last = i;
                i += IsDBCSLeadByte(static_cast<BYTE>(buf[i])) ? 2 : 1;
            }
            if (i > written)
                written = last;
        }
    }
    // At most buf[capacity], the extra place that callers must provide. It is written even when
    // capacity is 0.
    buf[written] = 0;
    return {w.len, written};
}

} // namespace

namespace winplat {

FormatResult FormatWide(WCHAR* buf, size_t capacity, const WCHAR* fmt, va_list args, bool crt) {
    va_list ap;
    // The copy leaves the caller's list as it was. It is also needed for taking the address: where
    // va_list is an array type, a parameter of that type is really a pointer, and &args would have
    // the wrong type.
    va_copy(ap, args);
    FormatResult r = Format<WCHAR>(buf, capacity, fmt, &ap, crt);
    va_end(ap);
    return r;
}

// Same steps as FormatWide, with capacity and both lengths counted in bytes.
FormatResult FormatNarrow(CHAR* buf, size_t capacity, const CHAR* fmt, va_list args, bool crt) {
    va_list ap;
    va_copy(ap, args);
    FormatResult r = Format<CHAR>(buf, capacity, fmt, &ap, crt);
    va_end(ap);
    return r;
}

} // namespace winplat

extern "C" {

int WINAPI wvsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, va_list arglist) {
    if (!lpOut || !lpFmt) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Returns the characters stored, not the length wanted, so a cut text gives 1,023, or 1,022 if
    // half a surrogate pair was dropped. lpOut comes without a size, so the caller must provide
    // room for the longest result.
    return static_cast<int>(winplat::FormatWide(lpOut, kWsprintfMax, lpFmt, arglist, false).written);
}

int WINAPI wvsprintfA(LPSTR lpOut, LPCSTR lpFmt, va_list arglist) {
    if (!lpOut || !lpFmt) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The limit counts bytes here, so double-byte text reaches it with fewer characters.
    return static_cast<int>(winplat::FormatNarrow(lpOut, kWsprintfMax, lpFmt, arglist, false).written);
}

int WINAPIV wsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, ...) {
    va_list ap;
    va_start(ap, lpFmt);
    // Null pointers are checked in wvsprintfW, whose 0 is passed on; va_end still runs in that
    // case.
    int r = wvsprintfW(lpOut, lpFmt, ap);
    va_end(ap);
    return r;
}

int WINAPIV wsprintfA(LPSTR lpOut, LPCSTR lpFmt, ...) {
    va_list ap;
    va_start(ap, lpFmt);
    // The arguments go on as a list, so both narrow entry points share one set of checks and one
    // limit.
    int r = wvsprintfA(lpOut, lpFmt, ap);
    va_end(ap);
    return r;
}

} // extern "C"
