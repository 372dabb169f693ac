// Option item lists of the library: their built-in items, the two loaders and the lookup by name.
#include <windows.h>

#include <stddef.h>
#include <string.h>

#include <optionkeys.h>

#include "keywordindex.h"
#include "startup_internal.h"

namespace {

// Built-in items: key, value and the text shown until the description gives one.
using Item = OPTIONKEY;

// Keys printf-formatted from a number: first..last, values from nValue up.
struct Run {
    // Takes a single int through wsprintfA into a 128-byte buffer. "Server%02d" turns 1 into
    // "Server01", while "PerPageList%d" turns 1 into "PerPageList1", so the width in the format is
    // part of the key that section entries must match.
    const char* pszFormat;
    // Both ends are inclusive: 1 to 20 gives twenty rows, see RunCount.
    int nFirst;
    int nLast;
    // Row k gets nValue + (k - nFirst). With first 1 and value 101, "CSE_MachineSetting3" gets 101
    // + 2 = 103.
    LONG nValue;
};

// One row of the table that fixes the layout of the storage pool. The built-in rows come first,
// then the numbered run, then a zeroed record whose empty key marks the end. Readers here find the
// end by that empty key and not by a count, so a list must keep room for it.
struct ListDef {
    // Unused slots stay null, which NameEquals treats as no match. Names in one row share one
    // storage block, so a change made through "CPE_String" is also seen through "CPDE_String".
    const char* apszNames[3]; // the first is the list's own name; the others name the same list
    // Name and index together pick a list: "FrontCover" with 0 holds the values 1 to 3, with 1 the
    // values 4 and 5, each in its own storage.
    UINT nIndex;              // 1 for the second list of a section
    // Distance in bytes from one record to the next. ItemTextUnits must know this size, otherwise
    // the record's text is not written and the loaders return 0.
    DWORD cbRecord;
    // A fixed count includes the ending record and also caps the list: 6 leaves five usable rows,
    // and further built-in items are left out. A count above the built-in items keeps zeroed spare
    // records behind them.
    UINT nRecords; // 0: the built-in items and the ending record
    WORD wIconId;
    // Lets one key table serve several lists: "Text_", "Img_" and "Graph_" before "sRGB" give
    // three different keys. Use an empty string for no prefix, since WriteRecord formats this
    // pointer without a test.
    const char* pszPrefix; // put before every built-in key
    // Points into a constant table and is not copied. Taking fewer items than the table holds is
    // allowed: the two "Nup_NoPoster" lists use the first five of kNup and so stop after "16up".
    const Item* pItems;
    UINT nItems;
    // Rows added behind the built-in items; a null format means there are none.
    Run run;
};

// Expands to two initializers, the pointer and the count, and so fills pItems and nItems together.
// The argument must be a real array whose size is known here; a pointer would give a wrong count.
#define ITEMS(a) a, static_cast<UINT>(sizeof(a) / sizeof(a[0]))
#define NOITEMS nullptr, 0
#define NORUN                                                                                                \
    { nullptr, 0, 0, 0 }
#define ICON OPTLISTITEM_ICONID

constexpr Item kInterimSSC[] = {{"InterimSSCNone", 0, nullptr}};
// The value comes from the table and not from the row: "2x2" is the sixth row but has the value 7.
// The texts are built in here, and a section entry replaces one only when its own text is not
// empty.
constexpr Item kNup[] = {{"2up", 1, TEXT("2up")},   {"4up", 2, TEXT("4up")},   {"6up", 3, TEXT("6up")},
                         {"9up", 4, TEXT("9up")},   {"16up", 5, TEXT("16up")}, {"2x2", 7, TEXT("2 x 2")},
                         {"3x3", 8, TEXT("3 x 3")}, {"4x4", 9, TEXT("4 x 4")}};
// The three direction lists below are cut from this one and keep its numbers: 0 and 1, 2 and 3, 4
// to 7. A value therefore means the same key in the full list and in the partial ones, so change
// them together.
constexpr Item kNupStyle[] = {{"LeftToRight", 0, nullptr},     {"RightToLeft", 1, nullptr},
                              {"TopToBottom", 2, nullptr},     {"BottomToTop", 3, nullptr},
                              {"UpperLeft_Rows", 4, nullptr},  {"UpperLeft_Colum", 5, nullptr},
                              {"UpperRight_Rows", 6, nullptr}, {"UpperRight_Colum", 7, nullptr}};
constexpr Item kNupLR[] = {{"LeftToRight", 0, nullptr}, {"RightToLeft", 1, nullptr}};
constexpr Item kNupTB[] = {{"TopToBottom", 2, nullptr}, {"BottomToTop", 3, nullptr}};
constexpr Item kNupCorner[] = {{"UpperLeft_Rows", 4, nullptr},
                               {"UpperLeft_Colum", 5, nullptr},
                               {"UpperRight_Rows", 6, nullptr},
                               {"UpperRight_Colum", 7, nullptr}};
constexpr Item kBindingEdgeMFP[] = {{"AutoBinding", 14, nullptr},
                                    {"LeftBinding", 15, nullptr},
                                    {"RightBinding", 16, nullptr},
                                    {"TopBinding", 17, nullptr}};
constexpr Item kBorderLine[] = {{"BorderLine_Frame", 1, nullptr}, {"BorderLine_Line", 2, nullptr}};
constexpr Item kBookletPort[] = {{"BookletLeft", 1, nullptr}, {"BookletRight", 2, nullptr}};
// Goes on from the portrait list, which ends at 2, so that the two binding lists have no value in
// common.
constexpr Item kBookletLand[] = {{"BookletTop", 3, nullptr}, {"BookletBottom", 4, nullptr}};
constexpr Item kFrontCover[] = {
    {"Blank_FCover", 1, nullptr}, {"Print_S_FCover", 2, nullptr}, {"Print_D_FCover", 3, nullptr}};
// Second list of the "FrontCover" section. It continues at 4 after the 1 to 3 of the first list,
// so a value tells which of the two it belongs to.
constexpr Item kFrontCoverPJL[] = {{"Blank_FCover_PJL", 4, nullptr}, {"Print_FCover_PJL", 5, nullptr}};
constexpr Item kBackCover[] = {
    {"Blank_BCover", 1, nullptr}, {"Print_S_BCover", 2, nullptr}, {"Print_D_BCover", 3, nullptr}};
constexpr Item kBackCoverPJL[] = {{"Blank_BCover_PJL", 4, nullptr}, {"Print_BCover_PJL", 5, nullptr}};
constexpr Item kSeparatePage[] = {
    {"HeaderEachJob", 1, nullptr}, {"HeaderEachCopy", 2, nullptr}, {"TrailerEachCopy", 3, nullptr}};
constexpr Item kHfePages[] = {{"HFE_AllPages", 0, nullptr}, {"HFE_1stPageOnly", 1, nullptr}};
constexpr Item kHfeColor[] = {{"HFE_Black", 1, nullptr},  {"HFE_Red", 2, nullptr},
                              {"HFE_Green", 3, nullptr},  {"HFE_Blue", 4, nullptr},
                              {"HFE_Yellow", 5, nullptr}, {"HFE_Magenta", 6, nullptr},
                              {"HFE_Cyan", 7, nullptr}};
// Rows are kept in table order, and the value plays no part in it: the item with value 0 stands
// last. Sorting this table by value would change the order of the list.
constexpr Item kOvlPages[] = {{"Ovl_AllPage", 2, nullptr},
                              {"Ovl_FirstPage", 3, nullptr},
                              {"Ovl_EvenPage", 4, nullptr},
                              {"Ovl_OddPage", 5, nullptr},
                              {"Ovl_FirstPageOnly", 0, nullptr}};
constexpr Item kOvlPlacement[] = {{"Ovl_Back", 0, nullptr}, {"Ovl_Front", 1, nullptr}};
constexpr Item kDevOvlSurfaceColor[] = {
    {"DevOvlSurfaceDevSetting", 0, nullptr}, {"DevOvlSurfaceFull", 1, nullptr},
    {"DevOvlSurfaceBlack", 2, nullptr},      {"DevOvlSurfaceRed", 3, nullptr},
    {"DevOvlSurfaceGreen", 4, nullptr},      {"DevOvlSurfaceBlue", 5, nullptr},
    {"DevOvlSurfaceYellow", 6, nullptr},     {"DevOvlSurfaceMagenta", 7, nullptr},
    {"DevOvlSurfaceCyan", 8, nullptr}};
constexpr Item kDevOvlSurfacePlacement[] = {{"DevOvlSurfacePlacement", 0, nullptr},
                                            {"DevOvlSurfaceBack", 1, nullptr},
                                            {"DevOvlSurfaceFront", 2, nullptr}};
constexpr Item kDevOvlBackColor[] = {
    {"DevOvlBackDevSetting", 0, nullptr}, {"DevOvlBackFull", 1, nullptr},    {"DevOvlBackBlack", 2, nullptr},
    {"DevOvlBackRed", 3, nullptr},        {"DevOvlBackGreen", 4, nullptr},   {"DevOvlBackBlue", 5, nullptr},
    {"DevOvlBackYellow", 6, nullptr},     {"DevOvlBackMagenta", 7, nullptr}, {"DevOvlBackCyan", 8, nullptr}};
constexpr Item kDevOvlBackPlacement[] = {
    {"DevOvlBackPlacement", 0, nullptr}, {"DevOvlBackBack", 1, nullptr}, {"DevOvlBackFront", 2, nullptr}};
constexpr Item kDevOvlPages[] = {{"DevOvlAllPage", 0, nullptr}, {"DevOvlFirstPage", 1, nullptr}};
constexpr Item kWmStyle[] = {{"WM_Style_R", 1, nullptr},
                             {"WM_Style_I", 2, nullptr},
                             {"WM_Style_B", 3, nullptr},
                             // Its description entry lands on "WM_Style_B" (a prefix of this key,
                             // listed first), whose own entry follows it: this text stays built in.
                             {"WM_Style_BI", 4, TEXT("Bold Italic")}};
// The numbers have the byte order of a Windows COLORREF, red in the lowest byte: 255 is 0x0000FF,
// 65280 is 0x00FF00 and 16711680 is 0xFF0000. The -1 of the last item lies outside the range of
// such 24-bit colours, so it cannot be mistaken for one.
constexpr Item kWmColor[] = {{"WM_Red", 255, nullptr},          {"WM_Yellow", 65535, nullptr},
                             {"WM_Blue", 16711680, nullptr},    {"WM_Green", 65280, nullptr},
                             {"WM_Magenta", 16711935, nullptr}, {"WM_Cyan", 16776960, nullptr},
                             {"WM_Black", 0, nullptr},          {"WM_ColorSetting", -1, nullptr}};
constexpr Item kWmBox[] = {{"WM_NoBox", 1, nullptr}, {"WM_Circle", 2, nullptr}, {"WM_Square", 3, nullptr}};
constexpr Item kNmeType[] = {{"NME_Type_Stamp", 0, nullptr}, {"NME_Type_WM", 1, nullptr}};
constexpr Item kNmePages[] = {{"NME_PTP_AllPages", 0, nullptr}, {"NME_PTP_1stPageOnly", 1, nullptr}};
constexpr Item kNmeColor[] = {
    {"NME_Color_Black", 0, nullptr}, {"NME_Color_Red", 1, nullptr}, {"NME_Color_Blue", 2, nullptr}};
// Row order and values differ on purpose of the table: the rows carry 0, 3, 1, 4, 2. Code that
// needs a format must use the record's value and not its position.
constexpr Item kDateFormat[] = {{"DateFormat_YYMMDD", 0, nullptr},
                                {"DateFormat_DDMYYYY", 3, nullptr},
                                {"DateFormat_MDDYYYY", 1, nullptr},
                                {"DateFormat_DDMMYY", 4, nullptr},
                                {"DateFormat_MMDDYY", 2, nullptr}};
constexpr Item kTimeFormat[] = {{"TimeFormat_HMMI", 1, nullptr}, {"TimeFormat_HHMM", 2, nullptr}};
constexpr Item kDpeDtPages[] = {{"DPE_DateTimeAllPages", 1, nullptr},
                                {"DPE_DateTime1stPageOnly", 2, nullptr}};
constexpr Item kDpeDtColor[] = {{"DPE_DateTimeBlack", 1, nullptr},  {"DPE_DateTimeRed", 2, nullptr},
                                {"DPE_DateTimeGreen", 3, nullptr},  {"DPE_DateTimeBlue", 4, nullptr},
                                {"DPE_DateTimeYellow", 5, nullptr}, {"DPE_DateTimeMagenta", 6, nullptr},
                                {"DPE_DateTimeCyan", 7, nullptr}};
constexpr Item kDpeDtPosition[] = {{"DPE_DateTimeTopLeft", 1, nullptr},
                                   {"DPE_DateTimeTop", 2, nullptr},
                                   {"DPE_DateTimeTopRight", 3, TEXT("Top Right")},
                                   {"DPE_DateTimeLeft", 4, nullptr},
                                   {"DPE_DateTimeCenter", 5, nullptr},
                                   {"DPE_DateTimeRight", 6, nullptr},
                                   {"DPE_DateTimeBottomLeft", 7, nullptr},
                                   {"DPE_DateTimeBottom", 8, nullptr},
                                   {"DPE_DateTimeBottomRight", 9, TEXT("Bottom Right")}};
constexpr Item kDpePnCover[] = {{"DPE_PageNumPrintFBCover", 1, nullptr},
                                {"DPE_PageNumPrintBCover", 2, nullptr}};
constexpr Item kDpePnSkip[] = {{"DPE_PageNumSkipNoPages", 0, nullptr},
                               {"DPE_PageNumSkip1st", 1, nullptr},
                               {"DPE_PageNumSkip1stLast", 2, nullptr}};
constexpr Item kDpePnColor[] = {{"DPE_PageNumBlack", 1, nullptr},  {"DPE_PageNumRed", 2, nullptr},
                                {"DPE_PageNumGreen", 3, nullptr},  {"DPE_PageNumBlue", 4, nullptr},
                                {"DPE_PageNumYellow", 5, nullptr}, {"DPE_PageNumMagenta", 6, nullptr},
                                {"DPE_PageNumCyan", 7, nullptr}};
constexpr Item kDpePnPosition[] = {{"DPE_PageNumTopLeft", 1, nullptr},
                                   {"DPE_PageNumTop", 2, nullptr},
                                   {"DPE_PageNumTopRight", 3, TEXT("Top Right")},
                                   {"DPE_PageNumLeft", 4, nullptr},
                                   {"DPE_PageNumCenter", 5, nullptr},
                                   {"DPE_PageNumRight", 6, nullptr},
                                   {"DPE_PageNumBottomLeft", 7, nullptr},
                                   {"DPE_PageNumBottom", 8, nullptr},
                                   {"DPE_PageNumBottomRight", 9, TEXT("Bottom Right")}};
constexpr Item kDpePnFormat[] = {{"DPE_PN_PageNum_Pn", 0, nullptr},
                                 {"DPE_PN_PageNum_n_n", 1, nullptr},
                                 {"DPE_PN_PageNum_n", 2, nullptr},
                                 {"DPE_PN_PageNum_-n-", 3, nullptr},
                                 {"DPE_PN_PageNum_n-n", 4, nullptr}};
constexpr Item kDpeNumDensity[] = {{"DPE_NumDensityg_Dark", 0, nullptr},
                                   {"DPE_NumDensity_Normal", 1, nullptr},
                                   {"DPE_NumDensity_Light", 2, nullptr}};
constexpr Item kDpeNumTextSize[] = {{"DPE_NumberingTextSizeL", 0, nullptr},
                                    {"DPE_NumberingTextSizeN", 1, nullptr},
                                    {"DPE_NumberingTextSizeS", 2, nullptr}};
// These values end at 141, below the 256 to 265 that the numbered run of the same list adds, so
// built-in and numbered rows stay apart.
constexpr Item kColAdjRGBProf[] = {
    {"ColAdj_DeviceRGB", 0, nullptr},       {"ColAdj_sRGB", 1, nullptr},
    {"ColAdj_AppleRGB", 129, nullptr},      {"ColAdj_AdobeRGB1998", 128, nullptr},
    {"ColAdj_ColorMatchRGB", 131, nullptr}, {"ColAdj_BlueAdjust", 141, nullptr}};
constexpr Item kColAdjDest[] = {{"ColAdj_DestAuto", 0, nullptr}};
// Uses 0 to 5; the run of this list starts at 128 and ends at 137, which leaves the numbers
// between free of rows.
constexpr Item kColAdjSimu[] = {
    {"ColAdj_Simu_None", 0, nullptr},      {"ColAdj_Simu_SWOP", 1, nullptr},
    {"ColAdj_Simu_Euroscale", 2, nullptr}, {"ColAdj_Simu_CommercialPress", 3, nullptr},
    {"ColAdj_Simu_TOYO", 4, nullptr},      {"ColAdj_Simu_DIC", 5, nullptr}};
constexpr Item kColAdjCMYKGray[] = {{"ColAdj_Simu_4Color", 0, nullptr},
                                    {"ColAdj_Simu_BandG", 1, nullptr},
                                    {"ColAdj_Simu_BlackOnly", 2, nullptr}};
constexpr Item kEachObject[] = {
    {"CM_ObjectText", 0, nullptr}, {"CM_ObjectPhoto", 1, nullptr}, {"CM_ObjectFigure", 2, nullptr}};
constexpr Item kMatchType[] = {{"CM_TypeAuto", 0, nullptr},
                               {"CM_TypeVivid", 1, nullptr},
                               {"CM_TypePhoto", 2, nullptr},
                               {"CM_TypeColor", 3, nullptr}};
constexpr Item kScreen[] = {{"OT_ScreenAuto", 0, nullptr},
                            {"OT_ScreenGrad", 1, nullptr},
                            {"OT_ScreenReso", 2, nullptr},
                            {"OT_ScreenHiReso", 3, nullptr}};
constexpr Item kSmoothing[] = {{"OT_SmoothAuto", 0, nullptr},
                               {"OT_Smooth_OFF", 1, nullptr},
                               {"OT_SmoothDark", 2, nullptr},
                               {"OT_SmoothMedium", 3, nullptr},
                               {"OT_SmoothLight", 4, nullptr}};
constexpr Item kMatchBalance[] = {
    {"Each_MB_Auto", 1, nullptr}, {"Each_MB_Text", 2, nullptr}, {"Each_MB_Photo", 3, nullptr}};
constexpr Item kScreenSmooth[] = {
    {"Each_SS_Auto", 1, nullptr}, {"Each_SS_Text", 2, nullptr}, {"Each_SS_Photo", 3, nullptr}};
constexpr Item kTwoColors[] = {{"BlackRed", 0, nullptr},     {"BlackGreen", 1, nullptr},
                               {"BlackBlue", 2, nullptr},    {"BlackCyan", 3, nullptr},
                               {"BlackMagenta", 4, nullptr}, {"BlackYellow", 5, nullptr}};
// Second list of the "TwoColors" section; its 6 follows the 0 to 5 of the first.
constexpr Item kTwoColorsCN[] = {{"BlackCNRed", 6, nullptr}};
constexpr Item kPattern[] = {{"Pattern_Fine", 0, nullptr}, {"Pattern_Coarse", 1, nullptr}};
constexpr Item kImageCompression[] = {{"Comp_DeltaRow", 3, nullptr}, {"Comp_JPEG", 4, nullptr}};
constexpr Item kLumeridge[] = {{"WebConnection", 0, nullptr}};

// Copy-protect lists.
constexpr Item kCpeTextSize[] = {{"CPE_TextSize_Small", 0, nullptr},
                                 {"CPE_TextSize_Normal", 1, nullptr},
                                 {"CPE_TextSize_Large", 3, nullptr}};
constexpr Item kCpeTextAngle[] = {
    {"CPE_TextAngle_P45", 0, nullptr}, {"CPE_TextAngle_0", 1, nullptr}, {"CPE_TextAngle_M45", 2, nullptr}};
constexpr Item kCpeEffect[] = {{"CPE_CP_EmbossText", 0, nullptr}, {"CPE_CP_EmbossBackground", 1, nullptr}};
constexpr Item kCpePlacement[] = {{"CPE_CP_Front", 0, nullptr}, {"CPE_CP_Back", 1, nullptr}};
// The numbers skip from 1 to 6 because they agree with the seven-colour tables above, such as
// kDpeDtColor, where black is 1, magenta 6 and cyan 7.
constexpr Item kCpeColor[] = {
    {"CPE_CP_Black", 1, nullptr}, {"CPE_CP_Magenta", 6, nullptr}, {"CPE_CP_Cyan", 7, nullptr}};
constexpr Item kCpeSsPlacement[] = {{"CPE_SS_Front", 0, nullptr}, {"CPE_SS_Back", 1, nullptr}};
constexpr Item kCpeSsColor[] = {
    {"CPE_SS_Black", 1, nullptr}, {"CPE_SS_Magenta", 6, nullptr}, {"CPE_SS_Cyan", 7, nullptr}};
// Eight items, followed in both lists that use them by eight numbered rows with the values 101 to
// 108. Together with the ending record that fills the 17 records given there exactly, so one more
// item here would push out the last numbered row.
constexpr Item kCseString[] = {{"CSE_InvalidCopy", 1, nullptr},  {"CSE_COPY", 2, nullptr},
                               {"CSE_Invalid", 3, nullptr},      {"CSE_InternalUse", 4, nullptr},
                               {"CSE_Confidential", 5, nullptr}, {"CSE_DRAFT", 6, nullptr},
                               {"CSE_TopSecret", 7, nullptr},    {"CSE_IllegalCopy", 8, nullptr}};
// The step from 1 to 3 is part of the values; do not derive them from the row number.
constexpr Item kCseTextSize[] = {{"CSE_TextSize_Small", 0, nullptr},
                                 {"CSE_TextSize_Normal", 1, nullptr},
                                 {"CSE_TextSize_Large", 3, nullptr}};
constexpr Item kCseTextAngle[] = {
    {"CSE_TextAngle_P45", 0, nullptr}, {"CSE_TextAngle_0", 1, nullptr}, {"CSE_TextAngle_M45", 2, nullptr}};
constexpr Item kCseColor[] = {
    {"CSE_CP_Black", 1, nullptr}, {"CSE_CP_Magenta", 6, nullptr}, {"CSE_CP_Cyan", 7, nullptr}};
constexpr Item kCsePlacement[] = {{"CSE_CP_Front", 0, nullptr}, {"CSE_CP_Back", 1, nullptr}};
constexpr Item kCseEffect[] = {{"CSE_CP_EmbossText", 0, nullptr}, {"CSE_CP_EmbossBackground", 1, nullptr}};

// Lists built by key rules: the position-valued lists and the short RGB lists (the built-in items of the
// others are the option key tables).
constexpr Item kDestinationProf[] = {{"Dest_Auto", 0, nullptr}};
// Here the value equals the row position, counted from 0. An item added in the middle must shift
// the numbers after it to keep that.
constexpr Item kSimuCMYKGray[] = {
    {"Simu_4Color", 0, nullptr}, {"Simu_BandG", 1, nullptr}, {"Simu_BlackOnly", 2, nullptr}};
// Shared by the text, image and graphics lists, which put their own prefix before it, so the first
// key becomes "Text_DeviceRGB" in one and "Img_DeviceRGB" in another. Three items plus the ending
// record match the 4 records given there.
constexpr Item kRGBShort[] = {
    {"DeviceRGB", 0, nullptr}, {"sRGB", 1, nullptr}, {"RGBProf_SameAs", 2, nullptr}};

// The position in this table is the list's number: FindList returns it, and it indexes both kLists
// and s_apList. It also sets the order of the blocks in the pool. Lists with equal rows but
// different names, such as "HFE_SelectDevSetting" and its "_Copy", get separate storage, so
// loading texts into one leaves the other as it was. A name and index pair should occur once,
// because the scan in FindList stops at the first.
constexpr ListDef kLists[] = {
    {{"ServerSetting"}, 0, 145, 0, ICON, "", NOITEMS, {"Server%02d", 1, 20, 1}},
    {{"InterimSSC"}, 0, 144, 0, ICON, "", ITEMS(kInterimSSC), NORUN},
    {{"Nup"}, 0, 146, 0, ICON, "", ITEMS(kNup), NORUN},
    {{"Nup_Poster"}, 0, 146, 0, ICON, "", ITEMS(kNup), NORUN},
    {{"Nup_NoPoster1"}, 0, 146, 6, ICON, "", kNup, 5, NORUN},
    {{"Nup_NoPoster2"}, 0, 146, 6, ICON, "", kNup, 5, NORUN},
    {{"NupStyle"}, 0, 144, 0, ICON, "", ITEMS(kNupStyle), NORUN},
    {{"NupDirection_LR"}, 0, 144, 0, ICON, "", ITEMS(kNupLR), NORUN},
    {{"NupDirection_TB"}, 0, 144, 0, ICON, "", ITEMS(kNupTB), NORUN},
    {{"NupDirection_Corner"}, 0, 144, 0, ICON, "", ITEMS(kNupCorner), NORUN},
    {{"BindingEdge_MFP"}, 0, 144, 0, ICON, "", ITEMS(kBindingEdgeMFP), NORUN},
    {{"BorderLine"}, 0, 144, 0, ICON, "", ITEMS(kBorderLine), NORUN},
    {{"BookletBinding_Port"}, 0, 144, 0, ICON, "", ITEMS(kBookletPort), NORUN},
    {{"BookletBinding_Land"}, 0, 144, 0, ICON, "", ITEMS(kBookletLand), NORUN},
    {{"FrontCover"}, 0, 144, 0, ICON, "", ITEMS(kFrontCover), NORUN},
    {{"FrontCover"}, 1, 144, 0, ICON, "", ITEMS(kFrontCoverPJL), NORUN},
    {{"BackCover"}, 0, 144, 0, ICON, "", ITEMS(kBackCover), NORUN},
    {{"BackCover"}, 1, 144, 0, ICON, "", ITEMS(kBackCoverPJL), NORUN},
    {{"SeparatePage"}, 0, 144, 0, ICON, "", ITEMS(kSeparatePage), NORUN},
    {{"PerPageSetting"}, 0, 144, 0, OPTLISTITEM_ICONID_PERPAGE, "", NOITEMS, {"PerPageList%d", 1, 10, 1}},
    {{"HFE_SelectDevSetting"}, 0, 145, 0, ICON, "", NOITEMS, {"HFE_DevSetting%02d", 1, 20, 1}},
    {{"HFE_SelectDevSetting_Copy"}, 0, 145, 0, ICON, "", NOITEMS, {"HFE_DevSetting%02d", 1, 20, 1}},
    {{"HFE_PagetoPrint"}, 0, 144, 0, ICON, "", ITEMS(kHfePages), NORUN},
    {{"HFE_TextColor"}, 0, 144, 0, ICON, "", ITEMS(kHfeColor), NORUN},
    {{"HFE_HeaderPosition"}, 0, 144, 0, ICON, "", ITEMS(kHeaderPositionKeys), NORUN},
    {{"HFE_FooterPosition"}, 0, 144, 0, ICON, "", ITEMS(kFooterPositionKeys), NORUN},
    {{"Ovl_Pages"}, 0, 144, 0, ICON, "", ITEMS(kOvlPages), NORUN},
    {{"Ovl_Placement"}, 0, 144, 0, ICON, "", ITEMS(kOvlPlacement), NORUN},
    {{"DevOvlSurfaceSelName"}, 0, 144, 0, ICON, "", NOITEMS, {"DevOvlDevSetting%02d", 1, 100, 1}},
    {{"DevOvlSurfaceSelName"}, 1, 144, 0, ICON, "", NOITEMS, {"DevOvlDevSetting%02d", 1, 100, 1}},
    {{"DevOvlSurfaceSelColor"}, 0, 144, 0, ICON, "", ITEMS(kDevOvlSurfaceColor), NORUN},
    {{"DevOvlSurfaceSelPlacement"}, 0, 144, 0, ICON, "", ITEMS(kDevOvlSurfacePlacement), NORUN},
    {{"DevOvlBackSelColor"}, 0, 144, 0, ICON, "", ITEMS(kDevOvlBackColor), NORUN},
    {{"DevOvlBackSelPlacement"}, 0, 144, 0, ICON, "", ITEMS(kDevOvlBackPlacement), NORUN},
    {{"DevOvlPages"}, 0, 144, 0, ICON, "", ITEMS(kDevOvlPages), NORUN},
    {{"WM_Style"}, 0, 144, 0, ICON, "", ITEMS(kWmStyle), NORUN},
    {{"WM_Color"}, 0, 144, 0, ICON, "", ITEMS(kWmColor), NORUN},
    {{"WM_Box"}, 0, 144, 0, ICON, "", ITEMS(kWmBox), NORUN},
    {{"NME_Type"}, 0, 144, 0, ICON, "", ITEMS(kNmeType), NORUN},
    {{"NME_PagetoPrint"}, 0, 144, 0, ICON, "", ITEMS(kNmePages), NORUN},
    {{"NME_Color"}, 0, 144, 0, ICON, "", ITEMS(kNmeColor), NORUN},
    {{"DateFormat"}, 0, 144, 0, ICON, "", ITEMS(kDateFormat), NORUN},
    {{"TimeFormat"}, 0, 144, 0, ICON, "", ITEMS(kTimeFormat), NORUN},
    {{"DPE_DateTimePagetoPrint"}, 0, 144, 0, ICON, "", ITEMS(kDpeDtPages), NORUN},
    {{"DPE_DateTimeColor"}, 0, 144, 0, ICON, "", ITEMS(kDpeDtColor), NORUN},
    {{"DPE_DateTimePosition"}, 0, 144, 0, ICON, "", ITEMS(kDpeDtPosition), NORUN},
    {{"DPE_PageNumPrintCover"}, 0, 144, 0, ICON, "", ITEMS(kDpePnCover), NORUN},
    {{"DPE_PageNumSkipPages"}, 0, 144, 0, ICON, "", ITEMS(kDpePnSkip), NORUN},
    {{"DPE_PageNumColor"}, 0, 144, 0, ICON, "", ITEMS(kDpePnColor), NORUN},
    {{"DPE_PageNumPosition"}, 0, 144, 0, ICON, "", ITEMS(kDpePnPosition), NORUN},
    {{"DPE_PN_PageNumFormat"}, 0, 144, 0, ICON, "", ITEMS(kDpePnFormat), NORUN},
    {{"DPE_NumberingDensity"}, 0, 144, 0, ICON, "", ITEMS(kDpeNumDensity), NORUN},
    {{"DPE_NumberingTextSize"}, 0, 144, 0, ICON, "", ITEMS(kDpeNumTextSize), NORUN},
    {{"ColAdj_RGBProf"}, 0, 241, 0, ICON, "", ITEMS(kColAdjRGBProf), {"ColAdj_RGBProf_DL%02d", 1, 10, 256}},
    {{"ColAdj_DestinationProf"},
     0,
     241,
     0,
     ICON,
     "",
     ITEMS(kColAdjDest),
     {"ColAdj_DestProf_DL%02d", 1, 10, 128}},
    {{"ColAdj_SimulationProf"},
     0,
     241,
     0,
     ICON,
     "",
     ITEMS(kColAdjSimu),
     {"ColAdj_SimuProf_DL%02d", 1, 10, 128}},
    {{"ColAdj_Simu_CMYKGray"}, 0, 144, 0, ICON, "", ITEMS(kColAdjCMYKGray), NORUN},
    {{"ColAdj_EachObject"}, 0, 144, 0, ICON, "", ITEMS(kEachObject), NORUN},
    {{"ColAdj_ColorMatchType"}, 0, 144, 0, ICON, "", ITEMS(kMatchType), NORUN},
    {{"ColAdj_Screen"}, 0, 144, 0, ICON, "", ITEMS(kScreen), NORUN},
    {{"ColAdj_Smoothing"}, 0, 144, 0, ICON, "", ITEMS(kSmoothing), NORUN},
    {{"ColAdj_MatchBalance"}, 0, 144, 0, ICON, "", ITEMS(kMatchBalance), NORUN},
    {{"ColAdj_ScreenSmooth"}, 0, 144, 0, ICON, "", ITEMS(kScreenSmooth), NORUN},
    {{"TwoColors"}, 0, 144, 0, ICON, "", ITEMS(kTwoColors), NORUN},
    {{"TwoColors"}, 1, 144, 0, ICON, "", ITEMS(kTwoColorsCN), NORUN},
    {{"Pattern"}, 0, 144, 0, ICON, "", ITEMS(kPattern), NORUN},
    {{"EdgeType_op"}, 0, 144, 0, ICON, "", ITEMS(kEdgeTypeKeys), NORUN},
    {{"ImageCompression"}, 0, 144, 0, ICON, "", ITEMS(kImageCompression), NORUN},
    {{"FontDownload"}, 0, 144, 0, ICON, "", ITEMS(kFontDownloadKeys), NORUN},
    {{"Lumeridge"}, 0, 144, 0, ICON, "", ITEMS(kLumeridge), NORUN},
    // Copy protection: each list answers to the sections of both dialog kinds.
    {{"CPE_String", "CPDE_String", "CPE_StringTYPE3_op"},
     0,
     146,
     17,
     ICON,
     "",
     ITEMS(kStampStringKeys),
     NORUN},
    {{"CPE_String_Copy"}, 0, 146, 17, ICON, "", ITEMS(kStampStringKeys), NORUN},
    {{"CPE_TextSize", "CPDE_TextSize"}, 0, 144, 0, ICON, "", ITEMS(kCpeTextSize), NORUN},
    {{"CPE_TextAngle", "CPDE_TextAngle"}, 0, 144, 0, ICON, "", ITEMS(kCpeTextAngle), NORUN},
    {{"CPE_CP_Effect", "CPDE_Effect"}, 0, 144, 0, ICON, "", ITEMS(kCpeEffect), NORUN},
    {{"CPE_CP_Placement", "CPDE_Placement"}, 0, 144, 0, ICON, "", ITEMS(kCpePlacement), NORUN},
    {{"CPE_CP_Pattern", "CPDE_Pattern"}, 0, 146, 0, ICON, "", NOITEMS, {"CPE_CP_Pattern%d", 1, 8, 1}},
    {{"CPE_CP_Color", "CPDE_Color"}, 0, 144, 0, ICON, "", ITEMS(kCpeColor), NORUN},
    {{"CPE_SS_Placement"}, 0, 144, 0, ICON, "", ITEMS(kCpeSsPlacement), NORUN},
    {{"CPE_SS_Color"}, 0, 144, 0, ICON, "", ITEMS(kCpeSsColor), NORUN},
    {{"CopyProtect_op"}, 0, 144, 0, ICON, "", ITEMS(kCopyProtectOpKeys), NORUN},
    {{"CSE_String"}, 0, 146, 17, ICON, "", ITEMS(kCseString), {"CSE_MachineSetting%d", 1, 8, 101}},
    {{"CSE_String_Copy"}, 0, 146, 17, ICON, "", ITEMS(kCseString), {"CSE_MachineSetting%d", 1, 8, 101}},
    {{"CSE_TextSize"}, 0, 144, 0, ICON, "", ITEMS(kCseTextSize), NORUN},
    {{"CSE_TextAngle"}, 0, 144, 0, ICON, "", ITEMS(kCseTextAngle), NORUN},
    {{"CSE_CP_Color"}, 0, 144, 0, ICON, "", ITEMS(kCseColor), NORUN},
    {{"CSE_CP_Placement"}, 0, 144, 0, ICON, "", ITEMS(kCsePlacement), NORUN},
    {{"CSE_CP_Pattern"}, 0, 146, 0, ICON, "", NOITEMS, {"CSE_CP_Pattern%d", 1, 8, 1}},
    {{"CSE_CP_Effect"}, 0, 144, 0, ICON, "", ITEMS(kCseEffect), NORUN},
    // Key-map lists: the record counts leave room for their maximum items.
    {{"Overlay_Switch"}, 0, 144, 6, ICON, "", ITEMS(kOverlaySwitchKeys), NORUN},
    {{"PrintWithBlack_op"}, 0, 144, 4, ICON, "", ITEMS(kPrintWithBlackKeys), NORUN},
    {{"BlackOverPrint_op"}, 0, 144, 3, ICON, "", ITEMS(kBlackOverPrintKeys), NORUN},
    {{"ChkBlankRatio_op"}, 0, 144, 3, ICON, "", ITEMS(kChkBlankRatioKeys), NORUN},
    {{"BindingEdge_PRN_Portrait"}, 0, 144, 5, ICON, "", NOITEMS, NORUN},
    {{"BindingEdge_PRN_Landscape"}, 0, 144, 5, ICON, "", NOITEMS, NORUN},
    {{"ColAdj_PureBlack"}, 0, 144, 4, ICON, "", ITEMS(kPureBlackKeys), NORUN},
    {{"SimulationProf"}, 0, 144, 8, ICON, "", ITEMS(kSimulationProfKeys), NORUN},
    // Position-valued lists.
    {{"RGBProf"}, 0, 144, 4, ICON, "", kRGBProfKeys, kRGBProfCommonCount, NORUN},
    {{"DestinationProf"}, 0, 144, 2, ICON, "", ITEMS(kDestinationProf), NORUN},
    {{"Simu_CMYKGray"}, 0, 144, 4, ICON, "", ITEMS(kSimuCMYKGray), NORUN},
    // Colour matching by object kind.
    {{"Text_RGBProf"}, 0, 144, 4, ICON, "Text_", ITEMS(kRGBShort), NORUN},
    {{"Text_RGBProf"}, 1, 144, 18, ICON, "Text_", ITEMS(kRGBProfKeys), NORUN},
    {{"Text_RGBColorMatch"}, 0, 144, 6, ICON, "Text_", ITEMS(kColorMatchKeys), NORUN},
    {{"Text_RGBGray"}, 0, 144, 5, ICON, "Text_", ITEMS(kGrayKeys), NORUN},
    {{"Text_Halftone"}, 0, 144, 5, ICON, "Text_", ITEMS(kHalftoneKeys), NORUN},
    {{"Img_RGBProf"}, 0, 144, 4, ICON, "Img_", ITEMS(kRGBShort), NORUN},
    {{"Img_RGBProf"}, 1, 144, 18, ICON, "Img_", ITEMS(kRGBProfKeys), NORUN},
    {{"Img_RGBColorMatch"}, 0, 144, 6, ICON, "Img_", ITEMS(kColorMatchKeys), NORUN},
    {{"Img_RGBGray"}, 0, 144, 5, ICON, "Img_", ITEMS(kGrayKeys), NORUN},
    {{"Img_Halftone"}, 0, 144, 5, ICON, "Img_", ITEMS(kHalftoneKeys), NORUN},
    {{"Graph_RGBProf"}, 0, 144, 4, ICON, "Graph_", ITEMS(kRGBShort), NORUN},
    {{"Graph_RGBProf"}, 1, 144, 18, ICON, "Graph_", ITEMS(kRGBProfKeys), NORUN},
    {{"Graph_RGBColorMatch"}, 0, 144, 6, ICON, "Graph_", ITEMS(kColorMatchKeys), NORUN},
    {{"Graph_RGBGray"}, 0, 144, 5, ICON, "Graph_", ITEMS(kGrayKeys), NORUN},
    {{"Graph_Halftone"}, 0, 144, 7, ICON, "Graph_", ITEMS(kGraphHalftoneKeys), NORUN},
    {{"ColorSetting"}, 0, 144, 10, ICON, "", kColorSettingKeys, kColorSettingBuiltinCount, NORUN},
    {{"Text_Destination"}, 0, 144, 3, ICON, "Text_", ITEMS(kDestinationKeys), NORUN},
    {{"Img_Destination"}, 0, 144, 3, ICON, "Img_", ITEMS(kDestinationKeys), NORUN},
    {{"Graph_Destination"}, 0, 144, 3, ICON, "Graph_", ITEMS(kDestinationKeys), NORUN},
};

constexpr UINT kListCount = sizeof(kLists) / sizeof(kLists[0]);

// The test on the format is needed because an unused run is all zeros, and 0 - 0 + 1 would count
// one row that does not exist.
constexpr UINT RunCount(const Run& r) {
    return r.pszFormat != nullptr ? static_cast<UINT>(r.nLast - r.nFirst + 1) : 0;
}
// Size of a list in records, with the ending one. "ColAdj_RGBProf" has no fixed count, so it gets
// 6 items + 10 numbered rows + 1 = 17 records. PoolBytes, ResetOptionLists and OptionListStorage
// all use this function, which keeps the reserved space, the layout and the reported capacity in
// step.
constexpr UINT RecordsOf(const ListDef& d) {
    return d.nRecords != 0 ? d.nRecords : d.nItems + RunCount(d.run) + 1;
}
// Adds up the lists at compile time, so a new table row enlarges the pool by itself.
// "ServerSetting", for example, takes 21 records of 145 bytes = 3045 bytes.
constexpr size_t PoolBytes() {
    size_t cb = 0;
    for (const ListDef& d : kLists)
        cb += RecordsOf(d) * d.cbRecord;
    return cb;
}

// The blocks lie back to back without padding. After an odd size such as the 3045 bytes of the
// first list, the next one starts at an odd offset, so records and their wide text may be
// unaligned. That is why this code reads and writes them with memcpy and memset.
BYTE s_abPool[PoolBytes()];
// Start of each list in the pool, null until ResetOptionLists has run. OptionListStorage takes the
// null as the sign to build the pool.
LPBYTE s_apList[kListCount];

// Ignores case. A null on either side gives FALSE, so an unused name slot cannot match, not even a
// null name.
BOOL NameEquals(LPCSTR a, LPCSTR b) {
    return a != nullptr && b != nullptr && lstrcmpiA(a, b) == 0;
}

// Text of an entry into a record's text field (which may lie unaligned), cut and terminated.
void SetRecordText(LPBYTE pRecord, DWORD cbRecord, LPCWSTR pszText) {
    UINT cch = ItemTextUnits(cbRecord);
    // A size unknown to ItemTextUnits has no text field here, and the record is left unchanged.
    if (cch == 0)
        return;
    UINT n = static_cast<UINT>(lstrlenW(pszText));
    // One unit is kept for the terminator. With 48 units a text of 60 characters is cut to 47, and
    // one of 47 fits whole.
    if (n >= cch)
        n = cch - 1;
    memcpy(pRecord + 48, pszText, n * sizeof(WCHAR));
    // Clears just one unit after the text. What an earlier, longer text left behind that stays in
    // the record, so compare these fields as strings and not as whole memory blocks.
    memset(pRecord + 48 + n * sizeof(WCHAR), 0, sizeof(WCHAR));
}

// Fills the first 48 bytes of a record and, when a text is given, the text behind them. With a
// null text the old text stays, so both callers clear the whole list first. Bytes after the text
// field are not set here; flags there are the caller's task.
void WriteRecord(LPBYTE pRecord, DWORD cbRecord, LPCSTR pszPrefix, LPCSTR pszKey, LONG nValue, WORD wIcon,
                 LPCWSTR pszText) {
    // The head is built in an aligned local and then copied, because the record in the pool may be
    // unaligned.
    OPTLISTITEM head = {};
    head.cbSize = cbRecord;
    CHAR szKey[128];
    // Two parts of at most 60 characters and the terminator need 121 bytes, which fits the
    // 128-byte buffer whatever the lengths of prefix and key.
    wsprintfA(szKey, "%.60s%.60s", pszPrefix, pszKey);
    // Cuts the joined key to the field and terminates it. Keys that differ only beyond that length
    // would become equal and could not be told apart by the lookup.
    lstrcpynA(head.szKey, szKey, sizeof(head.szKey));
    head.nId = nValue;
    head.wIconId = wIcon;
    // Copies 48 bytes and not the size of the structure, because the text starts at offset 48 and
    // is written separately according to the record size.
    memcpy(pRecord, &head, 48);
    if (pszText != nullptr)
        SetRecordText(pRecord, cbRecord, pszText);
}

// The record of the same key when the list has one, else the first record whose key matches over the
// shorter of the two (so "DevOvlDevSetting100" reaches its own record, not "DevOvlDevSetting10"); null when
// none matches.
LPBYTE FindMatchingRecord(LPBYTE pList, DWORD cbRecord, LPCSTR pszKey) {
    LPBYTE pFirst = nullptr;
    // There is no count: the loop ends at the record with an empty key. A list without that record
    // would be read past its end.
    for (LPBYTE p = pList;; p += cbRecord) {
        // One byte longer than the 32-byte key field and zeroed, so a key that fills the field is
        // still terminated.
        CHAR szItemKey[33] = {};
        memcpy(szItemKey, p + 4, 32);
        if (szItemKey[0] == 0)
            return pFirst;
        if (lstrcmpiA(szItemKey, pszKey) == 0)
            return p;
        // Only the first partial match is kept, and the search goes on, since an exact match
        // further down takes precedence over it.
        if (pFirst == nullptr && KeyMatchPrefix(szItemKey, pszKey))
            pFirst = p;
    }
}

// Passed through the section walk to ApplyText. The list is borrowed, and the context lives on the
// loader's stack for the length of the walk.
struct TextsContext {
    LPBYTE pList;
    DWORD cbRecord;
};

// Sets the text of the row that belongs to one section entry. An entry without a matching row or
// with an empty text changes nothing, so the row keeps the text it had. The result is TRUE in
// those cases too, and rows are neither added, removed nor moved.
BOOL ApplyText(const STARTUPENTRY* pEntry, UINT, LPVOID pContext) {
    const TextsContext* pCtx = static_cast<const TextsContext*>(pContext);
    LPBYTE p = FindMatchingRecord(pCtx->pList, pCtx->cbRecord, pEntry->szKey);
    if (p != nullptr && pEntry->szText[0] != 0)
        SetRecordText(p, pCtx->cbRecord, pEntry->szText);
    return TRUE;
}

// Adds a second buffer to the data of a text load. pWork collects the matched rows in section
// order, and nMatched is both their count and the next free place in it.
struct OrderedContext {
    LPBYTE pList;
    DWORD cbRecord;
    LPBYTE pWork;
    UINT nMatched;
};

// Copies the matched row to the work buffer, so the order of calls becomes the order of the list.
// There is no check of the buffer's end here: the caller must allow no more entries than pWork has
// rows for. Entries without a matching row take no place and leave no gap.
BOOL AppendOrdered(const STARTUPENTRY* pEntry, UINT, LPVOID pContext) {
    OrderedContext* pCtx = static_cast<OrderedContext*>(pContext);
    LPBYTE p = FindMatchingRecord(pCtx->pList, pCtx->cbRecord, pEntry->szKey);
    if (p == nullptr)
        return TRUE;
    // The text must go into the list's own row before the copy, since the copy is what ends up in
    // the finished list.
    if (pEntry->szText[0] != 0)
        SetRecordText(p, pCtx->cbRecord, pEntry->szText);
    // The source row stays in the list, so a key that occurs twice in the section produces two
    // rows and is counted twice.
    memcpy(pCtx->pWork + pCtx->nMatched * pCtx->cbRecord, p, pCtx->cbRecord);
    pCtx->nMatched++;
    return TRUE;
}

} // namespace

