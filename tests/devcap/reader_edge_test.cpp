// Edge cases of the section readers, each on a small description compiled for the test, and damaged
// descriptions that must load without harm.
#include "devcap_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

using namespace devcaptest;

namespace {

// Copies the member out through memcpy, so the read does not depend on its address being aligned
// for T. The tests use it for fields such as nTrayId and nItems before comparing them.
template <typename T> T Get(const T& packed) {
    T v;
    memcpy(&v, &packed, sizeof(v));
    return v;
}

// Writes v little-endian: 0x12345678 becomes the bytes 78 56 34 12. The last write must end within
// the buffer; the assertion leaves only this function, so the calling test goes on with the bytes
// unchanged, though it is marked as failed.
void Put32(std::vector<unsigned char>& b, size_t at, uint32_t v) {
    ASSERT_LE(at + 4, b.size());
    for (int i = 0; i < 4; i++)
        b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}
uint32_t Get32(const std::vector<unsigned char>& b, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; i++)
        v |= static_cast<uint32_t>(b[at + i]) << (8 * i);
    return v;
}
// The offset of a section of a compiled file.
DWORD SectionAt(const std::string& path, const char* name) {
    File f = OpenHost(path);
    return f ? XpdFindSection(f.get(), name) : 0;
}
// Goes through a file on disk because the loader takes an open file handle. The handle is local,
// so the record is examined only after it is gone. A null result means that the file did not open
// or that the loader returned none.
Record LoadBytes(const std::vector<unsigned char>& bytes, const std::string& name) {
    File f = OpenHost(WriteBytes(bytes, name));
    if (!f)
        return nullptr;
    return Record(Load_CmnDevCap(f.get()));
}

// The only section compiled is Version, so each pointer in the list must be null and each number
// must come from the loader's built-in values.
TEST_F(DevCapTest, MissingSectionsLeaveTheDefaults) {
    Record r = LoadSource("section Version\n  entry Ver_Basic \"6\"\n", "edge-missing");
    ASSERT_TRUE(r);
    const void* tables[] = {r->pPaperSize,
                            r->pOutPaperSize,
                            r->pMediaType,
                            r->pInTray,
                            r->pOutputTray,
                            r->pResolution,
                            r->pStaple,
                            r->pHolePunch,
                            r->pJobRetention,
                            r->pFCoverTray,
                            r->pPerPageListPaperSrc,
                            r->pCollate,
                            r->pMediaTypeListTray,
                            r->pNMEDensity,
                            r->pBindingEdgeMFP,
                            r->pDoubleSides,
                            r->pSelectColor,
                            r->pMachineInfo};
    for (const void* t : tables)
        EXPECT_EQ(t, nullptr);
    // The unary plus makes a temporary value of the member, so the macro does not bind a reference
    // to the member itself; it also widens byte fields to int, so a failure prints a number and
    // not a character.
    EXPECT_EQ(+r->nMachineInfoCount, 0u);
    EXPECT_EQ(+r->nZoomMax, 400);
    EXPECT_EQ(+r->nZoomMin, 25);
    EXPECT_EQ(+r->nDPE_PageNumStartNumMax, 99999);
    EXPECT_EQ(+r->nDPE_PageNumStartNumMin, 1);
    EXPECT_EQ(+r->nDPE_NumberingStartNumMax, 9999);
    EXPECT_EQ(+r->nDnst_DensityMax, 0);
    EXPECT_EQ(+r->nCopies_Max, 0);
    EXPECT_EQ(+r->byDevInfo_dmColor, 1);
    EXPECT_EQ(+r->byDevInfo_MachineEncryption, 0);
    EXPECT_EQ(+r->nCountry, 0u);
    EXPECT_EQ(+r->Feature.fgSelectColor2Color, 0);
}

