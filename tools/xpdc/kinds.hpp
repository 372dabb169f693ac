// Section kinds of the description format and the record layouts the compiler and the dump share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xpdc {

enum class Layout { Description, Command };

// Kind codes are stored in the section header's first reserved word (description files), so that a dump
// can tell the kind of a section whose name it does not know. Readers do not look at them.
enum class Kind : uint32_t {
    Entries = 1,
    Option = 2,
    Tray = 3,
    Resolution = 4,
    OutPaper = 5,
    Paper = 6,
    Value = 7,
    Record = 8,      // records that begin with key and display-text offsets
    PlainRecord = 9, // records without offsets
    FontSub = 10,
    DevFont = 11,
    KeyValue = 12,
    KeyValue256 = 13,
    Range = 14,
    EditField = 15,
    SizePair = 16,
    MachineInfo = 17,
    Country = 18,
    Commands = 19,     // command-template file: groups of items
    PjlKeyValue = 20,  // command-template file: the 8-byte key/value block
    Watermark = 21,    // preset watermarks: 80-byte records with three text offsets
    Separator = 22,    // separator page texts: one 128-byte record of six label/face/size items
    ColorCommand = 23, // colour-setting command rows: 40-byte groups of 64-byte key/value items
    LastKind = ColorCommand,
};

enum class FieldType {
    U32, // also accepts negative numbers (stored as two's complement)
    U16,
    U8,
    U64,
    Chars,   // inline ASCII, NUL-padded, width bytes
    WChars,  // inline UTF-16, NUL-padded, width characters
    Bytes,   // raw bytes (raw fields only)
    KeyRef,  // offset of a pooled ASCII text
    TextRef, // offset of a pooled UTF-16 text
    Numbers, // a run of u32 values; sets the word at flag to 1 when given
};

struct FieldDef {
    std::string_view name;
    FieldType type;
    uint32_t offset;
    uint32_t width = 4; // bytes (Chars), characters (WChars), count of values (Numbers)
    int32_t flag = -1;  // Numbers: offset of the validity word
};

struct KindInfo {
    Kind kind;
    std::string_view word;      // as written in sources
    uint32_t recordSize;        // 0: variable / set by size=
    bool list;                  // reached through the offset array
    std::string_view statement; // the body statement that makes one record ("entry", "pair", ...)
    std::vector<FieldDef>
        fields; // fields[0] is the positional key, fields[1] the positional text when named so
};

const KindInfo* FindKind(std::string_view word);
const KindInfo& Info(Kind kind);
// The kind the readers take a section of this name for; nullopt when the name is not known.
std::optional<Kind> KnownKind(Layout layout, std::string_view sectionName);
bool KindAllowed(Layout layout, Kind kind);

bool EqualsNoCase(std::string_view a, std::string_view b);

// Edit-field continuation blocks.
inline constexpr std::string_view kEditLists[] = {"letters", "digits", "symbols", "doublebyte"};
inline constexpr std::string_view kCheckWords[] = {"kind", "title", "text", "range", "rangeinch"};
inline constexpr std::string_view kLengthCheckWords[] = {"kind", "title", "text", "range", "extra"};

} // namespace xpdc
