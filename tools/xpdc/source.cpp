/*
 * Compiles source text into the binary file image and quotes texts back into source form. Parse
 * splits each line with Tokenize and collects sections; BuildRecord turns a statement into
 * zero-filled record bytes, with ApplyValue storing inline values at once and queuing pooled texts
 * as refs, because their file offsets are not known yet. Write then lays out the sections in
 * order, places records before their texts and patches the offsets. Parse does the checking and
 * reports into Diagnostics, so Write expects a Source that Parse accepted. QuoteBytes, QuoteUnits
 * and KeyToken produce text that Tokenize and Decode read back to the same value.
 */
#include "source.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <set>

namespace xpdc {
namespace {

// Stores the low byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01. The
// four bytes at the given position must already exist, because this does not grow the vector.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Parses a whole string as decimal or 0x hexadecimal, with an optional minus sign. A negative
// number comes back as 64-bit two's complement, so its low bytes can be stored directly: -2 in a
// U16 field is FE FF. lo bounds only negative input and hi only the rest; out is written on
// success alone.
bool ParseInt(const std::string& s, int64_t lo, uint64_t hi, uint64_t& out) {
    if (s.empty())
        return false;
    bool neg = s[0] == '-';
    std::string digits = neg ? s.substr(1) : s;
    int base = 10;
    // A bare "0x" is too short for this branch, is then read as decimal, stops at the x and is
    // rejected below.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits = digits.substr(2);
    }
    if (digits.empty())
        return false;
    uint64_t v = 0;
    auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, base);
    // Both tests are needed: ec reports overflow or no digits at all, and the pointer test catches
    // trailing characters, as in "12a". A second sign fails as well, since from_chars takes no
    // minus for an unsigned type.
    if (ec != std::errc() || p != digits.data() + digits.size())
        return false;
    if (neg) {
        // Computes the magnitude of lo without negating it directly, which would overflow for
        // INT64_MIN. For lo = -128 it gives 127 + 1 = 128, so -128 passes and -129 does not.
        if (lo >= 0 || v > static_cast<uint64_t>(-(lo + 1)) + 1)
            return false;
        out = static_cast<uint64_t>(0) - v;
        return true;
    }
    if (v > hi)
        return false;
    out = v;
    return true;
}

