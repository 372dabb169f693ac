// Soft fonts of a decoded PCL XL stream (all multi-byte fields of the font format are big-endian).
#include "softfont.h"

#include <cstdio>
#include <stdexcept>

namespace xlfont {
namespace {

// Reads a big-endian field: bytes 01 02 give 0x0102. The bounds test comes before the access and
// throws, so the parsers can read fields without testing the length each time.
uint16_t U16(const std::vector<uint8_t>& b, size_t at) {
    if (at + 2 > b.size())
        throw std::runtime_error("field beyond the data");
    return static_cast<uint16_t>((b[at] << 8) | b[at + 1]);
}

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return (static_cast<uint32_t>(U16(b, at)) << 16) | U16(b, at + 2);
}

// Builds the key under which Read tracks a font, one char per element of the FontName array.
// Header, character and removal operators go through it alike, so their names compare equal.
std::string NameOf(const xldec::Operation& op) {
    const xldec::Value& v = op.At(0xA8);
    std::string s;
    for (int64_t c : v.ints)
        s.push_back(static_cast<char>(c));
    return s;
}

// The exception unwinds to Read, ParseFontHeader or ParseCharData, which turn it into their error
// text; nothing after a Fail call runs.
void Fail(const std::string& what) {
    throw std::runtime_error(what);
}

// The header data: format 0, then segments up to the null segment.
void ParseHeader(Font& f, const std::vector<uint8_t>& h) {
    if (h.size() < 8)
        Fail("font header shorter than 8 bytes");
    if (h[0] != 0)
        Fail("font header format is not 0");
    if (h[1] > 3)
        Fail("orientation out of range");
    f.technology = h[4];
    if (f.technology != 1 && f.technology != 254)
        Fail("font scaling technology " + std::to_string(h[4]));
    f.characterCount = U16(h, 6);
    // Segments start right after the 8 fixed bytes. Each has a two-byte id, a four-byte size and
    // that many data bytes, so the position moves on by at least 6 per turn and the loop ends.
    size_t at = 8;
    bool end = false;
    while (!end) {
        // This is also where a header without a null segment fails, since the loop has no other
        // normal way out than that segment.
        if (at + 6 > h.size())
            Fail("segment head beyond the header");
        std::string id{static_cast<char>(h[at]), static_cast<char>(h[at + 1])};
        uint32_t size = U32(h, at + 2);
        size_t body = at + 6;
        if (body + size > h.size())
            Fail("segment " + id + " larger than the header");
        // The null segment is known by its raw FF FF bytes, not by a two-letter id.
        if (h[at] == 0xFF && h[at + 1] == 0xFF) {
            if (size != 0)
                Fail("null segment with data");
            end = true;
        } else if (id == "BR") {
            if (size != 4 || f.technology != 254)
                Fail("BR segment of size " + std::to_string(size));
            f.resolutionX = U16(h, body);
            f.resolutionY = U16(h, body + 2);
        } else if (id == "GC") {
            // The size must fit the region count at offset 4 exactly: 6 bytes of head and 6 for
            // each region, so 2 regions need 18.
            if (size < 6 || U16(h, body) != 0 || U16(h, body + 4) * 6u + 6 != size)
                Fail("GC segment malformed");
            f.galley = true;
        } else if (id == "GT") {
            if (f.technology != 1)
                Fail("GT segment in a bitmap font");
            if (size < 12)
                Fail("GT segment without an offset table");
            // Table offsets count from the start of the segment data, so the segment is copied out
            // and indexed from 0.
            std::vector<uint8_t> seg(h.begin() + static_cast<long>(body),
                                     h.begin() + static_cast<long>(body + size));
            f.offsetTable.assign(seg.begin(), seg.begin() + 12);
            uint16_t n = U16(seg, 4);
            // The directory has 16 bytes per table after the 12-byte offset table; 10 tables end
            // at byte 172.
            if (12 + 16u * n > size)
                Fail("GT directory beyond the segment");
            for (uint16_t i = 0; i < n; ++i) {
                size_t e = 12 + 16u * i;
                std::string tag(seg.begin() + static_cast<long>(e), seg.begin() + static_cast<long>(e + 4));
                uint32_t off = U32(seg, e + 8), len = U32(seg, e + 12);
                // Recorded before the length test, so an empty table still shows in directoryOrder
                // while it is absent from tables. A tag listed twice appears twice here, and its
                // later data replaces the earlier in tables.
                f.directoryOrder.push_back(tag);
                if (len == 0)
                    continue;
                if (off < 12 + 16u * n || off % 4 != 0 || off + len > size)
                    Fail("GT table " + tag + " outside the segment");
                f.tables[tag].assign(seg.begin() + off, seg.begin() + off + len);
            }
        } else {
            Fail("unknown segment " + id);
        }
        at = body + size;
    }
    if (at != h.size())
        Fail("data after the null segment");
    if (f.technology == 1 && !f.galley)
        Fail("TrueType font without a GC segment");
}

// Picks the layout by the font's technology, so the font header must have been parsed first. A
// character of the other kind fails on its format and class bytes.
Char ParseChar(const Font& f, uint32_t code, const std::vector<uint8_t>& d) {
    Char c;
    c.code = code;
    if (d.size() < 2)
        Fail("character data shorter than its header");
    if (f.technology == 1) {
        if (d[0] != 1 || d[1] != 1)
            Fail("TrueType character not format 1 class 1");
        // The size field counts itself and what follows, but not the format and class bytes: 20
        // glyph bytes after the 10-byte head make 30 bytes in all and a field of 28.
        if (d.size() < 10 || U16(d, 2) + 2u != d.size())
            Fail("TrueType character data size does not match");
        c.leftSideBearing = static_cast<int16_t>(U16(d, 4));
        c.advanceWidth = U16(d, 6);
        c.glyphIndex = U16(d, 8);
        c.data.assign(d.begin() + 10, d.end());
    } else {
        if (d[0] != 0 || d[1] != 0)
            Fail("bitmap character not format 0 class 0");
        if (d.size() < 10)
            Fail("bitmap character header short");
        c.bitmap = true;
        c.leftOffset = static_cast<int16_t>(U16(d, 2));
        c.topOffset = static_cast<int16_t>(U16(d, 4));
        c.width = U16(d, 6);
        c.height = U16(d, 8);
        // Rows are padded to whole bytes: 13 pixels take 2 bytes, so 5 rows need 20 bytes after
        // the 10-byte head.
        size_t row = (c.width + 7u) / 8u;
        if (d.size() != 10 + row * c.height)
            Fail("bitmap rows do not fill the character");
        c.data.assign(d.begin() + 10, d.end());
    }
    return c;
}

} // namespace

