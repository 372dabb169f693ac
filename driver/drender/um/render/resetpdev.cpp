// ResetDC in the middle of a job: the old render context's job state carried into the new one.
#include "render/resetpdev.h"

#include <cstddef>
#include <cstring>

#include <printerkey.h>

#include "pclxl/xlcore.h"
#include "pclxl/xlpage.h"
#include "render/compose.h"
#include "render/description.h"
#include "render/escape.h"
#include "render/framing.h"
#include "render/imposition.h"
#include "render/jobsettings.h"
#include "render/overlay.h"
#include "render/sink.h"
#include "render/tabpaper.h"

namespace {

const WCHAR kVendor[] = u"ORVANTE";
const WCHAR kOutputMethodGroup[] = u"\\OutputMethod";
const WCHAR kOutputMethodValue[] = u"OutputMethodValue";

// Writer-state fields the escapes and the tab paper keep (offsets in XLSTATE).
constexpr size_t kTabWords = 1288;   // six u32
constexpr size_t kSavedStore = 1312; // the saved tab store
constexpr size_t kEscPointer = 2800;
constexpr size_t kShortText = 2808; // 16 bytes
static_assert(offsetof(RDPDEV, Xl) + kTabWords == 28440);
static_assert(offsetof(RDPDEV, Xl) + kSavedStore == 28464);
static_assert(offsetof(RDPDEV, Xl) + kEscPointer == 29952);
static_assert(offsetof(RDPDEV, Xl) + kShortText == 29960);

OEMDEV* Oem(RDPDEV* pdev) {
    return RdGetPrivateDevmode(RdGetJobDevmode(pdev));
}

BYTE* XlBytes(RDPDEV* pdev) {
    return reinterpret_cast<BYTE*>(&pdev->Xl);
}

// Copies cb bytes of the writer state at an offset from one context to the other.
VOID CopyXl(RDPDEV* pOld, RDPDEV* pNew, size_t offset, size_t cb) {
    memcpy(XlBytes(pNew) + offset, XlBytes(pOld) + offset, cb);
}

// Moves a pointer-sized field: the new context owns what it points at, the old one forgets it.
VOID MoveXlPointer(RDPDEV* pOld, RDPDEV* pNew, size_t offset) {
    CopyXl(pOld, pNew, offset, sizeof(VOID*));
    memset(XlBytes(pOld) + offset, 0, sizeof(VOID*));
}

#define XL_FIELD(m) offsetof(XLSTATE, m), sizeof(XLSTATE::m)

// The page settings a new DEVMODE brings into a job that goes on.
struct FieldSpan {
    size_t offset;
    size_t cb;
};
#define OEM_FIELD(m)                                                                                         \
    { offsetof(OEMDEV, m), sizeof(OEMDEV::m) }
constexpr FieldSpan kPageSettings[] = {
    // paper
    OEM_FIELD(nPaperSize), OEM_FIELD(sizPaper), OEM_FIELD(nOutPaperSize), OEM_FIELD(sizOutPaper),
    OEM_FIELD(nMediaType), OEM_FIELD(nDefaultSource), OEM_FIELD(nOrientation), OEM_FIELD(nScale),
    // binding
    OEM_FIELD(nBinding), OEM_FIELD(bBinding), OEM_FIELD(bBindingSame), OEM_FIELD(byBindingUnit),
    OEM_FIELD(nBindingUp), OEM_FIELD(nBindingDown), OEM_FIELD(nBindingUp_Inch), OEM_FIELD(nBindingDown_Inch),
    OEM_FIELD(nBindingMode),
    // layout
    OEM_FIELD(bNup), OEM_FIELD(nNup), OEM_FIELD(nDuplex), OEM_FIELD(bRotate180), OEM_FIELD(nPageLayout),
    OEM_FIELD(bPageBorder),
    // image shift
    OEM_FIELD(bImgShift), OEM_FIELD(byImageShiftUnit), OEM_FIELD(nFrontImgShiftX), OEM_FIELD(nFrontImgShiftY),
    OEM_FIELD(nBackImgShiftX), OEM_FIELD(nBackImgShiftY), OEM_FIELD(nFrontImgShiftX_Inch),
    OEM_FIELD(nFrontImgShiftY_Inch), OEM_FIELD(nBackImgShiftX_Inch), OEM_FIELD(nBackImgShiftY_Inch),
    // watermark
    OEM_FIELD(bWmk), OEM_FIELD(wWmkListPos), OEM_FIELD(WmkInfo)};
#undef OEM_FIELD

template <typename T> VOID CopyField(T* pDest, const T* pSource) {
    memcpy(pDest, pSource, sizeof(T));
}

// A blank back is counted so that the next page starts on the front of a new sheet.
VOID CountBlankBack(RDPDEV* pNew) {
    RdAddOutputSides(pNew, static_cast<LONG>(Oem(pNew)->nCopies));
    RdAddPageSides(pNew, 1);
    pNew->Xl.bSheetBreak = 0;
}

// The open sheet of a job without capture after the private parts are merged.
VOID CarryOpenSheet(RDPDEV* pOld, RDPDEV* pNew, LONG cPerSheet) {
    XLSTATE& xo = pOld->Xl;
    XLSTATE& xn = pNew->Xl;
    const OEMDEV* pOldOem = Oem(pOld);
    const OEMDEV* pNewOem = Oem(pNew);
    BOOL bChanged = RdPaperSetupChanged(pOldOem, pNewOem);
    xn.bSheetBreak = bChanged ? 1 : 0;
    if (!RdIsNupOrBooklet(pOldOem)) {
        if (bChanged && RdIsOddSide(pNew)) {
            CountBlankBack(pNew);
        }
        return;
    }
    if ((!bChanged && !RdNupLayoutChanged(pOldOem, pNewOem)) || cPerSheet == 0) {
        return;
    }
    if (xo.wNupPagesPlaced % cPerSheet != 0) {
        // The partly filled sheet ends in the old context, whose output goes out before it is left.
        if (RdTabHooksOn()) {
            RdFlushTabProc(pOld);
        }
        CopyXl(pOld, pNew, kTabWords, 6 * sizeof(DWORD));
        XlEndPageJobCopies(pOld);
        xo.bSheetOpen = 0;
        RdResetXlGraphicsState(pNew);
        xn.lOutputSides = xo.lOutputSides;
        xn.lPageSides = xo.lPageSides;
        xn.bSheetOpen = 0;
        xn.bSheetBreak = 0;
    } else if (bChanged && RdIsOddSide(pNew)) {
        CountBlankBack(pNew);
    }
    xn.wNupPagesPlaced = 0;
}

BOOL MakeOutputMethodPath(RDPDEV* pdev, WCHAR* pszPath) {
    if (!Udc_MakeUserPrinterKeyPath(pdev->Device.hPrinter, kVendor, pszPath)) {
        return FALSE;
    }
    size_t cch = static_cast<size_t>(lstrlenW(pszPath));
    if (cch + ARRAYSIZE(kOutputMethodGroup) > PRINTERKEY_PATH_CHARS) {
        return FALSE;
    }
    lstrcatW(pszPath, kOutputMethodGroup);
    return TRUE;
}

// The one-byte form the user-interface core reads.
VOID StoreOutputMethod(HKEY hKey, BYTE bMethod) {
    RegSetValueExW(hKey, kOutputMethodValue, 0, REG_BINARY, &bMethod, 1);
}

// The stored value when it has one of its two forms: one byte of REG_BINARY, or a REG_DWORD (its low byte).
BOOL ReadOutputMethod(HKEY hKey, BYTE* pbMethod, BOOL* pbDword) {
    BYTE ab[4] = {};
    DWORD dwType = REG_NONE;
    DWORD cb = sizeof(ab);
    if (RegQueryValueExW(hKey, kOutputMethodValue, nullptr, &dwType, ab, &cb) != ERROR_SUCCESS) {
        return FALSE;
    }
    if (dwType == REG_BINARY && cb == 1) {
        *pbMethod = ab[0];
        *pbDword = FALSE;
        return TRUE;
    }
    if (dwType == REG_DWORD && cb == sizeof(DWORD)) {
        *pbMethod = ab[0];
        *pbDword = TRUE;
        return TRUE;
    }
    return FALSE;
}

} // namespace