// Returns -1 for anything but a hexadecimal digit, so callers have to test the sign before they
// combine digits.
int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Decodes a quoted string's content into code units: bytes (wide false) or UTF-16 (wide true).
bool Decode(const std::string& raw, bool wide, std::string& bytes, std::u16string& units,
            std::string& error) {
    auto putCode = [&](uint32_t cp, bool escapedUnit) -> bool {
        // Pooled and inline texts end at a NUL in the file, so one inside a text would cut it
        // short for a reader.
        if (cp == 0) {
            error = "a text cannot hold a NUL character";
            return false;
        }
        if (!wide) {
            // A character such as U+00E9 would fit into a byte, but its byte depends on the code
            // page, so the source has to name the byte itself as \xE9.
            if (cp > 0xFF || (!escapedUnit && cp > 0x7F)) {
                error =
                    "this field holds bytes of the ANSI code page: write characters beyond ASCII as \\xHH";
                return false;
            }
            bytes.push_back(static_cast<char>(cp));
            return true;
        }
        // Code points beyond 0xFFFF become a surrogate pair. For U+1F600 the remainder is 0xF600;
        // its upper ten bits are 0x3D and its lower ten 0x200, giving D83D DE00.
        if (escapedUnit || cp < 0x10000) {
            units.push_back(static_cast<char16_t>(cp));
        } else {
            cp -= 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        }
        return true;
    };
    for (size_t i = 0; i < raw.size();) {
        unsigned char c = static_cast<unsigned char>(raw[i]);
        if (c == '\\') {
            if (i + 1 >= raw.size()) {
                error = "a text ends in a lone backslash";
                return false;
            }
            char e = raw[i + 1];
            i += 2;
            switch (e) {
            case '\\':
                if (!putCode('\\', false))
                    return false;
                break;
            case '"':
                if (!putCode('"', false))
                    return false;
                break;
            case 'n':
                if (!putCode('\n', false))
                    return false;
                break;
            case 'r':
                if (!putCode('\r', false))
                    return false;
                break;
            case 't':
                if (!putCode('\t', false))
                    return false;
                break;
            case 'x': {
                // i already stands behind the x. The length test has to come first, because the
                // two digit tests read raw[i] and raw[i + 1].
                if (i + 2 > raw.size() || HexValue(raw[i]) < 0 || HexValue(raw[i + 1]) < 0) {
                    error = "\\x takes two hexadecimal digits";
                    return false;
                }
                uint32_t v = static_cast<uint32_t>(HexValue(raw[i]) * 16 + HexValue(raw[i + 1]));
                i += 2;
                if (!putCode(v, true))
                    return false;
                break;
            }
            case 'u': {
                // The distance from the opening to the closing brace is one more than the number
                // of digits, so the limit of 7 admits six digits, enough for 10FFFF and too few to
                // overflow v.
                size_t close = raw.find('}', i);
                if (i >= raw.size() || raw[i] != '{' || close == std::string::npos || close == i + 1 ||
                    close - i > 7) {
                    error = "\\u takes a code point in braces, as \\u{3042}";
                    return false;
                }
                uint32_t v = 0;
                for (size_t k = i + 1; k < close; k++) {
                    int h = HexValue(raw[k]);
                    if (h < 0) {
                        error = "\\u takes a code point in braces, as \\u{3042}";
                        return false;
                    }
                    v = v * 16 + static_cast<uint32_t>(h);
                }
                i = close + 1;
                if (v > 0x10FFFF) {
                    error = "code point beyond U+10FFFF";
                    return false;
                }
                // A lone surrogate is let through as a single unit, because UTF-16 text in a
                // compiled file can hold one and QuoteUnits writes it in just this form.
                bool surrogate = v >= 0xD800 && v <= 0xDFFF;
                if (!wide && v > 0x7F) {
                    error = "this field holds bytes of the ANSI code page: write characters beyond ASCII as "
                            "\\xHH";
                    return false;
                }
                if (!putCode(v, surrogate))
                    return false;
                break;
            }
            default:
                error = std::string("unknown escape \\") + e;
                return false;
            }
            continue;
        }
        // UTF-8 sequence
        uint32_t cp = c;
        int extra = 0;
        // The lead byte tells how many continuation bytes follow, and its remaining low bits start
        // the code point. Values from 0xF8 up are no lead bytes in UTF-8.
        if (c >= 0xF8) {
            error = "the source is not valid UTF-8";
            return false;
        } else if (c >= 0xF0) {
            cp = c & 0x07;
            extra = 3;
        } else if (c >= 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else if (c >= 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        } else if (c >= 0x80 || c >= 0xF8) {
            // Bytes 0x80 to 0xBF only continue a sequence, so one in lead position means the text
            // is broken.
            error = "the source is not valid UTF-8";
            return false;
        }
        // The last continuation byte sits at i + extra, which must still be inside the text; a
        // text that ends after E3 81 is refused here before the loop reads past it.
        if (i + static_cast<size_t>(extra) >= raw.size() && extra > 0) {
            error = "the source is not valid UTF-8";
            return false;
        }
        // Each continuation byte adds six bits. E3 81 82 starts with 3, becomes 0xC1 after 81 and
        // 0x3042 after 82.
        for (int k = 1; k <= extra; k++) {
            unsigned char cc = static_cast<unsigned char>(raw[i + k]);
            if ((cc & 0xC0) != 0x80) {
                error = "the source is not valid UTF-8";
                return false;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        i += 1 + extra;
        if (!putCode(cp, false))
            return false;
    }
    return true;
}

// Looks a field up by its exact name and returns a pointer into the kind's table, or null. Field
// names are case-sensitive, unlike section names.
const FieldDef* FindField(const KindInfo& info, std::string_view name) {
    for (const FieldDef& f : info.fields) {
        if (f.name == name)
            return &f;
    }
    return nullptr;
}

bool IsRefField(const FieldDef& f) {
    return f.type == FieldType::KeyRef || f.type == FieldType::TextRef;
}

// Byte ranges that the compiler computes (offset words of texts and chains): raw fields stay off them.
bool OverlapsComputed(const KindInfo& info, uint32_t at, uint32_t size) {
    // Compares half-open ranges. With a text offset at 8 to 11, a raw u16@10 overlaps because 10 <
    // 12 and 8 < 12, while u32@12 only touches the end and is allowed.
    auto overlaps = [&](uint32_t a, uint32_t n) { return at < a + n && a < at + size; };
    for (const FieldDef& f : info.fields) {
        if (IsRefField(f) && overlaps(f.offset, 4))
            return true;
    }
    // Entries records keep the offset of the next record in this word. It is not in the field
    // table because Write fills it in, so it needs a test of its own.
    if (info.kind == Kind::Entries && overlaps(12, 4))
        return true;
    return false;
}

// Stores one token in a record according to the field's type. Inline types write into rec.bytes,
// which must already have recordSize bytes; KeyRef and TextRef only queue a Ref, and their offset
// word stays zero until Write places the text. On failure error is set and the record may be
// partly changed, so the caller must not use it.
bool ApplyValue(const FieldDef& f, uint32_t recordSize, const Token& tok, Rec& rec, std::string& error) {
    std::vector<uint8_t>& b = rec.bytes;
    // Has to succeed before bytes at the field's offset are touched. RawField limits offsets to
    // 0xFFFFFF and widths to 0xFFFF, so this sum stays within 32 bits.
    auto fits = [&](uint32_t size) {
        if (f.offset + size > recordSize) {
            error = "field '" + std::string(f.name) + "' lies beyond the record of " +
                    std::to_string(recordSize) + " bytes";
            return false;
        }
        return true;
    };
    std::string bytes;
    std::u16string units;
    switch (f.type) {
    case FieldType::U32:
    case FieldType::U16:
    case FieldType::U8:
    case FieldType::U64: {
        uint32_t size = f.type == FieldType::U32   ? 4
                        : f.type == FieldType::U16 ? 2
                        : f.type == FieldType::U8  ? 1
                                                   : 8;
        // The range covers signed and unsigned readings of the same width: a U8 takes -128 to 255,
        // and both -1 and 255 store FF. U64 names its limits directly because a shift by 64 bits
        // is undefined.
        int64_t lo = f.type == FieldType::U64 ? INT64_MIN : -(int64_t(1) << (size * 8 - 1));
        uint64_t hi = f.type == FieldType::U64 ? UINT64_MAX : (uint64_t(1) << (size * 8)) - 1;
        uint64_t v = 0;
        if (tok.quoted || !ParseInt(tok.text, lo, hi, v)) {
            error = "'" + std::string(f.name) + "' takes a number of " + std::to_string(size * 8) +
                    " bits, not '" + tok.text + "'";
            return false;
        }
        if (!fits(size))
            return false;
        for (uint32_t i = 0; i < size; i++)
            b[f.offset + i] = static_cast<uint8_t>(v >> (8 * i));
        return true;
    }
    case FieldType::Chars:
    case FieldType::KeyRef: {
        // An unquoted - means that the text is absent: inline bytes become zero and a queued text
        // is dropped, which leaves its offset word at 0. A quoted "-" is an ordinary one-character
        // text.
        if (!tok.quoted && tok.text == "-") {
            if (f.type == FieldType::Chars && !fits(f.width))
                return false;
            if (f.type == FieldType::Chars)
                std::fill(b.begin() + f.offset, b.begin() + f.offset + f.width, 0);
            rec.refs.erase(std::remove_if(rec.refs.begin(), rec.refs.end(),
                                          [&](const Ref& r) { return r.at == f.offset; }),
                           rec.refs.end());
            // Without a key the record takes no part in the duplicate check and cannot be named by
            // a default statement.
            if (f.name == "key")
                rec.key.reset();
            return true;
        }
        if (!Decode(tok.text, false, bytes, units, error))
            return false;
        if (f.type == FieldType::Chars) {
            if (!fits(f.width))
                return false;
            // One byte is kept for the closing NUL, so a field of 32 bytes holds at most 31.
            if (bytes.size() > f.width - 1) {
                error = "text too long for its field '" + std::string(f.name) +
                        "': " + std::to_string(bytes.size()) + " bytes, at most " +
                        std::to_string(f.width - 1);
                return false;
            }
            // Clearing the whole width first keeps the tail of an earlier, longer value from
            // showing behind a shorter one when a line writes the same bytes twice.
            std::fill(b.begin() + f.offset, b.begin() + f.offset + f.width, 0);
            std::memcpy(b.data() + f.offset, bytes.data(), bytes.size());
        } else {
            if (!fits(4))
                return false;
            rec.refs.push_back({f.offset, false, bytes, {}});
        }
        // The key is kept beside the bytes because Parse needs it for duplicates, defaults and the
        // length limit. Raw fields have an empty name, so chars@0:32 fills the bytes without
        // setting the key.
        if (f.name == "key")
            rec.key = bytes;
        return true;
    }
    case FieldType::TextRef: {
        if (!fits(4))
            return false;
        // Drops a text queued earlier for the same word, so the last value on the line counts;
        // with a bare - nothing is queued again and the offset stays 0.
        rec.refs.erase(
            std::remove_if(rec.refs.begin(), rec.refs.end(), [&](const Ref& r) { return r.at == f.offset; }),
            rec.refs.end());
        if (!tok.quoted && tok.text == "-")
            return true;
        if (!Decode(tok.text, true, bytes, units, error))
            return false;
        rec.refs.push_back({f.offset, true, {}, units});
        return true;
    }
    case FieldType::WChars: {
        if (!Decode(tok.text, true, bytes, units, error))
            return false;
        if (!fits(f.width * 2))
            return false;
        // The width counts UTF-16 units with the closing NUL, so a character stored as a surrogate
        // pair uses up two of them.
        if (units.size() > f.width - 1) {
            error = "text too long for its field: " + std::to_string(units.size()) + " characters, at most " +
                    std::to_string(f.width - 1);
            return false;
        }
        std::fill(b.begin() + f.offset, b.begin() + f.offset + f.width * 2, 0);
        for (size_t i = 0; i < units.size(); i++) {
            b[f.offset + 2 * i] = static_cast<uint8_t>(units[i]);
            b[f.offset + 2 * i + 1] = static_cast<uint8_t>(units[i] >> 8);
        }
        return true;
    }
    case FieldType::Bytes: {
        const std::string& hex = tok.text;
        if (hex.size() % 2 != 0) {
            error = "bytes take pairs of hexadecimal digits";
            return false;
        }
        // The text itself sets the length: bytes@16=0AFF writes 0A at 16 and FF at 17. RawSize
        // does the same division for the overlap test.
        uint32_t n = static_cast<uint32_t>(hex.size() / 2);
        if (!fits(n))
            return false;
        for (uint32_t i = 0; i < n; i++) {
            int h = HexValue(hex[2 * i]), l = HexValue(hex[2 * i + 1]);
            if (h < 0 || l < 0) {
                error = "bytes take pairs of hexadecimal digits";
                return false;
            }
            b[f.offset + i] = static_cast<uint8_t>(h * 16 + l);
        }
        return true;
    }
    case FieldType::Numbers: {
        std::vector<uint32_t> values;
        std::string cur;
        // The added blank ends the last number, so the loop needs no separate step after it.
        // Blanks, tabs and commas separate alike: "10,20 30" gives three values.
        std::string list = tok.text + " ";
        for (char c : list) {
            if (c == ' ' || c == ',' || c == '\t') {
                if (!cur.empty()) {
                    uint64_t v = 0;
                    if (!ParseInt(cur, INT32_MIN, UINT32_MAX, v)) {
                        error = "'" + std::string(f.name) + "' takes numbers, not '" + cur + "'";
                        return false;
                    }
                    values.push_back(static_cast<uint32_t>(v));
                    cur.clear();
                }
            } else {
                cur += c;
            }
        }
        if (values.size() > f.width) {
            error = "'" + std::string(f.name) + "' takes at most " + std::to_string(f.width) + " numbers";
            return false;
        }
        // The whole run has to fit even when fewer numbers are given, since the unused rest is
        // cleared too.
        if (!fits(f.width * 4))
            return false;
        std::fill(b.begin() + f.offset, b.begin() + f.offset + f.width * 4, 0);
        for (size_t i = 0; i < values.size(); i++)
            Put32(b, f.offset + 4 * i, values[i]);
        // Marks the list as present, even when it is empty, so a reader can tell a list of zeros
        // from one that was not given.
        if (f.flag >= 0)
            Put32(b, static_cast<size_t>(f.flag), 1);
        return true;
    }
    }
    return false;
}

// A raw field: type@offset[:width].
bool RawField(const std::string& name, FieldDef& f, std::string& error) {
    // The result tells whether the name has the raw form, not whether it is valid. False means
    // there is no @ and the name is an ordinary field; true may come with a message in error,
    // which the caller has to test before using f.
    size_t at = name.find('@');
    if (at == std::string::npos)
        return false;
    std::string type = name.substr(0, at);
    std::string rest = name.substr(at + 1);
    std::string width;
    size_t colon = rest.find(':');
    // For chars@16:128 this leaves chars as the type, 16 as the offset and 128 as the width.
    if (colon != std::string::npos) {
        width = rest.substr(colon + 1);
        rest = rest.substr(0, colon);
    }
    uint64_t off = 0, w = 0;
    if (!ParseInt(rest, 0, 0xFFFFFF, off)) {
        error = "bad offset in '" + name + "'";
        return true;
    }
    f.offset = static_cast<uint32_t>(off);
    // With an empty name ApplyValue cannot take the field for the key, but its messages show ''
    // instead of a name, which BuildRecord corrects for the one about the record's end.
    f.name = "";
    if (type == "u32" || type == "i32")
        f.type = FieldType::U32;
    else if (type == "u16")
        f.type = FieldType::U16;
    else if (type == "u8")
        f.type = FieldType::U8;
    else if (type == "u64")
        f.type = FieldType::U64;
    else if (type == "bytes")
        f.type = FieldType::Bytes;
    else if (type == "chars" || type == "wchars") {
        f.type = type == "chars" ? FieldType::Chars : FieldType::WChars;
        // ParseInt applies its lower bound to negative numbers only, so a width of 0 has to be
        // refused here. ApplyValue subtracts 1 from the width for the NUL and would wrap around on
        // 0.
        if (!ParseInt(width, 1, 0xFFFF, w) || w == 0) {
            error = "'" + name + "' needs a width, as chars@16:128";
            return true;
        }
        f.width = static_cast<uint32_t>(w);
    } else {
        error = "unknown field type '" + type + "' (u8, u16, u32, i32, u64, chars, wchars, bytes)";
        return true;
    }
    if (f.type != FieldType::Chars && f.type != FieldType::WChars && !width.empty()) {
        error = "'" + name + "' takes no width";
        return true;
    }
    return true;
}

// Gives the number of bytes that ApplyValue will write for a raw field, so that the overlap test
// sees the same range. A type added to one of the two needs its size in the other.
uint32_t RawSize(const FieldDef& f, const Token& tok) {
    switch (f.type) {
    case FieldType::U32:
        return 4;
    case FieldType::U16:
        return 2;
    case FieldType::U8:
        return 1;
    case FieldType::U64:
        return 8;
    case FieldType::Chars:
        return f.width;
    case FieldType::WChars:
        return f.width * 2;
    case FieldType::Bytes:
        return static_cast<uint32_t>(tok.text.size() / 2);
    default:
        return 4;
    }
}

} // namespace

// Makes the file-local Decode available to other files. The result is appended to bytes when wide
// is false and to units when it is true, so callers pass empty ones.
bool DecodeText(const std::string& raw, bool wide, std::string& bytes, std::u16string& units,
                std::string& error) {
    return Decode(raw, wide, bytes, units, error);
}

// Only collects the message, with file and line in front; it does not stop anything, so each
// caller decides whether it can go on.
void Diagnostics::Error(int line, const std::string& message) {
    messages.push_back(file + ":" + std::to_string(line) + ": error: " + message);
}

// Splits a line into bare words, quoted texts and name=value tokens. Escapes stay undecoded,
// because only the field that later takes the token decides between bytes and UTF-16. For entry A4
// "A4 sheet" id=9 it yields two bare words, a quoted text and an attribute named id with the text
// 9. A false result leaves tokens incomplete.
bool Tokenize(const std::string& line, std::vector<Token>& tokens, std::string& error) {
    tokens.clear();
    size_t i = 0;
    auto readQuoted = [&](std::string& out) -> bool {
        // line[i] == '"'
        i++;
        while (i < line.size() && line[i] != '"') {
            if (line[i] == '\\' && i + 1 < line.size()) {
                out += line[i];
                out += line[i + 1];
                i += 2;
                continue;
            }
            out += line[i++];
        }
        if (i >= line.size()) {
            error = "a quoted text is not closed";
            return false;
        }
        i++;
        return true;
    };
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            i++;
            continue;
        }
        // A # starts a comment only where a token could begin; inside a word, as in a#b, it
        // belongs to the word.
        if (c == '#')
            break;
        Token tok;
        if (c == '"') {
            tok.quoted = true;
            if (!readQuoted(tok.text))
                return false;
        } else {
            std::string word;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '"')
                word += line[i++];
            size_t eq = word.find('=');
            // A leading = leaves no name in front of it, so such a word stays a plain one.
            if (eq != std::string::npos && eq > 0) {
                tok.attr = true;
                tok.name = word.substr(0, eq);
                tok.text = word.substr(eq + 1);
                // The word loop stops at a quote, so name="a b" arrives here as name= with the
                // quote next in line. The quoted flag later separates name="-" from name=-.
                if (tok.text.empty() && i < line.size() && line[i] == '"') {
                    tok.quoted = true;
                    if (!readQuoted(tok.text))
                        return false;
                }
            } else {
                tok.text = word;
            }
        }
        // Catches text glued to a closing quote, as in "a"b, and a quote in the middle of a word,
        // as in ab"c", instead of silently splitting them into two tokens.
        if (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
            error = "put a blank between '" + (tok.attr ? tok.name + "=" : std::string()) + tok.text +
                    "' and what follows";
            return false;
        }
        tokens.push_back(tok);
    }
    return true;
}

