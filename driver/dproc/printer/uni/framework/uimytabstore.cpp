// UI framework: the My Tab arrangement's per-user and shared stores, the management switches, their setting
// dialog and the settings-file sections.
#include <windows.h>
#include <winspool.h>

#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include <drvdefaults.h>
#include <printerkey.h>

#include "../startup/uniglobals.h"
#include "uidlgbox.h"
#include "uidlgctl.h"
#include "uihelp.h"
#include "uiident.h"
#include "uimytabgroups.h"
#include "uimytabload.h"
#include "uimytabstore.h"
#include "uirights.h"
#include "uisheet.h"
#include "uisheetwork.h"

namespace {

// Keeps the My Tab arrangement, a list of positive group ids with a separator between the left and
// right columns and a 0 at the end, in a per-user registry value or, when shared, in the printer's
// data. MyTabSaveLayout writes the sheet record's list to the user value first, because
// MyTabStoreSharedLayout reads that value back to publish it. Export and import carry the list and
// four switches through an ini file, and the setting dialog edits the same switches in the sheet's
// DEVOPTION. Blocks from NewBlock and from the readers belong to the caller, which releases them
// with GlobalFree.
LPCWSTR ValueName(INT nKind) {
    return nKind == MYTAB_VALUE_INFO ? TEXT("MyTabInfo") : TEXT("MyTabData");
}

// GPTR gives fixed, zeroed memory, so the result is used directly as a pointer; null on failure.
LPVOID NewBlock(DWORD cb) {
    return GlobalAlloc(GPTR, cb);
}

bool ManagementOffered() {
    PCMNDCDATA pCmnDc = GetCmnDcData();
    return pCmnDc != nullptr && pCmnDc->Feature.fgMyTab_Management != 0;
}

// Entries of a stored block (cb bytes) before its 0, bounded by the block.
INT StoredLength(const INT* p, DWORD cb) {
    // The division drops an incomplete last entry: a block of 10 bytes is searched as 2 entries.
    return MyTabLayoutLength(p, static_cast<INT>(cb / sizeof(INT)));
}

// Pairs of control id and help id, closed by a pair of zeros as HELP_CONTEXTMENU expects.
const DWORD kSettingHelpIds[] = {MYTAB_SETTING_OPEN,
                                 8202,
                                 MYTAB_SETTING_SHARE,
                                 8203,
                                 MYTAB_SETTING_NOEDIT,
                                 8204,
                                 MYTAB_SETTING_GUIDE,
                                 8205,
                                 0,
                                 0};

// Share and no-edit depend on open alone; the guide box also needs both of them unchecked. With
// open and share checked, for example, the guide box is disabled. Check marks are left as they
// are.
void MyTabSettingUpdateControls(HWND hDlg) {
    const bool bOpen = IsDlgButtonChecked(hDlg, MYTAB_SETTING_OPEN) == BST_CHECKED;
    const bool bShare = IsDlgButtonChecked(hDlg, MYTAB_SETTING_SHARE) == BST_CHECKED;
    const bool bNoEdit = IsDlgButtonChecked(hDlg, MYTAB_SETTING_NOEDIT) == BST_CHECKED;
    DlgEnableVisibleItem(hDlg, MYTAB_SETTING_SHARE, bOpen);
    DlgEnableVisibleItem(hDlg, MYTAB_SETTING_NOEDIT, bOpen);
    DlgEnableVisibleItem(hDlg, MYTAB_SETTING_GUIDE, bOpen && !bShare && !bNoEdit);
}

} // namespace

// ---- Stores
// ------------------------------------------------------------------------------------------------

void MyTabWritePrinterData(HANDLE hPrinter, LPCVOID pData, DWORD cbData, INT nKind) {
    // An empty block is refused here, while MyTabWriteUserValue refuses only a null pointer.
    if (hPrinter == nullptr || hPrinter == INVALID_HANDLE_VALUE || pData == nullptr || cbData == 0)
        return;
    SetPrinterDataW(hPrinter, const_cast<LPWSTR>(ValueName(nKind)), REG_BINARY,
                    static_cast<LPBYTE>(const_cast<LPVOID>(pData)), cbData);
}

