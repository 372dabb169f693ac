// The feature settings block: three passes over the key/value section "FeatureSetting".
#include "devcap_internal.hpp"

#include <stdlib.h>

using namespace devcap;

namespace {

// The offset is narrowed to a WORD, so a field named here must start within the first 65536 bytes
// of CMNDCFEATURE.
#define FIELD(name) ((WORD)offsetof(CMNDCFEATURE, name))

// The value half of a key/value record.
constexpr size_t kValueBytes = sizeof(XPDKEYVALUE::szValue);

// Value rules.
enum Rule : BYTE {
    kEnable,        // "Enable" 1, anything else 0
    kDisable,       // "Disable" 0, anything else 1
    kDriver,        // "Driver" 1, anything else 0
    kType,          // 1, then n for "TYPE<n>"
    kTypeKept,      // n for "TYPE<n>", else unchanged
    kEnableOnly,    // "Enable" 1, else unchanged
    kDisableOnly,   // "Disable" 0, else unchanged
    kEnableDisable, // "Enable" 1, "Disable" 0, else unchanged
    kSpecial,       // a rule of its own, chosen by the keyword
};

// One row ties a keyword to a rule and a target field. A keyword may have several rows, and each
// of them is then applied: "UserAuthentication" sets two fields that way.
struct Keyword {
    LPCSTR pszKey;
    Rule rule;
    // Byte offset of an INT, since SetField writes a whole INT there. Rows with kSpecial do not
    // use it: their handler picks the fields by keyword, which is why the text field
    // szPaperMergeSize can be listed.
    WORD wField;
};

// The order of rows has no effect on the result. It is the order of the records in the section
// that counts, because WalkPass compares each record with the whole table. A kSpecial row needs a
// branch in ApplyFirstSpecial, or its record is silently ignored.
const Keyword kFirstPass[] = {
    {"SeparatePagePrint", kSpecial, FIELD(fgSeparatePagePrint)},
    {"Separator_HostName", kDisable, FIELD(fgSeparator_HostName)},
    {"Separator_AccessNum", kDisable, FIELD(fgSeparator_AccessNum)},
    {"OHP_Interleave", kEnable, FIELD(fgOHP_Interleave)},
    {"OHP_Interleave_op", kSpecial, FIELD(fgOHP_Interleave_op)},
    {"Dlg_ColorAdjust", kSpecial, FIELD(fgDlg_ColorAdjust)},
    {"ColorSeparation", kEnable, FIELD(fgColorSeparation)},
    {"TonerSave", kEnable, FIELD(fgTonerSave)},
    {"Point4Character", kEnable, FIELD(fgPoint4Character)},
    {"DiminBarcode", kEnable, FIELD(fgDiminBarcode)},
    {"ImageCompression", kEnable, FIELD(fgImageCompression)},
    {"QualityOption", kEnable, FIELD(fgQualityOption)},
    {"Dnst_TonerSave", kEnable, FIELD(fgDnst_TonerSave)},
    {"Dnst_DraftPrint", kEnable, FIELD(fgDnst_DraftPrint)},
    {"Smoothing", kSpecial, FIELD(fgSmoothing)},
    {"Smoothing_op", kEnable, FIELD(fgSmoothing_op)},
    {"Thinning", kEnable, FIELD(fgThinning)},
    {"Thinning_op", kEnable, FIELD(fgThinning_op)},
    {"EdgeType", kEnable, FIELD(fgEdgeType)},
    {"EdgeType_op", kEnable, FIELD(fgEdgeType_op)},
    {"Pattern", kEnable, FIELD(fgPattern)},
    {"ColorProfileSource", kSpecial, FIELD(fgColorProfileSource)},
    {"ColorAdjustIccProf", kEnable, FIELD(fgColorAdjustIccProf)},
    {"Dlg_ColorSetting", kTypeKept, FIELD(nDlg_ColorSetting)},
    {"ColorProfile_MgrType", kTypeKept, FIELD(nColorProfile_MgrType)},
    {"ColorProfile_FileName", kType, FIELD(nColorProfile_FileName)},
    {"PaperOption1", kEnable, FIELD(fgPaperOption1)},
    {"PaperOption2", kEnable, FIELD(fgPaperOption2)},
    {"Poster", kEnable, FIELD(fgPoster)},
    {"PerPageSetting", kEnable, FIELD(fgPerPageSetting)},
    {"PICover", kEnable, FIELD(fgPICover)},
    {"MediaTypeDetail", kEnable, FIELD(fgMediaTypeDetail)},
    {"MediaWeight", kEnable, FIELD(fgMediaWeight)},
    {"MediaColor", kEnable, FIELD(fgMediaColor)},
    {"MediaPrePunched", kEnable, FIELD(fgMediaPrePunched)},
    {"JobOffset", kEnable, FIELD(fgJobOffset)},
    {"BoxSave", kEnable, FIELD(fgBoxSave)},
    {"Engine2in1", kEnable, FIELD(fgEngine2in1)},
    {"Chapter", kEnable, FIELD(fgChapter)},
    {"ChapterMaxCnt", kSpecial, FIELD(nChapterMaxCnt)},
    {"BookletPrint", kDriver, FIELD(fgBookletPrint)},
    {"BindingEdge", kSpecial, FIELD(fgBindingEdge)},
    {"BindingShift", kEnable, FIELD(fgBindingShift)},
    {"ImageShift", kEnable, FIELD(fgImageShift)},
    {"ImageShift_SwitchSetup", kEnable, FIELD(fgImageShift_SwitchSetup)},
    {"Staple", kEnable, FIELD(fgStaple)},
    {"HolePunch", kEnable, FIELD(fgHolePunch)},
    {"CenterStaple", kEnable, FIELD(fgCenterStaple)},
    {"CenterErase", kEnable, FIELD(fgCenterErase)},
    {"Folding", kEnable, FIELD(fgFolding)},
    {"AdhesiveBind", kEnable, FIELD(fgAdhesiveBind)},
    {"Trim", kEnable, FIELD(fgTrim)},
    {"DivideOutput", kEnable, FIELD(fgDivideOutput)},
    {"OutputTray", kEnable, FIELD(fgOutputTray)},
    {"OutputOrder", kEnable, FIELD(fgOutputOrder)},
    {"PileMode", kEnable, FIELD(fgPileMode)},
    {"Tandem", kEnable, FIELD(fgTandem)},
    {"PerfectBinding", kEnable, FIELD(fgPerfectBinding)},
    {"TABImageShift", kEnable, FIELD(fgTABImageShift)},
    {"PaperArrangement", kEnable, FIELD(fgPaperArrangement)},
    {"BookletCentering", kDisable, FIELD(fgBookletCentering)},
    {"PPS_PaperSrc", kEnable, FIELD(fgPPS_PaperSrc)},
    {"PPS_MediaType", kEnable, FIELD(fgPPS_MediaType)},
    {"PPS_Staple", kEnable, FIELD(fgPPS_Staple)},
    {"PPS_FinishStapling", kEnable, FIELD(fgPPS_FinishStapling)},
    {"PPS_HolePunch", kEnable, FIELD(fgPPS_HolePunch)},
    {"PPS_TabPaper", kEnable, FIELD(fgPPS_TabPaper)},
    {"PPS_TabPosition", kEnable, FIELD(fgPPS_TabPosition)},
    {"PPS_TabPaperSetting", kSpecial, FIELD(nPPS_TabPaperSetting)},
    {"Dlg_MediaType_DevStatus", kEnable, FIELD(fgDlg_MediaType_DevStatus)},
    {"PPS_InsertPage", kEnable, FIELD(fgPPS_InsertPage)},
    {"PPS_PunchSetting", kEnable, FIELD(fgPPS_PunchSetting)},
    {"PPS_StapleSetting", kEnable, FIELD(fgPPS_StapleSetting)},
    {"HeaderFooter", kEnable, FIELD(fgHeaderFooter)},
    {"NumberDlg_Type", kEnable, FIELD(fgNumberDlg_Type)},
    {"NumberDlg_Color", kEnable, FIELD(fgNumberDlg_Color)},
    {"CopyProtect", kSpecial, FIELD(nCopyProtect)},
    {"CopyProtect_DlgType", kSpecial, FIELD(nCopyProtect_DlgType)},
    {"Overlay", kEnable, FIELD(fgOverlay)},
    {"PrinterOverlay_MgrType", kType, FIELD(nPrinterOverlay_MgrType)},
    {"PrinterOverlay_FileName", kType, FIELD(nPrinterOverlay_FileName)},
    {"DateTimePage", kEnable, FIELD(fgDateTimePage)},
    {"HeaderFooterNumber", kSpecial, FIELD(fgHeaderFooterNumber_HeaderFooter)},
    {"DateTimePage_DlgType", kSpecial, FIELD(nDateTimePage_DlgType)},
    {"HeaderFooter_DlgType", kType, FIELD(nHeaderFooter_DlgType)},
    {"PageNumberType", kType, FIELD(nPageNumberType)},
    {"HeaderPosition", kEnable, FIELD(fgHeaderPosition)},
    {"FooterPosition", kEnable, FIELD(fgFooterPosition)},
    {"GlossyMode", kEnable, FIELD(fgGlossyMode)},
    {"EMFSpool", kEnable, FIELD(fgEMFSpool)},
    {"UserAuthentication", kEnable, FIELD(fgUserAuthentication)},
    {"UserAuthentication", kEnable, FIELD(fgUserAuthenticationSetting)},
    {"AccountTrack", kEnable, FIELD(fgAccountTrack)},
    {"PaperSourceTraySetting", kEnable, FIELD(fgPaperSourceTraySetting)},
    {"PrintPosition", kEnable, FIELD(fgPrintPosition)},
    {"LumerWebConnect", kEnable, FIELD(fgLumerWebConnect)},
    {"LumerDataAdmin", kEnable, FIELD(fgLumerDataAdmin)},
    {"LumerPrnComplete", kEnable, FIELD(fgLumerPrnComplete)},
    {"FirstSheetAll", kEnable, FIELD(fgFirstSheetAll)},
    {"UserData", kEnable, FIELD(fgUserData)},
    {"ExcelJobCtrl", kEnable, FIELD(fgExcelJobCtrl)},
    {"RectOutMode", kEnable, FIELD(fgRectOutMode)},
    {"EncryptionKey", kEnable, FIELD(fgEncryptionKey)},
    {"MediaTypeInfo", kEnable, FIELD(fgMediaTypeInfo)},
    {"Paper_L_LargerThan_W", kEnable, FIELD(fgPaper_L_LargerThan_W)},
    {"PaperMerge", kEnable, FIELD(fgPaperMerge)},
    {"PaperMergeSize", kSpecial, FIELD(szPaperMergeSize)},
    {"PaperMergeRange", kSpecial, FIELD(nPaperMergeRange)},
    {"VerifyAuthentic", kEnable, FIELD(fgVerifyAuthentic)},
    {"CustomPaperType", kType, FIELD(nCustomPaperType)},
    {"ConfirmFaxNumber", kEnable, FIELD(fgConfirmFaxNumber)},
    {"ImageShiftPrint", kDriver, FIELD(fgImageShiftPrint)},
    {"FCoverPrint", kDriver, FIELD(fgFCoverPrint)},
    {"BCoverPrint", kDriver, FIELD(fgBCoverPrint)},
    {"OHPPrint", kDriver, FIELD(fgOHPPrint)},
    {"AuthenticationServerSetting", kEnable, FIELD(fgAuthenticationServerSetting)},
    {"AuthenticationVerify", kEnable, FIELD(fgAuthenticationVerify)},
    {"PublicUserAuthentication", kDisable, FIELD(fgPublicUserAuthentication)},
    {"AccountTrackSetting", kEnable, FIELD(fgAccountTrackSetting)},
    {"MultiDepartmentMng", kEnable, FIELD(fgMultiDepartmentMng)},
    {"EmailNotify", kEnable, FIELD(fgEmailNotify)},
    {"TreeDomainName", kEnable, FIELD(fgTreeDomainName)},
    {"ExpenseCode", kEnable, FIELD(fgExpenseCode)},
    {"ExpenseCodePassword", kEnable, FIELD(fgExpenseCodePassword)},
    {"Watermark_DrawType", kType, FIELD(nWatermark_DrawType)},
    {"Dlg_MediaType", kType, FIELD(nDlg_MediaType)},
    {"InterimAuthenticSetting", kEnable, FIELD(fgInterimAuthenticSetting)},
    {"OVPJLVer", kSpecial, FIELD(nOVPJLVer)},
    {"PPS_LVEditLines", kSpecial, FIELD(nPPS_LVEditLines)},
    {"UseDeviceLinkProfile", kEnable, FIELD(fgUseDeviceLinkProfile)},
};

// Works like the first table, but its kSpecial rows are served by ApplySecondSpecial. Several
// rules here leave the field unchanged on an unknown value, so they count on the defaults that
// CmnDevCap_ReadFeatureSetting2 stores before the walk.
const Keyword kSecondPass[] = {
    {"ColorSetting_FDesk", kEnable, FIELD(fgColorSetting_FDesk)},
    {"ColorSetting_MngProf", kEnable, FIELD(fgColorSetting_MngProf)},
    {"ColAdj_FDesk", kEnable, FIELD(fgColAdj_FDesk)},
    {"ColAdj_MngProf", kEnable, FIELD(fgColAdj_MngProf)},
    {"PICover_InsertPage", kEnable, FIELD(fgPICover_InsertPage)},
    {"Overlay_DlgType", kSpecial, FIELD(nOverlay_DlgType)},
    {"SoftOverlay_DlgType", kSpecial, FIELD(nSoftOverlay_DlgType)},
    {"Overlay_Shared", kSpecial, FIELD(fgOverlay_Shared)},
    {"PrinterOverlay_FDesk", kEnable, FIELD(fgPrinterOverlay_FDesk)},
    {"PrintWithBlack", kDriver, FIELD(fgPrintWithBlack)},
    {"AutoTrapping", kEnable, FIELD(fgAutoTrapping)},
    {"BlackOverPrint", kEnable, FIELD(fgBlackOverPrint)},
    {"BlackOverPrint_op", kEnable, FIELD(fgBlackOverPrint_op)},
    {"ChkBlankRatio", kEnable, FIELD(fgChkBlankRatio)},
    {"UserAuthentication_M", kDisable, FIELD(fgUserAuthentication_M)},
    {"ColAdj_Smoothing", kDisable, FIELD(fgColAdj_Smoothing)},
    {"SaveBlankPaper", kDisableOnly, FIELD(fgSaveBlankPaper)},
    {"JobRetention", kDisableOnly, FIELD(fgJobRetention)},
    {"Collate", kDisableOnly, FIELD(fgCollate)},
    {"AddDevInfoToRec", kEnable, FIELD(fgAddDevInfoToRec)},
    {"SelectColorUI", kSpecial, FIELD(nSelectColorUI)},
    {"Dlg_EasySet", kType, FIELD(nDlg_EasySet)},
    {"UseLongLengthPaper", kEnableOnly, FIELD(fgUseLongLengthPaper)},
    {"UseLargeCustomPaper", kEnableOnly, FIELD(fgUseLargeCustomPaper)},
    {"VXLKDriverUserPassword", kEnableOnly, FIELD(fgVXLKDriverUserPassword)},
    {"DateTimePageColor", kSpecial, FIELD(nDateTimePageColor)},
    {"OverlayInfoColor", kEnableDisable, FIELD(fgOverlayInfoColor)},
    {"DAPI_PrintSupport", kEnableDisable, FIELD(fgDAPI_PrintSupport)},
    {"BlackCNRed", kEnableDisable, FIELD(fgBlackCNRed)},
    {"Img_EdgeEnhance", kEnableDisable, FIELD(fgImg_EdgeEnhance)},
    {"Text_EdgeEnhance", kEnableDisable, FIELD(fgText_EdgeEnhance)},
    {"Graph_EdgeEnhance", kEnableDisable, FIELD(fgGraph_EdgeEnhance)},
    {"SeparatePage_Type", kSpecial, FIELD(nSeparatePage_Type)},
};

// Writes through a byte offset without a type check, so wField must come from FIELD on an INT
// member.
void SetField(PCMNDCFEATURE pF, WORD wField, INT n) {
    memcpy((BYTE*)pF + wField, &n, sizeof(n));
}

BOOL Is(LPCSTR pszValue, LPCSTR pszWord) {
    return XpdKeyEquals(pszValue, pszWord);
}

// n when pszText is pszPrefix followed by n from 1 to 255 in decimal without leading zeros (letter case
// ignored), else 0.
int ParsePrefixedNumber(LPCSTR pszText, LPCSTR pszPrefix) {
    if (pszText == NULL)
        return 0;
    size_t cchPrefix = strlen(pszPrefix);
    for (size_t i = 0; i < cchPrefix; i++) {
        CHAR a = pszText[i], b = pszPrefix[i];
        // Folds only the letters a to z by hand, so the match does not depend on the locale.
        if (a >= 'a' && a <= 'z')
            a = (CHAR)(a - 'a' + 'A');
        if (b >= 'a' && b <= 'z')
            b = (CHAR)(b - 'a' + 'A');
        if (a != b)
            return 0; // also ends at the text's NUL
    }
    LPCSTR p = pszText + cchPrefix;
    // Requiring 1 to 9 as the first digit turns away "TYPE", "TYPE0" and "TYPE07" in one test.
    if (*p < '1' || *p > '9')
        return 0;
    int n = 0;
    for (int digits = 0; *p != 0; p++, digits++) {
        // Refusing a fourth digit keeps n at 999 or less, so it cannot overflow however long the
        // text is. "TYPE1234" fails here, while "TYPE300" leaves the loop as 300 and is turned
        // into 0 by the range test.
        if (*p < '0' || *p > '9' || digits == 3)
            return 0;
        n = n * 10 + (*p - '0');
    }
    return n <= 255 ? n : 0;
}

// Clamps to 20 to 256 instead of rejecting: "abc" and "-5" give 20, "100" stays 100 and "300"
// gives 256. Numbers too large for 64 bits saturate in strtoll and so still land on the nearer
// limit.
int LVEditLines(LPCSTR pszValue) {
    LONGLONG n = strtoll(pszValue, NULL, 10); // leading white space, a sign, digits; 0 without digits
    if (n < 20)
        return 20;
    if (n > 256)
        return 256;
    return (int)n;
}

// Handles the rules that need nothing but the value and one INT field. They differ in what an
// unknown value does: kEnable, kDisable, kDriver and kType overwrite the field regardless, while
// the others leave what a default or an earlier record put there.
void ApplyRule(const Keyword& k, PCMNDCFEATURE pF, LPCSTR pszValue) {
    int n = 0;
    switch (k.rule) {
    case kEnable:
        SetField(pF, k.wField, Is(pszValue, "Enable") ? 1 : 0);
        break;
    case kDisable:
        SetField(pF, k.wField, Is(pszValue, "Disable") ? 0 : 1);
        break;
    case kDriver:
        SetField(pF, k.wField, Is(pszValue, "Driver") ? 1 : 0);
        break;
    // A value that is no type number resets the field to 1. After the records "TYPE3" and "abc"
    // for the same keyword the field is 1.
    case kType:
        n = CmnDevCap_ParseTypeNumber(pszValue);
        SetField(pF, k.wField, n != 0 ? n : 1);
        break;
    // The same two records, "TYPE3" and then "abc", leave 3 here, because 0 from the parser means
    // no number was found.
    case kTypeKept:
        n = CmnDevCap_ParseTypeNumber(pszValue);
        if (n != 0)
            SetField(pF, k.wField, n);
        break;
    case kEnableOnly:
        if (Is(pszValue, "Enable"))
            SetField(pF, k.wField, 1);
        break;
    case kDisableOnly:
        if (Is(pszValue, "Disable"))
            SetField(pF, k.wField, 0);
        break;
    case kEnableDisable:
        if (Is(pszValue, "Enable"))
            SetField(pF, k.wField, 1);
        else if (Is(pszValue, "Disable"))
            SetField(pF, k.wField, 0);
        break;
    // WalkPass sends these rows to the pass's own handler, so the case is here only to complete
    // the switch.
    case kSpecial:
        break;
    }
}

// Serves the kSpecial rows of kFirstPass: values that fill two fields, depend on another field or
// have their own range. It takes the whole of pData because one keyword also changes number limits
// that lie outside Feature.
void ApplyFirstSpecial(const Keyword& k, PCMNDCDATA pData, LPCSTR pszValue, const CHAR* pRawValue) {
    PCMNDCFEATURE pF = &pData->Feature;
    LPCSTR key = k.pszKey;
    if (Is(key, "SeparatePagePrint")) {
        // "Driver" sets both flags and "Disable" clears both. Any other value, an empty one
        // included, turns on the first flag alone.
        BOOL bDisable = Is(pszValue, "Disable"), bDriver = Is(pszValue, "Driver");
        pF->fgSeparatePagePrint = bDisable ? 0 : 1;
        pF->fgSeparatePagePrintDriver = bDriver ? 1 : 0;
    } else if (Is(key, "OHP_Interleave_op")) {
        // A value that is neither word copies fgOHP_Interleave as it stands at this moment. An
        // "OHP_Interleave" record counts for this only if it comes earlier in the section; a later
        // one does not change the copy.
        if (Is(pszValue, "Enable"))
            pF->fgOHP_Interleave_op = 1;
        else if (Is(pszValue, "Disable"))
            pF->fgOHP_Interleave_op = 0;
        else
            pF->fgOHP_Interleave_op = pF->fgOHP_Interleave;
    } else if (Is(key, "Dlg_ColorAdjust")) {
        // Both fields are reset first, so an unknown value means off with type 1. "Enable" turns
        // the flag on and keeps type 1, while "TYPE3" turns it on with type 3.
        pF->fgDlg_ColorAdjust = 0;
        pF->nDlg_ColorAdjust = 1;
        int n = CmnDevCap_ParseTypeNumber(pszValue);
        if (Is(pszValue, "Enable")) {
            pF->fgDlg_ColorAdjust = 1;
        } else if (n != 0) {
            pF->fgDlg_ColorAdjust = 1;
            pF->nDlg_ColorAdjust = n;
        }
    } else if (Is(key, "Smoothing")) {
        INT fg = Is(pszValue, "Enable") ? 1 : 0;
#if defined(WDRX7T_DEVCAP_UI)
        // Only a build with WDRX7T_DEVCAP_UI knows this value, and there the result depends on the
        // current user's country code. In other builds it counts as not "Enable" and gives 0.
        if (Is(pszValue, "Enable_JALocale"))
            fg = GetUserCountryCode() == 81 ? 1 : 0;
#endif
        pF->fgSmoothing = fg;
    } else if (Is(key, "ColorProfileSource")) {
        pF->fgColorProfileSource = Is(pszValue, "Vexilink") ? 1 : 0;
    } else if (Is(key, "ChapterMaxCnt")) {
        // Only 31 to 99 replaces the 30. A number outside that range is not clamped: "45" gives
        // 45, but "120" gives 30 again.
        pF->nChapterMaxCnt = 30;
        if (pszValue[0] != 0) {
            int n = CmnDevCap_Atoi(pszValue);
            if (n > 30 && n <= 99)
                pF->nChapterMaxCnt = n;
        }
    } else if (Is(key, "BindingEdge")) {
        pF->fgBindingEdge = Is(pszValue, "4Bind") ? 1 : 0;
    } else if (Is(key, "PPS_TabPaperSetting")) {
        // "TYPE<n>" stores n, so "TYPE1" has the same effect as "Enable". Unknown text ends as 0,
        // like "Disable", because the parser returns 0 for it.
        if (Is(pszValue, "Disable"))
            pF->nPPS_TabPaperSetting = 0;
        else if (Is(pszValue, "Enable"))
            pF->nPPS_TabPaperSetting = 1;
        else
            pF->nPPS_TabPaperSetting = CmnDevCap_ParseTypeNumber(pszValue);
    } else if (Is(key, "CopyProtect")) {
        // Of the type numbers only 2 is accepted, so "TYPE3" ends as 0. The 256 for "Driver" lies
        // above the 255 that the type parser can return, so it cannot be confused with a type.
        if (Is(pszValue, "Enable"))
            pF->nCopyProtect = 1;
        else if (Is(pszValue, "Disable"))
            pF->nCopyProtect = 0;
        else if (Is(pszValue, "Driver"))
            pF->nCopyProtect = 256;
        else if (CmnDevCap_ParseTypeNumber(pszValue) == 2)
            pF->nCopyProtect = 2;
        else
            pF->nCopyProtect = 0;
    } else if (Is(key, "HeaderFooterNumber")) {
        // One value drives two flags of which at most one is set. Any other word clears both.
        pF->fgHeaderFooterNumber_HeaderFooter = Is(pszValue, "HeaderFooter") ? 1 : 0;
        pF->fgHeaderFooterNumber_Number = Is(pszValue, "Number") ? 1 : 0;
    } else if (Is(key, "CopyProtect_DlgType")) {
        // "DriverTYPE3" stores 3 and sets the driver flag, while "TYPE3" stores only the 3. Text
        // that fits neither form leaves the 1 set here.
        pF->nCopyProtect_DlgType = 1;
        int n = ParsePrefixedNumber(pszValue, "DriverTYPE");
        if (n != 0) {
            pF->fgCopyProtect_DlgTypeDriver = 1;
            pF->nCopyProtect_DlgType = n;
        } else if ((n = CmnDevCap_ParseTypeNumber(pszValue)) != 0) {
            pF->nCopyProtect_DlgType = n;
        }
    } else if (Is(key, "DateTimePage_DlgType")) {
        int n = CmnDevCap_ParseTypeNumber(pszValue);
        pF->nDateTimePage_DlgType = n != 0 ? n : 1;
        // Type 2 lowers both upper limits from the 99999 that CmnDevCap_ReadFeatureSetting stores
        // to 9999. Those defaults must therefore be written before the walk, or they would undo
        // this.
        if (pF->nDateTimePage_DlgType == 2) {
            pData->nPageNumStartPageMax = 9999;
            pData->nPageNumStartPageMin = 1;
            pData->nDPE_PageNumStartNumMax = 9999;
            pData->nDPE_PageNumStartNumMin = 1;
        }
    } else if (Is(key, "OVPJLVer")) {
        // Zero, negative numbers and an empty value all end as 0.
        pF->nOVPJLVer = 0;
        if (pszValue[0] != 0) {
            int n = CmnDevCap_Atoi(pszValue);
            if (n > 0)
                pF->nOVPJLVer = n;
        }
    } else if (Is(key, "PPS_LVEditLines")) {
        pF->nPPS_LVEditLines = LVEditLines(pszValue);
    } else if (Is(key, "PaperMergeSize")) {
        // All 32 value bytes fill the start of the field, so nothing of an earlier text shows after a
        // shorter one; the field always ends in a NUL.
        memcpy(pF->szPaperMergeSize, pRawValue, kValueBytes);
        pF->szPaperMergeSize[sizeof(pF->szPaperMergeSize) - 1] = 0;
    } else if (Is(key, "PaperMergeRange")) {
        pF->nPaperMergeRange = XpdAtoi(pszValue);
    }
}

// Serves the kSpecial rows of kSecondPass. The raw value is not needed, but the parameter stays
// because WalkPass calls both handlers with the same arguments.
void ApplySecondSpecial(const Keyword& k, PCMNDCDATA pData, LPCSTR pszValue, const CHAR* pRawValue) {
    UNREFERENCED_PARAMETER(pRawValue);
    PCMNDCFEATURE pF = &pData->Feature;
    LPCSTR key = k.pszKey;
    // An unknown word changes nothing, so the default of 1 or the result of an earlier record
    // remains.
    if (Is(key, "Overlay_DlgType")) {
        if (Is(pszValue, "SoftOverlay"))
            pF->nOverlay_DlgType = 1;
        else if (Is(pszValue, "PrinterOverlay"))
            pF->nOverlay_DlgType = 0;
        else if (Is(pszValue, "SoftAndPrinter2Overlay"))
            pF->nOverlay_DlgType = 2;
    } else if (Is(key, "SoftOverlay_DlgType")) {
        // Only types 1 and 2 are taken over: "TYPE2" gives 2, but "TYPE3" falls back to 1.
        int n = CmnDevCap_ParseTypeNumber(pszValue);
        pF->nSoftOverlay_DlgType = (n == 1 || n == 2) ? n : 1;
    } else if (Is(key, "Overlay_Shared")) {
        // Looks at two fields that other records fill, so the order in the section matters. The
        // flag becomes 1 only if "SoftAndPrinter2Overlay" and the soft overlay's "TYPE2" were read
        // before this record; with the defaults of 1 in either field it stays 0.
        pF->fgOverlay_Shared =
            (Is(pszValue, "Enable") && pF->nOverlay_DlgType == 2 && pF->nSoftOverlay_DlgType == 2) ? 1 : 0;
    } else if (Is(key, "SelectColorUI")) {
        if (Is(pszValue, "ComboBox"))
            pF->nSelectColorUI = 1;
        else if (Is(pszValue, "RadioButton"))
            pF->nSelectColorUI = 2;
    } else if (Is(key, "DateTimePageColor")) {
        if (Is(pszValue, "TypeColor"))
            pF->nDateTimePageColor = 1;
        else if (Is(pszValue, "Disable"))
            pF->nDateTimePageColor = 0;
    } else if (Is(key, "SeparatePage_Type")) {
        // "DriverTYPE4" and "TYPE4" both store 4, with no separate driver flag here. Anything else
        // gives 1.
        int n = ParsePrefixedNumber(pszValue, "DriverTYPE");
        if (n == 0)
            n = CmnDevCap_ParseTypeNumber(pszValue);
        pF->nSeparatePage_Type = n != 0 ? n : 1;
    }
}

// Runs one pass over the section: each record with a key is compared with all rows of the table,
// and matching rows are applied at once. Later records therefore override earlier ones, and
// keywords that belong to another pass match no row and are passed over. The handler comes in as a
// parameter so that both tables share this loop.
template <size_t N, typename Special>
void WalkPass(PXPDFILE pFile, PCMNDCDATA pData, const Keyword (&keywords)[N], Special special) {
    KeyValueWalk walk;
    // Without the section the defaults that the caller stored simply stay in force.
    if (!OpenKeyValueSection(pFile, "FeatureSetting", &walk))
        return;
    for (DWORD i = 0; i < walk.dwCount; i++) {
        CHAR szKey[33], szValue[33], rawValue[kValueBytes];
        ReadKeyValue(pFile, walk, i, szKey, szValue, rawValue);
        // Also skips a record that ReadKeyValue left zeroed because its address was out of range.
        if (szKey[0] == 0)
            continue;
        // The loop goes on after a match, because a keyword can have more than one row. Stopping
        // at the first would leave fgUserAuthenticationSetting unset.
        for (const Keyword& k : keywords) {
            if (!XpdKeyEquals(szKey, k.pszKey))
                continue;
            if (k.rule == kSpecial)
                special(k, pData, szValue, rawValue);
            else
                ApplyRule(k, &pData->Feature, szValue);
        }
    }
}

} // namespace

