// The sections of the built description that readers outside the capability record take (settings model,
// UI framework, rendering core, device-font library): each is present with its kind, and its records hold
// what the source text data/q8450n/WDRX7T_D.xpds says, read at the offsets those readers use.
#include "devcap_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>

using namespace devcaptest;

namespace {

// Holds both sides of each comparison: the source text parsed into statements and the built file
// opened for reading. The helpers report a failed read without ending the test and then return
// what they have, so a test that needs a valid offset or count must assert it itself.
struct DescriptionSections : DevCapTest {
    // The base set-up runs first. A failed assertion in here keeps the test body from running, so
    // the tests use file without testing it.
    void SetUp() override {
        DevCapTest::SetUp();
        source = ParseSource(testkit::ReadHostFile(testkit::SourceDir() + "/data/q8450n/WDRX7T_D.xpds"));
        file = OpenHost(BuiltDescription());
        ASSERT_TRUE(file) << BuiltDescription();
    }
    // Returns a reference into source, which must not change while a test holds it. For a missing
    // section the shared empty one is returned, so the caller's loops run over nothing; the
    // failure is already noted.
    const Section& Src(const std::string& name) {
        const Section* s = FindSection(source, name);
        EXPECT_NE(s, nullptr) << "section " << name << " not in the source";
        static const Section empty;
        return s ? *s : empty;
    }
    // Offset of the section header; 0 with a failure.
    DWORD Find(const char* name) {
        DWORD s = XpdFindSection(file.get(), name);
        EXPECT_NE(s, 0u) << "section " << name << " not in the built description";
        return s;
    }
    // The list header lies 52 bytes into a section. It starts out zeroed, so a read that writes
    // nothing leaves a count of 0 and loops over the list do not run.
    XPDLISTHEADER List(DWORD section) {
        XPDLISTHEADER l{};
        EXPECT_TRUE(XpdReadListHeader(file.get(), section + 52, &l));
        return l;
    }
    DWORD U32(DWORD at) {
        DWORD v = 0;
        EXPECT_TRUE(XpdReadOffset(file.get(), at, &v));
        return v;
    }
    std::vector<BYTE> Bytes(DWORD at, DWORD cb) {
        std::vector<BYTE> b(cb);
        EXPECT_TRUE(XpdReadBlock(file.get(), at, cb, b.data()));
        return b;
    }
    std::string Ascii(DWORD at) {
        if (at == 0)
            return "";
        CHAR s[256] = {};
        EXPECT_TRUE(XpdReadStringExA(file.get(), at, s, 256));
        return s;
    }
    // Offset 0 means no string here and is not read: a watermark whose source has no title is
    // expected to compare equal to an empty text. U8 turns the result into a narrow string,
    // because the parsed source holds those.
    std::string Wide(DWORD at) {
        if (at == 0)
            return "";
        WCHAR s[256] = {};
        EXPECT_TRUE(XpdReadStringExW(file.get(), at, s, 256));
        return U8(s);
    }
    // Each key is three reads away: the slot of the offset array gives the record, the record's
    // first word gives the key's offset, and the text lies there. It therefore fits only lists
    // whose records begin with a key offset, not the font or colour lists, whose records begin
    // with the name itself.
    std::vector<std::string> Keys(DWORD section) {
        XPDLISTHEADER l = List(section);
        std::vector<std::string> keys;
        for (DWORD i = 0; i < l.dwCount; i++)
            keys.push_back(Ascii(U32(U32(l.dwOffsetArray + 4 * i))));
        return keys;
    }
    std::vector<Section> source;
    File file;
};

// Copies the value, since the offset may not be aligned for T. Nothing is checked: offset plus the
// size of T must stay within the bytes read, and the value is taken in the byte order of the host.
template <typename T> T At(const std::vector<BYTE>& b, size_t offset) {
    T v{};
    memcpy(&v, b.data() + offset, sizeof(v));
    return v;
}
// strnlen stops at the width, so a name that fills its field and has no NUL does not run on into
// the next field.
std::string CharsAt(const std::vector<BYTE>& b, size_t offset, size_t width) {
    return std::string(reinterpret_cast<const char*>(b.data() + offset),
                       strnlen(reinterpret_cast<const char*>(b.data() + offset), width));
}
std::string Text(const Statement& e) {
    return e.words.size() > 1 && e.words[1] != "-" ? e.words[1] : "";
}
// Looks for a default statement whose name is the key of an entry; one that names no entry is
// passed over. Without a match the first entry is the default, and a section without entries gives
// null. The pointer leads into s.
const Statement* DefaultOf(const Section& s) {
    std::vector<const Statement*> entries = s.Entries();
    for (const Statement& st : s.statements) {
        if (st.verb == "default" && !st.words.empty()) {
            for (const Statement* e : entries) {
                if (e->words[0] == st.words[0])
                    return e;
            }
        }
    }
    return entries.empty() ? nullptr : entries.front();
}

// The kinds of the sections as the compiler's dump of the built file names them.
std::map<std::string, std::string> DumpedKinds() {
    std::map<std::string, std::string> kinds;
    std::string command = std::string(DEVCAP_XPDC) + " --dump '" + BuiltDescription() + "' 2>/dev/null";
    std::string text;
    // Lines longer than the buffer arrive in pieces and are joined again in text. If the command
    // cannot be started the map stays empty, and the callers fail on the missing names.
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[1024];
        while (fgets(buffer, sizeof(buffer), p))
            text += buffer;
        EXPECT_EQ(pclose(p), 0);
    }
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string verb, name, kind;
        if (words >> verb >> name >> kind && verb == "section")
            kinds[name] = kind;
    }
    return kinds;
}

