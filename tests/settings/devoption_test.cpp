// The built-in default DEVOPTION, its completion from the description, the DEVDMODE reset and the printer's
// stored default.
#include "settings_support.hpp"

#include <gtest/gtest.h>
#include <testkit/printer_fixture.hpp>

#include <cstring>
#include <memory>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>
#include <winspool.h>

namespace {

using settingstest::CompileAndOpen;

// Expected values are given by position, as in {9, 1, 256, 257, 257, 0}. The five WORD members
// share one type, so reordering them would compile and silently change what each test checks.
struct TrayExpect {
    WORD size, dir, type, weight, color;
    BYTE punched;
};

// Holds every tray to the same expectation, and also requires a zero tray id and an empty tray
// key. The fields go through locals because EXPECT_EQ takes references, which cannot bind to the
// multi-byte fields of a packed record; copies work whatever the layout.
void ExpectTrays(const DEVOPTION& d, const TrayExpect& e) {
    for (DWORD i = 0; i < DEVOPTION_TRAY_COUNT; ++i) {
        SRCTRAYSETTING t = d.TraySetting[i];
        WORD size = t.nPaperSize, dir = t.nPaperDir, type = t.nPaperType, weight = t.nPaperWeight,
             color = t.nPaperColor;
        BYTE punched = t.nPaperPrePunched;
        LONG id = t.nTrayId;
        EXPECT_EQ(size, e.size) << "tray " << i;
        EXPECT_EQ(dir, e.dir) << "tray " << i;
        EXPECT_EQ(type, e.type) << "tray " << i;
        EXPECT_EQ(weight, e.weight) << "tray " << i;
        EXPECT_EQ(color, e.color) << "tray " << i;
        EXPECT_EQ(punched, e.punched) << "tray " << i;
        EXPECT_EQ(id, 0) << "tray " << i;
        EXPECT_EQ(t.szTrayKey[0], 0) << "tray " << i;
    }
}

// Also filled by position: {1, 0, 0, 0, 0} means automatic acquisition on and the other four
// switches off.
struct Switches {
    SHORT autoAcq, emf, encryption, fax, overlay;
};

void ExpectSwitches(const DEVOPTION& d, const Switches& s) {
    SHORT autoAcq = d.nAutoAcquisition, emf = d.nEmfSpool, encryption = d.nEncryptionKey,
          fax = d.nConfirmFaxNumber, overlay = d.nOverlayShared;
    EXPECT_EQ(autoAcq, s.autoAcq);
    EXPECT_EQ(emf, s.emf);
    EXPECT_EQ(encryption, s.encryption);
    EXPECT_EQ(fax, s.fax);
    EXPECT_EQ(overlay, s.overlay);
}

std::unique_ptr<CMNDCDATA> ZeroCapability() {
    auto p = std::make_unique<CMNDCDATA>();
    std::memset(p.get(), 0, sizeof(CMNDCDATA));
    return p;
}

// The built-in default is one record shared by the whole process, and BuildDefaultDevOption
// changes it in place. Resetting it on both sides of a test keeps one test's description out of
// the next.
class DevOptionDefaults : public ::testing::Test {
protected:
    void SetUp() override { ResetBuiltinDefaultDevOption(); }
    void TearDown() override { ResetBuiltinDefaultDevOption(); }
};

TEST_F(DevOptionDefaults, BuiltinRecordHoldsTheCompileTimeFields) {
    // A copy, because the fields are cleared further down and the shared record must stay intact.
    DEVOPTION d = *GetBuiltinDefaultDevOption();
    ExpectTrays(d, {9, 1, 256, 257, 257, 0});
    ExpectSwitches(d, {1, 0, 0, 0, 0});
    SHORT constMsg = d.nDisplayConstMsg;
    EXPECT_EQ(constMsg, 1);
    EXPECT_EQ(d.bShowMyTab, 1);
    EXPECT_EQ(d.bShareMyTab, 0);
    EXPECT_EQ(d.bAllowMyTabEdit, 1);
    EXPECT_EQ(d.bShowMyTabGuide, 1);

    // Everything else is zero: clear the fields checked above and look at every byte.
    for (DWORD i = 0; i < DEVOPTION_TRAY_COUNT; ++i) {
        // Only fields expected to be non-zero are cleared. The pre-punched flag, tray id and tray
        // key stay as they are, so the byte scan covers them too.
        d.TraySetting[i].nPaperSize = d.TraySetting[i].nPaperDir = d.TraySetting[i].nPaperType = 0;
        d.TraySetting[i].nPaperWeight = d.TraySetting[i].nPaperColor = 0;
    }
    d.nAutoAcquisition = d.nDisplayConstMsg = 0;
    d.bShowMyTab = d.bAllowMyTabEdit = d.bShowMyTabGuide = 0;
    const BYTE* p = reinterpret_cast<const BYTE*>(&d);
    for (size_t i = 0; i < sizeof(d); ++i)
        ASSERT_EQ(p[i], 0) << "byte " << i;
}

// Values typed from data/q8450n/WDRX7T_D.xpds: PaperSize A4 id=9 (default), Letter id=1; MediaType
// MediaPlain id=1; MediaWeight and
// MediaColor default to their "Printer Default" entries (id=0: the compile-time ids stay); MediaPrePunched
// PrePunchedOff id=0; AutoAcquisitionON value=1; EMFSpoolOFF, EncryptionKeyOFF, ConfirmFaxNumberOFF and
// Overlay_SharedOFF value=0.
TEST_F(DevOptionDefaults, Q8450NDescriptionGivesItsDefaultEntries) {
    struct Case {
        const char* key;
        WORD paper;
    };
    // A null or empty key takes the description's default paper, names match regardless of case
    // ("LETTER" gives 1), and an unknown name falls back to 9. Here 9 is also the compile-time
    // size; the empty key in the next table, which gives 8, tells the two apart.
    const Case cases[] = {{nullptr, 9},  {"", 9},   {"A4", 9},        {"Letter", 1},
                          {"LETTER", 1}, {"A3", 8}, {"Postcard", 43}, {"NoSuchPaper", 9}};
    auto file = settingstest::OpenQ8450N();
    ASSERT_TRUE(file);
    auto cap = ZeroCapability();
    cap->Feature.fgOverlay_Shared = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key ? c.key : "(null)");
        // Building writes only what the description supplies, so without this reset a value from
        // the previous case could survive into this one.
        ResetBuiltinDefaultDevOption();
        BuildDefaultDevOption(file.get(), c.key, cap.get());
        DEVOPTION d = *GetBuiltinDefaultDevOption();
        // The media type moves from the compile-time 256 to 257, which shows that the description
        // was applied even in the cases where the paper stays 9.
        ExpectTrays(d, {c.paper, 1, 257, 257, 257, 0}); // MediaPlain id=257
        ExpectSwitches(d, {1, 0, 0, 0, 0});
    }
}

