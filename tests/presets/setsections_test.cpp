// The DriverInfo, EasySetName and OEMDEV sections: keys and values against a Python reference written from
// the section's key table, read-back into zeros, the conditions of the keys.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include <testkit/machine.hpp>
#include <testkit/printer_fixture.hpp>

#include "presets/setsections.h"
#include "presets_support.hpp"
#include "startup/startup_internal.h"
#include "startup/uniglobals.h"

using namespace presets_test;

namespace {

// The description's start-up tables (feature switches), as the library has them after start-up.
class SectionsTest : public testkit::PrinterTest {
protected:
    // The feature switches must be loaded before a test runs, because Type2() and the checks of
    // the conditional keys read them. Each ASSERT ends SetUp at the first failed step, so
    // InitGlobalTables gets no null module.
    void SetUp() override {
        PrinterTest::SetUp();
        module_ = LoadLibraryW(testkit::WinPath(testkit::DriverDir() + "/WDRX7T_R.DLL").c_str());
        ASSERT_NE(module_, nullptr);
        InitGlobalTables(module_);
        ASSERT_NE(GetCmnDcData(), nullptr);
    }
    // The order is the reverse of SetUp: the tables go before the module they were built from, and
    // the fixture's machine goes last.
    void TearDown() override {
        ReleaseGlobalTables();
        FreeLibrary(module_);
        PrinterTest::TearDown();
    }
    HMODULE module_ = nullptr;
};

// The restore flags handed to SetFile_TransferOEMDev. On reading, byte 0 gates orientation, paper
// size and margins, byte 1 the copies and byte 2 the trays. On writing they gate nothing: the
// tests write with kNone and still expect the full set of keys.
const BYTE kAll[8] = {1, 1, 1, 1, 1, 1, 1, 1};
const BYTE kNone[8] = {};

// Both the switch and the value 2 are needed. The answer decides whether the OEMDEVKEY_TYPE2 rows
// take part, so the reference, the byte mask and the expected key count all ask this one function.
bool Type2() {
    const CMNDCFEATURE& f = GetCmnDcFeatures();
    return f.fgDlg_ColorAdjust && f.nDlg_ColorAdjust == 2;
}

// Every table field filled: integers with a byte pattern, texts with printable characters of their kind.
OEMDEV PatternRecord() {
    // The multiplier 37 is odd, so the byte pattern repeats only after 256 bytes and a value read
    // from a neighbouring offset shows up. Byte 0 is 11, byte 1 is 48, and byte 7 wraps from 270
    // to 14.
    OEMDEV rec;
    auto* p = reinterpret_cast<BYTE*>(&rec);
    for (size_t i = 0; i < sizeof(rec); i++)
        p[i] = static_cast<BYTE>(i * 37 + 11);
    // The second pass goes by the key table and overwrites only the text fields, since the raw
    // pattern is neither terminated nor printable. Integer fields and bytes outside the table keep
    // the pattern.
    DWORD n = 0;
    const OEMDEVKEY* keys = SetFile_GetOemDevKeys(&n);
    for (DWORD r = 0; r < n; r++) {
        const OEMDEVKEY& k = keys[r];
        for (UINT i = 0; i < k.nCount; i++) {
            BYTE* f = p + k.wOffset + k.cbStride * i;
            if (k.wType == OEMDEVFIELD_ANSI) {
                // The text fills the field up to its terminator, so the longest possible value is
                // tested. The set has 11 characters, among them the quote and the backslash that
                // need escaping, and starting at r makes neighbouring rows differ: row 0 begins
                // with 'A', row 1 with 'Z'.
                for (UINT b = 0; b + 1 < k.cbWidth; b++)
                    f[b] = static_cast<BYTE>("AZaz09 \"\\'_"[(b + r) % 11]);
                f[k.cbWidth - 1] = 0;
            } else if (k.wType == OEMDEVFIELD_WIDE) {
                const UINT cch = k.cbWidth / 2;
                // Every third character is Japanese, the rest come from a set with a line feed, a
                // quote and a backslash. For c = 0 to 5 that gives 0x3042, line feed, quote,
                // 0x3045, space, 'a'.
                for (UINT c = 0; c + 1 < cch; c++) {
                    const WCHAR ch = (c % 3 == 0) ? static_cast<WCHAR>(0x3042 + c % 80)
                                                  : static_cast<WCHAR>(u"a\n\"\\ "[c % 5]);
                    std::memcpy(f + 2 * c, &ch, 2);
                }
                std::memset(f + 2 * (cch - 1), 0, 2);
            }
        }
    }
    return rec;
}

std::string Utf8Text(const SETDOC* pDoc) {
    return testkit::U8(Serialised(pDoc));
}

// Hands the raw record to the Python script together with the key table, the file kind and the
// Type2 answer, and returns what the script prints. Each call overwrites record.bin under root, so
// one call must end before the next begins.
std::string Reference(const OEMDEV& rec, int fullFile, const std::string& root) {
    WriteHost(root + "/record.bin", std::string(reinterpret_cast<const char*>(&rec), sizeof(rec)));
    return RunCapture(std::string(PRESETS_PYTHON) + " " + PRESETS_SOURCE_DIR +
                      "/tests/presets/oemdevref.py " + PRESETS_SOURCE_DIR + "/tests/presets/oemdevkeys.txt " +
                      root + "/record.bin " + std::to_string(fullFile) + " " + (Type2() ? "1" : "0"));
}

// The table fields as a byte mask of the record.
std::vector<bool> TableMask(int fullFile) {
    std::vector<bool> mask(OEMDEV_SIZE, false);
    DWORD n = 0;
    const OEMDEVKEY* keys = SetFile_GetOemDevKeys(&n);
    for (DWORD r = 0; r < n; r++) {
        const OEMDEVKEY& k = keys[r];
        // A row is skipped when its condition excludes it: preset keys in a full file, full-file
        // keys in a preset, Type2 keys when that switch is off. The bytes left false must stay
        // zero after a read-back.
        if ((k.wCond == OEMDEVKEY_PRESET && fullFile) || (k.wCond == OEMDEVKEY_FULLFILE && !fullFile) ||
            (k.wCond == OEMDEVKEY_TYPE2 && !Type2()))
            continue;
        for (UINT i = 0; i < k.nCount; i++)
            for (UINT b = 0; b < k.cbWidth; b++)
                mask[k.wOffset + k.cbStride * i + b] = true;
    }
    return mask;
}

} // namespace

