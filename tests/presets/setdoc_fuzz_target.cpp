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

// The libFuzzer driver's coverage of what an input reached (absent in the test program's replay).
extern "C" __attribute__((weak)) void SetDocFuzzFeature(uint32_t feature);

namespace {

void Feature(uint32_t feature) {
    if (SetDocFuzzFeature)
        SetDocFuzzFeature(feature);
}

// The shape of the parsed document: sections, kinds of lines, lengths of keys and values.
void ReportShape(const SETDOC* pDoc) {
    uint32_t n = 0;
    for (const SETDOCSECTION* s = pDoc->pFirst; s; s = s->pNext, n++) {
        Feature(0x100 + (s->cchName > 64 ? 64 : s->cchName));
        uint32_t lines = 0;
        for (const SETDOCLINE* l = s->pFirst; l; l = l->pNext, lines++)
            Feature(0x200 + l->dwKind * 64 + (l->cchKey > 63 ? 63 : l->cchKey) / 4 * 4 +
                    (l->cchValue ? 1 : 0));
        Feature(0x400 + (lines > 255 ? 255 : lines));
    }
    Feature(0x600 + (n > 255 ? 255 : n));
}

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
    ReportShape(pDoc);
    CheckRoundTrip(pDoc);
    // Both transfers read whatever the text holds into records of their exact sizes.
    auto* pHeader = static_cast<PEASYSETHEADER>(std::calloc(1, sizeof(EASYSETHEADER)));
    std::memcpy(pHeader->szMagic, EASYSET_MAGIC, 4);
    EASYSETDEFAULTS defaults{TEXT("Default name"), TEXT("Default comment")};
    Feature(0x800 + SetFile_TransferDriverInfo(0, pDoc, (size & 2) ? &defaults : nullptr, pHeader, nullptr));
    Feature(0x810 + static_cast<uint32_t>(EasySet_CheckFileHeader(pHeader, TEXT("ORVANTE Q8450N"),
                                                                  static_cast<INT>(size & 1))));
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
