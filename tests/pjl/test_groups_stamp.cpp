// The stamp, numbering, header/footer and copy-protect groups of the job header.
#include "groups_fixture.h"

using namespace pjltest;

namespace {

// The three setters each write both flags, so a row's result never hangs on what the flags held
// before. With this pair, bDateTime or bNumbering alone is enough to get a stamp line.
void Number(CMNDCDATA& d) {
    d.Feature.fgHeaderFooterNumber_HeaderFooter = 0;
    d.Feature.fgHeaderFooterNumber_Number = 1;
}
// With this pair bDateTime alone still gives DateStampNone. The stamp appears only once
// bHeadFooter is on as well.
void HeaderFooter(CMNDCDATA& d) {
    d.Feature.fgHeaderFooterNumber_HeaderFooter = 1;
    d.Feature.fgHeaderFooterNumber_Number = 0;
}
// With both flags clear the switches have no effect: the date stamp stays at its None item even
// with bDateTime and bHeadFooter on, and so does numbering with bNumbering on.
void Neither(CMNDCDATA& d) {
    d.Feature.fgHeaderFooterNumber_HeaderFooter = 0;
    d.Feature.fgHeaderFooterNumber_Number = 0;
}

// Each row names a group, changes the settings and gives the line the group must write. An empty
// string means that the group writes nothing, which is a different result from an explicit OFF or
// None item.
TEST_F(GroupsTest, DateTimeAndPageNumberGroups) {
    // The rows hold only if each one starts from fresh settings. The second row sets
    // nDT_PagetoPrint to 2, yet a later DateStamp row that doesn't touch the field expects
    // DateStampAllPages again.
    static const Case cases[] = {
        // The stamp family: "Number" needs only the switch, "HeaderFooter" also bHeadFooter, neither: none.
        {"DateStamp", [](OEMDEV& o, CMNDCDATA& d) { Number(d), o.DateTimePageNo.bDateTime = 1; },
         "DateStampAllPages"},
        {"DateStamp",
         [](OEMDEV& o, CMNDCDATA& d) {
             // The same field feeds two groups with different wording: the value 2 is
             // DateStampFrntCvr here and DPE_DateTime1stPageOnly in the DPE_DateTimePagetoPrint
             // row.
             Number(d), o.DateTimePageNo.bDateTime = 1, o.DateTimePageNo.nDT_PagetoPrint = 2;
         },
         "DateStampFrntCvr"},
        {"DateStamp", [](OEMDEV& o, CMNDCDATA& d) { HeaderFooter(d), o.DateTimePageNo.bDateTime = 1; },
         "DateStampNone"},
        {"DateStamp",
         [](OEMDEV& o, CMNDCDATA& d) { HeaderFooter(d), o.DateTimePageNo.bDateTime = 1, o.bHeadFooter = 1; },
         "DateStampAllPages"},
        {"DateStamp",
         [](OEMDEV& o, CMNDCDATA& d) { Neither(d), o.DateTimePageNo.bDateTime = 1, o.bHeadFooter = 1; },
         "DateStampNone"},
        {"Numbering", [](OEMDEV& o, CMNDCDATA& d) { Number(d), o.bNumbering = 1; }, "NumberingAllPages"},
        {"Numbering", [](OEMDEV& o, CMNDCDATA& d) { Number(d), o.bNumbering = 1, o.nNumberingMode = 1; },
         "NumberingFrntCvr"},
        {"Numbering", [](OEMDEV& o, CMNDCDATA& d) { Number(d), o.bNumbering = 1, o.nNumberingType = 2; },
         "WatermarkNumber"},
        {"Numbering", [](OEMDEV& o, CMNDCDATA& d) { HeaderFooter(d), o.bNumbering = 1; }, "NumberingNone"},
        {"Numbering", [](OEMDEV& o, CMNDCDATA& d) { Neither(d), o.bNumbering = 1; }, "NumberingNone"},
        {"DPE_DateTime", [](OEMDEV& o, CMNDCDATA&) { o.DateTimePageNo.bDateTime = 0; }, "DPE_DateTimeOFF"},
        {"DPE_DateTimeDate", [](OEMDEV& o, CMNDCDATA&) { o.DateTimePageNo.bDateTime = 0; }, ""},
        {"DPE_DateTimeTime", [](OEMDEV& o, CMNDCDATA&) { o.DateTimePageNo.bDateTime = 1; },
         "DPE_DateTimeTime"},
        {"DPE_DateTimePagetoPrint",
         [](OEMDEV& o, CMNDCDATA&) { o.DateTimePageNo.bDateTime = 1, o.DateTimePageNo.nDT_PagetoPrint = 2; },
         "DPE_DateTime1stPageOnly"},
        {"DPE_DateTimePosition",
         [](OEMDEV& o, CMNDCDATA&) { o.DateTimePageNo.bDateTime = 1, o.DateTimePageNo.nDT_Position = 1; },
         "DPE_DateTimeTopLeft"},
        {"DPE_DateTimePosition",
         [](OEMDEV& o, CMNDCDATA&) { o.DateTimePageNo.bDateTime = 1, o.DateTimePageNo.nDT_Position = 10; },
         "DPE_DateTimeTopLeft"},
        {"DPE_DateTimePosition",
         [](OEMDEV& o, CMNDCDATA&) { o.DateTimePageNo.bDateTime = 1, o.DateTimePageNo.nDT_Position = 9; },
         "DPE_DateTimeBottomRight"},
        {"DPE_DateTimePosition",
         [](OEMDEV& o, CMNDCDATA&) { o.DateTimePageNo.bDateTime = 0, o.DateTimePageNo.nDT_Position = 9; },
         ""},
        {"DPE_DateTimeColor",
         [](OEMDEV& o, CMNDCDATA&) { o.DateTimePageNo.bDateTime = 1, o.DateTimePageNo.nDT_Color = 8; },
         "DPE_DateTimeBlack"},
        {"DPE_DateTimeColor",
         [](OEMDEV& o, CMNDCDATA&) { o.DateTimePageNo.bDateTime = 1, o.DateTimePageNo.nDT_Color = 7; },
         "DPE_DateTimeCyan"},
        // Dialog types: an absent key counts as type 1.
        {"DPE_PageNumber",
         [](OEMDEV& o, CMNDCDATA& d) { d.Feature.nDateTimePage_DlgType = 0, o.DateTimePageNo.bPageNo = 0; },
         "DPE_PageNumberOFF"},
        {"DPE_PageNumSkipPages",
         [](OEMDEV& o, CMNDCDATA& d) { d.Feature.nDateTimePage_DlgType = 0, o.DateTimePageNo.bPageNo = 1; },
         ""},
        {"DPE_Numbering",
         [](OEMDEV& o, CMNDCDATA& d) {
             // Dialog type 0 has no numbering group: the switch is on and still no line comes out.
             // Type 4 does have one, as its rows below show with the switch both off and on.
             d.Feature.nDateTimePage_DlgType = 0, o.DateTimePageNo.bNumberingPRN = 1;
         },
         ""},
        {"DPE_PageNumber",
         [](OEMDEV& o, CMNDCDATA& d) { d.Feature.nDateTimePage_DlgType = 2, o.DateTimePageNo.bPageNo = 1; },
         ""},
        {"DPE_PageNumSkipPages",
         [](OEMDEV& o, CMNDCDATA& d) {
             // Type 2 moves the cover choice to another group. DPE_PageNumber stays silent for it,
             // and DPE_PageNumSkipPages carries the value instead, the reverse of type 0.
             d.Feature.nDateTimePage_DlgType = 2, o.DateTimePageNo.bPageNo = 1,
             o.DateTimePageNo.nPN_PrintCover = 2;
         },
         "DPE_PageNumSkip1stLast"},
        {"DPE_PageNumber",
         [](OEMDEV& o, CMNDCDATA& d) { d.Feature.nDateTimePage_DlgType = 4, o.DateTimePageNo.bPageNo = 1; },
         "DPE_PageNumPrintNotCover"},
        {"DPE_PageNumber",
         [](OEMDEV& o, CMNDCDATA& d) {
             // nPN_PrintCover takes effect here together with bPN_PrintCoverCK. The type 4 row
             // above leaves both alone and gets DPE_PageNumPrintNotCover.
             d.Feature.nDateTimePage_DlgType = 1, o.DateTimePageNo.bPageNo = 1,
             o.DateTimePageNo.bPN_PrintCoverCK = 1;
             o.DateTimePageNo.nPN_PrintCover = 2;
         },
         "DPE_PageNumPrintBCover"},
        {"DPE_Numbering",
         [](OEMDEV& o, CMNDCDATA& d) {
             // With a dialog type that has numbering, a cleared switch is written as an explicit
             // OFF item and not left out.
             d.Feature.nDateTimePage_DlgType = 4, o.DateTimePageNo.bNumberingPRN = 0;
         },
         "DPE_NumberingOFF"},
        {"DPE_NumberingTextSize",
         [](OEMDEV& o, CMNDCDATA& d) {
             d.Feature.nDateTimePage_DlgType = 4, o.DateTimePageNo.bNumberingPRN = 1,
             o.DateTimePageNo.nNM_TextSizePRN = 2;
         },
         "DPE_NumberingTextSizeS"},
        {"DPE_PageNumPosition",
         [](OEMDEV& o, CMNDCDATA&) { o.DateTimePageNo.bPageNo = 1, o.DateTimePageNo.nPN_PrintNumPos = 5; },
         "DPE_PageNumCenter"},
        {"DPE_PageNumColor",
         [](OEMDEV& o, CMNDCDATA&) { o.DateTimePageNo.bPageNo = 1, o.DateTimePageNo.nPN_PrintNumColor = 2; },
         "DPE_PageNumRed"},
        {"DPE_PN_PageNumFormat",
         [](OEMDEV& o, CMNDCDATA& d) { d.Feature.nPageNumberType = 1, o.DateTimePageNo.bPageNo = 1; }, ""},
        {"DPE_PN_PageNumFormat",
         [](OEMDEV& o, CMNDCDATA& d) {
             // Format 3 gives the -n- item. The next row leaves the format at its starting value
             // and gets Pn, while nPageNumberType 1 in the row before writes no format line at
             // all.
             d.Feature.nPageNumberType = 2, o.DateTimePageNo.bPageNo = 1,
             o.DateTimePageNo.bPN_PageNumFormat = 3;
         },
         "DPE_PN_PageNum_-n-"},
        {"DPE_PN_PageNumFormat",
         [](OEMDEV& o, CMNDCDATA& d) { d.Feature.nPageNumberType = 2, o.DateTimePageNo.bPageNo = 1; },
         "DPE_PN_PageNum_Pn"},
        {"DPE_PN_ChapterNum",
         [](OEMDEV& o, CMNDCDATA& d) { d.Feature.nPageNumberType = 2, o.DateTimePageNo.bPageNo = 1; },
         "DPE_PN_ChapterNum"},
        {"PageStamp",
         [](OEMDEV& o, CMNDCDATA&) { o.bHeadFooter = 1, o.bPageStamp = 1, o.nPageStampMode = 2; },
         "PageStampNoCvr"},
        {"PageStamp", [](OEMDEV& o, CMNDCDATA&) { o.bHeadFooter = 0, o.bPageStamp = 1; }, ""},
    };
    RUN_CASES(cases);
}

// The settings build up through three stages here and are not reset between them, so the order of
// the assignments is part of the test.
TEST_F(GroupsTest, HeaderFooterGroups) {
    // The order of this array is the order of the items in the expected strings.
    // HFE_SelectDevSetting is listed although it writes nothing in any of the three stages.
    const char* groups[] = {"HeaderFooter",      "HFE_SelectDevSetting", "HFE_HeadDistNum",
                            "HFE_HeadStartNum",  "HFE_FootDistNum",      "HFE_FootStartNum",
                            "HFE_PagetoPrint",   "HFE_TextColor",        "HFE_HeaderPosition",
                            "HFE_FooterPosition"};
    auto all = [&] { return LinesOf(groups); };
    // Header and colour are set before the main switch to show that bHeadFooter gates them: only
    // HeaderFooterOFF comes out.
    Oem().bHFE_PrintHeader = 1;
    Oem().nHFE_TextColor = 4;
    EXPECT_EQ(all(), "HeaderFooterOFF");
    Oem().bHeadFooter = 1;
    // Only the header is on, so the footer reports FootDistNumOFF and has no start number line.
    // Both positions are still written, with Left as the result for untouched fields.
    EXPECT_EQ(all(), "HeaderFooterON HFE_HeadDistNumFixed HFE_HeadStartNum HFE_FootDistNumOFF "
                     "HFE_PagetoPrintAllPages HFE_TextColorBlue HFE_HeaderLeft HFE_FooterLeft");
    // One digit switch changes both sides: the header goes from Fixed to NumOnly, and the footer,
    // now on, is NumOnly too.
    Oem().bHFE_Digit = 1;
    Oem().bHFE_PrintFooter = 1;
    Oem().nHFE_PagetoPrint = 1;
    Oem().nHFE_TextColor = 0;
    Oem().nHFE_HeaderPos = 3;
    Oem().nHFE_FooterPos = 2;
    EXPECT_EQ(
        all(),
        "HeaderFooterON HFE_HeadDistNumNumOnly HFE_HeadStartNum HFE_FootDistNumNumOnly HFE_FootStartNum "
        "HFE_PagetoPrintFirstPage HFE_TextColorBlack HFE_HeaderRight HFE_FooterCenter");
}

// bCopyProtect alone is not enough for CopyProtectON. A stamp switch must be on with it, and the
// test tries bTimeDate first and bJobNumber later.
TEST_F(GroupsTest, CopyProtectNeedsAStampSwitch) {
    const char* groups[] = {"CopyProtect",    "CPE_CompositeMethod", "CP_Pattern",   "CP_PatternIndex",
                            "CP_DateTime",    "StartNumber",         "CP_StampText", "CPE_CP_Pattern",
                            "CopyProtect_op", "CSE_Password"};
    auto all = [&] { return LinesOf(groups); };
    Oem().bCopyProtect = 1;
    // The pattern and index lines keep all eight positions even when nothing is stamped, with OFF
    // and 0 as fillers.
    EXPECT_EQ(all(),
              "CopyProtectOFF CP_PatternON OFF,OFF,OFF,OFF,OFF,OFF,OFF,OFF CP_PatternIndex 0,0,0,0,0,0,0,0 "
              "CP_DateTimeOFF CP_StampTextOFF");
    Oem().bTimeDate = 1;
    // Operation 2 asks for a password, so it brings the CSE_Password line along. Operation 9 below
    // gives CP_CopyGuard without one.
    Oem().nCSE_CopyProtectOp = 2;
    EXPECT_EQ(all(),
              "CopyProtectON CP_PatternON DATE,OFF,OFF,OFF,OFF,OFF,OFF,OFF CP_PatternIndex 0,0,0,0,0,0,0,0 "
              "CP_DateTimeON CP_StampTextON CP_PasswordCopy CSE_Password");
    Oem().bTimeDate = 0;
    // The job number replaces the date as the only stamp switch. The operation line is still
    // written, while CP_DateTime goes back to OFF.
    Oem().bJobNumber = 1;
    Oem().nCSE_CopyProtectOp = 9;
    EXPECT_EQ(Lines("CopyProtect_op") + "|" + Lines("CP_DateTime") + "|" + Lines("CSE_Password"),
              "CP_CopyGuard|CP_DateTimeOFF|");
    // bJobNumber is still on here, so this shows the other half of the condition: without
    // bCopyProtect no operation line is written.
    Oem().bCopyProtect = 0;
    EXPECT_EQ(Lines("CopyProtect") + "|" + Lines("CopyProtect_op"), "CopyProtectOFF|");
}

} // namespace
