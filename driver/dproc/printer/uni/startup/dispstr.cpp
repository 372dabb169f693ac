// Display-string tables: one per page and dialog, filled from the description's sections at start-up; the
// texts that start-up takes out of them; SetDispStringSingle.
#include <windows.h>

#include <string.h>

#include <vector>

#include "startup_internal.h"

namespace {

// Keeps the wording of property pages and dialogs in working tables that start as copies of
// built-in rows and are then overwritten with texts from a description file. ResetDispStrTables
// makes the copies, LoadDispStr walks a section through ApplyDispEntry into the table of that
// section and index, and TakeTexts copies some texts on into buffers of their own. The table
// searches by section or dialog id and the getters of single texts run the reset first if it has
// not happened, so they give built-in wording before a load. SetDispStringSingle stands apart: it
// opens the file itself and reads one text.
struct DispTableDef {
    const char* pszSection;
    const char* pszAlias; // a second section name that fills the same table
    // Chooses among tables of one section name, such as 0 to 6 for "Dlg_ColorAdjust". The pair of
    // section and index has to stay unique, because FindDef returns the first row that fits.
    UINT nIndex;
    // The key of GetDispStrTableById; 0 means the table cannot be found that way and is reached by
    // section and index only.
    INT nDialogId;
    const DLGDISPSTR* pBuiltin;
    // Rows in the built-in array, which has no ending row of its own; this count tells its end
    // until the rows are copied.
    UINT nBuiltin;
    // The writable copy that callers receive. It is static storage, so the pointer stays valid
    // through loads and resets while the texts behind it change.
    PDLGDISPSTR pTable;
    // Rows the storage holds, the ending row included; it has to be larger than nBuiltin, or the
    // reset leaves out the last built-in rows.
    UINT nCapacity;
};

// Gives the last four fields of a DispTableDef in their order: built-in rows, their count,
// storage, its size. The counts come from sizeof, so both arguments have to be real arrays; a
// pointer would compile and give a wrong count. For kProperty_0_0 and s_Property_0_0 this yields
// 16 and 17.
#define TABLE(builtin, storage)                                                                              \
    builtin, static_cast<UINT>(sizeof(builtin) / sizeof(builtin[0])), storage,                               \
        static_cast<UINT>(sizeof(storage) / sizeof(storage[0]))

// Each row is a control number, a text and the key that brings the text from the file. Six keys
// here share control 1130, so the key, not the number, identifies a row. A number of -1 marks a
// text that is fetched by its key; the two such rows also feed the EasySet name buffers through
// kTaken. An empty text stays empty until an entry with text arrives.
const DLGDISPSTR kProperty_0_0[] = {
    {{1130}, TEXT(""), "ViewPrinter"},
    {{1130}, TEXT(""), "ViewPaper"},
    {{1130}, TEXT(""), "ViewCover"},
    {{1130}, TEXT(""), "ViewOverlay"},
    {{1130}, TEXT(""), "ViewWatermark"},
    {{1130}, TEXT(""), "ViewQuality"},
    {{1201}, TEXT(""), "PrinterInfoBT"},
    {{-1}, TEXT("Default"), "EasySetDefaults"},
    {{-1}, TEXT("Untitled"), "EasySetUntitled"},
    {{1131}, TEXT(""), "EasySet"},
    {{1133}, TEXT(""), "SaveEasySet"},
    {{1134}, TEXT(""), "EditEasySet"},
    {{1}, TEXT(""), "OK"},
    {{2}, TEXT(""), "Cancel"},
    {{1032}, TEXT(""), "Default"},
    {{9}, TEXT(""), "Help"},
};
const DLGDISPSTR kDlg_SaveEasySet_0[] = {
    {{167}, TEXT(""), "Dlg_SaveEasySet"},
};
const DLGDISPSTR kDlg_SaveEasySet2_0[] = {
    {{220}, TEXT(""), "Dlg_SaveEasySet2"},
};
const DLGDISPSTR kDlg_EditEasySet_0[] = {
    {{168}, TEXT(""), "Dlg_EditEasySet"},
    {{1917}, TEXT(""), "EditEasy_List"},
    {{-1}, TEXT(""), "EditEasy_Num"},
    {{1908}, TEXT(""), "EditEasy_Up"},
    {{1909}, TEXT(""), "EditEasy_Down"},
    {{1910}, TEXT(""), "EditEasy_Del"},
    {{1900}, TEXT(""), "EditEasy_Name"},
    {{1902}, TEXT(""), "EditEasy_Icon"},
    {{1904}, TEXT(""), "EditEasy_Sharing"},
    {{1905}, TEXT(""), "EditEasy_Comment"},
    {{1913}, TEXT(""), "EditEasy_Option"},
    {{1911}, TEXT(""), "EditEasy_Import"},
    {{1912}, TEXT(""), "EditEasy_Export"},
    {{1914}, TEXT(""), "EditEasy_ShowSetting"},
    {{-1}, TEXT(""), "EditEasy_HideSetting"},
    {{-1}, TEXT(""), "EditEasy_Control"},
    {{-1}, TEXT(""), "EditEasy_Value1"},
    {{-1}, TEXT(""), "EditEasy_Value2"},
};
// The captions of the Edit dialog's summary rows.
const DLGDISPSTR kEasy_ShowSetting_0[] = {
    {{-1}, TEXT(""), "Show_PaperSize"},
    {{-1}, TEXT(""), "Show_OutPaperSize"},
    {{-1}, TEXT(""), "Show_Orientation"},
    {{-1}, TEXT(""), "Show_InTray"},
    {{-1}, TEXT(""), "Show_MediaType"},
    {{-1}, TEXT(""), "Show_Copies"},
    {{-1}, TEXT(""), "Show_Collate"},
    {{-1}, TEXT(""), "Show_OutputMethod"},
    {{-1}, TEXT(""), "Show_PagesPerSheet"},
    {{-1}, TEXT(""), "Show_DoubleSides"},
    {{-1}, TEXT(""), "Show_Booklet"},
    {{-1}, TEXT(""), "Show_Rotate180"},
    {{-1}, TEXT(""), "Show_SaveBlankPaper"},
    {{-1}, TEXT(""), "Show_BindingMargin"},
    {{-1}, TEXT(""), "Show_ImageShift"},
    {{-1}, TEXT(""), "Show_FrontCover"},
    {{-1}, TEXT(""), "Show_BackCover"},
    {{-1}, TEXT(""), "Show_OHPInterleave"},
    {{-1}, TEXT(""), "Show_Watermark"},
    {{-1}, TEXT(""), "Show_Overlay"},
    {{-1}, TEXT(""), "Show_HeaderFooter"},
    {{-1}, TEXT(""), "Show_Numbering"},
    {{-1}, TEXT(""), "Show_DateTime"},
    {{-1}, TEXT(""), "Show_PageNumber"},
    {{-1}, TEXT(""), "Show_CopyProtect"},
    {{-1}, TEXT(""), "Show_ColorMode"},
    {{-1}, TEXT(""), "Show_Resolution"},
    {{-1}, TEXT(""), "Show_TonerSave"},
    {{-1}, TEXT(""), "Show_AutoTrapping"},
    {{-1}, TEXT(""), "Show_BlackOverPrint"},
    {{-1}, TEXT(""), "Show_LusterMode"},
    {{-1}, TEXT(""), "Show_ColorSeparation"},
    {{-1}, TEXT(""), "Show_EmailNotify"},
    {{-1}, TEXT(""), "Show_RectOutMode"},
    {{-1}, TEXT(""), "Show_TwoColorGradation"},
    {{-1}, TEXT(""), "Show_CheckBlankRatio"},
    {{-1}, TEXT(""), "Show_ValOn"},
    {{-1}, TEXT(""), "Show_ValOff"},
    {{-1}, TEXT(""), "Show_ValColor"},
    {{-1}, TEXT(""), "Show_ValGray"},
};
const DLGDISPSTR kDlg_EasySetOpt_0[] = {
    {{170}, TEXT(""), "Dlg_EasySetOpt"},
};
// Has the same dialog number and control numbers as the export table after it. Since 169 stands
// twice in kTables, GetDispStrTableById(169) returns this table; the export rows are reached by
// their section name.
const DLGDISPSTR kDlg_ImportEasySet_0[] = {
    {{169}, TEXT(""), "Dlg_ImportEasySet"},
    {{1900}, TEXT(""), "ImportEasyFile_Name"},
    {{1905}, TEXT(""), "ImportEasyFile_Comment"},
    {{-1}, TEXT(""), "ImportEasyFile_Filter"},
};
const DLGDISPSTR kDlg_ExportEasySet_0[] = {
    {{169}, TEXT(""), "Dlg_ExportEasySet"},
    {{1900}, TEXT(""), "ExportEasyFile_Name"},
    {{1905}, TEXT(""), "ExportEasyFile_Comment"},
    {{-1}, TEXT(""), "ExportEasyFile_Filter"},
};
const DLGDISPSTR kProperty_MT1_0[] = {
    {{800}, TEXT(""), "Prop_MyTab1"},
    {{811}, TEXT(""), "MT_Setting"},
    {{813}, TEXT(""), "MT_MoreInfo"},
    {{814}, TEXT(""), "MT_NoMoreInfo"},
};
const DLGDISPSTR kDlg_MyTab_Setting_0[] = {
    {{820}, TEXT(""), "Dlg_MyTab_Setting"},
    {{821}, TEXT(""), "MT_ControlList"},
    {{827}, TEXT(""), "MT_AddLeft"},
    {{828}, TEXT(""), "MT_AddRight"},
    {{823}, TEXT(""), "MT_LeftList"},
    {{825}, TEXT(""), "MT_RightList"},
    {{830}, TEXT(""), "MT_Up"},
    {{831}, TEXT(""), "MT_Down"},
    {{838}, TEXT(""), "MT_Move"},
    {{829}, TEXT(""), "MT_Delete"},
};
const DLGDISPSTR kPgBar_MyTab_Waiting_0[] = {
    {{840}, TEXT(""), "Dlg_MyTab_Waiting"},
    {{841}, TEXT(""), "MT_WaitingMessage"},
};
const DLGDISPSTR kMyTab_Right_Menu_0[] = {
    {{900}, TEXT(""), "MyTab_Right_Menu"}, {{-1}, TEXT(""), "MRM_Help"},     {{-1}, TEXT(""), "MRM_MyTab"},
    {{-1}, TEXT(""), "MRM_AddLeft"},       {{-1}, TEXT(""), "MRM_AddRight"}, {{-1}, TEXT(""), "MRM_Up"},
    {{-1}, TEXT(""), "MRM_Down"},          {{-1}, TEXT(""), "MRM_Delete"},   {{-1}, TEXT(""), "MRM_Move"},
};
const DLGDISPSTR kDlg_MyTab_Management_0[] = {
    {{861}, TEXT(""), "Dlg_MyTab_Management"}, {{862}, TEXT(""), "MT_MngOpen"},
    {{863}, TEXT(""), "MT_MngShare"},          {{864}, TEXT(""), "MT_MngEdit"},
    {{865}, TEXT(""), "MT_MngGuide"},
};
// Longer keys stand before a shorter one that begins them: ZoomAuto and ZoomManual before Zoom,
// CopiesRange before Copies. An entry whose key has its own row finds it in any order; the order
// serves entries without one. "ZoomX" differs from ZoomAuto and ZoomManual at the fifth character
// and lands on Zoom, where it is refused if Zoom has already taken its own entry.
const DLGDISPSTR kProperty_1_0[] = {
    {{100}, TEXT(""), "Prop_Basic"},
    {{1001}, TEXT(""), "PaperSize"},
    {{1036}, TEXT(""), "OutPaperSize"},
    {{1227}, TEXT(""), "ZoomAuto"},
    {{1228}, TEXT(""), "ZoomManual"},
    {{1178}, TEXT(""), "Zoom"},
    {{1063}, TEXT(""), "Orientation"},
    {{1020}, TEXT(""), "Portrait"},
    {{1023}, TEXT(""), "Landscape"},
    {{1005}, TEXT(""), "MediaType"},
    {{1008}, TEXT(""), "InTray"},
    {{-1}, TEXT(""), "CopiesRange"},
    {{1064}, TEXT(""), "Copies"},
    {{1014}, TEXT(""), "Collate"},
    {{1136}, TEXT(""), "JobRetention"},
    {{1285}, TEXT(""), "UserSetting"},
    {{2170}, TEXT(""), "AuthenticationSetting"},
    {{1193}, TEXT(""), "PaperOption1"},
    {{1194}, TEXT(""), "PaperOption2"},
    {{1018}, TEXT(""), "JobOffset"},
    {{1898}, TEXT(""), "PaperSettingAuto"},
    {{1287}, TEXT(""), "PaperSourceTraySetting"},
    {{2500}, TEXT(""), "FullBleed"},
};
// Controls 1409, 1240 and 1241 come back in other dialogs' tables under other keys, such as
// Paper_MM for 1240, so a number means something only together with its table.
const DLGDISPSTR kDlg_UserPaper_0[] = {
    {{151}, TEXT(""), "Dlg_UserPaper"},    {{1379}, TEXT(""), "UserPaperWidth"},
    {{1380}, TEXT(""), "UserPaperLength"}, {{1409}, TEXT(""), "UnitGroup"},
    {{1240}, TEXT(""), "UnitMM"},          {{1241}, TEXT(""), "UnitInch"},
};
const DLGDISPSTR kDlg_MediaTypeAuto_0[] = {
    {{164}, TEXT(""), "Dlg_MediaTypeAuto"}, {{1845}, TEXT(""), "MediaInfo"},
    {{1005}, TEXT(""), "MediaType"},        {{1084}, TEXT(""), "MediaWeight"},
    {{1089}, TEXT(""), "MediaColor"},       {{1097}, TEXT(""), "MediaPrePunched"},
};
const DLGDISPSTR kDlg_MediaType_0[] = {
    {{130}, TEXT(""), "Dlg_MediaType"},  {{1845}, TEXT(""), "MediaInfo"},   {{1846}, TEXT(""), "MediaSettings"},
    {{1899}, TEXT(""), "DevStatusCopy"}, {{1005}, TEXT(""), "MediaType"},   {{1084}, TEXT(""), "MediaWeight"},
    {{1089}, TEXT(""), "MediaColor"},    {{1097}, TEXT(""), "MediaPrePunched"},
};
const DLGDISPSTR kDlg_UserSetting_0[] = {
    {{131}, TEXT(""), "Dlg_UserSetting"},
    {{1414}, TEXT(""), "JobNameAuto"},
    {{1416}, TEXT(""), "JobNameCustom"},
    {{1418}, TEXT(""), "HidePassword"},
};
const DLGDISPSTR kDlg_AuthenticationSetting_0[] = {
    {{2171}, TEXT(""), "Dlg_AuthenticationSetting"},
    {{1871}, TEXT(""), "PublicUser"},
    {{1872}, TEXT(""), "RecipientUser"},
    {{2177}, TEXT(""), "Verify"},
};
const DLGDISPSTR kDlg_AuthenticationSVSetting_0[] = {
    {{2178}, TEXT(""), "Dlg_AuthenticationSVSetting"},
};
const DLGDISPSTR kDlg_InterimAuthenticSetting_0[] = {
    {{188}, TEXT(""), "Dlg_InterimAuthenticSetting"},
};
// Filled from the same section as kDlg_InterimAuthenticSetting_0, but as index 1. Each load walks
// the section for one table and drops the entries that match no row there, so both calls are
// needed for all texts to arrive. Its id in kTables is 0, so it is found by section and index
// alone.
const DLGDISPSTR kDlg_InterimAuthenticSetting_1[] = {
    {{1}, TEXT(""), "InterimDATCDateY"}, {{2}, TEXT(""), "InterimDATCDateM"},
    {{3}, TEXT(""), "InterimDATCDateD"}, {{4}, TEXT(""), "InterimDATCTimeH"},
    {{5}, TEXT(""), "InterimDATCTimeM"}, {{6}, TEXT(""), "InterimDATCTimeZone"},
    {{7}, TEXT(""), "InterimDATCSlush"}, {{8}, TEXT(""), "InterimDATCColon"},
};
// Keys are compared from their first character, so a key that stands only at the end of another
// does not match it: ImageShift does not take the entry of TabImageShift.
const DLGDISPSTR kProperty_2_0[] = {
    {{101}, TEXT(""), "Prop_Layout"},      {{1779}, TEXT(""), "PagesPerSheet"},
    {{1296}, TEXT(""), "Combination"},     {{1289}, TEXT(""), "Rotate180"},
    {{1290}, TEXT(""), "SaveBlankPaper"},  {{1294}, TEXT(""), "ChapterPages"},
    {{1204}, TEXT(""), "PrintPosition"},   {{1065}, TEXT(""), "DoubleSides"},
    {{1230}, TEXT(""), "AdhesiveBind"},    {{1128}, TEXT(""), "BookletSetting"},
    {{1049}, TEXT(""), "BindingEdge"},     {{1288}, TEXT(""), "BindingMargin"},
    {{1291}, TEXT(""), "ImageShift"},      {{2306}, TEXT(""), "TabImageShift"},
    {{1124}, TEXT(""), "StyleSetting"},    {{1035}, TEXT(""), "ChapterExample"},
    {{1052}, TEXT(""), "MarginSetting"},   {{1212}, TEXT(""), "ShiftSetting"},
    {{2307}, TEXT(""), "TabShiftSetting"},
};
const DLGDISPSTR kDlg_SetNupStyle_0[] = {
    {{116}, TEXT(""), "Dlg_SetNupStyle"},
    {{1022}, TEXT(""), "Nup_Label"},
    {{1580}, TEXT(""), "PosterMarginLine"},
    {{1404}, TEXT(""), "NupStyle"},
    {{1837}, TEXT(""), "BorderLine"},
};
const DLGDISPSTR kDlg_SetBookletStyle_0[] = {
    {{134}, TEXT(""), "Dlg_SetBookletStyle"},
    {{1586}, TEXT(""), "BookletBinding"},
    {{1406}, TEXT(""), "BookletBorder"},
};
const DLGDISPSTR kDlg_SetBindShift_0[] = {
    {{117}, TEXT(""), "Dlg_SetBindShift"}, {{1410}, TEXT(""), "ShiftMode"}, {{1242}, TEXT(""), "Parallel"},
    {{1243}, TEXT(""), "Stretch"},         {{1343}, TEXT(""), "FrontSide"}, {{1345}, TEXT(""), "BackSide"},
    {{1423}, TEXT(""), "SameAsFront"},     {{1409}, TEXT(""), "UnitGroup"}, {{1240}, TEXT(""), "UnitMm"},
    {{1241}, TEXT(""), "UnitInch"},
};
const DLGDISPSTR kDlg_SetImgShiftPrn_0[] = {
    {{135}, TEXT(""), "Dlg_SetImgShiftPrn"},  {{1262}, TEXT(""), "ImgShiftPrn_FrontGroup"},
    {{1257}, TEXT(""), "ImgShiftPrn_FrontH"}, {{1261}, TEXT(""), "ImgShiftPrn_FrontV"},
    {{1263}, TEXT(""), "ImgShiftPrn_BackGroup"},   {{1264}, TEXT(""), "ImgShiftPrn_BackH"},
    {{1268}, TEXT(""), "ImgShiftPrn_BackV"},  {{1409}, TEXT(""), "ImgShiftPrn_Unit"},
    {{1240}, TEXT(""), "ImgShiftPrn_MM"},     {{1241}, TEXT(""), "ImgShiftPrn_Inch"},
};
const DLGDISPSTR kDlg_PrintPosition_0[] = {
    {{163}, TEXT(""), "Dlg_PrintPosition"},    {{1892}, TEXT(""), "PrnPos_TopEdge"},
    {{1893}, TEXT(""), "PrnPos_Center"},       {{1894}, TEXT(""), "PrnPos_BackEdge"},
    {{1895}, TEXT(""), "PrnPos_Direction_ST"},
};
const DLGDISPSTR kProperty_12_0[] = {
    {{109}, TEXT(""), "Prop_Finisher"},       {{1026}, TEXT(""), "Staple"},
    {{1029}, TEXT(""), "HolePunch"},          {{1780}, TEXT(""), "CenterStaple"},
    {{1781}, TEXT(""), "CenterErase"},        {{1177}, TEXT(""), "OutputTray"},
    {{1142}, TEXT(""), "OutputOrder"},
};
const DLGDISPSTR kDlg_TABImageShift_0[] = {
    {{2322}, TEXT(""), "Dlg_TABImageShift"},
    {{2324}, TEXT(""), "TABImageShiftValue"},
    {{-1}, TEXT(""), "TABImageShiftRange"},
};
const DLGDISPSTR kProperty_3_0[] = {
    {{112}, TEXT(""), "Prop_CoverPage"}, {{1148}, TEXT(""), "FrontCover"},
    {{1308}, TEXT(""), "FCoverTray"},    {{1150}, TEXT(""), "BackCover"},
    {{1315}, TEXT(""), "BCoverTray"},    {{1214}, TEXT(""), "OHP_Interleave"},
    {{1321}, TEXT(""), "OHPIntTray"},    {{1156}, TEXT(""), "SeparatePageTray"},
    {{1149}, TEXT(""), "SeparatePage"},
};
// Shares its section and all keys but the storage with kProperty_4_1; the two differ in the number
// of the first row, 104 or 190. A key added to one is not known to the other.
const DLGDISPSTR kProperty_4_0[] = {
    {{104}, TEXT(""), "Prop_WatermarksForms"},
    {{1208}, TEXT(""), "Watermark"},
    {{1164}, TEXT(""), "CopyProtect"},
    {{1202}, TEXT(""), "HeaderFooter"},
    {{3103}, TEXT(""), "Form"},
    {{1276}, TEXT(""), "FirstPageOnly"},
    {{1205}, TEXT(""), "Overlay"},
    {{2338}, TEXT(""), "Numbering"},
    {{2113}, TEXT(""), "DateTime"},
    {{2114}, TEXT(""), "PageNumber"},
};
const DLGDISPSTR kProperty_4_1[] = {
    {{190}, TEXT(""), "Prop_WatermarksForms"},
    {{1208}, TEXT(""), "Watermark"},
    {{1164}, TEXT(""), "CopyProtect"},
    {{1202}, TEXT(""), "HeaderFooter"},
    {{3103}, TEXT(""), "Form"},
    {{1276}, TEXT(""), "FirstPageOnly"},
    {{1205}, TEXT(""), "Overlay"},
    {{2338}, TEXT(""), "Numbering"},
    {{2113}, TEXT(""), "DateTime"},
    {{2114}, TEXT(""), "PageNumber"},
};
// HFE_StartNumber stands before the longer HFE_StartNumberEdit, so this table depends on the exact
// match in ApplyDispEntry: by prefix alone both entries would go to row HFE_StartNumber and the
// later one would win.
const DLGDISPSTR kDlg_HeaderFooterEdit_0[] = {
    {{185}, TEXT(""), "Dlg_HeaderFooterEdit"}, {{2243}, TEXT(""), "HFE_DeviceGroup"},
    {{2582}, TEXT(""), "HFE_Reflect"},         {{2246}, TEXT(""), "HFE_DriverGroup"},
    {{2247}, TEXT(""), "HFE_PrintHeader"},     {{2248}, TEXT(""), "HFE_PrintFooter"},
    {{2249}, TEXT(""), "HFE_StartNumber"},     {{2251}, TEXT(""), "HFE_StartNumberEdit"},
    {{2252}, TEXT(""), "HFE_PagetoPrint"},     {{2254}, TEXT(""), "HFE_TextColor"},
    {{2564}, TEXT(""), "HFE_HeaderPosition"},  {{2566}, TEXT(""), "HFE_FooterPosition"},
    {{-1}, TEXT(""), "HFE_Detail_PrintItem"},  {{-1}, TEXT(""), "HFE_Detail_Header"},
    {{-1}, TEXT(""), "HFE_Detail_Footer"},     {{-1}, TEXT(""), "HFE_Detail_String"},
    {{-1}, TEXT(""), "HFE_Detail_DateTime"},   {{-1}, TEXT(""), "HFE_Detail_SerialNum"},
    {{-1}, TEXT(""), "HFE_Detail_JobNum"},     {{-1}, TEXT(""), "HFE_Detail_UserName"},
    {{-1}, TEXT(""), "HFE_Detail_ON"},         {{-1}, TEXT(""), "HFE_Detail_OFF"},
    {{-1}, TEXT(""), "HFE_Detail_Unknown"},
};
const DLGDISPSTR kDlg_NumberingEdit_0[] = {
    {{193}, TEXT(""), "Dlg_NumberingEdit"},     {{1705}, TEXT(""), "NME_Type"},
    {{1710}, TEXT(""), "NME_PagetoPrint"},      {{1717}, TEXT(""), "NME_Color"},
    {{2341}, TEXT(""), "NME_Density"},          {{1712}, TEXT(""), "NME_StartNumber"},
    {{1716}, TEXT(""), "NME_StartNumberRange"},
};
// These rows are the start state of index 0. UseCopyProtectDrvTable can replace them in the
// storage with kCopyProtectDrvEdit, whose control keys mostly begin with CPDE_. After that,
// looking up a CPE_ key returns null, because the rows are gone and not merely empty.
const DLGDISPSTR kDlg_CopyProtectEdit_0[] = {
    {{2124}, TEXT(""), "Dlg_CopyProtectEdit"},
    {{2126}, TEXT(""), "CPE_PrintItem"},
    {{2145}, TEXT(""), "CPE_CompositeMethod"},
    {{2127}, TEXT(""), "CPE_Type"},
    {{2128}, TEXT(""), "CPE_String"},
    {{2131}, TEXT(""), "CPE_DateTimeFormat"},
    {{2133}, TEXT(""), "CPE_DateTimeEdit"},
    {{2130}, TEXT(""), "CPE_DateTime"},
    {{2134}, TEXT(""), "CPE_SerialNumber"},
    {{2135}, TEXT(""), "CPE_DistributionNumber"},
    {{2136}, TEXT(""), "CPE_StartNumber"},
    {{2138}, TEXT(""), "CPE_DistributionNumEdit"},
    {{2139}, TEXT(""), "CPE_JobNumber"},
    {{2140}, TEXT(""), "CPE_TextSetting"},
    {{2141}, TEXT(""), "CPE_TextSize"},
    {{2143}, TEXT(""), "CPE_TextAngle"},
    {{2581}, TEXT(""), "CPE_RefreshOption"},
    {{1032}, TEXT(""), "CPE_Printitem_Default"},
    {{2149}, TEXT(""), "CPE_CopyProtectSetting"},
    {{2147}, TEXT(""), "CPE_CopyProtect"},
    {{2148}, TEXT(""), "CPE_Stamp"},
    {{2150}, TEXT(""), "CPE_CP_Effect"},
    {{2152}, TEXT(""), "CPE_CP_Placement"},
    {{2154}, TEXT(""), "CPE_CP_Pattern"},
    {{2158}, TEXT(""), "CPE_CP_ColorSetting"},
    {{2156}, TEXT(""), "CPE_CP_Color"},
    {{2159}, TEXT(""), "CPE_StampSetting"},
    {{2160}, TEXT(""), "CPE_SS_Placement"},
    {{2164}, TEXT(""), "CPE_SS_ColorSetting"},
    {{2162}, TEXT(""), "CPE_SS_Color"},
};
const DLGDISPSTR kDlg_CopyProtectEdit_1[] = {
    {{198}, TEXT(""), "Dlg_CopyProtectEdit"},
    {{2367}, TEXT(""), "CPE_String"},
    {{2154}, TEXT(""), "CPE_CP_Pattern"},
};
const DLGDISPSTR kDlg_CopyProtect2Edit_0[] = {
    {{215}, TEXT(""), "Dlg_CopyProtect2Edit"},
    {{3172}, TEXT(""), "CopyProtect_op"},
    {{3171}, TEXT(""), "CSE_PasswordRange"},
    {{3173}, TEXT(""), "CSE_Password"},
    {{3180}, TEXT(""), "CSE_String"},
    {{3183}, TEXT(""), "CSE_DateTimeFormat"},
    {{3185}, TEXT(""), "CSE_DateTimeEdit"},
    {{3182}, TEXT(""), "CSE_DateTime"},
    {{3186}, TEXT(""), "CSE_SerialNumber"},
    {{3188}, TEXT(""), "CSE_DistributionNumber"},
    {{3189}, TEXT(""), "CSE_StartNumber"},
    {{3191}, TEXT(""), "CSE_DistributionNumEdit"},
    {{3192}, TEXT(""), "CSE_JobNumber"},
    {{3193}, TEXT(""), "CSE_RefreshOption"},
    {{3194}, TEXT(""), "CSE_TextAngle"},
    {{3196}, TEXT(""), "CSE_TextSize"},
    {{3201}, TEXT(""), "CSE_CP_ColorSetting"},
    {{3199}, TEXT(""), "CSE_CP_Color"},
    {{3203}, TEXT(""), "CSE_CP_Placement"},
    {{3206}, TEXT(""), "CSE_CP_Pattern"},
    {{3209}, TEXT(""), "CSE_CP_Effect"},
    {{-1}, TEXT(""), "CSE_Type"},
    {{-1}, TEXT(""), "CSE_Detail"},
};
// The text is empty here, yet the title from GetCreateOvlFormTitle does not start empty: its
// wording comes from kTaken, and TakeTexts leaves it alone while this row has no text.
const DLGDISPSTR kDlg_CreateOvlForm_0[] = {
    {{108}, TEXT(""), "Dlg_CreateOvlForm"},
};
const DLGDISPSTR kDlg_ImportOvlForm_0[] = {
    {{108}, TEXT(""), "Dlg_ImportOvlForm"},
};
const DLGDISPSTR kDlg_ManageOvlForm_0[] = {
    {{127}, TEXT(""), "Dlg_ManageOvlForm"},
    {{-1}, TEXT("File Name"), "OvlForm_FileNameList"},
    {{-1}, TEXT("Overlay Name"), "OvlForm_FormNameList"},
    {{-1}, TEXT("Location"), "OvlForm_LocationList"},
};
// Ovl_ and OvlInfo_ part at the fourth character, so Ovl_OtherPages and OvlInfo_OtherPages do not
// match each other by prefix. The nine rows without a control are the ones copied to
// s_aszOverlayInfoLabel, in the same order.
const DLGDISPSTR kDlg_OverlayInfo_0[] = {
    {{119}, TEXT(""), "Dlg_OverlayInfo"},
    {{2122}, TEXT(""), "Ovl_SelectForm"},
    {{1277}, TEXT(""), "Ovl_Browse"},
    {{1278}, TEXT(""), "Ovl_Del"},
    {{3168}, TEXT(""), "Ovl_OtherPages"},
    {{1435}, TEXT(""), "OvlInfo_Info"},
    {{1143}, TEXT(""), "Ovl_ManageForm"},
    {{1210}, TEXT(""), "Ovl_Download"},
    {{2123}, TEXT(""), "Ovl_PrintMethod"},
    {{1271}, TEXT(""), "Ovl_Pages"},
    {{1274}, TEXT(""), "Ovl_Placement"},
    {{1032}, TEXT(""), "Ovl_Default"},           {{-1}, TEXT("Overlay Name:"), "OvlInfo_FormName"},
    {{-1}, TEXT("File Name:"), "OvlInfo_FileName"}, {{-1}, TEXT("Folder:"), "OvlInfo_Folder"},
    {{-1}, TEXT("Paper Size:"), "OvlInfo_Paper"},   {{-1}, TEXT("Orientation:"), "OvlInfo_Orientation"},
    {{-1}, TEXT("Color:"), "OvlInfo_Color"},        {{-1}, TEXT("Resolution:"), "OvlInfo_Resolution"},
    {{-1}, TEXT("FirstPage"), "OvlInfo_FirstPage"}, {{-1}, TEXT("OtherPages"), "OvlInfo_OtherPages"},
};
// Has 65 rows in a storage of 67. Some keys differ from their neighbours in the case of one
// letter, as DevOvlbackPrint beside DevOvlBackNo: the exact match at loading ignores case, but
// GetDispStrText does not, so callers have to spell a key as it stands here, DevOvlVXLK_L_Sise
// included. DevOvlSurface and DevOvlBack begin earlier keys and get their own entries through the
// exact match; by prefix they would land on DevOvlSurfaceGroup and DevOvlBackGroup.
const DLGDISPSTR kDlg_DevOverlayInfo_0[] = {
    {{3108}, TEXT(""), "Dlg_DevOverlayInfo"},
    {{3109}, TEXT(""), "DevOverlayInfoList"},
    {{3111}, TEXT(""), "DevOvlGetDevInfo"},
    {{3112}, TEXT(""), "DevOvlSurfaceGroup"},
    {{3113}, TEXT(""), "DevOvlBackGroup"},
    {{3114}, TEXT(""), "DevOvlSurfacePrint"},
    {{3115}, TEXT(""), "DevOvlSurfaceNo"},
    {{3117}, TEXT(""), "DevOvlSurfaceDev"},
    {{3118}, TEXT(""), "DevOvlSurfaceColorLabel"},
    {{3120}, TEXT(""), "DevOvlSurfaceDensity"},
    {{3124}, TEXT(""), "DevOvlSurfacePlacementLabel"},
    {{3126}, TEXT(""), "DevOvlbackPrint"},
    {{3127}, TEXT(""), "DevOvlBackNo"},
    {{3129}, TEXT(""), "DevOvlbackDev"},
    {{3130}, TEXT(""), "DevOvlBackColorLabel"},
    {{3132}, TEXT(""), "DevOvlBackDensity"},
    {{3136}, TEXT(""), "DevOvlBackPlacementLabel"},
    {{3138}, TEXT(""), "DevOvlSameSurface"},
    {{3139}, TEXT(""), "DevOvlPagesLabel"},
    {{-1}, TEXT("Overlay Name"), "DevOvlName"},
    {{-1}, TEXT("Paper Size"), "DevOvlPaper"},
    {{-1}, TEXT("Orientation"), "DevOvlOrientation"},
    {{-1}, TEXT("Color"), "DevOvlColor"},
    {{-1}, TEXT("Resolution"), "DevOvlResolution"},
    {{-1}, TEXT("Date"), "DevOvlDate"},
    {{-1}, TEXT("OFF"), "DevOvl_OFF"},
    {{-1}, TEXT("Unknown"), "DevOvl_Unknown"},
    {{-1}, TEXT("Front"), "DevOvlSurface"},
    {{-1}, TEXT("Back"), "DevOvlBack"},
    {{-1}, TEXT("A3"), "DevOvlVXLK_A3"},
    {{-1}, TEXT("B4"), "DevOvlVXLK_B4"},
    {{-1}, TEXT("A4"), "DevOvlVXLK_A4"},
    {{-1}, TEXT("B5"), "DevOvlVXLK_B5"},
    {{-1}, TEXT("A5"), "DevOvlVXLK_A5"},
    {{-1}, TEXT("B6"), "DevOvlVXLK_B6"},
    {{-1}, TEXT("A6"), "DevOvlVXLK_A6"},
    {{-1}, TEXT("8 x 13 in"), "DevOvlVXLK_8x13"},
    {{-1}, TEXT("8 1/4 x 13 in"), "DevOvlVXLK_8qtr13"},
    {{-1}, TEXT("8 1/2 x 13 in"), "DevOvlVXLK_8half13"},
    {{-1}, TEXT("220 x 330 mm"), "DevOvlVXLK_220330mm"},
    {{-1}, TEXT("8 1/2 x 13 1/2 in"), "DevOvlVXLK_8half13half"},
    {{-1}, TEXT("8 1/8 x 13 1/4 in"), "DevOvlVXLK_8hq13qtr"},
    {{-1}, TEXT("11 x 17 in"), "DevOvlVXLK_11x17inch"},
    {{-1}, TEXT("8 1/2 x 14 in"), "DevOvlVXLK_8half14"},
    {{-1}, TEXT("8 1/2 x 11 in"), "DevOvlVXLK_8half11"},
    {{-1}, TEXT("7 1/4 x 10 1/2 in"), "DevOvlVXLK_7qtr10half"},
    {{-1}, TEXT("5 1/2 x 8 1/2 in"), "DevOvlVXLK_5half8half"},
    {{-1}, TEXT("Japanese Postcard"), "DevOvlVXLK_JpnPostcard"},
    {{-1}, TEXT("Postcard 4 x 6 in"), "DevOvlVXLK_4x6Postcard"},
    {{-1}, TEXT("8K"), "DevOvlVXLK_8K"},
    {{-1}, TEXT("16K"), "DevOvlVXLK_16K"},
    {{-1}, TEXT("E"), "DevOvlVXLK_E_Size"},
    {{-1}, TEXT("L"), "DevOvlVXLK_L_Sise"},
    {{-1}, TEXT("9 x 13 cm"), "DevOvlVXLK_9cm13cm"},
    {{-1}, TEXT("10 x 15 cm"), "DevOvlVXLK_10cm15cm"},
    {{-1}, TEXT("13 x 18 cm"), "DevOvlVXLK_13cm18cm"},
    {{-1}, TEXT("4 x 6 in"), "DevOvlVXLK_4x6inch"},
    {{-1}, TEXT("3 x 5 in"), "DevOvlVXLK_3x5inch"},
    {{-1}, TEXT("2 1/4 x 3 1/4 in"), "DevOvlVXLK__2qtr13qtr1"},
    {{-1}, TEXT("User Paper"), "DevOvlVXLK_UserPaper"},
    {{-1}, TEXT("Landscape"), "DevOvlVXLK_Landscape"},
    {{-1}, TEXT("Portrait"), "DevOvlVXLK_Portrait"},
    {{-1}, TEXT("Black"), "DevOvlVXLK_Black"},
    {{-1}, TEXT("Full Color"), "DevOvlVXLK_FullColor"},
    {{-1}, TEXT("600 dpi"), "DevOvlVXLK_600dpi"},
};
const DLGDISPSTR kDlg_DevOvlDevFile_0[] = {
    {{3141}, TEXT(""), "Dlg_DevOvlDevFile"},
    {{3142}, TEXT(""), "DevOvlDevFileList"},
    {{-1}, TEXT("No."), "DevOvlDevListNO"},
    {{-1}, TEXT("Overlay Name"), "DevOvlDevListName"},
    {{-1}, TEXT("Paper Size"), "DevOvlDevListPaper"},
    {{-1}, TEXT("Orientation"), "DevOvlDevListOrientation"},
    {{-1}, TEXT("Color"), "DevOvlDevListColor"},
    {{-1}, TEXT("Resolution"), "DevOvlDevListResolution"},
    {{-1}, TEXT("Date"), "DevOvlDevListDate"},
};
// The order of the keys shows its use with an entry that has no row: "WM_SizeRange" parts from
// WM_SizePointRange at the eighth character and goes on to WM_Size.
const DLGDISPSTR kDlg_Watermark_0[] = {
    {{111}, TEXT(""), "Dlg_Watermark"},
    {{1450}, TEXT(""), "WM_Current"},
    {{1679}, TEXT(""), "WM_Up"},
    {{1680}, TEXT(""), "WM_Down"},
    {{1682}, TEXT(""), "WM_Name"},
    {{1683}, TEXT(""), "WM_String"},
    {{1602}, TEXT(""), "WM_Add"},
    {{1684}, TEXT(""), "WM_Delete"},
    {{1441}, TEXT(""), "WM_Position"},
    {{1442}, TEXT(""), "WM_Pos_X"},
    {{1446}, TEXT(""), "WM_Pos_Y"},
    {{1342}, TEXT(""), "WM_Pos_Center"},
    // A row's key takes the first entry it begins: the longer keys first.
    {{1384}, TEXT(""), "WM_AngleDegree"},
    {{1383}, TEXT(""), "WM_Angle"},
    {{1685}, TEXT(""), "WM_Font"},
    {{1686}, TEXT(""), "WM_Style"},
    {{1687}, TEXT(""), "WM_Color"},
    {{1690}, TEXT(""), "WM_SizePointRange"},
    {{1688}, TEXT(""), "WM_Size"},
    {{1691}, TEXT(""), "WM_Box"},
    {{1385}, TEXT(""), "WM_TextDensity"},
    {{1694}, TEXT(""), "WM_DensityLight"},
    {{1695}, TEXT(""), "WM_DensityThick"},
    {{1581}, TEXT(""), "WM_Sharing"},
    {{1056}, TEXT(""), "WM_Transparent"},
    {{1054}, TEXT(""), "WM_FirstPage"},
    {{1234}, TEXT(""), "WM_Repeat"},
};
const DLGDISPSTR kDlg_DateTimeFormat_0[] = {
    {{2083}, TEXT(""), "Dlg_DateTimeFormat"},
    {{2084}, TEXT(""), "DateFormat"},
    {{2086}, TEXT(""), "TimeFormat"},
    {{2088}, TEXT(""), "DateTimePreview"},
};
// Index 0 of three tables for one section. DPE_DateTime begins the five DateTime keys after it;
// each of those has a row here and takes its entry by exact key, so the shorter key may stand
// first.
const DLGDISPSTR kDlg_DateTimePageEdit_0[] = {
    {{2055}, TEXT(""), "Dlg_DateTimePageEdit"},
    {{2237}, TEXT(""), "DPE_DateTime"},
    {{2058}, TEXT(""), "DPE_DateTimeFormat"},
    {{2060}, TEXT(""), "DPE_DateTimeEdit"},
    {{1041}, TEXT(""), "DPE_DateTimePagetoPrint"},
    {{2063}, TEXT(""), "DPE_DateTimeColor"},
    {{2065}, TEXT(""), "DPE_DateTimePosition"},
    {{2239}, TEXT(""), "DPE_PageNumber"},
    {{1604}, TEXT(""), "DPE_PageNumStartPage"},
    {{1390}, TEXT(""), "DPE_PageNumStartPageRange"},
    {{1606}, TEXT(""), "DPE_PageNumStartNum"},
    {{1392}, TEXT(""), "DPE_PageNumStartNumRange"},
    {{2548}, TEXT(""), "DPE_PageNumStartNum2"},
    {{2550}, TEXT(""), "DPE_PageNumStartNum2Edit"},
    {{2077}, TEXT(""), "DPE_PageNumPrintCover"},
    {{2079}, TEXT(""), "DPE_PageNumColor"},
    {{2081}, TEXT(""), "DPE_PageNumPosition"},
};
const DLGDISPSTR kDlg_DateTimePageEdit_1[] = {
    {{224}, TEXT(""), "Dlg_DateTimePageEdit"},
    {{2602}, TEXT(""), "DPE_Numbering"},
    {{1712}, TEXT(""), "DPE_NumberingStartNum"},
    {{1716}, TEXT(""), "DPE_NumberingStartNumRange"},
    {{2604}, TEXT(""), "DPE_NumberingDensity"},
    {{2606}, TEXT(""), "DPE_NumberingTextSize"},
    {{2237}, TEXT(""), "DPE_DateTime"},
    {{2058}, TEXT(""), "DPE_DateTimeFormat"},
    {{2060}, TEXT(""), "DPE_DateTimeEdit"},
    {{2065}, TEXT(""), "DPE_DateTimePosition"},
    {{2239}, TEXT(""), "DPE_PageNumber"},
    {{1606}, TEXT(""), "DPE_PageNumStartNum"},
    {{1392}, TEXT(""), "DPE_PageNumStartNumRange"},
    {{2081}, TEXT(""), "DPE_PageNumPosition"},
};
// Has no row for DPE_DateTimeFormat. Given the entries DPE_DateTime "A" and then
// DPE_DateTimeFormat "B", the first is exact and marks its row; the second matches that row by
// prefix only and is refused, so the row keeps "A". In the other order "B" is written first and
// "A" replaces it.
const DLGDISPSTR kDlg_DateTimePageEdit_2[] = {
    {{191}, TEXT(""), "Dlg_DateTimePageEdit"},
    {{2237}, TEXT(""), "DPE_DateTime"},
    {{1041}, TEXT(""), "DPE_DateTimePagetoPrint"},
    {{2239}, TEXT(""), "DPE_PageNumber"},
    {{1604}, TEXT(""), "DPE_PageNumStartPage"},
    {{1390}, TEXT(""), "DPE_PageNumStartPageRange"},
    {{1606}, TEXT(""), "DPE_PageNumStartNum"},
    {{1392}, TEXT(""), "DPE_PageNumStartNumRange"},
    {{2573}, TEXT(""), "DPE_PageNumSkipPages"},
};
const DLGDISPSTR kDlg_PageNumStartNum_0[] = {
    {{2551}, TEXT(""), "Dlg_PageNumStartNum"}, {{2552}, TEXT(""), "DPE_PN_PageNumFormat"},
    {{2554}, TEXT(""), "DPE_PN_ChapterNum"},   {{2557}, TEXT(""), "DPE_PN_ChapterNumRange"},
    {{1606}, TEXT(""), "DPE_PageNumStartNum"}, {{1392}, TEXT(""), "DPE_PageNumStartNumRange"},
    {{2559}, TEXT(""), "DPE_PN_Preview"},      {{2561}, TEXT(""), "DPE_PN_ChapterPreview"},
};
const DLGDISPSTR kDlg_CPE_CP_ColorSetting_0[] = {
    {{2090}, TEXT(""), "Dlg_CPE_CP_ColorSetting"},
    {{2091}, TEXT(""), "CPE_CP_Color"},
    {{2093}, TEXT(""), "CPE_CP_Density"},
    {{2099}, TEXT(""), "CPE_CP_Contrast"},
    {{-1}, TEXT(""), "CPE_CP_Density_Light"},
    {{-1}, TEXT(""), "CPE_CP_Density_Dark"},
    {{-1}, TEXT(""), "CPE_CP_Contrast_Min"},
    {{-1}, TEXT(""), "CPE_CP_Contrast_Max"},
};
const DLGDISPSTR kDlg_CPE_SS_ColorSetting_0[] = {
    {{2103}, TEXT(""), "Dlg_CPE_SS_ColorSetting"},
    {{2104}, TEXT(""), "CPE_SS_Color"},
    {{2106}, TEXT(""), "CPE_SS_Density"},
    {{-1}, TEXT(""), "CPE_SS_Density_Light"},
    {{-1}, TEXT(""), "CPE_SS_Density_Dark"},
};
const DLGDISPSTR kDlg_CSE_CP_ColorSetting_0[] = {
    {{216}, TEXT(""), "Dlg_CSE_CP_ColorSetting"},
    {{3211}, TEXT(""), "CSE_CP_Color"},
    {{3214}, TEXT(""), "CSE_CP_Density"},
    {{3222}, TEXT(""), "CSE_CP_Contrast"},
    {{-1}, TEXT(""), "CSE_CP_Density_Light"},
    {{-1}, TEXT(""), "CSE_CP_Density_Dark"},
    {{-1}, TEXT(""), "CSE_CP_Contrast_Min"},
    {{-1}, TEXT(""), "CSE_CP_Contrast_Max"},
};
// StartNumber begins the four keys that follow it up to StartNumberPreview. The exact match keeps
// them apart; by prefix alone, all their entries would be written over row StartNumber.
const DLGDISPSTR kDlg_DistributionNumEdit_0[] = {
    {{183}, TEXT(""), "Dlg_DistributionNumEdit"},  {{2165}, TEXT(""), "StartNumber"},
    {{2166}, TEXT(""), "StartNumberRange"},        {{2167}, TEXT(""), "StartNumber8DigitFix"},
    {{2168}, TEXT(""), "StartNumberRequireDigit"}, {{2088}, TEXT(""), "StartNumberPreview"},
};
const DLGDISPSTR kProperty_6_0[] = {
    {{105}, TEXT(""), "Prop_Quality"},   {{1292}, TEXT(""), "ColorOrGray"},
    {{1832}, TEXT(""), "SelectColor"},   {{1834}, TEXT(""), "TwoColors"},
    {{2355}, TEXT(""), "PrintBlack"},    {{1295}, TEXT(""), "ColorAdjust"},
    {{1019}, TEXT(""), "ColorMatching"}, {{1165}, TEXT(""), "Resolution"},
    {{3156}, TEXT(""), "AutoTrapping"},  {{3157}, TEXT(""), "BlackOverPrint"},
    {{1304}, TEXT(""), "Pattern"},       {{1299}, TEXT(""), "ImageCompression"},
    {{1298}, TEXT(""), "LusterMode"},    {{1310}, TEXT(""), "ColorSeparation"},
    {{1009}, TEXT(""), "TonerSave"},     {{2347}, TEXT(""), "EdgeStrength"},
    {{1301}, TEXT(""), "FontSetting"},
};
// The seven tables of section "Dlg_ColorAdjust" are loaded by separate LoadDispStr calls. An entry
// is written to each loaded table that has its key: ColAdj_Brightness and ColAdj_Contrast go to
// index 0 and to index 5. The arrays are declared with 6 ahead of 5; the index comes from kTables,
// so the order of declaration does not count.
const DLGDISPSTR kDlg_ColorAdjust_0[] = {
    {{147}, TEXT(""), "Dlg_ColorAdjust"},
    {{1742}, TEXT(""), "ColAdj_ColorMatchType"},
    {{1452}, TEXT(""), "ColAdj_Brightness"},
    {{1458}, TEXT(""), "ColAdj_Contrast"},
    {{1470}, TEXT(""), "ColAdj_Saturation"},
};
const DLGDISPSTR kDlg_ColorAdjust_1[] = {
    {{189}, TEXT(""), "Dlg_ColorAdjust"},
    {{2267}, TEXT(""), "ColAdj_RGBProf"},
    {{2269}, TEXT(""), "ColAdj_DestinationProf"},
    {{2272}, TEXT(""), "ColAdj_SimulationProf"},
    {{2274}, TEXT(""), "ColAdj_MatchPaperColor"},
    {{2275}, TEXT(""), "ColAdj_Simu_CMYKGray"},
};
const DLGDISPSTR kDlg_ColorAdjust_2[] = {
    {{148}, TEXT(""), "Dlg_ColorAdjust"},
    {{1754}, TEXT(""), "ColAdj_Cyan"},
    {{1759}, TEXT(""), "ColAdj_Magenta"},
    {{1766}, TEXT(""), "ColAdj_Yellow"},
    {{1481}, TEXT(""), "ColAdj_Black"},
};
const DLGDISPSTR kDlg_ColorAdjust_3[] = {
    {{149}, TEXT(""), "Dlg_ColorAdjust"},
    {{1776}, TEXT(""), "ColAdj_PureBlack"},
    {{1746}, TEXT(""), "ColAdj_Screen"},
    {{1750}, TEXT(""), "ColAdj_Smoothing"},
};
const DLGDISPSTR kDlg_ColorAdjust_4[] = {
    {{162}, TEXT(""), "Dlg_ColorAdjust"},
    {{1883}, TEXT(""), "ColAdj_MatchBalance"},
    {{1885}, TEXT(""), "ColAdj_ScreenSmooth"},
};
// The Color Adjust dialog: its caption, the tab labels (texts without a control, taken by their keys), the
// radio buttons and the profile buttons.
const DLGDISPSTR kDlg_ColorAdjust_6[] = {
    {{146}, TEXT(""), "Dlg_ColorAdjust"},
    {{-1}, TEXT("Color Matching"), "ColAdj_ColMatching"},
    {{-1}, TEXT("Color Balance"), "ColAdj_ColBalance"},
    {{-1}, TEXT("ICM Profile"), "ColAdj_IccProf"},
    {{-1}, TEXT("Others"), "ColAdj_ColOther"},
    {{-1}, TEXT("Graphics"), "ColAdj_ColEach"},
    {{1740}, TEXT(""), "ColAdj_AllObject"},
    {{1741}, TEXT(""), "ColAdj_EachObject"},
    {{1528}, TEXT(""), "ColAdj_ManageProfile"},
    {{1393}, TEXT(""), "ColAdj_Profile_Download"},
};
const DLGDISPSTR kDlg_ColorAdjust_5[] = {
    {{225}, TEXT(""), "Dlg_ColorAdjust"},
    {{2357}, TEXT(""), "Dnst_Density"},
    {{1452}, TEXT(""), "ColAdj_Brightness"},
    {{1458}, TEXT(""), "ColAdj_Contrast"},
};
const DLGDISPSTR kDlg_ColorAdjust_T1_0[] = {
    {{197}, TEXT(""), "Dlg_ColorAdjust_T1"},
    {{2357}, TEXT(""), "Dnst_Density"},
    {{1452}, TEXT(""), "ColAdj_Brightness"},
    {{1458}, TEXT(""), "ColAdj_Contrast"},
};
const DLGDISPSTR kDlg_ICM_0[] = {
    {{129}, TEXT(""), "Dlg_ICM"},           {{1381}, TEXT(""), "ICM_Method"},
    {{1355}, TEXT(""), "ICM_Host"},         {{1356}, TEXT(""), "ICM_Printer"},
    {{1357}, TEXT(""), "ICM_PrinterCalib"}, {{1382}, TEXT(""), "ICM_Intent"},
    {{1358}, TEXT(""), "ICM_Pictures"},     {{1359}, TEXT(""), "ICM_Graphics"},
    {{1360}, TEXT(""), "ICM_Proof"},        {{1361}, TEXT(""), "ICM_Match"},
};
const DLGDISPSTR kDlg_ManageProfile_0[] = {
    {{126}, TEXT(""), "Dlg_ManageProfile"},         {{-1}, TEXT("RGB Color"), "Prof_RGBColor"},
    {{-1}, TEXT("Simulation"), "Prof_Simulation"},  {{-1}, TEXT("Destination"), "Prof_Destination"},
    {{-1}, TEXT("File Name"), "Prof_FileNameList"}, {{-1}, TEXT("Profile Name"), "Prof_ProfNameList"},
    {{-1}, TEXT("Location"), "Prof_LocationList"},
};
const DLGDISPSTR kDlg_FontSetting_0[] = {
    {{121}, TEXT(""), "Dlg_FontSetting"},
    {{-1}, TEXT("<Not use>"), "PrinterFontNotUse"},
    {{1490}, TEXT(""), "FontDownload"},
    {{1492}, TEXT(""), "FontSubstitute"},
    {{1493}, TEXT(""), "FontSubTable"},
    {{1494}, TEXT(""), "TrueTypeFontList"},
    {{1495}, TEXT(""), "PrinterFontList"},
    {{1497}, TEXT(""), "EditFontSubTable"},
    {{1498}, TEXT(""), "TrueTypeFont"},
};
const DLGDISPSTR kProperty_Other_0[] = {
    {{187}, TEXT(""), "Prop_Other"},         {{2263}, TEXT(""), "ExcelJobCtrl"},
    {{2261}, TEXT(""), "PowerPointJobCtrl"}, {{1218}, TEXT(""), "EmailNotify"},
    {{2527}, TEXT(""), "RectOutMode"},       {{2592}, TEXT(""), "TwoColorGradation"},
    {{2597}, TEXT(""), "CheckBlankRatio"},   {{1865}, TEXT(""), "VersionInfo"},
};
// No row has the bare key "Version". An entry with that key matches Version_Driver first, over
// seven characters, and fills it. Once an entry "Version_Driver" with text has been taken,
// "Version" is refused. The text of the row is then copied to the buffer behind
// GetVersionDriverLabel.
const DLGDISPSTR kDlg_VersionInfo_0[] = {
    {{186}, TEXT(""), "Dlg_VersionInfo"},
    {{-1}, TEXT("Version"), "Version_Driver"},
    {{-1}, TEXT(""), "Version_Core"},
    {{-1}, TEXT(""), "Version_Sub"},
    {{-1}, TEXT(""), "Version_XPD"},
    {{1176}, TEXT(""), "DriverInfo"},
    {{2265}, TEXT(""), "VersionInfo_Close"},
};
// The Version page's table; its driver-version label row "Version" comes last, so that the longer keys
// that begin with it find their own rows first.
const DLGDISPSTR kProperty_Version_0[] = {
    {{106}, TEXT(""), "Prop_Version"},  {{-1}, TEXT(""), "Version_Core"}, {{-1}, TEXT(""), "Version_Sub"},
    {{-1}, TEXT(""), "Version_XPD"},    {{1176}, TEXT(""), "DriverInfo"}, {{-1}, TEXT("Version"), "Version"},
};
const DLGDISPSTR kPop_ChkBlankRatio_0[] = {
    {{3229}, TEXT(""), "Pop_ChkBlankRatio"},
    {{6}, TEXT(""), "pop_ChkBlankRatio_Yes"},
    {{7}, TEXT(""), "pop_ChkBlankRatio_No"},
};
// By the exact match, an entry "Consumable1" goes to the row of that key although Consumable10
// stands before it and matches over eleven characters; if it has text, it replaces "Black Toner".
// An unlisted "Consumable13" differs from rows 10 to 12 in its last character and falls to
// Consumable1.
const DLGDISPSTR kDlg_Consumables_0[] = {
    {{152}, TEXT(""), "Dlg_Consumables"},
    // Keys match over the shorter length, so "Consumable1" and "Consumable10" to "Consumable12" take each
    // other's texts: rows 10 to 12 come first and keep theirs, and row 1 shows its built-in text.
    {{1820}, TEXT(""), "Consumable10"},
    {{1824}, TEXT(""), "Consumable11"},
    {{1828}, TEXT(""), "Consumable12"},
    {{1784}, TEXT("Black Toner"), "Consumable1"},
    {{1788}, TEXT(""), "Consumable2"},
    {{1792}, TEXT(""), "Consumable3"},
    {{1796}, TEXT(""), "Consumable4"},
    {{1800}, TEXT(""), "Consumable5"},
    {{1804}, TEXT(""), "Consumable6"},
    {{1808}, TEXT(""), "Consumable7"},
    {{1812}, TEXT(""), "Consumable8"},
    {{1816}, TEXT(""), "Consumable9"},
    {{-1}, TEXT(""), "ConsumReady"},
    {{-1}, TEXT(""), "ConsumNearFull"},
    {{-1}, TEXT(""), "ConsumFull"},
    {{-1}, TEXT(""), "ConsumNearEmpty"},
    {{-1}, TEXT(""), "ConsumEmpty"},
    {{1783}, TEXT(""), "Mervox"},
    {{1782}, TEXT(""), "RefreshConsum"},
    {{2}, TEXT(""), "CloseConsumDlg"},
};
const DLGDISPSTR kDlg_Overlay_SharedFolder_0[] = {
    {{221}, TEXT(""), "Dlg_Overlay_SharedFolder"},
    {{3290}, TEXT(""), "OSF_Folder"},
    {{3292}, TEXT(""), "OSF_ChangeFolder"},
};
const DLGDISPSTR kDlg_Overlay_SharedFolderEdit_0[] = {
    {{222}, TEXT(""), "Dlg_Overlay_SharedFolderEdit"},
    {{-1}, TEXT(""), "OSFF_Folder_Select"},
};
const DLGDISPSTR kProperty_13_0[] = {
    {{161}, TEXT(""), "Prop_Initialize"},
};
const DLGDISPSTR kDlg_UserAuthenticationSetting_0[] = {
    {{158}, TEXT(""), "Dlg_UserAuthenticationSetting"},
};
const DLGDISPSTR kDlg_AccountTrackSetting_0[] = {
    {{160}, TEXT(""), "Dlg_AccountTrackSetting"},
};
const DLGDISPSTR kDlg_EmailAddressSetting_0[] = {
    {{159}, TEXT(""), "Dlg_EmailAddressSetting"},
    {{1218}, TEXT(""), "EmailNotifyCheck"},
};
// Entries for options without a row are dropped, so a new option needs a row here and one more
// place in s_Property_10_0, whose 25 places are used up by these 24 rows and the ending row.
const DLGDISPSTR kProperty_10_0[] = {
    {{102}, TEXT(""), "Prop_Configure"},
    {{1329}, TEXT(""), "DeviceOption"},
    {{1079}, TEXT(""), "OptionSetting"},
    {{1062}, TEXT(""), "RefreshOption"},
    {{1858}, TEXT(""), "AcquisitionSetting"},
    {{1840}, TEXT(""), "Lumeridge"},
    {{1842}, TEXT(""), "StartUp"},
    {{-1}, TEXT(""), "OpMemory"},
    {{-1}, TEXT(""), "OpHDD"},
    {{-1}, TEXT(""), "OpManualFeed"},
    {{-1}, TEXT(""), "OpDuplex"},
    {{-1}, TEXT(""), "OpInTrayUnit"},
    {{-1}, TEXT(""), "OpOutTrayUnit"},
    {{-1}, TEXT(""), "OpMailBinKit"},
    {{-1}, TEXT(""), "OpPunchKit"},
    {{-1}, TEXT(""), "OpSaddleKit"},
    {{-1}, TEXT(""), "OpMultiFoldUnit"},
    {{-1}, TEXT(""), "OpStacker"},
    {{-1}, TEXT(""), "OpStaplerUnit"},
    {{-1}, TEXT(""), "OpPerfectBinder"},
    {{-1}, TEXT(""), "OpGBCStreemPunch"},
    {{-1}, TEXT(""), "OpCoverSheetUnit"},
    {{-1}, TEXT(""), "OpTrimmerUnit"},
    {{-1}, TEXT(""), "OpA3Unit"},
};
const DLGDISPSTR kDlg_AcquisitionSetting_0[] = {
    {{154}, TEXT(""), "Dlg_AcquisitionSetting"},
    {{1851}, TEXT(""), "AutoAcquisition"},
    {{1852}, TEXT(""), "DestPrinterPort"},
    {{1855}, TEXT(""), "DestPrinterName"},
};
const DLGDISPSTR kProperty_11_0[] = {
    {{107}, TEXT(""), "Prop_Settings"},
    {{2266}, TEXT(""), "EMFSpool"},
    {{1106}, TEXT(""), "DisplayConstMsg"},
    {{1238}, TEXT(""), "UseServerForm"},
    {{1864}, TEXT(""), "FirstSheetAll"},
    {{1863}, TEXT(""), "HardSecurityMode"},
    {{2189}, TEXT(""), "VerifyAuthentic"},
    {{2190}, TEXT(""), "PopupAuthenticDlg"},
    {{3287}, TEXT(""), "Overlay_Shared"},
    {{3288}, TEXT(""), "OverlaySharedFolder"},
    {{860}, TEXT(""), "MT_Management"},
    {{1232}, TEXT(""), "SetCustomPaper"},
};
const DLGDISPSTR kDlg_CustomPaper_0[] = {
    {{115}, TEXT(""), "Dlg_CustomPaper"},
    {{1546}, TEXT(""), "CustomPaperList"},
    {{1549}, TEXT(""), "Paper_Add"},
    {{1550}, TEXT(""), "Paper_Del"},
    {{1551}, TEXT(""), "Paper_Setting"},
    {{1552}, TEXT(""), "Paper_Name"},
    {{1554}, TEXT(""), "Paper_Width"},
    {{1558}, TEXT(""), "Paper_Length"},
    {{1409}, TEXT(""), "Paper_Unit"},
    {{1240}, TEXT(""), "Paper_MM"},
    {{1241}, TEXT(""), "Paper_Inch"},
};
// Not in kTables: UseCopyProtectDrvTable lays it over the storage of kDlg_CopyProtectEdit_0. The
// number of its first row is 3270, but GetDispStrTableById still finds the table under 2124, the
// id that kTables gives.
const DLGDISPSTR kCopyProtectDrvEdit[] = {
    {{3270}, TEXT(""), "Dlg_CopyProtectDrvEdit"},
    {{1683}, TEXT(""), "CPDE_String"},
    {{2141}, TEXT(""), "CPDE_TextSize"},
    {{-1}, TEXT(""), "CPDE_TextAngle"},
    {{2150}, TEXT(""), "CPDE_Effect"},
    {{2152}, TEXT(""), "CPDE_Placement"},
    {{2154}, TEXT(""), "CPDE_Pattern"},
    {{2156}, TEXT(""), "CPDE_Color"},
    {{-1}, TEXT(""), "CPDE_Density"},
    {{1685}, TEXT(""), "CPDE_Font"},
    {{1032}, TEXT(""), "Default"},
};
// The writable storages, paired with the built-in arrays in kTables. Each is at least one row
// longer than its array: 17 here for 16 rows. The spare row stays zero, and its empty key is what
// ends the loops over a table. Adding a built-in row without raising the size can make the reset
// drop the last row, with no message from the compiler.
DLGDISPSTR s_Property_0_0[17];
DLGDISPSTR s_Dlg_SaveEasySet_0[2];
DLGDISPSTR s_Dlg_SaveEasySet2_0[2];
DLGDISPSTR s_Dlg_EditEasySet_0[19];
DLGDISPSTR s_Easy_ShowSetting_0[41];
DLGDISPSTR s_Dlg_EasySetOpt_0[2];
DLGDISPSTR s_Dlg_ImportEasySet_0[5];
DLGDISPSTR s_Dlg_ExportEasySet_0[5];
DLGDISPSTR s_Property_MT1_0[5];
DLGDISPSTR s_Dlg_MyTab_Setting_0[11];
DLGDISPSTR s_PgBar_MyTab_Waiting_0[3];
DLGDISPSTR s_MyTab_Right_Menu_0[10];
DLGDISPSTR s_Dlg_MyTab_Management_0[6];
DLGDISPSTR s_Property_1_0[24];
DLGDISPSTR s_Dlg_UserPaper_0[7];
DLGDISPSTR s_Dlg_MediaTypeAuto_0[7];
DLGDISPSTR s_Dlg_MediaType_0[9];
DLGDISPSTR s_Dlg_UserSetting_0[5];
DLGDISPSTR s_Dlg_AuthenticationSetting_0[5];
DLGDISPSTR s_Dlg_AuthenticationSVSetting_0[2];
DLGDISPSTR s_Dlg_InterimAuthenticSetting_0[2];
DLGDISPSTR s_Dlg_InterimAuthenticSetting_1[9];
DLGDISPSTR s_Property_2_0[20];
DLGDISPSTR s_Dlg_SetNupStyle_0[6];
DLGDISPSTR s_Dlg_SetBookletStyle_0[4];
DLGDISPSTR s_Dlg_SetBindShift_0[11];
DLGDISPSTR s_Dlg_SetImgShiftPrn_0[11];
DLGDISPSTR s_Dlg_PrintPosition_0[6];
DLGDISPSTR s_Property_12_0[8];
DLGDISPSTR s_Dlg_TABImageShift_0[4];
DLGDISPSTR s_Property_3_0[10];
DLGDISPSTR s_Property_4_0[11];
DLGDISPSTR s_Property_4_1[11];
DLGDISPSTR s_Dlg_HeaderFooterEdit_0[24];
DLGDISPSTR s_Dlg_NumberingEdit_0[8];
// Thirty built-in rows, so there is one place more than the ending row needs. The same storage
// takes the eleven rows of kCopyProtectDrvEdit, and the static_assert in UseCopyProtectDrvTable
// ties its size to those, not to the thirty.
DLGDISPSTR s_Dlg_CopyProtectEdit_0[32];
DLGDISPSTR s_Dlg_CopyProtectEdit_1[4];
DLGDISPSTR s_Dlg_CopyProtect2Edit_0[24];
DLGDISPSTR s_Dlg_CreateOvlForm_0[2];
DLGDISPSTR s_Dlg_ImportOvlForm_0[2];
DLGDISPSTR s_Dlg_ManageOvlForm_0[5];
DLGDISPSTR s_Dlg_OverlayInfo_0[22];
DLGDISPSTR s_Dlg_DevOverlayInfo_0[67];
DLGDISPSTR s_Dlg_DevOvlDevFile_0[10];
DLGDISPSTR s_Dlg_Watermark_0[28];
DLGDISPSTR s_Dlg_DateTimeFormat_0[5];
DLGDISPSTR s_Dlg_DateTimePageEdit_0[18];
DLGDISPSTR s_Dlg_DateTimePageEdit_1[15];
DLGDISPSTR s_Dlg_DateTimePageEdit_2[10];
DLGDISPSTR s_Dlg_PageNumStartNum_0[9];
DLGDISPSTR s_Dlg_CPE_CP_ColorSetting_0[9];
DLGDISPSTR s_Dlg_CPE_SS_ColorSetting_0[6];
DLGDISPSTR s_Dlg_CSE_CP_ColorSetting_0[9];
DLGDISPSTR s_Dlg_DistributionNumEdit_0[7];
DLGDISPSTR s_Property_6_0[18];
DLGDISPSTR s_Dlg_ColorAdjust_0[6];
DLGDISPSTR s_Dlg_ColorAdjust_1[7];
DLGDISPSTR s_Dlg_ColorAdjust_2[6];
DLGDISPSTR s_Dlg_ColorAdjust_3[5];
DLGDISPSTR s_Dlg_ColorAdjust_4[4];
DLGDISPSTR s_Dlg_ColorAdjust_6[11];
DLGDISPSTR s_Dlg_ColorAdjust_5[5];
DLGDISPSTR s_Dlg_ColorAdjust_T1_0[5];
DLGDISPSTR s_Dlg_ICM_0[11];
DLGDISPSTR s_Dlg_ManageProfile_0[8];
DLGDISPSTR s_Dlg_FontSetting_0[10];
DLGDISPSTR s_Property_Other_0[9];
DLGDISPSTR s_Dlg_VersionInfo_0[8];
DLGDISPSTR s_Property_Version_0[7];
DLGDISPSTR s_Pop_ChkBlankRatio_0[4];
DLGDISPSTR s_Dlg_Consumables_0[22];
DLGDISPSTR s_Dlg_Overlay_SharedFolder_0[4];
DLGDISPSTR s_Dlg_Overlay_SharedFolderEdit_0[3];
DLGDISPSTR s_Property_13_0[2];
DLGDISPSTR s_Dlg_UserAuthenticationSetting_0[2];
DLGDISPSTR s_Dlg_AccountTrackSetting_0[2];
DLGDISPSTR s_Dlg_EmailAddressSetting_0[3];
DLGDISPSTR s_Property_10_0[25];
DLGDISPSTR s_Dlg_AcquisitionSetting_0[5];
DLGDISPSTR s_Property_11_0[13];
DLGDISPSTR s_Dlg_CustomPaper_0[12];

// Pairs each storage with its section, index and dialog id, and is walked from the top by both
// searches. The order decides where an id stands twice: 108 gives Dlg_CreateOvlForm, not
// Dlg_ImportOvlForm. The rows with id 0 are Easy_ShowSetting and index 1 of
// Dlg_InterimAuthenticSetting. One row has an alias, Dlg_CopyProtectDrvEdit, which finds the
// storage of Dlg_CopyProtectEdit index 0 whichever set of rows it holds.
const DispTableDef kTables[] = {
    {"Property_0", nullptr, 0, 1130, TABLE(kProperty_0_0, s_Property_0_0)},
    {"Dlg_SaveEasySet", nullptr, 0, 167, TABLE(kDlg_SaveEasySet_0, s_Dlg_SaveEasySet_0)},
    {"Dlg_SaveEasySet2", nullptr, 0, 220, TABLE(kDlg_SaveEasySet2_0, s_Dlg_SaveEasySet2_0)},
    {"Dlg_EditEasySet", nullptr, 0, 168, TABLE(kDlg_EditEasySet_0, s_Dlg_EditEasySet_0)},
    {"Easy_ShowSetting", nullptr, 0, 0, TABLE(kEasy_ShowSetting_0, s_Easy_ShowSetting_0)},
    {"Dlg_EasySetOpt", nullptr, 0, 170, TABLE(kDlg_EasySetOpt_0, s_Dlg_EasySetOpt_0)},
    {"Dlg_ImportEasySet", nullptr, 0, 169, TABLE(kDlg_ImportEasySet_0, s_Dlg_ImportEasySet_0)},
    {"Dlg_ExportEasySet", nullptr, 0, 169, TABLE(kDlg_ExportEasySet_0, s_Dlg_ExportEasySet_0)},
    {"Property_MT1", nullptr, 0, 800, TABLE(kProperty_MT1_0, s_Property_MT1_0)},
    {"Dlg_MyTab_Setting", nullptr, 0, 820, TABLE(kDlg_MyTab_Setting_0, s_Dlg_MyTab_Setting_0)},
    {"PgBar_MyTab_Waiting", nullptr, 0, 840, TABLE(kPgBar_MyTab_Waiting_0, s_PgBar_MyTab_Waiting_0)},
    {"MyTab_Right_Menu", nullptr, 0, 900, TABLE(kMyTab_Right_Menu_0, s_MyTab_Right_Menu_0)},
    {"Dlg_MyTab_Management", nullptr, 0, 861, TABLE(kDlg_MyTab_Management_0, s_Dlg_MyTab_Management_0)},
    {"Property_1", nullptr, 0, 100, TABLE(kProperty_1_0, s_Property_1_0)},
    {"Dlg_UserPaper", nullptr, 0, 151, TABLE(kDlg_UserPaper_0, s_Dlg_UserPaper_0)},
    {"Dlg_MediaTypeAuto", nullptr, 0, 164, TABLE(kDlg_MediaTypeAuto_0, s_Dlg_MediaTypeAuto_0)},
    {"Dlg_MediaType", nullptr, 0, 130, TABLE(kDlg_MediaType_0, s_Dlg_MediaType_0)},
    {"Dlg_UserSetting", nullptr, 0, 131, TABLE(kDlg_UserSetting_0, s_Dlg_UserSetting_0)},
    {"Dlg_AuthenticationSetting", nullptr, 0, 2171,
     TABLE(kDlg_AuthenticationSetting_0, s_Dlg_AuthenticationSetting_0)},
    {"Dlg_AuthenticationSVSetting", nullptr, 0, 2178,
     TABLE(kDlg_AuthenticationSVSetting_0, s_Dlg_AuthenticationSVSetting_0)},
    {"Dlg_InterimAuthenticSetting", nullptr, 0, 188,
     TABLE(kDlg_InterimAuthenticSetting_0, s_Dlg_InterimAuthenticSetting_0)},
    {"Dlg_InterimAuthenticSetting", nullptr, 1, 0,
     TABLE(kDlg_InterimAuthenticSetting_1, s_Dlg_InterimAuthenticSetting_1)},
    {"Property_2", nullptr, 0, 101, TABLE(kProperty_2_0, s_Property_2_0)},
    {"Dlg_SetNupStyle", nullptr, 0, 116, TABLE(kDlg_SetNupStyle_0, s_Dlg_SetNupStyle_0)},
    {"Dlg_SetBookletStyle", nullptr, 0, 134, TABLE(kDlg_SetBookletStyle_0, s_Dlg_SetBookletStyle_0)},
    {"Dlg_SetBindShift", nullptr, 0, 117, TABLE(kDlg_SetBindShift_0, s_Dlg_SetBindShift_0)},
    {"Dlg_SetImgShiftPrn", nullptr, 0, 135, TABLE(kDlg_SetImgShiftPrn_0, s_Dlg_SetImgShiftPrn_0)},
    {"Dlg_PrintPosition", nullptr, 0, 163, TABLE(kDlg_PrintPosition_0, s_Dlg_PrintPosition_0)},
    {"Property_12", nullptr, 0, 109, TABLE(kProperty_12_0, s_Property_12_0)},
    {"Dlg_TABImageShift", nullptr, 0, 2322, TABLE(kDlg_TABImageShift_0, s_Dlg_TABImageShift_0)},
    {"Property_3", nullptr, 0, 112, TABLE(kProperty_3_0, s_Property_3_0)},
    {"Property_4", nullptr, 0, 104, TABLE(kProperty_4_0, s_Property_4_0)},
    {"Property_4", nullptr, 1, 190, TABLE(kProperty_4_1, s_Property_4_1)},
    {"Dlg_HeaderFooterEdit", nullptr, 0, 185, TABLE(kDlg_HeaderFooterEdit_0, s_Dlg_HeaderFooterEdit_0)},
    {"Dlg_NumberingEdit", nullptr, 0, 193, TABLE(kDlg_NumberingEdit_0, s_Dlg_NumberingEdit_0)},
    {"Dlg_CopyProtectEdit", "Dlg_CopyProtectDrvEdit", 0, 2124,
     TABLE(kDlg_CopyProtectEdit_0, s_Dlg_CopyProtectEdit_0)},
    {"Dlg_CopyProtectEdit", nullptr, 1, 198, TABLE(kDlg_CopyProtectEdit_1, s_Dlg_CopyProtectEdit_1)},
    {"Dlg_CopyProtect2Edit", nullptr, 0, 215, TABLE(kDlg_CopyProtect2Edit_0, s_Dlg_CopyProtect2Edit_0)},
    {"Dlg_CreateOvlForm", nullptr, 0, 108, TABLE(kDlg_CreateOvlForm_0, s_Dlg_CreateOvlForm_0)},
    {"Dlg_ImportOvlForm", nullptr, 0, 108, TABLE(kDlg_ImportOvlForm_0, s_Dlg_ImportOvlForm_0)},
    {"Dlg_ManageOvlForm", nullptr, 0, 127, TABLE(kDlg_ManageOvlForm_0, s_Dlg_ManageOvlForm_0)},
    {"Dlg_OverlayInfo", nullptr, 0, 119, TABLE(kDlg_OverlayInfo_0, s_Dlg_OverlayInfo_0)},
    {"Dlg_DevOverlayInfo", nullptr, 0, 3108, TABLE(kDlg_DevOverlayInfo_0, s_Dlg_DevOverlayInfo_0)},
    {"Dlg_DevOvlDevFile", nullptr, 0, 3141, TABLE(kDlg_DevOvlDevFile_0, s_Dlg_DevOvlDevFile_0)},
    {"Dlg_Watermark", nullptr, 0, 111, TABLE(kDlg_Watermark_0, s_Dlg_Watermark_0)},
    {"Dlg_DateTimeFormat", nullptr, 0, 2083, TABLE(kDlg_DateTimeFormat_0, s_Dlg_DateTimeFormat_0)},
    {"Dlg_DateTimePageEdit", nullptr, 0, 2055, TABLE(kDlg_DateTimePageEdit_0, s_Dlg_DateTimePageEdit_0)},
    {"Dlg_DateTimePageEdit", nullptr, 1, 224, TABLE(kDlg_DateTimePageEdit_1, s_Dlg_DateTimePageEdit_1)},
    {"Dlg_DateTimePageEdit", nullptr, 2, 191, TABLE(kDlg_DateTimePageEdit_2, s_Dlg_DateTimePageEdit_2)},
    {"Dlg_PageNumStartNum", nullptr, 0, 2551, TABLE(kDlg_PageNumStartNum_0, s_Dlg_PageNumStartNum_0)},
    {"Dlg_CPE_CP_ColorSetting", nullptr, 0, 2090,
     TABLE(kDlg_CPE_CP_ColorSetting_0, s_Dlg_CPE_CP_ColorSetting_0)},
    {"Dlg_CPE_SS_ColorSetting", nullptr, 0, 2103,
     TABLE(kDlg_CPE_SS_ColorSetting_0, s_Dlg_CPE_SS_ColorSetting_0)},
    {"Dlg_CSE_CP_ColorSetting", nullptr, 0, 216,
     TABLE(kDlg_CSE_CP_ColorSetting_0, s_Dlg_CSE_CP_ColorSetting_0)},
    {"Dlg_DistributionNumEdit", nullptr, 0, 183,
     TABLE(kDlg_DistributionNumEdit_0, s_Dlg_DistributionNumEdit_0)},
    {"Property_6", nullptr, 0, 105, TABLE(kProperty_6_0, s_Property_6_0)},
    {"Dlg_ColorAdjust", nullptr, 0, 147, TABLE(kDlg_ColorAdjust_0, s_Dlg_ColorAdjust_0)},
    {"Dlg_ColorAdjust", nullptr, 1, 189, TABLE(kDlg_ColorAdjust_1, s_Dlg_ColorAdjust_1)},
    {"Dlg_ColorAdjust", nullptr, 2, 148, TABLE(kDlg_ColorAdjust_2, s_Dlg_ColorAdjust_2)},
    {"Dlg_ColorAdjust", nullptr, 3, 149, TABLE(kDlg_ColorAdjust_3, s_Dlg_ColorAdjust_3)},
    {"Dlg_ColorAdjust", nullptr, 4, 162, TABLE(kDlg_ColorAdjust_4, s_Dlg_ColorAdjust_4)},
    {"Dlg_ColorAdjust", nullptr, 5, 225, TABLE(kDlg_ColorAdjust_5, s_Dlg_ColorAdjust_5)},
    {"Dlg_ColorAdjust", nullptr, 6, 146, TABLE(kDlg_ColorAdjust_6, s_Dlg_ColorAdjust_6)},
    {"Dlg_ColorAdjust_T1", nullptr, 0, 197, TABLE(kDlg_ColorAdjust_T1_0, s_Dlg_ColorAdjust_T1_0)},
    {"Dlg_ICM", nullptr, 0, 129, TABLE(kDlg_ICM_0, s_Dlg_ICM_0)},
    {"Dlg_ManageProfile", nullptr, 0, 126, TABLE(kDlg_ManageProfile_0, s_Dlg_ManageProfile_0)},
    {"Dlg_FontSetting", nullptr, 0, 121, TABLE(kDlg_FontSetting_0, s_Dlg_FontSetting_0)},
    {"Property_Other", nullptr, 0, 187, TABLE(kProperty_Other_0, s_Property_Other_0)},
    {"Dlg_VersionInfo", nullptr, 0, 186, TABLE(kDlg_VersionInfo_0, s_Dlg_VersionInfo_0)},
    {"Property_Version", nullptr, 0, 106, TABLE(kProperty_Version_0, s_Property_Version_0)},
    {"Pop_ChkBlankRatio", nullptr, 0, 3229, TABLE(kPop_ChkBlankRatio_0, s_Pop_ChkBlankRatio_0)},
    {"Dlg_Consumables", nullptr, 0, 152, TABLE(kDlg_Consumables_0, s_Dlg_Consumables_0)},
    {"Dlg_Overlay_SharedFolder", nullptr, 0, 221,
     TABLE(kDlg_Overlay_SharedFolder_0, s_Dlg_Overlay_SharedFolder_0)},
    {"Dlg_Overlay_SharedFolderEdit", nullptr, 0, 222,
     TABLE(kDlg_Overlay_SharedFolderEdit_0, s_Dlg_Overlay_SharedFolderEdit_0)},
    {"Property_13", nullptr, 0, 161, TABLE(kProperty_13_0, s_Property_13_0)},
    {"Dlg_UserAuthenticationSetting", nullptr, 0, 158,
     TABLE(kDlg_UserAuthenticationSetting_0, s_Dlg_UserAuthenticationSetting_0)},
    {"Dlg_AccountTrackSetting", nullptr, 0, 160,
     TABLE(kDlg_AccountTrackSetting_0, s_Dlg_AccountTrackSetting_0)},
    {"Dlg_EmailAddressSetting", nullptr, 0, 159,
     TABLE(kDlg_EmailAddressSetting_0, s_Dlg_EmailAddressSetting_0)},
    {"Property_10", nullptr, 0, 102, TABLE(kProperty_10_0, s_Property_10_0)},
    {"Dlg_AcquisitionSetting", nullptr, 0, 154, TABLE(kDlg_AcquisitionSetting_0, s_Dlg_AcquisitionSetting_0)},
    {"Property_11", nullptr, 0, 107, TABLE(kProperty_11_0, s_Property_11_0)},
    {"Dlg_CustomPaper", nullptr, 0, 115, TABLE(kDlg_CustomPaper_0, s_Dlg_CustomPaper_0)},
};

// Texts taken out of the tables.
WCHAR s_szEasySetDefault[32];
// Holds 31 characters and the NUL, a third of the room of the title buffers after it; a longer
// text from the file is cut by lstrcpynW.
WCHAR s_szEasySetUntitled[32];
WCHAR s_szCreateOvlFormTitle[96];
WCHAR s_szImportOvlFormTitle[96];
WCHAR s_aszOvlFormColumn[3][96];
// Indexed 0 to 8 by GetOverlayInfoLabel. The limit 9 stands there as a plain number, so a label
// added here needs the getter and kTaken changed with it.
WCHAR s_aszOverlayInfoLabel[9][96];
WCHAR s_aszProfTypeColumn[3][96];
WCHAR s_aszProfFileColumn[3][96];
WCHAR s_szPrinterFontNotUse[96];
WCHAR s_szVersionDriver[96];

// One text that lives both in a table row and in a buffer of its own. The buffer has its own start
// text because the row may be empty, and it changes only through a reset or a TakeTexts call;
// writing to the table alone does not reach it.
struct TakenText {
    const char* pszSection;
    // Looked up with regard to case, so it has to be spelled as in the table row.
    const char* pszKey;
    LPWSTR pszDst;
    // Characters in the buffer, NUL included. It is written by hand in kTaken and has to agree
    // with the array, since it is the bound of the copy.
    UINT cchDst;
    LPCWSTR pszBuiltin;
};

// Each section named here has a single table, index 0, which is why TakeTexts can go by section
// name without an index. For a section with several tables, each one loaded that has the key with
// a text would write the buffer, and the last would win.
const TakenText kTaken[] = {
    {"Property_0", "EasySetDefaults", s_szEasySetDefault, 32, TEXT("Default")},
    {"Property_0", "EasySetUntitled", s_szEasySetUntitled, 32, TEXT("Untitled")},
    {"Dlg_CreateOvlForm", "Dlg_CreateOvlForm", s_szCreateOvlFormTitle, 96,
     TEXT("Create New Overlay Form File")},
    {"Dlg_ImportOvlForm", "Dlg_ImportOvlForm", s_szImportOvlFormTitle, 96, TEXT("Import Overlay Form File")},
    {"Dlg_ManageOvlForm", "OvlForm_FileNameList", s_aszOvlFormColumn[0], 96, TEXT("File Name")},
    {"Dlg_ManageOvlForm", "OvlForm_FormNameList", s_aszOvlFormColumn[1], 96, TEXT("Overlay Name")},
    {"Dlg_ManageOvlForm", "OvlForm_LocationList", s_aszOvlFormColumn[2], 96, TEXT("Location")},
    {"Dlg_OverlayInfo", "OvlInfo_FormName", s_aszOverlayInfoLabel[0], 96, TEXT("Overlay Name:")},
    {"Dlg_OverlayInfo", "OvlInfo_FileName", s_aszOverlayInfoLabel[1], 96, TEXT("File Name:")},
    {"Dlg_OverlayInfo", "OvlInfo_Folder", s_aszOverlayInfoLabel[2], 96, TEXT("Folder:")},
    {"Dlg_OverlayInfo", "OvlInfo_Paper", s_aszOverlayInfoLabel[3], 96, TEXT("Paper Size:")},
    {"Dlg_OverlayInfo", "OvlInfo_Orientation", s_aszOverlayInfoLabel[4], 96, TEXT("Orientation:")},
    {"Dlg_OverlayInfo", "OvlInfo_Color", s_aszOverlayInfoLabel[5], 96, TEXT("Color:")},
    {"Dlg_OverlayInfo", "OvlInfo_Resolution", s_aszOverlayInfoLabel[6], 96, TEXT("Resolution:")},
    {"Dlg_OverlayInfo", "OvlInfo_FirstPage", s_aszOverlayInfoLabel[7], 96, TEXT("FirstPage")},
    {"Dlg_OverlayInfo", "OvlInfo_OtherPages", s_aszOverlayInfoLabel[8], 96, TEXT("OtherPages")},
    {"Dlg_ManageProfile", "Prof_RGBColor", s_aszProfTypeColumn[0], 96, TEXT("RGB Color")},
    {"Dlg_ManageProfile", "Prof_Simulation", s_aszProfTypeColumn[1], 96, TEXT("Simulation")},
    {"Dlg_ManageProfile", "Prof_Destination", s_aszProfTypeColumn[2], 96, TEXT("Destination")},
    {"Dlg_ManageProfile", "Prof_FileNameList", s_aszProfFileColumn[0], 96, TEXT("File Name")},
    {"Dlg_ManageProfile", "Prof_ProfNameList", s_aszProfFileColumn[1], 96, TEXT("Profile Name")},
    {"Dlg_ManageProfile", "Prof_LocationList", s_aszProfFileColumn[2], 96, TEXT("Location")},
    {"Dlg_FontSetting", "PrinterFontNotUse", s_szPrinterFontNotUse, 96, TEXT("<Not use>")},
    {"Dlg_VersionInfo", "Version_Driver", s_szVersionDriver, 96, TEXT("Version")},
};

// Set once the built-in rows and texts are in place and not cleared again, so later lookups do not
// repeat the reset and wipe loaded texts.
BOOL s_bReset = FALSE;

// Returns the first row whose index and name both fit, the alias counting as a name. There is no
// fallback to another index: section "Dlg_ICM" with index 1 gives null, as does an unknown name.
// The section is not tested for null here; GetDispStrTable does that before the call, and
// UseCopyProtectDrvTable passes a literal.
const DispTableDef* FindDef(LPCSTR pszSection, UINT nIndex) {
    for (const DispTableDef& d : kTables) {
        if (d.nIndex == nIndex && (lstrcmpiA(d.pszSection, pszSection) == 0 ||
                                   (d.pszAlias != nullptr && lstrcmpiA(d.pszAlias, pszSection) == 0)))
            return &d;
    }
    return nullptr;
}

// Lets lookups come before any explicit reset. ResetDispStrTables does not call it and works on
// kTables directly, so there is no recursion.
void EnsureReset(void) {
    if (!s_bReset)
        ResetDispStrTables();
}

// Carries state through the untyped context pointer of WalkSectionChain for two callbacks.
// ApplyDispEntry uses pTable and pExact; FindSingleEntry uses the key, the output and the flag.
// Each caller leaves the other's fields null or FALSE and keeps the context on its stack for one
// walk.
struct DispContext {
    PDLGDISPSTR pTable;
    LPCSTR pszKey; // SetDispStringSingle: the key looked for
    LPWSTR pszOut; // SetDispStringSingle: the caller's buffer
    BOOL bFound;
    // Indexed like the table rows and owned by LoadDispStrTable, so what it remembers ends with
    // that call: a second load of the same table may overwrite any row again. When it is null, no
    // record is kept.
    std::vector<bool>* pExact; // LoadDispStrTable: the rows that took the entry of their own key
};

// Writes one file entry into at most one row and returns TRUE in all cases, so that the walk goes
// on to the next entry. Among entries with the same exact key the last one with text wins. A
// prefix match can fill a row before its own entry comes, but not after it.
BOOL ApplyDispEntry(const STARTUPENTRY* pEntry, UINT, LPVOID pContext) {
    const DispContext* pCtx = static_cast<const DispContext*>(pContext);
    // The row of the same key when the table has one: a table may hold keys that begin with another of its
    // keys (a label and its range label), and each must get its own entry. Otherwise the first row that
    // matches over the shorter of the two keys.
    // A row that took the entry of its own key keeps it, whichever entry comes later.
    PDLGDISPSTR pRow = nullptr;
    bool bExact = false;
    // The loop does not stop at a prefix match, because the exact key may come further down; it
    // stops at an exact one or at the ending row. With rows HFE_StartNumber and
    // HFE_StartNumberEdit and the entry HFE_StartNumberEdit, pRow first points to the former and
    // is then moved to the latter.
    for (PDLGDISPSTR p = pCtx->pTable; p->szKey[0] != 0; p++) {
        if (lstrcmpiA(p->szKey, pEntry->szKey) == 0) {
            pRow = p;
            bExact = true;
            break;
        }
        if (pRow == nullptr && KeyMatchPrefix(p->szKey, pEntry->szKey))
            pRow = p;
    }
    // An entry without text leaves the row as it was, so built-in wording survives. As this comes
    // before the record is updated, an empty entry does not lock its row against a later prefix
    // match.
    if (pRow == nullptr || pEntry->szText[0] == 0)
        return TRUE;
    const size_t i = static_cast<size_t>(pRow - pCtx->pTable);
    if (pCtx->pExact != nullptr && i < pCtx->pExact->size()) {
        if (!bExact && (*pCtx->pExact)[i])
            return TRUE;
        if (bExact)
            (*pCtx->pExact)[i] = true;
    }
    lstrcpynW(pRow->szText, pEntry->szText, static_cast<int>(sizeof(pRow->szText) / sizeof(WCHAR)));
    return TRUE;
}

// Takes the first entry that matches the wanted key over the shorter of the two, in the order of
// the walk, without looking on for an exact key as ApplyDispEntry does. TRUE asks for the next
// entry, FALSE ends the walk.
BOOL FindSingleEntry(const STARTUPENTRY* pEntry, UINT, LPVOID pContext) {
    DispContext* pCtx = static_cast<DispContext*>(pContext);
    if (!KeyMatchPrefix(pEntry->szKey, pCtx->pszKey))
        return TRUE;
    // An empty entry counts as found but leaves the caller's buffer alone, so a text placed there
    // beforehand stays. The copy is bounded by XPD_TEXT_BUFFER and not by a size from the caller,
    // so the buffer needs that many characters.
    if (pEntry->szText[0] != 0)
        lstrcpynW(pCtx->pszOut, pEntry->szText, XPD_TEXT_BUFFER);
    pCtx->bFound = TRUE;
    return FALSE;
}

// Runs after a table was filled and copies the section's texts on to their buffers. For
// "Dlg_ManageOvlForm" three rows of kTaken fit and up to three column titles are renewed; for
// "Dlg_ICM" none fits and nothing happens.
void TakeTexts(LPCSTR pszSection, const DLGDISPSTR* pTable) {
    for (const TakenText& t : kTaken) {
        if (lstrcmpiA(t.pszSection, pszSection) != 0)
            continue;
        LPCWSTR pszText = GetDispStrText(pTable, t.pszKey);
        // A missing row and an empty text both leave the buffer with what it had, at first its
        // built-in text. So the import title stays "Import Overlay Form File" until the file has a
        // text for it.
        if (pszText != nullptr && pszText[0] != 0)
            lstrcpynW(t.pszDst, pszText, static_cast<int>(t.cchDst));
    }
}

} // namespace

