// The sheet's device and account dialogs (see acctdlgs.h). Nothing is written before OK; a refused field
// keeps the dialog open with the focus on it.
#include "acctdlgs.h"

#include <cstring>

#include <drvdefaults.h>
#include <udccontext.h>
#include <uicrypt.h>

#include "../constraints/cstneighbours.h"
#include "../framework/uidlgbox.h"
#include "../framework/uidlgcancel.h"
#include "../framework/uieditrules.h"
#include "../framework/uihelp.h"
#include "../framework/uimsgbox.h"
#include "../framework/uisheet.h"
#include "../framework/uisheetwork.h"
#include "../pages/pagepattern.h"
#include "../startup/uniglobals.h"
#include "authdlgs.h"
#include "hfcomm.h"

namespace {

// Runs four modal dialogs through one dialog procedure, RunProc, which takes what differs between
// them from a DialogKind record: template, table name, and a fill and an accept function. The
// sheet context comes in as the dialog parameter; the fill function copies the device options or
// the private devmode into the controls, and at OK the accept function checks the input before it
// writes back. Passwords are deciphered only for display and wiped afterwards. Opening Acquisition
// Setting also records in the sheet work area whether the selected machine supports the device
// login, which VXLK_GetDrvLoginSupported reads later.
constexpr INT kHostChars = 63;     // szHostAddress without its NUL
constexpr INT kDrvPassChars = 72;  // the device login's password in the work area
constexpr INT kUserNameChars = 80; // szAuthUserName
constexpr INT kDeptNameChars = 12; // szDepartmentName
constexpr INT kEmailChars = 128;   // szEmailAddress
constexpr INT kPasswordChars = 64; // the longest secret the cipher keeps

LPCPROPSHEETPAGEW Ctx(HWND hDlg) {
    return UiGetSheetContext(hDlg);
}

// The selected value key of a device option, null when the table or the option has none.
LPCSTR SelectedValue(const DEVOPTION* pDev, const DEVOPTITEM* pItems, LPCSTR pszItem) {
    if (!pDev || !pItems)
        return nullptr;
    // The result is the position of the chosen value in the item's value list; a negative one
    // means that nothing is selected.
    INT n = GetDeviceOptionIndexByKey(pDev->nOptionIndex, pItems, pszItem);
    if (n < 0)
        return nullptr;
    // The item table has no count: an item with an empty key ends it, as an empty key also ends
    // each value list.
    for (INT i = 0; pItems[i].szKey[0] != 0; i++) {
        if (lstrcmpA(pItems[i].szKey, pszItem) != 0 || !pItems[i].pValues)
            continue;
        // The list is walked up to n instead of indexed, so a position beyond its end is not read:
        // with three values and n = 5 the loop stops at the empty key and the result is null.
        for (INT v = 0; pItems[i].pValues[v].szKey[0] != 0; v++)
            if (v == n)
                return pItems[i].pValues[v].szKey;
        return nullptr;
    }
    return nullptr;
}

// Takes a fixed-size field that may be filled to its last character without a NUL. At most 129
// characters go into the zeroed buffer of 130, so the text is terminated in any case: the e-mail
// address passes 128 and is shown whole, while a field of 200 would be cut to 129.
void SetText(HWND hDlg, INT nId, const WCHAR* pszField, INT cchField) {
    WCHAR sz[130] = {};
    INT n = cchField < static_cast<INT>(ARRAYSIZE(sz)) - 1 ? cchField : static_cast<INT>(ARRAYSIZE(sz)) - 1;
    memcpy(sz, pszField, sizeof(WCHAR) * static_cast<SIZE_T>(n));
    SetDlgItemTextW(hDlg, nId, sz);
}

// cchField counts the terminating NUL here, unlike in SetText, so callers pass the character limit
// plus one (64 for the host address). The field is wiped first so that a shorter text leaves
// nothing of a longer old one behind it.
void ReadText(HWND hDlg, INT nId, WCHAR* pszField, INT cchField) {
    SecureZeroMemory(pszField, sizeof(WCHAR) * static_cast<SIZE_T>(cchField));
    GetDlgItemTextW(hDlg, nId, pszField, cchField);
    pszField[cchField - 1] = 0;
}

// A filled field passes its edit rule (an empty one is not checked against the least length).
BOOL Valid(HWND hDlg, LPCPROPSHEETPAGEW pSheet, INT nId) {
    return GetWindowTextLengthW(GetDlgItem(hDlg, nId)) == 0 || UiEditValidate(hDlg, pSheet, nId, 0, 0, 0, 0);
}

// A stored secret deciphered into an edit control; the plain copies are wiped.
void ShowSecret(HWND hDlg, INT nId, HANDLE hPrinter, const BYTE* pField, INT cbField, SHORT nLen) {
    CHAR szPlain[96] = {};
    WCHAR sz[kPasswordChars + 2] = {};
    // The length is stored data and is checked against its field, and the field against the local
    // buffer, before anything is copied. A length that does not fit shows as an empty control.
    if (nLen > 0 && nLen <= cbField && cbField <= static_cast<INT>(sizeof(szPlain))) {
        // The cipher works in place, so it gets a copy and the settings keep the enciphered bytes.
        memcpy(szPlain, pField, static_cast<SIZE_T>(cbField));
        INT n = UiCrypt_DecryptPassword(hPrinter, szPlain, nLen, cbField);
        // Code page 1252 gives one character for each byte, so 64 bytes fill at most 64
        // characters. An explicit length adds no NUL; the zeroed rest of sz supplies it.
        if (n > 0 && n <= kPasswordChars)
            MultiByteToWideChar(1252, 0, szPlain, n, sz, kPasswordChars);
    }
    // This runs after a failed decipher too, which clears whatever the control held.
    SetDlgItemTextW(hDlg, nId, sz);
    SendDlgItemMessageW(hDlg, nId, EM_SETPASSWORDCHAR, L'*', 0);
    SecureZeroMemory(szPlain, sizeof(szPlain));
    SecureZeroMemory(sz, sizeof(sz));
}

// The common end of the dialogs' commands.
INT_PTR OnCommon(HWND hDlg, WPARAM wParam, INT nTemplate) {
    LPCPROPSHEETPAGEW pSheet = Ctx(hDlg);
    switch (LOWORD(wParam)) {
    case IDCANCEL:
        return Dlg_CancelRestoreDMode(hDlg, pSheet);
    // 9 is IDHELP, the Help button; the template number serves as the help topic.
    case 9:
        UiShowHelp(hDlg, HELP_CONTEXT, nTemplate);
        return TRUE;
    default:
        // Edit controls report each change here, and the field's rule then filters its characters.
        // FALSE leaves the command to the default handling.
        if (HIWORD(wParam) == EN_CHANGE)
            UiEditFilterChars(hDlg, pSheet, LOWORD(wParam), 0, 0, 0, 0);
        return FALSE;
    }
}

// ---- 154 Acquisition Setting --------------------------------------------------------------------------

void AcqUpdateEnable(HWND hDlg) {
    EnableWindow(GetDlgItem(hDlg, ACQ_HOST), IsDlgButtonChecked(hDlg, ACQ_DESTNAME) == BST_CHECKED);
}

void AcqInit(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    const DEVOPTION* pDev = UiGetDevOption(pSheet);
    PSHEETWORK pWork = UiGetSheetWork(pSheet);
    const CMNDCDATA* pCmn = GetCmnDcData();
    // Worked out and recorded before the device options are tested, so the work area gets a fresh
    // flag even when there are no options to show; the version is then 0.
    const INT bLogin = Acq_MachineSupportsDrvLogin(pSheet);
    if (pWork)
        SheetWork_Write<INT>(pWork, SHEETWORK_ACQ_DRVLOGIN, bLogin);
    if (!pDev)
        return;
    CheckDlgButton(hDlg, ACQ_AUTO, pDev->nAutoAcquisition ? BST_CHECKED : BST_UNCHECKED);
    // Only 2 stands for an address of its own; any other value selects the port. AcqAccept writes
    // back just 2 or 0.
    CheckRadioButton(hDlg, ACQ_DESTPORT, ACQ_DESTNAME,
                     pDev->nDestCustomize == 2 ? ACQ_DESTNAME : ACQ_DESTPORT);
    UiEditSetLimit(hDlg, pSheet, ACQ_HOST, kHostChars);
    SetText(hDlg, ACQ_HOST, pDev->szHostAddress, kHostChars);
    // The device login's password: only where the description offers it; editable for a machine that
    // supports the login.
    const BOOL bOffered = pCmn && pCmn->Feature.fgVXLKDriverUserPassword;
    HWND hPassword = GetDlgItem(hDlg, ACQ_DRVPASSWORD);
    ShowWindow(hPassword, bOffered ? SW_SHOW : SW_HIDE);
    // The label is found as the window just before the edit control in z-order, which follows the
    // order of the template. Moving either control there would show or hide the wrong one.
    if (HWND hLabel = hPassword ? GetWindow(hPassword, GW_HWNDPREV) : nullptr) // its label
        ShowWindow(hLabel, bOffered ? SW_SHOW : SW_HIDE);
    // AcqAccept takes the enabled state as its sign to check and store the password, so this
    // condition also decides whether the work area may change.
    EnableWindow(GetDlgItem(hDlg, ACQ_DRVPASSWORD), bOffered && bLogin);
    UiEditSetLimit(hDlg, pSheet, ACQ_DRVPASSWORD, kDrvPassChars);
    if (pWork) {
        // One character longer than the stored record, so a password that fills the record still
        // ends with a NUL.
        WCHAR sz[SHEETWORK_PASSWORD_W_CHARS + 1] = {};
        memcpy(sz, reinterpret_cast<const BYTE*>(pWork) + SHEETWORK_PASSWORD_W,
               sizeof(WCHAR) * SHEETWORK_PASSWORD_W_CHARS);
        SetDlgItemTextW(hDlg, ACQ_DRVPASSWORD, sz);
        SecureZeroMemory(sz, sizeof(sz));
    }
    SendDlgItemMessageW(hDlg, ACQ_DRVPASSWORD, EM_SETPASSWORDCHAR, L'*', 0);
    AcqUpdateEnable(hDlg);
}

// Each check that can refuse the input comes before the first write to the device options or the
// work area, so a FALSE result leaves both untouched. Without device options there is nothing to
// store and the dialog may close.
BOOL AcqAccept(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    PDEVOPTION pDev = UiGetDevOption(pSheet);
    PSHEETWORK pWork = UiGetSheetWork(pSheet);
    if (!pDev)
        return TRUE;
    const BOOL bName = IsDlgButtonChecked(hDlg, ACQ_DESTNAME) == BST_CHECKED;
    // Valid accepts an empty field, so a missing host address has to be refused separately.
    if (bName && GetWindowTextLengthW(GetDlgItem(hDlg, ACQ_HOST)) == 0) {
        // A host address of its own needs one.
        UiMessageBoxMsg(hDlg, 1, 3, 0, MB_OK | MB_ICONWARNING, 0, 0);
        SetFocus(GetDlgItem(hDlg, ACQ_HOST));
        return FALSE;
    }
    const BOOL bPassword = IsWindowEnabled(GetDlgItem(hDlg, ACQ_DRVPASSWORD));
    if ((bName && !Valid(hDlg, pSheet, ACQ_HOST)) || (bPassword && !Valid(hDlg, pSheet, ACQ_DRVPASSWORD)))
        return FALSE;
    WCHAR szPass[SHEETWORK_PASSWORD_W_CHARS + 1] = {};
    CHAR szAnsi[SHEETWORK_PASSWORD_TEXT] = {};
    if (bPassword && pWork) {
        GetDlgItemTextW(hDlg, ACQ_DRVPASSWORD, szPass, kDrvPassChars + 1);
        // Set when a character has no place in code page 1252. WC_NO_BEST_FIT_CHARS keeps such a
        // character from being replaced by a similar one, which would store a password other than
        // the one typed.
        BOOL bDefault = FALSE;
        // An empty password skips the conversion; both buffers are still zero, so an empty record
        // of length 0 is stored. Otherwise the -1 makes the NUL part of the output: 72 characters
        // need 73 bytes.
        if (szPass[0] && (WideCharToMultiByte(1252, WC_NO_BEST_FIT_CHARS, szPass, -1, szAnsi,
                                              kDrvPassChars + 1, nullptr, &bDefault) <= 0 ||
                          bDefault)) {
            // Wiped before the message box, which would otherwise keep the plain text on the stack
            // for as long as the user leaves it open.
            SecureZeroMemory(szPass, sizeof(szPass));
            SecureZeroMemory(szAnsi, sizeof(szAnsi));
            UiMessageBoxMsg(hDlg, AUTHMSG_CAPTION, AUTHMSG_CHARSET, 0, MB_OK | MB_ICONWARNING, 0, 0);
            SetFocus(GetDlgItem(hDlg, ACQ_DRVPASSWORD));
            return FALSE;
        }
    }
    pDev->nAutoAcquisition = IsDlgButtonChecked(hDlg, ACQ_AUTO) == BST_CHECKED ? 1 : 0;
    pDev->nDestCustomize = bName ? 2 : 0;
    // With the port selected, the earlier host address stays stored and is shown again at the next
    // opening.
    if (bName)
        ReadText(hDlg, ACQ_HOST, pDev->szHostAddress, kHostChars + 1);
    if (bPassword && pWork) {
        // The work area keeps the password as the sheet read it: ANSI with its length, and UTF-16.
        BYTE* pRecord = reinterpret_cast<BYTE*>(pWork) + SHEETWORK_PASSWORD;
        // Clears the text and the SHORT behind it in one go; SHEETWORK_PASSWORD_LENGTH is the
        // offset of that length from the start of the record.
        SecureZeroMemory(pRecord, SHEETWORK_PASSWORD_LENGTH + sizeof(SHORT));
        const SHORT nLen = static_cast<SHORT>(strlen(szAnsi));
        memcpy(pRecord, szAnsi, static_cast<SIZE_T>(nLen));
        // Copied bytewise because the record is a plain byte offset into the work area, which
        // promises no alignment.
        memcpy(pRecord + SHEETWORK_PASSWORD_LENGTH, &nLen, sizeof(nLen));
        BYTE* pWide = reinterpret_cast<BYTE*>(pWork) + SHEETWORK_PASSWORD_W;
        SecureZeroMemory(pWide, sizeof(WCHAR) * SHEETWORK_PASSWORD_W_CHARS);
        // The NUL is not copied: the wiped record already ends a shorter text, and AcqInit adds
        // its own terminator for a full one.
        memcpy(pWide, szPass, sizeof(WCHAR) * static_cast<SIZE_T>(lstrlenW(szPass)));
    }
    SecureZeroMemory(szPass, sizeof(szPass));
    SecureZeroMemory(szAnsi, sizeof(szAnsi));
    return TRUE;
}

// ---- 158 user authentication, 160 account track, 159 e-mail address ---------------------------------

void UserInit(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    const OEMDEV* pOem = UiGetPrivDevmode(pSheet);
    if (!pOem)
        return;
    UiEditSetLimit(hDlg, pSheet, 1874, kUserNameChars);
    UiEditSetLimit(hDlg, pSheet, 2028, kPasswordChars);
    SetText(hDlg, 1874, pOem->szAuthUserName, kUserNameChars);
    ShowSecret(hDlg, 2028, UiGetPrinterHandle(pSheet), pOem->byAuthPassword, sizeof(pOem->byAuthPassword),
               pOem->nAuthPasswordLen);
}

// Edits a copy of the settings, because AuthDlg_StorePassword writes straight into the fields it
// is given. Only when it succeeds are the name and password copied back together, so a refused
// password cannot leave a new name with an old password.
BOOL UserAccept(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV pOem = UiGetPrivDevmode(pSheet);
    if (!pOem)
        return TRUE;
    if (!Valid(hDlg, pSheet, 1874) || !Valid(hDlg, pSheet, 2028))
        return FALSE;
    OEMDEV work;
    memcpy(&work, pOem, sizeof(work));
    BOOL bOk = AuthDlg_StorePassword(hDlg, 2028, UiGetPrinterHandle(pSheet), work.byAuthPassword,
                                     sizeof(work.byAuthPassword), &work.nAuthPasswordLen);
    if (bOk) {
        ReadText(hDlg, 1874, work.szAuthUserName, kUserNameChars + 1);
        memcpy(pOem, &work, sizeof(work));
    }
    // The copy holds the user's name and enciphered secrets, so it is wiped on success and on
    // refusal.
    SecureZeroMemory(&work, sizeof(work));
    return bOk;
}

void DeptInit(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    const OEMDEV* pOem = UiGetPrivDevmode(pSheet);
    if (!pOem)
        return;
    UiEditSetLimit(hDlg, pSheet, 1870, kDeptNameChars);
    UiEditSetLimit(hDlg, pSheet, 2029, kPasswordChars);
    SetText(hDlg, 1870, pOem->szDepartmentName, kDeptNameChars);
    ShowSecret(hDlg, 2029, UiGetPrinterHandle(pSheet), pOem->byDepartmentPassword,
               sizeof(pOem->byDepartmentPassword), pOem->nDepartmentPasswordLen);
}

// Same scheme as UserAccept, for the department name and its password: check, store into a copy,
// copy back only on success, wipe the copy.
BOOL DeptAccept(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV pOem = UiGetPrivDevmode(pSheet);
    if (!pOem)
        return TRUE;
    if (!Valid(hDlg, pSheet, 1870) || !Valid(hDlg, pSheet, 2029))
        return FALSE;
    OEMDEV work;
    memcpy(&work, pOem, sizeof(work));
    BOOL bOk = AuthDlg_StorePassword(hDlg, 2029, UiGetPrinterHandle(pSheet), work.byDepartmentPassword,
                                     sizeof(work.byDepartmentPassword), &work.nDepartmentPasswordLen);
    if (bOk) {
        ReadText(hDlg, 1870, work.szDepartmentName, kDeptNameChars + 1);
        memcpy(pOem, &work, sizeof(work));
    }
    SecureZeroMemory(&work, sizeof(work));
    return bOk;
}

void EmailInit(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    const OEMDEV* pOem = UiGetPrivDevmode(pSheet);
    if (!pOem)
        return;
    CheckDlgButton(hDlg, EMAIL_NOTIFY, pOem->nEmailNotify ? BST_CHECKED : BST_UNCHECKED);
    UiEditSetLimit(hDlg, pSheet, EMAIL_ADDRESS, kEmailChars);
    SetText(hDlg, EMAIL_ADDRESS, pOem->szEmailAddress, kEmailChars);
    // The address can be edited only while notification is on; RunProc repeats this whenever the
    // check box is clicked.
    EnableWindow(GetDlgItem(hDlg, EMAIL_ADDRESS), pOem->nEmailNotify != 0);
}

// Writes to the settings directly, without a working copy, because nothing after the address check
// can refuse. With notification off, the address is neither checked nor read, and the stored one
// is kept.
BOOL EmailAccept(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV pOem = UiGetPrivDevmode(pSheet);
    if (!pOem)
        return TRUE;
    const BOOL bNotify = IsDlgButtonChecked(hDlg, EMAIL_NOTIFY) == BST_CHECKED;
    if (bNotify && !Valid(hDlg, pSheet, EMAIL_ADDRESS))
        return FALSE;
    Init_GetEmailNotifyCheck(hDlg, pSheet);
    if (bNotify)
        ReadText(hDlg, EMAIL_ADDRESS, pOem->szEmailAddress, kEmailChars + 1);
    return TRUE;
}

// What sets one dialog apart from another. The template number also selects the hook and the help
// topic; pfnAccept returns FALSE to keep the dialog open.
struct DialogKind {
    INT nTemplate;
    LPCSTR pszTable;
    void (*pfnInit)(HWND, LPCPROPSHEETPAGEW);
    BOOL (*pfnAccept)(HWND, LPCPROPSHEETPAGEW);
};

INT_PTR RunProc(const DialogKind& k, HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    INT_PTR nResult = 0;
    // The hook comes first: when it takes a message, its result is final and none of the handling
    // below runs, the filling of the controls included.
    if (Dlg_RunHook(k.nTemplate, hDlg, uMsg, wParam, lParam, &nResult))
        return nResult;
    switch (uMsg) {
    case WM_INITDIALOG: {
        // The fill function needs the sheet context that this call returns; later commands get
        // theirs through Ctx.
        LPCPROPSHEETPAGEW pSheet = Dlg_InitCommon(hDlg, k.nTemplate, k.pszTable, lParam);
        k.pfnInit(hDlg, pSheet);
        return TRUE;
    }
    case WM_DRAWITEM:
        return Dlg_DrawHintItem(hDlg, wParam, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            if (k.pfnAccept(hDlg, Ctx(hDlg)))
                EndDialog(hDlg, IDOK);
            return TRUE;
        case ACQ_DESTPORT:
        case ACQ_DESTNAME:
            // The four dialogs share this switch, so the control numbers of one dialog count only
            // under its own template. Elsewhere the command goes on to OnCommon.
            if (k.nTemplate == ACQDLG_TEMPLATE) {
                AcqUpdateEnable(hDlg);
                return TRUE;
            }
            break;
        case EMAIL_NOTIFY:
            if (k.nTemplate == EMAILDLG_TEMPLATE) {
                EnableWindow(GetDlgItem(hDlg, EMAIL_ADDRESS),
                             IsDlgButtonChecked(hDlg, EMAIL_NOTIFY) == BST_CHECKED);
                return TRUE;
            }
            break;
        default:
            break;
        }
        return OnCommon(hDlg, wParam, k.nTemplate);
    default:
        break;
    }
    return FALSE;
}

const DialogKind kAcquisition = {ACQDLG_TEMPLATE, "Dlg_AcquisitionSetting", AcqInit, AcqAccept};
const DialogKind kUserAuth = {USERAUTHDLG_TEMPLATE, "Dlg_UserAuthenticationSetting", UserInit, UserAccept};
const DialogKind kAccount = {ACCTDLG_TEMPLATE, "Dlg_AccountTrackSetting", DeptInit, DeptAccept};
const DialogKind kEmail = {EMAILDLG_TEMPLATE, "Dlg_EmailAddressSetting", EmailInit, EmailAccept};

} // namespace

