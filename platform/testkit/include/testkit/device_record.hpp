// The printer's stored device record edited as an administrator saving the Configure page would: a valid
// default DEVMODE of the driver stored as the printer's default beside it, so that the jobs of new DCs take
// that record's device options. For the driver's tests and benchmarks (the includer has the driver's
// record definitions on its include path).
#pragma once

#include <testkit/machine.hpp>

#include <windows.h>
#include <winspool.h>

#include <functional>
#include <string>
#include <vector>

#include <drvrecords.h>

namespace testkit {

// Empty on success, else what failed. The machine's user is an administrator while it runs.
inline std::string EditDeviceRecord(ScopedMachine& machine, std::u16string queue,
                                    const std::function<void(DEVOPTION*)>& edit) {
    machine.Set("admin", "1");
    std::string error;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE h = nullptr;
    if (!OpenPrinterW(queue.data(), &h, &defaults)) {
        machine.Set("admin", "0");
        return "the printer cannot be opened: " + std::to_string(GetLastError());
    }
    LONG size = DocumentPropertiesW(nullptr, h, queue.data(), nullptr, nullptr, 0);
    std::vector<BYTE> dm(size > 0 ? static_cast<size_t>(size) : 0);
    PRINTER_INFO_8W info{reinterpret_cast<DEVMODEW*>(dm.data())};
    if (size <= 0 || DocumentPropertiesW(nullptr, h, queue.data(), reinterpret_cast<DEVMODEW*>(dm.data()),
                                         nullptr, DM_OUT_BUFFER) != IDOK)
        error = "the driver gives no default settings";
    else if (!SetPrinterW(h, 8, reinterpret_cast<LPBYTE>(&info), 0))
        error = "the default settings cannot be stored: " + std::to_string(GetLastError());
    std::vector<BYTE> device(DEVDMODE_SIZE);
    const char16_t* chunks[2] = {u"Private DevMode01", u"Private DevMode02"};
    const DWORD sizes[2] = {DEVDMODE_CHUNK_SIZE, DEVDMODE_SIZE - DEVDMODE_CHUNK_SIZE};
    for (int i = 0; i < 2 && error.empty(); ++i) {
        DWORD type = 0, cb = 0;
        if (GetPrinterDataW(h, const_cast<LPWSTR>(chunks[i]), &type, device.data() + i * DEVDMODE_CHUNK_SIZE,
                            sizes[i], &cb) != 0 ||
            cb != sizes[i])
            error = "the installed printer holds no device record"; // installing stores it whole
    }
    if (error.empty()) {
        edit(&reinterpret_cast<DEVDMODE*>(device.data())->DevOption);
        for (int i = 0; i < 2 && error.empty(); ++i)
            if (SetPrinterDataW(h, const_cast<LPWSTR>(chunks[i]), REG_BINARY,
                                device.data() + i * DEVDMODE_CHUNK_SIZE, sizes[i]) != 0)
                error = "the device record cannot be stored";
    }
    ClosePrinter(h);
    machine.Set("admin", "0");
    return error;
}

} // namespace testkit
