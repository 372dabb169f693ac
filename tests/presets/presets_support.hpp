// Helpers of the preset tests: documents as text, the Python reference, host files.
#pragma once

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <windows.h>

#include <testkit/machine.hpp>

#include "presets/setdoc.h"

namespace presets_test {

// Four uppercase digits per character without separators, so "A1" gives 00410031. Empty text
// becomes "-", which keeps every field of a space-separated dump line in place.
inline std::string Hex(const WCHAR* p, size_t n) {
    if (n == 0)
        return "-";
    std::string s;
    char buf[8];
    for (size_t i = 0; i < n; i++) {
        std::snprintf(buf, sizeof(buf), "%04X", static_cast<unsigned>(p[i]));
        s += buf;
    }
    return s;
}

inline std::u16string Serialised(const SETDOC* pDoc) {
    DWORD cb = 0;
    LPWSTR p = SetFile_Serialize(pDoc, &cb);
    // The size comes back in bytes and is halved to characters. The string takes its own copy
    // before the buffer is freed, and a null result gives an empty string.
    std::u16string s(p ? p : u"", p ? cb / 2 : 0);
    SetFile_MemFree(p);
    return s;
}

// The document in the reference's dump form.
inline std::string Dump(const SETDOC* pDoc) {
    std::string out;
    for (const SETDOCSECTION* s = pDoc->pFirst; s; s = s->pNext) {
        out += "S " + Hex(s->pszName, s->cchName) + "\n";
        for (const SETDOCLINE* l = s->pFirst; l; l = l->pNext) {
            out += "L " + std::to_string(l->dwKind) + " " + Hex(l->pszKey, l->cchKey) + " " +
                   Hex(l->pszValue, l->cchValue) + " " + Hex(l->pszText, l->cchText) + "\n";
        }
    }
    std::u16string t = Serialised(pDoc);
    out += "T " + Hex(t.data(), t.size()) + "\n";
    return out;
}

// Returns what the command writes to standard output, or an empty string when the pipe cannot be
// opened. The exit status is not passed on.
inline std::string RunCapture(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

inline std::string Python(const std::string& args) {
    // The arguments reach the shell as written, so the caller does any quoting.
    return RunCapture(std::string(PRESETS_PYTHON) + " " + PRESETS_SETDOCREF + " " + args);
}

inline void WriteHost(const std::string& path, const std::string& bytes) {
    // The temporary stream closes at the end of this statement, so the file is complete when the
    // function returns.
    std::ofstream(path, std::ios::binary) << bytes;
}

inline PSETDOC ParseText(const std::u16string& text) {
    // The length passed here counts characters, not bytes.
    return SetFile_Parse(reinterpret_cast<LPCWSTR>(text.data()), static_cast<DWORD>(text.size()));
}

} // namespace presets_test