// Used for the kind check and for the defaults. A section added here needs a default entry with a
// value field in the source, because fields.at throws when it is missing.
const char* const kValueSections[] = {"ExcelJobCtrl",  "PaperOption1",     "PaperOption2",    "Img_Edge",
                                      "Text_Edge",     "Graph_Edge",       "EdgeType",        "AutoTrapping",
                                      "RectOutMode",   "ChkBlankRatio",    "AutoAcquisition", "EMFSpool",
                                      "EncryptionKey", "ConfirmFaxNumber", "Overlay_Shared"};
const char* const kEntrySections[] = {"BindingEdge_PRN_Portrait", "BindingEdge_PRN_Landscape",
                                      "ColAdj_PureBlack",         "MediaTypeList_Size",
                                      "DPE_PN_Preview",           "Dlg_VersionInfo"};

const char* const kRuleSections[] = {"Copies",
                                     "UserPaper_Width",
                                     "UserPaper_Length",
                                     "Paper_Name",
                                     "SecurePrintId",
                                     "JobNameCustom",
                                     "PasswordDigits",
                                     "BoxFileName",
                                     "BoxNum",
                                     "RecipientUserName",
                                     "RecipientPassword",
                                     "DepartmentName",
                                     "DepartmentPassword",
                                     "PerPageEditListName",
                                     "PerPageNumber",
                                     "PerPageCaption",
                                     "WM_String",
                                     "SaveEasy_Name",
                                     "SaveEasy_Comment",
                                     "DestPrinterName",
                                     "EncryptionKey_op",
                                     "Prof_FileName",
                                     "Prof_ProfName",
                                     "OvlForm_FileName",
                                     "OvlForm_FormName",
                                     "TABImageShiftValue",
                                     "CSE_Password",
                                     "VXLKDriverUserPassword",
                                     "CPE_CP_Density",
                                     "CPE_SS_Density",
                                     "CSE_CP_Density"};

TEST_F(DescriptionSections, EachIsPresentWithItsKind) {
    std::map<std::string, std::string> kinds = DumpedKinds();
    // The loops below add the three name lists to this map. Copies and the two UserPaper sections
    // occur in both places with the same kind, so the order of filling does not matter.
    std::map<std::string, std::string> expected = {
        {"Mervox", "record"},       {"XLFontSubList", "fontsub"},     {"XLUserDeviceFont", "devfont"},
        {"Watermark", "watermark"}, {"SeparatorPage", "separator"},   {"ColorSettingCommand", "colorcommand"},
        {"Copies", "editfield"},    {"UserPaper_Width", "editfield"}, {"UserPaper_Length", "editfield"},
        {"TABImageShift", "range"}, {"FCoverTray", "entries"},        {"PIBackCover", "entries"},
    };
    for (const char* s : kRuleSections)
        expected[s] = "editfield";
    for (const char* s : kValueSections)
        expected[s] = "value";
    for (const char* s : kEntrySections)
        expected[s] = "entries";
    for (const auto& [name, kind] : expected) {
        SCOPED_TRACE(name);
        // Checked first, because kinds[name] would otherwise insert an empty entry for a missing
        // section and report a wrong kind instead of an absent section.
        ASSERT_TRUE(kinds.count(name));
        EXPECT_EQ(kinds[name], kind);
    }
}

