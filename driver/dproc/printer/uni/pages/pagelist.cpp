// Page lists: parsing, checking, sorting, merging and formatting of page ranges.
#include "pagelist.h"

#include <cmndcdata.h>

#include <string.h>

#include "../startup/uniglobals.h"

namespace {

DWORD s_dwMaxPage = 9999;
DWORD s_dwMaxCount = 9999;

// Zero-filled fixed memory; null when it cannot be had.
template <typename T> T* Alloc(size_t nItems) {
    if (nItems == 0 || nItems > (static_cast<size_t>(-1) >> 1) / sizeof(T))
        return nullptr;
    return static_cast<T*>(GlobalAlloc(GPTR, nItems * sizeof(T)));
}

void Free(void* p) {
    if (p)
        GlobalFree(p);
}

size_t Length(LPCWSTR psz) {
    size_t n = 0;
    while (psz[n] != 0)
        n++;
    return n;
}

bool Contains(LPCWSTR pszSet, WCHAR ch) {
    for (; *pszSet != 0; pszSet++)
        if (*pszSet == ch)
            return true;
    return false;
}

// The decimal value of a checked number text, saturated at the largest DWORD so that a number too long to
// represent stays larger than every page limit.
DWORD ToNumber(LPCWSTR psz) {
    unsigned long long v = 0;
    for (; *psz >= u'0' && *psz <= u'9'; psz++) {
        v = v * 10 + static_cast<unsigned>(*psz - u'0');
        if (v > 0xFFFFFFFFull)
            return 0xFFFFFFFFu;
    }
    return static_cast<DWORD>(v);
}

// The list one record larger with rec at its end; false (list untouched) when memory runs out.
bool Append(PPAGERANGE* ppList, DWORD* pnCount, const PAGERANGE& rec) {
    PPAGERANGE pNew = Alloc<PAGERANGE>(static_cast<size_t>(*pnCount) + 1);
    if (!pNew)
        return false;
    if (*ppList && *pnCount)
        memcpy(pNew, *ppList, *pnCount * sizeof(PAGERANGE));
    pNew[*pnCount] = rec;
    Free(*ppList);
    *ppList = pNew;
    (*pnCount)++;
    return true;
}

// 1 for kind 0, 3 for kind 4, else 2.
DWORD KindClass(DWORD dwKind) {
    return dwKind == 0 ? 1 : dwKind == 4 ? 3 : 2;
}

// 2 for the trays of the paper inserter, else 1.
DWORD TrayClass(DWORD dwTray) {
    for (PCMNDCTRAYNAME p = CmnDevCap_TrayNameTable(); p && p->szName[0] != 0; p++)
        if ((strcmp(p->szName, "PITray1") == 0 || strcmp(p->szName, "PITray2") == 0) && p->nTrayId == dwTray)
            return 2;
    return 1;
}

bool Conflicts(const PAGERANGE& a, const PAGERANGE& b) {
    if (a.dwLast < b.dwFirst || b.dwLast < a.dwFirst)
        return false;
    const PCMNDCDATA pCmn = GetCmnDcData();
    const INT nTab = pCmn ? pCmn->Feature.nPPS_TabPaperSetting : 0;
    if (nTab < 0 || nTab > 2)
        return true;
    return KindClass(a.dwKind) == KindClass(b.dwKind) && TrayClass(a.dwTray) == TrayClass(b.dwTray);
}

} // namespace

DWORD PageList_SetMaxPage(DWORD dwMax) {
    s_dwMaxPage = dwMax;
    return dwMax;
}

DWORD PageList_SetMaxCount(DWORD dwMax) {
    s_dwMaxCount = dwMax;
    return dwMax;
}

INT PageList_CheckChars(LPCWSTR pszText, LPCWSTR pszAllowed) {
    if (!pszText || !pszAllowed)
        return PAGELIST_BADARG;
    if (pszText[0] == 0)
        return PAGELIST_EMPTYNUMBER;
    for (; *pszText != 0; pszText++) {
        if (Contains(pszAllowed, *pszText))
            continue;
        return *pszText == u','   ? PAGELIST_EMPTYELEMENT
               : *pszText == u'-' ? PAGELIST_SECONDDASH
                                  : PAGELIST_BADCHAR;
    }
    return PAGELIST_OK;
}

