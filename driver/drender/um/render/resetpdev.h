// A job that changes its settings between pages (ResetDC): the old render context hands its writer,
// composition and job state to the new one, so that the job goes on as one spool job and one session.
#pragma once

#include <windows.h>

#include <drvrecords.h>

#include "render/rdpdev.h"

// DrvResetPDEV on two valid contexts: the old context's open page ends, its job state moves to the new
// context, the old output reaches the spooler, and the user's output method is read again. TRUE.
BOOL RdResetPdev(RDPDEV* pOld, RDPDEV* pNew);

// The writer and composition state, the credentials, the device options and the escapes' job data move
// from the old context to the new one; what moves is no longer the old context's to free. When the job
// has begun its session, the new private settings are the old ones with only the page settings of the new
// DEVMODE, and an open N-up sheet is kept or ended depending on whether the paper setup changed.
VOID RdCarryJobState(RDPDEV* pOld, RDPDEV* pNew);
VOID RdCarryCredentials(RDPDEV* pOld, RDPDEV* pNew);
VOID RdCarryDeviceOptions(RDPDEV* pOld, RDPDEV* pNew);

// The private settings a job that goes on keeps: pMerged becomes pOld except the page settings (paper,
// binding, layout, image shift and watermark fields), which take pNew's values. pMerged may be pNew.
VOID RdMergeCarriedSettings(OEMDEV* pMerged, const OEMDEV* pOld, const OEMDEV* pNew);

// The user's output method for the context's job: "OutputMethodValue" of the per-user "OutputMethod" key,
// read as the user-interface core stores it (one byte, REG_BINARY) or as a four-byte REG_DWORD. A key or
// value that is missing or unreadable gives the built-in default, which is then stored in the one-byte
// form (a REG_DWORD read is stored again in that form). An output method the administrator fixes is kept.
VOID RdReloadOutputMethod(RDPDEV* pdev);
