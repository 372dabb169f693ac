// How the printed sheet lies, which edge is bound and which way a two-sided sheet turns.
#include <windows.h>

#include <sheetmodel.h>

namespace {

// Derives how the printed sheet lies, then which edge is bound, and from both whether a two-sided
// sheet turns vertically or horizontally. GetSheetOrientation refines GetNupSheetOrientation, and
// GetBindingEdge needs its result to settle an automatic edge. IsVerticalDuplexBinding combines
// edge and orientation, and the last four functions split duplex and booklet by its answer.
BOOL IsBooklet(const OEMDEV* p) {
    return p->nDuplex == 3 || p->nDuplex == 4;
}

} // namespace

INT GetNupSheetOrientation(const CMNDCDATA* pCmnDc, WORD nOrientation, const OEMDEV* pOemDev) {
    if (!pOemDev) {
        return nOrientation == 1 ? 1 : 2;
    }
    // A booklet made by the printer turns the sheet whatever the N-up setting says, so this test
    // comes first.
    if (IsBooklet(pOemDev) && pCmnDc && pCmnDc->Feature.fgBookletPrint) {
        return nOrientation == 1 ? 2 : 1;
    }
    INT nKind = GetNupKind(pOemDev);
    if (nKind > 5) {
        return nOrientation & 0xFF;
    }
    // Kinds 1 and 3 turn the sheet: orientation 1 gives 2 with kind 1, but stays 1 with kind 2.
    BOOL bTurn = nKind == 1 || nKind == 3;
    if (nOrientation == 1) {
        return bTurn ? 2 : 1;
    }
    return bTurn ? 1 : 2;
}

INT GetSheetOrientation(const CMNDCDATA* pCmnDc, WORD nOrientation, const OEMDEV* pOemDev) {
    INT r = GetNupSheetOrientation(pCmnDc, nOrientation, pOemDev);
    // The same cases that GetNupSheetOrientation settles early must leave here too, or the layout
    // turn below would flip their result.
    if (!pOemDev || (IsBooklet(pOemDev) && pCmnDc && pCmnDc->Feature.fgBookletPrint) ||
        GetNupKind(pOemDev) > 5) {
        return r;
    }
    // GetNupKind reports posters as 0, so they have to be recognised from nNup itself. Without a
    // poster, bLayout turns the sheet once more: orientation 1 with kind 1 becomes 2 and then 1
    // again.
    BOOL bPoster = pOemDev->bNup && (pOemDev->nNup == 7 || pOemDev->nNup == 8 || pOemDev->nNup == 9);
    if (pOemDev->bLayout && !bPoster) {
        r = r == 1 ? 2 : 1;
    }
    return r;
}

INT GetAutoBindingEdge(const CMNDCDATA* pCmnDc, SHORT nPaperId, INT nSheetOrientation,
                       const OEMDEV* pOemDev) {
    INT nId = nPaperId;
    // Server forms and custom papers are looked up through the table's user-defined entry.
    if ((nId & PAPERID_SERVER_FORM) || (nId >= PAPERID_CUSTOM_FIRST && nId <= PAPERID_CUSTOM_LAST)) {
        nId = PAPERID_USER;
    }
    if (pOemDev && IsBooklet(pOemDev) && !(pCmnDc && pCmnDc->Feature.fgBookletPrint)) {
        return nSheetOrientation == 1 ? 15 : 17;
    }
    const CMNDCPAPERSIZE* pEntry = FindPaperEntry(pCmnDc, nId);
    if (!pEntry) {
        return 15;
    }
    if (pEntry->nFeedCode != 0) {
        return nSheetOrientation == 1 ? 17 : 15;
    }
    return nSheetOrientation == 1 ? 15 : 17;
}

INT GetBindingEdge(const CMNDCDATA* pCmnDc, WORD nOrientation, const OEMDEV* pOemDev) {
    if (!pOemDev) {
        return 0;
    }
    INT nBinding = pOemDev->nBinding;
    // A printer booklet overrides the stored edge and takes the automatic one, just as the value
    // 14 does.
    BOOL bPrinterBooklet = pCmnDc && pCmnDc->Feature.fgBookletPrint == 1 && IsBooklet(pOemDev);
    if (nBinding != 14 && !bPrinterBooklet) {
        return nBinding;
    }
    SHORT nOut = ResolveOutPaperSize(pCmnDc, pOemDev->nPaperSize, pOemDev->nOutPaperSize);
    return GetAutoBindingEdge(pCmnDc, nOut, GetSheetOrientation(pCmnDc, nOrientation, pOemDev), pOemDev);
}

INT IsVerticalDuplexBinding(const CMNDCDATA* pCmnDc, WORD nOrientation, const OEMDEV* pOemDev) {
    INT nEdge = GetBindingEdge(pCmnDc, nOrientation, pOemDev);
    // The first group is vertical however the sheet lies; 15 to 17 depend on it. With an automatic
    // edge from a table entry whose feed code is 0, orientation 1 gives 15 and the other gives 17,
    // both vertical; a nonzero feed code swaps the edges and makes both horizontal.
    switch (nEdge) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 10:
    case 12:
        return 1;
    case 15:
    case 16:
        return GetSheetOrientation(pCmnDc, nOrientation, pOemDev) == 1 ? 1 : 0;
    case 17:
        return GetSheetOrientation(pCmnDc, nOrientation, pOemDev) != 1 ? 1 : 0;
    default:
        return 0;
    }
}

// A null record would yield edge 0, which counts as vertical, so the record is tested first.
INT IsDuplexVertical(const CMNDCDATA* pCmnDc, WORD nOrientation, const OEMDEV* pOemDev) {
    return pOemDev && pOemDev->nDuplex == 2 && IsVerticalDuplexBinding(pCmnDc, nOrientation, pOemDev) ? 1 : 0;
}

INT IsDuplexHorizontal(const CMNDCDATA* pCmnDc, WORD nOrientation, const OEMDEV* pOemDev) {
    return pOemDev && pOemDev->nDuplex == 2 && !IsVerticalDuplexBinding(pCmnDc, nOrientation, pOemDev) ? 1
                                                                                                       : 0;
}

INT IsBookletVertical(const CMNDCDATA* pCmnDc, WORD nOrientation, const OEMDEV* pOemDev) {
    return pOemDev && IsBooklet(pOemDev) && IsVerticalDuplexBinding(pCmnDc, nOrientation, pOemDev) ? 1 : 0;
}

INT IsBookletHorizontal(const CMNDCDATA* pCmnDc, WORD nOrientation, const OEMDEV* pOemDev) {
    return pOemDev && IsBooklet(pOemDev) && !IsVerticalDuplexBinding(pCmnDc, nOrientation, pOemDev) ? 1 : 0;
}