INT PageList_CheckNumber(LPCWSTR pszText) {
    const INT n = PageList_CheckChars(pszText, u"0123456789");
    if (n != PAGELIST_OK)
        return n;
    return pszText[0] == u'0' ? PAGELIST_ZERO : PAGELIST_OK;
}

INT PageList_Parse(LPCWSTR pszText, DWORD dwKind, DWORD dwTray, BOOL bSingleOnly, PPAGERANGE* ppList,
                   DWORD* pnCount) {
    if (!pszText || !ppList || !pnCount)
        return PAGELIST_BADARG;
    if (pszText[0] == 0)
        return PAGELIST_OK;
    const size_t cch = Length(pszText);
    LPWSTR pWork = Alloc<WCHAR>(cch + 1);
    if (!pWork)
        return PAGELIST_NOMEMORY;
    memcpy(pWork, pszText, cch * sizeof(WCHAR));
    INT nResult = PageList_CheckChars(pWork, u"0123456789-,");
    PPAGERANGE pList = nullptr;
    DWORD nCount = 0;
    LPWSTR pos = pWork;
    while (nResult == PAGELIST_OK && *pos != 0) {
        LPWSTR pElement = pos;
        LPWSTR pComma = pos;
        while (*pComma != 0 && *pComma != u',')
            pComma++;
        if (*pComma == u',') {
            if (bSingleOnly) {
                nResult = PAGELIST_SINGLEONLY;
                break;
            }
            if (pComma == pos) {
                nResult = PAGELIST_EMPTYELEMENT;
                break;
            }
            *pComma = 0;
            pos = pComma + 1;
        } else {
            pos = pComma; // the terminator: the list ends after this element
        }
        LPWSTR pSecond = nullptr;
        for (LPWSTR q = pElement; *q != 0; q++)
            if (*q == u'-') {
                if (bSingleOnly) {
                    nResult = PAGELIST_SINGLEONLY;
                    break;
                }
                *q = 0;
                pSecond = q + 1;
                break;
            }
        if (nResult != PAGELIST_OK)
            break;
        nResult = PageList_CheckNumber(pElement);
        if (nResult == PAGELIST_OK && pSecond)
            nResult = PageList_CheckNumber(pSecond);
        if (nResult != PAGELIST_OK)
            break;
        PAGERANGE rec{};
        rec.dwFirst = ToNumber(pElement);
        rec.dwLast = pSecond ? ToNumber(pSecond) : rec.dwFirst;
        if (rec.dwFirst > s_dwMaxPage || rec.dwLast > s_dwMaxPage) {
            nResult = PAGELIST_TOOLARGE;
            break;
        }
        if (rec.dwFirst == 0 || rec.dwLast == 0) {
            nResult = PAGELIST_ZERO;
            break;
        }
        if (rec.dwFirst > rec.dwLast) {
            const DWORD t = rec.dwFirst;
            rec.dwFirst = rec.dwLast;
            rec.dwLast = t;
        }
        rec.dwKind = dwKind;
        rec.dwTray = dwTray;
        rec.dwSingleOnly = bSingleOnly ? 1 : 0;
        if (!Append(&pList, &nCount, rec))
            nResult = PAGELIST_NOMEMORY;
    }
    Free(pWork);
    if (nResult != PAGELIST_OK) {
        Free(pList);
        return nResult;
    }
    *ppList = pList;
    *pnCount = nCount;
    return PAGELIST_OK;
}

INT PageList_Sort(PPAGERANGE pList, DWORD nCount) {
    if (!pList || nCount == 0)
        return PAGELIST_BADARG;
    for (DWORD i = 1; i < nCount; i++) {
        const PAGERANGE rec = pList[i];
        DWORD j = i;
        while (j > 0 && (pList[j - 1].dwFirst > rec.dwFirst ||
                         (pList[j - 1].dwFirst == rec.dwFirst && pList[j - 1].dwLast > rec.dwLast))) {
            pList[j] = pList[j - 1];
            j--;
        }
        pList[j] = rec;
    }
    return PAGELIST_OK;
}

