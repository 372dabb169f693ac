// Overlay forms: the driver form list, its store and the printer's stored forms.
#include "ovldrvforms.h"

#include <ddprocapi.h>
#include <formfile.h>
#include <printerkey.h>

#include <stdlib.h>
#include <string.h>

#include "../framework/uiident.h"
#include "../startup/uniglobals.h"

namespace {

// The device library's overlay block is the answer this file reads: the same count, pointer and entries.
static_assert(sizeof(OVLDEVENTRY) == sizeof(MIBOVERLAYITEM) &&
              offsetof(OVLDEVENTRY, szFileName) == offsetof(MIBOVERLAYITEM, szFileName) &&
              offsetof(OVLDEVENTRY, szLocation) == offsetof(MIBOVERLAYITEM, szLocation) &&
              offsetof(OVLDEVANSWER, dwCount) == offsetof(MIBOVERLAYINFO, nCount) &&
              offsetof(OVLDEVANSWER, pEntries) == offsetof(MIBOVERLAYINFO, pItems));

// Size of the wide buffers for a whole stored form text and for one field of it, so a field taken
// from such a text fits.
constexpr INT kFieldChars = 260;

// Field k (0-based) of a comma-separated text, at most kFieldChars - 1 characters.
void Field(LPCWSTR pszText, INT k, LPWSTR pszField) {
    pszField[0] = 0;
    LPCWSTR p = pszText;
    // Steps over k commas; a text with fewer leaves the field empty. In "a.frm,Logo,2" field 2 is
    // "2", and in "a.frm,,2" field 1 is empty.
    for (INT i = 0; i < k; ++i) {
        while (*p && *p != u',')
            ++p;
        if (!*p)
            return;
        ++p;
    }
    INT n = 0;
    while (p[n] && p[n] != u',' && n < kFieldChars - 1) {
        pszField[n] = p[n];
        ++n;
    }
    pszField[n] = 0;
}

// The text in the ANSI code page, cut to cbOut - 1 bytes (a double-byte character is not split).
void ToAnsi(LPCWSTR psz, LPSTR pszOut, INT cbOut) {
    // A failed conversion thus leaves an empty text, and the bytes behind a short one are zero
    // when Ovl_LoadDrvFormList copies the name buffer whole.
    memset(pszOut, 0, static_cast<size_t>(cbOut));
    // Four bytes per character of a full field, so the cut is made below on character bounds and
    // not by the conversion.
    CHAR szAll[kFieldChars * 4] = {};
    if (WideCharToMultiByte(CP_ACP, 0, psz, -1, szAll, sizeof(szAll) - 1, nullptr, nullptr) == 0)
        return;
    INT n = 0;
    while (szAll[n]) {
        // With cbOut 9 and seven single-byte characters before a double-byte one, 7 + 2 exceeds 8
        // and the copy ends at 7 bytes.
        const INT cb = IsDBCSLeadByte(static_cast<BYTE>(szAll[n])) && szAll[n + 1] ? 2 : 1;
        if (n + cb > cbOut - 1)
            break;
        n += cb;
    }
    memcpy(pszOut, szAll, static_cast<size_t>(n));
}

// A fixed ANSI field as a terminated text of at most cbOut - 1 bytes.
void CopyField(LPSTR pszOut, INT cbOut, const CHAR* pField, INT cbField) {
    // Both limits are needed: the field may lack a zero, and the output may be the narrower of the
    // two.
    INT n = 0;
    while (n < cbField && n < cbOut - 1 && pField[n])
        ++n;
    memcpy(pszOut, pField, static_cast<size_t>(n));
    pszOut[n] = 0;
}

BOOL IsLetter(WCHAR c) {
    return IsCharAlphaW(c);
}

} // namespace

// Splits the "file,overlay name,location" text that Ovl_SaveDrvFormList writes. When the third
// field begins with a letter, the entry takes nPrevLocation: after a location of 2, "b.frm,Logo,C"
// gives 2, while "b.frm,Logo,3" gives 3. An empty or absent field gives 0.
VOID Ovl_ParseDrvFormText(LPCWSTR pszText, LONG nPrevLocation, LPSTR pszFileName, LPSTR pszOvlName,
                          LONG* pnLocation) {
    WCHAR sz[kFieldChars];
    Field(pszText, 0, sz);
    ToAnsi(sz, pszFileName, OVLDRV_FILENAME_BYTES);
    Field(pszText, 1, sz);
    ToAnsi(sz, pszOvlName, OVLDRV_OVLNAME_BYTES);
    Field(pszText, 2, sz);
    if (sz[0] && IsLetter(sz[0])) {
        *pnLocation = nPrevLocation;
        return;
    }
    // Holds eight characters at most, so the number stays within a LONG.
    CHAR szNum[9];
    ToAnsi(sz, szNum, sizeof(szNum));
    *pnLocation = atol(szNum);
}

