// Copy protection: the lists its dialogs share and the printer's stamp names. The description's tables stay
// as start-up built them; the names a printer reports are merged into copies kept for that printer, so two
// sheets of different printers never show each other's names.
#include "cplists.h"

#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include <stddef.h>
#include <string.h>

#include <drvdefaults.h>
#include <printerkey.h>

#include "../auth/devlists.h"
#include "../constraints/cstentry.h"
#include "../framework/uidlgctl.h"
#include "../framework/uisheet.h"
#include "../startup/uniglobals.h"
#include "stampdlgutil.h"

namespace {

// The tables are plain bytes walked in steps of this size: row r starts at r * 146. The struct is
// packed, so the fields are copied out with memcpy or read as single bytes.
constexpr DWORD kRow = sizeof(STAMPLISTITEM);
constexpr INT kStampCombo = 2129, kPatternCombo = 2155;
// One less than the 48 characters of a row's text field, which leaves room for the terminator.
constexpr UINT kShownChars = 47;
// The two answers of DoConstraints that make the Cp_Change* functions put the old setting back;
// after any other answer the new value stays.
constexpr UINT kRefusedByUser = 100, kRefusedByRule = 101;
constexpr UINT kOptionStrip = 11142, kOptionMask = 11143, kAngleStrip = 11100, kAngleMask = 11101;

// The two stamp tables of one printer, merged from its last answer.
struct PrinterStamps {
    // 17 rows of 146 bytes are 2482 bytes, the ending row with its empty key included.
    BYTE abCpe[CP_STAMP_ROWS * kRow] = {};
    BYTE abCse[CP_STAMP_ROWS * kRow] = {};
};

// Held while the map is searched and while a printer's tables are created or rebuilt.
std::mutex& StoreLock() {
    static std::mutex m;
    return m;
}
// Entries are never removed, so a row pointer that a combo keeps stays valid.
std::map<std::u16string, std::unique_ptr<PrinterStamps>>& Store() {
    static std::map<std::u16string, std::unique_ptr<PrinterStamps>> s;
    return s;
}

// The printer's name is the key, so sheets of the same printer share one pair of tables. Without a
// sheet, a usable handle or a name, the key is empty.
std::u16string PrinterKey(LPCPROPSHEETPAGEW pSheet) {
    WCHAR szName[260] = {};
    HANDLE hPrinter = pSheet ? UiGetPrinterHandle(pSheet) : nullptr;
    if (hPrinter && hPrinter != INVALID_HANDLE_VALUE && Cmn_GetPrinterName(hPrinter, szName, 260))
        szName[259] = 0;
    else
        szName[0] = 0;
    return std::u16string(szName);
}

// The description's stamp table of that name (146-byte rows) or null.
const BYTE* StartupStampTable(LPCSTR pszList) {
    DWORD cb = 0;
    const BYTE* p = static_cast<const BYTE*>(GetStartupOptionList(pszList, 0, &cb));
    // Accepted only when the reported row size is 146. Rows of the 144-byte option format lack the
    // two mark bytes, and stepping through them by kRow would drift off the row starts.
    return cb == kRow ? p : nullptr;
}

// A table carries no row count: the first row with an empty key ends it, and the loops test this
// before they use a row.
bool RowEnds(const BYTE* pRow) {
    return pRow[offsetof(STAMPLISTITEM, szKey)] == 0;
}

// The text field may fill all 48 characters without a terminator, so the copy has a 49th that is
// set to zero.
void RowText(const BYTE* pRow, WCHAR (&szText)[49]) {
    memcpy(szText, pRow + offsetof(STAMPLISTITEM, szText), 48 * sizeof(WCHAR));
    szText[48] = 0;
}

// The row of the selected item; null without a selection or without item data.
const BYTE* SelectedRow(HWND hDlg, INT nCtrlId) {
    if (!DlgHasItem(hDlg, nCtrlId))
        return nullptr;
    const LRESULT n = DlgGetComboSel(hDlg, nCtrlId);
    if (n == CB_ERR)
        return nullptr;
    const LRESULT d = DlgGetComboItemData(hDlg, nCtrlId, static_cast<INT>(n));
    return d == CB_ERR || d == 0 ? nullptr : reinterpret_cast<const BYTE*>(d);
}

// The first item whose row passes; none: no selection.
template <typename Pred> void SelectFirst(HWND hDlg, INT nCtrlId, Pred pred) {
    const INT nCount = static_cast<INT>(DlgGetComboCount(hDlg, nCtrlId));
    for (INT i = 0; i < nCount; i++) {
        const LRESULT d = DlgGetComboItemData(hDlg, nCtrlId, i);
        // Items without a row behind them are passed over, so the predicate is never handed a null
        // row.
        if (d != CB_ERR && d != 0 && pred(reinterpret_cast<const BYTE*>(d))) {
            DlgSetComboSel(hDlg, nCtrlId, i);
            return;
        }
    }
    DlgSetComboSel(hDlg, nCtrlId, -1);
}

bool Refused(UINT nAnswer) {
    return nAnswer == kRefusedByUser || nAnswer == kRefusedByRule;
}

} // namespace

