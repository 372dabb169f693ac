// Strict reader of PJL-framed jobs (see pjlreader.h).
#include "pjlreader.h"

#include <set>
#include <sstream>

namespace pjldec {

// Reads a PJL-framed print job strictly: an opening UEL, header lines from JOB to ENTER, a PCL XL
// stream, another UEL, trailer lines ending with EOJ, and a closing UEL. ReadJob locates the
// frame, ReadLines passes each line to CheckLine, which parses operands with ParseOptions, and the
// bytes between header and trailer go to xldec::Decode. The line checks return an empty string for
// success; the first failure ends the reading and is kept in the job's error. Setting and Listing
// work on the resulting Job.
const char kUel[] = "\x1B%-12345X";

namespace {

// Escape, percent sign, "-12345" and X make 1 + 1 + 6 + 1 = 9 bytes; this must stay in step with
// kUel.
const size_t kUelLength = 9;

// The lookup is case-sensitive, so a command in lower case counts as unknown.
const std::set<std::string>& Commands() {
    static const std::set<std::string> s = {"JOB",     "EOJ",        "SET",     "DEFAULT",    "COMMENT",
                                            "ENTER",   "ECHO",       "INFO",    "INQUIRE",    "DINQUIRE",
                                            "USTATUS", "USTATUSOFF", "RESET",   "INITIALIZE", "OPMSG",
                                            "RDYMSG",  "STMSG",      "FSQUERY", "FSDIRLIST",  "FSINIT"};
    return s;
}

// Blank, '=' and the double quote are left out on purpose of parsing: they end an unquoted name or
// value.
bool IsWordChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.' || c == ':' || c == '/' || c == ',' || c == '+' || c == '*' || c == '!' ||
           c == '#';
}

// Splits "NAME=value NAME2=\"text\"" into pairs; "" when well formed.
std::string ParseOptions(const std::string& s, size_t at,
                         std::vector<std::pair<std::string, std::string>>* out) {
    while (at < s.size()) {
        while (at < s.size() && s[at] == ' ') {
            ++at;
        }
        if (at >= s.size()) {
            break;
        }
        size_t start = at;
        while (at < s.size() && IsWordChar(s[at])) {
            ++at;
        }
        std::string name = s.substr(start, at - start);
        // Blanks were skipped and the end ruled out, so s[at] exists and is a character that
        // cannot start a name.
        if (name.empty()) {
            return "unexpected character '" + std::string(1, s[at]) + "'";
        }
        // Blanks may stand on either side of '='. A name without '=' gets an empty value: "A B=1"
        // gives A with "" and B with "1".
        while (at < s.size() && s[at] == ' ') {
            ++at;
        }
        std::string value;
        if (at < s.size() && s[at] == '=') {
            ++at;
            while (at < s.size() && s[at] == ' ') {
                ++at;
            }
            if (at < s.size() && s[at] == '"') {
                // The string runs to the next quote, with no escapes. An empty quoted string is
                // accepted, unlike an empty unquoted value.
                size_t close = s.find('"', at + 1);
                if (close == std::string::npos) {
                    return "unterminated string";
                }
                value = s.substr(at + 1, close - at - 1);
                at = close + 1;
                if (at < s.size() && s[at] != ' ') {
                    return "text after a string";
                }
            } else {
                size_t vs = at;
                while (at < s.size() && IsWordChar(s[at])) {
                    ++at;
                }
                value = s.substr(vs, at - vs);
                if (value.empty()) {
                    return "empty value of " + name;
                }
            }
        }
        out->emplace_back(name, value);
    }
    return "";
}

} // namespace

// Returns "" for a valid line, otherwise the reason. On failure the line may already be partly
// filled in.
std::string CheckLine(const std::string& text, Line* line) {
    if (text.compare(0, 4, "@PJL") != 0) {
        return "not a PJL line";
    }
    // The bytes are taken as unsigned, so those from 0x80 up pass, while a tab is refused like
    // other control bytes.
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) {
            return "control byte in the line";
        }
    }
    line->text = text;
    if (text.size() == 4) {
        return "";
    }
    if (text[4] != ' ') {
        return "no blank after @PJL";
    }
    // In "@PJL SET A=1" the command runs from 5 to the blank at 8, and the operands are parsed
    // from 9. A second blank after @PJL would leave an empty command, which is unknown.
    size_t at = 5;
    size_t end = text.find(' ', at);
    line->command = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (Commands().count(line->command) == 0) {
        return "unknown command " + line->command;
    }
    // The text of a COMMENT is free and is not parsed. Without operands, only SET, DEFAULT and
    // ENTER are refused.
    if (line->command == "COMMENT" || end == std::string::npos) {
        return line->command == "SET" || line->command == "DEFAULT" || line->command == "ENTER"
                   ? "missing operand"
                   : "";
    }
    std::vector<std::pair<std::string, std::string>> options;
    std::string error = ParseOptions(text, end + 1, &options);
    if (!error.empty()) {
        return error;
    }
    if (line->command == "SET" || line->command == "DEFAULT") {
        // An empty value passes only if the line contains a quote, so A="" is accepted and a lone
        // A is not.
        if (options.size() != 1 || (options[0].second.empty() && text.find('"') == std::string::npos)) {
            return "SET takes one variable = value";
        }
        line->variable = options[0].first;
        line->value = options[0].second;
    } else if (line->command == "ENTER") {
        if (options.size() != 1 || options[0].first != "LANGUAGE" || options[0].second.empty()) {
            return "ENTER takes LANGUAGE = name";
        }
        line->variable = "LANGUAGE";
        line->value = options[0].second;
    } else if (line->command == "JOB" || line->command == "EOJ") {
        // Only the option names are checked here; for the remaining commands well-formed options
        // are enough.
        for (const auto& o : options) {
            if (o.first != "NAME" && o.first != "START" && o.first != "END" && o.first != "PASSWORD" &&
                o.first != "DISPLAY") {
                return "unknown JOB option " + o.first;
            }
        }
    }
    return "";
}

