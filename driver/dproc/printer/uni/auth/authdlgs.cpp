// The credential dialogs and the handlers the sub-dialogs share.
//
// User Setting (131) edits the working settings of its sheet; Authentication / Department Setting (2171)
// edits the settings its work block names, which are the sheet's (the Basics button) or the job's (the
// print-time popup). Both keep a copy of the settings from WM_INITDIALOG and put it back on Cancel; at OK the
// typed passwords are enciphered into their fields and the user's keys keep the credentials. Authentication
// Server Setting (2178), opened from 2171 for server authentication, edits the same settings: the server,
// and the tree or domain name, expense code and its password where the description enables them.
#include "authdlgs.h"

#include <cstring>
#include <initializer_list>

#include <authreg.h>
#include <drvdefaults.h>
#include <uicrypt.h>

#include "../framework/uidlgbox.h"
#include "../framework/uieditrules.h"
#include "../framework/uihelp.h"
#include "../framework/uihints.h"
#include "../framework/uimsgbox.h"
#include "../framework/uimytabpage.h"
#include "../framework/uimytabstore.h"
#include "../framework/uipopup.h"
#include "../framework/uisheet.h"
#include "../pages/pagepattern.h"
#include "../startup/uniglobals.h"

namespace {

// Moves credentials between an OEMDEV and the controls of three dialogs. User Setting finds its
// settings through the sheet context; the other two find theirs through a popup parameter inside a
// heap work block, so the same code serves a property sheet and a caller without one.
// MakeWorkBlock builds the block, AttachWork recovers it from the dialog parameter and keeps it in
// DWLP_USER, the Work functions read from it, and FreeWorkBlock wipes it once the dialog has
// returned. The accept functions validate the typed fields first, then encipher passwords through
// AuthDlg_StorePassword, and write the remaining fields last.
constexpr INT kJobNameChars = 64;  // szJobName without its NUL
constexpr INT kUserNameChars = 80; // szAuthUserName
constexpr INT kDeptNameChars = 12; // szDepartmentName
constexpr INT kPasswordChars = 64; // the longest secret the cipher keeps
constexpr INT kDomainChars = 80;   // szTreeDomainName
constexpr INT kExpenseChars = 8;   // szExpenseCode
constexpr DWORD kWorkBlockSize = 75320;
// The block starts with the backup, followed by the sheet pointer and the printer handle; the
// popup parameter has its own fixed offset further on.
constexpr SIZE_T kWorkBackup = 0;          // OEMDEV copy taken at WM_INITDIALOG
constexpr SIZE_T kWorkSheet = OEMDEV_SIZE; // the launching sheet, null for the popup
constexpr SIZE_T kWorkPrinter = OEMDEV_SIZE + sizeof(LPCPROPSHEETPAGEW); // the printer handle variable
// The handle must end before the popup parameter starts, and the parameter must end inside the
// allocation. A larger OEMDEV that broke this layout would stop the build here.
static_assert(kWorkPrinter + sizeof(HANDLE) <= POPUPPARAM_WORKBLOCK_OFFSET &&
              POPUPPARAM_WORKBLOCK_OFFSET + sizeof(POPUPPARAM) <= kWorkBlockSize);

// The text of a password edit control, wiped by the caller after use.
struct SecretText {
    // Two more than the limit: reading 66 characters yields up to 65 and the NUL, so a text of 65
    // reaches the password check as too long instead of being cut to 64 unnoticed.
    WCHAR sz[kPasswordChars + 2] = {};
    // Wiping in the destructor covers every return path of the functions that hold such a text.
    ~SecretText() { SecureZeroMemory(sz, sizeof(sz)); }
};

// A stored secret deciphered into an edit control; the plain copies are wiped.
void ShowStoredPassword(HWND hDlg, INT nCtrlId, HANDLE hPrinter, const BYTE* pField, INT cbField,
                        SHORT nLen) {
    CHAR szPlain[96] = {};
    INT n = 0;
    // The stored length must fit its field and the field the local buffer. Otherwise n stays 0 and
    // the control is set to an empty text.
    if (nLen > 0 && nLen <= cbField && cbField <= static_cast<INT>(sizeof(szPlain))) {
        // Deciphering overwrites its input, so it works on a copy and the settings stay
        // enciphered.
        memcpy(szPlain, pField, static_cast<SIZE_T>(cbField));
        n = UiCrypt_DecryptPassword(hPrinter, szPlain, nLen, cbField);
    }
    SecretText text;
    // One byte becomes one character in code page 1252. The call adds no NUL for an explicit
    // length; the zeroed text provides it.
    if (n > 0 && n <= kPasswordChars)
        MultiByteToWideChar(1252, 0, szPlain, n, text.sz, kPasswordChars);
    SecureZeroMemory(szPlain, sizeof(szPlain));
    SetDlgItemTextW(hDlg, nCtrlId, text.sz);
}

void SetHidden(HWND hDlg, INT nCtrlId, BOOL bHide) {
    if (HWND hEdit = GetDlgItem(hDlg, nCtrlId)) {
        // A mask character of 0 makes the control show plain text; the repaint brings text already
        // in it into the new form.
        SendMessageW(hEdit, EM_SETPASSWORDCHAR, bHide ? L'*' : 0, 0);
        InvalidateRect(hEdit, nullptr, TRUE);
    }
}

// Fields left empty keep nothing and are not checked against their rule's least length.
BOOL HasText(HWND hDlg, INT nCtrlId) {
    return GetWindowTextLengthW(GetDlgItem(hDlg, nCtrlId)) > 0;
}

// Every enabled field with text passes its edit rule (the first that does not says so and has the focus).
BOOL ValidateTyped(HWND hDlg, LPCPROPSHEETPAGEW pSheet, std::initializer_list<INT> ids) {
    // Disabled fields are passed over, so a greyed field with an old text cannot block OK. The
    // check stops at the first refusal, which makes the order of the list the order in which the
    // user is told.
    for (INT nId : ids)
        if (IsWindowEnabled(GetDlgItem(hDlg, nId)) && HasText(hDlg, nId) &&
            !UiEditValidate(hDlg, pSheet, nId, 0, 0, 0, 0))
            return FALSE;
    return TRUE;
}

// cchField includes the NUL, so callers pass the limit plus one. Wiping first removes the tail of
// a longer earlier text.
void ReadText(HWND hDlg, INT nCtrlId, WCHAR* pszField, INT cchField) {
    SecureZeroMemory(pszField, static_cast<SIZE_T>(cchField) * sizeof(WCHAR));
    GetDlgItemTextW(hDlg, nCtrlId, pszField, cchField);
    pszField[cchField - 1] = 0;
}

// ---- 2171: the settings its work block names ----------------------------------------------------------

PPOPUPPARAM WorkParam(LPBYTE pWork) {
    // The parameter lies inside the block, so a null block must be caught before the offset is
    // added.
    return pWork ? reinterpret_cast<PPOPUPPARAM>(pWork + POPUPPARAM_WORKBLOCK_OFFSET) : nullptr;
}
LPBYTE DlgWork(HWND hDlg) {
    return reinterpret_cast<LPBYTE>(GetWindowLongPtrW(hDlg, DWLP_USER));
}
// The work block WM_INITDIALOG's popup parameter names, kept by the dialog; null for another parameter.
LPBYTE AttachWork(HWND hDlg, LPARAM lParam) {
    // The parameter must be of the user authentication kind. It names the block as its data, which
    // leads from the address inside the block back to its start.
    PPOPUPPARAM pParam = UiPopupParamCheck(reinterpret_cast<LPVOID>(lParam), POPUPKIND_USERAUTH);
    LPBYTE pWork = static_cast<LPBYTE>(UiPopupParamGetData(pParam, POPUPDATA_WORKBLOCK));
    // Stored before the controls are filled, because setting an edit text raises EN_CHANGE and
    // that handler already asks DlgWork for the block.
    SetWindowLongPtrW(hDlg, DWLP_USER, reinterpret_cast<LONG_PTR>(pWork));
    return pWork;
}
// The item numbers must match those MakeWorkBlock sets: 0 the settings, 1 the device options, 2
// the address of the printer handle.
POEMDEV WorkOem(LPBYTE pWork) {
    return static_cast<POEMDEV>(UiPopupParamGetItem(WorkParam(pWork), 0));
}
PDEVOPTION WorkDevOption(LPBYTE pWork) {
    return static_cast<PDEVOPTION>(UiPopupParamGetItem(WorkParam(pWork), 1));
}
HANDLE WorkPrinter(LPBYTE pWork) {
    // Item 2 is the address of a handle variable, not the handle itself, hence the extra step.
    auto* ph = static_cast<HANDLE*>(UiPopupParamGetItem(WorkParam(pWork), 2));
    return ph ? *ph : nullptr;
}
// Null when the block was made for the print-time popup. The bytes are copied out because the
// block is addressed by raw offsets.
LPCPROPSHEETPAGEW WorkSheet(LPBYTE pWork) {
    LPCPROPSHEETPAGEW pSheet = nullptr;
    if (pWork)
        memcpy(&pSheet, pWork + kWorkSheet, sizeof(pSheet));
    return pSheet;
}

// A zeroed work block whose parameter names the settings; null without memory.
LPBYTE MakeWorkBlock(POEMDEV pOem, PDEVOPTION pDevOption, HANDLE hPrinter, LPVOID pCom,
                     LPCPROPSHEETPAGEW pSheet) {
    // LPTR zeroes the memory, so parts not filled below start empty.
    auto* pWork = static_cast<LPBYTE>(LocalAlloc(LPTR, kWorkBlockSize));
    if (!pWork)
        return nullptr;
    memcpy(pWork + kWorkSheet, &pSheet, sizeof(pSheet));
    // The block keeps its own copy of the handle. Item 2 points at that copy and so stays valid as
    // long as the block does.
    memcpy(pWork + kWorkPrinter, &hPrinter, sizeof(hPrinter));
    PPOPUPPARAM pParam = WorkParam(pWork);
    UiPopupParamInit(pParam, POPUPKIND_USERAUTH, 4);
    UiPopupParamSetData(pParam, POPUPDATA_WORKBLOCK, pWork);
    // The settings and device options are named, not copied: the dialogs write into the caller's
    // own structures, which must outlive the dialog.
    UiPopupParamSetItem(pParam, 0, pOem);
    UiPopupParamSetItem(pParam, 1, pDevOption);
    UiPopupParamSetItem(pParam, 2, pWork + kWorkPrinter);
    UiPopupParamSetItem(pParam, 3, pCom);
    return pWork;
}

// The backup in the block holds a whole copy of the settings, enciphered passwords included, so
// the block is wiped before it is freed. It must not be null; both callers return early when the
// allocation fails.
void FreeWorkBlock(LPBYTE pWork) {
    SecureZeroMemory(pWork, kWorkBlockSize);
    LocalFree(pWork);
}

// The dialog gets the address of the parameter inside the block, not the start of the block;
// AttachWork finds the way back.
INT_PTR RunAuthentication(HWND hOwner, LPBYTE pWork) {
    return MyDialogBox(GetDlgResInst(), hOwner, AUTHDLG_AUTHENTICATION, Dlg_AuthenticDeptProc,
                       reinterpret_cast<LPARAM>(WorkParam(pWork)));
}

// Whether the printer authenticates its users at a server ("Server Authentication" installed).
BOOL ServerAuthentication(LPBYTE pWork) {
    const DEVOPTION* pDev = WorkDevOption(pWork);
    return pDev && IsDeviceOptionSelected(pDev, GetDevOptItemTable(), "DevUserAuthentication",
                                          "DevUserAuthentic_GeneralSV");
}

// The name and password belong to the recipient user only. The server button needs that choice and
// a printer set to server authentication.
void AuthUpdateEnable(HWND hDlg) {
    BOOL bRecipient = IsDlgButtonChecked(hDlg, AUTH_RECIPIENTUSER) == BST_CHECKED;
    EnableWindow(GetDlgItem(hDlg, AUTH_USERNAME), bRecipient);
    EnableWindow(GetDlgItem(hDlg, AUTH_PASSWORD), bRecipient);
    LPBYTE pWork = reinterpret_cast<LPBYTE>(GetWindowLongPtrW(hDlg, DWLP_USER));
    EnableWindow(GetDlgItem(hDlg, AUTH_SERVERBUTTON), bRecipient && ServerAuthentication(pWork));
}

void AuthInit(HWND hDlg, LPBYTE pWork) {
    POEMDEV pOem = WorkOem(pWork);
    if (!pOem)
        return;
    // Taken before anything is edited. The server dialog opened from here writes to the same
    // settings at its own OK, so this copy is also what lets Cancel undo that.
    memcpy(pWork + kWorkBackup, pOem, OEMDEV_SIZE);
    MyTabRelabelDialog(hDlg, AUTHDLG_AUTHENTICATION, "Dlg_AuthenticationSetting");
    HANDLE hPrinter = WorkPrinter(pWork);
    // Mode 1 is the recipient user; any other value shows as the public user. AuthAccept stores 1
    // or 0.
    CheckRadioButton(hDlg, AUTH_PUBLICUSER, AUTH_RECIPIENTUSER,
                     pOem->nUserAuthMode == 1 ? AUTH_RECIPIENTUSER : AUTH_PUBLICUSER);
    LPCPROPSHEETPAGEW pSheet = WorkSheet(pWork);
    UiEditSetLimit(hDlg, pSheet, AUTH_USERNAME, kUserNameChars);
    UiEditSetLimit(hDlg, pSheet, AUTH_PASSWORD, kPasswordChars);
    UiEditSetLimit(hDlg, pSheet, AUTH_DEPARTMENT, kDeptNameChars);
    UiEditSetLimit(hDlg, pSheet, AUTH_DEPTPASSWORD, kPasswordChars);
    // One character longer than the field's limit, so a name filling all 80 characters is still
    // terminated.
    WCHAR szName[kUserNameChars + 1] = {};
    memcpy(szName, pOem->szAuthUserName, sizeof(WCHAR) * kUserNameChars);
    SetDlgItemTextW(hDlg, AUTH_USERNAME, szName);
    WCHAR szDept[kDeptNameChars + 1] = {};
    memcpy(szDept, pOem->szDepartmentName, sizeof(WCHAR) * kDeptNameChars);
    SetDlgItemTextW(hDlg, AUTH_DEPARTMENT, szDept);
    ShowStoredPassword(hDlg, AUTH_PASSWORD, hPrinter, pOem->byAuthPassword, sizeof(pOem->byAuthPassword),
                       pOem->nAuthPasswordLen);
    ShowStoredPassword(hDlg, AUTH_DEPTPASSWORD, hPrinter, pOem->byDepartmentPassword,
                       sizeof(pOem->byDepartmentPassword), pOem->nDepartmentPasswordLen);
    SetHidden(hDlg, AUTH_PASSWORD, TRUE);
    SetHidden(hDlg, AUTH_DEPTPASSWORD, TRUE);
    if (const DEVOPTION* pDev = WorkDevOption(pWork))
        CheckDlgButton(hDlg, AUTH_VERIFY, pDev->nVerifyAuthentic ? BST_CHECKED : BST_UNCHECKED);
    const CMNDCDATA* pCmnDc = GetCmnDcData();
    // Whether the button is there at all depends on the description; AuthUpdateEnable only greys
    // it.
    ShowWindow(GetDlgItem(hDlg, AUTH_SERVERBUTTON),
               pCmnDc && pCmnDc->Feature.fgAuthenticationServerSetting ? SW_SHOW : SW_HIDE);
    AuthUpdateEnable(hDlg);
}

// ---- 2178: the authentication server of the settings 2171's work block names ---------------------------

// The description's server list ("ServerSetting"): the records and their size; null without one.
const BYTE* ServerList(DWORD* pcbRecord) {
    *pcbRecord = 0;
    const BYTE* pb = static_cast<const BYTE*>(GetStartupOptionList("ServerSetting", 0, pcbRecord));
    // The reader steps by the record size the list reports, so it must be at least one
    // OPTLISTITEM. A size of 0 would keep the loop in ServerInit on the same record.
    return pb && *pcbRecord >= sizeof(OPTLISTITEM) ? pb : nullptr;
}

void ServerInit(HWND hDlg, LPBYTE pWork) {
    POEMDEV pOem = WorkOem(pWork);
    if (!pOem)
        return;
    MyTabRelabelDialog(hDlg, AUTHDLG_AUTHSERVER, "Dlg_AuthenticationSVSetting");
    HWND hList = GetDlgItem(hDlg, AUTHSV_SERVER);
    DWORD cbRecord = 0;
    // Without a record matching the stored server, the first entry is selected.
    LRESULT nSel = 0;
    // Records may be longer than OPTLISTITEM: only the known front part is copied, while the step
    // uses the reported size. A record with an empty key ends the list.
    for (const BYTE* pb = ServerList(&cbRecord); pb; pb += cbRecord) {
        OPTLISTITEM row;
        memcpy(&row, pb, sizeof(row));
        if (row.szKey[0] == 0)
            break;
        // The text comes from the list data, so the copy is terminated before the combo box reads
        // it.
        row.szText[ARRAYSIZE(row.szText) - 1] = 0;
        const LRESULT i = SendMessageW(hList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.szText));
        // A negative result is a combo box error; the record is left out and the rest of the list
        // is still loaded.
        if (i < 0)
            continue;
        // The server's id travels as item data, so ServerAccept stores an id and does not depend
        // on the position in the list.
        SendMessageW(hList, CB_SETITEMDATA, static_cast<WPARAM>(i), row.nId);
        if (row.nId == pOem->nServerSetting)
            nSel = i;
    }
    SendMessageW(hList, CB_SETCURSEL, static_cast<WPARAM>(nSel), 0);
    LPCPROPSHEETPAGEW pSheet = WorkSheet(pWork);
    UiEditSetLimit(hDlg, pSheet, AUTHSV_DOMAIN, kDomainChars);
    UiEditSetLimit(hDlg, pSheet, AUTHSV_EXPENSE, kExpenseChars);
    UiEditSetLimit(hDlg, pSheet, AUTHSV_EXPENSEPASSWORD, kPasswordChars);
    WCHAR szDomain[kDomainChars + 1] = {};
    memcpy(szDomain, pOem->szTreeDomainName, sizeof(WCHAR) * kDomainChars);
    SetDlgItemTextW(hDlg, AUTHSV_DOMAIN, szDomain);
    WCHAR szExpense[kExpenseChars + 1] = {};
    memcpy(szExpense, pOem->szExpenseCode, sizeof(WCHAR) * kExpenseChars);
    SetDlgItemTextW(hDlg, AUTHSV_EXPENSE, szExpense);
    ShowStoredPassword(hDlg, AUTHSV_EXPENSEPASSWORD, WorkPrinter(pWork), pOem->byServerPassword,
                       sizeof(pOem->byServerPassword), pOem->nServerPasswordLen);
    SetHidden(hDlg, AUTHSV_EXPENSEPASSWORD, TRUE);
    // The fields the description leaves out stay greyed.
    const CMNDCDATA* pCmnDc = GetCmnDcData();
    // ServerAccept goes by these enabled states: a greyed field is neither checked nor read, and
    // its stored value is kept.
    EnableWindow(GetDlgItem(hDlg, AUTHSV_DOMAIN), pCmnDc && pCmnDc->Feature.fgTreeDomainName);
    EnableWindow(GetDlgItem(hDlg, AUTHSV_EXPENSE), pCmnDc && pCmnDc->Feature.fgExpenseCode);
    EnableWindow(GetDlgItem(hDlg, AUTHSV_EXPENSEPASSWORD), pCmnDc && pCmnDc->Feature.fgExpenseCodePassword);
}

