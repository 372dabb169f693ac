// The public colour and duplex fields from the private settings, and the duplex merges.
#include <windows.h>

#include <sheetmodel.h>

// Carries the private colour and duplex settings over to the public DEVMODE fields, and applies
// duplex requests to the private record. The duplex direction comes from IsDuplexVertical and
// IsDuplexHorizontal, and so from the binding edge and the sheet's orientation. SetPublicDuplexOf
// and the two merges return 1 only when they changed a value.
void SetPublicColor(const CMNDCDATA* pCmnDc, PDEVMODEW pdm, const OEMDEV* pOemDev) {
    if (!pdm) {
        return;
    }
    if (!pCmnDc) {
        pdm->dmColor = DMCOLOR_COLOR;
    } else if (pCmnDc->byDevInfo_dmColor == 2) {
        pdm->dmColor = DMCOLOR_MONOCHROME;
    } else if (pCmnDc->byDevInfo_dmColor == 3) {
        // Monochrome needs both the colour selection and nColorMode 1; without a private record
        // the result is colour.
        pdm->dmColor = pCmnDc->Feature.nSelectColorUI != 0 && pOemDev && pOemDev->nColorMode == 1
                           ? DMCOLOR_MONOCHROME
                           : DMCOLOR_COLOR;
    } else {
        pdm->dmColor = DMCOLOR_COLOR;
    }
}

INT SetPublicDuplexOf(const CMNDCDATA* pCmnDc, PDEVMODEW pdm, const OEMDEV* pOemDev, INT nExcelSimplex,
                      LPCVOID pExcelGate) {
    if (!pdm || !pOemDev) {
        return 0;
    }
    short nOld = pdm->dmDuplex;
    // With both arguments set, the private duplex setting is not consulted: the field is either
    // forced to simplex or left alone.
    if (nExcelSimplex && pExcelGate) {
        if (pOemDev->dwProcessVersion >= 14 && pdm->dmDuplex != DMDUP_SIMPLEX) {
            pdm->dmDuplex = DMDUP_SIMPLEX;
            return 1;
        }
        return 0;
    }
    WORD nOrient = pOemDev->nOrientation;
    if (pCmnDc && pCmnDc->Feature.fgBindingEdge) {
        if (IsDuplexVertical(pCmnDc, nOrient, pOemDev) == 1 || pOemDev->nDuplex == 3 ||
            pOemDev->nDuplex == 4) {
            pdm->dmDuplex = DMDUP_VERTICAL;
        } else if (IsDuplexHorizontal(pCmnDc, nOrient, pOemDev) == 1) {
            pdm->dmDuplex = DMDUP_HORIZONTAL;
        } else {
            pdm->dmDuplex = DMDUP_SIMPLEX;
        }
    } else if (pOemDev->nDuplex == 1) {
        pdm->dmDuplex = DMDUP_SIMPLEX;
    } else if (pOemDev->nDuplex == 3 || pOemDev->nDuplex == 4 || pOemDev->bMusenToji) {
        // These settings rank before the edge tests, so they give vertical even where the edge
        // would mean horizontal, but nDuplex 1 has already won above.
        pdm->dmDuplex = DMDUP_VERTICAL;
    } else if (IsDuplexVertical(pCmnDc, nOrient, pOemDev) == 1) {
        pdm->dmDuplex = DMDUP_VERTICAL;
    } else if (IsDuplexHorizontal(pCmnDc, nOrient, pOemDev) == 1) {
        // When no branch matches, dmDuplex keeps its value, whereas the binding-edge path above
        // falls back to simplex.
        pdm->dmDuplex = DMDUP_HORIZONTAL;
    }
    return pdm->dmDuplex != nOld ? 1 : 0;
}

INT MergeDuplexNone(POEMDEV pOemDev) {
    if (!pOemDev || pOemDev->nDuplex == 1) {
        return 0;
    }
    pOemDev->nDuplex = 1;
    return 1;
}

INT MergeDuplexFourEdge(POEMDEV pOemDev, INT nRequest) {
    if (!pOemDev || (nRequest != 2 && nRequest != 3)) {
        return 0;
    }
    INT nKind = GetNupKind(pOemDev);
    if (nKind > 5) {
        return 0;
    }
    BOOL bTurn = nKind == 1 || nKind == 3;
    // The turn of N-up kinds 1 and 3 is counted in: orientation 1 with kind 1 is treated as
    // landscape.
    BOOL bPortrait = (pOemDev->nOrientation == 1) != bTurn;
    BYTE n = pOemDev->nBinding;
    BYTE nNew = n;
    // Each combination of request and orientation accepts a pair of edges. An edge already in the
    // pair stays, otherwise the pair's even value is taken: request 2 on a portrait sheet keeps 1
    // but turns 6 into 0.
    if (nRequest == 2) {
        if (bPortrait) {
            nNew = (n == 0 || n == 1) ? n : 0;
        } else {
            nNew = (n == 2 || n == 3) ? n : 2;
        }
    } else {
        if (bPortrait) {
            nNew = (n == 6 || n == 7) ? n : 6;
        } else {
            nNew = (n == 4 || n == 5) ? n : 4;
        }
    }
    if (nNew == n) {
        return 0;
    }
    pOemDev->nBinding = nNew;
    return 1;
}
