// xpdc: compiles the readable source of a description file into its binary form, and prints a binary
// file back as source.
//
//   xpdc SOURCE [MORE...] -o OUTPUT
//   xpdc --dump FILE [--layout description|command|constraints] [-o OUTPUT]
#include "constraints.hpp"
#include "dump.hpp"
#include "source.hpp"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <set>
#include <string>
#include <vector>

namespace {

// Reads in binary mode so that offsets and line ends arrive unchanged. A file that cannot be
// opened gives false and leaves data as it was; an empty file gives true and an empty string.
bool ReadAll(const std::string& path, std::string& data) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    data = ss.str();
    return true;
}

// Writes to a neighbouring .tmp file and renames it over the target. If opening or writing fails,
// the function returns before the rename, so an earlier output stays in place.
bool WriteAll(const std::string& path, const std::string& data) {
    std::string tmp = path + ".tmp";
    {
        // The stream lives in its own block so that it is flushed and closed before the rename
        // below.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
        if (!out)
            return false;
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

// Returns 2, which sets a wrong command line apart from the 1 used for failed reads, compiles and
// writes.
int Usage() {
    std::cerr << "usage: xpdc SOURCE [MORE...] -o OUTPUT\n"
                 "       xpdc --dump FILE [--layout description|command|constraints] [-o OUTPUT]\n";
    return 2;
}

// The length test comes first because substr would otherwise get a wrapped-around start position.
bool EndsWithNoCase(const std::string& s, const std::string& tail) {
    if (s.size() < tail.size())
        return false;
    return xpdc::EqualsNoCase(std::string_view(s).substr(s.size() - tail.size()), tail);
}

// Writes a dump to the output file or the standard output, with its warnings.
int PrintDump(const std::string& input, const std::string& output, const std::string& text,
              const std::vector<std::string>& warnings) {
    // Warnings go to the error stream, so the dump text on standard output can be piped or
    // compiled again without them.
    for (const std::string& w : warnings)
        std::cerr << input << ": warning: " << w << "\n";
    if (output.empty()) {
        std::cout << text;
        return std::cout ? 0 : 1;
    }
    if (!WriteAll(output, text)) {
        std::cerr << output << ": error: cannot write the file\n";
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::string input, output, layoutName;
    std::vector<std::string> more; // further sources whose sections follow those of the first
    bool dump = false;
    // An -o or --layout without a value after it fails the i + 1 test, falls through to the check
    // for a leading '-' and ends in the usage text.
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--dump")
            dump = true;
        else if (a == "-o" && i + 1 < argc)
            output = argv[++i];
        else if (a == "--layout" && i + 1 < argc)
            layoutName = argv[++i];
        else if (!a.empty() && a[0] == '-')
            return Usage();
        else if (input.empty())
            input = a;
        else
            more.push_back(a);
    }
    // Compiling needs -o because the result is binary; a dump may go to standard output but takes
    // exactly one file.
    if (input.empty() || (!dump && output.empty()) || (dump && !more.empty()))
        return Usage();

    std::string data;
    if (!ReadAll(input, data)) {
        std::cerr << input << ": error: cannot read the file\n";
        return 1;
    }

    // An explicit --layout wins over the file name: a name ending in _C.XPD selects the constraint
    // dump only when no layout is given.
    if (dump && (layoutName == "constraints" || (layoutName.empty() && EndsWithNoCase(input, "_C.XPD")))) {
        std::vector<std::string> warnings;
        std::string text = xpdc::cst::Dump(std::vector<uint8_t>(data.begin(), data.end()), warnings);
        return PrintDump(input, output, text, warnings);
    }

    if (dump) {
        // Without --layout the file name decides: a tail of _M.XPD in any case means the command
        // layout, and other names mean description.
        xpdc::Layout layout = xpdc::Layout::Description;
        if (layoutName == "command")
            layout = xpdc::Layout::Command;
        else if (layoutName.empty() && EndsWithNoCase(input, "_M.XPD"))
            layout = xpdc::Layout::Command;
        else if (!layoutName.empty() && layoutName != "description")
            return Usage();
        std::vector<std::string> warnings;
        std::string text = xpdc::Dump(std::vector<uint8_t>(data.begin(), data.end()), layout, warnings);
        return PrintDump(input, output, text, warnings);
    }

    // A constraint table is one source of its own layout.
    if (xpdc::cst::IsConstraintSource(data)) {
        if (!more.empty()) {
            std::cerr << input << ": error: a constraint table is compiled from one source\n";
            return 1;
        }
        xpdc::Diagnostics diag;
        diag.file = input;
        std::vector<uint8_t> bytes;
        if (!xpdc::cst::Compile(data, bytes, diag)) {
            for (const std::string& m : diag.messages)
                std::cerr << m << "\n";
            return 1;
        }
        if (!WriteAll(output, std::string(bytes.begin(), bytes.end()))) {
            std::cerr << output << ": error: cannot write the file\n";
            return 1;
        }
        return 0;
    }

    xpdc::Source source;
    bool failed = false;
    std::set<std::string> names; // section names, upper case: unique across all the sources
    // The main source joins the list at the front, so one loop handles all the files, and their
    // sections keep the order of the command line.
    more.insert(more.begin(), input);
    for (size_t n = 0; n < more.size(); n++) {
        const std::string& file = more[n];
        const bool first = n == 0; // the main source, read above
        if (!first && !ReadAll(file, data)) {
            std::cerr << file << ": error: cannot read the file\n";
            return 1;
        }
        xpdc::Source part;
        xpdc::Diagnostics diag;
        diag.file = file;
        // The layouts are compared only after a successful Parse, since a source that failed may
        // not have got as far as its layout line.
        if (xpdc::Parse(data, part, diag) && !first && part.layout != source.layout)
            diag.Error(1, "every source of one file has the same layout");
        // Parse sees repeats only within its own text, so names are collected here across the
        // files.
        for (const xpdc::Section& s : part.sections) {
            std::string upper = s.name;
            for (char& c : upper)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (!names.insert(upper).second)
                diag.Error(s.line, "section '" + s.name + "' is already given by another source");
        }
        // A faulty source does not end the loop, so one run shows the messages of the later
        // sources too; failed then keeps Write from running.
        if (diag.Failed()) {
            for (const std::string& m : diag.messages)
                std::cerr << m << "\n";
            failed = true;
            continue;
        }
        // The first source supplies the layout and its sections; later ones only append theirs,
        // and Write emits sections in this order.
        if (first)
            source = std::move(part);
        else
            for (xpdc::Section& s : part.sections)
                source.sections.push_back(std::move(s));
    }
    if (failed)
        return 1;
    std::vector<uint8_t> bytes = xpdc::Write(source);
    if (!WriteAll(output, std::string(bytes.begin(), bytes.end()))) {
        std::cerr << output << ": error: cannot write the file\n";
        return 1;
    }
    return 0;
}
