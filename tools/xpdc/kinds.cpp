/*
 * Describes the binary record layouts as constant tables and answers lookups over them. One table
 * gives, for each section kind, its source word, record size, body statement and named fields with
 * their offsets; two more map section names to kinds, one for each file layout. Parse in
 * source.cpp first asks KnownKind what a section name stands for, then Info for the layout of that
 * kind, then KindAllowed whether the file layout admits it. The field offsets decide where
 * BuildRecord stores each value, so a changed number here changes the compiled bytes. The tables
 * hold no mutable state, and lookups return pointers or references into them that stay valid for
 * the whole run.
 */
#include "kinds.hpp"

#include <array>
#include <cctype>
#include <utility>

namespace xpdc {
namespace {

using FT = FieldType;

// The record word at offset 0 holds the file offset of the key text, not the text itself. Write
// fills it in once the text has a place; a record without a key keeps zero there.
const FieldDef kKey{"key", FT::KeyRef, 0};
// The display text offset sits at 8, not directly behind the key word at 0. The word at 12 has
// different uses: Entries records chain to the next record there, while Option and Tray records
// keep their id in it.
const FieldDef kText{"text", FT::TextRef, 8};

// Builds the table on the first call and returns the same object afterwards, so addresses of its
// rows may be kept. Info falls back on the first row, so Entries has to stay in front. Each row
// gives the kind, its source word, the record size, whether records are reached through an offset
// array, the body statement, and the fields.
const std::vector<KindInfo>& Kinds() {
    // Fields may overlap on purpose of the layout: in a tray record command covers bytes 28 to
    // 155, while command1 covers 28 to 91 and command2 covers 92 to 155, so 28 + 64 = 92 and 92 +
    // 64 = 156, the record size. Whichever of them is written later in the source line overwrites
    // the shared bytes. A record size of 0 makes the section line give size=N. For Numbers the
    // last figure is the word set to 1 when the list is given: paper's extents fill 18 words from
    // 44 and mark the word at 40.
    static const std::vector<KindInfo> kinds = {
        {Kind::Entries, "entries", 16, true, "entry", {kKey, kText}},
        {Kind::Option,
         "option",
         148,
         true,
         "entry",
         {kKey, kText, {"id", FT::U32, 12}, {"command", FT::Chars, 16, 128}}},
        {Kind::Tray,
         "tray",
         156,
         true,
         "entry",
         {kKey,
          kText,
          {"id", FT::U32, 12},
          {"listed", FT::U32, 24},
          {"command", FT::Chars, 28, 128},
          {"command1", FT::Chars, 28, 64},
          {"command2", FT::Chars, 92, 64}}},
        {Kind::Resolution,
         "resolution",
         40,
         true,
         "entry",
         {kKey,
          kText,
          {"x", FT::U32, 20},
          {"y", FT::U32, 24},
          {"hv", FT::U32, 28},
          {"bpp", FT::U32, 32},
          {"scale", FT::U32, 36}}},
        {Kind::OutPaper,
         "outpaper",
         324,
         true,
         "entry",
         {kKey,
          kText,
          {"id", FT::U32, 16},
          {"text2", FT::TextRef, 308},
          {"value1", FT::U32, 312},
          {"value2", FT::U32, 320}}},
        {Kind::Paper,
         "paper",
         1136,
         true,
         "entry",
         {kKey,
          kText,
          {"id", FT::U32, 16},
          {"width", FT::U32, 24},
          {"length", FT::U32, 28},
          {"maxwidth", FT::U32, 32},
          {"maxlength", FT::U32, 36},
          {"extents", FT::Numbers, 44, 18, 40},
          {"values2", FT::Numbers, 128, 2, 124},
          {"margin", FT::Numbers, 136, 4, 288},
          {"resmargins", FT::Numbers, 152, 30, 292},
          {"values3", FT::Numbers, 272, 4, 296},
          {"text2", FT::TextRef, 308},
          {"command", FT::Chars, 312, 128},
          {"feed", FT::U32, 440},
          {"printposition", FT::U32, 448},
          {"double", FT::Chars, 452, 32},
          {"doubleid", FT::U32, 484},
          {"doublewidth", FT::U32, 488},
          {"doublelength", FT::U32, 492},
          {"doublecommand", FT::Chars, 496, 128},
          {"entries", FT::Numbers, 628, 18, 624},
          {"countries", FT::Numbers, 700, 47}}},
        {Kind::Value,
         "value",
         28,
         true,
         "entry",
         {kKey,
          kText,
          {"value", FT::U32, 12},
          {"value2", FT::U32, 16},
          {"value3", FT::U32, 20},
          {"value4", FT::U32, 24}}},
        {Kind::Record, "record", 0, true, "entry", {kKey, kText}},
        {Kind::PlainRecord, "plainrecord", 0, true, "entry", {}},
        {Kind::FontSub,
         "fontsub",
         64,
         true,
         "entry",
         {{"key", FT::Chars, 0, 32}, {"value", FT::Chars, 32, 32}}},
        {Kind::DevFont, "devfont", 36, true, "entry", {{"key", FT::Chars, 0, 32}, {"enabled", FT::U32, 32}}},
        {Kind::KeyValue,
         "keyvalue",
         64,
         false,
         "pair",
         {{"key", FT::Chars, 0, 32}, {"value", FT::Chars, 32, 32}}},
        {Kind::KeyValue256,
         "keyvalue256",
         288,
         false,
         "pair",
         {{"key", FT::Chars, 0, 32}, {"value", FT::Chars, 32, 256}}},
        {Kind::Range,
         "range",
         48,
         false,
         "values",
         {{"min", FT::U32, 36}, {"max", FT::U32, 40}, {"default", FT::U32, 44}}},
        {Kind::EditField,
         "editfield",
         48,
         false,
         "values",
         {{"lengthkind", FT::U32, 24},
          {"minlength", FT::U32, 28},
          {"maxlength", FT::U32, 32},
          {"min", FT::U32, 36},
          {"max", FT::U32, 40},
          {"default", FT::U32, 44}}},
        {Kind::SizePair, "sizepair", 8, false, "values", {{"min", FT::U32, 0}, {"max", FT::U32, 4}}},
        {Kind::MachineInfo,
         "machineinfo",
         160,
         false,
         "item",
         {{"key", FT::Chars, 0, 32}, {"value", FT::Chars, 32, 128}}},
        {Kind::Country, "country", 8, false, "values", {{"language", FT::U32, 0}}},
        {Kind::Commands, "commands", 44, false, "item", {}},
        {Kind::Watermark,
         "watermark",
         80,
         true,
         "entry",
         {kKey,
          {"title", FT::TextRef, 20},
          {"text", FT::TextRef, 32},
          {"font", FT::TextRef, 44},
          {"style", FT::U16, 48},
          {"size", FT::U16, 52},
          {"color", FT::U32, 56},
          {"angle", FT::U16, 60},
          {"x", FT::U32, 64},
          {"y", FT::U32, 68},
          {"frame", FT::U16, 72},
          {"background", FT::U8, 76},
          {"firstpage", FT::U8, 77},
          {"multistamp", FT::U8, 78}}},
        // Six items of 20 bytes from offset 8: {u32 unused, narrow label, UTF-16 label, narrow face, size}.
        {Kind::Separator,
         "separator",
         128,
         true,
         "entry",
         {kKey,
          {"label0", FT::KeyRef, 12},
          {"wlabel0", FT::TextRef, 16},
          {"face0", FT::KeyRef, 20},
          {"size0", FT::U32, 24},
          {"label1", FT::KeyRef, 32},
          {"wlabel1", FT::TextRef, 36},
          {"face1", FT::KeyRef, 40},
          {"size1", FT::U32, 44},
          {"label2", FT::KeyRef, 52},
          {"wlabel2", FT::TextRef, 56},
          {"face2", FT::KeyRef, 60},
          {"size2", FT::U32, 64},
          {"label3", FT::KeyRef, 72},
          {"wlabel3", FT::TextRef, 76},
          {"face3", FT::KeyRef, 80},
          {"size3", FT::U32, 84},
          {"label4", FT::KeyRef, 92},
          {"wlabel4", FT::TextRef, 96},
          {"face4", FT::KeyRef, 100},
          {"size4", FT::U32, 104},
          {"label5", FT::KeyRef, 112},
          {"wlabel5", FT::TextRef, 116},
          {"face5", FT::KeyRef, 120},
          {"size5", FT::U32, 124}}},
        {Kind::ColorCommand,
         "colorcommand",
         64,
         false,
         "item",
         {{"key", FT::Chars, 0, 32}, {"value", FT::Chars, 32, 32}}},
        {Kind::PjlKeyValue,
         "pjlkeyvalue",
         64,
         false,
         "pair",
         {{"key", FT::Chars, 0, 32}, {"value", FT::Chars, 32, 32}}},
    };
    return kinds;
}

// One row of the name tables below. The name is a view of a string literal, so the row owns
// nothing and copying it is cheap. The spelling here serves only for comparison, because KnownKind
// ignores case.
struct Known {
    std::string_view name;
    Kind kind;
};

// Sections whose readers fix their kind.
const Known kKnownDescription[] = {
    {"Version", Kind::Entries},
    {"MediaTypeList_Tray", Kind::Entries},
    {"NME_Density", Kind::Entries},
    {"Smoothing_op", Kind::Entries},
    {"Thinning_op", Kind::Entries},
    {"BindingEdge_MFP", Kind::Entries},
    {"BindingEdge_PRN_Portrait", Kind::Entries},
    {"BindingEdge_PRN_Landscape", Kind::Entries},
    {"ColAdj_PureBlack", Kind::Entries},
    {"DDFUM_ErrMsg", Kind::Entries},
    {"MessageStr", Kind::Entries},
    {"WM_Font", Kind::Entries},
    {"OutputTray", Kind::Option},
    {"MediaWeight", Kind::Option},
    {"MediaColor", Kind::Option},
    {"MediaPrePunched", Kind::Option},
    {"Combination", Kind::Option},
    {"Folding", Kind::Option},
    {"HolePunch", Kind::Option},
    {"OutputOrder", Kind::Option},
    {"PerPageListPrintType", Kind::Option},
    {"PerPageListStaple", Kind::Option},
    {"PerPageListPaperSrc", Kind::Option},
    {"Staple", Kind::Option},
    {"Prof_Location", Kind::Option},
    {"OvlForm_Location", Kind::Option},
    {"OutputMethod", Kind::Option},
    {"JobRetention", Kind::Option},
    {"OHP_Interleave", Kind::Option},
    {"PaperArrangement", Kind::Option},
    {"DoubleSides", Kind::Option},
    {"SelectColor", Kind::Option},
    {"MediaType", Kind::Tray},
    {"InTray", Kind::Tray},
    {"ALL_InTray", Kind::Tray},
    {"Collate", Kind::Tray},
    {"Resolution", Kind::Resolution},
    {"OutPaperSize", Kind::OutPaper},
    {"PaperSize", Kind::Paper},
    {"TabPaperPaperSize", Kind::Value},
    {"ExcelJobCtrl", Kind::Value},
    {"PaperOption1", Kind::Value},
    {"PaperOption2", Kind::Value},
    {"Img_Edge", Kind::Value},
    {"Text_Edge", Kind::Value},
    {"Graph_Edge", Kind::Value},
    {"EdgeType", Kind::Value},
    {"AutoTrapping", Kind::Value},
    {"RectOutMode", Kind::Value},
    {"ChkBlankRatio", Kind::Value},
    {"AutoAcquisition", Kind::Value},
    {"EMFSpool", Kind::Value},
    {"EncryptionKey", Kind::Value},
    {"ConfirmFaxNumber", Kind::Value},
    {"Overlay_Shared", Kind::Value},
    {"DeviceOption", Kind::Value},
    {"FeatureSetting", Kind::KeyValue},
    {"DevInfo", Kind::KeyValue},
    {"PaperSizeFigure", Kind::KeyValue},
    {"UI_Encryption", Kind::KeyValue},
    {"PJL_Encryption", Kind::KeyValue},
    {"ConsumSetting", Kind::KeyValue256},
    {"FetchDeskSetting", Kind::KeyValue256},
    {"RegistryKeySetting", Kind::KeyValue256},
    // Range sections; those that also carry edit-field rules are below.
    {"NME_StartNumber", Kind::Range},
    {"Dnst_Density", Kind::Range},
    {"ColAdj_Brightness", Kind::Range},
    {"ColAdj_Contrast", Kind::Range},
    {"Zoom", Kind::Range},
    {"DPE_PageNumStartNum", Kind::Range},
    {"DPE_NumberingStartNum", Kind::Range},
    {"CPE_StartNumber", Kind::Range},
    // Edit-field sections: a range record with the rule blocks behind it.
    {"Paper_Name", Kind::EditField},
    {"UserPaper_Width", Kind::EditField},
    {"UserPaper_Length", Kind::EditField},
    {"Copies", Kind::EditField},
    {"SecurePrintId", Kind::EditField},
    {"JobNameCustom", Kind::EditField},
    {"PasswordDigits", Kind::EditField},
    {"BoxFileName", Kind::EditField},
    {"BoxNum", Kind::EditField},
    {"BindShift_Front", Kind::EditField},
    {"BindShift_Back", Kind::EditField},
    {"ImgShiftPrn_FrontH", Kind::EditField},
    {"ImgShiftPrn_FrontV", Kind::EditField},
    {"ImgShiftPrn_BackH", Kind::EditField},
    {"ImgShiftPrn_BackV", Kind::EditField},
    {"RecipientUserName", Kind::EditField},
    {"RecipientPassword", Kind::EditField},
    {"DepartmentName", Kind::EditField},
    {"DepartmentPassword", Kind::EditField},
    {"PerPageEditListName", Kind::EditField},
    {"PerPageNumber", Kind::EditField},
    {"PerPageCaption", Kind::EditField},
    {"WM_String", Kind::EditField},
    {"SaveEasy_Name", Kind::EditField},
    {"SaveEasy_Comment", Kind::EditField},
    {"DestPrinterName", Kind::EditField},
    {"EncryptionKey_op", Kind::EditField},
    {"Prof_FileName", Kind::EditField},
    {"Prof_ProfName", Kind::EditField},
    {"OvlForm_FileName", Kind::EditField},
    {"OvlForm_FormName", Kind::EditField},
    {"PBSpinWidth", Kind::EditField},
    {"TABImageShiftValue", Kind::EditField},
    {"CPE_CP_Density", Kind::EditField},
    {"CPE_SS_Density", Kind::EditField},
    {"CSE_Password", Kind::EditField},
    {"CSE_CP_Density", Kind::EditField},
    {"VXLKDriverUserPassword", Kind::EditField},
    {"UserLongLengthPaper_Width", Kind::SizePair},
    {"UserLongLengthPaper_Length", Kind::SizePair},
    {"UserLargePaper_Width", Kind::SizePair},
    {"UserLargePaper_Length", Kind::SizePair},
    {"MachineInfo", Kind::MachineInfo},
    {"Country", Kind::Country},
    {"XLFontSubList", Kind::FontSub},
    {"XLUserDeviceFont", Kind::DevFont},
    // Trays of covers, separator pages, interleaves and the post inserter.
    {"FCoverTray", Kind::Entries},
    {"BCoverTray", Kind::Entries},
    {"SeparatePageTray", Kind::Entries},
    {"OHPIntTray", Kind::Entries},
    {"PIFrontCover", Kind::Entries},
    {"PIBackCover", Kind::Entries},
    {"TABImageShift", Kind::Range},
    {"MediaTypeList_Size", Kind::Entries},
    {"MediaTypeList_Orient", Kind::Entries},
    {"MediaTypeList_Type", Kind::Entries},
    {"MediaTypeList_Weight", Kind::Entries},
    {"MediaTypeList_Color", Kind::Entries},
    {"MediaTypeList_Hole", Kind::Entries},
    {"DPE_PN_Preview", Kind::Entries},
    {"Dlg_VersionInfo", Kind::Entries},
    {"Mervox", Kind::Record},
    {"Watermark", Kind::Watermark},
    {"SeparatorPage", Kind::Separator},
    {"ColorSettingCommand", Kind::ColorCommand},
    // Lists and ranges whose defaults start the document settings.
    {"CPDE_String", Kind::Entries},
    {"CPDE_TextSize", Kind::Entries},
    {"CPE_StringTYPE3_op", Kind::Entries},
    {"MatchPaperColor", Kind::Entries},
    {"FontDownload", Kind::Entries},
    {"FontSubstitute", Kind::Entries},
    {"DivideFinish", Kind::Range},
    {"WM_TextDensity", Kind::Range},
    {"PPSInsertPage", Kind::Range},
};

// Command files need a table of their own because a name can mean another kind there:
// PJL_Encryption is keyvalue in a description file but pjlkeyvalue here, which Write stores with
// an 8-byte block instead of a 12-byte one. Version is an entries section in both.
const Known kKnownCommand[] = {
    {"Version", Kind::Entries},
    {"BeginPage", Kind::Commands},
    {"PJL_StartCommand", Kind::Commands},
    {"PJL_EndCommand", Kind::Commands},
    {"PJL_Encryption", Kind::PjlKeyValue},
};

} // namespace

// Compares byte by byte after folding both sides to upper case, so "zoom" equals "Zoom". Parse
// uses it for keys, defaults and most group names; its check for repeated section names folds with
// the same toupper call, and the two have to agree on what counts as equal.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    // Different lengths can never match, and this test also keeps b[i] in range in the loop, which
    // counts only over a.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++) {
        // The cast matters where char is signed: toupper is undefined for negative values other
        // than EOF, and a byte such as 0xE9 would become one.
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// Finds a kind by the word written on a section line. The comparison is exact, so "Option" is not
// found although "option" is. The caller does not own the result, which points into the static
// table.
const KindInfo* FindKind(std::string_view word) {
    for (const KindInfo& info : Kinds()) {
        if (info.word == word)
            return &info;
    }
    // Null tells Parse that the word is no kind at all, and Parse turns that into an "unknown
    // section kind" message.
    return nullptr;
}

// Returns the layout row for a kind without a way to fail, so callers can use the reference at
// once. Each enumerator of Kind has a row of its own.
const KindInfo& Info(Kind kind) {
    for (const KindInfo& info : Kinds()) {
        if (info.kind == kind)
            return info;
    }
    // Reached only by a value outside the enumerators, such as a number cast to Kind. It then gets
    // the entries layout, so a caller that must tell unknown codes apart has to compare the kind
    // of the returned row with the one it asked for.
    return Kinds().front();
}

// Picks the table by file layout and returns the first name that matches without regard to case.
// An empty result is not an error by itself: Parse then requires the section line to declare a
// kind. When both are present they must agree, so adding a name here makes sources that declare
// another kind for it fail to compile.
std::optional<Kind> KnownKind(Layout layout, std::string_view sectionName) {
    if (layout == Layout::Description) {
        for (const Known& k : kKnownDescription) {
            if (EqualsNoCase(k.name, sectionName))
                return k.kind;
        }
    } else {
        // Any layout other than Description ends up here, so a further Layout value would be
        // looked up in the command table until it gets a branch.
        for (const Known& k : kKnownCommand) {
            if (EqualsNoCase(k.name, sectionName))
                return k.kind;
        }
    }
    return std::nullopt;
}

// Splits the kinds between the two file layouts. Entries is the one kind that both accept;
// Commands and PjlKeyValue belong to command files alone, and the remaining kinds to description
// files. Parse asks this even for a kind that the source declares itself.
bool KindAllowed(Layout layout, Kind kind) {
    if (layout == Layout::Command)
        return kind == Kind::Entries || kind == Kind::Commands || kind == Kind::PjlKeyValue;
    // Written as an exclusion, so a new kind is accepted in description files by default, whereas
    // a command file accepts it only after it is added to the list above.
    return kind != Kind::Commands && kind != Kind::PjlKeyValue;
}

} // namespace xpdc