// Reads the stored forms of this driver and printer into a new list. The list keeps the opened key
// for Ovl_SaveDrvFormList, so it must be released with Ovl_FreeDrvFormList. Null means no memory,
// a path that could not be made or a key that did not open.
POVLDRVFORMLIST Ovl_LoadDrvFormList(LPCWSTR pszCompany, LPCWSTR pszPrinter, LPCWSTR pszDriver) {
    auto* pList = static_cast<POVLDRVFORMLIST>(LocalAlloc(LPTR, sizeof(OVLDRVFORMLIST)));
    if (!pList)
        return nullptr;
    OVLFORMSTORE store;
    // The driver form list always lives in the registry.
    WCHAR szPath[PRINTERKEY_PATH_CHARS];
    LPCWSTR pszName = pszPrinter ? pszPrinter : u"";
    // Leading backslashes of a shared printer's name would put empty parts into the path;
    // "\\server\printer" goes in as "server\printer".
    while (*pszName == u'\\')
        ++pszName;
    int n = pszCompany && pszDriver ? _snwprintf(szPath, PRINTERKEY_PATH_CHARS, TEXT("Software\\%s\\%s\\%s"),
                                                 pszCompany, pszDriver, pszName)
                                    : -1;
    // _snwprintf returns a negative number when the text is cut, and exactly the buffer size when
    // no room is left for the terminator; neither result is a usable path.
    if (n < 0 || n >= static_cast<int>(PRINTERKEY_PATH_CHARS) ||
        Udc_OpenUserRegKey(TRUE, szPath, &pList->hKey) != ERROR_SUCCESS || !pList->hKey) {
        LocalFree(pList);
        return nullptr;
    }
    Ovl_AttachFormKey(&store, pList->hKey);
    DWORD dwCount = 0;
    Ovl_StoreReadNumber(&store, u"FormCount", &dwCount);
    if (dwCount > OVLFORM_STORE_MAX)
        dwCount = OVLFORM_STORE_MAX;
    // Carries the location from one entry to the next, for texts whose third field starts with a
    // letter.
    LONG nPrev = 0;
    for (DWORD k = 1; k <= dwCount; ++k) {
        WCHAR szText[kFieldChars];
        if (!Ovl_StoreReadFormPath(&store, k, szText, kFieldChars))
            continue;
        CHAR szFile[OVLDRV_FILENAME_BYTES], szOvl[OVLDRV_OVLNAME_BYTES];
        LONG nLocation = 0;
        Ovl_ParseDrvFormText(szText, nPrev, szFile, szOvl, &nLocation);
        // Set before the duplicate test, so a repeated entry still hands its location on.
        nPrev = nLocation;
        // Of two entries with the same file and location the first stays, with its overlay name.
        if (Ovl_FindDrvForm(pList, szFile, nLocation))
            continue;
        if (POVLDRVFORM p = Ovl_AddDrvForm(pList, szFile, nLocation)) {
            // Without this mark Ovl_SaveDrvFormList would leave the entry out and its stored text
            // would be lost.
            p->bRegistered = 1;
            memcpy(p->szOvlName, szOvl, sizeof(p->szOvlName));
        }
    }
    return pList;
}

