// The device-font library WDRX7T_F: its family list through the four exports, the XLUserDeviceFont filter
// of a description beside it, and its resources (128 records and metrics, the Shift-JIS glyph set, the
// version record).
#include <gtest/gtest.h>

#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>

#include <windows.h>
#include <winddi.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "text/repertoire.h"

namespace {

// Checks a font library from two sides: the family list its four exports give, and the raw
// resources that list is built from. A test loads the library from the driver directory or from a
// folder where it lies beside a handmade description, starts the list with init_, reads it by
// index and ends it with term_. The flag of init_ selects the source, FALSE for the metrics with
// UTF-16 names and TRUE for the records with ASCII names; both must agree. The description is
// looked for beside the library, so a test chooses the filter by choosing the folder.
typedef BOOL(WINAPI* PFN_Init)(BOOL);
typedef WORD(WINAPI* PFN_Count)(void);
typedef BOOL(WINAPI* PFN_Data)(WORD, WORD*, VOID*, WORD, WORD*);
typedef VOID(WINAPI* PFN_Term)(void);

// One entry of the list, with the name already converted from the field's form.
struct Family {
    WORD number;
    std::u16string name;
    WORD charset;
};

// A description file holding only an XLUserDeviceFont section of the given rows, written from the
// format: file header, one section header, its list header, the row offsets and the 36-byte rows.
std::vector<char> FilterDescription(const std::vector<std::pair<std::string, DWORD>>& rows,
                                    bool withSection) {
    // The fixed part is 8 + 52 + 12 = 72 bytes, and each row adds a 4-byte offset and 36 bytes of
    // data. One row makes a file of 112 bytes.
    std::vector<char> f(8 + 52 + 12 + 4 * rows.size() + 36 * rows.size(), 0);
    auto put32 = [&](size_t at, DWORD v) { std::memcpy(&f[at], &v, 4); };
    put32(4, withSection ? 9 : 8); // end of the section headers
    std::memcpy(&f[8], withSection ? "XLUserDeviceFont" : "SomethingElse", withSection ? 16 : 13);
    put32(8 + 48, 0);
    put32(60, static_cast<DWORD>(rows.size()));
    // The list header points at the offset table, which starts directly behind it at 72.
    put32(68, 72);
    for (size_t i = 0; i < rows.size(); ++i) {
        // Rows follow the whole offset table. With two rows the table ends at 80, so the rows
        // start at 80 and 116.
        const size_t row = 72 + 4 * rows.size() + 36 * i;
        put32(72 + 4 * i, static_cast<DWORD>(row));
        // Copied without a terminator into a zeroed field of 32 bytes. A name of 32 characters
        // fills the field up to the value behind it; a longer one must not be passed.
        std::memcpy(&f[row], rows[i].first.data(), rows[i].first.size());
        // 0 hides the family; 1 keeps it.
        put32(row + 32, rows[i].second);
    }
    return f;
}

class DeviceFontLibrary : public testkit::MachineTest {
protected:
    void TearDown() override {
        // The library is released before the base class takes the machine down.
        Unload();
        MachineTest::TearDown();
    }
    // Loads the library from the driver directory, or from a folder of its own beside a description.
    void Load(const std::string& dir) {
        module_ = LoadLibraryW(testkit::WinPath(dir + "/WDRX7T_F.DLL").c_str());
        ASSERT_NE(module_, nullptr) << GetLastError();
        // The casts go through void* because compilers warn about a direct cast between unlike
        // function types.
        init_ =
            reinterpret_cast<PFN_Init>(reinterpret_cast<void*>(GetProcAddress(module_, "InitXLFontData")));
        count_ =
            reinterpret_cast<PFN_Count>(reinterpret_cast<void*>(GetProcAddress(module_, "GetXLFontCount")));
        data_ = reinterpret_cast<PFN_Data>(reinterpret_cast<void*>(GetProcAddress(module_, "GetXLFontData")));
        term_ =
            reinterpret_cast<PFN_Term>(reinterpret_cast<void*>(GetProcAddress(module_, "TermXLFontData")));
        ASSERT_TRUE(init_ && count_ && data_ && term_);
    }
    void Unload() {
        if (module_ != nullptr) {
            // term_ needs the library still mapped, so it runs before FreeLibrary. It is also
            // called when init_ failed or the test has already ended the list, and must cope with
            // that.
            term_();
            FreeLibrary(module_);
            // Makes a second call do nothing, as happens when a test unloads and TearDown follows.
            module_ = nullptr;
        }
    }
    // A copy of the library in a folder of the machine, with a description holding the rows (none: no
    // description file at all).
    std::string Beside(const std::vector<char>* description, const std::string& from = testkit::DriverDir()) {
        std::string dir = Machine().Root() + "/fontlib";
        std::filesystem::create_directories(dir);
        // The folder is the same for every call within a test, so a copy from the case before may
        // be there and is replaced.
        std::filesystem::copy_file(from + "/WDRX7T_F.DLL", dir + "/WDRX7T_F.DLL",
                                   std::filesystem::copy_options::overwrite_existing);
        if (description != nullptr) {
            // The stream is a temporary and closes at the end of the statement, so the file is
            // complete before the library is loaded.
            std::ofstream(dir + "/WDRX7T_D.XPD", std::ios::binary)
                .write(description->data(), static_cast<std::streamsize>(description->size()));
        }
        return dir;
    }
    std::vector<Family> List(bool ascii) {
        std::vector<Family> out;
        for (WORD i = 0; i < count_(); ++i) {
            BYTE name[64] = {};
            Family f{};
            EXPECT_TRUE(data_(i, &f.number, name, sizeof(name), &f.charset));
            if (ascii) {
                // The bound is needed besides the NUL test, since nothing promises a terminator in
                // a full field.
                for (int c = 0; c < 64 && name[c]; ++c) {
                    f.name.push_back(static_cast<char16_t>(name[c]));
                }
            } else {
                // The 64 bytes hold 32 UTF-16 units, low byte first. A name of 32 characters has
                // no NUL, so the loop must stop by count.
                for (int c = 0; c < 32; ++c) {
                    char16_t wc = static_cast<char16_t>(name[2 * c] | (name[2 * c + 1] << 8));
                    if (wc == 0) {
                        break;
                    }
                    f.name.push_back(wc);
                }
            }
            out.push_back(f);
        }
        return out;
    }
    // Returns a pointer into the caller's list, valid only as long as that list lives and is not
    // changed, or nullptr when the name is absent. Names are compared with case.
    const Family* Find(const std::vector<Family>& list, const std::u16string& name) {
        for (const Family& f : list) {
            if (f.name == name) {
                return &f;
            }
        }
        return nullptr;
    }

