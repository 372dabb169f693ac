// The Configure page: its initialisation, activation, leaving and apply, the option list and its value
// list with the tray chain, the utility list and Start Up, the printer's web page, help and drawing.
#include "cfgpage.h"
#include "consumables.h"
#include "devmerge.h"
#include "devoptreq.h"
#include "hostoptions.h"

#include <commctrl.h>

#include <stdio.h>
#include <string.h>

#include <authreg.h>
#include <drvdefaults.h>
#include <printerkey.h>
#include <uicrypt.h>

#include "../auth/acctdlgs.h"
#include "../auth/authdlgs.h"
#include "../auth/authexports.h"
#include "../auth/devoptions.h"
#include "../auth/hfcomm.h"
#include "../constraints/cstentry.h"
#include "../devmode/devmode.h"
#include "../framework/uidispstr.h"
#include "../framework/uidlgctl.h"
#include "../framework/uieditrules.h"
#include "../framework/uihelp.h"
#include "../framework/uihints.h"
#include "../framework/uimsgbox.h"
#include "../framework/uimytabpage.h"
#include "../framework/uipagehooks.h"
#include "../framework/uisheet.h"
#include "../framework/uisheetwork.h"
#include "../framework/uistopicons.h"
#include "../framework/uistopicontips.h"
#include "../pages/pagepattern.h"
#include "../pages/paperset.h"
#include "../startup/uniglobals.h"
#include "../view/viewframe.h"

namespace {

constexpr INT kPage = CFG_PAGE_ID;
constexpr INT kKeyChars = 20;
constexpr INT kKeyField = 73;      // the stored key's cipher field
constexpr INT kKeyTypedChars = 72; // the most of the key edit's text that is stored
constexpr INT kTrayList = 1844;

const DWORD kHelp[] = {1200, 11100, 1104, 11100, 1329, 7020,      1078, 7020,      1079, 7030,
                       1081, 7030,  1120, 7040,  1062, 7040,      1845, 7070,      1844, 7070,
                       1847, 7080,  1858, 7100,  2187, 7110,      2188, 7110,      1840, 7120,
                       1841, 7120,  1842, 7130,  1015, (DWORD)-1, 1016, (DWORD)-1, 0,    0};

const INT kStopIcons[] = {2502, 1120, 1121, 1122, 2222};
// Disabled while the sheet may not change the printer's settings.
const INT kLocked[] = {1081, 1062, 1847, 1858, 1841, 1842, 2187, 2188};

// The page's process-wide state (one Configure page at a time).
HWND s_hToolTip = nullptr;
WNDPROC s_pfnTrayListProc = nullptr;
LRESULT s_nValueSel = CB_ERR;      // the value list's selection after the last accepted change
BOOL s_bInterSvAtActivate = FALSE; // the middle-server authentication was chosen at the last activation
INT s_nTrayColumns = 0;            // the cells of the tray list's rows (its last fill)
bool s_bShowingKey = false;        // the page itself writes the key edit: no change of the user's

PDEVOPTION DevOpt(LPCPROPSHEETPAGEW pSheet) {
    return pSheet ? UiGetDevOption(pSheet) : nullptr;
}

PSHEETWORK Work(LPCPROPSHEETPAGEW pSheet) {
    return pSheet ? UiGetSheetWork(pSheet) : nullptr;
}

bool Applied(LPCPROPSHEETPAGEW pSheet) {
    PSHEETWORK p = Work(pSheet);
    return p && SheetWork_Read<INT>(p, SHEETWORK_CFG_APPLIED) != 0;
}

void SetApplied(LPCPROPSHEETPAGEW pSheet, INT nValue) {
    if (PSHEETWORK p = Work(pSheet))
        SheetWork_Write<INT>(p, SHEETWORK_CFG_APPLIED, nValue);
}

// The item of the table whose position (its id on the page) is nId; null for none.
const DEVOPTITEM* ItemById(LONG_PTR nId) {
    const DEVOPTITEM* p = GetDevOptItemTable();
    for (INT i = 0; p && p[i].szKey[0] != 0; i++)
        if (p[i].nIndex == nId)
            return &p[i];
    return nullptr;
}

// The value at position n of an item; null outside its list.
const OPTLISTITEM* ValueAt(const DEVOPTITEM* pItem, LONG n) {
    if (!pItem || n < 0 || n >= Cfg_CountValues(pItem))
        return nullptr;
    return &pItem->pValues[n];
}

// The selected value position of an item; -1 when the item lies outside the record.
LONG SelectedIndex(const DEVOPTION* pOpt, const DEVOPTITEM* pItem) {
    if (!pOpt || !pItem || pItem->nIndex < 0 || pItem->nIndex >= static_cast<LONG>(DEVOPTION_MAX_OPTIONS))
        return -1;
    return pOpt->nOptionIndex[pItem->nIndex];
}

const DEVOPTITEM* SelectedItem(HWND hPage) {
    const LRESULT nRow = DlgGetListSel(hPage, 1078);
    if (nRow == LB_ERR)
        return nullptr;
    return ItemById(DlgGetListItemData(hPage, 1078, static_cast<INT>(nRow)));
}

bool StartsWithNoCase(LPCSTR psz, LPCSTR pszPrefix) {
    const size_t n = strlen(pszPrefix);
    return psz && CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, psz, static_cast<int>(strnlen(psz, n)),
                                 pszPrefix, static_cast<int>(n)) == CSTR_EQUAL;
}

// ---- The option list and its values -------------------------------------------------------------------

