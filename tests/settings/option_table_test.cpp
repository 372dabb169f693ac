// The installable-option table and the secure-print forcing tests.
#include "settings_support.hpp"

#include <gtest/gtest.h>
#include <testkit/printer_fixture.hpp>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <winspool.h>

namespace {

using settingstest::CompileAndOpen;

// Checks how a description's DeviceOption section becomes a table of items and values, and how
// that table decides selections and the forcing of secure print. The capability record and the
// forcing mode filter the values while the table is built. GetDeviceOptionDefaults and
// CompleteDeviceOptionSelection take no table and follow the one built last, so each test builds
// its table before calling them. Items and value lists both end at an entry with an empty key.
// Tables are held in a unique_ptr that gives them back through DeleteDeviceOptionTable.
struct TableDeleter {
    void operator()(DEVOPTITEM* p) const { DeleteDeviceOptionTable(p); }
};
using Table = std::unique_ptr<DEVOPTITEM, TableDeleter>;

// Used only for records that come from Load_CmnDevCap. A record made with make_unique in these
// tests keeps the ordinary deleter, because the two must not be mixed.
struct CapCloser {
    void operator()(CMNDCDATA* p) const { Delete_CmnDevCap(p); }
};

// The string constructor needs a pointer to char16_t, so this compiles only where WCHAR is that
// type. It reads up to the NUL and must not be given null.
std::u16string Text(const WCHAR* p) {
    return std::u16string(p);
}

// Collects the value keys up to the empty one and checks the fixed fields of each value on the
// way. An item without a list and a list with only its end item both give an empty vector, so
// callers cannot tell them apart. The checks are EXPECTs: a bad field is reported but the keys are
// still returned.
std::vector<std::string> ValueKeys(const DEVOPTITEM& item) {
    std::vector<std::string> keys;
    for (DWORD v = 0; item.pValues && item.pValues[v].szKey[0]; ++v) {
        const OPTLISTITEM& value = item.pValues[v];
        EXPECT_EQ(value.cbSize, OPTLISTITEM_SIZE);
        EXPECT_EQ(value.nId, static_cast<LONG>(v));
        EXPECT_EQ(value.wIconId, OPTLISTITEM_ICONID);
        keys.emplace_back(value.szKey);
    }
    if (item.pValues) {
        // The number of keys collected is also the position of the end item, which must carry its
        // size like the real values.
        DWORD v = static_cast<DWORD>(keys.size());
        EXPECT_EQ(item.pValues[v].cbSize, OPTLISTITEM_SIZE) << "end item";
    }
    return keys;
}

// Typed from the DeviceOption block of data/q8450n/WDRX7T_D.xpds; InterimAuthenticSetting is "Disable", so
// the value DevUserAuthentic_InterSV is left out.
TEST(DeviceOptionTable, Q8450NDescription) {
    auto file = settingstest::OpenQ8450N();
    ASSERT_TRUE(file);
    std::unique_ptr<CMNDCDATA, CapCloser> cap(Load_CmnDevCap(file.get()));
    ASSERT_TRUE(cap);
    Table table(CreateDeviceOptionTable(file.get(), cap.get(), 0));
    ASSERT_TRUE(table);
    struct Expect {
        const char* key;
        const char16_t* name;
        std::vector<std::string> values;
        LONG defaultIndex;
    };
    // The default index counts within the values that are kept, so 1 for OpDuplex means
    // EnaOpDuplex. An option without values reports 0.
    const Expect expected[] = {
        {"OpMachine", u"Machine Type", {"Q8450N", "Q8440N"}, 0},
        {"OpMemory", u"Memory", {"OpMemory2GB", "OpMemory4GB"}, 0},
        {"OpInTray1", u"Tray 1", {"EnaOpInTray1"}, 0},
        {"OpInTray2", u"Tray 2", {"DisOpInTray2", "EnaOpInTray2"}, 0},
        {"OpInTray3", u"Tray 3", {"DisOpInTray3", "EnaOpInTray3"}, 0},
        {"OpInTray4", u"Tray 4", {"DisOpInTray4", "EnaOpInTray4"}, 0},
        {"OpInTray5", u"Large Capacity Tray", {"DisOpInTray5", "EnaOpInTray5"}, 0},
        {"OpManualFeed", u"Bypass Tray", {"DisOpManualFeed", "EnaOpManualFeed"}, 1},
        {"OpDuplex", u"Duplex Unit", {"DisOpDuplex", "EnaOpDuplex"}, 1},
        {"OpA3Unit", u"A3/Ledger Feed Unit", {"DisOpA3Unit", "EnaOpA3Unit"}, 1},
        {"OpStaplerUnit", u"Staple Finisher", {"DisOpStaplerUnit", "EnaOpStaplerUnit"}, 0},
        {"OpPunchKit", u"Punch Unit", {"DisOpPunchKit", "EnaOpPunchKit23", "EnaOpPunchKit24"}, 0},
        {"OpSaddleKit", u"Saddle Stitch Unit", {"DisOpSaddleKit", "EnaOpSaddleKit"}, 0},
        {"OpMultiFoldUnit", u"Folding Unit", {"DisOpMultiFoldUnit", "EnaOpMultiFoldUnit"}, 0},
        {"OpCoverSheetUnit", u"Post Inserter", {"DisOpCoverSheetUnit", "EnaOpCoverSheetUnit"}, 0},
        {"OpHDD", u"Hard Disk", {"DisOpHDD", "EnaOpHDD"}, 0},
        {"OpMemoryCard1", u"Memory Card", {"DisOpMemoryCard1", "EnaOpMemoryCard1COK"}, 0},
        // Secure print is not forced through the option (mode 0): the option keeps no values.
        {"OpFixSecurePrint", u"Force Secure Print", {}, 0},
        {"DevUserAuthentication",
         u"User Authentication",
         {"DevUserAuthentic_Dis", "DevUserAuthentic_Engin", "DevUserAuthentic_GeneralSV"},
         0},
        {"DevAccountTrack", u"Account Track", {"DevAccountTrack_Dis", "DevAccountTrack_Ena"}, 0},
    };
    size_t count = 0;
    while (table.get()[count].szKey[0] != 0) {
        ++count;
    }
    // This stops the test on a wrong count, because the loop below indexes the table by the
    // expected entries and could otherwise run past its end item.
    ASSERT_EQ(count, std::size(expected));
    LONG defaults[DEVOPTION_MAX_OPTIONS];
    // The call names no table, so it has to follow the creation above. Its return value is the
    // number of items, without the end item.
    EXPECT_EQ(GetDeviceOptionDefaults(defaults), 20u);
    for (size_t i = 0; i < std::size(expected); ++i) {
        const DEVOPTITEM& item = table.get()[i];
        SCOPED_TRACE(expected[i].key);
        EXPECT_EQ(item.cbSize, DEVOPTITEM_SIZE);
        EXPECT_STREQ(item.szKey, expected[i].key);
        EXPECT_EQ(item.nIndex, static_cast<LONG>(i));
        EXPECT_EQ(Text(item.szName), expected[i].name);
        EXPECT_EQ(ValueKeys(item), expected[i].values);
        EXPECT_EQ(defaults[i], expected[i].defaultIndex);
    }
    // Item 20 is the end item: its key is empty, yet its size is set.
    EXPECT_EQ(table.get()[20].szKey[0], 0);
    EXPECT_EQ(table.get()[20].cbSize, DEVOPTITEM_SIZE);
    // The positions come from the list above: 0 is OpMachine, 11 is OpPunchKit and 18 is
    // DevUserAuthentication. The display text is kept apart from the key, so Q8440N reads "Q8440N
    // (40 ppm)".
    EXPECT_EQ(Text(table.get()[0].pValues[1].szText), u"Q8440N (40 ppm)");
    EXPECT_EQ(Text(table.get()[11].pValues[2].szText), u"2/4 Holes");
    EXPECT_EQ(Text(table.get()[18].pValues[2].szText), u"Server Authentication");
}

// A stored selection that covers fewer items than the table (a new printer's factory settings cover none)
// reads with the description's defaults for the rest: the Q8450N's duplex unit, bypass tray and A3 unit are
// installed by default, its Tray 2 is not; the items it covers keep what was stored.
TEST(DeviceOptionTable, AnUncoveredSelectionTakesTheDescriptionsDefaults) {
    auto file = settingstest::OpenQ8450N();
    ASSERT_TRUE(file);
    std::unique_ptr<CMNDCDATA, CapCloser> cap(Load_CmnDevCap(file.get()));
    ASSERT_TRUE(cap);
    // The table has to stay even though only the key search below reads it: building it supplies
    // the defaults that CompleteDeviceOptionSelection uses.
    Table table(CreateDeviceOptionTable(file.get(), cap.get(), 0));
    ASSERT_TRUE(table);
    // Gives the position of a key, or -1 if the end item is reached first. Both returns must have
    // the type LONG, or the lambda's return type could not be deduced.
    auto at = [&](const char* key) {
        for (LONG i = 0; table.get()[i].szKey[0] != 0; ++i)
            if (std::string(table.get()[i].szKey) == key)
                return i;
        return LONG{-1};
    };
    const LONG duplex = at("OpDuplex"), tray2 = at("OpInTray2"), a3 = at("OpA3Unit"), memory = at("OpMemory");
    // The second case covers the items up to and including OpMemory, so the other three must lie
    // behind it to count as uncovered. The test stops here if the description's order changes.
    ASSERT_TRUE(duplex > memory && tray2 > memory && a3 > memory && memory >= 0);
    // A count below the 20 items is raised to 20 and the gap is filled. A count of 20 or more,
    // even 0xFFFFFFFF, leaves both the count and the indexes as they were.
    struct Case {
        DWORD count;
        bool changes;
    } const cases[] = {
        {0, true}, {static_cast<DWORD>(memory) + 1, true}, {20, false}, {64, false}, {0xFFFFFFFFu, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        DEVOPTION d{};
        d.nOptionCount = c.count;
        d.nOptionIndex[memory] = 1; // 4 GB, stored
        // None of the options checked below has eight values, so a 7 that survives can only be the
        // one put here and shows that the entry was not written.
        for (LONG i = memory + 1; i < static_cast<LONG>(DEVOPTION_MAX_OPTIONS); ++i)
            d.nOptionIndex[i] = 7;
        CompleteDeviceOptionSelection(&d);
        EXPECT_EQ(d.nOptionCount, c.changes ? 20u : c.count);
        EXPECT_EQ(d.nOptionIndex[memory], c.count == 0 ? 0 : 1) << "covered: kept; else the default, 2 GB";
        EXPECT_EQ(d.nOptionIndex[duplex], c.changes ? 1 : 7) << "EnaOpDuplex, the second value";
        EXPECT_EQ(d.nOptionIndex[a3], c.changes ? 1 : 7);
        EXPECT_EQ(d.nOptionIndex[tray2], c.changes ? 0 : 7) << "DisOpInTray2";
        // Holds in the completed cases too: filling stops at index 19, the last item of the table.
        EXPECT_EQ(d.nOptionIndex[20], 7) << "past the table";
    }
    CompleteDeviceOptionSelection(nullptr);
}

// The same description where the intermediate server is offered and secure print is forced through the
// option: OpFixSecurePrint and DevUserAuthentication keep every value of their sections.
TEST(DeviceOptionTable, Q8450NDescriptionWithInterimServerAndForcingOption) {
    auto file = settingstest::OpenQ8450N();
    ASSERT_TRUE(file);
    std::unique_ptr<CMNDCDATA, CapCloser> cap(Load_CmnDevCap(file.get()));
    ASSERT_TRUE(cap);
    // The flag is read while the table is built, so it must be set before the call below; changing
    // it later would not bring a dropped value back.
    cap->Feature.fgInterimAuthenticSetting = 1;
    Table table(CreateDeviceOptionTable(file.get(), cap.get(), 2));
    ASSERT_TRUE(table);
    // The checks below use the positions 17 and 18 directly, so the test stops if the items have
    // moved.
    ASSERT_STREQ(table.get()[17].szKey, "OpFixSecurePrint");
    ASSERT_STREQ(table.get()[18].szKey, "DevUserAuthentication");
    EXPECT_EQ(ValueKeys(table.get()[17]),
              (std::vector<std::string>{"DisOpFixSecurePrint", "EnaOpFixSecurePrint"}));
    EXPECT_EQ(ValueKeys(table.get()[18]),
              (std::vector<std::string>{"DevUserAuthentic_Dis", "DevUserAuthentic_Engin",
                                        "DevUserAuthentic_GeneralSV", "DevUserAuthentic_InterSV"}));
    DEVOPTION d;
    ResetDevOption(&d);
    // The defaults go straight into the selection, and the number returned becomes its count, so
    // the selection covers the whole table.
    d.nOptionCount = GetDeviceOptionDefaults(d.nOptionIndex);
    ASSERT_EQ(d.nOptionCount, 20u);
    EXPECT_EQ(d.nOptionIndex[18], 0) << "default DevUserAuthentic_Dis";
    EXPECT_FALSE(IsSecurePrintForced(2, &d, table.get())) << "default DisOpFixSecurePrint";
    // Index 1 is EnaOpFixSecurePrint. In mode 2 this selection alone forces secure print;
    // nSecurePrintForced is not set here.
    d.nOptionIndex[17] = 1;
    EXPECT_TRUE(IsSecurePrintForced(2, &d, table.get()));
}

// DevUserAuthentic_InterSV stands in the middle and is also the default, so dropping it moves
// DevUserAuthentic_Engin from position 2 to 1 and takes the default away. The other default is
// written in lower case and must still be matched to EnaOpFixSecurePrint.
const char kSecureBody[] = R"(section DeviceOption
  entry DevUserAuthentication "Authentication"
  entry OpFixSecurePrint "Secure Print"
section DevUserAuthentication entries
  entry DevUserAuthentic_Dis "Off"
  entry DevUserAuthentic_InterSV "Intermediate"
  entry DevUserAuthentic_Engin "Device"
  default DevUserAuthentic_InterSV
section OpFixSecurePrint entries
  entry DisOpFixSecurePrint "Off"
  entry EnaOpFixSecurePrint "On"
  default enaopfixsecureprint
)";

TEST(DeviceOptionTable, DroppedValuesAndTheForcingMode) {
    auto file = CompileAndOpen(kSecureBody, "secure");
    ASSERT_TRUE(file);
    auto cap = std::make_unique<CMNDCDATA>();
    std::memset(cap.get(), 0, sizeof(CMNDCDATA));
    struct Case {
        INT interim, mode;
        std::vector<std::string> auth, secure;
        LONG authDefault, secureDefault;
    };
    // With the flag off, the dropped default falls back to index 0, and OpFixSecurePrint has no
    // values in mode 1, so its default is 0 as well. With the flag on and mode 2 both lists are
    // complete, and each default is the second value, index 1.
    const Case cases[] = {
        {0, 1, {"DevUserAuthentic_Dis", "DevUserAuthentic_Engin"}, {}, 0, 0},
        {1,
         2,
         {"DevUserAuthentic_Dis", "DevUserAuthentic_InterSV", "DevUserAuthentic_Engin"},
         {"DisOpFixSecurePrint", "EnaOpFixSecurePrint"},
         1,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        cap->Feature.fgInterimAuthenticSetting = c.interim;
        Table table(CreateDeviceOptionTable(file.get(), cap.get(), c.mode));
        ASSERT_TRUE(table);
        EXPECT_EQ(ValueKeys(table.get()[0]), c.auth);
        EXPECT_EQ(ValueKeys(table.get()[1]), c.secure);
        LONG defaults[DEVOPTION_MAX_OPTIONS];
        // Both passes build their table from the same file, yet the defaults go from 0 and 0 to 1
        // and 1, so they must be renewed with each table and not kept from the first.
        ASSERT_EQ(GetDeviceOptionDefaults(defaults), 2u);
        EXPECT_EQ(defaults[0], c.authDefault);
        EXPECT_EQ(defaults[1], c.secureDefault);

        DEVOPTION d;
        ResetDevOption(&d);
        d.nOptionCount = 2;
        // Selects the second value of OpFixSecurePrint. In mode 1 that list is empty, so the same
        // index selects nothing, and the next two checks hold only for mode 2.
        d.nOptionIndex[1] = 1;
        EXPECT_EQ(IsDeviceOptionSelected(&d, table.get(), "OpFixSecurePrint", "EnaOpFixSecurePrint"),
                  c.mode == 2);
        EXPECT_EQ(IsSecurePrintForced(c.mode, &d, table.get()), c.mode == 2);
        // The stored flag forces secure print in modes 1 and 2 whatever the option says. Modes 0
        // and 3 ignore both the flag and the selection.
        d.nSecurePrintForced = 1;
        EXPECT_TRUE(IsSecurePrintForced(c.mode, &d, table.get()));
        EXPECT_FALSE(IsSecurePrintForced(0, &d, table.get()));
        EXPECT_FALSE(IsSecurePrintForced(3, &d, table.get()));
    }
}

TEST(DeviceOptionTable, IncompleteDescriptionsGiveNoTable) {
    struct Case {
        const char* name;
        const char* body;
    };
    // The first body has no DeviceOption section. The second lists OpHardDisk without a section
    // for its values, and this one gap rejects the whole table, although OpLCT is complete.
    const Case cases[] = {
        {"nosection", "section OpLCT entries\n  entry OpLCT_None \"None\"\n"},
        {"novalues", "section DeviceOption\n  entry OpLCT \"LCT\"\n  entry OpHardDisk \"Disk\"\n"
                     "section OpLCT entries\n  entry OpLCT_None \"None\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = CompileAndOpen(c.body, c.name);
        ASSERT_TRUE(file);
        Table table(CreateDeviceOptionTable(file.get(), nullptr, 0));
        EXPECT_FALSE(table);
        LONG defaults[DEVOPTION_MAX_OPTIONS];
        // After a failed build the number of defaults is 0, so those of a table built earlier are
        // not reported for this description.
        EXPECT_EQ(GetDeviceOptionDefaults(defaults), 0u);
    }
    EXPECT_EQ(CreateDeviceOptionTable(nullptr, nullptr, 0), nullptr);
    DeleteDeviceOptionTable(nullptr);
}

TEST(DeviceOptionTable, LongTextsAreCut) {
    std::string key(31, 'K'), value(31, 'V'), name(60, 'n'), text(60, 't');
    // The second section is named after the option's key, which is how an option finds its values.
    // The 31-character keys must come through whole, while the 60-character texts are cut to 47.
    std::string body = "section DeviceOption keymax=31 textmax=350\n  entry " + key + " \"" + name +
                       "\"\nsection " + key + " entries textmax=350\n  entry " + value + " \"" + text +
                       "\"\n";
    auto file = CompileAndOpen(body, "long");
    ASSERT_TRUE(file);
    Table table(CreateDeviceOptionTable(file.get(), nullptr, 0));
    ASSERT_TRUE(table);
    EXPECT_EQ(std::string(table.get()[0].szKey), key);
    EXPECT_EQ(Text(table.get()[0].szName), std::u16string(47, u'n'));
    EXPECT_EQ(std::string(table.get()[0].pValues[0].szKey), value);
    EXPECT_EQ(Text(table.get()[0].pValues[0].szText), std::u16string(47, u't'));
}

class SecurePrintOnPrinter : public testkit::PrinterTest {};

TEST_F(SecurePrintOnPrinter, FixedOutputMethodLiftsTheForcing) {
    DEVOPTION d;
    ResetDevOption(&d);
    d.nSecurePrintForced = 1;
    HANDLE h = Open();
    ASSERT_NE(h, nullptr);
    // The table is null in each call of this test: in mode 1 the stored flag is enough to decide.
    EXPECT_TRUE(IsSecurePrintForcedOnPrinter(1, &d, nullptr, h)); // no "DD-FixSetting"
    FIXSETTING fix;
    std::memset(&fix, 0, sizeof(fix));
    fix.dwCount = 1;
    // The lower-case key also counts as the fixed output method, since fixed keys are compared
    // without regard to case.
    std::strcpy(fix.Pairs[0].szKey, "outputmethod");
    EXPECT_FALSE(IsSecurePrintForcedUnfixed(1, &d, nullptr, &fix));
    // The key stays in the first pair but is no longer counted, so it stops lifting the forcing.
    fix.dwCount = 0;
    EXPECT_TRUE(IsSecurePrintForcedUnfixed(1, &d, nullptr, &fix));
    ClosePrinter(h);

    // Writing the printer data needs a handle opened with full access, and admin is on only for
    // that call.
    Machine().Set("admin", "1");
    HANDLE admin = Open(PRINTER_ALL_ACCESS);
    Machine().Set("admin", "0");
    ASSERT_NE(admin, nullptr);
    // Puts the count back to 1 after the check with 0; otherwise the stored value would hold no
    // counted key and the forcing would stay.
    fix.dwCount = 1;
    // The full structure size is written because ReadFixSetting accepts a value only at its exact
    // size.
    ASSERT_EQ(SetPrinterDataW(admin, const_cast<LPWSTR>(PRINTERDATA_FIXSETTING), REG_BINARY,
                              reinterpret_cast<LPBYTE>(&fix), sizeof(fix)),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_FALSE(IsSecurePrintForcedOnPrinter(1, &d, nullptr, admin));
    ClosePrinter(admin);
}

} // namespace
