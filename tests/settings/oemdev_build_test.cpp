// Completion of the built-in default document settings from a description: the Q8450N description against
// its source text, and small descriptions for the rules of single fields.
#include "settings_support.hpp"

#include <gtest/gtest.h>
#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>

namespace {

using settingstest::CompileAndOpen;

// Pairs Load_CmnDevCap with Delete_CmnDevCap, so that a record is also released when a fatal check
// or an early return leaves the scope.
struct CapCloser {
    void operator()(CMNDCDATA* p) const { Delete_CmnDevCap(p); }
};
using Cap = std::unique_ptr<CMNDCDATA, CapCloser>;

// Clears the whole field before copying, because ExpectSameRecord also compares the bytes behind
// the terminator. Copying at most size - 1 characters keeps the last byte zero even for a text
// that is too long.
void SetAnsi(CHAR* field, size_t size, const char* text) {
    std::memset(field, 0, size);
    std::strncpy(field, text, size - 1);
}

// The wide counterpart of SetAnsi; count is in WCHARs, not bytes. Arial in a field of 32 gives
// five units and 27 zeros, and a longer text stops at count - 1 so that the terminator stays.
void SetWide(WCHAR* field, size_t count, const char16_t* text) {
    std::memset(field, 0, count * sizeof(WCHAR));
    for (size_t i = 0; text[i] && i + 1 < count; ++i)
        field[i] = text[i];
}

// A UTF-16 field of a packed record, read byte by byte (it may lie at an odd address).
std::u16string Wide(const void* field) {
    std::u16string text;
    const BYTE* b = static_cast<const BYTE*>(field);
    for (size_t i = 0;; i += 2) {
        // Joins the low byte and the high byte, so 0x41 0x00 becomes the letter A. The loop has no
        // length limit: the field passed in must contain a zero unit.
        char16_t c = static_cast<char16_t>(b[i] | (b[i + 1] << 8));
        if (c == 0)
            return text;
        text += c;
    }
}

// Compares two records byte by byte, padding included, and names the field of each difference.
// Reporting stops after 20 bytes, so a shifted layout does not flood the log.
void ExpectSameRecord(const OEMDEV* actual, const OEMDEV* expected) {
    const BYTE* a = reinterpret_cast<const BYTE*>(actual);
    const BYTE* e = reinterpret_cast<const BYTE*>(expected);
    int reported = 0;
    for (DWORD i = 0; i < OEMDEV_SIZE && reported < 20; ++i) {
        if (a[i] != e[i]) {
            std::string field = "?";
            DWORD count = 0;
            const OEMDEVFIELD* table = GetOemDevFieldTable(&count);
            for (DWORD r = 0; r < count; ++r) {
                for (DWORD k = 0; k < table[r].nCount; ++k) {
                    // A table row describes nCount elements of cbSize bytes, spaced cbStride
                    // apart. With offset 100 and stride 32, element 2 starts at 164. A byte that
                    // no row covers keeps the name "?".
                    DWORD at = table[r].wOffset + k * table[r].cbStride;
                    if (i >= at && i < at + table[r].cbSize)
                        field = table[r].pszName;
                }
            }
            ADD_FAILURE() << "byte " << i << " (" << field << "): " << int(a[i]) << ", expected "
                          << int(e[i]);
            ++reported;
        }
    }
}

// The built-in block is shared by the whole process, and BuildDefaultOEMDev writes into it. It is
// reset before and after each test, so the results do not depend on the order in which tests run.
class BuildDefaults : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        ResetBuiltinDefaultOEMDev();
    }
    void TearDown() override {
        ResetBuiltinDefaultOEMDev();
        MachineTest::TearDown();
    }
    // Builds the defaults of a small description into a fresh built-in block; the capability record is
    // loaded from the same description and adjusted by the caller first.
    template <class Adjust>
    std::unique_ptr<OEMDEV> Build(const std::string& body, const char* name, Adjust adjust) {
        auto file = CompileAndOpen(body, name);
        if (!file)
            return nullptr;
        Cap cap(Load_CmnDevCap(file.get()));
        if (!cap)
            return nullptr;
        // The reset has to come before adjust, since a caller may use adjust to prepare the
        // built-in block as well as the capability record. The binding-edge test sets nOrientation
        // there, and a later reset would wipe it out.
        ResetBuiltinDefaultOEMDev();
        adjust(*cap);
        // An empty locale key leaves the choice of paper to the PaperSize default, and the null
        // module and library name mean that no device fonts are looked up.
        BuildDefaultOEMDev(file.get(), cap.get(), "", nullptr, nullptr);
        // Returns a copy, because the next Build resets the block behind this pointer while tests
        // still hold earlier results.
        return std::make_unique<OEMDEV>(*GetBuiltinDefaultOEMDev());
    }
    std::unique_ptr<OEMDEV> Build(const std::string& body, const char* name) {
        return Build(body, name, [](CMNDCDATA&) {});
    }
    // A fresh compile-time record outside the built-in block, used as the baseline for expected
    // values and as a scratch target for functions that take a record.
    static std::unique_ptr<OEMDEV> Compiled() {
        auto oem = std::make_unique<OEMDEV>();
        MakeCompiledDefaultOEMDev(oem.get());
        return oem;
    }
};

