// Paper ids, the paper list of a printer (the description's papers, the custom paper list and the accepted
// print-server forms), output paper, the combined half-sheet and the N-up classifications.
#include <windows.h>
#include <winspool.h>

#include <drvdefaults.h>

#include "custpaper.h"
#include "devmode.h"
#include "dm_context.h"

namespace {

// (a × b + c / 2) / c.
LONG MulDivRound(LONG a, LONG b, LONG c) {
    // The product is formed in 64 bits so that it cannot overflow a LONG. For values that are not
    // negative, half the divisor rounds to the nearest: 210050 over 100 gives (210050 + 50) / 100
    // = 2101.
    return static_cast<LONG>((static_cast<LONGLONG>(a) * b + c / 2) / c);
}

// Number of entries of the description's paper table (up to the first id 0 or empty key).
INT PaperTableCount(const CMNDCDATA* pCmnDc) {
    if (!pCmnDc || !pCmnDc->pPaperSize) {
        return 0;
    }
    INT n = 0;
    for (const CMNDCPAPERSIZE* p = pCmnDc->pPaperSize; p->head.szKey[0] != 0 && p->head.nId != 0; ++p) {
        ++n;
    }
    return n;
}

// An explicit handle wins over the one in the OEMDEV. The result may be null, and the list then
// consists of the description's papers alone.
HANDLE PrinterOf(const OEMDEV* pOemDev, HANDLE hOverride) {
    if (hOverride) {
        return hOverride;
    }
    return pOemDev ? pOemDev->hPrinter : nullptr;
}

// Forms take part only with device settings, a printer and the option switched on.
// WalkAcceptedForms relies on this when it dereferences pDevDMode without a test of its own.
BOOL UseServerForms(const DEVDMODE* pDevDMode, HANDLE hPrinter) {
    return pDevDMode && hPrinter && pDevDMode->DevOption.nUseServerForm != 0;
}

// The print server's forms (level 1) in a new buffer (LocalFree); null when they cannot be fetched.
LPBYTE FetchForms(HANDLE hPrinter, DWORD* pdwCount) {
    *pdwCount = 0;
    DWORD cbNeeded = 0;
    DWORD dwCount = 0;
    // The sizing call is expected to fail with ERROR_INSUFFICIENT_BUFFER. Success with an empty
    // buffer means there are no forms, which is reported as null too.
    if (EnumFormsW(hPrinter, 1, nullptr, 0, &cbNeeded, &dwCount) ||
        GetLastError() != ERROR_INSUFFICIENT_BUFFER || cbNeeded == 0) {
        return nullptr;
    }
    LPBYTE pBuf = static_cast<LPBYTE>(LocalAlloc(LPTR, cbNeeded));
    if (!pBuf) {
        return nullptr;
    }
    // The forms may have grown since the sizing call; the second call then fails and the list goes
    // without forms rather than being retried.
    if (!EnumFormsW(hPrinter, 1, pBuf, cbNeeded, &cbNeeded, &dwCount)) {
        LocalFree(pBuf);
        return nullptr;
    }
    *pdwCount = dwCount;
    return pBuf;
}

// The sources of one printer's list.
struct PAPERSOURCES {
    const CMNDCDATA* pCmnDc;
    INT nTable;
    BOOL bCustom;
    // Held by value, so pointers returned by FindCustom are valid only as long as this structure.
    CUSTOMPAPERDATA Custom;
    // Between 0 and CUSTOMPAPER_COUNT, and 0 whenever bCustom is FALSE, so it can be added to list
    // positions without a check.
    INT nCustom;
    BOOL bForms;
    const DEVDMODE* pDevDMode;
    HANDLE hPrinter;
};

// Collects the sources afresh on each call; nothing is cached between calls. The forms themselves
// are not fetched here, only the decision whether to use them.
void ReadSources(PAPERSOURCES* pSrc, const DEVDMODE* pDevDMode, HANDLE hPrinter) {
    ZeroMemory(pSrc, sizeof(*pSrc));
    pSrc->pCmnDc = DmCmnDc();
    pSrc->nTable = PaperTableCount(pSrc->pCmnDc);
    pSrc->hPrinter = hPrinter;
    pSrc->pDevDMode = pDevDMode;
    if (hPrinter && ReadCustomPaperData(hPrinter, &pSrc->Custom)) {
        pSrc->bCustom = TRUE;
        SHORT n = pSrc->Custom.nCount;
        pSrc->nCustom = n < 0 ? 0 : (n > CUSTOMPAPER_COUNT ? CUSTOMPAPER_COUNT : n);
    }
    pSrc->bForms = UseServerForms(pDevDMode, hPrinter);
}

// Walks the accepted forms; pfn returns TRUE to stop. *pnAccepted counts the accepted forms before the stop.
template <typename F> BOOL WalkAcceptedForms(const PAPERSOURCES* pSrc, INT* pnAccepted, F pfn) {
    *pnAccepted = 0;
    if (!pSrc->bForms) {
        return FALSE;
    }
    DWORD dwCount = 0;
    LPBYTE pBuf = FetchForms(pSrc->hPrinter, &dwCount);
    if (!pBuf) {
        return FALSE;
    }
    BOOL bStopped = FALSE;
    const FORM_INFO_1W* pForms = reinterpret_cast<const FORM_INFO_1W*>(pBuf);
    for (DWORD k = 0; k < dwCount && !bStopped; ++k) {
        // A rejected form still uses up its k but no list position. If the second of three forms
        // is rejected, the third is passed with k = 2 and position 1.
        if (!CustPaper_CheckEntry(pSrc->bCustom ? &pSrc->Custom : nullptr, &pForms[k], nullptr,
                                  &pSrc->pDevDMode->DevOption)) {
            continue;
        }
        if (pfn(k, &pForms[k], *pnAccepted)) {
            bStopped = TRUE;
        } else {
            ++*pnAccepted;
        }
    }
    // The form names point into this buffer, so a callback has to copy what it needs before the
    // walk ends.
    LocalFree(pBuf);
    return bStopped;
}

// The list id of the server's form k.
SHORT ServerFormId(DWORD k) {
    // The id comes from the form's place in the server's enumeration, not from its place in the
    // list. Adding 1 keeps the first form from having the bare flag as its id. Such an id follows
    // the enumeration: when the server's forms change, it may stand for another form.
    return static_cast<SHORT>((k + 1) | PAPERID_SERVER_FORM);
}

const CUSTOMPAPER* FindCustom(const PAPERSOURCES* pSrc, INT nId) {
    for (INT i = 0; pSrc->bCustom && i < pSrc->nCustom; ++i) {
        if (pSrc->Custom.Papers[i].nPaperId == nId) {
            return &pSrc->Custom.Papers[i];
        }
    }
    return nullptr;
}

// The list is the description's table, then the custom papers, then the accepted forms. The
// callback never stops the walk, so nForms ends as the full number of accepted forms.
INT ListCount(const PAPERSOURCES* pSrc) {
    INT n = pSrc->nTable + pSrc->nCustom;
    INT nForms = 0;
    WalkAcceptedForms(pSrc, &nForms, [](DWORD, const FORM_INFO_1W*, INT) { return FALSE; });
    return n + nForms;
}

// Maps a list index to a paper id, section by section. With 20 table entries and 3 custom papers,
// index 22 is custom paper 2 and index 25 is the accepted form at position 25 - 20 - 3 = 2.
SHORT ListId(const PAPERSOURCES* pSrc, const OEMDEV* pOemDev, INT nIndex) {
    if (nIndex >= 0 && nIndex < pSrc->nTable) {
        return static_cast<SHORT>(pSrc->pCmnDc->pPaperSize[nIndex].head.nId);
    }
    if (nIndex >= pSrc->nTable && nIndex < pSrc->nTable + pSrc->nCustom) {
        return pSrc->Custom.Papers[nIndex - pSrc->nTable].nPaperId;
    }
    INT nWanted = nIndex - pSrc->nTable - pSrc->nCustom;
    SHORT nId = 0;
    INT nAccepted = 0;
    if (nWanted >= 0 && WalkAcceptedForms(pSrc, &nAccepted, [&](DWORD k, const FORM_INFO_1W*, INT nPos) {
            if (nPos == nWanted) {
                nId = ServerFormId(k);
                return TRUE;
            }
            return FALSE;
        })) {
        return nId;
    }
    // An index outside the list, negative ones included, gives the currently set paper, or 0
    // without an OEMDEV. Callers therefore get no error for a bad index.
    return pOemDev ? pOemDev->nPaperSize : 0;
}

} // namespace

