// The paper table, the output paper, the combined half-sheet and the N-up kinds.
#include <windows.h>

#include <sheetmodel.h>

// Looks up papers in the capability record's table and derives the output paper, its dimensions
// and the half-sheet of combined printing; the last functions reduce the N-up setting to a few
// kinds. GetOutPaperSize turns the placeholder ids for "same" and "twice" into a real id, and the
// dimension and half-sheet functions start from that. Table papers bring their own sizes, while
// user-defined, custom and server form papers take theirs from the private record. The table must
// end with an entry whose key is empty.
const CMNDCPAPERSIZE* FindPaperEntry(const CMNDCDATA* pCmnDc, INT nPaperId) {
    if (!pCmnDc || !pCmnDc->pPaperSize) {
        return nullptr;
    }
    for (const CMNDCPAPERSIZE* p = pCmnDc->pPaperSize; p->head.szKey[0] != 0; ++p) {
        if (p->head.nId == nPaperId) {
            return p;
        }
    }
    return nullptr;
}

// Searches backwards: the result is the entry that names this paper as its half. If the A3 entry
// carries the double key "A4", asking for A4 gives the id of A3. 0 means that no entry does.
WORD GetDoubledPaper(const CMNDCDATA* pCmnDc, SHORT nPaperId) {
    // These papers have no larger entry to find, so the id is handed back and GetOutPaperDimension
    // doubles the size itself.
    if (nPaperId == PAPERID_USER || IsCustomPaperId(nPaperId) || IsServerFormPaperId(nPaperId)) {
        return static_cast<WORD>(nPaperId);
    }
    const CMNDCPAPERSIZE* pEntry = FindPaperEntry(pCmnDc, nPaperId);
    if (!pEntry) {
        return 0;
    }
    CHAR szKey[CMNDC_KEY_CHARS];
    lstrcpynA(szKey, pEntry->head.szKey, CMNDC_KEY_CHARS);
    for (const CMNDCPAPERSIZE* p = pCmnDc->pPaperSize; p->head.szKey[0] != 0; ++p) {
        if (p->bDouble != 0) {
            CHAR szDouble[32];
            lstrcpynA(szDouble, p->szDoubleKey, ARRAYSIZE(szDouble));
            if (lstrcmpiA(szDouble, szKey) == 0) {
                return static_cast<WORD>(p->head.nId);
            }
        }
    }
    return 0;
}

SHORT ResolveOutPaperSize(const CMNDCDATA* pCmnDc, SHORT nPaperSize, SHORT nOutPaperSize) {
    if (nOutPaperSize == PAPERID_OUT_SAME1 || nOutPaperSize == PAPERID_OUT_SAME2) {
        return nPaperSize;
    }
    if (nOutPaperSize == PAPERID_OUT_TWICE) {
        WORD w = GetDoubledPaper(pCmnDc, nPaperSize);
        // Without a larger paper the input paper is used.
        return w != 0 ? static_cast<SHORT>(w) : nPaperSize;
    }
    return nOutPaperSize;
}

SHORT GetOutPaperSize(const CMNDCDATA* pCmnDc, const OEMDEV* pOemDev) {
    if (!pOemDev) {
        return 0;
    }
    return ResolveOutPaperSize(pCmnDc, pOemDev->nPaperSize, pOemDev->nOutPaperSize);
}

