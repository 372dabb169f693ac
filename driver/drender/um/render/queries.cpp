// Paper, tray and media queries over the job settings and the description, and the device-capability
// predicates.
#include <cstring>

#include <sheetmodel.h>

#include "render/description.h"
#include "render/jobsettings.h"
#include "render/pagesetup.h"

// Answers questions about paper, trays, media and device features by combining the job settings
// with the description's tables. Paper queries first interpret the output paper id, which may be a
// real id, a user paper or a marker that refers back to the document paper, and a combined sheet
// can override the table. Table searches stop at the record with an empty key. Tray queries share
// FindTrayRecord, and the predicates near the end mostly join a job switch with a flag from
// RdGetDevCapability, which fetches the description itself instead of taking it as a parameter.
BOOL RdIsUserPaperId(LONG nId) {
    // The last test looks at one bit, so 0x1001 is a user paper, and so is a small negative number
    // such as -1.
    return nId == RD_PAPER_USER || (nId >= 512 && nId <= 522) || (nId & 0x1000) != 0;
}

// Finds the first record with the id, or null when there is no description, no table or no match.
// User paper ids share one record: 515 is looked up as RD_PAPER_USER.
const CMNDCPAPERSIZE* RdFindPaperEntry(const CMNDCDATA* pCmnDc, LONG nId) {
    if (pCmnDc == nullptr || pCmnDc->pPaperSize == nullptr) {
        return nullptr;
    }
    if (RdIsUserPaperId(nId)) {
        nId = RD_PAPER_USER;
    }
    for (const CMNDCPAPERSIZE* p = pCmnDc->pPaperSize; p->head.szKey[0] != '\0'; ++p) {
        if (p->head.nId == nId) {
            return p;
        }
    }
    return nullptr;
}

namespace {

// Margins are written as left, top, right, bottom, the order used by the other margin helpers
// here.
VOID EntryMargins(const CMNDCPAPERSIZE* pEntry, LONG* pal) {
    CMNDCMARGIN m = pEntry->rcPaperMargin;
    pal[0] = static_cast<LONG>(m.left);
    pal[1] = static_cast<LONG>(m.top);
    pal[2] = static_cast<LONG>(m.right);
    pal[3] = static_cast<LONG>(m.bottom);
}

// Takes size and margins from the job itself, so it works without a table record. Either output
// may be null.
VOID DocumentPaper(const OEMDEV* pOem, SIZEL* pSize, LONG* pal) {
    if (pSize) {
        pSize->cx = pOem->sizPaper.cx;
        pSize->cy = pOem->sizPaper.cy;
    }
    if (pal) {
        SHORTRECT m = pOem->rcMargin;
        pal[0] = m.left;
        pal[1] = m.top;
        pal[2] = m.right;
        pal[3] = m.bottom;
    }
}

// The combined sheet of a booklet made by the driver, a combination job or a borderless binding: the
// settings model's half-sheet of the output paper. FALSE when the job prints none.
BOOL GetCombinedSheet(const CMNDCDATA* pCmnDc, const OEMDEV* pOem, HALFSHEETINFO* pInfo = nullptr,
                      LPCSTR* ppszKey = nullptr, INT* pnId = nullptr, LPCSTR* ppszCmd = nullptr) {
    // The order of arguments differs from the wrapper's: the settings model takes the key and id
    // before the sheet record.
    return GetCombinedSheetInfo(pCmnDc, pOem, ppszKey, pnId, pInfo, ppszCmd);
}

VOID CombinedSheetSize(const HALFSHEETINFO& h, SIZEL* pSize, LONG* pal) {
    if (pSize) {
        pSize->cx = h.nWidth;
        pSize->cy = h.nLength;
    }
    if (pal) {
        pal[0] = static_cast<LONG>(h.rcPaperMargin.left);
        pal[1] = static_cast<LONG>(h.rcPaperMargin.top);
        pal[2] = static_cast<LONG>(h.rcPaperMargin.right);
        pal[3] = static_cast<LONG>(h.rcPaperMargin.bottom);
    }
}

} // namespace