// The id lies at offset 36 of the packed row, and the row itself may start at an odd address;
// memcpy reads it without needing alignment.
LONG Cp_RowId(const void* pRow) {
    LONG n = 0;
    memcpy(&n, static_cast<const BYTE*>(pRow) + offsetof(STAMPLISTITEM, nId), sizeof(n));
    return n;
}

BOOL Cp_RowWarning(const void* pRow) {
    DWORD dw = 0;
    memcpy(&dw, static_cast<const BYTE*>(pRow) + offsetof(STAMPLISTITEM, dwWarning), sizeof(dw));
    return dw != 0;
}

BOOL Cp_RowMachine(const BYTE* pStampRow) {
    return pStampRow[offsetof(STAMPLISTITEM, bMachine)] != 0;
}

BOOL Cp_RowDeviceName(const BYTE* pStampRow) {
    return pStampRow[offsetof(STAMPLISTITEM, bDeviceName)] != 0;
}

BYTE* Cp_DevByte(POEMDEV p, size_t cbOffset) {
    return reinterpret_cast<BYTE*>(p) + cbOffset;
}

// A 16-bit field is read with its sign, a byte without: the bytes FF FF give -1 as a short, while
// a single FF gives 255.
INT Cp_GetDevField(const OEMDEV* p, size_t cbOffset, bool bShort) {
    const BYTE* pb = reinterpret_cast<const BYTE*>(p) + cbOffset;
    if (bShort) {
        SHORT s = 0;
        memcpy(&s, pb, sizeof(s));
        return s;
    }
    return *pb;
}

// The value is cut to the width of the field: 300 stored in a byte field reads back as 44. A list
// may use a byte field only if its ids lie within 0 to 255.
void Cp_SetDevField(POEMDEV p, size_t cbOffset, bool bShort, INT n) {
    BYTE* pb = Cp_DevByte(p, cbOffset);
    if (bShort) {
        const SHORT s = static_cast<SHORT>(n);
        memcpy(pb, &s, sizeof(s));
    } else {
        *pb = static_cast<BYTE>(n);
    }
}

void Cp_ShowRowList(HWND hDlg, const CPROWLIST& l, const OEMDEV* p) {
    if (p)
        Stamp_SelectById(hDlg, l.nCtrlId, Cp_GetDevField(p, l.cbOffset, l.bShort));
}

void Cp_StoreRowList(HWND hDlg, const CPROWLIST& l, POEMDEV p) {
    INT nId = 0;
    // Without a selection the field keeps its value, so a setting that matches no row of the list
    // survives a store.
    if (p && Stamp_GetSelectedId(hDlg, l.nCtrlId, &nId))
        Cp_SetDevField(p, l.cbOffset, l.bShort, nId);
}

void Cp_ChangeRowList(HWND hDlg, const CPROWLIST& l, HWND hToolWnd) {
    POEMDEV p = Stamp_DlgDev(hDlg);
    INT nId = 0;
    if (!p || !Stamp_GetSelectedId(hDlg, l.nCtrlId, &nId))
        return;
    const INT nKept = Cp_GetDevField(p, l.cbOffset, l.bShort);
    // The new value is stored before the check because DoConstraints is handed only the control
    // id, not the value. With field 2 and a selected row 5, the field holds 5 during the call; a
    // refusal writes 2 back and selects row 2 again.
    Cp_SetDevField(p, l.cbOffset, l.bShort, nId);
    if (Refused(DoConstraints(0, hDlg, hToolWnd, static_cast<WORD>(l.nCtrlId), -1, 0))) {
        Cp_SetDevField(p, l.cbOffset, l.bShort, nKept);
        Stamp_SelectById(hDlg, l.nCtrlId, nKept);
    }
}

