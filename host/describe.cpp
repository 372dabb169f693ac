// wdrx7t describe: what the installed printer's description (WDRX7T_D.XPD of its driver directory) offers,
// read through the driver's own description reader and capability record.
//
//   wdrx7t describe [--root DIR] [--printer NAME] [--section NAME]
//
// Without --section every group is shown: papers (sizes and margins), trays, media, resolutions,
// finishing and the installable options with the printer's current values. --section takes one of those
// group names or the name of a section of the description, which is then shown alone.
#include <testkit/machine.hpp>

#include <windows.h>
#include <winspool.h>

#include <cmndcdata.h>
#include <drvdefaults.h>
#include <drvrecords.h>
#include <xpdfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Prints the contents of a printer's description as text, either all groups or a single one.
// RunDescribe parses the options, opens the printer, finds and opens the description, and builds
// the capability record from it; the group functions then print from that record, using the open
// file for the default keys. ShowSection maps a name to a group, to one typed list or to a raw
// dump straight from the file. Only the installable options also need the printer handle, for the
// stored selection. Results go to stdout and errors to stderr, with exit code 2 for wrong usage
// and 1 for other failures.
int DescribeUsage(const std::string& why) {
    std::fprintf(stderr,
                 "wdrx7t describe: %s\n"
                 "usage: wdrx7t describe [--root DIR] [--printer NAME] [--section NAME]\n"
                 "       NAME: papers, trays, media, resolutions, finishing, options, or a section of the\n"
                 "             description (PaperSize, InTray, MediaType, ...)\n",
                 why.c_str());
    return 2;
}

// A fixed key field, terminated or not.
template <size_t N> std::string Key(const CHAR (&field)[N]) {
    // strnlen stops at N, so a key that fills its field without a terminator is taken whole and
    // nothing behind it is read.
    return std::string(field, strnlen(field, N));
}

// Counts up to the first zero or to N, so a full field needs no terminator.
template <size_t N> std::string Text(const WCHAR (&field)[N]) {
    size_t n = 0;
    while (n < N && field[n] != 0)
        ++n;
    return testkit::U8(std::u16string_view(field, n));
}

