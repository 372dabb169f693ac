// Printer pages: the custom-paper page hook, which builds the sheet's PaperSize and OutPaperSize lists from
// the model's papers, the printer's custom papers and the print server's forms, and frees them again.
#include "custpaperhook.h"

#include <winspool.h>

#include <drvdefaults.h>
#include <printerkey.h>
#include <sheetmodel.h>

#include <string.h>

#include "../constraints/cstitems.h"
#include "../devmode/custpaper.h"
#include "../devmode/devmode.h"
#include "../framework/uisheet.h"
#include "../framework/uisheetwork.h"
#include "../framework/uiunits.h"
#include "../startup/uniglobals.h"
#include "custpaperlists.h"

namespace {

constexpr WORD kCustomIcon = 32515;

// Steps through records of any type that begin with the item head, so the stride is the size of
// the full record. Counting ends at the first record with an empty key, which the table must have;
// a null table counts as 0.
INT TableCount(const CMNDCITEMHEAD* pFirst, size_t cbItem) {
    INT n = 0;
    for (const BYTE* p = reinterpret_cast<const BYTE*>(pFirst); p != nullptr; p += cbItem, n++)
        if (reinterpret_cast<const CMNDCITEMHEAD*>(p)->szKey[0] == 0)
            break;
    return pFirst ? n : 0;
}

// Keeps at most 47 characters and always terminates. Both limits are tested before a character is
// read, so a source field of cchMax characters needs no terminator: with cchMax 48 the last index
// read is 46, with 36 it is 35.
void SetName(PAPERLISTITEM* e, LPCWSTR pszName, size_t cchMax) {
    size_t n = 0;
    while (n < 47 && n < cchMax && pszName[n] != 0)
        n++;
    memcpy(e->szName, pszName, n * sizeof(WCHAR));
    e->szName[n] = 0;
}

// Clearing the field first leaves no old bytes behind the key, and copying one byte less than its
// size keeps a terminator even when the key is cut.
void SetKey(PAPERLISTITEM* e, const char* pszKey) {
    memset(e->szKey, 0, sizeof(e->szKey));
    strncpy(e->szKey, pszKey, sizeof(e->szKey) - 1);
}

// The order is left, top, right, bottom. The four 32-bit values take 16 bytes, which from offset
// 164 reach up to the unit at 180.
void SetMargins(PAPERLISTITEM* e, const LONG (&m)[4]) {
    memcpy(e->abReserved164, m, sizeof(m));
}

// The output-paper flag (i32 at 182) and the unit (u16 at 180).
void SetUnit(PAPERLISTITEM* e, WORD wUnit) {
    memcpy(&e->byUnit, &wUnit, sizeof(wUnit));
}
void SetOutputFlag(PAPERLISTITEM* e, INT bOutput) {
    // Offset 182 is not a multiple of four, so the flag is copied bytewise instead of through an
    // INT pointer; OutputFlag must read it the same way.
    memcpy(reinterpret_cast<BYTE*>(e) + 182, &bOutput, sizeof(bOutput));
}
INT OutputFlag(const PAPERLISTITEM* e) {
    INT v = 0;
    memcpy(&v, reinterpret_cast<const BYTE*>(e) + 182, sizeof(v));
    return v;
}

// Bounds the stored count to 0..CUSTOMPAPER_COUNT, because it sizes allocations and limits loops
// over Papers; a missing record counts as empty.
INT CustomCount(const CUSTOMPAPERDATA* pCustom) {
    if (!pCustom)
        return 0;
    const SHORT n = pCustom->nCount;
    return n < 0 ? 0 : (n > CUSTOMPAPER_COUNT ? CUSTOMPAPER_COUNT : n);
}

// Writes the custom papers of the record that fit the current maximum length; the number written.
INT PutCustomPapers(PAPERLISTITEM* pOut, const CUSTOMPAPERDATA* pCustom, const char* pszKey,
                    const DEVOPTION* pDevOption, const CMNDCDATA* pCmnDc) {
    const INT nCustom = CustomCount(pCustom);
    const LONG nMaxLength = static_cast<LONG>(GetUserPaperMaxLength(pDevOption, pCmnDc));
    INT n = 0;
    for (INT i = 0; i < nCustom; i++) {
        const CUSTOMPAPER& c = pCustom->Papers[i];
        // Record sizes are in 0.001 mm and the limit in 0.1 mm. The division truncates, so with a
        // limit of 12000 a length of 1200050 still passes, while 1200100 is left out.
        if (c.nLength / 100 > nMaxLength)
            continue;
        PAPERLISTITEM* e = &pOut[n++];
        e->cbSize = sizeof(PAPERLISTITEM);
        SetKey(e, pszKey);
        SetName(e, c.szName, 36);
        e->nPaperId = static_cast<DWORD>(static_cast<LONG>(c.nPaperId));
        e->nPaperId2 = e->nPaperId;
        e->wIconId = kCustomIcon;
        e->nWidth = c.nWidth / 100;
        e->nLength = c.nLength / 100;
        // The precise fields keep the full 0.001 mm values that the division by 100 above cuts
        // off: 215900 gives a width of 2159, 279450 a length of 2794.
        e->nPreciseWidth = c.nWidth;
        e->nPreciseLength = c.nLength;
        // A damaged record may hold any values: the differences are taken in 64 bits.
        const LONG m[4] = {c.nImageLeft / 100, c.nImageTop / 100,
                           static_cast<LONG>((static_cast<LONGLONG>(c.nWidth) - c.nImageRight) / 100),
                           static_cast<LONG>((static_cast<LONGLONG>(c.nLength) - c.nImageBottom) / 100)};
        SetMargins(e, m);
        SetUnit(e, c.wUnit);
    }
    return n;
}

// The print server's forms (level 1) in a new buffer; null when they cannot be enumerated.
LPBYTE FetchForms(LPCWSTR pszPrinter, DWORD* pdwCount) {
    *pdwCount = 0;
    HANDLE hPrinter = nullptr;
    if (!pszPrinter || !OpenPrinterW(const_cast<LPWSTR>(pszPrinter), &hPrinter, nullptr))
        return nullptr;
    DWORD cbNeeded = 0, dwCount = 0;
    LPBYTE pBuf = nullptr;
    // This call without a buffer only asks for the size; it is expected to fail with
    // ERROR_INSUFFICIENT_BUFFER. GetLastError has to be read before any other API call can change
    // it.
    const BOOL bFirst = EnumFormsW(hPrinter, 1, nullptr, 0, &cbNeeded, &dwCount);
    if ((bFirst || GetLastError() == ERROR_INSUFFICIENT_BUFFER) && cbNeeded > 0) {
        pBuf = static_cast<LPBYTE>(LocalAlloc(LPTR, cbNeeded));
        // The forms can grow between the two calls. The second one then fails, and the result is
        // the same as for no forms.
        if (pBuf && !EnumFormsW(hPrinter, 1, pBuf, cbNeeded, &cbNeeded, &dwCount)) {
            LocalFree(pBuf);
            pBuf = nullptr;
        }
    }
    ClosePrinter(hPrinter);
    *pdwCount = pBuf ? dwCount : 0;
    // The caller frees the buffer with LocalFree. The form names point into it, so it must stay
    // until they have been copied.
    return pBuf;
}

} // namespace