void Cp_ChangeStamp(HWND hDlg, INT nCtrlId, HWND hToolWnd) {
    POEMDEV p = Stamp_DlgDev(hDlg);
    if (!p)
        return;
    // All three fields are kept because Cp_ReadStampIn changes the type together with one of the
    // two numbers, and which one depends on the chosen row.
    const BYTE nType = p->nStampType, nFixed = p->nFixedStamp, nRecord = p->nRecordStamp;
    Cp_ReadStampIn(hDlg, nCtrlId, p);
    if (Refused(DoConstraints(0, hDlg, hToolWnd, static_cast<WORD>(nCtrlId), -1, 0))) {
        p->nStampType = nType;
        p->nFixedStamp = nFixed;
        p->nRecordStamp = nRecord;
        // The fields must be restored before this call, since the item to select is worked out
        // from them.
        Cp_SelectStampIn(hDlg, nCtrlId, p);
    }
}

void Cp_ChangePattern(HWND hDlg, INT nCtrlId, HWND hToolWnd) {
    POEMDEV p = Stamp_DlgDev(hDlg);
    if (!p)
        return;
    // One byte is enough here: Cp_ReadPatternIn writes no other field.
    const BYTE nKept = p->nBackPattern;
    Cp_ReadPatternIn(hDlg, nCtrlId, p);
    if (Refused(DoConstraints(0, hDlg, hToolWnd, static_cast<WORD>(nCtrlId), -1, 0))) {
        p->nBackPattern = nKept;
        Cp_SelectPatternIn(hDlg, nCtrlId, p);
    }
}

bool Cp_IsMonoPrinter(LPCPROPSHEETPAGEW pSheet) {
    WCHAR szName[260] = {};
    HANDLE hPrinter = pSheet ? UiGetPrinterHandle(pSheet) : nullptr;
    // Only the answer 1 of IsMonoDriver counts as monochrome; a missing handle or a failed name
    // query gives false.
    return hPrinter && Cmn_GetPrinterName(hPrinter, szName, 260) && IsMonoDriver(hPrinter, szName) == 1;
}