// The settings model takes the u32 at 12 of the default record.
TEST_F(DescriptionSections, SwitchDefaultsAreTheSourceDefaults) {
    for (const char* name : kValueSections) {
        SCOPED_TRACE(name);
        DWORD s = Find(name);
        ASSERT_NE(s, 0u);
        const Statement* def = DefaultOf(Src(name));
        ASSERT_NE(def, nullptr);
        // dwDefault is the offset of the default record itself, not an index into the list. Its
        // first word is the offset of the key, and 28 bytes reach past the value at 12.
        std::vector<BYTE> rec = Bytes(List(s).dwDefault, 28);
        EXPECT_EQ(Ascii(At<DWORD>(rec, 0)), def->words[0]);
        EXPECT_EQ(At<DWORD>(rec, 12), (DWORD)Number(def->fields.at("value")));
    }
    // As typed: the Excel rule and rectangle output start on, edge enhancement of images off.
    EXPECT_EQ(U32(List(Find("ExcelJobCtrl")).dwDefault + 12), 1u);
    EXPECT_EQ(U32(List(Find("RectOutMode")).dwDefault + 12), 1u);
    EXPECT_EQ(U32(List(Find("Img_Edge")).dwDefault + 12), 0u);
}

TEST_F(DescriptionSections, EntryListsHoldTheSourceEntries) {
    for (const char* name : kEntrySections) {
        SCOPED_TRACE(name);
        DWORD s = Find(name);
        ASSERT_NE(s, 0u);
        std::vector<const Statement*> entries = Src(name).Entries();
        XPDLISTHEADER l = List(s);
        // The loop uses the file's count to index the source entries, so the counts must agree
        // before it starts.
        ASSERT_EQ(l.dwCount, entries.size());
        for (DWORD i = 0; i < l.dwCount; i++) {
            XPDENTRY e{};
            ASSERT_TRUE(XpdReadEntry(file.get(), U32(l.dwOffsetArray + 4 * i), &e));
            EXPECT_EQ(Ascii(e.dwKey), entries[i]->words[0]);
            EXPECT_EQ(Wide(e.dwText), Text(*entries[i]));
        }
    }
    // The keys the key-map lists know, in the source's order.
    EXPECT_EQ(Keys(Find("BindingEdge_PRN_Portrait")),
              (std::vector<std::string>{"LongEdgeLeft", "LongEdgeRight", "ShortEdgeTop", "ShortEdgeBottom"}));
    EXPECT_EQ(Keys(Find("ColAdj_PureBlack")),
              (std::vector<std::string>{"OT_Auto", "OT_PureBlack_OFF", "OT_PureBlack_ON"}));
    std::vector<std::string> version = Keys(Find("Dlg_VersionInfo"));
    EXPECT_NE(std::find(version.begin(), version.end(), "Copyright1"), version.end());
}

// Byte 16 of the first record switches the supply shop on.
TEST_F(DescriptionSections, SupplyShopIsOffered) {
    XPDLISTHEADER l = List(Find("Mervox"));
    ASSERT_EQ(l.dwCount, 1u);
    EXPECT_EQ(Bytes(U32(l.dwOffsetArray), 20)[16], 1);
}