// Tries the sources in a fixed order: the marker ids, then the combined sheet, then user paper,
// then the table. Moving the combined sheet down would let the plain output paper hide it. Null
// outputs are skipped, and FALSE means that a needed table record was not found.
BOOL RdGetPaperSize(const CMNDCDATA* pCmnDc, const OEMDEV* pOem, SIZEL* pSize, LONG* pal) {
    if (pSize) {
        pSize->cx = pSize->cy = 0;
    }
    if (pal) {
        memset(pal, 0, 4 * sizeof(LONG));
    }
    SHORT nOut = pOem->nOutPaperSize;
    HALFSHEETINFO half;
    if (nOut == RD_OUTPAPER_SAME1 || nOut == RD_OUTPAPER_SAME2) {
        if (GetCombinedSheet(pCmnDc, pOem, &half)) {
            CombinedSheetSize(half, pSize, pal);
        } else {
            DocumentPaper(pOem, pSize, pal);
        }
        return TRUE;
    }
    // This marker yields the document paper's own size, not a doubled one, and is settled before a
    // combined sheet is considered.
    if (nOut == RD_OUTPAPER_TWICE) {
        DocumentPaper(pOem, pSize, pal);
        return TRUE;
    }
    if (GetCombinedSheet(pCmnDc, pOem, &half)) {
        CombinedSheetSize(half, pSize, pal);
        return TRUE;
    }
    if (RdIsUserPaperId(nOut)) {
        if (pSize) {
            // The general user id reads the user-defined size, while the other user ids, such as
            // 515, read the output size stored in the job.
            SHORTSIZE s = nOut == RD_PAPER_USER ? pOem->sizOutUserDefPaperMM : pOem->sizOutPaper;
            pSize->cx = s.cx;
            pSize->cy = s.cy;
        }
        if (pal) {
            // The job holds the user paper's size but its margins come from the table. If that
            // record is missing, the size is already filled in while the margins stay zero.
            const CMNDCPAPERSIZE* pEntry = RdFindPaperEntry(pCmnDc, RD_PAPER_USER);
            if (pEntry == nullptr) {
                return FALSE;
            }
            EntryMargins(pEntry, pal);
        }
        return TRUE;
    }
    const CMNDCPAPERSIZE* pEntry = RdFindPaperEntry(pCmnDc, nOut);
    if (pEntry == nullptr) {
        return FALSE;
    }
    if (pSize) {
        pSize->cx = static_cast<LONG>(pEntry->nPaperWidth);
        pSize->cy = static_cast<LONG>(pEntry->nPaperLength);
    }
    if (pal) {
        EntryMargins(pEntry, pal);
    }
    return TRUE;
}

