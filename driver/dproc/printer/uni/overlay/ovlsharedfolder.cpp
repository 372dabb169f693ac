// The Overlay Shared Folder dialog: the path typed or browsed for, probed at OK (a UNC folder that can be
// read and written is accepted; a readable one, an unreadable one and any other path are each told), Cancel
// putting the folder and the working settings back.
#include "ovlsharedfolder.h"

#include <shlobj.h>

#include <string.h>

#include <drvrecords.h>

#include "../constraints/cstentry.h"
#include "../framework/uicliptest.h"
#include "../framework/uidispstr.h"
#include "../framework/uidlgbox.h"
#include "../framework/uieditrules.h"
#include "../framework/uifolder.h"
#include "../framework/uihelp.h"
#include "../framework/uihints.h"
#include "../framework/uimsgbox.h"
#include "../framework/uipagehooks.h"
#include "../framework/uisheet.h"
#include "../framework/uistopicons.h"
#include "../framework/uistopicontips.h"
#include "../pages/pagepattern.h"
#include "../startup/uniglobals.h"

namespace {

// Runs a modal dialog that edits the shared folder directly in the device options. OnInitDialog
// must come first, since it takes the two snapshots OnCancel restores: the folder in s_szKept and
// the working settings in the sheet's backup block. Browsing writes a chosen path to both the
// record and the edit control, while OnOk takes the text from the control, stores it and lets
// ProbeFolder decide whether the dialog may close. Each message is offered to Dlg_RunHook before
// the dialog's own handlers.
constexpr INT kDialog = 221;
constexpr INT kEdit = 3291, kBrowse = 3292;
constexpr INT kFolderChars = 260;
constexpr UINT kCaption = 1, kNotReadable = 271, kNotUnc = 297, kReadOnly = 298;
constexpr INT kStatusWidth = 420; // pixels the browser's status line takes

HWND s_hToolWnd = nullptr;
WCHAR s_szKept[kFolderChars]; // the folder as the dialog opened

// Pairs of control ID and help topic, ended by 0, 0; -1 marks a control without a topic.
const DWORD kHelp[] = {3290, static_cast<DWORD>(-1),
                       3291, 8093,
                       3292, 8094,
                       1015, static_cast<DWORD>(-1),
                       1016, static_cast<DWORD>(-1),
                       1069, static_cast<DWORD>(-1),
                       0,    0};

// Null until the sheet pointer is in DWLP_USER; OnCommand ignores commands that arrive before
// that.
LPCPROPSHEETPAGEW Context(HWND hDlg) {
    return reinterpret_cast<LPCPROPSHEETPAGEW>(GetWindowLongPtrW(hDlg, DWLP_USER));
}

// The folder of the packed record into a terminated buffer, and back.
void ReadFolder(const DEVOPTION* pOpt, LPWSTR pszFolder) {
    memcpy(pszFolder, pOpt->szSharedFolder, kFolderChars * sizeof(WCHAR));
    // A field filled to its last character carries no terminator, so one is forced.
    pszFolder[kFolderChars - 1] = 0;
}
void WriteFolder(PDEVOPTION pOpt, LPCWSTR pszFolder) {
    // The zeroed buffer overwrites the whole field, so no tail of a longer earlier path remains
    // behind the terminator.
    WCHAR sz[kFolderChars] = {};
    lstrcpynW(sz, pszFolder, kFolderChars);
    memcpy(pOpt->szSharedFolder, sz, sizeof(sz));
}

// The caption of the browser: the Edit section's text of control 222.
BOOL EditCaption(LPWSTR pszText, INT cchText) {
    pszText[0] = 0;
    // Rows run up to an empty key, and each lists at most 17 control IDs, ended early by a 0.
    for (const DLGDISPSTR* p = GetDispStrTable("Dlg_Overlay_SharedFolderEdit", 0); p && p->szKey[0]; p++)
        for (INT i = 0; i < 17 && p->anCtrlId[i] != 0; i++)
            if (p->anCtrlId[i] == 222) {
                WCHAR sz[97] = {};
                memcpy(sz, p->szText, sizeof(p->szText));
                lstrcpynW(pszText, sz, cchText);
                // The first match ends the search; an empty text gives FALSE, and the browser then
                // keeps its own title.
                return pszText[0] != 0;
            }
    return FALSE;
}

INT_PTR OnInitDialog(HWND hDlg, LPARAM lParam) {
    LPCPROPSHEETPAGEW pSheet = Dlg_InitTexts(hDlg, kDialog, "Dlg_Overlay_SharedFolder", lParam);
    PDEVOPTION pOpt = UiGetDevOption(pSheet);
    memset(s_szKept, 0, sizeof(s_szKept));
    if (pOpt)
        ReadFolder(pOpt, s_szKept);
    POEMDEV pDev = UiGetPrivDevmode(pSheet);
    POEMDEV pBackup = UiGetDlgBackupDevmode(pSheet);
    // Without a separate backup block there is nothing to copy, and memcpy must not be given
    // overlapping blocks.
    if (pDev && pBackup && pDev != pBackup)
        memcpy(pBackup, pDev, OEMDEV_SIZE);
    s_hToolWnd = CreateToolWnd(hDlg);
    StoreStopIconRect(hDlg, UiGetStopIconTable());
    DoConstraints(0, hDlg, s_hToolWnd, 0, -1, 0);
    DispHintControl(hDlg, pSheet, kDialog);
    // 259 characters leave room for the terminator in the 260-character field.
    UiEditSetLimit(hDlg, pSheet, kEdit, kFolderChars - 1);
    SetDlgItemTextW(hDlg, kEdit, s_szKept);
    // FALSE from WM_INITDIALOG keeps the system from setting the default keyboard focus.
    return 0;
}

// The chosen path goes into the record without a probe; OnOk makes the checks later, and OnCancel
// undoes the change.
void OnBrowse(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    PDEVOPTION pOpt = UiGetDevOption(pSheet);
    WCHAR szTitle[351] = {};
    UiGetDispStringByKey(GetDispStrTable("Dlg_Overlay_SharedFolderEdit", 0), "OSFF_Folder_Select", szTitle,
                         351);
    BROWSEINFOW bi;
    memset(&bi, 0, sizeof(bi));
    WCHAR szDisplay[MAX_PATH] = {};
    bi.hwndOwner = hDlg;
    bi.pszDisplayName = szDisplay;
    bi.lpszTitle = szTitle;
    // BIF_STATUSTEXT creates the status line that Osf_BrowseCallback writes to; the other flag
    // limits OK to file system folders.
    bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT;
    bi.lpfn = Osf_BrowseCallback;
    PIDLIST_ABSOLUTE pList = SHBrowseForFolderW(&bi);
    if (!pList)
        return;
    WCHAR szPath[MAX_PATH] = {};
    // A selection without a file system path leaves the record and the edit control as they were.
    if (SHGetPathFromIDListW(pList, szPath) && pOpt) {
        WriteFolder(pOpt, szPath);
        SetDlgItemTextW(hDlg, kEdit, szPath);
    }
    // The shell allocates the ID list and the caller has to free it, whether or not a path came
    // out of it.
    CoTaskMemFree(pList);
}

// The folder probed with the sharing switch taken as on: the dialog is where the folder is chosen, also
// while the Settings page is switching sharing on.
LONG ProbeFolder(const DEVOPTION* pOpt) {
    // The probe works on a copy, so the forced sharing switch never reaches the live record; only
    // the access state is returned.
    DEVOPTION probe;
    memcpy(&probe, pOpt, sizeof(probe));
    probe.nOverlayShared = 1;
    UiCheckSharedOvlFolder(&probe);
    return probe.nSharedFolderAccess;
}

INT_PTR OnOk(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    PDEVOPTION pOpt = UiGetDevOption(pSheet);
    if (!pOpt)
        return TRUE;
    WCHAR szFolder[kFolderChars] = {};
    GetDlgItemTextW(hDlg, kEdit, szFolder, kFolderChars);
    // Stored before the checks because ProbeFolder reads the path from the record. A refused path
    // therefore stays there until the next OK, browse or Cancel.
    WriteFolder(pOpt, szFolder);
    UINT nMessage = kNotUnc;
    // Only the prefix is tested here: "C:\forms" or a bare "\\" gets message 297 without a probe,
    // while "\\s" with its 3 characters goes on to ProbeFolder.
    if (lstrlenW(szFolder) > 2 && szFolder[0] == u'\\' && szFolder[1] == u'\\') {
        pOpt->nSharedFolderAccess = ProbeFolder(pOpt);
        if (pOpt->nSharedFolderAccess == UI_FOLDER_ACCESS_READWRITE) {
            EndDialog(hDlg, 1);
            return TRUE;
        }
        // Read-write access has already returned above, so a set bit 0 here means the folder can
        // be read but not written.
        nMessage = (pOpt->nSharedFolderAccess & 1) ? kReadOnly : kNotReadable;
    }
    UiMessageBoxMsg(hDlg, kCaption, nMessage, 0, MB_OK | MB_ICONWARNING, 0, 0);
    return TRUE;
}

INT_PTR OnCancel(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV pDev = UiGetPrivDevmode(pSheet);
    POEMDEV pBackup = UiGetDlgBackupDevmode(pSheet);
    if (pDev && pBackup && pDev != pBackup)
        memcpy(pDev, pBackup, OEMDEV_SIZE);
    // The folder belongs to the device options, not to the working settings copied above, so it
    // needs its own snapshot.
    if (PDEVOPTION pOpt = UiGetDevOption(pSheet))
        WriteFolder(pOpt, s_szKept); // the access state keeps the last probe's value
    EndDialog(hDlg, 2);
    return TRUE;
}

INT_PTR OnHelp(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    // A nonzero mode replaces the help topic with a run of control checks, enclosed by an opening
    // (TRUE) and a closing (FALSE) banner.
    const DWORD dwMode = ClipTest_IsEnabled(hDlg, UiGetPrinterHandle(pSheet));
    if (!dwMode) {
        UiShowHelp(hDlg, HELP_CONTEXT, 8092);
        return TRUE;
    }
    ClipTest_Banner(TEXT("Overlay shared folder Dialog"), TRUE);
    ClipTest_CheckCtrl(hDlg, kEdit, 2, 0, dwMode);
    for (INT nId : {1, 2, 1032, 9})
        ClipTest_CheckCtrl(hDlg, nId, 1, 0, dwMode);
    ClipTest_Banner(TEXT("Overlay shared folder Dialog"), FALSE);
    return TRUE;
}

INT_PTR OnCommand(HWND hDlg, WPARAM wParam) {
    LPCPROPSHEETPAGEW pSheet = Context(hDlg);
    if (!pSheet)
        return FALSE;
    // The whole wParam is compared, so control ID and notification code must both match.
    // BN_CLICKED is 0, which lets the IDOK and IDCANCEL that the dialog manager sends for Enter
    // and Esc match too.
    switch (wParam) {
    case MAKEWPARAM(IDOK, BN_CLICKED):
        return OnOk(hDlg, pSheet);
    case MAKEWPARAM(IDCANCEL, BN_CLICKED):
        return OnCancel(hDlg, pSheet);
    case MAKEWPARAM(9, BN_CLICKED):
        return OnHelp(hDlg, pSheet);
    case MAKEWPARAM(kBrowse, BN_CLICKED):
        OnBrowse(hDlg, pSheet);
        return TRUE;
    // EN_UPDATE comes before the changed text is drawn, so the filter acts before the user sees a
    // refused character.
    case MAKEWPARAM(kEdit, EN_UPDATE):
        UiEditFilterChars(hDlg, pSheet, kEdit, 0, 0, 0, kFolderChars - 1);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

int CALLBACK Osf_BrowseCallback(HWND hWnd, UINT uMsg, LPARAM lParam, LPARAM) {
    // The spare characters beyond MAX_PATH leave room for the dots. At BFFM_INITIALIZED the path
    // stays empty, which clears the status line.
    WCHAR szPath[MAX_PATH + 4] = {};
    if (uMsg == BFFM_INITIALIZED) {
        WCHAR szCaption[97];
        if (EditCaption(szCaption, 97))
            SetWindowTextW(hWnd, szCaption);
    } else if (uMsg == BFFM_SELCHANGED) {
        if (!SHGetPathFromIDListW(reinterpret_cast<PCIDLIST_ABSOLUTE>(lParam), szPath))
            szPath[0] = 0;
    } else {
        return 0;
    }
    // The path shortened from its end till it is narrower than the status line; "..." marks a cut.
    HDC hdc = GetDC(hWnd);
    INT n = lstrlenW(szPath);
    BOOL bCut = FALSE;
    SIZE size{0, 0};
    // The first cut drops two characters, later ones one each: if 57 of 60 characters fit, n goes
    // 60, 58, 57 and the three dots follow. The measured width excludes the dots. A failed
    // measurement ends the loop with the length reached so far.
    for (INT nStep = 2; n > 0; nStep = 1) {
        if (!GetTextExtentPoint32W(hdc, szPath, n, &size) || size.cx < kStatusWidth)
            break;
        n = n > nStep ? n - nStep : 0;
        bCut = TRUE;
    }
    ReleaseDC(hWnd, hdc);
    szPath[n] = 0;
    if (bCut)
        lstrcatW(szPath, TEXT("..."));
    SendMessageW(hWnd, BFFM_SETSTATUSTEXTW, 0, reinterpret_cast<LPARAM>(szPath));
    return 0;
}

INT_PTR CALLBACK Dlg_OverlaySharedFolderProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    INT_PTR nTaken = 0;
    // When the hook takes the message, its result is returned and the handlers below don't run.
    if (Dlg_RunHook(kDialog, hDlg, uMsg, wParam, lParam, &nTaken))
        return nTaken;
    switch (uMsg) {
    case WM_INITDIALOG:
        return OnInitDialog(hDlg, lParam);
    case WM_COMMAND:
        return OnCommand(hDlg, wParam);
    case WM_DRAWITEM:
        return Dlg_DrawHintItem(hDlg, wParam, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    case WM_HELP:
    case WM_CONTEXTMENU:
        return Dlg_ShowHelp(uMsg, wParam, lParam, kHelp);
    default:
        return 0;
    }
}

INT_PTR DlgBox_Overlay_SharedFolder(HWND hParent, LPCPROPSHEETPAGEW pSheet) {
    return MyDialogBox(GetDlgResInst(), hParent, kDialog, Dlg_OverlaySharedFolderProc,
                       reinterpret_cast<LPARAM>(pSheet));
}