TEST_F(DescriptionSections, FontRowsAreTheSourceRows) {
    XPDLISTHEADER sub = List(Find("XLFontSubList"));
    std::vector<const Statement*> rows = Src("XLFontSubList").Entries();
    ASSERT_EQ(sub.dwCount, rows.size());
    EXPECT_LE(sub.dwCount, 27u);
    for (DWORD i = 0; i < sub.dwCount; i++) {
        // Both names lie in the record itself, 32 bytes each, so they are read with CharsAt and
        // not through an offset.
        std::vector<BYTE> r = Bytes(U32(sub.dwOffsetArray + 4 * i), 64);
        EXPECT_EQ(CharsAt(r, 0, 32), rows[i]->words[0]);
        EXPECT_EQ(CharsAt(r, 32, 32), rows[i]->words[1]);
    }
    XPDLISTHEADER dev = List(Find("XLUserDeviceFont"));
    rows = Src("XLUserDeviceFont").Entries();
    ASSERT_EQ(dev.dwCount, rows.size());
    for (DWORD i = 0; i < dev.dwCount; i++) {
        std::vector<BYTE> r = Bytes(U32(dev.dwOffsetArray + 4 * i), 36);
        EXPECT_EQ(CharsAt(r, 0, 32), rows[i]->words[0]);
        EXPECT_EQ(At<DWORD>(r, 32), (DWORD)Number(rows[i]->fields.at("enabled")));
    }
    // Index 11 is the twelfth row. It fixes one disabled font by name, which a comparison with the
    // source alone would not notice if the source changed.
    EXPECT_EQ(CharsAt(Bytes(U32(dev.dwOffsetArray + 4 * 11), 36), 0, 32), "Courier PS");
    EXPECT_EQ(At<DWORD>(Bytes(U32(dev.dwOffsetArray + 4 * 11), 36), 32), 0u);
}

// 80-byte records: key at 0, title, text and font offsets at 20, 32, 44, then the numbers.
TEST_F(DescriptionSections, WatermarkPresetsAreTheSourcePresets) {
    DWORD s = Find("Watermark");
    XPDLISTHEADER l = List(s);
    std::vector<const Statement*> entries = Src("Watermark").Entries();
    ASSERT_EQ(l.dwCount, entries.size());
    EXPECT_LE(l.dwCount, 20u);
    EXPECT_EQ(Ascii(U32(l.dwDefault)), "WM_None");
    for (DWORD i = 0; i < l.dwCount; i++) {
        const Statement& e = *entries[i];
        SCOPED_TRACE(e.words[0]);
        std::vector<BYTE> r = Bytes(U32(l.dwOffsetArray + 4 * i), 80);
        // A number the source leaves out counts as 0 and a text as empty, so the file must hold 0
        // for it as well. The casts below narrow to the field's width: an angle of -45 is compared
        // as a signed 16-bit value.
        auto field = [&](const char* n) { return e.fields.count(n) ? Number(e.fields.at(n)) : 0; };
        auto text = [&](const char* n) { return e.fields.count(n) ? e.fields.at(n) : std::string(); };
        EXPECT_EQ(Ascii(At<DWORD>(r, 0)), e.words[0]);
        EXPECT_EQ(Wide(At<DWORD>(r, 20)), text("title"));
        EXPECT_EQ(Wide(At<DWORD>(r, 32)), text("text"));
        EXPECT_EQ(Wide(At<DWORD>(r, 44)), text("font"));
        EXPECT_EQ(At<WORD>(r, 48), (WORD)field("style"));
        EXPECT_EQ(At<WORD>(r, 52), (WORD)field("size"));
        EXPECT_EQ(At<DWORD>(r, 56), (DWORD)field("color"));
        EXPECT_EQ(At<SHORT>(r, 60), (SHORT)field("angle"));
        EXPECT_EQ(At<INT>(r, 64), (INT)field("x"));
        EXPECT_EQ(At<INT>(r, 68), (INT)field("y"));
        EXPECT_EQ(At<WORD>(r, 72), (WORD)field("frame"));
        EXPECT_EQ(r[76], (BYTE)field("background"));
        EXPECT_EQ(r[77], (BYTE)field("firstpage"));
        EXPECT_EQ(r[78], (BYTE)field("multistamp"));
    }
    // As typed: "DO NOT COPY" leans at -45 degrees from (50, -50).
    std::vector<BYTE> r = Bytes(U32(l.dwOffsetArray + 4 * 4), 80);
    EXPECT_EQ(Wide(At<DWORD>(r, 20)), "DO NOT COPY");
    EXPECT_EQ(At<SHORT>(r, 60), -45);
    EXPECT_EQ(At<INT>(r, 68), -50);
}

