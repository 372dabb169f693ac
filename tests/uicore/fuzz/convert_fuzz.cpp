/*
 * Feeds one input as a DEVMODE to both exports of the loaded module and aborts when a call reports
 * success but its output is not a well-formed driver DEVMODE. ConvertFuzzSetTarget has to run
 * first, since it fills the globals that ConvertFuzzOne works from; until then every input is
 * ignored. A refused input is a valid outcome and is not checked further. With a callback, the
 * outcome is also reported as numbered features that tell the fuzzer which inputs behave
 * differently.
 */
#include "convert_fuzz.hpp"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <drvrecords.h>
#include <winddiui.h>

namespace {

PFN_DrvConvertDevMode g_convert = nullptr;
PFN_DrvDocumentProperties g_docProps = nullptr;
std::u16string g_printer;

template <typename T> T Export(HMODULE h, const char* name) {
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(h, name)));
}

// What every DEVMODE the module hands out must be: this driver's sizes and signature, an intact checksum.
void ExpectDriverDevmode(const std::vector<uint8_t>& out) {
    const auto* dm = reinterpret_cast<const DEVMODEW*>(out.data());
    const auto* drv = reinterpret_cast<const DRVDEVMODE*>(out.data());
    // The two sizes must add up to DRVDEVMODE_SIZE. They are tested before the checksum.
    if (dm->dmSize != sizeof(DEVMODEW) || dm->dmDriverExtra != DRVDEVMODE_SIZE - sizeof(DEVMODEW) ||
        drv->dwDrvSignature != DRVDEVMODE_SIGNATURE || !CheckOemDevChecksum(&drv->OemDev)) {
        std::abort();
    }
}

} // namespace

void ConvertFuzzSetTarget(HMODULE hCore, LPCWSTR pszPrinter) {
    g_convert = Export<PFN_DrvConvertDevMode>(hCore, "DrvConvertDevMode");
    g_docProps = Export<PFN_DrvDocumentProperties>(hCore, "DrvDocumentProperties");
    g_printer = pszPrinter;
}

int ConvertFuzzOne(const uint8_t* data, size_t size, PFN_CONVERTFEATURE pfnFeature) {
    // The fixed part up to and including dmFields, 76 bytes, must be there, because both sizes and
    // the field bits are read from it.
    if (!g_convert || !g_docProps || size < offsetof(DEVMODEW, dmFields) + sizeof(DWORD)) {
        return 0;
    }
    DEVMODEW head;
    // Only these first bytes of head are filled, so nothing after dmFields may be read from it.
    std::memcpy(&head, data, offsetof(DEVMODEW, dmFields) + sizeof(DWORD));
    // Added as size_t, so two 16-bit sizes can't wrap. With dmSize 220 and dmDriverExtra 100, a
    // 300-byte input is rejected and a 400-byte one is cut to 320.
    size_t declared = static_cast<size_t>(head.dmSize) + head.dmDriverExtra;
    if (declared > size || declared < offsetof(DEVMODEW, dmFields) + sizeof(DWORD)) {
        return 0; // a declaration larger than its bytes is the caller's fault
    }
    // Exactly the declared bytes, so that a read past them is caught.
    std::unique_ptr<uint8_t[]> in(new uint8_t[declared]);
    std::memcpy(in.get(), data, declared);
    auto* pIn = reinterpret_cast<PDEVMODEW>(in.get());
    std::vector<uint8_t> out(DRVDEVMODE_SIZE);
    LONG cb = static_cast<LONG>(out.size());
    // The exports take a writable name, so they get a copy and g_printer stays unchanged between
    // runs.
    std::u16string printer = g_printer;
    BOOL converted =
        g_convert(printer.data(), pIn, reinterpret_cast<PDEVMODEW>(out.data()), &cb, CDM_CONVERT);
    if (converted) {
        if (cb != static_cast<LONG>(DRVDEVMODE_SIZE)) {
            std::abort();
        }
        ExpectDriverDevmode(out);
    }
    std::vector<uint8_t> props(DRVDEVMODE_SIZE);
    LONG r = g_docProps(nullptr, nullptr, printer.data(), reinterpret_cast<PDEVMODEW>(props.data()), pIn,
                        DM_IN_BUFFER | DM_OUT_BUFFER);
    if (r == IDOK) {
        ExpectDriverDevmode(props);
    }
    if (pfnFeature != nullptr) {
        pfnFeature(converted ? 1 : 0);
        // Feature ranges don't overlap: 0 to 1, 2 to 5, 8 to 39, 64 to 67, and from 128 up. IDOK,
        // which is 1, gives 3, and -1 gives 5.
        pfnFeature(2 + static_cast<uint32_t>(r & 3));
        for (uint32_t bit = 0; bit < 32; ++bit) {
            if (head.dmFields & (1u << bit)) {
                pfnFeature(8 + bit);
            }
        }
        pfnFeature(64 + (declared >= DRVDEVMODE_SIZE ? 1 : 0) + (head.dmSize == sizeof(DEVMODEW) ? 2 : 0));
        // Which public fields the conversion changed from the printer's default.
        static std::vector<uint8_t> s_default;
        // Filled at the first run with a callback and kept, so later runs compare without
        // converting again.
        if (s_default.empty()) {
            s_default.resize(DRVDEVMODE_SIZE);
            LONG cbd = static_cast<LONG>(s_default.size());
            g_convert(printer.data(), nullptr, reinterpret_cast<PDEVMODEW>(s_default.data()), &cbd,
                      CDM_DRIVER_DEFAULT);
        }
        // Compares two bytes at a time over the whole record, driver part included: a difference
        // at offset 10 reports feature 133. A failed conversion reports none.
        for (size_t i = 0; converted && i + 1 < DRVDEVMODE_SIZE; i += 2) {
            if (out[i] != s_default[i] || out[i + 1] != s_default[i + 1]) {
                pfnFeature(static_cast<uint32_t>(128 + i / 2));
            }
        }
    }
    return 0;
}