// The version belonging to the machine selected in the device options, or 0 when there is no
// sheet, no option table or no selection. The phase is looked up only for a machine whose version
// attribute has phases; otherwise null is passed for it.
double VXLK_GetDeviceApiVersion(LPCPROPSHEETPAGEW pSheet) {
    const DEVOPTION* pDev = pSheet ? UiGetDevOption(pSheet) : nullptr;
    const DEVOPTITEM* pItems = GetDevOptItemTable();
    LPCSTR pszMachine = SelectedValue(pDev, pItems, "OpMachine");
    if (!pszMachine)
        return 0;
    LPCSTR pszPhase = VXLK_HasVersionPhases(VXLK_GetVersionAttr(GetCmnDcData(), pszMachine))
                          ? SelectedValue(pDev, pItems, "OpMachinePhase")
                          : nullptr;
    return VXLK_GetMachineVersion(GetCmnDcData(), pItems, pszMachine, pszPhase);
}

INT Acq_MachineSupportsDrvLogin(LPCPROPSHEETPAGEW pSheet) {
    return VXLK_IsDrvLoginVersion(VXLK_GetDeviceApiVersion(pSheet));
}

// Reads the recorded flag instead of working out the version again. A sheet without a work area
// gives 0, as does any value other than 1.
INT VXLK_GetDrvLoginSupported(LPCPROPSHEETPAGEW pSheet) {
    const SHEETWORK* pWork = UiGetSheetWork(pSheet);
    return pWork && SheetWork_Read<INT>(pWork, SHEETWORK_ACQ_DRVLOGIN) == 1 ? 1 : 0;
}

