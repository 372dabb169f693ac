// The header's fuzz target (see header_fuzz.hpp).
#include "header_fuzz.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "pjl/pjlcmd.h"
#include "pjl/pjlgroups.h"
#include "pjl/pjljob.h"

namespace pjltest {

// Writes one header from the input: OEMDEV, DEVOPTION and the middle-server record in that order (each as far
// as the input reaches), then the chapter list's head (82 bytes) and its entries (578 bytes each, as many as
// the rest holds whole; the count of the head is the number of entries given). The per-page index is the
// first byte of the rest.
void FuzzHeader(RDPDEV* pdev, const std::vector<BYTE>& in) {
    size_t at = 0;
    auto take = [&](void* dest, size_t size) {
        size_t n = std::min(size, in.size() - std::min(at, in.size()));
        memset(dest, 0, size);
        if (n > 0) {
            memcpy(dest, in.data() + at, n);
        }
        at += size;
    };
    take(&pdev->JobDevmode.DrvDevMode.OemDev, sizeof(OEMDEV));
    take(&pdev->JobDevmode.DevDMode.DevOption, sizeof(DEVOPTION));
    pdev->JobDevmode.DevDMode.DevOption.nAutoAcquisition = 0; // no registry backup in the target
    take(pdev->JobState.abData, sizeof(pdev->JobState.abData));
    std::vector<BYTE> head(82);
    take(head.data(), head.size());
    size_t rest = in.size() > at ? in.size() - at : 0;
    DWORD count = static_cast<DWORD>(std::min<size_t>(rest / PJL_ISPERPAGE_SIZE, 8));
    std::vector<BYTE> entries(std::max<size_t>(count, 1) * PJL_ISPERPAGE_SIZE);
    take(entries.data(), count * PJL_ISPERPAGE_SIZE);
    const BYTE* pEntries = entries.data();
    memcpy(head.data() + 34, &count, 4);
    memcpy(head.data() + 38, &pEntries, sizeof(pEntries));
    INTERSHEETLIST* pList = reinterpret_cast<INTERSHEETLIST*>(head.data());
    memcpy(reinterpret_cast<BYTE*>(&pdev->Xl) + 1280, &pList, sizeof(pList));
    std::vector<LONG> kinds(std::max<DWORD>(count, 1));
    std::vector<std::string> nameText(kinds.size());
    std::vector<CHAR*> names(kinds.size());
    for (size_t i = 0; i < kinds.size(); ++i) {
        kinds[i] = static_cast<LONG>(i % 5);
        nameText[i] = "Set " + std::to_string(i);
        names[i] = nameText[i].data();
    }
    pdev->pPageSetKinds = kinds.data();
    pdev->ppPageSetNames = names.data();
    pdev->nPageSetIndex = static_cast<SHORT>(count == 0 ? 0 : in[std::min(at, in.size() - 1)] % (count + 1));
    pdev->pChapterList = nullptr;
    PjlStartJob(pdev);
    pdev->pChapterList = nullptr;
    pdev->pPageSetKinds = nullptr;
    pdev->ppPageSetNames = nullptr;
    memset(reinterpret_cast<BYTE*>(&pdev->Xl) + 1280, 0, sizeof(pList));
}

} // namespace pjltest