void Cp_MergeDeviceStampNames(LPBYTE pTable, const BYTE* pFrom, UINT nRows, const BYTE* pList, DWORD cbList) {
    if (!pTable || !pFrom)
        return;
    // First pass: undoes the names of an earlier merge. Only the text and the device mark are
    // copied, so keys, ids and machine marks must already be in pTable. Both tables must hold
    // nRows full rows, because this pass does not stop at the ending row.
    for (UINT r = 0; r < nRows; r++) {
        BYTE* pRow = pTable + r * kRow;
        const BYTE* pSource = pFrom + r * kRow;
        memcpy(pRow + offsetof(STAMPLISTITEM, szText), pSource + offsetof(STAMPLISTITEM, szText),
               48 * sizeof(WCHAR));
        pRow[offsetof(STAMPLISTITEM, bDeviceName)] = pSource[offsetof(STAMPLISTITEM, bDeviceName)];
    }
    // The return comes after the reset on purpose of the result: a missing or too short list still
    // leaves the description's texts in the table.
    if (!pList || cbList < offsetof(DEVCPLIST, aEntries))
        return;
    SHORT nCount = 0;
    memcpy(&nCount, pList + offsetof(DEVCPLIST, nCount), sizeof(nCount));
    // Counts only entries that lie completely inside the buffer. If the list claims 8 entries but
    // the buffer has room for 5 and a half, n becomes 5.
    const DWORD nWhole = (cbList - offsetof(DEVCPLIST, aEntries)) / sizeof(DEVCPENTRY);
    INT n = nCount < 0 ? 0 : nCount > DEVCPLIST_ENTRIES ? DEVCPLIST_ENTRIES : nCount;
    if (static_cast<DWORD>(n) > nWhole)
        n = static_cast<INT>(nWhole);
    for (INT i = 0; i < n; i++) {
        const BYTE* pEntry = pList + offsetof(DEVCPLIST, aEntries) + i * sizeof(DEVCPENTRY);
        if (pEntry[offsetof(DEVCPENTRY, bOn)] == 0)
            continue;
        DWORD dwNumber = 0;
        memcpy(&dwNumber, pEntry + offsetof(DEVCPENTRY, dwNumber), sizeof(dwNumber));
        BYTE* pFound = nullptr;
        DWORD nMachine = 0;
        // Counts machine rows from 1 and skips the others. With the rows fixed, machine, fixed,
        // machine, number 2 finds the fourth row. Number 0, or one above the count of machine
        // rows, finds nothing and the entry is skipped. Of two entries with the same number, the
        // later one's name stays.
        for (UINT r = 0; r < nRows && !RowEnds(pTable + r * kRow); r++) {
            if (Cp_RowMachine(pTable + r * kRow) && ++nMachine == dwNumber) {
                pFound = pTable + r * kRow;
                break;
            }
        }
        if (!pFound)
            continue;
        const CHAR* pszName = reinterpret_cast<const CHAR*>(pEntry + offsetof(DEVCPENTRY, szName));
        INT cbName = 0;
        // The bound is tested before the byte is read, as a name may fill its field without a
        // terminator.
        while (cbName < static_cast<INT>(sizeof(DEVCPENTRY::szName)) && pszName[cbName] != 0)
            cbName++;
        // 43 bytes of UTF-8 never need more than 43 UTF-16 units: the buffer always holds the whole name.
        WCHAR szName[48] = {};
        // With an explicit length, MultiByteToWideChar writes no terminator, so the next step sets
        // it at the returned count. A length of 0 would make the call fail, hence the test for an
        // empty name.
        INT cch = cbName > 0 ? MultiByteToWideChar(CP_UTF8, 0, pszName, cbName, szName, 47) : 0;
        if (cch < 0)
            cch = 0;
        szName[cch > static_cast<INT>(kShownChars) ? kShownChars : cch] = 0;
        // The mark is set for an empty name too. Cp_FillStampRows then leaves the row out of the
        // combo instead of showing a bare "*".
        pFound[offsetof(STAMPLISTITEM, bDeviceName)] = 1;
        memset(pFound + offsetof(STAMPLISTITEM, szText), 0, 48 * sizeof(WCHAR));
        memcpy(pFound + offsetof(STAMPLISTITEM, szText), szName, 48 * sizeof(WCHAR));
    }
}

const BYTE* Cp_GetStampTable(LPCPROPSHEETPAGEW pSheet, LPCSTR pszList) {
    const bool bCse = pszList && lstrcmpiA(pszList, "CSE_String") == 0;
    if (!bCse && !(pszList && lstrcmpiA(pszList, "CPE_String") == 0))
        return nullptr;
    {
        std::lock_guard<std::mutex> lock(StoreLock());
        // Uses find and not the index operator, which would add an empty entry for a printer that
        // was not asked yet and hide the description's table from the fallback below.
        auto it = Store().find(PrinterKey(pSheet));
        if (it != Store().end())
            return bCse ? it->second->abCse : it->second->abCpe;
    }
    return StartupStampTable(pszList);
}

INT Cp_RefreshDeviceStampNames(HWND hDlg, LPCPROPSHEETPAGEW pSheet, BOOL bReportAll) {
    // Starts zeroed, so a query that fills in nothing leaves a count of 0 and the merge only
    // resets the texts.
    std::unique_ptr<DEVCPLIST> pList(new (std::nothrow) DEVCPLIST{});
    if (!pList || !pSheet)
        return 0;
    HANDLE hPrinter = UiGetPrinterHandle(pSheet);
    const DEVOPTION* pDevOption = UiGetDevOption(pSheet);
    const OEMDEV* pOemDev = UiGetPrivDevmode(pSheet);
    LPBYTE pWork = reinterpret_cast<LPBYTE>(UiGetSheetWork(pSheet));
    const INT nResult =
        bReportAll
            ? VXLK_GetCopyProtectListMsg(hDlg, hPrinter, nullptr, pDevOption, pOemDev, pWork, pList.get())
            : VXLK_GetCopyProtectList(hDlg, hPrinter, nullptr, pDevOption, pOemDev, pWork, pList.get());
    const BYTE* pCpe = StartupStampTable("CPE_String");
    const BYTE* pCse = StartupStampTable("CSE_String");
    // Taken after the query has returned, so other threads that need a stamp table do not wait for
    // the printer.
    std::lock_guard<std::mutex> lock(StoreLock());
    std::unique_ptr<PrinterStamps>& pStamps = Store()[PrinterKey(pSheet)];
    // The full copy is made only on the first query for this printer. Later queries rewrite texts
    // and marks in the same memory, so rows held as item data by an open combo keep their address
    // and id.
    if (!pStamps) {
        pStamps.reset(new (std::nothrow) PrinterStamps);
        if (!pStamps)
            return nResult;
        if (pCpe)
            memcpy(pStamps->abCpe, pCpe, sizeof(pStamps->abCpe));
        if (pCse)
            memcpy(pStamps->abCse, pCse, sizeof(pStamps->abCse));
    }
    // Whatever the answer, the tables are rebuilt from the description's: names of an earlier answer go.
    const BYTE* pBytes = reinterpret_cast<const BYTE*>(pList.get());
    // The same answer goes into both tables, and machine rows are numbered separately in each.
    if (pCpe)
        Cp_MergeDeviceStampNames(pStamps->abCpe, pCpe, CP_STAMP_ROWS, pBytes, sizeof(DEVCPLIST));
    if (pCse)
        Cp_MergeDeviceStampNames(pStamps->abCse, pCse, CP_STAMP_ROWS, pBytes, sizeof(DEVCPLIST));
    return nResult;
}