// ---- The Q8450N description -------------------------------------------------------------------------------
// The main source of the Q8450N description (data/q8450n/WDRX7T_D.xpds) alone, without the part files that
// other work adds to it.
settingstest::File OpenMainQ8450NSource() {
    // If the source cannot be opened, the text stays empty, the search below finds nothing and the
    // test reports a failure with a null file instead of compiling an empty description.
    std::ifstream in(std::string(WDRX7T_SOURCE_DIR) + "/data/q8450n/WDRX7T_D.xpds", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string body = text.str();
    // Comments may come first; the rest follows the "xpd description" statement.
    size_t at = body.find("xpd description\n");
    if (at == std::string::npos) {
        ADD_FAILURE() << "unexpected description source";
        return nullptr;
    }
    // This offset is that of the line break after the statement, which the search string
    // guarantees to be there. One further on begins the body, in the form the other tests hand to
    // CompileAndOpen.
    size_t first = at + std::strlen("xpd description");
    return CompileAndOpen(body.substr(first + 1), "q8450n-main");
}

// Every change against the compile-time record, typed from data/q8450n/WDRX7T_D.xpds; no device-font
// library lies beside the test, so the compile-time font rows stay (five: Dlg_ColorSetting is TYPE2).
TEST_F(BuildDefaults, Q8450NDescriptionGivesItsDefaults) {
    auto file = OpenMainQ8450NSource();
    ASSERT_TRUE(file);
    Cap cap(Load_CmnDevCap(file.get()));
    ASSERT_TRUE(cap);
    BuildDefaultOEMDev(file.get(), cap.get(), "A4", nullptr, nullptr);
    const OEMDEV* built = GetBuiltinDefaultOEMDev();

    // The expectation starts from the compile-time record and lists the differences. A field that
    // the build changes without a line here therefore fails the comparison, just like a listed
    // field that it does not set.
    auto e = Compiled();
    e->rcMargin = {42, 42, 42, 42}; // A4 margin="42 42 42 42"
    e->nMediaType = 257;            // MediaPlain id=257
    e->PTInfoAuto.nPaperType2 = 257;
    e->PTInfoAuto.nPaperWeight = 257;     // MediaWeightAuto id=257
    e->PTInfoAuto.nPaperColor = 257;      // MediaColorAuto id=257
    e->bCollate = 1;                      // CollateOn id=1
    e->nStapleMode = 0;                   // StapleOff
    e->nPunchNum = 0;                     // PunchOff
    e->nFoldingMode = 3;                  // FoldCntrFoldIn id=3
    e->nOutBin = 257;                     // OutTrayAuto id=257
    e->nOHPMode = 0;                      // OHPInterleaveOff
    e->dwOvlSrcType = 1;                  // OvlForm_HDD id=1
    e->DateTimePageNo.nPN_PrintCover = 0; // DateTimePage_DlgType TYPE4
    e->nResoHV = 600;                     // 600dpi hv=600
    e->CharRGBSc.dwSrcType = 1;           // Prof_HDD id=1
    e->ImageRGBSc.dwSrcType = 1;
    e->GraphRGBSc.dwSrcType = 1;
    e->SimProfile.dwSrcType = 1;
    e->DestProfile.dwSrcType = 1;
    e->nNumberingDensity = 2;               // NME_Density_Normal
    e->nSmoothing = 2;                      // SmoothingLevel2
    e->bCharEdgeEnhance = 1;                // Text_EdgeON
    e->bGraphEdgeEnhance = 1;               // Graph_EdgeON
    e->nBinding = 14;                       // BindingEdge Standard, AutoBinding
    e->nTTFont = 0;                         // FontSubstitute ordered, FontSubstituteON
    SetWide(e->szCPFontName, 32, u"Arial"); // WM_Font default WM_Font_Arial
    // Five font rows.
    for (DWORD i = 5; i < 9; ++i) {
        // The compile-time table has nine rows, so rows 5 to 8 are the ones to clear. A row is
        // spread over four parallel arrays, and all four have to be zero for the byte comparison
        // to match.
        std::memset(e->SubTTFontName[i], 0, 32);
        std::memset(e->SubPrnFontName[i], 0, 32);
        e->bySubPrnFontIndex[i] = 0;
        e->SubTTFontNameNumber[i] = 0;
    }
    e->SubFontEntryNum = 5;
    // The input trays other than the automatic tray, in the order of section InTray.
    const struct {
        const char* key;
        LONG id;
    } trays[] = {{"InTray1", 257}, {"InTray2", 258},    {"InTray3", 259},
                 {"InTray4", 260}, {"InTrayManual", 4}, {"InTrayLCT", 1000}};
    for (DWORD i = 0; i < 6; ++i) {
        // Each tray row takes its key and id from InTray, and the same three media defaults as
        // PTInfoAuto. Rows behind the sixth keep their compile-time contents.
        SetAnsi(e->PTInfoEach[i].szKey, 32, trays[i].key);
        e->PTInfoEach[i].nValue = trays[i].id;
        e->PTInfoEach[i].nPaperType2 = 257;
        e->PTInfoEach[i].nPaperWeight = 257;
        e->PTInfoEach[i].nPaperColor = 257;
    }
    ExpectSameRecord(built, e.get());

    DWORD excel = cap->nExcelJobCtrl;
    EXPECT_EQ(excel, 1u); // ExcelJobCtrl_ON value=1
    DWORD fonts = 0;
    const WCHAR(*list)[WATERMARK_FONT_CHARS] = GetWatermarkFontList(&fonts);
    // Fatal, because list[3] below is valid just when there are four fonts.
    ASSERT_EQ(fonts, 4u);
    EXPECT_EQ(Wide(list[0]), u"Arial");
    EXPECT_EQ(Wide(list[3]), u"Verdana");

    // Without a description or capability record nothing changes.
    ResetBuiltinDefaultOEMDev();
    BuildDefaultOEMDev(nullptr, cap.get(), "A4", nullptr, nullptr);
    BuildDefaultOEMDev(file.get(), nullptr, "A4", nullptr, nullptr);
    ExpectSameRecord(GetBuiltinDefaultOEMDev(), Compiled().get());
}

TEST_F(BuildDefaults, Q8450NLocaleKeyChoosesThePaper) {
    auto file = settingstest::OpenQ8450N();
    ASSERT_TRUE(file);
    struct Case {
        const char* key;
        SHORT id, cx, cy;
    };
    // Letter id=1 2159 x 2794; an unknown or empty key falls back to the PaperSize default A4.
    const Case cases[] = {{"Letter", 1, 2159, 2794},  {"letter", 1, 2159, 2794}, {"A5", 11, 1480, 2100},
                          {"Letter2", 9, 2100, 2970}, {"", 9, 2100, 2970},       {nullptr, 9, 2100, 2970}};
    // The key letter finds Letter, so case does not matter, while Letter2 is not taken for Letter
    // on the strength of its first six characters and ends at A4. Null behaves like an empty key.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key ? c.key : "(null)");
        SHORT id = 0;
        auto record = std::make_unique<XPDPAPERRECORD>();
        ASSERT_TRUE(GetPaperSizeByName(file.get(), c.key, &id, record.get()));
        EXPECT_EQ(id, c.id);
        DWORD width = record->dwWidth;
        EXPECT_EQ(width, static_cast<DWORD>(c.cx));
        Cap cap(Load_CmnDevCap(file.get()));
        ResetBuiltinDefaultOEMDev();
        BuildDefaultOEMDev(file.get(), cap.get(), c.key, nullptr, nullptr);
        const OEMDEV* p = GetBuiltinDefaultOEMDev();
        // EXPECT_EQ binds its arguments by reference, and a reference must not refer to a
        // misaligned member of a packed record. The multi-byte fields are therefore copied to
        // locals here and in the tests below; single bytes can be passed directly.
        SHORT paper = p->nPaperSize, cx = p->sizPaper.cx, cy = p->sizPaper.cy;
        SHORT userCx = p->sizInUserDefPaperMM.cx, outCy = p->sizOutUserDefPaperMM.cy;
        SHORT outPaperCx = p->sizOutPaper.cx, serverCy = p->sizServerPaper.cy;
        LONG inCx = p->sizInUserDefPaperIN.cx;
        EXPECT_EQ(paper, c.id);
        EXPECT_EQ(cx, c.cx);
        EXPECT_EQ(cy, c.cy);
        EXPECT_EQ(userCx, c.cx);
        EXPECT_EQ(outCy, c.cy);
        EXPECT_EQ(outPaperCx, c.cx); // UsePaperSize (357): the document paper
        EXPECT_EQ(serverCy, c.cy);
        // Widths are in 0.1 mm, and 254 of these make an inch. Adding half the divisor rounds to
        // the nearest: Letter gives (215900 + 127) / 254 = 850, and A4 gives (210000 + 127) / 254
        // = 827.
        EXPECT_EQ(inCx, (c.cx * 100 + 127) / 254); // FigureType PRN: 1/100 inch
    }
    SHORT id = 0;
    EXPECT_TRUE(GetPaperSizeByName(file.get(), "A4", &id, nullptr));
    auto none = CompileAndOpen("section Copies\n  values min=1 max=9 default=1\n", "nopapersize");
    ASSERT_TRUE(none);
    // The marker 77 shows that a description without PaperSize leaves the caller's id alone,
    // unlike an unknown key, which still yields the default paper.
    id = 77;
    EXPECT_FALSE(GetPaperSizeByName(none.get(), "A4", &id, nullptr));
    EXPECT_EQ(id, 77);
    EXPECT_FALSE(GetPaperSizeByName(nullptr, "A4", &id, nullptr));
}

