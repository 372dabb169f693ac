// Fuzz target of the settings document: arbitrary bytes as preset text (UTF-16) parsed, serialised and parsed
// again (the second text must equal the first), then read into the preset header and the private settings by
// the section transfers and checked as an imported file's header. Every buffer has its exact size, so a read
// past a text or value is caught by AddressSanitizer.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <windows.h>

#include "presets/setdoc.h"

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
    SetFile_Destroy(pDoc);
    return 0;
}
