// The document and device property sheets: their context, page list, page procedures and the callbacks of
// the common property sheet service.
#pragma once

#include <windows.h>
#include <winddiui.h>

#include <compstui.h>
#include <prsht.h>

#include <cmndcdata.h>
#include <udccontext.h>

// fMode bits of a DOCUMENTPROPERTYHEADER beside the DM_* of DocumentProperties.
#ifndef DM_NOPERMISSION
#define DM_NOPERMISSION 0x20u
#endif
#ifndef DM_USER_DEFAULT
#define DM_USER_DEFAULT 0x40u
#endif

// Actions of Udc_ResetSheetWork.
#define UDC_SHEETWORK_MAKE ')'
#define UDC_SHEETWORK_RELEASE '*'

// ---- Context --------------------------------------------------------------------------------------------
// Exactly one header is given; null when both are, when the given header is too small, or when the context
// cannot be made (nothing is left behind then).
PUDCCONTEXT Udc_CreateContext(PDOCUMENTPROPERTYHEADER pDocHeader, PDEVICEPROPERTYHEADER pDevHeader);
// Releases the work area's buffers and communication record, wipes the password copies and destroys the
// context's heap. A pointer that is not a live context is left alone.
VOID Udc_DestroyContext(PUDCCONTEXT pContext);
// TRUE for a live context of this module whose self pointers and size are intact. Any other value (also one
// that points nowhere) gives FALSE without being read.
BOOL Udc_CheckContext(const VOID* pContext);
// The name of GetPrinter level 1 of the handle into a field of MAX_PATH characters; FALSE (field untouched)
// when there is none or it does not fit.
BOOL Udc_GetPrinterNameOfHandle(HANDLE hPrinter, LPWSTR pszField);
VOID Udc_ResetSheetWork(PUDCCONTEXT pContext, LPCWSTR pszPrinterName, DWORD dwSheetMode, INT nAction);

// ---- Page list and titles -------------------------------------------------------------------------------
// A document sheet lists the My Tab page first unless the My Tab permission of the user's access kind
// (Udc_GetMyTabPermission of the shared settings) is 0, and its other pages unless it is 2 (My Tab only).
VOID Udc_BuildPageList(PUDCCONTEXT pContext, LPCWSTR pszPrinterName, DWORD dwSheetMode);
BOOL Udc_SetPageTitles(PUDCPAGE pPages, DWORD cPages);
// Section and key of a page's title; FALSE for a page without a title.
BOOL Udc_GetPageTitleKeys(DWORD dwTemplateId, LPCSTR* ppszSection, LPCSTR* ppszKey);

// ---- Page procedures ------------------------------------------------------------------------------------
INT_PTR Udc_ForwardPageProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LPCSTR pszExport);
INT_PTR CALLBACK Udc_MyTabPageProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK Udc_BasicPageProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK Udc_LayoutPageProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK Udc_CoverPagePageProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK Udc_WatermarksFormsPageProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK Udc_QualityPageProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK Udc_OtherPageProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK Udc_DeviceOptionPageProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK Udc_SettingsPageProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

// ---- The common property sheet service ------------------------------------------------------------------
// compstui.dll loaded inside the UI core's activation context; -1 (and *pdwResult -1) when the library or
// CommonPropertySheetUIW is missing.
LONG Udc_CallCommonPropertySheetUI(HWND hWnd, PFNPROPSHEETUI pfnCallback, LPARAM lParam, LPDWORD pdwResult);
// The working settings become the printer's global default DEVMODE when it has none.
BOOL Udc_SetDefaultDevModeIfNone(HANDLE hPrinter, PSELFDMODE pWorking);

extern "C" {
__declspec(dllexport) LONG WINAPI DrvDocumentPropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam);
__declspec(dllexport) LONG WINAPI DrvDevicePropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam);
__declspec(dllexport) BOOL WINAPI PrinterProperties(HWND hWnd, HANDLE hPrinter);
}