TEST_F(DevCapTest, EmptyListsGiveOnlyTheEndItem) {
    Record r = LoadSource("section Staple\nsection JobRetention\nsection InTray\nsection MachineInfo\n"
                          "section Resolution\nsection PaperSize\n",
                          "edge-empty");
    ASSERT_TRUE(r);
    PCMNDCFINISHOPTION staple = r->pStaple;
    ASSERT_NE(staple, nullptr);
    EXPECT_EQ(staple[0].head.szKey[0], 0);
    PCMNDCOPTION job = r->pJobRetention;
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job[0].head.cbSize, sizeof(CMNDCOPTION)); // the end item is written whole
    EXPECT_EQ(job[0].head.wMark, CMNDC_ITEM_MARK);
    PCMNDCINTRAY tray = r->pInTray;
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(tray[0].head.cbSize, sizeof(CMNDCINTRAY));
    // No group was written and the count is still 1, so it takes in the end item and must not be
    // read as the number of groups.
    EXPECT_EQ(+r->nMachineInfoCount, 1u);
    ASSERT_NE(+r->pMachineInfo, nullptr);
    PCMNDCPAPERSIZE paper = r->pPaperSize;
    ASSERT_NE(paper, nullptr);
    EXPECT_EQ(paper[0].head.cbSize, sizeof(CMNDCPAPERSIZE));
    EXPECT_EQ(paper[0].head.szKey[0], 0);
}

TEST_F(DevCapTest, ListWithoutDefaultEntryLoads) {
    Record r =
        LoadSource("section Staple\n  entry StapleOff \"Off\" id=0\n  entry Staple1 \"1 Staple\" id=1\n"
                   "  default -\n",
                   "edge-nodefault");
    ASSERT_TRUE(r);
    PCMNDCFINISHOPTION staple = r->pStaple;
    ASSERT_NE(staple, nullptr);
    EXPECT_STREQ(staple[1].head.szKey, "Staple1");
    EXPECT_EQ(staple[2].head.szKey[0], 0);
}

TEST_F(DevCapTest, UnlistedTrayEndsTheTableButKeepsItsCommand) {
    Record r = LoadSource("section InTray\n"
                          "  entry InTray1 \"Tray 1\" id=257 listed=1 command=\"TRAY1\"\n"
                          "  entry InTray2 \"Tray 2\" id=258 listed=0 command=\"TRAY2\"\n"
                          "  entry InTray3 \"Tray 3\" id=259 listed=1 command=\"TRAY3\"\n",
                          "edge-listed");
    ASSERT_TRUE(r);
    PCMNDCINTRAY t = r->pInTray;
    EXPECT_STREQ(t[0].head.szKey, "InTray1");
    EXPECT_EQ(t[0].head.nId, 257);
    // The row with listed=0 keeps its place but loses key and id. A reader that stops at the first
    // empty key therefore sees InTray1 alone, while one that goes by index still finds the second
    // tray's command and the third tray's row.
    EXPECT_EQ(t[1].head.szKey[0], 0);
    EXPECT_EQ(t[1].head.nId, 0);
    EXPECT_STREQ(t[1].szCmdValue, "TRAY2");
    EXPECT_STREQ(t[2].head.szKey, "InTray3");
}

// The ALL_InTray entry is matched to the built-in row InTray2 without regard to case, and its id
// and command go into the shared tray name table. The FCoverTray ids follow that table, so
// FCover_Tray2 gets 300, while FCover_Tray1 keeps its built-in 257.
TEST_F(DevCapTest, AllInTrayChangesTheSpecialTrayIdsOfThisLoadOnly) {
    Record r = LoadSource(
        "section ALL_InTray\n  entry intray2 \"Tray 2\" id=300 listed=1 command=\"Side Tray\"\n"
        "section FCoverTray entries\n  entry FCover_Tray2 \"Tray 2\"\n  entry FCover_Tray1 \"Tray 1\"\n"
        "  entry Unknown \"None\"\n  entry - \"No key\"\n",
        "edge-alltray");
    ASSERT_TRUE(r);
    PCMNDCOPTION t = r->pFCoverTray;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t[0].head.nId, 300);
    EXPECT_EQ(t[1].head.nId, 257);
    EXPECT_EQ(t[2].head.nId, 0); // no row names it
    // The row keeps its built-in spelling InTray2 and not the intray2 of the source. The table is
    // not part of the record, so what one load writes stays visible until the next load or a
    // reset.
    EXPECT_STREQ(CmnDevCap_TrayNameTable()[3].szName, "InTray2");
    EXPECT_EQ(Get(CmnDevCap_TrayNameTable()[3].nTrayId), 300);
    EXPECT_STREQ(CmnDevCap_TrayNameTable()[3].szTrayText, "Side Tray");

    // The next load starts from the built-in ids again.
    Record again =
        LoadSource("section FCoverTray entries\n  entry FCover_Tray2 \"Tray 2\"\n", "edge-alltray2");
    ASSERT_TRUE(again);
    PCMNDCOPTION t2 = again->pFCoverTray;
    EXPECT_EQ(t2[0].head.nId, 258);
}

