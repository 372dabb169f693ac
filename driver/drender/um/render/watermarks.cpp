// The job's watermark at the enabling of a render context: chosen from the stored lists, it replaces the
// job's own copy only when its title or text differ, so that a matching copy keeps its other fields.
#include <cstring>

#include "render/framing.h"
#include "render/watermark_lists.h"

namespace {

// Two wide texts of a field of n characters are equal up to their terminators.
bool TextEquals(const VOID* pa, const VOID* pb, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        WCHAR a;
        WCHAR b;
        memcpy(&a, static_cast<const BYTE*>(pa) + 2 * i, 2);
        memcpy(&b, static_cast<const BYTE*>(pb) + 2 * i, 2);
        if (a != b) {
            return false;
        }
        if (a == 0) {
            break;
        }
    }
    return true;
}

} // namespace

VOID RdLoadJobWatermarks(RDPDEV* pdev, SELFDMODE* pJob) {
    RdLoadWatermarkLists(pdev);
    if (pJob == nullptr || RdGetWatermarkLists(pdev).pOrder == nullptr) {
        return;
    }
    OEMDEV& oem = pJob->DrvDevMode.OemDev;
    WORD wPos = oem.wWmkListPos;
    WMINFO chosen;
    BOOL bFound = RdGetJobWatermark(pdev, &oem, &chosen);
    bool changed = oem.wWmkListPos != wPos;
    WMINFO current;
    memcpy(&current, &oem.WmkInfo, sizeof(current));
    if (bFound && (!TextEquals(chosen.szWmkTitle, current.szWmkTitle, 32) ||
                   !TextEquals(chosen.szWmkStr, current.szWmkStr, 129))) {
        memcpy(&oem.WmkInfo, &chosen, sizeof(chosen));
        changed = true;
    }
    if (changed) {
        SetOemDevChecksum(&oem);
    }
}

VOID RdFreeJobWatermarks(RDPDEV* pdev) {
    RdFreeWatermarkLists(pdev);
}