// Number of wide characters in the text field, terminator included, for a given record size; 0
// means the size is not known, which the loaders use as their check. The field starts at offset
// 48: 144 - 48 = 96 bytes give 48 units. The case labels must stay different, so a structure whose
// size comes to equal another label will not compile.
UINT ItemTextUnits(DWORD cbRecord) {
    switch (cbRecord) {
    case 144:
    // The 145th byte lies behind the text and does not count towards it.
    case 145:
        return 48;
    case 146:
        // 49 units take up all 98 bytes from offset 48, so they also cover bytes 144 and 145,
        // where MarkStampListRows puts its flag. A text of 48 or more characters overwrites that
        // flag, which is why the marking has to come after a load.
        return 49;
    case 241:
        // 96 units are 192 bytes and end at offset 240, which leaves the last byte of the record
        // outside the text.
        return 96;
    case sizeof(CMNDCCMDOPTION):
    case sizeof(CMNDCFINISHOPTION):
        return 32;
    case sizeof(CMNDCLONGOPTION):
        return 48;
    default:
        return 0;
    }
}

// Puts the lists back to their built-in rows and drops loaded texts, loaded order and the
// driver-side variants. The blocks get the same addresses on each run, so pointers handed out
// before stay valid, but they then show the built-in rows again.
void ResetOptionLists(void) {
    LPBYTE p = s_abPool;
    for (UINT i = 0; i < kListCount; i++) {
        const ListDef& d = kLists[i];
        UINT nRecords = RecordsOf(d);
        s_apList[i] = p;
        // Besides removing old rows and texts, this makes the ending record: whatever is not
        // written below keeps an empty key.
        memset(p, 0, nRecords * d.cbRecord);
        UINT n = 0;
        // The test n + 1 < nRecords holds the last record back. With 6 records n stops at 5, so
        // rows 0 to 4 are filled and row 5 stays the end.
        for (UINT k = 0; k < d.nItems && n + 1 < nRecords; k++, n++)
            WriteRecord(p + n * d.cbRecord, d.cbRecord, d.pszPrefix, d.pItems[k].pszKey, d.pItems[k].nValue,
                        d.wIconId, d.pItems[k].pszText);
        // n goes on from the built-in items, so the numbered rows follow them directly and share
        // the same limit. The null test on the format skips lists without a run.
        for (int k = d.run.nFirst; d.run.pszFormat != nullptr && k <= d.run.nLast && n + 1 < nRecords;
             k++, n++) {
            CHAR szKey[128];
            wsprintfA(szKey, d.run.pszFormat, k);
            // The numbered rows get no text here and stay blank until a section entry supplies
            // one.
            WriteRecord(p + n * d.cbRecord, d.cbRecord, d.pszPrefix, szKey, d.run.nValue + (k - d.run.nFirst),
                        d.wIconId, nullptr);
            // The numbered rows of the profile lists stand for the user's downloaded profiles: the pages
            // list the profiles themselves, not these rows.
            if (d.cbRecord == sizeof(OPTLISTITEM241))
                p[n * d.cbRecord + offsetof(OPTLISTITEM241, byProfileSlot)] = 1;
        }
        // Moves on by the reserved size and not by the rows written, in step with PoolBytes;
        // otherwise the blocks would overlap or run past the pool.
        p += nRecords * d.cbRecord;
    }
    // Must come after the loop. The marking fetches its lists through OptionListStorage, which
    // calls this function again while a list has no address; by now the addresses are set, so it
    // does not recurse.
    MarkStampListRows();
}

