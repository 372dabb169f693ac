// The Consumables dialog (template 152): up to twelve supplies of the printer as levels or states, read
// through WDRX7T_D over the network, and the order button that opens the supply shop. The Configure page
// opens it with command 1101 (the button the device library adds beside Start Up).
#include <windows.h>
#include <commctrl.h>

#include <string.h>

#include <ddprocapi.h>
#include <printerkey.h>

#include "../framework/uidispstr.h"
#include "../framework/uidlgbox.h"
#include "../framework/uidlgctl.h"
#include "../framework/uihelp.h"
#include "../framework/uisheet.h"
#include "../framework/uisheetwork.h"
#include "../pages/pagepattern.h"
#include "../startup/uniglobals.h"

#include "consumables.h"

namespace {

// Fills a dialog of supply rows from data asked of the printer's host and opens a web shop on
// request. DlgBox_Consumables keeps the host name in a ConsumCtx on its own stack, and the dialog
// procedure finds it again through DWLP_USER while the modal call lasts. Opening the dialog sets
// the labels and calls Consum_Refresh; command 1782 calls it again, and command 1783 hands a
// checked address to the shell. Row n owns four control ids from kFirstRow + 4 * n: label, status
// text, level bar and percentage. The kind of the row decides which of them show.
constexpr INT kDialog = 152;
constexpr INT kFirstRow = 1784;
constexpr WCHAR kDefaultShop[] = TEXT("https://supplies.orvante.example/");

// The four ids of a supply row share one topic, in step with kFirstRow + 4 * n, so renumbering the
// rows has to be done in both places. The pair of zeros ends the list.
const DWORD kHelp[] = {1784, 7150,      1785, 7150,      1786, 7150,      1787, 7150, 1788, 7160, 1789, 7160,
                       1790, 7160,      1791, 7160,      1792, 7170,      1793, 7170, 1794, 7170, 1795, 7170,
                       1796, 7180,      1797, 7180,      1798, 7180,      1799, 7180, 1800, 7190, 1801, 7190,
                       1802, 7190,      1803, 7190,      1804, 7191,      1805, 7191, 1806, 7191, 1807, 7191,
                       1808, 7192,      1809, 7192,      1810, 7192,      1811, 7192, 1812, 7193, 1813, 7193,
                       1814, 7193,      1815, 7193,      1816, 7194,      1817, 7194, 1818, 7194, 1819, 7194,
                       1820, 7195,      1821, 7195,      1822, 7195,      1823, 7195, 1824, 7200, 1825, 7200,
                       1826, 7200,      1827, 7200,      1828, 7196,      1829, 7196, 1830, 7196, 1831, 7196,
                       1015, (DWORD)-1, 1016, (DWORD)-1, 1069, (DWORD)-1, 1783, 7240, 1782, 7250, 0,    0};

// Lives on the stack of DlgBox_Consumables. pSheet may be null, and szHost stays empty when the
// sheet has no work area; Consum_Refresh then asks nothing.
struct ConsumCtx {
    LPCPROPSHEETPAGEW pSheet;
    CHAR szHost[SHEETWORK_HOST_CHARS];
};

// Visibility and the enabled state change together, so that a hidden control cannot take the
// keyboard focus. An id the template lacks is passed over.
void Show(HWND hDlg, INT nId, BOOL bShow) {
    HWND h = GetDlgItem(hDlg, nId);
    if (!h)
        return;
    ShowWindow(h, bShow ? SW_SHOW : SW_HIDE);
    EnableWindow(h, bShow);
}

// Null when the entry point cannot be had; Indented then answers false and the labels appear
// without an indent.
const MRKSUPITEM* ItemList(void) {
    auto pfn = reinterpret_cast<PFN_GET_MrkSupItemList>(GetDDProc(DDPROC_GET_MrkSupItemList));
    return pfn ? pfn() : nullptr;
}

// Whether the item list indents the label of the row key (exact compare, types 0 to 3 only).
bool Indented(const MRKSUPITEM* pItems, LPCSTR pszKey) {
    // An item type outside 0 to 3 ends the list, and 64 entries bound the walk in case no such end
    // comes.
    for (INT i = 0; pItems && i < 64 && pItems[i].nItemType >= 0 && pItems[i].nItemType <= 3; i++) {
        // One byte more than the name field, so that a name filling all 32 bytes is still
        // terminated for strcmp.
        CHAR szName[33] = {};
        memcpy(szName, pItems[i].szItemName, 32);
        if (strcmp(szName, pszKey) == 0)
            return pItems[i].bIndent != 0;
    }
    return false;
}

// Row 0 of the string table is the dialog's own title; the later rows each carry one text for up
// to 17 controls. An id of 0 ends a row's list and -1 marks an unused place. A row without text is
// skipped, which leaves the template's wording in place.
void Consum_SetLabels(HWND hDlg) {
    const DLGDISPSTR* pTable = GetDispStrTableById(kDialog);
    const MRKSUPITEM* pItems = ItemList();
    for (INT r = 0; pTable && r < 64 && pTable[r].anCtrlId[0] != 0; r++) {
        if (pTable[r].szText[0] == 0)
            continue;
        CHAR szKey[33] = {};
        memcpy(szKey, pTable[r].szKey, 32);
        // The indented text is made in 64 characters (the terminator included).
        WCHAR szText[64] = {};
        const bool bIndent = Indented(pItems, szKey);
        lstrcpynW(szText, bIndent ? TEXT("    ") : TEXT(""), 64);
        // Appends after the indent and counts what it used: with four blanks, 60 places are left,
        // so at most 59 characters of the label and the terminator fit.
        lstrcpynW(szText + lstrlenW(szText), pTable[r].szText, 64 - lstrlenW(szText));
        for (INT c = 0; c < 17 && pTable[r].anCtrlId[c] != 0; c++) {
            if (pTable[r].anCtrlId[c] == -1)
                continue;
            // The title goes to the dialog window whatever id row 0 names, and it is set from the
            // table's text without the indent.
            HWND h = r == 0 ? hDlg : GetDlgItem(hDlg, pTable[r].anCtrlId[c]);
            if (h)
                SetWindowTextW(h, r == 0 ? pTable[r].szText : szText);
        }
    }
}

// Turns a status code into the key of its text in the dialog's string table. A new code needs a
// case here and a row in that table; otherwise StatusText gives an empty text.
LPCWSTR StatusKey(LONG nCode) {
    switch (nCode) {
    case CONSUM_STATUS_EMPTY:
        return TEXT("ConsumEmpty");
    case CONSUM_STATUS_NEAREMPTY:
        return TEXT("ConsumNearEmpty");
    case CONSUM_STATUS_NEARFULL:
        return TEXT("ConsumNearFull");
    case CONSUM_STATUS_FULL:
        return TEXT("ConsumFull");
    case CONSUM_STATUS_READY:
        return TEXT("ConsumReady");
    default:
        return nullptr;
    }
}

void StatusText(LONG nCode, LPWSTR pszText, INT cchText) {
    pszText[0] = 0;
    LPCWSTR pszKey = StatusKey(nCode);
    const DLGDISPSTR* pTable = GetDispStrTableById(kDialog);
    if (!pszKey || !pTable)
        return;
    // The table's keys are narrow strings, so the key is converted before the compare. The zeroed
    // last byte keeps it terminated.
    CHAR szKey[32] = {};
    WideCharToMultiByte(CP_ACP, 0, pszKey, -1, szKey, sizeof(szKey) - 1, nullptr, nullptr);
    for (INT r = 0; r < 64 && pTable[r].anCtrlId[0] != 0; r++)
        if (lstrcmpiA(pTable[r].szKey, szKey) == 0) {
            lstrcpynW(pszText, pTable[r].szText, cchText);
            return;
        }
}

} // namespace

