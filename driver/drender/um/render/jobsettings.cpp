// The job's settings image: the printer's stored default, validation of an application's DEVMODE, the merge
// of its public fields and the rebuilt public part.
#include "render/jobsettings.h"

#include <cstring>

#include <drvdefaults.h>
#include <printerkey.h>
#include <sheetmodel.h>
#include <udcprinter.h>
#include <winspool.h>

#include "render/description.h"

namespace {

// Builds the settings a print job runs with, starting from the printer's stored default or, where
// that fails validation, from built-in settings. RdMergeDevmode works on a temporary container: it
// loads the default, lays a valid input's private part over it, then merges the input's public
// fields. The private part is the authority. Public fields are merged into it first, paper and
// resolution are then made to agree, and the public part is rebuilt from the result. The checksum
// belongs to the private part, so it has to be set again after the last change there.
constexpr DWORD kPublicSize = sizeof(DEVMODEW);
// Rounds up, so a remainder gets a chunk of its own: 2500 bytes in chunks of 1000 would take 3.
constexpr DWORD kChunks = (DEVDMODE_SIZE + DEVDMODE_CHUNK_SIZE - 1) / DEVDMODE_CHUNK_SIZE;

// The room a DEVMODE declares for itself.
DWORD DeclaredSize(const DEVMODEW* pdm) {
    // Two WORD sizes can add up to more than a WORD holds, so the sum is kept as a DWORD.
    return static_cast<DWORD>(pdm->dmSize) + pdm->dmDriverExtra;
}

// Reading and writing both take their value names from here, so the two cannot drift apart. The
// number starts at 1 and has at least two digits; the callers' 32 characters leave ample room.
VOID ChunkName(WCHAR* pszName, DWORD n) {
    wsprintfW(pszName, TEXT("Private DevMode%02u"), n);
}

// Reads the device part "Private DevMode01", "02": TRUE when every chunk was read whole.
BOOL ReadDevicePart(SELFDMODE* pSelf, HANDLE hPrinter, LPCWSTR pszPrinterName) {
    BYTE* pDevice = reinterpret_cast<BYTE*>(&pSelf->DevDMode);
    DWORD cbTotal = 0;
    DWORD cbRemaining = DEVDMODE_SIZE;
    for (DWORD n = 1; n <= kChunks; ++n) {
        WCHAR szName[32];
        ChunkName(szName, n);
        // Only the last chunk may be shorter than DEVDMODE_CHUNK_SIZE; it asks for just what is
        // left of the device part.
        DWORD cbAsk = cbRemaining < DEVDMODE_CHUNK_SIZE ? cbRemaining : DEVDMODE_CHUNK_SIZE;
        DWORD cbRead = 0;
        if (!Udc_GetPrinterDataValue(hPrinter, pszPrinterName, szName, pDevice, cbAsk, &cbRead)) {
            return FALSE;
        }
        // A value longer than the room asked for counts only as far as it was asked. A short one
        // does not stop the loop, but it leaves the total below DEVDMODE_SIZE, so the final test
        // fails.
        cbTotal += cbRead < cbAsk ? cbRead : cbAsk;
        cbRemaining -= cbAsk;
        pDevice += cbAsk;
    }
    return cbTotal == DEVDMODE_SIZE;
}

// The container of the built-in settings: the default private part, a zeroed device part and the public
// header; signed.
VOID MakeBuiltinContainer(SELFDMODE* pSelf) {
    // Zeroing comes first because only a few header fields and the private part are filled
    // afterwards. The signature and the checksum are left to RdLoadDefaultDevmode, which sets them
    // after the reset.
    memset(pSelf, 0, sizeof(*pSelf));
    DEVMODEW& pub = pSelf->DrvDevMode.dmPublic;
    pub.dmSpecVersion = 0x401;
    pub.dmSize = static_cast<WORD>(kPublicSize);
    pub.dmDriverExtra = static_cast<WORD>(DRVDEVMODE_DRIVEREXTRA);
    memcpy(&pSelf->DrvDevMode.OemDev, RdGetDefaultOemDev(), sizeof(OEMDEV));
}

// Resets the container through the user-interface core library beside this module: TRUE when it ran.
BOOL ResetThroughUiCore(SELFDMODE* pSelf, HANDLE hPrinter, LPCWSTR pszPrinterName) {
    WCHAR szPath[MAX_PATH];
    if (!RdGetModuleRelativePath(RD_UICORE_LIBRARY, szPath, MAX_PATH)) {
        return FALSE;
    }
    HMODULE hLib = LoadLibraryW(szPath);
    if (hLib == nullptr) {
        return FALSE;
    }
    auto pfn = reinterpret_cast<PFN_UDCRESETSELFDMODE>(GetProcAddress(hLib, RD_UICORE_RESETSELFDMODE));
    if (pfn != nullptr) {
        // The call has to be made while the library is loaded. After FreeLibrary the pointer is
        // only compared with null, to report whether the export was found.
        pfn(pSelf, hPrinter, pszPrinterName);
    }
    FreeLibrary(hLib);
    return pfn != nullptr;
}

WORD CopiesMax(const CMNDCDATA* pCmnDc) {
    WORD w = pCmnDc->nCopies_Max;
    // A maximum of 0 counts as 1, so cutting a copy count to it cannot give zero copies.
    return w != 0 ? w : 1;
}

// Size and margins of the document (0) or output (1) paper.
BOOL GetPaperSizeMargins(int which, const CMNDCDATA* pCmnDc, const OEMDEV* pOem, SIZEL* pSize, LONG* pal) {
    // The size comes from the job's own settings even for a listed paper; only the margins are
    // looked up. pSize and pal may each be null. The size is already written when an unknown paper
    // id makes the result FALSE.
    SHORTSIZE siz = which ? pOem->sizOutPaper : pOem->sizPaper;
    SHORT nId = which ? pOem->nOutPaperSize : pOem->nPaperSize;
    if (pSize) {
        pSize->cx = siz.cx;
        pSize->cy = siz.cy;
    }
    if (RdIsUserPaperId(nId)) {
        if (pal) {
            // The margin order is left, top, right, bottom, and RdCalcFitZoom relies on it.
            pal[0] = static_cast<LONG>(pCmnDc->rcUserPaperMargin.left);
            pal[1] = static_cast<LONG>(pCmnDc->rcUserPaperMargin.top);
            pal[2] = static_cast<LONG>(pCmnDc->rcUserPaperMargin.right);
            pal[3] = static_cast<LONG>(pCmnDc->rcUserPaperMargin.bottom);
        }
        return TRUE;
    }
    const CMNDCPAPERSIZE* pEntry = RdFindPaperEntry(pCmnDc, nId);
    if (pEntry == nullptr) {
        return FALSE;
    }
    if (pal) {
        CMNDCMARGIN m = pEntry->rcPaperMargin;
        pal[0] = static_cast<LONG>(m.left);
        pal[1] = static_cast<LONG>(m.top);
        pal[2] = static_cast<LONG>(m.right);
        pal[3] = static_cast<LONG>(m.bottom);
    }
    return TRUE;
}

// TRUE when the document paper is not in the output paper table, or when there is no table. A user
// paper does not go through the table: it counts as unlisted only where large custom papers are
// enabled and its size is of kind 3.
BOOL IsUnlistedOutputPaper(const CMNDCDATA* pCmnDc, const OEMDEV* pOem) {
    SHORT nId = pOem->nPaperSize;
    if (RdIsUserPaperId(nId)) {
        SHORTSIZE siz = pOem->sizPaper;
        return pCmnDc->Feature.fgUseLargeCustomPaper &&
               GetUserPaperKind(pCmnDc, static_cast<DWORD>(siz.cx), static_cast<DWORD>(siz.cy)) == 3;
    }
    if (pCmnDc->pOutPaperSize == nullptr) {
        return TRUE;
    }
    for (const CMNDCOUTPAPER* p = pCmnDc->pOutPaperSize; p->head.szKey[0] != '\0'; ++p) {
        if (p->head.nId == nId) {
            return FALSE;
        }
    }
    return TRUE;
}

// Replaces an output paper of RD_OUTPAPER_SAME2 or RD_OUTPAPER_TWICE with the default paper when
// the document paper is unlisted. Nothing changes if the default is itself a user paper or has no
// table entry.
VOID FixSpecialOutPaper(SHORT nDefaultId, const CMNDCDATA* pCmnDc, OEMDEV* pOem) {
    SHORT nOut = pOem->nOutPaperSize;
    if (!IsUnlistedOutputPaper(pCmnDc, pOem) || (nOut != RD_OUTPAPER_SAME2 && nOut != RD_OUTPAPER_TWICE)) {
        return;
    }
    const CMNDCPAPERSIZE* pEntry = RdFindPaperEntry(pCmnDc, nDefaultId);
    if (pEntry == nullptr || RdIsUserPaperId(nDefaultId)) {
        return;
    }
    pOem->nOutPaperSize = nDefaultId;
    pOem->sizOutPaper.cx = static_cast<SHORT>(pEntry->nPaperWidth);
    pOem->sizOutPaper.cy = static_cast<SHORT>(pEntry->nPaperLength);
    LONG nPercent = 0;
    // The zoom is worked out last because RdCalcFitZoom reads the output paper id and size just
    // set. If it fails, the old scale stays.
    if (pOem->bScaleAuto && RdCalcFitZoom(pCmnDc, pOem, &nPercent)) {
        pOem->nScale = static_cast<SHORT>(nPercent);
    }
}

// Both sides must stay within 32767 dots, the largest signed 16-bit value. At 600 dpi a side of
// 13871 tenths of a millimetre gives 32766 dots and fits; 13872 gives 32769 and does not.
BOOL FitsDots(const OEMDEV* pOem, DWORD dwResoH, DWORD dwResoV) {
    return RdMm10ToDots(static_cast<WORD>(pOem->sizPaper.cx), dwResoH) <= 32767 &&
           RdMm10ToDots(static_cast<WORD>(pOem->sizPaper.cy), dwResoV) <= 32767;
}

// These five fields describe one resolution and are copied together, so that the id, the dot
// counts and the depth keep matching.
VOID CopyResolution(OEMDEV* pOem, const OEMDEV* pFrom) {
    pOem->byResolution = pFrom->byResolution;
    pOem->nResoH = pFrom->nResoH;
    pOem->nResoV = pFrom->nResoV;
    pOem->nResoHV = pFrom->nResoHV;
    pOem->nBitsPixel = pFrom->nBitsPixel;
}

} // namespace

