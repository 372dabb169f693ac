// A strict reader of print jobs framed by PJL, written for tests from the public PJL reference: the job
// opens with the Universal Exit Language command (ESC %-12345X), then "@PJL" command lines (CR LF or LF),
// each a known command whose values are words or quoted strings without control bytes; JOB and EOJ come in
// pairs; "@PJL ENTER LANGUAGE=PCLXL" hands the rest to the strict PCL XL decode; after the PCL XL session
// the trailer opens with a UEL, holds the EOJ and ends with a UEL. Any deviation ends the read with a
// message.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xldecoder.h"

namespace pjldec {

// The Universal Exit Language command.
extern const char kUel[];

struct Line {
    size_t offset = 0;
    std::string text;     // the line without its line end
    std::string command;  // "JOB", "SET", "ENTER", ... ("" for a bare "@PJL")
    std::string variable; // SET and DEFAULT: the variable; ENTER: "LANGUAGE"
    std::string value;    // its value, quotes removed
};

struct Job {
    bool ok = false;
    std::string error;
    std::vector<Line> header;
    xldec::Result pcl; // the PCL XL stream between the header and the trailer
    std::vector<Line> trailer;
    std::string Listing() const;
    // The value of the last SET of the variable in the header, or "" when there is none.
    std::string Setting(const std::string& variable) const;
};

// Reads a whole job. PCL XL options apply to the stream between the header and the trailer.
Job ReadJob(const std::vector<uint8_t>& bytes, const xldec::Options& options = {});
// Checks one "@PJL" line (without its line end); "" when it is well formed, else the reason.
std::string CheckLine(const std::string& text, Line* line);

} // namespace pjldec