// Reads the custom papers stored with the printer. On failure the record is left zeroed, so its
// count is 0 even for a caller that ignores the result.
BOOL ReadCustomPaperData(HANDLE hPrinter, PCUSTOMPAPERDATA pData) {
    if (!pData) {
        return FALSE;
    }
    ZeroMemory(pData, sizeof(*pData));
    DWORD dwType = 0;
    DWORD cbGot = 0;
    // A value longer than the record does not fit the buffer and fails the read: the record stays empty.
    if (!hPrinter ||
        GetPrinterDataW(hPrinter, const_cast<LPWSTR>(TEXT("CustomPaperData")), &dwType,
                        reinterpret_cast<LPBYTE>(pData), sizeof(*pData), &cbGot) != ERROR_SUCCESS ||
        cbGot > sizeof(*pData)) {
        ZeroMemory(pData, sizeof(*pData));
        return FALSE;
    }
    // The number of bytes actually stored is passed on, so that a short value cannot claim entries
    // it does not contain.
    CustPaper_Normalize(pData, cbGot);
    return TRUE;
}

// Brings a record into the form the list code relies on: a count within bounds, zeroed entries
// beyond it and terminated names. A count of 7 in a value that holds only 4 whole entries becomes
// 4, and the entries from index 4 on are cleared.
void CustPaper_Normalize(PCUSTOMPAPERDATA pData, DWORD cbStored) {
    if (!pData) {
        return;
    }
    // The count never claims more papers than ten, nor more than the value holds whole entries for.
    const DWORD cbEntries = cbStored > sizeof(pData->nCount) ? cbStored - sizeof(pData->nCount) : 0;
    const INT nStored = static_cast<INT>(cbEntries / sizeof(CUSTOMPAPER));
    INT n = pData->nCount;
    n = n < 0 ? 0 : (n > CUSTOMPAPER_COUNT ? CUSTOMPAPER_COUNT : n);
    n = n > nStored ? nStored : n;
    pData->nCount = static_cast<SHORT>(n);
    for (INT i = 0; i < CUSTOMPAPER_COUNT; ++i) {
        if (i >= n) {
            ZeroMemory(&pData->Papers[i], sizeof(CUSTOMPAPER));
        } else {
            // An unterminated name ends at its 35th character.
            pData->Papers[i].szName[ARRAYSIZE(pData->Papers[i].szName) - 1] = 0;
        }
    }
}