INT PageList_MergeAdjacent(PPAGERANGE pList, DWORD* pnCount) {
    if (!pList || !pnCount)
        return PAGELIST_BADARG;
    DWORD n = *pnCount;
    if (n < 2)
        return PAGELIST_OK;
    // 64-bit sums: a last page at the top of the range stays comparable after the + 1.
    for (DWORD j = n - 1; j-- > 0;) {
        const PAGERANGE a = pList[j], b = pList[j + 1];
        const bool bTouch = (a.dwFirst <= b.dwFirst && b.dwFirst <= a.dwLast + 1ull) ||
                            (b.dwFirst <= a.dwFirst && a.dwFirst <= b.dwLast + 1ull);
        if (!bTouch)
            continue;
        pList[j].dwFirst = a.dwFirst < b.dwFirst ? a.dwFirst : b.dwFirst;
        pList[j].dwLast = a.dwLast > b.dwLast ? a.dwLast : b.dwLast;
        memmove(&pList[j + 1], &pList[j + 2], (n - j - 2) * sizeof(PAGERANGE));
        memset(&pList[n - 1], 0, sizeof(PAGERANGE));
        n--;
    }
    *pnCount = n;
    return PAGELIST_OK;
}

INT PageList_FindOverlaps(const PAGERANGE* pList, DWORD nCount, PPAGERANGE* ppOut, DWORD* pnOut) {
    if (!pList || nCount == 0 || !ppOut || !pnOut)
        return PAGELIST_BADARG;
    *ppOut = nullptr;
    *pnOut = 0;
    if (nCount < 2)
        return PAGELIST_OK;
    PPAGERANGE pOut = nullptr;
    DWORD nOut = 0;
    for (DWORD i = 0; i < nCount; i++)
        for (DWORD j = i + 1; j < nCount; j++) {
            if (!Conflicts(pList[i], pList[j]))
                continue;
            PAGERANGE rec = pList[i];
            rec.dwFirst = pList[i].dwFirst > pList[j].dwFirst ? pList[i].dwFirst : pList[j].dwFirst;
            rec.dwLast = pList[i].dwLast < pList[j].dwLast ? pList[i].dwLast : pList[j].dwLast;
            if (!Append(&pOut, &nOut, rec)) {
                Free(pOut);
                return PAGELIST_NOMEMORY;
            }
        }
    if (nOut == 0)
        return PAGELIST_OK;
    PageList_Sort(pOut, nOut);
    PageList_MergeAdjacent(pOut, &nOut);
    *ppOut = pOut;
    *pnOut = nOut;
    return PAGELIST_OVERLAP;
}

INT PageList_CheckLists(const PAGERANGE* const* ppLists, const DWORD* pnCounts, DWORD nLists,
                        PPAGERANGE* ppOut, DWORD* pnOut) {
    if (!ppLists || !pnCounts || nLists == 0 || !ppOut || !pnOut)
        return PAGELIST_BADARG;
    *ppOut = nullptr;
    *pnOut = 0;
    unsigned long long nTotal = 0;
    for (DWORD i = 0; i < nLists; i++)
        nTotal += pnCounts[i];
    if (nTotal == 0 || nTotal > 0xFFFFFFFFull)
        return PAGELIST_BADARG;
    PPAGERANGE pAll = Alloc<PAGERANGE>(static_cast<size_t>(nTotal));
    if (!pAll)
        return PAGELIST_NOMEMORY;
    DWORD n = 0;
    for (DWORD i = 0; i < nLists; i++) {
        if (pnCounts[i] == 0)
            continue;
        if (!ppLists[i]) {
            Free(pAll);
            return PAGELIST_BADARG;
        }
        memcpy(pAll + n, ppLists[i], pnCounts[i] * sizeof(PAGERANGE));
        n += pnCounts[i];
    }
    INT nResult = PageList_Sort(pAll, n);
    if (nResult == PAGELIST_OK)
        nResult = PageList_FindOverlaps(pAll, n, ppOut, pnOut);
    if (nResult == PAGELIST_OK) {
        unsigned long long nPages = 0;
        for (DWORD i = 0; i < n; i++)
            nPages += static_cast<unsigned long long>(pAll[i].dwLast) - pAll[i].dwFirst + 1;
        if (nPages > s_dwMaxCount)
            nResult = PAGELIST_TOOMANY;
    }
    Free(pAll);
    return nResult;
}

