// Colour adjustment, ICM profile choices per object.
#include "qadjicc.h"

#include <cmndcdata.h>

#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "../framework/uisheet.h"
#include "../startup/uniglobals.h"
#include "profilelists.h"

namespace {

// The fields one choice writes.
struct TARGET {
    // Both pointers lead straight into the sheet's private settings, so writing through them
    // changes the live record.
    SHORT* pCode;
    PROFILEREF* pRef;
};

TARGET RgbTarget(POEMDEV p, INT nObject) {
    if (nObject == 1)
        return {&p->nImageRGBColor, &p->ImageRGBSc};
    if (nObject == 2)
        return {&p->nGraphicsRGBColor, &p->GraphRGBSc};
    return {&p->nCharRGBColor, &p->CharRGBSc};
}

TARGET DestTarget(POEMDEV p, INT nObject) {
    if (nObject == 1)
        return {&p->nImageDestColor, &p->ImageDestSc};
    if (nObject == 2)
        return {&p->nGraphDestColor, &p->GraphDestSc};
    return {&p->nCharDestColor, &p->CharDestSc};
}

// The option rows (241 bytes: value at 36, text at 48, the profile-slot flag at 240).
struct ROWS {
    const BYTE* pFirst = nullptr;
    DWORD cbRow = 0;
};
ROWS Rows(LPCSTR pszTable) {
    ROWS r;
    r.pFirst = static_cast<const BYTE*>(GetStartupOptionList(pszTable, 0, &r.cbRow));
    // Callers read the byte at offset 240, so a shorter row makes the whole table count as empty.
    if (r.cbRow < 241)
        r.pFirst = nullptr;
    return r;
}
LONG RowValue(const BYTE* pRow) {
    LONG n;
    memcpy(&n, pRow + offsetof(CMNDCITEMHEAD, nId), sizeof(n));
    return n;
}
bool RowEnds(const BYTE* pRow) {
    return pRow[offsetof(CMNDCITEMHEAD, szKey)] == 0;
}

// Turns a code into a code word and a reference, always written as a pair. With base 128, code 130
// means index 2 of the saved list and copies that whole record; a code below the base is looked up
// in the option table.
void Store(LPCPROPSHEETPAGEW pSheet, TARGET t, INT nCode, INT nBase, INT nKind, LPCSTR pszTable) {
    const PROFILELIST list = Quality_GetSheetProfiles(pSheet, PROFILE_SAVED, nKind);
    const ROWS rows = Rows(pszTable);
    if (nCode >= nBase) {
        const DWORD i = static_cast<DWORD>(nCode - nBase);
        if (list.pItems && i < list.dwCount) {
            *t.pCode = static_cast<SHORT>(nCode);
            memcpy(t.pRef, &list.pItems[i], sizeof(PROFILEREF));
            return;
        }
        // A profile the list no longer holds: the first fixed entry.
        nCode = -1;
        // Slot rows (flag not 0) are skipped, and the loop goes on until a row gives a value of 0
        // or more. With no such row the code becomes 0.
        for (const BYTE* pRow = rows.pFirst; pRow && !RowEnds(pRow) && nCode < 0; pRow += rows.cbRow)
            if (pRow[240] == 0)
                nCode = static_cast<INT>(RowValue(pRow));
        if (nCode < 0)
            nCode = 0;
    }
    *t.pCode = static_cast<SHORT>(nCode);
    // Cleared first, so nothing of an earlier profile stays behind a fixed entry; when no row has
    // the code, the name stays empty.
    memset(t.pRef, 0, sizeof(PROFILEREF));
    for (const BYTE* pRow = rows.pFirst; pRow && !RowEnds(pRow); pRow += rows.cbRow) {
        if (RowValue(pRow) != nCode)
            continue;
        WCHAR szText[81];
        // The table text may fill all 80 characters without a terminator, hence the extra element
        // set to zero.
        memcpy(szText, pRow + sizeof(CMNDCITEMHEAD), 80 * sizeof(WCHAR));
        szText[80] = 0;
        lstrcpynW(t.pRef->szProfileName, szText, PROFILE_NAME_CHARS + 1);
        return;
    }
}

} // namespace

void QAdj_SetRgbSource(HWND hPage, LPCPROPSHEETPAGEW pSheet, INT nObject, INT nCode) {
    (void)hPage;
    // Without a sheet or its settings the choice is dropped silently.
    if (POEMDEV p = pSheet ? UiGetPrivDevmode(pSheet) : nullptr)
        Store(pSheet, RgbTarget(p, nObject), nCode, QADJ_RGB_BASE, PROFILE_RGBSOURCE, "ColAdj_RGBProf");
}

void QAdj_SetDestination(HWND hPage, LPCPROPSHEETPAGEW pSheet, INT nObject, INT nCode) {
    (void)hPage;
    if (POEMDEV p = pSheet ? UiGetPrivDevmode(pSheet) : nullptr)
        Store(pSheet, DestTarget(p, nObject), nCode, QADJ_PROFILE_BASE, PROFILE_DESTINATION,
              "ColAdj_DestinationProf");
}

void QAdj_SetSimulation(HWND hPage, LPCPROPSHEETPAGEW pSheet, INT nCode) {
    (void)hPage;
    // Simulation has a single pair of fields shared by all objects, so no object is passed.
    if (POEMDEV p = pSheet ? UiGetPrivDevmode(pSheet) : nullptr)
        Store(pSheet, TARGET{&p->nSimProfileMode, &p->SimProfile}, nCode, QADJ_PROFILE_BASE,
              PROFILE_SIMULATION, "ColAdj_SimulationProf");
}

BOOL QAdj_GetProfileLocationName(DWORD dwValue, LPWSTR pszBuffer, INT cchBuffer) {
    if (!pszBuffer || cchBuffer <= 0)
        return FALSE;
    // Emptied before the search, so the caller has a valid string even when FALSE is returned.
    pszBuffer[0] = 0;
    const CMNDCDATA* pCmn = GetCmnDcData();
    for (const CMNDCLONGOPTION* o = pCmn ? pCmn->pProfLocation : nullptr; o && o->head.szKey[0]; o++)
        if (static_cast<DWORD>(o->head.nId) == dwValue) {
            WCHAR sz[49];
            // The shown name is cut to 48 characters first, then to the caller's buffer.
            lstrcpynW(sz, o->szDispName, 49);
            lstrcpynW(pszBuffer, sz, cchBuffer);
            return TRUE;
        }
    return FALSE;
}

BOOL QAdj_FormatProfileLabel(const PROFILEITEM* pEntry, LPWSTR pszBuffer, INT cchBuffer) {
    if (!pEntry || !pszBuffer || cchBuffer <= 0)
        return FALSE;
    WCHAR szLoc[260], szFile[41], szName[41];
    // The result is ignored on purpose: an unknown location leaves szLoc empty and the label
    // simply ends after the file or profile name.
    QAdj_GetProfileLocationName(pEntry->dwSrcType, szLoc, 260);
    lstrcpynW(szFile, pEntry->szDownloadName, 41);
    lstrcpynW(szName, pEntry->szProfileName, 41);
    if (szName[0])
        _snwprintf(pszBuffer, static_cast<size_t>(cchBuffer), TEXT("%s (%s) %s"), szFile, szName, szLoc);
    else
        _snwprintf(pszBuffer, static_cast<size_t>(cchBuffer), TEXT("%s %s"), szFile, szLoc);
    // _snwprintf writes no terminator when the text fills the buffer, so the last element is
    // forced to zero.
    pszBuffer[cchBuffer - 1] = 0;
    return TRUE;
}
