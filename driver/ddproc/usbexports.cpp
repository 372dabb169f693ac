// The USB exports of WDRX7T_D. The status handle is the library's object for the printer's USBPRINT device:
// the device whose "PortName" is the printer's port. There is no USB bus on this system: the device's
// parameters name, in "EmulatedEndpoint" ("host:port"), the emulated printer that stands behind it, and the
// same dialogue as over the network runs over that channel (docs/printer-dialogue.md).
#include <windows.h>
#include <setupapi.h>
#include <winspool.h>

#include <ddprocapi.h>

#include <atomic>
#include <new>
#include <string>
#include <vector>

#include "devicequery.hpp"

using namespace ddproc;

namespace {

constexpr DWORD kStatusMagic = 0x53425355; // "USBS"

struct UsbStatus {
    DWORD magic;
    Endpoint endpoint;
};

std::atomic<long> s_nOpenStatus{0};

// The port of the printer (PRINTER_INFO_5).
bool PortOf(HANDLE hPrinter, std::vector<WCHAR>* port) {
    DWORD cb = 0;
    GetPrinterW(hPrinter, 5, nullptr, 0, &cb);
    if (cb == 0 || cb > 65536)
        return false;
    std::vector<BYTE> buf(cb);
    if (!GetPrinterW(hPrinter, 5, buf.data(), cb, &cb))
        return false;
    auto* p5 = reinterpret_cast<PRINTER_INFO_5W*>(buf.data());
    if (!p5->pPortName || !p5->pPortName[0])
        return false;
    port->assign(p5->pPortName, p5->pPortName + lstrlenW(p5->pPortName) + 1);
    return true;
}

// The endpoint named by the USBPRINT device of the port.
bool EndpointOfPort(LPCWSTR pszPort, Endpoint* ep) {
    HDEVINFO hSet = SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES);
    if (hSet == INVALID_HANDLE_VALUE)
        return false;
    bool found = false;
    SP_DEVINFO_DATA data = {};
    data.cbSize = sizeof(data);
    for (DWORD i = 0; !found && SetupDiEnumDeviceInfo(hSet, i, &data); ++i) {
        WCHAR szEnum[64] = {};
        if (!SetupDiGetDeviceRegistryPropertyW(hSet, &data, SPDRP_ENUMERATOR_NAME, nullptr,
                                               reinterpret_cast<PBYTE>(szEnum), sizeof(szEnum) - 2,
                                               nullptr) ||
            lstrcmpiW(szEnum, TEXT("USBPRINT")) != 0)
            continue;
        HKEY hKey = SetupDiOpenDevRegKey(hSet, &data, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
        if (hKey == INVALID_HANDLE_VALUE || !hKey)
            continue;
        WCHAR szPort[261] = {}, szEndpoint[80] = {};
        DWORD cb = sizeof(szPort) - 2, type = 0;
        if (RegQueryValueExW(hKey, TEXT("PortName"), nullptr, &type, reinterpret_cast<LPBYTE>(szPort), &cb) ==
                ERROR_SUCCESS &&
            type == REG_SZ && lstrcmpiW(szPort, pszPort) == 0) {
            cb = sizeof(szEndpoint) - 2;
            if (RegQueryValueExW(hKey, TEXT("EmulatedEndpoint"), nullptr, &type,
                                 reinterpret_cast<LPBYTE>(szEndpoint), &cb) == ERROR_SUCCESS &&
                type == REG_SZ) {
                CHAR szAnsi[80] = {};
                WideCharToMultiByte(CP_ACP, 0, szEndpoint, -1, szAnsi, sizeof(szAnsi) - 1, nullptr, nullptr);
                *ep = EndpointOf(szAnsi);
                found = !ep->host.empty();
            }
        }
        RegCloseKey(hKey);
    }
    SetupDiDestroyDeviceInfoList(hSet);
    return found;
}

UsbStatus* StatusOf(HANDLE hStatus) {
    auto* s = static_cast<UsbStatus*>(hStatus);
    return s && s->magic == kStatusMagic ? s : nullptr;
}

} // namespace

extern "C" __declspec(dllexport) HANDLE WINAPI DDProc_GetPrinterStatus_USB(HANDLE hPrinter) {
    std::vector<WCHAR> port;
    Endpoint ep;
    if (!hPrinter || !PortOf(hPrinter, &port) || !EndpointOfPort(port.data(), &ep))
        return nullptr;
    auto* s = new (std::nothrow) UsbStatus{kStatusMagic, ep};
    if (s)
        ++s_nOpenStatus;
    return s;
}

extern "C" __declspec(dllexport) void WINAPI DDProc_DeletePrinterStatus_USB(HANDLE hStatus) {
    if (UsbStatus* s = StatusOf(hStatus)) {
        s->magic = 0;
        delete s;
        --s_nOpenStatus;
    }
}

extern "C" __declspec(dllexport) BOOL WINAPI DDProc_IsSupportModel_USB(HANDLE hPrinter, HANDLE hStatus) {
    UNREFERENCED_PARAMETER(hPrinter);
    UsbStatus* s = StatusOf(hStatus);
    return s && !ReadMachine(s->endpoint).empty();
}

extern "C" __declspec(dllexport) BOOL WINAPI
    DDProc_OptionRequest_USB(HANDLE hPrinter, HANDLE hStatus, DWORD nRows, PDEVOPTREQOPTION pRows) {
    UNREFERENCED_PARAMETER(hPrinter);
    UsbStatus* s = StatusOf(hStatus);
    return s && pRows && ReadDevice(s->endpoint, kWaitMs, nRows, pRows, 0, nullptr) == Reply::Answered;
}

extern "C" __declspec(dllexport) BOOL WINAPI
    DDProc_InputTrayStatus_USB(HANDLE hPrinter, HANDLE hStatus, DWORD nRows, PDEVOPTREQTRAY pRows) {
    UNREFERENCED_PARAMETER(hPrinter);
    UsbStatus* s = StatusOf(hStatus);
    return s && pRows && ReadDevice(s->endpoint, kWaitMs, 0, nullptr, nRows, pRows) == Reply::Answered;
}

#ifdef WDRX7T_DDPROC_COUNTING
// The test build's count of the status objects not yet released.
extern "C" __declspec(dllexport) LONG WINAPI DDProcTest_OpenStatusCount(void) {
    return s_nOpenStatus.load();
}
#endif
