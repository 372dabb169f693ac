// Independent references for the string tests: Python's codecs, run as a child process.
#pragma once

#include <cstdio>
#include <string>

namespace strings_test {

inline std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Runs a python3 program (given as text, passed through a hex literal so that no quoting matters) and
// returns what it prints.
inline std::string RunPython(const std::string& program) {
    std::string cmd = "python3 -c \"exec(bytes.fromhex('" + Hex(program) + "').decode())\"";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return out;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

} // namespace strings_test
