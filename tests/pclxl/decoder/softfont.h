// A reader of the soft fonts of a decoded PCL XL stream, written from the published PCL XL font format: font
// headers (format 0) with their segments (BR, GT, GC, null), TrueType characters (format 1, class 1) and
// bitmap characters (format 0, class 0). Every rule of the format it checks ends the read with a message.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "xldecoder.h"

namespace xlfont {

struct Char {
    uint32_t code = 0;
    bool bitmap = false;
    // TrueType: the header fields and the glyph bytes.
    int16_t leftSideBearing = 0;
    uint16_t advanceWidth = 0;
    uint16_t glyphIndex = 0;
    // Bitmap: the header fields and the rows (padded width / 8 bytes each).
    int16_t leftOffset = 0;
    int16_t topOffset = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    std::vector<uint8_t> data; // glyph bytes (TrueType) or rows (bitmap)
};

struct Font {
    std::string name;
    uint8_t technology = 0; // 1 TrueType, 254 bitmap
    uint16_t characterCount = 0;
    uint16_t resolutionX = 0, resolutionY = 0;          // BR
    std::vector<uint8_t> offsetTable;                   // GT: the 12 bytes
    std::vector<std::string> directoryOrder;            // GT: the tags in directory order
    std::map<std::string, std::vector<uint8_t>> tables; // GT: present tables, unpadded
    bool galley = false;                                // GC
    std::vector<Char> chars;                            // in download order
    size_t headerBytes = 0;                             // header data bytes
    size_t headers = 0;                                 // font headers sent under this name
};

struct Result {
    bool ok = false;
    std::string error;
    std::vector<Font> fonts;          // one per name; a name downloaded again after its removal adds one
    std::vector<std::string> removed; // RemoveFont names, in order
};

Result Read(const xldec::Result& stream);

// The same rules for one font header's data (all its ReadFontHeader data joined) and for one character's
// data in a font read so: false with a message on a broken rule.
bool ParseFontHeader(const std::vector<uint8_t>& header, Font* font, std::string* error);
bool ParseCharData(const Font& font, uint32_t code, const std::vector<uint8_t>& data, Char* out,
                   std::string* error);

} // namespace xlfont
