// The pages of the property sheets: which pages a sheet shows, their titles and the dialog procedures that
// hand every message on to the same-named procedures of the UI procedure library.
#include <windows.h>
#include <winspool.h>

#include <commctrl.h>
#include <compstui.h>
#include <prsht.h>

#include <cmndcdata.h>
#include <drvdefaults.h>

#include "udcdmode.h"
#include "udcmodule.h"
#include "udcprinter.h"
#include "udcsheet.h"

namespace {

// Decides which pages a property sheet shows, gives them their titles and passes their messages
// on. Udc_BuildPageList fills the context's page array from the sheet mode, then Udc_SetPageTitles
// fetches the texts from a library beside the driver. Once the sheet is open, each page procedure
// ends in Udc_ForwardPageProc, which looks up the real procedure by export name and adds the
// sheet's own work on two notifications. The context reaches a page through the lParam of its
// PROPSHEETPAGE, whose address is kept in DWLP_USER from WM_INITDIALOG on.
typedef INT(WINAPI* PFN_SetDispStringSingle)(HINSTANCE hInstance, LPCSTR pszSection, LPCSTR pszKey,
                                             LPWSTR pszText);

// The title export receives no buffer length, so this size has to hold the longest text it writes.
constexpr DWORD kTitleBufferChars = 351;

struct TitleKeys {
    DWORD dwId;
    LPCSTR pszSection;
    LPCSTR pszKey;
};

// Several template ids may share one text: 100 and 200 both lead to Property_1 / Prop_Basic. An id
// added to Udc_BuildPageList needs a row here, or its title stays empty.
constexpr TitleKeys kTitleKeys[] = {
    {100, "Property_1", "Prop_Basic"},           {200, "Property_1", "Prop_Basic"},
    {101, "Property_2", "Prop_Layout"},          {201, "Property_2", "Prop_Layout"},
    {102, "Property_10", "Prop_Configure"},      {156, "Property_10", "Prop_Configure"},
    {207, "Property_10", "Prop_Configure"},      {104, "Property_4", "Prop_WatermarksForms"},
    {190, "Property_4", "Prop_WatermarksForms"}, {204, "Property_4", "Prop_WatermarksForms"},
    {105, "Property_6", "Prop_Quality"},         {196, "Property_6", "Prop_Quality"},
    {205, "Property_6", "Prop_Quality"},         {2531, "Property_6", "Prop_Quality"},
    {107, "Property_11", "Prop_Settings"},       {157, "Property_11", "Prop_Settings"},
    {208, "Property_11", "Prop_Settings"},       {109, "Property_12", "Prop_Finisher"},
    {110, "Property_12", "Prop_Finisher"},       {202, "Property_12", "Prop_Finisher"},
    {112, "Property_3", "Prop_CoverPage"},       {113, "Property_3", "Prop_CoverPage"},
    {203, "Property_3", "Prop_CoverPage"},       {2288, "Property_3", "Prop_CoverPage"},
    {161, "Property_13", "Prop_Initialize"},     {187, "Property_Other", "Prop_Other"},
    {206, "Property_Other", "Prop_Other"},       {800, "Property_MT1", "Prop_MyTab1"},
};

// Appends one page; once the array is full, further pages are dropped without a sign to the
// caller.
VOID AddPage(PUDCCONTEXT p, DWORD dwTemplateId, DLGPROC pfnProc) {
    if (p->cPages >= UDCCONTEXT_MAX_PAGES) {
        return;
    }
    UDCPAGE& page = p->aPages[p->cPages++];
    // Resetting cPages does not clear old entries, so flags, title and instance of an earlier list
    // are wiped here.
    ZeroMemory(&page, sizeof(page));
    page.dwTemplateId = dwTemplateId;
    page.pfnDlgProc = pfnProc;
}

// 0 administrator, 1 other user, 2 client of a print server.
BYTE AccessKind(HANDLE hPrinter, LPCWSTR pszPrinterName) {
    // Tested first, so an administrator working over a connection still counts as 2.
    if (Udc_IsPrinterConnection(hPrinter)) {
        return 2;
    }
    HANDLE hAdmin = nullptr;
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
    // A null name would make OpenPrinterW open the local print server instead of a printer, so a
    // missing name ends as 1. The handle only proves that administer access is granted and is
    // closed at once.
    if (pszPrinterName && pszPrinterName[0] &&
        OpenPrinterW(const_cast<LPWSTR>(pszPrinterName), &hAdmin, &defaults)) {
        ClosePrinter(hAdmin);
        return 0;
    }
    return 1;
}

// Null until WM_INITDIALOG has stored the PROPSHEETPAGE address, and for an lParam that fails the
// context check.
PUDCCONTEXT ContextOfPage(HWND hWnd) {
    auto* psp = reinterpret_cast<LPCPROPSHEETPAGEW>(GetWindowLongPtrW(hWnd, DWLP_USER));
    if (!psp) {
        return nullptr;
    }
    auto* p = reinterpret_cast<PUDCCONTEXT>(psp->lParam);
    return Udc_CheckContext(p) ? p : nullptr;
}

} // namespace