// Gathers key, id, measurements and command text for the output paper; each output is optional and
// is cleared first, so a failed lookup leaves nulls and zeros.
BOOL RdGetPaperInfo(const CMNDCDATA* pCmnDc, const OEMDEV* pOem, LPCSTR* ppszKey, SHORT* pnId,
                    PAPERINFO* pInfo, LPCSTR* ppszText) {
    if (ppszKey) {
        *ppszKey = nullptr;
    }
    if (pnId) {
        *pnId = 0;
    }
    if (pInfo) {
        memset(pInfo, 0, sizeof(*pInfo));
    }
    if (ppszText) {
        *ppszText = nullptr;
    }
    SHORT nOut = pOem->nOutPaperSize;
    if (nOut != RD_OUTPAPER_TWICE) {
        // A combined sheet answers at once: its key, id, size record and command text.
        HALFSHEETINFO half;
        LPCSTR pszKey = nullptr;
        LPCSTR pszCmd = nullptr;
        INT nHalfId = 0;
        if (GetCombinedSheet(pCmnDc, pOem, &half, &pszKey, &nHalfId, &pszCmd)) {
            if (ppszKey) {
                *ppszKey = pszKey;
            }
            if (pnId) {
                *pnId = static_cast<SHORT>(nHalfId);
            }
            if (pInfo) {
                // The sheet record is copied as raw bytes. The assertion guards the size alone, so
                // a change to the field order of either structure must be made in both.
                static_assert(sizeof(*pInfo) == sizeof(half));
                memcpy(pInfo, &half, sizeof(half));
            }
            if (ppszText) {
                *ppszText = pszCmd;
            }
            return TRUE;
        }
    }
    // The markers are not table ids, so they are replaced by the document paper's id before the
    // lookup.
    LONG nId = nOut == RD_OUTPAPER_SAME1 || nOut == RD_OUTPAPER_SAME2 || nOut == RD_OUTPAPER_TWICE
                   ? pOem->nPaperSize
                   : nOut;
    // The lookup would fold user ids anyway; doing it here makes the id returned to the caller
    // RD_PAPER_USER as well, even for a job holding 515.
    if (RdIsUserPaperId(nId)) {
        nId = RD_PAPER_USER;
    }
    const CMNDCPAPERSIZE* pEntry = RdFindPaperEntry(pCmnDc, nId);
    if (pEntry == nullptr) {
        return FALSE;
    }
    if (ppszKey) {
        *ppszKey = pEntry->head.szKey;
    }
    if (pnId) {
        *pnId = static_cast<SHORT>(nId);
    }
    if (pInfo) {
        SIZEL siz;
        // The size is resolved again from the job rather than read from pEntry, because a user
        // paper's dimensions are in the job settings.
        if (!RdGetPaperSize(pCmnDc, pOem, &siz, pInfo->alMargin)) {
            return FALSE;
        }
        pInfo->cx = siz.cx;
        pInfo->cy = siz.cy;
        memcpy(pInfo->aResMargin, pEntry->aResMargin, sizeof(pInfo->aResMargin));
        memcpy(pInfo->alValues, pEntry->adwValues3, sizeof(pInfo->alValues));
        pInfo->alFlags[0] = static_cast<LONG>(pEntry->bMargin);
        pInfo->alFlags[1] = static_cast<LONG>(pEntry->bResMargin);
        pInfo->alFlags[2] = static_cast<LONG>(pEntry->bValues3);
    }
    if (ppszText) {
        *ppszText = pEntry->szCmdValue;
    }
    return TRUE;
}

// TRUE in just the cases where RdGetPaperSize falls back to the document paper: a "same" marker
// without a combined sheet, or the "twice" marker. The two must be changed together.
BOOL RdIsSpecialPaper(const CMNDCDATA* pCmnDc, const OEMDEV* pOem) {
    SHORT nOut = pOem->nOutPaperSize;
    return ((nOut == RD_OUTPAPER_SAME1 || nOut == RD_OUTPAPER_SAME2) && !GetCombinedSheet(pCmnDc, pOem)) ||
           nOut == RD_OUTPAPER_TWICE;
}

// Goes through whole thousandths of an inch, so rounding happens in two steps and may differ from
// a direct conversion. An intermediate 1000 at 600 dpi gives 600 dots.
LONG RdMm10ToDotsVia1000(LONG lMm10, LONG lDpi) {
    return UiMulDiv(UiMm10ToIn1000(lMm10), lDpi, 1000);
}

// Needs an exact resolution match and takes the first one. On FALSE the output is left untouched.
BOOL RdFindResMargins(const CMNDCRESMARGIN (&aResMargin)[6], LONG nDpi, LONG* pal) {
    for (const CMNDCRESMARGIN& r : aResMargin) {
        if (static_cast<LONG>(r.dwResolution) == nDpi) {
            pal[0] = static_cast<LONG>(r.rcMargin.left);
            pal[1] = static_cast<LONG>(r.rcMargin.top);
            pal[2] = static_cast<LONG>(r.rcMargin.right);
            pal[3] = static_cast<LONG>(r.rcMargin.bottom);
            return TRUE;
        }
    }
    return FALSE;
}

// Margins listed for this resolution are used unscaled; otherwise the general user margins are
// converted to dots. The description must not be null.
VOID RdGetUserPaperMargins(const CMNDCDATA* pCmnDc, LONG* pal, LONG nDpi) {
    if (RdFindResMargins(pCmnDc->UserPaperResMargin, nDpi, pal)) {
        return;
    }
    CMNDCMARGIN m = pCmnDc->rcUserPaperMargin;
    const DWORD adw[4] = {m.left, m.top, m.right, m.bottom};
    for (int i = 0; i < 4; ++i) {
        pal[i] = RdMm10ToDotsVia1000(static_cast<LONG>(adw[i]), nDpi);
    }
}