// Fills rec from the arguments of one statement, starting from zeroes, so fields that are not
// mentioned read as 0. Tokens are applied from left to right and later ones overwrite earlier
// ones. Kinds written with 'values' pass positionalAllowed as false, because they have no key or
// text to take by position. It stops at the first error.
bool BuildRecord(const KindInfo& info, uint32_t recordSize, const std::vector<Token>& tokens, Rec& rec,
                 std::string& error, bool positionalAllowed) {
    rec.bytes.assign(recordSize, 0);
    size_t positional = 0;
    for (const Token& tok : tokens) {
        if (!tok.attr) {
            if (!positionalAllowed) {
                error = "unexpected '" + tok.text + "'";
                return false;
            }
            const FieldDef* f = nullptr;
            // The first plain token is the key and the second the text, or the value in kinds that
            // have no text field, so pair NAME "x" needs no field names. A third one finds no
            // field and is refused.
            if (positional == 0)
                f = FindField(info, "key");
            else if (positional == 1)
                f = FindField(info, "text") ? FindField(info, "text") : FindField(info, "value");
            if (f == nullptr) {
                error = "unexpected '" + tok.text + "': this record takes its values as name=value";
                return false;
            }
            // Requiring quotes here exposes a key with a blank that was left unquoted, since its
            // second half would otherwise become the text. A bare - is still allowed, meaning no
            // text.
            if (positional == 1 && !tok.quoted && tok.text != "-") {
                error = "write the " + std::string(f->name) + " in double quotes";
                return false;
            }
            positional++;
            if (!ApplyValue(*f, recordSize, tok, rec, error))
                return false;
            continue;
        }
        FieldDef raw{"", FieldType::U32, 0};
        std::string rawError;
        if (RawField(tok.name, raw, rawError)) {
            if (!rawError.empty()) {
                error = rawError;
                return false;
            }
            // Write stores offsets into these words after the record is placed, so a raw value
            // there would be lost or would hide a missing text.
            if (OverlapsComputed(info, raw.offset, RawSize(raw, tok))) {
                error = "'" + tok.name + "' overlaps an offset that the compiler computes";
                return false;
            }
            if (!ApplyValue(raw, recordSize, tok, rec, error)) {
                // Recognises ApplyValue's message by its wording and replaces it with one that
                // names the token as written. The two strings have to be changed together.
                if (error.find("lies beyond") != std::string::npos)
                    error = "'" + tok.name + "' lies beyond the record of " + std::to_string(recordSize) +
                            " bytes";
                return false;
            }
            continue;
        }
        const FieldDef* f = FindField(info, tok.name);
        if (f == nullptr) {
            // Lists the field names of the kind in the message; kinds without named fields, such
            // as plainrecord, leave the list out.
            std::string names;
            for (const FieldDef& d : info.fields)
                names += (names.empty() ? "" : ", ") + std::string(d.name);
            error = "unknown field '" + tok.name + "'" + (names.empty() ? "" : " (fields: " + names + ")");
            return false;
        }
        if (!ApplyValue(*f, recordSize, tok, rec, error))
            return false;
    }
    return true;
}