BOOL CustPaper_ReadPrinterData(HANDLE hPrinter, PCUSTOMPAPERDATA pData) {
    return ReadCustomPaperData(hPrinter, pData);
}

BOOL CustPaper_WritePrinterData(HANDLE hPrinter, const CUSTOMPAPERDATA* pData) {
    if (!hPrinter || !pData) {
        return FALSE;
    }
    // Normalizing works on a copy, so the caller's record stays as it was. The full record is
    // stored whatever the count, with the places past the count zeroed.
    CUSTOMPAPERDATA rec;
    CopyMemory(&rec, pData, sizeof(rec));
    CustPaper_Normalize(&rec, sizeof(rec));
    return SetPrinterDataW(hPrinter, const_cast<LPWSTR>(TEXT("CustomPaperData")), REG_BINARY,
                           reinterpret_cast<LPBYTE>(&rec), sizeof(rec)) == ERROR_SUCCESS;
}

// The count holds for the printer's state at this moment. Custom papers or forms changed before a
// later call by index can shift the positions.
INT GetPaperListCount(const DEVMODEW* pdm, const OEMDEV* pOemDev, const DEVDMODE* pDevDMode, LPVOID pReserved,
                      HANDLE hOverride) {
    UNREFERENCED_PARAMETER(pdm);
    UNREFERENCED_PARAMETER(pReserved);
    PAPERSOURCES src;
    ReadSources(&src, pDevDMode, PrinterOf(pOemDev, hOverride));
    return ListCount(&src);
}

SHORT GetPaperListId(const DEVMODEW* pdm, const OEMDEV* pOemDev, const DEVDMODE* pDevDMode, LPVOID pReserved,
                     INT nIndex, HANDLE hOverride) {
    UNREFERENCED_PARAMETER(pdm);
    UNREFERENCED_PARAMETER(pReserved);
    PAPERSOURCES src;
    ReadSources(&src, pDevDMode, PrinterOf(pOemDev, hOverride));
    return ListId(&src, pOemDev, nIndex);
}