namespace {

// The tray-paper record of a tray id (0x7FFF: the job's tray): the automatic tray's own, else the first
// per-tray record that names the tray; FALSE when none does.
BOOL FindTrayRecord(LONG nTray, const OEMDEV* pOem, PTINFO* pInfo, BOOL* pbAuto) {
    // The replacement comes before the automatic test, so a job whose own tray is automatic also
    // sets *pbAuto.
    if (nTray == 0x7FFF) {
        nTray = pOem->nDefaultSource;
    }
    *pbAuto = nTray == RD_TRAY_AUTO;
    if (*pbAuto) {
        *pInfo = pOem->PTInfoAuto;
        return TRUE;
    }
    for (UINT i = 0; i < OEMDEV_TRAY_COUNT; ++i) {
        PTINFO info = pOem->PTInfoEach[i];
        if (info.nValue == nTray) {
            *pInfo = info;
            return TRUE;
        }
    }
    return FALSE;
}

} // namespace

// For the automatic tray the job's media type is the answer unless the description has detailed
// media types; a null description counts as having none. An unknown tray gives 0.
WORD RdGetTrayPaperType(const CMNDCDATA* pCmnDc, LONG nTray, const OEMDEV* pOem) {
    PTINFO info;
    BOOL bAuto;
    if (!FindTrayRecord(nTray, pOem, &info, &bAuto)) {
        return 0;
    }
    if (bAuto && !(pCmnDc != nullptr && pCmnDc->Feature.fgMediaTypeDetail)) {
        return static_cast<WORD>(pOem->nMediaType);
    }
    return static_cast<WORD>(info.nPaperType2);
}

// Here the automatic tray's record is used directly, without the fallback to the job that the
// paper type has. An unknown tray gives 0, as it does for colour and punching.
WORD RdGetTrayPaperWeight(const CMNDCDATA*, LONG nTray, const OEMDEV* pOem) {
    PTINFO info;
    BOOL bAuto;
    return FindTrayRecord(nTray, pOem, &info, &bAuto) ? static_cast<WORD>(info.nPaperWeight) : 0;
}

WORD RdGetTrayPaperColor(const CMNDCDATA*, LONG nTray, const OEMDEV* pOem) {
    PTINFO info;
    BOOL bAuto;
    return FindTrayRecord(nTray, pOem, &info, &bAuto) ? static_cast<WORD>(info.nPaperColor) : 0;
}

BYTE RdGetTrayPrePunched(const CMNDCDATA*, LONG nTray, const OEMDEV* pOem) {
    PTINFO info;
    BOOL bAuto;
    return FindTrayRecord(nTray, pOem, &info, &bAuto) ? info.nPaperPrePunched : 0;
}

// Returns a position in the media table, not an id. Failure also leaves 0, which is a valid
// position, so the caller must test the return value.
BOOL RdGetSourcePaperType(const CMNDCDATA* pCmnDc, const OEMDEV* pOem, SHORT* pnIndex) {
    *pnIndex = 0;
    if (pCmnDc == nullptr || pCmnDc->pMediaType == nullptr) {
        return FALSE;
    }
    LONG nType = pOem->nMediaType;
    // With detailed types the record of the job's source tray decides; without them the job's
    // single media type applies whatever the tray.
    if (pCmnDc->Feature.fgMediaTypeDetail) {
        PTINFO info;
        BOOL bAuto;
        if (!FindTrayRecord(pOem->nDefaultSource, pOem, &info, &bAuto)) {
            return FALSE;
        }
        nType = info.nPaperType2;
    }
    for (SHORT i = 0; pCmnDc->pMediaType[i].head.szKey[0] != '\0'; ++i) {
        if (pCmnDc->pMediaType[i].head.nId == nType) {
            *pnIndex = i;
            return TRUE;
        }
    }
    return FALSE;
}

