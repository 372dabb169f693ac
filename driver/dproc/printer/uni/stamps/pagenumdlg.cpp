// The Page-number start number dialog: the page-number style, the chapter number and the first page number,
// with the sample they give and the document's chapter pages. Changes are stored and checked at once;
// Cancel goes back to the state at its opening from its own backup.
#include <commctrl.h>

#include <drvrecords.h>

#include <memory>

#include <string.h>

#include "../constraints/cstentry.h"
#include "../constraints/cstpasses.h"
#include "../framework/uidispstr.h"
#include "../framework/uidlgbox.h"
#include "../framework/uidlgctl.h"
#include "../framework/uihelp.h"
#include "../framework/uihints.h"
#include "../framework/uisheet.h"
#include "../framework/uistopicontips.h"
#include "../framework/uiunits.h"
#include "../pages/pagepattern.h"
#include "../quality/qualitypage.h"
#include "../startup/uniglobals.h"
#include "stampdlgs.h"
#include "stampdlgutil.h"

namespace {

constexpr INT kDialog = STAMP_DLG_PAGENUMSTART;
constexpr INT kStyle = 2553, kChapter = 2555, kChapterSpin = 2556, kStart = 2241, kStartSpin = 1378,
              kSample = 2560, kChapterPreview = 2562;
// General message 447 is the printer's password mismatch; the chapter range has a message of its own.
constexpr UINT kChapterRangeMessage = 545;

// The record as it stood at opening, filled in OnInit and handed to the frame through kFrame.
// There is one buffer, so only one such dialog can be open at a time.
BYTE s_abBackup[OEMDEV_SIZE];
HWND s_hToolWnd = nullptr;
// The start-number bounds the opener sets; they stay after the dialog ends.
INT s_nStartMin = 1, s_nStartMax = 99999;

// Handed to Stamp_ApplyNoPermission without a length; the 0 ends the list.
const INT kLocked[] = {2552, 2553, 2554, 2555, 2556, 2557, 1606, 2241,
                       1378, 1392, 2559, 2560, 2561, 2562, 1032, 0};
// Control id and help id in turn, closed by the pair 0, 0.
const DWORD kHelp[] = {2551, 4560, 2552, 4562, 2553, 4562, 2554, 4564, 2555, 4564, 2556, 4564,
                       2557, 4564, 1606, 4566, 2241, 4566, 1378, 4566, 1392, 4566, 2559, 4568,
                       2560, 4568, 2561, 4569, 2562, 4569, 1032, 9510, 0,    0};

// Shows the chapter pages only while the rules leave the chapter number free, which is state 0.
// Otherwise the label and the preview are greyed and the text is emptied.
void UpdateChapterPreview(HWND hDlg) {
    const OEMDEV* p = Stamp_DlgDev(hDlg);
    const bool bFree = Cst_GetItemControlState(kDialog, kChapter, GetCstItemTable()) == 0;
    DlgEnableVisibleItem(hDlg, 2561, bFree);
    DlgEnableVisibleItem(hDlg, kChapterPreview, bFree);
    WCHAR szText[512] = {};
    // At most 511 characters go into a buffer of 512 zeroed ones, so the text ends with a null
    // even if the source fills its whole field.
    if (bFree && p)
        memcpy(szText, p->szChapterPage, sizeof(WCHAR) * 511);
    SetDlgItemTextW(hDlg, kChapterPreview, szText);
}

// Every accepted change ends here, as both the sample and the chapter preview depend on the
// record.
void ShowSample(HWND hDlg) {
    DlgSetPageNumberSample(hDlg, Stamp_DlgSheet(hDlg), kSample);
    UpdateChapterPreview(hDlg);
}

// Loads the three settings from the record; used at opening and after the defaults are set.
void ShowAll(HWND hDlg) {
    const OEMDEV* p = Stamp_DlgDev(hDlg);
    if (!p)
        return;
    Stamp_SelectById(hDlg, kStyle, p->DateTimePageNo.bPN_PageNumFormat);
    Stamp_ShowNumber(hDlg, kChapter, p->DateTimePageNo.nPN_ChapterNum);
    Stamp_ShowNumber(hDlg, kStart, p->DateTimePageNo.nPN_StartNum);
    ShowSample(hDlg);
}

void OnInit(HWND hDlg, LPARAM lParam) {
    // The sheet goes into DWLP_USER first, because Stamp_DlgSheet is called on the very next line,
    // ahead of Dlg_InitTexts.
    SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
    LPCPROPSHEETPAGEW pSheet = Stamp_DlgSheet(hDlg);
    // The start number is labelled as the date/time/page dialog labels it.
    PDLGDISPSTR pOwn = GetDispStrTable("Dlg_PageNumStartNum", 0);
    const DLGDISPSTR* pParent = GetDispStrTable("Dlg_DateTimePageEdit", 0);
    for (LPCSTR pszKey : {"DPE_PageNumStartNum", "DPE_PageNumStartNumRange"}) {
        LPCWSTR pszFrom = GetDispStrText(pParent, pszKey);
        // Walks the dialog's own table up to the empty key and replaces the matching texts. This
        // must come before Dlg_InitTexts, or the controls would already have their old labels.
        for (PDLGDISPSTR r = pOwn; r && r->szKey[0] != 0; r++) {
            // A missing or empty parent text leaves the dialog's own text in place. The copy is
            // cut to 95 characters plus the null.
            if (pszFrom && pszFrom[0] != 0 && lstrcmpA(r->szKey, pszKey) == 0)
                lstrcpynW(r->szText, pszFrom, 96);
        }
    }
    Dlg_InitTexts(hDlg, kDialog, nullptr, lParam);
    s_hToolWnd = CreateToolWnd(hDlg);
    StoreStopIconRectExp(hDlg);
    DoConstraints(0, hDlg, nullptr, 0, -1, 0);
    DispHintControl(hDlg, pSheet, kDialog);
    // Copied after the opening check, so Cancel returns to the checked state and not to what was
    // there before it.
    if (const OEMDEV* p = UiGetPrivDevmode(pSheet))
        memcpy(s_abBackup, p, OEMDEV_SIZE);
    DlgLimitText(hDlg, kChapter, 3);
    DlgSetUpDownBase(hDlg, kChapterSpin, 10);
    DlgSetUpDownRange32(hDlg, kChapterSpin, UiGetChapterNumMax(), UiGetChapterNumMin());
    // Five digits are enough for the initial upper bound of 99999.
    DlgLimitText(hDlg, kStart, 5);
    DlgSetUpDownBase(hDlg, kStartSpin, 10);
    DlgSetUpDownRange32(hDlg, kStartSpin, s_nStartMax, s_nStartMin);
    DlgFormatItemText(hDlg, 2557, UiGetChapterNumMin(), UiGetChapterNumMax());
    DlgFormatItemText(hDlg, 1392, s_nStartMin, s_nStartMax);
    Stamp_FillList(hDlg, kStyle, "DPE_PN_PageNumFormat");
    ShowAll(hDlg);
    Stamp_ApplyNoPermission(hDlg, pSheet, kLocked);
}

// Stores the style, has it checked and takes it back on refusal: with 1 stored and 3 chosen, a
// result of 101 restores 1 in the record and the list.
void OnStyle(HWND hDlg) {
    POEMDEV p = Stamp_DlgDev(hDlg);
    if (!p)
        return;
    const BYTE kept = p->DateTimePageNo.bPN_PageNumFormat;
    INT nId = 0;
    if (Stamp_GetSelectedId(hDlg, kStyle, &nId))
        p->DateTimePageNo.bPN_PageNumFormat = static_cast<BYTE>(nId);
    const INT r = DoConstraints(0, hDlg, nullptr, kStyle, -1, 0);
    if (r == 100 || r == 101) {
        p->DateTimePageNo.bPN_PageNumFormat = kept;
        Stamp_SelectById(hDlg, kStyle, kept);
    }
    ShowSample(hDlg);
}

// Unlike OnStart, a number that is unreadable or out of range ends the function at once, with no
// check and no new sample; the record keeps the last good chapter.
void OnChapter(HWND hDlg) {
    POEMDEV p = Stamp_DlgDev(hDlg);
    LPCPROPSHEETPAGEW pSheet = Stamp_DlgSheet(hDlg);
    if (!pSheet || !p)
        return;
    // The chapter is checked after every change, the engine's own number too; the engine's mark of that
    // number is taken here all the same, so that it cannot make the start number skip the user's next one.
    Stamp_TakeForcedNumberBit(pSheet);
    const LONG kept = p->DateTimePageNo.nPN_ChapterNum;
    INT n = 0;
    if (!Stamp_ReadSigned(hDlg, kChapter, &n) || n < UiGetChapterNumMin() || n > UiGetChapterNumMax())
        return;
    // Written before the check, since the rules look at the record and not at the edit.
    p->DateTimePageNo.nPN_ChapterNum = n;
    const INT r = DoConstraints(0, hDlg, nullptr, kChapter, -1, 0);
    if (r == 100 || r == 101) {
        p->DateTimePageNo.nPN_ChapterNum = kept;
        Stamp_ShowNumber(hDlg, kChapter, kept);
    }
    ShowSample(hDlg);
}

// With bounds of 1 to 99999 and 5 stored, typing 0 leaves 5 in the record and 0 in the edit. The
// check and the sample then work with 5, and OnOk refuses the 0 if it is still there.
void OnStart(HWND hDlg) {
    LPCPROPSHEETPAGEW pSheet = Stamp_DlgSheet(hDlg);
    POEMDEV p = Stamp_DlgDev(hDlg);
    if (!pSheet || !p)
        return;
    const LONG kept = p->DateTimePageNo.nPN_StartNum;
    // Filtered first, so that the number read below is the one left in the edit.
    Stamp_FilterNumberEdit(hDlg, kStart);
    INT n = 0;
    if (Stamp_ReadSigned(hDlg, kStart, &n) && n >= s_nStartMin && n <= s_nStartMax)
        p->DateTimePageNo.nPN_StartNum = n;
    // Taking the mark decides the case: a number written by the engine skips the check, a typed
    // one goes through it.
    if (!Stamp_TakeForcedNumberBit(pSheet)) {
        // The check runs with the tooltip window of the dialog beneath.
        const INT r = DoConstraints(0, hDlg, Stamp_ParentToolWnd(), kStart, -1, 0);
        if (r == 100 || r == 101) {
            p->DateTimePageNo.nPN_StartNum = kept;
            Stamp_ShowNumber(hDlg, kStart, kept);
        }
    }
    ShowSample(hDlg);
}

// Reads the controls again, since the edits may hold text the change handlers did not store. Each
// value is written as soon as it passes, and the first bad one keeps the dialog open.
INT_PTR OnOk(HWND hDlg) {
    POEMDEV p = Stamp_DlgDev(hDlg);
    if (!p) {
        EndDialog(hDlg, 1);
        return TRUE;
    }
    INT nId = 0, n = 0;
    if (!Stamp_GetSelectedId(hDlg, kStyle, &nId)) {
        DlgSetFocusItem(hDlg, kStyle);
        return TRUE;
    }
    p->DateTimePageNo.bPN_PageNumFormat = static_cast<BYTE>(nId);
    if (!Stamp_ReadSigned(hDlg, kChapter, &n) || n < UiGetChapterNumMin() || n > UiGetChapterNumMax()) {
        Stamp_RangeMessage(hDlg, kChapterRangeMessage, UiGetChapterNumMin(), UiGetChapterNumMax(), kChapter);
        return TRUE;
    }
    p->DateTimePageNo.nPN_ChapterNum = n;
    if (!Stamp_ReadSigned(hDlg, kStart, &n) || n < s_nStartMin || n > s_nStartMax) {
        Stamp_RangeMessage(hDlg, 98, UiGetPageNumStartNumMin(), UiGetPageNumStartNumMax(), kStart);
        return TRUE;
    }
    p->DateTimePageNo.nPN_StartNum = n;
    EndDialog(hDlg, 1);
    return TRUE;
}

// Resets only the three fields this dialog edits; the rest of the date, page and numbering
// settings stay as they are.
void OnDefault(HWND hDlg) {
    DlgEnsureFocus(hDlg, 1032);
    POEMDEV p = Stamp_DlgDev(hDlg);
    auto d = std::make_unique<OEMDEV>();
    if (!p || !Stamp_GetDefaults(Stamp_DlgSheet(hDlg), d.get()))
        return;
    p->DateTimePageNo.bPN_PageNumFormat = d->DateTimePageNo.bPN_PageNumFormat;
    p->DateTimePageNo.nPN_ChapterNum = d->DateTimePageNo.nPN_ChapterNum;
    p->DateTimePageNo.nPN_StartNum = d->DateTimePageNo.nPN_StartNum;
    // Also refreshes the sample and the chapter preview through ShowSample.
    ShowAll(hDlg);
}

// With s_abBackup given, the frame has this dialog's own copy to restore on Cancel; the sheet's
// backup stays with the dialog beneath.
const STAMPDLGFRAME kFrame = {kHelp, 4560, OnInit, OnOk, s_abBackup, OnDefault};

} // namespace