TEST(OemDevKeys, AgreeWithTheRecordsFieldMap) {
    EXPECT_EQ(SetFile_CheckOemDevKeys(), 0u);
    DWORD n = 0;
    const OEMDEVKEY* keys = SetFile_GetOemDevKeys(&n);
    EXPECT_EQ(n, 400u);
    // A row stands for nCount elements, so 400 rows spread over 558 elements.
    DWORD elements = 0;
    std::set<std::string> names;
    for (DWORD r = 0; r < n; r++) {
        elements += keys[r].nCount;
        names.insert(keys[r].pszKey);
        // No secret is in the table: the job, server and box passwords are cipher bytes of the record.
        EXPECT_EQ(std::string(keys[r].pszKey).find("Password"), std::string::npos) << keys[r].pszKey;
    }
    EXPECT_EQ(elements, 558u);
    // The set drops duplicates, so equal sizes prove that no two rows share a key name.
    EXPECT_EQ(names.size(), n);
}

TEST_F(SectionsTest, APatternRecordWritesTheReferencesKeysInOrder) {
    for (int fullFile : {0, 1}) {
        OEMDEV rec = PatternRecord();
        const OEMDEV before = rec;
        PSETDOC pDoc = SetFile_Create();
        ASSERT_TRUE(SetFile_TransferOEMDev(1, pDoc, fullFile, &rec, kNone, nullptr));
        // The transfer takes the record through a non-const pointer for both directions, so the
        // write direction is checked to leave it alone.
        EXPECT_EQ(std::memcmp(&rec, &before, sizeof(rec)), 0) << "a write changed the record";
        EXPECT_EQ(Utf8Text(pDoc), Reference(rec, fullFile, Machine().Root())) << fullFile;
        DWORD keys = 0;
        for (const SETDOCLINE* l = SetFile_FindSection(pDoc, u"OEMDEV")->pFirst; l; l = l->pNext)
            keys++;
        // Each kind of file lacks exactly one of the 558 elements: a preset has no nOutputMethod,
        // a full file no bPassthruOff. That leaves 557, or 546 when the 11 Type2 elements are off
        // as well.
        EXPECT_EQ(keys, 557u - (Type2() ? 0u : 11u));

        // Read back into zeros: every table field and nothing else.
        OEMDEV back;
        std::memset(&back, 0, sizeof(back));
        ASSERT_TRUE(SetFile_TransferOEMDev(0, pDoc, fullFile, &back, kAll, nullptr));
        const std::vector<bool> mask = TableMask(fullFile);
        const auto* a = reinterpret_cast<const BYTE*>(&rec);
        const auto* b = reinterpret_cast<const BYTE*>(&back);
        for (size_t i = 0; i < sizeof(rec); i++) {
            // With output paper 356 or 357 the reader takes the output size from sizPaper, so
            // these four bytes need not equal the source. OutputPaperFollowsTheDocumentsPaper
            // covers that case.
            if (i >= offsetof(OEMDEV, sizOutPaper) && i < offsetof(OEMDEV, sizOutPaper) + 4 &&
                (rec.nOutPaperSize == 356 || rec.nOutPaperSize == 357))
                continue;
            ASSERT_EQ(b[i], mask[i] ? a[i] : 0) << "byte " << i << " full " << fullFile;
        }
        SetFile_Destroy(pDoc);
    }
}

