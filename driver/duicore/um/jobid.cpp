// The job identifier (a network adapter's address and the UTC time), the job date and the notification of
// the bidirectional library beside the UI core.
#include <windows.h>
#include <winspool.h>

#include <nb30.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "udcjob.h"
#include "udcmodule.h"

namespace {

typedef UCHAR(WINAPI* PFN_Netbios)(PNCB pncb);
typedef INT(WINAPI* PFN_BdcSetNotifyPrint)(LPSTR pszJobId, LPSTR pszPrinterName);

// The adapter part when no adapter answers: a fixed prefix and a number of the run-time library's generator
// (0 to 32,767, as its range is documented), seeded with the time in seconds.
VOID FallbackAdapterText(LPWSTR pszBuf) {
    srand(static_cast<unsigned>(time(nullptr)));
    INT n = rand() & 0x7FFF;
    wsprintfW(pszBuf, TEXT("ACDE48%06X"), n);
}

} // namespace

INT Udc_GetMacAddressText(LPWSTR pszBuf) {
    HMODULE hNet = Udc_LoadLibrary(TEXT("netapi32.dll"));
    if (!hNet) {
        return 0;
    }
    auto pfnNetbios = reinterpret_cast<PFN_Netbios>(reinterpret_cast<void*>(GetProcAddress(hNet, "Netbios")));
    INT nResult = 0;
    if (pfnNetbios) {
        LANA_ENUM lanas = {};
        NCB ncb = {};
        ncb.ncb_command = NCBENUM;
        ncb.ncb_buffer = reinterpret_cast<PUCHAR>(&lanas);
        ncb.ncb_length = sizeof(lanas);
        if (pfnNetbios(&ncb) == NRC_GOODRET && lanas.length > 0) {
            UCHAR count = lanas.length <= MAX_LANA ? lanas.length : static_cast<UCHAR>(MAX_LANA);
            // The adapter numbers in ascending order.
            for (UCHAR i = 1; i < count; ++i) {
                for (UCHAR j = i; j > 0 && lanas.lana[j - 1] > lanas.lana[j]; --j) {
                    UCHAR t = lanas.lana[j];
                    lanas.lana[j] = lanas.lana[j - 1];
                    lanas.lana[j - 1] = t;
                }
            }
            for (UCHAR i = 0; i < count && nResult == 0; ++i) {
                ZeroMemory(&ncb, sizeof(ncb));
                ncb.ncb_command = NCBRESET;
                ncb.ncb_lana_num = lanas.lana[i];
                if (pfnNetbios(&ncb) != NRC_GOODRET) {
                    break;
                }
                BYTE abStatus[600] = {};
                ZeroMemory(&ncb, sizeof(ncb));
                ncb.ncb_command = NCBASTAT;
                ncb.ncb_lana_num = lanas.lana[i];
                memcpy(ncb.ncb_callname, "*               ", NCBNAMSZ);
                ncb.ncb_buffer = abStatus;
                ncb.ncb_length = sizeof(abStatus);
                if (pfnNetbios(&ncb) == NRC_GOODRET) {
                    const BYTE* a = reinterpret_cast<ADAPTER_STATUS*>(abStatus)->adapter_address;
                    wsprintfW(pszBuf, TEXT("%02X%02X%02X%02X%02X%02X"), a[0], a[1], a[2], a[3], a[4], a[5]);
                    nResult = 1;
                }
            }
        }
    }
    FreeLibrary(hNet);
    return nResult;
}

INT Udc_GetTimeStampText(LPWSTR pszBuf) {
    SYSTEMTIME st = {};
    GetSystemTime(&st);
    wsprintfW(pszBuf, TEXT("%02X%02X%02X%02X%02X%04X"), st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond,
              st.wMilliseconds);
    return 1;
}