// Call it before opening the dialog: OnInit uses the bounds for the spin control and the range
// text, and OnStart and OnOk test against them. The values are taken as given, without a check of
// their order.
void Stamp_SetPageNumStartBounds(INT nMin, INT nMax) {
    s_nStartMin = nMin;
    s_nStartMax = nMax;
}

INT_PTR DlgBox_PageNumStartNum(HWND hParent, LPCPROPSHEETPAGEW pSheet) {
    return MyDialogBox(GetDlgResInst(), hParent, kDialog, Stamp_PageNumStartNumDlgProc,
                       reinterpret_cast<LPARAM>(pSheet));
}

// The hooks and the frame come first, as in the numbering dialog, so only drawing and the control
// notifications are left for the switch.
INT_PTR CALLBACK Stamp_PageNumStartNumDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    INT_PTR nTaken = 0;
    if (Page_RunDialogHooks(kDialog, hDlg, uMsg, wParam, lParam, &nTaken) ||
        Stamp_RunDlgFrame(kFrame, hDlg, uMsg, wParam, lParam, &nTaken))
        return nTaken;
    switch (uMsg) {
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT* pd = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // These two stop icons are drawn by the quality page's function; any other owner-drawn
        // item goes to the hint drawing.
        if (pd && (pd->CtlID == 2558 || pd->CtlID == 2563))
            return Quality_DrawStopIconItem(hDlg, pd);
        return pd ? Dlg_DrawHintItem(hDlg, wParam, pd) : FALSE;
    }
    case WM_COMMAND:
        // The whole wParam is compared, so only these exact pairs of control and notification are
        // handled and the rest are left to the system.
        switch (wParam) {
        case MAKEWPARAM(kStyle, CBN_SELENDOK):
            OnStyle(hDlg);
            return TRUE;
        case MAKEWPARAM(kChapter, EN_CHANGE):
            OnChapter(hDlg);
            return TRUE;
        case MAKEWPARAM(kStart, EN_CHANGE):
            OnStart(hDlg);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}
