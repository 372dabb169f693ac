// The command tables of WDRX7T_M.XPD: files laid out by hand (counts, text lengths, names, offsets past the
// end), files compiled by xpdc, the shipped file, the PJL key defaults and the lookups by name.
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include <winplat/hooks.hpp>

#include "pjl/pjljob.h"
#include "pjl_fixture.h"

using namespace pjltest;
using testkit::WinPath;

namespace {

// Builds command files byte by byte or from source text, loads them through the driver and
// compares the resulting tables with what the file holds or claims. HandItem and HandGroup
// describe the records, LayFile turns them into bytes, and LoadBytes writes those to the test
// folder and loads them; other tests compile source or take the shipped file and call LoadTables.
// The tables hang on the shared pdev_, so a test that loads again frees the old ones first, and
// nulls the pointers it needs to see stay empty.
struct HandItem {
    std::string name;
    std::string text;
    DWORD textLength = 0xFFFFFFFF; // the stored length word; default: the text's length with its NUL
    DWORD textOffset = 0;          // 0: where the text is laid
};
struct HandGroup {
    std::string name;
    std::vector<HandItem> items;
    // The default value cannot itself be laid as a count, so a test that wants a huge one has to
    // use one less.
    DWORD itemCount = 0xFFFFFFFF; // the stored count; default: the number of items
};

// Does no bounds check: the vector must already reach at + 4. The copy also serves odd positions,
// which occur when a text of odd size lies before a group.
void Put32(std::vector<BYTE>& b, size_t at, DWORD v) {
    memcpy(b.data() + at, &v, 4);
}
// The field is 32 bytes and already zero. A name of 32 characters fills it without a NUL, which
// the name test relies on.
void PutName(std::vector<BYTE>& b, size_t at, const std::string& name) {
    memcpy(b.data() + at, name.data(), std::min<size_t>(name.size(), 32));
}

// One command section of the given groups; dwCount may claim another count; offsets past the end of the file
// are laid as given.
std::vector<BYTE> LayFile(const std::string& section, const std::vector<HandGroup>& groups,
                          DWORD count = 0xFFFFFFFF, DWORD extraGroupOffset = 0) {
    // The first 56 bytes are fixed and one 4-byte group offset per group follows. With two groups
    // and no extra offset the first group therefore starts at 64.
    std::vector<BYTE> b(56 + 4 * groups.size() + (extraGroupOffset ? 4 : 0), 0);
    PutName(b, 8, section);
    Put32(b, 48,
          count != 0xFFFFFFFF ? count : static_cast<DWORD>(groups.size() + (extraGroupOffset ? 1 : 0)));
    Put32(b, 52, 56);
    for (size_t g = 0; g < groups.size(); ++g) {
        size_t at = b.size();
        Put32(b, 56 + 4 * g, static_cast<DWORD>(at));
        // A group is a 40-byte head and 44 bytes per item; the texts come after all its items. A
        // group at 64 with two items has them at 104 and 148 and its first text at 192.
        b.resize(at + 40 + 44 * groups[g].items.size(), 0);
        PutName(b, at, groups[g].name);
        Put32(b, at + 32,
              groups[g].itemCount != 0xFFFFFFFF ? groups[g].itemCount
                                                : static_cast<DWORD>(groups[g].items.size()));
        Put32(b, at + 36, static_cast<DWORD>(at + 40));
        for (size_t i = 0; i < groups[g].items.size(); ++i) {
            const HandItem& it = groups[g].items[i];
            size_t h = at + 40 + 44 * i;
            // Places are kept as indexes, not pointers, because the insert below can move the
            // vector's storage.
            size_t text = b.size();
            b.insert(b.end(), it.text.begin(), it.text.end());
            b.push_back(0);
            PutName(b, h, it.name);
            // Only the stored length can lie: the whole text and its NUL have been laid in either
            // case.
            Put32(b, h + 32,
                  it.textLength != 0xFFFFFFFF ? it.textLength : static_cast<DWORD>(it.text.size() + 1));
            Put32(b, h + 36, it.textOffset ? it.textOffset : static_cast<DWORD>(text));
            // Links to the next item record; 0 marks the last one.
            Put32(b, h + 40, static_cast<DWORD>(i + 1 < groups[g].items.size() ? h + 44 : 0));
        }
    }
    if (extraGroupOffset) {
        Put32(b, 56 + 4 * groups.size(), extraGroupOffset);
    }
    // The file size is known only now that the texts are laid. It is stored twice, at 4 and at 44.
    Put32(b, 4, static_cast<DWORD>(b.size()));
    Put32(b, 8 + 36, static_cast<DWORD>(b.size()));
    return b;
}

class TablesTest : public PjlTest {
protected:
    // Loads a hand-laid file into the context's tables.
    void LoadBytes(const std::vector<BYTE>& bytes) {
        std::string path = Folder() + "/hand.xpd";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the file is opened for reading.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        PXPDFILE file = XpdOpenFile(WinPath(path).c_str());
        // A failure here leaves only LoadBytes; the calling test runs on with whatever the tables
        // hold.
        ASSERT_NE(file, nullptr);
        PjlLoadCommandTablesFrom(pdev_, file);
        // The tests read the tables after this close, so loaded names and texts must not depend on
        // the open file.
        XpdCloseFile(file);
    }
    static std::vector<std::string> Names(const PJLCMDLINEGROUP* groups) {
        std::vector<std::string> names;
        // The table carries no count: an entry with an empty name ends it. A null table gives an
        // empty list.
        for (; groups != nullptr && groups->szName[0] != 0; ++groups) {
            names.push_back(groups->szName);
        }
        return names;
    }
};

TEST_F(TablesTest, MoreThan512GroupsAreRefusedAnd512Load) {
    std::vector<HandGroup> groups(600);
    for (size_t i = 0; i < groups.size(); ++i) {
        groups[i].name = "G" + std::to_string(i);
    }
    LoadBytes(LayFile("PJL_StartCommand", groups));
    // Too many groups refuse the whole table; it is not cut to the first 512.
    EXPECT_EQ(pdev_->pStartCommandGroups, nullptr);

    PjlFreeCommandTables(pdev_);
    groups.resize(512);
    LoadBytes(LayFile("PJL_StartCommand", groups));
    ASSERT_NE(pdev_->pStartCommandGroups, nullptr);
    EXPECT_EQ(Names(pdev_->pStartCommandGroups).size(), 512u);
    EXPECT_STREQ(pdev_->pStartCommandGroups[511].szName, "G511");
}

TEST_F(TablesTest, TextLengthsAreCutToTheTableCapacity) {
    // The stored length counts the NUL, so 600 keeps 599 characters. Start command texts stop at
    // 1023 and page texts at 511, whatever more the file claims; lengths 0 and 1 both give an
    // empty text.
    struct Case {
        const char* section;
        DWORD length;
        size_t kept;
    } cases[] = {
        {"PJL_StartCommand", 0, 0}, {"PJL_StartCommand", 600, 599}, {"PJL_StartCommand", 2000, 1023},
        {"BeginPage", 600, 511},    {"BeginPage", 2000, 511},       {"PJL_EndCommand", 1, 0},
    };
    for (const Case& c : cases) {
        PjlFreeCommandTables(pdev_);
        // Cleared by hand so that a pointer from the previous case cannot pass for this case's
        // result.
        pdev_->pBeginPageGroups = nullptr;
        pdev_->pStartCommandGroups = nullptr;
        pdev_->pEndCommandGroups = nullptr;
        // The text is longer than the lengths in the cases, so what is kept follows from the
        // stored length or the capacity, not from the text's own end.
        HandItem item{"Long", std::string(2100, 'x'), c.length};
        LoadBytes(LayFile(c.section, {{"Group", {item}}}));
        const char* text = nullptr;
        if (std::string(c.section) == "BeginPage") {
            ASSERT_NE(pdev_->pBeginPageGroups, nullptr);
            text = pdev_->pBeginPageGroups[0].pItems[0].szValue;
        } else {
            const PJLCMDLINEGROUP* g = std::string(c.section) == "PJL_EndCommand"
                                           ? pdev_->pEndCommandGroups
                                           : pdev_->pStartCommandGroups;
            ASSERT_NE(g, nullptr) << c.section;
            text = g[0].pItems[0].szText;
        }
        EXPECT_EQ(strlen(text), c.kept) << c.section << " " << c.length;
    }
}

TEST_F(TablesTest, NamesKeep31CharactersAndAnEmptyGroupNameEndsTheTable) {
    std::string full(32, 'N');
    HandItem item{std::string(32, 'I'), "text"};
    // Both long names fill their fields with no NUL, so the loader has to end them itself. The
    // group after the empty name must not be listed.
    LoadBytes(LayFile("PJL_StartCommand", {{full, {item}}, {"", {}}, {"After", {}}}));
    ASSERT_NE(pdev_->pStartCommandGroups, nullptr);
    EXPECT_EQ(Names(pdev_->pStartCommandGroups), std::vector<std::string>{std::string(31, 'N')});
    EXPECT_EQ(std::string(pdev_->pStartCommandGroups[0].pItems[0].szName), std::string(31, 'I'));
}

TEST_F(TablesTest, HeadersPastTheEndReadAsEmpty) {
    // A group offset past the end ends the table; an item count the file cannot hold is bounded; an item
    // whose text lies past the end has an empty text.
    HandGroup many{"Many", {{"First", "one"}, {"Far", "", 50, 0x7FFFFFF0}}, 0xFFFFFFFF};
    // One below the default marker, which LayFile would replace with the true count of 2.
    many.itemCount = 0xFFFFFFFF - 1;
    // The extra offset makes the stored group count 3, with the third group past the end of the
    // file.
    LoadBytes(LayFile("PJL_StartCommand", {many, {"Second", {{"Only", "two"}}}}, 0xFFFFFFFF, 0x7FFFFF00));
    ASSERT_NE(pdev_->pStartCommandGroups, nullptr);
    EXPECT_EQ(Names(pdev_->pStartCommandGroups), (std::vector<std::string>{"Many", "Second"}));
    const PJLCMDLINEITEM* items = pdev_->pStartCommandGroups[0].pItems;
    ASSERT_NE(items, nullptr);
    EXPECT_STREQ(items[0].szText, "one");
    EXPECT_STREQ(items[1].szName, "Far");
    EXPECT_STREQ(items[1].szText, "");
    // The huge item count of the first group must not disturb the reading of the second.
    EXPECT_STREQ(pdev_->pStartCommandGroups[1].pItems[0].szText, "two");
}

TEST_F(TablesTest, SectionNamesMatchWholeAndWithoutCase) {
    LoadBytes(LayFile("pjl_startcommand", {{"Lower", {}}}));
    EXPECT_EQ(Names(pdev_->pStartCommandGroups), std::vector<std::string>{"Lower"});
    PjlFreeCommandTables(pdev_);
    pdev_->pStartCommandGroups = nullptr;
    // A section name that merely begins with the wanted one is not a match.
    LoadBytes(LayFile("PJL_StartCommandX", {{"Longer", {}}}));
    EXPECT_EQ(pdev_->pStartCommandGroups, nullptr);
}

TEST_F(TablesTest, ItemLookupsAreExactAndMissNamesGiveTheEmptyEnd) {
    LoadBytes(LayFile("PJL_EndCommand", {{"Trailer", {{"EndJob", "eoj"}, {"Other", "x"}}}, {"Rows", {}}}));
    const PJLCMDLINEITEM* items = pdev_->pEndCommandGroups[0].pItems;
    EXPECT_EQ(PjlFindCommandItem(items, "EndJob"), 0u);
    EXPECT_EQ(PjlFindCommandItem(items, "Other"), 1u);
    // A miss returns the index of the empty end entry, here 2 after two items, so the caller can
    // read its text without a check. An empty group gives 0 the same way.
    UINT miss = PjlFindCommandItem(items, "endjob");
    EXPECT_EQ(miss, 2u);
    EXPECT_STREQ(items[miss].szText, "");
    EXPECT_EQ(PjlFindCommandItem(pdev_->pEndCommandGroups[1].pItems, "EndJob"), 0u);

    // A row is matched by the group's name; the row with the empty name is both the end and the
    // result of a miss.
    COLORCMDITEM rows[3] = {{"Other", "A"}, {"Trailer", "B"}, {"", ""}};
    EXPECT_EQ(PjlFindSettingRow(rows, &pdev_->pEndCommandGroups[0]), 1u);
    EXPECT_EQ(PjlFindSettingRow(rows, &pdev_->pEndCommandGroups[1]), 2u);
}

TEST_F(TablesTest, EncryptionKeyIdsAboveZeroReplaceTheDefaultsAndTheLaterRecordWins) {
    struct Case {
        const char* pairs;
        INT keyId, modelId;
    } cases[] = {
        {"  pair EncKeyID \"0\"\n  pair ModelID \"0\"\n", 3, 0}, // the key file's default stays
        {"  pair EncKeyID \"-3\"\n", 3, 0},
        {"  pair enckeyid \"7\"\n  pair ModelID \"9\"\n", 7, 9},
        {"  pair EncKeyID \"7\"\n  pair EncKeyID \"5\"\n", 5, 0},
    };
    for (const Case& c : cases) {
        // The key defaults are kept outside the context, so without this reset a case would start
        // from the ids of the one before.
        PjlResetKeyDefaults();
        ASSERT_TRUE(PutCommandSource(std::string("section PJL_Encryption duplicates=allow\n") + c.pairs));
        LoadTables();
        // No case expects -1, so a value that was not written shows up.
        INT keyId = -1, modelId = -1;
        PjlGetKeyDefaults(&keyId, &modelId);
        EXPECT_EQ(keyId, c.keyId) << c.pairs;
        EXPECT_EQ(modelId, c.modelId) << c.pairs;
        PjlFreeCommandTables(pdev_);
    }
}

TEST_F(TablesTest, AMissingFileLoadsNothingAndKeepsTheKeyDefaults) {
    ASSERT_TRUE(PutCommandSource("section PJL_Encryption\n  pair EncKeyID \"5\"\n"));
    LoadTables();
    PjlFreeCommandTables(pdev_);
    // Only this table is nulled, so the check after the second load sees what that load did and
    // not an old pointer.
    pdev_->pStartCommandGroups = nullptr;
    ASSERT_TRUE(DeleteFileW(WinPath(Folder() + "/WDRX7T_M.XPD").c_str()));
    LoadTables();
    EXPECT_EQ(pdev_->pBeginPageGroups, nullptr);
    EXPECT_EQ(pdev_->pStartCommandGroups, nullptr);
    EXPECT_EQ(pdev_->pEndCommandGroups, nullptr);
    INT keyId = 0, modelId = 0;
    PjlGetKeyDefaults(&keyId, &modelId);
    // The id from the first load outlives both the freeing of the tables and the load that finds
    // no file.
    EXPECT_EQ(keyId, 5);
}

// Two tables hold the same groups with the same items, name and text.
template <typename GROUP> void ExpectSameTable(const GROUP* a, const GROUP* b) {
    ASSERT_EQ(a == nullptr, b == nullptr);
    for (; a != nullptr; ++a, ++b) {
        ASSERT_STREQ(a->szName, b->szName);
        if (a->szName[0] == 0) {
            break;
        }
        ASSERT_EQ(a->pItems == nullptr, b->pItems == nullptr) << a->szName;
        for (size_t i = 0; a->pItems != nullptr; ++i) {
            ASSERT_EQ(memcmp(&a->pItems[i], &b->pItems[i], sizeof(a->pItems[i])), 0) << a->szName << " " << i;
            if (a->pItems[i].szName[0] == 0) {
                break;
            }
        }
    }
}

void ExpectSameTables(const RDPDEV* a, const RDPDEV* b) {
    ExpectSameTable(a->pBeginPageGroups, b->pBeginPageGroups);
    ExpectSameTable(a->pStartCommandGroups, b->pStartCommandGroups);
    ExpectSameTable(a->pEndCommandGroups, b->pEndCommandGroups);
    EXPECT_EQ(a->bPjlFileRefused, b->bPjlFileRefused);
}

// Contexts that load the same command file share the tables the module keeps (and still read the key
// defaults from it), and what they share is what a load from scratch gives. The file rewritten between two
// loads is what the next context loads, the shipped file again after it; a context still holding replaced
// tables reads them whole.
TEST_F(TablesTest, KeptTablesAreWhatAFreshLoadGivesAndFollowTheFile) {
    const std::string path = Folder() + "/WDRX7T_M.XPD";
    auto putShipped = [&] { return testkit::CopyHostFile(testkit::DriverDir() + "/WDRX7T_M.XPD", path); };
    struct Context {
        RDPDEV* pdev = RdAllocPdev();
        ~Context() {
            PjlFreeCommandTables(pdev);
            RdFreePdev(pdev);
        }
    };
    auto loadFresh = [&](RDPDEV* pdev) {
        PXPDFILE file = XpdOpenFile(WinPath(path).c_str());
        ASSERT_NE(file, nullptr);
        PjlLoadCommandTablesFrom(pdev, file);
        XpdCloseFile(file);
    };
    Context held, heldFresh;
    ASSERT_TRUE(putShipped());
    PjlLoadCommandTables(held.pdev);
    loadFresh(heldFresh.pdev);
    const struct {
        const char* name;
        std::function<bool()> put;
        const char* lastStartGroup;
        bool refused;
    } files[] = {
        {"shipped", putShipped, "NonUI2", false},
        {"rewritten",
         [&] {
             return PutCommandSource(
                 Framed("  group Other\n    item Note \"\\\"@PJL COMMENT one\\\\r\\\\n\\\"\"\n"));
         },
         "Other", false},
        // The job's start item missing: every context of the file refuses it and says so.
        {"damaged",
         [&] {
             return PutCommandSource("section PJL_StartCommand\n  group Other\n    item Note \"\\\"@PJL "
                                     "COMMENT one\\\\r\\\\n\\\"\"\nsection PJL_EndCommand\n");
         },
         "Other", true},
        {"shipped again", putShipped, "NonUI2", false},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        ASSERT_TRUE(f.put());
        Context first, second, fresh;
        winplat::ClearDebugOutput();
        PjlResetKeyDefaults();
        PjlLoadCommandTables(first.pdev);
        PjlResetKeyDefaults();
        PjlLoadCommandTables(second.pdev);
        INT keyId = 0, modelId = 0;
        PjlGetKeyDefaults(&keyId, &modelId);
        loadFresh(fresh.pdev);
        INT freshKeyId = 0, freshModelId = 0;
        PjlGetKeyDefaults(&freshKeyId, &freshModelId);
        EXPECT_EQ(keyId, freshKeyId);
        EXPECT_EQ(modelId, freshModelId);
        ASSERT_NE(first.pdev->pStartCommandGroups, nullptr);
        EXPECT_EQ(second.pdev->pStartCommandGroups, first.pdev->pStartCommandGroups) << "shared";
        ExpectSameTables(second.pdev, fresh.pdev);
        EXPECT_EQ(Names(first.pdev->pStartCommandGroups).back(), f.lastStartGroup);
        EXPECT_EQ(second.pdev->bPjlFileRefused, f.refused ? 1 : 0);
        size_t refusals = 0;
        for (const std::u16string& said : winplat::DebugOutput()) {
            refusals += said.find(u"command templates are refused") != std::u16string::npos;
        }
        EXPECT_EQ(refusals, f.refused ? 3u : 0u) << "each of the three contexts";
    }
    ExpectSameTables(held.pdev, heldFresh.pdev);
    PjlReleaseKeptTables(); // the driver is disabled
    Context after;
    PjlLoadCommandTables(after.pdev);
    ExpectSameTables(after.pdev, heldFresh.pdev);
}

// Contexts loading and freeing their tables on several threads at once, while the driver is disabled again
// and again (the kept tables given up and loaded anew), each get what a load from scratch gives.
TEST_F(TablesTest, ContextsOnSeveralThreadsGetTheFilesTables) {
    RDPDEV* fresh = RdAllocPdev();
    PXPDFILE file = XpdOpenFile(WinPath(Folder() + "/WDRX7T_M.XPD").c_str());
    ASSERT_NE(file, nullptr);
    PjlLoadCommandTablesFrom(fresh, file);
    XpdCloseFile(file);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                if (t == 0 && i % 4 == 0) {
                    PjlReleaseKeptTables();
                }
                RDPDEV* pdev = RdAllocPdev();
                PjlLoadCommandTables(pdev);
                ExpectSameTables(pdev, fresh);
                PjlFreeCommandTables(pdev);
                RdFreePdev(pdev);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    PjlFreeCommandTables(fresh);
    RdFreePdev(fresh);
}

TEST_F(TablesTest, TheShippedFileOpensWithTheJobAndEndsWithTheLanguageSwitch) {
    LoadTables();
    std::vector<std::string> names = Names(pdev_->pStartCommandGroups);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "NonUI1");
    EXPECT_EQ(names.back(), "NonUI2");
    const PJLCMDLINEGROUP& last = pdev_->pStartCommandGroups[names.size() - 1];
    // Texts are kept as written in the file: the quotes and the backslash escapes are still there,
    // not yet turned into control characters.
    EXPECT_STREQ(last.pItems[PjlFindCommandItem(last.pItems, "EnterLang")].szText,
                 "\"@PJL ENTER LANGUAGE=PCLXL\\r\\n\"");
    EXPECT_EQ(Names(pdev_->pEndCommandGroups), std::vector<std::string>{"Trailer"});
    ASSERT_NE(pdev_->pBeginPageGroups, nullptr);
    EXPECT_STREQ(pdev_->pBeginPageGroups[0].szName, "BP_InTray");
    INT keyId = 0, modelId = 0;
    PjlGetKeyDefaults(&keyId, &modelId);
    EXPECT_EQ(keyId, 2);
    EXPECT_EQ(modelId, 34);
}

