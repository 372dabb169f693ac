// The Watermark/Overlay page's overlay section.
#include "ovlsection.h"

#include <cmndcdata.h>
#include <drvdefaults.h>
#include <printerkey.h>

#include <stddef.h>
#include <string.h>

#include <memory>

#include "../constraints/cstbuiltin.h"
#include "../constraints/cstentry.h"
#include "../framework/uidlgctl.h"
#include "../framework/uifolder.h"
#include "../framework/uihints.h"
#include "../framework/uimsgbox.h"
#include "../framework/uimytabpage.h"
#include "../framework/uisheet.h"
#include "../framework/uisheetwork.h"
#include "../pages/pagepattern.h"
#include "../presets/easysethooks.h"
#include "../stamps/stampcombo.h"
#include "../startup/uniglobals.h"
#include "ovldevdlgs.h"
#include "ovldevlist.h"
#include "ovlinfodlg.h"
#include "ovlsheet.h"
#include "worefresh.h"

namespace {

constexpr INT kPage = WO_PAGE_ID;

// Gives nullptr without a sheet, so every caller tests the result before touching a setting.
POEMDEV Dev(LPCPROPSHEETPAGEW pSheet) {
    return pSheet ? UiGetPrivDevmode(pSheet) : nullptr;
}

PSHEETWORK Work(LPCPROPSHEETPAGEW pSheet) {
    return pSheet ? UiGetSheetWork(pSheet) : nullptr;
}

// The tool window is read from the sheet's work area on each call. Without a work area the result
// is null, and that null is passed on to Page_ChangeSetting and DoConstraints.
HWND ToolWnd(LPCPROPSHEETPAGEW pSheet) {
    PSHEETWORK pWork = Work(pSheet);
    return pWork ? SheetWork_Read<HWND>(pWork, SHEETWORK_WO_TOOLWND) : nullptr;
}

// False as well when the common data is not available. Only the exact value 1 switches the feature
// on.
bool SharedFeature() {
    const CMNDCDATA* p = GetCmnDcData();
    return p && p->Feature.fgOverlay_Shared == 1;
}

// The shared folder is in use: offered, switched on and in its first mode.
bool SharedInUse(const DEVOPTION* pOpt) {
    return pOpt && UiIsSharedOvlFolderOn(pOpt) && pOpt->nOverlayShared == 1;
}

// pOpt must not be null, and pszFolder must hold OVLFORM_PATH_CHARS characters and the whole
// field. The field is copied by size and not as a string, so the last character is forced to zero
// in case the text fills it.
void SharedFolderOf(const DEVOPTION* pOpt, LPWSTR pszFolder) {
    memcpy(pszFolder, pOpt->szSharedFolder, sizeof(pOpt->szSharedFolder));
    pszFolder[OVLFORM_PATH_CHARS - 1] = 0;
}

// Probes the folder (the access state rewritten) and, when readable, rescans it into the shared chain.
void ProbeAndScan(LPCPROPSHEETPAGEW pSheet, POVLFORMFILELIST pList, bool bSave) {
    PDEVOPTION pOpt = UiGetDevOption(pSheet);
    if (!pList || !SharedInUse(pOpt))
        return;
    // Has to come before the readable test, which goes by the state this call has just rewritten.
    // If the folder cannot be read, the scan is skipped and the shared chain stays as it was.
    UiCheckSharedOvlFolder(pOpt);
    if (!UiIsSharedOvlFolderReadable(pOpt))
        return;
    WCHAR szFolder[OVLFORM_PATH_CHARS];
    SharedFolderOf(pOpt, szFolder);
    Ovl_ScanSharedFolder(pList, szFolder);
    // Saving is the caller's choice: Ovl_FillFormList asks for it, while Ovl_CheckStoredForms
    // first needs the stored values as they stood and saves at its own end.
    if (bSave)
        Ovl_SaveFormFileList(pList);
}

// In dialog type 2 the switch value 2 turns the listing on, in the others the overlay check does.
// Type 0 is not ruled out here, so the callers test for it themselves, since driver forms have no
// two-page listing.
bool TwoPageListing(const OEMDEV* p, INT nType) {
    if (nType == 2)
        return p->bEnable2p && p->nOverlay_Switch_op == 2;
    return p->bEnable2p && p->bOverlay;
}

// The host form at a position as the two-page listing finds it: with the shared feature the shared chain
// counts first and a position beyond both gives the first shared form; otherwise the own chain's form, or
// its last one beyond it.
POVLFORMFILE TwoPageForm(POVLFORMFILELIST pList, INT nPos) {
    if (!pList || nPos < 0)
        return nullptr;
    if (SharedFeature()) {
        // With 2 shared and 3 own forms, position 3 is the second own form, and position 9 falls
        // back to the first shared one. With no shared form at all that fallback is null, and
        // callers must expect it.
        POVLFORMFILE p = Ovl_GetFormAt(pList, nPos, TRUE);
        return p ? p : pList->pSharedHead;
    }
    POVLFORMFILE p = Ovl_GetFormAt(pList, nPos, FALSE);
    return p ? p : pList->pOwnTail;
}

// "name.qfo (Form name)" or the file name alone; bIndent puts one space before it, two with bSummary.
void FormLine(const OVLFORMFILE* pNode, LPCWSTR pszPrefix, LPWSTR pszLine, INT cchLine) {
    // pszPrefix goes in front as it is: empty in the plain listing, one space in the two-page
    // listing, two in the summary. cchLine must be at least 1.
    WCHAR szName[80] = {};
    Ovl_GetNodeFormName(pNode, szName, ARRAYSIZE(szName));
    if (szName[0])
        _snwprintf(pszLine, static_cast<size_t>(cchLine), TEXT("%s%s (%s)"), pszPrefix,
                   Ovl_GetNodeFileName(pNode), szName);
    else
        _snwprintf(pszLine, static_cast<size_t>(cchLine), TEXT("%s%s"), pszPrefix,
                   Ovl_GetNodeFileName(pNode));
    // _snwprintf writes no terminator when the text is cut, so the last character is always set.
    pszLine[cchLine - 1] = 0;
}

// The item data is what links a row to its form: the node's address, or 0 for a heading row. It is
// set at the index the list box returned, and not at all when adding failed.
LRESULT AddLine(HWND hList, LPCWSTR pszLine, LPARAM data) {
    const LRESULT n = SendMessageW(hList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(pszLine));
    if (n >= 0)
        SendMessageW(hList, LB_SETITEMDATA, static_cast<WPARAM>(n), data);
    return n;
}

// A row that does not exist gives 0, the same as a heading row, so callers need only one test for
// "no form here".
LPARAM ItemData(HWND hList, LRESULT n) {
    const LRESULT d = SendMessageW(hList, LB_GETITEMDATA, static_cast<WPARAM>(n), 0);
    return d == LB_ERR ? 0 : d;
}

// The item data of list 1326 read as a host form only when it is one of the sheet's nodes.
POVLFORMFILE HostFormOf(LPCPROPSHEETPAGEW pSheet, LPARAM data) {
    POVLFORMFILELIST pList = Ovl_GetSheetHostList(pSheet);
    if (!pList || !data)
        return nullptr;
    // The value is only compared with the nodes in both chains and never followed itself. An
    // address left over from a node that has gone, or one belonging to a driver form, therefore
    // simply finds nothing.
    for (POVLFORMFILE p : {pList->pSharedHead, pList->pOwnHead})
        for (; p; p = p->pNext)
            if (reinterpret_cast<LPARAM>(p) == data)
                return p;
    return nullptr;
}

// The counterpart of HostFormOf for dialog type 0: the row's value counts only if it is the
// address of an entry still in the driver list.
POVLDRVFORM DrvFormOf(LPCPROPSHEETPAGEW pSheet, LPARAM data) {
    POVLDRVFORMLIST pList = Ovl_GetSheetDrvList(pSheet);
    for (POVLDRVFORM p = pList ? pList->pHead : nullptr; p && data; p = p->pNext)
        if (reinterpret_cast<LPARAM>(p) == data)
            return p;
    return nullptr;
}

// A stored form of the page-start check: its value reads, is not a UNC path while the shared folder is off,
// and names a valid form file. A position below the stored shared count names a shared form, which the
// folder scan answers for.
bool StoredFormPasses(const OVLFORMSTORE* pStore, INT nPos, bool bSharedOn) {
    WCHAR szPath[OVLFORM_PATH_CHARS];
    // Positions count from 0 but the stored path values from 1: position 0 reads value 1. Negative
    // positions are refused before the cast to DWORD could turn them into huge numbers.
    if (nPos < 0 || !Ovl_StoreReadFormPath(pStore, static_cast<DWORD>(nPos) + 1, szPath, OVLFORM_PATH_CHARS))
        return false;
    DWORD dwShared = 0;
    Ovl_StoreReadNumber(pStore, u"SharedFormCount", &dwShared);
    // The test goes by position and not by the path text. With a stored shared count of 2 and the
    // folder off, positions 0 and 1 fail, and position 2 goes on to the file check.
    if (!bSharedOn && static_cast<DWORD>(nPos) < dwShared)
        return false;
    QFOHEADER header;
    return Ovl_ReadFormFileHeader(szPath, &header) != FALSE;
}

BOOL ReadOverlayCheck(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return FALSE;
    // The old value is kept because the next line overwrites it. Only the step from off to on
    // picks a form below.
    const BYTE bWas = p->bOverlay;
    p->bOverlay = IsDlgButtonChecked(hPage, 1205) == BST_CHECKED ? 1 : 0;
    HWND hList = GetDlgItem(hPage, 1326);
    if (p->bOverlay && !bWas && hList && SendMessageW(hList, LB_GETCOUNT, 0, 0) > 0) {
        // Switching the overlay on with no form chosen takes the first row. LB_SETCURSEL sends no
        // LBN_SELCHANGE, so the selection is read into the devmode explicitly afterwards.
        if (p->nFormListPos == -1) {
            p->nFormListPos = 0;
            SendMessageW(hList, LB_SETCURSEL, 0, 0);
        }
        Ovl_ReadFormListSelection(hPage, pSheet);
    }
    return TRUE;
}
void ShowOverlayCheck(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    if (POEMDEV p = Dev(pSheet))
        DlgShowCheck(hPage, 1205, p->bOverlay);
}
BOOL ReadCreateCheck(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return FALSE;
    p->bCreateForm = IsDlgButtonChecked(hPage, 1276) == BST_CHECKED ? 1 : 0;
    return TRUE;
}
void ShowCreateCheck(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    if (POEMDEV p = Dev(pSheet))
        DlgShowCheck(hPage, 1276, p->bCreateForm);
}
// The value of an option record (which may lie at an odd address).
LONG OptionValue(LRESULT d) {
    LONG n = 0;
    memcpy(&n, reinterpret_cast<const BYTE*>(d) + offsetof(OPTLISTITEM, nId), sizeof(n));
    return n;
}

BOOL ReadSwitch(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    HWND hCombo = GetDlgItem(hPage, 3104);
    if (!p || !hCombo)
        return FALSE;
    const LRESULT n = SendMessageW(hCombo, CB_GETCURSEL, 0, 0);
    const LRESULT d = n >= 0 ? SendMessageW(hCombo, CB_GETITEMDATA, static_cast<WPARAM>(n), 0) : 0;
    // No selection, a row without a record and a combo error all end here, and the switch keeps
    // its old value.
    if (d == 0 || d == CB_ERR)
        return FALSE;
    p->nOverlay_Switch_op = static_cast<BYTE>(OptionValue(d));
    return TRUE;
}
void SelectSwitch(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    HWND hCombo = GetDlgItem(hPage, 3104);
    if (!p || !hCombo)
        return;
    const LRESULT nCount = SendMessageW(hCombo, CB_GETCOUNT, 0, 0);
    // Stays -1 when no record carries the current value, and CB_SETCURSEL with -1 then leaves the
    // combo without a selection instead of showing a wrong one.
    LRESULT nSel = -1;
    for (LRESULT i = 0; i < nCount && nSel < 0; i++) {
        const LRESULT d = SendMessageW(hCombo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0);
        if (d && d != CB_ERR && OptionValue(d) == p->nOverlay_Switch_op)
            nSel = i;
    }
    SendMessageW(hCombo, CB_SETCURSEL, static_cast<WPARAM>(nSel), 0);
}

// The order matters: filling empties the list box, which drops its selection, and may also move
// nFormListPos to a new row. Only then can the selection be set.
void AfterListChange(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    Ovl_FillFormList(hPage, pSheet);
    Ovl_SelectFormListItem(hPage, pSheet);
}

void OnOverlayCheck(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    // The record ties control 1205 to the single byte bOverlay and to the pair of functions that
    // read and show it. Offset and size must follow the field if its type changes.
    const PAGESETTING s = {1205, offsetof(OEMDEV, bOverlay), 1, ReadOverlayCheck, ShowOverlayCheck, 0};
    Page_ChangeSetting(hPage, pSheet, ToolWnd(pSheet), kPage, s, Wo_UpdateControlStates);
    // The list depends on the check too: in two-page mode, dialog type 1 shows headings with two
    // forms when the overlay is on and the plain list when it is off.
    AfterListChange(hPage, pSheet);
    Ovl_ShowSummary(hPage, pSheet);
}

void OnCreateCheck(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    const PAGESETTING s = {1276, offsetof(OEMDEV, bCreateForm), 1, ReadCreateCheck, ShowCreateCheck, 0};
    Page_ChangeSetting(hPage, pSheet, ToolWnd(pSheet), kPage, s, Wo_UpdateControlStates);
    AfterListChange(hPage, pSheet);
}

void OnSwitch(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    const PAGESETTING s = {3104, offsetof(OEMDEV, nOverlay_Switch_op), 1, ReadSwitch, SelectSwitch, 0};
    Page_ChangeSetting(hPage, pSheet, ToolWnd(pSheet), kPage, s, Wo_UpdateControlStates);
    POEMDEV p = Dev(pSheet);
    const PDEVOPTION pOpt = UiGetDevOption(pSheet);
    PSHEETWORK pWork = Work(pSheet);
    // Read after the setting change, so the switch value tested is the one that was finally kept.
    // The printer is asked only for value 3 in dialog type 2, with automatic acquisition on and no
    // earlier fetch noted in the work area.
    if (p && p->nOverlay_Switch_op == 3 && Ovl_GetDlgType() == 2 && pOpt && pOpt->nAutoAcquisition && pWork &&
        !SheetWork_Read<INT>(pWork, SHEETWORK_OVL_DEVFETCHED)) {
        HCURSOR hOld = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        Ovl_GetDeviceOverlayList(hPage, pSheet, FALSE);
        SetCursor(hOld);
    }
    Ovl_ShowSummary(hPage, pSheet);
    AfterListChange(hPage, pSheet);
    // Repeated although Page_ChangeSetting was given the same function, because the fetch and the
    // new list contents came after that call.
    Wo_UpdateControlStates(hPage, pSheet);
}

// Follows a pattern of try and undo: the old form is kept, the new one is written to the devmode,
// the constraints judge it, and a refusal puts the old one back.
void OnFormList(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return;
    const INT nType = Ovl_GetDlgType();
    const SHORT nKept = p->nFormListPos;
    WCHAR szKept[41];
    memcpy(szKept, p->szOvlFname_PS, sizeof(szKept));
    const LONG nKeptSrc = p->dwOvlSrcType;
    Ovl_ReadFormListSelection(hPage, pSheet);
    const INT nResult = DoConstraints(0, hPage, ToolWnd(pSheet), 1326, -1, 0);
    // On these two results the choice is taken back. The name and source are restored for type 0
    // only, since Ovl_ReadFormListSelection writes them only there. The highlight must be put back
    // too, as the list box has already moved it.
    if (nResult == 100 || nResult == 101) {
        p->nFormListPos = nKept;
        if (nType == 0) {
            memcpy(p->szOvlFname_PS, szKept, sizeof(szKept));
            p->dwOvlSrcType = nKeptSrc;
        }
        SendDlgItemMessageW(hPage, 1326, LB_SETCURSEL, static_cast<WPARAM>(p->nFormListPos), 0);
    }
    DispHintControl(hPage, pSheet, kPage);
    // Compared after a possible undo, so a refused choice does not mark the page as changed.
    bool bChanged = p->nFormListPos != nKept;
    if (nType == 0) {
        // One character longer than the field and zeroed, so a name filling all 41 characters is
        // still terminated for the comparison. Names that differ only in case count as equal.
        WCHAR a[42] = {}, b[42] = {};
        memcpy(a, szKept, sizeof(szKept));
        memcpy(b, p->szOvlFname_PS, sizeof(szKept));
        bChanged = bChanged || lstrcmpiW(a, b) != 0;
    }
    if (bChanged)
        Page_MarkChanged(hPage, pSheet);
    Ovl_ShowSummary(hPage, pSheet);
    Wo_UpdateControlStates(hPage, pSheet);
    DlgInvalidate(hPage);
}

// Opens one of two dialogs. For switch value 3 in dialog type 2 it is the one for overlays stored
// in the printer. Otherwise it is the form information dialog, which gets its two forms through
// the sheet's work area.
void OnInformation(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    PSHEETWORK pWork = Work(pSheet);
    if (!p || !pWork)
        return;
    const INT nType = Ovl_GetDlgType();
    if (nType == 2 && p->nOverlay_Switch_op == 3) {
        // A full copy taken before the dialog, so that confirming it without a real difference
        // does not mark the page as changed.
        const DEVOVLINFO kept = p->DevOvlInfo;
        if (DlgBox_DevOverlayInfo(hPage, pSheet) != 1)
            return;
        Ovl_ShowSummary(hPage, pSheet);
        if (memcmp(&kept, &p->DevOvlInfo, sizeof(kept)) != 0)
            Page_MarkChanged(hPage, pSheet);
        Wo_UpdateControlStates(hPage, pSheet);
        return;
    }
    HWND hList = GetDlgItem(hPage, 1326);
    // The forms handed to the information dialog.
    LPVOID pFirst = nullptr, pOther = nullptr;
    if (hList && TwoPageListing(p, nType) && nType != 0) {
        // The two-page listing has the rows heading, form, heading, form, so the forms are at rows
        // 1 and 3. A row that is absent gives null.
        pFirst = reinterpret_cast<LPVOID>(ItemData(hList, 1));
        pOther = reinterpret_cast<LPVOID>(ItemData(hList, 3));
    } else {
        const LRESULT nSel = hList ? SendMessageW(hList, LB_GETCURSEL, 0, 0) : -1;
        pFirst = nSel >= 0 ? reinterpret_cast<LPVOID>(ItemData(hList, nSel)) : nullptr;
        // Nothing selected, or a row without a form: the head of the list stands in, from the
        // driver list for type 0 and from the host list otherwise.
        if (!pFirst) {
            if (nType == 0) {
                pFirst = Ovl_GetDrvFormListHead(Ovl_GetSheetDrvList(pSheet));
            } else {
                POVLFORMFILELIST pHost = Ovl_GetSheetHostList(pSheet);
                pFirst = Ovl_GetFormFileListHead(pHost);
            }
        }
        // The second form is looked for in steps: the one remembered in the work area, then the
        // row at nFormListPos2p, and last the first form itself.
        pOther = SheetWork_Read<LPVOID>(pWork, SHEETWORK_OVL_OTHERFORM);
        if (!pOther) {
            pOther = p->nFormListPos2p != -1 && hList
                         ? reinterpret_cast<LPVOID>(ItemData(hList, p->nFormListPos2p))
                         : nullptr;
            if (!pOther)
                pOther = pFirst;
        }
    }
    // Both slots must be written before the dialog opens, and they keep their values after it
    // closes. Ovl_FillFormList reads them again to find the current forms in the refilled list.
    SheetWork_Write<LPVOID>(pWork, SHEETWORK_OVL_FIRSTFORM, pFirst);
    SheetWork_Write<LPVOID>(pWork, SHEETWORK_OVL_OTHERFORM, pOther);
    if (DlgBox_OverlayInfo(hPage, pSheet) != 1)
        return;
    // The dialog may have changed the list: filled again, the overlay off without forms, the form selected,
    // the summary rebuilt, the page evaluated and marked changed.
    Ovl_FillFormList(hPage, pSheet);
    // Counted only after the refill, because the old rows may show forms that the dialog has
    // removed.
    if (SendDlgItemMessageW(hPage, 1326, LB_GETCOUNT, 0, 0) <= 0)
        p->bOverlay = 0;
    Ovl_SelectFormListItem(hPage, pSheet);
    Ovl_ShowSummary(hPage, pSheet);
    DoConstraints(0, hPage, ToolWnd(pSheet), 0, -1, 0);
    DispHintControl(hPage, pSheet, kPage);
    Wo_UpdateControlStates(hPage, pSheet);
    Page_MarkChanged(hPage, pSheet);
    DlgInvalidate(hPage);
}

} // namespace