BOOL GetOutPaperDimension(const CMNDCDATA* pCmnDc, const OEMDEV* pOemDev, LONG* pSize) {
    if (!pOemDev || !pSize) {
        return FALSE;
    }
    SHORT nId = GetOutPaperSize(pCmnDc, pOemDev);
    SHORT nOut = pOemDev->nOutPaperSize;
    // True when the output paper was chosen directly and not through a placeholder. Only then does
    // the record's output size apply; otherwise the input paper's size is taken.
    BOOL bOwn = nId == nOut;
    LONG w = 0;
    LONG l = 0;
    if (IsServerFormPaperId(nId) || IsCustomPaperId(nId)) {
        SHORTSIZE s = bOwn ? pOemDev->sizOutPaper : pOemDev->sizServerPaper;
        w = s.cx;
        l = s.cy;
    } else if (nId == PAPERID_USER) {
        SHORTSIZE s = nOut == PAPERID_USER ? pOemDev->sizOutUserDefPaperMM : pOemDev->sizInUserDefPaperMM;
        w = s.cx;
        l = s.cy;
    } else {
        const CMNDCPAPERSIZE* pEntry = FindPaperEntry(pCmnDc, nId);
        if (!pEntry) {
            return FALSE;
        }
        pSize[0] = static_cast<LONG>(pEntry->nPaperWidth);
        pSize[1] = static_cast<LONG>(pEntry->nPaperLength);
        return TRUE;
    }
    // Two sheets are laid side by side along their width: 2100 by 2970 becomes 2970 by 4200. Table
    // papers have returned above, since their id was already exchanged for the larger paper where
    // there is one.
    if (nOut == PAPERID_OUT_TWICE) {
        pSize[0] = l;
        pSize[1] = 2 * w;
    } else {
        pSize[0] = w;
        pSize[1] = l;
    }
    return TRUE;
}

// The driver builds the booklet only when the printer cannot, so this excludes the printer booklet
// case of the orientation functions.
BOOL IsDriverBooklet(const CMNDCDATA* pCmnDc, const OEMDEV* pOemDev) {
    if (!pCmnDc || !pOemDev) {
        return FALSE;
    }
    return pCmnDc->Feature.fgBookletPrint == 0 && (pOemDev->nDuplex == 3 || pOemDev->nDuplex == 4);
}

BOOL GetCombinedSheetData(const CMNDCDATA* pCmnDc, SHORT nPaperId, BOOL bUseOutputSize, const OEMDEV* pOemDev,
                          LPCSTR* ppszKey, INT* pnId, PHALFSHEETINFO pInfo, LPCSTR* ppszCmdValue) {
    // The outputs are cleared before the first check, so a failed call leaves null, 0 and an empty
    // half-sheet. Each output pointer may be null.
    if (ppszKey) {
        *ppszKey = nullptr;
    }
    if (pnId) {
        *pnId = 0;
    }
    if (pInfo) {
        ZeroMemory(pInfo, sizeof(*pInfo));
    }
    if (ppszCmdValue) {
        *ppszCmdValue = nullptr;
    }
    if (!pOemDev) {
        return FALSE;
    }
    const CMNDCPAPERSIZE* pEntry;
    LONG w;
    LONG l;
    LPCSTR pszKey;
    INT nId;
    LPCSTR pszCmd;
    if (nPaperId == PAPERID_USER || IsCustomPaperId(nPaperId) || IsServerFormPaperId(nPaperId)) {
        pEntry = FindPaperEntry(pCmnDc, PAPERID_USER);
        if (!pEntry) {
            return FALSE;
        }
        SHORTSIZE s = bUseOutputSize ? pOemDev->sizOutPaper : pOemDev->sizPaper;
        // Halves the sheet across its length and turns it: 2970 by 4200 gives 2100 by 2970. The
        // division drops an odd last unit.
        w = s.cy / 2;
        l = s.cx;
        pszKey = pEntry->head.szKey;
        nId = pEntry->head.nId;
        pszCmd = pEntry->szCmdValue;
    } else {
        pEntry = FindPaperEntry(pCmnDc, nPaperId);
        // A table paper that is not marked as double has no half to report.
        if (!pEntry || pEntry->bDouble == 0) {
            return FALSE;
        }
        w = static_cast<LONG>(pEntry->nDoubleWidth);
        l = static_cast<LONG>(pEntry->nDoubleLength);
        pszKey = pEntry->szDoubleKey;
        nId = static_cast<INT>(pEntry->nDoubleId);
        pszCmd = pEntry->szDoubleCmdValue;
    }
    if (ppszKey) {
        *ppszKey = pszKey;
    }
    if (pnId) {
        *pnId = nId;
    }
    if (ppszCmdValue) {
        *ppszCmdValue = pszCmd;
    }
    if (pInfo) {
        pInfo->nWidth = w;
        pInfo->nLength = l;
        // Only the size is that of the half; the margins and the values below are those stored in
        // the looked-up entry itself.
        pInfo->rcPaperMargin = pEntry->rcPaperMargin;
        CopyMemory(pInfo->aResMargin,
                   reinterpret_cast<const BYTE*>(pEntry) + offsetof(CMNDCPAPERSIZE, aResMargin),
                   sizeof(pInfo->aResMargin));
        CopyMemory(pInfo->adwValues3,
                   reinterpret_cast<const BYTE*>(pEntry) + offsetof(CMNDCPAPERSIZE, adwValues3),
                   sizeof(pInfo->adwValues3));
        pInfo->bMargin = pEntry->bMargin;
        pInfo->bResMargin = pEntry->bResMargin;
        pInfo->bValues3 = pEntry->bValues3;
    }
    return TRUE;
}

