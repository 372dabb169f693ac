// The paper, layout and finishing groups of the job header.
#include <cstring>

#include "groups_fixture.h"
#include "render/jobsettings.h"

using namespace pjltest;

namespace {

// Checks the header groups for paper, layout and finishing, mostly with tables of cases: a row
// names a group, sets job fields and description features through a function, and gives the item
// keys the group must write, an empty string standing for none. The rows count on starting from
// fresh settings, since some expect a default that an earlier row has changed. The staple test
// puts in its own command source and needs LoadTables() after each change before a header is
// written. The chapter test hands the driver a pointer through its raw device data.
TEST_F(GroupsTest, PaperLayoutAndFinishingGroups) {
    // Several codes do not run in step with the items they give. nNup 5 gives 16up while 6 and 7
    // write nothing; folding mode 1 gives Z_Fold2 and 2 gives Z_Fold1; punch numbers 9 and 10 give
    // three and four holes, and 13 falls back to HolePunchOFF. A new code therefore needs a row of
    // its own rather than a guess from its neighbours.
    static const Case cases[] = {
        {"Orientation", [](OEMDEV& o, CMNDCDATA&) { o.nOrientation = 2; }, "Landscape"},
        {"Orientation", [](OEMDEV& o, CMNDCDATA&) { o.nOrientation = 1; }, "Portrait"},
        {"TrayChain", [](OEMDEV& o, CMNDCDATA&) { o.nDefaultSource = 7; }, "TrayChainYES"},
        {"TrayChain", [](OEMDEV& o, CMNDCDATA&) { o.nDefaultSource = 1; }, "TrayChainNO"},
        {"TrayMapping", [](OEMDEV&, CMNDCDATA&) {}, "TrayMappingOFF"},
        {"InTray", [](OEMDEV&, CMNDCDATA&) {}, "InTray"},
        {"OutputTray", [](OEMDEV&, CMNDCDATA&) {}, "OutputTray"},
        {"MediaPrepunched",
         [](OEMDEV& o, CMNDCDATA& d) { d.Feature.fgMediaTypeDetail = 0, o.nDefaultSource = 7; }, ""},
        {"MediaPrepunched",
         [](OEMDEV& o, CMNDCDATA& d) {
             // Source 7 takes its paper details from PTInfoAuto, not from the list of single
             // sources.
             d.Feature.fgMediaTypeDetail = 1, o.nDefaultSource = 7, o.PTInfoAuto.nPaperPrePunched = 1;
         },
         "Punch_ON"},
        {"MediaPrepunched",
         [](OEMDEV& o, CMNDCDATA& d) {
             // Another source is looked up by nValue, not by index: source 3 is found in entry 4,
             // whose nValue is 3.
             d.Feature.fgMediaTypeDetail = 1, o.nDefaultSource = 3, o.PTInfoEach[4].nValue = 3;
             o.PTInfoEach[4].nPaperPrePunched = 1;
         },
         "Punch_ON"},
        {"MediaPrepunched",
         [](OEMDEV& o, CMNDCDATA& d) {
             // No entry has nValue 3 here, as the loop sets each one to 1. The punched flags in
             // those entries and in PTInfoAuto are left aside, and the result is Punch_OFF.
             d.Feature.fgMediaTypeDetail = 1, o.nDefaultSource = 3, o.PTInfoAuto.nPaperPrePunched = 1;
             for (PTINFO& t : o.PTInfoEach) {
                 t.nValue = 1, t.nPaperPrePunched = 1;
             }
         },
         "Punch_OFF"},
        {"PaperOption1", [](OEMDEV& o, CMNDCDATA& d) { d.Feature.fgPaperOption1 = 0, o.bPaperOption1 = 1; },
         ""},
        {"PaperOption1", [](OEMDEV& o, CMNDCDATA& d) { d.Feature.fgPaperOption1 = 1, o.bPaperOption1 = 1; },
         "PaperOption1ON"},
        {"WithHeaderPage",
         [](OEMDEV& o, CMNDCDATA& d) {
             d.Feature.fgSeparatePagePrintDriver = 0, o.CoverPrinter.bSeparator = 1,
             o.CoverPrinter.nSeparatorMode = 1;
         },
         "WithHeaderPageON"},
        {"WithHeaderPage",
         [](OEMDEV& o, CMNDCDATA& d) {
             d.Feature.fgSeparatePagePrintDriver = 0, o.CoverPrinter.bSeparator = 1;
         },
         "WithHeaderPageOFF"},
        // The driver draws the separator before the job: the printer's banner is off.
        {"WithHeaderPage",
         [](OEMDEV& o, CMNDCDATA& d) {
             d.Feature.fgSeparatePagePrintDriver = 1, o.CoverPrinter.bSeparator = 1;
             o.CoverPrinter.nSeparatorMode = 1;
         },
         "WithHeaderPageOFF"},
        {"WithHeaderPage",
         [](OEMDEV& o, CMNDCDATA& d) {
             d.Feature.fgSeparatePagePrintDriver = 1, o.CoverPrinter.bSeparator = 1;
         },
         "WithHeaderPageOFF"},
        {"Nup", [](OEMDEV& o, CMNDCDATA&) { o.bNup = 1, o.nNup = 5; }, "16up"},
        {"Nup", [](OEMDEV& o, CMNDCDATA&) { o.bNup = 1, o.nNup = 6; }, ""},
        {"Nup", [](OEMDEV& o, CMNDCDATA&) { o.bNup = 1, o.nNup = 7; }, ""},
        {"Nup", [](OEMDEV& o, CMNDCDATA&) { o.bNup = 0, o.nNup = 1; }, ""},
        {"BindingEdge", [](OEMDEV& o, CMNDCDATA& d) { d.Feature.fgBindingEdge = 1, o.nBinding = 7; },
         "ShortEdgeBottom"},
        {"BindingEdge", [](OEMDEV& o, CMNDCDATA& d) { d.Feature.fgBindingEdge = 1, o.nBinding = 16; },
         "LongEdgeLeft"},
        {"BindingEdge", [](OEMDEV& o, CMNDCDATA& d) { d.Feature.fgBindingEdge = 0, o.nBinding = 16; },
         "RightBinding"},
        {"BindingEdge", [](OEMDEV& o, CMNDCDATA& d) { d.Feature.fgBindingEdge = 0, o.nBinding = 17; },
         "TopBinding"},
        {"BindingEdge", [](OEMDEV& o, CMNDCDATA& d) { d.Feature.fgBindingEdge = 0, o.nBinding = 1; },
         "LeftBinding"},
        {"Duplex", [](OEMDEV& o, CMNDCDATA&) { o.nDuplex = 0; }, "DuplexON"},
        {"Duplex", [](OEMDEV& o, CMNDCDATA&) { o.nDuplex = 2; }, "DuplexON"},
        {"Duplex", [](OEMDEV& o, CMNDCDATA&) { o.nDuplex = 1; }, "DuplexOFF"},
        // Booklet without and with the driver making it.
        {"Duplex", [](OEMDEV& o, CMNDCDATA& d) { o.nDuplex = 3, d.Feature.fgBookletPrint = 0; }, "DuplexOFF"},
        {"Layout", [](OEMDEV& o, CMNDCDATA& d) { o.nDuplex = 3, d.Feature.fgBookletPrint = 0; },
         "LayoutBooklet4in1"},
        {"Duplex", [](OEMDEV& o, CMNDCDATA& d) { o.nDuplex = 4, d.Feature.fgBookletPrint = 1; }, "DuplexON"},
        {"Layout", [](OEMDEV& o, CMNDCDATA& d) { o.nDuplex = 4, d.Feature.fgBookletPrint = 1; },
         "LayoutNormal"},
        {"Layout",
         [](OEMDEV& o, CMNDCDATA& d) { o.nDuplex = 3, d.Feature.fgBookletPrint = 1, o.bMusenToji = 1; },
         "LayoutAdhesive"},
        {"Layout", [](OEMDEV& o, CMNDCDATA&) { o.bLayout = 1, o.nLayoutMode = 5, o.nDuplex = 3; },
         "TwoRepeatR_D"},
        {"Layout", [](OEMDEV& o, CMNDCDATA&) { o.bLayout = 1, o.nLayoutMode = 9; }, "LayoutNormal2in1"},
        {"DivideFinish", [](OEMDEV& o, CMNDCDATA&) { o.bPageLoop = 1; }, "DivideFinish"},
        {"DivideFinish", [](OEMDEV& o, CMNDCDATA&) { o.bPageLoop = 0; }, ""},
        {"ImageShift", [](OEMDEV&, CMNDCDATA&) {}, ""},
        {"PerfectBindMode", [](OEMDEV& o, CMNDCDATA&) { o.bPerfectBinding = 0, o.nCoverMode = 3; },
         "PBMode_OFF"},
        {"PerfectBindMode", [](OEMDEV& o, CMNDCDATA&) { o.bPerfectBinding = 1, o.nCoverMode = 4; },
         "PBMode_ON"},
        {"PerfectBindMode", [](OEMDEV& o, CMNDCDATA&) { o.bPerfectBinding = 1, o.nCoverMode = 2; },
         "PBMode_ExceptNin1"},
        {"Finish", [](OEMDEV& o, CMNDCDATA&) { o.bStaple = 1, o.nStapleMode = 6; }, "FinishAny2Point"},
        {"Finish", [](OEMDEV& o, CMNDCDATA&) { o.bStaple = 1, o.nStapleMode = 8; }, "CenterStaple"},
        {"Finish", [](OEMDEV& o, CMNDCDATA&) { o.bStaple = 1, o.nStapleMode = 9; }, "FinishNone"},
        {"Finish", [](OEMDEV& o, CMNDCDATA&) { o.bStaple = 0, o.bCenterStapleFold = 1; }, "CenterStaple"},
        {"HolePunch", [](OEMDEV& o, CMNDCDATA&) { o.bPunch = 1, o.nPunchNum = 9; }, "ThreeHoles"},
        {"HolePunch", [](OEMDEV& o, CMNDCDATA&) { o.bPunch = 1, o.nPunchNum = 10; }, "FourHoles"},
        {"HolePunch", [](OEMDEV& o, CMNDCDATA&) { o.bPunch = 1, o.nPunchNum = 13; }, "HolePunchOFF"},
        {"HolePunch", [](OEMDEV& o, CMNDCDATA&) { o.bPunch = 0, o.nPunchNum = 1; }, "HolePunchOFF"},
        {"PaperArrangement", [](OEMDEV&, CMNDCDATA& d) { d.Feature.fgPaperArrangement = 0; }, ""},
        {"PaperArrangement", [](OEMDEV&, CMNDCDATA& d) { d.Feature.fgPaperArrangement = 1; },
         "PaperArrangement"},
        {"OutputOrder", [](OEMDEV& o, CMNDCDATA&) { o.nOutputMode = 3; }, "FaceUpOneN"},
        {"OutputOrder", [](OEMDEV& o, CMNDCDATA&) { o.nOutputMode = 0; }, "FaceDownOneN"},
        {"CenterErase", [](OEMDEV& o, CMNDCDATA&) { o.bCenterErase = 2; }, "CenterEraseOFF"},
        {"CenterErase", [](OEMDEV& o, CMNDCDATA&) { o.bCenterErase = 1; }, "CenterEraseON"},
        {"Folding", [](OEMDEV& o, CMNDCDATA&) { o.bFolding = 1, o.nFoldingMode = 1; }, "Z_Fold2"},
        {"Folding", [](OEMDEV& o, CMNDCDATA&) { o.bFolding = 1, o.nFoldingMode = 2; }, "Z_Fold1"},
        {"Folding", [](OEMDEV& o, CMNDCDATA&) { o.bFolding = 1, o.nFoldingMode = 15; }, "MHalfFold"},
        {"Folding", [](OEMDEV& o, CMNDCDATA&) { o.bFolding = 1, o.nFoldingMode = 16; }, "HalfFoldIn"},
        {"Folding", [](OEMDEV& o, CMNDCDATA&) { o.bFolding = 0, o.bCenterStapleFold = 1; }, "FoldCntrFoldIn"},
        {"Folding", [](OEMDEV& o, CMNDCDATA&) { o.bFolding = 0; }, "FoldingOFF"},
        {"FrontCover",
         [](OEMDEV& o, CMNDCDATA& d) {
             // Cover mode 5 gives its own item while fgFCoverPrint is 0; the next row sets the
             // feature and gets FrontCoverOFF for the same mode. The BackCover and OHP_Interleave
             // rows repeat the pattern with fgBCoverPrint and fgOHPPrint.
             o.bFrontCover = 1, o.nFrontCoverMode = 5, d.Feature.fgFCoverPrint = 0;
         },
         "Print_Fcover_PJL"},
        {"FrontCover",
         [](OEMDEV& o, CMNDCDATA& d) {
             o.bFrontCover = 1, o.nFrontCoverMode = 5, d.Feature.fgFCoverPrint = 1;
         },
         "FrontCoverOFF"},
        {"BackCover",
         [](OEMDEV& o, CMNDCDATA& d) { o.bBackCover = 1, o.nBackCoverMode = 4, d.Feature.fgBCoverPrint = 0; },
         "Blank_Bcover_PJL"},
        {"BackCover",
         [](OEMDEV& o, CMNDCDATA& d) { o.bBackCover = 1, o.nBackCoverMode = 4, d.Feature.fgBCoverPrint = 1; },
         "BackCoverOFF"},
        {"OHP_Interleave",
         [](OEMDEV& o, CMNDCDATA& d) { o.bOHP = 1, o.nOHPMode = 2, d.Feature.fgOHPPrint = 0; },
         "Duplicate_OHPInt"},
        {"OHP_Interleave",
         [](OEMDEV& o, CMNDCDATA& d) { o.bOHP = 1, o.nOHPMode = 2, d.Feature.fgOHPPrint = 1; },
         "OHP_InterleaveOFF"},
        {"PIFrontCover", [](OEMDEV&, CMNDCDATA&) {}, "PIFrontCoverOFF"},
        {"Trim", [](OEMDEV& o, CMNDCDATA&) { o.bTrim = 1; }, "TrimON"},
        {"Tandem", [](OEMDEV& o, CMNDCDATA&) { o.bTandem = 0; }, "TandemOFF"},
        {"TABImageShift", [](OEMDEV& o, CMNDCDATA&) { o.bTABImageShift = 1; }, "TABImageShift_ON"},
    };
    // The table also fixes how fields rank against each other. With bLayout on, nLayoutMode 5 wins
    // over the booklet of nDuplex 3. bCenterStapleFold gives CenterStaple in Finish and
    // FoldCntrFoldIn in Folding, though bStaple and bFolding are 0. nDuplex 0 counts as two-sided
    // and bCenterErase 2 as off, so neither field can be treated as a plain flag.
    RUN_CASES(cases);
}

// The paper groups that ask the description: the output paper's kind, the paper's print-position flag, the
// media of the paper source and the feed direction of the automatic binding.
TEST_F(GroupsTest, PaperGroupsFollowTheDescriptionsPaperAndMedia) {
    // 70 is the Windows paper code of A6; the codes 9, 8, 1 and 256 used below are A4, A3, Letter
    // and the user-defined size.
    const CMNDCPAPERSIZE* pA6 = RdFindPaperEntry(cmn_, 70);
    ASSERT_NE(pA6, nullptr);
    // The A6 rows below expect no line because of this zero; with another description they would
    // fail for a reason unrelated to the group.
    ASSERT_EQ(pA6->nPrintPosition, 0u); // A6 has no print position; A4 and user sizes have one
    // nOutPaperSize 357 makes the groups go by nPaperSize: with paper 256 and output 357 the
    // custom items appear, as they do with 256 as the output paper itself.
    auto paper = [](OEMDEV& o, SHORT nPaper, SHORT nOut) { o.nPaperSize = nPaper, o.nOutPaperSize = nOut; };
    // Not static, unlike the table above: some of the setters capture the local paper helper by
    // reference.
    const Case cases[] = {
        {"OutPaperSize", [&](OEMDEV& o, CMNDCDATA&) { paper(o, 9, 357); }, "OutPaperSize"},
        {"OutPaperSize", [&](OEMDEV& o, CMNDCDATA&) { paper(o, 1, 8); }, "OutPaperSize"},
        {"OutPaperSize", [&](OEMDEV& o, CMNDCDATA&) { paper(o, 9, 256), o.byUnitInUserDefPaper = 0; },
         "OutPaperCustomXYI OutPaperCustomM"},
        {"OutPaperSize", [&](OEMDEV& o, CMNDCDATA&) { paper(o, 9, 256), o.byUnitInUserDefPaper = 1; },
         "OutPaperCustomXYI OutPaperCustomI"},
        {"OutPaperSize", [&](OEMDEV& o, CMNDCDATA&) { paper(o, 9, 0x1005), o.byUnitInUserDefPaper = 0; },
         "OutPaperCustomXYI OutPaperCustomM"},
        {"OutPaperSize", [&](OEMDEV& o, CMNDCDATA&) { paper(o, 256, 357); },
         "OutPaperCustomXYI OutPaperCustomM"},
        {"PrintPositionSetting",
         [&](OEMDEV& o, CMNDCDATA& d) {
             // nPrintPosition 0, 1 and 2 give the top edge, the centre and the back edge, as long
             // as the paper's entry has a print position.
             d.Feature.fgPrintPosition = 1, paper(o, 9, 357), o.nPrintPosition = 1;
         },
         "PrnPos_Center"},
        {"PrintPositionSetting",
         [&](OEMDEV& o, CMNDCDATA& d) {
             d.Feature.fgPrintPosition = 1, paper(o, 9, 256), o.nPrintPosition = 2;
         },
         "PrnPos_BackEdge"},
        {"PrintPositionSetting",
         [&](OEMDEV& o, CMNDCDATA& d) {
             d.Feature.fgPrintPosition = 1, paper(o, 9, 357), o.nPrintPosition = 0;
         },
         "PrnPos_TopEdge"},
        {"PrintPositionSetting",
         [&](OEMDEV& o, CMNDCDATA& d) {
             // Output 357 leads to nPaperSize 70, A6, so no line is written; the next row reaches
             // A6 through nOutPaperSize although the paper itself is A4.
             d.Feature.fgPrintPosition = 1, paper(o, 70, 357), o.nPrintPosition = 1;
         },
         ""},
        {"PrintPositionSetting",
         [&](OEMDEV& o, CMNDCDATA& d) {
             d.Feature.fgPrintPosition = 1, paper(o, 9, 70), o.nPrintPosition = 1;
         },
         ""},
        {"PrintPositionSetting",
         [&](OEMDEV& o, CMNDCDATA& d) {
             d.Feature.fgPrintPosition = 0, paper(o, 9, 357), o.nPrintPosition = 1;
         },
         ""},
        {"MediaType_cb", [](OEMDEV& o, CMNDCDATA& d) { d.Feature.fgMediaTypeDetail = 0, o.nMediaType = 257; },
         "MediaPlain"},
        {"MediaType_cb", [](OEMDEV& o, CMNDCDATA& d) { d.Feature.fgMediaTypeDetail = 0, o.nMediaType = 259; },
         "MediaThick1"},
        // A media whose key the group lacks, and one the description does not list.
        {"MediaType_cb", [](OEMDEV& o, CMNDCDATA& d) { d.Feature.fgMediaTypeDetail = 0, o.nMediaType = 270; },
         ""},
        {"MediaType_cb", [](OEMDEV& o, CMNDCDATA& d) { d.Feature.fgMediaTypeDetail = 0, o.nMediaType = 2; },
         ""},
        {"MediaType_cb",
         [](OEMDEV& o, CMNDCDATA& d) {
             // The job's own media 257 would give MediaPlain. With fgMediaTypeDetail on, the entry
             // whose nValue equals the source 3 decides, and its nPaperType2 259 gives
             // MediaThick1.
             d.Feature.fgMediaTypeDetail = 1, o.nMediaType = 257, o.nDefaultSource = 3;
             o.PTInfoEach[2].nValue = 3, o.PTInfoEach[2].nPaperType2 = 259;
         },
         "MediaThick1"},
        // The automatic binding takes the feed direction of the output paper: A4 feeds with its short edge.
        {"BindingEdge",
         [&](OEMDEV& o, CMNDCDATA& d) {
             // Code 14 is the automatic binding: portrait and two-sided on A4 gives TopBinding,
             // and the landscape row below turns it to LeftBinding.
             d.Feature.fgBindingEdge = 0, o.nBinding = 14, o.nOrientation = 1, o.nDuplex = 2,
             paper(o, 9, 357);
         },
         "TopBinding"},
        {"BindingEdge",
         [&](OEMDEV& o, CMNDCDATA& d) {
             d.Feature.fgBindingEdge = 0, o.nBinding = 14, o.nOrientation = 2, o.nDuplex = 2,
             paper(o, 9, 357);
         },
         "LeftBinding"},
        // A booklet with BookletPrint on takes the feed direction whatever the stored code; off, the code.
        {"BindingEdge",
         [&](OEMDEV& o, CMNDCDATA& d) {
             d.Feature.fgBindingEdge = 0, d.Feature.fgBookletPrint = 1, o.nBinding = 16, o.nOrientation = 1;
             o.nDuplex = 3, paper(o, 9, 357);
         },
         "TopBinding"},
        {"BindingEdge",
         [&](OEMDEV& o, CMNDCDATA& d) {
             d.Feature.fgBindingEdge = 0, d.Feature.fgBookletPrint = 0, o.nBinding = 16, o.nOrientation = 1;
             o.nDuplex = 3, paper(o, 9, 357);
         },
         "RightBinding"},
    };
    RUN_CASES(cases);
}

// The staple item is the key of the description's entry of the staple mode.
TEST_F(GroupsTest, StapleWritesTheKeyOfTheDescriptionsEntry) {
    PCMNDCFINISHOPTION pStaple = cmn_->pStaple;
    ASSERT_NE(pStaple, nullptr);
    ASSERT_NE(pStaple[1].head.szKey[0], 0);
    // The first two-staple entry.
    size_t at = 1;
    // Ids 5 to 7 are the two-staple modes. The loop also stops at the empty key that ends the
    // list, and the check after it tells the two outcomes apart.
    while (pStaple[at].head.szKey[0] != 0 && (pStaple[at].head.nId < 5 || pStaple[at].head.nId > 7))
        at++;
    ASSERT_NE(pStaple[at].head.szKey[0], 0);
    // A key that fills its 32 characters would have no terminator, so strnlen bounds the length.
    std::string key(pStaple[at].head.szKey, strnlen(pStaple[at].head.szKey, 32));
    LONG id = pStaple[at].head.nId;
    // The escapes are undone in stages: the literal's four backslashes before r are two in the
    // command source, and what reaches the output is a real CR, as the expected headers show. The
    // first item is named after the description's entry, because the Staple group picks its item
    // by that key.
    ASSERT_TRUE(
        PutCommandSource(Framed("  group Staple\n    item " + key +
                                " \"\\\"@PJL COMMENT K\\\\r\\\\n\\\"\"\n"
                                "    item StapleOFF \"\\\"@PJL COMMENT OFF\\\\r\\\\n\\\"\"\n  group Finish\n"
                                "    item FinishAny2Point \"\\\"@PJL COMMENT F2\\\\r\\\\n\\\"\"\n    item "
                                "FinishNone \"\\\"@PJL COMMENT F0\\\\r\\\\n\\\"\"\n")));
    // The header is written from the loaded tables, so a new command source needs this call before
    // it takes effect.
    LoadTables();
    auto header = [&] {
        ClearOutput();
        PjlStartJob(pdev_);
        std::string out = Output();
        // A fatal check cannot be used in a function that returns a value, so a wrong start is
        // only reported; the min keeps substr from throwing when the output is shorter than the
        // expected start.
        EXPECT_EQ(out.compare(0, kJobStart.size(), kJobStart), 0) << out;
        return out.substr(std::min(out.size(), kJobStart.size()));
    };
    Oem().bStaple = 1;
    Oem().nStapleMode = static_cast<BYTE>(id);
    // One mode feeds two groups: Staple writes the item named by the entry's key, and Finish
    // writes FinishAny2Point for modes 5 to 7. Staple comes first, as in the command source.
    EXPECT_EQ(header(), id >= 5 && id <= 7 ? "@PJL COMMENT K\r\n@PJL COMMENT F2\r\n"
                                           : "@PJL COMMENT K\r\n@PJL COMMENT F0\r\n");
    // A mode that no entry holds: StapleOFF, while Finish still follows the mode. The entry of mode 6 is
    // taken out of the description's list for it.
    for (PCMNDCFINISHOPTION p = pStaple; p->head.szKey[0] != 0; ++p)
        if (p->head.nId == 6)
            p->head.nId = 106;
    Oem().nStapleMode = 6;
    // Makes sure that the renumbering to 106 has reached each entry of mode 6; one left over would
    // be found, and StapleOFF would not be written.
    bool listed = false;
    for (const CMNDCFINISHOPTION* p = pStaple; p->head.szKey[0] != 0; ++p) {
        listed = listed || p->head.nId == 6;
    }
    ASSERT_FALSE(listed);
    EXPECT_EQ(header(), "@PJL COMMENT OFF\r\n@PJL COMMENT F2\r\n");
    // A matching entry whose key the group lacks writes nothing, not even StapleOFF.
    ASSERT_TRUE(PutCommandSource(Framed("  group Staple\n    item StapleOFF \"\\\"@PJL "
                                        "COMMENT OFF\\\\r\\\\n\\\"\"\n")));
    LoadTables();
    Oem().nStapleMode = static_cast<BYTE>(id);
    EXPECT_EQ(header(), "");
    Oem().bStaple = 0;
    EXPECT_EQ(header(), "@PJL COMMENT OFF\r\n");
}

TEST_F(GroupsTest, ChapterTakesTheChapterDataOfTheJob) {
    BYTE list[82] = {};
    INTERSHEETLIST* pData = reinterpret_cast<INTERSHEETLIST*>(list);
    // What is copied to offset 1280 is the pointer itself, not the list, so the driver is given
    // the address of the local buffer.
    memcpy(reinterpret_cast<BYTE*>(&pdev_->Xl) + 1280, &pData, sizeof(pData));
    Oem().bChapterMode = 1;
    EXPECT_EQ(Lines("Chapter"), "ChapterOFF"); // no chapter pages
    EXPECT_EQ(pdev_->pChapterList, nullptr);
    memcpy(Oem().szChapterPage, u"1,3", 8);
    EXPECT_EQ(Lines("Chapter"), "ChapterON 1,3");
    // The job takes over the address as it is; the list is not copied and has to live as long as
    // the job uses it.
    EXPECT_EQ(pdev_->pChapterList, pData);
    // Cleared by hand so that the last check shows that the OFF path does not set the pointer
    // again; the chapter pages are still filled in, and only the mode is off.
    pdev_->pChapterList = nullptr;
    Oem().bChapterMode = 0;
    EXPECT_EQ(Lines("Chapter"), "ChapterOFF");
    EXPECT_EQ(pdev_->pChapterList, nullptr);
}

} // namespace