void FillOptionList(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    HWND hList = GetDlgItem(hPage, 1078);
    const DEVOPTITEM* pItems = GetDevOptItemTable();
    if (!hList)
        return;
    const PDEVOPTION pOpt = DevOpt(pSheet);
    SendMessageW(hList, WM_SETREDRAW, FALSE, 0);
    const LRESULT nTop = SendMessageW(hList, LB_GETTOPINDEX, 0, 0);
    SendMessageW(hList, LB_RESETCONTENT, 0, 0);
    for (INT i = 0; pItems && pItems[i].szKey[0] != 0; i++) {
        if (Cfg_CountValues(&pItems[i]) < 2)
            continue;
        WCHAR szRow[100] = {};
        lstrcpynW(szRow, pItems[i].szName, 48);
        if (const OPTLISTITEM* pValue = ValueAt(&pItems[i], SelectedIndex(pOpt, &pItems[i]))) {
            lstrcatW(szRow, u"\t");
            WCHAR szValue[49] = {};
            lstrcpynW(szValue, pValue->szText, 49);
            lstrcatW(szRow, szValue);
        }
        const LRESULT nRow = SendMessageW(hList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(szRow));
        if (nRow >= 0)
            SendMessageW(hList, LB_SETITEMDATA, static_cast<WPARAM>(nRow), pItems[i].nIndex);
    }
    SendMessageW(hList, LB_SETTOPINDEX, static_cast<WPARAM>(nTop > 0 ? nTop : 0), 0);
    SendMessageW(hList, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(hList, nullptr, TRUE);
}

void RefillOptionList(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    const LRESULT nRow = DlgGetListSel(hPage, 1078);
    FillOptionList(hPage, pSheet);
    if (nRow != LB_ERR)
        DlgSetListSel(hPage, 1078, static_cast<INT>(nRow));
}

void FillValueCombo(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    if (!DlgHasItem(hPage, 1081))
        return;
    DlgResetCombo(hPage, 1081);
    const DEVOPTITEM* pItem = SelectedItem(hPage);
    if (!pItem)
        return;
    const INT nValues = Cfg_CountValues(pItem);
    for (INT k = 0; k < nValues; k++) {
        const LRESULT n = DlgAddComboString(hPage, 1081, 0, pItem->pValues[k].szText);
        if (n >= 0)
            DlgSetComboItemData(hPage, 1081, static_cast<INT>(n), pItem->pValues[k].nId);
    }
    const LONG nSel = SelectedIndex(DevOpt(pSheet), pItem);
    DlgSetComboSel(hPage, 1081, nSel >= 0 && nSel < nValues ? nSel : -1);
}

// The selected value's position becomes the item's setting, whatever was stored before (a negative stored
// index too); an input tray runs the tray chain.
void StoreValueSel(HWND hPage, LPCPROPSHEETPAGEW pSheet, const DEVOPTITEM* pItem, LRESULT nSel) {
    PDEVOPTION pOpt = DevOpt(pSheet);
    const OPTLISTITEM* pValue = ValueAt(pItem, static_cast<LONG>(nSel));
    if (!pOpt || !pValue || pItem->nIndex < 0 || pItem->nIndex >= static_cast<LONG>(DEVOPTION_MAX_OPTIONS))
        return;
    (void)hPage;
    pOpt->nOptionIndex[pItem->nIndex] = static_cast<LONG>(nSel);
    if (StartsWithNoCase(pItem->szKey, "OpInTray"))
        Cfg_ApplyTrayChain(pOpt, GetDevOptItemTable(), pItem->szKey, pValue->szKey);
}

// ---- The utility list -----------------------------------------------------------------------------------

// The description's utility rows lie packed in the start-up pool: each is copied out before it is read.
bool UtilityAt(INT k, OPTLISTITEM* pOut) {
    const BYTE* p = reinterpret_cast<const BYTE*>(GetStartupOptionList144("Lumeridge", 0));
    if (!p || k < 0 || k >= 47)
        return false;
    memcpy(pOut, p + static_cast<size_t>(k) * OPTLISTITEM_SIZE, OPTLISTITEM_SIZE);
    pOut->szText[47] = 0;
    return pOut->szKey[0] != 0;
}

void FillUtilityCombo(HWND hPage) {
    if (!DlgHasItem(hPage, 1841))
        return;
    DlgResetCombo(hPage, 1841);
    OPTLISTITEM row;
    for (INT k = 0; UtilityAt(k, &row); k++) {
        const LRESULT n = DlgAddComboString(hPage, 1841, 0, row.szText);
        if (n >= 0)
            DlgSetComboItemData(hPage, 1841, static_cast<INT>(n), k);
    }
}

void SelectUtility(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    PDEVOPTION pOpt = DevOpt(pSheet);
    if (!pOpt || !DlgHasItem(hPage, 1841))
        return;
    const LRESULT nCount = DlgGetComboCount(hPage, 1841);
    for (INT n = 0; n < nCount; n++) {
        OPTLISTITEM row;
        if (UtilityAt(static_cast<INT>(DlgGetComboItemData(hPage, 1841, n)), &row) &&
            (row.nId & 0xFF) == pOpt->bLumeridge) {
            DlgSetComboSel(hPage, 1841, n);
            return;
        }
    }
    DlgSetComboSel(hPage, 1841, -1);
}

// The chosen entry's id (its low 8 bits); no entry chosen stores 0.
void StoreUtility(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    PDEVOPTION pOpt = DevOpt(pSheet);
    if (!pOpt || !DlgHasItem(hPage, 1841))
        return;
    const LRESULT nSel = DlgGetComboSel(hPage, 1841);
    OPTLISTITEM row;
    const bool bRow =
        nSel != CB_ERR &&
        UtilityAt(static_cast<INT>(DlgGetComboItemData(hPage, 1841, static_cast<INT>(nSel))), &row);
    pOpt->bLumeridge = bRow ? static_cast<BYTE>(row.nId & 0xFF) : 0;
}

// ---- The encryption key ---------------------------------------------------------------------------------
// The key is the printer's pass phrase: it is kept only as the UI string cipher's text in the device options
// (byDevicePassword with nDevicePasswordLen), never in the clear; the work area holds its first characters
// while the sheet is open and the page wipes them when it closes.

bool KeyFeature() {
    return GetCmnDcFeatures().fgEncryptionKey != 0;
}

bool KeyRead(LPCPROPSHEETPAGEW pSheet) {
    PSHEETWORK p = Work(pSheet);
    return p && SheetWork_Read<INT>(p, SHEETWORK_CFG_KEYREAD) != 0;
}

void SetKeyRead(LPCPROPSHEETPAGEW pSheet, INT nValue) {
    if (PSHEETWORK p = Work(pSheet))
        SheetWork_Write<INT>(p, SHEETWORK_CFG_KEYREAD, nValue);
}

void PutWorkKey(LPCPROPSHEETPAGEW pSheet, size_t cbOffset, LPCSTR pszText) {
    DevMerge_PutWorkKey(Work(pSheet), cbOffset, pszText);
}

void GetWorkKey(LPCPROPSHEETPAGEW pSheet, size_t cbOffset, CHAR (&szOut)[SHEETWORK_CFG_KEYCHARS]) {
    memset(szOut, 0, sizeof(szOut));
    if (const PSHEETWORK p = Work(pSheet))
        memcpy(szOut, reinterpret_cast<const BYTE*>(p) + cbOffset, SHEETWORK_CFG_KEYCHARS - 1);
}

INT StoredKey(LPCPROPSHEETPAGEW pSheet, CHAR (&szOut)[kKeyField]) {
    return DevMerge_StoredKey(UiGetPrinterHandle(pSheet), DevOpt(pSheet), szOut);
}

// The key edit's text in the ANSI code page, at most 72 characters, in a zeroed 73-byte buffer.
void TypedKey(HWND hPage, CHAR (&szOut)[kKeyField]) {
    SecureZeroMemory(szOut, sizeof(szOut));
    WCHAR szWide[kKeyTypedChars + 1] = {};
    GetDlgItemTextW(hPage, 2188, szWide, kKeyTypedChars + 1);
    if (szWide[0] && WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, szWide, -1, szOut, kKeyField - 1,
                                         nullptr, nullptr) <= 0)
        SecureZeroMemory(szOut, sizeof(szOut));
    szOut[kKeyField - 1] = 0;
    SecureZeroMemory(szWide, sizeof(szWide));
}

// The key edit shows an ANSI text (written by the page, not typed).
void SetKeyEdit(HWND hPage, LPCSTR pszText) {
    WCHAR szWide[kKeyField] = {};
    if (pszText && pszText[0])
        MultiByteToWideChar(CP_ACP, 0, pszText, -1, szWide, kKeyField - 1);
    s_bShowingKey = true;
    SetDlgItemTextW(hPage, 2188, szWide);
    s_bShowingKey = false;
    SecureZeroMemory(szWide, sizeof(szWide));
}

void ShowKeyCheck(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    if (const DEVOPTION* pOpt = DevOpt(pSheet); pOpt && KeyFeature() && DlgHasItem(hPage, 2187))
        CheckDlgButton(hPage, 2187, pOpt->nEncryptionKey ? BST_CHECKED : BST_UNCHECKED);
}

// The key the printer reported (a factory-default or user-defined key) once it was read, else the stored key;
// an unidentified or unknown key type leaves the edit as it is.
void ShowEncryptionKey(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    PSHEETWORK pWork = Work(pSheet);
    if (!KeyFeature() || !pWork || !DlgHasItem(hPage, 2188))
        return;
    if (KeyRead(pSheet)) {
        const SHORT nType = SheetWork_Read<SHORT>(pWork, SHEETWORK_CFG_KEYTYPE);
        if (nType == 1 || nType == 2) {
            CHAR szKey[SHEETWORK_CFG_KEYCHARS];
            GetWorkKey(pSheet, SHEETWORK_CFG_DEVKEY, szKey);
            SetKeyEdit(hPage, szKey);
            SecureZeroMemory(szKey, sizeof(szKey));
        }
        return;
    }
    CHAR szKey[kKeyField];
    StoredKey(pSheet, szKey);
    SetKeyEdit(hPage, szKey);
    SecureZeroMemory(szKey, sizeof(szKey));
}