// The list of a name: the first of the table with that name (any of its three) and index.
int FindList(LPCSTR pszName, UINT nIndex) {
    // Built on the first call and kept. The table is constant, so the index cannot go out of date.
    // The value stored for a name is its row in kLists, and aliases of a row get the same number.
    static const KeywordIndex index = [] {
        KeywordIndex built;
        for (UINT i = 0; i < kListCount; i++)
            for (const char* name : kLists[i].apszNames)
                built.Add(name, kLists[i].nIndex, static_cast<int>(i));
        return built;
    }();
    int found = index.Find(pszName, nIndex);
    // A found row and a plain miss are both final. Only a name the index reports as not ASCII goes
    // on to the scan below, where lstrcmpiA compares with the case rules of the system locale.
    if (found != KeywordIndex::kNotAscii)
        return found;
    for (UINT i = 0; i < kListCount; i++) {
        const ListDef& d = kLists[i];
        if (d.nIndex == nIndex &&
            (NameEquals(d.apszNames[0], pszName) || NameEquals(d.apszNames[1], pszName) ||
             NameEquals(d.apszNames[2], pszName)))
            return static_cast<int>(i);
    }
    return KeywordIndex::kMissing;
}

LPBYTE OptionListStorage(LPCSTR pszName, UINT nIndex, DWORD* pcbRecord, UINT* pnRecords) {
    // Callers in this code reach the pool through here. An unknown name returns null and leaves
    // both outputs untouched, so a caller must set them beforehand if it reads them without
    // checking the pointer.
    int found = FindList(pszName, nIndex);
    if (found >= 0) {
        const UINT i = static_cast<UINT>(found);
        const ListDef& d = kLists[i];
        // The first request builds the whole pool and not just this list, so no separate start-up
        // call is needed. Later requests return the lists in their current state, with the changes
        // of earlier loads.
        if (s_apList[i] == nullptr)
            ResetOptionLists();
        if (pcbRecord != nullptr)
            *pcbRecord = d.cbRecord;
        if (pnRecords != nullptr)
            *pnRecords = RecordsOf(d);
        return s_apList[i];
    }
    return nullptr;
}

