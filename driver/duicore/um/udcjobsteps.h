// The larger steps of the document events: print-time authentication, the watermark drawn on the
// application's DC, the job messages, and the overlay forms with the blank-page check.
#pragma once

#include <windows.h>

#include <authcomm.h>
#include <cmndcdata.h>
#include <drvrecords.h>
#include <gdifonts.h>
#include <privesc.h>
#include <wmgeom.h>

// ---- Authentication and account track --------------------------------------------------------------------

// The job's credentials as they are sent with PRIVESC_SET_USER_AUTH and kept for a played-back job.
VOID Udc_BuildUserAuthData(const OEMDEV* pOemDev, BYTE abData[PRIVESC_USERAUTHDATA_SIZE]);

BOOL Udc_IsUserAuthEnabled(const CMNDCDATA* pCmnDc, const DEVOPTION* pDevOption, const DEVOPTITEM* pTable);
BOOL Udc_IsAccountTrackEnabled(const CMNDCDATA* pCmnDc, const DEVOPTION* pDevOption,
                               const DEVOPTITEM* pTable);
BOOL Udc_IsInterServerAuth(const CMNDCDATA* pCmnDc, const DEVOPTION* pDevOption, const DEVOPTITEM* pTable);
// The device address as ANSI text into pszBuf of cbBuf bytes (zeroed first; empty when none is found).
VOID Udc_GetDeviceAddress(HANDLE hPrinter, const DEVOPTION* pDevOption, LPSTR pszBuf, DWORD cbBuf);
// Steps 9 to 14 of STARTDOC: the communication record, the middle-server copy, the user's authentication
// settings, the authentication itself (unless bSkip) and the saving of the credentials for the first page.
VOID Udc_StartDocAuthentication(HANDLE hPrinter, HDC hdc, const CMNDCDATA* pCmnDc, BOOL bSkip);
// 1 go on, 2 the user cancelled or gave up, 5 no UI procedure library, -1 no memory or no render context.
INT Udc_AuthenticateJob(HANDLE hPrinter, HDC hdc, VOID* pVxlkCom, BYTE* pArea, DWORD cbArea);
// 1 go on, 2 stop.
INT Udc_PrintStartAuth(VOID* pVxlkCom, const CMNDCDATA* pCmnDc, PDEVOPTION pDevOption,
                       const DEVOPTITEM* pTable, HMODULE hUiProc, HANDLE hPrinter, LPCWSTR pszVendor,
                       POEMDEV pOemDev);
INT Udc_SendAuthSetting(HANDLE hPrinter, HDC hdc);
// The job's credentials, identifier and authentication type kept for its first page, keyed by its driver job
// identifier until STARTDOCPOST binds them to the spooler's job identifier.
VOID Udc_SaveJobAuth(HANDLE hPrinter, HDC hdc);
VOID Udc_BindJobAuth(HANDLE hPrinter, HDC hdc, DWORD dwJobId);
VOID Udc_DiscardJobAuth(HANDLE hPrinter, HDC hdc);
// At the first page: 1 restored (or nothing to do), -1 failed. What was kept is deleted after use.
INT Udc_RestoreJobAuth(HANDLE hPrinter, HDC hdc);

// ---- Watermark -------------------------------------------------------------------------------------------

BOOL Udc_DrawWatermark(HDC hdc, const OEMDEV* pOemDev, LONG cx, LONG cy);
VOID Udc_PushWatermark(HANDLE hPrinter, HDC hdc);

// ---- Job messages ----------------------------------------------------------------------------------------

BOOL Udc_CheckJobMessages(HANDLE hPrinter, HDC hdc);
VOID Udc_ResendJobMessagesOnReset(HANDLE hPrinter, HDC hdc, ULONG cbIn, PVOID pvIn);
VOID Udc_ResendJobMessagesOnFirstPage(HANDLE hPrinter, HDC hdc);

// ---- Overlay forms and the blank-page check --------------------------------------------------------------

// 1 when the job's form files are present (or it uses none, or nothing can check them), 0 when one is
// missing.
INT Udc_CheckJobFormFile(HANDLE hPrinter, HDC hdc);
// 1 when the shared overlay folder is on and the path's directory (without its drive) is that folder.
INT Udc_IsInSharedFormFolder(const DEVOPTION* pDevOption, LPCWSTR pszPath);
// Moves Form<k> to Form<k+1> for k = dwLast down to dwShared + 1, then writes the path as Form<dwShared + 1>.
LONG Udc_InsertSharedFormEntry(HKEY hKey, DWORD dwLast, DWORD dwShared, LPCWSTR pszPath);
// STARTDOCPOST of a create-form job: the file name asked, the file created and registered.
VOID Udc_CreateJobFormFile(HANDLE hPrinter, HDC hdc, DWORD dwJobId);
// STARTPAGE of a create-form job: the job's form file opened and handed to the rendering core once.
VOID Udc_HandOverFormFile(HANDLE hPrinter, HDC hdc);
VOID Udc_CheckBlankPages(HANDLE hPrinter, HDC hdc);
