// Reading the printer's answers: bounded splitting at form feeds and one reader per category.
#include "pjlanswer.hpp"

#include <algorithm>
#include <cctype>

namespace ddproc {
namespace {

// Reads raw printer bytes in two stages. SplitAnswers cuts them at form feeds into an echo and its
// lines, and the Parse functions then each turn one Answer into a structure, mostly through
// LeadingQuoted for a quoted name and FieldOf for NAME=VALUE pairs. The helpers report failure
// without touching their output, so defaults survive unreadable input. Readers that return a list
// skip lines they cannot use, while those that return bool write to the caller's structure only on
// success and accept a null one.
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The result is a view into the caller's characters, so it must not outlive them.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (IsBlank(s.front()) || s.front() == '\r' || s.front() == '\n'))
        s.remove_prefix(1);
    while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// A word of the printer: printable ASCII only (anything else becomes a blank), at most kMaxWordBytes.
std::string Word(std::string_view s) {
    std::string out;
    for (char c : s.substr(0, kMaxWordBytes)) {
        unsigned char u = static_cast<unsigned char>(c);
        out.push_back(u >= 0x20 && u < 0x7F ? c : ' ');
    }
    return std::string(Trim(out));
}

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Digits only, with no sign or blanks. The limit of 19 digits keeps the sum from overflowing: the
// largest such number, 9999999999999999999, is still below 2^64.
bool ParseU64(std::string_view s, uint64_t* out) {
    if (s.empty() || s.size() > 19)
        return false;
    uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    *out = v;
    return true;
}

// The limit of 1000000 on the magnitude comes before the cast to a signed type, so neither the
// negation nor the final cast to int can overflow. A lone "-" fails as an empty number.
bool ParseInt(std::string_view s, int lo, int hi, int* out) {
    bool neg = !s.empty() && s.front() == '-';
    if (neg)
        s.remove_prefix(1);
    uint64_t v = 0;
    if (!ParseU64(s, &v) || v > 1000000)
        return false;
    long long x = neg ? -static_cast<long long>(v) : static_cast<long long>(v);
    if (x < lo || x > hi)
        return false;
    *out = static_cast<int>(x);
    return true;
}

// A line's leading quoted text (the quotes removed), and the rest after it.
bool LeadingQuoted(std::string_view line, std::string* text, std::string_view* rest) {
    line = Trim(line);
    if (line.size() < 2 || line.front() != '"')
        return false;
    size_t end = line.find('"', 1);
    if (end == std::string_view::npos)
        return false;
    *text = Word(line.substr(1, end - 1));
    *rest = line.substr(end + 1);
    // A quoted text of nothing but blanks counts as missing, although text and rest have been
    // written by then.
    return !text->empty();
}

} // namespace

// Uses the same byte limit as SplitAnswers, so the count equals the number of answers that
// function returns for the same bytes.
size_t CountAnswers(std::string_view bytes) {
    bytes = bytes.substr(0, kMaxAnswerBytes);
    return static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\f'));
}

std::vector<Answer> SplitAnswers(std::string_view bytes) {
    bytes = bytes.substr(0, kMaxAnswerBytes);
    std::vector<Answer> answers;
    size_t start = 0;
    for (;;) {
        size_t ff = bytes.find('\f', start);
        if (ff == std::string_view::npos)
            break;
        std::string_view body = bytes.substr(start, ff - start);
        start = ff + 1;
        Answer a;
        bool first = true;
        size_t pos = 0;
        while (pos < body.size()) {
            size_t nl = body.find('\n', pos);
            std::string_view line =
                body.substr(pos, nl == std::string_view::npos ? body.size() - pos : nl - pos);
            pos = nl == std::string_view::npos ? body.size() : nl + 1;
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            line = line.substr(0, kMaxLineBytes);
            if (first) {
                // Whatever stands before the echo (a Universal Exit Language, stray bytes) is not the echo.
                size_t at = line.find("@PJL");
                if (at == std::string_view::npos)
                    at = line.find("@pjl");
                // Blank lines ahead of the echo are passed over. The first line with other text
                // becomes the echo even without a PJL prefix, so it never lands among the answer's
                // lines.
                if (at == std::string_view::npos && Trim(line).empty())
                    continue;
                a.echo = std::string(Trim(at == std::string_view::npos ? line : line.substr(at)));
                first = false;
                continue;
            }
            if (a.lines.size() < kMaxLines)
                a.lines.emplace_back(line);
        }
        // Pushed even when the body was empty, so an answer's index stays equal to the number of
        // form feeds before it.
        answers.push_back(std::move(a));
    }
    return answers;
}

std::string FieldOf(std::string_view line, std::string_view name) {
    // Upper-casing keeps the length, so a position found in this copy is also valid in the
    // original line, from which the value is taken with its case intact.
    std::string up = Upper(line);
    std::string key = Upper(name) + "=";
    size_t at = 0;
    for (;;) {
        at = up.find(key, at);
        if (at == std::string::npos)
            return {};
        // The name must start the line or follow a blank. Looking for COLOR in "PAPERCOLOR=X
        // COLOR=RED" passes over the first hit and returns "RED".
        if (at == 0 || IsBlank(up[at - 1]))
            break;
        at += key.size();
    }
    std::string_view v = line.substr(at + key.size());
    if (!v.empty() && v.front() == '"') {
        size_t end = v.find('"', 1);
        // Without a closing quote the value runs to the end of the line.
        return Word(v.substr(1, end == std::string_view::npos ? v.size() - 1 : end - 1));
    }
    size_t end = 0;
    while (end < v.size() && !IsBlank(v[end]))
        ++end;
    return Word(v.substr(0, end));
}

std::string ParseId(const Answer& a) {
    for (const auto& line : a.lines) {
        std::string text;
        std::string_view rest;
        if (LeadingQuoted(line, &text, &rest))
            return text;
        std::string w = Word(line);
        if (!w.empty() && w != "?")
            return w;
    }
    return {};
}

bool ParseStatus(const Answer& a, StatusInfo* out) {
    StatusInfo st;
    bool any = false;
    for (const auto& line : a.lines) {
        std::string code = FieldOf(line, "CODE"), display = FieldOf(line, "DISPLAY"),
                    online = FieldOf(line, "ONLINE");
        // Only a five-digit code makes the answer valid; a display text or online flag alone does
        // not. When a field occurs on several lines, the last usable value stays.
        if (!code.empty() && ParseInt(code, 10000, 99999, &st.code))
            any = true;
        if (!display.empty())
            st.display = display;
        if (!online.empty())
            st.online = Upper(online) == "TRUE";
    }
    if (any && out)
        *out = st;
    return any;
}

bool ParseConfig(const Answer& a, ConfigInfo* out) {
    ConfigInfo c;
    bool any = false;
    std::vector<std::string>* list = nullptr;
    size_t expected = 0;
    for (const auto& raw : a.lines) {
        std::string_view line = raw;
        // Tested on the raw line, because trimming would remove the tab that marks a list entry.
        // Entries beyond the announced count, or under a group that is not collected, are dropped.
        if (!line.empty() && line.front() == '\t') {
            if (list && list->size() < expected)
                list->push_back(Word(line.substr(1)));
            continue;
        }
        // A line without a leading tab ends the current list, so entries of an unknown or
        // malformed group cannot slip into the one before it.
        list = nullptr;
        std::string up = Upper(Trim(line));
        size_t open = up.find(" [");
        if (open != std::string::npos && up.size() > open + 2 && up.back() == ']') {
            std::string head = up.substr(0, open);
            // For "OPTIONS [2 ENUMERATED]" the bracket is found at 7 and the length is 22, so head
            // is "OPTIONS" and inner takes 22 - 7 - 3 = 12 characters, "2 ENUMERATED". The number
            // before the blank becomes the expected count, capped at kMaxLines.
            std::string inner = up.substr(open + 2, up.size() - open - 3);
            size_t blank = inner.find(' ');
            uint64_t n = 0;
            if (blank == std::string::npos || !ParseU64(inner.substr(0, blank), &n))
                continue;
            expected = static_cast<size_t>(std::min<uint64_t>(n, kMaxLines));
            if (head == "IN TRAYS")
                list = &c.trays;
            else if (head == "OPTIONS")
                list = &c.options;
            if (list)
                any = true;
            continue;
        }
        if (up.rfind("MEMORY=", 0) == 0 && ParseU64(Trim(up.substr(7)), &c.memory)) {
            c.hasMemory = true;
            any = true;
        }
    }
    if (any && out)
        *out = std::move(c);
    return any;
}

std::vector<TrayInfo> ParseTrays(const Answer& a) {
    std::vector<TrayInfo> trays;
    for (const auto& raw : a.lines) {
        std::string_view line = Trim(raw);
        size_t blank = 0;
        while (blank < line.size() && !IsBlank(line[blank]))
            ++blank;
        // A first word containing "=" means the line has no tray name. A lone "?" does pass as a
        // name, but TrayKeysOf finds no key for it.
        if (blank == 0 || line.substr(0, blank).find('=') != std::string_view::npos)
            continue;
        TrayInfo t;
        t.name = Word(line.substr(0, blank));
        t.paper = FieldOf(line, "PAPER");
        t.media = FieldOf(line, "MEDIATYPE");
        t.orientation = FieldOf(line, "ORIENTATION");
        t.weight = FieldOf(line, "WEIGHT");
        t.color = FieldOf(line, "COLOR");
        t.punched = FieldOf(line, "PUNCHED");
        trays.push_back(std::move(t));
    }
    return trays;
}

std::vector<SupplyInfo> ParseSupplies(const Answer& a) {
    std::vector<SupplyInfo> supplies;
    for (const auto& line : a.lines) {
        SupplyInfo s;
        std::string_view rest;
        if (!LeadingQuoted(line, &s.name, &rest))
            continue;
        int level = -1;
        // A missing level or one outside the range, such as 120, leaves -1, and the supply is
        // still listed with its state.
        if (ParseInt(FieldOf(rest, "LEVEL"), -1, 100, &level))
            s.level = level;
        s.state = FieldOf(rest, "STATE");
        supplies.push_back(std::move(s));
    }
    return supplies;
}

std::vector<ProfileInfo> ParseProfiles(const Answer& a) {
    std::vector<ProfileInfo> profiles;
    for (const auto& line : a.lines) {
        ProfileInfo p;
        std::string_view rest;
        if (!LeadingQuoted(line, &p.file, &rest))
            continue;
        p.deviceClass = FieldOf(rest, "CLASS");
        p.space = FieldOf(rest, "SPACE");
        profiles.push_back(std::move(p));
    }
    return profiles;
}

bool ParseDirList(const Answer& a, std::vector<DirEntry>* out) {
    if (Upper(a.echo).find("FSDIRLIST") == std::string::npos)
        return false;
    std::vector<DirEntry> entries;
    for (const auto& raw : a.lines) {
        std::string_view line = Trim(raw);
        // One error line rejects the whole listing, including entries already read, and leaves the
        // caller's list as it was.
        if (Upper(line).rfind("FILEERROR", 0) == 0)
            return false;
        // The name is everything before " TYPE=", so it may contain blanks: "MY FORM.PRN TYPE=FILE
        // SIZE=1024" gives "MY FORM.PRN".
        size_t at = Upper(line).find(" TYPE=");
        if (at == std::string::npos || at == 0)
            continue;
        DirEntry e;
        e.name = Word(line.substr(0, at));
        std::string type = Upper(FieldOf(line, "TYPE"));
        e.directory = type == "DIR";
        if (!e.directory && type != "FILE")
            continue;
        // A file needs a readable size to be listed; a directory keeps size 0.
        if (!e.directory && !ParseU64(FieldOf(line, "SIZE"), &e.size))
            continue;
        if (e.name.empty() || e.name == "." || e.name == "..")
            continue;
        entries.push_back(std::move(e));
    }
    if (out)
        *out = std::move(entries);
    return true;
}

} // namespace ddproc