BOOL Ovl_GetFormLocationText(LONG nCode, LPWSTR pszText, INT cchText) {
    if (!pszText || cchText <= 0)
        return FALSE;
    // The text is emptied first, so a code that is not in the table leaves an empty string along
    // with FALSE. Ovl_FillFormList relies on this and does not test the result.
    pszText[0] = 0;
    const CMNDCDATA* pCmn = GetCmnDcData();
    // The table has no count; an entry with an empty key ends it.
    for (const CMNDCLONGOPTION* p = pCmn ? pCmn->pOvlFormLocation : nullptr; p && p->head.szKey[0]; p++) {
        if (p->head.nId != nCode)
            continue;
        // One character more than the field, so a name that fills it completely is still
        // terminated. A text too long for the caller is cut to cchText.
        WCHAR szText[ARRAYSIZE(p->szDispName) + 1] = {};
        memcpy(szText, p->szDispName, sizeof(p->szDispName));
        lstrcpynW(pszText, szText, cchText);
        return TRUE;
    }
    return FALSE;
}

void Ovl_CheckSharedFolderMode(LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    PDEVOPTION pOpt = UiGetDevOption(pSheet);
    // Only switch value 4 needs a folder that can be written to. If the folder is off or not
    // writable, the switch drops back to 1, without the page being marked as changed here.
    if (!p || !pOpt || p->nOverlay_Switch_op != 4)
        return;
    WCHAR szFolder[OVLFORM_PATH_CHARS];
    SharedFolderOf(pOpt, szFolder);
    if (pOpt->nOverlayShared == 0 || !UiIsFolderWritable(szFolder))
        p->nOverlay_Switch_op = 1;
}

