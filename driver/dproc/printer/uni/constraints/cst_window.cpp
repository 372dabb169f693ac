// Constraint engine: the steps that act on the dialog's windows: a forced value shown in its control, the
// controls a rule disables, the change question, the warning box and the repaint.
#include <windows.h>

#include "../framework/uidlgctl.h"
#include "../framework/uisheetwork.h"
#include "../framework/uitext.h"
#include "../startup/uniglobals.h"
#include "cstpasses.h"

namespace {

PCSTITEM Items(void) {
    return (PCSTITEM)Cst_GetEvalItemTable();
}

BOOL IsRow(INT nRow) {
    return Items() != NULL && nRow >= 0 && nRow < Cst_GetItemCount(Cst_GetEvalItemTable());
}

// An option record's key against a row's (wide) keyword, without regard to case.
BOOL KeyEquals(const CHAR* pszKey, LPCWSTR pszWide) {
    CHAR szKey[33] = {};
    memcpy(szKey, pszKey, 32);
    WCHAR szWideKey[33] = {};
    for (INT i = 0; i < 32 && szKey[i] != 0; i++)
        szWideKey[i] = (WCHAR)(BYTE)szKey[i];
    WCHAR szOther[33] = {};
    memcpy(szOther, pszWide, 32 * sizeof(WCHAR));
    return lstrcmpiW(szWideKey, szOther) == 0;
}

BOOL SameKeyword(const CSTITEM& a, const CSTITEM& b) {
    WCHAR sa[33] = {}, sb[33] = {};
    memcpy(sa, a.szKeyword, 32 * sizeof(WCHAR));
    memcpy(sb, b.szKeyword, 32 * sizeof(WCHAR));
    return lstrcmpiW(sa, sb) == 0;
}

// The option record an entry of a combo or list box carries as item data, or null.
PCSTOPTIONHEAD EntryRecord(LRESULT lData) {
    if (lData == 0 || lData == (LRESULT)-1)
        return NULL;
    return (PCSTOPTIONHEAD)lData;
}

// Selects the first entry of a combo or list box whose record has the value.
void SelectFirstWithValue(HWND hCtrl, UINT uCount, UINT uData, UINT uSelect, INT nValue) {
    INT n = (INT)SendMessageW(hCtrl, uCount, 0, 0);
    for (INT i = 0; i < n; i++) {
        PCSTOPTIONHEAD h = EntryRecord(SendMessageW(hCtrl, uData, (WPARAM)i, 0));
        if (h != NULL && h->nValue == nValue) {
            SendMessageW(hCtrl, uSelect, (WPARAM)i, 0);
            return;
        }
    }
}

void ShowInCombo(HWND hCombo, const CSTITEM& row, INT nValue) {
    if (lstrcmpW(row.szKeyword, u"DoubleSides") != 0) {
        SelectFirstWithValue(hCombo, CB_GETCOUNT, CB_GETITEMDATA, CB_SETCURSEL, nValue);
        return;
    }
    INT n = (INT)SendMessageW(hCombo, CB_GETCOUNT, 0, 0);
    // DoubleSides: an entry shows the option whose combo-entry field holds the entry's value, when that
    // option has the forced value and is available. The entries end at one with an empty key.
    for (INT i = 0; i < n; i++) {
        PCSTOPTIONHEAD h = EntryRecord(SendMessageW(hCombo, CB_GETITEMDATA, (WPARAM)i, 0));
        if (h == NULL || h->szKey[0] == 0)
            return;
        if (row.pOptionList == NULL || Cst_ListRecordSize(row.pOptionList) < sizeof(CSTOPTION53))
            return;
        for (INT k = 0; k < Cst_ListLength(row.pOptionList); k++) {
            const CSTOPTION53* r = (const CSTOPTION53*)Cst_ListRecord(row.pOptionList, k);
            if (r != NULL && r->nComboId == h->nValue && r->nValue == nValue && r->byAvailable != 0) {
                SendMessageW(hCombo, CB_SETCURSEL, (WPARAM)i, 0);
                break;
            }
        }
    }
}

void ShowInRadios(HWND hDlg, INT nRow, INT nValue) {
    PCSTITEM p = Items();
    const CSTITEM& row = p[nRow];
    if (row.pOptionList == NULL)
        return;
    INT nRows = Cst_GetItemCount(Cst_GetEvalItemTable());
    for (INT k = 0; k < Cst_ListLength(row.pOptionList); k++) {
        PCSTOPTIONHEAD h = Cst_ListRecord(row.pOptionList, k);
        if (h == NULL)
            continue;
        WPARAM wCheck = h->nValue == nValue ? BST_CHECKED : BST_UNCHECKED;
        DWORD dwButton = 0;
        if (KeyEquals(h->szKey, row.szSecondKeyword)) {
            dwButton = row.dwCtrlId;
        } else {
            for (INT j = 0; j < nRows; j++)
                if (j != nRow && SameKeyword(p[j], row) && KeyEquals(h->szKey, p[j].szSecondKeyword)) {
                    dwButton = p[j].dwCtrlId;
                    break;
                }
        }
        if (dwButton != 0)
            SendDlgItemMessageW(hDlg, (INT)dwButton, BM_SETCHECK, wCheck, 0);
    }
}

// Enables or disables one control; a disabled control that has the change gives the focus to the dialog.
void SetControl(HWND hDlg, DWORD dwId, BOOL bEnable, DWORD dwChangedId) {
    if (dwId == 0)
        return;
    DlgEnableVisibleItem(hDlg, (INT)dwId, bEnable);
    if (!bEnable && dwId == (dwChangedId & 0xFFFFu))
        SetFocus(hDlg);
}

BOOL IsSpecialOption(DWORD o) {
    return (o >= 0xFFECu && o <= 0xFFEFu) || (o >= 0xFFFCu && o <= 0xFFFFu);
}

// A box owned by the active window, its caption entry 0 of the table, locked while the box is up.
INT ShowBox(HGLOBAL hTable, LPWSTR pszText, UINT uFlags) {
    UiExpandNewlineEscapes(pszText);
    LPCWSTR pTable = hTable != NULL ? (LPCWSTR)GlobalLock(hTable) : NULL;
    WCHAR szCaption[MSGSTR_CHARS + 1] = {};
    if (pTable != NULL)
        memcpy(szCaption, pTable, (MSGSTR_CHARS - 1) * sizeof(WCHAR));
    INT nAnswer = MessageBoxW(GetActiveWindow(), pszText, szCaption, uFlags);
    if (pTable != NULL)
        GlobalUnlock(hTable);
    return nAnswer;
}

} // namespace