INT PageList_Format(const PAGERANGE* pList, DWORD nCount, LPWSTR* ppszText) {
    if (!pList || nCount == 0 || !ppszText)
        return PAGELIST_BADARG;
    *ppszText = nullptr;
    LPWSTR pText = nullptr;
    size_t cch = 0;
    for (DWORD i = 0; i < nCount; i++) {
        // Room for ",4294967295-4294967295" and the terminator.
        WCHAR szElement[32] = {};
        const INT n = i == 0 ? (pList[i].dwFirst < pList[i].dwLast
                                    ? wsprintfW(szElement, u"%u-%u", pList[i].dwFirst, pList[i].dwLast)
                                    : wsprintfW(szElement, u"%u", pList[i].dwFirst))
                             : (pList[i].dwFirst < pList[i].dwLast
                                    ? wsprintfW(szElement, u",%u-%u", pList[i].dwFirst, pList[i].dwLast)
                                    : wsprintfW(szElement, u",%u", pList[i].dwFirst));
        if (n <= 0) {
            Free(pText);
            return PAGELIST_FORMAT;
        }
        LPWSTR pNew = Alloc<WCHAR>(cch + static_cast<size_t>(n) + 1);
        if (!pNew) {
            Free(pText);
            return PAGELIST_NOMEMORY;
        }
        if (pText)
            memcpy(pNew, pText, cch * sizeof(WCHAR));
        memcpy(pNew + cch, szElement, static_cast<size_t>(n) * sizeof(WCHAR));
        cch += static_cast<size_t>(n);
        Free(pText);
        pText = pNew;
    }
    *ppszText = pText;
    return PAGELIST_OK;
}

INT PageList_Normalize(LPWSTR pszText, DWORD cchText, DWORD dwKind, DWORD dwTray, LPWSTR* ppszConflicts) {
    if (!pszText || cchText == 0 || !ppszConflicts)
        return PAGELIST_BADARG;
    *ppszConflicts = nullptr;
    PPAGERANGE pList = nullptr;
    DWORD nCount = 0;
    INT nResult = PageList_Parse(pszText, dwKind, dwTray, FALSE, &pList, &nCount);
    if (nResult != PAGELIST_OK)
        return nResult;
    nResult = PageList_Sort(pList, nCount);
    if (nResult == PAGELIST_OK) {
        PPAGERANGE pConflicts = nullptr;
        DWORD nConflicts = 0;
        const PAGERANGE* const apLists[1] = {pList};
        nResult = PageList_CheckLists(apLists, &nCount, 1, &pConflicts, &nConflicts);
        if (nResult == PAGELIST_OVERLAP) {
            LPWSTR pText = nullptr;
            const INT nFormat = PageList_Format(pConflicts, nConflicts, &pText);
            if (nFormat == PAGELIST_OK)
                *ppszConflicts = pText;
            else
                nResult = nFormat; // the overlap cannot be named: reported as what went wrong
        }
        Free(pConflicts);
    }
    if (nResult == PAGELIST_OK) {
        PageList_MergeAdjacent(pList, &nCount);
        LPWSTR pText = nullptr;
        nResult = PageList_Format(pList, nCount, &pText);
        if (nResult == PAGELIST_OK) {
            const size_t cch = Length(pText);
            const size_t cchCopy = cch < cchText - 1 ? cch : cchText - 1;
            memcpy(pszText, pText, cchCopy * sizeof(WCHAR));
            pszText[cchCopy] = 0;
        }
        Free(pText);
    }
    Free(pList);
    return nResult;
}
