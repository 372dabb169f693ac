// The UI core's side of a print job on the application's DC: the document events, the render context copy
// they read, the private escapes they send, and the steps of each event (job identifier, authentication,
// watermark, job messages, overlay forms and the blank-page check).
#pragma once

#include <windows.h>
#include <winspool.h>

#include <cmndcdata.h>
#include <drvrecords.h>
#include <privesc.h>

// ---- The render context copy -----------------------------------------------------------------------------

// A zero-filled copy of the job's render context, asked of the rendering core with PRIVESC_GET_CONTEXT and
// freed with the object; never sent back.
class UdcJobContext {
public:
    UdcJobContext() = default;
    ~UdcJobContext();
    UdcJobContext(const UdcJobContext&) = delete;
    UdcJobContext& operator=(const UdcJobContext&) = delete;

    // TRUE when the copy was made.
    BOOL Fetch(HDC hdc);
    BOOL IsValid() const { return m_pBlock != nullptr; }
    BYTE* Block() { return m_pBlock; }
    POEMDEV OemDev() { return reinterpret_cast<POEMDEV>(m_pBlock + PRIVESC_CTX_OEMDEV); }
    PDEVOPTION DevOption() { return reinterpret_cast<PDEVOPTION>(m_pBlock + PRIVESC_CTX_DEVOPTION); }
    DWORD U32(DWORD dwOffset) const;
    LONG I32(DWORD dwOffset) const { return static_cast<LONG>(U32(dwOffset)); }
    WORD U16(DWORD dwOffset) const;
    // The job identifier of DrvStartDoc and the last one of the DC.
    DWORD JobId() const { return U32(PRIVESC_CTX_JOB_ID); }
    DWORD LastJobId() const { return U32(PRIVESC_CTX_LAST_JOB_ID); }
    // The driver job identifier text, terminated within its 27 bytes.
    VOID JobIdText(CHAR szText[PRIVESC_JOB_ID_SIZE]) const;

private:
    BYTE* m_pBlock = nullptr;
};

// ExtEscape on the DC; the rendering core's answer (> 0 when served).
INT Udc_Escape(HDC hdc, DWORD dwCode, DWORD cbIn = 0, const VOID* pvIn = nullptr, DWORD cbOut = 0,
               VOID* pvOut = nullptr);
// The rendering core's stop flag through the query code; FALSE when the query fails.
BOOL Udc_IsJobStopped(HDC hdc, DWORD dwQueryCode);

// ---- Document events -------------------------------------------------------------------------------------

// The work behind DrvDocumentEvent for the event (low 16 bits of its code) and its input.
VOID Udc_HandleDocumentEvent(HANDLE hPrinter, HDC hdc, INT nEvent, ULONG cbIn, PVOID pvIn);
// Cancels the spooler job through a handle of the printer opened by name; nothing for job id 0.
VOID Udc_CancelPrintJob(HANDLE hPrinter, DWORD dwJobId);
// TRUE when the printer has no key of its own under the machine's print printers key.
BOOL Udc_IsRemotePrinter(HANDLE hPrinter);
// TRUE when the job's machine differs from the printer's server (or this computer).
BOOL Udc_IsJobFromOtherMachine(HANDLE hPrinter, HDC hdc);
VOID Udc_SendClearDeviceAuth(HANDLE hPrinter, HDC hdc);
VOID Udc_SendCopyProtectOff(HANDLE hPrinter, HDC hdc);
// The create-form test on a job's private settings.
BOOL Udc_IsCreateFormSettings(const CMNDCDATA* pCmnDc, const OEMDEV* pOemDev);
BOOL Udc_IsCreateFormJob(HANDLE hPrinter, HDC hdc);

// ---- Job identifier and date -----------------------------------------------------------------------------

// The 26-character host identifier (adapter address and UTC time) into pszBuf of cch characters; 1, or 0
// when memory runs out (the buffer is then untouched).
INT Udc_MakeHostId(LPWSTR pszBuf, DWORD cch);
// The first NetBIOS adapter's address as 12 hexadecimal characters (13 with the NUL); 1 or 0.
INT Udc_GetMacAddressText(LPWSTR pszBuf);
// Month, day, hour, minute, second and milliseconds of the UTC time (14 characters and the NUL); 1.
INT Udc_GetTimeStampText(LPWSTR pszBuf);
// Makes the job's identifier and hands it to the rendering core; 1 always.
INT Udc_SendJobId(HANDLE hPrinter, HDC hdc);
INT Udc_SendJobDate(HANDLE hPrinter, HDC hdc);
// Tells the notification library beside the UI core about the job (its identifier and the printer name).
VOID Udc_NotifyBidiPrint(HANDLE hPrinter, HDC hdc);

// ---- What several steps share ----------------------------------------------------------------------------

// The vendor name of the UI procedure library's GetCompanyName (PRINTERKEY_NAME_CHARS characters); FALSE
// without the library or its export.
BOOL Udc_GetUiVendorName(LPWSTR pszVendor);
// An own reference on the loaded UI procedure library (released with FreeLibrary); null without it.
HMODULE Udc_TakeUiProcReference();
// "Software\<vendor>\<driver>\<printer>" (PRINTERKEY_PATH_CHARS characters) with the printer name stripped
// of its leading backslashes and a client-side-rendering name resolved.
BOOL Udc_MakeJobUserKeyPath(HANDLE hPrinter, LPCWSTR pszVendor, LPWSTR pszPath);
// That key (with an optional sub-path "\..."), opened or created for the calling user.
LONG Udc_OpenJobUserKey(HANDLE hPrinter, LPCWSTR pszVendor, LPCWSTR pszSubPath, BOOL bCreate, PHKEY phKey);