INT CustPaper_BuildPaperSizeList(LPCWSTR pszPrinter, const CUSTOMPAPERDATA* pCustom, BOOL bServerForms,
                                 PPAPERLISTITEM* ppList, const DEVOPTION* pDevOption) {
    *ppList = nullptr;
    const CMNDCDATA* pCmnDc = GetCmnDcData();
    const INT nTable = pCmnDc ? TableCount(&pCmnDc->pPaperSize->head, sizeof(CMNDCPAPERSIZE)) : 0;
    DWORD dwForms = 0;
    LPBYTE pForms = bServerForms ? FetchForms(pszPrinter, &dwForms) : nullptr;
    // This is an upper bound, since custom papers and forms can still be filtered out below. The
    // extra slot keeps the size above zero and, as LPTR clears the memory, leaves an empty item
    // behind the last entry.
    const size_t nSlots = static_cast<size_t>(nTable) + CustomCount(pCustom) + dwForms + 1;
    PPAPERLISTITEM pList = static_cast<PPAPERLISTITEM>(LocalAlloc(LPTR, nSlots * sizeof(PAPERLISTITEM)));
    if (!pList) {
        if (pForms)
            LocalFree(pForms);
        return 0;
    }
    INT n = 0;
    for (INT i = 0; i < nTable; i++) {
        const CMNDCPAPERSIZE& s = pCmnDc->pPaperSize[i];
        PAPERLISTITEM* e = &pList[n++];
        // The head is copied first so that the list item's own cbSize, set next, is the one that
        // remains.
        memcpy(e, &s.head, sizeof(CMNDCITEMHEAD));
        e->cbSize = sizeof(PAPERLISTITEM);
        SetName(e, s.szDispName, 48);
        e->nPaperId2 = static_cast<DWORD>(s.head.nId);
        e->nWidth = static_cast<LONG>(s.nPaperWidth);
        e->nLength = static_cast<LONG>(s.nPaperLength);
        const LONG m[4] = {static_cast<LONG>(s.rcPaperMargin.left), static_cast<LONG>(s.rcPaperMargin.top),
                           static_cast<LONG>(s.rcPaperMargin.right),
                           static_cast<LONG>(s.rcPaperMargin.bottom)};
        SetMargins(e, m);
    }
    // Without model data there is no length limit to test against, so no custom papers are listed;
    // server forms still can be.
    if (pCmnDc)
        n += PutCustomPapers(pList + n, pCustom, "CustomPaper", pDevOption, pCmnDc);
    const FORM_INFO_1W* pForm = reinterpret_cast<const FORM_INFO_1W*>(pForms);
    for (DWORD k = 0; pForms && k < dwForms; k++) {
        // Starts at 0 so that a form counts as output paper only if the check marks it.
        INT bOutput = 0;
        if (!CustPaper_CheckEntry(pCustom, &pForm[k], &bOutput, pDevOption))
            continue;
        PAPERLISTITEM* e = &pList[n++];
        e->cbSize = sizeof(PAPERLISTITEM);
        SetKey(e, "OutServerPaper");
        SetName(e, pForm[k].pName, 0x7FFFFFFF);
        // The id carries the form's one-based position in the enumeration, not in the list: if the
        // second form is skipped, the third still gets 3 plus the server-form bit.
        e->nPaperId = (k + 1) | PAPERID_SERVER_FORM;
        e->nPaperId2 = e->nPaperId;
        e->wIconId = kCustomIcon;
        e->nWidth = UiMulDivUp(pForm[k].Size.cx, 1, 100);
        e->nLength = UiMulDivUp(pForm[k].Size.cy, 1, 100);
        // Spooler form sizes are already in 0.001 mm, the unit of the precise fields.
        e->nPreciseWidth = pForm[k].Size.cx;
        e->nPreciseLength = pForm[k].Size.cy;
        LONG m[4] = {};
        GetUserPaperMargins(m);
        SetMargins(e, m);
        SetOutputFlag(e, bOutput);
    }
    if (pForms)
        LocalFree(pForms);
    *ppList = pList;
    return n;
}