// A length in 0.1 mm as millimetres.
std::string Mm(DWORD tenths) {
    // Whole and tenth part are split by integer division: 2159 gives 215.9 and 2970 gives 297.0.
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

std::string Quoted(const std::string& s) {
    return "\"" + s + "\"";
}

// An empty result stands for a section without a default key, which the headings test before they
// print one.
std::string DefaultKey(PXPDFILE file, const char* section) {
    CHAR key[XPD_TEXT_BUFFER] = {};
    return XpdGetDefaultKey(file, section, key, sizeof(key)) ? std::string(key) : std::string();
}

// The heading of one list: its description section and default entry.
void Heading(PXPDFILE file, const char* title, const char* section) {
    std::string def = DefaultKey(file, section);
    std::printf("%s (section %s%s%s)\n", title, section, def.empty() ? "" : ", default ", def.c_str());
}

// A table of choices: key, id, display text and, when it has one, the printer command value.
template <typename Item>
void Choices(PXPDFILE file, const char* title, const char* section, const Item* items) {
    // The heading is printed before the null test, so a list the record lacks still appears as a
    // title with (none).
    Heading(file, title, section);
    if (items == nullptr) {
        std::printf("  (none)\n");
        return;
    }
    // The array carries no count; an item with an empty key ends it.
    for (const Item* p = items; p->head.szKey[0] != 0; ++p) {
        std::string line = "  " + Key(p->head.szKey) + "  " + Quoted(Text(p->szDispName)) + "  id " +
                           std::to_string(p->head.nId);
        // Decided at compile time for each Item type, so one template serves tables with and
        // without a command value.
        if constexpr (requires { p->szCmdValue; })
            line += "  command " + Quoted(Key(p->szCmdValue));
        std::printf("%s\n", line.c_str());
    }
}

// Prints a line for each paper, then optional lines for its margins, its figures per resolution
// and the sheet that two pages share. An empty key ends the list, and the range of user-defined
// sizes closes the output.
void Papers(PXPDFILE file, const CMNDCDATA& dc) {
    Heading(file, "Papers", "PaperSize");
    if (dc.pPaperSize == nullptr) {
        std::printf("  (none)\n");
        return;
    }
    for (const CMNDCPAPERSIZE* p = dc.pPaperSize; p->head.szKey[0] != 0; ++p) {
        std::string line = "  " + Key(p->head.szKey) + "  " + Quoted(Text(p->szDispName)) + "  id " +
                           std::to_string(p->head.nId) + "  " + Mm(p->nPaperWidth) + " x " +
                           Mm(p->nPaperLength) + " mm";
        std::string size = Text(p->szDispName3);
        if (!size.empty())
            line += " (" + size + ")";
        line += "  command " + Quoted(Key(p->szCmdValue));
        std::printf("%s\n", line.c_str());
        if (p->bMargin)
            std::printf("    margins %s %s %s %s mm (left top right bottom)\n",
                        Mm(p->rcPaperMargin.left).c_str(), Mm(p->rcPaperMargin.top).c_str(),
                        Mm(p->rcPaperMargin.right).c_str(), Mm(p->rcPaperMargin.bottom).c_str());
        // Per resolution: the printable extent and the margins, in dots.
        std::vector<std::pair<DWORD, std::string>> at;
        // Finds the text collected for a resolution or appends an empty one, so extents and
        // margins from two separate arrays meet on one line, in order of first appearance. Use the
        // returned reference before the next call, because emplace_back may move the elements.
        auto row = [&](DWORD dpi) -> std::string& {
            for (auto& r : at)
                if (r.first == dpi)
                    return r.second;
            return at.emplace_back(dpi, std::string()).second;
        };
        // A cleared flag skips the whole array. A zero resolution only skips its own slot and does
        // not end the loop, so entries behind a gap are still shown.
        for (int i = 0; p->bPixelExtents && i < 6; ++i)
            if (p->aPixelExtent[i].dwResolution)
                row(p->aPixelExtent[i].dwResolution) += " " + std::to_string(p->aPixelExtent[i].dwExtentX) +
                                                        " x " + std::to_string(p->aPixelExtent[i].dwExtentY) +
                                                        " dots";
        for (int i = 0; p->bResMargin && i < 6; ++i) {
            const CMNDCRESMARGIN& m = p->aResMargin[i];
            if (m.dwResolution) {
                std::string& r = row(m.dwResolution);
                // The prefix depends on whether an extent came first: "4800 x 6800 dots, margins
                // 100 100 100 100 dots" with both, or just "margins ..." when the resolution has
                // no extent.
                r += (r.empty() ? " margins " : ", margins ") + std::to_string(m.rcMargin.left) + " " +
                     std::to_string(m.rcMargin.top) + " " + std::to_string(m.rcMargin.right) + " " +
                     std::to_string(m.rcMargin.bottom) + " dots";
            }
        }
        for (const auto& r : at)
            std::printf("    at %u dpi:%s\n", r.first, r.second.c_str());
        if (p->bDouble)
            std::printf("    two pages share %s (%s x %s mm)\n", Key(p->szDoubleKey).c_str(),
                        Mm(p->nDoubleWidth).c_str(), Mm(p->nDoubleLength).c_str());
    }
    // A maximum width of zero suppresses the whole line, whatever the other three limits hold.
    if (dc.nUserPaperMaxWidth != 0)
        std::printf("  user-defined sizes from %s x %s mm to %s x %s mm\n", Mm(dc.nUserPaperMinWidth).c_str(),
                    Mm(dc.nUserPaperMinLength).c_str(), Mm(dc.nUserPaperMaxWidth).c_str(),
                    Mm(dc.nUserPaperMaxLength).c_str());
}

// Prints both tray lists. A request for the section InTray or OutputTray alone does not come here;
// ShowSection prints that one list itself.
void Trays(PXPDFILE file, const CMNDCDATA& dc) {
    Choices(file, "Input trays", "InTray", dc.pInTray);
    Choices(file, "Output trays", "OutputTray", dc.pOutputTray);
}

// Each call pairs a section name with a pointer of the record by hand. The heading looks up the
// default under that name, so the two must belong together or the default shown would be that of
// another list.
void Media(PXPDFILE file, const CMNDCDATA& dc) {
    Choices(file, "Media types", "MediaType", dc.pMediaType);
    Choices(file, "Media weights", "MediaWeight", dc.pMediaWeight);
    Choices(file, "Media colours", "MediaColor", dc.pMediaColor);
    Choices(file, "Pre-punched media", "MediaPrePunched", dc.pMediaPrePunched);
}

// Has its own loop in place of Choices, because a resolution shows its dpi, bits and pattern scale
// rather than an id and a command.
void Resolutions(PXPDFILE file, const CMNDCDATA& dc) {
    Heading(file, "Resolutions", "Resolution");
    if (dc.pResolution == nullptr) {
        std::printf("  (none)\n");
        return;
    }
    for (const CMNDCRESOLUTION* p = dc.pResolution; p->head.szKey[0] != 0; ++p)
        std::printf("  %s  %s  %u x %u dpi, %u bits a pixel, pattern scale %u\n", Key(p->head.szKey).c_str(),
                    Quoted(Text(p->szDispName)).c_str(), p->nResoH, p->nResoV, p->nBitsPixel,
                    p->nPatternScale);
}

void Finishing(PXPDFILE file, const CMNDCDATA& dc) {
    Choices(file, "Two-sided printing", "DoubleSides", dc.pDoubleSides);
    Choices(file, "Staples", "Staple", dc.pStaple);
    Choices(file, "Hole punching", "HolePunch", dc.pHolePunch);
    Choices(file, "Folding", "Folding", dc.pFolding);
    Choices(file, "Output order", "OutputOrder", dc.pOutputOrder);
    Choices(file, "Pages per sheet", "Combination", dc.pCombination);
}

// The printer's current installable-option selection: its stored device settings, else the administrator's
// default, else none (the description's defaults then apply).
struct CurrentOptions {
    DEVOPTION options{};
    // Doubles as a flag: null means that no stored selection was read, and Options then ignores
    // the contents of options.
    const char* source = nullptr;
};

// Succeeds only if the stored value has exactly size bytes. A longer value makes GetPrinterDataW
// fail and a shorter one is caught by needed == size, so dst may hold partial data after a false
// result.
bool ReadValue(HANDLE printer, const char16_t* name, void* dst, DWORD size) {
    DWORD type = 0, needed = 0;
    // The API takes a non-const name pointer, hence the local copy.
    std::u16string n = name;
    return GetPrinterDataW(printer, n.data(), &type, static_cast<LPBYTE>(dst), size, &needed) ==
               ERROR_SUCCESS &&
           needed == size;
}

CurrentOptions ReadCurrentOptions(HANDLE printer) {
    CurrentOptions current;
    // Holds the record to exactly two stored values: a full first chunk and a second one of 1 to
    // DEVDMODE_CHUNK_SIZE bytes. A larger record would need a third read below.
    static_assert(DEVDMODE_SIZE > DEVDMODE_CHUNK_SIZE && DEVDMODE_SIZE <= 2 * DEVDMODE_CHUNK_SIZE);
    std::vector<BYTE> device(DEVDMODE_SIZE);
    // Both halves are required. If either is absent or has another size, the default selection is
    // tried instead.
    if (ReadValue(printer, u"Private DevMode01", device.data(), DEVDMODE_CHUNK_SIZE) &&
        ReadValue(printer, u"Private DevMode02", device.data() + DEVDMODE_CHUNK_SIZE,
                  DEVDMODE_SIZE - DEVDMODE_CHUNK_SIZE)) {
        // Takes only the option block out of the joined bytes, at its offset within DEVDMODE.
        std::memcpy(&current.options, device.data() + offsetof(DEVDMODE, DevOption), sizeof(DEVOPTION));
        current.source = "the printer's device settings";
    } else if (ReadValue(printer, u"DefaultDevOption", &current.options, sizeof(DEVOPTION))) {
        current.source = "the printer's default device settings";
    }
    return current;
}

// Joins three sources by position: table[i], defaults[i] and the stored nOptionIndex[i] concern
// the same option. The stored index is used where it is valid, otherwise the default, and all
// values of the option are listed below it.
void Options(PXPDFILE file, const CMNDCDATA& dc, HANDLE printer) {
    std::printf("Installable options (section DeviceOption)\n");
    PDEVOPTITEM table = CreateDeviceOptionTable(file, &dc, 0);
    if (table == nullptr) {
        std::printf("  (none, or the section cannot be read)\n");
        return;
    }
    LONG defaults[DEVOPTION_MAX_OPTIONS] = {};
    GetDeviceOptionDefaults(defaults);
    CurrentOptions current = ReadCurrentOptions(printer);
    // The stored count is capped at the array size before it serves as a bound. With 5 stored
    // options and a table of 7, the first five take stored values and the last two are noted as
    // not stored.
    DWORD covered = current.source ? std::min<DWORD>(current.options.nOptionCount, DEVOPTION_MAX_OPTIONS) : 0;
    std::printf("  current values from %s\n",
                current.source ? current.source : "the description's defaults (the printer stores none)");
    for (DWORD i = 0; table[i].szKey[0] != 0; ++i) {
        const DEVOPTITEM& item = table[i];
        LONG count = 0;
        // An option without a value array counts zero values, so no stored index is valid for it.
        while (item.pValues && item.pValues[count].szKey[0] != 0)
            ++count;
        LONG def = i < DEVOPTION_MAX_OPTIONS ? defaults[i] : 0;
        LONG selected = def;
        std::string note;
        if (i < covered) {
            // Valid indexes run from 0 to count - 1: with three values, a stored 3 falls back to
            // the default and the note says so.
            LONG stored = current.options.nOptionIndex[i];
            if (stored >= 0 && stored < count)
                selected = stored;
            else
                note =
                    "  (the stored value " + std::to_string(stored) + " names no value; the default applies)";
        } else if (current.source) {
            // Said only when the printer stores a selection; otherwise the line above the list has
            // already named the defaults as the source.
            note = "  (not stored; the default applies)";
        }
        // The default is an index too and may lie outside the values, so the final choice is
        // checked again before it is used.
        std::string value =
            selected >= 0 && selected < count
                ? Key(item.pValues[selected].szKey) + " " + Quoted(Text(item.pValues[selected].szText))
                : std::string("(no value offered)");
        std::printf("  %s  %s = %s%s\n", Key(item.szKey).c_str(), Quoted(Text(item.szName)).c_str(),
                    value.c_str(), note.c_str());
        // The star marks the value in force and "(default)" the default one; both can stand on the
        // same line.
        for (LONG v = 0; v < count; ++v)
            std::printf("      %c %s  %s%s\n", v == selected ? '*' : ' ', Key(item.pValues[v].szKey).c_str(),
                        Quoted(Text(item.pValues[v].szText)).c_str(), v == def ? "  (default)" : "");
    }
    DeleteDeviceOptionTable(table);
}

bool EqualsNoCase(const std::string& a, const char* b) {
    return XpdKeyEquals(a.c_str(), b) != FALSE;
}

// The record size of the key/value sections (0: the section is a list or a fixed record).
DWORD KeyValueRecordSize(const std::string& name) {
    // The name alone decides the record format. A further key/value section has to be added to the
    // list of its record type, or RawSection would show it as a list or a range.
    for (const char* kv : {"FeatureSetting", "DevInfo", "PaperSizeFigure", "UI_Encryption", "PJL_Encryption"})
        if (EqualsNoCase(name, kv))
            return sizeof(XPDKEYVALUE);
    for (const char* kv : {"ConsumSetting", "FetchDeskSetting", "RegistryKeySetting"})
        if (EqualsNoCase(name, kv))
            return sizeof(XPDLONGKEYVALUE);
    return 0;
}

// These sections hold a smallest and a largest length in place of a list. RawSection asks for them
// only once it has found no list entries.
bool IsSizePair(const std::string& name) {
    for (const char* s : {"UserLongLengthPaper_Width", "UserLongLengthPaper_Length", "UserLargePaper_Width",
                          "UserLargePaper_Length"})
        if (EqualsNoCase(name, s))
            return true;
    return false;
}

// Any other section: its key/value pairs, its range, or its list entries (key and text).
bool RawSection(PXPDFILE file, const std::string& name) {
    DWORD section = XpdFindSection(file, name.c_str());
    // Zero means that the section was not found. The upper bound keeps section +
    // XPD_EDITFIELD_OFFSET within 32 bits, and a section above it is reported as absent too.
    if (section == 0 || section > 0xFFFFFFFFu - XPD_EDITFIELD_OFFSET)
        return false;
    XPDSECTIONHEADER header{};
    XpdReadSectionHeader(file, section, &header);
    // The title comes from the section's own header, so it shows the file's spelling and not what
    // the user typed.
    std::string title = Key(header.szName);
    if (DWORD size = KeyValueRecordSize(name)) {
        DWORD count = 0, records = 0;
        XpdReadKeyValueBlock(file, section, name.c_str(), &count, &records);
        // Limited to what the file can hold, so a damaged count sets neither the printed number
        // nor the length of the loop.
        count = XpdClampCount(file, count, size);
        std::printf("Section %s: %u pair%s\n", title.c_str(), count, count == 1 ? "" : "s");
        for (DWORD i = 0; records != 0 && i < count; ++i) {
            // One buffer in the long layout serves both record types. A short record fills only
            // its front, and its value is then read through XPDKEYVALUE. The key is read through
            // the long layout in both cases, so the two types must keep szKey in the same place.
            XPDLONGKEYVALUE kv{};
            // Summed in 64 bits, so a position past 0xFFFFFFFF is detected instead of wrapping to
            // an unrelated place in the file. The first record that cannot be read ends the
            // output, which can leave fewer lines than the count announces.
            ULONGLONG at = static_cast<ULONGLONG>(records) + static_cast<ULONGLONG>(i) * size;
            if (at > 0xFFFFFFFFu || !XpdReadBlock(file, static_cast<DWORD>(at), size, &kv))
                break;
            std::string value = size == sizeof(XPDKEYVALUE) ? Key(reinterpret_cast<XPDKEYVALUE&>(kv).szValue)
                                                            : Key(kv.szValue);
            std::printf("  %s = %s\n", Key(kv.szKey).c_str(), Quoted(value).c_str());
        }
        return true;
    }
    XPDLISTHEADER list{};
    XpdReadListHeader(file, section + XPD_LIST_OFFSET, &list);
    DWORD count = XpdClampCount(file, list.dwCount, sizeof(DWORD));
    // Has to come before the range case, which accepts any remaining section without list entries.
    if (count == 0 && IsSizePair(name)) {
        XPDSIZEPAIR pair{};
        XpdReadBlock(file, section + XPD_RECORD_OFFSET, sizeof(pair), &pair);
        std::printf("Section %s: from %s to %s mm\n", title.c_str(), Mm(pair.dwMin).c_str(),
                    Mm(pair.dwMax).c_str());
        return true;
    }
    // Without entries and without a size-pair name, the section is shown as a range; this includes
    // a list that is merely empty.
    if (count == 0) {
        XPDRANGE range{};
        CmnDevCap_ReadRangeSection(file, name.c_str(), &range);
        std::printf("Section %s: range %d to %d, default %d\n", title.c_str(), range.nMin, range.nMax,
                    range.nDefault);
        return true;
    }
    std::string def = DefaultKey(file, name.c_str());
    std::printf("Section %s: %u entr%s%s%s\n", title.c_str(), count, count == 1 ? "y" : "ies",
                def.empty() ? "" : ", default ", def.c_str());
    for (DWORD i = 0; i < count; ++i) {
        DWORD at = 0;
        ULONGLONG slot =
            static_cast<ULONGLONG>(list.dwOffsetArray) + static_cast<ULONGLONG>(i) * sizeof(DWORD);
        XPDENTRY entry{};
        // A bad entry prints its index and the loop goes on, unlike the key/value loop above, so
        // one damaged offset does not hide the entries after it.
        if (list.dwOffsetArray == 0 || slot > 0xFFFFFFFFu ||
            !XpdReadOffset(file, static_cast<DWORD>(slot), &at) || at == 0 ||
            !XpdReadEntry(file, at, &entry)) {
            std::printf("  [%u] (unreadable)\n", i);
            continue;
        }
        CHAR key[XPD_TEXT_BUFFER] = {};
        WCHAR text[XPD_TEXT_BUFFER] = {};
        // A zero offset means that the entry has no such string. A missing key then prints as "-"
        // and a missing text as an empty pair of quotes.
        if (entry.dwKey)
            XpdReadStringExA(file, entry.dwKey, key, XPD_TEXT_BUFFER);
        if (entry.dwText)
            XpdReadStringExW(file, entry.dwText, text, XPD_TEXT_BUFFER);
        std::printf("  %s  %s\n", key[0] ? key : "-", Quoted(Text(text)).c_str());
    }
    return true;
}

// One group or section by name; false when the name is neither.
bool ShowSection(PXPDFILE file, const CMNDCDATA& dc, HANDLE printer, const std::string& name) {
    // Names are tried in a fixed order: groups, options, typed sections, then the raw dump. The
    // first match ends the search.
    struct Group {
        const char* name;
        void (*show)(PXPDFILE, const CMNDCDATA&);
    } const groups[] = {{"papers", Papers},
                        {"trays", Trays},
                        {"media", Media},
                        {"resolutions", Resolutions},
                        {"finishing", Finishing}};
    for (const Group& g : groups)
        if (EqualsNoCase(name, g.name)) {
            g.show(file, dc);
            return true;
        }
    // Kept out of the table because Options takes the printer handle as well, which the shared
    // function signature lacks.
    if (EqualsNoCase(name, "options") || EqualsNoCase(name, "DeviceOption")) {
        Options(file, dc, printer);
        return true;
    }
    // The sections the capability record reads into a typed table.
    struct Typed {
        // These rows show a single list with ids and commands from the record. A section without a
        // row, such as OutputOrder, falls through to RawSection and shows only keys and texts.
        const char* section;
        void (*show)(PXPDFILE, const CMNDCDATA&);
    } const typed[] = {
        {"PaperSize", Papers},
        {"InTray", [](PXPDFILE f, const CMNDCDATA& d) { Choices(f, "Input trays", "InTray", d.pInTray); }},
        {"OutputTray",
         [](PXPDFILE f, const CMNDCDATA& d) { Choices(f, "Output trays", "OutputTray", d.pOutputTray); }},
        {"MediaType",
         [](PXPDFILE f, const CMNDCDATA& d) { Choices(f, "Media types", "MediaType", d.pMediaType); }},
        {"MediaWeight",
         [](PXPDFILE f, const CMNDCDATA& d) { Choices(f, "Media weights", "MediaWeight", d.pMediaWeight); }},
        {"MediaColor",
         [](PXPDFILE f, const CMNDCDATA& d) { Choices(f, "Media colours", "MediaColor", d.pMediaColor); }},
        {"Resolution", Resolutions},
        {"Staple", [](PXPDFILE f, const CMNDCDATA& d) { Choices(f, "Staples", "Staple", d.pStaple); }},
        {"HolePunch",
         [](PXPDFILE f, const CMNDCDATA& d) { Choices(f, "Hole punching", "HolePunch", d.pHolePunch); }},
        {"Folding", [](PXPDFILE f, const CMNDCDATA& d) { Choices(f, "Folding", "Folding", d.pFolding); }},
        {"DoubleSides",
         [](PXPDFILE f, const CMNDCDATA& d) {
             Choices(f, "Two-sided printing", "DoubleSides", d.pDoubleSides);
         }},
    };
    // The section must also exist in the file. Otherwise a list the description lacks would print
    // (none) and count as found; this way RawSection returns false and the command reports the
    // missing section.
    for (const Typed& t : typed)
        if (EqualsNoCase(name, t.section) && XpdFindSection(file, t.section) != 0) {
            t.show(file, dc);
            return true;
        }
    return RawSection(file, name);
}

// WDRX7T_D.XPD in the folder of the printer's driver (its level-2 driver path).
} // namespace

