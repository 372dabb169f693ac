// Basic Windows types for the LLP64 model, written for this platform layer.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifndef UNICODE
// Defined only when the build has not done so, which avoids a redefinition if the compiler command
// line already sets it.
#define UNICODE 1
#endif
#ifndef _UNICODE
#define _UNICODE 1
#endif

#ifdef __cplusplus
#define WINPLAT_EXTERN_C extern "C"
#define WINPLAT_BEGIN_C extern "C" {
#define WINPLAT_END_C }
#else
#define WINPLAT_EXTERN_C extern
#define WINPLAT_BEGIN_C
#define WINPLAT_END_C
#endif

// Functions of the layer itself.
#define WINBASEAPI __attribute__((visibility("default")))
#define WINUSERAPI WINBASEAPI
#define WINGDIAPI WINBASEAPI
#define WINADVAPI WINBASEAPI
#define WINSPOOLAPI WINBASEAPI

// The x64 calling convention has one convention; these keep the Windows spelling.
#define WINAPI
#define APIENTRY
#define CALLBACK
#define WINAPIV
#define STDMETHODCALLTYPE
#define FAR
#define NEAR
#define CONST const
#define VOID void
#ifndef IN
#define IN
#endif
#ifndef OUT
#define OUT
#endif
#ifndef OPTIONAL
#define OPTIONAL
#endif

// __declspec(dllexport) marks the exports of a module; everything else is hidden.
#define __declspec(x) __winplat_declspec_##x
// __declspec pastes its argument onto a prefix, so __declspec(dllexport) becomes this name and is
// then expanded again. A specifier needs its own define here to be usable; otherwise an unknown
// identifier is left in the source.
#define __winplat_declspec_dllexport __attribute__((visibility("default")))
#define __winplat_declspec_dllimport
#define __winplat_declspec_noinline __attribute__((noinline))
#define __winplat_declspec_thread __thread
// Weak linkage lets the same definition appear in several object files without a duplicate-symbol
// error, which is what selectany is used for.
#define __winplat_declspec_selectany __attribute__((weak))
#define __winplat_declspec_noreturn __attribute__((noreturn))
#define DECLSPEC_EXPORT __attribute__((visibility("default")))

#define UNREFERENCED_PARAMETER(p) ((void)(p))
#define ANYSIZE_ARRAY 1

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define MAX_PATH 260

typedef int BOOL;
typedef BOOL* PBOOL;
typedef BOOL* LPBOOL;
typedef unsigned char BYTE;
typedef BYTE* PBYTE;
typedef BYTE* LPBYTE;
typedef BYTE BOOLEAN;
typedef BOOLEAN* PBOOLEAN;
typedef unsigned short WORD;
typedef WORD* PWORD;
typedef WORD* LPWORD;
// Fixed-width types are used here because long is 64 bits wide on LP64 systems, while DWORD and
// LONG must stay at 32 bits for the record layouts to hold.
typedef uint32_t DWORD;
typedef DWORD* PDWORD;
typedef DWORD* LPDWORD;
typedef int32_t LONG;
typedef LONG* PLONG;
typedef LONG* LPLONG;
typedef uint32_t ULONG;
typedef ULONG* PULONG;
typedef int INT;
typedef int* PINT;
typedef int* LPINT;
typedef unsigned int UINT;
typedef UINT* PUINT;
typedef short SHORT;
typedef unsigned short USHORT;
typedef char CHAR;
typedef unsigned char UCHAR;
typedef UCHAR* PUCHAR;
// Two bytes per unit, as in Windows. wchar_t is wider on many other systems, so L"" literals do
// not match this type; use TEXT or a u"" literal.
typedef char16_t WCHAR;
typedef float FLOAT;
typedef double DOUBLE;
typedef int8_t INT8;
typedef uint8_t UINT8;
typedef int16_t INT16;
typedef uint16_t UINT16;
typedef int32_t INT32;
typedef uint32_t UINT32;
typedef int64_t INT64;
typedef uint64_t UINT64;
typedef int32_t LONG32;
typedef uint32_t ULONG32;
typedef uint32_t DWORD32;
typedef int64_t LONG64;
typedef uint64_t ULONG64;
typedef uint64_t DWORD64;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef uint64_t DWORDLONG;
typedef int64_t INT_PTR;
typedef int64_t* PINT_PTR;
// The _PTR integers are fixed at 64 bits, so a pointer or handle fits in them without loss on a
// 64-bit target, and so also in WPARAM and LPARAM.
typedef uint64_t UINT_PTR;
typedef uint64_t* PUINT_PTR;
typedef int64_t LONG_PTR;
typedef int64_t* PLONG_PTR;
typedef uint64_t ULONG_PTR;
typedef uint64_t* PULONG_PTR;
typedef uint64_t DWORD_PTR;
typedef uint64_t* PDWORD_PTR;
typedef uint64_t SIZE_T;
typedef SIZE_T* PSIZE_T;
typedef int64_t SSIZE_T;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef LONG HRESULT;
typedef WORD ATOM;
typedef DWORD COLORREF;
typedef DWORD* LPCOLORREF;
typedef DWORD LCID;
typedef WORD LANGID;
typedef LONG GEOID;
typedef DWORD LCTYPE;
typedef DWORD GEOTYPE;
typedef LONG NTSTATUS;