VOID RdMergeCarriedSettings(OEMDEV* pMerged, const OEMDEV* pOld, const OEMDEV* pNew) {
    OEMDEV kept;
    memcpy(&kept, pNew, sizeof(kept));
    memmove(pMerged, pOld, sizeof(OEMDEV));
    for (const FieldSpan& f : kPageSettings) {
        memcpy(reinterpret_cast<BYTE*>(pMerged) + f.offset, reinterpret_cast<const BYTE*>(&kept) + f.offset,
               f.cb);
    }
}

VOID RdCarryCredentials(RDPDEV* pOld, RDPDEV* pNew) {
    const OEMDEV* o = Oem(pOld);
    OEMDEV* n = Oem(pNew);
    CopyField(&n->nUserAuthMode, &o->nUserAuthMode);
    CopyField(&n->szAuthUserName, &o->szAuthUserName);
    CopyField(&n->byAuthPassword, &o->byAuthPassword);
    CopyField(&n->nAuthPasswordLen, &o->nAuthPasswordLen);
    DEVOPTION* pOldOption = &RdGetDevmodeExtra(RdGetJobDevmode(pOld))->DevOption;
    SHORT nPopup;
    CopyField(&nPopup, &pOldOption->nPopupAuthenticDlg);
    if (nPopup != 0) {
        CopyField(&n->szDepartmentName, &o->szDepartmentName);
        CopyField(&n->byDepartmentPassword, &o->byDepartmentPassword);
        CopyField(&n->nDepartmentPasswordLen, &o->nDepartmentPasswordLen);
        CopyField(&n->nServerSetting, &o->nServerSetting);
        CopyField(&n->szTreeDomainName, &o->szTreeDomainName);
        CopyField(&n->szExpenseCode, &o->szExpenseCode);
        CopyField(&n->byServerPassword, &o->byServerPassword);
        CopyField(&n->nServerPasswordLen, &o->nServerPasswordLen);
    }
    CopyField(&n->bCopyProtect, &o->bCopyProtect);
}

