// Whether the printer is attached through a USB printer device: its port is the "PortName" of a device of
// the USBPRINT enumerator.
#include <setupapi.h>

#include <vector>

#include "pjl/pjlcmd.h"

namespace {

// TRUE when the USB printer device's "Device Parameters" key names the port.
BOOL DeviceHasPort(HDEVINFO hSet, SP_DEVINFO_DATA* pData, LPCWSTR pszPort) {
    HKEY hKey = SetupDiOpenDevRegKey(hSet, pData, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    // SetupDiOpenDevRegKey reports failure as INVALID_HANDLE_VALUE, not as null, so the usual null
    // test alone would let a bad handle through.
    if (hKey == static_cast<HKEY>(INVALID_HANDLE_VALUE) || hKey == nullptr) {
        return FALSE;
    }
    BOOL fFound = FALSE;
    for (DWORD i = 0; !fFound; ++i) {
        WCHAR szName[256];
        DWORD cchName = ARRAYSIZE(szName);
        WCHAR szData[261] = {};
        // 520 bytes are 260 characters. The 261st element of szData stays zero, so a value stored
        // without its terminator still ends. Longer data fails the call and the value is skipped.
        DWORD cbData = 520;
        DWORD dwType = 0;
        LSTATUS status = RegEnumValueW(hKey, i, szName, &cchName, nullptr, &dwType,
                                       reinterpret_cast<BYTE*>(szData), &cbData);
        if (status == ERROR_NO_MORE_ITEMS) {
            break;
        }
        // Value names are unique within a key, so the first string value named PortName decides
        // and the loop ends after it, match or not.
        if (status != ERROR_SUCCESS || dwType != REG_SZ || lstrcmpiW(szName, TEXT("PortName")) != 0) {
            continue;
        }
        fFound = lstrcmpiW(szData, pszPort) == 0;
        break;
    }
    RegCloseKey(hKey);
    return fFound;
}

INT PjlFindUsbPort(LPCWSTR pszPort) {
    OSVERSIONINFOW version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    if (!GetVersionExW(&version) || version.dwPlatformId != VER_PLATFORM_WIN32_NT ||
        version.dwMajorVersion <= 4) {
        return 0;
    }
    // Without DIGCF_PRESENT the set also holds devices that are installed but not plugged in at
    // the moment.
    HDEVINFO hSet = SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES);
    if (hSet == INVALID_HANDLE_VALUE) {
        return 0;
    }
    INT nResult = 0;
    std::vector<BYTE> buffer(64);
    SP_DEVINFO_DATA data = {};
    // SetupDiEnumDeviceInfo fails unless cbSize is set beforehand.
    data.cbSize = sizeof(data);
    for (DWORD i = 0; nResult == 0 && SetupDiEnumDeviceInfo(hSet, i, &data); ++i) {
        DWORD cbNeeded = 0;
        // Two bytes are held back from the size passed, 62 of the first 64, to leave room for the
        // terminator added below.
        BOOL ok =
            SetupDiGetDeviceRegistryPropertyW(hSet, &data, SPDRP_ENUMERATOR_NAME, nullptr, buffer.data(),
                                              static_cast<DWORD>(buffer.size()) - sizeof(WCHAR), &cbNeeded);
        if (!ok && GetLastError() == ERROR_INSUFFICIENT_BUFFER && cbNeeded > 0) {
            // The buffer keeps its larger size for the devices that follow, so a long name costs a
            // second call only once.
            buffer.assign(cbNeeded + sizeof(WCHAR), 0);
            ok = SetupDiGetDeviceRegistryPropertyW(hSet, &data, SPDRP_ENUMERATOR_NAME, nullptr, buffer.data(),
                                                   cbNeeded, &cbNeeded);
        }
        if (!ok) {
            continue;
        }
        // cbNeeded is now the length actually returned, at most the buffer size less two, so both
        // writes stay inside.
        buffer[cbNeeded] = 0;
        buffer[cbNeeded + 1] = 0;
        if (lstrcmpiW(reinterpret_cast<LPCWSTR>(buffer.data()), TEXT("USBPRINT")) == 0 &&
            DeviceHasPort(hSet, &data, pszPort)) {
            nResult = 1;
        }
        std::fill(buffer.begin(), buffer.end(), 0);
    }
    SetupDiDestroyDeviceInfoList(hSet);
    return nResult;
}

} // namespace

INT PjlPortIsUsb(LPCWSTR pszPortName) {
    if (pszPortName == nullptr || pszPortName[0] == 0) {
        return 0;
    }
    return PjlFindUsbPort(pszPortName);
}

INT PjlIsPrinterOnUsbPort(HANDLE hPrinter) {
    DWORD cbNeeded = 0;
    // This call is meant to fail and only report the size. A size still at 0 means that it failed
    // for another reason, such as a bad handle.
    GetPrinterW(hPrinter, 5, nullptr, 0, &cbNeeded);
    if (cbNeeded == 0) {
        return 0;
    }
    std::vector<BYTE> buffer(cbNeeded);
    if (!GetPrinterW(hPrinter, 5, buffer.data(), cbNeeded, &cbNeeded)) {
        return 0;
    }
    // pPortName points into buffer, which must therefore outlive the port check.
    const auto* pInfo = reinterpret_cast<const PRINTER_INFO_5W*>(buffer.data());
    return PjlPortIsUsb(pInfo->pPortName);
}