void Ovl_RescanSharedFolder(LPCPROPSHEETPAGEW pSheet) {
    // The scan refreshes the chain in memory only. The list is not saved on this path.
    ProbeAndScan(pSheet, Ovl_GetSheetHostList(pSheet), false);
}

// Checks the chosen forms against the store and the files themselves, and repairs the devmode when
// one no longer holds. The list is saved at the end whether or not anything was repaired.
void Ovl_CheckStoredForms(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    POVLFORMFILELIST pList = Ovl_GetSheetHostList(pSheet);
    if (!p || !pList)
        return;
    const PDEVOPTION pOpt = UiGetDevOption(pSheet);
    // Only a list kept in the registry is rescanned. The scan does not save, so the checks below
    // still read the paths and the shared count as they were stored.
    if (pList->Store.dwKind == OVLSTORE_REGISTRY)
        ProbeAndScan(pSheet, pList, false);
    const bool bSharedOn = pOpt && UiIsSharedOvlFolderOn(pOpt);
    // StoredFormPasses also refuses -1, but -1 means that no form is chosen and is no failure. The
    // second position counts only in two-page mode.
    bool bFailed = !StoredFormPasses(&pList->Store, p->nFormListPos, bSharedOn) && p->nFormListPos != -1;
    if (p->bEnable2p && p->nFormListPos2p != -1 &&
        !StoredFormPasses(&pList->Store, p->nFormListPos2p, bSharedOn))
        bFailed = true;
    bool bChanged = false;
    if (bFailed) {
        // One bad position resets both: with the first at 3 and valid but the second at 7 and
        // missing, both become 0. The change is worked out before the fields are overwritten, so
        // positions that were already 0 do not mark the page.
        if (Ovl_CountForms(pList) > 0) {
            bChanged = p->nFormListPos != 0 || (p->bEnable2p && p->nFormListPos2p != 0);
            p->nFormListPos = 0;
            if (p->bEnable2p)
                p->nFormListPos2p = 0;
        } else {
            // Without a form left there is nothing to fall back on: the overlay goes off, the
            // position becomes -1, and switch value 2, which needs host forms, becomes 0.
            bChanged = p->bOverlay != 0 || p->nFormListPos != -1 || p->nOverlay_Switch_op == 2;
            p->bOverlay = 0;
            p->nFormListPos = -1;
            if (p->nOverlay_Switch_op == 2)
                p->nOverlay_Switch_op = 0;
        }
    }
    if (bChanged) {
        Page_MarkChanged(hPage, pSheet);
        EasySet_MarkUntitled(hPage, p);
    }
    Ovl_SaveFormFileList(pList);
}

