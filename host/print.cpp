// wdrx7t print: prints through an installed printer with CreateDCW ... EndDoc, as an application does.
//
//   wdrx7t print [--root DIR] [--printer NAME] [--output WINDOWS-PATH] [--copies N]
//                [--paper a4|a3|a5|b5|letter|legal|NUMBER] [--orientation portrait|landscape]
//                [--color | --mono] [--call-log WINDOWS-PATH] [-o NAME=VALUE ...] (--test-page | FILE ...)
//
// -o sets a job option, as lp does: number-up=1|2|4|6|9|16, sides=one-sided|two-sided-long-edge|
// two-sided-short-edge, collate=true|false, booklet=true|false, copies=N, or any private setting by its
// settings-file name (bStopBlankPaper=1, nPageLayout=1, ...), typed as the field is.
//
// FILE: a PNG or JPEG image (one page, fitted to the printable area) or a plain text file (UTF-8 or
// UTF-16 with its mark; a form feed starts a new page). The job's bytes go to --output when given, else
// wherever the printer's port sends them. One progress line is printed per page.
#include <testkit/machine.hpp>
#include <winplat/gdi.hpp>
#include <winplat/hooks.hpp>
#include <winplat/machine.hpp>
#include <winplat/memory.hpp>
#include <winplat/text.hpp>

#include <windows.h>
#include <winspool.h>

#include "args.h"

#include <cmndcdata.h>
#include <drvdefaults.h>
#include <drvrecords.h>
#include <xpdfile.h>

// The Windows headers define INT32 already; libjpeg's own definition steps aside for it.
#define XMD_H
#include <jpeglib.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