// A dialog without the check box leaves the setting alone; without that test the missing control
// would read as unchecked and switch notification off. The result is 1 in every case.
INT Init_GetEmailNotifyCheck(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV pOem = UiGetPrivDevmode(pSheet);
    if (pOem && GetDlgItem(hDlg, EMAIL_NOTIFY))
        pOem->nEmailNotify = IsDlgButtonChecked(hDlg, EMAIL_NOTIFY) == BST_CHECKED ? 1 : 0;
    return 1;
}

// A dialog procedure has no parameter for a DialogKind, so each dialog has a thin one of its own
// that binds its record.
INT_PTR CALLBACK Dlg_AcquisitionSettingProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return RunProc(kAcquisition, hDlg, uMsg, wParam, lParam);
}
INT_PTR CALLBACK Dlg_AttestationSettingProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return RunProc(kUserAuth, hDlg, uMsg, wParam, lParam);
}
INT_PTR CALLBACK Dlg_DepartmentSettingProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return RunProc(kAccount, hDlg, uMsg, wParam, lParam);
}
INT_PTR CALLBACK Dlg_EmailSettingProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return RunProc(kEmail, hDlg, uMsg, wParam, lParam);
}

// Calls MyDialogBox itself instead of Page_RunSubDialog, so the open mark is set and cleared here;
// the clearing must follow on every result.
INT_PTR DlgBox_AcquisitionSetting(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    UiSetSubDlgOpen(pSheet, 1);
    const INT_PTR nResult = MyDialogBox(GetDlgResInst(), hPage, ACQDLG_TEMPLATE, Dlg_AcquisitionSettingProc,
                                        reinterpret_cast<LPARAM>(pSheet));
    UiSetSubDlgOpen(pSheet, 0);
    return nResult;
}
INT_PTR DlgBox_UserAuthenticationSetting(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    return Page_RunSubDialog(hPage, pSheet, USERAUTHDLG_TEMPLATE, Dlg_AttestationSettingProc,
                             reinterpret_cast<LPARAM>(pSheet));
}
INT_PTR DlgBox_AccountTrackSetting(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    return Page_RunSubDialog(hPage, pSheet, ACCTDLG_TEMPLATE, Dlg_DepartmentSettingProc,
                             reinterpret_cast<LPARAM>(pSheet));
}
INT_PTR DlgBox_EmailAddressSetting(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    return Page_RunSubDialog(hPage, pSheet, EMAILDLG_TEMPLATE, Dlg_EmailSettingProc,
                             reinterpret_cast<LPARAM>(pSheet));
}