// FALSE leaves the rows as they were: no host, no entry point, no memory or a failed request. An
// unsupported model returns TRUE, because the user has already been told by the message box.
BOOL Consum_Refresh(HWND hDlg, LPCSTR pszHost, LPCWSTR pszPrinter) {
    if (!pszHost || !pszHost[0])
        return FALSE;
    auto pfnModel = reinterpret_cast<PFN_MIB_IsModelOK>(GetDDProc(DDPROC_MIB_IsModelOK));
    auto pfnRequest = reinterpret_cast<PFN_MIB_MrkSupRequest>(GetDDProc(DDPROC_MIB_MrkSupRequest));
    if (!pfnModel || !pfnRequest)
        return FALSE;
    if (!pfnModel(pszHost)) {
        MessageBoxW(hDlg, TEXT("Printer is not support."), pszPrinter ? pszPrinter : TEXT(""),
                    MB_OK | MB_ICONWARNING);
        return TRUE;
    }
    HLOCAL hRows = LocalAlloc(LPTR, CONSUMITEM_ROWS * sizeof(CONSUMITEM));
    if (!hRows)
        return FALSE;
    auto* pRows = static_cast<PCONSUMITEM>(static_cast<void*>(hRows));
    // The request finds its rows by name, numbered from 1: row 0 asks for Consumable1. The buffer
    // is zeroed, so a row the request does not fill keeps kind 0.
    for (UINT n = 0; n < CONSUMITEM_ROWS; n++)
        wsprintfA(pRows[n].szItemName, "Consumable%u", n + 1);
    if (!pfnRequest(pszHost, CONSUMITEM_ROWS, pRows)) {
        LocalFree(hRows);
        return FALSE;
    }
    for (UINT n = 0; n < CONSUMITEM_ROWS; n++) {
        // The first id of the row's four; row 2, for example, starts at 1784 + 8 = 1792.
        const INT nLabel = kFirstRow + 4 * static_cast<INT>(n);
        const CONSUMITEM& row = pRows[n];
        switch (row.nKind) {
        // Kind 0 leaves no value beside the label: status text, bar and percentage are all hidden.
        case 0:
            Show(hDlg, nLabel + 1, FALSE);
            Show(hDlg, nLabel + 2, FALSE);
            Show(hDlg, nLabel + 3, FALSE);
            break;
        case 1: {
            Show(hDlg, nLabel + 1, FALSE);
            Show(hDlg, nLabel + 2, TRUE);
            Show(hDlg, nLabel + 3, TRUE);
            // Held to 0 to 100, so the bar and the percentage agree: a reported 130 shows as 100%,
            // a reported -5 as 0%.
            const LONG nLevel = row.nConsumValue < 0 ? 0 : row.nConsumValue > 100 ? 100 : row.nConsumValue;
            SendDlgItemMessageW(hDlg, nLabel + 2, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
            SendDlgItemMessageW(hDlg, nLabel + 2, PBM_SETBARCOLOR, 0, static_cast<LPARAM>(row.crBar));
            SendDlgItemMessageW(hDlg, nLabel + 2, PBM_SETPOS, static_cast<WPARAM>(nLevel), 0);
            WCHAR szPercent[16];
            wsprintfW(szPercent, TEXT("%d%%"), static_cast<INT>(nLevel));
            SetDlgItemTextW(hDlg, nLabel + 3, szPercent);
            break;
        }
        // Here nConsumValue is a status code and no level, so it goes to StatusText instead of the
        // bar.
        case 2: {
            Show(hDlg, nLabel + 1, TRUE);
            Show(hDlg, nLabel + 2, FALSE);
            Show(hDlg, nLabel + 3, FALSE);
            WCHAR szStatus[96];
            StatusText(row.nConsumValue, szStatus, 96);
            SetDlgItemTextW(hDlg, nLabel + 1, szStatus);
            break;
        }
        // Kind 3 removes the whole row, the label included.
        case 3:
            for (INT c = 0; c < 4; c++)
                Show(hDlg, nLabel + c, FALSE);
            break;
        default:
            break;
        }
    }
    LocalFree(hRows);
    return TRUE;
}

BOOL Consum_IsShopAddress(LPCWSTR pszUrl) {
    if (!pszUrl)
        return FALSE;
    const INT nScheme =
        CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, pszUrl, 8, TEXT("https://"), 8) == CSTR_EQUAL  ? 8
        : CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, pszUrl, 7, TEXT("http://"), 7) == CSTR_EQUAL ? 7
                                                                                                         : 0;
    if (nScheme == 0)
        return FALSE;
    // The host: letters, digits, '-' and '.', not starting or ending with a '.' or '-', up to '/', ':', '?'
    // or '#'; nothing else in the address may be a blank or a control character.
    LPCWSTR p = pszUrl + nScheme;
    INT nHost = 0;
    while (p[nHost] && p[nHost] != '/' && p[nHost] != ':' && p[nHost] != '?' && p[nHost] != '#') {
        const WCHAR c = p[nHost];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
              c == '.'))
            return FALSE;
        nHost++;
    }
    // The host must have 1 to 253 characters. The tests of p[0] and p[nHost - 1] rely on the empty
    // host having been refused first.
    if (nHost == 0 || nHost > 253 || p[0] == '.' || p[0] == '-' || p[nHost - 1] == '.' || p[nHost - 1] == '-')
        return FALSE;
    for (LPCWSTR q = p; *q; q++)
        if (*q <= ' ' || *q == 0x7F)
            return FALSE;
    return TRUE;
}

