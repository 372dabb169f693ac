/*
 * Turns a compiled table file, in either of two layouts, back into source text. Dump finds the
 * sections through WalkSections, settles a kind and a record size for each, and prints its records
 * in the way that kind is stored. For list records RecordFields writes the fields that have names;
 * Completion then builds a record from that same text and adds raw fields for the bytes that still
 * differ, so it has to run after the named fields are complete. Options such as keymax depend on
 * what the records held, so a section's body is built before its heading is written.
 */
#include "dump.hpp"

#include "source.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

namespace xpdc {
namespace {

// Bounded views of the file: what lies past its end reads as zeros.
struct View {
    // Held by reference, so the file's bytes must outlive the view.
    const std::vector<uint8_t>& f;
    uint32_t U32(uint64_t at) const {
        uint32_t v = 0;
        // Assembled byte by byte, lowest first, so the result depends on neither the host's byte
        // order nor alignment. A word that straddles the end of the file keeps its real low bytes
        // and gets zeros above them.
        for (int i = 0; i < 4; i++)
            v |= static_cast<uint32_t>(Byte(at + i)) << (8 * i);
        return v;
    }
    uint8_t Byte(uint64_t at) const { return at < f.size() ? f[at] : 0; }
    std::vector<uint8_t> Bytes(uint64_t at, uint32_t n) const {
        std::vector<uint8_t> v(n);
        for (uint32_t i = 0; i < n; i++)
            v[i] = Byte(at + i);
        return v;
    }
    // A NUL-terminated text of at most max units; offset 0 is none.
    std::string Ascii(uint32_t at, size_t max = 4096) const {
        // Offset 0 is not tested here; callers check for it first, otherwise they would get the
        // text at the start of the file.
        std::string s;
        for (uint64_t p = at; p < f.size() && f[p] != 0 && s.size() < max; p++)
            s += static_cast<char>(f[p]);
        return s;
    }
    std::u16string Wide(uint32_t at, size_t max = 4096) const {
        std::u16string s;
        // Needs both bytes of a unit inside the file, so a lone last byte is dropped.
        for (uint64_t p = at; p + 1 < f.size() && s.size() < max; p += 2) {
            char16_t u = static_cast<char16_t>(f[p] | (f[p + 1] << 8));
            if (u == 0)
                break;
            s += u;
        }
        return s;
    }
    // Limits a count read from the file to what the file could hold, so a damaged count cannot
    // drive a huge loop. In a 1000-byte file with 4-byte elements, a count of 0xFFFFFFFF becomes
    // 250. An element size of 0 is treated as 1 to avoid dividing by zero.
    uint32_t Count(uint32_t n, uint32_t each) const {
        uint64_t most = f.size() / (each ? each : 1);
        return static_cast<uint32_t>(std::min<uint64_t>(n, most));
    }
};

// Two uppercase digits per byte for the half-open range from..to: the bytes 10 and 255 give
// "0AFF".
std::string Hex(const std::vector<uint8_t>& b, size_t from, size_t to) {
    static const char* hex = "0123456789ABCDEF";
    std::string s;
    for (size_t i = from; i < to; i++) {
        s += hex[b[i] >> 4];
        s += hex[b[i] & 15];
    }
    return s;
}

// Stops at the first NUL and never takes the field's last byte, so a 32-byte field gives at most
// 31 characters. Bytes left out here can still surface as raw fields through Completion.
std::string CharsText(const std::vector<uint8_t>& rec, uint32_t at, uint32_t width) {
    std::string s;
    for (uint32_t i = 0; i + 1 < width && rec[at + i] != 0; i++)
        s += static_cast<char>(rec[at + i]);
    return s;
}

// Values with the top bit set print as negative numbers: 0xFFFFFFFF becomes "-1", while 0x7FFFFFFF
// stays 2147483647.
std::string Number(uint32_t v) {
    if (v & 0x80000000u)
        return std::to_string(static_cast<int32_t>(v));
    return std::to_string(v);
}

// Adds raw fields for every byte of the record that the printed fields do not give.
std::string Completion(const KindInfo& info, uint32_t size, const std::string& statementArgs,
                       std::vector<uint8_t> actual, bool positional) {
    // The printed arguments go through the same tokenizer and record builder as source text does,
    // and the result is compared with the file's bytes. A field that is printed but does not
    // rebuild to the same bytes is therefore caught as well as one that was not printed.
    std::vector<Token> toks;
    std::string error;
    Rec rec;
    Tokenize(statementArgs, toks, error);
    BuildRecord(info, size, toks, rec, error, positional);
    // If the builder did not yield a full record, compare against zeros: each non-zero byte is
    // then printed raw, and the indexing below stays in range.
    if (rec.bytes.size() != size)
        rec.bytes.assign(size, 0);
    // Offsets the compiler computes are not compared.
    auto clear = [&](uint32_t at) {
        // Zeroing both sides makes them equal. The record was passed by value, so the caller's
        // copy keeps its offsets.
        for (uint32_t i = 0; i < 4 && at + i < size; i++)
            actual[at + i] = rec.bytes[at + i] = 0;
    };
    for (const FieldDef& f : info.fields) {
        if (f.type == FieldType::KeyRef || f.type == FieldType::TextRef)
            clear(f.offset);
    }
    // Word 12 of an entry is the offset of the next entry in the chain, which depends on where the
    // entries are placed.
    if (info.kind == Kind::Entries)
        clear(12);
    // Whole aligned words print as numbers, the rest as bytes.
    std::string extra;
    for (size_t i = 0; i < size;) {
        if (actual[i] == rec.bytes[i]) {
            i++;
            continue;
        }
        // Rounds down to the word that holds the difference. In a 10-byte record a difference at
        // byte 5 prints word 4 and goes on at 8; one at byte 8 has no whole word left, so it
        // prints as bytes.
        size_t word = i & ~static_cast<size_t>(3);
        if (word + 4 <= size) {
            // The top byte is widened to unsigned before the shift, because shifting it as an int
            // could reach the sign bit.
            uint32_t v = actual[word] | actual[word + 1] << 8 | actual[word + 2] << 16 |
                         static_cast<uint32_t>(actual[word + 3]) << 24;
            char hex[16];
            snprintf(hex, sizeof(hex), "0x%08X", v);
            // Values below 65536 print in decimal, larger ones as eight hex digits: 65535 stays
            // "65535", 65536 becomes "0x00010000".
            extra +=
                " u32@" + std::to_string(word) + "=" + (v < 0x10000 ? std::to_string(v) : std::string(hex));
            i = word + 4;
            continue;
        }
        // A run ends at the first byte that matches, so separate differences in the tail become
        // separate fields.
        size_t j = i;
        while (j < size && actual[j] != rec.bytes[j])
            j++;
        extra += " bytes@" + std::to_string(i) + "=\"" + Hex(actual, i, j) + "\"";
        i = j;
    }
    return extra;
}

// The printed fields of one record of a list kind.
std::string RecordFields(const View& v, const KindInfo& info, const std::vector<uint8_t>& rec,
                         std::string_view sectionName, bool& longKey, size_t& keyLen, size_t& textLen) {
    // longKey, keyLen and textLen are only ever raised here, so the caller can pass the same
    // variables for all records of a section and get the section's maximum.
    std::string out;
    // The section's name matters for Tray records: it decides which of their character fields are
    // printed.
    bool collate = EqualsNoCase(sectionName, "Collate");
    for (size_t i = 0; i < info.fields.size(); i++) {
        const FieldDef& f = info.fields[i];
        uint32_t w = 0;
        // Stays 0 when a whole word does not fit at the offset, as with a narrow field at the
        // record's end.
        if (f.offset + 4 <= rec.size())
            w = rec[f.offset] | rec[f.offset + 1] << 8 | rec[f.offset + 2] << 16 |
                static_cast<uint32_t>(rec[f.offset + 3]) << 24;
        // A first field named key and a second one named text or value are written by position,
        // without a name. The other fields are written as name=value.
        bool posKey = i == 0 && f.name == "key";
        bool posText = i == 1 && (f.name == "text" || f.name == "value");
        switch (f.type) {
        case FieldType::KeyRef: {
            if (!w && !posKey)
                break; // a named text that is not there
            // An absent positional key is printed as "-" so that the text after it is not taken
            // for the key.
            std::string k = w ? v.Ascii(w) : std::string();
            if (w && k.size() > 31)
                longKey = true;
            keyLen = std::max(keyLen, k.size());
            // f.name.data() is used as a C string here, so the field's name must be
            // NUL-terminated.
            out +=
                " " + (w ? (posKey ? KeyToken(k) : f.name.data() + std::string("=") + QuoteBytes(k)) : "-");
            break;
        }
        case FieldType::TextRef: {
            // An absent text needs the "-" placeholder only in the positional place; a named one
            // is simply left out.
            if (!w) {
                if (posText)
                    out += " -";
                break;
            }
            std::u16string t = v.Wide(w);
            textLen = std::max(textLen, t.size());
            out += " " + (posText ? QuoteUnits(t) : std::string(f.name) + "=" + QuoteUnits(t));
            break;
        }
        case FieldType::Chars: {
            // In a Tray section named Collate only command1 and command2 pass this test; in other
            // Tray sections only the remaining character fields do. Other kinds are not filtered.
            if ((f.name == "command1" || f.name == "command2") != collate && info.kind == Kind::Tray)
                break;
            std::string t = CharsText(rec, f.offset, f.width);
            if (posKey) {
                out += " " + (t.empty() ? std::string("-") : KeyToken(t));
            } else if (posText) {
                // Printed even when empty, as a quoted empty text, so that the second position
                // stays filled.
                out += " " + QuoteBytes(t);
            } else if (!t.empty()) {
                out += " " + std::string(f.name) + "=" + QuoteBytes(t);
            }
            break;
        }
        case FieldType::U32:
            if (w)
                out += " " + std::string(f.name) + "=" + Number(w);
            break;
        case FieldType::U16:
        case FieldType::U8: {
            // One byte serves for U8; U16 adds the high byte when the record has room for it.
            uint32_t n = rec[f.offset];
            if (f.type == FieldType::U16 && f.offset + 2 <= rec.size())
                n |= rec[f.offset + 1] << 8;
            if (n)
                out += " " + std::string(f.name) + "=" + std::to_string(n);
            break;
        }
        case FieldType::Numbers: {
            // A flag offset of 0 or more names a word that tells whether the list is present; a
            // negative one means there is no such word, and the list counts as present when it
            // holds a non-zero number.
            bool flagged =
                f.flag >= 0 ? (rec[f.flag] | rec[f.flag + 1] | rec[f.flag + 2] | rec[f.flag + 3]) != 0 : true;
            std::vector<uint32_t> nums;
            // For this type the width counts 4-byte numbers, not bytes.
            for (uint32_t k = 0; k < f.width; k++) {
                uint32_t at = f.offset + 4 * k;
                nums.push_back(rec[at] | rec[at + 1] << 8 | rec[at + 2] << 16 |
                               static_cast<uint32_t>(rec[at + 3]) << 24);
            }
            // Only trailing zeros go, since inner ones hold their place: 5 0 7 0 0 prints as "5 0
            // 7".
            while (!nums.empty() && nums.back() == 0)
                nums.pop_back();
            // A list whose flag is set prints even when it is empty, because the empty quotes are
            // what show that the flag was set.
            if (!flagged || (f.flag < 0 && nums.empty()))
                break;
            std::string list;
            for (uint32_t n : nums)
                list += (list.empty() ? "" : " ") + Number(n);
            out += " " + std::string(f.name) + "=\"" + list + "\"";
            break;
        }
        default:
            break;
        }
    }
    return out;
}

// A section header's file offset and the name read from it.
struct Walked {
    uint32_t at;
    std::string name;
};

// Follows the chain of section headers. The first one is at offset 8, word 4 of the file gives the
// end of the section area, and nextAt is where a header keeps the offset of the next one, which
// differs between the layouts.
std::vector<Walked> WalkSections(const View& v, uint32_t headerSize, uint32_t nextAt) {
    std::vector<Walked> out;
    uint32_t end = v.U32(4);
    uint32_t at = 8;
    // The whole header must lie inside the file; a truncated last section is not listed.
    while (at < end && static_cast<uint64_t>(at) + headerSize <= v.f.size()) {
        std::string name;
        // A name may fill all 32 bytes without a NUL.
        for (uint32_t i = 0; i < 32 && v.Byte(at + i) != 0; i++)
            name += static_cast<char>(v.Byte(at + i));
        out.push_back({at, name});
        uint32_t next = v.U32(at + nextAt);
        // The next offset must be strictly greater than the current one, so the walk ends even if
        // the links form a loop. A link of 0 ends it too.
        if (next >= end || next <= at)
            break;
        at = next;
    }
    return out;
}

} // namespace

// Returns the source text and appends to warnings, which is not cleared here. Damaged sections are
// reported or cut short rather than stopping the whole dump.
std::string Dump(const std::vector<uint8_t>& file, Layout layout, std::vector<std::string>& warnings) {
    View v{file};
    const bool cmd = layout == Layout::Command;
    std::string out = std::string("xpd ") + (cmd ? "command" : "description") + "\n";
    for (const Walked& w : WalkSections(v, cmd ? 40 : 52, cmd ? 36 : 48)) {
        const uint32_t S = w.at;
        std::optional<Kind> kind;
        uint32_t recordSize = 0;
        // Only the description layout records a kind tag and a record size in its headers. The tag
        // is checked against the range of Kind and the layout before it is believed; otherwise the
        // size stays 0 as well.
        if (!cmd) {
            uint32_t tag = v.U32(S + 36);
            if (tag >= 1 && tag <= static_cast<uint32_t>(Kind::LastKind) && KindAllowed(layout, Kind(tag))) {
                kind = Kind(tag);
                recordSize = v.U32(S + 40);
            }
        }
        // The recorded kind wins; the section's name decides only when there is none.
        std::optional<Kind> known = KnownKind(layout, w.name);
        if (!kind)
            kind = known;
        if (!kind) {
            // Last resort: use the layout's general list kind and say so in a warning.
            kind = cmd ? Kind::Commands : Kind::Entries;
            warnings.push_back("section '" + w.name + "': kind not recorded; printed as " +
                               std::string(Info(*kind).word));
        }
        const KindInfo& info = Info(*kind);
        // A kind with a fixed record size overrides whatever the header says.
        if (info.recordSize != 0)
            recordSize = info.recordSize;
        // The 1 MiB limit keeps a damaged size from causing a huge allocation per record. Such a
        // section leaves a warning but no text in the output.
        if (recordSize == 0 || recordSize > 0x100000) {
            warnings.push_back("section '" + w.name + "': no record size");
            continue;
        }
        std::string body;
        bool longKey = false, duplicates = false;
        size_t keyLen = 0, textLen = 0;
        // The words after the header are count and array offset in the command layout, but count,
        // default entry and array offset in the description layout.
        const uint32_t L = S + (cmd ? 40 : 52);
        uint32_t count = v.U32(L);
        uint32_t array = cmd ? v.U32(L + 4) : v.U32(L + 8);
        uint32_t def = cmd ? 0 : v.U32(L + 4);
        if (*kind == Kind::Range || *kind == Kind::EditField || *kind == Kind::SizePair ||
            *kind == Kind::Country) {
            // These kinds hold a single record. Country reaches it through the first offset in the
            // array; the others have it in place at S + 64, which is the 52-byte header plus the
            // three words after it.
            uint32_t R = *kind == Kind::Country ? v.U32(array) : S + 64;
            std::vector<uint8_t> rec = v.Bytes(R, recordSize);
            std::string fields;
            for (const FieldDef& f : info.fields) {
                uint32_t x = rec[f.offset] | rec[f.offset + 1] << 8 | rec[f.offset + 2] << 16 |
                             static_cast<uint32_t>(rec[f.offset + 3]) << 24;
                if (x)
                    fields += " " + std::string(f.name) + "=" + Number(x);
            }
            // The last argument is false because this statement has no positional key or text,
            // only name=value fields.
            fields += Completion(info, recordSize, fields, rec, false);
            body += "values" + fields + "\n";
            if (*kind == Kind::EditField) {
                // Four lists follow each other without padding from here: a kind word, a count
                // word, then the elements. If the first holds 5 bytes, its data starts at S + 120
                // and the second list at S + 125.
                uint64_t at = S + 112;
                for (int i = 0; i < 4; i++) {
                    uint32_t lk = v.U32(at), n = v.U32(at + 4);
                    // The third list holds 16-bit units, so its count is limited by two bytes per
                    // element and its data takes 2 * n bytes.
                    n = v.Count(n, i == 2 ? 2 : 1);
                    at += 8;
                    std::string text;
                    if (i == 2) {
                        std::u16string u;
                        for (uint32_t k = 0; k < n; k++)
                            u += static_cast<char16_t>(v.Byte(at + 2 * k) | v.Byte(at + 2 * k + 1) << 8);
                        text = QuoteUnits(u);
                        at += 2ull * n;
                    } else {
                        std::string b;
                        for (uint32_t k = 0; k < n; k++)
                            b += static_cast<char>(v.Byte(at + k));
                        text = QuoteBytes(b);
                        at += n;
                    }
                    // An empty list without a kind is not printed, but the position has already
                    // moved past it, as the next list and the check words depend on it.
                    if (lk || n)
                        body += std::string(kEditLists[i]) + " kind=" + Number(lk) + " " + text + "\n";
                }
                // Two blocks of five words, 20 bytes apart, come right after the fourth list. Zero
                // words are left out, and so is a block that has nothing else.
                for (int blk = 0; blk < 2; blk++) {
                    const std::string_view* names = blk == 0 ? kCheckWords : kLengthCheckWords;
                    std::string line;
                    for (int k = 0; k < 5; k++) {
                        uint32_t x = v.U32(at + 20 * blk + 4 * k);
                        if (x)
                            line += " " + std::string(names[k]) + "=" + Number(x);
                    }
                    if (!line.empty())
                        body += std::string(blk == 0 ? "check" : "lengthcheck") + line + "\n";
                }
            }
        } else if (*kind == Kind::KeyValue || *kind == Kind::KeyValue256 || *kind == Kind::PjlKeyValue) {
            // The array's first word leads to a block that starts with the record count and a
            // record offset. The description layout has a second offset after that; for the
            // command layout the first is used twice, so the difference check below cannot fire.
            uint32_t B = v.U32(array);
            uint32_t n = v.Count(v.U32(B), recordSize);
            uint32_t first = v.U32(B + 4), second = cmd ? first : v.U32(B + 8);
            bool crypt = EqualsNoCase(w.name, "UI_Encryption") || EqualsNoCase(w.name, "PJL_Encryption");
            if (first != second) {
                body += "# the block's two record offsets differ; the records printed are those this "
                        "section's readers take\n";
                warnings.push_back("section '" + w.name + "': the key/value block's record offsets differ");
            }
            // The two encryption sections and the command layout take the first offset, other
            // sections the second.
            uint32_t R = crypt || cmd ? first : second;
            std::set<std::string> seen;
            for (uint32_t i = 0; i < n; i++) {
                // Computed in 64 bits so that a large index cannot wrap round to an earlier part
                // of the file.
                std::vector<uint8_t> rec =
                    v.Bytes(static_cast<uint64_t>(R) + uint64_t(i) * recordSize, recordSize);
                std::string key = CharsText(rec, 0, 32);
                std::string up = key;
                // The cast matters: toupper is undefined for negative values, which a plain char
                // above 127 can be.
                for (char& c : up)
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                // Keys that differ only in case count as duplicates, and one repeat is enough to
                // mark the section.
                if (!seen.insert(up).second)
                    duplicates = true;
                std::string fields = RecordFields(v, info, rec, w.name, longKey, keyLen, textLen);
                fields += Completion(info, recordSize, fields, rec, true);
                body += "pair" + fields + "\n";
            }
        } else if (*kind == Kind::MachineInfo || *kind == Kind::Commands || *kind == Kind::ColorCommand) {
            const uint32_t itemSize = *kind == Kind::ColorCommand ? 64 : 160;
            uint32_t n = v.Count(count, 4);
            std::set<std::string> seenGroups;
            for (uint32_t g = 0; g < n; g++) {
                // The array holds offsets of group headers: a name in the first 32 bytes, the item
                // count at +32 and the offset of the first item at +36.
                uint32_t G = v.U32(array + 4ull * g);
                std::string name;
                for (uint32_t i = 0; i < 31 && v.Byte(G + i) != 0; i++)
                    name += static_cast<char>(v.Byte(G + i));
                // Group names are compared as written, case included, unlike the keys of pairs and
                // entries.
                if (!seenGroups.insert(name).second)
                    duplicates = true;
                body += "group " + KeyToken(name) + "\n";
                uint32_t items = v.Count(v.U32(G + 32), *kind == Kind::Commands ? 44 : itemSize);
                uint32_t I = v.U32(G + 36);
                std::set<std::string> seenItems;
                for (uint32_t k = 0; k < items; k++) {
                    // Items of a Commands group form a chain: name, text length at +32, text
                    // offset at +36, next item at +40. The other two kinds store their items side
                    // by side.
                    if (*kind == Kind::Commands) {
                        std::string iname;
                        for (uint32_t i = 0; i < 31 && v.Byte(I + i) != 0; i++)
                            iname += static_cast<char>(v.Byte(I + i));
                        uint32_t len = v.U32(I + 32), T = v.U32(I + 36);
                        std::string text;
                        // The length includes the terminator, so a length of 6 gives at most 5
                        // characters. A NUL or the end of the file stops the text earlier.
                        for (uint32_t i = 0;
                             i + 1 < len && T + uint64_t(i) < file.size() && v.Byte(T + i) != 0; i++)
                            text += static_cast<char>(v.Byte(T + i));
                        if (!seenItems.insert(iname).second)
                            duplicates = true;
                        body += "item " + KeyToken(iname) + " " + QuoteBytes(text) + "\n";
                        uint32_t next = v.U32(I + 40);
                        // The chain ended before the count was reached; going on would read the
                        // file's start as an item.
                        if (next == 0 && k + 1 < items)
                            break;
                        I = next;
                    } else {
                        std::vector<uint8_t> rec = v.Bytes(I + uint64_t(itemSize) * k, itemSize);
                        std::string fields = RecordFields(v, info, rec, w.name, longKey, keyLen, textLen);
                        fields += Completion(info, itemSize, fields, rec, true);
                        body += "item" + fields + "\n";
                    }
                }
            }
        } else {
            uint32_t n = v.Count(count, 4);
            std::vector<uint32_t> offsets;
            if (cmd) {
                // The command-template file's entries are read through their chain only.
                n = v.Count(count, 16);
                // The header's word at +32 starts the chain and each entry's word at +12 continues
                // it. The loop is bounded by the count, so a chain that loops back still ends.
                uint32_t e = v.U32(S + 32);
                for (uint32_t i = 0; i < n; i++) {
                    offsets.push_back(e);
                    e = v.U32(e + 12);
                }
            } else {
                for (uint32_t i = 0; i < n; i++)
                    offsets.push_back(v.U32(array + 4ull * i));
            }
            std::set<std::string> seen;
            std::vector<std::string> keys;
            for (uint32_t i = 0; i < n; i++) {
                std::vector<uint8_t> rec = v.Bytes(offsets[i], recordSize);
                std::string fields = RecordFields(v, info, rec, w.name, longKey, keyLen, textLen);
                fields += Completion(info, recordSize, fields, rec, true);
                body += "entry" + fields + "\n";
                std::string key;
                if (!info.fields.empty() && info.fields[0].name == "key") {
                    uint32_t kw = rec[0] | rec[1] << 8 | rec[2] << 16 | static_cast<uint32_t>(rec[3]) << 24;
                    key = info.fields[0].type == FieldType::KeyRef ? (kw ? v.Ascii(kw) : "")
                                                                   : CharsText(rec, 0, 32);
                }
                std::string up = key;
                for (char& c : up)
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                // Entries without a key are never duplicates of each other.
                if (!key.empty() && !seen.insert(up).second)
                    duplicates = true;
                // Added even when empty, so that keys and offsets share the same index; the
                // default lookup below relies on it.
                keys.push_back(up);
            }
            if (*kind == Kind::Entries) {
                // The chain should follow the offset array.
                for (uint32_t i = 0; i + 1 < n; i++) {
                    // For the command layout the offsets came from this same chain, so only the
                    // description layout can differ here.
                    if (v.U32(offsets[i] + 12) != offsets[i + 1]) {
                        body += "# the entry chain leaves the order of the offset array after entry " +
                                std::to_string(i) + "\n";
                        warnings.push_back("section '" + w.name +
                                           "': entry chain differs from the offset array");
                        break;
                    }
                }
            }
            if (!cmd && n) {
                // The default is stored as an entry's file offset, so it is matched against the
                // offsets, not the keys. When it is the first entry, no default line is printed.
                auto it = std::find(offsets.begin(), offsets.end(), def);
                if (def == 0) {
                    body = "default -\n" + body;
                } else if (it == offsets.end()) {
                    body = "# the default entry is not one of the listed entries\n" + body;
                    warnings.push_back("section '" + w.name + "': default entry not listed");
                } else if (it != offsets.begin()) {
                    size_t idx = static_cast<size_t>(it - offsets.begin());
                    std::string k = keys[idx];
                    // The default is named by key only if that key, ignoring case, occurs once.
                    // With keys A, B and b and the third as default, the line is "default
                    // index=2".
                    bool unique = !k.empty() && std::count(keys.begin(), keys.end(), k) == 1;
                    std::string rawKey;
                    if (unique) {
                        // The key is read again because keys holds the uppercase form, and the
                        // source should show the original spelling.
                        uint32_t kw = v.U32(def);
                        rawKey = info.fields[0].type == FieldType::KeyRef
                                     ? v.Ascii(kw)
                                     : CharsText(v.Bytes(def, 32), 0, 32);
                    }
                    body = (unique ? "default " + KeyToken(rawKey) : "default index=" + std::to_string(idx)) +
                           "\n" + body;
                }
            }
        }
        out += "\nsection " + KeyToken(w.name) + " " + std::string(info.word);
        // Only kinds without a fixed record size need it stated.
        if (info.recordSize == 0)
            out += " size=" + std::to_string(recordSize);
        // A key longer than 31 characters needs a stated limit, which is the longest key seen but
        // at most 350: 40 gives keymax=40, 500 gives keymax=350.
        if (longKey || keyLen > 31)
            out += " keymax=" + std::to_string(std::min<size_t>(keyLen, 350));
        if (textLen > 350)
            out += " textmax=350";
        if (duplicates)
            out += " duplicates=allow";
        if (!cmd) {
            uint32_t flags = v.U32(S + 44);
            if (flags & 0x100)
                out += " ordered";
            // Bits other than 0x100 have no word in the output, so they are reported instead of
            // being dropped silently.
            if (flags & ~0x100u)
                warnings.push_back("section '" + w.name + "': header word +44 bits other than 0x100 are not kept");
        }
        out += "\n";
        // indent the body
        size_t p = 0;
        // Relies on each piece added to body ending in a newline. Without a final one, find would
        // return npos, p would wrap to 0 and the loop would never end.
        while (p < body.size()) {
            size_t nl = body.find('\n', p);
            out += "  " + body.substr(p, nl - p) + "\n";
            p = nl + 1;
        }
    }
    return out;
}

} // namespace xpdc
