// The stamp, numbering, header/footer and copy-protect groups of the job header.
#include <cstdio>

#include "pjl/pjlgroups.h"
#include "render/rdpdev.h"

namespace {

using G = PJLGROUPCTX;

// Chooses, for a named command group, which item goes into the header, judging by the device
// options in g.pOem and the feature description in g.pCmn. PjlStampGroupRules pairs group names
// with small rules; a rule tests shared conditions such as StampFamilyOn or CopyProtectOn, picks
// an item name and passes it through Write to PjlWriteGroupItem. The rules keep no state and see g
// as const, so none depends on another having run. A setting that is off gives an explicit OFF or
// None item in some groups and no line at all in others.
VOID Write(const G& g, LPCSTR pszItem) {
    PjlWriteGroupItem(g, pszItem);
}

// The order is the mapping: the codes run row by row through a 3 x 3 grid, so 1 is TopLeft, 5 is
// Center and 9 is BottomRight. Moving an entry changes what existing settings print.
const LPCSTR kPositions[] = {"TopLeft", "Top",        "TopRight", "Left",       "Center",
                             "Right",   "BottomLeft", "Bottom",   "BottomRight"};
// Indexed by colour code less one, so 3 gives Green. Black stands first because it also serves
// codes out of range.
const LPCSTR kColours[] = {"Black", "Red", "Green", "Blue", "Yellow", "Magenta", "Cyan"};

// The item pszPrefix followed by the name of a grid position (1 .. 9) or colour (1 .. 7); other codes take
// the first name.
template <SIZE_T N> VOID WriteNamed(const G& g, LPCSTR pszPrefix, LONG n, const LPCSTR (&apsz)[N]) {
    // The longest name built here, DPE_DateTimeBottomRight, has 23 characters; snprintf would cut
    // a longer one rather than overrun the buffer.
    CHAR szItem[64];
    // N comes from the array passed in, so the range check follows the table. With kPositions, 4
    // gives apsz[3] and "DPE_DateTimeLeft", while 0 and 10 both give "DPE_DateTimeTopLeft".
    snprintf(szItem, sizeof(szItem), "%s%s", pszPrefix,
             n >= 1 && n <= static_cast<LONG>(N) ? apsz[n - 1] : apsz[0]);
    Write(g, szItem);
}

// Dialog types that the description leaves out count as 1.
INT DialogType(INT n) {
    return n != 0 ? n : 1;
}

// The type decides which page-number rules speak: 1 and 4 allow DPE_PageNumber, 2 allows
// DPE_PageNumSkipPages, and 4 also allows the two DPE_Numbering groups.
INT DateTimeDialog(const G& g) {
    return DialogType(g.pCmn->Feature.nDateTimePage_DlgType);
}

// The DPE_PN_ rules need type 2, so a description that leaves the type out keeps them silent.
INT PageNumberType(const G& g) {
    return DialogType(g.pCmn->Feature.nPageNumberType);
}

// Where the description has the header/footer form of the feature, the job's bHeadFooter switch
// decides and the Number feature is not looked at. Otherwise the Number feature alone turns the
// family on, whatever the job says.
BOOL StampFamilyOn(const G& g) {
    if (g.pCmn->Feature.fgHeaderFooterNumber_HeaderFooter != 0) {
        return g.pOem->bHeadFooter != 0;
    }
    return g.pCmn->Feature.fgHeaderFooterNumber_Number != 0;
}

// The main switch is not enough: at least one element to print (stamp, date, serial, distribution
// or job number) must be chosen too, or copy protection counts as off in the rules that ask here.
BOOL CopyProtectOn(const G& g) {
    const OEMDEV& o = *g.pOem;
    return o.bCopyProtect != 0 && (o.bStamp != 0 || o.bTimeDate != 0 || o.bSerialNo != 0 ||
                                   o.bDistributionNumber != 0 || o.bJobNumber != 0);
}

BOOL DateTimeOn(const G& g) {
    return g.pOem->DateTimePageNo.bDateTime != 0;
}

BOOL PageNoOn(const G& g) {
    return g.pOem->DateTimePageNo.bPageNo != 0;
}

// A header/footer group: nothing unless the header and footer are on.
VOID WhenHeadFooter(const G& g, LPCSTR pszItem) {
    if (g.pOem->bHeadFooter != 0) {
        Write(g, pszItem);
    }
}

} // namespace