// The printer's description file (WDRX7T_D.XPD beside its driver); false with a reason when it has none.
bool DescriptionPath(HANDLE printer, std::u16string& path, std::string& error) {
    // The first call has no buffer and is expected to fail; it is made for the size it leaves in
    // needed, and a size still 0 means there is no driver to ask about.
    DWORD needed = 0;
    GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
    // The extra record keeps the buffer at least one DRIVER_INFO_2W long, whatever size was
    // reported, so the cast below stays within it.
    std::vector<BYTE> buf(needed + sizeof(DRIVER_INFO_2W));
    if (needed == 0 ||
        !GetPrinterDriverW(printer, nullptr, 2, buf.data(), static_cast<DWORD>(buf.size()), &needed)) {
        error = "the printer's driver cannot be read (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(buf.data());
    // A null path becomes an empty string, which has no slash and so ends in the error below
    // instead of a crash.
    std::u16string driver = info->pDriverPath ? info->pDriverPath : u"";
    size_t slash = driver.find_last_of(u"\\/");
    if (slash == std::u16string::npos) {
        error = "the printer's driver has no folder (\"" + testkit::U8(driver) + "\")";
        return false;
    }
    path = driver.substr(0, slash + 1) + DESCRIPTION_FILE_NAME;
    return true;
}

namespace {

// The stream decides the exit status: 0 for help that was asked for on stdout, 2 for a mistake.
// Callers return the result as it is.
int PrintUsage(const std::string& why, FILE* to = stderr) {
    std::fprintf(
        to,
        "wdrx7t print: %s\n"
        "usage: wdrx7t print [--root DIR] [--printer NAME] [--output WINDOWS-PATH] [--copies N]\n"
        "                    [--paper a4|a3|a5|b5|letter|legal|NUMBER] [--orientation portrait|landscape]\n"
        "                    [--color | --mono] [--call-log WINDOWS-PATH] [-o NAME=VALUE ...]\n"
        "                    (--test-page | FILE ...)\n"
        "  -o number-up=1|2|4|6|9|16   -o sides=one-sided|two-sided-long-edge|two-sided-short-edge\n"
        "  -o collate=true|false       -o booklet=true|false      -o copies=N\n"
        "  -o FIELD=VALUE              a private setting by its settings-file name, e.g. bStopBlankPaper=1\n",
        why.c_str());
    return to == stdout ? 0 : 2;
}

// What the command line asked for. In the four numbers 0 means "not given", and JobDevmode then
// leaves the printer's own value; this works because the accepted copies, papers, orientations and
// colour modes all start at 1.
struct Options {
    std::u16string printer = u"ORVANTE Q8450N";
    // Left empty, it becomes a null output name in StartDocW, and the printer's port decides where
    // the bytes go.
    std::u16string output;
    std::u16string callLog;
    int copies = 0;
    int paper = 0;
    int orientation = 0;
    int color = 0;
    bool testPage = false;
    std::vector<std::string> files;
    std::vector<std::pair<std::string, std::string>> settings; // -o NAME=VALUE, in order
};

// ---- Job options by name ---------------------------------------------------------------------------------

std::string Lower(std::string s) {
    for (char& c : s) {
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which the bytes of non-ASCII UTF-8 text can be where char is signed.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

// The edit distance of two names without regard to case.
size_t Distance(const std::string& a, const std::string& b) {
    // One row of the usual edit distance table is enough. After round i, row[j] is the number of
    // edits between the first i characters of a and the first j of b; it starts as 0, 1, 2, ...
    // because an empty a needs j insertions.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (size_t i = 1; i <= a.size(); ++i) {
        // Holds the previous round's value one column to the left, which the loop has already
        // overwritten in row by the time it is needed.
        size_t diag = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t up = row[j];
            bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                        std::tolower(static_cast<unsigned char>(b[j - 1]));
            // The cheapest of dropping a character of a, adding one of b, or going on diagonally,
            // which is free when the characters agree. "side" against "sides" ends at 1.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (same ? 0 : 1)});
            diag = up;
        }
    }
    return row[b.size()];
}

// The names ApplySettings handles in branches of its own. They are not looked up in the field
// table, so a branch added there needs its name here to be suggested after a typing mistake.
const char* const kCommonNames[] = {"number-up", "sides", "collate", "booklet", "copies"};

// The names close to one that is unknown: those that contain it, and those a few edits away.
std::string NearNames(const std::string& name) {
    std::vector<std::string> near;
    std::string low = Lower(name);
    auto consider = [&](const std::string& candidate) {
        std::string c = Lower(candidate);
        // Containment counts from three letters on, since one or two letters would match a large
        // part of the table. The edit limit is 2 for names of up to 11 letters and a quarter of
        // the length after that: 16 letters allow 4 edits.
        if ((low.size() >= 3 && c.find(low) != std::string::npos) ||
            Distance(low, c) <= std::max<size_t>(2, low.size() / 4)) {
            near.push_back(candidate);
        }
    };
    for (const char* c : kCommonNames) {
        consider(c);
    }
    DWORD count = 0;
    const OEMDEVFIELD* rows = GetOemDevFieldTable(&count);
    for (DWORD i = 0; i < count; ++i) {
        consider(rows[i].pszName);
    }
    std::string out;
    // The list stops at 12 names. They stand in the order they were considered, common names
    // first, and not by closeness.
    for (size_t i = 0; i < near.size() && i < 12; ++i) {
        out += (i ? ", " : "") + near[i];
    }
    return out.empty() ? "none" : out;
}

// The return value tells whether the text was understood, the answer itself is in out. Other text
// leaves out unchanged.
bool ParseBool(const std::string& v, bool& out) {
    std::string l = Lower(v);
    if (l == "true" || l == "yes" || l == "on" || l == "1") {
        out = true;
        return true;
    }
    if (l == "false" || l == "no" || l == "off" || l == "0") {
        out = false;
        return true;
    }
    return false;
}

bool ParseInteger(const std::string& v, long long low, long long high, long long& out) {
    // An empty text needs its own test: strtoll would give 0 and stop at the terminator, which
    // looks like a good number.
    if (v.empty()) {
        return false;
    }
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // otherwise make a good number fail.
    errno = 0;
    // Base 0 takes the C prefixes: 0x10 is 16 and 010 is 8. The test below wants the whole text
    // used up, so "12a" is refused.
    long long n = std::strtoll(v.c_str(), &end, 0);
    if (errno != 0 || end == nullptr || *end != '\0' || n < low || n > high) {
        return false;
    }
    out = n;
    return true;
}

// Writes one private field from its text; an error text when the value does not fit the field.
std::string SetField(OEMDEV* oem, const OEMDEVFIELDINFO& f, const std::string& v) {
    // The field is reached through the offset, type and size in its table row, so those must
    // describe OEMDEV exactly; nothing here checks that the field lies inside the structure.
    BYTE* at = reinterpret_cast<BYTE*>(oem) + f.dwOffset;
    long long n = 0;
    switch (f.dwType) {
    case OEMDEVFIELD_U8:
    case OEMDEVFIELD_I8:
    case OEMDEVFIELD_U16:
    case OEMDEVFIELD_I16:
    case OEMDEVFIELD_U32:
    case OEMDEVFIELD_I32: {
        bool isSigned =
            f.dwType == OEMDEVFIELD_I8 || f.dwType == OEMDEVFIELD_I16 || f.dwType == OEMDEVFIELD_I32;
        // The range follows from the field's width: one unsigned byte takes 0 to 255, two signed
        // bytes take -32768 to 32767. The shifts are done in long long so that a 32-bit field does
        // not overflow them.
        unsigned bits = static_cast<unsigned>(f.cbSize) * 8;
        long long low = isSigned ? -(1LL << (bits - 1)) : 0;
        long long high = isSigned ? (1LL << (bits - 1)) - 1 : (1LL << bits) - 1;
        if (!ParseInteger(v, low, high, n)) {
            return "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
        }
        // Copies the low bytes of the number, which come first on a little-endian machine: -1 for
        // a two-byte field is FF FF. memcpy also makes the field's alignment unimportant.
        uint32_t u = static_cast<uint32_t>(n);
        std::memcpy(at, &u, f.cbSize);
        return "";
    }
    case OEMDEVFIELD_ANSI:
        // One byte is kept for the terminator, so a field of 16 bytes takes 15 bytes of text. A
        // longer text is refused rather than cut.
        if (v.size() + 1 > f.cbSize) {
            return "a text of at most " + std::to_string(f.cbSize - 1) + " bytes";
        }
        // Clearing the whole field first gives the terminator and leaves nothing of a longer
        // earlier text behind the new one.
        std::memset(at, 0, f.cbSize);
        std::memcpy(at, v.data(), v.size());
        return "";
    case OEMDEVFIELD_WIDE: {
        std::u16string w = testkit::W(v);
        // cbSize counts bytes while the text counts UTF-16 units, so a field of 64 bytes takes 31
        // units. A character outside the basic plane uses two of them.
        if ((w.size() + 1) * 2 > f.cbSize) {
            return "a text of at most " + std::to_string(f.cbSize / 2 - 1) + " characters";
        }
        std::memset(at, 0, f.cbSize);
        std::memcpy(at, w.data(), w.size() * 2);
        return "";
    }
    default:
        return "a setting that cannot be typed";
    }
}

// The values the printer's description offers for the private settings it lists: the output methods (its
// OutputMethod and Store Job lists), the duplex kinds (its DoubleSides list) and the N-up kinds (2 to 16
// pages a sheet, and the poster tiles when it offers posters). A setting not here takes any value of its
// type.
using Offers = std::vector<std::pair<std::string, std::vector<long long>>>;

// An empty result means "no limits known", not "nothing allowed": when the description cannot be
// found or opened, ApplySettings checks values by the field's type alone.
Offers DescriptionOffers(HANDLE printer) {
    Offers offers;
    std::u16string path;
    std::string error;
    if (!DescriptionPath(printer, path, error))
        return offers;
    PXPDFILE file = XpdOpenFile(path.c_str());
    if (file == nullptr)
        return offers;
    if (PCMNDCDATA dc = Load_CmnDevCap(file)) {
        // Collects the ids of one list, which ends at the entry with an empty key; a null list
        // adds nothing. Known ids are skipped, so two lists can be gathered into one vector
        // without doubles.
        auto ids = [](const auto* items, std::vector<long long>& out) {
            for (const auto* p = items; p != nullptr && p->head.szKey[0] != 0; ++p)
                if (std::find(out.begin(), out.end(), p->head.nId) == out.end())
                    out.push_back(p->head.nId);
        };
        std::vector<long long> methods, duplex;
        // The output methods and the job retention choices are collected together because both are
        // offered as values of nOutputMethod.
        ids(dc->pOutputMethod, methods);
        ids(dc->pJobRetention, methods);
        ids(dc->pDoubleSides, duplex);
        // Sorted for the message of a refused value, which lists the ids in this order.
        std::sort(methods.begin(), methods.end());
        // These are field values, not pages a sheet: number-up=4 is stored as 2 and number-up=16
        // as 5. The poster kinds 7 to 9 join when the feature flag is set; 6 is in neither group,
        // so nNup=6 is refused.
        std::vector<long long> nup = {0, 1, 2, 3, 4, 5};
        if (dc->Feature.fgPoster)
            nup.insert(nup.end(), {7, 8, 9});
        // An empty list must not be added, because an entry without values would refuse whatever
        // the user gives. The setting then stays limited by its type alone.
        if (!methods.empty())
            offers.push_back({"nOutputMethod", methods});
        if (!duplex.empty())
            offers.push_back({"nDuplex", duplex});
        offers.push_back({"nNup", nup});
        // The capabilities were loaded from the open file, so they are released before it is
        // closed.
        Delete_CmnDevCap(dc);
    }
    XpdCloseFile(file);
    return offers;
}

// Applies the -o settings to a driver DEVMODE: the common names to their public and private fields, any
// other name to the private field of that name; the private part is signed again. An error text when a
// name or value is refused.
std::string ApplySettings(std::vector<BYTE>& dm, const Options& o, const Offers& offers) {
    if (o.settings.empty()) {
        return "";
    }
    // JobDevmode can return a plain public DEVMODE. The private fields would then lie behind the
    // end of the buffer, so the size is tested before the cast.
    if (dm.size() < DRVDEVMODE_SIZE) {
        return "the printer's driver has no settings of its own";
    }
    // d and oem point into dm, which must therefore not be resized while the settings are applied.
    auto* drv = reinterpret_cast<DRVDEVMODE*>(dm.data());
    DEVMODEW* d = &drv->dmPublic;
    OEMDEV* oem = &drv->OemDev;
    // Settings apply in the order given, so a later one overwrites an earlier one for the same
    // field. An error returns at once with the earlier changes already in dm and the checksum not
    // renewed, so the caller must not print with that buffer.
    for (const auto& [name, value] : o.settings) {
        // The lowered key is for the common names and the offers; the search for a private field
        // gets the name as it was typed.
        std::string key = Lower(name);
        bool b = false;
        long long n = 0;
        if (key == "number-up") {
            // Pairs of pages a sheet and the stored kind. The text itself is compared, so "4"
            // gives kind 2 while "04" is refused.
            static const int kinds[][2] = {{1, 0}, {2, 1}, {4, 2}, {6, 3}, {9, 4}, {16, 5}};
            int kind = -1;
            for (const auto& k : kinds) {
                if (value == std::to_string(k[0])) {
                    kind = k[1];
                }
            }
            if (kind < 0) {
                return "number-up is 1, 2, 4, 6, 9 or 16, not \"" + value + "\"";
            }
            // For one page a sheet just the switch is turned off; nNup keeps the value it had.
            oem->bNup = kind != 0;
            if (kind != 0) {
                oem->nNup = static_cast<BYTE>(kind);
            }
        } else if (key == "sides") {
            // The values here are compared with their case, unlike the option's name. nDuplex says
            // one-sided (1) or two-sided (2), and the edge to turn on is told by dmDuplex alone.
            if (value == "one-sided") {
                oem->nDuplex = 1;
                d->dmDuplex = DMDUP_SIMPLEX;
            } else if (value == "two-sided-long-edge" || value == "two-sided-short-edge") {
                oem->nDuplex = 2;
                d->dmDuplex = value == "two-sided-long-edge" ? DMDUP_VERTICAL : DMDUP_HORIZONTAL;
            } else {
                return "sides is one-sided, two-sided-long-edge or two-sided-short-edge, not \"" + value +
                       "\"";
            }
            // A DEVMODE member counts as set when its bit in dmFields is on; without the bit a
            // driver may ignore the new value.
            d->dmFields |= DM_DUPLEX;
        } else if (key == "collate") {
            if (!ParseBool(value, b)) {
                return "collate is true or false, not \"" + value + "\"";
            }
            d->dmFields |= DM_COLLATE;
            d->dmCollate = b ? DMCOLLATE_TRUE : DMCOLLATE_FALSE;
            oem->bCollate = b;
        } else if (key == "booklet") {
            if (!ParseBool(value, b)) {
                return "booklet is true or false, not \"" + value + "\"";
            }
            // Booklet is kind 3 of the same private field that sides writes, so of the two options
            // the later one decides nDuplex.
            oem->nDuplex = b ? 3 : 1;
        } else if (key == "copies") {
            // The upper limit fits both the signed short of the public part and the WORD of the
            // private one. This runs after JobDevmode, so the number also replaces one given with
            // --copies.
            if (!ParseInteger(value, 1, 9999, n)) {
                return "copies is a number from 1 to 9999, not \"" + value + "\"";
            }
            d->dmFields |= DM_COPIES;
            d->dmCopies = static_cast<short>(n);
            oem->nCopies = static_cast<WORD>(n);
        } else {
            OEMDEVFIELDINFO f{};
            if (!FindOemDevField(name.c_str(), &f)) {
                return "unknown setting \"" + name + "\" (near names: " + NearNames(name) + ")";
            }
            // SetField checks the type and writes the field at once, before the offers are looked
            // at. A value refused further down has therefore already been stored.
            std::string why = SetField(oem, f, value);
            if (!why.empty()) {
                return "the value \"" + value + "\" of " + name + " is refused: it takes " + why;
            }
            for (const auto& [field, values] : offers) {
                if (Lower(field) != key) {
                    continue;
                }
                // Reads the text again over the full range because SetField does not hand its
                // number back. Comparing numbers and not texts lets 0x2 match an offered 2.
                ParseInteger(value, LLONG_MIN, LLONG_MAX, n);
                if (std::find(values.begin(), values.end(), n) == values.end()) {
                    std::string list;
                    for (long long v : values) {
                        list += (list.empty() ? "" : ", ") + std::to_string(v);
                    }
                    return "the value \"" + value + "\" of " + field +
                           " is refused: the printer's description offers " + list;
                }
            }
        }
    }
    // Must come after the last change to the private part, since the checksum is made over what is
    // there at that moment.
    SetOemDevChecksum(oem);
    return "";
}

bool ParsePaper(const std::string& text, int& paper) {
    struct {
        const char* name;
        int id;
    } const names[] = {{"letter", DMPAPER_LETTER}, {"legal", DMPAPER_LEGAL}, {"a3", DMPAPER_A3},
                       {"a4", DMPAPER_A4},         {"a5", DMPAPER_A5},       {"b5", DMPAPER_B5}};
    // Names match exactly and in lower case. Any other text has to be a paper number, at most
    // 32767 because dmPaperSize is a signed short; 9, for example, is A4.
    for (auto& n : names)
        if (text == n.name) {
            paper = n.id;
            return true;
        }
    return ParseNumber(text, 1, 32767, paper);
}

// ---- Images -------------------------------------------------------------------------------------------
// An image in the form StretchDIBits takes, so that it goes to the printer DC without another copy: rows
// top-down, 3 bytes a pixel in blue, green, red order, each row padded with zeros to a multiple of 4 bytes.
struct Image {
    int width = 0, height = 0;
    size_t stride = 0;
    std::unique_ptr<BYTE[]> bits;

    // Room for the rows, not cleared (every row is written whole); false when the memory is not there.
    bool Allocate(int w, int h) {
        width = w;
        height = h;
        stride = (static_cast<size_t>(w) * 3 + 3) & ~size_t(3);
        bits.reset(new (std::nothrow) BYTE[stride * static_cast<size_t>(h)]);
        winplat::AdviseLargeBlock(bits.get(), stride * static_cast<size_t>(h));
        return bits != nullptr;
    }
    BYTE* Row(int y) const { return bits.get() + static_cast<size_t>(y) * stride; }
    // Clears the bytes after the pixels of row y.
    void PadRow(int y) const {
        size_t used = static_cast<size_t>(width) * 3;
        std::memset(Row(y) + used, 0, stride - used);
    }
};

// libjpeg's error manager with room for a way back and a message. mgr must stay the first member,
// because the handlers are given a pointer to it and cast that to the whole structure.
struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg requires that this handler does not return. It formats the message while the details are
// still there and jumps to the setjmp in ReadJpeg, which cleans up.
void JpegFail(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// libjpeg reports a truncated or corrupt stream as a warning and fills the rest of the picture with grey;
// a picture that would print so is refused as damaged instead.
void JpegMessage(j_common_ptr cinfo, int level) {
    // Negative levels are warnings. Levels from 0 up are trace messages; they are dropped and
    // decoding goes on.
    if (level < 0) {
        auto* err = reinterpret_cast<JpegError*>(cinfo->err);
        (*cinfo->err->format_message)(cinfo, err->message);
        std::string text = std::string("the picture is damaged or truncated (") + err->message + ")";
        std::snprintf(err->message, sizeof err->message, "%s", text.c_str());
        std::longjmp(err->jump, 1);
    }
}

// Pictures above this many pixels are refused rather than held in memory whole.
constexpr unsigned long long kMaxImagePixels = 200ull * 1000 * 1000;

bool ReadJpeg(const std::string& path, Image& image, std::string& error) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = "cannot open " + path;
        return false;
    }
    jpeg_decompress_struct cinfo{};
    JpegError err{};
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegFail;
    err.mgr.emit_message = JpegMessage;
    if (setjmp(err.jump)) {
        error = path + ": " + err.message;
        jpeg_destroy_decompress(&cinfo);
        std::fclose(f);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    jpeg_read_header(&cinfo, TRUE);
#ifdef JCS_EXTENSIONS
    cinfo.out_color_space = JCS_EXT_BGR;
#else
    cinfo.out_color_space = JCS_RGB;
#endif
    jpeg_start_decompress(&cinfo);
    if (static_cast<unsigned long long>(cinfo.output_width) * cinfo.output_height > kMaxImagePixels) {
        error = path + ": the picture is too large to print (" + std::to_string(cinfo.output_width) + " x " +
                std::to_string(cinfo.output_height) + " pixels)";
        jpeg_destroy_decompress(&cinfo);
        std::fclose(f);
        return false;
    }
    if (!image.Allocate(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height))) {
        error = path + ": there is not enough memory for the picture";
        jpeg_destroy_decompress(&cinfo);
        std::fclose(f);
        return false;
    }
    // The decoder writes each row in place, blue first where it can; else the row is turned round after.
    while (cinfo.output_scanline < cinfo.output_height) {
        int y = static_cast<int>(cinfo.output_scanline);
        JSAMPROW row = image.Row(y);
        jpeg_read_scanlines(&cinfo, &row, 1);
#ifndef JCS_EXTENSIONS
        for (int x = 0; x < image.width; ++x)
            std::swap(row[3 * x], row[3 * x + 2]);
#endif
        image.PadRow(y);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(f);
    return true;
}

bool ReadPng(const std::string& path, Image& image, std::string& error) {
    int w = 0, h = 0;
    std::vector<BYTE> rgb; // rows top-down, red, green, blue
    if (!winplat::gdi::ReadPng(path, w, h, rgb, &error))
        return false;
    if (w <= 0 || h <= 0 || rgb.size() < static_cast<size_t>(w) * h * 3)
        return true; // nothing to draw: the page stays empty
    if (!image.Allocate(w, h)) {
        error = path + ": there is not enough memory for the picture";
        return false;
    }
    for (int y = 0; y < h; ++y) {
        const BYTE* s = &rgb[static_cast<size_t>(y) * w * 3];
        BYTE* d = image.Row(y);
        for (int x = 0; x < w; ++x) {
            d[3 * x] = s[3 * x + 2];
            d[3 * x + 1] = s[3 * x + 1];
            d[3 * x + 2] = s[3 * x];
        }
        image.PadRow(y);
    }
    return true;
}

// A smooth picture made up here, with the colour ranges of a photograph: sky, sun, hills and water.
Image MakePhoto(int w, int h) {
    Image img;
    if (!img.Allocate(w, h))
        return img;
    for (int y = 0; y < h; ++y) {
        img.PadRow(y);
        for (int x = 0; x < w; ++x) {
            double fx = double(x) / w, fy = double(y) / h;
            double r = 90 + 120 * fy, g = 150 + 60 * fy, b = 235 - 40 * fy; // sky
            double sun = std::hypot(fx - 0.72, fy - 0.28);
            if (sun < 0.09) {
                r = 255;
                g = 236 - 300 * sun;
                b = 150;
            }
            double hill = 0.62 + 0.08 * std::sin(fx * 9.0) + 0.04 * std::sin(fx * 23.0 + 1.0);
            if (fy > hill) {
                double shade = 0.6 + 0.4 * std::sin(fx * 40.0 + fy * 17.0);
                r = 40 + 50 * shade;
                g = 110 + 70 * shade * (1 - fy);
                b = 40 + 20 * shade;
            }
            if (fy > 0.86) { // water with ripples
                double ripple = 0.5 + 0.5 * std::sin(fx * 80.0 + fy * 200.0);
                r = 30 + 40 * ripple;
                g = 80 + 60 * ripple;
                b = 140 + 80 * ripple;
            }
            BYTE* p = img.Row(y) + static_cast<size_t>(x) * 3;
            p[0] = static_cast<BYTE>(std::clamp(b, 0.0, 255.0));
            p[1] = static_cast<BYTE>(std::clamp(g, 0.0, 255.0));
            p[2] = static_cast<BYTE>(std::clamp(r, 0.0, 255.0));
        }
    }
    return img;
}

// Draws an image into a box with StretchDIBits (a top-down 24-bit DIB).
bool DrawImage(HDC hdc, const Image& img, const RECT& box) {
    if (img.width <= 0 || img.height <= 0 || !img.bits)
        return false;
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = img.width;
    bmi.bmiHeader.biHeight = -img.height;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 24;
    bmi.bmiHeader.biCompression = BI_RGB;
    // Fitted into the box with the image's proportions, centred.
    double scale =
        std::min(double(box.right - box.left) / img.width, double(box.bottom - box.top) / img.height);
    int w = std::max(1, static_cast<int>(img.width * scale)),
        h = std::max(1, static_cast<int>(img.height * scale));
    int x = box.left + (box.right - box.left - w) / 2, y = box.top + (box.bottom - box.top - h) / 2;
    SetStretchBltMode(hdc, COLORONCOLOR);
    return StretchDIBits(hdc, x, y, w, h, 0, 0, img.width, img.height, img.bits.get(), &bmi, DIB_RGB_COLORS,
                         SRCCOPY) != 0;
}

// ---- Pages --------------------------------------------------------------------------------------------
struct PageGeometry {
    int width = 0, height = 0, dpi = 300;
    // A point is 1/72 inch: 36 points are 150 pixels at 300 dpi and 300 at 600 dpi.
    int Pt(double points) const { return static_cast<int>(std::lround(points * dpi / 72.0)); }
};

HFONT MakeFont(const PageGeometry& g, const char16_t* face, double points, int weight = FW_NORMAL,
               bool italic = false, BYTE charset = DEFAULT_CHARSET) {
    // A negative height asks for the size of the characters without their internal leading, which
    // is what a point size means; 10 pt at 300 dpi gives -42. The caller owns the font and deletes
    // it once it is no longer selected.
    return CreateFontW(-g.Pt(points), 0, 0, 0, weight, italic, 0, 0, charset, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face);
}

void Text(HDC hdc, int x, int y, const std::u16string& s) {
    TextOutW(hdc, x, y, s.c_str(), static_cast<int>(s.size()));
}

// Draws the page from top to bottom with y as a running position: each section draws at y and then
// moves it on, so an added section shifts those below it.
void DrawTestPage(HDC hdc, const PageGeometry& g) {
    int m = g.Pt(36); // half-inch margins
    // Text and hatched brushes then leave the paper between their strokes as it is instead of
    // filling it with the background colour.
    SetBkMode(hdc, TRANSPARENT);
    SetTextAlign(hdc, TA_LEFT | TA_TOP);

    // Text in several faces and sizes, Japanese included.
    struct Line {
        const char16_t* face;
        double size;
        int weight;
        bool italic;
        BYTE charset;
        const char16_t* text;
    } const lines[] = {
        {u"Arial", 24, FW_BOLD, false, ANSI_CHARSET, u"ORVANTE Q8450N test page"},
        {u"Arial", 12, FW_NORMAL, false, ANSI_CHARSET,
         u"Arial 12 pt: The quick brown fox jumps over the lazy dog."},
        {u"Times New Roman", 14, FW_NORMAL, true, ANSI_CHARSET,
         u"Times New Roman 14 pt italic: 0123456789 !?&%"},
        {u"Courier New", 10, FW_NORMAL, false, ANSI_CHARSET,
         u"Courier New 10 pt: fixed pitch {code} [brackets]"},
        {u"ＭＳ ゴシック", 12, FW_NORMAL, false, SHIFTJIS_CHARSET,
         u"ＭＳ ゴシック 12 pt：日本語の印刷テストです。"},
        {u"ＭＳ 明朝", 16, FW_NORMAL, false, SHIFTJIS_CHARSET, u"ＭＳ 明朝 16 pt：漢字・ひらがな・カタカナ"},
        {u"Arial", 8, FW_NORMAL, false, ANSI_CHARSET, u"Arial 8 pt with a Japanese word: 世界"},
    };
    int y = m;
    for (const Line& l : lines) {
        HFONT font = MakeFont(g, l.face, l.size, l.weight, l.italic, l.charset);
        HGDIOBJ old = SelectObject(hdc, font);
        SetTextColor(hdc, RGB(0, 0, 0));
        Text(hdc, m, y, l.text);
        // The metrics belong to the font selected at the moment, so the line's height is read
        // before the old font is put back.
        TEXTMETRICW tm{};
        GetTextMetricsW(hdc, &tm);
        y += tm.tmHeight + tm.tmExternalLeading + g.Pt(4);
        // A GDI object must not be deleted while it is selected, so the old one returns first. The
        // pens and brushes below follow the same order.
        SelectObject(hdc, old);
        DeleteObject(font);
    }

    // Lines of several widths, colours and styles.
    y += g.Pt(12);
    struct Pen {
        int style, width;
        COLORREF color;
    } const pens[] = {{PS_SOLID, 0, RGB(0, 0, 0)},
                      {PS_SOLID, g.Pt(1), RGB(200, 0, 0)},
                      {PS_SOLID, g.Pt(3), RGB(0, 120, 0)},
                      {PS_DASH, 0, RGB(0, 0, 200)},
                      {PS_DOT, 0, RGB(80, 80, 80)}};
    // Width 0 gives a line one pixel wide at any resolution. The dashed and dotted pens use it
    // because CreatePen draws those styles as solid lines when the pen is wider than one pixel.
    for (const Pen& p : pens) {
        HPEN pen = CreatePen(p.style, p.width, p.color);
        HGDIOBJ old = SelectObject(hdc, pen);
        MoveToEx(hdc, m, y, nullptr);
        LineTo(hdc, g.width / 2, y);
        SelectObject(hdc, old);
        DeleteObject(pen);
        y += g.Pt(10);
    }

    // Shapes: rectangle, ellipse, rounded rectangle, star polygon, hatched square.
    y += g.Pt(10);
    int s = g.Pt(72);
    // This pen stays selected for the shapes, the hatched square and the path, and is put back
    // after the last of them.
    HPEN outline = CreatePen(PS_SOLID, g.Pt(1), RGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(hdc, outline);
    struct Shape {
        COLORREF fill;
        // The lambdas take y and s by reference and read them when called, so y may move on only
        // after the last shape has been drawn.
        std::function<void(int x)> draw;
    } const shapes[] = {
        {RGB(255, 200, 0), [&](int x) { Rectangle(hdc, x, y, x + s, y + s); }},
        {RGB(0, 160, 255), [&](int x) { Ellipse(hdc, x, y, x + s, y + s); }},
        {RGB(255, 80, 120), [&](int x) { RoundRect(hdc, x, y, x + s, y + s, s / 4, s / 4); }},
        {RGB(120, 200, 80),
         [&](int x) {
             POINT star[10];
             for (int i = 0; i < 10; ++i) {
                 // Ten corners 36 degrees apart, beginning at the top. Even ones lie at half of s
                 // from the centre and odd ones at a fifth, which gives a star with five points.
                 double a = -M_PI / 2 + i * M_PI / 5, r = (i % 2 ? 0.2 : 0.5) * s;
                 star[i] = POINT{x + s / 2 + static_cast<LONG>(r * std::cos(a)),
                                 y + s / 2 + static_cast<LONG>(r * std::sin(a))};
             }
             SetPolyFillMode(hdc, WINDING);
             Polygon(hdc, star, 10);
         }},
    };
    int x = m;
    for (const Shape& sh : shapes) {
        HBRUSH brush = CreateSolidBrush(sh.fill);
        HGDIOBJ old = SelectObject(hdc, brush);
        sh.draw(x);
        SelectObject(hdc, old);
        DeleteObject(brush);
        // x keeps running after the loop too: the hatched square takes the next place in the row.
        x += s + g.Pt(18);
    }
    HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(120, 0, 160));
    HGDIOBJ oldBrush = SelectObject(hdc, hatch);
    Rectangle(hdc, x, y, x + s, y + s);
    SelectObject(hdc, oldBrush);
    DeleteObject(hatch);
    y += s + g.Pt(18);

    // A filled path of lines and Béziers (a drop shape).
    HBRUSH pathBrush = CreateSolidBrush(RGB(60, 60, 200));
    oldBrush = SelectObject(hdc, pathBrush);
    // From here to EndPath the calls are recorded and not drawn, so the outline can be filled as
    // one figure.
    BeginPath(hdc);
    MoveToEx(hdc, m + s / 2, y, nullptr);
    // PolyBezierTo uses three points a curve, two controls and an end, and starts at the current
    // position. The first curve runs down the right side to the bottom middle, the second up the
    // left side back to the start.
    POINT curve[6] = {{m + s, y + s / 2}, {m + s, y + s}, {m + s / 2, y + s},
                      {m, y + s},         {m, y + s / 2}, {m + s / 2, y}};
    PolyBezierTo(hdc, curve, 6);
    CloseFigure(hdc);
    EndPath(hdc);
    // Uses the pen and brush selected now and discards the path afterwards, so both objects must
    // stay selected up to this call.
    StrokeAndFillPath(hdc);
    SelectObject(hdc, oldBrush);
    DeleteObject(pathBrush);
    SelectObject(hdc, oldPen);
    DeleteObject(outline);

    // A photographic image and a gradient beside it.
    RECT photo{m + s + g.Pt(18), y, m + s + g.Pt(18) + g.Pt(200), y + g.Pt(150)};
    DrawImage(hdc, MakePhoto(320, 240), photo);
    int gx = photo.right + g.Pt(18);
    // Vertex colours have 16 bits a channel, so 0xFF00 is full strength. The right edge stops at
    // the page margin when the page is too narrow for 150 points.
    TRIVERTEX v[2] = {{gx, y, 0xFF00, 0x2000, 0x0000, 0},
                      {std::min(g.width - m, gx + g.Pt(150)), y + g.Pt(70), 0x0000, 0x4000, 0xFF00, 0}};
    // The numbers are indexes into the vertex array: corner 0 is the upper left and corner 1 the
    // lower right.
    GRADIENT_RECT gr{0, 1};
    GradientFill(hdc, v, 2, &gr, 1, GRADIENT_FILL_RECT_H);
    // The triangle begins 10 points below the rectangle and ends level with the bottom of the
    // photo.
    TRIVERTEX t[3] = {{gx, y + g.Pt(150), 0xFF00, 0, 0, 0},
                      {gx + g.Pt(75), y + g.Pt(80), 0, 0xFF00, 0, 0},
                      {std::min(g.width - m, gx + g.Pt(150)), y + g.Pt(150), 0, 0, 0xFF00, 0}};
    GRADIENT_TRIANGLE tri{0, 1, 2};
    GradientFill(hdc, t, 3, &tri, 1, GRADIENT_FILL_TRIANGLE);
}

// A plain text file as pages of lines: a form feed starts a new page, long lines wrap.
std::vector<std::vector<std::u16string>> TextPages(HDC hdc, const std::u16string& text, const PageGeometry& g,
                                                   int lineHeight) {
    // The same 36 points of margin that the text job uses as its starting corner when it draws;
    // the two have to change together or lines run off the page.
    int m = g.Pt(36);
    // Both guards matter for odd sizes: a line height of 0 must not divide, and a page shorter
    // than its margins still takes one line. With 3300 pixels at 300 dpi and lines of 50 the
    // result is 60.
    int perPage = std::max(1, (g.height - 2 * m) / std::max(1, lineHeight));
    int width = g.width - 2 * m;
    std::vector<std::vector<std::u16string>> pages(1);
    auto add = [&](const std::u16string& line) {
        // A new page is begun when a further line arrives and not when the page fills up, so a
        // text that ends exactly at the bottom gets no blank page after it.
        if (static_cast<int>(pages.back().size()) >= perPage)
            pages.emplace_back();
        pages.back().push_back(line);
    };
    std::u16string line;
    // How much of the rest of a line is measured at once: enough for a wrapped line, doubled while all of
    // it fits, so a long line costs time in its length and not in its length times its wrapped lines.
    size_t window = 256;
    // Puts the collected line on the page, in pieces when it is too wide, and empties it. The cut
    // is made where the width ends, without regard to words.
    auto flush = [&]() {
        // Wrap at the width of the printable area.
        size_t pos = 0;
        // The body runs at least once so that an empty line of the text still takes up a line on
        // the page.
        do {
            size_t left = line.size() - pos;
            int fit = static_cast<int>(left);
            while (left > 0) {
                size_t ask = std::min({left, window, static_cast<size_t>(INT_MAX)});
                SIZE size{};
                // When the text cannot be measured it is treated as fitting, so it is printed
                // unwrapped and not lost.
                if (!GetTextExtentExPointW(hdc, line.data() + pos, static_cast<int>(ask), width, &fit,
                                           nullptr, &size))
                    fit = static_cast<int>(ask);
                // The answer is final when less fitted than was asked for, or when the whole rest
                // was measured. Otherwise the width may hold more, and the window is doubled.
                if (static_cast<size_t>(fit) < ask || ask == left)
                    break;
                window *= 2;
            }
            // At least one unit is taken, because a width too small for a single character would
            // otherwise leave pos in place and the loop would not end.
            size_t take = std::max<size_t>(1, std::min(static_cast<size_t>(std::max(fit, 0)), left));
            add(line.substr(pos, left == 0 ? 0 : take));
            pos += left == 0 ? 0 : take;
        } while (pos < line.size());
        line.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        // Dropped, so that a CR LF pair counts as one line end.
        if (c == u'\r')
            continue;
        if (c == u'\n') {
            flush();
        } else if (c == u'\f') {
            // Text in front of the form feed is finished first; after a line end there is none,
            // and no blank line is added. The new page comes in any case, so two form feeds in a
            // row leave an empty page.
            if (!line.empty())
                flush();
            pages.emplace_back();
        } else if (c == u'\t') {
            // Fills up to the next multiple of 4 characters: a line of 5 gets 3 blanks, a line of
            // 8 gets 4. It counts characters and not widths.
            line.append(4 - line.size() % 4, u' ');
        } else {
            line += c;
        }
    }
    // A last line without a line end still has to be added, while a text that does end with one
    // gets no extra blank line.
    if (!line.empty())
        flush();
    return pages;
}

std::u16string DecodeText(const std::string& bytes) {
    // The bytes FF FE mark little-endian UTF-16. Each pair is put together low byte first, so 42
    // 30 becomes 0x3042; a single byte left at the end is dropped.
    if (bytes.size() >= 2 && static_cast<BYTE>(bytes[0]) == 0xFF && static_cast<BYTE>(bytes[1]) == 0xFE) {
        std::u16string out;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            out +=
                static_cast<char16_t>(static_cast<BYTE>(bytes[i]) | (static_cast<BYTE>(bytes[i + 1]) << 8));
        return out;
    }
    // The UTF-8 mark is skipped so that it does not become a character of the first line. Text
    // without a mark is taken as UTF-8.
    size_t skip = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    return winplat::Utf8ToUtf16(std::string_view(bytes).substr(skip));
}

// One unit of the document: draws its pages one by one.
struct Job {
    std::string name;
    std::function<int(HDC, const PageGeometry&)> pageCount;
    std::function<void(HDC, const PageGeometry&, int)> drawPage;
};

// The DEVMODE of the job: the printer's own, with the options asked for, merged by the driver when it
// can; a plain public DEVMODE when the driver offers no document properties.
std::vector<BYTE> JobDevmode(HANDLE printer, std::u16string& name, const Options& o) {
    std::vector<BYTE> dm;
    // With mode 0 the call returns the size the driver needs, private part included; that size and
    // not sizeof(DEVMODEW) is used for the buffer.
    LONG size = DocumentPropertiesW(nullptr, printer, name.data(), nullptr, nullptr, 0);
    if (size >= static_cast<LONG>(sizeof(DEVMODEW))) {
        dm.resize(static_cast<size_t>(size));
        if (DocumentPropertiesW(nullptr, printer, name.data(), reinterpret_cast<DEVMODEW*>(dm.data()),
                                nullptr, DM_OUT_BUFFER) < 0)
            dm.clear();
    }
    // Reached when the size was too small or the driver did not fill the buffer. The version and
    // size members are set because they tell a reader which layout this is.
    if (dm.empty()) {
        dm.assign(sizeof(DEVMODEW), 0);
        auto* d = reinterpret_cast<DEVMODEW*>(dm.data());
        winplat::CopyOut(name, d->dmDeviceName, CCHDEVICENAME);
        d->dmSpecVersion = DM_SPECVERSION;
        d->dmSize = sizeof(DEVMODEW);
    }
    auto* d = reinterpret_cast<DEVMODEW*>(dm.data());
    // An option that was not given is 0 and leaves the member alone. One that was given sets the
    // value together with its bit in dmFields, without which the driver may pass over it.
    if (o.copies) {
        d->dmFields |= DM_COPIES;
        d->dmCopies = static_cast<short>(o.copies);
    }
    if (o.paper) {
        d->dmFields |= DM_PAPERSIZE;
        d->dmPaperSize = static_cast<short>(o.paper);
    }
    if (o.orientation) {
        d->dmFields |= DM_ORIENTATION;
        d->dmOrientation = static_cast<short>(o.orientation);
    }
    if (o.color) {
        d->dmFields |= DM_COLOR;
        d->dmColor = static_cast<short>(o.color);
    }
    if (size >= static_cast<LONG>(sizeof(DEVMODEW))) {
        // The driver's answer goes to a second buffer and replaces dm on success alone, so after a
        // refusal the options already set in dm are kept.
        std::vector<BYTE> merged(dm.size());
        if (DocumentPropertiesW(nullptr, printer, name.data(), reinterpret_cast<DEVMODEW*>(merged.data()),
                                reinterpret_cast<DEVMODEW*>(dm.data()), DM_IN_BUFFER | DM_OUT_BUFFER) >= 0)
            dm = merged;
    }
    return dm;
}

// What the driver put in the job's status when it failed the job (its reason), empty when it says nothing.
std::string JobStatus(const std::u16string& printerName, int jobId) {
    // A copy, because OpenPrinterW takes a pointer to characters it may change while the parameter
    // is const.
    std::u16string name = printerName;
    HANDLE printer = nullptr;
    if (jobId <= 0 || !OpenPrinterW(name.data(), &printer, nullptr))
        return "";
    std::string status;
    DWORD needed = 0;
    GetJobW(printer, static_cast<DWORD>(jobId), 1, nullptr, 0, &needed);
    // A size below the fixed record means the spooler gave nothing for this job, and the status
    // stays empty.
    if (needed >= sizeof(JOB_INFO_1W)) {
        std::vector<BYTE> buffer(needed);
        if (GetJobW(printer, static_cast<DWORD>(jobId), 1, buffer.data(), needed, &needed)) {
            auto* info = reinterpret_cast<JOB_INFO_1W*>(buffer.data());
            if (info->pStatus != nullptr)
                status = testkit::U8(info->pStatus);
        }
    }
    ClosePrinter(printer);
    return status;
}

// The files of the printer's driver that are not there (its modules, description and dependent files), by
// their paths, separated by blanks; empty when every one is there.
std::string MissingDriverFiles(const std::u16string& printerName) {
    // An empty result does not prove that the files are there: it also comes back when the printer
    // or its driver record cannot be read.
    std::u16string name = printerName;
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name.data(), &printer, nullptr))
        return "";
    std::string missing;
    DWORD needed = 0;
    GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    if (needed >= sizeof(DRIVER_INFO_3W) &&
        GetPrinterDriverW(printer, nullptr, 3, buffer.data(), needed, &needed)) {
        auto* info = reinterpret_cast<DRIVER_INFO_3W*>(buffer.data());
        std::vector<const WCHAR*> files = {info->pDriverPath, info->pConfigFile, info->pDataFile};
        // The list is a chain of names, each ended by a zero, with an empty name at the end. The
        // added 1 steps over the zero to the next name.
        for (const WCHAR* p = info->pDependentFiles; p != nullptr && *p != 0;
             p += std::char_traits<char16_t>::length(p) + 1)
            files.push_back(p);
        std::u16string dir = info->pDriverPath != nullptr ? info->pDriverPath : u"";
        // Keeps the folder with its backslash. Without a backslash find_last_of gives npos, the
        // sum wraps to 0 and dir becomes empty.
        dir = dir.substr(0, dir.find_last_of(u'\\') + 1);
        for (const WCHAR* f : files) {
            if (f == nullptr || *f == 0)
                continue;
            std::u16string path = f;
            if (path.find(u'\\') == std::u16string::npos)
                path = dir + path; // a dependent file named by itself is in the driver's folder
            // The paths are Windows paths, so the test goes through the Windows call and not
            // through std::filesystem.
            if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
                missing += (missing.empty() ? "" : " ") + testkit::U8(path);
        }
    }
    ClosePrinter(printer);
    return missing;
}