// The key edit's text into the device options as cipher text; the work area remembers its first 20
// characters. A text the cipher cannot keep (no cipher named, empty) leaves no key at all.
void StoreEncryptionKey(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    PDEVOPTION pOpt = DevOpt(pSheet);
    if (!pOpt || !KeyFeature() || !DlgHasItem(hPage, 2188))
        return;
    CHAR szKey[kKeyField];
    TypedKey(hPage, szKey);
    PutWorkKey(pSheet, SHEETWORK_CFG_KEYATACTIVATE, szKey);
    const INT cb =
        UiCrypt_EncryptPassword(UiGetPrinterHandle(pSheet), reinterpret_cast<BYTE*>(szKey), kKeyField);
    SecureZeroMemory(pOpt->byDevicePassword, sizeof(pOpt->byDevicePassword));
    pOpt->nDevicePasswordLen = 0;
    if (cb > 0 && cb <= kKeyField) {
        memcpy(pOpt->byDevicePassword, szKey, static_cast<size_t>(cb));
        pOpt->nDevicePasswordLen = static_cast<SHORT>(cb);
    }
    SecureZeroMemory(szKey, sizeof(szKey));
}

// EN_UPDATE of the key edit: the typed text filtered by its rule; a text other than the one the page started
// with marks the page changed.
void OnEncryptionKeyEdit(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    const DEVOPTION* pOpt = DevOpt(pSheet);
    if (s_bShowingKey || !pOpt)
        return;
    if (pOpt->nAutoAcquisition == 0)
        SetKeyRead(pSheet, 0);
    if (UiEditFilterChars(hPage, pSheet, 2188, 0, 0, 0, kKeyChars) != 1)
        return;
    CHAR szTyped[kKeyField], szAtActivate[SHEETWORK_CFG_KEYCHARS];
    TypedKey(hPage, szTyped);
    GetWorkKey(pSheet, SHEETWORK_CFG_KEYATACTIVATE, szAtActivate);
    if (strcmp(szTyped, szAtActivate) != 0)
        UiMarkPageChanged(hPage, pSheet);
    SecureZeroMemory(szTyped, sizeof(szTyped));
    SecureZeroMemory(szAtActivate, sizeof(szAtActivate));
}

// Whether a checked key may be kept: its edit rule (with the rule's own warning), then the cipher's limits
// (with the reason). A description that names no cipher keeps no key: the user is told and may go on.
bool KeyAccepted(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    if (IsDlgButtonChecked(hPage, 2187) != BST_CHECKED)
        return true;
    if (!UiEditValidate(hPage, pSheet, 2188, 0, 0, 0, kKeyChars))
        return false;
    WCHAR szWide[kKeyTypedChars + 2] = {};
    GetDlgItemTextW(hPage, 2188, szWide, kKeyTypedChars + 2);
    const INT nRefused = UiCrypt_CheckPassword(szWide, kKeyField);
    SecureZeroMemory(szWide, sizeof(szWide));
    static const struct {
        INT nRefused;
        UINT nMessage;
    } kReasons[] = {{UICRYPT_REFUSED_NOCIPHER, AUTHMSG_NOCIPHER},
                    {UICRYPT_REFUSED_LENGTH, AUTHMSG_TOOLONG},
                    {UICRYPT_REFUSED_PLUS, AUTHMSG_PLUS},
                    {UICRYPT_REFUSED_CHARSET, AUTHMSG_CHARSET}};
    for (const auto& r : kReasons)
        if (r.nRefused == nRefused) {
            UiMessageBoxMsg(hPage, AUTHMSG_CAPTION, r.nMessage, 0, MB_OK | MB_ICONWARNING, 0, 0);
            return nRefused == UICRYPT_REFUSED_NOCIPHER;
        }
    return true;
}

// ---- Enable rules ---------------------------------------------------------------------------------------

void UpdateControls(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    PDEVOPTION pOpt = DevOpt(pSheet);
    PSHEETWORK pWork = Work(pSheet);
    if (!pOpt)
        return;
    // Options the printer reported are the printer's: its tray media are not set by hand, and the values
    // stay open only while the printer's service does not fix them.
    const bool bRead =
        pOpt->nAutoAcquisition != 0 && pWork && SheetWork_Read<INT>(pWork, SHEETWORK_DEV_OPTIONSREAD);
    DlgEnableVisibleItem(hPage, 1847, !bRead);
    DlgEnableVisibleItem(hPage, 1081, !bRead || VXLK_GetDeviceApiVersion(pSheet) == 0);
    // A key the printer reported is the printer's while its settings are acquired automatically.
    const bool bKeyFixed = pOpt->nAutoAcquisition != 0 && KeyRead(pSheet);
    DlgEnableVisibleItem(hPage, 2187, !bKeyFixed);
    DlgEnableVisibleItem(hPage, 2188, !bKeyFixed && IsDlgButtonChecked(hPage, 2187) == BST_CHECKED);
    DlgEnableVisibleItem(hPage, 1842, pOpt->bLumeridge != 0 || (pWork && pWork->szPrinterHost[0] != 0));
    if (!UiCanModifyPrnSettings(pSheet))
        for (INT nId : kLocked)
            DlgEnableVisibleItem(hPage, nId, FALSE);
}

// ---- The printer's answer -------------------------------------------------------------------------------

// A field of a request row read within its 32 bytes.
void RowText(const CHAR* pField, CHAR (&szOut)[32]) {
    const size_t n = strnlen(pField, 31);
    memcpy(szOut, pField, n);
    szOut[n] = 0;
}

// The entries of a media list, stepping by each entry's own size; a size that cannot hold an entry ends it.
template <typename Take> void WalkMediaList(const OPTLISTITEM* pList, Take take) {
    const BYTE* p = reinterpret_cast<const BYTE*>(pList);
    for (INT n = 0; p && n < 4096; n++) {
        const OPTLISTITEM* e = reinterpret_cast<const OPTLISTITEM*>(p);
        if (e->cbSize < OPTLISTITEM_SIZE || e->cbSize > 4096 || e->szKey[0] == 0)
            return;
        if (take(*e))
            return;
        p += e->cbSize;
    }
}

// The stored value of a tray field.
LONG TrayFieldValue(const SRCTRAYSETTING& t, INT nField) {
    switch (nField) {
    case CFG_TRAY_SIZE:
        return t.nPaperSize;
    case CFG_TRAY_DIR:
        return t.nPaperDir;
    case CFG_TRAY_TYPE:
        return t.nPaperType;
    case CFG_TRAY_WEIGHT:
        return t.nPaperWeight;
    case CFG_TRAY_COLOR:
        return t.nPaperColor;
    default:
        return t.nPaperPrePunched;
    }
}

void StoreTrayField(SRCTRAYSETTING& t, INT nField, LONG nId) {
    switch (nField) {
    case CFG_TRAY_SIZE:
        t.nPaperSize = static_cast<WORD>(nId);
        break;
    case CFG_TRAY_DIR:
        t.nPaperDir = static_cast<WORD>(nId);
        break;
    case CFG_TRAY_TYPE:
        t.nPaperType = static_cast<WORD>(nId);
        break;
    case CFG_TRAY_WEIGHT:
        t.nPaperWeight = static_cast<WORD>(nId);
        break;
    case CFG_TRAY_COLOR:
        t.nPaperColor = static_cast<WORD>(nId);
        break;
    default:
        t.nPaperPrePunched = static_cast<BYTE>(nId & 0xFF);
        break;
    }
}

