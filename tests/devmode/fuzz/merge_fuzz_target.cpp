// Fuzz target of the merge of an application's DEVMODE: arbitrary bytes as the input DEVMODE (any dmFields,
// any field values, any dmSize up to the bytes given), merged into the built-in default settings of the
// Q8450N description. The start-up data must be in place before the first input.
#include "merge_fuzz.hpp"

#include <cstring>
#include <memory>
#include <vector>

#include <devmode.h>
#include <drvdefaults.h>

int MergeFuzzOne(const uint8_t* data, size_t size, PFN_MERGEFEATURE pfnFeature) {
    // An application's DEVMODE has at least its header; dmSize tells how far it may be read. The input is
    // exactly the bytes given, on the heap, so a read past them is caught.
    if (size < offsetof(DEVMODEW, dmFields) + sizeof(DWORD)) {
        return 0;
    }
    std::vector<uint8_t> input(data, data + size);
    WORD declared = 0;
    std::memcpy(&declared, input.data() + offsetof(DEVMODEW, dmSize), sizeof(declared));
    if (declared > size) {
        WORD cb = static_cast<WORD>(size > 0xFFFF ? 0xFFFF : size);
        std::memcpy(input.data() + offsetof(DEVMODEW, dmSize), &cb, sizeof(cb));
    }
    auto oem = std::make_unique<OEMDEV>();
    std::memcpy(oem.get(), GetBuiltinDefaultOEMDev(), sizeof(OEMDEV));
    auto out = std::make_unique<DEVMODEW>();
    std::memset(out.get(), 0, sizeof(DEVMODEW));
    auto devOption = std::make_unique<DEVOPTION>();
    ResetDevOption(devOption.get());
    Prc_MergeDMode(out.get(), oem.get(), nullptr, reinterpret_cast<const DEVMODEW*>(input.data()), nullptr,
                   devOption.get());
    if (pfnFeature) {
        const BYTE* before = reinterpret_cast<const BYTE*>(GetBuiltinDefaultOEMDev());
        const BYTE* after = reinterpret_cast<const BYTE*>(oem.get());
        for (uint32_t i = 0; i < sizeof(OEMDEV); ++i) {
            if (before[i] != after[i]) {
                pfnFeature(i);
            }
        }
        for (uint32_t bit = 0; bit < 32; ++bit) {
            if (out->dmFields & (1u << bit)) {
                pfnFeature(sizeof(OEMDEV) + bit);
            }
        }
        pfnFeature(sizeof(OEMDEV) + 32 + static_cast<uint32_t>(out->dmDuplex & 7));
    }
    return 0;
}
