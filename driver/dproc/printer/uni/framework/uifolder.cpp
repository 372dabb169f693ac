// UI framework: path join and shared overlay folder probes.
#include "uifolder.h"

#include <string.h>

#include "../startup/uniglobals.h"
#include "uilists.h"

// Joins paths and finds out by trial what the process can do in the shared overlay folder.
// UiCheckSharedOvlFolder runs the probes and stores the outcome in the device options'
// nSharedFolderAccess. The two getters of that state touch no disk, so they answer from the last
// check. Both probes build their path with UiJoinPath, which refuses a result that does not fit
// instead of cutting it, so a probe never tests a shortened path.
BOOL UiJoinPath(LPWSTR pszDest, INT cchDest, LPCWSTR pszFolder, LPCWSTR pszName) {
    if (pszDest == nullptr || cchDest <= 0)
        return FALSE;
    pszDest[0] = 0;
    if (pszFolder == nullptr || pszName == nullptr)
        return FALSE;
    INT nFolder = lstrlenW(pszFolder);
    INT nName = lstrlenW(pszName);
    INT nSeparator = (nFolder > 1 && pszFolder[nFolder - 1] != u'\\') ? 1 : 0;
    // The sum is widened so that long strings cannot overflow an INT, and the equal case fails
    // because the NUL needs a place. Folder "C:\a" (4), a separator and "b.c" (3) make 8
    // characters, so cchDest must be at least 9.
    if (static_cast<long long>(nFolder) + nSeparator + nName >= cchDest)
        return FALSE;
    memcpy(pszDest, pszFolder, static_cast<size_t>(nFolder) * sizeof(WCHAR));
    if (nSeparator)
        pszDest[nFolder] = u'\\';
    memcpy(pszDest + nFolder + nSeparator, pszName, static_cast<size_t>(nName) * sizeof(WCHAR));
    pszDest[nFolder + nSeparator + nName] = 0;
    return TRUE;
}

INT UiIsFolderReadable(LPCWSTR pszFolder) {
    if (pszFolder == nullptr || pszFolder[0] == 0)
        return 0;
    WCHAR szPattern[MAX_PATH + 8];
    if (!UiJoinPath(szPattern, ARRAYSIZE(szPattern), pszFolder, u"*.*"))
        return 0;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(szPattern, &fd);
    if (h != INVALID_HANDLE_VALUE) {
        FindClose(h);
        return 1;
    }
    return GetLastError() == ERROR_ACCESS_DENIED ? 1 : 0;
}

INT UiIsFolderWritable(LPCWSTR pszFolder) {
    if (pszFolder == nullptr || pszFolder[0] == 0)
        return 0;
    // The process id and this counter make the probe name differ between processes and between
    // calls. Only the low 16 bits of the counter go into the name.
    static LONG s_nProbe = 0;
    for (INT nTry = 0; nTry < 16; nTry++) {
        WCHAR szName[64];
        wsprintfW(szName, u"~wr@tst~%08lX%04lX.tmp", static_cast<unsigned long>(GetCurrentProcessId()),
                  static_cast<unsigned long>(InterlockedIncrement(&s_nProbe) & 0xFFFF));
        WCHAR szPath[MAX_PATH + 64];
        if (!UiJoinPath(szPath, ARRAYSIZE(szPath), pszFolder, szName))
            return 0;
        HANDLE h = CreateFileW(szPath, GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            return 1;
        }
        // Only a name that is already taken is worth another try, since the next round brings a
        // new counter value. Any other error would come back for each name, so it ends the probe.
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            return 0;
    }
    return 0;
}

INT UiIsSharedOvlFolderOn(const DEVOPTION* pDevOption) {
    const CMNDCDATA* pCmn = GetCmnDcData();
    if (pDevOption == nullptr || pCmn == nullptr || pCmn->Feature.fgOverlay_Shared != 1)
        return 0;
    return pDevOption->nOverlayShared != 0 ? 1 : 0;
}

INT UiIsSharedOvlFolderReadable(const DEVOPTION* pDevOption) {
    if (pDevOption == nullptr)
        return 0;
    // Read-write is 17, which is 16 + 1, so testing bit 0 accepts it as well as the read-only
    // state 1.
    return (pDevOption->nSharedFolderAccess & 1) ? 1 : 0;
}

INT UiIsSharedOvlFolderWritable(const DEVOPTION* pDevOption) {
    if (pDevOption == nullptr)
        return 0;
    return pDevOption->nSharedFolderAccess == UI_FOLDER_ACCESS_READWRITE ? 1 : 0;
}

void UiCheckSharedOvlFolder(PDEVOPTION pDevOption) {
    if (pDevOption == nullptr)
        return;
    // The state is cleared before the first exit, so a folder that was switched off does not keep
    // the result of an earlier check.
    pDevOption->nSharedFolderAccess = UI_FOLDER_ACCESS_NONE;
    if (!UiIsSharedOvlFolderOn(pDevOption))
        return;
    // The record is packed: the folder is copied out (and terminated) before it is used.
    WCHAR szFolder[ARRAYSIZE(pDevOption->szSharedFolder)];
    memcpy(szFolder, pDevOption->szSharedFolder, sizeof(szFolder));
    szFolder[ARRAYSIZE(szFolder) - 1] = 0;
    WAITCURSOR cursor;
    WaitCursor_Init(&cursor);
    WaitCursor_Begin(&cursor);
    LONG nState = UI_FOLDER_ACCESS_NONE;
    if (szFolder[0] != 0) {
        // Creating a file is tried first because success settles the highest state. The listing
        // probe runs only when that fails.
        if (UiIsFolderWritable(szFolder))
            nState = UI_FOLDER_ACCESS_READWRITE;
        else if (UiIsFolderReadable(szFolder))
            nState = UI_FOLDER_ACCESS_READ;
    }
    WaitCursor_End(&cursor);
    WaitCursor_Term(&cursor);
    pDevOption->nSharedFolderAccess = nState;
}
