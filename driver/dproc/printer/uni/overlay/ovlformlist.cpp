// Overlay forms: the sheet's host form-file list, its store and the print-time check of the settings.
#include "ovlformlist.h"

#include <printerkey.h>

#include <string.h>

#include "../framework/uifolder.h"
#include "../framework/uimsgbox.h"
#include "../startup/uniglobals.h"

namespace {

// FormCount covers both chains, so the own forms number FormCount minus SharedFormCount.
const WCHAR kFormCount[] = u"FormCount";
const WCHAR kSharedCount[] = u"SharedFormCount";

POVLFORMFILE NewNode(LPCWSTR pszPath, INT bShared) {
    if (!pszPath)
        return nullptr;
    const INT cch = lstrlenW(pszPath);
    if (cch == 0 || cch >= static_cast<INT>(OVLFORM_PATH_CHARS))
        return nullptr;
    // The file is checked before memory is taken, so every node in a chain had a readable header
    // when it was added.
    QFOHEADER header;
    if (!Ovl_ReadFormFileHeader(pszPath, &header))
        return nullptr;
    // The node and its path share one block, so a single LocalFree releases both. A path of 12
    // characters needs 13 * 2 = 26 bytes behind the structure.
    auto* p = static_cast<POVLFORMFILE>(
        LocalAlloc(LPTR, sizeof(OVLFORMFILE) + (static_cast<SIZE_T>(cch) + 1) * sizeof(WCHAR)));
    if (!p)
        return nullptr;
    p->pszPath = reinterpret_cast<LPWSTR>(p + 1);
    memcpy(p->pszPath, pszPath, (static_cast<SIZE_T>(cch) + 1) * sizeof(WCHAR));
    memcpy(&p->Header, &header, sizeof(header));
    p->bShared = bShared;
    return p;
}

// Takes over a node that is in no chain. An empty chain has a null tail, in which case the node
// becomes the head too.
void Append(POVLFORMFILE* ppHead, POVLFORMFILE* ppTail, POVLFORMFILE p) {
    p->pPrev = *ppTail;
    p->pNext = nullptr;
    if (*ppTail)
        (*ppTail)->pNext = p;
    else
        *ppHead = p;
    *ppTail = p;
}

void FreeChain(POVLFORMFILE* ppHead, POVLFORMFILE* ppTail) {
    for (POVLFORMFILE p = *ppHead; p;) {
        // The link is read before the node is freed. Head and tail end up null, so the chain can
        // be filled again, as the folder scan does.
        POVLFORMFILE pNext = p->pNext;
        LocalFree(p);
        p = pNext;
    }
    *ppHead = *ppTail = nullptr;
}

DWORD BoundedCount(const OVLFORMSTORE* pStore, LPCWSTR pszName) {
    // Starts at 0, so a read that stores nothing counts as no forms. The upper bound keeps a
    // damaged count from driving the loops over the store.
    DWORD dw = 0;
    Ovl_StoreReadNumber(pStore, pszName, &dw);
    return dw > OVLFORM_STORE_MAX ? OVLFORM_STORE_MAX : dw;
}

// The folder part of a path as the C runtime's splitter yields it, without a drive ("\a\b\" of "C:\a\b\x").
void FolderOf(LPCWSTR pszPath, LPWSTR pszDir, INT cchDir) {
    pszDir[0] = 0;
    LPCWSTR p = pszPath;
    if (p[0] && p[1] == u':')
        p += 2;
    LPCWSTR pszLast = nullptr;
    for (LPCWSTR q = p; *q; ++q)
        if (*q == u'\\' || *q == u'/')
            pszLast = q;
    // Without a separator n is 0 and the result is empty. "C:\a\b\x" gives "\a\b\", while a
    // network path keeps its server and share.
    const INT n = pszLast ? static_cast<INT>(pszLast - p) + 1 : 0;
    if (n >= cchDir)
        return;
    memcpy(pszDir, p, static_cast<size_t>(n) * sizeof(WCHAR));
    pszDir[n] = 0;
}

void WithSlash(LPWSTR psz, INT cch) {
    const INT n = lstrlenW(psz);
    // An empty folder stays empty, and the text is unchanged if the backslash and the NUL do not
    // both fit.
    if (n > 0 && psz[n - 1] != u'\\' && n + 1 < cch) {
        psz[n] = u'\\';
        psz[n + 1] = 0;
    }
}

// On TRUE the caller must close the store; when a name cannot be had, no store has been opened.
BOOL OpenPrinterStore(HANDLE hPrinter, OVLFORMSTORE* pStore) {
    WCHAR szPrinter[PRINTERKEY_NAME_CHARS] = {};
    WCHAR szDriver[PRINTERKEY_NAME_CHARS] = {};
    if (!Cmn_GetPrinterName(hPrinter, szPrinter, PRINTERKEY_NAME_CHARS) ||
        !Cmn_GetDriverName(hPrinter, szDriver, PRINTERKEY_NAME_CHARS))
        return FALSE;
    return Ovl_OpenFormStore(pStore, u"ORVANTE", szPrinter, szDriver);
}

} // namespace