// Each default here differs from the compile-time value, so a section that is not applied shows
// up: paper 8 instead of 9, type 5 instead of 256, weight 3 and colour 2 instead of 257,
// pre-punched 1 instead of 0, and all five switches inverted. No section sets the paper direction,
// which stays 1.
const char kMediaBody[] = R"(section PaperSize
  entry A3 "A3" id=8 width=2970 length=4200
  entry A4 "A4" id=9 width=2100 length=2970
  entry Letter "Letter" id=1 width=2159 length=2794
  default A3
section MediaType
  entry MediaPlain "Plain" id=1 command="PLAIN"
  entry MediaThick3 "Thick 3" id=5 command="THICK3"
  default MediaThick3
section MediaWeight
  entry MediaWeight1 "60-63" id=1 command="W1"
  entry MediaWeight3 "91-105" id=3 command="W3"
  default MediaWeight3
section MediaColor
  entry MediaColorYellow "Yellow" id=2 command="YELLOW"
  default MediaColorYellow
section MediaPrePunched
  entry PrePunchedOff "Off" id=0 command="OFF"
  entry PrePunchedOn "On" id=1 command="ON"
  default PrePunchedOn
section AutoAcquisition value
  entry AutoAcquisitionOFF "Off" value=0
  entry AutoAcquisitionON "On" value=1
  default AutoAcquisitionOFF