namespace {

// Reads the PJL lines from at (after a UEL) up to the end or an ENTER; false with the error.
bool ReadLines(const std::vector<uint8_t>& b, size_t& at, size_t end, std::vector<Line>* lines,
               bool stopAtEnter, std::string* error) {
    while (at < end) {
        size_t lf = at;
        while (lf < end && b[lf] != '\n') {
            ++lf;
        }
        if (lf == end) {
            *error = "line without a line end at " + std::to_string(at);
            return false;
        }
        // A carriage return before the line feed is dropped. Testing lf > at first keeps an empty
        // line from looking at the byte before it.
        size_t stop = lf > at && b[lf - 1] == '\r' ? lf - 1 : lf;
        Line line;
        line.offset = at;
        std::string text(b.begin() + at, b.begin() + stop);
        std::string why = CheckLine(text, &line);
        if (!why.empty()) {
            *error = why + " at " + std::to_string(at) + ": " + text;
            return false;
        }
        lines->push_back(line);
        at = lf + 1;
        // What follows ENTER is no longer PJL text, so reading must stop there, with at on the
        // first byte after that line.
        if (stopAtEnter && line.command == "ENTER") {
            return true;
        }
    }
    return true;
}

} // namespace

Job ReadJob(const std::vector<uint8_t>& b, const xldec::Options& options) {
    Job job;
    // Returns the job with everything parsed so far, so a failed job can still be listed.
    auto fail = [&](const std::string& e) {
        job.error = e;
        return job;
    };
    const std::string uel(kUel);
    auto uelAt = [&](size_t at) {
        // The length is tested first, so the comparison does not run past the end of the buffer.
        return at + kUelLength <= b.size() && std::equal(uel.begin(), uel.end(), b.begin() + at);
    };
    if (!uelAt(0)) {
        return fail("the job does not open with a UEL");
    }
    size_t at = kUelLength;
    // The trailer: the last UEL that a PJL line follows, up to the closing UEL at the very end.
    if (b.size() < 2 * kUelLength || !uelAt(b.size() - kUelLength)) {
        return fail("the job does not end with a UEL");
    }
    size_t trailer = std::string::npos;
    // Searches backwards from just below the closing UEL down to at, because the stream may itself
    // contain the UEL bytes; the last one followed by @PJL is taken.
    for (size_t p = b.size() - kUelLength; p-- > at;) {
        if (uelAt(p) && p + kUelLength + 4 <= b.size() &&
            std::string(b.begin() + p + kUelLength, b.begin() + p + kUelLength + 4) == "@PJL") {
            trailer = p;
            break;
        }
    }
    if (trailer == std::string::npos) {
        return fail("no trailer");
    }
    std::string error;
    // Moves at past the ENTER line, which makes it the start of the PCL XL stream below.
    if (!ReadLines(b, at, trailer, &job.header, true, &error)) {
        return fail("header: " + error);
    }
    if (job.header.empty() || job.header.front().command != "JOB") {
        return fail("the header does not begin with @PJL JOB");
    }
    if (job.header.back().command != "ENTER" || job.header.back().value != "PCLXL") {
        return fail("the header does not end with @PJL ENTER LANGUAGE=PCLXL");
    }
    std::vector<uint8_t> stream(b.begin() + at, b.begin() + trailer);
    job.pcl = xldec::Decode(stream, options);
    if (!job.pcl.ok) {
        return fail("PCL XL: " + job.pcl.error);
    }
    size_t t = trailer + kUelLength;
    if (!ReadLines(b, t, b.size() - kUelLength, &job.trailer, false, &error)) {
        return fail("trailer: " + error);
    }
    int jobs = 0;
    int eojs = 0;
    for (const Line& l : job.header) {
        jobs += l.command == "JOB";
        eojs += l.command == "EOJ";
        if (l.command == "ENTER" && &l != &job.header.back()) {
            return fail("ENTER before the end of the header");
        }
    }
    for (const Line& l : job.trailer) {
        jobs += l.command == "JOB";
        eojs += l.command == "EOJ";
        if (l.command == "ENTER") {
            return fail("ENTER in the trailer");
        }
    }
    // Header and trailer are counted together: exactly one JOB, already known to open the header,
    // and one EOJ, which must be the last trailer line.
    if (jobs != 1 || eojs != 1 || job.trailer.empty() || job.trailer.back().command != "EOJ") {
        return fail("JOB and EOJ do not pair");
    }
    job.ok = true;
    return job;
}

// The last SET of the variable in the header wins; DEFAULT lines are ignored, and a variable that
// was not set gives "".
std::string Job::Setting(const std::string& variable) const {
    std::string value;
    for (const Line& l : header) {
        if (l.command == "SET" && l.variable == variable) {
            value = l.value;
        }
    }
    return value;
}

// Also works for a failed job: the parts that were read come first, the trailer is left out when
// empty, and the error stands last.
std::string Job::Listing() const {
    std::ostringstream o;
    o << "UEL\n";
    for (const Line& l : header) {
        o << "PJL " << l.text << "\n";
    }
    o << pcl.Listing();
    if (!trailer.empty()) {
        o << "UEL\n";
        for (const Line& l : trailer) {
            o << "PJL " << l.text << "\n";
        }
        o << "UEL\n";
    }
    if (!ok) {
        o << "error: " << error << "\n";
    }
    return o.str();
}

} // namespace pjldec