// Returns 1 to 255, or 0 for NULL and for text of another form, so callers can use 0 to choose
// their fallback. "type12" gives 12, "TYPE12x" gives 0.
int CmnDevCap_ParseTypeNumber(LPCSTR pszText) {
    return ParsePrefixedNumber(pszText, "TYPE");
}

// Windows delivers the country code as text, which is turned into a number here; a failed query
// gives 0. The Smoothing rule uses it for its locale-dependent value.
int GetUserCountryCode(void) {
    WCHAR szCountry[16] = {};
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, szCountry, 16) <= 0)
        return 0;
    int n = 0;
    // Stops at the first character that is not a digit, which for a normal result is the
    // terminator: "81" goes through 8 to 81.
    for (int i = 0; i < 16 && szCountry[i] >= u'0' && szCountry[i] <= u'9'; i++)
        n = n * 10 + (szCountry[i] - u'0');
    return n;
}

// Stores defaults first and then lets the records overwrite them. Fields of kFirstPass that get no
// default here, such as fgTonerSave, keep what pData held when their record is absent, so the
// caller has to pass in an initialised structure.
void CmnDevCap_ReadFeatureSetting(PXPDFILE pFile, PCMNDCDATA pData) {
    if (pData == NULL)
        return;
    PCMNDCFEATURE pF = &pData->Feature;
    pF->fgSeparator_HostName = 1;
    pF->fgSeparator_AccessNum = 1;
    pF->fgDlg_ColorAdjust = 0;
    pF->nDlg_ColorAdjust = 1;
    pF->nFixedFeature1 = 0;
    // A missing record and an unknown value are different cases: without a record this stays 1,
    // but a record with any value except "Enable" makes it 0.
    pF->fgPattern = 1;
    pF->nDlg_ColorSetting = 1;
    pF->nColorProfile_MgrType = 1;
    pF->nColorProfile_FileName = 1;
    pF->nChapterMaxCnt = 30;
    // Off without a record, although the kDisable rule turns it on for a record with any value
    // except "Disable".
    pF->fgBookletCentering = 0;
    pF->nPPS_TabPaperSetting = 0;
    pF->fgDlg_MediaType_DevStatus = 1;
    pF->nPrinterOverlay_FileName = 1;
    pF->nPageNumberType = 1;
    pF->nFixedFeature2 = 0;
    pF->fgMediaTypeInfo = 1;
    pF->fgPaperMerge = 0;
    // Clearing the whole field first leaves no old text behind the shorter default. A
    // "PaperMergeSize" record later replaces the start of the field.
    memset(pF->szPaperMergeSize, 0, sizeof(pF->szPaperMergeSize));
    memcpy(pF->szPaperMergeSize, "UserPaper", sizeof("UserPaper"));
    pF->nPaperMergeRange = 0;
    pF->fgVerifyAuthentic = 1;
    pF->fgPublicUserAuthentication = 1;
    pF->nPPS_LVEditLines = 20;
    pData->nPageNumStartPageMax = 99999;
    pData->nPageNumStartPageMin = 1;
    pData->nDPE_PageNumStartNumMax = 99999;
    pData->nDPE_PageNumStartNumMin = 1;
    pData->nDPE_NumberingStartNumMax = 9999;
    pData->nDPE_NumberingStartNumMin = 1;
    pData->nChapterNumMax = 100;
    pData->nChapterNumMin = 1;
    // Must come after all the defaults above, since it is the step that lets the section override
    // them.
    WalkPass(pFile, pData, kFirstPass, ApplyFirstSpecial);
}