TEST_F(DevCapTest, SelectColorTwoColorAndDerivedIds) {
    Record r =
        LoadSource("section SelectColor\n  entry FullColor \"Color\" id=1\n  entry 2color \"2 Color\" id=2\n"
                   "section Smoothing_op\n  entry Smooth12 \"x\"\n  entry SmoothNone \"y\"\n"
                   "  entry Lvl3b \"z\"\n"
                   "section NME_Density\n  entry nme_density_dark \"Dark\"\n  entry Other \"Other\"\n",
                   "edge-derived");
    ASSERT_TRUE(r);
    EXPECT_EQ(+r->Feature.fgSelectColor2Color, 1);
    PCMNDCOPTION s = r->pSmoothingOp;
    EXPECT_EQ(s[0].head.nId, 2); // from the last digit on
    EXPECT_EQ(s[1].head.nId, 0);
    // Letters behind the digit do not count: Lvl3b is read from the 3 on, and the b ends the
    // number. SmoothNone has no digit at all and gives 0.
    EXPECT_EQ(s[2].head.nId, 3);
    PCMNDCOPTION n = r->pNMEDensity;
    EXPECT_EQ(n[0].head.nId, 3);
    EXPECT_EQ(n[1].head.nId, 2);
}

// Each entry is compared with the InTray keys by its ending, ignoring case: MTL_intray1 ends in
// InTray1, so it takes that tray's id 257 and keeps its own text as the display name.
TEST_F(DevCapTest, MediaTypeListTrayRenamesByKeyEnding) {
    Record r = LoadSource("section InTray\n"
                          "  entry InTray1 \"Tray 1\" id=257 listed=1\n"
                          "  entry InTray2 \"Tray 2\" id=258 listed=1\n"
                          "section MediaTypeList_Tray\n"
                          "  entry MTL_intray1 \"First Tray\"\n"
                          "  entry InTray2 \"Same Key\"\n",
                          "edge-mtl");
    ASSERT_TRUE(r);
    PCMNDCMEDIATRAY m = r->pMediaTypeListTray;
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m[0].head.szKey, "MTL_intray1");
    EXPECT_EQ(U8(m[0].szDispName), "First Tray");
    EXPECT_EQ(m[0].head.nId, 257);
    EXPECT_STREQ(m[1].head.szKey, "InTray2"); // the tray key must be strictly shorter
    // Without a matching tray the entry's own text, Same Key, is not taken over either, but the
    // key stays, so the item does not end the table.
    EXPECT_EQ(m[1].szDispName[0], 0);
    EXPECT_EQ(m[2].head.szKey[0], 0);
    EXPECT_EQ(m[2].head.cbSize, sizeof(CMNDCMEDIATRAY));
}