    HMODULE module_ = nullptr;
    PFN_Init init_ = nullptr;
    PFN_Count count_ = nullptr;
    PFN_Data data_ = nullptr;
    PFN_Term term_ = nullptr;
};

TEST_F(DeviceFontLibrary, TheDriverDirectoryListsTheFamiliesItsDescriptionShows) {
    Load(testkit::DriverDir());
    // The list is empty until init_ has run.
    EXPECT_EQ(count_(), 0);
    ASSERT_TRUE(init_(FALSE));
    // The Q8450N description hides the PostScript-metric doubles Courier PS and Symbol PS.
    auto list = List(false);
    // 32 families less the two hidden ones.
    ASSERT_EQ(list.size(), 30u);
    EXPECT_EQ(Find(list, u"Courier PS"), nullptr);
    EXPECT_EQ(Find(list, u"Symbol PS"), nullptr);
    struct Row {
        std::u16string name;
        WORD number, charset;
    };
    // The third column is the Windows character set: 0 ANSI, 2 symbol, 128 Shift-JIS. Symbol keeps
    // number 20 although Courier PS, number 12, is missing from the list.
    const Row rows[] = {{u"ITC AvantGarde Book", 1, 0},
                        {u"Arial", 5, 0},
                        {u"Courier", 11, 0},
                        {u"Symbol", 20, 2},
                        {u"Times New Roman", 23, 0},
                        {u"Wingdings", 26, 2},
                        {u"ITC Zapf Dingbats", 28, 2},
                        {u"HGGothic-Bold", 29, 128},
                        {u"HGPMincho-Light", 32, 128}};
    for (const Row& r : rows) {
        const Family* f = Find(list, r.name);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->number, r.number);
        EXPECT_EQ(f->charset, r.charset);
    }
    // The records list the same families, numbers and character sets as ASCII names.
    term_();
    ASSERT_TRUE(init_(TRUE));
    auto ascii = List(true);
    ASSERT_EQ(ascii.size(), list.size());
    // Compared index by index, so the order must agree as well as the content.
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(ascii[i].name, list[i].name);
        EXPECT_EQ(ascii[i].number, list[i].number);
        EXPECT_EQ(ascii[i].charset, list[i].charset);
    }
}