// The options the printer reported become the page's options; the list, the values and the hints follow.
void MergeOptionValues(HWND hPage, LPCPROPSHEETPAGEW pSheet, const DEVOPTREQ* pReq) {
    if (DevMerge_Options(DevOpt(pSheet), pReq))
        UiMarkPageChanged(hPage, pSheet);
    RefillOptionList(hPage, pSheet);
    FillValueCombo(hPage, pSheet);
    const DEVOPTITEM* pItem = SelectedItem(hPage);
    DoConstraints(0, hPage, s_hToolTip, 0, pItem ? pItem->nIndex : -1, 0);
    DispHintControl(hPage, pSheet, kPage);
    UpdateControls(hPage, pSheet);
}

// The printer's encryption setting: its key type and key text are kept in the work area, a user-defined key
// checks the box and any other type clears it; a key other than the stored one (by length, or by its text in
// any case) is a change of the page.
void MergeEncryptionKey(HWND hPage, LPCPROPSHEETPAGEW pSheet, const DEVOPTREQ* pReq) {
    PDEVOPTION pOpt = DevOpt(pSheet);
    PSHEETWORK pWork = Work(pSheet);
    if (!pOpt || !pReq)
        return;
    const DWORD dwKey = DevMerge_Key(UiGetPrinterHandle(pSheet), pOpt, pWork, pReq);
    if ((dwKey & DEVMERGE_KEYBOX) && DlgHasItem(hPage, 2187))
        CheckDlgButton(hPage, 2187, pOpt->nEncryptionKey ? BST_CHECKED : BST_UNCHECKED);
    const bool bChanged = dwKey != 0;
    if (!pReq->bUiOptionsChanged && !pReq->bKeyRead) {
        DoConstraints(0, hPage, s_hToolTip, 1062, -1, 0);
        UpdateControls(hPage, pSheet);
        return;
    }
    if (bChanged)
        UiMarkPageChanged(hPage, pSheet);
    RefillOptionList(hPage, pSheet);
    FillValueCombo(hPage, pSheet);
    const DEVOPTITEM* pItem = SelectedItem(hPage);
    DoConstraints(0, hPage, s_hToolTip, 0, pItem ? pItem->nIndex : -1, 0);
    DispHintControl(hPage, pSheet, kPage);
    UpdateControls(hPage, pSheet);
}

// With automatic acquisition off: only the printer's address and whether it can be reached.
void RefreshHostAddress(LPCPROPSHEETPAGEW pSheet) {
    PSHEETWORK pWork = Work(pSheet);
    PDEVOPTION pOpt = DevOpt(pSheet);
    if (!pWork || !pOpt)
        return;
    SheetWork_Write<INT>(pWork, SHEETWORK_DEV_REACHABLE, 0);
    SheetWork_Write<INT>(pWork, SHEETWORK_DEV_OPTIONSREAD, 0);
    WCHAR szPrinter[MAX_PATH] = {};
    if (!Cmn_GetPrinterName(UiGetPrinterHandle(pSheet), szPrinter, MAX_PATH))
        return;
    DWORD dwUsb = 0;
    CHAR szHost[SHEETWORK_HOST_CHARS] = {};
    if (Dev_GetPrinterAddress(1, GetDDProcLibHandle(), szPrinter, pOpt, &dwUsb, szHost, sizeof(szHost)) !=
        DEVADDR_OK)
        return;
    szHost[sizeof(szHost) - 1] = 0;
    memcpy(pWork->szPrinterHost, szHost, sizeof(szHost));
    SheetWork_Write<INT>(pWork, SHEETWORK_DEV_USBPRINTER, dwUsb ? 1 : 0);
    auto pfnBidi = reinterpret_cast<PFN_DDProc_IsEnableBdcLib>(
        reinterpret_cast<void*>(GetDDProc(DDPROC_IsEnableBdcLib)));
    if (dwUsb || (pfnBidi && pfnBidi()))
        SheetWork_Write<INT>(pWork, SHEETWORK_DEV_REACHABLE, 1);
}

LPVOID VxlkSession(LPCPROPSHEETPAGEW pSheet) {
    PSHEETWORK pWork = Work(pSheet);
    return pWork ? SheetWork_Read<LPVOID>(pWork, SHEETWORK_DEV_VXLKSESSION) : nullptr;
}

// The tray list shows the paper of the device options' tray records (templates without it: nothing).
void RefillTrayList(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    if (DlgHasItem(hPage, kTrayList))
        s_nTrayColumns = Basic_FillTrayMediaList(hPage, pSheet, kTrayList);
}

// The printer's answer of a successful read: tray media, options and key, the key shown when it was read.
void MergeRead(HWND hPage, LPCPROPSHEETPAGEW pSheet, const DEVOPTREQ* pReq) {
    DevMerge_Trays(DevOpt(pSheet), pReq);
    RefillTrayList(hPage, pSheet);
    MergeOptionValues(hPage, pSheet, pReq);
    MergeEncryptionKey(hPage, pSheet, pReq);
}

// Activation's read: the printer's options, tray media and key with automatic acquisition on, the address
// alone with it off. A printer that cannot be read changes nothing and shows nothing.
void ReadOnActivate(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    PDEVOPTION pOpt = DevOpt(pSheet);
    if (!pOpt)
        return;
    SetKeyRead(pSheet, 0);
    if (pOpt->nAutoAcquisition == 0) {
        RefreshHostAddress(pSheet);
        return;
    }
    DEVOPTREQ req;
    DevOptReq_Init(&req);
    if (VXLK_GetDeviceOptions(hPage, UiGetPrinterHandle(pSheet), VxlkSession(pSheet), pOpt,
                              UiGetPrivDevmode(pSheet), reinterpret_cast<LPBYTE>(Work(pSheet)), &req))
        MergeRead(hPage, pSheet, &req);
    DevOptReq_Release(&req);
}

// Acquisition Setting: only an OK that changed the switch, the address kind, the host address or the device
// login's password reads the printer again (automatic acquisition on) or finds its address (off).
void OnAcquisitionSetting(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    PDEVOPTION pOpt = DevOpt(pSheet);
    PSHEETWORK pWork = Work(pSheet);
    if (!pOpt || !pWork)
        return;
    const SHORT nAuto = pOpt->nAutoAcquisition;
    const BYTE nDest = pOpt->nDestCustomize;
    WCHAR szHost[64] = {}, szPass[SHEETWORK_PASSWORD_W_CHARS] = {};
    memcpy(szHost, pOpt->szHostAddress, sizeof(WCHAR) * 63);
    BYTE* pPass = reinterpret_cast<BYTE*>(pWork) + SHEETWORK_PASSWORD_W;
    memcpy(szPass, pPass, sizeof(WCHAR) * (SHEETWORK_PASSWORD_W_CHARS - 1));
    const INT_PTR nResult = DlgBox_AcquisitionSetting(hPage, pSheet);
    const bool bChanged = nAuto != pOpt->nAutoAcquisition || nDest != pOpt->nDestCustomize ||
                          memcmp(szHost, pOpt->szHostAddress, sizeof(WCHAR) * 63) != 0 ||
                          memcmp(szPass, pPass, sizeof(WCHAR) * (SHEETWORK_PASSWORD_W_CHARS - 1)) != 0;
    SecureZeroMemory(szPass, sizeof(szPass));
    if (nResult != 1 || !bChanged)
        return;
    UiMarkPageChanged(hPage, pSheet);
    GetPrinterHostCtx(nullptr, pSheet);
    DEVOPTREQ req;
    DevOptReq_Init(&req);
    if (pOpt->nAutoAcquisition != 0) {
        if (VXLK_GetDeviceOptionsFwd(hPage, UiGetPrinterHandle(pSheet), VxlkSession(pSheet), pOpt,
                                     UiGetPrivDevmode(pSheet), reinterpret_cast<LPBYTE>(pWork), &req)) {
            MergeRead(hPage, pSheet, &req);
            if (KeyRead(pSheet)) {
                ShowKeyCheck(hPage, pSheet);
                ShowEncryptionKey(hPage, pSheet);
            }
        }
    } else {
        SetKeyRead(pSheet, 0);
        RefreshHostAddress(pSheet);
    }
    DoConstraints(0, hPage, s_hToolTip, 1062, -1, 0);
    UpdateControls(hPage, pSheet);
    DlgInvalidate(hPage);
    DevOptReq_Release(&req);
}

