// The printer's stored device record edited for a test: a valid default DEVMODE of the driver stored as the
// printer's default beside it, so that the jobs of new DCs take that record's device options.
#pragma once

#include <gtest/gtest.h>

#include <testkit/machine.hpp>

#include <windows.h>
#include <winspool.h>

#include <functional>
#include <string>
#include <vector>

#include <drvrecords.h>

namespace framingtest {

// The device option items of the description, in its order.
constexpr int kOpMachineSlot = 0;
constexpr int kDuplexSlot = 8;
constexpr int kHddSlot = 15;
constexpr int kUserAuthSlot = 18;
constexpr int kAccountTrackSlot = 19;

inline void StoreDeviceOptions(testkit::ScopedMachine& machine, std::u16string queue,
                               const std::function<void(DEVOPTION*)>& edit) {
    machine.Set("admin", "1");
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterW(queue.data(), &h, &defaults));
    LONG size = DocumentPropertiesW(nullptr, h, queue.data(), nullptr, nullptr, 0);
    ASSERT_GT(size, 0);
    std::vector<BYTE> dm(static_cast<size_t>(size));
    ASSERT_EQ(DocumentPropertiesW(nullptr, h, queue.data(), reinterpret_cast<DEVMODEW*>(dm.data()), nullptr,
                                  DM_OUT_BUFFER),
              IDOK);
    PRINTER_INFO_8W info{reinterpret_cast<DEVMODEW*>(dm.data())};
    EXPECT_TRUE(SetPrinterW(h, 8, reinterpret_cast<LPBYTE>(&info), 0)) << GetLastError();
    std::vector<BYTE> device(DEVDMODE_SIZE);
    const char16_t* chunks[2] = {u"Private DevMode01", u"Private DevMode02"};
    const DWORD sizes[2] = {DEVDMODE_CHUNK_SIZE, DEVDMODE_SIZE - DEVDMODE_CHUNK_SIZE};
    for (int i = 0; i < 2; ++i) {
        DWORD type = 0, cb = 0;
        EXPECT_EQ(GetPrinterDataW(h, const_cast<LPWSTR>(chunks[i]), &type,
                                  device.data() + i * DEVDMODE_CHUNK_SIZE, sizes[i], &cb),
                  0u);
        EXPECT_EQ(cb, sizes[i]); // installing stored the record
    }
    edit(&reinterpret_cast<DEVDMODE*>(device.data())->DevOption);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(SetPrinterDataW(h, const_cast<LPWSTR>(chunks[i]), REG_BINARY,
                                  device.data() + i * DEVDMODE_CHUNK_SIZE, sizes[i]),
                  0u);
    }
    ClosePrinter(h);
    machine.Set("admin", "0");
}

} // namespace framingtest
