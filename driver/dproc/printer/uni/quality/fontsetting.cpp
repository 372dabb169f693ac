// The Font Setting dialog: the printer fonts of the device-font library, the download options of the
// model, the substitution rows of the installed TrueType families, and OK's rewrite of the table.
#include "fontsetting.h"

#include <compstui.h>

#include <cmndcdata.h>
#include <drvdefaults.h>
#include <drvrecords.h>

#include <stddef.h>
#include <string.h>

#include <memory>

#include "../constraints/cstentry.h"
#include "../framework/uicombo.h"
#include "../framework/uicliptest.h"
#include "../framework/uidispstr.h"
#include "../framework/uidlgcancel.h"
#include "../framework/uidlgctl.h"
#include "../framework/uihelp.h"
#include "../framework/uihints.h"
#include "../framework/uimytabchild.h"
#include "../framework/uipagehooks.h"
#include "../framework/uisheet.h"
#include "../overlay/fontnamelist.h"
#include "../pages/pagepattern.h"
#include "../startup/uniglobals.h"
#include "qualitypage.h"

namespace {

// Runs the dialog that edits the font fields of the sheet's OEMDEV. InitDialog loads the printer
// font table, fills the controls and shows the stored choices; the sheet page kept in DWLP_USER
// leads the later handlers back to the settings. The download option and the switch go into OEMDEV
// as they change, while a row's printer font stays in the list box as item data until OnOk
// rebuilds the substitution table from it. The item data point into s_aPrnFonts, so that table
// must be loaded before the list is filled.
constexpr INT kDialog = FONTSETTING_DLG_ID;
// Capacity of the substitution arrays in OEMDEV. A row count read from OEMDEV is capped with it
// before it is used as an index limit.
constexpr UINT kRows = OEMDEV_SUBFONT_ROWS; // 27
static_assert(OEMDEV_SUBFONT_ROWS == 27);

// The string resource that names the plug-in host's option item of the download mode.
constexpr UINT kDownloadItemName = 459;

// One printer font. An empty szName marks the end of the used entries, so entries must be filled
// without gaps.
struct PRNFONTENTRY {
    WCHAR szName[33]; // the library's 64 bytes and a terminator
    BYTE byNumber;
};
// Lasts as long as the module. A reload rewrites it in place, so pointers to its entries stay
// valid although the font behind one may change.
PRNFONTENTRY s_aPrnFonts[FONTSETTING_MAX_PRNFONTS] = {};

// Controls that UpdateEnable disables when the document settings may not be modified. OK, Cancel
// and the help button are left out, so the dialog can still be closed and explained.
const INT kReadOnly[] = {1490, 1491, 1492, 1493, 1494, 1495, 1497, 1498, 1499, 1500, 1283, 1032};

// Pairs of control and help context, ended by the pair 0, 0.
const DWORD kHelp[] = {1490, 6400, 1491, 6400, 1492, 6410,      1493, 6420, 1494, 6430,
                       1495, 6440, 1496, 6450, 1497, 6460,      1498, 6460, 1499, 6460,
                       1500, 6460, 1283, 6460, 1069, (DWORD)-1, 1032, 9510, 0,    0};

// The label-clipping self-test of the dialog (the table's controls, hidden on plug-in sheets, write
// nothing there). A row's face name is drawn left of the printer-font column that heading 1495 places.
const CLIPTESTROW kClipRows[] = {
    {1490, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1491, CLIPTEST_COMBOITEMS, u"FontDownload Combo", 32, CLIPTEST_UNITS, 0},
    {1492, CLIPTEST_CHECKBOX, nullptr, 0, 0, 0},
    {1493, CLIPTEST_GROUPBOX, nullptr, 0, 0, 0},
    {1494, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1495, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1496, CLIPTEST_LISTITEMS, u"TrueTypeFont List", 0, 0, 1495},
    {1497, CLIPTEST_GROUPBOX, nullptr, 0, 0, 0},
    {1498, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1500, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1283, CLIPTEST_COMBOITEMS, u"PrinterFont Combo", 0, 0, 0},
    {1, CLIPTEST_BUTTON, nullptr, 0, 0, 0},
    {2, CLIPTEST_BUTTON, nullptr, 0, 0, 0},
    {1032, CLIPTEST_BUTTON, nullptr, 0, 0, 0},
    {9, CLIPTEST_BUTTON, nullptr, 0, 0, 0},
};

// Null until InitDialog has stored the page, which is why Command tests the result before it uses
// it.
LPCPROPSHEETPAGEW Context(HWND hDlg) {
    return reinterpret_cast<LPCPROPSHEETPAGEW>(GetWindowLongPtrW(hDlg, DWLP_USER));
}

POEMDEV Dev(LPCPROPSHEETPAGEW pSheet) {
    return pSheet ? UiGetPrivDevmode(pSheet) : nullptr;
}

// Separates the two forms of the dialog: the substitution rows are filled and saved only when this
// is true; otherwise the choices are also passed on to option items of the plug-in host.
bool Core(LPCPROPSHEETPAGEW pSheet) {
    return UiIsCoreSheet(pSheet) != 0;
}

// The size test comes first so that a completely filled table, which has no empty entry to stop
// at, is not read past its end.
INT PrnFontCount() {
    INT n = 0;
    while (n < FONTSETTING_MAX_PRNFONTS && s_aPrnFonts[n].szName[0] != 0)
        n++;
    return n;
}

// A 32-byte ANSI field of OEMDEV read within its bytes, terminated.
void Field32(const CHAR (&field)[32], CHAR (&out)[33]) {
    memcpy(out, field, 32);
    out[32] = 0;
}

typedef BOOL(WINAPI* PFN_InitXLFontData)(BOOL);
typedef WORD(WINAPI* PFN_GetXLFontCount)(void);
typedef BOOL(WINAPI* PFN_GetXLFontData)(WORD, WORD*, VOID*, WORD, WORD*);
typedef VOID(WINAPI* PFN_TermXLFontData)(void);

// The printer font table from the device-font library beside this module; kept as it was when the library
// or one of its functions is missing.
void LoadPrinterFonts() {
    WCHAR szPath[MAX_PATH] = {};
    const DWORD cch = GetModuleFileNameW(GetModuleInstance(), szPath, MAX_PATH);
    // A result of MAX_PATH means the path was cut, and its last backslash could then belong to the
    // wrong folder.
    if (cch == 0 || cch >= MAX_PATH)
        return;
    INT nSlash = -1;
    for (INT i = 0; szPath[i] != 0; i++)
        if (szPath[i] == u'\\')
            nSlash = i;
    const WCHAR szName[] = u"WDRX7T_F.DLL";
    // The array size includes the terminator, 13 characters here, so the folder with its backslash
    // may take at most 247 of the 260.
    if (nSlash < 0 || nSlash + 1 + static_cast<INT>(sizeof(szName) / sizeof(WCHAR)) > MAX_PATH)
        return;
    memcpy(szPath + nSlash + 1, szName, sizeof(szName));
    HMODULE hFonts = LoadLibraryW(szPath);
    if (!hFonts)
        return;
    auto pfnInit = reinterpret_cast<PFN_InitXLFontData>(GetProcAddress(hFonts, "InitXLFontData"));
    auto pfnCount = reinterpret_cast<PFN_GetXLFontCount>(GetProcAddress(hFonts, "GetXLFontCount"));
    auto pfnData = reinterpret_cast<PFN_GetXLFontData>(GetProcAddress(hFonts, "GetXLFontData"));
    auto pfnTerm = reinterpret_cast<PFN_TermXLFontData>(GetProcAddress(hFonts, "TermXLFontData"));
    if (pfnInit && pfnCount && pfnData && pfnTerm) {
        pfnInit(FALSE);
        INT n = pfnCount();
        if (n > FONTSETTING_MAX_PRNFONTS)
            n = FONTSETTING_MAX_PRNFONTS;
        // The old table is given up only here, after all four functions have been found.
        memset(s_aPrnFonts, 0, sizeof(s_aPrnFonts));
        for (INT i = 0; i < n; i++) {
            WORD wNumber = 0;
            // Only the low byte of the number is kept: 0x0141 would be stored as 0x41.
            if (pfnData(static_cast<WORD>(i), &wNumber, s_aPrnFonts[i].szName, 64, nullptr))
                s_aPrnFonts[i].byNumber = LOBYTE(wNumber);
            // A name of 32 characters fills the 64 bytes without a terminator, so the 33rd
            // character is set to zero in each case.
            s_aPrnFonts[i].szName[32] = 0;
        }
        pfnTerm();
    }
    // The names were copied into s_aPrnFonts, so the table does not depend on the library staying
    // loaded.
    FreeLibrary(hFonts);
}

// ---- The download combo
// --------------------------------------------------------------------------------------

const BYTE* DownloadRows(DWORD* pcbRow) {
    *pcbRow = 0;
    const BYTE* p = static_cast<const BYTE*>(GetStartupOptionList("FontDownload", 0, pcbRow));
    // Callers step through the table by this row size, so a size of zero would keep them on the
    // first row for ever; one shorter than the common head would let RowId read beyond the row.
    return p && *pcbRow >= sizeof(CMNDCITEMHEAD) ? p : nullptr;
}

LONG RowId(const BYTE* pRow) {
    LONG n = 0;
    // Copied as bytes because the row is only known as a byte address, which need not be aligned
    // for a LONG.
    memcpy(&n, pRow + offsetof(CMNDCITEMHEAD, nId), 4);
    return n;
}

void FillDownloadCombo(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    SendDlgItemMessageW(hDlg, 1491, CB_RESETCONTENT, 0, 0);
    DWORD cb = 0;
    const BYTE* pFirst = DownloadRows(&cb);
    if (!pFirst)
        return;
    // The total is needed first because it decides whether the first row is shown. A zero byte at
    // offset 4, where the key starts, ends the table.
    UINT nCount = 0;
    for (const BYTE* p = pFirst; p[4] != 0; p += cb)
        nCount++;
    UINT i = 0;
    for (const BYTE* p = pFirst; p[4] != 0; p += cb, i++) {
        CHAR szKey[33];
        memcpy(szKey, p + 4, 32);
        szKey[32] = 0;
        // Core sheets lose the first row when there are more than two, and NativeTTDownload at any
        // count: four rows with NativeTTDownload in third place leave two. Plug-in sheets keep all
        // rows, since ReadDownload passes the combo position to the host's item and a skipped row
        // would shift it.
        if (Core(pSheet) && ((nCount > 2 && i == 0) || lstrcmpiA(szKey, "NativeTTDownload") == 0))
            continue;
        WCHAR szText[49] = {};
        // The text takes at most 96 bytes, 48 characters, and less when the row ends sooner: a row
        // of 100 bytes gives 52 bytes, 26 characters.
        memcpy(szText, p + 48, (cb - 48 < 96 ? cb - 48 : 96));
        szText[48] = 0;
        // The row's address becomes the item data at the returned position, so the option table
        // must stay in memory while the combo is in use.
        const LRESULT n = SendDlgItemMessageW(hDlg, 1491, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(szText));
        if (n >= 0)
            SendDlgItemMessageW(hDlg, 1491, CB_SETITEMDATA, static_cast<WPARAM>(n),
                                reinterpret_cast<LPARAM>(p));
    }
}

// Finds the option by its id, not by its position, because rows may have been left out of the
// combo. An id without an item clears the selection; ReadDownload then returns FALSE and the
// stored value stays.
void ShowDownload(HWND hDlg, const OEMDEV* p) {
    const LRESULT n = SendDlgItemMessageW(hDlg, 1491, CB_GETCOUNT, 0, 0);
    LRESULT nSel = -1;
    for (LRESULT i = 0; i < n && nSel < 0; i++) {
        const BYTE* pRow = reinterpret_cast<const BYTE*>(
            SendDlgItemMessageW(hDlg, 1491, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
        // CB_GETITEMDATA reports an error as -1, which must not be followed as an address.
        if (pRow && pRow != reinterpret_cast<const BYTE*>(-1) && RowId(pRow) == p->nFontDownLoad)
            nSel = i;
    }
    SendDlgItemMessageW(hDlg, 1491, CB_SETCURSEL, static_cast<WPARAM>(nSel), 0);
}

// The selected option into nFontDownLoad (and the host's item on plug-in sheets); FALSE without one.
BOOL ReadDownload(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    const LRESULT nSel = SendDlgItemMessageW(hDlg, 1491, CB_GETCURSEL, 0, 0);
    if (!p || nSel < 0)
        return FALSE;
    const BYTE* pRow = reinterpret_cast<const BYTE*>(
        SendDlgItemMessageW(hDlg, 1491, CB_GETITEMDATA, static_cast<WPARAM>(nSel), 0));
    if (!pRow || pRow == reinterpret_cast<const BYTE*>(-1))
        return FALSE;
    // The id is cut to one byte, so ShowDownload can find an option again only if its id lies
    // between 0 and 255.
    p->nFontDownLoad = static_cast<BYTE>(RowId(pRow));
    if (!Core(pSheet)) {
        WCHAR szItem[64] = {};
        // The host's item is looked up by its display text. When the string cannot be loaded, only
        // OEMDEV receives the choice.
        if (LoadStringW(GetImgResInst(), kDownloadItemName, szItem, 64) > 0)
            UiSetOptItemSelByName(pSheet, szItem, static_cast<LONG>(nSel));
    }
    return TRUE;
}

// The stored value is the reverse of the box: 0 is ticked and anything else is not. The handlers
// write 1 for a cleared box.
void ShowSwitch(HWND hDlg, const OEMDEV* p) {
    CheckDlgButton(hDlg, 1492, p->nTTFont == 0 ? BST_CHECKED : BST_UNCHECKED);
}

// ---- The substitution rows
// -----------------------------------------------------------------------------------

const PRNFONTENTRY* RowFont(HWND hDlg, LRESULT nRow) {
    // Null covers both a row without a printer font and a row that does not exist.
    const LRESULT d = SendDlgItemMessageW(hDlg, 1496, LB_GETITEMDATA, static_cast<WPARAM>(nRow), 0);
    if (d == 0 || d == LB_ERR)
        return nullptr;
    return reinterpret_cast<const PRNFONTENTRY*>(d);
}

// Builds one row for each family and attaches the printer font that OEMDEV assigns to it, or null.
// Names are compared in the 32-byte ANSI form that OnOk stores; a comparison of the full wide
// names would miss a family whose name was cut to 31 bytes.
void FillTrueTypeList(HWND hDlg, const OEMDEV* p) {
    HWND hList = GetDlgItem(hDlg, 1496);
    if (!hList)
        return;
    SendMessageW(hList, WM_SETREDRAW, FALSE, 0);
    SendMessageW(hList, LB_RESETCONTENT, 0, 0);
    std::unique_ptr<FONTNAMELIST> pNames(FontNameList_Init());
    HDC hdc = GetDC(hDlg);
    if (pNames && hdc)
        FontNameList_AddTrueTypeFamilies(pNames.get(), hdc);
    if (hdc)
        ReleaseDC(hDlg, hdc);
    const UINT nEntries = p->SubFontEntryNum < kRows ? p->SubFontEntryNum : kRows;
    const INT nFonts = PrnFontCount();
    for (PFONTNAMENODE pNode = FontNameList_GetFirst(pNames.get()); pNode; pNode = pNode->pNext) {
        // The position returned here is used for the item data below, since a sorted list may
        // insert the row anywhere.
        const LRESULT nRow = SendMessageW(hList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(pNode->szName));
        if (nRow < 0)
            continue;
        CHAR achFace[32];
        FontSet_ToAnsi32(pNode->szName, achFace);
        const PRNFONTENTRY* pFont = nullptr;
        for (UINT i = 0; i < nEntries; i++) {
            CHAR szTable[33];
            Field32(p->SubTTFontName[i], szTable);
            if (strcmp(szTable, achFace) != 0)
                continue;
            CHAR szPrn[33];
            Field32(p->SubPrnFontName[i], szPrn);
            // A stored printer font that is not in the loaded table leaves pFont null, so the row
            // appears as not used and OnOk drops its entry.
            for (INT f = 0; f < nFonts && !pFont; f++) {
                CHAR achName[32];
                FontSet_ToAnsi32(s_aPrnFonts[f].szName, achName);
                if (strcmp(achName, szPrn) == 0)
                    pFont = &s_aPrnFonts[f];
            }
            // The first table entry for a face decides, even when its printer font was not found;
            // later duplicates are not consulted.
            break;
        }
        SendMessageW(hList, LB_SETITEMDATA, static_cast<WPARAM>(nRow), reinterpret_cast<LPARAM>(pFont));
    }
    SendMessageW(hList, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(hList, nullptr, TRUE);
}

// Here the item data is an index into s_aPrnFonts, unlike the list's, which is an address.
void FillPrinterFontCombo(HWND hDlg) {
    SendDlgItemMessageW(hDlg, 1283, CB_RESETCONTENT, 0, 0);
    const INT n = PrnFontCount();
    for (INT i = 0; i < n; i++) {
        const LRESULT k =
            SendDlgItemMessageW(hDlg, 1283, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s_aPrnFonts[i].szName));
        if (k >= 0)
            SendDlgItemMessageW(hDlg, 1283, CB_SETITEMDATA, static_cast<WPARAM>(k), i);
    }
    LPCWSTR pszNotUsed = GetPrinterFontNotUseText();
    // Inserted after the fonts and with CB_INSERTSTRING, which does not sort, so that it is
    // certain to be item 0. ComboHasFont, ShowRow and OnPrinterFontChange rely on that position;
    // its data of -1 is no valid index.
    const LRESULT k = SendDlgItemMessageW(hDlg, 1283, CB_INSERTSTRING, 0,
                                          reinterpret_cast<LPARAM>(pszNotUsed ? pszNotUsed : u"<Not use>"));
    if (k >= 0)
        SendDlgItemMessageW(hDlg, 1283, CB_SETITEMDATA, 0, -1);
}

// The printer font's name among the combo's items (without regard to case).
bool ComboHasFont(HWND hDlg, LPCWSTR pszName) {
    const LRESULT n = SendDlgItemMessageW(hDlg, 1283, CB_GETCOUNT, 0, 0);
    // Item 0 is the "not used" text and must not count as a font.
    for (LRESULT i = 1; i < n; i++) {
        WCHAR szItem[64] = {};
        // CB_GETLBTEXT takes no buffer size, so the length is checked first: 63 characters and the
        // terminator just fit.
        if (SendDlgItemMessageW(hDlg, 1283, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0) >= 64)
            continue;
        SendDlgItemMessageW(hDlg, 1283, CB_GETLBTEXT, static_cast<WPARAM>(i),
                            reinterpret_cast<LPARAM>(szItem));
        if (lstrcmpiW(szItem, pszName) == 0)
            return true;
    }
    return false;
}

void ShowRow(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    if (!Core(pSheet))
        return;
    const LRESULT nRow = SendDlgItemMessageW(hDlg, 1496, LB_GETCURSEL, 0, 0);
    if (nRow < 0)
        return;
    WCHAR szFace[FONTNAMELIST_NAME_CHARS + 1] = {};
    // LB_GETTEXT is not told the buffer size either; a longer name is shown as empty text.
    if (SendDlgItemMessageW(hDlg, 1496, LB_GETTEXTLEN, static_cast<WPARAM>(nRow), 0) <=
        FONTNAMELIST_NAME_CHARS)
        SendDlgItemMessageW(hDlg, 1496, LB_GETTEXT, static_cast<WPARAM>(nRow),
                            reinterpret_cast<LPARAM>(szFace));
    SetDlgItemTextW(hDlg, 1499, szFace);
    const PRNFONTENTRY* pFont = RowFont(hDlg, nRow);
    // Item 0 stands for a row without a font. A row whose font is missing from the combo ends with
    // -1, an empty selection, and so can be told apart from an unmapped one.
    LRESULT nSel = 0;
    if (pFont) {
        nSel = -1;
        const LRESULT n = SendDlgItemMessageW(hDlg, 1283, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 1; i < n && nSel < 0; i++) {
            WCHAR szItem[64] = {};
            if (SendDlgItemMessageW(hDlg, 1283, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0) >= 64)
                continue;
            SendDlgItemMessageW(hDlg, 1283, CB_GETLBTEXT, static_cast<WPARAM>(i),
                                reinterpret_cast<LPARAM>(szItem));
            if (lstrcmpiW(szItem, pFont->szName) == 0)
                nSel = i;
        }
    }
    SendDlgItemMessageW(hDlg, 1283, CB_SETCURSEL, static_cast<WPARAM>(nSel), 0);
}

void UpdateEnable(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    if (Core(pSheet)) {
        const LRESULT n = SendDlgItemMessageW(hDlg, 1496, LB_GETCOUNT, 0, 0);
        INT nMapped = 0;
        for (LRESULT i = 0; i < n; i++) {
            const PRNFONTENTRY* pFont = RowFont(hDlg, i);
            if (pFont && pFont->szName[0] != 0)
                nMapped++;
        }
        const LRESULT nSel = SendDlgItemMessageW(hDlg, 1496, LB_GETCURSEL, 0, 0);
        const bool bSelMapped = nSel >= 0 && RowFont(hDlg, nSel) != nullptr;
        // Keeps the number of mapped rows within the table. Once 27 rows have a font, the combo is
        // open only on a row that already has one, which can be changed or cleared; with 26 or
        // fewer, any row may receive a font.
        DlgEnableVisibleItem(hDlg, 1283, nMapped > static_cast<INT>(kRows) - 1 ? bSelMapped : TRUE);
    }
    // Comes last because it has to override the enabling of the combo above.
    if (!UiCanModifyDocSettings(pSheet))
        for (INT nId : kReadOnly)
            DlgEnableVisibleItem(hDlg, nId, FALSE);
}

void SelectRow(HWND hDlg, LRESULT nRow) {
    const LRESULT n = SendDlgItemMessageW(hDlg, 1496, LB_GETCOUNT, 0, 0);
    // A position that no longer exists after a refill, or -1 for no selection, falls back to the
    // first row.
    SendDlgItemMessageW(hDlg, 1496, LB_SETCURSEL, static_cast<WPARAM>(nRow >= 0 && nRow < n ? nRow : 0), 0);
}

// ---- Handlers
// ------------------------------------------------------------------------------------------------

INT_PTR InitDialog(HWND hDlg, LPARAM lParam) {
    SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
    LPCPROPSHEETPAGEW pSheet = reinterpret_cast<LPCPROPSHEETPAGEW>(lParam);
    POEMDEV p = Dev(pSheet);
    ReplaceDlgDispStringCmnItem(hDlg, GetDispStrTable("Property_0", 0), kDialog,
                                const_cast<PROPSHEETPAGEW*>(pSheet));
    ReplaceDlgDispString(hDlg, GetDispStrTable("Dlg_FontSetting", 0));
    DoConstraints(0, hDlg, nullptr, 0, -1, 0);
    DispHintControl(hDlg, pSheet, kDialog);
    // Taken before the user can change anything, because the download and switch handlers write to
    // OEMDEV at once and not only on OK.
    UiBackupDlgDevmode(pSheet);
    if (!Core(pSheet)) {
        RECT rGroup{}, rSep{};
        HWND hGroup = GetDlgItem(hDlg, 1493), hSep = GetDlgItem(hDlg, 1069);
        if (hGroup && hSep && GetWindowRect(hGroup, &rGroup) && GetWindowRect(hSep, &rSep)) {
            // The distance that closes the gap left by the hidden rows. With the group at 200 and
            // the separator at 420, d is -220: separator and buttons move up by 220 pixels and the
            // dialog becomes 220 shorter.
            const INT d = rGroup.top - rSep.top;
            for (INT nId : {1069, 1, 2, 1032, 9}) {
                RECT r;
                HWND h = GetDlgItem(hDlg, nId);
                if (!h || !GetWindowRect(h, &r))
                    continue;
                // GetWindowRect gives screen coordinates, while SetWindowPos places a child in its
                // parent's client area.
                MapWindowPoints(nullptr, hDlg, reinterpret_cast<LPPOINT>(&r), 2);
                SetWindowPos(h, nullptr, r.left, r.top + d, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
            }
            RECT rw;
            GetWindowRect(hDlg, &rw);
            SetWindowPos(hDlg, nullptr, 0, 0, rw.right - rw.left, rw.bottom - rw.top + d,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        for (INT nId : {1493, 1494, 1495, 1496, 1497, 1498, 1500, 1499})
            DlgShowItem(hDlg, nId, FALSE);
    }
    LoadPrinterFonts();
    FillDownloadCombo(hDlg, pSheet);
    if (p && Core(pSheet)) {
        FillTrueTypeList(hDlg, p);
        FillPrinterFontCombo(hDlg);
    }
    // ShowRow and UpdateEnable below both work from the list's current row, so one is selected
    // first.
    SendDlgItemMessageW(hDlg, 1496, LB_SETCURSEL, 0, 0);
    if (p) {
        ShowDownload(hDlg, p);
        ShowSwitch(hDlg, p);
    }
    ShowRow(hDlg, pSheet);
    UpdateEnable(hDlg, pSheet);
    // FALSE tells the system not to set the initial focus itself.
    return FALSE;
}

INT_PTR OnDownloadChange(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return TRUE;
    // The new option is stored before the constraint check and put back, together with the combo's
    // selection, when the check answers 100 or 101.
    const BYTE byKept = p->nFontDownLoad;
    // Without a usable selection nothing has been stored; the focus goes back to the combo and the
    // check is skipped.
    if (!ReadDownload(hDlg, pSheet)) {
        DlgSetFocusItem(hDlg, 1491);
        return TRUE;
    }
    const INT nResult = DoConstraints(0, hDlg, nullptr, 1491, -1, 0);
    if (nResult == 100 || nResult == 101) {
        p->nFontDownLoad = byKept;
        ShowDownload(hDlg, p);
    }
    DispHintControl(hDlg, pSheet, kDialog);
    UpdateEnable(hDlg, pSheet);
    return TRUE;
}

INT_PTR OnSubstituteClick(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return TRUE;
    const BYTE byKept = p->nTTFont;
    // Follows the same order as OnDownloadChange: store, check, and restore both field and box
    // when the check refuses the change.
    p->nTTFont = IsDlgButtonChecked(hDlg, 1492) == BST_CHECKED ? 0 : 1;
    const INT nResult = DoConstraints(0, hDlg, nullptr, 1492, -1, 0);
    if (nResult == 100 || nResult == 101) {
        p->nTTFont = byKept;
        ShowSwitch(hDlg, p);
    }
    DispHintControl(hDlg, pSheet, kDialog);
    UpdateEnable(hDlg, pSheet);
    return TRUE;
}

// Changes only the item data of the selected row. OEMDEV keeps its old table until OnOk, so
// closing the dialog another way writes no mapping.
INT_PTR OnPrinterFontChange(HWND hDlg) {
    const LRESULT nItem = SendDlgItemMessageW(hDlg, 1283, CB_GETCURSEL, 0, 0);
    const LRESULT nRow = SendDlgItemMessageW(hDlg, 1496, LB_GETCURSEL, 0, 0);
    if (nItem < 0 || nRow < 0)
        return TRUE;
    const PRNFONTENTRY* pFont = nullptr;
    if (nItem != 0) {
        const LRESULT i = SendDlgItemMessageW(hDlg, 1283, CB_GETITEMDATA, static_cast<WPARAM>(nItem), 0);
        // Item 0 is handled above; an error result of -1 fails this range test and clears the
        // row's font as well.
        if (i >= 0 && i < PrnFontCount())
            pFont = &s_aPrnFonts[i];
    }
    SendDlgItemMessageW(hDlg, 1496, LB_SETITEMDATA, static_cast<WPARAM>(nRow),
                        reinterpret_cast<LPARAM>(pFont));
    // The list draws its own rows and does not notice a change of item data, so it has to be
    // repainted by request. No erase is needed because DrawRow fills the background.
    InvalidateRect(GetDlgItem(hDlg, 1496), nullptr, FALSE);
    return TRUE;
}

INT_PTR OnDefault(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    const CMNDCDATA* pCmn = GetCmnDcData();
    DlgEnsureFocus(hDlg, 1032);
    if (!p || !pCmn)
        return TRUE;
    // The defaults are built in a structure of their own, so a failure of GetDefaultOEMDev leaves
    // the current settings untouched and only font fields are taken over on success.
    auto pDefault = std::make_unique<OEMDEV>();
    memset(pDefault.get(), 0, sizeof(OEMDEV));
    if (!GetDefaultOEMDev(GetModuleInstance(), pCmn, pDefault.get(), UiGetPrinterHandle(pSheet)))
        return TRUE;
    const OEMDEV& d = *pDefault;
    p->nTTFont = d.nTTFont;
    p->nFontDownLoad = d.nFontDownLoad;
    const UINT n = d.SubFontEntryNum < kRows ? d.SubFontEntryNum : kRows;
    for (UINT i = 0; i < n; i++) {
        memcpy(p->SubTTFontName[i], d.SubTTFontName[i], 32);
        memcpy(p->SubPrnFontName[i], d.SubPrnFontName[i], 32);
    }
    p->SubFontEntryNum = d.SubFontEntryNum;
    if (Core(pSheet)) {
        // Read before the refill, which empties the list and loses the selection. The refill also
        // replaces row choices that were not yet confirmed with OK.
        const LRESULT nRow = SendDlgItemMessageW(hDlg, 1496, LB_GETCURSEL, 0, 0);
        FillTrueTypeList(hDlg, p);
        SelectRow(hDlg, nRow);
    }
    DoConstraints(0, hDlg, nullptr, 0, -1, 0);
    DispHintControl(hDlg, pSheet, kDialog);
    // The controls are set after the constraint run, so they show the values it leaves in OEMDEV.
    ShowDownload(hDlg, p);
    ShowSwitch(hDlg, p);
    ShowRow(hDlg, pSheet);
    UpdateEnable(hDlg, pSheet);
    return TRUE;
}

INT_PTR OnOk(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p) {
        EndDialog(hDlg, 1);
        return TRUE;
    }
    // The result is not needed: without a selection the stored option simply stays as it was.
    ReadDownload(hDlg, pSheet);
    p->nTTFont = IsDlgButtonChecked(hDlg, 1492) == BST_CHECKED ? 0 : 1;
    if (!Core(pSheet)) {
        // Plug-in sheets have no rows to save, so the table in OEMDEV is left alone and only the
        // host's TrueType option follows the switch, as 0 or 1.
        UiSetOptItemSel(pSheet, DMPUB_TTOPTION, p->nTTFont ? 1 : 0);
    } else {
        const LRESULT nCount = SendDlgItemMessageW(hDlg, 1496, LB_GETCOUNT, 0, 0);
        UINT n = 0;
        // Packs the mapped rows from the start of the table: r walks the list, while n counts what
        // was stored. If rows 0, 3 and 5 have fonts, they become entries 0, 1 and 2. The loop
        // stops when 27 entries are stored.
        for (LRESULT r = 0; r < nCount && n < kRows; r++) {
            const PRNFONTENTRY* pFont = RowFont(hDlg, r);
            if (!pFont || pFont->szName[0] == 0 || !ComboHasFont(hDlg, pFont->szName))
                continue;
            WCHAR szFace[FONTNAMELIST_NAME_CHARS + 1] = {};
            if (SendDlgItemMessageW(hDlg, 1496, LB_GETTEXTLEN, static_cast<WPARAM>(r), 0) >
                FONTNAMELIST_NAME_CHARS)
                continue;
            SendDlgItemMessageW(hDlg, 1496, LB_GETTEXT, static_cast<WPARAM>(r),
                                reinterpret_cast<LPARAM>(szFace));
            CHAR achFace[32], achPrn[32];
            FontSet_ToAnsi32(szFace, achFace);
            FontSet_ToAnsi32(pFont->szName, achPrn);
            // All 32 bytes are copied. FontSet_ToAnsi32 fills the rest with zeros, so nothing of a
            // longer earlier name remains behind a shorter one.
            memcpy(p->SubTTFontName[n], achFace, 32);
            memcpy(p->SubPrnFontName[n], achPrn, 32);
            // Sum of the name's bytes, to which the zero padding adds nothing: "Arial" gives 65 +
            // 114 + 105 + 97 + 108 = 489. The cast keeps bytes above 127 from being subtracted
            // where CHAR is signed.
            LONG nSum = 0;
            for (CHAR c : achFace)
                nSum += static_cast<BYTE>(c);
            p->SubTTFontNameNumber[n] = nSum;
            BYTE byNumber = 0;
            // The number is looked up by exact name, so among entries of the same name the first
            // one supplies it.
            for (INT f = 0; f < PrnFontCount(); f++)
                if (lstrcmpW(s_aPrnFonts[f].szName, pFont->szName) == 0) {
                    byNumber = s_aPrnFonts[f].byNumber;
                    break;
                }
            p->bySubPrnFontIndex[n] = byNumber;
            n++;
        }
        // Entries behind this count keep their old contents and are no longer part of the table.
        // With no mapped row the count is 0.
        p->SubFontEntryNum = static_cast<WORD>(n);
    }
    EndDialog(hDlg, 1);
    return TRUE;
}

void DrawRow(HWND hDlg, const DRAWITEMSTRUCT* pItem) {
    // An itemID of -1 means an empty list, where there is no text to fetch and only the focus is
    // drawn.
    if (pItem->itemID != static_cast<UINT>(-1) && (pItem->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
        DlgFillItemBackground(pItem, 0);
        // Selection is tested before the disabled state, so a selected row in a disabled list
        // still gets the highlight text colour.
        const INT nColor = (pItem->itemState & ODS_SELECTED)   ? COLOR_HIGHLIGHTTEXT
                           : (pItem->itemState & ODS_DISABLED) ? COLOR_GRAYTEXT
                                                               : COLOR_WINDOWTEXT;
        SetTextColor(pItem->hDC, GetSysColor(nColor));
        SetBkMode(pItem->hDC, TRANSPARENT);
        // A quarter of the base width is one horizontal dialog unit: a base width of 8 gives 2
        // pixels.
        const INT b4 = LOWORD(GetDialogBaseUnits()) / 4;
        WCHAR szFace[FONTNAMELIST_NAME_CHARS + 1] = {};
        if (SendMessageW(pItem->hwndItem, LB_GETTEXTLEN, pItem->itemID, 0) <= FONTNAMELIST_NAME_CHARS)
            SendMessageW(pItem->hwndItem, LB_GETTEXT, pItem->itemID, reinterpret_cast<LPARAM>(szFace));
        RECT rFace = pItem->rcItem;
        rFace.left += b4;
        RECT rHead{};
        if (HWND hHead = GetDlgItem(hDlg, 1495)) {
            // The heading lies outside the list, so its position is carried over into the list's
            // client area to find where the second column starts.
            GetWindowRect(hHead, &rHead);
            MapWindowPoints(nullptr, pItem->hwndItem, reinterpret_cast<LPPOINT>(&rHead), 2);
        }
        RECT rFont = pItem->rcItem;
        // With the heading at 150 and b4 at 2, the font text starts at 152 and the face name is
        // cut off at 150, so a long name cannot run into the second column.
        rFont.left = rHead.left + b4;
        rFace.right = rFont.left - b4;
        DrawTextW(pItem->hDC, szFace, -1, &rFace, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        const PRNFONTENTRY* pFont = reinterpret_cast<const PRNFONTENTRY*>(pItem->itemData);
        LPCWSTR pszNotUsed = GetPrinterFontNotUseText();
        LPCWSTR pszFont = pFont ? pFont->szName : (pszNotUsed ? pszNotUsed : u"<Not use>");
        DrawTextW(pItem->hDC, pszFont, -1, &rFont, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    // A move of the focus alone may arrive without the other draw actions, so the focus is handled
    // apart from the text.
    if ((pItem->itemAction & ODA_FOCUS) || pItem->itemID == static_cast<UINT>(-1))
        DlgDrawItemFocus(pItem, 0);
}

INT_PTR Command(HWND hDlg, WPARAM wParam) {
    LPCPROPSHEETPAGEW pSheet = Context(hDlg);
    if (!pSheet)
        return FALSE;
    const INT nId = LOWORD(wParam);
    const WORD wCode = HIWORD(wParam);
    switch (nId) {
    case IDOK:
        return OnOk(hDlg, pSheet);
    case IDCANCEL:
        return Cp_CancelDialog(hDlg, pSheet);
    case 9:
        // The help topic opens only when the self-test has not taken the click.
        if (!ClipTest_RunOnHelp(hDlg, UiGetPrinterHandle(pSheet), u"Font Setting Dialog", kClipRows))
            UiShowHelp(hDlg, HELP_CONTEXT, 6350);
        return TRUE;
    case 1032:
        return OnDefault(hDlg, pSheet);
    case 1492:
        return wCode == BN_CLICKED ? OnSubstituteClick(hDlg, pSheet) : FALSE;
    case 1496:
        if (wCode != LBN_SELCHANGE)
            return FALSE;
        ShowRow(hDlg, pSheet);
        UpdateEnable(hDlg, pSheet);
        return TRUE;
    case 1283:
        // CBN_SELENDOK marks an accepted choice; CBN_SELCHANGE would already arrive while the user
        // moves through the open list.
        return wCode == CBN_SELENDOK ? OnPrinterFontChange(hDlg) : FALSE;
    case 1491:
        return wCode == CBN_SELENDOK ? OnDownloadChange(hDlg, pSheet) : FALSE;
    default:
        return FALSE;
    }
}

} // namespace

// Zero until the dialog has been opened and the library loaded; after that the table remains
// filled when the dialog closes.
INT FontSet_GetPrinterFontCount(void) {
    return PrnFontCount();
}

// The returned name lies in the static table: callers must not free it, and opening the dialog
// again may change its text. An index out of range gives null and leaves pbyNumber unwritten.
LPCWSTR FontSet_GetPrinterFont(INT i, BYTE* pbyNumber) {
    if (i < 0 || i >= PrnFontCount())
        return nullptr;
    if (pbyNumber)
        *pbyNumber = s_aPrnFonts[i].byNumber;
    return s_aPrnFonts[i].szName;
}

// Shortens the text one character at a time until its ANSI form fits, because bytes per character
// depend on the code page. Twenty characters of two bytes each need 40 bytes and are cut to 15
// characters, 30 bytes. Null, empty or unconvertible text leaves the array all zero.
void FontSet_ToAnsi32(LPCWSTR pszText, CHAR (&achOut)[32]) {
    memset(achOut, 0, sizeof(achOut));
    if (!pszText)
        return;
    INT cch = lstrlenW(pszText);
    // The longest leading run of whole characters that fits 31 bytes.
    while (cch > 0) {
        const INT cb = WideCharToMultiByte(CP_ACP, 0, pszText, cch, nullptr, 0, nullptr, nullptr);
        if (cb > 0 && cb <= 31) {
            // The limit of 31 leaves the last byte at the zero set above, which terminates the
            // result.
            WideCharToMultiByte(CP_ACP, 0, pszText, cch, achOut, 31, nullptr, nullptr);
            return;
        }
        cch--;
        // When the cut falls between the halves of a surrogate pair, the leading half is removed
        // too, as it would not convert on its own.
        if (cch > 0 && pszText[cch] >= 0xDC00 && pszText[cch] <= 0xDFFF && pszText[cch - 1] >= 0xD800 &&
            pszText[cch - 1] <= 0xDBFF)
            cch--;
    }
}

INT_PTR CALLBACK Quality_FontSettingDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    INT_PTR nTaken = 0;
    // The hook comes first, and when it takes a message its result is returned and nothing below
    // runs.
    if (MyTabDeviceHook(kDialog, hDlg, uMsg, wParam, lParam, &nTaken))
        return nTaken;
    UiComboDlgHook(hDlg, uMsg, wParam, lParam);
    switch (uMsg) {
    case WM_INITDIALOG:
        return InitDialog(hDlg, lParam);
    case WM_COMMAND:
        return Command(hDlg, wParam);
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT* pItem = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (!pItem)
            return FALSE;
        if (pItem->CtlID == 1491)
            return Quality_AdjDrawIconComboItem(hDlg, pItem);
        if (pItem->CtlID == 1496) {
            DrawRow(hDlg, pItem);
            return TRUE;
        }
        return FALSE;
    }
    case WM_MEASUREITEM: {
        MEASUREITEMSTRUCT* pItem = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (pItem && (pItem->CtlID == 1491 || pItem->CtlID == 1496)) {
            // Uses no dialog data, since this message can arrive before WM_INITDIALOG has stored
            // the page.
            pItem->itemHeight = 16;
            return TRUE;
        }
        return FALSE;
    }
    case WM_HELP: {
        const HELPINFO* pInfo = reinterpret_cast<const HELPINFO*>(lParam);
        if (pInfo)
            UiShowHelp(static_cast<HWND>(pInfo->hItemHandle), HELP_WM_HELP, UiPtrToDword(kHelp));
        return FALSE;
    }
    case WM_CONTEXTMENU:
        UiShowHelp(reinterpret_cast<HWND>(wParam), HELP_CONTEXTMENU, UiPtrToDword(kHelp));
        return FALSE;
    default:
        return FALSE;
    }
}

INT_PTR DlgBox_FontSetting(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    // The page is passed a second time as the dialog's parameter, which InitDialog receives and
    // keeps in DWLP_USER.
    return Page_RunSubDialog(hPage, pSheet, kDialog, Quality_FontSettingDlgProc,
                             reinterpret_cast<LPARAM>(pSheet));
}