// What the driver and the loader said to the debug output since the given count of its lines.
void PrintDebugOutputSince(size_t before) {
    std::vector<std::u16string> said = winplat::DebugOutput();
    // The start is held to the length of the list, so when it has become shorter than the
    // remembered count nothing is printed.
    for (size_t k = std::min(before, said.size()); k < said.size(); ++k) {
        std::string line = testkit::U8(said[k]);
        // Debug lines may bring their own line end, and the fprintf below adds one.
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        std::fprintf(stderr, "  %s\n", line.c_str());
    }
}

// A failed step of the job, with the job status's reason when the driver gave one, else what the driver said
// to the debug output since the job started.
void ReportJobFailure(const char* step, DWORD error, const std::u16string& printerName, int jobId,
                      size_t debugSince) {
    // The error code comes in as a parameter because the calls below can change what GetLastError
    // returns; callers read it while making this call.
    std::fprintf(stderr, "wdrx7t print: %s failed (error %u)\n", step, error);
    std::string status = JobStatus(printerName, jobId);
    if (!status.empty())
        std::fprintf(stderr, "wdrx7t print: the job's status: %s\n", status.c_str());
    else
        PrintDebugOutputSince(debugSince);
}

} // namespace

int RunPrint(const std::vector<std::string>& args) {
    Options o;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) { return NextValue(args, i, out); };
        std::string v;
        if (a == "--help") {
            PrintUsage("prints documents through an installed printer", stdout);
            return 0;
        } else if (a == "--root") {
            ++i; // taken by main
        } else if (a == "--printer" && value(v)) {
            o.printer = testkit::W(v);
        } else if (a == "--output" && value(v)) {
            o.output = testkit::W(v);
        } else if (a == "--call-log" && value(v)) {
            o.callLog = testkit::W(v);
        } else if (a == "--copies" && value(v)) {
            if (!ParseNumber(v, 1, 999, o.copies))
                return PrintUsage("bad copy count \"" + v + "\"");
        } else if (a == "--paper" && value(v)) {
            if (!ParsePaper(v, o.paper))
                return PrintUsage("unknown paper \"" + v + "\"");
        } else if (a == "--orientation" && value(v)) {
            if (v != "portrait" && v != "landscape")
                return PrintUsage("orientation is portrait or landscape");
            o.orientation = v == "portrait" ? DMORIENT_PORTRAIT : DMORIENT_LANDSCAPE;
        } else if (a == "--color") {
            o.color = DMCOLOR_COLOR;
        } else if (a == "--mono") {
            o.color = DMCOLOR_MONOCHROME;
        } else if (a == "--test-page") {
            o.testPage = true;
        } else if (a == "-o" && value(v)) {
            size_t eq = v.find('=');
            if (eq == std::string::npos || eq == 0)
                return PrintUsage("an option is NAME=VALUE, not \"" + v + "\"");
            o.settings.emplace_back(v.substr(0, eq), v.substr(eq + 1));
        } else if (!a.empty() && a[0] == '-') {
            return PrintUsage("unknown or incomplete option \"" + a + "\"");
        } else {
            o.files.push_back(a);
        }
    }
    if (!o.testPage && o.files.empty())
        return PrintUsage("nothing to print: give --test-page or files");

    // Every input is read before the job starts, so that a bad file prints nothing.
    std::vector<Job> jobs;
    if (o.testPage)
        jobs.push_back({"test page", [](HDC, const PageGeometry&) { return 1; },
                        [](HDC hdc, const PageGeometry& g, int) { DrawTestPage(hdc, g); }});
    for (const std::string& file : o.files) {
        size_t dot = file.find_last_of('.');
        std::string_view ext =
            dot == std::string::npos ? std::string_view() : std::string_view(file).substr(dot);
        bool png = winplat::EqualsNoCaseUtf8(ext, ".png");
        if (png || winplat::EqualsNoCaseUtf8(ext, ".jpg") || winplat::EqualsNoCaseUtf8(ext, ".jpeg")) {
            auto img = std::make_shared<Image>();
            std::string error;
            bool ok = png ? ReadPng(file, *img, error) : ReadJpeg(file, *img, error);
            if (!ok) {
                std::fprintf(stderr, "wdrx7t print: cannot read the image %s%s%s\n", file.c_str(),
                             error.empty() ? "" : ": ", error.c_str());
                return 1;
            }
            jobs.push_back({file, [](HDC, const PageGeometry&) { return 1; },
                            [img](HDC hdc, const PageGeometry& g, int) {
                                int m = g.Pt(36);
                                DrawImage(hdc, *img, RECT{m, m, g.width - m, g.height - m});
                            }});
        } else {
            std::ifstream in(file, std::ios::binary);
            if (!in) {
                std::fprintf(stderr, "wdrx7t print: cannot read %s\n", file.c_str());
                return 1;
            }
            std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            auto text = std::make_shared<std::u16string>(DecodeText(bytes));
            if (text->empty()) {
                // An empty page is no print of an empty file.
                std::fprintf(stderr, "wdrx7t print: %s is empty: nothing of it is printed\n", file.c_str());
                continue;
            }
            auto pages = std::make_shared<std::vector<std::vector<std::u16string>>>();
            // Made at the first page, when the page size is known; deleted with the last copy of the job.
            std::shared_ptr<HFONT> font(new HFONT(nullptr), [](HFONT* p) {
                if (*p)
                    DeleteObject(*p);
                delete p;
            });
            auto lineHeight = std::make_shared<int>(0);
            auto setFont = [font, lineHeight](HDC hdc, const PageGeometry& g) {
                if (!*font)
                    *font = MakeFont(g, u"ＭＳ ゴシック", 10, FW_NORMAL, false, SHIFTJIS_CHARSET);
                SelectObject(hdc, *font);
                TEXTMETRICW tm{};
                GetTextMetricsW(hdc, &tm);
                *lineHeight = tm.tmHeight + tm.tmExternalLeading;
            };
            jobs.push_back({file,
                            [=](HDC hdc, const PageGeometry& g) {
                                setFont(hdc, g);
                                *pages = TextPages(hdc, *text, g, *lineHeight);
                                return static_cast<int>(pages->size());
                            },
                            [=](HDC hdc, const PageGeometry& g, int page) {
                                setFont(hdc, g);
                                SetBkMode(hdc, TRANSPARENT);
                                SetTextColor(hdc, RGB(0, 0, 0));
                                int m = g.Pt(36), y = m;
                                for (const auto& line : (*pages)[static_cast<size_t>(page)]) {
                                    Text(hdc, m, y, line);
                                    y += *lineHeight;
                                }
                                SelectObject(hdc, GetStockObject(SYSTEM_FONT));
                            }});
        }
    }

    if (jobs.empty()) {
        std::fprintf(stderr, "wdrx7t print: nothing to print\n");
        return 1;
    }

    // The recording driver of the tests writes its call log to the file this variable names.
    if (!o.callLog.empty())
        SetEnvironmentVariableW(u"WDRX7T_CALL_LOG", o.callLog.c_str());

    HANDLE printer = nullptr;
    if (!OpenPrinterW(o.printer.data(), &printer, nullptr)) {
        std::fprintf(stderr, "wdrx7t print: no printer \"%s\" (error %u)\n", testkit::U8(o.printer).c_str(),
                     GetLastError());
        return 1;
    }
    size_t debugBefore = winplat::DebugOutput().size();
    std::vector<BYTE> devmode = JobDevmode(printer, o.printer, o);
    Offers offers = o.settings.empty() ? Offers() : DescriptionOffers(printer);
    ClosePrinter(printer);
    std::string refused = ApplySettings(devmode, o, offers);
    if (!refused.empty()) {
        // A driver without its settings names what it misses (a module the loader could not find).
        if (devmode.size() < DRVDEVMODE_SIZE) {
            std::string missing = MissingDriverFiles(o.printer);
            if (!missing.empty())
                refused += " (missing: " + missing + ")";
            PrintDebugOutputSince(debugBefore);
        }
        return PrintUsage(refused);
    }

    debugBefore = winplat::DebugOutput().size();
    HDC hdc = CreateDCW(nullptr, o.printer.c_str(), nullptr, reinterpret_cast<DEVMODEW*>(devmode.data()));
    if (!hdc) {
        DWORD error = GetLastError();
        std::fprintf(stderr, "wdrx7t print: CreateDCW failed for \"%s\" (error %u)\n",
                     testkit::U8(o.printer).c_str(), error);
        // What the driver and the loader said while the DC was refused names the module or file at fault.
        PrintDebugOutputSince(debugBefore);
        return 1;
    }
    PageGeometry g;
    g.width = GetDeviceCaps(hdc, HORZRES);
    g.height = GetDeviceCaps(hdc, VERTRES);
    g.dpi = std::max(1, GetDeviceCaps(hdc, LOGPIXELSY));
    std::u16string docName = u"wdrx7t print";
    if (jobs.size() == 1)
        docName = testkit::W(jobs[0].name);
    DOCINFOW di{sizeof(DOCINFOW), docName.c_str(), o.output.empty() ? nullptr : o.output.c_str(), nullptr, 0};
    int rc = 0;
    debugBefore = winplat::DebugOutput().size();
    int jobId = StartDocW(hdc, &di);
    if (jobId <= 0) {
        std::fprintf(stderr, "wdrx7t print: StartDoc failed (error %u)\n", GetLastError());
        PrintDebugOutputSince(debugBefore);
        DeleteDC(hdc);
        return 1;
    }
    std::printf("job %d on %s, %dx%d pixels at %d dpi\n", jobId, testkit::U8(o.printer).c_str(), g.width,
                g.height, g.dpi);
    int total = 0;
    std::vector<int> counts;
    for (Job& j : jobs) {
        counts.push_back(std::max(0, j.pageCount(hdc, g)));
        total += counts.back();
    }
    int page = 0;
    for (size_t k = 0; k < jobs.size() && rc == 0; ++k)
        for (int p = 0; p < counts[k] && rc == 0; ++p) {
            if (StartPage(hdc) <= 0) {
                ReportJobFailure("StartPage", GetLastError(), o.printer, jobId, debugBefore);
                rc = 1;
                break;
            }
            jobs[k].drawPage(hdc, g, p);
            if (EndPage(hdc) <= 0) {
                ReportJobFailure("EndPage", GetLastError(), o.printer, jobId, debugBefore);
                rc = 1;
                break;
            }
            ++page;
            std::printf("page %d of %d: %s\n", page, total, jobs[k].name.c_str());
            std::fflush(stdout);
        }
    if (rc == 0) {
        if (EndDoc(hdc) <= 0) {
            ReportJobFailure("EndDoc", GetLastError(), o.printer, jobId, debugBefore);
            rc = 1;
        }
    } else {
        AbortDoc(hdc);
    }
    DeleteDC(hdc);
    if (rc == 0)
        std::printf("done: %d page(s)%s%s\n", page, o.output.empty() ? "" : " written to ",
                    testkit::U8(o.output).c_str());
    return rc;
}
