// The UI core's own module, its sibling files and the exports of the UI procedure library.
#pragma once

#include <windows.h>

#include <cmndcdata.h>
#include <drvrecords.h>

VOID Udc_SetOwnModule(HMODULE hModule);
HMODULE Udc_GetOwnModule();
// The UI core's activation context (its manifest, resource 2) around a step; a module without one runs the
// step in the caller's context. Both keep the caller's last error.
VOID Udc_EnterActCtx(ULONG_PTR* pCookie);
VOID Udc_LeaveActCtx(ULONG_PTR ulCookie);
VOID Udc_ReleaseActCtx();
// LoadLibraryW inside the activation context; the load's error stays the last error.
HMODULE Udc_LoadLibrary(LPCWSTR pszPath);
// InitCommonControls, then InitCommonControlsEx with the standard classes, inside the activation context.
VOID Udc_InitCommonControls();
// The UI core's module path with its last 12 characters replaced by pszSibling (a 12-character name); FALSE
// when the result does not fit in cchPath characters.
BOOL Udc_MakeSiblingPath(LPCWSTR pszSibling, LPWSTR pszPath, DWORD cchPath);
// WDRX7T_U.DLL beside the UI core, loaded at the first request; null when it cannot be loaded (the next
// request tries again).
HMODULE Udc_LoadUiProcDll();
VOID Udc_FreeUiProcDll();
// An export of the UI procedure library; null when the library or the name is missing.
FARPROC Udc_GetUiProcExport(LPCSTR pszName);

// The description data of WDRX7T_D.XPD beside the UI core (capability record, device option table, media
// type list, output method and device option defaults, cipher settings, vendor name, Excel job control
// default, message texts); FALSE, with everything null, when the description cannot be read.
BOOL Udc_LoadDescriptionData();
VOID Udc_FreeDescriptionData();
PCMNDCDATA Udc_GetCmnDcData();
PDEVOPTITEM Udc_GetDevOptItemTable();
PMEDIATYPELIST Udc_GetMediaTypeList();

// The communication entries of the UI procedure library, bound at attach in this order (null when missing).
enum UDCCOMENTRY {
    UDC_COM_CREATE,
    UDC_COM_DELETE,
    UDC_COM_PRINTER_EVENT_INIT,
    UDC_COM_DOC_SHEETS_INIT,
    UDC_COM_DEV_SHEETS_INIT,
    UDC_COM_GET_AUTH_CAPABILITY,
    UDC_COM_VERIFY_AND_ENCRYPT_KEY,
    UDC_COM_GET_ENCRYPTION_KEY,
    UDC_COM_IS_COMMUNICATE,
    UDC_COM_ENTRY_COUNT
};
// Loads the UI procedure library and takes the nine entries by name (all null without the library).
VOID Udc_BindComEntries();
VOID Udc_UnbindComEntries();
FARPROC Udc_GetComEntry(UDCCOMENTRY nEntry);
LPCSTR Udc_GetComEntryName(UDCCOMENTRY nEntry);

// The document lock (job identifier, document sheets' device communication).
VOID Udc_InitDocumentLock();
VOID Udc_DeleteDocumentLock();
VOID Udc_EnterDocumentLock();
VOID Udc_LeaveDocumentLock();

// Printer access kinds of Udc_OpenPrinter.
#define UDC_OPEN_ALL_ACCESS 1
#define UDC_OPEN_DEFAULT 2
#define UDC_OPEN_DEFAULT2 3
#define UDC_OPEN_ALL_ACCESS2 4
// Sets *phPrinter to null, then opens the printer: kinds 1 and 4 with PRINTER_ALL_ACCESS, 2 and 3 with the
// spooler's default access; any other kind fails without a call.
BOOL Udc_OpenPrinter(LPCWSTR pszPrinterName, INT nKind, HANDLE* phPrinter);
BOOL Udc_ClosePrinter(HANDLE hPrinter);
// 102 on an NT 4.0 system, 2 or 3 on the 4.0 consumer systems, 103 to 105 on 5.x, else -1.
INT Udc_GetOsCode();
