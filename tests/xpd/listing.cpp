/*
 * Walks the section chain of an open file and turns it into text that can be compared line by line
 * with another reader's output. XpdListing follows the headers, picks a kind for a section by its
 * name, and prints the body according to that kind; Record formats the entries that start with a
 * key and a text, and the small helpers turn names, texts and offsets into printable form. Helpers
 * report a failed read as "-" or as whatever their zeroed variables hold, so damage shows up in
 * the listing instead of ending it. The exact spacing and order of the output are part of the
 * comparison.
 */
#include "listing.hpp"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct NameKind {
    const char* name;
    const char* kind;
};

// The kinds of the sections the reference files use (the same table as xpdref.py's).
const NameKind kKinds[] = {
    {"Version", "entries"},
    {"MessageStr", "entries"},
    {"WM_Font", "entries"},
    {"Alpha", "entries"},
    {"Staple", "option"},
    {"OutputTray", "option"},
    {"HolePunch", "option"},
    {"StapleX", "option"},
    {"InTray", "tray"},
    {"MediaType", "tray"},
    {"Collate", "tray"},
    {"Resolution", "resolution"},
    {"OutPaperSize", "outpaper"},
    {"PaperSize", "paper"},
    {"TabPaperPaperSize", "value"},
    {"DeviceOption", "value"},
    {"FeatureSetting", "kv"},
    {"DevInfo", "kv"},
    {"UI_Encryption", "kv"},
    {"PJL_Encryption", "kv"},
    {"RegistryKeySetting", "kv256"},
    {"ConsumSetting", "kv256"},
    {"Copies", "range"},
    {"Zoom", "range"},
    {"UserPaper_Width", "range"},
    {"UserLargePaper_Width", "sizepair"},
    {"UserLongLengthPaper_Length", "sizepair"},
    {"MachineInfo", "machineinfo"},
    {"Country", "country"},
};

// Escapes spaces, control bytes, bytes from 0x7F up, the backslash and the equals sign, so that a
// field stays one word and "name=value" can be split again. "a b" becomes a\x20b, and an empty
// string becomes '' so that it still shows.
std::string A(const std::string& s) {
    std::string out;
    char buf[8];
    // Unsigned on purpose: a signed 0xB5 would be widened with its sign and print as more than two
    // hex digits.
    for (unsigned char c : s) {
        if (c > 0x20 && c < 0x7F && c != '\\' && c != '=') {
            out += static_cast<char>(c);
        } else {
            snprintf(buf, sizeof(buf), "\\x%02X", c);
            out += buf;
        }
    }
    return out.empty() ? "''" : out;
}

// Takes a fixed-size field up to its first zero, or all n bytes when there is none, so a field
// filled to the brim is not read past its end.
std::string Chars(const void* p, size_t n) {
    const char* c = static_cast<const char*>(p);
    return std::string(c, strnlen(c, n));
}

// Offset 0 stands for no key. A text the reader refuses prints the same "-", so the listing does
// not tell these two apart.
std::string KeyAt(PXPDFILE f, DWORD dwOffset) {
    if (dwOffset == 0)
        return "-";
    CHAR sz[XPD_TEXT_BUFFER];
    if (!XpdReadStringA(f, dwOffset, sz))
        return "-";
    return A(sz);
}

// Prints the UTF-16 units in hex, joined by dots behind a "u": the text "AB" gives u0041.0042.
// This keeps the listing plain ASCII whatever the text holds.
std::string TextAt(PXPDFILE f, DWORD dwOffset) {
    if (dwOffset == 0)
        return "-";
    WCHAR sz[XPD_TEXT_BUFFER];
    if (!XpdReadStringW(f, dwOffset, sz))
        return "-";
    std::string out = "u";
    char buf[8];
    for (int i = 0; sz[i] != 0; i++) {
        snprintf(buf, sizeof(buf), "%s%04X", i ? "." : "", static_cast<unsigned>(sz[i]));
        out += buf;
    }
    return out;
}

// The read's result is not passed on. Because v starts at 0, a read that stores nothing gives 0,
// and callers go on with that as an offset or a count.
DWORD U32(PXPDFILE f, DWORD dwOffset) {
    DWORD v = 0;
    XpdReadOffset(f, dwOffset, &v);
    return v;
}

// Declared apart from its definition because GCC does not accept the attribute in this place on a
// definition. With it, the compiler checks the arguments against the format string.
std::string Fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Fmt(const char* format, ...) {
    // Output beyond 2047 characters is cut by vsnprintf. Longer fields are therefore escaped by A
    // and appended outside Fmt.
    char buf[2048];
    va_list args;
    va_start(args, format);
    vsnprintf(buf, sizeof(buf), format, args);
    va_end(args);
    return buf;
}