// Both out pointers are written on every path and must not be null; an unknown id sets them to
// null and returns FALSE.
BOOL Udc_GetPageTitleKeys(DWORD dwTemplateId, LPCSTR* ppszSection, LPCSTR* ppszKey) {
    for (const TitleKeys& k : kTitleKeys) {
        if (k.dwId == dwTemplateId) {
            *ppszSection = k.pszSection;
            *ppszKey = k.pszKey;
            return TRUE;
        }
    }
    *ppszSection = nullptr;
    *ppszKey = nullptr;
    return FALSE;
}

// A FALSE return leaves the titles as they were. TRUE only means that the library and its export
// were found: single pages may still be untitled.
BOOL Udc_SetPageTitles(PUDCPAGE pPages, DWORD cPages) {
    WCHAR szPath[MAX_PATH] = {};
    if (!pPages || !Udc_MakeSiblingPath(TEXT("WDRX7T_U.DLL"), szPath, MAX_PATH)) {
        return FALSE;
    }
    HMODULE hUi = Udc_LoadLibrary(szPath);
    if (!hUi) {
        return FALSE;
    }
    auto pfn = reinterpret_cast<PFN_SetDispStringSingle>(
        reinterpret_cast<void*>(GetProcAddress(hUi, "SetDispStringSingle")));
    if (!pfn) {
        FreeLibrary(hUi);
        return FALSE;
    }
    for (DWORD i = 0; i < cPages && i < UDCCONTEXT_MAX_PAGES; ++i) {
        LPCSTR pszSection = nullptr;
        LPCSTR pszKey = nullptr;
        ZeroMemory(pPages[i].szTitle, sizeof(pPages[i].szTitle));
        if (!Udc_GetPageTitleKeys(pPages[i].dwTemplateId, &pszSection, &pszKey)) {
            continue;
        }
        WCHAR szText[kTitleBufferChars] = {};
        pfn(Udc_GetOwnModule(), pszSection, pszKey, szText);
        // Ends the text inside the buffer even if the export filled it to the last character; the
        // copy below then shortens it to UDCPAGE_TITLE_CHARS - 1 characters.
        szText[kTitleBufferChars - 1] = 0;
        lstrcpynW(pPages[i].szTitle, szText, UDCPAGE_TITLE_CHARS);
    }
    FreeLibrary(hUi);
    return TRUE;
}

// An unknown mode leaves an empty list and does not touch the help file or the store request.
VOID Udc_BuildPageList(PUDCCONTEXT p, LPCWSTR pszPrinterName, DWORD dwSheetMode) {
    p->cPages = 0;
    switch (dwSheetMode) {
    case UDCCTX_SHEET_MODE_DOCUMENT:
    case UDCCTX_SHEET_MODE_ADVANCED:
    case UDCCTX_SHEET_MODE_USER_DEFAULT: {
        PCMNDCDATA pCmnDc = Udc_GetCmnDcData();
        // The value selects the pages: 0 gives the six standard ones, 2 only page 800, and 1 all
        // seven. It stays 1 if there is no common data to ask.
        BYTE byPermission = 1;
        if (pCmnDc) {
            // Stored before the permission call, which is handed the same structure.
            pCmnDc->Feature.byMyTab_AccessKind = AccessKind(p->hPrinter, pszPrinterName);
            Udc_GetMyTabPermission(pszPrinterName, &Udc_GetDevicePart(p->pWorking)->DevOption, pCmnDc,
                                   &byPermission);
        }
        if (byPermission != 0) {
            AddPage(p, 800, Udc_MyTabPageProc);
        }
        if (byPermission != 2) {
            AddPage(p, 100, Udc_BasicPageProc);
            AddPage(p, 101, Udc_LayoutPageProc);
            AddPage(p, 112, Udc_CoverPagePageProc);
            AddPage(p, 190, Udc_WatermarksFormsPageProc);
            AddPage(p, 105, Udc_QualityPageProc);
            AddPage(p, 187, Udc_OtherPageProc);
        }
        break;
    }
    case UDCCTX_SHEET_MODE_PRINTER:
        AddPage(p, 102, Udc_DeviceOptionPageProc);
        AddPage(p, 107, Udc_SettingsPageProc);
        break;
    default:
        return;
    }
    // Needs the finished list. The result is ignored, so a sheet without the title library still
    // opens.
    Udc_SetPageTitles(p->aPages, p->cPages);
    for (DWORD i = 0; i < p->cPages; ++i) {
        p->aPages[i].dwFlags |= UDCPAGE_HASHELP;
    }
    lstrcpyW(p->szHelpFile, TEXT("WDRX7T__.HLP"));
    // DocumentResult tests bit 0 of this value before it stores user defaults, so a new list
    // starts with no request.
    p->dwStoreRequest = 0;
}