TEST_F(DeviceFontLibrary, FilterRowsHideOrKeepFamilies) {
    struct Case {
        std::vector<std::pair<std::string, DWORD>> rows;
        size_t count;
        std::u16string hidden;
    };
    // The rows cover a name in other case, an exact name, a row that keeps its family next to one
    // for an unknown name, and a section without rows. Only a value of 0 on a known family drops
    // an entry.
    const Case cases[] = {
        {{{"ARIAL", 0}}, 31, u"Arial"},
        {{{"Wingdings", 0}}, 31, u"Wingdings"},
        {{{"Arial", 1}, {"No Such Family", 0}}, 32, u""},
        {{}, 32, u""},
    };
    for (const Case& c : cases) {
        auto xpd = FilterDescription(c.rows, true);
        Load(Beside(&xpd));
        ASSERT_TRUE(init_(FALSE));
        auto list = List(false);
        EXPECT_EQ(list.size(), c.count);
        if (!c.hidden.empty()) {
            EXPECT_EQ(Find(list, c.hidden), nullptr);
        }
        // Family numbers keep their places whatever was dropped.
        ASSERT_NE(Find(list, u"Times"), nullptr);
        // With Arial hidden, Times moves from index 21 to 20, yet its number must still be 22; a
        // number is not derived from the position in the list.
        EXPECT_EQ(Find(list, u"Times")->number, 22);
        // The next case brings another description, so the library is loaded afresh to read it.
        Unload();
    }
}

TEST_F(DeviceFontLibrary, DescriptionWithoutTheSectionFiltersNothingAndAMissingOneFails) {
    // The row would hide Arial if it were read, but it stands under another section name, so all
    // 32 families must remain.
    auto xpd = FilterDescription({{"Arial", 0}}, false);
    Load(Beside(&xpd));
    ASSERT_TRUE(init_(FALSE));
    EXPECT_EQ(count_(), 32);
    Unload();

    std::filesystem::remove(Machine().Root() + "/fontlib/WDRX7T_D.XPD");
    // Loads the copy that is still in the folder. Only the description was removed, so the failure
    // of init_ comes from that alone.
    Load(Machine().Root() + "/fontlib");
    EXPECT_FALSE(init_(FALSE));
    EXPECT_EQ(count_(), 0);
}

TEST_F(DeviceFontLibrary, EveryFamilyHasItsNumberNameAndCharacterSetInBothLists) {
    // The library's family table, typed row by row: number, name, character set.
    const Family table[] = {{1, u"ITC AvantGarde Book", 0},
                            {2, u"Albertus Extra", 0},
                            {3, u"Albertus Medium", 0},
                            {4, u"Antique Olive", 0},
                            {5, u"Arial", 0},
                            {6, u"ITC Bookman Light", 0},
                            {7, u"Clarendon Condensed", 0},
                            {8, u"CG Omega", 0},
                            {9, u"CG Times", 0},
                            {10, u"Coronet", 0},
                            {11, u"Courier", 0},
                            {12, u"Courier PS", 0},
                            {13, u"Garamond", 0},
                            {14, u"Helvetica", 0},
                            {15, u"Helvetica Narrow", 0},
                            {16, u"Letter Gothic", 0},
                            {17, u"Marigold", 0},
                            {18, u"New Century Schoolbook", 0},
                            {19, u"Palatino", 0},
                            {20, u"Symbol", 2},
                            {21, u"Symbol PS", 2},
                            {22, u"Times", 0},
                            {23, u"Times New Roman", 0},
                            {24, u"Univers", 0},
                            {25, u"Univers Condensed", 0},
                            {26, u"Wingdings", 2},
                            {27, u"ITC Zapf Chancery", 0},
                            {28, u"ITC Zapf Dingbats", 2},
                            {29, u"HGGothic-Bold", 128},
                            {30, u"HGPGothic-Bold", 128},
                            {31, u"HGMincho-Light", 128},
                            {32, u"HGPMincho-Light", 128}};
    // A description without the filter section, because the one in the driver directory would hide
    // Courier PS and Symbol PS.
    auto xpd = FilterDescription({}, false);
    Load(Beside(&xpd));
    for (BOOL bRecords : {FALSE, TRUE}) {
        SCOPED_TRACE(bRecords ? "records" : "metrics");
        ASSERT_TRUE(init_(bRecords));
        auto list = List(bRecords);
        ASSERT_EQ(list.size(), 32u);
        for (size_t i = 0; i < 32; ++i) {
            EXPECT_EQ(list[i].number, table[i].number) << i;
            EXPECT_EQ(list[i].name, table[i].name) << i;
            EXPECT_EQ(list[i].charset, table[i].charset) << i;
        }
        // Each pass ends its list before the next one starts with the other source.
        term_();
    }
}

