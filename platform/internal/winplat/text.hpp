// Conversions between the layer's UTF-16 and the host's UTF-8, used inside the layer.
#pragma once

#include <string>
#include <string_view>

#include <windef.h>

namespace winplat {

// Lone surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view s);
// Invalid sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view s);

inline std::u16string_view View(LPCWSTR s) {
    return s ? std::u16string_view(s) : std::u16string_view();
}

// ASCII-and-Latin case folding used for names that Windows compares without regard to case.
char16_t FoldCase(char16_t c);
bool EqualsNoCase(std::u16string_view a, std::u16string_view b);
bool EqualsNoCaseUtf8(std::string_view a, std::string_view b);

// Copies text into a caller's buffer of `size` characters with the usual Windows rule: at most size-1
// characters and the NUL. Returns the characters copied (without the NUL).
size_t CopyOut(std::u16string_view text, LPWSTR buffer, size_t size);

} // namespace winplat