BOOL GetCombinedSheetInfo(const CMNDCDATA* pCmnDc, const OEMDEV* pOemDev, LPCSTR* ppszKey, INT* pnId,
                          PHALFSHEETINFO pInfo, LPCSTR* ppszCmdValue) {
    if (!pOemDev) {
        return FALSE;
    }
    // A half-sheet exists only where the driver puts two pages on one sheet: its own booklet,
    // bLayout or bMusenToji.
    if (!IsDriverBooklet(pCmnDc, pOemDev) && !pOemDev->bLayout && !pOemDev->bMusenToji) {
        return FALSE;
    }
    SHORT nOut = pOemDev->nOutPaperSize;
    // A placeholder means that no separate output size was chosen, so the half is then taken from
    // sizPaper instead of sizOutPaper.
    BOOL bUseOutput = nOut != PAPERID_OUT_SAME1 && nOut != PAPERID_OUT_SAME2 && nOut != PAPERID_OUT_TWICE;
    return GetCombinedSheetData(pCmnDc, GetOutPaperSize(pCmnDc, pOemDev), bUseOutput, pOemDev, ppszKey, pnId,
                                pInfo, ppszCmdValue);
}

// ---- N-up
// ---------------------------------------------------------------------------------------------------

INT GetNupKind(const OEMDEV* pOemDev) {
    // nNup counts only while bNup is set; a value left there otherwise is ignored.
    if (!pOemDev || !pOemDev->bNup) {
        return 0;
    }
    INT n = pOemDev->nNup;
    // Other values pass through unchanged, which is why callers test for kinds above 5.
    return (n == 7 || n == 8 || n == 9) ? 0 : n;
}

// Gives 1 for landscape, 0 for portrait and -1 when there is no record or the kind is above 5.
// Orientation 1 with kind 1 gives 1. Booklet and layout are not considered, unlike in
// GetSheetOrientation.
INT IsLandscapeSheet(const OEMDEV* pOemDev) {
    if (!pOemDev) {
        return -1;
    }
    INT nKind = GetNupKind(pOemDev);
    if (nKind > 5) {
        return -1;
    }
    BOOL bTurn = nKind == 1 || nKind == 3;
    if (pOemDev->nOrientation == 1) {
        return bTurn ? 1 : 0;
    }
    return bTurn ? 0 : 1;
}

INT GetNupStyleKind(const OEMDEV* pOemDev) {
    INT nKind = GetNupKind(pOemDev);
    if (nKind == 1) {
        // Kind 1 implies a record, because GetNupKind gives 0 for null; the pointer needs no test
        // of its own.
        return pOemDev->nOrientation == 1 ? 0 : 1;
    }
    if (nKind >= 2 && nKind <= 5) {
        return 2;
    }
    return -1;
}

// Goes by nNup alone, without looking at bNup; 1 stands for no poster.
INT GetPosterTiles(const OEMDEV* pOemDev) {
    if (!pOemDev) {
        return 1;
    }
    switch (pOemDev->nNup) {
    case 7:
        return 2;
    case 8:
        return 3;
    case 9:
        return 4;
    default:
        return 1;
    }
}