section EMFSpool value
  entry EMFSpoolON "On" value=1
  default EMFSpoolON
section EncryptionKey value
  entry EncryptionKeyON "On" value=1
  default EncryptionKeyON
section ConfirmFaxNumber value
  entry ConfirmFaxNumberON "On" value=1
  default ConfirmFaxNumberON
section Overlay_Shared value
  entry Overlay_SharedON "On" value=1
  default Overlay_SharedON
)";

TEST_F(DevOptionDefaults, EveryDefaultEntryReachesItsField) {
    auto file = CompileAndOpen(kMediaBody, "media");
    ASSERT_TRUE(file);
    struct Case {
        const char* key;
        INT overlayFeature;
        WORD paper;
        SHORT overlay;
    };
    // "letter" finds id 1 despite its case, and the empty key falls back to the default A3, id 8.
    // The overlay default is ON throughout, yet it is taken only with feature value 1; with 0 or 2
    // the switch keeps its compile-time 0.
    const Case cases[] = {{"letter", 1, 1, 1}, {"", 1, 8, 1}, {"A4", 0, 9, 0}, {"A4", 2, 9, 0}};
    for (const Case& c : cases) {
        // Keys in this table must not be null, since std::string cannot be built from a null
        // pointer.
        SCOPED_TRACE(std::string(c.key) + " feature " + std::to_string(c.overlayFeature));
        ResetBuiltinDefaultDevOption();
        auto cap = ZeroCapability();
        cap->Feature.fgOverlay_Shared = c.overlayFeature;
        BuildDefaultDevOption(file.get(), c.key, cap.get());
        DEVOPTION d = *GetBuiltinDefaultDevOption();
        ExpectTrays(d, {c.paper, 1, 5, 3, 2, 1});
        ExpectSwitches(d, {0, 1, 1, 1, c.overlay});
    }
    // Without a capability record the feature-dependent value is left alone.
    ResetBuiltinDefaultDevOption();
    BuildDefaultDevOption(file.get(), "A4", nullptr);
    ExpectSwitches(*GetBuiltinDefaultDevOption(), {0, 1, 1, 1, 0});
}

TEST_F(DevOptionDefaults, MissingSectionsAndDefaultsKeepTheCompileTimeValues) {
    // No PaperSize, MediaWeight or switches; a MediaType section without a default entry
    // ("default -").
    auto file = CompileAndOpen(R"(section MediaType
  entry MediaPlain "Plain" id=1 command="PLAIN"
  default -
section MediaColor
  entry MediaColorWhite "White" id=1 command="WHITE"
  default MediaColorWhite
)",
                               "sparse");
    ASSERT_TRUE(file);
    BuildDefaultDevOption(file.get(), "A4", nullptr);
    DEVOPTION d = *GetBuiltinDefaultDevOption();
    // Only the colour changes, from 257 to 1. The type stays 256 because its section names no
    // default, and the paper stays 9 because there is no section in which to look up "A4".
    ExpectTrays(d, {9, 1, 256, 257, 1, 0});
    ExpectSwitches(d, {1, 0, 0, 0, 0});

    // A null description changes nothing.
    BuildDefaultDevOption(nullptr, "A4", nullptr);
    // The copy was taken after the sparse build, so the null call must also keep colour 1 and not
    // return it to 257.
    EXPECT_EQ(std::memcmp(GetBuiltinDefaultDevOption(), &d, sizeof(d)), 0);
}