TEST_F(DeviceFontLibrary, EntriesAreCopiedWithinTheCallersBuffer) {
    Load(testkit::DriverDir());
    ASSERT_TRUE(init_(FALSE));
    BYTE name[16];
    // The fill value shows which bytes the library wrote.
    std::memset(name, 0xEE, sizeof(name));
    WORD family = 0, charset = 0;
    // Ten bytes hold five UTF-16 units, so "ITC A" arrives without a terminator and byte 10 must
    // keep its fill.
    ASSERT_TRUE(data_(0, &family, name, 10, &charset));
    EXPECT_EQ(std::memcmp(name, u"ITC A", 10), 0);
    EXPECT_EQ(name[10], 0xEE);
    // A caller may leave out every output; the call still reports that the entry exists.
    EXPECT_TRUE(data_(0, nullptr, nullptr, 0, nullptr));
    family = 77;
    // The count is the first index out of range. The call must fail and leave the caller's
    // variable alone.
    EXPECT_FALSE(data_(count_(), &family, name, sizeof(name), &charset));
    EXPECT_EQ(family, 77);
}

TEST_F(DeviceFontLibrary, AFamilyNameOfThirtyTwoCharactersFillsTheFieldWithoutATerminator) {
    // The module's family 2 has a name of exactly 32 characters, family 3 one of 40.
    const std::string full = "Albertus Extra Condensed Display";
    const std::string longer = "Albertus Medium Extended Condensed Roman";
    // Guards the premise of the test: at two bytes a character, 32 characters are exactly the 64
    // bytes of the name field.
    ASSERT_EQ(full.size(), 32u);
    struct Case {
        std::vector<std::pair<std::string, DWORD>> rows;
        size_t count;
    } cases[] = {
        {{}, 32},
        // The filter compares the first 31 characters of a name; a row of 32 has its last one cut.
        {{{full.substr(0, 31), 0}}, 31},
        {{{full, 0}}, 31},
    };
    for (const Case& c : cases) {
        auto xpd = FilterDescription(c.rows, true);
        // The library comes from another directory here, one built with the long names.
        Load(Beside(&xpd, DEVFONT_LONGNAMES_DIR));
        for (BOOL bRecords : {FALSE, TRUE}) {
            SCOPED_TRACE(std::string(bRecords ? "records" : "metrics") + ", " +
                         (c.rows.empty() ? "no filter" : c.rows[0].first));
            ASSERT_TRUE(init_(bRecords));
            ASSERT_EQ(count_(), c.count);
            // The entry with family number k, copied into a buffer larger than the field.
            auto entry = [&](WORD k, std::vector<BYTE>* name) {
                for (WORD i = 0; i < count_(); ++i) {
                    WORD family = 0, charset = 99;
                    // Refilled for every entry, so bytes of the entry before cannot pass for bytes
                    // written now. The 16 bytes beyond the field must keep the fill.
                    name->assign(80, 0xEE);
                    EXPECT_TRUE(data_(i, &family, name->data(), static_cast<WORD>(name->size()), &charset));
                    if (family == k) {
                        EXPECT_EQ(charset, 0);
                        return true;
                    }
                }
                return false;
            };
            // The name in the field's form: UTF-16 units, or ASCII bytes zero-filled to 64.
            auto field = [&](const std::string& text) {
                std::vector<BYTE> out(64, 0);
                // Stops at 32 characters in both forms. The text is ASCII, so in UTF-16 the high
                // byte of each unit is the zero already there.
                for (size_t i = 0; i < text.size() && i < 32; ++i) {
                    if (bRecords) {
                        out[i] = static_cast<BYTE>(text[i]);
                    } else {
                        out[2 * i] = static_cast<BYTE>(text[i]);
                    }
                }
                out.resize(80, 0xEE); // no byte behind the field is written
                return out;
            };
            std::vector<BYTE> name;
            if (c.count == 32) {
                ASSERT_TRUE(entry(2, &name));
                // The whole buffer is compared: the name, the zeros after it and the untouched
                // rest.
                EXPECT_EQ(name, field(full));
            } else {
                EXPECT_FALSE(entry(2, &name));
            }
            ASSERT_TRUE(entry(3, &name));
            // In both lists the name ends as "Albertus Medium Extended Condens".
            EXPECT_EQ(name, field(longer)); // cut to 32 characters
            ASSERT_TRUE(entry(4, &name));
            // A name of 13 characters, which shows that the rest of the field is filled with
            // zeros.
            EXPECT_EQ(name, field("Antique Olive"));
            term_();
        }
        Unload();
    }
}