// Reads the source line by line into a fresh Source and reports each faulty line before going on
// with the next, so one run shows many errors. Only a missing layout line ends it early. On false
// the Source may hold partial sections and must not be passed to Write.
bool Parse(const std::string& text, Source& source, Diagnostics& diag) {
    source = Source();
    bool haveLayout = false;
    // Points to the section that statements belong to. It is null after a section line that
    // failed, so the body of that section is skipped instead of producing follow-up errors.
    Section* sec = nullptr;
    Rec* group = nullptr;
    int lineNo = 0;
    size_t pos = 0;
    std::set<std::string> sectionNames;
    // The <= lets a last line without a newline be read, and an empty source still gets one pass.
    // At the end pos becomes size + 1, which leaves the loop.
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        pos = nl == std::string::npos ? text.size() + 1 : nl + 1;
        lineNo++;
        // Skips a UTF-8 byte order mark, which would otherwise become part of the first word and
        // make the layout line unrecognisable.
        if (lineNo == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0)
            line = line.substr(3);
        std::vector<Token> toks;
        std::string error;
        if (!Tokenize(line, toks, error)) {
            diag.Error(lineNo, error);
            continue;
        }
        if (toks.empty())
            continue;
        if (toks[0].attr || toks[0].quoted) {
            diag.Error(lineNo, "a statement starts with a word (xpd, section, entry, pair, ...)");
            continue;
        }
        const std::string word = toks[0].text;
        std::vector<Token> args(toks.begin() + 1, toks.end());
        // The first statement must give the layout, because section names and kinds cannot be
        // judged without it; this is why the error returns instead of continuing.
        if (!haveLayout) {
            if (word != "xpd" || args.size() != 1 ||
                (args[0].text != "description" && args[0].text != "command")) {
                diag.Error(lineNo, "the source must begin with 'xpd description' or 'xpd command'");
                return false;
            }
            source.layout = args[0].text == "command" ? Layout::Command : Layout::Description;
            haveLayout = true;
            continue;
        }
        if (word == "xpd") {
            diag.Error(lineNo, "'xpd' is given once, at the start");
            continue;
        }
        if (word == "section") {
            group = nullptr;
            if (args.empty() || args[0].attr) {
                diag.Error(lineNo, "a section needs a name");
                sec = nullptr;
                continue;
            }
            Section s;
            s.line = lineNo;
            std::string nameBytes;
            std::u16string unused;
            std::string derr;
            if (!Decode(args[0].text, false, nameBytes, unused, derr)) {
                diag.Error(lineNo, derr);
                sec = nullptr;
                continue;
            }
            s.name = nameBytes;
            // The header has 32 bytes for the name with its NUL. The section is kept despite the
            // error, so that its body is still checked.
            if (s.name.empty() || s.name.size() > 31) {
                diag.Error(lineNo, "a section name has 1 to 31 characters: '" + s.name + "'");
            }
            // The set compares exactly, so names are folded to upper case before they go in.
            std::string upper = s.name;
            for (char& c : upper)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (!sectionNames.insert(upper).second)
                diag.Error(lineNo,
                           "section '" + s.name + "' is given twice (names compare without regard to case)");
            // A kind can come from the name, from the section line or from both. Zoom alone is a
            // range section, and "section Zoom range" says the same, but "section Zoom option" is
            // refused because readers go by the name.
            std::optional<Kind> known = KnownKind(source.layout, s.name);
            std::optional<Kind> declared;
            bool bad = false;
            for (size_t i = 1; i < args.size(); i++) {
                const Token& a = args[i];
                if (!a.attr && !a.quoted && a.text == "ordered") {
                    if (source.layout == Layout::Command) {
                        diag.Error(lineNo, "'ordered' is for description files");
                        bad = true;
                    }
                    s.ordered = true;
                    continue;
                }
                if (!a.attr) {
                    const KindInfo* k = FindKind(a.text);
                    if (k == nullptr || declared) {
                        diag.Error(lineNo, declared ? "a section has one kind"
                                                    : "unknown section kind '" + a.text + "'");
                        bad = true;
                        continue;
                    }
                    declared = k->kind;
                    continue;
                }
                uint64_t v = 0;
                if (a.name == "size" || a.name == "keymax" || a.name == "textmax") {
                    if (a.quoted || !ParseInt(a.text, 1, 0xFFFFFF, v)) {
                        diag.Error(lineNo, "'" + a.name + "' takes a positive number");
                        bad = true;
                        continue;
                    }
                    // Larger text limits are silently lowered to 350, so keymax=500 acts like
                    // keymax=350; size keeps its value and is compared with the kind further down.
                    if (a.name == "size")
                        s.recordSize = static_cast<uint32_t>(v);
                    else if (a.name == "keymax")
                        s.keyMax = static_cast<uint32_t>(std::min<uint64_t>(v, 350));
                    else
                        s.textMax = static_cast<uint32_t>(std::min<uint64_t>(v, 350));
                } else if (a.name == "duplicates" && a.text == "allow") {
                    s.duplicatesAllowed = true;
                } else {
                    diag.Error(lineNo, "unknown section option '" + a.name +
                                           "' (size, keymax, textmax, duplicates=allow, ordered)");
                    bad = true;
                }
            }
            if (!declared && !known) {
                diag.Error(lineNo,
                           "the kind of section '" + s.name + "' is not known by its name: declare it");
                bad = true;
            }
            if (declared && known && *declared != *known) {
                diag.Error(lineNo, "section '" + s.name + "' is read as " + std::string(Info(*known).word) +
                                       ", not as " + std::string(Info(*declared).word));
                bad = true;
            }
            // The options are all examined before giving up, so several mistakes on one section
            // line are reported together.
            if (bad) {
                sec = nullptr;
                continue;
            }
            s.kind = declared ? *declared : *known;
            const KindInfo& info = Info(s.kind);
            if (!KindAllowed(source.layout, s.kind)) {
                diag.Error(lineNo,
                           "a " + std::string(source.layout == Layout::Command ? "command" : "description") +
                               " file has no sections of kind " + std::string(info.word));
                sec = nullptr;
                continue;
            }
            // Record and PlainRecord have no fixed size and need size=N. For the other kinds size
            // is optional, but if given it must match the table, since the field offsets rely on
            // it.
            if (info.recordSize == 0) {
                if (s.recordSize == 0) {
                    diag.Error(lineNo, "a section of kind " + std::string(info.word) + " needs size=N");
                    sec = nullptr;
                    continue;
                }
                if (s.kind == Kind::Record && s.recordSize < 16) {
                    diag.Error(lineNo, "a record with key and text offsets has at least 16 bytes");
                    sec = nullptr;
                    continue;
                }
            } else if (s.recordSize != 0 && s.recordSize != info.recordSize) {
                diag.Error(lineNo, "records of kind " + std::string(info.word) + " have " +
                                       std::to_string(info.recordSize) + " bytes");
                sec = nullptr;
                continue;
            } else {
                s.recordSize = info.recordSize;
            }
            // The section is moved into the vector first and the pointer taken afterwards, because
            // push_back may move the existing sections and leave older pointers dangling.
            source.sections.push_back(std::move(s));
            sec = &source.sections.back();
            continue;
        }
        if (sec == nullptr) {
            if (source.sections.empty())
                diag.Error(lineNo, "'" + word + "' outside a section");
            continue; // the section line already failed
        }
        const KindInfo& info = Info(sec->kind);
        // Takes default KEY, default index=N or default -, and a later one replaces an earlier
        // one. The key is only remembered here and looked up after the last line, so the statement
        // may stand before the entry it names.
        if (word == "default") {
            if (!info.list || args.size() != 1) {
                diag.Error(lineNo,
                           info.list
                               ? "default names one entry: default KEY, default index=N or default -"
                               : "a section of kind " + std::string(info.word) + " has no default entry");
                continue;
            }
            sec->defaultLine = lineNo;
            sec->defaultKey.reset();
            sec->defaultIndex.reset();
            sec->defaultNone = false;
            uint64_t v = 0;
            if (args[0].attr && args[0].name == "index" && ParseInt(args[0].text, 0, 0xFFFFFFFF, v))
                sec->defaultIndex = static_cast<uint32_t>(v);
            else if (!args[0].attr && !args[0].quoted && args[0].text == "-")
                sec->defaultNone = true;
            else if (!args[0].attr) {
                std::string k;
                std::u16string u;
                std::string derr;
                if (!Decode(args[0].text, false, k, u, derr))
                    diag.Error(lineNo, derr);
                sec->defaultKey = k;
            } else
                diag.Error(lineNo, "default KEY, default index=N or default -");
            continue;
        }
        if (word == "group" && (sec->kind == Kind::MachineInfo || sec->kind == Kind::Commands ||
                                sec->kind == Kind::ColorCommand)) {
            Rec g;
            g.line = lineNo;
            if (args.size() != 1 || args[0].attr) {
                diag.Error(lineNo, "group NAME");
                continue;
            }
            std::string n;
            std::u16string u;
            std::string derr;
            if (!Decode(args[0].text, false, n, u, derr)) {
                diag.Error(lineNo, derr);
                continue;
            }
            if (n.size() > 31) {
                diag.Error(lineNo, "text too long for its field: a group name has at most 31 characters");
                continue;
            }
            g.key = n;
            // A group head has 40 bytes: the name in the first 32, then the item count at 32 and
            // the offset of the first item at 36, both set by Write. The limit of 31 characters
            // above leaves room for the NUL.
            g.bytes.assign(sec->kind == Kind::MachineInfo ? 40 : 40, 0);
            std::memcpy(g.bytes.data(), n.data(), n.size());
            // Group names in a Commands section are compared exactly, so Start and START may stand
            // side by side there; the other kinds ignore case.
            for (const Rec& other : sec->records) {
                bool same = sec->kind == Kind::Commands ? *other.key == n : EqualsNoCase(*other.key, n);
                if (same && !sec->duplicatesAllowed)
                    diag.Error(lineNo, "group '" + n + "' is given twice");
            }
            sec->records.push_back(std::move(g));
            // Taken after the push, as the vector may have moved. It stays valid until the next
            // group or section, because in these kinds only a group statement adds to records.
            group = &sec->records.back();
            continue;
        }
        if (word == "item" && sec->kind == Kind::Commands) {
            if (group == nullptr) {
                diag.Error(lineNo, "an item belongs to a group: write 'group NAME' first");
                continue;
            }
            if (args.size() != 2 || args[0].attr || args[1].attr || !args[1].quoted) {
                diag.Error(lineNo, "item NAME \"TEXT\"");
                continue;
            }
            Rec it;
            it.line = lineNo;
            std::string n, t;
            std::u16string u;
            std::string derr;
            if (!Decode(args[0].text, false, n, u, derr) || !Decode(args[1].text, false, t, u, derr)) {
                diag.Error(lineNo, derr);
                continue;
            }
            if (n.size() > 31) {
                diag.Error(lineNo, "text too long for its field: an item name has at most 31 characters");
                continue;
            }
            for (const Rec& other : group->items) {
                if (*other.key == n && !sec->duplicatesAllowed)
                    diag.Error(lineNo, "item '" + n + "' is given twice in group '" + *group->key + "'");
            }
            it.key = n;
            it.itemText = t;
            // An item head has 44 bytes: the name in the first 32, then text length, text offset
            // and the offset of the next item. The three words stay zero until Write knows where
            // things lie.
            it.bytes.assign(44, 0);
            std::memcpy(it.bytes.data(), n.data(), n.size());
            group->items.push_back(std::move(it));
            continue;
        }
        if (word == "item" && (sec->kind == Kind::MachineInfo || sec->kind == Kind::ColorCommand)) {
            if (group == nullptr) {
                diag.Error(lineNo, "an item belongs to a group: write 'group NAME' first");
                continue;
            }
            Rec it;
            it.line = lineNo;
            // Items of these kinds are ordinary records of the kind's fixed size, 160 bytes for
            // machineinfo and 64 for colorcommand, so they go through the common field code.
            if (!BuildRecord(info, info.recordSize, args, it, error)) {
                diag.Error(lineNo, error);
                continue;
            }
            for (const Rec& other : group->items) {
                if (other.key && it.key && EqualsNoCase(*other.key, *it.key) && !sec->duplicatesAllowed)
                    diag.Error(lineNo,
                               "item '" + *it.key + "' is given twice in group '" + *group->key + "'");
            }
            group->items.push_back(std::move(it));
            continue;
        }
        if (sec->kind == Kind::EditField) {
            // The index found here is also the position of the list in the file, since Write emits
            // the lists in array order. Reordering kEditLists would change the format.
            int list = -1;
            for (int i = 0; i < 4; i++) {
                if (word == kEditLists[i])
                    list = i;
            }
            if (list >= 0) {
                uint64_t kind = 0;
                bool okKind = false;
                const Token* textTok = nullptr;
                bool bad = false;
                for (const Token& a : args) {
                    if (a.attr && a.name == "kind" && ParseInt(a.text, 0, 0xFFFFFFFF, kind))
                        okKind = true;
                    else if (!a.attr && a.quoted && !textTok)
                        textTok = &a;
                    else
                        bad = true;
                }
                if (bad || !okKind) {
                    diag.Error(lineNo, word + " kind=N \"CHARACTERS\"");
                    continue;
                }
                // The statement replaces what an earlier one set for the same list. The characters
                // are optional: with kind=N alone the list has a count of 0 and no data.
                EditList& l = sec->lists[list];
                l.kind = static_cast<uint32_t>(kind);
                l.data.clear();
                std::string bytes;
                std::u16string units;
                if (textTok && !Decode(textTok->text, list == 2, bytes, units, error)) {
                    diag.Error(lineNo, error);
                    continue;
                }
                if (list == 2) {
                    // The list at index 2 holds UTF-16, and its count is in units rather than
                    // bytes: "ab" gives a count of 2 and 4 bytes of data. The other lists count
                    // bytes.
                    l.count = static_cast<uint32_t>(units.size());
                    for (char16_t u : units) {
                        l.data.push_back(static_cast<uint8_t>(u));
                        l.data.push_back(static_cast<uint8_t>(u >> 8));
                    }
                } else {
                    l.count = static_cast<uint32_t>(bytes.size());
                    l.data.assign(bytes.begin(), bytes.end());
                }
                continue;
            }
            if (word == "check" || word == "lengthcheck") {
                // Position i in the name list is also word i of the block that Write stores, so
                // the order of both word lists is part of the file format.
                uint32_t* dst = word == "check" ? sec->check : sec->lengthCheck;
                const std::string_view* names = word == "check" ? kCheckWords : kLengthCheckWords;
                bool bad = false;
                for (const Token& a : args) {
                    int idx = -1;
                    for (int i = 0; i < 5; i++) {
                        if (a.attr && a.name == names[i])
                            idx = i;
                    }
                    uint64_t v = 0;
                    if (idx < 0 || !ParseInt(a.text, INT32_MIN, UINT32_MAX, v)) {
                        bad = true;
                        continue;
                    }
                    dst[idx] = static_cast<uint32_t>(v);
                }
                if (bad)
                    diag.Error(lineNo, word + " takes " + std::string(names[0]) + "=, " +
                                           std::string(names[1]) + "=, " + std::string(names[2]) + "=, " +
                                           std::string(names[3]) + "=, " + std::string(names[4]) +
                                           "= with numbers");
                continue;
            }
        }
        // Statements with special handling have been dealt with above; what remains must be the
        // one statement that the kind's table row names.
        if (word != info.statement) {
            diag.Error(lineNo, "'" + word + "' is not a statement of a section of kind " +
                                   std::string(info.word) + " (its records are written with '" +
                                   std::string(info.statement) + "')");
            continue;
        }
        // These kinds hold a single record for the whole section, so it goes to sec->values rather
        // than to the list. Without the statement Write stores zeroes.
        if (info.statement == "values") {
            if (sec->hasValues) {
                diag.Error(lineNo, "'values' is given once per section");
                continue;
            }
            if (!BuildRecord(info, sec->recordSize, args, sec->values, error, false)) {
                diag.Error(lineNo, error);
                continue;
            }
            sec->values.line = lineNo;
            sec->hasValues = true;
            continue;
        }
        Rec rec;
        rec.line = lineNo;
        if (!BuildRecord(info, sec->recordSize, args, rec, error)) {
            diag.Error(lineNo, error);
            continue;
        }
        // keymax applies only to keys stored as pooled texts. Inline keys were already limited by
        // their field width in ApplyValue.
        if (rec.key && rec.key->size() > sec->keyMax && FindField(info, "key") &&
            FindField(info, "key")->type == FieldType::KeyRef) {
            diag.Error(lineNo, "text too long for its field: key '" + *rec.key + "' has " +
                                   std::to_string(rec.key->size()) + " characters, at most " +
                                   std::to_string(sec->keyMax) + " (keymax=)");
            continue;
        }
        bool tooLong = false;
        // The limit covers each wide text of the record, not just the field named text, and counts
        // UTF-16 units.
        for (const Ref& r : rec.refs) {
            if (r.wide && r.units.size() > sec->textMax) {
                diag.Error(lineNo, "text too long for its field: a display text has " +
                                       std::to_string(r.units.size()) + " characters, at most " +
                                       std::to_string(sec->textMax));
                tooLong = true;
            }
        }
        if (tooLong)
            continue;
        // Reports a repeated key once, against its first use, and still adds the record, so that
        // later lines and the default are checked against a full list.
        if (rec.key && !sec->duplicatesAllowed) {
            for (const Rec& other : sec->records) {
                if (other.key && EqualsNoCase(*other.key, *rec.key)) {
                    diag.Error(lineNo, "key '" + *rec.key + "' is given twice in section '" + sec->name +
                                           "' (first on line " + std::to_string(other.line) +
                                           "; keys compare without regard to case)");
                    break;
                }
            }
        }
        sec->records.push_back(std::move(rec));
    }
    if (!haveLayout)
        diag.Error(1, "the source must begin with 'xpd description' or 'xpd command'");
    // Defaults name an entry that exists.
    for (Section& s : source.sections) {
        // Turns a key into the index of the first entry that matches it, ignoring case, since
        // Write looks only at defaultIndex. An index given directly counts from 0, so with three
        // entries index=3 is refused; Write relies on this check when it indexes its placed
        // records.
        if (s.defaultKey) {
            int found = -1;
            for (size_t i = 0; i < s.records.size(); i++) {
                if (s.records[i].key && EqualsNoCase(*s.records[i].key, *s.defaultKey)) {
                    found = static_cast<int>(i);
                    break;
                }
            }
            if (found < 0)
                diag.Error(s.defaultLine,
                           "default '" + *s.defaultKey + "' is not a key of section '" + s.name + "'");
            else
                s.defaultIndex = static_cast<uint32_t>(found);
        } else if (s.defaultIndex && *s.defaultIndex >= s.records.size()) {
            diag.Error(s.defaultLine,
                       "default index " + std::to_string(*s.defaultIndex) + " is past the last entry");
        }
    }
    return !diag.Failed();
}

