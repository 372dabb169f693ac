// The media-type list: the texts of the paper size, orientation, media type, weight, colour and pre-punched
// ids of the tray paper settings.
#include "settings_internal.hpp"

#include <string.h>

namespace {

// Builds six option lists for tray paper settings, each made of items copied from the common data
// tables plus fixed items whose texts come from the description. CreateMediaTypeList counts the
// source rows, allocates the arrays, then fills them through CopyItems and AddFixed, which both
// write through SetOptListItem. Source tables end at a row with an empty key, and counting and
// copying both rely on that. The caller owns the finished list and releases it with
// DeleteMediaTypeList, which also cleans up a partly built one.
template <class Item> DWORD CountItems(const Item* pItems) {
    DWORD n = 0;
    while (pItems != NULL && pItems[n].head.szKey[0] != 0) {
        ++n;
    }
    return n;
}

// Returns the locked pointer rather than the handle; FreeLocked recovers the handle from it. The
// zero fill leaves unused slots with an empty key, which marks the end of the list.
POPTLISTITEM AllocItems(DWORD dwItems) {
    HGLOBAL h =
        GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(dwItems) * sizeof(OPTLISTITEM));
    if (h == NULL) {
        return NULL;
    }
    POPTLISTITEM p = static_cast<POPTLISTITEM>(GlobalLock(h));
    if (p == NULL) {
        GlobalFree(h);
    }
    return p;
}

void FreeLocked(LPVOID p) {
    if (p != NULL) {
        HGLOBAL h = GlobalHandle(p);
        GlobalUnlock(h);
        GlobalFree(h);
    }
}

// Copies a display text of cchSrc characters (maybe without a NUL) into an item.
void SetFromSource(POPTLISTITEM pItem, const CMNDCITEMHEAD& head, const WCHAR* pText, DWORD cchSrc) {
    // Holds at most 47 characters; the last element is never written, so the text stays terminated
    // even when the source fills its whole field.
    WCHAR szText[48] = {};
    for (DWORD i = 0; i < cchSrc && i + 1 < 48 && pText[i] != 0; ++i) {
        szText[i] = pText[i];
    }
    SetOptListItem(pItem, &head, szText);
}

template <class Item> DWORD CopyItems(POPTLISTITEM pDst, const Item* pItems, BOOL bSkipOutPaperKeys) {
    DWORD n = 0;
    for (DWORD i = 0; pItems != NULL && pItems[i].head.szKey[0] != 0; ++i) {
        CMNDCITEMHEAD head = pItems[i].head;
        if (bSkipOutPaperKeys &&
            (strcmp(head.szKey, "UsePaperSize") == 0 || strcmp(head.szKey, "PaperSizeTwice") == 0 ||
             strcmp(head.szKey, "OutPaperAuto") == 0)) {
            // Only i advances here, so n stays the next free slot and the copied items have no
            // gaps.
            continue;
        }
        SetFromSource(&pDst[n], head, pItems[i].szDispName, sizeof(pItems[i].szDispName) / sizeof(WCHAR));
        ++n;
    }
    return n;
}

// Writes the fixed item at pDst[n] when the description holds its text; the new count.
DWORD AddFixed(PXPDFILE pFile, POPTLISTITEM pDst, DWORD n, LPCSTR pszSection, LPCSTR pszKey, LONG nId) {
    WCHAR szText[48];
    if (!GetListEntryText(pFile, pszSection, pszKey, szText, 48)) {
        // Without a text no slot is used up, and the next fixed item takes this position.
        return n;
    }
    CMNDCITEMHEAD head;
    memset(&head, 0, sizeof(head));
    // The copy stops one byte short of the zeroed field, so a long key is cut but still
    // terminated.
    strncpy(head.szKey, pszKey, sizeof(head.szKey) - 1);
    head.nId = nId;
    SetOptListItem(&pDst[n], &head, szText);
    return n + 1;
}

} // namespace

void InitOptListItem(POPTLISTITEM pItem) {
    if (pItem != NULL) {
        memset(pItem, 0, sizeof(OPTLISTITEM));
        pItem->cbSize = OPTLISTITEM_SIZE;
        pItem->wIconId = OPTLISTITEM_ICONID;
    }
}