// ---- Single rules -----------------------------------------------------------------------------------------
TEST_F(BuildDefaults, ResolutionIsTheDefaultEntrysPosition) {
    auto p = Build("section Resolution\n"
                   "  entry R1 \"300\" x=300 y=300 hv=300 bpp=24 scale=4\n"
                   "  entry R2 \"600\" x=600 y=600 hv=600 bpp=1 scale=4\n"
                   "  entry R3 \"1200\" x=1200 y=600 hv=848 bpp=8 scale=8\n"
                   "  default R3\n",
                   "resolution");
    ASSERT_TRUE(p);
    SHORT h = p->nResoH, v = p->nResoV, hv = p->nResoHV, bpp = p->nBitsPixel;
    // Positions count from zero, so R3 as the third entry is 2. The x, y and hv values come from
    // that same entry and not from the first one.
    EXPECT_EQ(p->byResolution, 2);
    EXPECT_EQ(h, 1200);
    EXPECT_EQ(v, 600);
    EXPECT_EQ(hv, 848);
    EXPECT_EQ(bpp, 24); // only 1 and 24 are taken
    p = Build("section Resolution\n  entry R1 \"300\" x=300 y=300 hv=300 bpp=24 scale=4\n"
              "  entry R2 \"600\" x=600 y=600 hv=600 bpp=1 scale=4\n  default R2\n",
              "resolution1");
    ASSERT_TRUE(p);
    // The second description has a default with bpp=1. That differs from the compile-time 24, so
    // this value must have been read from the entry.
    bpp = p->nBitsPixel;
    EXPECT_EQ(p->byResolution, 1);
    EXPECT_EQ(bpp, 1);
}

TEST_F(BuildDefaults, CoverModesFollowTheCoverPrintFeatures) {
    auto cap = std::make_unique<CMNDCDATA>();
    std::memset(cap.get(), 0, sizeof(CMNDCDATA));
    auto oem = Compiled();
    struct Case {
        INT front, back;
        BYTE frontMode, backMode;
    };
    // Each side depends on its own flag: 1 gives mode 1 and 0 gives mode 4. The record is reused,
    // so in the third case the back mode has to be written back from 1 to 4.
    const Case cases[] = {{1, 0, 1, 4}, {0, 1, 4, 1}, {0, 0, 4, 4}, {1, 1, 1, 1}};
    for (const Case& c : cases) {
        cap->Feature.fgFCoverPrint = c.front;
        cap->Feature.fgBCoverPrint = c.back;
        SetCoverDefaults(cap.get(), oem.get());
        EXPECT_EQ(oem->nFrontCoverMode, c.frontMode);
        EXPECT_EQ(oem->nBackCoverMode, c.backMode);
    }
    SetCoverDefaults(nullptr, oem.get()); // nothing to read: nothing happens
    EXPECT_EQ(oem->nFrontCoverMode, 1);
}

