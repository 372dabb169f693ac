// Constraint engine: the stop icons and tips of the conditions the rule table cannot express (the sheet
// kind, the host and connection, the description's switches), row by row in the icon table's order.
#include <windows.h>

#include "../presets/easyset.h"
#include "../framework/uidlgctl.h"
#include "../framework/uifolder.h"
#include "../framework/uiformat.h"
#include "../framework/uisheet.h"
#include "../framework/uistopicons.h"
#include "../framework/uitext.h"
#include "../startup/uniglobals.h"
#include "cstbuiltin.h"
#include "cstentry.h"
#include "csteval.h"
#include "cstitems.h"
#include "cstneighbours.h"

// Decides which stop icons are shown and what their tips say, for conditions tested in code.
// Cst_ApplyBuiltinRules gathers the facts about host, connection, features and settings once, then
// walks the icon rows and lets ApplyRow pick the test by control id. A Tip object writes the
// outcome straight into the row, adding to text already there. The row for transparency
// interleaving also leaves an answer in file-wide state, which Cst_GetOhpInterleaveAllowed returns
// afterwards.
#define CST_FORMATTED_TIP_CHARS (MSGSTR_CHARS + 2 * MAX_PATH)

namespace {

// One row's tip, written from the locked tip table.
class Tip {
public:
    // Keeps a reference to the caller's row and a pointer into the locked table, so both must
    // outlive the object and the table must stay locked meanwhile.
    Tip(LPCWSTR pTable, STOPICONINFO& row) : m_pTable(pTable), m_row(row) {}
    // A missing table or a number out of range gives an empty string, never null, so callers can
    // measure and append the result without a check.
    LPCWSTR Entry(UINT n) const {
        return m_pTable != NULL && n < MSGSTR_ENTRIES ? GetMsgStrEntry(m_pTable, n) : u"";
    }
    BOOL HasEntry(UINT n) const { return Entry(n)[0] != 0; }
    INT Length(UINT n) const { return lstrlenW(Entry(n)); }
    BOOL HasText() const { return m_row.szText[0] != 0; }
    BOOL Shown() const { return m_row.dwShow != 0; }
    void Hide() { m_row.dwShow = 0; }
    void Text(LPCWSTR psz) { UiAppendLine(m_row.szText, UI_STOPICON_TEXT_CHARS, psz); }
    // Entry n as a format: only the conversions given are filled, the rest of the text stays as it is
    // (the entry is description data, never a format of its own). The buffer holds the entry with the
    // longest arguments these tips take (two folder paths or names); the row's text is cut at its end.
    void Formatted(UINT n, const UIFMTARG* pArgs, INT cArgs) {
        WCHAR sz[CST_FORMATTED_TIP_CHARS] = {};
        UiFormatText(sz, CST_FORMATTED_TIP_CHARS, Entry(n), pArgs, cArgs);
        Text(sz);
    }
    // The texts come from fields of a fixed size that settings files fill: each is read within its field
    // (cchFirst, cchSecond characters), ended or not.
    void FormattedText(UINT n, LPCWSTR pszFirst, INT cchFirst, LPCWSTR pszSecond = NULL, INT cchSecond = 0) {
        // The zeroed buffers give an empty string for a null source. The arguments point into
        // these two locals, which works because Formatted finishes with them before the function
        // returns.
        WCHAR szFirst[MAX_PATH + 1] = {}, szSecond[MAX_PATH + 1] = {};
        Bounded(szFirst, pszFirst, cchFirst);
        Bounded(szSecond, pszSecond, cchSecond);
        const UIFMTARG a[2] = {{UIFMT_TEXT, 0, szFirst}, {UIFMT_TEXT, 0, szSecond}};
        Formatted(n, a, pszSecond != NULL ? 2 : 1);
    }
    void Show() { m_row.dwShow = 1; }
    void Line(UINT n) { UiAppendLine(m_row.szText, UI_STOPICON_TEXT_CHARS, Entry(n)); }
    // Header n (1, 2, 3, 6-9) at most once per row and run: its two-character line-break escape gives way
    // to the next line's CR LF unless it is kept whole. After a blank line when bBlankFirst.
    void Header(UINT n, BOOL bBlankFirst = FALSE, BOOL bKeepWhole = FALSE) {
        // Header n uses bit n - 1, so header 1 is bit 0x1 and header 9 is bit 0x100. The bits live
        // in the row and are not cleared here, so a row starting a new run needs them reset
        // beforehand.
        const DWORD dwBit = 1u << (n - 1);
        if ((m_row.dwFlags & dwBit) != 0)
            return;
        if (bBlankFirst && m_row.szText[0] != 0)
            UiAppendLine(m_row.szText, UI_STOPICON_TEXT_CHARS, u"");
        Line(n);
        // The length is that of the whole row text, not of the header entry: at 40 characters the
        // end moves to 38. Text shorter than two characters becomes empty.
        INT nLen = lstrlenW(m_row.szText);
        if (!bKeepWhole)
            m_row.szText[nLen >= 2 ? nLen - 2 : 0] = 0;
        m_row.dwFlags |= dwBit;
    }

private:
    // lstrcpynW counts the terminator, hence the + 1: a field of 64 characters passes 65 and
    // yields up to 64 characters. The cap at MAX_PATH keeps the copy inside szOut.
    static void Bounded(WCHAR (&szOut)[MAX_PATH + 1], LPCWSTR psz, INT cch) {
        if (psz != NULL)
            lstrcpynW(szOut, psz, (cch < MAX_PATH ? cch : MAX_PATH) + 1);
    }
    LPCWSTR m_pTable;
    STOPICONINFO& m_row;
};

// Taken from the declared fields, so the limits given to FormattedText follow a change of the
// field sizes.
const INT kFolderChars = (INT)(sizeof(DEVOPTION::szSharedFolder) / sizeof(WCHAR));
const INT kNameChars = (INT)(sizeof(OPTLISTITEM::szText) / sizeof(WCHAR));

BOOL DuplexBooklet(const OEMDEV* o) {
    return o->nDuplex == 3 || o->nDuplex == 4;
}

// Everything one row's conditions read.
struct Facts {
    // Filled by position in Cst_ApplyBuiltinRules, so a member added or moved here needs the same
    // change in that initializer. dc is never null there, because an all-zero description takes
    // the place of a missing one; d can be null.
    const CMNDCDATA* dc;
    const CMNDCFEATURE& f;
    const CSTCONTEXT& c;
    OEMDEV* o; // null on a printer sheet: only the rows of ReadsNoDocumentSettings run
    const DEVOPTION* d;
    HWND hDlg;
    BOOL bCore, bVista, bConn, bAdmin, bMono, bSplWow, bHost, bExcel, bEmfDev;
    CSTNEIGHBOURS& n;
    // Calls out to the sheet each time. The rows that use it test it last, so the call is made
    // only when the cheaper conditions hold.
    BOOL ExcelJobCtrl() const { return n.pfnExcelJobCtrl(c.pSheet) != 0; }
    BOOL Color1() const { return o->nColorMode == 1; }
};

// Keeps the answer of the last run that evaluated row 1154 with the feature present; other runs
// leave it as it was.
DWORD s_dwOhpInterleaveAllowed = 0;
// A remembered row is good for one generation of the item table. OhpInterleave searches again when
// the generation differs or no row was found.
INT s_nOhpRow = -1;
DWORD s_dwOhpRowGeneration = 0;

// The list-box entry at index i (or the selection when i is negative): its item data, null when the list,
// the selection or the entry is missing.
LPCVOID ListEntry(HWND hDlg, INT nId, INT i = -1) {
    HWND h = GetDlgItem(hDlg, nId);
    if (h == NULL)
        return NULL;
    // With no selection LB_GETCURSEL returns LB_ERR, which is -1, so the range check below also
    // covers that case.
    if (i < 0)
        i = (INT)SendMessageW(h, LB_GETCURSEL, 0, 0);
    if (i < 0 || i >= (INT)SendMessageW(h, LB_GETCOUNT, 0, 0))
        return NULL;
    LRESULT r = SendMessageW(h, LB_GETITEMDATA, (WPARAM)i, 0);
    return r == LB_ERR ? NULL : (LPCVOID)r;
}

// An entry of the Edit dialog's preset list: its record begins with the dialog's copy of the preset, whose
// per-user flag and fixed flag the entry gives.
bool PresetEntry(HWND hDlg, INT i, CSTPRESETENTRY* pOut) {
    LPCVOID pRecord = ListEntry(hDlg, 1907, i);
    // The item data points at a record whose first bytes are a pointer to the preset, not the
    // preset itself; that pointer is copied out and checked before use.
    const EASYSETITEM* pItem = NULL;
    if (pRecord != NULL)
        memcpy(&pItem, pRecord, sizeof(pItem));
    if (pItem == NULL)
        return false;
    // Just two members are filled from the preset. The rest stay zero and carry no information.
    memset(pOut, 0, sizeof(*pOut));
    pOut->bPerUser = pItem->bPerUser;
    pOut->awHeader[0] = pItem->Header.wFixed;
    return true;
}

void CountPresets(HWND hDlg, INT* pnPublic, INT* pnPerUser) {
    *pnPublic = *pnPerUser = 0;
    HWND h = GetDlgItem(hDlg, 1907);
    const INT n = h != NULL ? (INT)SendMessageW(h, LB_GETCOUNT, 0, 0) : 0;
    // Entries without a readable preset count on neither side, so the two sums can be smaller than
    // the list's length. A missing list gives 0 and 0.
    for (INT i = 0; i < n; i++) {
        CSTPRESETENTRY e;
        if (PresetEntry(hDlg, i, &e))
            (e.bPerUser != 0 ? *pnPerUser : *pnPublic) += 1;
    }
}

void OhpInterleave(Tip& t, const Facts& x) {
    if (!x.f.fgOHP_Interleave)
        return;
    HGLOBAL hTable = Cst_GetEvalItemTable();
    if (s_dwOhpRowGeneration != Cst_GetItemTableGeneration() || s_nOhpRow < 0) {
        s_nOhpRow = Cst_FindItemRow(hTable, 1214);
        s_dwOhpRowGeneration = Cst_GetItemTableGeneration();
    }
    const PCSTITEM pRows = (PCSTITEM)hTable;
    // A missing table or row counts as allowed; otherwise interleaving is allowed only while the
    // item's control state is 0.
    const BOOL bFree = pRows == NULL || s_nOhpRow < 0 || s_nOhpRow >= Cst_GetItemCount(hTable) ||
                       pRows[s_nOhpRow].dwCtrlState == 0;
    s_dwOhpInterleaveAllowed = bFree ? 1 : 0;
    // Leaves after the table's answer has been stored, so on such a sheet the media and copies are
    // not looked at.
    if (x.bCore && !x.f.fgOHPPrint)
        return;
    const INT nMedia = GetTrayMediaType(x.dc, 0x7FFF, x.o);
    BOOL bFound = FALSE;
    // Key and id must both match: the entry has to be "OHP" or "OHP2" and also be the media type
    // of the current tray. An empty key ends the list.
    for (const CMNDCCMDOPTION* m = x.dc->pMediaType; m != NULL && m->head.szKey[0] != 0 && !bFound; m++)
        bFound = (lstrcmpiA(m->head.szKey, "OHP") == 0 || lstrcmpiA(m->head.szKey, "OHP2") == 0) &&
                 m->head.nId == nMedia;
    // Three uncollated copies on a transparency give the tip and withdraw the permission stored
    // above; one copy, or collated copies, does not.
    if (bFound && x.o->bCollate == 0 && x.o->nCopies > 1) {
        s_dwOhpInterleaveAllowed = 0;
        t.Show();
        t.Line(132);
        // Transparencies with uncollated copies cannot be interleaved: the setting follows the other
        // settings here, as the Cover Page's own list fill does, and the sheet is not marked changed, so an
        // evaluation by itself never asks the user to apply.
        x.o->bOHP = 0;
    }
}

void Overlay(Tip& t, const Facts& x) {
    const CMNDCFEATURE& f = x.f;
    if (x.bConn && x.bCore) {
        if (f.fgEMFSpool && x.bEmfDev && x.bSplWow && t.HasEntry(304)) {
            t.Show();
            t.Header(1);
            t.Line(304);
        }
        if (x.bVista) {
            // The two arrays run in step: a watermark goes with tip 312, a separator page with 314
            // and copy protection of type 256 with 332. The header appears once, however many of
            // them apply.
            const BOOL aOn[3] = {x.o->bWmk != 0, x.o->CoverPrinter.bSeparator != 0,
                                 x.o->bCopyProtect != 0 && f.nCopyProtect == 256};
            const UINT aTip[3] = {312, 314, 332};
            for (INT k = 0; k < 3; k++)
                if (aOn[k] && t.HasEntry(aTip[k])) {
                    t.Show();
                    t.Header(1);
                    t.Line(aTip[k]);
                }
        }
        // A blank line parts the connection tips from the ones below; without earlier text none is
        // added.
        if (t.HasText())
            t.Text(u"");
    }
    if (!f.fgBookletPrint && !x.bMono && x.Color1()) {
        t.Show();
        t.Line(155);
    }
    const BOOL bNoForms = !x.n.pfnHasOverlayForms(x.c.pSheet, f.nOverlay_DlgType);
    // These tests add up. With booklet support, colour mode 1 and no overlay forms, tips 156 and
    // 158 both appear. With forms and a booklet duplex mode only 157 does, because a lack of forms
    // comes before the booklet test.
    if (!x.bMono && f.fgBookletPrint && x.Color1() && (!DuplexBooklet(x.o) || !bNoForms)) {
        t.Show();
        t.Line(156);
    }
    if (bNoForms) {
        t.Show();
        t.Line(158);
    } else if (f.fgBookletPrint && DuplexBooklet(x.o)) {
        t.Show();
        t.Line(157);
    }
}

void OverlaySwitch(Tip& t, const Facts& x) {
    const CMNDCFEATURE& f = x.f;
    // The icon is shown as soon as the read bit is missing, even when the table has no text for
    // it. Whether the rest applies is decided separately below.
    if (f.fgOverlay_Shared && x.d != NULL && x.d->nOverlayShared != 0 &&
        (x.d->nSharedFolderAccess & UI_FOLDER_ACCESS_READ) == 0) {
        t.Show();
        if (t.HasEntry(336))
            t.FormattedText(336, x.d->szSharedFolder, kFolderChars);
    }
    if (f.nOverlay_DlgType != 2 || x.o->nOverlay_Switch_op != 2)
        return;
    const BOOL bNoForms = !x.n.pfnHasOverlayForms(x.c.pSheet, 2);
    if (!f.fgBookletPrint && !x.bMono && x.Color1()) {
        t.Show();
        t.Line(155);
    }
    if (bNoForms) {
        t.Show();
        t.Line(323);
    }
}

void Watermark(Tip& t, const Facts& x) {
    // The words the pages record when the current watermark does not fit the resolution.
    const INT nResolution = x.dc->nCstMsgValue1, nNeeded = x.dc->nCstMsgValue2;
    // Both numbers must be positive for the resolution case to count. It then ends the function
    // even when entry 164 is empty, so the tips below never mix with it.
    if (nResolution > 0 && nNeeded > 0) {
        if (t.HasEntry(164)) {
            t.Show();
            const UIFMTARG a[2] = {{UIFMT_NUMBER, nResolution, NULL}, {UIFMT_NUMBER, nNeeded, NULL}};
            t.Formatted(164, a, 2);
        }
        return;
    }
    // At most one of tips 152, 153 and 154 is chosen. On a sheet that is not the core sheet, the
    // booklet duplex mode is tested before the colour mode.
    if (!x.f.fgBookletPrint) {
        if (!x.bMono && x.Color1()) {
            t.Show();
            t.Line(152);
        }
    } else if (!x.bCore && DuplexBooklet(x.o)) {
        t.Show();
        t.Line(154);
    } else if (!x.bMono && x.Color1()) {
        t.Show();
        t.Line(153);
    }
}

void EmfSpool(Tip& t, const Facts& x) {
    const CMNDCFEATURE& f = x.f;
    if (!f.fgEMFSpool || !x.bCore)
        return;
    // Adds up the texts that would be listed, so a header is not shown with nothing beneath it
    // when the features are off or their entries are empty.
    const INT nLength = (f.fgUserAuthentication ? t.Length(316) + t.Length(317) + t.Length(318) : 0) +
                        (f.fgAccountTrackSetting ? t.Length(319) : 0);
    auto lines = [&](UINT nHeader) {
        t.Show();
        t.Header(nHeader);
        for (UINT n : {316u, 317u, 318u})
            if (f.fgUserAuthentication && t.HasEntry(n))
                t.Line(n);
        if (f.fgAccountTrackSetting && t.HasEntry(319))
            t.Line(319);
    };
    // Header 6 is for a connection before Vista and header 7 for no connection, so one row never
    // gets both. A connection on Vista or later gets neither.
    if (!x.bVista && x.bConn && nLength > 0)
        lines(6);
    if (!x.bConn && nLength > 0)
        lines(7);
    if (x.bConn && !x.bVista && t.HasEntry(329)) {
        t.Show();
        t.Header(9, TRUE);
        t.Line(329);
    }
}

void Presets(Tip& t, DWORD dwIcon, const Facts& x) {
    // This icon takes its counts from the sheet, not from the dialog's list box. The order of the
    // tests matters: a user who cannot administer gets tip 20 whatever the counts, and 30 public
    // presets come before 20 per-user ones.
    if (dwIcon == 1995) {
        INT nPublic = 0, nPerUser = 0;
        x.n.pfnPresetCounts(x.c.pSheet, &nPublic, &nPerUser);
        UINT nTip = !x.bAdmin ? 20 : nPublic >= 30 ? 22 : nPerUser >= 20 ? 21 : 0;
        if (nTip != 0) {
            t.Show();
            t.Line(nTip);
        }
        return;
    }
    const INT nSelected = x.n.pfnEditPresetIndex(x.hDlg);
    if (nSelected < 0)
        return;
    INT nPublic = 0, nPerUser = 0;
    CountPresets(x.hDlg, &nPublic, &nPerUser);
    // Needs a selected preset but does not ask which kind it is; only the number of per-user
    // presets counts.
    if (dwIcon == 1929) {
        if (nPerUser >= 20) {
            t.Show();
            t.Line(4);
        }
        return;
    }
    CSTPRESETENTRY entry;
    if (!PresetEntry(x.hDlg, nSelected, &entry))
        return;
    const CSTPRESETENTRY* e = &entry;
    UINT nTip = 0;
    // For an administrator the limit of the opposite side counts. A public preset that is not
    // fixed gets tip 21 once there are 20 per-user ones, and a per-user preset gets tip 22 once
    // there are 30 public ones.
    if (!x.bAdmin)
        nTip = e->bPerUser != 0 ? 20 : 0;
    else if (e->bPerUser == 0 && e->awHeader[0] == 0 && nPerUser >= 20)
        nTip = 21;
    else if (e->bPerUser != 0 && nPublic >= 30)
        nTip = 22;
    if (nTip != 0) {
        t.Show();
        t.Line(nTip);
    }
}

void Watermarks(Tip& t, DWORD dwIcon, const Facts& x) {
    const INT nMode = x.n.pfnWatermarkSharingMode(x.c.pSheet);
    // The selected entry of the list, or null without a selection; each use below has to check it.
    const CSTWMLISTENTRY* e = (const CSTWMLISTENTRY*)ListEntry(x.hDlg, 1681);
    UINT nTip = 0;
    switch (dwIcon) {
    // A user who cannot administer is stopped by 20 private entries alone. For an administrator
    // both lists must be full: 30 public with 19 private gives no tip, 30 with 20 gives tip 182.
    case 2217:
        if (!x.bAdmin)
            nTip = Wm_CountPrivateInList(x.hDlg) >= 20 ? 183 : 0;
        else
            nTip = Wm_CountPublicInList(x.hDlg) >= 30 && Wm_CountPrivateInList(x.hDlg) >= 20 ? 182 : 0;
        break;
    case 2218:
        if (!x.bAdmin && nMode == 1 && e != NULL && e->Info.szKey[0] == 0) {
            t.Show();
            t.Line(184);
        }
        // Shown is also true when the row was already visible on entry, and then tip 185 is not
        // added.
        if (!t.Shown() && e != NULL && e->Info.szKey[0] != 0)
            nTip = 185;
        break;
    case 2219:
        if (!x.bAdmin) {
            nTip = 20;
        } else if (e != NULL) {
            // Judges the entry at the position stored in the document settings, which need not be
            // the selected one; the selection only has to exist. In sharing mode 1 a public entry
            // with an empty key leads to tip 21, if 20 are private, and one with a key to tip 186;
            // in other modes the public limit of 30 decides.
            const CSTWMLISTENTRY* w = (const CSTWMLISTENTRY*)ListEntry(x.hDlg, 1681, x.o->wWmkListPos);
            if (nMode == 1) {
                if (w != NULL && w->dwPublic != 0 && w->Info.szKey[0] == 0)
                    nTip = Wm_CountPrivateInList(x.hDlg) >= 20 ? 21 : 0;
                else if (w != NULL && w->dwPublic != 0)
                    nTip = 186;
            } else if (Wm_CountPublicInList(x.hDlg) >= 30) {
                nTip = 22;
            }
        }
        break;
    case 2547:
        nTip = !x.bAdmin && nMode == 1 && e != NULL && e->Info.szKey[0] == 0 ? 151 : 0;
        break;
    default:
        break;
    }
    if (nTip != 0) {
        t.Show();
        t.Line(nTip);
    }
}

void DriverLogin(Tip& t, const Facts& x) {
    if (!x.f.fgVXLKDriverUserPassword || x.n.pfnDrvLoginSupported(x.c.pSheet) != 0)
        return;
    const DEVOPTITEM* pItems = GetDevOptItemTable();
    const INT nPhases = OpMachinePhase_GetCount(pItems);
    // Each machine option can add its own line, so one row may list several machines. Options
    // without a name are passed over.
    for (INT i = 0; i < OpMachine_GetCount(pItems); i++) {
        LPCSTR pszName = OpMachine_GetOptionName(pItems, i);
        if (pszName == NULL || pszName[0] == 0)
            continue;
        LPCSTR pszVersions = VXLK_GetVersionAttr(x.dc, pszName);
        const BOOL bPhases = x.n.pfnVersionHasPhases(pszVersions) == 1;
        // When phases exist and the version text has them, each phase is tested by itself and adds
        // a line with machine and phase names. Otherwise the machine is tested once without a
        // phase.
        if (nPhases > 0 && bPhases) {
            if (!t.HasEntry(331))
                continue;
            for (INT j = 0; j < nPhases; j++)
                if (VXLK_IsDrvLoginVersion(x.n.pfnMachineVersion(x.dc, pItems, pszName,
                                                                 OpMachinePhase_GetOptionName(pItems, j)))) {
                    t.Show();
                    t.Header(1);
                    t.FormattedText(331, OpMachine_GetOptionDispName(pItems, i), kNameChars,
                                    OpMachinePhase_GetOptionDispName(pItems, j), kNameChars);
                }
        } else if (t.HasEntry(330) &&
                   VXLK_IsDrvLoginVersion(x.n.pfnMachineVersion(x.dc, pItems, pszName, NULL))) {
            t.Show();
            t.Header(1);
            t.FormattedText(330, OpMachine_GetOptionDispName(pItems, i), kNameChars);
        }
    }
}

// True when any of the three authentication values or account tracking is selected. Its caller
// tests bEmfDev first, which already implies that a device option record exists.
BOOL AuthDeviceOptionSelected(const Facts& x) {
    const DEVOPTITEM* p = GetDevOptItemTable();
    for (LPCSTR v : {"DevUserAuthentic_Engin", "DevUserAuthentic_GeneralSV", "DevUserAuthentic_InterSV"})
        if (DevOpt_IsSelected(x.d, p, "DevUserAuthentication", v))
            return TRUE;
    return DevOpt_IsSelected(x.d, p, "DevAccountTrack", "DevAccountTrack_Ena") != 0;
}

// A row whose conditions end in one tip: show it with that tip.
void When(Tip& t, BOOL bCondition, UINT nTip) {
    // A false condition changes nothing: the row keeps the visibility and text it already has.
    if (bCondition) {
        t.Show();
        t.Line(nTip);
    }
}

// Shown with header n first.
void WhenHeaded(Tip& t, BOOL bCondition, UINT nHeader, UINT nTip) {
    if (bCondition) {
        t.Show();
        t.Header(nHeader);
        t.Line(nTip);
    }
}

// The control id picks the test, and an id without a case leaves its row untouched. Rows are only
// switched on here, with the exception of 3289, which can also hide. The document record may be
// null, so the cases admitted by ReadsNoDocumentSettings must not use it.
void ApplyRow(Tip& t, DWORD dwIcon, Facts& x) {
    const CMNDCFEATURE& f = x.f;
    const OEMDEV* o = x.o;
    const BOOL bCore = x.bCore, bVista = x.bVista, bConn = x.bConn;
    switch (dwIcon) {
    case 1108:
        When(t, f.fgPaperSourceTraySetting && o->nDefaultSource != 7, 40);
        break;
    case 1113:
        When(t, !bCore && f.fgBookletPrint && DuplexBooklet(o), 154);
        break;
    case 1119:
        // Colour match 7 is accepted outside the core sheet but not on it: there it gives tip 252,
        // while 8 gives no tip on either.
        if (!bCore && o->nColorMatch != 8 && o->nColorMatch != 7)
            When(t, TRUE, 251);
        else
            When(t, bCore && o->nColorMatch != 8, 252);
        break;
    case 1140:
        if (bCore && f.fgEMFSpool && !bVista && bConn && x.bEmfDev && t.HasEntry(315)) {
            t.Show();
            t.Header(8, TRUE);
            t.Line(315);
        }
        break;
    case 1153:
        When(t, f.fgBCoverPrint && DuplexBooklet(o) && o->bFrontCover && o->bBackCover, 131);
        break;
    case 1154:
        OhpInterleave(t, x);
        break;
    case 1158:
        When(t, f.fgSeparatePagePrint && bCore && !bVista && x.bHost && bConn && t.HasEntry(311), 311);
        break;
    case 1167:
        WhenHeaded(t,
                   bCore && f.nCopyProtect == 256 && f.fgCopyProtect_DlgTypeDriver &&
                       f.nCopyProtect_DlgType == 1 && o->bCopyProtect && t.HasEntry(332),
                   1, 332);
        break;
    case 1192:
        When(t,
             f.fgPrinterOverlay_FDesk && f.nOverlay_DlgType != 1 && f.nOverlay_DlgType != 2 &&
                 !x.n.pfnIsInstalledFetchDesk(),
             205);
        break;
    case 1219:
        Overlay(t, x);
        break;
    case 1297: {
        HGLOBAL hTable = Cst_GetEvalItemTable();
        const INT nRow = Cst_FindItemRow(hTable, 1013);
        // A row that is not in the table counts as state 0, so the tip stays possible without it.
        const DWORD dwState = nRow >= 0 ? ((PCSTITEM)hTable)[nRow].dwCtrlState : 0;
        When(t, dwState != 1 && x.bExcel && x.ExcelJobCtrl(), 253);
        break;
    }
    case 1399:
        // Duplex mode 1 comes first, so tip 90 is given only in the other modes.
        if (o->nDuplex == 1)
            When(t, TRUE, 91);
        else
            When(t, o->bBindingSame != 0, 90);
        break;
    case 1425:
        When(t, o->nDuplex == 1, 101);
        break;
    case 1530:
        When(t, f.fgColorSetting_FDesk && !x.n.pfnIsInstalledFetchDesk(), 205);
        break;
    case 1548: {
        HWND h = GetDlgItem(x.hDlg, 1547);
        When(t, h != NULL && SendMessageW(h, LB_GETCOUNT, 0, 0) >= 10, 292);
        break;
    }
    case 1927:
    case 1929:
    case 1995:
        Presets(t, dwIcon, x);
        break;
    case 2191:
        When(t, f.nCopyProtect == 256 && bCore && !bVista && x.bHost && bConn && t.HasEntry(311), 311);
        break;
    case 2214:
        WhenHeaded(t, bCore && f.fgEMFSpool && !bVista && bConn && x.bSplWow && x.bEmfDev, 1, 304);
        break;
    case 2216:
        Watermark(t, x);
        break;
    case 2217:
    case 2218:
    case 2219:
    case 2547:
        Watermarks(t, dwIcon, x);
        break;
    case 2220:
        When(t, f.fgSelectColor2Color && o->nColorMode != 2, 250);
        break;
    case 2221:
        When(t, o->ColorAdjustMFP.nMatchSettings == 1 && o->ColorAdjustMFP.nMatchType == 0, 270);
        break;
    case 2222: {
        PSHEETWORK pWork = x.c.pSheet != NULL ? UiGetSheetWork(x.c.pSheet) : NULL;
        // A sheet without a work area is treated like one with an empty printer host name.
        When(t, x.d != NULL && x.d->bLumeridge == 0 && (pWork == NULL || pWork->szPrinterHost[0] == 0), 282);
        break;
    }
    case 2223:
    case 2224:
        When(t, DuplexBooklet(o) && f.fgBookletPrint, dwIcon == 2223 ? 73 : 74);
        break;
    case 2260:
        When(t, x.bExcel && x.ExcelJobCtrl(), 41);
        break;
    case 2262:
        When(t, x.bHost && bCore && t.HasEntry(311), 311);
        break;
    case 2264:
        When(t, x.bHost && t.HasEntry(311), 311);
        break;
    case 2280:
        When(t, x.dc->byDevInfo_dmColor == 3 && x.ExcelJobCtrl(), 255);
        break;
    case 2354:
        if (f.fgPrintWithBlack && o->nColorMode != 1) {
            t.Show();
            // The last argument keeps the header's line-break escape whole, unlike the other
            // headers.
            t.Header(1, FALSE, TRUE);
            t.Line(271);
        }
        break;
    case 2501: {
        HWND h = GetDlgItem(x.hDlg, 1218);
        // Reads the control's state from its window at this moment, so control 1218 has to be
        // enabled or disabled before the icons are evaluated.
        When(t, f.fgEmailNotify && h != NULL && IsWindowEnabled(h), 301);
        break;
    }
    case 2502:
        if (bCore && f.fgEMFSpool && x.n.pfnAuthItemSelected(x.hDlg, GetDevOptItemTable()) == 1 &&
            t.HasEntry(315)) {
            // The two conditions exclude each other through bConn. A connection on Vista or later
            // meets neither, so the row is not shown by this case.
            WhenHeaded(t, !bVista && bConn, 2, 315);
            WhenHeaded(t, !bConn, 3, 315);
        }
        break;
    case 2503:
        EmfSpool(t, x);
        break;
    case 2504:
        WhenHeaded(t,
                   bCore && !bVista && bConn && f.fgEMFSpool && x.bEmfDev && AuthDeviceOptionSelected(x) &&
                       t.HasEntry(315),
                   2, 315);
        break;
    case 2523:
        When(t, bConn && x.bHost && t.HasEntry(311) && (!bCore || !bVista), 311);
        break;
    case 2533:
        WhenHeaded(t,
                   !bVista && bConn && bCore && f.fgOverlay && f.fgEMFSpool && x.bEmfDev && x.bSplWow &&
                       t.HasEntry(304),
                   1, 304);
        break;
    case 2534:
        if (f.fgVerifyAuthentic && bCore && f.fgEMFSpool && t.HasEntry(315)) {
            WhenHeaded(t, !bConn, 3, 315);
            WhenHeaded(t, !bVista && bConn, 2, 315);
        }
        break;
    case 2544:
        WhenHeaded(t, bCore && f.fgImageCompression && o->nColorMode == 1, 2, 254);
        break;
    case 2563:
        t.Show();
        // The icon is shown unconditionally; the state of the item only chooses between the two
        // texts.
        t.Line(Cst_GetItemControlState(2551, 2555, Cst_GetEvalItemTable()) == 0 ? 171 : 170);
        break;
    case 2596:
        if (bCore) {
            // On the core sheet the icon and header appear even if none of the three lines below
            // applies.
            t.Show();
            t.Header(1);
            if (f.fgEMFSpool && x.bEmfDev)
                t.Line(304);
            if (bVista && x.bSplWow && o->bWmk)
                t.Line(312);
            if (bVista && x.bSplWow && o->CoverPrinter.bSeparator)
                t.Line(314);
        }
        break;
    case 3105:
        OverlaySwitch(t, x);
        break;
    case 3179:
        WhenHeaded(t, f.nCopyProtect == 2 && o->nCSE_CopyProtectOp != 2, 1, 230);
        break;
    case 3205:
    case 3208:
    case 3221:
        WhenHeaded(t, f.nCopyProtect == 2 && o->nCSE_CopyProtectOp == 4, 2, 231);
        break;
    case 3283:
        DriverLogin(t, x);
        break;
    case 3286:
        // Wider than the test of row 3105: any access other than full read and write counts, so a
        // folder that can only be read shows this icon but not that one.
        if (f.fgOverlay_Shared && x.d != NULL && x.d->nOverlayShared != 0 &&
            x.d->nSharedFolderAccess != UI_FOLDER_ACCESS_READWRITE && t.HasEntry(334)) {
            t.Show();
            t.FormattedText(334, x.d->szSharedFolder, kFolderChars);
        }
        break;
    case 3289: {
        DWORD dwFlag = 0;
        // The selected form's flag must be exactly 1. If it is but entry 335 is empty, the row is
        // left as it was, neither shown nor hidden.
        if (f.fgOverlay_Shared && x.d != NULL && x.d->nOverlayShared != 0 &&
            x.n.pfnSelectedFormFlag(x.hDlg, &dwFlag) && dwFlag == 1) {
            if (t.HasEntry(335)) {
                t.Show();
                t.FormattedText(335, x.d->szSharedFolder, kFolderChars);
            }
        } else {
            // A form that is not in the shared folder can be deleted, whatever the table rules said.
            t.Hide();
        }
        break;
    }
    default:
        break;
    }
}

// The rows whose conditions read no document settings: the icons of the printer sheet's pages and of the
// Custom Paper Setting dialog, which a sheet without an OEMDEV record still shows.
BOOL ReadsNoDocumentSettings(DWORD dwIcon) {
    // A case may be listed here only if its branch in ApplyRow, with the helpers it calls, never
    // touches the document record, which is null when this list is consulted.
    switch (dwIcon) {
    case 1548:
    case 2222:
    case 2502:
    case 2503:
    case 2504:
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

INT Cst_ApplyBuiltinRules(HWND hDlg, PSTOPICONINFO pIcons) {
    if (pIcons == NULL)
        return 1;
    const BOOL bDocument = Cst_GetSheet()->pOemDev != NULL;
    HGLOBAL hTable = GetToolChipStrTable();
    // If the table is missing or cannot be locked, the tips come out empty, but icons whose
    // condition does not ask for an entry can still be shown.
    LPCWSTR pTable = hTable != NULL ? (LPCWSTR)GlobalLock(hTable) : NULL;
    const CSTCONTEXT& c = *Cst_GetContext();
    // Stands in when there is no printer description, so its fields read as zero and its lists as
    // null without a check at each use.
    static const CMNDCDATA kNoDescription = {};
    const CMNDCDATA* dc = GetCmnDcData() != NULL ? GetCmnDcData() : &kNoDescription;
    const DEVOPTION* d = Cst_GetSheet()->pDevOption;
    const BOOL bSplWow = Cst_IsSplWow64Host() != 0;
    Facts x = {dc,
               GetCmnDcFeatures(),
               c,
               Cst_GetSheet()->pOemDev,
               d,
               hDlg,
               c.bCoreSheet != 0,
               c.bVistaOrLater != 0,
               c.bConnection != 0,
               c.bCanAdminister != 0,
               c.bMonoDriver != 0,
               bSplWow,
               bSplWow || Cst_IsExplorerHost() != 0,
               Cst_IsExcelHost() != 0,
               d != NULL && d->nEmfSpool != 0,
               *Cst_GetNeighbours()};
    // The icon table ends at control id 0. Rows whose control is not on this dialog are skipped,
    // so their state stays as it was.
    for (INT k = 0; pIcons[k].dwCtrlId != 0; k++) {
        if (!DlgHasItem(hDlg, (INT)pIcons[k].dwCtrlId))
            continue;
        if (!bDocument && !ReadsNoDocumentSettings(pIcons[k].dwCtrlId))
            continue;
        Tip t(pTable, pIcons[k]);
        ApplyRow(t, pIcons[k].dwCtrlId, x);
    }
    // Unlocks only after a successful lock, and only once the loop is done, because each Tip reads
    // straight from the locked memory.
    if (pTable != NULL)
        GlobalUnlock(hTable);
    return 1;
}

// Gives 0 until row 1154 has been evaluated with the interleave feature present, so the icons must
// be processed before the answer is asked for.
DWORD Cst_GetOhpInterleaveAllowed(void) {
    return s_dwOhpInterleaveAllowed;
}
