// The Header / Footer Detail dialog: the printer's header/footer setting the document uses, with a read-only
// table of what that setting prints, and the driver's own header/footer choices. Every change is stored and
// checked at once; Cancel puts the sheet's backup back.
#include <commctrl.h>

#include <cmndcdata.h>
#include <drvdefaults.h>
#include <drvrecords.h>
#include <printerkey.h>

#include <stddef.h>
#include <string.h>

#include "../auth/dlgcombo.h"
#include "../auth/hfcomm.h"
#include "../constraints/cstentry.h"
#include "../devmode/devmode.h"
#include "../framework/uidlgbox.h"
#include "../framework/uidlgcancel.h"
#include "../framework/uidlgctl.h"
#include "../framework/uihelp.h"
#include "../framework/uihints.h"
#include "../framework/uisheet.h"
#include "../framework/uisheetwork.h"
#include "../framework/uistopicontips.h"
#include "../pages/pagepattern.h"
#include "../startup/uniglobals.h"
#include "hfdetaildlg.h"
#include "hfdevlist.h"
#include "stampcombo.h"
#include "stampdlgs.h"
#include "stampdlgutil.h"
#include "stamptext.h"

namespace {

// Runs two forms of one dialog over the document's OEMDEV: the full form, and a
// distribution-number form without setting, table and positions. Each procedure offers a message
// to its hook, then to its frame (init, OK, default), then to Messages, which both forms share.
// ShowAll copies fields to controls; OnChange and OnOk copy them back, with kCombos tying each
// combo to its field. The detail table reads the printer's converted list, which
// Wo_GetDeviceHeaderFooterList fetches and loads. The init handlers must take the backup before
// the first constraint run.
constexpr INT kDialog = HF_DLG_DETAIL;
constexpr INT kSetting = 2244, kReflect = 2582, kTable = 2245, kHeader = 2247, kFooter = 2248, kNumber = 2250,
              kNumberEdit = 2251, kPages = 2253, kColor = 2255, kHeaderPos = 2565, kFooterPos = 2567;

// One handle for the module, set by whichever form's init ran last and handed to every
// DoConstraints call.
HWND s_hToolWnd = nullptr;

// Ids for Stamp_ApplyNoPermission, ended by 0. The number edit button 2251 is in neither locked
// list.
const INT kLocked[] = {2243, 2244, 2245, 2246, 2247, 2248, 2249, 2250, 2252, 2253,
                       2254, 2255, 2564, 2565, 2566, 2567, 2582, 1032, 0};
const INT kLockedDist[] = {2246, 2247, 2248, 2249, 2250, 2252, 2253, 2254, 2255, 1032, 0};
const INT kMono[] = {2254, 2255, 0};
// Pairs of id and help number, closed by the pair 0, 0. The first pair is the dialog's own id,
// 185, with 4600, the number kFrame also carries.
const DWORD kHelp[] = {185,  4600, 2243, 4690, 2244, 4610, 2245, 4610, 2246, 4620, 2247, 4630,
                       2283, 4630, 2248, 4640, 2284, 4640, 2249, 4650, 2250, 4650, 2251, 4660,
                       2252, 4670, 2253, 4670, 2254, 4680, 2255, 4680, 2285, 4680, 2564, 4682,
                       2565, 4682, 2566, 4684, 2567, 4684, 2582, 4685, 1032, 9510, 0,    0};
const DWORD kHelpDist[] = {223,  4600, 2246, 4620, 2247, 4630, 2283, 4630, 2248, 4640, 2284,
                           4640, 2249, 4650, 2250, 4650, 2251, 4660, 2252, 4670, 2253, 4670,
                           2254, 4680, 2255, 4680, 2285, 4680, 1032, 9510, 0,    0};

// The distribution-number form has no device setting.
bool DistForm(HWND hDlg) {
    // Decided by the controls present, so the shared handlers need no form argument.
    return !DlgHasItem(hDlg, kSetting);
}

// A combo of the dialog and the field it shows (u8, or i16 for the setting and the colour).
struct Combo {
    INT nCtrlId;
    LPCSTR pszList;
    // Offset and bShort together must match the field in OEMDEV: a byte field marked as short
    // would read and overwrite its neighbour too.
    size_t cbOffset;
    bool bShort;
};
const Combo kCombos[] = {{kSetting, "HFE_SelectDevSetting", offsetof(OEMDEV, nHFE_DevSetting), true},
                         {kPages, "HFE_PagetoPrint", offsetof(OEMDEV, nHFE_PagetoPrint), false},
                         {kColor, "HFE_TextColor", offsetof(OEMDEV, nHFE_TextColor), true},
                         {kHeaderPos, "HFE_HeaderPosition", offsetof(OEMDEV, nHFE_HeaderPos), false},
                         {kFooterPos, "HFE_FooterPosition", offsetof(OEMDEV, nHFE_FooterPos), false}};

// The field is reached by its byte offset, and memcpy reads the short without needing it aligned.
// A short keeps its sign (bytes FF FF give -1), while a byte field gives 0 to 255.
INT Get(const OEMDEV* p, const Combo& c) {
    const BYTE* pb = reinterpret_cast<const BYTE*>(p) + c.cbOffset;
    if (c.bShort) {
        SHORT s = 0;
        memcpy(&s, pb, sizeof(s));
        return s;
    }
    return *pb;
}
// Narrows the id to the field's width without a check: 256 written to a byte field would be stored
// as 0, so the ids of the byte lists have to stay within 0 to 255.
void Set(POEMDEV p, const Combo& c, INT n) {
    BYTE* pb = reinterpret_cast<BYTE*>(p) + c.cbOffset;
    if (c.bShort) {
        const SHORT s = static_cast<SHORT>(n);
        memcpy(pb, &s, sizeof(s));
    } else {
        *pb = static_cast<BYTE>(n);
    }
}

// The rows of a start-up list (of any record size) into a combo, each item carrying its row; the setting
// list as the sheet's printer names its settings.
void FillRows(HWND hDlg, const Combo& c) {
    // Emptied first because OnReflect fills the same combos again; the items would otherwise
    // appear twice.
    DlgResetCombo(hDlg, c.nCtrlId);
    DWORD cb = 0;
    // The setting combo takes the per-printer rows, whose names may come from the device, so its
    // pszList is not used here.
    const BYTE* pb = c.nCtrlId == kSetting
                         ? Hf_GetDevSettingRows(Stamp_DlgSheet(hDlg), &cb)
                         : static_cast<const BYTE*>(GetStartupOptionList(c.pszList, 0, &cb));
    // The step is the size the list reports, not sizeof(OPTLISTITEM), as rows may be longer. A row
    // without key ends the list, and a size of 0 or one too small for an item ends the loop before
    // any row is read.
    for (; pb && cb >= sizeof(OPTLISTITEM) && pb[offsetof(OPTLISTITEM, szKey)] != 0; pb += cb) {
        WCHAR szText[49] = {};
        Stamp_RowText(pb, szText);
        const LRESULT n = DlgAddComboString(hDlg, c.nCtrlId, 0, szText);
        // The index comes from the combo itself, so a refused string (a negative result) gets no
        // data. The item holds the row's address, not a copy, so the row must outlive the combo.
        if (n >= 0)
            DlgSetComboItemData(hDlg, c.nCtrlId, static_cast<INT>(n), reinterpret_cast<LPARAM>(pb));
    }
}

// The text of the dialog's display string of exactly that key; empty when there is none.
LPCWSTR DispString(LPCSTR pszKey) {
    // Never returns null, so callers can pass the result straight to the list view. The text
    // belongs to the display table and is not to be changed or freed.
    const DLGDISPSTR* pTable = GetDispStrTable("Dlg_HeaderFooterEdit", 0);
    for (const DLGDISPSTR* p = pTable; p && p->szKey[0] != 0; p++) {
        INT nFirst = 0;
        memcpy(&nFirst, &p->anCtrlId[0], sizeof(nFirst));
        // A first control id of 0 ends the search as well, even if that row has a key.
        if (nFirst == 0)
            break;
        if (lstrcmpA(p->szKey, pszKey) == 0)
            return p->szText;
    }
    return u"";
}

// Only changes a cell of an existing row, so FillDetail inserts its rows first. LVM_SETITEMTEXTW
// reads the text, which is why the const can be cast away.
void SetCell(HWND hList, INT nRow, INT nColumn, LPCWSTR pszText) {
    LVITEMW item{};
    item.iSubItem = nColumn;
    item.pszText = const_cast<LPWSTR>(pszText);
    SendMessageW(hList, LVM_SETITEMTEXTW, static_cast<WPARAM>(nRow), reinterpret_cast<LPARAM>(&item));
}

// Rebuilds the five rows on every call; bCreate adds the columns as well and is true only from
// OnInit, since a second time would double them. The cells then follow one of four cases: no list
// fetched, an empty list, a setting that is off, or a setting in use.
void FillDetail(HWND hDlg, bool bCreate) {
    HWND hList = GetDlgItem(hDlg, kTable);
    LPCPROPSHEETPAGEW pSheet = Stamp_DlgSheet(hDlg);
    const OEMDEV* p = Stamp_DlgDev(hDlg);
    if (!hList || !p)
        return;
    // Drawing stays off until the end of the function. An early return added in between would
    // leave the list frozen.
    SendMessageW(hList, WM_SETREDRAW, FALSE, 0);
    if (bCreate) {
        RECT rc{};
        GetClientRect(hList, &rc);
        static const LPCSTR kColumns[] = {"HFE_Detail_PrintItem", "HFE_Detail_Header", "HFE_Detail_Footer"};
        for (INT i = 0; i < 3; i++) {
            LVCOLUMNW col{};
            col.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
            col.fmt = LVCFMT_LEFT;
            // Three equal columns: a client width of 300 gives 100 each, and a remainder of one or
            // two pixels stays unused.
            col.cx = (rc.right - rc.left) / 3;
            col.pszText = const_cast<LPWSTR>(DispString(kColumns[i]));
            col.iSubItem = i;
            SendMessageW(hList, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&col));
        }
    }
    SendMessageW(hList, LVM_DELETEALLITEMS, 0, 0);
    // The SetCell calls further down address these rows by number, so the order here and the row
    // numbers there must change together.
    static const LPCSTR kRows[] = {"HFE_Detail_String", "HFE_Detail_DateTime", "HFE_Detail_SerialNum",
                                   "HFE_Detail_JobNum", "HFE_Detail_UserName"};
    for (INT r = 0; r < 5; r++) {
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = r;
        item.pszText = const_cast<LPWSTR>(DispString(kRows[r]));
        SendMessageW(hList, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    // Fills the header and footer columns of every row; column 0 keeps the item names.
    auto all = [&](LPCWSTR psz) {
        for (INT r = 0; r < 5; r++)
            for (INT c = 1; c <= 2; c++)
                SetCell(hList, r, c, psz);
    };
    if (!Hf_IsDeviceListUsed(pSheet)) {
        all(DispString("HFE_Detail_Unknown"));
    } else if (Hf_IsDeviceListEmpty(pSheet)) {
        all(u"");
    } else {
        // The entry of the first setting row with the document's setting id (entry 0 without one).
        INT nEntry = 0;
        DWORD cb = 0;
        const BYTE* pb = Hf_GetDevSettingRows(pSheet, &cb);
        // Row i belongs to entry i, because Hf_ConvertDeviceList writes the name of entry i into
        // row i. The match is on the row's id, not its position: an id found in the third row
        // gives i = 2 and so entry 2. The bound on i keeps the index inside the table when the
        // list has more rows than the table has entries.
        for (INT i = 0; pb && cb >= sizeof(OPTLISTITEM) && pb[offsetof(OPTLISTITEM, szKey)] != 0 &&
                        i < static_cast<INT>(HFDEV_ENTRIES);
             i++, pb += cb) {
            if (Stamp_RowId(pb) == p->nHFE_DevSetting) {
                nEntry = i;
                break;
            }
        }
        const HFDEVENTRY& e = Hf_GetDeviceTable(pSheet)[nEntry];
        // An entry that is off has been cleared by the conversion, so all ten cells say OFF
        // instead of showing blank texts.
        if (!e.bOn) {
            all(DispString("HFE_Detail_OFF"));
        } else {
            LPCWSTR pszOn = DispString("HFE_Detail_ON"), pszOff = DispString("HFE_Detail_OFF");
            SetCell(hList, 0, 1, e.szHeader);
            SetCell(hList, 0, 2, e.szFooter);
            WCHAR szDate[64] = {};
            DATETIMEFORMAT f{};
            f.wDateFormat = e.wDateFormat;
            // Format 0 means no time: the time is switched off and the format id is set to 1 just
            // to have a value. So 2 gives on with 2, and 0 gives off with 1.
            f.bTimeFormat = e.wTimeFormat != 0;
            f.wTimeFormat = e.wTimeFormat != 0 ? e.wTimeFormat : 1;
            // Built once, as header and footer share the entry's formats; a side whose date switch
            // is on shows this text instead of ON.
            Stamp_BuildDateTimeText(&f, szDate, 64);
            const BYTE* sides[2] = {e.abHeader, e.abFooter};
            // Side 0 goes to column 1 (header), side 1 to column 2 (footer).
            for (INT s = 0; s < 2; s++) {
                // The switches: user name, date and time, serial number, job number.
                SetCell(hList, 1, s + 1, sides[s][1] ? szDate : pszOff);
                SetCell(hList, 2, s + 1, sides[s][2] ? pszOn : pszOff);
                SetCell(hList, 3, s + 1, sides[s][3] ? pszOn : pszOff);
                // The user name is switch 0 but the last row, so switch and row numbers differ
                // here only.
                SetCell(hList, 4, s + 1, sides[s][0] ? pszOn : pszOff);
            }
        }
    }
    SendMessageW(hList, WM_SETREDRAW, TRUE, 0);
}

// Reads the document again each time, so it can simply be called after anything that may have
// changed the number or its digits.
void ShowNumber(HWND hDlg) {
    const OEMDEV* p = Stamp_DlgDev(hDlg);
    if (!p)
        return;
    WCHAR sz[STAMP_SHARENUMBER_CHARS] = {};
    Cp_FormatShareNumber(p->bHFE_Digit, sz, STAMP_SHARENUMBER_CHARS, p->dwHFE_StartNumber);
    SetDlgItemTextW(hDlg, kNumber, sz);
}

// Copies the document's fields to the controls. bFill also rebuilds the combo lists, needed at the
// start and after a fetch has renamed the setting rows; OnDefault changes only values and leaves
// the lists.
void ShowAll(HWND hDlg, bool bFill) {
    const OEMDEV* p = Stamp_DlgDev(hDlg);
    if (!p)
        return;
    for (const Combo& c : kCombos) {
        // The distribution form lacks some of these combos.
        if (!DlgHasItem(hDlg, c.nCtrlId))
            continue;
        // Filling has to come before selecting, because emptying a combo drops its selection.
        if (bFill)
            FillRows(hDlg, c);
        Stamp_SelectById(hDlg, c.nCtrlId, Get(p, c));
    }
    DlgSetCheck(hDlg, kHeader, p->bHFE_PrintHeader ? BST_CHECKED : BST_UNCHECKED);
    DlgSetCheck(hDlg, kFooter, p->bHFE_PrintFooter ? BST_CHECKED : BST_UNCHECKED);
    ShowNumber(hDlg);
}

// Called after each DoConstraints round, so the permission and mono locks are applied last.
void UpdateControls(HWND hDlg) {
    LPCPROPSHEETPAGEW pSheet = Stamp_DlgSheet(hDlg);
    Stamp_ApplyNoPermission(hDlg, pSheet, DistForm(hDlg) ? kLockedDist : kLocked);
    if (Stamp_IsMonoPrinter(pSheet))
        Stamp_EnableItems(hDlg, kMono, FALSE);
}

void OnInit(HWND hDlg, LPARAM lParam) {
    LPCPROPSHEETPAGEW pSheet = Dlg_InitTexts(hDlg, kDialog, "Dlg_HeaderFooterEdit", lParam);
    StoreStopIconRectExp(hDlg);
    s_hToolWnd = CreateToolWnd(hDlg);
    ShowAll(hDlg, true);
    FillDetail(hDlg, true);
    // Taken before the constraints run, so that Cancel also undoes what they change. The steps
    // above only read the document.
    UiBackupDlgDevmode(pSheet);
    // The 0 in fourth place stands where OnChange passes the id of the changed control: no single
    // control caused this run.
    DoConstraints(0, hDlg, s_hToolWnd, 0, -1, 0);
    UpdateControls(hDlg);
    const CMNDCFEATURE& f = GetCmnDcData()->Feature;
    // The position controls are hidden, not removed. OnOk still reads their combos, so ShowAll has
    // filled and selected them like the others.
    if (!f.fgHeaderPosition) {
        for (INT n : {2564, 2565, 2571})
            DlgShowItem(hDlg, n, FALSE);
    }
    if (!f.fgFooterPosition) {
        for (INT n : {2566, 2567, 2572})
            DlgShowItem(hDlg, n, FALSE);
    }
    // A device API version of 0 takes away the button that fetches the printer's list.
    if (VXLK_GetDeviceApiVersion(pSheet) == 0)
        DlgShowItem(hDlg, kReflect, FALSE);
}

// Keeps the order of OnInit, with the backup before the constraints, but has no detail table to
// fill and hides nothing.
void OnInitDist(HWND hDlg, LPARAM lParam) {
    LPCPROPSHEETPAGEW pSheet = Dlg_InitTexts(hDlg, HF_DLG_DISTNUMBER, "Dlg_HeaderFooterEdit", lParam);
    StoreStopIconRectExp(hDlg);
    s_hToolWnd = CreateToolWnd(hDlg);
    ShowAll(hDlg, true);
    UiBackupDlgDevmode(pSheet);
    DoConstraints(0, hDlg, s_hToolWnd, 0, -1, 0);
    UpdateControls(hDlg);
    // The model's header/footer text colour is always offered: no description key withdraws it.
}

// Stores the new value first, because the constraints are checked against the document, then takes
// it back if they refuse it.
void OnChange(HWND hDlg, INT nCtrlId) {
    POEMDEV p = Stamp_DlgDev(hDlg);
    if (!p)
        return;
    if (nCtrlId == kHeader || nCtrlId == kFooter) {
        BYTE* pb = nCtrlId == kHeader ? &p->bHFE_PrintHeader : &p->bHFE_PrintFooter;
        // Needed for the way back: after the write below, the document no longer holds the old
        // value.
        const BYTE kept = *pb;
        *pb = DlgGetCheck(hDlg, nCtrlId) == BST_CHECKED ? 1 : 0;
        const INT r = DoConstraints(0, hDlg, s_hToolWnd, static_cast<WORD>(nCtrlId), -1, 0);
        // On 100 or 101 both field and control return. A box going from 0 to 1 with result 100
        // ends as 0 and unchecked.
        if (r == 100 || r == 101) {
            *pb = kept;
            DlgSetCheck(hDlg, nCtrlId, kept ? BST_CHECKED : BST_UNCHECKED);
        }
    } else {
        for (const Combo& c : kCombos) {
            if (c.nCtrlId != nCtrlId)
                continue;
            const INT kept = Get(p, c);
            INT nId = 0;
            // Without a selection the field keeps its value, but the constraints still run.
            if (Stamp_GetSelectedId(hDlg, nCtrlId, &nId))
                Set(p, c, nId);
            const INT r = DoConstraints(0, hDlg, s_hToolWnd, static_cast<WORD>(nCtrlId), -1, 0);
            if (r == 100 || r == 101) {
                Set(p, c, kept);
                Stamp_SelectById(hDlg, nCtrlId, kept);
            }
            // Comes after a possible return to the old setting, so the table shows the one that
            // stands.
            if (nCtrlId == kSetting)
                FillDetail(hDlg, false);
        }
    }
    UpdateControls(hDlg);
}

// Stores every control once more, without running the constraints, which OnChange has done per
// change. Without a document it just closes.
INT_PTR OnOk(HWND hDlg) {
    POEMDEV p = Stamp_DlgDev(hDlg);
    if (p) {
        const bool bDist = DistForm(hDlg);
        for (INT nCtrlId : {kSetting, kHeader, kFooter, kPages, kColor, kHeaderPos, kFooterPos}) {
            // These combos are not on the distribution form; asking them for a selection could
            // keep that form from closing.
            if (bDist && (nCtrlId == kSetting || nCtrlId == kHeaderPos || nCtrlId == kFooterPos))
                continue;
            if (nCtrlId == kHeader || nCtrlId == kFooter) {
                (nCtrlId == kHeader ? p->bHFE_PrintHeader : p->bHFE_PrintFooter) =
                    DlgGetCheck(hDlg, nCtrlId) == BST_CHECKED ? 1 : 0;
                continue;
            }
            INT nId = 0;
            // A combo without selection keeps the dialog open and gets the focus. Fields earlier
            // in the list are already stored by then; Cancel still restores them from the backup.
            if (!Stamp_GetSelectedId(hDlg, nCtrlId, &nId)) {
                DlgSetFocusItem(hDlg, nCtrlId);
                SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, 1);
                return TRUE;
            }
            for (const Combo& c : kCombos) {
                if (c.nCtrlId == nCtrlId)
                    Set(p, c, nId);
            }
        }
    }
    EndDialog(hDlg, 1);
    return TRUE;
}

// Used by both forms, so Default on the distribution form also resets the setting and the
// positions, which that form does not show.
const DEVFIELD kDefaults[] = {
    STAMP_DEVFIELD(nHFE_DevSetting),   STAMP_DEVFIELD(bHFE_PrintHeader), STAMP_DEVFIELD(bHFE_PrintFooter),
    STAMP_DEVFIELD(dwHFE_StartNumber), STAMP_DEVFIELD(bHFE_Digit),       STAMP_DEVFIELD(nHFE_PagetoPrint),
    STAMP_DEVFIELD(nHFE_TextColor),    STAMP_DEVFIELD(nHFE_HeaderPos),   STAMP_DEVFIELD(nHFE_FooterPos)};
// Takes no new backup, so Cancel after Default still returns to the values the dialog opened with.
// If the restore fails, controls and constraints are left alone.
void OnDefault(HWND hDlg) {
    DlgEnsureFocus(hDlg, 1032);
    if (!Stamp_RestoreDefaultFields(Stamp_DlgSheet(hDlg), Stamp_DlgDev(hDlg), kDefaults,
                                    ARRAYSIZE(kDefaults)))
        return;
    ShowAll(hDlg, false);
    FillDetail(hDlg, false);
    DoConstraints(0, hDlg, s_hToolWnd, 0, -1, 0);
    UpdateControls(hDlg);
}

void OnNumberEdit(HWND hDlg) {
    LPCPROPSHEETPAGEW pSheet = Stamp_DlgSheet(hDlg);
    // The target mark has to be in the sheet's work area before the number dialog opens.
    if (PSHEETWORK pWork = pSheet ? UiGetSheetWork(pSheet) : nullptr)
        SheetWork_Write<BYTE>(pWork, SHEETWORK_STARTNUMTARGET, 2);
    // Only a result of 1 refreshes the shown number.
    if (DlgBox_DistributionNumEdit(hDlg, pSheet) == 1)
        ShowNumber(hDlg);
}

// A failed fetch leaves the dialog as it is; the messages come from the fetch, called with TRUE.
void OnReflect(HWND hDlg) {
    LPCPROPSHEETPAGEW pSheet = Stamp_DlgSheet(hDlg);
    GetPrinterHostCtx(nullptr, pSheet);
    if (!Wo_GetDeviceHeaderFooterList(hDlg, pSheet, TRUE))
        return;
    // The combo holds copies of the row texts, so renamed rows show only after a refill. The
    // selection is set again from the document and so survives it.
    ShowAll(hDlg, true);
    FillDetail(hDlg, false);
}

// The two frames differ in help table and init handler; OK and Default are shared.
const STAMPDLGFRAME kFrame = {kHelp, 4600, OnInit, OnOk, nullptr, OnDefault};
const STAMPDLGFRAME kFrameDist = {kHelpDist, 4600, OnInitDist, OnOk, nullptr, OnDefault};

// What both forms answer alike after their hook and frame.
INT_PTR Messages(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    // Windows sends this for fixed-height owner-drawn combos before WM_INITDIALOG, so it must not
    // rely on anything the init handlers set up.
    case WM_MEASUREITEM: {
        MEASUREITEMSTRUCT* pm = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (pm && pm->CtlType == ODT_COMBOBOX) {
            pm->itemHeight = 16;
            return TRUE;
        }
        return FALSE;
    }
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT* pd = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (!pd)
            return FALSE;
        switch (pd->CtlID) {
        case kSetting:
            Dlg_DrawIconComboItem(hDlg, pd);
            return TRUE;
        case kColor:
            Stamp_DrawColorListItem(pd, 0);
            return TRUE;
        case kPages:
        case kHeaderPos:
        case kFooterPos:
            Stamp_DrawIconComboItem(hDlg, pd);
            return TRUE;
        // Information icons beside the controls; 2571 and 2572 are the ones OnInit hides together
        // with the position combos.
        case 2283:
        case 2284:
        case 2285:
        case 2571:
        case 2572:
            ReqDrawStopInfoIconExp(hDlg, static_cast<INT>(pd->CtlID), pd);
            return TRUE;
        default:
            return Dlg_DrawHintItem(hDlg, wParam, pd);
        }
    }
    case WM_COMMAND:
        // Compares the whole wParam, not just the id. A button click has notification code 0, so
        // wParam equals the bare id, 2247 for the header box, and other notifications of the box
        // do not match.
        switch (wParam) {
        case kHeader:
        case kFooter:
            OnChange(hDlg, static_cast<INT>(wParam));
            return TRUE;
        case kNumberEdit:
            OnNumberEdit(hDlg);
            return TRUE;
        case kReflect:
            if (!DistForm(hDlg))
                OnReflect(hDlg);
            return TRUE;
        default:
            for (const Combo& c : kCombos) {
                // Here the code is in the high word: CBN_SELENDOK is 9, so the setting combo gives
                // 9 * 65536 + 2244 = 592068. Selections made by the program do not send it, so
                // ShowAll does not set off OnChange.
                if (wParam == MAKEWPARAM(c.nCtrlId, CBN_SELENDOK)) {
                    OnChange(hDlg, c.nCtrlId);
                    return TRUE;
                }
            }
            return FALSE;
        }
    default:
        return FALSE;
    }
}

} // namespace