// Declared after the unnamed namespace closes: inside it the name would have internal linkage and
// would not match the definition in print.cpp.
bool DescriptionPath(HANDLE printer, std::u16string& path, std::string& error); // print.cpp

// Starts reading at args[1]. Each early return releases what is open by then: nothing, the
// printer, or the file and the printer. A new exit has to do the same.
int RunDescribe(const std::vector<std::string>& args) {
    std::u16string printerName = u"ORVANTE Q8450N";
    std::string section;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // The value is skipped unread. An option given last, without its value, fails these tests
        // and ends in the usage message.
        if (a == "--root" && i + 1 < args.size()) {
            ++i; // taken by the dispatcher
        } else if (a == "--printer" && i + 1 < args.size()) {
            printerName = testkit::W(args[++i]);
        } else if (a == "--section" && i + 1 < args.size()) {
            section = args[++i];
            // An empty name has to be refused here, because an empty section further down means
            // that all groups are shown.
            if (section.empty() || section.size() >= 32)
                return DescribeUsage("a section name has 1 to 31 characters");
        } else {
            return DescribeUsage("unknown or incomplete option \"" + a + "\"");
        }
    }

    HANDLE printer = nullptr;
    if (!OpenPrinterW(printerName.data(), &printer, nullptr)) {
        std::fprintf(stderr, "wdrx7t describe: no printer \"%s\" (error %u)\n",
                     testkit::U8(printerName).c_str(), GetLastError());
        return 1;
    }
    std::u16string path;
    std::string error;
    if (!DescriptionPath(printer, path, error)) {
        std::fprintf(stderr, "wdrx7t describe: %s\n", error.c_str());
        ClosePrinter(printer);
        return 1;
    }
    std::string shown = testkit::U8(path);
    // Asked separately so that a missing description and one that exists but cannot be opened give
    // different messages.
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        std::fprintf(stderr, "wdrx7t describe: the printer's description %s is missing (error %u)\n",
                     shown.c_str(), GetLastError());
        ClosePrinter(printer);
        return 1;
    }
    PXPDFILE file = XpdOpenFile(path.c_str());
    if (file == nullptr) {
        std::fprintf(stderr, "wdrx7t describe: the printer's description %s cannot be opened (error %u)\n",
                     shown.c_str(), GetLastError());
        ClosePrinter(printer);
        return 1;
    }
    // A file without a paper list is no description the driver can use (empty, cut short or another file).
    if (XpdFindSection(file, "PaperSize") == 0) {
        std::fprintf(stderr,
                     "wdrx7t describe: %s is not a readable printer description (it has no paper list)\n",
                     shown.c_str());
        XpdCloseFile(file);
        ClosePrinter(printer);
        return 1;
    }
    // A null record sets rc and skips the output but does not return, so the shared release at the
    // end still runs.
    PCMNDCDATA dc = Load_CmnDevCap(file);
    int rc = 0;
    if (dc == nullptr) {
        std::fprintf(stderr, "wdrx7t describe: the capability record of %s cannot be built\n", shown.c_str());
        rc = 1;
    } else if (!section.empty()) {
        if (!ShowSection(file, *dc, printer, section)) {
            std::fprintf(stderr, "wdrx7t describe: %s has no section \"%s\"\n", shown.c_str(),
                         section.c_str());
            rc = 1;
        }
    } else {
        // This title line belongs to the full listing only; with --section the output starts at
        // the requested heading.
        std::printf("Description %s of \"%s\"\n\n", shown.c_str(), testkit::U8(printerName).c_str());
        Papers(file, *dc);
        std::printf("\n");
        Trays(file, *dc);
        std::printf("\n");
        Media(file, *dc);
        std::printf("\n");
        Resolutions(file, *dc);
        std::printf("\n");
        Finishing(file, *dc);
        std::printf("\n");
        Options(file, *dc, printer);
    }
    // Released in reverse order of creation: the record built from the file, the file, then the
    // printer handle that Options reads from.
    Delete_CmnDevCap(dc);
    XpdCloseFile(file);
    ClosePrinter(printer);
    return rc;
}
