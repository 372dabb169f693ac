// The paper, tray, media and finishing variables of the command templates.
#include <cstdio>
#include <cstring>

#include "pclxl/xlcore.h"
#include "pjl/pjlgroups.h"
#include "pjl/pjlvarsfamily.h"
#include "render/jobsettings.h"
#include "render/rdpdev.h"

namespace {

// Turns the job's paper, tray, media and finishing settings into command texts. A function reads
// its code from the job's OEMDEV block, looks it up in a table of the device description or maps
// it to a fixed keyword, and puts the text into the caller's buffer; a return of 0 means there is
// no value for the line. The job settings and the description are used without a null test, so the
// dispatch has to check them first. Some of the functions outside the unnamed namespace also serve
// the per-page variables.
constexpr SHORT kBodyTray = 32767;

// The command text of the first item whose id is nCode, items taken until the end test holds; pszMissing
// when none (null: the ending item's empty text).
template <typename T> LPCSTR CommandOfId(const T* p, LONG nCode, BOOL bEndAtZeroId, LPCSTR pszMissing) {
    // A null table counts as empty. With bEndAtZeroId the item with id 0 is the end mark, so code
    // 0 is never found there; otherwise an empty key ends the table and id 0 is an ordinary item.
    for (; p != nullptr && (bEndAtZeroId ? p->head.nId != 0 : p->head.szKey[0] != 0); ++p) {
        if (p->head.nId == nCode) {
            return p->szCmdValue;
        }
    }
    return pszMissing != nullptr ? pszMissing : "";
}

// The command text of a bounded 128-byte field, terminated.
INT PutCommand(LPCSTR pszCommand, INT fUtf8, CHAR* pValue, INT cbValue) {
    // The array is one byte longer than strncpy may fill and starts as zeros, so a field that uses
    // its full width still ends in a terminator.
    CHAR sz[CMNDC_CMD_CHARS + 1] = {};
    strncpy(sz, pszCommand, CMNDC_CMD_CHARS);
    return PjlPutValueText(sz, fUtf8, pValue, cbValue, TRUE);
}

// The tray-name row of a tray id, null when none.
const CMNDCTRAYNAME* TrayRow(LONG nTray) {
    for (const CMNDCTRAYNAME* p = CmnDevCap_TrayNameTable(); p != nullptr && p->szName[0] != 0; ++p) {
        if (p->nTrayId == nTray) {
            return p;
        }
    }
    return nullptr;
}

// The tray media record of a tray: the auto record for the first tray-name row's tray, else the first
// per-tray record of that tray; null when none.
const PTINFO* TrayMedia(const OEMDEV* pOem, LONG nTray) {
    // This test comes before the per-tray search, so the auto record wins even when a per-tray
    // record carries the same id.
    const CMNDCTRAYNAME* pFirst = CmnDevCap_TrayNameTable();
    if (pFirst != nullptr && pFirst->szName[0] != 0 && pFirst->nTrayId == nTray) {
        return &pOem->PTInfoAuto;
    }
    // Records are matched by their nValue, not by their position, and the pointer returned points
    // into the job settings.
    for (UINT i = 0; i < OEMDEV_TRAY_COUNT; ++i) {
        if (pOem->PTInfoEach[i].nValue == nTray) {
            return &pOem->PTInfoEach[i];
        }
    }
    return nullptr;
}

// A custom size (nAxis 0 the width, 1 the length) of the job's output paper, clamped to the custom range.
INT CustomSize(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, INT nAxis, BOOL bInch) {
    XLPAGEGEOM geom = {};
    RdGetXlPageGeometry(pdev, &geom);
    SIZEL szMin = {};
    SIZEL szMax = {};
    RdGetCustomPaperRange(&RdGetJobDevmode(pdev)->DevDMode.DevOption, RdGetCmnDevCap(), &szMin, &szMax);
    // Value and limits must come from the same axis, and they are still in the description's unit
    // here; PjlClampCustomSize converts all three together when inches are wanted.
    LONG nValue = nAxis == 0 ? geom.cxJobPaper : geom.cyJobPaper;
    LONG nMin = nAxis == 0 ? szMin.cx : szMin.cy;
    LONG nMax = nAxis == 0 ? szMax.cx : szMax.cy;
    CHAR sz[16];
    snprintf(sz, sizeof(sz), "%lu",
             static_cast<unsigned long>(PjlClampCustomSize(nValue, nMin, nMax, bInch)));
    return PjlPutValueText(sz, fUtf8, pValue, cbValue, FALSE);
}

INT VarCustomWidthM(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {
    return CustomSize(pdev, fUtf8, pValue, cbValue, 0, FALSE);
}
INT VarCustomHeightM(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {
    return CustomSize(pdev, fUtf8, pValue, cbValue, 1, FALSE);
}
INT VarCustomWidthI(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {
    return CustomSize(pdev, fUtf8, pValue, cbValue, 0, TRUE);
}
INT VarCustomHeightI(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {
    return CustomSize(pdev, fUtf8, pValue, cbValue, 1, TRUE);
}

INT VarInTray(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {
    PCMNDCDATA pCmn = RdGetCmnDevCap();
    // A source id that the table lacks gives an empty text, not a return of 0, because a null
    // pszMissing becomes "".
    return PutCommand(CommandOfId(pCmn->pInTray, PjlJobOem(pdev)->nDefaultSource, FALSE, nullptr), fUtf8,
                      pValue, cbValue);
}

// The media variables of the body tray: 0 for type, 1 weight, 2 colour.
INT BodyMedia(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, INT nProperty) {
    PCMNDCDATA pCmn = RdGetCmnDevCap();
    const OEMDEV* pOem = PjlJobOem(pdev);
    LONG nCode;
    // With the detailed media feature, the three properties come from the record of the default
    // source tray. Without it only the type exists, taken from nMediaType, and weight and colour
    // give no value.
    if (pCmn->Feature.fgMediaTypeDetail != 0) {
        const PTINFO* pInfo = TrayMedia(pOem, pOem->nDefaultSource);
        if (pInfo == nullptr) {
            return 0;
        }
        nCode = nProperty == 0   ? pInfo->nPaperType2
                : nProperty == 1 ? pInfo->nPaperWeight
                                 : pInfo->nPaperColor;
    } else if (nProperty == 0) {
        nCode = pOem->nMediaType;
    } else {
        return 0;
    }
    // The three tables have different item types, so the lookup is spelled out for each and cannot
    // go through one table pointer.
    LPCSTR psz = nProperty == 0   ? CommandOfId(pCmn->pMediaType, nCode, FALSE, nullptr)
                 : nProperty == 1 ? CommandOfId(pCmn->pMediaWeight, nCode, FALSE, nullptr)
                                  : CommandOfId(pCmn->pMediaColor, nCode, FALSE, nullptr);
    return PutCommand(psz, fUtf8, pValue, cbValue);
}

INT VarMediaType(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {
    return BodyMedia(pdev, fUtf8, pValue, cbValue, 0);
}
INT VarMediaWeight(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {
    return BodyMedia(pdev, fUtf8, pValue, cbValue, 1);
}
INT VarMediaColor(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {
    return BodyMedia(pdev, fUtf8, pValue, cbValue, 2);
}

INT VarOutputTray(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {
    PCMNDCDATA pCmn = RdGetCmnDevCap();
    if (pCmn->pOutputTray == nullptr) {
        return 0;
    }
    // This table ends at id 0, unlike the other tables here, which end at an empty key. An nOutBin
    // of 0 therefore gives an empty text.
    return PutCommand(CommandOfId(pCmn->pOutputTray, PjlJobOem(pdev)->nOutBin, TRUE, nullptr), fUtf8, pValue,
                      cbValue);
}

INT VarPaperArrangement(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {
    PCMNDCDATA pCmn = RdGetCmnDevCap();
    if (pCmn->pPaperArrangement == nullptr) {
        return 0;
    }
    return PutCommand(
        CommandOfId(pCmn->pPaperArrangement, PjlJobOem(pdev)->bPaperArrangement, FALSE, nullptr), fUtf8,
        pValue, cbValue);
}

INT TrayText(LONG nTray, INT fUtf8, CHAR* pValue, INT cbValue) {
    const CMNDCTRAYNAME* pRow = TrayRow(nTray);
    // A tray id without a row gives no value, so a tray that the device does not name never
    // reaches the command.
    return pRow != nullptr ? PutCommand(pRow->szTrayText, fUtf8, pValue, cbValue) : 0;
}

INT VarFrontCoverTray(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {
    const OEMDEV* pOem = PjlJobOem(pdev);
    SHORT n = pOem->nFrontCoverTray;
    // 32767 stands for the tray of the body pages and is replaced by the default source before the
    // lookup, since the tray-name row is searched by the real id.
    return TrayText(n == kBodyTray ? pOem->nDefaultSource : n, fUtf8, pValue, cbValue);
}

INT VarBackCoverTray(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {
    const OEMDEV* pOem = PjlJobOem(pdev);
    SHORT n = pOem->nBackCoverTray;
    return TrayText(n == kBodyTray ? pOem->nDefaultSource : n, fUtf8, pValue, cbValue);
}

INT VarOHPOpTray(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {
    return TrayText(PjlJobOem(pdev)->nOHPTray, fUtf8, pValue, cbValue);
}

// The number of holes: the plain counts 1 to 3 and the positions of the description's punch list (4 to 6
// two holes, 7 to 9 three, 10 to 12 four), as the "HolePunch" group item that carries this value reads them.
INT VarHolePunch(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {
    const OEMDEV* pOem = PjlJobOem(pdev);
    const BYTE n = pOem->nPunchNum;
    LPCSTR psz = "OFF";
    // The switch is tested before the number: a stored position with bPunch at 0 stays OFF. With
    // it on, position 8 gives "3", and a number outside 1 to 12 gives OFF.
    if (pOem->bPunch != 0) {
        if (n == 1 || (n >= 4 && n <= 6)) {
            psz = "2";
        } else if (n == 2 || (n >= 7 && n <= 9)) {
            psz = "3";
        } else if (n == 3 || (n >= 10 && n <= 12)) {
            psz = "4";
        }
    }
    return PjlPutValueText(psz, fUtf8, pValue, cbValue, FALSE);
}

INT VarStaple(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {
    const OEMDEV* pOem = PjlJobOem(pdev);
    LPCSTR psz;
    // An ordinary staple goes before the centre fold. With bStaple set, a mode that
    // PjlStapleKeyword does not know gives OFF, even when bCenterStapleFold is set too.
    if (pOem->bStaple != 0) {
        psz = PjlStapleKeyword(pOem->nStapleMode);
    } else {
        psz = pOem->bCenterStapleFold != 0 ? "CENTER" : "OFF";
    }
    return PjlPutValueText(psz, fUtf8, pValue, cbValue, FALSE);
}

// The description's text of the job's output paper entry; the line fails when the description lacks it.
INT VarOutPaperSize(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {
    LPCSTR pszText = nullptr;
    if (!RdGetPaperInfo(RdGetCmnDevCap(), PjlJobOem(pdev), nullptr, nullptr, nullptr, &pszText)) {
        return 0;
    }
    return PutCommand(pszText, fUtf8, pValue, cbValue);
}

INT VarBinding(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {
    return PjlPutValueText(PjlBindingKeyword(pdev), fUtf8, pValue, cbValue, FALSE);
}

INT VarDuplex(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {
    const OEMDEV* pOem = PjlJobOem(pdev);
    BYTE n = pOem->nDuplex;
    // Code 1 is OFF. Codes 3 and 4 are ON only on a device with the booklet feature, and every
    // other code, 0 included, is ON.
    BOOL bOn = n == 1 ? FALSE : (n == 3 || n == 4) ? RdGetCmnDevCap()->Feature.fgBookletPrint != 0 : TRUE;
    return PjlPutValueText(bOn ? "ON" : "OFF", fUtf8, pValue, cbValue, FALSE);
}

INT VarChapter(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {
    // The size is used below for the allocation and for the index of the last byte, so it must be
    // at least 1.
    if (cbValue <= 0) {
        return 1;
    }
    const OEMDEV* pOem = PjlJobOem(pdev);
    const BYTE* pEntries = nullptr;
    DWORD cEntries = 0;
    PjlChapterEntries(pdev, &pEntries, &cEntries);
    CHAR* pWork = static_cast<CHAR*>(LocalAlloc(LPTR, static_cast<SIZE_T>(cbValue)));
    if (pWork == nullptr) {
        return 1;
    }
    // The page list is copied so that a terminator can be forced into its last place; the job
    // settings stay unchanged, and the renumbering cannot read past the field.
    WCHAR szPages[ARRAYSIZE(pOem->szChapterPage)];
    memcpy(szPages, pOem->szChapterPage, sizeof(szPages));
    szPages[ARRAYSIZE(szPages) - 1] = 0;
    // Without a chapter list, pEntries is null and cEntries is 0. The work buffer has the size of
    // the value buffer, and its last byte is set to zero afterwards, so the text is terminated
    // however much was written.
    PjlRenumberPageList(pEntries, cEntries, szPages, pWork, cbValue, 0);
    pWork[cbValue - 1] = 0;
    INT r = PjlPutValueText(pWork, fUtf8, pValue, cbValue, FALSE);
    LocalFree(pWork);
    return r;
}

INT VarPBMode(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {
    BYTE n = PjlJobOem(pdev)->nCoverMode;
    // The digit in the keyword is one less than the code: 2 gives 1IN1 and 4 gives 3IN1. Any other
    // code gives BLANK.
    LPCSTR psz = n == 2 ? "1IN1" : n == 3 ? "2IN1" : n == 4 ? "3IN1" : "BLANK";
    return PjlPutValueText(psz, fUtf8, pValue, cbValue, FALSE);
}

INT VarPBTray(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {
    const OEMDEV* pOem = PjlJobOem(pdev);
    PCMNDCDATA pCmn = RdGetCmnDevCap();
    BYTE n = pOem->nCoverTray;
    CHAR szTray[16];
    LPCSTR pszType = "NOSET";
    LPCSTR pszWeight = "NOSET";
    LPCSTR pszColor = "NOSET";
    // The cover tray code runs over three ranges: 0 to 8 give TRAY0 to TRAY8, 9 to 13 give PITRAY1
    // to PITRAY5, and anything higher gives PBTRAY. Only trays 1 to 8 have media looked up; the
    // others keep NOSET in all three places.
    if (n <= 8) {
        snprintf(szTray, sizeof(szTray), "TRAY%d", n);
        // Tray 0 has no per-tray record: its media stay unset.
        if (n >= 1) {
            // The record is taken by position here, tray 1 being element 0, while TrayMedia
            // searches the same array by nValue.
            const PTINFO& info = pOem->PTInfoEach[n - 1];
            pszType = CommandOfId(pCmn->pMediaType, info.nPaperType2, FALSE, "NOSET");
            pszWeight = CommandOfId(pCmn->pMediaWeight, info.nPaperWeight, FALSE, "NOSET");
            pszColor = CommandOfId(pCmn->pMediaColor, info.nPaperColor, FALSE, "NOSET");
        }
    } else if (n <= 13) {
        snprintf(szTray, sizeof(szTray), "PITRAY%d", n - 8);
    } else {
        snprintf(szTray, sizeof(szTray), "PBTRAY");
    }
    // Room for the tray name, three command texts with their commas and the terminator. The
    // precision in the format bounds each text, so the size and the format have to be changed
    // together.
    CHAR szText[16 + 3 * (CMNDC_CMD_CHARS + 1) + 4];
    snprintf(szText, sizeof(szText), "%s,%.128s,%.128s,%.128s", szTray, pszType, pszWeight, pszColor);
    return PjlPutValueText(szText, fUtf8, pValue, cbValue, TRUE);
}

// The media of a cover tray (nExtra: the tray) in the MediaType, MediaWeight or MediaColor table.
INT CoverTrayMedia(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG nTray, INT nProperty) {
    PCMNDCDATA pCmn = RdGetCmnDevCap();
    const OEMDEV* pOem = PjlJobOem(pdev);
    // The code comes from the cover tray's own record or from the fallback of PjlTrayMediaCode. A
    // code that is not in the table becomes NOSET here, whereas BodyMedia gives an empty text.
    LONG nCode = PjlTrayMediaCode(pOem, nTray, nProperty);
    LPCSTR psz = nProperty == 0   ? CommandOfId(pCmn->pMediaType, nCode, FALSE, "NOSET")
                 : nProperty == 1 ? CommandOfId(pCmn->pMediaWeight, nCode, FALSE, "NOSET")
                                  : CommandOfId(pCmn->pMediaColor, nCode, FALSE, "NOSET");
    return PutCommand(psz, fUtf8, pValue, cbValue);
}

INT VarTrayMediaType(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG nTray) {
    return CoverTrayMedia(pdev, fUtf8, pValue, cbValue, nTray, 0);
}
INT VarTrayMediaWeight(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG nTray) {
    return CoverTrayMedia(pdev, fUtf8, pValue, cbValue, nTray, 1);
}
INT VarTrayMediaColor(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG nTray) {
    return CoverTrayMedia(pdev, fUtf8, pValue, cbValue, nTray, 2);
}
INT VarTrayPrePunched(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG nTray) {
    // Property 3 selects the pre-punched flag. Only its low byte counts, and a tray without a
    // record gives 0 and so OFF.
    LONG n = PjlTrayMediaCode(PjlJobOem(pdev), nTray, 3);
    return PjlPutValueText((n & 0xFF) != 0 ? "ON" : "OFF", fUtf8, pValue, cbValue, FALSE);
}

// The stored id is handed on as it is, 32767 included, unlike in VarFrontCoverTray. When no record
// carries that id, PjlTrayMediaCode answers with nMediaType for the type and 0 for the rest.
LONG FrontCoverTray(RDPDEV* pdev) {
    return PjlJobOem(pdev)->nFrontCoverTray;
}
LONG BackCoverTray(RDPDEV* pdev) {
    return PjlJobOem(pdev)->nBackCoverTray;
}

// Makes a variable function that writes one numeric field of the job settings unchanged, with no
// range check and no unit conversion. It is undefined again after the last use.
#define PJL_NUMBER_FIELD(name, field)                                                                        \
    INT name(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {                                     \
        return PjlPutNumber("%d", PjlJobOem(pdev)->field, fUtf8, pValue, cbValue);                           \
    }
PJL_NUMBER_FIELD(VarFrontH, nFrontImgShiftX)
PJL_NUMBER_FIELD(VarFrontV, nFrontImgShiftY)
PJL_NUMBER_FIELD(VarFrontI, nFrontImgShiftGap)
PJL_NUMBER_FIELD(VarFrontO, nFrontImgShiftOutOfs)
PJL_NUMBER_FIELD(VarBackH, nBackImgShiftX)
PJL_NUMBER_FIELD(VarBackV, nBackImgShiftY)
PJL_NUMBER_FIELD(VarBackI, nBackImgShiftGap)
PJL_NUMBER_FIELD(VarBackO, nBackImgShiftOutOfs)
PJL_NUMBER_FIELD(VarDivideFinish, nPageLoopNum)
PJL_NUMBER_FIELD(VarPBSpin, nSpinWidth_mm)
PJL_NUMBER_FIELD(VarTISInfo, nTABWidth_mm)
#undef PJL_NUMBER_FIELD

INT VarPBDuplex(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {
    return PjlPutValueText(PjlJobOem(pdev)->bCoverDuplex != 0 ? "ON" : "OFF", fUtf8, pValue, cbValue, FALSE);
}
INT VarPBTrim(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {
    return PjlPutValueText(PjlJobOem(pdev)->bCoverTrim != 0 ? "ON" : "OFF", fUtf8, pValue, cbValue, FALSE);
}

} // namespace

// Holds a size within the device's range, in the unit of the output. The lower limit is tested
// first, so it wins for a small value even if the range is reversed.
ULONG PjlClampCustomSize(LONG nValue, LONG nMin, LONG nMax, BOOL bInch) {
    // Converts 254 units to 1000, rounded to the nearest: 2100 gives 2100127 / 254 = 8268, where
    // plain division would give 8267. The product is formed in 64 bits because a LONG would
    // overflow above 2147483.
    auto toInch = [](LONG v) { return static_cast<LONG>((static_cast<LONGLONG>(v) * 1000 + 127) / 254); };
    if (bInch) {
        nValue = toInch(nValue);
        nMin = toInch(nMin);
        nMax = toInch(nMax);
    }
    // The comparison is unsigned, so a negative size turns into a very large one and comes out as
    // the maximum, not the minimum.
    ULONG u = static_cast<ULONG>(nValue);
    if (u < static_cast<ULONG>(nMin)) {
        return static_cast<ULONG>(nMin);
    }
    return u > static_cast<ULONG>(nMax) ? static_cast<ULONG>(nMax) : u;
}

// Maps a staple mode to its keyword. The three two-point modes 5 to 7 share one keyword, so the
// side is lost, and any other mode, 0 included, gives OFF; PpsStaple passes 0 for that purpose.
LPCSTR PjlStapleKeyword(LONG nMode) {
    switch (nMode) {
    case 3:
        return "LEFT1POINT";
    case 4:
        return "RIGHT1POINT";
    case 5:
    case 6:
    case 7:
        return "ANY2POINT";
    default:
        return "OFF";
    }
}

LONG PjlBindingCode(RDPDEV* pdev, BOOL bFeedDirection) {
    const OEMDEV* pOem = PjlJobOem(pdev);
    // A stored edge is returned as it is. Code 14, or a caller that asks for the feed direction,
    // has the edge worked out from the output paper and the orientation.
    if (pOem->nBinding != 14 && !bFeedDirection) {
        return pOem->nBinding;
    }
    PCMNDCDATA pCmn = RdGetCmnDevCap();
    return RdGetFeedDirection(pCmn, RdResolveOutPaper(pCmn, pOem->nPaperSize, pOem->nOutPaperSize),
                              pOem->nOrientation, pOem);
}

LPCSTR PjlBindingKeyword(RDPDEV* pdev) {
    LONG n = PjlBindingCode(pdev, FALSE);
    // Codes 1, 5 and 16 are the right edge and 2, 6 and 17 the top. Everything else falls to LEFT,
    // so a new code has to be added here unless it binds on the left.
    return (n == 1 || n == 5 || n == 16) ? "RIGHT" : (n == 2 || n == 6 || n == 17) ? "TOP" : "LEFT";
}

// Gives one media property of a tray: 0 type, 1 weight, 2 colour, and any other number the
// pre-punched flag. A tray without a record falls back to the job's media type for property 0 and
// to 0 for the others.
LONG PjlTrayMediaCode(const OEMDEV* pOem, LONG nTray, INT nProperty) {
    const PTINFO* pInfo = TrayMedia(pOem, nTray);
    if (pInfo == nullptr) {
        return nProperty == 0 ? pOem->nMediaType : 0;
    }
    switch (nProperty) {
    case 0:
        return pInfo->nPaperType2;
    case 1:
        return pInfo->nPaperWeight;
    case 2:
        return pInfo->nPaperColor;
    default:
        return pInfo->nPaperPrePunched;
    }
}

VOID PjlChapterEntries(RDPDEV* pdev, const BYTE** ppEntries, DWORD* pcEntries) {
    *ppEntries = nullptr;
    *pcEntries = 0;
    // The list is read as raw bytes: a 4-byte entry count at offset 34 and directly after it, at
    // 38, the pointer to the entries. Neither offset is a multiple of 4, hence the copies by
    // memcpy.
    const BYTE* pList = reinterpret_cast<const BYTE*>(pdev->pChapterList);
    if (pList != nullptr) {
        memcpy(pcEntries, pList + 34, sizeof(DWORD));
        memcpy(ppEntries, pList + 38, sizeof(*ppEntries));
        // Keeps count and pointer consistent: a null pointer goes with a count of 0, so a caller
        // that tests the count alone does not read through null.
        if (*ppEntries == nullptr) {
            *pcEntries = 0;
        }
    }
}

// The dispatch walks this table until the null name, so the last row must stay last. The third
// column, where set, supplies the LONG argument of the function; the cover rows use it to let the
// front and the back share one function per property.
const PJLFAMILYVAR PjlPaperVariables[] = {
    {"OutPaperSize", VarOutPaperSize, nullptr},
    {"CustomPaperWidthM", VarCustomWidthM, nullptr},
    {"CustomPaperHeightM", VarCustomHeightM, nullptr},
    {"CustomPaperWidthI", VarCustomWidthI, nullptr},
    {"CustomPaperHeightI", VarCustomHeightI, nullptr},
    {"InTray", VarInTray, nullptr},
    {"MediaType", VarMediaType, nullptr},
    {"MediaWeight", VarMediaWeight, nullptr},
    {"MediaColor", VarMediaColor, nullptr},
    {"OutputTray", VarOutputTray, nullptr},
    {"PaperArrangement", VarPaperArrangement, nullptr},
    {"FrontCoverTray", VarFrontCoverTray, nullptr},
    {"BackCoverTray", VarBackCoverTray, nullptr},
    {"OHPOpTray", VarOHPOpTray, nullptr},
    {"FCTrayMediaType", VarTrayMediaType, FrontCoverTray},
    {"FCTrayMediaWeight", VarTrayMediaWeight, FrontCoverTray},
    {"FCTrayMediaColor", VarTrayMediaColor, FrontCoverTray},
    {"FCTrayMediaPrePunched", VarTrayPrePunched, FrontCoverTray},
    {"BCTrayMediaType", VarTrayMediaType, BackCoverTray},
    {"BCTrayMediaWeight", VarTrayMediaWeight, BackCoverTray},
    {"BCTrayMediaColor", VarTrayMediaColor, BackCoverTray},
    {"BCTrayMediaPrePunched", VarTrayPrePunched, BackCoverTray},
    {"HolePunch", VarHolePunch, nullptr},
    {"Staple", VarStaple, nullptr},
    {"Binding", VarBinding, nullptr},
    {"Duplex", VarDuplex, nullptr},
    {"Chapter", VarChapter, nullptr},
    {"ImgShiftMFP_FrontH", VarFrontH, nullptr},
    {"ImgShiftMFP_FrontV", VarFrontV, nullptr},
    {"ImgShiftMFP_FrontI", VarFrontI, nullptr},
    {"ImgShiftMFP_FrontO", VarFrontO, nullptr},
    {"ImgShiftMFP_BackH", VarBackH, nullptr},
    {"ImgShiftMFP_BackV", VarBackV, nullptr},
    {"ImgShiftMFP_BackI", VarBackI, nullptr},
    {"ImgShiftMFP_BackO", VarBackO, nullptr},
    {"DivideFinish", VarDivideFinish, nullptr},
    {"PBMode", VarPBMode, nullptr},
    {"PBTray", VarPBTray, nullptr},
    {"PBDuplex", VarPBDuplex, nullptr},
    {"PBTrim", VarPBTrim, nullptr},
    {"PBSpin", VarPBSpin, nullptr},
    {"TISInfo", VarTISInfo, nullptr},
    {nullptr, nullptr, nullptr},
};