LPVOID GetStartupOptionList(LPCSTR pszName, UINT nIndex, DWORD* pcbRecord) {
    return OptionListStorage(pszName, nIndex, pcbRecord, nullptr);
}

POPTLISTITEM GetStartupOptionList144(LPCSTR pszName, UINT nIndex) {
    // The zero matters: for an unknown name cb is not written, so the comparison fails and the
    // result is null.
    DWORD cb = 0;
    LPVOID p = OptionListStorage(pszName, nIndex, &cb, nullptr);
    // Lists with longer records are refused, because stepping through them as an OPTLISTITEM array
    // would miss the record starts.
    return cb == sizeof(OPTLISTITEM) ? static_cast<POPTLISTITEM>(p) : nullptr;
}

// Changes the texts only; rows and order stay. Returns 0 for a null list, an unknown record size
// or a failed walk, otherwise 1. The list must end with an empty key, since ApplyText searches up
// to it.
INT LoadItemTexts(PXPDFILE pFile, LPCSTR pszSection, LPVOID pList, DWORD cbRecord) {
    if (pList == nullptr || ItemTextUnits(cbRecord) == 0)
        return 0;
    TextsContext ctx = {static_cast<LPBYTE>(pList), cbRecord};
    return WalkSectionChain(pFile, pszSection, ApplyText, &ctx) ? 1 : 0;
}