// Clears the combo before filling it; with a null table it stays empty. The table must outlive the
// items, because they point into it.
void Cp_FillStampRows(HWND hDlg, INT nCtrlId, const BYTE* pTable) {
    if (!DlgHasItem(hDlg, nCtrlId))
        return;
    DlgResetCombo(hDlg, nCtrlId);
    // Stops at the ending row or after 17 rows, whichever comes first.
    for (UINT r = 0; pTable && r < CP_STAMP_ROWS && !RowEnds(pTable + r * kRow); r++) {
        const BYTE* pRow = pTable + r * kRow;
        WCHAR szText[49] = {};
        RowText(pRow, szText);
        WCHAR szShown[50] = {};
        if (Cp_RowMachine(pRow) && Cp_RowDeviceName(pRow)) {
            if (szText[0] == 0)
                continue;
            szShown[0] = u'*';
            // lstrcpynW counts the terminator, hence the + 1. The longest result is the star, 47
            // characters and the terminator, 49 of the 50 places.
            lstrcpynW(szShown + 1, szText, kShownChars + 1);
        } else {
            lstrcpynW(szShown, szText, kShownChars + 1);
        }
        // The item data goes to the returned index, not to r: rows left out above make the two
        // differ.
        const LRESULT n = DlgAddComboString(hDlg, nCtrlId, 0, szShown);
        if (n >= 0)
            DlgSetComboItemData(hDlg, nCtrlId, static_cast<INT>(n), reinterpret_cast<LPARAM>(pRow));
    }
}

void Cp_FillStampCombo(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    Cp_FillStampRows(hDlg, kStampCombo, Cp_GetStampTable(pSheet, "CPE_String"));
}

void Cp_SelectStampIn(HWND hDlg, INT nCtrlId, const OEMDEV* p) {
    if (!p || !DlgHasItem(hDlg, nCtrlId))
        return;
    const bool bRecord = p->nStampType != 0;
    const LONG nWanted = bRecord ? p->nRecordStamp : p->nFixedStamp;
    // The machine mark must match as well as the id, since a machine row and a fixed row may carry
    // the same number. With nStampType 1 and nRecordStamp 2, a fixed row with id 2 is passed over.
    SelectFirst(hDlg, nCtrlId, [&](const BYTE* pRow) {
        return (Cp_RowMachine(pRow) != FALSE) == bRecord && Cp_RowId(pRow) == nWanted;
    });
}

INT Cp_ReadStampIn(HWND hDlg, INT nCtrlId, POEMDEV p) {
    const BYTE* pRow = SelectedRow(hDlg, nCtrlId);
    if (!p || !pRow)
        return 0;
    const BYTE nId = static_cast<BYTE>(Cp_RowId(pRow));
    // Only the number of the chosen kind is written and the other one is kept. Choosing machine
    // row 3 sets nRecordStamp to 3 and nStampType to 1, while nFixedStamp stays as it was.
    if (Cp_RowMachine(pRow)) {
        *Cp_DevByte(p, offsetof(OEMDEV, nRecordStamp)) = nId;
        *Cp_DevByte(p, offsetof(OEMDEV, nStampType)) = 1;
    } else {
        *Cp_DevByte(p, offsetof(OEMDEV, nFixedStamp)) = nId;
        *Cp_DevByte(p, offsetof(OEMDEV, nStampType)) = 0;
    }
    return 1;
}

