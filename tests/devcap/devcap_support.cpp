/*
 * Turns a description body into a loaded record: the body is written to a source file, xpdc
 * compiles it, the result is opened through its Windows path and Load_CmnDevCap reads it. A failed
 * compilation or open is reported as a test failure where it happens, and the caller gets an empty
 * path or null. A separate part works on text alone: ParseSource has Words cut each line and
 * gathers the statements under their sections. Lookups into the parsed sections return pointers,
 * so the sections must outlive what is found in them.
 */
#include "devcap_support.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <unistd.h>

namespace devcaptest {

namespace {

// The process id keeps test processes that run at the same time apart, as in 1234-case.xpds.
// Within one process the same name gives the same path, so a later file replaces the earlier one.
std::string WorkPath(const std::string& name) {
    std::filesystem::create_directories(DEVCAP_WORK);
    return std::string(DEVCAP_WORK) + "/" + std::to_string(getpid()) + "-" + name;
}

} // namespace

std::string Compile(const std::string& body, const std::string& name) {
    std::string source = WorkPath(name + ".xpds");
    std::string output = WorkPath(name + ".XPD");
    {
        // The inner block closes the stream, so the whole source is on disk before xpdc reads it.
        std::ofstream out(source, std::ios::binary);
        out << "xpd description\n" << body << "\n";
    }
    // Without this, a file left by an earlier call with the same name could pass for the new
    // result.
    std::filesystem::remove(output);
    // Error output is joined to standard output because popen reads only the latter, and the
    // failure text needs the compiler's messages.
    std::string command = std::string(DEVCAP_XPDC) + " '" + source + "' -o '" + output + "' 2>&1";
    std::string messages;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[512];
        while (fgets(buffer, sizeof(buffer), p))
            messages += buffer;
        int rc = pclose(p);
        if (rc != 0) {
            ADD_FAILURE() << "xpdc failed on " << name << ":\n" << messages;
            return "";
        }
    }
    return output;
}

File OpenHost(const std::string& hostPath) {
    std::u16string path = testkit::WinPath(hostPath);
    return File(XpdOpenFile(reinterpret_cast<LPCWSTR>(path.c_str())));
}

// The record is handed out after the file closes at the end of this function. A null from
// Load_CmnDevCap is passed on without a test failure, so callers must check the result.
Record LoadSource(const std::string& body, const std::string& name) {
    std::string path = Compile(body, name);
    if (path.empty())
        return nullptr;
    File file = OpenHost(path);
    if (!file) {
        ADD_FAILURE() << "cannot open " << path;
        return nullptr;
    }
    return Record(Load_CmnDevCap(file.get()));
}

std::string BuiltDescription() {
    return testkit::DriverDir() + "/WDRX7T_D.XPD";
}

std::vector<unsigned char> ReadBytes(const std::string& hostPath) {
    std::ifstream in(hostPath, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string WriteBytes(const std::vector<unsigned char>& bytes, const std::string& name) {
    std::string path = WorkPath(name);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::string U8(const WCHAR* text) {
    return testkit::U8(std::u16string_view(text));
}

// ---- Source text
// -------------------------------------------------------------------------------------------

namespace {

// Splits a line into words: bare, "quoted" (escapes \\ \" \n \t), name=value and name="value".
std::vector<std::string> Words(const std::string& line, std::vector<bool>& quoted) {
    // Grows in step with quoted, which must come in empty so that both share an index.
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            i++;
        // A # starts a comment only where a word would begin; inside a word it is kept.
        if (i >= line.size() || line[i] == '#')
            break;
        std::string word;
        bool q = line[i] == '"'; // a quoted word, not a name=value word
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
            if (line[i] == '"') {
                i++;
                while (i < line.size() && line[i] != '"') {
                    // For \x41 this adds the single byte 0x41 and skips three characters; the
                    // common step below skips the fourth.
                    if (line[i] == '\\' && i + 3 < line.size() && line[i + 1] == 'x' &&
                        std::isxdigit(static_cast<unsigned char>(line[i + 2])) &&
                        std::isxdigit(static_cast<unsigned char>(line[i + 3]))) {
                        // \xHH: one byte of the field's code page
                        word += static_cast<char>(std::stoi(line.substr(i + 2, 2), nullptr, 16));
                        i += 3;
                    } else if (line[i] == '\\' && i + 1 < line.size()) {
                        char c = line[++i];
                        word += c == 'n' ? '\n' : c == 't' ? '\t' : c;
                    } else {
                        word += line[i];
                    }
                    i++;
                }
                i++;
            } else {
                word += line[i++];
            }
        }
        words.push_back(word);
        quoted.push_back(q);
    }
    return words;
}

} // namespace

// The pointers lead into statements and are good only while that vector is unchanged.
std::vector<const Statement*> Section::Entries() const {
    std::vector<const Statement*> out;
    for (const Statement& s : statements)
        if (s.verb == "entry")
            out.push_back(&s);
    return out;
}

const Statement* Section::Values() const {
    for (const Statement& s : statements)
        if (s.verb == "values")
            return &s;
    return nullptr;
}

std::vector<Section> ParseSource(const std::string& text) {
    std::vector<Section> sections;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<bool> quoted;
        std::vector<std::string> words = Words(line, quoted);
        if (words.empty())
            continue;
        if (words[0] == "section") {
            Section s;
            s.name = words.size() > 1 ? words[1] : "";
            // The header "section FeatureSetting duplicates=allow" leaves kind empty, since a word
            // with = is never taken as the kind.
            for (size_t w = 2; w < words.size(); w++) {
                if (words[w] == "ordered")
                    s.ordered = true;
                else if (w == 2 && words[w].find('=') == std::string::npos)
                    s.kind = words[w];
            }
            sections.push_back(s);
            continue;
        }
        if (sections.empty())
            continue;
        Statement st;
        st.verb = words[0];
        for (size_t w = 1; w < words.size(); w++) {
            size_t eq = words[w].find('=');
            // Splits at the first =, so a=b=c gives field a the value b=c. A word that opens with
            // a quote stays whole even if it holds =.
            if (!quoted[w] && eq != std::string::npos && eq > 0)
                st.fields[words[w].substr(0, eq)] = words[w].substr(eq + 1);
            else
                st.words.push_back(words[w]);
        }
        sections.back().statements.push_back(st);
    }
    return sections;
}

const Section* FindSection(const std::vector<Section>& sections, const std::string& name) {
    for (const Section& s : sections)
        if (s.name == name)
            return &s;
    return nullptr;
}

// Base 0 takes the radix from the prefix: 0x1F gives 31 and -12 gives -12. Text without a number
// gives 0.
long long Number(const std::string& text) {
    return std::strtoll(text.c_str(), nullptr, 0);
}

} // namespace devcaptest