// Refresh: asked first; the read shows its own messages when it fails or is declined.
void OnRefresh(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    PDEVOPTION pOpt = DevOpt(pSheet);
    if (!pOpt || UiMessageBoxMsg(hPage, 8, 155, 0, MB_YESNO | MB_ICONQUESTION, 0, 0) != IDYES)
        return;
    DEVOPTREQ req;
    DevOptReq_Init(&req);
    INT bCancelled = 0, bReset = 0, bChanged = 0;
    if (VXLK_GetDeviceOptionsEx(hPage, UiGetPrinterHandle(pSheet), VxlkSession(pSheet), pOpt,
                                UiGetPrivDevmode(pSheet), reinterpret_cast<LPBYTE>(Work(pSheet)), &req,
                                &bCancelled, &bReset, &bChanged) &&
        !bCancelled) {
        if (bReset || bChanged)
            UiMarkPageChanged(hPage, pSheet);
        MergeOptionValues(hPage, pSheet, &req);
        SetKeyRead(pSheet, 0);
        MergeEncryptionKey(hPage, pSheet, &req);
        if (KeyRead(pSheet)) {
            ShowKeyCheck(hPage, pSheet);
            ShowEncryptionKey(hPage, pSheet);
        }
        if (DlgGetListSel(hPage, 1078) != LB_ERR) {
            const DEVOPTITEM* pItem = SelectedItem(hPage);
            DoConstraints(0, hPage, s_hToolTip, 1078, pItem ? pItem->nIndex : -1, 0);
        }
        UpdateControls(hPage, pSheet);
        DevMerge_Trays(DevOpt(pSheet), &req);
    }
    DlgInvalidate(hPage);
    RefillTrayList(hPage, pSheet);
    DevOptReq_Release(&req);
}

// The USB status object a read left in the sheet goes back to the device library.
void ReleaseUsbStatus(LPCPROPSHEETPAGEW pSheet) {
    PSHEETWORK pWork = Work(pSheet);
    HANDLE hStatus = pWork ? SheetWork_Read<HANDLE>(pWork, SHEETWORK_DEV_USBSTATUS) : nullptr;
    if (!hStatus)
        return;
    if (auto pfnDelete = reinterpret_cast<PFN_DDProc_DeletePrinterStatus_USB>(
            reinterpret_cast<void*>(GetDDProc(DDPROC_DeletePrinterStatus_USB))))
        pfnDelete(hStatus);
    SheetWork_Write<HANDLE>(pWork, SHEETWORK_DEV_USBSTATUS, nullptr);
}

// ---- Handlers -------------------------------------------------------------------------------------------

void SetOptionTabStop(HWND hPage) {
    HWND hList = GetDlgItem(hPage, 1078);
    const DEVOPTITEM* pItems = GetDevOptItemTable();
    if (!hList)
        return;
    HDC hdc = GetDC(hList);
    if (!hdc)
        return;
    HGDIOBJ hOld = SelectObject(hdc, reinterpret_cast<HGDIOBJ>(SendMessageW(hList, WM_GETFONT, 0, 0)));
    LONG nWidest = 0;
    for (INT i = 0; pItems && pItems[i].szKey[0] != 0; i++) {
        if (Cfg_CountValues(&pItems[i]) < 2)
            continue;
        SIZE size{};
        if (GetTextExtentPoint32W(hdc, pItems[i].szName, lstrlenW(pItems[i].szName), &size) &&
            size.cx > nWidest)
            nWidest = size.cx;
    }
    if (hOld)
        SelectObject(hdc, hOld);
    ReleaseDC(hList, hdc);
    LONG nBase = LOWORD(GetDialogBaseUnits());
    if (nBase < 1)
        nBase = 1;
    INT nStop = static_cast<INT>(nWidest * 4 / nBase + 10);
    SendMessageW(hList, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&nStop));
}

LRESULT CALLBACK TrayListWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_PAINT) {
        // The whole width of every painted band, so no row is left half drawn.
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hWnd, &ps);
        RECT rcClient, rcClip;
        GetClientRect(hWnd, &rcClient);
        if (GetClipBox(hdc, &rcClip) != ERROR) {
            rcClip.left = rcClient.left;
            rcClip.right = rcClient.right;
            InvalidateRect(hWnd, &rcClip, FALSE);
        }
        EndPaint(hWnd, &ps);
    }
    return s_pfnTrayListProc ? CallWindowProcW(s_pfnTrayListProc, hWnd, uMsg, wParam, lParam)
                             : DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

INT_PTR InitDialog(HWND hPage, LPARAM lParam) {
    SetWindowLongPtrW(hPage, DWLP_USER, lParam);
    LPCPROPSHEETPAGEW pSheet = reinterpret_cast<LPCPROPSHEETPAGEW>(lParam);
    View_SubclassViewWindow(kPage, hPage, pSheet);
    View_ResetScrollBars(hPage, pSheet);
    SetApplied(pSheet, 0);
    if (HWND hTray = GetDlgItem(hPage, 1844))
        s_pfnTrayListProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(hTray, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TrayListWndProc)));
    ReplaceDlgDispString(hPage, GetDispStrTableById(kPage));
    s_hToolTip = CreateToolWnd(hPage);
    StoreStopIconRect(hPage, UiGetStopIconTable());
    DispHintControl(hPage, pSheet, kPage);
    SetOptionTabStop(hPage);
    if (DlgHasItem(hPage, 2188))
        UiEditSetLimit(hPage, pSheet, 2188, kKeyChars);
    FillOptionList(hPage, pSheet);
    DlgSetListSel(hPage, 1078, 0);
    // The tray list shows the stored tray paper until the printer's answer replaces it.
    if (DlgHasItem(hPage, kTrayList)) {
        Basic_SetupTrayMediaColumns(hPage, kTrayList, TRUE);
        RefillTrayList(hPage, pSheet);
    }
    return TRUE;
}