void Cp_SelectStamp(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    Cp_SelectStampIn(hDlg, kStampCombo, pSheet ? UiGetPrivDevmode(pSheet) : nullptr);
}

INT Cp_ReadStamp(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    return Cp_ReadStampIn(hDlg, kStampCombo, pSheet ? UiGetPrivDevmode(pSheet) : nullptr);
}

void Cp_FillPatternCombo(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    (void)pSheet;
    // Read straight from the description: the printer's names are merged only into the two stamp
    // tables, so there is no copy per printer to look up.
    Cp_FillStampRows(hDlg, kPatternCombo, StartupStampTable("CPE_CP_Pattern"));
}

void Cp_SelectPatternIn(HWND hDlg, INT nCtrlId, const OEMDEV* p) {
    if (!p || !DlgHasItem(hDlg, nCtrlId))
        return;
    const LONG nWanted = p->nBackPattern;
    SelectFirst(hDlg, nCtrlId,
                [&](const BYTE* pRow) { return Cp_RowMachine(pRow) && Cp_RowId(pRow) == nWanted; });
}

INT Cp_ReadPatternIn(HWND hDlg, INT nCtrlId, POEMDEV p) {
    const BYTE* pRow = SelectedRow(hDlg, nCtrlId);
    if (!p || !pRow)
        return 0;
    // A row without the machine mark leaves nBackPattern alone, yet the function still returns 1:
    // the result tells that a row was selected, not that the field changed.
    if (Cp_RowMachine(pRow))
        *Cp_DevByte(p, offsetof(OEMDEV, nBackPattern)) = static_cast<BYTE>(Cp_RowId(pRow));
    return 1;
}

void Cp_SelectPattern(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    Cp_SelectPatternIn(hDlg, kPatternCombo, pSheet ? UiGetPrivDevmode(pSheet) : nullptr);
}

INT Cp_ReadPattern(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    return Cp_ReadPatternIn(hDlg, kPatternCombo, pSheet ? UiGetPrivDevmode(pSheet) : nullptr);
}

INT Cp_FillCopyProtectCombo(HWND hDlg, LPCPROPSHEETPAGEW pSheet, INT nCtrlId) {
    (void)pSheet;
    if (!DlgHasItem(hDlg, nCtrlId))
        return 0;
    DlgResetCombo(hDlg, nCtrlId);
    // These rows have no mark bytes at their end, so the loop steps by the size of OPTLISTITEM and
    // not by kRow. A missing list gives an empty combo.
    for (const BYTE* pb = reinterpret_cast<const BYTE*>(GetStartupOptionList144("CopyProtect_op", 0));
         pb && pb[offsetof(OPTLISTITEM, szKey)] != 0; pb += sizeof(OPTLISTITEM)) {
        WCHAR szText[49] = {};
        memcpy(szText, pb + offsetof(OPTLISTITEM, szText), sizeof(OPTLISTITEM::szText));
        const LRESULT n = DlgAddComboString(hDlg, nCtrlId, 0, szText);
        if (n >= 0) {
            DlgSetComboItemData(hDlg, nCtrlId, static_cast<INT>(n), reinterpret_cast<LPARAM>(pb));
            // Sets the height of this one list item to 32 pixels. The index must not be negative,
            // as -1 would address the selection field instead.
            SendDlgItemMessageW(hDlg, nCtrlId, CB_SETITEMHEIGHT, static_cast<WPARAM>(n), 32);
        }
    }
    return 0;
}

void Cp_SelectCopyProtectOp(HWND hDlg, LPCPROPSHEETPAGEW pSheet, INT nCtrlId) {
    const OEMDEV* p = pSheet ? UiGetPrivDevmode(pSheet) : nullptr;
    if (!p || !DlgHasItem(hDlg, nCtrlId))
        return;
    const LONG nWanted = p->nCSE_CopyProtectOp;
    // Compares the id only; the machine mark would lie beyond the end of an option row.
    SelectFirst(hDlg, nCtrlId, [&](const BYTE* pRow) { return Cp_RowId(pRow) == nWanted; });
}