// Reads the offset as a plain entry first, since the record kinds all print a key and a text, and
// then reads it again as the full record of its kind. A kind without a branch below gives just the
// key and text.
std::string Record(PXPDFILE f, const std::string& kind, DWORD o) {
    XPDENTRY e = {};
    XpdReadEntry(f, o, &e);
    std::string head = "key=" + KeyAt(f, e.dwKey) + " text=" + TextAt(f, e.dwText);
    if (kind == "entries")
        return head;
    if (kind == "option") {
        XPDOPTIONRECORD r = {};
        XpdReadOptionRecord(f, o, &r);
        // Ids are printed signed, so one with all bits set shows as -1 and not as 4294967295. The
        // script's output has to use the same form.
        return head + Fmt(" id=%d command=", static_cast<int>(r.dwId)) + A(Chars(r.szCmdValue, 128));
    }
    if (kind == "tray") {
        XPDTRAYRECORD r = {};
        XpdReadTrayRecord(f, o, &r);
        return head + Fmt(" id=%d listed=%u command=", static_cast<int>(r.dwId), r.dwListed) +
               A(Chars(r.szCmdValue, 128));
    }
    if (kind == "resolution") {
        XPDRESOLUTIONRECORD r = {};
        XpdReadResolutionRecord(f, o, &r);
        return head + Fmt(" x=%u y=%u hv=%u bpp=%u scale=%u", r.dwResoX, r.dwResoY, r.dwResoHV,
                          r.dwBitsPerPixel, r.dwPatternScale);
    }
    if (kind == "outpaper") {
        XPDOUTPAPERRECORD r = {};
        XpdReadOutPaperRecord(f, o, &r);
        return head + Fmt(" id=%d text2=", static_cast<int>(r.dwId)) + TextAt(f, r.dwText2) +
               Fmt(" value1=%u value2=%u", r.dwValue1, r.dwValue2);
    }
    if (kind == "paper") {
        XPDPAPERRECORD r = {};
        XpdReadPaperRecord(f, o, &r);
        std::string s = head + Fmt(" id=%d size=%ux%u max=%ux%u", static_cast<int>(r.dwId), r.dwWidth,
                                   r.dwLength, r.dwMaxWidth, r.dwMaxLength);
        if (r.bPixelExtents) {
            std::string ext;
            // Up to six extents are printed, ending early at the first one whose resolution is 0.
            // Two of them look like 600:10:20,1200:20:40.
            for (int i = 0; i < 6; i++) {
                XPDPIXELEXTENT x = r.aPixelExtent[i];
                if (x.dwResolution == 0)
                    break;
                ext += Fmt("%s%u:%u:%u", ext.empty() ? "" : ",", x.dwResolution, x.dwExtentX, x.dwExtentY);
            }
            s += " extents=" + ext;
        }
        if (r.bMargin) {
            DWORD m[4];
            memcpy(m, r.adwMargin, sizeof(m));
            s += Fmt(" margin=%u,%u,%u,%u", m[0], m[1], m[2], m[3]);
        }
        std::string countries;
        // The country codes end at the first zero or after 47 values. An empty list prints as "-",
        // so the field is still present in the line.
        for (int i = 0; i < 47; i++) {
            DWORD c;
            memcpy(&c, reinterpret_cast<const BYTE*>(&r) + offsetof(XPDPAPERRECORD, adwCountry) + 4 * i, 4);
            if (c == 0)
                break;
            countries += Fmt("%s%u", countries.empty() ? "" : ",", c);
        }
        s += " text2=" + TextAt(f, r.dwText2) + " command=" + A(Chars(r.szCmdValue, 128)) +
             Fmt(" feed=%u printposition=%u double=", r.dwFeedCode, r.bPrintPosition) +
             A(Chars(r.szDoubleKey, 31)) +
             Fmt(":%u:%u:%u:", r.dwDoubleId, r.dwDoubleWidth, r.dwDoubleLength) +
             A(Chars(r.szDoubleCmdValue, 127)) + " countries=" + (countries.empty() ? "-" : countries);
        return s;
    }
    if (kind == "value") {
        XPDTABPAPERRECORD r = {};
        XpdReadTabPaperRecord(f, o, &r);
        DWORD v[3];
        memcpy(v, r.adwValue, sizeof(v));
        return head + Fmt(" values=%d,%d,%d,%d", static_cast<int>(r.dwValue), static_cast<int>(v[0]),
                          static_cast<int>(v[1]), static_cast<int>(v[2]));
    }
    return head;
}