// The default entry is a 128-byte block of six items {unused, narrow label, UTF-16 label, face, size} at 8.
TEST_F(DescriptionSections, SeparatorTextsAreTheSourceTexts) {
    XPDLISTHEADER l = List(Find("SeparatorPage"));
    const Statement* e = DefaultOf(Src("SeparatorPage"));
    ASSERT_NE(e, nullptr);
    // Six items of 20 bytes behind an 8-byte head take exactly 128 bytes: the last one starts at
    // 108 and its size field, at 124, ends the block.
    std::vector<BYTE> b = Bytes(l.dwDefault, 128);
    for (int i = 0; i < 6; i++) {
        SCOPED_TRACE(i);
        std::string n = std::to_string(i);
        size_t at = 8 + 20 * i;
        EXPECT_EQ(Ascii(At<DWORD>(b, at + 4)), e->fields.at("label" + n));
        EXPECT_EQ(Wide(At<DWORD>(b, at + 8)), e->fields.at("wlabel" + n));
        EXPECT_EQ(Ascii(At<DWORD>(b, at + 12)), e->fields.at("face" + n));
        EXPECT_EQ(At<INT>(b, at + 16), Number(e->fields.at("size" + n)));
    }
    // Item 0 starts at 8, so its UTF-16 label is at 16 and its size at 24.
    EXPECT_EQ(Wide(At<DWORD>(b, 16)), "Start of Job");
    EXPECT_EQ(At<INT>(b, 24), 48);
}

// 40-byte groups {name[32], item count, offset of the first item}, 64-byte items {group[32], item[32]}.
TEST_F(DescriptionSections, ColourSettingRowsAreTheSourceRows) {
    XPDLISTHEADER l = List(Find("ColorSettingCommand"));
    const Section& src = Src("ColorSettingCommand");
    // Rebuilds the nesting from the flat list of statements: an item belongs to the group read
    // last, and one before the first group is left out. The pointers stay valid as long as the
    // parsed source is unchanged.
    std::vector<std::pair<std::string, std::vector<const Statement*>>> groups;
    for (const Statement& st : src.statements) {
        if (st.verb == "group")
            groups.push_back({st.words[0], {}});
        else if (st.verb == "item" && !groups.empty())
            groups.back().second.push_back(&st);
    }
    ASSERT_EQ(l.dwCount, groups.size());
    for (DWORD g = 0; g < l.dwCount; g++) {
        SCOPED_TRACE(groups[g].first);
        std::vector<BYTE> rec = Bytes(U32(l.dwOffsetArray + 4 * g), 40);
        EXPECT_EQ(CharsAt(rec, 0, 32), groups[g].first);
        ASSERT_EQ(At<DWORD>(rec, 32), groups[g].second.size());
        for (DWORD k = 0; k < At<DWORD>(rec, 32); k++) {
            // Items lie one after another from the offset at 36 and have no offset array: the
            // third begins 128 bytes behind the first.
            std::vector<BYTE> item = Bytes(At<DWORD>(rec, 36) + 64 * k, 64);
            EXPECT_EQ(CharsAt(item, 0, 32), groups[g].second[k]->words[0]);
            EXPECT_EQ(CharsAt(item, 32, 32), groups[g].second[k]->words[1]);
        }
    }
    std::vector<BYTE> first = Bytes(U32(l.dwOffsetArray), 40);
    EXPECT_EQ(CharsAt(first, 0, 32), "Color_Auto");
    EXPECT_EQ(CharsAt(Bytes(At<DWORD>(first, 36), 64), 32, 32), "HPProfile_sRGB");
}

