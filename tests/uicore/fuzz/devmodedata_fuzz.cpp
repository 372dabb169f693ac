#include "devmodedata_fuzz.hpp"

#include <winspool.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::u16string g_queue;
HANDLE g_printer = nullptr;

// A value written as the bytes say, or deleted.
void Store(const char16_t* pszName, bool bAbsent, DWORD dwType, const uint8_t* data, size_t cb) {
    if (bAbsent) {
        DeletePrinterDataW(g_printer, const_cast<LPWSTR>(pszName));
        return;
    }
    std::vector<BYTE> bytes(data, data + cb);
    SetPrinterDataW(g_printer, const_cast<LPWSTR>(pszName), dwType, bytes.empty() ? nullptr : bytes.data(),
                    static_cast<DWORD>(bytes.size()));
}

} // namespace

void DevModeDataFuzzSetPrinter(const char16_t* pszQueue) {
    if (g_printer != nullptr) {
        ClosePrinter(g_printer);
        g_printer = nullptr;
    }
    g_queue = pszQueue ? pszQueue : u"";
    if (pszQueue != nullptr && !OpenPrinterW(const_cast<LPWSTR>(g_queue.c_str()), &g_printer, nullptr)) {
        std::abort();
    }
}

// The bytes: the first value's length (two bytes, little endian), a byte of flags (bit 0: the first value
// absent, bit 1: the second absent, the rest the values' type), the first value, the second value.
int DevModeDataFuzzOne(const uint8_t* data, size_t size) {
    if (g_printer == nullptr || size < 3) {
        return 0;
    }
    size_t cbFirst = static_cast<size_t>(data[0]) | (static_cast<size_t>(data[1]) << 8);
    BYTE bFlags = data[2];
    data += 3;
    size -= 3;
    cbFirst = cbFirst < size ? cbFirst : size;
    DWORD dwType = (bFlags >> 2) % 12;
    Store(u"Private DevMode01", (bFlags & 1) != 0, dwType, data, cbFirst);
    Store(u"Private DevMode02", (bFlags & 2) != 0, dwType, data + cbFirst, size - cbFirst);

    // The UI core: the printer's default settings.
    LONG cb =
        DocumentPropertiesW(nullptr, g_printer, const_cast<LPWSTR>(g_queue.c_str()), nullptr, nullptr, 0);
    if (cb <= 0) {
        std::abort();
    }
    std::vector<BYTE> dm(static_cast<size_t>(cb));
    auto* pdm = reinterpret_cast<DEVMODEW*>(dm.data());
    if (DocumentPropertiesW(nullptr, g_printer, const_cast<LPWSTR>(g_queue.c_str()), pdm, nullptr,
                            DM_OUT_BUFFER) != IDOK) {
        std::abort();
    }
    // The rendering core: a DC with those settings, which it merges over the printer's stored ones.
    HDC hdc = CreateDCW(nullptr, g_queue.c_str(), nullptr, pdm);
    if (hdc == nullptr) {
        std::abort();
    }
    DeleteDC(hdc);
    return 0;
}