BOOL Wo_GetDeviceHeaderFooterList(HWND hWnd, LPCPROPSHEETPAGEW pSheet, BOOL bMessages) {
    PSHEETWORK pWork = pSheet ? UiGetSheetWork(pSheet) : nullptr;
    // Checked before the printer is asked: the sheet must have a buffer for a full list of 20,004
    // bytes.
    if (!pWork || !SheetWork_Read<const BYTE*>(pWork, SHEETWORK_HEADERFOOTER) ||
        SheetWork_Read<DWORD>(pWork, SHEETWORK_HEADERFOOTER_SIZE) < HFDEV_LIST_SIZE)
        return FALSE;
    // Failure returns before the flag is touched, so the converted table of an earlier fetch stays
    // in use.
    if (!(bMessages ? VXLK_GetHeaderFooterListMsg(hWnd, pSheet) : VXLK_GetHeaderFooterList(hWnd, pSheet)))
        return FALSE;
    // Must come before Hf_LoadDeviceList, which does nothing while this flag is 0.
    SheetWork_SetInt(pWork, SHEETWORK_HF_DEVICE, 1);
    Hf_LoadDeviceList(hWnd, pSheet);
    return TRUE;
}

// Tests the same template call that DlgBox_HeaderFooterEdit opens, so template and procedure
// match; any template other than 223 gets the full form.
DLGPROC Hf_HeaderFooterEditProc(void) {
    return DlgBox_HeaderFooterEditTemplate() == HF_DLG_DISTNUMBER ? Hf_DetailDistNumDlgProc
                                                                  : Hf_DetailDlgProc;
}