BOOL RdIsProcessImage(LPCWSTR pszImage) {
    WCHAR szPath[MAX_PATH] = {};
    // A null module handle names the executable of the process, not this module, so the test tells
    // which application has loaded the driver.
    if (GetModuleFileNameW(nullptr, szPath, MAX_PATH) == 0) {
        return FALSE;
    }
    LPCWSTR pszName = szPath;
    for (LPCWSTR p = szPath; *p; ++p) {
        if (*p == u'\\' || *p == u'/') {
            pszName = p + 1;
        }
    }
    // The whole file name is compared, without regard to case; a path or a partial name in
    // pszImage does not match.
    return lstrcmpiW(pszName, pszImage) == 0;
}

// Mode 0 copies the name as it is, other modes stop at the first comma, and mode 2 also drops
// everything up to the last backslash. From "\\SRV\Laser,x" mode 1 gives "\\SRV\Laser" and mode 2
// gives "Laser". A name too long for cch is cut and still terminated.
LPWSTR RdCopyNameField(LPWSTR pszOut, LPCWSTR pszName, DWORD cch, DWORD dwMode) {
    if (pszOut == nullptr || cch == 0) {
        return nullptr;
    }
    // The whole buffer is cleared, not just terminated, because RdUpdatePublicDevmode copies the
    // full array into the DEVMODE. A null name therefore returns null but leaves an empty string
    // behind.
    memset(pszOut, 0, cch * sizeof(WCHAR));
    if (pszName == nullptr) {
        return nullptr;
    }
    if (dwMode == 2) {
        for (LPCWSTR p = pszName; *p; ++p) {
            if (*p == u'\\') {
                pszName = p + 1;
            }
        }
    }
    DWORD i = 0;
    for (; i + 1 < cch && pszName[i] != 0; ++i) {
        if (dwMode != 0 && pszName[i] == u',') {
            break;
        }
        pszOut[i] = pszName[i];
    }
    pszOut[i] = 0;
    return pszOut;
}