// Rebuilds the list in the order of the section: matched rows are collected in a work buffer and
// copied back, and rows the section does not name are dropped. A later ordered load therefore
// finds just the rows left by this one; call ResetOptionLists first to start from the full list.
// Result 0 means the list was not touched.
INT LoadItemListOrdered(PXPDFILE pFile, LPCSTR pszSection, LPVOID pList, DWORD cbRecord, BOOL bNeedOrderBit) {
    // A null file is treated like a missing section.
    DWORD dwSection = pFile != nullptr ? XpdFindSection(pFile, pszSection) : 0;
    if (dwSection == 0 || pList == nullptr || ItemTextUnits(cbRecord) == 0)
        return 0;
    XPDSECTIONHEADER header = {};
    XPDLISTHEADER list = {};
    if (!XpdReadSectionHeader(pFile, dwSection, &header))
        return 0;
    DWORD dwFlags = 0;
    // The flags are taken bytewise from the reserved part of the header, so their alignment does
    // not matter.
    memcpy(&dwFlags, header.abReserved + 8, sizeof(dwFlags));
    // The check comes before the list is changed, so a caller that asks for the bit gets 0 and an
    // unchanged list when the section lacks it.
    if (bNeedOrderBit && (dwFlags & 0x100) == 0)
        return 0;
    LPBYTE pItems = static_cast<LPBYTE>(pList);
    UINT n = 0;
    // Counts the rows by the first byte of the key at offset 4 and stops at the ending record,
    // which the list must have.
    while (pItems[n * cbRecord + 4] != 0)
        n++;
    XpdReadListHeader(pFile, dwSection + XPD_LIST_OFFSET, &list);
    // The smaller of the two counts limits the result. A section with 20 entries and a list of 8
    // rows give 8, so the rows and their end fit the storage the list already has.
    UINT d = list.dwCount < n ? list.dwCount : n;
    // With no entries or no rows there is nothing to order; the list stays as it is and the result
    // is still 1.
    if (d == 0)
        return 1;
    // One record more than d, and LPTR clears the memory. The extra record becomes the new end,
    // and with fewer matches than d the list ends earlier in the same way.
    LPBYTE pWork = static_cast<LPBYTE>(LocalAlloc(LPTR, (d + 1) * cbRecord));
    if (pWork == nullptr)
        return 1;
    OrderedContext ctx = {pItems, cbRecord, pWork, 0};
    // d is passed as the limit of the walk as well, which matches the space for d rows that
    // AppendOrdered relies on.
    WalkSectionArray(pFile, pszSection, d, AppendOrdered, &ctx);
    memset(pItems, 0, (d + 1) * cbRecord);
    // The list has at least d + 1 records, as d does not exceed its n rows and the ending record
    // comes on top. Old rows behind that stay in memory, but readers stop at the empty key before
    // them.
    memcpy(pItems, pWork, (d + 1) * cbRecord);
    LocalFree(pWork);
    return 1;
}