// Creates the key below HKEY_CURRENT_USER when it does not exist yet. Failures end the call
// silently, so a caller cannot tell whether the value was stored.
void MyTabWriteUserValue(HANDLE hPrinter, LPCVOID pData, DWORD cbData, INT nKind) {
    if (pData == nullptr)
        return;
    WCHAR szPath[MAX_PATH * 2];
    if (!MyTabUserKeyPath(hPrinter, szPath))
        return;
    HKEY hKey = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, szPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr) !=
        ERROR_SUCCESS)
        return;
    RegSetValueExW(hKey, ValueName(nKind), 0, REG_BINARY, static_cast<const BYTE*>(pData), cbData);
    RegCloseKey(hKey);
}

void MyTabWriteUserValueCtx(LPCPROPSHEETPAGEW pSheet, LPCVOID pData, DWORD cbData, INT nKind) {
    if (pSheet != nullptr)
        MyTabWriteUserValue(UiGetPrinterHandle(pSheet), pData, cbData, nKind);
}

// Unlike MyTabWriteUserValue, leaves the stored value alone when the length is 0 instead of
// replacing it with an empty one.
void MyTabWriteUserData(HANDLE hPrinter, LPCVOID pData, DWORD cbData, INT nKind) {
    if (pData != nullptr && cbData != 0)
        MyTabWriteUserValue(hPrinter, pData, cbData, nKind);
}

void MyTabWriteGuideFlag(LPCPROPSHEETPAGEW pSheet, LPCVOID pData, DWORD cbData) {
    MyTabWriteUserValueCtx(pSheet, pData, cbData, MYTAB_VALUE_INFO);
}

// ---- Arrangement
// -------------------------------------------------------------------------------------------

INT MyTabLayoutRoom(const MYTABSTATE* pState) {
    if (pState == nullptr || pState->pGroupTable == nullptr)
        return 0;
    const INT* p = static_cast<const INT*>(pState->pGroupTable);
    INT nIds = 0;
    bool bPageId = true; // the next entry names a page
    for (INT i = 0; i < static_cast<INT>(MYTAB_GROUP_TABLE_ROOM); i++) {
        const INT v = p[i];
        if (bPageId) {
            // Where a page id is due, 0 or a negative entry closes the table. A positive one is
            // consumed as the page and not counted.
            if (v <= 0)
                break;
            bPageId = false;
        } else if (v == MYTAB_PAGE_END) {
            bPageId = true;
        } else if (v > 0) {
            nIds++;
        } else if (v != MYTAB_GROUP_END) {
            // Group end marks are passed over uncounted; any other value that is not positive
            // stops the count, so a damaged table yields the ids found so far.
            break;
        }
    }
    return nIds + 2;
}

// Returns the index of the closing 0, or nRoom when there is none within the room. MyTabSaveLayout
// relies on that second result to recognise an unterminated list.
INT MyTabLayoutLength(const INT* pLayout, INT nRoom) {
    if (pLayout == nullptr || nRoom <= 0)
        return 0;
    INT n = 0;
    while (n < nRoom && pLayout[n] != MYTAB_LAYOUT_END)
        n++;
    return n;
}

void MyTabSaveLayout(LPCPROPSHEETPAGEW pSheet) {
    if (pSheet == nullptr)
        return;
    PMYTABSTATE pState = SheetWork_GetMyTabState(UiGetSheetWork(pSheet));
    if (pState == nullptr || pState->pLayout == nullptr)
        return;
    const INT nRoom = MyTabLayoutRoom(pState);
    if (nRoom <= 0)
        return;
    INT* pLayout = static_cast<INT*>(pState->pLayout);
    INT nCount = MyTabLayoutLength(pLayout, nRoom);
    if (nCount == nRoom)
        nCount = nRoom - 1; // no 0 inside the room: cut there
    // One entry more than the ids and separators, for the closing 0. The record's own list is not
    // modified, even when the copy is cut short.
    INT* pCopy = static_cast<INT*>(NewBlock(static_cast<DWORD>((nCount + 1) * sizeof(INT))));
    if (pCopy == nullptr)
        return;
    memcpy(pCopy, pLayout, static_cast<size_t>(nCount) * sizeof(INT));
    pCopy[nCount] = MYTAB_LAYOUT_END;
    MyTabWriteUserValueCtx(pSheet, pCopy, static_cast<DWORD>((nCount + 1) * sizeof(INT)), MYTAB_VALUE_DATA);
    GlobalFree(pCopy);
    // Must follow the user write, since the shared copy is taken from the stored user value and
    // not from the record. With 0 the permissions are not applied again.
    MyTabStoreSharedLayout(pSheet, 0);
}

