// The feature-keyword map: every keyword of "FeatureSetting", typed with the field it sets, the field's
// width, its default and its value rule, checked through three descriptions: an empty section (every
// default), every keyword set to a value unlike its default, and every keyword set so and then to a value no
// rule knows (which tells the rules that replace a field from those that keep it).
#include "devcap_support.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace devcaptest;

namespace {

// Offsets are counted from the start of CMNDCDATA, so a field of the nested Feature block needs
// the block's own offset added to its offset inside CMNDCFEATURE.
#define F(name) offsetof(CMNDCDATA, Feature) + offsetof(CMNDCFEATURE, name)
// For fields that sit directly in CMNDCDATA, outside the Feature block. The two start-number
// limits lowered by DateTimePage_DlgType use it, and FieldAt reads both kinds the same way.
#define R(name) offsetof(CMNDCDATA, name)

// The value that no rule knows.
constexpr const char* kUnknown = "Bogus";

// One field and what it must hold after each of the three descriptions. A keyword that sets
// several fields has one row per field, and these rows must carry the same value, because Source
// writes that value only once. SeparatePagePrint has two rows, both with "Driver": one field stays
// 1 after the unknown value and the other goes back to 0.
struct Row {
    const char* keyword; // null: a field without a keyword, checked for its default only
    const char* field;
    size_t offset;
    // FieldAt reads one byte for 1 and an INT otherwise. A row with text goes to CheckText
    // instead, which compares this many bytes.
    int width; // 4 (i32), 1 (u8) or the size of a text field
    INT def;
    const char* value;          // the value unlike the default
    // May equal def when another row of the same keyword shows the change, as in the second
    // HeaderFooterNumber row, where both are 0.
    INT expected;               // the field after that value
    // A rule that keeps the field repeats expected here; a rule that replaces it gives its result
    // for unrecognised text, which can happen to be the same number. JobRetention goes 1, 0, 0 and
    // so keeps, while Separator_HostName goes 1, 0, 1 and so replaces.
    INT afterUnknown;           // the field after that value and then kUnknown
    // A non-null text sends the row down the text branch of Check, so the two strings below must
    // then be set as well. szPaperMergeSize goes from "UserPaper" to "A4" to "Bogus": the unknown
    // value is stored like any other.
    const char* text = nullptr; // a text field: its default; expected and afterUnknown are unused
    const char* textValue = nullptr;
    const char* textAfterUnknown = nullptr;
};

// The rules of the table, each with the value that moves the field off its default: Enable flag,
// Disable flag, Driver flag, type number, type number kept, Enable only, Disable only, Enable or Disable.
#define ENABLE(key, f, d)                                                                                    \
    { key, #f, F(f), 4, d, (d) ? "Off" : "Enable", (d) ? 0 : 1, 0 }
// Here the unknown value counts as on, where ENABLE counts it as off. With default 1 the field
// goes 1, 0, 1. With default 0, as for BookletCentering, "On" gives 1 and the unknown value leaves
// 1.
#define DISABLE(key, f, d)                                                                                   \
    { key, #f, F(f), 4, d, (d) ? "Disable" : "On", (d) ? 0 : 1, 1 }
// The word that switches the field on is "Driver", and the unknown value clears it again, so
// BookletPrint goes 0, 1, 0.
#define DRIVER(key, f)                                                                                       \
    { key, #f, F(f), 4, 0, "Driver", 1, 0 }
// The number after TYPE is stored, and the unknown value gives 1 whatever the default was.
// HeaderFooter_DlgType therefore starts at 0, becomes 7 and ends at 1, not back at 0.
#define TYPE(key, f, d)                                                                                      \
    { key, #f, F(f), 4, d, "TYPE7", 7, 1 }
// Differs from TYPE only in the last number: the unknown value leaves the 7 in place.
#define TYPEKEPT(key, f, d)                                                                                  \
    { key, #f, F(f), 4, d, "TYPE7", 7, 7 }
// The field goes 0, 1, 1, where ENABLE with the same default would end at 0.
#define ENABLEONLY(key, f)                                                                                   \
    { key, #f, F(f), 4, 0, "Enable", 1, 1 }
// The field goes 1, 0, 0, where DISABLE with the same default would return to 1.
#define DISABLEONLY(key, f)                                                                                  \
    { key, #f, F(f), 4, 1, "Disable", 0, 0 }
// Both words are recognised and the unknown value keeps the field. The word written is the one
// opposite to the default: OverlayInfoColor starts at 1, so "Disable" makes it 0, and BlackCNRed
// starts at 0, so "Enable" makes it 1.
#define ENABLEDISABLE(key, f, d)                                                                             \
    { key, #f, F(f), 4, d, (d) ? "Disable" : "Enable", (d) ? 0 : 1, (d) ? 0 : 1 }
// For rules that fit none of the patterns above: d is the default, v the value written, e the
// field after v and u the field after the unknown value. PPS_LVEditLines starts at 20, stores
// "300" as 256 and returns to 20.
#define SPECIAL(key, f, d, v, e, u)                                                                          \
    { key, #f, F(f), 4, d, v, e, u }
// The field is one byte wide. With a width of 4, FieldAt would mix the three bytes that follow
// into the result.
#define MYTAB(key, f, v, e)                                                                                  \
    { key, #f, F(f), 1, 0, v, e, 0 }
// The null keyword makes Source leave the row out and Check look at it for the empty section only,
// so the null value and the two zeros after it are never used.
#define FIXED(f, d)                                                                                          \
    { nullptr, #f, F(f), 4, d, nullptr, 0, 0 }

// Row order is also the order of the pairs in the compiled source, and some rules depend on it. In
// the third description OHP_Interleave has already gone to 1 and back to 0 when the unknown value
// of OHP_Interleave_op copies it, so the copy is 0. Keep a row that reads another field after the
// row that sets that field.
const Row kRows[] = {
    // First pass, in the order of the block.
    SPECIAL("SeparatePagePrint", fgSeparatePagePrint, 0, "Driver", 1, 1),
    SPECIAL("SeparatePagePrint", fgSeparatePagePrintDriver, 0, "Driver", 1, 0),
    DISABLE("Separator_HostName", fgSeparator_HostName, 1),
    DISABLE("Separator_AccessNum", fgSeparator_AccessNum, 1),
    ENABLE("OHP_Interleave", fgOHP_Interleave, 0),
    // Any other value copies fgOHP_Interleave as it stands at that record.
    SPECIAL("OHP_Interleave_op", fgOHP_Interleave_op, 0, "Auto", 1, 0),
    SPECIAL("Dlg_ColorAdjust", fgDlg_ColorAdjust, 0, "TYPE3", 1, 0),
    SPECIAL("Dlg_ColorAdjust", nDlg_ColorAdjust, 1, "TYPE3", 3, 1),
    FIXED(nFixedFeature1, 0),
    ENABLE("ColorSeparation", fgColorSeparation, 0),
    ENABLE("TonerSave", fgTonerSave, 0),
    ENABLE("Point4Character", fgPoint4Character, 0),
    ENABLE("DiminBarcode", fgDiminBarcode, 0),
    ENABLE("ImageCompression", fgImageCompression, 0),
    ENABLE("QualityOption", fgQualityOption, 0),
    ENABLE("Dnst_TonerSave", fgDnst_TonerSave, 0),
    ENABLE("Dnst_DraftPrint", fgDnst_DraftPrint, 0),
    SPECIAL("Smoothing", fgSmoothing, 0, "Enable", 1, 0),
    ENABLE("Smoothing_op", fgSmoothing_op, 0),
    ENABLE("Thinning", fgThinning, 0),
    ENABLE("Thinning_op", fgThinning_op, 0),
    ENABLE("EdgeType", fgEdgeType, 0),
    ENABLE("EdgeType_op", fgEdgeType_op, 0),
    ENABLE("Pattern", fgPattern, 1),
    SPECIAL("ColorProfileSource", fgColorProfileSource, 0, "Vexilink", 1, 0),
    ENABLE("ColorAdjustIccProf", fgColorAdjustIccProf, 0),
    TYPEKEPT("Dlg_ColorSetting", nDlg_ColorSetting, 1),
    TYPEKEPT("ColorProfile_MgrType", nColorProfile_MgrType, 1),
    TYPE("ColorProfile_FileName", nColorProfile_FileName, 1),
    ENABLE("PaperOption1", fgPaperOption1, 0),
    ENABLE("PaperOption2", fgPaperOption2, 0),
    ENABLE("Poster", fgPoster, 0),
    ENABLE("PerPageSetting", fgPerPageSetting, 0),
    ENABLE("PICover", fgPICover, 0),
    ENABLE("MediaTypeDetail", fgMediaTypeDetail, 0),
    ENABLE("MediaWeight", fgMediaWeight, 0),
    ENABLE("MediaColor", fgMediaColor, 0),
    ENABLE("MediaPrePunched", fgMediaPrePunched, 0),
    ENABLE("JobOffset", fgJobOffset, 0),
    ENABLE("BoxSave", fgBoxSave, 0),
    ENABLE("Engine2in1", fgEngine2in1, 0),
    ENABLE("Chapter", fgChapter, 0),
    SPECIAL("ChapterMaxCnt", nChapterMaxCnt, 30, "45", 45, 30),
    DRIVER("BookletPrint", fgBookletPrint),
    SPECIAL("BindingEdge", fgBindingEdge, 0, "4Bind", 1, 0),
    ENABLE("BindingShift", fgBindingShift, 0),
    ENABLE("ImageShift", fgImageShift, 0),
    ENABLE("ImageShift_SwitchSetup", fgImageShift_SwitchSetup, 0),
    ENABLE("Staple", fgStaple, 0),
    ENABLE("HolePunch", fgHolePunch, 0),
    ENABLE("CenterStaple", fgCenterStaple, 0),
    ENABLE("CenterErase", fgCenterErase, 0),
    ENABLE("Folding", fgFolding, 0),
    ENABLE("AdhesiveBind", fgAdhesiveBind, 0),
    ENABLE("Trim", fgTrim, 0),
    ENABLE("DivideOutput", fgDivideOutput, 0),
    ENABLE("OutputTray", fgOutputTray, 0),
    ENABLE("OutputOrder", fgOutputOrder, 0),
    ENABLE("PileMode", fgPileMode, 0),
    ENABLE("Tandem", fgTandem, 0),
    ENABLE("PerfectBinding", fgPerfectBinding, 0),
    ENABLE("TABImageShift", fgTABImageShift, 0),
    ENABLE("PaperArrangement", fgPaperArrangement, 0),
    DISABLE("BookletCentering", fgBookletCentering, 0),
    ENABLE("PPS_PaperSrc", fgPPS_PaperSrc, 0),
    ENABLE("PPS_MediaType", fgPPS_MediaType, 0),
    ENABLE("PPS_Staple", fgPPS_Staple, 0),
    ENABLE("PPS_FinishStapling", fgPPS_FinishStapling, 0),
    ENABLE("PPS_HolePunch", fgPPS_HolePunch, 0),
    ENABLE("PPS_TabPaper", fgPPS_TabPaper, 0),
    ENABLE("PPS_TabPosition", fgPPS_TabPosition, 0),
    SPECIAL("PPS_TabPaperSetting", nPPS_TabPaperSetting, 0, "TYPE4", 4, 0),
    ENABLE("Dlg_MediaType_DevStatus", fgDlg_MediaType_DevStatus, 1),
    ENABLE("PPS_InsertPage", fgPPS_InsertPage, 0),
    ENABLE("PPS_PunchSetting", fgPPS_PunchSetting, 0),
    ENABLE("PPS_StapleSetting", fgPPS_StapleSetting, 0),
    ENABLE("HeaderFooter", fgHeaderFooter, 0),
    ENABLE("NumberDlg_Type", fgNumberDlg_Type, 0),
    ENABLE("NumberDlg_Color", fgNumberDlg_Color, 0),
    SPECIAL("CopyProtect", nCopyProtect, 0, "Driver", 256, 0),
    // The driver flag, once set, stays set.
    SPECIAL("CopyProtect_DlgType", fgCopyProtect_DlgTypeDriver, 0, "DriverTYPE4", 1, 1),
    SPECIAL("CopyProtect_DlgType", nCopyProtect_DlgType, 0, "DriverTYPE4", 4, 1),
    ENABLE("Overlay", fgOverlay, 0),
    TYPE("PrinterOverlay_MgrType", nPrinterOverlay_MgrType, 0),
    TYPE("PrinterOverlay_FileName", nPrinterOverlay_FileName, 1),
    ENABLE("DateTimePage", fgDateTimePage, 0),
    SPECIAL("HeaderFooterNumber", fgHeaderFooterNumber_HeaderFooter, 0, "HeaderFooter", 1, 0),
    SPECIAL("HeaderFooterNumber", fgHeaderFooterNumber_Number, 0, "HeaderFooter", 0, 0),
    SPECIAL("DateTimePage_DlgType", nDateTimePage_DlgType, 0, "TYPE2", 2, 1),
    // Type 2 also lowers two start-number limits; nothing raises them again.
    {"DateTimePage_DlgType", "nPageNumStartPageMax", R(nPageNumStartPageMax), 4, 99999, "TYPE2", 9999, 9999},
    {"DateTimePage_DlgType", "nDPE_PageNumStartNumMax", R(nDPE_PageNumStartNumMax), 4, 99999, "TYPE2", 9999,
     9999},
    TYPE("HeaderFooter_DlgType", nHeaderFooter_DlgType, 0),
    TYPE("PageNumberType", nPageNumberType, 1),
    ENABLE("HeaderPosition", fgHeaderPosition, 0),
    ENABLE("FooterPosition", fgFooterPosition, 0),
    FIXED(fgSelectColor2Color, 0),
    ENABLE("GlossyMode", fgGlossyMode, 0),
    ENABLE("EMFSpool", fgEMFSpool, 0),
    ENABLE("UserAuthentication", fgUserAuthentication, 0),
    ENABLE("AccountTrack", fgAccountTrack, 0),
    ENABLE("PaperSourceTraySetting", fgPaperSourceTraySetting, 0),
    ENABLE("PrintPosition", fgPrintPosition, 0),
    ENABLE("LumerWebConnect", fgLumerWebConnect, 0),
    ENABLE("LumerDataAdmin", fgLumerDataAdmin, 0),
    ENABLE("LumerPrnComplete", fgLumerPrnComplete, 0),
    ENABLE("FirstSheetAll", fgFirstSheetAll, 0),
    FIXED(nFixedFeature2, 0),
    ENABLE("UserData", fgUserData, 0),
    ENABLE("ExcelJobCtrl", fgExcelJobCtrl, 0),
    ENABLE("RectOutMode", fgRectOutMode, 0),
    ENABLE("EncryptionKey", fgEncryptionKey, 0),
    ENABLE("MediaTypeInfo", fgMediaTypeInfo, 1),
    ENABLE("Paper_L_LargerThan_W", fgPaper_L_LargerThan_W, 0),
    ENABLE("PaperMerge", fgPaperMerge, 0),
    {"PaperMergeSize", "szPaperMergeSize", F(szPaperMergeSize), 129, 0, "A4", 0, 0, "UserPaper", "A4",
     kUnknown},
    SPECIAL("PaperMergeRange", nPaperMergeRange, 0, "-12", -12, 0),
    ENABLE("VerifyAuthentic", fgVerifyAuthentic, 1),
    TYPE("CustomPaperType", nCustomPaperType, 0),
    ENABLE("ConfirmFaxNumber", fgConfirmFaxNumber, 0),
    DRIVER("ImageShiftPrint", fgImageShiftPrint),
    DRIVER("FCoverPrint", fgFCoverPrint),
    DRIVER("BCoverPrint", fgBCoverPrint),
    DRIVER("OHPPrint", fgOHPPrint),
    ENABLE("AuthenticationServerSetting", fgAuthenticationServerSetting, 0),
    ENABLE("AuthenticationVerify", fgAuthenticationVerify, 0),
    DISABLE("PublicUserAuthentication", fgPublicUserAuthentication, 1),
    ENABLE("UserAuthentication", fgUserAuthenticationSetting, 0),
    ENABLE("AccountTrackSetting", fgAccountTrackSetting, 0),
    ENABLE("MultiDepartmentMng", fgMultiDepartmentMng, 0),
    ENABLE("EmailNotify", fgEmailNotify, 0),
    ENABLE("TreeDomainName", fgTreeDomainName, 0),
    ENABLE("ExpenseCode", fgExpenseCode, 0),
    ENABLE("ExpenseCodePassword", fgExpenseCodePassword, 0),
    TYPE("Watermark_DrawType", nWatermark_DrawType, 0),
    TYPE("Dlg_MediaType", nDlg_MediaType, 0),
    ENABLE("InterimAuthenticSetting", fgInterimAuthenticSetting, 0),
    SPECIAL("OVPJLVer", nOVPJLVer, 0, "3", 3, 0),
    SPECIAL("PPS_LVEditLines", nPPS_LVEditLines, 20, "300", 256, 20),
    ENABLE("UseDeviceLinkProfile", fgUseDeviceLinkProfile, 0),

    // Second pass.
    ENABLE("ColorSetting_FDesk", fgColorSetting_FDesk, 1),
    ENABLE("ColorSetting_MngProf", fgColorSetting_MngProf, 1),
    ENABLE("ColAdj_FDesk", fgColAdj_FDesk, 1),
    ENABLE("ColAdj_MngProf", fgColAdj_MngProf, 1),
    ENABLE("PICover_InsertPage", fgPICover_InsertPage, 0),
    SPECIAL("Overlay_DlgType", nOverlay_DlgType, 1, "SoftAndPrinter2Overlay", 2, 2),
    SPECIAL("SoftOverlay_DlgType", nSoftOverlay_DlgType, 1, "TYPE2", 2, 1),
    // Set only while both dialog types are 2 (the unknown value has put the soft type back to 1).
    SPECIAL("Overlay_Shared", fgOverlay_Shared, 0, "Enable", 1, 0),
    ENABLE("PrinterOverlay_FDesk", fgPrinterOverlay_FDesk, 1),
    DRIVER("PrintWithBlack", fgPrintWithBlack),
    ENABLE("AutoTrapping", fgAutoTrapping, 0),
    ENABLE("BlackOverPrint", fgBlackOverPrint, 0),
    ENABLE("BlackOverPrint_op", fgBlackOverPrint_op, 0),
    FIXED(nFixedFeature3, 0),
    ENABLE("ChkBlankRatio", fgChkBlankRatio, 0),
    FIXED(nFixedFeature4, 0),
    FIXED(nFixedFeature5, 0),
    DISABLE("UserAuthentication_M", fgUserAuthentication_M, 1),
    DISABLE("ColAdj_Smoothing", fgColAdj_Smoothing, 1),
    DISABLEONLY("SaveBlankPaper", fgSaveBlankPaper),
    FIXED(nFixedFeature6, 0),
    DISABLEONLY("JobRetention", fgJobRetention),
    DISABLEONLY("Collate", fgCollate),
    ENABLE("AddDevInfoToRec", fgAddDevInfoToRec, 0),
    SPECIAL("SelectColorUI", nSelectColorUI, 1, "RadioButton", 2, 2),
    TYPE("Dlg_EasySet", nDlg_EasySet, 1),
    ENABLEONLY("UseLongLengthPaper", fgUseLongLengthPaper),
    ENABLEONLY("UseLargeCustomPaper", fgUseLargeCustomPaper),
    ENABLEONLY("VXLKDriverUserPassword", fgVXLKDriverUserPassword),
    FIXED(nFixedFeature7, 1),
    SPECIAL("DateTimePageColor", nDateTimePageColor, 1, "Disable", 0, 0),
    FIXED(nFixedFeature9, 1),
    ENABLEDISABLE("OverlayInfoColor", fgOverlayInfoColor, 1),
    ENABLEDISABLE("DAPI_PrintSupport", fgDAPI_PrintSupport, 0),
    FIXED(nFixedFeature11, 0),
    ENABLEDISABLE("BlackCNRed", fgBlackCNRed, 0),
    ENABLEDISABLE("Img_EdgeEnhance", fgImg_EdgeEnhance, 1),
    ENABLEDISABLE("Text_EdgeEnhance", fgText_EdgeEnhance, 1),
    ENABLEDISABLE("Graph_EdgeEnhance", fgGraph_EdgeEnhance, 1),
    SPECIAL("SeparatePage_Type", nSeparatePage_Type, 1, "DriverTYPE3", 3, 1),

    // My Tab pass: "on" 1, "only" 2, anything else 0; the three Open permissions have copies.
    MYTAB("MyTab_Open", byMyTab_Open, "only", 2),
    MYTAB("MyTab_Open_User", byMyTab_Open_User, "on", 1),
    MYTAB("MyTab_Open_Client", byMyTab_Open_Client, "only", 2),
    MYTAB("MyTab_Edit", byMyTab_Edit, "on", 1),
    MYTAB("MyTab_Edit_User", byMyTab_Edit_User, "only", 2),
    MYTAB("MyTab_Edit_Client", byMyTab_Edit_Client, "on", 1),
    {"MyTab_Management", "fgMyTab_Management", F(fgMyTab_Management), 4, 0, "Enable", 1, 0},
    MYTAB("MyTab_Open", byMyTab_Open_Copy, "only", 2),
    MYTAB("MyTab_Open_User", byMyTab_Open_User_Copy, "on", 1),
    MYTAB("MyTab_Open_Client", byMyTab_Open_Client_Copy, "only", 2),
    {nullptr, "byMyTab_AccessKind", F(byMyTab_AccessKind), 1, 0, nullptr, 0, 0},
};

// The numbers 0, 1 and 2 also index the names in DescriptionName and end the name of the compiled
// file, so a new enumerator needs a name at the same position.
enum class Description { kEmpty, kValue, kValueThenUnknown };

// The section with each keyword once (in the table's order), or each followed by kUnknown.
std::string Source(Description d) {
    // The last description gives each keyword twice, hence duplicates=allow. For kEmpty the loop
    // adds nothing and this header is the whole body.
    std::string body = "section FeatureSetting duplicates=allow\n";
    std::map<std::string, std::string> seen;
    for (const Row& r : kRows) {
        // A row without a keyword has a null value too, and neither may reach the map below, which
        // builds a std::string from each.
        if (r.keyword == nullptr || d == Description::kEmpty)
            continue;
        // emplace leaves an existing entry alone, so at->second is the value from the keyword's
        // first row. A later row with a different value fails the check below; one with the same
        // value adds no second pair.
        auto [at, added] = seen.emplace(r.keyword, r.value);
        EXPECT_EQ(at->second, r.value) << "one value per keyword: " << r.keyword;
        if (!added)
            continue;
        body += std::string("  pair ") + r.keyword + " \"" + r.value + "\"\n";
        // The unknown value follows its own keyword at once, before the next keyword. CopyProtect
        // thus gives a pair with "Driver" and then one with "Bogus", and its field goes to 256 and
        // back to 0.
        if (d == Description::kValueThenUnknown)
            body += std::string("  pair ") + r.keyword + " \"" + kUnknown + "\"\n";
    }
    return body;
}

// Reads a number by offset, so one loop can check fields of different places and widths. Text rows
// must not come here, since only their first four bytes would be read.
INT FieldAt(const CMNDCDATA* p, const Row& r) {
    const BYTE* at = reinterpret_cast<const BYTE*>(p) + r.offset;
    // The byte is unsigned, so it widens to 0 to 255 and compares directly with the INT values of
    // the table.
    if (r.width == 1)
        return at[0];
    INT v;
    // Copying the bytes needs no aligned address and no cast of the record to an INT pointer.
    std::memcpy(&v, at, sizeof(v));
    return v;
}

// Compares the whole field and not just the string, so remains of a longer earlier text are found.
// After "A4" replaces "UserPaper", all 127 bytes behind the two letters must be zero.
void CheckText(const CMNDCDATA* p, const Row& r, const char* text, const char* what) {
    std::vector<char> expected(r.width, 0);
    // The text must be no longer than the field, or this would write past the end of expected. The
    // zeros already in the vector end the string.
    std::memcpy(expected.data(), text, std::strlen(text));
    const char* at = reinterpret_cast<const char*>(p) + r.offset;
    EXPECT_EQ(std::vector<char>(at, at + r.width), expected) << r.field << " " << what;
}

// Walks the whole table with non-fatal checks, so one run reports every field that is wrong. The
// description picks which of a row's three results is compared.
void Check(const CMNDCDATA* p, Description d) {
    for (const Row& r : kRows) {
        if (r.keyword == nullptr && d != Description::kEmpty)
            continue;
        // Goes into the failure message, so that a wrong field is shown with the value that was
        // written to it.
        const char* what = d == Description::kEmpty   ? "(default)"
                           : d == Description::kValue ? r.value
                                                      : "(then the unknown value)";
        if (r.text != nullptr) {
            CheckText(p, r,
                      d == Description::kEmpty   ? r.text
                      : d == Description::kValue ? r.textValue
                                                 : r.textAfterUnknown,
                      what);
            continue;
        }
        INT expected = d == Description::kEmpty   ? r.def
                       : d == Description::kValue ? r.expected
                                                  : r.afterUnknown;
        EXPECT_EQ(FieldAt(p, r), expected) << r.field << " " << what;
    }
}

class FeatureKeywords : public DevCapTest, public ::testing::WithParamInterface<Description> {};

TEST_P(FeatureKeywords, EveryKeywordSetsItsField) {
    // The number in the name gives each description its own source and output file in the work
    // folder.
    Record r = LoadSource(Source(GetParam()), "feature-keywords-" + std::to_string(int(GetParam())));
    // Stops here on null, because Check reads through the pointer without testing it.
    ASSERT_TRUE(r);
    Check(r.get(), GetParam());
}

// GoogleTest puts the result into the test's name, so each one must be unique and made of letters,
// digits or underscores.
std::string DescriptionName(const ::testing::TestParamInfo<Description>& info) {
    static const char* const kNames[] = {"EmptySection", "ValueUnlikeTheDefault", "ThenAnUnknownValue"};
    return kNames[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Descriptions, FeatureKeywords,
                         ::testing::Values(Description::kEmpty, Description::kValue,
                                           Description::kValueThenUnknown),
                         DescriptionName);

// Every keyword's value moves its field off the default (for a keyword of two fields, one of them: the
// other value of "HeaderFooterNumber" is a case of feature_test.cpp), and the table holds every keyword of
// the section.
TEST(FeatureKeywordTable, ValuesDifferFromDefaultsAndKeywordsAreAllThere) {
    // One entry per keyword, however many rows it has. It is true once at least one of these rows
    // changes.
    std::map<std::string, bool> moved;
    for (const Row& r : kRows) {
        if (r.keyword == nullptr)
            continue;
        // Text rows hold 0 in both def and expected, so their strings have to be compared instead.
        // strcmp looks at the characters, as equal literals need not share an address.
        bool differs = r.text == nullptr ? r.expected != r.def : std::strcmp(r.textValue, r.text) != 0;
        // The first use of a keyword creates its entry as false. The or keeps an earlier true:
        // HeaderFooterNumber moves in its first row (0 to 1) but not in its second (0 to 0).
        moved[r.keyword] = moved[r.keyword] || differs;
    }
    for (const auto& [keyword, m] : moved)
        EXPECT_TRUE(m) << keyword;
    // Counts distinct keywords, not rows, so another row for a known keyword leaves it alone,
    // while adding or dropping a keyword means changing this number too.
    EXPECT_EQ(moved.size(), 169u);
}

} // namespace
