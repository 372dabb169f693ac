// The three passes over "FeatureSetting": defaults, value rules, record order and the My Tab permissions,
// each case a small description compiled for the test.
#include "devcap_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace devcaptest;

namespace {

// Adds the place of Feature within CMNDCDATA to the field's place within CMNDCFEATURE, so F and R
// both count from the start of the record and one list of checks can mix them, as kDefaults does.
#define F(name) offsetof(CMNDCDATA, Feature) + offsetof(CMNDCFEATURE, name)
#define R(name) offsetof(CMNDCDATA, name)

// Copies the bytes out instead of casting the pointer, so the field's alignment and declared type
// do not matter. It takes sizeof(INT) bytes: on a BYTE field it would mix in the neighbours, which
// is why such fields go through ByteAt.
INT IntAt(PCMNDCDATA d, size_t offset) {
    INT v;
    memcpy(&v, reinterpret_cast<const BYTE*>(d) + offset, sizeof(v));
    return v;
}
BYTE ByteAt(PCMNDCDATA d, size_t offset) {
    return reinterpret_cast<const BYTE*>(d)[offset];
}

// One expected field value, addressed by its offset from the start of the record, so that a table
// row can name a field of either structure without a getter.
struct Check {
    size_t offset;
    INT expected;
    // Must be true for BYTE fields such as the My Tab permissions; left out, the field is read as
    // a whole INT.
    bool byte = false;
};
// Source turns the text members into a description, and the Rule test then compares the loaded
// record with the checks. Only the listed fields are compared, so a side effect on another field
// goes unnoticed unless a check names it.
struct FeatureCase {
    const char* name;
    // A null pointer differs from "": it leaves the section out altogether, while "" writes its
    // header with no pairs.
    const char* pairs; // "key=value;key=value" in file order; "" for an empty section
    std::vector<Check> checks;
    const char* extra = ""; // more source after the section
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FeatureCase. Without it a failing case would be shown as a dump of the object's bytes.
void PrintTo(const FeatureCase& c, std::ostream* os) {
    *os << c.name;
}

// Builds the description line by line from the short form. Nothing is escaped, so a key or value
// must not contain a semicolon or a double quote.
std::string Source(const FeatureCase& c) {
    // With null pairs a Version section is written instead, so the description has content but no
    // FeatureSetting.
    if (c.pairs == nullptr)
        return std::string("section Version\n  entry Ver_Basic \"6\"\n") + c.extra;
    // Several cases give the same key twice to see which record wins, so the section is marked to
    // allow duplicates.
    std::string body = "section FeatureSetting duplicates=allow\n";
    std::string all = c.pairs;
    size_t at = 0;
    // For "Staple=Enable;OVPJLVer=3" the first pair runs from 0 to 13 and the next starts at 14.
    // The last one ends at the full length, 24, which puts at on 25 and ends the loop. An empty
    // string never enters it.
    while (at < all.size()) {
        size_t end = all.find(';', at);
        if (end == std::string::npos)
            end = all.size();
        std::string pair = all.substr(at, end - at);
        size_t eq = pair.find('=');
        // Blanks are kept, which NoTrimming and ChapterBlankAndTail rely on, and "ChapterMaxCnt="
        // gives an empty value. Each pair needs its '=': without one, eq + 1 wraps to 0 and the
        // whole text becomes both key and value.
        body += "  pair " + pair.substr(0, eq) + " \"" + pair.substr(eq + 1) + "\"\n";
        at = end + 1;
    }
    return body + c.extra;
}

class Features : public DevCapTest, public ::testing::WithParamInterface<FeatureCase> {};

TEST_P(Features, Rule) {
    const FeatureCase& c = GetParam();
    // The case name goes into the file name as well, so that cases do not share one.
    Record r = LoadSource(Source(c), std::string("feature-") + c.name);
    // Stops the case here, because the checks below read straight through the pointer.
    ASSERT_TRUE(r);
    for (const Check& k : c.checks) {
        // A BYTE widens to INT without a sign, so both kinds of field are compared with the same
        // expected type.
        INT got = k.byte ? ByteAt(r.get(), k.offset) : IntAt(r.get(), k.offset);
        EXPECT_EQ(got, k.expected) << "field at offset " << k.offset;
    }
}

const Check kDefaults[] = {
    {F(fgSeparator_HostName), 1},
    {F(fgSeparator_AccessNum), 1},
    {F(nDlg_ColorAdjust), 1},
    {F(fgPattern), 1},
    {F(nDlg_ColorSetting), 1},
    {F(nChapterMaxCnt), 30},
    {F(fgDlg_MediaType_DevStatus), 1},
    {F(nPageNumberType), 1},
    {F(fgMediaTypeInfo), 1},
    {F(fgVerifyAuthentic), 1},
    {F(fgPublicUserAuthentication), 1},
    {F(nPPS_LVEditLines), 20},
    {F(fgStaple), 0},
    {F(nCopyProtect), 0},
    {R(nPageNumStartPageMax), 99999},
    {R(nDPE_PageNumStartNumMax), 99999},
    {R(nDPE_NumberingStartNumMax), 9999},
    {R(nChapterNumMax), 100},
    {F(fgJobRetention), 1},
    {F(fgCollate), 1},
    {F(nSelectColorUI), 1},
    {F(nOverlay_DlgType), 1},
    {F(nSoftOverlay_DlgType), 1},
    {F(fgImg_EdgeEnhance), 1},
    {F(fgUseLongLengthPaper), 0},
    {F(fgSaveBlankPaper), 1},
    {F(nFixedFeature7), 1},
    {F(nFixedFeature9), 1},
    {F(nFixedFeature11), 0},
    {F(nSeparatePage_Type), 1},
    {F(fgColAdj_Smoothing), 1},
    {F(fgOverlayInfoColor), 1},
    {F(byMyTab_Open), 0, true},
    {F(byMyTab_Edit_User), 0, true},
    {F(byMyTab_Open_Copy), 0, true},
};

// Many cases pin a limit: ChapterMaxCnt takes 99 but gives 30 for 100, PPS_LVEditLines turns 5
// into 20 and 300 into 256, and TYPE0 after TYPE3 leaves 3. Others pin the order of records:
// OHP_Interleave_op=Auto counts after OHP_Interleave=Enable but not before it, and JobRetention
// stays 0 once Disable has been read. In DateTimeType2ThenRange the limit ends at the section's
// own 500, not the 9999 that TYPE2 alone gives. Case names become test names, so they must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Passes, Features,
    ::testing::Values(
        FeatureCase{"EmptySection", "", {std::begin(kDefaults), std::end(kDefaults)}},
        FeatureCase{"NoSection", nullptr, {std::begin(kDefaults), std::end(kDefaults)}},
        FeatureCase{"KeyCaseIgnored", "staple=enable", {{F(fgStaple), 1}}},
        FeatureCase{"NoTrimming", "Staple=Enable ", {{F(fgStaple), 0}}},
        FeatureCase{"NoPrefixMatch", "Staples=Enable", {{F(fgStaple), 0}}},
        FeatureCase{"TypeLowerCase", "PageNumberType=type12", {{F(nPageNumberType), 12}}},
        FeatureCase{"TypeLeadingZero", "PageNumberType=TYPE012", {{F(nPageNumberType), 1}}},
        FeatureCase{"TypeZero", "PageNumberType=TYPE0", {{F(nPageNumberType), 1}}},
        FeatureCase{"Type256", "PageNumberType=TYPE256", {{F(nPageNumberType), 1}}},
        FeatureCase{"TypeKept", "Dlg_ColorSetting=TYPE3;Dlg_ColorSetting=TYPE0", {{F(nDlg_ColorSetting), 3}}},
        FeatureCase{"Chapter30", "ChapterMaxCnt=30", {{F(nChapterMaxCnt), 30}}},
        FeatureCase{"Chapter31", "ChapterMaxCnt=31", {{F(nChapterMaxCnt), 31}}},
        FeatureCase{"Chapter99", "ChapterMaxCnt=99", {{F(nChapterMaxCnt), 99}}},
        FeatureCase{"Chapter100", "ChapterMaxCnt=100", {{F(nChapterMaxCnt), 30}}},
        FeatureCase{"ChapterEmpty", "ChapterMaxCnt=", {{F(nChapterMaxCnt), 30}}},
        FeatureCase{"ChapterNegative", "ChapterMaxCnt=-5", {{F(nChapterMaxCnt), 30}}},
        FeatureCase{"ChapterBlankAndTail", "ChapterMaxCnt= 45x", {{F(nChapterMaxCnt), 45}}},
        FeatureCase{"LinesLow", "PPS_LVEditLines=5", {{F(nPPS_LVEditLines), 20}}},
        FeatureCase{"LinesHigh", "PPS_LVEditLines=300", {{F(nPPS_LVEditLines), 256}}},
        FeatureCase{"LinesText", "PPS_LVEditLines=abc", {{F(nPPS_LVEditLines), 20}}},
        FeatureCase{"LinesHuge", "PPS_LVEditLines=99999999999999999999", {{F(nPPS_LVEditLines), 256}}},
        FeatureCase{"PjlNegative", "OVPJLVer=-2", {{F(nOVPJLVer), 0}}},
        FeatureCase{"Pjl3", "OVPJLVer=3", {{F(nOVPJLVer), 3}}},
        FeatureCase{"CopyProtectType3", "CopyProtect=TYPE3", {{F(nCopyProtect), 0}}},
        FeatureCase{"CopyProtectType2", "CopyProtect=TYPE2", {{F(nCopyProtect), 2}}},
        FeatureCase{"CopyProtectDriver", "CopyProtect=driver", {{F(nCopyProtect), 256}}},
        FeatureCase{"DlgTypeDriverStays",
                    "CopyProtect_DlgType=DriverTYPE4;CopyProtect_DlgType=TYPE2",
                    {{F(nCopyProtect_DlgType), 2}, {F(fgCopyProtect_DlgTypeDriver), 1}}},
        FeatureCase{"DlgTypeDriver",
                    "CopyProtect_DlgType=DriverTYPE4",
                    {{F(nCopyProtect_DlgType), 4}, {F(fgCopyProtect_DlgTypeDriver), 1}}},
        FeatureCase{"OhpOpAfter",
                    "OHP_Interleave=Enable;OHP_Interleave_op=Auto",
                    {{F(fgOHP_Interleave_op), 1}, {F(fgOHP_Interleave), 1}}},
        FeatureCase{"OhpOpBefore",
                    "OHP_Interleave_op=Auto;OHP_Interleave=Enable",
                    {{F(fgOHP_Interleave_op), 0}, {F(fgOHP_Interleave), 1}}},
        FeatureCase{"DateTimeType2",
                    "DateTimePage_DlgType=TYPE2",
                    {{R(nPageNumStartPageMax), 9999}, {R(nDPE_PageNumStartNumMax), 9999}}},
        FeatureCase{"DateTimeType2ThenRange",
                    "DateTimePage_DlgType=TYPE2",
                    {{R(nPageNumStartPageMax), 9999},
                     {R(nDPE_PageNumStartNumMax), 500},
                     {R(nDPE_PageNumStartNumMin), 2}},
                    "section DPE_PageNumStartNum\n  values min=2 max=500 default=2\n"},
        FeatureCase{"UserAuthBoth",
                    "UserAuthentication=Enable",
                    {{F(fgUserAuthentication), 1}, {F(fgUserAuthenticationSetting), 1}}},
        FeatureCase{"SeparatePrintDriver",
                    "SeparatePagePrint=Driver",
                    {{F(fgSeparatePagePrint), 1}, {F(fgSeparatePagePrintDriver), 1}}},
        FeatureCase{"SeparatePrintOther",
                    "SeparatePagePrint=Yes",
                    {{F(fgSeparatePagePrint), 1}, {F(fgSeparatePagePrintDriver), 0}}},
        FeatureCase{"ColorAdjustType",
                    "Dlg_ColorAdjust=TYPE7",
                    {{F(fgDlg_ColorAdjust), 1}, {F(nDlg_ColorAdjust), 7}}},
        FeatureCase{"ColorAdjustOther",
                    "Dlg_ColorAdjust=TYPE7;Dlg_ColorAdjust=Maybe",
                    {{F(fgDlg_ColorAdjust), 0}, {F(nDlg_ColorAdjust), 1}}},
        FeatureCase{"TabSetting", "PPS_TabPaperSetting=TYPE9", {{F(nPPS_TabPaperSetting), 9}}},
        FeatureCase{"TabSettingOther", "PPS_TabPaperSetting=Other", {{F(nPPS_TabPaperSetting), 0}}},
        FeatureCase{"HeaderFooterNumber",
                    "HeaderFooterNumber=Number",
                    {{F(fgHeaderFooterNumber_HeaderFooter), 0}, {F(fgHeaderFooterNumber_Number), 1}}},
        FeatureCase{"MergeRange", "PaperMergeRange=-12", {{F(nPaperMergeRange), -12}}},
        FeatureCase{"BookletCenteringDefault", "", {{F(fgBookletCentering), 0}}},
        FeatureCase{"BookletCenteringOther", "BookletCentering=Yes", {{F(fgBookletCentering), 1}}},
        // Second pass.
        FeatureCase{"JobRetentionEnable", "JobRetention=Enable", {{F(fgJobRetention), 1}}},
        FeatureCase{
            "JobRetentionStaysOff", "JobRetention=Disable;JobRetention=Enable", {{F(fgJobRetention), 0}}},
        FeatureCase{"LongLengthStaysOn",
                    "UseLongLengthPaper=Enable;UseLongLengthPaper=Disable",
                    {{F(fgUseLongLengthPaper), 1}}},
        FeatureCase{"SelectColorUIUnknown",
                    "SelectColorUI=RadioButton;SelectColorUI=ListBox",
                    {{F(nSelectColorUI), 2}}},
        FeatureCase{"SoftOverlayType3", "SoftOverlay_DlgType=TYPE3", {{F(nSoftOverlay_DlgType), 1}}},
        FeatureCase{"SoftOverlayType2", "SoftOverlay_DlgType=type2", {{F(nSoftOverlay_DlgType), 2}}},
        FeatureCase{"SharedAfterTypes",
                    "Overlay_DlgType=SoftAndPrinter2Overlay;SoftOverlay_DlgType=TYPE2;Overlay_Shared=Enable",
                    {{F(fgOverlay_Shared), 1}}},
        FeatureCase{"SharedBeforeTypes",
                    "Overlay_Shared=Enable;Overlay_DlgType=SoftAndPrinter2Overlay;SoftOverlay_DlgType=TYPE2",
                    {{F(fgOverlay_Shared), 0}, {F(nOverlay_DlgType), 2}}},
        FeatureCase{"OverlayPrinter", "Overlay_DlgType=PrinterOverlay", {{F(nOverlay_DlgType), 0}}},
        FeatureCase{"SeparateDriverType", "SeparatePage_Type=DriverTYPE5", {{F(nSeparatePage_Type), 5}}},
        FeatureCase{"SeparateType", "SeparatePage_Type=TYPE5", {{F(nSeparatePage_Type), 5}}},
        FeatureCase{"SeparateType0", "SeparatePage_Type=DriverTYPE0", {{F(nSeparatePage_Type), 1}}},
        FeatureCase{"DateTimeColorOther", "DateTimePageColor=Color", {{F(nDateTimePageColor), 1}}},
        FeatureCase{"DateTimeColorDisable", "DateTimePageColor=Disable", {{F(nDateTimePageColor), 0}}},
        FeatureCase{
            "EdgeEnhanceOther", "Img_EdgeEnhance=Disable;Img_EdgeEnhance=Maybe", {{F(fgImg_EdgeEnhance), 0}}},
        FeatureCase{"SmoothingAdjDisable", "ColAdj_Smoothing=disable", {{F(fgColAdj_Smoothing), 0}}},
        FeatureCase{"PrintWithBlack", "PrintWithBlack=Driver", {{F(fgPrintWithBlack), 1}}},
        // My Tab pass.
        FeatureCase{
            "MyTabOn", "MyTab_Open=ON", {{F(byMyTab_Open), 1, true}, {F(byMyTab_Open_Copy), 1, true}}},
        FeatureCase{"MyTabOnly",
                    "MyTab_Open_User=only",
                    {{F(byMyTab_Open_User), 2, true}, {F(byMyTab_Open_User_Copy), 2, true}}},
        FeatureCase{"MyTabOther",
                    "MyTab_Open_Client=on;MyTab_Open_Client=yes",
                    {{F(byMyTab_Open_Client), 0, true}, {F(byMyTab_Open_Client_Copy), 0, true}}},
        FeatureCase{
            "MyTabKeptAfterOthers",
            "MyTab_Edit=only;Staple=Enable;MyTab_Edit_Client=on",
            {{F(byMyTab_Edit), 2, true}, {F(byMyTab_Edit_Client), 1, true}, {F(byMyTab_Edit_User), 0, true}}},
        FeatureCase{"MyTabManagement", "MyTab_Management=Enable", {{F(fgMyTab_Management), 1}}}),
    [](const ::testing::TestParamInfo<FeatureCase>& info) { return std::string(info.param.name); });

// A value that fills its 32 bytes has no NUL of its own: it ends there and nothing beyond it is read.
TEST_F(DevCapTest, ValueFillingItsFieldEndsThere) {
    const std::string value = "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234"; // 31 characters and the NUL
    // Staple follows the long value on purpose: its default is 0, so reading 1 later shows that
    // the record after the full one is still found in its place.
    std::string path =
        Compile("section FeatureSetting\n  pair PaperMergeSize \"" + value + "\"\n  pair Staple \"Enable\"\n",
                "feature-full-value");
    ASSERT_FALSE(path.empty());
    std::vector<unsigned char> bytes = ReadBytes(path);
    // Finds the 31 characters in the compiled file. The match leaves out the NUL, which is
    // therefore the byte at index 31 that gets overwritten below.
    auto at = std::search(bytes.begin(), bytes.end(), value.begin(), value.end());
    ASSERT_NE(at, bytes.end());
    at[31] = '5'; // the value now fills all 32 bytes
    File file = OpenHost(WriteBytes(bytes, "feature-full-value-patched.XPD"));
    ASSERT_TRUE(file);
    // Declared after file, so it is destroyed first, while the file object still exists.
    Record r(Load_CmnDevCap(file.get()));
    ASSERT_TRUE(r);
    // Passes only if the loaded text has a NUL straight after its 32nd character, although the
    // value in the file no longer supplies one.
    EXPECT_STREQ(r->Feature.szPaperMergeSize, (value + "5").c_str());
    // The unary plus makes a plain value, so the macro's reference parameter binds to a temporary
    // and not to the field itself.
    EXPECT_EQ(+r->Feature.fgStaple, 1);
}

// Each "PaperMergeSize" record copies all 32 value bytes: a short value leaves nothing of the default or of
// an earlier, longer value behind its NUL.
TEST_F(DevCapTest, ShortPaperMergeSizeReplacesTheWholeText) {
    // The first text is laid over the default, the second over a longer value from an earlier
    // record, which is what needs duplicates to be allowed.
    for (const char* pairs :
         {"  pair PaperMergeSize \"A4\"\n",
          "  pair PaperMergeSize \"LongerPaperMergeName\"\n  pair PaperMergeSize \"A4\"\n"}) {
        Record r = LoadSource(std::string("section FeatureSetting duplicates=allow\n") + pairs,
                              "feature-merge-size");
        ASSERT_TRUE(r);
        // Zeros the size of the whole field, with only "A4" filled in. Comparing the full array
        // matters, because a string comparison would stop at the first NUL and miss leftovers
        // behind it.
        std::vector<char> expected(sizeof(r->Feature.szPaperMergeSize), 0);
        expected[0] = 'A';
        expected[1] = '4';
        EXPECT_EQ(std::vector<char>(r->Feature.szPaperMergeSize,
                                    r->Feature.szPaperMergeSize + sizeof(r->Feature.szPaperMergeSize)),
                  expected)
            << pairs;
    }
}

// The whole text must be TYPE in any letter case, then a number from 1 to 255 with no sign, blank,
// leading zero or tail. Anything else gives 0, null included, so 0 means "no type" and TYPE0
// cannot be told from malformed text. That matches the cases above where TYPE0 and TYPE256 leave
// PageNumberType at its default of 1.
TEST(TypeNumber, Parse) {
    const std::pair<const char*, int> cases[] = {
        {"TYPE1", 1},  {"type255", 255}, {"TYPE256", 0}, {"TYPE0", 0},  {"TYPE01", 0}, {"TYPE", 0},
        {"TYPE1x", 0}, {"xTYPE1", 0},    {"", 0},        {"TYPE-1", 0}, {"TYPE 1", 0}, {"TyPe42", 42}};
    for (const auto& [text, n] : cases)
        EXPECT_EQ(CmnDevCap_ParseTypeNumber(text), n) << text;
    EXPECT_EQ(CmnDevCap_ParseTypeNumber(nullptr), 0);
}

} // namespace