// Needs the finished paper list as input, because the server forms are not enumerated again: those
// flagged as output paper there are taken over.
INT CustPaper_BuildOutPaperSizeList(const CUSTOMPAPERDATA* pCustom, const PAPERLISTITEM* pPaperList,
                                    INT nPaperList, PPAPERLISTITEM* ppList, const DEVOPTION* pDevOption) {
    *ppList = nullptr;
    const CMNDCDATA* pCmnDc = GetCmnDcData();
    const INT nTable = pCmnDc ? TableCount(&pCmnDc->pOutPaperSize->head, sizeof(CMNDCOUTPAPER)) : 0;
    INT nMarked = 0;
    // The same condition as in the copying loop at the end, so the slots counted here are enough
    // for the forms copied there.
    for (INT i = 0; pPaperList && i < nPaperList; i++)
        if ((pPaperList[i].nPaperId & PAPERID_SERVER_FORM) && OutputFlag(&pPaperList[i]) == 1)
            nMarked++;
    const size_t nSlots = static_cast<size_t>(nTable) + CustomCount(pCustom) + nMarked + 1;
    PPAPERLISTITEM pList = static_cast<PPAPERLISTITEM>(LocalAlloc(LPTR, nSlots * sizeof(PAPERLISTITEM)));
    if (!pList)
        return 0;
    INT n = 0;
    for (INT i = 0; i < nTable; i++) {
        const CMNDCOUTPAPER& s = pCmnDc->pOutPaperSize[i];
        PAPERLISTITEM* e = &pList[n++];
        memcpy(e, &s.head, sizeof(CMNDCITEMHEAD));
        e->cbSize = sizeof(PAPERLISTITEM);
        SetName(e, s.szDispName, 48);
        e->nPaperId2 = static_cast<DWORD>(s.head.nId);
    }
    if (pCmnDc)
        n += PutCustomPapers(pList + n, pCustom, "OutCustomPaper", pDevOption, pCmnDc);
    // The items are copied whole, so a form has the same id and key in both lists.
    for (INT i = 0; pPaperList && i < nPaperList; i++)
        if ((pPaperList[i].nPaperId & PAPERID_SERVER_FORM) && OutputFlag(&pPaperList[i]) == 1)
            pList[n++] = pPaperList[i];
    *ppList = pList;
    return n;
}

// The result points into the sheet's work area and is not a copy, so the caller must not free it;
// it is null when the sheet has no work area.
const CUSTOMPAPERDATA* CustPaper_GetSheetRecord(LPCPROPSHEETPAGEW pSheet) {
    PSHEETWORK pWork = pSheet ? UiGetSheetWork(pSheet) : nullptr;
    return pWork ? reinterpret_cast<const CUSTOMPAPERDATA*>(reinterpret_cast<const BYTE*>(pWork) +
                                                            SHEETWORK_CUSTOMPAPERDATA)
                 : nullptr;
}