// The lambdas capture nothing, so a rule can work only from the context it is given. Groups with
// an empty body are known but write no line, and the closing pair of nulls marks the end of the
// table.
const PJLGROUPRULE PjlStampGroupRules[] = {
    {"DateStamp",
     [](const G& g) {
         if (StampFamilyOn(g) && DateTimeOn(g)) {
             // Page code 2 means the front cover and any other code all pages.
             // DPE_DateTimePagetoPrint reads the same field the same way, so the two must be
             // changed together.
             Write(g, g.pOem->DateTimePageNo.nDT_PagetoPrint == 2 ? "DateStampFrntCvr" : "DateStampAllPages");
         } else {
             Write(g, "DateStampNone");
         }
     }},
    {"DPE_DateTime", [](const G& g) { Write(g, DateTimeOn(g) ? "DPE_DateTimeON" : "DPE_DateTimeOFF"); }},
    {"DPE_DateTimeDate",
     [](const G& g) {
         if (DateTimeOn(g)) {
             Write(g, "DPE_DateTimeDate");
         }
     }},
    {"DPE_DateTimeTime",
     [](const G& g) {
         if (DateTimeOn(g)) {
             Write(g, "DPE_DateTimeTime");
         }
     }},
    {"DPE_DateTimePagetoPrint",
     [](const G& g) {
         if (DateTimeOn(g)) {
             Write(g, g.pOem->DateTimePageNo.nDT_PagetoPrint == 2 ? "DPE_DateTime1stPageOnly"
                                                                  : "DPE_DateTimeAllPages");
         }
     }},
    {"DPE_DateTimePosition",
     [](const G& g) {
         if (DateTimeOn(g)) {
             // Position and colour share the prefix and differ by table: code 2 gives
             // DPE_DateTimeTop here and DPE_DateTimeRed in the colour group.
             WriteNamed(g, "DPE_DateTime", g.pOem->DateTimePageNo.nDT_Position, kPositions);
         }
     }},
    {"DPE_DateTimeColor",
     [](const G& g) {
         if (DateTimeOn(g)) {
             WriteNamed(g, "DPE_DateTime", g.pOem->DateTimePageNo.nDT_Color, kColours);
         }
     }},
    {"DPE_PageNumSkipPages",
     [](const G& g) {
         if (DateTimeDialog(g) == 2 && PageNoOn(g)) {
             SHORT n = g.pOem->DateTimePageNo.nPN_PrintCover;
             Write(g, n == 1   ? "DPE_PageNumSkip1st"
                      : n == 2 ? "DPE_PageNumSkip1stLast"
                               : "DPE_PageNumSkipNoPages");
         }
     }},
    {"DPE_PageNumber",
     [](const G& g) {
         INT nType = DateTimeDialog(g);
         // Dialog types other than 1 and 4 write nothing here, not even the OFF item.
         if (nType != 1 && nType != 4) {
             return;
         }
         if (!PageNoOn(g)) {
             Write(g, "DPE_PageNumberOFF");
         } else if (g.pOem->DateTimePageNo.bPN_PrintCoverCK == 0) {
             // The cover check box is tested before nPN_PrintCover, so with the box clear the
             // cover choice has no effect.
             Write(g, "DPE_PageNumPrintNotCover");
         } else {
             Write(g, g.pOem->DateTimePageNo.nPN_PrintCover == 2 ? "DPE_PageNumPrintBCover"
                                                                 : "DPE_PageNumPrintFBCover");
         }
     }},
    {"DPE_PageNumPosition",
     [](const G& g) {
         if (PageNoOn(g)) {
             WriteNamed(g, "DPE_PageNum", g.pOem->DateTimePageNo.nPN_PrintNumPos, kPositions);
         }
     }},
    {"DPE_PageNumColor",
     [](const G& g) {
         if (PageNoOn(g)) {
             WriteNamed(g, "DPE_PageNum", g.pOem->DateTimePageNo.nPN_PrintNumColor, kColours);
         }
     }},
    {"DPE_PN_PageNumFormat",
     [](const G& g) {
         static const LPCSTR kFormats[] = {"DPE_PN_PageNum_n_n", "DPE_PN_PageNum_n", "DPE_PN_PageNum_-n-",
                                           "DPE_PN_PageNum_n-n"};
         if (PageNumberType(g) == 2 && PageNoOn(g)) {
             BYTE n = g.pOem->DateTimePageNo.bPN_PageNumFormat;
             // Formats 1 to 4 index the table, so 3 gives "-n-"; 0 and anything above 4 fall back
             // to the Pn form.
             Write(g, n >= 1 && n <= 4 ? kFormats[n - 1] : "DPE_PN_PageNum_Pn");
         }
     }},
    {"DPE_PN_ChapterNum",
     [](const G& g) {
         if (PageNumberType(g) == 2 && PageNoOn(g)) {
             Write(g, "DPE_PN_ChapterNum");
         }
     }},
    {"DPE_Numbering",
     [](const G& g) {
         if (DateTimeDialog(g) == 4) {
             Write(g, g.pOem->DateTimePageNo.bNumberingPRN != 0 ? "DPE_NumberingON" : "DPE_NumberingOFF");
         }
     }},
    {"DPE_NumberingTextSize",
     [](const G& g) {
         if (DateTimeDialog(g) == 4 && g.pOem->DateTimePageNo.bNumberingPRN != 0) {
             // Sizes other than 1 and 2, zero included, come out as L.
             SHORT n = g.pOem->DateTimePageNo.nNM_TextSizePRN;
             Write(g, n == 1   ? "DPE_NumberingTextSizeN"
                      : n == 2 ? "DPE_NumberingTextSizeS"
                               : "DPE_NumberingTextSizeL");
         }
     }},
    {"Numbering",
     [](const G& g) {
         if (!StampFamilyOn(g) || g.pOem->bNumbering == 0) {
             Write(g, "NumberingNone");
         } else if (g.pOem->nNumberingType != 0) {
             // A nonzero numbering type wins over the mode: mode 1 with such a type still writes
             // WatermarkNumber.
             Write(g, "WatermarkNumber");
         } else {
             Write(g, g.pOem->nNumberingMode == 1 ? "NumberingFrntCvr" : "NumberingAllPages");
         }
     }},
    {"PageStamp",
     [](const G& g) {
         if (g.pOem->bHeadFooter != 0 && g.pOem->bPageStamp != 0) {
             BYTE n = g.pOem->nPageStampMode;
             Write(g, n == 1 ? "PageStampNoFrntCvr" : n == 2 ? "PageStampNoCvr" : "PageStampAllPages");
         }
     }},
    {"HeaderFooter",
     [](const G& g) { Write(g, g.pOem->bHeadFooter != 0 ? "HeaderFooterON" : "HeaderFooterOFF"); }},
    {"HFE_HeadDistNum",
     [](const G& g) {
         // The OFF item is chosen before bHFE_Digit is looked at. WhenHeadFooter then drops the
         // chosen item if header and footer are off as a whole.
         WhenHeadFooter(g, g.pOem->bHFE_PrintHeader == 0 ? "HFE_HeadDistNumOFF"
                           : g.pOem->bHFE_Digit != 0     ? "HFE_HeadDistNumNumOnly"
                                                         : "HFE_HeadDistNumFixed");
     }},
    {"HFE_HeadStartNum",
     [](const G& g) {
         if (g.pOem->bHFE_PrintHeader != 0) {
             WhenHeadFooter(g, "HFE_HeadStartNum");
         }
     }},
    {"HFE_FootDistNum",
     [](const G& g) {
         WhenHeadFooter(g, g.pOem->bHFE_PrintFooter == 0 ? "HFE_FootDistNumOFF"
                           : g.pOem->bHFE_Digit != 0     ? "HFE_FootDistNumNumOnly"
                                                         : "HFE_FootDistNumFixed");
     }},
    {"HFE_FootStartNum",
     [](const G& g) {
         if (g.pOem->bHFE_PrintFooter != 0) {
             WhenHeadFooter(g, "HFE_FootStartNum");
         }
     }},
    {"HFE_PagetoPrint",
     [](const G& g) {
         WhenHeadFooter(g, g.pOem->nHFE_PagetoPrint == 1 ? "HFE_PagetoPrintFirstPage"
                                                         : "HFE_PagetoPrintAllPages");
     }},
    {"HFE_TextColor",
     [](const G& g) {
         if (g.pOem->bHeadFooter != 0) {
             // Tests the switch itself because WhenHeadFooter takes a finished item name, whereas
             // WriteNamed has to build one.
             WriteNamed(g, "HFE_TextColor", g.pOem->nHFE_TextColor, kColours);
         }
     }},
    {"HFE_HeaderPosition",
     [](const G& g) {
         BYTE n = g.pOem->nHFE_HeaderPos;
         WhenHeadFooter(g, n == 2 ? "HFE_HeaderCenter" : n == 3 ? "HFE_HeaderRight" : "HFE_HeaderLeft");
     }},
    {"HFE_FooterPosition",
     [](const G& g) {
         BYTE n = g.pOem->nHFE_FooterPos;
         WhenHeadFooter(g, n == 2 ? "HFE_FooterCenter" : n == 3 ? "HFE_FooterRight" : "HFE_FooterLeft");
     }},
    {"HFE_SelectDevSetting", [](const G&) {}},
    {"CopyProtect", [](const G& g) { Write(g, CopyProtectOn(g) ? "CopyProtectON" : "CopyProtectOFF"); }},
    {"CP_Pattern", [](const G& g) { Write(g, "CP_PatternON"); }},
    {"CP_PatternIndex", [](const G& g) { Write(g, "CP_PatternIndex"); }},
    {"CP_DateTime",
     [](const G& g) {
         // Needs the full CopyProtectOn test, so a date choice left set while bCopyProtect is off
         // still gives OFF.
         Write(g, CopyProtectOn(g) && g.pOem->bTimeDate != 0 ? "CP_DateTimeON" : "CP_DateTimeOFF");
     }},
    {"CP_StampText", [](const G& g) { Write(g, CopyProtectOn(g) ? "CP_StampTextON" : "CP_StampTextOFF"); }},
    {"CopyProtect_op",
     [](const G& g) {
         if (CopyProtectOn(g)) {
             // Codes other than 2, 3 and 4 select CP_CopyGuard.
             BYTE n = g.pOem->nCSE_CopyProtectOp;
             Write(g, n == 2   ? "CP_PasswordCopy"
                      : n == 3 ? "CP_CopyProtect"
                      : n == 4 ? "CP_RepeatableStamp"
                               : "CP_CopyGuard");
         }
     }},
    {"CSE_Password",
     [](const G& g) {
         // Code 2 is the one for which CopyProtect_op writes CP_PasswordCopy, so the password line
         // appears only with that method.
         if (CopyProtectOn(g) && g.pOem->nCSE_CopyProtectOp == 2) {
             Write(g, "CSE_Password");
         }
     }},
    {"CPE_CompositeMethod", [](const G&) {}},
    {"StartNumber", [](const G&) {}},
    {"CPE_CP_Pattern", [](const G&) {}},
    {nullptr, nullptr},
};
