// Helpers of the capability-record tests: descriptions compiled from small sources, the built description,
// and a reader of the description source text.
#pragma once

#include <cmndcdata.h>

#include <testkit/fixture.hpp>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace devcaptest {

struct RecordDeleter {
    void operator()(PCMNDCDATA p) const { Delete_CmnDevCap(p); }
};
using Record = std::unique_ptr<CMNDCDATA, RecordDeleter>;

struct FileCloser {
    void operator()(PXPDFILE p) const { XpdCloseFile(p); }
};
using File = std::unique_ptr<XPDFILE, FileCloser>;

// Compiles a description source (without its "xpd description" line) with xpdc into a file of the work
// folder; the host path, or "" with a test failure.
std::string Compile(const std::string& body, const std::string& name);
File OpenHost(const std::string& hostPath);
// Compiles and loads; null with a test failure when the source does not compile.
Record LoadSource(const std::string& body, const std::string& name);
// The built device description of the driver directory.
std::string BuiltDescription();
std::vector<unsigned char> ReadBytes(const std::string& hostPath);
std::string WriteBytes(const std::vector<unsigned char>& bytes, const std::string& name);

std::string U8(const WCHAR* text);

// One statement of a source: its words, with name=value words split out.
struct Statement {
    std::string verb;                          // entry, pair, values, group, item, default
    std::vector<std::string> words;            // bare or quoted words after the verb, unquoted
    std::map<std::string, std::string> fields; // name=value words, values unquoted
};
struct Section {
    std::string name;
    std::string kind; // as declared after the name, or ""
    bool ordered = false; // the source marks the section "ordered"
    std::vector<Statement> statements;
    std::vector<const Statement*> Entries() const; // the "entry" statements
    const Statement* Values() const;
};
// The sections of a description source text, in order.
std::vector<Section> ParseSource(const std::string& text);
const Section* FindSection(const std::vector<Section>& sections, const std::string& name);
long long Number(const std::string& text); // decimal or 0x hexadecimal, optionally negative

class DevCapTest : public testkit::MachineTest {};

} // namespace devcaptest