INT_PTR Udc_ForwardPageProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LPCSTR pszExport) {
    auto pfn = reinterpret_cast<DLGPROC>(reinterpret_cast<void*>(Udc_GetUiProcExport(pszExport)));
    // A page without its procedure accepts its initialisation and leaves every other message to the dialog
    // manager, which paints, colours and hit-tests the page; the sheet's own steps still run for it.
    auto call = [&]() -> INT_PTR { return pfn ? pfn(hWnd, uMsg, wParam, lParam) : uMsg == WM_INITDIALOG; };
    if (uMsg == WM_INITDIALOG) {
        // Stored before the call, so the address is already in place while the page's procedure
        // initialises and for each later WM_NOTIFY.
        SetWindowLongPtrW(hWnd, DWLP_USER, lParam);
        return call();
    }
    if (uMsg != WM_NOTIFY || !lParam) {
        return call();
    }
    PUDCCONTEXT p = ContextOfPage(hWnd);
    // Read before the call, so the switch below works on the code that arrived, whatever the
    // procedure does with the header.
    UINT code = reinterpret_cast<const NMHDR*>(lParam)->code;
    INT_PTR answer = call();
    if (!p) {
        return answer;
    }
    switch (code) {
    // Runs after the page's procedure and so sees the settings as that procedure left them.
    case PSN_KILLACTIVE:
        Udc_UpdateCommonArea(p->pWorking, p->hPrinter, p->szPrinterName);
        break;
    case PSN_APPLY:
        // PrepareSheets fills in the service's function and handle. The handle of the first page
        // stands for the sheet when OK is reported, and the service passes that on to the sheet
        // callback as SET_RESULT.
        if (p->cPages > 0 && p->pfnComPropSheet) {
            reinterpret_cast<PFNCOMPROPSHEET>(p->pfnComPropSheet)(
                p->hComPropSheet, CPSFUNC_SET_RESULT, static_cast<LPARAM>(p->aHandles[0].hPage), CPSUI_OK);
        }
        break;
    default:
        break;
    }
    // The procedure's own answer goes back unchanged; the steps above never replace it.
    return answer;
}

// A dialog procedure gets no argument that tells which page type it serves, so each export name
// needs a function of its own.
#define UDC_PAGE_PROC(name, exportName)                                                                      \
    INT_PTR CALLBACK name(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {                              \
        return Udc_ForwardPageProc(hWnd, uMsg, wParam, lParam, exportName);                                  \
    }
// A misspelt export name still compiles; the lookup then yields null and the page runs on the
// fallback in Udc_ForwardPageProc.
UDC_PAGE_PROC(Udc_MyTabPageProc, "Prc_DocMyTabProc")
UDC_PAGE_PROC(Udc_BasicPageProc, "Prc_DocPaper1Proc")
UDC_PAGE_PROC(Udc_LayoutPageProc, "Prc_DocPaper2Proc")
UDC_PAGE_PROC(Udc_CoverPagePageProc, "Prc_DocCoverPageProc")
UDC_PAGE_PROC(Udc_WatermarksFormsPageProc, "Prc_DocWOProc")
UDC_PAGE_PROC(Udc_QualityPageProc, "Prc_DocQualityProc")
UDC_PAGE_PROC(Udc_OtherPageProc, "Prc_DocOtherProc")
UDC_PAGE_PROC(Udc_DeviceOptionPageProc, "Prc_PrnDeviceOptionProc")
UDC_PAGE_PROC(Udc_SettingsPageProc, "Prc_PrnSettingsProc")
#undef UDC_PAGE_PROC
