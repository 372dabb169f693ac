// The job's watermark lists (printer data and per-user values) and the choice of the job watermark.
#include "render/framing.h"

VOID RdLoadJobWatermarks(RDPDEV* pdev, SELFDMODE* pJob) {
    UNREFERENCED_PARAMETER(pdev);
    UNREFERENCED_PARAMETER(pJob);
    // TODO(escapes): the stored watermark lists are read and the job's watermark chosen from them; until then
    // the job keeps its own WmkInfo.
}

VOID RdFreeJobWatermarks(RDPDEV* pdev) {
    UNREFERENCED_PARAMETER(pdev);
    // TODO(escapes): the lists loaded at enable are freed here.
}