// Repeats the scheme of the first pass with its own defaults and table. The defaults matter more
// here: fgCollate, for example, has a kDisableOnly rule that can only take it from 1 to 0.
void CmnDevCap_ReadFeatureSetting2(PXPDFILE pFile, PCMNDCDATA pData) {
    if (pData == NULL)
        return;
    PCMNDCFEATURE pF = &pData->Feature;
    pF->fgColorSetting_FDesk = 1;
    pF->fgColorSetting_MngProf = 1;
    pF->fgColAdj_FDesk = 1;
    pF->fgColAdj_MngProf = 1;
    // These two starting values also decide "Overlay_Shared", which needs both to have become 2
    // before its record is read.
    pF->nOverlay_DlgType = 1;
    pF->nSoftOverlay_DlgType = 1;
    pF->fgOverlay_Shared = 0;
    pF->fgPrinterOverlay_FDesk = 1;
    pF->fgPrintWithBlack = 0;
    pF->nFixedFeature3 = 0;
    pF->fgChkBlankRatio = 0;
    pF->nFixedFeature4 = 0;
    pF->nFixedFeature5 = 0;
    // Here the default agrees with the kDisable rule: no record and any value except "Disable"
    // both give 1.
    pF->fgUserAuthentication_M = 1;
    pF->fgColAdj_Smoothing = 1;
    pF->fgSaveBlankPaper = 1;
    pF->nFixedFeature6 = 0;
    pF->fgJobRetention = 1;
    pF->fgCollate = 1;
    pF->fgAddDevInfoToRec = 0;
    pF->nSelectColorUI = 1;
    pF->nDlg_EasySet = 1;
    pF->fgUseLongLengthPaper = 0;
    pF->fgUseLargeCustomPaper = 0;
    pF->fgVXLKDriverUserPassword = 0;
    pF->nFixedFeature7 = 1;
    pF->nDateTimePageColor = 1;
    pF->nFixedFeature9 = 1;
    pF->fgOverlayInfoColor = 1;
    pF->fgDAPI_PrintSupport = 0;
    pF->nFixedFeature11 = 0;
    pF->fgBlackCNRed = 0;
    pF->fgImg_EdgeEnhance = 1;
    pF->fgText_EdgeEnhance = 1;
    pF->fgGraph_EdgeEnhance = 1;
    pF->nSeparatePage_Type = 1;
    WalkPass(pFile, pData, kSecondPass, ApplySecondSpecial);
}