// The shop address of the description, or the built-in one when it is empty.
void Consum_ShopAddress(LPWSTR pszUrl, INT cchUrl) {
    pszUrl[0] = 0;
    LPCSTR pszAnsi = GetConsumablesAddress();
    if (pszAnsi && pszAnsi[0])
        MultiByteToWideChar(CP_ACP, 0, pszAnsi, static_cast<int>(strnlen(pszAnsi, 256)), pszUrl, cchUrl - 1);
    pszUrl[cchUrl - 1] = 0;
    // An address still empty at this point, such as when the description gives none, is replaced
    // by the built-in one.
    if (pszUrl[0] == 0)
        lstrcpynW(pszUrl, kDefaultShop, cchUrl);
}

namespace {

// The context is stored first, since later commands are ignored without it. The result of the
// first refresh is not looked at: the dialog opens even when the printer does not answer.
void Consum_OnInitDialog(HWND hDlg, ConsumCtx* pCtx) {
    SetWindowLongPtrW(hDlg, DWLP_USER, reinterpret_cast<LONG_PTR>(pCtx));
    Consum_SetLabels(hDlg);
    WCHAR szPrinter[260] = {};
    if (pCtx && pCtx->pSheet)
        Cmn_GetPrinterName(UiGetPrinterHandle(pCtx->pSheet), szPrinter, 260);
    Consum_Refresh(hDlg, pCtx ? pCtx->szHost : nullptr, szPrinter);
    WCHAR szUrl[257];
    Consum_ShopAddress(szUrl, 257);
    // No shop, or an address that is no http or https address with a valid host: the button cannot be used.
    if (GetSupplyShopSwitch() == 0) {
        // A size of zero makes the button vanish when there is no shop, whereas an unusable
        // address leaves it visible but greyed.
        SetWindowPos(GetDlgItem(hDlg, 1783), nullptr, 0, 0, 0, 0, SWP_NOZORDER);
        EnableWindow(GetDlgItem(hDlg, 1783), FALSE);
    } else if (!Consum_IsShopAddress(szUrl)) {
        EnableWindow(GetDlgItem(hDlg, 1783), FALSE);
    }
}

// The hook sees each message first and can end its handling. pCtx is null until WM_INITDIALOG has
// stored it, which is why WM_COMMAND tests it.
INT_PTR CALLBACK Dlg_ConsumablesProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    INT_PTR nResult = 0;
    if (Dlg_RunHook(kDialog, hDlg, uMsg, wParam, lParam, &nResult))
        return nResult;
    auto* pCtx = reinterpret_cast<ConsumCtx*>(GetWindowLongPtrW(hDlg, DWLP_USER));
    switch (uMsg) {
    case WM_INITDIALOG:
        Consum_OnInitDialog(hDlg, reinterpret_cast<ConsumCtx*>(lParam));
        return FALSE;
    case WM_DRAWITEM:
        return Dlg_DrawHintItem(hDlg, wParam, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    case WM_HELP:
    case WM_CONTEXTMENU:
        return Dlg_ShowHelp(uMsg, wParam, lParam, kHelp);
    case WM_COMMAND:
        if (!pCtx)
            return 0;
        switch (LOWORD(wParam)) {
        case IDCANCEL:
            EndDialog(hDlg, IDCANCEL);
            return TRUE;
        case 1782: {
            WCHAR szPrinter[260] = {};
            if (pCtx->pSheet)
                Cmn_GetPrinterName(UiGetPrinterHandle(pCtx->pSheet), szPrinter, 260);
            Consum_Refresh(hDlg, pCtx->szHost, szPrinter);
            return TRUE;
        }
        case 1783: {
            WCHAR szUrl[257];
            Consum_ShopAddress(szUrl, 257);
            // The address is fetched anew at the click, so it is checked again before the shell
            // gets it.
            if (Consum_IsShopAddress(szUrl))
                UiShellOpen(hDlg, szUrl);
            return TRUE;
        }
        default:
            return 0;
        }
    default:
        return 0;
    }
}

} // namespace

// The last byte of the zeroed host buffer is never copied over, so the name stays terminated. The
// context may live on this stack because the call returns only after the dialog has closed.
INT_PTR DlgBox_Consumables(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    ConsumCtx ctx = {};
    ctx.pSheet = pSheet;
    if (PSHEETWORK pWork = pSheet ? UiGetSheetWork(pSheet) : nullptr)
        memcpy(ctx.szHost, pWork->szPrinterHost, SHEETWORK_HOST_CHARS - 1);
    return MyDialogBox(GetDlgResInst(), hPage, kDialog, Dlg_ConsumablesProc, reinterpret_cast<LPARAM>(&ctx));
}