INT Cp_ReadCopyProtectOp(HWND hDlg, LPCPROPSHEETPAGEW pSheet, INT nCtrlId) {
    if (!DlgHasItem(hDlg, nCtrlId))
        return 1;
    POEMDEV p = pSheet ? UiGetPrivDevmode(pSheet) : nullptr;
    const BYTE* pRow = SelectedRow(hDlg, nCtrlId);
    if (!p || !pRow)
        return 0;
    *Cp_DevByte(p, offsetof(OEMDEV, nCSE_CopyProtectOp)) = static_cast<BYTE>(Cp_RowId(pRow) & 0xFF);
    return 1;
}

INT Cp_OptionImageRow(LONG nId, BOOL bWarning) {
    // Option 3 has row 2, or row 6 with the warning flag; an id outside 1 to 4, such as 9, falls
    // back to row 0, or 4 with the flag.
    const INT nRow = nId >= 1 && nId <= 4 ? static_cast<INT>(nId - 1) : 0;
    return nRow + (bWarning ? 4 : 0);
}

INT Cp_AngleImageRow(LONG nId) {
    return nId == 0 ? 2 : nId == 1 ? 1 : 0;
}

void Cp_DrawAngleItem(const DRAWITEMSTRUCT* pItem, const BYTE* pRow, LPCWSTR pszText) {
    DlgDrawItemBitmapText(pItem, kAngleStrip, kAngleMask, Cp_AngleImageRow(Cp_RowId(pRow)), pszText);
}