INT_PTR DlgBox_HeaderFooterEdit(HWND hParent, LPCPROPSHEETPAGEW pSheet) {
    return MyDialogBox(GetDlgResInst(), hParent, DlgBox_HeaderFooterEditTemplate(), Hf_HeaderFooterEditProc(),
                       reinterpret_cast<LPARAM>(pSheet));
}

// The order matters: a message the hook takes never reaches the frame, and one the frame takes
// never reaches Messages. Whichever takes it supplies the result in nTaken.
INT_PTR CALLBACK Hf_DetailDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    INT_PTR nTaken = 0;
    if (Dlg_RunHook(kDialog, hDlg, uMsg, wParam, lParam, &nTaken) ||
        Stamp_RunDlgFrame(kFrame, hDlg, uMsg, wParam, lParam, &nTaken))
        return nTaken;
    return Messages(hDlg, uMsg, wParam, lParam);
}

// Same chain for template 223, with that form's hook id and frame.
INT_PTR CALLBACK Hf_DetailDistNumDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    INT_PTR nTaken = 0;
    if (Dlg_RunHook(HF_DLG_DISTNUMBER, hDlg, uMsg, wParam, lParam, &nTaken) ||
        Stamp_RunDlgFrame(kFrameDist, hDlg, uMsg, wParam, lParam, &nTaken))
        return nTaken;
    return Messages(hDlg, uMsg, wParam, lParam);
}