// ---- Copy-protect lists of the driver-side dialog ---------------------------------------------------------
namespace {

// The tables from here to kCpdeColor have the same values and item counts as their "CPE_"
// counterparts. Only the keys differ, so they fit the same storage, and a stored value means the
// same in both sets.
constexpr Item kCpdeTextSize[] = {{"CPDE_TextSize_Small", 0, nullptr},
                                  {"CPDE_TextSize_Normal", 1, nullptr},
                                  {"CPDE_TextSize_Large", 3, nullptr}};
constexpr Item kCpdeTextAngle[] = {
    {"CPDE_TextAngle_P45", 0, nullptr}, {"CPDE_TextAngle_0", 1, nullptr}, {"CPDE_TextAngle_M45", 2, nullptr}};
constexpr Item kCpdeEffect[] = {{"CPDE_EmbossText", 0, nullptr}, {"CPDE_EmbossBackground", 1, nullptr}};
constexpr Item kCpdePlacement[] = {{"CPDE_Front", 0, nullptr}, {"CPDE_Back", 1, nullptr}};
constexpr Item kCpdeColor[] = {
    {"CPDE_Black", 1, nullptr}, {"CPDE_Magenta", 6, nullptr}, {"CPDE_Cyan", 7, nullptr}};

// Replacement rows for one existing list. It has no record size or count of its own, as those come
// from the list named in pszList.
struct DrvVariant {
    const char* pszList;
    const Item* pItems;
    UINT nItems;
    Run run;
};

// Named by the first name of each list. The rows are also reached through its "CPDE_" alias,
// because both names lead to the same block.
const DrvVariant kDrvVariants[] = {
    {"CPE_String", ITEMS(kDriverStringKeys), NORUN},
    {"CPE_TextSize", ITEMS(kCpdeTextSize), NORUN},
    {"CPE_TextAngle", ITEMS(kCpdeTextAngle), NORUN},
    {"CPE_CP_Effect", ITEMS(kCpdeEffect), NORUN},
    {"CPE_CP_Placement", ITEMS(kCpdePlacement), NORUN},
    {"CPE_CP_Pattern", NOITEMS, {"CPDE_Pattern%d", 1, 8, 1}},
    {"CPE_CP_Color", ITEMS(kCpdeColor), NORUN},
};

} // namespace

