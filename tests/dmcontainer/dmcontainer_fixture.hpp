// The fixture of the UI core's container tests: a printer installed with the built driver, the UI core loaded
// as the own module with its description data, and helpers over DEVMODE bytes.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include <windows.h>
#include <winspool.h>

#include <printerkey.h>
#include <testkit/fixture.hpp>
#include <testkit/printer.hpp>
#include <uidata.h>

#include "udcdmode.h"
#include "udcmodule.h"

namespace dmtest {

using Bytes = std::vector<BYTE>;

// The helpers copy with memcpy, so an offset needs no alignment. Nothing checks the range: the
// caller must keep at + 4 (or at + 2 for the 16-bit ones) within the vector.
inline DWORD ReadU32(const Bytes& b, size_t at) {
    DWORD v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
inline WORD ReadU16(const Bytes& b, size_t at) {
    WORD v = 0;
    std::memcpy(&v, b.data() + at, 2);
    return v;
}
inline void WriteU32(Bytes& b, size_t at, DWORD v) {
    std::memcpy(b.data() + at, &v, 4);
}
inline void WriteU16(Bytes& b, size_t at, WORD v) {
    std::memcpy(b.data() + at, &v, 2);
}
// The private block begins at 224, four bytes past the 220 that dmSize declares, so offsets inside
// it are DEVMODE offsets minus 224.
inline POEMDEV Oem(Bytes& b) {
    return reinterpret_cast<POEMDEV>(b.data() + 224);
}
inline PDEVMODEW Dm(Bytes& b) {
    return reinterpret_cast<PDEVMODEW>(b.data());
}
// Stops at the first NUL or after chars units, so a field filled to its end without a terminator
// still gives a bounded string.
inline std::u16string TextAt(const Bytes& b, size_t at, size_t chars) {
    std::u16string s;
    for (size_t i = 0; i < chars; ++i) {
        char16_t c = static_cast<char16_t>(ReadU16(b, at + 2 * i));
        if (!c)
            break;
        s += c;
    }
    return s;
}

// DEVMODE offsets of the private fields the tests touch.
constexpr size_t kPrivSize = 236, kModel = 240, kPdl = 256, kCopies = 224 + 630, kPresetName = 224 + 7542;
// The process name at 7830 is private offset 7606, and the checksum at 7884 is private offset
// 7660. The process and system stamps between them are therefore covered by the sum.
constexpr size_t kProcName = 7830, kProcVersion = 7864, kReserved = 7868, kConnection = 7869;
constexpr size_t kOsMajor = 7872, kOsMinor = 7876, kOsPlatform = 7880, kChecksum = 7884, kSignature = 7888;

class DmContainerTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        setup_.driverDir = testkit::DriverDir();
        setup_.link = true;
        std::string message;
        ASSERT_EQ(testkit::InstallPrinter(setup_, &message), 0u) << message;
        std::u16string core = testkit::WinPath(testkit::DriverDir() + "/WDRX7T_C.DLL");
        core_ = LoadLibraryW(core.c_str());
        ASSERT_NE(core_, nullptr);
        Udc_SetOwnModule(core_);
        ASSERT_TRUE(Udc_LoadDescriptionData());
        name_ = setup_.printerName;
    }
    // Releases in reverse order: printer handles first, then the core's description data and
    // procedure library, and the core module itself only after nothing refers to it.
    void TearDown() override {
        for (HANDLE h : handles_)
            ClosePrinter(h);
        Udc_FreeDescriptionData();
        Udc_FreeUiProcDll();
        Udc_SetOwnModule(nullptr);
        if (core_)
            FreeLibrary(core_);
        MachineTest::TearDown();
    }
    // Access 0 opens with null defaults, which asks for ordinary use rights. The fixture owns the
    // handle and closes it in TearDown, so a test must not close it.
    HANDLE Open(ACCESS_MASK access = 0) {
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
        HANDLE h = nullptr;
        if (!OpenPrinterW(name_.data(), &h, access ? &defaults : nullptr))
            return nullptr;
        handles_.push_back(h);
        return h;
    }
    LPCWSTR Name() const { return name_.c_str(); }
    // The printer's defaults as a DEVMODE.
    Bytes Defaults(HANDLE h) {
        Bytes out(DRVDEVMODE_SIZE);
        EXPECT_EQ(Udc_ConvertDMode(out.data(), nullptr, h, Name(), UDC_CDM_COPY_DEVMODE), 1u);
        return out;
    }
    // A valid DEVMODE whose preset name (a field no merge touches) reads "Q".
    Bytes Marked(HANDLE h) {
        // The preset name lies inside the summed bytes (private offset 7542 of 7660), so the sum
        // has to be set again or validation would reject the result.
        Bytes dm = Defaults(h);
        WriteU16(dm, kPresetName, u'Q');
        WriteU16(dm, kPresetName + 2, 0);
        Udc_SetOemDevChecksum(Oem(dm));
        return dm;
    }
    Bytes Container() { return Bytes(SELFDMODE_SIZE); }
    PSELFDMODE Self(Bytes& b) { return reinterpret_cast<PSELFDMODE>(b.data()); }

    testkit::PrinterSetup setup_;
    std::u16string name_;
    HMODULE core_ = nullptr;
    std::vector<HANDLE> handles_;
};

} // namespace dmtest