void Cst_SelectEveryWithValue(HWND hDlg, DWORD dwCtrlId, INT nValue) {
    HWND hCtrl = hDlg != NULL && dwCtrlId != 0 ? GetDlgItem(hDlg, (INT)dwCtrlId) : NULL;
    if (hCtrl == NULL)
        return;
    WCHAR szClass[16] = {};
    GetClassNameW(hCtrl, szClass, 16);
    const BOOL bList = lstrcmpiW(szClass, u"ListBox") == 0;
    const INT n = (INT)SendMessageW(hCtrl, bList ? LB_GETCOUNT : CB_GETCOUNT, 0, 0);
    for (INT i = 0; i < n; i++) {
        PCSTOPTIONHEAD h =
            EntryRecord(SendMessageW(hCtrl, bList ? LB_GETITEMDATA : CB_GETITEMDATA, (WPARAM)i, 0));
        if (h != NULL && h->nValue == nValue)
            SendMessageW(hCtrl, bList ? LB_SETCURSEL : CB_SETCURSEL, (WPARAM)i, 0);
    }
}

BOOL Cst_DialogHasItem(HWND hDlg, DWORD dwCtrlId) {
    return dwCtrlId != 0 && DlgHasItem(hDlg, (INT)dwCtrlId);
}

void Cst_ShowForcedValue(HWND hDlg, INT nRow, INT nValue) {
    if (!IsRow(nRow))
        return;
    const CSTITEM& row = Items()[nRow];
    HWND hCtrl = GetDlgItem(hDlg, (INT)row.dwCtrlId);
    if (hCtrl == NULL)
        return;
    switch (row.dwCtrlType) {
    case CST_CTRL_COMBO:
        ShowInCombo(hCtrl, row, nValue);
        break;
    case CST_CTRL_LIST:
        SelectFirstWithValue(hCtrl, LB_GETCOUNT, LB_GETITEMDATA, LB_SETCURSEL, nValue);
        break;
    case CST_CTRL_RADIO:
        ShowInRadios(hDlg, nRow, nValue);
        break;
    case CST_CTRL_NUMBER:
        // The edit's change handler must not take the forced number for the user's: the skip bit first.
        if (PSHEETWORK pWork = UiGetSheetWork(UiGetSheetContext(hDlg)))
            SheetWork_Write<DWORD>(pWork, SHEETWORK_DLGFLAGS,
                                   SheetWork_Read<DWORD>(pWork, SHEETWORK_DLGFLAGS) |
                                       SHEETWORK_DLGFLAGS_FORCEDNUMBER);
        // The custom paper's width and length are shown by the paper dialog in its own unit.
        if (lstrcmpW(row.szKeyword, u"Paper_Width") != 0 && lstrcmpW(row.szKeyword, u"Paper_Length") != 0)
            SetDlgItemInt(hDlg, (INT)row.dwCtrlId, (UINT)nValue, TRUE);
        break;
    case CST_CTRL_CHECK:
        SendMessageW(hCtrl, BM_SETCHECK, (WPARAM)nValue, 0);
        break;
    default:
        break;
    }
}