void SetOptListItem(POPTLISTITEM pItem, const CMNDCITEMHEAD* pSource, LPCWSTR pszText) {
    if (pItem == NULL) {
        return;
    }
    InitOptListItem(pItem);
    if (pSource != NULL) {
        DWORD n = 0;
        // Bounded by both fields, because the source key may lack a NUL; the terminator in the
        // item comes from the clearing in InitOptListItem.
        while (n < sizeof(pSource->szKey) && n + 1 < sizeof(pItem->szKey) && pSource->szKey[n] != 0) {
            pItem->szKey[n] = pSource->szKey[n];
            ++n;
        }
        pItem->nId = pSource->nId;
    }
    for (DWORD i = 0; pszText != NULL && i + 1 < sizeof(pItem->szText) / sizeof(WCHAR) && pszText[i] != 0;
         ++i) {
        pItem->szText[i] = pszText[i];
    }
}

// Looks up the display text of one key in a list section. The buffer is cleared before the other
// arguments are checked, so once it is usable, every FALSE result leaves it an empty string.
BOOL GetListEntryText(PXPDFILE pFile, LPCSTR pszSection, LPCSTR pszKey, LPWSTR pszBuf, DWORD cchBuf) {
    if (pszBuf == NULL || cchBuf == 0) {
        return FALSE;
    }
    memset(pszBuf, 0, cchBuf * sizeof(WCHAR));
    if (pFile == NULL || pszSection == NULL || pszKey == NULL) {
        return FALSE;
    }
    DWORD dwSection = XpdFindSection(pFile, pszSection);
    if (dwSection == 0 || dwSection > 0xFFFFFFFFu - XPD_LIST_OFFSET) {
        return FALSE;
    }
    XPDLISTHEADER list = {};
    XpdReadListHeader(pFile, dwSection + XPD_LIST_OFFSET, &list);
    DWORD dwCount = XpdClampCount(pFile, list.dwCount, sizeof(DWORD));
    for (DWORD i = 0; i < dwCount; ++i) {
        DWORD dwEntry = 0;
        XPDENTRY entry = {};
        CHAR szKey[XPD_TEXT_BUFFER] = {};
        if (!ReadListElement(pFile, list, i, &dwEntry)) {
            // An unreadable list element ends the search, while an entry that is empty, unreadable
            // or has another key is merely skipped.
            break;
        }
        if (dwEntry == 0 || !XpdReadEntry(pFile, dwEntry, &entry) || entry.dwKey == 0 ||
            !XpdReadStringExA(pFile, entry.dwKey, szKey, sizeof(szKey)) || !XpdKeyEquals(szKey, pszKey)) {
            continue;
        }
        // The first entry with a matching key decides: if its text is absent or empty the search
        // fails, without trying later entries. The second clearing removes whatever a failed read
        // may have left behind.
        if (entry.dwText == 0 || !XpdReadStringExW(pFile, entry.dwText, pszBuf, cchBuf) || pszBuf[0] == 0) {
            memset(pszBuf, 0, cchBuf * sizeof(WCHAR));
            return FALSE;
        }
        return TRUE;
    }
    return FALSE;
}

// Accepts a partly built list, since members not yet allocated are NULL and FreeLocked ignores
// them. The structure itself goes last because the member pointers are read from it.
void DeleteMediaTypeList(PMEDIATYPELIST pList) {
    if (pList == NULL) {
        return;
    }
    FreeLocked(pList->pSizeList);
    FreeLocked(pList->pOrientList);
    FreeLocked(pList->pTypeList);
    FreeLocked(pList->pWeightList);
    FreeLocked(pList->pColorList);
    FreeLocked(pList->pHoleList);
    FreeLocked(pList);
}