// Runs the two table-driven passes, each of which scans the section anew and sets its own fields
// of Feature, so neither undoes the other. The MyTab settings are not included and need their own
// call to CmnDevCap_ReadMyTabSetting.
void CmnDevCap_ReadFeatures(PXPDFILE pFile, PCMNDCDATA pData) {
    if (pData == NULL)
        return;
    CmnDevCap_ReadFeatureSetting(pFile, pData);
    CmnDevCap_ReadFeatureSetting2(pFile, pData);
}

// Reads the MyTab keywords from the same section with a value rule of its own. It stores no
// defaults, so a missing section or one without records leaves the fields as they were.
void CmnDevCap_ReadMyTabSetting(PXPDFILE pFile, PCMNDCDATA pData) {
    if (pData == NULL)
        return;
    PCMNDCFEATURE pF = &pData->Feature;
    // Binds a keyword to the byte it sets and, where there is one, to a second byte that receives
    // the same value. Pointers serve here because these fields are BYTEs, which the INT-wide
    // SetField would overrun.
    struct Permission {
        LPCSTR pszKey;
        BYTE* pby;
        BYTE* pbyCopy;
    };
    Permission permissions[] = {
        {"MyTab_Open", &pF->byMyTab_Open, &pF->byMyTab_Open_Copy},
        {"MyTab_Open_Client", &pF->byMyTab_Open_Client, &pF->byMyTab_Open_Client_Copy},
        {"MyTab_Open_User", &pF->byMyTab_Open_User, &pF->byMyTab_Open_User_Copy},
        {"MyTab_Edit", &pF->byMyTab_Edit, NULL},
        {"MyTab_Edit_Client", &pF->byMyTab_Edit_Client, NULL},
        {"MyTab_Edit_User", &pF->byMyTab_Edit_User, NULL},
    };
    // Runs parallel to permissions, so its size and the loop limit of 6 must change together with
    // the rows. An entry becomes TRUE once its keyword was met, which stops later records from
    // clearing the value.
    BOOL abSeen[6] = {};
    KeyValueWalk walk;
    if (!OpenKeyValueSection(pFile, "FeatureSetting", &walk))
        return;
    for (DWORD i = 0; i < walk.dwCount; i++) {
        CHAR szKey[33], szValue[33];
        ReadKeyValue(pFile, walk, i, szKey, szValue);
        // Records before the match set the byte to 0, so an absent keyword ends as 0. If
        // "MyTab_Edit" is the third record with "only", the first two store 0, the third stores 2
        // and the rest leave it. The copies are written on a match alone.
        for (int p = 0; p < 6; p++) {
            if (XpdKeyEquals(szKey, permissions[p].pszKey)) {
                // "on" gives 1 and "only" gives 2; other text, even "Enable", gives 0. If a
                // keyword occurs twice, the last record wins.
                BYTE by = Is(szValue, "on") ? 1 : Is(szValue, "only") ? 2 : 0;
                *permissions[p].pby = by;
                abSeen[p] = TRUE;
                if (permissions[p].pbyCopy != NULL)
                    *permissions[p].pbyCopy = by;
            } else if (!abSeen[p]) {
                *permissions[p].pby = 0;
            }
        }
        // This flag changes only when its own record is present; unlike the bytes above, it is not
        // cleared by other records.
        if (XpdKeyEquals(szKey, "MyTab_Management"))
            pF->fgMyTab_Management = Is(szValue, "Enable") ? 1 : 0;
    }
}