// Overwrites the copy-protect lists in place with the driver-side keys. Texts loaded before are
// lost and the new rows have none, so texts must be loaded after this call. ResetOptionLists
// brings the other keys back.
void UseCopyProtectDrvLists(void) {
    for (const DrvVariant& v : kDrvVariants) {
        DWORD cb = 0;
        UINT nRecords = 0;
        // If the pool does not exist yet, this builds it first, so the function can be called
        // without a reset before it.
        LPBYTE p = OptionListStorage(v.pszList, 0, &cb, &nRecords);
        if (p == nullptr)
            continue;
        memset(p, 0, nRecords * cb);
        UINT n = 0;
        // The limit comes from the storage of the list and not from the variant: "CPE_String" has
        // 17 records, so at most 16 driver strings are taken and the last record stays the end.
        for (UINT k = 0; k < v.nItems && n + 1 < nRecords; k++, n++)
            WriteRecord(p + n * cb, cb, "", v.pItems[k].pszKey, v.pItems[k].nValue, ICON, nullptr);
        for (int k = v.run.nFirst; v.run.pszFormat != nullptr && k <= v.run.nLast && n + 1 < nRecords;
             k++, n++) {
            CHAR szKey[128];
            wsprintfA(szKey, v.run.pszFormat, k);
            WriteRecord(p + n * cb, cb, "", szKey, v.run.nValue + (k - v.run.nFirst), ICON, nullptr);
        }
    }
    // Clearing the records also cleared the row flags, so they are set again from the new keys.
    MarkStampListRows();
}