// Publishes the user's stored arrangement to the printer's data when My Tab is both shown and
// shared. With bRefresh set, the permissions are applied to the DEVOPTION first, so the share test
// further down sees their outcome.
void MyTabStoreSharedLayout(LPCPROPSHEETPAGEW pSheet, INT bRefresh) {
    PDEVOPTION pDevOption = pSheet ? UiGetDevOption(pSheet) : nullptr;
    if (pDevOption == nullptr || pDevOption->bShowMyTab != 1)
        return;
    if (bRefresh) {
        Udc_ApplyMyTabPermission(GetCmnDcData(), pDevOption);
        if (pDevOption->bShareMyTab == 0) {
            // The stored flag is the inverse of the switch: guide on writes 0, guide off writes 1.
            // MyTabImportIni stores it the same way.
            DWORD dwFlag = pDevOption->bShowMyTabGuide == 0 ? 1 : 0;
            MyTabWriteGuideFlag(pSheet, &dwFlag, sizeof(dwFlag));
        }
    }
    if (pDevOption->bShareMyTab == 0)
        return;
    // Only the user's own arrangement is published: the description default never replaces a shared one.
    DWORD cb = 0;
    LPVOID pOwn = MyTabReadUserValueCtx(pSheet, &cb, MYTAB_VALUE_DATA);
    if (pOwn == nullptr)
        return;
    MyTabWritePrinterData(UiGetPrinterHandle(pSheet), pOwn, cb, MYTAB_VALUE_DATA);
    GlobalFree(pOwn);
}

// ---- Settings file
// -----------------------------------------------------------------------------------------

namespace {

const WCHAR kMngSection[] = TEXT("MyTab_Management");
const WCHAR kArrSection[] = TEXT("MyTab_Arrangement");
// Keys 01 to 99 are what the two-digit numbering names; further ones are read as they come, up to this.
const INT kMaxColumnEntries = 4096;

void WriteIniInt(LPCWSTR pszSection, LPCWSTR pszKey, INT nValue, LPCWSTR pszPath) {
    WCHAR szValue[16];
    // The longest INT, -2147483648, takes 11 characters, so the 16 leave room for the terminator.
    _snwprintf(szValue, 16, TEXT("%d"), nValue);
    WritePrivateProfileStringW(pszSection, pszKey, szValue, pszPath);
}

void ColumnKey(bool bLeft, INT n, LPWSTR pszKey) {
    // The precision pads to two digits: 1 gives MyTab_Left01, 100 gives MyTab_Left100. Callers
    // must pass a buffer of at least 32 characters.
    _snwprintf(pszKey, 32, bLeft ? TEXT("MyTab_Left%.2d") : TEXT("MyTab_Right%.2d"), n);
}

// The ids of one column from the file: keys 01, 02, ... until one is absent or 0 (or negative: group ids
// never are, and -1 would split the arrangement).
INT ReadColumn(bool bLeft, LPCWSTR pszPath, INT* pOut, INT nRoom) {
    INT n = 0;
    for (;;) {
        WCHAR szKey[32];
        ColumnKey(bLeft, n + 1, szKey);
        if (!UiIniKeyExists(kArrSection, szKey, pszPath))
            break;
        INT nId = static_cast<INT>(GetPrivateProfileIntW(kArrSection, szKey, 0, pszPath));
        if (nId <= 0)
            break;
        // Ids beyond the room are counted but not stored, so a call with null and 0 only measures
        // the column. With keys 01 and 02 present and 03 absent it returns 2. The result can
        // therefore exceed nRoom, and the caller has to clamp it.
        if (pOut != nullptr && n < nRoom)
            pOut[n] = nId;
        n++;
        // Bounds the loop, and with it the block that MyTabImportIni allocates, whatever the file
        // contains.
        if (n >= kMaxColumnEntries)
            break;
    }
    return n;
}

} // namespace