DWORD RdMm10ToDots(DWORD a, DWORD b) {
    // One inch is 254 tenths of a millimetre, and adding 127 rounds to the nearest dot: 2970 at
    // 600 dpi is 1782127 / 254 = 7016. Two 16-bit operands cannot overflow the DWORD; larger ones
    // may wrap.
    return (a * b + 127) / 254;
}

BOOL RdIsValidDevmode(const DEVMODEW* pdm, LPCWSTR pszPrinterName) {
    UNREFERENCED_PARAMETER(pszPrinterName);
    if (pdm == nullptr) {
        return FALSE;
    }
    // The size fields come first so that nothing is read beyond what the DEVMODE declares.
    if (pdm->dmSize != kPublicSize || pdm->dmSpecVersion != 0x401 ||
        pdm->dmDriverExtra != DRVDEVMODE_DRIVEREXTRA) {
        return FALSE;
    }
    const auto* pDrv = reinterpret_cast<const DRVDEVMODE*>(pdm);
    // The private part may be read from here on, since the exact size fields have just been
    // checked.
    if (pDrv->dwDrvSignature != DRVDEVMODE_SIGNATURE) {
        return FALSE;
    }
    const OEMDEV& oem = pDrv->OemDev;
    const OEMDEV* pRef = RdGetDefaultOemDev();
    // The private size, model name and PDL name must equal those of the built-in settings, so
    // settings saved for another model or another structure size are refused.
    if (oem.dwPrivSize != sizeof(OEMDEV) ||
        strncmp(oem.szModelName, pRef->szModelName, sizeof(oem.szModelName)) != 0 ||
        strncmp(oem.szPdlName, pRef->szPdlName, sizeof(oem.szPdlName)) != 0) {
        return FALSE;
    }
    return CheckOemDevChecksum(&oem);
}

// Fails only on a null container; otherwise the caller gets usable settings, stored or built-in.
// The stored default is accepted only if the DEVMODE is read, passes validation and is followed by
// a complete device part.
BOOL RdLoadDefaultDevmode(SELFDMODE* pSelf, HANDLE hPrinter, LPCWSTR pszPrinterName) {
    if (pSelf == nullptr) {
        return FALSE;
    }
    memset(pSelf, 0, sizeof(*pSelf));
    if (Udc_GetPrinterInfo(hPrinter, pszPrinterName, pSelf, DRVDEVMODE_SIZE, UDC_PI_DEFAULT_DEVMODE) &&
        RdIsValidDevmode(RdGetPublicDevmode(pSelf), pszPrinterName) &&
        ReadDevicePart(pSelf, hPrinter, pszPrinterName)) {
        return TRUE; // the stored default, unchanged
    }
    // Nothing of what failed is kept: the reset starts from the built-in settings.
    MakeBuiltinContainer(pSelf);
    // The result is not needed: if the library or its export is missing, the built-in settings
    // prepared above stand as they are.
    ResetThroughUiCore(pSelf, hPrinter, pszPrinterName);
    // Signature and checksum follow the reset, which is handed the whole container and may change
    // the private part.
    pSelf->DrvDevMode.dwDrvSignature = DRVDEVMODE_SIGNATURE;
    SetOemDevChecksum(&pSelf->DrvDevMode.OemDev);
    return TRUE;
}

