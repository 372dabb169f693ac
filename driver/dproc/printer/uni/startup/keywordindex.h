// Look-up of the fixed keywords of a built-in table as lstrcmpiA compares them, in one step instead of a walk
// of the table. For texts of ASCII, lstrcmpiA calls two texts equal exactly when they are equal with the
// ASCII letters lower-cased; a text with any other byte is left to the caller's own walk, which compares it
// as lstrcmpiA does.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <unordered_map>

class KeywordIndex {
public:
    static constexpr int kMissing = -1;
    static constexpr int kNotAscii = -2;

    // The first entry of a keyword is the one found; `tag` tells apart keywords of the same name.
    void Add(LPCSTR keyword, UINT tag, int entry) {
        std::string key;
        if (keyword != nullptr && Fold(keyword, tag, key))
            m_entries.emplace(std::move(key), entry);
    }
    // The entry of the keyword, kMissing when the table has none, kNotAscii when the caller must walk.
    int Find(LPCSTR keyword, UINT tag) const {
        std::string key;
        if (keyword == nullptr || !Fold(keyword, tag, key))
            return kNotAscii;
        auto it = m_entries.find(key);
        return it == m_entries.end() ? kMissing : it->second;
    }

private:
    static bool Fold(LPCSTR keyword, UINT tag, std::string& out) {
        for (const char* p = keyword; *p; ++p) {
            unsigned char c = static_cast<unsigned char>(*p);
            if (c >= 0x80)
                return false;
            out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
        }
        out += '\0';
        out += std::to_string(tag);
        return true;
    }
    std::unordered_map<std::string, int> m_entries;
};