// Puts all tables and taken texts back to the built-in state, discarding what was loaded and also
// the rows set by UseCopyProtectDrvTable, so it belongs before those steps. Pointers handed out
// earlier stay valid and show the built-in texts again.
void ResetDispStrTables(void) {
    for (const DispTableDef& d : kTables) {
        // Clears the whole storage, not just the part copied over, so the row after the last
        // copied one has an empty key whatever stood there before.
        memset(d.pTable, 0, d.nCapacity * sizeof(DLGDISPSTR));
        // The storage keeps an ending row after the built-in rows.
        const UINT nRows = d.nBuiltin < d.nCapacity ? d.nBuiltin : (d.nCapacity ? d.nCapacity - 1 : 0);
        // With 16 built-in rows and 17 places, 16 rows are copied and the last place stays zero.
        // Were the counts equal, one row fewer would be copied so that the end remains; with a
        // capacity of 0 nothing is copied.
        memcpy(d.pTable, d.pBuiltin, nRows * sizeof(DLGDISPSTR));
    }
    for (const TakenText& t : kTaken)
        lstrcpynW(t.pszDst, t.pszBuiltin, static_cast<int>(t.cchDst));
    s_bReset = TRUE;
}

// Fills a table the caller already holds and returns 1 if the walk succeeded, 0 for a null table
// or a failed walk. The result does not say whether any row changed. The taken texts are not
// touched; LoadDispStr adds that step. The table has to end with an empty key, since the rows are
// counted up to it.
INT LoadDispStrTable(PXPDFILE pFile, LPCSTR pszSection, PDLGDISPSTR pTable) {
    if (pTable == nullptr)
        return 0;
    size_t nRows = 0;
    while (pTable[nRows].szKey[0] != 0)
        nRows++;
    std::vector<bool> exact(nRows, false);
    DispContext ctx = {pTable, nullptr, nullptr, FALSE, &exact};
    return WalkSectionChain(pFile, pszSection, ApplyDispEntry, &ctx) ? 1 : 0;
}

