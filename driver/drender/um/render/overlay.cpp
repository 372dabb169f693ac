// Overlay forms: writing a form-creation job's page into the form file behind the header the user-interface
// core wrote, finding a registered form, loading it, and laying it over or under composed pages as a user
// stream.
#include "render/overlay.h"

#include <cstdio>
#include <cstring>
#include <new>

#include <printerkey.h>

#include "pclxl/xlcore.h"
#include "pclxl/xlpage.h"
#include "pclxl/xlpath.h"
#include "render/description.h"
#include "render/escape.h"
#include "render/framing.h"
#include "render/imposition.h"
#include "render/jobsettings.h"
#include "render/sink.h"

namespace {

// The overlay-defined flag: the word after the saved tab store.
constexpr size_t kOverlayDefined = 1320;
// Pins the flag at byte 28472 of RDPDEV, which puts Xl at byte 27152. The flag is reached by
// offset and not by a member, so a layout change must stop the build here instead of moving the
// flag onto another field.
static_assert(offsetof(RDPDEV, Xl) + kOverlayDefined == 28472);

const WCHAR kVendor[] = u"ORVANTE";

OEMDEV* JobOem(RDPDEV* pdev) {
    return RdGetPrivateDevmode(RdGetJobDevmode(pdev));
}

// Without a capability record the kind is 1. Kind 1 reads bOverlay and bCreateForm, kind 2 reads
// nOverlay_Switch_op, and with another kind the job neither prints nor creates a form.
LONG OverlayKind() {
    const CMNDCDATA* p = RdGetCmnDevCap();
    return p != nullptr ? p->Feature.nOverlay_DlgType : 1;
}

BOOL IsHandle(HANDLE h) {
    return h != INVALID_HANDLE_VALUE && h != nullptr;
}

// Cuts a form file off below its header, so that no reader takes it for a form.
VOID CutFormFile(HANDLE hFile) {
    // SetEndOfFile cuts at the file pointer, so the pointer has to go to 0 first. The file itself
    // stays, with no bytes in it.
    if (SetFilePointer(hFile, 0, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER) {
        SetEndOfFile(hFile);
    }
}

// Failure is INVALID_HANDLE_VALUE, also for an empty path, so callers compare with that and not
// with null. Sharing is for reading only: the open fails while another handle has write access.
HANDLE OpenForReading(LPCWSTR pszPath) {
    if (pszPath == nullptr || pszPath[0] == 0) {
        return INVALID_HANDLE_VALUE;
    }
    return CreateFileW(pszPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

// Appends a text to a bounded buffer; FALSE when it does not fit (the buffer then holds what did).
BOOL Append(LPWSTR pszBuffer, DWORD cchBuffer, LPCWSTR pszText) {
    DWORD cchUsed = static_cast<DWORD>(lstrlenW(pszBuffer));
    DWORD cchText = static_cast<DWORD>(lstrlenW(pszText));
    // The 1 is the terminator. With room for 10 characters and 4 used, a text of 5 fits exactly
    // and one of 6 is refused before a byte is copied.
    if (cchUsed + cchText + 1 > cchBuffer) {
        return FALSE;
    }
    memcpy(pszBuffer + cchUsed, pszText, (cchText + 1) * sizeof(WCHAR));
    return TRUE;
}

// One form as the stream "O<n>": loaded into the store, then defined. *pbLoaded tells a failed load from a
// failed definition.
BOOL DefineForm(RDPDEV* pdev, PAGESTORE* pStore, LONG nForm, BYTE* pbBuffer, DWORD cbBuffer, BOOL* pbLoaded) {
    *pbLoaded = RdLoadOverlayForm(pdev, pStore, nForm);
    // A form that cannot be loaded is no error of the job: the result is still TRUE, and the
    // caller learns of it through pbLoaded alone.
    if (!*pbLoaded) {
        return TRUE;
    }
    PAGEREC record;
    RdInitPageRecord(&record, 0, pStore, nullptr);
    CHAR szName[16];
    snprintf(szName, sizeof(szName), "O%d", static_cast<int>(nForm));
    BOOL bOk = RdDefineStream(pdev, &record, szName, pbBuffer, cbBuffer);
    // Both forms of a job pass through the same store, so it is reset whether or not the
    // definition succeeded.
    RdResetPageStore(pStore, TRUE);
    return bOk;
}

} // namespace

// ---- The form file
// -----------------------------------------------------------------------------------------

BOOL RdIsValidFormHeader(const QFOHEADER* pHeader) {
    return Ovl_IsValidFormHeader(pHeader);
}

// Loops because one ReadFile may deliver less than asked. The end of the file is a success with a
// short count, so a caller that needs all cb bytes must compare *pcbRead. The count is also set
// after a failure.
BOOL RdReadFileFully(HANDLE hFile, VOID* pv, DWORD cb, DWORD* pcbRead) {
    DWORD cbDone = 0;
    BOOL bOk = TRUE;
    while (cbDone < cb) {
        DWORD n = 0;
        if (!ReadFile(hFile, static_cast<BYTE*>(pv) + cbDone, cb - cbDone, &n, nullptr)) {
            bOk = FALSE;
            break;
        }
        if (n == 0) {
            break;
        }
        cbDone += n;
    }
    if (pcbRead != nullptr) {
        *pcbRead = cbDone;
    }
    return bOk;
}

BOOL RdWriteFileFully(HANDLE hFile, const VOID* pv, DWORD cb) {
    DWORD cbDone = 0;
    while (cbDone < cb) {
        DWORD n = 0;
        // A successful write of 0 bytes counts as a failure, since the loop would otherwise never
        // end.
        if (!WriteFile(hFile, static_cast<const BYTE*>(pv) + cbDone, cb - cbDone, &n, nullptr) || n == 0) {
            return FALSE;
        }
        cbDone += n;
    }
    return TRUE;
}

VOID RdCloseFile(HANDLE hFile) {
    if (IsHandle(hFile)) {
        CloseHandle(hFile);
    }
}

BOOL RdReadFormHeader(LPCWSTR pszPath, QFOHEADER* pHeader) {
    return Ovl_ReadFormFileHeader(pszPath, pHeader);
}

BOOL RdLoadFormBody(LPCWSTR pszPath, DWORD cbHeader, PAGESTORE* pStore) {
    if (pStore == nullptr) {
        return FALSE;
    }
    HANDLE h = OpenForReading(pszPath);
    if (h == INVALID_HANDLE_VALUE) {
        return FALSE;
    }
    auto* pbBlock = new (std::nothrow) BYTE[RD_FORM_BLOCK];
    // A failed allocation or seek only clears bOk, so each path from here runs through the same
    // delete and close below.
    BOOL bOk = pbBlock != nullptr && SetFilePointer(h, static_cast<LONG>(cbHeader), nullptr, FILE_BEGIN) !=
                                         INVALID_SET_FILE_POINTER;
    DWORD dwOffset = 0;
    while (bOk) {
        DWORD n = 0;
        if (!RdReadFileFully(h, pbBlock, RD_FORM_BLOCK, &n)) {
            bOk = FALSE;
            break;
        }
        if (n > 0) {
            // The first test catches the 32-bit offset wrapping round, which would write later
            // blocks over the start of the store.
            if (dwOffset + n < dwOffset || !RdStoreWriteAt(pStore, dwOffset, pbBlock, n)) {
                bOk = FALSE;
                break;
            }
            dwOffset += n;
        }
        // A short block is the end of the file. A body of exactly two blocks takes a third read
        // that returns 0 bytes; an empty body succeeds with nothing stored.
        if (n < RD_FORM_BLOCK) {
            break;
        }
    }
    delete[] pbBlock;
    RdCloseFile(h);
    return bOk;
}

// ---- Registration
// ------------------------------------------------------------------------------------------

VOID RdGetPrinterDriverName(LPCWSTR pszPrinter, LPWSTR pszDriver, DWORD cchDriver) {
    if (pszDriver == nullptr || cchDriver == 0) {
        return;
    }
    // Set before anything can fail, so a printer that does not open or a failed query leaves an
    // empty name and not stale text.
    pszDriver[0] = 0;
    HANDLE hPrinter = nullptr;
    if (pszPrinter == nullptr || !OpenPrinterW(const_cast<LPWSTR>(pszPrinter), &hPrinter, nullptr)) {
        return;
    }
    BYTE abInfo[2048];
    DWORD cbNeeded = 0;
    if (GetPrinterDriverW(hPrinter, nullptr, 1, abInfo, sizeof(abInfo), &cbNeeded)) {
        const auto* pInfo = reinterpret_cast<const DRIVER_INFO_1W*>(abInfo);
        // At most 259 characters are copied, and one place of the caller's buffer is kept for the
        // terminator: a buffer of 260 takes 259, one of 32 takes 31.
        DWORD cchMax = cchDriver - 1 < 259 ? cchDriver - 1 : 259;
        DWORD i = 0;
        for (; pInfo->pName != nullptr && i < cchMax && pInfo->pName[i] != 0; ++i) {
            pszDriver[i] = pInfo->pName[i];
        }
        pszDriver[i] = 0;
    }
    ClosePrinter(hPrinter);
}

BOOL RdMakeFormKeyPath(LPCWSTR pszVendor, LPCWSTR pszPrinterText, LPWSTR pszPath, DWORD cchPath) {
    if (pszVendor == nullptr || pszPrinterText == nullptr || pszPath == nullptr || cchPath == 0) {
        return FALSE;
    }
    pszPath[0] = 0;
    WCHAR szDriver[260];
    // The driver is looked up with the text as given, because a network printer opens only with
    // its leading backslashes. They are dropped afterwards, for the key path alone.
    RdGetPrinterDriverName(pszPrinterText, szDriver, ARRAYSIZE(szDriver));
    LPCWSTR pszName = pszPrinterText;
    while (*pszName == u'\\') {
        ++pszName;
    }
    DWORD cchRoom = cchPath < 520 ? cchPath : 520;
    // The result is Software\vendor\driver\printer. The first part that does not fit ends the
    // chain, and the half-built path is then emptied so that it cannot be opened as a shorter,
    // different key.
    if (!Append(pszPath, cchRoom, TEXT("Software\\")) || !Append(pszPath, cchRoom, pszVendor) ||
        !Append(pszPath, cchRoom, TEXT("\\")) || !Append(pszPath, cchRoom, szDriver) ||
        !Append(pszPath, cchRoom, TEXT("\\")) || !Append(pszPath, cchRoom, pszName)) {
        pszPath[0] = 0;
        return FALSE;
    }
    return TRUE;
}

BOOL RdGetFormPath(HANDLE hPrinter, DWORD dwJobId, LPCWSTR pszVendor, LPCWSTR pszPrinterName, DWORD nForm,
                   LPWSTR pszPath, DWORD cchPath) {
    if (pszPath == nullptr || cchPath < 2 || pszPrinterName == nullptr) {
        return FALSE;
    }
    memset(pszPath, 0, cchPath * sizeof(WCHAR));
    LPCWSTR pszName = pszPrinterName;
    while (*pszName == u'\\') {
        ++pszName;
    }
    // A network printer's text keeps its two leading backslashes, so that it opens by name.
    WCHAR szText[PRINTERKEY_NAME_CHARS + 2] = {};
    // A backslash left inside the name marks a network printer: \\srv\prn is now srv\prn, so
    // szText starts with two backslashes. A plain local name leaves szText empty.
    for (LPCWSTR p = pszName; *p; ++p) {
        if (*p == u'\\') {
            lstrcpyW(szText, TEXT("\\\\"));
            break;
        }
    }
    WCHAR szResolved[PRINTERKEY_NAME_CHARS] = {};
    LPCWSTR pszUse = pszName;
    // The resolved name replaces the given one only when the call succeeds and yields text;
    // otherwise the stripped name is used.
    if (Udc_ResolveCsrPrinterName(pszName, nullptr, szResolved, PRINTERKEY_NAME_CHARS) == ERROR_SUCCESS &&
        szResolved[0] != 0) {
        pszUse = szResolved;
    }
    WCHAR szKey[PRINTERKEY_PATH_CHARS];
    if (!Append(szText, ARRAYSIZE(szText), pszUse) ||
        !RdMakeFormKeyPath(pszVendor, szText, szKey, ARRAYSIZE(szKey))) {
        return FALSE;
    }
    HKEY hKey = nullptr;
    if (Udc_OpenJobUserRegKey(hPrinter, dwJobId, FALSE, szKey, &hKey) != ERROR_SUCCESS) {
        return FALSE;
    }
    OVLFORMSTORE store;
    Ovl_AttachFormKey(&store, hKey);
    BOOL bOk = Ovl_StoreReadFormPath(&store, nForm, pszPath, cchPath);
    Ovl_CloseFormStore(&store);
    return bOk;
}

// ---- Writing and loading forms
// -------------------------------------------------------------------------------

HANDLE RdGetFormFile(RDPDEV* pdev) {
    HANDLE h;
    // Copied as bytes, so the slot in the escape data needs no alignment for a HANDLE.
    memcpy(&h, RdEscFormFile(pdev), sizeof(h));
    return h;
}

VOID RdSetFormFile(RDPDEV* pdev, HANDLE hFile) {
    memcpy(RdEscFormFile(pdev), &hFile, sizeof(hFile));
}

// Writes from the file's current position without seeking, so the pointer must already stand
// behind the header. Once the slot holds a usable handle, the call uses it up: on success and on
// failure the file is closed and the slot emptied, and a second call returns FALSE.
BOOL RdWriteFormBody(RDPDEV* pdev, const PAGEREC* pRecord) {
    HANDLE h = RdGetFormFile(pdev);
    if (!IsHandle(h)) {
        return FALSE;
    }
    auto* pbBlock = new (std::nothrow) BYTE[RD_FORM_BLOCK];
    // A record of length 0 needs no store; the file then simply ends at the current position.
    BOOL bOk =
        pbBlock != nullptr && pRecord != nullptr && (pRecord->cbLength == 0 || pRecord->pStore != nullptr);
    DWORD cbDone = 0;
    while (bOk && cbDone < pRecord->cbLength) {
        DWORD cbLeft = pRecord->cbLength - cbDone;
        DWORD cbWant = cbLeft < RD_FORM_BLOCK ? cbLeft : RD_FORM_BLOCK;
        DWORD n = 0;
        // A short read is fine, since cbDone advances by what was really read. A read of 0 bytes
        // before the record's end fails, or the loop would not end.
        if (!RdStoreReadAt(pRecord->pStore, pRecord->dwOffset + cbDone, pbBlock, cbWant, &n) || n == 0 ||
            !RdWriteFileFully(h, pbBlock, n)) {
            bOk = FALSE;
            break;
        }
        cbDone += n;
    }
    // Nothing of an older, longer body stays behind the new one.
    bOk = bOk && SetEndOfFile(h);
    if (!bOk) {
        CutFormFile(h);
    }
    delete[] pbBlock;
    RdCloseFile(h);
    RdSetFormFile(pdev, INVALID_HANDLE_VALUE);
    return bOk;
}

BOOL RdWriteOverlayForm(RDPDEV* pdev, const PAGEREC* pRecord) {
    // Returns before the file is touched, so the handle stays in its slot until RdReleaseFormFile
    // or RdCarryFormFile deals with it.
    if (pdev->Xl.bOutputOff) {
        return FALSE;
    }
    return RdWriteFormBody(pdev, pRecord);
}

BOOL RdLoadOverlayForm(RDPDEV* pdev, PAGESTORE* pStore, LONG n) {
    // n counts from 0 and the registered forms from 1: position 0 asks for form 1. The upper bound
    // keeps n + 1 at 65535 or less, and -1, the mark for no form, is refused.
    if (pStore == nullptr || n < 0 || n >= 0xFFFF) {
        return FALSE;
    }
    WCHAR szPrinter[260];
    memcpy(szPrinter, pdev->Device.szPrinterName, sizeof(szPrinter));
    szPrinter[259] = 0;
    WCHAR szPath[MAX_PATH];
    QFOHEADER header;
    if (!RdGetFormPath(pdev->Device.hPrinter, RdGetJobId(pdev), kVendor, szPrinter, static_cast<DWORD>(n) + 1,
                       szPath, ARRAYSIZE(szPath)) ||
        !RdReadFormHeader(szPath, &header)) {
        return FALSE;
    }
    RdResetPageStore(pStore, TRUE);
    if (!RdLoadFormBody(szPath, header.wHeaderSize, pStore)) {
        // A load that broke off may have stored some blocks, so the store is reset again and no
        // partial form remains.
        RdResetPageStore(pStore, TRUE);
        return FALSE;
    }
    return TRUE;
}

// A file still in the slot never received its body, because RdWriteFormBody empties the slot when
// it is done. It is therefore cut before closing, and a finished form is not affected.
VOID RdReleaseFormFile(RDPDEV* pdev) {
    HANDLE h = RdGetFormFile(pdev);
    if (IsHandle(h)) {
        CutFormFile(h);
        CloseHandle(h);
    }
    RdSetFormFile(pdev, INVALID_HANDLE_VALUE);
}

VOID RdCarryFormFile(RDPDEV* pdevOld, RDPDEV* pdevNew) {
    HANDLE h = RdGetFormFile(pdevOld);
    if (!IsHandle(h)) {
        return;
    }
    // A file the new context already holds is the one it keeps; the old one is no form.
    if (IsHandle(RdGetFormFile(pdevNew))) {
        RdReleaseFormFile(pdevOld);
        return;
    }
    RdSetFormFile(pdevNew, h);
    // Ownership moves with the handle. If the old context kept it, releasing that context would
    // cut and close the file the new one is about to write.
    RdSetFormFile(pdevOld, INVALID_HANDLE_VALUE);
}

// ---- Overlay streams on composed pages -------------------------------------------------------------------

BOOL RdIsOverlayPrinting(const OEMDEV* pOem) {
    LONG k = OverlayKind();
    return (k == 1 && pOem->bOverlay) || (k == 2 && pOem->nOverlay_Switch_op == 2);
}

// With kind 2, values 1 and 4 create and 2 prints, so the two predicates exclude each other. With
// kind 1 both flags may be set, which is why the overlay functions test this one as well; creating
// wins.
BOOL RdIsCreatingForm(const OEMDEV* pOem) {
    LONG k = OverlayKind();
    return (k == 1 && pOem->bCreateForm) ||
           (k == 2 && (pOem->nOverlay_Switch_op == 1 || pOem->nOverlay_Switch_op == 4));
}

DWORD* RdOverlayDefinedFlag(RDPDEV* pdev) {
    return reinterpret_cast<DWORD*>(reinterpret_cast<BYTE*>(&pdev->Xl) + kOverlayDefined);
}

BOOL RdDefineOverlayStreams(RDPDEV* pdev, BYTE* pbBuffer, DWORD cbBuffer) {
    OEMDEV* p = JobOem(pdev);
    DWORD dwZero = 0;
    // Cleared before the first return, so that RdExecOverlay does not call a stream name left
    // undefined by this pass.
    memcpy(RdOverlayDefinedFlag(pdev), &dwZero, sizeof(dwZero));
    SHORT nForm = p->nFormListPos;
    if (!RdIsOverlayPrinting(p) || nForm == -1 || RdIsCreatingForm(p)) {
        return TRUE;
    }
    auto* pStore = static_cast<PAGESTORE*>(pdev->Xl.pPageStore);
    BOOL bLoaded = FALSE;
    if (!DefineForm(pdev, pStore, nForm, pbBuffer, cbBuffer, &bLoaded)) {
        return FALSE;
    }
    if (bLoaded) {
        DWORD dwOne = 1;
        memcpy(RdOverlayDefinedFlag(pdev), &dwOne, sizeof(dwOne));
    }
    SHORT nForm2 = p->nFormListPos2p;
    // The stream name comes from the form position, so an equal second form is already defined
    // under the same name.
    if (p->bEnable2p && nForm2 != nForm) {
        if (!DefineForm(pdev, pStore, nForm2, pbBuffer, cbBuffer, &bLoaded)) {
            return FALSE;
        }
        if (!bLoaded) {
            // This changes the job's own settings: RdApplyOverlay then lays the first form on the
            // later pages too, instead of naming a stream that does not exist.
            p->bEnable2p = 0;
        }
    }
    return TRUE;
}

VOID RdOverlayHook(RDPDEV* pdev, BYTE bPosition) {
    if (bPosition == JobOem(pdev)->nFormLaying) {
        RdApplyOverlay(pdev);
    }
}

// Counts document pages from 1. A result of 0 or less stands for a separator or cover in front of
// them, on which RdApplyOverlay lays nothing.
LONG RdGetOverlayPageNumber(RDPDEV* pdev) {
    const OEMDEV* p = JobOem(pdev);
    DWORD dwSides = static_cast<DWORD>(RdGetPageSides(pdev));
    BOOL bSimplex = p->nDuplex == 1;
    // In simplex two sides count as one page: 4 sides give page 3, while in duplex they give 5.
    // For the same reason each leading sheet below takes off 1 in simplex and 2 in duplex.
    LONG c = static_cast<LONG>(bSimplex ? dwSides / 2 + 1 : dwSides + 1);
    COVERPRINTER cover = p->CoverPrinter;
    if (RdIsSeparatorPageOn(p) && (cover.nSeparatorMode == 1 || cover.nSeparatorMode == 2)) {
        c -= bSimplex ? 1 : 2;
    }
    if (RdIsFrontCoverOn(p) && p->nFrontCoverMode == 1) {
        c -= bSimplex ? 1 : 2;
    }
    if (c <= 0) {
        return c;
    }
    if (RdIsOhpInterleave(p) && p->nOHPMode != 0) {
        // Two counted pages share one number here: 1 and 2 become 1, 3 and 4 become 2.
        c = (c - 1) / 2 + 1;
    }
    return c;
}

VOID RdApplyOverlay(RDPDEV* pdev) {
    const OEMDEV* p = JobOem(pdev);
    if (!RdIsOverlayPrinting(p) || p->nFormListPos == -1 || RdIsCreatingForm(p)) {
        return;
    }
    LONG c = RdGetOverlayPageNumber(pdev);
    if (c <= 0) {
        return;
    }
    LONG nForm;
    // 2 covers each page, with the second form from page 2 on when it is enabled; 3 only the first
    // page, 4 the even ones and 5 the odd ones. Other values lay nothing.
    switch (p->nOverlay) {
    case 2:
        nForm = p->bEnable2p && c != 1 ? p->nFormListPos2p : p->nFormListPos;
        break;
    case 3:
        if (c != 1) {
            return;
        }
        nForm = p->nFormListPos;
        break;
    case 4:
        if (c % 2 != 0) {
            return;
        }
        nForm = p->nFormListPos;
        break;
    case 5:
        if (c % 2 == 0) {
            return;
        }
        nForm = p->nFormListPos;
        break;
    default:
        return;
    }
    RdExecOverlay(pdev, nForm);
}

VOID RdExecOverlay(RDPDEV* pdev, LONG nForm) {
    DWORD dwDefined = 0;
    memcpy(&dwDefined, RdOverlayDefinedFlag(pdev), sizeof(dwDefined));
    if (dwDefined == 0) {
        return;
    }
    const OEMDEV* p = JobOem(pdev);
    CHAR szName[16];
    // Must be spelled exactly as in DefineForm, since the name is the only link to the defined
    // stream.
    snprintf(szName, sizeof(szName), "O%d", static_cast<int>(nForm));
    // The clip, origin and scale set below are meant for the form alone. Push and pop must stay
    // paired, so no return may come between them.
    XlWritePushGS(pdev);
    XlWriteSetPageDefaultCTM(pdev);
    if (p->nFormLaying == 1) {
        XlWriteSetClipToPage(pdev);
    }
    WORD wPlaced = pdev->Xl.wNupPagesPlaced;
    // Turns the count of placed pages into an index from 0: 3 placed gives 2. The test for 0 keeps
    // the WORD from becoming 65535.
    RdSetPageOriginForPage(pdev, static_cast<WORD>(wPlaced != 0 ? wPlaced - 1 : 0));
    XlWriteSetPageOrigin(pdev);
    if (p->nBindingMode == 1) {
        LONG lScale = RdCalcBindingShiftScale(pdev);
        XlWriteSetPageScale(pdev, lScale, lScale);
    }
    XlWriteExecStream(pdev, szName);
    XlWritePopGS(pdev);
}
