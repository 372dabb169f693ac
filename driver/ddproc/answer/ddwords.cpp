// WDRX7T_D's table of the printer's words.
#include "ddwords.hpp"

#include <cctype>
#include <cstring>

namespace ddproc {
namespace {

// Turns the words the printer reports into keys of the description by looking them up in fixed
// tables, ignoring letter case. The public functions take the structures that the answer parser
// fills, such as ConfigInfo, TrayInfo and SupplyInfo, and hand back keys or small codes. A lookup
// without a match gives an empty key, so callers test for emptiness instead of handling an error.
// Nothing but constant tables is kept between calls, so their order does not matter.
std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    return Upper(a) == Upper(b);
}

struct Pair {
    const char* word;
    const char* key;
};

// Linear search in which the first equal word wins. A miss gives "" and not null, because
// TrayKeysOf assigns the result straight to a std::string, which must not be built from a null
// pointer.
const char* Lookup(const Pair* table, size_t n, std::string_view word) {
    for (size_t i = 0; i < n; ++i)
        if (EqualNoCase(table[i].word, word))
            return table[i].key;
    return "";
}

// An installable unit: the word the printer lists under OPTIONS when it is installed, and the value keys for
// installed and not installed.
struct Unit {
    const char* item;
    const char* word;
    const char* installed;
    const char* absent;
};
const Unit kUnits[] = {
    {"OpInTray2", "LOWER TRAY 2", "EnaOpInTray2", "DisOpInTray2"},
    {"OpInTray3", "LOWER TRAY 3", "EnaOpInTray3", "DisOpInTray3"},
    {"OpInTray4", "LOWER TRAY 4", "EnaOpInTray4", "DisOpInTray4"},
    {"OpInTray5", "LARGE CAPACITY TRAY", "EnaOpInTray5", "DisOpInTray5"},
    {"OpManualFeed", "BYPASS TRAY", "EnaOpManualFeed", "DisOpManualFeed"},
    {"OpDuplex", "DUPLEX UNIT", "EnaOpDuplex", "DisOpDuplex"},
    {"OpA3Unit", "A3 FEED UNIT", "EnaOpA3Unit", "DisOpA3Unit"},
    {"OpStaplerUnit", "STAPLE FINISHER", "EnaOpStaplerUnit", "DisOpStaplerUnit"},
    {"OpSaddleKit", "SADDLE STITCH UNIT", "EnaOpSaddleKit", "DisOpSaddleKit"},
    {"OpMultiFoldUnit", "FOLDING UNIT", "EnaOpMultiFoldUnit", "DisOpMultiFoldUnit"},
    {"OpCoverSheetUnit", "POST INSERTER", "EnaOpCoverSheetUnit", "DisOpCoverSheetUnit"},
    {"OpHDD", "HARD DISK", "EnaOpHDD", "DisOpHDD"},
    {"OpMemoryCard1", "MEMORY CARD", "EnaOpMemoryCard1COK", "DisOpMemoryCard1"},
};

const Pair kTrays[] = {{"TRAY1", "InTray1"}, {"TRAY2", "InTray2"},       {"TRAY3", "InTray3"},
                       {"TRAY4", "InTray4"}, {"BYPASS", "InTrayManual"}, {"LCT", "InTrayLCT"}};
const Pair kPapers[] = {{"A3", "OutA3"},       {"A4", "OutA4"},        {"A5", "OutA5"},
                        {"B4", "OutB4"},       {"B5", "OutB5"},        {"LEDGER", "OutLedger"},
                        {"LEGAL", "OutLegal"}, {"LETTER", "OutLetter"}};
const Pair kOrientations[] = {{"PORTRAIT", "MediaTypeList_Portrait"},
                              {"LANDSCAPE", "MediaTypeList_Landscape"}};
const Pair kMedia[] = {{"PLAIN", "MediaPlain"},           {"THIN", "MediaThin"},
                       {"THICK1", "MediaThick1"},         {"THICK2", "MediaThick2"},
                       {"THICK3", "MediaThick3"},         {"RECYCLED", "MediaRecycled"},
                       {"COLOR", "MediaColored"},         {"LETTERHEAD", "MediaLetterhead"},
                       {"PREPRINTED", "MediaPreprinted"}, {"LABEL", "MediaLabels"},
                       {"ENVELOPE", "MediaEnvelope"},     {"OHP", "OHP"},
                       {"GLOSSY", "MediaGlossy"}};
const Pair kWeights[] = {{"AUTO", "MediaWeightAuto"}, {"WEIGHT1", "MediaWeight1"},
                         {"WEIGHT2", "MediaWeight2"}, {"WEIGHT3", "MediaWeight3"},
                         {"WEIGHT4", "MediaWeight4"}, {"WEIGHT5", "MediaWeight5"},
                         {"WEIGHT6", "MediaWeight6"}};
const Pair kColors[] = {{"AUTO", "MediaColorAuto"},     {"WHITE", "MediaColorWhite"},
                        {"YELLOW", "MediaColorYellow"}, {"GREEN", "MediaColorGreen"},
                        {"BLUE", "MediaColorBlue"},     {"PINK", "MediaColorPink"},
                        {"IVORY", "MediaColorIvory"}};
const Pair kPunched[] = {{"OFF", "PrePunchedOff"}, {"ON", "PrePunchedOn"}};

template <size_t N> const char* In(const Pair (&table)[N], std::string_view word) {
    return Lookup(table, N, word);
}

} // namespace

