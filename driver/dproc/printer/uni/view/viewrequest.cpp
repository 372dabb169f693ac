// The printer picture request handed to the device library: the installable options, and on document pages
// the job's input tray, output bin and finishing, pending view overrides taking the place of the settings.
#include "viewframe.h"

#include <string.h>

#include "../framework/uisheetwork.h"
#include "../framework/uisheet.h"
#include "../startup/uniglobals.h"

namespace {

// The override's value when it is set, else the setting's.
LONG Pick(const VIEWOVERRIDE* pOvr, UINT nEntry, LONG nSetting, bool bWord) {
    // Overrides are tested entry by entry, so one pending change leaves the other settings in
    // force.
    if (!pOvr || !pOvr->aPrinter[nEntry].bSet)
        return nSetting;
    const DWORD v = pOvr->aPrinter[nEntry].dwValue;
    // Word entries keep their sign, byte entries do not: 0xFFFF becomes -1 as a word and 255 as a
    // byte.
    return bWord ? static_cast<SHORT>(v & 0xFFFF) : static_cast<BYTE>(v & 0xFF);
}

} // namespace

// Mode 0 stops after the installable options. Most flags are only ever set to 1 here and the tray
// key is written only on a match, so the caller must pass a cleared structure.
void View_BuildPrinterViewRequest(BYTE byMode, LPCPROPSHEETPAGEW pSheet, PRNVIEWINFO* pInfo) {
    if (!pInfo || !pSheet)
        return;
    const DEVOPTION* pDevOption = UiGetDevOption(pSheet);
    const SHEETWORK* pWork = UiGetSheetWork(pSheet);
    if (!pDevOption)
        return;
    pInfo->nMode = byMode;
    pInfo->pDevOptItems = GetDevOptItemTable();
    pInfo->pDevOption = pDevOption;
    if (byMode == 0)
        return;
    const OEMDEV* pOemDev = UiGetPrivDevmode(pSheet);
    if (!pOemDev)
        return;
    VIEWOVERRIDE ovr;
    const VIEWOVERRIDE* pOvr = nullptr;
    // Without sheet work pOvr stays null and Pick returns the stored settings.
    if (pWork) {
        ovr = SheetWork_GetViewOverrides(pWork);
        pOvr = &ovr;
    }

    const LONG nSource = Pick(pOvr, VIEWOVR_PRN_INTRAY, pOemDev->nDefaultSource, true);
    const CMNDCDATA* pCmnDc = GetCmnDcData();
    // The tray table ends at the entry with an empty key; a missing table skips the loop.
    for (const CMNDCINTRAY* p = pCmnDc ? pCmnDc->pInTray : nullptr; p && p->head.szKey[0] != 0; p++) {
        if (p->head.nId == nSource) {
            memcpy(pInfo->szInTray, p->head.szKey, sizeof(pInfo->szInTray));
            // The copy has a fixed length, so the last byte is forced to 0 to end the string.
            pInfo->szInTray[sizeof(pInfo->szInTray) - 1] = 0;
            break;
        }
    }

    const LONG nBin = Pick(pOvr, VIEWOVR_PRN_OUTBIN, pOemDev->nOutBin, true);
    // No break here: each table position holding the chosen bin is flagged.
    for (size_t i = 0; i < sizeof(kPrnViewOutBins) / sizeof(kPrnViewOutBins[0]); i++)
        if (kPrnViewOutBins[i] == nBin)
            pInfo->afOutBin[i] = 1;

    if (Pick(pOvr, VIEWOVR_PRN_CENTERSTAPLE, pOemDev->bCenterStapleFold, false) != 0)
        pInfo->fCenterStapleFold = 1;
    if (pOemDev->bTrim != 0)
        pInfo->fTrim = 1;

    const LONG nFolding = Pick(pOvr, VIEWOVR_PRN_FOLDING, pOemDev->bFolding, false);
    const LONG nMode = Pick(pOvr, VIEWOVR_PRN_FOLDINGMODE, pOemDev->nFoldingMode, false);
    pInfo->fFolding = nFolding;
    // With folding off, the folding mode has no meaning and its flags stay untouched.
    if (nFolding == 0)
        return;
    // The bound is a plain sizeof, which equals the entry count only while the table's elements
    // are one byte wide.
    for (size_t i = 0; i < sizeof(kPrnViewFoldModesA); i++)
        if (kPrnViewFoldModesA[i] == nMode)
            pInfo->afFoldModeA[i] = 1;
    for (size_t i = 0; i < sizeof(kPrnViewFoldModesB); i++)
        if (kPrnViewFoldModesB[i] == nMode)
            pInfo->afFoldModeB[i] = 1;
}