INT_PTR SetActive(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    HWND hSheet = GetParent(hPage);
    PostMessageW(hSheet, WM_NEXTDLGCTL, static_cast<WPARAM>(SendMessageW(hSheet, PSM_GETTABCONTROL, 0, 0)),
                 TRUE);
    View_ResetScrollBars(hPage, pSheet);
    GetPrinterHostCtx(nullptr, pSheet);
    if (Applied(pSheet)) {
        SetApplied(pSheet, 0);
    } else {
        ReadOnActivate(hPage, pSheet);
    }
    RefillOptionList(hPage, pSheet);
    FillValueCombo(hPage, pSheet);
    const DEVOPTITEM* pItem = SelectedItem(hPage);
    DoConstraints(0, hPage, s_hToolTip, 0, pItem ? pItem->nIndex : -1, 0);
    DispHintControl(hPage, pSheet, kPage);
    CHAR szKey[kKeyField];
    StoredKey(pSheet, szKey);
    PutWorkKey(pSheet, SHEETWORK_CFG_KEYATACTIVATE, szKey);
    SecureZeroMemory(szKey, sizeof(szKey));
    ShowKeyCheck(hPage, pSheet);
    ShowEncryptionKey(hPage, pSheet);
    FillUtilityCombo(hPage);
    SelectUtility(hPage, pSheet);
    UpdateControls(hPage, pSheet);
    s_nValueSel = DlgGetComboSel(hPage, 1081);
    s_bInterSvAtActivate = IsDeviceOptionSelected(DevOpt(pSheet), GetDevOptItemTable(),
                                                  "DevUserAuthentication", "DevUserAuthentic_InterSV");
    SetWindowLongPtrW(hPage, DWLP_MSGRESULT, 0);
    return TRUE;
}

INT_PTR KillActive(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    if (UiGetSheetHostFlag(pSheet) == 0)
        Dev_SyncInstallableOptItems(pSheet, DevOpt(pSheet));
    if (PSHEETWORK pWork = Work(pSheet))
        memset(pWork->szPrinterHost, 0, sizeof(pWork->szPrinterHost));
    SetApplied(pSheet, 0);
    // No utility chosen stores 0: the page is always left.
    StoreUtility(hPage, pSheet);
    // A checked key its rule or the cipher refuses keeps the user on the page, at the key.
    BOOL bStay = FALSE;
    if (KeyFeature() && DlgHasItem(hPage, 2188)) {
        if (KeyAccepted(hPage, pSheet)) {
            StoreEncryptionKey(hPage, pSheet);
        } else {
            SetFocus(GetDlgItem(hPage, 2188));
            bStay = TRUE;
        }
    }
    SetWindowLongPtrW(hPage, DWLP_MSGRESULT, bStay);
    return TRUE;
}

// 1 "no authentication", 3 at the device, 2 a general server, 4 the middle server, else 0.
DWORD AuthMode(const DEVOPTION* pOpt) {
    static const struct {
        LPCSTR pszValue;
        DWORD dwMode;
    } kModes[] = {{"DevUserAuthentic_Dis", 1},
                  {"DevUserAuthentic_Engin", 3},
                  {"DevUserAuthentic_GeneralSV", 2},
                  {"DevUserAuthentic_InterSV", 4}};
    for (const auto& m : kModes)
        if (IsDeviceOptionSelected(pOpt, GetDevOptItemTable(), "DevUserAuthentication", m.pszValue))
            return m.dwMode;
    return 0;
}

// The authentication mode into the user's keys; leaving or choosing the middle server resets its stored
// screens and login kind.
void StoreAuthentication(LPCPROPSHEETPAGEW pSheet) {
    const DEVOPTION* pOpt = DevOpt(pSheet);
    HANDLE hPrinter = UiGetPrinterHandle(pSheet);
    if (!pOpt || !GetCmnDcFeatures().fgInterimAuthenticSetting)
        return;
    AuthReg_SetAuthType(hPrinter, GetVendorName(), AuthMode(pOpt));
    const BOOL bInterSv = IsDeviceOptionSelected(pOpt, GetDevOptItemTable(), "DevUserAuthentication",
                                                 "DevUserAuthentic_InterSV");
    if (!bInterSv == !s_bInterSvAtActivate)
        return;
    MsReg_DeleteControlInfo(hPrinter);
    MsReg_DeleteRenewalFlag(hPrinter);
    MsReg_DeleteInterimUI(hPrinter, GetVendorName());
    MsReg_DeleteInterimUITmp(hPrinter, GetVendorName());
    MsReg_SetUpdateFlag(hPrinter, GetVendorName(), 1);
    MsReg_SetResetFlag(hPrinter, 0);
    AuthReg_SetUserType(hPrinter, GetVendorName(), 0);
}

// The device login's password (the work area's UTF-16 text) in code page 1252, enciphered into the work
// area's 76-byte record and written as the printer's "VexilinkDrvUserPass". Nothing is written when it does
// not encipher (no cipher named, empty, refused): the password is never stored in the clear.
void StoreDrvUserPass(LPCPROPSHEETPAGEW pSheet) {
    PSHEETWORK pWork = Work(pSheet);
    if (!pWork)
        return;
    BYTE* pRecord = reinterpret_cast<BYTE*>(pWork) + SHEETWORK_PASSWORD;
    WCHAR szPass[SHEETWORK_PASSWORD_W_CHARS] = {};
    memcpy(szPass, reinterpret_cast<const BYTE*>(pWork) + SHEETWORK_PASSWORD_W,
           sizeof(WCHAR) * (SHEETWORK_PASSWORD_W_CHARS - 1));
    BYTE abBlock[SHEETWORK_PASSWORD_LENGTH + sizeof(SHORT)] = {};
    const SHORT nLen =
        static_cast<SHORT>(UiCrypt_EncryptPasswordW(UiGetPrinterHandle(pSheet), szPass, abBlock, kKeyField));
    SecureZeroMemory(szPass, sizeof(szPass));
    if (nLen > 0) {
        memcpy(abBlock + SHEETWORK_PASSWORD_LENGTH, &nLen, sizeof(nLen));
        memcpy(pRecord, abBlock, sizeof(abBlock));
        VXLK_WriteDrvUserPass(UiGetPrinterHandle(pSheet), abBlock);
    }
    SecureZeroMemory(abBlock, sizeof(abBlock));
}

INT_PTR Apply(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    StoreEncryptionKey(hPage, pSheet);
    UiCallOemCallback(pSheet, 6);
    if (UiGetSheetHostFlag(pSheet) == 0)
        Dev_StoreFreeMem(pSheet);
    SetApplied(pSheet, 1);
    StoreAuthentication(pSheet);
    StoreDrvUserPass(pSheet);
    SetWindowLongPtrW(hPage, DWLP_MSGRESULT, PSNRET_NOERROR);
    return TRUE;
}

void OnOptionSelChange(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    const DEVOPTITEM* pItem = SelectedItem(hPage);
    DoConstraints(0, hPage, s_hToolTip, 1078, pItem ? pItem->nIndex : -1, 0);
    DispHintControl(hPage, pSheet, kPage);
    FillValueCombo(hPage, pSheet);
    s_nValueSel = DlgGetComboSel(hPage, 1081);
    UpdateControls(hPage, pSheet);
}

void OnValueSelChange(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    const DEVOPTITEM* pItem = SelectedItem(hPage);
    PDEVOPTION pOpt = DevOpt(pSheet);
    if (!pItem || !pOpt)
        return;
    LONG anKept[DEVOPTION_MAX_OPTIONS];
    memcpy(anKept, pOpt->nOptionIndex, sizeof(anKept));
    StoreValueSel(hPage, pSheet, pItem, DlgGetComboSel(hPage, 1081));
    const INT nResult = static_cast<INT>(DoConstraints(0, hPage, s_hToolTip, 1081, pItem->nIndex, 0));
    if (nResult == 100 || nResult == 101) {
        // Every input tray goes back to what it was, then the remembered value is chosen again.
        const DEVOPTITEM* pItems = GetDevOptItemTable();
        for (INT i = 0; pItems && pItems[i].szKey[0] != 0; i++)
            if (StartsWithNoCase(pItems[i].szKey, "OpInTray") && SelectedIndex(pOpt, &pItems[i]) >= 0)
                pOpt->nOptionIndex[pItems[i].nIndex] = anKept[pItems[i].nIndex];
        DlgSetComboSel(hPage, 1081, static_cast<INT>(s_nValueSel));
        StoreValueSel(hPage, pSheet, pItem, s_nValueSel);
    }
    DispHintControl(hPage, pSheet, kPage);
    RefillOptionList(hPage, pSheet);
    s_nValueSel = DlgGetComboSel(hPage, 1081);
    if (memcmp(anKept, pOpt->nOptionIndex, sizeof(anKept)) != 0)
        UiMarkPageChanged(hPage, pSheet);
    DlgInvalidate(hPage);
}