POVLFORMFILELIST Ovl_LoadFormFileList(LPCWSTR pszCompany, LPCWSTR pszPrinter, LPCWSTR pszDriver) {
    auto* pList = static_cast<POVLFORMFILELIST>(LocalAlloc(LPTR, sizeof(OVLFORMFILELIST)));
    if (!pList)
        return nullptr;
    // The store is opened inside the list itself, so later saves use it without the printer's
    // names. Ovl_FreeFormFileList closes it.
    if (!Ovl_OpenFormStore(&pList->Store, pszCompany, pszPrinter, pszDriver)) {
        LocalFree(pList);
        return nullptr;
    }
    const DWORD dwCount = BoundedCount(&pList->Store, kFormCount);
    // The leading shared values are the folder scan's: they are found again there, not read as own forms.
    const DWORD dwShared = BoundedCount(&pList->Store, kSharedCount);
    WCHAR szPath[OVLFORM_PATH_CHARS];
    // Stored paths are numbered from 1. With 2 shared forms and a count of 5, numbers 3, 4 and 5
    // are read. A form that is dropped here closes the gap, so the forms after it get lower
    // numbers at the next save.
    for (DWORD n = dwShared + 1; n <= dwCount; ++n) {
        if (Ovl_StoreReadFormPath(&pList->Store, n, szPath, OVLFORM_PATH_CHARS))
            Ovl_AddFormFile(pList, szPath);
    }
    return pList;
}

BOOL Ovl_SaveFormFileList(POVLFORMFILELIST pList) {
    if (!pList)
        return FALSE;
    const OVLFORMSTORE* pStore = &pList->Store;
    // For the INI kind of store a failed write is tolerated and saving goes on; for other kinds it
    // ends the save with FALSE.
    const BOOL bIni = pStore->dwKind == OVLSTORE_INI;
    // Read before the new count overwrites it, since it tells which old values are left over at
    // the end.
    const DWORD dwOld = BoundedCount(pStore, kFormCount);
    DWORD n = 0;
    BOOL bOk = TRUE;
    // Shared forms must take the lowest numbers, because loading and the print-time check tell
    // them apart only by position. With 2 shared and 2 own forms and an old count of 6, numbers 1
    // to 4 are written and 5 and 6 deleted.
    for (POVLFORMFILE p = pList->pSharedHead; p && bOk; p = p->pNext)
        bOk = Ovl_StoreWriteFormPath(pStore, ++n, p->pszPath) || bIni;
    if (bOk)
        bOk = Ovl_StoreWriteNumber(pStore, kSharedCount, n) || bIni;
    if (!bOk)
        return FALSE;
    for (POVLFORMFILE p = pList->pOwnHead; p; p = p->pNext)
        if (!Ovl_StoreWriteFormPath(pStore, ++n, p->pszPath) && !bIni)
            return FALSE;
    // Written after the paths, so the new count does not cover numbers not yet written. A FALSE
    // from this method can still leave earlier values replaced; nothing is rolled back.
    if (!Ovl_StoreWriteNumber(pStore, kFormCount, n) && !bIni)
        return FALSE;
    for (DWORD k = n + 1; k <= dwOld; ++k)
        Ovl_StoreDeleteFormPath(pStore, k);
    return TRUE;
}

BOOL Ovl_FreeFormFileList(POVLFORMFILELIST pList) {
    if (!pList)
        return FALSE;
    FreeChain(&pList->pOwnHead, &pList->pOwnTail);
    FreeChain(&pList->pSharedHead, &pList->pSharedTail);
    // The store is part of the list's block, so it has to be closed before that block is freed.
    Ovl_CloseFormStore(&pList->Store);
    LocalFree(pList);
    return TRUE;
}

POVLFORMFILE Ovl_GetFormFileListHead(POVLFORMFILELIST pList) {
    return pList ? pList->pOwnHead : nullptr;
}

POVLFORMFILE Ovl_GetSharedFormListHead(POVLFORMFILELIST pList) {
    return pList ? pList->pSharedHead : nullptr;
}