TEST_F(BuildDefaults, OutputPaperAndShiftsInTheirUnits) {
    const std::string paper = "section PaperSize\n"
                              "  entry B5 \"B5\" id=13 width=1820 length=2570 margin=\"40 41 42 43\"\n";
    const std::string shifts = "section ImgShiftPrn_FrontH\n  values min=-50 max=50 default=5\n"
                               "section ImgShiftPrn_BackV\n  values min=-50 max=50 default=-3\n"
                               "section BindShift_Front\n  values min=0 max=50 default=10\n"
                               "section BindShift_Back\n  values min=0 max=50 default=10\n";
    struct Case {
        const char* outEntry;
        SHORT id, cx, cy;
    };
    // The first two entries derive their size from the document paper, 1820 x 2570: id 357 repeats
    // it, and id 358 turns it into 2570 x 3640. Other entries bring their own size in value1 and
    // value2.
    const Case cases[] = {
        {"entry UsePaperSize \"Same\" id=357", 357, 1820, 2570},
        {"entry PaperSizeTwice \"Twice\" id=358", 358, 2570,
         3640}, // width: the length; length: twice the width
        {"entry OutA3 \"A3\" id=8 value1=2970 value2=4200", 8, 2970, 4200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        auto p = Build(paper + "section OutPaperSize\n  " + c.outEntry + "\n" + shifts, "outpaper");
        ASSERT_TRUE(p);
        SHORT id = p->nOutPaperSize, cx = p->sizOutPaper.cx, cy = p->sizOutPaper.cy;
        EXPECT_EQ(id, c.id);
        EXPECT_EQ(cx, c.cx);
        EXPECT_EQ(cy, c.cy);
        SHORT left = p->rcMargin.left, bottom = p->rcMargin.bottom;
        // The margin string starts with the left margin, 40, and ends with the bottom margin, 43.
        EXPECT_EQ(left, 40);
        EXPECT_EQ(bottom, 43);
        // Image shifts: millimetres in the description, 0.1 mm in the record, 1/100 inch beside them.
        SHORT fx = p->nFrontImgShiftX, fxi = p->nFrontImgShiftX_Inch, by = p->nBackImgShiftY,
              byi = p->nBackImgShiftY_Inch;
        // The default of 5 is multiplied by 10 for the record. The inch value is computed from the
        // resulting 50, not from the 5, so a change of the first unit also affects the second.
        EXPECT_EQ(fx, 50);
        EXPECT_EQ(fxi, 20); // (50 * 100 + 127) / 254
        EXPECT_EQ(by, -30);
        EXPECT_EQ(byi, -11); // (-3000 + 127) / 254, truncated
        // Binding margins: millimetres, 1/100 inch beside them; equal margins set bBindingSame.
        SHORT up = p->nBindingUp, upi = p->nBindingUp_Inch;
        EXPECT_EQ(up, 10);
        EXPECT_EQ(upi, 39); // (10 * 1000 + 127) / 254
        EXPECT_EQ(p->bBindingSame, 1);
    }
    auto p = Build(paper + "section BindShift_Front\n  values min=0 max=50 default=10\n", "bindingdiffer");
    ASSERT_TRUE(p);
    // Here the description sets the front margin alone, so the two margins differ and the flag
    // stays 0. In the loop above both sections say 10.
    EXPECT_EQ(p->bBindingSame, 0);
}

TEST_F(BuildDefaults, BindingEdgeByTheBindingEdgeFeature) {
    const std::string edges =
        "section BindingEdge_PRN_Portrait\n  entry LongEdgeLeft\n  entry ShortEdgeTop\n"
        "  default ShortEdgeTop\n"
        "section BindingEdge_PRN_Landscape\n  entry LongEdgeTop\n  entry ShortEdgeRight\n"
        "  default ShortEdgeRight\n"
        "section BindingEdge_MFP\n  entry AutoBinding\n  entry TopBinding\n  default TopBinding\n";
    struct Case {
        INT fourBind;
        BYTE orientation;
        const std::string body;
        BYTE binding;
    };
    // With the feature on, the orientation chooses between the PRN sections, and a missing section
    // gives a fixed value for that orientation. With it off, BindingEdge_MFP is read whatever the
    // orientation, so the same edges give 17 instead of 6.
    const Case cases[] = {
        {1, 1, edges, 6},  // portrait: ShortEdgeTop
        {1, 2, edges, 5},  // landscape: ShortEdgeRight
        {1, 1, "", 0},     // no sections: portrait 0
        {1, 2, "", 2},     // landscape 2
        {0, 1, edges, 17}, // TopBinding of BindingEdge_MFP
        {0, 1, "", 14},    // forced to 14
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        // The added Copies section keeps the description from being empty in the cases without
        // edges. The counter advances inside the name, after SCOPED_TRACE has taken its value, so
        // trace and name carry the same number.
        auto p = Build(c.body + "section Copies\n  values min=1 max=9 default=1\n",
                       ("edge" + std::to_string(n++)).c_str(), [&](CMNDCDATA& cap) {
                           cap.Feature.fgBindingEdge = c.fourBind;
                           GetBuiltinDefaultOEMDev()->nOrientation = c.orientation;
                       });
        ASSERT_TRUE(p);
        EXPECT_EQ(p->nBinding, c.binding);
    }
}

TEST_F(BuildDefaults, FontDownloadAndSubstituteNeedTheOrderedBit) {
    struct Case {
        const char* body;
        BYTE download, substitute;
    };
    // In the second case BitmapDownload is the default, but the section lacks the ordered flag, so
    // download stays 1 instead of becoming 2. In the third, the key Other has no mapping and
    // leaves 1, while FontSubstituteON in an ordered section gives 0. A section without a default
    // statement uses its first entry.
    const Case cases[] = {
        {"section FontDownload ordered\n  entry FontDownloadAuto\n  entry BitmapDownload\n  default "
         "BitmapDownload\n"
         "section FontSubstitute ordered\n  entry FontSubstituteON\n  entry FontSubstituteOFF\n"
         "  default FontSubstituteOFF\n",
         2, 1},
        {"section FontDownload\n  entry BitmapDownload\n"
         "section FontSubstitute\n  entry FontSubstituteON\n",
         1, 1},
        {"section FontDownload ordered\n  entry Other\n"
         "section FontSubstitute ordered\n  entry FontSubstituteON\n",
         1, 0},
        {"section Copies\n  values min=1 max=9 default=1\n", 1, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        auto p = Build(c.body, ("fonts" + std::to_string(n++)).c_str());
        ASSERT_TRUE(p);
        EXPECT_EQ(p->nFontDownLoad, c.download);
        EXPECT_EQ(p->nTTFont, c.substitute);
    }
}

TEST_F(BuildDefaults, CopyProtectionByTheCopyProtectFeature) {
    const std::string body =
        "section CPDE_String ordered\n  entry CPDE_String1\n  entry CPDE_Custom\n  default CPDE_Custom\n"
        "section CPDE_Pattern entries ordered\n  entry CPDE_Pattern1\n  entry CPDE_Pattern7\n  default "
        "CPDE_Pattern7\n"
        "section CPE_StringTYPE3_op ordered\n  entry CPE_COPY\n  entry CPE_MachineSetting3\n"
        "  default CPE_MachineSetting3\n"
        "section CPE_CP_Pattern entries ordered\n  entry CPE_CP_Pattern4\n"
        "section CSE_CP_Pattern entries ordered\n  entry CSE_CP_Pattern6\n"
        "section HFE_HeaderPosition entries\n  entry HFE_HeaderRight\n"
        "section HFE_FooterPosition entries\n  entry HFE_FooterLeft\n"
        "section CopyProtect_op entries ordered\n  entry CP_RepeatableStamp\n";
    // "Driver": the driver-side strings and patterns only.
    auto p = Build(body, "cpdriver", [](CMNDCDATA& cap) { cap.Feature.nCopyProtect = 256; });
    ASSERT_TRUE(p);
    // CPDE_Custom gives 100 and CPDE_Pattern7 gives 7. The CPE, CSE and HFE sections are in the
    // same description but are not used in this mode: the header position is 2, whereas
    // HFE_HeaderRight would make it 3.
    EXPECT_EQ(p->nFixedStamp, 100);
    EXPECT_EQ(p->nBackPattern, 7);
    EXPECT_EQ(p->nStampType, 0);
    EXPECT_EQ(p->nHFE_HeaderPos, 2);
    // Dialog type 3 with a machine stamp as the default: a registered stamp; the security pattern wins.
    p = Build(body, "cptype3", [](CMNDCDATA& cap) {
        cap.Feature.nCopyProtect = 1;
        cap.Feature.nCopyProtect_DlgType = 3;
    });
    ASSERT_TRUE(p);
    // CPE_MachineSetting3 sets the stamp type to 1 and its number 3 goes into nRecordStamp, while
    // nFixedStamp remains 1. Both CPE_CP_Pattern4 and CSE_CP_Pattern6 are present, and the 6 is
    // the one that ends up in nBackPattern.
    EXPECT_EQ(p->nStampType, 1);
    EXPECT_EQ(p->nRecordStamp, 3);
    EXPECT_EQ(p->nFixedStamp, 1);
    EXPECT_EQ(p->nBackPattern, 6);
    EXPECT_EQ(p->nHFE_HeaderPos, 3);
    EXPECT_EQ(p->nHFE_FooterPos, 1);
    EXPECT_EQ(p->nCSE_CopyProtectOp, 4);
    // A fixed string as the default.
    std::string fixed = body;
    // The 27 characters are the length of the text searched for. Searching with the word default
    // in front leaves the entry line of CPE_MachineSetting3 in place and changes just the choice.
    // If the text were not found, replace would throw.
    fixed.replace(fixed.find("default CPE_MachineSetting3"), 27, "default CPE_COPY");
    p = Build(fixed, "cpfixed", [](CMNDCDATA& cap) {
        cap.Feature.nCopyProtect = 1;
        cap.Feature.nCopyProtect_DlgType = 3;
    });
    ASSERT_TRUE(p);
    // The opposite outcome to the machine stamp: CPE_COPY gives type 0 and fixed stamp 2, and now
    // nRecordStamp is the one that remains 1.
    EXPECT_EQ(p->nStampType, 0);
    EXPECT_EQ(p->nFixedStamp, 2);
    EXPECT_EQ(p->nRecordStamp, 1);
}

TEST_F(BuildDefaults, WatermarkDefaultAndGreyOnMonochromeDevices) {
    const std::string body =
        "section Watermark\n  entry WM_None\n"
        "  entry WM_A title=\"DRAFT\" text=\"Draft\" font=\"Arial\" style=3 size=48 color=255 angle=-45 x=28 "
        "y=-36 frame=3 background=0\n"
        "  default WM_A\n";
    auto p = Build(body, "wmcolour", [](CMNDCDATA& cap) { cap.nDevInfo_ColorDevice = 1; });
    ASSERT_TRUE(p);
    // The whole structure is copied out first, and its wider members are copied once more below,
    // so that no check binds a reference into the record itself.
    WMINFO w = p->WmkInfo;
    WORD pos = p->wWmkListPos;
    SHORT style = w.nStyle, angle = w.nAngle;
    WORD size = w.wSize, frame = w.wFrame;
    COLORREF color = w.crColor;
    LONG x = w.ptWmkPos.x, y = w.ptWmkPos.y;
    EXPECT_EQ(pos, 1);
    EXPECT_STREQ(w.szKey, "WM_A");
    EXPECT_EQ(Wide(w.szWmkTitle), u"DRAFT");
    EXPECT_EQ(Wide(w.szWmkStr), u"Draft");
    EXPECT_EQ(Wide(w.szFontName), u"Arial");
    EXPECT_EQ(style, 3);
    EXPECT_EQ(size, 48);
    EXPECT_EQ(color, 255u);
    EXPECT_EQ(angle, -45);
    EXPECT_EQ(x, 28);
    EXPECT_EQ(y, -36);
    EXPECT_EQ(frame, 3);
    EXPECT_EQ(w.bBkGrnd, 1); // not taken from the description

    // Not a colour device: the density default gives a grey; without that section 0x808080.
    p = Build(body + "section WM_TextDensity\n  values min=0 max=255 default=64\n", "wmmono",
              [](CMNDCDATA& cap) { cap.nDevInfo_ColorDevice = 0; });
    ASSERT_TRUE(p);
    color = p->WmkInfo.crColor;
    // The grey is 255 minus the density: 255 - 64 = 191, and the multiplication by 0x010101 puts
    // it into all three colour components, giving 0xBFBFBF. The color=255 of the entry is dropped
    // on such a device.
    EXPECT_EQ(color, 191u * 0x010101u);
    p = Build(body, "wmmono2", [](CMNDCDATA& cap) { cap.nDevInfo_ColorDevice = 0; });
    ASSERT_TRUE(p);
    color = p->WmkInfo.crColor;
    EXPECT_EQ(color, 0x808080u);

    // WM_None as the default: its position, and the compile-time definition stays.
    p = Build("section Watermark\n  entry WM_None\n  entry WM_A title=\"A\" text=\"A\" font=\"Arial\"\n",
              "wmnone", [](CMNDCDATA& cap) { cap.nDevInfo_ColorDevice = 1; });
    ASSERT_TRUE(p);
    // The section has no default statement, so its first entry counts as the default, and that is
    // WM_None at position 0. The title and font of WM_A must not leak into the record, which the
    // byte comparison below checks.
    pos = p->wWmkListPos;
    EXPECT_EQ(pos, 0);
    auto compiled = Compiled();
    EXPECT_EQ(std::memcmp(&p->WmkInfo, &compiled->WmkInfo, sizeof(WMINFO)), 0);
}

TEST_F(BuildDefaults, ColourListsMapKeysToTheirIds) {
    const std::string body =
        "section ColorSetting entries\n  entry Color_Auto\n  entry Color_CAD\n  default Color_CAD\n"
        "section Text_RGBColorMatch entries\n  entry Text_Proof\n"
        "section Img_Halftone entries\n  entry Img_Halftone_SameAs\n"
        "section Graph_Halftone entries\n  entry Graph_HalftoneImage\n"
        "section Graph_RGBGray entries\n  entry Graph_BlackOnly\n"
        "section Graphics entries\n  entry Graph_MatchText\n  entry Graph_MatchImage\n"
        "  default Graph_MatchText\n"
        "section Text_RGBProf entries\n  entry Text_DeviceRGB \"Device\"\n"
        "  entry Text_sRGB_MS \"sRGB (Microsoft)\"\n  default Text_sRGB_MS\n"
        "section RGBProf entries\n  entry sRGB\n  entry DeviceRGB\n  default DeviceRGB\n"
        "section Simu_CMYKGray entries\n  entry Simu_BlackOnly\n"
        "section SimulationProf entries\n  entry Simu_TOYO\n"
        "section Img_Destination entries\n  entry Img_Destination_SameAs\n"
        "section MatchPaperColor entries\n  entry MatchPaperColorON\n"
        "section ColAdj_PureBlack entries\n  entry OT_PureBlack_ON\n"
        "section ChkBlankRatio_op entries\n  entry ChkBlankRatio_50\n"
        "section PrintWithBlack_op entries\n  entry PrnBk_All\n"
        "section EdgeType_op entries ordered\n  entry EdgeD\n";
    auto p = Build(body, "colour");
    ASSERT_TRUE(p);
    // Color_CAD is the second entry but gives 6, so the value comes from a built-in mapping of
    // keys and not from the position. Most sections of this description hold a single entry, which
    // then serves as the default.
    EXPECT_EQ(p->nColorMatch, 6);
    EXPECT_EQ(p->ColorChar.nColorChg, 2);
    EXPECT_EQ(p->ColorImage.nScreen, 5);
    EXPECT_EQ(p->ColorGraphics.nScreen, 4);
    EXPECT_EQ(p->ColorGraphics.nMkBlack, 2);
    EXPECT_EQ(p->nColorGraphics, 0);
    SHORT charRgb = p->nCharRGBColor, common = p->nCommonRGBColor, gray = p->nSimCMYKGray,
          simu = p->nSimProfileMode, dest = p->nImageDestColor;
    EXPECT_EQ(charRgb, 135);
    // The profile name is the display text of the chosen entry, not its key. The id 135 above
    // comes from the key Text_sRGB_MS, so one entry fills two fields by different routes.
    EXPECT_EQ(Wide(p->CharRGBSc.szProfileName), u"sRGB (Microsoft)");
    EXPECT_EQ(Wide(p->ImageRGBSc.szProfileName), u"sRGB"); // no Img_RGBProf: compile-time
    // nCommonRGBColor differs from nCharRGBColor here: it stores the zero-based place of the
    // entry, so reordering the section would change the result.
    EXPECT_EQ(common, 1);                                  // position of DeviceRGB in the section
    EXPECT_EQ(gray, 0);
    EXPECT_EQ(simu, 4);
    EXPECT_EQ(dest, 1);
    EXPECT_EQ(p->bMatchPaperColor, 1);
    // One key, OT_PureBlack_ON, is written to several groups of ColorAdjustMFP. The checks cover
    // the overall group and three of the separate ones, so a copy that misses one of these is
    // noticed.
    EXPECT_EQ(p->ColorAdjustMFP.OthersAll.nPureBlack, 2);
    EXPECT_EQ(p->ColorAdjustMFP.EachText.Others.nPureBlack, 2);
    EXPECT_EQ(p->ColorAdjustMFP.EachPhoto.Others.nPureBlack, 2);
    EXPECT_EQ(p->ColorAdjustMFP.EachEtcType2.Others.nPureBlack, 2);
    EXPECT_EQ(p->nChkBlankRatio, 50);
    EXPECT_EQ(p->nPrintBlack, 1);
    EXPECT_EQ(p->nEdgeType, 2);
    // Unknown keys leave the compile-time values.
    p = Build("section ColorSetting entries\n  entry Color_Unknown\nsection Text_RGBProf entries\n  entry "
              "Text_Other \"X\"\n",
              "colourunknown");
    ASSERT_TRUE(p);
    charRgb = p->nCharRGBColor;
    EXPECT_EQ(p->nColorMatch, 0);
    EXPECT_EQ(charRgb, 1);
    // Text_Other has the display text X, but the name is taken over only after the key has been
    // mapped. With an unknown key both the id and the name therefore keep their compile-time
    // values.
    EXPECT_EQ(Wide(p->CharRGBSc.szProfileName), u"sRGB");
}

TEST_F(BuildDefaults, DefaultKeysMapThroughTheBuiltInListsOnly) {
    // Color_Disable maps an entry of the pages' ColorSetting list, but the built-in list the defaults read
    // stops before it: the compile-time value stays.
    auto p = Build("section ColorSetting entries\n  entry Color_Auto\n  entry Color_Disable\n"
                   "  default Color_Disable\n"
                   "section Graph_Halftone entries\n  entry Graph_Smooth\n  entry Graph_HalftoneText\n"
                   "  default Graph_HalftoneText\n"
                   "section PrintWithBlack_op entries\n  entry PrnBk_All\n  entry PrnBk_Text\n"
                   "  default PrnBk_Text\n",
                   "builtinonly");
    ASSERT_TRUE(p);
    auto compiled = Compiled();
    EXPECT_EQ(p->nColorMatch, compiled->nColorMatch);
    // Graph_HalftoneText and PrnBk_Text are second entries too, but the built-in lists hold them,
    // so they map to 3 and 2. The skipped Color_Disable does not stop the rest of the build.
    EXPECT_EQ(p->ColorGraphics.nScreen, 3);
    EXPECT_EQ(p->nPrintBlack, 2);
}

TEST_F(BuildDefaults, OptionDefaultsFromItemTables) {
    auto file =
        CompileAndOpen("section Smoothing_op\n  entry SmoothingLevel1 \"Low\"\n"
                       "  entry SmoothingLevel3 \"A long display text of more than forty characters\"\n"
                       "  default SmoothingLevel3\n",
                       "itemtable");
    ASSERT_TRUE(file);
    Cap cap(Load_CmnDevCap(file.get()));
    ASSERT_TRUE(cap);
    BYTE b = 0;
    // The default key of the section is looked up in the table, and the size passed here is the
    // distance from one item to the next. That lets the same function read CMNDCOPTION tables and
    // OPTLISTITEM lists.
    ASSERT_TRUE(GetOptionDefaultByte(file.get(), "Smoothing_op", cap->pSmoothingOp, sizeof(CMNDCOPTION), &b));
    EXPECT_EQ(b, 3);
    SHORT s = 0;
    WCHAR text[41];
    // The fill pattern contains no zero unit, so the end that Wide finds must have been written by
    // the call. The buffer of 41 holds 40 characters and the terminator, and the longer display
    // text is cut to that.
    std::memset(text, 0xEE, sizeof(text));
    ASSERT_TRUE(
        GetOptionDefaultShort(file.get(), "Smoothing_op", cap->pSmoothingOp, sizeof(CMNDCOPTION), &s, text));
    EXPECT_EQ(s, 3);
    EXPECT_EQ(Wide(text), u"A long display text of more than forty c"); // 40 characters and a NUL
    // No such table, section or item.
    EXPECT_FALSE(GetOptionDefaultByte(file.get(), "Smoothing_op", nullptr, sizeof(CMNDCOPTION), &b));
    EXPECT_FALSE(GetOptionDefaultByte(file.get(), "Thinning_op", cap->pSmoothingOp, sizeof(CMNDCOPTION), &b));
    // The second item stays zeroed and so ends the list with its empty key. The list knows
    // SmoothingLevel1 alone, while the default of the section is SmoothingLevel3, so the lookup
    // fails.
    OPTLISTITEM items[2] = {};
    std::strcpy(items[0].szKey, "SmoothingLevel1");
    items[0].nId = 1;
    EXPECT_FALSE(GetOptionDefaultByte(file.get(), "Smoothing_op", items, sizeof(OPTLISTITEM), &b));
    // The upper-case key still matches, as keys are compared without regard to case. The id 300
    // does not fit into a BYTE, where it would become 44, so this case uses the SHORT variant.
    std::strcpy(items[0].szKey, "SMOOTHINGLEVEL3");
    items[0].nId = 300;
    ASSERT_TRUE(GetOptionDefaultShort(file.get(), "Smoothing_op", items, sizeof(OPTLISTITEM), &s, nullptr));
    EXPECT_EQ(s, 300);
}

TEST_F(BuildDefaults, SpecialTraysAndLocations) {
    auto file =
        CompileAndOpen("section FCoverTray entries\n  entry FCover_Tray1\n  entry FCover_Auto\n"
                       "  default FCover_Auto\n"
                       "section OHPIntTray entries\n  entry OHPInt_Tray1\n"
                       "section BCoverTray entries\n  entry BCover_Nowhere\n"
                       "section Prof_Location\n  entry Prof_HDD \"HDD\" id=1\n  entry Prof_RAM \"RAM\" id=3\n"
                       "  default Prof_RAM\n"
                       "section OvlForm_Location\n  entry OvlForm_Flash \"Flash\" id=2\n",
                       "trays");
    ASSERT_TRUE(file);
    Cap cap(Load_CmnDevCap(file.get()));
    ASSERT_TRUE(cap);
    SHORT tray = 0;
    // FCover_Auto maps to 32767 and OHPInt_Tray1 to 257. The functions are called directly here;
    // the build at the end of the test has to put the same values into the record.
    ASSERT_TRUE(GetSpecialTrayDefault(file.get(), "FCoverTray", &tray));
    EXPECT_EQ(tray, 32767);
    ASSERT_TRUE(GetSpecialTrayDefault(file.get(), "OHPIntTray", &tray));
    EXPECT_EQ(tray, 257);
    // Two different failures follow, a section whose key has no mapping and a section that is
    // absent. The marker 5 must survive both, because the build relies on this to keep the
    // compile-time tray.
    tray = 5;
    EXPECT_FALSE(GetSpecialTrayDefault(file.get(), "BCoverTray", &tray));
    EXPECT_FALSE(GetSpecialTrayDefault(file.get(), "SeparatePageTray", &tray));
    EXPECT_EQ(tray, 5);

    auto oem = Compiled();
    // The default key of the section is looked up in the table passed beside it, and the id found
    // goes into the source fields. Prof_RAM gives 3 for the profiles, while dwOvlSrcType does not
    // belong to this section and stays 0.
    EXPECT_TRUE(SetLocationDefault(file.get(), "Prof_Location", cap->pProfLocation, oem.get()));
    LONG dest = oem->DestProfile.dwSrcType, text = oem->CharRGBSc.dwSrcType, form = oem->dwOvlSrcType;
    EXPECT_EQ(dest, 3);
    EXPECT_EQ(text, 3);
    EXPECT_EQ(form, 0);
    EXPECT_TRUE(SetLocationDefault(file.get(), "OvlForm_Location", cap->pOvlFormLocation, oem.get()));
    form = oem->dwOvlSrcType;
    EXPECT_EQ(form, 2);
    // A snapshot for the two calls below. The first repeats a setting that is already in place,
    // the second looks for Prof_RAM in the overlay table and finds no match; neither may alter a
    // byte.
    auto before = std::make_unique<OEMDEV>(*oem);
    // Another section with a matching key changes nothing; no match: FALSE.
    EXPECT_TRUE(SetLocationDefault(file.get(), "OvlForm_Location", cap->pOvlFormLocation, oem.get()));
    EXPECT_FALSE(SetLocationDefault(file.get(), "Prof_Location", cap->pOvlFormLocation, oem.get()));
    EXPECT_EQ(std::memcmp(oem.get(), before.get(), sizeof(OEMDEV)), 0);

    ResetBuiltinDefaultOEMDev();
    // The calls above worked on a separate record, so the built-in block has none of their values
    // and the trays checked below come from this build.
    BuildDefaultOEMDev(file.get(), cap.get(), "", nullptr, nullptr);
    const OEMDEV* p = GetBuiltinDefaultOEMDev();
    SHORT front = p->nFrontCoverTray, back = p->nBackCoverTray, ohp = p->nOHPTray;
    EXPECT_EQ(front, 32767);
    EXPECT_EQ(back, 32767); // unknown key: compile-time
    EXPECT_EQ(ohp, 257);
}

TEST_F(BuildDefaults, OutputMethodAndPaperArrangementNeedTheirFeatures) {
    const std::string body = "section JobRetention\n  entry JobRetentionOff \"Off\" id=0\n"
                             "  entry JobRetentionSecure \"Secure\" id=3\n  default JobRetentionSecure\n"
                             "section PaperArrangement\n  entry PaperArrangementOn \"On\" id=1\n";
    auto p = Build(body, "jobret", [](CMNDCDATA& cap) {
        cap.Feature.fgJobRetention = 1;
        cap.Feature.fgPaperArrangement = 1;
    });
    ASSERT_TRUE(p);
    EXPECT_EQ(p->nOutputMethod, 3);
    EXPECT_EQ(p->bPaperArrangement, 1);
    p = Build(body, "jobretoff", [](CMNDCDATA& cap) {
        cap.Feature.fgJobRetention = 0;
        cap.Feature.fgPaperArrangement = 0;
    });
    ASSERT_TRUE(p);
    // Same description as before, so the sections still ask for 3 and 1. With the feature flags at
    // 0 they are ignored and both fields stay 0.
    EXPECT_EQ(p->nOutputMethod, 0);
    EXPECT_EQ(p->bPaperArrangement, 0);

    // SetDefaultOutputMethod works on the built-in block of its own.
    auto file = CompileAndOpen(body, "jobret2");
    ASSERT_TRUE(file);
    Cap cap(Load_CmnDevCap(file.get()));
    cap->Feature.fgJobRetention = 1;
    // The last build left its own result in the block. Starting again from the compile-time record
    // makes the 3 below the work of SetDefaultOutputMethod alone.
    ResetBuiltinDefaultOEMDev();
    SetDefaultOutputMethod(file.get(), cap.get());
    EXPECT_EQ(GetBuiltinDefaultOEMDev()->nOutputMethod, 3);
}

TEST_F(BuildDefaults, StampsAndColourAdjustment) {
    const std::string body = "section NME_StartNumber\n  values min=1 max=9999 default=12\n"
                             "section DPE_PageNumStartNum\n  values min=-9 max=70000 default=65535\n"
                             "section DPE_NumberingStartNum\n  values min=1 max=99 default=7\n"
                             "section Dnst_Density\n  values min=-300 max=300 default=-2\n"
                             "section DivideFinish\n  values min=1 max=999 default=5\n";
    auto p = Build(body, "stamps", [](CMNDCDATA& cap) {
        cap.Feature.nDateTimePage_DlgType = 1;
        cap.Feature.fgDlg_ColorAdjust = 1;
        cap.Feature.nDlg_ColorAdjust = 3;
        cap.Feature.fgBlackCNRed = 1;
    });
    ASSERT_TRUE(p);
    SHORT start = p->nNumberingStartNum, prn = p->DateTimePageNo.nNM_StartNumPRN, loop = p->nPageLoopNum;
    LONG page = p->DateTimePageNo.nPN_StartNum;
    SHORT cover = p->DateTimePageNo.nPN_PrintCover;
    EXPECT_EQ(start, 12);
    // 65535 lies within the range of -9 to 70000 and is accepted, but just its low 16 bits,
    // 0xFFFF, are kept. Read as a signed value they are -1, although the field is a LONG.
    EXPECT_EQ(page, -1); // sign-extended from 16 bits
    EXPECT_EQ(prn, 7);
    EXPECT_EQ(loop, 5);
    // Dialog type 1 gives 1 here, where TYPE4 of the Q8450N description gives 0. The value follows
    // the feature and not a section of the description.
    EXPECT_EQ(cover, 1);
    EXPECT_EQ(p->nMonoDensity, -2);
    // The description has no section for this field or the two below it; the features set by the
    // adjustment above are what bear on them.
    EXPECT_EQ(p->nSelectTwoColors, 6);
    EXPECT_EQ(p->ColorAdjustMFP.nMatchSettings, 1);
    EXPECT_EQ(p->ColorAdjustMFP.nMatchType, 0);
}

// ---- Device-font substitution -----------------------------------------------------------------------------
class FontSubstitution : public BuildDefaults {
protected:
    // The base class runs first, so the built-in block is already reset when the library is
    // loaded. A fatal failure in here skips the test body, but TearDown still runs.
    void SetUp() override {
        BuildDefaults::SetUp();
        std::u16string path = testkit::WinPath(std::string(SETTINGS_FONTLIB_DIR) + "/FONTLIB.DLL");
        // The fixture holds its own reference to the library for the whole test. When the code
        // under test loads and frees the same library, it stays in memory, and its call counters
        // can still be read afterwards.
        m_lib = LoadLibraryW(reinterpret_cast<LPCWSTR>(path.c_str()));
        ASSERT_NE(m_lib, nullptr);
        // The exports are test hooks: one sets the result that the library's initialisation
        // reports, the other returns call counts. The step through void* avoids a direct cast
        // between unlike function pointer types.
        m_setInit = reinterpret_cast<VOID(WINAPI*)(BOOL)>(
            reinterpret_cast<void*>(GetProcAddress(m_lib, "TestSetInitResult")));
        m_calls = reinterpret_cast<LONG(WINAPI*)(LONG*)>(
            reinterpret_cast<void*>(GetProcAddress(m_lib, "TestGetCalls")));
        ASSERT_TRUE(m_setInit && m_calls);
        // Successful initialisation is the starting state of each test; one test switches it off
        // for a while.
        m_setInit(TRUE);
    }
    void TearDown() override {
        // The handle is null if SetUp failed at loading, and TearDown runs in that case too.
        if (m_lib)
            FreeLibrary(m_lib);
        BuildDefaults::TearDown();
    }
    HMODULE m_lib = nullptr;
    VOID(WINAPI* m_setInit)(BOOL) = nullptr;
    LONG(WINAPI* m_calls)(LONG*) = nullptr;
};

// The first string of an entry is the TrueType face, the second the device font to look for. The
// name of the last entry has 31 characters, so it just fits a 32-byte field with its terminator.
// It must not match a device name that agrees in those 31 characters and then goes on.
const char kSubList[] =
    "section XLFontSubList\n"
    "  entry \"Arial\" \"Arial\"\n"
    "  entry \"Garamond\" \"Garamond\"\n"               // no such device font
    "  entry \"Times New Roman\" \"Times New Roman\"\n" // the device says TIMES NEW ROMAN
    "  entry \"Univers Condensed\" \"Univers\"\n"
    "  entry \"Long\" \"ABCDEFGHIJKLMNOPQRSTUVWXYZ01234\"\n"; // the device name is one longer

TEST_F(FontSubstitution, RowsAreTheListedFacesThatTheDeviceHas) {
    auto file = CompileAndOpen(kSubList, "sublist");
    ASSERT_TRUE(file);
    auto oem = Compiled();
    ASSERT_TRUE(LoadDeviceFontSubstitution(m_lib, file.get(), TEXT("FONTLIB.DLL"), oem.get()));
    WORD rows = oem->SubFontEntryNum;
    // Of five entries, Garamond and Long have no device font and are dropped. The remaining rows
    // close up without gaps, so Times New Roman is row 1 although it is the third entry.
    ASSERT_EQ(rows, 3);
    EXPECT_STREQ(oem->SubTTFontName[0], "Arial");
    EXPECT_STREQ(oem->SubPrnFontName[0], "Arial");
    EXPECT_EQ(oem->bySubPrnFontIndex[0], 5);
    EXPECT_STREQ(oem->SubTTFontName[1], "Times New Roman");
    // The device name matches without regard to case, but the row keeps the spelling of the
    // description.
    EXPECT_STREQ(oem->SubPrnFontName[1], "Times New Roman");
    EXPECT_EQ(oem->bySubPrnFontIndex[1], 23);
    EXPECT_STREQ(oem->SubTTFontName[2], "Univers Condensed");
    EXPECT_EQ(oem->bySubPrnFontIndex[2], 0x28); // the low byte of the font number
    LONG key0 = oem->SubTTFontNameNumber[0], key2 = oem->SubTTFontNameNumber[2],
         key3 = oem->SubTTFontNameNumber[3];
    // The number equals the sum of the character codes of the face name: for Arial, 65 + 114 + 105
    // + 97 + 108 = 489. The longer name in row 2 adds up to 1695 in the same way.
    EXPECT_EQ(key0, 489);
    EXPECT_EQ(key2, 1695); // "Univers Condensed"
    EXPECT_EQ(key3, 0);
    // The old rows are gone.
    EXPECT_STREQ(oem->SubTTFontName[3], "");
    EXPECT_EQ(oem->bySubPrnFontIndex[4], 0);
    LONG term = 0;
    // One initialisation and one termination: a successful load ends with the matching clean-up
    // call before the function returns.
    EXPECT_EQ(m_calls(&term), 1);
    EXPECT_EQ(term, 1);
}

TEST_F(FontSubstitution, WithoutTheLibraryOrItsExportsTheTableStays) {
    auto file = CompileAndOpen(kSubList, "sublist2");
    ASSERT_TRUE(file);
    auto compiled = Compiled();
    auto oem = Compiled();
    // No such library; a library without GetXLFontData; a failing initialisation; no XLFontSubList.
    EXPECT_FALSE(LoadDeviceFontSubstitution(m_lib, file.get(), TEXT("MISSING.DLL"), oem.get()));
    EXPECT_FALSE(LoadDeviceFontSubstitution(m_lib, file.get(), TEXT("NODATA.DLL"), oem.get()));
    m_setInit(FALSE);
    EXPECT_FALSE(LoadDeviceFontSubstitution(m_lib, file.get(), TEXT("FONTLIB.DLL"), oem.get()));
    LONG term = 0;
    // The attempts with MISSING.DLL and NODATA.DLL do not show up in this count. The one call is
    // the initialisation that was told to fail.
    EXPECT_EQ(m_calls(&term), 1);
    EXPECT_EQ(term, 0); // no termination after a failed initialisation
    // Switched on again so that the next failure is due to the absent XLFontSubList and not to the
    // initialisation.
    m_setInit(TRUE);
    auto none = CompileAndOpen("section Copies\n  values min=1 max=9 default=1\n", "nosublist");
    ASSERT_TRUE(none);
    EXPECT_FALSE(LoadDeviceFontSubstitution(m_lib, none.get(), TEXT("FONTLIB.DLL"), oem.get()));
    // One comparison after all four failures: none of them may have cleared the old rows before
    // finding out that there is nothing to replace them with.
    EXPECT_EQ(std::memcmp(oem.get(), compiled.get(), sizeof(OEMDEV)), 0);

    // Through the build: the library beside the module gives the rows.
    Cap cap(Load_CmnDevCap(file.get()));
    ASSERT_TRUE(cap);
    BuildDefaultOEMDev(file.get(), cap.get(), "", m_lib, TEXT("FONTLIB.DLL"));
    WORD rows = GetBuiltinDefaultOEMDev()->SubFontEntryNum;
    EXPECT_EQ(rows, 3);
    // The block is not reset between the two builds, so it still holds three rows at this point.
    // The 9 below shows that a build puts the compile-time rows back before it tries the library.
    BuildDefaultOEMDev(file.get(), cap.get(), "", m_lib, TEXT("NODATA.DLL"));
    rows = GetBuiltinDefaultOEMDev()->SubFontEntryNum;
    EXPECT_EQ(rows, 9); // the compile-time rows of step 18 (no Dlg_ColorSetting: nine)
}

TEST_F(FontSubstitution, AtMost27Rows) {
    // All forty entries name the same device font, so each of them would give a row, and the
    // result is limited by the size of the table alone. Several faces may share one device font.
    std::string body = "section XLFontSubList\n";
    for (int i = 0; i < 40; ++i)
        body += "  entry \"Face" + std::to_string(i) + "\" \"Courier\"\n";
    auto file = CompileAndOpen(body, "sublist40");
    ASSERT_TRUE(file);
    auto oem = Compiled();
    ASSERT_TRUE(LoadDeviceFontSubstitution(m_lib, file.get(), TEXT("FONTLIB.DLL"), oem.get()));
    WORD rows = oem->SubFontEntryNum;
    EXPECT_EQ(rows, 27);
    // Row 26 is the last one and holds the 27th entry, so the first entries are kept in order and
    // the surplus from Face27 on is dropped.
    EXPECT_STREQ(oem->SubTTFontName[26], "Face26");
    EXPECT_EQ(oem->bySubPrnFontIndex[26], 11);
}

} // namespace

namespace {

// The description beside the module: GetDefaultOEMDev opens it, and without it still answers.
TEST_F(FontSubstitution, DefaultRecordReadsTheDescriptionBesideTheModule) {
    std::string beside = std::string(SETTINGS_FONTLIB_DIR) + "/WDRX7T_D.XPD";
    // A copy left behind by an interrupted run would defeat the first half of the test, which
    // needs the description to be absent.
    std::remove(beside.c_str());
    auto file = settingstest::OpenQ8450N();
    ASSERT_TRUE(file);
    Cap cap(Load_CmnDevCap(file.get()));
    ASSERT_TRUE(cap);
    // The description is closed here, while the capability record loaded from it is still used
    // below; the record does not need the file to stay open.
    file.reset();
    Machine().Set("country", "999"); // no country list holds it: the PaperSize default of the description
    auto buffer = std::make_unique<OEMDEV>();
    // Seeds the built-in block with a paper other than the A4 default, id 9. The result then tells
    // whether the paper came from the block or from a description.
    GetBuiltinDefaultOEMDev()->nPaperSize = 1;
    // The function fills the caller's buffer and returns that same pointer, also when no
    // description can be opened.
    ASSERT_EQ(GetDefaultOEMDev(m_lib, cap.get(), buffer.get(), nullptr), buffer.get());
    SHORT paper = buffer->nPaperSize;
    EXPECT_EQ(paper, 1); // no description: no PaperSize default, the paper stays

    std::ifstream in(std::string(WDRX7T_DRIVER_DIR) + "/WDRX7T_D.XPD", std::ios::binary);
    std::ofstream out(beside, std::ios::binary);
    out << in.rdbuf();
    // Closing flushes the copy to disk. Without it, the call below could open a description that
    // is still incomplete.
    out.close();
    ASSERT_EQ(GetDefaultOEMDev(m_lib, cap.get(), buffer.get(), nullptr), buffer.get());
    // The buffer and the library are the same as in the first call, so the description now lying
    // beside the module accounts for the change from 1 to 9.
    paper = buffer->nPaperSize;
    EXPECT_EQ(paper, 9); // A4, the PaperSize default
    // Removes the copy, so that other tests which use this library's directory do not find a
    // description there.
    std::remove(beside.c_str());
}

} // namespace