const std::vector<std::string>& KnownMachines() {
    static const std::vector<std::string> machines = {"Q8450N", "Q8440N"};
    return machines;
}

// The whole text must match once upper-cased: "Orvante q8450n" gives "Q8450N", but a text with
// anything after the model gives an empty string.
std::string MachineKeyOf(std::string_view idText) {
    std::string up = Upper(idText);
    for (const auto& m : KnownMachines())
        if (up == "ORVANTE " + m)
            return m;
    return {};
}

// Items with rules of their own are settled first; the units that are simply installed or not then
// go through kUnits. Tray 1 gets its installed key whatever the configuration says.
std::string OptionValueKey(std::string_view itemKey, const std::string& machineKey,
                           const ConfigInfo& config) {
    if (EqualNoCase(itemKey, "OpMachine"))
        return machineKey;
    if (EqualNoCase(itemKey, "OpInTray1"))
        return "EnaOpInTray1";
    if (EqualNoCase(itemKey, "OpMemory")) {
        if (!config.hasMemory)
            return {};
        // The limit is 4 * 2^30 = 4294967296 bytes: exactly that much gives the 4GB key, one byte
        // less the 2GB key.
        return config.memory >= (4ull << 30) ? "OpMemory4GB" : "OpMemory2GB";
    }
    if (EqualNoCase(itemKey, "OpPunchKit")) {
        // This item has three possible values, so it cannot be a row of kUnits. The first punch
        // unit in the printer's own order decides.
        for (const auto& o : config.options) {
            if (EqualNoCase(o, "PUNCH UNIT 2/3"))
                return "EnaOpPunchKit23";
            if (EqualNoCase(o, "PUNCH UNIT 2/4"))
                return "EnaOpPunchKit24";
        }
        return "DisOpPunchKit";
    }
    for (const auto& u : kUnits) {
        if (!EqualNoCase(itemKey, u.item))
            continue;
        for (const auto& o : config.options)
            if (EqualNoCase(o, u.word))
                return u.installed;
        // Reached when the item is known but its word is not among the options, which includes an
        // empty options list. An unknown item falls through to the empty result below.
        return u.absent;
    }
    return {};
}

