#include "render_merge_fuzz.hpp"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "render/jobsettings.h"

namespace {

HANDLE g_hPrinter = nullptr;
LPCWSTR g_pszName = nullptr;

} // namespace

void RenderMergeFuzzSetPrinter(HANDLE hPrinter, LPCWSTR pszName) {
    g_hPrinter = hPrinter;
    g_pszName = pszName;
}

int RenderMergeFuzzOne(const uint8_t* data, size_t size, PFN_RENDERFEATURE pfnFeature) {
    // A DEVMODE declares its own size; it is handed over in a heap block of exactly the bytes given, and a
    // declaration larger than them is the caller's fault, not the driver's.
    if (size < offsetof(DEVMODEW, dmFields) + sizeof(DWORD)) {
        return 0;
    }
    std::vector<uint8_t> input(data, data + size);
    DEVMODEW head;
    std::memcpy(&head, input.data(), offsetof(DEVMODEW, dmFields) + sizeof(DWORD));
    if (static_cast<size_t>(head.dmSize) + head.dmDriverExtra > size) {
        return 0;
    }
    auto* pIn = reinterpret_cast<const DEVMODEW*>(input.data());
    SELFDMODE out;
    std::memset(&out, 0, sizeof(out));
    if (RdMergeDevmode(&out, pIn, g_hPrinter, g_pszName, RDMERGE_COPYALL | RDMERGE_INPUT2) != 1 ||
        out.DrvDevMode.dwDrvSignature != DRVDEVMODE_SIGNATURE ||
        !CheckOemDevChecksum(&out.DrvDevMode.OemDev)) {
        std::abort();
    }
    if (pfnFeature != nullptr) {
        // The flagged fields, validity, and each changed 16-bit word of the merged private part.
        for (uint32_t bit = 0; bit < 32; ++bit) {
            if (head.dmFields & (1u << bit)) {
                pfnFeature(bit);
            }
        }
        pfnFeature(64 + (RdIsValidDevmode(pIn, g_pszName) ? 1 : 0));
        static SELFDMODE s_base;
        static bool s_have = false;
        if (!s_have) {
            RdMergeDevmode(&s_base, nullptr, g_hPrinter, g_pszName, RDMERGE_COPYALL);
            s_have = true;
        }
        const auto* a = reinterpret_cast<const uint8_t*>(&out.DrvDevMode);
        const auto* b = reinterpret_cast<const uint8_t*>(&s_base.DrvDevMode);
        for (size_t i = 0; i + 1 < DRVDEVMODE_SIZE; i += 2) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1]) {
                pfnFeature(static_cast<uint32_t>(128 + i / 2));
            }
        }
    }
    // The same input into an output of the input's own declared size.
    std::vector<uint8_t> small(input);
    RdMergeDevmode(reinterpret_cast<SELFDMODE*>(small.data()), pIn, g_hPrinter, g_pszName,
                   RDMERGE_COPYPUBLIC | RDMERGE_INPUT);
    return 0;
}