POVLFORMFILE Ovl_AddFormFile(POVLFORMFILELIST pList, LPCWSTR pszPath) {
    if (!pList)
        return nullptr;
    POVLFORMFILE p = NewNode(pszPath, 0);
    if (p)
        Append(&pList->pOwnHead, &pList->pOwnTail, p);
    return p;
}

POVLFORMFILE Ovl_AddSharedForm(POVLFORMFILELIST pList, LPCWSTR pszPath) {
    if (!pList)
        return nullptr;
    POVLFORMFILE p = NewNode(pszPath, 1);
    if (p)
        Append(&pList->pSharedHead, &pList->pSharedTail, p);
    return p;
}

BOOL Ovl_RemoveFormFile(POVLFORMFILELIST pList, POVLFORMFILE pNode) {
    if (!pList || !pNode)
        return FALSE;
    POVLFORMFILE p = pList->pOwnHead;
    // The node is looked up by address before it is touched, so a shared or foreign node is
    // refused. After success the caller's pointer is no longer valid.
    while (p && p != pNode)
        p = p->pNext;
    if (!p)
        return FALSE;
    if (p->pPrev)
        p->pPrev->pNext = p->pNext;
    else
        pList->pOwnHead = p->pNext;
    if (p->pNext)
        p->pNext->pPrev = p->pPrev;
    else
        pList->pOwnTail = p->pPrev;
    LocalFree(p);
    return TRUE;
}

VOID Ovl_FreeSharedForms(POVLFORMFILELIST pList) {
    if (pList)
        FreeChain(&pList->pSharedHead, &pList->pSharedTail);
}

INT Ovl_ScanSharedFolder(POVLFORMFILELIST pList, LPCWSTR pszFolder) {
    if (!pList || !pszFolder || !pszFolder[0])
        return 0;
    // The old chain goes before the search, so a missing folder or one without forms leaves no
    // shared forms. Pointers to earlier shared nodes are invalid from here on.
    Ovl_FreeSharedForms(pList);
    WCHAR szPattern[OVLFORM_PATH_CHARS * 2];
    if (!UiJoinPath(szPattern, ARRAYSIZE(szPattern), pszFolder, u"*.QFO"))
        return 0;
    WIN32_FIND_DATAW fd;
    HANDLE hFind = FindFirstFileW(szPattern, &fd);
    if (hFind == INVALID_HANDLE_VALUE)
        return 0;
    INT nFound = 0;
    do {
        // In this loop continue goes on to FindNextFileW, so a skipped entry does not end the
        // scan.
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        WCHAR szName[MAX_PATH + 1] = {};
        memcpy(szName, fd.cFileName, sizeof(fd.cFileName));
        WCHAR szPath[OVLFORM_PATH_CHARS];
        if (!UiJoinPath(szPath, OVLFORM_PATH_CHARS, pszFolder, szName))
            continue;
        // The own chain must already be loaded, or a form the user registered from this folder
        // would be listed twice.
        BOOL bOwn = FALSE;
        for (POVLFORMFILE p = pList->pOwnHead; p && !bOwn; p = p->pNext)
            bOwn = lstrcmpiW(p->pszPath, szPath) == 0;
        // A file with an invalid header gives no node and is not counted.
        if (!bOwn && Ovl_AddSharedForm(pList, szPath))
            ++nFound;
    } while (FindNextFileW(hFind, &fd));
    FindClose(hFind);
    return nFound;
}

INT Ovl_CountForms(POVLFORMFILELIST pList) {
    INT n = 0;
    if (!pList)
        return 0;
    for (POVLFORMFILE p = pList->pSharedHead; p; p = p->pNext)
        ++n;
    for (POVLFORMFILE p = pList->pOwnHead; p; p = p->pNext)
        ++n;
    return n;
}

POVLFORMFILE Ovl_GetFormAt(POVLFORMFILELIST pList, INT n, BOOL bSharedFirst) {
    if (!pList || n < 0)
        return nullptr;
    // n runs on from one chain to the next. With 2 shared and 3 own forms, position 3 is the
    // second own form; without bSharedFirst it lies beyond the own chain and gives null.
    if (bSharedFirst) {
        for (POVLFORMFILE p = pList->pSharedHead; p; p = p->pNext)
            if (n-- == 0)
                return p;
    }
    for (POVLFORMFILE p = pList->pOwnHead; p; p = p->pNext)
        if (n-- == 0)
            return p;
    return nullptr;
}

VOID Ovl_GetNodeFormName(const OVLFORMFILE* pNode, LPWSTR pszName, DWORD cchName) {
    Ovl_GetFormNameOfHeader(pNode ? &pNode->Header : nullptr, pszName, cchName);
}

