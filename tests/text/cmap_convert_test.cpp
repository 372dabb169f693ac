// The character conversion in front of a format-4 segment search: Shift-JIS and Wansung subtables take codes
// of their code page, every other subtable the character itself. Expected codes are Python's cp932, cp949
// and cp1252 codecs.
#include <gtest/gtest.h>

#include <string>

#include <testkit/fixture.hpp>

#include <windows.h>

#include "text/ttfread.h"

namespace {

class CmapConversion : public testkit::MachineTest {};

TEST_F(CmapConversion, CodesOfTheSubtablesCodePage) {
    struct Case {
        const char* acp;
        WORD encoding;
        char16_t ch;
        WORD code;
    } cases[] = {
        {"932", 2, u'A', 0x41},    // up to 0x7E: the character itself
        {"932", 2, u'あ', 0x82A0}, // two bytes: first x 256 + second
        {"932", 2, u'ｱ', 0xB1},    // half-width katakana: its one byte
        {"949", 5, u'가', 0xB0A1}, // Wansung in a Korean system code page
        {"949", 5, u'漢', 0xF9D3},
        {"1252", 5, u'é', 0xE9}, // a one-byte result stays one byte (no second byte to combine)
        {"1252", 5, u'~', 0x7E},
        {"1252", 1, u'é', 0xE9}, // Unicode subtables: the character itself
        {"1252", 1, u'가', 0xAC00},
        {"1252", 3, u'漢', 0x6F22}, // other encodings too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.acp) + " " + std::to_string(c.encoding) + " " + std::to_string(c.ch));
        Machine().Set("acp", c.acp);
        EXPECT_EQ(FontCmapConvertChar(c.encoding, c.ch), c.code);
    }
}

} // namespace
