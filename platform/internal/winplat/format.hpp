// The layer's printf engine with the meanings of wsprintf: in the wide form %s is a wide string, %S a
// narrow (ANSI) one, %c a WCHAR and %C a narrow character; the narrow form has the reverse. %hs/%ls/%ws
// and %hc/%lc/%wc are explicit. %d %i %u %x %X %o take 32-bit values (also with l); ll, I64 and I take
// 64-bit values, h a short. Flags '-', '0', '#', '+', ' '; width and precision, also as '*'.
// There are no floating-point conversions in wsprintf; the C run-time form (crt = true) has %e %f %g.
#pragma once

#include <stdarg.h>
#include <stddef.h>

#include <windef.h>

namespace winplat {

struct FormatResult {
    size_t length;  // the length of the whole output, without the NUL
    size_t written; // the characters stored (at most capacity), NUL written after them
};

// Formats into buf, storing at most `capacity` characters and then a NUL (buf must hold capacity + 1).
// A narrow output is never cut inside a double-byte character of the ANSI code page.
FormatResult FormatWide(WCHAR* buf, size_t capacity, const WCHAR* fmt, va_list args, bool crt);
FormatResult FormatNarrow(CHAR* buf, size_t capacity, const CHAR* fmt, va_list args, bool crt);

} // namespace winplat