// Stores only the device part, in the chunks ReadDevicePart expects; the public and private parts
// are not written. The first failing chunk ends the loop and gives FALSE, and chunks written
// before it stay.
BOOL RdWritePrivateDevmode(const SELFDMODE* pSelf, HANDLE hPrinter, LPCWSTR pszPrinterName) {
    const BYTE* pDevice = reinterpret_cast<const BYTE*>(&pSelf->DevDMode);
    DWORD cbRemaining = DEVDMODE_SIZE;
    BOOL bOk = FALSE;
    for (DWORD n = 1; n <= kChunks; ++n) {
        WCHAR szName[32];
        ChunkName(szName, n);
        DWORD cb = cbRemaining < DEVDMODE_CHUNK_SIZE ? cbRemaining : DEVDMODE_CHUNK_SIZE;
        bOk = Udc_SetPrinterDataValue(hPrinter, pszPrinterName, szName, REG_BINARY, pDevice, cb);
        if (!bOk) {
            break;
        }
        cbRemaining -= cb;
        pDevice += cb;
    }
    return bOk;
}

// Without flags it only returns the size of a container; otherwise it returns 1, or 0 when memory
// runs out. An invalid input is not an error: its private part is ignored while its public fields
// still count. pIn is read to the end before pOut is written, so both may be the same buffer.
INT RdMergeDevmode(SELFDMODE* pOut, const DEVMODEW* pIn, HANDLE hPrinter, LPCWSTR pszPrinterName,
                   DWORD dwFlags) {
    if (dwFlags == 0) {
        return static_cast<INT>(sizeof(SELFDMODE));
    }
    auto* pTemp = static_cast<SELFDMODE*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(SELFDMODE)));
    if (pTemp == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    RdLoadDefaultDevmode(pTemp, hPrinter, pszPrinterName);
    BOOL bValid = TRUE;
    if ((dwFlags & (RDMERGE_INPUT | RDMERGE_INPUT2)) != 0 && pIn != nullptr) {
        bValid = RdIsValidDevmode(pIn, pszPrinterName);
        if (bValid) {
            // A valid input holds a whole private part and trailer: only those bytes are read.
            const auto* pSelfIn = reinterpret_cast<const SELFDMODE*>(pIn);
            Udc_CopyOemDev(pTemp, pSelfIn);
            Udc_CopyDModeTrailer(pTemp, pSelfIn);
        }
        // The public fields come after the private part so that what the application set
        // explicitly wins over the private settings it passed along.
        RdMergePublicFields(pTemp, pIn, hPrinter, pszPrinterName);
    }
    if (dwFlags & RDMERGE_WRITEBACK) {
        RdWritePrivateDevmode(pTemp, hPrinter, pszPrinterName);
    }
    BOOL bPrivateOut = FALSE;
    if ((dwFlags & RDMERGE_COPYPUBLIC) && pOut != nullptr) {
        DEVMODEW* pOutPub = RdGetPublicDevmode(pOut);
        // Taken before the copy below, which overwrites the very size fields it is computed from.
        DWORD cbOut = DeclaredSize(pOutPub);
        // The output is written only as far as it declares itself: never a public field beyond its dmSize,
        // never a private part (or a checksum) where it has no room for one.
        DWORD cbPublic = pOutPub->dmSize < kPublicSize ? pOutPub->dmSize : kPublicSize;
        memcpy(pOutPub, RdGetPublicDevmode(pTemp), cbPublic);
        if (cbPublic >= offsetof(DEVMODEW, dmDriverExtra) + sizeof(WORD)) {
            // The copy has just put the full public size into dmSize. An output that declared 156
            // bytes gets its 156 back, so later readers do not go past its end.
            pOutPub->dmSize = static_cast<WORD>(cbPublic);
        }
        BOOL bAllowed = bValid || DeclaredSize(RdGetPublicDevmode(pTemp)) <= cbOut;
        // Besides being allowed, the private part needs an output that declares room for a whole
        // DRVDEVMODE; a purely public DEVMODE gets no more than its public fields.
        if (bAllowed && cbOut >= DRVDEVMODE_SIZE) {
            Udc_CopyOemDev(pOut, pTemp);
            Udc_CopyDModeTrailer(pOut, pTemp);
            bPrivateOut = TRUE;
        }
    }
    if ((dwFlags & RDMERGE_COPYALL) && pOut != nullptr) {
        // The output's declared size is not consulted here, so this flag requires a buffer that
        // holds a whole SELFDMODE.
        Udc_CopyDModeContainer(pOut, pTemp);
        bPrivateOut = TRUE;
    }
    HeapFree(GetProcessHeap(), 0, pTemp);
    if (bPrivateOut) {
        // Done only when a private part was written, because in a purely public output the
        // checksum would land beyond the buffer.
        SetOemDevChecksum(&pOut->DrvDevMode.OemDev);
    }
    return 1;
}

// ---- Public fields --------------------------------------------------------------------------------------

