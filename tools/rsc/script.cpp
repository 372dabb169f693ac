// The resource script for windres: numeric styles, class names, every resource in its language.
#include "rsc.hpp"

#include <cstdio>
#include <sstream>

namespace rsc {
namespace {

std::string Quote(const std::string& s) {
    std::string o = "\"";
    for (char c : s) {
        if (c == '"')
            o += "\"\"";
        else if (c == '\\')
            o += "\\\\";
        else
            o += c;
    }
    return o + "\"";
}

std::string Hex(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%08X", v);
    return b;
}

std::string Language(int lang) {
    char b[48];
    std::snprintf(b, sizeof b, "LANGUAGE 0x%02X, 0x%02X\n", lang & 0x3FF, lang >> 10);
    return b;
}

void Items(std::ostringstream& o, const std::vector<MenuItem>& items, int depth) {
    std::string pad(depth * 4, ' ');
    o << pad << "BEGIN\n";
    for (const MenuItem& i : items) {
        if (i.separator)
            o << pad << "    MENUITEM SEPARATOR\n";
        else if (i.popup) {
            o << pad << "    POPUP " << Quote(i.text) << "\n";
            Items(o, i.items, depth + 1);
        } else
            o << pad << "    MENUITEM " << Quote(i.text) << ", " << i.id << "\n";
    }
    o << pad << "END\n";
}

} // namespace

std::string Script(const Module& m) {
    std::ostringstream o;
    o << "// Made by the resource compiler from the sources in data/resources; do not edit.\n\n";
    for (const Dialog& d : m.dialogs) {
        uint32_t style;
        TemplateStyle(d.kind, style);
        o << Language(d.language);
        o << d.id << (d.ex ? " DIALOGEX " : " DIALOG ") << d.x << ", " << d.y << ", " << d.w << ", " << d.h
          << "\n";
        o << "STYLE " << Hex(style) << "\n";
        if (d.caption)
            o << "CAPTION " << Quote(*d.caption) << "\n";
        o << "FONT " << d.fontSize << ", " << Quote(d.fontName);
        if (d.ex)
            o << ", 400, 0, " << (d.fontName == "MS Shell Dlg" ? "0x01" : "0x80");
        o << "\nBEGIN\n";
        for (const Control& c : d.controls)
            o << "    CONTROL " << Quote(c.text) << ", " << c.id << ", " << Quote(c.cls) << ", "
              << Hex(c.style)
              << ((c.style & 0x10000000) ? ""
                                         : " | NOT 0x10000000") // windres adds WS_VISIBLE unless told not to
              << ", " << c.placed.x << ", " << c.placed.y << ", " << c.placed.w << ", " << c.placed.h << "\n";
        o << "END\n\n";
    }
    for (const Menu& mn : m.menus) {
        o << Language(mn.language) << mn.id << " MENU\n";
        Items(o, mn.items, 0);
        o << "\n";
    }
    for (const Bitmap& b : m.bitmaps)
        o << Language(b.language) << b.id << " BITMAP \"bmp" << b.id << ".bmp\"\n";
    for (const Icon& i : m.icons)
        o << Language(i.language) << i.id << " ICON \"ico" << i.id << ".ico\"\n";
    for (const Cursor& c : m.cursors)
        o << Language(c.language) << c.id << " CURSOR \"cur" << c.id << ".cur\"\n";
    for (const Avi& a : m.avis)
        o << Language(a.language) << a.id << " AVI \"avi" << a.id << ".avi\"\n";
    if (!m.strings.empty()) {
        std::map<int, std::vector<const String*>> byLanguage;
        for (const String& s : m.strings)
            byLanguage[s.language].push_back(&s);
        for (auto& [lang, list] : byLanguage) {
            o << "\n" << Language(lang) << "STRINGTABLE\nBEGIN\n";
            for (const String* s : list)
                o << "    " << s->id << " " << Quote(s->text) << "\n";
            o << "END\n";
        }
    }
    if (m.version) {
        const Version& v = *m.version;
        char block[16];
        std::snprintf(block, sizeof block, "%04X04B0", v.language);
        o << "\n" << Language(v.language) << "1 VERSIONINFO\n";
        o << "FILEVERSION " << v.v[0] << "," << v.v[1] << "," << v.v[2] << "," << v.v[3] << "\n";
        o << "PRODUCTVERSION " << v.v[0] << "," << v.v[1] << "," << v.v[2] << "," << v.v[3] << "\n";
        o << "FILEFLAGSMASK 0x3F\nFILEFLAGS 0x0\nFILEOS 0x40004\nFILETYPE 0x2\nFILESUBTYPE 0x0\nBEGIN\n";
        o << "    BLOCK \"StringFileInfo\"\n    BEGIN\n        BLOCK \"" << block << "\"\n        BEGIN\n";
        std::string ver = std::to_string(v.v[0]) + "." + std::to_string(v.v[1]) + "." +
                          std::to_string(v.v[2]) + "." + std::to_string(v.v[3]);
        o << "            VALUE \"FileDescription\", " << Quote(v.description) << "\n";
        o << "            VALUE \"FileVersion\", " << Quote(ver) << "\n";
        o << "            VALUE \"ProductVersion\", " << Quote(ver) << "\n";
        o << "        END\n    END\n    BLOCK \"VarFileInfo\"\n    BEGIN\n";
        o << "        VALUE \"Translation\", 0x" << std::hex << v.language << std::dec
          << ", 1200\n    END\nEND\n";
    }
    return o.str();
}

} // namespace rsc
