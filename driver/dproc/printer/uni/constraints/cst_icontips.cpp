// Constraint engine: the stop icons and tips of the conditions the rule table cannot express (the sheet
// kind, the host and connection, the description's switches), row by row in the icon table's order.
#include <windows.h>

#include "../framework/uidlgctl.h"
#include "../framework/uistopicons.h"
#include "../framework/uitext.h"
#include "../startup/uniglobals.h"
#include "cstbuiltin.h"
#include "csteval.h"

namespace {

const CMNDCFEATURE& Features(void) {
    static const CMNDCFEATURE kNone = {};
    PCMNDCDATA p = GetCmnDcData();
    return p != NULL ? p->Feature : kNone;
}

// One row's tip, written from the locked tip table.
class Tip {
public:
    Tip(LPCWSTR pTable, STOPICONINFO& row) : m_pTable(pTable), m_row(row) {}
    LPCWSTR Entry(UINT n) const {
        return m_pTable != NULL && n < MSGSTR_ENTRIES ? GetMsgStrEntry(m_pTable, n) : u"";
    }
    BOOL HasEntry(UINT n) const { return Entry(n)[0] != 0; }
    void Show() { m_row.dwShow = 1; }
    void Line(UINT n) { UiAppendLine(m_row.szText, UI_STOPICON_TEXT_CHARS, Entry(n)); }
    // Header n (1, 2, 3, 6-9) at most once per row and run: its two-character line-break escape gives way
    // to the next line's CR LF unless it is kept whole. After a blank line when bBlankFirst.
    void Header(UINT n, BOOL bBlankFirst = FALSE, BOOL bKeepWhole = FALSE) {
        const DWORD dwBit = 1u << (n - 1);
        if ((m_row.dwFlags & dwBit) != 0)
            return;
        if (bBlankFirst && m_row.szText[0] != 0)
            UiAppendLine(m_row.szText, UI_STOPICON_TEXT_CHARS, u"");
        Line(n);
        INT nLen = lstrlenW(m_row.szText);
        if (!bKeepWhole)
            m_row.szText[nLen >= 2 ? nLen - 2 : 0] = 0;
        m_row.dwFlags |= dwBit;
    }

private:
    LPCWSTR m_pTable;
    STOPICONINFO& m_row;
};

BOOL DuplexBooklet(const OEMDEV* o) {
    return o->nDuplex == 3 || o->nDuplex == 4;
}

void ApplyRow(Tip& t, DWORD dwIcon, const OEMDEV* o, const DEVOPTION* d) {
    const CMNDCFEATURE& f = Features();
    const CSTCONTEXT& c = *Cst_GetContext();
    const BOOL bCore = c.bCoreSheet != 0, bVista = c.bVistaOrLater != 0, bConn = c.bConnection != 0;
    const BOOL bEmfDev = d != NULL && d->nEmfSpool != 0;
    switch (dwIcon) {
    case 1108:
        if (f.fgPaperSourceTraySetting && o->nDefaultSource != 7) {
            t.Show();
            t.Line(40);
        }
        break;
    case 1113:
        if (!bCore && f.fgBookletPrint && DuplexBooklet(o)) {
            t.Show();
            t.Line(154);
        }
        break;
    case 1119:
        if (!bCore && o->nColorMatch != 8 && o->nColorMatch != 7) {
            t.Show();
            t.Line(251);
        } else if (bCore && o->nColorMatch != 8) {
            t.Show();
            t.Line(252);
        }
        break;
    case 1140:
        if (bCore && f.fgEMFSpool && !bVista && bConn && bEmfDev && t.HasEntry(315)) {
            t.Show();
            t.Header(8, TRUE);
            t.Line(315);
        }
        break;
    case 1153:
        if (f.fgBCoverPrint && DuplexBooklet(o) && o->bFrontCover && o->bBackCover) {
            t.Show();
            t.Line(131);
        }
        break;
    // TODO(constraints): the rows from icon 1154 (OHP interleave) on.
    default:
        break;
    }
}

} // namespace

INT Cst_ApplyBuiltinRules(HWND hDlg, PSTOPICONINFO pIcons) {
    const OEMDEV* o = Cst_GetSheet()->pOemDev;
    if (pIcons == NULL || o == NULL)
        return 1;
    HGLOBAL hTable = GetToolChipStrTable();
    LPCWSTR pTable = hTable != NULL ? (LPCWSTR)GlobalLock(hTable) : NULL;
    for (INT k = 0; pIcons[k].dwCtrlId != 0; k++) {
        if (!DlgHasItem(hDlg, (INT)pIcons[k].dwCtrlId))
            continue;
        Tip t(pTable, pIcons[k]);
        ApplyRow(t, pIcons[k].dwCtrlId, o, Cst_GetSheet()->pDevOption);
    }
    if (pTable != NULL)
        GlobalUnlock(hTable);
    return 1;
}
