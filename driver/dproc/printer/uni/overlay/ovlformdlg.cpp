// The form file dialog: the system's Open or Save dialog with the "Form Name" field of template 108, the
// question when a new shared form is put outside the shared folder, and the remembered starting folder.
#include "ovlformdlg.h"

#include <commdlg.h>
#include <dlgs.h>

#include <string.h>

#include <algorithm>

#include "../framework/uidispstr.h"
#include "../framework/uidlgbox.h"
#include "../framework/uidlgctl.h"
#include "../framework/uihelp.h"
#include "../framework/uimsgbox.h"
#include "../framework/uipagehooks.h"
#include "../startup/uniglobals.h"

namespace {

// The dialog template and its three controls: the name label and edit, and a placeholder whose
// left edge AlignNameControls uses as its horizontal offset.
constexpr INT kTemplate = 108;
constexpr INT kPlaceholder = 1119, kNameLabel = 1282, kNameEdit = 1281;
constexpr UINT kQuestionCaption = 8, kQuestionOutsideShared = 440;
constexpr INT kFolderChars = MAX_PATH;

// The help of the two form-name controls: one topic while the field can be typed in, another while not.
DWORD s_helpEnabled[] = {kNameLabel, 4180, kNameEdit, 4180, 0, 0};
// Pairs of control id and help topic, closed by a zero pair. OnInitDialog disables the edit for an
// import, so this table serves the import dialog and the other one the create dialog.
DWORD s_helpDisabled[] = {kNameLabel, 4170, kNameEdit, 4170, 0, 0};

const DWORD* HelpTable(HWND hDlg) {
    return IsWindowEnabled(GetDlgItem(hDlg, kNameEdit)) ? s_helpEnabled : s_helpDisabled;
}

// Null until OnInitDialog has stored the pointer. The hook can get messages before that, so
// callers test the result.
LPOPENFILENAMEW Ofn(HWND hDlg) {
    return reinterpret_cast<LPOPENFILENAMEW>(GetWindowLongPtrW(hDlg, DWLP_USER));
}

// GetFormFileName puts its request into lCustData, which is how the hook reaches the caller's data
// without a global.
FORMFILEREQ* Request(HWND hDlg) {
    LPOPENFILENAMEW p = Ofn(hDlg);
    return p ? reinterpret_cast<FORMFILEREQ*>(p->lCustData) : nullptr;
}

// The drive ("C:") and the directory (with its trailing backslash) of a path, as a path splitter gives them.
void SplitFolder(LPCWSTR pszPath, LPWSTR pszDrive, INT cchDrive, LPWSTR pszDir, INT cchDir) {
    // Both results are emptied first, so every early return leaves valid strings.
    pszDrive[0] = 0;
    pszDir[0] = 0;
    if (!pszPath)
        return;
    LPCWSTR p = pszPath;
    if (p[0] && p[1] == u':') {
        if (cchDrive >= 3) {
            pszDrive[0] = p[0];
            pszDrive[1] = u':';
            pszDrive[2] = 0;
        }
        // The drive is skipped even when its buffer was too small, so the directory never contains
        // it.
        p += 2;
    }
    LPCWSTR pLast = nullptr;
    for (LPCWSTR q = p; *q; q++)
        if (*q == u'\\' || *q == u'/')
            pLast = q;
    if (!pLast)
        return;
    // The separator counts: for "C:\Forms\a.qfo" p stands at "\Forms\a.qfo", the last separator
    // has index 6, n is 7 and the directory is "\Forms\". A network path has no drive, so its
    // directory starts with the two backslashes.
    const INT n = static_cast<INT>(pLast - p) + 1;
    // A directory that leaves no room for the NUL is given as empty, not cut, since a cut path
    // would name another folder.
    if (n < cchDir) {
        memcpy(pszDir, p, n * sizeof(WCHAR));
        pszDir[n] = 0;
    }
}

// The drive and directory of a path joined ("C:\Forms\").
void FolderOf(LPCWSTR pszPath, LPWSTR pszFolder, INT cchFolder) {
    WCHAR szDrive[3], szDir[kFolderChars];
    SplitFolder(pszPath, szDrive, 3, szDir, kFolderChars);
    pszFolder[0] = 0;
    // The strict comparison keeps one place for the NUL; a folder that does not fit stays empty.
    if (lstrlenW(szDrive) + lstrlenW(szDir) < cchFolder) {
        lstrcpyW(pszFolder, szDrive);
        lstrcatW(pszFolder, szDir);
    }
}

// An empty text stays empty, which the caller relies on to recognise a missing folder. Nothing is
// added when the backslash and the NUL do not both fit.
void WithBackslash(LPWSTR psz, INT cch) {
    const INT n = lstrlenW(psz);
    if (n > 0 && psz[n - 1] != u'\\' && n + 1 < cch) {
        psz[n] = u'\\';
        psz[n + 1] = 0;
    }
}

// The form-name label and edit lined up with the file-type label and box of the standard area (the
// placeholder's left edge shifts them into the hook's coordinates); heights and vertical places stay.
void AlignNameControls(HWND hDlg) {
    HWND hParent = GetParent(hDlg);
    HWND hTypeLabel = GetDlgItem(hParent, stc2), hTypeBox = GetDlgItem(hParent, cmb1);
    HWND hLabel = GetDlgItem(hDlg, kNameLabel), hEdit = GetDlgItem(hDlg, kNameEdit);
    // If one of the four controls is missing, the places given by the template are kept.
    if (!hTypeLabel || !hTypeBox || !hLabel || !hEdit)
        return;
    RECT rType, rBox, rLabel, rEdit, rPlace{0, 0, 0, 0};
    GetWindowRect(hTypeLabel, &rType);
    GetWindowRect(hTypeBox, &rBox);
    // A RECT is passed as two points, so both corners go from screen to client coordinates. The
    // standard controls are measured in the frame, the name controls in the hook's own dialog.
    MapWindowPoints(nullptr, hParent, reinterpret_cast<POINT*>(&rType), 2);
    MapWindowPoints(nullptr, hParent, reinterpret_cast<POINT*>(&rBox), 2);
    GetWindowRect(hLabel, &rLabel);
    GetWindowRect(hEdit, &rEdit);
    MapWindowPoints(nullptr, hDlg, reinterpret_cast<POINT*>(&rLabel), 2);
    MapWindowPoints(nullptr, hDlg, reinterpret_cast<POINT*>(&rEdit), 2);
    // Without the placeholder rPlace stays zero and nothing is shifted.
    if (HWND hPlace = GetDlgItem(hDlg, kPlaceholder)) {
        GetWindowRect(hPlace, &rPlace);
        MapWindowPoints(nullptr, hDlg, reinterpret_cast<POINT*>(&rPlace), 2);
    }
    const LONG cxBox = rBox.right - rBox.left;
    // For a box from 100 to 400 the width is 300, so the edit begins at 100 + 30 + 10 = 140. The
    // label then ends at the smaller of 200 and 136, and the edit is 260 wide, which brings its
    // right edge to that of the box.
    const LONG xEdit = rBox.left + cxBox / 10 + 10;
    // The label reaches a third of the box's width past its left edge, but never under the edit.
    const LONG xLabelEnd = std::min<LONG>(rBox.left + cxBox / 3, xEdit - 4);
    SetWindowPos(hLabel, nullptr, rType.left + rPlace.left, rLabel.top, xLabelEnd - rType.left,
                 rLabel.bottom - rLabel.top, SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(hEdit, nullptr, xEdit + rPlace.left, rEdit.top, rBox.right - xEdit, rEdit.bottom - rEdit.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// Runs in the child dialog made from the template; the visible file dialog is its parent, so
// centring and z-order act on hFrame.
BOOL OnInitDialog(HWND hDlg, LPOPENFILENAMEW pOfn) {
    // Stored before anything else because Ofn, Request and FileDlgHook_BringToFront read it in
    // later messages.
    SetWindowLongPtrW(hDlg, DWLP_USER, reinterpret_cast<LONG_PTR>(pOfn));
    ReplaceDlgDispStringCmnItem(hDlg, GetDispStrTable("Property_0", 0), kTemplate, nullptr);
    ReplaceDlgDispString(hDlg, GetDispStrTable("Dlg_CreateOvlForm", 0));
    AlignNameControls(hDlg);
    // At most 31 characters can be typed, well within the 64 that OnFileOk reads.
    SendDlgItemMessageW(hDlg, kNameEdit, EM_LIMITTEXT, 31, 0);
    const FORMFILEREQ* pReq = pOfn ? reinterpret_cast<const FORMFILEREQ*>(pOfn->lCustData) : nullptr;
    HWND hFrame = GetParent(hDlg);
    // On import the name only shows what OnSelChange finds in the file, so it cannot be edited.
    if (pReq && pReq->dwMode == FORMFILEREQ_IMPORT) {
        EnableWindow(GetDlgItem(hDlg, kNameLabel), FALSE);
        EnableWindow(GetDlgItem(hDlg, kNameEdit), FALSE);
    } else {
        UiCenterWindowOnDesktop(hFrame);
    }
    if (pOfn && !pOfn->hwndOwner) {
        // Without an owner the dialog must not open behind the application.
        RECT rWork{0, 0, 0, 0}, rFrame;
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &rWork, 0);
        GetWindowRect(hFrame, &rFrame);
        const LONG cx = rFrame.right - rFrame.left, cy = rFrame.bottom - rFrame.top;
        // The topmost place is temporary: FileDlgHook_BringToFront takes it back once the dialog
        // is being shown.
        SetWindowPos(hFrame, HWND_TOPMOST, ((rWork.right - rWork.left) - cx) / 2,
                     ((rWork.bottom - rWork.top) - cy) / 2, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    }
    return TRUE;
}

// Import: the selected file's form name shown when the file is a form file.
void OnSelChange(HWND hDlg) {
    WCHAR szPath[MAX_PATH] = {};
    // The message gives a negative value on failure, for example when the path does not fit, and
    // szPath is then not used.
    if (SendMessageW(GetParent(hDlg), CDM_GETFILEPATH, MAX_PATH, reinterpret_cast<LPARAM>(szPath)) <= 0)
        return;
    szPath[MAX_PATH - 1] = 0;
    QFOHEADER header;
    // A selection that is not a readable form file leaves the name field as it was.
    if (!Ovl_ReadFormFileHeader(szPath, &header))
        return;
    WCHAR szName[65] = {};
    Ovl_GetFormNameOfHeader(&header, szName, 65);
    SetDlgItemTextW(hDlg, kNameEdit, szName);
}

// Create: the typed form name into the request.
void OnFileOk(HWND hDlg) {
    FORMFILEREQ* pReq = Request(hDlg);
    if (!pReq)
        return;
    // The buffer is zeroed and copied whole, so no part of an earlier name remains behind a
    // shorter one. The request's field must therefore hold at least 64 characters.
    WCHAR szName[64] = {};
    GetDlgItemTextW(hDlg, kNameEdit, szName, 64);
    memcpy(pReq->szFormName, szName, sizeof(szName));
}

BOOL ShowDialog(LPOPENFILENAMEW pOfn, BOOL bImport) {
    return bImport ? GetOpenFileNameW(pOfn) : GetSaveFileNameW(pOfn);
}

} // namespace

// Messages of the child dialog arrive here. Returning 0 leaves a message to the default handling
// of the system's dialog.
UINT_PTR CALLBACK FormFileDlgHookProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_INITDIALOG:
        return OnInitDialog(hDlg, reinterpret_cast<LPOPENFILENAMEW>(lParam));
    case WM_SHOWWINDOW:
        FileDlgHook_BringToFront(hDlg, static_cast<BOOL>(wParam));
        return 0;
    case WM_NOTIFY: {
        const OFNOTIFYW* pNotify = reinterpret_cast<const OFNOTIFYW*>(lParam);
        const FORMFILEREQ* pReq = Request(hDlg);
        // Notifications need the request to tell import from create, so they are ignored until
        // OnInitDialog has stored the pointer.
        if (!pNotify || !pReq)
            return 0;
        if (pNotify->hdr.code == CDN_SELCHANGE && pReq->dwMode == FORMFILEREQ_IMPORT)
            OnSelChange(hDlg);
        else if (pNotify->hdr.code == CDN_FILEOK && pReq->dwMode != FORMFILEREQ_IMPORT)
            OnFileOk(hDlg);
        // For CDN_FILEOK a zero result accepts the chosen file and lets the dialog close.
        return 0;
    }
    case WM_HELP:
        if (const HELPINFO* pInfo = reinterpret_cast<const HELPINFO*>(lParam))
            UiShowHelp(static_cast<HWND>(pInfo->hItemHandle), HELP_WM_HELP, UiPtrToDword(HelpTable(hDlg)));
        return 0;
    case WM_CONTEXTMENU:
        UiShowHelp(reinterpret_cast<HWND>(wParam), HELP_CONTEXTMENU, UiPtrToDword(HelpTable(hDlg)));
        return 0;
    default:
        return 0;
    }
}

VOID FileDlgHook_BringToFront(HWND hDlg, BOOL bShow) {
    LPOPENFILENAMEW pOfn = Ofn(hDlg);
    // Only a dialog without an owner was made topmost, so one with an owner is left alone.
    if (!pOfn || pOfn->hwndOwner || !bShow)
        return;
    HWND hFrame = GetParent(hDlg);
    SetWindowPos(hFrame, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    SetForegroundWindow(hFrame);
}

VOID Ovl_GetFormInitialDir(LPCWSTR pszCompany, LPCWSTR pszPrinter, LPCWSTR pszDriver, LPWSTR pszFolder,
                           DWORD cchFolder) {
    if (!pszFolder || cchFolder == 0)
        return;
    pszFolder[0] = 0;
    OVLFORMSTORE store;
    // A store that cannot be opened is treated like one without a remembered folder, and the
    // Windows drive is used.
    if (Ovl_OpenFormStore(&store, pszCompany, pszPrinter, pszDriver)) {
        Ovl_StoreReadText(&store, TEXT("FormInitialDir"), pszFolder, cchFolder);
        Ovl_CloseFormStore(&store);
    }
    if (pszFolder[0])
        return;
    // The root of the Windows drive: its first three characters.
    WCHAR szWindows[MAX_PATH] = {};
    const UINT n = GetWindowsDirectoryW(szWindows, MAX_PATH);
    // A result of MAX_PATH or more means the buffer was too small and holds no path. The count of
    // 4 includes the NUL, so "C:\Windows" gives "C:\"; a smaller cchFolder shortens it further.
    if (n >= 3 && n < MAX_PATH)
        lstrcpynW(pszFolder, szWindows, static_cast<INT>(std::min<DWORD>(cchFolder, 4)));
}

VOID Ovl_SetFormInitialDir(LPCWSTR pszCompany, LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszFolder) {
    if (!pszFolder)
        return;
    OVLFORMSTORE store;
    if (!Ovl_OpenFormStore(&store, pszCompany, pszPrinter, pszDriver))
        return;
    Ovl_StoreWriteText(&store, TEXT("FormInitialDir"), pszFolder); // a failed write is ignored
    Ovl_CloseFormStore(&store);
}

// Prepares the dialog from the request, shows it once or, for a new shared form, until the folder
// is accepted, and then remembers the folder. The request is both input and output: the dialog
// writes straight into szPath, the hook fills in the form name, and bShared can change from 1 to
// 0.
extern "C" __declspec(dllexport) INT WINAPI GetFormFileName(FORMFILEREQ* pReq) {
    if (!pReq)
        return 0;
    const BOOL bImport = pReq->dwMode == FORMFILEREQ_IMPORT;
    // Both texts come from the caller and are read as strings below, so their last character is
    // forced to NUL.
    pReq->szPath[259] = 0;
    pReq->szSharedFolder[259] = 0;

    // The filter: "|" stands for the NULs between and after its strings.
    WCHAR szFilter[261] = {};
    lstrcpynW(szFilter, TEXT("Form file(*.QFO)|*.QFO||"), 261);
    // The loop tests the character after the one it has just replaced, so it does not stop at its
    // own NULs. It ends in the zeroed rest, behind the two NULs that must close the filter list.
    for (WCHAR* p = szFilter; *p; p++)
        if (*p == u'|')
            *p = 0;

    // The starting folder: the given file's, the shared folder, or the remembered one.
    WCHAR szStart[kFolderChars] = {};
    // A given path wins over the shared folder, and the remembered folder is looked up only when
    // neither applies.
    if (pReq->szPath[0])
        FolderOf(pReq->szPath, szStart, kFolderChars);
    else if (pReq->bShared == 1)
        lstrcpynW(szStart, pReq->szSharedFolder, kFolderChars);
    else
        Ovl_GetFormInitialDir(pReq->pszVendor, pReq->pszPrinter, pReq->pszDriver, szStart, kFolderChars);

    WCHAR szTitle[351] = {};
    const DLGDISPSTR* pTitles = GetDispStrTable(bImport ? "Dlg_ImportOvlForm" : "Dlg_CreateOvlForm", 0);
    // A missing or empty text in the string table falls back to the English title, so the dialog
    // has a title in either case.
    if (!UiGetDispStringByKey(pTitles, bImport ? "Dlg_ImportOvlForm" : "Dlg_CreateOvlForm", szTitle, 351) ||
        !szTitle[0])
        lstrcpynW(szTitle, bImport ? TEXT("Import Overlay Form File") : TEXT("Create New Overlay Form File"),
                  351);

    OSVERSIONINFOW os{};
    os.dwOSVersionInfoSize = sizeof(os);
    const BOOL bVersion = GetVersionExW(&os);
    OPENFILENAMEW ofn;
    memset(&ofn, 0, sizeof(ofn));
    // Systems up to major version 4 reject the longer structure of later ones, so they get the
    // older size. If the version is unknown, the full size is used.
    ofn.lStructSize = bVersion && os.dwMajorVersion <= 4 ? OPENFILENAME_SIZE_VERSION_400W : sizeof(ofn);
    ofn.hwndOwner = pReq->hWnd;
    ofn.lpstrFilter = szFilter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = pReq->szPath;
    // Matches szPath, whose last index is 259.
    ofn.nMaxFile = 260;
    ofn.lpstrInitialDir = szStart;
    ofn.lpstrTitle = szTitle;
    // Added when the user types a name without an extension: "plan" becomes "plan.QFO".
    ofn.lpstrDefExt = TEXT("QFO");
    ofn.lCustData = reinterpret_cast<LPARAM>(pReq);
    ofn.lpfnHook = FormFileDlgHookProc;
    // The CDN_ notifications handled by the hook exist only for Explorer-style dialogs.
    ofn.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_HIDEREADONLY |
                (bImport ? OFN_PATHMUSTEXIST : OFN_OVERWRITEPROMPT);
    // On the 9x platform the template goes as a handle to a copy in memory.
    HGLOBAL hTemplate = nullptr;
    if (bVersion && os.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
        // The first call, without a buffer, gives the size; the second fills the locked copy. Size
        // 0 means that there is no template to copy.
        const DWORD cb = UiLoadDlgTemplate(GetDlgResInst(), kTemplate, nullptr, 0);
        hTemplate = cb ? GlobalAlloc(GHND, cb) : nullptr;
        LPVOID pCopy = hTemplate ? GlobalLock(hTemplate) : nullptr;
        const BOOL bLoaded = pCopy && UiLoadDlgTemplate(GetDlgResInst(), kTemplate, pCopy, cb) != 0;
        if (pCopy)
            GlobalUnlock(hTemplate);
        if (!bLoaded && hTemplate) {
            GlobalFree(hTemplate); // without it the dialog goes on without the field
            hTemplate = nullptr;
        }
    }
    if (hTemplate) {
        // With OFN_ENABLETEMPLATEHANDLE, hInstance carries the memory handle and not a module. The
        // block must outlive each showing of the dialog, so it is freed only at the end.
        ofn.hInstance = reinterpret_cast<HINSTANCE>(hTemplate);
        ofn.Flags |= OFN_ENABLETEMPLATEHANDLE;
    } else {
        ofn.hInstance = GetDlgResInst();
        ofn.lpTemplateName = MAKEINTRESOURCEW(kTemplate);
        ofn.Flags |= OFN_ENABLETEMPLATE;
    }

    INT nResult = 0;
    if (bImport || pReq->bShared != 1) {
        nResult = ShowDialog(&ofn, bImport) ? 1 : 0;
    } else {
        // A new shared form: a file outside the shared folder is questioned.
        for (;;) {
            // Cancel ends the loop with nResult still 0. After a No to the question the dialog
            // opens again with the last chosen path still in szPath.
            if (!ShowDialog(&ofn, FALSE))
                break;
            WCHAR szDrive[3], szDir[kFolderChars], szFrom[kFolderChars + 1];
            SplitFolder(pReq->szPath, szDrive, 3, szDir, kFolderChars);
            lstrcpynW(szFrom, szStart, kFolderChars);
            // Both sides get a trailing backslash, so "\\server\forms" as the starting folder
            // equals the directory "\\server\forms\" of a file chosen in it.
            WithBackslash(szDir, kFolderChars);
            WithBackslash(szFrom, kFolderChars + 1);
            // Without two folders to compare, for example when the directory was too long for
            // SplitFolder, the call ends as if cancelled.
            if (!szDir[0] || !szFrom[0])
                break;
            if (lstrcmpiW(szDir, szFrom) == 0) {
                nResult = 1;
                break;
            }
            if (UiMessageBoxMsg(pReq->hWnd, kQuestionCaption, kQuestionOutsideShared, 0,
                                MB_YESNO | MB_ICONINFORMATION, 0, 0) == IDYES) {
                // Clearing the flag tells the caller that the form is no longer shared, and also
                // makes the step below remember its folder.
                pReq->bShared = 0;
                nResult = 1;
                break;
            }
        }
    }
    // A file accepted as shared still has bShared 1 here, so the shared folder does not replace
    // the user's own remembered one.
    if (nResult && pReq->bShared == 0) {
        WCHAR szFolder[kFolderChars];
        FolderOf(pReq->szPath, szFolder, kFolderChars);
        Ovl_SetFormInitialDir(pReq->pszVendor, pReq->pszPrinter, pReq->pszDriver, szFolder);
    }
    if (hTemplate)
        GlobalFree(hTemplate);
    return nResult;
}
