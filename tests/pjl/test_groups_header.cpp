// The rules of the job header's setting groups, through a command file that holds every setting group and
// whose items write a comment naming their group and item: per family a table of settings and description
// switches with the lines they must give, in order.
#include <cstring>
#include <string>
#include <vector>

#include "groups_fixture.h"
#include "pjl/pjlgroups.h"

using namespace pjltest;

namespace {

// For every name of every family, each also cut short and lengthened, and for names of no family, the rule
// of a group name is the one a search of the families in their order finds.
TEST(GroupRules, TheIndexFindsWhatASearchOfTheFamiliesInOrderFinds) {
    const PJLGROUPRULE* const families[] = {PjlColourGroupRules, PjlOutputGroupRules, PjlPaperGroupRules,
                                            PjlStampGroupRules};
    auto search = [&](const std::string& name) -> const PJLGROUPRULE* {
        for (const PJLGROUPRULE* family : families) {
            for (const PJLGROUPRULE* p = family; p->pszName != nullptr; ++p) {
                if (name == p->pszName) {
                    return p;
                }
            }
        }
        return nullptr;
    };
    std::vector<std::string> names = {"", "NonUI1", "Trailer", "~"};
    for (const PJLGROUPRULE* family : families) {
        for (const PJLGROUPRULE* p = family; p->pszName != nullptr; ++p) {
            const std::string name = p->pszName;
            names.insert(names.end(), {name, name + "x", name.substr(0, name.size() - 1)});
        }
    }
    size_t found = 0;
    for (const std::string& name : names) {
        EXPECT_EQ(PjlFindGroupRule(name.c_str()), search(name)) << name;
        found += search(name) != nullptr;
    }
    EXPECT_GT(found, 60u);
}

// Each case changes a few settings and names the item that one group must write; an empty string
// means that the group writes nothing. Where settings compete, the table fixes which one wins:
// toner save goes before draft print.
TEST_F(GroupsTest, ColourModeSettingAndQualityGroups) {
    // LowDensity is tested at both ends of its range: the level is the density plus 6, so -5 gives
    // level 1 and 1 gives level 7, while 2 and -6, just outside, both give level 6. EdgeType_op
    // writes nothing unless the description has the feature; with it, the job's own switch off
    // gives EdgeA, type 2 gives EdgeD and type 9 gives EdgeB.
    static const Case cases[] = {
        {"SelectColor", [](OEMDEV& o, CMNDCDATA&) { o.nColorMode = 1; }, "GrayScale"},
        {"SelectColorMFP", [](OEMDEV& o, CMNDCDATA&) { o.nColorMode = 1; }, "GrayScale"},
        {"TwoColors", [](OEMDEV& o, CMNDCDATA&) { o.nColorMode = 1; }, ""},
        {"SelectColor", [](OEMDEV& o, CMNDCDATA&) { o.nColorMode = 3; }, "FullColor"},
        {"SelectColorMFP", [](OEMDEV& o, CMNDCDATA&) { o.nColorMode = 3; }, "ForcedFullColor"},
        {"SelectColorMFP", [](OEMDEV& o, CMNDCDATA&) { o.nColorMode = 4; }, "FullColor"},
        {"SelectColor", [](OEMDEV& o, CMNDCDATA&) { o.nColorMode = 2; }, "2Color"},
        {"TwoColors", [](OEMDEV& o, CMNDCDATA&) { o.nColorMode = 2, o.nSelectTwoColors = 7; }, "BlackRed"},
        {"TwoColors", [](OEMDEV& o, CMNDCDATA&) { o.nColorMode = 2, o.nSelectTwoColors = 0; }, "BlackRed"},
        {"TwoColors", [](OEMDEV& o, CMNDCDATA&) { o.nColorMode = 2, o.nSelectTwoColors = 6; }, "BlackCNRed"},
        {"ColorSetting", [](OEMDEV& o, CMNDCDATA&) { o.nColorMatch = 1; }, "Color_Doc"},
        {"ColorSetting", [](OEMDEV& o, CMNDCDATA&) { o.nColorMatch = 5; }, "Color_Web"},
        {"ColorSetting", [](OEMDEV& o, CMNDCDATA&) { o.nColorMatch = 10; }, ""},
        {"ColorMatching", [](OEMDEV& o, CMNDCDATA&) { o.nColorMatch = 9; }, "ColorMatchingNO"},
        {"ColorMatching", [](OEMDEV& o, CMNDCDATA&) { o.nColorMatch = 0; }, "ColorMatchingYES"},
        {"TonerSave", [](OEMDEV& o, CMNDCDATA&) { o.bTonerSave = 1, o.bDraftPrint = 1; }, "TonerSaveON"},
        {"TonerSave", [](OEMDEV& o, CMNDCDATA&) { o.bTonerSave = 0, o.bDraftPrint = 1; }, "DraftPrintON"},
        {"TonerSave", [](OEMDEV& o, CMNDCDATA&) { o.bTonerSave = 0, o.bDraftPrint = 0; }, "TonerSaveOFF"},
        {"EdgeType_op", [](OEMDEV& o, CMNDCDATA& d) { d.Feature.fgEdgeType_op = 0, o.bEdgeType = 1; }, ""},
        {"EdgeType_op", [](OEMDEV& o, CMNDCDATA& d) { d.Feature.fgEdgeType_op = 1, o.bEdgeType = 0; },
         "EdgeA"},
        {"EdgeType_op",
         [](OEMDEV& o, CMNDCDATA& d) { d.Feature.fgEdgeType_op = 1, o.bEdgeType = 1, o.nEdgeType = 2; },
         "EdgeD"},
        {"EdgeType_op",
         [](OEMDEV& o, CMNDCDATA& d) { d.Feature.fgEdgeType_op = 1, o.bEdgeType = 1, o.nEdgeType = 9; },
         "EdgeB"},
        {"GlossyMode", [](OEMDEV& o, CMNDCDATA& d) { d.Feature.fgGlossyMode = 0, o.bGlossyMode = 1; }, ""},
        {"GlossyMode", [](OEMDEV& o, CMNDCDATA& d) { d.Feature.fgGlossyMode = 1, o.bGlossyMode = 1; },
         "GlossyModeON"},
        {"LowDensity", [](OEMDEV& o, CMNDCDATA&) { o.nMonoDensity = -5; }, "LowDensityLevel1"},
        {"LowDensity", [](OEMDEV& o, CMNDCDATA&) { o.nMonoDensity = 1; }, "LowDensityLevel7"},
        {"LowDensity", [](OEMDEV& o, CMNDCDATA&) { o.nMonoDensity = 2; }, "LowDensityLevel6"},
        {"LowDensity", [](OEMDEV& o, CMNDCDATA&) { o.nMonoDensity = -6; }, "LowDensityLevel6"},
        {"Smoothing", [](OEMDEV& o, CMNDCDATA&) { o.bSmoothing = 1, o.nSmoothing = 0; }, "SmoothingOFF"},
        {"Smoothing", [](OEMDEV& o, CMNDCDATA&) { o.bSmoothing = 1, o.nSmoothing = 3; }, "SmoothingType3"},
        {"Smoothing", [](OEMDEV& o, CMNDCDATA&) { o.bSmoothing = 0, o.nSmoothing = 3; }, "SmoothingOFF"},
        {"ColAdj_Brightness", [](OEMDEV&, CMNDCDATA&) {}, "ColAdj_Brightness"},
        {"ColAdj_Contrast", [](OEMDEV&, CMNDCDATA&) {}, "ColAdj_Contrast"},
        {"Dnst_Density", [](OEMDEV&, CMNDCDATA&) {}, "Dnst_Density"},
    };
    RUN_CASES(cases);
}

TEST_F(GroupsTest, PerObjectGroupsFollowCustomTheColourRowsOrTheirFallback) {
    // The expected strings below follow this order, at most one item per group; a group that
    // writes nothing leaves no gap.
    const char* perObject[] = {"HPProfile",     "Img_RGBProf",    "Img_RGBColorMatch",  "Img_RGBGray",
                               "Img_Halftone",  "Text_RGBProf",   "Text_RGBColorMatch", "Text_RGBGray",
                               "Text_Halftone", "Graphics",       "Graph_RGBProf",      "Graph_RGBColorMatch",
                               "Graph_RGBGray", "Graph_Halftone", "Img_Edge",           "Text_Edge",
                               "Graph_Edge"};
    auto all = [&] { return LinesOf(perObject); };
    // Custom with every field 0.
    pdev_->pColorSettingGroups = nullptr;
    // The value 8 is Custom: the groups follow the job's own fields, so all seventeen write even
    // without a colour table.
    Oem().nColorMatch = 8;
    EXPECT_EQ(all(),
              "HPProfile_None Img_DeviceRGB Img_Vivid Img_4Color Img_UltraDetail Text_DeviceRGB Text_Vivid "
              "Text_4Color Text_UltraDetail Graph_MatchText Graph_DeviceRGB Graph_Vivid Graph_4Color "
              "Graph_UltraDetail Img_EdgeOFF Text_EdgeOFF Graph_EdgeOFF");
    // Images, text and graphics have separate fields, and each change below shows in one group. An
    // nScreen of 1 gives Detail for text and 2 gives Smooth for graphics, where 0 gave
    // UltraDetail.
    Oem().ColorImage.nMkBlack = 2;
    Oem().ColorChar.nScreen = 1;
    Oem().ColorGraphics.nScreen = 2;
    Oem().nColorGraphics = 1;
    Oem().bCharEdgeEnhance = 1;
    EXPECT_EQ(Lines("Img_RGBGray") + "|" + Lines("Text_Halftone") + "|" + Lines("Graph_Halftone") + "|" +
                  Lines("Graphics") + "|" + Lines("Text_Edge"),
              "Img_BlackOnly|Text_Detail|Graph_Smooth|Graph_MatchImage|Text_EdgeON");
    // No colour table, not Custom: only the edge groups write, toner save turning text and graphics edges on.
    Oem() = OEMDEV{};
    Oem().bTonerSave = 1;
    EXPECT_EQ(all(), "Img_EdgeOFF Text_EdgeON Graph_EdgeON");
    // The rows of the job's setting: Document and Web take the automatic rows, Photo its own.
    COLORCMDITEM autoRows[] = {{"Img_RGBGray", "Img_BandG"}, {"Text_Edge", "Text_EdgeOFF"}, {"", ""}};
    COLORCMDITEM photoRows[] = {{"Img_RGBGray", "Img_4Color"}, {"", ""}};
    // The groups are found by name, not by position: Photo stands first, yet the automatic rows
    // serve the settings in the loop below. An entry with an empty name ends each list.
    COLORSETTINGGROUP table[] = {{"Color_Photo", photoRows}, {"Color_Auto", autoRows}, {"", nullptr}};
    pdev_->pColorSettingGroups = table;
    Oem() = OEMDEV{};
    // Toner save would give Text_EdgeON in the fallback; here the row's Text_EdgeOFF wins, and
    // Graph_Edge, which has no row, writes nothing.
    Oem().bTonerSave = 1;
    for (BYTE match : {1, 5, 0, 12}) {
        Oem().nColorMatch = match;
        EXPECT_EQ(all(), "Img_BandG Text_EdgeOFF") << int{match};
    }
    Oem().nColorMatch = 2;
    // The Photo rows name no edge group, and still no edge line appears: once the setting has its
    // rows, the fallback is off.
    EXPECT_EQ(all(), "Img_4Color");
    Oem().nColorMatch = 3; // no "Color_Presen" group: no rows at all, the edge fallback
    EXPECT_EQ(all(), "Img_EdgeOFF Text_EdgeON Graph_EdgeON");
}

// The item is the key of the description's resolution entry; the fixture names two keys of its own.
TEST_F(GroupsTest, ResolutionWritesTheKeyOfTheJobsEntry) {
    const CMNDCRESOLUTION* pReso = cmn_->pResolution;
    ASSERT_NE(pReso, nullptr);
    // The key may fill its 32 characters without a NUL, so the length is bounded.
    std::string key(pReso[0].head.szKey, strnlen(pReso[0].head.szKey, 32));
    // The group's only item bears the key of the first entry, so the comment line appears only if
    // the job's resolution leads to that entry.
    ASSERT_TRUE(PutCommandSource(
        Framed("  group Resolution\n    item " + key + " \"\\\"@PJL COMMENT R\\\\r\\\\n\\\"\"\n")));
    LoadTables();
    Oem().nResoH = static_cast<SHORT>(pReso[0].nResoH);
    Oem().nResoV = static_cast<SHORT>(pReso[0].nResoV);
    ClearOutput();
    PjlStartJob(pdev_);
    EXPECT_EQ(Output(), kJobStart + "@PJL COMMENT R\r\n");
    Oem().nResoH = 123; // not in the list
    // Output reads from the start of the capture; without this the first job's lines would stand
    // before the second's.
    ClearOutput();
    PjlStartJob(pdev_);
    EXPECT_EQ(Output(), kJobStart);
}

TEST_F(GroupsTest, TheDriverDrawnCopyProtectDecidesTheTwoImageGroups) {
    // These rows are what the two groups write when copy protection does not interfere. They
    // differ from the forced items, Img_Vivid and Img_BandG, so each result shows where it came
    // from.
    COLORCMDITEM autoRows[] = {
        {"Img_RGBColorMatch", "Img_Photographic"}, {"Img_RGBGray", "Img_4Color"}, {"", ""}};
    COLORSETTINGGROUP table[] = {{"Color_Auto", autoRows}, {"", nullptr}};
    pdev_->pColorSettingGroups = table;
    cmn_->Feature.nCopyProtect = 256;
    cmn_->Feature.fgCopyProtect_DlgTypeDriver = 1;
    cmn_->Feature.nCopyProtect_DlgType = 1;
    Oem().bCopyProtect = 1;
    EXPECT_EQ(Lines("Img_RGBColorMatch") + "|" + Lines("Img_RGBGray"), "Img_Vivid|Img_BandG");
    // With nCPE_CP_Color set, only the grey group is still forced; the colour match returns to its
    // row.
    Oem().nCPE_CP_Color = 1;
    EXPECT_EQ(Lines("Img_RGBColorMatch") + "|" + Lines("Img_RGBGray"), "Img_Photographic|Img_BandG");
    // Without copy protection in the job both groups take their rows, although the description
    // values and nCPE_CP_Color are unchanged.
    Oem().bCopyProtect = 0;
    EXPECT_EQ(Lines("Img_RGBColorMatch") + "|" + Lines("Img_RGBGray"), "Img_Photographic|Img_4Color");
    Oem().bCopyProtect = 1;
    // bCopyProtect is on again, so it is the dialog type 2 that lets the grey group take its row.
    cmn_->Feature.nCopyProtect_DlgType = 2;
    EXPECT_EQ(Lines("Img_RGBGray"), "Img_4Color");
}

} // namespace