void Cst_SetItemControls(HWND hDlg, INT nRow, DWORD dwOptionIndex, DWORD dwCtrlId) {
    if (!IsRow(nRow))
        return;
    PCSTITEM p = Items();
    const CSTITEM& row = p[nRow];
    BOOL bEnable = row.dwCtrlState == 0;
    if (row.dwCtrlType != CST_CTRL_RADIO) {
        SetControl(hDlg, row.dwCtrlId, bEnable, dwCtrlId);
    } else {
        INT nRows = Cst_GetItemCount(Cst_GetEvalItemTable());
        if (IsSpecialOption(dwOptionIndex)) {
            // The whole radio group: this row's button and every other button of the keyword.
            SetControl(hDlg, row.dwCtrlId, bEnable, dwCtrlId);
            for (INT j = 0; j < nRows; j++)
                if (j != nRow && SameKeyword(p[j], row))
                    SetControl(hDlg, p[j].dwCtrlId, bEnable, dwCtrlId);
        } else if (row.pOptionList != NULL && dwOptionIndex < (DWORD)Cst_ListLength(row.pOptionList)) {
            // The button of option o: this row's when it stands for o, else the other row's that does.
            PCSTOPTIONHEAD h = Cst_ListRecord(row.pOptionList, (INT)dwOptionIndex);
            if (h != NULL && KeyEquals(h->szKey, row.szSecondKeyword)) {
                SetControl(hDlg, row.dwCtrlId, bEnable, dwCtrlId);
            } else if (h != NULL) {
                for (INT j = 0; j < nRows; j++)
                    if (j != nRow && SameKeyword(p[j], row) && KeyEquals(h->szKey, p[j].szSecondKeyword))
                        SetControl(hDlg, p[j].dwCtrlId, bEnable, dwCtrlId);
            }
        }
    }
    for (UINT k = 0; k < CST_MAX_IDS && row.adwCompanionIds[k] != 0; k++)
        SetControl(hDlg, row.adwCompanionIds[k], bEnable, dwCtrlId);
}

BOOL Cst_AskChangeQuestion(HWND hDlg, CSTCOLLECTION* pQuestion) {
    UNREFERENCED_PARAMETER(hDlg);
    if (pQuestion == NULL)
        return TRUE;
    return ShowBox(GetChgMessageStrTable(), pQuestion->szText, MB_ICONQUESTION | MB_YESNO) != IDNO;
}

void Cst_ShowWarning(HWND hDlg, CSTCOLLECTION* pWarning) {
    UNREFERENCED_PARAMETER(hDlg);
    if (pWarning != NULL)
        ShowBox(GetCstMessageStrTable(), pWarning->szText, MB_ICONWARNING | MB_OK);
}

void Cst_InvalidateDialog(HWND hDlg) {
    if (hDlg != NULL)
        InvalidateRect(hDlg, NULL, FALSE);
}
