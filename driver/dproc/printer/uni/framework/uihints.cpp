// UI framework: the hint area, window and preview tooltips, and the helpers of the stop icons.
#include "uihints.h"

#include <windows.h>

#include <commctrl.h>

#include <cmndcdata.h>
#include <drvrecords.h>
#include <printerkey.h>

#include <string.h>

#include "../startup/uniglobals.h"
#include "uidlgctl.h"
#include "uiident.h"
#include "uiformat.h"
#include "uimytabpage.h"
#include "uirights.h"
#include "uisheet.h"
#include "uisheetwork.h"
#include "uistopicons.h"
#include "uistopicontips.h"
#include "uitext.h"

namespace {

// Builds and places a dialog's hint text, adds tooltips to windows and preview cells, and supports
// the drawing of the hint and stop icons. For the hint area, DispHintControl leads to
// HintDispDialogHint, which collects the lines that depend on current settings, appends the
// dialog's fixed list and then shows or hides the area. Hiding shrinks the controls to nothing, so
// their places are measured beforehand and kept in the HINTAREA block of the dialog's row. Texts
// come from global tables that must stay locked while their entries are read.
const WORD kHintImageId = 410;
const WORD kHintMaskId = 411;
// The watermark title in the preview tooltip's formatted lines.
const INT kTitleChars = 32;

// A control's client rectangle (or its window rectangle) mapped into the dialog's client coordinates.
BOOL ControlRect(HWND hDlg, INT nId, BOOL bWindow, RECT* pOut) {
    HWND hItem = GetDlgItem(hDlg, nId);
    // On failure *pOut is left untouched, so callers start from a rectangle that already holds a
    // usable value.
    if (!IsWindow(hItem))
        return FALSE;
    RECT rc = {};
    if (bWindow) {
        GetWindowRect(hItem, &rc);
        // The rectangle is mapped as two points, and a NULL source window stands for the screen
        // coordinates that GetWindowRect delivers.
        MapWindowPoints(NULL, hDlg, reinterpret_cast<LPPOINT>(&rc), 2);
    } else {
        GetClientRect(hItem, &rc);
        MapWindowPoints(hItem, hDlg, reinterpret_cast<LPPOINT>(&rc), 2);
    }
    *pOut = rc;
    return TRUE;
}

BOOL BitmapSize(HBITMAP hBitmap, LONG* pcx, LONG* pcy) {
    BITMAP bm = {};
    // GetObjectW returns the number of bytes it stored, so anything but a whole BITMAP counts as
    // failure and leaves the outputs unset.
    if (hBitmap == NULL || GetObjectW(hBitmap, sizeof(bm), &bm) != static_cast<int>(sizeof(bm)))
        return FALSE;
    *pcx = bm.bmWidth;
    *pcy = bm.bmHeight;
    return TRUE;
}

PHINTDLGINFO FindHintRow(INT nDialogId) {
    // The row with dialog id 0 closes the table, so id 0 itself can never be found.
    for (PHINTDLGINFO p = GetHintDlgInfoTable(); p != NULL && p->nDialogId != 0; p++) {
        if (p->nDialogId == nDialogId)
            return p;
    }
    return NULL;
}

LPCWSTR HintEntry(LPCWSTR pTable, UINT nEntry) {
    return GetMsgStrEntry(pTable, nEntry);
}

// Appends a HintStr entry to the conditional hints; TRUE.
BOOL AddCond(LPWSTR pszBuffer, LPCWSTR pTable, UINT nEntry) {
    // The bound is HINT_COND_CHARS, so the buffer passed to HintBuildCondHints must hold at least
    // that many characters. The result is TRUE even when the entry is empty, which is why several
    // callers look at the entry first.
    UiAppendLine(pszBuffer, HINT_COND_CHARS, HintEntry(pTable, nEntry));
    return TRUE;
}

void AddTool(HWND hWnd, HWND hToolTip, LPWSTR pszText, const RECT* pRect, UINT_PTR uId = 0) {
    // The escapes are expanded in place, so pszText must be writable. HintAddWindowTip passes a
    // cell of the shared table itself, and that cell stays expanded afterwards.
    UiExpandNewlineEscapes(pszText);
    TTTOOLINFOW ti = {};
    ti.cbSize = sizeof(ti);
    // With TTF_SUBCLASS the tooltip watches the window's mouse messages itself, so the dialog need
    // not relay them.
    ti.uFlags = TTF_SUBCLASS;
    ti.hwnd = hWnd;
    ti.uId = uId;
    ti.rect = *pRect;
    ti.lpszText = pszText;
    // A tooltip refuses a second tool of the same window and id: the earlier one goes first.
    SendMessageW(hToolTip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    // A tooltip breaks its text into several lines only after a maximum width has been set.
    SendMessageW(hToolTip, TTM_SETMAXTIPWIDTH, 0, UI_TIP_MAX_WIDTH);
    SendMessageW(hToolTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    SendMessageW(hToolTip, TTM_SETDELAYTIME, TTDT_INITIAL, MAKELPARAM(UI_TIP_INITIAL_MS, 0));
    SendMessageW(hToolTip, TTM_SETDELAYTIME, TTDT_AUTOPOP, MAKELPARAM(UI_TIP_AUTOPOP_MS, 0));
}

void MoveArea(HWND hDlg, INT nDialogId, BOOL bShow) {
    HGLOBAL hBlock = HintFindAreaBlock(HintMapDialogId(nDialogId));
    if (hBlock == NULL)
        return;
    PHINTAREA pArea = static_cast<PHINTAREA>(GlobalLock(hBlock));
    if (pArea == NULL)
        return;
    HWND hText = GetDlgItem(hDlg, HINT_TEXT_ID);
    HWND hIcon = GetDlgItem(hDlg, HINT_ICON_ID);
    // The places are copied out so that the block is unlocked before MoveWindow sends messages to
    // the controls.
    const RECT rcText = pArea->rcText;
    const RECT rcIcon = pArea->rcIcon;
    GlobalUnlock(hBlock);
    if (bShow) {
        if (hText != NULL)
            MoveWindow(hText, rcText.left, rcText.top, rcText.right - rcText.left, rcText.bottom - rcText.top,
                       TRUE);
        if (hIcon != NULL)
            MoveWindow(hIcon, rcIcon.left, rcIcon.top, rcIcon.right - rcIcon.left, rcIcon.bottom - rcIcon.top,
                       TRUE);
    } else {
        // Hidden means zero size at the origin here. PlacedElsewhere depends on this when it
        // passes over controls without a size.
        if (hText != NULL)
            MoveWindow(hText, 0, 0, 0, 0, TRUE);
        if (hIcon != NULL)
            MoveWindow(hIcon, 0, 0, 0, 0, TRUE);
    }
}

// The sheet work area's fields read by the conditional hints.
constexpr size_t kWorkCustomPaperCount = 363; // i16 count of the sheet's user-defined papers
// The three lists lie one SHEETWORK_PROFILE_PAIR apart, and each count stands at the same offset
// inside its list.
constexpr size_t kWorkProfileCounts[3] = {    // u32 counts of the saved profile lists
    SHEETWORK_PROFILE_SAVED + SHEETWORK_PROFILE_COUNT_AT,
    SHEETWORK_PROFILE_SAVED + SHEETWORK_PROFILE_PAIR + SHEETWORK_PROFILE_COUNT_AT,
    SHEETWORK_PROFILE_SAVED + 2 * SHEETWORK_PROFILE_PAIR + SHEETWORK_PROFILE_COUNT_AT};
constexpr size_t kWorkFlagWord = SHEETWORK_DLGFLAGS; // bits 3 and 4 tell why the User Setting dialog opened
constexpr INT kCustomPaperMax = 10;
constexpr size_t kPresetPerUser = 4; // i32 in a preset record: 0 for a shared preset
constexpr size_t kPresetKind = 786;  // u16 in a preset record: 1 for the Default and shipped presets

template <typename T> T WorkField(LPCPROPSHEETPAGEW pSheet, size_t cbOffset) {
    // Without a sheet or a work area each field reads as zero, so the hints then see no custom
    // papers, no saved profiles and no flags.
    const SHEETWORK* pWork = pSheet != NULL ? UiGetSheetWork(pSheet) : NULL;
    return pWork != NULL ? SheetWork_Read<T>(pWork, cbOffset) : T{};
}

INT CustomPaperCount(LPCPROPSHEETPAGEW pSheet) {
    // The stored count is forced into 0 to 10 before it is used: -3 reads as 0 and 25 as 10.
    INT n = WorkField<SHORT>(pSheet, kWorkCustomPaperCount);
    return n < 0 ? 0 : (n > kCustomPaperMax ? kCustomPaperMax : n);
}

// TRUE when the control's text (at most cchMax characters) is empty or only blanks.
BOOL FieldIsBlank(HWND hDlg, INT nCtrlId, INT cchMax) {
    WCHAR sz[261] = {};
    // The count passed includes the NUL, so a limit of 36 asks for 37, and the buffer's 261 is the
    // ceiling.
    GetDlgItemTextW(hDlg, nCtrlId, sz, cchMax + 1 < 261 ? cchMax + 1 : 261);
    for (const WCHAR* p = sz; *p != 0; p++) {
        // The wide space U+3000 counts as a blank beside the ordinary space and the tab.
        if (*p != u' ' && *p != u'\t' && *p != 0x3000)
            return FALSE;
    }
    return TRUE;
}

// The name checks of the profile and overlay-form lists: empty, not an 8.3 name where the description
// asks for one, or taken.
BOOL AddNameHints(HWND hDlg, LPWSTR pszBuffer, LPCWSTR pTable, INT nNameId, INT nNeeds83,
                  INT (*pfnIsNew)(HWND)) {
    WCHAR szName[261] = {};
    GetDlgItemTextW(hDlg, nNameId, szName, 261);
    // The checks run in order and the first that fails gives the only hint, so pfnIsNew is not
    // called for an empty name. FALSE at the end means that the name raised no hint.
    if (szName[0] == 0)
        return AddCond(pszBuffer, pTable, 202);
    if (nNeeds83 == 2 && !UiIsValid83Name(szName))
        return AddCond(pszBuffer, pTable, 203);
    if (!pfnIsNew(hDlg))
        return AddCond(pszBuffer, pTable, 204);
    return FALSE;
}

// The hints of the preset selected in the Edit dialog's list: who may change or delete it and why.
BOOL AddPresetHints(HWND hDlg, LPCPROPSHEETPAGEW pSheet, LPWSTR pszBuffer, LPCWSTR pTable) {
    HWND hList = GetDlgItem(hDlg, 1907);
    LRESULT nSel = hList != NULL ? SendMessageW(hList, LB_GETCURSEL, 0, 0) : LB_ERR;
    // LB_ERR is negative, so a missing list and a list without a selection both leave here.
    if (nSel < 0)
        return FALSE;
    LRESULT nData = SendMessageW(hList, LB_GETITEMDATA, static_cast<WPARAM>(nSel), 0);
    if (nData == 0 || nData == -1)
        return FALSE;
    // The item data is the address of a pointer to the preset record, not of the record itself, so
    // it is followed once more and tested again.
    const BYTE* pItem = *reinterpret_cast<const BYTE* const*>(nData);
    if (pItem == NULL)
        return FALSE;
    INT nPerUser = 0;
    WORD wKind = 0;
    // The fields are known only by their byte offsets in the record, so they are copied out
    // instead of being read through a typed pointer.
    memcpy(&nPerUser, pItem + kPresetPerUser, sizeof(nPerUser));
    memcpy(&wKind, pItem + kPresetKind, sizeof(wKind));
    const BOOL bShipped = wKind == 1;
    const BOOL bNamed = GetWindowTextLengthW(GetDlgItem(hDlg, 1901)) > 0;
    const BOOL bDlgEasySet2 = GetCmnDcFeatures().nDlg_EasySet == 2;
    WCHAR szPrinter[261] = {};
    // Without a usable printer handle the name stays empty, and the rights check below is made
    // with that empty name.
    HANDLE hPrinter = pSheet != NULL ? UiGetPrinterHandle(pSheet) : NULL;
    if (hPrinter != NULL && hPrinter != INVALID_HANDLE_VALUE)
        Cmn_GetPrinterName(hPrinter, szPrinter, 260);
    BOOL bAdded = FALSE;
    // Users who can administer the printer get entry 33 for a shipped preset only. Others get
    // entry 34 for shipped presets and also for shared ones, whose per-user value is 0. Entry 36
    // is left for the remaining presets when nDlg_EasySet is 2 and the name field has text.
    if (UiCanAdministerPrinter(szPrinter)) {
        if (bShipped)
            bAdded = AddCond(pszBuffer, pTable, 33);
        else if (bDlgEasySet2 && bNamed)
            bAdded = AddCond(pszBuffer, pTable, 36);
    } else if (bShipped || nPerUser == 0) {
        bAdded = AddCond(pszBuffer, pTable, 34);
    } else if (bDlgEasySet2 && bNamed) {
        bAdded = AddCond(pszBuffer, pTable, 36);
    }
    // This line comes in addition to the one chosen above, so a shipped preset with an empty name
    // field gives two lines.
    if (!bNamed)
        bAdded = AddCond(pszBuffer, pTable, 35);
    return bAdded;
}

// Several templates share one dialog id (the Configure page's forms): a dialog whose hint controls have a
// size and stand where no show of the measured places put them was laid out by another template, and its
// places are measured again. Controls that a hide moved away, or a show put on the measured places, keep
// the measurement.
BOOL PlacedElsewhere(HWND hDlg, const HINTAREA& area) {
    const struct {
        INT nId;
        const RECT* pMeasured;
    } controls[] = {{HINT_TEXT_ID, &area.rcText}, {HINT_ICON_ID, &area.rcIcon}};
    for (const auto& c : controls) {
        RECT rc = {};
        // A control without a size was hidden by MoveArea and says nothing about the template, so
        // the next one is asked.
        if (!ControlRect(hDlg, c.nId, TRUE, &rc) || rc.right <= rc.left || rc.bottom <= rc.top)
            continue;
        const RECT& m = *c.pMeasured;
        // The first control that has a size decides alone. Its window rectangle is compared
        // because MoveArea moves the window to exactly the measured rectangle.
        return rc.left != m.left || rc.top != m.top || rc.right != m.right || rc.bottom != m.bottom;
    }
    return FALSE;
}

} // namespace

// ---- The hint area ---------------------------------------------------------------------------------------

INT HintMapDialogId(INT nDialogId) {
    // Dialogs that share a hint row are mapped to one id. None of the results is itself a case
    // here, so mapping an id twice is harmless, as happens when HintDispDialogHint passes its
    // mapped id on to HintShowArea.
    switch (nDialogId) {
    case 2286:
    case 2287:
        return 126;
    case 2225:
        return 115;
    case 2516:
    case 2517: {
        const CMNDCDATA* pCmnDc = GetCmnDcData();
        // Without the description data the id becomes 127.
        return pCmnDc != NULL && pCmnDc->Feature.nPrinterOverlay_MgrType == 2 ? 194 : 127;
    }
    default:
        return nDialogId;
    }
}

HGLOBAL HintFindAreaBlock(INT nDialogId) {
    // The id must already be mapped. The block belongs to the table row, and callers here only
    // lock and unlock it.
    PHINTDLGINFO pRow = FindHintRow(nDialogId);
    return pRow != NULL ? pRow->hHintArea : NULL;
}

void HintComputeArea(HWND hDlg, LPCPROPSHEETPAGEW pSheet, INT nDialogId) {
    UNREFERENCED_PARAMETER(pSheet);
    HGLOBAL hBlock = HintFindAreaBlock(HintMapDialogId(nDialogId));
    if (hBlock == NULL)
        return;
    PHINTAREA pArea = static_cast<PHINTAREA>(GlobalLock(hBlock));
    if (pArea == NULL)
        return;
    // This test has to come before any move, while the controls still stand where their template
    // or the last show put them.
    if (pArea->bComputed && PlacedElsewhere(hDlg, *pArea))
        pArea->bComputed = 0;
    if (!pArea->bComputed) {
        ControlRect(hDlg, HINT_TEXT_ID, FALSE, &pArea->rcText);
        RECT rc = {};
        if (ControlRect(hDlg, HINT_ICON_ID, FALSE, &rc)) {
            HBITMAP hBulb = LoadBitmapW(GetImgResInst(), MAKEINTRESOURCEW(kHintImageId));
            LONG cx = 0, cy = 0;
            if (BitmapSize(hBulb, &cx, &cy)) {
                // The icon's rectangle grows around its centre until the bitmap fits. A 20 x 20
                // control at (100, 50) with a 32 x 32 bitmap has its centre at (110, 60) and
                // becomes (94, 44) to (126, 76). Halving drops the odd pixel, so a width of 33
                // gives 32.
                LONG w = rc.right - rc.left, h = rc.bottom - rc.top;
                LONG x = rc.left + w / 2, y = rc.top + h / 2;
                LONG hw = (w > cx ? w : cx) / 2, hh = (h > cy ? h : cy) / 2;
                rc = RECT{x - hw, y - hh, x + hw, y + hh};
            }
            if (hBulb != NULL)
                DeleteObject(hBulb);
            pArea->rcIcon = rc;
        }
        pArea->bComputed = 1;
    }
    GlobalUnlock(hBlock);
}

void HintShowArea(HWND hDlg, LPCPROPSHEETPAGEW pSheet, INT nDialogId) {
    HintComputeArea(hDlg, pSheet, nDialogId);
    MoveArea(hDlg, nDialogId, TRUE);
}

void HintHideArea(HWND hDlg, LPCPROPSHEETPAGEW pSheet, INT nDialogId) {
    // Hiding measures first as well, because after the move the controls no longer have a place to
    // measure.
    HintComputeArea(hDlg, pSheet, nDialogId);
    MoveArea(hDlg, nDialogId, FALSE);
}

void HintSetCtrlText(HWND hDlg, WORD wCtrlId, LPCWSTR pszText, INT cbBuffer) {
    // The size is given in bytes and halved to characters here. The text is cut to one character
    // less, which leaves the NUL.
    INT cch = cbBuffer / static_cast<INT>(sizeof(WCHAR));
    if (cch <= 0)
        return;
    // GPTR returns zeroed memory, so a null text sets an empty string. It is also fixed memory, so
    // the handle serves directly as the pointer.
    LPWSTR pszBuffer = static_cast<LPWSTR>(GlobalAlloc(GPTR, static_cast<SIZE_T>(cch) * sizeof(WCHAR)));
    if (pszBuffer == NULL)
        return;
    if (pszText != NULL)
        lstrcpynW(pszBuffer, pszText, cch);
    for (INT i = 0; pszBuffer[i] != 0; i++) {
        // The two characters of the escape are replaced by CR and LF, so the length stays the same
        // and nothing has to be shifted. Looking one character ahead at most reaches the NUL.
        if (pszBuffer[i] == u'\\' && pszBuffer[i + 1] == u'n') {
            pszBuffer[i] = u'\r';
            pszBuffer[i + 1] = u'\n';
            i++;
        }
    }
    SetWindowTextW(GetDlgItem(hDlg, wCtrlId), pszBuffer);
    GlobalFree(pszBuffer);
}

INT HintBuildCondHints(HWND hDlg, LPCPROPSHEETPAGEW pSheet, WORD wDialogId, LPWSTR pszBuffer) {
    if (pszBuffer == NULL)
        return 0;
    HGLOBAL hTable = GetHintStrTable();
    // The lock is held through the whole switch because the entries are read from the table's own
    // memory.
    LPCWSTR pTable = hTable != NULL ? static_cast<LPCWSTR>(GlobalLock(hTable)) : NULL;
    const OEMDEV* pOem = pSheet != NULL ? UiGetPrivDevmode(pSheet) : NULL;
    BOOL bAdded = FALSE;
    // The switch uses the dialog's own id, not the mapped one: 2286 and 2287 share one area but
    // need different hints.
    switch (wDialogId) {
    case 101:
        if (pOem != NULL && pOem->nDuplex == 3)
            bAdded = AddCond(pszBuffer, pTable, 75);
        break;
    case 102:
    case 156:
    case 177:
    case 207:
        if (HintEntry(pTable, 304)[0] != 0)
            bAdded = AddCond(pszBuffer, pTable, 304);
        break;
    case 104:
        if (pOem != NULL && pOem->DateTimePageNo.bNumberingPRN != 0)
            bAdded = AddCond(pszBuffer, pTable, 322);
        break;
    case 112:
        if (pOem != NULL && pOem->bNup != 0 && (pOem->bFrontCover != 0 || pOem->bBackCover != 0))
            bAdded = AddCond(pszBuffer, pTable, 130);
        break;
    case 151:
        if (!UiIsCoreSheet(pSheet)) {
            AddCond(pszBuffer, pTable, 13);
            // AddCond returns TRUE for an empty entry too, so the result is taken from the buffer,
            // which HintDispDialogHint hands over empty.
            bAdded = pszBuffer[0] != 0;
        }
        if (HintEntry(pTable, 306)[0] != 0)
            bAdded = AddCond(pszBuffer, pTable, 306);
        break;
    case 221:
        if (HintEntry(pTable, 307)[0] != 0)
            bAdded = AddCond(pszBuffer, pTable, 307);
        break;
    case 2516: {
        HWND hList = GetDlgItem(hDlg, 1563);
        // A missing list is treated like an empty one and leads to entry 200.
        BOOL bEmpty = hList == NULL || SendMessageW(hList, LVM_GETITEMCOUNT, 0, 0) <= 0;
        bAdded = AddCond(pszBuffer, pTable, bEmpty ? 200 : 201);
        break;
    }
    case 115:
        if (CustomPaperCount(pSheet) > 0 && FieldIsBlank(hDlg, 1553, 36))
            bAdded = AddCond(pszBuffer, pTable, 291);
        break;
    case 2225:
        // The hint appears only while there is room for another paper: a count of 9 adds it and 10
        // does not.
        if (CustomPaperCount(pSheet) < kCustomPaperMax)
            bAdded = AddCond(pszBuffer, pTable, 290);
        break;
    case 131: {
        const DWORD dwFlags = WorkField<DWORD>(pSheet, kWorkFlagWord);
        // Bit 3 takes precedence over bit 4: flags of 24 give entry 51, 16 gives 12, and neither
        // bit gives 50.
        bAdded = AddCond(pszBuffer, pTable, (dwFlags & 8) ? 51 : (dwFlags & 16) ? 12 : 50);
        break;
    }
    case 168:
        bAdded = AddPresetHints(hDlg, pSheet, pszBuffer, pTable);
        break;
    case 2286:
        bAdded = AddNameHints(hDlg, pszBuffer, pTable, 1543, GetCmnDcFeatures().nColorProfile_FileName,
                              DlgProfileNameIsNew);
        break;
    case 2517:
        bAdded = AddNameHints(hDlg, pszBuffer, pTable, 1572, GetCmnDcFeatures().nPrinterOverlay_FileName,
                              DlgOvlFormNameIsNew);
        break;
    case 2287: {
        BOOL bAny = FALSE;
        // One saved list with a count other than zero is enough for entry 262.
        for (size_t cb : kWorkProfileCounts)
            bAny = bAny || WorkField<DWORD>(pSheet, cb) != 0;
        bAdded = AddCond(pszBuffer, pTable, bAny ? 262 : 261);
        break;
    }
    default:
        break;
    }
    if (pTable != NULL)
        GlobalUnlock(hTable);
    return bAdded ? 1 : 0;
}

void HintDispDialogHint(HWND hDlg, LPCPROPSHEETPAGEW pSheet, WORD wDialogId, INT bCheckMyTab) {
    // While the pages are hosted on the My Tab page (or this is its hosted area) their hint areas stay.
    if (bCheckMyTab) {
        PMYTABSTATE pState = MyTabGetRecord(nullptr, pSheet ? pSheet : UiGetSheetContext(hDlg));
        if (pState && (pState->dwMarker != 0 || (hDlg != NULL && pState->hChildDlg == hDlg)))
            return;
    }
    HGLOBAL hTable = GetHintStrTable();
    // Global locks are counted, so the second lock and unlock inside HintBuildCondHints leave this
    // pointer valid.
    LPCWSTR pTable = hTable != NULL ? static_cast<LPCWSTR>(GlobalLock(hTable)) : NULL;
    WCHAR szBuffer[HINT_AREA_CHARS] = {};
    // The conditional lines are written first and the fixed list is appended below them in the
    // same buffer.
    INT bCond = HintBuildCondHints(hDlg, pSheet, wDialogId, szBuffer);
    INT nMapped = HintMapDialogId(wDialogId);
    PHINTDLGINFO pRow = FindHintRow(nMapped);
    // A row marked with hints shows its area even if no line was produced. Other dialogs show it
    // only when a conditional hint was added.
    if (pRow != NULL && pRow->bHasHints) {
        const INT* pList =
            pRow->hHintList != NULL ? static_cast<const INT*>(GlobalLock(pRow->hHintList)) : NULL;
        INT nCount = pRow->nHintCount < static_cast<INT>(HINTLIST_MAX) ? pRow->nHintCount : HINTLIST_MAX;
        // The list ends at its count, at HINTLIST_MAX or at the first 0, whichever comes first.
        // Negative entries are skipped without ending it.
        for (INT i = 0; pList != NULL && i < nCount && pList[i] != 0; i++) {
            if (pList[i] > 0)
                UiAppendLine(szBuffer, HINT_AREA_CHARS, HintEntry(pTable, static_cast<UINT>(pList[i])));
        }
        if (pList != NULL)
            GlobalUnlock(pRow->hHintList);
        HintShowArea(hDlg, pSheet, nMapped);
        HintSetCtrlText(hDlg, HINT_TEXT_ID, szBuffer, HINT_TEXT_BYTES);
    } else if (bCond) {
        HintShowArea(hDlg, pSheet, nMapped);
        HintSetCtrlText(hDlg, HINT_TEXT_ID, szBuffer, HINT_TEXT_BYTES);
    } else {
        HintHideArea(hDlg, pSheet, nMapped);
    }
    if (pTable != NULL)
        GlobalUnlock(hTable);
}

void WINAPI DispHintControl(HWND hDlg, LPCPROPSHEETPAGEW pSheet, INT nDialogId) {
    HintDispDialogHint(hDlg, pSheet, static_cast<WORD>(nDialogId), TRUE);
}

void WINAPI StoreStopIconRectExp(HWND hDlg) {
    StoreStopIconRect(hDlg, UiGetStopIconTable());
}

void WINAPI ReqDrawStopInfoIconExp(HWND hDlg, INT nCtrlId, const DRAWITEMSTRUCT* pDraw) {
    ReqDrawStopInfoIcon(hDlg, nCtrlId, pDraw, UiGetStopIconTable());
}

// ---- Stop icons ------------------------------------------------------------------------------------------

INT HintStopIconHidden(HWND hDlg, INT nCtrlId) {
    UNREFERENCED_PARAMETER(hDlg);
    // The row with control id 0 closes the table. A control that has no row counts as hidden.
    for (const STOPICONINFO* p = UiGetStopIconTable(); p->dwCtrlId != 0; p++) {
        if (p->dwCtrlId == static_cast<DWORD>(nCtrlId))
            return p->dwShow == 0 ? 1 : 0;
    }
    return 1;
}

void HintShowIconAtRect(HWND hDlg, INT nCtrlId, const DRAWITEMSTRUCT* pDraw, const RECT* pPlace, INT bShow,
                        WORD wImageId, WORD wMaskId) {
    HWND hIcon = GetDlgItem(hDlg, nCtrlId);
    if (!IsWindow(hIcon))
        return;
    if (!bShow || pPlace == NULL) {
        MoveWindow(hIcon, 0, 0, 0, 0, TRUE);
        DlgEnableVisibleWindow(hIcon, FALSE);
        return;
    }
    MoveWindow(hIcon, pPlace->left, pPlace->top, pPlace->right - pPlace->left, pPlace->bottom - pPlace->top,
               TRUE);
    DlgEnableVisibleWindow(hIcon, TRUE);
    DRAWITEMSTRUCT dis = {};
    // A call made outside WM_DRAWITEM has no draw data, so a record is built from the control's
    // id, window and client rectangle. Its hDC stays NULL.
    if (pDraw == NULL) {
        dis.CtlType = ODT_BUTTON;
        dis.CtlID = static_cast<UINT>(nCtrlId);
        dis.hwndItem = hIcon;
        GetClientRect(hIcon, &dis.rcItem);
        pDraw = &dis;
    }
    // Static storage starts with all fields zero, and only the two bitmap ids are written here.
    static STOPICONINFO s_row;
    s_row.wImageId = wImageId;
    s_row.wMaskId = wMaskId;
    HintDrawIconBitmaps(hDlg, pDraw, &s_row);
}

void HintDrawHintIcon(HWND hDlg, const DRAWITEMSTRUCT* pDraw) {
    UNREFERENCED_PARAMETER(hDlg);
    if (pDraw == NULL || pDraw->hDC == NULL)
        return;
    HBITMAP hImage = LoadBitmapW(GetImgResInst(), MAKEINTRESOURCEW(kHintImageId));
    HBITMAP hMask = LoadBitmapW(GetImgResInst(), MAKEINTRESOURCEW(kHintMaskId));
    LONG cx = 0, cy = 0;
    // The memory DC is created only when both bitmaps are loaded and the size is known. Otherwise
    // nothing is drawn, and whatever was loaded is still released below.
    HDC hMem = hImage != NULL && hMask != NULL && BitmapSize(hImage, &cx, &cy)
                   ? CreateCompatibleDC(pDraw->hDC)
                   : NULL;
    if (hMem != NULL) {
        const RECT& rc = pDraw->rcItem;
        LONG x = rc.left + (rc.right - rc.left) / 2 - cx / 2;
        LONG y = rc.top + (rc.bottom - rc.top) / 2 - cy / 2;
        HGDIOBJ hOld = SelectObject(hMem, hMask);
        // The mask is combined first: its white parts keep the background and its black parts
        // clear it. The XOR that follows sets the image into the cleared part, so the order of the
        // two steps matters.
        BitBlt(pDraw->hDC, x, y, cx, cy, hMem, 0, 0, SRCAND);
        SelectObject(hMem, hImage);
        BitBlt(pDraw->hDC, x, y, cx, cy, hMem, 0, 0, SRCINVERT);
        // The DC's first bitmap goes back in before the DC is deleted, because a bitmap that is
        // still selected cannot be deleted.
        SelectObject(hMem, hOld);
        DeleteDC(hMem);
    }
    if (hImage != NULL)
        DeleteObject(hImage);
    if (hMask != NULL)
        DeleteObject(hMask);
}

// ---- Tooltips
// ----------------------------------------------------------------------------------------------

UINT_PTR HintPreviewToolId(const RECT* pOffsets) {
    // The id is built from the cell's top left corner: left 10 and top 20 give 1 + 10 + 20 * 65536
    // = 1310731. The added 1 keeps a cell at (0, 0) away from id 0, which the window and rectangle
    // tips use.
    return pOffsets ? 1 + static_cast<UINT_PTR>(static_cast<WORD>(pOffsets->left)) +
                          (static_cast<UINT_PTR>(static_cast<WORD>(pOffsets->top)) << 16)
                    : 0;
}

void HintAddRectTip(HWND hWnd, HWND hToolTip, LPWSTR pszText, const RECT* pRect) {
    if (hToolTip == NULL || pRect == NULL)
        return;
    // The tool gets id 0, so a window keeps one such tip and a later call replaces the earlier
    // one.
    AddTool(hWnd, hToolTip, pszText, pRect);
}

void HintAddWindowTip(HWND hWnd, HWND hToolTip, INT nIndex) {
    // The index addresses the table directly below, so it is held within MSGSTR_ENTRIES here.
    if (hToolTip == NULL || nIndex < 0 || nIndex >= static_cast<INT>(MSGSTR_ENTRIES))
        return;
    HGLOBAL hTable = GetToolChipStrTable();
    LPWSTR pTable = hTable != NULL ? static_cast<LPWSTR>(GlobalLock(hTable)) : NULL;
    if (pTable == NULL)
        return;
    RECT rc = {};
    GetClientRect(hWnd, &rc);
    // Entries are cells of MSGSTR_CHARS characters, so entry 3 starts at 3 * MSGSTR_CHARS. The
    // table stays locked until the tooltip has taken its copy of the text.
    AddTool(hWnd, hToolTip, pTable + static_cast<SIZE_T>(nIndex) * MSGSTR_CHARS, &rc);
    GlobalUnlock(hTable);
}

void HintAddPreviewTip(HWND hDlg, HWND hToolTip, const RECT* pOffsets, const INT* pIndexes, INT nCount) {
    if (hToolTip == NULL || pOffsets == NULL || pIndexes == NULL || nCount <= 0)
        return;
    RECT rcPreview = {};
    ControlRect(hDlg, HINT_PREVIEW_ID, TRUE, &rcPreview);
    // The offsets count from the preview control's corner: with the preview at (200, 40), offsets
    // (10, 20, 50, 60) give a tool at (210, 60, 250, 100).
    RECT rcTool = {rcPreview.left + pOffsets->left, rcPreview.top + pOffsets->top, 0, 0};
    rcTool.right = rcTool.left + (pOffsets->right - pOffsets->left);
    rcTool.bottom = rcTool.top + (pOffsets->bottom - pOffsets->top);
    // Room for every line whole: an entry, a title where one is filled in, and the line break.
    const INT cchLine = static_cast<INT>(MSGSTR_CHARS) + kTitleChars + 2;
    INT cchBuffer = nCount * cchLine;
    LPWSTR pszBuffer = static_cast<LPWSTR>(GlobalAlloc(GPTR, static_cast<SIZE_T>(cchBuffer) * sizeof(WCHAR)));
    if (pszBuffer == NULL)
        return;
    HGLOBAL hTable = GetViewTipsStrTable();
    LPCWSTR pTable = hTable != NULL ? static_cast<LPCWSTR>(GlobalLock(hTable)) : NULL;
    for (INT i = 0; i < nCount; i++) {
        INT n = pIndexes[i];
        if (n < 0)
            continue;
        // Only entries 151 and 152 take the watermark title; the others are appended as they
        // stand.
        if (n != 151 && n != 152) {
            UiAppendLine(pszBuffer, cchBuffer, GetMsgStrEntry(pTable, static_cast<UINT>(n)));
            continue;
        }
        // The watermark title fills the entry's "%s"; the entry itself is never a format of its own.
        const OEMDEV* pOem = UiGetPrivDevmode(UiGetSheetContext(hDlg));
        // Without device settings there is no title, and the line is left out.
        if (pOem == NULL)
            continue;
        WCHAR szTitle[kTitleChars] = {};
        // The title is cut to 31 characters, which is what the line buffers allow for.
        lstrcpynW(szTitle, pOem->WmkInfo.szWmkTitle, kTitleChars);
        WCHAR szLine[MSGSTR_CHARS + kTitleChars] = {};
        UIFMTARG arg = {UIFMT_TEXT, 0, szTitle};
        UiFormatText(szLine, MSGSTR_CHARS + kTitleChars, GetMsgStrEntry(pTable, static_cast<UINT>(n)), &arg,
                     1);
        UiAppendLine(pszBuffer, cchBuffer, szLine);
    }
    if (pTable != NULL)
        GlobalUnlock(hTable);
    // Each cell of the panel keeps a tool of its own, which its next paint replaces.
    if (hToolTip != NULL)
        AddTool(hDlg, hToolTip, pszBuffer, &rcTool, HintPreviewToolId(pOffsets));
    // TTM_ADDTOOLW makes the tooltip copy the text, so the buffer is no longer needed.
    GlobalFree(pszBuffer);
}

INT UiIsBlankText(LPCWSTR pszText, INT nCount) {
    if (pszText == NULL || nCount <= 0)
        return 0;
    for (INT i = 0; i < nCount; i++) {
        // Exactly nCount characters are tested and a NUL does not end the scan: two spaces and a
        // NUL with a count of 3 give 0. Only the ordinary space counts as blank here, unlike in
        // FieldIsBlank.
        if (pszText[i] != u' ')
            return 0;
    }
    return 1;
}