// Reads the library's resources directly, so these tests never call init_; the inherited TearDown
// still calls term_.
class DeviceFontResources : public DeviceFontLibrary {
protected:
    void SetUp() override {
        DeviceFontLibrary::SetUp();
        Load(testkit::DriverDir());
    }
    // Gives an empty string for a resource that is not there, which the tests use to check where
    // the numbering ends.
    std::string Data(LPCWSTR type, int id) {
        HRSRC r = FindResourceW(module_, MAKEINTRESOURCEW(id), type);
        if (r == nullptr) {
            return {};
        }
        const char* p = static_cast<const char*>(LockResource(LoadResource(module_, r)));
        return std::string(p, SizeofResource(module_, r));
    }
    // Copied with memcpy because offsets may be odd, such as 39 in the records. There is no range
    // check, so callers first assert that the data is long enough.
    static DWORD U32(const std::string& s, size_t at) {
        DWORD v = 0;
        std::memcpy(&v, s.data() + at, 4);
        return v;
    }
    static WORD U16(const std::string& s, size_t at) {
        WORD v = 0;
        std::memcpy(&v, s.data() + at, 2);
        return v;
    }
};

TEST_F(DeviceFontResources, EveryFontHasARecordAndMetricsWithItsName) {
    for (int id = 1; id <= 128; ++id) {
        SCOPED_TRACE(id);
        const std::string rec = Data(MAKEINTRESOURCEW(258), id), met = Data(MAKEINTRESOURCEW(259), id);
        // The last field read from a record is the double word at 39, which ends at byte 43.
        ASSERT_GT(rec.size(), 43u);
        ASSERT_GT(met.size(), 60u + sizeof(IFIMETRICS));
        EXPECT_EQ(U32(met, 0), 60u);
        // The double word at 8 is the offset of the IFIMETRICS, directly behind the 60-byte
        // header.
        ASSERT_EQ(U32(met, 8), 60u);
        IFIMETRICS ifi;
        std::memcpy(&ifi, met.data() + 60, sizeof(ifi));
        EXPECT_GE(ifi.cjThis, sizeof(IFIMETRICS));
        // Both sides are compared as char, since the string's bytes may be signed: character set
        // 128 would otherwise not equal its own byte.
        EXPECT_EQ(rec[19], static_cast<char>(ifi.jWinCharSet));
        // The record's ASCII family name is the metrics' family name (less 0xF000 for symbol fonts).
        std::string ascii(rec.data() + U32(rec, 39));
        std::u16string wide;
        for (size_t i = 0; i < ascii.size(); ++i) {
            // The name's offset counts from the IFIMETRICS, so the 60 bytes of the header are
            // added. In a symbol font a unit such as 0xF053 becomes 0x0053, the letter S.
            wide.push_back(
                static_cast<char16_t>(U16(met, 60 + static_cast<size_t>(ifi.dpwszFamilyName) + 2 * i) &
                                      (ifi.jWinCharSet == SYMBOL_CHARSET ? 0x0FFF : 0xFFFF)));
        }
        EXPECT_EQ(std::u16string(ascii.begin(), ascii.end()), wide);
        // Fixed-pitch families carry no width table.
        const bool fixed = (ifi.jWinPitchAndFamily & 0x0F) == FIXED_PITCH;
        // The double word at 20 must be zero for a fixed-pitch font and nonzero for every other
        // one.
        EXPECT_EQ(U32(met, 20) == 0, fixed);
        const std::string xl(met.data() + U32(met, 12) + 6, 16);
        EXPECT_EQ(xl.find('\0'), std::string::npos) << "the PCL XL name fills 16 characters";
    }
    // The numbering ends at 128 in both types.
    EXPECT_TRUE(Data(MAKEINTRESOURCEW(258), 129).empty());
    EXPECT_TRUE(Data(MAKEINTRESOURCEW(259), 129).empty());
}

