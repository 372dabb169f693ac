// Overlay forms: the form file (header and body) that a form-creation job writes and later jobs lay over or
// under their pages, its registration in the user's printer key, the user streams "O<n>" that composition
// defines from it, and their execution on composed pages.
#pragma once

#include <windows.h>

#include <formfile.h>

#include "render/pagestore.h"
#include "render/rdpdev.h"

// ---- The form file
// -----------------------------------------------------------------------------------------

// The header (QFOHEADER) and its reader are the ones every module shares.
#define RD_FORM_BLOCK 65536u

// Magic, and version 1 with size 96 or version 2 with size 224. Reads the first 8 bytes only.
BOOL RdIsValidFormHeader(const QFOHEADER* pHeader);
// Reads and checks the header of a form file (pHeader receives its header size of bytes; a version-1 header
// leaves the rest zero). FALSE for a missing, short or invalid file.
BOOL RdReadFormHeader(LPCWSTR pszPath, QFOHEADER* pHeader);
// Reads the body behind cbHeader bytes into the store, from its offset 0 (the store is not emptied first).
// FALSE when the file cannot be opened or read or the store cannot take a block.
BOOL RdLoadFormBody(LPCWSTR pszPath, DWORD cbHeader, PAGESTORE* pStore);

// Reads until cb bytes are read or a read returns nothing (*pcbRead the count); FALSE only for a failed read.
BOOL RdReadFileFully(HANDLE hFile, VOID* pv, DWORD cb, DWORD* pcbRead);
// Writes all cb bytes; FALSE when a write fails or writes nothing.
BOOL RdWriteFileFully(HANDLE hFile, const VOID* pv, DWORD cb);
VOID RdCloseFile(HANDLE hFile);

// ---- Registration
// ------------------------------------------------------------------------------------------

// The driver name of a printer (DRIVER_INFO_1, at most 259 characters); empty when it cannot be had.
VOID RdGetPrinterDriverName(LPCWSTR pszPrinter, LPWSTR pszDriver, DWORD cchDriver);
// "Software\<vendor>\<driver>\<printer>" of a printer text (its leading backslashes left out), at most
// cchPath - 1 characters; FALSE when it does not fit.
BOOL RdMakeFormKeyPath(LPCWSTR pszVendor, LPCWSTR pszPrinterText, LPWSTR pszPath, DWORD cchPath);
// The path registered as "Form<nForm>" in the user's printer key: a REG_SZ of at most cchPath - 1 characters,
// always terminated. FALSE for a missing key or value, another type, or a longer value.
BOOL RdGetFormPath(HANDLE hPrinter, DWORD dwJobId, LPCWSTR pszVendor, LPCWSTR pszPrinterName, DWORD nForm,
                   LPWSTR pszPath, DWORD cchPath);

// ---- Writing and loading forms
// -------------------------------------------------------------------------------

// The form file handle that escape 0x40001 handed over (INVALID_HANDLE_VALUE none).
HANDLE RdGetFormFile(RDPDEV* pdev);
VOID RdSetFormFile(RDPDEV* pdev, HANDLE hFile);
// The page record's bytes into the form file behind its header; the handle is closed and dropped in every
// case. A body that cannot be written in full is cut off together with the header, so that no job later reads
// the file as a form. FALSE without a handle or on a failure.
BOOL RdWriteFormBody(RDPDEV* pdev, const PAGEREC* pRecord);
// The end of a form-creation job: nothing when the job was stopped (the handle stays), else RdWriteFormBody.
BOOL RdWriteOverlayForm(RDPDEV* pdev, const PAGEREC* pRecord);
// Registered form n + 1 of the context's printer into the emptied store; FALSE when it is not registered,
// its file is missing, short or of another format, or its body cannot be read.
BOOL RdLoadOverlayForm(RDPDEV* pdev, PAGESTORE* pStore, LONG n);
// A context that still holds a form file when it is disabled never wrote its body: the file is cut off below
// its header and closed.
VOID RdReleaseFormFile(RDPDEV* pdev);
// DrvResetPDEV: the form file handle moves to the new context (the old one no longer holds it).
VOID RdCarryFormFile(RDPDEV* pdevOld, RDPDEV* pdevNew);

// ---- Overlay streams on composed pages -------------------------------------------------------------------

BOOL RdIsOverlayPrinting(const OEMDEV* pOem);
BOOL RdIsCreatingForm(const OEMDEV* pOem);
// The overlay-defined flag of the writer state (the first form's stream is defined).
DWORD* RdOverlayDefinedFlag(RDPDEV* pdev);
// Composition: the streams "O<nFormListPos>" and, with a second form, "O<nFormListPos2p>" are defined from
// the loaded forms (the page store serves as the load buffer). A second form that cannot be loaded clears
// bEnable2p. FALSE only when a stream definition fails on the way.
BOOL RdDefineOverlayStreams(RDPDEV* pdev, BYTE* pbBuffer, DWORD cbBuffer);
// The hook before (0) and after (1) a composed page's content: the overlay when the position is nFormLaying.
VOID RdOverlayHook(RDPDEV* pdev, BYTE bPosition);
// The 1-based number of the current page within its copy as the overlay page rule counts it (0 or less:
// a page that gets no overlay).
LONG RdGetOverlayPageNumber(RDPDEV* pdev);
VOID RdApplyOverlay(RDPDEV* pdev);
VOID RdExecOverlay(RDPDEV* pdev, LONG nForm);