// Returns 0 only for a null argument. Without the management feature it returns 1 and leaves the
// file untouched; a missing arrangement also counts as success. hSecond is merely tested for null.
INT MyTabExportIni(HANDLE hPrinter, HANDLE hSecond, LPCWSTR pszIniPath, const DEVOPTION* pDevOption) {
    if (hPrinter == nullptr || hSecond == nullptr || pszIniPath == nullptr || pDevOption == nullptr)
        return 0;
    if (!ManagementOffered())
        return 1;
    WritePrivateProfileStringW(kMngSection, TEXT("Type"), TEXT("2"), pszIniPath);
    WriteIniInt(kMngSection, TEXT("MT_MngOpen"), pDevOption->bShowMyTab, pszIniPath);
    WriteIniInt(kMngSection, TEXT("MT_MngShare"), pDevOption->bShareMyTab, pszIniPath);
    WriteIniInt(kMngSection, TEXT("MT_MngEdit"), pDevOption->bAllowMyTabEdit, pszIniPath);
    WriteIniInt(kMngSection, TEXT("MT_MngGuide"), pDevOption->bShowMyTabGuide, pszIniPath);

    // A null key deletes the whole section. Otherwise keys left from a longer arrangement would
    // follow the new ones, and ReadColumn would take them as part of the column.
    WritePrivateProfileStringW(kArrSection, nullptr, nullptr, pszIniPath);
    DWORD cb = 0;
    LPVOID pLayout = nullptr;
    // The share switch selects the store, as it does in MyTabImportIni, so the file receives the
    // arrangement that is in force under the exported switches.
    if (pDevOption->bShareMyTab != 0) {
        pLayout = MyTabReadPrinterData(hPrinter, MYTAB_VALUE_DATA, &cb);
    } else {
        pLayout = MyTabReadUserValue(hPrinter, &cb, MYTAB_VALUE_DATA);
    }
    WritePrivateProfileStringW(kArrSection, TEXT("Is_MyTab_Arrangement"), pLayout ? TEXT("1") : TEXT("0"),
                               pszIniPath);
    if (pLayout == nullptr)
        return 1;
    const INT* p = static_cast<const INT*>(pLayout);
    const INT nCount = StoredLength(p, cb);
    bool bLeft = true;
    INT nInColumn = 0;
    for (INT i = 0; i < nCount; i++) {
        if (p[i] == MYTAB_LAYOUT_SEPARATOR) {
            // Only the first separator changes the column and restarts the numbering; a further
            // one is skipped and the right column goes on. The list 3, 5, separator, 7 becomes
            // Left01=3, Left02=5 and Right01=7.
            if (bLeft) {
                bLeft = false;
                nInColumn = 0;
            }
            continue;
        }
        // Numbers are given only to ids that are written, so the keys stay without gaps;
        // ReadColumn would stop at the first gap.
        if (p[i] <= 0)
            continue;
        WCHAR szKey[32];
        ColumnKey(bLeft, ++nInColumn, szKey);
        WriteIniInt(kArrSection, szKey, p[i], pszIniPath);
    }
    GlobalFree(pLayout);
    return 1;
}

// Reads back what MyTabExportIni wrote, with the same return values: 0 for a null argument,
// otherwise 1, even when there is no arrangement or no memory. The switches are imported before
// the arrangement because the share switch decides where it is stored.
INT MyTabImportIni(HANDLE hPrinter, HANDLE hSecond, LPCWSTR pszIniPath, PDEVOPTION pDevOption) {
    if (hPrinter == nullptr || hSecond == nullptr || pszIniPath == nullptr || pDevOption == nullptr)
        return 0;
    if (!ManagementOffered())
        return 1;
    static const struct {
        LPCWSTR pszKey;
        size_t cbOffset;
    } kSwitches[] = {{TEXT("MT_MngOpen"), offsetof(DEVOPTION, bShowMyTab)},
                     {TEXT("MT_MngShare"), offsetof(DEVOPTION, bShareMyTab)},
                     {TEXT("MT_MngEdit"), offsetof(DEVOPTION, bAllowMyTabEdit)},
                     {TEXT("MT_MngGuide"), offsetof(DEVOPTION, bShowMyTabGuide)}};
    for (const auto& s : kSwitches) {
        // A switch missing from the file keeps its present value. Each is written as a single BYTE
        // at its offset, so the table may list only members one byte wide.
        if (UiIniKeyExists(kMngSection, s.pszKey, pszIniPath))
            reinterpret_cast<BYTE*>(pDevOption)[s.cbOffset] =
                static_cast<BYTE>(GetPrivateProfileIntW(kMngSection, s.pszKey, 0, pszIniPath));
    }
    DWORD dwFlag = pDevOption->bShowMyTabGuide == 0 ? 1 : 0;
    // Written whatever the share switch says, whereas MyTabStoreSharedLayout writes the flag only
    // for an unshared arrangement.
    MyTabWriteUserValue(hPrinter, &dwFlag, sizeof(dwFlag), MYTAB_VALUE_INFO);

    // An absent key reads as 0, so a file without an arrangement leaves the stored one in place.
    if (GetPrivateProfileIntW(kArrSection, TEXT("Is_MyTab_Arrangement"), 0, pszIniPath) == 0)
        return 1;
    const INT nLeft = ReadColumn(true, pszIniPath, nullptr, 0);
    const INT nRight = ReadColumn(false, pszIniPath, nullptr, 0);
    // The two extra entries are the separator and the closing 0: 2 left and 1 right ids need 5
    // entries. Two empty columns still give a valid list of 2.
    const DWORD cb = static_cast<DWORD>((nLeft + nRight + 2) * sizeof(INT));
    INT* pLayout = static_cast<INT*>(NewBlock(cb));
    if (pLayout == nullptr)
        return 1;
    // The second pass never writes more than the first counted, whatever the file holds now.
    INT n = ReadColumn(true, pszIniPath, pLayout, nLeft);
    // ReadColumn returns the ids it saw, not those it stored; unclamped, the separator could land
    // outside the block if the file grew between the passes.
    n = n < nLeft ? n : nLeft;
    pLayout[n++] = MYTAB_LAYOUT_SEPARATOR;
    INT m = ReadColumn(false, pszIniPath, pLayout + n, nRight);
    n += m < nRight ? m : nRight;
    pLayout[n++] = MYTAB_LAYOUT_END;
    // Taken from the entries actually placed, since the second pass may also find fewer ids than
    // the first.
    const DWORD cbUsed = static_cast<DWORD>(n * sizeof(INT));
    if (pDevOption->bShareMyTab != 0)
        MyTabWritePrinterData(hPrinter, pLayout, cbUsed, MYTAB_VALUE_DATA);
    else
        MyTabWriteUserValue(hPrinter, pLayout, cbUsed, MYTAB_VALUE_DATA);
    GlobalFree(pLayout);
    return 1;
}