VOID RdCarryDeviceOptions(RDPDEV* pOld, RDPDEV* pNew) {
    CopyField(&RdGetDevmodeExtra(RdGetJobDevmode(pNew))->DevOption,
              &RdGetDevmodeExtra(RdGetJobDevmode(pOld))->DevOption);
}

VOID RdCarryJobState(RDPDEV* pOld, RDPDEV* pNew) {
    XLSTATE& xo = pOld->Xl;
    XLSTATE& xn = pNew->Xl;
    LONG cPerSheet = RdGetNupLayout(pOld)->cPages;
    BOOL bGoesOn = pNew->Device.dwJobId == 0 && xo.bSessionHeader != 0;
    if (bGoesOn) {
        // The new context downloads its fonts again; while capturing, the removals belong to the last page.
        RdFreeDownloadFonts(pOld);
        if (xo.bCapture) {
            RdExtendPageRecord(pOld);
        }
    }

    // N-up placement, capture and composition state.
    CopyXl(pOld, pNew, XL_FIELD(wNupPagesPlaced));
    CopyXl(pOld, pNew, XL_FIELD(bSheetOpen));
    CopyXl(pOld, pNew, XL_FIELD(alNupCells));
    CopyXl(pOld, pNew, offsetof(XLSTATE, cxNupCell),
           offsetof(XLSTATE, pNupOrder) - offsetof(XLSTATE, cxNupCell));
    CopyXl(pOld, pNew, XL_FIELD(pNupOrder)); // a table of the module, not owned
    CopyXl(pOld, pNew, XL_FIELD(bCapture));
    CopyXl(pOld, pNew, XL_FIELD(bPerPageFonts));
    MoveXlPointer(pOld, pNew, offsetof(XLSTATE, pPageStore));
    MoveXlPointer(pOld, pNew, offsetof(XLSTATE, pJobStore));
    MoveXlPointer(pOld, pNew, offsetof(XLSTATE, pSessionRecords));
    CopyXl(pOld, pNew, XL_FIELD(cSessionRecords));
    MoveXlPointer(pOld, pNew, offsetof(XLSTATE, pPageRecords));
    CopyXl(pOld, pNew, XL_FIELD(cPageRecords));
    xo.cSessionRecords = 0;
    xo.cPageRecords = 0;
    // From the last tray written to the first page's binding of the open sheet.
    CopyXl(pOld, pNew, offsetof(XLSTATE, sLastTray),
           offsetof(XLSTATE, bSheetBinding) + 1 - offsetof(XLSTATE, sLastTray));
    CopyXl(pOld, pNew, XL_FIELD(wLayoutMarker));
    CopyXl(pOld, pNew, XL_FIELD(bLayoutOrientation));
    CopyXl(pOld, pNew, XL_FIELD(abKeptValue));
    CopyXl(pOld, pNew, XL_FIELD(wCopyOverride));
    CopyXl(pOld, pNew, offsetof(XLSTATE, abPjl1326), 27); // the driver job id text
    CopyXl(pOld, pNew, XL_FIELD(bOutputOff));
    if (bGoesOn) {
        // The copy-protect pattern stays defined in the session that goes on.
        CopyXl(pOld, pNew, XL_FIELD(cxCopyProtectTile));
        CopyXl(pOld, pNew, XL_FIELD(cyCopyProtectTile));
    }

    RdCarryCredentials(pOld, pNew);
    RdCarryDeviceOptions(pOld, pNew);

    // The escapes' and the tab paper's job data.
    memcpy(RdEscJobDateText(pNew), RdEscJobDateText(pOld), 9);
    CopyXl(pOld, pNew, kTabWords, 6 * sizeof(DWORD));
    MoveXlPointer(pOld, pNew, kSavedStore);
    // The form file of a form-creation job goes on with the job, so that the reset job still writes its form.
    RdCarryFormFile(pOld, pNew);
    CopyXl(pOld, pNew, XL_FIELD(bNoCompose));
    MoveXlPointer(pOld, pNew, kEscPointer);
    CopyXl(pOld, pNew, kShortText, 16);
    BYTE** ppNewMessages = RdEscJobMessages(pNew);
    BYTE* pMessages = nullptr;
    memcpy(&pMessages, RdEscJobMessages(pOld), sizeof(pMessages));
    if (pMessages != nullptr) {
        // The job's copy replaces one the new context may have been handed itself.
        BYTE* pOwn = nullptr;
        memcpy(&pOwn, ppNewMessages, sizeof(pOwn));
        delete[] pOwn;
        MoveXlPointer(pOld, pNew,
                      static_cast<size_t>(reinterpret_cast<BYTE*>(ppNewMessages) - XlBytes(pNew)));
    }

    if (!bGoesOn) {
        return;
    }
    OEMDEV* pNewOem = Oem(pNew);
    RdMergeCarriedSettings(pNewOem, Oem(pOld), pNewOem);
    memcpy(&pMessages, ppNewMessages, sizeof(pMessages));
    if (pMessages != nullptr) {
        RdApplyJobMessages(pMessages, pNewOem);
    }
    if (!xo.bCapture) {
        CarryOpenSheet(pOld, pNew, cPerSheet);
    } else if (RdIsNupOrBooklet(Oem(pOld)) &&
               (RdPaperSetupChanged(Oem(pOld), pNewOem) || RdNupLayoutChanged(Oem(pOld), pNewOem))) {
        xn.wNupPagesPlaced = 0;
    }
}