// As with the media index, 0 can mean the first entry or no match, and only the return value tells
// them apart.
BOOL RdFindResolutionIndex(const CMNDCDATA* pCmnDc, const OEMDEV* pOem, SHORT* pnIndex) {
    *pnIndex = 0;
    if (pCmnDc == nullptr || pCmnDc->pResolution == nullptr) {
        return FALSE;
    }
    for (SHORT i = 0; pCmnDc->pResolution[i].head.szKey[0] != '\0'; ++i) {
        if (pCmnDc->pResolution[i].head.nId == pOem->byResolution) {
            *pnIndex = i;
            return TRUE;
        }
    }
    return FALSE;
}

// Answers 15 or 17 from orientation and the paper's feed code. With bLayout set, orientation 1
// becomes 2; a nonzero feed code then gives 15, a zero one 17.
LONG RdGetFeedDirection(const CMNDCDATA* pCmnDc, LONG nId, LONG nOrientation, const OEMDEV* pOem) {
    if (pOem->bLayout) {
        nOrientation = nOrientation == 1 ? 2 : 1;
    }
    // These duplex modes on a device without the booklet feature skip the paper's feed code
    // altogether.
    if ((pOem->nDuplex == 3 || pOem->nDuplex == 4) &&
        !(pCmnDc != nullptr && pCmnDc->Feature.fgBookletPrint)) {
        return nOrientation == 1 ? 15 : 17;
    }
    const CMNDCPAPERSIZE* pEntry = RdFindPaperEntry(pCmnDc, nId);
    // An unknown paper gives 15 for either orientation.
    if (pEntry == nullptr) {
        return 15;
    }
    if (pEntry->nFeedCode != 0) {
        return nOrientation == 1 ? 17 : 15;
    }
    return nOrientation == 1 ? 15 : 17;
}

// Turns a marker into a real paper id. For "twice" this is the record's double id if it has one,
// else the paper itself, whereas RdGetPaperSize keeps the document size for that marker.
LONG RdResolveOutPaper(const CMNDCDATA* pCmnDc, LONG nPaperId, LONG nOutId) {
    if (nOutId == RD_OUTPAPER_SAME1 || nOutId == RD_OUTPAPER_SAME2) {
        return nPaperId;
    }
    if (nOutId == RD_OUTPAPER_TWICE) {
        const CMNDCPAPERSIZE* pEntry = RdFindPaperEntry(pCmnDc, nPaperId);
        return pEntry != nullptr && pEntry->bDouble ? static_cast<LONG>(pEntry->nDoubleId) : nPaperId;
    }
    return nOutId;
}

BOOL RdPaperAllowsPrintPosition(const CMNDCDATA* pCmnDc, LONG nPaperId, LONG nOutId) {
    LONG r = RdResolveOutPaper(pCmnDc, nPaperId, nOutId);
    if (RdIsUserPaperId(r)) {
        return TRUE;
    }
    const CMNDCPAPERSIZE* pEntry = RdFindPaperEntry(pCmnDc, r);
    // A paper missing from the table is allowed; only a record that says zero forbids the
    // position.
    return pEntry == nullptr || pEntry->nPrintPosition != 0;
}

// Returns the bytes before the first zero, not the API's count. The buffer is cleared first, so
// text converted with an explicit length still ends in a zero.
INT RdWideToMultiByte(LPCWSTR pszWide, INT cch, LPSTR pszOut, INT cbOut, INT nCodePage) {
    if (pszOut == nullptr || cbOut <= 0) {
        return 0;
    }
    memset(pszOut, 0, static_cast<size_t>(cbOut));
    UINT cp = nCodePage == -1 ? GetACP() : static_cast<UINT>(nCodePage);
    if (pszWide != nullptr) {
        WideCharToMultiByte(cp, 0, pszWide, cch, pszOut, cbOut, nullptr, nullptr);
    }
    // Exactly full output loses its last byte to the terminator: four ASCII characters into four
    // bytes leave three, and 3 is returned.
    pszOut[cbOut - 1] = 0;
    return static_cast<INT>(strlen(pszOut));
}

LONG RdGetNupMode(const OEMDEV* pOem) {
    if (!pOem->bNup) {
        return 0;
    }
    LONG n = pOem->nNup;
    // Modes 7, 8 and 9 are reported as no n-up even though the switch is on.
    return n == 7 || n == 8 || n == 9 ? 0 : n;
}

