// Presets: the Open and Save dialogs of the preset files, their part below the standard controls (name and
// comment of the preset) and the checks an imported file must pass before the dialog closes.
#include "easysetfiledlg.h"

#include <dlgs.h>
#include <drvdefaults.h>
#include <string.h>

#include "../framework/uidispstr.h"
#include "../framework/uieditrules.h"
#include "../framework/uiident.h"
#include "../framework/uimsgbox.h"
#include "../overlay/ovlformdlg.h"
#include "../pages/pagepattern.h"
#include "../startup/uniglobals.h"
#include "easyset.h"
#include "easysetdlgs.h"

namespace {

// Runs the common Open and Save dialogs for preset files with a child template of extra fields.
// EasySet_FileDialog hands the caller's record over as custom data; at WM_INITDIALOG the hook
// keeps the OPENFILENAMEW pointer in DWLP_USER, and Ofn and Record read it back for later
// messages. On import a new selection fills the fields from the file's header, and CDN_FILEOK
// copies the fields to the record and lets EasySet_CheckImportFile decide whether the dialog may
// close. On export the record's texts are shown read-only and no check is made.
constexpr INT kTemplate = 169;
constexpr INT kNameLabel = 1900, kName = 1901, kCommentLabel = 1905, kComment = 1906;
// Size of both the message pattern and the filled text, so a message with long insertions is cut
// at 349 characters.
constexpr INT kMessageChars = 350;
constexpr UINT kMsgNoName = 30, kMsgOwnName = 31, kMsgSystem = 87, kMsgVersion = 88, kMsgInvalid = 89,
               kMsgModel = 256;

// Pairs of control id and help topic, closed by 0, 0; a label and its edit field share one topic.
const DWORD kImportHelp[] = {1900, 9930, 1901, 9930, 1905, 9935, 1906, 9935, 0, 0};
const DWORD kExportHelp[] = {1900, 9940, 1901, 9940, 1905, 9945, 1906, 9945, 0, 0};

// A null record counts as an export. In EasySet_FileDialog the same text also serves as the key of
// the title.
LPCSTR Section(const EASYSETFILEDLG* r) {
    return r && r->bImport ? "Dlg_ImportEasySet" : "Dlg_ExportEasySet";
}

// Null until Init has stored the pointer, so messages that arrive before WM_INITDIALOG find no
// record.
const OPENFILENAMEW* Ofn(HWND hDlg) {
    return reinterpret_cast<const OPENFILENAMEW*>(GetWindowLongPtrW(hDlg, DWLP_USER));
}

// The pointers stay good while the dialog runs, because the structure lives in the stack frame of
// EasySet_FileDialog, which waits for the modal call.
PEASYSETFILEDLG Record(HWND hDlg) {
    const OPENFILENAMEW* p = Ofn(hDlg);
    return p ? reinterpret_cast<PEASYSETFILEDLG>(p->lCustData) : nullptr;
}

// A message text with its "%s" conversions filled by the two texts in order ("%%" gives "%", any other
// conversion shows as written), at most cchOut - 1 characters.
void FormatTwo(LPCWSTR pszFormat, LPCWSTR pszFirst, LPCWSTR pszSecond, LPWSTR pszOut, INT cchOut) {
    INT o = 0, nArg = 0;
    auto put = [&](WCHAR c) {
        // Leaves room for the closing NUL; characters that no longer fit are dropped, so cchOut
        // must be at least 1.
        if (o + 1 < cchOut)
            pszOut[o++] = c;
    };
    for (const WCHAR* s = pszFormat; *s; s++) {
        // "%s needs %s" with "A" and "B" gives "A needs B". A third "%s" fails the nArg test and
        // is shown as written.
        if (s[0] == TEXT('%') && s[1] == TEXT('s') && nArg < 2) {
            // A null text inserts nothing but still uses up its "%s", so the second text can't
            // slip into the first place.
            for (LPCWSTR a = nArg++ == 0 ? pszFirst : pszSecond; a && *a; a++)
                put(*a);
            s++;
        } else if (s[0] == TEXT('%') && s[1] == TEXT('%')) {
            put(TEXT('%'));
            s++;
        } else {
            put(*s);
        }
    }
    pszOut[o] = 0;
}

// Message n with its two arguments, the file dialog's title as caption.
INT Ask(HWND hHook, UINT nMessage, LPCWSTR pszFirst, LPCWSTR pszSecond, UINT uFlags) {
    // The hook's window is only a child of the file dialog; the parent has the title and must own
    // the box, so that it is disabled while the box is open.
    WCHAR szTitle[96] = {};
    GetWindowTextW(GetParent(hHook), szTitle, 96);
    WCHAR szFormat[kMessageChars], szText[kMessageChars];
    UiGetMessageText(nMessage, szFormat, kMessageChars);
    FormatTwo(szFormat, pszFirst, pszSecond, szText, kMessageChars);
    return MessageBoxW(GetParent(hHook), szText, szTitle, uFlags);
}

// Lines the name and comment up with the file type's label and list of the standard controls.
void LineUp(HWND hDlg) {
    HWND hFrame = GetParent(hDlg);
    // Both belong to the dialog itself, not to the template. Without them the template's own
    // positions stay.
    HWND hLabel = GetDlgItem(hFrame, stc2), hTypes = GetDlgItem(hFrame, cmb1);
    if (!hLabel || !hTypes)
        return;
    RECT rcLabel, rcTypes;
    GetWindowRect(hLabel, &rcLabel);
    GetWindowRect(hTypes, &rcTypes);
    // Shifts a control sideways by dx screen pixels and keeps its size; SetWindowPos wants parent
    // coordinates, hence the conversion.
    auto move = [&](INT nId, LONG dx) {
        HWND h = GetDlgItem(hDlg, nId);
        if (!h)
            return;
        RECT rc;
        GetWindowRect(h, &rc);
        POINT pt{rc.left + dx, rc.top};
        ScreenToClient(hDlg, &pt);
        SetWindowPos(h, nullptr, pt.x, pt.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    };
    auto rect = [&](INT nId) {
        RECT rc{};
        if (HWND h = GetDlgItem(hDlg, nId))
            GetWindowRect(h, &rc);
        return rc;
    };
    // Labels line up at their left edges, edit fields at their right edges. Both distances are
    // measured on the name row before anything moves, and the comment row takes the same shift:
    // with the list's right edge at 500 and the name's at 460, both fields move by 40.
    const LONG dxLabel = rcLabel.left - rect(kNameLabel).left;
    const LONG dxEdit = rcTypes.right - rect(kName).right;
    move(kNameLabel, dxLabel);
    move(kCommentLabel, dxLabel);
    move(kName, dxEdit);
    move(kComment, dxEdit);
}

void Init(HWND hDlg, LPARAM lParam) {
    // Must come first, since Record and Ofn read this slot.
    SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
    PEASYSETFILEDLG r = Record(hDlg);
    ReplaceDlgDispStringCmnItem(hDlg, GetDispStrTable("Property_0", 0), kTemplate, nullptr);
    ReplaceDlgDispString(hDlg, GetDispStrTable(Section(r), 0));
    LineUp(hDlg);
    if (r && !r->bImport) {
        SendDlgItemMessageW(hDlg, kName, EM_SETREADONLY, TRUE, 0);
        SendDlgItemMessageW(hDlg, kComment, EM_SETREADONLY, TRUE, 0);
        // The copies get a NUL in their last place, so a record array filled to the end can't make
        // SetDlgItemTextW read on.
        WCHAR szName[32], szComment[256];
        memcpy(szName, r->szName, sizeof(szName));
        szName[31] = 0;
        memcpy(szComment, r->szComment, sizeof(szComment));
        szComment[255] = 0;
        SetDlgItemTextW(hDlg, kName, szName);
        SetDlgItemTextW(hDlg, kComment, szComment);
    }
    // The limits bind typing only; EM_LIMITTEXT doesn't shorten text that the program sets.
    SendDlgItemMessageW(hDlg, kName, EM_LIMITTEXT, 30, 0);
    SendDlgItemMessageW(hDlg, kComment, EM_LIMITTEXT, 255, 0);
}

// A header field, terminated within its array.
void Field(const WCHAR* pField, size_t cch, WCHAR* pszOut) {
    // cch is the size of both arrays; the last character gives way to the NUL, so a 32-character
    // field yields at most 31.
    memcpy(pszOut, pField, cch * sizeof(WCHAR));
    pszOut[cch - 1] = 0;
}

// CDN_SELCHANGE of an import: the chosen file's name and comment, or nothing.
void ShowFileHeader(HWND hDlg) {
    PEASYSETFILEDLG r = Record(hDlg);
    if (!r || !r->bImport)
        return;
    WCHAR szPath[MAX_PATH] = {};
    EASYSETHEADER header;
    memset(&header, 0, sizeof(header));
    WCHAR szName[32] = {}, szComment[256] = {};
    // When either step fails the texts stay empty and the fields are cleared, so the name of the
    // file chosen before doesn't linger.
    if (EasySet_GetDialogFilePath(hDlg, Ofn(hDlg), szPath, MAX_PATH) &&
        EasySet_ReadFileHeader(szPath, &header)) {
        Field(header.name, 32, szName);
        Field(header.comment, 256, szComment);
    }
    SetDlgItemTextW(hDlg, kName, szName);
    SetDlgItemTextW(hDlg, kComment, szComment);
}

// CDN_FILEOK: 1 keeps the dialog open (the file refused), 0 lets it close.
INT CheckImportFile(HWND hDlg) {
    PEASYSETFILEDLG r = Record(hDlg);
    const OPENFILENAMEW* pOfn = Ofn(hDlg);
    if (!r || !pOfn || !r->bImport)
        return 0;
    WCHAR szName[32] = {}, szComment[256] = {};
    // Takes the texts as the user left them, not the header's. They reach the record before the
    // check, so it holds them even when the file is refused.
    GetDlgItemTextW(hDlg, kName, szName, 32);
    GetDlgItemTextW(hDlg, kComment, szComment, 256);
    memcpy(r->szName, szName, sizeof(szName));
    memcpy(r->szComment, szComment, sizeof(szComment));
    WCHAR szPath[MAX_PATH] = {};
    // The path the dialog is about to return comes first; asking the dialog for its current path
    // is the fallback.
    if (pOfn->lpstrFile && pOfn->lpstrFile[0]) {
        lstrcpynW(szPath, pOfn->lpstrFile, MAX_PATH - 1);
    } else {
        EasySet_GetDialogFilePath(hDlg, pOfn, szPath, MAX_PATH);
    }
    LPCWSTR pszDriver = UiGetDriverName(r->hPrinter);
    const INT bMono = IsMonoDriver(r->hPrinter, r->pszPrinter) == 1;
    EASYSETIMPORTCHECK check;
    if (EasySet_CheckImportFile(szPath, szName, r->hEdit, pszDriver, bMono, &check) == 0)
        return 0;
    const INT nAnswer = Ask(hDlg, check.nMessage, check.szFirst, check.szSecond, check.uFlags);
    // Only the version message can be overruled, and only with Yes; after any other message the
    // dialog stays open.
    return check.nMessage == kMsgVersion && nAnswer == IDYES ? 0 : 1;
}

} // namespace

// The first test that fails ends the check, so at most one message is reported. Every result
// leaves through refuse, which fills a local record and copies it to pOut if the caller gave one.
UINT EasySet_CheckImportFile(LPCWSTR pszPath, LPCWSTR pszName, HWND hEdit, LPCWSTR pszDriver, INT bMono,
                             PEASYSETIMPORTCHECK pOut) {
    EASYSETIMPORTCHECK check;
    memset(&check, 0, sizeof(check));
    // Also reports success, as message 0 without texts or flags. lstrcpynW cuts long texts so that
    // they end within the record's arrays.
    auto refuse = [&](UINT nMessage, LPCWSTR pszFirst, LPCWSTR pszSecond, UINT uFlags) {
        check.nMessage = nMessage;
        check.uFlags = uFlags;
        if (pszFirst)
            lstrcpynW(check.szFirst, pszFirst, MAX_PATH);
        if (pszSecond)
            lstrcpynW(check.szSecond, pszSecond, MAX_PATH);
        if (pOut)
            *pOut = check;
        return nMessage;
    };
    EASYSETHEADER header;
    memset(&header, 0, sizeof(header));
    if (!pszPath || !pszPath[0] || !EasySet_ReadFileHeader(pszPath, &header))
        return refuse(kMsgInvalid, nullptr, nullptr, MB_ICONWARNING | MB_OK);
    // The name under which the preset is to be imported, not the one in the file's header.
    if (!pszName || !pszName[0])
        return refuse(kMsgNoName, nullptr, nullptr, MB_ICONWARNING | MB_OK);
    if (EasySet_EditHasPerUserName(hEdit, pszName))
        return refuse(kMsgOwnName, nullptr, nullptr, MB_ICONWARNING | MB_OK);
    WCHAR szDriver[MAX_PATH] = {};
    if (pszDriver)
        lstrcpynW(szDriver, pszDriver, MAX_PATH);
    // The file's fields end within their arrays, whatever the file held.
    WCHAR szModel[37], szSystem[32], szVersion[16];
    // These copies serve the messages; the header check below gets the header as it was read.
    Field(header.model, 37, szModel);
    Field(header.system, 32, szSystem);
    Field(header.version, 16, szVersion);
    switch (EasySet_CheckFileHeader(&header, szDriver, bMono)) {
    case EASYSETCHECK_OK:
        return refuse(0, nullptr, nullptr, 0);
    case EASYSETCHECK_MODEL:
        return refuse(kMsgModel, szModel, szDriver, MB_ICONWARNING | MB_OK);
    case EASYSETCHECK_SYSTEM:
        return refuse(kMsgSystem, szSystem, UiGetPlatformName(nullptr), MB_ICONWARNING | MB_OK);
    case EASYSETCHECK_VERSION:
        // The one question among the messages. No is the default button, so Enter alone doesn't
        // accept the other version.
        return refuse(kMsgVersion, szVersion, EASYSET_DRIVER_VERSION,
                      MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2);
    default: // not a preset file of this kind, or another language
        return refuse(kMsgInvalid, nullptr, nullptr, MB_ICONWARNING | MB_OK);
    }
}

INT EasySet_PrepareFileFilter(LPWSTR pszFilter, INT n) {
    if (!pszFilter || n <= 0)
        return 0;
    INT i = 0;
    // The test sees each character before it is replaced, so the new NULs don't end the loop:
    // "A|*.a|" becomes two terminated texts and 6 is returned.
    for (; i < n && pszFilter[i]; i++)
        if (pszFilter[i] == TEXT('|'))
            pszFilter[i] = 0;
    return i;
}

INT EasySet_IsExistingFile(LPCWSTR pszPath) {
    if (!pszPath || !pszPath[0])
        return 0;
    WIN32_FIND_DATAW fd;
    // Gets the attributes from the directory without opening the file, so a file another program
    // holds open still counts.
    HANDLE h = FindFirstFileW(pszPath, &fd);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    FindClose(h);
    return (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : 1;
}

// Tries the path as it stands, then with the default extension: "C:\x" is followed by "C:\x.QSF".
// On failure pszPath holds the dialog's own path, or is empty if there was none.
INT EasySet_GetDialogFilePath(HWND hHook, const OPENFILENAMEW* pOfn, LPWSTR pszPath, INT cchPath) {
    if (!hHook || !pszPath || cchPath <= 1)
        return 0;
    pszPath[0] = 0;
    const LRESULT n = SendMessageW(GetParent(hHook), CDM_GETFILEPATH, static_cast<WPARAM>(cchPath),
                                   reinterpret_cast<LPARAM>(pszPath));
    // CDM_GETFILEPATH answers with the size needed including the NUL, or a negative value on
    // error; more than cchPath means the path didn't fit.
    if (n <= 0 || n > cchPath) {
        pszPath[0] = 0;
        return 0;
    }
    pszPath[cchPath - 1] = 0;
    if (EasySet_IsExistingFile(pszPath))
        return 1;
    LPCWSTR pszExt = pOfn && pOfn->lpstrDefExt ? pOfn->lpstrDefExt : nullptr;
    const INT cch = lstrlenW(pszPath);
    // The dot, the extension and the NUL must fit: with 260 characters and "QSF" the longest path
    // is 255.
    if (!pszExt || cch + 1 + lstrlenW(pszExt) >= cchPath)
        return 0;
    pszPath[cch] = TEXT('.');
    lstrcpyW(pszPath + cch + 1, pszExt);
    if (EasySet_IsExistingFile(pszPath))
        return 1;
    // Takes the extension off again, so the caller sees the path the dialog gave.
    pszPath[cch] = 0;
    return 0;
}

BOOL EasySet_FileDialog(PEASYSETFILEDLG pRecord) {
    if (!pRecord)
        return FALSE;
    const DLGDISPSTR* pTable = GetDispStrTable(Section(pRecord), 0);
    WCHAR szFilter[262] = {}, szTitle[96] = {};
    UiGetDispStringByKey(pTable, pRecord->bImport ? "ImportEasyFile_Filter" : "ExportEasyFile_Filter",
                         szFilter, 261);
    // The list ends with two NULs whether or not the text ends with '|'.
    EasySet_PrepareFileFilter(szFilter, 260);
    UiGetDispStringByKey(pTable, Section(pRecord), szTitle, 96);
    OPENFILENAMEW ofn;
    memset(&ofn, 0, sizeof(ofn));
    ofn.lStructSize = sizeof(OPENFILENAMEW);
    ofn.hwndOwner = pRecord->hOwner;
    ofn.hInstance = GetDlgResInst();
    ofn.lpstrFilter = szFilter;
    ofn.nFilterIndex = 1;
    // The same array gives the dialog its first file name and takes the chosen path, so it must
    // hold a terminated text on entry.
    ofn.lpstrFile = pRecord->szPath;
    ofn.nMaxFile = MAX_PATH;
    // With a null title the system uses its own.
    ofn.lpstrTitle = szTitle[0] ? szTitle : nullptr;
    // An import demands only that the folder exists; the file itself is judged by the hook at
    // CDN_FILEOK. An export asks before it overwrites.
    ofn.Flags = OFN_EXPLORER | OFN_EXTENSIONDIFFERENT | OFN_ENABLEHOOK | OFN_HIDEREADONLY |
                OFN_ENABLETEMPLATE | (pRecord->bImport ? OFN_PATHMUSTEXIST : OFN_OVERWRITEPROMPT);
    ofn.lpstrDefExt = TEXT("QSF");
    ofn.lCustData = reinterpret_cast<LPARAM>(pRecord);
    ofn.lpfnHook = EasySet_FileDlgHookProc;
    ofn.lpTemplateName = MAKEINTRESOURCEW(kTemplate);
    // Both calls return only after the dialog has closed, so the structure, filter and title on
    // the stack outlive the hook's use of them. FALSE means cancelled or failed.
    return pRecord->bImport ? GetOpenFileNameW(&ofn) : GetSaveFileNameW(&ofn);
}

UINT_PTR CALLBACK EasySet_FileDlgHookProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_INITDIALOG:
        Init(hDlg, lParam);
        return 1;
    case WM_SHOWWINDOW:
        FileDlgHook_BringToFront(hDlg, static_cast<BOOL>(wParam));
        return 0;
    case WM_COMMAND:
        // EN_UPDATE comes before the field redraws, so the text is filtered before it shows. The
        // limits match those set in Init.
        if (HIWORD(wParam) == EN_UPDATE && (LOWORD(wParam) == kName || LOWORD(wParam) == kComment)) {
            const bool bName = LOWORD(wParam) == kName;
            UiEditFilterChars(hDlg, nullptr, LOWORD(wParam), 0, 0, 0, bName ? 30 : 255);
            return 1;
        }
        return 0;
    case WM_NOTIFY: {
        const auto* pHdr = reinterpret_cast<const NMHDR*>(lParam);
        if (!pHdr)
            return 0;
        if (pHdr->code == static_cast<UINT>(CDN_FILEOK)) {
            // The file dialog reads the verdict from DWLP_MSGRESULT, and only if the hook returns
            // non-zero; both are needed to keep it open.
            SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, CheckImportFile(hDlg));
            return 1;
        }
        if (pHdr->code == static_cast<UINT>(CDN_SELCHANGE))
            ShowFileHeader(hDlg);
        return 0;
    }
    case WM_HELP:
    case WM_CONTEXTMENU: {
        PEASYSETFILEDLG r = Record(hDlg);
        return static_cast<UINT_PTR>(
            Dlg_ShowHelp(uMsg, wParam, lParam, r && r->bImport ? kImportHelp : kExportHelp));
    }
    default:
        return 0;
    }
}