// The rule record at section + 64 and the blocks behind it at section + 112.
TEST_F(DescriptionSections, EditRulesAreTheSourceRules) {
    for (const char* name : kRuleSections) {
        SCOPED_TRACE(name);
        DWORD s = Find(name);
        const Section& src = Src(name);
        const Statement* v = src.Values();
        ASSERT_NE(v, nullptr);
        // This record is at a fixed place and is not reached through a list header. The limits are
        // required in the source, as at throws without them; the default may be missing and is
        // then expected as 0.
        std::vector<BYTE> r = Bytes(s + 64, 48);
        EXPECT_EQ(At<DWORD>(r, 24), (DWORD)Number(v->fields.at("lengthkind")));
        EXPECT_EQ(At<DWORD>(r, 28), (DWORD)Number(v->fields.at("minlength")));
        EXPECT_EQ(At<DWORD>(r, 32), (DWORD)Number(v->fields.at("maxlength")));
        EXPECT_EQ(At<DWORD>(r, 36), (DWORD)Number(v->fields.at("min")));
        EXPECT_EQ(At<DWORD>(r, 40), (DWORD)Number(v->fields.at("max")));
        EXPECT_EQ(At<INT>(r, 44), v->fields.count("default") ? Number(v->fields.at("default")) : 0);
        // Four lists: letters, digits, symbols (UTF-16), double-byte; then the check and length-check blocks.
        std::map<std::string, const Statement*> lists;
        const Statement* check = nullptr;
        for (const Statement& st : src.statements) {
            if (st.verb == "check")
                check = &st;
            else if (st.verb == "letters" || st.verb == "digits" || st.verb == "symbols" ||
                     st.verb == "doublebyte")
                lists[st.verb] = &st;
        }
        // 64 plus the 48 bytes of the record. From here on the blocks have no fixed places, since
        // each one begins where the one before it ends.
        DWORD at = s + 112;
        // The order is that of the file; the source statements were gathered by name, in whatever
        // order they come. Leaving a list out here would shift the blocks behind it.
        for (const char* list : {"letters", "digits", "symbols", "doublebyte"}) {
            SCOPED_TRACE(list);
            DWORD kind = U32(at), n = U32(at + 4);
            bool wide = std::string(list) == "symbols";
            if (lists.count(list)) {
                const Statement& st = *lists[list];
                EXPECT_EQ(kind, (DWORD)Number(st.fields.at("kind")));
                ASSERT_EQ(n, st.words.at(0).size());
                std::vector<BYTE> data = Bytes(at + 8, wide ? 2 * n : n);
                for (DWORD c = 0; c < n; c++)
                    EXPECT_EQ(wide ? At<WCHAR>(data, 2 * c) : data[c], (WCHAR)st.words[0][c]);
            } else {
                // A list missing from the source still has its block of kind and count, eight
                // bytes with a count of 0, so the walk goes on behind it.
                EXPECT_EQ(n, 0u);
            }
            // Ten digits move the position on by 18 bytes, ten symbols by 28.
            at += 8 + (wide ? 2 * n : n);
        }
        ASSERT_NE(check, nullptr);
        // After the four lists the position is at the check block. Its kind is required in the
        // source; title and range count as 0 when left out.
        std::vector<BYTE> c = Bytes(at, 20);
        EXPECT_EQ(At<DWORD>(c, 0), (DWORD)Number(check->fields.at("kind")));
        auto number = [&](const char* n) { return check->fields.count(n) ? Number(check->fields.at(n)) : 0; };
        EXPECT_EQ(At<DWORD>(c, 4), (DWORD)number("title"));
        EXPECT_EQ(At<DWORD>(c, 12), (DWORD)number("range"));
    }
    // As typed: copies take four characters and forbid letters; a paper name has no numeric bounds.
    DWORD copies = Find("Copies");
    // Offsets 64 and 32 give the maximum length at 96 from the section start; 112 in the next
    // check is the kind word of the letters block.
    EXPECT_EQ(U32(copies + 64 + 32), 4u);
    EXPECT_EQ(U32(copies + 112), 108u);
    EXPECT_EQ(U32(Find("Paper_Name") + 64 + 36), 0x80000000u);
    EXPECT_EQ(U32(Find("BoxNum") + 64 + 40), 999u);
}

