// Fuzz target of the settings document: arbitrary bytes as preset text (UTF-16) parsed, serialised and parsed
// again (the second text must equal the first), then read into the preset header and the private settings by
// the section transfers and checked as an imported file's header. Every buffer has its exact size, so a read
// past a text or value is caught by AddressSanitizer.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <windows.h>

#include "presets/easyset.h"
#include "presets/setdoc.h"
#include "presets/setsections.h"

namespace {

void CheckRoundTrip(const SETDOC* pDoc) {
    DWORD cb1 = 0;
    LPWSTR p1 = SetFile_Serialize(pDoc, &cb1);
    if (!p1)
        return;
    if (cb1) {
        PSETDOC pAgain = SetFile_ParseBytes(p1, cb1);
        DWORD cb2 = 0;
        LPWSTR p2 = pAgain ? SetFile_Serialize(pAgain, &cb2) : nullptr;
        if (!p2 || cb2 != cb1 || std::memcmp(p1, p2, cb1) != 0)
            std::abort();
        SetFile_MemFree(p2);
        SetFile_Destroy(pAgain);
    }
    SetFile_MemFree(p1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 0x100000)
        return 0;
    auto* text = static_cast<WCHAR*>(std::malloc(size & ~static_cast<size_t>(1)));
    std::memcpy(text, data, size & ~static_cast<size_t>(1));
    PSETDOC pDoc = SetFile_ParseBytes(text, static_cast<DWORD>(size & ~static_cast<size_t>(1)));
    std::free(text);
    if (!pDoc)
        std::abort();
    CheckRoundTrip(pDoc);
    // Both transfers read whatever the text holds into records of their exact sizes.
    auto* pHeader = static_cast<PEASYSETHEADER>(std::calloc(1, sizeof(EASYSETHEADER)));
    std::memcpy(pHeader->szMagic, EASYSET_MAGIC, 4);
    EASYSETDEFAULTS defaults{TEXT("Default name"), TEXT("Default comment")};
    SetFile_TransferDriverInfo(0, pDoc, (size & 2) ? &defaults : nullptr, pHeader, nullptr);
    EasySet_CheckFileHeader(pHeader, TEXT("ORVANTE Q8450N"), static_cast<INT>(size & 1));
    std::free(pHeader);
    auto* pOemDev = static_cast<POEMDEV>(std::calloc(1, sizeof(OEMDEV)));
    const BYTE restore[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    const BYTE none[8] = {};
    SetFile_TransferOEMDev(0, pDoc, static_cast<INT>(size & 1), pOemDev, (size & 4) ? restore : none,
                           nullptr);
    // What was read writes back into a document of its own.
    PSETDOC pOut = SetFile_Create();
    if (pOut && !SetFile_TransferOEMDev(1, pOut, 0, pOemDev, restore, nullptr))
        std::abort();
    SetFile_Destroy(pOut);
    std::free(pOemDev);
    SetFile_Destroy(pDoc);
    return 0;
}
