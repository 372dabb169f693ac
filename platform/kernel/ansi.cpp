// ANSI forms of kernel functions: they call the wide forms and convert through the ANSI code page.
#include <windows.h>

#include <cstring>
#include <string>

#include <winplat/codepage.hpp>

namespace {

// The longest prefix of `s` of at most `max` bytes that does not end inside a double-byte character.
size_t WholeChars(const std::string& s, size_t max, UINT codePage) {
    // Walks from the start because a trail byte cannot be told from a single-byte character by
    // looking at it alone. With code page 932, bytes 41 81 40 and max 2, it takes the 41, then the
    // pair would reach 3, so the result is 1.
    size_t i = 0;
    while (i < s.size()) {
        // A lead byte that ends the string counts as one byte, so the walk never steps past the
        // end.
        size_t step = (IsDBCSLeadByteEx(codePage, static_cast<BYTE>(s[i])) && i + 1 < s.size()) ? 2 : 1;
        if (i + step > max)
            break;
        i += step;
    }
    return i;
}

// Converts an ANSI argument; returns false (with ERROR_INVALID_PARAMETER) when it cannot be converted.
bool Widen(LPCSTR s, std::u16string& out) {
    // `s` must not be null here; callers deal with null before they call.
    if (!*s) {
        out.clear();
        return true;
    }
    // A length of -1 makes the count include the NUL: "abc" gives n = 4, and the final resize
    // drops the terminator to leave 3 characters.
    int n = MultiByteToWideChar(CP_ACP, 0, s, -1, nullptr, 0);
    if (n <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    out.assign(static_cast<size_t>(n), u'\0');
    MultiByteToWideChar(CP_ACP, 0, s, -1, out.data(), n);
    out.resize(static_cast<size_t>(n - 1));
    return true;
}

} // namespace

extern "C" {

DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
    // Read the whole wide path first, growing the buffer until it fits.
    std::u16string wide(MAX_PATH, u'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(hModule, wide.data(), static_cast<DWORD>(wide.size()));
        if (n == 0)
            return 0; // the wide form has set the error
        // A result equal to the buffer size means the path was cut, so only a smaller one is
        // accepted. The buffer doubles from 260 up to 66560 characters before the call gives up.
        if (n < wide.size()) {
            wide.resize(n);
            break;
        }
        if (wide.size() >= 0x10000) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        wide.assign(wide.size() * 2, u'\0');
    }
    // A zero size must be turned away before the truncation branch, where nSize - 1 would wrap
    // around.
    if (!lpFilename || nSize == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::string path = winplat::WideToAnsi(wide);
    // Equal sizes leave no room for the NUL. A 10-byte single-byte path with nSize 10 is stored as
    // 9 bytes and a NUL, and the return value nSize signals the cut, even when WholeChars kept
    // fewer bytes.
    if (path.size() >= nSize) {
        size_t n = WholeChars(path, nSize - 1, CP_ACP);
        std::memcpy(lpFilename, path.data(), n);
        lpFilename[n] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return nSize;
    }
    std::memcpy(lpFilename, path.data(), path.size() + 1);
    return static_cast<DWORD>(path.size());
}

HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName) {
    if (!lpLibFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::u16string name;
    if (!Widen(lpLibFileName, name))
        return nullptr;
    return LoadLibraryW(name.c_str());
}

HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) {
    // Null asks for the process image, so it goes straight to the wide form; Widen would
    // dereference it.
    if (!lpModuleName)
        return GetModuleHandleW(nullptr);
    std::u16string name;
    if (!Widen(lpModuleName, name))
        return nullptr;
    return GetModuleHandleW(name.c_str());
}

BOOL WINAPI GetUserNameA(LPSTR lpBuffer, LPDWORD pcbBuffer) {
    if (!pcbBuffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    WCHAR wide[UNLEN + 1];
    DWORD size = UNLEN + 1;
    if (!GetUserNameW(wide, &size))
        return FALSE;
    // GetUserNameW counts the NUL in the size it returns, hence size - 1.
    std::string name = winplat::WideToAnsi(std::u16string_view(wide, size - 1));
    DWORD needed = static_cast<DWORD>(name.size() + 1);
    if (!lpBuffer || *pcbBuffer < needed) {
        *pcbBuffer = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(lpBuffer, name.c_str(), needed);
    *pcbBuffer = needed;
    return TRUE;
}

BOOL WINAPI GetComputerNameA(LPSTR lpBuffer, LPDWORD nSize) {
    if (!nSize) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    WCHAR wide[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(wide, &size))
        return FALSE;
    // Unlike GetUserNameW, GetComputerNameW returns a size without the NUL, so nothing is
    // subtracted.
    std::string name = winplat::WideToAnsi(std::u16string_view(wide, size));
    // The size reported on failure includes the NUL, the one on success does not: "PC01" asks for
    // 5 and then reports 4.
    if (!lpBuffer || *nSize < name.size() + 1) {
        *nSize = static_cast<DWORD>(name.size() + 1);
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return FALSE;
    }
    std::memcpy(lpBuffer, name.c_str(), name.size() + 1);
    *nSize = static_cast<DWORD>(name.size());
    return TRUE;
}

int WINAPI GetLocaleInfoA(LCID Locale, LCTYPE LCType, LPSTR lpLCData, int cchData) {
    if (cchData < 0 || (cchData > 0 && !lpLCData)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The flag only affects the conversion to ANSI, so the wide calls go without it; the untouched
    // LCType is tested again below.
    LCTYPE type = LCType & ~static_cast<LCTYPE>(LOCALE_USE_CP_ACP);
    // Numbers are returned as a raw DWORD without text conversion. The wide form counts its buffer
    // in WCHARs (2), this one in bytes (4).
    if (type & LOCALE_RETURN_NUMBER) {
        DWORD value = 0;
        if (GetLocaleInfoW(Locale, type, reinterpret_cast<LPWSTR>(&value), sizeof(DWORD) / sizeof(WCHAR)) ==
            0)
            return 0;
        if (cchData == 0)
            return sizeof(DWORD);
        if (cchData < static_cast<int>(sizeof(DWORD))) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        std::memcpy(lpLCData, &value, sizeof value);
        return sizeof(DWORD);
    }
    int n = GetLocaleInfoW(Locale, type, nullptr, 0);
    if (n <= 0)
        return 0;
    std::u16string wide(static_cast<size_t>(n), u'\0');
    n = GetLocaleInfoW(Locale, type, wide.data(), n);
    if (n <= 0)
        return 0;
    wide.resize(static_cast<size_t>(n - 1));
    // The text is converted with the locale's own ANSI code page unless LOCALE_USE_CP_ACP asks for the
    // system's.
    UINT codePage = CP_ACP;
    // CP_ACP stays in force when the lookup fails or IsValidCodePage rejects the locale's code
    // page.
    DWORD localeCodePage = 0;
    if (!(LCType & LOCALE_USE_CP_ACP) &&
        GetLocaleInfoW(Locale, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                       reinterpret_cast<LPWSTR>(&localeCodePage), sizeof(DWORD) / sizeof(WCHAR)) != 0 &&
        IsValidCodePage(localeCodePage))
        codePage = localeCodePage;
    std::string text = winplat::WideToAnsi(wide, codePage);
    // The size is known only after conversion, since one wide character may take several bytes; a
    // size query therefore converts too.
    int needed = static_cast<int>(text.size() + 1);
    if (cchData == 0)
        return needed;
    if (cchData < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(lpLCData, text.c_str(), text.size() + 1);
    return needed;
}

} // extern "C"