TEST_F(DevOptionDefaults, ResetCopiesTheBuiltDefault) {
    auto file = CompileAndOpen(kMediaBody, "reset");
    ASSERT_TRUE(file);
    // Building with "Letter" sets the paper to 1, so a reset that copied the compile-time record,
    // with paper 9, would fail the comparison.
    BuildDefaultDevOption(file.get(), "Letter", nullptr);
    DEVOPTION d;
    // The fill pattern exposes any byte that the reset leaves unwritten.
    std::memset(&d, 0xCC, sizeof(d));
    ASSERT_TRUE(ResetDevOption(&d));
    EXPECT_EQ(std::memcmp(&d, GetBuiltinDefaultDevOption(), sizeof(d)), 0);
    EXPECT_FALSE(ResetDevOption(nullptr));
}

// Checks the record by byte offset: three LONGs at 0, 4 and 8, thirty colour LONGs from 12, the
// option record from 12 + 4 * 30 = 132, and zeros from 1636 to the end. A change to the layout has
// to be carried into these numbers.
TEST_F(DevOptionDefaults, ResetDevDModeWritesHeaderColorInfoAndDefault) {
    auto record = std::make_unique<DEVDMODE>();
    std::memset(record.get(), 0xA5, sizeof(DEVDMODE));
    ASSERT_TRUE(ResetDevDMode(record.get()));
    const BYTE* bytes = reinterpret_cast<const BYTE*>(record.get());
    // Takes a byte offset, not an index. Copying with memcpy avoids alignment and aliasing trouble
    // when reading a LONG out of raw bytes.
    auto word = [&](size_t at) {
        LONG v;
        std::memcpy(&v, bytes + at, 4);
        return v;
    };
    EXPECT_EQ(word(0), 2);
    EXPECT_EQ(word(4), 7);
    EXPECT_EQ(word(8), 0);
    // The 30 values of the printer's colour information, in the record's order.
    const LONG color[30] = {6810,  3050,  0,     2260,  6550, 0,    1810, 500, 0,    2000,
                            2450,  65534, 5210,  2100,  0,    4750, 5100, 0,   3324, 3474,
                            10000, 10000, 10000, 10000, 1422, 952,  787,  495, 324,  248};
    for (size_t i = 0; i < 30; ++i)
        EXPECT_EQ(word(12 + 4 * i), color[i]) << "COLORINFO value " << i;
    EXPECT_EQ(std::memcmp(bytes + 132, GetBuiltinDefaultDevOption(), DEVOPTION_SIZE), 0);
    for (size_t i = 1636; i < DEVDMODE_SIZE; ++i)
        ASSERT_EQ(bytes[i], 0) << "byte " << i;
    EXPECT_FALSE(ResetDevDMode(nullptr));
}

// ---- The printer's stored default ---------------------------------------------------------------------
class StoredDevOption : public testkit::PrinterTest {
protected:
    // Marked() and the fallback test both start from the built-in default, so nothing built by an
    // earlier test may remain in it.
    void SetUp() override {
        PrinterTest::SetUp();
        ResetBuiltinDefaultDevOption();
    }
    // The admin flag is on only while the handle is opened. Later writes through that handle are
    // expected to succeed with the flag off again. The result can be null, and the caller closes
    // it.
    HANDLE AdminOpen() {
        Machine().Set("admin", "1");
        HANDLE h = Open(PRINTER_ALL_ACCESS);
        Machine().Set("admin", "0");
        return h;
    }
    template <class Fn> int InChild(Fn fn) {
        pid_t pid = fork();
        // _exit ends the child without running exit handlers or flushing stdio buffers inherited
        // from the parent, so the test program's own shutdown and output are not repeated.
        if (pid == 0)
            _exit(fn());
        int status = 0;
        waitpid(pid, &status, 0);
        // Only the low eight bits of the callback's result come through. 100 stands for a child
        // that did not exit normally, so callbacks should not return it themselves.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
    }
    // Starts from the full default and changes fields in different parts of the record. Parent and
    // child each build it themselves and get identical bytes, because the child inherits the
    // parent's built-in default through fork.
    static DEVOPTION Marked() {
        DEVOPTION d;
        ResetDevOption(&d);
        d.nEmfSpool = 1;
        d.nOptionCount = 3;
        d.nOptionIndex[2] = 2;
        d.TraySetting[4].nPaperSize = 8;
        return d;
    }
};