TEST_F(TablesTest, EveryVariableOfTheLanguageAppearsInTheShippedTemplates) {
    LoadTables();
    std::string all;
    for (const PJLCMDLINEGROUP* g = pdev_->pStartCommandGroups; g->szName[0] != 0; ++g) {
        for (const PJLCMDLINEITEM* i = g->pItems; i->szName[0] != 0; ++i) {
            all += i->szText;
        }
    }
    size_t count = 0;
    for (size_t at = all.find("%s{"); at != std::string::npos; at = all.find("%s{", at + 1)) {
        // The variable's name stands between the parentheses that follow the marker. Repeated uses
        // count again.
        size_t open = all.find('(', at);
        size_t close = all.find(')', open);
        std::string name = all.substr(open + 1, close - open - 1);
        EXPECT_TRUE(PjlIsKnownVariable(name.c_str())) << name;
        ++count;
    }
    EXPECT_GT(count, 125u);
    // Enciphered fields declare a Length that holds their whole hexadecimal form: a DES field is 144 digits,
    // an AES field 32 digits per started block of 16 bytes.
    size_t ciphers = 0;
    for (size_t at = all.find("%s{"); at != std::string::npos; at = all.find("%s{", at + 1)) {
        std::string p = all.substr(at, all.find('}', at) - at);
        // After the name come the length, one more part and the cipher, split by commas. The
        // length must be numeric, as stoi throws otherwise. Without a third comma c3 + 1 wraps to
        // 0 and cipher becomes the whole placeholder, which matches neither name.
        size_t c1 = p.find(',', p.find(')'));
        size_t c2 = p.find(',', c1 + 1);
        size_t c3 = p.find(',', c2 + 1);
        int length = std::stoi(p.substr(c1 + 1, c2 - c1 - 1));
        std::string cipher = p.substr(c3 + 1);
        if (cipher == "DES") {
            EXPECT_GE(length, 144) << p;
        } else if (cipher == "AES") {
            EXPECT_TRUE(length >= 64 && length % 32 == 0) << p;
        } else {
            continue;
        }
        ++ciphers;
    }
    // Keeps the length checks from passing merely because no enciphered field was found.
    EXPECT_GT(ciphers, 10u);
    for (const char* name :
         {"UserName", "PPSIndex", "DPE_NumberingDensit", "InpDateTime4", "TISInfo", "CSE_Password"}) {
        // No closing parenthesis is searched for, so the beginning of a longer name is enough.
        EXPECT_NE(all.find(std::string("(") + name), std::string::npos) << name;
    }
}

} // namespace