// Works on a copy, so a refused password leaves the settings as they were. The changes reach the
// user's keys only when the Authentication dialog below this one is confirmed as well, since no
// record is written here.
BOOL ServerAccept(HWND hDlg, LPBYTE pWork) {
    POEMDEV pOem = WorkOem(pWork);
    if (!pOem)
        return TRUE;
    if (!ValidateTyped(hDlg, WorkSheet(pWork), {AUTHSV_DOMAIN, AUTHSV_EXPENSE, AUTHSV_EXPENSEPASSWORD}))
        return FALSE;
    OEMDEV work;
    memcpy(&work, pOem, sizeof(work));
    BOOL bOk = TRUE;
    if (IsWindowEnabled(GetDlgItem(hDlg, AUTHSV_EXPENSEPASSWORD)))
        bOk = AuthDlg_StorePassword(hDlg, AUTHSV_EXPENSEPASSWORD, WorkPrinter(pWork), work.byServerPassword,
                                    sizeof(work.byServerPassword), &work.nServerPasswordLen);
    if (bOk) {
        // With no selection the result is negative, and the server stored earlier is kept.
        const LRESULT i = SendDlgItemMessageW(hDlg, AUTHSV_SERVER, CB_GETCURSEL, 0, 0);
        if (i >= 0)
            work.nServerSetting = static_cast<SHORT>(
                SendDlgItemMessageW(hDlg, AUTHSV_SERVER, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
        if (IsWindowEnabled(GetDlgItem(hDlg, AUTHSV_DOMAIN)))
            ReadText(hDlg, AUTHSV_DOMAIN, work.szTreeDomainName, kDomainChars + 1);
        if (IsWindowEnabled(GetDlgItem(hDlg, AUTHSV_EXPENSE)))
            ReadText(hDlg, AUTHSV_EXPENSE, work.szExpenseCode, kExpenseChars + 1);
        memcpy(pOem, &work, sizeof(work));
    }
    SecureZeroMemory(&work, sizeof(work));
    return bOk;
}

BOOL AuthAccept(HWND hDlg, LPBYTE pWork) {
    POEMDEV pOem = WorkOem(pWork);
    if (!pOem)
        return TRUE;
    if (!ValidateTyped(hDlg, WorkSheet(pWork),
                       {AUTH_USERNAME, AUTH_PASSWORD, AUTH_DEPARTMENT, AUTH_DEPTPASSWORD}))
        return FALSE;
    HANDLE hPrinter = WorkPrinter(pWork);
    BOOL bRecipient = IsDlgButtonChecked(hDlg, AUTH_RECIPIENTUSER) == BST_CHECKED;
    // Both passwords are checked before either is stored: a refused one leaves the settings as they were.
    OEMDEV work;
    memcpy(&work, pOem, sizeof(work));
    BOOL bOk = TRUE;
    // For the public user, the stored name and password are left alone rather than cleared; the
    // department fields below are taken in both cases.
    if (bRecipient)
        bOk = AuthDlg_StorePassword(hDlg, AUTH_PASSWORD, hPrinter, work.byAuthPassword,
                                    sizeof(work.byAuthPassword), &work.nAuthPasswordLen);
    // The short circuit skips the second password once the first was refused, so the user gets one
    // message and the focus stays on the field it is about.
    bOk = bOk && AuthDlg_StorePassword(hDlg, AUTH_DEPTPASSWORD, hPrinter, work.byDepartmentPassword,
                                       sizeof(work.byDepartmentPassword), &work.nDepartmentPasswordLen);
    if (bOk) {
        work.nUserAuthMode = bRecipient ? 1 : 0;
        if (bRecipient)
            ReadText(hDlg, AUTH_USERNAME, work.szAuthUserName, kUserNameChars + 1);
        ReadText(hDlg, AUTH_DEPARTMENT, work.szDepartmentName, kDeptNameChars + 1);
        memcpy(pOem, &work, sizeof(work));
        if (PDEVOPTION pDev = WorkDevOption(pWork))
            pDev->nVerifyAuthentic = IsDlgButtonChecked(hDlg, AUTH_VERIFY) == BST_CHECKED ? 1 : 0;
        // Comes after the copy back because it records the caller's settings: they now hold the
        // new credentials along with any server values confirmed in the server dialog.
        AuthReg_WriteRecord(hPrinter, GetVendorName(), pOem);
    }
    SecureZeroMemory(&work, sizeof(work));
    return bOk;
}

} // namespace

// Enciphers the text of a password control into a settings field, for the dialogs of this file and
// the account dialogs. FALSE means that the user has seen a message and the focus is on the
// control, so the caller only has to keep its dialog open.
BOOL AuthDlg_StorePassword(HWND hDlg, INT nCtrlId, HANDLE hPrinter, BYTE* pField, INT cbField, SHORT* pnLen) {
    SecretText text;
    GetDlgItemTextW(hDlg, nCtrlId, text.sz, kPasswordChars + 2);
    // An empty control removes the stored password: the field is zeroed and its length becomes 0,
    // which the display functions show as empty again.
    if (text.sz[0] == 0) {
        SecureZeroMemory(pField, static_cast<SIZE_T>(cbField));
        *pnLen = 0;
        return TRUE;
    }
    // The field size is passed because the enciphered form has to fit there. The result is 0 for
    // an acceptable text, otherwise the reason for refusal.
    INT nRefused = UiCrypt_CheckPassword(text.sz, cbField);
    if (nRefused == 0) {
        INT cb = UiCrypt_EncryptPasswordW(hPrinter, text.sz, pField, cbField);
        if (cb > 0) {
            *pnLen = static_cast<SHORT>(cb);
            return TRUE;
        }
        nRefused = UICRYPT_REFUSED_NOCIPHER; // the key file or key cannot be had
    }
    // Indexed by the refusal code, so its order must follow those codes: a code of 2, for example,
    // shows AUTHMSG_TOOLONG. Slot 0 only fills the place of "not refused". A new code needs an
    // entry here.
    static const UINT kMessages[] = {0, AUTHMSG_NOCIPHER, AUTHMSG_TOOLONG, AUTHMSG_PLUS, AUTHMSG_CHARSET};
    UiMessageBoxMsg(hDlg, AUTHMSG_CAPTION, kMessages[nRefused], 0, MB_OK | MB_ICONWARNING, 0, 0);
    SetFocus(GetDlgItem(hDlg, nCtrlId));
    return FALSE;
}

// ---- 131 User Setting ---------------------------------------------------------------------------------

namespace {

void UserUpdateEnable(HWND hDlg) {
    EnableWindow(GetDlgItem(hDlg, USERSET_JOBNAME),
                 IsDlgButtonChecked(hDlg, USERSET_JOBNAME_CUSTOM) == BST_CHECKED);
}

void UserInit(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV pOem = UiGetPrivDevmode(pSheet);
    POEMDEV pBackup = UiGetDlgBackupDevmode(pSheet);
    if (!pOem)
        return;
    // Saved before any control can change the settings, for the way back on Cancel.
    if (pBackup)
        memcpy(pBackup, pOem, OEMDEV_SIZE);
    MyTabRelabelDialog(hDlg, AUTHDLG_USERSETTING, "Dlg_UserSetting");
    CheckRadioButton(hDlg, USERSET_JOBNAME_AUTO, USERSET_JOBNAME_CUSTOM,
                     pOem->nJobNameMode == 1 ? USERSET_JOBNAME_CUSTOM : USERSET_JOBNAME_AUTO);
    UiEditSetLimit(hDlg, pSheet, USERSET_JOBNAME, kJobNameChars);
    UiEditSetLimit(hDlg, pSheet, USERSET_PASSWORD, kPasswordChars);
    WCHAR szJob[kJobNameChars + 1] = {};
    memcpy(szJob, pOem->szJobName, sizeof(WCHAR) * kJobNameChars);
    SetDlgItemTextW(hDlg, USERSET_JOBNAME, szJob);
    ShowStoredPassword(hDlg, USERSET_PASSWORD, UiGetPrinterHandle(pSheet), pOem->byJobPassword,
                       sizeof(pOem->byJobPassword), pOem->nJobPasswordLen);
    CheckDlgButton(hDlg, USERSET_HIDEPASSWORD, pOem->bHidePassword ? BST_CHECKED : BST_UNCHECKED);
    // The mask follows the stored choice, so a user who turned hiding off sees the password in
    // plain text again.
    SetHidden(hDlg, USERSET_PASSWORD, pOem->bHidePassword != 0);
    UserUpdateEnable(hDlg);
    HintDispDialogHint(hDlg, pSheet, AUTHDLG_USERSETTING, FALSE);
}

BOOL UserAccept(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV pOem = UiGetPrivDevmode(pSheet);
    if (!pOem)
        return TRUE;
    BOOL bCustom = IsDlgButtonChecked(hDlg, USERSET_JOBNAME_CUSTOM) == BST_CHECKED;
    // The job name is checked only when it is the user's own; the password only when there is one,
    // because an empty one means removal.
    if ((bCustom && !UiEditValidate(hDlg, pSheet, USERSET_JOBNAME, 0, 0, 0, kJobNameChars)) ||
        (HasText(hDlg, USERSET_PASSWORD) &&
         !UiEditValidate(hDlg, pSheet, USERSET_PASSWORD, 0, 0, 0, kPasswordChars)))
        return FALSE;
    HANDLE hPrinter = UiGetPrinterHandle(pSheet);
    // The only step after validation that can still refuse, so it comes before the job name fields
    // are changed.
    if (!AuthDlg_StorePassword(hDlg, USERSET_PASSWORD, hPrinter, pOem->byJobPassword,
                               sizeof(pOem->byJobPassword), &pOem->nJobPasswordLen))
        return FALSE;
    pOem->nJobNameMode = bCustom ? 1 : 0;
    // In automatic mode the earlier custom name stays stored and reappears in the greyed field.
    if (bCustom)
        ReadText(hDlg, USERSET_JOBNAME, pOem->szJobName, kJobNameChars + 1);
    pOem->bHidePassword = IsDlgButtonChecked(hDlg, USERSET_HIDEPASSWORD) == BST_CHECKED ? 1 : 0;
    // Last, so that the record receives the finished settings.
    AuthReg_WriteRecord(hPrinter, GetVendorName(), pOem);
    return TRUE;
}

} // namespace

INT_PTR CALLBACK Dlg_UserSettingProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_INITDIALOG:
        // Set before UserInit, whose SetDlgItemTextW calls already send EN_CHANGE back to this
        // procedure, where the sheet context is looked up.
        SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
        UserInit(hDlg, reinterpret_cast<LPCPROPSHEETPAGEW>(lParam));
        return TRUE;
    case WM_DRAWITEM:
        return Dlg_DrawHintItem(hDlg, wParam, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    case WM_COMMAND: {
        LPCPROPSHEETPAGEW pSheet = UiGetSheetContext(hDlg);
        switch (LOWORD(wParam)) {
        case USERSET_JOBNAME_AUTO:
        case USERSET_JOBNAME_CUSTOM:
            UserUpdateEnable(hDlg);
            return TRUE;
        case USERSET_HIDEPASSWORD:
            // Only the display changes here; the choice itself is stored at OK.
            SetHidden(hDlg, USERSET_PASSWORD, IsDlgButtonChecked(hDlg, USERSET_HIDEPASSWORD) == BST_CHECKED);
            return TRUE;
        case USERSET_JOBNAME:
        case USERSET_PASSWORD:
            if (HIWORD(wParam) == EN_CHANGE)
                UiEditFilterChars(hDlg, pSheet, LOWORD(wParam), 0, 0, 0,
                                  LOWORD(wParam) == USERSET_JOBNAME ? kJobNameChars : kPasswordChars);
            return TRUE;
        case IDOK:
            if (UserAccept(hDlg, pSheet))
                EndDialog(hDlg, IDOK);
            return TRUE;
        case IDCANCEL:
            return Dlg_CancelRestoreDMode(hDlg, pSheet);
        case 9:
            UiShowHelp(hDlg, HELP_CONTEXT, AUTHDLG_USERSETTING);
            return TRUE;
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
    return FALSE;
}

INT_PTR CALLBACK Dlg_AuthenticDeptProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_INITDIALOG: {
        // Must precede AuthInit, which fills controls and so triggers commands that read the work
        // block.
        LPBYTE pWork = AttachWork(hDlg, lParam);
        UiMarkPopupWindow(hDlg);
        AuthInit(hDlg, pWork);
        return TRUE;
    }
    case WM_DRAWITEM:
        return Dlg_DrawHintItem(hDlg, wParam, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    case WM_COMMAND: {
        LPBYTE pWork = DlgWork(hDlg);
        switch (LOWORD(wParam)) {
        case AUTH_PUBLICUSER:
        case AUTH_RECIPIENTUSER:
            AuthUpdateEnable(hDlg);
            return TRUE;
        case AUTH_SERVERBUTTON:
            // Other notifications of the button are swallowed, so only a real click opens the
            // server dialog. It gets the same parameter and therefore edits the same settings.
            if (HIWORD(wParam) == BN_CLICKED)
                DlgBox_AuthenticationSVSetting(hDlg, WorkParam(pWork));
            return TRUE;
        case AUTH_USERNAME:
        case AUTH_PASSWORD:
        case AUTH_DEPARTMENT:
        case AUTH_DEPTPASSWORD:
            if (HIWORD(wParam) == EN_CHANGE)
                UiEditFilterChars(hDlg, WorkSheet(pWork), LOWORD(wParam), 0, 0, 0, 0);
            return TRUE;
        case IDOK:
            if (AuthAccept(hDlg, pWork))
                EndDialog(hDlg, IDOK);
            return TRUE;
        case IDCANCEL:
            // Puts the whole structure back, including server values already confirmed in the
            // dialog opened from here. The device options need no restoring, since AuthAccept
            // writes them only at OK. Without settings no backup was taken, and there is nothing
            // to copy.
            if (POEMDEV pOem = WorkOem(pWork))
                memcpy(pOem, pWork + kWorkBackup, OEMDEV_SIZE);
            EndDialog(hDlg, IDCANCEL);
            return TRUE;
        case 9:
            UiShowHelp(hDlg, HELP_CONTEXT, AUTHDLG_AUTHENTICATION);
            return TRUE;
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
    return FALSE;
}

INT_PTR CALLBACK Dlg_AuthServerSettingProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_INITDIALOG: {
        // The block is attached while the argument is evaluated, so it is in place before
        // ServerInit touches a control.
        ServerInit(hDlg, AttachWork(hDlg, lParam));
        return TRUE;
    }
    case WM_COMMAND: {
        LPBYTE pWork = DlgWork(hDlg);
        switch (LOWORD(wParam)) {
        case AUTHSV_DOMAIN:
        case AUTHSV_EXPENSE:
        case AUTHSV_EXPENSEPASSWORD:
            if (HIWORD(wParam) == EN_CHANGE)
                UiEditFilterChars(hDlg, WorkSheet(pWork), LOWORD(wParam), 0, 0, 0, 0);
            return TRUE;
        case IDOK:
            if (ServerAccept(hDlg, pWork))
                EndDialog(hDlg, IDOK);
            return TRUE;
        case IDCANCEL:
            EndDialog(hDlg, IDCANCEL); // nothing was written before OK
            return TRUE;
        case 9:
            UiShowHelp(hDlg, HELP_CONTEXT, AUTHDLG_AUTHSERVER);
            return TRUE;
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
    return FALSE;
}

// pParam must be the popup parameter of a work block: AttachWork checks its kind and takes the
// block from it.
INT_PTR DlgBox_AuthenticationSVSetting(HWND hOwner, LPVOID pParam) {
    return MyDialogBox(GetDlgResInst(), hOwner, AUTHDLG_AUTHSERVER, Dlg_AuthServerSettingProc,
                       reinterpret_cast<LPARAM>(pParam));
}

INT_PTR DlgBox_UserSetting(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    return Page_RunSubDialog(hPage, pSheet, AUTHDLG_USERSETTING, Dlg_UserSettingProc,
                             reinterpret_cast<LPARAM>(pSheet));
}

INT_PTR DlgBox_AuthenticationSetting(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    // The block carries the sheet, which the edit rules use. No pCom is passed on this path.
    LPBYTE pWork = MakeWorkBlock(UiGetPrivDevmode(pSheet), UiGetDevOption(pSheet), UiGetPrinterHandle(pSheet),
                                 nullptr, pSheet);
    if (!pWork)
        return AUTHPOPUP_NOMEMORY;
    // The mark spans exactly the run of the dialog and is cleared whatever the result.
    UiSetSubDlgOpen(pSheet, 1);
    INT_PTR nResult = RunAuthentication(hPage, pWork);
    UiSetSubDlgOpen(pSheet, 0);
    if (nResult == IDOK) {
        // Credentials are no setting of a preset: the page changes, the preset keeps its name.
        UiMarkPageChanged(hPage, pSheet);
        MyTabSetChanged(hPage, pSheet, 1);
    }
    // Only after the dialog has ended, since its controls work on this memory until then; Cancel
    // even restores the settings from it.
    FreeWorkBlock(pWork);
    return nResult;
}

extern "C" __declspec(dllexport) INT WINAPI Popup_UserAuthenticDlg(AUTHPOPUPREQ* pReq) {
    // A request without settings has nothing to edit and counts as cancelled, without showing a
    // dialog.
    if (!pReq || !pReq->pOemDev)
        return AUTHPOPUP_CANCEL;
    // The handle pointer is optional: without it the dialog runs with a null printer handle. The
    // null sheet marks the popup case, which has no page to mark as changed.
    LPBYTE pWork = MakeWorkBlock(pReq->pOemDev, pReq->pDevOption,
                                 pReq->phPrinter ? *pReq->phPrinter : nullptr, pReq->pVxlkCom, nullptr);
    if (!pWork)
        return AUTHPOPUP_NOMEMORY;
    // The owner is the active window of the calling thread, which can be null; the dialog then has
    // no owner.
    INT_PTR nResult = RunAuthentication(GetActiveWindow(), pWork);
    FreeWorkBlock(pWork);
    // Everything but OK becomes a cancel for the caller, including a dialog that could not be
    // created.
    return nResult == IDOK ? AUTHPOPUP_OK : AUTHPOPUP_CANCEL;
}