// ---- Relabelling
// -------------------------------------------------------------------------------------------

void MyTabRelabelDialog(HWND hDlg, INT nDialogId, LPCSTR pszSection) {
    // OK, Cancel, Default and Help from the common table.
    const DLGDISPSTR* pCommon = GetDispStrTable("Property_0", 0);
    static const struct {
        INT nId;
        LPCSTR pszKey;
    } kCommon[] = {{IDOK, "OK"}, {IDCANCEL, "Cancel"}, {1032, "Default"}, {9, "Help"}};
    for (const auto& c : kCommon) {
        LPCWSTR psz = pCommon ? GetDispStrText(pCommon, c.pszKey) : nullptr;
        if (psz != nullptr && psz[0] != 0 && GetDlgItem(hDlg, c.nId) != nullptr)
            SetDlgItemTextW(hDlg, c.nId, psz);
    }
    const DLGDISPSTR* pTable = GetDispStrTable(pszSection, 0);
    // A record whose first id is 0 ends the table.
    for (const DLGDISPSTR* p = pTable; p != nullptr && p->anCtrlId[0] != 0; p++) {
        if (p->szText[0] == 0)
            continue;
        // One text can serve several controls; the ids end at a 0 or after 17. The dialog's own id
        // among them means the caption.
        for (INT i = 0; i < 17 && p->anCtrlId[i] != 0; i++) {
            if (p->anCtrlId[i] == nDialogId)
                SetWindowTextW(hDlg, p->szText);
            else if (p->anCtrlId[i] > 0 && GetDlgItem(hDlg, p->anCtrlId[i]) != nullptr)
                SetDlgItemTextW(hDlg, p->anCtrlId[i], p->szText);
        }
    }
}

// ---- The My Tab Setting dialog
// -----------------------------------------------------------------------------