VOID RdMergePublicFields(SELFDMODE* pSelf, const DEVMODEW* pIn, HANDLE hPrinter, LPCWSTR pszPrinterName) {
    // Without a device description, or with a null argument, nothing is changed, not even the
    // public part.
    const CMNDCDATA* pCmnDc = RdGetCmnDevCap();
    if (pSelf == nullptr || pIn == nullptr || pCmnDc == nullptr) {
        return;
    }
    OEMDEV* p = RdGetPrivateDevmode(pSelf);
    // Fields the application's DEVMODE does not hold (a short dmSize) are not flagged.
    DWORD cbIn = pIn->dmSize;
    // A field counts only if it is flagged and lies wholly within dmSize. A DEVMODE that flags
    // DM_COLLATE but ends before dmCollate is treated as if it had not flagged it.
    auto has = [&](DWORD dwField, size_t cbEnd) { return (pIn->dmFields & dwField) != 0 && cbEnd <= cbIn; };
#define RD_END(field) (offsetof(DEVMODEW, field) + sizeof(pIn->field))
    if (cbIn < RD_END(dmFields)) {
        RdUpdatePublicDevmode(pSelf, hPrinter, pszPrinterName);
        return;
    }
    // 1. Excel job control.
    DWORD dwExcelCtrl = Udc_GetExcelJobCtrl(hPrinter, TEXT("ORVANTE"), pCmnDc);
    // 2. Orientation.
    if (has(DM_ORIENTATION, RD_END(dmOrientation)) && (pIn->dmOrientation == 1 || pIn->dmOrientation == 2)) {
        p->nOrientation = static_cast<BYTE>(pIn->dmOrientation);
    }
    // 3. Paper.
    if (has(DM_PAPERSIZE, RD_END(dmPaperSize)) &&
        (p->nPaperSize != pIn->dmPaperSize ||
         (p->nPaperSize == RD_PAPER_USER && pIn->dmPaperSize == RD_PAPER_USER))) {
        SHORT nId = pIn->dmPaperSize;
        const CMNDCPAPERSIZE* pEntry = RdFindPaperEntry(pCmnDc, nId);
        // RD_PAPER_USER is the only user paper id taken from the table. The enclosing test lets it
        // through even when the id is unchanged, since its width and length may still differ.
        if (pEntry != nullptr && (nId == RD_PAPER_USER || !RdIsUserPaperId(nId))) {
            LONG cx = static_cast<LONG>(pEntry->nPaperWidth);
            LONG cy = static_cast<LONG>(pEntry->nPaperLength);
            if (nId == RD_PAPER_USER) {
                // The printable width of the machine the device options select.
                Dev_UpdatePrintableWidth(RdGetCmnDevCap(), &RdGetDevmodeExtra(pSelf)->DevOption,
                                         RdGetDeviceOptionTable());
                // A user paper's size comes from the input, whether or not dmFields flags width
                // and length; a side beyond dmSize becomes 0.
                cx = cbIn >= RD_END(dmPaperWidth) ? pIn->dmPaperWidth : 0;
                cy = cbIn >= RD_END(dmPaperLength) ? pIn->dmPaperLength : 0;
                LONG lPrintable = static_cast<LONG>(pCmnDc->nDevInfo_PrintableWidth);
                // Only the width is limited: with custom paper type 2 and a printable width of
                // 2970, a request for 3000 becomes 2970. A printable width of 0 sets no limit.
                if (pCmnDc->Feature.nCustomPaperType == 2 && lPrintable > 0 && cx > lPrintable) {
                    cx = lPrintable;
                }
            }
            CMNDCMARGIN m = pEntry->rcPaperMargin;
            p->nPaperSize = nId;
            p->sizPaper.cx = static_cast<SHORT>(cx);
            p->sizPaper.cy = static_cast<SHORT>(cy);
            p->rcMargin.left = static_cast<SHORT>(m.left);
            p->rcMargin.top = static_cast<SHORT>(m.top);
            p->rcMargin.right = static_cast<SHORT>(m.right);
            p->rcMargin.bottom = static_cast<SHORT>(m.bottom);
        } else if ((nId & 0x1000) != 0) {
            // A form of the spooler, as the procedure library knows it.
            SHORTSIZE siz{};
            // A failed lookup leaves the paper, its size and its margins as they were.
            if (RdLookupCustomPaper(nId, pSelf, &siz, pszPrinterName)) {
                p->nPaperSize = nId;
                p->sizPaper = siz;
                // The lookup yields only a size, so a form borrows the margins of the user paper.
                const CMNDCPAPERSIZE* pUser = RdFindPaperEntry(pCmnDc, RD_PAPER_USER);
                if (pUser != nullptr) {
                    CMNDCMARGIN m = pUser->rcPaperMargin;
                    p->rcMargin.left = static_cast<SHORT>(m.left);
                    p->rcMargin.top = static_cast<SHORT>(m.top);
                    p->rcMargin.right = static_cast<SHORT>(m.right);
                    p->rcMargin.bottom = static_cast<SHORT>(m.bottom);
                }
            }
        }
    }
    // 4. Media type.
    if (has(DM_MEDIATYPE, RD_END(dmMediaType)) &&
        RdFindItemIndex(pCmnDc->pMediaType, static_cast<LONG>(pIn->dmMediaType)) >= 0) {
        p->nMediaType = static_cast<SHORT>(pIn->dmMediaType);
    }
    // 5. Copies: collated copies are cut to the maximum; uncollated ones above it are one copy.
    if (has(DM_COPIES, RD_END(dmCopies))) {
        // With a maximum of 99, a request for 150 becomes 99 collated and 1 uncollated. Zero and
        // negative counts become 1 either way. Collation is read from the private part as it
        // stands, because dmCollate is merged only in step 10.
        WORD wMax = CopiesMax(pCmnDc);
        SHORT nCopies = pIn->dmCopies;
        WORD wCopies;
        if (p->bCollate) {
            wCopies =
                nCopies < 1 ? 1 : (static_cast<WORD>(nCopies) > wMax ? wMax : static_cast<WORD>(nCopies));
        } else if (static_cast<WORD>(nCopies) > wMax) {
            wCopies = 1;
        } else {
            wCopies = nCopies < 1 ? 1 : static_cast<WORD>(nCopies);
        }
        p->nCopies = wCopies;
    }
    // 6. Tray.
    if (has(DM_DEFAULTSOURCE, RD_END(dmDefaultSource)) &&
        RdFindItemIndex(pCmnDc->pInTray, pIn->dmDefaultSource) >= 0) {
        p->nDefaultSource = pIn->dmDefaultSource;
    }
    // 7, 8. Duplex (not from Excel with its job control on; a booklet keeps its kind).
    BOOL bExcel = dwExcelCtrl != 0 && RdIsProcessImage(TEXT("EXCEL.EXE"));
    if (!bExcel && has(DM_DUPLEX, RD_END(dmDuplex)) && p->nDuplex != 3 && p->nDuplex != 4) {
        // Values other than 2 and 3 count as 1, simplex.
        SHORT d = pIn->dmDuplex == 2 || pIn->dmDuplex == 3 ? pIn->dmDuplex : 1;
        if (d == 1) {
            p->nDuplex = 1;
        } else if (pCmnDc->Feature.fgBindingEdge) {
            p->nDuplex = 2;
            MergeDuplexFourEdge(p, d);
        } else {
            RdMergeDuplexOn(p, pIn);
        }
    }
    // 9. Resolution.
    if ((has(DM_PRINTQUALITY, RD_END(dmPrintQuality)) || has(DM_YRESOLUTION, RD_END(dmYResolution))) &&
        cbIn >= RD_END(dmYResolution) && pCmnDc->pResolution != nullptr) {
        // Both values must match the same table row, even when only one of them is flagged. A pair
        // without a row leaves the resolution alone.
        for (const CMNDCRESOLUTION* r = pCmnDc->pResolution; r->head.szKey[0] != '\0'; ++r) {
            if (static_cast<SHORT>(r->nResoH) == pIn->dmPrintQuality &&
                static_cast<SHORT>(r->nResoV) == pIn->dmYResolution) {
                p->nResoH = pIn->dmPrintQuality;
                p->nResoV = pIn->dmYResolution;
                p->nResoHV = static_cast<SHORT>(r->nResoHV);
            }
        }
    }
    // 10. Collate (0 keeps the setting).
    if (has(DM_COLLATE, RD_END(dmCollate)) && pIn->dmCollate == 1) {
        p->bCollate = 1;
    }
#undef RD_END
    // 11 to 13.
    FixSpecialOutPaper(RdGetDefaultOemDev()->nPaperSize, pCmnDc, p);
    // Needs the final paper and resolution, so it follows all merging. No public DEVMODE is passed
    // because the next call rebuilds those fields anyway.
    RdFixResolutionForPaper(pCmnDc, nullptr, p);
    RdUpdatePublicDevmode(pSelf, hPrinter, pszPrinterName);
}