// The maximum comes before the minimum here, while the sources write min first; the initialisers
// below must follow the order of the members. The name becomes part of a test name, so it has to
// be unique.
struct RangeCase {
    const char* name;
    const char* source;
    INT zoomMax, zoomMin;
};
class ZoomRange : public DevCapTest, public ::testing::WithParamInterface<RangeCase> {};
TEST_P(ZoomRange, NonPositiveBecomesTheBuiltIn) {
    Record r = LoadSource(GetParam().source, std::string("edge-zoom-") + GetParam().name);
    ASSERT_TRUE(r);
    EXPECT_EQ(+r->nZoomMax, GetParam().zoomMax);
    EXPECT_EQ(+r->nZoomMin, GetParam().zoomMin);
}
INSTANTIATE_TEST_SUITE_P(
    Ranges, ZoomRange,
    ::testing::Values(RangeCase{"Zero", "section Zoom\n  values min=0 max=0\n", 400, 25},
                      RangeCase{"Kept", "section Zoom\n  values min=10 max=300\n", 300, 10},
                      RangeCase{"Negative", "section Zoom\n  values min=-5 max=-1\n", 400, 25}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DevCapTest, DevInfoValues) {
    struct Case {
        const char* source;
        std::function<void(PCMNDCDATA)> check;
    };
    const Case cases[] = {
        {"pair MachineEncryption \"aes\"",
         [](PCMNDCDATA d) { EXPECT_EQ(+d->byDevInfo_MachineEncryption, 1); }},
        {"pair MachineEncryption \"\"", [](PCMNDCDATA d) { EXPECT_EQ(+d->byDevInfo_MachineEncryption, 2); }},
        {"pair PDLType \"6\"",
         [](PCMNDCDATA d) {
             EXPECT_EQ(+d->nDevInfo_PDLTypeMajor, 6);
             EXPECT_EQ(+d->nDevInfo_PDLTypeMinor, 0);
         }},
        {"pair PDLType \"12.3\"",
         [](PCMNDCDATA d) {
             EXPECT_EQ(+d->nDevInfo_PDLTypeMajor, 12);
             EXPECT_EQ(+d->nDevInfo_PDLTypeMinor, 2);
         }},
        {"pair dmColor \"DMCOLOR_MONOCHROME\"", [](PCMNDCDATA d) { EXPECT_EQ(+d->byDevInfo_dmColor, 2); }},
        {"pair dmColor \"Other\"", [](PCMNDCDATA d) { EXPECT_EQ(+d->byDevInfo_dmColor, 1); }},
        {"pair PrintRateUnit \"cps\"", [](PCMNDCDATA d) { EXPECT_EQ(+d->byDevInfo_PrintRateUnit, 2); }},
        {"pair PrintRateUnit \"PPM\"", [](PCMNDCDATA d) { EXPECT_EQ(+d->byDevInfo_PrintRateUnit, 1); }},
        {"pair Staple \"true\"", [](PCMNDCDATA d) { EXPECT_EQ(+d->nDevInfo_Staple, 1u); }},
        {"pair ColorDevice \"YES\"", [](PCMNDCDATA d) { EXPECT_EQ(+d->nDevInfo_ColorDevice, 0u); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        Record r = LoadSource(std::string("section DevInfo\n  ") + c.source + "\n",
                              "edge-devinfo" + std::to_string(n++));
        ASSERT_TRUE(r);
        c.check(r.get());
    }
}

TEST_F(DevCapTest, PaperUserLimitsAndHalfSize) {
    Record r =
        LoadSource("section PaperSize\n"
                   "  entry userpaper \"User\" id=256 width=900 length=1480 maxwidth=3200 maxlength=4570 "
                   "margin=\"40 41 42 43\"\n"
                   "  entry A3 \"A3\" id=8 width=2970 length=4200 double=A4 doubleid=9 doublewidth=2100 "
                   "doublelength=0 doublecommand=\"A4\"\n"
                   "  entry B4 \"B4\" id=12 width=2570 length=3640 double=B5 doubleid=13 doublewidth=1820 "
                   "doublelength=2570 doublecommand=\"B5\"\n",
                   "edge-paper");
    ASSERT_TRUE(r);
    // The entry userpaper also feeds the limits of the record: its plain width is the minimum,
    // 900, and maxlength is the maximum, 4570. In the margin text the second number is the top and
    // the fourth the bottom.
    EXPECT_EQ(+r->nUserPaperMinWidth, 900u);
    EXPECT_EQ(+r->nUserPaperMaxLength, 4570u);
    EXPECT_EQ(+r->rcUserPaperMargin.top, 41u);
    EXPECT_EQ(+r->rcUserPaperMargin.bottom, 43u);
    PCMNDCPAPERSIZE p = r->pPaperSize;
    EXPECT_EQ(p[0].bMargin, 1u);
    EXPECT_EQ(p[1].bMargin, 0u);
    EXPECT_EQ(p[1].rcPaperMargin.left, 0u);
    EXPECT_EQ(p[1].bDouble, 0u); // the half-size length is 0
    EXPECT_EQ(p[2].bDouble, 1u);
    EXPECT_STREQ(p[2].szDoubleKey, "B5");
}

// Unlike the tray table, where rows behind an empty one are kept, this copy ends at the entry
// without a key. ArrOn is third in the source and yet index 2 stays empty, and the end item does
// not even get its size, so cbSize is 0.
TEST_F(DevCapTest, PaperArrangementStopsAtARecordWithoutKey) {
    Record r = LoadSource("section PaperArrangement\n  entry ArrOff \"Off\" id=0\n  entry - \"Gap\" id=5\n"
                          "  entry ArrOn \"On\" id=1\n",
                          "edge-arrangement");
    ASSERT_TRUE(r);
    PCMNDCLONGOPTION t = r->pPaperArrangement;
    EXPECT_STREQ(t[0].head.szKey, "ArrOff");
    EXPECT_EQ(t[1].head.szKey[0], 0);
    EXPECT_EQ(t[1].head.cbSize, 0u);
    EXPECT_EQ(t[2].head.szKey[0], 0);
}

// Keys longer than the 31 characters of their field and display texts longer than their item's room are cut
// and terminated; the neighbouring items stay whole.
TEST_F(DevCapTest, OverlongKeysAndTextsAreCut) {
    const std::string longKey(40, 'K');
    const std::string longText(120, 'T');
    Record r = LoadSource("section Staple keymax=60\n"
                          "  entry " +
                              longKey + " \"" + longText +
                              "\" id=1 command=\"STAPLE\"\n"
                              "  entry Next \"Next\" id=2\n"
                              "section FCoverTray entries keymax=60\n"
                              "  entry " +
                              longKey + " \"" + longText +
                              "\"\n  entry FCover_Tray1 \"Tray 1\"\n"
                              "section MediaWeight\n  entry W \"" +
                              std::string(350, 'w') +
                              "\" id=3\n"
                              "section ALL_InTray keymax=60\n  entry " +
                              longKey + " \"x\" id=9 listed=1\n",
                          "edge-long");
    ASSERT_TRUE(r);
    PCMNDCFINISHOPTION s = r->pStaple;
    EXPECT_EQ(std::string(s[0].head.szKey), longKey.substr(0, 31));
    // The room for text differs by item type: 31 characters in the staple item, 47 in the tray
    // option, and the 350 of the media weight fit whole.
    EXPECT_EQ(U8(s[0].szDispName), longText.substr(0, 31));
    EXPECT_STREQ(s[0].szCmdValue, "STAPLE");
    EXPECT_STREQ(s[1].head.szKey, "Next");
    EXPECT_EQ(s[1].head.nId, 2);
    PCMNDCOPTION f = r->pFCoverTray;
    EXPECT_EQ(std::string(f[0].head.szKey), longKey.substr(0, 31));
    EXPECT_EQ(U8(f[0].szDispName), longText.substr(0, 47));
    EXPECT_EQ(f[1].head.nId, 257);
    PCMNDCMEDIAWEIGHT w = r->pMediaWeight;
    EXPECT_EQ(U8(w[0].szDispName), std::string(350, 'w'));
}

// A 128-byte command value without its NUL is cut to 127 characters and terminated in the item.
TEST_F(DevCapTest, CommandValueFillingItsFieldIsTerminated) {
    const std::string command(127, 'C');
    std::string path = Compile("section Staple\n  entry S1 \"One\" id=1 command=\"" + command +
                                   "\"\n  entry S2 \"Two\" id=2 command=\"TWO\"\n",
                               "edge-command");
    ASSERT_FALSE(path.empty());
    std::vector<unsigned char> bytes = ReadBytes(path);
    auto at = std::search(bytes.begin(), bytes.end(), command.begin(), command.end());
    ASSERT_NE(at, bytes.end());
    // Replaces the NUL, so all 128 bytes of the field are filled. The expected text is still just
    // the 127 letters: the D must be dropped and the copy must end before the next entry.
    at[127] = 'D';
    Record r = LoadBytes(bytes, "edge-command-patched.XPD");
    ASSERT_TRUE(r);
    PCMNDCFINISHOPTION s = r->pStaple;
    EXPECT_EQ(std::string(s[0].szCmdValue), command);
    EXPECT_STREQ(s[1].head.szKey, "S2");
    EXPECT_STREQ(s[1].szCmdValue, "TWO");
}

TEST_F(DevCapTest, CountsBeyondTheFileAreBounded) {
    std::string path = Compile("section Staple\n  entry StapleOff \"Off\" id=0\n"
                               "section MachineInfo\n  group G\n    item A \"1\"\n"
                               "section FeatureSetting\n  pair Staple \"Enable\"\n"
                               "section MediaTypeList_Tray\n  entry XInTray1 \"T\"\n"
                               "section InTray\n  entry InTray1 \"Tray 1\" id=257 listed=1\n",
                               "edge-counts");
    ASSERT_FALSE(path.empty());
    std::vector<unsigned char> bytes = ReadBytes(path);
    // Every list count, the key/value count and the machine-information item count say 0xFFFFFFFF.
    for (const char* name : {"Staple", "MachineInfo", "FeatureSetting", "MediaTypeList_Tray", "InTray"})
        Put32(bytes, SectionAt(path, name) + XPD_LIST_OFFSET, 0xFFFFFFFFu);
    // Two steps lead to the data: the third word of the list header is the offset of an offset
    // array, and its first slot is the offset of the first record. The key/value block starts with
    // its count, so the write goes to its first word.
    DWORD fs = SectionAt(path, "FeatureSetting");
    DWORD block = Get32(bytes, Get32(bytes, fs + XPD_LIST_OFFSET + 8));
    Put32(bytes, block, 0xFFFFFFFFu);
    DWORD mi = SectionAt(path, "MachineInfo");
    DWORD group = Get32(bytes, Get32(bytes, mi + XPD_LIST_OFFSET + 8));
    Put32(bytes, group + 32, 0xFFFFFFFFu);
    // The entry chain of MediaTypeList_Tray leads back to itself.
    DWORD mtl = SectionAt(path, "MediaTypeList_Tray");
    DWORD first = Get32(bytes, mtl + 32);
    // The word 12 bytes into the entry links to the next one, so the entry now follows itself and
    // a walk that waits for a zero link would never end.
    Put32(bytes, first + 12, first);

    Record r = LoadBytes(bytes, "edge-counts-patched.XPD");
    ASSERT_TRUE(r);
    EXPECT_EQ(+r->Feature.fgStaple, 1);
    PCMNDCFINISHOPTION s = r->pStaple;
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s[0].head.szKey, "StapleOff");
    // No more items than the file has room for offsets.
    size_t n = 0;
    while (s[n].head.cbSize != 0)
        n++;
    // Each item needs a four-byte offset in the file, so a file of 800 bytes could name at most
    // 200.
    EXPECT_LE(n, bytes.size() / 4);
    ASSERT_NE(+r->pMachineInfo, nullptr);
    EXPECT_STREQ(r->pMachineInfo[0].szName, "G");
    EXPECT_LE(Get(r->pMachineInfo[0].nItems), bytes.size() / 160 + 1);
    PCMNDCMEDIATRAY m = r->pMediaTypeListTray;
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m[0].head.szKey, "XInTray1");
}

// Damaged descriptions: every truncation of the built file and bytes overwritten at many places load
// without harm (the sanitizers watch) and are freed; a file that is no description yields the defaults.
TEST_F(DevCapTest, DamagedDescriptionsLoadCleanly) {
    std::vector<unsigned char> good = ReadBytes(BuiltDescription());
    ASSERT_GT(good.size(), 1000u);
    int loaded = 0;
    // The lengths are sampled: for 9700 bytes the step is 101 and the cuts run 0, 101 and on to
    // 9696, which makes 97. The added 1 keeps the step above zero for a tiny file, and length 0
    // tests an empty one.
    for (size_t cut = 0; cut < good.size(); cut += good.size() / 97 + 1) {
        std::vector<unsigned char> bytes(good.begin(), good.begin() + cut);
        Record r = LoadBytes(bytes, "damaged-cut.XPD");
        if (r)
            loaded++;
    }
    EXPECT_GT(loaded, 0);
    // The fixed seed makes each run damage the same places, so a failure can be repeated. The
    // multiplication wraps modulo 2 to the 32, which is defined for unsigned values.
    uint32_t seed = 12345;
    for (int round = 0; round < 60; round++) {
        std::vector<unsigned char> bytes = good;
        for (int k = 0; k < 16; k++) {
            seed = seed * 1103515245u + 12345u;
            // The shift drops the low bits, whose pattern repeats soonest in such a generator. The
            // remainder is at most size minus 5, and rounding down to a multiple of four never
            // raises it, so Put32 stays inside the buffer.
            size_t at = (seed >> 8) % (bytes.size() - 4);
            seed = seed * 1103515245u + 12345u;
            // Odd turns write all ones, the extreme for counts and offsets; even turns write a
            // pseudo-random word. Each round gets eight writes of either sort.
            Put32(bytes, at & ~size_t(3), (k & 1) ? 0xFFFFFFFFu : seed);
        }
        Record r = LoadBytes(bytes, "damaged-flip.XPD");
        EXPECT_TRUE(r);
    }
    Record garbage = LoadBytes(std::vector<unsigned char>(64, 0xAB), "damaged-garbage.XPD");
    ASSERT_TRUE(garbage);
    EXPECT_EQ(+garbage->pPaperSize, nullptr);
    EXPECT_EQ(+garbage->Feature.nChapterMaxCnt, 30);
    EXPECT_EQ(Load_CmnDevCap(nullptr), nullptr);
}

TEST_F(DevCapTest, SpecialTrayLookups) {
    // The tray table is shared by the process, and an earlier load with an ALL_InTray section may
    // have changed its ids.
    CmnDevCap_ResetTrayTable();
    // -5 is an id that the expected rows do not use. It shows later that a failed lookup leaves
    // the caller's variable alone.
    LONGLONG id = -5;
    EXPECT_EQ(CmnDevCap_GetSpecialTrayId("OHPIntTray", "ohpint_lct", &id), 1);
    EXPECT_EQ(id, 1000);
    EXPECT_EQ(CmnDevCap_GetSpecialTrayId("PIBackCover", "PIBTray2", &id), 1);
    EXPECT_EQ(id, 1002);
    EXPECT_EQ(CmnDevCap_GetSpecialTrayId("FCoverTray", "", &id), 1); // the automatic row has empty cells
    EXPECT_EQ(id, 7);
    id = -5;
    // Group and key have to match in the same row: FCover_Tray1 is real but not under NoSuchTray,
    // and PIFTray1 is not found under FCoverTray.
    EXPECT_EQ(CmnDevCap_GetSpecialTrayId("NoSuchTray", "FCover_Tray1", &id), 0);
    EXPECT_EQ(CmnDevCap_GetSpecialTrayId("FCoverTray", "PIFTray1", &id), 0);
    EXPECT_EQ(id, -5);
    const CMNDCOPTION* b = CmnDevCap_BindingEdgeTable();
    EXPECT_STREQ(b[3].head.szKey, "TopBinding");
    EXPECT_EQ(b[3].head.nId, 17);
    EXPECT_EQ(b[4].head.szKey[0], 0);
}

} // namespace
