// Constraint engine: the option lists of the features that the printer's description does not describe, and
// the table of (keyword, list) pairs through which the item table finds them. Where start-up already holds a
// keyword's list (GetStartupOptionList), the pair answers with that list, never with a copy.
#include <windows.h>

#include <string.h>

#include "../startup/keywordindex.h"
#include "../startup/uniglobals.h"
#include "cstitems.h"

namespace {

// Record makers: a list's records all have the list's size; the last has an empty key.
#define CST_R48(key, value)                                                                                  \
    { 48u, key, value, 0u, 0u }
// The terminator is recognised by its empty key, not by its value: 0 is also a real value, such as
// the OFF option of the switch lists. A loop that stopped at value 0 would end on the first record
// of those lists.
#define CST_END48                                                                                            \
    { 48u, "", 0, 0u, 0u }
// Builds a two-state list from one token: CST_ONOFF(JobOffset) gives "JobOffsetOFF" with value 0,
// "JobOffsetON" with value 1, then the terminator. The # operator takes the argument as written,
// so the key prefix has exactly the spelling and case of the feature name. A list whose keys do
// not follow this pattern has to be written out by hand.
#define CST_ONOFF(name)                                                                                      \
    { CST_R48(#name "OFF", 0), CST_R48(#name "ON", 1), CST_END48 }
// The size is typed here as a literal, while the pair table takes its record size from sizeof. If
// the record type changes its length, both this maker and its terminator have to follow. The
// closing {} leaves the last member zeroed.
#define CST_R144(key, value)                                                                                 \
    {                                                                                                        \
        144u, key, value, 0u, OPTLISTITEM_ICONID, 0u, {}                                                     \
    }
// The terminator carries the same size and icon id as an ordinary record, so the empty key is what
// tells it apart.
#define CST_END144                                                                                           \
    {                                                                                                        \
        144u, "", 0, 0u, OPTLISTITEM_ICONID, 0u, {}                                                          \
    }
// The 60 overlay settings kept in the printer, as the surface and back lists both offer them.
#define CST_DEVOVL_SETTINGS                                                                                  \
    CST_R144("DevOvlDevSetting01", 1), CST_R144("DevOvlDevSetting02", 2), CST_R144("DevOvlDevSetting03", 3), \
        CST_R144("DevOvlDevSetting04", 4), CST_R144("DevOvlDevSetting05", 5),                                \
        CST_R144("DevOvlDevSetting06", 6), CST_R144("DevOvlDevSetting07", 7),                                \
        CST_R144("DevOvlDevSetting08", 8), CST_R144("DevOvlDevSetting09", 9),                                \
        CST_R144("DevOvlDevSetting10", 10), CST_R144("DevOvlDevSetting11", 11),                              \
        CST_R144("DevOvlDevSetting12", 12), CST_R144("DevOvlDevSetting13", 13),                              \
        CST_R144("DevOvlDevSetting14", 14), CST_R144("DevOvlDevSetting15", 15),                              \
        CST_R144("DevOvlDevSetting16", 16), CST_R144("DevOvlDevSetting17", 17),                              \
        CST_R144("DevOvlDevSetting18", 18), CST_R144("DevOvlDevSetting19", 19),                              \
        CST_R144("DevOvlDevSetting20", 20), CST_R144("DevOvlDevSetting21", 21),                              \
        CST_R144("DevOvlDevSetting22", 22), CST_R144("DevOvlDevSetting23", 23),                              \
        CST_R144("DevOvlDevSetting24", 24), CST_R144("DevOvlDevSetting25", 25),                              \
        CST_R144("DevOvlDevSetting26", 26), CST_R144("DevOvlDevSetting27", 27),                              \
        CST_R144("DevOvlDevSetting28", 28), CST_R144("DevOvlDevSetting29", 29),                              \
        CST_R144("DevOvlDevSetting30", 30), CST_R144("DevOvlDevSetting31", 31),                              \
        CST_R144("DevOvlDevSetting32", 32), CST_R144("DevOvlDevSetting33", 33),                              \
        CST_R144("DevOvlDevSetting34", 34), CST_R144("DevOvlDevSetting35", 35),                              \
        CST_R144("DevOvlDevSetting36", 36), CST_R144("DevOvlDevSetting37", 37),                              \
        CST_R144("DevOvlDevSetting38", 38), CST_R144("DevOvlDevSetting39", 39),                              \
        CST_R144("DevOvlDevSetting40", 40), CST_R144("DevOvlDevSetting41", 41),                              \
        CST_R144("DevOvlDevSetting42", 42), CST_R144("DevOvlDevSetting43", 43),                              \
        CST_R144("DevOvlDevSetting44", 44), CST_R144("DevOvlDevSetting45", 45),                              \
        CST_R144("DevOvlDevSetting46", 46), CST_R144("DevOvlDevSetting47", 47),                              \
        CST_R144("DevOvlDevSetting48", 48), CST_R144("DevOvlDevSetting49", 49),                              \
        CST_R144("DevOvlDevSetting50", 50), CST_R144("DevOvlDevSetting51", 51),                              \
        CST_R144("DevOvlDevSetting52", 52), CST_R144("DevOvlDevSetting53", 53),                              \
        CST_R144("DevOvlDevSetting54", 54), CST_R144("DevOvlDevSetting55", 55),                              \
        CST_R144("DevOvlDevSetting56", 56), CST_R144("DevOvlDevSetting57", 57),                              \
        CST_R144("DevOvlDevSetting58", 58), CST_R144("DevOvlDevSetting59", 59),                              \
        CST_R144("DevOvlDevSetting60", 60)
// Same leading fields as the 144 maker plus one more member after the zeroed one, which also
// starts at 0.
#define CST_R145(key, value)                                                                                 \
    { 145u, key, value, 0u, OPTLISTITEM_ICONID, 0u, {}, 0u }
// A loop over these records must step by 145, not 144: a wrong step drifts by one byte per record
// and misses the empty key here.
#define CST_END145                                                                                           \
    { 145u, "", 0, 0u, OPTLISTITEM_ICONID, 0u, {}, 0u }
// Unlike the 145 and 241 makers, this one has no member after the zeroed one, so the three are not
// interchangeable even though their first fields line up.
#define CST_R146(key, value)                                                                                 \
    {                                                                                                        \
        146u, key, value, 0u, OPTLISTITEM_ICONID, 0u, {}                                                     \
    }
// Ends the lists made with CST_R146; it has to be the last entry, since nothing in a list states
// its number of records.
#define CST_END146                                                                                           \
    {                                                                                                        \
        146u, "", 0, 0u, OPTLISTITEM_ICONID, 0u, {}                                                          \
    }
// The longest of the record forms. It starts with the same fields in the same order as the 144
// form, so size and key are written in the same places.
#define CST_R241(key, value)                                                                                 \
    { 241u, key, value, 0u, OPTLISTITEM_ICONID, 0u, {}, 0u }
// Ends the profile lists, whose real entries can also have value 0, for example ColAdj_DeviceRGB;
// test the key to find the end.
#define CST_END241                                                                                           \
    { 241u, "", 0, 0u, OPTLISTITEM_ICONID, 0u, {}, 0u }
// DoubleSides: the combo entry that shows each option is its position in the page's list; every option is
// available until a rule says otherwise.
#define CST_R53(key, value, combo)                                                                           \
    { 53u, key, value, 0u, 0u, combo, 1u }
// The terminator has combo position -1 and availability 0, so it matches no combo entry, whose
// positions start at 0, and does not count as an available option.
#define CST_END53                                                                                            \
    { 53u, "", 0, 0u, 0u, -1, 0u }

// The switch lists. An array must be called s_ plus the exact keyword, because CST_LIST derives
// the array name from the keyword. The arrays are not const: the pair table holds them as LPVOID,
// and callers receive that writable pointer to the one shared array, so a change made through it
// is seen by every later lookup that returns the array.
CSTOPTION48 s_JobOffset[] = CST_ONOFF(JobOffset);
CSTOPTION48 s_PaperOption1[] = CST_ONOFF(PaperOption1);
CSTOPTION48 s_PaperOption2[] = CST_ONOFF(PaperOption2);
CSTOPTION48 s_FullBleed[] = CST_ONOFF(FullBleed);
CSTOPTION48 s_HidePassword[] = CST_ONOFF(HidePassword);
// The switch of the feature; the layouts are in s_Nup_op. Its first key, "NupOFF", matters in
// Cst_GetStaticListAt, because the start-up name "Nup" is also the one used for Nup_op, and the
// first key decides which of the two keywords a start-up list belongs to.
CSTOPTION48 s_Nup[] = CST_ONOFF(Nup);
CSTOPTION48 s_Combination[] = CST_ONOFF(Combination);
CSTOPTION48 s_AdhesiveBind[] = CST_ONOFF(AdhesiveBind);
CSTOPTION48 s_BindingShift[] = CST_ONOFF(BindingShift);
CSTOPTION48 s_ImageShift[] = CST_ONOFF(ImageShift);
CSTOPTION48 s_Rotate180[] = CST_ONOFF(Rotate180);
CSTOPTION48 s_SaveBlankPaper[] = CST_ONOFF(SaveBlankPaper);
CSTOPTION48 s_Chapter[] = CST_ONOFF(Chapter);
CSTOPTION48 s_BorderLine[] = CST_ONOFF(BorderLine);
CSTOPTION48 s_PosterMarginLine[] = CST_ONOFF(PosterMarginLine);
CSTOPTION48 s_BookletBorder[] = CST_ONOFF(BookletBorder);
// The order of the arrays here is free. Positions used by callers come from s_aStaticLists, where
// BindShift_Same stands between BindShift_Mode and BindShift_Unit.
CSTOPTION48 s_BindShift_Same[] = CST_ONOFF(BindShift_Same);
CSTOPTION48 s_ImgShiftMFP_Auto[] = CST_ONOFF(ImgShiftMFP_Auto);
CSTOPTION48 s_Staple[] = CST_ONOFF(Staple);
CSTOPTION48 s_HolePunch[] = CST_ONOFF(HolePunch);
CSTOPTION48 s_CenterStaple[] = CST_ONOFF(CenterStaple);
CSTOPTION48 s_CenterErase[] = CST_ONOFF(CenterErase);
CSTOPTION48 s_Folding[] = CST_ONOFF(Folding);
CSTOPTION48 s_Trim[] = CST_ONOFF(Trim);
CSTOPTION48 s_DivideOutput[] = CST_ONOFF(DivideOutput);
CSTOPTION48 s_PileMode[] = CST_ONOFF(PileMode);
CSTOPTION48 s_Tandem[] = CST_ONOFF(Tandem);
CSTOPTION48 s_PerfectBinding[] = CST_ONOFF(PerfectBinding);
CSTOPTION48 s_PBCoverDuplex[] = CST_ONOFF(PBCoverDuplex);
CSTOPTION48 s_PBCoverTriming[] = CST_ONOFF(PBCoverTriming);
CSTOPTION48 s_FrontCover[] = CST_ONOFF(FrontCover);
CSTOPTION48 s_BackCover[] = CST_ONOFF(BackCover);
CSTOPTION48 s_SeparatePage[] = CST_ONOFF(SeparatePage);
CSTOPTION48 s_OHP_Interleave[] = CST_ONOFF(OHP_Interleave);
CSTOPTION48 s_PIFrontCover[] = CST_ONOFF(PIFrontCover);
CSTOPTION48 s_PIBackCover[] = CST_ONOFF(PIBackCover);
CSTOPTION48 s_Overlay[] = CST_ONOFF(Overlay);
CSTOPTION48 s_Ovl_Create[] = CST_ONOFF(Ovl_Create);
CSTOPTION48 s_DevOvlSameSurface[] = CST_ONOFF(DevOvlSameSurface);
CSTOPTION48 s_Ovl_OtherPages[] = CST_ONOFF(Ovl_OtherPages);
CSTOPTION48 s_Watermark[] = CST_ONOFF(Watermark);
CSTOPTION48 s_WM_Transparent[] = CST_ONOFF(WM_Transparent);
CSTOPTION48 s_WM_FirstPage[] = CST_ONOFF(WM_FirstPage);
CSTOPTION48 s_WM_Repeat[] = CST_ONOFF(WM_Repeat);
CSTOPTION48 s_HeaderFooter[] = CST_ONOFF(HeaderFooter);
CSTOPTION48 s_CopyProtect[] = CST_ONOFF(CopyProtect);
CSTOPTION48 s_HF_Numbering[] = CST_ONOFF(HF_Numbering);
CSTOPTION48 s_HF_DateTime[] = CST_ONOFF(HF_DateTime);
CSTOPTION48 s_HF_PageNumber[] = CST_ONOFF(HF_PageNumber);
CSTOPTION48 s_HFE_PrintHeader[] = CST_ONOFF(HFE_PrintHeader);
CSTOPTION48 s_HFE_PrintFooter[] = CST_ONOFF(HFE_PrintFooter);
CSTOPTION48 s_CP_StampText[] = CST_ONOFF(CP_StampText);
CSTOPTION48 s_CP_DateTime[] = CST_ONOFF(CP_DateTime);
CSTOPTION48 s_CP_SerialNumber[] = CST_ONOFF(CP_SerialNumber);
CSTOPTION48 s_DPE_DateTime[] = CST_ONOFF(DPE_DateTime);
CSTOPTION48 s_DPE_PageNumber[] = CST_ONOFF(DPE_PageNumber);
// The switch has its choices in a separate list, s_EdgeType_op. Other features with an _op list
// are split in the same way, so turning the feature off and choosing a variant are two different
// keywords.
CSTOPTION48 s_EdgeType[] = CST_ONOFF(EdgeType);
CSTOPTION48 s_TonerSave[] = CST_ONOFF(TonerSave);
CSTOPTION48 s_PrintWithBlack[] = CST_ONOFF(PrintWithBlack);
CSTOPTION48 s_AutoTrapping[] = CST_ONOFF(AutoTrapping);
CSTOPTION48 s_BlackOverPrint[] = CST_ONOFF(BlackOverPrint);
CSTOPTION48 s_Point4Character[] = CST_ONOFF(Point4Character);
CSTOPTION48 s_DiminBarcode[] = CST_ONOFF(DiminBarcode);
CSTOPTION48 s_ColorSeparation[] = CST_ONOFF(ColorSeparation);
CSTOPTION48 s_GlossyMode[] = CST_ONOFF(GlossyMode);
CSTOPTION48 s_ColAdj_MatchPaperColor[] = CST_ONOFF(ColAdj_MatchPaperColor);
CSTOPTION48 s_Img_Edge[] = CST_ONOFF(Img_Edge);
CSTOPTION48 s_Text_Edge[] = CST_ONOFF(Text_Edge);
CSTOPTION48 s_Graph_Edge[] = CST_ONOFF(Graph_Edge);
CSTOPTION48 s_MatchPaperColor[] = CST_ONOFF(MatchPaperColor);
CSTOPTION48 s_UserAuthentication[] = CST_ONOFF(UserAuthentication);
CSTOPTION48 s_AccountTrack[] = CST_ONOFF(AccountTrack);
CSTOPTION48 s_DepartmentPassword[] = CST_ONOFF(DepartmentPassword);
CSTOPTION48 s_ExcelJobCtrl[] = CST_ONOFF(ExcelJobCtrl);
CSTOPTION48 s_OverlayForPPT[] = CST_ONOFF(OverlayForPPT);
CSTOPTION48 s_RectOutMode[] = CST_ONOFF(RectOutMode);
CSTOPTION48 s_EmailNotify[] = CST_ONOFF(EmailNotify);
CSTOPTION48 s_ChkBlankRatio[] = CST_ONOFF(ChkBlankRatio);
CSTOPTION48 s_EMFSpool[] = CST_ONOFF(EMFSpool);
// DateTime, PageNumber and Numbering are keywords of their own, apart from HF_DateTime,
// HF_PageNumber and HF_Numbering. The keys differ too: "DateTimeOFF" here, "HF_DateTimeOFF" there.
CSTOPTION48 s_DateTime[] = CST_ONOFF(DateTime);
CSTOPTION48 s_PageNumber[] = CST_ONOFF(PageNumber);
CSTOPTION48 s_Numbering[] = CST_ONOFF(Numbering);
CSTOPTION48 s_CSE_String[] = CST_ONOFF(CSE_String);
// The values start at 1 and equal DMORIENT_PORTRAIT (1) and DMORIENT_LANDSCAPE (2) of the Windows
// DEVMODE, so they must not be renumbered from 0 like the switch lists.
CSTOPTION48 s_Orientation[] = {CST_R48("Portrait", 1), CST_R48("Landscape", 2), CST_END48};
// The automatic choice comes first but has value 1, while the manual one has 0. Position and value
// are therefore swapped: record 0 has value 1 and record 1 has value 0.
CSTOPTION48 s_Zoom[] = {CST_R48("ZoomAuto", 1), CST_R48("ZoomManual", 0), CST_END48};
CSTOPTION48 s_JobName[] = {CST_R48("JobNameAuto", 0), CST_R48("JobNameCustom", 1), CST_END48};
// Twenty numbered slots whose value is the number in the key, 1 to 20. Value 0 belongs to no slot
// here.
OPTLISTITEM145 s_ServerSetting[] = {
    CST_R145("Server01", 1),  CST_R145("Server02", 2),  CST_R145("Server03", 3),
    CST_R145("Server04", 4),  CST_R145("Server05", 5),  CST_R145("Server06", 6),
    CST_R145("Server07", 7),  CST_R145("Server08", 8),  CST_R145("Server09", 9),
    CST_R145("Server10", 10), CST_R145("Server11", 11), CST_R145("Server12", 12),
    CST_R145("Server13", 13), CST_R145("Server14", 14), CST_R145("Server15", 15),
    CST_R145("Server16", 16), CST_R145("Server17", 17), CST_R145("Server18", 18),
    CST_R145("Server19", 19), CST_R145("Server20", 20), CST_END145};
// The values have a gap: 1 to 5 for the "up" layouts and 7 to 9 for the "NxN" ones, with 6 unused.
// A value cannot serve as an index: "2x2" is the sixth record (index 5) but has value 7.
OPTLISTITEM146 s_Nup_op[] = {CST_R146("2up", 1), CST_R146("4up", 2),  CST_R146("6up", 3),
                             CST_R146("9up", 4), CST_R146("16up", 5), CST_R146("2x2", 7),
                             CST_R146("3x3", 8), CST_R146("4x4", 9),  CST_END146};
// The combo position is the value less one, so Booklet with value 3 is shown by entry 2. The
// values are the list's own and not the DMDUP codes of DEVMODE, where 3 means a horizontal duplex
// and not a booklet.
CSTOPTION53 s_DoubleSides[] = {CST_R53("Simplex", 1, 0), CST_R53("Duplex", 2, 1), CST_R53("Booklet", 3, 2),
                               CST_R53("Booklet_Noreduction", 4, 3), CST_END53};
// The order is not that of the values. AutoBinding (14) follows ShortEdgeBottom (7), and LongEdge
// (12) and ShortEdge (13) close the list; 8 to 11 are unused. Look an option up by key or value,
// since index 8 holds value 14.
OPTLISTITEM s_BindingEdge[] = {
    CST_R144("LongEdgeLeft", 0),   CST_R144("LongEdgeRight", 1),   CST_R144("LongEdgeTop", 2),
    CST_R144("LongEdgeBottom", 3), CST_R144("ShortEdgeLeft", 4),   CST_R144("ShortEdgeRight", 5),
    CST_R144("ShortEdgeTop", 6),   CST_R144("ShortEdgeBottom", 7), CST_R144("AutoBinding", 14),
    CST_R144("LeftBinding", 15),   CST_R144("RightBinding", 16),   CST_R144("TopBinding", 17),
    CST_R144("LongEdge", 12),      CST_R144("ShortEdge", 13),      CST_END144};
// Values and positions agree here, 0 to 7: four single-direction orders, then the four corner
// orders, rows before columns for each corner.
OPTLISTITEM s_NupStyle[] = {
    CST_R144("LeftToRight", 0),     CST_R144("RightToLeft", 1),      CST_R144("TopToBottom", 2),
    CST_R144("BottomToTop", 3),     CST_R144("UpperLeft_Rows", 4),   CST_R144("UpperLeft_Colum", 5),
    CST_R144("UpperRight_Rows", 6), CST_R144("UpperRight_Colum", 7), CST_END144};
// Cst_GetStaticListAt asks start-up for this feature under the name "BorderLine". The first key,
// "BorderLine_Frame", is what a start-up list must begin with to replace this one, so do not
// reorder the two records without regard to that.
OPTLISTITEM s_BorderLine_op[] = {CST_R144("BorderLine_Frame", 1), CST_R144("BorderLine_Line", 2), CST_END144};
CSTOPTION48 s_BindShift_Mode[] = {CST_R48("BindShift_Parallel", 0), CST_R48("BindShift_Auto", 1), CST_END48};
// The five unit lists (this one, ImgShiftPrn_Unit, PerfectBinding_Unit, TABImageShift_Unit and
// Paper_Unit) agree on 0 for millimetres and 1 for inches. Their keys have different prefixes, so
// a key from one is not found in another.
CSTOPTION48 s_BindShift_Unit[] = {CST_R48("BindShift_MM", 0), CST_R48("BindShift_Inch", 1), CST_END48};
CSTOPTION48 s_ImgShiftMFP_Setup[] = {CST_R48("ImgShiftMFP_Driver", 0), CST_R48("ImgShiftMFP_Printer", 1),
                                     CST_END48};
// The four direction lists share one scheme: 0 is left or top, 1 is right or bottom. Front and
// back have separate lists, so each side of the sheet can carry its own direction.
CSTOPTION48 s_ImgShiftMFP_FrontH_op[] = {CST_R48("ImgShiftMFP_FrontL", 0), CST_R48("ImgShiftMFP_FrontR", 1),
                                         CST_END48};
CSTOPTION48 s_ImgShiftMFP_FrontV_op[] = {CST_R48("ImgShiftMFP_FrontT", 0), CST_R48("ImgShiftMFP_FrontB", 1),
                                         CST_END48};
CSTOPTION48 s_ImgShiftMFP_BackH_op[] = {CST_R48("ImgShiftMFP_BackL", 0), CST_R48("ImgShiftMFP_BackR", 1),
                                        CST_END48};
CSTOPTION48 s_ImgShiftMFP_BackV_op[] = {CST_R48("ImgShiftMFP_BackT", 0), CST_R48("ImgShiftMFP_BackB", 1),
                                        CST_END48};
CSTOPTION48 s_ImgShiftPrn_Unit[] = {CST_R48("ImgShiftPrn_MM", 0), CST_R48("ImgShiftPrn_Inch", 1), CST_END48};
CSTOPTION48 s_PrintPosition[] = {CST_R48("PrnPos_TopEdge", 0), CST_R48("PrnPos_Center", 1),
                                 CST_R48("PrnPos_BackEdge", 2), CST_END48};
// The choices start at 1, so 0 is not a valid mode of this list and appears only in its
// terminator.
OPTLISTITEM s_PBCoverMode[] = {CST_R144("Cover_Blank", 1), CST_R144("Cover_Print_1", 2),
                               CST_R144("Cover_Print_2", 3), CST_R144("Cover_Print_3", 4), CST_END144};
// The tray values have gaps: 1 to 5, then 9 and 10 for the PI trays and 14 for the PB tray.
// Counting on from Cover_Tray_5 would give 6 for Cover_Tray_PI1 instead of 9.
OPTLISTITEM s_PBCoverTray[] = {
    CST_R144("Cover_Tray_1", 1),    CST_R144("Cover_Tray_2", 2),   CST_R144("Cover_Tray_3", 3),
    CST_R144("Cover_Tray_4", 4),    CST_R144("Cover_Tray_5", 5),   CST_R144("Cover_Tray_PI1", 9),
    CST_R144("Cover_Tray_PI2", 10), CST_R144("Cover_Tray_PB", 14), CST_END144};
CSTOPTION48 s_PerfectBinding_Unit[] = {CST_R48("PerfectBinding_MM", 0), CST_R48("PerfectBinding_Inch", 1),
                                       CST_END48};
CSTOPTION48 s_TABImageShift_Unit[] = {CST_R48("TABImageShift_MM", 0), CST_R48("TABImageShift_Inch", 1),
                                      CST_END48};
// FrontCover_op, BackCover_op and SeparatePage_op are also looked up in start-up without their _op
// suffix. Their first keys ("Blank_FCover", "Blank_BCover", "HeaderEachJob") differ from those of
// the switches of the same name, which begin with the OFF option.
OPTLISTITEM s_FrontCover_op[] = {CST_R144("Blank_FCover", 1), CST_R144("Print_S_FCover", 2),
                                 CST_R144("Print_D_FCover", 3), CST_END144};
OPTLISTITEM s_BackCover_op[] = {CST_R144("Blank_BCover", 1), CST_R144("Print_S_BCover", 2),
                                CST_R144("Print_D_BCover", 3), CST_END144};
OPTLISTITEM s_SeparatePage_op[] = {CST_R144("HeaderEachJob", 1), CST_R144("HeaderEachCopy", 2),
                                   CST_R144("TrailerEachCopy", 3), CST_END144};
// Written out because CST_ONOFF(PerPageSetting) would give "PerPageSettingOFF", while the keys of
// this feature are "PerPageOFF" and "PerPageON".
CSTOPTION48 s_PerPageSetting[] = {CST_R48("PerPageOFF", 0), CST_R48("PerPageON", 1), CST_END48};
// Holds just the empty choice. A start-up list that also begins with "Ovl_None" is returned in its
// place, however many entries follow, because Cst_GetStaticListAt compares the first key alone.
CSTOPTION48 s_Overlay_op[] = {CST_R48("Ovl_None", 0), CST_END48};
// Value 1 is unused, and the last record has value 0. Ovl_FirstPage (3) and Ovl_FirstPageOnly (0)
// are different options with similar keys.
OPTLISTITEM s_Ovl_Pages[] = {CST_R144("Ovl_AllPage", 2),       CST_R144("Ovl_FirstPage", 3),
                             CST_R144("Ovl_EvenPage", 4),      CST_R144("Ovl_OddPage", 5),
                             CST_R144("Ovl_FirstPageOnly", 0), CST_END144};
OPTLISTITEM s_Ovl_Placement[] = {CST_R144("Ovl_Back", 0), CST_R144("Ovl_Front", 1), CST_END144};
// Ovl_Host_CreateShare stands second but has value 4, so the records run 0, 4, 1, 2, 3. Treating
// the position as the value would turn sharing (position 1) into Ovl_Host_Create.
OPTLISTITEM s_Overlay_Switch[] = {CST_R144("Ovl_Nosetting", 0),    CST_R144("Ovl_Host_CreateShare", 4),
                                  CST_R144("Ovl_Host_Create", 1),  CST_R144("Ovl_Host_Print", 2),
                                  CST_R144("Ovl_Device_Print", 3), CST_END144};
// The keys have an underscore before OFF and ON, which CST_ONOFF does not add; the same holds for
// DevOvlBackPrint.
CSTOPTION48 s_DevOvlSurfacePrint[] = {CST_R48("DevOvlSurfacePrint_OFF", 0),
                                      CST_R48("DevOvlSurfacePrint_ON", 1), CST_END48};
// The surface and back lists contain the same 60 keys and values in two separate arrays. A key
// such as "DevOvlDevSetting07" therefore does not say which side it is for; that takes the keyword
// of the list.
OPTLISTITEM s_DevOvlSurfaceSelName[] = {CST_DEVOVL_SETTINGS, CST_END144};
// Value 0 leaves the colour to the device setting and 1 is full colour, so the single colours
// start at 2: red is 3 here.
OPTLISTITEM s_DevOvlSurfaceSelColor[] = {
    CST_R144("DevOvlSurfaceDevSetting", 0), CST_R144("DevOvlSurfaceFull", 1),
    CST_R144("DevOvlSurfaceBlack", 2),      CST_R144("DevOvlSurfaceRed", 3),
    CST_R144("DevOvlSurfaceGreen", 4),      CST_R144("DevOvlSurfaceBlue", 5),
    CST_R144("DevOvlSurfaceYellow", 6),     CST_R144("DevOvlSurfaceMagenta", 7),
    CST_R144("DevOvlSurfaceCyan", 8),       CST_END144};
// Back is 1 and front is 2, because 0 is taken by the DevOvlSurfacePlacement entry. In
// Ovl_Placement back is 0 and front is 1, so a value must not be carried from one list to the
// other.
OPTLISTITEM s_DevOvlSurfaceSelPlacement[] = {CST_R144("DevOvlSurfacePlacement", 0),
                                             CST_R144("DevOvlSurfaceBack", 1),
                                             CST_R144("DevOvlSurfaceFront", 2), CST_END144};
CSTOPTION48 s_DevOvlBackPrint[] = {CST_R48("DevOvlBackPrint_OFF", 0), CST_R48("DevOvlBackPrint_ON", 1),
                                   CST_END48};
OPTLISTITEM s_DevOvlBackSelName[] = {CST_DEVOVL_SETTINGS, CST_END144};
// The colour values are the same as in the surface list, and the keys differ in their prefix. Keep
// the two in step if a colour is added to both sides.
OPTLISTITEM s_DevOvlBackSelColor[] = {CST_R144("DevOvlBackDevSetting", 0), CST_R144("DevOvlBackFull", 1),
                                      CST_R144("DevOvlBackBlack", 2),      CST_R144("DevOvlBackRed", 3),
                                      CST_R144("DevOvlBackGreen", 4),      CST_R144("DevOvlBackBlue", 5),
                                      CST_R144("DevOvlBackYellow", 6),     CST_R144("DevOvlBackMagenta", 7),
                                      CST_R144("DevOvlBackCyan", 8),       CST_END144};
OPTLISTITEM s_DevOvlBackSelPlacement[] = {CST_R144("DevOvlBackPlacement", 0), CST_R144("DevOvlBackBack", 1),
                                          CST_R144("DevOvlBackFront", 2), CST_END144};
OPTLISTITEM s_DevOvlPages[] = {CST_R144("DevOvlAllPage", 0), CST_R144("DevOvlFirstPage", 1), CST_END144};
// Like Overlay_op, a single "none" record with value 0, followed by a terminator that also has
// value 0. The key "WM_None" is what makes the first one an option, and what a start-up list must
// begin with to take over.
CSTOPTION48 s_Watermark_op[] = {CST_R48("WM_None", 0), CST_END48};
// Public comes first with value 1 and private second with 0, so the value reads as a flag for
// sharing and is not the position.
CSTOPTION48 s_WM_Sharing[] = {CST_R48("WM_Public", 1), CST_R48("WM_Private", 0), CST_END48};
OPTLISTITEM s_WM_Style[] = {CST_R144("WM_Style_R", 1), CST_R144("WM_Style_I", 2), CST_R144("WM_Style_B", 3),
                            CST_R144("WM_Style_BI", 4), CST_END144};
// The values are Windows COLORREF numbers, with red in the lowest byte. WM_Red is 255 (0x0000FF),
// WM_Blue is 16711680 (0xFF0000), and WM_Yellow is 65535 (0x00FFFF, red plus green).
// WM_ColorSetting has -1, which stands outside the 24-bit range and so cannot clash with a real
// colour.
OPTLISTITEM s_WM_Color[] = {
    CST_R144("WM_Red", 255),     CST_R144("WM_Yellow", 65535),     CST_R144("WM_Blue", 16711680),
    CST_R144("WM_Green", 65280), CST_R144("WM_Magenta", 16711935), CST_R144("WM_Cyan", 16776960),
    CST_R144("WM_Black", 0),     CST_R144("WM_ColorSetting", -1),  CST_END144};
OPTLISTITEM s_WM_Box[] = {CST_R144("WM_NoBox", 1), CST_R144("WM_Circle", 2), CST_R144("WM_Square", 3),
                          CST_END144};
OPTLISTITEM s_NME_Type[] = {CST_R144("NME_Type_Stamp", 0), CST_R144("NME_Type_WM", 1), CST_END144};
OPTLISTITEM s_NME_PagetoPrint[] = {CST_R144("NME_PTP_AllPages", 0), CST_R144("NME_PTP_1stPageOnly", 1),
                                   CST_END144};
// Colour numbers belong to their own list: red is 1 here and in HF_Color, 2 in HFE_TextColor and
// the DPE lists, and 3 in the DevOvl lists.
OPTLISTITEM s_NME_Color[] = {CST_R144("NME_Color_Black", 0), CST_R144("NME_Color_Red", 1),
                             CST_R144("NME_Color_Blue", 2), CST_END144};
OPTLISTITEM s_HF_Type[] = {CST_R144("Type_Stamp", 0), CST_R144("Type_WM", 1), CST_END144};
OPTLISTITEM s_HF_PagetoPrint[] = {CST_R144("NumAllPages", 0), CST_R144("1stPageOnly", 1), CST_END144};
OPTLISTITEM s_HF_Color[] = {CST_R144("NumberingColor_Black", 0), CST_R144("NumberingColor_Red", 1),
                            CST_R144("NumberingColor_Blue", 2), CST_END144};
// This list and HF_PrintPage serve different keywords from HF_PagetoPrint, and each has its own
// key for all pages: "DateAllPages", "PageAllPages" and "NumAllPages", all with value 0.
OPTLISTITEM s_HF_DatePagetoPrint[] = {CST_R144("DateAllPages", 0), CST_R144("DateFCoverOnly", 1), CST_END144};
OPTLISTITEM s_HF_PrintPage[] = {CST_R144("PageAllPages", 0), CST_R144("PageNotFCover", 1),
                                CST_R144("PageNotFBCover", 2), CST_END144};
// Twenty slots numbered from 1, as in ServerSetting and with the same record form. The number in
// the key equals the value.
OPTLISTITEM145 s_HFE_SelectDevSetting[] = {
    CST_R145("HFE_DevSetting01", 1),  CST_R145("HFE_DevSetting02", 2),  CST_R145("HFE_DevSetting03", 3),
    CST_R145("HFE_DevSetting04", 4),  CST_R145("HFE_DevSetting05", 5),  CST_R145("HFE_DevSetting06", 6),
    CST_R145("HFE_DevSetting07", 7),  CST_R145("HFE_DevSetting08", 8),  CST_R145("HFE_DevSetting09", 9),
    CST_R145("HFE_DevSetting10", 10), CST_R145("HFE_DevSetting11", 11), CST_R145("HFE_DevSetting12", 12),
    CST_R145("HFE_DevSetting13", 13), CST_R145("HFE_DevSetting14", 14), CST_R145("HFE_DevSetting15", 15),
    CST_R145("HFE_DevSetting16", 16), CST_R145("HFE_DevSetting17", 17), CST_R145("HFE_DevSetting18", 18),
    CST_R145("HFE_DevSetting19", 19), CST_R145("HFE_DevSetting20", 20), CST_END145};
OPTLISTITEM s_HFE_PagetoPrint[] = {CST_R144("HFE_AllPages", 0), CST_R144("HFE_1stPageOnly", 1), CST_END144};
// Seven colours from 1 to 7. The shorter colour lists with black 1, magenta 6 and cyan 7 (CP, CPE
// and CSE) use the same numbers with the middle ones left out, which explains their gap.
OPTLISTITEM s_HFE_TextColor[] = {
    CST_R144("HFE_Black", 1),  CST_R144("HFE_Red", 2),     CST_R144("HFE_Green", 3), CST_R144("HFE_Blue", 4),
    CST_R144("HFE_Yellow", 5), CST_R144("HFE_Magenta", 6), CST_R144("HFE_Cyan", 7),  CST_END144};
OPTLISTITEM s_HFE_HeaderPosition[] = {CST_R144("HFE_HeaderLeft", 1), CST_R144("HFE_HeaderCenter", 2),
                                      CST_R144("HFE_HeaderRight", 3), CST_END144};
OPTLISTITEM s_HFE_FooterPosition[] = {CST_R144("HFE_FooterLeft", 1), CST_R144("HFE_FooterCenter", 2),
                                      CST_R144("HFE_FooterRight", 3), CST_END144};
CSTOPTION48 s_CP_StampType[] = {CST_R48("CP_FixedStamp", 0), CST_R48("CP_RecordStamp", 1), CST_END48};
OPTLISTITEM s_CP_FixedStamp_op[] = {
    CST_R144("FixedDuplication", 1), CST_R144("FixedCopy", 2),         CST_R144("FixedInvalidity", 3),
    CST_R144("FixedSecret", 4),      CST_R144("FixedConfidential", 5), CST_R144("FixedDraft", 6),
    CST_R144("FixedTopSecret", 7),   CST_R144("FixedAttention", 8),    CST_END144};
// The value is the number in the key less 100: "RecordStamp_103" has value 3. The machine entries
// of CSE_String_op go the other way and add 100 to the number in the key.
OPTLISTITEM s_CP_RegistStamp_op[] = {
    CST_R144("RecordStamp_101", 1), CST_R144("RecordStamp_102", 2), CST_R144("RecordStamp_103", 3),
    CST_R144("RecordStamp_104", 4), CST_R144("RecordStamp_105", 5), CST_R144("RecordStamp_106", 6),
    CST_R144("RecordStamp_107", 7), CST_R144("RecordStamp_108", 8), CST_END144};
OPTLISTITEM s_CP_Date[] = {CST_R144("DateYYMMDD", 0),  CST_R144("DateMDDYYYY", 1), CST_R144("DateMMDDYY", 2),
                           CST_R144("DateDDMYYYY", 3), CST_R144("DateDDMMYY", 4),  CST_END144};
OPTLISTITEM s_CP_Time[] = {CST_R144("TimeNone", 0), CST_R144("TimeHMMI", 1), CST_R144("TimeHHMM", 2),
                           CST_END144};
// Magenta and cyan keep 6 and 7 although the list has three entries, so cyan at position 2 has
// value 7.
OPTLISTITEM s_CP_Color[] = {CST_R144("ProtectBlack", 1), CST_R144("ProtectMagenta", 6),
                            CST_R144("ProtectCyan", 7), CST_END144};
OPTLISTITEM s_CP_Pattern[] = {CST_R144("PatternFloat", 0), CST_R144("PatternWhiteOut", 1), CST_END144};
// The large size has value 3, not 2, so the size cannot be worked out from the position.
OPTLISTITEM s_CP_PatternSize[] = {CST_R144("PatternSizeS", 0), CST_R144("PatternSizeN", 1),
                                  CST_R144("PatternSizeL", 3), CST_END144};
// Reversed against the switch lists: ON is 0 and OFF is 1. Testing the value for non-zero would
// read this option the wrong way round.
OPTLISTITEM s_CP_PatternOverWrite[] = {CST_R144("PatternOW_ON", 0), CST_R144("PatternOW_OFF", 1), CST_END144};
// The values are codes and not degrees: plus 45 is 0, zero degrees is 1 and minus 45 is 2.
// CSE_TextAngle uses the same codes.
OPTLISTITEM s_CP_Angle[] = {CST_R144("AngleP45", 0), CST_R144("Angle0", 1), CST_R144("AngleM45", 2),
                            CST_END144};
CSTOPTION48 s_CPE_DistributionNumber[] = {CST_R48("CPE_DistributionNumOFF", 0),
                                          CST_R48("CPE_DistributionNumON", 1), CST_END48};
// The values start at 1, while the page choices of the NME, HF and HFE lists start at 0. "All
// pages" is therefore 1 here and 0 there.
OPTLISTITEM s_DPE_DateTimePagetoPrint[] = {CST_R144("DPE_DateTimeAllPages", 1),
                                           CST_R144("DPE_DateTime1stPageOnly", 2), CST_END144};
OPTLISTITEM s_DPE_PN_PageNumFormat[] = {CST_R144("DPE_PN_PageNum_Pn", 0),  CST_R144("DPE_PN_PageNum_n_n", 1),
                                        CST_R144("DPE_PN_PageNum_n", 2),   CST_R144("DPE_PN_PageNum_-n-", 3),
                                        CST_R144("DPE_PN_PageNum_n-n", 4), CST_END144};
// This list serves the keyword SelectColor_RB. SelectColor is a separate keyword, and its pair in
// the table has no list.
CSTOPTION48 s_SelectColor_RB[] = {CST_R48("FullColor", 0), CST_R48("Grayscale", 1), CST_END48};
OPTLISTITEM s_ColorSetting[] = {CST_R144("Color_Auto", 0),   CST_R144("Color_Doc", 1),
                                CST_R144("Color_Photo", 2),  CST_R144("Color_Presen", 3),
                                CST_R144("Color_DTP", 4),    CST_R144("Color_Web", 5),
                                CST_R144("Color_CAD", 6),    CST_R144("Color_ICM", 7),
                                CST_R144("Color_Custom", 8), CST_END144};
OPTLISTITEM s_EdgeType_op[] = {CST_R144("EdgeB", 0), CST_R144("EdgeC", 1), CST_R144("EdgeD", 2), CST_END144};
// The records run 2, 0, 1. The first option, PrnBk_Text, has value 2, and a stored 0 means text
// and graphics, not text alone.
OPTLISTITEM s_PrintWithBlack_op[] = {CST_R144("PrnBk_Text", 2), CST_R144("PrnBk_TextAndGraphics", 0),
                                     CST_R144("PrnBk_All", 1), CST_END144};
OPTLISTITEM s_BlackOverPrint_op[] = {CST_R144("BlackOverPrintText", 0),
                                     CST_R144("BlackOverPrintTextAndGraphics", 1), CST_END144};
OPTLISTITEM s_TwoColors[] = {CST_R144("BlackRed", 0),
                             CST_R144("BlackGreen", 1),
                             CST_R144("BlackBlue", 2),
                             CST_R144("BlackCyan", 3),
                             CST_R144("BlackMagenta", 4),
                             CST_R144("BlackYellow", 5),
                             CST_END144};
OPTLISTITEM s_Pattern[] = {CST_R144("Pattern_Fine", 0), CST_R144("Pattern_Coarse", 1), CST_END144};
// The values are 3 and 4 with nothing at 0, so a zeroed setting matches neither option.
OPTLISTITEM s_ImageCompression[] = {CST_R144("Comp_DeltaRow", 3), CST_R144("Comp_JPEG", 4), CST_END144};
CSTOPTION48 s_ColAdj_Object[] = {CST_R48("ColAdj_AllObject", 0), CST_R48("ColAdj_EachObject", 1), CST_END48};
OPTLISTITEM s_ColAdj_EachObject_op[] = {CST_R144("CM_ObjectText", 0), CST_R144("CM_ObjectPhoto", 1),
                                        CST_R144("CM_ObjectFigure", 2), CST_END144};
OPTLISTITEM s_ColAdj_ColorMatchType[] = {CST_R144("CM_TypeAuto", 0), CST_R144("CM_TypeVivid", 1),
                                         CST_R144("CM_TypePhoto", 2), CST_R144("CM_TypeColor", 3),
                                         CST_END144};
// Here 0 is automatic, 1 is off and 2 is on. Smoothing also has automatic at 0 and off at 1, so a
// zero in these lists does not mean off.
OPTLISTITEM s_ColAdj_PureBlack[] = {CST_R144("OT_Auto", 0), CST_R144("OT_PureBlack_OFF", 1),
                                    CST_R144("OT_PureBlack_ON", 2), CST_END144};
OPTLISTITEM s_ColAdj_Screen[] = {CST_R144("OT_ScreenAuto", 0), CST_R144("OT_ScreenGrad", 1),
                                 CST_R144("OT_ScreenReso", 2), CST_R144("OT_ScreenHiReso", 3), CST_END144};
OPTLISTITEM s_ColAdj_Smoothing[] = {CST_R144("OT_SmoothAuto", 0),  CST_R144("OT_Smooth_OFF", 1),
                                    CST_R144("OT_SmoothDark", 2),  CST_R144("OT_SmoothMedium", 3),
                                    CST_R144("OT_SmoothLight", 4), CST_END144};
// This list and ColAdj_ScreenSmooth count from 1, unlike the neighbouring ColAdj lists, where the
// automatic choice is 0.
OPTLISTITEM s_ColAdj_MatchBalance[] = {CST_R144("Each_MB_Auto", 1), CST_R144("Each_MB_Text", 2),
                                       CST_R144("Each_MB_Photo", 3), CST_END144};
OPTLISTITEM s_ColAdj_ScreenSmooth[] = {CST_R144("Each_SS_Auto", 1), CST_R144("Each_SS_Text", 2),
                                       CST_R144("Each_SS_Photo", 3), CST_END144};
// The named profiles have scattered values from 0 to 141, and the ten DL profiles have 255 plus
// their number: DL07 is 262. These values pass 255, so this setting does not fit in one byte.
OPTLISTITEM241 s_ColAdj_RGBProf[] = {CST_R241("ColAdj_DeviceRGB", 0),
                                     CST_R241("ColAdj_sRGB", 1),
                                     CST_R241("ColAdj_AppleRGB", 129),
                                     CST_R241("ColAdj_AdobeRGB1998", 128),
                                     CST_R241("ColAdj_ColorMatchRGB", 131),
                                     CST_R241("ColAdj_BlueAdjust", 141),
                                     CST_R241("ColAdj_RGBProf_DL01", 256),
                                     CST_R241("ColAdj_RGBProf_DL02", 257),
                                     CST_R241("ColAdj_RGBProf_DL03", 258),
                                     CST_R241("ColAdj_RGBProf_DL04", 259),
                                     CST_R241("ColAdj_RGBProf_DL05", 260),
                                     CST_R241("ColAdj_RGBProf_DL06", 261),
                                     CST_R241("ColAdj_RGBProf_DL07", 262),
                                     CST_R241("ColAdj_RGBProf_DL08", 263),
                                     CST_R241("ColAdj_RGBProf_DL09", 264),
                                     CST_R241("ColAdj_RGBProf_DL10", 265),
                                     CST_END241};
// The DL profiles have 127 plus their number: DL01 is 128 and DL10 is 137. The base differs from
// ColAdj_RGBProf, where 128 is ColAdj_AdobeRGB1998 and DL01 is 256.
OPTLISTITEM241 s_ColAdj_DestinationProf[] = {
    CST_R241("ColAdj_DestAuto", 0),        CST_R241("ColAdj_DestProf_DL01", 128),
    CST_R241("ColAdj_DestProf_DL02", 129), CST_R241("ColAdj_DestProf_DL03", 130),
    CST_R241("ColAdj_DestProf_DL04", 131), CST_R241("ColAdj_DestProf_DL05", 132),
    CST_R241("ColAdj_DestProf_DL06", 133), CST_R241("ColAdj_DestProf_DL07", 134),
    CST_R241("ColAdj_DestProf_DL08", 135), CST_R241("ColAdj_DestProf_DL09", 136),
    CST_R241("ColAdj_DestProf_DL10", 137), CST_END241};
// The DL profiles use the same base as the destination list, 127 plus the number. Values 6 to 127
// are free between them and the named ones.
OPTLISTITEM241 s_ColAdj_SimulationProf[] = {CST_R241("ColAdj_Simu_None", 0),
                                            CST_R241("ColAdj_Simu_SWOP", 1),
                                            CST_R241("ColAdj_Simu_Euroscale", 2),
                                            CST_R241("ColAdj_Simu_CommercialPress", 3),
                                            CST_R241("ColAdj_Simu_TOYO", 4),
                                            CST_R241("ColAdj_Simu_DIC", 5),
                                            CST_R241("ColAdj_SimuProf_DL01", 128),
                                            CST_R241("ColAdj_SimuProf_DL02", 129),
                                            CST_R241("ColAdj_SimuProf_DL03", 130),
                                            CST_R241("ColAdj_SimuProf_DL04", 131),
                                            CST_R241("ColAdj_SimuProf_DL05", 132),
                                            CST_R241("ColAdj_SimuProf_DL06", 133),
                                            CST_R241("ColAdj_SimuProf_DL07", 134),
                                            CST_R241("ColAdj_SimuProf_DL08", 135),
                                            CST_R241("ColAdj_SimuProf_DL09", 136),
                                            CST_R241("ColAdj_SimuProf_DL10", 137),
                                            CST_END241};
OPTLISTITEM s_ColAdj_Simu_CMYKGray[] = {CST_R144("ColAdj_Simu_4Color", 0), CST_R144("ColAdj_Simu_BandG", 1),
                                        CST_R144("ColAdj_Simu_BlackOnly", 2), CST_END144};
OPTLISTITEM s_FontDownload[] = {CST_R144("FontDownloadAuto", 0), CST_R144("OutlineDownload", 1),
                                CST_R144("BitmapDownload", 2), CST_R144("NativeTTDownload", 3), CST_END144};
// Reversed as well: the OFF option comes first and has value 1, and ON has 0. A zero setting
// therefore means that substitution is on.
CSTOPTION48 s_FontSubstitute[] = {CST_R48("FontSubstituteOFF", 1), CST_R48("FontSubstituteON", 0), CST_END48};
// The values 2, 3 and 4 equal DMICMMETHOD_SYSTEM, DMICMMETHOD_DRIVER and DMICMMETHOD_DEVICE of the
// Windows DEVMODE. No option stands for 1, which is DMICMMETHOD_NONE there.
CSTOPTION48 s_ICM_Method[] = {CST_R48("ICM_Host", 2), CST_R48("ICM_Printer", 3),
                              CST_R48("ICM_PrinterCalib", 4), CST_END48};
// Pictures (2) is listed before graphics (1), so the first record does not have the lowest value.
// The four numbers match the DMICM intents of DEVMODE, from DMICM_SATURATE (1) to
// DMICM_ABS_COLORIMETRIC (4).
CSTOPTION48 s_ICM_Intent[] = {CST_R48("ICM_Pictures", 2), CST_R48("ICM_Graphics", 1), CST_R48("ICM_Proof", 3),
                              CST_R48("ICM_Match", 4), CST_END48};
// The SameAs entry ends each of the Img, Text and Graph lists of this family. Its value depends on
// the list: 2 for the RGB profile, 4 for colour matching, 3 for grey, 5 for halftone and 1 for the
// destination.
OPTLISTITEM s_Img_RGBProf[] = {CST_R144("Img_DeviceRGB", 0), CST_R144("Img_sRGB", 1),
                               CST_R144("Img_RGBProf_SameAs", 2), CST_END144};
OPTLISTITEM s_Img_RGBColorMatch[] = {
    CST_R144("Img_Vivid", 0), CST_R144("Img_Photographic", 1),         CST_R144("Img_Proof", 2),
    CST_R144("Img_Match", 3), CST_R144("Img_RGBColorMatch_SameAs", 4), CST_END144};
OPTLISTITEM s_Img_RGBGray[] = {CST_R144("Img_4Color", 0), CST_R144("Img_BandG", 1),
                               CST_R144("Img_BlackOnly", 2), CST_R144("Img_RGBGray_SameAs", 3), CST_END144};
// SameAs is 5 and not 3, because Graph_Halftone uses 3 and 4 for its two extra options. This way
// the common options have the same value in the Img, Text and Graph lists.
OPTLISTITEM s_Img_Halftone[] = {CST_R144("Img_UltraDetail", 0), CST_R144("Img_Detail", 1),
                                CST_R144("Img_Smooth", 2), CST_R144("Img_Halftone_SameAs", 5), CST_END144};
OPTLISTITEM s_Text_RGBProf[] = {CST_R144("Text_DeviceRGB", 0), CST_R144("Text_sRGB", 1),
                                CST_R144("Text_RGBProf_SameAs", 2), CST_END144};
OPTLISTITEM s_Text_RGBColorMatch[] = {
    CST_R144("Text_Vivid", 0), CST_R144("Text_Photographic", 1),         CST_R144("Text_Proof", 2),
    CST_R144("Text_Match", 3), CST_R144("Text_RGBColorMatch_SameAs", 4), CST_END144};
OPTLISTITEM s_Text_RGBGray[] = {CST_R144("Text_4Color", 0), CST_R144("Text_BandG", 1),
                                CST_R144("Text_BlackOnly", 2), CST_R144("Text_RGBGray_SameAs", 3),
                                CST_END144};
OPTLISTITEM s_Text_Halftone[] = {CST_R144("Text_UltraDetail", 0), CST_R144("Text_Detail", 1),
                                 CST_R144("Text_Smooth", 2), CST_R144("Text_Halftone_SameAs", 5), CST_END144};
OPTLISTITEM s_Graph_RGBProf[] = {CST_R144("Graph_DeviceRGB", 0), CST_R144("Graph_sRGB", 1),
                                 CST_R144("Graph_RGBProf_SameAs", 2), CST_END144};
OPTLISTITEM s_Graph_RGBColorMatch[] = {
    CST_R144("Graph_Vivid", 0), CST_R144("Graph_Photographic", 1),         CST_R144("Graph_Proof", 2),
    CST_R144("Graph_Match", 3), CST_R144("Graph_RGBColorMatch_SameAs", 4), CST_END144};
OPTLISTITEM s_Graph_RGBGray[] = {CST_R144("Graph_4Color", 0), CST_R144("Graph_BandG", 1),
                                 CST_R144("Graph_BlackOnly", 2), CST_R144("Graph_RGBGray_SameAs", 3),
                                 CST_END144};
// The two options that exist for graphics alone come first but have values 3 and 4. The records
// run 3, 4, 0, 1, 2, 5.
OPTLISTITEM s_Graph_Halftone[] = {CST_R144("Graph_HalftoneText", 3),
                                  CST_R144("Graph_HalftoneImage", 4),
                                  CST_R144("Graph_UltraDetail", 0),
                                  CST_R144("Graph_Detail", 1),
                                  CST_R144("Graph_Smooth", 2),
                                  CST_R144("Graph_Halftone_SameAs", 5),
                                  CST_END144};
// Values 0 to 5 agree with ColAdj_SimulationProf, but 6 (Simu_JapanColor) exists only here and the
// DL profiles only there.
OPTLISTITEM s_SimulationProf[] = {CST_R144("Simu_None", 0),       CST_R144("Simu_SWOP", 1),
                                  CST_R144("Simu_Euroscale", 2),  CST_R144("Simu_CommercialPress", 3),
                                  CST_R144("Simu_TOYO", 4),       CST_R144("Simu_DIC", 5),
                                  CST_R144("Simu_JapanColor", 6), CST_END144};
// One automatic choice with value 0, where ColAdj_DestinationProf also offers the ten DL profiles.
OPTLISTITEM s_DestinationProf[] = {CST_R144("Dest_Auto", 0), CST_END144};
OPTLISTITEM s_Simu_CMYKGray[] = {CST_R144("Simu_4Color", 0), CST_R144("Simu_BandG", 1),
                                 CST_R144("Simu_BlackOnly", 2), CST_END144};
OPTLISTITEM s_RGBProf[] = {CST_R144("DeviceRGB", 0), CST_R144("sRGB", 1), CST_END144};
OPTLISTITEM s_Img_Destination[] = {CST_R144("Img_DestAuto", 0), CST_R144("Img_Destination_SameAs", 1),
                                   CST_END144};
OPTLISTITEM s_Text_Destination[] = {CST_R144("Text_DestAuto", 0), CST_R144("Text_Destination_SameAs", 1),
                                    CST_END144};
OPTLISTITEM s_Graph_Destination[] = {CST_R144("Graph_DestAuto", 0), CST_R144("Graph_Destination_SameAs", 1),
                                     CST_END144};
CSTOPTION48 s_Graphics[] = {CST_R48("Graph_MatchText", 0), CST_R48("Graph_MatchImage", 1), CST_END48};
CSTOPTION48 s_UserAuthentication_RB[] = {CST_R48("PublicUser", 0), CST_R48("RecipientUser", 1), CST_END48};
// The value is the percentage itself, 75 or 50, so it can be used as a number without a
// translation table.
OPTLISTITEM s_ChkBlankRatio_op[] = {CST_R144("ChkBlankRatio_75", 75), CST_R144("ChkBlankRatio_50", 50),
                                    CST_END144};
// This list and UseServerForm use the plain keys "Off" and "On". The keys do not name the feature,
// so such a key means something only together with its keyword.
CSTOPTION48 s_DisplayConstMsg[] = {CST_R48("Off", 0), CST_R48("On", 1), CST_END48};
CSTOPTION48 s_UseServerForm[] = {CST_R48("Off", 0), CST_R48("On", 1), CST_END48};
CSTOPTION48 s_Paper_Unit[] = {CST_R48("Paper_MM", 0), CST_R48("Paper_Inch", 1), CST_END48};
// Copy protection is listed first with value 1 and the stamp second with 0, so position and value
// are swapped.
CSTOPTION48 s_CPE_CompositeMethod[] = {CST_R48("CPE_CopyProtect", 1), CST_R48("CPE_Stamp", 0), CST_END48};
OPTLISTITEM s_CPE_CP_Color[] = {CST_R144("CPE_CP_Black", 1), CST_R144("CPE_CP_Magenta", 6),
                                CST_R144("CPE_CP_Cyan", 7), CST_END144};
OPTLISTITEM s_CPE_SS_Color[] = {CST_R144("CPE_SS_Black", 1), CST_R144("CPE_SS_Magenta", 6),
                                CST_R144("CPE_SS_Cyan", 7), CST_END144};
OPTLISTITEM s_DPE_DateTimeColor[] = {CST_R144("DPE_DateTimeBlack", 1),  CST_R144("DPE_DateTimeRed", 2),
                                     CST_R144("DPE_DateTimeGreen", 3),  CST_R144("DPE_DateTimeBlue", 4),
                                     CST_R144("DPE_DateTimeYellow", 5), CST_R144("DPE_DateTimeMagenta", 6),
                                     CST_R144("DPE_DateTimeCyan", 7),   CST_END144};
OPTLISTITEM s_DPE_PageNumColor[] = {CST_R144("DPE_PageNumBlack", 1),  CST_R144("DPE_PageNumRed", 2),
                                    CST_R144("DPE_PageNumGreen", 3),  CST_R144("DPE_PageNumBlue", 4),
                                    CST_R144("DPE_PageNumYellow", 5), CST_R144("DPE_PageNumMagenta", 6),
                                    CST_R144("DPE_PageNumCyan", 7),   CST_END144};
// The kinds of protection, numbered from 1. Whether protection is used at all is kept under the
// separate keyword CopyProtect.
OPTLISTITEM s_CopyProtect_op[] = {CST_R144("CP_CopyGuard", 1), CST_R144("CP_PasswordCopy", 2),
                                  CST_R144("CP_CopyProtect", 3), CST_R144("CP_RepeatableStamp", 4),
                                  CST_END144};
// Two ranges: the fixed strings have 1 to 8, and the machine's own settings have 100 plus their
// number, so CSE_MachineSetting3 is 103. The gap keeps the ranges apart, and a value above 100
// marks a machine setting.
OPTLISTITEM146 s_CSE_String_op[] = {CST_R146("CSE_InvalidCopy", 1),
                                    CST_R146("CSE_COPY", 2),
                                    CST_R146("CSE_Invalid", 3),
                                    CST_R146("CSE_InternalUse", 4),
                                    CST_R146("CSE_Confidential", 5),
                                    CST_R146("CSE_DRAFT", 6),
                                    CST_R146("CSE_TopSecret", 7),
                                    CST_R146("CSE_IllegalCopy", 8),
                                    CST_R146("CSE_MachineSetting1", 101),
                                    CST_R146("CSE_MachineSetting2", 102),
                                    CST_R146("CSE_MachineSetting3", 103),
                                    CST_R146("CSE_MachineSetting4", 104),
                                    CST_R146("CSE_MachineSetting5", 105),
                                    CST_R146("CSE_MachineSetting6", 106),
                                    CST_R146("CSE_MachineSetting7", 107),
                                    CST_R146("CSE_MachineSetting8", 108),
                                    CST_END146};
CSTOPTION48 s_CSE_DistributionNumber[] = {CST_R48("CSE_DistributionNumOFF", 0),
                                          CST_R48("CSE_DistributionNumON", 1), CST_END48};
OPTLISTITEM s_CSE_CP_Color[] = {CST_R144("CSE_CP_Black", 1), CST_R144("CSE_CP_Magenta", 6),
                                CST_R144("CSE_CP_Cyan", 7), CST_END144};
// Front is 0 and back is 1 here, the opposite of Ovl_Placement.
OPTLISTITEM s_CSE_CP_Placement[] = {CST_R144("CSE_CP_Front", 0), CST_R144("CSE_CP_Back", 1), CST_END144};
OPTLISTITEM s_CSE_CP_Effect[] = {CST_R144("CSE_CP_EmbossText", 0), CST_R144("CSE_CP_EmbossBackground", 1),
                                 CST_END144};
OPTLISTITEM s_CSE_TextAngle[] = {CST_R144("CSE_TextAngle_P45", 0), CST_R144("CSE_TextAngle_0", 1),
                                 CST_R144("CSE_TextAngle_M45", 2), CST_END144};

// One pair of the table. The list pointer is untyped because six different record types are
// stored, so a reader needs cbRecord to move from one record to the next.
struct CSTSTATICLIST {
    LPCSTR pszKeyword;
    // NULL when the printer's description supplies the options; otherwise one of the static arrays
    // above, which the table does not own or free.
    LPVOID pList;
    // Size in bytes of one record, not of the list. It is 0 where there is no list.
    DWORD cbRecord;
};

// Keyword text, array and record size all come from one token, so they cannot drift apart.
// CST_LIST(Zoom) becomes { "Zoom", s_Zoom, sizeof(s_Zoom[0]) }, and a misspelt keyword does not
// compile.
#define CST_LIST(name)                                                                                       \
    { #name, s_##name, sizeof(s_##name[0]) }
// Keeps the keyword and its position in the table even though no array exists, so the positions of
// the pairs after it stay the same.
#define CST_NOLIST(name)                                                                                     \
    { #name, NULL, 0u }
// The 222 pairs in table order; the description supplies the features of the eight pairs without a list.
const CSTSTATICLIST s_aStaticLists[] = {
    CST_NOLIST(PaperSize),
    CST_NOLIST(OutPaperSize),
    CST_NOLIST(MediaType),
    CST_NOLIST(InTray),
    CST_NOLIST(Resolution),
    CST_NOLIST(DeviceOption),
    CST_LIST(Orientation),
    CST_LIST(Zoom),
    CST_LIST(JobOffset),
    CST_LIST(PaperOption1),
    CST_LIST(PaperOption2),
    CST_LIST(FullBleed),
    CST_NOLIST(JobRetention),
    CST_LIST(JobName),
    CST_LIST(HidePassword),
    CST_LIST(ServerSetting),
    CST_LIST(Nup),
    CST_LIST(Nup_op),
    CST_LIST(Combination),
    CST_LIST(DoubleSides),
    CST_LIST(AdhesiveBind),
    CST_LIST(BindingEdge),
    CST_LIST(BindingShift),
    CST_LIST(ImageShift),
    CST_LIST(Rotate180),
    CST_LIST(SaveBlankPaper),
    CST_LIST(Chapter),
    CST_LIST(NupStyle),
    CST_LIST(BorderLine),
    CST_LIST(BorderLine_op),
    CST_LIST(PosterMarginLine),
    CST_LIST(BookletBorder),
    CST_LIST(BindShift_Mode),
    CST_LIST(BindShift_Same),
    CST_LIST(BindShift_Unit),
    CST_LIST(ImgShiftMFP_Setup),
    CST_LIST(ImgShiftMFP_FrontH_op),
    CST_LIST(ImgShiftMFP_FrontV_op),
    CST_LIST(ImgShiftMFP_BackH_op),
    CST_LIST(ImgShiftMFP_BackV_op),
    CST_LIST(ImgShiftMFP_Auto),
    CST_LIST(ImgShiftPrn_Unit),
    CST_LIST(PrintPosition),
    CST_LIST(Staple),
    CST_LIST(HolePunch),
    CST_LIST(CenterStaple),
    CST_LIST(CenterErase),
    CST_LIST(Folding),
    CST_LIST(Trim),
    CST_LIST(DivideOutput),
    CST_LIST(PileMode),
    CST_LIST(Tandem),
    CST_LIST(PerfectBinding),
    CST_LIST(PBCoverMode),
    CST_LIST(PBCoverTray),
    CST_LIST(PBCoverDuplex),
    CST_LIST(PBCoverTriming),
    CST_LIST(PerfectBinding_Unit),
    CST_LIST(TABImageShift_Unit),
    CST_LIST(FrontCover),
    CST_LIST(FrontCover_op),
    CST_LIST(BackCover),
    CST_LIST(BackCover_op),
    CST_LIST(SeparatePage),
    CST_LIST(SeparatePage_op),
    CST_LIST(OHP_Interleave),
    CST_LIST(PerPageSetting),
    CST_LIST(PIFrontCover),
    CST_LIST(PIBackCover),
    CST_LIST(Overlay),
    CST_LIST(Overlay_op),
    CST_LIST(Ovl_Pages),
    CST_LIST(Ovl_Placement),
    CST_LIST(Ovl_Create),
    CST_LIST(Overlay_Switch),
    CST_LIST(DevOvlSurfacePrint),
    CST_LIST(DevOvlSurfaceSelName),
    CST_LIST(DevOvlSurfaceSelColor),
    CST_LIST(DevOvlSurfaceSelPlacement),
    CST_LIST(DevOvlBackPrint),
    CST_LIST(DevOvlBackSelName),
    CST_LIST(DevOvlBackSelColor),
    CST_LIST(DevOvlBackSelPlacement),
    CST_LIST(DevOvlSameSurface),
    CST_LIST(DevOvlPages),
    CST_LIST(Ovl_OtherPages),
    CST_LIST(Watermark),
    CST_LIST(Watermark_op),
    CST_LIST(WM_Transparent),
    CST_LIST(WM_FirstPage),
    CST_LIST(WM_Repeat),
    CST_LIST(HeaderFooter),
    CST_LIST(CopyProtect),
    CST_LIST(WM_Sharing),
    CST_LIST(WM_Style),
    CST_LIST(WM_Color),
    CST_LIST(WM_Box),
    CST_LIST(NME_Type),
    CST_LIST(NME_PagetoPrint),
    CST_LIST(NME_Color),
    CST_LIST(HF_Numbering),
    CST_LIST(HF_Type),
    CST_LIST(HF_PagetoPrint),
    CST_LIST(HF_Color),
    CST_LIST(HF_DateTime),
    CST_LIST(HF_DatePagetoPrint),
    CST_LIST(HF_PageNumber),
    CST_LIST(HF_PrintPage),
    CST_LIST(HFE_SelectDevSetting),
    CST_LIST(HFE_PrintHeader),
    CST_LIST(HFE_PrintFooter),
    CST_LIST(HFE_PagetoPrint),
    CST_LIST(HFE_TextColor),
    CST_LIST(HFE_HeaderPosition),
    CST_LIST(HFE_FooterPosition),
    CST_LIST(CP_StampText),
    CST_LIST(CP_StampType),
    CST_LIST(CP_FixedStamp_op),
    CST_LIST(CP_RegistStamp_op),
    CST_LIST(CP_DateTime),
    CST_LIST(CP_Date),
    CST_LIST(CP_Time),
    CST_LIST(CP_SerialNumber),
    CST_LIST(CP_Color),
    CST_LIST(CP_Pattern),
    CST_LIST(CP_PatternSize),
    CST_LIST(CP_PatternOverWrite),
    CST_LIST(CP_Angle),
    CST_LIST(CPE_DistributionNumber),
    CST_LIST(DPE_DateTime),
    CST_LIST(DPE_DateTimePagetoPrint),
    CST_LIST(DPE_PageNumber),
    CST_LIST(DPE_PN_PageNumFormat),
    CST_LIST(SelectColor_RB),
    CST_LIST(ColorSetting),
    CST_LIST(EdgeType),
    CST_LIST(EdgeType_op),
    CST_LIST(TonerSave),
    CST_LIST(PrintWithBlack),
    CST_LIST(PrintWithBlack_op),
    CST_LIST(AutoTrapping),
    CST_LIST(BlackOverPrint),
    CST_LIST(BlackOverPrint_op),
    CST_LIST(Point4Character),
    CST_LIST(DiminBarcode),
    CST_LIST(ColorSeparation),
    CST_NOLIST(SelectColor),
    CST_LIST(TwoColors),
    CST_LIST(Pattern),
    CST_LIST(ImageCompression),
    CST_LIST(GlossyMode),
    CST_LIST(ColAdj_Object),
    CST_LIST(ColAdj_EachObject_op),
    CST_LIST(ColAdj_ColorMatchType),
    CST_LIST(ColAdj_PureBlack),
    CST_LIST(ColAdj_Screen),
    CST_LIST(ColAdj_Smoothing),
    CST_LIST(ColAdj_MatchBalance),
    CST_LIST(ColAdj_ScreenSmooth),
    CST_LIST(ColAdj_RGBProf),
    CST_LIST(ColAdj_DestinationProf),
    CST_LIST(ColAdj_SimulationProf),
    CST_LIST(ColAdj_MatchPaperColor),
    CST_LIST(ColAdj_Simu_CMYKGray),
    CST_LIST(FontDownload),
    CST_LIST(FontSubstitute),
    CST_LIST(ICM_Method),
    CST_LIST(ICM_Intent),
    CST_LIST(Img_RGBProf),
    CST_LIST(Img_RGBColorMatch),
    CST_LIST(Img_RGBGray),
    CST_LIST(Img_Halftone),
    CST_LIST(Text_RGBProf),
    CST_LIST(Text_RGBColorMatch),
    CST_LIST(Text_RGBGray),
    CST_LIST(Text_Halftone),
    CST_LIST(Graph_RGBProf),
    CST_LIST(Graph_RGBColorMatch),
    CST_LIST(Graph_RGBGray),
    CST_LIST(Graph_Halftone),
    CST_LIST(Img_Edge),
    CST_LIST(Text_Edge),
    CST_LIST(Graph_Edge),
    CST_LIST(SimulationProf),
    CST_LIST(DestinationProf),
    CST_LIST(MatchPaperColor),
    CST_LIST(Simu_CMYKGray),
    CST_LIST(RGBProf),
    CST_LIST(Img_Destination),
    CST_LIST(Text_Destination),
    CST_LIST(Graph_Destination),
    CST_LIST(Graphics),
    CST_LIST(UserAuthentication),
    CST_LIST(AccountTrack),
    CST_LIST(DepartmentPassword),
    CST_LIST(UserAuthentication_RB),
    CST_LIST(ExcelJobCtrl),
    CST_LIST(OverlayForPPT),
    CST_LIST(RectOutMode),
    CST_LIST(EmailNotify),
    CST_LIST(ChkBlankRatio),
    CST_LIST(ChkBlankRatio_op),
    CST_LIST(EMFSpool),
    CST_LIST(DisplayConstMsg),
    CST_LIST(UseServerForm),
    CST_LIST(Paper_Unit),
    CST_LIST(CPE_CompositeMethod),
    CST_LIST(CPE_CP_Color),
    CST_LIST(CPE_SS_Color),
    CST_LIST(DateTime),
    CST_LIST(PageNumber),
    CST_LIST(DPE_DateTimeColor),
    CST_LIST(DPE_PageNumColor),
    CST_LIST(Numbering),
    CST_LIST(CopyProtect_op),
    CST_LIST(CSE_String),
    CST_LIST(CSE_String_op),
    CST_LIST(CSE_DistributionNumber),
    CST_LIST(CSE_CP_Color),
    CST_LIST(CSE_CP_Placement),
    CST_LIST(CSE_CP_Effect),
    CST_LIST(CSE_TextAngle),
    {"", NULL, 0u},
};
// The extra one is the closing empty pair. Adding or removing a feature without adjusting
// CST_STATIC_LIST_COUNT stops the build here. A changed order is not noticed, although callers
// that use positions depend on it.
static_assert(sizeof(s_aStaticLists) / sizeof(s_aStaticLists[0]) == CST_STATIC_LIST_COUNT + 1);

// Compares without regard to case by the rules of the user's locale, so "nup_op" equals "Nup_op".
// It is used for keywords and option keys alike.
BOOL KeywordEquals(LPCSTR a, LPCSTR b) {
    return lstrcmpiA(a, b) == 0;
}

// Features whose start-up list is named after the section that fills it.
struct CSTLISTALIAS {
    // The keyword as it stands in the pair table.
    LPCSTR pszKeyword;
    // The name under which GetStartupOptionList is asked instead of the keyword.
    LPCSTR pszStartupName;
};
// Each start-up name here is also a keyword with its own ON/OFF list, which is why a match on the
// name alone proves nothing. An _op keyword that is not in this table, such as EdgeType_op, is
// asked for under its own name.
const CSTLISTALIAS kAliases[] = {
    {"Nup_op", "Nup"},
    {"BorderLine_op", "BorderLine"},
    {"FrontCover_op", "FrontCover"},
    {"BackCover_op", "BackCover"},
    {"SeparatePage_op", "SeparatePage"},
};

} // namespace

// The number of valid positions for the two functions below. It includes the pairs without a list
// and leaves out the closing empty pair.
UINT Cst_GetStaticListCount(void) {
    return CST_STATIC_LIST_COUNT;
}

// A position past the last pair gives NULL, and so does the closing pair, whose empty keyword is
// never handed out. Pairs without a list still return their keyword.
LPCSTR Cst_GetStaticListKeyword(UINT nIndex) {
    return nIndex < CST_STATIC_LIST_COUNT ? s_aStaticLists[nIndex].pszKeyword : NULL;
}

// Returns the list of one pair, either start-up's or the static one, and its record size through
// pcbRecord, which may be NULL. The size can differ between the two sources, so step through the
// records by the size returned with that very pointer. The caller must not free the list. NULL
// with size 0 means a position out of range or a feature without a static list.
LPVOID Cst_GetStaticListAt(UINT nIndex, DWORD* pcbRecord) {
    // Cleared before the first return, so a caller that gets NULL never reads a leftover size.
    if (pcbRecord != NULL)
        *pcbRecord = 0;
    // The closing pair lies exactly at CST_STATIC_LIST_COUNT and is refused with the larger
    // positions.
    if (nIndex >= CST_STATIC_LIST_COUNT)
        return NULL;
    const CSTSTATICLIST& pair = s_aStaticLists[nIndex];
    // This return also protects the comparison further down, which reads a key from pair.pList.
    // Start-up is not asked about these features here.
    if (pair.pList == NULL)
        return NULL;
    // Start-up's own list of the feature, when it holds one, is the list the pages fill and read: the list
    // of that name (or of the section that fills it) with the same options.
    LPCSTR pszName = pair.pszKeyword;
    // Goes through the whole alias table without stopping; its keywords are distinct, so at most
    // one entry matches. Nup_op becomes "Nup", while a keyword without an alias keeps its own
    // name.
    for (const CSTLISTALIAS& a : kAliases)
        if (KeywordEquals(a.pszKeyword, pair.pszKeyword))
            pszName = a.pszStartupName;
    // Starts at 0, so the size test below fails if the call leaves it unset.
    DWORD cb = 0;
    LPVOID pStartup = GetStartupOptionList(pszName, 0, &cb);
    // The key begins 4 bytes into each record, after the size, and the 44-byte minimum rejects
    // records too short before that key is read. Equal first keys show that the list is for this
    // feature. For the keyword Nup, start-up's "Nup" list may be the one meant for Nup_op: it
    // would begin with "2up" and not "NupOFF", so the static switch list is used. Later keys are
    // not compared.
    if (pStartup != NULL && cb >= 44 && KeywordEquals((LPCSTR)pStartup + 4, (LPCSTR)pair.pList + 4)) {
        if (pcbRecord != NULL)
            *pcbRecord = cb;
        // Start-up's own memory, not a copy, so that changes made there show up here and the other
        // way round. This is also why the result should not be kept as if it could never change.
        return pStartup;
    }
    // Reached when start-up has no list under the name, or has one whose record size or first key
    // does not fit.
    if (pcbRecord != NULL)
        *pcbRecord = pair.cbRecord;
    return pair.pList;
}

// Finds a pair by keyword, then leaves the choice between start-up's list and the static one to
// Cst_GetStaticListAt. An unknown keyword and a known one without a list, such as PaperSize, both
// give NULL with size 0, so the result does not tell these cases apart.
LPVOID Cst_FindStaticList(LPCSTR pszKeyword, DWORD* pcbRecord) {
    if (pcbRecord != NULL)
        *pcbRecord = 0;
    if (pszKeyword == NULL || pszKeyword[0] == 0)
        return NULL;
    // Built on the first call and kept; the language runs this initialiser once even if several
    // threads arrive together. It stores positions and not list pointers, so it stays right while
    // the constant table does, and start-up is still asked afresh on each lookup.
    static const KeywordIndex index = [] {
        KeywordIndex built;
        // The closing empty pair is left out, so the stored numbers are exactly the positions that
        // Cst_GetStaticListAt accepts.
        for (UINT i = 0; i < CST_STATIC_LIST_COUNT; i++)
            built.Add(s_aStaticLists[i].pszKeyword, 0, static_cast<int>(i));
        return built;
    }();
    // The second argument is the same 0 that was given to Add. The result is a table position when
    // it is 0 or more, and a reason for failure when negative.
    int found = index.Find(pszKeyword, 0);
    if (found >= 0)
        return Cst_GetStaticListAt(static_cast<UINT>(found), pcbRecord);
    // For a keyword that the index reports as not ASCII, the table is searched in order with the
    // locale's comparison instead, and the first match wins. Other negative results skip this
    // slower search.
    if (found == KeywordIndex::kNotAscii)
        for (UINT i = 0; i < CST_STATIC_LIST_COUNT; i++)
            if (KeywordEquals(s_aStaticLists[i].pszKeyword, pszKeyword))
                return Cst_GetStaticListAt(i, pcbRecord);
    return NULL;
}