typedef void* PVOID;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef CHAR* PCHAR;
typedef CHAR* LPCH;
typedef CHAR* PSTR;
typedef CHAR* LPSTR;
typedef const CHAR* PCSTR;
typedef const CHAR* LPCSTR;
typedef WCHAR* PWCHAR;
typedef WCHAR* LPWCH;
typedef WCHAR* PWSTR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* PCWSTR;
typedef const WCHAR* LPCWSTR;
typedef const WCHAR* LPCWCH;
typedef const CHAR* LPCCH;

// Text macros: this driver is a Unicode build.
typedef WCHAR TCHAR;
typedef WCHAR* PTCHAR;
typedef WCHAR* LPTSTR;
typedef const WCHAR* LPCTSTR;
typedef WCHAR* PTSTR;
typedef const WCHAR* PCTSTR;
#define __WINPLAT_TEXT(q) u##q
// The extra macro level lets the argument expand before u is pasted on. With NAME defined as "a",
// TEXT(NAME) gives u"a", while __WINPLAT_TEXT(NAME) would give the identifier uNAME.
#define TEXT(q) __WINPLAT_TEXT(q)
#define _T(q) __WINPLAT_TEXT(q)
#define _TEXT(q) __WINPLAT_TEXT(q)

typedef void* HANDLE;
typedef HANDLE* PHANDLE;
typedef HANDLE* LPHANDLE;
#define DECLARE_HANDLE(name)                                                                                 \
    struct name##__ {                                                                                        \
        int unused;                                                                                          \
    };                                                                                                       \
    typedef struct name##__* name

