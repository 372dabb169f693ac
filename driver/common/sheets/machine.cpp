// The machine that the device options select and what its machine-information group says of it.
#include <windows.h>

#include <sheetmodel.h>
#include <xpdfile.h>

namespace {

// Finds the machine chosen in the device options and takes its printable width from the capability
// record. Dev_UpdatePrintableWidth starts from the key that Dev_GetSelectedMachine delivers and
// changes nothing without one. The lists end at an empty name, and names are copied into buffers
// one byte longer than their fields, so that a completely filled field still ends in a zero.
BOOL PrefixEqualsI(LPCSTR pszA, LPCSTR pszB, int cch) {
    return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, pszA, cch, pszB, cch) == CSTR_EQUAL;
}

} // namespace

BOOL Dev_GetSelectedMachine(const DEVOPTION* pDevOption, const DEVOPTITEM* pItems, LPSTR pszKey, INT cchKey) {
    if (cchKey > 0) {
        pszKey[0] = 0;
    }
    if (!pDevOption || !pItems || cchKey <= 0) {
        return FALSE;
    }
    // Table items and nOptionIndex belong together by position, so the table must be in the order
    // in which the selections were stored.
    for (DWORD i = 0; i < DEVOPTION_MAX_OPTIONS && pItems[i].szKey[0] != 0; ++i) {
        CHAR szItem[sizeof(pItems[i].szKey) + 1] = {};
        CopyMemory(szItem, pItems[i].szKey, sizeof(pItems[i].szKey));
        if (lstrcmpiA(szItem, "OpMachine") != 0) {
            continue;
        }
        LONG nSel = pDevOption->nOptionIndex[i];
        const OPTLISTITEM* pValues = pItems[i].pValues;
        if (!pValues || nSel < 0) {
            return FALSE;
        }
        // The list has no count, so the entries before the selection are checked first: selection
        // 5 in a list of three values stops at k = 3.
        for (LONG k = 0; k < nSel; ++k) {
            if (pValues[k].szKey[0] == 0) {
                return FALSE; // the selection lies past the item's values
            }
        }
        if (pValues[nSel].szKey[0] == 0) {
            return FALSE;
        }
        CHAR szValue[sizeof(pValues[nSel].szKey) + 1] = {};
        CopyMemory(szValue, pValues[nSel].szKey, sizeof(pValues[nSel].szKey));
        lstrcpynA(pszKey, szValue, cchKey);
        return TRUE;
    }
    return FALSE;
}

BOOL Dev_UpdatePrintableWidth(PCMNDCDATA pCmnDc, const DEVOPTION* pDevOption, const DEVOPTITEM* pItems) {
    CHAR szMachine[64];
    if (!pCmnDc || !pCmnDc->pMachineInfo || !Dev_GetSelectedMachine(pDevOption, pItems, szMachine, 64)) {
        return FALSE;
    }
    for (DWORD g = 0; g < pCmnDc->nMachineInfoCount && pCmnDc->pMachineInfo[g].szName[0] != 0; ++g) {
        const CMNDCMACHINEINFO& group = pCmnDc->pMachineInfo[g];
        CHAR szGroup[sizeof(group.szName) + 1] = {};
        CopyMemory(szGroup, group.szName, sizeof(group.szName));
        int n = lstrlenA(szGroup);
        int m = lstrlenA(szMachine);
        // Neither name is empty here, so at least one character is compared. A group "AB" matches
        // the machine "AB20" and the reverse; a matching group without items is passed over.
        if (!PrefixEqualsI(szGroup, szMachine, n < m ? n : m) || !group.pItems) {
            continue;
        }
        // When a matching group lacks the item, the outer loop goes on to later groups.
        for (DWORD k = 0; k < group.nItems && group.pItems[k].szName[0] != 0; ++k) {
            CHAR szName[sizeof(group.pItems[k].szName) + 1] = {};
            CopyMemory(szName, group.pItems[k].szName, sizeof(group.pItems[k].szName));
            // Only the first 14 characters have to agree, so a longer name with this beginning
            // matches too; the length test keeps shorter names out of the comparison.
            if (lstrlenA(szName) >= 14 && PrefixEqualsI(szName, "PrintableWidth", 14)) {
                CHAR szValue[sizeof(group.pItems[k].szValue) + 1] = {};
                CopyMemory(szValue, group.pItems[k].szValue, sizeof(group.pItems[k].szValue));
                pCmnDc->nDevInfo_PrintableWidth = static_cast<DWORD>(XpdAtoi(szValue));
                return TRUE;
            }
        }
    }
    return FALSE;
}