TEST_F(SectionsTest, KeysFollowTheirConditions) {
    OEMDEV src = PatternRecord();
    PSETDOC pDoc = SetFile_Create();
    ASSERT_TRUE(SetFile_TransferOEMDev(1, pDoc, 0, &src, kNone, nullptr));
    // A preset write leaves nOutputMethod out, so the key is put in by hand. A preset read must
    // then ignore it although it is present, and the full-file read further down must take the 9.
    ASSERT_TRUE(SetFile_SetInt(pDoc, u"OEMDEV", u"nOutputMethod", 9));
    struct Row {
        const char* what;
        size_t offset;
        size_t width;
        // Flags not listed are zero, so {1} sets byte 0 alone and {0, 1} byte 1 alone.
        BYTE restore[8];
        int fullFile;
        bool taken;
    } rows[] = {
        {"nOrientation without byte 0", offsetof(OEMDEV, nOrientation), 1, {0, 1, 1}, 0, false},
        {"nPaperSize with byte 0", offsetof(OEMDEV, nPaperSize), 2, {1}, 0, true},
        {"rcMargin without byte 0", offsetof(OEMDEV, rcMargin), 8, {0}, 0, false},
        {"nCopies without byte 1", offsetof(OEMDEV, nCopies), 2, {1, 0, 1}, 0, false},
        {"nCopies with byte 1", offsetof(OEMDEV, nCopies), 2, {0, 1}, 0, true},
        {"trays without byte 2", offsetof(OEMDEV, PTInfoEach), sizeof(PTINFO) * 10, {1, 1, 0}, 0, false},
        {"PTInfoAuto without byte 2", offsetof(OEMDEV, PTInfoAuto.szKey), 32, {1, 1, 0}, 0, false},
        {"trays with byte 2", offsetof(OEMDEV, PTInfoEach[3].nPaperType2), 2, {0, 0, 1}, 0, true},
        {"bDuplex-like unmarked keys", offsetof(OEMDEV, nDuplex), 1, {0}, 0, true},
        {"bPassthruOff in a preset", offsetof(OEMDEV, bPassthruOff), 4, {0}, 0, true},
        {"bPassthruOff in a full file", offsetof(OEMDEV, bPassthruOff), 4, {0}, 1, false},
        {"nOutputMethod in a preset", offsetof(OEMDEV, nOutputMethod), 1, {0}, 0, false},
    };
    for (const Row& r : rows) {
        OEMDEV dst;
        // The filler 0xEE tells a field that was skipped from one that was written with zero. A
        // row that is not taken must still show it over its whole width.
        std::memset(&dst, 0xEE, sizeof(dst));
        SetFile_TransferOEMDev(0, pDoc, r.fullFile, &dst, r.restore, nullptr);
        const auto* d = reinterpret_cast<const BYTE*>(&dst) + r.offset;
        const auto* s = reinterpret_cast<const BYTE*>(&src) + r.offset;
        bool equal = std::memcmp(d, s, r.width) == 0;
        bool untouched = true;
        for (size_t i = 0; i < r.width; i++)
            untouched = untouched && d[i] == 0xEE;
        EXPECT_TRUE(r.taken ? equal : untouched) << r.what;
    }
    // The full file's nOutputMethod.
    OEMDEV dst = {};
    ASSERT_TRUE(SetFile_TransferOEMDev(0, pDoc, 1, &dst, kAll, nullptr));
    EXPECT_EQ(static_cast<long long>(dst.nOutputMethod), 9);
    // A pinned "SelectColor" (any case) keeps nColorMode.
    FIXSETTING fix = {};
    fix.dwCount = 1;
    // The pin names the setting, not the field: "SelectColor" protects nColorMode even though
    // every restore flag is on. The next read, without the pin, takes the value from the document.
    std::strcpy(fix.Pairs[0].szKey, "selectCOLOR");
    std::memset(&dst, 0xEE, sizeof(dst));
    ASSERT_TRUE(SetFile_TransferOEMDev(0, pDoc, 0, &dst, kAll, &fix));
    EXPECT_EQ(static_cast<long long>(dst.nColorMode), 0xEE);
    ASSERT_TRUE(SetFile_TransferOEMDev(0, pDoc, 0, &dst, kAll, nullptr));
    EXPECT_EQ(static_cast<long long>(dst.nColorMode), src.nColorMode);
    SetFile_Destroy(pDoc);
}