// The section name is used twice: to find the table and to find the section in the file. An alias
// therefore reads its own section into the shared table, and kTaken is also searched by the name
// passed in. For several indexes of one section the call is made once for each.
void LoadDispStr(PXPDFILE pFile, LPCSTR pszSection, UINT nIndex) {
    PDLGDISPSTR pTable = GetDispStrTable(pszSection, nIndex);
    // When no table fits or the walk fails, the taken texts are not renewed and keep their last
    // state.
    if (pTable == nullptr || !LoadDispStrTable(pFile, pszSection, pTable))
        return;
    TakeTexts(pszSection, pTable);
}

// Has to run after a reset and before the section is loaded: it clears the table, so texts loaded
// earlier would be lost, and a later reset brings the thirty built-in rows back. Loading
// afterwards under either section name fills the eleven new rows.
void UseCopyProtectDrvTable(void) {
    PDLGDISPSTR pTable = GetDispStrTable("Dlg_CopyProtectEdit", 0);
    const DispTableDef* pDef = FindDef("Dlg_CopyProtectEdit", 0);
    if (pTable == nullptr || pDef == nullptr)
        return;
    constexpr UINT nRows = sizeof(kCopyProtectDrvEdit) / sizeof(kCopyProtectDrvEdit[0]);
    static_assert(nRows < sizeof(s_Dlg_CopyProtectEdit_0) / sizeof(DLGDISPSTR), "room for the ending row");
    // Clearing all 32 places first removes the rows past the eleventh; otherwise the old twelfth
    // row would follow the new ones in place of the ending row.
    memset(pTable, 0, pDef->nCapacity * sizeof(DLGDISPSTR));
    memcpy(pTable, kCopyProtectDrvEdit, sizeof(kCopyProtectDrvEdit));
}