// The inverse of GetPaperListId: turns a paper id into its list index, or -1 if the list does not
// have it. It takes no handle override and looks only at the OEMDEV's printer.
INT FindPaperListIndex(const DEVMODEW* pdm, const OEMDEV* pOemDev, const DEVDMODE* pDevDMode,
                       LPVOID pReserved, SHORT nPaperId) {
    UNREFERENCED_PARAMETER(pdm);
    UNREFERENCED_PARAMETER(pReserved);
    const CMNDCDATA* pCmnDc = DmCmnDc();
    INT nTable = PaperTableCount(pCmnDc);
    // The description's papers come first because they need no printer access. A match here ends
    // the search before any printer data or forms are read.
    for (INT i = 0; i < nTable; ++i) {
        if (pCmnDc->pPaperSize[i].head.nId == nPaperId) {
            return i;
        }
    }
    HANDLE hPrinter = pOemDev ? pOemDev->hPrinter : nullptr;
    if (!hPrinter) {
        return -1;
    }
    PAPERSOURCES src;
    ReadSources(&src, pDevDMode, hPrinter);
    if (IsCustomPaperId(nPaperId)) {
        if (const CUSTOMPAPER* p = FindCustom(&src, nPaperId)) {
            // The pointer difference is the entry's index among the custom papers: with 20 table
            // entries, a match at Papers[2] gives list index 22.
            return nTable + static_cast<INT>(p - src.Custom.Papers);
        }
    }
    INT nFound = -1;
    INT nAccepted = 0;
    WalkAcceptedForms(&src, &nAccepted, [&](DWORD k, const FORM_INFO_1W*, INT nPos) {
        if (ServerFormId(k) == nPaperId) {
            // nPos counts accepted forms only, which is how ListId numbers them. With 20 table
            // entries and 3 custom papers, the second accepted form has index 20 + 3 + 1 = 24.
            nFound = nTable + src.nCustom + nPos;
            return TRUE;
        }
        return FALSE;
    });
    return nFound;
}

// Finds the id at the index first and then looks up the name by the kind of id. Because ListId
// falls back to the current paper, an index outside the list can yield that paper's name instead
// of FALSE.
BOOL GetPaperListName(const DEVMODEW* pdm, const OEMDEV* pOemDev, const DEVDMODE* pDevDMode, LPVOID pReserved,
                      INT nIndex, LPWSTR pszName, INT cchName, HANDLE hOverride) {
    UNREFERENCED_PARAMETER(pdm);
    UNREFERENCED_PARAMETER(pReserved);
    if (!pszName || cchName <= 0) {
        return FALSE;
    }
    PAPERSOURCES src;
    ReadSources(&src, pDevDMode, PrinterOf(pOemDev, hOverride));
    SHORT nId = ListId(&src, pOemDev, nIndex);
    if (IsCustomPaperId(nId)) {
        const CUSTOMPAPER* p = FindCustom(&src, nId);
        if (!p) {
            return FALSE;
        }
        // The name is cut to 35 characters first and only then to the caller's buffer, so a larger
        // buffer does not yield a longer name.
        WCHAR szName[36];
        lstrcpynW(szName, p->szName, ARRAYSIZE(szName));
        lstrcpynW(pszName, szName, cchName);
        return TRUE;
    }
    if (IsServerFormPaperId(nId)) {
        BOOL bFound = FALSE;
        INT nAccepted = 0;
        // This is a second walk, after the one in ListId, with the forms fetched again. The name
        // is copied inside the callback because the buffer is gone once the walk returns.
        WalkAcceptedForms(&src, &nAccepted, [&](DWORD k, const FORM_INFO_1W* pForm, INT) {
            if (ServerFormId(k) == nId) {
                lstrcpynW(pszName, pForm->pName, cchName);
                bFound = TRUE;
                return TRUE;
            }
            return FALSE;
        });
        return bFound;
    }
    const CMNDCPAPERSIZE* pEntry = FindPaperEntry(src.pCmnDc, nId);
    if (!pEntry) {
        return FALSE;
    }
    WCHAR szName[48];
    lstrcpynW(szName, pEntry->szDispName, ARRAYSIZE(szName));
    lstrcpynW(pszName, szName, cchName);
    return TRUE;
}