// ---- Capability predicates -----------------------------------------------------------------------------

LONG RdGetDevCapability(DWORD dwIndex) {
    const CMNDCDATA* p = RdGetCmnDevCap();
    if (p == nullptr) {
        return 0;
    }
    const CMNDCFEATURE& f = p->Feature;
    // Only the low byte selects, so 0x105 asks the same as 5. The numbers are repeated as literals
    // in the predicates below and must stay in step.
    switch (dwIndex & 0xFF) {
    case 0:
        return f.fgBookletPrint;
    case 1:
        return f.fgImageShiftPrint;
    case 2:
        return f.fgFCoverPrint;
    case 3:
        return f.fgBCoverPrint;
    case 4:
        return f.fgOHPPrint;
    case 5:
        return f.fgSeparatePagePrintDriver;
    case 6:
        return f.fgAccountTrackSetting;
    case 7:
        return f.fgMultiDepartmentMng;
    case 8:
        return f.fgSeparatePagePrint;
    // An unlisted index counts as supported, but only once a description exists; without one the
    // answer is 0.
    default:
        return 1;
    }
}

// Duplex values 3 and 4 mean a booklet here only when the device has the feature, so the setting
// alone is not enough.
BOOL RdIsBooklet(const OEMDEV* pOem) {
    return (pOem->nDuplex == 3 || pOem->nDuplex == 4) && RdGetDevCapability(0) != 0;
}

BOOL RdIsNupOrBooklet(const OEMDEV* pOem) {
    return RdGetNupMode(pOem) != 0 || RdIsBooklet(pOem);
}

BOOL RdIsOhpInterleave(const OEMDEV* pOem) {
    return pOem->bOHP && RdGetDevCapability(4) != 0;
}

// Depends on the device alone. It reads a different flag from RdIsSeparatorPageOn, which also
// needs the job's switch.
BOOL RdCanDrawSeparatorPage() {
    return RdGetDevCapability(5) != 0;
}

BOOL RdIsSeparatorPageOn(const OEMDEV* pOem) {
    return RdGetDevCapability(8) != 0 && pOem->CoverPrinter.bSeparator;
}

BOOL RdIsFrontCoverOn(const OEMDEV* pOem) {
    return pOem->bFrontCover && RdGetDevCapability(2) != 0;
}

BOOL RdIsBackCoverOn(const OEMDEV* pOem) {
    return pOem->bBackCover && RdGetDevCapability(3) != 0;
}

BOOL RdIsImageShiftOn(const OEMDEV* pOem) {
    return pOem->bImgShift && RdGetDevCapability(1) != 0;
}

BOOL RdIsDuplexablePaper(const RDPAGESETUP* pSetup) {
    SHORT nOut = pSetup->nOutPaperSize;
    // The "twice" marker is not included, so such a job is judged by its output id and output
    // size.
    BOOL bOwn = nOut == RD_OUTPAPER_SAME1 || nOut == RD_OUTPAPER_SAME2;
    LONG nId = bOwn ? pSetup->nPaperSize : nOut;
    LONG cx = bOwn ? pSetup->cxPaper : pSetup->cxOutPaper;
    LONG cy = bOwn ? pSetup->cyPaper : pSetup->cyOutPaper;
    // These ids are refused whatever their dimensions.
    static const LONG kSmallPapers[] = {6, 11, 20, 27, 28, 31, 37, 43, 73, 74, 82, 91, 267, 272, 275};
    for (LONG n : kSmallPapers) {
        if (nId == n) {
            return FALSE;
        }
    }
    // Both limits are inclusive and the sides are not swapped: 1820 by 2570 passes, while 2570 by
    // 1820 fails on its length.
    if (cy < 2570 || cx < 1820) {
        return FALSE;
    }
    // The paper may pass and the job still be refused for its media type.
    static const LONG kSimplexMedia[] = {265, 268, 269, 270, 271, 273, 275, 277};
    for (LONG n : kSimplexMedia) {
        if (pSetup->nMediaType == n) {
            return FALSE;
        }
    }
    return TRUE;
}
