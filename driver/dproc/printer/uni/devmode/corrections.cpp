// Sheet decisions (how the printed sheet lies, which edge is bound, which way a two-sided sheet turns, what a
// tray holds) and the corrections that bring dependent settings back into line after a change.
#include <windows.h>

#include "devmode.h"
#include "dm_context.h"

namespace {

// Fallback id, used when the tray-name table is null or has no "InTrayAuto" row.
constexpr INT kTrayAuto = 7;
// Passed as a tray id, this stands for whichever tray nDefaultSource holds; both tray functions
// below resolve it first.
constexpr WORD kCurrentTray = 0x7FFF;

// The automatic tray: the id of the tray-name row "InTrayAuto", which the description may change.
INT AutoTrayId() {
    const CMNDCTRAYNAME* pRows = CmnDevCap_TrayNameTable();
    for (int r = 0; pRows && pRows[r].szName[0] != 0; ++r) {
        if (XpdKeyEquals(pRows[r].szName, "InTrayAuto")) {
            return pRows[r].nTrayId;
        }
    }
    return kTrayAuto;
}

BOOL IsFourEdge(const CMNDCDATA* pCmnDc) {
    return pCmnDc && pCmnDc->Feature.fgBindingEdge != 0;
}

// Substitutes of a staple or punch item for the binding edges 15, 16, 17.
INT FixFinishing(const PCMNDCFINISHOPTION pList, POEMDEV pOemDev, BOOL bPunch) {
    const CMNDCDATA* pCmnDc = DmCmnDc();
    if (!pList || !pOemDev) {
        return 0;
    }
    // The edge is worked out from the current settings on each call, so a correction that changes
    // them has to run before this one to be taken into account.
    INT nEdge = GetBindingEdge(pCmnDc, pOemDev->nOrientation, pOemDev);
    if (nEdge < 15 || nEdge > 17) {
        return 0;
    }
    BYTE nCurrent = bPunch ? pOemDev->nPunchNum : pOemDev->nStapleMode;
    for (const CMNDCFINISHOPTION* p = pList; p->head.szKey[0] != 0; ++p) {
        // A current value that the list does not contain runs through to the end and stays as it
        // is.
        if (p->head.nId != nCurrent) {
            continue;
        }
        // aBind is indexed from edge 15, so edge 16 reads aBind[1]; the range check above keeps
        // the index within 0 to 2.
        CMNDCBINDCONFLICT bind = p->aBind[nEdge - 15];
        if (bind.dwConflict == 0) {
            return 0;
        }
        BYTE nNew = static_cast<BYTE>(bind.dwSubstitute);
        if (nNew == nCurrent) {
            return 0;
        }
        if (bPunch) {
            pOemDev->nPunchNum = nNew;
        } else {
            pOemDev->nStapleMode = nNew;
        }
        return 1;
    }
    return 0;
}

} // namespace

// Returns OEMDEV_TRAY_COUNT for a null pOemDev, the automatic tray and an unknown tray alike. That
// value is one past the last PTInfoEach entry, so callers must test it before indexing.
INT GetTrayInfoIndex(const CMNDCDATA* pCmnDc, INT nTrayId, const OEMDEV* pOemDev) {
    UNREFERENCED_PARAMETER(pCmnDc);
    if (!pOemDev) {
        return OEMDEV_TRAY_COUNT;
    }
    INT nTray = nTrayId == kCurrentTray ? pOemDev->nDefaultSource : nTrayId;
    if (nTray == AutoTrayId()) {
        return OEMDEV_TRAY_COUNT;
    }
    for (UINT i = 0; i < OEMDEV_TRAY_COUNT; ++i) {
        if (pOemDev->PTInfoEach[i].nValue == nTray) {
            return static_cast<INT>(i);
        }
    }
    return OEMDEV_TRAY_COUNT;
}

INT GetTrayMediaType(const CMNDCDATA* pCmnDc, INT nTrayId, const OEMDEV* pOemDev) {
    if (!pOemDev) {
        return 0;
    }
    INT nTray = nTrayId == kCurrentTray ? pOemDev->nDefaultSource : nTrayId;
    // The automatic tray has to be handled before the lookup, which reports it as not found and
    // would give 0 here.
    if (nTray == AutoTrayId()) {
        return pCmnDc && pCmnDc->Feature.fgMediaTypeDetail ? pOemDev->PTInfoAuto.nPaperType2
                                                           : pOemDev->nMediaType;
    }
    INT i = GetTrayInfoIndex(pCmnDc, nTray, pOemDev);
    return i < static_cast<INT>(OEMDEV_TRAY_COUNT) ? pOemDev->PTInfoEach[i].nPaperType2 : 0;
}