void CustPaper_BuildSheetLists(LPCPROPSHEETPAGEW pSheet) {
    PSHEETWORK pWork = pSheet ? UiGetSheetWork(pSheet) : nullptr;
    // The flag makes the build run once per sheet: further calls return here until
    // CustPaper_FreeSheetLists resets it.
    if (!pWork || SheetWork_GetInt(pWork, SHEETWORK_PAPERLISTS_ATTACHED) != 0)
        return;
    // The record lies at an unaligned offset of the work area: it is built in a copy and stored whole.
    CUSTOMPAPERDATA custom;
    // Sheets other than core sheets do not read the printer's record; they store this zeroed one,
    // and the list builders get null in its place.
    memset(&custom, 0, sizeof(custom));
    const BOOL bCore = UiIsCoreSheet(pSheet) != 0;
    if (bCore)
        CustPaper_ReadPrinterData(UiGetPrinterHandle(pSheet), &custom);
    SheetWork_Write(pWork, SHEETWORK_CUSTOMPAPERDATA, custom);
    const DEVOPTION* pDevOption = UiGetDevOption(pSheet);
    // Without this the spooler is not asked for forms at all, and the list holds only model and
    // custom papers.
    const BOOL bForms = UiGetSheetHostFlag(pSheet) == 0 && pDevOption && pDevOption->nUseServerForm != 0;
    WCHAR szPrinter[260] = {};
    const BOOL bName = Cmn_GetPrinterName(UiGetPrinterHandle(pSheet), szPrinter, 260);
    PPAPERLISTITEM pPaper = CustPaper_GetPaperSizeList(pSheet);
    INT nPaper = CustPaper_GetPaperSizeCount(pSheet);
    // A list the sheet already has is kept with its count. The paper list must be settled before
    // the output list, which is built from its flags.
    if (!pPaper)
        nPaper = CustPaper_BuildPaperSizeList(bName ? szPrinter : nullptr, bCore ? &custom : nullptr, bForms,
                                              &pPaper, pDevOption);
    PPAPERLISTITEM pOut = CustPaper_GetOutPaperSizeList(pSheet);
    INT nOut = CustPaper_GetOutPaperSizeCount(pSheet);
    if (!pOut)
        nOut = CustPaper_BuildOutPaperSizeList(bCore ? &custom : nullptr, pPaper, nPaper, &pOut, pDevOption);
    CustPaper_SetSheetLists(pSheet, pPaper, nPaper, pOut, nOut);
    Cst_AttachSheetPaperLists(GetCstItemTable(), pPaper, pOut);
    // Set last, once the lists are stored in the sheet and attached to the item table.
    SheetWork_SetInt(pWork, SHEETWORK_PAPERLISTS_ATTACHED, 1);
}

void CustPaper_FreeSheetLists(LPCPROPSHEETPAGEW pSheet) {
    // The item table must let go of the lists before their memory is freed. This happens even if
    // the sheet or its work area is gone.
    Cst_AttachSheetPaperLists(GetCstItemTable(), nullptr, nullptr);
    PSHEETWORK pWork = pSheet ? UiGetSheetWork(pSheet) : nullptr;
    if (!pWork)
        return;
    if (PPAPERLISTITEM p = SheetWork_Read<PPAPERLISTITEM>(pWork, SHEETWORK_PAPERLIST))
        LocalFree(p);
    if (PPAPERLISTITEM p = SheetWork_Read<PPAPERLISTITEM>(pWork, SHEETWORK_OUTPAPERLIST))
        LocalFree(p);
    // Clearing pointers, counts and flag makes a second call harmless and lets a later page
    // initialisation build the lists anew.
    SheetWork_Write<PPAPERLISTITEM>(pWork, SHEETWORK_PAPERLIST, nullptr);
    SheetWork_Write<PPAPERLISTITEM>(pWork, SHEETWORK_OUTPAPERLIST, nullptr);
    SheetWork_SetInt(pWork, SHEETWORK_PAPERLIST_COUNT, 0);
    SheetWork_SetInt(pWork, SHEETWORK_OUTPAPERLIST_COUNT, 0);
    SheetWork_SetInt(pWork, SHEETWORK_PAPERLISTS_ATTACHED, 0);
}

void CustPaper_PageMsgHook(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    (void)wParam;
    // For a property page, lParam of WM_INITDIALOG is the page structure. WM_DESTROY brings no
    // such pointer, so there the sheet is looked up from the window.
    if (uMsg == WM_INITDIALOG)
        CustPaper_BuildSheetLists(reinterpret_cast<LPCPROPSHEETPAGEW>(lParam));
    else if (uMsg == WM_DESTROY && hPage)
        CustPaper_FreeSheetLists(UiGetSheetContext(hPage));
}