// Rebuilds list 1326 in one of three shapes: headings with two forms, all host forms, or the
// registered driver forms. It is more than display: it can save the host list, switch two-page
// mode off and move the form positions in the devmode.
void Ovl_FillFormList(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    HWND hList = GetDlgItem(hPage, 1326);
    POEMDEV p = Dev(pSheet);
    PSHEETWORK pWork = Work(pSheet);
    if (!hList || !p || !pWork)
        return;
    const INT nType = Ovl_GetDlgType();
    const bool bShared = SharedFeature();
    // The remembered paths of the current forms.
    WCHAR szFirst[OVLFORM_PATH_CHARS] = {}, szOther[OVLFORM_PATH_CHARS] = {};
    // The current forms are remembered by path, because a rescan can change the nodes and the row
    // numbers. This must happen before the list box is emptied, as its item data is the second
    // source after the work area slots.
    if (bShared && nType != 0) {
        POVLFORMFILE pF = HostFormOf(pSheet, SheetWork_Read<LPARAM>(pWork, SHEETWORK_OVL_FIRSTFORM));
        if (!pF && p->nFormListPos >= 0)
            pF = HostFormOf(pSheet, ItemData(hList, p->nFormListPos));
        if (pF)
            lstrcpynW(szFirst, pF->pszPath, OVLFORM_PATH_CHARS);
        if (p->bEnable2p) {
            POVLFORMFILE pO = HostFormOf(pSheet, SheetWork_Read<LPARAM>(pWork, SHEETWORK_OVL_OTHERFORM));
            if (!pO && p->nFormListPos2p >= 0)
                pO = HostFormOf(pSheet, ItemData(hList, p->nFormListPos2p));
            if (pO)
                lstrcpynW(szOther, pO->pszPath, OVLFORM_PATH_CHARS);
        }
    }
    SendMessageW(hList, WM_SETREDRAW, FALSE, 0);
    SendMessageW(hList, LB_RESETCONTENT, 0, 0);
    WCHAR szLine[400];
    if (nType != 0) {
        POVLFORMFILELIST pHost = Ovl_GetSheetHostList(pSheet);
        if (TwoPageListing(p, nType)) {
            bool bStop = false;
            for (INT k = 0; k < 2 && !bStop; k++) {
                AddLine(hList, GetOverlayInfoLabel(k == 0 ? 7 : 8), 0);
                const SHORT nPos = k == 0 ? p->nFormListPos : p->nFormListPos2p;
                // A missing form in either half ends two-page mode and starts the fill again. The
                // second run cannot come back here, since TwoPageListing is false once bEnable2p
                // is 0. Redrawing is turned on first because this path returns early.
                if (nPos == -1) {
                    p->bEnable2p = 0;
                    SendMessageW(hList, WM_SETREDRAW, TRUE, 0);
                    Ovl_FillFormList(hPage, pSheet);
                    return;
                }
                if (POVLFORMFILE pF = TwoPageForm(pHost, nPos)) {
                    FormLine(pF, TEXT(" "), szLine, ARRAYSIZE(szLine));
                    AddLine(hList, szLine, reinterpret_cast<LPARAM>(pF));
                }
            }
        } else if (pHost) {
            const PDEVOPTION pOpt = UiGetDevOption(pSheet);
            if (SharedInUse(pOpt)) {
                // The scan must precede the loops, which hand out node addresses as item data.
                // Shared forms come first and own forms after them, the same order as in
                // Ovl_GetFormAt with the shared chain counted: with 2 shared forms, the first own
                // form is row 2.
                ProbeAndScan(pSheet, pHost, true);
                for (POVLFORMFILE pF = pHost->pSharedHead; pF; pF = pF->pNext) {
                    FormLine(pF, TEXT(""), szLine, ARRAYSIZE(szLine));
                    AddLine(hList, szLine, reinterpret_cast<LPARAM>(pF));
                }
            }
            for (POVLFORMFILE pF = pHost->pOwnHead; pF; pF = pF->pNext) {
                FormLine(pF, TEXT(""), szLine, ARRAYSIZE(szLine));
                AddLine(hList, szLine, reinterpret_cast<LPARAM>(pF));
            }
        }
    } else {
        POVLDRVFORMLIST pDrv = Ovl_GetSheetDrvList(pSheet);
        for (POVLDRVFORM pE = pDrv ? pDrv->pHead : nullptr; pE; pE = pE->pNext) {
            // Unregistered entries get no row, so for driver forms a row number is not the
            // position in the chain. The entry has to be found through the item data.
            if (!pE->bRegistered)
                continue;
            WCHAR szOvl[OVLDRV_OVLNAME_BYTES] = {}, szFile[OVLDRV_FILENAME_BYTES] = {}, szLoc[64] = {};
            Cmn_MultiToWide(pE->szOvlName, -1, szOvl, sizeof(szOvl), static_cast<UINT>(-1));
            Cmn_MultiToWide(pE->szFileName, -1, szFile, sizeof(szFile), static_cast<UINT>(-1));
            Ovl_GetFormLocationText(pE->nLocation, szLoc, ARRAYSIZE(szLoc));
            if (szFile[0])
                _snwprintf(szLine, ARRAYSIZE(szLine), TEXT("%s (%s) %s"), szOvl, szFile, szLoc);
            else
                _snwprintf(szLine, ARRAYSIZE(szLine), TEXT("%s %s"), szOvl, szLoc);
            szLine[ARRAYSIZE(szLine) - 1] = 0;
            AddLine(hList, szLine, reinterpret_cast<LPARAM>(pE));
        }
    }
    // The shared-folder creation option is offered only over a usable folder.
    const PDEVOPTION pOpt = UiGetDevOption(pSheet);
    WCHAR szFolder[OVLFORM_PATH_CHARS] = {};
    if (pOpt)
        SharedFolderOf(pOpt, szFolder);
    // Set on each fill, so the option follows the present state of the folder. Missing device
    // options disable it as well.
    Cst_SetOptionDisabled(u"Overlay_Switch", "Ovl_Host_CreateShare",
                          !pOpt || pOpt->nOverlayShared == 0 || !UiIsFolderWritable(szFolder) ? 1 : 0);
    // Finds the remembered forms again by path. If 2 shared files have appeared in front of an own
    // form at row 0, its position becomes 2. A form that is gone keeps its old number, which
    // Ovl_SelectFormListItem then checks. Two-page host listings are left out because their rows
    // include headings and are no positions.
    if (bShared && nType != 0 && (!p->bEnable2p || (nType == 2 && p->nOverlay_Switch_op != 2))) {
        const LRESULT nCount = SendMessageW(hList, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < nCount; i++) {
            POVLFORMFILE pF = HostFormOf(pSheet, ItemData(hList, i));
            if (!pF)
                continue;
            if (szFirst[0] && lstrcmpW(pF->pszPath, szFirst) == 0) {
                p->nFormListPos = static_cast<SHORT>(i);
                SendMessageW(hList, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
            }
            if (szOther[0] && lstrcmpW(pF->pszPath, szOther) == 0)
                p->nFormListPos2p = static_cast<SHORT>(i);
        }
    }
    SendMessageW(hList, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(hList, nullptr, TRUE);
}

void Ovl_SelectFormListItem(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    HWND hList = GetDlgItem(hPage, 1326);
    POEMDEV p = Dev(pSheet);
    if (!hList || !p)
        return;
    // The listing of two host forms has no single current row, so neither the position nor the
    // highlight is touched.
    if (p->bEnable2p && p->nOverlay_Switch_op == 2)
        return;
    const LRESULT nCount = SendMessageW(hList, LB_GETCOUNT, 0, 0);
    // A position beyond the end falls back: 5 with three rows becomes 0, and with no rows it
    // becomes -1. A position of -1 passes unchanged and clears the highlight below.
    if (p->nFormListPos >= nCount) {
        p->nFormListPos = nCount > 0 ? 0 : -1;
        Page_MarkChanged(hPage, pSheet);
        EasySet_MarkUntitled(hPage, p);
        Wo_UpdateControlStates(hPage, pSheet);
        DlgInvalidate(hPage);
    }
    SendMessageW(hList, LB_SETCURSEL, static_cast<WPARAM>(p->nFormListPos), 0);
}

BOOL Ovl_ReadFormListSelection(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    HWND hList = GetDlgItem(hPage, 1326);
    POEMDEV p = Dev(pSheet);
    const LRESULT nSel = hList ? SendMessageW(hList, LB_GETCURSEL, 0, 0) : -1;
    // The position is stored as a SHORT, so a row above 0x7FFF is refused instead of wrapping to a
    // negative number. Nothing is changed in that case.
    if (!p || nSel < 0 || nSel > 0x7FFF)
        return FALSE;
    p->nFormListPos = static_cast<SHORT>(nSel);
    // For host forms the position is enough. Driver forms are also kept by name and location,
    // which the rest of the method fills in.
    if (Ovl_GetDlgType() != 0)
        return TRUE;
    // Cleared as a whole first, so no tail of a longer name remains and the name stays empty if
    // the row has no driver form.
    memset(p->szOvlFname_PS, 0, sizeof(p->szOvlFname_PS));
    if (POVLDRVFORM pE = DrvFormOf(pSheet, ItemData(hList, nSel))) {
        WCHAR szName[OVLDRV_OVLNAME_BYTES] = {};
        Cmn_MultiToWide(pE->szOvlName, -1, szName, sizeof(szName), static_cast<UINT>(-1));
        // The name is cut to 40 characters and a terminator. The zeroed buffer is then copied in
        // full, so the unused part of the field is zero too and TakeDefaults can compare it byte
        // by byte.
        WCHAR szField[41] = {};
        lstrcpynW(szField, szName, 41);
        memcpy(p->szOvlFname_PS, szField, sizeof(szField));
        p->dwOvlSrcType = pE->nLocation;
    } else {
        // Without a driver form the source type is taken from a default devmode built just for
        // this. If the defaults cannot be had, the old source type stays.
        auto pDefault = std::make_unique<OEMDEV>();
        memset(pDefault.get(), 0, sizeof(OEMDEV));
        if (GetDefaultOEMDev(GetModuleInstance(), GetCmnDcData(), pDefault.get(), UiGetPrinterHandle(pSheet)))
            p->dwOvlSrcType = pDefault->dwOvlSrcType;
    }
    return TRUE;
}

void Ovl_ShowSummary(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    HWND hEdit = GetDlgItem(hPage, 3106);
    POEMDEV p = Dev(pSheet);
    if (!hEdit || !p)
        return;
    const INT nType = Ovl_GetDlgType();
    // Stays empty in the modes not handled below, so the final SetWindowTextW then clears what an
    // earlier mode left in the field.
    WCHAR szText[260] = {};
    if (nType == 2 && p->nOverlay_Switch_op == 3) {
        // The printer-stored overlays of the front and back: a number outside 1..100 names no entry and
        // shows as off.
        PDEVOVLDISPENTRY pTable = Ovl_GetSheetDevOvlTable(pSheet);
        const DEVOVLINFO& o = p->DevOvlInfo;
        auto name = [&](BOOL bOn, BYTE nNo, LPWSTR psz) {
            // Overlay numbers start at 1 and the table at 0: number 1 is entry 0. Without a table,
            // or with printing off for that side, the off text is shown.
            if (bOn && pTable && nNo >= 1 && nNo <= DEVOVL_NUMBERS)
                lstrcpynW(psz, pTable[nNo - 1].szName, DEVOVL_TEXT_CHARS);
            else
                Ovl_GetDevOvlDispString("DevOvl_OFF", psz, DEVOVL_TEXT_CHARS);
        };
        WCHAR szFrontLabel[DEVOVL_TEXT_CHARS], szBackLabel[DEVOVL_TEXT_CHARS];
        WCHAR szFront[DEVOVL_TEXT_CHARS], szBack[DEVOVL_TEXT_CHARS];
        Ovl_GetDevOvlDispString("DevOvlSurface", szFrontLabel, DEVOVL_TEXT_CHARS);
        Ovl_GetDevOvlDispString("DevOvlBack", szBackLabel, DEVOVL_TEXT_CHARS);
        name(o.bDevOvlSurfacePrint, o.DevOvlSurface.nDevOvlNo, szFront);
        // With the same overlay on both sides the back follows the front's switch and number, and
        // its own settings are ignored even if they differ.
        if (o.bDevOvlSameSurface)
            name(o.bDevOvlSurfacePrint, o.DevOvlSurface.nDevOvlNo, szBack);
        else
            name(o.bDevOvlBackPrint, o.DevOvlBack.nDevOvlNo, szBack);
        _snwprintf(szText, ARRAYSIZE(szText), TEXT("%s\r\n  %s\r\n%s\r\n  %s"), szFrontLabel, szFront,
                   szBackLabel, szBack);
        szText[ARRAYSIZE(szText) - 1] = 0;
    } else if (p->bEnable2p && (nType == 1 || (nType == 2 && p->nOverlay_Switch_op == 2))) {
        POVLFORMFILELIST pHost = Ovl_GetSheetHostList(pSheet);
        INT cch = 0;
        for (INT k = 0; k < 2; k++) {
            const SHORT nPos = k == 0 ? p->nFormListPos : p->nFormListPos2p;
            WCHAR szLine[400] = {};
            // Position -1 and an empty list both give a heading with a blank line under it. The
            // shorter format then leaves the szLine argument unused.
            POVLFORMFILE pF = nPos == -1 ? nullptr : TwoPageForm(pHost, nPos);
            if (pF)
                FormLine(pF, TEXT("  "), szLine, ARRAYSIZE(szLine));
            const INT n = _snwprintf(szText + cch, ARRAYSIZE(szText) - static_cast<size_t>(cch),
                                     pF ? TEXT("%s\r\n%s\r\n") : TEXT("%s\r\n\r\n"),
                                     GetOverlayInfoLabel(k == 0 ? 7 : 8), szLine);
            // A negative result means the text was cut. It is terminated by hand, and the loop
            // stops, because cch would no longer be a usable offset.
            if (n < 0) {
                szText[ARRAYSIZE(szText) - 1] = 0;
                break;
            }
            cch += n;
        }
    }
    SetWindowTextW(hEdit, szText);
}

void Ovl_FillSwitchCombo(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    HWND hCombo = GetDlgItem(hPage, 3104);
    if (!hCombo || Ovl_GetDlgType() != 2)
        return;
    SendMessageW(hCombo, WM_SETREDRAW, FALSE, 0);
    SendMessageW(hCombo, CB_RESETCONTENT, 0, 0);
    for (POPTLISTITEM pItem = GetStartupOptionList144("Overlay_Switch", 0); pItem && pItem->szKey[0];
         pItem++) {
        // The records may lie at odd addresses: the text is copied out.
        WCHAR szText[ARRAYSIZE(pItem->szText) + 1] = {};
        memcpy(szText, reinterpret_cast<const BYTE*>(pItem) + offsetof(OPTLISTITEM, szText),
               sizeof(pItem->szText));
        const LRESULT n = SendMessageW(hCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(szText));
        // The row carries the address of the startup record and not a copy, so the table must
        // outlive the combo. ReadSwitch, SelectSwitch and Ovl_DrawItem all read through it.
        if (n >= 0)
            SendMessageW(hCombo, CB_SETITEMDATA, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(pItem));
    }
    SendMessageW(hCombo, WM_SETREDRAW, TRUE, 0);
    // Emptying the combo lost its selection, so it is set again from the devmode.
    SelectSwitch(hPage, pSheet);
}

BOOL Ovl_CheckHostFormsOnLeave(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    UNREFERENCED_PARAMETER(hPage);
    POEMDEV p = Dev(pSheet);
    // Leaving is refused in a single case: dialog type 2 with switch value 2 and no host form, own
    // or shared. Other modes need no form from the list.
    if (!p || Ovl_GetDlgType() != 2 || p->nOverlay_Switch_op != 2)
        return TRUE;
    POVLFORMFILELIST pHost = Ovl_GetSheetHostList(pSheet);
    return pHost && (pHost->pOwnHead || pHost->pSharedHead);
}

void Ovl_ShowSection(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return;
    // Comes first because it may switch two-page mode off and move the position, and the selection
    // and summary below depend on both.
    Ovl_FillFormList(hPage, pSheet);
    if (Ovl_GetDlgType() == 2) {
        Ovl_FillSwitchCombo(hPage, pSheet);
    } else {
        DlgShowCheck(hPage, 1276, p->bCreateForm);
        DlgShowCheck(hPage, 1205, p->bOverlay);
    }
    Ovl_SelectFormListItem(hPage, pSheet);
    Ovl_ShowSummary(hPage, pSheet);
}

BOOL Ovl_OnCommand(HWND hPage, LPCPROPSHEETPAGEW pSheet, WPARAM wParam) {
    // The whole wParam is compared. A button click has notification code 0, so the bare ID matches
    // a click alone, while the list and the combo need their code in the high word.
    switch (wParam) {
    case 1205:
        OnOverlayCheck(hPage, pSheet);
        return TRUE;
    case 1276:
        OnCreateCheck(hPage, pSheet);
        return TRUE;
    case MAKEWPARAM(1326, LBN_SELCHANGE):
        OnFormList(hPage, pSheet);
        return TRUE;
    case MAKEWPARAM(3104, CBN_SELENDOK):
        OnSwitch(hPage, pSheet);
        return TRUE;
    case 1279:
    case 3107:
        OnInformation(hPage, pSheet);
        return TRUE;
    // FALSE tells the caller that the command does not belong to this section.
    default:
        return FALSE;
    }
}

BOOL Ovl_DrawItem(HWND hPage, LPCPROPSHEETPAGEW pSheet, const DRAWITEMSTRUCT* pItem) {
    if (!pItem)
        return FALSE;
    if (pItem->CtlID == 3104) {
        // The option record drawn from an aligned copy.
        OPTLISTITEM rec;
        memset(&rec, 0, sizeof(rec));
        DRAWITEMSTRUCT item = *pItem;
        // An empty combo draws with item -1 and has no record to copy. The copy lives on the stack
        // and is valid only during the drawing call below.
        if (pItem->itemData && pItem->itemID != static_cast<UINT>(-1)) {
            memcpy(&rec, reinterpret_cast<const void*>(pItem->itemData), sizeof(rec));
            item.itemData = reinterpret_cast<ULONG_PTR>(&rec);
        }
        Stamp_DrawIconComboItem(hPage, &item);
        return TRUE;
    }
    if (pItem->CtlID != 1326)
        return FALSE;
    if (pItem->itemAction == ODA_FOCUS) {
        DlgDrawItemFocus(pItem, 0);
        return TRUE;
    }
    // An empty list box asks for item -1 when it has the focus; there is no text to draw.
    if (pItem->itemID == static_cast<UINT>(-1))
        return TRUE;
    POEMDEV p = Dev(pSheet);
    DlgFillItemBackground(pItem, 0);
    // Disabled wins over selected, so a selected row in a disabled list is drawn in grey.
    const INT nColor = (pItem->itemState & ODS_DISABLED)   ? COLOR_GRAYTEXT
                       : (pItem->itemState & ODS_SELECTED) ? COLOR_HIGHLIGHTTEXT
                                                           : COLOR_WINDOWTEXT;
    const COLORREF crOld = SetTextColor(pItem->hDC, GetSysColor(nColor));
    const INT nOldMode = SetBkMode(pItem->hDC, TRANSPARENT);
    const INT b = LOWORD(GetDialogBaseUnits());
    INT xText = pItem->rcItem.left + b / 2;
    // Headings and driver forms give null here and are drawn without an icon.
    POVLFORMFILE pForm = HostFormOf(pSheet, static_cast<LPARAM>(pItem->itemData));
    const bool bTwoPageHost = p && p->bEnable2p && p->nOverlay_Switch_op == 2;
    if (SharedFeature() && pForm && !bTwoPageHost) {
        const INT xIcon = pItem->rcItem.left + b / 2;
        // Centres the 16 pixel icon: in a row 20 pixels high it starts 2 below the top. With b at
        // 8 the icon begins 4 pixels from the left edge and the text at 24.
        const INT yIcon = pItem->rcItem.top + (pItem->rcItem.bottom - pItem->rcItem.top - 16) / 2;
        Dlg_DrawMaskedIcon(pItem->hDC, 482, 483, pForm->bShared ? 0 : 1, xIcon, yIcon);
        xText = xIcon + 16 + b / 2;
    }
    WCHAR szText[400] = {};
    const LRESULT cch = SendMessageW(pItem->hwndItem, LB_GETTEXTLEN, pItem->itemID, 0);
    // LB_GETTEXT takes no buffer size, so the length is asked first. A text that does not fit is
    // not fetched and the row stays blank.
    if (cch >= 0 && cch < static_cast<LRESULT>(ARRAYSIZE(szText)))
        SendMessageW(pItem->hwndItem, LB_GETTEXT, pItem->itemID, reinterpret_cast<LPARAM>(szText));
    RECT rc = pItem->rcItem;
    rc.left = xText;
    // DT_NOPREFIX keeps an ampersand in a file name visible instead of turning it into an
    // underline.
    DrawTextW(pItem->hDC, szText, -1, &rc, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    // The device context belongs to the list box, so the mode and colour are put back before
    // returning.
    SetBkMode(pItem->hDC, nOldMode);
    SetTextColor(pItem->hDC, crOld);
    if ((pItem->itemState & ODS_FOCUS) && GetFocus() == pItem->hwndItem)
        DlgDrawItemFocus(pItem, 0);
    return TRUE;
}

BOOL Ovl_TakeDefaults(HWND hPage, LPCPROPSHEETPAGEW pSheet, const OEMDEV& d) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return FALSE;
    bool bChanged = false;
    auto take = [&](INT nId, auto& field, const auto& value) {
        // A setting whose control is absent from the page keeps its value, as the user could not
        // see it change there. Equal values do not count as a change.
        if (!GetDlgItem(hPage, nId) || field == value)
            return;
        field = value;
        bChanged = true;
    };
    take(3104, p->nOverlay_Switch_op, d.nOverlay_Switch_op);
    take(1205, p->bOverlay, d.bOverlay);
    take(1326, p->nFormListPos, d.nFormListPos);
    take(1276, p->bCreateForm, d.bCreateForm);
    if (GetDlgItem(hPage, 1326) && memcmp(p->szOvlFname_PS, d.szOvlFname_PS, sizeof(d.szOvlFname_PS)) != 0) {
        memcpy(p->szOvlFname_PS, d.szOvlFname_PS, sizeof(d.szOvlFname_PS));
        bChanged = true;
    }
    // Redrawn after all fields are taken, even when none differed. This can still correct the new
    // position if the list has fewer rows, a change the return value does not report.
    Ovl_ShowSection(hPage, pSheet);
    return bChanged;
}