// Each use creates a separate struct pointer type, so passing an HWND where an HDC is expected
// fails to compile. They convert to the untyped HANDLE freely, but C++ needs a cast to come back.
DECLARE_HANDLE(HINSTANCE);
typedef HINSTANCE HMODULE;
DECLARE_HANDLE(HWND);
DECLARE_HANDLE(HDC);
DECLARE_HANDLE(HBITMAP);
DECLARE_HANDLE(HBRUSH);
DECLARE_HANDLE(HPEN);
DECLARE_HANDLE(HFONT);
DECLARE_HANDLE(HRGN);
DECLARE_HANDLE(HPALETTE);
DECLARE_HANDLE(HICON);
typedef HICON HCURSOR;
DECLARE_HANDLE(HMENU);
DECLARE_HANDLE(HKEY);
typedef HKEY* PHKEY;
DECLARE_HANDLE(HRSRC);
DECLARE_HANDLE(HACCEL);
DECLARE_HANDLE(HHOOK);
DECLARE_HANDLE(HMONITOR);
DECLARE_HANDLE(HGLRC);
DECLARE_HANDLE(HENHMETAFILE);
DECLARE_HANDLE(HMETAFILE);
DECLARE_HANDLE(HCOLORSPACE);
DECLARE_HANDLE(HDESK);
DECLARE_HANDLE(HWINSTA);
DECLARE_HANDLE(HKL);
DECLARE_HANDLE(HTHEME_WINPLAT);
typedef HANDLE HGDIOBJ;
typedef HANDLE HGLOBAL;
typedef HANDLE HLOCAL;
typedef HANDLE GLOBALHANDLE;
typedef HANDLE LOCALHANDLE;
typedef HANDLE HRSRC_DATA;
typedef int HFILE;
#define HFILE_ERROR ((HFILE)-1)

typedef INT_PTR(WINAPI* FARPROC)(void);
typedef INT_PTR(WINAPI* NEARPROC)(void);
typedef INT_PTR(WINAPI* PROC)(void);

// POINT and POINTL name one and the same type here, so C++ overloads cannot tell them apart; the
// same goes for SIZE and SIZEL, RECT and RECTL.
typedef struct tagPOINT {
    LONG x;
    LONG y;
} POINT, *PPOINT, *LPPOINT, POINTL, *PPOINTL;

typedef struct tagSIZE {
    LONG cx;
    LONG cy;
} SIZE, *PSIZE, *LPSIZE, SIZEL, *PSIZEL, *LPSIZEL;

typedef struct tagRECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT, *PRECT, *LPRECT, RECTL, *PRECTL, *LPRECTL;
typedef const RECT* LPCRECT;
typedef const RECTL* LPCRECTL;

typedef struct tagPOINTS {
    SHORT x;
    SHORT y;
} POINTS, *PPOINTS, *LPPOINTS;

#define MAKEWORD(a, b)                                                                                       \
    ((WORD)(((BYTE)(((DWORD_PTR)(a)) & 0xff)) | ((WORD)((BYTE)(((DWORD_PTR)(b)) & 0xff))) << 8))
// The first argument is the low half: MAKELONG(0x1234, 0x5678) is 0x56781234. Higher bits of both
// arguments are dropped.
#define MAKELONG(a, b)                                                                                       \
    ((LONG)(((WORD)(((DWORD_PTR)(a)) & 0xffff)) | ((DWORD)((WORD)(((DWORD_PTR)(b)) & 0xffff))) << 16))
#define LOWORD(l) ((WORD)(((DWORD_PTR)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))
#define LOBYTE(w) ((BYTE)(((DWORD_PTR)(w)) & 0xff))
#define HIBYTE(w) ((BYTE)((((DWORD_PTR)(w)) >> 8) & 0xff))
// The DWORD step prevents sign extension. MAKELONG(0, 0x8000) is a negative LONG; widened directly
// it would become 0xFFFFFFFF80000000, but through DWORD it stays 0x80000000.
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKELRESULT(l, h) ((LRESULT)(DWORD)MAKELONG(l, h))
// The cast to short keeps negative coordinates: a low word of 0xFFF6 gives -10, where LOWORD alone
// gives 65526.
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))

// Red takes the lowest byte: RGB(0x11, 0x22, 0x33) is 0x00332211. The BYTE casts cut larger
// values, so 256 becomes 0.
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(rgb) (LOBYTE(rgb))
#define GetGValue(rgb) (LOBYTE(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) (LOBYTE((rgb) >> 16))

// Valid for real arrays only. Given a WCHAR pointer it compiles and yields 8 / 2 = 4, whatever the
// buffer's length.
#define ARRAYSIZE(a) (sizeof(a) / sizeof((a)[0]))
#define _countof(a) (sizeof(a) / sizeof((a)[0]))