TEST_F(DescriptionSections, SpecialTraysAndTabShiftCompileByName) {
    for (const char* name :
         {"FCoverTray", "BCoverTray", "SeparatePageTray", "OHPIntTray", "PIFrontCover", "PIBackCover"}) {
        SCOPED_TRACE(name);
        // Compares numbers of entries alone; the keys and texts of these lists are not matched
        // with the source here.
        EXPECT_EQ(Keys(Find(name)).size(), Src(name).Entries().size());
    }
    std::vector<BYTE> r = Bytes(Find("TABImageShift") + 64, 48);
    EXPECT_EQ(At<INT>(r, 36), Number(Src("TABImageShift").Values()->fields.at("min")));
    EXPECT_EQ(At<INT>(r, 40), Number(Src("TABImageShift").Values()->fields.at("max")));
}

// Lists and ranges whose defaults start the document settings. The ordered lists carry bit 0x100 in the
// header word at +44; the others leave it clear.
TEST_F(DescriptionSections, DocumentDefaultListsAndRangesAreTheSource) {
    std::map<std::string, std::string> kinds = DumpedKinds();
    for (const char* name : {"CPDE_String", "CPDE_TextSize", "CPE_StringTYPE3_op", "MatchPaperColor", "FontDownload",
                             "FontSubstitute"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(kinds[name], "entries");
        DWORD s = Find(name);
        ASSERT_NE(s, 0u);
        const Section& src = Src(name);
        std::vector<std::string> keys;
        for (const Statement* e : src.Entries())
            keys.push_back(e->words[0]);
        EXPECT_EQ(Keys(s), keys);
        const Statement* def = DefaultOf(src);
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(Ascii(U32(List(s).dwDefault)), def->words[0]);
        // Tested as a truth value against the ordered mark of the source, so a stray bit on an
        // unordered list fails as well as a missing one.
        EXPECT_EQ((U32(s + 44) & 0x100u) != 0, src.ordered);
    }
    for (const char* name : {"DivideFinish", "WM_TextDensity", "PPSInsertPage"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(kinds[name], "range");
        const Statement* v = Src(name).Values();
        ASSERT_NE(v, nullptr);
        std::vector<BYTE> r = Bytes(Find(name) + 64, 48);
        EXPECT_EQ(At<INT>(r, 36), Number(v->fields.at("min")));
        EXPECT_EQ(At<INT>(r, 40), Number(v->fields.at("max")));
        EXPECT_EQ(At<INT>(r, 44), Number(v->fields.at("default")));
    }
    // As typed: fonts download as outlines and are substituted, paper colour is not matched, one set per
    // divided finishing, stamps at standard density on a scale from -1 to 2.
    EXPECT_EQ(Ascii(U32(List(Find("FontDownload")).dwDefault)), "OutlineDownload");
    EXPECT_EQ(Ascii(U32(List(Find("FontSubstitute")).dwDefault)), "FontSubstituteON");
    EXPECT_NE(U32(Find("FontSubstitute") + 44) & 0x100u, 0u);
    EXPECT_EQ(Ascii(U32(List(Find("MatchPaperColor")).dwDefault)), "MatchPaperColorOFF");
    EXPECT_EQ(Keys(Find("CPDE_String")).back(), "CPDE_Custom");
    EXPECT_EQ(U32(Find("DivideFinish") + 64 + 44), 1u);
    // The word is read as unsigned, so the lowest density -1 shows up as 0xFFFFFFFF.
    EXPECT_EQ(U32(Find("CPE_CP_Density") + 64 + 36), 0xFFFFFFFFu);
    EXPECT_EQ(U32(Find("CSE_CP_Density") + 64 + 44), 0u);
}

} // namespace

namespace {

// The language code of the description is that of its display texts, US English: the job header names
// the driver language from it and the settings files take its tag.
TEST_F(DescriptionSections, LanguageIsThatOfTheTexts) {
    DWORD s = Find("Country");
    XPDLISTHEADER l = List(s);
    // The first record begins with the language number itself, not with a key offset, so Keys
    // would not work on this section. The source states it in a values statement and not in an
    // entry.
    EXPECT_EQ(U32(U32(l.dwOffsetArray)), 0x0409u);
    EXPECT_EQ(U32(U32(l.dwOffsetArray)), (DWORD)Number(Src("Country").Values()->fields.at("language")));
}

} // namespace
