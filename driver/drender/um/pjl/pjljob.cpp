#include "pjl/pjljob.h"

#include "pclxl/xlstate.h"

VOID PjlLoadCommandTables(RDPDEV* pdev) {
    (void)pdev;
    // TODO(pjl): the command file loader.
}

VOID PjlFreeCommandTables(RDPDEV* pdev) {
    (void)pdev;
    // TODO(pjl): the command file loader.
}

VOID PjlStartJob(RDPDEV* pdev) {
    XLSTATE* xl = RdGetXlState(pdev);
    if (xl != nullptr) {
        xl->wCopyOverride = 0;
    }
    // TODO(pjl): the job header.
}

VOID PjlEndJob(RDPDEV* pdev) {
    (void)pdev;
    // TODO(pjl): the job trailer.
}