// Asks the procedure library for its paper ids and sizes, two parallel lists, and takes the size
// at the index where the id matches. FALSE, with pSize untouched, when the library, the export,
// the printer or the id is not found.
BOOL RdLookupCustomPaper(LONG nId, SELFDMODE* pSelf, SHORTSIZE* pSize, LPCWSTR pszPrinterName) {
    WCHAR szPath[MAX_PATH];
    if (!RdGetModuleRelativePath(RD_UIPROC_LIBRARY, szPath, MAX_PATH)) {
        return FALSE;
    }
    HMODULE hLib = LoadLibraryW(szPath);
    if (hLib == nullptr) {
        return FALSE;
    }
    BOOL bFound = FALSE;
    auto pfn =
        reinterpret_cast<PFN_PRC_DEVICECAPABILITIES>(GetProcAddress(hLib, RD_UIPROC_DEVICECAPABILITIES));
    HANDLE hPrinter = nullptr;
    if (pfn != nullptr && pszPrinterName != nullptr &&
        OpenPrinterW(const_cast<LPWSTR>(pszPrinterName), &hPrinter, nullptr)) {
        DEVMODEW* pPub = RdGetPublicDevmode(pSelf);
        OEMDEV* pOem = RdGetPrivateDevmode(pSelf);
        DEVDMODE* pDev = RdGetDevmodeExtra(pSelf);
        // The calls without a buffer only return how many entries there are; a count of zero or
        // less ends the search before anything is allocated.
        LONG cPapers = pfn(pPub, pOem, pDev, nullptr, DC_PAPERS, nullptr, hPrinter);
        LONG cSizes = pfn(pPub, pOem, pDev, nullptr, DC_PAPERSIZE, nullptr, hPrinter);
        WORD* pPapers = nullptr;
        POINT* pSizes = nullptr;
        if (cPapers > 0 && cSizes > 0) {
            pPapers =
                static_cast<WORD*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, cPapers * sizeof(WORD)));
            pSizes =
                static_cast<POINT*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, cSizes * sizeof(POINT)));
        }
        if (pPapers != nullptr && pSizes != nullptr) {
            // The second answers may not be longer than the arrays the first ones sized.
            LONG c2Papers = pfn(pPub, pOem, pDev, nullptr, DC_PAPERS, pPapers, hPrinter);
            LONG c2Sizes = pfn(pPub, pOem, pDev, nullptr, DC_PAPERSIZE, pSizes, hPrinter);
            LONG n = c2Papers < c2Sizes ? c2Papers : c2Sizes;
            n = n < cPapers ? n : cPapers;
            n = n < cSizes ? n : cSizes;
            for (LONG i = 0; i < n; ++i) {
                // Compared as WORD because an id with the top bit set arrives sign-extended:
                // 0x9000 from a SHORT is 0xFFFF9000 as a LONG.
                if (pPapers[i] == static_cast<WORD>(nId)) {
                    pSize->cx = static_cast<SHORT>(pSizes[i].x);
                    pSize->cy = static_cast<SHORT>(pSizes[i].y);
                    bFound = TRUE;
                    break;
                }
            }
        }
        // One allocation can succeed while the other fails, so each array is checked and freed by
        // itself.
        if (pPapers != nullptr) {
            HeapFree(GetProcessHeap(), 0, pPapers);
        }
        if (pSizes != nullptr) {
            HeapFree(GetProcessHeap(), 0, pSizes);
        }
        ClosePrinter(hPrinter);
    }
    FreeLibrary(hLib);
    return bFound;
}

