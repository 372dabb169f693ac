// The paper, layout and finishing groups of the job header.
#include <cstring>

#include "pjl/pjlgroups.h"
#include "render/jobsettings.h"
#include "render/rdpdev.h"

namespace {

using G = PJLGROUPCTX;

// Paper source code for automatic selection. It turns tray chaining on and makes the pre-punched
// rule read the automatic entry instead of a tray's.
constexpr SHORT kAutoSource = 7;

// Has internal linkage, so it is separate from the function of the same name in the output rules
// and records no lost lines.
VOID Write(const G& g, LPCSTR pszItem) {
    PjlWriteGroupItem(g, pszItem);
}

LPCSTR OnOff(BYTE b, LPCSTR pszOn, LPCSTR pszOff) {
    return b != 0 ? pszOn : pszOff;
}

// The item of a value code from a table of names starting at code 1; other codes give pszOther.
template <SIZE_T N> LPCSTR ByCode(LONG n, const LPCSTR (&apsz)[N], LPCSTR pszOther) {
    // N is deduced from the table, so adding a name widens the accepted range by itself. With five
    // names, code 1 gives the first, 5 the last, and 0 or 6 give pszOther.
    return n >= 1 && n <= static_cast<LONG>(N) ? apsz[n - 1] : pszOther;
}

// Both booklet codes are treated alike throughout this file.
BOOL IsBooklet(const G& g) {
    return g.pOem->nDuplex == 3 || g.pOem->nDuplex == 4;
}

// Decides who makes the booklet. When set, the printer is told plain duplex and the layout line
// does not mention the booklet; when clear, WriteDuplex writes OFF and WriteLayout asks the
// printer for the booklet.
BOOL DriverBooklet(const G& g) {
    return g.pCmn->Feature.fgBookletPrint != 0;
}

// User and custom sizes write the custom-size items, in the unit of the user size; others the paper's item.
VOID WriteOutPaperSize(const G& g) {
    SHORT nId = 0;
    // Only the paper id is wanted, so the other outputs are null.
    RdGetPaperInfo(g.pCmn, g.pOem, nullptr, &nId, nullptr, nullptr);
    if (RdIsUserPaperId(nId)) {
        Write(g, "OutPaperCustomXYI");
        Write(g, g.pOem->byUnitInUserDefPaper != 0 ? "OutPaperCustomI" : "OutPaperCustomM");
    } else {
        Write(g, "OutPaperSize");
    }
}

VOID WritePrintPosition(const G& g) {
    // Both the description and the job's paper sizes must allow a print position; otherwise no
    // line is written, rather than a default one.
    if (g.pCmn->Feature.fgPrintPosition == 0 ||
        !RdPaperAllowsPrintPosition(g.pCmn, g.pOem->nPaperSize, g.pOem->nOutPaperSize)) {
        return;
    }
    BYTE n = g.pOem->nPrintPosition;
    // Codes other than 1 and 2 mean the top edge.
    Write(g, n == 1 ? "PrnPos_Center" : n == 2 ? "PrnPos_BackEdge" : "PrnPos_TopEdge");
}

// The key of the description's media entry of the job's paper source names the item.
VOID WriteSourceMediaType(const G& g) {
    SHORT nIndex = 0;
    // The index is used only when the lookup succeeds; on failure no media line is written.
    if (RdGetSourcePaperType(g.pCmn, g.pOem, &nIndex)) {
        const CMNDCITEMHEAD& head = g.pCmn->pMediaType[nIndex].head;
        // One byte longer than the key and zeroed, so a key that fills its field is still
        // terminated.
        CHAR szKey[sizeof(head.szKey) + 1] = {};
        memcpy(szKey, head.szKey, sizeof(head.szKey));
        Write(g, szKey);
    }
}

VOID WriteMediaPrepunched(const G& g) {
    if (g.pCmn->Feature.fgMediaTypeDetail == 0) {
        return;
    }
    SHORT nSource = g.pOem->nDefaultSource;
    BOOL bPunched = FALSE;
    // The automatic source has its own paper record; a fixed source is looked up by value among
    // the trays.
    if (nSource == kAutoSource) {
        bPunched = g.pOem->PTInfoAuto.nPaperPrePunched != 0;
    } else {
        // The first tray with the job's source code decides. If none matches, bPunched keeps its
        // initial FALSE and "Punch_OFF" is written.
        for (UINT i = 0; i < OEMDEV_TRAY_COUNT; ++i) {
            if (g.pOem->PTInfoEach[i].nValue == nSource) {
                bPunched = g.pOem->PTInfoEach[i].nPaperPrePunched != 0;
                break;
            }
        }
    }
    Write(g, bPunched ? "Punch_ON" : "Punch_OFF");
}

VOID WriteNup(const G& g) {
    static const LPCSTR kItems[] = {"2up", "4up", "6up", "9up", "16up"};
    if (g.pOem->bNup != 0) {
        // The code is a position in the table, not a page count: 4 gives "9up" and 5 gives "16up".
        // The null fallback makes an unknown code write nothing.
        LPCSTR psz = ByCode(g.pOem->nNup, kItems, nullptr);
        if (psz != nullptr) {
            Write(g, psz);
        }
    }
}

VOID WriteBindingEdge(const G& g) {
    if (g.pCmn->Feature.fgBindingEdge != 0) {
        static const LPCSTR kItems[] = {"LongEdgeRight",  "LongEdgeTop",  "LongEdgeBottom", "ShortEdgeLeft",
                                        "ShortEdgeRight", "ShortEdgeTop", "ShortEdgeBottom"};
        // With the description's flag set, all eight edges are available. Codes 1 to 7 index the
        // table, and 0 or anything beyond gives "LongEdgeLeft".
        Write(g, ByCode(g.pOem->nBinding, kItems, "LongEdgeLeft"));
        return;
    }
    // Otherwise only three sides exist. For a booklet that the driver makes, the second argument
    // has any binding code resolved by the feed direction, not just the automatic one.
    LONG nCode = PjlBindingCode(g.pdev, DriverBooklet(g) && IsBooklet(g));
    // 16 is right and 17 is top; any other resolved code binds on the left.
    Write(g, nCode == 16 ? "RightBinding" : nCode == 17 ? "TopBinding" : "LeftBinding");
}

VOID WriteDuplex(const G& g) {
    if (g.pOem->nDuplex == 1) {
        Write(g, "DuplexOFF");
    } else if (IsBooklet(g)) {
        // Has to agree with WriteLayout: duplex is off exactly when the printer gets the booklet
        // layout or a repeat layout replaces it.
        Write(g, DriverBooklet(g) ? "DuplexON" : "DuplexOFF");
    } else {
        Write(g, "DuplexON");
    }
}

VOID WriteLayout(const G& g) {
    static const LPCSTR kItems[] = {"LayoutRpt2in1", "TwoRepeatR_L", "TwoRepeatR_R", "TwoRepeatR_U",
                                    "TwoRepeatR_D"};
    // The layout switch wins over a booklet: with both set, the repeat or 2-in-1 item is written
    // and "LayoutBooklet4in1" is not.
    if (g.pOem->bLayout != 0) {
        Write(g, ByCode(g.pOem->nLayoutMode, kItems, "LayoutNormal2in1"));
    } else if (IsBooklet(g) && !DriverBooklet(g)) {
        Write(g, "LayoutBooklet4in1");
    } else {
        Write(g, g.pOem->bMusenToji != 0 ? "LayoutAdhesive" : "LayoutNormal");
    }
}

VOID WriteChapter(const G& g) {
    // The switch alone is not enough; with an empty page list the chapter line is OFF.
    if (g.pOem->bChapterMode != 0 && g.pOem->szChapterPage[0] != 0) {
        // The device gets the same list that the PCL XL state holds, not a copy. It is null when
        // the UI core sent none.
        g.pdev->pChapterList = PjlGetXlChapterData(g.pdev);
        Write(g, "ChapterON");
    } else {
        Write(g, "ChapterOFF");
    }
}

VOID WriteStaple(const G& g) {
    if (g.pOem->bStaple != 0) {
        // The description's list ends at an empty key. The entry whose id equals the job's staple
        // mode supplies the item name.
        for (const CMNDCFINISHOPTION* p = g.pCmn->pStaple; p != nullptr && p->head.szKey[0] != 0; ++p) {
            if (p->head.nId == g.pOem->nStapleMode) {
                CHAR szKey[CMNDC_KEY_CHARS + 1] = {};
                memcpy(szKey, p->head.szKey, CMNDC_KEY_CHARS);
                Write(g, szKey);
                return;
            }
        }
    }
    // Reached both when stapling is off and when the description has no entry for the mode.
    Write(g, "StapleOFF");
}

VOID WriteFinish(const G& g) {
    // Without stapling, the centre staple and fold switch alone decides, and nStapleMode is not
    // read.
    if (g.pOem->bStaple == 0) {
        Write(g, g.pOem->bCenterStapleFold != 0 ? "CenterStaple" : "FinishNone");
        return;
    }
    // Several positions share an item: modes 5, 6 and 7 all give the two-point one, and mode 8
    // gives the same item as the centre staple switch. An unknown mode counts as no finishing.
    switch (g.pOem->nStapleMode) {
    case 3:
        Write(g, "FinishLeft1Point");
        break;
    case 4:
        Write(g, "FinishRight1Point");
        break;
    case 5:
    case 6:
    case 7:
        Write(g, "FinishAny2Point");
        break;
    case 8:
        Write(g, "CenterStaple");
        break;
    default:
        Write(g, "FinishNone");
        break;
    }
}

VOID WriteHolePunch(const G& g) {
    LPCSTR psz = "HolePunchOFF";
    if (g.pOem->bPunch != 0) {
        // Codes 1 to 3 stand for two, three and four holes, followed by three more codes for each:
        // 4 to 6, 7 to 9 and 10 to 12. Code 8 thus gives "ThreeHoles". Any other code keeps the
        // OFF item, even with punching on.
        switch (g.pOem->nPunchNum) {
        case 1:
        case 4:
        case 5:
        case 6:
            psz = "TwoHoles";
            break;
        case 2:
        case 7:
        case 8:
        case 9:
            psz = "ThreeHoles";
            break;
        case 3:
        case 10:
        case 11:
        case 12:
            psz = "FourHoles";
            break;
        default:
            break;
        }
    }
    Write(g, psz);
}

VOID WriteFolding(const G& g) {
    static const LPCSTR kItems[] = {"Z_Fold2",         "Z_Fold1",          "FoldCntrFoldIn", "HalfFoldOut",
                                    "LetterFoldIn",    "LetterFoldOut",    "ZigzagFoldIn",   "ZigzagFoldOut",
                                    "DParallelFoldIn", "DParallelFoldOut", "GateFoldIn",     "GateFoldOut",
                                    "MLetterFoldIn",   "MLetterFoldOut",   "MHalfFold"};
    if (g.pOem->bFolding != 0) {
        // Codes 1 to 15 index the table, so 3 gives "FoldCntrFoldIn"; any other code falls back to
        // "HalfFoldIn".
        Write(g, ByCode(g.pOem->nFoldingMode, kItems, "HalfFoldIn"));
    } else {
        // Centre stapling with folding needs the fold line as well, so it is written even when the
        // job's folding switch is off.
        Write(g, g.pOem->bCenterStapleFold != 0 ? "FoldCntrFoldIn" : "FoldingOFF");
    }
}

// A cover or interleave that the driver makes itself writes the OFF item whatever the job asks.
VOID WriteCover(const G& g, BYTE bOn, INT fgDriver, LONG nMode, LPCSTR pszBlank, LPCSTR pszPrint,
                LPCSTR pszOff, LONG nBlank, LONG nPrint) {
    LPCSTR psz = pszOff;
    if (bOn != 0 && fgDriver == 0) {
        // The caller passes the mode codes because they differ between groups: covers use 4 for
        // blank and 5 for printed, the OHP interleave 1 and 2. A front cover in mode 5 gives
        // "Print_Fcover_PJL"; mode 3 gives the OFF item.
        psz = nMode == nBlank ? pszBlank : nMode == nPrint ? pszPrint : pszOff;
    }
    Write(g, psz);
}

} // namespace

