// The colour and image-quality groups of the job header: colour mode, colour setting and its per-object
// details, resolution, the quality switches and the colour adjustments.
#include <cstring>

#include "pjl/pjlgroups.h"
#include "render/rdpdev.h"

namespace {

using G = PJLGROUPCTX;

// Rules in this file end here: a rule picks an item name from the job's settings, and
// PjlWriteGroupItem looks that name up in the group being handled. The result is dropped, so a
// rule does not learn whether its line was written.
VOID Write(const G& g, LPCSTR pszItem) {
    PjlWriteGroupItem(g, pszItem);
}

// Code 8 is also the index of "Color_Custom" in the ColorSetting table below; the two have to stay
// in step.
BOOL IsCustom(const G& g) {
    return g.pOem->nColorMatch == 8;
}

// A per-object group: the Custom column, else the row of the job's colour setting, else the fallback (null
// writes nothing).
VOID PerObject(const G& g, LPCSTR pszCustom, LPCSTR pszFallback = nullptr) {
    // The custom test comes first: under colour setting 8 the job's own per-object values count
    // and the rows are not looked at. Under the other settings the item the caller worked out from
    // those values is ignored.
    if (IsCustom(g)) {
        Write(g, pszCustom);
    } else if (g.pColorRows != nullptr) {
        // The row's value is itself an item name, so the setting table picks the line without
        // further mapping.
        UINT i = PjlFindSettingRow(g.pColorRows, g.pGroup);
        Write(g, g.pColorRows[i].szValue);
    } else if (pszFallback != nullptr) {
        // Reached only without the custom setting and without rows. Just the three edge groups
        // pass a fallback; the other per-object groups then write no line.
        Write(g, pszFallback);
    }
}

// 0 and 1 have their own items and every other value gives the black-only one, so an out-of-range
// byte still yields a valid name.
LPCSTR Gray(BYTE nMkBlack, LPCSTR psz4Color, LPCSTR pszBandG, LPCSTR pszBlackOnly) {
    return nMkBlack == 0 ? psz4Color : nMkBlack == 1 ? pszBandG : pszBlackOnly;
}

// The codes do not run in order of fineness: 1 is detail, 0 is ultra detail, and anything else is
// smooth.
LPCSTR Halftone(BYTE nScreen, LPCSTR pszDetail, LPCSTR pszUltra, LPCSTR pszSmooth) {
    return nScreen == 1 ? pszDetail : nScreen == 0 ? pszUltra : pszSmooth;
}

// The printer draws no copy-protect pattern when the driver does: the two image groups it decides.
BOOL DriverDrawsCopyProtect(const G& g) {
    const CMNDCFEATURE& f = g.pCmn->Feature;
    // Three conditions come from the description and the last from the job. If one fails, the
    // image groups fall back to the usual per-object choice.
    return f.nCopyProtect == 256 && f.fgCopyProtect_DlgTypeDriver != 0 && f.nCopyProtect_DlgType == 1 &&
           g.pOem->bCopyProtect != 0;
}

LPCSTR OnOff(BYTE b, LPCSTR pszOn, LPCSTR pszOff) {
    return b != 0 ? pszOn : pszOff;
}

// The resolution of the job in the description's list.
VOID WriteResolution(const G& g) {
    const CMNDCRESOLUTION* p = g.pCmn->pResolution;
    LONG lH = g.pOem->nResoH;
    LONG lV = g.pOem->nResoV;
    // The list ends at an entry with an empty key. Both directions must match exactly; without a
    // match, or without a list, no resolution line is written.
    for (; p != nullptr && p->head.szKey[0] != 0; ++p) {
        if (p->nResoH == lH && p->nResoV == lV) {
            // The buffer is one longer than the key and zeroed, so a key that fills all
            // CMNDC_KEY_CHARS is still terminated after the copy.
            CHAR szKey[CMNDC_KEY_CHARS + 1] = {};
            memcpy(szKey, p->head.szKey, CMNDC_KEY_CHARS);
            Write(g, szKey);
            return;
        }
    }
}

struct ColAdjHook {
    CHAR szName[32];
    VOID (*pfn)(RDPDEV*, const OEMDEV*, UINT);
};

const ColAdjHook kColAdjHooks[] = {
    {"ColAdj_Brightness", PjlWriteColAdjBrightness},
    {"ColAdj_Contrast", PjlWriteColAdjContrast},
};

// One rule serves both adjustment groups: the exact group name selects the hook, and the hook
// writes the item of that name through WriteOwnItem. A group with no hook writes nothing.
VOID ColAdj(const G& g) {
    for (UINT i = 0; i < ARRAYSIZE(kColAdjHooks) && kColAdjHooks[i].szName[0] != 0; ++i) {
        if (strcmp(kColAdjHooks[i].szName, g.pGroup->szName) == 0) {
            kColAdjHooks[i].pfn(g.pdev, g.pOem, g.iGroup);
            return;
        }
    }
}

// The hooks receive only a group index, so the context is rebuilt here from the start-command
// table and the job's settings. The index must be valid for that table. The colour rows are null,
// so this context does not suit PerObject.
VOID WriteOwnItem(RDPDEV* pdev, UINT iGroup, LPCSTR pszItem) {
    const PJLCMDLINEGROUP* pGroup = &pdev->pStartCommandGroups[iGroup];
    SELFDMODE* pJob = RdGetJobDevmode(pdev);
    G g = {pdev, pGroup, iGroup, nullptr, &pJob->DrvDevMode.OemDev, RdGetCmnDevCap()};
    Write(g, pszItem);
}

} // namespace