// Writes width and length to pSize[0] and pSize[1], which must have room for two values. They are
// set only on success, with the same fallback to the current paper as in GetPaperListName.
BOOL GetPaperListSize(const DEVMODEW* pdm, const OEMDEV* pOemDev, const DEVDMODE* pDevDMode, LPVOID pReserved,
                      INT nIndex, LONG* pSize, HANDLE hOverride) {
    UNREFERENCED_PARAMETER(pdm);
    UNREFERENCED_PARAMETER(pReserved);
    if (!pSize) {
        return FALSE;
    }
    PAPERSOURCES src;
    ReadSources(&src, pDevDMode, PrinterOf(pOemDev, hOverride));
    SHORT nId = ListId(&src, pOemDev, nIndex);
    if (IsCustomPaperId(nId)) {
        const CUSTOMPAPER* p = FindCustom(&src, nId);
        if (!p) {
            return FALSE;
        }
        pSize[0] = MulDivRound(p->nWidth, 1, 100);
        pSize[1] = MulDivRound(p->nLength, 1, 100);
        return TRUE;
    }
    if (IsServerFormPaperId(nId)) {
        BOOL bFound = FALSE;
        INT nAccepted = 0;
        WalkAcceptedForms(&src, &nAccepted, [&](DWORD k, const FORM_INFO_1W* pForm, INT) {
            if (ServerFormId(k) == nId) {
                // FORM_INFO_1 gives sizes in thousandths of a millimetre; dividing by 100 makes
                // tenths. A width of 210000 becomes 2100, which is 210 mm.
                pSize[0] = MulDivRound(pForm->Size.cx, 1, 100);
                pSize[1] = MulDivRound(pForm->Size.cy, 1, 100);
                bFound = TRUE;
                return TRUE;
            }
            return FALSE;
        });
        return bFound;
    }
    // Tested before the table lookup, so the user-defined size comes from the OEMDEV even if the
    // description has an entry with this id.
    if (nId == PAPERID_USER) {
        if (!pOemDev) {
            return FALSE;
        }
        pSize[0] = pOemDev->sizInUserDefPaperMM.cx;
        pSize[1] = pOemDev->sizInUserDefPaperMM.cy;
        return TRUE;
    }
    const CMNDCPAPERSIZE* pEntry = FindPaperEntry(src.pCmnDc, nId);
    if (!pEntry) {
        return FALSE;
    }
    pSize[0] = static_cast<LONG>(pEntry->nPaperWidth);
    pSize[1] = static_cast<LONG>(pEntry->nPaperLength);
    return TRUE;
}

// Fills left, top, right and bottom, in that order. Only the description's papers have margins of
// their own, so the index is compared with the table alone and no printer is read.
BOOL GetPaperListMargins(const DEVMODEW* pdm, const OEMDEV* pOemDev, LPVOID pReserved, INT nIndex,
                         LONG* pMargins) {
    UNREFERENCED_PARAMETER(pdm);
    UNREFERENCED_PARAMETER(pOemDev);
    UNREFERENCED_PARAMETER(pReserved);
    if (!pMargins) {
        return FALSE;
    }
    const CMNDCDATA* pCmnDc = DmCmnDc();
    if (nIndex >= 0 && nIndex < PaperTableCount(pCmnDc)) {
        CMNDCMARGIN m = pCmnDc->pPaperSize[nIndex].rcPaperMargin;
        pMargins[0] = static_cast<LONG>(m.left);
        pMargins[1] = static_cast<LONG>(m.top);
        pMargins[2] = static_cast<LONG>(m.right);
        pMargins[3] = static_cast<LONG>(m.bottom);
        return TRUE;
    }
    // Custom papers, server forms and indexes outside the list all share the description's user
    // paper margins.
    GetUserPaperMargins(pMargins);
    return TRUE;
}

void GetUserPaperMargins(LONG* pMargins) {
    if (!pMargins) {
        return;
    }
    const CMNDCDATA* pCmnDc = DmCmnDc();
    // Without a capability record the four margins are reported as 0 rather than left unset.
    CMNDCMARGIN m = {0, 0, 0, 0};
    if (pCmnDc) {
        m = pCmnDc->rcUserPaperMargin;
    }
    pMargins[0] = static_cast<LONG>(m.left);
    pMargins[1] = static_cast<LONG>(m.top);
    pMargins[2] = static_cast<LONG>(m.right);
    pMargins[3] = static_cast<LONG>(m.bottom);
}