// Rules that write the group's own name, such as "InTray", make no choice here. "ImageShift" has
// an empty rule, so the group is known but gives no line.
const PJLGROUPRULE PjlPaperGroupRules[] = {
    {"Orientation", [](const G& g) { Write(g, g.pOem->nOrientation == 2 ? "Landscape" : "Portrait"); }},
    {"OutPaperSize", WriteOutPaperSize},
    {"PrintPositionSetting", WritePrintPosition},
    {"MediaType_cb", WriteSourceMediaType},
    {"TrayChain",
     [](const G& g) { Write(g, g.pOem->nDefaultSource == kAutoSource ? "TrayChainYES" : "TrayChainNO"); }},
    {"TrayMapping", [](const G& g) { Write(g, "TrayMappingOFF"); }},
    {"InTray", [](const G& g) { Write(g, "InTray"); }},
    {"MediaType", [](const G& g) { Write(g, "MediaType"); }},
    {"MediaWeight", [](const G& g) { Write(g, "MediaWeight"); }},
    {"MediaColor", [](const G& g) { Write(g, "MediaColor"); }},
    {"OutputTray", [](const G& g) { Write(g, "OutputTray"); }},
    {"MediaPrepunched", WriteMediaPrepunched},
    {"PaperOption1",
     [](const G& g) {
         // Without the description's flag the group gives no line at all, not the OFF item.
         if (g.pCmn->Feature.fgPaperOption1 != 0) {
             Write(g, OnOff(g.pOem->bPaperOption1, "PaperOption1ON", "PaperOption1OFF"));
         }
     }},
    {"WithHeaderPage",
     [](const G& g) {
         // One source for the separator before the job: the printer's banner when the description leaves
         // separators to the printer, else the driver's page, and then the banner is off.
         BOOL bOn = !PjlDriverDrawsSeparatorPage(g) && g.pOem->CoverPrinter.bSeparator != 0 &&
                    g.pOem->CoverPrinter.nSeparatorMode == 1;
         Write(g, bOn ? "WithHeaderPageON" : "WithHeaderPageOFF");
     }},
    {"Nup", WriteNup},
    {"BindingEdge", WriteBindingEdge},
    {"Duplex", WriteDuplex},
    {"Layout", WriteLayout},
    {"Chapter", WriteChapter},
    {"ImageShift", [](const G&) {}},
    {"DivideFinish",
     [](const G& g) {
         // There is no OFF item: a job without page looping simply leaves the line out.
         if (g.pOem->bPageLoop != 0) {
             Write(g, "DivideFinish");
         }
     }},
    {"PerfectBindMode",
     [](const G& g) {
         BYTE n = g.pOem->nCoverMode;
         // The cover mode matters only with perfect binding on: 3 and 4 give "PBMode_ON", other
         // modes the exception item.
         Write(g, g.pOem->bPerfectBinding == 0 ? "PBMode_OFF"
                  : (n == 3 || n == 4)         ? "PBMode_ON"
                                               : "PBMode_ExceptNin1");
     }},
    {"TABImageShift",
     [](const G& g) { Write(g, OnOff(g.pOem->bTABImageShift, "TABImageShift_ON", "TABImageShift_OFF")); }},
    {"Staple", WriteStaple},
    {"Finish", WriteFinish},
    {"HolePunch", WriteHolePunch},
    {"Trim", [](const G& g) { Write(g, OnOff(g.pOem->bTrim, "TrimON", "TrimOFF")); }},
    {"PaperArrangement",
     [](const G& g) {
         if (g.pCmn->Feature.fgPaperArrangement != 0) {
             Write(g, "PaperArrangement");
         }
     }},
    {"PileMode", [](const G& g) { Write(g, OnOff(g.pOem->bPileMode, "PileModeON", "PileModeOFF")); }},
    {"JobOffset", [](const G& g) { Write(g, OnOff(g.pOem->bJobOffset, "JobOffsetON", "JobOffsetOFF")); }},
    {"Tandem", [](const G& g) { Write(g, OnOff(g.pOem->bTandem, "TandemON", "TandemOFF")); }},
    {"OutputOrder",
     [](const G& g) {
         static const LPCSTR kItems[] = {"FaceDownNOne", "FaceUpNOne", "FaceUpOneN"};
         // Code 0, like any code above 3, gives "FaceDownOneN"; the table starts at code 1.
         Write(g, ByCode(g.pOem->nOutputMode, kItems, "FaceDownOneN"));
     }},
    {"CenterErase",
     [](const G& g) { Write(g, g.pOem->bCenterErase == 1 ? "CenterEraseON" : "CenterEraseOFF"); }},
    {"Folding", WriteFolding},
    {"FrontCover",
     [](const G& g) {
         WriteCover(g, g.pOem->bFrontCover, g.pCmn->Feature.fgFCoverPrint, g.pOem->nFrontCoverMode,
                    "Blank_Fcover_PJL", "Print_Fcover_PJL", "FrontCoverOFF", 4, 5);
     }},
    {"BackCover",
     [](const G& g) {
         WriteCover(g, g.pOem->bBackCover, g.pCmn->Feature.fgBCoverPrint, g.pOem->nBackCoverMode,
                    "Blank_Bcover_PJL", "Print_Bcover_PJL", "BackCoverOFF", 4, 5);
     }},
    {"PIFrontCover", [](const G& g) { Write(g, "PIFrontCoverOFF"); }},
    {"PIBackCover", [](const G& g) { Write(g, "PIBackCoverOFF"); }},
    {"OHP_Interleave",
     [](const G& g) {
         WriteCover(g, g.pOem->bOHP, g.pCmn->Feature.fgOHPPrint, g.pOem->nOHPMode, "Blank_OHPInt",
                    "Duplicate_OHPInt", "OHP_InterleaveOFF", 1, 2);
     }},
    {nullptr, nullptr},
};