// Gives the table itself, not a copy, or null for a null name or a pair that kTables does not
// have. The implied reset comes before the search, so a table that is found already has its rows.
PDLGDISPSTR GetDispStrTable(LPCSTR pszSection, UINT nIndex) {
    if (pszSection == nullptr)
        return nullptr;
    EnsureReset();
    const DispTableDef* pDef = FindDef(pszSection, nIndex);
    return pDef != nullptr ? pDef->pTable : nullptr;
}

// Returns the first table with the id. 0 is refused, since two tables carry it to mean no id and
// would otherwise be found. The tables that share a section have different ids, so no index is
// needed: 2055, 224 and 191 lead to index 0, 1 and 2 of Dlg_DateTimePageEdit.
PDLGDISPSTR GetDispStrTableById(INT nDialogId) {
    EnsureReset();
    for (const DispTableDef& d : kTables) {
        if (nDialogId != 0 && d.nDialogId == nDialogId)
            return d.pTable;
    }
    return nullptr;
}

// Returns the text inside the row, so it changes with the table and must not be freed. Null means
// no such row, an empty string a row without text; a caller that needs wording has to test for
// both, as TakeTexts does.
LPCWSTR GetDispStrText(const DLGDISPSTR* pTable, LPCSTR pszKey) {
    if (pTable == nullptr || pszKey == nullptr)
        return nullptr;
    for (const DLGDISPSTR* p = pTable; p->szKey[0] != 0; p++) {
        // An exact comparison with regard to case, unlike the loading side: the caller asks for
        // one known row, and "Zoom" must not return the text of ZoomAuto, which stands first.
        if (lstrcmpA(p->szKey, pszKey) == 0)
            return p->szText;
    }
    return nullptr;
}