// Returns 1 when nBinding was rewritten and 0 when it already fits or pOemDev is null.
INT FixBindingEdge(POEMDEV pOemDev) {
    if (!pOemDev) {
        return 0;
    }
    BYTE n = pOemDev->nBinding;
    BYTE nNew = n;
    if (IsFourEdge(DmCmnDc())) {
        // Portrait-sheet codes 0, 1, 6, 7 and their landscape partners 2, 3, 4, 5.
        static const BYTE kToPortrait[8] = {0, 1, 0, 1, 6, 7, 6, 7};
        // Each table maps its own side's codes to themselves, so a second run changes nothing.
        // Code 6 becomes 4 on a landscape sheet, and 4 becomes 6 again on a portrait one.
        static const BYTE kToLandscape[8] = {2, 3, 2, 3, 4, 5, 4, 5};
        // With an answer other than 0 or 1 the code is left alone, even one above 7.
        INT nLand = IsLandscapeSheet(pOemDev);
        if (nLand == 0) {
            nNew = n > 7 ? 0 : kToPortrait[n];
        } else if (nLand == 1) {
            nNew = n > 7 ? 2 : kToLandscape[n];
        }
    } else if (n < 14 || n > 17) {
        // Without the four-edge feature the valid codes are 14 to 17, and anything else falls back
        // to 14.
        nNew = 14;
    }
    if (nNew == n) {
        return 0;
    }
    pOemDev->nBinding = nNew;
    return 1;
}

INT FixPageLayout(POEMDEV pOemDev) {
    if (!pOemDev) {
        return 0;
    }
    BYTE n = pOemDev->nPageLayout;
    BYTE nNew = n;
    // Each style kind accepts its own range of layouts: 0 to 1, 2 to 3, or 4 to 7. Between the
    // first two the counterpart is kept, so 3 becomes 1 under kind 0 and 1 becomes 3 under kind 1;
    // other strays take the first value of the range.
    switch (GetNupStyleKind(pOemDev)) {
    case 0:
        nNew = n <= 1 ? n : (n == 3 ? 1 : 0);
        break;
    case 1:
        nNew = (n == 2 || n == 3) ? n : (n == 1 ? 3 : 2);
        break;
    case 2:
        nNew = (n >= 4 && n <= 7) ? n : 4;
        break;
    default:
        return 0;
    }
    if (nNew == n) {
        return 0;
    }
    pOemDev->nPageLayout = nNew;
    return 1;
}

INT FixStapleMode(POEMDEV pOemDev) {
    const CMNDCDATA* pCmnDc = DmCmnDc();
    return pCmnDc ? FixFinishing(pCmnDc->pStaple, pOemDev, FALSE) : 0;
}

INT FixPunchMode(POEMDEV pOemDev) {
    const CMNDCDATA* pCmnDc = DmCmnDc();
    return pCmnDc ? FixFinishing(pCmnDc->pHolePunch, pOemDev, TRUE) : 0;
}

INT FixBookletOrder(POEMDEV pOemDev) {
    if (!pOemDev) {
        return 0;
    }
    // Any orientation other than 1 is treated as landscape. Orders 1 and 2 pair with 3 and 4, so 2
    // turns into 4 and back into 2 when the orientation returns.
    BOOL bPortrait = pOemDev->nOrientation == 1;
    BYTE n = pOemDev->nBookletOrder;
    BYTE nNew;
    switch (n) {
    case 1:
    case 2:
        nNew = bPortrait ? n : static_cast<BYTE>(n + 2);
        break;
    case 3:
    case 4:
        nNew = bPortrait ? static_cast<BYTE>(n - 2) : n;
        break;
    default:
        nNew = bPortrait ? 1 : 3;
        break;
    }
    if (nNew == n) {
        return 0;
    }
    pOemDev->nBookletOrder = nNew;
    return 1;
}

INT FixLayoutMode(POEMDEV pOemDev) {
    if (!pOemDev) {
        return 0;
    }
    // This tests the orientation of the sheet as GetSheetOrientation reports it, not nOrientation
    // directly as FixBookletOrder does. Modes 2 and 3 swap with 4 and 5; all other modes pass
    // unchanged.
    BOOL bPortrait = GetSheetOrientation(DmCmnDc(), pOemDev->nOrientation, pOemDev) == 1;
    BYTE n = pOemDev->nLayoutMode;
    BYTE nNew = n;
    if (bPortrait && (n == 2 || n == 3)) {
        nNew = static_cast<BYTE>(n + 2);
    } else if (!bPortrait && (n == 4 || n == 5)) {
        nNew = static_cast<BYTE>(n - 2);
    }
    if (nNew == n) {
        return 0;
    }
    pOemDev->nLayoutMode = nNew;
    return 1;
}