void Cp_DrawOptionComboItem(HWND hDlg, const DRAWITEMSTRUCT* pItem) {
    (void)hDlg;
    if (!pItem)
        return;
    // An item id of -1 means there is no item to draw, as in an empty list. A mere focus change
    // skips this part and leaves the drawn content as it is.
    if (pItem->itemID != static_cast<UINT>(-1) && (pItem->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
        DlgFillItemBackground(pItem, 0);
        if (const BYTE* pRow = reinterpret_cast<const BYTE*>(pItem->itemData)) {
            WCHAR szText[49] = {};
            memcpy(szText, pRow + offsetof(OPTLISTITEM, szText), sizeof(OPTLISTITEM::szText));
            DlgDrawItemBitmapText(pItem, kOptionStrip, kOptionMask,
                                  Cp_OptionImageRow(Cp_RowId(pRow), Cp_RowWarning(pRow)), szText);
        }
    }
    // Comes last, because the background fill would cover the focus mark. It is drawn when there
    // is no item, when the request is for focus alone, and when a focused item is painted while
    // its control has the keyboard focus.
    if (pItem->itemID == static_cast<UINT>(-1) || pItem->itemAction == ODA_FOCUS ||
        ((pItem->itemState & ODS_FOCUS) && GetFocus() == pItem->hwndItem))
        DlgDrawItemFocus(pItem, 0);
}

void Cp_PatternPictureIds(LONG nId, UINT* pnFirst, UINT* pnFallback) {
    // Pattern 5 gives 1025 and 1015. Ids outside 2 to 8 share the picture of pattern 1, so an
    // unexpected id still yields a resource number. Either pointer may be null.
    const bool bListed = nId >= 2 && nId <= 8;
    if (pnFirst)
        *pnFirst = bListed ? static_cast<UINT>(1020 + nId) : 1021u;
    if (pnFallback)
        *pnFallback = bListed ? static_cast<UINT>(1010 + nId) : 1011u;
}

BOOL Cp_PatternColourWarning(const OEMDEV* pDev, const void* pRow) {
    if (!pRow)
        return FALSE;
    const LONG nId = Cp_RowId(pRow);
    // Without settings there is no colour mode to go by, so the row's own flag decides here too.
    if (GetCmnDcFeatures().nCopyProtect != 256 || !pDev)
        return Cp_RowWarning(pRow);
    if (pDev->nColorMode != 1 && pDev->nColorMode != 2)
        return FALSE;
    // In colour mode 1 or 2, ids 6 and 7 are marked and id 1 is not, whatever their rows say; id
    // 4, for example, follows its own flag. In mode 3 none of them is marked.
    if (nId == 6 || nId == 7)
        return TRUE;
    return nId == 1 ? FALSE : Cp_RowWarning(pRow);
}

void Cp_DrawPatternPictureItem(const DRAWITEMSTRUCT* pItem) {
    if (!pItem)
        return;
    if (pItem->itemID != static_cast<UINT>(-1) && (pItem->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
        DlgFillItemBackground(pItem, 0);
        if (const BYTE* pRow = reinterpret_cast<const BYTE*>(pItem->itemData)) {
            // The width part of the dialog base units serves as spacing. At 8 the picture starts 4
            // pixels from the left edge and ends at 32, and the text starts at 40.
            const INT b = LOWORD(GetDialogBaseUnits());
            UINT nFirst = 0, nFallback = 0;
            Cp_PatternPictureIds(Cp_RowId(pRow), &nFirst, &nFallback);
            HMODULE hLib = GetDDProcLibHandle();
            HBITMAP hPicture = hLib ? LoadBitmapW(hLib, MAKEINTRESOURCEW(nFirst)) : nullptr;
            if (!hPicture && hLib)
                hPicture = LoadBitmapW(hLib, MAKEINTRESOURCEW(nFallback));
            BITMAP bm = {};
            if (hPicture && GetObjectW(hPicture, sizeof(bm), &bm) == sizeof(bm) && bm.bmWidth > 0 &&
                bm.bmHeight > 0) {
                // The square is taken from the top left corner: a 120 by 90 picture gives 84, a 60
                // by 200 one gives 60. Equal sides keep the proportions when it is stretched to 28
                // by 28.
                const INT nSide = bm.bmWidth < bm.bmHeight ? bm.bmWidth : bm.bmHeight;
                const INT nSquare = nSide < 84 ? nSide : 84;
                if (HDC hMem = CreateCompatibleDC(pItem->hDC)) {
                    HGDIOBJ hOld = SelectObject(hMem, hPicture);
                    // When a monochrome bitmap is copied to a colour context, its 0 bits take the
                    // text colour and its 1 bits the background colour. A colour picture is not
                    // affected by these two.
                    const COLORREF crText = SetTextColor(pItem->hDC, RGB(128, 128, 128));
                    const COLORREF crBack = SetBkColor(pItem->hDC, RGB(255, 255, 255));
                    // Centres the 28 pixels in the item: at a height of 32, two pixels stay free
                    // above and below.
                    const INT y = pItem->rcItem.top + (pItem->rcItem.bottom - pItem->rcItem.top - 28) / 2;
                    StretchBlt(pItem->hDC, pItem->rcItem.left + b / 2, y, 28, 28, hMem, 0, 0, nSquare,
                               nSquare, SRCCOPY);
                    SetBkColor(pItem->hDC, crBack);
                    SetTextColor(pItem->hDC, crText);
                    // The picture must leave the memory context before it is deleted further down,
                    // as GDI does not delete a bitmap that is still selected.
                    SelectObject(hMem, hOld);
                    DeleteDC(hMem);
                }
            }
            // LoadBitmapW creates a new bitmap on each call, so every drawn item has to release
            // its own. This also covers a picture whose size was rejected.
            if (hPicture)
                DeleteObject(hPicture);
            WCHAR szText[49] = {};
            RowText(pRow, szText);
            const INT nOldMode = SetBkMode(pItem->hDC, TRANSPARENT);
            // The selected state is tested first, so an item that is both selected and disabled
            // gets the highlight text colour.
            SetTextColor(pItem->hDC, GetSysColor((pItem->itemState & ODS_SELECTED)   ? COLOR_HIGHLIGHTTEXT
                                                 : (pItem->itemState & ODS_DISABLED) ? COLOR_GRAYTEXT
                                                                                     : COLOR_WINDOWTEXT));
            TEXTMETRICW tm = {};
            GetTextMetricsW(pItem->hDC, &tm);
            // The text is centred by the height of the font now selected in the context, and the
            // transparent mode keeps the item background visible behind it.
            TextOutW(pItem->hDC, pItem->rcItem.left + 32 + b,
                     (pItem->rcItem.top + pItem->rcItem.bottom - tm.tmHeight) / 2, szText, lstrlenW(szText));
            SetBkMode(pItem->hDC, nOldMode);
        }
    }
    if (pItem->itemID == static_cast<UINT>(-1) || pItem->itemAction == ODA_FOCUS ||
        ((pItem->itemState & ODS_FOCUS) && GetFocus() == pItem->hwndItem))
        DlgDrawItemFocus(pItem, 0);
}