// This and the getters below return a static buffer after making sure it has been filled. The
// caller must not free it, and a later load or reset changes the text behind the pointer, so a
// caller who needs a fixed text copies it.
LPCWSTR GetEasySetDefaultName(void) {
    EnsureReset();
    return s_szEasySetDefault;
}
LPCWSTR GetEasySetUntitledName(void) {
    EnsureReset();
    return s_szEasySetUntitled;
}
LPCWSTR GetCreateOvlFormTitle(void) {
    EnsureReset();
    return s_szCreateOvlFormTitle;
}
LPCWSTR GetImportOvlFormTitle(void) {
    EnsureReset();
    return s_szImportOvlFormTitle;
}
// The limit of 3 is the size of the array; as the column is unsigned, a negative number turns into
// a large one and gives null as well.
LPCWSTR GetOvlFormColumnTitle(UINT nColumn) {
    EnsureReset();
    return nColumn < 3 ? s_aszOvlFormColumn[nColumn] : nullptr;
}
// Labels 0 to 8 run from overlay name, file name and folder to the first-page and other-pages
// labels; a higher number gives null.
LPCWSTR GetOverlayInfoLabel(UINT nLabel) {
    EnsureReset();
    return nLabel < 9 ? s_aszOverlayInfoLabel[nLabel] : nullptr;
}
LPCWSTR GetProfTypeColumnTitle(UINT nColumn) {
    EnsureReset();
    return nColumn < 3 ? s_aszProfTypeColumn[nColumn] : nullptr;
}
LPCWSTR GetProfFileColumnTitle(UINT nColumn) {
    EnsureReset();
    return nColumn < 3 ? s_aszProfFileColumn[nColumn] : nullptr;
}
LPCWSTR GetPrinterFontNotUseText(void) {
    EnsureReset();
    return s_szPrinterFontNotUse;
}
// The label comes from row Version_Driver of the Dlg_VersionInfo table only; loading
// "Property_Version", which has its own Version row, does not change it.
LPCWSTR GetVersionDriverLabel(void) {
    EnsureReset();
    return s_szVersionDriver;
}