TEST_F(DeviceFontResources, TheGlyphSetHoldsTheRepertoireInBothLayouts) {
    const std::string named = Data(u"GLYPHSET", 1);
    // 16 bytes of header, 4247 runs of 8 bytes and 7484 handles of 4 bytes: 16 + 33976 + 29936 =
    // 63928. The handles therefore start at 33992, the value checked next.
    ASSERT_EQ(named.size(), 63928u);
    EXPECT_EQ(U32(named, 0), 33992u);
    EXPECT_EQ(U32(named, 4), 0u);
    EXPECT_EQ(U32(named, 8), 7484u);
    ASSERT_EQ(U32(named, 12), 4247u);
    const std::string engine = Data(MAKEINTRESOURCEW(260), 1);
    // The same runs and handles, but with 16 bytes a run, which gives 97904 bytes.
    ASSERT_EQ(engine.size(), 16u + 4247u * 16u + 7484u * 4u);
    EXPECT_EQ(U32(engine, 8), 7484u);
    EXPECT_EQ(U32(engine, 12), 4247u);
    // Counts handles over all runs, as they lie one after another without gaps.
    size_t handle = 0;
    for (size_t r = 0; r < 4247; ++r) {
        const WORD first = U16(named, 16 + 8 * r), count = U16(named, 16 + 8 * r + 2);
        EXPECT_EQ(U16(engine, 16 + 16 * r), first);
        EXPECT_EQ(U16(engine, 16 + 16 * r + 2), count);
        // A run's second half is the offset of its first handle. A run that comes after 100
        // handles must hold 33992 + 400 = 34392.
        EXPECT_EQ(U32(named, 16 + 8 * r + 4), 33992u + 4 * handle);
        for (WORD c = 0; c < count; ++c, ++handle) {
            ASSERT_EQ(TxtIsJapaneseResidentChar(static_cast<WORD>(first + c)), 1);
            // The handle of a glyph is its character code.
            EXPECT_EQ(U32(named, 33992 + 4 * handle), static_cast<DWORD>(first + c));
        }
    }
    // The lengths of the runs add up to the number of glyphs in the header, so no handle is left
    // over.
    EXPECT_EQ(handle, 7484u);
}

TEST_F(DeviceFontResources, VersionRecordDescribesTheFontResource) {
    // Type 16 is RT_VERSION.
    const std::string v = Data(MAKEINTRESOURCEW(16), 1);
    ASSERT_FALSE(v.empty());
    const std::u16string wanted = u"Font Resource", version = u"1.0.0.1";
    // The block is not parsed, only searched as UTF-16. That works because its strings start on
    // even offsets, so they fall on whole units.
    const std::u16string text(reinterpret_cast<const char16_t*>(v.data()), v.size() / 2);
    EXPECT_NE(text.find(wanted), std::u16string::npos);
    EXPECT_NE(text.find(version), std::u16string::npos);
}

} // namespace