TrayKeys TrayKeysOf(const TrayInfo& t) {
    TrayKeys k;
    k.tray = In(kTrays, t.name);
    // A tray name without a key drops the whole record, even when its paper is known, since the
    // other keys could not be matched to a tray.
    if (k.tray.empty())
        return {};
    k.size = In(kPapers, t.paper);
    k.dir = In(kOrientations, t.orientation);
    k.type = In(kMedia, t.media);
    k.weight = In(kWeights, t.weight);
    k.color = In(kColors, t.color);
    k.punched = In(kPunched, t.punched);
    return k;
}

// ConsumableOf finds a row by its position plus one, so the order of the entries must follow the
// numbers in their keys.
const std::vector<ConsumableRow>& ConsumableRows() {
    static const std::vector<ConsumableRow> rows = {
        {"Consumable1", 1, 0, "BLACK TONER", 0x000000u},
        {"Consumable2", 1, 0, "CYAN TONER", 0xC0A000u}, // COLORREF is 0x00BBGGRR
        {"Consumable3", 1, 0, "MAGENTA TONER", 0x9000C0u},
        {"Consumable4", 1, 0, "YELLOW TONER", 0x00C8E0u},
        {"Consumable5", 1, 0, "IMAGING UNIT", 0x806040u},
        {"Consumable6", 1, 1, "BLACK DRUM", 0x404040u},
        {"Consumable7", 1, 1, "COLOR DRUM", 0x808080u},
        {"Consumable8", 1, 0, "FUSER UNIT", 0x2060A0u},
        {"Consumable9", 1, 0, "TRANSFER BELT", 0x2060A0u},
        {"Consumable10", 2, 0, "WASTE TONER BOX", 0x000000u},
        {"Consumable11", 3, 0, nullptr, 0},
        {"Consumable12", 3, 0, nullptr, 0},
    };
    return rows;
}

ConsumableState ConsumableOf(int row, const std::vector<SupplyInfo>& supplies) {
    const auto& rows = ConsumableRows();
    ConsumableState st;
    if (row < 1 || row > static_cast<int>(rows.size()))
        return st;
    const ConsumableRow& r = rows[static_cast<size_t>(row - 1)];
    // Set before the search, so kind 3 covers both a row without a supply name and a supply the
    // printer did not list. A row number outside the table has already returned with kind 0.
    st.kind = 3;
    if (!r.supply)
        return st;
    for (const auto& s : supplies) {
        if (!EqualNoCase(s.name, r.supply))
            continue;
        st.color = r.color;
        std::string state = Upper(s.state);
        int code = state == "EMPTY"      ? 1
                   : state == "LOW"      ? 2
                   : state == "NEARFULL" ? 3
                   : state == "FULL"     ? 4
                   : state == "OK"       ? 5
                                         : 0;
        // A known level goes before the state: BLACK TONER at level 40 and LOW gives kind 1, value
        // 40, and with level -1 it gives kind 2, value 2. WASTE TONER BOX is type 2, so its level
        // is ignored and NEARFULL gives kind 2, value 3.
        if (r.type == 1 && s.level >= 0) {
            st.kind = 1;
            st.value = s.level;
        } else if (code != 0) {
            st.kind = 2;
            st.value = code;
        } else {
            st.kind = 0;
        }
        return st;
    }
    return st; // not reported: the printer has no such unit
}

std::string StoredNameOf(std::string_view fileName) {
    size_t dot = fileName.rfind('.');
    // Only the last dot counts, so "form.a.prn" becomes "form.a". A name whose only dot comes
    // first, such as ".prn", stays whole instead of becoming empty.
    return std::string(dot == std::string_view::npos || dot == 0 ? fileName : fileName.substr(0, dot));
}

unsigned ProfileKindOf(const ProfileInfo& p) {
    std::string cls = Upper(p.deviceClass), space = Upper(p.space);
    if ((cls == "SCNR" || cls == "MNTR") && space == "RGB")
        return 6;
    if (cls == "PRTR" && space == "CMYK")
        return 10;
    return 0;
}

} // namespace ddproc