namespace {

// The growing file image. Places are kept as offsets from the start of the file, never as
// pointers, because the vector moves when it grows and the format stores offsets anyway.
class Out {
public:
    std::vector<uint8_t> b;
    uint32_t Pos() const { return static_cast<uint32_t>(b.size()); }
    void Align(uint32_t n) {
        while (b.size() % n != 0)
            b.push_back(0);
    }
    // Appends zeroed bytes and returns where they start, so a word can be patched later and reads
    // as 0 if it never is.
    uint32_t Reserve(size_t n) {
        uint32_t at = Pos();
        b.resize(b.size() + n, 0);
        return at;
    }
    uint32_t Put(const std::vector<uint8_t>& bytes) {
        uint32_t at = Pos();
        b.insert(b.end(), bytes.begin(), bytes.end());
        return at;
    }
    void Set32(uint32_t at, uint32_t v) { Put32(b, at, v); }
    void Set(uint32_t at, const std::vector<uint8_t>& bytes) {
        std::copy(bytes.begin(), bytes.end(), b.begin() + at);
    }
    // Appends a text with its terminator, one zero byte or two, and returns its offset. Narrow
    // texts are aligned to 2 as well, so each text starts at an even offset.
    uint32_t PutText(const Ref& r) {
        Align(2);
        uint32_t at = Pos();
        if (r.wide) {
            for (char16_t u : r.units) {
                b.push_back(static_cast<uint8_t>(u));
                b.push_back(static_cast<uint8_t>(u >> 8));
            }
            b.push_back(0);
            b.push_back(0);
        } else {
            b.insert(b.end(), r.bytes.begin(), r.bytes.end());
            b.push_back(0);
        }
        return at;
    }
};

// Pairs a record with its offset in the file. The pointer refers into the Source given to Write,
// which has to stay unchanged until the texts are placed.
struct Placed {
    uint32_t at;
    const Rec* rec;
};

// Places the queued texts and stores each offset in the word that asked for it. Each ref gets a
// copy of its own, even when two texts are equal.
void PutTexts(Out& out, const std::vector<Placed>& placed) {
    for (const Placed& p : placed) {
        for (const Ref& r : p.rec->refs)
            out.Set32(p.at + r.at, out.PutText(r));
    }
}

} // namespace