INT_PTR CALLBACK MyTabSettingDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_INITDIALOG: {
        MyTabRelabelDialog(hDlg, MYTAB_SETTING_DIALOG, "Dlg_MyTab_Management");
        // Stored before the sheet is looked up, because UiGetSheetContext receives nothing but the
        // window handle.
        SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
        const DEVOPTION* pDevOption = UiGetDevOption(UiGetSheetContext(hDlg));
        if (pDevOption != nullptr) {
            CheckDlgButton(hDlg, MYTAB_SETTING_OPEN, pDevOption->bShowMyTab ? BST_CHECKED : BST_UNCHECKED);
            CheckDlgButton(hDlg, MYTAB_SETTING_SHARE, pDevOption->bShareMyTab ? BST_CHECKED : BST_UNCHECKED);
            // This box is the inverse of its field: checked means editing is not allowed. IDOK
            // turns it back with !=.
            CheckDlgButton(hDlg, MYTAB_SETTING_NOEDIT,
                           pDevOption->bAllowMyTabEdit == 0 ? BST_CHECKED : BST_UNCHECKED);
            CheckDlgButton(hDlg, MYTAB_SETTING_GUIDE,
                           pDevOption->bShowMyTabGuide ? BST_CHECKED : BST_UNCHECKED);
        }
        // CheckDlgButton sends no BN_CLICKED, so the dependent boxes have to be brought in line
        // once by hand.
        MyTabSettingUpdateControls(hDlg);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        // The guide box is not listed because no other control depends on it.
        case MYTAB_SETTING_OPEN:
        case MYTAB_SETTING_SHARE:
        case MYTAB_SETTING_NOEDIT:
            if (HIWORD(wParam) == BN_CLICKED)
                MyTabSettingUpdateControls(hDlg);
            return TRUE;
        case IDOK: {
            PDEVOPTION pDevOption = UiGetDevOption(UiGetSheetContext(hDlg));
            if (pDevOption != nullptr) {
                // IsDlgButtonChecked ignores whether a box is enabled, so a disabled one is stored
                // with its check mark: open unchecked and share checked gives 0 and 1. The stores
                // are not written here, only the DEVOPTION.
                pDevOption->bShowMyTab = IsDlgButtonChecked(hDlg, MYTAB_SETTING_OPEN) == BST_CHECKED;
                pDevOption->bShareMyTab = IsDlgButtonChecked(hDlg, MYTAB_SETTING_SHARE) == BST_CHECKED;
                pDevOption->bAllowMyTabEdit = IsDlgButtonChecked(hDlg, MYTAB_SETTING_NOEDIT) != BST_CHECKED;
                pDevOption->bShowMyTabGuide = IsDlgButtonChecked(hDlg, MYTAB_SETTING_GUIDE) == BST_CHECKED;
            }
            EndDialog(hDlg, IDOK);
            return TRUE;
        }
        case IDCANCEL:
            EndDialog(hDlg, IDCANCEL);
            return TRUE;
        case 9:
            UiShowHelp(hDlg, HELP_CONTEXT, MYTAB_SETTING_HELP_TOPIC);
            return TRUE;
        default:
            break;
        }
        break;
    case WM_CONTEXTMENU:
        // wParam of WM_CONTEXTMENU is the window that was clicked, which the help needs to find
        // the control's id in the table.
        UiShowHelp(reinterpret_cast<HWND>(wParam), HELP_CONTEXTMENU,
                   reinterpret_cast<ULONG_PTR>(kSettingHelpIds));
        return TRUE;
    default:
        break;
    }
    return FALSE;
}

INT_PTR DlgBox_MyTabSetting(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    INT_PTR nResult = MyDialogBox(GetDlgResInst(), hPage, MYTAB_SETTING_DIALOG, MyTabSettingDlgProc,
                                  reinterpret_cast<LPARAM>(pSheet));
    // Only OK changes the DEVOPTION, so only then is the sheet told to enable Apply. The message
    // goes to the direct parent, so hPage must be a page sitting immediately in the property
    // sheet.
    if (nResult == IDOK)
        SendMessageW(GetParent(hPage), PSM_CHANGED, reinterpret_cast<WPARAM>(hPage), 0);
    return nResult;
}

// Chooses one of three feature settings: the client one for a connection, the general one for a
// local printer the user may administer, and the user one for the rest, including when the printer
// name cannot be read. The button shows only if the chosen setting is exactly 1.
INT MyTabShowSettingButton(HANDLE hPrinter) {
    PCMNDCDATA pCmnDc = GetCmnDcData();
    if (pCmnDc == nullptr || pCmnDc->Feature.fgMyTab_Management == 0)
        return 0;
    BYTE byOpen = pCmnDc->Feature.byMyTab_Open_User;
    if (IsConnectionPrinter(hPrinter)) {
        byOpen = pCmnDc->Feature.byMyTab_Open_Client;
    } else {
        WCHAR szName[PRINTERKEY_NAME_CHARS] = {};
        if (Cmn_GetPrinterName(hPrinter, szName, PRINTERKEY_NAME_CHARS) && UiCanAdministerPrinter(szName))
            byOpen = pCmnDc->Feature.byMyTab_Open;
    }
    return byOpen == 1 ? 1 : 0;
}
