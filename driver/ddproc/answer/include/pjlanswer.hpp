// The printer's answers to the status dialogue of WDRX7T_D, read as outside input: the bytes received are
// split into answers at form feeds, and each answer is read by the category it belongs to. Every line,
// field and list is bounded; what cannot be read is left out, never guessed.
//
// Then the printer's words are turned into the keys of the description (ddwords): machine, installable
// options, the paper of each tray, the consumables and the stored files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ddproc {

inline constexpr size_t kMaxAnswerBytes = 64 * 1024; // all answers of one dialogue together
inline constexpr size_t kMaxLineBytes = 256;         // a longer line is cut here
inline constexpr size_t kMaxLines = 128;             // lines of one answer beyond these are dropped
inline constexpr size_t kMaxWordBytes = 80;          // a value (name, paper, ...) is cut here

// One answer: the echoed command line and the lines before its form feed (line ends removed).
struct Answer {
    std::string echo;
    std::vector<std::string> lines;
};

// The complete answers in the bytes (each ended by a form feed); bytes after the last form feed are not an
// answer. At most kMaxAnswerBytes are read.
std::vector<Answer> SplitAnswers(std::string_view bytes);
// The number of form feeds in the first kMaxAnswerBytes bytes.
size_t CountAnswers(std::string_view bytes);

// The value of NAME=VALUE in a line of words (NAME in any case; VALUE up to the next blank, or quoted);
// empty when absent.
std::string FieldOf(std::string_view line, std::string_view name);

// INFO ID: the model text without its quotes.
std::string ParseId(const Answer& a);

struct StatusInfo {
    int code = 0;
    std::string display;
    bool online = false;
};
bool ParseStatus(const Answer& a, StatusInfo* out);

struct ConfigInfo {
    std::vector<std::string> trays;   // IN TRAYS
    std::vector<std::string> options; // OPTIONS: the installed units
    uint64_t memory = 0;              // MEMORY, bytes
    bool hasMemory = false;
};
// INFO CONFIG; false when the answer is "?" or holds nothing of it.
bool ParseConfig(const Answer& a, ConfigInfo* out);

struct TrayInfo {
    std::string name, paper, media, orientation, weight, color, punched;
};
// INFO ORVTRAYS: one tray a line.
std::vector<TrayInfo> ParseTrays(const Answer& a);

struct SupplyInfo {
    std::string name;
    int level = -1; // 0..100, -1 unknown
    std::string state;
};
// INFO ORVSUPPLIES: one supply a line ("<name>" LEVEL=n STATE=w).
std::vector<SupplyInfo> ParseSupplies(const Answer& a);

struct ProfileInfo {
    std::string file, deviceClass, space;
};
// INFO ORVPROFILES: one stored profile a line ("<file>" CLASS=w SPACE=w).
std::vector<ProfileInfo> ParseProfiles(const Answer& a);

struct DirEntry {
    std::string name;
    bool directory = false;
    uint64_t size = 0;
};
// FSDIRLIST: the entries, "." and ".." left out; false for FILEERROR or an answer that is no listing.
bool ParseDirList(const Answer& a, std::vector<DirEntry>* out);

} // namespace ddproc
