// Fuzz target of the settings document: arbitrary bytes as preset text (UTF-16) parsed, serialised and parsed
// again (the second text must equal the first), then read into the preset header, the private settings and
// the list records by the section transfers and checked as an imported file's header. Every buffer has its
// exact size, so a read past a text or value is caught by AddressSanitizer.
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

// Every list section into arrays of their exact room; what was read writes back into a document of its own.
template <typename T, typename Read, typename Write>
void CheckList(PSETDOC pDoc, DWORD nRoom, uint32_t feature, Read read, Write write) {
    auto* p = static_cast<T*>(std::calloc(nRoom ? nRoom : 1, sizeof(T)));
    DWORD n = 0;
    const BOOL ok = read(pDoc, p, &n, nRoom);
    if (ok && n > nRoom)
        std::abort();
    Feature(feature + (ok ? 1u : 0u) + (n ? 2u : 0u));
    PSETDOC pOut = SetFile_Create();
    if (ok && pOut && !write(pOut, p, &n, n))
        std::abort();
    SetFile_Destroy(pOut);
    std::free(p);
}

void CheckLists(PSETDOC pDoc) {
    CheckList<SETFILEFORM>(
        pDoc, 4, 0x900,
        [](PSETDOC d, SETFILEFORM* p, DWORD* n, DWORD r) { return SetFile_TransferForms(0, d, p, n, r); },
        [](PSETDOC d, SETFILEFORM* p, DWORD* n, DWORD r) { return SetFile_TransferForms(1, d, p, n, r); });
    for (INT bPublic = 0; bPublic < 2; bPublic++) {
        CheckList<WMINFO>(
            pDoc, 3, 0x910 + 4 * static_cast<uint32_t>(bPublic),
            [bPublic](PSETDOC d, WMINFO* p, DWORD* n, DWORD r) {
                return SetFile_TransferWatermarks(0, d, bPublic, p, n, r);
            },
            [bPublic](PSETDOC d, WMINFO* p, DWORD* n, DWORD r) {
                return SetFile_TransferWatermarks(1, d, bPublic, p, n, r);
            });
    }
    CheckList<WMORDER>(
        pDoc, 5, 0x920,
        [](PSETDOC d, WMORDER* p, DWORD* n, DWORD r) { return SetFile_TransferWmOrder(0, d, p, n, r); },
        [](PSETDOC d, WMORDER* p, DWORD* n, DWORD r) { return SetFile_TransferWmOrder(1, d, p, n, r); });
    for (INT k = 0; k < SETDOC_PROFILE_KINDS; k++) {
        CheckList<PROFILEITEM>(
            pDoc, 2, 0x930 + 4 * static_cast<uint32_t>(k),
            [k](PSETDOC d, PROFILEITEM* p, DWORD* n, DWORD r) {
                return SetFile_TransferProfiles(0, d, k, p, n, r);
            },
            [k](PSETDOC d, PROFILEITEM* p, DWORD* n, DWORD r) {
                return SetFile_TransferProfiles(1, d, k, p, n, r);
            });
    }
    for (INT nList = 1; nList <= SETDOC_PERPAGE_LISTS; nList++) {
        auto* pList = static_cast<PINTERSHEETLIST>(GlobalAlloc(GPTR, sizeof(INTERSHEETLIST)));
        if (!pList)
            return;
        const BOOL ok = SetFile_TransferPerPageList(0, pDoc, nList, pList);
        const DWORD nPages = pList->ISPageListNum;
        if (nPages > SETDOC_PERPAGE_MAX || (nPages && !pList->pPages))
            std::abort();
        Feature(0x940 + 4 * static_cast<uint32_t>(nList) + (ok ? 1u : 0u) + (nPages ? 2u : 0u));
        PSETDOC pOut = SetFile_Create();
        if (ok && pOut && !SetFile_TransferPerPageList(1, pOut, nList, pList))
            std::abort();
        SetFile_Destroy(pOut);
        FreeInterSheetList(pList);
    }
    // The custom paper record: a refused section leaves the record as it was; an accepted one is whole
    // (count within 10, names terminated, ids of custom papers) and reads back equal from what it writes.
    auto* pPapers = static_cast<PCUSTOMPAPERDATA>(std::malloc(sizeof(CUSTOMPAPERDATA)));
    auto* pKept = static_cast<PCUSTOMPAPERDATA>(std::malloc(sizeof(CUSTOMPAPERDATA)));
    std::memset(pPapers, 0x5A, sizeof(CUSTOMPAPERDATA));
    std::memcpy(pKept, pPapers, sizeof(CUSTOMPAPERDATA));
    const BOOL okPapers = SetFile_TransferCustomPapers(0, pDoc, pPapers);
    const bool hasPapers = SetFile_FindSection(pDoc, SETDOC_SECTION_CUSTOMPAPER) != nullptr;
    if ((!okPapers || !hasPapers) && std::memcmp(pPapers, pKept, sizeof(CUSTOMPAPERDATA)) != 0)
        std::abort();
    if (okPapers && hasPapers) {
        if (pPapers->nCount < 0 || pPapers->nCount > CUSTOMPAPER_COUNT)
            std::abort();
        for (SHORT i = 0; i < pPapers->nCount; i++) {
            const CUSTOMPAPER& e = pPapers->Papers[i];
            if (e.szName[35] != 0 || e.nPaperId < 512 || e.nPaperId > 522 || e.nWidth <= 0 || e.nLength <= 0)
                std::abort();
        }
        PSETDOC pOut = SetFile_Create();
        std::memset(pKept, 0, sizeof(CUSTOMPAPERDATA));
        if (pOut && (!SetFile_TransferCustomPapers(1, pOut, pPapers) ||
                     !SetFile_TransferCustomPapers(0, pOut, pKept) ||
                     std::memcmp(pPapers, pKept, sizeof(CUSTOMPAPERDATA)) != 0))
            std::abort();
        SetFile_Destroy(pOut);
    }
    Feature(0x9A0 + (okPapers ? 1u : 0u) + (hasPapers ? 2u : 0u));
    std::free(pKept);
    std::free(pPapers);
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
    CheckLists(pDoc);
    SetFile_Destroy(pDoc);
    return 0;
}