// Rewrites the registered entries in list order as slots 1..n without gaps. With five forms stored
// and three registered now, it writes 1 to 3, sets the count to 3 and deletes 4 and 5.
BOOL Ovl_SaveDrvFormList(POVLDRVFORMLIST pList) {
    if (!pList || !pList->hKey)
        return FALSE;
    OVLFORMSTORE store;
    Ovl_AttachFormKey(&store, pList->hKey); // the key stays the list's
    // Read before the new count replaces it, as it tells which slots are left over.
    DWORD dwOld = 0;
    Ovl_StoreReadNumber(&store, u"FormCount", &dwOld);
    if (dwOld > OVLFORM_STORE_MAX)
        dwOld = OVLFORM_STORE_MAX;
    DWORD n = 0;
    for (POVLDRVFORM p = pList->pHead; p; p = p->pNext) {
        if (!p->bRegistered)
            continue;
        // The 16 extra bytes cover two commas, a sign, ten digits and the terminator.
        CHAR szText[OVLDRV_FILENAME_BYTES + OVLDRV_OVLNAME_BYTES + 16];
        CHAR szFile[OVLDRV_FILENAME_BYTES], szOvl[OVLDRV_OVLNAME_BYTES];
        CopyField(szFile, sizeof(szFile), p->szFileName, sizeof(p->szFileName));
        CopyField(szOvl, sizeof(szOvl), p->szOvlName, sizeof(p->szOvlName));
        wsprintfA(szText, "%s,%s,%d", szFile, szOvl, static_cast<INT>(p->nLocation));
        WCHAR szWide[kFieldChars] = {};
        Cmn_MultiToWide(szText, -1, szWide, static_cast<INT>(sizeof(szWide)), static_cast<UINT>(-1));
        szWide[kFieldChars - 1] = 0;
        if (!Ovl_StoreWriteFormPath(&store, ++n, szWide))
            return FALSE;
    }
    // Written only after all n texts are in place; the leftover slots go last, when the count no
    // longer covers them.
    if (!Ovl_StoreWriteNumber(&store, u"FormCount", n))
        return FALSE;
    for (DWORD k = n + 1; k <= dwOld; ++k)
        Ovl_StoreDeleteFormPath(&store, k);
    return TRUE;
}

// Closes the registry key along with the entries, so the list and any entry pointer taken from it
// are invalid afterwards.
BOOL Ovl_FreeDrvFormList(POVLDRVFORMLIST pList) {
    if (!pList)
        return FALSE;
    for (POVLDRVFORM p = pList->pHead; p;) {
        POVLDRVFORM pNext = p->pNext;
        LocalFree(p);
        p = pNext;
    }
    if (pList->hKey)
        RegCloseKey(pList->hKey);
    LocalFree(pList);
    return TRUE;
}

// Start of a walk along pNext, in the order the entries were added; the list still owns them.
POVLDRVFORM Ovl_GetDrvFormListHead(POVLDRVFORMLIST pList) {
    return pList ? pList->pHead : nullptr;
}

POVLDRVFORM Ovl_GetDrvFormListAltHead(POVLDRVFORMLIST pList) {
    UNREFERENCED_PARAMETER(pList);
    return nullptr;
}

// File name (without case) and location together identify a form, so one file name in two
// locations makes two entries.
POVLDRVFORM Ovl_FindDrvForm(POVLDRVFORMLIST pList, LPCSTR pszFileName, LONG nLocation) {
    if (!pList || !pszFileName)
        return nullptr;
    for (POVLDRVFORM p = pList->pHead; p; p = p->pNext)
        if (p->nLocation == nLocation && lstrcmpiA(p->szFileName, pszFileName) == 0)
            return p;
    return nullptr;
}

// Appends at the tail. Null means a missing argument, no memory or a form already in the list. The
// new entry has neither mark set; the caller sets bRegistered or bDevice and the overlay name.
POVLDRVFORM Ovl_AddDrvForm(POVLDRVFORMLIST pList, LPCSTR pszFileName, LONG nLocation) {
    if (!pList || !pszFileName || Ovl_FindDrvForm(pList, pszFileName, nLocation))
        return nullptr;
    auto* p = static_cast<POVLDRVFORM>(LocalAlloc(LPTR, sizeof(OVLDRVFORM)));
    if (!p)
        return nullptr;
    lstrcpynA(p->szFileName, pszFileName, OVLDRV_FILENAME_BYTES);
    p->nLocation = nLocation;
    p->pPrev = pList->pTail;
    if (pList->pTail)
        pList->pTail->pNext = p;
    else
        pList->pHead = p;
    pList->pTail = p;
    return p;
}