// Turns duplex on and, for a binding of 14 only, checks whether the automatic edge suits the
// duplex the application asked for. Any other binding stays as set. Returns whether a setting was
// changed.
BOOL RdMergeDuplexOn(OEMDEV* p, const DEVMODEW* pIn) {
    BOOL bChanged = FALSE;
    if (p->nDuplex != 2) {
        p->nDuplex = 2;
        bChanged = TRUE;
    }
    if (p->nBinding != 14) {
        return bChanged;
    }
    // Kinds 7, 8 and 9 become 0 and so fall in neither group. Kinds 2, 4 and 5 join the jobs
    // without N-up in group A, kinds 1 and 3 form group B, and a job in neither keeps its binding.
    LONG k = p->bNup == 1 && p->nNup != 7 && p->nNup != 8 && p->nNup != 9 ? p->nNup : 0;
    BOOL bGroupA = p->bNup == 0 || (p->bNup == 1 && (k == 2 || k == 4 || k == 5));
    BOOL bGroupB = p->bNup == 1 && (k == 1 || k == 3);
    if (!bGroupA && !bGroupB) {
        return bChanged;
    }
    // The automatic edge of the output paper on the sheet as it lies.
    const CMNDCDATA* pCmnDc = RdGetCmnDevCap();
    LONG e = GetAutoBindingEdge(pCmnDc, GetOutPaperSize(pCmnDc, p),
                                GetSheetOrientation(pCmnDc, p->nOrientation, p), p);
    SHORT d = pIn->dmDuplex;
    SHORT o = pIn->dmOrientation;
    // Group B and a nonzero bLayout each swap the edge, and together they cancel out. With
    // dmDuplex 2 and dmOrientation 1, a job without N-up and with bLayout 0 wants 15, while N-up
    // kind 1 wants 17.
    BOOL bTurned = (p->bLayout != 0) != (bGroupB != 0);
    LONG w = 0;
    if ((d == 3 && o == 1) || (d == 2 && o == 2)) {
        w = bTurned ? 15 : 17;
    } else if ((d == 3 && o == 2) || (d == 2 && o == 1)) {
        w = bTurned ? 17 : 15;
    }
    // If the automatic edge is already the wanted one, the binding stays 14; a fixed edge replaces
    // it only when they differ. Other duplex or orientation values leave w at 0 and change
    // nothing.
    if (w != 0 && e != w) {
        p->nBinding = static_cast<BYTE>(w);
        bChanged = TRUE;
    }
    return bChanged;
}

// Compares the printable areas, paper less margins, and returns the smaller of the two percentages
// so that both directions fit. Without margins, 2100 x 2970 onto 2159 x 2794 gives 103 and 94, so
// 94. On FALSE the output is not written.
BOOL RdCalcFitZoom(const CMNDCDATA* pCmnDc, const OEMDEV* pOem, LONG* pnPercent) {
    SIZEL szDoc, szOut;
    LONG alDoc[4], alOut[4];
    if (!GetPaperSizeMargins(0, pCmnDc, pOem, &szDoc, alDoc) ||
        !GetPaperSizeMargins(1, pCmnDc, pOem, &szOut, alOut)) {
        return FALSE;
    }
    LONG cxDoc = szDoc.cx - alDoc[0] - alDoc[2];
    LONG cyDoc = szDoc.cy - alDoc[1] - alDoc[3];
    LONG cxOut = szOut.cx - alOut[0] - alOut[2];
    LONG cyOut = szOut.cy - alOut[1] - alOut[3];
    // A paper whose margins leave no printable area has no fit zoom.
    if (cxDoc <= 0 || cyDoc <= 0) {
        return FALSE;
    }
    // Adding half the divisor rounds to the nearest percent.
    LONG zx = (cxOut * 100 + cxDoc / 2) / cxDoc;
    LONG zy = (cyOut * 100 + cyDoc / 2) / cyDoc;
    *pnPercent = zx < zy ? zx : zy;
    return TRUE;
}