// Builds the file from sections that Parse accepted; it makes no checks of its own. Each section
// is a header, a short list head and its data, in source order. Words that point forward are
// reserved as zero and patched once the target is placed, so the file is built in one pass plus a
// final walk over the headers.
std::vector<uint8_t> Write(const Source& source) {
    Out out;
    // The file starts with two words; the second receives the total size at the end and the first
    // stays zero.
    out.Reserve(8);
    const bool cmd = source.layout == Layout::Command;
    // The link to the next section is the last word of the header in both layouts: 36 + 4 = 40 and
    // 48 + 4 = 52.
    const uint32_t headerSize = cmd ? 40 : 52;
    const uint32_t nextAt = cmd ? 36 : 48;
    std::vector<uint32_t> headers;
    for (const Section& s : source.sections) {
        out.Align(4);
        uint32_t S = out.Reserve(headerSize);
        headers.push_back(S);
        std::memcpy(out.b.data() + S, s.name.data(), s.name.size());
        if (!cmd) {
            // Only description headers have room for the kind code and record size. In a command
            // header offset 36 is already the link to the next section, so writing the kind there
            // would collide with it.
            out.Set32(S + 36, static_cast<uint32_t>(s.kind));
            out.Set32(S + 40, s.recordSize);
            if (s.ordered)
                out.Set32(S + 44, 0x100);
        }
        // The list head follows the header directly. In command files it holds a count and the
        // array offset; in description files a word for the default or first record stands between
        // the two.
        uint32_t L = out.Reserve(cmd ? 8 : 12);
        const KindInfo& info = Info(s.kind);
        auto putArray = [&](size_t n) {
            out.Align(4);
            uint32_t A = out.Reserve(4 * n);
            return A;
        };
        // These kinds have no array: their single record follows the list head directly, and the
        // three words of that head stay zero.
        if (s.kind == Kind::Range || s.kind == Kind::EditField || s.kind == Kind::SizePair) {
            Rec values = s.values;
            if (values.bytes.empty())
                values.bytes.assign(s.recordSize, 0);
            out.Put(values.bytes);
            if (s.kind == Kind::EditField) {
                // Four blocks of kind, count and characters follow without padding, so a list of
                // odd length shifts everything behind it and a reader has to walk the blocks in
                // order.
                for (const EditList& l : s.lists) {
                    uint32_t at = out.Reserve(8);
                    out.Set32(at, l.kind);
                    out.Set32(at + 4, l.count);
                    out.Put(l.data);
                }
                // The closing 40 bytes are the five check words followed by the five length check
                // words, which start 20 bytes in.
                uint32_t at = out.Reserve(40);
                for (int i = 0; i < 5; i++) {
                    out.Set32(at + 4 * i, s.check[i]);
                    out.Set32(at + 20 + 4 * i, s.lengthCheck[i]);
                }
            }
        } else if (s.kind == Kind::Country) {
            // Country always has one record and an array with one slot, so both the second word
            // and the array lead to the same place.
            uint32_t A = putArray(1);
            Rec values = s.values;
            if (values.bytes.empty())
                values.bytes.assign(8, 0);
            uint32_t R = out.Put(values.bytes);
            out.Set32(A, R);
            out.Set32(L, 1);
            out.Set32(L + 4, R);
            out.Set32(L + 8, A);
        } else if (s.kind == Kind::KeyValue || s.kind == Kind::KeyValue256 || s.kind == Kind::PjlKeyValue) {
            uint32_t A = putArray(1);
            // The pairs lie behind one small block of count and data offset, and the array has one
            // slot that points to this block. The count in the list head is therefore 1, whatever
            // the number of pairs. The 12-byte form repeats the data offset in its third word.
            uint32_t blockSize = s.kind == Kind::PjlKeyValue ? 8 : 12;
            uint32_t B = out.Reserve(blockSize);
            out.Set32(A, B);
            uint32_t R = out.Pos();
            for (const Rec& r : s.records)
                out.Put(r.bytes);
            out.Set32(B, static_cast<uint32_t>(s.records.size()));
            out.Set32(B + 4, R);
            if (blockSize == 12)
                out.Set32(B + 8, R);
            out.Set32(L, 1);
            if (cmd) {
                out.Set32(L + 4, A);
            } else {
                out.Set32(L + 4, B);
                out.Set32(L + 8, A);
            }
        } else if (s.kind == Kind::MachineInfo || s.kind == Kind::Commands || s.kind == Kind::ColorCommand) {
            // The array comes first with one slot for each group, then each group head with its
            // items right behind it, so a group can be read on its own.
            uint32_t A = putArray(s.records.size());
            uint32_t firstGroup = 0;
            for (size_t g = 0; g < s.records.size(); g++) {
                const Rec& grp = s.records[g];
                out.Align(4);
                uint32_t G = out.Put(grp.bytes);
                out.Set32(A + 4 * static_cast<uint32_t>(g), G);
                if (g == 0)
                    firstGroup = G;
                out.Set32(G + 32, static_cast<uint32_t>(grp.items.size()));
                std::vector<uint32_t> itemAt;
                for (const Rec& it : grp.items)
                    itemAt.push_back(out.Put(it.bytes));
                // A group without items keeps 0 as its item offset.
                if (!itemAt.empty())
                    out.Set32(G + 36, itemAt.front());
                if (s.kind == Kind::Commands) {
                    // The command texts follow after all items of the group, which keeps the items
                    // next to each other. The stored length includes the NUL, so "AB" gives 3.
                    // Each item links to the next and the last keeps 0.
                    for (size_t i = 0; i < grp.items.size(); i++) {
                        const Rec& it = grp.items[i];
                        uint32_t T = out.Pos();
                        out.b.insert(out.b.end(), it.itemText.begin(), it.itemText.end());
                        out.b.push_back(0);
                        out.Set32(itemAt[i] + 32, static_cast<uint32_t>(it.itemText.size() + 1));
                        out.Set32(itemAt[i] + 36, T);
                        if (i + 1 < grp.items.size())
                            out.Set32(itemAt[i] + 40, itemAt[i + 1]);
                    }
                }
            }
            out.Set32(L, static_cast<uint32_t>(s.records.size()));
            if (cmd) {
                out.Set32(L + 4, A);
            } else {
                out.Set32(L + 4, firstGroup);
                out.Set32(L + 8, s.records.empty() ? 0 : A);
            }
        } else if (info.list) {
            uint32_t n = static_cast<uint32_t>(s.records.size());
            uint32_t A = n ? putArray(n) : 0;
            std::vector<Placed> placed;
            for (uint32_t i = 0; i < n; i++) {
                out.Align(4);
                uint32_t R = out.Put(s.records[i].bytes);
                out.Set32(A + 4 * i, R);
                placed.push_back({R, &s.records[i]});
            }
            // Entries records are also chained through the word at 12, so they can be walked
            // without the array; the last one keeps 0 as the end mark.
            if (s.kind == Kind::Entries) {
                for (uint32_t i = 0; i + 1 < n; i++)
                    out.Set32(placed[i].at + 12, placed[i + 1].at);
            }
            // Without a default statement the first record is the default; default - stores 0, and
            // so does an empty section.
            uint32_t def = 0;
            if (n && !s.defaultNone)
                def = placed[s.defaultIndex ? *s.defaultIndex : 0].at;
            out.Set32(L, n);
            if (cmd) {
                out.Set32(L + 4, A);
            } else {
                out.Set32(L + 4, def);
                out.Set32(L + 8, A);
            }
            if (n)
                out.Set32(S + 32, placed[0].at);
            // The texts go last, behind all the records, so that the records are separated by
            // nothing but alignment padding.
            PutTexts(out, placed);
        }
    }
    // The end is aligned first, so the size in word 4 covers the padding. The last section links
    // to this end offset instead of 0.
    out.Align(4);
    uint32_t end = out.Pos();
    out.Set32(4, end);
    for (size_t i = 0; i < headers.size(); i++)
        out.Set32(headers[i] + nextAt, i + 1 < headers.size() ? headers[i + 1] : end);
    return out.b;
}