TEST_F(SectionsTest, ValuesAreCutToTheirFields) {
    // Expected results: 300 in one byte leaves 300 - 256 = 44, -1 in 16 bits gives 65535,
    // "letters" reads as 0 and "12 pct" as 12. An empty value keeps the field. Index 10 lies past
    // the ten trays, and "[01]" does not match element 1.
    PSETDOC pDoc =
        ParseText(u"[OEMDEV]\r\nnOrientation=300\r\nnCopies=-1\r\nnPaperSize=letters\r\nnScale=12 pct\r\n"
                  u"bCollate=\r\nPTInfoEach[10].szKey=\"x\"\r\nPTInfoEach[01].nValue=5\r\n"
                  u"WmkInfo.szWmkTitle=\"0123456789012345678901234567890123456789\"\r\n"
                  u"szOVUserName=\"" +
                  std::u16string(100, u'\x3042') + u"\"\r\nszOVSectionName=\"sect\"\r\n");
    ASSERT_NE(pDoc, nullptr);
    OEMDEV rec = {};
    // These fields start with values of their own, which separates a key that was ignored (7, 4
    // and "kept" survive) from one that was read as zero (the 9 is replaced).
    rec.bCollate = 7;
    rec.nPaperSize = 9;
    rec.PTInfoEach[1].nValue = 4;
    std::strcpy(rec.szOVUserName, "kept");
    // Cleared first, so the code checked afterwards can only come from the transfer.
    SetLastError(0);
    // 100 characters of two bytes each do not fit 193 bytes: the key fails, later keys are still read.
    EXPECT_FALSE(SetFile_TransferOEMDev(0, pDoc, 0, &rec, kAll, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_STREQ(rec.szOVUserName, "kept");
    EXPECT_STREQ(rec.szOVSectionName, "sect");
    EXPECT_EQ(static_cast<long long>(rec.nOrientation), 44);
    EXPECT_EQ(static_cast<long long>(rec.nCopies), 65535);
    EXPECT_EQ(static_cast<long long>(rec.nPaperSize), 0);
    EXPECT_EQ(static_cast<long long>(rec.nScale), 12);
    EXPECT_EQ(static_cast<long long>(rec.bCollate), 7);
    EXPECT_EQ(static_cast<long long>(rec.PTInfoEach[1].nValue), 4);
    WCHAR title[32];
    std::memcpy(title, rec.WmkInfo.szWmkTitle, sizeof(title));
    // The title has 40 digits and its field 32 characters, so 31 digits and the terminator remain.
    // Unlike szOVUserName, too long a title is cut and is no failure.
    EXPECT_EQ(std::u16string(title), u"0123456789012345678901234567890");
    SetFile_Destroy(pDoc);
}

TEST_F(SectionsTest, OutputPaperFollowsTheDocumentsPaper) {
    // The document also gives its own output size of 1 by 2, which must lose to the paper size of
    // 2100 by 2970.
    PSETDOC pDoc = ParseText(u"[OEMDEV]\r\nnOutPaperSize=356\r\nsizPaper.cx=2100\r\nsizPaper.cy=2970\r\n"
                             u"sizOutPaper.cx=1\r\nsizOutPaper.cy=2\r\n");
    OEMDEV rec = {};
    ASSERT_TRUE(SetFile_TransferOEMDev(0, pDoc, 0, &rec, kAll, nullptr));
    EXPECT_EQ(static_cast<long long>(rec.sizOutPaper.cx), 2100);
    EXPECT_EQ(static_cast<long long>(rec.sizOutPaper.cy), 2970);
    SetFile_Destroy(pDoc);
}

TEST_F(SectionsTest, DriverInfoTransfersWithDefaults) {
    EASYSETHEADER h = {};
    std::memcpy(h.szMagic, EASYSET_MAGIC, 4);
    h.versionnum = 1;
    auto put = [](WCHAR* dst, const char16_t* s) {
        // The length is taken plus one so that the terminator is copied too, at two bytes a
        // character.
        std::memcpy(dst, s, (std::char_traits<char16_t>::length(s) + 1) * 2);
    };
    put(h.model, u"ORVANTE Q8450N");
    put(h.version, u"1.2.6");
    put(h.system, u"Windows NT x64");
    put(h.language, u"JA");
    put(h.name, u"Draft \"mono\"");
    PSETDOC pDoc = SetFile_Create();
    ASSERT_TRUE(SetFile_TransferDriverInfo(1, pDoc, nullptr, &h, nullptr));
    EXPECT_EQ(Serialised(pDoc),
              u"[DriverInfo]\r\nmodel=\"ORVANTE Q8450N\"\r\nversion=\"1.2.6\"\r\nversionnum=1\r\n"
              u"system=\"Windows NT x64\"\r\nlanguage=\"JA\"\r\n\r\n[EasySetName]\r\n"
              u"name=\"Draft \\\"mono\\\"\"\r\ncomment=\"\"\r\n");
    EASYSETHEADER back = {};
    // The 5 is a value the call must replace: 0 says that the name came from the document, 1 that
    // the default was used.
    INT used = 5;
    ASSERT_TRUE(SetFile_TransferDriverInfo(0, pDoc, nullptr, &back, &used));
    EXPECT_EQ(used, 0);
    // The comparison starts after the four magic bytes, which the text does not carry, and ends
    // before byRestoreItem.
    EXPECT_EQ(std::memcmp(&back.versionnum, &h.versionnum, offsetof(EASYSETHEADER, byRestoreItem) - 4), 0);
    SetFile_Destroy(pDoc);

    // Without DriverInfo the caller's values stay; an empty name takes the default, cut to 31.
    pDoc = ParseText(u"[EasySetName]\r\nname=\"\"\r\ncomment=\"" + std::u16string(300, u'c') + u"\"\r\n");
    EASYSETHEADER r = {};
    put(r.model, u"keep");
    r.versionnum = 7;
    const std::u16string longName(40, u'n');
    // The default name has 40 characters for a field of 32, so 31 are kept. The default comment
    // must not be used, since the document has a comment, itself cut from 300 to 255 characters.
    EASYSETDEFAULTS defaults{reinterpret_cast<LPCWSTR>(longName.c_str()), u"default comment"};
    ASSERT_TRUE(SetFile_TransferDriverInfo(0, pDoc, &defaults, &r, &used));
    EXPECT_EQ(used, 1);
    WCHAR name[32], comment[256], model[37];
    std::memcpy(name, r.name, sizeof(name));
    std::memcpy(comment, r.comment, sizeof(comment));
    std::memcpy(model, r.model, sizeof(model));
    EXPECT_EQ(std::u16string(name), std::u16string(31, u'n'));
    EXPECT_EQ(std::u16string(comment), std::u16string(255, u'c'));
    EXPECT_EQ(std::u16string(model), u"keep");
    EXPECT_EQ(static_cast<long long>(r.versionnum), 7u);
    SetFile_Destroy(pDoc);
}