// The result points into the node's path and is valid only as long as the node. The colon counts
// as a separator, so "C:form.qfo" gives "form.qfo".
LPCWSTR Ovl_GetNodeFileName(const OVLFORMFILE* pNode) {
    if (!pNode || !pNode->pszPath)
        return u"";
    LPCWSTR pszName = pNode->pszPath;
    for (LPCWSTR p = pNode->pszPath; *p; ++p)
        if (*p == u'\\' || *p == u'/' || *p == u':')
            pszName = p + 1;
    return pszName;
}

INT Ovl_CheckFormSettings(HANDLE hPrinter, const OEMDEV* pOemDev, const DEVOPTION* pDevOption) {
    const CMNDCDATA* pCmn = GetCmnDcData();
    if (!pCmn || pCmn->Feature.fgOverlay_Shared == 0 || !pOemDev || !pDevOption)
        return 1;
    const INT nMode = pCmn->Feature.nOverlay_DlgType;
    // A host form is in use in mode 1 when bOverlay is set and in mode 2 when the switch option is
    // 2. Otherwise there is no form to check and the job may print.
    const BOOL bHostForm =
        (nMode == 1 && pOemDev->bOverlay) || (nMode == 2 && pOemDev->nOverlay_Switch_op == 2);
    if (!bHostForm)
        return 1;
    INT anPos[2] = {pOemDev->nFormListPos, -1};
    // The second position is checked only when it is enabled and differs, so the same form is not
    // read twice.
    INT nPositions = 1;
    if (pOemDev->bEnable2p && pOemDev->nFormListPos2p != pOemDev->nFormListPos)
        anPos[nPositions++] = pOemDev->nFormListPos2p;
    OVLFORMSTORE store;
    if (!OpenPrinterStore(hPrinter, &store))
        return 0;
    const BOOL bSharing = pDevOption->nOverlayShared != 0;
    BOOL bOk = TRUE;
    if (!bSharing) {
        const DWORD dwShared = BoundedCount(&store, kSharedCount);
        // Positions count from 0 with the shared forms first: if 2 are shared, positions 0 and 1
        // are refused and 2 is the first own form.
        for (INT i = 0; i < nPositions && bOk; ++i)
            bOk = anPos[i] >= 0 && static_cast<DWORD>(anPos[i]) >= dwShared;
    }
    WCHAR szShared[OVLFORM_PATH_CHARS + 2] = {};
    memcpy(szShared, pDevOption->szSharedFolder, sizeof(pDevOption->szSharedFolder));
    szShared[OVLFORM_PATH_CHARS - 1] = 0;
    WithSlash(szShared, ARRAYSIZE(szShared));
    for (INT i = 0; i < nPositions && bOk; ++i) {
        WCHAR szPath[OVLFORM_PATH_CHARS];
        // Position 2 is stored under number 3, hence the added 1. A negative position means that
        // no form is selected and fails the check.
        if (anPos[i] < 0 ||
            !Ovl_StoreReadFormPath(&store, static_cast<DWORD>(anPos[i]) + 1, szPath, OVLFORM_PATH_CHARS)) {
            bOk = FALSE;
            break;
        }
        // While sharing is off, a path that can be read from the store is enough; the file itself
        // is not opened.
        if (!bSharing)
            continue;
        WCHAR szDir[OVLFORM_PATH_CHARS + 2];
        FolderOf(szPath, szDir, ARRAYSIZE(szDir));
        WithSlash(szDir, ARRAYSIZE(szDir));
        // The header is read when the form lies in the shared folder, or when either folder is too
        // short to compare. A form from another folder passes without its file being opened.
        if (lstrlenW(szDir) < 2 || lstrlenW(szShared) < 2 || lstrcmpiW(szDir, szShared) == 0) {
            QFOHEADER header;
            bOk = Ovl_ReadFormFileHeader(szPath, &header);
        }
    }
    // The loops leave by break or by their condition, not by return, so the store is closed on
    // every path after it was opened.
    Ovl_CloseFormStore(&store);
    return bOk ? 1 : 0;
}

extern "C" INT WINAPI CheckFormFile(HANDLE hPrinter, POEMDEV pOemDev, PDEVOPTION pDevOption) {
    // A store that cannot be opened also gives 0, so that case ends in the message box too.
    if (Ovl_CheckFormSettings(hPrinter, pOemDev, pDevOption))
        return 1;
    UiMessageBoxMsg(GetActiveWindow(), 8, 442, 443, MB_ICONINFORMATION, 0, 0);
    return 0;
}
