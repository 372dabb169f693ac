// UTF-8 and UTF-16 conversions and case folding inside the layer.
#include <winplat/text.hpp>

namespace winplat {

// Converts text between UTF-8 and UTF-16 and compares it without regard to case. Both converters
// decode one code point at a time and put U+FFFD in place of malformed input, so a conversion
// never fails. The UTF-8 comparison goes through UTF-16, where both sides are folded unit by unit
// with simple one-to-one mappings. CopyOut moves a result into a caller's fixed-size buffer.
std::string Utf16ToUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            // A valid pair carries 10 bits in each half: D83D DE00 gives 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600. The extra increment skips the low half, which would otherwise be
            // read again as a lone surrogate.
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        auto b = static_cast<unsigned char>(s[i]);
        uint32_t c = 0xFFFD;
        size_t len = 1;
        if (b < 0x80) {
            c = b;
        } else if (b >= 0xC2 && b <= 0xF4) {
            size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
            // The shift keeps just the payload bits of the lead byte: mask 0x1F for two bytes,
            // 0x0F for three, 0x07 for four.
            uint32_t v = b & (0xFF >> (need + 1));
            size_t k = 1;
            for (; k < need && i + k < s.size(); ++k) {
                auto t = static_cast<unsigned char>(s[i + k]);
                if ((t & 0xC0) != 0x80)
                    break;
                v = (v << 6) | (t & 0x3F);
            }
            if (k == need) {
                // Overlong forms, surrogates and values above 0x10FFFF leave c at U+FFFD, yet the
                // whole sequence is consumed, so E0 80 80 yields one replacement.
                bool overlong = (need == 3 && v < 0x800) || (need == 4 && v < 0x10000);
                bool surrogate = v >= 0xD800 && v <= 0xDFFF;
                if (!overlong && !surrogate && v <= 0x10FFFF)
                    c = v;
                len = need;
            } else {
                // A cut-off sequence consumes the bytes accepted so far; E2 82 41 gives one U+FFFD
                // and then 'A'.
                len = k;
            }
        }
        i += len;
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

char16_t FoldCase(char16_t c) {
    if (c >= u'a' && c <= u'z')
        return static_cast<char16_t>(c - 32);
    // Latin-1 letters, except the multiplication/division signs and ÿ.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return static_cast<char16_t>(c - 32);
    // Full-width Latin letters.
    if (c >= 0xFF41 && c <= 0xFF5A)
        return static_cast<char16_t>(c - 32);
    // Greek and Cyrillic basic blocks.
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2)
        return static_cast<char16_t>(c - 32);
    if (c >= 0x430 && c <= 0x44F)
        return static_cast<char16_t>(c - 32);
    if (c >= 0x450 && c <= 0x45F)
        return static_cast<char16_t>(c - 80);
    return c;
}

// Folding keeps the length, so unequal sizes settle the result early. Surrogates are not folded,
// so characters above U+FFFF must match exactly.
bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldCase(a[i]) != FoldCase(b[i]))
            return false;
    return true;
}

bool EqualsNoCaseUtf8(std::string_view a, std::string_view b) {
    if (a == b)
        return true;
    return EqualsNoCase(Utf8ToUtf16(a), Utf8ToUtf16(b));
}

size_t CopyOut(std::u16string_view text, LPWSTR buffer, size_t size) {
    if (!buffer || size == 0)
        return 0;
    // One unit is kept for the terminator: size 4 with "abcdef" stores "abc" and returns 3.
    // Truncation may split a surrogate pair.
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    text.copy(buffer, n);
    buffer[n] = 0;
    return n;
}

} // namespace winplat