// Gives the kind of the first row whose name matches, or null for a name the table does not hold.
// The caller then prints "?" and leaves the section's body out.
const char* KindOf(const std::string& name) {
    for (const NameKind& k : kKinds) {
        if (XpdKeyEquals(k.name, name.c_str()))
            return k.kind;
    }
    return nullptr;
}

} // namespace

std::string XpdListing(PXPDFILE f, bool bCommand) {
    std::string out;
    XPDFILEHEADER fh = {};
    XpdReadAt(f, &fh, sizeof(fh), 0);
    // The two file types have headers of different size. The name in the first 32 bytes and the
    // first entry at offset 32 are common to both; the next offset sits at 36 in a command file
    // and at 48 otherwise.
    const DWORD dwHeader = bCommand ? sizeof(XPDCMDSECTIONHEADER) : sizeof(XPDSECTIONHEADER);
    std::vector<DWORD> seen;
    DWORD S = 8;
    for (;;) {
        BYTE hdr[sizeof(XPDSECTIONHEADER)] = {};
        // A header that the end of the file cuts short ends the walk without a line of its own.
        if (XpdReadAt(f, hdr, dwHeader, S) != dwHeader)
            break;
        bool loop = false;
        // A next offset may point backwards, so the walk remembers where it has been. A chain 8,
        // 100, 8 prints two sections and stops when 8 comes up again.
        for (DWORD s : seen)
            loop = loop || s == S;
        if (loop)
            break;
        seen.push_back(S);
        std::string name = Chars(hdr, 32);
        // Can be false just for the first section, since the end of the loop refuses any later
        // offset at or beyond the end offset. Such a section gets its heading but no body.
        bool below = S < fh.dwEndOffset;
        std::string kind;
        if (bCommand)
            kind = XpdKeyEquals(name.c_str(), "Version")          ? "entries"
                   : XpdKeyEquals(name.c_str(), "PJL_Encryption") ? "pjlkv"
                                                                  : "commands";
        else
            kind = KindOf(name) ? KindOf(name) : "";
        out += "section " + A(name) + (below ? "" : " (past end)") + " " + (kind.empty() ? "?" : kind) + "\n";
        DWORD dwFirst, dwNext;
        memcpy(&dwFirst, hdr + 32, 4);
        memcpy(&dwNext, hdr + (bCommand ? 36 : 48), 4);
        if (below && !kind.empty()) {
            // The search finds the section where the walk found it.
            DWORD dwFound =
                bCommand ? XpdFindCommandSection(f, name.c_str()) : XpdFindSection(f, name.c_str());
            if (dwFound != S)
                out += Fmt("  !! search gives %u, not %u\n", dwFound, S);
            DWORD dwList = S + (bCommand ? 40 : XPD_LIST_OFFSET);
            XPDLISTHEADER list = {};
            XpdReadListHeader(f, dwList, &list);
            DWORD dwCount = list.dwCount;
            // In a command file the word after the count is the table offset. Read through
            // XPDLISTHEADER, it lands in the member called dwDefault.
            DWORD dwTable = bCommand ? list.dwDefault : list.dwOffsetArray;
            bool recordKind = kind == "entries" || kind == "option" || kind == "tray" ||
                              kind == "resolution" || kind == "outpaper" || kind == "paper" ||
                              kind == "value";
            if (recordKind && bCommand) {
                DWORD o = dwFirst;
                for (DWORD i = 0; i < dwCount; i++) {
                    out += Fmt("  chain %u ", i) + Record(f, "entries", o) + "\n";
                    // The link to the next entry is the word at offset 12 of the entry. The count
                    // decides when to stop, not a zero link.
                    o = U32(f, o + 12);
                }
            } else if (recordKind) {
                for (DWORD i = 0; i < dwCount; i++)
                    out += Fmt("  entry %u ", i) + Record(f, kind, U32(f, dwTable + 4 * i)) + "\n";
                // Entry sections can be reached in two ways, by the offset table and by the links
                // between entries. Printing both shows when they differ in order or content.
                if (kind == "entries") {
                    out += "  chain";
                    DWORD o = dwFirst;
                    for (DWORD i = 0; i < dwCount; i++) {
                        XPDENTRY e = {};
                        XpdReadEntry(f, o, &e);
                        out += " " + KeyAt(f, e.dwKey);
                        o = e.dwNext;
                    }
                    out += "\n";
                }
                if (dwCount != 0) {
                    XPDENTRY e = {};
                    if (list.dwDefault != 0)
                        XpdReadEntry(f, list.dwDefault, &e);
                    out += "  default " + (list.dwDefault ? KeyAt(f, e.dwKey) : std::string("-")) + "\n";
                }
            } else if (kind == "kv" || kind == "kv256") {
                DWORD dwPairs = 0, dwRecords = 0;
                XpdReadKeyValueBlock(f, S, name.c_str(), &dwPairs, &dwRecords);
                // Both pair sizes begin with a 32-byte key, and the value fills the rest. Reading
                // cb bytes into the larger struct serves both; the step between records has to be
                // the same cb.
                DWORD cb = kind == "kv" ? sizeof(XPDKEYVALUE) : sizeof(XPDLONGKEYVALUE);
                for (DWORD i = 0; i < dwPairs; i++) {
                    XPDLONGKEYVALUE kv = {};
                    XpdReadBlock(f, dwRecords + cb * i, cb, &kv);
                    out += "  pair " + A(Chars(kv.szKey, 32)) + " " + A(Chars(kv.szValue, cb - 32)) + "\n";
                }
            } else if (kind == "range") {
                XPDRANGE r = {};
                XpdReadRange(f, S + XPD_RECORD_OFFSET, &r);
                out += Fmt("  range min=%d max=%d default=%d\n", r.nMin, r.nMax, r.nDefault);
            } else if (kind == "sizepair") {
                XPDSIZEPAIR p = {};
                XpdReadBlock(f, S + XPD_RECORD_OFFSET, sizeof(p), &p);
                out += Fmt("  size min=%u max=%u\n", p.dwMin, p.dwMax);
            } else if (kind == "machineinfo") {
                // Three levels: the table gives the offset of a group, the group gives a count and
                // the offset of its items, and the items lie one behind the other.
                for (DWORD i = 0; i < dwCount; i++) {
                    XPDMACHINEGROUP g = {};
                    XpdReadBlock(f, U32(f, dwTable + 4 * i), sizeof(g), &g);
                    out += "  group " + A(Chars(g.szName, 31)) + Fmt(" %u\n", g.dwCount);
                    for (DWORD k = 0; k < g.dwCount; k++) {
                        XPDMACHINEITEM it = {};
                        XpdReadBlock(f, g.dwItems + sizeof(it) * k, sizeof(it), &it);
                        out += "    item " + A(Chars(it.szName, 31)) + " " + A(Chars(it.szValue, 127)) + "\n";
                    }
                }
            } else if (kind == "country") {
                // Two steps: the first word of the table is an offset, and the language number is
                // stored there.
                out += Fmt("  language %u\n", U32(f, U32(f, dwTable)));
            } else if (kind == "commands") {
                for (DWORD i = 0; i < dwCount; i++) {
                    DWORD g = U32(f, dwTable + 4 * i);
                    CHAR szName[32] = {};
                    XpdReadAt(f, szName, 32, g);
                    // A group is a 32-byte name, then its item count at 32 and the offset of its
                    // first item at 36. Items are linked, so the item offset moves on at the end
                    // of the inner loop.
                    DWORD n = U32(f, g + 32), item = U32(f, g + 36);
                    out += "  group " + A(Chars(szName, 31)) + Fmt(" %u\n", n);
                    for (DWORD k = 0; k < n; k++) {
                        CHAR szItem[32] = {};
                        XpdReadAt(f, szItem, 32, item);
                        DWORD len = U32(f, item + 32), text = U32(f, item + 36);
                        // The stored length includes one closing byte that is not printed: a
                        // length of 6 gives 5 characters. A length of 0 is handled apart because 0
                        // - 1 would wrap to a huge size.
                        std::string t(len ? len - 1 : 0, '\0');
                        if (!t.empty())
                            XpdReadAt(f, t.data(), static_cast<DWORD>(t.size()), text);
                        out += "    item " + A(Chars(szItem, 31)) + " " + A(t) + "\n";
                        item = U32(f, item + 40);
                    }
                }
            } else if (kind == "pjlkv") {
                // The first table word leads to a block of two words, the number of pairs and the
                // offset of the pair records, which are 64 bytes each.
                DWORD block = U32(f, dwTable);
                DWORD n = U32(f, block), recs = U32(f, block + 4);
                for (DWORD i = 0; i < n; i++) {
                    XPDKEYVALUE kv = {};
                    XpdReadBlock(f, recs + 64 * i, 64, &kv);
                    out += "  pair " + A(Chars(kv.szKey, 32)) + " " + A(Chars(kv.szValue, 32)) + "\n";
                }
            }
        }
        if (dwNext >= fh.dwEndOffset)
            break;
        S = dwNext;
    }
    return out;
}
