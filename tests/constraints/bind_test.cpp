// The binder: every keyword of the settings binds its field (offset and width kind) under the description's
// features and the current settings, read with its sign and written with its width, nothing around it
// touched; the groups that move with the settings, the device options, the custom paper, the device library's
// rows, and the binding-edge relabelling.
#include <gtest/gtest.h>

#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>
#include <testkit/ui.hpp>

#include <sstream>
#include <string>
#include <vector>

#include <windows.h>

#include "constraints/cstbind.h"
#include "constraints/cstneighbours.h"
#include "devmode/devmode.h"
#include "startup/uniglobals.h"
#include "cst_fixture.hpp"

namespace {

using csttest::W;

// Offsets are counted in bytes from the start of the private settings record. The kind is the
// number by which CheckBinding looks up how a field is read and how many bytes a write changes: 4
// is an unsigned byte, 9 a signed byte, 5 and 6 are signed and unsigned 16-bit values, 3 and 8
// take four bytes, and 10 reads four bytes but is never written. Two keywords may share an offset,
// as Numbering and HF_Numbering do at 3006.
struct Binding {
    const char* keyword;
    DWORD offset;
    DWORD kind;
};

// The fixed bindings into the private settings, whatever the description says.
const Binding kFixed[] = {
    {"Orientation", 72, 4},
    {"Zoom", 124, 4},
    {"Collate", 632, 4},
    {"JobOffset", 633, 4},
    {"PrintPosition", 634, 4},
    {"JobRetention", 635, 4},
    {"JobName", 636, 4},
    {"HidePassword", 768, 4},
    {"PaperOption1", 844, 4},
    {"PaperOption2", 845, 4},
    {"Nup", 1403, 4},
    {"Nup_op", 1404, 4},
    {"NupStyle", 1405, 4},
    {"BorderLine", 1406, 4},
    {"BorderLine_op", 1407, 4},
    {"PosterMarginLine", 1408, 4},
    {"Rotate180", 1409, 4},
    {"SaveBlankPaper", 1410, 4},
    {"Chapter", 1411, 4},
    {"DoubleSides", 2436, 4},
    {"AdhesiveBind", 2437, 4},
    {"BookletBinding", 2438, 4},
    {"BookletBorder", 2439, 4},
    {"BindingShift", 2452, 4},
    {"BindShift_Same", 2454, 4},
    {"BindShift_Unit", 2455, 4},
    {"BindShift_Mode", 2464, 4},
    {"ImageShift", 2465, 4},
    {"ImgShiftPrn_Unit", 2466, 4},
    {"Staple", 2492, 4},
    {"Staple_op", 2493, 4},
    {"HolePunch", 2494, 4},
    {"HolePunch_op", 2495, 4},
    {"OutputOrder", 2498, 4},
    {"CenterStaple", 2499, 4},
    {"CenterErase", 2500, 4},
    {"Combination", 2504, 4},
    {"Combination_op", 2505, 4},
    {"FrontCover", 2526, 4},
    {"FrontCover_op", 2527, 4},
    {"BackCover", 2530, 4},
    {"BackCover_op", 2531, 4},
    {"OHP_Interleave", 2534, 4},
    {"OHP_Interleave_op", 2535, 4},
    {"SeparatePage", 2538, 4},
    {"SeparatePage_op", 2539, 4},
    {"Watermark", 2553, 4},
    {"WM_Transparent", 3002, 4},
    {"WM_FirstPage", 3003, 4},
    {"WM_Repeat", 3004, 4},
    {"HeaderFooter", 3005, 4},
    {"Numbering", 3006, 4},
    {"HF_Numbering", 3006, 4},
    {"NME_Type", 3007, 4},
    {"HF_Type", 3007, 4},
    {"NME_Density", 3008, 4},
    {"NME_Color", 3009, 4},
    {"HF_Color", 3009, 4},
    {"NME_PagetoPrint", 3010, 4},
    {"HF_PagetoPrint", 3010, 4},
    {"HFE_PrintHeader", 3026, 4},
    {"HFE_PrintFooter", 3027, 4},
    {"HFE_HeaderPosition", 3036, 4},
    {"HFE_FooterPosition", 3037, 4},
    {"CopyProtect", 3038, 4},
    {"CopyProtect_op", 3039, 4},
    {"CP_StampText", 3116, 4},
    {"CSE_String", 3116, 4},
    {"CP_StampType", 3117, 4},
    {"CP_FixedStamp_op", 3118, 4},
    {"CSE_String_op", 3118, 4},
    {"CP_RegistStamp_op", 3119, 4},
    {"CP_DateTime", 3120, 4},
    {"CP_SerialNumber", 3128, 4},
    {"CPE_CompositeMethod", 3131, 4},
    {"CPE_SS_Placement", 3133, 4},
    {"CPE_SS_Color", 3142, 4},
    {"DateTime", 3146, 4},
    {"DPE_DateTime", 3146, 4},
    {"DPE_DateTimeColor", 3149, 4},
    {"PageNumber", 3155, 4},
    {"DPE_PageNumber", 3155, 4},
    {"DPE_PN_PageNumFormat", 3168, 4},
    {"DPE_PageNumColor", 3172, 4},
    {"Overlay", 3348, 4},
    {"Ovl_Create", 3352, 4},
    {"Ovl_Pages", 3440, 4},
    {"Ovl_Placement", 3441, 4},
    {"Overlay_Switch", 3442, 4},
    {"DevOvlSurfacePrint", 3443, 4},
    {"DevOvlSurfaceSelName", 3444, 4},
    {"DevOvlSurfaceSelColor", 3445, 4},
    {"DevOvlSurfaceSelPlacement", 3447, 4},
    {"DevOvlBackPrint", 3448, 4},
    {"DevOvlBackSelName", 3449, 4},
    {"DevOvlBackSelColor", 3450, 4},
    {"DevOvlBackSelDensity", 3451, 4},
    {"DevOvlBackSelPlacement", 3452, 4},
    {"DevOvlSameSurface", 3453, 4},
    {"DevOvlPages", 3454, 4},
    {"Ovl_OtherPages", 3458, 4},
    {"ColorSetting", 3474, 4},
    {"ColAdj_Object", 3479, 4},
    {"ColAdj_EachObject_op", 3480, 4},
    {"ColAdj_MatchBalance", 3517, 4},
    {"ColAdj_ScreenSmooth", 3518, 4},
    {"ICM_Method", 3535, 4},
    {"ICM_Intent", 3536, 4},
    {"Resolution", 3537, 4},
    {"Pattern", 3546, 4},
    {"ImageCompression", 3547, 4},
    {"GlossyMode", 3548, 4},
    {"TonerSave", 3549, 4},
    {"Point4Character", 3550, 4},
    {"DiminBarcode", 3551, 4},
    {"ColorSeparation", 3552, 4},
    {"PrintWithBlack", 3558, 4},
    {"PrintWithBlack_op", 3559, 4},
    {"EdgeType", 3560, 4},
    {"EdgeType_op", 3561, 4},
    {"AutoTrapping", 3562, 4},
    {"BlackOverPrint", 3563, 4},
    {"BlackOverPrint_op", 3564, 4},
    {"Img_RGBColorMatch", 3565, 4},
    {"Img_Halftone", 3566, 4},
    {"Img_RGBGray", 3567, 4},
    {"Text_RGBColorMatch", 3569, 4},
    {"Text_Halftone", 3570, 4},
    {"Text_RGBGray", 3571, 4},
    {"Graph_RGBColorMatch", 3573, 4},
    {"Graph_Halftone", 3574, 4},
    {"Graph_RGBGray", 3575, 4},
    {"Graphics", 3577, 4},
    {"FontSubstitute", 4986, 4},
    {"FontDownload", 4987, 4},
    {"RectOutMode", 6864, 4},
    {"ChkBlankRatio", 6866, 4},
    {"ChkBlankRatio_op", 6867, 4},
    {"UserAuthentication", 6870, 4},
    {"AccountTrack", 6871, 4},
    {"EmailNotify", 6872, 4},
    {"UserAuthentication_RB", 7132, 4},
    {"PaperSize", 74, 5},
    {"UserPaper_Width", 89, 5},
    {"UserPaper_Length", 91, 5},
    {"OutPaperSize", 104, 5},
    {"OutUserPaper_Width", 111, 5},
    {"OutUserPaper_Length", 113, 5},
    {"ZoomValue", 126, 5},
    {"InTray", 128, 5},
    {"ServerSetting", 1142, 5},
    {"OutputTray", 2496, 5},
    {"FCoverTray", 2528, 5},
    {"BCoverTray", 2532, 5},
    {"OHPIntTray", 2536, 5},
    {"SeparatePageTray", 2540, 5},
    {"WM_Style", 2974, 5},
    {"WM_Angle", 2982, 5},
    {"NME_StartNumber", 3012, 5},
    {"HF_StartNumber", 3012, 5},
    {"HFE_TextColor", 3034, 5},
    {"DPE_DateTimePagetoPrint", 3147, 5},
    {"Overlay_op", 3350, 5},
    {"RGBProf", 3932, 5},
    {"Copies", 630, 6},
    {"Watermark_op", 2554, 6},
    {"WM_Size", 2976, 6},
    {"WM_Box", 3000, 6},
    {"WM_Pos_X", 2984, 8},
    {"WM_Pos_Y", 2988, 8},
    {"DPE_PageNumStartPage", 3156, 8},
    {"DPE_PageNumStartNum", 3160, 8},
    {"DPE_PN_ChapterNum", 3164, 8},
    {"CPE_SS_Density", 3144, 9},
    {"Dnst_Density", 3531, 9},
    {"WM_Color", 2978, 10},
    {"OverlayForPPT", 6860, 3},
};

// Conditional bindings: the settings ("feature" or "field=value" words) and what the keyword binds then.
// Offset 0: the keyword stays unbound. "dev" words bind into the device options.
struct CondCase {
    // Words separated by blanks, which Apply turns into feature flags and record bytes; an empty
    // string tests the defaults.
    const char* setup;
    const char* keyword;
    // Counted from the start of the private settings, or of the device options when the setup is
    // exactly "dev".
    DWORD offset;
    DWORD kind;
};
// Paper records are 45 bytes long: the automatic tray's starts at 135, the others follow from 180.
// Within a record the tray's key comes first, the type is at 36, the weight at 38, the colour at
// 42 and the punched flag at 44. Without "detail", a MediaType_ keyword finds its record by the
// key stored there, ignoring case, so "tray3=InTray1" gives 180 + 45 * 3 + 36 = 351. With
// "detail", the current source picks the record. Ten records after 180 end at 630, where Copies
// lives, so position 10 must not bind.
const CondCase kConditional[] = {
    // Paper types.
    {"", "MediaType", 130, 5},
    {"tray3=InTray1", "MediaType_Tray1", 180 + 45 * 3 + 36, 5},
    {"tray0=intray2", "MediaType_Tray2", 180 + 36, 5},
    {"tray9=InTray3", "MediaType_Tray3", 180 + 45 * 9 + 36, 5},
    {"tray1=InTray4", "MediaType_Tray4", 180 + 45 + 36, 5},
    {"tray2=InTrayLCT", "MediaType_LCT", 180 + 90 + 36, 5},
    {"tray4=InTrayManual", "MediaType_Manual", 180 + 180 + 36, 5},
    {"", "MediaType_LCT", 0, 0},
    {"detail source=7", "MediaType", 135 + 36, 5},
    {"detail weight source=7", "MediaWeight", 135 + 38, 5},
    {"detail color source=7", "MediaColor", 135 + 42, 5},
    {"detail punched source=7", "MediaPrePunched", 135 + 44, 4},
    {"detail source=2", "MediaType", 180 + 45 + 36, 5}, // tray 2 is the second tray after the automatic one
    {"detail source=1", "MediaType", 180 + 36, 5},
    {"detail weight source=3", "MediaWeight", 180 + 90 + 38, 5},
    {"detail source=2 autodialog", "MediaType", 135 + 36, 5},
    {"detail source=2", "MediaType_Tray1", 0, 0},
    {"detail source=2", "MediaWeight", 0, 0},                // the feature is off
    {"detail source=99", "MediaType", 180 + 45 * 4 + 36, 5}, // a tray the list lacks: after all of them
    {"detail longlist source=99", "MediaType", 0, 0},        // position 10: past the records
    // Server fields.
    {"tree", "TreeDomainName", 1144, 9},
    {"", "TreeDomainName", 0, 0},
    {"expense", "ExpenseCode", 1306, 9},
    {"", "ExpenseCode", 0, 0},
    // Binding edge.
    {"", "BindingEdge_MFP", 2453, 4},
    {"", "BindingEdge_PRN_Portrait", 0, 0},
    {"4bind portrait", "BindingEdge_PRN_Portrait", 2453, 4},
    {"4bind landscape", "BindingEdge_PRN_Landscape", 2453, 4},
    {"4bind portrait", "BindingEdge_PRN_Landscape", 0, 0},
    {"4bind portrait", "BindingEdge_MFP", 0, 0},
    {"4bind neither", "BindingEdge_PRN_Portrait", 2453, 4},
    // Units.
    {"", "BindShift_Front", 2456, 5},
    {"bindinch", "BindShift_Front", 2460, 5},
    {"", "BindShift_Back", 2458, 5},
    {"bindinch", "BindShift_Back", 2462, 5},
    {"", "ImgShiftPrn_FrontH", 2468, 5},
    {"imginch", "ImgShiftPrn_FrontH", 2476, 5},
    {"", "ImgShiftPrn_FrontV", 2470, 5},
    {"imginch", "ImgShiftPrn_FrontV", 2478, 5},
    {"", "ImgShiftPrn_BackH", 2472, 5},
    {"imginch", "ImgShiftPrn_BackH", 2480, 5},
    {"", "ImgShiftPrn_BackV", 2474, 5},
    {"imginch", "ImgShiftPrn_BackV", 2482, 5},
    {"bindinch", "ImgShiftPrn_BackV", 2474, 5},
    // Copy-protect variant.
    {"cp2", "CSE_CP_Effect", 3123, 4},
    {"", "CP_Pattern", 3123, 4},
    {"", "CSE_CP_Effect", 0, 0},
    {"cp2", "CP_Pattern", 0, 0},
    {"cp2", "CSE_TextSize", 3124, 4},
    {"", "CP_PatternSize", 3124, 4},
    {"cp2", "CSE_TextAngle", 3126, 4},
    {"", "CP_Angle", 3126, 4},
    {"cp2", "CSE_DistributionNumber", 3129, 4},
    {"", "CPE_DistributionNumber", 3129, 4},
    {"cp2", "CSE_JobNumber", 3130, 4},
    {"", "CPE_JobNumber", 3130, 4},
    {"cp2", "CSE_CP_Placement", 3132, 4},
    {"", "CPE_CP_Placement", 3132, 4},
    {"cp2", "CSE_CP_Pattern", 3134, 4},
    {"", "CPE_CP_Pattern", 3134, 4},
    {"cp2", "CSE_CP_Color", 3136, 4},
    {"", "CPE_CP_Color", 3136, 4},
    {"cp2", "CSE_CP_Density", 3138, 5},
    {"", "CPE_CP_Density", 3138, 5},
    // Colour selection.
    {"combo", "SelectColor", 3473, 4},
    {"combo", "SelectColor_RB", 0, 0},
    {"radio", "SelectColor_RB", 3473, 4},
    {"radio", "SelectColor", 0, 0},
    {"2color", "TwoColors", 3534, 4},
    {"", "TwoColors", 0, 0},
    // Colour adjustment groups.
    {"", "ColAdj_ColorMatchType", 3481, 4},
    {"ms=2", "ColAdj_Saturation", 3484, 9},
    {"ms=1 mt=1", "ColAdj_Cyan", 3509, 9},
    {"ms=1 mt=2 cadj2", "ColAdj_Magenta", 3524, 9},
    {"ms=1 mt=2", "ColAdj_Magenta", 0, 0},
    {"ms=1 mt=0", "ColAdj_Yellow", 3499, 9},
    {"ms=1 mt=3", "ColAdj_Black", 3500, 9},
    {"", "ColAdj_PureBlack", 3489, 4},
    {"ms=1 mt=1", "ColAdj_Screen", 3514, 4},
    {"ms=1 mt=0", "ColAdj_Smoothing", 3503, 4},
    {"", "ColAdj_Brightness", 3482, 9},
    {"ms=1 mt=1", "ColAdj_Contrast", 3507, 9},
    // Colour profiles.
    {"icc ms=1 mt=1", "ColAdj_RGBProf", 3934, 5},
    {"icc ms=1 mt=1", "ColAdj_DestinationProf", 4458, 5},
    {"icc ms=1 mt=2", "ColAdj_RGBProf", 3938, 5},
    {"icc ms=1 mt=2", "ColAdj_DestinationProf", 4460, 5},
    {"icc", "ColAdj_RGBProf", 3936, 5},
    {"icc", "ColAdj_DestinationProf", 4456, 5},
    {"", "ColAdj_RGBProf", 0, 0},
    {"", "Img_RGBProf", 3934, 5},
    {"", "Img_Destination", 4458, 5},
    {"", "Text_RGBProf", 3936, 5},
    {"", "Text_Destination", 4456, 5},
    {"", "Graph_RGBProf", 3938, 5},
    {"", "Graph_Destination", 4460, 5},
    {"icc", "Img_RGBProf", 0, 0},
    // The device options.
    {"dev", "Lumeridge", 558, 4},
    {"dev", "AutoAcquisition", 560, 5},
    {"dev", "DestCustomize", 562, 4},
    {"dev", "EMFSpool", 952, 5},
    {"dev", "DisplayConstMsg", 954, 5},
    {"dev", "UseServerForm", 956, 5},
    {"dev", "FirstSheetAll", 958, 5},
    {"dev", "HardSecurityMode", 960, 5},
    {"dev", "VerifyAuthentic", 962, 5},
    {"dev", "PopupAuthenticDlg", 964, 5},
    {"dev", "Overlay_Shared", 976, 5},
};

// Answer handed out by DialogState. The word "autodialog" sets it to 1, which makes the detail
// rows use the automatic tray's record at 135 even though source 2 is selected; both SetUp and the
// loop over the conditional cases put it back to 0.
INT s_nDialogState = 0;
// Installed as the paper setting dialog's state neighbour, so that a case can choose the answer
// without a dialog being open.
INT DialogState() {
    return s_nDialogState;
}

// Supplies the tray list, the setup words and the one-row check that the tests build on. The
// description and the registered item table hold raw pointers into this fixture's vectors, so
// whoever resizes a vector must hand its address over again.
class BindTest : public csttest::CstTest {
protected:
    void SetUp() override {
        CstTest::SetUp();
        // The binder relabels the binding-edge definition; the other tests know it as it was.
        memcpy(edgeKeyword_, Cst_GetItemDefinitions()[Cst_FindItemDefIndex(1046)].szKeyword, 32);
        // Neighbours are shared by the whole process; TearDown resets them, or later tests would
        // still get this answer.
        Cst_GetNeighbours()->pfnPaperSettingDlgState = DialogState;
        s_nDialogState = 0;
        // Trays: automatic 7, then 1, 2, 3, 4 (the order of their position).
        const INT ids[] = {7, 1, 2, 3, 4};
        // Each id also gives the key, Tray7 for the automatic one. Tray 2 is third in the list but
        // has position 1, because the automatic tray is not counted.
        for (INT id : ids) {
            CMNDCINTRAY t = {};
            t.head.cbSize = sizeof(CMNDCINTRAY);
            wsprintfA(t.head.szKey, "Tray%d", id);
            t.head.nId = id;
            trays_.push_back(t);
        }
        // The list has no count of its own; a zeroed entry ends it.
        trays_.push_back(CMNDCINTRAY{});
        // Taken after the last push_back, since growing the vector may move its entries.
        dc_->pInTray = trays_.data();
        dc_->Feature.nSelectColorUI = 1;
    }
    // Undoes the changes to process-wide state before the base fixture is torn down.
    void TearDown() override {
        Cst_ResetNeighbours();
        // Looked up by control id, because the keyword is the very thing a test may have changed.
        memcpy(Cst_GetItemDefinitions()[Cst_FindItemDefIndex(1046)].szKeyword, edgeKeyword_, 32);
        CstTest::TearDown();
    }
    // Splits each word at the first equals sign, so "ms=1" becomes key "ms" and value "1", while a
    // word without one is all key and has an empty value. Some words set flags in the description,
    // others write bytes straight into the record at the offsets the binder reads. It must run
    // before the row is bound, and it does not clear what an earlier call left: the caller resets
    // the description and the record between cases.
    void Apply(const std::string& setup, BYTE* oem) {
        std::istringstream in(setup);
        std::string w;
        while (in >> w) {
            size_t eq = w.find('=');
            std::string k = w.substr(0, eq), v = eq == std::string::npos ? "" : w.substr(eq + 1);
            CMNDCFEATURE& f = dc_->Feature;
            if (k == "detail")
                f.fgMediaTypeDetail = 1;
            else if (k == "weight")
                f.fgMediaWeight = 1;
            else if (k == "color")
                f.fgMediaColor = 1;
            else if (k == "punched")
                f.fgMediaPrePunched = 1;
            else if (k == "source") {
                // The source is a 16-bit field at 128; copying both bytes matters because the
                // record may still hold other values there, and a single byte would leave a stale
                // high half.
                SHORT s = (SHORT)std::stoi(v);
                memcpy(oem + 128, &s, 2);
            } else if (k == "autodialog")
                s_nDialogState = 1;
            else if (k == "longlist") {
                // Removes the end entry first, otherwise the added trays would lie behind it and
                // never be counted.
                trays_.pop_back();
                // Six more trays make eleven, ten of them not automatic. Source 99 is in none of
                // them, so its position is 10, one past the last paper record.
                for (INT id = 10; id < 16; id++) {
                    CMNDCINTRAY t = {};
                    wsprintfA(t.head.szKey, "Tray%d", id);
                    t.head.nId = id;
                    trays_.push_back(t);
                }
                trays_.push_back(CMNDCINTRAY{});
                // The additions may have moved the vector's storage, which would leave the
                // description pointing at freed memory.
                dc_->pInTray = trays_.data();
            } else if (k.rfind("tray", 0) == 0)
                lstrcpynA(reinterpret_cast<char*>(oem + 180 + 45 * std::stoi(k.substr(4))), v.c_str(), 32);
            else if (k == "tree")
                f.fgTreeDomainName = 1;
            else if (k == "expense")
                f.fgExpenseCode = 1;
            else if (k == "4bind")
                f.fgBindingEdge = 1;
            else if (k == "portrait")
                oem[72] = 1;
            else if (k == "landscape")
                oem[72] = 2;
            else if (k == "neither")
                oem[1403] = 1, oem[1404] = 6; // six pages per sheet: neither orientation
            else if (k == "bindinch")
                oem[2455] = 1;
            else if (k == "imginch")
                oem[2466] = 1;
            else if (k == "cp2")
                f.nCopyProtect = 2;
            else if (k == "combo")
                f.nSelectColorUI = 1;
            else if (k == "radio")
                f.nSelectColorUI = 2;
            else if (k == "2color")
                f.fgSelectColor2Color = 1;
            else if (k == "ms")
                oem[3479] = (BYTE)std::stoi(v);
            else if (k == "mt")
                oem[3480] = (BYTE)std::stoi(v);
            else if (k == "cadj2")
                f.nDlg_ColorAdjust = 2;
            else if (k == "icc")
                f.fgColorAdjustIccProf = 1;
            else if (k != "dev")
                ADD_FAILURE() << "unknown setup word " << w;
        }
    }
    // A table of one row with the keyword and the end row.
    void OneRow(const char* keyword) {
        // Zeroed rows give the keyword its terminator, as the copy below leaves it out, and make
        // the second row the empty one that ends the table.
        rows_.assign(2, CSTITEM{});
        std::u16string s = W(keyword);
        std::copy(s.begin(), s.end(), reinterpret_cast<char16_t*>(rows_[0].szKeyword));
        rows_[0].nForcedValue = -1;
        Cst_SetEvalItemTable(reinterpret_cast<HGLOBAL>(rows_.data()));
        // Reusing the vector usually keeps the address while the keyword differs, so the change
        // has to be announced each time.
        Cst_ItemTableChanged();
    }
    // Binds the row over canary-filled records and checks the field: read with the kind's sign, written with
    // its width, nothing else touched.
    void CheckBinding(const std::string& what, const char* keyword, BYTE* record, size_t size, DWORD offset,
                      DWORD kind, BYTE* oem, BYTE* dev) {
        // The cases share the same assertions; the trace puts the setup and the keyword into a
        // failure message.
        SCOPED_TRACE(what + " " + keyword);
        OneRow(keyword);
        // No window, changed control, work block or device option list is passed, so the outcome
        // rests on the keyword, the description and the records alone.
        Cst_BindItemFields(nullptr, 0, reinterpret_cast<HGLOBAL>(rows_.data()),
                           reinterpret_cast<POEMDEV>(oem), reinterpret_cast<PDEVOPTION>(dev), nullptr,
                           nullptr);
        const CSTITEM& r = rows_[0];
        // Expected to stay unbound, so there is no field to read or write and the kind does not
        // matter.
        if (offset == 0) {
            EXPECT_EQ(r.pField, nullptr);
            return;
        }
        // A fatal assertion leaves this function but not the caller's loop: a wrong pointer is
        // never read or written through, and the remaining cases still run.
        ASSERT_EQ(r.pField, record + offset);
        ASSERT_EQ(r.dwWidthKind, kind);
        // The flag tells which of the two records the field belongs to: 1 for the device options,
        // 0 for the private settings.
        EXPECT_EQ(r.dwDevicePart, record == dev ? 1u : 0u);
        // The sentinel: bytes 0xF6 0xFF 0xFF 0x7F (-10 as 8 and 16 bits, 246 and 65526 unsigned).
        const BYTE sentinel[4] = {0xF6, 0xFF, 0xFF, 0x7F};
        // Written only after the binding, because the field may itself be one that selects a
        // group, such as the byte at 3480. Four bytes are set whatever the width, so that a read
        // of the wrong width gives a different number.
        memcpy(record + offset, sentinel, 4);
        // Indexed by kind. Kind 4 sees just 0xF6 and gives 246, kind 9 reads the same byte as -10;
        // kind 6 sees 0xFFF6 and gives 65526, kind 5 reads that as -10. The four-byte kinds give
        // 0x7FFFFFF6, and kind 0 reads as 0.
        const INT expected[11] = {0,     0x7FFFFFF6, 0x7FFFFFF6, 0x7FFFFFF6, 246,       -10,
                                  65526, 0x7FFFFFF6, 0x7FFFFFF6, -10,        0x7FFFFFF6};
        // The second argument is the row's number in the registered table, through which the kind
        // is known; Cst_WriteField takes the row first and the field second.
        EXPECT_EQ(Cst_ReadField(r.pField, 0), expected[kind]);
        // Copied after the sentinel is in place, so the sentinel bytes beyond the field's width
        // are checked for survival too.
        std::vector<BYTE> before(record, record + size);
        Cst_WriteField(0, r.pField, 0x11223344);
        // Bytes a write may change, by kind. For kind 5 the field ends as 44 33 FF 7F: two new
        // bytes, then the rest of the sentinel. Kinds 0 and 10 have width 0, so all four sentinel
        // bytes must remain.
        const size_t width[11] = {0, 4, 4, 4, 1, 2, 2, 4, 4, 1, 0};
        const BYTE written[4] = {0x44, 0x33, 0x22, 0x11};
        for (size_t i = 0; i < size; i++) {
            // Wraps to a huge number for bytes before the field; the test of i against offset
            // comes first and keeps such a value from being used as an index.
            size_t k = i - offset;
            BYTE want = i >= offset && k < width[kind] ? written[k] : before[i];
            // Stops at the first wrong byte, as a stray write could otherwise report thousands of
            // them.
            ASSERT_EQ(record[i], want) << "byte " << i;
        }
    }
    // Storage behind dc_->pInTray, including the end entry.
    std::vector<CMNDCINTRAY> trays_;
    // Storage behind the registered item table, including the end row.
    std::vector<CSTITEM> rows_;
    // Binding-edge keyword as SetUp found it, kept for TearDown.
    CHAR edgeKeyword_[32] = {};
};

// One pair of records serves the whole table, so later rows are bound over values that earlier
// checks wrote, the orientation and the Nup bytes among them. Fixed bindings must not be moved by
// that.
TEST_F(BindTest, EveryFixedKeywordBindsItsFieldWithItsWidth) {
    // Different fill bytes for the two records keep a mix-up of them visible.
    std::vector<BYTE> oem(sizeof(OEMDEV), 0xA5), dev(sizeof(DEVOPTION), 0x5A);
    // The tables give plain byte offsets, so a changed structure size stops the test here instead
    // of failing row by row.
    ASSERT_EQ(oem.size(), 7664u);
    ASSERT_EQ(dev.size(), 1504u);
    oem[72] = 1; // a portrait sheet
    for (const Binding& b : kFixed)
        CheckBinding("fixed", b.keyword, oem.data(), oem.size(), b.offset, b.kind, oem.data(), dev.data());
}

// Unlike the fixed bindings, each case gets fresh records and a fresh description, because the
// result depends on what they hold.
TEST_F(BindTest, TheGroupsBindWhatTheDescriptionAndTheSettingsChoose) {
    for (const CondCase& c : kConditional) {
        // Canaries everywhere, the bytes that select a group at their neutral values, then the case's
        // settings.
        std::vector<BYTE> oem(sizeof(OEMDEV), 0xA5), dev(sizeof(DEVOPTION), 0x5A);
        // The fill byte 0xA5 would otherwise count as a setting. These are both bytes of the
        // source, the Nup switch, the two shift units, and the object and per-object choices of
        // the colour adjustment.
        for (size_t at : {128, 129, 1403, 2455, 2466, 3479, 3480})
            oem[at] = 0;
        oem[72] = 1;
        // Flags set by the previous case would carry over: "icc", for one, unbinds Img_RGBProf,
        // which other cases expect at 3934.
        dc_->Feature = CMNDCFEATURE{};
        dc_->Feature.nSelectColorUI = 1;
        s_nDialogState = 0;
        Apply(c.setup, oem.data());
        // Device fields must be compared with the device record, and its size bounds the scan for
        // stray writes.
        bool inDev = std::string(c.setup) == "dev";
        BYTE* record = inDev ? dev.data() : oem.data();
        CheckBinding(c.setup, c.keyword, record, inDev ? dev.size() : oem.size(), c.offset, c.kind,
                     oem.data(), dev.data());
        // Brings back the five trays and the end entry for the cases that follow; with the long
        // list left in place, an unknown source would still get position 10 instead of 4.
        if (std::string(c.setup).find("longlist") != std::string::npos) {
            trays_.resize(5);
            trays_.push_back(CMNDCINTRAY{});
            dc_->pInTray = trays_.data();
        }
    }
}

// Rows of several keywords over one record pair.
class BindRowsTest : public BindTest {
protected:
    // Multi-row counterpart of OneRow, with one zeroed row added as the end. It hides the
    // inherited Rows(), so tests of this fixture look at rows_ directly.
    void Rows(std::initializer_list<const char*> keywords) {
        rows_.assign(keywords.size() + 1, CSTITEM{});
        size_t i = 0;
        for (const char* k : keywords) {
            std::u16string s = W(k);
            std::copy(s.begin(), s.end(), reinterpret_cast<char16_t*>(rows_[i].szKeyword));
            rows_[i].nForcedValue = -1;
            i++;
        }
        Cst_SetEvalItemTable(reinterpret_cast<HGLOBAL>(rows_.data()));
        Cst_ItemTableChanged();
    }
    // Each call is a complete pass over the current rows and records; after changing a setting, a
    // test has to call it again before looking at the fields.
    void BindAll(HWND hDlg = nullptr, DWORD ctrl = 0, LPVOID work = nullptr,
                 const DEVOPTITEM* devOpts = nullptr) {
        Cst_BindItemFields(hDlg, ctrl, reinterpret_cast<HGLOBAL>(rows_.data()), &oem_, &dev_, work, devOpts);
    }
    BYTE* Oem() { return reinterpret_cast<BYTE*>(&oem_); }
    BYTE* Dev() { return reinterpret_cast<BYTE*>(&dev_); }
    // Zeroed, not canary-filled: these tests look at pointers and row attributes, and set the few
    // settings they need by name.
    OEMDEV oem_ = {};
    DEVOPTION dev_ = {};
};

// A pass may give a row a new control id, but a row it leaves unbound keeps the one it had; the
// field pointer, by contrast, is worked out afresh every time.
TEST_F(BindRowsTest, ControlIdsAndKindsStayFromOnePassToTheNext) {
    dc_->Feature.fgMediaTypeDetail = 1;
    dc_->Feature.fgMediaWeight = 1;
    dc_->Feature.fgMediaPrePunched = 1;
    Rows({"MediaType", "MediaWeight", "MediaPrePunched", "MediaType_Tray1", "BindShift_Front", "mediatype"});
    for (CSTITEM& r : rows_)
        r.dwCtrlId = 77;
    // Source 7 is the automatic tray, so the detail rows bind into the record at 135.
    oem_.nDefaultSource = 7;
    BindAll();
    // The detail rows change from 77 to the ids of their own controls, whereas MediaType_Tray1,
    // which does not apply in detail mode, stays at 77.
    EXPECT_EQ(rows_[0].dwCtrlId, 1003u);
    EXPECT_EQ(rows_[1].dwCtrlId, 1086u);
    EXPECT_EQ(rows_[2].dwCtrlId, 1094u);
    EXPECT_EQ(rows_[3].dwCtrlId, 77u);
    EXPECT_EQ(rows_[3].pField, nullptr);
    EXPECT_EQ(rows_[5].pField, Oem() + 135 + 36); // the keyword's case does not count
    EXPECT_EQ(rows_[4].pField, Oem() + 2456);
    // Changing the unit moves the field from 2456 to 2460, but only the next pass updates the
    // row's pointer.
    oem_.byBindingUnit = 1;
    BindAll();
    EXPECT_EQ(rows_[4].pField, Oem() + 2460);
    // Without the records no row is bound; kinds and control ids stay.
    Cst_BindItemFields(nullptr, 0, reinterpret_cast<HGLOBAL>(rows_.data()), nullptr, nullptr, nullptr,
                       nullptr);
    EXPECT_EQ(rows_[0].pField, nullptr);
    EXPECT_EQ(rows_[0].dwWidthKind, 5u);
    EXPECT_EQ(rows_[0].dwCtrlId, 1003u);
}

// Option rows are found by key in the option list, and their position there picks a four-byte
// index field counted from 696: Opt3 gives 696 + 12 = 708.
TEST_F(BindRowsTest, DeviceOptionRowsBindTheirIndexBelowSixtyFour) {
    // 69 named options and a zeroed one that ends the list.
    std::vector<DEVOPTITEM> opts(70, DEVOPTITEM{});
    for (int i = 0; i < 69; i++)
        wsprintfA(opts[i].szKey, "Opt%d", i);
    // Written in lower case on purpose: option keys are matched without regard to case.
    Rows({"opt3", "Opt64", "Opt63", "Lumeridge", "Paper_Add"});
    rows_[0].bDevOptionRow = rows_[1].bDevOptionRow = rows_[2].bDevOptionRow = 1;
    rows_[0].dwOutside = 1; // the device step binds option rows whatever the outside flag says
    BindAll(nullptr, 0, nullptr, opts.data());
    EXPECT_EQ(rows_[0].pField, Dev() + 696 + 12);
    EXPECT_EQ(rows_[0].dwWidthKind, 8u);
    EXPECT_EQ(rows_[0].dwDevicePart, 1u);
    // Its field would begin at 696 + 4 * 64 = 952, which is where EMFSpool is bound.
    EXPECT_EQ(rows_[1].pField, nullptr); // position 64: no index field there
    // The last index field, at 948, ends right before 952.
    EXPECT_EQ(rows_[2].pField, Dev() + 696 + 4 * 63);
    // Not marked as an option row, so it takes its fixed place in the device options.
    EXPECT_EQ(rows_[3].pField, Dev() + 558);
    EXPECT_EQ(rows_[4].pField, nullptr);
    // The row still counts as part of the device options although it has no field.
    EXPECT_EQ(rows_[4].dwDevicePart, 1u);
}

TEST_F(BindRowsTest, AnEmptyFirstKeywordBindsNothing) {
    Rows({"Copies"});
    rows_[0].szKeyword[0] = 0;
    rows_[1].szKeyword[0] = u'C';
    BindAll();
    EXPECT_EQ(rows_[1].pField, nullptr);
}

// Has static storage so that its address can be compared with the bound pointers.
CUSTOMPAPER s_Paper = {};
// Reports the same entry as selected whatever window or work block it is given.
const CUSTOMPAPER* SelectedPaper(HWND, LPVOID) {
    return &s_Paper;
}

// Binding needs several things at once: the custom paper list in the window, a changed control, a
// work block and a selected entry. Each is taken away in turn, and every pass must also clear the
// pointer that a successful pass left behind.
TEST_F(BindRowsTest, TheCustomPaperRowsBindTheSelectedEntryOnlyForAChange) {
    // Sends the messages of the simulated user interface to the test as failures.
    testkit::Ui ui([](const std::string& s) { ADD_FAILURE() << s; });
    HWND dlg = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    Rows({"Paper_Width", "Paper_Length"});
    std::vector<BYTE> work(75320);
    Cst_GetNeighbours()->pfnCustPaperSelectedEntry = SelectedPaper;
    BindAll(dlg, 1550, work.data());
    EXPECT_EQ(rows_[0].pField, nullptr); // no custom paper list in the window
    // For a child window the menu argument carries the control id; 1547 is the list the binder
    // looks for.
    HWND list =
        CreateWindowExW(0, u"LISTBOX", u"", WS_CHILD, 0, 0, 10, 10, dlg, (HMENU)1547, nullptr, nullptr);
    ASSERT_NE(list, nullptr);
    BindAll(dlg, 0, work.data());
    EXPECT_EQ(rows_[0].pField, nullptr); // no change: not bound
    BindAll(dlg, 1550, work.data());
    // The pointer leads into the selected entry itself, outside both records, so an edit of the
    // row changes that paper directly.
    EXPECT_EQ(rows_[0].pField, &s_Paper.nWidth);
    EXPECT_EQ(rows_[1].pField, &s_Paper.nLength);
    EXPECT_EQ(rows_[1].dwWidthKind, 8u);
    EXPECT_EQ(rows_[1].dwDevicePart, 1u);
    // The list and the change are there again, but without the work block the rows are unbound.
    BindAll(dlg, 1550, nullptr);
    EXPECT_EQ(rows_[0].pField, nullptr);
    // Puts back the default neighbour in place of SelectedPaper.
    Cst_ResetNeighbours();
    BindAll(dlg, 1550, work.data());
    EXPECT_EQ(rows_[0].pField, nullptr); // the dialog's own answer: nothing selected
    DestroyWindow(dlg);
}

// Rows marked as outside get both field and kind from the loaded device library; the keyword
// tables are not consulted for them, not even for Copies.
TEST_F(BindRowsTest, OutsideRowsTakeTheDeviceLibrarysFieldAndNullUnbinds) {
    Rows({"OutsideWord", "OutsideOddKind", "OutsideNoField", "Copies"});
    for (int i = 0; i < 4; i++)
        rows_[i].dwOutside = 1;
    // Set beforehand so that the later check can tell a kept kind from an overwritten one.
    rows_[2].dwWidthKind = 5;
    BindAll();
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(rows_[i].pField, nullptr) << "no library: row " << i;
    // Loaded from the test's own library directory; the passes before this point show what happens
    // without one.
    HMODULE dd = LoadLibraryW(testkit::WinPath(std::string(CST_DD_DIR) + "/WDRX7T_D.DLL").c_str());
    ASSERT_NE(dd, nullptr);
    LoadDDProcLib(dd);
    BindAll();
    EXPECT_EQ(rows_[0].pField, Oem() + 500);
    EXPECT_EQ(rows_[0].dwWidthKind, 6u);
    // Bytes FE FF make 65534 as an unsigned 16-bit value; read with a sign they would be -2.
    Oem()[500] = 0xFE, Oem()[501] = 0xFF;
    EXPECT_EQ(Cst_ReadField(rows_[0].pField, 0), 65534); // 16 unsigned bits
    // A kind the engine does not know reads as 0 and writes nothing.
    EXPECT_EQ(rows_[1].pField, Oem() + 600);
    // A nonzero value, so that reading 0 shows the kind was refused and not that the field was
    // empty.
    Oem()[600] = 9;
    EXPECT_EQ(Cst_ReadField(rows_[1].pField, 1), 0);
    Cst_WriteField(1, rows_[1].pField, 3);
    EXPECT_EQ(Oem()[600], 9);
    EXPECT_EQ(rows_[2].pField, nullptr);
    EXPECT_EQ(rows_[2].dwWidthKind, 5u); // the kind is taken only with a field
    EXPECT_EQ(rows_[3].pField, nullptr); // an outside row never takes the fixed binding
    // Undone in the reverse order of loading: the device procedures are let go while their module
    // is still mapped.
    FreeDDProcLib();
    FreeLibrary(dd);
}

// The keyword lives in two places, the shared definition and the table's row, and the row's option
// list has to follow it. The steps build on each other: each one starts from the label the
// previous one left.
TEST_F(BindTest, TheBindingEdgeRowIsRelabelledByWholeKeywords) {
    Build();
    // Found by control id, which stays the same under every label.
    const INT row = Cst_FindItemIndex(table_, 1046);
    ASSERT_EQ(Rows()[row].dwCtrlId, 1046u);
    const INT def = Cst_FindItemDefIndex(1046);
    // One letter too many, one too few, a bare prefix and an empty word: a match on part of the
    // keyword is not enough.
    for (const char* bad : {"BindingEdge_MFPx", "BindingEdge_MF", "BindingEdge", ""})
        EXPECT_FALSE(Cst_RelabelBindingEdgeItem(table_, bad)) << bad;
    // Case is ignored in the comparison, but the stored label takes the table's own spelling.
    EXPECT_TRUE(Cst_RelabelBindingEdgeItem(table_, "bindingedge_mfp"));
    EXPECT_EQ(csttest::Narrow(Rows()[row].szKeyword), "BindingEdge_MFP");
    EXPECT_STREQ(Cst_GetItemDefinitions()[def].szKeyword, "BindingEdge_MFP");
    LPVOID mfp = dc_->pBindingEdgeMFP;
    EXPECT_EQ(Rows()[row].pOptionList, mfp);
    EXPECT_TRUE(Cst_RelabelBindingEdgeItem(table_, "BindingEdge_PRN_Landscape"));
    EXPECT_EQ(csttest::Narrow(Rows()[row].szKeyword), "BindingEdge_PRN_Landscape");
    EXPECT_EQ(Rows()[row].pOptionList, GetStartupOptionList("BindingEdge_PRN_Landscape", 0, nullptr));
    // Without a table only the definition changes.
    EXPECT_TRUE(Cst_RelabelBindingEdgeItem(nullptr, "BindingEdge_PRN_Portrait"));
    // Definition and row now disagree, which sets up the last step: the binder has to bring the
    // row from landscape to portrait by itself.
    EXPECT_STREQ(Cst_GetItemDefinitions()[def].szKeyword, "BindingEdge_PRN_Portrait");
    EXPECT_EQ(csttest::Narrow(Rows()[row].szKeyword), "BindingEdge_PRN_Landscape");
    // The keyword of the description and the orientation; neither orientation reads as portrait.
    OEMDEV oem = {};
    // Landscape has no effect until the description has the binding-edge feature; up to then the
    // keyword is BindingEdge_MFP.
    oem.nOrientation = 2;
    EXPECT_STREQ(Cst_ChooseBindingEdgeKeyword(dc_.get(), &oem), "BindingEdge_MFP");
    dc_->Feature.fgBindingEdge = 1;
    EXPECT_STREQ(Cst_ChooseBindingEdgeKeyword(dc_.get(), &oem), "BindingEdge_PRN_Landscape");
    oem.bNup = 1;
    oem.nNup = 6;
    // Checks the premise of the next line: six pages per sheet make the orientation undecided,
    // even though nOrientation is still 2.
    ASSERT_EQ(IsLandscapeSheet(&oem), -1);
    EXPECT_STREQ(Cst_ChooseBindingEdgeKeyword(dc_.get(), &oem), "BindingEdge_PRN_Portrait");
    // Without the settings there is no sheet to judge, so the call reports failure.
    EXPECT_FALSE(Cst_SetBindingEdgeKeyword(dc_.get(), nullptr));
    // The binder relabels the row for the sheet and binds it under that keyword.
    Cst_BindItemFields(nullptr, 0, table_, &oem, nullptr, nullptr, nullptr);
    EXPECT_EQ(csttest::Narrow(Rows()[row].szKeyword), "BindingEdge_PRN_Portrait");
    EXPECT_EQ(Rows()[row].pField, reinterpret_cast<BYTE*>(&oem) + 2453);
}

// Position p leads to the paper record at 180 + 45 * p. The automatic tray's -1 therefore gives
// 135, its own record, and tray 4 at position 3 gives 315. An id that is not in the list gets the
// number of trays that are not automatic, here 4; without a description the position is 0.
TEST_F(BindTest, TrayPositionsCountTheTraysBeforeThatAreNotAutomatic) {
    EXPECT_EQ(Cst_GetTrayPosition(dc_.get(), 7), -1);
    EXPECT_EQ(Cst_GetTrayPosition(dc_.get(), 1), 0);
    EXPECT_EQ(Cst_GetTrayPosition(dc_.get(), 4), 3);
    EXPECT_EQ(Cst_GetTrayPosition(dc_.get(), 42), 4);
    EXPECT_EQ(Cst_GetTrayPosition(nullptr, 3), 0);
}

} // namespace