TEST_F(StoredDevOption, ValueWrittenByOneProcessIsReadByAnother) {
    // Assertions failing in the child would not reach the parent's test result, so failures travel
    // as exit codes: 1 when opening fails, 2 when writing fails.
    int rc = InChild([this] {
        HANDLE h = AdminOpen();
        if (!h)
            return 1;
        DEVOPTION d = Marked();
        DWORD e = SetPrinterDataW(h, const_cast<LPWSTR>(PRINTERDATA_DEFAULTDEVOPTION), REG_BINARY,
                                  reinterpret_cast<LPBYTE>(&d), sizeof(d));
        ClosePrinter(h);
        return e == ERROR_SUCCESS ? 0 : 2;
    });
    ASSERT_EQ(rc, 0);
    HANDLE h = Open();
    ASSERT_NE(h, nullptr);
    DEVOPTION read;
    std::memset(&read, 0, sizeof(read));
    // With a null output the call only reports whether a usable value is stored.
    EXPECT_TRUE(ReadDefaultDevOption(h, nullptr));
    ASSERT_TRUE(FillDefaultDevOption(h, &read));
    DEVOPTION expected = Marked();
    EXPECT_EQ(std::memcmp(&read, &expected, sizeof(read)), 0);
    ClosePrinter(h);
}

TEST_F(StoredDevOption, OtherSizesAndNoValueGiveTheBuiltinDefault) {
    HANDLE admin = AdminOpen();
    ASSERT_NE(admin, nullptr);
    DEVOPTION builtin;
    ResetDevOption(&builtin);
    const DWORD sizes[] = {0, DEVOPTION_SIZE - 1, DEVOPTION_SIZE + 1};
    // Round 0 must come first, while no value is stored yet. Rounds 1 to 3 then store sizes[round
    // - 1] bytes: none, one too few and one too many.
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        if (round > 0) {
            // The extra byte keeps data() pointing at real storage when the size is 0; it is not
            // part of the size passed to the call.
            std::vector<BYTE> bytes(sizes[round - 1] + 1, 0x5A);
            ASSERT_EQ(SetPrinterDataW(admin, const_cast<LPWSTR>(PRINTERDATA_DEFAULTDEVOPTION), REG_BINARY,
                                      bytes.data(), sizes[round - 1]),
                      static_cast<DWORD>(ERROR_SUCCESS));
        }
        DEVOPTION d;
        std::memset(&d, 0x77, sizeof(d));
        EXPECT_FALSE(ReadDefaultDevOption(admin, &d));
        // Reading reports the wrong size as a failure, while filling still succeeds by falling
        // back to the built-in default. A true result here therefore does not mean that a stored
        // value was found.
        ASSERT_TRUE(FillDefaultDevOption(admin, &d));
        EXPECT_EQ(std::memcmp(&d, &builtin, sizeof(d)), 0);
    }
    EXPECT_FALSE(ReadDefaultDevOption(nullptr, nullptr));
    EXPECT_FALSE(FillDefaultDevOption(admin, nullptr));
    DEVOPTION d;
    // A null printer handle is accepted and also yields the built-in default; a null output is
    // what makes the fill fail.
    ASSERT_TRUE(FillDefaultDevOption(nullptr, &d));
    EXPECT_EQ(std::memcmp(&d, &builtin, sizeof(d)), 0);
    ClosePrinter(admin);
}

} // namespace