// Unlinks and frees the entry in memory; the store changes only with the next Ovl_SaveDrvFormList.
BOOL Ovl_RemoveDrvForm(POVLDRVFORMLIST pList, POVLDRVFORM pEntry) {
    if (!pList || !pEntry)
        return FALSE;
    POVLDRVFORM p = pList->pHead;
    // Searched by address first, so a pointer that is not in this list is refused without being
    // read.
    while (p && p != pEntry)
        p = p->pNext;
    if (!p)
        return FALSE;
    if (p->pPrev)
        p->pPrev->pNext = p->pNext;
    else
        pList->pHead = p->pNext;
    if (p->pNext)
        p->pNext->pPrev = p->pPrev;
    else
        pList->pTail = p->pPrev;
    LocalFree(p);
    return TRUE;
}

// Marks the forms the printer reports. A form already listed keeps its overlay name and gains
// bDevice; a new one gets bDevice alone, so it is not saved until something registers it.
VOID Ovl_MergeDeviceAnswer(POVLDRVFORMLIST pList, const OVLDEVANSWER* pAnswer) {
    if (!pList || !pAnswer || !pAnswer->pEntries)
        return;
    const DWORD dwCount = pAnswer->dwCount > OVLDEV_ANSWER_MAX ? OVLDEV_ANSWER_MAX : pAnswer->dwCount;
    for (DWORD i = 0; i < dwCount; ++i) {
        const OVLDEVENTRY& e = pAnswer->pEntries[i];
        CHAR szFile[OVLDRV_FILENAME_BYTES], szOvl[OVLDRV_OVLNAME_BYTES], szKey[33];
        CopyField(szFile, sizeof(szFile), e.szFileName, sizeof(e.szFileName));
        CopyField(szOvl, sizeof(szOvl), e.szOvlName, sizeof(e.szOvlName));
        CopyField(szKey, sizeof(szKey), e.szLocation, sizeof(e.szLocation));
        // Stays the location when the lookup sets none.
        LONG nLocation = 0;
        UiFindOvlLocationId(szKey, &nLocation);
        if (POVLDRVFORM p = Ovl_FindDrvForm(pList, szFile, nLocation)) {
            p->bDevice = 1;
        } else if (POVLDRVFORM pNew = Ovl_AddDrvForm(pList, szFile, nLocation)) {
            pNew->bDevice = 1;
            memcpy(pNew->szOvlName, szOvl, sizeof(pNew->szOvlName));
        }
    }
}

// Asks the printer for its forms and merges them. Without an address, the library functions, an
// accepted model or an answer, the list stays as it was.
VOID Ovl_MergeDeviceForms(POVLDRVFORMLIST pList, LPCWSTR pszPrinter) {
    if (!pList || !pszPrinter)
        return;
    CHAR szAddress[64] = {};
    if (!Udc_GetPrinterAddressByName(pszPrinter, szAddress, sizeof(szAddress), nullptr) || !szAddress[0])
        return;
    auto pfnModel = reinterpret_cast<PFN_MIB_IsModelOK>(GetDDProc(DDPROC_MIB_IsModelOK));
    auto pfnRequest = reinterpret_cast<PFN_MIB_OverlayRequest>(GetDDProc(DDPROC_MIB_OverlayRequest));
    auto pfnFree = reinterpret_cast<PFN_MIB_FreeOverlayInfo>(GetDDProc(DDPROC_MIB_FreeOverlayInfo));
    // The free function is required before the request is made, because the answer has to go back
    // to the library that allocated it.
    if (!pfnModel || !pfnRequest || !pfnFree || !pfnModel(szAddress))
        return;
    PMIBOVERLAYINFO pAnswer = pfnRequest(szAddress, 1);
    if (!pAnswer)
        return;
    Ovl_MergeDeviceAnswer(pList, reinterpret_cast<const OVLDEVANSWER*>(pAnswer));
    // Can follow at once, as the merge copies the texts into list entries and keeps no pointer
    // into the answer.
    pfnFree(pAnswer);
}

// Drops the forms known only from the printer. One that is also registered stays, with bDevice
// still set.
VOID Ovl_PurgeDeviceOnlyForms(POVLDRVFORMLIST pList) {
    if (!pList)
        return;
    for (POVLDRVFORM p = pList->pHead; p;) {
        // Taken first, since Ovl_RemoveDrvForm frees p.
        POVLDRVFORM pNext = p->pNext;
        if (p->bDevice && !p->bRegistered)
            Ovl_RemoveDrvForm(pList, p);
        p = pNext;
    }
}
