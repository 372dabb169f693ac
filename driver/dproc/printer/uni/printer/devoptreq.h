// Device options and status from the printer: the printer's address, the installed options and tray paper
// read through WDRX7T_D, the request record the device flows exchange, and the device-option tests other
// pages use.
#pragma once

#include <windows.h>

#include <cmndcdata.h>
#include <ddprocapi.h>
#include <drvrecords.h>

// The request record of a device read (owned by its caller; the three blocks are zeroed GlobalAlloc memory).
typedef struct _DEVOPTREQ {
    DWORD nOptions;
    PDEVOPTREQOPTION pOptions;
    DWORD nTrays;
    PDEVOPTREQTRAY pTrays;
    INT bUiOptionsChanged;
    INT bKeyRead;
    LPVOID pKeyReply; // 64 bytes: key type name (32), key text (32)
} DEVOPTREQ, *PDEVOPTREQ;

#define DEVKEYREPLY_SIZE 64u

// Codes of Dev_GetPrinterAddress.
enum DEVADDRESSCODE {
    DEVADDR_OK = 0,
    DEVADDR_ARGUMENT = 1,
    DEVADDR_NO_PROC = 2,
    DEVADDR_NO_PRINTER = 3,
    DEVADDR_NONE = 4,
    DEVADDR_USB_NO_BIDI = 5,
    DEVADDR_USB_OFFLINE = 6,
    DEVADDR_USB_PAUSED = 7,
    DEVADDR_USB_JOBS = 8,
};

// Codes of Dev_RequestDeviceOptions.
enum DEVREQUESTCODE {
    DEVREQ_OK = 0,
    DEVREQ_ARGUMENT = 1,
    DEVREQ_NO_PROC = 2,
    DEVREQ_NO_PRINTER = 3,
    DEVREQ_NO_ANSWER = 9,
    DEVREQ_NO_BIDI = 10,
    DEVREQ_NO_ACCESS = 11,
    DEVREQ_NO_MEMORY = 12,
    DEVREQ_USB_OPTIONS = 13,
    DEVREQ_USB_TRAYS = 14,
};

// 1 when a USBPRINT device has "PortName" equal to the port (NT 6 and later only).
INT Dev_IsUsbPort(LPCWSTR pszPort);
INT Dev_IsUsbPrinter(HANDLE hPrinter);
// 1 when the queue could be read; status, attributes and 1 when a job is queued.
INT Dev_GetQueueState(HANDLE hPrinter, DWORD* pdwStatus, DWORD* pdwAttributes, DWORD* pdwJobs);

INT Dev_GetPrinterAddress(INT bUsbTest, HMODULE hDDProc, LPCWSTR pszPrinter, const DEVOPTION* pDevOption,
                          DWORD* pbUsb, LPSTR pszAddress, DWORD cchAddress);
INT Dev_RequestDeviceOptions(DWORD dwWhat, DWORD dwHow, INT bUsb, LPCSTR pszHost, HMODULE hDDProc,
                             LPCWSTR pszPrinter, INT bOptions, INT bTrays, const CMNDCDATA* pCmnDc,
                             const DEVOPTITEM* pItems, const MEDIATYPELIST* pMedia, PDEVOPTION pDevOption,
                             INT* pbOptionsChanged, INT* pbTraysReported);
// The request rows filled from the printer through the device library: over USB (the status object kept in
// *phUsbStatus when it is given, else released) or over the network to the host (read within 64 bytes).
// A DEVREQUESTCODE; the rows' values are the printer's, nothing is merged.
INT Dev_ReadRequestRows(DWORD dwWhat, DWORD dwHow, INT bUsb, LPCSTR pszHost, HMODULE hDDProc, HANDLE hPrinter,
                        DWORD nOptions, PDEVOPTREQOPTION pOptions, DWORD nTrays, PDEVOPTREQTRAY pTrays,
                        HANDLE* phUsbStatus);
INT Dev_FindMediaItemId(const OPTLISTITEM* pList, LPCSTR pszKey, INT* pnId);
// The printer's tray rows into the first ten tray records: each field the printer reported with a key of
// its list (any case) stores that entry's id (pre-punched: its low 8 bits); an empty field or a key not in
// the list leaves the record's value, so a tray the printer did not report keeps its paper. 1 when any
// field was reported, whether or not the value differs.
INT Dev_MergeReportedTrays(PDEVOPTION pDevOption, DWORD nTrays, const DEVOPTREQTRAY* pTrays,
                           const MEDIATYPELIST* pMedia);

void DevOptReq_Init(PDEVOPTREQ pReq);
INT DevOptReq_Build(PDEVOPTREQ pReq, PDEVOPTION pDevOption);
void DevOptReq_Free(PDEVOPTREQ pReq);
void DevOptReq_Release(PDEVOPTREQ pReq);

INT DevOpt_IsSelected(const DEVOPTION* pDevOption, LPCSTR pszItemKey, LPCSTR pszValueKey);
// The capability record's printable width from the MachineInfo group of the machine the options select.
void Dev_UpdatePrintableWidth(const DEVOPTION* pDevOption, const DEVOPTITEM* pItems);