// Parses straight into the caller's font, so after a failure it can hold part of the header. Pass
// a fresh Font, since directory tags are appended to what is there.
bool ParseFontHeader(const std::vector<uint8_t>& header, Font* font, std::string* error) {
    try {
        ParseHeader(*font, header);
        return true;
    } catch (const std::exception& e) {
        *error = e.what();
        return false;
    }
}

// The result is assigned after ParseChar returns, so a failed parse leaves out as it was.
bool ParseCharData(const Font& font, uint32_t code, const std::vector<uint8_t>& data, Char* out,
                   std::string* error) {
    try {
        *out = ParseChar(font, code, data);
        return true;
    } catch (const std::exception& e) {
        *error = e.what();
        return false;
    }
}

// Follows the downloads as a small state machine: inHeader and inChar say which one is open, and
// other operators may not interrupt it. A broken rule stops the read, with the fonts finished so
// far still in the result.
Result Read(const xldec::Result& stream) {
    Result r;
    try {
        // Holds indexes, not pointers, because r.fonts may move its elements as it grows.
        std::map<std::string, size_t> live; // name -> font index
        std::string headerName, charName;
        bool inHeader = false, inChar = false;
        std::vector<uint8_t> header;
        for (const xldec::Operation& op : stream.ops) {
            if (op.name == "BeginFontHeader") {
                if (inHeader || inChar)
                    Fail("BeginFontHeader inside a download");
                if (op.At(0xA9).Int() != 0)
                    Fail("font format is not 0");
                headerName = NameOf(op);
                // A name can be downloaded again once RemoveFont has freed it.
                if (live.count(headerName))
                    Fail("second header under the name " + headerName);
                inHeader = true;
                header.clear();
            } else if (op.name == "ReadFontHeader") {
                if (!inHeader)
                    Fail("ReadFontHeader outside a header");
                // One header may arrive in several pieces; they are joined here and parsed as a
                // whole at EndFontHeader, so a segment may cross a piece boundary.
                header.insert(header.end(), op.data.begin(), op.data.end());
            } else if (op.name == "EndFontHeader") {
                if (!inHeader)
                    Fail("EndFontHeader outside a header");
                Font f;
                f.name = headerName;
                f.headerBytes = header.size();
                f.headers = 1;
                ParseHeader(f, header);
                live[headerName] = r.fonts.size();
                r.fonts.push_back(std::move(f));
                inHeader = false;
            } else if (op.name == "BeginChar") {
                if (inHeader || inChar)
                    Fail("BeginChar inside a download");
                charName = NameOf(op);
                if (!live.count(charName))
                    Fail("characters for the unknown font " + charName);
                inChar = true;
            } else if (op.name == "ReadChar") {
                if (!inChar)
                    Fail("ReadChar outside BeginChar");
                if (static_cast<size_t>(op.At(0xA3).Int()) != op.data.size())
                    Fail("CharDataSize differs from the data");
                Font& f = r.fonts[live[charName]];
                f.chars.push_back(ParseChar(f, static_cast<uint32_t>(op.At(0xA2).Int()), op.data));
            } else if (op.name == "EndChar") {
                if (!inChar)
                    Fail("EndChar without BeginChar");
                inChar = false;
            } else if (op.name == "RemoveFont") {
                std::string name = NameOf(op);
                if (!live.count(name))
                    Fail("RemoveFont of the unknown font " + name);
                // Just the name is released. The Font stays in r.fonts, and a later download under
                // the same name gets a new entry.
                live.erase(name);
                r.removed.push_back(name);
            } else if (inHeader || inChar) {
                Fail(op.name + " inside a font or character download");
            }
        }
        if (inHeader || inChar)
            Fail("download not closed at the end of the stream");
        r.ok = true;
    } catch (const std::exception& e) {
        r.error = e.what();
    }
    return r;
}

} // namespace xlfont