VOID PjlWriteColAdjBrightness(RDPDEV* pdev, const OEMDEV*, UINT iGroup) {
    WriteOwnItem(pdev, iGroup, "ColAdj_Brightness");
}

VOID PjlWriteColAdjContrast(RDPDEV* pdev, const OEMDEV*, UINT iGroup) {
    WriteOwnItem(pdev, iGroup, "ColAdj_Contrast");
}

// A new rule goes before the closing null entry, which marks the end of the table. The lambdas
// capture nothing, which lets them convert to the plain function pointer of PJLGROUPRULE.
const PJLGROUPRULE PjlColourGroupRules[] = {
    {"SelectColor",
     [](const G& g) {
         // Codes 0, 3 and 4 share the full-colour item here, and any code not listed, such as 1,
         // prints in gray.
         BYTE n = g.pOem->nColorMode;
         Write(g, n == 2 ? "2Color" : (n == 0 || n == 3 || n == 4) ? "FullColor" : "GrayScale");
     }},
    {"SelectColorMFP",
     [](const G& g) {
         // Differs from SelectColor in code 3 only, which has a forced full-colour item of its
         // own.
         BYTE n = g.pOem->nColorMode;
         Write(g, n == 2               ? "2Color"
                  : n == 3             ? "ForcedFullColor"
                  : (n == 0 || n == 4) ? "FullColor"
                                       : "GrayScale");
     }},
    {"TwoColors",
     [](const G& g) {
         static const LPCSTR kPairs[] = {"BlackRed",     "BlackGreen",  "BlackBlue", "BlackCyan",
                                         "BlackMagenta", "BlackYellow", "BlackCNRed"};
         // Written only in two-colour mode. A pair code past the table takes the first pair: 6
         // gives "BlackCNRed", 7 gives "BlackRed".
         if (g.pOem->nColorMode == 2) {
             BYTE n = g.pOem->nSelectTwoColors;
             Write(g, n < ARRAYSIZE(kPairs) ? kPairs[n] : kPairs[0]);
         }
     }},
    {"ColorSetting",
     [](const G& g) {
         static const LPCSTR kSettings[] = {"Color_Auto",   "Color_Doc",    "Color_Photo", "Color_Presen",
                                            "Color_DTP",    "Color_Web",    "Color_CAD",   "Color_ICM",
                                            "Color_Custom", "Color_Disable"};
         // The code indexes the table directly, so the order of the names matters: 8 is the custom
         // setting tested by IsCustom, 9 the one for which ColorMatching says NO. From 10 on no
         // line is written.
         BYTE n = g.pOem->nColorMatch;
         if (n < ARRAYSIZE(kSettings)) {
             Write(g, kSettings[n]);
         }
     }},
    {"ColorMatching",
     [](const G& g) { Write(g, g.pOem->nColorMatch == 9 ? "ColorMatchingNO" : "ColorMatchingYES"); }},
    {"Resolution", WriteResolution},
    {"ColorSeparation",
     [](const G& g) {
         Write(g, OnOff(g.pOem->bColorSeparation, "ColorSeparationON", "ColorSeparationOFF"));
     }},
    {"TonerSave",
     [](const G& g) {
         // Toner saving wins over draft printing: with both set, only "TonerSaveON" is written.
         Write(g, g.pOem->bTonerSave != 0    ? "TonerSaveON"
                  : g.pOem->bDraftPrint != 0 ? "DraftPrintON"
                                             : "TonerSaveOFF");
     }},
    {"Point4Character",
     [](const G& g) { Write(g, OnOff(g.pOem->bPoint4Char, "Point4CharacterON", "Point4CharacterOFF")); }},
    {"DiminBarcode",
     [](const G& g) { Write(g, OnOff(g.pOem->bDiminBarcode, "DiminBarcodeON", "DiminBarcodeOFF")); }},
    {"EdgeType_op",
     [](const G& g) {
         if (g.pCmn->Feature.fgEdgeType_op != 0) {
             BYTE n = g.pOem->nEdgeType;
             // The switch is tested before the type: when it is off the item is "EdgeA" whatever
             // nEdgeType holds. When it is on, types other than 1 and 2 give "EdgeB".
             Write(g, g.pOem->bEdgeType == 0 ? "EdgeA" : n == 1 ? "EdgeC" : n == 2 ? "EdgeD" : "EdgeB");
         }
     }},
    {"GlossyMode",
     [](const G& g) {
         if (g.pCmn->Feature.fgGlossyMode != 0) {
             Write(g, OnOff(g.pOem->bGlossyMode, "GlossyModeON", "GlossyModeOFF"));
         }
     }},
    {"LowDensity",
     [](const G& g) {
         static const LPCSTR kLevels[] = {"LowDensityLevel1", "LowDensityLevel2", "LowDensityLevel3",
                                          "LowDensityLevel4", "LowDensityLevel5", "LowDensityLevel6",
                                          "LowDensityLevel7"};
         // The cast reads the setting as signed, so a byte of 0xFF counts as -1. Settings -5 to 1
         // become indexes 0 to 6: -5 gives level 1, -1 gives level 5, 0 gives level 6. Outside
         // that range level 6 is used, the same as for 0.
         INT n = static_cast<signed char>(g.pOem->nMonoDensity) + 5;
         Write(g, n >= 0 && n < 7 ? kLevels[n] : "LowDensityLevel6");
     }},
    {"Smoothing",
     [](const G& g) {
         static const LPCSTR kTypes[] = {"SmoothingOFF", "SmoothingType1", "SmoothingType2",
                                         "SmoothingType3"};
         BYTE n = g.pOem->nSmoothing;
         // Needs both the switch and a type from 1 to 3; otherwise smoothing is written as off.
         Write(g, g.pOem->bSmoothing != 0 && n >= 1 && n <= 3 ? kTypes[n] : kTypes[0]);
     }},
    {"RectOutMode",
     [](const G& g) { Write(g, OnOff(g.pOem->bRectOutMode, "RectOutModeON", "RectOutModeOFF")); }},
    {"ColAdj_Brightness", ColAdj},
    {"ColAdj_Contrast", ColAdj},
    {"Dnst_Density", [](const G& g) { Write(g, "Dnst_Density"); }},
    // The per-object groups.
    {"HPProfile",
     [](const G& g) { PerObject(g, g.pOem->nCommonRGBColor != 0 ? "HPProfile_sRGB" : "HPProfile_None"); }},
    {"Img_RGBProf",
     [](const G& g) { PerObject(g, g.pOem->nImageRGBColor != 0 ? "Img_sRGB" : "Img_DeviceRGB"); }},
    {"Img_RGBColorMatch",
     [](const G& g) {
         // Tested ahead of PerObject, so the driver's pattern overrides even the custom setting
         // and the colour rows. Only nCPE_CP_Color equal to 1 leaves the normal choice in force.
         if (DriverDrawsCopyProtect(g) && g.pOem->nCPE_CP_Color != 1) {
             Write(g, "Img_Vivid");
             return;
         }
         PerObject(g, g.pOem->ColorImage.nColorChg != 0 ? "Img_Photographic" : "Img_Vivid");
     }},
    {"Img_RGBGray",
     [](const G& g) {
         // Unlike the colour match above, this override does not depend on nCPE_CP_Color.
         if (DriverDrawsCopyProtect(g)) {
             Write(g, "Img_BandG");
             return;
         }
         PerObject(g, Gray(g.pOem->ColorImage.nMkBlack, "Img_4Color", "Img_BandG", "Img_BlackOnly"));
     }},
    {"Img_Halftone",
     [](const G& g) {
         PerObject(g, Halftone(g.pOem->ColorImage.nScreen, "Img_Detail", "Img_UltraDetail", "Img_Smooth"));
     }},
    {"Text_RGBProf",
     [](const G& g) { PerObject(g, g.pOem->nCharRGBColor != 0 ? "Text_sRGB" : "Text_DeviceRGB"); }},
    {"Text_RGBColorMatch",
     [](const G& g) { PerObject(g, g.pOem->ColorChar.nColorChg != 0 ? "Text_Photographic" : "Text_Vivid"); }},
    {"Text_RGBGray",
     [](const G& g) {
         PerObject(g, Gray(g.pOem->ColorChar.nMkBlack, "Text_4Color", "Text_BandG", "Text_BlackOnly"));
     }},
    {"Text_Halftone",
     [](const G& g) {
         PerObject(g, Halftone(g.pOem->ColorChar.nScreen, "Text_Detail", "Text_UltraDetail", "Text_Smooth"));
     }},
    {"Graphics",
     [](const G& g) { PerObject(g, g.pOem->nColorGraphics != 0 ? "Graph_MatchImage" : "Graph_MatchText"); }},
    {"Graph_RGBProf",
     [](const G& g) { PerObject(g, g.pOem->nGraphicsRGBColor != 0 ? "Graph_sRGB" : "Graph_DeviceRGB"); }},
    {"Graph_RGBColorMatch",
     [](const G& g) {
         PerObject(g, g.pOem->ColorGraphics.nColorChg != 0 ? "Graph_Photographic" : "Graph_Vivid");
     }},
    {"Graph_RGBGray",
     [](const G& g) {
         PerObject(g, Gray(g.pOem->ColorGraphics.nMkBlack, "Graph_4Color", "Graph_BandG", "Graph_BlackOnly"));
     }},
    {"Graph_Halftone",
     [](const G& g) {
         PerObject(
             g, Halftone(g.pOem->ColorGraphics.nScreen, "Graph_Detail", "Graph_UltraDetail", "Graph_Smooth"));
     }},
    {"Img_Edge",
     [](const G& g) {
         // With neither custom setting nor rows, image edges are off; text and graphics follow
         // toner saving instead.
         PerObject(g, OnOff(g.pOem->bImageEdgeEnhance, "Img_EdgeON", "Img_EdgeOFF"), "Img_EdgeOFF");
     }},
    {"Text_Edge",
     [](const G& g) {
         // The second item is the fallback: with neither custom setting nor rows, a toner-saving
         // job gets text edge enhancement and any other job does not.
         PerObject(g, OnOff(g.pOem->bCharEdgeEnhance, "Text_EdgeON", "Text_EdgeOFF"),
                   OnOff(g.pOem->bTonerSave, "Text_EdgeON", "Text_EdgeOFF"));
     }},
    {"Graph_Edge",
     [](const G& g) {
         PerObject(g, OnOff(g.pOem->bGraphEdgeEnhance, "Graph_EdgeON", "Graph_EdgeOFF"),
                   OnOff(g.pOem->bTonerSave, "Graph_EdgeON", "Graph_EdgeOFF"));
     }},
    {nullptr, nullptr},
};