// Keeps the current resolution if the paper fits in its dot range, else tries the default, then
// the table in its order. A side of 10000 tenths of a millimetre is 47244 dots at 1200 dpi but
// 23622 at 600, so a default of 600 would replace 1200.
VOID RdFixResolutionForPaper(const CMNDCDATA* pCmnDc, DEVMODEW* pPublic, OEMDEV* pOem) {
    if (FitsDots(pOem, static_cast<WORD>(pOem->nResoH), static_cast<WORD>(pOem->nResoV))) {
        return;
    }
    const OEMDEV* pDef = RdGetDefaultOemDev();
    BOOL bDone = FALSE;
    if (FitsDots(pOem, static_cast<WORD>(pDef->nResoH), static_cast<WORD>(pDef->nResoV))) {
        CopyResolution(pOem, pDef);
        bDone = TRUE;
    } else if (pCmnDc != nullptr && pCmnDc->pResolution != nullptr) {
        for (const CMNDCRESOLUTION* r = pCmnDc->pResolution; r->head.szKey[0] != '\0'; ++r) {
            if (FitsDots(pOem, r->nResoH, r->nResoV)) {
                pOem->byResolution = static_cast<BYTE>(r->head.nId);
                pOem->nResoH = static_cast<SHORT>(r->nResoH);
                pOem->nResoV = static_cast<SHORT>(r->nResoV);
                pOem->nResoHV = static_cast<SHORT>(r->nResoHV);
                pOem->nBitsPixel = static_cast<SHORT>(r->nBitsPixel);
                bDone = TRUE;
                break;
            }
        }
    }
    if (!bDone) {
        // When no resolution fits, the default is used all the same, so the settings still hold a
        // consistent set.
        CopyResolution(pOem, pDef);
    }
    if (pPublic != nullptr) {
        pPublic->dmPrintQuality = pOem->nResoH;
        pPublic->dmYResolution = pOem->nResoV;
    }
}

// Derives the public fields from the private part, so it has to run after the last private change.
// The public dmFields is read but not assigned here.
VOID RdUpdatePublicDevmode(SELFDMODE* pSelf, HANDLE hPrinter, LPCWSTR pszPrinterName) {
    DEVMODEW* pub = RdGetPublicDevmode(pSelf);
    const OEMDEV* p = RdGetPrivateDevmode(pSelf);
    const CMNDCDATA* pCmnDc = RdGetCmnDevCap();
    if (pszPrinterName != nullptr) {
        WCHAR szName[CCHDEVICENAME];
        // Mode 1 cuts the name at a comma but keeps a leading server part.
        RdCopyNameField(szName, pszPrinterName, CCHDEVICENAME, 1);
        memcpy(pub->dmDeviceName, szName, sizeof(pub->dmDeviceName));
    }
    pub->dmOrientation = p->nOrientation;
    pub->dmPaperSize = p->nPaperSize;
    pub->dmPaperLength = p->sizPaper.cy;
    pub->dmPaperWidth = p->sizPaper.cx;
    pub->dmScale = 100;
    pub->dmCopies = static_cast<SHORT>(p->nCopies);
    pub->dmDefaultSource = p->nDefaultSource;
    pub->dmPrintQuality = p->nResoH;
    SetPublicColor(pCmnDc, pub, p);
    // The flag tested is the one in the job's own public part, not the one in an application's
    // DEVMODE.
    if (pub->dmFields & DM_DUPLEX) {
        // Excel's own duplex is kept simplex where the printer's Excel job control asks for it.
        BOOL bExcel = Udc_GetExcelJobCtrl(hPrinter, TEXT("ORVANTE"), pCmnDc) != 0 &&
                      RdIsProcessImage(TEXT("EXCEL.EXE"));
        SetPublicDuplexOf(pCmnDc, pub, p, bExcel ? 1 : 0, RdGetDefaultOemDev());
    }
    pub->dmYResolution = p->nResoV;
    pub->dmTTOption = DMTT_BITMAP;
    // The step through WORD prevents sign extension: a media type stored as -1 becomes 0xFFFF, not
    // 0xFFFFFFFF.
    pub->dmMediaType = static_cast<DWORD>(static_cast<WORD>(p->nMediaType));
    pub->dmICMMethod = 1;
    pub->dmICMIntent = 2;
    if (pCmnDc != nullptr) {
        const CMNDCPAPERSIZE* pEntry =
            RdIsUserPaperId(p->nPaperSize) ? nullptr : RdFindPaperEntry(pCmnDc, p->nPaperSize);
        // A user paper or an unknown id has no entry, and dmFormName then keeps its previous
        // content.
        if (pEntry != nullptr) {
            WCHAR szForm[32] = {};
            // Longer names are cut to 31 characters. The array starts zeroed, so copying all of it
            // also clears the rest of the old form name.
            lstrcpynW(szForm, pEntry->szDispName, 32);
            memcpy(pub->dmFormName, szForm, sizeof(pub->dmFormName));
        }
    }
}
