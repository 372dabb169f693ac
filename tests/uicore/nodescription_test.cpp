// Without the description's data the UI core's entry points still answer, through the UI procedure library.
#include <gtest/gtest.h>

#include <winddiui.h>

#include "dmcontainer_fixture.hpp"

// Frees the description data and then calls the driver's exported entry points one after another,
// to show that each still gives a usable answer. The DEVMODE made by DrvConvertDevMode is the
// input of the later document properties call, so the order matters.
extern "C" BOOL WINAPI DrvConvertDevMode(LPWSTR, PDEVMODEW, PDEVMODEW, PLONG, DWORD);
extern "C" DWORD WINAPI DrvDeviceCapabilities(HANDLE, PWSTR, WORD, VOID*, PDEVMODEW);
extern "C" LONG WINAPI DrvDocumentProperties(HWND, HANDLE, LPWSTR, PDEVMODEW, PDEVMODEW, DWORD);
extern "C" BOOL WINAPI DrvPrinterEvent(LPWSTR, INT, DWORD, LPARAM);
extern "C" BOOL WINAPI DrvUpgradePrinter(DWORD, LPBYTE);

namespace {

using namespace dmtest;

TEST_F(DmContainerTest, WithoutTheDescriptionEveryEntryPointAnswers) {
    Udc_FreeDescriptionData();
    // Proves that the data is really gone; otherwise the calls below would pass without testing
    // anything.
    ASSERT_EQ(Udc_GetCmnDcData(), nullptr);
    Machine().Set("admin", "1");
    HANDLE h = Open();
    ASSERT_NE(h, nullptr);
    LPWSTR name = const_cast<LPWSTR>(Name());
    Bytes out(DRVDEVMODE_SIZE);
    // Passed by address, this tells the call how large the output buffer is.
    LONG cb = DRVDEVMODE_SIZE;
    EXPECT_TRUE(DrvConvertDevMode(name, nullptr, Dm(out), &cb, CDM_DRIVER_DEFAULT));
    EXPECT_TRUE(Udc_IsValidDMode(Dm(out)));
    EXPECT_EQ(DrvDocumentProperties(nullptr, h, name, Dm(out), nullptr, DM_COPY), 1);
    EXPECT_GT(DrvDeviceCapabilities(h, name, DC_COPIES, nullptr, nullptr), 1u);
    EXPECT_TRUE(DrvPrinterEvent(name, PRINTER_EVENT_INITIALIZE, PRINTER_EVENT_FLAG_NO_UI, 0));
    EXPECT_TRUE(DrvPrinterEvent(name, PRINTER_EVENT_CACHE_REFRESH, 0, 0));
    // The upgrade call gets no data to work from, and here FALSE is the expected answer.
    EXPECT_FALSE(DrvUpgradePrinter(2, nullptr));
}

} // namespace