void OnUtilitySelChange(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    PDEVOPTION pOpt = DevOpt(pSheet);
    if (!pOpt)
        return;
    const BYTE bKept = pOpt->bLumeridge;
    StoreUtility(hPage, pSheet);
    const INT nResult = static_cast<INT>(DoConstraints(0, hPage, s_hToolTip, 1841, -1, 0));
    if (nResult == 100 || nResult == 101) {
        pOpt->bLumeridge = bKept;
        SelectUtility(hPage, pSheet);
    }
    DispHintControl(hPage, pSheet, kPage);
    if (pOpt->bLumeridge != bKept)
        UiMarkPageChanged(hPage, pSheet);
    UpdateControls(hPage, pSheet);
}

void OnKeyCheck(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    PDEVOPTION pOpt = DevOpt(pSheet);
    if (!pOpt)
        return;
    const SHORT nKept = pOpt->nEncryptionKey;
    if (KeyFeature())
        pOpt->nEncryptionKey = IsDlgButtonChecked(hPage, 2187) == BST_CHECKED ? 1 : 0;
    const INT nResult = static_cast<INT>(DoConstraints(0, hPage, nullptr, 2187, -1, 0));
    if (nResult == 100 || nResult == 101) {
        pOpt->nEncryptionKey = nKept;
        CheckDlgButton(hPage, 2187, nKept ? BST_CHECKED : BST_UNCHECKED);
    }
    DispHintControl(hPage, pSheet, kPage);
    if (pOpt->nEncryptionKey != nKept)
        UiMarkPageChanged(hPage, pSheet);
    UpdateControls(hPage, pSheet);
}

// The printer's web page: Start Up (with no utility chosen) and command 1103.
void OpenWebPage(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    PSHEETWORK pWork = Work(pSheet);
    if (!pWork || pWork->szPrinterHost[0] == 0)
        return;
    CHAR szHost[SHEETWORK_HOST_CHARS] = {};
    lstrcpynA(szHost, pWork->szPrinterHost, SHEETWORK_HOST_CHARS);
    WCHAR szUrl[96] = {};
    if (View_MakePrinterUrl(szHost, szUrl, 96))
        UiShellOpen(hPage, szUrl);
}

INT_PTR Command(HWND hPage, LPCPROPSHEETPAGEW pSheet, WPARAM wParam) {
    if (!pSheet)
        return FALSE;
    const WORD wId = LOWORD(wParam), wCode = HIWORD(wParam);
    switch (wId) {
    case 1078:
        if (wCode == LBN_SELCHANGE)
            OnOptionSelChange(hPage, pSheet);
        break;
    case 1081:
        if (wCode == CBN_SELENDOK)
            OnValueSelChange(hPage, pSheet);
        break;
    case 1841:
        if (wCode == CBN_SELENDOK)
            OnUtilitySelChange(hPage, pSheet);
        break;
    case 2187:
        OnKeyCheck(hPage, pSheet);
        break;
    case 2188:
        if (wCode == EN_UPDATE)
            OnEncryptionKeyEdit(hPage, pSheet);
        break;
    case 1858:
        OnAcquisitionSetting(hPage, pSheet);
        return TRUE;
    case 1847:
        // Media Type Setting: the tray list shows the device options' tray paper again.
        RefillTrayList(hPage, pSheet);
        break;
    case 1842:
        if (PDEVOPTION pOpt = DevOpt(pSheet); pOpt && pOpt->bLumeridge == 0)
            OpenWebPage(hPage, pSheet);
        break;
    case 1103:
        OpenWebPage(hPage, pSheet);
        break;
    case 1101:
        DlgBox_Consumables(hPage, pSheet);
        break;
    case 1062:
        if (wCode == BN_CLICKED)
            OnRefresh(hPage, pSheet);
        break;
    default:
        break;
    }
    return FALSE;
}