void MarkStampListRows(void) {
    // The machine rows of the stamp lists are the registered stamps; every pattern row is a machine row.
    struct Mark {
        const char* pszList;
        const char* pszMachinePrefix; // null: every row
    };
    static const Mark kMarks[] = {{"CPE_String", "CPE_MachineSetting"},
                                  {"CSE_String", "CSE_MachineSetting"},
                                  {"CPE_CP_Pattern", nullptr},
                                  {"CSE_CP_Pattern", nullptr}};
    // Sets byte 144 of each used row to 1 for a machine row and to 0 for another. The flags follow
    // from the keys alone, so it can be repeated, and it has to be after new rows or long texts
    // are written.
    for (const Mark& m : kMarks) {
        DWORD cb = 0;
        UINT nRecords = 0;
        LPBYTE p = OptionListStorage(m.pszList, 0, &cb, &nRecords);
        // Bytes 144 and 145 exist only in the 146-byte records; in a shorter one the writes below
        // would hit the next row.
        if (p == nullptr || cb != 146)
            continue;
        for (UINT r = 0; r < nRecords; r++) {
            LPBYTE pRow = p + r * cb;
            CHAR szKey[33] = {};
            memcpy(szKey, pRow + 4, 32);
            if (szKey[0] == 0)
                break;
            // Their text is 48 characters; what a 49-character load wrote past it goes.
            memset(pRow + 48 + 47 * sizeof(WCHAR), 0, sizeof(WCHAR));
            bool bMachine = m.pszMachinePrefix == nullptr;
            if (!bMachine) {
                CHAR szHead[33] = {};
                // The length given to lstrcpynA includes the terminator, hence the + 1: for an
                // 18-character prefix it copies 18 characters of the key. "CSE_MachineSetting3" is
                // thus compared without its number. A prefix must stay below 33 characters to fit
                // szHead.
                lstrcpynA(szHead, szKey, static_cast<int>(strlen(m.pszMachinePrefix)) + 1);
                bMachine = lstrcmpiA(szHead, m.pszMachinePrefix) == 0;
            }
            pRow[144] = bMachine ? 1 : 0;
            pRow[145] = 0;
        }
    }
}

// Like LoadItemTexts, but it goes through the section's own array instead of the section chain.
// The limit is the largest UINT, so no cap is set from here, and order and number of the rows do
// not change.
INT LoadItemTextsByArray(PXPDFILE pFile, LPCSTR pszSection, LPVOID pList, DWORD cbRecord) {
    if (pList == nullptr || ItemTextUnits(cbRecord) == 0)
        return 0;
    TextsContext ctx = {static_cast<LPBYTE>(pList), cbRecord};
    return WalkSectionArray(pFile, pszSection, 0xFFFFFFFFu, ApplyText, &ctx) ? 1 : 0;
}
