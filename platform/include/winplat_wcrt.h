// The C run-time's wide-character functions over 16-bit WCHAR (the host's wchar_t is 32 bits wide).
// They keep the Windows names and meanings; in C++ they are overloads beside the host's own.
#pragma once

#include <stdarg.h>
#include <windef.h>

// Sizes of the parts of a path as _wsplitpath and _wmakepath use them (in characters, with the NUL).
#ifndef _MAX_PATH
#define _MAX_PATH 260
#endif
#define _MAX_DRIVE 3
#define _MAX_DIR 256
#define _MAX_FNAME 256
#define _MAX_EXT 256

#ifdef __cplusplus
// The standard library takes the addresses of wcstol and its kin (std::stol on wide strings); it must see
// them before the overloads below exist, so its headers come first.
#include <cwchar>
#include <cwctype>
#include <string>

WINBASEAPI size_t wcslen(const WCHAR* s);
WINBASEAPI size_t wcsnlen(const WCHAR* s, size_t n);
WINBASEAPI WCHAR* wcscpy(WCHAR* d, const WCHAR* s);
WINBASEAPI WCHAR* wcsncpy(WCHAR* d, const WCHAR* s, size_t n);
WINBASEAPI WCHAR* wcscat(WCHAR* d, const WCHAR* s);
WINBASEAPI WCHAR* wcsncat(WCHAR* d, const WCHAR* s, size_t n);
WINBASEAPI int wcscmp(const WCHAR* a, const WCHAR* b);
WINBASEAPI int wcsncmp(const WCHAR* a, const WCHAR* b, size_t n);
WINBASEAPI int _wcsicmp(const WCHAR* a, const WCHAR* b);
WINBASEAPI int _wcsnicmp(const WCHAR* a, const WCHAR* b, size_t n);
WINBASEAPI const WCHAR* wcschr(const WCHAR* s, WCHAR c);
WINBASEAPI WCHAR* wcschr(WCHAR* s, WCHAR c);
WINBASEAPI const WCHAR* wcsrchr(const WCHAR* s, WCHAR c);
WINBASEAPI WCHAR* wcsrchr(WCHAR* s, WCHAR c);
WINBASEAPI const WCHAR* wcsstr(const WCHAR* s, const WCHAR* sub);
WINBASEAPI WCHAR* wcsstr(WCHAR* s, const WCHAR* sub);
WINBASEAPI WCHAR* _wcsupr(WCHAR* s);
WINBASEAPI WCHAR* _wcslwr(WCHAR* s);
WINBASEAPI int _wtoi(const WCHAR* s);
WINBASEAPI LONG _wtol(const WCHAR* s);
WINBASEAPI LONG wcstol(const WCHAR* s, WCHAR** end, int base);
WINBASEAPI ULONG wcstoul(const WCHAR* s, WCHAR** end, int base);
WINBASEAPI WCHAR* _itow(int value, WCHAR* buf, int radix);
WINBASEAPI WCHAR* _ltow(LONG value, WCHAR* buf, int radix);
WINBASEAPI WCHAR* _ultow(ULONG value, WCHAR* buf, int radix);
// _wsplitpath: drive ("C:"), directory with its trailing backslash, name, extension with its dot.
// A UNC prefix ("\\srv\share\...") goes into the directory with an empty drive. Each part is cut to
// its _MAX_* size (with the NUL); a null output pointer skips that part.
// _wmakepath writes at most _MAX_PATH characters including the NUL.
WINBASEAPI void _wsplitpath(const WCHAR* path, WCHAR* drive, WCHAR* dir, WCHAR* fname, WCHAR* ext);
WINBASEAPI void _wmakepath(WCHAR* path, const WCHAR* drive, const WCHAR* dir, const WCHAR* fname,
                           const WCHAR* ext);
// Formatting with the meanings of wsprintfW (%s wide, %S narrow, 32-bit %d/%ld), bounded by count
// characters including the NUL; returns the characters written without the NUL, or -1 when cut. A cut
// text still ends with a NUL inside the count (count 0 writes nothing). The C run-time forms also know
// %e %f %g and have no 1,024-character limit.
WINBASEAPI int _snwprintf(WCHAR* buf, size_t count, const WCHAR* fmt, ...);
WINBASEAPI int _vsnwprintf(WCHAR* buf, size_t count, const WCHAR* fmt, va_list args);
WINBASEAPI int swprintf(WCHAR* buf, size_t count, const WCHAR* fmt, ...);
WINBASEAPI int vswprintf(WCHAR* buf, size_t count, const WCHAR* fmt, va_list args);
#endif