PMEDIATYPELIST CreateMediaTypeList(PXPDFILE pFile, const CMNDCDATA* pCmnDc) {
    if (pFile == NULL || pCmnDc == NULL) {
        return NULL;
    }
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(MEDIATYPELIST));
    PMEDIATYPELIST pList = h != NULL ? static_cast<PMEDIATYPELIST>(GlobalLock(h)) : NULL;
    if (pList == NULL) {
        if (h != NULL) {
            GlobalFree(h);
        }
        return NULL;
    }
    const PCMNDCOUTPAPER pOut = pCmnDc->pOutPaperSize;
    const PCMNDCCMDOPTION pType = pCmnDc->pMediaType;
    const PCMNDCMEDIAWEIGHT pWeight = pCmnDc->pMediaWeight;
    const PCMNDCCMDOPTION pColor = pCmnDc->pMediaColor;
    const PCMNDCCMDOPTION pHole = pCmnDc->pMediaPrePunched;
    // Two extra slots hold the Unknown item and the zeroed end marker: 10 source rows give 12
    // slots. The count includes the output paper keys that CopyItems skips, so this list may end
    // with more empty slots.
    pList->pSizeList = AllocItems(CountItems(pOut) + 2);
    // Three fixed orientations and the end marker. Each allocation from here on is tried only if
    // the one before succeeded, so testing the last pointer alone detects a failure anywhere in
    // the chain.
    pList->pOrientList = pList->pSizeList ? AllocItems(4) : NULL;
    pList->pTypeList = pList->pOrientList ? AllocItems(CountItems(pType) + 2) : NULL;
    pList->pWeightList = pList->pTypeList ? AllocItems(CountItems(pWeight) + 2) : NULL;
    pList->pColorList = pList->pWeightList ? AllocItems(CountItems(pColor) + 2) : NULL;
    pList->pHoleList = pList->pColorList ? AllocItems(CountItems(pHole) + 2) : NULL;
    if (pList->pHoleList == NULL) {
        DeleteMediaTypeList(pList);
        return NULL;
    }

    DWORD n = CopyItems(pList->pSizeList, pOut, TRUE);
    AddFixed(pFile, pList->pSizeList, n, "MediaTypeList_Size", "MediaTypeList_Size_Unknown",
             MEDIATYPELIST_UNKNOWN_ID);

    // n carries the next free slot from call to call: if the portrait text is missing, landscape
    // goes into slot 0 but keeps id 2.
    n = AddFixed(pFile, pList->pOrientList, 0, "MediaTypeList_Orient", "MediaTypeList_Portrait", 1);
    n = AddFixed(pFile, pList->pOrientList, n, "MediaTypeList_Orient", "MediaTypeList_Landscape", 2);
    AddFixed(pFile, pList->pOrientList, n, "MediaTypeList_Orient", "MediaTypeList_Orient_Unknown",
             MEDIATYPELIST_UNKNOWN_ID);

    n = CopyItems(pList->pTypeList, pType, FALSE);
    AddFixed(pFile, pList->pTypeList, n, "MediaTypeList_Type", "MediaTypeList_Type_Unknown",
             MEDIATYPELIST_UNKNOWN_ID);
    n = CopyItems(pList->pWeightList, pWeight, FALSE);
    AddFixed(pFile, pList->pWeightList, n, "MediaTypeList_Weight", "MediaTypeList_Weight_Unknown",
             MEDIATYPELIST_UNKNOWN_ID);
    n = CopyItems(pList->pColorList, pColor, FALSE);
    AddFixed(pFile, pList->pColorList, n, "MediaTypeList_Color", "MediaTypeList_Color_Unknown",
             MEDIATYPELIST_UNKNOWN_ID);
    // This list has its own id for the unknown item, unlike the other five, which share
    // MEDIATYPELIST_UNKNOWN_ID.
    n = CopyItems(pList->pHoleList, pHole, FALSE);
    AddFixed(pFile, pList->pHoleList, n, "MediaTypeList_Hole", "MediaTypeList_Hole_Unknown",
             MEDIATYPELIST_HOLE_UNKNOWN_ID);
    return pList;
}

// Dialog kinds 2 and 3 switch weight off whatever the feature flag says; otherwise the flag is
// returned as stored, so test for nonzero rather than for 1.
INT IsMediaWeightEnabled(const CMNDCDATA* pCmnDc) {
    if (pCmnDc == NULL) {
        return 0;
    }
    INT nDlg = pCmnDc->Feature.nDlg_MediaType;
    return (nDlg == 2 || nDlg == 3) ? 0 : pCmnDc->Feature.fgMediaWeight;
}

// Only dialog kind 3 overrides the flag here, so with kind 2 colour can be enabled while weight is
// not.
INT IsMediaColorEnabled(const CMNDCDATA* pCmnDc) {
    if (pCmnDc == NULL) {
        return 0;
    }
    return pCmnDc->Feature.nDlg_MediaType == 3 ? 0 : pCmnDc->Feature.fgMediaColor;
}

// Follows the same rule as colour: kind 3 gives 0, and other kinds return the pre-punched flag
// unchanged.
INT IsMediaPrePunchedEnabled(const CMNDCDATA* pCmnDc) {
    if (pCmnDc == NULL) {
        return 0;
    }
    return pCmnDc->Feature.nDlg_MediaType == 3 ? 0 : pCmnDc->Feature.fgMediaPrePunched;
}
