// The spooler's property sheets: the printer-properties sheet (PrinterPropertiesW) and the printing
// preferences. Both run the common property sheet service with a callback of the system that adds the
// printer's user-interface module through CPSFUNC_ADD_PFNPROPSHEETUIW with its property header.
#include "store.hpp"

#include <compstui.h>
#include <winddiui.h>
#include <winspool.h>

#include <winplat/spooler.hpp>

#include <vector>

namespace winplat::spool {

namespace {

bool Japanese() {
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE;
}

struct SystemSheet {
    PFNPROPSHEETUI driver = nullptr; // DrvDevicePropertySheets or DrvDocumentPropertySheets
    LPARAM header = 0;               // its DEVICEPROPERTYHEADER or DOCUMENTPROPERTYHEADER
    std::u16string title;
    WORD titleFlags = PSUIHDRF_PROPTITLE; // the header flags: how the caption is formed, Apply or not
};

// The system's callback: adds the driver's pages, names the sheet and keeps the driver's result.
LONG CALLBACK SystemSheetCallback(PPROPSHEETUI_INFO info, LPARAM lParam) {
    if (!info)
        return -1;
    auto* sheet = reinterpret_cast<SystemSheet*>(info->Reason == PROPSHEETUI_REASON_INIT ? info->lParamInit
                                                                                         : info->UserData);
    if (!sheet)
        return -1;
    switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT:
        info->UserData = reinterpret_cast<ULONG_PTR>(sheet);
        info->Result = CPSUI_CANCEL;
        if (!info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PFNPROPSHEETUIW,
                                   reinterpret_cast<LPARAM>(sheet->driver), sheet->header))
            return -1;
        return 1;
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
        auto* header = reinterpret_cast<PPROPSHEETUI_INFO_HEADER>(lParam);
        header->Flags = sheet->titleFlags;
        header->pTitle = sheet->title.data();
        header->IconID = IDI_CPSUI_PRINTER;
        return 1;
    }
    case PROPSHEETUI_REASON_SET_RESULT:
        info->Result = static_cast<ULONG_PTR>(reinterpret_cast<PSETRESULT_INFO>(lParam)->Result);
        return 1;
    default:
        return 1;
    }
}

// Runs the sheet over the export `name` of the printer's user-interface module.
LONG RunSystemSheet(HWND owner, HANDLE printer, const char* name, SystemSheet& sheet, DWORD* result) {
    auto module = DriverUiModule(printer);
    if (!module) {
        SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
        return ERR_CPSUI_GETLASTERROR;
    }
    HMODULE lib = LoadLibraryW(module->c_str());
    if (!lib)
        return ERR_CPSUI_GETLASTERROR;
    sheet.driver = reinterpret_cast<PFNPROPSHEETUI>(GetProcAddress(lib, name));
    LONG r = ERR_CPSUI_GETLASTERROR;
    DWORD error = ERROR_PROC_NOT_FOUND;
    if (sheet.driver) {
        r = CommonPropertySheetUIW(owner, SystemSheetCallback, reinterpret_cast<LPARAM>(&sheet), result);
        error = GetLastError();
    }
    FreeLibrary(lib);
    SetLastError(error);
    return r;
}

} // namespace

LONG PrintingPreferences(HWND owner, HANDLE hPrinter) {
    auto h = PrinterOf(hPrinter);
    if (!h)
        return ERR_CPSUI_GETLASTERROR;
    std::u16string name = h->printer;
    LONG size = DocumentPropertiesW(owner, hPrinter, name.data(), nullptr, nullptr, 0);
    if (size <= 0)
        return ERR_CPSUI_GETLASTERROR;
    std::vector<BYTE> in(static_cast<size_t>(size)), out(static_cast<size_t>(size));
    auto* dmIn = reinterpret_cast<PDEVMODEW>(in.data());
    auto* dmOut = reinterpret_cast<PDEVMODEW>(out.data());
    if (DocumentPropertiesW(owner, hPrinter, name.data(), dmIn, nullptr, DM_OUT_BUFFER) < 0)
        return ERR_CPSUI_GETLASTERROR;
    DOCUMENTPROPERTYHEADER header{};
    header.cbSize = sizeof(header);
    header.hPrinter = hPrinter;
    header.pszPrinterName = name.data();
    header.pdmIn = dmIn;
    header.pdmOut = dmOut;
    header.cbOut = static_cast<DWORD>(size);
    header.fMode = DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT;
    SystemSheet sheet;
    sheet.header = reinterpret_cast<LPARAM>(&header);
    sheet.titleFlags = PSUIHDRF_EXACT_PTITLE;
    sheet.title = name + (Japanese() ? u" 印刷設定" : u" Printing Preferences");
    DWORD result = CPSUI_CANCEL;
    LONG r = RunSystemSheet(owner, hPrinter, "DrvDocumentPropertySheets", sheet, &result);
    if (r >= 0 && result == CPSUI_OK) {
        // The user's preferences: the DEVMODE the pages left in the header.
        PRINTER_INFO_9W info{dmOut};
        SetPrinterW(hPrinter, 9, reinterpret_cast<LPBYTE>(&info), 0);
    }
    return r < 0 ? r : static_cast<LONG>(result);
}

LONG RunDocumentSheets(HWND owner, PFNPROPSHEETUI driver, DOCUMENTPROPERTYHEADER& header, DWORD* result) {
    SystemSheet sheet;
    sheet.driver = driver;
    sheet.header = reinterpret_cast<LPARAM>(&header);
    sheet.title = header.pszPrinterName ? std::u16string(header.pszPrinterName) : std::u16string();
    // A sheet an application waits for: OK or Cancel, no Apply.
    sheet.titleFlags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
    return CommonPropertySheetUIW(owner, SystemSheetCallback, reinterpret_cast<LPARAM>(&sheet), result);
}

} // namespace winplat::spool

extern "C" {

BOOL WINAPI PrinterPropertiesW(HWND hWnd, HANDLE hPrinter) {
    using namespace winplat::spool;
    auto h = PrinterOf(hPrinter);
    if (!h)
        return FALSE;
    std::u16string name = h->printer;
    DEVICEPROPERTYHEADER header{};
    header.cbSize = sizeof(header);
    header.Flags = (h->granted & PRINTER_ACCESS_ADMINISTER) ? 0 : DPS_NOPERMISSION;
    header.hPrinter = hPrinter;
    header.pszPrinterName = name.data();
    SystemSheet sheet;
    sheet.header = reinterpret_cast<LPARAM>(&header);
    sheet.title = name;
    DWORD result = 0;
    return RunSystemSheet(hWnd, hPrinter, "DrvDevicePropertySheets", sheet, &result) >= 0;
}

} // extern "C"
