/*
 * Takes one input through loading, writing and cleanup on a context created and freed within the
 * call, so no context carries over to the next input. The bytes are presented as an already read
 * file without a handle. The tables are freed before the context that holds them.
 */
#include "loader_fuzz.hpp"

#include <cstring>
#include <vector>

#include "pjl/pjlcmd.h"
#include "render/rdpdev.h"

int PjlLoaderFuzzOne(const uint8_t* data, size_t size, PFN_PJLFEATURE pfnFeature) {
    // The size is narrowed to a DWORD below, which would cut off larger values.
    if (size > 0xFFFFFFF0u) {
        return 0;
    }
    // Exactly the bytes given, on the heap, so that a read past them is caught.
    std::vector<uint8_t> bytes(data, data + size);
    XPDFILE file = {};
    file.hFile = INVALID_HANDLE_VALUE;
    file.pData = bytes.empty() ? nullptr : bytes.data();
    file.cbData = static_cast<DWORD>(size);
    file.cbFile = static_cast<DWORD>(size);
    if (file.pData == nullptr) {
        return 0;
    }
    RDPDEV* pdev = RdAllocPdev();
    if (pdev == nullptr) {
        return 0;
    }
    pdev->Xl.bOutputOff = 1; // every write succeeds and nothing is sent
    PjlLoadCommandTablesFrom(pdev, &file);
    for (const PJLCMDLINEGROUP* table : {pdev->pStartCommandGroups, pdev->pEndCommandGroups}) {
        // An empty name ends a table; a table that was not loaded is null and is skipped.
        for (const PJLCMDLINEGROUP* g = table; g != nullptr && g->szName[0] != 0; ++g) {
            if (pfnFeature != nullptr) {
                pfnFeature(static_cast<uint32_t>(g->szName[0]) * 31u + (g->pItems != nullptr));
            }
            for (const PJLCMDLINEITEM* i = g->pItems; i != nullptr && i->szName[0] != 0; ++i) {
                INT r = PjlWriteCommandLine(pdev, i->szText);
                if (pfnFeature != nullptr) {
                    pfnFeature(0x10000u + static_cast<uint32_t>(strlen(i->szText)) * 2u + (r != 0));
                }
            }
        }
    }
    PjlStartJob(pdev);
    PjlEndJob(pdev);
    PjlFreeCommandTables(pdev);
    RdFreePdev(pdev);
    return 0;
}