// The reverse of Decode for byte texts. Bytes from 0x7F up are written as \xHH, the only form
// Decode accepts for bytes beyond ASCII, so the dump does not depend on a code page.
std::string QuoteBytes(const std::string& bytes) {
    std::string s = "\"";
    static const char* hex = "0123456789ABCDEF";
    for (unsigned char c : bytes) {
        if (c == '"' || c == '\\') {
            s += '\\';
            s += static_cast<char>(c);
        } else if (c == '\n') {
            s += "\\n";
        } else if (c == '\t') {
            s += "\\t";
        } else if (c == '\r') {
            s += "\\r";
        } else if (c < 0x20 || c >= 0x7F) {
            s += "\\x";
            s += hex[c >> 4];
            s += hex[c & 15];
        } else {
            s += static_cast<char>(c);
        }
    }
    return s + "\"";
}

// The reverse of Decode for UTF-16 texts: printable characters come out as UTF-8, control
// characters as escapes. Each branch has to write something that Decode turns back into the same
// units.
std::string QuoteUnits(const std::u16string& units) {
    std::string s = "\"";
    static const char* hex = "0123456789ABCDEF";
    for (size_t i = 0; i < units.size(); i++) {
        uint32_t cp = units[i];
        // Joins a surrogate pair into one code point and skips its second half: D83D DE00 gives
        // 0x10000 + 0xF400 + 0x200 = 0x1F600.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            i++;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            s += "\\u{";
            for (int k = 12; k >= 0; k -= 4)
                s += hex[(cp >> k) & 15];
            s += "}";
            continue;
        }
        if (cp == '"' || cp == '\\') {
            s += '\\';
            s += static_cast<char>(cp);
        } else if (cp == '\n') {
            s += "\\n";
        } else if (cp == '\t') {
            s += "\\t";
        } else if (cp == '\r') {
            s += "\\r";
        } else if (cp < 0x20 || cp == 0x7F) {
            s += "\\x";
            s += hex[cp >> 4];
            s += hex[cp & 15];
        } else if (cp < 0x80) {
            s += static_cast<char>(cp);
        } else if (cp < 0x800) {
            s += static_cast<char>(0xC0 | (cp >> 6));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            s += static_cast<char>(0xE0 | (cp >> 12));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            s += static_cast<char>(0xF0 | (cp >> 18));
            s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return s + "\"";
}

// Writes a key without quotes where Tokenize and Decode would read it back unchanged, and quotes
// it otherwise. Blanks, quotes, =, # and backslashes are not in the list because they have a
// meaning there. An empty key would vanish from the line, and a lone - would mean no key, so both
// are quoted.
std::string KeyToken(const std::string& key) {
    bool bare = !key.empty() && key != "-";
    for (unsigned char c : key) {
        if (!(std::isalnum(c) || c == '_' || c == '.' || c == '-' || c == '+' || c == '/' || c == ':' ||
              c == '(' || c == ')' || c == '%' || c == ',' || c == '!' || c == '*' || c == '&' || c == '$' ||
              c == '?'))
            bare = false;
    }
    return bare ? key : QuoteBytes(key);
}

} // namespace xpdc