INT Udc_MakeHostId(LPWSTR pszBuf, DWORD cch) {
    auto* pszResult = static_cast<LPWSTR>(GlobalAlloc(GPTR, 32 * sizeof(WCHAR)));
    auto* pszAdapter = static_cast<LPWSTR>(GlobalAlloc(GPTR, 13 * sizeof(WCHAR)));
    auto* pszTime = static_cast<LPWSTR>(GlobalAlloc(GPTR, 15 * sizeof(WCHAR)));
    INT nResult = 0;
    if (pszResult && pszAdapter && pszTime) {
        // A process that already has the network library loaded, or a machine without an adapter that
        // answers, gets the fallback part.
        if (GetModuleHandleW(TEXT("netapi32.dll")) || !Udc_GetMacAddressText(pszAdapter)) {
            FallbackAdapterText(pszAdapter);
        }
        Udc_GetTimeStampText(pszTime);
        wsprintfW(pszResult, TEXT("%s%s"), pszAdapter, pszTime);
        if (pszBuf && cch > 0) {
            lstrcpynW(pszBuf, pszResult, static_cast<int>(cch));
        }
        nResult = 1;
    }
    for (LPWSTR p : {pszResult, pszAdapter, pszTime}) {
        if (p) {
            GlobalFree(p);
        }
    }
    return nResult;
}

INT Udc_SendJobId(HANDLE hPrinter, HDC hdc) {
    UNREFERENCED_PARAMETER(hPrinter);
    WCHAR szHostId[PRIVESC_JOB_ID_SIZE] = {};
    Udc_EnterDocumentLock();
    INT nMade = Udc_MakeHostId(szHostId, PRIVESC_JOB_ID_SIZE);
    Udc_LeaveDocumentLock();
    if (!nMade) {
        return 1;
    }
    CHAR szJobId[PRIVESC_JOB_ID_SIZE] = {};
    INT cb = WideCharToMultiByte(CP_ACP, 0, szHostId, lstrlenW(szHostId), szJobId, PRIVESC_JOB_ID_SIZE - 1,
                                 nullptr, nullptr);
    if (cb <= 0) {
        return 1;
    }
    szJobId[cb] = 0;
    // The identifier lives with the job: later steps read it back from the render context.
    Udc_Escape(hdc, PRIVESC_SET_JOB_ID, PRIVESC_JOB_ID_SIZE, szJobId);
    return 1;
}

INT Udc_SendJobDate(HANDLE hPrinter, HDC hdc) {
    UNREFERENCED_PARAMETER(hPrinter);
    SYSTEMTIME st = {};
    GetLocalTime(&st);
    WCHAR szDate[260] = {};
    wsprintfW(szDate, TEXT("%04d%02d%02d"), st.wYear, st.wMonth, st.wDay);
    CHAR szField[PRIVESC_JOB_DATE_SIZE] = {};
    for (DWORD i = 0; i < PRIVESC_JOB_DATE_SIZE - 1; ++i) {
        szField[i] = static_cast<CHAR>(szDate[i]);
    }
    Udc_Escape(hdc, PRIVESC_SET_JOB_DATE, PRIVESC_JOB_DATE_SIZE, szField);
    return 1;
}

VOID Udc_NotifyBidiPrint(HANDLE hPrinter, HDC hdc) {
    DWORD cbNeeded = 0;
    GetPrinterA(hPrinter, 1, nullptr, 0, &cbNeeded);
    if (cbNeeded == 0) {
        return;
    }
    auto* pInfo = static_cast<BYTE*>(LocalAlloc(LPTR, cbNeeded));
    if (!pInfo) {
        return;
    }
    WCHAR szPath[MAX_PATH] = {};
    if (GetPrinterA(hPrinter, 1, pInfo, cbNeeded, &cbNeeded) &&
        Udc_MakeSiblingPath(TEXT("WDRX7T_N.DLL"), szPath, MAX_PATH)) {
        HMODULE hBidi = Udc_LoadLibrary(szPath);
        if (hBidi) {
            auto pfn = reinterpret_cast<PFN_BdcSetNotifyPrint>(
                reinterpret_cast<void*>(GetProcAddress(hBidi, "BdcSetNotifyPrint")));
            LPSTR pszPrinter = reinterpret_cast<PRINTER_INFO_1A*>(pInfo)->pName;
            // The job's own identifier, as the rendering core holds it.
            UdcJobContext ctx;
            if (pfn && pszPrinter && ctx.Fetch(hdc)) {
                CHAR szJobId[PRIVESC_JOB_ID_SIZE];
                ctx.JobIdText(szJobId);
                pfn(szJobId, pszPrinter);
            }
            FreeLibrary(hBidi);
        }
    }
    LocalFree(pInfo);
}