VOID RdReloadOutputMethod(RDPDEV* pdev) {
    OEMDEV* p = Oem(pdev);
    if ((RdGetFixedKinds(pdev->Device.hPrinter) & RDFIX_OUTPUTMETHOD) != 0) {
        return; // the administrator's choice stands
    }
    WCHAR szPath[PRINTERKEY_PATH_CHARS] = {};
    if (!MakeOutputMethodPath(pdev, szPath)) {
        return;
    }
    const OEMDEV* pDefault = RdGetDefaultOemDev();
    BYTE bDefault = pDefault != nullptr ? pDefault->nOutputMethod : 0;
    HKEY hKey = nullptr;
    if (Udc_OpenUserRegKey(FALSE, szPath, &hKey) != ERROR_SUCCESS) {
        hKey = nullptr;
        if (Udc_OpenUserRegKey(TRUE, szPath, &hKey) == ERROR_SUCCESS) {
            p->nOutputMethod = bDefault;
            StoreOutputMethod(hKey, bDefault);
            RegCloseKey(hKey);
        }
        return;
    }
    BYTE bMethod = 0;
    BOOL bDword = FALSE;
    if (ReadOutputMethod(hKey, &bMethod, &bDword)) {
        p->nOutputMethod = bMethod;
        if (bDword) {
            StoreOutputMethod(hKey, bMethod);
        }
    } else {
        p->nOutputMethod = bDefault;
        StoreOutputMethod(hKey, bDefault);
    }
    RegCloseKey(hKey);
}

BOOL RdResetPdev(RDPDEV* pOld, RDPDEV* pNew) {
    if (!RdIsValidPdev(pOld) || !RdIsValidPdev(pNew)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (pOld == pNew) {
        return TRUE; // a context is its own successor: nothing moves
    }
    if (RdIsPageOpen(pOld)) {
        RdFinishPage(pOld);
    }
    RdCarryJobState(pOld, pNew);
    RdFlushOutput(pOld);

    RDDEVICE& od = pOld->Device;
    RDDEVICE& nd = pNew->Device;
    nd.dwState = od.dwState;
    // A job that has failed stays failed, with its reason.
    nd.dwSpoolError = od.dwSpoolError;
    pNew->Xl.dwComposeError = pOld->Xl.dwComposeError;
    nd.cPagesJob = od.cPagesJob;
    nd.cPagesAll = od.cPagesAll;
    WCHAR szName[260];
    memcpy(szName, od.szPortName, sizeof(szName));
    szName[259] = 0;
    memcpy(nd.szPortName, szName, sizeof(szName));
    if (od.szDocName[0] != 0) {
        memcpy(nd.szDocName, od.szDocName, sizeof(nd.szDocName));
    }
    if (od.szExtraName[0] != 0) {
        memcpy(nd.szExtraName, od.szExtraName, sizeof(nd.szExtraName));
    }
    if (od.dwJobId != 0) {
        nd.dwJobId = od.dwJobId;
    }
    pNew->Xl.dwKeptJobId = pOld->Xl.dwKeptJobId;
    pNew->JobState = pOld->JobState;
    pNew->Xl.bSessionHeader = pOld->Xl.bSessionHeader;

    RdReloadOutputMethod(pNew);
    return TRUE;
}