void DrawListItem(const DRAWITEMSTRUCT* pItem) {
    if (pItem->itemID == static_cast<UINT>(-1)) {
        DrawFocusRect(pItem->hDC, &pItem->rcItem);
        return;
    }
    if (pItem->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
        const bool bSelected = (pItem->itemState & ODS_SELECTED) != 0;
        FillRect(pItem->hDC, &pItem->rcItem, GetSysColorBrush(bSelected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
        WCHAR szText[100] = {};
        if (SendMessageW(pItem->hwndItem, CB_GETLBTEXTLEN, pItem->itemID, 0) < 100)
            SendMessageW(pItem->hwndItem, CB_GETLBTEXT, pItem->itemID, reinterpret_cast<LPARAM>(szText));
        SetBkMode(pItem->hDC, TRANSPARENT);
        SetTextColor(pItem->hDC, GetSysColor(bSelected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        RECT rc = pItem->rcItem;
        rc.left += 2;
        DrawTextW(pItem->hDC, szText, -1, &rc, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    if (pItem->itemAction & ODA_FOCUS)
        DrawFocusRect(pItem->hDC, &pItem->rcItem);
}

INT_PTR DrawItem(HWND hPage, LPCPROPSHEETPAGEW pSheet, LPARAM lParam) {
    const DRAWITEMSTRUCT* pItem = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (!pItem)
        return FALSE;
    const INT nId = static_cast<INT>(pItem->CtlID);
    for (INT nIcon : kStopIcons)
        if (nIcon == nId) {
            ReqDrawStopInfoIcon(hPage, nId, pItem, UiGetStopIconTable());
            return TRUE;
        }
    switch (nId) {
    case 1015:
        HintDrawHintIcon(hPage, pItem);
        return TRUE;
    case 1104:
        View_PaintPreview(kPage, hPage, pItem->hDC, &pItem->rcItem, pSheet, UiGetPreviewPaintFlags(pSheet));
        return TRUE;
    case 1081:
    case 1841:
        DrawListItem(pItem);
        return TRUE;
    case kTrayList:
        Basic_DrawTrayMediaRow(hPage, pItem, s_nTrayColumns, kTrayList, FALSE);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

INT Cfg_CountValues(const DEVOPTITEM* pItem) {
    INT n = 0;
    while (pItem && pItem->pValues && pItem->pValues[n].szKey[0] != 0)
        n++;
    return n;
}

void Cfg_ApplyTrayChain(PDEVOPTION pDevOption, const DEVOPTITEM* pItems, LPCSTR pszItemKey,
                        LPCSTR pszValueKey) {
    if (!pDevOption || !pItems || !pszItemKey || !pszValueKey)
        return;
    const LONG nChanged = atol(pszItemKey + strnlen(pszItemKey, 8));
    const bool bInstall = StartsWithNoCase(pszValueKey, "Ena");
    for (INT i = 0; pItems[i].szKey[0] != 0; i++) {
        const DEVOPTITEM& item = pItems[i];
        if (!StartsWithNoCase(item.szKey, "OpInTray") || item.nIndex < 0 ||
            item.nIndex >= static_cast<LONG>(DEVOPTION_MAX_OPTIONS))
            continue;
        const LONG n = atol(item.szKey + 8);
        if (bInstall ? n >= nChanged : n <= nChanged)
            continue;
        const INT nValues = Cfg_CountValues(&item);
        for (INT k = 0; k < nValues; k++)
            if (StartsWithNoCase(item.pValues[k].szKey, bInstall ? "Ena" : "Dis")) {
                pDevOption->nOptionIndex[item.nIndex] = k;
                break;
            }
    }
}

BOOL Cfg_DefaultTrayValueKey(const OPTLISTITEM* pList, INT nField, DWORD nRow, LPSTR pszKey) {
    if (!pszKey)
        return FALSE;
    memset(pszKey, 0, 32);
    const LONG nUnknown = nField == CFG_TRAY_HOLE ? MEDIATYPELIST_HOLE_UNKNOWN_ID : MEDIATYPELIST_UNKNOWN_ID;
    const DEVOPTION* pDefaults = GetBuiltinDefaultDevOption();
    const LONG nDefault =
        pDefaults ? TrayFieldValue(pDefaults->TraySetting[nRow < DEVOPTION_TRAY_COUNT ? nRow : 0], nField)
                  : -2;
    const OPTLISTITEM *pUnknown = nullptr, *pByDefault = nullptr, *pFirst = nullptr;
    WalkMediaList(pList, [&](const OPTLISTITEM& e) {
        if (!pFirst)
            pFirst = &e;
        if (e.nId == nUnknown && !pUnknown)
            pUnknown = &e;
        if (!pByDefault && pDefaults &&
            (nField == CFG_TRAY_HOLE ? (e.nId & 0xFF) == nDefault : static_cast<WORD>(e.nId) == nDefault))
            pByDefault = &e;
        return pUnknown != nullptr;
    });
    const OPTLISTITEM* pTake = pUnknown ? pUnknown : pByDefault ? pByDefault : pFirst;
    if (!pTake)
        return FALSE;
    memcpy(pszKey, pTake->szKey, strnlen(pTake->szKey, 31));
    return TRUE;
}

INT Cfg_MergeTrayRows(PDEVOPTION pDevOption, const DEVOPTREQ* pReq, const MEDIATYPELIST* pMedia,
                      INT nDlgMediaType) {
    if (!pDevOption || !pReq || !pReq->pTrays || !pMedia)
        return 0;
    const OPTLISTITEM* lists[CFG_TRAY_FIELDS] = {pMedia->pSizeList,   pMedia->pOrientList, pMedia->pTypeList,
                                                 pMedia->pWeightList, pMedia->pColorList,  pMedia->pHoleList};
    INT nStored = 0;
    for (DWORD i = 0; i < pReq->nTrays && i < DEVOPTION_TRAY_COUNT; i++) {
        const DEVOPTREQTRAY& row = pReq->pTrays[i];
        const CHAR* fields[CFG_TRAY_FIELDS] = {row.szPaperSize,   row.szPaperDir,   row.szPaperType,
                                               row.szPaperWeight, row.szPaperColor, row.szPrePunched};
        for (INT f = 0; f < CFG_TRAY_FIELDS; f++) {
            if (f == CFG_TRAY_WEIGHT && nDlgMediaType != 1)
                continue;
            if ((f == CFG_TRAY_COLOR || f == CFG_TRAY_HOLE) && nDlgMediaType == 3)
                continue;
            CHAR szKey[32];
            RowText(fields[f], szKey);
            if (!szKey[0] && !Cfg_DefaultTrayValueKey(lists[f], f, i, szKey))
                continue;
            INT nId = 0;
            if (!Dev_FindMediaItemId(lists[f], szKey, &nId))
                continue;
            StoreTrayField(pDevOption->TraySetting[i], f, nId);
            nStored++;
        }
    }
    return nStored;
}

INT Cfg_MergeOptionRows(PDEVOPTION pDevOption, const DEVOPTITEM* pItems, const DEVOPTREQ* pReq) {
    if (!pDevOption || !pItems || !pReq || !pReq->pOptions)
        return 0;
    INT bChanged = 0;
    for (DWORD i = 0; i < pReq->nOptions && i < DEVOPTION_MAX_OPTIONS && pItems[i].szKey[0] != 0; i++) {
        const DEVOPTITEM& item = pItems[i];
        CHAR szItem[32], szValue[32];
        RowText(pReq->pOptions[i].szOption, szItem);
        RowText(pReq->pOptions[i].szValue, szValue);
        if (!szValue[0] || lstrcmpiA(szItem, item.szKey) != 0 || item.nIndex < 0 ||
            item.nIndex >= static_cast<LONG>(DEVOPTION_MAX_OPTIONS))
            continue;
        const INT nValues = Cfg_CountValues(&item);
        for (INT n = 0; n < nValues; n++) {
            if (lstrcmpiA(item.pValues[n].szKey, szValue) != 0)
                continue;
            if (pDevOption->nOptionIndex[item.nIndex] != n) {
                pDevOption->nOptionIndex[item.nIndex] = n;
                bChanged = 1;
            }
            break;
        }
    }
    return bChanged;
}

const DWORD* Cfg_HelpTable(void) {
    return kHelp;
}

extern "C" INT_PTR CALLBACK Prc_PrnDeviceOptionProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    INT_PTR nTaken = 0;
    if (Page_RunPrinterHooks(kPage, hDlg, uMsg, wParam, lParam, &nTaken))
        return nTaken;
    LPCPROPSHEETPAGEW pSheet = Page_Context(hDlg, uMsg, lParam);
    switch (uMsg) {
    case WM_INITDIALOG:
        return InitDialog(hDlg, lParam);
    case WM_COMMAND:
        return Command(hDlg, pSheet, wParam);
    case WM_NOTIFY: {
        const NMHDR* pHdr = reinterpret_cast<const NMHDR*>(lParam);
        if (!pHdr || !pSheet)
            return FALSE;
        const UINT code = pHdr->code;
        if (code == static_cast<UINT>(PSN_SETACTIVE))
            return SetActive(hDlg, pSheet);
        if (code == static_cast<UINT>(PSN_KILLACTIVE))
            return KillActive(hDlg, pSheet);
        if (code == static_cast<UINT>(PSN_APPLY))
            return Apply(hDlg, pSheet);
        if (code == static_cast<UINT>(PSN_HELP))
            UiShowHelp(hDlg, HELP_CONTEXT, 7000);
        return FALSE;
    }
    case WM_MEASUREITEM: {
        MEASUREITEMSTRUCT* pItem = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (!pItem || pItem->CtlType != ODT_COMBOBOX || (pItem->CtlID != 1081 && pItem->CtlID != 1841))
            return FALSE;
        pItem->itemHeight = 16;
        return TRUE;
    }
    case WM_DRAWITEM:
        return DrawItem(hDlg, pSheet, lParam);
    case WM_HELP: {
        const HELPINFO* pInfo = reinterpret_cast<const HELPINFO*>(lParam);
        if (pInfo)
            UiShowHelp(static_cast<HWND>(pInfo->hItemHandle), HELP_WM_HELP, UiPtrToDword(kHelp));
        return FALSE;
    }
    case WM_CONTEXTMENU:
        UiShowHelp(reinterpret_cast<HWND>(wParam), HELP_CONTEXTMENU, UiPtrToDword(kHelp));
        return FALSE;
    case WM_DESTROY:
        ReleaseUsbStatus(pSheet);
        PutWorkKey(pSheet, SHEETWORK_CFG_DEVKEY, nullptr);
        PutWorkKey(pSheet, SHEETWORK_CFG_KEYATACTIVATE, nullptr);
        if (HWND hTray = GetDlgItem(hDlg, 1844); hTray && s_pfnTrayListProc)
            SetWindowLongPtrW(hTray, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(s_pfnTrayListProc));
        s_pfnTrayListProc = nullptr;
        s_hToolTip = nullptr;
        return FALSE;
    default:
        return FALSE;
    }
}