// Despite its name it reads: it looks up one text in WDRX7T_D.XPD beside the given module and
// writes it to pszText, without using or changing the tables. The buffer needs room for
// XPD_TEXT_BUFFER characters. It returns 1 when an entry matched, even one with empty text, which
// leaves the buffer untouched, and 0 for a null text argument, a path or file that could not be
// had, or no match.
extern "C" __declspec(dllexport) INT WINAPI
    SetDispStringSingle(HINSTANCE hInstance, LPCSTR pszSection, LPCSTR pszKey, LPWSTR pszText) {
    if (pszSection == nullptr || pszKey == nullptr || pszText == nullptr)
        return 0;
    WCHAR szPath[MAX_PATH] = {};
    if (!BuildSiblingPath(hInstance, TEXT("WDRX7T_D.XPD"), szPath, MAX_PATH))
        return 0;
    PXPDFILE pFile = XpdOpenFile(szPath);
    if (pFile == nullptr)
        return 0;
    // The four values leave pExact null, as omitted members of an aggregate are zeroed; pTable is
    // null too, because FindSingleEntry does not use it.
    DispContext ctx = {nullptr, pszKey, pszText, FALSE};
    WalkSectionChain(pFile, pszSection, FindSingleEntry, &ctx);
    // The text was copied out during the walk, so the file can be closed before the result is
    // given. Each path that opened the file passes here.
    XpdCloseFile(pFile);
    return ctx.bFound ? 1 : 0;
}
