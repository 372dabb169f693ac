// The readable source of a description file, its parser and its writer.
#pragma once

#include "kinds.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace xpdc {

struct Token {
    bool quoted = false;
    bool attr = false; // name=value
    std::string name;  // attr name
    std::string text;  // bare text, or the raw (still escaped) content of a quoted string
};

struct Ref {
    uint32_t at = 0;
    bool wide = false;
    std::string bytes;
    std::u16string units;
};

struct Rec {
    int line = 0;
    std::vector<uint8_t> bytes;
    std::vector<Ref> refs;
    std::optional<std::string> key; // for duplicate checks and defaults
    std::string itemText;           // command item: template text (ANSI bytes)
    std::vector<Rec> items;         // group: its items
};

struct EditList {
    uint32_t kind = 0;
    uint32_t count = 0;
    std::vector<uint8_t> data;
};

struct Section {
    int line = 0;
    std::string name;
    Kind kind = Kind::Entries;
    uint32_t recordSize = 0;
    uint32_t keyMax = 31;
    uint32_t textMax = 350;
    bool duplicatesAllowed = false;
    bool ordered = false;     // bit 0x100 of the header word at +44: entries are taken in list order
    std::vector<Rec> records; // entries, records, pairs, groups
    // default entry: key, index, or none
    std::optional<std::string> defaultKey;
    std::optional<uint32_t> defaultIndex;
    bool defaultNone = false;
    int defaultLine = 0;
    bool hasValues = false;
    Rec values; // range, editfield, sizepair, country
    EditList lists[4];
    uint32_t check[5] = {};
    uint32_t lengthCheck[5] = {};
};

struct Source {
    Layout layout = Layout::Description;
    std::vector<Section> sections;
};

struct Diagnostics {
    std::string file;
    std::vector<std::string> messages;
    void Error(int line, const std::string& message);
    bool Failed() const { return !messages.empty(); }
};

// Splits one source line into tokens; false with a message on a lexical error.
bool Tokenize(const std::string& line, std::vector<Token>& tokens, std::string& error);

// Builds one record of a list kind (or a pair, an item, a values record) from the tokens after the
// statement word. recordSize is the size of the record.
bool BuildRecord(const KindInfo& info, uint32_t recordSize, const std::vector<Token>& tokens, Rec& rec,
                 std::string& error, bool positionalAllowed = true);

bool Parse(const std::string& text, Source& source, Diagnostics& diag);
std::vector<uint8_t> Write(const Source& source);

// Decodes the escaped content of a quoted text into bytes (wide false) or UTF-16 units (wide true).
bool DecodeText(const std::string& raw, bool wide, std::string& bytes, std::u16string& units,
                std::string& error);

// Escaping for the dump.
std::string QuoteBytes(const std::string& bytes);
std::string QuoteUnits(const std::u16string& units);
std::string KeyToken(const std::string& key); // bare when it can be, else quoted

} // namespace xpdc
